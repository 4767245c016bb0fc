// Calls of built-ins, scripts, script_execute and extensions; with-blocks over
// every kind of target; dup and its swap mode.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "runner/shell/profiler.h"
#include "runner/vm/js_internal.h"
#include "runner/vm/js_runtime.h"
#include "runner/vm/verifier.h"
#include "runner/vm/vm_debug_bridge.h"
#include "runner/world/script_list.h"

#include "tests/vm/debugger_test_support.h"
#include "tests/vm/vm_fixture.h"
#include "runner/core/core_host.h"

namespace vmtest {
namespace {

using Calls = VmTest;

TEST_F(Calls, CallForms) {
  Asm script;
  script.PushD(100).Conv(D, V).Ret(V);
  const int32_t s = AddScript(script, "scr_hundred");
  static int32_t extensionId = -1;
  static int32_t extensionArgs = -1;
  VMServices services = VM_Services();
  services.extensionCall = [](int32_t id, int32_t argc, RValue*, RValue* result) {
    extensionId = id;
    extensionArgs = argc;
    *result = MakeReal(5);
  };
  VM_SetServices(services);

  struct Case {
    const char* what;
    std::function<void(Asm&)> call;
    double expected;
  };
  const Case cases[] = {
      {"built-in with arguments", [&](Asm& a) { a.PushD(2).Conv(D, V).PushD(3).Conv(D, V).Call(fSum, 2); }, 5},
      {"built-in without arguments", [&](Asm& a) { a.Call(fSelf, 0); }, 100001},
      {"script", [&](Asm& a) { a.Call(kVarBase + s, 0); }, 100},
      {"script_execute with only the index", [&](Asm& a) { a.PushD(s).Conv(D, V).Call(499999, 1); }, 100},
      {"extension", [&](Asm& a) { a.PushD(1).Conv(D, V).Call(500003, 1); }, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Asm a;
    c.call(a);
    a.Ret(V);
    EXPECT_EQ(RunReal(a), c.expected);
    EXPECT_EQ(OnlyError(), "");
  }
  EXPECT_EQ(extensionId, 3);
  EXPECT_EQ(extensionArgs, 1);
}

// While the runner's profiler profiles a frame, each built-in call is a
// section of that built-in and each script run one of its code.
TEST_F(Calls, TheRunnersProfilerTimesBuiltInCallsAndCodeRuns) {
  Asm script;
  script.PushD(2).Conv(D, V).PushD(3).Conv(D, V).Call(fSum, 2).Ret(V);
  const int32_t s = AddScript(script, "scr_sum");
  VMServices services = VM_Services();
  VM_UseRunnerServices();
  services.profilerPush = VM_Services().profilerPush;
  services.profilerPop = VM_Services().profilerPop;
  VM_SetServices(services);
  const std::string file = ::testing::TempDir() + "/calls_profile.txt";
  g_Profiler.Start(file.c_str(), 0, [] { return int64_t{0}; });
  g_Profiler.FrameBegin();
  Asm a;
  a.Call(kVarBase + s, 0).Ret(V);
  EXPECT_EQ(RunReal(a), 5);
  uint64_t builtinCalls = 0, codeRuns = 0;
  for (const Profiler::Node& n : g_Profiler.nodes()) {
    if (n.key == (kProfileBuiltin << 28 | static_cast<uint32_t>(fSum))) builtinCalls += n.calls;
    if (n.key >> 28 == kProfileCode) codeRuns += n.calls;
  }
  g_Profiler.FrameEnd();
  g_Profiler.Stop();
  g_Profiler.Free();
  std::remove(file.c_str());
  EXPECT_EQ(builtinCalls, 1u);
  EXPECT_EQ(codeRuns, 1u);
  EXPECT_EQ(OnlyError(), "");
}

// A call of a script whose code is empty still opens and closes the
// profiler section of that code: profiling counts it as a run of the code
// like every other bytecode call.
std::vector<std::string>& ProfilerEvents() {
  static std::vector<std::string> events;
  return events;
}
TEST_F(Calls, ACallOfEmptyCodeIsProfiledAsARunOfThatCode) {
  Asm empty;
  const int32_t e = AddScript(empty, "scr_empty");
  scripts[static_cast<size_t>(e)]->index = 7;
  Asm callee;
  callee.PushD(2).Conv(D, V).Ret(V);
  const int32_t c = AddScript(callee, "scr_two");
  scripts[static_cast<size_t>(c)]->index = 8;
  ProfilerEvents().clear();
  VMServices services = VM_Services();
  services.profilerPush = [](int32_t category, int32_t id) {
    ProfilerEvents().push_back("push " + std::to_string(category) + " " + std::to_string(id));
  };
  services.profilerPop = [] { ProfilerEvents().emplace_back("pop"); };
  VM_SetServices(services);
  Asm a;
  a.PushD(5).Conv(D, V).Call(kVarBase + e, 1).PopZ(V).Call(kVarBase + c, 0).Ret(V);
  EXPECT_EQ(RunReal(a), 2);
  EXPECT_EQ(ProfilerEvents(), (std::vector<std::string>{"push 1 7", "pop", "push 1 8", "pop"}));
  EXPECT_EQ(OnlyError(), "");
  EXPECT_EQ(VMHandle_LiveCount(), 0);
}

TEST_F(Calls, ArgumentsArePushedLastFirstAndReleased) {
  Asm a;
  a.PushS(1).Conv(S, V).PushS(0).Conv(S, V).Call(fRecord, 2).PopZ(V);
  RValue r = Run(a);
  RValue_Release(&r);
  ASSERT_EQ(Recorded().size(), 2u);
  EXPECT_STREQ(Recorded()[0].str->text, "ab");  // argument 0 is the top item
  EXPECT_STREQ(Recorded()[1].str->text, "cd");
  EXPECT_EQ(Recorded()[0].str->references, 1);  // only the recorder's copy is left
  EXPECT_EQ(VMHandle_LiveCount(), 0);
}

// The array a built-in made in its result is owned, once the result is on
// the stack, by the stack item it lies in.
TEST_F(Calls, ABuiltInsNewArrayIsOwnedByTheItemItLiesIn) {
  Function_Add("t_new_array", TNewArray, 0, false);
  Function_Add("t_owner_place", TOwnerPlace, 1, false);
  int32_t fNew = -1, fPlace = -1;
  ASSERT_TRUE(Function_Find("t_new_array", &fNew));
  ASSERT_TRUE(Function_Find("t_owner_place", &fPlace));
  Asm a;
  a.Call(fNew, 0).Call(fPlace, 1).Ret(V);
  EXPECT_EQ(RunReal(a), 1);
  EXPECT_EQ(OnlyError(), "");
}

TEST_F(Calls, UnknownFunctionsAreErrors) {
  struct Case {
    int32_t id;
    const char* fragment;
  };
  const Case cases[] = {
      {-1, "does not exist"}, {9999, "does not exist"}, {kVarBase + 50, "call to non-existent script"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Errors().clear();
    Asm a;
    a.PushD(1).Conv(D, V).Call(c.id, 1).Ret(V);
    RValue r = Run(a);
    RValue_Release(&r);
    ASSERT_FALSE(Errors().empty());
    EXPECT_NE(Errors()[0].find(c.fragment), std::string::npos) << Errors()[0];
  }
}

// Argument counts: a fixed-count built-in never runs with fewer arguments
// than it takes, whichever path the call takes, as its routine reads them by
// position. The verifier refuses a package that gives it fewer; a call that
// gets past it anyway (code run without verification, or compiled code
// through the bridge) is reported as a runtime error naming the built-in, and
// the routine does not run. A call with more runs it: the routine reads the
// positions it takes and the rest go with the call's arguments.
int g_pairRuns = 0;
BUILTIN_ROUTINE(TPair) {
  ++g_pairRuns;
  *result = MakeReal(RValue_ToReal(&args[0]) + 10 * RValue_ToReal(&args[1]));
}
std::vector<std::string>& Reports() {
  static std::vector<std::string> reports;
  return reports;
}
// t_callee(): the function value a test put here, for a call.v of it.
RValue g_callee = MakeUndefined();
BUILTIN_ROUTINE(TCallee) { RValue_Copy(result, &g_callee); }

class ArgCounts : public VmTest {
 protected:
  int32_t fPair = -1;
  void SetUp() override {
    VmTest::SetUp();
    Function_Add("t_pair", TPair, 2, false);
    Function_Find("t_pair", &fPair);
    g_pairRuns = 0;
    Reports().clear();
    EditCoreHost(
        [](CoreHostInterface& h) { h.reportError = [](const char* text, bool) { Reports().emplace_back(text); }; });
  }
  void TearDown() override {
    EditCoreHost([](CoreHostInterface& h) { h.reportError = nullptr; });
    VmTest::TearDown();
  }
};

TEST_F(ArgCounts, EveryPathRefusesTooFewArgumentsAndRunsWithMore) {
  struct Case {
    const char* what;
    const char* name;
    int argc;
    const char* report;  // null: the call runs
    double result;
    bool byValue;  // also called as a function value (t_self would read the this object as self)
  };
  const Case cases[] = {
      {"two-argument built-in given one", "t_pair", 1, "t_pair(): Illegal argument count (given 1, expecting 2)", 0,
       true},
      {"two-argument built-in given two", "t_pair", 2, nullptr, 1 + 10 * 2, true},
      {"two-argument built-in given three", "t_pair", 3, nullptr, 1 + 10 * 2, true},
      {"no-argument built-in given none", "t_self", 0, nullptr, 100001, false},
      {"no-argument built-in given one", "t_self", 1, nullptr, 100001, false},
      {"any-count built-in given none", "t_sum", 0, nullptr, 0, true},
      {"any-count built-in given three", "t_sum", 3, nullptr, 1 + 2 + 3, true},
  };
  const int32_t fCallee = AddTestBuiltin("t_callee", TCallee, 0);
  JS_InitRuntime(VXObjectBase::Allocate(0, KIND_UNSET));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t id = -1;
    ASSERT_TRUE(Function_Find(c.name, &id));
    std::vector<RValue> values;
    for (int k = 0; k < c.argc; ++k) values.push_back(MakeReal(k + 1));
    Asm a;
    for (int k = c.argc - 1; k >= 0; --k) a.PushD(k + 1).Conv(D, V);  // argument 0 ends on top
    a.Call(id, static_cast<uint16_t>(c.argc)).Ret(V);

    // The verifier, with the counts checked.
    VMVerifyLimits limits;
    limits.functions = Function_Count();
    limits.builtinArgCounts = true;
    std::string error;
    const bool accepted = VM_VerifyCode(a.bytes.data(), a.Here(), 0, limits, &error);
    EXPECT_EQ(accepted, c.report == nullptr) << error;
    if (c.report) {
      EXPECT_NE(error.find(std::string("call of ") + c.name + " with " + std::to_string(c.argc) + " arguments"),
                std::string::npos)
          << error;
    }

    // The interpreter, on the same code unverified.
    g_pairRuns = 0;
    Reports().clear();
    Errors().clear();
    RValue r = Run(a);
    EXPECT_EQ(r.Kind(), KIND_REAL);
    EXPECT_EQ(r.real, c.result);
    RValue_Release(&r);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
    if (c.report) {
      ASSERT_EQ(Reports().size(), 1u);
      EXPECT_EQ(Reports()[0], c.report);
      EXPECT_EQ(g_pairRuns, 0);
    } else {
      EXPECT_TRUE(Reports().empty()) << Reports()[0];
    }

    // The bridge of compiled code.
    Reports().clear();
    g_pairRuns = 0;
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue result = MakeUndefined();
    VXCallBuiltin(self.AsInstance(), other.AsInstance(), &result, c.argc, id, pointers.data());
    if (c.report) {
      ASSERT_EQ(Reports().size(), 1u);
      EXPECT_EQ(Reports()[0], c.report);
      EXPECT_EQ(g_pairRuns, 0);
      EXPECT_EQ(result.Kind(), KIND_REAL);
      EXPECT_EQ(result.real, 0);
    } else {
      EXPECT_TRUE(Reports().empty()) << Reports()[0];
      EXPECT_EQ(result.real, c.result);
    }
    RValue_Release(&result);
    if (!c.byValue) continue;

    // A call of the built-in's function value (call.v), as object-model code
    // makes it: the arguments, the this value, then the function on top.
    ASSERT_TRUE(js::RunnerGlobal(c.name, &g_callee));
    Asm v;
    for (int k = c.argc - 1; k >= 0; --k) v.PushD(k + 1).Conv(D, V);
    v.PushD(0).Conv(D, V).Call(fCallee, 0).Op(op::kCallV, V, 0, static_cast<uint16_t>(c.argc)).Ret(V);
    Reports().clear();
    g_pairRuns = 0;
    RValue byValue = Run(v);
    RValue_Release(&g_callee);
    if (c.report) {
      ASSERT_EQ(Reports().size(), 1u);
      EXPECT_EQ(Reports()[0], c.report);
      EXPECT_EQ(g_pairRuns, 0);
    } else {
      EXPECT_TRUE(Reports().empty()) << Reports()[0];
      EXPECT_EQ(byValue.Kind(), KIND_REAL);
      EXPECT_EQ(byValue.real, c.result);
    }
    RValue_Release(&byValue);
    EXPECT_EQ(OnlyError(), "");
  }
  JS_FreeRuntime();
}

// The arguments past the ones a built-in takes are released with the call,
// as every argument is: a string among them is left with the references it
// had before the call.
TEST_F(ArgCounts, ExtraArgumentsAreReleasedWithTheCall) {
  self.slots[0].kind = KIND_UNSET;
  RValue_SetString(self.slots.data(), "extra");
  RefString* record = self.slots[0].str;
  Asm a;
  a.PushSelf(0).PushD(2).Conv(D, V).PushD(1).Conv(D, V).Call(fPair, 3).Ret(V);
  EXPECT_EQ(RunReal(a), 1 + 10 * 2);
  EXPECT_EQ(g_pairRuns, 1);
  EXPECT_TRUE(Reports().empty()) << Reports()[0];
  EXPECT_EQ(OnlyError(), "");
  EXPECT_EQ(record->references, 1);
}

TEST_F(ArgCounts, AVariadicRoutineChecksItsOwnRange) {
  static bool ran = false;
  Function_Add(
      "t_range",
      [](RValue* result, CInstance*, CInstance*, int argc, RValue*) {
        if (!Builtin_ArgCountIn(argc, 1, 3)) return;
        ran = true;
        *result = MakeReal(argc);
      },
      kAnyArgCount, false);
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("t_range", &id));
  struct Case {
    int argc;
    const char* report;
  };
  const Case cases[] = {{0, "t_range(): Illegal argument count (given 0, expecting 1 to 3)"},
                        {1, nullptr},
                        {3, nullptr},
                        {4, "t_range(): Illegal argument count (given 4, expecting 1 to 3)"}};
  RValue values[4] = {MakeReal(1), MakeReal(2), MakeReal(3), MakeReal(4)};
  RValue* pointers[4] = {&values[0], &values[1], &values[2], &values[3]};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argc);
    ran = false;
    Reports().clear();
    RValue result = MakeUndefined();
    VXCallBuiltin(nullptr, nullptr, &result, c.argc, id, pointers);
    EXPECT_EQ(ran, c.report == nullptr);
    if (c.report) {
      ASSERT_EQ(Reports().size(), 1u);
      EXPECT_EQ(Reports()[0], c.report);
    } else {
      EXPECT_TRUE(Reports().empty());
      EXPECT_EQ(result.real, c.argc);
    }
  }
}

