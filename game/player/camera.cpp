// The camera follower (view 0 follows it; it sits halfway between the local
// player and the crosshair) and the crosshair (follows the mouse and turns
// the local player towards itself).
#include <string>

#include "game/collision/scripts.h"
#include "game/common/resources.h"
#include "game/player/control.h"
#include "game/player/scripts.h"

namespace game {

namespace {

using player::PositionOf;

constexpr int32_t kView = 0;

// The crosshair style from the settings: a number, or the text of a whole
// number, is the frame to draw; anything else (a hand-edited settings file)
// draws the default frame 0 rather than failing on every Draw.
Value CrosshairStyle(const Value& style) {
  if (style.IsNumber()) return style;
  if (!style.IsString()) return 0;
  const std::string text = style.Text();
  const bool digits = !text.empty() && text.size() < 4 && text.find_first_not_of("0123456789") == std::string::npos;
  return digits ? style : Value(0);
}

}  // namespace

GAME_EVENT(obj_view_follower_Create_0) {
  SetBuiltinAt(bv::view_hborder, kView, 512);
  SetBuiltinAt(bv::view_vborder, kView, 325);
  Self(v::obj) = Target(obj::obj_player_control, v::player);
  Self(v::obj2) = obj::obj_crosshair;
  SetBuiltinAt(bv::view_object, kView, Builtin(bv::id));
  for (v::Instance var : {v::xx1, v::yy1, v::xx2, v::yy2, v::xdif, v::ydif}) Self(var) = 0;
}

GAME_EVENT(obj_view_follower_Step_0) {
  if (InstanceExists(Self(v::obj))) {
    const player::Position at = PositionOf(Self(v::obj).Int());
    Self(v::xx1) = at.x;
    Self(v::yy1) = at.y;
  }
  const player::Position cross = PositionOf(Self(v::obj2).Int());
  Self(v::xx2) = cross.x;
  Self(v::yy2) = cross.y;
  Self(v::xdif) = (Self(v::xx2).Real() - Self(v::xx1).Real()) / 2;
  Self(v::ydif) = (Self(v::yy2).Real() - Self(v::yy1).Real()) / 2;
  Self(v::x_needs) = Self(v::xx1).Real() + Self(v::xdif).Real();
  Self(v::y_needs) = Self(v::yy1).Real() + Self(v::ydif).Real();
  SetBuiltin(bv::x, Self(v::x_needs));
  SetBuiltin(bv::y, Self(v::y_needs));
}

GAME_EVENT(obj_crosshair_Create_0) {
  SetBuiltin(bv::x, Call(bi::window_get_width).Real() * 0.5);
  SetBuiltin(bv::y, Call(bi::window_get_height).Real() * 0.5);
  Self(v::virgin) = 1;
  Self(v::cross_h) = CrosshairStyle(Global(g::crosshair));
}

GAME_EVENT(obj_crosshair_Step_0) {
  if (IsSet(Self(v::virgin).Get())) {
    Self(v::pl) = Target(obj::obj_player_control, v::player);
    Self(v::virgin) = 0;
  }
  if (!InstanceExists(obj::obj_main_menu)) {
    SetBuiltin(bv::x, Builtin(bv::mouse_x));
    SetBuiltin(bv::y, Builtin(bv::mouse_y));
  }
  // The aim needs the player; without one there is nobody to turn.
  const Value pl = Self(v::pl);
  if (InstanceOf(pl) == nullptr) return;
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  const double wx = Target(pl, v::weapon_offset_x).Get().Real();
  const double wy = Target(pl, v::weapon_offset_y).Get().Real();
  const double bodyLine = Target(pl, v::body_x).Get().Real() + Target(pl, v::overall_offset_x).Get().Real();
  if (TolLessEq(x, bodyLine)) {
    Target(pl, v::angle_of_line) = Angle_Of_Line({x, y, wx, wy});
    Target(pl, v::player_sprite_facing) = -1;
  } else {
    Target(pl, v::angle_of_line) = Angle_Of_Line({wx, wy, x, y});
    Target(pl, v::player_sprite_facing) = 1;
  }
}

// The crosshair keeps off what the player reads over it: it is not drawn
// while a score board is open (the board covers and dims the whole view, and
// the crosshair would peek out round the board's edges, dimmed with the
// scene), nor while it would lie partly under the open console (which spans the
// view's width), whose lines it would seem to stand on.
bool UnderTheConsole(double y) {
  if (!InstanceExists(obj::obj_console) || !IsSet(Target(obj::obj_console, v::console_active))) return false;
  const double top = Builtin(bv::view_yview).Real();
  const double bottom = top + Target(obj::obj_console, v::height_max).Get().Real();
  const Value sprite = Builtin(bv::sprite_index);
  const double spriteTop = y - Call(bi::sprite_get_yoffset, sprite).Real();
  return spriteTop <= bottom;
}

GAME_EVENT(obj_crosshair_Draw_0) {
  if (InstanceExists(obj::obj_score_board)) return;
  if (UnderTheConsole(Builtin(bv::y).Real())) return;
  Call(bi::draw_sprite, Builtin(bv::sprite_index), Self(v::cross_h), Builtin(bv::x), Builtin(bv::y));
}

}  // namespace game
