// The interpreter's side of the debugger link and of runtime error texts:
// breakpoint locations, the running code and call stack as the debugger
// reads them, watch code, and the frames an error text names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/shell/command_line.h"
#include "runner/shell/error_report.h"
#include "runner/shell/shell_lifetime.h"
#include "runner/vm/bytecode.h"
#include "runner/vm/debugger.h"
#include "runner/vm/debugger_wire.h"
#include "runner/vm/vm_debug_bridge.h"
#include "tests/vm/vm_fixture.h"

using namespace vmtest;

namespace {

// A code object on the list of loaded code (as the package loader makes them).
std::unique_ptr<CCode> LoadedCode(const Asm& a, const char* name, int32_t index) {
  auto code = std::make_unique<CCode>(index, true);
  code->vmBuffer = new VMBuffer{a.Finish()};
  code->name = name;
  code->localsCount = 4;
  return code;
}

uint32_t WordAt(const CCode& code, size_t offset) {
  uint32_t w = 0;
  std::memcpy(&w, code.vmBuffer->bytes.data() + offset, 4);
  return w;
}

// What a built-in called from bytecode sees of the debugger's hooks.
struct Seen {
  bool running = false;
  int32_t depth = -1;
  std::vector<uint8_t> callStack;
  std::vector<ErrorStackFrame> frames;
};
Seen g_seen;

// The running code's part of the paused report with its locals asked for.
std::vector<uint8_t> g_runningCode;
BUILTIN_ROUTINE(TLocals) {
  (void)result, (void)self, (void)other, (void)argc, (void)args;
  DebugWriter out;
  VM_DebuggerHooks().writeRunningCode(out, 16);
  g_runningCode.assign(out.Data(), out.Data() + out.Position());
}

BUILTIN_ROUTINE(TLook) {
  (void)result, (void)self, (void)other, (void)argc, (void)args;
  const DebugInterpreterHooks hooks = VM_DebuggerHooks();
  g_seen.running = hooks.running();
  int32_t line = 0;
  const void* source = nullptr;
  hooks.stepOrigin(&line, &source, &g_seen.depth);
  DebugWriter out;
  hooks.writeCallStack(out);
  g_seen.callStack.assign(out.Data(), out.Data() + out.Position());
  VM_ErrorStack(&g_seen.frames);
}

class DebugBridge : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    g_seen = Seen{};
    Function_Add("t_look", TLook, 0, false);
    Function_Find("t_look", &fLook);
  }
  void TearDown() override {
    VM_DebuggerHooks().releaseWatches();
    VmTest::TearDown();
  }
  int32_t fLook = -1;
};

