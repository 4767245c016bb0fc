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
#include "runner/shell/game_loader.h"
#include "runner/app/modules.h"
#include "runner/shell/run_state.h"
#include "runner/shell/services/audio.h"
#include "runner/core/graphics_interface.h"
#include "runner/shell/startup.h"
#include "runner/shell/timing.h"
#include "runner/shell/program.h"
#include "runner/core/core_host.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_calls;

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

int g_firstDraw = -1;
void FakeRunStart() {
  g_firstDraw = CRand_Next();  // the game starts on the seeded C generator
  Run_StartTiming();
  g_Run.running = true;
  g_calls.push_back("runStart");
}
int32_t g_functionsDuringRun = -1;
std::string g_tempDuringRun;
void FakeTick() {
  g_calls.push_back("tick");
  g_functionsDuringRun = Function_Count();
  g_tempDuringRun = TempDirectory_Get();
  if (--g_ticksLeft <= 0) {
    if (g_requestSecondGame) {
      g_requestSecondGame = false;
      Runner_RequestGame("/games/second \"-output\" x.win", "/save/second/", "/games/first.win");
    }
    g_Run.running = false;
  }
}
void FakeEndGame() { g_calls.push_back("endGame"); }
const RunLoopTable kRunLoop{FakeRunStart, FakeTick, FakeEndGame};

bool g_graphicsStarts = true;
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
    dir = fs::path(::testing::TempDir()) / ("startup_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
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
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "velmorant");
    args.insert(args.end(), {"-headless", "-debugoutput", debugLog});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return Runner_Main(static_cast<int>(argv.size()), argv.data());
  }
  const GraphicsInterface savedGraphics = Graphics();
  ProgramInterface program;
  fs::path dir;
  std::string debugLog;
  ConsoleSettings saved;
};

TEST_F(StartupTest, StartUpLinesInOrderThenLoopAndTeardown) {
  CRand_Seed(1);  // start-up must seed it again
  EXPECT_EQ(Run({"-game", "/games/first.win"}), 0);
  const std::string expected =
      "\n***************************************\n*     Vexo Games Runner v1.0(999)[r32908]    *\n"
      "***************************************\t \n"
      "Get Resolution\n"
      "HighScore..Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc..DS..Sound.."
      "Physics..Gamepad..Buffers..Networking..Shaders..Vexo..Fini\n"
      "Built-in groups not in this build: HighScore, Game, Math, Graphic, Action, File, Resource, Interaction, 3D, "
      "Particle, Misc, DS, Sound, Physics, Gamepad, Buffers, Networking, Shaders, Vexo\n"
      "SavePrePend = " + (dir / "data").string() + "/TestGame/\n"
      "Create Window\nAdjustWindowRectEx\nRegisterClassEx\nCreateWindowEx\nInit Graphics\nIO Init\nProcess Messages\nSplash!\nStart Frame\nPart Create Textures\n"
      "Debug Init Remote Interface\nVM Init\nCreate Score Form\nCreate Load Form\nCreate Error Form\n"
      "Do The Work\nPrepareGame()\nRun_Start\n";
  EXPECT_EQ(ReadFile(debugLog), expected);
  EXPECT_EQ(g_loadedPaths, std::vector<std::string>{"/games/first.win"});
  CRand_Seed(kCRandStartSeed);
  EXPECT_EQ(g_firstDraw, CRand_Next());
  const std::vector<std::string> calls{"gfxInit 320x200", "runStart",     "tick",          "tick",
                                       "endGame",         "freeTextures", "gfxShutdown",   "freeGameState"};
  EXPECT_EQ(g_calls, calls);
}

