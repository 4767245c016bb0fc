// Value operators, comparison, equality, hashing, conversions and the text
// form.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "runner/core/console.h"
#include "runner/core/core_lifetime.h"
#include "runner/core/digest.h"
#include "runner/core/function_table.h"
#include "runner/core/interpreter.h"
#include "runner/core/memory.h"
#include "runner/core/numeric.h"
#include "runner/core/value.h"

// Read by RValue_Equal; VXCompareVal takes its tolerance as an argument instead.
double MathEpsilon = 1e-10;

namespace {


// Conversion errors name the built-in being called.
const char* CallName() { return g_Call.function ? g_Call.function->name : "<unknown>"; }

// The number arrives by value, so result may be one of the operands it was computed from. result
// must already hold a valid value, because its old payload is released here.
void SetReal(RValue* result, double d) {
  if (result->Kind() < 4) RValue_Free(result);
  *result = MakeReal(d);
}

// Tests the whole kind word, not just the low 24 bits that Kind() returns, so a value with upper
// bits set does not count as real.
bool IsReal(const RValue* v) { return v->kind == KIND_REAL; }

// A value taken as a number by the operators whose right side is not checked:
// numbers by value, a pointer by address, kinds without a payload 0, and the
// record kinds (string, array, object, iterator) NaN rather than their
// pointer bits.
double AsNumber(const RValue* v) {
  switch (v->Kind()) {
    case KIND_REAL:
    case KIND_BOOL: return v->real;
    case KIND_INT32: return v->v32;
    case KIND_INT64: return static_cast<double>(v->v64);
    case KIND_PTR: return static_cast<double>(reinterpret_cast<intptr_t>(v->ptr));
    case KIND_STRING:
    case KIND_ARRAY:
    case KIND_OBJECT:
    case KIND_ITERATOR: return std::numeric_limits<double>::quiet_NaN();
    default: return 0.0;
  }
}

// Takes a freshly concatenated block as the text of a new string record.
void SetConcatenation(RValue* result, const char* a, const char* b) {
  // Joined before result is released, since a or b may be the text result holds. If one text is
  // null the other is duplicated; if both are, the record gets a null text and length 0.
  char* text = String_Concat(a, b);
  RefString* s = new RefString;
  s->text = text;
  s->references = 1;
  s->length = text ? static_cast<uint32_t>(std::strlen(text)) : 0;
  if (result->Kind() < 4) RValue_Free(result);
  result->v64 = 0;
  result->str = s;
  result->flags = 0;
  result->kind = KIND_STRING;
}

}  // namespace


// ---------------------------------------------------------------- operators

void RValue_AddInt(RValue* result, const RValue* a, int32_t b) {
  // Only a real left side is added to. Any other kind is copied to result unchanged, after an
  // error in the case of a string.
  if (IsReal(a)) return SetReal(result, a->real + b);
  if (a->Kind() == KIND_STRING) VXError("unable to add a number to string");
  RValue_Copy(result, a);
}

void RValue_AddValue(RValue* result, const RValue* a, const RValue* b) {
  if (a->Kind() == KIND_STRING) {
    if (b->Kind() == KIND_STRING) return SetConcatenation(result, RValue_GetText(a), RValue_GetText(b));
    VXError("unable to add a number to string");
    return RValue_Copy(result, a);
  }
  // The left side decides the operation and the right side is converted: real 2 plus bool 1 gives
  // 3, while bool 1 plus real 2 is just a copy of the bool.
  if (IsReal(a)) return SetReal(result, a->real + AsNumber(b));
  RValue_Copy(result, a);
}

void RValue_AddRealValue(RValue* result, double a, const RValue* b) { SetReal(result, a + AsNumber(b)); }

void RValue_SubValue(RValue* result, const RValue* a, const RValue* b) {
  // Unlike addition, this does not convert the right side: unless both are real, result becomes a
  // copy of a.
  if (IsReal(a) && IsReal(b)) return SetReal(result, a->real - b->real);
  RValue_Copy(result, a);
}

void RValue_SubInt(RValue* result, const RValue* a, int32_t b) {
  if (IsReal(a)) return SetReal(result, a->real - b);
  RValue_Copy(result, a);
}

void RValue_SubReal(RValue* result, const RValue* a, double b) {
  if (IsReal(a)) return SetReal(result, a->real - b);
  RValue_Copy(result, a);
}

