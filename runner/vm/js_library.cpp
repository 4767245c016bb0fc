// The built-in library of the object model: the global functions and the
// Object, Function, Array, String, Number, Boolean, Math, error and JSON
// objects.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <json-c/json.h>
#include <utf8proc.h>

#include "runner/core/args.h"
#include "runner/core/console.h"
#include "runner/core/numeric.h"
#include "runner/core/text.h"
#include "runner/core/variables.h"
#include "runner/data/json.h"
#include "runner/vm/js_internal.h"
#include "runner/vm/js_runtime.h"
#include "runner/vm/object_model.h"
#include "runner/vm/vm_lifetime.h"

namespace js {

namespace {

#define ROUTINE(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
#define UNUSED_ROUTINE_ARGS (void)self, (void)other, (void)argc, (void)args

RValue Arg(int argc, RValue* args, int i) { return i < argc ? args[i] : MakeUndefined(); }

void SetReal(RValue* result, double d) {
  RValue_Free(result);
  *result = MakeReal(d);
}
void SetBool(RValue* result, bool b) {
  RValue_Free(result);
  *result = MakeBool(b);
}
void SetObject(RValue* result, VXObjectBase* o) {
  RValue_Free(result);
  *result = ObjectValue(o);
}

double NumberArg(int argc, RValue* args, int i) {
  const RValue v = Arg(argc, args, i);
  double d = 0;
  if (ToNumber(&d, &v) == 1) d = std::nan("");
  return d;
}

// The receiver of a String method as the object it is: its text is the
// object's conversion to a string, which for a String object is its own
// toString (the text it holds, unless the script gave it another).
RValue StringReceiver(CInstance* self) { return ObjectValue(ThisObject(self)); }

// The receiver's text as UTF-16 for the String methods: a receiver that does
// not convert raises TypeError "NoMessage" (or keeps the exception its
// conversion threw). False then.
bool ThisTextChecked(CInstance* self, std::u16string* out) {
  const RValue p = StringReceiver(self);
  std::string text;
  if (!TextOf(&p, &text)) return false;
  *out = ToUtf16(text.c_str());
  return true;
}

}  // namespace

namespace {

ROUTINE(Unimplemented) {
  (void)result;
  UNUSED_ROUTINE_ARGS;
  ThrowReferenceError("unimplemented function");
}

// ---- global functions ----

ROUTINE(GlobalIsNaN) {
  UNUSED_ROUTINE_ARGS;
  SetBool(result, std::isnan(NumberArg(argc, args, 0)));
}
ROUTINE(GlobalIsFinite) {
  UNUSED_ROUTINE_ARGS;
  SetBool(result, std::isfinite(NumberArg(argc, args, 0)));
}

// The text of parseInt's and parseFloat's first argument; false (a TypeError
// raised when it has none) when there is none to parse.
bool ParseText(const RValue* v, const char* failure, std::string* out) {
  RValue text = MakeUndefined();
  const int status = ToString(&text, v);
  if (status == 1) ThrowTypeError(failure);
  if (status == 0 && RValue_GetText(&text)) out->assign(RValue_GetText(&text), text.str->length);
  RValue_Free(&text);
  return status == 0;
}

bool IsSpace(char16_t c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

ROUTINE(GlobalParseInt) {
  UNUSED_ROUTINE_ARGS;
  SetReal(result, std::nan(""));
  if (argc < 1) return;
  std::string s;
  if (!ParseText(&args[0], "parseInt expects a string as the first argument", &s)) return;
  size_t i = 0;
  while (i < s.size() && IsSpace(static_cast<char16_t>(s[i]))) ++i;
  int sign = 1;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) sign = s[i++] == '-' ? -1 : 1;
  const RValue radixValue = Arg(argc, args, 1);
  int32_t radix = 0;
  ToInt32(&radix, &radixValue);
  const bool prefixAllowed = radix == 0 || radix == 16;
  if (radix == 0) radix = 10;
  if (radix < 2 || radix > 36) return;
  if (prefixAllowed && i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    i += 2;
    radix = 16;
  }
  auto digit = [&](char c) {
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'z' ? c - 'a' + 10
                  : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                                         : 99;
    return d < radix ? d : -1;
  };
  if (i >= s.size() || digit(s[i]) < 0) return;
  uint32_t value = 0;  // wraps in 32 bits
  for (; i < s.size() && digit(s[i]) >= 0; ++i)
    value = value * static_cast<uint32_t>(radix) + static_cast<uint32_t>(digit(s[i]));
  SetReal(result, static_cast<int32_t>(static_cast<uint32_t>(sign) * value));
}

ROUTINE(GlobalParseFloat) {
  UNUSED_ROUTINE_ARGS;
  SetReal(result, std::nan(""));
  if (argc < 1) return;
  std::string s;
  if (!ParseText(&args[0], "parseFloat expects a string as the first argument", &s)) return;
  size_t i = 0;
  while (i < s.size() && IsSpace(static_cast<char16_t>(s[i]))) ++i;
  // The longest prefix the C library's reading takes: a decimal or
  // hexadecimal number, or an infinity or NaN by name, signed or not.
  const char* from = s.c_str() + i;
  char* end = nullptr;
  errno = 0;
  const double d = std::strtod(from, &end);
  if (end == from) return;
  if (errno == ERANGE && std::fabs(d) == HUGE_VAL) return;  // an overflowing literal gives NaN
  SetReal(result, d);
}

// ---- Object ----

ROUTINE(ObjectCall) {
  (void)self, (void)other;
  const RValue v = Arg(argc, args, 0);
  switch (v.Kind()) {
    case KIND_UNDEFINED:
    case KIND_NULL: SetObject(result, NewObject(R().objectProto, "Object")); return;
    case KIND_REAL:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_STRING:
    case KIND_BOOL:
    case KIND_OBJECT: {
      VXObjectBase* o = ToObject(&v);
      SetObject(result, o ? o : NewObject(R().objectProto, "Object"));
      return;
    }
    // The runner's own kinds and an unset value have no object form; the
    // result is left as it was.
    default: VXError("Calling ToObject on an unhandled type %d", static_cast<int>(v.Kind())); return;
  }
}
// new Object(v): a number, text or boolean becomes its object and an object
// is itself; no argument, and the kinds that have no object form (undefined,
// null, the runner's arrays and pointers), give a new plain object.
ROUTINE(ObjectConstruct) {
  (void)self, (void)other;
  const RValue v = Arg(argc, args, 0);
  switch (v.Kind()) {
    case KIND_REAL:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_STRING:
    case KIND_BOOL: {
      VXObjectBase* o = ToObject(&v);
      if (!o) return ThrowTypeError("Could not convert argument to new Object");
      return SetObject(result, o);
    }
    case KIND_OBJECT:
      if (v.obj) return SetObject(result, v.obj);
      break;
    default: break;
  }
  SetObject(result, NewObject(R().objectProto, "Object"));
}
ROUTINE(ObjectToString) {
  UNUSED_ROUTINE_ARGS;
  SetText(result, std::string("[object ") + ClassOf(ThisObject(self)) + "]");
}
// The receiver's own toString, called. It is read as a property read finds
// it: an accessor gives what its getter answers, run on the object that
// holds it.
ROUTINE(ObjectToLocaleString) {
  (void)other, (void)argc, (void)args;
  VXObjectBase* o = ThisObject(self);
  RValue f = MakeUndefined();
  VXObjectBase* holder = nullptr;
  if (o && FindProperty(o, "toString", &holder) && holder && !Get(holder, "toString", &f)) {
    RValue_Free(&f);
    return;
  }
  if (!IsCallable(&f)) {
    RValue_Free(&f);
    return ThrowTypeError("NoMessage");
  }
  const RValue receiver = ObjectValue(o);
  Call(&receiver, result, f.obj, 0, nullptr);
  RValue_Free(&f);
}
ROUTINE(ObjectValueOf) {
  UNUSED_ROUTINE_ARGS;
  SetObject(result, ThisObject(self));
}
ROUTINE(ObjectHasOwnProperty) {
  (void)other;
  const RValue key = Arg(argc, args, 0);
  const std::string name = Text(&key);
  VXObjectBase* o = ThisObject(self);
  uint32_t index;
  bool own = (OwnProperty(o, name.c_str()) != nullptr || InstanceBuiltin(o, name.c_str())) &&
             !IsInternalName(name.c_str());
  // An array reads every index name itself (one past its length as
  // undefined), but only those below its length are its own: answering true
  // for [1].hasOwnProperty(5) would make every index an element. A hole, an
  // element never set, is none of its own either.
  if ((IsArray(o) || std::strcmp(ClassOf(o), "Arguments") == 0) && ParseIndexName(name.c_str(), &index)) {
    const RValue* e = ArrayElement(o, index);
    own = e && (e->Kind() != KIND_UNSET || !IsArray(o));
  }
  RValue text = MakeUndefined();
  uint32_t attributes = 0;
  if (!own)
    own = StringObjectOwnProperty(o, name.c_str(), &text, &attributes) ||
          ArrayOwnProperty(o, name.c_str(), &text, &attributes);
  RValue_Free(&text);
  SetBool(result, own);
}
ROUTINE(ObjectKeys) {
  (void)self, (void)other;
  const RValue v = Arg(argc, args, 0);
  if (!IsObject(&v)) return ThrowTypeError("NoMessage");
  std::vector<std::string> names;
  EnumerableNames(v.obj, false, &names);
  VXObjectBase* a = NewArray(0);
  for (size_t i = 0; i < names.size(); ++i) {
    RValue s = MakeUndefined();
    SetText(&s, names[i]);
    ArraySet(a, static_cast<uint32_t>(i), &s);
    RValue_Free(&s);
  }
  SetObject(result, a);
}
ROUTINE(ObjectGetPrototypeOf) {
  (void)self, (void)other;
  const RValue v = Arg(argc, args, 0);
  if (!IsObject(&v)) return ThrowTypeError("NoMessage");
  SetObject(result, PrototypeOf(v.obj));
}
bool DefinePropertiesFrom(VXObjectBase* o, VXObjectBase* list);
// The property list of Object.create and Object.defineProperties: an object
// only, never a wrapped primitive. A number or a text is named on the debug
// console, a boolean, an unset value or one of the runner's own kinds is a
// runtime error; each gives none.
VXObjectBase* PropertyListOf(const RValue& v) {
  switch (v.Kind()) {
    case KIND_OBJECT: return v.obj;
    case KIND_UNDEFINED:
    case KIND_NULL: return nullptr;
    case KIND_REAL:
    case KIND_INT32:
    case KIND_INT64:
      g_Console.debug->Output("%s\n", "should be converting this to a Boolean or Number but they don't exist yet");
      return nullptr;
    case KIND_STRING:
      g_Console.debug->Output("%s\n", "should be converting this to a String but they don't exist yet");
      return nullptr;
    default: VXError("unhandled type for F_JS_ToObject"); return nullptr;
  }
}
ROUTINE(ObjectCreate) {
  (void)self, (void)other;
  const RValue v = Arg(argc, args, 0);
  if (!IsObject(&v) && v.Kind() != KIND_NULL) return ThrowTypeError("NoMessage");
  VXObjectBase* created = NewObject(IsObject(&v) ? v.obj : nullptr, "Object");
  SetObject(result, created);
  // The second argument's own enumerable properties are defined on the new
  // object as Object.defineProperties defines them.
  if (argc > 1) {
    VXObjectBase* list = PropertyListOf(args[1]);
    if (!list) return ThrowTypeError("NoMessage");
    DefinePropertiesFrom(created, list);
  }
}


ROUTINE(ObjectIsPrototypeOf) {
  (void)other;
  const RValue v = Arg(argc, args, 0);
  bool found = false;
  if (IsObject(&v)) {
    int guard = 0;
    for (VXObjectBase* o = PrototypeOf(v.obj); o && guard < 10000 && !found; o = PrototypeOf(o), ++guard)
      found = o == ThisObject(self);
  }
  SetReal(result, found ? 1 : 0);
}
ROUTINE(ObjectPropertyIsEnumerable) {
  (void)other;
  const RValue key = Arg(argc, args, 0);
  const std::string name = Text(&key);
  VXObjectBase* o = ThisObject(self);
  RValue* v = IsInternalName(name.c_str()) ? nullptr : OwnProperty(o, name.c_str());
  // An instance's own built-in variables are enumerable properties of it.
  const bool builtin = !v && InstanceBuiltin(o, name.c_str());
  // A string object's characters are enumerable, its "length" is not; an
  // array's elements are as they were stored, its "length" is not.
  RValue text = MakeUndefined();
  uint32_t attributes = 0;
  const bool character = !builtin && (!v || v->Kind() == KIND_UNDEFINED) &&
                         (StringObjectOwnProperty(o, name.c_str(), &text, &attributes) ||
                          ArrayOwnProperty(o, name.c_str(), &text, &attributes)) &&
                         (attributes & kEnumerable);
  RValue_Free(&text);
  // The answer is a number; a property holding undefined counts as absent.
  SetReal(result, builtin || character || (v && v->Kind() != KIND_UNDEFINED && (v->flags & kEnumerable)) ? 1 : 0);
}
// Every own property's name, enumerable or not, as Object.keys walks them.
ROUTINE(ObjectGetOwnPropertyNames) {
  (void)self, (void)other;
  const RValue v = Arg(argc, args, 0);
  if (!IsObject(&v)) return ThrowTypeError("NoMessage");
  std::vector<std::string> names;
  EnumerableNames(v.obj, false, &names, true);
  VXObjectBase* a = NewArray(0);
  for (size_t i = 0; i < names.size(); ++i) {
    RValue s = MakeUndefined();
    SetText(&s, names[i]);
    ArraySet(a, static_cast<uint32_t>(i), &s);
    RValue_Free(&s);
  }
  SetObject(result, a);
}
// new applied to a built-in variable's accessor function: an empty plain
// object; the variable's routine is not run.
ROUTINE(NewPlainObject) {
  UNUSED_ROUTINE_ARGS;
  SetObject(result, NewObject(R().objectProto, "Object"));
}
// The function object of a built-in variable's getter (length 0) or setter
// (length 1) as an instance's accessor property shows it. It holds the
// variable's routine and is constructible; it is no method, so script code
// does not call it.
RValue BuiltinAccessorFunction(void* routine, int32_t length) {
  if (!routine) return MakeUndefined();
  VXObjectBase* f = NewObject(R().functionProto, "Function");
  Define(f, "[[Call_Cpp_Builtin]]", MakePtr(routine), 0);
  Define(f, "[[Construct]]", MakePtr(reinterpret_cast<void*>(NewPlainObject)), 0);
  Define(f, "length", MakeReal(length), 0);
  return ObjectValue(f);
}
ROUTINE(ObjectGetOwnPropertyDescriptor) {
  (void)self, (void)other;
  const RValue v = Arg(argc, args, 0), key = Arg(argc, args, 1);
  if (!IsObject(&v)) return ThrowTypeError("NoMessage");
  std::string name;
  if (!TextOf(&key, &name, "Could not convert property name to a string")) return;
  RValue* p = IsInternalName(name.c_str()) ? nullptr : OwnProperty(v.obj, name.c_str());
  RValue_Free(result);
  *result = MakeUndefined();
  // An array's "length" is an accessor, whose routines every array shares.
  if (!p && IsArray(v.obj) && name == "length") {
    VXObjectBase* d = NewObject(R().objectProto, "Object");
    for (const char* field : {"get", "set"}) {
      const RValue* fn = OwnProperty(R().arrayProto,
                                     std::strcmp(field, "get") == 0 ? "[[LengthGet]]" : "[[LengthSet]]");
      Define(d, field, fn && IsObject(fn) ? ObjectValue(fn->obj) : MakeUndefined(), kAllAttributes);
    }
    Define(d, "enumerable", MakeBool(false), kAllAttributes);
    Define(d, "configurable", MakeBool(true), kAllAttributes);
    *result = ObjectValue(d);
    return;
  }
  // A string object's own "length" and characters, which its text gives; an
  // array's elements, which its element store holds.
  RValue fromText = MakeUndefined();
  uint32_t attributes = 0;
  if ((!p || p->Kind() == KIND_UNDEFINED) && (StringObjectOwnProperty(v.obj, name.c_str(), &fromText, &attributes) ||
                                              ArrayOwnProperty(v.obj, name.c_str(), &fromText, &attributes))) {
    fromText.flags = attributes;
    p = &fromText;
  }
  // An instance's own built-in variable is an accessor property, enumerable
  // and neither writable nor configurable, with a setter only when the
  // variable can be set.
  if (const RBuiltinVar* builtin = p ? nullptr : InstanceBuiltin(v.obj, name.c_str())) {
    VXObjectBase* d = NewObject(R().objectProto, "Object");
    Define(d, "get", BuiltinAccessorFunction(reinterpret_cast<void*>(builtin->get), 0), kAllAttributes);
    Define(d, "set", BuiltinAccessorFunction(reinterpret_cast<void*>(builtin->set), 1), kAllAttributes);
    Define(d, "enumerable", MakeBool(true), kAllAttributes);
    Define(d, "configurable", MakeBool(false), kAllAttributes);
    *result = ObjectValue(d);
    return;
  }
  // A property that holds undefined has no descriptor, as an absent one.
  if (!p || p->Kind() == KIND_UNDEFINED) {
    RValue_Free(&fromText);
    return;
  }
  VXObjectBase* d = NewObject(R().objectProto, "Object");
  if (IsAccessor(p)) {
    for (int slot = 0; slot < 2; ++slot) {
      const RValue& fn = p->obj->slots[slot];
      // A missing one is undefined, not an object value without an object,
      // which defineProperty refuses: a descriptor read back redefines.
      Define(d, slot == 0 ? "get" : "set", fn.Kind() == KIND_UNSET ? MakeUndefined() : ObjectValue(fn.obj),
             kAllAttributes);
    }
  } else {
    RValue copy = *p;
    copy.flags = 0;
    Define(d, "value", copy, kAllAttributes);
    Define(d, "writable", MakeBool(p->flags & kWritable), kAllAttributes);
  }
  Define(d, "enumerable", MakeBool(p->flags & kEnumerable), kAllAttributes);
  Define(d, "configurable", MakeBool(p->flags & kConfigurable), kAllAttributes);
  RValue_Free(&fromText);
  *result = ObjectValue(d);
}
// Whether two property values are the same for a redefinition: same kind,
// reals when they compare equal (NaN never, +0 and -0 alike), texts by text,
// objects by identity, booleans by value.
bool SameValue(const RValue* a, const RValue* b) {
  if (a->Kind() != b->Kind()) return false;
  switch (a->Kind()) {
    case KIND_UNDEFINED:
    case KIND_NULL: return true;
    case KIND_REAL: return a->real == b->real;
    default: return StrictEquals(a, b);
  }
}

// A descriptor object as one property value: the value or a new accessor
// record, with the attribute bits it names. False when it is no object, or
// names a getter or setter that is not a function or beside a value or
// "writable".
bool ToPropertyDescriptor(const RValue* descriptor, RValue* out) {
  if (!IsObject(descriptor)) return false;
  VXObjectBase* d = descriptor->obj;
  // Each field is read as a property read finds it: an accessor the
  // descriptor inherits runs on the prototype that holds it.
  const auto read = [d](const char* key, RValue* v) {
    VXObjectBase* holder = nullptr;
    const RValue* found = FindProperty(d, key, &holder);
    Get(d, key, v, found && IsAccessor(found) ? holder : nullptr);
  };
  bool data = false;
  uint32_t attributes = 0;
  RValue value = MakeUndefined();
  if (HasProperty(d, "value")) {
    read("value", &value);
    data = true;
  }
  auto flag = [&](const char* key, uint32_t bit) {
    if (!HasProperty(d, key)) return false;
    RValue v = MakeUndefined();
    read(key, &v);
    if (ToBoolean(&v)) attributes |= bit;
    RValue_Free(&v);
    return true;
  };
  flag("enumerable", kEnumerable);
  flag("configurable", kConfigurable);
  if (flag("writable", kWritable)) data = true;
  RValue accessors[2] = {MakeUndefined(), MakeUndefined()};
  bool accessor = false, ok = true;
  for (int slot = 0; slot < 2 && ok; ++slot) {
    const char* key = slot == 0 ? "get" : "set";
    if (!HasProperty(d, key)) continue;
    read(key, &accessors[slot]);
    ok = !data && (IsCallable(&accessors[slot]) || accessors[slot].Kind() == KIND_UNDEFINED);
    accessor = true;
  }
  if (ok && accessor) {
    VXObjectBase* record = VXObjectBase::Allocate(2, KIND_UNSET);
    record->kind = kObjectKindAccessor;
    for (int slot = 0; slot < 2; ++slot) {
      if (!IsObject(&accessors[slot])) continue;
      record->slots[slot].obj = accessors[slot].obj;
      record->slots[slot].flags = 0;
      record->slots[slot].kind = KIND_JSOBJECT;
    }
    RValue_Free(&value);
    value = ObjectValue(record);
  }
  for (RValue& a : accessors) RValue_Free(&a);
  if (!ok) {
    RValue_Free(&value);
    return false;
  }
  RValue_Free(out);
  *out = value;
  out->flags = attributes;
  return true;
}

// A redefinition that turns a data property into an accessor or back, or
// replaces an accessor, is noted on the debug console; it is legal, so it
// does not end the game as a runtime error would.
void NoteRedefinition(const char* text) { g_Console.debug->Output("%s\n", text); }

// Defines a property from its descriptor value, as ordinary objects do, over
// `current`, the property the object holds now (null when none); false when
// the definition is refused. An object that is not marked extensible, along
// its prototypes, takes no new property; a property that is not configurable
// keeps its kind and its attributes, and while it is also not writable, its
// value.
bool DefineOverCurrent(VXObjectBase* o, const std::string& name, RValue* current, const RValue& desc) {
  if (!current || current->Kind() == KIND_UNDEFINED) {
    RValue extensible = MakeUndefined();
    Get(o, "[[Extensible]]", &extensible);
    double marked = 0;
    if (extensible.Kind() != KIND_UNDEFINED && ToNumber(&marked, &extensible) != 0) marked = 0;
    RValue_Free(&extensible);
    if (!(marked > 0.5)) return false;
    Define(o, name.c_str(), desc, desc.flags);
    return true;
  }
  const uint32_t attributeBits = kEnumerable | kConfigurable | kWritable;
  if (SameValue(current, &desc) && (current->flags & attributeBits) == (desc.flags & attributeBits)) return true;
  const bool configurable = current->flags & kConfigurable;
  if (!configurable) {
    if (desc.flags & kConfigurable) return false;
    if ((desc.flags & kEnumerable) && !(current->flags & kEnumerable)) return false;
  }
  // A descriptor that names no value (only attributes) holds undefined: it
  // is a data descriptor no more than an accessor one.
  const auto isData = [](const RValue* v) {
    return v->Kind() != KIND_UNSET && v->Kind() != KIND_UNDEFINED && !IsAccessor(v);
  };
  const bool currentData = isData(current), descData = isData(&desc);
  if (currentData != descData) {
    NoteRedefinition("one of these is an accessor i guess??");
    if (!configurable) return false;
  } else if (IsAccessor(current) && IsAccessor(&desc)) {
    NoteRedefinition("these are both accessors i guess??");
  } else if (currentData && !configurable && !(current->flags & kWritable)) {
    if ((desc.flags & kWritable) || !SameValue(current, &desc)) return false;
  }
  Define(o, name.c_str(), desc, desc.flags);
  return true;
}

// As DefineOverCurrent, over the object's own property of that name.
bool OrdinaryDefineOwnProperty(VXObjectBase* o, const std::string& name, const RValue& desc) {
  // Internal properties, hidden from listings and descriptors, still count
  // here: read-only and not configurable, they keep their values.
  RValue* current = OwnProperty(o, name.c_str());
  // A string object's characters and "length" are its own, as its text
  // gives them, unless a value of its own stands in their place.
  RValue fromText = MakeUndefined();
  uint32_t textAttributes = 0;
  if ((!current || current->Kind() == KIND_UNDEFINED) &&
      StringObjectOwnProperty(o, name.c_str(), &fromText, &textAttributes)) {
    fromText.flags = textAttributes;
    current = &fromText;
  }
  const bool done = DefineOverCurrent(o, name, current, desc);
  RValue_Free(&fromText);
  return done;
}

// An array's definitions: an index name stores the descriptor's value into
// the element store (the element keeps the store's attributes, and an index
// at or past the length lengthens the array); every other name is defined as
// on ordinary objects. An accessor descriptor of an index name is defined as
// a named property as well: the element store holds values, and an accessor
// record kept there would hand scripts the record itself. False when the
// definition is refused or the store raised its RangeError.
bool DefineOwnProperty(VXObjectBase* o, const std::string& name, const RValue& desc) {
  uint32_t index;
  if (IsArray(o) && !IsAccessor(&desc) && ParseIndexName(name.c_str(), &index)) return ArraySet(o, index, &desc);
  return OrdinaryDefineOwnProperty(o, name, desc);
}

// A property from a descriptor object; false (TypeError "NoMessage" raised)
// when the descriptor is malformed or the definition refused.
bool DefineFromDescriptor(VXObjectBase* o, const std::string& name, const RValue* descriptor) {
  RValue desc = MakeUndefined();
  if (!ToPropertyDescriptor(descriptor, &desc)) {
    ThrowTypeError("NoMessage");
    return false;
  }
  const bool done = DefineOwnProperty(o, name, desc);
  RValue_Free(&desc);
  if (!done && !Pending()) ThrowTypeError("NoMessage");
  return done && !Pending();
}
ROUTINE(ObjectDefineProperty) {
  (void)self, (void)other;
  const RValue v = Arg(argc, args, 0), key = Arg(argc, args, 1), descriptor = Arg(argc, args, 2);
  if (!IsObject(&v)) return ThrowTypeError("NoMessage");
  std::string name;
  if (!TextOf(&key, &name)) return;
  if (!DefineFromDescriptor(v.obj, name, &descriptor)) return;
  SetObject(result, v.obj);
}
// Defines each own enumerable property of the list on o. Every descriptor is
// read before any property is defined: a malformed one leaves o as it was. A
// refusal raises its TypeError and answers false.
bool DefinePropertiesFrom(VXObjectBase* o, VXObjectBase* list) {
  std::vector<std::string> names;
  EnumerableNames(list, false, &names);
  std::vector<std::pair<std::string, RValue>> descriptors;
  auto release = [&] {
    for (auto& [name, desc] : descriptors) RValue_Free(&desc);
  };
  for (const std::string& name : names) {
    RValue descriptor = MakeUndefined();
    Get(list, name.c_str(), &descriptor);
    RValue desc = MakeUndefined();
    const bool ok = !Pending() && ToPropertyDescriptor(&descriptor, &desc);
    RValue_Free(&descriptor);
    if (!ok) {
      release();
      if (!Pending()) ThrowTypeError("NoMessage");
      return false;
    }
    descriptors.emplace_back(name, desc);
  }
  for (const auto& [name, desc] : descriptors) {
    if (!DefineOwnProperty(o, name, desc)) {
      release();
      if (!Pending()) ThrowTypeError("NoMessage");
      return false;
    }
  }
  release();
  return true;
}
ROUTINE(ObjectDefineProperties) {
  (void)self, (void)other;
  const RValue v = Arg(argc, args, 0);
  if (!IsObject(&v)) return ThrowTypeError("NoMessage");
  VXObjectBase* list = PropertyListOf(Arg(argc, args, 1));
  if (!list) return ThrowTypeError("NoMessage");
  if (DefinePropertiesFrom(v.obj, list)) SetObject(result, v.obj);
}
// seal, freeze and preventExtensions: no new properties; seal and freeze
// also make every own property non-configurable, freeze read-only. Each
// property is redefined with its bits cleared before the object stops taking
// new ones; the first redefinition refused raises the TypeError and leaves
// the object taking new properties as before.
template <uint32_t kClear>
ROUTINE(ObjectLock) {
  (void)self, (void)other;
  const RValue v = Arg(argc, args, 0);
  if (!IsObject(&v)) return ThrowTypeError("NoMessage");
  if (kClear != 0) {
    // The names first: a redefinition may add the named list's nodes anew.
    std::vector<std::string> names;
    ForEachStoredProperty(v.obj, [&](const std::string& name, RValue*) {
      names.push_back(name);
      return true;
    });
    for (const std::string& name : names) {
      const RValue* current = OwnProperty(v.obj, name.c_str());
      if (!current) continue;
      RValue desc = MakeUndefined();
      RValue_Copy(&desc, current);
      desc.flags = current->flags & ~(IsAccessor(current) ? (kClear & ~kWritable) : kClear);
      const bool done = OrdinaryDefineOwnProperty(v.obj, name, desc);
      RValue_Free(&desc);
      if (!done) return ThrowTypeError("NoMessage");
    }
  }
  Define(v.obj, "[[Extensible]]", MakeReal(0), 0);
  SetObject(result, v.obj);
}
template <uint32_t kCleared>
ROUTINE(ObjectIsLocked) {
  (void)self, (void)other;
  const RValue v = Arg(argc, args, 0);
  if (!IsObject(&v)) return ThrowTypeError("NoMessage");
  bool locked = !VXObjectBase::IsExtensible(v.obj);
  if (locked && kCleared) {
    ForEachStoredProperty(v.obj, [&](const std::string&, RValue* value) {
      // Only the enumerable own properties are looked at.
      if (!(value->flags & kEnumerable)) return true;
      // A property holding undefined counts as absent: on an object that
      // takes no new properties nothing can assign it, writable or not.
      const bool data = !IsAccessor(value) && value->Kind() != KIND_UNDEFINED;
      const uint32_t mask = data ? kCleared : (kCleared & ~kWritable);
      if (value->flags & mask) locked = false;
      return locked;
    });
  }
  SetBool(result, locked);
}

ROUTINE(ObjectIsExtensibleRoutine) {
  (void)self, (void)other;
  const RValue v = Arg(argc, args, 0);
  if (!IsObject(&v)) return ThrowTypeError("NoMessage");
  // Every object of the library carries the mark; the runner's own records
  // (instances, scopes) do not, and have no answer.
  if (!OwnProperty(v.obj, "[[Extensible]]")) return VXError("Object is missing [[Extensible]] this should not happen");
  SetBool(result, VXObjectBase::IsExtensible(v.obj));
}

// ---- Function ----

// The receiver of call and apply: the object given, a primitive (a number,
// text or boolean) as its object, else the scope chain's head. Undefined,
// null and the runner's own kinds (arrays, pointers), which have no object
// form, take the head without being converted.
RValue ReceiverOf(int argc, RValue* args) {
  const RValue given = Arg(argc, args, 0);
  if (IsObject(&given)) return given;
  VXObjectBase* head = g_VMGame.objectModel.scopeChainHead;
  switch (given.Kind()) {
    case KIND_REAL:
    case KIND_STRING:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_BOOL:
      if (VXObjectBase* o = ToObject(&given)) return ObjectValue(o);
      break;
    default: break;
  }
  return head ? ObjectValue(head) : MakeUndefined();
}
ROUTINE(FunctionCallMethod) {
  (void)other;
  RValue fn = ObjectValue(ThisObject(self));
  if (!ThisObject(self) || !IsCallable(&fn))
    return ThrowTypeError("Using Function.prototype.call on a non-callable object");
  const RValue thisValue = ReceiverOf(argc, args);
  Call(&thisValue, result, fn.obj, argc > 0 ? argc - 1 : 0, argc > 0 ? args + 1 : nullptr);
}
// The arguments are the list's elements 0 to its "length" - 1 (at most
// 65536 of them: the "length" is the script's to set, and a list claiming
// billions would otherwise have the runner allocate a value for each).
ROUTINE(FunctionApply) {
  (void)other;
  RValue fn = ObjectValue(ThisObject(self));
  if (!ThisObject(self) || !IsCallable(&fn)) {
    return ThrowTypeError("Using Function.prototype.apply on a non-callable object");
  }
  const RValue thisValue = ReceiverOf(argc, args);
  const RValue list = Arg(argc, args, 1);
  if (list.Kind() == KIND_UNDEFINED || list.Kind() == KIND_NULL || list.Kind() == KIND_UNSET) {
    Call(&thisValue, result, fn.obj, 0, nullptr);
    return;
  }
  if (!IsObject(&list)) return ThrowTypeError("Second argument to Function.prototype.apply is not an object");
  RValue lengthValue = MakeUndefined();
  if (!Get(list.obj, "length", &lengthValue)) return;
  double d = 0;
  ToNumber(&d, &lengthValue);
  RValue_Free(&lengthValue);
  const uint32_t n = std::isfinite(d) && d > 0 ? static_cast<uint32_t>(std::min(std::trunc(d), 65536.0)) : 0;
  std::vector<RValue> copy(n, MakeUndefined());
  for (uint32_t i = 0; i < n && !Pending(); ++i) Get(list.obj, std::to_string(i).c_str(), &copy[i]);
  if (!Pending()) Call(&thisValue, result, fn.obj, static_cast<int32_t>(n), copy.data());
  for (RValue& v : copy) RValue_Free(&v);
}
// Every function has the same text; only functions have one.
ROUTINE(FunctionToString) {
  UNUSED_ROUTINE_ARGS;
  VXObjectBase* f = ThisObject(self);
  if (!f || std::strcmp(ClassOf(f), "Function") != 0) return ThrowTypeError("NoMessage");
  SetText(result, "function () {}");
}
// The Function constructor: it makes nothing and leaves the result as the
// caller set it.
ROUTINE(FunctionStub) {
  (void)result;
  UNUSED_ROUTINE_ARGS;
}
// Function.prototype called: undefined.
ROUTINE(FunctionPrototypeCall) {
  UNUSED_ROUTINE_ARGS;
  RValue_Free(result);
  *result = MakeUndefined();
}

// ---- Array ----

// The Array methods that read the elements' store directly work on arrays
// only: another object has no store for them, so it is a TypeError.
VXObjectBase* ThisArray(CInstance* self) {
  VXObjectBase* o = ThisObject(self);
  if (!IsArray(o)) {
    ThrowTypeError("NoMessage");
    return nullptr;
  }
  return o;
}

// join, toLocaleString, pop, push, reverse, shift, slice and splice take any
// object: an array through its element store, any other one through its
// "length" and its index names, as properties.
VXObjectBase* ThisReceiver(CInstance* self) {
  VXObjectBase* o = ThisObject(self);
  if (!o) ThrowTypeError("NoMessage");
  return o;
}

std::string IndexName(uint64_t index) { return std::to_string(index); }

// The receiver's "length" as an unsigned count; a value that is no number is
// the reader's runtime error and counts as 0. An object without one (the
// Array prototype among them) has none to read and counts as empty: the
// runtime error would end the game wherever such an object is made text.
// False when a getter threw.
bool GenericLength(VXObjectBase* o, uint32_t* length) {
  RValue v = MakeUndefined();
  const bool read = Get(o, "length", &v);
  *length = read && v.Kind() != KIND_UNDEFINED ? VXGetUint32(&v, 0) : 0;
  RValue_Free(&v);
  return read && !Pending();
}
void PutGenericLength(VXObjectBase* o, double length) {
  const RValue v = MakeReal(length);
  Put(o, "length", &v);
}

// Moves property `from` to `to`: a copy when `from` exists (its own or
// inherited), else `to` is deleted. False when an exception is pending.
bool MoveProperty(VXObjectBase* o, const std::string& from, const std::string& to) {
  if (HasProperty(o, from.c_str())) {
    RValue v = MakeUndefined();
    if (Get(o, from.c_str(), &v)) Put(o, to.c_str(), &v);
    RValue_Free(&v);
  } else {
    Delete(o, to.c_str(), true);
  }
  return !Pending();
}

void GenericPop(RValue* result, VXObjectBase* o) {
  uint32_t n = 0;
  if (!GenericLength(o, &n)) return;
  RValue_Free(result);
  *result = MakeUndefined();
  if (n == 0) return;
  const std::string last = IndexName(n - 1);
  if (!Get(o, last.c_str(), result)) return;
  Delete(o, last.c_str(), true);
  if (!Pending()) PutGenericLength(o, n - 1);
}

void GenericPush(RValue* result, VXObjectBase* o, int argc, RValue* args) {
  uint32_t length = 0;
  if (!GenericLength(o, &length)) return;
  uint64_t n = length;
  for (int i = 0; i < argc && !Pending(); ++i) Put(o, IndexName(n++).c_str(), &args[i]);
  if (Pending()) return;
  PutGenericLength(o, static_cast<double>(n));
  if (!Pending()) SetReal(result, static_cast<double>(n));
}

void GenericReverse(RValue* result, VXObjectBase* o) {
  uint32_t n = 0;
  if (!GenericLength(o, &n)) return;
  for (uint32_t lower = 0; lower < n / 2 && !Pending(); ++lower) {
    const std::string lo = IndexName(lower), up = IndexName(n - lower - 1);
    RValue lowerValue = MakeUndefined(), upperValue = MakeUndefined();
    if (Get(o, lo.c_str(), &lowerValue) && Get(o, up.c_str(), &upperValue)) {
      const bool lowerExists = HasProperty(o, lo.c_str()), upperExists = HasProperty(o, up.c_str());
      // One of the pair alone moves to the other's place before its own is
      // deleted, so a place that cannot be deleted throws with the value
      // already moved.
      if (lowerExists && upperExists) {
        Put(o, lo.c_str(), &upperValue);
        if (!Pending()) Put(o, up.c_str(), &lowerValue);
      } else if (upperExists) {
        Put(o, lo.c_str(), &upperValue);
        if (!Pending()) Delete(o, up.c_str(), true);
      } else if (lowerExists) {
        Put(o, up.c_str(), &lowerValue);
        if (!Pending()) Delete(o, lo.c_str(), true);
      }
    }
    RValue_Free(&lowerValue);
    RValue_Free(&upperValue);
  }
  if (!Pending()) SetObject(result, o);
}

void GenericShift(RValue* result, VXObjectBase* o) {
  uint32_t n = 0;
  if (!GenericLength(o, &n)) return;
  RValue_Free(result);
  *result = MakeUndefined();
  if (n == 0) return PutGenericLength(o, 0);
  if (!Get(o, "0", result)) return;
  for (uint32_t k = 1; k < n; ++k) {
    if (!MoveProperty(o, IndexName(k), IndexName(k - 1))) return;
  }
  Delete(o, IndexName(n - 1).c_str(), true);
  if (!Pending()) PutGenericLength(o, n - 1);
}

// Positions are read as whole numbers, not cut to 32 bits: an undefined one
// takes its default instead of raising a runtime error, and Infinity is the
// end, not 0 (slice(0, Infinity) is the whole array).
double RelativeIndex(int argc, RValue* args, int i, double length, double fallback) {
  const RValue v = Arg(argc, args, i);
  double d = ToIntegerOr(&v, fallback);
  if (d < 0) d = std::max(0.0, length + d);
  return std::min(d, length);
}

// The properties from..to-1 that exist, copied to a new array at their
// offset from `from` (a missing one stays a hole there). Storing past the end
// would fill the places skipped with undefined, so they are made holes again,
// as the copy from an array's own store leaves them.
VXObjectBase* GenericCopy(VXObjectBase* o, uint32_t from, uint32_t to) {
  VXObjectBase* out = NewArray(0);
  for (uint32_t k = from; k < to && !Pending(); ++k) {
    const std::string name = IndexName(k);
    if (!HasProperty(o, name.c_str())) continue;
    RValue v = MakeUndefined();
    const uint32_t end = ArrayLength(out), at = k - from;
    if (Get(o, name.c_str(), &v) && ArraySet(out, at, &v)) {  // writable, enumerable, configurable
      for (uint32_t i = end; i < at; ++i) {
        RValue* skipped = ArrayElement(out, i);
        RValue_Free(skipped);
        *skipped = MakeUnset();
      }
    }
    RValue_Free(&v);
  }
  return out;
}

void GenericSlice(RValue* result, VXObjectBase* o, int argc, RValue* args) {
  uint32_t n = 0;
  if (!GenericLength(o, &n)) return;
  const auto from = static_cast<uint32_t>(RelativeIndex(argc, args, 0, n, 0));
  const auto to = static_cast<uint32_t>(RelativeIndex(argc, args, 1, n, n));
  VXObjectBase* out = GenericCopy(o, from, std::max(from, to));
  if (!Pending()) SetObject(result, out);
}

void GenericSplice(RValue* result, VXObjectBase* o, int argc, RValue* args) {
  uint32_t length = 0;
  if (!GenericLength(o, &length)) return;
  const double n = length;
  const auto start = static_cast<uint64_t>(RelativeIndex(argc, args, 0, n, 0));
  const RValue countValue = Arg(argc, args, 1);
  const auto deleted = argc < 2 ? uint64_t{0}
                                : static_cast<uint64_t>(std::clamp(ToIntegerOr(&countValue, 0), 0.0, n - start));
  const uint64_t inserted = argc > 2 ? static_cast<uint64_t>(argc - 2) : 0;
  VXObjectBase* removed = GenericCopy(o, static_cast<uint32_t>(start), static_cast<uint32_t>(start + deleted));
  if (Pending()) return;
  if (inserted < deleted) {
    for (uint64_t k = start; k < length - deleted; ++k) {
      if (!MoveProperty(o, IndexName(k + deleted), IndexName(k + inserted))) return;
    }
    for (uint64_t k = length; k > length - deleted + inserted; --k) {
      Delete(o, IndexName(k - 1).c_str(), true);
      if (Pending()) return;
    }
  } else if (inserted > deleted) {
    for (uint64_t k = length - deleted; k > start; --k) {
      if (!MoveProperty(o, IndexName(k + deleted - 1), IndexName(k + inserted - 1))) return;
    }
  }
  for (uint64_t i = 0; i < inserted && !Pending(); ++i) Put(o, IndexName(start + i).c_str(), &args[2 + i]);
  if (Pending()) return;
  PutGenericLength(o, static_cast<double>(length - deleted + inserted));
  if (!Pending()) SetObject(result, removed);
}

// The receiver's length: an array's element count, another object's "length".
bool ReceiverLength(VXObjectBase* o, uint32_t* n) {
  if (!IsArray(o)) return GenericLength(o, n);
  *n = ArrayLength(o);
  return true;
}

// Element i as join reads it: an array's stored value, another object's
// property "i"; unset when there is none (a hole). False when a getter threw.
bool ReadIndexed(VXObjectBase* o, uint32_t i, RValue* out) {
  RValue_Free(out);
  *out = MakeUnset();
  if (IsArray(o)) {
    if (const RValue* at = ArrayElement(o, i)) RValue_Copy(out, at);
    return true;
  }
  const std::string name = IndexName(i);
  return !HasProperty(o, name.c_str()) || Get(o, name.c_str(), out);
}

// slice and splice define only the elements that exist in the array they
// make: the holes between them stay holes, but none comes after the last
// element copied, so the new array ends there.
void DropTrailingHoles(VXObjectBase* a) {
  uint32_t n = ArrayLength(a);
  while (n > 0 && ArrayElement(a, n - 1)->Kind() == KIND_UNSET) --n;
  if (n != ArrayLength(a)) ArraySetLength(a, n);
}

ROUTINE(ArrayConstruct) {
  (void)self, (void)other;
  VXObjectBase* a = nullptr;
  if (argc == 1) {
    // One argument of any kind is a length, read as an unsigned integer ("3"
    // is three holes, "a" none); the elements are holes (never set). Lengths
    // past the runtime's array limit raise its RangeError rather than
    // allocating gigabytes of slots for a stray -1.
    const uint32_t length = VXGetUint32(args, 0);
    if (length > kJSMaxArrayLength) return ThrowRangeError("Invalid array length");
    a = NewArray(length);
  } else {
    // The elements given to the constructor are writable and configurable
    // but not enumerable (an array literal's are enumerable as well).
    a = NewArray(0);
    for (int i = 0; i < argc; ++i) {
      const auto index = static_cast<uint32_t>(i);
      if (ArraySet(a, index, &args[i])) ArrayElement(a, index)->flags = kMethodAttributes;
    }
  }
  SetObject(result, a);
}
// The getter and setter of every array's "length" as a descriptor shows
// them: an array's element count (0 for a receiver that is no array), and
// the new count as an unsigned 32-bit number, which changes nothing for a
// receiver that is no array.
ROUTINE(ArrayGetLength) {
  (void)other, (void)argc, (void)args;
  VXObjectBase* o = ThisObject(self);
  SetReal(result, IsArray(o) ? ArrayLength(o) : 0);
}
ROUTINE(ArraySetLengthRoutine) {
  (void)result, (void)other;
  VXObjectBase* o = ThisObject(self);
  const RValue value = Arg(argc, args, 0);
  const uint32_t length = VXGetUint32(&value, 0);
  if (IsArray(o) && !Pending()) ArraySetLength(o, length);
}
ROUTINE(ArrayIsArray) {
  (void)self, (void)other;
  const RValue v = Arg(argc, args, 0);
  SetBool(result, IsObject(&v) && IsArray(v.obj));
}
ROUTINE(ArrayPush) {
  (void)other;
  VXObjectBase* a = ThisReceiver(self);
  if (!a) return;
  if (!IsArray(a)) return GenericPush(result, a, argc, args);
  for (int i = 0; i < argc; ++i) {
    if (!ArraySet(a, ArrayLength(a), &args[i])) return;
  }
  SetReal(result, ArrayLength(a));
}
ROUTINE(ArrayPop) {
  UNUSED_ROUTINE_ARGS;
  VXObjectBase* a = ThisReceiver(self);
  if (!a) return;
  if (!IsArray(a)) return GenericPop(result, a);
  const uint32_t n = ArrayLength(a);
  RValue_Free(result);
  *result = MakeUndefined();
  if (n == 0) return;
  RValue_Copy(result, ArrayElement(a, n - 1));
  result->flags = 0;
  ArraySetLength(a, n - 1);
}
ROUTINE(ArrayShift) {
  UNUSED_ROUTINE_ARGS;
  VXObjectBase* a = ThisReceiver(self);
  if (!a) return;
  if (!IsArray(a)) return GenericShift(result, a);
  const uint32_t n = ArrayLength(a);
  RValue_Free(result);
  *result = MakeUndefined();
  if (n == 0) return;
  RValue_Copy(result, ArrayElement(a, 0));
  result->flags = 0;
  for (uint32_t i = 1; i < n; ++i) RValue_Copy(ArrayElement(a, i - 1), ArrayElement(a, i));
  ArraySetLength(a, n - 1);
}
// The same array held many times over would double the text, and the work,
// at every level of nesting: a join makes at most this much text, and joins
// at most this many arrays (its own and those inside it). Once one join
// passes either, every join under way ends.
// (Nesting itself is bounded by the depth of native calls.)
constexpr size_t kMaxJoinedText = size_t{1} << 28;
constexpr uint32_t kMaxJoinedArrays = 1u << 20;

// The text of one element for join: false (a TypeError raised) when it has
// none.
bool ElementText(const RValue* e, std::string* out) {
  RValue text = MakeUndefined();
  const int status = ToString(&text, e);
  if (status == 1) ThrowTypeError("Array.join : toString on element caused exception");
  if (status == 0) *out += RValue_GetText(&text) ? std::string(RValue_GetText(&text), text.str->length) : "";
  RValue_Free(&text);
  return status == 0;
}

// Undefined and null add nothing; a hole (an element never set) adds nothing
// either, and no separator comes before the element after it.
std::string Join(VXObjectBase* a, const std::string& separator) {
  std::string out;
  if (g_VMProcess.joining.empty()) g_VMProcess.joinedArrays = 0;
  if (++g_VMProcess.joinedArrays > kMaxJoinedArrays) {
    if (!g_VMProcess.joinFailed) {
      g_VMProcess.joinFailed = true;
      ThrowRangeError("Invalid string length");
    }
    return out;
  }
  uint32_t n = 0;
  if (!ReceiverLength(a, &n)) return out;
  g_VMProcess.joining.push_back(a);
  bool previousAbsent = false;
  for (uint32_t i = 0; i < n && !Pending() && !g_VMProcess.joinFailed; ++i) {
    if (i && !previousAbsent) out += separator;
    // A copy: the element's toString may change the array.
    RValue e = MakeUnset();
    if (!ReadIndexed(a, i, &e)) {
      RValue_Free(&e);
      break;
    }
    previousAbsent = e.Kind() == KIND_UNSET;
    // An array inside itself (at any depth) adds nothing.
    const bool joining = IsObject(&e) && std::find(g_VMProcess.joining.begin(), g_VMProcess.joining.end(), e.obj) !=
                                             g_VMProcess.joining.end();
    if (e.Kind() != KIND_UNDEFINED && e.Kind() != KIND_NULL && e.Kind() != KIND_UNSET && !joining) {
      ElementText(&e, &out);
    }
    RValue_Free(&e);
    if (out.size() > kMaxJoinedText && !g_VMProcess.joinFailed) {
      g_VMProcess.joinFailed = true;
      ThrowRangeError("Invalid string length");
    }
  }
  g_VMProcess.joining.pop_back();
  if (g_VMProcess.joinFailed) out.clear();
  if (g_VMProcess.joining.empty()) g_VMProcess.joinFailed = false;
  return out;
}
ROUTINE(ArrayJoin) {
  (void)other;
  VXObjectBase* a = ThisReceiver(self);
  if (!a) return;
  // A separator given is its text, undefined too; only none at all is ",".
  std::string separator = ",";
  if (argc >= 1) {
    RValue text = MakeUndefined();
    const int status = ToString(&text, &args[0]);
    if (status == 1) ThrowTypeError("Array.join : toString on seperator caused exception");
    if (status != 0) {
      RValue_Free(&text);
      return;
    }
    separator.assign(RValue_GetText(&text) ? RValue_GetText(&text) : "", text.str ? text.str->length : 0);
    RValue_Free(&text);
  }
  const std::string text = Join(a, separator);
  if (!Pending()) SetText(result, text);
}
// As join with ",", each element's own toLocaleString giving its text (an
// element whose toLocaleString is not a function adds nothing).
ROUTINE(ArrayToLocaleString) {
  (void)other, (void)argc, (void)args;
  VXObjectBase* a = ThisReceiver(self);
  if (!a) return;
  std::string out;
  bool previousAbsent = false;
  uint32_t n = 0;
  if (!ReceiverLength(a, &n)) return;
  for (uint32_t i = 0; i < n; ++i) {
    if (i && !previousAbsent) out += ',';
    RValue e = MakeUnset();
    if (!ReadIndexed(a, i, &e)) {
      RValue_Free(&e);
      return;
    }
    previousAbsent = e.Kind() == KIND_UNSET;
    const bool none = e.Kind() == KIND_UNDEFINED || e.Kind() == KIND_NULL || e.Kind() == KIND_UNSET;
    VXObjectBase* o = none ? nullptr : ToObject(&e);
    RValue_Free(&e);
    if (none) continue;
    if (!o) return ThrowTypeError("Array.toLocaleString : toString on element caused exception");
    RValue method = MakeUndefined();
    if (!Get(o, "toLocaleString", &method)) return;
    if (IsObject(&method) && IsCallable(&method)) {
      const RValue receiver = ObjectValue(o);
      RValue text = MakeUndefined();
      const int status = Call(&receiver, &text, method.obj, 0, nullptr);
      if (status == 0) {
        if (const char* t = VXGetString(&text, 0)) out.append(t, text.str->length);
      }
      RValue_Free(&text);
      if (status != 0) {
        RValue_Free(&method);
        return;
      }
    }
    RValue_Free(&method);
  }
  SetText(result, out);
}
// The receiver's own join when it has a callable one; otherwise the object
// text ("[object Array]", "[object Object]" ...).
ROUTINE(ArrayToString) {
  (void)other, (void)argc, (void)args;
  VXObjectBase* o = ThisObject(self);
  if (!o) return;
  RValue join = MakeUndefined();
  if (!Get(o, "join", &join)) return;
  if (IsObject(&join) && IsCallable(&join)) {
    const RValue receiver = ObjectValue(o);
    Call(&receiver, result, join.obj, 0, nullptr);
  } else {
    SetText(result, std::string("[object ") + ClassOf(o) + "]");
  }
  RValue_Free(&join);
}
ROUTINE(ArraySlice) {
  (void)other;
  VXObjectBase* a = ThisReceiver(self);
  if (!a) return;
  if (!IsArray(a)) return GenericSlice(result, a, argc, args);
  const double n = ArrayLength(a);
  const double from = RelativeIndex(argc, args, 0, n, 0), to = RelativeIndex(argc, args, 1, n, n);
  VXObjectBase* out = NewArray(0);
  // Both ends lie in [0, n], so they are array indices.
  const auto first = static_cast<uint32_t>(from), last = static_cast<uint32_t>(to);
  for (uint32_t i = first; i < last; ++i) ArraySet(out, i - first, ArrayElement(a, i));
  DropTrailingHoles(out);
  SetObject(result, out);
}
ROUTINE(ArrayConcat) {
  (void)other;
  VXObjectBase* a = ThisReceiver(self);
  if (!a) return;
  VXObjectBase* out = NewArray(0);
  // An array gives its elements present (holes are dropped); anything else,
  // the receiver too, is added as its text.
  auto append = [&](const RValue* v) {
    if (IsObject(v) && IsArray(v->obj)) {
      const uint32_t n = ArrayLength(v->obj);
      for (uint32_t i = 0; i < n && !Pending(); ++i) {
        const RValue* e = ArrayElement(v->obj, i);
        if (e && e->Kind() != KIND_UNSET) ArraySet(out, ArrayLength(out), e);
      }
      return;
    }
    RValue text = MakeUndefined();
    const int status = ToString(&text, v);
    if (status == 1) ThrowTypeError("Array.concat : toString on element caused exception");
    if (status == 0) ArraySet(out, ArrayLength(out), &text);
    RValue_Free(&text);
  };
  const RValue me = ObjectValue(a);
  append(&me);
  for (int i = 0; i < argc && !Pending(); ++i) append(&args[i]);
  SetObject(result, out);
}
ROUTINE(ArrayIndexOf) {
  (void)other;
  VXObjectBase* a = ThisArray(self);
  if (!a) return;
  const RValue target = Arg(argc, args, 0);
  const uint32_t n = ArrayLength(a);
  SetReal(result, -1);
  // The start counts from the front only: a negative one searches nothing.
  const RValue fromValue = Arg(argc, args, 1);
  const double from = ToIntegerOr(&fromValue, 0);
  if (from < 0 || from >= n) return;
  for (auto i = static_cast<uint32_t>(from); i < n; ++i) {
    if (StrictEquals(ArrayElement(a, i), &target)) return SetReal(result, i);
  }
}
ROUTINE(ArrayReverse) {
  UNUSED_ROUTINE_ARGS;
  VXObjectBase* a = ThisReceiver(self);
  if (!a) return;
  if (!IsArray(a)) return GenericReverse(result, a);
  const uint32_t n = ArrayLength(a);
  for (uint32_t i = 0; i < n / 2; ++i) std::swap(*ArrayElement(a, i), *ArrayElement(a, n - 1 - i));
  SetObject(result, a);
}
// The sort's answers besides an order: a script exception is pending, or a
// value has no text.
constexpr int kSortException = -4;
constexpr int kSortNoText = -5;

// The default order: undefined after every other value (a hole after that),
// otherwise the texts' bytes.
int SortCompare(const RValue* x, const RValue* y) {
  if (x->Kind() == KIND_UNSET) return 1;
  if (y->Kind() == KIND_UNSET) return -1;
  if (x->Kind() == KIND_UNDEFINED) return 1;
  if (y->Kind() == KIND_UNDEFINED) return -1;
  RValue xs = MakeUndefined(), ys = MakeUndefined();
  int status = ToString(&xs, x);
  if (status == 0) status = ToString(&ys, y);
  int order = 0;
  if (status == 0) {
    const std::string_view a(RValue_GetText(&xs) ? RValue_GetText(&xs) : "", xs.str ? xs.str->length : 0);
    const std::string_view b(RValue_GetText(&ys) ? RValue_GetText(&ys) : "", ys.str ? ys.str->length : 0);
    const int c = a.compare(b);  // char_traits<char> compares as unsigned bytes
    order = c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  RValue_Free(&xs);
  RValue_Free(&ys);
  return status == 1 ? kSortNoText : status == 2 ? kSortException : order;
}

// A comparator's order: its result truncated, by sign; it is called with no
// receiver.
int SortCompareWithFunction(const RValue* compare, const RValue* x, const RValue* y) {
  if (!IsObject(compare)) return kSortNoText;
  RValue pair[2] = {*x, *y};
  RValue r = MakeUndefined();
  RValue noReceiver = MakeUndefined();
  noReceiver.kind = KIND_NULL;
  const int status = Call(&noReceiver, &r, compare->obj, 2, pair);
  double d = 0;
  if (status == 0) ToNumber(&d, &r);
  RValue_Free(&r);
  if (status == 2 || Pending()) return kSortException;
  if (status == 1) return kSortNoText;
  d = std::trunc(d);
  return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// Quicksort in place: the middle value is swapped to the front as the pivot,
// the values ordered before it gather behind it, then each side is sorted,
// the front one first. The first abort code ends it. The sides wait on a list
// of their own, so a sort of many values never runs out of native stack.
template <typename Compare>
int QuickSort(std::vector<RValue>& a, int64_t lo, int64_t hi, Compare cmp) {
  std::vector<std::pair<int64_t, int64_t>> pending = {{lo, hi}};
  while (!pending.empty()) {
    const auto [first, last] = pending.back();
    pending.pop_back();
    if (first >= last) continue;
    std::swap(a[first], a[(first + last) / 2]);
    int64_t split = first;
    for (int64_t i = first + 1; i <= last; ++i) {
      const int r = cmp(&a[i], &a[first]);
      if (r == kSortException || r == kSortNoText) return r;
      if (r < 0) std::swap(a[++split], a[i]);
    }
    std::swap(a[first], a[split]);
    pending.emplace_back(split + 1, last);
    pending.emplace_back(first, split - 1);
  }
  return 0;
}

ROUTINE(ArraySort) {
  (void)other;
  VXObjectBase* a = ThisArray(self);
  if (!a) return;
  const RValue cmp = Arg(argc, args, 0);
  if (argc >= 1 && !IsCallable(&cmp))
    return ThrowTypeError("Could not call comparison function from Array.prototype.sort");
  const uint32_t n = ArrayLength(a);
  // Counted copies, written back once sorted: a comparator may change the
  // array (and move its elements) while it sorts.
  std::vector<RValue> items(n, MakeUnset());
  for (uint32_t i = 0; i < n; ++i) {
    if (const RValue* e = ArrayElement(a, i)) RValue_Copy(&items[i], e);
  }
  const int code = argc >= 1 ? QuickSort(items, 0, int64_t{n} - 1,
                                         [&](const RValue* x, const RValue* y) {
                                           return SortCompareWithFunction(&cmp, x, y);
                                         })
                             : QuickSort(items, 0, int64_t{n} - 1, SortCompare);
  if (code != 0) {
    for (RValue& v : items) RValue_Free(&v);
    if (code == kSortNoText && !Pending())
      ThrowTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
    return;
  }
  // The copies replace the elements (as many as the array still has).
  for (uint32_t i = 0; i < n; ++i) {
    RValue* e = ArrayElement(a, i);
    if (e) {
      const uint32_t attributes = e->flags;
      RValue_Free(e);
      *e = items[i];
      e->flags = attributes;
    } else {
      RValue_Free(&items[i]);
    }
  }
  SetObject(result, a);
}

ROUTINE(ArrayUnshift) {
  (void)other;
  VXObjectBase* a = ThisArray(self);
  if (!a) return;
  const uint32_t n = ArrayLength(a);
  if (!ArraySetLength(a, n + static_cast<uint32_t>(argc))) return;
  for (uint32_t i = n; i-- > 0;) std::swap(*ArrayElement(a, i), *ArrayElement(a, i + static_cast<uint32_t>(argc)));
  for (int i = 0; i < argc; ++i) ArraySet(a, static_cast<uint32_t>(i), &args[i]);
  SetReal(result, ArrayLength(a));
}
ROUTINE(ArraySplice) {
  (void)other;
  VXObjectBase* a = ThisReceiver(self);
  if (!a) return;
  if (!IsArray(a)) return GenericSplice(result, a, argc, args);
  const double n = ArrayLength(a);
  const double start = RelativeIndex(argc, args, 0, n, 0);
  const RValue countValue = Arg(argc, args, 1);
  // With a start alone nothing is deleted.
  const double count = argc < 2 ? 0 : std::clamp(ToIntegerOr(&countValue, 0), 0.0, n - start);
  const int inserted = argc > 2 ? argc - 2 : 0;
  VXObjectBase* removed = NewArray(0);
  std::vector<RValue> kept;  // moved out, so no reference changes hands
  for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) {
    RValue* e = ArrayElement(a, i);
    if (i >= start && i < start + count) ArraySet(removed, ArrayLength(removed), e);
    else kept.push_back(*e);
    if (!(i >= start && i < start + count)) *e = MakeUndefined();
  }
  // The removed elements were copied; release the array's own references.
  for (uint32_t i = static_cast<uint32_t>(start); i < static_cast<uint32_t>(start + count); ++i) {
    RValue* e = ArrayElement(a, i);
    RValue_Free(e);
    *e = MakeUndefined();
  }
  DropTrailingHoles(removed);
  if (!ArraySetLength(a, static_cast<uint32_t>(kept.size()) + static_cast<uint32_t>(inserted))) {
    for (RValue& v : kept) RValue_Free(&v);
    return;
  }
  uint32_t at = 0;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i == static_cast<size_t>(start)) at += static_cast<uint32_t>(inserted);
    *ArrayElement(a, at++) = kept[i];
  }
  for (int i = 0; i < inserted; ++i) ArraySet(a, static_cast<uint32_t>(start) + static_cast<uint32_t>(i), &args[i + 2]);
  SetObject(result, removed);
}
ROUTINE(ArrayLastIndexOf) {
  (void)other;
  VXObjectBase* a = ThisArray(self);
  if (!a) return;
  const RValue target = Arg(argc, args, 0);
  const double n = ArrayLength(a);
  SetReal(result, -1);
  const RValue fromValue = Arg(argc, args, 1);
  // A start given, even as undefined, is read as a number (undefined and NaN
  // are 0); only a start left out is the last element.
  const double from = argc > 1 ? ToIntegerOr(&fromValue, 0) : n - 1;
  // The start counts from the front only, and from the last element at
  // most: a negative one searches nothing.
  const double start = std::min(from, n - 1);
  for (int64_t i = start >= 0 ? static_cast<int64_t>(start) : -1; i >= 0; --i) {
    if (StrictEquals(ArrayElement(a, static_cast<uint32_t>(i)), &target))
      return SetReal(result, static_cast<double>(i));
  }
}
// The callback forms: fn(element, index, array) for each element present.
enum class Each { kForEach, kMap, kFilter, kEvery, kSome };
template <Each kWhat>
ROUTINE(ArrayEach) {
  (void)other;
  VXObjectBase* a = ThisArray(self);
  if (!a) return;
  const RValue fn = Arg(argc, args, 0), thisArg = Arg(argc, args, 1);
  static constexpr const char* kNames[] = {"forEach", "map", "filter", "every", "some"};
  const std::string method = std::string("Array.prototype.") + kNames[static_cast<int>(kWhat)];
  if (!IsCallable(&fn)) return ThrowTypeError(("Could not call comparison function from " + method).c_str());
  // The callback's receiver: the second argument when it is an object, else
  // none.
  RValue receiver = thisArg;
  if (!IsObject(&thisArg)) {
    receiver = MakeUndefined();
    receiver.kind = KIND_NULL;
  }
  const uint32_t n = ArrayLength(a);
  VXObjectBase* out = kWhat == Each::kMap ? NewArray(n) : kWhat == Each::kFilter ? NewArray(0) : nullptr;
  bool answer = kWhat == Each::kEvery;
  for (uint32_t i = 0; i < n && i < ArrayLength(a); ++i) {
    // A hole is passed over; map's result keeps it.
    if (ArrayElement(a, i)->Kind() == KIND_UNSET) {
      if (RValue* slot = kWhat == Each::kMap ? ArrayElement(out, i) : nullptr) {
        RValue_Free(slot);
        *slot = MakeUnset();
      }
      continue;
    }
    RValue element = MakeUndefined();
    RValue_Copy(&element, ArrayElement(a, i));
    RValue call[3] = {element, MakeReal(i), ObjectValue(a)};
    RValue r = MakeUndefined();
    const int status = CallOrRefuse(&receiver, &r, fn.obj, 3, call);
    if (status == 0) {
      if (kWhat == Each::kMap) ArraySet(out, i, &r);
      if (kWhat == Each::kFilter && ToBoolean(&r)) ArraySet(out, ArrayLength(out), &element);
      if (kWhat == Each::kEvery && !ToBoolean(&r)) answer = false;
      if (kWhat == Each::kSome && ToBoolean(&r)) answer = true;
    }
    RValue_Free(&r);
    RValue_Free(&element);
    if (status == 1) return ThrowTypeError(("Type error occurred in function called by " + method).c_str());
    if (status != 0) return;
    if ((kWhat == Each::kEvery && !answer) || (kWhat == Each::kSome && answer)) break;
  }
  RValue_Free(result);
  if (out) *result = ObjectValue(out);
  else if (kWhat == Each::kForEach) *result = MakeUndefined();
  else *result = MakeBool(answer);
}
template <bool kRight>
ROUTINE(ArrayReduce) {
  (void)other;
  VXObjectBase* a = ThisArray(self);
  if (!a) return;
  const RValue fn = Arg(argc, args, 0);
  if (!IsCallable(&fn)) {
    return ThrowTypeError(kRight ? "Could not call comparison function from Array.prototype.reduceRight"
                                 : "Could not call comparison function from Array.prototype.reduce");
  }
  const uint32_t n = ArrayLength(a);
  if (n == 0 && argc < 2) return ThrowTypeError("Reduce of empty array with no initial value");
  RValue acc = MakeUndefined();
  uint32_t k = 0;
  if (argc >= 2) {
    RValue_Copy(&acc, &args[1]);
  } else {
    RValue_Copy(&acc, ArrayElement(a, kRight ? n - 1 : 0));
    k = 1;
  }
  for (; k < n; ++k) {
    const uint32_t i = kRight ? n - 1 - k : k;
    RValue* e = ArrayElement(a, i);
    // A place a callback cut off is absent: going down, the elements below
    // it are still there; going up, every place after it is gone too.
    if (!e && kRight) continue;
    if (!e) break;
    if (e->Kind() == KIND_UNSET) continue;  // a hole is passed over
    RValue element = MakeUndefined();       // a copy: the callback may change the array
    RValue_Copy(&element, e);
    RValue call[4] = {acc, element, MakeReal(i), ObjectValue(a)};
    RValue r = MakeUndefined();
    const RValue undefinedThis = MakeUndefined();
    const int status = CallOrRefuse(&undefinedThis, &r, fn.obj, 4, call);
    RValue_Free(&element);
    RValue_Free(&acc);
    acc = r;
    if (status != 0) {
      RValue_Free(&acc);
      if (status == 1)
        ThrowTypeError(kRight ? "Type error occurred in function called by Array.prototype.reduceRight"
                              : "Type error occurred in function called by Array.prototype.reduce");
      return;
    }
  }
  RValue_Free(result);
  *result = acc;
}

// ---- String ----
//
// Positions are whole numbers (ToInteger) used as they are: a position
// beyond the 32-bit range (1e10, Infinity) is simply past the end. Cutting
// it to a 32-bit integer first would make it the smallest integer, so that
// "abc".slice(0, Infinity) would give the empty text and
// "abc".indexOf("a", 1e10) would find the "a".

ROUTINE(StringCall) {
  (void)self, (void)other;
  std::string text;
  if (argc > 0 && args[0].Kind() != KIND_UNSET && !TextOf(&args[0], &text)) return;
  SetText(result, text);
}
ROUTINE(StringConstruct) {
  (void)self, (void)other;
  std::string text;
  if (argc > 0 && !TextOf(&args[0], &text, "Could not convert argument to a string in new String")) return;
  RValue s = MakeUndefined();
  SetText(&s, text);
  SetObject(result, ToObject(&s));
  RValue_Free(&s);
}
ROUTINE(StringFromCharCode) {
  (void)self, (void)other;
  std::u16string s;
  for (int i = 0; i < argc; ++i) {
    uint32_t u = 0;
    ToUint32(&u, &args[i]);
    s.push_back(static_cast<char16_t>(u & 0xFFFF));
  }
  SetText(result, FromUtf16(s));
}
// Only a string object answers: the String prototype, whose class is its
// own ("[[String]]"), does not, although it holds the empty text.
ROUTINE(StringToString) {
  UNUSED_ROUTINE_ARGS;
  VXObjectBase* o = ThisObject(self);
  const RValue* text = o && std::strcmp(ClassOf(o), "String") == 0 ? OwnProperty(o, "[[PrimitiveValue]]") : nullptr;
  if (!text || text->Kind() != KIND_STRING) return ThrowTypeError("NoMessage");
  SetText(result, Text(text));
}
// The receiver's text followed by the text of each argument.
// Like the add operator, a text that would pass the longest one a string
// record holds is the runtime's length error, never a text cut short.
ROUTINE(StringConcat) {
  (void)other;
  const RValue receiver = StringReceiver(self);
  std::string out, piece;
  if (!TextOf(&receiver, &out)) return;
  for (int i = 0; i < argc; ++i) {
    if (!TextOf(&args[i], &piece)) return;
    if (out.size() + piece.size() > kLongestText) return VXError("%s", kTextTooLongError);
    out += piece;
  }
  SetText(result, out);
}
ROUTINE(StringCharAt) {
  (void)other;
  std::u16string s;
  if (!ThisTextChecked(self, &s)) return;
  const RValue pos = Arg(argc, args, 0);
  const double i = ToIntegerOr(&pos, 0);
  SetText(result, i >= 0 && i < s.size() ? FromUtf16(s.substr(static_cast<size_t>(i), 1)) : "");
}
ROUTINE(StringCharCodeAt) {
  (void)other;
  std::u16string s;
  if (!ThisTextChecked(self, &s)) return;
  const RValue pos = Arg(argc, args, 0);
  const double i = ToIntegerOr(&pos, 0);
  // Outside the text the code unit is 0, not NaN.
  SetReal(result, i >= 0 && i < s.size() ? s[static_cast<size_t>(i)] : 0);
}
ROUTINE(StringIndexOf) {
  (void)other;
  std::u16string s;
  std::string t;
  const RValue needle = Arg(argc, args, 0), pos = Arg(argc, args, 1);
  if (!ThisTextChecked(self, &s) || !TextOf(&needle, &t)) return;
  const double from = std::clamp(ToIntegerOr(&pos, 0), 0.0, static_cast<double>(s.size()));
  const size_t at = s.find(ToUtf16(t.c_str()), static_cast<size_t>(from));
  SetReal(result, at == std::u16string::npos ? -1 : static_cast<double>(at));
}
ROUTINE(StringLastIndexOf) {
  (void)other;
  std::u16string s;
  std::string t;
  const RValue needle = Arg(argc, args, 0), pos = Arg(argc, args, 1);
  if (!ThisTextChecked(self, &s) || !TextOf(&needle, &t)) return;
  // A position given, even undefined, is read as a number (undefined is 0);
  // without one the search starts at the end.
  const double from = argc >= 2 ? ToIntegerOr(&pos, 0) : static_cast<double>(s.size());
  // A negative position finds nothing; one past the last start is lowered.
  if (from < 0) return SetReal(result, -1);
  const size_t at = s.rfind(ToUtf16(t.c_str()), static_cast<size_t>(std::min(from, double(s.size()))));
  SetReal(result, at == std::u16string::npos ? -1 : static_cast<double>(at));
}
ROUTINE(StringSubstring) {
  (void)other;
  std::u16string s;
  if (!ThisTextChecked(self, &s)) return;
  const double n = static_cast<double>(s.size());
  const RValue a = Arg(argc, args, 0), b = Arg(argc, args, 1);
  double from = std::clamp(ToIntegerOr(&a, 0), 0.0, n), to = std::clamp(ToIntegerOr(&b, n), 0.0, n);
  if (from > to) std::swap(from, to);
  SetText(result, FromUtf16(s.substr(static_cast<size_t>(from), static_cast<size_t>(to - from))));
}
ROUTINE(StringSlice) {
  (void)other;
  std::u16string s;
  if (!ThisTextChecked(self, &s)) return;
  const double n = static_cast<double>(s.size());
  const double from = RelativeIndex(argc, args, 0, n, 0), to = RelativeIndex(argc, args, 1, n, n);
  SetText(result, from < to ? FromUtf16(s.substr(static_cast<size_t>(from), static_cast<size_t>(to - from))) : "");
}
// Each code point of the UTF-8 text through its case mapping (one code point
// to one), written back as UTF-8. The text is read one stored sequence at a
// time: a surrogate half stored as a sequence of its own is a code point of
// its own value, which no mapping changes, so two halves stored apart stay
// apart; a four-byte sequence past U+10FFFF has no mapping either and comes
// back whole. A sequence with no lead byte, or one cut short, reads as
// U+FFFD, as the text's UTF-16 form reads it.
std::string MapCase(const std::string& text, utf8proc_int32_t (*map)(utf8proc_int32_t)) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.c_str());
  while (*p) {
    uint32_t c = ReadStoredSequence(p);
    if (c == 0) break;  // an overlong zero (0xC0 0x80) reads as the end of the text
    if (c < 0x110000) c = static_cast<uint32_t>(map(static_cast<utf8proc_int32_t>(c)));
    AppendUtf8(out, c);
  }
  return out;
}
ROUTINE(StringToUpperCase) {
  UNUSED_ROUTINE_ARGS;
  const RValue receiver = StringReceiver(self);
  std::string s;
  if (TextOf(&receiver, &s)) SetText(result, MapCase(s, utf8proc_toupper));
}
ROUTINE(StringToLowerCase) {
  UNUSED_ROUTINE_ARGS;
  const RValue receiver = StringReceiver(self);
  std::string s;
  if (TextOf(&receiver, &s)) SetText(result, MapCase(s, utf8proc_tolower));
}
// Splits on the bytes of the UTF-8 text: a separator matches at a byte
// offset, and an empty one cuts between every byte. A limit (to 32 bits)
// stops the split once that many parts are in; 0 gives no part at all.
ROUTINE(StringSplit) {
  (void)other;
  const RValue p = StringReceiver(self);
  std::string s;
  if (!TextOf(&p, &s)) return;
  VXObjectBase* out = NewArray(0);
  auto add = [&](const std::string& part) {
    RValue v = MakeUndefined();
    SetText(&v, part);
    ArraySet(out, ArrayLength(out), &v);
    RValue_Free(&v);
  };
  int64_t limit = -1;
  if (argc >= 2) {
    uint32_t l = 0;
    if (ToUint32(&l, &args[1]) == 2) return;
    if (l < 0x80000000u) limit = l;
  }
  std::string sep;
  if (argc >= 1 && !TextOf(&args[0], &sep)) return;
  SetObject(result, out);
  if (limit == 0) return;
  if (argc == 0) return add(s);
  auto matchesAt = [&](size_t q) { return s.compare(q, sep.size(), sep) == 0 && q + sep.size() <= s.size(); };
  if (s.empty()) {
    if (!matchesAt(0)) add(s);
    return;
  }
  size_t from = 0;
  for (size_t q = 0; q != s.size();) {
    const size_t end = q + sep.size();
    if (!matchesAt(q) || end == from) {
      ++q;
      continue;
    }
    add(s.substr(from, q - from));
    if (limit > 0 && ArrayLength(out) >= limit) return;
    from = q = end;
  }
  add(s.substr(from));
}

