// Geometry on single-precision points and vectors. Angles are in degrees and
// grow from the positive x axis towards the top of the screen; y grows
// downwards, so a point straight above has direction 90.
#pragma once

namespace geom {

// 270 straight down, 90 straight up, 0 for two equal points.
float PointDirection(float x1, float y1, float x2, float y2);
// len * cos(dir) and -len * sin(dir), each step rounded to single; a
// fractional part below 1e-4 in magnitude is dropped (only towards zero).
float LengthDirX(float len, float dir);
float LengthDirY(float len, float dir);
// a - b brought into -180 up to (not including) 180.
float AngleDifference(float a, float b);
// The dot product (double precision) over the product of the lengths, each
// the single-rounded root of the single-rounded squared length; NaN for a
// zero-length vector.
double DotProductNormalised(const float* a, const float* b, int dimensions);

}  // namespace geom

// Direct forms for compiled game code.
float Math_PointDirection(float x1, float y1, float x2, float y2);
float Math_LengthDirX(float len, float dir);
float Math_LengthDirY(float len, float dir);
