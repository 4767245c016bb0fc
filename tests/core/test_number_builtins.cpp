/*
 * Checks the number and geometry routines by calling them directly, without the function table or
 * the bridge. Small tables pair inputs with exact results, because rounding, snapping to zero and
 * the precision of each step are part of what callers see. Routines that can refuse an input
 * return false and deliver their value through a pointer. The random forms share one generator, so
 * it is seeded again before each draw that must repeat.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runner/core/geometry.h"
#include "runner/core/number_builtins.h"
#include "runner/core/numeric.h"
#include "runner/core/random.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Overflow affects Round alone: 3e9 rounds to the lowest int32 but keeps sign 1 and fraction 0.
// Sign has no tolerance either, so 1e-300 still counts as positive.
TEST(NumberBuiltins, RoundingTable) {
  struct Case {
    double x, round, sign, frac;
  } cases[] = {
      {2.5, 2, 1, 0.5},
      {3.5, 4, 1, 0.5},
      {-2.5, -2, -1, -0.5},
      {-1.25, -1, -1, -0.25},
      {0.0, 0, 0, 0.0},
      {0.49999, 0, 1, 0.49999},
      {1e-300, 0, 1, 1e-300},
      {3e9, -2147483648.0, 1, 0.0},
      {-3e9, -2147483648.0, -1, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(num::Round(c.x), c.round) << c.x;
    EXPECT_EQ(num::Sign(c.x), c.sign) << c.x;
    EXPECT_DOUBLE_EQ(num::Frac(c.x), c.frac) << c.x;
  }
  EXPECT_EQ(num::Round(kNaN), -2147483648.0);
  // NaN is neither zero nor positive, and it gets the sign -1.
  EXPECT_EQ(num::Sign(kNaN), -1);
}

TEST(NumberBuiltins, ArithmeticTable) {
  // Starts at a value no square root can have, so a routine that didn't write it would show.
  double r = -1;
  EXPECT_TRUE(num::Sqrt(16, &r));
  EXPECT_EQ(r, 4);
  EXPECT_FALSE(num::Sqrt(-1, &r));
  // NaN is refused like a negative number, instead of being passed through.
  EXPECT_FALSE(num::Sqrt(kNaN, &r));
  EXPECT_EQ(num::LogN(2, 8), 3);
  EXPECT_EQ(num::Log2(1024), 10);
  EXPECT_EQ(num::Clamp(5, 10, 0), 0);  // lo first, then hi
  EXPECT_EQ(num::Clamp(5, 0, 10), 5);
  EXPECT_EQ(num::Clamp(-5, 0, 10), 0);
  EXPECT_EQ(num::Lerp(10, 20, 0.25), 12.5);

  double four[] = {4, 2, 3, 1};
  // Sorted, the values are 1, 2, 3, 4, and index 4 / 2 = 2 holds 3. For the three values below,
  // index 1 of -1, 5, 9 holds 5.
  EXPECT_EQ(num::Median(four, 4), 3);  // the upper middle of an even count
  double odd[] = {9, -1, 5};
  EXPECT_EQ(num::Median(odd, 3), 5);
  // An empty list may be null and gives 0; Mean keeps the same rule below.
  EXPECT_EQ(num::Median(nullptr, 0), 0);
  const double values[] = {1, 2, 6};
  EXPECT_EQ(num::Mean(values, 3), 3);
  EXPECT_EQ(num::Mean(nullptr, 0), 0);

  // The conversion uses pi rounded to single precision, so 180 degrees gives this value and not
  // M_PI.
  EXPECT_DOUBLE_EQ(Math_DegToRad(180), 3.1415927410125732);
  EXPECT_EQ(Math_Cos(M_PI / 2), 0.0);       // 6e-17 snaps
  EXPECT_EQ(Math_Cos(0.5), std::cos(0.5));  // not narrowed to single
}

TEST(NumberBuiltins, TrigonometrySnapsTinyResults) {
  const float pi = static_cast<float>(kPi);
  EXPECT_EQ(num::Sin(pi), 0.0f);
  EXPECT_EQ(num::Cos(pi / 2), 0.0f);
  EXPECT_EQ(num::DCos(90), 0.0f);
  EXPECT_EQ(num::DSin(180), 0.0f);
  EXPECT_EQ(num::DSin(90), 1.0f);
  EXPECT_EQ(num::Sin(1.0f), static_cast<float>(std::sin(1.0)));
  // The order of the casts matters for the last bit: the angle is narrowed to single, the tangent
  // is taken in double, and the result is narrowed once more.
  EXPECT_EQ(num::DTan(45), static_cast<float>(std::tan(static_cast<double>(static_cast<float>(kPi / 4)))));
  EXPECT_EQ(num::ArcTan2(1, 0), static_cast<float>(kPi / 2));
  EXPECT_EQ(num::DArcTan2(1, 1), 45.0f);
  EXPECT_EQ(num::DArcTan(1), 45.0f);
  // Degrees of the arctangents: the double angle converted and rounded once
  // (rounding the angle to single first gives 84.2893982 and -165.96376).
  // The arcsine and arccosine in degrees convert their single result
  // (once would give 64.1580658 and 53.1301003).
  EXPECT_EQ(num::DArcTan(10), 84.2894058f);
  EXPECT_EQ(num::DArcTan2(-1, -4), -165.963745f);
  float d = 0;
  EXPECT_TRUE(num::DArcSin(0.9f, &d));
  EXPECT_EQ(d, 64.1580582f);
  EXPECT_TRUE(num::DArcSin(0.8f, &d));
  EXPECT_EQ(d, 53.1301041f);

  float r = -1;
  EXPECT_TRUE(num::ArcSin(1, &r));
  EXPECT_EQ(r, static_cast<float>(kPi / 2));
  EXPECT_TRUE(num::DArcCos(0, &r));
  EXPECT_EQ(r, 90.0f);
  EXPECT_TRUE(num::ArcCos(1, &r));
  EXPECT_EQ(r, 0.0f);
  // Outside -1 to 1 there is no angle, and the call returns false. The next lines show that even a
  // small step past -1 is refused, and so is NaN.
  EXPECT_FALSE(num::ArcSin(1.5f, &r));
  EXPECT_FALSE(num::DArcCos(-1.0001f, &r));
  EXPECT_FALSE(num::ArcSin(std::numeric_limits<float>::quiet_NaN(), &r));
}

// y grows downwards, so up is 90 and down is 270. From 10,10 to 5,15 the way leads left and down,
// which is 225. Two equal points have no direction and give 0.
TEST(Geometry, PointDirectionTable) {
  struct Case {
    float x1, y1, x2, y2, expected;
  } cases[] = {
      {0, 0, 0, -5, 90}, {0, 0, 0, 5, 270}, {0, 0, 0, 0, 0},   {0, 0, -1, 0, 180},
      {0, 0, 1, 0, 0},   {0, 0, 1, -1, 45}, {0, 0, 1, 1, 315}, {10, 10, 5, 15, 225},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(geom::PointDirection(c.x1, c.y1, c.x2, c.y2), c.expected) << c.x2 << "," << c.y2;
  }
}

TEST(Geometry, LengthDirSnapsTowardsZeroOnly) {
  struct Case {
    float len, dir, x, y;
  } cases[] = {
      {10, 90, 0, -10}, {10, 0, 10, 0},      {10, 180, -10, 0},
      {10, 270, 0, 10}, {3.00005f, 0, 3, 0}, {2.99995f, 0, 2.99995f, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(geom::LengthDirX(c.len, c.dir), c.x) << c.len << "@" << c.dir;
    EXPECT_EQ(geom::LengthDirY(c.len, c.dir), c.y) << c.len << "@" << c.dir;
  }
  // Needs its own check, because 0 and -0 compare equal in the table above. The single-precision
  // cosine of 90 degrees is slightly negative, so the sign could slip through.
  EXPECT_FALSE(std::signbit(geom::LengthDirX(10, 90)));  // no "-0"
  // About 7.07, too far from a whole number to snap, so the plain product must come back: computed
  // in double with a single-precision cosine, then narrowed.
  const float diag = geom::LengthDirX(10, 45);
  EXPECT_EQ(diag,
            static_cast<float>(10.0 * static_cast<float>(std::cos(static_cast<double>(static_cast<float>(kPi / 4))))));
}

TEST(Geometry, AngleDifferenceAndDistances) {
  // Results run from -180 up to but not including 180, so a half turn gives -180 in either order.
  // Full turns drop out: 720 against 0 is 0.
  struct Case {
    float a, b, expected;
  } cases[] = {{10, 350, 20}, {350, 10, -20}, {0, 180, -180}, {180, 0, -180}, {720, 0, 0}, {-90, 90, -180}};
  for (const Case& c : cases) EXPECT_EQ(geom::AngleDifference(c.a, c.b), c.expected) << c.a << "," << c.b;

  EXPECT_EQ(Num_PointDistanceF(0, 0, 3, 4), 5.0f);
  const float a[] = {0, 0}, b[] = {1, 0}, c[] = {3, 0}, d[] = {0, 2};
  // `a` has length zero, so there is nothing to divide by and the result is NaN.
  EXPECT_TRUE(std::isnan(geom::DotProductNormalised(a, b, 2)));
  // Both vectors point the same way, so the result is 1 although their lengths are 1 and 3.
  EXPECT_EQ(geom::DotProductNormalised(b, c, 2), 1.0);
  EXPECT_EQ(geom::DotProductNormalised(c, d, 2), 0.0);
  const float e[] = {1, 1, 1}, f[] = {-1, -1, -1};
  // The length here is the square root of 3, which has no exact value, so a small tolerance is
  // allowed.
  EXPECT_NEAR(geom::DotProductNormalised(e, f, 3), -1.0, 1e-6);
}

TEST(NumberBuiltins, RandomDirectForms) {
  Random_Seed(0);
  // The first draw scaled to 1 serves as the unit for the checks below, each of which seeds again
  // to replay it.
  const double first = Random_Real(1);
  Random_Seed(0);
  EXPECT_EQ(Math_Random(10), first * 10);
  Random_Seed(0);
  // With the bounds given as 8 and 3, the result is 3 plus the draw times 8 - 3 = 5.
  EXPECT_EQ(Math_RandomRange(8, 3), 3 + first * 5);  // the smaller argument is the low end
}

}  // namespace
