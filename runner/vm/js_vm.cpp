// The object model inside the interpreter: property and scope access for the
// object-model selectors, calls of function values, try handlers and the
// throwing of exceptions, the "@@" helper routines, for-in iterators, the
// start-up of a run and the collection of unreachable objects.
#include <functional>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "runner/core/args.h"
#include "runner/core/code_link.h"
#include "runner/core/console.h"
#include "runner/core/constants.h"
#include "runner/core/binder.h"
#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/package/package.h"
#include "runner/vm/bytecode.h"
#include "runner/vm/gc.h"
#include "runner/vm/js_internal.h"
#include "runner/vm/js_runtime.h"
#include "runner/vm/object_model.h"
#include "runner/vm/vm.h"
#include "runner/vm/vm_internal.h"
#include "runner/vm/vm_lifetime.h"
#include "runner/world/script_list.h"

namespace js {
VXObjectBase* NewArgumentsObject(VXObjectBase* callee, int32_t argc, const RValue* args, bool strict);
}  // namespace js

using namespace js;

namespace {

// ---------------------------------------------------------------------------
// Stack items

RValue Load(const uint8_t* p) { return vm::Load<RValue>(p); }
void Store(uint8_t* p, const RValue& v) { vm::Store(p, v); }
void Release(uint8_t* p) {
  RValue v = Load(p);
  RValue_Free(&v);
  Store(p, MakeUndefined());
}

VXObjectBase* Linked(VXObjectBase* o) {
  if (!o || o->objectModelWord == 0) return nullptr;
  return ObjectTable_Get(static_cast<int32_t>(o->objectModelWord) - 1);
}

// The property name of a reference: the instance variable name of its id.
const char* NameOf(VMContext* ctx, int32_t selector, int32_t id) {
  return Code_Variable_GetName(ctx ? ctx->name : nullptr, selector, id);
}

// The object a -9 / -10 access works on; null (and maybe an exception) when
// there is none. A primitive is wrapped for the access; null has no object
// form, so reading a property of it is the conversion's TypeError.
// The object of a -9 or -10 access. A pointer value is not taken as an
// object: it may point at anything.
VXObjectBase* TargetObject(const RValue* a, VMContext* ctx, int32_t selector, int32_t id, int32_t index, bool forPush) {
  if (a->Kind() == KIND_OBJECT) return a->obj;
  if (!forPush) return nullptr;
  char message[2048];
  std::snprintf(message, sizeof message, "Variable %s.%s(%d, %d) cannot be resolved.", Object_GetNameForId(selector),
                NameOf(ctx, selector, id), id, index);
  if (a->Kind() == KIND_UNDEFINED) {
    ThrowTypeError(message);
    return nullptr;
  }
  if (a->Kind() == KIND_UNSET) {
    ThrowReferenceError(message);
    return nullptr;
  }
  VXObjectBase* o = ToObject(a);
  if (!o) ThrowTypeError("unable to convert to object");
  return o;
}

// The key text of a -10 access; false when an exception was raised.
bool KeyText(const RValue* key, std::string* out) {
  RValue s = MakeUndefined();
  const int status = ToString(&s, key);
  if (status == 1) ThrowTypeError("could not convert array-style access key to a string");
  if (status == 0) {
    const char* t = RValue_GetText(&s);
    *out = t ? t : "";
  }
  RValue_Free(&s);
  return status == 0;
}

// ---------------------------------------------------------------------------
// The scope chain

// The built-in variables that are global rather than per instance; scripts
// reach them (and the named constants) as names the global object lacks.
const char* const kGlobalBuiltinVariables[] = {"application_surface",
                                               "argument",
                                               "argument0",
                                               "argument1",
                                               "argument10",
                                               "argument11",
                                               "argument12",
                                               "argument13",
                                               "argument14",
                                               "argument15",
                                               "argument2",
                                               "argument3",
                                               "argument4",
                                               "argument5",
                                               "argument6",
                                               "argument7",
                                               "argument8",
                                               "argument9",
                                               "argument_count",
                                               "argument_relative",
                                               "async_load",
                                               "background_alpha",
                                               "background_blend",
                                               "background_color",
                                               "background_colour",
                                               "background_foreground",
                                               "background_height",
                                               "background_hspeed",
                                               "background_htiled",
                                               "background_index",
                                               "background_showcolor",
                                               "background_showcolour",
                                               "background_visible",
                                               "background_vspeed",
                                               "background_vtiled",
                                               "background_width",
                                               "background_x",
                                               "background_xscale",
                                               "background_y",
                                               "background_yscale",
                                               "browser_height",
                                               "browser_width",
                                               "caption_health",
                                               "caption_lives",
                                               "caption_score",
                                               "current_day",
                                               "current_hour",
                                               "current_minute",
                                               "current_month",
                                               "current_second",
                                               "current_time",
                                               "current_weekday",
                                               "current_year",
                                               "cursor_sprite",
                                               "debug_mode",
                                               "delta_time",
                                               "display_aa",
                                               "error_last",
                                               "error_occurred",
                                               "event_action",
                                               "event_number",
                                               "event_object",
                                               "event_type",
                                               "fps",
                                               "fps_real",
                                               "game_display_name",
                                               "game_id",
                                               "game_project_name",
                                               "game_save_id",
                                               "kilnworks_version",
                                               "health",
                                               "iap_data",
                                               "instance_count",
                                               "instance_id",
                                               "keyboard_key",
                                               "keyboard_lastchar",
                                               "keyboard_lastkey",
                                               "keyboard_string",
                                               "lives",
                                               "mouse_button",
                                               "mouse_lastbutton",
                                               "mouse_x",
                                               "mouse_y",
                                               "os_browser",
                                               "os_device",
                                               "os_type",
                                               "os_version",
                                               "pointer_invalid",
                                               "pointer_null",
                                               "program_directory",
                                               "room",
                                               "room_caption",
                                               "room_first",
                                               "room_height",
                                               "room_last",
                                               "room_persistent",
                                               "room_speed",
                                               "room_width",
                                               "score",
                                               "secure_mode",
                                               "show_health",
                                               "show_lives",
                                               "show_score",
                                               "temp_directory",
                                               "transition_color",
                                               "transition_kind",
                                               "transition_steps",
                                               "undefined",
                                               "view_angle",
                                               "view_current",
                                               "view_enabled",
                                               "view_hborder",
                                               "view_hport",
                                               "view_hspeed",
                                               "view_hview",
                                               "view_object",
                                               "view_surface_id",
                                               "view_vborder",
                                               "view_visible",
                                               "view_vspeed",
                                               "view_wport",
                                               "view_wview",
                                               "view_xport",
                                               "view_xview",
                                               "view_yport",
                                               "view_yview",
                                               "webgl_enabled"};

}  // namespace

bool js::IsBuiltinVariableName(const char* name) {
  for (const char* n : kGlobalBuiltinVariables) {
    if (std::strcmp(n, name) == 0) return true;
  }
  return false;
}


// Names past the end of the scope chain: global built-in variables, then
// named constants, then built-in routines as function objects.
bool js::RunnerGlobal(const char* name, RValue* out) {
  const int32_t var = Variable_BuiltIn_Find(name);
  if (var >= 0 && IsBuiltinVariableName(name)) {
    const RBuiltinVar* entry = Variable_BuiltIn_Entry(var);
    if (entry && entry->get) {
      RValue_Free(out);
      *out = MakeUndefined();
      return entry->get(nullptr, ARRAY_INDEX_NONE, out);
    }
  }
  if (const RValue* held = HoldRunnerName(name)) {
    RValue_Copy(out, held);
    out->flags = 0;
    return true;
  }
  return false;
}

// A named constant or built-in routine becomes an own property of "kw" the
// first time it is asked for: enumerable only, so an assignment or a delete
// leaves it as it is, and every read of a routine's name gives the same
// function object.
const RValue* js::HoldRunnerName(const char* name) {
  VXObjectBase* kw = R().runnerGlobals;
  if (!kw || !name) return nullptr;
  if (const RValue* held = OwnProperty(kw, name)) return held;
  const int32_t var = Variable_BuiltIn_Find(name);
  if (var >= 0 && IsBuiltinVariableName(name)) return nullptr;
  if (std::strcmp(name, "global") != 0) {
    if (RValue* c = Code_Constant_Find(name)) {
      Define(kw, name, *c, kEnumerable);
      return OwnProperty(kw, name);
    }
  }
  int32_t fid = -1;
  if (Function_Find(name, &fid) && fid >= 0 && fid < kScriptIdBase) {
    const RFunction* f = Function_Entry(fid);
    if (f && f->routine) {
      Define(kw, name, ObjectValue(NewRunnerBuiltinFunction(fid)), kEnumerable);
      return OwnProperty(kw, name);
    }
  }
  return nullptr;
}

