// The keys that open the in-game overlays: the taunt menu (open while held),
// the options menu (on the press) and the score board (shown while held).
#include "game/common/resources.h"
#include "game/player/control.h"

namespace game::player {

namespace {}  // namespace

void TauntMenuKey() {
  if (!Key(kTauntMenu)) return;
  if (!InstanceExists(obj::obj_taunt)) {
    const Position at = PositionOf(obj::obj_crosshair);
    InstanceCreate(at.x, at.y, obj::obj_taunt);
  }
  With(obj::obj_taunt, [] { Self(v::stay_alive) = 0; });
}

void OptionsAndScoreBoardKeys() {
  if (ControlActive(kOptionsMenu) && !InstanceExists(obj::obj_main_menu)) InstanceCreate(0, 0, obj::obj_main_menu);

  if (ControlActive(kScoreBoard)) {
    if (!InstanceExists(obj::obj_ingame_options) && !InstanceExists(obj::obj_score_board)) {
      const int32_t board = InstanceCreate(0, 0, obj::obj_score_board);
      Self(v::sb) = board;
      Target(board, v::user_created) = 1;
    }
  } else if (InstanceExists(obj::obj_score_board) && IsSet(Target(obj::obj_score_board, v::user_created).Get())) {
    With(obj::obj_score_board, [] { InstanceDestroy(); });
  }
}

}  // namespace game::player
