// The host's player states on a client: the per-step stream of every player
// (137), one player's full or short state (36, 92, 63), every player's
// coordinates (139) and respawns (43, 148). States are applied as received,
// with no smoothing. A stream is read whole before anything is applied; an
// entry that names a weapon the game does not have is skipped and the next
// one still applied.
#include <optional>
#include <vector>

#include "game/client_messages/client.h"
#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/common/weapons.h"
#include "game/death/scripts.h"
#include "game/net_core/message_types.h"
#include "game/net_core/net_core.h"
#include "game/net_core/send.h"
#include "game/player_registry/scripts.h"
#include "game/weapons/scripts.h"

namespace game::client {

namespace {

bool InHand(const Value& weapon) { return weapon >= weapon::kSnowballGun && weapon <= weapon::kZuvidIrav; }
bool Projectile(const Value& weapon) {
  return SameNumber(weapon, weapon::kSnowballGun) || (weapon >= weapon::kRocketLauncher && weapon <= weapon::kCrossbow);
}
Value Facing(const Value& flag) { return IsSet(flag) ? Value(1) : Value(-1); }
Value Angle(const Value& whole, const Value& hundredths) { return whole.Real() + hundredths.Real() / 100; }

bool Own(const Value& computer) { return SameNumber(computer, Self(v::icomputer)); }

// The player's instance; a player the registry lists but this copy has no
// instance of yet is created (at the given point, with the spawn sound when
// asked). An unlisted number asks the host for its client list and gets
// nothing, so a stream about strangers never fills the room with players.
Value Instance(const Value& computer, const Value& x, const Value& y, bool sound) {
  Value player = Get_Instance_From_Comp_Name({computer});
  if (player > 0 && InstanceExists(player)) return player;
  if (!IsSet(Get_Client_Exists({computer}))) {
    net::PlainToHost(net::from_client::EmergencyUpdate{});
    return 0;
  }
  player = Create_Network_Player({computer, x, y});
  if (sound) With(player, [] { Audio_Emitter_Play({snd::snd_spawn, 0}); });
  return player;
}

// The state fields every full and short state carries.
struct Look {
  Value facing, sprite, weapon, angle, dead;
};

void ApplyLook(const Value& player, const Look& look) {
  Target(player, v::player_sprite_facing) = look.facing;
  Target(player, v::player_sprite_on) = look.sprite;
  Target(player, v::pweap_on) = look.weapon;
  Target(player, v::angle_of_line) = look.angle;
  Target(player, v::iamdead) = look.dead;
}

void MoveTo(const Value& player, const Value& x, const Value& y) {
  With(player, [&] {
    SetBuiltin(bv::x, x);
    SetBuiltin(bv::y, y);
  });
}

// One entry of the stream.
struct Entry {
  Value computer;
  bool full = false;
  Value x, y;
  Look look;
  Value sound;
  bool fired = false;  // a projectile shot to replay
  Value ammoId, fx, fy, ammo, tempId;
  bool valid = true;
};

// Reads one entry; false when the datagram ends inside it.
bool ReadEntry(const Incoming& in, Entry* e) {
  namespace Stream = net::from_host::FrameStateFull;
  Stream::Head head;
  if (!net::ReadPart(in, &head)) return false;
  e->computer = head.computer;
  e->full = head.full;
  if (!e->full) {
    Stream::Look f;
    if (!net::ReadPart(in, &f)) return false;
    e->look = {Facing(f.facing), f.frame, f.weapon, Angle(f.angle, f.hundredths), f.dead};
    e->valid = InHand(f.weapon);
    return true;
  }
  Stream::Full f;
  if (!net::ReadPart(in, &f)) return false;
  e->x = f.x;
  e->y = f.y;
  e->look = {Facing(f.facing), f.frame, f.weapon, Angle(f.angle, f.hundredths), f.dead};
  e->sound = f.sound;
  e->valid = InHand(f.weapon);
  if (!f.fired) return true;
  Stream::ShotKind kind;
  Stream::Projectile shot;
  if (!net::ReadPart(in, &kind)) return false;
  if (kind.instant) return true;  // a hit-scan shot: nothing to replay
  if (!net::ReadPart(in, &shot)) return false;
  e->fired = true;
  e->ammoId = shot.ammoId;
  e->fx = shot.x;
  e->fy = shot.y;
  e->ammo = shot.ammo;
  e->tempId = shot.tempId;
  if (!Projectile(f.weapon)) e->valid = false;
  return true;
}

void ApplyShot(const Entry& e, const Value& player) {
  const int weapon = e.look.weapon.Int();
  if (!Own(e.computer)) {
    if (weapon == weapon::kCrossbow) {
      With(player, [&] {
        Self(v::weapon_available_rounds).Set(4, e.ammo);
        Self(v::weapon_image_on).Set(4, 1);
        Self(v::weapon_reload).Set(4, e.ammo > MathEpsilon ? 1 : 0);
      });
    }
    Ammo_Create({e.fx, e.fy, e.look.angle, e.look.facing, e.look.weapon, e.ammoId, player, e.computer, -1});
    Call(bi::show_debug_message,
         "replayed the shot of client " + e.computer.Text() + " weapon " + e.look.weapon.Text());
  } else if (InstanceExists(obj::obj_global_ammo)) {
    // The host's echo of this copy's own shot: the projectile made when it
    // fired takes the host's id.
    With(obj::obj_global_ammo, [&] {
      const Value at = Call(bi::ds_list_find_index, Self(v::am_temp_id), e.tempId);
      if (at > -1) Call(bi::ds_list_replace, Self(v::am_id), at, e.ammoId);
    });
  }
  Target(player, v::backfire_back) = 1;
  Target(player, v::backfire) = 1;
  if (!Own(e.computer)) return;
  With(player, [&] {
    const Value recoil = SameNumber(e.look.facing, 1) ? Value(e.look.angle.Real() - 180) : e.look.angle;
    Throw_Player({recoil, Self(v::weapon_kickback)[weapon], player});
    if (!IsSet(Self(v::weapon_unlimited)[weapon])) {
      Self(v::weapon_available_rounds).Set(weapon, Self(v::weapon_available_rounds)[weapon] - 1);
    }
  });
}

void ApplyEntry(const Entry& e) {
  if (!e.valid) return;
  if (!e.full) {
    if (Own(e.computer)) return;
    const Value player = Instance(e.computer, -300, -300, false);
    if (player > 0) ApplyLook(player, e.look);
    return;
  }
  const Value player = Instance(e.computer, e.x, e.y, true);
  if (!(player > 0)) return;
  if (!Own(e.computer)) {
    Sound_Play_Player_Sound({player, e.sound});
    MoveTo(player, e.x, e.y);
    ApplyLook(player, e.look);
  }
  if (e.fired) ApplyShot(e, player);
}

// 36 and 92: one player's full state, 92 with its health.
template <class State>
void FullState(const State& m) {
  if (IsSet(Get_Player_Dead({m.computer}))) return;
  const Value player = Instance(m.computer, m.x, m.y, true);
  if (!(player > 0)) return;
  Sound_Play_Player_Sound({player, m.sound});
  MoveTo(player, m.x, m.y);
  ApplyLook(player, {Facing(m.facing), m.frame, m.weapon, Angle(m.angle, m.hundredths), m.dead});
  if constexpr (requires { m.life; }) Target(player, v::life) = m.life;
}

}  // namespace

// 137: the host's picture of every player in this step.
void PlayerStream(const Incoming& in) {
  net::from_host::FrameStateFull::Count count;
  if (!net::ReadPart(in, &count)) return;
  std::vector<Entry> entries(static_cast<size_t>(count.count));
  for (Entry& e : entries) {
    if (!ReadEntry(in, &e)) return;
  }
  for (const Entry& e : entries) ApplyEntry(e);
}

void PlayerState(const Incoming&, const net::from_host::PlayerState& m) { FullState(m); }
void OtherPlayerState(const Incoming&, const net::from_host::OtherPlayerState& m) { FullState(m); }

// 63: one player's state without position and sound.
void MinimalState(const Incoming&, const net::from_host::MinimalState& m) {
  if (IsSet(Get_Player_Dead({m.computer}))) return;
  const Value player = Instance(m.computer, -300, -300, false);
  if (player > 0) ApplyLook(player, {Facing(m.facing), m.frame, m.weapon, Angle(m.angle, m.hundredths), m.dead});
}

// 139: every other player's position, dead flag and health.
void OthersCoordinates(const Incoming& in) {
  net::from_host::OthersCoordinates::Count count;
  if (!net::ReadPart(in, &count)) return;
  std::vector<net::from_host::OthersCoordinates::Entry> entries;
  if (!net::ReadParts(in, count.count, &entries)) return;
  for (const net::from_host::OthersCoordinates::Entry& e : entries) {
    if (Own(e.computer)) continue;
    const Value player = Instance(e.computer, e.x, e.y, true);
    if (!(player > 0)) continue;
    Target(player, v::iamdead) = e.dead;
    Target(player, v::life) = e.life;
    MoveTo(player, e.x, e.y);
  }
}

// 43 and 148: a player back in play at a point; 148 refills life only when
// the player was dead.
void Respawned(int32_t computer, int32_t x, int32_t y, bool refill) {
  InstanceCreate(x, y, obj::obj_respawn_effect);
  const Value player = Instance(computer, x, y, false);
  if (!(player > 0)) return;
  MoveTo(player, x, y);
  if (refill) Target(player, v::life) = 100;
  Target(player, v::diesequence) = 0;
  Target(player, v::iamdead) = 0;
  With(player, [] { Audio_Emitter_Play({snd::snd_spawn, 0}); });
}

void PlayerRespawn(const Incoming&, const net::from_host::Respawn& m) { Respawned(m.player, m.x, m.y, true); }
void PlayerRespawnRevive(const Incoming&, const net::from_host::RespawnRevive& m) {
  Respawned(m.player, m.x, m.y, m.revive);
}

}  // namespace game::client
