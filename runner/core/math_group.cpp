#include "runner/core/math_group.h"

#include <cmath>
#include <iterator>

#include "runner/core/args.h"
#include "runner/core/function_table.h"
#include "runner/core/geometry.h"
#include "runner/core/math_routines.h"
#include "runner/core/number_builtins.h"
#include "runner/core/numeric.h"
#include "runner/core/random.h"
#include "runner/core/string_builtins.h"
#include "runner/core/utf8.h"

namespace {

inline void SetReal(RValue* result, double x) { *result = MakeReal(x); }

// A value whose kind word is exactly "array" and which holds a record.
inline bool IsArrayWithRecord(const RValue& v) { return v.kind == KIND_ARRAY && v.arr != nullptr; }

// row * 32000 + column with the 32-bit wrap-around of the index encoding.
inline int32_t Index2D(int32_t row, int32_t column) {
  return static_cast<int32_t>(static_cast<uint32_t>(row) * static_cast<uint32_t>(ARRAY_ROW_STRIDE) +
                              static_cast<uint32_t>(column));
}

// Reads an element of an argument. The argument block only lives for the
// call, so it must not stay behind as the owner of the record it shares.
void GetElementOf(RValue* result, RValue* arrayArgument, int32_t index) {
  RefArray* record = arrayArgument->Kind() == KIND_ARRAY ? arrayArgument->arr : nullptr;
  RValue* ownerBefore = record ? record->owner : nullptr;
  RValue_GetElement(result, arrayArgument, index);
  if (record && record->owner == arrayArgument) record->owner = ownerBefore;
}

// Stores into the record the argument shares: every variable holding that
// record sees the change, no copy is made.
void StoreElement(RValue* arrayArgument, const RValue* value, int32_t index) {
  RefArray_SetElement(arrayArgument, value, index);
}

// True when the value's kind word is exactly `Kind`.
template <uint32_t Kind>
bool IsKind(const RValue& v) {
  return v.kind == Kind;
}

// Shared by the table routines (contiguous arguments) and the direct forms
// (pointers to values).
// `number(k)` reads argument k as a number; a wrong kind is reported with
// that argument's own position.
template <typename Get, typename Number>
void SelectByNumber(RValue* result, int count, Get get, Number number, bool smallest) {
  if (count <= 0) {
    SetReal(result, 0.0);
    return;
  }
  int best = 0;
  double bestNumber = number(0);
  for (int k = 1; k < count; ++k) {
    const double n = number(k);
    if (smallest ? n < bestNumber : n > bestNumber) {
      best = k;
      bestNumber = n;
    }
  }
  RValue_Copy(result, get(best));
}

template <typename Get>
void ChooseOne(RValue* result, int count, Get get) {
  if (count <= 0) {
    SetReal(result, 0.0);
    return;
  }
  int index = static_cast<int>(std::floor(static_cast<float>(Random_Int(count))));
  if (index > count - 1) index = count - 1;
  RValue_Copy(result, get(index));
}

}  // namespace

namespace math_builtin {

double ArrayLength1D(const RValue& a) {
  return IsArrayWithRecord(a) && a.arr->rowCount > 0 ? a.arr->rows[0].length : 0;
}

double ArrayLength2D(const RValue& a, int32_t row) {
  const bool inRange = IsArrayWithRecord(a) && row >= 0 && row < a.arr->rowCount;
  return inRange ? a.arr->rows[row].length : 0;
}

}  // namespace math_builtin

// The row count of the one argument; 0 for a call that gives any other
// number of arguments.
BUILTIN_ROUTINE(F_ArrayHeight2D) {
  *result = MakeReal(argc == 1 && IsArrayWithRecord(args[0]) ? args[0].arr->rowCount : 0);
}

// The element routines below take the raw blocks: a read lends the record of
// the argument block's own array to the result block (see GetElementOf), and
// a write changes that array in place through the argument block.

BUILTIN_ROUTINE(F_ArrayGet) {
  const int32_t index = VXGetInt32(args, 1);
  if (IsArrayWithRecord(args[0])) GetElementOf(result, &args[0], index);
}

BUILTIN_ROUTINE(F_ArraySet) {
  const int32_t index = VXGetInt32(args, 1);
  if (argc == 3 && IsArrayWithRecord(args[0])) StoreElement(&args[0], &args[2], index);
}

BUILTIN_ROUTINE(F_ArraySetPre) {
  const int32_t index = VXGetInt32(args, 1);
  if (argc == 3 && IsArrayWithRecord(args[0])) {
    StoreElement(&args[0], &args[2], index);
    RValue_Copy(result, &args[2]);
  }
}

