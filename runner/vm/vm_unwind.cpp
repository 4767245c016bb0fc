// Releasing what a frame's code left on the stack when a throw leaves the
// frame or sends execution to a try block's handler in it.
//
// Stack items carry no type of their own, so the layout between the stack
// top the throw left and the frame's bottom is worked out from the code: the
// instructions are followed from the code's entry (or the try block's start)
// to the instruction that was running, keeping the type of every item they
// push. Anything the walk cannot follow with certainty (a selector taken from
// the stack, arithmetic whose result type depends on the values, a break)
// leaves the items where they are, as does a layout that does not fit the
// bytes actually held.
#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/vm/vm_handles.h"
#include "runner/vm/vm_internal.h"

using namespace vm;

namespace {

enum class Item : uint8_t { kWord, kDouble, kValue, kString, kWith };

bool ItemOf(uint8_t type, Item* out) {
  switch (type) {
    case kTypeDouble:
    case kTypeInt64:
      *out = Item::kDouble;
      return true;
    case kTypeFloat:
    case kTypeInt32:
    case kTypeBool:
      *out = Item::kWord;
      return true;
    case kTypeVar:
      *out = Item::kValue;
      return true;
    case kTypeString:
      *out = Item::kString;
      return true;
    default:
      return false;
  }
}

inline constexpr int64_t kNotConstant = INT64_MIN;

// The items in order from the bottom; lowest is the fewest items held since
// it was last reset (what one instruction takes shows there). constants runs
// beside the items: the value of an item pushed as a whole-number constant
// (and kept through conversions), else kNotConstant.
struct Layout : std::vector<Item> {
  using vector::vector;
  size_t lowest = 0;
  std::vector<int64_t> constants;
};

bool Pop(Layout& s, Item want) {
  if (s.empty() || s.back() != want) return false;
  s.pop_back();
  if (s.size() < s.lowest) s.lowest = s.size();
  return true;
}
bool PopType(Layout& s, uint8_t type) {
  Item item;
  return ItemOf(type, &item) && Pop(s, item);
}
bool PopValues(Layout& s, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    if (!Pop(s, Item::kValue)) return false;
  }
  return true;
}
// Object items an object-model selector takes from the stack.
int ScopedItems(int32_t selector) { return selector == -9 ? 1 : selector == -10 ? 2 : 0; }

// The index and selector items of a variable reference; false when the
// selector comes from the stack (its items then depend on its value).
bool PopReference(Layout& s, uint32_t word, const uint8_t* operand, int32_t* selector) {
  *selector = SignedImmediate(word);
  if (!(word & kBitOperand)) return true;
  const uint32_t ref = Load<uint32_t>(operand);
  if (!(ref & kRefNoIndex) && !Pop(s, Item::kWord)) return false;
  if (!(ref & kRefSelectorInWord)) return false;
  if (ref & kRefInstanceId) *selector += kGameVariableIdBase;
  return true;
}

