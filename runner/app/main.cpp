// Process entry of the runner: the game's compiled code is handed to the
// loader, which binds it after reading the package.
#include <malloc.h>

#include "game/descriptor.h"
#include "runner/app/modules.h"
#include "runner/app/package_loader.h"
#include "runner/shell/startup.h"

int main(int argc, char** argv) {
  // Large blocks (texture pixels, decoded sounds, the frames of a sprite
  // strip the game loads and deletes again) are mapped on their own, so that
  // their pages go back to the system when they are freed. Left to itself
  // the allocator raises this threshold after the first such block is freed
  // and takes the later ones from the heap, which keeps their pages: the
  // intro's frames then stayed resident through the whole main menu.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  Runner_InstallModules();
  Runner_SetCodeDescriptor(Game_CodeDescriptor());
  return Runner_Main(argc, argv);
}
