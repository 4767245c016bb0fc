// The match's rules and phases (game/match) that the folders below the match
// run: what a death scores (explosions, weapons), the game types' texts,
// resets and team scores (modes), the phases and set-up checks a client's
// handlers apply (client_messages) and the score board's restart (hud); they
// are kept here, below the lowest of those folders. The match installs its
// scripts at the game's start-up (StartGame in game/descriptor.cpp); each
// hook runs its script with the caller's self and other and the same
// arguments.
#pragma once

#include "game/common/hook.h"

namespace game::combat {

struct MatchHooks {
  // Scores: (shooter, victim) for the two rules of a death.
  ScriptHook otherGameScoresFromDeath{"the game type's scores of a death"};
  ScriptHook teamScoresFromDeath{"the team scores of a death"};
  ScriptHook countKill{"the kill count of a player's computer number"};
  ScriptHook updateTeamScore{"the update of a team's score"};
  ScriptHook showTeamLeads{"the message of the team in the lead"};
  // Phases.
  ScriptHook startWarmup{"the warm-up's start"};
  ScriptHook startPlay{"the play phase's start"};
  ScriptHook endPlay{"the play phase's end"};
  ScriptHook restart{"the match's restart"};
  ScriptHook notEnoughPlayers{"the pause of a game type without enough players"};
  ScriptHook resetGameType{"the reset of every player's game type state"};
  ScriptHook respawnAfterGoal{"the players' respawn after a goal"};
  ScriptHook addCentreText{"the match's centre texts"};
  // Set-up: 1 when a map or a game type of that name is installed.
  ScriptHook mapInstalled{"the installed-map check"};
  ScriptHook typeInstalled{"the installed-game-type check"};
};

inline MatchHooks match_hooks;

}  // namespace game::combat
