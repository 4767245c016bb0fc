// The game's own mouse pointers and the switch to the text cursor over fields.
#include "game/common/resources.h"
#include "game/ui/scripts.h"

namespace game {
namespace {

constexpr int kCursorNone = -1;
constexpr double kHoverWindowMs = 100;

void SetPointer(int sprite) {
  Call(bi::window_set_cursor, kCursorNone);
  SetBuiltin(bv::cursor_sprite, sprite);
}

}  // namespace

GAME_SCRIPT(Cursor_Set_Candy) {
  SetPointer(spr::spr_candycane);
  return {};
}
GAME_SCRIPT(Cursor_Set_Text) {
  SetPointer(spr::spr_candy_text);
  return {};
}
GAME_SCRIPT(Cursor_Reset) {
  SetPointer(spr::spr_empty2);
  return {};
}

// force_pointer: shows the normal pointer and forgets the last hover.
GAME_SCRIPT(write_cursor) {
  double now = CurrentTime();
  if (IsSet(args[0])) {
    Global(g::tttcursor_time) = now - 1000;
    Cursor_Set_Candy({});
  } else if (Value(now - (Global(g::tttcursor_time).Real() + kHoverWindowMs)) > Value(0)) {
    Cursor_Set_Candy({});
  } else {
    Cursor_Set_Text({});
  }
  return {};
}

}  // namespace game
