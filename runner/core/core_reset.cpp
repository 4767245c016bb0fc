/*
 * Defines both state objects and rebuilds the per-game one in place.
 */
#include <memory>

#include "runner/core/builtin_vars.h"
#include "runner/core/code_link.h"
#include "runner/core/constants.h"
#include "runner/core/core_lifetime.h"
#include "runner/core/function_table.h"
#include "runner/core/variables.h"

CoreGame g_CoreGame;
CoreProcess g_CoreProcess;

void Core_ResetGame() {
  BuiltinVar_Reset();
  Code_Constant_Free();
  Function_Free();
  Code_TableFree();
  Variable_BuiltIn_Free();
  // CoreGame's destructor leaves its raw table pointers unfreed, so the frees must come first.
  std::destroy_at(&g_CoreGame);
  std::construct_at(&g_CoreGame);
}
