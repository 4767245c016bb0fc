#include "runner/vm/vm_decoded.h"

#include "runner/core/code_link.h"
#include "runner/core/variables.h"
#include "runner/vm/bytecode.h"
#include "runner/vm/verifier.h"
#include "runner/vm/vm_internal.h"
#include "runner/vm/vm_quick.h"

namespace vm {

namespace {

// The resolved form of a plain push.v or pop.v.v reference of `selector`.
DecodedForm ResolvedVariable(bool push, int32_t selector, uint32_t ref, int32_t* index) {
  const int32_t id = static_cast<int32_t>(ref & kRefIdMask);
  if (selector == kSelectorSelf && id >= 0 && id < kBuiltinVariableIdLimit) {
    *index = id;
    return push ? DecodedForm::kPushSelfBuiltin : DecodedForm::kPopSelfBuiltin;
  }
  if (id >= kGameVariableIdBase) {
    *index = id - kGameVariableIdBase;
    if (selector == kSelectorSelf) return push ? DecodedForm::kPushSelfSlot : DecodedForm::kPopSelfSlot;
    return push ? DecodedForm::kPushLocalSlot : DecodedForm::kPopLocalSlot;
  }
  *index = selector;
  return push ? DecodedForm::kPushVariable : DecodedForm::kPopVariable;
}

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
      op.form = ResolvedVariable(d.form == QuickForm::kPushVariable, selector, ref, &op.a);
      op.b = ref;
      break;
    }
    case QuickForm::kBranch:
    case QuickForm::kBranchTrue:
    case QuickForm::kBranchFalse: {
      // A target off the code's words is the general path's to report.
      const int64_t target = static_cast<int64_t>(pc) + static_cast<int64_t>(BranchCount(word)) * 4;
      if (target < 0 || target > size || (target & 3)) break;
      op.form = d.form == QuickForm::kBranch       ? DecodedForm::kBranch
                : d.form == QuickForm::kBranchTrue ? DecodedForm::kBranchTrue
                                                   : DecodedForm::kBranchFalse;
      op.a = static_cast<int32_t>(target);
      break;
    }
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
    case QuickForm::kNone:
      // neg.v in its typed form (the script forms take the handler).
      if (HandlerOf(word) == kOpNeg && op.first == kTypeVar && OperatorForm(word) == 0) op.form = DecodedForm::kNegate;
      break;
  }
  return op;
}

// Whether the word, read as an instruction, could reach the locals of its
// run: push.l, or a push or pop of a variable whose selector is the locals',
// the locals' or self's, or taken from the stack.
bool MayReachLocals(const uint8_t* code, int32_t size, int32_t pc) {
  const uint32_t word = Load<uint32_t>(code + pc);
  const uint8_t handler = HandlerOf(word);
  if (handler == kOpPushLocal) return true;
  const bool variable = (handler == kOpPush && FirstType(word) == kTypeVar) ||
                        (handler == kOpPop && (FirstType(word) == kTypeVar || FirstType(word) == kTypeInt32));
  if (!variable) return false;
  int32_t selector = SignedImmediate(word);
  if ((word & kBitOperand) && pc + 8 <= size) {
    const uint32_t ref = Load<uint32_t>(code + pc + 4);
    if (!(ref & kRefSelectorInWord)) return true;
    if (ref & kRefInstanceId) return false;
  } else if (word & kBitOperand) {
    return true;  // cut short: the general path reports it, but say yes
  }
  constexpr int32_t kSelectorLocalOrSelf = -8;
  return selector == kSelectorLocal || selector == kSelectorLocalOrSelf;
}

bool IsReadable(DecodedForm f) {
  return f == DecodedForm::kPushSelfSlot || f == DecodedForm::kPushSelfBuiltin || f == DecodedForm::kPushLocalSlot;
}
bool IsWritable(DecodedForm f) {
  return f == DecodedForm::kPopSelfSlot || f == DecodedForm::kPopSelfBuiltin || f == DecodedForm::kPopLocalSlot;
}
DecodedVariable VariableOf(const DecodedOp& op) { return {op.form, op.a}; }

