// The program run on a package the package builder writes, as the process
// entry runs it with -headless: its own start-up, main loop and teardown, on
// the recording device unless another device is asked for. Used by the tests
// that follow a fault through the whole program and by the frame benchmark.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/recording.h"
#include "platform/platform.h"
#include "runner/app/lifecycle.h"
#include "runner/app/modules.h"
#include "runner/app/package_loader.h"
#include "runner/core/code_link.h"
#include "runner/core/memory.h"
#include "runner/gfx/device.h"
#include "runner/shell/command_line.h"
#include "runner/shell/run_state.h"
#include "runner/shell/timing.h"
#include "runner/world/frame.h"
#include "runner/world/game.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"
#include "tests/support/drawn_vertices.h"
#include "tools/packer/package_writer.h"

namespace programrun {

// A folder of the run's own under the temporary folder, holding the save
// area and the settings (XDG_DATA_HOME and XDG_CONFIG_HOME point into it)
// and the package files; removed with the object.
class RunFolder {
 public:
  explicit RunFolder(const std::string& name)
      : root(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  }
  ~RunFolder() { std::filesystem::remove_all(root); }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  const std::filesystem::path root;
};

// A game of that name whose first room is room 0.
inline package::Game NamedGame(const char* name) {
  package::Game game;
  game.header.gameName = name;
  game.header.displayName = name;
  game.header.roomOrder = {0};
  return game;
}

// A game of one room holding one instance of one object, whose Step event
// runs code 0.
inline package::Game OneStepperGame(const char* name) {
  package::Game game = NamedGame(name);
  package::Object object;
  object.name = std::string("obj_") + name;
  object.events[package::kEvStep] = {package::Event{0, 0}};
  game.objects = {object};
  package::Room room;
  room.name = std::string("rm_") + name;
  room.instances = {package::InstanceDef{0, 0, 0, kFirstInstanceId + 1}};
  game.rooms = {room};
  return game;
}

// Compiled code of events only: no variables or built-ins of its own to link.
inline VarLink* g_noVarLinks[] = {nullptr};
inline FuncLink* g_noFuncLinks[] = {nullptr};
template <size_t N>
CodeLinkDescriptor EventsOnly(ScriptLink (&events)[N]) {
  return {nullptr, 0, 0, 0, static_cast<int32_t>(N), g_noVarLinks, g_noFuncLinks, events};
}

// Adds a square sprite of white pixels (one texture, one page) to the game;
// returns its index.
inline int32_t AddSquareSprite(package::Game& game, const char* name, int32_t side) {
  // The package refers to the image; every side's image lives for the process.
  static std::map<int32_t, std::vector<uint8_t>> images;
  std::vector<uint8_t>& image = images[side];
  if (image.empty()) {
    image.assign(16 + static_cast<size_t>(side) * static_cast<size_t>(side) * 4, 0xFF);
    std::memcpy(image.data(), "RAW ", 4);
    const uint32_t width = static_cast<uint32_t>(side), flags = 0;
    std::memcpy(&image[4], &width, 4);
    std::memcpy(&image[8], &width, 4);
    std::memcpy(&image[12], &flags, 4);
  }
  const auto texture = static_cast<int16_t>(game.textures.size());
  game.textures.push_back(package::Texture{0, image});
  const auto s = static_cast<int16_t>(side);
  game.texturePages.push_back(package::TexturePageEntry{0, 0, s, s, 0, 0, s, s, s, s, texture});
  package::Sprite sprite;
  sprite.name = name;
  sprite.width = sprite.height = side;
  sprite.bboxRight = sprite.bboxBottom = side - 1;
  sprite.frames = {static_cast<int32_t>(game.texturePages.size() - 1)};
  const auto index = static_cast<int32_t>(game.sprites.size());
  game.sprites.push_back(sprite);
  return index;
}

// Writes the game's package to `path`; the builder's refusal, or an empty
// text when the file is written.
inline std::string WritePackageFile(const package::Game& game, const std::filesystem::path& path,
                                    const packer::BytecodeWriters& bytecode = {}) {
  const packer::WriteResult w = packer::WritePackage(game, bytecode);
  if (!w.ok()) return "the package does not build: " + w.error;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(w.bytes.data()), static_cast<std::streamsize>(w.bytes.size()));
  return out ? std::string() : "cannot write " + path.string();
}

