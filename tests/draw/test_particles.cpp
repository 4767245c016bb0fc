// Particle types, systems and emitters: random ranges, particle set-up, the
// five update stages, emitters, the depth walk and drawing on the recording
// device.
#include <cmath>
#include <set>

#include "runner/core/numeric.h"
#include "runner/draw/particles.h"
#include "runner/draw/sprite.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/view.h"
#include "runner/gfx/texture.h"
#include "tests/draw/particle_fixture.h"

namespace {

using parttest::ParticleTest;
namespace pg = platform::gfx;

// Red sits in the lowest byte and blue in the third. The values are below 2^24, so a float holds
// them exactly.
constexpr float kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// Triangle wave over a period of n steps, from -1 at k = 0 up to 1 at the half period and back.
// With n = 24 a quarter is 6: k = 6 gives 0, k = 12 gives 1, and k = 18 gives u = 3, folded to 1,
// so 0 again. It needs k from 0 to n - 1 and n of at least 4, or the quarter is 0.
float Tri(int32_t k, int32_t n) {
  const int32_t quarter = n / 4;
  float u = static_cast<float>(k) / static_cast<float>(quarter);
  return (u > 2 ? 4 - u : u) - 1;
}

// ---- random ranges and set-up ----

TEST_F(ParticleTest, EmptyRangeGivesMinimumWithoutDrawing) {
  // Equal and reversed bounds both count as empty for each of the three distributions, and the
  // answer is the minimum.
  EXPECT_EQ(Particle_RandomInRange(5, 5, 0), 5);
  EXPECT_EQ(Particle_RandomInRange(5, 4, 1), 5);
  EXPECT_EQ(Particle_RandomInRange(5, -4, 2), 5);
  // The replay generator runs beside the real one from the same state. Equal next values show that
  // the three calls above used up no numbers, and both are again in step for the check that
  // follows.
  EXPECT_EQ(Random_Next(), replay.Next());  // nothing was drawn
  EXPECT_FLOAT_EQ(Particle_RandomInRange(2, 6, 0), 2 + static_cast<float>(Real()) * 4);
}

// The middle band from 0.4 to 0.6 and the two end bands together are both 0.2 wide, so an even
// spread would put about 4000 of the 20000 draws in each. A ratio above 4 can therefore only come
// from the shape of the distribution.
TEST_F(ParticleTest, GaussianCrowdsTheMiddleAndInverseGaussianTheEnds) {
  constexpr int kDraws = 20000;
  for (int distribution : {1, 2}) {
    int middle = 0, ends = 0;
    for (int k = 0; k < kDraws; ++k) {
      const float v = Particle_RandomInRange(0, 1, distribution);
      ASSERT_GE(v, 0.0f);
      ASSERT_LE(v, 1.0f);
      if (v > 0.4f && v < 0.6f) ++middle;
      if (v < 0.1f || v > 0.9f) ++ends;
    }
    if (distribution == 1) {
      EXPECT_GT(middle, 4 * ends) << "Gaussian";
    } else {
      EXPECT_GT(ends, 4 * middle) << "inverse Gaussian";
    }
  }
}

TEST_F(ParticleTest, SetupDrawsItsRangesInOrder) {
  const int32_t s = ParticleSystem_Create(), t = ParticleType_Create();
  // The ranges differ from one property to the next, so a draw used for the wrong property would
  // give a visibly different value.
  ParticleType_Speed(t, 1, 3, 0, 0);
  ParticleType_Direction(t, 10, 20, 0, 0);
  ParticleType_Orientation(t, 30, 40, 0, 0, false);
  ParticleType_Life(t, 10, 20);
  ParticleType_ColourRGB(t, 0, 255, 10, 10, 100, 200);
  ParticleType_Alpha1(t, 0.7f);
  ParticleType_Size(t, 0.5f, 1.5f, 0, 0);
  ParticleType_Sprite(t, -1, true, false, true);
  ParticleSystem_CreateParticles(s, 7, 8, t, 1);

  const Particle& p = At(s, 0);
  // Each Real() or Int() takes the next number from the replay, so the order of these checks is
  // itself the expected order of draws: speed, direction, angle, life, red, blue, size, image
  // offset, wiggle phase. Moving one line breaks the ones after it.
  EXPECT_FLOAT_EQ(p.speed, 1 + static_cast<float>(Real()) * 2);
  EXPECT_FLOAT_EQ(p.direction, 10 + static_cast<float>(Real()) * 10);
  EXPECT_FLOAT_EQ(p.angle, 30 + static_cast<float>(Real()) * 10);
  // The life is cut to a whole number, not rounded: a draw of 0.19 gives 11.9 and so 11.
  EXPECT_EQ(p.life, static_cast<int32_t>(10 + static_cast<float>(Real()) * 10));
  // Channels are cut to whole numbers as well. Green runs from 10 to 10, takes no draw, and so
  // does not shift the number that blue receives.
  const uint32_t red = static_cast<uint32_t>(static_cast<float>(Real()) * 255);  // green's range is empty
  const uint32_t blue = static_cast<uint32_t>(100 + static_cast<float>(Real()) * 100);
  EXPECT_EQ(p.colour, red | 10u << 8 | blue << 16);
  EXPECT_FLOAT_EQ(p.alpha, 0.7f);
  EXPECT_FLOAT_EQ(p.size, 0.5f + static_cast<float>(Real()));
  EXPECT_EQ(p.imageOffset, static_cast<int32_t>(Int(10000)));
  EXPECT_EQ(p.wigglePhase, static_cast<int32_t>(Int(100000)));
  EXPECT_EQ(p.age, 0);
  EXPECT_FLOAT_EQ(p.x, 7);
  // The previous position starts equal to the birth position, so a new particle has not moved yet.
  EXPECT_FLOAT_EQ(p.yPrevious, 8);
}

TEST_F(ParticleTest, TypeDefaultsAndClearKeepsBlendAndLastColours) {
  const int32_t t = ParticleType_Create();
  const ParticleType& d = *ParticleType_Data(t);
  EXPECT_EQ(d.sprite, -1);
  EXPECT_EQ(d.lifeMin, 100);
  EXPECT_FLOAT_EQ(d.gravityDirection, 270);
  EXPECT_EQ(d.colour[0], 0xFFFFFF);
  EXPECT_EQ(d.colour[3], 0);
  // Fills the six colour entries with 1 to 6 so that the checks after the clear can tell reset
  // entries from kept ones: entries 0 and 2 read white again, while 3 and 5 still hold 4 and 6.
  ParticleType_ColourRGB(t, 1, 2, 3, 4, 5, 6);
  ParticleType_Blend(t, true);
  ParticleType_Life(t, 5, 6);
  ParticleType_Clear(t);
  EXPECT_TRUE(d.additive);
  EXPECT_EQ(d.colourMode, 0);
  EXPECT_EQ(d.lifeMax, 100);
  EXPECT_EQ(d.colour[0], 0xFFFFFF);
  EXPECT_EQ(d.colour[2], 0xFFFFFF);
  EXPECT_EQ(d.colour[3], 4);
  EXPECT_EQ(d.colour[5], 6);
  ParticleType_Sprite(t, 4, false, true, true);
  // Choosing a shape drops the sprite back to -1, but choosing a sprite leaves the shape number
  // alone. The order of the two calls therefore decides what a type ends up with.
  ParticleType_Shape(t, 7);
  EXPECT_EQ(d.sprite, -1);
  ParticleType_Sprite(t, 4, false, true, true);
  EXPECT_EQ(d.shape, 7);  // a sprite keeps the shape
}

TEST_F(ParticleTest, IdsReuseTheFirstFreeSlot) {
  const int32_t a = ParticleType_Create(), b = ParticleType_Create();
  ParticleType_Destroy(a);
  EXPECT_FALSE(ParticleType_Exists(a));
  EXPECT_EQ(ParticleType_Create(), a);
  // With the freed slot taken again, the next id is the one after the highest in use.
  EXPECT_EQ(ParticleType_Create(), b + 1);
  const int32_t s = ParticleSystem_Create();
  ParticleSystem_Destroy(s);
  EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
  EXPECT_EQ(ParticleEmitter_Create(s), -1);
  EXPECT_EQ(ParticleSystem_Create(), s);
  // One id below the range and one above it. The setter and the update have no result to check;
  // they are expected to return without doing anything.
  for (int32_t bad : {-1, 99}) {
    EXPECT_FALSE(ParticleType_Exists(bad));
    EXPECT_FALSE(ParticleSystem_Exists(bad));
    ParticleType_Life(bad, 1, 1);
    ParticleSystem_Update(bad);
  }
}

// ---- the update stages ----

TEST_F(ParticleTest, MotionFollowsSpeedDirectionIncreasesAndGravity) {
  // Every case starts at (100, 50). The x, y, speed and direction at the end are those expected
  // after the given number of updates.
  struct Case {
    const char* what;
    float speed, speedIncrease, direction, directionIncrease, gravity;
    int steps;
    float x, y, endSpeed, endDirection;
  };
  const float c10 = std::cos(10 * kPi / 180), c20 = std::cos(20 * kPi / 180), c30 = std::cos(30 * kPi / 180);
  const float s10 = std::sin(10 * kPi / 180), s20 = std::sin(20 * kPi / 180);
  // Increases act before the move. Speed 3 with friction -1 moves by 2, then 1, then 0, so x ends
  // at 103 and not 106. Turning moves at 10, 20 and 30 degrees, not at 0. Gravity 1 makes the
  // speeds 1 and 2, so y goes from 50 to 53. Upward motion lowers y, hence the minus signs on the
  // sines.
  const Case cases[] = {
      {"right", 2, 0, 0, 0, 0, 3, 106, 50, 2, 0},
      {"up", 2, 0, 90, 0, 0, 3, 100, 44, 2, 90},
      {"friction stops at 0", 3, -1, 0, 0, 0, 5, 103, 50, 0, 0},
      {"turning", 1, 0, 0, 10, 0, 3, 100 + c10 + c20 + c30, 50 - s10 - s20 - 0.5f, 1, 30},
      {"falling", 0, 0, 0, 0, 1, 2, 100, 53, 2, 270},
  };
  for (const Case& c : cases) {
    // Starts each case from an empty module, so nothing of the previous case is left behind.
    Particle_Init();
    const int32_t s = ParticleSystem_Create(), t = TypeWithLife(100);
    ParticleType_Speed(t, c.speed, c.speed, c.speedIncrease, 0);
    ParticleType_Direction(t, c.direction, c.direction, c.directionIncrease, 0);
    ParticleType_Gravity(t, c.gravity, 270);
    ParticleSystem_CreateParticles(s, 100, 50, t, 1);
    for (int k = 0; k < c.steps; ++k) ParticleSystem_Update(s);
    const Particle& p = At(s, 0);
    EXPECT_NEAR(p.x, c.x, 1e-4) << c.what;
    EXPECT_NEAR(p.y, c.y, 1e-4) << c.what;
    EXPECT_NEAR(p.speed, c.endSpeed, 1e-5) << c.what;
    EXPECT_NEAR(p.direction, c.endDirection, 1e-3) << c.what;
    EXPECT_EQ(p.age, c.steps) << c.what;
  }
}

TEST_F(ParticleTest, WiggleMovesWithoutChangingTheStoredDirection) {
  const int32_t s = ParticleSystem_Create(), t = TypeWithLife(100);
  ParticleType_Speed(t, 1, 1, 0, 0);
  ParticleType_Direction(t, 0, 0, 0, 90);
  ParticleSystem_CreateParticles(s, 0, 0, t, 1);
  ParticleSystem_Update(s);
  const Particle& p = At(s, 0);
  // The phase was drawn at random, so the expected swing is worked out from the particle itself;
  // the 1 is its age after one update. A phase of 5 gives (1 + 15) % 24 = 16, the wave gives 1/3,
  // and the move goes 30 degrees off the stored direction.
  const float moved = 90 * Tri((1 + 3 * p.wigglePhase) % 24, 24);
  EXPECT_FLOAT_EQ(p.direction, 0);
  EXPECT_NEAR(p.x, std::cos(moved * kPi / 180), 1e-5);
  EXPECT_NEAR(p.y, -std::sin(moved * kPi / 180), 1e-5);
}

TEST_F(ParticleTest, AppearanceFollowsAgeOverLife) {
  // Both lives are 10, so ages 2, 5 and 8 stand for 0.2, 0.5 and 0.8 of the way.
  const int32_t s = ParticleSystem_Create(), two = TypeWithLife(10), three = TypeWithLife(10);
  ParticleType_Alpha3(two, 1, 0.5f, 0);
  ParticleType_Size(two, 1, 1, -0.3f, 0);
  ParticleType_Colour2(two, kRed, kBlue);
  ParticleType_Colour3(three, kRed, kGreen, kBlue);
  ParticleSystem_CreateParticles(s, 0, 0, two, 1);
  ParticleSystem_CreateParticles(s, 0, 0, three, 1);
  EXPECT_EQ(At(s, 0).colour, 0x0000FFu);  // the start colour at birth
  struct Expect {
    int age;
    float alpha, size;
    uint32_t twoColours, threeColours;
  };
  // At age 2 the two-colour blend has 255 x 0.8 = 204 (CC) of red and 51 (33) of blue. Three
  // colours spend half the life on each leg, so 0.2 is 0.4 of the way from red to green: 153 (99)
  // and 102 (66). The size falls by 0.3 a step, 1 to 0.4 at age 2, and is held at 0 instead of
  // going negative.
  const Expect table[] = {
      {2, 0.8f, 0.4f, 0x3300CC, 0x006699},
      {5, 0.5f, 0.0f, 0x800080, 0x00FF00},  // 127.5 rounds to the even 128
      {8, 0.2f, 0.0f, 0xCC0033, 0x996600},
  };
  // The age carries on between rows, so the rows must be listed with rising ages.
  int age = 0;
  for (const Expect& e : table) {
    while (age < e.age) ParticleSystem_Update(s), ++age;
    EXPECT_NEAR(At(s, 0).alpha, e.alpha, 1e-6) << e.age;
    EXPECT_NEAR(At(s, 0).size, e.size, 1e-6) << e.age;
    EXPECT_EQ(At(s, 0).colour, e.twoColours) << e.age;
    EXPECT_EQ(At(s, 1).colour, e.threeColours) << e.age;
  }
}

TEST_F(ParticleTest, DeadParticlesAreRemovedInOrder) {
  const int32_t s = ParticleSystem_Create(), brief = TypeWithLife(1), lasting = TypeWithLife(5), none = TypeWithLife(0);
  // Odd positions get the brief type and even ones the lasting type, so removals are spread
  // between survivors. The x value names each particle, and the survivors must come out as 2, 4 in
  // their old order.
  for (int k = 1; k <= 4; ++k) ParticleSystem_CreateParticles(s, static_cast<float>(k), 0, k % 2 ? brief : lasting, 1);
  // A life of 0 is already reached at the first update, so this particle goes together with the
  // brief ones.
  ParticleSystem_CreateParticles(s, 9, 0, none, 1);
  ParticleSystem_Update(s);
  ASSERT_EQ(ParticleSystem_ParticleCount(s), 2);
  EXPECT_FLOAT_EQ(At(s, 0).x, 2);
  EXPECT_FLOAT_EQ(At(s, 1).x, 4);
  // Three more updates bring the lasting pair to age 4, one short of their life.
  for (int k = 0; k < 3; ++k) ParticleSystem_Update(s);
  EXPECT_EQ(ParticleSystem_ParticleCount(s), 2);
  ParticleSystem_Update(s);  // age 5 reaches the life of 5
  EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
}

TEST_F(ParticleTest, SpawnedParticlesAgeInTheSameStepAndSpawnInTurn) {
  const int32_t s = ParticleSystem_Create(), first = TypeWithLife(1), middle = TypeWithLife(1), last = TypeWithLife(10);
  // One update runs the whole chain: the first particle dies and leaves two of the middle type,
  // these are reached later in the same walk, age to 1 and die, and each leaves one of the last
  // type, which is also aged once. That makes two particles of age 1 at the parent's place.
  ParticleType_Death(first, 2, middle);
  ParticleType_Death(middle, 1, last);
  ParticleSystem_CreateParticles(s, 30, 40, first, 1);
  ParticleSystem_Update(s);
  ASSERT_EQ(ParticleSystem_ParticleCount(s), 2);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(At(s, k).type, last);
    EXPECT_EQ(At(s, k).age, 1);
    EXPECT_FLOAT_EQ(At(s, k).x, 30);
  }
}

