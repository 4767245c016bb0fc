/*
 * Keeps the per-game state in a function static, built on first use, and restarts it in place once
 * buffers and structures are gone.
 */
#include "runner/data/data_lifetime.h"

#include <memory>

#include "runner/data/buffer.h"
#include "runner/data/buffer_builtins.h"
#include "runner/data/ds.h"

DataGameState& DataGame() {
  static DataGameState state;
  return state;
}

DataProcessState g_DataProcess;

void Data_ResetGame() {
  Buffer_ResetAsyncGroups();
  Buffer_DeleteAll();
  Ds_DestroyAll();
  DataGameState& state = DataGame();
  std::destroy_at(&state);
  std::construct_at(&state);
}
