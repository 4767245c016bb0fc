// Process entry of the runner: the game's compiled code is handed to the
// loader, which binds it after reading the package.
#include "game/descriptor.h"
#include "runner/app/modules.h"
#include "runner/app/package_loader.h"
#include "runner/app/lifecycle.h"

int main(int argc, char** argv) {
  Runner_InstallModules();
  Runner_SetCodeDescriptor(Game_CodeDescriptor());
  return Runner_Main(argc, argv);
}