TEST_F(ParticleTest, StepSpawningOfTheOwnTypeIsAnErrorPerParticle) {
  const int32_t s = ParticleSystem_Create(), t = TypeWithLife(50);
  // Each of the two particles reports its own error, and nothing is spawned, so the count stays at
  // 2. The ban holds for spawning per step; at death the own type is accepted, as the next test
  // shows.
  ParticleType_Step(t, 1, t);
  ParticleSystem_CreateParticles(s, 0, 0, t, 2);
  ParticleSystem_Update(s);
  EXPECT_EQ(ParticleSystem_ParticleCount(s), 2);
  ASSERT_EQ(drawtest::g_errors.size(), 2u);
  EXPECT_NE(drawtest::g_errors[0].find("Error: a particle cannot spawn another of the same type"), std::string::npos);
}

TEST_F(ParticleTest, SelfSpawningChainStopsAtTheSystemLimit) {
  ParticleSystem_SetLimit(500);
  const int32_t s = ParticleSystem_Create(), t = TypeWithLife(1);
  ParticleType_Death(t, 1, t);
  ParticleSystem_CreateParticles(s, 0, 0, t, 1);
  // Spawning the own type at death is allowed: every child dies in the same
  // walk and spawns again, until the system is full.
  ParticleSystem_Update(s);
  // Put back before the checks, so that a failed check cannot leave the limit of 500 in force.
  ParticleSystem_SetLimit(kParticleSystemLimit);
  // Once the system is full no further child is made, and those present have a life of 1, so the
  // same walk removes them all.
  EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
  const std::string text = DebugText();
  EXPECT_NE(text.find("particle system 0 is full (500 particles)"), std::string::npos);
  // The first and last places of the word are the same, so it occurs once even though many spawns
  // are refused.
  EXPECT_EQ(text.find("full"), text.rfind("full"));  // said once
}

