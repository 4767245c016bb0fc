/*
 * Turns one call into a burst of particles by setting up a particle type and emitting from it.
 * Effect_Create makes sure the systems and types exist, packs its arguments and a speed factor
 * into a Recipe, and picks the function for the kind. That function rewrites the settings of its
 * type before it creates particles. The system ids, the type table and its made flag live in
 * g_DrawGame and last between calls, so whoever frees the systems or types has to report it
 * through the Forget functions.
 */
#include "runner/draw/effects.h"

#include "runner/shell/shell_lifetime.h"
#include "runner/shell/timing.h"
#include "runner/core/numeric.h"
#include "runner/core/random.h"
#include "runner/draw/particles.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"
#include "runner/draw/draw_lifetime.h"

namespace {

// Where each kind's types start in creation order (explosion: coloured and
// dark parts alternating per size).
enum : int32_t {
  kExplosionTypes = 0,
  kRingTypes = 6,
  kEllipseTypes = 9,
  kFireworkTypes = 12,
  kSmokeTypes = 15,
  kSmokeUpTypes = 18,
  kStarTypes = 21,
  kSparkTypes = 24,
  kFlareTypes = 27,
  kCloudTypes = 30,
  // Rain and snow have one type each for all sizes, so the last index is 34 and the table holds
  // kEffectTypeCount entries. A new kind has to keep the two in step.
  kRainType = 33,
  kSnowType = 34,
};

// These numbers go to ParticleType_Shape as they are, so they must agree with its numbering.
enum ShapeNumber : int32_t {
  kLine = 3,
  kStar = 4,
  kRing = 6,
  kFlare = 8,
  kSpark = 9,
  kExplosion = 10,
  kCloud = 11,
  kSnow = 13
};

// What the recipes read of the current room.
struct RoomFacts {
  float width = 0, height = 0;
  // Without a current room this speed stands, and Effect_SpeedFactor then gives 1.
  int32_t speed = 30;
};
RoomFacts CurrentRoom() {
  RoomFacts r;
  if (g_WorldGame.room) {
    r.width = static_cast<float>(g_WorldGame.room->width);
    r.height = static_cast<float>(g_WorldGame.room->height);
    r.speed = g_WorldGame.room->speed;
  }
  return r;
}

int32_t MeasuredFrameRate() { return g_ShellProcess.pacing.fps; }

// One recipe call: the speed factor, the type for the size, the system.
struct Recipe {
  int32_t system;
  int32_t size;  // 0 small, 1 medium, 2 large
  // Above 0 and at most 1. Speeds and growth are multiplied by it and lives divided by it: at 0.5
  // a speed of 4 becomes 2 and a life of 20 steps becomes 40, so the distance covered stays the
  // same.
  float f;
  float x, y;
  uint32_t colour;

