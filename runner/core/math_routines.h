// The built-in routines of the Math group, in the form the function table
// calls them: (result, self, other, argument count, arguments). Each family
// lives with its functions (number_builtins, string_builtins, geometry,
// math_group); InitMathFunctions (math_group.h) registers them all.
#pragma once

#include "runner/core/function_table.h"

// Declares (and, followed by a body, defines) a routine; most routines use
// only some of the parameters.
#define VM_MATH_ROUTINE(name)                                                                     \
  void name([[maybe_unused]] RValue* result, [[maybe_unused]] CInstance* self,                  \
            [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// Kind tests, arrays, value selection (math_group.cpp).
VM_MATH_ROUTINE(F_IsBool);
VM_MATH_ROUTINE(F_IsReal);
VM_MATH_ROUTINE(F_IsString);
VM_MATH_ROUTINE(F_IsArray);
VM_MATH_ROUTINE(F_IsUndefined);
VM_MATH_ROUTINE(F_IsInt32);
VM_MATH_ROUTINE(F_IsInt64);
VM_MATH_ROUTINE(F_IsPtr);
VM_MATH_ROUTINE(F_IsVec3);
VM_MATH_ROUTINE(F_IsVec4);
VM_MATH_ROUTINE(F_IsMatrix);
VM_MATH_ROUTINE(F_ArrayLength1D);
VM_MATH_ROUTINE(F_ArrayLength2D);
VM_MATH_ROUTINE(F_ArrayHeight2D);
VM_MATH_ROUTINE(F_ArrayGet);
VM_MATH_ROUTINE(F_ArraySet);
VM_MATH_ROUTINE(F_ArraySetPre);
VM_MATH_ROUTINE(F_ArraySetPost);
VM_MATH_ROUTINE(F_ArrayGet2D);
VM_MATH_ROUTINE(F_ArraySet2D);
VM_MATH_ROUTINE(F_ArraySet2DPre);
VM_MATH_ROUTINE(F_ArraySet2DPost);
VM_MATH_ROUTINE(F_Min);
VM_MATH_ROUTINE(F_Max);
VM_MATH_ROUTINE(F_Choose);

// Random numbers, rounding, arithmetic, trigonometry, conversions and the
// epsilon (number_builtins.cpp).
VM_MATH_ROUTINE(F_Random);
VM_MATH_ROUTINE(F_RandomRange);
VM_MATH_ROUTINE(F_IRandom);
VM_MATH_ROUTINE(F_IRandomRange);
VM_MATH_ROUTINE(F_RandomUseOldVersion);
VM_MATH_ROUTINE(F_RandomSetSeed);
VM_MATH_ROUTINE(F_RandomGetSeed);
VM_MATH_ROUTINE(F_Randomize);
VM_MATH_ROUTINE(F_Abs);
VM_MATH_ROUTINE(F_Round);
VM_MATH_ROUTINE(F_Floor);
VM_MATH_ROUTINE(F_Ceil);
VM_MATH_ROUTINE(F_Sign);
VM_MATH_ROUTINE(F_Frac);
VM_MATH_ROUTINE(F_Sqrt);
VM_MATH_ROUTINE(F_Sqr);
VM_MATH_ROUTINE(F_Exp);
VM_MATH_ROUTINE(F_Ln);
VM_MATH_ROUTINE(F_Log2);
VM_MATH_ROUTINE(F_Log10);
VM_MATH_ROUTINE(F_Sin);
VM_MATH_ROUTINE(F_Cos);
VM_MATH_ROUTINE(F_Tan);
VM_MATH_ROUTINE(F_ArcSin);
VM_MATH_ROUTINE(F_ArcCos);
VM_MATH_ROUTINE(F_ArcTan);
VM_MATH_ROUTINE(F_ArcTan2);
VM_MATH_ROUTINE(F_DSin);
VM_MATH_ROUTINE(F_DCos);
VM_MATH_ROUTINE(F_DTan);
VM_MATH_ROUTINE(F_DArcSin);
VM_MATH_ROUTINE(F_DArcCos);
VM_MATH_ROUTINE(F_DArcTan);
VM_MATH_ROUTINE(F_DArcTan2);
VM_MATH_ROUTINE(F_DegToRad);
VM_MATH_ROUTINE(F_RadToDeg);
VM_MATH_ROUTINE(F_Power);
VM_MATH_ROUTINE(F_LogN);
VM_MATH_ROUTINE(F_Mean);
VM_MATH_ROUTINE(F_Median);
VM_MATH_ROUTINE(F_Clamp);
VM_MATH_ROUTINE(F_Lerp);
VM_MATH_ROUTINE(F_Real);
VM_MATH_ROUTINE(F_Int64);
VM_MATH_ROUTINE(F_Ptr);
VM_MATH_ROUTINE(F_MathSetEpsilon);
VM_MATH_ROUTINE(F_MathGetEpsilon);

// Strings (string_builtins.cpp).
VM_MATH_ROUTINE(F_String);
VM_MATH_ROUTINE(F_StringFormat);
VM_MATH_ROUTINE(F_Chr);
VM_MATH_ROUTINE(F_AnsiChar);
VM_MATH_ROUTINE(F_Ord);
VM_MATH_ROUTINE(F_StringLength);
VM_MATH_ROUTINE(F_StringPos);
VM_MATH_ROUTINE(F_StringCopy);
VM_MATH_ROUTINE(F_StringCharAt);
VM_MATH_ROUTINE(F_StringOrdAt);
VM_MATH_ROUTINE(F_StringByteLength);
VM_MATH_ROUTINE(F_StringByteAt);
VM_MATH_ROUTINE(F_StringSetByteAt);
VM_MATH_ROUTINE(F_StringDelete);
VM_MATH_ROUTINE(F_StringInsert);
VM_MATH_ROUTINE(F_StringLower);
VM_MATH_ROUTINE(F_StringUpper);
VM_MATH_ROUTINE(F_StringRepeat);
VM_MATH_ROUTINE(F_StringLetters);
VM_MATH_ROUTINE(F_StringDigits);
VM_MATH_ROUTINE(F_StringLettersDigits);
VM_MATH_ROUTINE(F_StringReplace);
VM_MATH_ROUTINE(F_StringReplaceAll);
VM_MATH_ROUTINE(F_StringCount);

// Geometry (geometry.cpp).
VM_MATH_ROUTINE(F_PointDistance);
VM_MATH_ROUTINE(F_PointDirection);
VM_MATH_ROUTINE(F_LengthDirX);
VM_MATH_ROUTINE(F_LengthDirY);
VM_MATH_ROUTINE(F_PointDistance3D);
VM_MATH_ROUTINE(F_DotProduct);
VM_MATH_ROUTINE(F_DotProductNormalised);
VM_MATH_ROUTINE(F_DotProduct3D);
VM_MATH_ROUTINE(F_DotProduct3DNormalised);
VM_MATH_ROUTINE(F_AngleDifference);
