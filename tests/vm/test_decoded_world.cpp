// The decoded loop on an instance of the room, whose variables it reaches
// without the directory: its inline reads and writes of game slots, of
// built-in variables and of the locals, and its fused runs (an assignment of
// two variables' sum, a negation, a comparison that decides a branch),
// against the general path. Every program runs twice on a fresh instance
// set up alike, once as usual and once with a debugger attached (the
// debugging loop runs every instruction through its handler), and both runs
// must end alike: the same result and errors, the same instance (position,
// bounding-box flag, depth and the queued depth changes, speeds, slots), the
// same message pumps. The programs are the shapes the decoded form fuses, and
// their near misses, over values of every kind, and programs drawn at random
// from those pieces.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runner/core/variables.h"
#include "runner/vm/verifier.h"
#include "runner/vm/vm.h"
#include "runner/vm/vm_decoded.h"
#include "runner/vm/vm_lifetime.h"
#include "runner/world/instance_vars.h"
#include "tests/vm/assembler.h"
#include "tests/world/world_fixture.h"

namespace vmtest {
namespace {

std::vector<std::string>& Errors() {
  static std::vector<std::string> errors;
  return errors;
}
int g_pumps = 0;

// A value in a start or an outcome: its kind and the bits of a real or a
// bool, the text of a string.
struct Kept {
  uint32_t kind = KIND_UNSET;
  uint64_t bits = 0;
  std::string text;
  bool held = false;  // the instance keeps a value for the slot
  bool operator==(const Kept&) const = default;
};

Kept Keep(const RValue* v) {
  Kept k;
  if (!v) return k;
  k.held = true;
  k.kind = v->Kind();
  if (k.kind == KIND_REAL || k.kind == KIND_BOOL || k.kind == KIND_INT32) std::memcpy(&k.bits, v, 8);
  if (k.kind == KIND_STRING) k.text = RValue_GetText(v) ? RValue_GetText(v) : "";
  return k;
}

// A float field by its bits (a NaN equals itself).
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

struct Outcome {
  Kept result;
  std::vector<std::string> errors;
  uint32_t x, y, depth, hspeed, vspeed, speed, direction, imageIndex, imageXScale;  // bits
  uint8_t bboxDirty;
  int32_t depthChanges;
  std::vector<Kept> slots;
  int pumps;
  uint32_t branches;
  bool operator==(const Outcome&) const = default;
};

std::string Describe(const Outcome& o) {
  std::string s = "result " + std::to_string(o.result.kind) + "/" + std::to_string(o.result.bits) + " x " +
                  std::to_string(o.x) + " y " + std::to_string(o.y) + " depth " + std::to_string(o.depth) + " hspeed " +
                  std::to_string(o.hspeed) + " vspeed " + std::to_string(o.vspeed) + " speed " +
                  std::to_string(o.speed) + " direction " + std::to_string(o.direction) + " image " +
                  std::to_string(o.imageIndex) + "/" + std::to_string(o.imageXScale) + " bbox " +
                  std::to_string(o.bboxDirty) + " depth changes " + std::to_string(o.depthChanges) + " pumps " +
                  std::to_string(o.pumps) + " branches " + std::to_string(o.branches);
  for (const std::string& e : o.errors) s += "\n  " + e;
  for (const Kept& k : o.slots)
    s += "\n  slot " + std::to_string(k.kind) + "/" + std::to_string(k.bits) + " " + k.text + (k.held ? " held" : "");
  return s;
}

// The start of a run: self's slots (an absent entry is a slot never
// written) and the branch counter.
struct Start {
  std::vector<std::pair<bool, RValue>> slots;  // (written, value)
  uint32_t branchCounter = 0;
};

constexpr int32_t kSlots = 4;
constexpr int16_t kSelf = -1;

// The built-in variables' indices (their fixed order).
int32_t Builtin(const char* name) { return Variable_BuiltIn_Find(name); }

class DecodedOnInstances : public wt::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Variable_BuiltIn_Free();
    Variable_BuiltIn_RegisterInstance();
    Obj(0, "thing");
    Room(0, {});
    Order({0});
    StartGame();
    VM_Init();
    Interpreter_Install(VM_Interface());
    VM_SetErrorSink([](const char* text) { Errors().emplace_back(text); });
    VM_SetDefaultLocalsCount(4);
  }
  void TearDown() override {
    VM_SetErrorSink(nullptr);
    VM_UseRunnerServices();
    VM_Free();
    Interpreter_Install({});
    Variable_BuiltIn_Free();
    WorldTest::TearDown();
  }

