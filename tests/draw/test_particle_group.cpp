// The Particle group of built-ins (argument conversions)
// and the effects built on the particle module.
#include <sstream>
#include <string>

#include "runner/core/builtin_vars.h"
#include "runner/core/function_table.h"
#include "runner/draw/effects.h"
#include "runner/draw/particles.h"
#include "runner/shell/shell_lifetime.h"
#include "runner/shell/timing.h"
#include "runner/core/random.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"
#include "tests/draw/particle_fixture.h"
#include "tests/shell/builtin_call.h"

namespace {

using parttest::ParticleTest;

// Fixture for calling the built-ins by name: the function table is emptied and then filled by
// InitParticleFunctions, so what a test looks up or calls comes from that registration.
class ParticleGroup : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    Function_Free();
    InitParticleFunctions();
  }
  void TearDown() override {
    // The table is emptied before the base fixture is torn down, the reverse of the order in
    // SetUp.
    Function_Free();
    ParticleTest::TearDown();
  }
};

// The two spellings may have different ids in the table, so the comparison is between the routine
// pointers of their entries. Equal pointers mean that the two names cannot drift apart in
// behaviour.
TEST_F(ParticleGroup, ColourSpellingsShareOneRoutine) {
  int32_t a = -1, b = -1;
  Function_Find("part_type_color", &a);
  Function_Find("part_type_colour3", &b);
  EXPECT_EQ(Function_Entry(a)->routine, Function_Entry(b)->routine);
}

TEST_F(ParticleGroup, ArgumentsAreRoundedNarrowedAndReadAsFlags) {
  const int32_t t = static_cast<int32_t>(Call("part_type_create").Real());
  // The reference stays in use after a second type is created further down, so the test relies on
  // a type's data keeping its address when another type is added.
  const ParticleType& d = *ParticleType_Data(t);
  struct Case {
    double shape;
    int32_t expected;
  } shapes[] = {{2.5, 2}, {3.5, 4}, {2.4999, 2}, {-0.5, 0}};
  // Halves go to the even neighbour: 2.5 gives 2 but 3.5 gives 4, and -0.5 gives 0. The case
  // 2.4999 shows plain rounding just below a half.
  for (const Case& c : shapes) {
    Call("part_type_shape", {N(t), N(c.shape)});
    EXPECT_EQ(d.shape, c.expected) << c.shape;
  }
  // A flag is true from 0.5 upwards. It is not rounded like an id, since 0.5 would then go to the
  // even 0, and it is not a test for non-zero, since 0.49 below reads as false.
  Call("part_type_blend", {N(t + 0.4), N(0.5)});  // the id rounds to t
  EXPECT_TRUE(d.additive);
  Call("part_type_blend", {N(t), N(0.49)});
  EXPECT_FALSE(d.additive);
  // Two alphas fill three fields: the middle one becomes the mean, here (1 + 0) / 2 = 0.5.
  Call("part_type_alpha2", {N(t), N(1), N(0)});
  EXPECT_FLOAT_EQ(d.alpha1, 1);
  EXPECT_FLOAT_EQ(d.alpha2, 0.5f);
  EXPECT_FLOAT_EQ(d.alpha3, 0);
  Call("part_type_size", {N(t), N(0.1), N(0.2), N(0.3), N(0.4)});
  // Exact equality on purpose of the check: the double 0.2 must be narrowed to float once, with no
  // arithmetic on the way.
  EXPECT_EQ(d.sizeMax, static_cast<float>(0.2));
  // A fresh type has lives of 100, so the zeros read back below were really written by this call
  // and are not left-over defaults.
  Call("part_type_life", {N(t)});  // a short block reads 0 for what is missing
  EXPECT_EQ(d.lifeMin, 0);
  EXPECT_EQ(d.lifeMax, 0);

  // A second type takes the same colours through the other spelling. The colour mode and all six
  // colour entries must then agree between the two types.
  const int32_t u = static_cast<int32_t>(Call("part_type_create").Real());
  Call("part_type_color", {N(t), N(1), N(2), N(3)});
  Call("part_type_colour3", {N(u), N(1), N(2), N(3)});
  EXPECT_EQ(d.colourMode, ParticleType_Data(u)->colourMode);
  EXPECT_EQ(std::vector<int32_t>(d.colour, d.colour + 6),
            std::vector<int32_t>(ParticleType_Data(u)->colour, ParticleType_Data(u)->colour + 6));
}

