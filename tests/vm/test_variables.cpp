// Push, pop and branch instructions: selectors, short forms, swaps, branches
// and the array-index check, with the exact error texts.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "runner/core/memory.h"
#include "runner/vm/bytecode.h"
#include "runner/vm/js_internal.h"
#include "runner/vm/js_runtime.h"
#include "runner/vm/vm_internal.h"
#include "tests/vm/vm_fixture.h"

namespace vmtest {
namespace {

using Variables = VmTest;

// Variables read and written with the script runtime up: its objects and
// prototypes exist, and self's slot 1 and the scope chain are cleared after.
class ObjectModelVariables : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    g_VMGame.objectModel.enabled = true;
    JS_InitRuntime(VXObjectBase::Allocate(0, KIND_UNSET));
  }
  void TearDown() override {
    self.slots[1] = MakeUnset();
    g_VMGame.objectModel.scopeChainHead = nullptr;
    JS_FreeRuntime();
    VmTest::TearDown();
  }
};


TEST_F(Variables, PushBySelector) {
  FakeObject global{0, -1, 4};
  Variable_Global_SetObject(global.AsObject());
  self.slots[0] = MakeReal(5);
  other.slots[0] = MakeReal(6);
  global.slots[0] = MakeReal(7);
  struct Case {
    int16_t selector;
    bool instanceBit;
    double value;  // expected when error is null
    const char* error;
  };
  const Case cases[] = {
      {-1, false, 5, nullptr},
      {-2, false, 6, nullptr},
      {-3, false, 5, nullptr},  // the first live instance of the room
      {0, false, 5, nullptr},   // the first live instance of object 0
      {2, true, 6, nullptr},    // instance id 100002
      {-5, false, 7, nullptr},
      {-6, false, 5, nullptr},  // not declared global: self
      {-4, false, 0, "Variable <unknown_object>.hp(100000, -2147483648) not set before reading it."},
      {-14, false, 0, "Variable <unknown_object>.hp(100000, -2147483648) not set before reading it."},
      {-20, false, 0, "Unable to find any instance for object index '-20' name '<undefined>'"},
      {7, false, 0, "Unable to find any instance for object index '7' name '<undefined>'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    Errors().clear();
    Asm a;
    uint32_t ref = kNoIndex | kSelectorInWord | uint32_t(kVarBase);
    if (c.instanceBit) ref |= kInstanceId;
    a.PushVar(ref, c.selector).Ret(V);
    RValue r = Run(a);
    if (c.error) {
      EXPECT_EQ(OnlyError(), c.error);
    } else {
      EXPECT_EQ(OnlyError(), "");
      EXPECT_EQ(r.real, c.value);
    }
    RValue_Release(&r);
  }
  Variable_Global_SetObject(nullptr);
}

TEST_F(Variables, PushAllInAnEmptyRoom) {
  dir.room.clear();
  Asm a;
  a.PushSel(-3, 0).Ret(V);
  RValue r = Run(a);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "Unable to find any instance for object index '-3' name '<undefined>'");
}

TEST_F(Variables, PopBySelector) {
  struct Case {
    int16_t selector;
    std::vector<FakeObject*> written;
    const char* error;
  };
  const std::vector<Case> cases = {
      {-1, {&self}, nullptr},
      {-2, {&other}, nullptr},
      {0, {&self, &other}, nullptr},  // every instance of the object
      {-3, {}, "Pop :: Execution Error - Variable references invalid object (-3).speed"},
      {-4, {}, "Pop :: Execution Error - Variable references invalid object (-4).speed"},
      {-14, {}, "Pop :: Execution Error - Variable references invalid object (-14).speed"},
      {-30, {}, "Pop :: Execution Error - Variable references invalid object (-30).speed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    Errors().clear();
    RValue_Release(&self.slots[2]);
    RValue_Release(&other.slots[2]);
    self.slots[2] = MakeUnset();
    other.slots[2] = MakeUnset();
    Asm a;
    a.PushD(9).Conv(D, V).PopSel(c.selector, 2);
    RValue r = Run(a);
    RValue_Release(&r);
    EXPECT_EQ(OnlyError(), c.error ? c.error : "");
    for (FakeObject* o : {&self, &other}) {
      const bool expected = std::find(c.written.begin(), c.written.end(), o) != c.written.end();
      EXPECT_EQ(o->slots[2].Kind() == KIND_REAL && o->slots[2].real == 9, expected) << "object " << o->id;
    }
  }
}

// -6 stores into the global when its name was declared global, else into
// self; a store to an object index reaches its pending creations too.
TEST_F(Variables, PopToDeclaredGlobalsAndPendingInstances) {
  FakeObject global{0, -1, 4};
  Variable_Global_SetObject(global.AsObject());
  for (const bool declared : {false, true}) {
    SCOPED_TRACE(declared);
    auto* flags = static_cast<uint8_t*>(KW_ALLOC_ZERO(4));
    flags[2] = declared ? 1 : 0;  // id 100002, "speed"
    Variable_Global_ReplaceFlags(flags, 4);
    RValue_Release(&self.slots[2]);
    RValue_Release(&global.slots[2]);
    self.slots[2] = global.slots[2] = MakeUnset();
    Asm a;
    a.PushD(9).Conv(D, V).PopSel(-6, 2);
    RValue r = Run(a);
    RValue_Release(&r);
    EXPECT_EQ(OnlyError(), "");
    EXPECT_EQ(global.slots[2].Kind() == KIND_REAL && global.slots[2].real == 9, declared);
    EXPECT_EQ(self.slots[2].Kind() == KIND_REAL && self.slots[2].real == 9, !declared);
  }
  Variable_Global_ReplaceFlags(nullptr, 0);
  Variable_Global_SetObject(nullptr);

  FakeObject pending{100003, 0, 8};
  dir.objects[0].pendingChange = {&pending};
  Asm a;
  a.PushD(4).Conv(D, V).PopSel(0, 2);
  RValue r = Run(a);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "");
  for (FakeObject* o : {&self, &other, &pending}) EXPECT_EQ(o->slots[2].real, 4) << o->id;
  dir.objects[0].pendingChange.clear();
}

// With the object model on an unset read is no error of its own: -4 (noone)
// is the instance that was not found.
TEST_F(ObjectModelVariables, PushOfNooneFindsNoInstance) {
  g_ArrayError.failed = 0;  // an earlier test's index fault leaves it set
  Asm a;
  a.PushSel(-4, 0).Ret(V);
  RValue r = Run(a);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "Unable to find any instance for object index '-4' name '<undefined>'");
}

// A write through an object index or an instance id that the variable
// refuses (a built-in without a setter) stops the run with its name; one
// that a setter takes goes through.
TEST_F(Variables, PopToAReadOnlyVariableOfAnotherInstanceFails) {
  static double stored = 0;
  Variable_BuiltIn_Add(
      "fps",
      [](CInstance*, int32_t, RValue* out) {
        *out = MakeReal(60);
        return true;
      },
      nullptr);
  Variable_BuiltIn_Add(
      "depth",
      [](CInstance*, int32_t, RValue* out) {
        *out = MakeReal(stored);
        return true;
      },
      [](CInstance*, int32_t, RValue* value) {
        stored = value->real;
        return true;
      },
      true);
  const uint32_t fps = kNoIndex | kSelectorInWord | uint32_t(Variable_BuiltIn_Find("fps"));
  const uint32_t depth = kNoIndex | kSelectorInWord | uint32_t(Variable_BuiltIn_Find("depth"));
  struct Case {
    uint32_t ref;
    int16_t selector;
    const char* error;
  };
  const Case cases[] = {
      {fps, 0, "Pop :: Execution Error - Variable set failed fps - read only variable?"},
      {fps | kInstanceId, 2, "Pop :: Execution Error - Variable set failed fps - read only variable?"},
      {depth, 0, nullptr},
      {depth | kInstanceId, 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ref << " " << c.selector);
    Errors().clear();
    stored = 0;
    Asm a;
    a.PushD(9).Conv(D, V).PopVar(V, V, c.ref, c.selector).PushD(1).Ret(D);
    RValue r = Run(a);
    RValue_Release(&r);
    EXPECT_EQ(OnlyError(), c.error ? c.error : "");
    EXPECT_EQ(stored, c.error ? 0 : 9);
  }
  Variable_BuiltIn_Free();
}

