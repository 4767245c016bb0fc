// The obj_explosion manager: one instance runs every explosion of the room as
// rows of parallel lists. Each drawn frame a row grows and shrinks its blast
// circle; on the host, every second pass, the circle hurts, kills and throws
// the players it reaches and opens pickups; on every copy it pushes or blows
// apart this copy's own ragdoll and draws the fire ball.
//
// obj_explosion2 is the same blast as an instance of its own, run by its Step
// at its own position: it measures each victim by the victim's own body box,
// spares nobody's own blast, never pushes the beach ball and never blows a
// ragdoll apart.
#include <cmath>

#include "game/common/upper_scripts.h"
#include "game/collision/scripts.h"
#include "game/combat/scripts.h"
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/common/rule_log.h"
#include "game/death/scripts.h"
#include "game/explosions/scripts.h"
#include "game/hud/other_scripts.h"
#include "game/hud/scripts.h"
#include "game/player_registry/scripts.h"
#include "game/common/rows.h"
#include "runner/core/number_builtins.h"

namespace game {

using hud::CallOtherScript;

namespace {

constexpr v::Instance kLists[] = {
    v::ex_x,      v::ex_y,         v::ex_ammo_id,      v::ex_weapon,  v::ex_img_on,    v::ex_on_step,
    v::ex_on_rad, v::ex_first_run, v::ex_choose_angle, v::ex_emitter, v::ex_who_fired, v::ex_own_explosion,
    v::ex_virgin};
constexpr double kMaxRadius = 160;
constexpr double kRadiusStep = 25;
constexpr double kGrowUntil = 30, kShrinkUntil = 52;
constexpr double kReach = 290;  // players farther from the centre are not tested
constexpr double kRagdollInterval = 80;

Value Round(double value) { return num::Round(value); }

// The blast's row as one pass sees it.
struct Blast {
  int32_t row;
  Value shooter, weapon, x, y;
  double imgOn;
};

// How a blast treats its victims: whose body box it measures, whether the
// owner's own blast is harmless, whether team mates are spared, and this
// copy's own computer number.
struct Rules {
  bool victims_box;
  bool own_harmless;
  bool spare_team;
  Value me;
};

// The circle's radius after a pass that brought its timer to `step`: it
// grows for 14 passes, shrinks for the next 11 and then stays.
double NextRadius(double step, double radius) {
  if (step < kGrowUntil) {
    if (radius < Self(v::rad1).Real()) radius += Self(v::rad_step).Real();
  } else if (step < kShrinkUntil) {
    radius = radius > 0 ? radius - Self(v::rad_step).Real() : 0;
  }
  return radius;
}

void Grow(int32_t row) {
  const double step = Field(v::ex_on_step, row).Real() + 2;
  const double radius = NextRadius(step, Field(v::ex_on_rad, row).Real());
  SetField(v::ex_on_step, row, step);
  SetField(v::ex_on_rad, row, radius);
  Self(v::on_rad) = radius;
}

// True when one of the six points of the victim's body box (the victim's
// own, or the one the running instance keeps) lies in the circle.
bool Caught(const Blast& blast, const Value& victim, bool victims_box, double vx, double vy) {
  const Value box = victims_box ? victim : Builtin(bv::id);
  const double side = Target(box, v::player_side).Get().Real(), ceil = Target(box, v::player_ceil).Get().Real();
  const double floor = Target(box, v::player_floor).Get().Real();
  const double px[6] = {vx - side, vx + side, vx + side, vx + side, vx - side, vx - side};
  const double py[6] = {vy - ceil, vy - ceil, vy, vy + floor, vy + floor, vy};
  for (int k = 0; k < 6; ++k) {
    if (IsSet(In_Circle({blast.x, blast.y, px[k], py[k], Self(v::on_rad)}))) return true;
  }
  return false;
}

// The blast's hit on the player of one registry row.
void HitVictim(const Blast& blast, const Rules& rules, const Value& victim) {
  if (!(victim > 0) || !InstanceExists(victim) || IsSet(Target(victim, v::iamdead).Get())) return;
  const Value victimId = Target(victim, v::my_id).Get(), life = Target(victim, v::life).Get();
  double vx = 0, vy = 0;
  With(victim, [&] {
    vx = Builtin(bv::x).Real();
    vy = Builtin(bv::y).Real();
  });
  if (!(Distance_Between_Points_Accurate({vx, vy, blast.x, blast.y}) < kReach)) return;
  if (!Caught(blast, victim, rules.victims_box, vx, vy)) return;

  Value deductor, throwStrength;
  With(victim, [&] {
    deductor = Self(v::weapon_explosion_deductor)[blast.weapon.Int()];
    throwStrength = Self(v::weapon_explosion_throw)[blast.weapon.Int()];
  });
  Self(v::will_kill) = 0;
  const bool harmless = (rules.own_harmless && blast.shooter == victimId) ||
                        (IsSet(Get_Hit_Team_Friendly({blast.shooter, victimId})) && rules.spare_team);
  Value health = life;
  if (!harmless) {
    if (life > 0) {
      health = life - deductor;
      if (health < 0) health = 0;
      if (health == 0) Self(v::will_kill) = 1;
    } else {
      health = 0;
    }
  }
  HitLog(victimId, blast.shooter, blast.weapon, -1, life, health);
  const Value angle = Round(Angle_Of_Line({blast.x, blast.y, vx, vy}).Real());
  const Value killArr = Call(bi::choose, 0, 1);
  if (!InstanceExists(victim)) return;
  With(victim, [&] {
    SetBuiltin(bv::x, num::Round(vx));
    SetBuiltin(bv::y, num::Round(vy));
  });
  const bool kills = IsSet(Self(v::will_kill));
  Self(v::hit_sound) = Choose_Hit_Sound({Self(v::will_kill), 0});
  const Value deathId = kills ? Death_ID_Generate({victimId}) : Value(0);
  Send_Explosion_Collision_To_All_Clients({blast.shooter, victimId, blast.weapon, angle, health, killArr, deathId});
  Target(victim, v::life) = health;
  Ammo_Decide_Impact_Sound({blast.shooter, victimId, 0});
  if (victimId == rules.me) {
    Target(victim, v::hit) = 1;
    Throw_Player({angle, throwStrength, victim});
  }
  if (kills) {
    CallOtherScript(OTHER_SCRIPT(Handle_Other_Game_Scores_From_Death), {blast.shooter, victimId});
    Set_Death_From_Comp_Name({victimId});
    KillLog(blast.shooter, victimId, blast.weapon);
    if (blast.shooter != victimId) {
      Set_Kills_From_Comp_Name({blast.shooter});
      const Value& me = rules.me;
      if (blast.shooter == me) Add_Info_Text_Frag({Get_Client_Player_Name_From_Name({victimId}), victimId});
      if (victimId == me) Add_Info_Text_Death({Get_Client_Player_Name_From_Name({blast.shooter}), blast.shooter});
    }
    if (InstanceExists(victim)) Player_Death({victim, killArr, 0, 0, blast.weapon, angle, deathId});
    CallOtherScript(OTHER_SCRIPT(Handle_Team_Scores_From_Death), {blast.shooter, victimId});
  }
  if (InstanceExists(victim)) Sound_Play_Player_Sound({victim, Self(v::hit_sound)});
}

// The blast against the player of every registry row.
void HitVictims(const Blast& blast, const Rules& rules) {
  for (int32_t li = 0; li < ListSize(Global(g::cl_comp_name)).Int(); ++li) {
    HitVictim(blast, rules, ListGet(Global(g::cl_instance), li));
  }
}

// The host's work of a pass: every second pass, pickups, players and the
// beach ball.
void HostEffects(const Blast& blast) {
  if (IsSet(Field(v::ex_first_run, blast.row))) {
    SetField(v::ex_first_run, blast.row, 0);
    return;
  }
  const Value own = Field(v::ex_own_explosion, blast.row);
  Check_Explosion_Collision_Ammo_With_Powerup({blast.x, blast.y, Self(v::on_rad), own > -1 ? own : blast.shooter});
  HitVictims(blast, {false, !IsSet(Self(v::suicide_allow)), IsSet(Self(v::friend_fire)), Self(v::computr_name)});
  if (InstanceExists(obj::obj_beachball)) {
    // The ball's position (its body keeps the instance at its physics position).
    Value ballX, ballY;
    bool read = false;
    With(obj::obj_beachball, [&] {
      if (read) return;
      ballX = Builtin(bv::x);
      ballY = Builtin(bv::y);
      read = true;
    });
    CallOtherScript(OTHER_SCRIPT(Collision_Check_Explosion_With_Beachball),
                    {blast.x, blast.y, Angle_Of_Line({blast.x, blast.y, ballX, ballY}), blast.weapon, blast.shooter});
  }
  SetField(v::ex_first_run, blast.row, 1);
}

bool CornerInside(const Blast& blast, int32_t part, int32_t k) {
  return IsSet(
      In_Circle({blast.x, blast.y, Self(v::point_x).At(part, k), Self(v::point_y).At(part, k), Other(v::on_rad)}));
}

// This copy's own ragdoll in the circle: blown apart in the blast's first
// two frames with gore on (where the blast may), else pushed away from the
// centre.
void Ragdolls(const Blast& blast, bool may_blow_apart, const Value& me) {
  if (!(Self(v::on_rad) > 0) || !(CurrentTime() > Self(v::mimic_check).Real() + Self(v::mimic_check_max).Real())) {
    return;
  }
  Self(v::mimic_check) = CurrentTime();
  const bool gore = may_blow_apart && InstanceExists(obj::obj_init_level) &&
                    IsSet(Target(obj::obj_init_level, v::game_gore));
  bool stop = false;
  With(obj::obj_physics_mimic, [&] {
    if (stop || Self(v::my_id) != me) return;
    for (int32_t k = 0; k < 4; ++k) {
      if (!CornerInside(blast, 0, k) && !CornerInside(blast, 1, k)) continue;
      if (blast.imgOn < 2 && gore) {
        Self(v::obliterate) = 1;
        return;
      }
      const Value body = Self(v::o_body);
      if (InstanceExists(body)) {
        With(body, [&] {
          Self(v::weapon_on) = blast.weapon;
          Self(v::throw_angle) = Round(Angle_Of_Line({blast.x, blast.y, Builtin(bv::x), Builtin(bv::y)}).Real());
          Self(v::virgin) = 0;
        });
      }
      stop = true;
      return;
    }
  });
}

}  // namespace

GAME_EVENT(obj_explosion_Create_0) {
  for (v::Instance list : kLists) Self(list) = ListCreate();
  Self(v::iserver) = Global(g::iamserver);
  Self(v::imgs) = Call(bi::sprite_get_number, spr::spr_explosion);
  Self(v::rad1) = kMaxRadius;
  Self(v::rad_step) = kRadiusStep;
  Self(v::mimic_check) = 0;
  Self(v::mimic_check_max) = kRagdollInterval;
  Self(v::computr_name) = Global(g::computer_name);
  Self(v::friend_fire) = Global(g::friendly_fire);
  if (InstanceExists(obj::obj_player)) {
    for (v::Instance field : {v::player_side, v::player_ceil, v::player_floor}) {
      Self(field) = Target(obj::obj_player, field).Get();
    }
  }
  Self(v::suicide_allow) = 0;
  if (InstanceExists(obj::obj_init_level)) Self(v::suicide_allow) = Target(obj::obj_init_level, v::suicide_allow).Get();
}

GAME_EVENT(obj_explosion_Destroy_0) {
  while (ListSize(Self(v::ex_x)).Real() > 0) Explosion_Delete({0});
  for (v::Instance list : kLists) ListDestroy(Self(list));
}

GAME_EVENT(obj_explosion_Draw_0) {
  for (int32_t row = 0; row < ListSize(Self(v::ex_x)).Int(); ++row) {
    const double imgOn = Field(v::ex_img_on, row).Real();
    const Value shooter = Field(v::ex_who_fired, row);
    const Value owner = Get_Instance_From_Comp_Name({shooter});
    if (!(imgOn < Self(v::imgs).Real() - 1)) {
      Explosion_Delete({row});
      --row;
      continue;
    }
    SetField(v::ex_img_on, row, imgOn + 1);
    if (IsSet(Field(v::ex_virgin, row))) {
      Call(bi::audio_play_sound_on, Field(v::ex_emitter, row), snd::snd_explosion, 0, 1);
      SetField(v::ex_virgin, row, 0);
    }
    Grow(row);
    const Blast blast{row, shooter, Field(v::ex_weapon, row), Field(v::ex_x, row), Field(v::ex_y, row), imgOn};
    if (IsSet(Self(v::iserver)) && owner > 0) HostEffects(blast);
    Ragdolls(blast, true, Self(v::computr_name));
    Call(bi::draw_sprite_ext, spr::spr_explosion, imgOn, blast.x, blast.y, 3, 3, Field(v::ex_choose_angle, row), kWhite,
         1 - imgOn / Self(v::imgs).Real());
  }
}

GAME_EVENT(obj_explosion2_Create_0) {
  Audio_Emitter_Create({Builtin(bv::x), Builtin(bv::y)});
  Audio_Emitter_Play({snd::snd_explosion, 0});
  Self(v::imgs) = Call(bi::sprite_get_number, spr::spr_explosion);
  Self(v::img_on) = 0;
  Self(v::rad1) = kMaxRadius;
  Self(v::rad_step) = kRadiusStep;
  Self(v::on_step) = 0;
  Self(v::on_rad) = 0;
  Self(v::first_run) = 1;
  Self(v::choose_angle) = std::floor(Random(360));
  Self(v::mimic_check) = 0;
  Self(v::mimic_check_max) = kRagdollInterval;
}

GAME_EVENT(obj_explosion2_Step_0) {
  // The last frame shown, the blast ends; this Step still runs, at radius 0.
  if (Self(v::img_on).Real() < Self(v::imgs).Real()) {
    Self(v::img_on) = Self(v::img_on).Real() + 1;
    SetBuiltin(bv::image_index, Self(v::img_on));
  } else {
    InstanceDestroy();
  }
  const double step = Self(v::on_step).Real() + 2;
  Self(v::on_step) = step;
  const double radius = NextRadius(step, Self(v::on_rad).Real());
  Self(v::on_rad) = radius;

  const Blast blast{-1, Self(v::who_fired), Self(v::weapon), Builtin(bv::x), Builtin(bv::y), Self(v::img_on).Real()};
  if (IsSet(Global(g::iamserver)) && radius > 0) {
    if (Get_Instance_From_Comp_Name({blast.shooter}).Real() < 1) {
      InstanceDestroy();
      return;
    }
    if (IsSet(Self(v::first_run))) {
      Self(v::first_run) = 0;
    } else {
      Check_Explosion_Collision_Ammo_With_Powerup({blast.x, blast.y, radius, blast.shooter});
      HitVictims(blast, {true, false, IsSet(Global(g::friendly_fire)), Global(g::computer_name)});
      Self(v::first_run) = 1;
    }
  }
  Ragdolls(blast, false, Global(g::computer_name));
}

GAME_EVENT(obj_explosion2_Draw_0) {
  Call(bi::draw_sprite_ext, Builtin(bv::sprite_index), Builtin(bv::image_index), Builtin(bv::x), Builtin(bv::y), 3, 3,
       Self(v::choose_angle), kWhite, 1);
}

GAME_EVENT(obj_explosion2_Destroy_0) { Audio_Emitter_Destroy({}); }

}  // namespace game
