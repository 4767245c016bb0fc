#include "runner/vm/stack_effects.h"

#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/vm/bytecode.h"

namespace vm {

namespace {

constexpr ItemSet kV = ItemBit(StackItem::kValue);
constexpr ItemSet kI = ItemBit(StackItem::kInt32);
constexpr ItemSet kW = ItemBit(StackItem::kWith);

// Selectors that take object items from the stack (the object model's
// property access): -9 one object, -10 the object and a key beneath it.
constexpr int32_t kSelectorProperty = -9;
constexpr int32_t kSelectorKeyed = -10;

// A data type whose item a handler reads or writes as such: .d .f .i .l .b
// .v .s (the operand types of the operators, conversions and discards).
bool OperandItem(uint8_t type, StackItem* out) { return type <= kTypeString && StackItemOfType(type, out); }

void Take(StackEffect& e, ItemSet kinds, uint32_t count = 1) {
  if (count == 0) return;
  if (e.popRuns > 0 && e.pops[e.popRuns - 1].kinds == kinds) {
    e.pops[e.popRuns - 1].count += count;
    return;
  }
  e.pops[e.popRuns++] = {kinds, count};
}
void Take(StackEffect& e, StackItem kind, uint32_t count = 1) { Take(e, ItemBit(kind), count); }

void Leave(StackEffect& e, StackItem kind, uint32_t count = 1) {
  if (count == 0) return;
  if (e.pushRuns > 0 && e.pushes[e.pushRuns - 1].kinds == ItemBit(kind)) {
    e.pushes[e.pushRuns - 1].count += count;
    return;
  }
  e.pushes[e.pushRuns++] = {ItemBit(kind), count};
}

void Refuse(StackEffect& e, const char* why) { e.fault = why; }

// ---- variable references (push.v, pop.v) ----

struct Reference {
  bool hasWord;
  uint32_t word;
  bool selectorInWord;
  int32_t selector;
};

// The reference word is the operand of the .i and .v forms (bit 30 set);
// the word of any other first type has none to read.
Reference ReferenceOf(uint32_t word, const uint8_t* operand) {
  Reference r{InstructionLength(word) == 8 && (FirstType(word) == kTypeVar || FirstType(word) == kTypeInt32), 0, true,
              SignedImmediate(word)};
  if (!r.hasWord) return r;
  r.word = Load<uint32_t>(operand);
  r.selectorInWord = (r.word & kRefSelectorInWord) != 0;
  if (r.word & kRefInstanceId) r.selector += kGameVariableIdBase;
  return r;
}

// The index and then the selector, as the reference word's bits say.
void TakeReference(StackEffect& e, const Reference& r) {
  if (!r.hasWord) return;
  if (!(r.word & kRefNoIndex)) Take(e, kI);
  if (!r.selectorInWord) Take(e, kI);
}

// The object items the selector takes. A selector taken from the stack takes
// none: the handlers refuse the object selectors from there.
uint32_t ObjectItems(const Reference& r) {
  if (!r.selectorInWord) return 0;
  return r.selector == kSelectorProperty ? 1 : r.selector == kSelectorKeyed ? 2 : 0;
}

// ---- the rules, one per handler ----
// Each lists what the handler reads from the top of the stack down and what
// it leaves; the comments name the handler.

// Takes an operand of a data type when the type has a stack item (a handler
// reads nothing for one that has none).
void TakeOperand(StackEffect& e, uint8_t type) {
  StackItem item;
  if (OperandItem(type, &item)) Take(e, item);
}

// DoPush: a constant of its type, or (.v) the value of a variable:
// [index .i] [selector .i] [object .v] [key .v] -> .v
void Push(uint32_t word, const uint8_t* operand, StackEffect& e) {
  const bool hasOperand = (word & kBitOperand) != 0;
  switch (FirstType(word)) {
    case kTypeDouble:
      Leave(e, StackItem::kDouble);
      if (hasOperand) {
        const double d = Load<double>(operand);
        if (d >= -2147483648.0 && d <= 2147483647.0 && d == static_cast<double>(static_cast<int32_t>(d))) {
          e.pushesConstant = true;
          e.constant = static_cast<int32_t>(d);
        }
      }
      return;
    case kTypeFloat: return Leave(e, StackItem::kFloat);
    case kTypeInt32:
      Leave(e, StackItem::kInt32);
      if (hasOperand) {
        e.pushesConstant = true;
        e.constant = Load<int32_t>(operand);
      }
      return;
    case kTypeInt64: return Leave(e, StackItem::kInt64);
    case kTypeBool: return Leave(e, StackItem::kBool);
    case kTypeString:
    case kTypeDebugString: return Leave(e, StackItem::kString);
    case kTypeImmediate:
      Leave(e, StackItem::kInt32);
      e.pushesConstant = true;
      e.constant = SignedImmediate(word);
      return;
    case kTypeVar: {
      const Reference r = ReferenceOf(word, operand);
      TakeReference(e, r);
      Take(e, kV, ObjectItems(r));
      return Leave(e, StackItem::kValue);
    }
    default:  // the types without an operand size, refused before as pushes without their operand
      return Refuse(e, "push of a data type without a stack item");
  }
}

// DoPushLocal, DoPushGlobal: -> .v
void PushSlot(uint32_t, const uint8_t*, StackEffect& e) { Leave(e, StackItem::kValue); }

// DoPushBuiltin: -> .v (read with no instance)
void PushBuiltin(uint32_t word, const uint8_t* operand, StackEffect& e) {
  Leave(e, StackItem::kValue);
  if (word & kBitOperand) {
    e.readsBuiltin = true;
    e.builtin = static_cast<int32_t>(Load<uint32_t>(operand) & kRefIdMask);
  }
}

// DoPushImmediate: -> .i
void PushImmediate(uint32_t word, const uint8_t*, StackEffect& e) {
  Leave(e, StackItem::kInt32);
  e.pushesConstant = true;
  e.constant = SignedImmediate(word);
}

// DoPop:
//   pop.i.X  [value X] [index .i] [selector .i] [object .v] [key .v] ->
//   pop.v.X  [index .i] [selector .i] [object .v] [key .v] [value X] ->
//   pop.v.delete (8)  [index] [selector] [object] [key] -> .v (the result)
//   pop.v.undefined (9)  [index] [selector] [object] [key] ->
//   pop.e.X  the top X item goes beneath the n bytes under it (n > 0), then
//            the drop bytes on top go
// pop.i or pop.v of .f or of a type without an item, and the other first
// types, fail.
void Pop(uint32_t word, const uint8_t* operand, StackEffect& e) {
  const uint8_t first = FirstType(word);
  const uint8_t second = SecondType(word);
  if (first == kTypeImmediate) {
    const int32_t n = static_cast<int8_t>(Immediate(word) & 0xFF) * 4;
    e.swap = true;
    e.swapBytes = OperandItem(second, &e.swapItem) && n > 0 ? n : 0;
    e.dropBytes = static_cast<int8_t>(Immediate(word) >> 8) * 4;
    if (e.dropBytes < 0) return Refuse(e, "pop.e that would move the stack top back over bytes it freed");
    return;
  }
  if (first != kTypeInt32 && first != kTypeVar) {
    e.fails = true;  // "Pop :: Execution Error - Instruction malformed"
    return;
  }
  const Reference r = ReferenceOf(word, operand);
  // The value, by the second type: "Pop :: Execution Engine" for a type
  // without a value form, which takes no value (the reference still goes).
  const auto takeValue = [&] {
    StackItem value;
    if (!OperandItem(second, &value) || value == StackItem::kFloat) {
      e.fails = true;
    } else {
      Take(e, value);
    }
  };
  if (first == kTypeInt32) {
    takeValue();
    TakeReference(e, r);
    return Take(e, kV, ObjectItems(r));
  }
  TakeReference(e, r);
  Take(e, kV, ObjectItems(r));
  if (second == kTypeDelete) return Leave(e, StackItem::kValue);
  if (second == kTypeUndefined) return;
  takeValue();
}

// DoDup: .X items copied (n+1 from the top, or one from a depth), or .v
// items rotated (swap mode). Other items in swap mode are an error that
// changes nothing, as is any type byte without a stack item.
void Dup(uint32_t word, const uint8_t*, StackEffect& e) {
  const uint8_t type = TypeByte(word);
  const uint16_t imm = Immediate(word);
  // Bit 15 (one item at a depth) comes before swap mode, as in DoDup.
  if (!(imm & 0x8000) && (imm & 0x7F00)) {
    if (type != kTypeVar) return;
    const uint32_t n = ((imm >> 4) & 0xF) + (imm & 0xF);
    Take(e, kV, n);
    return Leave(e, StackItem::kValue, n);
  }
  StackItem kind;
  if (!OperandItem(type, &kind)) return;
  const uint32_t count = (imm & 0x7FFF) + 1u;
  Take(e, kind, count);
  Leave(e, kind, (imm & 0x8000) ? count + 1 : 2 * count);
  const int32_t size = StackItemBytes(kind);
  e.dup = true;
  e.dupItem = kind;
  e.dupBytes = (imm & 0x8000) ? size : static_cast<int32_t>(count) * size;
  e.dupDepth = (imm & 0x8000) ? static_cast<int32_t>(imm & 0x7FFF) * size : 0;
}

// DoConv: typed .X -> .Y (a type without an item on either side fails); the
// script-object form .X -> .b (truth) or .v (number).
void Conv(uint32_t word, const uint8_t*, StackEffect& e) {
  StackItem from, to;
  TakeOperand(e, FirstType(word));
  const uint32_t form = OperatorForm(word) & 3;
  if (form) return Leave(e, (form & 1) ? StackItem::kBool : StackItem::kValue);
  if (!OperandItem(FirstType(word), &from) || !OperandItem(SecondType(word), &to)) {
    e.fails = true;  // "DoConv :: Execution Error"
    return;
  }
  Leave(e, to);
  auto whole = [](StackItem k) {
    return k == StackItem::kDouble || k == StackItem::kInt32 || k == StackItem::kInt64 || k == StackItem::kValue;
  };
  e.convertsConstant = whole(from) && whole(to);
}

// Whether a two-operand handler runs its script-object form (the operator form, bits 8-11).
bool ScriptForm(uint8_t handler, uint32_t form) {
  switch (handler) {
    case kOpAdd: return form == 1 || form == 2;
    case kOpSub:
    case kOpMul:
    case kOpDiv:
    case kOpMod: return form == 1;
    case kOpRem: return false;
    default:  // and, or, xor, shl, shr
      return form != 0;
  }
}

// DoAdd ... DoShr: [right: first type] [left: second type] -> the result
// (the typed form of a pair with no computation fails).
void TwoOperands(uint32_t word, const uint8_t*, StackEffect& e) {
  TakeOperand(e, FirstType(word));
  TakeOperand(e, SecondType(word));
  if (ScriptForm(HandlerOf(word), OperatorForm(word))) return Leave(e, StackItem::kValue);
  StackItem result;
  if (!VM_TypedResultItem(HandlerOf(word), FirstType(word), SecondType(word), &result)) {
    e.fails = true;  // "... :: Execution Error", "Cannot operate on string type"
    return;
  }
  Leave(e, result);
}

// DoNeg, DoNot: typed forms change the top item in place (.s fails without
// reading it; a type without an item is left alone); the script-object forms
// take it and leave .v (not form 1: .b).
void Unary(uint32_t word, const uint8_t*, StackEffect& e) {
  StackItem item;
  const bool hasItem = OperandItem(FirstType(word), &item);
  const uint32_t form = OperatorForm(word);
  if (form == 1 || form == 2) {
    TakeOperand(e, FirstType(word));
    return Leave(e, HandlerOf(word) == kOpNot && form == 1 ? StackItem::kBool : StackItem::kValue);
  }
  if (!hasItem) return;
  if (item == StackItem::kString) {
    e.fails = true;  // "... Cannot operate on string type"
    return;
  }
  Take(e, item);
  Leave(e, item);
}

// DoSet: [right] [left] -> .b
void Set(uint32_t word, const uint8_t*, StackEffect& e) {
  TakeOperand(e, FirstType(word));
  TakeOperand(e, SecondType(word));
  Leave(e, StackItem::kBool);
}

// DoBranch: nothing. DoBranchTrue, DoBranchFalse: [.i or .b] ->
void Branch(uint32_t word, const uint8_t*, StackEffect& e) {
  if (HandlerOf(word) == kOpBranch) {
    e.flow = Flow::kJump;
    return;
  }
  e.flow = Flow::kBranch;
  Take(e, kIntegerItems);
}

// DoCall: call.i [argc .v] -> .v (script_execute: its first argument is the
// script, and without one it fails); call.v [function .v] [this .v]
// [argc .v] -> .v; any other first type fails.
void Call(uint32_t word, const uint8_t* operand, StackEffect& e) {
  const uint16_t argc = Immediate(word);
  if (FirstType(word) == kTypeVar) {
    Take(e, kV, argc + 2u);
    return Leave(e, StackItem::kValue);
  }
  if (FirstType(word) != kTypeInt32 || !(word & kBitOperand)) {
    e.fails = true;  // "DoCall :: Execution Engine type error"
    return;
  }
  e.callsId = true;
  e.functionId = Load<int32_t>(operand);
  e.argCount = argc;
  if (e.functionId == kScriptExecuteId && argc == 0) {
    e.fails = true;  // "script_execute called without a script index"
    return;
  }
  Take(e, kV, argc);
  Leave(e, StackItem::kValue);
}

// DoPushEnv: [object .v] or [target .i] -> with-block record
void PushEnv(uint32_t word, const uint8_t*, StackEffect& e) {
  e.flow = Flow::kEnterWith;
  Take(e, (word & kBitPushEnvObject) ? kV : kI);
  Leave(e, StackItem::kWith);
}

// DoPopEnv: [with-block record] ->, or back to the body with it kept; the
// break-out form (type byte 0xF0) always leaves the block.
void PopEnv(uint32_t word, const uint8_t*, StackEffect& e) {
  e.flow = TypeByte(word) == kPopEnvBreakOut ? Flow::kNext : Flow::kLoopWith;
  Take(e, kW);
}

// DoRet: [the returned item, by the whole type byte] -> (the caller gets
// .v); ret.e reads nothing. A type byte without an item returns nothing and
// goes on (at depth 0 the code ends).
void Ret(uint32_t word, const uint8_t*, StackEffect& e) {
  const uint8_t type = TypeByte(word);
  StackItem item;
  if (type == kTypeImmediate) {
    e.flow = Flow::kEnd;
  } else if (OperandItem(type, &item)) {
    e.flow = Flow::kEnd;
    Take(e, item);
  }
}

// DoExit: the code ends.
void Exit(uint32_t, const uint8_t*, StackEffect& e) { e.flow = Flow::kEnd; }

// DoPopNull: [.X] -> (a type without an item: nothing)
void PopNull(uint32_t word, const uint8_t*, StackEffect& e) { TakeOperand(e, FirstType(word)); }

// DoBreak: the stop (sub-code 0) and the other sub-codes touch nothing; the
// array-index check (0xFFFF) reads the .i on top and leaves it.
void Break(uint32_t word, const uint8_t*, StackEffect& e) {
  if (Immediate(word) != kBreakCheckIndex) return;
  Take(e, kI);
  Leave(e, StackItem::kInt32);
}

using Rule = void (*)(uint32_t word, const uint8_t* operand, StackEffect& e);

// Handler number -> rule, in the order of the handler table (vm_engine.cpp).
constexpr Rule kRules[32] = {
    Push,        PushSlot,    PushSlot,    PushBuiltin, PushImmediate, Pop,         Dup,         Conv,
    TwoOperands, TwoOperands, TwoOperands, TwoOperands, TwoOperands,   TwoOperands, TwoOperands, TwoOperands,
    TwoOperands, Unary,       Unary,       TwoOperands, TwoOperands,   Set,         Branch,      Branch,
    Branch,      Call,        PushEnv,     PopEnv,      Ret,           Exit,        PopNull,     Break,
};

bool IsNumber(uint8_t type) { return type == kTypeDouble || type == kTypeInt32 || type == kTypeInt64; }

// The widest of two numbers: .d, then .l, then .i.
StackItem Widest(uint8_t a, uint8_t b) {
  if (a == kTypeDouble || b == kTypeDouble) return StackItem::kDouble;
  if (a == kTypeInt64 || b == kTypeInt64) return StackItem::kInt64;
  return StackItem::kInt32;
}

}  // namespace

const char* StackItemName(StackItem kind) {
  static const char* const names[kStackItemKinds] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", "with-block record"};
  return names[static_cast<int>(kind)];
}

bool StackItemOfType(uint8_t type, StackItem* out) {
  switch (type) {
    case kTypeDouble: *out = StackItem::kDouble; return true;
    case kTypeFloat: *out = StackItem::kFloat; return true;
    case kTypeInt32: *out = StackItem::kInt32; return true;
    case kTypeInt64: *out = StackItem::kInt64; return true;
    case kTypeBool: *out = StackItem::kBool; return true;
    case kTypeVar: *out = StackItem::kValue; return true;
    case kTypeString:
    case kTypeDebugString: *out = StackItem::kString; return true;
    default: return false;
  }
}

int32_t StackItemBytes(StackItem kind) {
  switch (kind) {
    case StackItem::kDouble:
    case StackItem::kInt64: return 8;
    case StackItem::kValue: return 16;
    case StackItem::kWith: return -1;
    default: return 4;
  }
}

uint32_t StackEffect::PoppedItems() const {
  uint32_t n = 0;
  for (uint8_t i = 0; i < popRuns; ++i) n += pops[i].count;
  return n;
}

StackEffect VM_StackEffect(uint32_t word, const uint8_t* operand) {
  StackEffect e;
  kRules[HandlerOf(word)](word, operand, e);
  return e;
}

// Follows Arithmetic, Bitwise and Shift of vm_operators.cpp for raw items.
bool VM_TypedResultItem(uint8_t handler, uint8_t right, uint8_t left, StackItem* out) {
  StackItem item;
  if (!OperandItem(right, &item) || !OperandItem(left, &item)) return false;
  if (right == kTypeVar || left == kTypeVar) {
    *out = StackItem::kValue;
    return true;
  }
  switch (handler) {
    case kOpAdd:
    case kOpSub:
    case kOpMul:
    case kOpDiv:
    case kOpRem:
    case kOpMod:
      if (left == kTypeString && right == kTypeString) {
        *out = StackItem::kString;
        return handler == kOpAdd;
      }
      // A text repeated a number of times.
      if (handler == kOpMul && right == kTypeString && (left == kTypeDouble || left == kTypeInt32)) {
        *out = StackItem::kString;
        return true;
      }
      if (!IsNumber(left) || !IsNumber(right)) return false;
      *out = Widest(left, right);
      return true;
    case kOpAnd:
    case kOpOr:
    case kOpXor:
      if (left == kTypeBool && right == kTypeBool) {
        *out = StackItem::kBool;
        return true;
      }
      if ((left == kTypeBool && right == kTypeDouble) || (left == kTypeDouble && right == kTypeBool)) {
        *out = StackItem::kDouble;
        return handler != kOpXor;
      }
      if (!IsNumber(left) || !IsNumber(right)) return false;
      *out = Widest(left, right);
      return true;
    case kOpShl:
    case kOpShr:
      if (!IsNumber(left) || !IsNumber(right)) return false;
      if (left == kTypeDouble || right == kTypeDouble) {
        *out = StackItem::kDouble;
      } else {
        *out = left == kTypeInt32 && right == kTypeInt32 ? StackItem::kInt32 : StackItem::kInt64;
      }
      return true;
    default: return false;
  }
}

}  // namespace vm
