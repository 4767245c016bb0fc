// Scripts of the combat subsystem that the player and its control object
// call, here until that subsystem's own folder has them: the player's sound
// emitter, its numbered sounds, weapon grants, the shot hand-over and the
// mine rows.
#include <cmath>

#include "assets/resource_ids.h"
#include "game/net_core/scripts.h"
#include "game/collision/compare.h"
#include "game/collision/scripts.h"
#include "game/player/scripts.h"

namespace game {

namespace {

namespace obj = velmorant::res::object;
namespace snd = velmorant::res::sound;
namespace spr = velmorant::res::sprite;
using collision::AboveEps;
using collision::TolEqual;
using collision::TolGreater;
using collision::TolLess;
using collision::TolLessEq;

// Plays player sounds, grants weapons, parks shots on the player and appends rows for mines and
// projectiles. A row is spread over parallel lists, one per column, so whatever adds a row must
// append to each list once or the indexes drift apart. Fired_Set only records a shot in the
// do_fire fields, while Ammo_Create builds the projectile's row, with its hit box passed through
// point_x and point_y. The scripts work on the calling instance, and With switches it to the
// player or to the table's object.
constexpr double kFalloffReference = 500;
constexpr double kFalloffMaximum = 3000;
constexpr double kFalloffFactor = 1;

Value NewEmitter() {
  const Value emitter = Call(bi::audio_emitter_create);
  return emitter;
}

// The gain is the volume_sfx of this moment; a later change of that setting does not reach the
// emitter through this function.
void SetUpEmitter(const Value& emitter, const Value& x, const Value& y) {
  Call(bi::audio_emitter_position, emitter, x, y, 0);
  Call(bi::audio_emitter_gain, emitter, Global(g::volume_sfx));
  Call(bi::audio_emitter_falloff, emitter, kFalloffReference, kFalloffMaximum, kFalloffFactor);
}

// The sixteen numbered player sounds; 5-9 are grunts, at most one a second.
constexpr int32_t kPlayerSounds[16] = {
    snd::snd_footstep1, snd::snd_footstep2, snd::snd_drop_light, snd::snd_drop_heavy,
    snd::snd_grunt1,    snd::snd_grunt2,    snd::snd_grunt3,     snd::snd_grunt4,
    snd::snd_grunt5,    snd::snd_death1,    snd::snd_death2,     snd::snd_death3,
    snd::snd_death4,    snd::snd_death6,    snd::snd_death5,     snd::snd_skull1,
};
constexpr double kGruntInterval = 1000;
constexpr double kMaxHandedOverAmmo = 5;

constexpr double kMineMessage = 117;
constexpr double kMineResendMs = 1000;
constexpr double kMineMaxSends = 5;
constexpr double kU8 = 1;
constexpr double kU16 = 3;

}  // namespace

// Has to run first on an instance: moving, playing and freeing all find the emitter through the
// s_emit set here.
GAME_SCRIPT(Audio_Emitter_Create) {
  Self(v::s_emit) = NewEmitter();
  SetUpEmitter(Self(v::s_emit), args[0], args[1]);
  return {};
}

GAME_SCRIPT(Audio_Emitter_Update_Position) {
  Call(bi::audio_emitter_position, Self(v::s_emit), args[0], args[1], 0);
  return {};
}

// The runtime does not free an emitter along with the instance that holds its handle, so this call
// has to be made for each one created.
GAME_SCRIPT(Audio_Emitter_Destroy) {
  Call(bi::audio_emitter_free, Self(v::s_emit));
  return {};
}

GAME_SCRIPT(Sound_Play_Player_Sound) {
  const Value player = args[0];
  const double number = args[1].Real();
  if (!AboveEps(std::fabs(number)) || !InstanceExists(player)) return {};
  const double whole = std::trunc(number);
  // The fraction is dropped first, so 5.7 plays sound 5, while 0.5 becomes 0 and plays nothing.
  if (whole < 1 || whole > 16) return {};
  const int32_t n = static_cast<int32_t>(whole);
  // The emitter and the grunt time belong to the player, not to the caller, so each player has a
  // limit of their own.
  With(player, [&] {
    if (n >= 5 && n <= 9) {
      // The five grunts share one time stamp: after sound 5 at 10000, sound 9 is refused up to and
      // including 11000. The return leaves only the lambda, and a refused grunt does not move the
      // stamp.
      if (!TolGreater(CurrentTime(), Self(v::grunt_last_played).Real() + kGruntInterval)) return;
      Self(v::grunt_last_played) = CurrentTime();
    }
    // Numbers start at 1 and the array at 0: sound 10 is entry 9, snd_death1.
    Call(bi::audio_play_sound_on, Self(v::s_emit), kPlayerSounds[n - 1], 0, 1);
  });
  return {};
}

// Returns 1 when the player already carried the weapon, even if no rounds were added. A result of
// 0 means either a new slot or nothing done, as for a weapon number at or above weapons_max.
GAME_SCRIPT(Add_Weapon_Or_Ammo) {
  const Value player = args[0];
  const Value weapon = args[1];
  double found = 0;
  With(player, [&] {
    if (!TolLess(weapon.Real(), Self(v::weapons_max).Real())) return;
    const int32_t w = weapon.Int();
    const auto addClip = [&] {
      const double held = Self(v::weapon_available_rounds)[w].Real();
      Self(v::weapon_available_rounds).Set(w, held + Self(v::weapon_clip)[w].Real());
    };
    const bool unlimited = Self(v::weapon_unlimited)[w] > 0.5;
    for (double i = 0; TolLess(i, Self(v::player_weapons).Real()); i += 1) {
      if (!TolEqual(Self(v::player_weapon)[static_cast<int32_t>(i)].Real(), weapon.Real())) continue;
      // An unlimited weapon is topped up only when it is nearly empty: with a clip of 10, 1 round
      // becomes 11 but 2 rounds stay 2. Other weapons gain a clip each time.
      if (!unlimited || TolLessEq(Self(v::weapon_available_rounds)[w].Real(), 1)) addClip();
      found = 1;
    }
    if (found == 0) {
      // The old count is the index of the first free slot, so the slot is written before the count
      // grows. The clip is added to whatever rounds the table already holds for this weapon.
      Self(v::player_weapon).Set(Self(v::player_weapons).Int(), weapon);
      addClip();
      Self(v::player_weapons) = Self(v::player_weapons).Real() + 1;
    }
  });
  return found;
}

// The arguments after the player are weapon, rounds, facing, angle, the angle's two parts, x and y
// of the shot, type flag and temporary id. Fire passes them by position, so both must change
// together.
GAME_SCRIPT(Fired_Set) {
  const Value player = args[0];
  if (!InstanceExists(player)) return {};
  const Args shot = args;
  With(player, [&] {
    // A shot that comes while the player is dead or fire_handling is set is dropped, not queued,
    // and leaves the fire delay untouched.
    if (Self(v::iamdead).Get() > 0.5 || Self(v::fire_handling).Get() > 0.5) return;
    // Type 1 sets only weapon and type. The other do_fire fields keep the values of an earlier
    // shot, so a reader must check do_fire_ammo_type before using them.
    if (TolEqual(shot[9].Real(), 1)) {
      Self(v::do_fire_weapon) = shot[1];
      Self(v::do_fire_ammo_type) = 1;
    } else {
      Self(v::do_fire_temp_id) = shot[10];
      Self(v::do_fire_ammo_type) = shot[9];
      Self(v::do_fire_weapon) = shot[1];
      // 12 rounds are handed over as 5, 3 rounds as 3.
      Self(v::do_fire_ammo) = std::fmin(kMaxHandedOverAmmo, shot[2].Real());
      Self(v::do_fire_facing) = shot[3];
      Self(v::do_fire_angle) = shot[4];
      Self(v::do_fire_pang_orig1) = shot[5];
      Self(v::do_fire_pang_orig2) = shot[6];
      Self(v::do_fire_fx) = shot[7];
      Self(v::do_fire_fy) = shot[8];
    }
    Self(v::do_fire) = 1;
    // Starts the delay that Fire tests before the next shot of this weapon.
    Self(v::weapon_last_fired).Set(shot[1].Int(), CurrentTime());
  });
  return {};
}

GAME_SCRIPT(Mine_Count) {
  const Value owner = args[0];
  double count = 0;
  if (!InstanceExists(obj::obj_mines)) return 0;
  const Value owners = Target(obj::obj_mines, v::mine_comp_name);
  const int32_t n = Call(bi::ds_list_size, owners).Int();
  for (int32_t i = 0; i < n; ++i) {
    if (Call(bi::ds_list_find_value, owners, i) == owner) count += 1;
  }
  return count;
}

// On the host: tells every client, then makes the row. A client's own
// request (flag set) goes to the host, which answers with the row.
GAME_SCRIPT(Mine_Create) {
  // Rounded before the packet and the row are made, so both hold the same position.
  const Value x = Call(bi::round, args[0]);
  const Value y = Call(bi::round, args[1]);
  const Value owner = args[2], id = args[3], request = args[4];
  const bool host = Global(g::iamserver).Get() > 0.5;
  if (host) {
    const Value packet = Packet_Number_Create({});
    // Each value is followed by its type tag, and the receiver has to read the fields in this same
    // order.
    const Value pairs = To_Array({kMineMessage, kU8, owner, kU16, id, kU8, x, kU16, y, kU16});
    Important_Message_Create_To_All({packet, kMineResendMs, kMineMaxSends, pairs});
  } else if (request > 0.5) {
    // The request to the host travels through the client's reliable queue,
    // which the network core provides.
    return {};
  }
  With(obj::obj_mines, [&] {
    // An id already listed adds nothing, so a repeated call for one mine leaves a single row.
    if (Call(bi::ds_list_find_index, Self(v::mine_unique_id), id).Real() != -1) return;
    const Value now = CurrentTime();
    // Lists and values are paired by position: a new column needs an entry at the same index in
    // both arrays. The emitter and ring lists below grow by one as well, which keeps index i the
    // same mine throughout.
    const v::Instance lists[] = {v::mine_comp_name, v::mine_x,       v::mine_y,         v::mine_speed,
                                 v::mine_color,     v::mine_color_time, v::mine_static, v::mine_created,
                                 v::mine_unique_id};
    const Value values[] = {owner, x, y, 1, 0, now, 0, now, id};
    for (size_t i = 0; i < std::size(lists); ++i) Call(bi::ds_list_add, Self(lists[i]), values[i]);
    const Value emitter = NewEmitter();
    Call(bi::ds_list_add, Self(v::mine_audio), emitter);
    Call(bi::audio_emitter_gain, emitter, Global(g::volume_sfx));
    Call(bi::audio_emitter_falloff, emitter, kFalloffReference, kFalloffMaximum, kFalloffFactor);
    Call(bi::ds_list_add, Self(v::mine_ring), 1);
  });
  return {};
}

// Chooses the hit box of a projectile: the calling instance's point_x and
// point_y at the weapon's row.
GAME_SCRIPT(Ammo_Collision_Box) {
  const Value weapon = args[0], angle = args[1];
  if (TolEqual(weapon.Real(), 4)) {
    Collision_Box_Weapon_Arrow({55, angle, weapon});
  } else if (TolEqual(weapon.Real(), 2)) {
    Collision_Box_Weapon_Rocket({30, angle, weapon});
  } else {
    // Weapons 0 and 3 come here, as does any number other than 2 and 4.
    Collision_Box_Weapon_Snowball({25, angle, weapon});
  }
  return {};
}

// Appends one projectile row to the table of obj_global_ammo, its values
// from the weapon table of the first player.
GAME_SCRIPT(Ammo_Create) {
  const Value x = args[0], y = args[1], angle = args[2], facing = args[3], weapon = args[4];
  const double w = weapon.Real();
  // Checked before any list is touched, so a refused weapon leaves no partial row. Weapons 1 and
  // 5, which Fire treats as having no projectile, are among those refused.
  if (!TolEqual(w, 0) && !TolEqual(w, 2) && !TolEqual(w, 3) && !TolEqual(w, 4)) return {};
  const Value id = args[5], player = args[6], whoFired = args[7], temporary = args[8];
  const int32_t row = weapon.Int();
  const auto table = [row](v::Instance column) { return Target(obj::obj_player, column).Get()[row]; };
  With(obj::obj_global_ammo, [&] {
    const auto add = [](v::Instance list, const Value& value) { Call(bi::ds_list_add, Self(list), value); };
    const double degrees = angle.Real();
    add(v::am_id, id);
    add(v::am_temp_id, temporary);
    add(v::am_kill, 0);
    add(v::am_weapon, weapon);
    add(v::am_facing, facing);
    add(v::am_born, CurrentTime());
    add(v::am_sprite1, table(v::weapon_bullet_sprite));
    add(v::am_sprite1_cycle_to, table(v::weapon_sprite1_cycle));
    add(v::am_sprite1_frames, table(v::weapon_bullet_frames));
    add(v::am_sprite1_frame_on, 0);
    add(v::am_angle1, angle);
    add(v::am_angle1_rad, degrees * M_PI / 180);
    // Facing gives the speed its sign: a table speed of 20 with facing -1 is stored as -20.
    add(v::am_speed, facing.Real() * table(v::weapon_bullet_speed).Real());
    add(v::am_grav_max, table(v::weapon_bullet_gravity_max));
    add(v::am_grav_plus, table(v::weapon_bullet_gravity));
    add(v::am_grav_on, 0);
    add(v::am_sprite2, table(v::weapon_sprite2));
    add(v::am_sprite2_frames, table(v::weapon_sprite2_frames));
    add(v::am_sprite2_cycle_to, table(v::weapon_sprite2_cycle));
    add(v::am_sprite2_frame_on, 0);
    add(v::am_angle2, -degrees);
    add(v::am_script, table(v::weapon_script));
    add(v::am_script_run, table(v::weapon_script_run));
    for (v::Instance list : {v::am_emitter1, v::am_emitter2}) {
      add(list, NewEmitter());
      // The new emitter is the last entry, at size - 1, and is fetched back from there to be
      // placed at the shot's start.
      const Value last = Call(bi::ds_list_size, Self(list)).Real() - 1;
      SetUpEmitter(Call(bi::ds_list_find_value, Self(list), last), x, y);
    }
    add(v::am_sound1, table(v::weapon_sound));
    add(v::am_repeat1, table(v::weapon_sound_repeat));
    add(v::am_sound2, table(v::weapon_sound2));
    add(v::am_repeat2, table(v::weapon_sound_repeat2));
    add(v::am_alive, 1);
    add(v::am_time_min, table(v::weapon_time_min));
    add(v::am_virgin, 1);
    add(v::am_collision_inst, table(v::weapon_collision_inst));
    add(v::am_x, x);
    add(v::am_y, y);
    add(v::am_pla_inst, player);
    add(v::am_who_fired, whoFired);
    add(v::am_wobble, table(v::weapon_wobble));
    add(v::am_wobble_range, table(v::weapon_wobble_range));
    // Drawn at random here and not passed in, so two machines that add the same shot may get
    // different values.
    add(v::am_wobble_dir, Call(bi::choose, 0, 1));
    add(v::am_spin_on, 0);
    add(v::am_spin_plus, table(v::weapon_spin));
    add(v::am_angle_plus, table(v::weapon_angle_plus));
    add(v::am_last_x, x);
    // Has to come before the loop, which copies the four corners it leaves in row `row` of point_x
    // and point_y into this projectile's lists. The two fields are only a hand-over place and are
    // reset afterwards.
    Ammo_Collision_Box({weapon, angle});
    for (int32_t k = 0; k < 4; ++k) {
      Call(bi::ds_list_add, Self(v::am_point_x)[k], Self(v::point_x).At(row, k));
      Call(bi::ds_list_add, Self(v::am_point_y)[k], Self(v::point_y).At(row, k));
    }
    Self(v::point_x) = 0;
    Self(v::point_y) = 0;
  });
  return {};
}

// One frame of the fuse sprite: the arc from `from` to `to` degrees of a
// semicircle about (x, y), its burning end left in _flame_x, _flame_y.
GAME_SCRIPT(Draw_Semi_Circle_Sprite) {
  const double x = args[0].Real(), y = args[1].Real(), radius = args[2].Real();
  const double offset = args[3].Real(), from = args[4].Real(), to = args[5].Real();
  const bool forwards = TolEqual(args[6].Real(), 1);
  // Forwards the burning end lies at offset + from + to, backwards at offset + from. With offset
  // 0, from 0 and to 180 it sits at x - radius.
  const double end = (forwards ? offset + from + to : offset + from) * M_PI / 180;
  Self(v::_flame_x) = x + radius * std::cos(end);
  Self(v::_flame_y) = y + radius * std::sin(end);
  // One frame stands for 4 degrees: forwards, to = 90 gives 44 - 22 = 22, and to = 180 gives -1,
  // which is raised to 0.
  double frame = forwards ? 44 - std::floor(to * 0.25) : std::floor(from * 0.25);
  if (frame < -MathEpsilon) frame = 0;
  // The direction doubles as the y-scale, so -1 mirrors the arc. The offset is negated because the
  // runtime rotates sprites counter-clockwise, while the cos and sin above turn clockwise with y
  // pointing down. The radius moves only the flame and does not scale the sprite.
  Call(bi::draw_sprite_ext, spr::spr_fuse, frame, x, y, 1, args[6], -offset, 16777215, 1);
  return {};
}

}  // namespace game
