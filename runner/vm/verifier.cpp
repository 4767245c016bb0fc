/*
 * Checks a block of bytecode before it runs by following the paths from its entry with a model of
 * the value stack, and keeps the stack found before each instruction as a map for later lookups. A
 * first linear pass proves that the words decode, that operands fit and that branch targets land
 * on instructions; the second pass relies on this when it loads words and follows targets. That
 * second pass is a worklist: it applies an instruction's stack effect to the incoming stack and
 * merges the result into its successors, repeating until no state changes. Stacks are interned as
 * linked runs in a list the map owns, so comparing two stacks is comparing two ids. A failed check
 * returns false up the calls with one message that names the bytecode offset.
 */
#include "runner/vm/verifier.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "runner/core/code_link.h"
#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/vm/bytecode.h"
#include "runner/vm/listing.h"
#include "runner/vm/vm_decoded.h"

using namespace vm;

namespace {

// A constant the analysis does not know.
constexpr int64_t kUnknown = INT64_MIN;
// More items than any code needs; the runs' counts stay well inside the 28
// bits their interning key gives them.
constexpr uint32_t kMaxStackItems = 1u << 20;

// The result is false in every case, so a check can write "return Fail(...)". A null error pointer
// drops the message, and text beyond 399 characters is cut off by vsnprintf.
__attribute__((format(printf, 3, 4))) bool Fail(std::string* error, int32_t offset, const char* format, ...) {
  if (error) {
    char text[400];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    *error = "bytecode offset " + std::to_string(offset) + ": " + text;
  }
  return false;
}

// A negative count means no limit is known, and then any value passes, even a negative one:
// Within(-5, -1) is true, while Within(3, 3) is false.
bool Within(int64_t value, int32_t count) { return count < 0 || (value >= 0 && value < count); }

// Words whose bits 22-0 name a branch target: b, bt, bf, pushenv and popenv
// (its break-out form leaves the block without a branch).
bool IsBranch(uint32_t word) {
  switch (HandlerOf(word)) {
    case kOpPopEnv:
      if (TypeByte(word) == kPopEnvBreakOut) return false;
      [[fallthrough]];
    case kOpBranch:
    case kOpBranchTrue:
    case kOpBranchFalse:
    case kOpPushEnv: return (word & kBitBranchForm) && !(word & kBitOperand);
    default: return false;
  }
}

// Returns the lowest kind set. A push names one kind, so for pushes this is exact; an empty set
// gives kValue.
StackItem KindOf(ItemSet one) {
  for (int k = 0; k < kStackItemKinds; ++k) {
    if (one & ItemBit(static_cast<StackItem>(k))) return static_cast<StackItem>(k);
  }
  return StackItem::kValue;
}

// Names follow the enum's order, so kWordItems reads ".f or .i or .b".
std::string KindsText(ItemSet kinds) {
  std::string text;
  for (int k = 0; k < kStackItemKinds; ++k) {
    if (!(kinds & ItemBit(static_cast<StackItem>(k)))) continue;
    if (!text.empty()) text += " or ";
    text += StackItemName(static_cast<StackItem>(k));
  }
  return text;
}

using Run = VMStackMap::Run;

// The stacks met so far, interned: a stack is one run id, and two paths bring
// the same stack exactly when they bring the same id.
class Stacks {
 public:
  // Run 0 is the empty stack: depth 0, with nothing below. Walks down a stack stop at this id, and
  // it must exist before the first Intern because depths are summed from it.
  explicit Stacks(std::vector<Run>& runs) : runs_(runs) { runs_.push_back({-1, StackItem::kValue, 0, 0}); }

  // The reference points into a vector that Intern may grow, so code that interns while it still
  // needs the run takes a copy of it instead.
  const Run& operator[](int32_t id) const { return runs_[static_cast<size_t>(id)]; }
  uint32_t Depth(int32_t id) const { return (*this)[id].depth; }