  // n steps at room speed 30, in steps at the current speed. The quotient is
  // rounded as it is formed, in double precision: storing it as a float
  // first would turn 25 / (30 / 33) = 27.4999992 into 27.5 and round it up.
  int32_t L(int32_t n) const { return Num_RoundToInt32(static_cast<double>(n) / f); }
  template <class T>
  T Pick(T small, T medium, T large) const {
    return size == 0 ? small : size == 2 ? large : medium;
  }
  // Takes the number before the colour, while the particle call below takes the colour first.
  void Emit(int32_t type, int32_t number, uint32_t c) const {
    ParticleSystem_CreateParticlesColour(system, x, y, type, c, number);
  }
};

void Explosion(const Recipe& r) {
  // Each size owns a neighbouring pair of types: medium (1) uses entries 2 and 3, the first
  // coloured and the second dark.
  const int32_t coloured = g_DrawGame.effectTypes[kExplosionTypes + 2 * r.size];
  const int32_t dark = g_DrawGame.effectTypes[kExplosionTypes + 2 * r.size + 1];
  const float f = r.f;
  ParticleType_Shape(coloured, kExplosion);
  const float size = r.Pick(0.1f, 0.3f, 0.4f);
  ParticleType_Size(coloured, size, size, r.Pick(0.05f, 0.1f, 0.2f) * f, 0);
  ParticleType_Orientation(coloured, 0, 360, 0, 0, false);
  ParticleType_Direction(coloured, 0, 360, 0, 0);
  const float speed = r.Pick(2.0f, 4.0f, 7.0f) * f;
  ParticleType_Speed(coloured, speed, speed, r.Pick(-0.1f, -0.18f, -0.2f) * f, 0);
  ParticleType_Alpha2(coloured, 0.6f, 0);
  ParticleType_Life(coloured, r.L(r.Pick(10, 12, 15)), r.L(r.Pick(15, 17, 20)));
  r.Emit(coloured, 20, r.colour);

  ParticleType_Shape(dark, kExplosion);
  ParticleType_Size(dark, size, size, r.Pick(0.1f, 0.2f, 0.4f) * f, 0);
  ParticleType_Orientation(dark, 0, 360, 0, 0, false);
  ParticleType_Alpha2(dark, 0.8f, 0);
  const int32_t life = r.L(r.Pick(15, 17, 20));
  ParticleType_Life(dark, life, life);
  // A single particle of colour 0 (black), whatever colour the caller asked for.
  r.Emit(dark, 1, 0);
}

// Ring and ellipse: one growing ring that fades out.
void Ring(const Recipe& r, int32_t type, float growth, bool flat) {
  ParticleType_Shape(type, kRing);
  // The ring starts at size 0, so growth and life together set how large it gets. A small ring at
  // factor 1 grows 0.15 a step for 10 to 12 steps, to about 1.5 to 1.8; at factor 0.5 it grows
  // half as fast for twice as long.
  ParticleType_Size(type, 0, 0, growth * r.f, 0);
  ParticleType_Alpha2(type, 1, 0);
  if (flat) ParticleType_Scale(type, 1, 0.5f);
  ParticleType_Life(type, r.L(r.Pick(10, 13, 18)), r.L(r.Pick(12, 15, 20)));
  r.Emit(type, 1, r.colour);
}

void Firework(const Recipe& r) {
  const int32_t type = g_DrawGame.effectTypes[kFireworkTypes + 1];  // one type serves every size
  const float f = r.f;
  ParticleType_Shape(type, kFlare);
  ParticleType_Size(type, 0.1f, 0.2f, 0, 0);
  ParticleType_Speed(type, 0.5f * f, r.Pick(3.0f, 6.0f, 8.0f) * f, 0, 0);
  ParticleType_Direction(type, 0, 360, 0, 0);
  ParticleType_Alpha2(type, 1, 0.4f);
  // Direction 270 is downwards, opposite to the 90 that rising smoke uses, so sparks thrown to all
  // sides bend towards the ground.
  ParticleType_Gravity(type, r.Pick(0.1f, 0.15f, 0.17f) * f, 270);
  ParticleType_Life(type, r.L(r.Pick(15, 20, 30)), r.L(r.Pick(25, 30, 40)));
  r.Emit(type, r.Pick(75, 150, 250), r.colour);
}

void Smoke(const Recipe& r, bool rising) {
  // Rising smoke has types of its own, so the speed and direction set below do not reach the types
  // of plain smoke.
  const int32_t type = g_DrawGame.effectTypes[(rising ? kSmokeUpTypes : kSmokeTypes) + r.size];
  const float f = r.f;
  ParticleType_Shape(type, kExplosion);
  ParticleType_Size(type, r.Pick(0.2f, 0.4f, 0.4f), r.Pick(0.4f, 0.7f, 1.0f), -0.01f * f, 0);
  ParticleType_Alpha2(type, 0.4f, 0);
  if (rising) {
    ParticleType_Speed(type, r.Pick(3.0f, 5.0f, 6.0f) * f, r.Pick(4.0f, 6.0f, 7.0f) * f, 0, 0);
    ParticleType_Direction(type, 90, 90, 0, 0);
  }
  const int32_t life = r.L(r.Pick(25, 30, 50));
  ParticleType_Life(type, life, life);
  const int32_t scatter = r.Pick(5, 15, 30), count = r.Pick(6, 11, 16);
  for (int32_t k = 0; k < count; ++k) {
    // The draw is made signed before scatter is taken off, so offsets can be negative: with a
    // scatter of 5, a draw of 0 gives -5 and a draw of 5 gives 0. Drawing y before x is part of
    // the result, as swapping them changes the places a given random sequence yields.
    const float y = r.y + static_cast<float>(static_cast<int32_t>(Random_Int(2 * scatter)) - scatter);
    const float x = r.x + static_cast<float>(static_cast<int32_t>(Random_Int(2 * scatter)) - scatter);
    ParticleSystem_CreateParticlesColour(r.system, x, y, type, r.colour, 1);
  }
}

// Star, spark and flare: one shrinking, turned image.
void Glint(const Recipe& r, int32_t type, int32_t shape) {
  ParticleType_Shape(type, shape);
  // The small star's range is empty, so its particles always start at 0.4.
  const float small = shape == kStar ? 0.3f : 0.4f;
  ParticleType_Size(type, r.Pick(0.4f, 0.75f, 1.2f), r.Pick(small, 0.75f, 1.2f), r.Pick(-0.02f, -0.03f, -0.04f) * r.f,
                    0);
  ParticleType_Orientation(type, 0, 360, 0, 0, false);
  // Life and shrinking are matched so that the image reaches size 0 about when it dies: medium is
  // 0.75 - 25 * 0.03 = 0 and large is 1.2 - 30 * 0.04 = 0. Change one only together with the
  // other.
  const int32_t life = r.L(r.Pick(20, 25, 30));
  ParticleType_Life(type, life, life);
  r.Emit(type, 1, r.colour);
}

void Cloud(const Recipe& r) {
  const int32_t type = g_DrawGame.effectTypes[kCloudTypes + r.size];
  ParticleType_Shape(type, kCloud);
  const float size = r.Pick(2.0f, 4.0f, 8.0f);
  ParticleType_Size(type, size, size, 0, 0);
  ParticleType_Scale(type, 1, 0.5f);
  // Fades in from nothing to 0.3 and out again, so a cloud neither pops up nor vanishes suddenly.
  ParticleType_Alpha3(type, 0, 0.3f, 0);
  const int32_t life = r.L(100);
  ParticleType_Life(type, life, life);
  r.Emit(type, 1, r.colour);
}

// Rain and snow fall over the whole room; the position is not used.
void Weather(const Recipe& r, bool snow) {
  const RoomFacts room = CurrentRoom();
  const float f = r.f;
  // One type serves all sizes; size only changes how many particles a call adds.
  const int32_t type = g_DrawGame.effectTypes[snow ? kSnowType : kRainType];
  if (snow) {
    ParticleType_Shape(type, kSnow);
    ParticleType_Size(type, 0.1f, 0.25f, 0, 0);
    ParticleType_Alpha1(type, 0.6f);
    ParticleType_Orientation(type, 0, 360, 0, 0, false);
    ParticleType_Speed(type, 2.5f * f, 3.0f * f, 0, 0);
    ParticleType_Direction(type, 240, 300, 0, 20);
  } else {
    ParticleType_Shape(type, kLine);
    ParticleType_Size(type, 0.2f, 0.3f, 0, 0);
    ParticleType_Orientation(type, 0, 0, 0, 0, true);
    ParticleType_Speed(type, 7.0f * f, 7.0f * f, 0, 0);
    ParticleType_Direction(type, 260, 260, 0, 0);
    ParticleType_Alpha1(type, 0.4f);
  }
  // Formed and rounded in double precision, like the lives of the other recipes.
  const int32_t life = Num_RoundToInt32(static_cast<double>(room.height) * (snow ? 0.5 : 0.2) / f);
  // Long enough to cross the room: at height 480 and factor 1, rain lives 96 steps at speed 7 and
  // travels 672 pixels. The room's height sets the life, so a taller room needs no other change.
  ParticleType_Life(type, life, life);
  const int32_t count = snow ? r.Pick(1, 3, 7) : r.Pick(2, 5, 9);
  // Rain leans to the left (direction 260), so its starting span runs past the right edge only;
  // snow drifts both ways and also starts left of the room. For a width of 640, rain starts
  // between 0 and 768 and snow between -60 and 708.
  const double left = snow ? -60.0 : 0.0;
  for (int32_t k = 0; k < count; ++k) {
    // The place is formed in double precision and stored as a float once.
    const float y = static_cast<float>(Random_Real(20.0) - 30);
    const float x = static_cast<float>(Random_Real(1.0) * 1.2 * room.width + left);
    ParticleSystem_CreateParticlesColour(r.system, x, y, type, r.colour, 1);
  }
}

}  // namespace