// One instruction's effect on the layout. next is the pc that follows (-1
// when none), branch a second successor with the same layout (-1 when none).
bool Step(const uint8_t* code, int32_t end, int32_t pc, Layout& s, int32_t* next, int32_t* branch) {
  const uint32_t word = Load<uint32_t>(code + pc);
  const uint32_t length = InstructionLength(word);
  if (static_cast<int64_t>(pc) + length > end || OpcodeByte(word) == 0xFF) return false;
  const uint8_t* operand = code + pc + 4;
  const uint8_t first = FirstType(word), second = SecondType(word);
  *next = pc + static_cast<int32_t>(length);
  *branch = -1;
  const int32_t target = pc + BranchCount(word) * 4;
  const uint8_t handler = HandlerOf(word);
  if ((handler >= kOpMul && handler <= kOpXor) || handler == kOpShl || handler == kOpShr) {
    // Only the value forms of arithmetic have a result type known before
    // they run.
    if (first != kTypeVar || second != kTypeVar || !PopValues(s, 2)) return false;
    s.push_back(Item::kValue);
    return true;
  }
  switch (handler) {
    case kOpPush: {
      if (first == kTypeImmediate) {
        s.push_back(Item::kWord);
        return true;
      }
      if (first == kTypeDebugString) {
        s.push_back(Item::kString);
        return true;
      }
      if (first != kTypeVar) {
        Item item;
        if (!ItemOf(first, &item)) return false;
        s.push_back(item);
        return true;
      }
      int32_t selector;
      if (!PopReference(s, word, operand, &selector) || !PopValues(s, ScopedItems(selector))) return false;
      s.push_back(Item::kValue);
      return true;
    }
    case kOpPushLocal:
    case kOpPushGlobal:
    case kOpPushBuiltin:
      s.push_back(Item::kValue);
      return true;
    case kOpPushImmediate:
      s.push_back(Item::kWord);
      return true;
    case kOpPop: {
      int32_t selector;
      if (first == kTypeVar && second == kTypeDelete) {
        if (!PopReference(s, word, operand, &selector) || !PopValues(s, ScopedItems(selector))) return false;
        s.push_back(Item::kValue);
        return true;
      }
      if (first == kTypeInt32) {
        if (!PopType(s, second) || !PopReference(s, word, operand, &selector)) return false;
        return PopValues(s, ScopedItems(selector));
      }
      if (first == kTypeVar && second == kTypeVar) {
        if (!PopReference(s, word, operand, &selector)) return false;
        return PopValues(s, ScopedItems(selector) + 1);
      }
      return false;
    }
    case kOpDup: {
      if (TypeByte(word) != kTypeVar) return false;
      const uint16_t imm = Immediate(word);
      if (!(imm & 0x8000) && (imm & 0x7F00)) {  // a rotation of value items
        const size_t n = static_cast<size_t>(((imm >> 4) & 0xF) + (imm & 0xF));
        if (s.size() < n) return false;
        for (size_t i = 0; i < n; ++i) {
          if (s[s.size() - 1 - i] != Item::kValue) return false;
        }
        return true;
      }
      // One item from a depth, or that many items from the top.
      const size_t depth = static_cast<size_t>(imm & 0x7FFF) + 1;
      const size_t count = (imm & 0x8000) ? 1 : depth;
      if (s.size() < depth) return false;
      for (size_t i = 0; i < depth; ++i) {
        if (s[s.size() - 1 - i] != Item::kValue) return false;
      }
      s.insert(s.end(), count, Item::kValue);
      return true;
    }
    case kOpConv: {
      Item to;
      if (OperatorForm(word) & 3) {
        // The script form: a truth value as a word, else a number value.
        if (!PopType(s, first)) return false;
        s.push_back((OperatorForm(word) & 1) ? Item::kWord : Item::kValue);
        return true;
      }
      if (!PopType(s, first) || !ItemOf(second, &to)) return false;
      s.push_back(to);
      return true;
    }
    case kOpNeg:
    case kOpNot: {
      Item item;
      if (!ItemOf(first, &item)) return false;
      const uint32_t form = OperatorForm(word);
      if (form != 1 && form != 2) return !s.empty() && s.back() == item;  // in place
      // The script forms take their value and push the result: a logical
      // not a truth word, the others a value.
      if (item != Item::kValue || !Pop(s, Item::kValue)) return false;
      s.push_back(handler == kOpNot && form == 1 ? Item::kWord : Item::kValue);
      return true;
    }
    case kOpSet:
      if (!PopType(s, first) || !PopType(s, second)) return false;
      s.push_back(Item::kWord);
      return true;
    case kOpBranch:
      *next = target;
      return true;
    case kOpBranchTrue:
    case kOpBranchFalse:
      *branch = target;
      return Pop(s, Item::kWord);
    case kOpCall: {
      const int64_t argc = Immediate(word);
      if (first == kTypeVar) {
        if (!PopValues(s, argc + 2)) return false;
      } else if (first == kTypeInt32) {
        const bool execute = (word & kBitOperand) && Load<int32_t>(operand) == kScriptExecuteId;
        if (!PopValues(s, execute && argc == 0 ? 1 : argc)) return false;
      } else {
        return false;
      }
      s.push_back(Item::kValue);
      return true;
    }
    case kOpPushEnv:
      if (!Pop(s, (word & kBitPushEnvObject) ? Item::kValue : Item::kWord)) return false;
      s.push_back(Item::kWith);
      *branch = target;  // an empty set skips the body with the record pushed
      return true;
    case kOpRet:
    case kOpExit:
      *next = -1;
      return true;
    case kOpPopNull:
      return PopType(s, first);
    default:
      return false;
  }
}