// An assignment to a global built-in variable; false when the name is not one.
bool js::SetRunnerGlobal(const char* name, const RValue* value) {
  const int32_t var = Variable_BuiltIn_Find(name);
  if (var < 0 || !IsBuiltinVariableName(name)) return false;
  const RBuiltinVar* entry = Variable_BuiltIn_Entry(var);
  if (entry && entry->set) {
    RValue copy = MakeUndefined();
    RValue_Copy(&copy, value);
    entry->set(nullptr, ARRAY_INDEX_NONE, &copy);
    RValue_Free(&copy);
  }
  return true;  // a read-only one refuses silently
}

namespace {

// A slot whose element read fails (an index past its array) finds nothing
// there: the name is looked for further along the chain, and the failure is
// the answer only when nothing else holds the name.
bool ScopeGet(VMContext* ctx, int32_t id, int32_t index, RValue* out) {
  const char* name = NameOf(ctx, -11, id);
  bool lastRead = true;
  for (VXObjectBase* o = g_VMGame.objectModel.scopeChainHead; o; o = Linked(o)) {
    const int64_t slot = int64_t{id} - kGameVariableIdBase;
    RValue* held = slot >= 0 && slot <= INT32_MAX ? o->HeldSlot(static_cast<int32_t>(slot)) : nullptr;
    if (held && held->Kind() != KIND_UNSET) {
      // A slot holding an accessor runs its getter on the object holding it.
      if (IsAccessor(held)) {
        RunAccessor(held, 0, o, out, nullptr);
        return true;
      }
      lastRead = RValue_GetElement(out, held, index);
      if (lastRead && out->Kind() != KIND_UNSET) return true;
      RValue_Free(out);
      *out = MakeUnset();
    }
    // The name may lead to the slot just read; that one holds nothing here.
    if (RValue* v = OwnProperty(o, name); v && v != held) {
      if (IsAccessor(v)) return Get(o, name, out);
      RValue_Copy(out, v);
      out->flags = 0;
      return true;
    }
  }
  return RunnerGlobal(name, out) || lastRead;
}

void ScopeSet(VMContext* ctx, int32_t id, int32_t index, const RValue* value) {
  const char* name = NameOf(ctx, -11, id);
  const int64_t wide = int64_t{id} - kGameVariableIdBase;
  const int32_t slot = wide >= 0 && wide <= INT32_MAX ? static_cast<int32_t>(wide) : -1;
  for (VXObjectBase* o = g_VMGame.objectModel.scopeChainHead; o; o = Linked(o)) {
    if (RValue* held = o->HeldSlot(slot); held && held->Kind() != KIND_UNSET) {
      if (IsAccessor(held)) {
        RValue arg = *value;
        RValue scratch = MakeUndefined();
        RunAccessor(held, 1, o, &scratch, &arg);
        RValue_Free(&scratch);
        return;
      }
      const uint32_t attributes = held->flags;
      RValue_SetElement(held, value, index);
      held->flags = attributes;
      return;
    }
    if (RValue* held = OwnProperty(o, name)) {
      // An accessor runs its setter; a data property takes the element (or,
      // with no index, the whole value) and keeps its attributes.
      if (IsAccessor(held)) {
        Put(o, name, value);
        return;
      }
      const uint32_t attributes = held->flags;
      RValue_SetElement(held, value, index);
      held->flags = attributes;
      return;
    }
  }
  if (SetRunnerGlobal(name, value)) return;
  VXObjectBase* head = g_VMGame.objectModel.scopeChainHead;
  if (!head) return;
  RValue* target = head->WriteSlot(slot);
  if (!target) {
    // A new named variable starts as the real 0, so that an indexed store
    // makes it an array holding that element.
    Define(head, name, MakeReal(0), kAllAttributes);
    target = OwnProperty(head, name);
  }
  RValue_SetElement(target, value, index);
  target->flags = kAllAttributes;
}

// delete of a scope name: the first object of the chain that holds it, in
// the slot of its id or by name, loses it when it is configurable (false
// otherwise). With an index a slot loses only that element; the element
// read decides whether the slot holds the name (an array's element that is
// unset does not).
bool ScopeDelete(VMContext* ctx, int32_t id, int32_t index) {
  const char* name = NameOf(ctx, -11, id);
  const int64_t wide = int64_t{id} - kGameVariableIdBase;
  const int32_t slot = wide >= 0 && wide <= INT32_MAX ? static_cast<int32_t>(wide) : -1;
  for (VXObjectBase* o = g_VMGame.objectModel.scopeChainHead; o; o = Linked(o)) {
    RValue* held = o->HeldSlot(slot);
    bool holds = held && held->Kind() != KIND_UNSET;
    if (holds && index != ARRAY_INDEX_NONE && held->Kind() == KIND_ARRAY) {
      RValue element = MakeUnset();
      RValue_GetElement(&element, held, index);
      holds = element.Kind() != KIND_UNSET;
      RValue_Free(&element);
    }
    if (holds) {
      if (!(held->flags & kConfigurable)) return false;
      const RValue unset = MakeUnset();
      const uint32_t attributes = held->flags;
      RValue_SetElement(held, &unset, index);
      if (index != ARRAY_INDEX_NONE) held->flags = attributes;
      return true;
    }
    if (RValue* v = OwnProperty(o, name); v && v != held) return Delete(o, name);
  }
  return true;
}

// The locals object `depth` links out from the running one.
VXObjectBase* LocalsAt(VMContext* ctx, int32_t depth) {
  VXObjectBase* o = ctx->locals;
  for (int32_t i = 0; i < depth && o; ++i) o = Linked(o);
  return o;
}

RValue* ArgumentSlot(VMContext* ctx, int32_t id) {
  const int32_t depth = (id >> 8) & 0xFF, arg = id & 0xFF;
  VXObjectBase* locals = LocalsAt(ctx, depth);
  if (!locals) {
    VM_Error(ctx, "Unable to find any instance for argument scope '%d / %d'", arg, depth);
    return nullptr;
  }
  if (locals->slotCount < 1 || !IsObject(&locals->slots[0])) return nullptr;
  return ArrayElement(locals->slots[0].obj, static_cast<uint32_t>(arg));
}

// Slot or named variable `id` of an enclosing function's locals.
RValue* OuterLocal(VMContext* ctx, int32_t id, VXObjectBase** holder) {
  const int64_t wide = int64_t{id} - kGameVariableIdBase;
  const int32_t slot = wide >= 0 && wide <= INT32_MAX ? static_cast<int32_t>(wide) : -1;
  for (VXObjectBase* o = ctx->locals; o; o = Linked(o)) {
    if (RValue* held = o->HeldSlot(slot); held && held->Kind() != KIND_UNSET) {
      *holder = o;
      return held;
    }
    if (CVariableList* named = o->NamedVarsIfAny(); named && named->Contains(id)) {
      *holder = o;
      return &named->Find(id)->value;
    }
  }
  return nullptr;
}

// The fault of a read that failed: an index out of range of the array read,
// else a variable that is not there.
void ReportFailedRead(VMContext* ctx, int32_t selector, int32_t id, int32_t index) {
  if (g_ArrayError.failed) {
    VM_Error(ctx, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
             g_ArrayError.row, g_ArrayError.column, g_ArrayError.rowCount, g_ArrayError.rowLength, selector,
             NameOf(ctx, selector, id), id, index);
  } else {
    VM_Error(ctx, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", selector, NameOf(ctx, selector, id), id,
             index);
  }
}

// Reads local `id` of the running function or an enclosing one, along the
// chain of locals objects until a value is found: an object's slot when the
// slot is within its slots, else its named variable. False when no object
// had the slot or the name, or the last read failed (an index out of range).
bool ReadOuterLocal(VMContext* ctx, int32_t id, int32_t index, RValue* out) {
  const int64_t wide = int64_t{id} - kGameVariableIdBase;
  const int32_t slot = wide >= 0 && wide <= INT32_MAX ? static_cast<int32_t>(wide) : -1;
  bool found = false;
  for (VXObjectBase* o = ctx->locals; o && out->Kind() == KIND_UNSET; o = Linked(o)) {
    if (o->ReadSlot(slot)) {
      // A slot never assigned holds nothing to read; the name may.
      RValue* held = o->HeldSlot(slot);
      found = !held || held->Kind() == KIND_UNSET || RValue_GetElement(out, held, index);
    }
    if (out->Kind() != KIND_UNSET) break;
    if (CVariableList* named = o->NamedVarsIfAny(); named && named->Contains(id)) {
      found = RValue_GetElement(out, &named->Find(id)->value, index);
    }
  }
  return found;
}

// Whether an assignment may store over an own property that holds undefined:
// the general check looks past it, so the nearest prototype holding the name
// with a value decides when that is a data property (by its writable bit),
// and otherwise whether the object takes new properties.
bool CanPutOverUndefined(VXObjectBase* o, const char* name) {
  VXObjectBase* proto = PrototypeOf(o);
  const RValue* v = proto ? FindProperty(proto, name, nullptr) : nullptr;
  if (v && v->Kind() != KIND_UNDEFINED && !IsAccessor(v)) return (v->flags & kWritable) != 0;
  return VXObjectBase::IsExtensible(o);
}

// A store by name (selector -9) into the object's own property. An ordinary
// object that lacks the property gets a new one (when it takes more) even
// where a prototype holds an accessor of that name, whose setter does not
// run; an object that takes no more gets an own undefined property where a
// prototype holds a writable value of that name. An own property that holds
// undefined keeps its attributes. Arrays, arguments objects,
// instances and the runner's globals keep their own stores, as every store
// that finds the property on the object itself.
void PutNamed(VXObjectBase* o, const char* name, const RValue* value) {
  const bool special = IsArray(o) || std::strcmp(ClassOf(o), "Arguments") == 0 || o == R().runnerGlobals ||
                       InstanceBuiltin(o, name) != nullptr;
  RValue* own = special ? nullptr : OwnProperty(o, name);
  if (own && own->Kind() == KIND_UNDEFINED) {
    // Held undefined is set: a writable one takes the value and keeps its
    // attributes when the general check allows the store.
    if ((own->flags & kWritable) && CanPutOverUndefined(o, name)) {
      const uint32_t attributes = own->flags;
      RValue_Copy(own, value);
      own->flags = attributes;
    }
    return;
  }
  VXObjectBase* holder = nullptr;
  const RValue* found = special || own ? nullptr : FindProperty(o, name, &holder);
  if (!found) {
    Put(o, name, value);
    return;
  }
  const bool extensible = VXObjectBase::IsExtensible(o);
  if (IsAccessor(found)) {
    if (extensible) Define(o, name, *value, kAllAttributes);
  } else if (found->Kind() != KIND_UNDEFINED && (found->flags & kWritable) && !extensible) {
    Define(o, name, MakeUndefined(), 0);
  } else {
    Put(o, name, value);
  }
}

uint8_t* PushScoped(uint32_t, int32_t selector, int32_t id, int32_t index, uint8_t* sp, VMContext* ctx) {
  RValue result = MakeUnset();
  const int items = selector == -9 ? 1 : selector == -10 ? 2 : 0;
  if (ctx->frame - sp < 16 * items) {
    VM_Error(ctx, "%s: stack underflow in push.v", ctx->name);
    return sp;
  }
  bool found = true;
  if (items > 0) {
    const RValue a = Load(sp);
    VXObjectBase* o = TargetObject(&a, ctx, selector, id, index, true);
    if (o && selector == -10 && IsArray(o)) {
      // A keyed read of an array reads its own properties only: a number key
      // its element (undefined past them), any other key the named property
      // it equals. A key that names nothing is a failed read. A text that
      // names an element by the array's index names ("2", as for-in lists
      // the elements) reads that element, so that a loop over an array's
      // names reads what it lists.
      const RValue key = Load(sp + 16);
      uint32_t element = 0;
      const char* text = key.Kind() == KIND_STRING ? RValue_GetText(&key) : nullptr;
      const bool elementText = text && ParseIndexName(text, &element) && element < ArrayLength(o);
      const RValue elementKey = MakeReal(static_cast<double>(element));
      g_ArrayError.failed = 0;
      found = GetOwnPropertyByValue(&a, elementText ? &elementKey : &key, &result);
    } else if (o) {
      std::string name;
      bool ok = true;
      if (selector == -9) {
        name = NameOf(ctx, -9, id);
      } else {
        const RValue key = Load(sp + 16);
        ok = KeyText(&key, &name);
      }
      if (ok) {
        // A named read runs an accessor on the object that holds it, which
        // for an inherited one is the prototype where it was found; a keyed
        // read runs it on the object read.
        VXObjectBase* holder = nullptr;
        const RValue* found = selector == -9 ? FindProperty(o, name.c_str(), &holder) : nullptr;
        Get(o, name.c_str(), &result, found && IsAccessor(found) ? holder : nullptr);
        // A named read with an index reads that element of the value (a
        // value that is no array cannot be indexed); a keyed read takes the
        // whole property.
        if (selector == -9 && index != ARRAY_INDEX_NONE) {
          RValue element = MakeUnset();
          RValue_GetElement(&element, &result, index);
          RValue_Free(&result);
          result = element;
        }
      }
    } else if (a.Kind() == KIND_UNSET) {
      result = MakeUndefined();
    }
    for (int i = 0; i < items; ++i) Release(sp + 16 * i);
    sp += 16 * items;
    if (!found) ReportFailedRead(ctx, selector, id, index);
  } else if (selector == -11) {
    // A name that is nowhere is no failure; an element past its array is.
    if (!ScopeGet(ctx, id, index, &result)) ReportFailedRead(ctx, selector, id, index);
  } else if (selector == -12) {
    // A local that no locals object of the chain has room or a name for, or
    // an element past its array, is a failed read: the closure's code names
    // a variable that is not there.
    if (!ReadOuterLocal(ctx, id, index, &result)) ReportFailedRead(ctx, selector, id, index);
  } else if (selector == -13) {
    if (RValue* v = ArgumentSlot(ctx, id)) RValue_Copy(&result, v);
  }
  // A property that neither the object nor its prototypes hold reads as
  // undefined. A scope name that is nowhere, a local or an argument never
  // set is pushed unset: it is a value of the object model, and a later
  // store of it is refused with a ReferenceError.
  if (result.Kind() == KIND_UNSET && items > 0) result = MakeUndefined();
  sp -= 16;
  Store(sp, result);
  return sp;
}

uint8_t* PopScoped(uint32_t word, uint32_t, int32_t selector, int32_t id, int32_t index, uint8_t* sp, VMContext* ctx) {
  const uint8_t first = (word >> 16) & 0xF, second = (word >> 20) & 0xF;
  const bool deleteForm = first == vm::kTypeVar && second == vm::kTypeDelete;
  const bool undefinedForm = first == vm::kTypeVar && second == vm::kTypeUndefined;
  const int items = selector == -9 ? 1 : selector == -10 ? 2 : 0;
  const int valueItems = (deleteForm || undefinedForm) ? 0 : 1;
  if (ctx->frame - sp < 16 * (items + valueItems)) {
    VM_Error(ctx, "%s: stack underflow in pop.v", ctx->name);
    return sp;
  }
  // pop.i.* has the value above the object items, pop.v.v beneath them.
  RValue value = MakeUnset();
  uint8_t* objects = sp;
  uint8_t* end = sp + 16 * (items + valueItems);
  if (valueItems) {
    uint8_t* at = first == vm::kTypeInt32 ? sp : sp + 16 * items;
    if (first == vm::kTypeInt32) objects = sp + 16;
    value = Load(at);
    Store(at, MakeUndefined());
  }

  if (deleteForm) {
    bool result = false;
    // A property of no object deletes nothing and gives the number 0, not a
    // boolean.
    bool number = false;
    if (items > 0) {
      const RValue a = Load(objects);
      if (a.Kind() == KIND_UNSET) {
        ThrowReferenceError("Cannot find variable to delete");
      } else if (a.Kind() == KIND_OBJECT && a.obj) {
        std::string name = NameOf(ctx, -9, id);
        const RValue key = items == 2 ? Load(objects + 16) : MakeUndefined();
        if (items == 1 || KeyText(&key, &name)) result = Delete(a.obj, name.c_str());
      } else {
        number = true;
      }
    } else if (selector == -7) {
      // A local is never removed: the answer is whether it holds undefined.
      const int64_t slot = int64_t{id} - kGameVariableIdBase;
      VXObjectBase* locals = ctx->locals;
      result = locals && locals->slots && slot >= 0 && slot < locals->slotCount &&
               locals->slots[slot].Kind() == KIND_UNDEFINED;
    } else if (selector == -11) {
      result = ScopeDelete(ctx, id, index);
    } else if (selector == -12 && ctx->locals) {
      // A slot of a locals object is emptied when it may be; a local held by
      // name is never removed, and the answer is whether it holds undefined.
      VXObjectBase* holder = nullptr;
      RValue* v = OuterLocal(ctx, id, &holder);
      if (!v) {
        VM_Error(ctx, "Pop :: Execution Error - Variable set failed %s - read only variable?", NameOf(ctx, -7, id));
        return end;
      }
      const int64_t slot = int64_t{id} - kGameVariableIdBase;
      const bool inSlot = slot >= 0 && slot <= INT32_MAX && holder->HeldSlot(static_cast<int32_t>(slot)) == v;
      if (!inSlot) {
        result = v->Kind() == KIND_UNDEFINED;
      } else if (v->flags & kConfigurable) {
        // With an index only that element is emptied.
        const RValue u = MakeUndefined();
        RValue_SetElement(v, &u, index);
        result = true;
      }
    }
    for (int i = 0; i < items; ++i) Release(objects + 16 * i);
    end -= 16;
    Store(end, number ? MakeReal(0) : MakeBool(result));
    return end;
  }

  // The undefined form stores only into a local of the running function;
  // through any other selector its value stays unset and the store is
  // refused below.
  if (undefinedForm && selector == -12) {
    if (ctx->locals && id != kGameVariableIdBase) {
      const RValue u = MakeUndefined();
      const int64_t slot = int64_t{id} - kGameVariableIdBase;
      if (ctx->locals->slots && slot >= 0 && slot < ctx->locals->slotCount) {
        RValue_SetElement(&ctx->locals->slots[slot], &u, index);
      } else {
        ctx->locals->NamedVars()->SetValue(id, index, &u);
      }
    }
    for (int i = 0; i < items; ++i) Release(objects + 16 * i);
    return end;
  }

  if (value.Kind() == KIND_UNSET) {
    char message[512];
    std::snprintf(message, sizeof message, "Attempting to set variable %s to an invalid value",
                  NameOf(ctx, selector, id));
    ThrowReferenceError(message);
  } else if (items > 0) {
    const RValue a = Load(objects);
    if (a.Kind() == KIND_OBJECT && a.obj) {
      std::string name = NameOf(ctx, -9, id);
      const RValue key = items == 2 ? Load(objects + 16) : MakeUndefined();
      if (items == 1) {
        PutNamed(a.obj, name.c_str(), &value);
      } else if (KeyText(&key, &name)) {
        Put(a.obj, name.c_str(), &value);
      }
    }
  } else if (selector == -11) {
    ScopeSet(ctx, id, index, &value);
  } else if (selector == -12) {
    VXObjectBase* holder = nullptr;
    if (RValue* v = OuterLocal(ctx, id, &holder)) {
      RValue_SetElement(v, &value, index);
    } else if (ctx->locals) {
      VM_Error(ctx, "Pop :: Execution Error - Variable set failed %s - read only variable?", NameOf(ctx, -7, id));
    }
  } else if (selector == -13) {
    if (RValue* v = ArgumentSlot(ctx, id)) RValue_Copy(v, &value);
  }
  RValue_Free(&value);
  for (int i = 0; i < items; ++i) Release(objects + 16 * i);
  return end;
}

// call.v: [function][this][arguments...] from the top.
uint8_t* CallValue(uint32_t word, uint8_t* sp, VMContext* ctx) {
  const int32_t argc = static_cast<int32_t>(word & 0xFFFF);
  if (ctx->frame - sp < 16 * (argc + 2)) {
    VM_Error(ctx, "%s: stack underflow in call.v", ctx->name);
    return sp;
  }
  RValue fn = Load(sp);
  RValue thisValue = Load(sp + 16);
  uint8_t* args = sp + 32;
  // A call that cannot be made releases its operands before the error is
  // thrown, as every instruction that throws does; what lies beneath them is
  // the unwinding's to release.
  auto fail = [&](bool unset, const char* text) {
    for (int32_t i = 0; i < argc + 2; ++i) Release(sp + 16 * i);
    if (unset) ThrowReferenceError(text);
    else ThrowTypeError(text);
    return sp + 16;
  };
  if (fn.Kind() != KIND_OBJECT || !fn.obj) {
    return fn.Kind() == KIND_UNSET ? fail(true, "Invalid callv target") : fail(false, "Invalid callv target #2");
  }
  VXObjectBase* f = fn.obj;
  const RValue* script = OwnProperty(f, "[[Call_Script]]");
  const RValue* native = OwnProperty(f, "[[Call_Cpp]]");
  const bool callsScript = script && script->Kind() == KIND_PTR && script->ptr;
  const bool callsNative = native && native->Kind() == KIND_PTR && native->ptr;
  // Only a callable target has its this value converted.
  if (!callsScript && !callsNative) return fail(false, "Invalid callv target #1");
  VXObjectBase* self = nullptr;
  if (thisValue.Kind() == KIND_OBJECT && thisValue.obj) {
    self = thisValue.obj;
  } else if (thisValue.Kind() == KIND_PTR || !(self = ToObject(&thisValue))) {
    // The compiled code always gives the call its receiver: a plain call f()
    // pushes the scope object ("@@GlobalScope@@") as this, so undefined, null
    // or unset here do not convert and the call is refused. Objects travel
    // as object values: a pointer value points at anything but an object, so
    // it is refused as the this object like a value that does not convert.
    VM_Error(ctx, "could not convert rvalue of kind=%d to object", static_cast<int>(thisValue.Kind()));
    for (int32_t i = 0; i < argc + 2; ++i) Release(sp + 16 * i);
    sp += 16 * (argc + 2) - 16;
    Store(sp, MakeUndefined());
    return sp;
  }
  if (callsScript) {
    CScript* s = static_cast<CScript*>(script->ptr);
    CCode* code = s->GetCode();
    // One slot per local variable of the game (the count its variable table
    // gives; the code's own count in a package whose table gives none). A
    // local past the slots lives in the object's named list.
    VXObjectBase* locals = VM_NewObject(VM_DefaultLocalsCount() > 0 ? VM_DefaultLocalsCount()
                                        : code                      ? code->localsCount
                                                                    : 0);
    const RValue* scope = OwnProperty(f, "[[Scope]]");
    locals->objectModelWord = scope && IsObject(scope) ? static_cast<uint32_t>(scope->obj->tableIndex + 1) : 0;
    std::vector<RValue> copy(static_cast<size_t>(argc));
    if (argc > 0) std::memcpy(copy.data(), args, 16 * static_cast<size_t>(argc));
    VXObjectBase* arguments = NewArgumentsObject(f, argc, copy.data(), false);
    RValue_Free(&thisValue);
    Store(sp, MakeUndefined());
    Store(sp + 16, MakeUndefined());
    uint8_t* top = VM_CallScript(code, s->Name(), argc, args, ctx, locals, arguments);
    // The callee runs on the this object; its frame gives the caller its self
    // back on return. A script with no instructions lays no frame (its answer
    // already stands in the arguments' place), so the caller keeps its self.
    if (ctx->frame == top) ctx->self = AsSelf(self);
    return top;
  }
  std::vector<RValue> block(static_cast<size_t>(argc));
  if (argc > 0) std::memcpy(block.data(), args, 16 * static_cast<size_t>(argc));
  RValue result = MakeUndefined();
  const int32_t savedTop = ctx->nativeCallTop;
  ctx->nativeCallTop = ctx->DistanceOf(args + 16 * argc);
  if (NativeArgCountFits(f, argc)) {
    reinterpret_cast<BuiltinRoutine>(native->ptr)(&result, AsSelf(self), ctx->other, argc, block.data());
  }
  ctx->nativeCallTop = savedTop;
  g_VMProcess.call.context = ctx;
  RValue_Free(&thisValue);
  Store(sp + 16, MakeUndefined());
  if (g_VMGame.exception.pending) {
    // Nothing reads these items again: the handler starts from its try
    // block's stack.
    RValue_Free(&result);
    for (int32_t i = 0; i < argc; ++i) {
      RValue_Free(&block[static_cast<size_t>(i)]);
      Store(args + 16 * i, MakeUndefined());
    }
    return args;
  }
  for (int32_t i = 0; i < argc; ++i) {
    RValue_Free(&block[static_cast<size_t>(i)]);
    Store(args + 16 * i, MakeUndefined());
  }
  uint8_t* at = args + 16 * argc - 16;
  vm::StoreValueFrom(at, result);
  return at;
}

// ---------------------------------------------------------------------------
// Exceptions

struct TryRecord {
  TryRecord* next;
  int32_t catchOffset;
  int32_t finallyOffset;
  int32_t stackTop;    // distance from the stack block's end
  uint32_t baseItems;  // the items beneath the try block (the verifier's count)
  CInstance* self;
  CInstance* other;
};

void FreeTryList(void* list) {
  for (TryRecord* t = static_cast<TryRecord*>(list); t;) {
    TryRecord* next = t->next;
    delete t;
    t = next;
  }
}

TryRecord* TryHead(VMContext* c) {
  if (!c || !c->frame) return nullptr;
  return static_cast<TryRecord*>(vm::Load<VMFrame>(c->frame).tryList);
}

void SetTryHead(VMContext* c, TryRecord* t) {
  VMFrame f = vm::Load<VMFrame>(c->frame);
  f.tryList = t;
  vm::Store(c->frame, f);
}

// Moves execution to the nearest handler: frames without one are left, then
// the runs that called this one. The handler's record is used up, so a throw
// inside the catch or finally block goes to the next one out. What a frame
// left behind pushed is released as it is left; what the handler's try block
// pushed is released by the dispatch loop once the running instruction ends.
void ThrowToHandler() {
  VMContext* const current = g_VMProcess.call.context;
  uint8_t* currentArgBase = g_Call.vmArgBase;
  int32_t currentArgCount = g_Call.vmArgCount;
  VMContext* inner = nullptr;
  bool found = false;
  for (VMContext* c = current; c; inner = c, c = c->outer) {
    // The argument globals belong to the innermost run; frames of an outer
    // run are left with that run's own, which go back to it when the inner
    // runs end.
    if (inner) {
      g_Call.vmArgBase = inner->outerArgBase;
      g_Call.vmArgCount = inner->outerArgCount;
    }
    // In the frame that runs, the throw came from its running instruction;
    // once frames are left, from the call into the frame left last.
    int32_t pc = c->lastPc;
    int32_t top = c->instructionTop;
    bool inProgress = true;
    for (;;) {
      TryRecord* t = TryHead(c);
      // A try block with neither a catch nor a finally block has nowhere to
      // go: it is dropped and the search goes on past it, so that it hides
      // no handler of the frames and runs outside it.
      while (t && t->catchOffset == -1 && t->finallyOffset == -1) {
        SetTryHead(c, t->next);
        delete t;
        t = TryHead(c);
      }
      if (t) {
        // The handler resumes at the stack top of its try block, not at the
        // frame's bottom, and with self and other as they were there. The
        // verifier proved the handler's code against exactly that stack (the
        // try block's items beneath, the thrown value on top): a handler
        // inside a with-block or beneath a loop's items goes on to read and
        // release them (its popenv, its pops), which a stack cut back to the
        // frame would no longer hold. What the try block pushed above is
        // released by the stack map, and self and other match the with-block
        // record the handler keeps iterating with.
        SetTryHead(c, t->next);
        g_VMGame.exception.throwPc = pc;
        g_VMGame.exception.throwTop = top;
        g_VMGame.exception.throwInProgress = inProgress;
        g_VMGame.exception.tryBaseItems = t->baseItems;
        c->pc = t->catchOffset != -1 ? t->catchOffset : t->finallyOffset;
        g_VMGame.exception.stackDistance = t->stackTop;
        c->self = t->self;
        c->other = t->other;
        delete t;
        RValue_Copy(&g_VMGame.exception.value, &g_VMProcess.thrown);
        g_VMGame.exception.handlerContext = c;
        g_VMGame.exception.pending = true;
        found = true;
        break;
      }
      if (top >= 0 && c->frame) {
        vm::VM_ReleaseFrameItems(c, 0, pc, inProgress, c->AtDistance(top), c->frame);
      }
      if (c->depth <= 0) break;
      pc = vm::Load<VMFrame>(c->frame).pc;
      top = g_Call.vmArgBase ? c->DistanceOf(g_Call.vmArgBase + 16 * g_Call.vmArgCount) : -1;
      inProgress = false;
      VM_PopFrame(nullptr, c);
    }
    if (inner) {
      inner->outerArgBase = g_Call.vmArgBase;
      inner->outerArgCount = g_Call.vmArgCount;
    } else {
      currentArgBase = g_Call.vmArgBase;
      currentArgCount = g_Call.vmArgCount;
    }
    if (found) break;
  }
  g_Call.vmArgBase = currentArgBase;
  g_Call.vmArgCount = currentArgCount;
  if (found) return;
  // No handler: the throw ends with its report. Left in flight, it would be
  // passed on again by the end of any later finally block (a run that goes
  // on after the error, as under the debugger), reporting a stale value.
  g_VMGame.exception.handlerContext = nullptr;
  g_VMProcess.throwInFlight = false;
  // The report names the value through its own toString, which may throw in
  // turn (at the call-depth limit every call does). A throw that finds no
  // handler while the report is being made is left pending, so that the
  // toString run ends, and is not reported: the report goes on without the
  // text. The value is held apart, since such a throw replaces g_VMProcess.thrown.
  if (g_VMProcess.reportingUnhandled) {
    g_VMGame.exception.pending = true;
    return;
  }
  g_VMGame.exception.pending = false;
  RValue thrown = MakeUndefined();
  RValue_Copy(&thrown, &g_VMProcess.thrown);
  g_VMProcess.reportingUnhandled = true;
  const std::string text = Text(&thrown);
  g_VMProcess.reportingUnhandled = false;
  g_VMGame.exception.pending = false;
  g_VMGame.exception.handlerContext = nullptr;
  RValue_Free(&thrown);
  VM_ScriptError(g_VMProcess.call.context, "Unable to find a handler for exception %s", text.c_str());
}

// ---------------------------------------------------------------------------
// The helper routines ("@@" names)

#define ROUTINE(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)

// The test harness's error hooks: the first argument, a string, is the text.
ROUTINE(ErrorHook) {
  (void)result, (void)self, (void)other;
  const char* text = argc > 0 ? VXGetString(args, 0) : nullptr;
  VM_ScriptError(g_VMProcess.call.context, "%s", text ? text : "");
}

ROUTINE(TypeOf) {
  (void)self, (void)other;
  const char* t = "undefined";
  if (argc > 0) {
    switch (args[0].Kind()) {
      case KIND_REAL:
      case KIND_INT32:
      case KIND_INT64: t = "number"; break;
      case KIND_STRING: t = "string"; break;
      case KIND_UNDEFINED:
      case KIND_UNSET: t = "undefined"; break;
      case KIND_OBJECT: t = args[0].obj && IsCallable(&args[0]) ? "function" : "object"; break;
      case KIND_NULL: t = "object"; break;
      case KIND_BOOL: t = "boolean"; break;
      default: t = "[[unknown]]"; break;
    }
  }
  SetText(result, t);
}

ROUTINE(NewOperator) {
  (void)self;
  if (argc < 1 || args[0].Kind() != KIND_OBJECT || !args[0].obj) {
    if (argc >= 1 && args[0].Kind() == KIND_UNSET)
      ThrowReferenceError("Trying to find a constructor which does not exist");
    else ThrowTypeError("Trying to construct something which isn't an object");
    return;
  }
  VXObjectBase* c = args[0].obj;
  RValue* construct = OwnProperty(c, "[[Construct]]");
  if (construct && construct->Kind() == KIND_PTR && construct->ptr) {
    reinterpret_cast<BuiltinRoutine>(construct->ptr)(result, AsSelf(c), other, argc - 1, args + 1);
    return;
  }
  // A script function constructs a new object whose prototype is its own
  // "prototype" (none when that holds no object; a "prototype" its chain
  // offers does not count, and a getter there is not run) and runs its body
  // on it; the new object is the result, whatever the body returns.
  if (RValue* script = OwnProperty(c, "[[Call_Script]]"); script && script->Kind() == KIND_PTR && script->ptr) {
    const RValue* proto = OwnProperty(c, "prototype");
    VXObjectBase* o = NewObject(proto && IsObject(proto) ? proto->obj : nullptr, "Object");
    RValue_Free(result);
    *result = ObjectValue(o);
    RValue returned = MakeUndefined();
    Call(result, &returned, c, argc - 1, args + 1);
    RValue_Free(&returned);
    return;
  }
  ThrowTypeError("Trying to construct something that isn't a function");
}

// delete of something that is no property reference: the value is released
// and the result is undefined.
ROUTINE(DeleteOperator) {
  (void)self, (void)other;
  if (argc > 0) {
    RValue_Free(&args[0]);
    args[0] = MakeUndefined();
  }
  RValue_Free(result);
  *result = MakeUndefined();
}

// The handlers are the ones the verifier found for this call (its constant
// arguments); the hook reached any other way (a function value of it, a
// call from native code) would send a throw where no path was checked, so it
// is refused.
ROUTINE(TryHook) {
  (void)result, (void)self, (void)other, (void)args;
  VMContext* c = g_VMProcess.call.context;
  if (!c || !c->frame || argc < 2) return;
  int32_t catchOffset = -1, finallyOffset = -1;
  uint32_t baseItems = 0;
  if (c->nativeCallTop < 0 || !vm::VM_TryHandlers(c, c->lastPc, &catchOffset, &finallyOffset, &baseItems)) {
    VM_Error(c, "@@try_hook@@ called where the code has no try block");
    return;
  }
  auto* t = new TryRecord{TryHead(c), catchOffset, finallyOffset, c->nativeCallTop, baseItems, c->self, c->other};
  SetTryHead(c, t);
}

ROUTINE(TryUnhook) {
  (void)result, (void)self, (void)other, (void)argc, (void)args;
  VMContext* c = g_VMProcess.call.context;
  if (TryRecord* t = TryHead(c)) {
    SetTryHead(c, t->next);
    delete t;
  }
}

ROUTINE(ThrowRoutine) {
  (void)result, (void)self, (void)other;
  const RValue v = argc > 0 ? args[0] : MakeUndefined();
  Throw(&v);
}

ROUTINE(FinishCatch) {
  (void)result, (void)self, (void)other, (void)argc, (void)args;
  g_VMProcess.throwInFlight = false;
  g_VMGame.exception.handlerContext = nullptr;
}

ROUTINE(FinishFinally) {
  (void)self, (void)other, (void)argc, (void)args;
  if (!g_VMProcess.throwInFlight) return;
  RValue_Copy(result, &g_VMProcess.thrown);
  ThrowToHandler();
}

// A function object for a script; its closure scope is the running code's locals.
VXObjectBase* ScriptFunction(int32_t scriptIndex) {
  CScript* s = Script_Data(scriptIndex);
  if (!s) return nullptr;
  VXObjectBase* f = NewObject(R().functionProto, "Function");
  Define(f, "[[Call_Script]]", MakePtr(s), 0);
  VMContext* c = g_VMProcess.call.context;
  if (c && c->locals) {
    ++c->localsKeep;
    Define(f, "[[Scope]]", ObjectValue(c->locals), 0);
  }
  CCode* code = s->GetCode();
  Define(f, "length", MakeReal(code ? code->argsCount : 0), 0);
  GivePrototypeObject(f);
  return f;
}

ROUTINE(ScriptRef) {
  (void)self, (void)other;
  if (argc < 1) return;
  if (VXObjectBase* f = ScriptFunction(RValue_ToInt32(&args[0]) - kScriptIdBase)) {
    RValue_Free(result);
    *result = ObjectValue(f);
  }
}

// Whether instanceof may ask the object: function objects answer it, and so
// does an object that inherits from one. The Function prototype is callable
// but carries no answer of its own.
bool AnswersInstanceOf(VXObjectBase* o) {
  int guard = 0;
  for (; o && guard < 10000; o = PrototypeOf(o), ++guard) {
    if (o == R().functionProto) continue;
    const RValue v = ObjectValue(o);
    if (IsCallable(&v)) return true;
  }
  return false;
}

ROUTINE(InstanceOf) {
  (void)self, (void)other;
  if (argc < 2) return;
  if (args[1].Kind() == KIND_UNSET) return ThrowReferenceError("lhs of instanceof does not exist");
  if (args[0].Kind() == KIND_UNSET) return ThrowReferenceError("rhs of instanceof does not exist");
  RValue_Free(result);
  *result = MakeBool(false);
  if (!IsObject(&args[0])) return ThrowTypeError("Trying to look for instances of something which isn't an object");
  if (!AnswersInstanceOf(args[0].obj))
    return ThrowTypeError("Trying to find instances of something which isn't a function (2)");
  if (!IsObject(&args[1])) return;
  // The right-hand side's own prototype object; one it inherits does not count.
  const RValue* proto = OwnProperty(args[0].obj, "prototype");
  if (!proto || !IsObject(proto)) return ThrowTypeError("Left-hand side of instanceof is not an object");
  int guard = 0;
  for (VXObjectBase* o = PrototypeOf(args[1].obj); o && guard < 10000; o = PrototypeOf(o), ++guard) {
    if (o == proto->obj) {
      *result = MakeBool(true);
      break;
    }
  }
}

ROUTINE(This) {
  (void)other, (void)argc, (void)args;
  RValue_Free(result);
  // Code run on no object (a callback given no receiver) sees the global
  // object as its this, as a plain call outside function code does.
  *result = self ? ObjectValue(ThisObject(self)) : ObjectValue(R().global);
}

ROUTINE(GlobalScope) {
  (void)self, (void)other, (void)argc, (void)args;
  RValue_Free(result);
  *result = ObjectValue(g_VMGame.objectModel.scopeChainHead ? g_VMGame.objectModel.scopeChainHead : R().global);
}

ROUTINE(NewArrayLiteral) {
  (void)self, (void)other;
  VXObjectBase* a = NewArray(0);
  for (int i = 0; i < argc; ++i) ArraySet(a, static_cast<uint32_t>(i), &args[i]);
  RValue_Free(result);
  *result = ObjectValue(a);
}

ROUTINE(NewObjectLiteral) {
  (void)self, (void)other;
  VXObjectBase* o = NewObject(R().objectProto, "Object");
  for (int i = 0; i + 1 <= argc; i += 2) {
    const std::string name = Text(&args[i]);
    Define(o, name.c_str(), i + 1 < argc ? args[i + 1] : MakeUndefined(), kAllAttributes);
  }
  RValue_Free(result);
  *result = ObjectValue(o);
}

ROUTINE(NewProperty) {
  (void)self, (void)other;
  VXObjectBase* accessor = VXObjectBase::Allocate(2, KIND_UNSET);
  accessor->kind = kObjectKindAccessor;
  for (int slot = 0; slot < 2; ++slot) {
    const int arg = slot == 0 ? 1 : 0;  // (setter, getter)
    if (arg < argc && IsObject(&args[arg])) {
      accessor->slots[slot].obj = args[arg].obj;
      accessor->slots[slot].flags = 0;
      accessor->slots[slot].kind = KIND_JSOBJECT;
    }
  }
  RValue_Free(result);
  *result = ObjectValue(accessor);
}

// A for-in iterator: the names, listed when the loop starts, and the object
// walked.
struct ForIn {
  VXObjectBase* object = nullptr;
  std::vector<std::string> names;
  size_t next = 0;
};

// Whether a listed name is still a property of the walked object, its own or
// inherited: one deleted while the loop runs is passed over. The runner's own
// names (on "kw" and what inherits from it) cannot be deleted.
bool StillThere(VXObjectBase* o, const std::string& name) {
  if (HasProperty(o, name.c_str())) return true;
  int guard = 0;
  for (VXObjectBase* p = o; p && guard < 10000; p = PrototypeOf(p), ++guard) {
    if (p == R().runnerGlobals) return true;
  }
  return false;
}

// A next-name or end hook that finds no iterator where the loop's start left
// it: the compiled loop and its stack disagree. It is the script's runtime
// error, as a failed conversion is, not a fault of the interpreter.
void ForInImbalance() {
  VM_ScriptError(g_VMProcess.call.context,
                 "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point");
}

ROUTINE(ForInIterator) {
  (void)self, (void)other;
  RValue_Free(result);
  *result = MakeUndefined();
  if (argc < 1 || args[0].Kind() == KIND_UNDEFINED || args[0].Kind() == KIND_NULL) return;
  VXObjectBase* o = ToObject(&args[0]);
  if (!o) return ThrowTypeError("Cannot convert argument of for-in loop to an object");
  auto* it = new ForIn;
  it->object = o;
  EnumerableNames(o, true, &it->names);
  result->ptr = it;
  result->flags = 0;
  result->kind = KIND_ITERATOR;
}

ROUTINE(ForInNext) {
  (void)self, (void)other;
  // for-in over undefined or null has no iterator: the walk is over at once.
  if (argc >= 1 && args[0].Kind() == KIND_UNDEFINED) {
    RValue_Free(result);
    *result = MakeUndefined();
    return;
  }
  if (argc < 1 || args[0].Kind() != KIND_ITERATOR || !args[0].ptr) {
    ForInImbalance();
    return;
  }
  auto* it = static_cast<ForIn*>(args[0].ptr);
  RValue_Free(result);
  *result = MakeUndefined();
  while (it->next < it->names.size()) {
    const std::string& name = it->names[it->next++];
    if (StillThere(it->object, name)) {
      SetText(result, name);
      return;
    }
  }
}

ROUTINE(ForInDelete) {
  (void)result, (void)self, (void)other;
  if (argc < 1 || args[0].Kind() == KIND_UNDEFINED) return;
  if (args[0].Kind() != KIND_ITERATOR) {
    ForInImbalance();
    return;
  }
  delete static_cast<ForIn*>(args[0].ptr);
  args[0] = MakeUndefined();
}

#undef ROUTINE

// ---------------------------------------------------------------------------
// Roots and the text of objects

// The text of an object in the text form of values: the string its
// "toString" (found along the prototype chain) returns; nothing when that is
// not callable or returns anything but a string. One walk of the text form
// writes an object once: met again, inside its own text or a second time in
// an array, it gives nothing. Distinct objects whose texts nest stop at a
// fixed depth.
bool ObjectText(VXObjectBase* object, uint32_t walkStamp, RValue* text) {
  ObjectModelState::TextWalk& walk = g_VMGame.objectModel.textWalk;
  if (!g_VMGame.objectModel.enabled || !object || walk.depth >= 16) return false;
  if (walkStamp != walk.stamp) {
    walk.stamp = walkStamp;
    walk.written.clear();
  }
  if (!walk.written.insert(object).second) return false;
  const RValue self = ObjectValue(object);
  RValue method = MakeUndefined();
  bool wrote = false;
  if (Get(object, "toString", &method) && IsCallable(&method)) {
    RValue r = MakeUndefined();
    ++walk.depth;
    const int status = Call(&self, &r, method.obj, 0, nullptr);
    --walk.depth;
    if (status == 0 && !Pending() && r.Kind() == KIND_STRING) {
      const char* t = RValue_GetText(&r);
      SetText(text, t ? t : "");
      wrote = true;
    }
    RValue_Free(&r);
  }
  RValue_Free(&method);
  return wrote;
}

}  // namespace

