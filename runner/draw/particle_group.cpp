// The Particle group of built-ins: thin forwarders to the particle module and
// the effects. Arguments are read as the reals they hold, whatever their
// kind: ids, integers and colours rounded to the nearest integer (halves to
// even), reals narrowed to single precision, flags true from 0.5 up.
#include "runner/core/function_table.h"
#include "runner/core/numeric.h"
#include "runner/draw/effects.h"
#include "runner/draw/particles.h"

namespace {

// The argument block of a call. Callers pass the registered number of
// arguments; a shorter block reads 0 for the missing ones rather than memory
// past its end.
struct In {
  int argc;
  const RValue* args;

  double Raw(int i) const { return i < argc ? args[i].real : 0.0; }
  int32_t Id(int i) const { return Num_RoundToInt32(Raw(i)); }
  uint32_t Colour(int i) const { return static_cast<uint32_t>(Id(i)); }
  float Real(int i) const { return static_cast<float>(Raw(i)); }
  bool Flag(int i) const { return Raw(i) >= 0.5; }
};

void Answer(RValue* result, double value) { *result = MakeReal(value); }

BUILTIN_ROUTINE(F_TypeCreate) { Answer(result, ParticleType_Create()); }
BUILTIN_ROUTINE(F_TypeDestroy) {
  const In a{argc, args};
  ParticleType_Destroy(a.Id(0));
}
BUILTIN_ROUTINE(F_TypeExists) {
  const In a{argc, args};
  Answer(result, ParticleType_Exists(a.Id(0)) ? 1 : 0);
}
BUILTIN_ROUTINE(F_TypeClear) {
  const In a{argc, args};
  ParticleType_Clear(a.Id(0));
}
BUILTIN_ROUTINE(F_TypeShape) {
  const In a{argc, args};
  ParticleType_Shape(a.Id(0), a.Id(1));
}
BUILTIN_ROUTINE(F_TypeSprite) {
  const In a{argc, args};
  ParticleType_Sprite(a.Id(0), a.Id(1), a.Flag(2), a.Flag(3), a.Flag(4));
}
BUILTIN_ROUTINE(F_TypeSize) {
  const In a{argc, args};
  ParticleType_Size(a.Id(0), a.Real(1), a.Real(2), a.Real(3), a.Real(4));
}
BUILTIN_ROUTINE(F_TypeScale) {
  const In a{argc, args};
  ParticleType_Scale(a.Id(0), a.Real(1), a.Real(2));
}
BUILTIN_ROUTINE(F_TypeLife) {
  const In a{argc, args};
  ParticleType_Life(a.Id(0), a.Id(1), a.Id(2));
}
BUILTIN_ROUTINE(F_TypeStep) {
  const In a{argc, args};
  ParticleType_Step(a.Id(0), a.Id(1), a.Id(2));
}
BUILTIN_ROUTINE(F_TypeDeath) {
  const In a{argc, args};
  ParticleType_Death(a.Id(0), a.Id(1), a.Id(2));
}
BUILTIN_ROUTINE(F_TypeSpeed) {
  const In a{argc, args};
  ParticleType_Speed(a.Id(0), a.Real(1), a.Real(2), a.Real(3), a.Real(4));
}
BUILTIN_ROUTINE(F_TypeDirection) {
  const In a{argc, args};
  ParticleType_Direction(a.Id(0), a.Real(1), a.Real(2), a.Real(3), a.Real(4));
}
BUILTIN_ROUTINE(F_TypeOrientation) {
  const In a{argc, args};
  ParticleType_Orientation(a.Id(0), a.Real(1), a.Real(2), a.Real(3), a.Real(4), a.Flag(5));
}
BUILTIN_ROUTINE(F_TypeGravity) {
  const In a{argc, args};
  ParticleType_Gravity(a.Id(0), a.Real(1), a.Real(2));
}
BUILTIN_ROUTINE(F_TypeColourMix) {
  const In a{argc, args};
  ParticleType_ColourMix(a.Id(0), a.Id(1), a.Id(2));
}
BUILTIN_ROUTINE(F_TypeColourRGB) {
  const In a{argc, args};
  ParticleType_ColourRGB(a.Id(0), a.Id(1), a.Id(2), a.Id(3), a.Id(4), a.Id(5), a.Id(6));
}
BUILTIN_ROUTINE(F_TypeColourHSV) {
  const In a{argc, args};
  ParticleType_ColourHSV(a.Id(0), a.Id(1), a.Id(2), a.Id(3), a.Id(4), a.Id(5), a.Id(6));
}
BUILTIN_ROUTINE(F_TypeColour1) {
  const In a{argc, args};
  ParticleType_Colour1(a.Id(0), a.Id(1));
}
BUILTIN_ROUTINE(F_TypeColour2) {
  const In a{argc, args};
  ParticleType_Colour2(a.Id(0), a.Id(1), a.Id(2));
}
BUILTIN_ROUTINE(F_TypeColour3) {
  const In a{argc, args};
  ParticleType_Colour3(a.Id(0), a.Id(1), a.Id(2), a.Id(3));
}
BUILTIN_ROUTINE(F_TypeAlpha1) {
  const In a{argc, args};
  ParticleType_Alpha1(a.Id(0), a.Real(1));
}
BUILTIN_ROUTINE(F_TypeAlpha2) {
  const In a{argc, args};
  ParticleType_Alpha2(a.Id(0), a.Real(1), a.Real(2));
}
BUILTIN_ROUTINE(F_TypeAlpha3) {
  const In a{argc, args};
  ParticleType_Alpha3(a.Id(0), a.Real(1), a.Real(2), a.Real(3));
}
BUILTIN_ROUTINE(F_TypeBlend) {
  const In a{argc, args};
  ParticleType_Blend(a.Id(0), a.Flag(1));
}

BUILTIN_ROUTINE(F_SystemCreate) { Answer(result, ParticleSystem_Create()); }
BUILTIN_ROUTINE(F_SystemDestroy) {
  const In a{argc, args};
  ParticleSystem_Destroy(a.Id(0));
}
BUILTIN_ROUTINE(F_SystemExists) {
  const In a{argc, args};
  Answer(result, ParticleSystem_Exists(a.Id(0)) ? 1 : 0);
}
BUILTIN_ROUTINE(F_SystemClear) {
  const In a{argc, args};
  ParticleSystem_Clear(a.Id(0));
}
BUILTIN_ROUTINE(F_SystemDrawOrder) {
  const In a{argc, args};
  ParticleSystem_DrawOrder(a.Id(0), a.Flag(1));
}
BUILTIN_ROUTINE(F_SystemDepth) {
  const In a{argc, args};
  ParticleSystem_Depth(a.Id(0), a.Real(1));
}
BUILTIN_ROUTINE(F_SystemPosition) {
  const In a{argc, args};
  ParticleSystem_Position(a.Id(0), a.Real(1), a.Real(2));
}
BUILTIN_ROUTINE(F_SystemAutomaticUpdate) {
  const In a{argc, args};
  ParticleSystem_AutomaticUpdate(a.Id(0), a.Flag(1));
}
BUILTIN_ROUTINE(F_SystemAutomaticDraw) {
  const In a{argc, args};
  ParticleSystem_AutomaticDraw(a.Id(0), a.Flag(1));
}
BUILTIN_ROUTINE(F_SystemUpdate) {
  const In a{argc, args};
  ParticleSystem_Update(a.Id(0));
}
BUILTIN_ROUTINE(F_SystemDraw) {
  const In a{argc, args};
  ParticleSystem_Draw(a.Id(0));
}

BUILTIN_ROUTINE(F_ParticlesCreate) {
  const In a{argc, args};
  ParticleSystem_CreateParticles(a.Id(0), a.Real(1), a.Real(2), a.Id(3), a.Id(4));
}
BUILTIN_ROUTINE(F_ParticlesCreateColour) {
  const In a{argc, args};
  ParticleSystem_CreateParticlesColour(a.Id(0), a.Real(1), a.Real(2), a.Id(3), a.Colour(4), a.Id(5));
}
BUILTIN_ROUTINE(F_ParticlesClear) {
  const In a{argc, args};
  ParticleSystem_ClearParticles(a.Id(0));
}
BUILTIN_ROUTINE(F_ParticlesCount) {
  const In a{argc, args};
  Answer(result, ParticleSystem_ParticleCount(a.Id(0)));
}

BUILTIN_ROUTINE(F_EmitterCreate) {
  const In a{argc, args};
  Answer(result, ParticleEmitter_Create(a.Id(0)));
}
BUILTIN_ROUTINE(F_EmitterDestroy) {
  const In a{argc, args};
  ParticleEmitter_Destroy(a.Id(0), a.Id(1));
}
BUILTIN_ROUTINE(F_EmitterDestroyAll) {
  const In a{argc, args};
  ParticleEmitter_DestroyAll(a.Id(0));
}
BUILTIN_ROUTINE(F_EmitterExists) {
  const In a{argc, args};
  Answer(result, ParticleEmitter_Exists(a.Id(0), a.Id(1)) ? 1 : 0);
}
BUILTIN_ROUTINE(F_EmitterClear) {
  const In a{argc, args};
  ParticleEmitter_Clear(a.Id(0), a.Id(1));
}
BUILTIN_ROUTINE(F_EmitterRegion) {
  const In a{argc, args};
  ParticleEmitter_Region(a.Id(0), a.Id(1), a.Real(2), a.Real(3), a.Real(4), a.Real(5), a.Id(6), a.Id(7));
}
BUILTIN_ROUTINE(F_EmitterBurst) {
  const In a{argc, args};
  ParticleEmitter_Burst(a.Id(0), a.Id(1), a.Id(2), a.Id(3));
}
BUILTIN_ROUTINE(F_EmitterStream) {
  const In a{argc, args};
  ParticleEmitter_Stream(a.Id(0), a.Id(1), a.Id(2), a.Id(3));
}

BUILTIN_ROUTINE(F_EffectBelow) {
  const In a{argc, args};
  Effect_Create(true, a.Id(0), a.Real(1), a.Real(2), a.Id(3), a.Colour(4));
}
BUILTIN_ROUTINE(F_EffectAbove) {
  const In a{argc, args};
  Effect_Create(false, a.Id(0), a.Real(1), a.Real(2), a.Id(3), a.Colour(4));
}
BUILTIN_ROUTINE(F_EffectClear) { Effect_Clear(); }

struct Entry {
  const char* name;
  BuiltinRoutine routine;
  int32_t argc;
};

// clang-format off
const Entry kEntries[] = {
  {"part_type_create", F_TypeCreate, 0},
  {"part_type_destroy", F_TypeDestroy, 1},
  {"part_type_exists", F_TypeExists, 1},
  {"part_type_clear", F_TypeClear, 1},
  {"part_type_shape", F_TypeShape, 2},
  {"part_type_sprite", F_TypeSprite, 5},
  {"part_type_size", F_TypeSize, 5},
  {"part_type_scale", F_TypeScale, 3},
  {"part_type_life", F_TypeLife, 3},
  {"part_type_step", F_TypeStep, 3},
  {"part_type_death", F_TypeDeath, 3},
  {"part_type_speed", F_TypeSpeed, 5},
  {"part_type_direction", F_TypeDirection, 5},
  {"part_type_orientation", F_TypeOrientation, 6},
  {"part_type_gravity", F_TypeGravity, 3},
  {"part_type_color_mix", F_TypeColourMix, 3},
  {"part_type_color_rgb", F_TypeColourRGB, 7},
  {"part_type_color_hsv", F_TypeColourHSV, 7},
  {"part_type_color1", F_TypeColour1, 2},
  {"part_type_color2", F_TypeColour2, 3},
  {"part_type_color3", F_TypeColour3, 4},
  {"part_type_color", F_TypeColour3, 4},
  {"part_type_colour_mix", F_TypeColourMix, 3},
  {"part_type_colour_rgb", F_TypeColourRGB, 7},
  {"part_type_colour_hsv", F_TypeColourHSV, 7},
  {"part_type_colour1", F_TypeColour1, 2},
  {"part_type_colour2", F_TypeColour2, 3},
  {"part_type_colour3", F_TypeColour3, 4},
  {"part_type_colour", F_TypeColour3, 4},
  {"part_type_alpha1", F_TypeAlpha1, 2},
  {"part_type_alpha2", F_TypeAlpha2, 3},
  {"part_type_alpha3", F_TypeAlpha3, 4},
  {"part_type_alpha", F_TypeAlpha3, 4},
  {"part_type_blend", F_TypeBlend, 2},
  {"part_system_create", F_SystemCreate, 0},
  {"part_system_destroy", F_SystemDestroy, 1},
  {"part_system_exists", F_SystemExists, 1},
  {"part_system_clear", F_SystemClear, 1},
  {"part_system_draw_order", F_SystemDrawOrder, 2},
  {"part_system_depth", F_SystemDepth, 2},
  {"part_system_position", F_SystemPosition, 3},
  {"part_system_automatic_update", F_SystemAutomaticUpdate, 2},
  {"part_system_automatic_draw", F_SystemAutomaticDraw, 2},
  {"part_system_update", F_SystemUpdate, 1},
  {"part_system_drawit", F_SystemDraw, 1},
  {"part_particles_create", F_ParticlesCreate, 5},
  {"part_particles_create_color", F_ParticlesCreateColour, 6},
  {"part_particles_create_colour", F_ParticlesCreateColour, 6},
  {"part_particles_clear", F_ParticlesClear, 1},
  {"part_particles_count", F_ParticlesCount, 1},
  {"part_emitter_create", F_EmitterCreate, 1},
  {"part_emitter_destroy", F_EmitterDestroy, 2},
  {"part_emitter_destroy_all", F_EmitterDestroyAll, 1},
  {"part_emitter_exists", F_EmitterExists, 2},
  {"part_emitter_clear", F_EmitterClear, 2},
  {"part_emitter_region", F_EmitterRegion, 8},
  {"part_emitter_burst", F_EmitterBurst, 4},
  {"part_emitter_stream", F_EmitterStream, 4},
  {"effect_create_below", F_EffectBelow, 5},
  {"effect_create_above", F_EffectAbove, 5},
  {"effect_clear", F_EffectClear, 0},
};
// clang-format on

}  // namespace

void InitParticleFunctions() {
  for (const Entry& e : kEntries) Function_Add(e.name, e.routine, e.argc, false);
}