// The constant an instruction pushes (a whole number), else kNotConstant.
int64_t PushedConstant(const uint8_t* code, int32_t pc, const Layout& before) {
  const uint32_t word = Load<uint32_t>(code + pc);
  const uint8_t* operand = code + pc + 4;
  switch (HandlerOf(word)) {
    case kOpPush:
      if (FirstType(word) == kTypeImmediate) return SignedImmediate(word);
      if (FirstType(word) == kTypeInt32) return Load<int32_t>(operand);
      if (FirstType(word) == kTypeDouble) {
        const double d = Load<double>(operand);
        if (d >= -2147483648.0 && d <= 2147483647.0 && d == static_cast<double>(static_cast<int32_t>(d))) {
          return static_cast<int32_t>(d);
        }
      }
      return kNotConstant;
    case kOpPushImmediate:
      return SignedImmediate(word);
    case kOpConv:
      return OperatorForm(word) == 0 && !before.constants.empty() ? before.constants.back() : kNotConstant;
    default:
      return kNotConstant;
  }
}

// Step, keeping the constants beside the items.
bool StepTracked(const uint8_t* code, int32_t end, int32_t pc, Layout& s, int32_t* next, int32_t* branch) {
  const int64_t constant = PushedConstant(code, pc, s);
  s.lowest = s.size();
  if (!Step(code, end, pc, s, next, branch)) return false;
  s.constants.resize(std::min(s.constants.size(), s.lowest));
  s.constants.resize(s.size(), kNotConstant);
  if (s.size() > s.lowest) s.constants.back() = constant;
  return true;
}

// The handlers a try-hook call at pc sets up, as (catch, finally) offsets:
// its two arguments when they are constants, -1 for none or unknown.
std::pair<int32_t, int32_t> HookedHandlers(const uint8_t* code, int32_t pc, const Layout& before, int32_t hookId) {
  const uint32_t word = Load<uint32_t>(code + pc);
  if (hookId < 0 || HandlerOf(word) != kOpCall || FirstType(word) != kTypeInt32 || !(word & kBitOperand) ||
      Immediate(word) != 2 || Load<int32_t>(code + pc + 4) != hookId || before.constants.size() < 2) {
    return {-1, -1};
  }
  auto offset = [](int64_t v) { return v >= 0 && v <= INT32_MAX && !(v & 3) ? static_cast<int32_t>(v) : -1; };
  const size_t n = before.constants.size();
  return {offset(before.constants[n - 1]), offset(before.constants[n - 2])};
}

// The layout on reaching the instruction at `at` from `from` with `start`;
// false when the walk cannot tell. A try hook's handlers are followed too
// (they start with the hook's result replaced by the thrown value), so code
// inside a catch block has a layout as well.
bool LayoutAt(const uint8_t* code, int32_t end, int32_t from, Layout start, int32_t at, Layout* out) {
  int32_t hookId = -1;
  if (!Function_Find("@@try_hook@@", &hookId)) hookId = -1;
  start.constants.assign(start.size(), kNotConstant);
  std::vector<std::pair<int32_t, Layout>> work{{from, std::move(start)}};
  std::unordered_map<int32_t, size_t> seen;
  int32_t budget = 1 << 16;
  while (!work.empty()) {
    auto [pc, s] = std::move(work.back());
    work.pop_back();
    while (pc >= 0 && end - pc >= 4 && !(pc & 3)) {
      if (--budget < 0) return false;
      if (pc == at) {
        *out = std::move(s);
        return true;
      }
      const auto [it, fresh] = seen.emplace(pc, s.size());
      if (!fresh) {
        if (it->second != s.size()) return false;
        break;
      }
      const uint32_t word = Load<uint32_t>(code + pc);
      if (HandlerOf(word) == kOpPopEnv && OpcodeByte(word) != 0xFF) {
        // Another round of the body keeps the record; leaving pops it.
        if (s.empty() || s.back() != Item::kWith) return false;
        if (TypeByte(word) != kPopEnvBreakOut) work.push_back({pc + BranchCount(word) * 4, s});
        s.pop_back();
        s.constants.resize(s.size());
        pc += 4;
        continue;
      }
      const auto [catchPc, finallyPc] = HookedHandlers(code, pc, s, hookId);
      int32_t next, branch;
      if (!StepTracked(code, end, pc, s, &next, &branch)) return false;
      if (branch >= 0) work.push_back({branch, s});
      for (const int32_t handler : {catchPc, finallyPc}) {
        if (handler >= 0) work.push_back({handler, s});
      }
      pc = next;
    }
  }
  return false;
}