  // Finds or makes the run of count items lying on the stack below. The key packs below into the
  // high 32 bits, the kind from bit 28 and the count under it, so a count of 2^28 or more would
  // run into the kind. Asking for zero items gives back the stack below, which is how taking a
  // whole run uncovers the next one. Neighbouring runs of one kind are not merged here; Push does
  // that.
  int32_t Intern(int32_t below, StackItem kind, uint32_t count) {
    if (count == 0) return below;
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(below)) << 32) |
                         (static_cast<uint64_t>(kind) << 28) | count;
    const auto [it, fresh] = index_.try_emplace(key, static_cast<int32_t>(runs_.size()));
    if (fresh) runs_.push_back({below, kind, count, Depth(below) + count});
    return it->second;
  }
  // n items of a kind on top of the stack `top` (a run of that kind grows).
  int32_t Push(int32_t top, StackItem kind, uint32_t n) {
    const Run r = (*this)[top];
    // Growing the top run keeps neighbouring runs of different kinds, and so gives a stack one id
    // however it was built: pushing .i twice yields the same id as pushing 2 x .i. The empty stack
    // is excluded because its placeholder kind is kValue, and a .v pushed onto it would otherwise
    // link to run -1.
    if (top != 0 && r.kind == kind) return Intern(r.below, kind, r.count + n);
    return Intern(top, kind, n);
  }
  // The stack `top` less its top item, whose kind goes to *kind; the caller
  // has checked it is not empty.
  int32_t PopOne(int32_t top, StackItem* kind) {
    const Run r = (*this)[top];
    *kind = r.kind;
    // On an empty stack count - 1 would wrap around, hence the caller's check beforehand.
    return Intern(r.below, r.kind, r.count - 1);
  }

  // "[.v .d]", the bottom item first; a long stack shows its top runs.
  std::string Describe(int32_t top) const {
    if (Depth(top) == 0) return "[] (empty)";
    std::vector<std::string> parts;
    int32_t at = top;
    // At most six runs are shown, not six items: three .v under one .d reads "[3 x .v .d]". If
    // runs remain below, the text begins with "[...".
    for (; at > 0 && parts.size() < 6; at = (*this)[at].below) {
      const Run& r = (*this)[at];
      std::string part = StackItemName(r.kind);
      if (r.count > 1) part = std::to_string(r.count) + " x " + part;
      parts.push_back(part);
    }
    std::string text = at > 0 ? "[... " : "[";
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
      text += *it;
      if (it + 1 != parts.rend()) text += ' ';
    }
    return text + "]";
  }

 private:
  std::vector<Run>& runs_;
  std::unordered_map<uint64_t, int32_t> index_;
};

// The stack before an instruction during the analysis, with the whole
// numbers its top two items are known to hold (the try hook's handler
// offsets are such constants).
struct Abstract {
  int32_t top = -1;  // -1: no path has come here yet
  // Index 0 is the top item and index 1 the one beneath it. A real constant equal to INT64_MIN
  // cannot be told from an unknown one and counts as unknown.
  int64_t constants[2] = {kUnknown, kUnknown};
};

// Verifies one block and is then done. It keeps references to the limits and a pointer to the
// code, so both must outlive the call to Verify.
class Verifier {
 public:
  // Members are initialised in declaration order, and stacks_ binds to map_->runs, so map_ has to
  // stay declared ahead of stacks_.
  Verifier(const uint8_t* code, int32_t size, int32_t entry, const VMVerifyLimits& limits, std::string* error)
      : code_(code),
        size_(size),
        entry_(entry),
        limits_(limits),
        error_(error),
        map_(std::make_shared<VMStackMap>()),
        stacks_(map_->runs) {}

  std::shared_ptr<VMStackMap> Verify() {
    // Scan must come first: Follow loads words and indexes states by offsets that Scan has shown
    // to be whole instructions within the code.
    if (!Scan() || !Follow()) return nullptr;
    map_->entry = entry_;
    map_->size = size_;
    map_->tops.resize(states_.size());
    // Words that no path reached, and the operand words inside instructions, keep -1.
    for (size_t i = 0; i < states_.size(); ++i) map_->tops[i] = states_[i].top;
    // sites_ is ordered by call offset, so trySites comes out sorted, as the binary search in
    // TryAt requires.
    for (const auto& [pc, site] : sites_) map_->trySites.push_back(site);
    return map_;
  }

 private:
  // ---- the instructions, one after another ----

