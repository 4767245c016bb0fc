// The Game group of built-ins: motion, paths and motion planning, grids,
// collisions and instance queries, instance creation and activation, rooms
// and the game.
#pragma once

#include "runner/core/function_table.h"

// Registers the group's entries in their fixed order.
void InitGameFunctions();

// Saving and loading games belong to the save subsystem, which installs its
// routines here; until then game_save, game_load, game_save_buffer and
// game_load_buffer report that saved games are unavailable.
struct GameSaveTable {
  void (*saveToFile)(const char* name);
  void (*loadFromFile)(const char* name);
  bool (*saveToBuffer)(int32_t buffer);         // false: no such buffer
  bool (*queueLoadFromBuffer)(int32_t buffer);  // false: not queued
};
void Game_InstallSaveTable(const GameSaveTable* table);  // null: none
