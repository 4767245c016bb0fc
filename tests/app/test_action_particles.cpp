// The particle actions of the Action group: their own system with 16 type
// and 16 emitter slots, made on first use, and action_effect.
#include "runner/draw/effects.h"
#include "runner/draw/particles.h"
#include "runner/app/action_group.h"
#include "runner/app/action_particles.h"
#include "tests/shell/builtin_call.h"
#include "tests/world/world_fixture.h"

namespace {

constexpr double kRed = 0x0000FF, kBlue = 0xFF0000;

class ActionParticles : public wt::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Function_Free();
    InitActionFunctions();
    Action_SetRelative(false);
    Particle_Init();
    Obj(0, "emitter");
    Room(0, {{0, 100001, 10, 20}});
    Order({0});
    StartRoom(0, true);
    self = Instance_Find(100001);
  }
  void TearDown() override {
    Action_SetRelative(false);
    Particle_Init();
    Function_Free();
    WorldTest::TearDown();
  }
  void Run(const char* name, std::vector<RValue> args) { Call(name, std::move(args), self); }
  static const ParticleType& SlotType(int32_t slot) { return *ParticleType_Data(ActionParticles_Type(slot)); }
  static int32_t Count() { return ParticleSystem_ParticleCount(ActionParticles_System()); }

  CInstance* self = nullptr;
};

TEST_F(ActionParticles, TypesAndSystemAreMadeOnFirstUse) {
  Run("action_parttype_create", {N(0), N(1), N(-1), N(0.5), N(1), N(0.1)});
  ASSERT_GE(ActionParticles_System(), 0);
  const ParticleType& t = SlotType(0);
  EXPECT_EQ(t.shape, 1);
  EXPECT_EQ(t.sprite, -1);
  EXPECT_TRUE(t.animate);
  EXPECT_FALSE(t.randomFrame);
  EXPECT_FLOAT_EQ(t.sizeMax, 1);
  EXPECT_FLOAT_EQ(t.sizeIncrease, 0.1f);

  Run("action_parttype_color", {N(0), N(1), N(kRed), N(kBlue), N(1), N(0)});
  EXPECT_EQ(t.colourMode, kColourTwo);
  EXPECT_FLOAT_EQ(t.alpha2, 0.5f);
  Run("action_parttype_colour", {N(0), N(0), N(kRed), N(kBlue), N(1), N(1)});
  EXPECT_EQ(t.colourMode, kColourMix);
  Run("action_parttype_life", {N(0), N(10), N(20)});
  EXPECT_EQ(t.lifeMax, 20);
  Run("action_parttype_speed", {N(0), N(1), N(2), N(45), N(135), N(0.25)});
  EXPECT_FLOAT_EQ(t.speedIncrease, -0.25f);  // friction slows
  EXPECT_FLOAT_EQ(t.directionMax, 135);
  Run("action_parttype_gravity", {N(0), N(0.2), N(270)});
  EXPECT_FLOAT_EQ(t.gravityAmount, 0.2f);
  Run("action_parttype_secondary", {N(0), N(1), N(2), N(2), N(-3)});
  EXPECT_EQ(t.stepType, ActionParticles_Type(1));
  EXPECT_EQ(t.stepNumber, 2);
  EXPECT_EQ(t.deathType, ActionParticles_Type(2));
  EXPECT_EQ(t.deathNumber, -3);
  EXPECT_TRUE(ParticleType_Exists(ActionParticles_Type(2)));

  Run("action_parttype_create_old", {N(3), N(4), N(0.2), N(0.3), N(kRed), N(kBlue)});
  EXPECT_EQ(SlotType(3).shape, 4);
  EXPECT_EQ(SlotType(3).colourMode, kColourTwo);
  EXPECT_EQ(SlotType(3).colour[1], 0xFF0000);
}

TEST_F(ActionParticles, EmittersMustBeCreatedBeforeUse) {
  Run("action_partemit_burst", {N(0), N(0), N(5)});
  EXPECT_NE(Error_LastText().find("The particle emitter must first be created."), std::string::npos);
  EXPECT_EQ(ActionParticles_System(), -1);  // nothing made

  Run("action_partemit_create", {N(0), N(kEmitRectangle), N(10), N(20), N(30), N(40)});
  Run("action_partemit_burst", {N(0), N(0), N(5)});
  ASSERT_EQ(Count(), 5);
  for (const Particle& p : ParticleSystem_Data(ActionParticles_System())->particles) {
    EXPECT_TRUE(p.x >= 10 && p.x <= 20 && p.y >= 30 && p.y <= 40) << p.x << "," << p.y;
    EXPECT_EQ(p.type, ActionParticles_Type(0));
  }
  Run("action_partemit_stream", {N(0), N(1), N(2)});
  ParticleSystem_Update(ActionParticles_System());
  EXPECT_EQ(Count(), 7);

  Run("action_partsyst_clear", {});
  EXPECT_EQ(Count(), 0);
  Run("action_partemit_destroy", {N(0)});  // the slot keeps its value: no error, nothing made
  Error_ClearAborting();
  const std::string before = Error_LastText();
  Run("action_partemit_burst", {N(0), N(0), N(5)});
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(Error_LastText(), before);

  Run("action_partsyst_destroy", {});
  EXPECT_EQ(ActionParticles_System(), -1);
  EXPECT_EQ(ActionParticles_Emitter(0), -1);  // the emitters went with the system
}

TEST_F(ActionParticles, SystemCreateClearsAndEmptiesTheSlots) {
  Run("action_parttype_life", {N(5), N(1), N(2)});
  Run("action_partemit_create", {N(2), N(0), N(0), N(1), N(0), N(1)});
  const int32_t system = ActionParticles_System();
  Run("action_partsyst_create", {N(-50)});
  EXPECT_EQ(ActionParticles_System(), system);
  EXPECT_FLOAT_EQ(ParticleSystem_Data(system)->depth, -50);
  EXPECT_TRUE(ParticleSystem_Data(system)->emitters.empty());
  EXPECT_EQ(ActionParticles_Type(5), -1);
  EXPECT_EQ(ActionParticles_Emitter(2), -1);
}

TEST_F(ActionParticles, SlotsOutsideTheTableDoNothing) {
  for (double slot : {-1.0, 16.0}) {
    Run("action_parttype_life", {N(slot), N(1), N(2)});
    Run("action_partemit_create", {N(slot), N(0), N(0), N(1), N(0), N(1)});
    Run("action_parttype_secondary", {N(0), N(slot), N(1), N(0), N(1)});
  }
  EXPECT_EQ(ParticleType_Count(), 0);
  EXPECT_EQ(ActionParticles_System(), -1);
}

TEST_F(ActionParticles, EffectIsPlacedRelativeOnlyWhenAsked) {
  Run("action_effect", {N(kEffectRing), N(5), N(6), N(1), N(kRed), N(1)});
  ASSERT_EQ(ParticleSystem_ParticleCount(Effect_SystemAbove()), 1);
  EXPECT_FLOAT_EQ(ParticleSystem_Data(Effect_SystemAbove())->particles[0].x, 5);
  Action_SetRelative(true);
  Run("action_effect", {N(kEffectRing), N(5), N(6), N(1), N(kRed), N(0)});
  ASSERT_EQ(ParticleSystem_ParticleCount(Effect_SystemBelow()), 1);
  const Particle& p = ParticleSystem_Data(Effect_SystemBelow())->particles[0];
  EXPECT_FLOAT_EQ(p.x, 15);
  EXPECT_FLOAT_EQ(p.y, 26);
}

}  // namespace