// A right side that is not real leaves a as the result.
void RValue_SubRealValue(RValue* result, double a, const RValue* b) { SetReal(result, IsReal(b) ? a - b->real : a); }

void RValue_MulRealValue(RValue* result, double a, const RValue* b) { SetReal(result, a * AsNumber(b)); }
void RValue_MulIntValue(RValue* result, int32_t a, const RValue* b) { SetReal(result, a * AsNumber(b)); }
// A zero divisor follows floating-point rules and gives an infinity or NaN; kinds that AsNumber
// reads as 0 do the same.
void RValue_DivRealValue(RValue* result, double a, const RValue* b) { SetReal(result, a / AsNumber(b)); }

namespace {

// Shared by the *= forms, which convert their right side to double first. When a is not real,
// result still receives a copy of it after the error.
void MulAssign(RValue* result, const RValue* a, double b) {
  if (IsReal(a)) return SetReal(result, a->real * b);
  VXError("invalid type for *=");
  RValue_Copy(result, a);
}

void DivAssign(RValue* result, const RValue* a, double b) {
  if (IsReal(a)) return SetReal(result, a->real / b);
  VXError("invalid type for /=");
  RValue_Copy(result, a);
}

}  // namespace

void RValue_MulAssignValue(RValue* result, const RValue* a, const RValue* b) { MulAssign(result, a, AsNumber(b)); }
void RValue_MulAssignInt(RValue* result, const RValue* a, int32_t b) { MulAssign(result, a, b); }
void RValue_MulAssignReal(RValue* result, const RValue* a, double b) { MulAssign(result, a, b); }
void RValue_MulAssignFloat(RValue* result, const RValue* a, float b) { MulAssign(result, a, b); }
void RValue_DivAssignReal(RValue* result, const RValue* a, double b) { DivAssign(result, a, b); }
void RValue_DivAssignValue(RValue* result, const RValue* a, const RValue* b) { DivAssign(result, a, AsNumber(b)); }

// ---------------------------------------------------------------- comparison

namespace {

// Names how a pair of kinds is compared. kOther has to stay first: its value 0 is what the
// zero-initialised table holds for each pair that is not set.
enum CompareRule : uint8_t {
  kOther,        // 1
  kNumberPair,   // real or bool with real or bool, in single precision
  kRealInt32,    // real (left) with int32
  kInt32Real,    // int32 (left) with real
  kNumberInt64,  // real or bool (left) with int64
  kInt64Number,  // int64 (left) with real or bool
  kBoolInt32,    // bool (left) with int32
  kInt32Bool,    // int32 (left) with bool
  kIntegers,     // int32 or int64 with int32 or int64
  kStrings,
  kPointers,
};

constexpr int kKindSlots = 16;  // kinds 0..14, then one slot for everything else

// Maps a kind to a table index. KIND_UNSET (0xFFFFFF) and other kinds from 15 up share slot 15, so
// the lookup stays inside the table.
constexpr int Slot(uint32_t kind) { return kind < kKindSlots - 1 ? static_cast<int>(kind) : kKindSlots - 1; }

// Compile-time table with the left kind as row and the right kind as column, letting VXCompareVal
// pick its rule with one lookup.
struct CompareTable {
  CompareRule rule[kKindSlots][kKindSlots] = {};
  constexpr CompareTable() {
    // Fills one direction only. Mixed pairs need an entry for each order, because the rule also
    // says which side is read as which type and so fixes the sign.
    auto set = [this](uint32_t a, uint32_t b, CompareRule r) { rule[Slot(a)][Slot(b)] = r; };
    for (uint32_t a : {KIND_REAL, KIND_BOOL}) {
      for (uint32_t b : {KIND_REAL, KIND_BOOL}) set(a, b, kNumberPair);
      set(a, KIND_INT64, kNumberInt64);
      set(KIND_INT64, a, kInt64Number);
    }
    set(KIND_REAL, KIND_INT32, kRealInt32);
    set(KIND_INT32, KIND_REAL, kInt32Real);
    set(KIND_BOOL, KIND_INT32, kBoolInt32);
    set(KIND_INT32, KIND_BOOL, kInt32Bool);
    for (uint32_t a : {KIND_INT32, KIND_INT64})
      for (uint32_t b : {KIND_INT32, KIND_INT64}) set(a, b, kIntegers);
    set(KIND_STRING, KIND_STRING, kStrings);
    set(KIND_PTR, KIND_PTR, kPointers);
  }
};
constexpr CompareTable kCompare;

// The tolerance test on a difference already rounded to single precision;
// a NaN difference fails every test and gives 1.
int ToleranceSign(float d, double epsilon) {
  // The caller rounds the difference to float, but the test runs in double so that a tolerance
  // such as 1e-10 is not rounded as well.
  double dd = d;
  if (epsilon > std::fabs(dd)) return 0;
  return dd < 0 ? -1 : 1;
}

// The sign of a - b as if the difference were formed without overflow: a
// difference that wraps around would order 2147483647 below -1.
template <typename T>
int Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Widens int32 to 64 bits, so mixed integer pairs compare by value.
int64_t AsInt64(const RValue* v) { return v->Kind() == KIND_INT32 ? v->v32 : v->v64; }

int CompareTexts(const RefString* a, const RefString* b) {
  // A record without text compares as the empty text.
  uint32_t la = a->text ? a->length : 0, lb = b->text ? b->length : 0;
  // Compares bytes up to the shorter length, then lets the length decide: "ab" sorts before "abc".
  // Lengths come from the records, so a zero byte inside a text does not end the comparison.
  int c = std::memcmp(a->text ? a->text : "", b->text ? b->text : "", la < lb ? la : lb);
  if (c == 0) return Sign(la, lb);
  return c < 0 ? -1 : 1;
}

}  // namespace

