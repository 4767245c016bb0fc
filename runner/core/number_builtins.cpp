/*
 * Implements the numeric built-ins in two layers. The functions in num compute on plain numbers
 * and signal a domain failure by returning false, without touching the console. The math_builtin
 * wrappers below them take the binder's typed arguments, call that layer or the C library, and
 * turn a failure into a console error plus a result of 0. Two pieces of state outlive a call: the
 * random generator, reached through the Random_ functions, and MathEpsilon, which MathSetEpsilon
 * changes.
 */
#include "runner/core/number_builtins.h"

#include <cmath>
#include <utility>
#include <vector>

#include "runner/core/args.h"
#include "runner/core/console.h"
#include "runner/core/math_routines.h"
#include "runner/core/numeric.h"
#include "runner/core/random.h"

namespace num {
namespace {

inline double Wide(float x) { return static_cast<double>(x); }
// NaN fails both comparisons, so it is rejected like an out-of-range value and never reaches asin
// or acos.
inline bool InUnitRange(float x) { return x >= -1.0f && x <= 1.0f; }
inline float Degrees(float radians) { return Num_Single(Num_RadToDeg(radians)); }
inline float Radians(float degrees) { return Num_Single(Num_DegToRad(degrees)); }

// -1, 0 or 1; a difference of 0 or NaN counts as equal.
int CompareAscending(double a, double b) {
  // Two infinities of the same sign subtract to NaN, so they fall through to the equal case as
  // well.
  const double d = a - b;
  if (d < 0.0) return -1;
  if (d > 0.0) return 1;
  return 0;
}

}  // namespace

double Round(double x) { return Num_RoundToInt32(x); }

double Sign(double x) {
  if (x > 0.0) return 1.0;
  if (x == 0.0) return 0.0;
  return -1.0;  // negative, or NaN
}

// The result keeps the sign of x: -2.75 truncates to -2 and gives -0.75.
double Frac(double x) { return x - std::trunc(x); }

bool Sqrt(double x, double* out) {
  // The test is negated so that NaN, for which every comparison is false, is refused too; x < 0.0
  // would let it through. On refusal *out is left untouched, which the wrapper relies on.
  if (!(x >= 0.0)) return false;
  *out = std::sqrt(x);
  return true;
}

double Log2(double x) { return std::log(x) / std::log(2.0); }
double LogN(double n, double x) { return std::log(x) / std::log(n); }

double Median(double* values, int count) {
  if (count <= 0) return 0.0;
  // Insertion sort: NaN compares equal to everything, which is no strict
  // weak order, and this stays within bounds whatever the comparisons say.
  // Argument lists are short.
  for (int i = 1; i < count; ++i) {
    // Only a strictly greater left neighbour is swapped, so equal values stay put and the inner
    // loop stops at the first pair in order.
    for (int j = i; j > 0 && CompareAscending(values[j - 1], values[j]) > 0; --j) std::swap(values[j - 1], values[j]);
  }
  // An even count yields the upper of the two middle values, not their average: 4, 1, 3, 2 sorts
  // to 1, 2, 3, 4 and index 2 gives 3.
  return values[count / 2];
}

double Mean(const double* values, int count) {
  if (count <= 0) return 0.0;
  double sum = 0.0;
  for (int k = 0; k < count; ++k) sum += values[k];
  return sum / count;
}

double Clamp(double x, double lo, double hi) {
  // A NaN x passes through both steps, since neither comparison holds and each then keeps the
  // running value.
  const double r = lo > x ? lo : x;
  return r > hi ? hi : r;
}

// t is not limited to 0..1, so it extrapolates: a = 10, b = 20, t = 1.5 gives 25.
double Lerp(double a, double b, double t) { return a + (b - a) * t; }

float Sin(float x) { return Num_Snap(Num_SinF(x)); }
float Cos(float x) { return Num_Snap(Num_CosF(x)); }
float Tan(float x) { return Num_Snap(Num_TanF(x)); }
// The angle is rounded to single once converted to radians, before the sine is taken; converting
// in double would change low-order digits.
float DSin(float degrees) { return Num_Snap(Num_SinF(Radians(degrees))); }
float DCos(float degrees) { return Num_Snap(Num_CosF(Radians(degrees))); }
float DTan(float degrees) { return Num_Snap(Num_TanF(Radians(degrees))); }

bool ArcSin(float x, float* out) {
  if (!InUnitRange(x)) return false;
  *out = Num_Snap(Num_Single(std::asin(Wide(x))));
  return true;
}

bool ArcCos(float x, float* out) {
  if (!InUnitRange(x)) return false;
  *out = Num_Snap(Num_Single(std::acos(Wide(x))));
  return true;
}

bool DArcSin(float x, float* out) {
  if (!InUnitRange(x)) return false;
  *out = Num_Snap(Degrees(Num_Single(std::asin(Wide(x)))));
  return true;
}

bool DArcCos(float x, float* out) {
  if (!InUnitRange(x)) return false;
  *out = Num_Snap(Degrees(Num_Single(std::acos(Wide(x)))));
  return true;
}

float ArcTan(float x) { return Num_Snap(Num_Single(std::atan(Wide(x)))); }
// The arctangents in degrees convert the double angle and round once; the
// arcsine and arccosine in degrees convert their single result (see above).
float DArcTan(float x) { return Num_Snap(Num_Single(Num_RadToDeg(std::atan(Wide(x))))); }
float ArcTan2(float y, float x) { return Num_Snap(Num_Atan2F(y, x)); }
float DArcTan2(float y, float x) { return Num_Snap(Num_Single(Num_RadToDeg(std::atan2(Wide(y), Wide(x))))); }

}  // namespace num

