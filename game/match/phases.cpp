// The switches of the match's phase machine (obj_game_state) that the host
// calls from its own phase logic and a client calls when the host's phase
// messages arrive, the restart after the end-of-match board, and the rule
// handler's waiting and reset states.
#include "game/common/resources.h"
#include "game/match/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {
namespace {

// The phase flags every phase switch clears.
void ClearRunningPhases() {
  Self(v::startup_routine) = 0;
  Self(v::doing_warmup) = 0;
  Self(v::doing_gameplay) = 0;
  Self(v::doing_scoreboard) = 0;
}

// Ends every remaining death scene (the player is out of it either way) and
// removes the end-of-match boards.
void EndDeathScenes(bool destroy) {
  With(obj::obj_player_death, [destroy] {
    if (destroy) {
      InstanceDestroy();
    } else {
      Self(v::skip_this) = 1;
      Self(v::kill) = 1;
    }
  });
  With(obj::obj_score_board, [] { InstanceDestroy(); });
}

}  // namespace

// (seconds)
GAME_SCRIPT(Init_Warmup) {
  const Value seconds = args[0];
  With(obj::obj_game_state, [&seconds] {
    Self(v::init_end_play) = 0;
    Self(v::end_of_game) = 0;
    Self(v::doing_scoreboard) = 0;
    EndDeathScenes(false);
    With(obj::obj_player, [] { Self(v::iamdead) = 0; });
    ClearRunningPhases();
    Self(v::init_gameplay) = 0;
    Self(v::init_end_play) = 0;
    Self(v::warmup_max_ms) = seconds * 1000;
    Self(v::init_warmup) = 1;
    Self(v::text) = "";
  });
  return {};
}

// (minutes); the players' dead flags stay as they are.
GAME_SCRIPT(Init_Gameplay) {
  const Value minutes = args[0];
  With(obj::obj_game_state, [&minutes] {
    Self(v::init_end_play) = 0;
    Self(v::end_of_game) = 0;
    Self(v::doing_scoreboard) = 0;
    EndDeathScenes(true);
    ClearRunningPhases();
    Self(v::init_warmup) = 0;
    Self(v::init_end_play) = 0;
    Self(v::gameplay_max_ms) = minutes * 60000;
    Self(v::init_gameplay) = 1;
    Self(v::text) = "";
  });
  return {};
}

// (reason: 0 the time ran out, 1 the victory limit was reached)
GAME_SCRIPT(End_Gameplay) {
  const Value reason = args[0];
  With(obj::obj_game_state, [&reason] {
    Self(v::end_play_reason) = reason;
    ClearRunningPhases();
    Self(v::init_warmup) = 0;
    Self(v::init_end_play) = 1;
    Self(v::text) = "";
  });
  return {};
}

// After the end-of-match board: the host moves on to the next entry of its
// rotation, or, when that entry is the match just played (and always on a
// client), the phase machine starts the next match on this map.
GAME_SCRIPT(Init_Restart) {
  bool same = false;
  if (IsSet(Global(g::iamserver))) {
    Game_Arrays({});
    Map_Get_Arrays({});
    // The entry played last; before the first restart that is the entry the
    // lobby started (map_get_next is not set yet).
    Value last = Global(g::map_get_next).Get();
    if (!last.IsNumber()) last = Global(g::s_map_index).Get().IsNumber() ? Global(g::s_map_index).Get() : Value(-1);
    Global(g::s_map_index) = Map_Get_Next({last});
    Global(g::map_get_next) = Global(g::s_map_index);
    const int entry = Global(g::s_map_index).Int();
    const Value map = Self(v::map_map_arr)[entry];
    const Value type = Self(v::map_type_arr)[entry];
    if (map == Global(g::s_gmaps) && type == Global(g::s_gtype)) {
      same = true;
    } else {
      Target(obj::obj_init_level, v::map_change_map) = map;
      Target(obj::obj_init_level, v::map_change_type) = type;
      Target(obj::obj_init_level, v::map_change_init) = 1;
    }
    Self(v::map_map_arr) = 0;
    Self(v::map_type_arr) = 0;
    Self(v::map_active_arr) = 0;
    Game_Arrays_Kill({});
  }
  if (!IsSet(Global(g::iamserver)) || same) {
    With(obj::obj_game_state, [] {
      Self(v::other_respond) = 1;
      Self(v::startup_routine) = 1;
      Self(v::resend_timer) = CurrentTime();
      Self(v::text) = "";
    });
  }
  return {};
}

// (game type, unused)
GAME_SCRIPT(Set_Not_Enough_Active_Players) {
  Reset_Player_Game_Type({});
  With(obj::obj_game_type_handler, [] {
    Self(v::victim) = -1;
    Self(v::text) = "Waiting..";
    Self(v::init_show_text) = 1;
    if (IsSet(Global(g::iamserver))) Self(v::auto_change_timer) = CurrentTime() + 5000;
  });
  return {};
}

GAME_SCRIPT(Reset_Player_Game_Type) {
  With(obj::obj_player, [] {
    Self(v::has_tree) = 0;
    Self(v::has_turkey) = 0;
    Self(v::has_bauble) = 0;
    Self(v::has_pie) = 0;
    Self(v::bauble_time) = -1;
    Self(v::pie_time) = 0;
  });
  With(obj::obj_game_type_handler, [] { Self(v::text) = ""; });
  return {};
}

GAME_SCRIPT(Reset_Game_Handlers) {
  Self(v::game_type_init) = 0;
  Self(v::game_type_choose_victim) = 0;
  Self(v::game_type_in_progress) = 0;
  Self(v::game_type_end) = 0;
  return {};
}

// (text): the next centre text of the rule handler.
GAME_SCRIPT(Handler_Add_Text) {
  const Value text = args[0];
  With(obj::obj_game_type_handler, [&text] {
    Self(v::text) = text;
    Self(v::init_show_text) = 1;
  });
  return {};
}

}  // namespace game
