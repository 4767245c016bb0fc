// How a projectile of the table strikes: the host decides strikes on beach
// balls and ragdoll doubles and reports them, every copy finds strikes on the
// map itself, and a client otherwise strikes only the rows the host flagged.
// The host alone decides hits on players, with their damage, knock-back and
// kill credit. The scripts of subsystems that may not be in the build yet are
// called by name and do nothing until their owner's script is in the table.
#include <cmath>

#include "assets/resource_ids.h"
#include "game/collision/scripts.h"
#include "game/combat/scripts.h"
#include "game/common/lists.h"
#include "game/host_messages/scripts.h"
#include "game/hud/scripts.h"
#include "game/weapons/rows.h"
#include "game/hud/other_scripts.h"
#include "game/utilities_registry/scripts.h"
#include "game/weapons/projectile_table.h"
#include "game/modes/scripts.h"
#include "game/ragdoll_effects/scripts.h"
#include "game/weapons/scripts.h"
#include "runner/core/number_builtins.h"

namespace game {

namespace obj = velmorant::res::object;
using hud::CallOtherScript;

namespace {

constexpr int32_t kRocketLauncher = 2;
constexpr int32_t kZirodarerod = 3;
constexpr int32_t kCrossbow = 4;

// Hit zones as the player test reports them.
enum Zone : int32_t { kForehead = 0, kLowerHead = 1, kBody = 2, kLegs = 3 };


bool Killed() { return static_cast<bool>(Self(v::kill)); }

void ReportDestroyed(const ProjectilePass& pass) {
  Send_Destroy_Ammo({pass.id, Self(v::get_weapon), Self(v::get_x), Self(v::get_y)});
}

Value Round(const Value& value) { return num::Round(value.Real()); }

// Entry (row, column) of an array of `target` (an instance, or the first
// instance of an object).
Value ArrayAt(const Value& target, v::Instance array, int32_t row, int32_t column) {
  Value out;
  bool read = false;
  With(target, [&] {
    if (read) return;
    out = Self(array).At(row, column);
    read = true;
  });
  return out;
}

// The zone's centre and rotation, for the polar form of the hit point.
void ZoneCentre(const Value& victim) {
  Self(v::use_angle) = 0;
  switch (Self(v::_hit_type).Int()) {
    case kForehead:
      Self(v::center_x) = Self(v::_fore_center_x);
      Self(v::center_y) = Self(v::_fore_center_y);
      Self(v::use_angle) = Self(v::_head_angle);
      break;
    case kLowerHead:
      Self(v::center_x) = Target(victim, v::lower_center_x).Get();
      Self(v::center_y) = Target(victim, v::lower_center_y).Get();
      Self(v::use_angle) = Self(v::_head_angle);
      break;
    case kBody:
      Self(v::center_x) = Self(v::_body_setup_center_x);
      Self(v::center_y) = Self(v::_body_setup_center_y);
      Self(v::use_angle) = Self(v::_body_angle);
      break;
    default:
      Self(v::center_x) = Self(v::_body_x);
      Self(v::center_y) = Self(v::_body_y);
      break;
  }
}

// The victim's life after the hit, and whether it kills. A player's own shot
// (unless self-harm is on) and a teammate's under the friendly option do no
// damage; a player already at 0 is not killed again.
void Damage(const Value& shooter) {
  const Value life = Self(v::col_inst_life);
  const bool ownShot = !static_cast<bool>(Self(v::suicide_allow)) && shooter == Self(v::col_id);
  const bool friendly = static_cast<bool>(Get_Hit_Team_Friendly({shooter, Self(v::col_id)})) &&
                        std::trunc(Self(v::friend_fire).Real()) >= 1;
  if (ownShot || friendly) {
    Self(v::p_health) = life;
    return;
  }
  if (!(life > 0)) {
    Self(v::p_health) = 0;
    return;
  }
  Value left = life - Self(v::deductor);
  if (left < 0) left = 0;
  Self(v::p_health) = left;
  if (left == 0) {
    Self(v::will_kill) = 1;
    Self(v::blood_plus) = 3;
  }
}

// How a fatal hit breaks the body, with gore on: rockets take the head off
// at the lower head and burst it at the forehead; the two other heavy
// projectiles burst the head at the forehead.
void KillKind() {
  Self(v::kill_type) = 0;
  Self(v::head_type) = 0;
  if (!static_cast<bool>(Self(v::game_gore)) || !static_cast<bool>(Self(v::will_kill))) return;
  const int32_t weapon = Self(v::get_weapon).Int(), zone = Self(v::_hit_type).Int();
  if (weapon == kRocketLauncher && zone == kLowerHead) {
    Self(v::kill_type) = 2;
    Self(v::head_type) = 1;
  } else if ((weapon == kRocketLauncher || weapon == kZirodarerod || weapon == kCrossbow) && zone == kForehead) {
    Self(v::kill_type) = 1;
  }
}

// The counts, the feed lines and the death of a killed player.
void Credit(const Value& shooter, const Value& victim) {
  CallOtherScript(OTHER_SCRIPT(Handle_Other_Game_Scores_From_Death), {shooter, victim});
  Set_Death_From_Comp_Name({victim});
  if (shooter != victim) {
    Set_Kills_From_Comp_Name({shooter});
    const Value me = Self(v::computr_name);
    if (shooter == me) Add_Info_Text_Frag({Get_Client_Player_Name_From_Name({victim}), victim});
    if (victim == me) Add_Info_Text_Death({Get_Client_Player_Name_From_Name({shooter}), shooter});
  }
  Player_Death({Self(v::col_inst), Self(v::kill_arr), Self(v::kill_type), Self(v::head_type), Self(v::weapon),
                Self(v::throw_angle), Self(v::death_id)});
  CallOtherScript(OTHER_SCRIPT(Handle_Team_Scores_From_Death), {shooter, victim});
}

// The host's test of the row against the players, and all that a hit does.
void PlayerHit(const ProjectilePass& pass) {
  const Value x = Self(v::get_x), y = Self(v::get_y);
  Value c[2 * kHitBoxCorners];
  for (int k = 0; k < kHitBoxCorners; ++k) {
    c[2 * k] = x + Self(v::get_point_x)[k];
    c[2 * k + 1] = y + Self(v::get_point_y)[k];
  }
  const Value born = Field(v::am_born, pass.row);
  if (!static_cast<bool>(
          Check_Player_Collision_With_Ammo({c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], x, y, born}))) {
    return;
  }
  Self(v::col_found) = 1;
  Self(v::col_id) = Self(v::_player_id);
  Self(v::col_inst) = Self(v::_inst_id);
  const Value victim = Self(v::col_inst);
  if (!InstanceExists(victim)) return;
  Self(v::col_inst_life) = Target(victim, v::life).Get();
  Self(v::col_inst_my_id) = Target(victim, v::my_id).Get();
  if (static_cast<bool>(Target(victim, v::iamdead).Get())) return;