float Effect_SpeedFactor(int32_t roomSpeed, int32_t frameRate) {
  // Also returns 1 for a frame rate of 0, so neither division below can be by zero.
  if (roomSpeed <= 30 || frameRate <= 30) return 1.0f;
  // The ratio is formed in double precision: a room speed of 60 at 50 frames a
  // second is a ratio of exactly 1.2, below the float 1.2 it is held against.
  const double speed = roomSpeed, rate = frameRate;
  // Room speed 60 measured at 60 gives 30 / 60 = 0.5; measured at 40 the ratio is 1.5 and the
  // result is 30 / 40 = 0.75.
  return static_cast<float>(speed / rate < static_cast<double>(1.2f) ? 30 / speed : 30 / rate);
}

void Effect_EnsureSystems() {
  // Each system is checked on its own, so one that was freed is replaced without touching the
  // other. Depth is set only when a system is made.
  if (!ParticleSystem_Exists(g_DrawGame.effectsBelow)) {
    g_DrawGame.effectsBelow = ParticleSystem_Create();
    ParticleSystem_Depth(g_DrawGame.effectsBelow, kEffectBelowDepth);
  }
  if (!ParticleSystem_Exists(g_DrawGame.effectsAbove)) {
    g_DrawGame.effectsAbove = ParticleSystem_Create();
    ParticleSystem_Depth(g_DrawGame.effectsAbove, kEffectAboveDepth);
  }
  // Unlike the systems, the types are not looked up; the flag alone decides, which is why
  // Effect_ForgetTypes has to follow their removal.
  if (g_DrawGame.effectTypesMade) return;
  g_DrawGame.effectTypesMade = true;
  for (int32_t& t : g_DrawGame.effectTypes) t = ParticleType_Create();
}