TEST_F(ArgCounts, TheStepBudgetEndsAnEndlessLoop) {
  Asm a;
  auto loop = a.NewLabel();
  a.Bind(loop).Jmp(loop);
  VM_SetInstructionBudget(1000);
  RValue r = Run(a);
  RValue_Release(&r);
  EXPECT_NE(OnlyError().find("execution budget"), std::string::npos) << OnlyError();
  EXPECT_LE(VM_StepsLeft(), 0);
  VM_SetInstructionBudget(0);

  // Without a budget, the same count of steps runs to its end.
  Errors().clear();
  Asm counted;
  auto top = counted.NewLabel();
  auto done = counted.NewLabel();
  counted.PushD(0).PopSelf(0, D);
  counted.Bind(top).PushSelf(0).PushD(2000).Conv(D, V).Set(LT, V, V).Bf(done);
  counted.PushSelf(0).PushD(1).Conv(D, V).Bin(op::kAdd, V, V).PopSelf(0);
  counted.Jmp(top).Bind(done).PushSelf(0).Ret(V);
  EXPECT_EQ(RunReal(counted), 2000);
  EXPECT_EQ(OnlyError(), "");
}

// with (target) { t_record(t_self()) }: the ids the body ran on, in order.
// t_other(): notes the id of other (a fake object).
double g_otherSeen = 0;
BUILTIN_ROUTINE(TOther) {
  (void)result, (void)self, (void)argc, (void)args;
  g_otherSeen = other ? Fake(other)->id : -1;
}