namespace js {

bool Pending() { return g_VMGame.exception.pending; }

void Throw(const RValue* value) {
  RValue_Copy(&g_VMProcess.thrown, value);
  g_VMProcess.thrown.flags = 0;
  g_VMProcess.throwInFlight = true;
  ThrowToHandler();
}

namespace {
// A name the variable lists give a slot (not the text for an unnamed one).
bool IsVariableName(const char* name) { return name && *name && std::strcmp(name, "<unknown variable>") != 0; }
}  // namespace

void ForEachStoredProperty(VXObjectBase* o, const std::function<bool(const std::string&, RValue*)>& visit) {
  if (!o) return;
  // The fixed slots from 2 on, by the names EnumerableNames gives them.
  for (int32_t i = 2; i < o->GameSlotCount(); ++i) {
    RValue* v = o->HeldSlot(i);
    if (!v || v->Kind() == KIND_UNSET) continue;
    const char* name = NameOf(nullptr, -9, kGameVariableIdBase + i);
    if (o == R().global && !IsVariableName(name)) name = NameOf(nullptr, kVariKindGlobal, kGameVariableIdBase + i);
    if (IsVariableName(name) && !visit(name, v)) return;
  }
  if (CVariableList* named = o->NamedVarsIfAny()) {
    for (int b = 0; b < CVariableList::kBuckets; ++b) {
      for (CVariable* node = named->Bucket(b); node; node = node->next) {
        if (node->key.Kind() != KIND_STRING || IsInternalName(RValue_GetText(&node->key))) continue;
        if (!visit(RValue_GetText(&node->key), &node->value)) return;
      }
    }
  }
}

void EnumerableNames(VXObjectBase* o, bool walkPrototypes, std::vector<std::string>* names, bool everyName) {
  std::unordered_set<std::string> seen;
  auto add = [&](const std::string& n, bool list) {
    if (!seen.insert(n).second) return;
    if (list || everyName) names->push_back(n);
  };
  int guard = 0;
  for (VXObjectBase* p = o; p && guard < 10000; p = walkPrototypes ? PrototypeOf(p) : nullptr, ++guard) {
    // The fixed slots from 2 on (0 and 1 hold a script object's prototype
    // or arguments and its elements), by the names the object model reads
    // them by: the instance variables' names, on the global object too,
    // whose slots, the game's globals, go by the globals' own names where
    // the instance names have none for them.
    for (int32_t i = 2; i < p->GameSlotCount(); ++i) {
      const RValue* v = p->HeldSlot(i);
      if (!v || v->Kind() == KIND_UNSET) continue;
      const char* name = NameOf(nullptr, -9, kGameVariableIdBase + i);
      if (p == R().global && !IsVariableName(name)) name = NameOf(nullptr, kVariKindGlobal, kGameVariableIdBase + i);
      if (IsVariableName(name)) add(name, (v->flags & kEnumerable) != 0);
    }
    if (p == R().runnerGlobals) {
      // The runner's own names, all enumerable: built-in routines in table
      // order, then named constants, then the global built-in variables.
      for (int32_t i = 0; i < Function_Count(); ++i) {
        const RFunction* f = Function_Entry(i);
        if (f && f->routine && f->name[0]) add(f->name, true);
      }
      for (int32_t i = 0; i < Code_Constant_Count(); ++i) {
        const char* name = Code_Constant_NameAt(i);
        if (name && *name && std::strcmp(name, "global") != 0) add(name, true);
      }
      for (int32_t i = 0; i < Variable_BuiltIn_Count(); ++i) {
        const RBuiltinVar* v = Variable_BuiltIn_Entry(i);
        if (v && v->name && v->get && IsBuiltinVariableName(v->name)) add(v->name, true);
      }
    }
    if (IsArray(p)) {
      // Its elements, holes (elements never set) left out, then its hidden
      // "length".
      const uint32_t n = ArrayLength(p);
      for (uint32_t i = 0; i < n; ++i) {
        if (ArrayElement(p, i)->Kind() != KIND_UNSET) add(std::to_string(i), true);
      }
      add("length", false);
    } else if (std::strcmp(ClassOf(p), "String") == 0) {
      // A string object lists the index of each of its UTF-16 units, then
      // its hidden "length".
      if (const RValue* pv = OwnProperty(p, "[[PrimitiveValue]]"); pv && pv->Kind() == KIND_STRING) {
        const size_t n = ToUtf16(RValue_GetText(pv)).size();
        for (size_t i = 0; i < n; ++i) add(std::to_string(i), true);
        add("length", false);
      }
    } else if (std::strcmp(ClassOf(p), "Arguments") == 0) {
      // The arguments passed are listed; a declared parameter not passed
      // is an element that is not enumerable.
      const uint32_t n = ArrayLength(p);
      for (uint32_t i = 0; i < n; ++i) add(std::to_string(i), (ArrayElement(p, i)->flags & kEnumerable) != 0);
    }
    if (p->kind == kObjectKindInstance) {
      // An instance's own built-in variables are enumerable properties of it.
      for (int32_t i = 0; i < Variable_BuiltIn_Count(); ++i) {
        const RBuiltinVar* v = Variable_BuiltIn_Entry(i);
        if (v && v->name && v->get && !IsBuiltinVariableName(v->name)) add(v->name, true);
      }
    }
    if (CVariableList* named = p->NamedVarsIfAny()) {
      for (int b = 0; b < CVariableList::kBuckets; ++b) {
        for (CVariable* node = named->Bucket(b); node; node = node->next) {
          if (node->key.Kind() != KIND_STRING || node->value.Kind() == KIND_UNSET) continue;
          const char* key = RValue_GetText(&node->key);
          if (!key || IsInternalName(key)) continue;
          add(key, (node->value.flags & kEnumerable) != 0);
        }
      }
    }
  }
}

}  // namespace js

