/*
 * Pins down the low-level number helpers: the C-style random generator, rounding and truncation to
 * integers, and single-precision trigonometry and distances. The integer conversions are checked
 * at the edges of their ranges and with NaN and infinities, where a plain C++ cast would be
 * undefined. Most expected values are compared exactly, so a change in the order of operations or
 * in precision shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "runner/core/numeric.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Defined first so that, run as a whole binary, it sees the start-up state.
TEST(Numeric, CGeneratorStartsFromTheStartUpSeed) {
  // The draws are taken before any seeding, so the comparison holds only if nothing in the process
  // has used the generator yet.
  int fromStart[4];
  for (int& r : fromStart) r = CRand_Next();
  CRand_Seed(kCRandStartSeed);
  for (int r : fromStart) EXPECT_EQ(CRand_Next(), r);
}

TEST(Numeric, CGeneratorIsTheDocumentedLcg) {
  // The generator's documented first draws after seeding with 1.
  CRand_Seed(1);
  for (int expected : {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464})
    EXPECT_EQ(CRand_Next(), expected);
  // Every draw is 15 bits.
  CRand_Seed(0xFFFFFFFFu);
  // The seed above is the largest 32-bit value, so the run also covers wraparound in the
  // generator's state.
  for (int i = 0; i < 1000; ++i) {
    int r = CRand_Next();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, kCRandMax);
  }
}

TEST(Numeric, RoundHalvesToEvenAndOverflowsToIntMin) {
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    double x;
    int32_t rounded;
  };
  // 0.49999999999999994 must give 0, although adding 0.5 to it in double yields exactly 1, so
  // adding a half and cutting off would fail. -2147483648.5 lies between two integers and goes to
  // the even -2147483648, a genuine result that happens to equal the overflow value.
  const Case cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {3e9, kMin},
      {0.5, 0},
      {1.5, 2},
      {-0.5, 0},
      {-1.5, -2},
      {0.49999999999999994, 0},
      {-0.49999999999999994, 0},
      {2.5000000000000004, 3},
      {1.2, 1},
      {-1.7, -2},
      {2147483647.4, 2147483647},
      {2147483647.5, kMin},  // the even neighbour 2^31 is out of range
      {-2147483648.5, kMin + 0},
      {-2147483649.0, kMin},
      {kNaN, kMin},
      {kInf, kMin},
      {-kInf, kMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(Num_RoundToInt32(c.x), c.rounded);
  }
  // The largest kind of double that can still hold a half: the tie between ...495 and ...496 goes
  // to the even one.
  EXPECT_EQ(Num_RoundHalfEven(4503599627370495.5), 4503599627370496.0);
  EXPECT_EQ(Num_RoundHalfEven(-3.5), -4.0);
  // The form that returns a double keeps NaN, unlike the integer forms, which map it to their
  // lowest value.
  EXPECT_TRUE(std::isnan(Num_RoundHalfEven(kNaN)));
  EXPECT_EQ(Num_RoundToInt64(3e9), INT64_C(3000000000));
  // 1e19 is above the int64 limit of about 9.22e18, so the lowest int64 comes back.
  EXPECT_EQ(Num_RoundToInt64(1e19), std::numeric_limits<int64_t>::min());
}

TEST(Numeric, TruncationGivesTheIndefiniteIntegerOutOfRange) {
  const int32_t kMin32 = std::numeric_limits<int32_t>::min();
  const int64_t kMin64 = std::numeric_limits<int64_t>::min();
  struct Case {
    double x;
    int32_t to32;
    int64_t to64;
    int32_t via64;
  };
  // The last column truncates to 64 bits and keeps the low 32: 3000000000 - 2^32 = -1294967296. An
  // input beyond 64 bits first becomes the lowest int64, whose low half is zero, so the final
  // result is 0 and not the lowest int32.
  const Case cases[] = {
      {2.9, 2, 2, 2},
      {-2.9, -2, -2, -2},
      {2147483647.9, 2147483647, 2147483647, 2147483647},
      {-2147483648.9, kMin32, -2147483648LL, kMin32},
      {2147483648.0, kMin32, 2147483648LL, kMin32},
      {3e9, kMin32, 3000000000LL, -1294967296},
      {-3e9, kMin32, -3000000000LL, 1294967296},
      {1e19, kMin32, kMin64, 0},
      {-9223372036854775808.0, kMin32, kMin64, 0},
      {kNaN, kMin32, kMin64, 0},
      {kInf, kMin32, kMin64, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(Num_TruncToInt32(c.x), c.to32);
    EXPECT_EQ(Num_TruncToInt64(c.x), c.to64);
    EXPECT_EQ(Num_TruncToInt32Via64(c.x), c.via64);
  }
}

TEST(Numeric, SinglePrecisionPiAndTrigonometry) {
  // The constant is pi narrowed to single and widened again, so it differs from M_PI, as the next
  // line insists.
  EXPECT_EQ(kPi, static_cast<double>(static_cast<float>(M_PI)));
  EXPECT_NE(kPi, M_PI);
  EXPECT_EQ(Num_DegToRad(180), kPi);
  EXPECT_EQ(Num_RadToDeg(kPi), 180.0);
  EXPECT_EQ(Num_DegToRad(90), 3.1415927410125732 * 90 / 180);

  // sin(pi) is tiny in single precision and snaps to 0; so does dcos(90).
  float sinPi = Num_SinF(static_cast<float>(kPi));
  // Shows that the raw sine isn't zero, so the zero on the next line comes from the snap.
  EXPECT_NE(sinPi, 0.0f);
  EXPECT_EQ(Num_Snap(sinPi), 0.0f);
  EXPECT_EQ(Num_Snap(Num_CosF(Num_Single(Num_DegToRad(90)))), 0.0f);
  EXPECT_EQ(Num_Snap(1e-5f), 1e-5f);  // the limit itself is kept
  // The limit applies to the magnitude, so tiny negative values snap too.
  EXPECT_EQ(Num_Snap(-9.99e-6f), 0.0f);

  EXPECT_EQ(Num_Atan2F(1, 1), static_cast<float>(M_PI / 4));
  // y comes first: y = 0 with x = -1 points left, which is pi.
  EXPECT_EQ(Num_Atan2F(0, -1), static_cast<float>(M_PI));
  EXPECT_EQ(Num_TanF(0), 0.0f);
}

TEST(Numeric, PointDistanceInSinglePrecision) {
  EXPECT_EQ(Num_PointDistanceF(0, 0, 3, 4), 5.0f);
  EXPECT_EQ(Num_PointDistanceF(0, 0, 1, 1), static_cast<float>(std::sqrt(2.0)));
  // The difference is rounded to single: 16777217 - 0 is 16777216.
  EXPECT_EQ(Num_PointDistanceF(-1, 0, 16777216, 0), 16777216.0f);
  // 4 + 9 + 36 = 49, whose root is exactly 7.
  EXPECT_EQ(Num_PointDistance3dF(0, 0, 0, 2, 3, 6), 7.0f);
}

}  // namespace