class With : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    Function_Add("t_other", TOther, 0, false);
    Function_Find("t_other", &fOther);
  }
  std::vector<double> RunWith(int32_t target, bool instanceBit = false) {
    Asm a;
    auto body = a.NewLabel();
    auto end = a.NewLabel();
    if (instanceBit) {
      a.PushInt(target);
    } else {
      a.PushI(static_cast<int16_t>(target));
    }
    a.PushEnv(end).Bind(body);
    a.Call(fSelf, 0).Call(fRecord, 1).PopZ(V);
    a.Bind(end).PopEnv(body);
    a.Call(fOther, 0).PopZ(V);  // other after the block
    a.Call(fSelf, 0).Ret(V);    // self after the block
    g_otherSeen = 0;
    RValue r = Run(a);
    after = r.real;
    afterOther = g_otherSeen;
    RValue_Release(&r);
    std::vector<double> ids;
    for (RValue& v : Recorded()) ids.push_back(v.real);
    for (RValue& v : Recorded()) RValue_Release(&v);
    Recorded().clear();
    return ids;
  }
  double after = 0;
  double afterOther = 0;
  int32_t fOther = -1;
};

TEST_F(With, OrderOverTheRoom) {
  FakeObject third{100003, 1, 2};
  FakeObject fourth{100004, 1, 2};
  using Ids = std::vector<double>;
  dir.room = {};
  EXPECT_EQ(RunWith(-3), Ids{});
  dir.room = {&self};
  EXPECT_EQ(RunWith(-3), (Ids{100001}));
  dir.room = {&self, &other};
  EXPECT_EQ(RunWith(-3), (Ids{100001, 100002}));  // two: room order
  dir.room = {&self, &other, &third};
  EXPECT_EQ(RunWith(-3), (Ids{100003, 100002, 100001}));  // more: last to first
  third.deactivated = true;
  dir.room = {&self, &other, &third, &fourth};
  EXPECT_EQ(RunWith(-3), (Ids{100004, 100002, 100001}));
  EXPECT_EQ(after, 100001);
  EXPECT_EQ(OnlyError(), "");
  EXPECT_EQ(VMHandle_LiveCount(), 0);
}

