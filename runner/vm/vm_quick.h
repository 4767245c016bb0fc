// Quick paths of the dispatch loop: the instructions event code runs most
// (constant pushes, reads and writes of self's and the locals' variables,
// branches, arithmetic and comparisons of reals) in the forms that need
// none of the general decoding, run without the stack-need decoding and the
// handler call.
//
// Each one either runs its instruction exactly as the handler would, or
// refuses having changed nothing: the instruction then goes through the
// general path (its stack-need check with the underflow error, the stack
// growth, its handler with every fault it reports). Most of them call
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

namespace vm {

// ---- operands ----

// The number of a .d item, or of a .v item holding a real or a bool: the
// operands the arithmetic and comparison handlers take most often, which
// they compute without the general operand decoding (the same result: both
// are plain doubles that own nothing). False for any other item.
inline bool QuickReal(uint8_t type, const uint8_t* p, double* out) {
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
    case 1:
      return d < -eps;
    case 2:
      return d <= eps;
    case 3:
      return -eps <= d && d <= eps;
    case 4:
      return d < -eps || d > eps;
    case 5:
      return d >= -eps;
    case 6:
      return d > eps;
    default:
      return false;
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
    default:
      return nullptr;
  }
}

// ---- branches ----

// Branches taken since the run began; every 4096th keeps the window
// responsive (the services' message pump).
extern uint32_t g_BranchCounter;

// Moves the program counter (already past the branch) by the branch's count.
inline void Jump(uint32_t word, VMContext* ctx) { ctx->pc += BranchCount(word) * 4 - 4; }

// Counts a branch, false when this one is due to pump the messages (the
// counter is then left for the handler to raise).
inline bool CountBranchQuietly() {
  if (((g_BranchCounter + 1) & 0xFFF) == 0) return false;
  ++g_BranchCounter;
  return true;
}

// ---- the quick step ----

// True when the frame holds `need` bytes above sp: the general path's
// underflow test, passed.
inline bool Holds(const VMContext* ctx, const uint8_t* sp, int64_t need) { return need <= ctx->frame - sp; }

// What a quick path did with an instruction.
enum class QuickStep {
  kRefused,    // not a quick form: nothing was done
  kDone,       // run, without calling out of the interpreter
  kCalledOut,  // run through a variable's routines: a throw may be pending
};

// Whether a push.v or pop.v reference is a plain variable of self or of the
// locals (PushPlainVariable); its selector then.
inline bool PlainReference(uint32_t word, uint32_t ref, int32_t* selector) {
  constexpr uint32_t kForm = kRefNoIndex | kRefSelectorInWord | kRefInstanceId;
  *selector = SignedImmediate(word);
  return (ref & kForm) == (kRefNoIndex | kRefSelectorInWord) &&
         (*selector == kSelectorSelf || *selector == kSelectorLocal);
}

// Runs the instruction when it is one of the quick forms; sp moves to the new
// stack top. The caller has checked the program counter and the length and
// moved the program counter past the instruction, and the stack has its
// margin below sp.
inline __attribute__((always_inline)) QuickStep RunQuick(uint32_t word, const uint8_t* operand, uint8_t*& sp,
                                                         VMContext* ctx) {
  const QuickStep kRefused = QuickStep::kRefused;
  const QuickStep kDone = QuickStep::kDone;
  switch (HandlerOf(word)) {
    case kOpPush: {
      if (!Holds(ctx, sp, 0)) return kRefused;
      int32_t selector;
      if (FirstType(word) == kTypeVar) {
        if (!(word & kBitOperand) || !PlainReference(word, Load<uint32_t>(operand), &selector)) return kRefused;
        ctx->instructionTop = ctx->DistanceOf(sp);
        if (uint8_t* next = PushPlainVariable(selector, Load<uint32_t>(operand), sp, ctx)) sp = next;
        return QuickStep::kCalledOut;
      }
      // The pushed item may eat into the margin: the handler grows the stack
      // after it (when that fails, the stack top stays where it was).
      uint8_t* pushed = PushConstant(word, sp, operand);
      if (!pushed) return kRefused;
      if (uint8_t* grown = VM_GrowStack(pushed, ctx)) sp = grown;
      return kDone;
    }
    case kOpPop: {
      int32_t selector;
      if (FirstType(word) != kTypeVar || SecondType(word) != kTypeVar || !(word & kBitOperand) ||
          !PlainReference(word, Load<uint32_t>(operand), &selector) || !Holds(ctx, sp, 16)) {
        return kRefused;
      }
      ctx->instructionTop = ctx->DistanceOf(sp);
      sp = PopPlainVariable(selector, Load<uint32_t>(operand), sp, ctx);
      return QuickStep::kCalledOut;
    }
    case kOpPushImmediate:
      if (!Holds(ctx, sp, 0)) return kRefused;
      sp -= 4;
      Store<int32_t>(sp, SignedImmediate(word));
      return kDone;
    case kOpBranch:
      if (!Holds(ctx, sp, 0) || !CountBranchQuietly()) return kRefused;
      Jump(word, ctx);
      return kDone;
    case kOpBranchTrue:
    case kOpBranchFalse: {
      if (!Holds(ctx, sp, 4) || !CountBranchQuietly()) return kRefused;
      const bool truth = Load<int32_t>(sp) != 0;
      if (truth == (HandlerOf(word) == kOpBranchTrue)) Jump(word, ctx);
      sp += 4;
      return kDone;
    }
    case kOpAdd:
    case kOpSub:
    case kOpMul:
    case kOpDiv: {
      // The typed form (0) of two reals; the result is a .v item when either
      // operand is one, else a .d item.
      const uint8_t first = FirstType(word);
      const uint8_t second = SecondType(word);
      const int32_t rightSize = VM_StackTypeSize(first);
      double a, b;
      if (OperatorForm(word) != 0 || !Holds(ctx, sp, rightSize + VM_StackTypeSize(second)) ||
          !QuickReal(first, sp, &b) || !QuickReal(second, sp + rightSize, &a)) {
        return kRefused;
      }
      double r;
      switch (HandlerOf(word)) {
        case kOpAdd:
          r = a + b;
          break;
        case kOpSub:
          r = a - b;
          break;
        case kOpMul:
          r = a * b;
          break;
        default:
          r = a / b;
          break;
      }
      uint8_t* base = sp + rightSize + VM_StackTypeSize(second);
      if (first == kTypeVar || second == kTypeVar) {
        base -= 16;
        StoreValue(base, MakeReal(r));
      } else {
        base -= 8;
        Store(base, r);
      }
      sp = base;
      return kDone;
    }
    case kOpSet: {
      // Comparisons of kinds 0 to 6 (the typed ones) of two reals.
      const uint32_t kind = OperatorForm(word);
      const uint8_t first = FirstType(word);
      const uint8_t second = SecondType(word);
      const int32_t rightSize = VM_StackTypeSize(first);
      double a, b;
      if (kind >= 7 || !Holds(ctx, sp, rightSize + VM_StackTypeSize(second)) || !QuickReal(first, sp, &b) ||
          !QuickReal(second, sp + rightSize, &a)) {
        return kRefused;
      }
      sp += rightSize + VM_StackTypeSize(second) - 4;
      Store<int32_t>(sp, DecideReal(kind, a - b) ? 1 : 0);
      return kDone;
    }
    default:
      return kRefused;
  }
}

}  // namespace vm