  bool Scan() {
    if (size_ < 0 || (size_ % 4) != 0)
      return Fail(error_, 0, "the code length %d is not a whole number of words", size_);
    if (size_ > 0 && !code_) return Fail(error_, 0, "no code bytes for %d bytes", size_);
    // An entry equal to the size is accepted, so an empty block with entry 0 passes. Whether the
    // entry falls inside an operand can be told only after the walk below.
    if (entry_ < 0 || entry_ > size_ || (entry_ % 4) != 0) {
      return Fail(error_, 0, "the entry offset %d is not an instruction", entry_);
    }
    // One element more than there are words, because the end of the code is also a legal place to
    // arrive.
    starts_.assign(static_cast<size_t>(size_ / 4) + 1, 0);
    std::vector<std::pair<int32_t, int64_t>> branches;
    for (int32_t pc = 0; pc < size_;) {
      starts_[static_cast<size_t>(pc / 4)] = 1;
      const uint32_t word = Load<uint32_t>(code_ + pc);
      const uint8_t op = OpcodeByte(word);
      if (std::string(VM_OpcodeName(op)) == "unknown") return Fail(error_, pc, "unknown instruction 0x%02x", op);
      const int32_t length = static_cast<int32_t>(InstructionLength(word));
      // Comparing the bytes left with the length avoids adding to pc, and ensures that later loads
      // of the operand stay inside the code.
      if (size_ - pc < length) return Fail(error_, pc, "the operand runs past the end (%d bytes)", length - 4);
      // Targets are collected and tested after the walk, since a forward target has not been
      // marked yet. The count is in words from the branch itself: at offset 8, a count of -2 leads
      // to offset 0. The sum is 64-bit so that it cannot wrap into range.
      if (IsBranch(word)) branches.emplace_back(pc, static_cast<int64_t>(pc) + 4LL * BranchCount(word));
      // The walk covers code that no path reaches as well, so a bad id there also refuses the
      // block.
      if (!CheckOperand(pc, word, code_ + pc + 4, (word & kBitOperand) && length > 4)) return false;
      pc += length;
    }
    starts_[static_cast<size_t>(size_ / 4)] = 1;
    for (const auto& [at, target] : branches) {
      if (!IsInstruction(target)) {
        return Fail(error_, at, "the branch target %lld is not an instruction", static_cast<long long>(target));
      }
    }
    if (!starts_[static_cast<size_t>(entry_ / 4)])
      return Fail(error_, 0, "the entry offset %d is not an instruction", entry_);
    // Without a registered hook the id becomes -1, and Step then treats no call as a try.
    if (!Function_Find("@@try_hook@@", &tryHook_)) tryHook_ = -1;
    return true;
  }

  bool IsInstruction(int64_t offset) const {
    // The bounds are tested before the lookup, and the offset is 64-bit, so a try hook constant is
    // judged in full before it is narrowed.
    return offset >= 0 && offset <= size_ && (offset % 4) == 0 && starts_[static_cast<size_t>(offset / 4)];
  }

  // The ids and indices an operand names.
  bool CheckOperand(int32_t pc, uint32_t word, const uint8_t* operand, bool hasOperand) {
    const uint8_t op = OpcodeByte(word);
    switch (HandlerOf(word)) {
      case kOpPush:
        // Every push but .v (whose reference word is optional) and .e (an
        // immediate) reads its operand.
        if (!hasOperand && FirstType(word) != kTypeVar && FirstType(word) != kTypeImmediate) {
          return Fail(error_, pc, "%s without its operand", VM_OpcodeName(op));
        }
        if (hasOperand && FirstType(word) == kTypeString && !Within(Load<int32_t>(operand), limits_.strings)) {
          return Fail(error_, pc, "string %d is not in the string table", Load<int32_t>(operand));
        }
        return true;
      case kOpPushLocal:
      case kOpPushGlobal:
      case kOpPushBuiltin: {
        if (!hasOperand) return Fail(error_, pc, "%s without its operand", VM_OpcodeName(op));
        const int64_t id = Load<uint32_t>(operand) & kRefIdMask;
        const int32_t limit = HandlerOf(word) == kOpPushLocal    ? limits_.locals
                              : HandlerOf(word) == kOpPushGlobal ? limits_.globals
                                                                 : limits_.builtinVariables;
        // Local and global ids count from kGameVariableIdBase, built-in ones from 0. The id
        // kGameVariableIdBase + 3 is slot 3 and needs a limit of at least 4; an id below the base
        // gives a negative slot, which any real limit refuses.
        const int64_t slot = HandlerOf(word) == kOpPushBuiltin ? id : id - kGameVariableIdBase;
        if (!Within(slot, limit)) return Fail(error_, pc, "variable %lld is out of range", static_cast<long long>(id));
        if (HandlerOf(word) == kOpPushBuiltin) {
          const RBuiltinVar* entry = Variable_BuiltIn_Entry(static_cast<int32_t>(id));
          if (entry && entry->perInstance) {
            return Fail(error_, pc, "push.b of %s, a variable of an instance: push.b has no instance to read it from",
                        entry->name);
          }
        }
        return true;
      }
      // Other call forms carry no function id to look up here; what they do to the stack is
      // checked when a path reaches them.
      case kOpCall: return FirstType(word) != kTypeInt32 || CheckCall(pc, word, operand, hasOperand);
      default: return true;
    }
  }