TEST_F(Variables, LocalsAndTheLocalOrSelfSelector) {
  Asm a;
  a.PushD(3).Conv(D, V).PopSel(-7, 1).PushSel(-7, 1).PushSel(-8, 1).Bin(op::kAdd, V, V).Ret(V);
  EXPECT_EQ(RunReal(a), 6);
  EXPECT_EQ(OnlyError(), "");
}

TEST_F(Variables, ArrayElementsAndTheirErrors) {
  const uint32_t withIndex = kSelectorInWord | uint32_t(kVarBase + 1);
  Asm a;
  a.PushD(7).Conv(D, V).PushI(3).PopVar(V, V, withIndex, -1);  // self.arr[3] = 7
  a.PushI(3).PushVar(withIndex, -1).Ret(V);
  EXPECT_EQ(RunReal(a), 7);
  EXPECT_EQ(OnlyError(), "");

  Asm b;
  b.PushI(10).PushVar(withIndex, -1).Ret(V);
  RValue r = Run(b);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "Push :: Execution Error - Variable Index [0,10] out of range [1,4] - -1.arr(100001,10)");
}

// A pushed array that no value owns is owned by the stack item it is copied
// into: a global's (push.g) and an array element of self (push.v).
TEST_F(Variables, APushedOwnerlessArrayIsOwnedByItsStackItem) {
  Function_Add("t_owner_place", TOwnerPlace, 1, false);
  int32_t fPlace = -1;
  ASSERT_TRUE(Function_Find("t_owner_place", &fPlace));
  // An array whose holders have let it go: held, owned by none.
  const auto ownerless = [] {
    RValue v = MakeUndefined();
    v.kind = KIND_ARRAY;
    v.arr = RefArray_Create(nullptr);
    WatchedArray() = v.arr;
    return v;
  };
  FakeObject global{0, -1, 4};
  Variable_Global_SetObject(global.AsObject());
  RValue& held = global.slots[0];
  held = ownerless();
  Asm g;
  g.PushGlobal(0).Call(fPlace, 1).Ret(V);
  EXPECT_EQ(RunReal(g), 1);
  EXPECT_EQ(OnlyError(), "");
  RValue_Release(&held);
  Variable_Global_SetObject(nullptr);

  const RValue element = ownerless();
  RefArray_SetElement(&self.slots[1], &element, 0);  // self.arr[0]
  RValue dropped = element;
  RValue_Free(&dropped);  // the element's holder alone is left
  WatchedArray()->owner = nullptr;
  Asm v;
  v.PushI(0).PushVar(kSelectorInWord | uint32_t(kVarBase + 1), -1).Call(fPlace, 1).Ret(V);
  EXPECT_EQ(RunReal(v), 1);
  EXPECT_EQ(OnlyError(), "");
  RValue_Release(&self.slots[1]);
}

TEST_F(Variables, UnsetShortFormsReportTheirName) {
  Asm local;
  local.PushLocal(1).Ret(V);
  RValue r = Run(local);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "local variable arr(100001, -2147483648) not set before reading it.");

  Errors().clear();
  Asm builtin;
  builtin.PushBuiltin(Variable_BuiltIn_Count()).Ret(V);
  r = Run(builtin);
  EXPECT_EQ(OnlyError(), "DoPushBuiltin :: variable index is out of range " + std::to_string(Variable_BuiltIn_Count()) +
                             " max is " + std::to_string(Variable_BuiltIn_Count()));
  // The run stopped on the error, so the caller's value is left alone (the
  // real 0 the push left on the stack is not taken as a result).
  EXPECT_EQ(r.Kind(), KIND_UNSET);
  RValue_Release(&r);

  Errors().clear();
  Asm outOfRange;
  outOfRange.PushLocal(1000).Ret(V);
  r = Run(outOfRange);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "local variable <unknown variable>(101000, -2147483648) not set before reading it.");
}

TEST_F(Variables, PushImmediateIsSigned) {
  for (auto [imm, expected] : {std::pair<int16_t, double>{-1, -1}, {0x7FFF, 32767}, {0, 0}}) {
    Asm a;
    a.PushI(imm).Conv(I, V).Ret(V);
    EXPECT_EQ(RunReal(a), expected);
    Asm e;
    e.PushE(imm).Conv(I, V).Ret(V);
    EXPECT_EQ(RunReal(e), expected);
  }
}

TEST_F(Variables, PopStringKeepsTheSingleReference) {
  Asm a;
  a.PushS(0).PopSelf(0, S);
  RValue r = Run(a);
  RValue_Release(&r);
  ASSERT_EQ(self.slots[0].Kind(), KIND_STRING);
  EXPECT_STREQ(self.slots[0].str->text, "ab");
  EXPECT_EQ(self.slots[0].str->references, 1);
  EXPECT_EQ(VMHandle_LiveCount(), 0);

  // A null item (an entry the string table lacks) is stored as a string
  // value without a record, not as a new empty one.
  Asm null;
  null.PushS(99).PopSelf(0, S);
  r = Run(null);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "");
  ASSERT_EQ(self.slots[0].Kind(), KIND_STRING);
  EXPECT_EQ(self.slots[0].str, nullptr);
}

// The value is read by the second type whether it is taken before the
// reference (pop.i.X) or after it (pop.v.X).
TEST_F(Variables, PopValueForms) {
  struct Case {
    uint8_t type;
    std::function<void(Asm&)> push;
    uint32_t kind;
    double value;
  };
  const Case cases[] = {
      {D, [](Asm& a) { a.PushD(1.5); }, KIND_REAL, 1.5},
      {I, [](Asm& a) { a.PushI(-4); }, KIND_REAL, -4},
      {L, [](Asm& a) { a.PushL(1LL << 40); }, KIND_REAL, double(1LL << 40)},
      {B, [](Asm& a) { a.PushB(5); }, KIND_BOOL, 1},
  };
  const uint32_t ref = kNoIndex | kSelectorInWord | uint32_t(kVarBase + 0);
  for (uint8_t first : {I, V}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << int(first) << "." << int(c.type));
      Errors().clear();
      Asm a;
      c.push(a);
      a.PopVar(first, c.type, ref, -1).PushD(7).Conv(D, V).Ret(V);
      EXPECT_EQ(RunReal(a), 7);  // the stack below the value is intact
      EXPECT_EQ(OnlyError(), "");
      EXPECT_EQ(self.slots[0].Kind(), c.kind);
      EXPECT_EQ(self.slots[0].real, c.value);
    }
    SCOPED_TRACE(testing::Message() << int(first) << ".s");
    Errors().clear();
    Asm a;
    a.PushS(0).PopVar(first, S, ref, -1);
    RValue r = Run(a);
    RValue_Release(&r);
    EXPECT_EQ(OnlyError(), "");
    ASSERT_EQ(self.slots[0].Kind(), KIND_STRING);
    EXPECT_STREQ(self.slots[0].str->text, "ab");
    EXPECT_EQ(self.slots[0].str->references, 1);
  }
}

