// The script value (RValue) and its reference-counted strings and arrays.
//
// A value is 16 bytes and trivially copyable: the call bridge and the
// containers move values bytewise, so a value has no RAII copy semantics.
// Ownership is explicit: RValue_Copy shares a string or array record (one more
// reference), RValue_Free drops it, and a released value is made undefined.
#pragma once

#include <cstdint>
#include <type_traits>

struct RefString;
struct RefArray;
class VXObjectBase;

enum ValueKind : uint32_t {
  KIND_REAL = 0,
  KIND_STRING = 1,
  KIND_ARRAY = 2,
  KIND_PTR = 3,
  KIND_VEC3 = 4,
  KIND_UNDEFINED = 5,
  KIND_OBJECT = 6,
  KIND_INT32 = 7,
  KIND_VEC4 = 8,
  KIND_MATRIX = 9,
  KIND_INT64 = 10,
  KIND_JSOBJECT = 11,  // belongs to the script object model
  KIND_NULL = 12,
  KIND_BOOL = 13,
  KIND_ITERATOR = 14,
  KIND_UNSET = 0xFFFFFF,
};

inline constexpr uint32_t KIND_MASK = 0x00FFFFFF;
// Flag bit: the pointer payload is owned by the value (deleted on release).
inline constexpr uint32_t VALUE_FLAG_OWNS_POINTER = 8;
// The index meaning "the whole value, no element".
inline constexpr int32_t ARRAY_INDEX_NONE = static_cast<int32_t>(0x80000000u);
// Two-index accesses pass row * ARRAY_ROW_STRIDE + column.
inline constexpr int32_t ARRAY_ROW_STRIDE = 32000;

// Base of objects a KIND_PTR value may own (flag 8): released through the
// virtual destructor.
class OwnedPointee {
 public:
  virtual ~OwnedPointee() = default;
};

struct RValue {
  union {
    double real;
    int32_t v32;
    int64_t v64;
    void* ptr;
    RefString* str;
    RefArray* arr;
    VXObjectBase* obj;
  };
  uint32_t flags;
  uint32_t kind;  // low 24 bits: ValueKind

  uint32_t Kind() const { return kind & KIND_MASK; }
};
static_assert(sizeof(RValue) == 16);
static_assert(std::is_trivially_copyable_v<RValue>);
static_assert(std::is_standard_layout_v<RValue>);

struct RefString {
  char* text;  // MemoryManager block, zero-terminated UTF-8; may be null
  int32_t references;
  uint32_t length;  // bytes, 0 for a null text

  static void Release(RefString* s);
};
// The name the runner's modules use for RefString::Release.
inline void RefString_Release(RefString* s) { RefString::Release(s); }

struct ArrayRow {
  int32_t length;
  RValue* items;  // MemoryManager block of `length` values
};

struct RefArray {
  int32_t references;
  ArrayRow* rows;  // MemoryManager block of rowCount rows
  RValue* owner;   // the value that may change the shared record in place
  uint32_t visitStamp;
  int32_t rowCount;
};

// Filled by a failed element read or write (runner paths), read by callers
// that report it.
struct ArrayErrorRecord {
  uint8_t failed;
  int32_t row;
  int32_t column;
  int32_t rowCount;
  int32_t rowLength;  // -1 when the row is missing
};
extern ArrayErrorRecord g_ArrayError;

// ---- construction helpers (inline, no release of a previous payload) ----
inline RValue MakeReal(double d) {
  RValue v;
  v.real = d;
  v.flags = 0;
  v.kind = KIND_REAL;
  return v;
}
inline RValue MakeUndefined() {
  RValue v;
  v.v64 = 0;
  v.flags = 0;
  v.kind = KIND_UNDEFINED;
  return v;
}
inline RValue MakeUnset() {
  RValue v;
  v.v64 = 0;
  v.flags = 0;
  v.kind = KIND_UNSET;
  return v;
}
inline RValue MakeInt32(int32_t i) {
  RValue v;
  v.v64 = 0;
  v.v32 = i;
  v.flags = 0;
  v.kind = KIND_INT32;
  return v;
}
inline RValue MakeInt64(int64_t i) {
  RValue v;
  v.v64 = i;
  v.flags = 0;
  v.kind = KIND_INT64;
  return v;
}
inline RValue MakeBool(bool b) {
  RValue v;
  v.real = b ? 1.0 : 0.0;
  v.flags = 0;
  v.kind = KIND_BOOL;
  return v;
}
inline RValue MakePtr(void* p) {
  RValue v;
  v.ptr = p;
  v.flags = 0;
  v.kind = KIND_PTR;
  return v;
}

