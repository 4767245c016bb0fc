// What each instruction takes from the value stack and what it leaves there,
// by kind of item: the rules the verifier checks every path of a code block
// against before the block may run, and that the unwinding of a throw reads
// to know what the running instruction had taken.
//
// The rules follow the handlers (vm_variables.cpp, vm_calls.cpp,
// vm_operators.cpp, vm_engine.cpp, js_vm.cpp) form by form, odd forms
// included; the tests run every form through the real handlers and compare
// the stack they leave, so a handler and its rule cannot drift apart
// unnoticed. A form whose handler always stops the run with a runtime error
// (a pair of operand types with no computation, a first data type pop has no
// form for) reads what it reads and has no successor. Only forms whose
// handler would leave the stack in a state no rule can describe (pop.e
// moving the stack top back over freed bytes, a push of a data type that has
// no operand) have no rule: the verifier refuses them, with the reason.
#pragma once

#include <cstdint>

namespace vm {

// The kinds of items on the value stack. Every data type with a stack size
// has its own; a with-block record (12, 16 or 20 bytes, by the form its top
// word names) is one item.
enum class StackItem : uint8_t { kDouble, kFloat, kInt32, kInt64, kBool, kValue, kString, kWith };
inline constexpr int kStackItemKinds = 8;

// A set of item kinds (one bit per kind), for the reads that take any of several.
using ItemSet = uint8_t;
inline constexpr ItemSet ItemBit(StackItem k) { return static_cast<ItemSet>(1u << static_cast<unsigned>(k)); }
// The 32-bit integers a branch or a with-block target reads: .i and .b items.
inline constexpr ItemSet kIntegerItems = ItemBit(StackItem::kInt32) | ItemBit(StackItem::kBool);
// The 4-byte scalars: .i, .b and .f. The handlers read and write them as the
// instruction's type says, whatever pushed them, and none holds anything to
// release, so any one of them serves where another is read.
inline constexpr ItemSet kWordItems = kIntegerItems | ItemBit(StackItem::kFloat);
inline constexpr bool IsWordItem(StackItem k) { return (kWordItems & ItemBit(k)) != 0; }
// The raw numbers: the 4-byte scalars, .d and .l (nothing to release).
inline constexpr bool IsScalarItem(StackItem k) {
  return IsWordItem(k) || k == StackItem::kDouble || k == StackItem::kInt64;
}
// Whether an item of kind k serves a read of one of `kinds`.
inline constexpr bool ItemServes(ItemSet kinds, StackItem k) {
  return (kinds & ItemBit(k)) != 0 || (IsWordItem(k) && (kinds & kWordItems) != 0);
}

// ".d", ".f", ".i", ".l", ".b", ".v", ".s" or "with-block record".
const char* StackItemName(StackItem kind);
// The item a data type's stack item is (.ds pushes a string item); false for
// the codes without one.
bool StackItemOfType(uint8_t type, StackItem* out);
// Bytes of an item; a with-block record's size is in its own top word (-1 here).
int32_t StackItemBytes(StackItem kind);

// `count` items, each of a kind in `kinds` (a read) or of the one kind
// `kinds` names (a push).
struct ItemRun {
  ItemSet kinds;
  uint32_t count;
};

// Where control goes after an instruction.
enum class Flow : uint8_t {
  kNext,       // the next instruction
  kJump,       // b: the branch target only
  kBranch,     // bt, bf: the next instruction or the target
  kEnterWith,  // pushenv: the body (next) or, for an empty set, the closing popenv (target), record pushed
  kLoopWith,   // popenv: the body again (target) with the record kept, or the next with it taken
  kEnd,        // ret, exit: the code ends (or returns to its caller)
};

// One instruction's effect on the stack.
struct StackEffect {
  const char* fault = nullptr;  // set: no rule for this form, for this reason
  // The handler reports a runtime error after its reads, whatever the
  // values: the run stops there (the flow is not followed).
  bool fails = false;
  Flow flow = Flow::kNext;
  // Taken from the stack, the first run topmost.
  uint8_t popRuns = 0;
  ItemRun pops[4] = {};
  // Left on the stack after the pops, the last run topmost.
  uint8_t pushRuns = 0;
  ItemRun pushes[2] = {};
  // pop.e: the top item goes beneath the swapBytes of items under it, then
  // dropBytes of items are taken from the top (swapItem set).
  bool swap = false;
  StackItem swapItem = StackItem::kValue;
  int32_t swapBytes = 0;
  int32_t dropBytes = 0;
  // dup (not its swap mode): it copies dupBytes bytes that lie dupDepth bytes
  // beneath the top, items of dupItem's kind, or raw numbers of any width
  // when that is one (dup.l 0 copies two .i items as well as one .l). The
  // pops and pushes say what it does to items of its own kind.
  bool dup = false;
  StackItem dupItem = StackItem::kValue;
  int32_t dupBytes = 0;
  int32_t dupDepth = 0;
  // A whole number the instruction pushes (a constant, or a constant it
  // converts), for the verifier's constant tracking.
  bool pushesConstant = false;
  bool convertsConstant = false;
  int64_t constant = 0;
  // call.i of a built-in, a script or an extension: its function id.
  bool callsId = false;
  int32_t functionId = 0;
  uint16_t argCount = 0;
  // push.b: its index in the built-in variable table.
  bool readsBuiltin = false;
  int32_t builtin = 0;

  uint32_t PoppedItems() const;
};

// The effect of the instruction `word`, whose operand (when it has one) is at
// `operand` and lies inside the code.
StackEffect VM_StackEffect(uint32_t word, const uint8_t* operand);

// The item a typed two-operand instruction (add ... shr, handler numbers)
// leaves for two raw operands of the given data types (right: the first type,
// the top item; left: the second); false when the pair has no computation
// and the handler always fails. Operands that are .v items always give a .v.
bool VM_TypedResultItem(uint8_t handler, uint8_t rightType, uint8_t leftType, StackItem* out);

}  // namespace vm
