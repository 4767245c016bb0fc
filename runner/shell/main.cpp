// Process entry of the runner.
#include "runner/shell/modules.h"
#include "runner/shell/package_loader.h"
#include "runner/shell/startup.h"

// Both install calls come before Runner_Main, whose start-up runs what they put in place.
int main(int argc, char** argv) {
  Runner_InstallModules();
  Runner_InstallGameLoader(&PackageGameLoader());
  return Runner_Main(argc, argv);
}
