// The runner without the game's compiled code, for whole-program runs of
// packages built from other asset trees (their code indices name no code of
// the game, so the game's own program refuses them).
#include "platform/platform.h"
#include "runner/app/modules.h"
#include "runner/app/lifecycle.h"

int main(int argc, char** argv) {
  if (const int code = platform::RunMessageBoxProcess(argc, argv); code >= 0) return code;
  Runner_InstallModules();
  return Runner_Main(argc, argv);
}
