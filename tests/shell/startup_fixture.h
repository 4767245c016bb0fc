// The start-up tests' tiny game: a loader, a graphics device and a run loop
// that record what start-up, the main loop and teardown ask of them, and a
// fixture that runs the whole process on them in a temporary save area.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runner/core/builtin_vars.h"
#include "runner/core/console.h"
#include "runner/core/numeric.h"
#include "runner/shell/command_line.h"
#include "runner/shell/error_report.h"
#include "runner/core/function_table.h"
#include "runner/files/paths.h"
#include "runner/shell/program.h"
#include "runner/shell/run_state.h"
#include "runner/shell/services/audio.h"
#include "runner/core/graphics_interface.h"
#include "runner/shell/startup.h"
#include "runner/shell/timing.h"
#include "runner/core/core_host.h"

namespace fs = std::filesystem;

namespace {

// Loader, device and run loop all append to this one list, so a test can check the order of calls
// across them, for example that textures are freed before the device shuts down.
std::vector<std::string> g_calls;

// A file that cannot be opened reads as empty text.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// --- a tiny game: a loader, a graphics device and a run loop that record ----

std::vector<std::string> g_loadedPaths;
std::string g_gameName = "TestGame";
int g_ticksLeft = 0;
bool g_requestSecondGame = false;

// Any path is accepted and recorded, so the package named on the command line need not exist.
bool FakeLoad(const std::string& path) {
  g_loadedPaths.push_back(path);
  return true;
}
bool FakeHeader(GameHeaderInfo* h) {
  InitKSCFunctions();  // as the package header pass does
  h->windowWidth = 320;
  h->windowHeight = 200;
  h->displayName = "Test";
  h->gameName = g_gameName;
  return true;
}
bool FakeLoadData() { return true; }
bool FakePrepare() { return true; }
void FakeFreeState() { g_calls.push_back("freeGameState"); }
const GameLoaderTable kLoader{FakeLoad, FakeHeader, FakeLoadData, FakePrepare, FakeFreeState};

// Holds the generator's first number, or -1 if no run has begun.
int g_firstDraw = -1;
void FakeRunStart() {
  g_firstDraw = CRand_Next();  // the game starts on the seeded C generator
  Run_StartTiming();
  g_Run.running = true;
  g_calls.push_back("runStart");
}
// The function count and the temporary directory are sampled inside a tick, while the game is
// running, so a test can compare them with the state after teardown.
int32_t g_functionsDuringRun = -1;
std::string g_tempDuringRun;
void FakeTick() {
  g_calls.push_back("tick");
  g_functionsDuringRun = Function_Count();
  g_tempDuringRun = TempDirectory_Get();
  // The count drops before the test, so a value of 2 gives two ticks, and 0 still gives one.
  if (--g_ticksLeft <= 0) {
    if (g_requestSecondGame) {
      // Cleared before the request so that the second game does not ask for another. That game
      // starts with the count at 0, so its first tick brings it to -1 and ends it.
      g_requestSecondGame = false;
      Runner_RequestGame("/games/second \"-output\" x.win", "/save/second/", "/games/first.win");
    }
    g_Run.running = false;
  }
}
void FakeEndGame() { g_calls.push_back("endGame"); }
const RunLoopTable kRunLoop{FakeRunStart, FakeTick, FakeEndGame};

bool g_graphicsStarts = true;
// The error text is written only on refusal; the call is recorded either way.
bool FakeGfxInit(int w, int h, uint32_t, std::string* error) {
  g_calls.push_back("gfxInit " + std::to_string(w) + "x" + std::to_string(h));
  if (!g_graphicsStarts) *error = "test device refused";
  return g_graphicsStarts;
}
bool FakeStartFrame() { return true; }
void FakeFreeTextures() { g_calls.push_back("freeTextures"); }
void FakeGfxShutdown() { g_calls.push_back("gfxShutdown"); }

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's directory, and
    // leftovers from an earlier run are removed first.
    dir = fs::path(::testing::TempDir()) / ("startup_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Points the per-user data directory into the temporary area, so a run does not write to the
    // real one.
    setenv("XDG_DATA_HOME", (dir / "data").string().c_str(), 1);
    g_calls.clear();
    g_loadedPaths.clear();
    g_gameName = "TestGame";
    g_ticksLeft = 2;
    g_requestSecondGame = false;
    g_graphicsStarts = true;
    g_Options = RunnerOptions{};
    SavePrePend_Set("");
    GraphicsInterface gfx = savedGraphics;
    // The life-cycle entries are emptied before the four fakes go in, so no real device function
    // remains among them; the rest of the interface is kept.
    gfx.life = {};
    gfx.life.init = FakeGfxInit;
    gfx.life.startFrame = FakeStartFrame;
    gfx.life.freeTextures = FakeFreeTextures;
    gfx.life.shutdown = FakeGfxShutdown;
    Graphics_Install(gfx);
    program = ProgramInterface{};
    program.loader = &kLoader;
    program.runLoop = &kRunLoop;
    Runner_InstallProgram(program);
    saved = g_Console.settings;
    debugLog = (dir / "debug.log").string();
  }
  void TearDown() override {
    Graphics_Install(savedGraphics);
    Runner_InstallProgram({});
    g_Console.settings = saved;
    g_Options = RunnerOptions{};
    g_ErrorState.childGame = false;
    SavePrePend_Set("");
    fs::remove_all(dir);
  }
  // Arguments are given without the program name. The pointers are collected after both
  // insertions, since growing the vector could move the strings, and args lives until Runner_Main
  // returns.
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "velmorant");
    args.insert(args.end(), {"-headless", "-debugoutput", debugLog});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return Runner_Main(static_cast<int>(argv.size()), argv.data());
  }
  // Initialised with the fixture object, before SetUp installs the fakes, so it holds the
  // interface that TearDown has to put back.
  const GraphicsInterface savedGraphics = Graphics();
  ProgramInterface program;
  fs::path dir;
  std::string debugLog;
  ConsoleSettings saved;
};

}  // namespace
