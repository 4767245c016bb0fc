// Process entry of the runner: the game's compiled code and the package it
// carries are handed to the loader, which binds the code after reading the
// package.
#include <malloc.h>

#include "game/descriptor.h"
#include "runner/app/modules.h"
#include "runner/app/package_loader.h"
#include "runner/app/lifecycle.h"

// The game package built from assets/, linked into the program's read-only
// data by the build.
extern "C" const uint8_t velmorant_game_package[];
extern "C" const uint8_t velmorant_game_package_end[];

int main(int argc, char** argv) {
  // Large blocks (texture pixels, decoded sounds, the frames of a sprite
  // strip the game loads and deletes again) are mapped on their own, so that
  // their pages go back to the system when they are freed. Left to itself
  // the allocator raises this threshold after the first such block is freed
  // and takes the later ones from the heap, which keeps their pages: the
  // intro's frames then stayed resident through the whole main menu.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  Runner_InstallModules();
  Runner_SetEmbeddedPackage(
      {velmorant_game_package, static_cast<size_t>(velmorant_game_package_end - velmorant_game_package)});
  Runner_SetCodeDescriptor(Game_CodeDescriptor());
  return Runner_Main(argc, argv);
}