// A pop whose first type is neither .i, .v nor .e is malformed and takes
// nothing; one whose value type has no value form (.f) stores the unset value
// in its place.
TEST_F(Variables, MalformedPopsAndValuesWithoutAForm) {
  const uint32_t ref = kNoIndex | kSelectorInWord | uint32_t(kVarBase + 2);
  RValue_Release(&self.slots[2]);
  self.slots[2] = MakeReal(3);
  Errors().clear();
  Asm malformed;
  malformed.PushD(1)
      .Op(op::kPop, D, D, static_cast<uint16_t>(-1))
      .EmitRaw(uint64_t{ref});  // an 8-byte operand, as .d has
  RValue left = Run(malformed);
  RValue_Release(&left);
  EXPECT_EQ(OnlyError(), "Pop :: Execution Error - Instruction malformed");
  EXPECT_EQ(self.slots[2].Kind(), KIND_REAL);
  EXPECT_EQ(self.slots[2].real, 3);

  Errors().clear();
  Asm formless;
  formless.PushD(2).PushF(1.5f).PopVar(I, F, ref, -1);
  RValue r = Run(formless);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "Pop :: Execution Engine");
  EXPECT_EQ(self.slots[2].Kind(), KIND_UNSET);
}

// VM_PopValue reads one stack item of each type as a value: numbers become
// reals, a .b item a bool keeping its integer, a .s item a string that takes
// over the item's record (none when the item has none); type 9 is undefined
// and, like the types without a value form, takes nothing off the stack.
TEST_F(Variables, PopValueReadsEveryItemType) {
  alignas(16) uint8_t stack[16] = {};
  const auto pop = [&](uint8_t type, RValue* out) { return static_cast<int>(VM_PopValue(out, type, stack) - stack); };
  struct Case {
    uint8_t type;
    std::function<void()> write;
    int size;
    uint32_t kind;
    double value;
  };
  const Case cases[] = {
      {D, [&] { vm::Store(stack, 2.5); }, 8, KIND_REAL, 2.5},
      {F, [&] { vm::Store(stack, 1.5f); }, 4, KIND_REAL, 1.5},
      {I, [&] { vm::Store<int32_t>(stack, -3); }, 4, KIND_REAL, -3},
      {L, [&] { vm::Store<int64_t>(stack, int64_t{1} << 40); }, 8, KIND_REAL, double(int64_t{1} << 40)},
      {B, [&] { vm::Store<int32_t>(stack, 5); }, 4, KIND_BOOL, 5},  // not reduced to 1
      {V, [&] { vm::StoreValue(stack, MakeReal(7)); }, 16, KIND_REAL, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.type});
    c.write();
    RValue v = MakeUnset();
    EXPECT_EQ(pop(c.type, &v), c.size);
    EXPECT_EQ(v.Kind(), c.kind);
    EXPECT_EQ(v.real, c.value);
  }

  RefString* record = RefString_Create("ab");
  vm::PutStringItem(stack, record);
  RValue text = MakeUnset();
  EXPECT_EQ(pop(S, &text), 4);
  ASSERT_EQ(text.Kind(), KIND_STRING);
  EXPECT_EQ(text.str, record);
  EXPECT_EQ(record->references, 1);
  RValue_Free(&text);

  vm::PutStringItem(stack, nullptr);
  RValue none = MakeUnset();
  EXPECT_EQ(pop(S, &none), 4);
  EXPECT_EQ(none.Kind(), KIND_STRING);
  EXPECT_EQ(none.str, nullptr);
  RValue_Free(&none);
  EXPECT_EQ(VMHandle_LiveCount(), 0);

  RValue undefined = MakeReal(1);
  EXPECT_EQ(pop(UNDEF, &undefined), 0);
  EXPECT_EQ(undefined.Kind(), KIND_UNDEFINED);
  for (uint8_t type : {uint8_t{DS}, uint8_t{DEL}, uint8_t{10}, uint8_t{14}, uint8_t{E}}) {
    RValue left = MakeReal(42);
    EXPECT_EQ(pop(type, &left), 0) << int{type};
    EXPECT_EQ(left.Kind(), KIND_REAL) << int{type};
    EXPECT_EQ(left.real, 42) << int{type};
  }
}

TEST_F(Variables, SwapFormOfPop) {
  Asm a;
  a.PushD(1).PushD(2).PopSwap(D, 2, 0).Conv(D, V).Ret(V);
  EXPECT_EQ(RunReal(a), 1);
  Asm dropped;
  dropped.PushD(1).PushD(2).PopSwap(D, 2, 2).Conv(D, V).Ret(V);
  EXPECT_EQ(RunReal(dropped), 2);
}

TEST_F(Variables, BranchesCountWordsFromTheBranchItself) {
  // sum = 0; i = 10; while (i > 0) { sum += i; i -= 1 }
  Asm a;
  auto top = a.NewLabel();
  auto done = a.NewLabel();
  a.PushD(0).Conv(D, V).PopSel(-7, 0).PushD(10).Conv(D, V).PopSel(-7, 1);
  a.Bind(top).PushSel(-7, 1).PushD(0).Set(GT, D, V).Bf(done);
  a.PushSel(-7, 0).PushSel(-7, 1).Bin(op::kAdd, V, V).PopSel(-7, 0);
  a.PushSel(-7, 1).PushD(1).Bin(op::kSub, D, V).PopSel(-7, 1).Jmp(top);
  a.Bind(done).PushSel(-7, 0).Ret(V);
  EXPECT_EQ(RunReal(a), 55);

  // bt pops its integer when it does not branch; a count of 1 is the next word.
  Asm b;
  auto taken = b.NewLabel();
  b.PushD(4).PushI(0).Bt(taken).BranchCount(op::kB, 1).Conv(D, V).Ret(V);
  b.Bind(taken).PopZ(D).PushD(99).Conv(D, V).Ret(V);
  EXPECT_EQ(RunReal(b), 4);
  EXPECT_EQ(OnlyError(), "");
}