  ZoneCentre(victim);
  const int32_t weapon = Self(v::get_weapon).Int(), zone = Self(v::_hit_type).Int();
  Self(v::blood_plus) = 0;
  Self(v::deductor) = ArrayAt(obj::obj_player, v::weapon_deductor, weapon, zone);
  Self(v::will_kill) = 0;
  Damage(pass.shooter);

  const Value cx = Self(v::_cpoint_x), cy = Self(v::_cpoint_y);
  Self(v::hit_angle) = Round(Angle_Of_Line({cx, cy, Self(v::center_x), Self(v::center_y)})) + 180;
  Self(v::original_angle) = Round(Self(v::use_angle));
  Self(v::circ) = Sendify_Angle({Self(v::hit_angle) - Self(v::original_angle)});
  Self(v::rad) = Round(Distance_Between_Points_Accurate({cx, cy, Self(v::center_x), Self(v::center_y)}));
  if (static_cast<bool>(Self(v::game_gore)) && InstanceExists(victim)) {
    CallOtherScript(OTHER_SCRIPT(Create_Blood_Spurt), {Self(v::rad), Self(v::circ), Self(v::_hit_type), Self(v::_facing), victim,
                                           ArrayAt(victim, v::weapon_hit_blood, 0, weapon) + Self(v::blood_plus)});
  }
  Self(v::throw_angle) =
      Round(Angle_Of_Line({cx, cy, Self(v::_body_setup_center_x), Self(v::_body_setup_center_y)}));
  Self(v::kill_arr) = Call(bi::choose, 0, 1);
  KillKind();
  Self(v::hit_sound) = Choose_Hit_Sound({Self(v::will_kill), Self(v::kill_type)});
  const bool kills = static_cast<bool>(Self(v::will_kill));
  if (kills) Self(v::death_id) = Death_ID_Generate({Self(v::col_inst_my_id)});