TEST_F(ParticleGroup, AnswersAndMissingIds) {
  const double s = Call("part_system_create").Real();
  const double t = Call("part_type_create").Real();
  EXPECT_EQ(Call("part_system_exists", {N(s)}).Real(), 1);
  EXPECT_EQ(Call("part_type_exists", {N(t + 1)}).Real(), 0);
  // Emitter ids count from 0 within their system, so 0 is a valid answer here, and failure needs
  // another value: the -1 expected after the system is destroyed.
  EXPECT_EQ(Call("part_emitter_create", {N(s)}).Real(), 0);
  EXPECT_EQ(Call("part_emitter_exists", {N(s), N(0)}).Real(), 1);
  // A setter has no answer, so the call gives undefined and not 0.
  EXPECT_TRUE(Call("part_type_life", {N(t), N(5), N(5)}).IsUndefined());
  Call("part_particles_create", {N(s), N(1), N(2), N(t), N(0)});
  EXPECT_EQ(DebugText(), "");  // a number of 0 is no error
  Call("part_particles_create", {N(s), N(1), N(2), N(t), N(3)});
  EXPECT_EQ(Call("part_particles_count", {N(s)}).Real(), 3);
  // With the system gone the two queries fail differently: creating an emitter answers -1, while
  // counting particles answers 0, the same as for an empty system.
  Call("part_system_destroy", {N(s)});
  EXPECT_EQ(Call("part_emitter_create", {N(s)}).Real(), -1);
  EXPECT_EQ(Call("part_particles_count", {N(s)}).Real(), 0);
}

// ---- effects ----

class Effects : public ParticleGroup {
 protected:
  // Effects read the room's size and speed and the frame rate, so these are set before a test
  // runs. Speed 30 at 30 frames gives a speed factor of 1; a width of 400 and a height of 300 give
  // the rain and snow figures used in the tests.
  void SetUp() override {
    ParticleGroup::SetUp();
    room.width = 400;
    room.height = 300;
    room.speed = 30;
    // The global points at a member of the fixture, so TearDown has to clear it before the fixture
    // object dies.
    g_WorldGame.room = &room;
    savedFps = g_ShellProcess.pacing.fps;
    g_ShellProcess.pacing.fps = 30;
  }
  // The frame rate is process-wide state and outlives the fixture, so the saved value goes back
  // before the base class tears down.
  void TearDown() override {
    g_ShellProcess.pacing.fps = savedFps;
    g_WorldGame.room = nullptr;
    ParticleGroup::TearDown();
  }
  // Maps an index in the effects' own creation order to the particle type behind it. The result of
  // the lookup is dereferenced, so an effect must have been created first.
  static const ParticleType& EffectType(int32_t k) { return *ParticleType_Data(Effect_Type(k)); }
  // Gives the live particle list, not a copy, so it must be asked for again or used with care once
  // the system is destroyed and remade. Both systems come into being with the first effect,
  // whichever layer that effect goes to.
  static const std::vector<Particle>& Below() { return ParticleSystem_Data(Effect_SystemBelow())->particles; }
  static const std::vector<Particle>& Above() { return ParticleSystem_Data(Effect_SystemAbove())->particles; }

  CRoom room;
  int32_t savedFps = 0;
};