// The pending lists give the instances of the object and of its descendants
// (as the room's directory does); the with-block takes only those of the
// object index itself from them.
TEST_F(With, ObjectInstancesAndPendingCreations) {
  FakeObject pending{100005, 0, 2};
  FakeObject changedToChild{100006, 1, 2};
  FakeObject activatedChild{100007, 1, 2};
  dir.objects[0].pendingChange = {&changedToChild};
  dir.objects[0].pendingActivation = {&pending, &activatedChild, &self};  // self is already collected
  EXPECT_EQ(RunWith(0), (std::vector<double>{100005, 100002, 100001}));
  EXPECT_EQ(VMHandle_LiveCount(), 0);
}

TEST_F(With, TargetsThatSkipTheBody) {
  FakeObject gone{100009, 0, 2};
  gone.destroyed = true;
  dir.room.push_back(&gone);
  const struct {
    int32_t target;
    bool instanceBit;
  } cases[] = {{-4, false}, {55, false}, {100009, true}, {100077, true}, {-20, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_TRUE(RunWith(c.target, c.instanceBit).empty());
    EXPECT_EQ(after, 100001);  // self and other unchanged after the block
    EXPECT_EQ(afterOther, 100002);
  }
  EXPECT_EQ(OnlyError(), "");
}

TEST_F(With, SelfOtherAndOneInstance) {
  EXPECT_EQ(RunWith(-1), (std::vector<double>{100001}));
  EXPECT_EQ(RunWith(-2), (std::vector<double>{100002}));
  EXPECT_EQ(RunWith(100002, true), (std::vector<double>{100002}));
  EXPECT_EQ(after, 100001);
  EXPECT_EQ(afterOther, 100002);
}

TEST_F(With, LocalAndGlobalAreRefused) {
  Asm a;
  auto end = a.NewLabel();
  a.PushI(-7).PushEnv(end).Bind(end);
  RValue r = Run(a);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "Cannot use local in with statement");
  Errors().clear();
  Asm b;
  auto end2 = b.NewLabel();
  b.PushI(-5).PushEnv(end2).Bind(end2);
  r = Run(b);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "Cannot use global in with statement");
}

TEST_F(With, BreakingOutRestoresSelfAndFreesTheBlock) {
  FakeObject third{100003, 1, 2};
  dir.room = {&self, &other, &third};
  Asm a;
  auto body = a.NewLabel();
  auto end = a.NewLabel();
  auto out = a.NewLabel();
  a.PushI(-3).PushEnv(end).Bind(body);
  a.Call(fSelf, 0).Call(fRecord, 1).PopZ(V);
  a.Op(op::kPopEnv, 0, 0xF, 0).Jmp(out);  // type byte 0xF0: leave the block
  a.Bind(end).PopEnv(body);
  a.Bind(out).Call(fSelf, 0).Ret(V);
  EXPECT_EQ(RunReal(a), 100001);
  ASSERT_EQ(Recorded().size(), 1u);
  EXPECT_EQ(Recorded()[0].real, 100003);
  EXPECT_EQ(VMHandle_LiveCount(), 0);
}

