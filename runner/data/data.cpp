/*
 * Ends a run: buffers and structures are emptied first, then the per-game state is rebuilt in
 * place.
 */
#include "runner/data/data.h"

#include <memory>

#include "runner/data/buffer.h"
#include "runner/data/buffer_builtins.h"
#include "runner/data/data_lifetime.h"
#include "runner/data/ds.h"

DataGame g_DataGame;
DataProcess g_DataProcess;

void Data_ResetGame() {
  Buffer_ResetAsyncGroups();
  Buffer_DeleteAll();
  Ds_DestroyAll();
  std::destroy_at(&g_DataGame);
  std::construct_at(&g_DataGame);
}
