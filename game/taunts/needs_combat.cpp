// A positional sound on a player's emitter, needed by the taunts; it belongs
// with the combat and effect scripts.
#include "game/taunts/scripts.h"

namespace game {

// (sound, loop flag, instance): plays the sound once or looped on the
// instance's emitter at priority 1; the voice, or 0 when the instance is gone.
GAME_SCRIPT(Audio_Emitter_Play_Instance) {
  const Value instance = args[2];
  if (!InstanceExists(instance)) return 0;
  return Call(bi::audio_play_sound_on, Target(instance, v::s_emit), args[0], args[1], 1);
}

}  // namespace game
