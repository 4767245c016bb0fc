#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "runner/core/numeric.h"
#include "runner/core/random.h"
#include "runner/core/core_host.h"

namespace {

// First draws of WELL512 after seeding, worked out by hand from the seeding
// chain (x = ((x * 214013 + 2531011) >> 16) & 0x7FFF) and the step formula.
constexpr uint32_t kSeed0[] = {0x27c5f82d, 0x15b1730f, 0xb48c6b74, 0x6de81c14,
                               0xa6e448cd, 0x23381ba2, 0xfd25a10e, 0x6938bb3d};
constexpr uint32_t kSeed5[] = {0x17184084, 0xf8bc38cc, 0x32b58ce4, 0x0b84fcc4,
                               0x03bc9c92, 0xa674fa91, 0xac445a8b, 0x511017f2};
constexpr uint32_t kSeedMinus1[] = {0x231cf9d9, 0x6cd802e6, 0x08b06007, 0x96e8d832};

TEST(Well512, FirstDrawsFromFixedSeeds) {
  struct Case {
    uint32_t seed;
    const uint32_t* draws;
    size_t count;
  } cases[] = {{0, kSeed0, 8}, {5, kSeed5, 8}, {0xFFFFFFFFu, kSeedMinus1, 4}};
  for (const Case& c : cases) {
    Well512 g(c.seed);
    for (size_t k = 0; k < c.count; ++k) EXPECT_EQ(g.Next(), c.draws[k]) << "seed " << c.seed << " draw " << k;
  }
}

TEST(Well512, ReseedRestartsTheSequence) {
  Random_Seed(0);
  const uint32_t a = Random_Next();
  const uint32_t b = Random_Next();
  Random_Seed(0);
  EXPECT_EQ(Random_Next(), a);
  EXPECT_EQ(Random_Next(), b);
  EXPECT_EQ(a, kSeed0[0]);
}

TEST(Well512, StoredSeedReadsBackUnsigned) {
  Random_Seed(5);
  EXPECT_EQ(Random_GetSeed(), 5u);
  Random_Seed(static_cast<uint32_t>(-1));
  EXPECT_EQ(Random_GetSeed(), 4294967295u);
}

TEST(Well512, RealScalesTheDrawByTwoToTheMinus32) {
  Random_Seed(0);
  EXPECT_DOUBLE_EQ(Random_Real(1.0), kSeed0[0] / 4294967296.0);
  EXPECT_DOUBLE_EQ(Random_Real(10.0), kSeed0[1] / 4294967296.0 * 10.0);
}

TEST(Well512, IntegerDrawsStayInRange) {
  Random_Seed(0);
  EXPECT_EQ(Random_Int(0), 0u);
  EXPECT_EQ(Random_Int64(0), 0);
  // Random_Int uses the magnitude of n; Random_Int64 keeps n's sign.
  Random_Seed(0);
  EXPECT_EQ(Random_Int(-7), kSeed0[0] % 7u);
  Random_Seed(0);
  const uint64_t r = (static_cast<uint64_t>(kSeed0[1] & 0x7FFFFFFFu) << 32) | kSeed0[0];
  EXPECT_EQ(Random_Int64(-1000), -static_cast<int64_t>(r % 1000));
  for (int k = 0; k < 200; ++k) {
    const int64_t v = Random_Int64(INT64_MIN);  // magnitude 2^63: no overflow
    EXPECT_LE(v, 0);
  }
}

TEST(Well512, IRandomCoversBothEndsInclusive) {
  Random_Seed(1234);
  std::set<int64_t> seen;
  for (int k = 0; k < 400; ++k) {
    EXPECT_EQ(Random_IRandom(0), 0);
    const int64_t neg = Random_IRandom(-3);
    EXPECT_GE(neg, -3);
    EXPECT_LE(neg, 0);
    seen.insert(neg);
  }
  EXPECT_EQ(seen, (std::set<int64_t>{-3, -2, -1, 0}));

  seen.clear();
  for (int k = 0; k < 400; ++k) {
    // Argument order does not matter: both ends are included.
    const int64_t v = Random_IRandomRange(5, 1);
    EXPECT_GE(v, 1);
    EXPECT_LE(v, 5);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 5u);
}

TEST(Well512, IRandomAtTheEdgesOfTheIntegerRange) {
  Random_Seed(99);
  for (int k = 0; k < 100; ++k) {
    EXPECT_GE(Random_IRandom(INT64_MAX), 0);
    EXPECT_LE(Random_IRandom(INT64_MIN), 0);
    const int64_t v = Random_IRandomRange(INT64_MIN, INT64_MAX);
    (void)v;  // any value is in range; the point is no overflow (checked by UBSan)
    const int64_t w = Random_IRandomRange(INT64_MAX - 1, INT64_MAX);
    EXPECT_GE(w, INT64_MAX - 1);
  }
}

TEST(Well512, ClockSeedMixesTheTwoWords) {
  // lo = 0x00012345, hi = 1: 0x12346 ^ 0x1 ^ 0x23450000.
  EXPECT_EQ(Random_SeedFromClock(0x0000000100012345ull), 0x23442347u);
  EXPECT_EQ(Random_SeedFromClock(0), 0u);
  static uint64_t fixedClock = 0x0000000100012345ull;
  Core_InstallHost({.randomClock = [] { return fixedClock; }});
  EXPECT_EQ(Random_Randomize(), 0x23442347u);
  EXPECT_EQ(Random_GetSeed(), 0x23442347u);
  Core_InstallHost({});
}

// The C library generator (separate from the script generator) after the
// runner's start-up seed: x = x * 214013 + 2531011, draws (x >> 16) & 0x7FFF.
TEST(CGenerator, FirstDrawsAfterTheStartUpSeed) {
  CRand_Seed(2101988);
  const int expected[] = {15734, 17252, 2291, 16046, 9465, 19351, 15218, 12336};
  for (int e : expected) EXPECT_EQ(CRand_Next(), e);
  // The script generator is not disturbed by it.
  Random_Seed(0);
  CRand_Next();
  EXPECT_EQ(Random_Next(), kSeed0[0]);
}

}  // namespace