void JS_RegisterHelperRoutines() {
  // The object model's operators and hooks: each works on the argument block
  // and the result block itself. A call may give more arguments than the
  // recorded count: the literals take any number, and the accessor literal,
  // script_ref and the for-in hooks, recorded with none, check how many they
  // were given before reading one.
  static const binder::BuiltinEntry kHelpers[] = {
      binder::Raw("$ERROR", ErrorHook, 1, true),
      binder::Raw("ERROR", ErrorHook, 1, true),
      binder::Raw("testFailed", ErrorHook, 1, true),
      binder::Raw("@@typeof@@", TypeOf, 1, true),
      binder::Raw("@@new@@", NewOperator, 1, true),
      binder::Raw("@@delete@@", DeleteOperator, 1, true),
      binder::Raw("@@try_hook@@", TryHook, 2, true),
      binder::Raw("@@try_unhook@@", TryUnhook, 0, true),
      binder::Raw("@@throw@@", ThrowRoutine, 1, true),
      binder::Raw("@@finish_catch@@", FinishCatch, 0, true),
      binder::Raw("@@finish_finally@@", FinishFinally, 0, true),
      binder::Raw("@@script_ref@@", ScriptRef, 0, true),
      binder::Raw("@@instanceof@@", InstanceOf, 2, true),
      binder::Raw("@@This@@", This, 0, true),
      binder::Raw("@@GlobalScope@@", GlobalScope, 0, true),
      binder::Raw("@@NewArray@@", NewArrayLiteral, 0, true),
      binder::Raw("@@NewObject@@", NewObjectLiteral, 0, true),
      binder::Raw("@@NewProperty@@", NewProperty, 0, true),
      binder::Raw("@@ForInIterator@@", ForInIterator, 0, true),
      binder::Raw("@@ForInIteratorGetNext@@", ForInNext, 0, true),
      binder::Raw("@@ForInIteratorDelete@@", ForInDelete, 0, true),
  };
  Builtin_Register(kHelpers);
}

