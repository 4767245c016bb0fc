// The Game group of built-ins: motion, paths and motion planning, grids,
// collisions and instance queries, instance creation and activation, rooms
// and the game.
#pragma once

#include "runner/core/function_table.h"

// Registers the group's entries in their fixed order.
void InitGameFunctions();
