#include "runner/vm/object_model.h"

#include "runner/vm/js_internal.h"
#include "runner/vm/vm.h"
#include "runner/vm/vm_lifetime.h"

namespace {

// Without an object model a script-object instruction cannot run: the run
// stops with an error naming what was asked for.
int Unavailable(VMContext* ctx, const char* what) {
  VM_Error(ctx, "%s needs the script object model, which is not available", what);
  return kJSException;
}

}  // namespace

void OM_ThrowTypeError(VMContext* ctx, const char* message) {
  if (g_VMGame.objectModel.enabled) {
    js::ThrowTypeError(message);
  } else {
    VM_Error(ctx, "TypeError: %s", message);
  }
}

void OM_ThrowReferenceError(VMContext* ctx, const char* message) {
  if (g_VMGame.objectModel.enabled) {
    js::ThrowReferenceError(message);
  } else {
    VM_Error(ctx, "ReferenceError: %s", message);
  }
}

int OM_ToPrimitive(VMContext* ctx, RValue* out, const RValue* in) {
  return g_VMGame.objectModel.enabled ? js::ToPrimitive(out, in, 0) : Unavailable(ctx, "ToPrimitive");
}

int OM_ToNumber(VMContext* ctx, double* out, const RValue* in) {
  return g_VMGame.objectModel.enabled ? js::ToNumber(out, in) : Unavailable(ctx, "ToNumber");
}

int OM_ToString(VMContext* ctx, RValue* out, const RValue* in) {
  return g_VMGame.objectModel.enabled ? js::ToString(out, in) : Unavailable(ctx, "ToString");
}

int OM_ToBoolean(VMContext* ctx, bool* out, const RValue* in) {
  if (!g_VMGame.objectModel.enabled) return Unavailable(ctx, "ToBoolean");
  *out = js::ToBoolean(in);
  return kJSDone;
}

int OM_ToInt32(VMContext* ctx, int32_t* out, const RValue* in) {
  return g_VMGame.objectModel.enabled ? js::ToInt32(out, in) : Unavailable(ctx, "ToInt32");
}

int OM_ToUint32(VMContext* ctx, uint32_t* out, const RValue* in) {
  return g_VMGame.objectModel.enabled ? js::ToUint32(out, in) : Unavailable(ctx, "ToUint32");
}

int OM_RelationalCompare(VMContext* ctx, RValue* r, const RValue* x, const RValue* y, bool leftFirst) {
  return g_VMGame.objectModel.enabled ? js::RelationalCompare(r, x, y, leftFirst)
                                      : Unavailable(ctx, "a relational comparison");
}

int OM_AbstractEquality(VMContext* ctx, RValue* r, const RValue* x, const RValue* y) {
  return g_VMGame.objectModel.enabled ? js::AbstractEquality(r, x, y) : Unavailable(ctx, "an equality comparison");
}

int OM_StrictEquals(VMContext* ctx, bool* out, const RValue* x, const RValue* y) {
  if (!g_VMGame.objectModel.enabled) return Unavailable(ctx, "a strict equality comparison");
  *out = js::StrictEquals(x, y);
  return kJSDone;
}

int OM_HasProperty(VMContext* ctx, bool* out, VXObjectBase* object, const char* name) {
  if (!g_VMGame.objectModel.enabled) return Unavailable(ctx, "the in operator");
  *out = js::HasProperty(object, name);
  return kJSDone;
}