TEST_F(Calls, DupCopiesItemsAndStringReferences) {
  self.slots[0].kind = KIND_UNSET;
  RValue_SetString(self.slots.data(), "txt");
  RefString* record = self.slots[0].str;
  Asm a;
  // Dup a .v string: one more reference while both copies are on the stack.
  a.PushSelf(0).Dup(V, 0).Call(fRecord, 2).PopZ(V);
  RValue r = Run(a);
  RValue_Release(&r);
  ASSERT_EQ(Recorded().size(), 2u);
  EXPECT_EQ(Recorded()[0].str, record);
  EXPECT_EQ(Recorded()[1].str, record);
  for (RValue& v : Recorded()) RValue_Release(&v);
  Recorded().clear();
  EXPECT_EQ(record->references, 1);  // popping both copies brought it back

  struct Case {
    const char* what;
    std::function<void(Asm&)> code;
    double expected;
  };
  const Case cases[] = {
      // a - b with b = a's duplicate: 0
      {"dup of one double", [](Asm& a) { a.PushD(7).Dup(D, 0).Bin(op::kSub, D, D).Conv(D, V); }, 0},
      // [1, 2] duplicated as a group -> 1 2 1 2; summed as 6
      {"dup of a group",
       [](Asm& a) {
         a.PushI(1).PushI(2).Dup(I, 1).Bin(op::kAdd, I, I).Bin(op::kAdd, I, I).Bin(op::kAdd, I, I).Conv(I, V);
       },
       6},
      // bit 15: copy the item at depth 1 (the 10) over 3; bit 15 alone makes
      // bits 8-15 non-zero, and the depth form still wins over swap mode
      {"dup of one item at a depth", [](Asm& a) { a.PushD(10).PushD(3).Dup(D, 0x8001).Conv(D, V).Ret(V); }, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Asm b;
    c.code(b);
    b.Ret(V);
    EXPECT_EQ(RunReal(b), c.expected);
  }
}

// The array a .v dup copies: where its owner lies when the copies are
// passed on (1 on the value stack, 2 nowhere, 0 elsewhere).
RefArray* g_dupArray = nullptr;
BUILTIN_ROUTINE(TArrayOwnerPlace) {
  (void)self, (void)other, (void)argc, (void)args;
  const VMContext* ctx = g_VMProcess.call.context;
  const auto* owner = reinterpret_cast<const uint8_t*>(g_dupArray->owner);
  const bool onStack = ctx && owner >= ctx->stackBlock && owner < ctx->StackEnd();
  *result = MakeReal(onStack ? 1 : owner ? 0 : 2);
}

// A new array that no value owns yet.
BUILTIN_ROUTINE(TOwnerlessArray) {
  (void)self, (void)other, (void)argc, (void)args;
  RValue_Free(result);
  result->v64 = 0;
  result->arr = RefArray_Create(nullptr);
  result->flags = 0;
  result->kind = KIND_ARRAY;
  g_dupArray = result->arr;
}

// A dup of a .v array that has no owner makes the copy on the stack its
// owner.
TEST_F(Calls, DupOfAnOwnerlessArrayMakesTheCopyItsOwner) {
  Function_Add("t_array_owner_place", TArrayOwnerPlace, 2, false);
  Function_Add("t_ownerless_array", TOwnerlessArray, 0, false);
  int32_t fPlace = -1, fOwnerless = -1;
  ASSERT_TRUE(Function_Find("t_array_owner_place", &fPlace));
  ASSERT_TRUE(Function_Find("t_ownerless_array", &fOwnerless));
  Asm a;
  a.Call(fOwnerless, 0).Dup(V, 0).Call(fPlace, 2).Ret(V);
  EXPECT_EQ(RunReal(a), 1);
  EXPECT_EQ(OnlyError(), "");
}

TEST_F(Calls, DupSwapMode) {
  // x, y, z with x on top; A = 1, B = 2 gives y, z, x.
  Asm a;
  a.PushD(3).Conv(D, V).PushD(2).Conv(D, V).PushD(1).Conv(D, V);
  a.Dup(V, 0x0112).Call(fRecord, 3).PopZ(V);
  RValue r = Run(a);
  RValue_Release(&r);
  ASSERT_EQ(Recorded().size(), 3u);
  EXPECT_EQ(Recorded()[0].real, 2);
  EXPECT_EQ(Recorded()[1].real, 3);
  EXPECT_EQ(Recorded()[2].real, 1);
}

TEST_F(Calls, DupOfManyItemsGrowsTheStack) {
  // 64 values duplicated as one group: 1 KB pushed by one instruction.
  Asm a;
  for (int k = 0; k < 64; ++k) a.PushD(1).Conv(D, V);
  a.Dup(V, 63).Call(fSum, 128).Ret(V);
  EXPECT_EQ(RunReal(a), 128);
  EXPECT_EQ(OnlyError(), "");
}

TEST_F(Calls, DupSwapOfRawItemsIsAnError) {
  static std::string error;
  EditCoreHost([](CoreHostInterface& h) {
    h.reportError = [](const char* text, bool) { error = text; };
    h.exitProcess = [](int) {};
  });
  Asm a;
  a.PushD(1).PushD(2).Dup(D, 0x0111).Conv(D, V).Ret(V);
  RValue r = Run(a);
  RValue_Release(&r);
  EditCoreHost([](CoreHostInterface& h) {
    h.reportError = nullptr;
    h.exitProcess = nullptr;
  });
  EXPECT_EQ(error, "Argument type 0 currently unhandled by DoDup swap mode");
}


// A function object's body gets a locals object with one slot per local
// variable of the game (4 here), whatever its own code's count, called from
// bytecode (call.v) and from native code alike; from native code it is
// profiled as its code.
int32_t g_localSlots = -1;
VXObjectBase* g_function = nullptr;
BUILTIN_ROUTINE(TLocalSlots) {
  (void)result, (void)self, (void)other, (void)argc, (void)args;
  const VMContext* c = g_VMProcess.call.context;
  g_localSlots = c && c->locals ? c->locals->slotCount : -1;
}
BUILTIN_ROUTINE(TFunction) {
  (void)self, (void)other, (void)argc, (void)args;
  *result = js::ObjectValue(g_function);
}
std::unique_ptr<CCode> g_body;
const CCode* BodySource(int32_t index) { return index == 0 ? g_body.get() : nullptr; }

// Script 0 with `body` as its bytecode, compiled, and the object model
// started; null when the script does not compile.
CScript* ScriptZeroWithObjectModel(const Asm& body, const char* name, int32_t locals) {
  g_body = VmTest::MakeCode(body, name, locals);
  Code_SetBytecodeSource(BodySource);
  auto* script = new CScript(name);
  script->LoadFromChunk(name, 0);
  if (!script->Compile()) {
    delete script;
    return nullptr;
  }
  Script_Set(0, script);
  JS_InitRuntime(VXObjectBase::Allocate(0, KIND_UNSET));
  return script;
}

TEST_F(Calls, AFunctionBodysLocalsHaveTheGamesLocalCount) {
  Function_Add("t_local_slots", TLocalSlots, 0, false);
  Function_Add("t_function", TFunction, 0, false);
  int32_t fLocalSlots = -1, fFunction = -1;
  Function_Find("t_local_slots", &fLocalSlots);
  Function_Find("t_function", &fFunction);
  Asm body;
  body.Call(fLocalSlots, 0).PopZ(V).PushD(0).Conv(D, V).Ret(V);
  CScript* script = ScriptZeroWithObjectModel(body, "scr_body", 9);
  ASSERT_NE(script, nullptr);
  g_function = js::NewObject(js::R().functionProto, "Function");
  js::Define(g_function, "[[Call_Script]]", MakePtr(script), 0);

  g_localSlots = -1;
  Asm caller;
  caller.PushD(0).Conv(D, V).Call(fFunction, 0).Op(op::kCallV, V, 0, 0).PopZ(V).PushD(1).Conv(D, V).Ret(V);
  EXPECT_EQ(RunReal(caller), 1);
  EXPECT_EQ(g_localSlots, 4);

  // Called from native code, the body is a profiler section of its code,
  // closed when it returns.
  static std::vector<std::string> sections;
  sections.clear();
  VMServices services = VM_Services();
  services.profilerPush = [](int32_t category, int32_t id) {
    sections.push_back("push " + std::to_string(category) + " " + std::to_string(id));
  };
  services.profilerPop = [] { sections.emplace_back("pop"); };
  VM_SetServices(services);
  g_localSlots = -1;
  const RValue fn = js::ObjectValue(g_function);
  RValue result = MakeUndefined();
  EXPECT_TRUE(JS_CallValue(nullptr, &fn, 0, nullptr, &result));
  RValue_Release(&result);
  EXPECT_EQ(g_localSlots, 4);
  EXPECT_EQ(OnlyError(), "");
  const std::vector<std::string> bodySection = {"push 1 " + std::to_string(script->GetCode()->index),
                                                "push 0 " + std::to_string(fLocalSlots), "pop", "pop"};
  EXPECT_EQ(sections, bodySection);

  JS_FreeRuntime();
  Script_FreeAll();
  Code_SetBytecodeSource(nullptr);
  g_body.reset();
}

// The locals object a getter's body ran with.
VXObjectBase* g_bodyLocals = nullptr;
BUILTIN_ROUTINE(TBodyLocals) {
  (void)result, (void)self, (void)other, (void)argc, (void)args;
  const VMContext* c = g_VMProcess.call.context;
  g_bodyLocals = c ? c->locals : nullptr;
}

// A getter written in script code runs with locals of its own linked to its
// closure scope, as a setter does: the scope object, the enclosing call's
// locals, keeps its arguments object in slot 0. An accessor without a setter
// ignores an assignment.
TEST_F(Calls, AGettersBodyRunsWithItsOwnLocalsLinkedToItsScope) {
  const int32_t fBodyLocals = AddTestBuiltin("t_body_locals", TBodyLocals, 0);
  Asm body;
  body.Call(fBodyLocals, 0).PopZ(V).PushD(6).Conv(D, V).Ret(V);
  CScript* script = ScriptZeroWithObjectModel(body, "scr_getter", 4);
  ASSERT_NE(script, nullptr);
  VXObjectBase* enclosingArguments = js::NewObject(js::R().objectProto, "Arguments");
  VXObjectBase* scope = VM_NewObject(4);
  scope->slots[0] = js::ObjectValue(enclosingArguments);
  VXObjectBase* getter = js::NewObject(js::R().functionProto, "Function");
  js::Define(getter, "[[Call_Script]]", MakePtr(script), 0);
  js::Define(getter, "[[Scope]]", js::ObjectValue(scope), 0);
  VXObjectBase* accessor = VXObjectBase::Allocate(2, KIND_UNSET);
  accessor->kind = js::kObjectKindAccessor;
  accessor->slots[0] = js::ObjectValue(getter);
  VXObjectBase* o = js::NewObject(js::R().objectProto, "Object");
  js::Define(o, "p", js::ObjectValue(accessor), js::kAllAttributes);

  g_bodyLocals = nullptr;
  RValue value = MakeUndefined();
  ASSERT_TRUE(js::Get(o, "p", &value));
  EXPECT_EQ(value.Kind(), KIND_REAL);
  EXPECT_EQ(value.real, 6);
  ASSERT_NE(g_bodyLocals, nullptr);
  EXPECT_NE(g_bodyLocals, scope);
  EXPECT_EQ(g_bodyLocals->objectModelWord, static_cast<uint32_t>(scope->tableIndex + 1));
  ASSERT_EQ(scope->slots[0].Kind(), KIND_OBJECT);
  EXPECT_EQ(scope->slots[0].obj, enclosingArguments);

  const RValue seven = MakeReal(7);
  js::Put(o, "p", &seven);
  const RValue* p = js::OwnProperty(o, "p");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(js::IsAccessor(p));
  EXPECT_EQ(OnlyError(), "");

  JS_FreeRuntime();
  Script_FreeAll();
  Code_SetBytecodeSource(nullptr);
  g_body.reset();
}

// Two watches a debugger sends while a function's body is held, through the
// command that runs them: the first fails (a division by zero), the second
// reads the body's local 1. What each answered, and what the body's
// arguments slot (local 0) held after them.
std::vector<std::string> g_watchAnswers;
VXObjectBase* g_argumentsAfterWatch = nullptr;
BUILTIN_ROUTINE(TWatchHere) {
  (void)result, (void)self, (void)other, (void)argc, (void)args;
  Asm failing;
  failing.PushI(1).PushI(0).Bin(op::kDiv, I, I).Conv(I, V).Ret(V);
  Asm local;
  local.PushSel(-7, 1).Ret(V);
  dbgtest::Req req(10);
  req.U32(2);
  for (const auto& [id, watch] : {std::pair<uint32_t, const Asm*>{1, &failing}, {2, &local}}) {
    const std::vector<uint8_t> code = watch->Finish();
    req.U32(id).Str("watch").U32(static_cast<uint32_t>(code.size())).Raw(code.data(), code.size());
    req.U32(0).U32(0).U32(0).U32(0);  // no fix-ups, no strings
  }
  DebugReader r = dbgtest::ReplyReader(dbgtest::Process(req), 10);
  g_watchAnswers.clear();
  for (uint32_t n = r.U32(); n > 0 && !r.Failed(); --n) {
    std::string answer = std::to_string(r.U32()) + ":";
    const uint32_t kind = r.U32();
    answer += kind == KIND_STRING ? r.String()
              : kind == KIND_REAL ? std::to_string(r.F64())
                                  : "kind " + std::to_string(kind);
    g_watchAnswers.push_back(answer);
  }
  const VMContext* c = g_VMProcess.call.context;
  const bool held = c && c->locals && c->locals->slotCount > 0 && c->locals->slots[0].Kind() == KIND_OBJECT;
  g_argumentsAfterWatch = held ? c->locals->slots[0].obj : nullptr;
}

// Watches that run while code is held read the held code's locals, and the
// failure of one leaves the next alone. With the object model on, the held
// function body's arguments object stays in its first local slot, where a run
// of the watch code would put its own (absent) one.
TEST_F(Calls, WatchesReadTheHeldCodesLocalsWithAndWithoutTheObjectModel) {
  const int32_t fWatchHere = AddTestBuiltin("t_watch_here", TWatchHere, 0);
  const std::vector<std::string> answers = {"1:Unable to evaluate", "2:" + std::to_string(8.0)};
  Asm body;
  body.PushD(8).Conv(D, V).PopSel(-7, 1).Call(fWatchHere, 0).PopZ(V).PushSel(-7, 1).Ret(V);
  g_watchAnswers.clear();
  EXPECT_EQ(RunReal(body), 8);
  EXPECT_EQ(g_watchAnswers, answers);

  CScript* script = ScriptZeroWithObjectModel(body, "scr_held", 4);
  ASSERT_NE(script, nullptr);
  VXObjectBase* function = js::NewObject(js::R().functionProto, "Function");
  js::Define(function, "[[Call_Script]]", MakePtr(script), 0);

  g_watchAnswers.clear();
  g_argumentsAfterWatch = nullptr;
  const RValue fn = js::ObjectValue(function);
  RValue arg = MakeReal(3);
  RValue result = MakeUndefined();
  EXPECT_TRUE(JS_CallValue(nullptr, &fn, 1, &arg, &result));
  EXPECT_EQ(result.real, 8) << "the body's local 1 after the watches";
  RValue_Release(&result);
  EXPECT_EQ(g_watchAnswers, answers);
  ASSERT_NE(g_argumentsAfterWatch, nullptr);
  EXPECT_STREQ(js::ClassOf(g_argumentsAfterWatch), "Arguments");
  RValue first = MakeUndefined();
  ASSERT_TRUE(js::Get(g_argumentsAfterWatch, "0", &first));
  EXPECT_EQ(first.real, 3);
  EXPECT_EQ(OnlyError(), "");

  VM_DebuggerHooks().releaseWatches();
  Debug_ReleaseHandles();
  JS_FreeRuntime();
  Script_FreeAll();
  Code_SetBytecodeSource(nullptr);
  g_body.reset();
}

// The arguments slot (local 0) of a script run: what it held when the body
// looked.
uint32_t g_argumentsSlotKind = 0;
VXObjectBase* g_argumentsSlotObject = nullptr;
BUILTIN_ROUTINE(TArgumentsSlot) {
  (void)result, (void)self, (void)other, (void)argc, (void)args;
  const VMContext* c = g_VMProcess.call.context;
  const bool has = c && c->locals && c->locals->slotCount > 0;
  g_argumentsSlotKind = has ? c->locals->slots[0].Kind() : 0;
  g_argumentsSlotObject = has ? c->locals->slots[0].obj : nullptr;
}

// With the object model on, a script called by its id holds an object value
// in its arguments slot, with no arguments object behind it (a call by id
// makes none), as an event's code does: reading the slot is no read of an
// unset variable.
TEST_F(Calls, AScriptCalledByIdHoldsAnObjectValueInItsArgumentsSlot) {
  const int32_t fArgumentsSlot = AddTestBuiltin("t_arguments_slot", TArgumentsSlot, 0);
  Asm body;
  body.Call(fArgumentsSlot, 0).PopZ(V).PushD(3).Conv(D, V).Ret(V);
  const int32_t s = AddScript(body, "scr_by_id");
  JS_InitRuntime(VXObjectBase::Allocate(0, KIND_UNSET));

  g_argumentsSlotKind = 0;
  g_argumentsSlotObject = reinterpret_cast<VXObjectBase*>(&g_argumentsSlotKind);
  Asm caller;
  caller.Call(kVarBase + s, 0).Ret(V);
  EXPECT_EQ(RunReal(caller), 3);
  EXPECT_EQ(g_argumentsSlotKind, static_cast<uint32_t>(KIND_OBJECT));
  EXPECT_EQ(g_argumentsSlotObject, nullptr);
  EXPECT_EQ(OnlyError(), "");
  JS_FreeRuntime();
}

CInstance* g_seenSelf = nullptr;
BUILTIN_ROUTINE(TSeenSelf) {
  (void)result, (void)other, (void)argc, (void)args;
  g_seenSelf = self;
}

// A function whose script has no instructions runs nothing and answers 0; no
// frame is laid for it, so nothing would give the caller its self back: the
// caller goes on with its own.
TEST_F(Calls, AFunctionWithoutInstructionsLeavesTheCallersSelf) {
  Function_Add("t_seen_self", TSeenSelf, 0, false);
  Function_Add("t_function", TFunction, 0, false);
  int32_t fSeenSelf = -1, fFunction = -1;
  Function_Find("t_seen_self", &fSeenSelf);
  Function_Find("t_function", &fFunction);
  CScript* script = ScriptZeroWithObjectModel(Asm(), "scr_empty", 4);
  ASSERT_NE(script, nullptr);
  g_function = js::NewObject(js::R().functionProto, "Function");
  js::Define(g_function, "[[Call_Script]]", MakePtr(script), 0);

  g_seenSelf = nullptr;
  Asm caller;
  caller.PushD(5).Conv(D, V).Call(fFunction, 0).Op(op::kCallV, V, 0, 0).PopZ(V);
  caller.Call(fSeenSelf, 0).PopZ(V).PushD(1).Conv(D, V).Ret(V);
  EXPECT_EQ(RunReal(caller), 1);
  EXPECT_EQ(g_seenSelf, self.AsInstance());
  EXPECT_EQ(OnlyError(), "");

  JS_FreeRuntime();
  Script_FreeAll();
  Code_SetBytecodeSource(nullptr);
  g_body.reset();
}

uint32_t g_thisKind = KIND_UNDEFINED;
BUILTIN_ROUTINE(TThisOfKind) {
  (void)self, (void)other, (void)argc, (void)args;
  if (g_thisKind == KIND_PTR) {
    static int target = 0;
    *result = MakePtr(&target);
    return;
  }
  result->kind = g_thisKind;
  result->flags = 0;
  result->ptr = nullptr;
}

// Compiled code always gives call.v its receiver (a plain call pushes the
// scope object), so undefined, null or unset as the this value do not
// convert to an object, nor does a pointer (objects travel as object
// values): the call is refused with the conversion's error, which ends the
// run, and the function does not run. An unset value is no script value, so
// its conversion reports that runtime error first. The scope object itself
// is taken as the this.
TEST_F(Calls, CallOfAValueRefusesAThisThatDoesNotConvert) {
  Function_Add("t_this_of_kind", TThisOfKind, 0, false);
  Function_Add("t_function", TFunction, 0, false);
  int32_t fThis = -1, fFunction = -1, fScope = -1;
  Function_Find("t_this_of_kind", &fThis);
  Function_Find("t_function", &fFunction);
  const struct {
    uint32_t kind;
    const char* error;
  } cases[] = {
      {KIND_UNDEFINED, "could not convert rvalue of kind=5 to object"},
      {KIND_NULL, "could not convert rvalue of kind=12 to object"},
      {KIND_UNSET, "unhandled type (16777215) for F_JS_ToObject"},
      {KIND_PTR, "could not convert rvalue of kind=3 to object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    JS_InitRuntime(VXObjectBase::Allocate(0, KIND_UNSET));
    g_function = js::NewNativeFunction(TSeenSelf, 0);
    g_thisKind = c.kind;
    g_seenSelf = nullptr;
    Asm caller;
    caller.Call(fThis, 0).Call(fFunction, 0).Op(op::kCallV, V, 0, 0).PopZ(V).PushD(1).Conv(D, V).Ret(V);
    // An unset value's conversion error would end the program: it is caught
    // here, and it is the first error the call reports.
    const RuntimeErrorState outer = g_ErrorState;
    g_ErrorState.capture = c.kind == KIND_UNSET;
    g_ErrorState.failed = false;
    g_ErrorState.capturedText.clear();
    RValue r = Run(caller);
    const std::string firstError = g_ErrorState.capture ? g_ErrorState.capturedText : OnlyError();
    g_ErrorState = outer;
    RValue_Release(&r);
    EXPECT_EQ(g_seenSelf, nullptr);
    EXPECT_EQ(firstError, c.error);
    Errors().clear();
    JS_FreeRuntime();
  }

  JS_InitRuntime(VXObjectBase::Allocate(0, KIND_UNSET));
  JS_RegisterHelperRoutines();
  ASSERT_TRUE(Function_Find("@@GlobalScope@@", &fScope));
  g_function = js::NewNativeFunction(TSeenSelf, 0);
  g_seenSelf = nullptr;
  Asm caller;
  caller.Call(fScope, 0).Call(fFunction, 0).Op(op::kCallV, V, 0, 0).PopZ(V).PushD(1).Conv(D, V).Ret(V);
  EXPECT_EQ(RunReal(caller), 1);
  EXPECT_EQ(OnlyError(), "");
  EXPECT_EQ(g_seenSelf, js::AsSelf(js::R().global));
  JS_FreeRuntime();
}

// An object that is no function is refused as the call's target before its
// this value is looked at: the TypeError is thrown (and can be caught) even
// when the this value would not convert.
TEST_F(Calls, CallOfANonFunctionObjectThrowsBeforeTheThisIsConverted) {
  Function_Add("t_this_of_kind", TThisOfKind, 0, false);
  Function_Add("t_function", TFunction, 0, false);
  int32_t fThis = -1, fFunction = -1;
  Function_Find("t_this_of_kind", &fThis);
  Function_Find("t_function", &fFunction);
  for (const uint32_t kind : {KIND_UNDEFINED, KIND_PTR, KIND_REAL}) {
    SCOPED_TRACE(kind);
    JS_InitRuntime(VXObjectBase::Allocate(0, KIND_UNSET));
    g_function = js::NewObject(js::R().objectProto, "Object");
    g_thisKind = kind;
    Asm caller;
    caller.Call(fThis, 0).Call(fFunction, 0).Op(op::kCallV, V, 0, 0).PopZ(V).PushD(1).Conv(D, V).Ret(V);
    RValue r = Run(caller);
    RValue_Release(&r);
    EXPECT_EQ(OnlyError(), "Unable to find a handler for exception TypeError: Invalid callv target #1");
    Errors().clear();
    g_VMGame.exception.pending = false;
    JS_FreeRuntime();
  }
}

CInstance* g_seenOther = nullptr;
BUILTIN_ROUTINE(TSeenSelfAndOther) {
  (void)result, (void)argc, (void)args;
  g_seenSelf = self;
  g_seenOther = other;
}

// with over a script object: the body runs with the object as self and the
// old self as other, and both come back after it; a value that holds no
// object is refused.
// The array a native function object made in its result is owned, once the
// result is on the stack, by the stack item it lies in.
TEST_F(Calls, ANativeFunctionsNewArrayIsOwnedByTheItemItLiesIn) {
  Function_Add("t_function", TFunction, 0, false);
  Function_Add("t_owner_place", TOwnerPlace, 1, false);
  int32_t fFunction = -1, fPlace = -1;
  ASSERT_TRUE(Function_Find("t_function", &fFunction));
  ASSERT_TRUE(Function_Find("t_owner_place", &fPlace));
  JS_InitRuntime(VXObjectBase::Allocate(0, KIND_UNSET));
  g_function = js::NewNativeFunction(TNewArray, 0);
  Asm caller;
  caller.PushD(0).Conv(D, V).Call(fFunction, 0).Op(op::kCallV, V, 0, 0).Call(fPlace, 1).Ret(V);
  EXPECT_EQ(RunReal(caller), 1);
  EXPECT_EQ(OnlyError(), "");
  JS_FreeRuntime();
}

TEST_F(Calls, WithOverAScriptObject) {
  constexpr uint32_t kWithObject = 1u << 23;  // pushenv's bit for an object value on the stack
  Function_Add("t_seen_self_and_other", TSeenSelfAndOther, 0, false);
  Function_Add("t_function", TFunction, 0, false);
  int32_t fSeen = -1, fFunction = -1;
  Function_Find("t_seen_self_and_other", &fSeen);
  Function_Find("t_function", &fFunction);
  JS_InitRuntime(VXObjectBase::Allocate(0, KIND_UNSET));
  g_function = js::NewObject(js::R().objectProto, "Object");

  g_seenSelf = g_seenOther = nullptr;
  Asm a;
  auto body = a.NewLabel();
  auto end = a.NewLabel();
  a.Call(fFunction, 0).Branch(op::kPushEnv, end, kWithObject).Bind(body);
  a.Call(fSeen, 0).PopZ(V);
  a.Bind(end).PopEnv(body);
  a.Call(fSelf, 0).Ret(V);
  EXPECT_EQ(RunReal(a), 100001);  // self after the block
  EXPECT_EQ(g_seenSelf, reinterpret_cast<CInstance*>(g_function));
  EXPECT_EQ(g_seenOther, self.AsInstance());
  EXPECT_EQ(OnlyError(), "");

  Asm b;
  auto end2 = b.NewLabel();
  b.PushD(1).Conv(D, V).Branch(op::kPushEnv, end2, kWithObject).Bind(end2);
  RValue r = Run(b);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "FOo");
  JS_FreeRuntime();
}

}  // namespace
}  // namespace vmtest