  Outcome RunOnce(const Asm& a, const Start& start, bool generalOnly) {
    g_WorldGame.lastInstanceId = 100500;
    CInstance* self = g_WorldGame.room->AddInstance(10, 20, 0);
    self->bboxDirty = 0;
    for (size_t k = 0; k < start.slots.size(); ++k) {
      if (!start.slots[k].first) continue;
      RValue* slot = self->WriteSlot(static_cast<int32_t>(k));
      RValue_Copy(slot, &start.slots[k].second);
    }
    VMServices services = VM_Services();
    services.processMessages = [] { ++g_pumps; };
    services.debuggerAttached = generalOnly ? +[] { return true; } : nullptr;
    VM_SetServices(services);
    g_VMProcess.branchCounter = start.branchCounter;
    g_pumps = 0;
    Errors().clear();
    ResetPendingLists();

    auto code = std::make_unique<CCode>(-1, false);
    code->vmBuffer = new VMBuffer{a.Finish()};
    code->name = "decoded_world";
    code->localsCount = 4;
    RValue result = MakeUnset();
    VM::Exec(code.get(), self, self, &result, nullptr, 0, nullptr, 0, nullptr);

    Outcome o;
    o.result = Keep(&result);
    RValue_Release(&result);
    o.errors = Errors();
    o.x = Bits(self->x), o.y = Bits(self->y), o.depth = Bits(self->depth), o.hspeed = Bits(self->hspeed);
    o.vspeed = Bits(self->vspeed), o.speed = Bits(self->speed), o.direction = Bits(self->direction);
    o.imageIndex = Bits(self->image_index), o.imageXScale = Bits(self->image_xscale);
    o.bboxDirty = self->bboxDirty;
    o.depthChanges = Pending_DepthChangeCount();
    for (int32_t k = 0; k < kSlots; ++k) o.slots.push_back(Keep(self->HeldSlot(k)));
    o.pumps = g_pumps;
    o.branches = g_VMProcess.branchCounter;
    ResetPendingLists();
    self->MarkForRemoval();
    g_WorldGame.room->RemoveDestroyed();
    return o;
  }

  // Both runs, compared; the usual run's outcome.
  Outcome RunBoth(const Asm& a, const Start& start = {}) {
    const Outcome decoded = RunOnce(a, start, false);
    const Outcome general = RunOnce(a, start, true);
    EXPECT_EQ(decoded, general) << "decoded: " << Describe(decoded) << "\ngeneral: " << Describe(general);
    return decoded;
  }

  static Start Slots(std::vector<std::pair<bool, RValue>> slots, uint32_t branchCounter = 0) {
    return {std::move(slots), branchCounter};
  }
};

// References of self's built-in variable `index` and game slot `slot`.
uint32_t BuiltinRef(int32_t index) { return kNoIndex | kSelectorInWord | static_cast<uint32_t>(index); }
Asm& PushBuiltinOfSelf(Asm& a, int32_t index) { return a.PushVar(BuiltinRef(index), kSelf); }
Asm& PopBuiltinOfSelf(Asm& a, int32_t index) { return a.PopVar(V, V, BuiltinRef(index), kSelf); }

RValue Text(const char* text) {
  RValue v = MakeUndefined();
  RValue_SetString(&v, text);
  return v;
}

// Slot values of every kind a program may meet, each with whether the slot
// was written at all.
std::vector<std::pair<bool, RValue>> Values() {
  return {{true, MakeReal(3.5)},   {true, MakeReal(-2)},   {true, MakeBool(true)}, {true, MakeInt32(7)},
          {true, MakeUndefined()}, {true, MakeUnset()},    {false, MakeUnset()},   {true, Text("12")},
          {true, MakeReal(0)},     {true, MakeReal(1e300)}};
}

void Release(std::vector<std::pair<bool, RValue>>& values) {
  for (auto& [written, v] : values) RValue_Release(&v);
}