  bool CheckCall(int32_t pc, uint32_t word, const uint8_t* operand, bool hasOperand) {
    if (!hasOperand) return Fail(error_, pc, "call.i without its function id");
    const int64_t id = Load<int32_t>(operand);
    bool ok;
    if (id < kScriptIdBase) {
      // The sign is tested separately because Within lets everything through when the limit is
      // negative.
      ok = id >= 0 && Within(id, limits_.functions);
    } else if (id == kScriptExecuteId) {
      // This id is accepted whatever the limits are, so it is singled out before the script range
      // would compare it with a count.
      ok = true;
    } else if (id <= kExtensionIdBase) {
      ok = Within(id - kScriptIdBase, limits_.scripts);
    } else {
      ok = Within(id - kExtensionIdBase, limits_.extensionFunctions);
    }
    if (!ok) return Fail(error_, pc, "call of function id %lld, which does not exist", static_cast<long long>(id));
    // Argument counts are compared on request only; a built-in must then also be registered, since
    // the count comes from its table entry.
    if (id < kScriptIdBase && limits_.builtinArgCounts) {
      const RFunction* entry = Function_Entry(static_cast<int32_t>(id));
      const int argc = Immediate(word);
      if (!entry) return Fail(error_, pc, "call of built-in %lld, which is not registered", static_cast<long long>(id));
      if (!Function_ArgCountFits(*entry, argc)) {
        return Fail(error_, pc, "call of %s with %d arguments, which takes %d", entry->name, argc,
                    static_cast<int>(entry->argCount));
      }
    }
    return true;
  }

  // ---- every path from the entry ----

  bool Follow() {
    states_.assign(static_cast<size_t>(size_ / 4) + 1, Abstract{});
    queued_.assign(states_.size(), 0);
    Abstract start;
    // Id 0 is the empty stack: a block starts with nothing of its caller's in view, and a read
    // beneath that is refused.
    start.top = 0;
    if (!Reach(entry_, start, -1)) return false;
    while (!work_.empty()) {
      const int32_t pc = work_.back();
      work_.pop_back();
      // The mark is cleared before the step, so an instruction that branches to itself with a
      // changed state can be queued again.
      queued_[static_cast<size_t>(pc / 4)] = 0;
      // The end of the code can be reached and has a state, but there is no instruction there to
      // step.
      if (pc < size_ && !Step(pc)) return false;
    }
    return true;
  }

  bool Step(int32_t pc) {
    const uint32_t word = Load<uint32_t>(code_ + pc);
    const uint8_t* operand = code_ + pc + 4;
    // A copy, because Reach may change this very state when the instruction loops back to itself,
    // while its old value is still needed below.
    const Abstract in = states_[static_cast<size_t>(pc / 4)];
    const StackEffect e = VM_StackEffect(word, operand);
    const std::string name = VM_Mnemonic(word);
    if (e.fault) return Fail(error_, pc, "%s: %s", name.c_str(), e.fault);
    Abstract out;
    const bool applied = e.swap  ? Swap(pc, name, e, in, &out)
                         : e.dup ? Dup(pc, name, e, in, &out)
                                 : Apply(pc, name, e, in, &out);
    if (!applied) return false;
    // The reads have been checked by now; what follows the instruction gets no state from this
    // path.
    if (e.fails) return true;  // the run stops here with a runtime error
    const int32_t next = pc + static_cast<int32_t>(InstructionLength(word));
    const int32_t target = pc + 4 * BranchCount(word);
    switch (e.flow) {
      case Flow::kNext:
        if (!Reach(next, out, pc)) return false;
        break;
      case Flow::kJump:
        if (!Reach(target, out, pc)) return false;
        break;
      case Flow::kBranch:
      case Flow::kEnterWith:
        // Both successors of pushenv see the record on the stack, even for an empty set, since the
        // closing popenv is what takes it off.
        if (!Reach(next, out, pc) || !Reach(target, out, pc)) return false;
        break;
      case Flow::kLoopWith:
        // The body is entered again with the stack as it was before popenv, the record still on
        // it; the way out has it removed.
        if (!Reach(target, in, pc) || !Reach(next, out, pc)) return false;
        break;
      case Flow::kEnd: break;
    }
    // The handlers are extra successors besides the next instruction, because a throw can enter
    // them without any branch in the code.
    if (e.callsId && tryHook_ >= 0 && e.functionId == tryHook_ && e.argCount == 2) return TryHook(pc, in, out);
    return true;
  }

