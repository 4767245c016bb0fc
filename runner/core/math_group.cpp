#include "runner/core/math_group.h"

#include <cmath>
#include <iterator>

#include "runner/core/args.h"
#include "runner/core/function_table.h"
#include "runner/core/math_routines.h"
#include "runner/core/random.h"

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

void SetKindResult(RValue* result, const RValue* args, uint32_t kind) { SetReal(result, args[0].kind == kind ? 1 : 0); }

// Shared by the table routines (contiguous arguments) and the direct forms
// (pointers to values).
template <typename Get>
void SelectByNumber(RValue* result, int count, Get get, bool smallest) {
  if (count <= 0) {
    SetReal(result, 0.0);
    return;
  }
  int best = 0;
  double bestNumber = VXGetReal(get(0), 0);
  for (int k = 1; k < count; ++k) {
    const double n = VXGetReal(get(k), 0);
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

BUILTIN_ROUTINE(F_IsBool) { SetKindResult(result, args, KIND_BOOL); }
BUILTIN_ROUTINE(F_IsReal) { SetKindResult(result, args, KIND_REAL); }
BUILTIN_ROUTINE(F_IsString) { SetKindResult(result, args, KIND_STRING); }
BUILTIN_ROUTINE(F_IsArray) { SetKindResult(result, args, KIND_ARRAY); }
BUILTIN_ROUTINE(F_IsUndefined) { SetKindResult(result, args, KIND_UNDEFINED); }
BUILTIN_ROUTINE(F_IsInt32) { SetKindResult(result, args, KIND_INT32); }
BUILTIN_ROUTINE(F_IsInt64) { SetKindResult(result, args, KIND_INT64); }
BUILTIN_ROUTINE(F_IsPtr) { SetKindResult(result, args, KIND_PTR); }
BUILTIN_ROUTINE(F_IsVec3) { SetKindResult(result, args, KIND_VEC3); }
BUILTIN_ROUTINE(F_IsVec4) { SetKindResult(result, args, KIND_VEC4); }
BUILTIN_ROUTINE(F_IsMatrix) { SetKindResult(result, args, KIND_MATRIX); }

BUILTIN_ROUTINE(F_ArrayLength1D) {
  const RValue& a = args[0];
  SetReal(result, IsArrayWithRecord(a) && a.arr->rowCount > 0 ? a.arr->rows[0].length : 0);
}

BUILTIN_ROUTINE(F_ArrayLength2D) {
  const int32_t row = VXGetInt32(args, 1);
  const RValue& a = args[0];
  const bool inRange = IsArrayWithRecord(a) && row >= 0 && row < a.arr->rowCount;
  SetReal(result, inRange ? a.arr->rows[row].length : 0);
}

BUILTIN_ROUTINE(F_ArrayHeight2D) {
  SetReal(result, argc == 1 && IsArrayWithRecord(args[0]) ? args[0].arr->rowCount : 0);
}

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

BUILTIN_ROUTINE(F_ArraySetPost) {
  const int32_t index = VXGetInt32(args, 1);
  GetElementOf(result, &args[0], index);
  if (argc == 3 && IsArrayWithRecord(args[0])) StoreElement(&args[0], &args[2], index);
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

BUILTIN_ROUTINE(F_Min) {
  SelectByNumber(result, argc, [args](int k) { return &args[k]; }, true);
}
BUILTIN_ROUTINE(F_Max) {
  SelectByNumber(result, argc, [args](int k) { return &args[k]; }, false);
}
BUILTIN_ROUTINE(F_Choose) {
  ChooseOne(result, argc, [args](int k) { return &args[k]; });
}

void Math_MinValue(RValue* result, int count, RValue** args) {
  SelectByNumber(result, count, [args](int k) { return args[k]; }, true);
}
void Math_MaxValue(RValue* result, int count, RValue** args) {
  SelectByNumber(result, count, [args](int k) { return args[k]; }, false);
}
void Math_Choose(RValue* result, int count, RValue** args) {
  ChooseOne(result, count, [args](int k) { return args[k]; });
}

namespace {

const MathFunctionEntry kMathGroup[] = {
    {"is_bool", F_IsBool, 1, false},
    {"is_real", F_IsReal, 1, false},
    {"is_string", F_IsString, 1, false},
    {"is_array", F_IsArray, 1, false},
    {"is_undefined", F_IsUndefined, 1, false},
    {"is_int32", F_IsInt32, 1, false},
    {"is_int64", F_IsInt64, 1, false},
    {"is_ptr", F_IsPtr, 1, false},
    {"is_vec3", F_IsVec3, 1, false},
    {"is_vec4", F_IsVec4, 1, false},
    {"is_matrix", F_IsMatrix, 1, false},
    {"array_length_1d", F_ArrayLength1D, 1, false},
    {"array_length_2d", F_ArrayLength2D, 2, false},
    {"array_height_2d", F_ArrayHeight2D, 1, false},
    {"array_get", F_ArrayGet, 2, false},
    {"array_set", F_ArraySet, 3, false},
    {"array_set_pre", F_ArraySetPre, 3, false},
    {"array_set_post", F_ArraySetPost, 3, false},
    {"array_get_2D", F_ArrayGet2D, 3, false},
    {"array_set_2D", F_ArraySet2D, 4, false},
    {"array_set_2D_pre", F_ArraySet2DPre, 4, false},
    {"array_set_2D_post", F_ArraySet2DPost, 4, false},
    {"random", F_Random, 1, false},
    {"random_range", F_RandomRange, 2, false},
    {"irandom", F_IRandom, 1, false},
    {"irandom_range", F_IRandomRange, 2, false},
    {"random_use_old_version", F_RandomUseOldVersion, 1, false},
    {"random_set_seed", F_RandomSetSeed, 1, false},
    {"random_get_seed", F_RandomGetSeed, 0, false},
    {"randomize", F_Randomize, 0, false},
    {"abs", F_Abs, 1, false},
    {"round", F_Round, 1, false},
    {"floor", F_Floor, 1, false},
    {"ceil", F_Ceil, 1, false},
    {"sign", F_Sign, 1, false},
    {"frac", F_Frac, 1, false},
    {"sqrt", F_Sqrt, 1, false},
    {"sqr", F_Sqr, 1, false},
    {"exp", F_Exp, 1, false},
    {"ln", F_Ln, 1, false},
    {"log2", F_Log2, 1, false},
    {"log10", F_Log10, 1, false},
    {"sin", F_Sin, 1, false},
    {"cos", F_Cos, 1, false},
    {"tan", F_Tan, 1, false},
    {"arcsin", F_ArcSin, 1, false},
    {"arccos", F_ArcCos, 1, false},
    {"arctan", F_ArcTan, 1, false},
    {"arctan2", F_ArcTan2, 2, false},
    {"dsin", F_DSin, 1, false},
    {"dcos", F_DCos, 1, false},
    {"dtan", F_DTan, 1, false},
    {"darcsin", F_DArcSin, 1, false},
    {"darccos", F_DArcCos, 1, false},
    {"darctan", F_DArcTan, 1, false},
    {"darctan2", F_DArcTan2, 2, false},
    {"degtorad", F_DegToRad, 1, false},
    {"radtodeg", F_RadToDeg, 1, false},
    {"power", F_Power, 2, false},
    {"logn", F_LogN, 2, false},
    {"min", F_Min, -1, false},
    {"max", F_Max, -1, false},
    {"min3", F_Min, 3, false},
    {"max3", F_Max, 3, false},
    {"mean", F_Mean, -1, false},
    {"median", F_Median, -1, false},
    {"choose", F_Choose, -1, false},
    {"clamp", F_Clamp, 3, true},
    {"lerp", F_Lerp, 3, true},
    {"real", F_Real, 1, false},
    {"string", F_String, 1, false},
    {"int64", F_Int64, 1, false},
    {"ptr", F_Ptr, 1, false},
    {"string_format", F_StringFormat, 3, false},
    {"chr", F_Chr, 1, false},
    {"ansi_char", F_AnsiChar, 1, false},
    {"ord", F_Ord, 1, false},
    {"string_length", F_StringLength, 1, false},
    {"string_pos", F_StringPos, 2, false},
    {"string_copy", F_StringCopy, 3, false},
    {"string_char_at", F_StringCharAt, 2, false},
    {"string_ord_at", F_StringOrdAt, 2, false},
    {"string_byte_length", F_StringByteLength, 1, false},
    {"string_byte_at", F_StringByteAt, 2, false},
    {"string_set_byte_at", F_StringSetByteAt, 3, false},
    {"string_delete", F_StringDelete, 3, false},
    {"string_insert", F_StringInsert, 3, false},
    {"string_lower", F_StringLower, 1, false},
    {"string_upper", F_StringUpper, 1, false},
    {"string_repeat", F_StringRepeat, 2, false},
    {"string_letters", F_StringLetters, 1, false},
    {"string_digits", F_StringDigits, 1, false},
    {"string_lettersdigits", F_StringLettersDigits, 1, false},
    {"string_replace", F_StringReplace, 3, false},
    {"string_replace_all", F_StringReplaceAll, 3, false},
    {"string_count", F_StringCount, 2, false},
    {"point_distance", F_PointDistance, 4, false},
    {"point_direction", F_PointDirection, 4, false},
    {"lengthdir_x", F_LengthDirX, 2, false},
    {"lengthdir_y", F_LengthDirY, 2, false},
    {"point_distance_3d", F_PointDistance3D, 6, false},
    {"dot_product", F_DotProduct, 4, false},
    {"dot_product_normalised", F_DotProductNormalised, 4, false},
    {"dot_product_3d", F_DotProduct3D, 6, false},
    {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6, false},
    {"math_set_epsilon", F_MathSetEpsilon, 1, false},
    {"math_get_epsilon", F_MathGetEpsilon, 0, false},
    {"angle_difference", F_AngleDifference, 2, false},
};

}  // namespace

void InitMathFunctions() {
  for (const MathFunctionEntry& e : kMathGroup) Function_Add(e.name, e.routine, e.argCount, e.flag);
}

const MathFunctionEntry* MathFunctions_List(int* count) {
  if (count) *count = static_cast<int>(std::size(kMathGroup));
  return kMathGroup;
}
