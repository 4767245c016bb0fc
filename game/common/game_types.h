// The game types a host can choose, numbered as the set-up form lists them
// and as set-up messages carry them.
#pragma once

#include "game/common/value.h"

namespace game::game_type {

inline constexpr int kFreeForAll = 1;
inline constexpr int kTeamDeathMatch = 2;
inline constexpr int kTrees = 3;   // two teams decorate their trees
inline constexpr int kTurkey = 4;  // one holder at a time, who wins by staying alive
inline constexpr int kBauble = 5;  // a carrier passes the bauble on before it goes off
inline constexpr int kMincePie = 6;
inline constexpr int kBeachBall = 7;  // two teams and a ball
inline constexpr int kLast = kBeachBall;

// Types played in two teams.
inline bool IsTeam(const Value& type) { return type == kTeamDeathMatch || type == kTrees || type == kBeachBall; }

// The last entry of the set-up form's player-limit row (2, 4, 6, 8, 10
// players); set-up messages and server descriptions carry the entry.
inline constexpr int kLastPlayerLimit = 4;

// Types won by holding or carrying something rather than by kills.
inline bool IsHolderGame(const Value& type) { return type == kTurkey || type == kBauble; }

}  // namespace game::game_type