TEST_F(DebugBridge, BreakpointsLandOnlyOnInstructionsOfLoadedCode) {
  Asm a;
  a.PushD(2).Conv(D, V).Ret(V);  // instructions at 0, 12 and 16
  auto code = LoadedCode(a, "bp", 3);
  const uint32_t id = VM_CodeIdentity(code->vmBuffer);
  ASSERT_GE(id, kVMCodeIdentityBase);
  const DebugInterpreterHooks hooks = VM_DebuggerHooks();
  const uint32_t before[] = {WordAt(*code, 0), WordAt(*code, 4), WordAt(*code, 12), WordAt(*code, 16)};

  hooks.setBreakpoint(Debug_Widen(id + 4), true);                      // inside the operand of push.d
  hooks.setBreakpoint(Debug_Widen(id + 20), true);                     // past the end
  hooks.setBreakpoint(uint64_t{id + 16} | (uint64_t{7} << 32), true);  // a high word that is not the sign
  hooks.setBreakpoint(Debug_Widen(id + 12), true);
  hooks.armBreakpoints();
  EXPECT_EQ(WordAt(*code, 0), before[0]);
  EXPECT_EQ(WordAt(*code, 4), before[1]);
  EXPECT_EQ(WordAt(*code, 12), 0xFFFF0000u);
  EXPECT_EQ(WordAt(*code, 16), before[3]);

  // The code still runs to its result through the breakpoint.
  RValue result = MakeUnset();
  VM::Exec(code.get(), self.AsInstance(), other.AsInstance(), &result, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_EQ(result.real, 2);

  hooks.disarmBreakpoints();
  EXPECT_EQ(WordAt(*code, 12), before[2]);
  hooks.setBreakpoint(Debug_Widen(id + 12), false);
  hooks.armBreakpoints();
  EXPECT_EQ(WordAt(*code, 12), before[2]) << "a removed breakpoint is not armed again";
  hooks.clearBreakpoints();

  // Code outside the list (watch code, tests' own) has no identity.
  auto loose = MakeCode(a, "loose");
  EXPECT_EQ(VM_CodeIdentity(loose->vmBuffer), 0u);
}

TEST_F(DebugBridge, CallStackAndErrorFramesNameEveryCallerInnermostFirst) {
  Asm inner;
  inner.Call(fLook, 0).PopZ(V).PushD(0).Conv(D, V).Ret(V);
  scripts.push_back(LoadedCode(inner, "scr_inner", 0));
  Asm outer;
  outer.PushD(8).Conv(D, V).PushD(7).Conv(D, V).Call(kVarBase + 0, 2).PopZ(V);
  auto code = LoadedCode(outer, "ksc_Object_obj_test_Create_0", 1);

  EXPECT_FALSE(VM_DebuggerHooks().running());
  RValue result = MakeUnset();
  VM::Exec(code.get(), self.AsInstance(), other.AsInstance(), &result, nullptr, 0, nullptr, 0, nullptr);
  RValue_Release(&result);
  ASSERT_TRUE(g_seen.running);
  EXPECT_EQ(g_seen.depth, 1);

  // The running script's two arguments, then one frame: the caller's code at
  // the position after its call, with its self and other.
  DebugReader in(g_seen.callStack.data(), g_seen.callStack.size());
  ASSERT_EQ(in.U32(), 2u);
  for (double expected : {7.0, 8.0}) {
    EXPECT_EQ(in.U32(), static_cast<uint32_t>(KIND_REAL));
    EXPECT_EQ(in.F64(), expected);
  }
  ASSERT_EQ(in.U32(), 1u);
  EXPECT_EQ(in.U64(), Debug_Widen(VM_CodeIdentity(code->vmBuffer)));
  EXPECT_EQ(in.U32(), 40u) << "the caller goes on after its call";
  EXPECT_EQ(in.U32(), 100001u);
  EXPECT_EQ(in.U32(), 100002u);
  EXPECT_EQ(in.U32(), 0u) << "the caller ran with no arguments";

  ASSERT_EQ(g_seen.frames.size(), 2u);
  EXPECT_EQ(g_seen.frames[0].name, "scr_inner");
  EXPECT_EQ(g_seen.frames[1].name, "ksc_Object_obj_test_Create_0");

  std::vector<ErrorStackFrame> none;
  EXPECT_FALSE(VM_ErrorStack(&none)) << "no bytecode runs now";
  scripts.clear();
}

// The locals the debugger is shown are the game's local variables (the
// variable chunk's count, which the names it was sent cover), never more
// than the locals object holds: a script called from bytecode has its own
// code's count of slots.
TEST_F(DebugBridge, TheLocalsShownAreTheGamesLocalVariablesWithinTheSlots) {
  Function_Add("t_locals", TLocals, 0, false);
  int32_t fLocals = -1;
  ASSERT_TRUE(Function_Find("t_locals", &fLocals));
  Asm inner;  // four slots of its own: locals 1 and 3 assigned
  inner.PushD(5).Conv(D, V).PopSel(-7, 1).PushD(9).Conv(D, V).PopSel(-7, 3);
  inner.Call(fLocals, 0).PopZ(V).PushD(0).Conv(D, V).Ret(V);
  scripts.push_back(LoadedCode(inner, "scr_inner", 0));
  Asm outer;
  outer.Call(kVarBase + 0, 0).PopZ(V);
  auto code = LoadedCode(outer, "ksc_Object_obj_test_Create_0", 1);
  const int32_t savedCount = VM_DefaultLocalsCount();
  struct Case {
    int32_t gameLocals;
    std::vector<int32_t> ids;
  };
  for (const Case& c : {Case{2, {200001}}, Case{4, {200001, 200003}}, Case{6, {200001, 200003}}}) {
    SCOPED_TRACE(c.gameLocals);
    VM_SetDefaultLocalsCount(c.gameLocals);
    g_runningCode.clear();
    RValue result = MakeUnset();
    VM::Exec(code.get(), self.AsInstance(), other.AsInstance(), &result, nullptr, 0, nullptr, 0, nullptr);
    RValue_Release(&result);
    DebugReader in(g_runningCode.data(), g_runningCode.size());
    in.U64();  // code reference
    in.U32();  // position
    in.U32();  // self
    in.U32();  // other
    ASSERT_EQ(in.U32(), c.ids.size());
    for (const int32_t id : c.ids) {
      EXPECT_EQ(in.S32(), id);
      EXPECT_EQ(in.U32(), static_cast<uint32_t>(KIND_REAL));
      EXPECT_EQ(in.F64(), id == 200001 ? 5 : 9);
    }
    EXPECT_EQ(in.U32(), 0u) << "no self record asked for";
    EXPECT_FALSE(in.Failed());
  }
  VM_SetDefaultLocalsCount(savedCount);
  scripts.clear();
}

TEST_F(DebugBridge, WatchCodeRunsOnlyWhenVerifiedAndItsErrorsStayLocal) {
  const DebugInterpreterHooks hooks = VM_DebuggerHooks();
  RValue out = MakeUnset();
  Asm good;
  good.PushD(5).Conv(D, V).Ret(V);
  EXPECT_TRUE(hooks.evaluateWatch(good.Finish(), {}, &out));
  EXPECT_EQ(out.real, 5);

  Asm failing;
  failing.PushI(1).PushI(0).Bin(op::kDiv, I, I).Conv(I, V).Ret(V);
  EXPECT_FALSE(hooks.evaluateWatch(failing.Finish(), {}, &out));
  EXPECT_TRUE(Errors().empty()) << "a failed watch reports nothing to the game";

  const std::vector<uint8_t> garbage = {0xFF, 0xFF, 0xFF, 0x7E, 1, 2};
  EXPECT_FALSE(hooks.evaluateWatch(garbage, {}, &out));

  EXPECT_EQ(hooks.functionId("t_look"), fLook);
  EXPECT_EQ(hooks.functionId("no_such_function"), -1);
  EXPECT_EQ(hooks.variableId("hp"), Code_Variable_GetId("hp"));
}

// A watch that calls a built-in reporting an error through the error form
// (a non-fatal one, as show_error(text, false)) opens no form, and the
// setting is as it was afterwards.
int g_formsShown = 0;
int CountForm(const std::string&, bool) { return ++g_formsShown, 0; }
BUILTIN_ROUTINE(TShowError) { Error_Show("an error a watch raised", false); }

TEST_F(DebugBridge, AWatchOpensNoErrorForm) {
  Function_Add("t_show_error", TShowError, 0, false);
  int32_t showError = -1;
  ASSERT_TRUE(Function_Find("t_show_error", &showError));
  const ErrorFormRunnerFn savedRunner = g_ShellProcess.formRunner;
  g_ShellProcess.formRunner = CountForm;
  g_formsShown = 0;
  Asm a;
  a.Call(showError, 0).Ret(V);
  RValue out = MakeUnset();
  VM_DebuggerHooks().evaluateWatch(a.Finish(), {}, &out);
  RValue_Release(&out);
  EXPECT_EQ(g_formsShown, 0);
  EXPECT_TRUE(g_Options.showErrorForm);
  // Outside a watch the same call shows the form.
  Error_Show("an error the game raised", false);
  EXPECT_EQ(g_formsShown, 1);
  g_ShellProcess.formRunner = savedRunner;
}

// A watch is code from the network: one that never ends is stopped by its
// budget and answers as failed, and the game's own budget (none here) is as
// it was. (Between ticks a watch runs on an instance of its own:
// test_watch_instance.cpp.)
TEST_F(DebugBridge, AWatchRunsWithinItsBudget) {
  const DebugInterpreterHooks hooks = VM_DebuggerHooks();
  RValue out = MakeUnset();
  Asm endless;
  auto top = endless.NewLabel();
  endless.Bind(top).Jmp(top);
  EXPECT_FALSE(hooks.evaluateWatch(endless.Finish(), {}, &out));
  EXPECT_EQ(VM_StepsLeft(), INT64_MAX);
  EXPECT_TRUE(Errors().empty());

  // Within a budget the game runs under, the watch's steps count against it.
  VM_SetInstructionBudget(kVMWatchStepBudget * 3);
  EXPECT_FALSE(hooks.evaluateWatch(endless.Finish(), {}, &out));
  EXPECT_EQ(VM_StepsLeft(), kVMWatchStepBudget * 2);
  VM_SetInstructionBudget(0);

  Asm good;
  good.PushD(5).Conv(D, V).Ret(V);
  EXPECT_TRUE(hooks.evaluateWatch(good.Finish(), {}, &out)) << "a failed watch leaves the next one alone";
  EXPECT_EQ(out.real, 5);
}

// Where the debugger's steps stop: every stop records the code, line and call
// depth it holds and answers with the next step kind of the plan (-1: resume).
struct StepPlan {
  std::vector<int32_t> kinds;
  std::vector<std::string> stops;
};
StepPlan g_plan;

void StopAndStep() {
  const DebugInterpreterHooks hooks = VM_DebuggerHooks();
  int32_t line = -1, depth = -1;
  const void* source = nullptr;
  hooks.stepOrigin(&line, &source, &depth);
  const VMContext* ctx = g_VMProcess.call.context;
  g_plan.stops.push_back(std::string(ctx->name) + ":" + std::to_string(line) + "@" + std::to_string(depth));
  const size_t next = g_plan.stops.size() - 1;
  const int32_t kind = next < g_plan.kinds.size() ? g_plan.kinds[next] : -1;
  if (kind >= 0) {
    Debug_Step(kind);
  } else {
    Debug_StepState() = DebugStepRequest{};
  }
}

// Attaches a debugger whose every stop is answered by StopAndStep.
void AttachStepper() {
  Debug_SetInterpreterHooks(VM_DebuggerHooks());
  VMServices services = VM_Services();
  services.debuggerAttached = [] { return true; };
  services.debuggerWaitWhilePaused = StopAndStep;
  VM_SetServices(services);
}

void DetachStepper() {
  Debug_StepState() = DebugStepRequest{};
  Debug_SetInterpreterHooks({});
}

// Runs `code` with each stop answered by the next step of `plan`; the run's
// result.
double RunStepping(CCode* code, StepPlan plan, CInstance* self, CInstance* other) {
  g_plan = std::move(plan);
  RValue result = MakeUnset();
  VM::Exec(code, self, other, &result, nullptr, 0, nullptr, 0, nullptr);
  const double real = result.real;
  RValue_Release(&result);
  return real;
}

// The code's line table: (code offset, source position) pairs.
VMBuffer* LineTable(std::initializer_list<std::pair<int32_t, int32_t>> pairs) {
  std::vector<uint8_t> bytes;
  for (const auto& [offset, position] : pairs) {
    for (const int32_t v : {offset, position}) {
      const auto* b = reinterpret_cast<const uint8_t*>(&v);
      bytes.insert(bytes.end(), b, b + 4);
    }
  }
  return new VMBuffer{bytes};
}

// An error text names each frame's line with that line's own text, and a
// frame whose source says, by a "#line" directive, which source it is from
// by that name.
TEST_F(DebugBridge, ErrorFramesCarryTheirSourceLineAndItsName) {
  Asm inner;
  inner.Call(fLook, 0).PopZ(V).PushD(0).Conv(D, V).Ret(V);
  scripts.push_back(LoadedCode(inner, "scr_inner", 0));
  static const char kInner[] = "a = 1;\n#line scr_real 10\nb = t_look();\nreturn 0;\n";
  scripts.back()->source = kInner;
  scripts.back()->vmDebugInfo = LineTable({{0, 25}});  // on "b = t_look();"
  Asm outer;
  outer.PushD(8).Conv(D, V).PushD(7).Conv(D, V).Call(kVarBase + 0, 2).PopZ(V);  // the call at 32
  auto code = LoadedCode(outer, "ksc_Object_obj_test_Create_0", 1);
  static const char kOuter[] = "first();\nsecond(7, 8);\n";
  code->source = kOuter;
  code->vmDebugInfo = LineTable({{0, 0}, {32, 9}});

  RValue result = MakeUnset();
  VM::Exec(code.get(), self.AsInstance(), other.AsInstance(), &result, nullptr, 0, nullptr, 0, nullptr);
  RValue_Release(&result);
  ASSERT_EQ(g_seen.frames.size(), 2u);
  EXPECT_EQ(g_seen.frames[0].name, "scr_real");
  EXPECT_EQ(g_seen.frames[0].line, 10);
  EXPECT_EQ(g_seen.frames[0].source, "b = t_look();");
  EXPECT_EQ(g_seen.frames[1].name, "ksc_Object_obj_test_Create_0");
  EXPECT_EQ(g_seen.frames[1].line, 2);
  EXPECT_EQ(g_seen.frames[1].source, "second(7, 8);");
  scripts.clear();
}

// Step into stops at the first line of the called script; step out at the
// caller's next instruction, not on the script's next line; step over of a
// line with a call stops only back in the caller, on its next line.
TEST_F(DebugBridge, StepsStopWhereTheirKindSays) {
  Asm s0;
  s0.PushD(1).Conv(D, V).PopZ(V);  // line 1: 0-19
  s0.PushD(2).Conv(D, V).Ret(V);   // line 2: 20-
  scripts.push_back(MakeCode(s0, "scr_0"));
  scripts.back()->source = "s1\ns2\n";
  scripts.back()->vmDebugInfo = LineTable({{0, 0}, {20, 3}});

  Asm m;
  m.Emit32(vm::kBreakpointWord).Call(kVarBase + 0, 0).PopZ(V);  // line 1: 0-15
  m.Call(kVarBase + 0, 0).PopZ(V);                              // line 2: 16-27
  m.PushD(7).Conv(D, V).Ret(V);                                 // line 3: 28-
  auto main = MakeCode(m, "main");
  main->source = "m1\nm2\nm3\n";
  main->vmDebugInfo = LineTable({{0, 0}, {16, 3}, {28, 6}});

  AttachStepper();
  EXPECT_EQ(RunStepping(main.get(), StepPlan{{0, 2, 1, 1}, {}}, self.AsInstance(), other.AsInstance()), 7);
  EXPECT_EQ(OnlyError(), "");
  const std::vector<std::string> expected = {"main:1@0", "scr_0:1@1", "main:1@0", "main:2@0", "main:3@0"};
  EXPECT_EQ(g_plan.stops, expected);

  // Step over from inside the script stops on its next line.
  RunStepping(main.get(), StepPlan{{0, 1}, {}}, self.AsInstance(), other.AsInstance());
  const std::vector<std::string> over = {"main:1@0", "scr_0:1@1", "scr_0:2@1"};
  EXPECT_EQ(g_plan.stops, over);

  // Code whose source reads like the stepping code's is other code all the
  // same: step into stops in it at the same line number.
  static const char kSameText[] = "m1\nm2\nm3\n";
  scripts.back()->source = kSameText;
  delete scripts.back()->vmDebugInfo;
  scripts.back()->vmDebugInfo = LineTable({{0, 0}});
  RunStepping(main.get(), StepPlan{{0}, {}}, self.AsInstance(), other.AsInstance());
  const std::vector<std::string> alike = {"main:1@0", "scr_0:1@1"};
  EXPECT_EQ(g_plan.stops, alike);

  DetachStepper();
  scripts.clear();
}

// Code without a line table has no source line (-1) where its steps start
// and where they are checked alike: a step over in it runs on to its end
// instead of stopping at every instruction.
TEST_F(DebugBridge, AStepInCodeWithoutALineTableRunsToItsEnd) {
  Asm m;
  m.Emit32(vm::kBreakpointWord).PushD(1).Conv(D, V).PopZ(V);
  m.PushD(2).Conv(D, V).PopZ(V);
  m.PushD(3).Conv(D, V).Ret(V);
  auto main = MakeCode(m, "main");
  ASSERT_EQ(main->vmDebugInfo, nullptr);

  AttachStepper();
  EXPECT_EQ(RunStepping(main.get(), StepPlan{{1, 1}, {}}, self.AsInstance(), other.AsInstance()), 3);
  EXPECT_EQ(OnlyError(), "");
  const std::vector<std::string> expected = {"main:-1@0"};
  EXPECT_EQ(g_plan.stops, expected);

  DetachStepper();
}

// A step over started two calls deep passes over a call made from there (its
// lines are one level deeper) and stops at the next line of its own code, and
// one started there on the last line stops at the caller's next instruction.
TEST_F(DebugBridge, AStepOverTwoCallsDeepPassesOverTheCallsMadeThere) {
  Asm c;
  c.PushD(3).Conv(D, V).PopZ(V);  // line 1: 0-19
  c.PushD(4).Conv(D, V).Ret(V);   // line 2: 20-
  scripts.push_back(MakeCode(c, "scr_c"));
  scripts.back()->source = "c1\nc2\n";
  scripts.back()->vmDebugInfo = LineTable({{0, 0}, {20, 3}});

  Asm b;
  b.Emit32(vm::kBreakpointWord).Call(kVarBase + 0, 0).PopZ(V);  // line 1: 0-15
  b.PushD(5).Conv(D, V).Ret(V);                                 // line 2: 16-
  scripts.push_back(MakeCode(b, "scr_b"));
  scripts.back()->source = "b1\nb2\n";
  scripts.back()->vmDebugInfo = LineTable({{0, 0}, {16, 3}});

  Asm a;
  a.Call(kVarBase + 1, 0).PopZ(V);  // line 1: 0-11
  a.PushD(6).Conv(D, V).Ret(V);     // line 2: 12-
  scripts.push_back(MakeCode(a, "scr_a"));
  scripts.back()->source = "a1\na2\n";
  scripts.back()->vmDebugInfo = LineTable({{0, 0}, {12, 3}});

  Asm m;
  m.Call(kVarBase + 2, 0).Ret(V);
  auto main = MakeCode(m, "main");
  main->source = "m1\n";
  main->vmDebugInfo = LineTable({{0, 0}});

  AttachStepper();
  EXPECT_EQ(RunStepping(main.get(), StepPlan{{1, 1}, {}}, self.AsInstance(), other.AsInstance()), 6);
  EXPECT_EQ(OnlyError(), "");
  const std::vector<std::string> expected = {"scr_b:1@2", "scr_b:2@2", "scr_a:1@1"};
  EXPECT_EQ(g_plan.stops, expected);

  DetachStepper();
  scripts.clear();
}

}  // namespace
