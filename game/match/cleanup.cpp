// The two objects that finish a teardown: they wait, step by step, until the
// instances being destroyed are really gone (their Destroy events free lists,
// buffers and sockets), then leave the map room or end the program.
#include "game/common/resources.h"
#include "game/match/scripts.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {
namespace {

// The instances of the room other than the running one and, when given, the
// console's.
int CountOthers(bool skipConsole) {
  const Value me = Builtin(bv::id);
  Value console = -1;
  if (skipConsole) {
    bool first = true;
    With(obj::obj_console, [&] {
      if (first) console = Builtin(bv::id);
      first = false;
    });
  }
  int count = 0;
  With(-3 /* all */, [&] {
    Value id = Builtin(bv::id);
    if (id != me && id != console) ++count;
  });
  return count;
}

}  // namespace

GAME_EVENT(obj_cleanup_ingame_Create_0) { Self(v::return_to_lobby) = 0; }

GAME_EVENT(obj_cleanup_ingame_Step_0) {
  if (CountOthers(true) == 0) InstanceDestroy();
}

GAME_EVENT(obj_cleanup_ingame_Destroy_0) {
  if (IsSet(Self(v::return_to_lobby))) {
    Global(g::returned_to_lobby) = 1;
    Reset_All_Arrived_In_Game({});
    Call(bi::room_goto, room::room_returned_to_lobby);
  } else {
    Call(bi::room_goto, room::room_init_after_game);
  }
}

GAME_EVENT(obj_cleanup_quit_Step_0) {
  if (CountOthers(false) != 0) return;
  Call(bi::show_debug_message, "Killing eveything");
  Game_End({});
  InstanceDestroy();
  Call(bi::show_debug_message, "Destroyed object, ending game");
  Call(bi::game_end);
}

}  // namespace game
