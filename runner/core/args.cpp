/*
 * Converts script arguments to native values by switching on the kind of the RValue at the given
 * position. In the readers that convert strings and objects, these pass through ConvertToNumber,
 * and the integer readers then treat the result like a plain real. The position is not checked
 * against an argument count, so the caller must pass one inside the block. A refused kind is
 * reported through VXError, with g_Call.function supplying the routine's name, and the reader's
 * default is returned after it.
 */
#include "runner/core/args.h"

#include <cmath>
#include <limits>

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

// A string or object argument converted to a number. A text reads by the
// object model's rules whether or not the package uses the model; an object
// goes through the model's conversion when the package uses it, and without
// it has no numeric primitive and reads as NaN.
double ConvertToNumber(const RValue& v) {
  if (v.Kind() == KIND_STRING) return Num_ScriptTextToNumber(v.str ? v.str->text : nullptr);
  double number = kNaN;
  // Both a missing hook and a hook that returns false end in NaN, which the integer readers turn
  // into 0.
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
    // Calls the truncation directly, without the finite check of RealToInt32, so NaN gives
    // INT32_MIN here and not 0.
    case KIND_REAL: return Num_TruncToInt32(v.real);
    case KIND_INT32: return v.v32;
    // Keeps the low word with its sign bit: 0x100000005 reads as 5, 0xFFFFFFFF as -1.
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
    // Exactly 0.5 is false, and so is a negative number.
    case KIND_REAL: return v.real > 0.5;
    // A bool keeps its payload in the real field but is tested against zero, so a payload of 0.25
    // is true here and false as a real.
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
    // Going through 64 bits keeps 4294967295.0 as 0xFFFFFFFF; the 32-bit path would give
    // INT32_MIN.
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
    // Unlike the text of ReportKind, this one carries no kind code.
    default: VXError("%s argument %d incorrect type expecting a Number", RoutineName(), index + 1); return 0;
  }
}

double VXGetReal(const RValue* args, int index) {
  const RValue& v = args[index];
  switch (v.Kind()) {
    case KIND_REAL:
    // A stored NaN becomes 0 here, while the string and object case below lets NaN through.
    case KIND_BOOL: return IsFinite(v.real) ? v.real : 0.0;
    case KIND_STRING:
    case KIND_OBJECT: return ConvertToNumber(v);
    case KIND_INT32: return v.v32;
    // Whole numbers beyond 2^53 may be rounded.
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
    // Strings and objects end here as well, since this reader has no conversion case.
    default: ReportKind("Number (VXGF)", index, v.Kind()); return 0.0f;
  }
}

const char* VXGetString(const RValue* args, int index) {
  const RValue& v = args[index];
  switch (v.Kind()) {
    case KIND_STRING: return v.str ? v.str->text : nullptr;
    // No error is raised, so callers must expect null even for an accepted kind.
    case KIND_OBJECT: return nullptr;
    default: ReportKind("String (VXGS)", index, v.Kind()); return nullptr;
  }
}