TEST_F(ParticleTest, NegativeSpawnNumbersAreAChance) {
  const int32_t s = ParticleSystem_Create(), parent = TypeWithLife(100000), child = TypeWithLife(100000);
  // A number of -4 means one child with a chance of one in four. Over 400 updates that is about
  // 100 children with a standard deviation near 9, so bounds of 60 and 140 leave room for more
  // than four deviations either way. The lives of 100000 keep deaths out of the count.
  ParticleType_Step(parent, -4, child);
  ParticleSystem_CreateParticles(s, 0, 0, parent, 1);
  for (int k = 0; k < 400; ++k) ParticleSystem_Update(s);
  // The parent is still alive and must not be counted as a child.
  const int32_t children = ParticleSystem_ParticleCount(s) - 1;
  EXPECT_GT(children, 60);
  EXPECT_LT(children, 140);

  // At death the same chance: 400 particles that die at once leave about 100.
  const int32_t d = ParticleSystem_Create(), brief = TypeWithLife(1);
  ParticleType_Death(brief, -4, child);
  ParticleSystem_CreateParticles(d, 0, 0, brief, 400);
  ParticleSystem_Update(d);
  const int32_t left = ParticleSystem_ParticleCount(d);
  for (int32_t k = 0; k < left; ++k) EXPECT_EQ(At(d, static_cast<size_t>(k)).type, child);
  EXPECT_GT(left, 60);
  EXPECT_LT(left, 140);
}

