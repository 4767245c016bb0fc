// The object model's core: objects and properties, function objects and
// calls, conversions and comparisons, arrays, and the raising of exceptions.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runner/core/args.h"
#include "runner/core/code_link.h"
#include "runner/core/variables.h"
#include "runner/core/console.h"
#include "runner/core/numeric.h"
#include "runner/vm/js_internal.h"
#include "runner/vm/js_runtime.h"
#include "runner/vm/object_model.h"
#include "runner/vm/vm.h"
#include "runner/vm/vm_lifetime.h"

namespace js {

Realm& R() { return g_VMGame.realm; }

const char* const kErrorNames[7] = {"Error",       "EvalError", "RangeError", "ReferenceError",
                                    "SyntaxError", "TypeError", "URIError"};

RValue ObjectValue(VXObjectBase* o) {
  RValue v;
  v.obj = o;
  v.flags = 0;
  v.kind = o ? KIND_OBJECT : KIND_NULL;
  return v;
}

void SetText(RValue* out, const std::string& text) {
  RValue_Free(out);
  out->kind = KIND_UNDEFINED;
  RValue_SetStringLen(out, text.data(), static_cast<uint32_t>(text.size()));
}

// ---------------------------------------------------------------------------
// Objects and properties

// Every object carries its prototype, class and extensibility as internal
// properties. The ordinary property operations (own-property lookup, define,
// delete) and a function's instance test are the same for every object here,
// so they are called directly (Get, Define, Delete, instanceof) and no object
// holds pointers to them.
// Each object has a slot, unset, for every instance variable of the package,
// so that a property named by one is held in its fixed slot on any object
// (and a for-in loop lists those first, in slot order).
VXObjectBase* NewObject(VXObjectBase* proto, const char* className) {
  VXObjectBase* o = VXObjectBase::Allocate(Variable_Instance_Count(), KIND_UNSET);
  o->objectModelWord = 0;
  Define(o, "[[Prototype]]", ObjectValue(proto), 0);
  RValue cls = MakeUndefined();
  RValue_SetString(&cls, className);
  Define(o, "[[Class]]", cls, 0);
  RValue_Free(&cls);
  // Property definition takes new properties only on an object marked
  // extensible (preventExtensions, seal and freeze set this to 0).
  Define(o, "[[Extensible]]", MakeReal(1), 0);
  return o;
}

namespace {

// With the object model on, a name's fixed slot is its instance variable slot
// on every object, the global object included (scripts name them alike).
// The global object's slots, the game's globals, also answer to a global's
// own name that the instance names lack.
// A read (forWrite false) gives null for a slot the object keeps nothing for.
RValue* FixedSlot(VXObjectBase* o, const char* name, bool forWrite) {
  if (o->GameSlotCount() <= 0) return nullptr;
  int32_t slot = Code_Variable_FindInstanceSlot(name);
  if (slot < 0 && o == R().global) slot = Code_Variable_FindGlobalSlot(name);
  return forWrite ? o->WriteSlot(slot) : o->HeldSlot(slot);
}

}  // namespace

void Define(VXObjectBase* o, const char* name, const RValue& value, uint32_t attributes) {
  RValue* target = FixedSlot(o, name, true);
  if (!target) {
    CVariableList* named = o->NamedVars();
    CVariable* node = named->FindByName(name);
    if (!node) {
      node = CVariable::CreateNamed(name);
      node->value = MakeUnset();
      named->Insert(node);
    }
    target = &node->value;
  }
  RValue_Copy(target, &value);
  target->flags = attributes;
}

RValue* OwnProperty(VXObjectBase* o, const char* name) {
  if (!o || !name) return nullptr;
  if (CVariableList* named = o->NamedVarsIfAny()) {
    if (CVariable* node = named->FindByName(name); node && node->value.Kind() != KIND_UNSET) return &node->value;
  }
  RValue* slot = FixedSlot(o, name, false);
  return slot && slot->Kind() != KIND_UNSET ? slot : nullptr;
}

bool StringObjectOwnProperty(VXObjectBase* o, const char* name, RValue* out, uint32_t* attributes) {
  if (!o || std::strcmp(ClassOf(o), "String") != 0) return false;
  const RValue* text = OwnProperty(o, "[[PrimitiveValue]]");
  if (!text || text->Kind() != KIND_STRING) return false;
  const std::u16string units = ToUtf16(RValue_GetText(text));
  if (std::strcmp(name, "length") == 0) {
    RValue_Free(out);
    *out = MakeReal(static_cast<double>(units.size()));
    *attributes = 0;
    return true;
  }
  // A position past the text reads undefined but is none of its own: taken
  // for one, every such name would be a property the object has.
  uint32_t index;
  if (!ParseIndex(name, &index) || index >= units.size()) return false;
  if (const RValue* own = OwnProperty(o, name); own && own->Kind() != KIND_UNDEFINED) return false;
  SetText(out, FromUtf16(units.substr(index, 1)));
  *attributes = kEnumerable;
  return true;
}

bool ReadOnlyByText(VXObjectBase* o, const char* name) {
  RValue scratch = MakeUndefined();
  uint32_t attributes = 0;
  const bool byText = StringObjectOwnProperty(o, name, &scratch, &attributes);
  RValue_Free(&scratch);
  return byText && !(attributes & kWritable);
}

bool ArrayOwnProperty(VXObjectBase* o, const char* name, RValue* out, uint32_t* attributes) {
  if (!name) return false;
  // An arguments object keeps its elements in a store as an array does; its
  // "length" is a property of its own.
  const bool array = IsArray(o);
  if (!array && std::strcmp(ClassOf(o), "Arguments") != 0) return false;
  if (array && std::strcmp(name, "length") == 0) {
    RValue_Free(out);
    *out = MakeReal(ArrayLength(o));
    *attributes = kMethodAttributes;
    return true;
  }
  uint32_t index;
  const RValue* e = ParseIndexName(name, &index) ? ArrayElement(o, index) : nullptr;
  if (!e || e->Kind() == KIND_UNSET) return false;
  RValue_Copy(out, e);
  *attributes = e->flags;
  out->flags = 0;
  return true;
}

VXObjectBase* PrototypeOf(VXObjectBase* o) {
  CVariableList* named = o ? o->NamedVarsIfAny() : nullptr;
  CVariable* node = named ? named->FindByName("[[Prototype]]") : nullptr;
  return node && IsObject(&node->value) ? node->value.obj : nullptr;
}

const char* ClassOf(VXObjectBase* o) {
  RValue* v = OwnProperty(o, "[[Class]]");
  return v && v->Kind() == KIND_STRING ? RValue_GetText(v) : "";
}

bool IsAccessor(const RValue* v) { return IsObject(v) && v->obj->kind == kObjectKindAccessor; }

namespace {

// A prototype chain longer than this is a cycle (or hostile): the walk ends.
constexpr int kMaxChain = 10000;

// A string object: one made from a text. The String prototype holds a text
// (the empty one) too, but its class ("[[String]]") is not theirs: its own
// "length" is an ordinary property and its other names are looked up as any
// object's are.
bool IsStringObject(VXObjectBase* o) { return std::strcmp(ClassOf(o), "String") == 0; }

// Whether a string object reads the name as a position of its text: the text
// of a whole number not below 0, written as that number converts back to a
// text ("7", "4294967296", "Infinity", "1e+21"; not "07", "-1" or "1.5").
// *position is where it stands; one past 32 bits is past every text's end.
bool TextPosition(const char* name, size_t* position) {
  uint32_t index = 0;
  if (ParseIndex(name, &index)) {
    *position = index;
    return true;
  }
  if (!name || !((*name >= '1' && *name <= '9') || *name == 'I')) return false;
  const double n = std::trunc(Num_ScriptTextToNumber(name));
  if (std::isnan(n) || NumberToString(std::fabs(n)) != name) return false;
  *position = std::numeric_limits<size_t>::max();
  return true;
}

// Element and "length" reads of arrays, arguments and string objects.
bool IndexedProperty(VXObjectBase* o, const char* name, RValue* out) {
  uint32_t index;
  if (IsArray(o) || std::strcmp(ClassOf(o), "Arguments") == 0) {
    if (std::strcmp(name, "length") == 0 && IsArray(o)) {
      RValue_Free(out);
      *out = MakeReal(ArrayLength(o));
      return true;
    }
    if (ParseIndexName(name, &index)) {
      RValue* e = ArrayElement(o, index);
      // An array answers for every index itself: one at or past its length
      // reads undefined, whatever its prototypes hold.
      if (!e) return IsArray(o);
      RValue_Copy(out, e);
      return true;
    }
    return false;
  }
  if (IsStringObject(o)) {
    RValue* pv = OwnProperty(o, "[[PrimitiveValue]]");
    if (!pv) return false;
    // A string object's read-only "length" counts its UTF-16 units, before
    // the prototype's own "length" of 0.
    if (std::strcmp(name, "length") == 0) {
      RValue_Free(out);
      *out = MakeReal(static_cast<double>(ToUtf16(RValue_GetText(pv)).size()));
      return true;
    }
    size_t position = 0;
    if (!TextPosition(name, &position)) return false;
    // An own property the script set with a value comes first; otherwise the
    // object answers for every position itself: one at or past the end reads
    // undefined, whatever its prototypes hold.
    if (const RValue* own = OwnProperty(o, name); own && own->Kind() != KIND_UNDEFINED) return false;
    const std::u16string s = ToUtf16(RValue_GetText(pv));
    if (position >= s.size()) {
      RValue_Free(out);
      *out = MakeUndefined();
      return true;
    }
    SetText(out, FromUtf16(s.substr(position, 1)));
    return true;
  }
  return false;
}

// A function that only holds a built-in variable's routine: an instance's
// getter or setter taken from its descriptor and put on another object.
bool CallsBuiltinVariable(VXObjectBase* f) {
  const RValue* script = OwnProperty(f, "[[Call_Script]]");
  const RValue* native = OwnProperty(f, "[[Call_Cpp]]");
  const RValue* variable = OwnProperty(f, "[[Call_Cpp_Builtin]]");
  return !(script && script->Kind() == KIND_PTR) && !(native && native->Kind() == KIND_PTR) && variable &&
         variable->Kind() == KIND_PTR && variable->ptr;
}

// Runs the getter (slot 0) or setter (slot 1) routine of a built-in variable
// on the receiver, with array index 0. The routine is run only when it is one
// of the variable table's own, and a variable of an instance only on an
// instance: its routine reads the instance's record, which another object
// does not have. Otherwise nothing is called (a getter's result stays
// undefined).
void CallBuiltinVariable(VXObjectBase* f, int slot, VXObjectBase* receiver, RValue* result, RValue* arg) {
  void* routine = OwnProperty(f, "[[Call_Cpp_Builtin]]")->ptr;
  for (int32_t i = 0; i < Variable_BuiltIn_Count(); ++i) {
    const RBuiltinVar* v = Variable_BuiltIn_Entry(i);
    const bool getter = slot == 0 && v->get && reinterpret_cast<void*>(v->get) == routine;
    const bool setter = slot == 1 && v->set && reinterpret_cast<void*>(v->set) == routine;
    if (!getter && !setter) continue;
    if (v->perInstance && (!receiver || receiver->kind != kObjectKindInstance)) return;
    if (getter) {
      RValue_Free(result);
      *result = MakeUndefined();
      v->get(AsSelf(receiver), 0, result);
    } else {
      RValue value = MakeUndefined();
      if (arg) RValue_Copy(&value, arg);
      v->set(AsSelf(receiver), 0, &value);
      RValue_Free(&value);
    }
    return;
  }
}

void CallAccessor(VXObjectBase* accessor, int slot, VXObjectBase* receiver, RValue* result, RValue* arg) {
  RValue* fn = slot < accessor->slotCount ? &accessor->slots[slot] : nullptr;
  if (!fn || (fn->Kind() != KIND_JSOBJECT && fn->Kind() != KIND_OBJECT) || !fn->obj) {
    if (slot == 0) {
      RValue_Free(result);
      *result = MakeUndefined();
    }
    return;
  }
  if (CallsBuiltinVariable(fn->obj)) {
    CallBuiltinVariable(fn->obj, slot, receiver, result, arg);
    return;
  }
  const RValue thisValue = ObjectValue(receiver);
  // A getter gets fresh locals linked to its scope, as a setter does: run in
  // the scope object itself, its arguments would replace the enclosing call's.
  Call(&thisValue, result, fn->obj, arg ? 1 : 0, arg);
}

}  // namespace

void RunAccessor(const RValue* accessor, int slot, VXObjectBase* receiver, RValue* result, RValue* arg) {
  if (IsAccessor(accessor)) CallAccessor(accessor->obj, slot, receiver, result, arg);
}

RValue* FindProperty(VXObjectBase* o, const char* name, VXObjectBase** holder) {
  for (int depth = 0; o && depth < kMaxChain; ++depth, o = PrototypeOf(o)) {
    if (RValue* v = OwnProperty(o, name)) {
      if (holder) *holder = o;
      return v;
    }
  }
  return nullptr;
}

// An instance's built-in variables (x, y, speed...) read and written as
// properties, through the variable table's accessors. The game's built-in
// variables (score, room...) belong to the global scope: on an instance their
// names are ordinary properties.
//
// They behave as accessor properties that are enumerable and neither
// configurable nor deletable, but no accessor record is stored on the
// instance: one record and two function objects for each of the table's
// instance variables would be made for every instance a game creates, and
// the table's routines already answer every read, write, listing and delete.
const RBuiltinVar* InstanceBuiltin(VXObjectBase* o, const char* name) {
  if (!o || o->kind != kObjectKindInstance || IsBuiltinVariableName(name)) return nullptr;
  const int32_t index = Variable_BuiltIn_Find(name);
  return index >= 0 ? Variable_BuiltIn_Entry(index) : nullptr;
}

namespace {

// Whether the "length" an object reads is an array's along its prototypes:
// no object nearer holds one of its own.
bool InheritsArrayLength(VXObjectBase* o) {
  if (OwnProperty(o, "length")) return false;
  VXObjectBase* p = o;
  for (int depth = 0; depth < kMaxChain; ++depth) {
    p = PrototypeOf(p);
    if (!p) return false;
    if (IsArray(p)) return true;
    if (OwnProperty(p, "length")) return false;
  }
  return false;
}

// Whether the nearest prototype of o that holds the name holds it as a
// read-only data property with a value (one holding undefined counts as
// absent there too, and lets the assignment through).
bool InheritedReadOnly(VXObjectBase* o, const char* name) {
  VXObjectBase* proto = PrototypeOf(o);
  const RValue* v = proto ? FindProperty(proto, name, nullptr) : nullptr;
  return v && v->Kind() != KIND_UNDEFINED && !IsAccessor(v) && !(v->flags & kWritable);
}

}  // namespace

bool Get(VXObjectBase* o, const char* name, RValue* out, VXObjectBase* receiver) {
  RValue_Free(out);
  *out = MakeUndefined();
  if (!o) return true;
  if (IndexedProperty(o, name, out)) return true;
  if (const RBuiltinVar* v = InstanceBuiltin(o, name); v && v->get) {
    v->get(AsSelf(o), ARRAY_INDEX_NONE, out);
    return true;
  }
  // Along the prototypes each object answers as it does for itself: an array
  // or arguments object for its index names (an array also for an index at or
  // past its length, with undefined), a string object for its characters. An
  // array's "length" read for an object that is no array is 0.
  RValue* v = OwnProperty(o, name);
  VXObjectBase* p = o;
  for (int depth = 0; !v && depth < kMaxChain; ++depth) {
    p = PrototypeOf(p);
    if (!p) break;
    // Only the classes that answer for names of their own are asked.
    const char* cls = ClassOf(p);
    const bool array = std::strcmp(cls, "Array") == 0;
    if (array && std::strcmp(name, "length") == 0) {
      *out = MakeReal(0);
      return true;
    }
    const bool indexed = array || std::strcmp(cls, "Arguments") == 0 || std::strcmp(cls, "String") == 0;
    if (indexed && IndexedProperty(p, name, out)) return true;
    v = OwnProperty(p, name);
  }
  if (!v && o == R().runnerGlobals && RunnerGlobal(name, out)) return true;
  if (!v) return true;
  if (IsAccessor(v)) {
    CallAccessor(v->obj, 0, receiver ? receiver : o, out, nullptr);
    if (!Pending()) return true;
    // A getter that threw may have handed back a value before it did; the
    // callers stop at once and would leave it unreleased.
    RValue_Free(out);
    *out = MakeUndefined();
    return false;
  }
  RValue_Copy(out, v);
  out->flags = 0;
  return true;
}

namespace {

// Whether an array, arguments or string object answers for the name itself
// (its "length", its indices, its text positions), and then in *held whether
// it holds it. An array holds the indices below its length and a string
// object the positions before its end: reading one past them gives undefined,
// but taken as held, every index would be.
bool AnswersForName(VXObjectBase* o, const char* name, bool* held) {
  const bool array = IsArray(o);
  if (array || std::strcmp(ClassOf(o), "Arguments") == 0) {
    uint32_t index;
    if (array && std::strcmp(name, "length") == 0) {
      *held = true;
      return true;
    }
    if (!ParseIndexName(name, &index)) return false;
    *held = ArrayElement(o, index) != nullptr;
    return *held || array;
  }
  if (!IsStringObject(o)) return false;
  const RValue* text = OwnProperty(o, "[[PrimitiveValue]]");
  size_t position = 0;
  if (!text) return false;
  if (std::strcmp(name, "length") == 0) {
    *held = true;
    return true;
  }
  if (!TextPosition(name, &position)) return false;
  *held = position < ToUtf16(RValue_GetText(text)).size() || OwnProperty(o, name) != nullptr;
  return true;
}

}  // namespace

// What a read finds along the prototype chain, as Get walks it: the indexed
// names of arrays, arguments and string objects on the chain, the own
// properties, and on "kw" the runner's names before any read has held them.
bool HasProperty(VXObjectBase* o, const char* name) {
  if (!o || !name) return false;
  if (InstanceBuiltin(o, name)) return true;
  VXObjectBase* p = o;
  for (int depth = 0; p && depth < kMaxChain; ++depth, p = PrototypeOf(p)) {
    if (bool held = false; AnswersForName(p, name, &held)) return held;
    if (OwnProperty(p, name)) return true;
  }
  if (o != R().runnerGlobals) return false;
  // A global built-in variable is there whether or not reading it now would
  // raise an error (argument0 outside a script), so its getter is not run:
  // a for-in over "kw" asks this of every name it lists.
  const int32_t var = Variable_BuiltIn_Find(name);
  if (var >= 0 && IsBuiltinVariableName(name)) {
    const RBuiltinVar* entry = Variable_BuiltIn_Entry(var);
    return entry && entry->get;
  }
  return HoldRunnerName(name) != nullptr;
}

void Put(VXObjectBase* o, const char* name, const RValue* value) {
  if (!o || !name) return;
  uint32_t index;
  if (IsArray(o)) {
    if (std::strcmp(name, "length") == 0) {
      // The new length is the value read as an unsigned 32-bit count, as the
      // argument reader reads one: its fraction dropped (2.5 gives 2), NaN
      // and the infinities 0, the low 32 bits of the whole part kept (2^32
      // gives 0). A count past the length limit (-1 reads as 2^32 - 1) is
      // the store's RangeError.
      const uint32_t length = VXGetUint32(value, 0);
      if (!Pending()) ArraySetLength(o, length);
      return;
    }
    if (ParseIndexName(name, &index)) {
      // An element past the length, a hole or one holding undefined is a
      // new element, which an array that takes no new properties refuses;
      // an element with a value is replaced.
      const RValue* e = ArrayElement(o, index);
      const bool absent = !e || e->Kind() == KIND_UNSET || e->Kind() == KIND_UNDEFINED;
      if (absent && !VXObjectBase::IsExtensible(o)) return;
      ArraySet(o, index, value);
      return;
    }
  } else if (std::strcmp(ClassOf(o), "Arguments") == 0 && ParseIndexName(name, &index) && ArrayElement(o, index)) {
    ArraySet(o, index, value);
    return;
  }
  if (o == R().runnerGlobals) {
    if (SetRunnerGlobal(name, value)) return;
    HoldRunnerName(name);  // the runner's names are read-only
  }
  // A string object's characters and "length", which its text gives, are
  // read-only: the assignment is refused silently.
  if (ReadOnlyByText(o, name)) return;
  if (const RBuiltinVar* v = InstanceBuiltin(o, name)) {
    if (v->set) {
      RValue copy = MakeUndefined();
      RValue_Copy(&copy, value);
      v->set(AsSelf(o), ARRAY_INDEX_NONE, &copy);
      RValue_Free(&copy);
    }
    return;  // a read-only one refuses silently
  }
  // An array's "length" found along the prototypes is its accessor, whose
  // setter changes nothing for a receiver that is no array.
  if (std::strcmp(name, "length") == 0 && InheritsArrayLength(o)) return;
  VXObjectBase* holder = nullptr;
  RValue* found = FindProperty(o, name, &holder);
  if (found && IsAccessor(found)) {
    // An inherited accessor does not let an assignment past an object that
    // takes no new properties: its setter runs only for one that does.
    if (holder != o && !VXObjectBase::IsExtensible(o)) return;
    RValue arg = *value;
    RValue scratch = MakeUndefined();
    CallAccessor(found->obj, 1, o, &scratch, &arg);
    RValue_Free(&scratch);
    return;
  }
  // Read-only: refused silently, also when an own one holds undefined. Taking
  // such a property for an absent one would let an assignment overwrite a
  // read-only property and make it writable; a definition may still replace
  // it. An inherited one holding undefined counts as absent: the assignment
  // makes a new property of the object and leaves the prototype's as it is.
  if (found && !(found->flags & kWritable) && (holder == o || found->Kind() != KIND_UNDEFINED)) return;
  if (found && holder == o) {
    // One that holds undefined counts as absent: the value comes in as a new
    // property would, with all three attributes, and not on an object that
    // takes no new ones.
    const bool absent = found->Kind() == KIND_UNDEFINED;
    if (absent && !VXObjectBase::IsExtensible(o)) return;
    // Being absent, it does not hide a read-only property of a prototype,
    // which refuses the assignment as it would without it.
    if (absent && InheritedReadOnly(o, name)) return;
    const uint32_t attributes = absent ? kAllAttributes : found->flags;
    RValue_Copy(found, value);
    found->flags = attributes;
    return;
  }
  if (!VXObjectBase::IsExtensible(o)) return;
  Define(o, name, *value, kAllAttributes);
}

bool Delete(VXObjectBase* o, const char* name, bool strict) {
  auto refuse = [strict] {
    if (strict) ThrowTypeError("Trying to delete a non-configurable variable in a strict mode script.");
    return false;
  };
  uint32_t index;
  if ((IsArray(o) || std::strcmp(ClassOf(o), "Arguments") == 0) && ParseIndexName(name, &index)) {
    // An element is emptied, never removed; an index past the elements
    // deletes nothing.
    RValue* e = ArrayElement(o, index);
    if (!e) return false;
    RValue_Free(e);
    *e = MakeUndefined();
    return true;
  }
  if (InstanceBuiltin(o, name)) return refuse();  // an instance's built-in variables are not configurable
  CVariableList* named = o->NamedVarsIfAny();
  if (CVariable* node = named ? named->FindByName(name) : nullptr) {
    if (!(node->value.flags & kConfigurable)) return refuse();
    named->Remove(node);
    return true;
  }
  if (RValue* slot = FixedSlot(o, name, false); slot && slot->Kind() != KIND_UNSET) {
    if (!(slot->flags & kConfigurable)) return refuse();
    RValue_Free(slot);
    *slot = MakeUnset();
    return true;
  }
  // A string object's "length", which its text gives, is not configurable
  // (its characters are: deleting one leaves the text as it is).
  if (std::strcmp(name, "length") == 0 && ReadOnlyByText(o, name)) return refuse();
  return true;
}

// ---------------------------------------------------------------------------
// Function objects and calls

bool IsCallable(const RValue* v) {
  switch (v->Kind()) {
    case KIND_OBJECT: break;
    case KIND_REAL:
    case KIND_STRING:
    case KIND_UNDEFINED:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_NULL:
    case KIND_BOOL:
    case KIND_UNSET: return false;
    default: VXError("unhandled type for JS_IsCallable"); return false;
  }
  if (!v->obj) return false;
  // The property must hold the routine or script it names: a script can set
  // a property of that name to any value, and calling through that value
  // would jump to an address it chose.
  const RValue* script = OwnProperty(v->obj, "[[Call_Script]]");
  const RValue* native = OwnProperty(v->obj, "[[Call_Cpp]]");
  return (script && script->Kind() == KIND_PTR && script->ptr) || (native && native->Kind() == KIND_PTR && native->ptr);
}

VXObjectBase* NewNativeFunction(BuiltinRoutine routine, int32_t length) {
  VXObjectBase* f = NewObject(R().functionProto, "Function");
  Define(f, "[[Call_Cpp]]", MakePtr(reinterpret_cast<void*>(routine)), 0);
  Define(f, "length", MakeReal(length), 0);
  return f;
}

void GivePrototypeObject(VXObjectBase* owner) {
  VXObjectBase* proto = NewObject(R().objectProto, "Object");
  Define(proto, "constructor", ObjectValue(owner), kMethodAttributes);
  Define(owner, "prototype", ObjectValue(proto), kMethodAttributes);
}

VXObjectBase* NewRunnerBuiltinFunction(int32_t id) {
  const RFunction* entry = Function_Entry(id);
  VXObjectBase* f = NewNativeFunction(entry->routine, entry->argCount);
  Define(f, "[[Builtin_Id]]", MakeReal(id), 0);
  return f;
}

bool NativeArgCountFits(VXObjectBase* function, int32_t argc) {
  const RValue* id = OwnProperty(function, "[[Builtin_Id]]");
  if (!id || id->Kind() != KIND_REAL) return true;
  const RFunction* entry = Function_Entry(static_cast<int32_t>(id->real));
  if (!entry || Function_ArgCountFits(*entry, argc)) return true;
  Function_ReportArgCount(*entry, argc);
  return false;
}

void Method(VXObjectBase* o, const char* name, BuiltinRoutine routine, int32_t length) {
  Define(o, name, ObjectValue(NewNativeFunction(routine, length)), kMethodAttributes);
}

// A constructor bound on the global object, its "prototype" and the
// prototype's "constructor" link. The binding and the link are read-only and
// hidden; "prototype" is writable and configurable unless said otherwise.
VXObjectBase* Constructor(VXObjectBase* global, const char* name, BuiltinRoutine call, BuiltinRoutine construct,
                          int32_t length, VXObjectBase* proto, uint32_t prototypeAttributes) {
  VXObjectBase* c = NewNativeFunction(call, length);
  if (construct) Define(c, "[[Construct]]", MakePtr(reinterpret_cast<void*>(construct)), 0);
  Define(c, "prototype", ObjectValue(proto), prototypeAttributes);
  Define(proto, "constructor", ObjectValue(c), 0);
  Define(global, name, ObjectValue(c), 0);
  return c;
}

namespace {

// Native calls nest through script code; past this depth a call raises a
// RangeError instead of exhausting the native stack.
constexpr int kMaxNativeCallDepth = 200;

}  // namespace

// Strict code's arguments object has no "callee".
VXObjectBase* NewArgumentsObject(VXObjectBase* callee, int32_t argc, const RValue* args, bool strict) {
  VXObjectBase* a = NewObject(R().objectProto, "Arguments");
  // An element for each argument given and each the callee declares: a
  // parameter not passed is an undefined element the function may set. A
  // declared count is at most 65535 (a 16-bit field of the code).
  int32_t elements = argc > 0 ? argc : 0;
  if (const RValue* declared = callee ? OwnProperty(callee, "length") : nullptr;
      declared && declared->Kind() == KIND_REAL && declared->real > elements) {
    elements = static_cast<int32_t>(std::min(declared->real, 65535.0));
  }
  VXObjectBase* store = VXObjectBase::Allocate(elements, KIND_UNDEFINED);
  for (int32_t i = 0; i < argc; ++i) {
    RValue_Copy(&store->slots[i], &args[i]);
    store->slots[i].flags = kAllAttributes;
  }
  Define(a, "[[Elements]]", ObjectValue(store), 0);
  Define(a, "length", MakeReal(argc), kMethodAttributes);
  if (callee && !strict) Define(a, "callee", ObjectValue(callee), kMethodAttributes);
  return a;
}

int CallOrRefuse(const RValue* thisValue, RValue* result, VXObjectBase* function, int32_t argc, RValue* args) {
  if (g_VMProcess.nativeCallDepth >= kMaxNativeCallDepth) {
    ThrowRangeError("Maximum call stack size exceeded");
    return 2;
  }
  // The function runs on its receiver as given: a primitive as its object,
  // and no receiver (undefined or null: the array methods' callbacks given
  // none, reduce's callback, sort's comparator) as no object at all. call and
  // apply pick the scope chain's head for a missing receiver themselves.
  VXObjectBase* self = nullptr;
  if (IsObject(thisValue)) {
    self = thisValue->obj;
  } else if (thisValue->Kind() != KIND_UNDEFINED && thisValue->Kind() != KIND_NULL && thisValue->Kind() != KIND_UNSET) {
    self = ToObject(thisValue);
  }
  ++g_VMProcess.nativeCallDepth;
  bool ran = false;
  const RValue* script = OwnProperty(function, "[[Call_Script]]");
  const RValue* native = OwnProperty(function, "[[Call_Cpp]]");
  if (script && script->Kind() == KIND_PTR && script->ptr) {
    CScript* s = static_cast<CScript*>(script->ptr);
    if (CCode* code = s->GetCode(); code && code->vmBuffer) {
      ran = true;
      // One slot per local variable of the game, as for a call from bytecode.
      VXObjectBase* locals = VM_NewObject(VM_DefaultLocalsCount() > 0 ? VM_DefaultLocalsCount() : code->localsCount);
      const RValue* scope = OwnProperty(function, "[[Scope]]");
      locals->objectModelWord = scope && IsObject(scope) ? static_cast<uint32_t>(scope->obj->tableIndex + 1) : 0;
      VXObjectBase* arguments = NewArgumentsObject(function, argc, args, false);
      // The body is profiled as the code it runs, as a call from bytecode is.
      const VMServices& services = VM_Services();
      if (services.profilerPush) services.profilerPush(1, code->index);
      VM::Exec(code, AsSelf(self), AsSelf(self), result, locals, argc, args, 0, arguments);
      if (services.profilerPop) services.profilerPop();
    }
  } else if (native && native->Kind() == KIND_PTR && native->ptr && NativeArgCountFits(function, argc)) {
    ran = true;
    reinterpret_cast<BuiltinRoutine>(native->ptr)(result, AsSelf(self), AsSelf(self), argc, args);
  }
  --g_VMProcess.nativeCallDepth;
  return Pending() ? 2 : ran ? 0 : 1;
}

int Call(const RValue* thisValue, RValue* result, VXObjectBase* function, int32_t argc, RValue* args) {
  return CallOrRefuse(thisValue, result, function, argc, args) == 2 ? 2 : 0;
}

// ---------------------------------------------------------------------------
// Conversions

std::string NumberToString(double d) {
  if (std::isnan(d)) return "NaN";
  if (d == 0) return "0";
  if (std::isinf(d)) return d < 0 ? "-Infinity" : "Infinity";
  std::string sign = d < 0 ? "-" : "";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
  (void)ec;
  const std::string sci(buf, end);
  const size_t e = sci.find('e');
  std::string digits = sci.substr(0, 1) + (e > 2 ? sci.substr(2, e - 2) : "");
  const int n = std::atoi(sci.c_str() + e + 1) + 1;
  const int k = static_cast<int>(digits.size());
  // The decimal point stands after n of the digits (0.000001 has n = -5):
  // plain text reaches from there up to twenty places past the last digit.
  std::string out;
  if (n < -5 || n > k + 20) {
    out = digits.substr(0, 1);
    if (k > 1) out.append(".").append(digits, 1);
    out += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
  } else if (n <= 0) {
    out = "0." + std::string(static_cast<size_t>(-n), '0') + digits;
  } else if (n < k) {
    out = digits.substr(0, static_cast<size_t>(n)) + "." + digits.substr(static_cast<size_t>(n));
  } else {
    out = digits + std::string(static_cast<size_t>(n - k), '0');
  }
  return sign + out;
}


namespace {

bool IsPrimitiveKind(uint32_t k) {
  return k == KIND_REAL || k == KIND_STRING || k == KIND_UNDEFINED || k == KIND_INT32 || k == KIND_INT64 ||
         k == KIND_NULL || k == KIND_BOOL;
}

}  // namespace

int ToPrimitive(RValue* out, const RValue* in, int hint) {
  if (!IsObject(in)) {
    switch (in->Kind()) {
      case KIND_REAL:
      case KIND_STRING:
      case KIND_UNDEFINED:
      case KIND_INT32:
      case KIND_INT64:
      case KIND_NULL:
      case KIND_BOOL:
      case KIND_OBJECT:  // an object value that holds no object
        RValue_Copy(out, in);
        return 0;
      default: VXError("unhandled type for F_JS_ToPrimitive"); return 1;
    }
  }
  // Held here: `in` may lie in storage the called code changes.
  const RValue object = ObjectValue(in->obj);
  // Hint 1 asks for a text, 0, 7 and 10 for a number; any other hint asks a
  // Date for a text and every other object for a number.
  const bool numberHint = hint == 0 || hint == 7 || hint == 10;
  const bool textFirst = hint == 1 || (!numberHint && std::strcmp(ClassOf(object.obj), "Date") == 0);
  const char* order[2] = {"valueOf", "toString"};
  if (textFirst) std::swap(order[0], order[1]);
  for (const char* name : order) {
    RValue fn = MakeUndefined();
    if (!Get(object.obj, name, &fn)) return 2;
    if (IsCallable(&fn)) {
      RValue r = MakeUndefined();
      const int status = Call(&object, &r, fn.obj, 0, nullptr);
      RValue_Free(&fn);
      if (status != 0) {
        RValue_Free(&r);
        return 2;
      }
      if (IsPrimitiveKind(r.Kind())) {
        RValue_Free(out);
        *out = r;
        return 0;
      }
      // An object, or one of the runner's own kinds (an array, a pointer,
      // nothing at all): no primitive, so the other method is asked.
      RValue_Free(&r);
    } else {
      RValue_Free(&fn);
    }
  }
  return 1;
}

int ToNumber(double* out, const RValue* in) {
  switch (in->Kind()) {
    case KIND_REAL:
    case KIND_BOOL: *out = in->real; return 0;
    case KIND_INT32: *out = in->v32; return 0;
    case KIND_INT64: *out = static_cast<double>(in->v64); return 0;
    case KIND_NULL: *out = 0; return 0;
    case KIND_STRING: *out = Num_ScriptTextToNumber(RValue_GetText(in)); return 0;
    case KIND_OBJECT: {
      if (!in->obj) {
        *out = 0;
        return 0;
      }
      RValue p = MakeUndefined();
      const int status = ToPrimitive(&p, in, 0);
      if (status == 0) ToNumber(out, &p);
      RValue_Free(&p);
      return status;
    }
    // An unset value is a property or element that holds nothing: it reads
    // as undefined does.
    case KIND_UNDEFINED:
    case KIND_UNSET: *out = std::nan(""); return 0;
    // The runner's own kinds (arrays, pointers, iterators ...) have no number:
    // the caller's value stands.
    default: return 0;
  }
}

int ToString(RValue* out, const RValue* in) {
  switch (in->Kind()) {
    case KIND_STRING:
      RValue_Copy(out, in);
      out->flags = 0;
      return 0;
    case KIND_REAL: SetText(out, NumberToString(in->real)); return 0;
    case KIND_INT32: SetText(out, std::to_string(in->v32)); return 0;
    // Every digit of a 64-bit integer: through a double, one past 2^53 would
    // be written as its neighbour, another number than the value holds.
    case KIND_INT64: SetText(out, std::to_string(in->v64)); return 0;
    case KIND_BOOL: SetText(out, in->real != 0 ? "true" : "false"); return 0;
    case KIND_NULL: SetText(out, "null"); return 0;
    case KIND_UNDEFINED:
    case KIND_UNSET: SetText(out, "undefined"); return 0;  // nothing held reads as undefined
    case KIND_OBJECT: {
      if (!in->obj) {
        SetText(out, "null");
        return 0;
      }
      RValue p = MakeUndefined();
      int status = ToPrimitive(&p, in, 1);
      if (status == 0) status = ToString(out, &p);
      RValue_Free(&p);
      return status;
    }
    // The runner's own kinds have no text of their own.
    default: SetText(out, "[[unknown]]"); return 0;
  }
}

std::string Text(const RValue* in) {
  RValue s = MakeUndefined();
  std::string out;
  if (ToString(&s, in) == 0 && s.Kind() == KIND_STRING) {
    const char* t = RValue_GetText(&s);
    out = t ? t : "";
  }
  RValue_Free(&s);
  return out;
}

bool TextOf(const RValue* v, std::string* out, const char* message) {
  RValue s = MakeUndefined();
  const int status = ToString(&s, v);
  const bool ok = status == 0 && s.Kind() == KIND_STRING;
  if (ok) {
    const char* t = RValue_GetText(&s);
    *out = t ? t : "";
  }
  RValue_Free(&s);
  if (!ok && status != 2) ThrowTypeError(message);
  return ok;
}

bool ToBoolean(const RValue* in) {
  switch (in->Kind()) {
    case KIND_REAL: return in->real != 0 && !std::isnan(in->real);
    // A boolean is false only at 0, as its text is "false" only then.
    case KIND_BOOL: return in->real != 0;
    case KIND_INT32: return in->v32 != 0;
    case KIND_INT64: return in->v64 != 0;
    // Its length decides: a text of one zero byte is not empty.
    case KIND_STRING: return RValue_GetText(in) && in->str->length > 0;
    case KIND_OBJECT: return in->obj != nullptr;
    case KIND_UNDEFINED:
    case KIND_NULL: return false;
    default:
      // The runner's own kinds (arrays, pointers, iterators ...) have no truth
      // value here.
      VXError("unhandled type (%d) for JS_ToBoolean", static_cast<int>(in->Kind()));
      return false;
  }
}

namespace {

// The low 32 bits of the number truncated to a 64-bit integer; NaN, the
// infinities and numbers beyond that integer's range truncate to its
// smallest value, whose low bits are 0.
uint32_t ModuloUint32(double d) { return static_cast<uint32_t>(static_cast<uint64_t>(Num_TruncToInt64(d))); }

}  // namespace

// A failed number conversion leaves *out as the caller had it.
int ToInt32(int32_t* out, const RValue* in) {
  double d = 0;
  const int status = ToNumber(&d, in);
  if (status == 0) *out = static_cast<int32_t>(ModuloUint32(d));
  return status;
}

int ToUint32(uint32_t* out, const RValue* in) {
  double d = 0;
  const int status = ToNumber(&d, in);
  if (status == 0) *out = ModuloUint32(d);
  return status;
}

double ToIntegerOr(const RValue* in, double fallback) {
  if (!in || in->Kind() == KIND_UNDEFINED || in->Kind() == KIND_UNSET) return fallback;
  double d = 0;
  if (ToNumber(&d, in) != 0) return fallback;
  if (std::isnan(d)) return 0;
  return std::trunc(d);
}

VXObjectBase* ToObject(const RValue* in) {
  switch (in->Kind()) {
    case KIND_OBJECT: return in->obj;
    case KIND_STRING: {
      VXObjectBase* o = NewObject(R().stringProto, "String");
      Define(o, "[[PrimitiveValue]]", *in, 0);
      return o;
    }
    case KIND_REAL:
    case KIND_INT32:
    case KIND_INT64: {
      VXObjectBase* o = NewObject(R().numberProto, "Number");
      double d = 0;
      ToNumber(&d, in);
      Define(o, "[[PrimitiveValue]]", MakeReal(d), 0);
      return o;
    }
    case KIND_BOOL: {
      VXObjectBase* o = NewObject(R().booleanProto, "Boolean");
      // Held as the real 1 or 0, as the object's other flags are.
      Define(o, "[[PrimitiveValue]]", MakeReal(in->real != 0 ? 1 : 0), 0);
      GivePrototypeObject(o);
      return o;
    }
    case KIND_UNDEFINED:
    case KIND_NULL: return nullptr;
    // An unset value (a name or local never set) has no object form: it is
    // the runtime error every kind outside the script's own values is.
    default: VXError("unhandled type (%d) for F_JS_ToObject", static_cast<int>(in->Kind())); return nullptr;
  }
}

namespace {

bool IsNumberKind(uint32_t k) { return k == KIND_REAL || k == KIND_INT32 || k == KIND_INT64; }
// An unset value (a slot that holds nothing) is not among them: like the
// runner's other kinds it is equal to nothing, itself included, as it is for
// ===.
bool IsNullish(uint32_t k) { return k == KIND_UNDEFINED || k == KIND_NULL; }

}  // namespace

bool SameText(const RValue* a, const RValue* b) {
  // A text may hold zero bytes: its length, not a terminator, ends it.
  const uint32_t la = a->str && a->str->text ? a->str->length : 0;
  const uint32_t lb = b->str && b->str->text ? b->str->length : 0;
  return la == lb && (la == 0 || std::memcmp(a->str->text, b->str->text, la) == 0);
}

bool StrictEquals(const RValue* x, const RValue* y) {
  const uint32_t kx = x->Kind(), ky = y->Kind();
  // The runner's int32 and int64 values (immediates, results of its
  // routines) are numbers to scripts: 1 === 1 holds whichever kind holds each.
  if (IsNumberKind(kx) && IsNumberKind(ky)) {
    double a = 0, b = 0;
    ToNumber(&a, x);
    ToNumber(&b, y);
    return a == b;
  }
  // An unset value (an array's hole, an element never set) equals nothing,
  // undefined and itself included: a search for undefined passes over holes.
  if (kx != ky) return false;
  switch (kx) {
    case KIND_UNDEFINED:
    case KIND_NULL: return true;
    // By value: a negated true holds -1, which is not true.
    case KIND_BOOL: return x->real == y->real;
    case KIND_STRING: return SameText(x, y);
    case KIND_OBJECT: return x->obj == y->obj;
    // Pointers, arrays and the runner's other kinds are not compared: never
    // equal, themselves included.
    default: return false;
  }
}

namespace {

// The kinds the equality compares; a value of any other kind (a runner
// array, pointer, vector ...) is equal to nothing.
bool EqualityKind(uint32_t k) {
  return IsNumberKind(k) || IsNullish(k) || k == KIND_STRING || k == KIND_OBJECT || k == KIND_BOOL;
}

// The kind a value compares as: an object value that holds no object (the
// arguments slot of a run that made no arguments object) is null, as its
// text and number are; it has no primitive other than itself.
uint32_t EqualityKindOf(const RValue* v) { return v->Kind() == KIND_OBJECT && !v->obj ? KIND_NULL : v->Kind(); }

int AbstractEquals(bool* out, const RValue* x, const RValue* y) {
  const uint32_t kx = EqualityKindOf(x), ky = EqualityKindOf(y);
  if (!EqualityKind(kx) || !EqualityKind(ky)) {
    *out = false;
    return 0;
  }
  // The runner's int32 and int64 values (results of its routines) are numbers
  // here as reals are: equal to a number of the same value, themselves too.
  if (kx == ky || (IsNumberKind(kx) && IsNumberKind(ky)) || (IsNullish(kx) && IsNullish(ky))) {
    *out = StrictEquals(x, y) || (IsNullish(kx) && IsNullish(ky));
    return 0;
  }
  if (IsNullish(kx) || IsNullish(ky)) {
    *out = false;
    return 0;
  }
  const bool xPrim = kx != KIND_OBJECT, yPrim = ky != KIND_OBJECT;
  if (xPrim && yPrim) {
    double a = 0, b = 0;
    ToNumber(&a, x);
    ToNumber(&b, y);
    *out = a == b;
    return 0;
  }
  // One object, one primitive: the object becomes a primitive first.
  RValue p = MakeUndefined();
  const RValue* obj = xPrim ? y : x;
  const RValue* prim = xPrim ? x : y;
  int status = ToPrimitive(&p, obj, 0);
  if (status == 1) {
    ThrowTypeError(xPrim ? "Failed to convert right-hand-side of == to a primitive."
                         : "Failed to convert left-hand-side of == to a primitive.");
  }
  if (status == 0) status = AbstractEquals(out, &p, prim);
  RValue_Free(&p);
  return status;
}

}  // namespace

// ---------------------------------------------------------------------------
// Arrays: "[[Class]]" "Array", the elements in the slots of an element store
// held by "[[Elements]]", whose slot count is the capacity.

namespace {

VXObjectBase* ElementStore(VXObjectBase* o) {
  RValue* v = OwnProperty(o, "[[Elements]]");
  return v && IsObject(v) ? v->obj : nullptr;
}

uint32_t StoredLength(VXObjectBase* o) {
  RValue* v = OwnProperty(o, "[[Length]]");
  return v ? static_cast<uint32_t>(v->real) : 0;
}

}  // namespace

VXObjectBase* NewArray(uint32_t length) {
  VXObjectBase* a = NewObject(R().arrayProto, "Array");
  Define(a, "[[Elements]]", ObjectValue(VXObjectBase::Allocate(0, KIND_UNDEFINED)), 0);
  Define(a, "[[Length]]", MakeReal(0), 0);
  // The elements of a new array are holes until something is stored there.
  if (ArraySetLength(a, length)) {
    for (uint32_t i = 0; i < length; ++i) *ArrayElement(a, i) = MakeUnset();
  }
  return a;
}

bool IsArray(VXObjectBase* o) { return o && std::strcmp(ClassOf(o), "Array") == 0; }

uint32_t ArrayLength(VXObjectBase* o) {
  if (IsArray(o)) return StoredLength(o);
  VXObjectBase* store = ElementStore(o);
  return store ? static_cast<uint32_t>(store->slotCount) : 0;
}

RValue* ArrayElement(VXObjectBase* o, uint32_t index) {
  VXObjectBase* store = ElementStore(o);
  if (!store || index >= ArrayLength(o) || index >= static_cast<uint32_t>(store->slotCount)) return nullptr;
  return &store->slots[index];
}

bool GetOwnPropertyByValue(const RValue* object, const RValue* key, RValue* out) {
  if (object->Kind() != KIND_OBJECT || !object->obj) return false;
  VXObjectBase* o = object->obj;
  // The runner's int32 and int64 values (an immediate key among them) are
  // numbers here as reals are.
  if (IsArray(o) && (key->Kind() == KIND_REAL || key->Kind() == KIND_INT32 || key->Kind() == KIND_INT64)) {
    const double d = RValue_ToReal(key);
    RValue_Free(out);
    *out = MakeUndefined();
    if (d >= 0 && d == std::floor(d) && d < static_cast<double>(ArrayLength(o))) {
      if (RValue* e = ArrayElement(o, static_cast<uint32_t>(d))) RValue_Copy(out, e);
    }
    out->flags = 0;
    return true;
  }
  CVariableList* named = o->NamedVarsIfAny();
  CVariable* node = named ? named->FindByValue(key) : nullptr;
  if (!node) return false;
  RValue_Free(out);
  RValue_Copy(out, &node->value);
  out->flags = 0;
  return true;
}

bool ArraySetLength(VXObjectBase* o, uint32_t length) {
  VXObjectBase* store = ElementStore(o);
  if (!store) return false;
  if (length > kJSMaxArrayLength) {
    ThrowRangeError("Invalid array length");
    return false;
  }
  const uint32_t old = StoredLength(o);
  if (length > static_cast<uint32_t>(store->slotCount)) {
    // The room grows by half (at least to the new length), so that elements
    // added one by one move a bounded number of times.
    const auto room = static_cast<uint32_t>(store->slotCount);
    uint32_t capacity = room + room / 2;
    if (capacity < length) capacity = length;
    if (capacity > kJSMaxArrayLength) capacity = kJSMaxArrayLength;
    VXObjectBase* grown = VXObjectBase::Allocate(static_cast<int32_t>(capacity), KIND_UNDEFINED);
    for (int32_t i = 0; i < store->slotCount; ++i) {
      grown->slots[i] = store->slots[i];  // moved: the old store gives them up
      store->slots[i] = MakeUndefined();
    }
    Define(o, "[[Elements]]", ObjectValue(grown), 0);
    VXObjectBase::Free(store);
    store = grown;
  }
  for (uint32_t i = length; i < old && i < static_cast<uint32_t>(store->slotCount); ++i) {
    RValue_Free(&store->slots[i]);
    store->slots[i] = MakeUndefined();
  }
  Define(o, "[[Length]]", MakeReal(length), 0);
  return true;
}

bool ArraySet(VXObjectBase* o, uint32_t index, const RValue* value) {
  if (IsArray(o) && index >= ArrayLength(o)) {
    if (index >= kJSMaxArrayLength || !ArraySetLength(o, index + 1)) {
      if (!Pending()) ThrowRangeError("Invalid array length");
      return false;
    }
  }
  RValue* e = ArrayElement(o, index);
  if (!e) return false;
  RValue_Copy(e, value);
  // Enumerable as well as writable and configurable: for-in lists them.
  e->flags = kAllAttributes;
  return true;
}

bool ParseIndexName(const char* name, uint32_t* index) {
  if (!name || !*name) return false;
  uint64_t v = 0;
  for (const char* p = name; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    if (v < 0xFFFFFFFFu) v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(*p - '0'), 0xFFFFFFFFu);
  }
  *index = static_cast<uint32_t>(v);
  return true;
}

