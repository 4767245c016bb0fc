// The dispatch loop's quick paths against the general path: every program
// runs twice, once as usual and once with a debugger attached (the debugging
// loop takes no quick path), and both runs must end alike: the same result,
// the same errors, the same variables, the same message pumps.
#include <cstring>
#include <string>
#include <vector>

#include "runner/vm/vm_lifetime.h"
#include "runner/vm/vm_quick.h"
#include "tests/vm/vm_fixture.h"

namespace vmtest {
namespace {

struct Outcome {
  uint32_t kind = 0;
  uint64_t bits = 0;
  std::vector<std::string> errors;
  std::vector<std::pair<uint32_t, uint64_t>> slots;  // self's, kind and bits
  int pumps = 0;
};

int g_pumps = 0;

class QuickPaths : public VmTest {
 public:
  // Runs the program with self's slots as given, through the quick paths or
  // through the general path only.
  Outcome RunOnce(const Asm& a, const std::vector<RValue>& start, bool generalOnly) {
    for (size_t k = 0; k < self.slots.size(); ++k) {
      RValue_Release(&self.slots[k]);
      self.slots[k] = MakeUnset();
      if (k < start.size()) RValue_Copy(&self.slots[k], &start[k]);
    }
    VMServices services = VM_Services();
    services.processMessages = [] { ++g_pumps; };
    services.debuggerAttached = generalOnly ? +[] { return true; } : nullptr;
    VM_SetServices(services);
    g_VMProcess.branchCounter = 0;
    g_pumps = 0;
    Errors().clear();
    RValue r = Run(a);
    Outcome o;
    o.kind = r.Kind();
    std::memcpy(&o.bits, &r, 8);
    RValue_Release(&r);
    o.errors = Errors();
    for (const RValue& v : self.slots) {
      uint64_t bits;
      std::memcpy(&bits, &v, 8);
      o.slots.push_back({v.Kind(), v.Kind() == KIND_REAL || v.Kind() == KIND_BOOL ? bits : 0});
    }
    o.pumps = g_pumps;
    return o;
  }

  // Both runs, compared; the usual run's outcome.
  Outcome RunBoth(const Asm& a, const std::vector<RValue>& start = {}) {
    const Outcome quick = RunOnce(a, start, false);
    const Outcome general = RunOnce(a, start, true);
    EXPECT_EQ(quick.kind, general.kind);
    EXPECT_EQ(quick.bits, general.bits);
    EXPECT_EQ(quick.errors, general.errors);
    EXPECT_EQ(quick.slots, general.slots);
    EXPECT_EQ(quick.pumps, general.pumps);
    return quick;
  }