// The cases fit this rule: the factor is 30 / speed, multiplied by speed / fps when that ratio is
// above 1.2, and capped at 1. For 60 and 40 the ratio is 1.5, so 0.5 becomes 0.75; for 60 and 51
// it is about 1.18, so 0.5 stays; for 60 and 20 it is 3, and 1.5 is cut to 1.
TEST(EffectSpeedFactor, FollowsRoomSpeedAndFrameRate) {
  struct Case {
    int32_t speed, fps;
    float f;
  } cases[] = {{60, 60, 0.5f},
               {30, 10, 1},
               {30, 100, 1},
               {60, 40, 0.75f},
               {60, 51, 0.5f},
               {60, 20, 1},
               {90, 40, 0.75f},
               {60, 30, 1},
               {31, 31, 30.0f / 31},
               // A ratio of exactly 1.2 is below the float 1.2 (1.2000000477).
               {60, 50, 0.5f},
               {42, 35, 30.0f / 42}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(Effect_SpeedFactor(c.speed, c.fps), c.f) << c.speed << " " << c.fps;
}

// Every recipe at room speed 30 (speed factor 1, so lives are the tabled
// step counts): the type each kind and size sets up, in creation order, and
// the particles one call leaves in the system.
TEST_F(Effects, EveryRecipeSetsUpItsTypeAsTabled) {
  enum Shape { kLine = 3, kStar = 4, kRing = 6, kFlare = 8, kSpark = 9, kExplosion = 10, kCloud = 11, kSnow = 13 };
  // The type field is the index passed to Effect_Type, not a particle type id. The particles field
  // counts the whole call, so the two rows of an explosion size both say 21: twenty of one type
  // and one of the other.
  struct Row {
    int32_t kind, size, type, shape;
    float sizeMin, sizeMax, sizeIncrease;
    int32_t lifeMin, lifeMax;
    float speedMin, speedMax;
    size_t particles;
  };
  // Ranges are listed as stored, even when the maximum lies below the minimum, as with the small
  // star's 0.4 and 0.3; they are not swapped. Firework, rain and snow use one type index for their
  // three sizes, so their rows repeat it.
  const Row rows[] = {
      {kEffectExplosion, 0, 0, kExplosion, 0.1f, 0.1f, 0.05f, 10, 15, 2, 2, 21},
      {kEffectExplosion, 0, 1, kExplosion, 0.1f, 0.1f, 0.1f, 15, 15, 0, 0, 21},
      {kEffectExplosion, 1, 2, kExplosion, 0.3f, 0.3f, 0.1f, 12, 17, 4, 4, 21},
      {kEffectExplosion, 1, 3, kExplosion, 0.3f, 0.3f, 0.2f, 17, 17, 0, 0, 21},
      {kEffectExplosion, 2, 4, kExplosion, 0.4f, 0.4f, 0.2f, 15, 20, 7, 7, 21},
      {kEffectExplosion, 2, 5, kExplosion, 0.4f, 0.4f, 0.4f, 20, 20, 0, 0, 21},
      {kEffectRing, 0, 6, kRing, 0, 0, 0.15f, 10, 12, 0, 0, 1},
      {kEffectRing, 1, 7, kRing, 0, 0, 0.25f, 13, 15, 0, 0, 1},
      {kEffectRing, 2, 8, kRing, 0, 0, 0.4f, 18, 20, 0, 0, 1},
      {kEffectEllipse, 0, 9, kRing, 0, 0, 0.2f, 10, 12, 0, 0, 1},
      {kEffectEllipse, 1, 10, kRing, 0, 0, 0.35f, 13, 15, 0, 0, 1},
      {kEffectEllipse, 2, 11, kRing, 0, 0, 0.6f, 18, 20, 0, 0, 1},
      {kEffectFirework, 0, 13, kFlare, 0.1f, 0.2f, 0, 15, 25, 0.5f, 3, 75},
      {kEffectFirework, 1, 13, kFlare, 0.1f, 0.2f, 0, 20, 30, 0.5f, 6, 150},
      {kEffectFirework, 2, 13, kFlare, 0.1f, 0.2f, 0, 30, 40, 0.5f, 8, 250},
      {kEffectSmoke, 0, 15, kExplosion, 0.2f, 0.4f, -0.01f, 25, 25, 0, 0, 6},
      {kEffectSmoke, 1, 16, kExplosion, 0.4f, 0.7f, -0.01f, 30, 30, 0, 0, 11},
      {kEffectSmoke, 2, 17, kExplosion, 0.4f, 1.0f, -0.01f, 50, 50, 0, 0, 16},
      {kEffectSmokeUp, 0, 18, kExplosion, 0.2f, 0.4f, -0.01f, 25, 25, 3, 4, 6},
      {kEffectSmokeUp, 1, 19, kExplosion, 0.4f, 0.7f, -0.01f, 30, 30, 5, 6, 11},
      {kEffectSmokeUp, 2, 20, kExplosion, 0.4f, 1.0f, -0.01f, 50, 50, 6, 7, 16},
      {kEffectStar, 0, 21, kStar, 0.4f, 0.3f, -0.02f, 20, 20, 0, 0, 1},
      {kEffectStar, 1, 22, kStar, 0.75f, 0.75f, -0.03f, 25, 25, 0, 0, 1},
      {kEffectStar, 2, 23, kStar, 1.2f, 1.2f, -0.04f, 30, 30, 0, 0, 1},
      {kEffectSpark, 0, 24, kSpark, 0.4f, 0.4f, -0.02f, 20, 20, 0, 0, 1},
      {kEffectSpark, 1, 25, kSpark, 0.75f, 0.75f, -0.03f, 25, 25, 0, 0, 1},
      {kEffectSpark, 2, 26, kSpark, 1.2f, 1.2f, -0.04f, 30, 30, 0, 0, 1},
      {kEffectFlare, 0, 27, kFlare, 0.4f, 0.4f, -0.02f, 20, 20, 0, 0, 1},
      {kEffectFlare, 1, 28, kFlare, 0.75f, 0.75f, -0.03f, 25, 25, 0, 0, 1},
      {kEffectFlare, 2, 29, kFlare, 1.2f, 1.2f, -0.04f, 30, 30, 0, 0, 1},
      {kEffectCloud, 0, 30, kCloud, 2, 2, 0, 100, 100, 0, 0, 1},
      {kEffectCloud, 1, 31, kCloud, 4, 4, 0, 100, 100, 0, 0, 1},
      {kEffectCloud, 2, 32, kCloud, 8, 8, 0, 100, 100, 0, 0, 1},
      // Rain and snow live room height x 0.2 and x 0.5 steps (the room is 300 high).
      {kEffectRain, 0, 33, kLine, 0.2f, 0.3f, 0, 60, 60, 7, 7, 2},
      {kEffectRain, 1, 33, kLine, 0.2f, 0.3f, 0, 60, 60, 7, 7, 5},
      {kEffectRain, 2, 33, kLine, 0.2f, 0.3f, 0, 60, 60, 7, 7, 9},
      {kEffectSnow, 0, 34, kSnow, 0.1f, 0.25f, 0, 150, 150, 2.5f, 3, 1},
      {kEffectSnow, 1, 34, kSnow, 0.1f, 0.25f, 0, 150, 150, 2.5f, 3, 3},
      {kEffectSnow, 2, 34, kSnow, 0.1f, 0.25f, 0, 150, 150, 2.5f, 3, 7},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "kind " << r.kind << " size " << r.size << " type " << r.type);
    // Without this the particles of earlier rows would still be in the system and the count below
    // would be a running total.
    Effect_Clear();
    Effect_Create(true, r.kind, 50, 60, r.size, 0x123456);
    EXPECT_EQ(Below().size(), r.particles);
    // The type has to be read straight after its own call: the three firework rows all write index
    // 13, with lives of 15 to 25, then 20 to 30, then 30 to 40.
    const ParticleType& t = EffectType(r.type);
    EXPECT_EQ(t.shape, r.shape);
    EXPECT_EQ(t.sprite, -1);
    EXPECT_FLOAT_EQ(t.sizeMin, r.sizeMin);
    EXPECT_FLOAT_EQ(t.sizeMax, r.sizeMax);
    EXPECT_FLOAT_EQ(t.sizeIncrease, r.sizeIncrease);
    EXPECT_EQ(t.lifeMin, r.lifeMin);
    EXPECT_EQ(t.lifeMax, r.lifeMax);
    EXPECT_FLOAT_EQ(t.speedMin, r.speedMin);
    EXPECT_FLOAT_EQ(t.speedMax, r.speedMax);
  }
}

