// Shared set-up for the particle tests: the recording device (so systems can
// be drawn and the shape textures made), empty particle tables, a seeded
// script generator and a copy of it that replays the same draws.
#pragma once

#include <gtest/gtest.h>

#include "runner/core/random.h"
#include "runner/draw/particles.h"
#include "tests/draw/draw_fixture.h"

namespace parttest {

inline constexpr uint32_t kSeed = 12345;

class ParticleTest : public drawtest::RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    Particle_Init();
    Particle_CreateTextures();
    Random_Seed(kSeed);
    replay = Well512(kSeed);
    harness.debug.text.clear();
  }
  void TearDown() override {
    Particle_Shutdown();
    RecordingTest::TearDown();
  }

  // The next Random_Real(x) of the script generator, drawn from the replay.
  double Real(double x = 1.0) { return static_cast<double>(replay.Next()) * 2.3283064365386963e-10 * x; }
  uint32_t Int(uint32_t n) { return replay.Next() % n; }

  // A type that lives `life` steps and otherwise keeps its defaults.
  static int32_t TypeWithLife(int32_t life) {
    const int32_t t = ParticleType_Create();
    ParticleType_Life(t, life, life);
    return t;
  }
  static const Particle& At(int32_t system, size_t k) { return ParticleSystem_Data(system)->particles.at(k); }
  std::string DebugText() const { return harness.debug.text; }

  Well512 replay;
};

}  // namespace parttest
