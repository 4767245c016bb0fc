// Number rules of the runner in one place.
//
// The runner's results are defined by 32-bit x86 arithmetic: conversions that
// C++ leaves undefined (a double outside the int range, NaN) give the
// "integer indefinite" value INT_MIN, rounding is to nearest with halves to
// even, trigonometry and geometry are single precision where the built-ins
// say so, and the C library generator is the classic documented LCG. Code
// that needs any of these calls the helpers here instead of casting.
#pragma once

#include <cstdint>

// ---- double -> integer ----
// Truncates toward zero; NaN or a result outside int32 gives INT32_MIN.
int32_t Num_TruncToInt32(double x);
// Truncates toward zero; NaN or a result outside int64 gives INT64_MIN.
int64_t Num_TruncToInt64(double x);
// Truncates through 64 bits and keeps the low 32 bits (3e9 -> -1294967296).
int32_t Num_TruncToInt32Via64(double x);
// Nearest integer with halves to the even neighbour, as a double
// (NaN and infinities pass through).
double Num_RoundHalfEven(double x);
// Nearest integer with halves to even; NaN or a result outside int32 gives
// INT32_MIN (round(3e9) = -2147483648).
int32_t Num_RoundToInt32(double x);
// Nearest integer with halves to even; NaN or a result outside int64 gives
// INT64_MIN.
int64_t Num_RoundToInt64(double x);

// ---- text -> number ----
// The decimal number at the start of a text: blanks skipped, a sign, digits
// with an optional point, an optional exponent; reading stops at the first
// character that does not fit. A text that starts with no decimal number
// (hexadecimal, "inf", "nan" among them) and a null text read 0.
double Num_ParseDecimal(const char* text);
// A text read as a number by the script object model's rules, which the
// argument readers share: white space around the number is skipped (the
// no-break space, the line separator and the blank Unicode categories among
// it); "0x" hexadecimal fills a 32-bit integer, wrapping (0xFFFFFFFF is -1);
// "Infinity" takes an optional sign; text that begins with a sign is what
// the C library reads after it ("-0x10" is -16); text that begins with a
// digit or a point is decimal notation. Anything else, or anything left over
// after the number, is NaN; a null, empty or blank text is 0.
double Num_ScriptTextToNumber(const char* text);

// ---- single precision ----
// The single-precision pi written as a double: the only pi the runner uses.
inline constexpr double kPi = 3.1415927410125732;
// Single-precision results below this magnitude are snapped to 0.
inline constexpr double kSnapLimit = 9.999999747378752e-06;

// x * pi / 180 and x * 180 / pi in double precision.
double Num_DegToRad(double degrees);
double Num_RadToDeg(double radians);
// Rounds a double to single precision.
inline float Num_Single(double x) { return static_cast<float>(x); }
// 0 for a magnitude below kSnapLimit, else x.
float Num_Snap(float x);
// The functions of a single-precision argument, evaluated in double precision
// and rounded once to single.
float Num_SinF(float x);
float Num_CosF(float x);
float Num_TanF(float x);
float Num_Atan2F(float y, float x);
// dx and dy each rounded to single, the sum of squares rounded to single, its
// square root rounded to single.
float Num_PointDistanceF(float x1, float y1, float x2, float y2);
float Num_PointDistance3dF(float x1, float y1, float z1, float x2, float y2, float z2);

// ---- the C library generator ----
// next = next * 214013 + 2531011; result (next >> 16) & 0x7FFF. The state is
// 2101988 at process start (the runner's start-up seed) and is seeded again by
// start-up. Main thread only.
inline constexpr uint32_t kCRandStartSeed = 2101988;
inline constexpr int kCRandMax = 0x7FFF;
void CRand_Seed(uint32_t seed);
int CRand_Next();
