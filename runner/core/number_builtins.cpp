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
inline bool InUnitRange(float x) { return x >= -1.0f && x <= 1.0f; }
inline float Degrees(float radians) { return Num_Single(Num_RadToDeg(radians)); }
inline float Radians(float degrees) { return Num_Single(Num_DegToRad(degrees)); }

// -1, 0 or 1; a difference of 0 or NaN counts as equal.
int CompareAscending(double a, double b) {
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

double Frac(double x) { return x - std::trunc(x); }

bool Sqrt(double x, double* out) {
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
    for (int j = i; j > 0 && CompareAscending(values[j - 1], values[j]) > 0; --j) std::swap(values[j - 1], values[j]);
  }
  return values[count / 2];
}

double Mean(const double* values, int count) {
  if (count <= 0) return 0.0;
  double sum = 0.0;
  for (int k = 0; k < count; ++k) sum += values[k];
  return sum / count;
}

double Clamp(double x, double lo, double hi) {
  const double r = lo > x ? lo : x;
  return r > hi ? hi : r;
}

double Lerp(double a, double b, double t) { return a + (b - a) * t; }

float Sin(float x) { return Num_Snap(Num_SinF(x)); }
float Cos(float x) { return Num_Snap(Num_CosF(x)); }
float Tan(float x) { return Num_Snap(Num_TanF(x)); }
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
float DArcTan(float x) { return Num_Snap(Degrees(Num_Single(std::atan(Wide(x))))); }
float ArcTan2(float y, float x) { return Num_Snap(Num_Atan2F(y, x)); }
float DArcTan2(float y, float x) { return Num_Snap(Degrees(Num_Atan2F(y, x))); }

}  // namespace num

double Math_Random(double x) { return Random_Real(1.0) * x; }

double Math_RandomRange(double a, double b) {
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

inline void SetReal(RValue* result, double x) { *result = MakeReal(x); }

// Reads every argument as a double.
std::vector<double> RealArguments(int argc, const RValue* args) {
  std::vector<double> values(static_cast<size_t>(argc > 0 ? argc : 0));
  for (int k = 0; k < argc; ++k) values[static_cast<size_t>(k)] = VXGetReal(args, k);
  return values;
}

// The result of a function defined on -1..1: the value, or the runtime error
// and 0 outside that range.
void SetUnitRangeResult(RValue* result, bool inRange, float value, const char* error) {
  if (!inRange) {
    Console_ReportError(error, false);
    SetReal(result, 0.0);
    return;
  }
  SetReal(result, value);
}

}  // namespace

BUILTIN_ROUTINE(F_Random) { SetReal(result, Math_Random(VXGetReal(args, 0))); }
BUILTIN_ROUTINE(F_RandomRange) { SetReal(result, Math_RandomRange(VXGetReal(args, 0), VXGetReal(args, 1))); }
BUILTIN_ROUTINE(F_IRandom) { SetReal(result, static_cast<double>(Random_IRandom(VXGetInt64(args, 0)))); }
BUILTIN_ROUTINE(F_IRandomRange) {
  SetReal(result, static_cast<double>(Random_IRandomRange(VXGetInt64(args, 0), VXGetInt64(args, 1))));
}
BUILTIN_ROUTINE(F_RandomUseOldVersion) {
  Random_SetOldVersion(VXGetInt32(args, 0) >= 1);
  SetReal(result, 0.0);
}
BUILTIN_ROUTINE(F_RandomSetSeed) {
  Random_Seed(static_cast<uint32_t>(VXGetInt32(args, 0)));
  SetReal(result, 0.0);
}
BUILTIN_ROUTINE(F_RandomGetSeed) { SetReal(result, Random_GetSeed()); }
BUILTIN_ROUTINE(F_Randomize) { SetReal(result, static_cast<int32_t>(Random_Randomize())); }

BUILTIN_ROUTINE(F_Abs) { SetReal(result, std::fabs(VXGetReal(args, 0))); }
BUILTIN_ROUTINE(F_Round) { SetReal(result, num::Round(VXGetReal(args, 0))); }
BUILTIN_ROUTINE(F_Floor) { SetReal(result, std::floor(VXGetReal(args, 0))); }
BUILTIN_ROUTINE(F_Ceil) { SetReal(result, std::ceil(VXGetReal(args, 0))); }
BUILTIN_ROUTINE(F_Sign) { SetReal(result, num::Sign(VXGetReal(args, 0))); }
BUILTIN_ROUTINE(F_Frac) { SetReal(result, num::Frac(VXGetReal(args, 0))); }
BUILTIN_ROUTINE(F_Sqrt) {
  double r = 0.0;
  if (!num::Sqrt(VXGetReal(args, 0), &r)) Console_ReportError("Cannot apply sqrt to negative number.", false);
  SetReal(result, r);
}
BUILTIN_ROUTINE(F_Sqr) {
  const double x = VXGetReal(args, 0);
  SetReal(result, x * x);
}
BUILTIN_ROUTINE(F_Exp) { SetReal(result, std::exp(VXGetReal(args, 0))); }
BUILTIN_ROUTINE(F_Ln) { SetReal(result, std::log(VXGetReal(args, 0))); }
BUILTIN_ROUTINE(F_Log2) { SetReal(result, num::Log2(VXGetReal(args, 0))); }
BUILTIN_ROUTINE(F_Log10) { SetReal(result, std::log10(VXGetReal(args, 0))); }