bool ParseIndex(const char* name, uint32_t* index) {
  if (!name || !*name || (name[0] == '0' && name[1])) return false;
  uint64_t v = 0;
  for (const char* p = name; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    if (v >= 4294967295u) return false;
  }
  *index = static_cast<uint32_t>(v);
  return true;
}

// ---------------------------------------------------------------------------
// UTF-16

uint32_t ReadStoredSequence(const unsigned char*& p) {
  uint32_t c = *p;
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (extra < 0) {
    ++p;
    return 0xFFFD;
  }
  c &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
  for (int i = 1; i <= extra; ++i) {
    // A sequence cut short (by the terminator or another lead byte) ends here.
    if ((p[i] & 0xC0) != 0x80) {
      p += i;
      return 0xFFFD;
    }
    c = (c << 6) | (p[i] & 0x3F);
  }
  p += extra + 1;
  return c;
}

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::u16string ToUtf16(const char* text) {
  std::u16string out;
  if (!text) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    uint32_t c = ReadStoredSequence(p);
    if (c >= 0x10000) {
      // A four-byte lead carries up to 21 bits: a value past U+10FFFF keeps
      // only ten bits in each half, so it still counts as two units.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + ((c >> 10) & 0x3FF)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string FromUtf16(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    // A pair is one code point. A half on its own is written as a character
    // of its own code (the text then reads back as that unit), except a high
    // half that another unit follows, which is dropped.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) {
      if (s[i + 1] < 0xDC00 || s[i + 1] >= 0xE000) continue;
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Errors

VXObjectBase* NewError(int kind, const char* message) {
  VXObjectBase* e = NewObject(R().errorProtos[kind] ? R().errorProtos[kind] : R().objectProto, "Error");
  // Both are the error's own, read-only and hidden.
  RValue text = MakeUndefined();
  RValue_SetString(&text, message ? message : "");
  Define(e, "message", text, 0);
  RValue_SetString(&text, kErrorNames[kind]);
  Define(e, "name", text, 0);
  RValue_Free(&text);
  GivePrototypeObject(e);
  return e;
}

void ThrowError(int kind, const char* message) {
  if (!R().global) {
    VM_Error(g_VMProcess.call.context, "%s: %s", kErrorNames[kind], message);
    return;
  }
  const RValue e = ObjectValue(NewError(kind, message));
  Throw(&e);
}

// ---------------------------------------------------------------------------
// The interpreter's comparisons

namespace {

// a < b for two texts: a text that b begins with is not less, one that begins
// b is; otherwise the first differing characters decide by code point. The
// characters are decoded, not compared as bytes: a sequence that spells its
// code point in more bytes than it needs (E0 81 81 for "A") orders by that
// code point, which its lead byte alone would not give.
bool TextLess(const char* a, const char* b) {
  const size_t la = std::strlen(a);
  const size_t lb = std::strlen(b);
  if (std::strncmp(a, b, lb) == 0) return false;
  if (std::strncmp(a, b, la) == 0) return true;
  const auto* pa = reinterpret_cast<const unsigned char*>(a);
  const auto* pb = reinterpret_cast<const unsigned char*>(b);
  while (*pa || *pb) {
    const uint32_t ca = *pa ? ReadStoredSequence(pa) : 0;
    const uint32_t cb = *pb ? ReadStoredSequence(pb) : 0;
    if (ca != cb) return ca < cb;
  }
  return false;
}

}  // namespace

int RelationalCompare(RValue* r, const RValue* x, const RValue* y, bool leftFirst) {
  RValue px = MakeUndefined(), py = MakeUndefined();
  // Both operands become primitives with the number hint (valueOf first).
  int status = leftFirst ? ToPrimitive(&px, x, 0) : ToPrimitive(&py, y, 0);
  if (status == 0) status = leftFirst ? ToPrimitive(&py, y, 0) : ToPrimitive(&px, x, 0);
  // Either operand: the text names the left one.
  if (status == 1) ThrowTypeError("Comparison failed to convert left argument to primitive value.");
  if (status == 0) {
    if (px.Kind() == KIND_STRING && py.Kind() == KIND_STRING) {
      const char* a = RValue_GetText(&px);
      const char* b = RValue_GetText(&py);
      *r = MakeReal(TextLess(a ? a : "", b ? b : "") ? 1.0 : 0.0);
    } else {
      double a = 0, b = 0;
      ToNumber(&a, &px);
      ToNumber(&b, &py);
      *r = std::isnan(a) || std::isnan(b) ? MakeUndefined() : MakeReal(a < b ? 1.0 : 0.0);
    }
  }
  RValue_Free(&px);
  RValue_Free(&py);
  return status;
}
int AbstractEquality(RValue* r, const RValue* x, const RValue* y) {
  bool eq = false;
  const int status = AbstractEquals(&eq, x, y);
  if (status == 0) *r = MakeBool(eq);
  return status;
}

}  // namespace js