TEST_F(ParticleTest, ParticlesOfADestroyedTypeAgeButDoNotMove) {
  const int32_t s = ParticleSystem_Create(), t = TypeWithLife(10);
  ParticleType_Speed(t, 5, 5, 0, 0);
  ParticleSystem_CreateParticles(s, 0, 0, t, 1);
  ParticleType_Destroy(t);
  ParticleSystem_Update(s);
  EXPECT_FLOAT_EQ(At(s, 0).x, 0);
  EXPECT_EQ(At(s, 0).age, 1);
  // A particle refers to its type by id, so a new type in the same slot takes over the old
  // particles. Their speed was stored at birth and is not drawn again.
  ASSERT_EQ(ParticleType_Create(), t);  // the id comes back with a new type
  ParticleSystem_Update(s);
  EXPECT_FLOAT_EQ(At(s, 0).x, 5);  // moves again, with the speed it was given
  ParticleType_Destroy(t);
  // Two updates have passed, so eight more reach age 10. The particle leaves at the life it was
  // given at birth, even though its type is gone again by then.
  for (int k = 0; k < 8; ++k) ParticleSystem_Update(s);
  EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
}

TEST_F(ParticleTest, UpdateAllSkipsSystemsWithoutAutomaticUpdate) {
  const int32_t a = ParticleSystem_Create(), b = ParticleSystem_Create(), t = TypeWithLife(10);
  ParticleSystem_CreateParticles(a, 0, 0, t, 1);
  ParticleSystem_CreateParticles(b, 0, 0, t, 1);
  // Switching off concerns UpdateAll; an update that names the system is a separate call.
  ParticleSystem_AutomaticUpdate(b, false);
  ParticleSystem_UpdateAll();
  EXPECT_EQ(At(a, 0).age, 1);
  EXPECT_EQ(At(b, 0).age, 0);
}