// Any other count leaves the result undefined; a first argument that is no
// array still gets the indexed read of a non-array as its result.
BUILTIN_ROUTINE(F_ArraySetPost) {
  const int32_t index = VXGetInt32(args, 1);
  if (argc != 3) return;
  GetElementOf(result, &args[0], index);
  if (IsArrayWithRecord(args[0])) StoreElement(&args[0], &args[2], index);
}

BUILTIN_ROUTINE(F_ArrayGet2D) {
  if (argc != 3) return;
  const int32_t index = Index2D(VXGetInt32(args, 1), VXGetInt32(args, 2));
  if (IsArrayWithRecord(args[0])) GetElementOf(result, &args[0], index);
}

BUILTIN_ROUTINE(F_ArraySet2D) {
  if (argc != 4) return;
  const int32_t index = Index2D(VXGetInt32(args, 1), VXGetInt32(args, 2));
  if (IsArrayWithRecord(args[0])) StoreElement(&args[0], &args[3], index);
}

BUILTIN_ROUTINE(F_ArraySet2DPre) {
  if (argc != 4) return;
  const int32_t index = Index2D(VXGetInt32(args, 1), VXGetInt32(args, 2));
  if (!IsArrayWithRecord(args[0])) return;
  StoreElement(&args[0], &args[3], index);
  RValue_Copy(result, &args[3]);
}

BUILTIN_ROUTINE(F_ArraySet2DPost) {
  if (argc != 4) return;
  const int32_t index = Index2D(VXGetInt32(args, 1), VXGetInt32(args, 2));
  if (!IsArrayWithRecord(args[0])) return;
  GetElementOf(result, &args[0], index);
  StoreElement(&args[0], &args[3], index);
}

// min, max and choose copy one of their arguments, arrays included, into the
// result block, which then shares the record; they read the count they get.
BUILTIN_ROUTINE(F_Min) {
  SelectByNumber(
      result, argc, [args](int k) { return &args[k]; }, [args](int k) { return VXGetReal(args, k); }, true);
}
BUILTIN_ROUTINE(F_Max) {
  SelectByNumber(
      result, argc, [args](int k) { return &args[k]; }, [args](int k) { return VXGetReal(args, k); }, false);
}
BUILTIN_ROUTINE(F_Choose) {
  ChooseOne(result, argc, [args](int k) { return &args[k]; });
}

void Math_MinValue(RValue* result, int count, RValue** args) {
  SelectByNumber(
      result, count, [args](int k) { return args[k]; }, [args](int k) { return VXGetReal(args[k], 0); }, true);
}
void Math_MaxValue(RValue* result, int count, RValue** args) {
  SelectByNumber(
      result, count, [args](int k) { return args[k]; }, [args](int k) { return VXGetReal(args[k], 0); }, false);
}
void Math_Choose(RValue* result, int count, RValue** args) {
  ChooseOne(result, count, [args](int k) { return args[k]; });
}

