// The number built-ins of the Math group: rounding, powers and logarithms,
// trigonometry in radians and degrees, means, clamps and the math epsilon,
// plus the direct forms compiled game code calls without the function table.
// Geometry is in geometry.h, value selection (min, max, choose) in math_group.h.
//
// Arithmetic is double precision. Trigonometry takes single-precision
// arguments and rounds its results to single, snapping magnitudes below 1e-5
// to 0 (so sin(pi) is 0). The only pi is the single-precision one (kPi).
#pragma once

#include <cstdint>

namespace num {

// Nearest integer (halves to even) through a 32-bit integer: NaN and values
// outside the int32 range give -2147483648.
double Round(double x);
// -1 for a negative number and NaN, 0 for 0, 1 for a positive number.
double Sign(double x);
// x minus its integer part towards zero.
double Frac(double x);
// False (and no result) for a negative number or NaN.
bool Sqrt(double x, double* out);
double Log2(double x);
double LogN(double n, double x);
// The element at count / 2 of the ascending order (a difference of 0 or NaN
// counts as equal); 0 for none. Sorts `values` in place.
double Median(double* values, int count);
double Mean(const double* values, int count);
// lo applies first, then hi: clamp(5, 10, 0) is 0.
double Clamp(double x, double lo, double hi);
double Lerp(double a, double b, double t);

// Trigonometry, single precision in and out, snapped.
float Sin(float x);
float Cos(float x);
float Tan(float x);
float DSin(float degrees);
float DCos(float degrees);
float DTan(float degrees);
// False outside -1..1 (the caller reports the error and answers 0).
bool ArcSin(float x, float* out);
bool ArcCos(float x, float* out);
bool DArcSin(float x, float* out);
bool DArcCos(float x, float* out);
float ArcTan(float x);
float DArcTan(float x);
float ArcTan2(float y, float x);
float DArcTan2(float y, float x);

}  // namespace num

// Direct forms for compiled game code.
double Math_Random(double x);
double Math_RandomRange(double a, double b);
double Math_Abs(double x);
// cos in double precision; magnitudes below the snap limit become 0, other
// results are not rounded to single.
double Math_Cos(double x);
double Math_DegToRad(double x);
