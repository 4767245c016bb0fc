// The host's reports of the shots and their hits: a projectile striking a
// player, a hit-scan shot, a projectile that ended, and the shots in the two
// forms of 38. Events that only change what the clients see go into the
// per-frame queues (game/combat/event_queues.h); a death goes out at once as a
// reliable message. The host shows its own kill line, since it never receives
// its own messages.
#include "game/combat/scripts.h"
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/common/weapons.h"
#include "game/hud/scripts.h"
#include "game/weapons/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/player_registry/scripts.h"
#include "runner/core/number_builtins.h"

namespace game {

using namespace net;

namespace {

// At least one client besides the host's own row in the registry.
bool AnyClient() { return ListSize(Global(g::cl_comp_name)).Real() - 1 > kTolerance; }

Value Half(const Value& value) { return num::Round(value.Real() * 0.5); }

// The fraction of a degree as its field carries it: in hundredths.
Value Hundredths(const Value& fraction) { return fraction.IsNumber() ? fraction.Real() * 100 : 0.0; }

// 1 unless the facing is negative.
Value FacingFlag() { return Self(v::_facing).Real() < -kTolerance ? 0 : 1; }

// The blood event of the calling instance's hit.
void QueueBlood() {
  Collision_Blood_Add({Self(v::col_id), Self(v::who_fired), Self(v::weapon), FacingFlag(), Self(v::rad),
                       Half(Self(v::circ)), Self(v::_hit_type), Half(Self(v::throw_angle)), Self(v::p_health),
                       Self(v::hit_sound)});
}

// Reliable 48: who killed whom, with what and how the body falls. The three
// death-scene values go in the order the host's own death call takes them
// (Player_Death's kind, head and screen-hit): the random kill flag
// (kill_arr, a bool), the kind of kill (kill_type, 0 to 2, a u8) and the head
// flag (head_type, a bool), so that every client shows the host's death.
void SendFrag() {
  net::ReliableToAll(from_host::Frag{.killer = Whole(Self(v::who_fired)),
                                     .victim = Whole(Self(v::col_id)),
                                     .weapon = Whole(Self(v::weapon)),
                                     .killType = Flag(Self(v::kill_arr)),
                                     .headType = Whole(Self(v::kill_type)),
                                     .screenHit = Flag(Self(v::head_type)),
                                     .halfAngle = Whole(Half(Self(v::throw_angle))),
                                     .deathId = Whole(Self(v::death_id))});
}

// The host's own crossbow after a shot: what it reports (`send_ammo`, the
// rounds left once this one is gone when that is below four) and whether a
// bolt is still loaded, kept in the player's crossbow entry of `weapon_reload`.
void OwnCrossbowRounds() {
  const Value player = Target(obj::obj_init_level, v::local_player).Get();
  if (!player.IsNumber() || !InstanceExists(player)) return;
  const double rounds = Target(player, v::weapon_available_rounds).Get()[weapon::kCrossbow].Real();
  const int loaded = rounds <= 1 + MathEpsilon ? 0 : 1;
  if (rounds < 5 - MathEpsilon) Self(v::send_ammo) = rounds - 1;
  With(player, [&] { Self(v::weapon_reload).Set(weapon::kCrossbow, loaded); });
}

}  // namespace

// A projectile's hit on a player, from the calling instance's variables.
GAME_SCRIPT(Send_Collision_To_All_Clients) {
  const bool kills = IsSet(Self(v::will_kill));
  if (kills) Message_Player_Killed({Self(v::col_id), Self(v::who_fired), Self(v::weapon)});
  if (!AnyClient()) return {};
  Destroy_Ammo_Add(
      {Self(v::ammo_id), num::Round(Builtin(bv::x).Real()), num::Round(Builtin(bv::y).Real()), Self(v::weapon)});
  QueueBlood();
  if (kills) SendFrag();
  return {};
}

// A hit-scan shot that struck a player (argument0: with blood), from the
// calling shot's variables.
GAME_SCRIPT(Send_Fired_And_Collision_To_All_Clients) {
  const bool kills = IsSet(Self(v::will_kill));
  if (kills) Message_Player_Killed({Self(v::col_id), Self(v::who_fired), Self(v::weapon)});
  if (!AnyClient()) return {};
  const Value facing = Self(v::pface) == -1 ? 0 : 1;
  // The arguments in the order of the queued event's variables, which packet
  // 41 writes field by field: shooter, ray start and end, angle, facing,
  // weapon, flames. An order with the facing second, a reload flag where the
  // flames go and the end point's y last would not match the fields the
  // clients read, and no client reads a reload flag from a shot.
  Fired_And_Collision_Add({Self(v::who_fired), Self(v::x1), Self(v::y1), Self(v::x2), Self(v::y2), Self(v::pang1),
                           Self(v::pang2).Real() * 100, facing, Self(v::weapon), Self(v::do_flames)});
  if (!IsSet(args[0])) return {};
  QueueBlood();
  if (kills) SendFrag();
  return {};
}

// (ammo id, weapon, x, y): a projectile that ended, for the clients' copies.
GAME_SCRIPT(Send_Destroy_Ammo) {
  if (!AnyClient()) return {};
  Destroy_Ammo_Add({args[0], num::Round(args[2].Real()), num::Round(args[3].Real()), args[1]});
  return {};
}

// (shooter's computer number): one projectile shot (38) from the calling
// instance's `ammo_id`, `fx`, `fy`, `weapon_reload`, `pweap`, `pang1`,
// `pang2` and `send_ammo`. A shot of the host's own player first works out
// what the clients are told of its crossbow: four rounds, or what is left of
// them after this one, and whether one is still loaded.
GAME_SCRIPT(Send_Fired_To_All_Clients) {
  const Value& shooter = args[0];
  if (Same(shooter, Global(g::computer_name))) {
    Self(v::send_ammo) = 4;
    if (Same(Self(v::pweap), weapon::kCrossbow)) OwnCrossbowRounds();
  }
  if (!AnyClient()) return {};
  net::PlainToAll(from_host::ProjectileFired::Shot{.shooter = Whole(shooter),
                                                   .ammoId = Whole(Self(v::ammo_id)),
                                                   .x = Whole(Self(v::fx)),
                                                   .y = Whole(Self(v::fy)),
                                                   .facing = Flag(Self(v::weapon_reload)),
                                                   .weapon = Whole(Self(v::pweap)),
                                                   .angle = Whole(Self(v::pang1)),
                                                   .hundredths = Whole(Hundredths(Self(v::pang2))),
                                                   .ammo = Whole(Self(v::send_ammo))});
  return {};
}

// (shooter's computer number): the shot in the other form of 38, to every
// client but the shooter.
GAME_SCRIPT(Send_Fired_To_All_Clients_Except_This_One) {
  const Value& shooter = args[0];
  if (!AnyClient()) return {};
  net::PlainToAllExcept(shooter,
                        from_host::ProjectileFired::OtherForm{.shooter = Whole(shooter),
                                                              .ammoId = Whole(Self(v::ammo_id)),
                                                              .x = Whole(Self(v::fx)),
                                                              .y = Whole(Self(v::fy)),
                                                              .reload = Whole(Self(v::weapon_reload)),
                                                              .weapon = Whole(Self(v::pweap)),
                                                              .angle = Whole(Self(v::pang1)),
                                                              .hundredths = Whole(Hundredths(Self(v::pang2)))});
  return {};
}

// A projectile's hit (39) or kill (40) as seven fields from the calling
// instance, which stands where the projectile struck; a kill also goes to
// the host's console.
GAME_SCRIPT(Network_Collision_Code) {
  SetBuiltin(bv::x, num::Round(Builtin(bv::x).Real()));
  SetBuiltin(bv::y, num::Round(Builtin(bv::y).Real()));
  const bool kills = IsSet(Self(v::will_kill));
  if (kills) {
    Self(v::firing_player) = Get_Client_Player_Name_From_Name({Self(v::who_fired)});
    Self(v::hit_player) = Get_Client_Player_Name_From_Name({Self(v::col_id)});
    const Value weapon = Self(v::text);
    Self(v::message) = Same(Self(v::col_id), Self(v::who_fired))
                           ? Self(v::hit_player) + " was killed by their own " + weapon + "!"
                           : Self(v::hit_player) + " was killed by " + Self(v::firing_player) + "'s " + weapon + "!";
  }
  // 39 and 40 carry the same fields.
  const from_host::ProjectileHit hit{.ammoId = Whole(Self(v::ammo_id)),
                                     .x = Whole(Builtin(bv::x)),
                                     .y = Whole(Builtin(bv::y)),
                                     .victim = Whole(Self(v::col_id)),
                                     .shooter = Whole(Self(v::who_fired)),
                                     .health = Whole(Self(v::p_health)),
                                     .weapon = Whole(Self(v::weapon))};
  if (kills) {
    net::PlainToAll(
        from_host::ProjectileKill{hit.ammoId, hit.x, hit.y, hit.victim, hit.shooter, hit.health, hit.weapon});
  } else {
    net::PlainToAll(hit);
  }
  if (kills) Console_Add_Text({Self(v::message)});
  return {};
}

}  // namespace game