int VXCompareVal(const RValue* a, const RValue* b, double epsilon) {
  switch (kCompare.rule[Slot(a->Kind())][Slot(b->Kind())]) {
    case kNumberPair: {
      // Both sides are rounded to float before subtracting, so 16777217 and 16777216 both become
      // 16777216 and differ by 0.
      float fa = static_cast<float>(a->real), fb = static_cast<float>(b->real);
      return ToleranceSign(static_cast<float>(static_cast<double>(fa) - fb), epsilon);
    }
    // Here only the int32 is rounded to float first; the real keeps double precision until the
    // difference is formed.
    case kRealInt32: return ToleranceSign(static_cast<float>(a->real - static_cast<float>(b->v32)), epsilon);
    case kInt32Real: return ToleranceSign(static_cast<float>(static_cast<float>(a->v32) - b->real), epsilon);
    // A NaN truncates to the indefinite integer, which must not compare
    // equal to INT64_MIN or INT32_MIN: NaN is never equal to anything.
    case kNumberInt64:
      if (std::isnan(a->real)) return 1;
      // The real side is truncated and epsilon plays no part: 2.7 against int64 2 compares as 2
      // with 2 and gives 0.
      return Sign(Num_TruncToInt64(a->real), b->v64);
    case kInt64Number:
      if (std::isnan(b->real)) return 1;
      return Sign(a->v64, Num_TruncToInt64(b->real));
    case kBoolInt32:
      if (std::isnan(a->real)) return 1;
      return Sign(Num_TruncToInt32(a->real), b->v32);
    case kInt32Bool:
      if (std::isnan(b->real)) return 1;
      return Sign(a->v32, Num_TruncToInt32(b->real));
    case kIntegers: return Sign(AsInt64(a), AsInt64(b));
    case kStrings:
      // A missing record gives 1 even when both are missing, whereas RValue_Equal treats two null
      // records as equal.
      if (!a->str || !b->str) return 1;
      return CompareTexts(a->str, b->str);
    case kPointers: return Sign(reinterpret_cast<uintptr_t>(a->ptr), reinterpret_cast<uintptr_t>(b->ptr));
    case kOther: break;
  }
  // Pairs without a rule give 1 in either order, so a result of 1 does not prove that a sorts
  // after b. Two undefined values end here too.
  return 1;
}

bool RValue_Equal(const RValue* a, const RValue* b) {
  // Kinds must match first: real 1 and int32 1 are unequal here, although VXCompareVal gives 0 for
  // them under a positive epsilon.
  if (a->Kind() != b->Kind()) return false;
  switch (a->Kind()) {
    case KIND_REAL:
    case KIND_BOOL: return std::fabs(a->real - b->real) <= MathEpsilon;
    case KIND_STRING:
      // One shared record needs no byte comparison; this also makes two null records equal.
      if (a->str == b->str) return true;
      if (!a->str || !b->str) return false;
      return CompareTexts(a->str, b->str) == 0;
    case KIND_ARRAY:
      if (a->arr == b->arr) return true;
      if (!a->arr || !b->arr) return false;
      // Arrays are equal by identity of their row block, not by their elements. A clone with rows
      // of its own differs from its source, while two records without rows match.
      return a->arr->rows == b->arr->rows;
    case KIND_PTR:
    case KIND_OBJECT: return a->ptr == b->ptr;
    case KIND_INT32: return a->v32 == b->v32;
    case KIND_INT64: return a->v64 == b->v64;
    case KIND_UNDEFINED: return true;
    // Kinds not listed, such as null and unset, are unequal even to themselves.
    default: return false;
  }
}

