#include "runner/vm/object_model_hooks.h"

#include "runner/vm/vm.h"

ObjectModelState g_ObjectModel;
VMExceptionState g_VMException;

namespace {

ObjectModelHooks g_hooks;

// Without an object model a script-object instruction cannot run: the run
// stops with an error naming what was asked for.
int Unavailable(VMContext* ctx, const char* what) {
  VM_Error(ctx, "%s needs the script object model, which is not available", what);
  return kJSException;
}

}  // namespace

void VM_SetObjectModelHooks(const ObjectModelHooks& hooks) { g_hooks = hooks; }
const ObjectModelHooks& VM_ObjectModelHooks() { return g_hooks; }

void OM_ThrowTypeError(VMContext* ctx, const char* message) {
  if (g_hooks.throwTypeError) {
    g_hooks.throwTypeError(message);
  } else {
    VM_Error(ctx, "TypeError: %s", message);
  }
}

void OM_ThrowReferenceError(VMContext* ctx, const char* message) {
  if (g_hooks.throwReferenceError) {
    g_hooks.throwReferenceError(message);
  } else {
    VM_Error(ctx, "ReferenceError: %s", message);
  }
}

int OM_ToPrimitive(VMContext* ctx, RValue* out, const RValue* in) {
  return g_hooks.toPrimitive ? g_hooks.toPrimitive(out, in, 0) : Unavailable(ctx, "ToPrimitive");
}

int OM_ToNumber(VMContext* ctx, double* out, const RValue* in) {
  return g_hooks.toNumber ? g_hooks.toNumber(out, in) : Unavailable(ctx, "ToNumber");
}

int OM_ToString(VMContext* ctx, RValue* out, const RValue* in) {
  return g_hooks.toString ? g_hooks.toString(out, in) : Unavailable(ctx, "ToString");
}

int OM_ToBoolean(VMContext* ctx, bool* out, const RValue* in) {
  if (!g_hooks.toBoolean) return Unavailable(ctx, "ToBoolean");
  *out = g_hooks.toBoolean(in);
  return kJSDone;
}

int OM_ToInt32(VMContext* ctx, int32_t* out, const RValue* in) {
  return g_hooks.toInt32 ? g_hooks.toInt32(out, in) : Unavailable(ctx, "ToInt32");
}

int OM_ToUint32(VMContext* ctx, uint32_t* out, const RValue* in) {
  return g_hooks.toUint32 ? g_hooks.toUint32(out, in) : Unavailable(ctx, "ToUint32");
}

int OM_RelationalCompare(VMContext* ctx, RValue* r, const RValue* x, const RValue* y, bool leftFirst) {
  return g_hooks.relationalCompare ? g_hooks.relationalCompare(r, x, y, leftFirst)
                                   : Unavailable(ctx, "a relational comparison");
}

int OM_AbstractEquality(VMContext* ctx, RValue* r, const RValue* x, const RValue* y) {
  return g_hooks.abstractEquality ? g_hooks.abstractEquality(r, x, y) : Unavailable(ctx, "an equality comparison");
}

int OM_StrictEquals(VMContext* ctx, bool* out, const RValue* x, const RValue* y) {
  if (!g_hooks.strictEquals) return Unavailable(ctx, "a strict equality comparison");
  *out = g_hooks.strictEquals(x, y);
  return kJSDone;
}

int OM_HasProperty(VMContext* ctx, bool* out, VXObjectBase* object, const char* name) {
  if (!g_hooks.hasProperty) return Unavailable(ctx, "the in operator");
  *out = g_hooks.hasProperty(object, name);
  return kJSDone;
}
