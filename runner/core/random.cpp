/*
 * Steps a generator with sixteen words of state and reduces its 32-bit draws to real and integer
 * ranges. The free functions share the one instance in g_CoreProcess, so a draw by one caller
 * moves the sequence for the next, and changing how many steps a function takes shifts what
 * follows. The inclusive ranges go through Random_Int64Magnitude, which takes two steps.
 */
#include "runner/core/random.h"

#include <chrono>

#include "runner/core/core_host.h"
#include "runner/core/core_lifetime.h"

uint32_t Well512::Seed(uint32_t seed) {
  // The mask is left alone, so a SetOldVersion choice outlasts a reseed.
  seed_ = seed;
  uint32_t x = seed;
  for (uint32_t& word : state_) {
    // Each step starts from the previous 15-bit result, not the full product.
    const int32_t product = static_cast<int32_t>(x * 214013u + 2531011u);
    // Shifting a negative product brings in sign bits, which the mask removes. Seed 0 gives the
    // product 2531011 and so a first word of 38.
    x = static_cast<uint32_t>(product >> 16) & 0x7FFFu;
    word = x;
  }
  index_ = 0;
  return seed;
}

uint32_t Well512::Next() {
  uint32_t* s = state_;
  uint32_t i = index_;
  uint32_t a = s[i];
  uint32_t c = s[(i + 13) & 15];
  const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
  c = s[(i + 9) & 15];
  c ^= c >> 11;
  a = b ^ c;
  s[i] = a;
  const uint32_t d = a ^ ((a << 5) & mask_);
  // The index walks backwards through the sixteen words, wrapping from 0 to 15.
  i = (i + 15) & 15;
  a = s[i];
  s[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
  index_ = i;
  return s[i];
}

namespace {


uint64_t MonotonicMicroseconds() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}


}  // namespace

Well512& Random_Generator() { return g_CoreProcess.generator; }

uint32_t Random_Seed(uint32_t seed) { return g_CoreProcess.generator.Seed(seed); }
uint32_t Random_GetSeed() { return g_CoreProcess.generator.GetSeed(); }
void Random_SetOldVersion(bool old) { g_CoreProcess.generator.SetOldVersion(old); }
uint32_t Random_Next() { return g_CoreProcess.generator.Next(); }

double Random_Real(double x) {
  return static_cast<double>(g_CoreProcess.generator.Next()) * 2.3283064365386963e-10 * x;
}

uint32_t Random_Int(int32_t n) {
  // Returns before drawing, so a zero range does not advance the sequence.
  if (n == 0) return 0;
  // |INT32_MIN| is 2^31, which an unsigned magnitude holds exactly.
  const uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  return g_CoreProcess.generator.Next() % magnitude;
}

int64_t Random_Int64Magnitude(uint64_t magnitude, bool negative) {
  // The low word must be drawn first, or the same seed gives other results. Clearing the top bit
  // of the second draw keeps r below 2^63, so the cast and the negation cannot overflow.
  const uint64_t lo = g_CoreProcess.generator.Next();
  const uint64_t hi = g_CoreProcess.generator.Next() & 0x7FFFFFFFu;
  const uint64_t r = (hi << 32) | lo;
  const uint64_t m = magnitude == 0 ? r : r % magnitude;  // m < 2^63
  return negative ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
}

int64_t Random_Int64(int64_t n) {
  if (n == 0) return 0;
  const uint64_t magnitude = n < 0 ? 0u - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  return Random_Int64Magnitude(magnitude, n < 0);
}

int64_t Random_IRandom(int64_t x) {
  // x + 1 (or x - 1) as an unsigned magnitude never overflows: |x| + 1 <= 2^63 + 1.
  if (x >= 0) return Random_Int64Magnitude(static_cast<uint64_t>(x) + 1, false);
  return Random_Int64Magnitude((0u - static_cast<uint64_t>(x)) + 1, true);
}

int64_t Random_IRandomRange(int64_t a, int64_t b) {
  // For a = 5 and b = -2, lo is -2, the span 8 and the offset 0 to 7, giving -2 to 5.
  const int64_t lo = a < b ? a : b;
  const int64_t hi = a < b ? b : a;
  // hi - lo + 1 in unsigned arithmetic; it wraps to 0 only for the full
  // 64-bit range, where the whole 63-bit draw is used.
  const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
  const uint64_t offset = static_cast<uint64_t>(Random_Int64Magnitude(span, false));
  return static_cast<int64_t>(static_cast<uint64_t>(lo) + offset);
}

uint32_t Random_SeedFromClock(uint64_t t) {
  // For t = 0x100020003, lo is 0x20003 and hi is 1, and the seed is 0x10006.
  const uint32_t lo = static_cast<uint32_t>(t);
  const uint32_t hi = static_cast<uint32_t>(t >> 32);
  return (hi + lo) ^ ((lo >> 16) & 0xFFFFu) ^ (lo << 16);
}


uint32_t Random_Randomize() {
  return Random_Seed(Random_SeedFromClock(CoreHost().randomClock ? CoreHost().randomClock() : MonotonicMicroseconds()));
}