TEST_F(ParticleTest, CreationMessagesGoToTheDebugConsole) {
  const int32_t s = ParticleSystem_Create(), t = TypeWithLife(10);
  ParticleSystem_CreateParticles(s, 0, 0, t, 0);
  // A negative number means a chance when particles spawn others, but for direct creation it
  // simply makes none, and without a message.
  ParticleSystem_CreateParticles(s, 0, 0, t, -3);
  EXPECT_EQ(DebugText(), "");
  EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
  ParticleSystem_CreateParticles(s + 1, 0, 0, t, 1);
  // The variant with a colour reports under the name part_particles_create as well, so its message
  // looks the same as that of the plain call.
  ParticleSystem_CreateParticlesColour(s, 0, 0, t + 1, 0, 1);
  ParticleEmitter_Stream(s + 1, 0, t, 1);
  EXPECT_EQ(DebugText(),
            "part_particles_create :: particle system does not exist!\n"
            "part_particles_create :: particle type does not exist!\n"
            "part_emitter_stream :: particle system does not exist!\n");
  ParticleSystem_CreateParticlesColour(s, 0, 0, t, 0x123456, 2);
  // The given colour replaces the one from the type on both particles, the second being checked
  // here.
  EXPECT_EQ(At(s, 1).colour, 0x123456u);
}

// ---- emitters ----

TEST_F(ParticleTest, EmitterSlotsAreReused) {
  const int32_t s = ParticleSystem_Create();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ParticleEmitter_Create(s), k);
  // Freeing the middle slot must not renumber the others: emitter 2 keeps its id, and the gap at 1
  // is the next to be filled.
  ParticleEmitter_Destroy(s, 1);
  EXPECT_FALSE(ParticleEmitter_Exists(s, 1));
  EXPECT_TRUE(ParticleEmitter_Exists(s, 2));
  EXPECT_EQ(ParticleEmitter_Create(s), 1);
  ParticleEmitter_DestroyAll(s);
  EXPECT_FALSE(ParticleEmitter_Exists(s, 0));
  EXPECT_EQ(ParticleEmitter_Create(s), 0);
}

TEST_F(ParticleTest, BurstsFillTheRegionShape) {
  struct Case {
    int32_t shape, distribution;
    const char* what;
  };
  const Case cases[] = {{kEmitRectangle, kDistLinear, "rectangle"},
                        {kEmitEllipse, kDistGaussian, "ellipse"},
                        {kEmitDiamond, kDistLinear, "diamond"},
                        {kEmitLine, kDistLinear, "line"},
                        {kEmitEllipse, kDistInverseGaussian, "ellipse, inverse"}};
  for (const Case& c : cases) {
    Particle_Init();
    const int32_t s = ParticleSystem_Create(), t = TypeWithLife(10), e = ParticleEmitter_Create(s);
    // The region is 200 wide and 100 high, with bounds given as x minimum, x maximum, y minimum, y
    // maximum.
    ParticleEmitter_Region(s, e, 100, 300, 50, 150, c.shape, c.distribution);
    ParticleEmitter_Burst(s, e, t, 400);
    ASSERT_EQ(ParticleSystem_ParticleCount(s), 400) << c.what;
    for (const Particle& p : ParticleSystem_Data(s)->particles) {
      // Places are scaled to 0..1 within the region, so one set of limits serves both axes. The
      // second pair is measured from the centre: the ellipse is then a circle of radius 0.5, with
      // squared radius 0.25, and the diamond is |ex| + |ey| up to 0.5. The small excess in the
      // limits allows for float rounding.
      const float fx = (p.x - 100) / 200, fy = (p.y - 50) / 100;
      const float ex = fx - 0.5f, ey = fy - 0.5f;
      ASSERT_TRUE(fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1) << c.what << " " << p.x << "," << p.y;
      if (c.shape == kEmitEllipse) {
        ASSERT_LE(ex * ex + ey * ey, 0.2501f) << c.what;
      } else if (c.shape == kEmitDiamond) {
        ASSERT_LE(std::fabs(ex) + std::fabs(ey), 0.5001f) << c.what;
      } else if (c.shape == kEmitLine) {
        // The line runs from the corner of both minima to the corner of both maxima, so the two
        // fractions are the same along it.
        ASSERT_NEAR(fx, fy, 1e-5) << c.what;
      }
    }
  }
}