void JS_InitRuntime(VXObjectBase* globalObject) {
  g_VMGame.objectModel.enabled = true;

  R() = Realm{};
  R().global = globalObject;
  g_VMGame.objectModel.scopeChainHead = globalObject;
  // The standard library, then beside it the extras (Date, RegExp,
  // JSON.parse): neither calls the other.
  InitLibrary(globalObject);
  InitExtras(globalObject);
  // Every script is a function object on the global object under its name.
  for (int32_t i = 0; i < Script_Count(); ++i) {
    CScript* s = Script_Data(i);
    if (!s) continue;
    if (std::strchr(s->Name(), '@')) continue;
    if (VXObjectBase* f = ScriptFunction(i)) Define(globalObject, s->Name(), ObjectValue(f), 0);
  }
}

void JS_DefineResourceNames(const package::Game& game) {
  if (!R().global) return;
  VXObjectBase* names = NewObject(R().objectProto, "Object");
  auto add = [&](const auto& slots) {
    for (size_t i = 0; i < slots.size(); ++i) {
      if (slots[i] && !slots[i]->name.empty())
        Define(names, slots[i]->name.c_str(), MakeReal(static_cast<double>(i)), kEnumerable);
    }
  };
  add(game.objects);
  add(game.sprites);
  add(game.sounds);
  add(game.backgrounds);
  add(game.paths);
  add(game.fonts);
  add(game.timelines);
  add(game.scripts);
  add(game.rooms);
  add(game.shaders);
  Define(R().global, "resource", ObjectValue(names), kEnumerable);
}

