// Code decoded once for the dispatch loop: one entry per word of a block of
// bytecode, made when the code is first run after its verification, that
// gives the instruction starting at that word in a form the loop runs
// without decoding it again: the quick form with its operands taken out
// (a constant's bytes, a branch's target, the variable a reference names),
// and whether the instruction lies whole inside the code.
//
// Each entry is the instruction word at its place read as one, whether or
// not an instruction really starts there, so running an entry does exactly
// what decoding the word there would. The words do not change after
// verification but for the breakpoints a debugger arms; the loop leaves the
// decoded form while any are armed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct VMBuffer;
struct VMStackMap;

namespace vm {

// The instructions the decoded loop runs itself; any other goes through the
// general path.
enum class DecodedForm : uint8_t {
  kGeneral,
  kPush4,          // push of a 4-byte constant (.f .i .b, and .e as an int32)
  kPush8,          // push of an 8-byte constant (.d .l)
  kPushVariable,   // push.v of a plain variable of self or of the locals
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
  // push.d of a constant, a set.d.v comparing the value beneath with it,
  // and a bt or bf on the result: the three in one step (the set's and the
  // branch's own entries follow the push's, three and four words on).
  kCompareConstantAndBranch,
};

struct DecodedOp {
  DecodedForm form = DecodedForm::kGeneral;
  uint8_t length = 4;  // bytes with the operand
  uint8_t first = 0;   // the word's first and second data types
  uint8_t second = 0;
  // kPushVariable, kPopVariable: the selector; branches: the target's
  // offset; kArithmetic: the handler; kCompare: the comparison kind;
  // kDiscard: the bytes dropped.
  int32_t a = 0;
  // Pushes: the constant's bytes; variables: the reference word.
  uint64_t b = 0;
};

struct DecodedCode {
  const VMStackMap* madeFor = nullptr;  // the stack map of the code it was made from
  int32_t size = 0;                     // bytes of that code
  std::vector<DecodedOp> ops;           // one per word
};

// The decoded form of a block of code.
std::shared_ptr<const DecodedCode> DecodeCode(const uint8_t* code, int32_t size, const VMStackMap* map);

// The buffer's decoded form when it was made from the buffer's code as it
// is verified now; null otherwise.
const DecodedOp* DecodedOpsOf(const VMBuffer* buffer);

}  // namespace vm