TEST_F(ParticleTest, InverseGaussianLineClustersAtBothEnds) {
  const int32_t s = ParticleSystem_Create(), t = TypeWithLife(10), e = ParticleEmitter_Create(s);
  ParticleEmitter_Region(s, e, 0, 100, 0, 10, kEmitLine, kDistInverseGaussian);
  ParticleEmitter_Burst(s, e, t, 1000);
  int nearStart = 0, nearEnd = 0, middle = 0;
  for (const Particle& p : ParticleSystem_Data(s)->particles) {
    // The line goes from (0, 0) to (100, 10), so y is a tenth of x wherever on it a particle
    // lands.
    EXPECT_NEAR(p.y, p.x / 10, 1e-4);
    if (p.x < 15) ++nearStart;
    if (p.x > 85) ++nearEnd;
    if (p.x > 35 && p.x < 65) ++middle;
  }
  // Each end band is 15 wide and the middle one is 30, so an even spread would give about 150, 150
  // and 300. Asking for more than twice the middle on both sides also rules out crowding at one
  // end alone.
  EXPECT_GT(nearStart, 2 * middle);
  EXPECT_GT(nearEnd, 2 * middle);
}

TEST_F(ParticleTest, StreamsEmitAfterTheOtherStages) {
  const int32_t s = ParticleSystem_Create(), t = TypeWithLife(10), e = ParticleEmitter_Create(s);
  ParticleEmitter_Region(s, e, 0, 10, 0, 10, kEmitRectangle, kDistLinear);
  ParticleEmitter_Stream(s, e, t, 3);
  ParticleSystem_Update(s);
  ASSERT_EQ(ParticleSystem_ParticleCount(s), 3);
  // Age 0 after a full update shows that the stream ran after the ageing stage; had it run before,
  // the new particles would already be at age 1.
  EXPECT_EQ(At(s, 0).age, 0);
  ParticleEmitter_Stream(s, e, t, -1);  // a chance of one in one
  ParticleSystem_Update(s);
  EXPECT_EQ(ParticleSystem_ParticleCount(s), 4);
  // Clearing stops the stream but keeps the emitter, so its id stays valid. No particle reaches
  // its life of 10 here, so the count can only change through emission.
  ParticleEmitter_Clear(s, e);
  ParticleSystem_Update(s);
  EXPECT_EQ(ParticleSystem_ParticleCount(s), 4);
  EXPECT_TRUE(ParticleEmitter_Exists(s, e));
}

// ---- the depth walk and drawing ----

TEST_F(ParticleTest, DepthWalkVisitsAutomaticSystemsDeepestFirst) {
  // With no system there is no depth to report, and -1000000000 is the answer that ends a walk.
  // The same value comes back after the last depth, -5.
  EXPECT_EQ(ParticleSystem_DeepestDepth(), -1000000000.0f);
  const float depths[] = {10, 10.005f, -5, 20, 10.02f};
  for (float d : depths) ParticleSystem_Depth(ParticleSystem_Create(), d);
  // System 3, at depth 20, would be the deepest; without automatic drawing the walk passes over it
  // and starts at 10.02.
  ParticleSystem_AutomaticDraw(3, false);
  EXPECT_FLOAT_EQ(ParticleSystem_DeepestDepth(), 10.02f);
  // The walk itself compares strictly: 10.005 and 10 are separate stops, although a draw at depth
  // 10 covers both systems.
  EXPECT_FLOAT_EQ(ParticleSystem_NextDepth(10.02f), 10.005f);
  EXPECT_FLOAT_EQ(ParticleSystem_NextDepth(10.005f), 10);
  EXPECT_FLOAT_EQ(ParticleSystem_NextDepth(10), -5);
  EXPECT_EQ(ParticleSystem_NextDepth(-5), -1000000000.0f);

  const int32_t t = TypeWithLife(10);
  // Each system gets its particle at 100 times its id, so the centre of a drawn quad tells which
  // system it came from.
  for (int32_t s = 0; s < 5; ++s) ParticleSystem_CreateParticles(s, static_cast<float>(100 * s), 0, t, 1);
  ParticleSystem_DrawAtDepth(10);
  std::set<float> centres;
  for (const auto& d : Drawn()) {
    const auto v = drawtest::Vertices<VertexColourTex>(d);
    // Six vertices make one quad. The first two are its top left and top right corners, so their
    // mean x is the centre.
    for (size_t k = 0; k < v.size(); k += 6) centres.insert((v[k].x + v[k + 1].x) / 2);
  }
  EXPECT_EQ(centres, (std::set<float>{0, 100}));  // 10 and 10.005, not 10.02
}