// The decoded form of the word at pc of a program.
vm::DecodedForm FormAt(const Asm& a, int32_t pc) {
  const std::vector<uint8_t> bytes = a.Finish();
  std::string error;
  const auto map = VM_Verify(bytes.data(), static_cast<int32_t>(bytes.size()), 0, VM_RegisteredLimits(), &error);
  EXPECT_TRUE(map) << error;
  const auto decoded = vm::DecodeCode(bytes.data(), static_cast<int32_t>(bytes.size()), map.get());
  return decoded->ops[static_cast<size_t>(pc / 4)].form;
}

TEST_F(DecodedOnInstances, TheShapesAreDecodedAsOneEntry) {
  const int32_t x = Builtin("x");
  Asm sum, constant, negation, branch, apart;
  PushBuiltinOfSelf(sum, x).PushSelf(0).Bin(op::kAdd, V, V);
  PopBuiltinOfSelf(sum, x);
  constant.PushSel(-7, 1).PushD(2).Bin(op::kMul, D, V).PopSelf(3);
  negation.PushSelf(0).Neg(V).PopSel(-7, 0);
  auto l = branch.NewLabel();
  PushBuiltinOfSelf(branch, x).PushD(0).Set(LT, D, V).Bt(l).Bind(l);
  apart.PushSelf(0).PushD(2).Conv(D, V).Bin(op::kAdd, V, V).PopSelf(0);
  EXPECT_EQ(FormAt(sum, 0), vm::DecodedForm::kAssignArithmetic);
  EXPECT_EQ(FormAt(constant, 0), vm::DecodedForm::kAssignArithmetic);
  EXPECT_EQ(FormAt(negation, 0), vm::DecodedForm::kAssignNegation);
  EXPECT_EQ(FormAt(branch, 0), vm::DecodedForm::kVariableCompareAndBranch);
  EXPECT_EQ(FormAt(branch, 8), vm::DecodedForm::kCompareConstantAndBranch);
  EXPECT_EQ(FormAt(apart, 0), vm::DecodedForm::kPushSelfSlot);
  EXPECT_EQ(FormAt(sum, 8), vm::DecodedForm::kPushSelfSlot);
  EXPECT_EQ(FormAt(sum, 20), vm::DecodedForm::kPopSelfBuiltin);
  EXPECT_EQ(FormAt(constant, 0 + 8 + 12 + 4), vm::DecodedForm::kPopSelfSlot);
}

TEST_F(DecodedOnInstances, AssignmentsOfSumsOfVariablesAndConstants) {
  const int32_t x = Builtin("x"), y = Builtin("y");
  std::vector<std::pair<bool, RValue>> values = Values();
  for (uint8_t opcode : {op::kAdd, op::kSub, op::kMul, op::kDiv}) {
    for (size_t v = 0; v < values.size(); ++v) {
      SCOPED_TRACE("op " + std::to_string(opcode) + " value " + std::to_string(v));
      const Start start = Slots({values[v], {true, MakeReal(4)}});
      // x = x op slot0; y = y op 2; slot1 = slot0 op slot1; slot0 = x op slot1
      Asm a;
      PushBuiltinOfSelf(a, x).PushSelf(0).Bin(opcode, V, V);
      PopBuiltinOfSelf(a, x);
      PushBuiltinOfSelf(a, y).PushD(2).Bin(opcode, D, V);
      PopBuiltinOfSelf(a, y);
      a.PushSelf(0).PushSelf(1).Bin(opcode, V, V).PopSelf(1);
      PushBuiltinOfSelf(a, x).PushSelf(1).Bin(opcode, V, V).PopSelf(0);
      a.PushSelf(1).Ret(V);
      RunBoth(a, start);
    }
  }
  Release(values);
}

TEST_F(DecodedOnInstances, WritesToBuiltinsWithSideEffectsOrNone) {
  // depth queues a change, hspeed moves speed and direction, image_xscale
  // marks the box, image_index stores as it is, and id is read-only.
  for (const char* name : {"depth", "hspeed", "image_xscale", "image_index", "id", "x"}) {
    for (double k : {0.0, 1.5, -3.0}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(k));
      const int32_t b = Builtin(name);
      Asm a;
      PushBuiltinOfSelf(a, b).PushD(k).Bin(op::kAdd, D, V);
      PopBuiltinOfSelf(a, b);
      PushBuiltinOfSelf(a, b).Neg(V);
      PopBuiltinOfSelf(a, b);
      PushBuiltinOfSelf(a, b).Ret(V);
      RunBoth(a);
    }
  }
}