  Self(v::ammo_id) = pass.id;
  Self(v::weapon) = weapon;
  Send_Collision_To_All_Clients({});
  Self(v::kill) = 1;
  if (InstanceExists(victim)) Target(victim, v::life) = Self(v::p_health);
  Ammo_Decide_Impact_Sound({Self(v::who_fired), Self(v::col_id), Self(v::_hit_type)});
  if (Self(v::col_inst_my_id) == Self(v::computr_name)) {
    Target(victim, v::hit) = 1;
    Throw_Player({Self(v::throw_angle), ArrayAt(victim, v::weapon_hit_throw, 0, weapon), victim});
  }
  if (kills) Credit(Self(v::who_fired), Self(v::col_id));
  Sound_Play_Player_Sound({victim, Self(v::hit_sound)});
}

// True when (x, y) of the other instance lies in one square of the running
// ragdoll double and in its turned corners.
bool InPart(const Value& x, const Value& y, v::Instance cx, v::Instance cy, v::Instance half,
            const v::Instance (&corners)[8]) {
  if (!static_cast<bool>(In_Square({Self(cx), Self(cy), x, y, Self(half)}))) return false;
  return static_cast<bool>(Check_Point_In_Rotated_Rectangle({x, y, Self(corners[0]), Self(corners[1]),
                                                             Self(corners[2]), Self(corners[3]), Self(corners[4]),
                                                             Self(corners[5]), Self(corners[6]), Self(corners[7])}));
}

// A rocket against the ragdoll doubles, at most once per mimic_tick_max ms for
// the whole table.
void RagdollTest(const ProjectilePass& pass) {
  if (CurrentTime() < Self(v::mimic_tick).Real() + Self(v::mimic_tick_max).Real()) return;
  Self(v::mimic_tick) = CurrentTime();
  Self(v::found_mimic_col) = 0;
  const Value x = Self(v::get_x), y = Self(v::get_y);
  static constexpr v::Instance kHead[8] = {v::hx1, v::hy1, v::hx2, v::hy2, v::hx3, v::hy3, v::hx4, v::hy4};
  static constexpr v::Instance kBody[8] = {v::bx1, v::by1, v::bx2, v::by2, v::bx3, v::by3, v::bx4, v::by4};
  With(obj::obj_physics_mimic, [&] {
    if (static_cast<bool>(Other(v::found_mimic_col))) return;
    if (InPart(x, y, v::head_center_x, v::head_center_y, v::head_rad, kHead) ||
        InPart(x, y, v::body_center_x, v::body_center_y, v::body_rad, kBody)) {
      Other(v::found_mimic_col) = 1;
      Other(v::kill) = 1;
    }
  });
  if (static_cast<bool>(Self(v::found_mimic_col))) ReportDestroyed(pass);
}

}  // namespace

void HostFlightTests(const ProjectilePass& pass) {
  Self(v::col_found) = 0;
  Self(v::col_id) = -1;
  Self(v::col_inst) = -1;
  Self(v::who_fired) = pass.shooter;
  Self(v::weapon) = Self(v::get_weapon);
  Self(v::inst_fired) = Field(v::am_pla_inst, pass.row);
  PlayerHit(pass);
  Check_Player_Collision_Ammo_With_Powerup({Self(v::get_x), Self(v::get_y)});
}

void StrikeTests(const ProjectilePass& pass) {
  const bool host = static_cast<bool>(Self(v::iserver));
  if (host) {
    if (!Killed()) {
      const double push = Field(v::am_facing, pass.row) == 1 ? pass.angle : pass.angle + 180;
      CallOtherScript(OTHER_SCRIPT(Collision_Check_With_Beachball),
                      {Self(v::get_x), Self(v::get_y), push, Self(v::get_weapon), pass.shooter});
      if (Killed()) ReportDestroyed(pass);
    }
  } else {
    Self(v::kill) = Field(v::am_kill, pass.row);
  }
  if (!Killed() && static_cast<bool>(Get_Map_Position_Collision({Self(v::get_x), Self(v::get_y)}))) {
    Self(v::kill) = 1;
  }
  if (!Killed() && Self(v::iserver).Real() >= 1 && Self(v::get_weapon) == kRocketLauncher) RagdollTest(pass);
}

void Strike(const ProjectilePass& pass) {
  ListSet(Self(v::am_alive), pass.row, 0);
  Call(bi::audio_emitter_gain, Field(v::am_emitter2, pass.row), 0);
  const Value x = Self(v::get_x), y = Self(v::get_y);
  Mine_Queue_Possible_Collision({x, y, pass.shooter});
  switch (Self(v::get_weapon).Int()) {
    case kZirodarerod:
      Nebula_Collision_Create({x, y, 1, 1, 0, 1, 1});
      break;
    case kRocketLauncher:
      Explosion_Create({x, y, pass.id, pass.shooter, Self(v::get_weapon), pass.shooter});
      break;
    default:
      Snowball_Collision_Create({x, y});
      break;
  }
}

}  // namespace game