// ---- values (release, copy, strings) ----
// Releases a string, array or owned pointer payload (RValue_Free's work).
void RValue_FreePayload(RValue* v);
// Releases the payload by kind; does not change the kind (callers set the
// value to undefined afterwards, or use RValue_Release which does both).
// Only strings, arrays and pointers hold anything to release.
inline void RValue_Free(RValue* v) {
  const uint32_t kind = v->Kind();
  if (kind >= KIND_STRING && kind <= KIND_PTR) RValue_FreePayload(v);
}
// RValue_Free then undefined.
void RValue_Release(RValue* v);
// The assignment used everywhere: release dst, copy kind, flags and payload,
// sharing string and array records.
// A copy of a KIND_PTR value never owns the pointee: flag 8 stays with the
// holder it was given to, so the pointee is deleted exactly once.
void RValue_Copy(RValue* dst, const RValue* src);
void RValue_SetString(RValue* v, const char* text);
void RValue_InitString(RValue* v, const char* text);
// Same as RValue_SetString for a text of a known byte length (may hold 0 bytes).
void RValue_SetStringLen(RValue* v, const char* text, uint32_t length);
const char* RValue_GetText(const RValue* v);
// Makes v a KIND_OBJECT holding a new script object. Defined by the script
// object model (the object base of the instance subsystem), not by the core.
void RValue_NewObject(RValue* v);

// ---- text blocks (MemoryManager blocks the caller releases) ----
char* String_Duplicate(const char* text);
char* String_DuplicateLen(const char* text, uint32_t* outLength);
char* String_Concat(const char* a, const char* b);

// ---- arrays ----
RefArray* RefArray_Create(RValue* owner);
RefArray* RefArray_Clone(RefArray* src, RValue* newOwner);
bool RValue_GetElement(RValue* dst, RValue* src, int32_t index);
void RValue_SetElement(RValue* dst, const RValue* src, int32_t index);
void RefArray_SetElement(RValue* arrayValue, const RValue* src, int32_t index);
// The write path of compiled code: makes v an array it may change (growing
// it) and returns the element to assign to. A negative row or column raises
// the out-of-bounds error and returns a scratch slot, so that a store through
// the result (when errors are suppressed) lands nowhere.
RValue* RValue_GetElementForWrite(RValue* v, int32_t index);
// The read path of compiled code: the element itself, no copy. A non-array
// raises an error and gives v; an index out of bounds raises an error and
// gives a scratch slot holding undefined.
RValue* RValue_ArrayGet(RValue* v, int32_t index);

// ---- arithmetic (Part of the value operators; see value_ops.cpp) ----
// The tolerance of number comparisons: at least 0 and below kMathEpsilonBound
// (math_set_epsilon refuses any other), so two numbers that far apart or
// further compare without it.
extern double MathEpsilon;
inline constexpr double kMathEpsilonBound = 1.0;

void RValue_AddInt(RValue* result, const RValue* a, int32_t b);
void RValue_AddValue(RValue* result, const RValue* a, const RValue* b);
void RValue_AddRealValue(RValue* result, double a, const RValue* b);
void RValue_SubValue(RValue* result, const RValue* a, const RValue* b);
void RValue_SubInt(RValue* result, const RValue* a, int32_t b);
void RValue_SubReal(RValue* result, const RValue* a, double b);
void RValue_SubRealValue(RValue* result, double a, const RValue* b);
void RValue_MulRealValue(RValue* result, double a, const RValue* b);
void RValue_MulIntValue(RValue* result, int32_t a, const RValue* b);
void RValue_DivRealValue(RValue* result, double a, const RValue* b);
void RValue_MulAssignValue(RValue* result, const RValue* a, const RValue* b);
void RValue_MulAssignInt(RValue* result, const RValue* a, int32_t b);
void RValue_MulAssignReal(RValue* result, const RValue* a, double b);
void RValue_MulAssignFloat(RValue* result, const RValue* a, float b);
void RValue_DivAssignReal(RValue* result, const RValue* a, double b);
void RValue_DivAssignValue(RValue* result, const RValue* a, const RValue* b);

// ---- comparison, equality, hashing ----
int VXCompareVal(const RValue* a, const RValue* b, double epsilon);
bool RValue_Equal(const RValue* a, const RValue* b);
uint32_t RValue_Hash(const RValue* v);

// ---- conversions ----
// Conversion errors name the built-in being called ("%s argument incorrect
// type"), the entry the call bridge has current; "<unknown>" outside a call.

double RValue_ToReal(const RValue* v);
int32_t RValue_ToInt32(const RValue* v);
int64_t RValue_ToInt64(const RValue* v);

// ---- text form ----
// Texts of values:
//   real: "NaN"; a whole number that fits 64 bits with "%lld"; else "%.2f".
//   string: its text. undefined: "undefined". int32 "%d", int64 "%lld",
//   bool "0" or "1", pointer "%p", object "null" without an object.
//   array: "{ " + per row "{ " elements joined by "," " }, " + " }"; an array
//   that contains itself prints the inner occurrence as "{  }".
// A script object's text comes from the object model, through the
// interpreter's table (Interpreter().objectText, interpreter.h).

// Appends the value's text at *cursor in the MemoryManager block *start of
// *capacity bytes, growing it; the text stays zero-terminated.
void RValue_AppendText(char** cursor, char** start, int32_t* capacity, const RValue* v);
void TextBuffer_Append(char** cursor, char** start, int32_t* capacity, const char* text);

struct TextBuilder {
  char* text;  // MemoryManager block or null
  int32_t capacity;
  int32_t length;
};
void TextBuilder_AppendString(TextBuilder* b, const char* text);
void TextBuilder_AppendValue(TextBuilder* b, const RValue* v);
