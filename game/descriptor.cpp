#include "game/descriptor.h"

#include "game/combat/match_hooks.h"
#include "game/common/hook.h"
#include "game/explosions/hooks.h"
#include "game/host_messages/hooks.h"
#include "game/hud/console.h"
#include "game/modes/props.h"
#include "game/net_core/level.h"
#include "game/net_core/net_core.h"
#include "game/player/hooks.h"
#include "game/player_registry/registry.h"
#include "game/script_table.h"

namespace {

#define GAME_SCRIPT_ENTRY_(name) {"ksc_Script_" #name, ::game::ksc_Script_##name, nullptr},
#define GAME_EVENT_ENTRY_(name) {"ksc_Object_" #name, nullptr, ::game::ksc_Object_##name},
// The last record only ends the array (a game without code still has one).
ScriptLink g_scripts[] = {GAME_SCRIPT_TABLE(GAME_SCRIPT_ENTRY_, GAME_EVENT_ENTRY_){nullptr, nullptr, nullptr}};

// The match's rules and phases, run by the folders below the match.
void InstallMatchHooks() {
  using namespace game;
  combat::MatchHooks& m = combat::match_hooks;
  m.otherGameScoresFromDeath.Install(HOOKED(Handle_Other_Game_Scores_From_Death));
  m.teamScoresFromDeath.Install(HOOKED(Handle_Team_Scores_From_Death));
  m.countKill.Install(HOOKED(Set_Kills_From_Comp_Name));
  m.updateTeamScore.Install(HOOKED(Update_Team_Score_From_Team));
  m.showTeamLeads.Install(HOOKED(Show_Possible_Team_Leads_Message));
  m.startWarmup.Install(HOOKED(Init_Warmup));
  m.startPlay.Install(HOOKED(Init_Gameplay));
  m.endPlay.Install(HOOKED(End_Gameplay));
  m.restart.Install(HOOKED(Init_Restart));
  m.notEnoughPlayers.Install(HOOKED(Set_Not_Enough_Active_Players));
  m.resetGameType.Install(HOOKED(Reset_Player_Game_Type));
  m.respawnAfterGoal.Install(HOOKED(Reset_Players_And_Respawn_Goal));
  m.addCentreText.Install(HOOKED(Handler_Add_Text));
  m.mapInstalled.Install(HOOKED(Map_Check_Installed));
  m.typeInstalled.Install(HOOKED(Type_Check_Installed));
}

// The game's start-up, run each time the runner binds its code (each run):
// the routines a lower folder calls a higher one through are installed, and
// the level starts afresh.
void StartGame() {
  using namespace game;
  // The network core's notices to the player are console lines.
  net::SetNoticeSink(&hud::ConsoleNotice);
  // A registry made or unmade starts the session's level afresh.
  registry::SetSessionHook(&ResetLevel);
  // A team change hands back a carried tree.
  registry::team_changed.Install(HOOKED(props::ReturnTreeOfCarrier));
  InstallMatchHooks();
  // An explosion pushes the beach ball; a shot makes its projectile; the
  // host plays the taunt it relays.
  explosions::push_ball.Install(HOOKED(Collision_Check_Explosion_With_Beachball));
  player::make_projectile.Install(HOOKED(Ammo_Create));
  host::play_taunt.Install(HOOKED(Taunt_Play));
  ResetLevel();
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