TEST_F(DecodedOnInstances, NegationsKeepTheKindOfTheValue) {
  std::vector<std::pair<bool, RValue>> values = Values();
  for (size_t v = 0; v < values.size(); ++v) {
    SCOPED_TRACE(v);
    // slot1 = -slot0; local0 = -slot1; return local0
    Asm a;
    a.PushSelf(0).Neg(V).PopSelf(1);
    a.PushSelf(1).Neg(V).PopSel(-7, 0);
    a.PushSel(-7, 0).Ret(V);
    RunBoth(a, Slots({values[v], {true, MakeReal(1)}}));
  }
  Release(values);
}

TEST_F(DecodedOnInstances, ComparisonsOfVariablesWithConstantsDecideBranches) {
  const int32_t x = Builtin("x");
  std::vector<std::pair<bool, RValue>> values = Values();
  for (size_t v = 0; v < values.size(); ++v) {
    for (uint8_t kind = 1; kind <= 6; ++kind) {
      for (bool onTrue : {true, false}) {
        SCOPED_TRACE("value " + std::to_string(v) + " kind " + std::to_string(kind) + (onTrue ? " bt" : " bf"));
        // if (slot0 <kind> 3.5) slot1 = 1 else slot1 = 2; the same on x
        Asm a;
        for (bool onX : {false, true}) {
          auto taken = a.NewLabel(), done = a.NewLabel();
          if (onX) {
            PushBuiltinOfSelf(a, x);
          } else {
            a.PushSelf(0);
          }
          a.PushD(onX ? 10 : 3.5).Set(Cmp(kind), D, V);
          if (onTrue) {
            a.Bt(taken);
          } else {
            a.Bf(taken);
          }
          a.PushD(2).Conv(D, V).PopSelf(onX ? 2 : 1).Jmp(done);
          a.Bind(taken).PushD(1).Conv(D, V).PopSelf(onX ? 2 : 1);
          a.Bind(done);
        }
        RunBoth(a, Slots({values[v], {true, MakeReal(0)}, {true, MakeReal(0)}}));
      }
    }
  }
  Release(values);
}

TEST_F(DecodedOnInstances, TheBranchThatPumpsTheMessagesAndTheStackMargin) {
  const int32_t x = Builtin("x");
  // A compare-and-branch on x whose branch is the 4096th: the run pumps once.
  for (uint32_t counter : {4093u, 4094u, 4095u, 4096u}) {
    SCOPED_TRACE(counter);
    Asm a;
    auto over = a.NewLabel(), end = a.NewLabel();
    PushBuiltinOfSelf(a, x).PushD(0).Set(LT, D, V).Bt(over);
    PushBuiltinOfSelf(a, x).PushD(100).Set(GT, D, V).Bf(over);
    a.PushD(1).Conv(D, V).PopSelf(0);
    a.Bind(over);
    PushBuiltinOfSelf(a, x).PushD(5).Set(GE, D, V).Bt(end);
    a.PushD(2).Conv(D, V).PopSelf(0);
    a.Bind(end);
    // Three branches from the counter: the one that makes it a multiple of
    // 4096 pumps.
    EXPECT_EQ(RunBoth(a, Slots({}, counter)).pumps, counter >= 4093 && counter <= 4095 ? 1 : 0);
  }
  // Fused runs with the stack top at every distance from its margin: 1900
  // doubles take the top close to the first block's end; the assignments
  // run on, grow the stack or not, alike.
  for (int32_t pushed = 1880; pushed <= 1900; ++pushed) {
    SCOPED_TRACE(pushed);
    Asm a;
    for (int32_t k = 0; k < pushed; ++k) a.PushD(k);
    PushBuiltinOfSelf(a, x).PushSelf(0).Bin(op::kAdd, V, V);
    PopBuiltinOfSelf(a, x);
    a.PushSelf(0).Neg(V).PopSelf(0);
    for (int32_t k = 0; k < pushed; ++k) a.PopZ(D);
    a.PushSelf(0).Ret(V);
    RunBoth(a, Slots({{true, MakeReal(2)}}));
  }
}

