// The effects volume of every player, needed by the sound page; it belongs
// with the combat and effect scripts.
#include "assets/resource_ids.h"
#include "game/front_end/scripts.h"

namespace game {

// (gain): every player instance's emitter takes the gain.
GAME_SCRIPT(Audio_Emitter_Gain_All_Players) {
  Value gain = args[0];
  With(velmorant::res::object::obj_player, [&] {
    if (Call(bi::audio_emitter_exists, Self(v::audio_emitter))) Call(bi::audio_emitter_gain, Self(v::audio_emitter), gain);
  });
  return {};
}

}  // namespace game