void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, uint32_t colour) {
  Effect_EnsureSystems();
  // Size is brought into 0 to 2 here because the recipes add it to a table index: 7 or -1 becomes
  // 1.
  const Recipe r{below ? g_DrawGame.effectsBelow : g_DrawGame.effectsAbove,
                 size == 0   ? 0
                 : size == 2 ? 2
                             : 1,
                 Effect_SpeedFactor(CurrentRoom().speed, MeasuredFrameRate()),
                 x,
                 y,
                 colour};
  switch (kind) {
    case kEffectExplosion: return Explosion(r);
    case kEffectRing: return Ring(r, g_DrawGame.effectTypes[kRingTypes + r.size], r.Pick(0.15f, 0.25f, 0.4f), false);
    case kEffectEllipse:
      return Ring(r, g_DrawGame.effectTypes[kEllipseTypes + r.size], r.Pick(0.2f, 0.35f, 0.6f), true);
    case kEffectFirework: return Firework(r);
    case kEffectSmoke: return Smoke(r, false);
    case kEffectSmokeUp: return Smoke(r, true);
    case kEffectStar: return Glint(r, g_DrawGame.effectTypes[kStarTypes + r.size], kStar);
    case kEffectSpark: return Glint(r, g_DrawGame.effectTypes[kSparkTypes + r.size], kSpark);
    case kEffectFlare: return Glint(r, g_DrawGame.effectTypes[kFlareTypes + r.size], kFlare);
    case kEffectCloud: return Cloud(r);
    case kEffectRain: return Weather(r, false);
    case kEffectSnow: return Weather(r, true);
    default: return;
  }
}

// Empties the two systems but keeps them and the types for the next effect.
void Effect_Clear() {
  ParticleSystem_ClearParticles(g_DrawGame.effectsBelow);
  ParticleSystem_ClearParticles(g_DrawGame.effectsAbove);
}

// Frees nothing and leaves the old ids in the table; Effect_Type gives -1 until the types are made
// again.
void Effect_ForgetTypes() { g_DrawGame.effectTypesMade = false; }
// Only drops the ids. Called while the systems still exist, it would leave them behind and the
// next effect would make a second pair.
void Effect_ForgetSystems() { g_DrawGame.effectsBelow = g_DrawGame.effectsAbove = -1; }

int32_t Effect_SystemBelow() { return g_DrawGame.effectsBelow; }
int32_t Effect_SystemAbove() { return g_DrawGame.effectsAbove; }
int32_t Effect_Type(int32_t k) {
  return g_DrawGame.effectTypesMade && k >= 0 && k < kEffectTypeCount ? g_DrawGame.effectTypes[k] : -1;
}