BUILTIN_ROUTINE(F_Sin) { SetReal(result, num::Sin(VXGetFloat(args, 0))); }
BUILTIN_ROUTINE(F_Cos) { SetReal(result, num::Cos(VXGetFloat(args, 0))); }
BUILTIN_ROUTINE(F_Tan) { SetReal(result, num::Tan(VXGetFloat(args, 0))); }
BUILTIN_ROUTINE(F_ArcSin) {
  float r = 0.0f;
  const bool ok = num::ArcSin(VXGetFloat(args, 0), &r);
  SetUnitRangeResult(result, ok, r, "Error in function arcsin().");
}
BUILTIN_ROUTINE(F_ArcCos) {
  float r = 0.0f;
  const bool ok = num::ArcCos(VXGetFloat(args, 0), &r);
  SetUnitRangeResult(result, ok, r, "Error in function arccos().");
}
BUILTIN_ROUTINE(F_ArcTan) { SetReal(result, num::ArcTan(VXGetFloat(args, 0))); }
BUILTIN_ROUTINE(F_ArcTan2) { SetReal(result, num::ArcTan2(VXGetFloat(args, 0), VXGetFloat(args, 1))); }
BUILTIN_ROUTINE(F_DSin) { SetReal(result, num::DSin(VXGetFloat(args, 0))); }
BUILTIN_ROUTINE(F_DCos) { SetReal(result, num::DCos(VXGetFloat(args, 0))); }
BUILTIN_ROUTINE(F_DTan) { SetReal(result, num::DTan(VXGetFloat(args, 0))); }
BUILTIN_ROUTINE(F_DArcSin) {
  float r = 0.0f;
  const bool ok = num::DArcSin(VXGetFloat(args, 0), &r);
  SetUnitRangeResult(result, ok, r, "Error in function arcsin().");
}
BUILTIN_ROUTINE(F_DArcCos) {
  float r = 0.0f;
  const bool ok = num::DArcCos(VXGetFloat(args, 0), &r);
  SetUnitRangeResult(result, ok, r, "Error in function arccos().");
}
BUILTIN_ROUTINE(F_DArcTan) { SetReal(result, num::DArcTan(VXGetFloat(args, 0))); }
BUILTIN_ROUTINE(F_DArcTan2) { SetReal(result, num::DArcTan2(VXGetFloat(args, 0), VXGetFloat(args, 1))); }
BUILTIN_ROUTINE(F_DegToRad) { SetReal(result, Num_DegToRad(VXGetReal(args, 0))); }
BUILTIN_ROUTINE(F_RadToDeg) { SetReal(result, Num_RadToDeg(VXGetReal(args, 0))); }
BUILTIN_ROUTINE(F_Power) { SetReal(result, std::pow(VXGetReal(args, 0), VXGetReal(args, 1))); }
BUILTIN_ROUTINE(F_LogN) { SetReal(result, num::LogN(VXGetReal(args, 0), VXGetReal(args, 1))); }
BUILTIN_ROUTINE(F_Mean) {
  const std::vector<double> values = RealArguments(argc, args);
  SetReal(result, num::Mean(values.data(), argc));
}
BUILTIN_ROUTINE(F_Median) {
  std::vector<double> values = RealArguments(argc, args);
  SetReal(result, num::Median(values.data(), argc));
}
BUILTIN_ROUTINE(F_Clamp) { SetReal(result, num::Clamp(VXGetReal(args, 0), VXGetReal(args, 1), VXGetReal(args, 2))); }
BUILTIN_ROUTINE(F_Lerp) { SetReal(result, num::Lerp(VXGetReal(args, 0), VXGetReal(args, 1), VXGetReal(args, 2))); }

BUILTIN_ROUTINE(F_MathSetEpsilon) {
  const double epsilon = VXGetReal(args, 0);
  if (epsilon >= 0.0 && epsilon < 1.0) MathEpsilon = epsilon;
}
BUILTIN_ROUTINE(F_MathGetEpsilon) { SetReal(result, MathEpsilon); }

BUILTIN_ROUTINE(F_Real) { SetReal(result, RValue_ToReal(&args[0])); }
BUILTIN_ROUTINE(F_Int64) { *result = MakeInt64(RValue_ToInt64(&args[0])); }
BUILTIN_ROUTINE(F_Ptr) {
  // A pointer built from a 32-bit number, widened with its sign.
  *result = MakePtr(reinterpret_cast<void*>(static_cast<intptr_t>(RValue_ToInt32(&args[0]))));
}
