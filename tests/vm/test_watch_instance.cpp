// Debugger watches between ticks, when no bytecode runs: they run on an
// instance of their own at (0, 0) with id 0 and object index 0, which keeps
// what they assign to it from one watch to the next and never joins the
// room's lists, the id table or an object's instance lists.
#include <vector>

#include "runner/core/variables.h"
#include "runner/vm/debugger.h"
#include "runner/vm/vm.h"
#include "runner/vm/vm_debug_bridge.h"
#include "runner/vm/vm_lifetime.h"
#include "runner/world/frame.h"
#include "runner/world/object.h"
#include "tests/vm/assembler.h"
#include "tests/world/world_fixture.h"

namespace vmtest {
namespace {

constexpr int16_t kSelf = -1;

class WatchInstance : public wt::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Variable_BuiltIn_Free();
    Variable_BuiltIn_RegisterInstance();
    Obj(0, "thing", -1, 7);
    Room(0, {{0, 100001, 10, 20}});
    Order({0});
    StartGame();
    VM_Init();
    Interpreter_Install(VM_Interface());
  }
  void TearDown() override {
    hooks.releaseWatches();
    VM_Free();
    Interpreter_Install({});
    Variable_BuiltIn_Free();
    WorldTest::TearDown();
  }

  static uint32_t Builtin(const char* name) {
    return kNoIndex | kSelectorInWord | static_cast<uint32_t>(Variable_BuiltIn_Find(name));
  }
  // The value of a watch reading one built-in variable of self.
  double Read(const char* name) {
    Asm a;
    a.PushVar(Builtin(name), kSelf).Ret(V);
    RValue out = MakeUnset();
    EXPECT_TRUE(hooks.evaluateWatch(a.Finish(), {}, &out)) << name;
    const double value = out.real;
    RValue_Release(&out);
    return value;
  }
  void Write(const char* name, double value) {
    Asm a;
    a.PushD(value).Conv(D, V).PopVar(V, V, Builtin(name), kSelf).PushD(0).Conv(D, V).Ret(V);
    RValue out = MakeUnset();
    EXPECT_TRUE(hooks.evaluateWatch(a.Finish(), {}, &out)) << name;
    RValue_Release(&out);
  }

  const DebugInterpreterHooks hooks = VM_DebuggerHooks();
};

TEST_F(WatchInstance, AWatchBetweenTicksReadsItsOwnInstance) {
  EXPECT_EQ(Read("x"), 0);
  EXPECT_EQ(Read("y"), 0);
  EXPECT_EQ(Read("id"), 0);
  EXPECT_EQ(Read("object_index"), 0);
  EXPECT_EQ(Read("depth"), 7) << "object 0's depth";
}

TEST_F(WatchInstance, WhatAWatchAssignsStaysForTheNextAndTheGameNeverMeetsTheInstance) {
  Write("x", 55);
  Write("depth", -40);  // a depth change waits for no stage
  EXPECT_EQ(Read("x"), 55);
  EXPECT_EQ(Read("depth"), -40);

  EXPECT_EQ(Pending_DepthChangeCount(), 0);
  EXPECT_EQ(ActiveIds(), std::vector<int>{100001});
  EXPECT_EQ(Object_Find(0)->allInstances.count, 1);
  EXPECT_EQ(Instance_Find(0), nullptr);
  DoAStep();
  EXPECT_EQ(ActiveIds(), std::vector<int>{100001});

  // The link's end frees it; a later watch starts on a new one.
  hooks.releaseWatches();
  EXPECT_EQ(Read("x"), 0);
}

// A watch whose code leaves no value answers the real 0 it starts with, and
// so does a watch without code: it runs nothing and nothing fails.
TEST_F(WatchInstance, AWatchThatLeavesNoValueAnswersZero) {
  Asm a;
  a.Exit();
  for (const std::vector<uint8_t>& code : {a.Finish(), std::vector<uint8_t>{}}) {
    SCOPED_TRACE(code.size());
    RValue out = MakeUnset();
    EXPECT_TRUE(hooks.evaluateWatch(code, {}, &out));
    EXPECT_EQ(out.Kind(), KIND_REAL);
    EXPECT_EQ(out.real, 0);
    RValue_Release(&out);
  }
}

}  // namespace
}  // namespace vmtest