TEST_F(Effects, MediumRingAtHalfSpeed) {
  // Speed 60 at 60 frames gives a factor of 0.5. The medium ring's lives of 13 and 15 are divided
  // by it, giving 26 and 30, and its growth of 0.25 is multiplied by it, giving 0.125.
  room.speed = 60;
  g_ShellProcess.pacing.fps = 60;
  Call("effect_create_above", {N(kEffectRing), N(10), N(20), N(1), N(0x00FF00)});
  const ParticleType& ring = EffectType(6 + 1);
  EXPECT_EQ(ring.lifeMin, 26);
  EXPECT_EQ(ring.lifeMax, 30);
  EXPECT_FLOAT_EQ(ring.sizeIncrease, 0.125f);
  EXPECT_EQ(ring.shape, 6);
  ASSERT_EQ(Above().size(), 1u);
  EXPECT_TRUE(Below().empty());
  EXPECT_FLOAT_EQ(Above()[0].x, 10);
  EXPECT_EQ(Above()[0].colour, 0x00FF00u);
  // The two layers sit at opposite depths. The deeper system, at 100000, comes first in a walk
  // from the deepest, and so lies below the one at -100000.
  EXPECT_FLOAT_EQ(ParticleSystem_Data(Effect_SystemAbove())->depth, -100000);
  EXPECT_FLOAT_EQ(ParticleSystem_Data(Effect_SystemBelow())->depth, 100000);
}

