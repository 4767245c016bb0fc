// The collection of script objects as the frame and the end of the game run
// it: what only the current room's instances reach survives (deactivated
// ones and those a stored persistent room keeps included), and once the game
// has ended and its rooms are gone so is every object only they reached.
#include <gtest/gtest.h>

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

}  // namespace
