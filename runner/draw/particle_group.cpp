// The Particle group of built-ins: thin forwarders to the particle module and
// the effects. Arguments are read as the reals they hold, whatever their
// kind: ids, integers and colours rounded to the nearest integer (halves to
// even), reals narrowed to single precision, flags true from 0.5 up.
#include <cstddef>
#include <type_traits>
#include <utility>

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
};

// The conversions, one type each, so that a table entry names them.
struct Id {
  static int32_t Read(const In& in, int i) { return Num_RoundToInt32(in.Raw(i)); }
};
struct Colour {
  static uint32_t Read(const In& in, int i) { return static_cast<uint32_t>(Id::Read(in, i)); }
};
struct Real {
  static float Read(const In& in, int i) { return static_cast<float>(in.Raw(i)); }
};
struct Flag {
  static bool Read(const In& in, int i) { return in.Raw(i) >= 0.5; }
};

// A built-in that converts its arguments and calls `Fn` with them; a value
// `Fn` returns (an id, a count, an existence test) is the result, as a real.
template <auto Fn, class... Conv>
BUILTIN_ROUTINE(Forward) {
  const In in{argc, args};
  [&]<size_t... I>(std::index_sequence<I...>) {
    using R = decltype(Fn(Conv::Read(in, I)...));
    if constexpr (std::is_void_v<R>) {
      Fn(Conv::Read(in, I)...);
    } else {
      *result = MakeReal(static_cast<double>(Fn(Conv::Read(in, I)...)));
    }
  }(std::index_sequence_for<Conv...>{});
}

void EffectBelow(int32_t kind, float x, float y, int32_t size, uint32_t colour) {
  Effect_Create(true, kind, x, y, size, colour);
}
void EffectAbove(int32_t kind, float x, float y, int32_t size, uint32_t colour) {
  Effect_Create(false, kind, x, y, size, colour);
}

struct Entry {
  const char* name;
  BuiltinRoutine routine;
  int32_t argc;
};

// An entry whose argument count is the number of conversions.
template <auto Fn, class... Conv>
constexpr Entry E(const char* name) {
  return {name, Forward<Fn, Conv...>, static_cast<int32_t>(sizeof...(Conv))};
}

