// Spent cases thrown out by the submachine gun: rows of the lists of one
// obj_mp5_shell manager, which exists only while a case is in flight. Each
// case flies out at right angles to the shot, spins and falls until it is
// below the room.
#include "assets/resource_ids.h"
#include "game/combat/scripts.h"
#include "game/common/lists.h"
#include "game/common/numeric.h"
#include "game/common/rows.h"
#include "game/weapons/scripts.h"
#include "game/weapons/shells.h"
#include "runner/core/number_builtins.h"

namespace game {

namespace {

// One frame of case `row`; true when it has fallen below the room.
bool MoveAndDraw(int32_t row) {
  double angle = Field(v::shell_angle, row).Real();
  double radians = Field(v::shell_rad, row).Real();
  if (IsSet(Field(v::shell_virgin, row))) {
    angle -= 90;
    radians = Math_DegToRad(angle);
    SetField(v::shell_angle, row, angle);
    SetField(v::shell_rad, row, radians);
    SetField(v::shell_virgin, row, 0);
  }
  double spin = Field(v::shell_spin, row).Real() + Field(v::shell_spin_speed, row).Real();
  if (TolGreaterEq(spin, 360)) spin -= 360;
  if (TolLess(spin, 0)) spin += 360;

  const double speed = Field(v::shell_direction_speed, row).Real();
  double fall = Field(v::shell_grav, row).Real();
  const double y0 = Field(v::shell_y, row).Real();
  const double x = Field(v::shell_x, row).Real() + speed * Math_Cos(radians);
  const double y = y0 + speed * num::Sin(static_cast<float>(radians)) + fall;
  if (TolLess(y - y0, Self(v::grav_max).Real())) fall += Self(v::grav_plus).Real();

  SetField(v::shell_x, row, x);
  SetField(v::shell_y, row, y);
  SetField(v::shell_grav, row, fall);
  SetField(v::shell_spin, row, spin);
  Call(bi::draw_sprite_ext, velmorant::res::sprite::spr_mp5_shell, 0, x, y, Field(v::shell_face, row), 1, spin - angle,
       kWhite, 1);
  return TolGreaterEq(y, Builtin(bv::room_height).Real());
}

}  // namespace

const std::array<v::Instance, kShellLists>& ShellLists() {
  static constexpr std::array<v::Instance, kShellLists> kLists = {
      v::shell_x,
      v::shell_y,
      v::shell_face,
      v::shell_angle,
      v::shell_spin,
      v::shell_spin_speed,
      v::shell_direction_speed,
      v::shell_virgin,
      v::shell_rad,
      v::shell_grav,
  };
  return kLists;
}

GAME_EVENT(obj_mp5_shell_Create_0) {
  Self(v::grav_plus) = 2;
  Self(v::grav_max) = 35;
  for (v::Instance list : ShellLists()) Self(list) = ListCreate();
}

GAME_EVENT(obj_mp5_shell_Destroy_0) {
  for (v::Instance list : ShellLists()) ListDestroy(Self(list));
}

GAME_EVENT(obj_mp5_shell_Draw_0) {
  for (int32_t row = 0; row < ListSize(Self(v::shell_x)).Int(); ++row) {
    // The case moving into a removed one's place waits for the next frame.
    if (MoveAndDraw(row)) Shell_Delete({row});
  }
  if (ListSize(Self(v::shell_x)).Int() == 0) InstanceDestroy();
}

}  // namespace game