  // The reads and pushes of a plain effect.
  bool Apply(int32_t pc, const std::string& name, const StackEffect& e, const Abstract& in, Abstract* out) {
    const uint32_t held = stacks_.Depth(in.top);
    const uint32_t taken = e.PoppedItems();
    // Testing the total first means the loop below never runs down to the empty stack with items
    // still to take.
    if (taken > held) {
      return Fail(error_, pc, "%s takes %u item%s from the stack, which holds %u: a read below the frame", name.c_str(),
                  taken, taken == 1 ? "" : "s", held);
    }
    int32_t top = in.top;
    uint32_t position = 0;
    for (uint8_t k = 0; k < e.popRuns; ++k) {
      // One read may span several runs. Taking three 4-byte scalars from [.b 2 x .i] takes the two
      // .i in the first round and the .b in the second.
      for (uint32_t remaining = e.pops[k].count; remaining > 0;) {
        const Run r = stacks_[top];
        if (!ItemServes(e.pops[k].kinds, r.kind)) {
          return Fail(error_, pc, "%s reads %s as item %u from the top, where the stack holds %s", name.c_str(),
                      KindsText(e.pops[k].kinds).c_str(), position + 1, StackItemName(r.kind));
        }
        const uint32_t take = std::min(remaining, r.count);
        remaining -= take;
        position += take;
        top = stacks_.Intern(r.below, r.kind, r.count - take);
      }
    }
    uint32_t pushed = 0;
    for (uint8_t k = 0; k < e.pushRuns; ++k) {
      // Summed in 64 bits so that a large count cannot wrap past the limit.
      if (stacks_.Depth(top) + static_cast<uint64_t>(e.pushes[k].count) > kMaxStackItems) {
        return Fail(error_, pc, "%s would leave more than %u items on the stack", name.c_str(), kMaxStackItems);
      }
      top = stacks_.Push(top, KindOf(e.pushes[k].kinds), e.pushes[k].count);
      pushed += e.pushes[k].count;
    }
    out->top = top;
    // Item i from the top is new (i < pushed) or was item i - pushed + taken before.
    for (uint32_t i = 0; i < 2; ++i) {
      // An instruction that takes one item and pushes none gives before = 1 for i = 0, so the old
      // second constant moves to the top. With two taken and one pushed, i = 1 gives 2, an item
      // whose value was not tracked. The subtraction may wrap for i < pushed, but the next line
      // ignores it then.
      const uint64_t before = static_cast<uint64_t>(i) - pushed + taken;
      out->constants[i] = (i >= pushed && before < 2) ? in.constants[before] : kUnknown;
    }
    if (e.pushesConstant) out->constants[0] = e.constant;
    // The converted item is a new push, so its constant was just cleared; the conversion keeps the
    // number.
    if (e.convertsConstant) out->constants[0] = in.constants[0];
    return true;
  }

