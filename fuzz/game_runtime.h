// The game's runtime for the fuzz targets that run the game's own code: the
// runner's modules and built-ins, the game's package loaded and its code
// bound, and the global variables made. Once per process.
#pragma once

#include <string>
#include <vector>

#include "tests/support/core_tables.h"
#include "game/common/game.h"
#include "game/descriptor.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/shell/command_line.h"
#include "runner/app/modules.h"
#include "runner/package/package.h"
#include "runner/app/lifecycle.h"
#include "runner/world/game.h"
#include "runner/world/object_base.h"
#include "runner/world/world.h"

inline bool FuzzGame_Start(const char* packageFile) {
  g_Options.noErrorForm = true;
  Runner_InstallModules();
  Variable_BuiltIn_Init();
  InitKSCFunctions();
  static package::LoadResult loaded = package::LoadPackageFile(packageFile);
  if (!loaded.ok()) return false;
  std::vector<std::string> errors;
  if (!Code_BindLinks(Game_CodeDescriptor(), &errors)) return false;
  EditCoreHost([](CoreHostInterface& h) { h.instances = World_InstanceDirectory(); });
  if (!World_LoadGame(loaded.package->game())) return false;
  Variable_Global_SetObject(VXObjectBase::Allocate(game::kSlotCount, KIND_UNSET));
  return true;
}
