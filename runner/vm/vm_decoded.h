// Code decoded once for the dispatch loop: one entry per word of a block of
// bytecode, made when the code is verified, that gives the instruction
// starting at that word in a form the loop runs without decoding it again:
// the quick form with its operands taken out (a constant's bytes, a branch's
// target, the slot or built-in variable a reference names), and whether the
// instruction lies whole inside the code. An entry past the last word marks
// the end of the code.
//
// Each entry is the instruction word at its place read as one, whether or
// not an instruction really starts there, so running an entry does exactly
// what decoding the word there would. The words do not change after
// verification but for the breakpoints a debugger arms; the loop leaves the
// decoded form while any are armed.
//
// Runs of instructions that read variables, compute on their values and
// store or test the result are also decoded as one entry (at the first
// instruction's word), which keeps the values in registers: a variable
// assigned the sum, difference, product or quotient of two others or of one
// and a constant, a variable assigned its negation, and a variable or value
// compared with a constant to decide a branch. Such an entry runs only when
// every value it reads is a real (or a bool) and every write it makes is one
// the single entries would make inline; otherwise the first instruction runs
// alone, through its own entry, and the others follow through theirs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runner/core/code_link.h"

struct VMStackMap;

namespace vm {

// The instructions the decoded loop runs itself; any other goes through the
// general path.
enum class DecodedForm : uint8_t {
  kGeneral,
  kEnd,    // the word past the last one: the code has run to its end
  kPush4,  // push of a 4-byte constant (.f .i .b, and .e as an int32)
  kPush8,  // push of an 8-byte constant (.d .l)
  // push.v and pop.v.v of a plain variable of self or of the locals, the
  // reference resolved: a game slot of self, a built-in variable of self, a
  // slot of the locals. They run inline where the variable is what the
  // general handler would read or write as plain bytes (a real or a bool in
  // a slot, a built-in variable read and written as a real), and through
  // the variable routines (PushPlainVariable, PopPlainVariable) otherwise.
  kPushSelfSlot,
  kPushSelfBuiltin,
  kPushLocalSlot,
  kPopSelfSlot,
  kPopSelfBuiltin,
  kPopLocalSlot,
  kPushVariable,   // push.v of any other plain variable, through the routines
  kPopVariable,    // pop.v.v into one
  kBranch,         // b
  kBranchTrue,     // bt
  kBranchFalse,    // bf
  kArithmetic,     // add, sub, mul, div of .d and .v operands, typed form
  kCompare,        // set of .d and .v operands, kinds 0 to 6
  kDoubleToValue,  // conv.d.v, typed form
  kIntToValue,     // conv.i.v, typed form
  kToBool,         // conv.v.b, typed form
  kDiscard,        // popz of .d .l .f .i .b .v
  kNegate,         // neg.v of a real or a bool
  // push.d of a constant, a set.d.v comparing the value beneath with it,
  // and a bt or bf on the result: the three in one step (the set's and the
  // branch's own entries follow the push's, three and four words on).
  kCompareConstantAndBranch,
  // Fused runs, at the first word (the others keep their own entries; the
  // first word's own form is in `single`):
  // push.v A, push.d K, set.d.v, bt or bf: A compared with K decides the
  // branch.
  kVariableCompareAndBranch,
  // push.v A, push.v B (or push.d K), an arithmetic .v.v (.d.v), pop.v.v C:
  // C = A op B.
  kAssignArithmetic,
  // push.v A, neg.v, pop.v.v C: C = -A.
  kAssignNegation,
};

// A resolved plain variable of a fused run: which kind (a DecodedForm of the
// push or pop that names it) and its slot or built-in index.
struct DecodedVariable {
  DecodedForm form = DecodedForm::kGeneral;
  int32_t index = 0;
};

struct FusedRun;

struct DecodedOp {
  DecodedForm form = DecodedForm::kGeneral;
  // Fused runs: the first word's own form, which runs when the run cannot.
  DecodedForm single = DecodedForm::kGeneral;
  uint8_t length = 4;  // bytes with the operand
  uint8_t first = 0;   // the word's first and second data types
  uint8_t second = 0;
  // kPushSelf*, kPopSelf*, kPushLocalSlot, kPopLocalSlot: the slot, or the
  // built-in variable's index; kPushVariable, kPopVariable: the selector;
  // branches: the target's offset; kArithmetic: the handler; kCompare: the
  // comparison kind; kDiscard: the bytes dropped.
  int32_t a = 0;
  // Fused runs: their entry in DecodedCode::fused, and that entry itself
  // (set once the code's runs are all made).
  int32_t fused = 0;
  // Pushes: the constant's bytes; variables: the reference word.
  uint64_t b = 0;
  const FusedRun* run = nullptr;
};
// A power of two, so that the loop turns an entry's place into the offset of
// its word with a shift.
static_assert(sizeof(DecodedOp) == 32);

// What a fused run reads, computes and writes.
struct FusedRun {
  DecodedVariable left;    // A
  DecodedVariable right;   // B, kGeneral for the constant
  DecodedVariable target;  // C
  double constant = 0;     // K
  int32_t operation = 0;   // the arithmetic handler, or the comparison kind
  int32_t length = 0;      // bytes of the whole run
  int32_t branchTarget = 0;
  bool branchOnTrue = false;
  // The entries the loop goes on from (set with DecodedOp::run): the one
  // after the run, the branch's target, and the run's last instruction (the
  // one that ran last when the run has run).
  const DecodedOp* after = nullptr;
  const DecodedOp* taken = nullptr;
  const DecodedOp* ranLast = nullptr;
};

struct DecodedCode {
  DecodedCode() = default;
  // The entries point into `fused`: a copy would point into the original.
  DecodedCode(const DecodedCode&) = delete;
  DecodedCode& operator=(const DecodedCode&) = delete;

  const VMStackMap* madeFor = nullptr;  // the stack map of the code it was made from
  int32_t size = 0;                     // bytes of that code
  std::vector<DecodedOp> ops;           // one per word, and the end's
  std::vector<FusedRun> fused;
  // Whether any word of the code could reach the locals of its run (a
  // variable of the locals or of a selector taken from the stack, push.l):
  // a run of code that cannot is given no locals object of its own.
  bool readsLocals = true;
  // The items on the stack when the code has run to its end, and whether
  // the top one is a value (the verifier's map there).
  int64_t endDepth = 0;
  bool endTopIsValue = false;
};

// The decoded form of a block of code.
std::shared_ptr<const DecodedCode> DecodeCode(const uint8_t* code, int32_t size, const VMStackMap* map);

// The buffer's decoded form when it was made from the buffer's code as it
// is verified now; null otherwise.
inline const DecodedCode* DecodedFormOf(const VMBuffer* buffer) {
  const DecodedCode* decoded = buffer ? buffer->decoded.get() : nullptr;
  if (!decoded || decoded->madeFor != buffer->stackMap.get() || decoded->size != buffer->Size()) return nullptr;
  return decoded;
}

}  // namespace vm