  // pop.e: the top item goes beneath the items of swapBytes under it, then
  // the items of dropBytes are taken; every one of them is moved whole.
  bool Swap(int32_t pc, const std::string& name, const StackEffect& e, const Abstract& in, Abstract* out) {
    int32_t top = in.top;
    // Takes one item off the working stack. Records are refused here, before their size is asked
    // for, as StackItemBytes gives -1 for them and the byte count in takeBytes would go down.
    auto take = [&](StackItem* kind) {
      if (stacks_.Depth(top) == 0) return Fail(error_, pc, "%s reads below the frame", name.c_str());
      top = stacks_.PopOne(top, kind);
      if (*kind == StackItem::kWith) return Fail(error_, pc, "%s moves a with-block record", name.c_str());
      return true;
    };
    // Takes whole items until `bytes` are taken.
    auto takeBytes = [&](int32_t bytes, std::vector<StackItem>* items) {
      int32_t held = 0;
      while (held < bytes) {
        StackItem kind{};  // set by take, which fails on an empty frame
        if (!take(&kind)) return false;
        held += StackItemBytes(kind);
        if (items) items->push_back(kind);
      }
      // The last item may overshoot: 8 bytes over a .i with a .l beneath it adds up to 12 and is
      // refused.
      return held == bytes || Fail(error_, pc, "%s moves %d bytes, which end inside an item", name.c_str(), bytes);
    };
    // With swapItem .d, swapBytes 8 and dropBytes 4, the stack [.i .i .d] becomes [.d .i .i] and
    // then [.d .i]. Zero swapBytes leaves just the drop.
    if (e.swapBytes > 0) {
      StackItem item;
      if (!take(&item)) return false;
      if (item != e.swapItem && !(IsWordItem(item) && IsWordItem(e.swapItem))) {
        return Fail(error_, pc, "%s reads %s as item 1 from the top, where the stack holds %s", name.c_str(),
                    StackItemName(e.swapItem), StackItemName(item));
      }
      std::vector<StackItem> moved;  // the top one first
      if (!takeBytes(e.swapBytes, &moved)) return false;
      top = stacks_.Push(top, item, 1);
      // The moved items were collected top first, so pushing them in reverse restores their order
      // above the swapped one.
      for (auto it = moved.rbegin(); it != moved.rend(); ++it) top = stacks_.Push(top, *it, 1);
    }
    if (!takeBytes(e.dropBytes, nullptr)) return false;
    // The constants stay unknown after the items move, so a try hook offset that went through
    // pop.e is not accepted as a constant.
    out->top = top;
    return true;
  }

