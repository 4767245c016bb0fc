// The bytecode verifier: the shapes of code it refuses, each with its error,
// and the shapes it accepts with the stacks it proves; the rules it checks
// against the real handlers; and the faults of hostile code that once ran
// into memory it did not own, now refused before they run.
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runner/vm/js_runtime.h"
#include "runner/vm/listing.h"
#include "runner/vm/stack_effects.h"
#include "runner/vm/verifier.h"
#include "runner/vm/vm_internal.h"
#include "runner/vm/vm_lifetime.h"
#include "runner/vm/vm_quick.h"
#include "runner/world/object_base.h"
#include "tests/vm/vm_fixture.h"

namespace vmtest {
namespace {

using vm::StackItem;

bool GetNothing(CInstance*, int32_t, RValue* out) {
  *out = MakeReal(60);
  return true;
}
// An instance variable's routine: it reads the instance it is given.
bool GetInstanceX(CInstance* self, int32_t, RValue* out) {
  *out = MakeReal(Fake(self)->id);
  return true;
}

// The stack bytes above the frame when t_probe is called, one entry a call.
std::vector<int64_t>& Probes() {
  static std::vector<int64_t> probes;
  return probes;
}
BUILTIN_ROUTINE(TProbe) {
  (void)self, (void)other, (void)argc, (void)args;
  const VMContext* c = g_VMProcess.call.context;
  Probes().push_back(c->nativeCallTop - c->DistanceOf(c->frame));
  *result = MakeReal(0);
}

class Verifier : public VmTest {
 public:
  int32_t fProbe = -1, fTry = -1;
  int32_t builtinFps = -1, builtinX = -1;

  void SetUp() override {
    VmTest::SetUp();
    Probes().clear();
    Function_Add("t_probe", TProbe, 0, false);
    Function_Find("t_probe", &fProbe);
    // Stands in for the object model's try hook: the verifier looks for the name.
    Function_Add("@@try_hook@@", TSum, 2, false);
    Function_Find("@@try_hook@@", &fTry);
    Variable_BuiltIn_Add("fps", GetNothing, nullptr);
    Variable_BuiltIn_Add("x", GetInstanceX, nullptr, true);
    builtinFps = Variable_BuiltIn_Find("fps");
    builtinX = Variable_BuiltIn_Find("x");
  }
  void TearDown() override {
    Variable_BuiltIn_Free();
    VmTest::TearDown();
  }

  static std::string Refusal(const Asm& a) {
    std::string error;
    VMVerifyLimits limits = VM_RegisteredLimits();
    limits.strings = 3;
    limits.scripts = 4;
    if (VM_VerifyCode(a.bytes.data(), a.Here(), 0, limits, &error)) return "accepted";
    return error;
  }

