// The program's own state by lifetime: what one game keeps (AppGame: the
// package read and its path, the bytecode program, the action particles'
// system, types and emitters, the dialogs waiting for an answer;
// App_ResetGame frees the package's state and starts them afresh) and what
// the process keeps across games (AppProcess: the command line of the next
// run and whether one runs, the header of the game being run, the package
// linked into the program, the code link the program binds, the splash
// settings and the double-click setting, the actions' relative flag, the
// screenshots the options ask for, the image bytes of the textures made here
// and the debugger keep-alive).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "runner/app/action_particles.h"
#include "runner/app/package_loader.h"
#include "runner/app/screenshots.h"
#include "runner/files/ini_file.h"
#include "runner/vm/bytecode_package.h"

struct CodeLinkDescriptor;
class DialogRequest;

// What splash_set_* asked for (interaction_group.cpp).
struct SplashSettings {
  std::string caption;
  bool fullscreen = false, adapt = false, border = true, top = false, main = true, cursor = true;
  bool interrupt = false, stopKey = false, stopMouse = false;
  int width = 0, height = 0, colour = 0;
  double scale = 1.0;
};

struct AppGame {
  AppGame() = default;
  AppGame(const AppGame&) = delete;
  AppGame& operator=(const AppGame&) = delete;

  // The package (package_loader.cpp): its path and whether this run reads
  // the one linked into the program, and the code objects of a game shipped
  // as bytecode, by code index.
  std::string packagePath;
  bool runsEmbedded = false;
  // The debug side file beside the package (<game>.vxdebug), when it has one:
  // where its tables lie, for the remote debugger.
  std::optional<package::DebugInfo> debugInfo;
  // options.ini beside the package as it was read with the header, kept for
  // its virtual-button sections (none when there is no such file).
  std::optional<IniFile> optionsIni;
  BytecodeProgram program;
  // The header pass met a VARI chunk it could not bind (already reported).
  bool variablesFailed = false;
  // The action particles' system, types and emitters (action_particles.cpp;
  // -1: none).
  int32_t particleSystem = -1;
  int32_t particleTypes[kActionParticleSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t particleEmitters[kActionParticleSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // Requests waiting to be answered, oldest first; the front one is on
  // screen (dialogs_async.cpp). The records belong to the request list.
  std::deque<DialogRequest*> dialogs;
};

struct AppProcess {
  AppProcess() = default;
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;

  // The life cycle (lifecycle.cpp): the next run's command line, whether
  // another game runs, and the header of the game being run.
  std::vector<std::string> commandLine;
  bool restart = false;
  GameHeaderInfo header;
  // The package linked into the program and the code link the program binds
  // (package_loader.cpp).
  std::span<const uint8_t> embedded;
  CodeLinkDescriptor* codeDescriptor = nullptr;
  // The splash and the double-click setting (interaction_group.cpp).
  SplashSettings splash;
  bool doubleClick = false;
  // The frame count and the options' pictures, taken or waited for
  // (screenshots.cpp).
  ScreenshotState screenshots;
  // The image bytes of each texture made here (graphics_glue.cpp): a texture
  // made on demand decodes them at its first use, so they live as long as the
  // texture does.
  std::map<int, std::vector<uint8_t>> imageBytes;
  // A connected debugger is polled from a thread of its own while a modal
  // dialog blocks the main thread (modules.cpp).
  bool keepAliveStarted = false;
};

extern AppGame g_AppGame;
extern AppProcess g_AppProcess;

// Frees the state the package's load made (its script runtime, the globals,
// the code link, the package itself) and starts the per-game state afresh.
void App_ResetGame();
