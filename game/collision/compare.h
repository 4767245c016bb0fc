// Number comparisons of the collision scripts.
//
// The script operators compare two reals in single precision and call them
// equal when they differ by less than MathEpsilon (Tol* below). Stored flags
// and results tested against zero are compared directly with the epsilon in
// double precision (Above/Below).
#pragma once

#include "runner/core/value.h"

namespace game::collision {

// -1, 0 or 1 as the script comparison orders a and b.
inline int TolCompare(double a, double b) {
  const RValue x = MakeReal(a), y = MakeReal(b);
  return VXCompareVal(&x, &y, MathEpsilon);
}
inline bool TolLess(double a, double b) { return TolCompare(a, b) < 0; }
inline bool TolLessEq(double a, double b) { return TolCompare(a, b) <= 0; }
inline bool TolGreater(double a, double b) { return TolCompare(a, b) > 0; }
inline bool TolGreaterEq(double a, double b) { return TolCompare(a, b) >= 0; }
inline bool TolEqual(double a, double b) { return TolCompare(a, b) == 0; }

// v > eps and v < -eps in double precision.
inline bool AboveEps(double v) { return v > MathEpsilon; }
inline bool BelowNegEps(double v) { return v < -MathEpsilon; }

}  // namespace game::collision
