// Quick paths of the dispatch loop: the instructions event code runs most
// (constant pushes, reads and writes of self's and the locals' variables,
// branches, arithmetic and comparisons of reals) in the forms that need
// none of the general decoding, run without the stack-need decoding and the
// handler call.
//
// Each one either runs its instruction exactly as the handler would, or
// refuses having changed nothing: the instruction then goes through the
// general path (the stack growth, its handler with every fault it
// reports). Most of them call
// nothing outside the interpreter, so they can raise neither a throw nor an
// error, and the general path's bookkeeping for those (the top of the stack
// before the instruction, the pending-throw check) is skipped. The variable
// reads and writes reach built-in variables, whose routines may do more:
// those keep the bookkeeping (QuickStep::kCalledOut).
// The handlers use the same helpers for the same forms, so the two paths
// cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runner/core/value.h"
#include "runner/vm/vm_internal.h"
#include "runner/vm/vm_lifetime.h"

namespace vm {

// ---- operands ----

// The number of a .d item, or of a .v item holding a real or a bool: the
// operands the arithmetic and comparison handlers take most often, which
// they compute without the general operand decoding (the same result: both
// are plain doubles that own nothing). False for any other item.
inline __attribute__((always_inline)) bool QuickReal(uint8_t type, const uint8_t* p, double* out) {
  if (type == kTypeDouble) {
    *out = Load<double>(p);
    return true;
  }
  if (type == kTypeVar) {
    const uint32_t kind = Load<uint32_t>(p + offsetof(RValue, kind));  // read whole, as ReadOperand does
    if (kind == KIND_REAL || kind == KIND_BOOL) {
      *out = Load<double>(p);
      return true;
    }
  }
  return false;
}

// The comparison of kinds 1 to 6 of two reals by their difference d, within
// the epsilon; any other kind is false.
inline bool DecideReal(uint32_t kind, double d) {
  const double eps = MathEpsilon;
  switch (kind) {
    case 1: return d < -eps;
    case 2: return d <= eps;
    case 3: return -eps <= d && d <= eps;
    case 4: return d < -eps || d > eps;
    case 5: return d >= -eps;
    case 6: return d > eps;
    default: return false;
  }
}

// ---- pushes of constants ----

// push of a constant held in the instruction (.d .l .f .i .b and .e): the
// item below sp, or null for the other types (.v .s .ds and undefined codes).
inline uint8_t* PushConstant(uint32_t word, uint8_t* sp, const uint8_t* operand) {
  switch (FirstType(word)) {
    case kTypeDouble:
    case kTypeInt64:
      sp -= 8;
      std::memcpy(sp, operand, 8);
      return sp;
    case kTypeFloat:
    case kTypeInt32:
    case kTypeBool:
      sp -= 4;
      std::memcpy(sp, operand, 4);
      return sp;
    case kTypeImmediate:
      sp -= 4;
      Store<int32_t>(sp, SignedImmediate(word));
      return sp;
    default: return nullptr;
  }
}

// ---- branches ----

// Branches taken since the run began; every 4096th keeps the window
// responsive (the services' message pump).

// Moves the program counter (already past the branch) by the branch's count.
inline void Jump(uint32_t word, VMContext* ctx) { ctx->pc += BranchCount(word) * 4 - 4; }

// Counts a branch, false when this one is due to pump the messages (the
// counter is then left for the handler to raise).
inline bool CountBranchQuietly() {
  if (((g_VMProcess.branchCounter + 1) & 0xFFF) == 0) return false;
  ++g_VMProcess.branchCounter;
  return true;
}

// ---- decoding ----

// The quick forms (RunQuick).
enum class QuickForm : uint8_t {
  kNone,
  kPushConstant,  // push of .d .l .f .i .b .e
  kPushImmediate,
  kPushVariable,  // push.v with a reference word
  kPopVariable,   // pop.v.v with a reference word
  kBranch,
  kBranchTrue,
  kBranchFalse,
  kArithmetic,  // add, sub, mul, div of .d and .v operands
  kCompare,     // set of .d and .v operands
  kToValue,     // conv.d.v and conv.i.v
  kToBool,      // conv.v.b
  kDiscard,     // popz of .d .l .f .i .b .v
};

// What the dispatch loop needs of an instruction before it runs, all of it
// given by the handler, the operand bit and the two data types of its word.
struct Decoded {
  uint8_t length;  // bytes with the operand (InstructionLength)
  QuickForm form;
  uint8_t need;        // bytes the quick form takes off the stack (what its instruction's rule reads)
  uint8_t unused = 0;  // four bytes an entry: one shift indexes the table
};

// The decoding table is indexed by bits 16-30 of the word less the branch-form
// bit (29): the types byte, the handler and the operand bit.
inline constexpr uint32_t kDecodeIndexMask = 0x5FFF;
inline constexpr uint32_t DecodeIndex(uint32_t word) { return (word >> 16) & kDecodeIndexMask; }

constexpr Decoded DecodeWord(uint32_t word) {
  const uint8_t first = FirstType(word);
  const uint8_t second = SecondType(word);
  const bool realOperands = (first == kTypeDouble || first == kTypeVar) &&
                            (second == kTypeDouble || second == kTypeVar);
  Decoded d{static_cast<uint8_t>(InstructionLength(word)), QuickForm::kNone, 0, 0};
  switch (HandlerOf(word)) {
    case kOpPush:
      if (first == kTypeVar) {
        if (word & kBitOperand) d.form = QuickForm::kPushVariable;
      } else if (first <= kTypeBool || first == kTypeImmediate) {
        d.form = QuickForm::kPushConstant;
      }
      break;
    case kOpPushImmediate: d.form = QuickForm::kPushImmediate; break;
    case kOpPop:
      if (first == kTypeVar && second == kTypeVar && (word & kBitOperand)) {
        d.form = QuickForm::kPopVariable;
        d.need = 16;
      }
      break;
    case kOpBranch: d.form = QuickForm::kBranch; break;
    case kOpBranchTrue:
    case kOpBranchFalse:
      d.form = HandlerOf(word) == kOpBranchTrue ? QuickForm::kBranchTrue : QuickForm::kBranchFalse;
      d.need = 4;
      break;
    case kOpAdd:
    case kOpSub:
    case kOpMul:
    case kOpDiv:
    case kOpSet:
      if (realOperands) {
        d.form = HandlerOf(word) == kOpSet ? QuickForm::kCompare : QuickForm::kArithmetic;
        d.need = static_cast<uint8_t>(VM_StackTypeSize(first) + VM_StackTypeSize(second));
      }
      break;
    case kOpConv:
      if ((first == kTypeDouble || first == kTypeInt32) && second == kTypeVar) {
        d.form = QuickForm::kToValue;
        d.need = static_cast<uint8_t>(VM_StackTypeSize(first));
      } else if (first == kTypeVar && second == kTypeBool) {
        d.form = QuickForm::kToBool;
        d.need = 16;
      }
      break;
    case kOpPopNull:
      if (first <= kTypeVar) {
        d.form = QuickForm::kDiscard;
        d.need = static_cast<uint8_t>(VM_StackTypeSize(first));
      }
      break;
    default: break;
  }
  return d;
}

struct DecodeTable {
  Decoded entries[kDecodeIndexMask + 1];
};
// Filled when the program loads (24,576 entries are more steps than some
// compilers' constant evaluation allows).
inline const DecodeTable kDecodeTable = [] {
  DecodeTable t{};
  for (uint32_t i = 0; i <= kDecodeIndexMask; ++i) t.entries[i] = DecodeWord(i << 16);
  return t;
}();

inline const Decoded& Decode(uint32_t word) { return kDecodeTable.entries[DecodeIndex(word)]; }

// ---- the quick step ----

// Whether pc is on a word of code that ends at `end` (not negative, a
// multiple of 4, a whole word before the end), in one comparison of its value
// taken as unsigned (a negative pc is then above any end) and one of its low
// bits.
inline bool OnWord(int32_t pc, int32_t end) {
  return static_cast<int64_t>(static_cast<uint32_t>(pc)) <= static_cast<int64_t>(end) - 4 && !(pc & 3);
}

// What a quick path did with an instruction.
enum class QuickStep {
  kRefused,    // not taken: nothing was done
  kDone,       // run, without calling out of the interpreter
  kCalledOut,  // run through the runner's routines (a variable's, a growth
               // of the stack): a throw may be pending
};

// Whether a push.v or pop.v reference is a plain variable of self or of the
// locals (PushPlainVariable); its selector then.
inline bool PlainReference(uint32_t word, uint32_t ref, int32_t* selector) {
  constexpr uint32_t kForm = kRefNoIndex | kRefSelectorInWord | kRefInstanceId;
  *selector = SignedImmediate(word);
  return (ref & kForm) == (kRefNoIndex | kRefSelectorInWord) &&
         (*selector == kSelectorSelf || *selector == kSelectorLocal);
}

// Runs the instruction when it is in one of the quick forms; sp moves to the
// new stack top. The caller has checked the program counter and the length,
// moved the program counter past the instruction, and found the margin below
// sp (the general path's tests, passed, with the same results); the form's
// need is above sp, as the verifier proved of the code.
inline __attribute__((always_inline)) QuickStep RunQuick(const Decoded& decoded, uint32_t word, const uint8_t* operand,
                                                         uint8_t*& sp, VMContext* ctx) {
  switch (decoded.form) {
    case QuickForm::kPushConstant: {
      uint8_t* pushed = PushConstant(word, sp, operand);
      // The pushed item may eat into the margin: the handler grows the stack
      // after it (VM_GrowStack; when that fails, the stack top stays where
      // it was).
      if (pushed - ctx->stackBlock >= kVMStackMargin) {
        sp = pushed;
        return QuickStep::kDone;
      }
      if (uint8_t* grown = VM_EnsureRoom(pushed, 0, ctx)) sp = grown;
      return QuickStep::kCalledOut;
    }
    case QuickForm::kPushImmediate:
      sp -= 4;
      Store<int32_t>(sp, SignedImmediate(word));
      return QuickStep::kDone;
    case QuickForm::kPushVariable: {
      int32_t selector;
      if (!PlainReference(word, Load<uint32_t>(operand), &selector)) return QuickStep::kRefused;
      ctx->instructionTop = ctx->DistanceOf(sp);
      if (uint8_t* next = PushPlainVariable(selector, Load<uint32_t>(operand), sp, ctx)) sp = next;
      return QuickStep::kCalledOut;
    }
    case QuickForm::kPopVariable: {
      int32_t selector;
      if (!PlainReference(word, Load<uint32_t>(operand), &selector)) return QuickStep::kRefused;
      ctx->instructionTop = ctx->DistanceOf(sp);
      sp = PopPlainVariable(selector, Load<uint32_t>(operand), sp, ctx);
      return QuickStep::kCalledOut;
    }
    case QuickForm::kBranch:
    case QuickForm::kBranchTrue:
    case QuickForm::kBranchFalse: {
      if (!CountBranchQuietly()) return QuickStep::kRefused;
      bool taken = true;
      if (decoded.form != QuickForm::kBranch) {
        taken = (Load<int32_t>(sp) != 0) == (decoded.form == QuickForm::kBranchTrue);
        sp += 4;
      }
      if (taken) Jump(word, ctx);
      return QuickStep::kDone;
    }
    case QuickForm::kArithmetic: {
      // The typed form (0) of two reals; the result is a .v item when either
      // operand is one, else a .d item.
      const uint8_t first = FirstType(word);
      const uint8_t second = SecondType(word);
      const int32_t rightSize = VM_StackTypeSize(first);
      double a, b;
      if (OperatorForm(word) != 0 || !QuickReal(first, sp, &b) || !QuickReal(second, sp + rightSize, &a)) {
        return QuickStep::kRefused;
      }
      double r;
      switch (HandlerOf(word)) {
        case kOpAdd: r = a + b; break;
        case kOpSub: r = a - b; break;
        case kOpMul: r = a * b; break;
        default: r = a / b; break;
      }
      sp += decoded.need;
      if (first == kTypeVar || second == kTypeVar) {
        sp -= 16;
        StoreValue(sp, MakeReal(r));
      } else {
        sp -= 8;
        Store(sp, r);
      }
      return QuickStep::kDone;
    }
    case QuickForm::kCompare: {
      // Comparisons of kinds 0 to 6 (the typed ones) of two reals.
      const uint32_t kind = OperatorForm(word);
      const uint8_t first = FirstType(word);
      double a, b;
      if (kind >= 7 || !QuickReal(first, sp, &b) || !QuickReal(SecondType(word), sp + VM_StackTypeSize(first), &a)) {
        return QuickStep::kRefused;
      }
      sp += decoded.need - 4;
      Store<int32_t>(sp, DecideReal(kind, a - b) ? 1 : 0);
      return QuickStep::kDone;
    }
    case QuickForm::kToValue: {
      // The typed form of conv (bits 8-9 clear): the number becomes a real
      // value in place of its raw item.
      if (OperatorForm(word) & 3) return QuickStep::kRefused;
      const double d = FirstType(word) == kTypeDouble ? Load<double>(sp) : Load<int32_t>(sp);
      sp += decoded.need - 16;
      StoreValue(sp, MakeReal(d));
      return QuickStep::kDone;
    }
    case QuickForm::kToBool: {
      // A real or bool value is true above one half; other kinds (which may
      // own what they hold, or be faults) take the handler.
      double d;
      if ((OperatorForm(word) & 3) || !QuickReal(kTypeVar, sp, &d)) return QuickStep::kRefused;
      sp += 12;
      Store<int32_t>(sp, d > 0.5 ? 1 : 0);
      return QuickStep::kDone;
    }
    case QuickForm::kDiscard: {
      // Raw items own nothing; a real or bool value neither (others may,
      // and an unset one is an error): the item is dropped, a value left
      // undefined as the handler leaves it.
      if (FirstType(word) == kTypeVar) {
        double unused;
        if (!QuickReal(kTypeVar, sp, &unused)) return QuickStep::kRefused;
        StoreValue(sp, MakeUndefined());
      }
      sp += decoded.need;
      return QuickStep::kDone;
    }
    default: return QuickStep::kRefused;
  }
}

}  // namespace vm