TEST_F(Variables, BreakChecksAnArrayIndex) {
  struct Case {
    int32_t index;
    const char* error;
  };
  const Case cases[] = {{0, ""}, {31999, ""}, {32000, "Array index must be < 32000"}, {-1, "Array index must be +'ve"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Errors().clear();
    Asm a;
    a.PushInt(c.index).Break(0xFFFF).Conv(I, V).Ret(V);
    RValue r = Run(a);
    EXPECT_EQ(OnlyError(), c.error);
    if (!*c.error) {
      EXPECT_EQ(r.real, c.index);  // the index stays on the stack
    }
    RValue_Release(&r);
  }
  Asm other;
  other.PushD(3).Break(7).Conv(D, V).Ret(V);
  EXPECT_EQ(RunReal(other), 3);
}

// The handler numbers of the push, pop and branch instructions and the
// routines that stand at them; break (opcode byte 0xFF, handler 31) goes
// through the popz routine.
TEST(InstructionHandlers, PushPopAndBranchRoutinesStandAtTheirNumbers) {
  const struct {
    int handler;
    VMHandler routine;
    const char* name;
  } table[] = {{0, DoPush, "DoPush"},
               {1, DoPushLocal, "DoPushLocal"},
               {2, DoPushGlobal, "DoPushGlobal"},
               {3, DoPushBuiltin, "DoPushBuiltin"},
               {4, DoPushImmediate, "DoPushImmediate"},
               {5, DoPop, "DoPop"},
               {22, DoBranch, "DoBranch"},
               {23, DoBranchTrue, "DoBranchTrue"},
               {24, DoBranchFalse, "DoBranchFalse"},
               {31, DoPopNull, "DoPopNull"}};
  for (const auto& row : table) EXPECT_EQ(VM_HandlerTable[row.handler], row.routine) << row.handler << " " << row.name;
}

TEST_F(Variables, BreakpointsStopAndRunTheCoveredInstruction) {
  Asm a;
  a.PushD(2).Conv(D, V).Ret(V);
  auto code = MakeCode(a, "bp");
  uint8_t* convAt = code->vmBuffer->bytes.data() + 12;
  VM_AddBreakpoint(convAt);
  VM_ArmBreakpoints();
  uint32_t armed;
  std::memcpy(&armed, convAt, 4);
  EXPECT_EQ(armed, 0xFFFF0000u);
  RValue result = MakeUnset();
  VM::Exec(code.get(), self.AsInstance(), other.AsInstance(), &result, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_EQ(result.real, 2);
  VM_DisarmBreakpoints();
  uint32_t restored;
  std::memcpy(&restored, convAt, 4);
  EXPECT_EQ(restored, Word(op::kConv, D, V, 0));
  VM_ClearBreakpoints();
}

// The delete form on a local of an enclosing function: a local held by
// name answers whether it holds undefined and stays as it is; a name the
// chain of locals does not hold is a failed store.
TEST_F(Variables, DeletingAnOuterLocalByName) {
  g_VMGame.objectModel.enabled = true;
  const auto ref = [](int32_t slot) { return kNoIndex | kSelectorInWord | uint32_t(kVarBase + slot); };
  constexpr uint8_t kDeleteForm = 8, kUndefinedForm = 9;
  struct Case {
    double stored;  // the value the local holds before the delete; NaN: undefined
    bool answer;
  };
  for (const Case& c : {Case{5, false}, Case{std::nan(""), true}}) {
    SCOPED_TRACE(c.stored);
    Errors().clear();
    Asm a;
    a.PopVar(V, kUndefinedForm, ref(10), -12);  // a named local holding undefined
    if (!std::isnan(c.stored)) a.PushD(c.stored).Conv(D, V).PopSel(-12, 10);
    a.PopVar(V, kDeleteForm, ref(10), -12).PopSel(-7, 1).PushSel(-12, 10).Ret(V);
    RValue kept = Run(a);
    EXPECT_EQ(OnlyError(), "");
    if (std::isnan(c.stored)) {
      EXPECT_EQ(kept.Kind(), KIND_UNDEFINED);
    } else {
      EXPECT_EQ(kept.real, c.stored) << "the local is not removed";
    }
    RValue_Release(&kept);

    Asm answer;
    answer.PopVar(V, kUndefinedForm, ref(10), -12);
    if (!std::isnan(c.stored)) answer.PushD(c.stored).Conv(D, V).PopSel(-12, 10);
    answer.PopVar(V, kDeleteForm, ref(10), -12).Ret(V);
    RValue r = Run(answer);
    EXPECT_EQ(r.Kind(), KIND_BOOL);
    EXPECT_EQ(r.real, c.answer ? 1.0 : 0.0);
    RValue_Release(&r);
  }

  Errors().clear();
  Asm missing;
  missing.PopVar(V, kDeleteForm, ref(11), -12).Exit();
  RValue r = Run(missing);
  EXPECT_NE(OnlyError().find("Pop :: Execution Error - Variable set failed"), std::string::npos) << OnlyError();
  RValue_Release(&r);
}

// The undefined form stores undefined only into a local of the running
// function; through any other selector its value is the unset one, whose
// store the object model refuses with a ReferenceError.
TEST_F(Variables, TheUndefinedFormOutsideOuterLocalsIsARefusedStore) {
  g_VMGame.objectModel.enabled = true;
  constexpr uint8_t kUndefinedForm = 9;
  const uint32_t ref = kNoIndex | kSelectorInWord | uint32_t(kVarBase + 0);
  for (int16_t selector : {-7, -11, -13}) {
    SCOPED_TRACE(selector);
    Errors().clear();
    g_VMGame.exception.pending = false;
    Asm a;
    a.PopVar(V, kUndefinedForm, ref, selector).Exit();
    RValue r = Run(a);
    RValue_Release(&r);
    EXPECT_EQ(OnlyError(), "ReferenceError: Attempting to set variable hp to an invalid value");
  }
  g_VMGame.exception.pending = false;
}

// The refused store names the variable as its reference's selector names it:
// a local by the code's local names, a scope name by the instance names.
TEST_F(Variables, TheRefusedUnsetStoreNamesTheVariableByItsSelector) {
  g_VMGame.objectModel.enabled = true;
  Code_Variable_AllocNames(0, 1, 1);
  Code_Variable_SetVariName("hp", kVariKindInstance, 0);
  Code_Variable_SetLocalNames("test_code", {"mine"});
  constexpr uint8_t kUndefinedForm = 9;
  const uint32_t ref = kNoIndex | kSelectorInWord | uint32_t(kVarBase + 0);
  struct Case {
    int16_t selector;
    const char* name;
  };
  for (const Case& c : {Case{-7, "mine"}, Case{-11, "hp"}}) {
    SCOPED_TRACE(c.selector);
    Errors().clear();
    g_VMGame.exception.pending = false;
    Asm a;
    a.PopVar(V, kUndefinedForm, ref, c.selector).Exit();
    RValue r = Run(a);
    RValue_Release(&r);
    EXPECT_EQ(OnlyError(),
              std::string("ReferenceError: Attempting to set variable ") + c.name + " to an invalid value");
  }
  g_VMGame.exception.pending = false;
  Code_Variable_FreeNames();
}

// A local of an enclosing function that no locals object of the chain holds
// is a failed read, and an index past an outer local's array is the index
// fault; neither reads as a value.
TEST_F(Variables, AnOuterLocalThatIsNowhereIsAFailedRead) {
  g_VMGame.objectModel.enabled = true;
  Asm missing;
  missing.PushSel(-12, 11).Ret(V);
  RValue r = Run(missing);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), std::string("Push :: Execution Error - Variable Get -12.") +
                             Code_Variable_GetName("test_code", -12, kVarBase + 11) + "(100011, -2147483648)");

  // A slot the running locals object has but no one assigned reads as
  // nothing (the unset value), without a fault.
  Errors().clear();
  Asm unassigned;
  unassigned.PushSel(-12, 2).Ret(V);
  r = Run(unassigned);
  EXPECT_EQ(OnlyError(), "");
  EXPECT_EQ(r.Kind(), KIND_UNSET);
  RValue_Release(&r);

  Errors().clear();
  const uint32_t withIndex = kSelectorInWord | uint32_t(kVarBase + 1);
  Asm indexed;
  indexed.PushD(7).Conv(D, V).PushI(3).PopVar(V, V, withIndex, -7);  // arr[3] = 7, a local
  indexed.PushI(10).PushVar(withIndex, -12).Ret(V);                  // arr[10] through the chain
  r = Run(indexed);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "Push :: Execution Error - Variable Index [0,10] out of range [1,4] - -12.arr(100001,10)");
}

// A name along the scope chain read with an index past its array is the
// index fault, not a value, unless an object further along holds the name.
TEST_F(Variables, AScopeNameReadPastItsArrayIsTheIndexFault) {
  g_VMGame.objectModel.enabled = true;
  g_VMGame.objectModel.scopeChainHead = VM_NewObject(4);
  const uint32_t withIndex = kSelectorInWord | uint32_t(kVarBase + 1);
  Asm a;
  a.PushD(7).Conv(D, V).PushI(3).PopVar(V, V, withIndex, -11);  // arr[3] = 7 in the chain's head
  a.PushI(3).PushVar(withIndex, -11).Ret(V);
  EXPECT_EQ(RunReal(a), 7);
  EXPECT_EQ(OnlyError(), "");

  Asm past;
  past.PushI(10).PushVar(withIndex, -11).Ret(V);
  RValue r = Run(past);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "Push :: Execution Error - Variable Index [0,10] out of range [1,4] - -11.arr(100001,10)");

  // An object further along the chain whose array reaches the index answers.
  Errors().clear();
  VXObjectBase* next = VM_NewObject(4);
  const RValue eleven = MakeReal(11);
  RValue_SetElement(&next->slots[1], &eleven, 10);
  g_VMGame.objectModel.scopeChainHead->objectModelWord = static_cast<uint32_t>(next->tableIndex + 1);
  EXPECT_EQ(RunReal(past), 11);
  EXPECT_EQ(OnlyError(), "");
  g_VMGame.objectModel.scopeChainHead = nullptr;
}

