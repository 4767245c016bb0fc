// Declarations shared by the interpreter's source files.
#pragma once

#include <cstdint>

#include "runner/core/value.h"
#include "runner/vm/bytecode.h"
#include "runner/vm/vm.h"

#define VM_HANDLER(name) uint8_t* name(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx)

VM_HANDLER(DoPush);
VM_HANDLER(DoPushLocal);
VM_HANDLER(DoPushGlobal);
VM_HANDLER(DoPushBuiltin);
VM_HANDLER(DoPushImmediate);
VM_HANDLER(DoPop);
VM_HANDLER(DoDup);
VM_HANDLER(DoConv);
VM_HANDLER(DoMul);
VM_HANDLER(DoDiv);
VM_HANDLER(DoRem);
VM_HANDLER(DoMod);
VM_HANDLER(DoAdd);
VM_HANDLER(DoSub);
VM_HANDLER(DoAnd);
VM_HANDLER(DoOr);
VM_HANDLER(DoXor);
VM_HANDLER(DoNeg);
VM_HANDLER(DoNot);
VM_HANDLER(DoShl);
VM_HANDLER(DoShr);
VM_HANDLER(DoSet);
VM_HANDLER(DoBranch);
VM_HANDLER(DoBranchTrue);
VM_HANDLER(DoBranchFalse);
VM_HANDLER(DoCall);
VM_HANDLER(DoPushEnv);
VM_HANDLER(DoPopEnv);
VM_HANDLER(DoRet);
VM_HANDLER(DoExit);
VM_HANDLER(DoPopNull);
uint8_t* DoBreak(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx, bool backUp);

namespace vm {

// Variable selectors the quick paths take: self, and the locals of the run.
inline constexpr int32_t kSelectorSelf = -1;
inline constexpr int32_t kSelectorLocal = -7;

// push.v and pop.v.v of a variable of self or of the locals named by the
// reference word, with the selector in the instruction word and no index:
// the reads and writes event code makes most. They take nothing from the
// stack but the stored value, and read, write and report exactly as the
// general handlers do for that selector (DoPush, DoPop). A pop needs a
// value item on the stack (16 bytes held).
uint8_t* PushPlainVariable(int32_t selector, uint32_t ref, uint8_t* sp, VMContext* ctx);
uint8_t* PopPlainVariable(int32_t selector, uint32_t ref, uint8_t* sp, VMContext* ctx);

inline RValue LoadValue(const uint8_t* p) { return Load<RValue>(p); }
inline void StoreValue(uint8_t* p, const RValue& v) { Store(p, v); }
// Stores a value that native code made in a temporary into the stack item at
// p: an array the temporary owns is owned by the item from now on, as the
// temporary is gone once the caller returns.
inline void StoreValueFrom(uint8_t* p, const RValue& v) {
  StoreValue(p, v);
  if (v.Kind() == KIND_ARRAY && v.arr && v.arr->owner == &v) v.arr->owner = reinterpret_cast<RValue*>(p);
}

// Releases the .v item at p and leaves it undefined.
inline void ReleaseItem(uint8_t* p) {
  RValue v = LoadValue(p);
  RValue_Free(&v);
  StoreValue(p, MakeUndefined());
}

// Releases n .v items starting at p.
inline void ReleaseItems(uint8_t* p, int32_t n) {
  for (int32_t i = 0; i < n; ++i) ReleaseItem(p + 16 * i);
}

// A .s item: the handle of a string record (null for a dead handle).
RefString* StringItem(const uint8_t* p);
// Takes the record out of a .s item (the item's reference moves to the caller).
RefString* TakeStringItem(const uint8_t* p);
// Writes a .s item owning one reference of the record.
void PutStringItem(uint8_t* p, RefString* record);

// The name of a code's variable, for messages.
const char* VariableName(VMContext* ctx, int32_t selector, int32_t id);
// The instance id of an instance, for messages (-1 when unknown).
int32_t InstanceIdOf(CInstance* instance);

// The top word of a with-block record over a set of three or more instances.
inline constexpr int32_t kWithArrayMark = -1;
// Frees a with-block's instance list and the handles from its cursor down.
void VM_FreeWithBlock(uint32_t blockHandle, uint32_t cursor);

// A throw leaves a frame, or reaches the try block's handler in it: releases
// what the frame's code pushed that is still on the stack, from `top` to
// `bottom` (the frame's record, or the stack top the handler starts from),
// above the `keptItems` beneath (none when the frame is left; the try
// block's stack for its handler). The items are those the verifier's stack
// map gives for pc. inProgress: pc is the instruction that was running and
// top the stack top before it ran (the operands it took are its own to
// release). Otherwise pc follows a call that did not finish and top is where
// that call's operands ended.
void VM_ReleaseFrameItems(VMContext* ctx, uint32_t keptItems, int32_t pc, bool inProgress, uint8_t* top,
                          uint8_t* bottom);

// Releases the items the stack map gives for pc (the stack where a run
// ended), which lie from top to bottom, but for the skipTop on top (a result
// handed on).
void VM_ReleaseStackAt(VMContext* ctx, int32_t pc, uint32_t skipTop, uint8_t* top, uint8_t* bottom);

// The try hook called at callPc of the running code: its handlers (-1: none)
// and the items beneath its arguments, as the verifier found them; false
// when the verifier found no call of the hook there.
bool VM_TryHandlers(const VMContext* ctx, int32_t callPc, int32_t* catchPc, int32_t* finallyPc, uint32_t* baseItems);

// Debugger stop/step state used by the dispatch loop.
struct StepRequest {
  int32_t mode = -1;  // -1 none, 0 into, 1 over, 2 out
  const char* source = nullptr;
  int32_t line = 0;
  int32_t depth = 0;
  bool stop = false;
};
StepRequest& Step();

}  // namespace vm
