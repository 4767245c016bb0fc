/*
 * Computes directions, vector components, angle differences and dot products in degrees and
 * screen-style coordinates, where y grows downwards and angles turn counter-clockwise.
 * Intermediate results are repeatedly rounded to single precision through Num_Single, so the
 * places where that happens are part of the result. The Math_ functions and the normalised
 * math_builtin routines forward to the geom namespace.
 */
#include "runner/core/geometry.h"

#include <cmath>

#include "runner/core/math_routines.h"
#include "runner/core/numeric.h"

namespace geom {
namespace {

// The integer part when the fractional part is below 1e-4 in magnitude; the
// sign of a zero result is dropped.
float SnapToInteger(float r) {
  const double whole = std::trunc(static_cast<double>(r));
  // Adding 0.0f turns a negative zero into a positive one. The value is truncated, not rounded:
  // 3.00005 becomes 3, but 2.99995 stays.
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
  // The arctangent sees y growing downwards, so its sign is flipped: from (0,0) to (1,1) it is 45
  // and the result 315, to (1,-1) it is -45 and the result 45.
  if (deg > 0.0f) return Num_Single(360.0 - deg);
  return -deg;
}

float LengthDirX(float len, float dir) {
  const float c = Num_CosF(SingleRadians(dir));
  return SnapToInteger(Num_Single(static_cast<double>(len) * c));
}

float LengthDirY(float len, float dir) {
  const float s = Num_SinF(SingleRadians(dir));
  // Negated to match PointDirection: length 10 in direction 90 gives -10, which is upwards.
  return SnapToInteger(Num_Single(-(static_cast<double>(len) * s)));
}

float AngleDifference(float a, float b) {
  float d = Num_Single(static_cast<double>(a) - b);
  d = Num_Single(std::fmod(static_cast<double>(d), 360.0));
  // Adding 540 makes the value positive before the second remainder. For 10 and 350, -340 becomes
  // 200 and the result is 20; a difference of 180 comes out as -180.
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
  // The squared length is rounded to single both before and after the root, while the dot product
  // stays double. Both vectors need a non-zero length, as the lengths form the divisor.
  const float lengthA = Num_Single(std::sqrt(static_cast<double>(Num_Single(aa))));
  const float lengthB = Num_Single(std::sqrt(static_cast<double>(Num_Single(bb))));
  return dot / (static_cast<double>(lengthA) * lengthB);
}

}  // namespace geom

float Math_PointDirection(float x1, float y1, float x2, float y2) { return geom::PointDirection(x1, y1, x2, y2); }
float Math_LengthDirX(float len, float dir) { return geom::LengthDirX(len, dir); }
float Math_LengthDirY(float len, float dir) { return geom::LengthDirY(len, dir); }

// ---- built-in routines ----

namespace math_builtin {

// The plain dot products work in double throughout, unlike the normalised ones, which take
// single-precision components.
double DotProduct(double x1, double y1, double x2, double y2) { return x1 * x2 + y1 * y2; }
double DotProduct3D(double x1, double y1, double z1, double x2, double y2, double z2) {
  return x1 * x2 + y1 * y2 + z1 * z2;
}
double DotProductNormalised(float x1, float y1, float x2, float y2) {
  const float a[2] = {x1, y1}, b[2] = {x2, y2};
  return geom::DotProductNormalised(a, b, 2);
}
double DotProduct3DNormalised(float x1, float y1, float z1, float x2, float y2, float z2) {
  const float a[3] = {x1, y1, z1}, b[3] = {x2, y2, z2};
  return geom::DotProductNormalised(a, b, 3);
}

}  // namespace math_builtin