// Fuses the runs that start at word k (see vm_decoded.h), when they do.
void Fuse(DecodedCode* decoded, size_t k) {
  std::vector<DecodedOp>& ops = decoded->ops;
  const size_t words = ops.size() - 1;
  DecodedOp& head = ops[k];
  if (!IsReadable(head.form) || head.length != 8) return;
  const auto at = [&ops, words](size_t w) -> const DecodedOp* { return w < words ? &ops[w] : nullptr; };
  FusedRun run;
  run.left = VariableOf(head);
  DecodedForm fused = DecodedForm::kGeneral;
  const DecodedOp* second = at(k + 2);
  if (!second) return;
  if (second->form == DecodedForm::kCompareConstantAndBranch) {
    // A compared with K decides the branch: K's push, the set and the
    // branch are the compare-and-branch entry's.
    const DecodedOp& set = ops[k + 5];
    const DecodedOp& branch = ops[k + 6];
    std::memcpy(&run.constant, &second->b, 8);
    run.operation = set.a;
    run.branchTarget = branch.a;
    run.branchOnTrue = branch.form == DecodedForm::kBranchTrue;
    run.length = 8 + 20;
    fused = DecodedForm::kVariableCompareAndBranch;
  } else if (second->form == DecodedForm::kNegate) {
    const DecodedOp* pop = at(k + 3);
    if (!pop || !IsWritable(pop->form)) return;
    run.target = VariableOf(*pop);
    run.length = 8 + 4 + 8;
    fused = DecodedForm::kAssignNegation;
  } else {
    // B or K, the arithmetic, and the pop.
    size_t next = k + 2;
    if (IsReadable(second->form) && second->length == 8) {
      run.right = VariableOf(*second);
      next += 2;
    } else if (second->form == DecodedForm::kPush8 && second->first == kTypeDouble && second->length == 12) {
      std::memcpy(&run.constant, &second->b, 8);
      next += 3;
    } else {
      return;
    }
    const DecodedOp* arithmetic = at(next);
    const DecodedOp* pop = at(next + 1);
    if (!arithmetic || !pop || arithmetic->form != DecodedForm::kArithmetic || !IsWritable(pop->form)) return;
    const uint8_t top = run.right.form == DecodedForm::kGeneral ? kTypeDouble : kTypeVar;
    if (arithmetic->first != top || arithmetic->second != kTypeVar) return;
    run.operation = arithmetic->a;
    run.target = VariableOf(*pop);
    run.length = static_cast<int32_t>(4 * (next + 1 - k)) + 8;
    fused = DecodedForm::kAssignArithmetic;
  }
  head.single = head.form;
  head.form = fused;
  head.fused = static_cast<int32_t>(decoded->fused.size());
  decoded->fused.push_back(run);
}

}  // namespace

std::shared_ptr<const DecodedCode> DecodeCode(const uint8_t* code, int32_t size, const VMStackMap* map) {
  auto decoded = std::make_shared<DecodedCode>();
  decoded->madeFor = map;
  decoded->size = size;
  const int32_t words = size > 0 ? size / 4 : 0;
  decoded->ops.resize(static_cast<size_t>(words) + 1);
  std::vector<DecodedOp>& ops = decoded->ops;
  bool readsLocals = false;
  for (int32_t k = 0; k < words; ++k) {
    ops[static_cast<size_t>(k)] = DecodeAt(code, size, 4 * k);
    readsLocals = readsLocals || MayReachLocals(code, size, 4 * k);
  }
  ops[static_cast<size_t>(words)].form = DecodedForm::kEnd;
  decoded->readsLocals = readsLocals;
  // A comparison of a value with a constant that decides a branch: the
  // entries of the three words in a row as each is decoded alone.
  for (size_t k = 0; k + 4 < static_cast<size_t>(words); ++k) {
    const DecodedOp& set = ops[k + 3];
    const DecodedForm branch = ops[k + 4].form;
    if (ops[k].form == DecodedForm::kPush8 && ops[k].first == kTypeDouble && ops[k].length == 12 &&
        set.form == DecodedForm::kCompare && set.first == kTypeDouble && set.second == kTypeVar &&
        (branch == DecodedForm::kBranchTrue || branch == DecodedForm::kBranchFalse)) {
      ops[k].form = DecodedForm::kCompareConstantAndBranch;
    }
  }
  for (size_t k = 0; k < static_cast<size_t>(words); ++k) Fuse(decoded.get(), k);
  // The runs' entries and the entries they go on from, now that neither
  // list moves any more.
  for (DecodedOp& op : ops) {
    const bool compare = op.form == DecodedForm::kVariableCompareAndBranch;
    if (!compare && op.form != DecodedForm::kAssignArithmetic && op.form != DecodedForm::kAssignNegation) continue;
    FusedRun& run = decoded->fused[static_cast<size_t>(op.fused)];
    const DecodedOp* at = &op;
    run.after = at + (run.length >> 2);
    // The branch, or the pop (8 bytes), is the run's last instruction.
    run.ranLast = run.after - (compare ? 1 : 2);
    if (compare) run.taken = ops.data() + (run.branchTarget >> 2);
    op.run = &run;
  }
  if (map) {
    decoded->endDepth = map->Depth(size);
    decoded->endTopIsValue = map->TopIs(size, StackItem::kValue);
  }
  return decoded;
}

}  // namespace vm
