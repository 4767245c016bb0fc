// Process entry of the runner: the game's compiled code and the package it
// carries are handed to the loader, which binds the code after reading the
// package.
#include "game/descriptor.h"
#include "platform/platform.h"
#include "runner/app/modules.h"
#include "runner/app/package_loader.h"
#include "runner/app/lifecycle.h"

// The game package built from assets/, linked into the program's read-only
// data by the build.
extern "C" const uint8_t velmorant_game_package[];
extern "C" const uint8_t velmorant_game_package_end[];

int main(int argc, char** argv) {
  if (const int code = platform::RunMessageBoxProcess(argc, argv); code >= 0) return code;
  Runner_TuneAllocator();
  Runner_InstallModules();
  Runner_SetEmbeddedPackage(
      {velmorant_game_package, static_cast<size_t>(velmorant_game_package_end - velmorant_game_package)});
  Runner_SetCodeDescriptor(Game_CodeDescriptor());
  return Runner_Main(argc, argv);
}