uint32_t RValue_Hash(const RValue* v) {
  switch (v->Kind()) {
    case KIND_REAL: return static_cast<uint32_t>(Num_TruncToInt32(v->real));
    case KIND_STRING: return v->str ? CRC32_HashString(v->str->text) : 0;
    // Hashes the address that RValue_Equal compares. Growing the row table can move that block,
    // and the hash changes with it.
    case KIND_ARRAY: return v->arr ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v->arr->rows)) : 0;
    case KIND_UNDEFINED: return 0;
    // Keeps the low 32 bits of the payload. A bool is stored as the double 0.0 or 1.0, whose low
    // halves are both zero, so true and false hash alike.
    default: return static_cast<uint32_t>(v->v64);
  }
}

// ---------------------------------------------------------------- conversions

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An optional 0x prefix, hexadecimal digits up to the first other character
// (a leading blank included: " ff" reads as 0); the low 32 bits of the number.
uint32_t ParseHex32(const char* text) {
  if (!text) return 0;
  const char* p = text;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  uint32_t value = 0;
  for (;; ++p) {
    char c = *p;
    uint32_t digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    // Each digit shifts the earlier ones up by 4 bits: "0x1F" gives 1, then 16 | 15 = 31. Past
    // eight digits the top ones drop out, so "123456789" gives 0x23456789.
    value = (value << 4) | digit;
  }
  return value;
}

// A decimal 64-bit integer; beyond the range it saturates.
int64_t ParseDecimal64(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  bool negative = *p == '-';
  // Blanks and the sign are skipped by hand because from_chars accepts neither leading blanks nor
  // a plus sign.
  if (*p == '+' || *p == '-') ++p;
  const char* end = p;
  while (IsDigit(*end)) ++end;
  // No digits, as in an empty text or a lone sign, reads as 0.
  if (end == p) return 0;
  uint64_t magnitude = 0;
  auto [ptr, ec] = std::from_chars(p, end, magnitude);
  (void)ptr;
  // The negative range reaches one further than the positive one. from_chars leaves magnitude
  // untouched on overflow, so the limit is stored explicitly below.
  const uint64_t limit = negative ? UINT64_C(0x8000000000000000) : UINT64_C(0x7FFFFFFFFFFFFFFF);
  if (ec == std::errc::result_out_of_range || magnitude > limit) magnitude = limit;
  // Negated while unsigned: for magnitude 2^63 the bits stay 0x8000000000000000 and become
  // INT64_MIN, where a signed negation would overflow.
  return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

}  // namespace

double RValue_ToReal(const RValue* v) {
  switch (v->Kind()) {
    case KIND_REAL: return v->real;
    case KIND_STRING: return Num_ParseDecimal(RValue_GetText(v));
    case KIND_PTR: return static_cast<double>(reinterpret_cast<intptr_t>(v->ptr));
    case KIND_INT32: return v->v32;
    case KIND_INT64: {
      double d = static_cast<double>(v->v64);
      // Converting back exposes rounding: 9007199254740993 becomes 9007199254740992 as a double,
      // so the error is raised.
      if (Num_TruncToInt64(d) != v->v64) VXError("%s conversion results in loss of data", CallName());
      return d;
    }
    // Bool ends here too, as in the two integer conversions below, although the operators accept
    // it through AsNumber.
    default: VXError("%s argument incorrect type", CallName()); return 0.0;
  }
}

int32_t RValue_ToInt32(const RValue* v) {
  switch (v->Kind()) {
    case KIND_REAL: return Num_TruncToInt32Via64(v->real);
    // Strings are read as hexadecimal here but as decimal in RValue_ToInt64: "10" gives 16 here
    // and 10 there.
    case KIND_STRING: return static_cast<int32_t>(ParseHex32(RValue_GetText(v)));
    case KIND_PTR:
    case KIND_INT32:
    // Keeps the low 32 bits, so int64 4294967301 becomes 5. Reading an int32 through v64 relies on
    // its bytes being the low half, as on little-endian platforms.
    case KIND_INT64: return static_cast<int32_t>(static_cast<uint32_t>(v->v64));
    default: VXError("%s argument incorrect type", CallName()); return 0;
  }
}

