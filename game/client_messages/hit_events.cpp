// The host's per-frame hit batches on a client: projectiles removed from
// play (47), hits on players (49) and explosion hits a victim survives (145).
// Every entry is read whole; one naming an unknown player or a weapon the
// game does not have is skipped, and the next entry is still applied.
#include "game/client_messages/client.h"
#include "game/combat/match_hooks.h"
#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/common/rule_log.h"
#include "game/common/weapons.h"
#include "game/death/scripts.h"
#include "game/explosions/scripts.h"
#include "game/hud/other_scripts.h"
#include "game/hud/scripts.h"
#include "game/ragdoll_effects/scripts.h"
#include "game/weapons/scripts.h"
#include "game/player_registry/scripts.h"

namespace game::client {

namespace {

constexpr int kNoBlood = 111;

// The per-weapon tables hold the six guns only.
bool Gun(const Value& weapon) { return weapon >= weapon::kSnowballGun && weapon <= weapon::kZuvidIrav; }
// A weapon a hit may name: the six guns, the mine and the bauble bomb (a game rule).
bool DamageWeapon(const Value& weapon) {
  return Gun(weapon) || weapon == weapon::kMine || weapon == weapon::kBaubleBomb;
}

// The player instance of a computer number, 0 when none.
Value PlayerOf(const Value& computer) {
  const Value player = Get_Instance_From_Comp_Name({computer});
  return player > 0 && InstanceExists(player) ? player : Value(0);
}

Value TableEntry(const Value& player, v::Instance table, const Value& weapon) {
  if (!Gun(weapon)) return 0;
  Value out;
  With(player, [&] { out = Self(table)[weapon.Int()]; });
  return out;
}

// Health only ever goes down here; the victim's own copy is pushed.
void ApplyHit(const Value& player, const Value& victim, const Value& health, const Value& angle,
              const Value& strength) {
  if (health < Target(player, v::life).Get()) Target(player, v::life) = health;
  if (victim == Global(g::computer_name)) {
    Target(player, v::hit) = 1;
    Throw_Player({angle, strength, player});
  }
}

// The counts and feed lines of a death the host reports.
void CountDeath(const Value& victim, const Value& killer, const Value& weapon) {
  Set_Death_From_Comp_Name({victim});
  KillLog(killer, victim, weapon);
  if (killer != victim) {
    combat::match_hooks.countKill({killer});
    const Value me = Global(g::computer_name);
    if (killer == me) Add_Info_Text_Frag({Get_Client_Player_Name_From_Name({victim}), victim});
    if (victim == me) Add_Info_Text_Death({Get_Client_Player_Name_From_Name({killer}), killer});
  }
  Message_Player_Killed({victim, killer, weapon});
}

}  // namespace

// 48: (killer, victim, weapon, kill flag, kill kind, head flag, half
// direction, death id). A victim whose death scene has run already is left.
void Frag(const Incoming&, const net::from_host::Frag& m) {
  const Value &killer = m.killer, &victim = m.victim, &weapon = m.weapon;
  const Value player = PlayerOf(victim);
  if (!(player > 0) || IsSet(Target(player, v::diddeathscene).Get())) return;
  CountDeath(victim, killer, weapon);
  Player_Death({player, m.killType, m.headType, m.screenHit, weapon, m.halfAngle * 2, m.deathId});
}

// 65: (victim, killer, weapon, half direction, life left, kill flag, sound,
// death id): an explosion's killing hit.
void ExplosionFrag(const Incoming&, const net::from_host::ExplosionFrag& m) {
  const Value &victim = m.victim, &killer = m.killer, &weapon = m.weapon, &health = m.health;
  const Value player = PlayerOf(victim);
  if (!(player > 0)) return;
  const Value angle = m.halfAngle * 2;
  HitLog(victim, killer, weapon, -1, Target(player, v::life).Get(), health);
  ApplyHit(player, victim, health, angle, TableEntry(player, v::weapon_explosion_throw, weapon));
  if (!(health > 0)) {
    CountDeath(victim, killer, weapon);
    Player_Death({player, m.killType, 0, 0, weapon, angle, m.deathId});
  }
  Sound_Play_Player_Sound({player, m.sound});
}

// 47: (id, x, y, weapon) entries. A rocket this copy no longer has explodes
// where the host says.
void AmmoDestroyed(const Incoming& in) {
  net::from_host::AmmoDestroy::Count count;
  std::vector<net::from_host::AmmoDestroy::Entry> entries;
  if (!net::ReadPart(in, &count) || !net::ReadParts(in, count.count, &entries)) return;
  for (const net::from_host::AmmoDestroy::Entry& e : entries) {
    if (!DamageWeapon(e.weapon)) continue;
    const Value found = Ammo_Kill_By_ID({e.ammoId});
    if (!IsSet(found) && e.weapon == weapon::kRocketLauncher) Explosion_Create({e.x, e.y, e.ammoId, -1, e.weapon, -1});
  }
}

// 49: hits on players, with blood, health, push and sounds.
void BloodHits(const Incoming& in) {
  net::from_host::FrameEvents::Count count;
  std::vector<net::from_host::FrameEvents::Hit> entries;
  if (!net::ReadPart(in, &count) || !net::ReadParts(in, count.count, &entries)) return;
  for (const net::from_host::FrameEvents::Hit& e : entries) {
    const Value victim = e.victim, shooter = e.shooter, weapon = e.weapon, zone = e.zone, health = e.health;
    const Value sound = e.sound;
    if (!DamageWeapon(weapon)) continue;
    const Value facing = e.facing ? 1 : -1, circ = e.halfCirc * 2, angle = e.halfAngle * 2;
    const Value player = PlayerOf(victim);
    if (!(player > 0)) continue;
    const bool gore = InstanceExists(obj::obj_init_level) && IsSet(Target(obj::obj_init_level, v::game_gore).Get());
    if (zone != kNoBlood && gore) {
      hud::CallOtherScript(OTHER_SCRIPT(Create_Blood_Spurt),
                           {e.blood, circ, zone, facing, player, TableEntry(player, v::weapon_hit_blood, weapon)});
    }
    if (weapon == weapon::kZuvidIrav) Hit_By_Electric({player});
    HitLog(victim, shooter, weapon, zone, Target(player, v::life).Get(), health);
    ApplyHit(player, victim, health, angle, TableEntry(player, v::weapon_hit_throw, weapon));
    Sound_Play_Player_Sound({player, sound});
    Ammo_Decide_Impact_Sound({shooter, victim, zone});
  }
}

// 145: explosion hits the victim survives.
void ExplosionHits(const Incoming& in) {
  net::from_host::FrameEventsFull::Count count;
  std::vector<net::from_host::FrameEventsFull::Hit> entries;
  if (!net::ReadPart(in, &count) || !net::ReadParts(in, count.count, &entries)) return;
  for (const net::from_host::FrameEventsFull::Hit& e : entries) {
    const Value victim = e.victim, weapon = e.weapon;
    if (!DamageWeapon(weapon)) continue;
    const Value player = PlayerOf(victim);
    if (!(player > 0)) continue;
    HitLog(victim, e.shooter, weapon, -1, Target(player, v::life).Get(), e.health);
    ApplyHit(player, victim, e.health, e.halfAngle * 2, TableEntry(player, v::weapon_explosion_throw, weapon));
    Sound_Play_Player_Sound({player, e.sound});
  }
}

}  // namespace game::client