TEST_F(StartupTest, AnotherGameRunsAndThenTheFirstComesBack) {
  g_requestSecondGame = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run({"-game", "/games/first.win"}), 0);
  std::string out = testing::internal::GetCapturedStdout();
  // The path with quotes in it stays one argument: it cannot add options.
  const std::vector<std::string> paths{"/games/first.win", "/games/second \"-output\" x.win", "/games/first.win"};
  EXPECT_EQ(g_loadedPaths, paths);
  EXPECT_EQ(g_Console.settings.outputFile, nullptr);
  EXPECT_EQ(out, "-game /games/second \"-output\" x.win -exit /games/first.win\n");
  EXPECT_FALSE(g_ErrorState.childGame);
  EXPECT_FALSE(Runner_FirstRun());
}

TEST_F(StartupTest, NoPackageIsAFailedRun) {
  program.loader = nullptr;
  Runner_InstallProgram(program);
  EXPECT_EQ(Run({}), 1);
  const std::string log = ReadFile(debugLog);
  EXPECT_NE(log.find("No game package found: nothing to run.\n"), std::string::npos);
  EXPECT_EQ(log.find("Get Resolution"), std::string::npos);
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "tick"), 0);
}

TEST_F(StartupTest, GraphicsFailureStopsStartUpButTearsDown) {
  g_graphicsStarts = false;
  EXPECT_EQ(Run({"-game", "/games/first.win"}), 1);
  const std::vector<std::string> calls{"gfxInit 320x200", "freeTextures", "gfxShutdown", "freeGameState"};
  EXPECT_EQ(g_calls, calls);
  EXPECT_EQ(ReadFile(debugLog).find("IO Init"), std::string::npos);
}

TEST_F(StartupTest, EmptySaveFolderIsAStartUpError) {
  g_gameName = "";
  EXPECT_EQ(Run({"-game", "/games/first.win"}), 1);
  EXPECT_NE(ReadFile(debugLog).find("Start-up error: no save folder"), std::string::npos);
  EXPECT_EQ(ReadFile(debugLog).find("Create Window"), std::string::npos);
}

TEST_F(StartupTest, ModulesOfThisBuildStartAndAreFreed) {
  Runner_InstallRuntimeModules(program);
  Runner_InstallProgram(program);
  EXPECT_EQ(Run({"-game", "/games/first.win"}), 0);
  EXPECT_GT(g_functionsDuringRun, 100);  // the Math group at least
  EXPECT_EQ(Function_Count(), 0);        // freed by the teardown
  ASSERT_FALSE(g_tempDuringRun.empty());
  EXPECT_FALSE(fs::exists(g_tempDuringRun));
  const std::string log = ReadFile(debugLog);
  EXPECT_NE(log.find("Math..Graphic.."), std::string::npos);
  EXPECT_EQ(log.find("not in this build: HighScore, Game, Math"), std::string::npos);
}

TEST_F(StartupTest, FpsReadsTheMainLoopCount) {
  Runner_InstallRuntimeModules(program);
  const int32_t saved = g_Pacing.fps;
  g_Pacing.fps = 37;
  ASSERT_NE(BuiltinVar_Hooks().fps, nullptr);
  EXPECT_EQ(BuiltinVar_Hooks().fps(), 37);
  g_Pacing.fps = saved;
}

// --- built-in groups --------------------------------------------------------

void RegMath() { g_calls.push_back("math"); }
void RegGame() { g_calls.push_back("game"); }

TEST_F(StartupTest, GroupsRegisterInOrderOnOneLine) {
  g_Console.settings.headless = true;
  g_Console.settings.debugOutputFile = debugLog.c_str();
  program.SetGroup(KscGroup::Math, RegMath);
  program.SetGroup(KscGroup::Game, RegGame);
  Runner_InstallProgram(program);
  InitKSCFunctions();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"game", "math"}));
  EXPECT_EQ(ReadFile(debugLog),
            "HighScore..Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc..DS..Sound.."
            "Physics..Gamepad..Buffers..Networking..Shaders..Vexo..Fini\n"
            "Built-in groups not in this build: HighScore, Graphic, Action, File, Resource, Interaction, 3D, "
            "Particle, Misc, DS, Sound, Physics, Gamepad, Buffers, Networking, Shaders, Vexo\n");
}