// A store with an index no array can take (a negative one) through the
// scope chain or an enclosing function's local is the index fault, as it is
// for a local of the running function: the element is not stored.
TEST_F(Variables, AnOuterStoreAtANegativeIndexIsTheIndexFault) {
  g_VMGame.objectModel.enabled = true;
  g_VMGame.objectModel.scopeChainHead = VM_NewObject(4);
  const uint32_t withIndex = kSelectorInWord | uint32_t(kVarBase + 1);
  for (const int16_t selector : {-7, -11, -12}) {
    SCOPED_TRACE(selector);
    Errors().clear();
    Asm a;
    // arr[3] = 7 (a local through -7, which -12 then finds as the running
    // function's own)
    a.PushD(7).Conv(D, V).PushI(3).PopVar(V, V, withIndex, selector == -12 ? -7 : selector);
    a.PushD(9).Conv(D, V).PushI(-1).PopVar(V, V, withIndex, selector);  // arr[-1] = 9
    a.PushI(3).PushVar(withIndex, selector).Ret(V);
    RValue r = Run(a);
    RValue_Release(&r);
    EXPECT_EQ(OnlyError(), "Pop :: Execution Error - Variable Index [0,-1] out of range [1,4] - " +
                               std::to_string(selector) + ".arr(100001,-1)");
  }
  g_VMGame.objectModel.scopeChainHead = nullptr;
}

// A name stored along the scope chain with an index stores that element: a
// name new to the chain's head becomes an array, and a name an object's named
// list holds takes the element and keeps its attributes.
TEST_F(ObjectModelVariables, AScopeNameStoredWithAnIndexStoresTheElement) {
  using namespace js;
  VXObjectBase* head = NewObject(R().objectProto, "Object");
  g_VMGame.objectModel.scopeChainHead = head;
  const uint32_t withIndex = kSelectorInWord | uint32_t(kVarBase + 1);
  auto element = [&](int32_t index) {
    RValue out = MakeUndefined();
    RValue* held = OwnProperty(head, "arr");
    const double v = held && RValue_GetElement(&out, held, index) ? out.real : -1;
    RValue_Free(&out);
    return v;
  };
  Asm first;
  first.PushD(7).Conv(D, V).PushI(3).PopVar(V, V, withIndex, -11).Exit();  // arr[3] = 7, a new name
  RValue r = Run(first);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "");
  ASSERT_NE(OwnProperty(head, "arr"), nullptr);
  EXPECT_EQ(OwnProperty(head, "arr")->Kind(), KIND_ARRAY);
  EXPECT_EQ(OwnProperty(head, "arr")->flags & kAllAttributes, kAllAttributes);
  EXPECT_EQ(element(3), 7);

  OwnProperty(head, "arr")->flags = kWritable | kConfigurable;
  Asm second;
  second.PushD(5).Conv(D, V).PushI(1).PopVar(V, V, withIndex, -11).Exit();  // arr[1] = 5, the held name
  r = Run(second);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "");
  EXPECT_EQ(element(1), 5);
  EXPECT_EQ(element(3), 7);
  EXPECT_EQ(OwnProperty(head, "arr")->flags & kAllAttributes, kWritable | kConfigurable);
}

// A getter that answers the object it ran on.
BUILTIN_ROUTINE(TReceiver) {
  (void)other, (void)argc, (void)args;
  RValue_Free(result);
  *result = js::ObjectValue(js::ThisObject(self));
}

// A fixed slot along the scope chain that holds an accessor (a name defined
// with a getter and a setter on an object that keeps it in its slot) runs
// the accessor: its getter on the object that holds it for a read, its
// setter for a store, which leaves the accessor in place.
TEST_F(ObjectModelVariables, AScopeSlotHoldingAnAccessorRunsIt) {
  using namespace js;
  VXObjectBase* head = VM_NewObject(4);
  VXObjectBase* accessor = VXObjectBase::Allocate(2, KIND_UNSET);
  accessor->kind = kObjectKindAccessor;
  accessor->slots[0] = ObjectValue(NewNativeFunction(TReceiver, 0));
  accessor->slots[1] = ObjectValue(NewNativeFunction(TRecord, 1));
  head->slots[0] = ObjectValue(accessor);
  head->slots[0].flags = kAllAttributes;
  g_VMGame.objectModel.scopeChainHead = head;
  const uint32_t at = kNoIndex | kSelectorInWord | uint32_t(kVarBase + 0);

  Asm read;
  read.PushVar(at, -11).Ret(V);
  RValue r = Run(read);
  EXPECT_EQ(OnlyError(), "");
  ASSERT_EQ(r.Kind(), KIND_OBJECT);
  EXPECT_EQ(r.obj, head) << "the getter ran on the head";

  Asm store;
  store.PushD(9).Conv(D, V).PopVar(V, V, at, -11).Exit();
  r = Run(store);
  RValue_Release(&r);
  EXPECT_EQ(OnlyError(), "");
  ASSERT_EQ(Recorded().size(), 1u) << "the setter ran";
  EXPECT_EQ(Recorded()[0].real, 9);
  EXPECT_TRUE(IsAccessor(&head->slots[0]));
  g_VMGame.objectModel.scopeChainHead = nullptr;
}


// A property read by name runs an accessor on the object that holds it: an
// own getter on the object read, an inherited one on the prototype where it
// was found.
TEST_F(ObjectModelVariables, AGetterReadByNameRunsOnTheObjectThatHoldsIt) {
  using namespace js;
  VXObjectBase* proto = NewObject(R().objectProto, "Object");
  VXObjectBase* o = NewObject(proto, "Object");
  VXObjectBase* accessor = VXObjectBase::Allocate(2, KIND_UNSET);
  accessor->kind = kObjectKindAccessor;
  accessor->slots[0] = ObjectValue(NewNativeFunction(TReceiver, 0));
  Define(proto, "hp", ObjectValue(accessor), kAllAttributes);  // inherited
  Define(o, "speed", ObjectValue(accessor), kAllAttributes);   // own
  self.slots[1] = ObjectValue(o);
  for (const auto& [slot, receiver] : {std::pair{0, proto}, std::pair{2, o}}) {
    SCOPED_TRACE(slot);
    Asm a;
    a.PushSelf(1).PushSel(-9, slot).Ret(V);
    RValue r = Run(a);
    EXPECT_EQ(OnlyError(), "");
    ASSERT_EQ(r.Kind(), KIND_OBJECT);
    EXPECT_EQ(r.obj, receiver);
  }
}

