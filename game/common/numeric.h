// The number rules of the game's scripts: when a value counts as set, and the
// comparisons within the tolerance.
//
// A flag, a yes/no result or any number used as a condition is set when it is
// above 0.5 by the script comparison (more than MathEpsilon above it); every
// truth test of the game is IsSet. The script operators compare two reals
// held in variables in single precision and call them equal when they differ
// by less than MathEpsilon (Tol* below); a value against a constant of the
// code compares in double precision (Value's operators and Same), and a stored
// number tested against zero is compared directly with the epsilon in double
// precision (AboveEps, BelowNegEps).
#pragma once

#include <cmath>

#include "game/common/value.h"
#include "runner/core/value.h"

namespace game {

// The tolerance as a constant of the code: MathEpsilon's value, which the
// game never changes.
inline constexpr double kTolerance = 1e-10;

// True when the value is a number above 0.5 by the script comparison; a text
// or an undefined value is never set.
inline bool IsSet(const Value& flag) { return Compare(flag, Value(0.5)) == 1; }

// -1, 0 or 1 as the script comparison orders a and b: VXCompareVal's rule
// for two reals, in place. The difference of the two single-precision
// values, itself rounded to single precision, is within the tolerance or
// not; a NaN difference gives 1.
inline int TolCompare(double a, double b) {
  const float d = static_cast<float>(static_cast<double>(static_cast<float>(a)) - static_cast<float>(b));
  const double dd = d;
  if (MathEpsilon > std::fabs(dd)) return 0;
  return dd < 0 ? -1 : 1;
}
inline bool TolLess(double a, double b) { return TolCompare(a, b) < 0; }
inline bool TolLessEq(double a, double b) { return TolCompare(a, b) <= 0; }
inline bool TolGreater(double a, double b) { return TolCompare(a, b) > 0; }
inline bool TolGreaterEq(double a, double b) { return TolCompare(a, b) >= 0; }
inline bool TolEqual(double a, double b) { return TolCompare(a, b) == 0; }

// v > eps and v < -eps in double precision.
inline bool AboveEps(double v) { return v > MathEpsilon; }
inline bool BelowNegEps(double v) { return v < -MathEpsilon; }

// True when |a - b| is within the tolerance, both read as numbers in double
// precision.
inline bool Same(const Value& a, const Value& b) { return std::fabs(a.Real() - b.Real()) <= kTolerance; }

}  // namespace game