  // The try hook's call with its two arguments (finally, then catch on top);
  // returns the offset of the catch offset's operand.
  int32_t Hook(Asm& a, int32_t finallyAt, int32_t catchAt) {
    a.PushInt(finallyAt).Conv(I, V).PushInt(catchAt);
    const int32_t operand = a.Here() - 4;
    a.Conv(I, V).Call(fTry, 2);
    return operand;
  }
};

TEST_F(Verifier, RefusedShapes) {
  struct Case {
    const char* shape;
    std::function<void(Verifier&, Asm&)> build;
    const char* error;
  };
  const Case cases[] = {
      // The crash of hostile code: a string item taken as a with-block target
      // and the with-block's record then read as the run's result.
      {"push.s; pushenv; push.i 0x41414141",
       [](Verifier&, Asm& a) {
         auto end = a.NewLabel();
         a.PushS(0).PushEnv(end).Bind(end).PushInt(0x41414141);
       },
       "bytecode offset 8: pushenv reads .i as item 1 from the top, where the stack holds .s"},
      {"push.b of an instance variable", [](Verifier& t, Asm& a) { a.PushBuiltin(t.builtinX).Ret(V); },
       "bytecode offset 0: push.b of x, a variable of an instance: push.b has no instance to read it from"},
      {"an operator on an empty stack", [](Verifier&, Asm& a) { a.Bin(op::kAdd, D, D); },
       "bytecode offset 0: add.d.d takes 2 items from the stack, which holds 0: a read below the frame"},
      {"a discard below the frame", [](Verifier&, Asm& a) { a.PushD(1).Conv(D, V).PopZ(V).PopZ(V); },
       "bytecode offset 20: popz.v takes 1 item from the stack, which holds 0: a read below the frame"},
      {"a call with fewer arguments than it names",
       [](Verifier& t, Asm& a) { a.PushD(1).Conv(D, V).Call(t.fSum, 2).Ret(V); },
       "bytecode offset 16: call.i takes 2 items from the stack, which holds 1: a read below the frame"},
      {"call.v without its this value", [](Verifier&, Asm& a) { a.PushD(1).Conv(D, V).Op(op::kCallV, V, 0, 0); },
       "bytecode offset 16: call.v takes 2 items from the stack, which holds 1: a read below the frame"},
      {"a raw item where a value is read", [](Verifier&, Asm& a) { a.PushD(1).PopZ(V); },
       "bytecode offset 12: popz.v reads .v as item 1 from the top, where the stack holds .d"},
      {"a value returned as .d", [](Verifier&, Asm& a) { a.PushD(1).Conv(D, V).Ret(D); },
       "bytecode offset 16: ret.d reads .d as item 1 from the top, where the stack holds .v"},
      {"an operand of the wrong kind beneath", [](Verifier&, Asm& a) { a.PushInt(1).PushD(2).Bin(op::kAdd, D, D); },
       "bytecode offset 20: add.d.d reads .d as item 2 from the top, where the stack holds .i"},
      {"bt on a real", [](Verifier&, Asm& a) { a.PushD(1).BranchCount(op::kBt, 1); },
       "bytecode offset 12: bt reads .i or .b as item 1 from the top, where the stack holds .d"},
      {"a dup of items of another kind", [](Verifier&, Asm& a) { a.PushInt(1).Conv(I, V).PushInt(2).Dup(V, 1); },
       "bytecode offset 20: dup.v reads .v as item 1 from the top, where the stack holds .i"},
      {"an array index of the wrong kind",
       [](Verifier&, Asm& a) { a.PushD(0).PushVar(kSelectorInWord | uint32_t(kVarBase), -7).Ret(V); },
       "bytecode offset 12: push.v reads .i as item 1 from the top, where the stack holds .d"},
      {"an object selector without its object",
       [](Verifier&, Asm& a) { a.PushVar(kNoIndex | kSelectorInWord | uint32_t(kVarBase), -9).Ret(V); },
       "bytecode offset 0: push.v takes 1 item from the stack, which holds 0: a read below the frame"},
      {"popenv without a with-block", [](Verifier&, Asm& a) { a.PushI(0).Op(op::kPopEnv, 0, 0xF, 0); },
       "bytecode offset 4: popenv reads with-block record as item 1 from the top, where the stack holds .i"},
      {"a with-block record discarded as a value",
       [](Verifier&, Asm& a) {
         auto end = a.NewLabel();
         a.PushI(-1).PushEnv(end).PopZ(V).Bind(end);
       },
       "bytecode offset 8: popz.v reads .v as item 1 from the top, where the stack holds with-block record"},
      {"paths that meet with different depths",
       [](Verifier&, Asm& a) {
         auto join = a.NewLabel();
         a.PushI(1).Bt(join).PushD(1).Bind(join).Exit();
       },
       "bytecode offset 20: paths meet here with different stacks: [.d] from offset 8, [] (empty) from another"},
      {"paths that meet with different kinds",
       [](Verifier&, Asm& a) {
         auto other = a.NewLabel();
         auto join = a.NewLabel();
         a.PushI(1).Bt(other).PushD(1).Jmp(join).Bind(other).PushL(1).Bind(join).Exit();
       },
       "bytecode offset 36: paths meet here with different stacks: [.d] from offset 20, [.l] from another"},
      {"a branch out of a with-block body that skips its popenv",
       [](Verifier&, Asm& a) {
         auto body = a.NewLabel();
         auto end = a.NewLabel();
         auto out = a.NewLabel();
         a.PushI(-1).PushEnv(end).Bind(body).Jmp(out).Bind(end).PopEnv(body).Bind(out).Exit();
       },
       "bytecode offset 16: paths meet here with different stacks: [with-block record] from offset 8, [] (empty) "
       "from another"},
      {"a loop that grows the stack each round",
       [](Verifier&, Asm& a) {
         auto top = a.NewLabel();
         a.Bind(top).PushD(1).Jmp(top);
       },
       "bytecode offset 0: paths meet here with different stacks: [.d] from offset 12, [] (empty) from another"},
      {"try handlers that are not constants",
       [](Verifier& t, Asm& a) { a.PushD(-1).Conv(D, V).PushLocal(0).Call(t.fTry, 2); },
       "bytecode offset 24: the try hook's catch offset is not a constant"},
      {"a try handler inside an instruction",
       [](Verifier& t, Asm& a) {
         t.Hook(a, -1, 4);
         a.PopZ(V);
       },
       "bytecode offset 24: the try hook's catch offset 4 is not an instruction"},
      {"a try handler where the code's own path brings another stack",
       [](Verifier& t, Asm& a) {
         t.Hook(a, -1, 36);  // the handler starts with the thrown value...
         a.PopZ(V).Exit();   // ...at the exit, which the code reaches with nothing
       },
       "bytecode offset 36: paths meet here with different stacks: [] (empty) from offset 32, [.v] from another"},
      {"pop.e that would put freed bytes back", [](Verifier&, Asm& a) { a.PushInt(1).PopSwap(I, 1, -1); },
       "bytecode offset 8: pop.e.i: pop.e that would move the stack top back over bytes it freed"},
      {"pop.e that moves a with-block record",
       [](Verifier&, Asm& a) {
         auto end = a.NewLabel();
         a.PushI(-1).PushEnv(end).PushInt(1).PopSwap(I, 3, 0).Bind(end);
       },
       "bytecode offset 16: pop.e.i moves a with-block record"},
      {"pop.e that splits an item", [](Verifier&, Asm& a) { a.PushD(1).PushInt(2).PopSwap(I, 1, 0); },
       "bytecode offset 20: pop.e.i moves 4 bytes, which end inside an item"},
      // 4-byte scalars serve one another, but nothing with a reference does.
      {"a bool and a value meeting where paths join",
       [](Verifier&, Asm& a) {
         auto other = a.NewLabel();
         auto join = a.NewLabel();
         a.PushI(1).Bt(other).PushI(1).PushI(2).Set(LT, I, I).Jmp(join).Bind(other).PushD(1).Conv(D, V);
         a.Bind(join).PopZ(V);
       },
       "bytecode offset 40: paths meet here with different stacks: [.b] from offset 20, [.v] from another"},
      {"a string and an integer meeting where paths join",
       [](Verifier&, Asm& a) {
         auto other = a.NewLabel();
         auto join = a.NewLabel();
         a.PushI(1).Bt(other).PushS(0).Jmp(join).Bind(other).PushE(0).Bind(join).PopZ(I);
       },
       "bytecode offset 24: paths meet here with different stacks: [.s] from offset 16, [.i] from another"},
      {"a bool discarded as a string", [](Verifier&, Asm& a) { a.PushB(1).PopZ(S); },
       "bytecode offset 8: popz.s reads .s as item 1 from the top, where the stack holds .b"},
      {"dup.l over a value", [](Verifier&, Asm& a) { a.PushD(1).Conv(D, V).Dup(L, 0); },
       "bytecode offset 16: dup.l reads .l as item 1 from the top, where the stack holds .v"},
      {"dup.l over a string and an integer", [](Verifier&, Asm& a) { a.PushS(0).PushInt(1).Dup(L, 0); },
       "bytecode offset 16: dup.l reads .l as item 2 from the top, where the stack holds .s"},
      {"dup.i of half a real", [](Verifier&, Asm& a) { a.PushD(1).Dup(I, 0); },
       "bytecode offset 12: dup.i copies 4 bytes 0 beneath the top, which end inside an item"},
      {"dup.i from a depth inside a real", [](Verifier&, Asm& a) { a.PushD(1).PushInt(2).Dup(I, 0x8002); },
       "bytecode offset 20: dup.i copies 4 bytes 8 beneath the top, which begin inside an item"},
      {"dup.v from a depth below the frame", [](Verifier&, Asm& a) { a.PushD(1).Conv(D, V).Dup(V, 0x8001); },
       "bytecode offset 16: dup.v reads 32 bytes from the stack, which holds 16: a read below the frame"},
      {"dup.i across a with-block record",
       [](Verifier&, Asm& a) {
         auto end = a.NewLabel();
         a.PushInt(1).PushI(-1).PushEnv(end).Dup(I, 0x8001).Bind(end);
       },
       "bytecode offset 16: dup.i copies 4 bytes 4 beneath the top, across a with-block record"},
      {"a stack past every limit",
       [](Verifier&, Asm& a) {
         // 256 values, then 256 more a dup: the 4096th of those passes 2^20.
         a.PushD(1).Conv(D, V);
         for (int k = 0; k < 8; ++k) a.Dup(V, static_cast<uint16_t>((1 << k) - 1));
         for (int k = 0; k < 4096; ++k) a.Dup(V, 0xFF);
       },
       "bytecode offset 16428: dup.v would leave more than 1048576 items on the stack"},
      {"an unknown opcode", [](Verifier&, Asm& a) { a.Emit32(0x1F000000u); },
       "bytecode offset 0: unknown instruction 0x1f"},
      {"an operand cut by the end", [](Verifier&, Asm& a) { a.Emit32(Word(op::kPush, D, 0, 0)).Emit32(0); },
       "bytecode offset 0: the operand runs past the end (8 bytes)"},
      {"a branch into an operand", [](Verifier&, Asm& a) { a.BranchCount(op::kB, 2).PushInt(7); },
       "bytecode offset 0: the branch target 8 is not an instruction"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    Asm a;
    c.build(*this, a);
    EXPECT_EQ(Refusal(a), c.error);
  }
}

// The items of the stack map before pc, bottom first ("none" where no path reaches).
std::string ItemsAt(const VMStackMap& map, int32_t pc) {
  std::vector<StackItem> items;
  if (!map.Items(pc, &items)) return "none";
  std::string text;
  for (StackItem k : items) text += std::string(text.empty() ? "" : " ") + vm::StackItemName(k);
  return "[" + text + "]";
}

TEST_F(Verifier, AcceptedShapesAndTheStacksProven) {
  struct Case {
    const char* shape;
    // Builds the code; returns the offset whose stack is checked.
    std::function<int32_t(Verifier&, Asm&)> build;
    const char* stack;  // proven before that offset
    double result;      // what the run gives (NAN: the start value 7 stays)
  };
  const Case cases[] = {
      {"a with-block over every instance",
       [](Verifier& t, Asm& a) {
         auto body = a.NewLabel();
         auto end = a.NewLabel();
         a.PushI(-3).PushEnv(end).Bind(body).Call(t.fSelf, 0).Call(t.fRecord, 1).PopZ(V);
         const int32_t inBody = a.Here();
         a.Bind(end).PopEnv(body).PushD(1).Conv(D, V).Ret(V);
         return inBody;
       },
       "[with-block record]", 1},
      {"a break out of a with-block",
       [](Verifier& t, Asm& a) {
         auto body = a.NewLabel();
         auto end = a.NewLabel();
         auto out = a.NewLabel();
         a.PushI(-3).PushEnv(end).Bind(body).Call(t.fSelf, 0).PopZ(V);
         a.Op(op::kPopEnv, 0, 0xF, 0).Jmp(out);
         a.Bind(end).PopEnv(body).Bind(out);
         const int32_t after = a.Here();
         a.PushD(2).Conv(D, V).Ret(V);
         return after;
       },
       "[]", 2},
      {"both arms of a conditional leave a value",
       [](Verifier&, Asm& a) {
         auto second = a.NewLabel();
         auto join = a.NewLabel();
         a.PushI(1).Bt(second).PushD(1).Conv(D, V).Jmp(join).Bind(second).PushD(3).Conv(D, V).Bind(join);
         const int32_t at = a.Here();
         a.Ret(V);
         return at;
       },
       "[.v]", 3},
      {"a try block whose handler starts with the thrown value",
       [](Verifier& t, Asm& a) {
         auto after = a.NewLabel();
         a.PushD(5).Conv(D, V);                     // beneath the try block
         const int32_t catchAt = t.Hook(a, -1, 0);  // the catch offset, written below
         a.PopZ(V).Jmp(after);
         const int32_t handler = a.Here();
         std::memcpy(&a.bytes[static_cast<size_t>(catchAt)], &handler, 4);
         a.PopZ(V).Bind(after).Ret(V);
         return handler;
       },
       "[.v .v]", 5},
      {"pop.e exchanging the two values on top",
       [](Verifier&, Asm& a) {
         a.PushD(1).Conv(D, V).PushD(2).Conv(D, V).PopSwap(V, 4, 0);
         const int32_t at = a.Here();
         a.Bin(op::kSub, V, V).Ret(V);  // 2 - 1 once exchanged
         return at;
       },
       "[.v .v]", 1},
      {"pop.e moving a raw item beneath a value and dropping the value",
       [](Verifier&, Asm& a) {
         a.PushD(1).Conv(D, V).PushD(8).PopSwap(D, 4, 4);
         const int32_t at = a.Here();
         a.Conv(D, V).Ret(V);
         return at;
       },
       "[.d]", 8},
      {"dup in swap mode rotating values",
       [](Verifier&, Asm& a) {
         a.PushD(1).Conv(D, V).PushD(2).Conv(D, V).PushD(3).Conv(D, V).Dup(V, 0x0112);
         const int32_t at = a.Here();
         a.PopZ(V).PopZ(V).Ret(V);
         return at;
       },
       "[.v .v .v]", 3},
      {"a dup of one item from a depth",
       [](Verifier&, Asm& a) {
         a.PushInt(4).PushInt(5).Dup(I, 0x8001);
         const int32_t at = a.Here();
         a.Conv(I, V).Ret(V);
         return at;
       },
       "[.i .i .i]", 4},
      {"push.b of a global built-in variable",
       [](Verifier& t, Asm& a) {
         a.PushBuiltin(t.builtinFps);
         const int32_t at = a.Here();
         a.Ret(V);
         return at;
       },
       "[.v]", 60},
      {"a run that ends with a raw item on top keeps the caller's value",
       [](Verifier&, Asm& a) {
         a.PushD(1).Conv(D, V).PushInt(0x41414141);
         return a.Here();
       },
       "[.v .i]", NAN},
      {"code after a ret is not followed",
       [](Verifier&, Asm& a) {
         a.PushD(6).Conv(D, V).Ret(V);
         const int32_t dead = a.Here();
         a.PopZ(V).PopZ(V);
         return dead;
       },
       "none", 6},
      {"a script call leaves its result",
       [](Verifier& t, Asm& a) {
         Asm callee;
         callee.PushD(9).Conv(D, V).Ret(V);
         t.AddScript(callee, "scr_nine");
         a.PushD(1).Conv(D, V).Call(kVarBase + 0, 1);
         const int32_t at = a.Here();
         a.Ret(V);
         return at;
       },
       "[.v]", 9},
      {"an operator's result follows its operand types",
       [](Verifier&, Asm& a) {
         a.PushInt(2).PushL(3).Bin(op::kAdd, L, I);  // .i + .l: .l
         a.PushInt(4).Bin(op::kMul, I, L);           // .l * .i: .l
         a.PushD(0.5).Bin(op::kMul, D, L);           // .l * .d: .d
         const int32_t at = a.Here();
         a.Conv(D, V).Ret(V);
         return at;
       },
       "[.d]", 10},
      // The compiler's a && b: bf on a takes the short way with push.e 0,
      // which meets b's comparison (a .b) before the last bf.
      {"a && b with both true",
       [](Verifier&, Asm& a) {
         auto no = a.NewLabel();
         auto join = a.NewLabel();
         auto otherwise = a.NewLabel();
         a.PushInt(1).PushInt(2).Set(LT, I, I).Bf(no).PushInt(3).PushInt(4).Set(LT, I, I).Jmp(join);
         a.Bind(no).PushE(0).Bind(join);
         const int32_t at = a.Here();
         a.Bf(otherwise).PushD(11).Conv(D, V).Ret(V).Bind(otherwise).PushD(22).Conv(D, V).Ret(V);
         return at;
       },
       "[.i]", 11},
      {"a && b with a false",
       [](Verifier&, Asm& a) {
         auto no = a.NewLabel();
         auto join = a.NewLabel();
         auto otherwise = a.NewLabel();
         a.PushInt(2).PushInt(1).Set(LT, I, I).Bf(no).PushInt(3).PushInt(4).Set(LT, I, I).Jmp(join);
         a.Bind(no).PushE(0).Bind(join);
         const int32_t at = a.Here();
         a.Bf(otherwise).PushD(11).Conv(D, V).Ret(V).Bind(otherwise).PushD(22).Conv(D, V).Ret(V);
         return at;
       },
       "[.i]", 22},
      // a || b: bt on a pushes push.e 1; the branch order of the join is the other way round.
      {"a || b with b true",
       [](Verifier&, Asm& a) {
         auto yes = a.NewLabel();
         auto join = a.NewLabel();
         auto otherwise = a.NewLabel();
         a.PushInt(2).PushInt(1).Set(LT, I, I).Bt(yes).PushInt(3).PushInt(4).Set(LT, I, I).Jmp(join);
         a.Bind(yes).PushE(1).Bind(join);
         const int32_t at = a.Here();
         a.Bf(otherwise).PushD(11).Conv(D, V).Ret(V).Bind(otherwise).PushD(22).Conv(D, V).Ret(V);
         return at;
       },
       "[.i]", 11},
      {"popz.i over a bool",
       [](Verifier&, Asm& a) {
         a.PushD(5).Conv(D, V).PushInt(1).PushInt(1).Set(EQ, I, I).PopZ(I);
         const int32_t at = a.Here();
         a.Ret(V);
         return at;
       },
       "[.v]", 5},
      {"popz.b over push.e",
       [](Verifier&, Asm& a) {
         a.PushD(6).Conv(D, V).PushE(3).PopZ(B);
         const int32_t at = a.Here();
         a.Ret(V);
         return at;
       },
       "[.v]", 6},
      {"conv.i.v over a bool",
       [](Verifier&, Asm& a) {
         a.PushInt(2).PushInt(1).Set(GT, I, I).Conv(I, V);
         const int32_t at = a.Here();
         a.Ret(V);
         return at;
       },
       "[.v]", 1},
      {"dup.l 0 over two ints",
       [](Verifier&, Asm& a) {
         a.PushInt(4).PushInt(5).Dup(L, 0);
         const int32_t at = a.Here();
         a.Bin(op::kAdd, I, I).Conv(I, V).Ret(V);  // 4 + 5 of the copies
         return at;
       },
       "[.i .i .i .i]", 9},
      {"dup.v of a value beneath raw items",
       [](Verifier&, Asm& a) {
         a.PushD(12).Conv(D, V).PushD(1).PushD(2).Dup(V, 0x8001);  // 16 bytes of reals above it
         const int32_t at = a.Here();
         a.Ret(V);
         return at;
       },
       "[.v .d .d .v]", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    scripts.clear();
    Errors().clear();
    Recorded().clear();
    Asm a;
    const int32_t at = c.build(*this, a);
    VMVerifyLimits limits = VM_RegisteredLimits();
    std::string error;
    const std::shared_ptr<const VMStackMap> map = VM_Verify(a.bytes.data(), a.Here(), 0, limits, &error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(ItemsAt(*map, at), c.stack);
    RValue r = Run(a, MakeReal(7));
    EXPECT_EQ(OnlyError(), "");
    EXPECT_EQ(r.Kind(), KIND_REAL);
    if (std::isnan(c.result)) {
      EXPECT_EQ(r.real, 7);
    } else {
      EXPECT_EQ(r.real, c.result);
    }
    RValue_Release(&r);
    for (RValue& v : Recorded()) RValue_Release(&v);
    Recorded().clear();
  }
}

// The smallest crash of hostile code: the string item was a with-block's
// target and the record the run's result, read as an array of the code's
// choosing and released. It is refused before anything of it runs.
TEST_F(Verifier, TheWithBlockCrashIsRefusedBeforeItRuns) {
  Asm a;
  auto end = a.NewLabel();
  a.PushS(0).PushEnv(end).Bind(end).PushInt(0x41414141);
  const int32_t liveBefore = VMHandle_LiveCount();
  RValue r = Run(a, MakeReal(7));
  EXPECT_EQ(r.Kind(), KIND_REAL);
  EXPECT_EQ(r.real, 7);
  EXPECT_EQ(
      OnlyError(),
      "test_code cannot run: bytecode offset 8: pushenv reads .i as item 1 from the top, where the stack holds .s");
  EXPECT_EQ(VMHandle_LiveCount(), liveBefore);
}

// push.b reads with no instance: the verifier refuses an instance variable
// there, and should one be read so all the same (a table that changed after
// the code was verified), it reads as undefined, never through a null self.
TEST_F(Verifier, PushBuiltinOfAnInstanceVariableNeverReadsANullSelf) {
  Asm a;
  a.PushBuiltin(builtinX).Ret(V);
  RValue r = Run(a, MakeReal(7));
  EXPECT_EQ(r.real, 7);
  EXPECT_NE(OnlyError().find("push.b of x, a variable of an instance"), std::string::npos) << OnlyError();

  // Verified while entry 0 was a global variable; run once it is x.
  Errors().clear();
  Variable_BuiltIn_Free();
  Variable_BuiltIn_Add("fps", GetNothing, nullptr);
  Asm b;
  b.PushBuiltin(0).Ret(V);
  auto code = MakeCode(b, "verified_early");
  std::string error;
  ASSERT_TRUE(VM_VerifyCodeObject(code.get(), VM_RegisteredLimits(), &error)) << error;
  Variable_BuiltIn_Free();
  Variable_BuiltIn_Add("x", GetInstanceX, nullptr, true);
  RValue result = MakeReal(7);
  VM::Exec(code.get(), self.AsInstance(), other.AsInstance(), &result, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_EQ(OnlyError(), "");
  EXPECT_EQ(result.Kind(), KIND_UNDEFINED);
}

// A word whose bit 30 promises an operand that its first type does not have
// (pop of type 9 here, the last word of the code) has none: nothing is read
// past it, and the handler stops the run as malformed.
TEST_F(Verifier, AWordWithoutItsOperandIsNeverReadPast) {
  Asm a;
  a.Op(op::kPop, UNDEF, V, 0);
  EXPECT_EQ(Refusal(a), "accepted");
  RValue r = Run(a, MakeReal(7));
  EXPECT_EQ(r.real, 7);
  EXPECT_EQ(OnlyError(), "Pop :: Execution Error - Instruction malformed");
}

// The map keeps the handlers of every try hook the code calls, and the items
// beneath its arguments.
TEST_F(Verifier, TheStackMapNamesEveryTryHandler) {
  Asm a;
  a.PushD(5).Conv(D, V);
  Hook(a, 48, 52);   // the call at 40
  a.Exit();          // 48: the finally block
  a.PopZ(V).Exit();  // 52: the catch block
  std::string error;
  const auto map = VM_Verify(a.bytes.data(), a.Here(), 0, VM_RegisteredLimits(), &error);
  ASSERT_TRUE(map) << error;
  ASSERT_EQ(map->trySites.size(), 1u);
  const VMStackMap::TrySite* site = map->TryAt(40);
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->catchPc, 52);
  EXPECT_EQ(site->finallyPc, 48);
  EXPECT_EQ(site->baseItems, 1u);
  EXPECT_EQ(map->TryAt(36), nullptr);
  EXPECT_EQ(ItemsAt(*map, 52), "[.v .v]");
}

// ---- every rule against its handler ----

StackItem FirstKind(vm::ItemSet kinds) {
  for (int k = 0; k < vm::kStackItemKinds; ++k) {
    if (kinds & vm::ItemBit(static_cast<StackItem>(k))) return static_cast<StackItem>(k);
  }
  return StackItem::kValue;
}

// An item of a kind, as the drift test pushes it: numbers that divide and
// shift without faults, the text "ab", a real value.
void PushItem(Asm& a, StackItem kind) {
  switch (kind) {
    case StackItem::kDouble: a.PushD(6); break;
    case StackItem::kFloat: a.PushF(1.5f); break;
    case StackItem::kInt32: a.PushInt(3); break;
    case StackItem::kInt64: a.PushL(5); break;
    case StackItem::kBool: a.PushB(1); break;
    case StackItem::kValue: a.PushD(2).Conv(D, V); break;
    case StackItem::kString: a.PushS(0); break;
    case StackItem::kWith: break;
  }
}

struct Form {
  const char* family;
  uint32_t word;
  std::vector<uint8_t> operand;
  // The items beneath it, bottom first, when they are not what its rule's
  // reads ask for in order (variable references need an index and a selector).
  std::function<void(Asm&)> prefix;
};

template <typename T>
std::vector<uint8_t> Bytes(T v) {
  std::vector<uint8_t> b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

std::vector<Form> DriftForms(const Verifier& t) {
  std::vector<Form> forms;
  auto add = [&](const char* family, uint32_t word, std::vector<uint8_t> operand = {},
                 std::function<void(Asm&)> prefix = nullptr) {
    forms.push_back({family, word, operand, prefix});
  };
  add("push", Word(op::kPush, D, 0, 0), Bytes(6.0));
  add("push", Word(op::kPush, F, 0, 0), Bytes(1.5f));
  add("push", Word(op::kPush, I, 0, 0), Bytes(int32_t{3}));
  add("push", Word(op::kPush, L, 0, 0), Bytes(int64_t{5}));
  add("push", Word(op::kPush, B, 0, 0), Bytes(int32_t{1}));
  add("push", Word(op::kPush, S, 0, 0), Bytes(int32_t{1}));
  add("push", Word(op::kPush, E, 0, 9));
  add("push", Word(op::kPushI, I, 0, 7));
  for (uint8_t first = 0; first < 16; ++first) {
    for (uint8_t second = 0; second < 16; ++second) {
      for (uint16_t form : {0, 1, 2, 3}) add("conv", Word(op::kConv, first, second, uint16_t(form << 8)));
      for (uint8_t code : {op::kMul, op::kDiv, op::kRem, op::kMod, op::kAdd, op::kSub, op::kAnd, op::kOr, op::kXor,
                           op::kShl, op::kShr}) {
        for (uint16_t form : {0, 1, 2}) add("operators", Word(code, first, second, uint16_t(form << 8)));
      }
      add("operators", Word(op::kShr, first, second, 0x8000));
      for (uint16_t kind : {0, 1, 3, 4, 6, 7, 11, 12, 14})
        add("set", Word(op::kSet, first, second, uint16_t(kind << 8)));
    }
    for (uint16_t form : {0, 1, 2}) {
      add("unary", Word(op::kNeg, first, 0, uint16_t(form << 8)));
      add("unary", Word(op::kNot, first, 0, uint16_t(form << 8)));
    }
    add("popz", Word(op::kPopZ, first, 0, 0));
    for (uint16_t imm : {0x0000, 0x0001, 0x0003, 0x8001, 0x0111, 0x0112, 0x0120}) {
      add("dup", Word(op::kDup, first, 0, imm));
    }
    add("dup", Word(op::kDup, first, 1, 0));
    for (auto [drop, n] : {std::pair{0, 1}, {0, 2}, {0, 4}, {1, 1}, {2, 4}, {4, 4}, {3, 0}, {1, -1}}) {
      add("pop.e", Word(op::kPop, E, first, uint16_t((uint8_t(drop) << 8) | uint8_t(n))));
    }
    // The pop forms of every first type (the others fail) on a local.
    add("pop", Word(op::kPop, first, V, uint16_t(-7)), Bytes(kNoIndex | kSelectorInWord | uint32_t(kVarBase)));
  }
  // Stores and reads of a local through every way of naming it.
  for (uint8_t value = 0; value < 16; ++value) {
    for (uint32_t bits : {kNoIndex | kSelectorInWord, kSelectorInWord, kNoIndex, 0u}) {
      const uint32_t ref = bits | uint32_t(kVarBase);
      auto reference = [bits](Asm& a) {
        if (!(bits & kSelectorInWord)) a.PushInt(-7);
        if (!(bits & kNoIndex)) a.PushInt(0);
      };
      add("variables", Word(op::kPop, I, value, uint16_t(-7)), Bytes(ref), [reference, value](Asm& a) {
        reference(a);
        StackItem item;  // pop.i has no form for a .f value, nor for the types without an item
        if (vm::StackItemOfType(value, &item) && value != DS && value != F) PushItem(a, item);
      });
      // pop.v takes its value, of the second type, after the reference; 8
      // and 9 are the object model's delete and undefined forms.
      if (value != V && value != 8 && value != 9) {
        add("variables", Word(op::kPop, V, value, uint16_t(-7)), Bytes(ref), [reference, value](Asm& a) {
          StackItem item;
          if (vm::StackItemOfType(value, &item) && value != DS && value != F) PushItem(a, item);
          reference(a);
        });
      }
      if (value == V) {
        add("variables", Word(op::kPop, V, V, uint16_t(-7)), Bytes(ref), [reference](Asm& a) {
          PushItem(a, StackItem::kValue);
          reference(a);
        });
        add("variables", Word(op::kPush, V, 0, uint16_t(-7)), Bytes(ref), [reference](Asm& a) {
          a.PushD(1).Conv(D, V).PopSel(-7, 0);
          reference(a);
        });
      }
    }
  }
  for (uint8_t code : {op::kBt, op::kBf}) add("branches", (uint32_t(code) << 24) | 1u);
  add("break", Word(op::kBreak, E, 0, 0xFFFF));
  add("break", Word(op::kBreak, E, 0, 7));
  add("break", Word(op::kBreak, E, 0, 0));
  for (uint16_t argc = 0; argc < 4; ++argc) {
    add("calls", Word(op::kCall, I, 0, argc), Bytes(t.fSum));
    add("calls", Word(op::kCall, I, 0, argc), Bytes(int32_t{kVarBase}));
    add("calls", Word(op::kCall, I, 0, argc), Bytes(int32_t{499999}), [argc](Asm& a) {
      for (int k = 1; k < argc; ++k) PushItem(a, StackItem::kValue);
      if (argc > 0) a.PushD(0).Conv(D, V);  // script_execute's script: index 0
    });
    add("calls", Word(op::kCallV, V, 0, argc));
  }
  add("calls", Word(op::kCall, D, 0, 0), Bytes(0.0));
  return forms;
}

// Each form runs after the items its rule reads, then t_probe reports the
// bytes on the stack: they must be what the verifier's map says is there. A
// form the rules say fails must report a runtime error; the rules refuse no
// form listed but pop.e moving the stack top back. Errors the handlers report
// that would end the program here go on (as in a game started by another),
// so the forms that go on after one are checked too.
void RunDrift(Verifier& t, std::map<std::string, int>* clean) {
  const CoreHostInterface saved = CoreHost();
  EditCoreHost([](CoreHostInterface& h) {
    h.reportError = [](const char* text, bool) { Errors().emplace_back(text); };
    h.exitProcess = [](int) {};
  });
  for (const Form& f : DriftForms(t)) {
    SCOPED_TRACE(VM_Mnemonic(f.word) + " word " + std::to_string(f.word));
    std::vector<uint8_t> given = f.operand;
    given.resize(8);
    const vm::StackEffect e = vm::VM_StackEffect(f.word, given.data());
    if (e.fault) {
      EXPECT_EQ(std::string(VM_Mnemonic(f.word)).rfind("pop.e", 0), 0u) << e.fault;
      continue;
    }
    Asm a;
    if (f.prefix) {
      f.prefix(a);
    } else if (e.swap) {
      for (int k = 0; k < 8; ++k) a.PushInt(k);
      if (e.swapBytes > 0) PushItem(a, e.swapItem);
    } else {
      for (int run = e.popRuns - 1; run >= 0; --run) {
        for (uint32_t k = 0; k < e.pops[run].count; ++k) PushItem(a, FirstKind(e.pops[run].kinds));
      }
    }
    a.Emit32(f.word);
    std::vector<uint8_t> operand = f.operand;
    operand.resize(vm::InstructionLength(f.word) - 4);  // what the word's first type gives it
    a.bytes.insert(a.bytes.end(), operand.begin(), operand.end());
    const int32_t probeAt = a.Here();
    a.Call(t.fProbe, 0).PopZ(V).Exit();
    auto code = Verifier::MakeCode(a, "drift");
    std::string error;
    if (!VM_VerifyCodeObject(code.get(), VM_RegisteredLimits(), &error)) {
      // Only a pop.e whose bytes split the items the test put there.
      EXPECT_TRUE(e.swap) << error;
      continue;
    }
    Errors().clear();
    Probes().clear();
    g_VMGame.exception.pending = false;
    RValue result = MakeUnset();
    VM::Exec(code.get(), t.self.AsInstance(), t.other.AsInstance(), &result, nullptr, 0, nullptr, 0, nullptr);
    RValue_Release(&result);
    if (e.fails) {
      EXPECT_FALSE(Errors().empty()) << "a form its rule says fails ran on";
      EXPECT_TRUE(Probes().empty());
      continue;
    }
    if (!Errors().empty() || e.flow == vm::Flow::kEnd) continue;  // a fault of these values, or the end
    ASSERT_EQ(Probes().size(), 1u);
    std::vector<StackItem> items;
    ASSERT_TRUE(code->vmBuffer->stackMap->Items(probeAt, &items));
    int64_t bytes = 0;
    for (StackItem k : items) bytes += vm::StackItemBytes(k);
    EXPECT_EQ(Probes()[0], bytes) << "the handler left " << Probes()[0] << " bytes, its rule " << bytes;
    ++(*clean)[f.family];
  }
  Core_InstallHost(saved);
}

TEST_F(Verifier, EveryRuleMatchesItsHandler) {
  Asm callee;
  callee.PushD(1).Conv(D, V).Ret(V);
  AddScript(callee, "scr_one");
  std::map<std::string, int> clean;
  RunDrift(*this, &clean);
  // The script-object forms of the operators need the object model.
  JS_InitRuntime(VXObjectBase::Allocate(0, KIND_UNSET));
  RunDrift(*this, &clean);
  JS_FreeRuntime();
  g_VMGame.exception.pending = false;
  for (const char* family : {"push", "conv", "operators", "set", "unary", "popz", "dup", "pop.e", "pop", "variables",
                             "branches", "break", "calls"}) {
    EXPECT_GT(clean[family], 0) << family << ": no form of it ran to the probe";
  }
}

// The quick paths take their operands without the handlers: what each
// takes off the stack is what the rule of its instruction reads.
TEST_F(Verifier, TheQuickPathsTakeWhatTheRulesRead) {
  uint8_t operand[8] = {};
  const uint32_t plain = kNoIndex | kSelectorInWord | uint32_t(kVarBase);
  std::memcpy(operand, &plain, 4);
  int forms = 0;
  for (uint32_t index = 0; index <= vm::kDecodeIndexMask; ++index) {
    const uint32_t word = index << 16;
    const vm::Decoded& decoded = vm::Decode(word);
    if (decoded.form == vm::QuickForm::kNone) continue;
    const vm::StackEffect e = vm::VM_StackEffect(word, operand);
    ASSERT_EQ(e.fault, nullptr) << VM_Mnemonic(word);
    EXPECT_FALSE(e.fails) << VM_Mnemonic(word);
    uint32_t bytes = 0;
    for (uint8_t k = 0; k < e.popRuns; ++k) bytes += e.pops[k].count * vm::StackItemBytes(FirstKind(e.pops[k].kinds));
    EXPECT_EQ(decoded.need, bytes) << VM_Mnemonic(word);
    ++forms;
  }
  EXPECT_GT(forms, 0);
}

}  // namespace
}  // namespace vmtest