// A store by name goes to the object's own property: an inherited accessor
// is shadowed by a new own property (none on an object that takes no more),
// and on an object that takes no more a name a prototype holds as a writable
// value becomes an own undefined property.
TEST_F(ObjectModelVariables, AStoreByNameGoesToTheObjectsOwnProperty) {
  using namespace js;
  VXObjectBase* proto = NewObject(R().objectProto, "Object");
  VXObjectBase* accessor = VXObjectBase::Allocate(2, KIND_UNSET);
  accessor->kind = kObjectKindAccessor;
  accessor->slots[1] = ObjectValue(NewNativeFunction(TRecord, 1));  // the setter records what it is given
  Define(proto, "hp", ObjectValue(accessor), kAllAttributes);
  Define(proto, "speed", MakeReal(1), kAllAttributes);
  struct Case {
    int32_t slot;
    bool extensible;
    int expectKind;  // the own property's kind after the store; -1: none
  };
  for (const Case& c :
       {Case{0, true, KIND_REAL}, Case{0, false, -1}, Case{2, false, KIND_UNDEFINED}, Case{2, true, KIND_REAL}}) {
    SCOPED_TRACE(testing::Message() << c.slot << " " << c.extensible);
    VXObjectBase* o = NewObject(proto, "Object");
    if (!c.extensible) Define(o, "[[Extensible]]", MakeReal(0), 0);
    self.slots[1] = ObjectValue(o);
    Asm a;
    a.PushD(9).Conv(D, V).PushSelf(1).PopVar(V, V, kNoIndex | kSelectorInWord | uint32_t(kVarBase + c.slot), -9);
    a.Exit();
    RValue r = Run(a);
    RValue_Release(&r);
    EXPECT_EQ(OnlyError(), "");
    EXPECT_TRUE(Recorded().empty()) << "the inherited setter ran";
    for (RValue& v : Recorded()) RValue_Release(&v);
    Recorded().clear();
    const RValue* own = OwnProperty(o, c.slot == 0 ? "hp" : "speed");
    if (c.expectKind < 0) {
      EXPECT_EQ(own, nullptr);
    } else {
      EXPECT_NE(own, nullptr);
      if (!own) continue;
      EXPECT_EQ(static_cast<int>(own->Kind()), c.expectKind);
      if (c.expectKind == KIND_REAL) {
        EXPECT_EQ(own->real, 9);
        EXPECT_EQ(own->flags & kAllAttributes, kAllAttributes);
      }
    }
  }
  // An own property holding undefined is a set one: a writable one takes the
  // value and keeps its attributes when the general check allows the store.
  // That check looks past the undefined one: the nearest prototype holding
  // the name with a data value decides by its writable bit; without one (or
  // with an accessor there) whether the object takes new properties does.
  enum Inherited { kNothing, kReadOnlyValue, kWritableValue, kAccessor };
  struct OwnCase {
    Inherited inherited;
    bool extensible;
    bool stored;
  };
  for (const OwnCase& c :
       {OwnCase{kNothing, true, true}, OwnCase{kNothing, false, false}, OwnCase{kReadOnlyValue, true, false},
        OwnCase{kReadOnlyValue, false, false}, OwnCase{kWritableValue, true, true},
        OwnCase{kWritableValue, false, true}, OwnCase{kAccessor, true, true}, OwnCase{kAccessor, false, false}}) {
    SCOPED_TRACE(testing::Message() << "inherited " << c.inherited << ", extensible " << c.extensible);
    VXObjectBase* base = NewObject(R().objectProto, "Object");
    if (c.inherited == kReadOnlyValue) Define(base, "arr", MakeReal(1), kEnumerable);
    if (c.inherited == kWritableValue) Define(base, "arr", MakeReal(1), kAllAttributes);
    if (c.inherited == kAccessor) Define(base, "arr", ObjectValue(accessor), kAllAttributes);
    VXObjectBase* o = NewObject(base, "Object");
    Define(o, "arr", MakeUndefined(), kWritable | kConfigurable);
    if (!c.extensible) Define(o, "[[Extensible]]", MakeReal(0), 0);
    self.slots[1] = ObjectValue(o);
    Asm a;
    a.PushD(9).Conv(D, V).PushSelf(1).PopVar(V, V, kNoIndex | kSelectorInWord | uint32_t(kVarBase + 1), -9);
    a.Exit();
    RValue r = Run(a);
    RValue_Release(&r);
    EXPECT_EQ(OnlyError(), "");
    EXPECT_TRUE(Recorded().empty()) << "the inherited setter ran";
    for (RValue& v : Recorded()) RValue_Release(&v);
    Recorded().clear();
    const RValue* own = OwnProperty(o, "arr");
    ASSERT_NE(own, nullptr);
    if (c.stored) {
      EXPECT_EQ(own->Kind(), KIND_REAL);
      EXPECT_EQ(own->real, 9);
      EXPECT_EQ(own->flags & kAllAttributes, kWritable | kConfigurable);
    } else {
      EXPECT_EQ(own->Kind(), KIND_UNDEFINED);
    }
  }
}

// pop.v.d to a property of an object on the stack: the .d value beneath the
// object is read as a real and stored.
TEST_F(ObjectModelVariables, APropertyStoreReadsItsValueByTheSecondType) {
  using namespace js;
  VXObjectBase* o = NewObject(R().objectProto, "Object");
  self.slots[1] = ObjectValue(o);
  Asm a;
  a.PushD(9).PushSelf(1).PopVar(V, D, kNoIndex | kSelectorInWord | uint32_t(kVarBase + 2), -9);
  a.PushD(7).Conv(D, V).Ret(V);
  EXPECT_EQ(RunReal(a), 7);
  EXPECT_EQ(OnlyError(), "");
  const RValue* own = OwnProperty(o, "speed");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Kind(), KIND_REAL);
  EXPECT_EQ(own->real, 9);
}

// A property read by name with an array index reads that element of the
// property's value, and indexing a value that is no array is the runtime
// error; a keyed read takes the whole property and uses no index.
TEST_F(ObjectModelVariables, APropertyReadByNameIndexesItsValueAndAKeyedReadDoesNot) {
  using namespace js;
  VXObjectBase* o = NewObject(R().objectProto, "Object");
  RValue list = MakeUndefined();
  const RValue five = MakeReal(5);
  RValue_SetElement(&list, &five, 1);  // [0, 5]
  Define(o, "arr", list, kAllAttributes);
  RValue_Free(&list);
  Define(o, "hp", MakeReal(3), kAllAttributes);
  self.slots[1] = ObjectValue(o);
  const uint32_t arrAt = kSelectorInWord | uint32_t(kVarBase + 1);
  const uint32_t hpAt = kSelectorInWord | uint32_t(kVarBase + 0);

  Asm named;
  named.PushSelf(1).PushI(1).PushVar(arrAt, -9).Ret(V);  // o.arr[1]
  EXPECT_EQ(RunReal(named), 5);
  EXPECT_EQ(OnlyError(), "");

  Asm notArray;
  notArray.PushSelf(1).PushI(1).PushVar(hpAt, -9).Ret(V);  // o.hp[1]
  const RuntimeErrorState outer = g_ErrorState;
  g_ErrorState.capture = true;
  g_ErrorState.failed = false;
  g_ErrorState.capturedText.clear();
  RValue r = Run(notArray);
  RValue_Release(&r);
  const std::string captured = g_ErrorState.capturedText;
  g_ErrorState = outer;
  EXPECT_NE(captured.find("trying to index a variable which is not an array"), std::string::npos) << captured;

  Errors().clear();
  strings = {"arr"};
  Asm keyed;
  keyed.PushS(0).Conv(S, V).PushSelf(1).PushI(1).PushVar(arrAt, -10).Ret(V);  // o["arr"] with an index
  r = Run(keyed);
  EXPECT_EQ(OnlyError(), "");
  EXPECT_EQ(r.Kind(), KIND_ARRAY) << "the whole property";
  RValue_Release(&r);
}

