// The two hit-scan shots, the submachine gun's (obj_bullet_mp5) and the
// electric bolt (obj_electric): no flight, the whole shot is decided in its
// first Draw. The host casts the ray, cuts it at the nearest collision tile,
// the beach ball and the first player zone it crosses, applies the hit and
// reports the shot. Every copy then shows it: the gun throws a spent case and
// draws a fading tracer for twenty frames; the bolt sounds at both ends,
// draws its image for one frame in the shooter's colour and leaves flames
// where it struck.
#include <cmath>

#include "game/common/upper_scripts.h"
#include "game/collision/scripts.h"
#include "game/combat/scripts.h"
#include "game/common/rule_log.h"
#include "game/common/resources.h"
#include "game/death/scripts.h"
#include "game/hud/other_scripts.h"
#include "game/mines/scripts.h"
#include "game/modes/scripts.h"
#include "game/ragdoll_effects/scripts.h"
#include "game/player_registry/scripts.h"
#include "game/weapons/player_hit.h"
#include "game/weapons/scripts.h"
#include "runner/core/number_builtins.h"

namespace game {

using hud::CallOtherScript;

namespace {

// The tracer is drawn for cycle counts kCycleStart + 1 .. kCycleMax.
constexpr double kCycleMax = 30;
constexpr double kCycleStart = 10;
// The bolt's reach, its sub-images and how long it waits after its frame.
constexpr double kBoltRange = 600;
constexpr double kBoltLastFrame = 9;
constexpr double kBoltLingerMs = 100;

// What differs between the two shots on the host.
enum class Shot { kGun, kBolt };

Value Round(const Value& value) { return num::Round(value.Real()); }

// The shooter has left: its instance, or its registry row's instance, is gone.
bool ShooterGone() {
  return !InstanceExists(Self(v::inst_fired)) || !IsSet(Get_Instance_From_Comp_Name({Self(v::who_fired)}));
}

struct Tile {
  double x, y, w, h;
};

Tile TileOf(const Value& id) {
  return {Call(bi::tile_get_x, id).Real(), Call(bi::tile_get_y, id).Real(), Call(bi::tile_get_width, id).Real(),
          Call(bi::tile_get_height, id).Real()};
}

// A sloped tile's solid triangle against the shot line: true on a crossing,
// with the nearest crossing in `_tri_x`, `_tri_y`. Not called for full tiles.
bool CrossesSlope(double background, const Tile& t) {
  const Value x1 = Self(v::x1), y1 = Self(v::y1), x2 = Self(v::x2), y2 = Self(v::y2);
  if (background == bg::tile_angle2) {
    return IsSet(
        Line_Intersects_Triangle_Return_Closest({x1, y1, x2, y2, t.x, t.y, t.x, t.y + t.h, t.x + t.w, t.y + t.h}));
  }
  return IsSet(
      Line_Intersects_Triangle_Return_Closest({x1, y1, x2, y2, t.x, t.y + t.h, t.x + t.w, t.y, t.x + t.w, t.y + t.h}));
}

bool Sloped(double background) { return background == bg::tile_angle1 || background == bg::tile_angle2; }

// Moves the end point onto the collision tile the shot line meets first. A
// full tile's distance is measured to its top-left corner, a sloped tile's to
// the crossing of its triangle; a tie keeps the tile listed first.
void CutAtNearestTile() {
  Value best_tile = -1;
  double best_dist = 10000;
  const int32_t count = Call(bi::array_length_1d, Global(g::all_tile_ids)).Int();
  for (int32_t i = 0; i < count; ++i) {
    const Value id = Global(g::all_tile_ids)[i];
    const Tile t = TileOf(id);
    if (!IsSet(Line_Collision_Within(
            {Self(v::x1), Self(v::y1), Self(v::x2), Self(v::y2), t.x, t.y, t.x + t.w, t.y + t.h}))) {
      continue;
    }
    Self(v::intersects) = 1;
    Self(v::tbg) = Call(bi::tile_get_background, id);
    double tx = t.x, ty = t.y;
    if (Sloped(Self(v::tbg).Real())) {
      if (CrossesSlope(Self(v::tbg).Real(), t)) {
        tx = Self(v::_tri_x).Real();
        ty = Self(v::_tri_y).Real();
      } else {
        Self(v::intersects) = 0;
      }
    }
    if (!IsSet(Self(v::intersects))) continue;
    Self(v::td) = Distance_Between_Points({Self(v::x1), Self(v::y1), tx, ty});
    if (Self(v::td).Real() < best_dist - kTolerance) {
      best_dist = Self(v::td).Real();
      best_tile = id;
    }
  }
  if (best_tile == -1) return;
  const Tile t = TileOf(best_tile);
  const double background = Call(bi::tile_get_background, best_tile).Real();
  if (Sloped(background)) {
    if (!CrossesSlope(background, t)) return;
    Self(v::_hit_x) = Self(v::_tri_x);
    Self(v::_hit_y) = Self(v::_tri_y);
  } else {
    First_Place_Hit({Self(v::x1), Self(v::y1), Self(v::x2), Self(v::y2), t.x, t.y, t.x + t.w, t.y + t.h});
  }
  Self(v::x2) = Round(Self(v::_hit_x));
  Self(v::y2) = Round(Self(v::_hit_y));
}

// The struck player's health after the hit, and whether it kills. A team
// mate under the friendly-fire option keeps its health. The gun never kills
// a player already at 0; the bolt kills one that is not dead yet.
void Damage(const Value& victim, Shot shot) {
  const Value life = Self(v::col_inst_life);
  if (IsSet(Get_Hit_Team_Friendly({Self(v::who_fired), Self(v::col_id)})) &&
      std::trunc(Self(v::friend_fire).Real()) > 0) {
    Self(v::p_health) = shot == Shot::kGun ? Target(victim, v::life).Get() : life;
  } else if (!(life.Real() > kTolerance) && shot == Shot::kGun) {
    Self(v::p_health) = 0;
  } else {
    double left = life.Real() > kTolerance ? life.Real() - Self(v::deductor).Real() : 0;
    if (left < -kTolerance) left = 0;
    Self(v::p_health) = left;
    if (InstanceExists(victim) && Self(v::p_health) == 0 && !IsSet(Target(victim, v::iamdead).Get())) {
      Self(v::will_kill) = 1;
    }
  }
  if (InstanceExists(victim)) Target(victim, v::life) = Self(v::p_health);
}

// How a fatal hit breaks the head, with gore on: the gun bursts it at the
// forehead; the bolt bursts it there and takes it off at the lower head.
void KillKind(Shot shot) {
  Self(v::kill_type) = 0;
  Self(v::head_type) = 0;
  if (std::trunc(Self(v::will_kill).Real()) <= 0 || std::trunc(Self(v::game_gore).Real()) <= 0) return;
  if (Self(v::_hit_type) == 0) {
    Self(v::kill_type) = 1;
  } else if (shot == Shot::kBolt && Self(v::_hit_type) == 1) {
    Self(v::kill_type) = 2;
    Self(v::head_type) = 1;
  }
}

// Everything a hit on the player `victim` does, on the host.
void HitPlayer(const Value& victim, Shot shot, double& part_dist) {
  const int32_t weapon = Self(v::weapon).Int();
  Self(v::col_inst_my_id) = Target(victim, v::my_id).Get();
  Self(v::col_inst_life) = Target(victim, v::life).Get();
  const Value cx = Self(v::_cpoint_x), cy = Self(v::_cpoint_y);
  Self(v::x2) = cx;
  Self(v::y2) = cy;
  ZoneCentre(victim);
  Self(v::hit_angle) = Round(Angle_Of_Line({cx, cy, Self(v::center_x), Self(v::center_y)})) + 180;
  Self(v::original_angle) = Round(Self(v::use_angle));
  Self(v::circ) = Sendify_Angle({Self(v::hit_angle) - Self(v::original_angle)});
  part_dist = Distance_Between_Points_Accurate({cx, cy, Self(v::center_x), Self(v::center_y)}).Real();
  Self(v::rad) = num::Round(part_dist);

  const bool bleeds = shot == Shot::kGun ? InstanceExists(victim) : InstanceExists(obj::obj_init_level);
  if (IsSet(Self(v::game_gore)) && bleeds) {
    CallOtherScript(OTHER_SCRIPT(Create_Blood_Spurt),
                    {Self(v::rad), Self(v::circ), Self(v::_hit_type), Self(v::_facing), victim,
                     ArrayAt(victim, v::weapon_hit_blood, 0, weapon)});
  }
  Self(v::throw_angle) = Round(Angle_Of_Line({cx, cy, Self(v::_body_setup_center_x), Self(v::_body_setup_center_y)}));
  if (shot == Shot::kBolt) Hit_By_Electric({victim});

  Self(v::deductor) = ArrayAt(victim, v::weapon_deductor, weapon, Self(v::_hit_type).Int());
  Damage(victim, shot);
  HitLog(Self(v::col_id), Self(v::who_fired), weapon, Self(v::_hit_type), Self(v::col_inst_life), Self(v::p_health));

  Self(v::kill_arr) = Call(bi::choose, 0, 1);
  KillKind(shot);

  Ammo_Decide_Impact_Sound({Self(v::who_fired), Self(v::col_id), Self(v::_hit_type)});
  if (Self(v::col_id) == Self(v::computr_name)) {
    Target(victim, v::hit) = 1;
    Throw_Player({Self(v::throw_angle), ArrayAt(victim, v::weapon_hit_throw, 0, weapon), victim});
  }
  Self(v::hit_sound) = Choose_Hit_Sound({Self(v::will_kill), Self(v::kill_type)});
  if (shot == Shot::kGun || InstanceExists(victim)) {
    const bool dead = shot == Shot::kBolt && IsSet(Target(victim, v::iamdead).Get());
    if (IsSet(Self(v::will_kill)) && !dead) CreditKill(Self(v::who_fired), Self(v::col_id), true);
    Sound_Play_Player_Sound({victim, Self(v::hit_sound)});
  }
  Self(v::player_col) = 1;
}

// The host's decision of the shot, from the start (x1, y1) along the aim
// (already turned for a left-facing shooter), `length` pixels at most.
void Resolve(Shot shot, double length) {
  const double radians = Self(v::angle).Real() * kPi / 180;
  Self(v::x2) = Self(v::x1).Real() + length * std::cos(radians);
  Self(v::y2) = Self(v::y1).Real() + length * std::sin(radians);
  Self(v::orig_x2) = Self(v::x2);
  Self(v::orig_y2) = Self(v::y2);
  CutAtNearestTile();

  double part_dist = -1, ball_dist = -1;
  const Value ball_hit = Collision_Check_Line_Circle_With_Beachball_No_Adjust(
      {Self(v::x1), Self(v::y1), Self(v::x2), Self(v::y2)});
  if (ball_hit.Real() > kTolerance) {
    Self(v::x2) = Self(v::_col_x);
    Self(v::y2) = Self(v::_col_y);
    ball_dist = Distance_Between_Points_Accurate({Self(v::x1), Self(v::y1), Self(v::x2), Self(v::y2)}).Real();
  }

  for (v::Instance field : {v::player_col, v::col_id, v::p_health, v::rad, v::circ, v::_facing, v::_hit_type,
                            v::throw_angle, v::kill_arr, v::kill_type, v::head_type, v::hit_sound, v::death_id}) {
    Self(field) = 0;
  }
  if (IsSet(Check_Player_Collision_With_Bullet({Self(v::x1), Self(v::y1), Self(v::x2), Self(v::y2)}))) {
    Self(v::col_id) = Self(v::_player_id);
    Self(v::col_inst) = Self(v::_inst_id);
    const Value victim = Self(v::col_inst);
    if (InstanceExists(victim)) HitPlayer(victim, shot, part_dist);
  } else if (!IsSet(ball_hit)) {
    Mine_Queue_Possible_Collision({Self(v::x2), Self(v::y2), Self(v::who_fired)});
  }
  // A bolt that reached its full length struck nothing to burn.
  if (shot == Shot::kBolt && Self(v::x2) == Self(v::orig_x2) && Self(v::y2) == Self(v::orig_y2)) {
    Self(v::do_flames) = 0;
  }

  Send_Fired_And_Collision_To_All_Clients({Self(v::player_col)});
  Check_Player_Collision_Bullet_With_Powerup({Self(v::x1), Self(v::y1), Self(v::x2), Self(v::y2)});
  if (ball_dist + 1 > kTolerance && (ball_dist < part_dist - kTolerance || std::fabs(part_dist + 1) <= kTolerance)) {
    Collision_Check_Line_Circle_With_Beachball_Force_Only(
        {Self(v::x2), Self(v::y2), Angle_Of_Line({Self(v::x1), Self(v::y2), Self(v::x2), Self(v::y2)}), Self(v::weapon),
         Self(v::who_fired)});
  }
}

// The tracer's start, direction, length and the angle-dependent addition to
// the spacing of its segments.
void TracerSetUp() {
  Self(v::virgin) = 0;
  Self(v::n) = 0;
  Self(v::angle2) = 0;
  Self(v::cycle_max) = kCycleMax;
  Self(v::cycle_start) = kCycleStart;
  Self(v::cycle_count) = kCycleStart;
  Self(v::wd) = Call(bi::sprite_get_width, spr::spr_bullet_trail);
  Self(v::ht) = Call(bi::sprite_get_height, spr::spr_bullet_trail);
  Self(v::x1) = Self(v::x1_updated);
  Self(v::y1) = Self(v::y1_updated);
  Self(v::angle) = Angle_Of_Line({Self(v::x1), Self(v::y1), Self(v::x2), Self(v::y2)});
  Self(v::angle2) = -Self(v::angle).Real();
  Self(v::ang) = Make_Positive({Self(v::angle2)});
  Self(v::d) = Distance_Between_Points({Self(v::x1), Self(v::y1), Self(v::x2), Self(v::y2)});
  const double ang = Self(v::ang).Real(), ht = Self(v::ht).Real();
  double offset = 0;
  if (ang > kTolerance && ang <= 45 + kTolerance) offset = ang * (ht / 45);
  if (ang > 45 + kTolerance && ang < 90 - kTolerance) offset = (ang - 45) * (ht / -45) + ht;
  if (ang > 90 + kTolerance && ang <= 135 + kTolerance) offset = (ang - 90) * (ht / 45);
  if (ang > 135 + kTolerance && ang < 180 - kTolerance) offset = (ang - 135) * (ht / -45) + ht;
  Self(v::offset) = offset;
}

// One frame of the tracer: a row of stretched trail segments that thickens
// and fades; the last frame destroys the shot.
void TracerFrame() {
  Self(v::cycle_count) = Self(v::cycle_count).Real() + 1;
  const double perc = Self(v::cycle_count).Real() / Self(v::cycle_max).Real();
  Self(v::cycle_perc) = perc;
  const double d = Self(v::d).Real();
  if (d >= 1 - kTolerance) {
    const double wd_perc = perc * 0.1 + 0.9;
    Self(v::wd_perc) = wd_perc;
    const double wd = Self(v::wd).Real();
    const double n = ((wd + wd + Self(v::offset).Real()) * wd_perc) / d;
    Self(v::n) = n;
    if (n > kTolerance) {
      const double x1 = Self(v::x1).Real(), y1 = Self(v::y1).Real(), x2 = Self(v::x2).Real(), y2 = Self(v::y2).Real();
      const float angle2 = static_cast<float>(Self(v::angle2).Real());
      const float alpha = static_cast<float>(2 - 2 * perc);
      double i = 0;
      // The trail advances by adding its step, as the script does.
      // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter): a real step added up, as written
      for (; i < d - kTolerance; i += n) {
        const double r = i / d;
        Call(bi::draw_sprite_ext, spr::spr_bullet_trail, 0, static_cast<float>(r * x2 + (1 - r) * x1),
             static_cast<float>(r * y2 + (1 - r) * y1), static_cast<float>(wd_perc), static_cast<float>(perc), angle2,
             kWhite, alpha);
      }
      Self(v::i) = i;
    }
  }
  if (perc >= 1 - kTolerance) InstanceDestroy();
}

}  // namespace

namespace {

// The match settings a shot keeps from its creation.
void TakeSettings() {
  Self(v::virgin) = 1;
  Self(v::friend_fire) = Global(g::friendly_fire);
  Self(v::computr_name) = Global(g::computer_name);
  Self(v::game_gore) = 1;
  if (InstanceExists(obj::obj_init_level)) Self(v::game_gore) = Target(obj::obj_init_level, v::game_gore).Get();
}

Value BoltSound() {
  return Call(bi::choose, snd::snd_electric, snd::snd_electric_1, snd::snd_electric_2, snd::snd_electric_3,
              snd::snd_electric_4, snd::snd_electric_5, snd::snd_electric_6, snd::snd_electric_7, snd::snd_electric_p1,
              snd::snd_electric_p2, snd::snd_electric_p3, snd::snd_electric_p4);
}

// The bolt's one visible frame: its sounds at both ends, the next of the
// shooter's sub-images stretched from the muzzle to the end, and flames
// where it struck.
void ShowBolt() {
  Self(v::elec_col) = Get_Colour_From_Comp_Name({Self(v::who_fired)});
  Self(v::virgin) = 0;
  Audio_Emitter_Create({Builtin(bv::x), Builtin(bv::y)});
  Audio_Emitter_Create2({Self(v::x2), Self(v::y2)});
  Audio_Emitter_Play({BoltSound(), 0});
  Audio_Emitter_Play2({BoltSound(), 0});
  const Value shooter = Self(v::inst_fired);
  double frame = Target(shooter, v::bolt_on).Get().Real() + 1;
  if (frame - kBoltLastFrame > kTolerance) frame = 0;
  Target(shooter, v::bolt_on) = frame;
  if (InstanceExists(shooter) && Target(shooter, v::pweap_on).Get() == 5) {
    SetBuiltin(bv::x, Target(shooter, v::fire_pos_x).Get());
    SetBuiltin(bv::y, Target(shooter, v::fire_pos_y).Get());
  }
  const Value x = Builtin(bv::x), y = Builtin(bv::y);
  const double length = Distance_Between_Points_Accurate({x, y, Self(v::x2), Self(v::y2)}).Real();
  Call(bi::draw_sprite_ext, spr::spr_electric, frame, static_cast<float>(x.Real()), static_cast<float>(y.Real()),
       static_cast<float>(length / kBoltRange), 1, static_cast<float>(-Self(v::angle).Real()), Self(v::elec_col).Int(),
       1);
  if (IsSet(Self(v::do_flames))) Electro_Flames_Add({Self(v::x2), Self(v::y2)});
  Self(v::timer) = CurrentTime() + kBoltLingerMs;
}

}  // namespace

GAME_EVENT(obj_bullet_mp5_Create_0) {
  Self(v::iserver) = Global(g::iamserver);
  Audio_Emitter_Create({Builtin(bv::x), Builtin(bv::y)});
  Audio_Emitter_Play({snd::snd_mp5, 0});
  TakeSettings();
  Self(v::do_flames) = 0;
}

GAME_EVENT(obj_bullet_mp5_Draw_0) {
  if (ShooterGone()) {
    InstanceDestroy();
    return;
  }
  if (IsSet(Self(v::virgin))) {
    const Value shooter = Self(v::inst_fired);
    const int32_t weapon = Self(v::weapon).Int();
    if (IsSet(ArrayAt(shooter, v::weapon_shells, 0, weapon))) {
      Shell_Create({Target(shooter, v::shell_pos_x).Get(), Target(shooter, v::shell_pos_y).Get(),
                    ArrayAt(shooter, v::weapon_shells_object, 0, weapon), Self(v::pface), Self(v::angle)});
    }
    Self(v::x1) = Builtin(bv::x);
    Self(v::y1) = Builtin(bv::y);
    Self(v::will_kill) = 0;
    const bool holds_gun = Target(shooter, v::pweap_on).Get() == 1;
    Self(v::x1_updated) = holds_gun ? Target(shooter, v::fire_pos_x).Get() : Self(v::x1);
    Self(v::y1_updated) = holds_gun ? Target(shooter, v::fire_pos_y).Get() : Self(v::y1);
    if (IsSet(Self(v::iserver))) {
      if (Self(v::pface) == -1) Self(v::angle) = Self(v::angle).Real() - 180;
      Resolve(Shot::kGun, Builtin(bv::room_width).Real() + Builtin(bv::room_height).Real());
    }
    TracerSetUp();
  }
  TracerFrame();
}

GAME_EVENT(obj_bullet_mp5_Destroy_0) { Audio_Emitter_Destroy({}); }

GAME_EVENT(obj_electric_Create_0) {
  Self(v::iserver) = Global(g::iamserver);
  TakeSettings();
  Self(v::do_flames) = 1;
}

GAME_EVENT(obj_electric_Draw_0) {
  if (ShooterGone()) {
    InstanceDestroy();
    return;
  }
  if (IsSet(Self(v::virgin))) {
    Self(v::x1) = Builtin(bv::x);
    Self(v::y1) = Builtin(bv::y);
    Self(v::will_kill) = 0;
    if (Self(v::pface) == -1) Self(v::angle) = Self(v::angle).Real() - 180;
    if (IsSet(Self(v::iserver))) Resolve(Shot::kBolt, kBoltRange);
    ShowBolt();
  }
  if (CurrentTime() >= Self(v::timer).Real() - kTolerance) InstanceDestroy();
}

// The emitters exist once the first Draw has shown the bolt.
GAME_EVENT(obj_electric_Destroy_0) {
  if (IsSet(Self(v::virgin))) return;
  Audio_Emitter_Destroy({});
  Audio_Emitter_Destroy2({});
}

}  // namespace game