// The first occurrence of the search text (a plain byte search: a pattern
// object is searched for as its text) is replaced by the replacement: a
// function's result, called with the match, its byte offset and the whole
// text, or the replacement text with $$, $&, $' and $` expanded.
ROUTINE(StringReplace) {
  (void)other;
  const RValue receiver = StringReceiver(self), search = Arg(argc, args, 0), replaceValue = Arg(argc, args, 1);
  std::string s, p;
  if (!TextOf(&receiver, &s) || !TextOf(&search, &p)) return;
  const size_t at = s.find(p);
  if (at == std::string::npos) return SetText(result, s);
  std::string r;
  if (IsCallable(&replaceValue)) {
    RValue callArgs[3] = {MakeUndefined(), MakeReal(static_cast<double>(at)), MakeUndefined()};
    SetText(&callArgs[0], p);
    SetText(&callArgs[2], s);
    RValue answer = MakeUndefined();
    const int status = Call(&receiver, &answer, replaceValue.obj, 3, callArgs);
    for (RValue& v : callArgs) RValue_Free(&v);
    const bool ok = status == 0 && !Pending() && TextOf(&answer, &r);
    RValue_Free(&answer);
    if (!ok) return;
  } else {
    std::string text;
    if (!TextOf(&replaceValue, &text)) return;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = i + 1 < text.size() && text[i] == '$' ? text[i + 1] : '\0';
      if (c == '$') r += '$';
      else if (c == '&') r += p;
      else if (c == '\'') r += s.substr(at + p.size());
      else if (c == '`') r += s.substr(0, at);
      else {
        r += text[i];
        continue;
      }
      ++i;
    }
  }
  SetText(result, s.substr(0, at) + r + s.substr(at + p.size()));
}

