#include "runner/core/args.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/interpreter.h"
#include "runner/core/numeric.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const char* RoutineName() { return g_Call.function ? g_Call.function->name : "<unknown>"; }

void ReportKind(const char* expecting, int index, uint32_t kind) {
  VXError("%s argument %d incorrect type (%d) expecting a %s", RoutineName(), index + 1, static_cast<int>(kind),
          expecting);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Numeric text as scripts read it: surrounding blanks allowed, "0x" hexadecimal,
// signed "Infinity", or a decimal number with optional fraction and exponent.
// Blank or empty text is 0; anything else unreadable is NaN.
double TextToNumber(const char* text) {
  if (!text) return 0.0;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  const char* end = p + std::strlen(p);
  while (end > p && IsBlank(end[-1])) --end;
  if (p == end) return 0.0;

  if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    if (end - p == 2) return kNaN;
    double value = 0.0;
    for (const char* q = p + 2; q < end; ++q) {
      int d = HexDigit(*q);
      if (d < 0) return kNaN;
      value = value * 16.0 + d;
    }
    return value;
  }

  bool negative = false;
  const char* q = p;
  if (*q == '+' || *q == '-') {
    negative = *q == '-';
    ++q;
  }
  constexpr std::string_view kInfinity = "Infinity";
  if (std::string_view(q, end - q) == kInfinity) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }

  // Check the decimal grammar first: from_chars alone would accept "inf",
  // "nan" and hexadecimal floats.
  const char* s = q;
  bool digits = false;
  while (s < end && IsDigit(*s)) {
    ++s;
    digits = true;
  }
  if (s < end && *s == '.') {
    ++s;
    while (s < end && IsDigit(*s)) {
      ++s;
      digits = true;
    }
  }
  if (!digits) return kNaN;
  if (s < end && (*s == 'e' || *s == 'E')) {
    ++s;
    if (s < end && (*s == '+' || *s == '-')) ++s;
    if (s == end || !IsDigit(*s)) return kNaN;
    while (s < end && IsDigit(*s)) ++s;
  }
  if (s != end) return kNaN;
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(q, end, value);
  if (ptr != end && ec != std::errc::result_out_of_range) return kNaN;
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone on overflow and underflow.
    value = std::strtod(std::string(q, end).c_str(), nullptr);
  }
  return negative ? -value : value;
}

// A string or object argument converted to a number. An object goes through
// the object model's conversion when the package uses the model; without it an
// object has no numeric primitive and reads as NaN.
double ConvertToNumber(const RValue& v) {
  if (v.Kind() == KIND_STRING) return TextToNumber(v.str ? v.str->text : nullptr);
  double number = kNaN;
  if (const auto objectNumber = Interpreter().objectNumber; objectNumber && objectNumber(&v, &number)) return number;
  return kNaN;
}

bool IsFinite(double d) { return std::isfinite(d); }

// The reading of a real by the integer readers: NaN and infinities are 0.
int32_t RealToInt32(double d) { return IsFinite(d) ? Num_TruncToInt32(d) : 0; }
int64_t RealToInt64(double d) { return IsFinite(d) ? Num_TruncToInt64(d) : 0; }

}  // namespace

intptr_t VXGetPtrOrInt(const RValue* args, int index) {
  const RValue& v = args[index];
  switch (v.Kind()) {
    case KIND_REAL: return Num_TruncToInt32(v.real);
    case KIND_INT32: return v.v32;
    case KIND_INT64: return static_cast<int32_t>(static_cast<uint32_t>(v.v64));
    case KIND_PTR: return reinterpret_cast<intptr_t>(v.ptr);
    default:
      VXError("%s argument %d incorrect type (%d) expecting a Number or Pointer", RoutineName(), index + 1,
              static_cast<int>(v.Kind()));
      return -1;
  }
}

bool VXGetBool(const RValue* args, int index) {
  const RValue& v = args[index];
  switch (v.Kind()) {
    case KIND_REAL: return v.real > 0.5;
    case KIND_BOOL: return v.real != 0.0;
    case KIND_INT32: return v.v32 > 0;
    case KIND_INT64: return v.v64 > 0;
    default: ReportKind("Number (VXGB)", index, v.Kind()); return false;
  }
}

int32_t VXGetInt32(const RValue* args, int index) {
  const RValue& v = args[index];
  switch (v.Kind()) {
    case KIND_REAL:
    case KIND_BOOL: return RealToInt32(v.real);
    case KIND_STRING:
    case KIND_OBJECT: return RealToInt32(ConvertToNumber(v));
    case KIND_INT32: return v.v32;
    case KIND_INT64: return static_cast<int32_t>(static_cast<uint32_t>(v.v64));
    default: ReportKind("Number (VXGI32)", index, v.Kind()); return 0;
  }
}

uint32_t VXGetUint32(const RValue* args, int index) {
  const RValue& v = args[index];
  switch (v.Kind()) {
    case KIND_REAL:
    case KIND_BOOL: return static_cast<uint32_t>(RealToInt64(v.real));
    case KIND_STRING:
    case KIND_OBJECT: return static_cast<uint32_t>(RealToInt64(ConvertToNumber(v)));
    case KIND_INT32: return static_cast<uint32_t>(v.v32);
    case KIND_INT64: return static_cast<uint32_t>(v.v64);
    default: ReportKind("Number (VXGU32)", index, v.Kind()); return 0;
  }
}

int64_t VXGetInt64(const RValue* args, int index) {
  const RValue& v = args[index];
  switch (v.Kind()) {
    case KIND_REAL:
    case KIND_BOOL: return RealToInt64(v.real);
    case KIND_STRING:
    case KIND_OBJECT: return RealToInt64(ConvertToNumber(v));
    case KIND_INT32: return v.v32;
    case KIND_INT64: return v.v64;
    default: VXError("%s argument %d incorrect type expecting a Number", RoutineName(), index + 1); return 0;
  }
}

double VXGetReal(const RValue* args, int index) {
  const RValue& v = args[index];
  switch (v.Kind()) {
    case KIND_REAL:
    case KIND_BOOL: return IsFinite(v.real) ? v.real : 0.0;
    case KIND_STRING:
    case KIND_OBJECT: return ConvertToNumber(v);
    case KIND_INT32: return v.v32;
    case KIND_INT64: return static_cast<double>(v.v64);
    default: ReportKind("Number (VXGR)", index, v.Kind()); return 0.0;
  }
}

float VXGetFloat(const RValue* args, int index) {
  const RValue& v = args[index];
  switch (v.Kind()) {
    case KIND_REAL:
    case KIND_BOOL: return IsFinite(v.real) ? static_cast<float>(v.real) : 0.0f;
    case KIND_INT32: return static_cast<float>(v.v32);
    case KIND_INT64: return static_cast<float>(v.v64);
    default: ReportKind("Number (VXGF)", index, v.Kind()); return 0.0f;
  }
}

const char* VXGetString(const RValue* args, int index) {
  const RValue& v = args[index];
  switch (v.Kind()) {
    case KIND_STRING: return v.str ? v.str->text : nullptr;
    case KIND_OBJECT: return nullptr;
    default: ReportKind("String (VXGS)", index, v.Kind()); return nullptr;
  }
}