int64_t RValue_ToInt64(const RValue* v) {
  switch (v->Kind()) {
    case KIND_REAL: return Num_TruncToInt64(v->real);
    case KIND_STRING: return ParseDecimal64(RValue_GetText(v));
    case KIND_PTR: return static_cast<int64_t>(reinterpret_cast<intptr_t>(v->ptr));
    case KIND_INT32: return v->v32;
    case KIND_INT64: return v->v64;
    default: VXError("%s argument incorrect type", CallName()); return 0;
  }
}

// ---------------------------------------------------------------- text form

void TextBuffer_Append(char** cursor, char** start, int32_t* capacity, const char* text) {
  if (!text) text = "";
  // Before the first block exists the cursor has no meaning, so the used size is 0.
  int64_t used = *start ? *cursor - *start : 0;
  int64_t length = static_cast<int64_t>(std::strlen(text));
  if (*capacity < used + 1 + length) {
    // Doubles, or takes the needed size plus one spare byte if that is larger: capacity 256 with
    // 250 used and 10 to add grows to 512, with 600 to add to 852. The cursor is then rebuilt from
    // its offset, since the block may move.
    int64_t grown = int64_t{*capacity} * 2;
    if (grown <= used + length + 2) grown = used + length + 2;
    if (grown > std::numeric_limits<int32_t>::max()) OutOfMemoryHandler(grown);
    *start = static_cast<char*>(KW_REALLOC(*start, static_cast<uint32_t>(grown)));
    *capacity = static_cast<int32_t>(grown);
    *cursor = *start + used;
  }
  // Copies the terminator too but leaves the cursor on it, so the next append overwrites it.
  std::memcpy(*cursor, text, static_cast<size_t>(length) + 1);
  *cursor += length;
}

namespace {


// Holds the addresses of the caller's three variables, not their values, so growth during a nested
// append is seen by every later one.
struct TextSink {
  char** cursor;
  char** start;
  int32_t* capacity;
  void operator()(const char* text) const { TextBuffer_Append(cursor, start, capacity, text); }
};

void AppendReal(const TextSink& out, double d) {
  if (std::isnan(d)) return out("NaN");
  // The longest fixed form of a double has 309 whole digits, a sign, a point and 2 decimals, 313
  // characters in all.
  char buffer[512];
  int64_t whole = Num_TruncToInt64(d);
  std::to_chars_result r;
  // Equality after truncation marks a whole number: 3.0 prints "3" and 3.14159 prints "3.14".
  // Negative zero equals 0 and prints "0".
  if (static_cast<double>(whole) == d) {
    r = std::to_chars(buffer, buffer + sizeof buffer - 1, whole);
  } else {
    r = std::to_chars(buffer, buffer + sizeof buffer - 1, d, std::chars_format::fixed, 2);
  }
  *r.ptr = '\0';
  out(buffer);
}

template <typename T>
void AppendInteger(const TextSink& out, T n) {
  // An int64 needs at most 20 characters, sign included; the last byte is kept for the terminator,
  // which to_chars does not write.
  char buffer[32];
  *std::to_chars(buffer, buffer + sizeof buffer - 1, n).ptr = '\0';
  out(buffer);
}

// Declared ahead because arrays print their elements through it and it prints arrays in turn.
void AppendValue(const TextSink& out, const RValue* v);

void AppendArray(const TextSink& out, RefArray* a) {
  out("{ ");
  // The stamp marks the arrays on the path being printed: an array met again
  // inside itself prints empty, an array shared by two elements prints twice.
  if (a && a->visitStamp != g_CoreProcess.walkStamp) {
    uint32_t previous = a->visitStamp;
    a->visitStamp = g_CoreProcess.walkStamp;
    for (int32_t r = 0; r < a->rowCount; ++r) {
      out("{ ");
      const ArrayRow& row = a->rows[r];
      for (int32_t c = 0; c < row.length; ++c) {
        if (c > 0) out(",");
        AppendValue(out, &row.items[c]);
      }
      // The separator follows each row, the last one included, so one row holding 1 and 2 prints
      // as "{ { 1,2 },  }".
      out(" }, ");
    }
    a->visitStamp = previous;
  }
  out(" }");
}

void AppendObject(const TextSink& out, VXObjectBase* object) {
  if (!object) return out("null");
  const auto objectText = Interpreter().objectText;
  if (!objectText) return;
  // Starts undefined so that the release at the end is valid even if the callback stores nothing.
  RValue text = MakeUndefined();
  if (objectText(object, g_CoreProcess.walkStamp, &text) && text.Kind() == KIND_STRING) out(RValue_GetText(&text));
  if (text.Kind() < 4) RValue_Free(&text);
}

void AppendValue(const TextSink& out, const RValue* v) {
  // The counter moves for each value, but the stamp is taken only at depth 0. An outermost array
  // with two reals that gets stamp 11 moves the counter to 13, and the next outermost value gets
  // 14, so marks of separate walks differ.
  ++g_CoreProcess.walkCounter;
  if (g_CoreProcess.walkCounter == 0) g_CoreProcess.walkCounter = 1;  // 0 is the stamp of a fresh array
  if (g_CoreProcess.walkDepth == 0) g_CoreProcess.walkStamp = g_CoreProcess.walkCounter;
  ++g_CoreProcess.walkDepth;
  switch (v->Kind()) {
    case KIND_REAL: AppendReal(out, v->real); break;
    case KIND_STRING:
      if (const char* text = RValue_GetText(v)) out(text);
      break;
    case KIND_ARRAY: AppendArray(out, v->arr); break;
    case KIND_PTR: {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%p", v->ptr);
      out(buffer);
      break;
    }
    case KIND_UNDEFINED: out("undefined"); break;
    case KIND_OBJECT: AppendObject(out, v->obj); break;
    case KIND_INT32: AppendInteger(out, v->v32); break;
    case KIND_INT64: AppendInteger(out, v->v64); break;
    case KIND_BOOL: out(v->real == 0.0 ? "0" : "1"); break;
    default: break;
  }
  // Each case leaves by break so that this runs; a depth left above 0 would keep later walks on
  // the old stamp.
  --g_CoreProcess.walkDepth;
}

}  // namespace