// Bytes of the with-block record whose top is at p, no further than limit;
// 0 when the bytes are not such a record.
int64_t WithRecordSize(const uint8_t* p, const uint8_t* limit) {
  if (limit - p >= 20 && Load<int32_t>(p) == kWithArrayMark) return 20;
  for (const uint8_t* q = p; limit - q >= 12; q += 4) {
    if (Load<uint32_t>(q) == 0) return q + 12 - p;
  }
  return 0;
}

void ReleaseWithRecord(uint8_t* p, int64_t size) {
  if (Load<int32_t>(p) == kWithArrayMark && size == 20) {
    VM_FreeWithBlock(Load<uint32_t>(p + 8), Load<uint32_t>(p + 4));
  } else {
    for (uint8_t* q = p; q < p + size - 8; q += 4) {
      if (const uint32_t h = Load<uint32_t>(q)) VMHandle_Take(h, VMHandleKind::Instance);
    }
  }
  VMHandle_Take(Load<uint32_t>(p + size - 8), VMHandleKind::Instance);
  VMHandle_Take(Load<uint32_t>(p + size - 4), VMHandleKind::Instance);
}

int64_t FixedSize(Item item) {
  switch (item) {
    case Item::kWord:
    case Item::kString:
      return 4;
    case Item::kDouble:
      return 8;
    case Item::kValue:
      return 16;
    default:
      return -1;  // a with-block record: its size is in its bytes
  }
}

}  // namespace

void vm::VM_ReleaseFrameItems(VMContext* ctx, int32_t fromPc, bool fromTry, int32_t pc, bool inProgress,
                              uint8_t* top, uint8_t* bottom) {
  if (!ctx || !ctx->code || !top || !bottom || top > bottom) return;
  Layout items;
  if (!LayoutAt(ctx->code, ctx->end, fromPc, fromTry ? Layout{Item::kValue} : Layout{}, pc, &items)) return;
  if (inProgress) {
    // The running instruction took its operands (and released them): what
    // stays lies beneath them.
    Layout after = items;
    after.lowest = after.size();
    int32_t next, branch;
    if (HandlerOf(Load<uint32_t>(ctx->code + pc)) == kOpPopEnv) return;
    if (!Step(ctx->code, ctx->end, pc, after, &next, &branch)) return;
    for (size_t i = after.lowest; i < items.size(); ++i) {
      const int64_t size = FixedSize(items[i]);
      if (size < 0 || bottom - top < size) return;
      top += size;
    }
    items.resize(after.lowest);
  } else {
    if (items.empty() || items.back() != Item::kValue) return;
    items.pop_back();  // the call's result: the call did not finish
  }
  // Every item must fit the bytes held before any is released.
  std::vector<std::pair<Item, int64_t>> placed;
  uint8_t* p = top;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    int64_t size = FixedSize(*it);
    if (*it == Item::kValue && bottom - p >= 16) {
      const uint32_t kind = LoadValue(p).Kind();
      if (kind > KIND_ITERATOR && kind != KIND_UNSET) return;
    }
    if (*it == Item::kWith) {
      size = WithRecordSize(p, bottom);
      if (size == 0) return;
    }
    if (bottom - p < size) return;
    placed.push_back({*it, p - top});
    p += size;
  }
  if (p != bottom) return;
  for (const auto& [item, offset] : placed) {
    uint8_t* at = top + offset;
    if (item == Item::kValue) {
      ReleaseItem(at);
    } else if (item == Item::kString) {
      RefString_Release(TakeStringItem(at));
    } else if (item == Item::kWith) {
      ReleaseWithRecord(at, WithRecordSize(at, bottom));
    }
  }
}