  static double Real(const Outcome& o) {
    double d;
    std::memcpy(&d, &o.bits, 8);
    return d;
  }
};

TEST_F(QuickPaths, ConstantPushesOfEveryType) {
  struct Case {
    const char* name;
    Asm program;
    double value;
  };
  std::vector<Case> cases;
  cases.push_back({"push.d", Asm().PushD(2.5).Conv(D, V).Ret(V), 2.5});
  cases.push_back({"push.l", Asm().PushL(-7).Conv(L, V).Ret(V), -7});
  cases.push_back({"push.f", Asm().PushF(0.5f).Conv(F, V).Ret(V), 0.5});
  cases.push_back({"push.i", Asm().PushInt(41).Conv(I, V).Ret(V), 41});
  cases.push_back({"push.b", Asm().PushB(1).Conv(B, V).Ret(V), 1});
  cases.push_back({"push.e", Asm().PushE(-3).Conv(I, V).Ret(V), -3});
  cases.push_back({"pushi", Asm().PushI(12).Conv(I, V).Ret(V), 12});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = RunBoth(c.program);
    EXPECT_TRUE(o.errors.empty());
    EXPECT_TRUE(o.kind == KIND_REAL || o.kind == KIND_BOOL) << o.kind;
    EXPECT_EQ(Real(o), c.value);
  }
}

TEST_F(QuickPaths, VariablesOfSelfAndTheLocals) {
  // self.hp = self.hp + 1; local0 = self.speed * 2; return local0 - self.hp
  Asm a;
  a.PushSelf(0).PushD(1).Bin(op::kAdd, D, V).PopSelf(0);
  a.PushSelf(2).PushD(2).Bin(op::kMul, D, V).PopSel(-7, 0);
  a.PushSel(-7, 0).PushSelf(0).Bin(op::kSub, V, V).Ret(V);
  const Outcome o = RunBoth(a, {MakeReal(4), MakeUnset(), MakeReal(10)});
  EXPECT_TRUE(o.errors.empty());
  EXPECT_EQ(Real(o), 15);

  // Reads of what was never set, of self and of the locals, are errors.
  for (int16_t selector : {-1, -7}) {
    SCOPED_TRACE(selector);
    const Outcome unset = RunBoth(Asm().PushSel(selector, 1).Ret(V));
    ASSERT_EQ(unset.errors.size(), 1u);
    EXPECT_NE(unset.errors[0].find("not set before reading it"), std::string::npos) << unset.errors[0];
  }
}

TEST_F(QuickPaths, ArithmeticAndComparisonsOfRealsAndOfOtherOperands) {
  struct Case {
    const char* name;
    RValue left, right;
  };
  RefString* text = RefString_Create("ab");
  const Case cases[] = {
      {"reals", MakeReal(7), MakeReal(2)},
      {"within the epsilon", MakeReal(1), MakeReal(1 + 1e-15)},
      {"bool and real", MakeBool(true), MakeReal(0.25)},
      {"int32 and real", MakeInt32(5), MakeReal(3)},
      {"by zero", MakeReal(1), MakeReal(0)},
      {"undefined", MakeUndefined(), MakeReal(1)},
  };
  for (const Case& c : cases) {
    for (uint8_t opcode : {op::kAdd, op::kSub, op::kMul, op::kDiv}) {
      SCOPED_TRACE(std::string(c.name) + " op " + std::to_string(opcode));
      RunBoth(Asm().PushSelf(0).PushSelf(1).Bin(opcode, V, V).Ret(V), {c.left, c.right});
      RunBoth(Asm().PushSelf(0).PushD(3).Bin(opcode, D, V).Ret(V), {c.left});
    }
    for (uint8_t kind = 0; kind <= 6; ++kind) {
      SCOPED_TRACE(std::string(c.name) + " set " + std::to_string(kind));
      RunBoth(Asm().PushSelf(0).PushSelf(1).Set(Cmp(kind), V, V).Conv(B, V).Ret(V), {c.left, c.right});
    }
  }
  // A string operand leaves the quick paths: the handlers report it.
  RValue s = MakeUndefined();
  s.str = text;
  s.kind = KIND_STRING;
  const Outcome o = RunBoth(Asm().PushSelf(0).PushD(1).Bin(op::kSub, D, V).Ret(V), {s});
  EXPECT_EQ(o.errors.size(), 1u);
  RValue_Release(&s);
}

TEST_F(QuickPaths, ConversionsAndDiscardsOfEveryKind) {
  RValue text = MakeUndefined();
  RValue_SetString(&text, "0.75");
  const RValue values[] = {MakeReal(0.75), MakeReal(0.5), MakeBool(true), MakeInt32(3), MakeUndefined(),
                           MakeUnset(),    text};
  for (const RValue& v : values) {
    SCOPED_TRACE(v.Kind());
    RunBoth(Asm().PushSelf(0).Conv(V, B).Conv(B, V).Ret(V), {v});
    RunBoth(Asm().PushD(1).Conv(D, V).PushSelf(0).PopZ(V).Ret(V), {v});
  }
  RunBoth(Asm().PushD(1).Conv(D, V).PushD(2).PopZ(D).PushInt(3).PopZ(I).Ret(V));
  RValue_Release(&text);
}

TEST_F(QuickPaths, BranchesPumpTheMessagesEvery4096th) {
  // local0 = 0; while (local0 < 5000) local0 += 1: a conditional and an
  // unconditional branch per pass.
  Asm a;
  auto top = a.NewLabel();
  auto done = a.NewLabel();
  a.PushD(0).Conv(D, V).PopSel(-7, 0);
  a.Bind(top).PushSel(-7, 0).PushD(5000).Set(LT, D, V).Bf(done);
  a.PushSel(-7, 0).PushD(1).Bin(op::kAdd, D, V).PopSel(-7, 0).Jmp(top);
  a.Bind(done).PushSel(-7, 0).PushD(1).Set(LT, D, V).Bt(top);  // not taken: 5000 < 1 is false
  a.PushSel(-7, 0).Ret(V);
  const Outcome o = RunBoth(a);
  EXPECT_TRUE(o.errors.empty());
  EXPECT_EQ(Real(o), 5000);
  EXPECT_EQ(o.pumps, 2);
}

TEST_F(QuickPaths, ComparisonsWithAConstantThatDecideABranch) {
  RValue text = MakeUndefined();
  RValue_SetString(&text, "3");
  const RValue values[] = {MakeReal(3),  MakeReal(3 + 1e-15), MakeReal(-2), MakeBool(true),
                           MakeInt32(3), MakeUndefined(),     text};
  for (const RValue& v : values) {
    for (uint8_t kind = 1; kind <= 6; ++kind) {
      for (bool onTrue : {true, false}) {
        SCOPED_TRACE(std::to_string(v.Kind()) + " set " + std::to_string(kind) + (onTrue ? " bt" : " bf"));
        // return (self.0 <kind> 3) decides the branch ? 1 : 2
        Asm a;
        auto taken = a.NewLabel();
        a.PushSelf(0).PushD(3).Set(Cmp(kind), D, V);
        if (onTrue) {
          a.Bt(taken);
        } else {
          a.Bf(taken);
        }
        a.PushD(2).Conv(D, V).Ret(V);
        a.Bind(taken).PushD(1).Conv(D, V).Ret(V);
        const Outcome o = RunBoth(a, {v});
        if (v.Kind() == KIND_REAL && v.real == -2) {
          const bool less = kind == 1 || kind == 2 || kind == 4;
          EXPECT_EQ(Real(o), less == onTrue ? 1 : 2);
        }
      }
    }
  }
  // A branch into the comparison runs it on what that path pushed.
  Asm into;
  auto middle = into.NewLabel();
  auto taken = into.NewLabel();
  into.PushSelf(0).PushD(5).Jmp(middle);
  into.PushSelf(0).PushD(1);
  into.Bind(middle).Set(LT, D, V).Bt(taken);
  into.PushD(2).Conv(D, V).Ret(V);
  into.Bind(taken).PushD(1).Conv(D, V).Ret(V);
  EXPECT_EQ(Real(RunBoth(into, {MakeReal(3)})), 1);
  RValue_Release(&text);
}

TEST_F(QuickPaths, UnderflowsAreRefusedAndStackGrowthGoesTheGeneralWay) {
  // What the frame does not hold is refused before either path runs.
  for (Asm program : {Asm().PopSelf(0), Asm().PushD(1).Bin(op::kAdd, D, V), Asm().BranchCount(op::kBt, 1),
                      Asm().PushInt(1).Set(EQ, I, D)}) {
    const Outcome o = RunBoth(program);
    ASSERT_EQ(o.errors.size(), 1u);
    EXPECT_NE(o.errors[0].find("a read below the frame"), std::string::npos) << o.errors[0];
  }
  // Pushes past the first block of the stack grow it, quick or not.
  Asm deep;
  for (int k = 0; k < 3000; ++k) deep.PushD(k);
  deep.Conv(D, V).Ret(V);
  const Outcome o = RunBoth(deep);
  EXPECT_TRUE(o.errors.empty());
  EXPECT_EQ(Real(o), 2999);
}

}  // namespace
}  // namespace vmtest
