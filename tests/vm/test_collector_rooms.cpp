// The collection of script objects as the frame and the end of the game run
// it: what only the current room's instances reach survives (deactivated
// ones and those a stored persistent room keeps included), and once the game
// has ended and its rooms are gone so is every object only they reached.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "runner/core/interpreter.h"
#include "runner/core/variables.h"
#include "runner/vm/gc.h"
#include "runner/vm/vm_lifetime.h"
#include "runner/world/frame.h"
#include "runner/world/game.h"
#include "runner/world/instance.h"
#include "runner/world/object_base.h"
#include "runner/world/room.h"
#include "tests/world/world_fixture.h"

// Counts the allocations made while counting is on. The replacements below
// pair malloc with free; the compiler, seeing both the replaced new and the
// free, takes them for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
bool g_counting = false;
int g_allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (g_counting) ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kHolder = 0;
constexpr int32_t kActive = 100001, kStored = 100002;

class CollectorOnRooms : public wt::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    InterpreterInterface table;
    table.collectGarbage = [] { GC_Collect(nullptr); };
    Interpreter_Install(table);
    Obj(kHolder, "holder");
    Room(0, {{kHolder, kActive}});
    Room(1, {{kHolder, kStored}}, true);
    Order({1, 0});
    global_ = VXObjectBase::Allocate(0);
    Variable_Global_SetObject(global_);
    g_VMGame.objectModel.enabled = true;
  }
  void TearDown() override {
    g_VMGame.objectModel.enabled = false;
    Variable_Global_SetObject(nullptr);
    VXObjectBase::Free(global_);
    Interpreter_Install({});
    WorldTest::TearDown();
  }

  // A new script object held by a variable of the instance.
  static VXObjectBase* HeldBy(CInstance* instance) {
    VXObjectBase* o = VXObjectBase::Allocate(0);
    EXPECT_TRUE(VXObjectBase::AddObject(instance, "held", o, 0));
    return o;
  }
  static bool Alive(VXObjectBase* o, int32_t index) { return ObjectTable_Get(index) == o; }

  VXObjectBase* global_ = nullptr;
};

TEST_F(CollectorOnRooms, InstancesOfTheRoomAndOfStoredRoomsKeepTheirObjects) {
  StartGame();  // room 1, persistent
  CInstance* stored = Instance_Find(kStored);
  ASSERT_NE(stored, nullptr);
  VXObjectBase* keptByStoredRoom = HeldBy(stored);
  const int32_t storedIndex = keptByStoredRoom->tableIndex;
  EndRoom(false);
  StartRoom(0, false);
  CInstance* active = Instance_Find(kActive);
  ASSERT_NE(active, nullptr);
  VXObjectBase* keptByDeactivated = HeldBy(active);
  const int32_t deactivatedIndex = keptByDeactivated->tableIndex;
  VXObjectBase* unreached = VXObjectBase::Allocate(0);
  const int32_t unreachedIndex = unreached->tableIndex;

  // The frame collects first; the deactivation asked for during it is
  // applied after its stage, so the next frame collects with the instance
  // in the deactivated list.
  active->deactivated = 1;
  Pending_QueueActivation(active);
  DoAStep();
  EXPECT_FALSE(Alive(unreached, unreachedIndex));
  ASSERT_EQ(g_WorldGame.room->deactivatedList.head, active);
  DoAStep();
  EXPECT_TRUE(Alive(keptByDeactivated, deactivatedIndex));
  EXPECT_TRUE(Alive(keptByStoredRoom, storedIndex));
  EXPECT_FALSE(GC_Collect(keptByDeactivated));
  EXPECT_FALSE(GC_Collect(keptByStoredRoom));

  EndGame();
  EXPECT_FALSE(Alive(keptByDeactivated, deactivatedIndex));
  EXPECT_FALSE(Alive(keptByStoredRoom, storedIndex));
  EXPECT_TRUE(Alive(global_, global_->tableIndex));
}

// A collection allocates its mark array and nothing else once its work
// stack has grown to the size of the graph: here a chain of 200 objects hung
// on an instance of the room.
TEST_F(CollectorOnRooms, ACollectionAllocatesOnlyItsMarkArray) {
  StartGame();
  EndRoom(false);
  StartRoom(0, false);
  CInstance* active = Instance_Find(kActive);
  ASSERT_NE(active, nullptr);
  VXObjectBase* link = HeldBy(active);
  for (int i = 0; i < 200; ++i) {
    VXObjectBase* next = VXObjectBase::Allocate(0);
    ASSERT_TRUE(VXObjectBase::AddObject(link, "next", next, 0));
    link = next;
  }
  GC_Collect(nullptr);
  g_allocations = 0;
  g_counting = true;
  GC_Collect(nullptr);
  g_counting = false;
  EXPECT_EQ(g_allocations, 1);
  EXPECT_FALSE(GC_Collect(link));
  EndGame();  // its last collection frees the chain with the instance gone
}

}  // namespace