// Byte by byte over the UTF-8 texts, as unsigned bytes.
ROUTINE(StringLocaleCompare) {
  (void)other;
  const RValue receiver = StringReceiver(self), that = Arg(argc, args, 0);
  std::string a, b;
  if (!TextOf(&receiver, &a) || !TextOf(&that, &b)) return;
  const int c = a.compare(b);  // char_traits<char> compares as unsigned char
  SetReal(result, c < 0 ? -1 : c > 0 ? 1 : 0);
}

// White space for trim: 9, 10, 12, 13, 32, 160, U+2028 and U+2029.
ROUTINE(StringTrim) {
  UNUSED_ROUTINE_ARGS;
  std::u16string s;
  if (!ThisTextChecked(self, &s)) return;
  auto white = [](char16_t c) {
    return c == 9 || c == 10 || c == 12 || c == 13 || c == 32 || c == 160 || c == 0x2028 || c == 0x2029;
  };
  size_t a = 0, b = s.size();
  while (a < b && white(s[a])) ++a;
  while (b > a && white(s[b - 1])) --b;
  SetText(result, FromUtf16(s.substr(a, b - a)));
}

// ---- Number and Boolean ----

ROUTINE(NumberCall) {
  (void)self, (void)other;
  double d = 0;
  if (argc > 0 && ToNumber(&d, &args[0]) != 0) {
    // A value with no number (an object whose valueOf and toString give
    // objects): the TypeError, or the exception its conversion raised.
    if (!Pending()) ThrowTypeError("Could not convert to a number");
    return;
  }
  SetReal(result, d);
}
// new Number(x): a value with no number is the TypeError, as for the call;
// an exception its conversion raised travels on. No object is made then.
ROUTINE(NumberConstruct) {
  (void)self, (void)other;
  double d = 0;
  if (argc > 0 && ToNumber(&d, &args[0]) != 0) {
    if (!Pending()) ThrowTypeError("NoMessage");
    return;
  }
  const RValue v = MakeReal(d);
  SetObject(result, ToObject(&v));
}
// The number of a Number object receiver. Only an object of class "Number"
// has one: a Date also keeps a number as its primitive value, and is refused.
double ThisNumberFor(CInstance* self, const char* failure) {
  VXObjectBase* o = ThisObject(self);
  double d = std::nan("");
  const RValue* p = o && std::strcmp(ClassOf(o), "Number") == 0 ? OwnProperty(o, "[[PrimitiveValue]]") : nullptr;
  if (p) ToNumber(&d, p);
  else ThrowTypeError(failure);
  return d;
}
ROUTINE(NumberProtoToString) {
  (void)other;
  const double d = ThisNumberFor(self,
                                 "Cannot use Number.prototype.toString on an object which is not of type Number.");
  if (Pending()) return;
  const RValue r = Arg(argc, args, 0);
  const double radix = argc == 1 && r.Kind() != KIND_UNDEFINED ? ToIntegerOr(&r, 10) : 10;
  if (radix == 10) return SetText(result, NumberToString(d));
  // A radix given is checked first, whatever the number. The integer is taken
  // as a 32-bit value the way every double-to-int conversion of the runner
  // takes one: a radix outside the int32 range becomes INT_MIN, not its low 32
  // bits, so comparing the whole double refuses exactly the same radixes.
  if (radix < 2 || radix > 36)
    return ThrowRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
  if (!std::isfinite(d)) return SetText(result, NumberToString(d));
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // The text fits a buffer of 1280 bytes with its closing NUL: the fraction's
  // digits run until the fraction is spent or the buffer is full (a fraction
  // such as 0.1 in radix 3 never ends). The sign belongs to the whole number,
  // fraction included: -2.5 in radix 2 is "-10.1" and -0.5 is "-0.1" (writing
  // the sign of the whole part alone would lose the fraction of a negative
  // number, or its sign when the whole part is 0).
  constexpr size_t kRadixTextMax = 1279;
  double whole = 0;
  double fraction = std::modf(std::fabs(d), &whole);
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[static_cast<int>(std::fmod(whole, radix))]);
    whole = std::floor(whole / radix);
  } while (whole > 0);
  std::string text = (d < 0 ? "-" : "") + digits;
  if (fraction > 0 && text.size() < kRadixTextMax) {
    text += '.';
    while (fraction > 0 && text.size() < kRadixTextMax) {
      fraction *= radix;
      const double digit = std::floor(fraction);
      text += kDigits[static_cast<int>(digit)];
      fraction -= digit;
    }
  }
  SetText(result, text);
}
ROUTINE(NumberToLocaleString) {
  UNUSED_ROUTINE_ARGS;
  const double d = ThisNumberFor(self, "NoMessage");
  if (!Pending()) SetText(result, NumberToString(d));
}
std::string Formatted(const char* format, int digits, double d) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format, digits, d);
  return buf;
}
ROUTINE(NumberToFixed) {
  (void)other;
  const double d = ThisNumberFor(self, "NoMessage");
  if (Pending()) return;
  const RValue f = Arg(argc, args, 0);
  const double digits = ToIntegerOr(&f, 0);
  if (digits < 0 || digits > 20)
    return ThrowRangeError("Number.prototype.toFixed fraction digits should be >= 1 and <= 20");
  if (std::isnan(d)) return SetText(result, "NaN");
  if (std::fabs(d) >= 1e21) return SetText(result, NumberToString(d));
  SetText(result, Formatted("%.*f", static_cast<int>(digits), d));
}
ROUTINE(NumberToExponential) {
  (void)other;
  const double d = ThisNumberFor(self, "NoMessage");
  if (Pending()) return;
  const RValue f = Arg(argc, args, 0);
  const double digits = f.Kind() == KIND_UNDEFINED ? 5 : ToIntegerOr(&f, 5);
  if (digits < 0 || digits > 20) {
    return ThrowRangeError("Number.prototype.toExponential fraction digits should be >= 1 and <= 20");
  }
  if (std::isnan(d)) return SetText(result, "NaN");
  SetText(result, Formatted("%.*e", static_cast<int>(digits), d));
}
ROUTINE(NumberToPrecision) {
  (void)other;
  const double d = ThisNumberFor(self, "NoMessage");
  if (Pending()) return;
  if (std::isnan(d)) return SetText(result, "NaN");
  const RValue f = Arg(argc, args, 0);
  if (f.Kind() == KIND_UNDEFINED) return SetText(result, NumberToString(d));
  const double p = ToIntegerOr(&f, 0);
  if (p < 1 || p > 20) return ThrowRangeError("Number.prototype.toPrecision fraction digits should be > 1 and <= 20");
  std::string text = Formatted("%.*g", static_cast<int>(p), d);
  if (text.size() < static_cast<size_t>(p) && text.find('.') == std::string::npos) {
    text = Formatted("%.*f", static_cast<int>(p) - static_cast<int>(text.size()), d);
  }
  SetText(result, text);
}
ROUTINE(NumberValueOf) {
  UNUSED_ROUTINE_ARGS;
  const double d = ThisNumberFor(self, "NoMessage");
  if (!Pending()) SetReal(result, d);
}
ROUTINE(BooleanCall) {
  (void)self, (void)other;
  SetBool(result, argc > 0 && ToBoolean(&args[0]));
}
ROUTINE(BooleanConstruct) {
  (void)self, (void)other;
  const RValue b = MakeBool(argc > 0 && ToBoolean(&args[0]));
  SetObject(result, ToObject(&b));
}
// The primitive value of a Boolean object receiver: false (with the TypeError
// `wrongClass` raised) when the receiver is no Boolean object, null in *value
// when it holds none.
bool BooleanReceiver(CInstance* self, const char* wrongClass, const RValue** value) {
  VXObjectBase* o = ThisObject(self);
  if (!o || std::strcmp(ClassOf(o), "Boolean") != 0) {
    ThrowTypeError(wrongClass);
    return false;
  }
  *value = OwnProperty(o, "[[PrimitiveValue]]");
  return true;
}
ROUTINE(BooleanToString) {
  UNUSED_ROUTINE_ARGS;
  const RValue* p = nullptr;
  if (!BooleanReceiver(self, "Boolean.toString : object is not a Boolean", &p)) return;
  SetText(result, !p ? "unknown-bool" : p->real == 0 ? "false" : "true");
}
ROUTINE(BooleanValueOf) {
  UNUSED_ROUTINE_ARGS;
  const RValue* p = nullptr;
  if (!BooleanReceiver(self, "Boolean.valueOf : object is not a Boolean", &p) || !p) return;
  SetBool(result, p->v64 != 0);
}

