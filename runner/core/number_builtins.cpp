#include "runner/core/number_builtins.h"

#include <cmath>
#include <cstdlib>

#include "runner/core/numeric.h"
#include "runner/core/random.h"

namespace num {
namespace {

inline double Wide(float x) { return static_cast<double>(x); }
inline bool InUnitRange(float x) { return x >= -1.0f && x <= 1.0f; }
inline float Degrees(float radians) { return Num_Single(Num_RadToDeg(radians)); }
inline float Radians(float degrees) { return Num_Single(Num_DegToRad(degrees)); }

int CompareAscending(const void* a, const void* b) {
  const double d = *static_cast<const double*>(a) - *static_cast<const double*>(b);
  if (d < 0.0) return -1;
  if (d > 0.0) return 1;
  return 0;  // equal, or NaN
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
  // qsort tolerates the NaN-equals-everything order that std::sort would not.
  std::qsort(values, static_cast<size_t>(count), sizeof(double), CompareAscending);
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
