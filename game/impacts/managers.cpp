// The impact particle managers: obj_snowball_collision (snow crumbs that
// spin and fall out of the room) and obj_nebula_collision (sparks that rise,
// fall, drift right and fade). Rows are added by the combat scripts; every
// copy of the game runs them alike.
#include <cmath>

#include "game/common/lists.h"
#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/impacts/impacts.h"
#include "game/impacts/scripts.h"
#include "game/common/rows.h"

namespace game {

namespace {

constexpr double kSparkFrames = 14;
constexpr double kFade = 0.02;
constexpr double kBelowRoom = 32;  // crumbs go this far below the room before they are removed

void PlayOn(const Value& emitter, int32_t sound) {
  if (emitter != -1) Call(bi::audio_play_sound_on, emitter, sound, 0, 1);
}

// The drift settles at one pixel per frame to the right.
double Drift(double h) {
  if (h > 1) h -= 0.1;
  if (h < 1) h += 0.1;
  return h;
}

}  // namespace

GAME_EVENT(obj_snowball_collision_Create_0) {
  Self(v::grav_plus) = 1;
  Self(v::grav_max) = 24;
  for (v::Instance list : kCrumbLists) Self(list) = ListCreate();
}

GAME_EVENT(obj_snowball_collision_Destroy_0) {
  while (ListSize(Self(v::emitter)).Real() > 0) Snowball_Collision_Delete({0});
  for (v::Instance list : kCrumbLists) ListDestroy(Self(list));
}

// Moves and draws every crumb; a crumb well below the room goes, and the
// walk steps back so the one behind it still moves this frame.
GAME_EVENT(obj_snowball_collision_Draw_0) {
  for (int32_t i = 0; i < ListSize(Self(v::emitter)).Int(); ++i) {
    if (IsSet(Field(v::virgin, i))) {
      PlayOn(Field(v::emitter, i), snd::snd_snow_hit);
      SetField(v::virgin, i, 0);
    }
    double grav = Field(v::grv, i).Real();
    if (grav < Self(v::grav_max).Real()) {
      grav += Self(v::grav_plus).Real();
      SetField(v::grv, i, grav);
    }
    const double x = Field(v::part_x, i).Real() + Field(v::xspeed, i).Real();
    const double y = Field(v::part_y, i).Real() + Field(v::yspeed, i).Real() + grav;
    const double rot = Field(v::rot, i).Real() + Field(v::rot_speed, i).Real();
    Call(bi::draw_sprite_ext, spr::spr_snowball_collision, 0, x, y, 2, 2, rot, kWhite, 1);
    if (y > Builtin(bv::room_height).Real() + kBelowRoom) {
      Snowball_Collision_Delete({i});
      --i;
      continue;
    }
    SetField(v::part_x, i, x);
    SetField(v::part_y, i, y);
    SetField(v::rot, i, rot);
  }
}

GAME_EVENT(obj_nebula_collision_Create_0) {
  Self(v::grav_plus) = 0.5;
  Self(v::grav_max) = 15;
  for (v::Instance list : kSparkLists) Self(list) = ListCreate();
}

GAME_EVENT(obj_nebula_collision_Destroy_0) {
  while (ListSize(Self(v::nebula_x)).Real() > 0) Nebula_Collision_Delete({0});
  for (v::Instance list : kSparkLists) ListDestroy(Self(list));
}

// Moves, fades and draws every spark; one below the room or faded out goes,
// and the walk steps back so the one behind it still moves this frame.
GAME_EVENT(obj_nebula_collision_Draw_0) {
  const double divider = Global(g::speed_divider).Real();
  for (int32_t i = 0; i < ListSize(Self(v::nebula_x)).Int(); ++i) {
    double heading;
    if (IsSet(Field(v::nebula_virgin, i))) {
      heading = Field(v::nebula_angle, i).Real() * M_PI / 180;
      SetField(v::nebula_rad, i, heading);
      SetField(v::nebula_virgin, i, 0);
      PlayOn(Field(v::nebula_emitter, i), snd::snd_neb_impact);
    } else {
      heading = Field(v::nebula_rad, i).Real();
    }
    double x = Field(v::nebula_x, i).Real(), y = Field(v::nebula_y, i).Real();
    const double speed = Field(v::nebula_yspd, i).Real(), oldY = y;
    double grav = Field(v::nebula_grav, i).Real(), alpha = Field(v::nebula_alpha, i).Real();
    double frame = Field(v::nebula_on, i).Real();
    x += speed / divider * std::cos(heading);
    y += speed / divider * std::sin(heading) + grav / divider;
    if (y - oldY < Self(v::grav_max).Real()) grav += Self(v::grav_plus).Real() / divider;
    const double drift = Drift(Field(v::nebula_xspd, i).Real());
    x += drift;
    frame += 1;
    if (frame >= kSparkFrames) frame = 0;
    if (alpha > 0) alpha -= kFade;
    const std::pair<v::Instance, double> row[] = {{v::nebula_x, x},         {v::nebula_y, y},
                                                  {v::nebula_xspd, drift},  {v::nebula_grav, grav},
                                                  {v::nebula_alpha, alpha}, {v::nebula_on, frame}};
    for (const auto& [list, value] : row) SetField(list, i, value);
    Call(bi::draw_sprite_ext, spr::spr_nebula_collision, frame, x, y, 1, 1, 0, kWhite, alpha);
    if (y > Builtin(bv::room_height).Real() || !(alpha > 0)) {
      Nebula_Collision_Delete({i});
      --i;
    }
  }
}

// ---- one spark as an instance of its own ----

GAME_EVENT(obj_nebula_collision_new_Create_0) {
  Self(v::xspd) = Call(bi::choose, -3, -2, -1, 1, 2, 3);
  Self(v::yspd) = Call(bi::choose, -4, -3, -2, -1);
  Self(v::img_num) = Call(bi::sprite_get_number, Builtin(bv::sprite_index));
  Self(v::img_on) = std::floor(Random(Self(v::img_num).Real()));
  Self(v::loc_text) = 1;
  Self(v::virgin) = 1;
}

// It rises along its heading, falls, drifts right and fades like a spark of
// the manager, and ends itself below the room or once it has faded.
GAME_EVENT(obj_nebula_collision_new_Step_0) {
  if (IsSet(Self(v::virgin))) {
    Object_Setup({Self(v::yspd), 90, 0.5, 15});
    Self(v::virgin) = 0;
  }
  Object_Move({});
  SetBuiltin(bv::y, Self(v::_y));
  Self(v::xspd) = Drift(Self(v::xspd).Real());
  SetBuiltin(bv::x, Builtin(bv::x).Real() + Self(v::xspd).Real());
  Self(v::img_on) = Self(v::img_on).Real() + 1;
  if (!(Self(v::img_on) < Self(v::img_num))) Self(v::img_on) = 0;
  if (Self(v::loc_text).Real() > 0) Self(v::loc_text) = Self(v::loc_text).Real() - kFade;
  SetBuiltin(bv::image_index, Self(v::img_on));
  SetBuiltin(bv::image_alpha, Self(v::loc_text));
  if (Builtin(bv::y).Real() > Builtin(bv::room_height).Real() || Self(v::loc_text) == 0) InstanceDestroy();
}

}  // namespace game
