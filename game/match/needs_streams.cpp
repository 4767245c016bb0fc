// The parts of the player streams the match flow needs before the streams
// land: the leave stage of the controller's step and the full reset of the
// local player at a phase change (without the respawn announcement to the
// other copies). The host's step packets and the local player's report are
// empty here.
#include "assets/resource_ids.h"
#include "game/combat/scripts.h"
#include "game/match/needs_streams.h"
#include "game/match/scripts.h"

namespace game {
namespace {

namespace obj = velmorant::res::object;
namespace snd = velmorant::res::sound;

constexpr int kSnowballGun = 0;
constexpr int kRocketLauncher = 2;

// Destroys every instance of the room but the controller and the console.
void ClearRoom() {
  const Value me = Builtin(bv::id);
  Value console = -1;
  With(obj::obj_console, [&console] {
    if (console == -1) console = Builtin(bv::id);
  });
  With(-3 /* all */, [&me, &console] {
    const Value id = Builtin(bv::id);
    if (id != me && id != console) InstanceDestroy();
  });
}

void OpenDialog(int object) {
  const int32_t dialog = InstanceCreate(0, 0, object);
  Target(dialog, v::parent) = Builtin(bv::id);
}

// The full reset of one player, as self.
void ResetPlayer() {
  Respawn_Choose_Point({Self(v::my_id)});
  InstanceCreate(Self(v::resp_x).Real(), Self(v::resp_y).Real(), obj::obj_respawn_effect);
  Self(v::life) = 100;
  SetBuiltin(bv::x, Self(v::resp_x));
  SetBuiltin(bv::y, Self(v::resp_y));
  Self(v::pweap_on) = 0;
  Self(v::player_weapon_on) = 0;
  if (!(Self(v::weapon_unlimited)[1] > 0.5)) Self(v::player_weapons) = 1;
  Self(v::diesequence) = 0;
  Self(v::iamdead) = 0;
  const Value me = Builtin(bv::id);
  Ammo_Wipe({me});
  const bool rockets = Target(obj::obj_init_level, v::game_rockets) > 0.5;
  Add_Weapon_Or_Ammo({me, rockets ? kRocketLauncher : kSnowballGun});
  Audio_Emitter_Play({snd::snd_spawn, 0});
}

}  // namespace

namespace match {

void HostStepPackets() {}
void LocalPlayerStage() {}

bool LeaveStage() {
  const bool killing = Self(v::kill) > 0.5;
  if (Self(v::kicked) > 0 && !killing && !InstanceExists(obj::obj_kicked)) {
    const int32_t dialog = InstanceCreate(0, 0, obj::obj_kicked);
    Target(dialog, v::parent) = Builtin(bv::id);
    Target(dialog, v::reason) = Self(v::kicked);
  }
  if (Self(v::banned) > 0 && !killing && !InstanceExists(obj::obj_banned)) OpenDialog(obj::obj_banned);
  if (Self(v::host_left) > 0.5 && !killing && !InstanceExists(obj::obj_host_left)) OpenDialog(obj::obj_host_left);
  if (Self(v::map_unavailable) > 0.5 && !killing && !InstanceExists(obj::obj_map_unavailable)) {
    const int32_t dialog = InstanceCreate(0, 0, obj::obj_map_unavailable);
    Target(dialog, v::parent) = Builtin(bv::id);
    Target(dialog, v::map_string) = Self(v::map_unavailable_string);
  }
  if (Self(v::map_change_init) > 0.5) {
    ClearRoom();
    Self(v::kill) = 1;
    Global(g::s_gtype) = Self(v::map_change_type);
    Global(g::s_gmaps) = Self(v::map_change_map);
    InstanceDestroy();
    return true;
  }
  if (Self(v::kill) > 0.5) {
    ClearRoom();
    InstanceDestroy();
    return true;
  }
  return false;
}

}  // namespace match

GAME_SCRIPT(Reset_Players_And_Respawn) {
  const Value me = Global(g::computer_name);
  With(obj::obj_player, [&me] {
    if (Self(v::my_id) == me) ResetPlayer();
  });
  return {};
}

// (player instance)
GAME_SCRIPT(Reset_Specific_Player_And_Respawn) {
  With(args[0], [] { ResetPlayer(); });
  return {};
}

}  // namespace game