  // dup: copies of the items that fill the bytes it copies, which must
  // begin and end at item boundaries; values and strings are copied as
  // themselves (their counts taken), raw numbers of any width as raw bytes.
  bool Dup(int32_t pc, const std::string& name, const StackEffect& e, const Abstract& in, Abstract* out) {
    const int64_t end = int64_t{e.dupDepth} + e.dupBytes;
    int32_t top = in.top;
    int64_t skipped = 0;
    std::vector<std::pair<StackItem, uint32_t>> copied;  // the top run first
    auto fail = [&](const char* what) {
      return Fail(error_, pc, "%s copies %d bytes %d beneath the top, %s", name.c_str(), e.dupBytes, e.dupDepth, what);
    };
    uint32_t position = 0;
    // Walks down in two stages, first over dupDepth bytes and then over the bytes to copy, taking
    // as much of a run at once as the stage needs.
    while (skipped < end) {
      if (stacks_.Depth(top) == 0) {
        return Fail(error_, pc, "%s reads %lld bytes from the stack, which holds %lld: a read below the frame",
                    name.c_str(), static_cast<long long>(end), static_cast<long long>(skipped));
      }
      const Run r = stacks_[top];
      if (r.kind == StackItem::kWith) return fail("across a with-block record");
      const int64_t size = StackItemBytes(r.kind);
      const bool copying = skipped >= e.dupDepth;
      const int64_t wanted = (copying ? end : e.dupDepth) - skipped;
      // Rounded up to whole items, so a boundary inside an item shows as an overshoot. Wanting 8
      // bytes of .i gives (8 + 3) / 4 = 2 items; wanting 4 bytes of an 8-byte item gives 1, and
      // skipped then passes the mark.
      const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(r.count, (wanted + size - 1) / size));
      if (copying) {
        const bool fits = IsScalarItem(e.dupItem) ? IsScalarItem(r.kind) : r.kind == e.dupItem;
        if (!fits) {
          return Fail(error_, pc, "%s reads %s as item %u from the top, where the stack holds %s", name.c_str(),
                      StackItemName(e.dupItem), position + 1, StackItemName(r.kind));
        }
        copied.emplace_back(r.kind, n);
      }
      position += n;
      skipped += n * size;
      top = stacks_.Intern(r.below, r.kind, r.count - n);
      if (!copying && skipped > e.dupDepth) return fail("which begin inside an item");
    }
    if (skipped != end) return fail("which end inside an item");
    // The walk only looked at the items, so the copies go on top of the original stack, the
    // deepest first to keep their order.
    top = in.top;
    for (auto it = copied.rbegin(); it != copied.rend(); ++it) {
      if (stacks_.Depth(top) + static_cast<uint64_t>(it->second) > kMaxStackItems) {
        return Fail(error_, pc, "%s would leave more than %u items on the stack", name.c_str(), kMaxStackItems);
      }
      top = stacks_.Push(top, it->first, it->second);
    }
    out->top = top;
    return true;
  }

  // A call of the try hook: its two arguments (the catch offset on top, then
  // the finally offset) must be constants naming instructions, or -1. Its
  // handlers start with the stack after the call, the hook's result replaced
  // by the thrown value.
  bool TryHook(int32_t pc, const Abstract& in, const Abstract& out) {
    // Read from the state before the call, where the catch offset is the top item; the call itself
    // has already taken both.
    const int64_t handlers[2] = {in.constants[0], in.constants[1]};
    const char* const names[2] = {"catch", "finally"};
    for (int k = 0; k < 2; ++k) {
      if (handlers[k] == kUnknown) {
        return Fail(error_, pc, "the try hook's %s offset is not a constant", names[k]);
      }
      if (handlers[k] != -1 && !IsInstruction(handlers[k])) {
        return Fail(error_, pc, "the try hook's %s offset %lld is not an instruction", names[k],
                    static_cast<long long>(handlers[k]));
      }
    }
    // The recorded depth leaves out the two arguments. The call may be stepped again when its
    // incoming state changes, and the entry for its offset is then replaced rather than added
    // twice.
    sites_[pc] = {pc, static_cast<int32_t>(handlers[0]), static_cast<int32_t>(handlers[1]), stacks_.Depth(in.top) - 2};
    for (const int64_t handler : handlers) {
      if (handler != -1 && !Reach(static_cast<int32_t>(handler), out, pc)) return false;
    }
    return true;
  }

  // A path from `from` brings `state` to `pc`.
  bool Reach(int32_t pc, const Abstract& state, int32_t from) {
    // Merges one arriving state into the stored one and queues the instruction if that changed
    // anything. A state moves one way only: from unreached to a stack, from mixed 4-byte scalars
    // to .i, and from a known constant to unknown. Loops therefore settle and the worklist
    // empties.
    Abstract& s = states_[static_cast<size_t>(pc / 4)];
    bool changed = false;
    if (s.top < 0) {
      s = state;
      changed = true;
    } else {
      if (s.top != state.top) {
        const int32_t joined = Join(s.top, state.top);
        if (joined < 0) {
          return Fail(error_, pc, "paths meet here with different stacks: %s from offset %d, %s from another",
                      stacks_.Describe(state.top).c_str(), from, stacks_.Describe(s.top).c_str());
        }
        changed = joined != s.top;
        s.top = joined;
      }
      for (int k = 0; k < 2; ++k) {
        // Two different known values make the item unknown, and it stays so whatever arrives
        // later.
        if (s.constants[k] != state.constants[k] && s.constants[k] != kUnknown) {
          s.constants[k] = kUnknown;
          changed = true;
        }
      }
    }
    // An offset already waiting is not queued twice; its step will read the merged state.
    if (changed && !queued_[static_cast<size_t>(pc / 4)]) {
      queued_[static_cast<size_t>(pc / 4)] = 1;
      work_.push_back(pc);
    }
    return true;
  }

  // The stack that serves both a and b where paths bringing them meet: the
  // same items, but for 4-byte scalars of different kinds at one place, which
  // become .i there; -1 when there is none.
  int32_t Join(int32_t a, int32_t b) {
    // Equal depths let both walks come down together, so they meet at a shared run or, at the
    // latest, at the empty stack.
    if (stacks_.Depth(a) != stacks_.Depth(b)) return -1;
    std::vector<std::pair<StackItem, uint32_t>> joined;  // the top run first
    // Equal ids mean that everything below is the same, so the comparison can stop there. Joining
    // [.v .b] with [.v .f] compares one item, finds both at [.v], and pushes .i to give [.v .i].
    while (a != b) {
      const Run ra = stacks_[a];
      const Run rb = stacks_[b];
      StackItem kind = ra.kind;
      if (ra.kind != rb.kind) {
        if (!IsWordItem(ra.kind) || !IsWordItem(rb.kind)) return -1;
        kind = StackItem::kInt32;
      }
      // Runs may be split differently on the two sides, so they are compared over the shorter
      // length and the rest waits for the next round: 2 x .i against [.i .b] joins to 2 x .i.
      const uint32_t n = std::min(ra.count, rb.count);
      joined.emplace_back(kind, n);
      a = stacks_.Intern(ra.below, ra.kind, ra.count - n);
      b = stacks_.Intern(rb.below, rb.kind, rb.count - n);
    }
    int32_t top = a;
    // Going through Push merges equal neighbours again. A join that adds nothing new thus returns
    // the stored id, which Reach takes as no change.
    for (auto it = joined.rbegin(); it != joined.rend(); ++it) top = stacks_.Push(top, it->first, it->second);
    return top;
  }

  const uint8_t* code_;
  int32_t size_;
  int32_t entry_;
  const VMVerifyLimits& limits_;
  std::string* error_;
  std::shared_ptr<VMStackMap> map_;
  Stacks stacks_;
  std::vector<uint8_t> starts_;  // per word, and at the end: an instruction starts there
  std::vector<Abstract> states_;
  // Per word, 1 while that offset waits in work_.
  std::vector<uint8_t> queued_;
  std::vector<int32_t> work_;
  std::map<int32_t, VMStackMap::TrySite> sites_;
  int32_t tryHook_ = -1;
};

}  // namespace

