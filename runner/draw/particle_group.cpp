// The Particle group of built-ins: thin forwarders to the particle module and
// the effects. Arguments are read as the reals they hold, whatever their
// kind: ids, integers and colours rounded to the nearest integer (halves to
// even), reals narrowed to single precision, flags true from 0.5 up.
#include "runner/core/binder.h"
#include "runner/core/function_table.h"
#include "runner/draw/effects.h"
#include "runner/draw/particles.h"

namespace {

using namespace binder;

// The readings of the group's arguments: a call may pass a shorter block
// than declared, and missing arguments then read 0.
using Id = RoundedIndex;
using Colour = RoundedIndex;
using Real = PayloadReal;
using Flag = PayloadFlag;

// Fixes the leading flag of Effect_Create to true, so that the five script arguments of
// effect_create_below map one to one onto the parameters here. The binding names a function and a
// reading for each argument, which leaves no place for a constant; hence a named wrapper. For
// example, script arguments (1, 32.5, 40, 2.5, 255) arrive as kind 1, x 32.5, y 40, size 2 and
// colour 255, the size having been rounded to the even neighbour. If the colour is left out, it
// arrives as 0.
void EffectBelow(int32_t kind, float x, float y, int32_t size, uint32_t colour) {
  Effect_Create(true, kind, x, y, size, colour);
}
// Differs from the wrapper above only in passing false. The two signatures are identical, so
// exchanging them in the table would still compile and would silently swap what the two script
// names do. A change to the parameters here needs the same change in the list of readings beside
// effect_create_above, which is positional.
void EffectAbove(int32_t kind, float x, float y, int32_t size, uint32_t colour) {
  Effect_Create(false, kind, x, y, size, colour);
}

// clang-format off
const BuiltinEntry kEntries[] = {
  Bind<ParticleType_Create>("part_type_create"),
  Bind<As<ParticleType_Destroy, Id>>("part_type_destroy"),
  Bind<As<ParticleType_Exists, Id>>("part_type_exists"),
  Bind<As<ParticleType_Clear, Id>>("part_type_clear"),
  Bind<As<ParticleType_Shape, Id, Id>>("part_type_shape"),
  Bind<As<ParticleType_Sprite, Id, Id, Flag, Flag, Flag>>("part_type_sprite"),
  Bind<As<ParticleType_Size, Id, Real, Real, Real, Real>>("part_type_size"),
  Bind<As<ParticleType_Scale, Id, Real, Real>>("part_type_scale"),
  Bind<As<ParticleType_Life, Id, Id, Id>>("part_type_life"),
  Bind<As<ParticleType_Step, Id, Id, Id>>("part_type_step"),
  Bind<As<ParticleType_Death, Id, Id, Id>>("part_type_death"),
  Bind<As<ParticleType_Speed, Id, Real, Real, Real, Real>>("part_type_speed"),
  Bind<As<ParticleType_Direction, Id, Real, Real, Real, Real>>("part_type_direction"),
  Bind<As<ParticleType_Orientation, Id, Real, Real, Real, Real, Flag>>("part_type_orientation"),
  Bind<As<ParticleType_Gravity, Id, Real, Real>>("part_type_gravity"),
  Bind<As<ParticleType_ColourMix, Id, Id, Id>>("part_type_color_mix"),
  Bind<As<ParticleType_ColourRGB, Id, Id, Id, Id, Id, Id, Id>>("part_type_color_rgb"),
  Bind<As<ParticleType_ColourHSV, Id, Id, Id, Id, Id, Id, Id>>("part_type_color_hsv"),
  Bind<As<ParticleType_Colour1, Id, Id>>("part_type_color1"),
  Bind<As<ParticleType_Colour2, Id, Id, Id>>("part_type_color2"),
  Bind<As<ParticleType_Colour3, Id, Id, Id, Id>>("part_type_color3"),
  Bind<As<ParticleType_Colour3, Id, Id, Id, Id>>("part_type_color"),
  Bind<As<ParticleType_ColourMix, Id, Id, Id>>("part_type_colour_mix"),
  Bind<As<ParticleType_ColourRGB, Id, Id, Id, Id, Id, Id, Id>>("part_type_colour_rgb"),
  Bind<As<ParticleType_ColourHSV, Id, Id, Id, Id, Id, Id, Id>>("part_type_colour_hsv"),
  Bind<As<ParticleType_Colour1, Id, Id>>("part_type_colour1"),
  Bind<As<ParticleType_Colour2, Id, Id, Id>>("part_type_colour2"),
  Bind<As<ParticleType_Colour3, Id, Id, Id, Id>>("part_type_colour3"),
  Bind<As<ParticleType_Colour3, Id, Id, Id, Id>>("part_type_colour"),
  Bind<As<ParticleType_Alpha1, Id, Real>>("part_type_alpha1"),
  Bind<As<ParticleType_Alpha2, Id, Real, Real>>("part_type_alpha2"),
  Bind<As<ParticleType_Alpha3, Id, Real, Real, Real>>("part_type_alpha3"),
  Bind<As<ParticleType_Alpha3, Id, Real, Real, Real>>("part_type_alpha"),
  Bind<As<ParticleType_Blend, Id, Flag>>("part_type_blend"),
  Bind<ParticleSystem_Create>("part_system_create"),
  Bind<As<ParticleSystem_Destroy, Id>>("part_system_destroy"),
  Bind<As<ParticleSystem_Exists, Id>>("part_system_exists"),
  Bind<As<ParticleSystem_Clear, Id>>("part_system_clear"),
  Bind<As<ParticleSystem_DrawOrder, Id, Flag>>("part_system_draw_order"),
  Bind<As<ParticleSystem_Depth, Id, Real>>("part_system_depth"),
  Bind<As<ParticleSystem_Position, Id, Real, Real>>("part_system_position"),
  Bind<As<ParticleSystem_AutomaticUpdate, Id, Flag>>("part_system_automatic_update"),
  Bind<As<ParticleSystem_AutomaticDraw, Id, Flag>>("part_system_automatic_draw"),
  Bind<As<ParticleSystem_Update, Id>>("part_system_update"),
  Bind<As<ParticleSystem_Draw, Id>>("part_system_drawit"),
  Bind<As<ParticleSystem_CreateParticles, Id, Real, Real, Id, Id>>("part_particles_create"),
  Bind<As<ParticleSystem_CreateParticlesColour, Id, Real, Real, Id, Colour, Id>>("part_particles_create_color"),
  Bind<As<ParticleSystem_CreateParticlesColour, Id, Real, Real, Id, Colour, Id>>("part_particles_create_colour"),
  Bind<As<ParticleSystem_ClearParticles, Id>>("part_particles_clear"),
  Bind<As<ParticleSystem_ParticleCount, Id>>("part_particles_count"),
  Bind<As<ParticleEmitter_Create, Id>>("part_emitter_create"),
  Bind<As<ParticleEmitter_Destroy, Id, Id>>("part_emitter_destroy"),
  Bind<As<ParticleEmitter_DestroyAll, Id>>("part_emitter_destroy_all"),
  Bind<As<ParticleEmitter_Exists, Id, Id>>("part_emitter_exists"),
  Bind<As<ParticleEmitter_Clear, Id, Id>>("part_emitter_clear"),
  Bind<As<ParticleEmitter_Region, Id, Id, Real, Real, Real, Real, Id, Id>>("part_emitter_region"),
  Bind<As<ParticleEmitter_Burst, Id, Id, Id, Id>>("part_emitter_burst"),
  Bind<As<ParticleEmitter_Stream, Id, Id, Id, Id>>("part_emitter_stream"),
  Bind<As<EffectBelow, Id, Real, Real, Id, Colour>>("effect_create_below"),
  Bind<As<EffectAbove, Id, Real, Real, Id, Colour>>("effect_create_above"),
  Bind<Effect_Clear>("effect_clear"),
};
// clang-format on

}  // namespace

// Hands the whole table over in one call; the entries have static storage, so they outlive it.
// Several script names share one function: the color and colour spellings are bound alike,
// part_type_color and part_type_colour are the three-colour form, and part_type_alpha is the
// three-value form of alpha. A change to one of these functions therefore shows under each of its
// names, and a change to its parameters must be made in every row that binds it. Id and Colour are
// the same reading, so the rows that read colours as Id behave no differently.
void InitParticleFunctions() { Builtin_Register(kEntries); }