namespace {

using binder::Bind;
using binder::Raw;

const MathFunctionEntry kMathGroup[] = {
    Bind<IsKind<KIND_BOOL>>("is_bool"),
    Bind<IsKind<KIND_REAL>>("is_real"),
    Bind<IsKind<KIND_STRING>>("is_string"),
    Bind<IsKind<KIND_ARRAY>>("is_array"),
    Bind<IsKind<KIND_UNDEFINED>>("is_undefined"),
    Bind<IsKind<KIND_INT32>>("is_int32"),
    Bind<IsKind<KIND_INT64>>("is_int64"),
    Bind<IsKind<KIND_PTR>>("is_ptr"),
    Bind<IsKind<KIND_VEC3>>("is_vec3"),
    Bind<IsKind<KIND_VEC4>>("is_vec4"),
    Bind<IsKind<KIND_MATRIX>>("is_matrix"),
    Bind<math_builtin::ArrayLength1D>("array_length_1d"),
    Bind<math_builtin::ArrayLength2D>("array_length_2d"),
    Raw("array_height_2d", F_ArrayHeight2D, 1),
    // The element routines read from and write into the argument block's own
    // array and fill the result block themselves (see GetElementOf).
    Raw("array_get", F_ArrayGet, 2),
    Raw("array_set", F_ArraySet, 3),
    Raw("array_set_pre", F_ArraySetPre, 3),
    Raw("array_set_post", F_ArraySetPost, 3),
    Raw("array_get_2D", F_ArrayGet2D, 3),
    Raw("array_set_2D", F_ArraySet2D, 4),
    Raw("array_set_2D_pre", F_ArraySet2DPre, 4),
    Raw("array_set_2D_post", F_ArraySet2DPost, 4),
    Bind<Math_Random>("random"),
    Bind<Math_RandomRange>("random_range"),
    Bind<math_builtin::IRandom>("irandom"),
    Bind<math_builtin::IRandomRange>("irandom_range"),
    Bind<math_builtin::RandomUseOldVersion>("random_use_old_version"),
    Bind<math_builtin::RandomSetSeed>("random_set_seed"),
    Bind<Random_GetSeed>("random_get_seed"),
    Bind<math_builtin::Randomize>("randomize"),
    Bind<Math_Abs>("abs"),
    Bind<num::Round>("round"),
    Bind<math_builtin::Floor>("floor"),
    Bind<math_builtin::Ceil>("ceil"),
    Bind<num::Sign>("sign"),
    Bind<num::Frac>("frac"),
    Bind<math_builtin::Sqrt>("sqrt"),
    Bind<math_builtin::Sqr>("sqr"),
    Bind<math_builtin::Exp>("exp"),
    Bind<math_builtin::Ln>("ln"),
    Bind<num::Log2>("log2"),
    Bind<math_builtin::Log10>("log10"),
    Bind<num::Sin>("sin"),
    Bind<num::Cos>("cos"),
    Bind<num::Tan>("tan"),
    Bind<math_builtin::ArcSin>("arcsin"),
    Bind<math_builtin::ArcCos>("arccos"),
    Bind<num::ArcTan>("arctan"),
    Bind<num::ArcTan2>("arctan2"),
    Bind<num::DSin>("dsin"),
    Bind<num::DCos>("dcos"),
    Bind<num::DTan>("dtan"),
    Bind<math_builtin::DArcSin>("darcsin"),
    Bind<math_builtin::DArcCos>("darccos"),
    Bind<num::DArcTan>("darctan"),
    Bind<num::DArcTan2>("darctan2"),
    Bind<Num_DegToRad>("degtorad"),
    Bind<Num_RadToDeg>("radtodeg"),
    Bind<math_builtin::Power>("power"),
    Bind<num::LogN>("logn"),
    // min, max and choose copy one of their arguments, arrays included,
    // into the result block, which then shares the record.
    Raw("min", F_Min, -1),
    Raw("max", F_Max, -1),
    Raw("min3", F_Min, 3),
    Raw("max3", F_Max, 3),
    Bind<math_builtin::Mean>("mean"),
    Bind<math_builtin::Median>("median"),
    Raw("choose", F_Choose, -1),
    Bind<num::Clamp>("clamp", true),
    Bind<num::Lerp>("lerp", true),
    Bind<math_builtin::Real>("real"),
    Bind<math_builtin::String>("string"),
    Bind<math_builtin::Int64>("int64"),
    Bind<math_builtin::Ptr>("ptr"),
    // A string is handed back as it is, without reading the two widths.
    Raw("string_format", F_StringFormat, 3),
    Bind<text::Chr>("chr"),
    Bind<text::AnsiChar>("ansi_char"),
    Bind<text::Ord>("ord"),
    Bind<UTF8_Length>("string_length"),
    Bind<text::Pos>("string_pos"),
    Bind<text::Copy>("string_copy"),
    Bind<text::CharAt>("string_char_at"),
    Bind<text::OrdAt>("string_ord_at"),
    Bind<math_builtin::StringByteLength>("string_byte_length"),
    Bind<text::ByteAt>("string_byte_at"),
    Bind<math_builtin::StringSetByteAt>("string_set_byte_at"),
    Bind<text::Delete>("string_delete"),
    Bind<text::Insert>("string_insert"),
    Bind<text::Lower>("string_lower"),
    Bind<text::Upper>("string_upper"),
    Bind<text::Repeat>("string_repeat"),
    Bind<math_builtin::StringLetters>("string_letters"),
    Bind<math_builtin::StringDigits>("string_digits"),
    Bind<math_builtin::StringLettersDigits>("string_lettersdigits"),
    Bind<math_builtin::StringReplace>("string_replace"),
    Bind<math_builtin::StringReplaceAll>("string_replace_all"),
    Bind<text::Count>("string_count"),
    Bind<Num_PointDistanceF>("point_distance"),
    Bind<geom::PointDirection>("point_direction"),
    Bind<geom::LengthDirX>("lengthdir_x"),
    Bind<geom::LengthDirY>("lengthdir_y"),
    Bind<Num_PointDistance3dF>("point_distance_3d"),
    Bind<math_builtin::DotProduct>("dot_product"),
    Bind<math_builtin::DotProductNormalised>("dot_product_normalised"),
    Bind<math_builtin::DotProduct3D>("dot_product_3d"),
    Bind<math_builtin::DotProduct3DNormalised>("dot_product_3d_normalised"),
    Bind<math_builtin::MathSetEpsilon>("math_set_epsilon"),
    Bind<math_builtin::MathGetEpsilon>("math_get_epsilon"),
    Bind<geom::AngleDifference>("angle_difference"),
};

}  // namespace

void InitMathFunctions() { Builtin_Register(kMathGroup); }

const MathFunctionEntry* MathFunctions_List(int* count) {
  if (count) *count = static_cast<int>(std::size(kMathGroup));
  return kMathGroup;
}