void RValue_AppendText(char** cursor, char** start, int32_t* capacity, const RValue* v) {
  // The block exists and is zero-terminated even when the value has no text.
  if (!*start) TextBuffer_Append(cursor, start, capacity, "");
  AppendValue(TextSink{cursor, start, capacity}, v);
}

void TextBuilder_AppendString(TextBuilder* b, const char* text) {
  // Null leaves the builder as it is, possibly without a block, while TextBuffer_Append treats
  // null as the empty text.
  if (!text) return;
  int64_t length = b->length;
  int64_t textLength = static_cast<int64_t>(std::strlen(text));
  int64_t capacity = b->capacity;
  if (capacity - 1 - length < textLength + 1) {
    // Grows by half, or by half over the needed size if that is too small. For "abc" in an empty
    // builder the first try gives 1, then (0 + 3 + 1) * 3 / 2 = 6. The 64-bit arithmetic lets the
    // limit check see sizes beyond int32.
    int64_t grown = (capacity == 0 ? length + 1 : capacity) * 3 / 2;
    if (grown - 1 - length < textLength + 1) grown = (length + textLength + 1) * 3 / 2;
    if (grown > std::numeric_limits<int32_t>::max()) OutOfMemoryHandler(grown);
    char* block = static_cast<char*>(Code_Alloc(static_cast<uint32_t>(grown)));
    if (b->text) {
      // Copies without the terminator, which the append below writes. The old block is released
      // before text is read, so text must not point into the builder itself.
      std::memcpy(block, b->text, static_cast<size_t>(length));
      Code_Release(b->text);
    }
    b->text = block;
    b->capacity = static_cast<int32_t>(grown);
  }
  std::memcpy(b->text + length, text, static_cast<size_t>(textLength) + 1);
  b->length = static_cast<int32_t>(length + textLength);
}

void TextBuilder_AppendValue(TextBuilder* b, const RValue* v) {
  int32_t capacity = 256;
  char* start = static_cast<char*>(KW_ALLOC(static_cast<uint32_t>(capacity)));
  // A value that prints nothing leaves the block untouched, and the append below still needs a
  // terminated text.
  start[0] = '\0';
  char* cursor = start;
  // May move the block and update start, so the text is read and freed through start afterwards.
  RValue_AppendText(&cursor, &start, &capacity, v);
  TextBuilder_AppendString(b, start);
  KW_FREE(start);
}
