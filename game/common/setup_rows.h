// The rows of the match set-up tables (`setup_lists`, `list_default`, ...),
// numbered from 1 as the set-up screens and the set-up messages address them.
#pragma once

namespace game::setup_row {

inline constexpr int kConnection = 1;
inline constexpr int kGameType = 2;
inline constexpr int kMatchLength = 3;  // minutes
inline constexpr int kVictories = 4;
inline constexpr int kPlayers = 5;  // the player limit
inline constexpr int kMap = 6;
inline constexpr int kWarmup = 7;  // seconds
inline constexpr int kFriendlyFire = 8;
inline constexpr int kCrazyRockets = 9;
inline constexpr int kRocketsOnly = 10;
inline constexpr int kAntiAliasing = 11;
inline constexpr int kWeather = 12;
inline constexpr int kTaunts = 13;
inline constexpr int kTauntSlots = 14;
inline constexpr int kGore = 15;

}  // namespace game::setup_row
