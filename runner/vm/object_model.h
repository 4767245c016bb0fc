// Where the interpreter meets the script object model.
//
// The interpreter's operators have a script-object form, variable access has
// object-model selectors (-9 to -14), and call.v calls function objects. All
// of that belongs to the object model (js_*.cpp), which runs while a game on
// it is loaded (g_VMGame.objectModel.enabled). While it is off every such
// instruction reports a runtime error that names it ("... needs the script
// object model, which is not available").
#pragma once

#include <cstdint>
#include <unordered_set>

#include "runner/core/value.h"

struct VMContext;
class VXObjectBase;

// Status of object-model routines that can run script code.
inline constexpr int kJSDone = 0;
inline constexpr int kJSFailed = 1;     // the caller raises a TypeError
inline constexpr int kJSException = 2;  // an exception is already propagating

// The running game's script object model.
struct ObjectModelState {
  // Set from the game package header: the game uses the script object model.
  bool enabled = false;
  // The first object of the scope chain (the global object once a game runs).
  VXObjectBase* scopeChainHead = nullptr;
  // The text form of values writes each object once per walk: the walk's
  // stamp, the objects it has written and how deep their texts are nested.
  struct TextWalk {
    uint32_t stamp = 0;
    std::unordered_set<const VXObjectBase*> written;
    int depth = 0;
  } textWalk;
};

// A thrown exception on its way to a handler.
struct VMExceptionState {
  bool pending = false;
  VMContext* handlerContext = nullptr;
  // Distance from the end of the handler context's stack block of the stack
  // top the catching code starts with (the exception value goes just below it).
  int32_t stackDistance = 0;
  // The items beneath the handler's try block (below its hook's arguments)
  // and where the throw left the block. With throwInProgress, throwPc is the instruction
  // that was running when the throw came (a call of a routine, an operator, a
  // property access, ...) and throwTop the distance from the end of the stack
  // block of the stack top before it ran. Otherwise the throw came from a call
  // into a frame now left: throwPc follows that call and throwTop is where its
  // operands ended. -1: not known, so what the block pushed is left where it is.
  uint32_t tryBaseItems = 0;
  int32_t throwPc = 0;
  int32_t throwTop = -1;
  bool throwInProgress = false;
  RValue value = MakeUndefined();
};

// ---- what the interpreter calls; each reports "not available" while the model is off ----
void OM_ThrowTypeError(VMContext* ctx, const char* message);
void OM_ThrowReferenceError(VMContext* ctx, const char* message);
int OM_ToPrimitive(VMContext* ctx, RValue* out, const RValue* in);
int OM_ToNumber(VMContext* ctx, double* out, const RValue* in);
int OM_ToString(VMContext* ctx, RValue* out, const RValue* in);
int OM_ToBoolean(VMContext* ctx, bool* out, const RValue* in);
int OM_ToInt32(VMContext* ctx, int32_t* out, const RValue* in);
int OM_ToUint32(VMContext* ctx, uint32_t* out, const RValue* in);
int OM_RelationalCompare(VMContext* ctx, RValue* r, const RValue* x, const RValue* y, bool leftFirst);
int OM_AbstractEquality(VMContext* ctx, RValue* r, const RValue* x, const RValue* y);
int OM_StrictEquals(VMContext* ctx, bool* out, const RValue* x, const RValue* y);
int OM_HasProperty(VMContext* ctx, bool* out, VXObjectBase* object, const char* name);

// Variable access through selectors -9 to -14 and the delete and undefined
// forms of pop: given the instruction, the decoded reference and the stack
// top after the reference's own pops, they return the new stack top. Only
// while the object model is on.
uint8_t* OM_PushScoped(uint32_t word, int32_t selector, int32_t id, int32_t index, uint8_t* sp, VMContext* ctx);
uint8_t* OM_PopScoped(uint32_t word, uint32_t ref, int32_t selector, int32_t id, int32_t index, uint8_t* sp,
                      VMContext* ctx);
// The object model's rule for a value to store that was never set: a
// ReferenceError naming the variable; the caller then stores nothing.
void OM_RefuseUnsetStore(VMContext* ctx, int32_t selector, int32_t id);
// call.v: the stack holds the function value, the this value and the
// arguments; returns the new stack top. Only while the object model is on.
uint8_t* OM_CallValue(uint32_t word, uint8_t* sp, VMContext* ctx);
// Ends a frame's try records when a bytecode call returns.
void OM_FreeTryList(void* tryList);