// clang-format off
const Entry kEntries[] = {
  E<ParticleType_Create>("part_type_create"),
  E<ParticleType_Destroy, Id>("part_type_destroy"),
  E<ParticleType_Exists, Id>("part_type_exists"),
  E<ParticleType_Clear, Id>("part_type_clear"),
  E<ParticleType_Shape, Id, Id>("part_type_shape"),
  E<ParticleType_Sprite, Id, Id, Flag, Flag, Flag>("part_type_sprite"),
  E<ParticleType_Size, Id, Real, Real, Real, Real>("part_type_size"),
  E<ParticleType_Scale, Id, Real, Real>("part_type_scale"),
  E<ParticleType_Life, Id, Id, Id>("part_type_life"),
  E<ParticleType_Step, Id, Id, Id>("part_type_step"),
  E<ParticleType_Death, Id, Id, Id>("part_type_death"),
  E<ParticleType_Speed, Id, Real, Real, Real, Real>("part_type_speed"),
  E<ParticleType_Direction, Id, Real, Real, Real, Real>("part_type_direction"),
  E<ParticleType_Orientation, Id, Real, Real, Real, Real, Flag>("part_type_orientation"),
  E<ParticleType_Gravity, Id, Real, Real>("part_type_gravity"),
  E<ParticleType_ColourMix, Id, Id, Id>("part_type_color_mix"),
  E<ParticleType_ColourRGB, Id, Id, Id, Id, Id, Id, Id>("part_type_color_rgb"),
  E<ParticleType_ColourHSV, Id, Id, Id, Id, Id, Id, Id>("part_type_color_hsv"),
  E<ParticleType_Colour1, Id, Id>("part_type_color1"),
  E<ParticleType_Colour2, Id, Id, Id>("part_type_color2"),
  E<ParticleType_Colour3, Id, Id, Id, Id>("part_type_color3"),
  E<ParticleType_Colour3, Id, Id, Id, Id>("part_type_color"),
  E<ParticleType_ColourMix, Id, Id, Id>("part_type_colour_mix"),
  E<ParticleType_ColourRGB, Id, Id, Id, Id, Id, Id, Id>("part_type_colour_rgb"),
  E<ParticleType_ColourHSV, Id, Id, Id, Id, Id, Id, Id>("part_type_colour_hsv"),
  E<ParticleType_Colour1, Id, Id>("part_type_colour1"),
  E<ParticleType_Colour2, Id, Id, Id>("part_type_colour2"),
  E<ParticleType_Colour3, Id, Id, Id, Id>("part_type_colour3"),
  E<ParticleType_Colour3, Id, Id, Id, Id>("part_type_colour"),
  E<ParticleType_Alpha1, Id, Real>("part_type_alpha1"),
  E<ParticleType_Alpha2, Id, Real, Real>("part_type_alpha2"),
  E<ParticleType_Alpha3, Id, Real, Real, Real>("part_type_alpha3"),
  E<ParticleType_Alpha3, Id, Real, Real, Real>("part_type_alpha"),
  E<ParticleType_Blend, Id, Flag>("part_type_blend"),
  E<ParticleSystem_Create>("part_system_create"),
  E<ParticleSystem_Destroy, Id>("part_system_destroy"),
  E<ParticleSystem_Exists, Id>("part_system_exists"),
  E<ParticleSystem_Clear, Id>("part_system_clear"),
  E<ParticleSystem_DrawOrder, Id, Flag>("part_system_draw_order"),
  E<ParticleSystem_Depth, Id, Real>("part_system_depth"),
  E<ParticleSystem_Position, Id, Real, Real>("part_system_position"),
  E<ParticleSystem_AutomaticUpdate, Id, Flag>("part_system_automatic_update"),
  E<ParticleSystem_AutomaticDraw, Id, Flag>("part_system_automatic_draw"),
  E<ParticleSystem_Update, Id>("part_system_update"),
  E<ParticleSystem_Draw, Id>("part_system_drawit"),
  E<ParticleSystem_CreateParticles, Id, Real, Real, Id, Id>("part_particles_create"),
  E<ParticleSystem_CreateParticlesColour, Id, Real, Real, Id, Colour, Id>("part_particles_create_color"),
  E<ParticleSystem_CreateParticlesColour, Id, Real, Real, Id, Colour, Id>("part_particles_create_colour"),
  E<ParticleSystem_ClearParticles, Id>("part_particles_clear"),
  E<ParticleSystem_ParticleCount, Id>("part_particles_count"),
  E<ParticleEmitter_Create, Id>("part_emitter_create"),
  E<ParticleEmitter_Destroy, Id, Id>("part_emitter_destroy"),
  E<ParticleEmitter_DestroyAll, Id>("part_emitter_destroy_all"),
  E<ParticleEmitter_Exists, Id, Id>("part_emitter_exists"),
  E<ParticleEmitter_Clear, Id, Id>("part_emitter_clear"),
  E<ParticleEmitter_Region, Id, Id, Real, Real, Real, Real, Id, Id>("part_emitter_region"),
  E<ParticleEmitter_Burst, Id, Id, Id, Id>("part_emitter_burst"),
  E<ParticleEmitter_Stream, Id, Id, Id, Id>("part_emitter_stream"),
  E<EffectBelow, Id, Real, Real, Id, Colour>("effect_create_below"),
  E<EffectAbove, Id, Real, Real, Id, Colour>("effect_create_above"),
  E<Effect_Clear>("effect_clear"),
};
// clang-format on

}  // namespace

void InitParticleFunctions() {
  for (const Entry& e : kEntries) Function_Add(e.name, e.routine, e.argc, false);
}