// ---- Math ----

// An argument of the Math functions: converted to a number, NaN and the
// infinities read as 0. A conversion that fails raises TypeError "NoMessage";
// false then, and on an exception already under way.
bool MathArg(RValue* args, int i, double* out) {
  double d = 0;
  const int status = ToNumber(&d, &args[i]);
  if (status == 1) ThrowTypeError("NoMessage");
  if (status != 0) return false;
  *out = std::isfinite(d) ? d : 0;
  return true;
}
template <double (*F)(double)>
ROUTINE(MathUnary) {
  (void)self, (void)other;
  double v = 0;
  if (argc < 1) return SetReal(result, std::nan(""));
  if (MathArg(args, 0, &v)) SetReal(result, F(v));
}
// The nearest whole number, a half to the even one, as a 32-bit integer
// holds it (a number outside that range gives its smallest value; an
// integer has no -0, so -0.4 rounds to +0).
double Round(double d) {
  const double r = std::nearbyint(d);
  return r >= -2147483648.0 && r <= 2147483647.0 ? static_cast<double>(static_cast<int32_t>(r)) : -2147483648.0;
}
bool IsOddWhole(double d) { return std::fmod(d, 2.0) == 1.0 || std::fmod(d, 2.0) == -1.0; }
double Power(double x, double y) {
  if (y == 0) return 1;
  const double inf = std::numeric_limits<double>::infinity();
  if (x != 0) return !std::signbit(x) || std::trunc(y) == y ? std::pow(x, y) : std::nan("");
  if (!std::signbit(x)) return y > 0 ? 0.0 : inf;
  if (y > 0) return IsOddWhole(y) ? -0.0 : 0.0;
  return IsOddWhole(y) ? -inf : inf;
}
ROUTINE(MathPow) {
  (void)self, (void)other;
  double x = 0, y = 0;
  if (argc < 2) return SetReal(result, std::nan(""));
  if (MathArg(args, 1, &y) && MathArg(args, 0, &x)) SetReal(result, Power(x, y));
}
ROUTINE(MathAtan2) {
  (void)self, (void)other;
  double y = 0, x = 0;
  if (argc < 2) return SetReal(result, std::nan(""));
  if (MathArg(args, 0, &y) && MathArg(args, 1, &x)) SetReal(result, std::atan2(y, x));
}
template <bool kMax>
ROUTINE(MathMinMax) {
  (void)self, (void)other;
  double best = kMax ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  for (int i = 0; i < argc; ++i) {
    double d = 0;
    if (!MathArg(args, i, &d)) return;
    if (kMax ? d > best : d < best) best = d;
  }
  SetReal(result, best);
}
// The C generator's next value over its largest, 32767: 0 and 1 both occur.
ROUTINE(MathRandom) {
  UNUSED_ROUTINE_ARGS;
  SetReal(result, CRand_Next() / static_cast<double>(kCRandMax));
}