// Lives are the tabled steps over the speed factor, rounded from the double
// quotient: at room speed 45 (f = 30 / 45 as a float) 13 / f is 19.4999994,
// which a float would hold as 19.5 and round to 20; at room speed 31 a
// 210-high room's snow lives 105 / f = 108.500003 steps, not 108.5 rounded
// to even.
TEST_F(Effects, LivesAreRoundedFromTheDoubleQuotient) {
  g_ShellProcess.pacing.fps = 60;
  room.speed = 45;
  Effect_Create(false, kEffectRing, 0, 0, 1, 0xFFFFFF);
  EXPECT_EQ(EffectType(6 + 1).lifeMin, 19);
  // The maximum, 15 / f, is just under 22.5 and gives 22 whether it is held as a double or as a
  // float, since 22.5 would go to the even 22. The minimum above is the value that tells the two
  // apart.
  EXPECT_EQ(EffectType(6 + 1).lifeMax, 22);
  room.speed = 31;
  room.height = 210;
  Effect_Create(false, kEffectSnow, 0, 0, 0, 0xFFFFFF);
  // The ring from the first half is still in the system, so the snow particle is the last element
  // and not the first.
  ASSERT_FALSE(Above().empty());
  EXPECT_EQ(Above().back().life, 109);
}

TEST_F(Effects, ExplosionIsTwentyColouredAndOneDark) {
  for (int32_t size : {0, 1, 2}) {
    Effect_Clear();
    Call("effect_create_below", {N(kEffectExplosion), N(5), N(6), N(size), N(0x0000FF)});
    // An assertion that stops the test, because the loop and the checks below index up to element
    // 20.
    ASSERT_EQ(Below().size(), 21u) << size;
    for (int k = 0; k < 20; ++k) EXPECT_EQ(Below()[k].colour, 0x0000FFu);
    EXPECT_EQ(Below()[20].colour, 0u);
    // Each size uses a pair of types, 2 * size for the coloured particles and 2 * size + 1 for the
    // dark one: size 2 gives 4 and 5.
    EXPECT_EQ(Below()[20].type, Effect_Type(2 * size + 1));
  }
  const ParticleType& large = EffectType(4);
  EXPECT_FLOAT_EQ(large.speedMin, 7);
  EXPECT_FLOAT_EQ(large.speedIncrease, -0.2f);
  EXPECT_EQ(large.lifeMin, 15);
  EXPECT_EQ(large.lifeMax, 20);
  EXPECT_FLOAT_EQ(large.alpha2, 0.3f);
}