TEST_F(DecodedOnInstances, AnErrorReleasesWhatTheStackHeld) {
  // slot0 = slot1 + local0, where local0 was never set: the read stops the
  // run with slot1's string pushed beneath it, which the unwinding releases.
  std::vector<std::pair<bool, RValue>> values = {{true, MakeReal(0)}, {true, Text("twelve")}};
  Asm a;
  a.PushSelf(1).PushSel(-7, 0).Bin(op::kAdd, V, V).PopSelf(0);
  a.PushSelf(0).Ret(V);
  const Outcome o = RunBoth(a, Slots(values));
  EXPECT_EQ(o.errors.size(), 1u);
  EXPECT_EQ(values[1].second.str->references, 1);
  Release(values);
}

// A block of random statements over self's slots, x, y and depth, and the
// locals, each of the shapes the decoded form fuses or one of its near
// misses: assignments of sums, of constants and of negations, comparisons
// that skip the next statement, and plain pushes the arithmetic takes apart.
Asm RandomProgram(std::mt19937& random) {
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  const int32_t builtins[] = {Builtin("x"), Builtin("y"), Builtin("depth"), Builtin("image_index"), Builtin("id")};
  // A variable: 0-3 self's slots, 4-8 built-ins, 9-10 locals.
  auto push = [&](Asm& a, int var) -> Asm& {
    if (var < 4) return a.PushSelf(var);
    if (var < 9) return PushBuiltinOfSelf(a, builtins[var - 4]);
    return a.PushSel(-7, var - 9);
  };
  auto pop = [&](Asm& a, int var) -> Asm& {
    if (var < 4) return a.PopSelf(var);
    if (var < 9) return PopBuiltinOfSelf(a, builtins[var - 4]);
    return a.PopSel(-7, var - 9);
  };
  const uint8_t ops[] = {op::kAdd, op::kSub, op::kMul, op::kDiv};
  const double constants[] = {0, 1, -1, 0.5, 3, 1e-15, 100};
  Asm a;
  std::vector<Asm::Label> pending;
  const int statements = 4 + pick(12);
  for (int s = 0; s < statements; ++s) {
    for (Asm::Label l : pending) a.Bind(l);
    pending.clear();
    switch (pick(6)) {
      case 0:
      case 1:
        push(a, pick(11));
        if (pick(2)) {
          push(a, pick(11)).Bin(ops[pick(4)], V, V);
        } else {
          a.PushD(constants[pick(7)]).Bin(ops[pick(4)], D, V);
        }
        pop(a, pick(11));
        break;
      case 2: push(a, pick(11)).Neg(V), pop(a, pick(11)); break;
      case 3: {
        // if (A <kind> K) skip the next statement
        Asm::Label skip = a.NewLabel();
        push(a, pick(11)).PushD(constants[pick(7)]).Set(Cmp(1 + pick(6)), D, V);
        if (pick(2)) {
          a.Bt(skip);
        } else {
          a.Bf(skip);
        }
        pending.push_back(skip);
        break;
      }
      case 4:
        // A constant in a variable, through conv.
        a.PushD(constants[pick(7)]).Conv(D, V);
        pop(a, pick(11));
        break;
      default:
        // The same sum as separate steps: a push.v the arithmetic does not
        // directly follow.
        push(a, pick(11)).PushD(constants[pick(7)]).Conv(D, V).Bin(ops[pick(4)], V, V);
        pop(a, pick(11));
        break;
    }
  }
  for (Asm::Label l : pending) a.Bind(l);
  push(a, pick(11)).Ret(V);
  return a;
}

TEST_F(DecodedOnInstances, RandomProgramsRunAlike) {
  std::mt19937 random(20270101);
  std::vector<std::pair<bool, RValue>> values = Values();
  for (int n = 0; n < 400; ++n) {
    SCOPED_TRACE(n);
    const Asm program = RandomProgram(random);
    std::vector<std::pair<bool, RValue>> slots;
    for (int32_t k = 0; k < kSlots; ++k) slots.push_back(values[random() % values.size()]);
    RunBoth(program, Slots(slots, random() % 4096));
  }
  Release(values);
}

}  // namespace
}  // namespace vmtest