// ---- errors ----

// The error constructors, one per kind: with new and without. The message is
// the first argument, a string (read with the string reader: an object gives
// no text, any other kind is that reader's runtime error).
template <int kKind>
ROUTINE(ErrorConstruct) {
  (void)self, (void)other;
  const char* message = argc > 0 ? VXGetString(args, 0) : nullptr;
  SetObject(result, NewError(kKind, message));
}
const BuiltinRoutine kErrorConstructors[7] = {ErrorConstruct<0>, ErrorConstruct<1>, ErrorConstruct<2>,
                                              ErrorConstruct<3>, ErrorConstruct<4>, ErrorConstruct<5>,
                                              ErrorConstruct<6>};
// Only an error object has the text; its name and message are read as texts
// as they are (an absent one reads "undefined").
ROUTINE(ErrorToString) {
  UNUSED_ROUTINE_ARGS;
  VXObjectBase* o = ThisObject(self);
  if (!o || std::strcmp(ClassOf(o), "Error") != 0) return ThrowTypeError("NoMessage");
  // The name is read and made a text before the message is read: a getter
  // or a toString of either sees the other's work in that order, and an
  // exception from the name leaves the message unread.
  const auto textOf = [o](const char* property, std::string* out) {
    RValue v = MakeUndefined();
    if (Get(o, property, &v)) *out = Text(&v);
    RValue_Free(&v);
    return !Pending();
  };
  std::string n, m;
  if (!textOf("name", &n) || !textOf("message", &m)) return;
  SetText(result, n.empty() ? m : m.empty() ? n : n + ": " + m);
}