double Math_Random(double x) { return Random_Real(1.0) * x; }

double Math_RandomRange(double a, double b) {
  // The ends may come in either order. A draw is consumed even when they are equal, so the
  // generator advances the same way for any arguments.
  const double lo = a < b ? a : b;
  const double hi = a < b ? b : a;
  return lo + Random_Real(1.0) * (hi - lo);
}

double Math_Abs(double x) { return std::fabs(x); }

double Math_Cos(double x) {
  const double c = std::cos(x);
  return std::fabs(c) < kSnapLimit ? 0.0 : c;
}

double Math_DegToRad(double x) { return Num_DegToRad(x); }

// ---- built-in routines ----

namespace {

// Reads every argument as a double.
std::vector<double> RealArguments(int argc, const RValue* args) {
  // A negative count is treated as none; without the check the cast to size_t would ask for an
  // enormous vector.
  std::vector<double> values(static_cast<size_t>(argc > 0 ? argc : 0));
  for (int k = 0; k < argc; ++k) values[static_cast<size_t>(k)] = VXGetReal(args, k);
  return values;
}

// The result of a function defined on -1..1: the value, or the runtime error
// and 0 outside that range.
double UnitRangeResult(bool inRange, float value, const char* error) {
  if (!inRange) {
    Console_ReportError(error, false);
    return 0.0;
  }
  return value;
}

}  // namespace

namespace math_builtin {

double IRandom(int64_t n) { return static_cast<double>(Random_IRandom(n)); }
double IRandomRange(int64_t a, int64_t b) { return static_cast<double>(Random_IRandomRange(a, b)); }
int32_t RandomUseOldVersion(int32_t on) {
  // Zero and negative numbers switch the old version off; 1 and above switch it on.
  Random_SetOldVersion(on >= 1);
  return 0;
}
int32_t RandomSetSeed(binder::Int32Bits seed) {
  Random_Seed(seed);
  return 0;
}
int32_t Randomize() { return static_cast<int32_t>(Random_Randomize()); }

double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }
double Sqrt(double x) {
  double r = 0.0;
  // r is still 0 after a refusal, so the error path answers 0 without a separate return.
  if (!num::Sqrt(x, &r)) Console_ReportError("Cannot apply sqrt to negative number.", false);
  return r;
}
double Sqr(double x) { return x * x; }
double Exp(double x) { return std::exp(x); }
double Ln(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Power(double x, double n) { return std::pow(x, n); }

double ArcSin(float x) {
  float r = 0.0f;
  const bool ok = num::ArcSin(x, &r);
  return UnitRangeResult(ok, r, "Error in function arcsin().");
}
double ArcCos(float x) {
  float r = 0.0f;
  const bool ok = num::ArcCos(x, &r);
  return UnitRangeResult(ok, r, "Error in function arccos().");
}
double DArcSin(float x) {
  float r = 0.0f;
  const bool ok = num::DArcSin(x, &r);
  return UnitRangeResult(ok, r, "Error in function arcsin().");
}
double DArcCos(float x) {
  float r = 0.0f;
  const bool ok = num::DArcCos(x, &r);
  return UnitRangeResult(ok, r, "Error in function arccos().");
}

void MathSetEpsilon(double epsilon) {
  // A value outside the range, or NaN, is ignored without an error and the previous epsilon stays
  // in force.
  if (epsilon >= 0.0 && epsilon < kMathEpsilonBound) MathEpsilon = epsilon;
}
double MathGetEpsilon() { return MathEpsilon; }

double Real(const RValue& v) { return RValue_ToReal(&v); }
RValue Int64(const RValue& v) { return MakeInt64(RValue_ToInt64(&v)); }
// A pointer built from a 32-bit number, widened with its sign.
RValue Ptr(const RValue& v) { return MakePtr(reinterpret_cast<void*>(static_cast<intptr_t>(RValue_ToInt32(&v)))); }

double Mean(binder::VarArgs<0> values) {
  const std::vector<double> reals = RealArguments(values.size(), values.args + values.first);
  return num::Mean(reals.data(), values.size());
}
double Median(binder::VarArgs<0> values) {
  // num::Median reorders what it is given, so it works on this copy and the caller's arguments
  // keep their order.
  std::vector<double> reals = RealArguments(values.size(), values.args + values.first);
  return num::Median(reals.data(), values.size());
}

}  // namespace math_builtin
