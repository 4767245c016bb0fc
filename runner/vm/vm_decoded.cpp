#include "runner/vm/vm_decoded.h"

#include "runner/core/code_link.h"
#include "runner/vm/bytecode.h"
#include "runner/vm/vm_internal.h"
#include "runner/vm/vm_quick.h"

namespace vm {

namespace {

// The entry of the word at pc of code that is `size` bytes long.
DecodedOp DecodeAt(const uint8_t* code, int32_t size, int32_t pc) {
  DecodedOp op;
  const uint32_t word = Load<uint32_t>(code + pc);
  const Decoded& d = Decode(word);
  op.length = d.length;
  op.first = FirstType(word);
  op.second = SecondType(word);
  // An instruction that runs past the end takes the general path, which
  // reports it.
  if (d.length > size - pc) return op;
  const uint8_t* operand = code + pc + 4;
  // The operand bytes a form reads lie inside the code, whatever the word's
  // operand bit says (a word that is no instruction is decoded too).
  const int64_t room = static_cast<int64_t>(size) - pc - 4;
  switch (d.form) {
    case QuickForm::kPushConstant:
      if (op.first == kTypeImmediate) {
        const int32_t value = SignedImmediate(word);
        op.form = DecodedForm::kPush4;
        std::memcpy(&op.b, &value, 4);
      } else if (op.first == kTypeDouble || op.first == kTypeInt64) {
        if (room < 8) break;
        op.form = DecodedForm::kPush8;
        std::memcpy(&op.b, operand, 8);
      } else {
        if (room < 4) break;
        op.form = DecodedForm::kPush4;
        std::memcpy(&op.b, operand, 4);
      }
      break;
    case QuickForm::kPushImmediate: {
      const int32_t value = SignedImmediate(word);
      op.form = DecodedForm::kPush4;
      std::memcpy(&op.b, &value, 4);
      break;
    }
    case QuickForm::kPushVariable:
    case QuickForm::kPopVariable: {
      if (room < 4) break;
      int32_t selector;
      const uint32_t ref = Load<uint32_t>(operand);
      if (!PlainReference(word, ref, &selector)) break;
      op.form = d.form == QuickForm::kPushVariable ? DecodedForm::kPushVariable : DecodedForm::kPopVariable;
      op.a = selector;
      op.b = ref;
      break;
    }
    case QuickForm::kBranch:
    case QuickForm::kBranchTrue:
    case QuickForm::kBranchFalse:
      op.form = d.form == QuickForm::kBranch       ? DecodedForm::kBranch
                : d.form == QuickForm::kBranchTrue ? DecodedForm::kBranchTrue
                                                   : DecodedForm::kBranchFalse;
      op.a = static_cast<int32_t>(static_cast<int64_t>(pc) + static_cast<int64_t>(BranchCount(word)) * 4);
      break;
    case QuickForm::kArithmetic:
      if (OperatorForm(word) != 0) break;
      op.form = DecodedForm::kArithmetic;
      op.a = HandlerOf(word);
      break;
    case QuickForm::kCompare:
      if (OperatorForm(word) >= 7) break;
      op.form = DecodedForm::kCompare;
      op.a = static_cast<int32_t>(OperatorForm(word));
      break;
    case QuickForm::kToValue:
      if (OperatorForm(word) & 3) break;
      op.form = op.first == kTypeDouble ? DecodedForm::kDoubleToValue : DecodedForm::kIntToValue;
      break;
    case QuickForm::kToBool:
      if (OperatorForm(word) & 3) break;
      op.form = DecodedForm::kToBool;
      break;
    case QuickForm::kDiscard:
      op.form = DecodedForm::kDiscard;
      op.a = d.need;
      break;
    case QuickForm::kNone: break;
  }
  return op;
}

}  // namespace

std::shared_ptr<const DecodedCode> DecodeCode(const uint8_t* code, int32_t size, const VMStackMap* map) {
  auto decoded = std::make_shared<DecodedCode>();
  decoded->madeFor = map;
  decoded->size = size;
  const int32_t words = size > 0 ? size / 4 : 0;
  decoded->ops.resize(static_cast<size_t>(words));
  std::vector<DecodedOp>& ops = decoded->ops;
  for (int32_t k = 0; k < words; ++k) ops[static_cast<size_t>(k)] = DecodeAt(code, size, 4 * k);
  // A comparison of a value with a constant that decides a branch: the
  // entries of the three words in a row as each is decoded alone.
  for (size_t k = 0; k + 4 < ops.size(); ++k) {
    const DecodedOp& set = ops[k + 3];
    const DecodedForm branch = ops[k + 4].form;
    if (ops[k].form == DecodedForm::kPush8 && ops[k].first == kTypeDouble && ops[k].length == 12 &&
        set.form == DecodedForm::kCompare && set.first == kTypeDouble && set.second == kTypeVar &&
        (branch == DecodedForm::kBranchTrue || branch == DecodedForm::kBranchFalse)) {
      ops[k].form = DecodedForm::kCompareConstantAndBranch;
    }
  }
  return decoded;
}

const DecodedOp* DecodedOpsOf(const VMBuffer* buffer) {
  if (!buffer || !buffer->decoded) return nullptr;
  const DecodedCode& decoded = *buffer->decoded;
  if (decoded.madeFor != buffer->stackMap.get() || decoded.size != buffer->Size()) return nullptr;
  return decoded.ops.data();
}

}  // namespace vm