void JS_FreeRuntime() {
  if (!g_VMGame.objectModel.enabled) return;
  // The game ends: the library and every object only it reached are freed
  // now, so that a game started next begins with none of them.
  if (VXObjectBase* global = R().global) {
    if (CVariableList* named = global->NamedVarsIfAny()) named->Clear();
  }
  g_VMGame.objectModel.scopeChainHead = nullptr;
  GC_Collect(nullptr);
  RValue_Release(&g_VMProcess.thrown);
  RValue_Release(&g_VMGame.exception.value);
  g_VMProcess.throwInFlight = false;
  g_VMGame.exception.pending = false;
  g_VMGame.exception.handlerContext = nullptr;
  g_VMGame.objectModel.enabled = false;
  g_VMGame.objectModel.scopeChainHead = nullptr;
  R() = Realm{};
}

void JS_CollectGarbage() { GC_Collect(nullptr); }

uint8_t* OM_PushScoped(uint32_t word, int32_t selector, int32_t id, int32_t index, uint8_t* sp, VMContext* ctx) {
  return PushScoped(word, selector, id, index, sp, ctx);
}
uint8_t* OM_PopScoped(uint32_t word, uint32_t ref, int32_t selector, int32_t id, int32_t index, uint8_t* sp,
                      VMContext* ctx) {
  return PopScoped(word, ref, selector, id, index, sp, ctx);
}
void OM_RefuseUnsetStore(VMContext* ctx, int32_t selector, int32_t id) {
  char message[512];
  std::snprintf(message, sizeof message, "Attempting to set variable %s to an invalid value",
                NameOf(ctx, selector, id));
  ThrowReferenceError(message);
}
uint8_t* OM_CallValue(uint32_t word, uint8_t* sp, VMContext* ctx) { return CallValue(word, sp, ctx); }
void OM_FreeTryList(void* tryList) { FreeTryList(tryList); }