TEST_F(ParticleTest, ShapeParticleIsOneTexturedQuad) {
  const int32_t s = ParticleSystem_Create(), t = TypeWithLife(10);
  ParticleType_Shape(t, 1);
  ParticleType_Size(t, 0.5f, 0.5f, 0, 0);
  ParticleType_Colour1(t, kRed);
  ParticleType_Alpha1(t, 0.5f);
  ParticleSystem_Position(s, 10, 0);
  ParticleSystem_CreateParticles(s, 100.7f, 50.2f, t, 1);
  // The view's draw depth ends up as the z of each vertex. It is set back right after drawing,
  // before a check can end the test early.
  g_GfxProcess.view.drawDepth = 0.25f;
  ParticleSystem_Draw(s);
  g_GfxProcess.view.drawDepth = 0;
  const auto draws = Drawn();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].type, static_cast<uint32_t>(pg::PT_TRIANGLELIST));
  EXPECT_EQ(draws[0].textures[0], GR_TextureRecord_ForBatch(Particle_ShapeTexture(1)));
  const auto v = drawtest::Vertices<VertexColourTex>(draws[0]);
  ASSERT_EQ(v.size(), 6u);
  // Two triangles share the diagonal: top left, top right, bottom right, then bottom right, bottom
  // left, top left. The 64-pixel shape at size 0.5 reaches 16 to each side. The centre is cut to
  // whole pixels: 100.7 + 10 gives 110, so x runs from 94 to 126, and 50.2 gives 50.
  const float expected[6][4] = {{94, 34, 0, 0},  {126, 34, 1, 0}, {126, 66, 1, 1},
                                {126, 66, 1, 1}, {94, 66, 0, 1},  {94, 34, 0, 0}};
  for (int k = 0; k < 6; ++k) {
    EXPECT_FLOAT_EQ(v[k].x, expected[k][0]) << k;
    EXPECT_FLOAT_EQ(v[k].y, expected[k][1]) << k;
    EXPECT_FLOAT_EQ(v[k].u, expected[k][2]) << k;
    EXPECT_FLOAT_EQ(v[k].v, expected[k][3]) << k;
    EXPECT_FLOAT_EQ(v[k].z, 0.25f) << k;
    // Alpha 0.5 x 255 = 127.5 is cut to 127 (7F), not rounded up. Red moves from the lowest byte
    // of a game colour to the third byte of a vertex colour.
    EXPECT_EQ(v[k].colour, 0x7FFF0000u) << k;  // alpha 127, red
  }
}

TEST_F(ParticleTest, TurnedParticleRotatesItsCorners) {
  const int32_t s = ParticleSystem_Create(), t = TypeWithLife(10);
  ParticleType_Size(t, 0.5f, 0.5f, 0, 0);
  ParticleType_Orientation(t, 90, 90, 0, 0, false);
  ParticleSystem_CreateParticles(s, 100, 50, t, 1);
  ParticleSystem_Draw(s);
  const auto draws = Drawn();
  ASSERT_EQ(draws.size(), 1u);
  const auto v = drawtest::Vertices<VertexColourTex>(draws[0]);
  EXPECT_NEAR(v[0].x, 84, 1e-4);  // top-left (-16, -16) turned a quarter anticlockwise
  // With y growing downwards, a quarter turn anticlockwise takes the offset (-16, -16) to (-16,
  // 16), so the corner lands at (84, 66).
  EXPECT_NEAR(v[0].y, 66, 1e-4);
  EXPECT_NEAR(v[1].x, 84, 1e-4);  // top-right (16, -16)
  EXPECT_NEAR(v[1].y, 34, 1e-4);
}

TEST_F(ParticleTest, DrawOrderAndBlendingPerParticle) {
  const int32_t s = ParticleSystem_Create(), glow = TypeWithLife(10), plain = TypeWithLife(10);
  ParticleType_Blend(glow, true);
  ParticleSystem_CreateParticles(s, 100, 0, glow, 1);
  ParticleSystem_CreateParticles(s, 300, 0, plain, 1);
  for (bool oldToNew : {true, false}) {
    ParticleSystem_DrawOrder(s, oldToNew);
    GR_Blend_SetMode(0);
    ParticleSystem_Draw(s);
    // The two particles need different blending and so cannot share a batch, which is why two
    // draws are expected where equal ones could merge.
    const auto draws = Drawn();
    ASSERT_EQ(draws.size(), 2u);
    // The glowing particle is the older one, so it is drawn first from old to new and second the
    // other way round.
    const size_t glowDraw = oldToNew ? 0 : 1;
    EXPECT_EQ(draws[glowDraw].renderStates[pg::RS_DESTBLEND], static_cast<uint32_t>(pg::BLEND_ONE));
    EXPECT_EQ(draws[1 - glowDraw].renderStates[pg::RS_DESTBLEND], static_cast<uint32_t>(pg::BLEND_INVSRCALPHA));
    // At size 1 the 64-pixel shape reaches 32 to the left of its centre at 100, giving 68, which
    // confirms that the draw with additive blending belongs to the glowing particle.
    EXPECT_FLOAT_EQ(drawtest::Vertices<VertexColourTex>(draws[glowDraw])[0].x, 68);
  }
  // Drawing ends in normal blending, even when the game drew additively
  // before and the last particle drawn is additive.
  ParticleSystem_DrawOrder(s, false);
  GR_Blend_SetMode(1);
  ParticleSystem_Draw(s);
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_DESTBLEND), static_cast<uint32_t>(pg::BLEND_INVSRCALPHA));
  // Takes the recorded draws away, so the last check sees just those of the empty system.
  Drawn();
  // An empty system only sets normal blending: per-stage filtering stays.
  GR_Blend_SetMode(1);
  GR_Texture_SetInterpolation(true);
  // Stage 1 is set apart from the general setting. Had drawing the empty system set the filter for
  // all stages, this difference would be lost.
  GR_Texture_SetInterpolationExt(1, false);
  ParticleSystem_Draw(ParticleSystem_Create());
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_DESTBLEND), static_cast<uint32_t>(pg::BLEND_INVSRCALPHA));
  EXPECT_EQ(g_GfxProcess.settings.textureInterpolate[1], 0);
  EXPECT_EQ(g_GfxProcess.renderStates.GetSamplerState(1, ESK_MINFILTER), 1u);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(ParticleTest, DrawingStopsAtAnUnlivedParticleOrAnUnknownShape) {
  const int32_t s = ParticleSystem_Create(), unlived = TypeWithLife(0), odd = TypeWithLife(10), t = TypeWithLife(10);
  ParticleType_Shape(odd, 14);
  // The ordinary particle comes second in both rounds. Were the first one merely skipped, the
  // second would still give a draw, so an empty record means that the whole system stops there.
  for (int32_t first : {unlived, odd}) {
    // The particles of the previous round must go, or the new first particle would not be the
    // first in the list.
    ParticleSystem_ClearParticles(s);
    ParticleSystem_CreateParticles(s, 0, 0, first, 1);
    ParticleSystem_CreateParticles(s, 0, 0, t, 1);
    ParticleSystem_Draw(s);
    EXPECT_TRUE(Drawn().empty()) << first;
  }
}

