/*
 * Ends one game's state: world, grids and layers are freed first, then the non-assignable
 * g_WorldGame is rebuilt in place, while g_WorldProcess stays untouched.
 */
#include "runner/world/world_lifetime.h"

#include <memory>

#include "runner/world/layers.h"
#include "runner/world/mp_grid.h"
#include "runner/world/world.h"
#include "runner/world/world_state.h"

WorldGameState g_WorldGame;
WorldProcessState g_WorldProcess;

void World_ResetGame() {
  World_Free();
  Grid_FreeAll();
  Layer_Shutdown();
  std::destroy_at(&g_WorldGame);
  std::construct_at(&g_WorldGame);
  g_World = WorldState{};
}
