#include "runner/core/geometry.h"

#include <cmath>

#include "runner/core/args.h"
#include "runner/core/math_routines.h"
#include "runner/core/numeric.h"

namespace geom {
namespace {

// The integer part when the fractional part is below 1e-4 in magnitude; the
// sign of a zero result is dropped.
float SnapToInteger(float r) {
  const double whole = std::trunc(static_cast<double>(r));
  if (std::fabs(static_cast<double>(r) - whole) < 1e-4) return static_cast<float>(whole) + 0.0f;
  return r;
}

float SingleRadians(float degrees) { return Num_Single(Num_DegToRad(degrees)); }

}  // namespace

float PointDirection(float x1, float y1, float x2, float y2) {
  const float dx = Num_Single(static_cast<double>(x2) - x1);
  const float dy = Num_Single(static_cast<double>(y2) - y1);
  if (dx == 0.0f) {
    if (dy > 0.0f) return 270.0f;
    if (dy < 0.0f) return 90.0f;
    return 0.0f;
  }
  const float a = Num_Atan2F(dy, dx);
  const float deg = Num_Single(static_cast<double>(a) * 180.0 / kPi);
  if (deg > 0.0f) return Num_Single(360.0 - deg);
  return -deg;
}

float LengthDirX(float len, float dir) {
  const float c = Num_CosF(SingleRadians(dir));
  return SnapToInteger(Num_Single(static_cast<double>(len) * c));
}

float LengthDirY(float len, float dir) {
  const float s = Num_SinF(SingleRadians(dir));
  return SnapToInteger(Num_Single(-(static_cast<double>(len) * s)));
}

float AngleDifference(float a, float b) {
  float d = Num_Single(static_cast<double>(a) - b);
  d = Num_Single(std::fmod(static_cast<double>(d), 360.0));
  d = Num_Single(std::fmod(static_cast<double>(d) + 540.0, 360.0));
  return Num_Single(static_cast<double>(d) - 180.0);
}

double DotProductNormalised(const float* a, const float* b, int dimensions) {
  double dot = 0.0, aa = 0.0, bb = 0.0;
  for (int k = 0; k < dimensions; ++k) {
    dot += static_cast<double>(a[k]) * b[k];
    aa += static_cast<double>(a[k]) * a[k];
    bb += static_cast<double>(b[k]) * b[k];
  }
  const float lengthA = Num_Single(std::sqrt(static_cast<double>(Num_Single(aa))));
  const float lengthB = Num_Single(std::sqrt(static_cast<double>(Num_Single(bb))));
  return dot / (static_cast<double>(lengthA) * lengthB);
}

}  // namespace geom

float Math_PointDirection(float x1, float y1, float x2, float y2) { return geom::PointDirection(x1, y1, x2, y2); }
float Math_LengthDirX(float len, float dir) { return geom::LengthDirX(len, dir); }
float Math_LengthDirY(float len, float dir) { return geom::LengthDirY(len, dir); }

// ---- built-in routines ----

namespace {

inline void SetReal(RValue* result, double x) { *result = MakeReal(x); }

// Reads N consecutive arguments from `first` as single-precision numbers.
template <int N>
void ReadFloats(const RValue* args, int first, float (&out)[N]) {
  for (int k = 0; k < N; ++k) out[k] = VXGetFloat(args, first + k);
}

}  // namespace

BUILTIN_ROUTINE(F_PointDistance) {
  float p[4];
  ReadFloats(args, 0, p);
  SetReal(result, Num_PointDistanceF(p[0], p[1], p[2], p[3]));
}

BUILTIN_ROUTINE(F_PointDistance3D) {
  float p[6];
  ReadFloats(args, 0, p);
  SetReal(result, Num_PointDistance3dF(p[0], p[1], p[2], p[3], p[4], p[5]));
}

BUILTIN_ROUTINE(F_PointDirection) {
  float p[4];
  ReadFloats(args, 0, p);
  SetReal(result, geom::PointDirection(p[0], p[1], p[2], p[3]));
}

BUILTIN_ROUTINE(F_LengthDirX) {
  float p[2];
  ReadFloats(args, 0, p);
  SetReal(result, geom::LengthDirX(p[0], p[1]));
}

BUILTIN_ROUTINE(F_LengthDirY) {
  float p[2];
  ReadFloats(args, 0, p);
  SetReal(result, geom::LengthDirY(p[0], p[1]));
}

BUILTIN_ROUTINE(F_DotProduct) {
  const double x1 = VXGetReal(args, 0), y1 = VXGetReal(args, 1);
  const double x2 = VXGetReal(args, 2), y2 = VXGetReal(args, 3);
  SetReal(result, x1 * x2 + y1 * y2);
}

BUILTIN_ROUTINE(F_DotProduct3D) {
  const double x1 = VXGetReal(args, 0), y1 = VXGetReal(args, 1), z1 = VXGetReal(args, 2);
  const double x2 = VXGetReal(args, 3), y2 = VXGetReal(args, 4), z2 = VXGetReal(args, 5);
  SetReal(result, x1 * x2 + y1 * y2 + z1 * z2);
}

BUILTIN_ROUTINE(F_DotProductNormalised) {
  float p[4];
  ReadFloats(args, 0, p);
  const float a[2] = {p[0], p[1]}, b[2] = {p[2], p[3]};
  SetReal(result, geom::DotProductNormalised(a, b, 2));
}

BUILTIN_ROUTINE(F_DotProduct3DNormalised) {
  float p[6];
  ReadFloats(args, 0, p);
  const float a[3] = {p[0], p[1], p[2]}, b[3] = {p[3], p[4], p[5]};
  SetReal(result, geom::DotProductNormalised(a, b, 3));
}

BUILTIN_ROUTINE(F_AngleDifference) {
  float p[2];
  ReadFloats(args, 0, p);
  SetReal(result, geom::AngleDifference(p[0], p[1]));
}
