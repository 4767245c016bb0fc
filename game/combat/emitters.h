// Set-up shared by every sound emitter the game creates: the effects volume
// at creation time and one distance falloff.
#pragma once

#include "game/common/game.h"

namespace game::combat {

inline constexpr double kFalloffReference = 500;
inline constexpr double kFalloffMaximum = 3000;
inline constexpr double kFalloffFactor = 1;
inline constexpr double kSoundPriority = 1;

// Gives an emitter the effects volume and the falloff, without moving it.
inline void SetUpEmitterSound(const Value& emitter) {
  Call(bi::audio_emitter_gain, emitter, Global(g::volume_sfx));
  Call(bi::audio_emitter_falloff, emitter, kFalloffReference, kFalloffMaximum, kFalloffFactor);
}

// A new emitter at (x, y, 0) with the standard set-up.
inline Value CreatePlacedEmitter(const Value& x, const Value& y) {
  const Value emitter = Call(bi::audio_emitter_create);
  Call(bi::audio_emitter_position, emitter, x, y, 0);
  SetUpEmitterSound(emitter);
  return emitter;
}

}  // namespace game::combat
