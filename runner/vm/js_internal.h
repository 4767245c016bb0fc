// What the object model's source files share: property access, function
// objects and calls, conversions, arrays and the raising of exceptions.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/core/value.h"
#include "runner/world/object_base.h"

class CInstance;

namespace js {

// An internal property's name: three bytes or more, opening with "[[" (the
// name "[[" alone is an ordinary property's). No list, key walk, descriptor
// or own-property test shows an internal property.
inline bool IsInternalName(const char* name) { return name && std::strncmp(name, "[[", 2) == 0 && name[2] != '\0'; }

// Property attributes (the flags word of a property value).
inline constexpr uint32_t kEnumerable = 1, kConfigurable = 2, kWritable = 4;
inline constexpr uint32_t kAllAttributes = 7, kMethodAttributes = 6;
// Record kind of an accessor record (slot 0 getter, slot 1 setter).
inline constexpr int32_t kObjectKindAccessor = 2;

// The well-known objects of a run (null while the object model is off).
struct Realm {
  VXObjectBase* global = nullptr;
  VXObjectBase* objectProto = nullptr;
  VXObjectBase* functionProto = nullptr;
  VXObjectBase* arrayProto = nullptr;
  VXObjectBase* stringProto = nullptr;
  VXObjectBase* numberProto = nullptr;
  VXObjectBase* booleanProto = nullptr;
  VXObjectBase* errorProto = nullptr;
  VXObjectBase* errorProtos[7] = {};
  // "kw": the runner's built-in routines, constants and global variables.
  VXObjectBase* runnerGlobals =
      nullptr;  // Error, EvalError, RangeError, ReferenceError, SyntaxError, TypeError, URIError
};
Realm& R();
extern const char* const kErrorNames[7];

RValue ObjectValue(VXObjectBase* o);
inline bool IsObject(const RValue* v) { return v->Kind() == KIND_OBJECT && v->obj; }
// The object behind a native routine's self (the receiver of a call).
inline VXObjectBase* ThisObject(CInstance* self) { return reinterpret_cast<VXObjectBase*>(self); }
inline CInstance* AsSelf(VXObjectBase* o) { return reinterpret_cast<CInstance*>(o); }

// ---- objects and properties ----
VXObjectBase* NewObject(VXObjectBase* proto, const char* className);
// Defines (or redefines) an own property, whatever its old attributes.
void Define(VXObjectBase* o, const char* name, const RValue& value, uint32_t attributes);
// The own property (null when absent or unset). Plain, uncounted access.
RValue* OwnProperty(VXObjectBase* o, const char* name);
// The own properties a string object holds for its text: its "length" (read
// only, hidden) and a read-only enumerable character for each UTF-16 unit.
// False for any other name, and for an index the script gave a value of its
// own; else the value and its attribute bits.
bool StringObjectOwnProperty(VXObjectBase* o, const char* name, RValue* out, uint32_t* attributes);
// Whether the name is one of a string object's characters or its "length"
// (own properties its text gives, none of them writable).
bool ReadOnlyByText(VXObjectBase* o, const char* name);
// The own properties an array holds in its element store: its "length"
// (writable, configurable, hidden) and each element that is no hole; those
// of an arguments object: each element. False for any other name; else the
// value and its attribute bits.
bool ArrayOwnProperty(VXObjectBase* o, const char* name, RValue* out, uint32_t* attributes);
// Along the prototype chain; holder receives the object it was found on.
RValue* FindProperty(VXObjectBase* o, const char* name, VXObjectBase** holder);
VXObjectBase* PrototypeOf(VXObjectBase* o);
const char* ClassOf(VXObjectBase* o);
bool IsAccessor(const RValue* v);
// Reads a property into out (a counted copy; undefined when absent), running
// getters with the receiver. Returns false when an exception is pending (out
// is then undefined).
bool Get(VXObjectBase* o, const char* name, RValue* out, VXObjectBase* receiver = nullptr);
// An assignment: setters run, read-only properties and non-extensible
// objects refuse silently, array indices and "length" go to the elements.
void Put(VXObjectBase* o, const char* name, const RValue* value);
// Runs the getter (slot 0, into result) or the setter (slot 1, given arg) of
// an accessor property on the receiver; nothing for a half that is missing.
void RunAccessor(const RValue* accessor, int slot, VXObjectBase* receiver, RValue* result, RValue* arg);
// The delete operator on a property; false for a non-configurable one.
// Deletes an own property; false for one that is not configurable, which a
// strict caller also gets a TypeError for (the interpreter deletes sloppily).
bool Delete(VXObjectBase* o, const char* name, bool strict = false);
bool HasProperty(VXObjectBase* o, const char* name);
// The built-in variable an instance answers for a name; null for anything else.
const RBuiltinVar* InstanceBuiltin(VXObjectBase* o, const char* name);

// ---- functions ----
bool IsCallable(const RValue* v);
// A method of the library: callable, never constructible (new on it raises
// "Trying to construct something that isn't a function"), as the runner's
// built-ins reached by name are not either.
VXObjectBase* NewNativeFunction(BuiltinRoutine routine, int32_t length);
// Gives `owner` its "prototype" object: a new plain object whose
// "constructor" is `owner` (both writable and configurable, hidden). Script
// functions construct with it; Boolean and Error objects carry one too.
void GivePrototypeObject(VXObjectBase* owner);
// A runner built-in reached by name from script code. Its routine reads the
// fixed number of arguments its table entry declares, so a call checks the
// count first (NativeArgCountFits), as every other call path does.
VXObjectBase* NewRunnerBuiltinFunction(int32_t id);
// False, after reporting the count, when `function` is a runner built-in
// that takes more than `argc` arguments; true for every other function.
bool NativeArgCountFits(VXObjectBase* function, int32_t argc);
void Method(VXObjectBase* o, const char* name, BuiltinRoutine routine, int32_t length);
// A built-in constructor: bound on the global object as `name` (read-only,
// hidden), with "prototype" = proto (prototypeAttributes) and proto's
// "constructor" link back to it (read-only, hidden).
VXObjectBase* Constructor(VXObjectBase* global, const char* name, BuiltinRoutine call, BuiltinRoutine construct,
                          int32_t length, VXObjectBase* proto, uint32_t prototypeAttributes);
// Calls a function object; 0 done, 2 an exception is pending.
int Call(const RValue* thisValue, RValue* result, VXObjectBase* function, int32_t argc, RValue* args);
// As Call, and 1 when the function had nothing it could run for the call (a
// script without bytecode, a built-in given a count it does not take): the
// callers that name such a call (the Array methods' callbacks) tell it apart.
int CallOrRefuse(const RValue* thisValue, RValue* result, VXObjectBase* function, int32_t argc, RValue* args);

// ---- conversions (0 done, 1 failed, 2 an exception is pending) ----
// The hint: 1 a text, 0, 7 and 10 a number, any other a text for a Date and a
// number for every other object.
int ToPrimitive(RValue* out, const RValue* in, int hint);
int ToNumber(double* out, const RValue* in);
int ToString(RValue* out, const RValue* in);
bool ToBoolean(const RValue* in);
int ToInt32(int32_t* out, const RValue* in);
int ToUint32(uint32_t* out, const RValue* in);
double ToIntegerOr(const RValue* in, double fallback);
VXObjectBase* ToObject(const RValue* in);
std::string NumberToString(double d);
// The text of a value (ToString); empty when an exception is pending.
std::string Text(const RValue* in);
// The text of a value into *out. A value that does not convert raises a
// TypeError with `message`; one whose conversion threw leaves that exception
// in flight. False either way.
bool TextOf(const RValue* v, std::string* out, const char* message = "NoMessage");
bool StrictEquals(const RValue* x, const RValue* y);
// Whether two string values hold the same bytes over their whole length.
bool SameText(const RValue* a, const RValue* b);
// The interpreter's comparisons of script values: r receives a bool value, or
// undefined when a relational comparison meets NaN. An operand that cannot
// become a primitive raises the TypeError here and gives status 1.
int RelationalCompare(RValue* r, const RValue* x, const RValue* y, bool leftFirst);
int AbstractEquality(RValue* r, const RValue* x, const RValue* y);
void SetText(RValue* out, const std::string& text);

// ---- arrays ----
VXObjectBase* NewArray(uint32_t length);
bool IsArray(VXObjectBase* o);
uint32_t ArrayLength(VXObjectBase* o);
// The element (null past the length).
RValue* ArrayElement(VXObjectBase* o, uint32_t index);
// An own property picked by a key value. An array answers a number key
// itself: a whole number below its length reads that element (a reference
// taken), any other number undefined. Every other key is looked for among
// the named properties by value. False when O is no object or holds no such
// named property.
bool GetOwnPropertyByValue(const RValue* object, const RValue* key, RValue* out);
// False (a RangeError raised) when the length passes the limit.
bool ArraySetLength(VXObjectBase* o, uint32_t length);
bool ArraySet(VXObjectBase* o, uint32_t index, const RValue* value);
// A property name in the canonical form of an index ("0", "17", never "01"):
// the elements of string objects.
bool ParseIndex(const char* name, uint32_t* index);
// An index name of arrays and arguments objects: any non-empty run of decimal
// digits, by its decimal value ("01" is element 1). A value past the 32-bit
// range is the largest index, past every element and the length limit.
bool ParseIndexName(const char* name, uint32_t* index);

// ---- strings as UTF-8 and UTF-16 ----
// The code point of the UTF-8 sequence at `p`, as stored (a surrogate half
// or a value past U+10FFFF stays its own value), and `p` past it; U+FFFD for
// a byte that leads no sequence (`p` one byte on) or a sequence cut short
// (`p` at the byte that cut it).
uint32_t ReadStoredSequence(const unsigned char*& p);
// Writes code point `c` (up to 21 bits) to `out` as its UTF-8 sequence.
void AppendUtf8(std::string& out, uint32_t c);
std::u16string ToUtf16(const char* text);
std::string FromUtf16(const std::u16string& text);

// ---- exceptions ----
VXObjectBase* NewError(int kind, const char* message);
void Throw(const RValue* value);
void ThrowError(int kind, const char* message);  // kind: index into kErrorNames
inline void ThrowTypeError(const char* m) { ThrowError(5, m); }
inline void ThrowRangeError(const char* m) { ThrowError(2, m); }
inline void ThrowReferenceError(const char* m) { ThrowError(3, m); }
inline void ThrowSyntaxError(const char* m) { ThrowError(4, m); }
bool Pending();

// ---- the runner's own names ----
// A global built-in variable, a named constant or a built-in routine (as a
// function object) by name; false when the runner has none.
bool RunnerGlobal(const char* name, RValue* out);
// The own property of "kw" that holds a named constant or a built-in
// routine's function object, made on first use; null for any other name.
const RValue* HoldRunnerName(const char* name);
// Whether a built-in variable is one of the game's (global) rather than each
// instance's.
bool IsBuiltinVariableName(const char* name);
// An assignment to a global built-in variable; false when the name is not one.
bool SetRunnerGlobal(const char* name, const RValue* value);

// ---- set-up of the library (js_library.cpp) ----
void InitLibrary(VXObjectBase* global);
// Date, RegExp and JSON (js_extras.cpp), the last of the library's set-up.
void InitExtras(VXObjectBase* global);
// JSON.stringify (js_library.cpp).
void JsonStringify(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Each own property the object stores, enumerable or not, internal ones
// left out: the named fixed slots, then the named list. `visit` gets the
// name and the stored value and returns false to stop the walk.
void ForEachStoredProperty(VXObjectBase* o, const std::function<bool(const std::string&, RValue*)>& visit);
// The for-in walk of an object's enumerable names (own first, then the
// prototypes', each name once); with everyName, the names that are not
// enumerable too.
void EnumerableNames(VXObjectBase* o, bool walkPrototypes, std::vector<std::string>* names, bool everyName = false);

}  // namespace js
