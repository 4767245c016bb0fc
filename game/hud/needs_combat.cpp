// Queuing an announcer comment and setting the minimap's mine count, used by
// the match and combat code.
#include "game/common/lists.h"
#include "game/hud/resources.h"
#include "game/hud/scripts.h"

namespace game {

using namespace hud::res;

GAME_SCRIPT(Audio_Add_Comment) {
  if (!InstanceExists(obj::obj_audio_commentary) || !InstanceExists(obj::obj_init_level)) return {};
  if (Target(obj::obj_init_level, v::kill)) return {};
  const Value &sound = args[0], &playWith = args[1];
  With(obj::obj_audio_commentary, [&] {
    ListAdd(Self(v::comments), sound);
    ListAdd(Self(v::play_with), playWith);
  });
  return {};
}

GAME_SCRIPT(Mines_Display_Adjust) {
  if (InstanceExists(obj::obj_radar)) Target(obj::obj_radar, v::mine_display) = 2 - args[0];
  return {};
}

}  // namespace game