// ---- JSON ----

// JSON.stringify: an object is its own enumerable properties (not its
// prototypes'), each converted as json_encode converts values (numbers of
// every kind, booleans included, as its reals); the text is json-c's, as
// json_encode writes it. Script objects, which json_encode would write as
// null, are converted as the object itself is (so an array is the object of
// its elements by index). Nesting past the limit is null.
constexpr int kMaxJsonDepth = 64;

json_object* JsonOfValue(const RValue* v, int depth);

json_object* JsonOfObject(VXObjectBase* o, int depth) {
  json_object* out = json_object_new_object();
  std::vector<std::string> names;
  EnumerableNames(o, false, &names);
  for (const std::string& name : names) {
    // Read as a script reads it: an accessor gives its getter's value, which
    // the raw property (the accessor record) would turn into null.
    RValue value = MakeUndefined();
    const bool read = Get(o, name.c_str(), &value);
    if (read) json_object_object_add(out, name.c_str(), JsonOfValue(&value, depth + 1));
    RValue_Free(&value);
    if (!read || Pending()) break;
  }
  return out;
}

json_object* JsonOfValue(const RValue* v, int depth) {
  if (depth > kMaxJsonDepth) return nullptr;
  switch (v->Kind()) {
    case KIND_OBJECT: return v->obj ? JsonOfObject(v->obj, depth) : nullptr;
    case KIND_UNDEFINED:
    case KIND_NULL:
    case KIND_UNSET: return nullptr;
    default: return JSON_FromRValue(v);
  }
}

}  // namespace