// --- teardown order ------------------------------------------------------------

#define RECORD(name) [] { g_calls.push_back(name); }

TEST_F(StartupTest, TeardownFreesInItsFixedOrder) {
  program.SetStep(RunnerHook::FreeNetworking, RECORD("networking"));
  program.SetStep(RunnerHook::HighScoreSave, RECORD("highscore"));
  program.SetStep(RunnerHook::FreeFunctionTable, RECORD("functions"));
  program.SetStep(RunnerHook::FreeInstances, RECORD("instances"));
  program.SetStep(RunnerHook::RemoveTempFolder, RECORD("temp"));
  program.SetStep(RunnerHook::FreeBackgrounds, RECORD("backgrounds"));
  program.SetStep(RunnerHook::FreeScripts, RECORD("scripts"));
  program.SetStep(RunnerHook::FreePackage, RECORD("package"));
  program.SetStep(RunnerHook::FreeVm, RECORD("vm"));
  Runner_InstallProgram(program);
  AudioServiceTable audio{true, [] {}, [] {}, RECORD("sounds"), [] {}};
  Audio_InstallServices(&audio);
  Runner_Teardown();
  Audio_InstallServices(nullptr);
  const std::vector<std::string> order{"networking", "highscore", "functions",    "instances", "temp",
                                       "backgrounds", "freeTextures", "scripts", "package",   "sounds",
                                       "gfxShutdown", "vm"};
  EXPECT_EQ(g_calls, order);
}

// --- fatal errors end the process after the exit flushes -------------------------

void FlushSays() { std::fputs("flushed dirty files\n", stderr); }

TEST(ExitProcess, FatalRuntimeErrorFlushesThenExitsWithOne) {
  EXPECT_EXIT(
      {
        g_Options = RunnerOptions{};
        g_Options.noErrorForm = true;
        g_Console.settings.headless = true;
        Core_InstallHost(
            {.reportError = Error_Show_Action, .exitProcess = [](int code) { Runner_ExitProcess(code); }});
        Runner_AddExitFlush(FlushSays);
        VXError("value is not a number");
      },
      testing::ExitedWithCode(1), "flushed dirty files");
}

bool g_rebound = true;
void Rebind(bool on) { g_rebound = on; }

TEST(ArgumentChecking, SwitchRebindsRegisteredBuiltins) {
  Runner_AddArgumentCheckRebind(Rebind);
  EXPECT_TRUE(Runner_ArgumentChecking());
  Runner_SetArgumentChecking(false);
  EXPECT_FALSE(g_rebound);
  EXPECT_FALSE(Runner_ArgumentChecking());
  Runner_SetArgumentChecking(true);
  EXPECT_TRUE(g_rebound);
}

TEST(Splash, QuadKeepsTheImageAspect) {
  SplashQuad wide = Splash_Quad(800, 480, 100, 100);
  EXPECT_FLOAT_EQ(wide.x0, 160.0f);
  EXPECT_FLOAT_EQ(wide.x1, 640.0f);
  EXPECT_FLOAT_EQ(wide.y0, 0.0f);
  EXPECT_FLOAT_EQ(wide.y1, 480.0f);
  SplashQuad tall = Splash_Quad(800, 480, 400, 100);
  EXPECT_FLOAT_EQ(tall.x0, 0.0f);
  EXPECT_FLOAT_EQ(tall.x1, 800.0f);
  EXPECT_FLOAT_EQ(tall.y0, 140.0f);
  EXPECT_FLOAT_EQ(tall.y1, 340.0f);
  SplashQuad same = Splash_Quad(800, 480, 400, 240);
  EXPECT_FLOAT_EQ(same.x1, 800.0f);
  EXPECT_FLOAT_EQ(same.y1, 480.0f);
}

}  // namespace