bool JS_ObjectText(VXObjectBase* object, uint32_t walkStamp, RValue* text) {
  return ObjectText(object, walkStamp, text);
}

bool JS_ObjectNumber(const RValue* value, double* number) {
  if (!g_VMGame.objectModel.enabled) return false;
  // A failed or thrown conversion leaves the number as it is.
  *number = std::nan("");
  ToNumber(number, value);
  return true;
}

bool JS_BuiltinFunctionObject(int32_t functionIndex, RValue* out) {
  if (!g_VMGame.objectModel.enabled || !Function_Entry(functionIndex)) return false;
  if (out->Kind() < 4) RValue_Free(out);
  *out = ObjectValue(NewRunnerBuiltinFunction(functionIndex));
  return true;
}

bool JS_CallValue(CInstance* self, const RValue* function, int32_t argc, RValue* args, RValue* result) {
  // Only an object value is asked whether it can be called.
  if (!g_VMGame.objectModel.enabled || function->Kind() != KIND_OBJECT || !IsCallable(function)) return false;
  const RValue thisValue = ObjectValue(reinterpret_cast<VXObjectBase*>(self));
  Call(&thisValue, result, function->obj, argc, args);
  return true;
}

bool JS_IsScriptObject(VXObjectBase* object) {
  return g_VMGame.objectModel.enabled && object && object->kind == kObjectKindPlain && object != R().global;
}