// A keyed read of an array reads its own properties only: a number key (a
// real or an integer) its element, undefined for one that is no element; a
// text key the named property of that text, or the element the text names.
// A text key that names neither is a failed read that stops the run.
TEST_F(ObjectModelVariables, AKeyedReadOfAnArrayReadsItsOwnPropertiesOnly) {
  using namespace js;
  VXObjectBase* arr = NewArray(0);
  for (uint32_t i = 0; i < 3; ++i) {
    const RValue v = MakeReal(10.0 * (i + 1));
    ArraySet(arr, i, &v);
  }
  RValue tag = MakeUndefined();
  RValue_SetString(&tag, "x");
  Define(arr, "tag", tag, kAllAttributes);
  RValue_Free(&tag);
  self.slots[1] = ObjectValue(arr);
  strings = {"tag", "1", "push", "7"};
  const uint32_t at = kNoIndex | kSelectorInWord | uint32_t(kVarBase + 0);
  const std::string failed = std::string("Push :: Execution Error - Variable Get -10.") +
                             Code_Variable_GetName("test_code", -10, kVarBase + 0) + "(100000, -2147483648)";
  struct Case {
    const char* what;
    std::function<void(Asm&)> key;
    double element;  // NaN: undefined
    const char* text;
    bool fails;
  };
  const double none = std::nan("");
  const Case cases[] = {
      {"a real within the elements", [](Asm& a) { a.PushD(1).Conv(D, V); }, 20, nullptr, false},
      {"an integer within the elements", [](Asm& a) { a.PushI(2).Conv(I, V); }, 30, nullptr, false},
      {"a fraction", [](Asm& a) { a.PushD(1.5).Conv(D, V); }, none, nullptr, false},
      {"a real past the elements", [](Asm& a) { a.PushD(5).Conv(D, V); }, none, nullptr, false},
      {"the text of a named property", [](Asm& a) { a.PushS(0).Conv(S, V); }, none, "x", false},
      {"the text of an element", [](Asm& a) { a.PushS(1).Conv(S, V); }, 20, nullptr, false},
      {"the text of a prototype's method", [](Asm& a) { a.PushS(2).Conv(S, V); }, none, nullptr, true},
      {"the text of an index past the elements", [](Asm& a) { a.PushS(3).Conv(S, V); }, none, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Errors().clear();
    Asm read;
    c.key(read);
    read.PushSelf(1).PushVar(at, -10).Ret(V);
    RValue r = Run(read);
    if (c.fails) {
      EXPECT_EQ(OnlyError(), failed);
    } else {
      EXPECT_EQ(OnlyError(), "");
      if (c.text) {
        ASSERT_EQ(r.Kind(), KIND_STRING);
        EXPECT_STREQ(RValue_GetText(&r), c.text);
      } else if (std::isnan(c.element)) {
        EXPECT_EQ(r.Kind(), KIND_UNDEFINED);
      } else {
        ASSERT_EQ(r.Kind(), KIND_REAL);
        EXPECT_EQ(r.real, c.element);
      }
    }
    RValue_Release(&r);
  }
}

// The read of a property of undefined names its variable by the read's own
// selector: a named read by the instance names, a keyed read by none (its
// key is on the stack).
TEST_F(ObjectModelVariables, AnUnresolvedObjectIsNamedByTheReadsSelector) {
  Code_Variable_AllocNames(0, 1);
  Code_Variable_SetVariName("hp", kVariKindInstance, 0);
  self.slots[1] = MakeUndefined();
  strings = {"k"};
  const uint32_t at = kNoIndex | kSelectorInWord | uint32_t(kVarBase + 0);
  Asm named;
  named.PushSelf(1).PushVar(at, -9).Ret(V);
  Asm keyed;
  keyed.PushS(0).Conv(S, V).PushSelf(1).PushVar(at, -10).Ret(V);
  struct Case {
    Asm* code;
    const char* name;
  };
  for (const Case& c : {Case{&named, "hp"}, Case{&keyed, "<unknown variable>"}}) {
    SCOPED_TRACE(c.name);
    Errors().clear();
    g_VMGame.exception.pending = false;
    RValue r = Run(*c.code);
    RValue_Release(&r);
    EXPECT_EQ(OnlyError(), std::string("Unable to find a handler for exception TypeError: Variable <unknown_object>.") +
                               c.name + "(100000, -2147483648) cannot be resolved.");
  }
  g_VMGame.exception.pending = false;
  Code_Variable_FreeNames();
}

// delete of a name along the scope chain removes a configurable one and
// answers true, keeps a non-configurable one and answers false, and answers
// true for a name the chain does not hold.
TEST_F(ObjectModelVariables, DeletingAScopeNameRemovesItWhenItIsConfigurable) {
  using namespace js;
  constexpr uint8_t kDeleteForm = 8;
  const uint32_t ref = kNoIndex | kSelectorInWord | uint32_t(kVarBase + 0);  // "hp"
  struct Case {
    bool held;
    uint32_t attributes;
    bool answer, kept;
  };
  for (const Case& c : {Case{true, kAllAttributes, true, false}, Case{true, kWritable | kEnumerable, false, true},
                        Case{false, 0, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.held << " " << c.attributes);
    Errors().clear();
    VXObjectBase* head = NewObject(R().objectProto, "Object");
    g_VMGame.objectModel.scopeChainHead = head;
    if (c.held) Define(head, "hp", MakeReal(3), c.attributes);
    Asm a;
    a.PopVar(V, kDeleteForm, ref, -11).Ret(V);
    RValue r = Run(a);
    EXPECT_EQ(OnlyError(), "");
    EXPECT_EQ(r.Kind(), KIND_BOOL);
    EXPECT_EQ(r.real, c.answer ? 1.0 : 0.0);
    EXPECT_EQ(OwnProperty(head, "hp") != nullptr, c.kept);
    RValue_Release(&r);
  }
}

// The delete form elsewhere: a local of the running function (-7) answers
// whether it holds undefined and keeps its value, an argument (-13) answers
// false, a property of no object (-9) answers the real 0, and a property of
// an unset value is the ReferenceError.
TEST_F(ObjectModelVariables, TheDeleteFormOfLocalsArgumentsAndNonObjects) {
  constexpr uint8_t kDeleteForm = 8, kUndefinedForm = 9;
  const auto ref = [](int32_t id) { return kNoIndex | kSelectorInWord | uint32_t(id); };
  struct Case {
    const char* what;
    std::function<void(Asm&)> program;
    uint32_t kind;
    double answer;
    const char* error;
  };
  const Case cases[] = {
      {"a local holding undefined",
       [&](Asm& a) {
         a.PopVar(V, kUndefinedForm, ref(kVarBase + 1), -12).PopVar(V, kDeleteForm, ref(kVarBase + 1), -7);
       },
       KIND_BOOL, 1, ""},
      {"a local holding 5, which it keeps",
       [&](Asm& a) {
         a.PushD(5).Conv(D, V).PopSel(-7, 1).PopVar(V, kDeleteForm, ref(kVarBase + 1), -7).PopZ(V).PushSel(-7, 1);
       },
       KIND_REAL, 5, ""},
      {"an argument", [&](Asm& a) { a.PopVar(V, kDeleteForm, ref(0), -13); }, KIND_BOOL, 0, ""},
      {"a property of a number", [&](Asm& a) { a.PushD(1).Conv(D, V).PopVar(V, kDeleteForm, ref(kVarBase + 0), -9); },
       KIND_REAL, 0, ""},
      {"a property of an unset value", [&](Asm& a) { a.PushSel(-14, 0).PopVar(V, kDeleteForm, ref(kVarBase + 0), -9); },
       KIND_UNSET, 0, "Unable to find a handler for exception ReferenceError: Cannot find variable to delete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Errors().clear();
    g_VMGame.exception.pending = false;
    Asm a;
    c.program(a);
    a.Ret(V);
    RValue r = Run(a);
    EXPECT_EQ(OnlyError(), c.error);
    if (c.kind != KIND_UNSET) {
      EXPECT_EQ(r.Kind(), c.kind);
      EXPECT_EQ(r.real, c.answer);
    }
    RValue_Release(&r);
  }
  g_VMGame.exception.pending = false;
}

// A scope name that no object of the chain holds, a local never assigned
// and an argument past those passed are pushed unset, without a fault; a
// store of that value is refused with a ReferenceError naming the variable.
TEST_F(ObjectModelVariables, AnAbsentNameOrUnsetLocalOrArgumentIsPushedUnset) {
  using namespace js;
  g_VMGame.objectModel.scopeChainHead = NewObject(R().objectProto, "Object");
  const int32_t absent = Code_Variable_FindAlloc("t_absent");
  struct Case {
    const char* what;
    int16_t selector;
    uint32_t ref;
  };
  const Case cases[] = {
      {"a scope name that is nowhere", -11, kNoIndex | kSelectorInWord | uint32_t(absent)},
      {"a local never assigned", -12, kNoIndex | kSelectorInWord | uint32_t(kVarBase + 2)},
      {"an argument past those passed", -13, kNoIndex | kSelectorInWord | uint32_t{3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RValue passed = MakeReal(4);
    Errors().clear();
    Asm read;
    read.PushVar(c.ref, c.selector).Ret(V);
    RValue r = Run(read, MakeUnset(), 1, &passed);
    EXPECT_EQ(OnlyError(), "");
    EXPECT_EQ(r.Kind(), KIND_UNSET);
    RValue_Release(&r);

    Errors().clear();
    g_VMGame.exception.pending = false;
    Asm store;
    store.PushVar(c.ref, c.selector).PopSel(-7, 1).Exit();
    r = Run(store, MakeUnset(), 1, &passed);
    RValue_Release(&r);
    EXPECT_EQ(OnlyError(), std::string("Unable to find a handler for exception ReferenceError: Attempting to "
                                       "set variable ") +
                               Code_Variable_GetName("test_code", -7, kVarBase + 1) + " to an invalid value");
    g_VMGame.exception.pending = false;
  }
}

// An argument of an enclosing function that the chain of locals does not
// reach is the interpreter's error, for a read and for a store; the
// argument id holds the depth in its high byte and the index in its low one.
TEST_F(ObjectModelVariables, AnArgumentScopePastTheChainOfLocalsIsReported) {
  const uint32_t ref = kNoIndex | kSelectorInWord | uint32_t{(2 << 8) | 1};
  Asm read;
  read.PushVar(ref, -13).Ret(V);
  RValue r = Run(read);
  EXPECT_EQ(OnlyError(), "Unable to find any instance for argument scope '1 / 2'");
  RValue_Release(&r);
  Errors().clear();
  Asm store;
  store.PushD(1).Conv(D, V).PopVar(V, V, ref, -13).Exit();
  r = Run(store);
  EXPECT_EQ(OnlyError(), "Unable to find any instance for argument scope '1 / 2'");
  RValue_Release(&r);
}

// A bare name of a built-in function that no object of the scope chain
// holds reads as a function object that calls the built-in.
TEST_F(ObjectModelVariables, ABareBuiltinNameReadsAsAFunctionObject) {
  using namespace js;
  g_VMGame.objectModel.scopeChainHead = NewObject(R().objectProto, "Object");
  const int32_t id = Code_Variable_FindAlloc("t_sum");
  Asm a;
  a.PushVar(kNoIndex | kSelectorInWord | uint32_t(id), -11).Ret(V);
  RValue r = Run(a);
  EXPECT_EQ(OnlyError(), "");
  ASSERT_TRUE(IsObject(&r));
  const RValue* native = OwnProperty(r.obj, "[[Call_Cpp]]");
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(native->ptr, reinterpret_cast<void*>(TSum));
  RValue_Release(&r);
}

// Without the object model its selectors have no scope chain or objects to
// work on: a read or a store through one is the interpreter's error, and the
// object items the reference takes are released.
TEST_F(Variables, ObjectModelSelectorsWithoutTheObjectModelAreRefused) {
  const uint32_t ref = kNoIndex | kSelectorInWord | uint32_t(kVarBase + 0);
  Asm read;
  read.PushD(1).Conv(D, V).PushVar(ref, -9).Ret(V);
  RValue r = Run(read);
  EXPECT_EQ(OnlyError(), "push.v with selector -9 needs the script object model, which is not available");
  RValue_Release(&r);
  Errors().clear();
  Asm store;
  store.PushD(1).Conv(D, V).PopVar(V, V, ref, -11).Exit();
  r = Run(store);
  EXPECT_EQ(OnlyError(), "pop.v with selector -11 needs the script object model, which is not available");
  RValue_Release(&r);
}

// delete of an enclosing function's local held in a configurable slot, with
// an index, empties that element and keeps the rest of the array.
TEST_F(ObjectModelVariables, DeletingAnOuterLocalElementEmptiesOnlyThatElement) {
  constexpr uint8_t kDeleteForm = 8;
  VXObjectBase* locals = VM_NewObject(4);
  for (int32_t i = 0; i < 3; ++i) {
    const RValue v = MakeReal(i + 1);
    RValue_SetElement(&locals->slots[1], &v, i);
  }
  locals->slots[1].flags = js::kAllAttributes;
  Asm a;
  a.PushI(1).PopVar(V, kDeleteForm, kSelectorInWord | uint32_t(kVarBase + 1), -12).Ret(V);
  auto code = MakeCode(a, "test_code");
  RValue r = MakeUnset();
  VM::Exec(code.get(), self.AsInstance(), other.AsInstance(), &r, locals, 0, nullptr, 0, nullptr);
  EXPECT_EQ(OnlyError(), "");
  EXPECT_EQ(r.Kind(), KIND_BOOL);
  EXPECT_EQ(r.real, 1.0);
  ASSERT_EQ(locals->slots[1].Kind(), KIND_ARRAY);
  RValue element = MakeUnset();
  ASSERT_TRUE(RValue_GetElement(&element, &locals->slots[1], 1));
  EXPECT_EQ(element.Kind(), KIND_UNDEFINED);
  ASSERT_TRUE(RValue_GetElement(&element, &locals->slots[1], 2));
  EXPECT_EQ(element.real, 3.0);
  RValue_Release(&r);
}

// delete of a name along the scope chain with an index empties only that
// element of the slot's array when the slot is configurable; a slot that is
// not keeps the element and answers false.
TEST_F(ObjectModelVariables, DeletingAScopeNameElementEmptiesOnlyThatElement) {
  constexpr uint8_t kDeleteForm = 8;
  // The package's variable chunk names the instance slots, as a game's does.
  Code_Variable_AllocNames(0, 3);
  Code_Variable_SetVariName("hp", kVariKindInstance, 0);
  Code_Variable_SetVariName("arr", kVariKindInstance, 1);
  Code_Variable_SetVariName("speed", kVariKindInstance, 2);
  for (const bool configurable : {true, false}) {
    SCOPED_TRACE(configurable);
    Errors().clear();
    VXObjectBase* head = VM_NewObject(4);
    g_VMGame.objectModel.scopeChainHead = head;
    for (int32_t i = 0; i < 3; ++i) {
      const RValue v = MakeReal(i + 1);
      RValue_SetElement(&head->slots[1], &v, i);
    }
    head->slots[1].flags = configurable ? js::kAllAttributes : js::kWritable | js::kEnumerable;
    Asm a;
    a.PushI(1).PopVar(V, kDeleteForm, kSelectorInWord | uint32_t(kVarBase + 1), -11).Ret(V);
    RValue r = Run(a);
    EXPECT_EQ(OnlyError(), "");
    EXPECT_EQ(r.Kind(), KIND_BOOL);
    EXPECT_EQ(r.real, configurable ? 1.0 : 0.0);
    ASSERT_EQ(head->slots[1].Kind(), KIND_ARRAY);
    RValue element = MakeUnset();
    ASSERT_TRUE(RValue_GetElement(&element, &head->slots[1], 1));
    if (configurable) {
      EXPECT_EQ(element.Kind(), KIND_UNSET);
    } else {
      EXPECT_EQ(element.real, 2.0);
    }
    ASSERT_TRUE(RValue_GetElement(&element, &head->slots[1], 2));
    EXPECT_EQ(element.real, 3.0);
    RValue_Release(&r);
  }
  g_VMGame.objectModel.scopeChainHead = nullptr;
}

}  // namespace
}  // namespace vmtest