TEST_F(Effects, SizesOtherThanSmallAndLargeAreMedium) {
  // The value 1 is the real medium; 3 and -1 must end up with the same type, index 21 + 1 = 22.
  // Particles pile up over the loop, so the newest is read from the back.
  for (int32_t size : {1, 3, -1}) {
    Effect_Create(false, kEffectStar, 0, 0, size, 0xFFFFFF);
    EXPECT_FLOAT_EQ(EffectType(21 + 1).sizeMin, 0.75f) << size;
    EXPECT_EQ(Above().back().type, Effect_Type(22)) << size;
  }
  Effect_Create(false, kEffectStar, 0, 0, 0, 0xFFFFFF);
  EXPECT_FLOAT_EQ(Above().back().size, 0.4f);  // the small star's range is empty
}

TEST_F(Effects, UnknownKindsMakeTheSystemsAndTypesOnly) {
  // The set-up of systems and types comes before the choice of recipe, so it happens for a kind
  // without one. The second pass also shows that the types are not made twice, as the count stays
  // at kEffectTypeCount.
  for (int32_t kind : {12, -1}) {
    Call("effect_create_below", {N(kind), N(0), N(0), N(1), N(0)});
    EXPECT_TRUE(ParticleSystem_Exists(Effect_SystemBelow()));
    EXPECT_TRUE(ParticleSystem_Exists(Effect_SystemAbove()));
    EXPECT_TRUE(ParticleType_Exists(Effect_Type(kEffectTypeCount - 1)));
    EXPECT_EQ(ParticleType_Count(), kEffectTypeCount);
    EXPECT_TRUE(Below().empty() && Above().empty());
  }
}

TEST_F(Effects, FireworksOfEverySizeShareOneType) {
  Effect_Create(true, kEffectFirework, 0, 0, 0, 1);
  Effect_Create(true, kEffectFirework, 0, 0, 2, 2);
  ASSERT_EQ(Below().size(), 75u + 250u);
  for (const Particle& p : Below()) ASSERT_EQ(p.type, Effect_Type(13));
  EXPECT_FLOAT_EQ(EffectType(13).gravityAmount, 0.17f);
  // By now the second call has raised the shared type's top speed to 8. Speeds are drawn at birth
  // and kept in the particle, so the first 75 stay within the small firework's 3.
  for (int k = 0; k < 75; ++k) ASSERT_LE(Below()[k].speed, 3.0f);  // the small ones keep their start speeds
}

TEST_F(Effects, RainAndSnowFallOverTheWholeRoom) {
  // The position 9999, 9999 is far outside the room, so a particle placed from the arguments would
  // fail the ranges below. Places run over 1.2 times the room width: 400 x 1.2 = 480.
  Effect_Create(false, kEffectRain, 9999, 9999, 2, 0xFFFFFF);
  ASSERT_EQ(Above().size(), 9u);
  for (const Particle& p : Above()) {
    EXPECT_TRUE(p.x >= 0 && p.x < 480) << p.x;
    EXPECT_TRUE(p.y >= -30 && p.y < -10) << p.y;
    EXPECT_EQ(p.life, 60);  // room height 300 x 0.2
  }
  EXPECT_TRUE(EffectType(33).angleRelative);
  Effect_Clear();
  // Size 5 counts as medium, hence three flakes. Snow covers the same 480 as rain but shifted left
  // by 60, so x runs from -60 up to 420.
  Effect_Create(false, kEffectSnow, 9999, 9999, 5, 0xFFFFFF);
  ASSERT_EQ(Above().size(), 3u);
  for (const Particle& p : Above()) {
    EXPECT_TRUE(p.x >= -60 && p.x < 420) << p.x;
    EXPECT_EQ(p.life, 150);
  }
  EXPECT_FLOAT_EQ(EffectType(34).directionWiggle, 20);
}

