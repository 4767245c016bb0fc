// Ready-made particle effects: twelve kinds in three sizes, started with one
// call and drawn below (depth 100000) or above (depth -100000) everything in
// the room. They run on two particle systems and 35 particle types of their
// own, made on first use and set up again at every call; the systems and
// types are ordinary entries of the particle tables.
#pragma once

#include <cstdint>

enum EffectKind : int32_t {
  kEffectExplosion,
  kEffectRing,
  kEffectEllipse,
  kEffectFirework,
  kEffectSmoke,
  kEffectSmokeUp,
  kEffectStar,
  kEffectSpark,
  kEffectFlare,
  kEffectCloud,
  kEffectRain,
  kEffectSnow,
  kEffectKindCount
};
inline constexpr int32_t kEffectTypeCount = 35;
inline constexpr float kEffectBelowDepth = 100000.0f;
inline constexpr float kEffectAboveDepth = -100000.0f;

// Starts an effect at (x, y). Size 0 is small, 2 large, anything else
// medium; colour is an engine colour. A kind outside 0-11 makes the systems
// and types but no particles.
void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, uint32_t colour);
// Removes every effect particle (each room start).
void Effect_Clear();
// Makes whichever of the two systems and the 35 types is missing.
void Effect_EnsureSystems();
// The particle types, or the systems, are gone (all of them were freed):
// the next effect makes them again.
void Effect_ForgetTypes();
void Effect_ForgetSystems();

// The factor effects scale their speeds, growth and lives by, so that they
// look the same at a room speed above 30: 30 / room speed, or 30 / the
// measured frame rate when the game runs well below its room speed; 1 at
// room speeds of 30 and less.
float Effect_SpeedFactor(int32_t roomSpeed, int32_t frameRate);

// The two systems (-1 before the first effect) and the type ids, for tests.
int32_t Effect_SystemBelow();
int32_t Effect_SystemAbove();
// The k-th effect type in creation order, -1 when the types are not made.
int32_t Effect_Type(int32_t k);
