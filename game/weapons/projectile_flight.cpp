// The Draw event of obj_global_ammo: once a frame every row of the projectile
// table starts its sounds, flies, turns, spins, is drawn and animated, and a
// row that has struck is removed once its minimum lifetime has passed.
#include <cmath>

#include "game/combat/scripts.h"
#include "game/common/lists.h"
#include "game/common/numeric.h"
#include "game/player/scripts.h"
#include "game/weapons/projectile_table.h"
#include "game/common/rows.h"
#include "game/weapons/scripts.h"
#include "runner/core/number_builtins.h"

namespace game {

namespace {


double DegToRad(double degrees) { return Math_DegToRad(degrees); }

// The row's first pass: its sounds start, index 0 included.
void StartSounds(int32_t row) {
  SetField(v::am_virgin, row, 0);
  if (Field(v::am_sound1, row).Real() > -1) {
    Call(bi::audio_play_sound_on, Field(v::am_emitter1, row), Field(v::am_sound1, row), Field(v::am_repeat1, row), 1);
  }
  if (Field(v::am_sound2, row).Real() > -1) {
    Call(bi::audio_play_sound_on, Field(v::am_emitter2, row), Field(v::am_sound2, row), Field(v::am_repeat2, row), 1);
  }
}

// Advances the row's spin and returns it, kept within 0..360; 0 for a row
// that does not spin.
double Spin(int32_t row) {
  const double plus = Field(v::am_spin_plus, row).Real();
  if (TolEqual(plus, 0)) return 0;
  double spin = Field(v::am_spin_on, row).Real() + plus;
  if (TolLess(spin, 0)) spin += 360;
  if (TolGreaterEq(spin, 360)) spin -= 360;
  SetField(v::am_spin_on, row, spin);
  return spin;
}

// Copies the row's hit-box corners into get_point_x and get_point_y.
void ReadCorners(int32_t row) {
  for (int32_t k = 0; k < kHitBoxCorners; ++k) {
    Self(v::get_point_x).Set(k, ListGet(Self(v::am_point_x)[k], row));
    Self(v::get_point_y).Set(k, ListGet(Self(v::am_point_y)[k], row));
  }
}

// Bends a turning projectile by its turn rate, downwards whichever way it
// travels, and boxes its corners again at the new angle.
void Turn(int32_t row, double turn, double* angle) {
  const double x = Self(v::get_x).Real(), lastX = Self(v::get_last_x).Real();
  if (TolLess(x, lastX)) {
    *angle -= turn;
  } else if (TolGreater(x, lastX)) {
    *angle = turn + *angle;
  }
  SetField(v::am_angle1_rad, row, DegToRad(*angle));
  SetField(v::am_angle1, row, *angle);
  const Value weapon = Self(v::get_weapon);
  Ammo_Collision_Box({weapon, *angle});
  const int32_t w = weapon.Int();
  for (int32_t k = 0; k < kHitBoxCorners; ++k) {
    const Value px = Self(v::point_x).At(w, k), py = Self(v::point_y).At(w, k);
    ListSet(Self(v::am_point_x)[k], row, px);
    ListSet(Self(v::am_point_y)[k], row, py);
    Self(v::get_point_x).Set(k, px);
    Self(v::get_point_y).Set(k, py);
  }
  Self(v::point_x) = 0;
  Self(v::point_y) = 0;
}

// One frame of flight: move along the stored angle with the fall speed, let
// gravity grow, carry emitter 2 along and turn. Leaves the angle in *angle.
void Fly(int32_t row, double* angle) {
  Self(v::get_last_x) = Self(v::get_x).Get();
  const double divider = Self(v::spd_dvdr).Real();
  const double radians = Field(v::am_angle1_rad, row).Real();
  const double speed = Field(v::am_speed, row).Real();
  double fall = Field(v::am_grav_on, row).Real();
  const double fallMax = Field(v::am_grav_max, row).Real();
  const double fallPlus = Field(v::am_grav_plus, row).Real();
  const double turn = Field(v::am_angle_plus, row).Real();
  ReadCorners(row);

  const double y0 = Self(v::get_y).Real();
  const double step = speed / divider;
  Self(v::get_x) = Self(v::get_x).Real() + step * Math_Cos(radians);
  Self(v::get_y) = y0 + step * num::Sin(static_cast<float>(radians)) + fall / divider;
  if (TolLess(Self(v::get_y).Real() - y0, fallMax)) fall += fallPlus / divider;
  Call(bi::audio_emitter_position, Field(v::am_emitter2, row), Self(v::get_x), Self(v::get_y), 0);
  if (!TolEqual(turn, 0)) Turn(row, turn, angle);

  SetField(v::am_grav_on, row, fall);
  SetField(v::am_x, row, Self(v::get_x));
  SetField(v::am_y, row, Self(v::get_y));
}

// The next frame of an animation: frames run up to count - 1 and then return
// to `back`.
double NextFrame(double frame, double count, double back) {
  frame += 1;
  return TolGreaterEq(frame, count) ? back : frame;
}

void DrawSprite(const Value& sprite, const Value& frame, double xscale, double rotation) {
  Call(bi::draw_sprite_ext, std::trunc(sprite.Real()), std::trunc(frame.Real()),
       static_cast<float>(Self(v::get_x).Real()), static_cast<float>(Self(v::get_y).Real()), static_cast<float>(xscale),
       1, static_cast<float>(rotation), kWhite, 1);
}

// Draws the body (mirrored for facing -1, turned by the angle and the spin)
// and the second sprite, and advances both animations.
void DrawRow(int32_t row, double angle, double spin) {
  const double facing = Field(v::am_facing, row).Real();
  const double frames = Field(v::am_sprite1_frames, row).Real();
  const double frame = Field(v::am_sprite1_frame_on, row).Real();
  DrawSprite(Field(v::am_sprite1, row), frame, facing, -angle - spin);
  if (TolGreater(frames, 1)) {
    SetField(v::am_sprite1_frame_on, row, NextFrame(frame, frames, Field(v::am_sprite1_cycle_to, row).Real()));
  }
  const Value sprite2 = Field(v::am_sprite2, row);
  if (sprite2.Real() > -1) {
    const double frame2 = Field(v::am_sprite2_frame_on, row).Real();
    const double rotation = TolEqual(facing, -1) ? -90 - angle : 90 - angle;
    DrawSprite(sprite2, frame2, 1, rotation);
    SetField(v::am_sprite2_frame_on, row,
             NextFrame(frame2, Field(v::am_sprite2_frames, row).Real(), Field(v::am_sprite2_cycle_to, row).Real()));
  }
}

// A row that has struck waits out its minimum lifetime and is then removed;
// true when it was.
bool RemoveIfDone(int32_t row) {
  Self(v::get_time_min) = Field(v::am_time_min, row);
  if (!TolGreater(CurrentTime(), Field(v::am_born, row).Real() + Self(v::get_time_min).Real())) return false;
  Ammo_Kill({row});
  return true;
}

}  // namespace

GAME_EVENT(obj_global_ammo_Draw_0) {
  for (int32_t row = 0; row < ListSize(Self(v::am_id)).Int(); ++row) {
    const bool alive = IsSet(Field(v::am_alive, row));
    Self(v::get_x) = Field(v::am_x, row);
    Self(v::get_y) = Field(v::am_y, row);
    Self(v::get_weapon) = Field(v::am_weapon, row);
    ProjectilePass pass{row, Field(v::am_angle1, row).Real(), Field(v::am_who_fired, row), Field(v::am_id, row)};
    Self(v::kill) = 0;
    if (!alive) {
      if (RemoveIfDone(row)) --row;
      continue;
    }
    double spin = 0;
    if (IsSet(Field(v::am_virgin, row))) {
      StartSounds(row);
    } else {
      spin = Spin(row);
      Fly(row, &pass.angle);
      if (IsSet(Self(v::iserver))) HostFlightTests(pass);
    }
    StrikeTests(pass);
    DrawRow(row, pass.angle, spin);
    if (IsSet(Self(v::kill))) Strike(pass);
  }
}

}  // namespace game