TEST_F(ParticleTest, SpriteParticlesPickTheirFrameFromAge) {
  drawtest::RecordQuads();
  // The page entries are local to the test and the sprite holds pointers to them, so the sprites
  // have to be freed before the function ends.
  std::vector<TPageEntry> pages(4);
  auto* sprite = new CSprite();
  sprite->width = sprite->height = 16;
  sprite->frameCount = 4;
  sprite->entries = {pages.data(), &pages[1], &pages[2], &pages[3]};
  // Comes after the width and height are set, since the radius is worked out from the sprite's own
  // data.
  sprite->ComputeCullRadius();
  Sprite_Set(0, sprite);
  // The view covers the particle's place at (105, 206), so it is in sight when it is drawn.
  GR_D3D_SetView(0, 0, 640, 480, 0);
  GR_D3D_MarkViewBoundsDirty();

  struct Case {
    bool animate, stretch;
    int frame;  // after 3 of 8 steps, starting at frame 0
  } cases[] = {{false, false, 0}, {true, true, 1}, {true, false, 3}};
  // A still sprite stays at frame 0. Stretched animation spreads the 4 frames over the life of 8:
  // 3 x 4 / 8 = 1.5, cut to 1. Without stretching the frame goes up by one a step, so age 3 shows
  // frame 3. The last argument of the sprite call is false, so no random start frame is added.
  for (const Case& c : cases) {
    Particle_Init();
    const int32_t s = ParticleSystem_Create(), t = TypeWithLife(8);
    ParticleType_Sprite(t, 0, c.animate, c.stretch, false);
    ParticleType_Size(t, 2, 2, 0, 0);
    ParticleType_Colour1(t, kGreen);
    ParticleSystem_Position(s, 5, 6);
    ParticleSystem_CreateParticles(s, 100, 200, t, 1);
    for (int k = 0; k < 3; ++k) ParticleSystem_Update(s);
    drawtest::g_quads.clear();
    ParticleSystem_Draw(s);
    ASSERT_EQ(drawtest::g_quads.size(), 1u);
    const drawtest::QuadCall& q = drawtest::g_quads[0];
    // Comparing the address of the page entry identifies the frame, as each frame has its own
    // element in the array.
    EXPECT_EQ(q.entry, &pages[c.frame]) << c.animate << c.stretch;
    EXPECT_EQ(q.args[2], 105);  // x + the system's x
    EXPECT_EQ(q.args[3], 206);
    EXPECT_EQ(q.args[4], 2);  // x scale x size
    EXPECT_EQ(q.args[7], kGreen);
  }
  sprite->frameCount = 0;  // no frames: nothing more of the system is drawn
  drawtest::g_quads.clear();
  // Particle_Init in the last case started the ids afresh, so the system to draw is 0 and it still
  // holds its particle.
  ParticleSystem_Draw(0);
  EXPECT_TRUE(drawtest::g_quads.empty());
  Sprite_FreeAll();
}

TEST_F(ParticleTest, TexturesAreMadeAndFreed) {
  // The loop includes kParticleShapeCount itself, so there is one texture more than the count
  // says, and the first index without one is the count plus 1.
  for (int32_t k = 0; k <= kParticleShapeCount; ++k) {
    ASSERT_NE(Particle_ShapeTexture(k), nullptr) << k;
    EXPECT_EQ(Particle_ShapeTexture(k)->Width(), 64u);
  }
  EXPECT_EQ(Particle_ShapeTexture(kParticleShapeCount + 1), nullptr);
  Particle_Shutdown();
  // Shutdown leaves null pointers behind for the first and last index, not stale ones.
  EXPECT_EQ(Particle_ShapeTexture(0), nullptr);
  EXPECT_EQ(Particle_ShapeTexture(kParticleShapeCount), nullptr);
}

}  // namespace
