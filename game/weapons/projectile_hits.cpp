// How a projectile of the table strikes: the host decides strikes on beach
// balls and ragdoll doubles and reports them, every copy finds strikes on the
// map itself, and a client otherwise strikes only the rows the host flagged.
// The host alone decides hits on players, with their damage, knock-back and
// kill credit. The scripts of subsystems that may not be in the build yet are
// called by name and do nothing until their owner's script is in the table.
#include <cmath>

#include "game/common/upper_scripts.h"
#include "game/collision/scripts.h"
#include "game/combat/scripts.h"
#include "game/common/rule_log.h"
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/common/weapons.h"
#include "game/death/scripts.h"
#include "game/explosions/scripts.h"
#include "game/hud/scripts.h"
#include "game/impacts/scripts.h"
#include "game/mines/scripts.h"
#include "game/common/rows.h"
#include "game/hud/other_scripts.h"
#include "game/player_registry/scripts.h"
#include "game/weapons/player_hit.h"
#include "game/weapons/projectile_table.h"
#include "game/modes/scripts.h"
#include "game/ragdoll_effects/scripts.h"
#include "game/weapons/scripts.h"
#include "runner/core/number_builtins.h"

namespace game {

using hud::CallOtherScript;

namespace {


// Hit zones as the player test reports them.
enum Zone : int32_t { kForehead = 0, kLowerHead = 1, kBody = 2, kLegs = 3 };

bool Killed() { return IsSet(Self(v::kill)); }

void ReportDestroyed(const ProjectilePass& pass) {
  Send_Destroy_Ammo({pass.id, Self(v::get_weapon), Self(v::get_x), Self(v::get_y)});
}

Value Round(const Value& value) { return num::Round(value.Real()); }

// What differs between a row of the projectile table and a stand-alone
// projectile object when it strikes a player.
struct HitRules {
  bool own_shot_spared;               // the shooter's own shot is harmless unless self-harm is on
  bool gore_gates_blood;              // blood only with gore on
  double friendly_option;             // the friendly-fire option in force
  bool kill_bleeds_more = true;       // a killing hit leaves 3 more blood
  bool gore_gates_kill_kind = true;   // head-shot kills only with gore on
  bool shooter_hears_impact = false;  // the local shooter hears his hit on another player
  bool head_shots = true;             // a head hit can kill as a head shot
};

// The victim's life after the hit, and whether it kills. A player's own shot
// (where spared, unless self-harm is on) and a teammate's under the friendly
// option do no damage; a player already at 0 is not killed again.
void Damage(const Value& shooter, const HitRules& rules) {
  const Value life = Self(v::col_inst_life);
  const bool ownShot = rules.own_shot_spared && !IsSet(Self(v::suicide_allow)) && shooter == Self(v::col_id);
  const bool friendly = IsSet(Get_Hit_Team_Friendly({shooter, Self(v::col_id)})) &&
                        std::trunc(rules.friendly_option) >= 1;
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
void KillKind(int32_t weapon, bool gore_gates) {
  Self(v::kill_type) = 0;
  Self(v::head_type) = 0;
  if (gore_gates && !IsSet(Self(v::game_gore))) return;
  if (!IsSet(Self(v::will_kill))) return;
  const int32_t zone = Self(v::_hit_type).Int();
  if (weapon == weapon::kRocketLauncher && zone == kLowerHead) {
    Self(v::kill_type) = 2;
    Self(v::head_type) = 1;
  } else if ((weapon == weapon::kRocketLauncher || weapon == weapon::kZirodarerod || weapon == weapon::kCrossbow) &&
             zone == kForehead) {
    Self(v::kill_type) = 1;
  }
}

// The host's test of a projectile's box (corners at (x, y) plus the offsets
// in `px`, `py`) against the players, and all that a hit does. The test
// spares the shooter until `born` + `time_allowed`.
void PlayerHit(const Value& x, const Value& y, const Value& px, const Value& py, const Value& born, const Value& id,
               int32_t weapon, const Value& shooter, const HitRules& rules) {
  Value c[2 * kHitBoxCorners];
  for (int k = 0; k < kHitBoxCorners; ++k) {
    c[2 * k] = x + px[k];
    c[2 * k + 1] = y + py[k];
  }
  if (!IsSet(Check_Player_Collision_With_Ammo({c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], x, y, born}))) {
    return;
  }
  Self(v::col_found) = 1;
  Self(v::col_id) = Self(v::_player_id);
  Self(v::col_inst) = Self(v::_inst_id);
  const Value victim = Self(v::col_inst);
  if (!InstanceExists(victim)) return;
  Self(v::col_inst_life) = Target(victim, v::life).Get();
  Self(v::col_inst_my_id) = Target(victim, v::my_id).Get();
  if (IsSet(Target(victim, v::iamdead).Get())) return;

  ZoneCentre(victim);
  const int32_t zone = Self(v::_hit_type).Int();
  Self(v::blood_plus) = 0;
  Self(v::deductor) = ArrayAt(obj::obj_player, v::weapon_deductor, weapon, zone);
  Self(v::will_kill) = 0;
  Damage(shooter, rules);
  HitLog(Self(v::col_id), shooter, weapon, zone, Self(v::col_inst_life), Self(v::p_health));

  const Value cx = Self(v::_cpoint_x), cy = Self(v::_cpoint_y);
  Self(v::hit_angle) = Round(Angle_Of_Line({cx, cy, Self(v::center_x), Self(v::center_y)})) + 180;
  Self(v::original_angle) = Round(Self(v::use_angle));
  Self(v::circ) = Sendify_Angle({Self(v::hit_angle) - Self(v::original_angle)});
  Self(v::rad) = Round(Distance_Between_Points_Accurate({cx, cy, Self(v::center_x), Self(v::center_y)}));
  if ((!rules.gore_gates_blood || IsSet(Self(v::game_gore))) && InstanceExists(victim)) {
    CallOtherScript(
        OTHER_SCRIPT(Create_Blood_Spurt),
        {Self(v::rad), Self(v::circ), Self(v::_hit_type), Self(v::_facing), victim,
         ArrayAt(victim, v::weapon_hit_blood, 0, weapon) + (rules.kill_bleeds_more ? Self(v::blood_plus).Real() : 0)});
  }
  Self(v::throw_angle) = Round(Angle_Of_Line({cx, cy, Self(v::_body_setup_center_x), Self(v::_body_setup_center_y)}));
  Self(v::kill_arr) = Call(bi::choose, 0, 1);
  KillKind(weapon, rules.gore_gates_kill_kind);
  if (!rules.head_shots) {
    Self(v::kill_type) = 0;
    Self(v::head_type) = 0;
  }
  Self(v::hit_sound) = Choose_Hit_Sound({Self(v::will_kill), Self(v::kill_type)});
  const bool kills = IsSet(Self(v::will_kill));
  if (kills) Self(v::death_id) = Death_ID_Generate({Self(v::col_inst_my_id)});

  Self(v::ammo_id) = id;
  Self(v::weapon) = weapon;
  Send_Collision_To_All_Clients({});
  Self(v::kill) = 1;
  if (InstanceExists(victim)) Target(victim, v::life) = Self(v::p_health);
  Ammo_Decide_Impact_Sound({Self(v::who_fired), Self(v::col_id), Self(v::_hit_type)});
  if (Self(v::col_inst_my_id) == Self(v::computr_name)) {
    Target(victim, v::hit) = 1;
    Throw_Player({Self(v::throw_angle), ArrayAt(victim, v::weapon_hit_throw, 0, weapon), victim});
  } else if (rules.shooter_hears_impact && Self(v::who_fired) == Self(v::computr_name)) {
    Call(bi::audio_play_sound_on, Global(g::global_emitter), snd::snd_impact2, 0, 1);
  }
  if (kills) CreditKill(Self(v::who_fired), Self(v::col_id), false);
  Sound_Play_Player_Sound({victim, Self(v::hit_sound)});
}

// The cheap first test around a part of a ragdoll double: the projectile
// table asks the square of half side `rad`, a rocket the circle of radius
// `rad`.
enum class Around { kSquare, kCircle };

// True when (x, y) of the other instance lies around one part of the running
// ragdoll double and in its turned corners.
bool InPart(Around around, const Value& x, const Value& y, v::Instance cx, v::Instance cy, v::Instance rad,
            const v::Instance (&corners)[8]) {
  const Value first = around == Around::kCircle ? In_Circle({Self(cx), Self(cy), x, y, Self(rad)})
                                                : In_Square({Self(cx), Self(cy), x, y, Self(rad)});
  if (!IsSet(first)) return false;
  return IsSet(
      Check_Point_In_Rotated_Rectangle({x, y, Self(corners[0]), Self(corners[1]), Self(corners[2]), Self(corners[3]),
                                        Self(corners[4]), Self(corners[5]), Self(corners[6]), Self(corners[7])}));
}

// A rocket at (x, y) against the ragdoll doubles, at most once per
// mimic_tick_max ms for the running instance; true when it struck one.
bool RagdollTest(Around around, const Value& x, const Value& y) {
  if (CurrentTime() < Self(v::mimic_tick).Real() + Self(v::mimic_tick_max).Real()) return false;
  Self(v::mimic_tick) = CurrentTime();
  Self(v::found_mimic_col) = 0;
  static constexpr v::Instance kHead[8] = {v::hx1, v::hy1, v::hx2, v::hy2, v::hx3, v::hy3, v::hx4, v::hy4};
  static constexpr v::Instance kBody[8] = {v::bx1, v::by1, v::bx2, v::by2, v::bx3, v::by3, v::bx4, v::by4};
  With(obj::obj_physics_mimic, [&] {
    if (IsSet(Other(v::found_mimic_col))) return;
    if (InPart(around, x, y, v::head_center_x, v::head_center_y, v::head_rad, kHead) ||
        InPart(around, x, y, v::body_center_x, v::body_center_y, v::body_rad, kBody)) {
      Other(v::found_mimic_col) = 1;
      Other(v::kill) = 1;
    }
  });
  return IsSet(Self(v::found_mimic_col));
}

}  // namespace

void HostFlightTests(const ProjectilePass& pass) {
  Self(v::col_found) = 0;
  Self(v::col_id) = -1;
  Self(v::col_inst) = -1;
  Self(v::who_fired) = pass.shooter;
  Self(v::weapon) = Self(v::get_weapon);
  Self(v::inst_fired) = Field(v::am_pla_inst, pass.row);
  PlayerHit(Self(v::get_x), Self(v::get_y), Self(v::get_point_x), Self(v::get_point_y), Field(v::am_born, pass.row),
            pass.id, Self(v::get_weapon).Int(), pass.shooter, {true, true, Self(v::friend_fire).Real()});
  Check_Player_Collision_Ammo_With_Powerup({Self(v::get_x), Self(v::get_y)});
}

void StrikeTests(const ProjectilePass& pass) {
  const bool host = IsSet(Self(v::iserver));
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
  if (!Killed() && IsSet(Get_Map_Position_Collision({Self(v::get_x), Self(v::get_y)}))) {
    Self(v::kill) = 1;
  }
  if (!Killed() && Self(v::iserver).Real() >= 1 && Self(v::get_weapon) == weapon::kRocketLauncher &&
      RagdollTest(Around::kSquare, Self(v::get_x), Self(v::get_y))) {
    ReportDestroyed(pass);
  }
}

void Strike(const ProjectilePass& pass) {
  ListSet(Self(v::am_alive), pass.row, 0);
  Call(bi::audio_emitter_gain, Field(v::am_emitter2, pass.row), 0);
  const Value x = Self(v::get_x), y = Self(v::get_y);
  Mine_Queue_Possible_Collision({x, y, pass.shooter});
  switch (Self(v::get_weapon).Int()) {
    case weapon::kZirodarerod: Nebula_Collision_Create({x, y, 1, 1, 0, 1, 1}); break;
    case weapon::kRocketLauncher:
      Explosion_Create({x, y, pass.id, pass.shooter, Self(v::get_weapon), pass.shooter});
      break;
    default: Snowball_Collision_Create({x, y}); break;
  }
}

// obj_snowball: the snowball gun's shot as an instance of its own. It flies
// under capped gravity on every copy; the host tests it against the players
// and the pickup parachutes until it strikes or its shooter leaves. It never
// ends by itself: whoever creates it destroys it.

namespace {

constexpr double kSnowballBox = 15;
constexpr double kSnowballGravityStep = 2, kSnowballGravityLimit = 30;
constexpr double kSparedShooterMs = 500;

}  // namespace

GAME_EVENT(obj_snowball_Create_0) {
  Audio_Emitter_Create({Builtin(bv::x), Builtin(bv::y)});
  Audio_Emitter_Play({snd::snd_snow_fired, 0});
  Self(v::virgin) = 1;
  Self(v::kill) = 0;
  Self(v::time_allowed) = CurrentTime() + kSparedShooterMs;
}

GAME_EVENT(obj_snowball_Step_0) {
  if (IsSet(Self(v::virgin))) {
    Object_Setup({Self(v::spd), Self(v::angle), kSnowballGravityStep, kSnowballGravityLimit});
    Collision_Box_Weapon_Snowball({kSnowballBox, Self(v::angle), 0});
    Self(v::virgin) = 0;
  }
  Object_Move({});
  SetBuiltin(bv::x, Self(v::_x));
  SetBuiltin(bv::y, Self(v::_y));
  if (!IsSet(Global(g::iamserver))) return;
  if (!IsSet(Get_Instance_From_Comp_Name({Self(v::who_fired)}))) Self(v::kill) = 1;
  if (Killed()) return;
  Self(v::computr_name) = Global(g::computer_name);
  const Value x = Builtin(bv::x), y = Builtin(bv::y);
  // The snowball's own box: row 0 of its corner offsets.
  PlayerHit(x, y, Self(v::point_x), Self(v::point_y), 0, Self(v::ammo_id), Self(v::weapon).Int(), Self(v::who_fired),
            {false, false, Global(g::friendly_fire).Real()});
  Check_Player_Collision_Ammo_With_Powerup({x, y});
}

GAME_EVENT(obj_snowball_Draw_0) { Call(bi::draw_sprite, Builtin(bv::sprite_index), 0, Builtin(bv::x), Builtin(bv::y)); }

GAME_EVENT(obj_snowball_Destroy_0) {
  Audio_Emitter_Destroy({});
  Self(v::point_x) = 0;
  Self(v::point_y) = 0;
}

// obj_nebula: the Zirodarerod's charge as an instance of its own. It flies
// straight with a heading that wobbles 8 degrees either way, strikes players
// (host) and the map (every copy), then bursts once into spark managers and
// goes 300 ms later.

namespace {

constexpr double kWobbleStep = 4, kWobbleMax = 8;
constexpr double kMapProbe = 12;  // half size of the square of map test points
constexpr int32_t kBurstManagers = 5;
constexpr double kBurstLingerMs = 300;

// The heading offset moves one step towards the side it is heading for and
// turns at the limit.
void Wobble() {
  const bool rising = Self(v::wobble_dir) == 1;
  if (rising) {
    Self(v::wobble_on) = Self(v::wobble_on).Real() + Self(v::wobble_plus).Real();
    if (Self(v::wobble_on).Real() >= Self(v::wobble_max).Real() - MathEpsilon) Self(v::wobble_dir) = -1;
  } else if (Self(v::wobble_dir) == -1) {
    Self(v::wobble_on) = Self(v::wobble_on).Real() - Self(v::wobble_plus).Real();
    if (Self(v::wobble_on).Real() <= -Self(v::wobble_max).Real() + MathEpsilon) Self(v::wobble_dir) = 1;
  }
  Object_Angle_Update({Self(v::angle).Real() + Self(v::wobble_on).Real()});
}

// True when a corner of the square about the charge is solid map: the
// charge reads the first three corners by their whole part and the last
// against -1; the crossbow bolt (`solid_above_half`) every corner against a
// half.
bool InWall(bool solid_above_half = false) {
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  const double ox = Self(v::offset_x).Real(), oy = Self(v::offset_y).Real();
  Self(v::pos1) = Get_Map_Position_Collision({x + ox, y - oy});
  Self(v::pos2) = Get_Map_Position_Collision({x + ox, y + oy});
  Self(v::pos3) = Get_Map_Position_Collision({x - ox, y + oy});
  Self(v::pos4) = Get_Map_Position_Collision({x - ox, y - oy});
  if (solid_above_half) {
    return IsSet(Self(v::pos1)) || IsSet(Self(v::pos2)) || IsSet(Self(v::pos3)) || IsSet(Self(v::pos4));
  }
  return std::trunc(Self(v::pos1).Real()) > 0 || std::trunc(Self(v::pos2).Real()) > 0 ||
         std::trunc(Self(v::pos3).Real()) > 0 || Self(v::pos4).Real() > -1 + MathEpsilon;
}

}  // namespace

GAME_EVENT(obj_nebula_Create_0) {
  Audio_Emitter_Create({Builtin(bv::x), Builtin(bv::y)});
  Audio_Emitter_Play({snd::snd_zap, 0});
  Self(v::virgin) = 1;
  Self(v::kill) = 0;
  Self(v::time_allowed) = CurrentTime() + kSparedShooterMs;
  Self(v::do_once) = 1;
  Self(v::alive_min) = CurrentTime();
}

GAME_EVENT(obj_nebula_Step_0) {
  const bool host = IsSet(Global(g::iamserver));
  if (IsSet(Self(v::virgin))) {
    Object_Setup({Self(v::spd), Self(v::angle), 0, kSnowballGravityLimit});
    Self(v::virgin) = 0;
    Self(v::wobble_dir) = 1;
    Self(v::wobble_plus) = kWobbleStep;
    Self(v::wobble_max) = kWobbleMax;
    Self(v::wobble_on) = 0;
    Collision_Box_Weapon_Snowball({kSnowballBox, Self(v::angle), 0});
  }
  if (host && !IsSet(Get_Instance_From_Comp_Name({Self(v::who_fired)}))) Self(v::kill) = 1;
  if (!Killed()) {
    Object_Move({});
    SetBuiltin(bv::x, Self(v::_x));
    SetBuiltin(bv::y, Self(v::_y));
    Wobble();
    Self(v::offset_x) = kMapProbe;
    Self(v::offset_y) = kMapProbe;
    if (host) {
      Self(v::computr_name) = Global(g::computer_name);
      const Value x = Builtin(bv::x), y = Builtin(bv::y);
      HitRules rules{false, false, Global(g::friendly_fire).Real()};
      rules.kill_bleeds_more = false;
      rules.gore_gates_kill_kind = false;
      rules.shooter_hears_impact = true;
      PlayerHit(x, y, Self(v::point_x), Self(v::point_y), 0, Self(v::ammo_id), Self(v::weapon).Int(),
                Self(v::who_fired), rules);
      Check_Player_Collision_Ammo_With_Powerup({x, y});
    }
    if (InWall()) Self(v::kill) = 1;
    if (!Killed()) return;
  }
  if (IsSet(Self(v::do_once))) {
    SetBuiltin(bv::sprite_index, spr::spr_empty);
    const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
    for (int32_t k = 0; k < kBurstManagers; ++k) InstanceCreate(x, y, obj::obj_nebula_collision);
    Audio_Emitter_Update_Position({x, y});
    Audio_Emitter_Play({snd::snd_snow_hit, 0});
    Self(v::alive_min) = CurrentTime() + kBurstLingerMs;
    Self(v::do_once) = 0;
  } else if (CurrentTime() >= Self(v::alive_min).Real() - MathEpsilon) {
    InstanceDestroy();
  }
}

GAME_EVENT(obj_nebula_Destroy_0) { Audio_Emitter_Destroy({}); }

// obj_rocket: the rocket launcher's shot as an instance of its own. It flies
// straight, trailing smoke, strikes players and ragdoll doubles (host) and
// the map (every copy), explodes once through the explosion manager and
// lingers unseen until 1300 ms after its launch.

namespace {

constexpr double kSmokeSpacingMs = 30;
constexpr double kRocketBox = 30;
constexpr double kRocketGravityLimit = 40;
constexpr double kRocketLifeMs = 1300;
constexpr double kRagdollTestMs = 50;
constexpr double kFlameLoopFrom = 3;

// True when a corner of the rocket's box is solid map; every corner is asked.
bool RocketInWall() {
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  bool solid = false;
  for (int32_t k = 0; k < kHitBoxCorners; ++k) {
    const Value at = Get_Map_Position_Collision(
        {x + Self(v::point_x).At(0, k).Real(), y + Self(v::point_y).At(0, k).Real()});
    if (IsSet(at)) solid = true;
  }
  return solid;
}

}  // namespace

GAME_EVENT(obj_rocket_Create_0) {
  Self(v::smoke_trail_time_max) = kSmokeSpacingMs;
  Self(v::smoke_trail_time) = CurrentTime() + kSmokeSpacingMs + 1;
  Audio_Emitter_Create({Builtin(bv::x), Builtin(bv::y)});
  Audio_Emitter_Create2({Builtin(bv::x), Builtin(bv::y)});
  Audio_Emitter_Play({snd::snd_rocket_fired, 0});
  Self(v::virgin) = 1;
  Self(v::kill) = 0;
  Self(v::trip) = 0;
  Self(v::sub_image) = 0;
  Self(v::sub_images) = Call(bi::sprite_get_number, spr::spr_flames);
  Audio_Emitter_Play2({snd::snd_rocket_swoosh, 1});
  Self(v::time_allowed) = CurrentTime() + kSparedShooterMs;
  Self(v::do_once) = 1;
  Self(v::alive_min) = CurrentTime() + kRocketLifeMs;
  Self(v::mimic_tick) = 0;
  Self(v::mimic_tick_max) = kRagdollTestMs;
}

GAME_EVENT(obj_rocket_Step_0) {
  const bool host = IsSet(Global(g::iamserver));
  if (IsSet(Self(v::virgin))) {
    Object_Setup({Self(v::spd), Self(v::angle), 0, kRocketGravityLimit});
    Self(v::virgin) = 0;
    Collision_Box_Weapon_Rocket({kRocketBox, Self(v::angle), 0});
  }
  if (host && !IsSet(Get_Instance_From_Comp_Name({Self(v::who_fired)}))) Self(v::kill) = 1;
  if (!Killed()) {
    Object_Move({});
    SetBuiltin(bv::x, Self(v::_x));
    SetBuiltin(bv::y, Self(v::_y));
    const Value x = Builtin(bv::x), y = Builtin(bv::y);
    if (CurrentTime() > Self(v::smoke_trail_time).Real() + Self(v::smoke_trail_time_max).Real()) {
      Self(v::smoke_trail_time) = CurrentTime();
      Smoke_Trail_Create({x, y});
    }
    if (host) {
      Self(v::computr_name) = Global(g::computer_name);
      HitRules rules{false, false, Global(g::friendly_fire).Real()};
      rules.kill_bleeds_more = false;
      rules.gore_gates_kill_kind = false;
      PlayerHit(x, y, Self(v::point_x), Self(v::point_y), 0, Self(v::ammo_id), Self(v::weapon).Int(),
                Self(v::who_fired), rules);
      Check_Player_Collision_Ammo_With_Powerup({x, y});
      if (!Killed() && RagdollTest(Around::kCircle, x, y)) {
        Self(v::kill) = 1;
        Send_Destroy_Ammo({Self(v::ammo_id), Self(v::weapon), x, y});
      }
    }
    if (!Killed() && RocketInWall()) Self(v::kill) = 1;
  }
  if (Killed()) {
    if (IsSet(Self(v::do_once))) {
      Audio_Emitter_Destroy2({});
      Explosion_Create({Builtin(bv::x), Builtin(bv::y), Self(v::ammo_id), Self(v::who_fired), Self(v::weapon), -1});
      Self(v::do_once) = 0;
    }
    if (CurrentTime() >= Self(v::alive_min).Real() - MathEpsilon) {
      InstanceDestroy();
      return;
    }
  }
  if (IsSet(Self(v::do_once))) Audio_Emitter_Update_Position2({Builtin(bv::x), Builtin(bv::y)});
}

GAME_EVENT(obj_rocket_Draw_0) {
  if (Killed()) return;
  const double angle = Self(v::angle).Real();
  const Value x = Builtin(bv::x), y = Builtin(bv::y);
  Call(bi::draw_sprite_ext, Builtin(bv::sprite_index), Self(v::trip), x, y, Self(v::pface), 1, -angle, kWhite, 1);
  const double exhaust = Self(v::pface) == -1 ? -90 - angle : 90 - angle;
  Call(bi::draw_sprite_ext, spr::spr_flames, Self(v::sub_image), x, y, 1, 1, exhaust, kWhite, 1);
  Self(v::sub_image) = Self(v::sub_image).Real() + 1;
  if (Self(v::sub_image).Real() >= Self(v::sub_images).Real() - MathEpsilon) Self(v::sub_image) = kFlameLoopFrom;
  Self(v::trip) = std::fmin(Self(v::trip).Real() + 1, 1);
}

GAME_EVENT(obj_rocket_Destroy_0) { Audio_Emitter_Destroy({}); }

// obj_arrow: the crossbow's bolt as an instance of its own. Its flight has
// no gravity but turns a little downwards every Step; it strikes players
// (host) and the map (every copy), whistles once past this copy's player and
// ends at its first strike, leaving crumbs.

namespace {

constexpr double kArrowBox = 55;
constexpr double kArrowGravityLimit = 35;
constexpr double kArrowTurn = 1.2;
constexpr double kArrowScale = 1.3;

// Distance from the bolt to this copy's player.
Value DistanceToLocalPlayer() {
  Value px, py;
  With(Self(v::pla_inst), [&] {
    px = Builtin(bv::x);
    py = Builtin(bv::y);
  });
  return Distance_Between_Points_Accurate({Builtin(bv::x), Builtin(bv::y), px, py});
}

}  // namespace

GAME_EVENT(obj_arrow_Create_0) {
  Audio_Emitter_Create({Builtin(bv::x), Builtin(bv::y)});
  Audio_Emitter_Play({snd::snd_arrow_fire, 0});
  Audio_Emitter_Create2({Builtin(bv::x), Builtin(bv::y)});
  Self(v::virgin) = 1;
  Self(v::kill) = 0;
  Self(v::time_allowed) = CurrentTime() + kSparedShooterMs;
  Self(v::pla_inst) = Get_Instance_From_Comp_Name({Global(g::computer_name)});
  if (Self(v::pla_inst).Real() > 0 && InstanceExists(Self(v::pla_inst))) {
    Self(v::pla_inst_dist) = DistanceToLocalPlayer();
    Self(v::pla_inst_last_dist) = Self(v::pla_inst_dist);
  }
}

GAME_EVENT(obj_arrow_Step_0) {
  const bool host = IsSet(Global(g::iamserver));
  if (IsSet(Self(v::virgin))) {
    Object_Setup({Self(v::spd), Self(v::angle), 0, kArrowGravityLimit});
    Collision_Box_Weapon_Arrow({kArrowBox, Self(v::angle), 0});
    Self(v::virgin) = 0;
    Self(v::last_x) = Builtin(bv::x);
  }
  Object_Move({});
  SetBuiltin(bv::x, Self(v::_x));
  SetBuiltin(bv::y, Self(v::_y));
  const double x = Builtin(bv::x).Real(), last = Self(v::last_x).Real();
  const double turn = kArrowTurn / Global(g::speed_divider).Real();
  if (x < last - MathEpsilon) {
    Object_Angle_Update({Self(v::_angle_deg).Real() - turn});
  } else if (x > last + MathEpsilon) {
    Object_Angle_Update({Self(v::_angle_deg).Real() + turn});
  }
  Self(v::angle) = Self(v::_angle_deg);
  Collision_Box_Weapon_Arrow({kArrowBox, Self(v::angle), 0});
  Self(v::offset_x) = kMapProbe;
  Self(v::offset_y) = kMapProbe;
  if (host && !IsSet(Get_Instance_From_Comp_Name({Self(v::who_fired)}))) Self(v::kill) = 1;
  if (host && !Killed()) {
    Self(v::computr_name) = Global(g::computer_name);
    HitRules rules{false, false, Global(g::friendly_fire).Real()};
    rules.head_shots = false;
    PlayerHit(Builtin(bv::x), Builtin(bv::y), Self(v::point_x), Self(v::point_y), 0, Self(v::ammo_id),
              Self(v::weapon).Int(), Self(v::who_fired), rules);
    Check_Player_Collision_Ammo_With_Powerup({Builtin(bv::x), Builtin(bv::y)});
  }
  if (!Killed() && InWall(true)) Self(v::kill) = 1;
  if (Self(v::pla_inst).Real() > 0) {
    if (!InstanceExists(Self(v::pla_inst))) {
      Self(v::pla_inst) = 0;
    } else {
      Self(v::pla_inst_dist) = DistanceToLocalPlayer();
      if (Self(v::pla_inst_dist).Real() > Self(v::pla_inst_last_dist).Real() + MathEpsilon) {
        Audio_Emitter_Update_Position2({Builtin(bv::x), Builtin(bv::y)});
        Audio_Emitter_Play2({snd::snd_arrow_fly, 0});
        Self(v::pla_inst) = 0;
      }
      Self(v::pla_inst_last_dist) = Self(v::pla_inst_dist);
    }
  }
  if (Killed()) {
    SetBuiltin(bv::sprite_index, spr::spr_empty);
    InstanceCreate(Builtin(bv::x).Real(), Builtin(bv::y).Real(), obj::obj_snowball_collision);
    InstanceDestroy();
    return;
  }
  Self(v::last_x) = Builtin(bv::x);
}

GAME_EVENT(obj_arrow_Draw_0) {
  if (IsSet(Self(v::virgin))) return;
  Call(bi::draw_sprite_ext, Builtin(bv::sprite_index), 0, Builtin(bv::x), Builtin(bv::y),
       Self(v::pface).Real() * kArrowScale, kArrowScale, -Self(v::_angle_deg).Real(), kWhite, 1);
}

GAME_EVENT(obj_arrow_Destroy_0) {
  Audio_Emitter_Destroy({});
  Audio_Emitter_Destroy2({});
}

}  // namespace game
