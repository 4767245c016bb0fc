#include "game/descriptor.h"

#include "game/hud/console.h"
#include "game/net_core/level.h"
#include "game/net_core/net_core.h"
#include "game/player_registry/registry.h"
#include "game/script_table.h"

namespace {

#define GAME_SCRIPT_ENTRY_(name) {"ksc_Script_" #name, ::game::ksc_Script_##name, nullptr},
#define GAME_EVENT_ENTRY_(name) {"ksc_Object_" #name, nullptr, ::game::ksc_Object_##name},
// The last record only ends the array (a game without code still has one).
ScriptLink g_scripts[] = {GAME_SCRIPT_TABLE(GAME_SCRIPT_ENTRY_, GAME_EVENT_ENTRY_){nullptr, nullptr, nullptr}};

// The game's start-up, run each time the runner binds its code (each run):
// the routines a lower folder calls a higher one through are installed, and
// the level starts afresh.
void StartGame() {
  // The network core's notices to the player are console lines.
  game::net::SetNoticeSink(&game::hud::ConsoleNotice);
  // A registry made or unmade starts the session's level afresh.
  game::registry::SetSessionHook(&game::ResetLevel);
  game::ResetLevel();
}

CodeLinkDescriptor g_descriptor{nullptr,
                                0,
                                game::kGlobalCount,
                                game::kSlotCount,
                                static_cast<int32_t>(std::size(g_scripts)) - 1,
                                game::VarLinkTable(),
                                game::FuncLinkTable(),
                                g_scripts,
                                StartGame};

}  // namespace

CodeLinkDescriptor* Game_CodeDescriptor() { return &g_descriptor; }