// The process's part of the entry, once: the memory manager, the program's
// modules and a display without a window.
// The process-wide start-up every run needs once. The display is chosen by
// the first run: a headless run makes every later window a dummy one, so a
// windowed run must come first (or alone) in its process.
inline void PrepareProcess(bool headlessDisplay = true) {
  static const bool once = [headlessDisplay] {
    Memory_StartUp();
    Runner_InstallModules();
    if (headlessDisplay) platform::UseHeadlessDisplay();
    return true;
  }();
  (void)once;
}

// The recording device -headless brings up only counts its draws; this one
// keeps them (one frame at a time), for tests that read what was drawn.
inline platform::gfx::Interface* KeepingRecorder() {
  platform::gfx::RecordingConfig config;
  config.adapters.push_back(platform::gfx::DefaultRecordingAdapter());
  config.keepOneFrame = true;
  return new platform::gfx::RecordingInterface(std::move(config), /*deleteOnRelease=*/true);
}

// Runs the start-up on the parsed command line; true when the game runs in
// its first room.
inline bool StartParsed() {
  Runner_Init();
  if (!Runner_Startup() || !g_Run.running || !g_WorldGame.room) return false;
  Pacing_SetSleepEnabled(false);
  return true;
}

// Starts the program on the package with -headless and frame pacing off:
// `code` names the compiled code (null for a package of bytecode), `device`
// makes the graphics device (null: the counting recording device of
// -headless). True when the game runs in its first room.
inline bool Start(const std::string& program, const std::string& packagePath, CodeLinkDescriptor* code,
                  platform::gfx::Interface* (*device)() = nullptr) {
  PrepareProcess();
  Runner_SetCodeDescriptor(code);
  g_GfxProcess.platform = {};
  g_GfxProcess.platform.create = device;
  CommandLine_Parse({program, "-game", packagePath, "-headless"});
  return StartParsed();
}

// Starts the program on the package in a window on the display, as
// scripts/run does, frame pacing off. The first run of its process.
inline bool StartInWindow(const std::string& program, const std::string& packagePath, CodeLinkDescriptor* code) {
  PrepareProcess(/*headlessDisplay=*/false);
  Runner_SetCodeDescriptor(code);
  g_GfxProcess.platform = {};
  CommandLine_Parse({program, "-game", packagePath});
  return StartParsed();
}

// Ends the game and runs the program's shutdown and teardown, leaving the
// process ready for another Start.
inline void Stop() {
  EndGame();
  Runner_Shutdown();
  Runner_PostQuit();
  Runner_Teardown();
  Runner_ResetGameState();
  g_Options.gamePath.clear();
  g_Options.hasGamePath = false;
  Pacing_SetSleepEnabled(true);
  g_GfxProcess.platform = {};
  Runner_SetCodeDescriptor(nullptr);
}

// One tick of the program's main loop.
inline void Tick() { MainLoopTick(); }

// The recording device of a run on it, else null.
inline platform::gfx::RecordingDevice* Recording() {
  return dynamic_cast<platform::gfx::RecordingDevice*>(g_GfxProcess.device);
}

// The last frame's draws into the back buffer on a recording device that
// keeps them (none on another device).
inline OverlayDraws LastFrameDraws() {
  const platform::gfx::RecordingDevice* device = Recording();
  return device ? OverlayDrawsOf(device->Draws()) : OverlayDraws{};
}

}  // namespace programrun