// ---------------------------------------------------------------------------
// The stack map

int64_t VMStackMap::Depth(int32_t pc) const {
  // The end offset is valid here too. A result of -1 means a bad offset or one no path reached,
  // which differs from 0, a reached instruction with an empty stack.
  if (pc < 0 || pc > size || (pc & 3)) return -1;
  const int32_t top = tops[static_cast<size_t>(pc / 4)];
  return top < 0 ? int64_t{-1} : int64_t{runs[static_cast<size_t>(top)].depth};
}

// The vector is emptied even when the answer is false. Runs are linked from the top down, so they
// are expanded in that order and reversed at the end.
bool VMStackMap::Items(int32_t pc, std::vector<StackItem>* bottomFirst) const {
  bottomFirst->clear();
  if (Depth(pc) < 0) return false;
  for (int32_t at = tops[static_cast<size_t>(pc / 4)]; at > 0; at = runs[static_cast<size_t>(at)].below) {
    bottomFirst->insert(bottomFirst->end(), runs[static_cast<size_t>(at)].count, runs[static_cast<size_t>(at)].kind);
  }
  std::reverse(bottomFirst->begin(), bottomFirst->end());
  return true;
}

bool VMStackMap::TopIs(int32_t pc, StackItem kind) const {
  // An empty stack must be ruled out as well: run 0 has kValue as its kind and would otherwise
  // answer true for .v.
  if (Depth(pc) <= 0) return false;
  return runs[static_cast<size_t>(tops[static_cast<size_t>(pc / 4)])].kind == kind;
}

// The pointer refers into this map, so it is good for as long as the map lives; null means there
// is no try hook call at that offset.
const VMStackMap::TrySite* VMStackMap::TryAt(int32_t callPc) const {
  const auto it = std::lower_bound(trySites.begin(), trySites.end(), callPc,
                                   [](const TrySite& s, int32_t pc) { return s.callPc < pc; });
  return it != trySites.end() && it->callPc == callPc ? &*it : nullptr;
}

// ---------------------------------------------------------------------------

std::shared_ptr<const VMStackMap> VM_Verify(const uint8_t* code, int32_t size, int32_t entryOffset,
                                            const VMVerifyLimits& limits, std::string* error) {
  // The verifier is a temporary; the returned map owns the runs and outlives it.
  return Verifier(code, size, entryOffset, limits, error).Verify();
}

bool VM_VerifyCode(const uint8_t* code, int32_t size, int32_t entryOffset, const VMVerifyLimits& limits,
                   std::string* error) {
  return VM_Verify(code, size, entryOffset, limits, error) != nullptr;
}

bool VM_VerifyCodeObject(CCode* code, const VMVerifyLimits& limits, std::string* error) {
  if (!code || !code->vmBuffer) return Fail(error, 0, "no bytecode");
  VMBuffer& buffer = *code->vmBuffer;
  // A map made earlier for the same entry is reused without verifying again. Another entry offset
  // has its own paths, so it is verified anew and its map replaces the old one.
  if (buffer.stackMap && buffer.stackMap->entry == code->entryOffset) return true;
  std::shared_ptr<const VMStackMap> map = VM_Verify(buffer.Data(), buffer.Size(), code->entryOffset, limits, error);
  // On failure the buffer keeps whatever map and decoded form it had.
  if (!map) return false;
  buffer.stackMap = std::move(map);
  // The words are the verified ones here (a caller disarms breakpoints
  // first): the dispatch loop's form of them is made now, once.
  buffer.decoded = vm::DecodeCode(buffer.Data(), buffer.Size(), buffer.stackMap.get());
  return true;
}

// Fills in the count of built-in functions; the remaining limits keep the defaults of the struct.
VMVerifyLimits VM_RegisteredLimits() {
  VMVerifyLimits limits;
  limits.functions = Function_Count();
  return limits;
}
