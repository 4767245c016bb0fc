// The built-in routines of the Math group, in the form the function table
// calls them: (result, self, other, argument count, arguments). Each family
// lives with its functions (number_builtins, string_builtins, geometry,
// math_group); InitMathFunctions (math_group.h) registers them all.
#pragma once

#include "runner/core/function_table.h"

// Kind tests, arrays, value selection (math_group.cpp).
BUILTIN_ROUTINE(F_IsBool);
BUILTIN_ROUTINE(F_IsReal);
BUILTIN_ROUTINE(F_IsString);
BUILTIN_ROUTINE(F_IsArray);
BUILTIN_ROUTINE(F_IsUndefined);
BUILTIN_ROUTINE(F_IsInt32);
BUILTIN_ROUTINE(F_IsInt64);
BUILTIN_ROUTINE(F_IsPtr);
BUILTIN_ROUTINE(F_IsVec3);
BUILTIN_ROUTINE(F_IsVec4);
BUILTIN_ROUTINE(F_IsMatrix);
BUILTIN_ROUTINE(F_ArrayLength1D);
BUILTIN_ROUTINE(F_ArrayLength2D);
BUILTIN_ROUTINE(F_ArrayHeight2D);
BUILTIN_ROUTINE(F_ArrayGet);
BUILTIN_ROUTINE(F_ArraySet);
BUILTIN_ROUTINE(F_ArraySetPre);
BUILTIN_ROUTINE(F_ArraySetPost);
BUILTIN_ROUTINE(F_ArrayGet2D);
BUILTIN_ROUTINE(F_ArraySet2D);
BUILTIN_ROUTINE(F_ArraySet2DPre);
BUILTIN_ROUTINE(F_ArraySet2DPost);
BUILTIN_ROUTINE(F_Min);
BUILTIN_ROUTINE(F_Max);
BUILTIN_ROUTINE(F_Choose);

// Random numbers, rounding, arithmetic, trigonometry, conversions and the
// epsilon (number_builtins.cpp).
BUILTIN_ROUTINE(F_Random);
BUILTIN_ROUTINE(F_RandomRange);
BUILTIN_ROUTINE(F_IRandom);
BUILTIN_ROUTINE(F_IRandomRange);
BUILTIN_ROUTINE(F_RandomUseOldVersion);
BUILTIN_ROUTINE(F_RandomSetSeed);
BUILTIN_ROUTINE(F_RandomGetSeed);
BUILTIN_ROUTINE(F_Randomize);
BUILTIN_ROUTINE(F_Abs);
BUILTIN_ROUTINE(F_Round);
BUILTIN_ROUTINE(F_Floor);
BUILTIN_ROUTINE(F_Ceil);
BUILTIN_ROUTINE(F_Sign);
BUILTIN_ROUTINE(F_Frac);
BUILTIN_ROUTINE(F_Sqrt);
BUILTIN_ROUTINE(F_Sqr);
BUILTIN_ROUTINE(F_Exp);
BUILTIN_ROUTINE(F_Ln);
BUILTIN_ROUTINE(F_Log2);
BUILTIN_ROUTINE(F_Log10);
BUILTIN_ROUTINE(F_Sin);
BUILTIN_ROUTINE(F_Cos);
BUILTIN_ROUTINE(F_Tan);
BUILTIN_ROUTINE(F_ArcSin);
BUILTIN_ROUTINE(F_ArcCos);
BUILTIN_ROUTINE(F_ArcTan);
BUILTIN_ROUTINE(F_ArcTan2);
BUILTIN_ROUTINE(F_DSin);
BUILTIN_ROUTINE(F_DCos);
BUILTIN_ROUTINE(F_DTan);
BUILTIN_ROUTINE(F_DArcSin);
BUILTIN_ROUTINE(F_DArcCos);
BUILTIN_ROUTINE(F_DArcTan);
BUILTIN_ROUTINE(F_DArcTan2);
BUILTIN_ROUTINE(F_DegToRad);
BUILTIN_ROUTINE(F_RadToDeg);
BUILTIN_ROUTINE(F_Power);
BUILTIN_ROUTINE(F_LogN);
BUILTIN_ROUTINE(F_Mean);
BUILTIN_ROUTINE(F_Median);
BUILTIN_ROUTINE(F_Clamp);
BUILTIN_ROUTINE(F_Lerp);
BUILTIN_ROUTINE(F_Real);
BUILTIN_ROUTINE(F_Int64);
BUILTIN_ROUTINE(F_Ptr);
BUILTIN_ROUTINE(F_MathSetEpsilon);
BUILTIN_ROUTINE(F_MathGetEpsilon);

// Strings (string_builtins.cpp).
BUILTIN_ROUTINE(F_String);
BUILTIN_ROUTINE(F_StringFormat);
BUILTIN_ROUTINE(F_Chr);
BUILTIN_ROUTINE(F_AnsiChar);
BUILTIN_ROUTINE(F_Ord);
BUILTIN_ROUTINE(F_StringLength);
BUILTIN_ROUTINE(F_StringPos);
BUILTIN_ROUTINE(F_StringCopy);
BUILTIN_ROUTINE(F_StringCharAt);
BUILTIN_ROUTINE(F_StringOrdAt);
BUILTIN_ROUTINE(F_StringByteLength);
BUILTIN_ROUTINE(F_StringByteAt);
BUILTIN_ROUTINE(F_StringSetByteAt);
BUILTIN_ROUTINE(F_StringDelete);
BUILTIN_ROUTINE(F_StringInsert);
BUILTIN_ROUTINE(F_StringLower);
BUILTIN_ROUTINE(F_StringUpper);
BUILTIN_ROUTINE(F_StringRepeat);
BUILTIN_ROUTINE(F_StringLetters);
BUILTIN_ROUTINE(F_StringDigits);
BUILTIN_ROUTINE(F_StringLettersDigits);
BUILTIN_ROUTINE(F_StringReplace);
BUILTIN_ROUTINE(F_StringReplaceAll);
BUILTIN_ROUTINE(F_StringCount);

// Geometry (geometry.cpp).
BUILTIN_ROUTINE(F_PointDistance);
BUILTIN_ROUTINE(F_PointDirection);
BUILTIN_ROUTINE(F_LengthDirX);
BUILTIN_ROUTINE(F_LengthDirY);
BUILTIN_ROUTINE(F_PointDistance3D);
BUILTIN_ROUTINE(F_DotProduct);
BUILTIN_ROUTINE(F_DotProductNormalised);
BUILTIN_ROUTINE(F_DotProduct3D);
BUILTIN_ROUTINE(F_DotProduct3DNormalised);
BUILTIN_ROUTINE(F_AngleDifference);