// Rain and snow places are formed in double precision from the random draws
// (y first, then x) and stored as floats once. The first particle's two draws
// come before the particle's own, so its place can be foretold from the seed.
TEST_F(Effects, RainAndSnowPlacesAreFormedInDoublePrecision) {
  // With a width of 333 the span is 399.6, which has no exact binary form, so an extra rounding to
  // float on the way can change the last bit of a place.
  room.width = 333;
  for (const bool snow : {false, true}) {
    for (uint32_t seed = 1; seed <= 200; ++seed) {
      Effect_Clear();
      Random_Seed(seed);
      const double y = Random_Real(20.0) - 30;
      const double x = Random_Real(1.0) * 1.2 * 333 + (snow ? -60.0 : 0.0);
      // Seeding again winds the generator back, so the effect gets the same numbers as the
      // forecast above. A draw made anywhere before the place would shift the sequence and fail
      // the exact comparison.
      Random_Seed(seed);
      Effect_Create(false, snow ? kEffectSnow : kEffectRain, 0, 0, 0, 0xFFFFFF);
      ASSERT_FALSE(Above().empty());
      ASSERT_EQ(Above()[0].x, static_cast<float>(x)) << snow << " " << seed;
      ASSERT_EQ(Above()[0].y, static_cast<float>(y)) << snow << " " << seed;
    }
  }
}

TEST_F(Effects, SmokeScattersAroundThePoint) {
  // The large smoke scatters by whole numbers from -30 to 29 on both axes, which puts x in 70 to
  // 129 and y in 170 to 229.
  Effect_Create(true, kEffectSmokeUp, 100, 200, 2, 0);
  ASSERT_EQ(Below().size(), 16u);
  for (const Particle& p : Below()) {
    EXPECT_TRUE(p.x >= 70 && p.x < 130 && p.y >= 170 && p.y < 230) << p.x << "," << p.y;
    EXPECT_FLOAT_EQ(p.direction, 90);
    EXPECT_EQ(p.life, 50);
  }
}

// Smoke draws the scatter of y before that of x; the first particle's two
// draws come before its own, so its place can be foretold from the seed.
TEST_F(Effects, SmokeScattersYThenX) {
  for (uint32_t seed = 1; seed <= 50; ++seed) {
    Effect_Clear();
    Random_Seed(seed);
    const int32_t dy = static_cast<int32_t>(Random_Int(60)) - 30;
    const int32_t dx = static_cast<int32_t>(Random_Int(60)) - 30;
    Random_Seed(seed);
    Effect_Create(true, kEffectSmoke, 100, 200, 2, 0);
    ASSERT_EQ(Below().size(), 16u);
    ASSERT_EQ(Below()[0].x, static_cast<float>(100 + dx)) << seed;
    ASSERT_EQ(Below()[0].y, static_cast<float>(200 + dy)) << seed;
  }
}

TEST_F(Effects, SystemsAndTypesAreMadeAgainWhenGone) {
  Effect_Create(true, kEffectCloud, 0, 0, 0, 0);
  Call("effect_clear");
  EXPECT_TRUE(Below().empty());
  // One system and all types are removed while the other system stays, so the next effect has to
  // replace just what is gone. Effect_Type answers -1 for a type that no longer exists.
  ParticleSystem_Destroy(Effect_SystemBelow());
  ParticleType_DestroyAll();
  EXPECT_EQ(Effect_Type(0), -1);
  Effect_Create(true, kEffectCloud, 0, 0, 0, 0);
  // The count equals one full set again, so the types were remade without doubles.
  EXPECT_EQ(ParticleType_Count(), kEffectTypeCount);
  ASSERT_EQ(Below().size(), 1u);
  EXPECT_FLOAT_EQ(ParticleSystem_Data(Effect_SystemBelow())->depth, 100000);
  EXPECT_FLOAT_EQ(EffectType(30).yScale, 0.5f);
}

}  // namespace