// JSON.stringify, which the JSON object holds beside parse (js_extras.cpp).
ROUTINE(JsonStringify) {
  (void)self, (void)other;
  const RValue v = Arg(argc, args, 0);
  if (v.Kind() == KIND_UNDEFINED || v.Kind() == KIND_UNSET) {
    RValue_Free(result);
    *result = MakeUndefined();
    return;
  }
  json_object* json = JsonOfValue(&v, 0);
  if (Pending()) {
    json_object_put(json);
    return;
  }
  SetText(result, json_object_to_json_string_ext(json, JSON_C_TO_STRING_SPACED));
  json_object_put(json);
}

#undef ROUTINE

void InitLibrary(VXObjectBase* global) {
  Realm& r = R();
  r.objectProto = NewObject(nullptr, "Object");
  // The end of every prototype chain; its link is writable and configurable.
  Define(r.objectProto, "[[Prototype]]", ObjectValue(nullptr), kMethodAttributes);
  r.functionProto = NewObject(r.objectProto, "[[Function]]");
  Define(r.functionProto, "[[Call_Cpp]]", MakePtr(reinterpret_cast<void*>(FunctionPrototypeCall)), 0);
  Define(r.functionProto, "length", MakeReal(0), 0);
  Define(global, "[[Prototype]]", ObjectValue(r.objectProto), 0);
  RValue cls = MakeUndefined();
  RValue_SetString(&cls, "Object");
  Define(global, "[[Class]]", cls, 0);
  RValue_Free(&cls);
  Define(global, "[[Extensible]]", MakeReal(1), 0);

  Define(global, "undefined", MakeUndefined(), 0);
  // NaN with every mantissa bit set, the pattern its bytes keep in buffers.
  Define(global, "NaN", MakeReal(std::bit_cast<double>(0x7FFFFFFFFFFFFFFFull)), 0);
  Define(global, "Infinity", MakeReal(std::numeric_limits<double>::infinity()), 0);
  Method(global, "isNaN", GlobalIsNaN, 0);
  Method(global, "isFinite", GlobalIsFinite, 0);
  Method(global, "parseInt", GlobalParseInt, 0);
  Method(global, "parseFloat", GlobalParseFloat, 0);
  for (const char* name : {"decodeURI", "decodeURIComponent", "encodeURI", "encodeURIComponent"})
    Method(global, name, Unimplemented, 0);
  r.runnerGlobals = NewObject(r.objectProto, "Object");
  Define(global, "kw", ObjectValue(r.runnerGlobals), kEnumerable);
  Define(global, "global", ObjectValue(global), kEnumerable);

  // Object and Function.
  VXObjectBase* object = Constructor(global, "Object", ObjectCall, ObjectConstruct, 1, r.objectProto,
                                     kMethodAttributes);
  // Object.prototype's own link is a method-like property, unlike the others.
  Define(r.objectProto, "constructor", ObjectValue(object), kMethodAttributes);
  Method(r.objectProto, "toString", ObjectToString, 0);
  Method(r.objectProto, "toLocaleString", ObjectToLocaleString, 0);
  Method(r.objectProto, "valueOf", ObjectValueOf, 0);
  Method(r.objectProto, "hasOwnProperty", ObjectHasOwnProperty, 0);
  Method(r.objectProto, "isPrototypeOf", ObjectIsPrototypeOf, 0);
  Method(r.objectProto, "propertyIsEnumerable", ObjectPropertyIsEnumerable, 0);
  // The ordinary object operations, hidden and fixed.
  Define(r.objectProto, "[[GetOwnProperty]]", MakePtr(reinterpret_cast<void*>(&OwnProperty)), 0);
  Define(r.objectProto, "[[DefineOwnProperty]]", MakePtr(reinterpret_cast<void*>(&OrdinaryDefineOwnProperty)), 0);
  Define(r.objectProto, "[[Delete]]", MakePtr(reinterpret_cast<void*>(&Delete)), 0);
  Method(object, "getPrototypeOf", ObjectGetPrototypeOf, 1);
  Method(object, "getOwnPropertyDescriptor", ObjectGetOwnPropertyDescriptor, 2);
  Method(object, "getOwnPropertyNames", ObjectGetOwnPropertyNames, 1);
  Method(object, "create", ObjectCreate, 2);
  Method(object, "defineProperty", ObjectDefineProperty, 3);
  Method(object, "defineProperties", ObjectDefineProperties, 2);
  Method(object, "seal", ObjectLock<kConfigurable>, 1);
  Method(object, "freeze", ObjectLock<kConfigurable | kWritable>, 1);
  Method(object, "preventExtensions", ObjectLock<0>, 1);
  Method(object, "isSealed", ObjectIsLocked<kConfigurable>, 1);
  Method(object, "isFrozen", ObjectIsLocked<kConfigurable | kWritable>, 1);
  Method(object, "isExtensible", ObjectIsExtensibleRoutine, 1);
  Method(object, "keys", ObjectKeys, 1);
  Constructor(global, "Function", FunctionStub, FunctionStub, 0, r.functionProto, kMethodAttributes);
  Method(r.functionProto, "toString", FunctionToString, 0);
  Method(r.functionProto, "apply", FunctionApply, 1);
  Method(r.functionProto, "call", FunctionCallMethod, 1);
  Method(r.functionProto, "bind", Unimplemented, 0);

  // Array.
  r.arrayProto = NewObject(r.objectProto, "[[Array]]");
  VXObjectBase* array = Constructor(global, "Array", ArrayConstruct, ArrayConstruct, 0, r.arrayProto, 0);
  Define(array, "isArray", ObjectValue(NewNativeFunction(ArrayIsArray, 0)), 0);
  Define(r.arrayProto, "[[LengthGet]]", ObjectValue(NewNativeFunction(ArrayGetLength, 0)), 0);
  Define(r.arrayProto, "[[LengthSet]]", ObjectValue(NewNativeFunction(ArraySetLengthRoutine, 1)), 0);
  struct {
    const char* name;
    BuiltinRoutine routine;
    int32_t length;
  } arrayMethods[] = {{"toString", ArrayToString, 0},
                      {"toLocaleString", ArrayToLocaleString, 0},
                      {"concat", ArrayConcat, 1},
                      {"join", ArrayJoin, 0},
                      {"pop", ArrayPop, 0},
                      {"push", ArrayPush, 1},
                      {"reverse", ArrayReverse, 0},
                      {"shift", ArrayShift, 0},
                      {"slice", ArraySlice, 2},
                      {"sort", ArraySort, 1},
                      {"splice", ArraySplice, 2},
                      {"unshift", ArrayUnshift, 1},
                      {"indexOf", ArrayIndexOf, 1},
                      {"lastIndexOf", ArrayLastIndexOf, 1},
                      {"every", ArrayEach<Each::kEvery>, 1},
                      {"some", ArrayEach<Each::kSome>, 1},
                      {"forEach", ArrayEach<Each::kForEach>, 1},
                      {"map", ArrayEach<Each::kMap>, 1},
                      {"filter", ArrayEach<Each::kFilter>, 1},
                      {"reduce", ArrayReduce<false>, 1},
                      {"reduceRight", ArrayReduce<true>, 1}};
  for (const auto& m : arrayMethods) Method(r.arrayProto, m.name, m.routine, m.length);

  // String: the prototype's methods, its "length" and its own (empty) text,
  // then the constructor.
  r.stringProto = NewObject(r.objectProto, "[[String]]");
  struct {
    const char* name;
    BuiltinRoutine routine;
    int32_t length;
  } stringMethods[] = {{"toString", StringToString, 0},
                       {"valueOf", StringToString, 0},
                       {"charAt", StringCharAt, 1},
                       {"charCodeAt", StringCharCodeAt, 1},
                       {"concat", StringConcat, 1},
                       {"indexOf", StringIndexOf, 1},
                       {"lastIndexOf", StringLastIndexOf, 1},
                       {"localeCompare", StringLocaleCompare, 1},
                       {"match", Unimplemented, 1},
                       {"replace", StringReplace, 1},
                       {"search", Unimplemented, 1},
                       {"slice", StringSlice, 2},
                       {"split", StringSplit, 2},
                       {"substring", StringSubstring, 2},
                       {"toLowerCase", StringToLowerCase, 0},
                       {"toLocaleLowerCase", Unimplemented, 0},
                       {"toUpperCase", StringToUpperCase, 0},
                       {"toLocaleUpperCase", Unimplemented, 0},
                       {"trim", StringTrim, 0}};
  for (const auto& m : stringMethods) Method(r.stringProto, m.name, m.routine, m.length);
  Define(r.stringProto, "length", MakeReal(0), 0);
  {
    RValue empty = MakeUndefined();
    SetText(&empty, "");
    Define(r.stringProto, "[[PrimitiveValue]]", empty, 0);
    RValue_Free(&empty);
  }
  VXObjectBase* string = Constructor(global, "String", StringCall, StringConstruct, 1, r.stringProto, 0);
  Define(string, "fromCharCode", ObjectValue(NewNativeFunction(StringFromCharCode, 1)), 0);

  // Math.
  // Math: every property is read-only and hidden, the functions have length 0.
  VXObjectBase* math = NewObject(r.objectProto, "Math");
  Define(global, "Math", ObjectValue(math), 0);
  const struct {
    const char* name;
    double value;
  } constants[] = {{"PI", M_PI},       {"E", M_E},           {"LN2", M_LN2},     {"LN10", M_LN10},
                   {"LOG2E", M_LOG2E}, {"LOG10E", M_LOG10E}, {"SQRT2", M_SQRT2}, {"SQRT1_2", M_SQRT1_2}};
  for (const auto& c : constants) Define(math, c.name, MakeReal(c.value), 0);
  const struct {
    const char* name;
    BuiltinRoutine routine;
  } mathFunctions[] = {{"abs", MathUnary<std::fabs>},
                       {"acos", MathUnary<std::acos>},
                       {"asin", MathUnary<std::asin>},
                       {"atan", MathUnary<std::atan>},
                       {"atan2", MathAtan2},
                       {"ceil", MathUnary<std::ceil>},
                       {"cos", MathUnary<std::cos>},
                       {"exp", MathUnary<std::exp>},
                       {"floor", MathUnary<std::floor>},
                       {"log", MathUnary<std::log>},
                       {"max", MathMinMax<true>},
                       {"min", MathMinMax<false>},
                       {"pow", MathPow},
                       {"random", MathRandom},
                       {"round", MathUnary<Round>},
                       {"sin", MathUnary<std::sin>},
                       {"sqrt", MathUnary<std::sqrt>},
                       {"tan", MathUnary<std::tan>}};
  for (const auto& f : mathFunctions) Define(math, f.name, ObjectValue(NewNativeFunction(f.routine, 0)), 0);

  // Boolean.
  r.booleanProto = NewObject(r.objectProto, "Boolean");
  Define(r.booleanProto, "[[PrimitiveValue]]", MakeBool(false), 0);
  Constructor(global, "Boolean", BooleanCall, BooleanConstruct, 0, r.booleanProto, kMethodAttributes);
  Define(r.booleanProto, "toString", ObjectValue(NewNativeFunction(BooleanToString, 0)), 0);
  Define(r.booleanProto, "valueOf", ObjectValue(NewNativeFunction(BooleanValueOf, 0)), 0);
  // The error kinds.
  for (int k = 0; k < 7; ++k) {
    VXObjectBase* proto = NewObject(k == 0 ? r.objectProto : r.errorProtos[0], "Error");
    r.errorProtos[k] = proto;
    RValue name = MakeUndefined();
    RValue_SetString(&name, kErrorNames[k]);
    Define(proto, "name", name, 0);
    RValue_Free(&name);
    RValue empty = MakeUndefined();
    RValue_SetString(&empty, "");
    Define(proto, "message", empty, 0);
    RValue_Free(&empty);
    // Each kind has a toString of its own.
    Define(proto, "toString", ObjectValue(NewNativeFunction(ErrorToString, 0)), 0);
    Constructor(global, kErrorNames[k], kErrorConstructors[k], kErrorConstructors[k], 1, proto, kMethodAttributes);
  }
  r.errorProto = r.errorProtos[0];

  // Number, after the error kinds.
  r.numberProto = NewObject(r.objectProto, "Number");
  Define(r.numberProto, "[[PrimitiveValue]]", MakeReal(0), 0);
  VXObjectBase* number = Constructor(global, "Number", NumberCall, NumberConstruct, 0, r.numberProto,
                                     kMethodAttributes);
  Define(number, "MAX_VALUE", MakeReal(std::numeric_limits<double>::max()), 0);
  Define(number, "MIN_VALUE", MakeReal(std::numeric_limits<double>::denorm_min()), 0);
  Define(number, "NaN", MakeReal(std::bit_cast<double>(0x7FFFFFFFFFFFFFFFull)), 0);
  Define(number, "NEGATIVE_INFINITY", MakeReal(-std::numeric_limits<double>::infinity()), 0);
  Define(number, "POSITIVE_INFINITY", MakeReal(std::numeric_limits<double>::infinity()), 0);
  // The Number constructor's own prototype is the Object prototype, not the
  // Function prototype.
  Define(number, "[[Prototype]]", ObjectValue(r.objectProto), 0);
  Method(r.numberProto, "toString", NumberProtoToString, 0);
  Method(r.numberProto, "toLocaleString", NumberToLocaleString, 0);
  Method(r.numberProto, "toFixed", NumberToFixed, 1);
  Method(r.numberProto, "toExponential", NumberToExponential, 1);
  Method(r.numberProto, "toPrecision", NumberToPrecision, 1);
  Method(r.numberProto, "valueOf", NumberValueOf, 0);
}

}  // namespace js
