// Starts a map room of the game package the way a match does, for the
// benchmarks of the game's hot paths: the game's code bound to the package,
// the lobby's roster lists and set-up in place (the room's controller builds
// its match from them in its Create event), and the collision grid built.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/core_tables.h"
#include "game/collision/scripts.h"
#include "game/descriptor.h"
#include "game/player_registry/scripts.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/shell/command_line.h"
#include "runner/app/modules.h"
#include "runner/package/package.h"
#include "runner/shell/run_state.h"
#include "runner/app/lifecycle.h"
#include "runner/world/game.h"
#include "runner/world/instance.h"
#include "runner/world/object_base.h"
#include "runner/world/room.h"
#include "runner/world/world.h"
#include "runner/world/world_lifetime.h"

namespace bench_game {

// The game's code bound to the package and its globals made, with no room
// running yet; aborts when the package cannot be loaded or bound, since no
// figure would mean anything then.
inline void LoadGame() {
  using namespace game;
  g_Options.noErrorForm = true;
  Runner_InstallModules();
  Variable_BuiltIn_Init();
  InitKSCFunctions();
  package::LoadResult r = package::LoadPackageFile(VELMORANT_GAME_PACKAGE);
  if (!r.ok()) std::abort();
  static package::Package pkg(std::move(*r.package));
  std::vector<std::string> errors;
  if (!Code_BindLinks(Game_CodeDescriptor(), &errors)) std::abort();
  EditCoreHost([](CoreHostInterface& h) { h.instances = World_InstanceDirectory(); });
  if (!World_LoadGame(pkg.game())) std::abort();
  Variable_Global_SetObject(VXObjectBase::Allocate(kSlotCount, KIND_UNSET));
}

// The lobby's roster lists and match set-up as a fresh lobby leaves them:
// no rows yet, every set-up entry at its first choice, the sound on.
inline void ResetLobby() {
  using namespace game;
  Client_Lists({});
  Global(g::volume_sfx) = 1;
  Global(g::volume_music) = 1;
  Global(g::global_emitter_music) = Call(bi::audio_emitter_create);
  for (g::Global setup : {g::s_gtype, g::s_gtime, g::s_gvict, g::s_gplay, g::s_gmaps, g::s_gwarm, g::s_gfriendly,
                          g::s_gcrazy, g::s_grockets, g::s_gweather, g::s_gtaunts, g::s_gtaunt_num, g::s_ggore}) {
    Global(setup) = 0;
  }
}

// The game loaded and its lobby fresh.
inline void OpenLobby() {
  LoadGame();
  ResetLobby();
}

// Starts a map room as the runner does on the lobby's room change: the
// room's controller builds the match from the lobby's lists in its Create
// event.
inline void EnterMapRoom(int32_t room) {
  g_Run.running = true;
  g_Run.newRoom = kNewRoomNone;
  if (g_WorldGame.room != nullptr) EndRoom(false);
  StartRoom(room, true);
  if (g_WorldGame.room == nullptr) std::abort();
}

// Returns a scratch instance of the running map room.
inline CInstance* StartMapRoom(int32_t room) {
  using namespace game;
  OpenLobby();
  EnterMapRoom(room);
  CInstance* self = g_WorldGame.room->AddInstance(0, 0, -1);
  detail::Scope scope(self, self);
  Global(g::divider) = 32;
  Global(g::collision_array).Set(0, 0);
  Get_Map_Collision_Data({-15});
  return self;
}

}  // namespace bench_game
