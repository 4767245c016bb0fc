// The built-in routines of the Math group, in the form the function table
// calls them: (result, self, other, argument count, arguments). Each family
// lives with its functions (number_builtins, string_builtins, geometry,
// math_group); InitMathFunctions (math_group.h) registers them all.
#pragma once

#include <string>

#include "runner/core/binder.h"
#include "runner/core/function_table.h"

// Arrays and value selection (math_group.cpp): the routines that read the
// raw argument block, and the typed array lengths.
namespace math_builtin {
double ArrayLength1D(const RValue& a);
double ArrayLength2D(const RValue& a, int32_t row);
}  // namespace math_builtin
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
// epsilon (number_builtins.cpp): typed routines the binder calls, beside the
// direct forms of number_builtins.h.
namespace math_builtin {
double IRandom(int64_t n);
double IRandomRange(int64_t a, int64_t b);
int32_t RandomUseOldVersion(int32_t on);
int32_t RandomSetSeed(binder::Int32Bits seed);
int32_t Randomize();
double Floor(double x);
double Ceil(double x);
double Sqrt(double x);
double Sqr(double x);
double Exp(double x);
double Ln(double x);
double Log10(double x);
double Power(double x, double n);
double ArcSin(float x);
double ArcCos(float x);
double DArcSin(float x);
double DArcCos(float x);
void MathSetEpsilon(double epsilon);
double MathGetEpsilon();
double Real(const RValue& v);
RValue Int64(const RValue& v);
RValue Ptr(const RValue& v);
double Mean(binder::VarArgs<0> values);
double Median(binder::VarArgs<0> values);
}  // namespace math_builtin

// Strings (string_builtins.cpp). The rest of the string routines are the
// text:: functions of string_builtins.h, bound as they are.
BUILTIN_ROUTINE(F_StringFormat);
namespace math_builtin {
RValue String(const RValue& v);
int32_t StringByteLength(const char* s);
std::string StringSetByteAt(const char* s, int32_t index, int32_t byte);
std::string StringLetters(const char* s);
std::string StringDigits(const char* s);
std::string StringLettersDigits(const char* s);
std::string StringReplace(const char* s, const char* sub, const char* replacement);
std::string StringReplaceAll(const char* s, const char* sub, const char* replacement);
}  // namespace math_builtin

// Geometry (geometry.cpp); the rest binds the geom:: functions of geometry.h
// and the distances of numeric.h.
namespace math_builtin {
double DotProduct(double x1, double y1, double x2, double y2);
double DotProduct3D(double x1, double y1, double z1, double x2, double y2, double z2);
double DotProductNormalised(float x1, float y1, float x2, float y2);
double DotProduct3DNormalised(float x1, float y1, float z1, float x2, float y2, float z2);
}  // namespace math_builtin
