// The script random generator: WELL512 with a selectable mask constant.
//
// One process-wide generator serves random, irandom, choose and the rest. It
// is seeded with 0 when the process starts, so a game that never reseeds draws
// the same sequence on every run. The C library's generator is separate (see
// numeric.h) and never used here.
#pragma once

#include <cstdint>

// The generator itself, usable on its own (tests, tools) and as the
// process-wide instance behind the Random_* functions.
class Well512 {
 public:
  static constexpr uint32_t kMask = 0xDA442D24u;
  static constexpr uint32_t kOldMask = 0xDA442D20u;

  explicit Well512(uint32_t seed = 0) { Seed(seed); }

  // Stores the seed and fills the state from it with a 15-bit LCG chain;
  // returns the seed.
  uint32_t Seed(uint32_t seed);
  uint32_t GetSeed() const { return seed_; }
  void SetOldVersion(bool old) { mask_ = old ? kOldMask : kMask; }
  uint32_t Mask() const { return mask_; }
  // One step of the generator.
  uint32_t Next();

 private:
  uint32_t state_[16];
  uint32_t index_ = 0;
  uint32_t seed_ = 0;
  uint32_t mask_ = kMask;
};

// The process-wide generator.
Well512& Random_Generator();

uint32_t Random_Seed(uint32_t seed);
uint32_t Random_GetSeed();
void Random_SetOldVersion(bool old);
uint32_t Random_Next();
// A number from 0 (inclusive) towards x (exclusive): Next() * 2^-32 * x.
double Random_Real(double x);
// Next() modulo |n|; 0 for n = 0.
uint32_t Random_Int(int32_t n);
// Two steps give r (63 bits); s * (r modulo |n|) with s the sign of n; 0 for n = 0.
int64_t Random_Int64(int64_t n);
// The same draw over a magnitude given as an unsigned number, so ranges whose
// size does not fit a signed 64-bit integer stay exact; a magnitude of 0
// returns r itself (the full 63-bit range). The result is negated when
// `negative` is set.
int64_t Random_Int64Magnitude(uint64_t magnitude, bool negative);

// irandom(x): a whole number from 0 to x inclusive (or from x to 0).
int64_t Random_IRandom(int64_t x);
// irandom_range(a, b): a whole number between the two, both ends included.
int64_t Random_IRandomRange(int64_t a, int64_t b);

// The seed randomize derives from a 64-bit clock reading t:
// (hi + lo) ^ ((lo >> 16) & 0xFFFF) ^ (lo << 16), in 32-bit arithmetic.
uint32_t Random_SeedFromClock(uint64_t t);
// The clock randomize reads (CoreHost().randomClock, core_host.h).
using RandomClockFn = uint64_t (*)();
// Reseeds from the clock; returns the new seed.
uint32_t Random_Randomize();
