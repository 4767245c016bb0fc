// The world as a whole: building objects and rooms from the game package,
// the routines the runner shell calls, and teardown.
#pragma once

#include <cstdint>

#include "runner/package/package.h"

class InstanceDirectory;
struct BuiltinVarHooks;
struct ErrorEvent;

// Builds the objects, rooms, sprite and background facts and the id counters
// from a loaded package. The compiled code must be bound first (code objects
// take their functions from the running game's link tables).
bool World_LoadGame(const package::Game& game);
// World_LoadGame over the package the runner's loader read (its prepare step).
bool World_PrepareGame();
// Frees everything World_LoadGame built, and every instance and room.
void World_Free();
// World_Free, then the pools and tables kept for the whole process.
void World_Shutdown();
// The end of a run: frees what the game left (World_Free, the path-finding
// grids, the layers' pools) and starts the world's per-game state afresh
// (g_WorldGame, world_lifetime.h), so that the next game sees none of it.
void World_ResetGame();

// The event running now, for error texts (CoreHostInterface::runningEvent):
// false when none is.
bool World_RunningEvent(ErrorEvent* event);
// Teardown steps: the rooms (stored and listed) with the current room, and
// the pools of objects and layers kept across rooms.
void World_FreeRooms();
void World_FreeObjectPools();
// The world's instances and objects as the core sees them, for the core's
// table (CoreHostInterface::instances).
InstanceDirectory* World_InstanceDirectory();
// Points the global built-in variables (room, room_*, view_*, instance_count,
// event_*, mouse_x, ...) at the world, and registers the instance variables
// ahead of them: fills the world's entries of the core's table.
void World_FillBuiltinVars(BuiltinVarHooks& hooks);

// Registers the per-instance built-in variables, in their fixed order (the
// first entries of the built-in variable table).
void Variable_BuiltIn_RegisterInstance();
