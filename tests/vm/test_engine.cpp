// The execution engine: runs, results, calls and returns, stack growth,
// nested runs and the checks that keep malformed code from crashing.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <cstdlib>

#include "tests/vm/vm_fixture.h"
#include "runner/core/memory.h"
#include "runner/shell/profiler.h"
#include "runner/vm/vm.h"
#include "runner/vm/bytecode.h"
#include "runner/vm/vm_lifetime.h"

namespace vmtest {
namespace {

using Engine = VmTest;

// A stack with less than the margin left below its top grows by one block:
// the contents move to the new block's upper end, zeros beneath them; the
// frame and the top move with the contents. With the margin left nothing
// changes.
TEST(EngineStack, GrowingMovesTheContentsUpAndZeroFillsTheNewPart) {
  constexpr int32_t kOld = kVMStackBlockSize;
  VMContext ctx;
  ctx.stackSize = kOld;
  ctx.stackBlock = static_cast<uint8_t*>(KW_ALLOC(kOld));
  // Leaves a freed block of the grown size full of 0xAB, which the heap
  // tends to hand out again.
  auto* stale = static_cast<uint8_t*>(KW_ALLOC(2 * kOld));
  std::memset(stale, 0xAB, 2 * kOld);
  KW_FREE(stale);
  for (int32_t i = 0; i < kOld; ++i) ctx.stackBlock[i] = static_cast<uint8_t>(i * 7 + 1);
  ctx.frame = ctx.stackBlock + 3000;
  uint8_t* sp = ctx.stackBlock + 2000;
  EXPECT_EQ(VM_GrowStack(sp, &ctx), sp);  // 2000 bytes above the block start: unchanged

  sp = ctx.stackBlock + 500;
  uint8_t* grown = VM_GrowStack(sp, &ctx);
  ASSERT_EQ(ctx.stackSize, 2 * kOld);
  EXPECT_EQ(grown, ctx.stackBlock + kOld + 500);
  EXPECT_EQ(ctx.frame, ctx.stackBlock + kOld + 3000);
  int32_t nonZero = 0, moved = 0;
  for (int32_t i = 0; i < kOld; ++i) nonZero += ctx.stackBlock[i] != 0;
  for (int32_t i = 0; i < kOld; ++i) moved += ctx.stackBlock[kOld + i] == static_cast<uint8_t>(i * 7 + 1);
  EXPECT_EQ(nonZero, 0);
  EXPECT_EQ(moved, kOld);
  KW_FREE(ctx.stackBlock);
}

// The breakpoint table: one pair per address however often it is added, 255
// pairs for additions, a removed one free again; disarming puts back every
// word that arming covered.
TEST(EngineBreakpoints, OnePairPerAddressAndAtMost255) {
  std::vector<uint32_t> code(300);
  for (size_t i = 0; i < code.size(); ++i) code[i] = 0x1000u + static_cast<uint32_t>(i);
  const std::vector<uint32_t> original = code;
  auto at = [&](size_t i) { return reinterpret_cast<uint8_t*>(&code[i]); };
  VM_ClearBreakpoints();
  VM_AddBreakpoint(at(0));
  VM_AddBreakpoint(at(0));
  for (size_t i = 1; i < 255; ++i) VM_AddBreakpoint(at(i));  // 255 pairs in use
  VM_AddBreakpoint(at(255));                                 // no free pair: not recorded
  VM_RemoveBreakpoint(at(0));
  VM_AddBreakpoint(at(256));  // takes the freed pair
  VM_ArmBreakpoints();
  EXPECT_EQ(code[0], 0x1000u);
  for (size_t i = 1; i < 255; ++i) EXPECT_EQ(code[i], 0xFFFF0000u) << i;
  EXPECT_EQ(code[255], original[255]);
  EXPECT_EQ(code[256], 0xFFFF0000u);
  VM_DisarmBreakpoints();
  EXPECT_EQ(code, original);
  VM_ClearBreakpoints();
  VM_ArmBreakpoints();
  EXPECT_EQ(code, original);
  VM_DisarmBreakpoints();
}

// Disarming undoes the pairs last first: a pair recorded while armed over
// part of an earlier one saved some of that one's break word, and the earlier
// pair's original word is put back after it.
TEST(EngineBreakpoints, DisarmingPutsTheWordsBackLastPairFirst) {
  alignas(4) uint8_t code[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<uint8_t> original(code, code + 8);
  VM_ClearBreakpoints();
  VM_AddBreakpoint(code);
  VM_ArmBreakpoints();
  VM_AddBreakpoint(code + 2);  // saves half of the first pair's break word
  VM_ArmBreakpoints();
  VM_DisarmBreakpoints();
  EXPECT_EQ(std::vector<uint8_t>(code, code + 8), original);
  VM_ClearBreakpoints();
}

TEST_F(Engine, RetAtDepthZeroEndsTheRunWithTheTopValue) {
  Asm a;
  a.PushD(2.5).Conv(D, V).Ret(V).PushD(9).Conv(D, V).Call(fRecord, 1);
  EXPECT_EQ(RunReal(a), 2.5);
  EXPECT_TRUE(Recorded().empty()) << "code after ret ran";
}

TEST_F(Engine, EmptyCodeLeavesTheResultAlone) {
  Asm a;
  auto code = MakeCode(a, "empty");
  RValue result = MakeReal(7);
  VM::Exec(code.get(), self.AsInstance(), other.AsInstance(), &result, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_EQ(result.Kind(), KIND_REAL);
  EXPECT_EQ(result.real, 7);
}

TEST_F(Engine, EndOfACalledScriptReturnsRealZero) {
  Asm callee;
  callee.PushD(5).PopZ(D);  // runs off its end
  const int32_t s = AddScript(callee, "scr_off_end");
  Asm a;
  a.PushD(1).Conv(D, V).Call(kVarBase + s, 1).Ret(V);
  RValue r = Run(a);
  EXPECT_EQ(r.Kind(), KIND_REAL);
  EXPECT_EQ(r.real, 0);
  EXPECT_EQ(OnlyError(), "");
}

TEST_F(Engine, ScriptArgumentsAndReturnValue) {
  // scr_add(a, b) returns a + b, read through the argument block.
  Asm callee;
  auto argsSum = [](RValue* result, CInstance*, CInstance*, int, RValue*) {
    double sum = 0;
    for (int k = 0; k < g_Call.vmArgCount; ++k) {
      RValue v;
      std::memcpy(&v, g_Call.vmArgBase + 16 * k, sizeof v);
      sum += v.real;
    }
    *result = MakeReal(sum);
  };
  Function_Add("t_argsum", argsSum, -1, false);
  int32_t fArgSum = -1;
  Function_Find("t_argsum", &fArgSum);
  callee.Call(fArgSum, 0).Ret(V);
  const int32_t s = AddScript(callee, "scr_add");
  Asm a;
  a.PushD(40).Conv(D, V).PushD(2).Conv(D, V).Call(kVarBase + s, 2).Ret(V);
  EXPECT_EQ(RunReal(a), 42);
  EXPECT_EQ(g_Call.vmArgCount, 0);
}

// fib-like recursion deep enough to grow the value stack several times.
// A run's own copy of an argument whose array no value owns is that array's
// owner, where it lies on the run's stack.
TEST_F(Engine, ARunsCopyOfAnOwnerlessArrayArgumentOwnsIt) {
  Function_Add("t_owner_place", TOwnerPlace, 0, false);
  int32_t fPlace = -1;
  ASSERT_TRUE(Function_Find("t_owner_place", &fPlace));
  RValue argument = MakeUndefined();
  argument.kind = KIND_ARRAY;
  argument.arr = RefArray_Create(nullptr);
  WatchedArray() = argument.arr;
  Asm a;
  a.Call(fPlace, 0).Ret(V);
  RValue r = Run(a, MakeUnset(), 1, &argument);
  EXPECT_EQ(r.real, 1);
  EXPECT_EQ(OnlyError(), "");
  RValue_Release(&r);
  RValue_Release(&argument);
}

TEST_F(Engine, DeepRecursionGrowsTheStackAndReturnsThroughEveryFrame) {
  // scr_depth(n): n <= 0 ? 0 : 1 + scr_depth(n - 1), with n kept in local 1.
  Asm body;
  auto base = body.NewLabel();
  // local 1 = argument 0, read by a built-in through the argument block
  auto arg0 = [](RValue* result, CInstance*, CInstance*, int, RValue*) {
    std::memcpy(result, g_Call.vmArgBase, sizeof(RValue));
    if (result->Kind() == KIND_STRING) result->str->references++;
  };
  Function_Add("t_arg0", arg0, 0, false);
  int32_t fArg0 = -1;
  Function_Find("t_arg0", &fArg0);
  body.Call(fArg0, 0).PopSel(-7, 1);
  body.PushSel(-7, 1).PushD(0).Set(LE, D, V).Bt(base);
  body.PushSel(-7, 1).PushD(1).Bin(op::kSub, D, V).Call(kVarBase + 0, 1).PushD(1).Bin(op::kAdd, D, V).Ret(V);
  body.Bind(base).PushD(0).Conv(D, V).Ret(V);
  AddScript(body, "scr_depth");
  Asm a;
  a.PushD(2000).Conv(D, V).Call(kVarBase + 0, 1).Ret(V);
  EXPECT_EQ(RunReal(a), 2000);
  EXPECT_EQ(OnlyError(), "");
  EXPECT_EQ(VMHandle_LiveCount(), 0);
}

TEST_F(Engine, NestedExecRestoresTheOuterRun) {
  Asm inner;
  inner.PushD(11).Conv(D, V).Ret(V);
  AddScript(inner, "scr_inner");
  Asm a;
  a.Call(fNested, 0).PushD(1).Bin(op::kAdd, D, V).Ret(V);
  auto code = MakeCode(a, "outer");
  RValue result = MakeUnset();
  VM::Exec(code.get(), self.AsInstance(), other.AsInstance(), &result, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_EQ(result.real, 12);
  EXPECT_EQ(g_VMProcess.call.context, nullptr);
  EXPECT_EQ(g_Call.vmArgBase, nullptr);
}

// Runs keep their value stacks for later runs: a nested run must never be
// handed the block its outer run is still using. The outer value sits where
// the inner run's own items would land in a shared block.
TEST_F(Engine, NestedRunsUseStacksOfTheirOwnWhenBlocksAreReused) {
  Asm inner;
  inner.PushD(11).Conv(D, V).Ret(V);
  AddScript(inner, "scr_inner");
  Asm a;
  a.PushD(5).Conv(D, V).Call(fNested, 0).Bin(op::kAdd, V, V).Ret(V);
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(RunReal(a), 16);
  }
  EXPECT_EQ(OnlyError(), "");
}

TEST_F(Engine, BuiltinSeesTheRunningContext) {
  static VMContext* seen = nullptr;
  static CInstance* seenSelf = nullptr;
  Function_Add(
      "t_ctx",
      [](RValue* result, CInstance* s, CInstance*, int, RValue*) {
        seen = g_VMProcess.call.context;
        seenSelf = s;
        *result = MakeReal(0);
      },
      0, false);
  int32_t id = -1;
  Function_Find("t_ctx", &id);
  Asm a;
  a.Call(id, 0).PopZ(V);
  RValue r = Run(a);
  RValue_Release(&r);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seenSelf, self.AsInstance());
  EXPECT_EQ(g_VMProcess.call.context, nullptr);
}

TEST_F(Engine, ExitLeavesOnlyTheRunningScript) {
  Asm callee;
  callee.Exit().PushD(1).Conv(D, V).Call(fRecord, 1).PopZ(V);
  const int32_t s = AddScript(callee, "scr_exit");
  Asm a;
  a.Call(kVarBase + s, 0).Call(fRecord, 1).PopZ(V).Exit().PushD(3).Conv(D, V).Call(fRecord, 1);
  RValue r = Run(a);
  RValue_Release(&r);
  ASSERT_EQ(Recorded().size(), 1u);  // the 0 the script returned, nothing after either exit
  EXPECT_EQ(Recorded()[0].real, 0);
}

// Malformed code is refused before it runs, with an error, never a crash.
TEST_F(Engine, MalformedCodeIsReportedNotRun) {
  struct Case {
    const char* what;
    std::vector<uint8_t> code;
    const char* fragment;
  };
  Asm underflow;
  underflow.Bin(op::kAdd, D, D);
  Asm popTooMuch;
  popTooMuch.PushD(1).Conv(D, V).PopZ(V).PopZ(V);
  Asm truncated;
  truncated.Emit32(Word(op::kPush, D, 0, 0)).Emit32(0);  // 8-byte operand cut to 4
  Asm badBranch;
  badBranch.BranchCount(op::kB, -5);
  const Case cases[] = {
      {"add with an empty stack", underflow.bytes, "bad cannot run: bytecode offset 0: add.d.d takes 2 items"},
      {"popz below the frame", popTooMuch.bytes, "offset 20: popz.v takes 1 item from the stack, which holds 0"},
      {"operand past the end", truncated.bytes, "runs past the end"},
      {"branch before the start", badBranch.bytes, "the branch target -20 is not an instruction"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Errors().clear();
    auto code = std::make_unique<CCode>(-1, false);
    code->vmBuffer = new VMBuffer{c.code};
    code->name = "bad";
    RValue result = MakeReal(0);
    VM::Exec(code.get(), self.AsInstance(), other.AsInstance(), &result, nullptr, 0, nullptr, 0, nullptr);
    ASSERT_FALSE(Errors().empty());
    EXPECT_NE(Errors()[0].find(c.fragment), std::string::npos) << Errors()[0];
    RValue_Release(&result);
  }
}

// A break word in the code that carries an operand is stepped over whole: the
// operand's bytes never run as an instruction.
TEST_F(Engine, ABreakWithAnOperandIsSteppedOverWhole) {
  Asm a;
  a.PushD(5).Conv(D, V);
  a.Op(op::kBreak, D, 0, 0).Emit32(0).Emit32(Word(op::kPushI, I, 0, 99));  // break.d, 8-byte operand
  a.Ret(V);
  EXPECT_EQ(RunReal(a), 5);
  EXPECT_EQ(OnlyError(), "");
}

// A debugger stop holds the game, and the time it is held is no script's:
// the profiler is suspended at the stop (the debugger resumes it when it lets
// the game go on).
TEST_F(Engine, TheStopSuspendsTheProfiler) {
  g_Profiler.Start(nullptr, 0, [] { return int64_t{0}; });
  g_Profiler.SetEnabled(true);
  g_Profiler.FrameBegin();
  ASSERT_TRUE(g_Profiler.active());
  Asm a;
  a.PushD(5).Conv(D, V).Emit32(vm::kBreakpointWord).Ret(V);
  EXPECT_EQ(RunReal(a), 5);
  EXPECT_FALSE(g_Profiler.active());
  g_Profiler.SetSuspended(false);
  g_Profiler.FrameBegin();
  EXPECT_TRUE(g_Profiler.active());
  g_Profiler.FrameEnd();
  g_Profiler.Free();
}

// Runs nested past what the native stack holds (a built-in that runs the
// script that calls it): the run that would go deeper is refused with one
// plain message box "Stack overflow..." titled with the running code's name,
// that running code stops where it is, and every run it was started from
// finishes normally.
TEST_F(Engine, RunsNestedTooDeepShowAStackOverflowBoxAndGoOn) {
  struct Box {
    std::string caption, text;
  };
  static std::vector<Box> boxes;
  boxes.clear();
  VMServices services = VM_Services();
  services.messageBox = [](const char* caption, const char* text) { boxes.push_back({caption, text}); };
  VM_SetServices(services);
  // Each run of scr_deep records 1 as it starts and 2 once its nested run
  // came back.
  Asm deep;
  deep.PushD(1).Conv(D, V).Call(fRecord, 1).PopZ(V);
  deep.Call(fNested, 0).PopZ(V);
  deep.PushD(2).Conv(D, V).Call(fRecord, 1).PopZ(V);
  deep.PushD(7).Conv(D, V).Ret(V);
  AddScript(deep, "scr_deep");
  Asm a;
  a.Call(fNested, 0).Ret(V);
  EXPECT_EQ(RunReal(a), 7);
  EXPECT_EQ(OnlyError(), "");
  int32_t started = 0, cameBack = 0;
  for (const RValue& v : Recorded()) (v.real == 1 ? started : cameBack) += 1;
  EXPECT_GT(started, 1);
  EXPECT_EQ(cameBack, started - 1) << "the run whose call was refused went on";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Stack overflow...");
  EXPECT_EQ(boxes[0].caption, "scr_deep");
  EXPECT_EQ(g_VMProcess.call.context, nullptr);
  EXPECT_EQ(g_VMProcess.runNesting, 0);
}

// A stack word is only read back as the kind of thing it was made for: a
// string word where a with-block expects an instance word names nothing.
TEST(VmHandles, AHandleIsOnlyReadAsItsOwnKind) {
  int thing = 0;
  const int32_t before = VMHandle_LiveCount();
  const uint32_t h = VMHandle_Put(&thing, VMHandleKind::String);
  EXPECT_EQ(VMHandle_Get(h, VMHandleKind::Instance), nullptr);
  EXPECT_EQ(VMHandle_Take(h, VMHandleKind::WithBlock), nullptr);
  EXPECT_EQ(VMHandle_LiveCount(), before + 1) << "a take of the wrong kind freed the slot";
  EXPECT_EQ(VMHandle_Get(h, VMHandleKind::String), &thing);
  const uint32_t copy = VMHandle_Dup(h);
  EXPECT_EQ(VMHandle_Get(copy, VMHandleKind::String), &thing);
  EXPECT_EQ(VMHandle_Take(copy, VMHandleKind::String), &thing);
  EXPECT_EQ(VMHandle_Take(h, VMHandleKind::String), &thing);
  EXPECT_EQ(VMHandle_Get(h, VMHandleKind::String), nullptr);
  EXPECT_EQ(VMHandle_LiveCount(), before);
}

// A with-body that replaces the block's record with a string is refused
// before it runs: popenv would read the string where the record was.
TEST_F(Engine, AStringWordInAWithRecordIsRefused) {
  Asm a;
  auto body = a.NewLabel();
  auto end = a.NewLabel();
  a.PushI(-1).PushEnv(end).Bind(body);
  a.Call(fSelf, 0).Call(fRecord, 1).PopZ(V);
  a.PopZ(I).PushS(0);
  a.Bind(end).PopEnv(body);
  a.PushD(1).Conv(D, V).Ret(V);
  RValue r = Run(a, MakeReal(7));
  EXPECT_EQ(r.real, 7);
  EXPECT_TRUE(Recorded().empty()) << "the body ran";
  EXPECT_EQ(OnlyError(),
            "test_code cannot run: bytecode offset 28: popz.i reads .i as item 1 from the top, where the stack holds "
            "with-block record");
  EXPECT_EQ(VMHandle_LiveCount(), 0);
}

// What a run leaves on its stack when it ends is released: a text item, a
// text value and the record of the with-block an exit leaves.
TEST_F(Engine, WhatARunLeavesOnItsStackIsReleased) {
  const int32_t liveBefore = VMHandle_LiveCount();
  Asm a;
  auto body = a.NewLabel();
  auto end = a.NewLabel();
  a.PushS(2).PushS(0).Conv(S, V).PushI(-1).PushEnv(end).Bind(body).Exit();
  a.Bind(end).PopEnv(body);
  RValue r = Run(a, MakeReal(7));
  EXPECT_EQ(r.real, 7) << "the with-block record on top is no result";
  EXPECT_EQ(OnlyError(), "");
  EXPECT_EQ(VMHandle_LiveCount(), liveBefore);

  Asm b;
  b.PushS(2).PushS(0).Conv(S, V).PushD(3).Conv(D, V);  // the real on top is the result
  EXPECT_EQ(RunReal(b), 3);
  EXPECT_EQ(VMHandle_LiveCount(), liveBefore);
}

// A run that stops on an error gives no result: the caller's value stays, and
// whatever the stack top held is not read as one.
TEST_F(Engine, ARunStoppedByAnErrorLeavesTheResultAlone) {
  Asm a;
  a.PushD(1).PushD(2).Conv(D, V).PushD(3);  // raw items around a value
  a.Call(-1, 0);                            // no such built-in: the run stops
  a.Ret(V);
  RValue r = Run(a, MakeReal(7));
  EXPECT_EQ(r.Kind(), KIND_REAL);
  EXPECT_EQ(r.real, 7);
  RValue_Release(&r);
  EXPECT_NE(OnlyError().find("does not exist"), std::string::npos);
}

TEST_F(Engine, AnErrorInsideACallUnwindsEveryFrame) {
  Asm callee;
  callee.PushI(1).PushI(0).Bin(op::kDiv, I, I).Ret(I);
  const int32_t s = AddScript(callee, "scr_fail");
  Asm a;
  a.PushS(2).Conv(S, V).Call(kVarBase + s, 1).Ret(V);
  RValue r = Run(a);
  RValue_Release(&r);
  EXPECT_FALSE(Errors().empty());
  EXPECT_EQ(g_VMProcess.call.context, nullptr);
  EXPECT_EQ(VMHandle_LiveCount(), 0);
}

TEST(EngineDeath, AFatalErrorEndsTheProgramWithMinusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        VM_SetErrorSink(nullptr);
        Asm a;
        a.PushI(1).PushI(0).Bin(op::kDiv, I, I);
        auto code = std::make_unique<CCode>(-1, false);
        code->vmBuffer = new VMBuffer{a.bytes};
        code->name = "fatal";
        VM::Exec(code.get(), nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr);
      },
      ::testing::ExitedWithCode(255), "");
}

// The end goes through the program's exit, which writes what is kept until
// the end before the process goes.
TEST_F(Engine, AFatalErrorEndsTheProgramThroughItsExit) {
  static std::string shown;
  static int exitCode = 0;
  shown.clear();
  exitCode = 0;
  VM_SetErrorSink(nullptr);
  EditCoreHost([](CoreHostInterface& h) {
    h.reportError = [](const char* text, bool) { shown = text; };
    h.exitProcess = [](int code) { exitCode = code; };
  });
  Asm a;
  a.PushI(1).PushI(0).Bin(op::kDiv, I, I);
  auto code = MakeCode(a, "fatal");
  VM::Exec(code.get(), self.AsInstance(), other.AsInstance(), nullptr, nullptr, 0, nullptr, 0, nullptr);
  EditCoreHost([](CoreHostInterface& h) {
    h.reportError = nullptr;
    h.exitProcess = nullptr;
  });
  EXPECT_EQ(exitCode, -1);
  EXPECT_FALSE(shown.empty());
}

TEST_F(Engine, SuppressedErrorsStopTheRunAndRaiseTheFailedFlag) {
  VM_SetErrorSink(nullptr);
  g_ErrorState.suppress = true;
  g_ErrorState.failed = false;
  Asm a;
  a.PushI(1).PushI(0).Bin(op::kDiv, I, I).PushD(1).Conv(D, V).Call(fRecord, 1);
  RValue r = Run(a);
  g_ErrorState.suppress = false;
  RValue_Release(&r);
  EXPECT_TRUE(g_ErrorState.failed);
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(Engine, CodeExecuteRunsBytecodeThroughTheInstalledRunner) {
  Asm a;
  a.PushD(6).Conv(D, V).Ret(V);
  auto code = MakeCode(a, "event");
  RValue result = MakeUndefined();
  Code_Execute(self.AsInstance(), other.AsInstance(), code.get(), &result, 0);
  EXPECT_EQ(result.real, 6);
}

}  // namespace
}  // namespace vmtest