int32_t JS_VisitOwnProperties(VXObjectBase* object, JSPropertyVisitor visit, void* context) {
  if (!object) return 0;
  int32_t n = 0;
  // The game variables it holds in its fixed slots (0 and 1 hold the
  // prototype or arguments and the elements), in slot order.
  for (int32_t i = 2; i < object->GameSlotCount(); ++i) {
    const RValue* v = object->HeldSlot(i);
    if (!v || v->Kind() == KIND_UNSET) continue;
    visit(Code_Variable_GetName(nullptr, kVariKindInstance, kGameVariableIdBase + i), v, context);
    ++n;
  }
  if (IsArray(object) || std::strcmp(ClassOf(object), "Arguments") == 0) {
    const uint32_t length = ArrayLength(object);
    for (uint32_t i = 0; i < length; ++i) {
      if (const RValue* e = ArrayElement(object, i)) {
        visit(std::to_string(i).c_str(), e, context);
        ++n;
      }
    }
  } else if (std::strcmp(ClassOf(object), "String") == 0) {
    // A string object's indices are its own enumerable properties, one per
    // UTF-16 unit, read as scripts read them: the one-unit text.
    // An index the object holds a value of its own for is shown with the
    // named properties instead.
    if (const RValue* pv = OwnProperty(object, "[[PrimitiveValue]]"); pv && pv->Kind() == KIND_STRING) {
      const std::u16string units = ToUtf16(RValue_GetText(pv));
      for (size_t i = 0; i < units.size(); ++i) {
        const std::string name = std::to_string(i);
        if (const RValue* own = OwnProperty(object, name.c_str()); own && own->Kind() != KIND_UNDEFINED) continue;
        RValue unit = MakeUndefined();
        SetText(&unit, FromUtf16(units.substr(i, 1)));
        visit(name.c_str(), &unit, context);
        RValue_Free(&unit);
        ++n;
      }
    }
  }
  if (CVariableList* named = object->NamedVarsIfAny()) {
    for (int b = 0; b < CVariableList::kBuckets; ++b) {
      for (CVariable* node = named->Bucket(b); node; node = node->next) {
        if (node->key.Kind() != KIND_STRING || node->value.Kind() == KIND_UNSET) continue;
        const char* key = RValue_GetText(&node->key);
        if (!key || IsInternalName(key)) continue;
        visit(key, &node->value, context);
        ++n;
      }
    }
  }
  return n;
}
