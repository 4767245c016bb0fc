// Putting players back on the map: the full reset of a player (after a
// death, at a new phase) and the reset after a goal, which only moves a
// living player. Each copy respawns its own player and announces it
// reliably: the host to every client, a client to its host.
#include "game/death/scripts.h"
#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/common/rule_log.h"
#include "game/common/weapons.h"
#include "game/match/scripts.h"
#include "game/net_core/message_types.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"

namespace game {
namespace {

using namespace net;

// 43 (or 148 with the dead flag) for the running player at its respawn
// point. The host names the player; a client names itself.
void Announce(const Value* dead) {
  const bool host = IsSet(Global(g::iamserver));
  const Value who = host ? Self(v::my_id).Get() : Global(g::computer_name).Get();
  const Value x = Self(v::resp_x), y = Self(v::resp_y);
  RespawnLog(who, x, y);
  const int32_t player = Whole(who), wx = Whole(x), wy = Whole(y);
  if (dead) {
    const bool revive = Flag(*dead);
    if (host) {
      ReliableToAll(from_host::RespawnRevive{.player = player, .x = wx, .y = wy, .revive = revive});
    } else {
      ReliableToHost(from_client::RespawnRevive{.player = player, .x = wx, .y = wy, .revive = revive});
    }
  } else if (host) {
    ReliableToAll(from_host::Respawn{.player = player, .x = wx, .y = wy});
  } else {
    ReliableToHost(from_client::Respawn{.player = player, .x = wx, .y = wy});
  }
}

void MoveToPoint() {
  InstanceCreate(Self(v::resp_x).Get().Real(), Self(v::resp_y).Get().Real(), obj::obj_respawn_effect);
}

void StartingWeapons() {
  Self(v::pweap_on) = 0;
  Self(v::player_weapon_on) = 0;
  if (!IsSet(Self(v::weapon_unlimited)[1])) Self(v::player_weapons) = 1;
}

void StartingAmmunition() {
  const Value player = Builtin(bv::id);
  Ammo_Wipe({player});
  const bool rockets = InstanceExists(obj::obj_init_level) && IsSet(Target(obj::obj_init_level, v::game_rockets).Get());
  Add_Weapon_Or_Ammo({player, rockets ? weapon::kRocketLauncher : weapon::kSnowballGun});
}

// The running player, its respawn point chosen, back in play.
void FullReset() {
  Announce(nullptr);
  MoveToPoint();
  Self(v::life) = 100;
  SetBuiltin(bv::x, Self(v::resp_x));
  SetBuiltin(bv::y, Self(v::resp_y));
  StartingWeapons();
  Self(v::diesequence) = 0;
  Self(v::iamdead) = 0;
  StartingAmmunition();
  Audio_Emitter_Play({snd::snd_spawn, 0});
}

bool IsLocal() { return Same(Self(v::my_id), Global(g::computer_name)); }

}  // namespace

GAME_SCRIPT(Reset_Players_And_Respawn) {
  With(obj::obj_player, [] {
    if (!IsLocal()) return;
    Respawn_Choose_Point({Self(v::my_id)});
    FullReset();
  });
  return {};
}

// (player)
GAME_SCRIPT(Reset_Specific_Player_And_Respawn) {
  With(args[0], [] {
    Respawn_Choose_Point({Self(v::my_id)});
    FullReset();
  });
  return {};
}

// (player, x, y)
GAME_SCRIPT(Reset_Player_And_Respawn_At) {
  const Value x = args[1], y = args[2];
  With(args[0], [&] {
    Self(v::resp_x) = x;
    Self(v::resp_y) = y;
    FullReset();
  });
  return {};
}

GAME_SCRIPT(Reset_Players_And_Respawn_Goal) {
  With(obj::obj_player_death, [] { InstanceDestroy(); });
  With(obj::obj_score_board, [] { InstanceDestroy(); });
  With(obj::obj_player, [] {
    if (!IsLocal()) return;
    Respawn_Choose_Point({Self(v::my_id)});
    const Value dead = IsSet(Self(v::iamdead)) ? 1 : 0;
    Announce(&dead);
    MoveToPoint();
    SetBuiltin(bv::x, Self(v::resp_x));
    SetBuiltin(bv::y, Self(v::resp_y));
    if (IsSet(dead)) {
      Self(v::life) = 100;
      StartingWeapons();
    }
    Self(v::diesequence) = 0;
    Self(v::iamdead) = 0;
    if (IsSet(dead)) StartingAmmunition();
    Audio_Emitter_Play({snd::snd_spawn, 0});
  });
  return {};
}

}  // namespace game
