#include "tests/shell/startup_fixture.h"

#include "runner/shell/services/audio.h"
#include "runner/core/core_host.h"
#include "runner/data/ds_builtins.h"
#include "runner/gfx/vertex_buffer.h"

namespace {

TEST_F(StartupTest, StartUpLinesInOrderThenLoopAndTeardown) {
  CRand_Seed(1);  // start-up must seed it again
  EXPECT_EQ(Run({"-game", "/games/first.win"}), 0);
  // The whole log is compared as one string, so a step that moves, disappears or is added fails
  // the test. No built-in group is installed here, which is why the second group line lists each
  // of them as absent.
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
  // Seeding again repeats the sequence from its start, so the next draw must equal the first one
  // made during the run. Had start-up kept seed 1 from above, the two would be expected to differ.
  CRand_Seed(kCRandStartSeed);
  EXPECT_EQ(g_firstDraw, CRand_Next());
  const std::vector<std::string> calls{"gfxInit 320x200", "runStart",     "tick",          "tick",
                                       "endGame",         "freeTextures", "gfxShutdown",   "freeGameState"};
  EXPECT_EQ(g_calls, calls);
}

TEST_F(StartupTest, AnotherGameRunsAndThenTheFirstComesBack) {
  // The first game asks for a second one. When that ends, the first is loaded again, which
  // accounts for three loads from a single Run.
  g_requestSecondGame = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run({"-game", "/games/first.win"}), 0);
  std::string out = testing::internal::GetCapturedStdout();
  // The path with quotes in it stays one argument: it cannot add options.
  const std::vector<std::string> paths{"/games/first.win", "/games/second \"-output\" x.win", "/games/first.win"};
  EXPECT_EQ(g_loadedPaths, paths);
  // Still null, so the "-output" inside the quoted path was not parsed as an option.
  EXPECT_EQ(g_Console.settings.outputFile, nullptr);
  EXPECT_EQ(out, "-game /games/second \"-output\" x.win -exit /games/first.win\n");
  EXPECT_FALSE(g_ErrorState.childGame);
  EXPECT_FALSE(Runner_FirstRun());
}

TEST_F(StartupTest, NoPackageIsAFailedRun) {
  // With no loader and no -game option there is nothing to run. The run returns 1 before "Get
  // Resolution", the first step logged in a normal start, and never reaches a tick.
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
  // A failed graphics start skips runStart, the ticks and endGame, yet the same three freeing
  // calls follow as after a normal run.
  const std::vector<std::string> calls{"gfxInit 320x200", "freeTextures", "gfxShutdown", "freeGameState"};
  EXPECT_EQ(g_calls, calls);
  EXPECT_EQ(ReadFile(debugLog).find("IO Init"), std::string::npos);
}

TEST_F(StartupTest, EmptySaveFolderIsAStartUpError) {
  // The save folder is built from the game's name, as "TestGame" shows in the full log. An empty
  // name leaves no folder, and start-up stops before it creates a window.
  g_gameName = "";
  EXPECT_EQ(Run({"-game", "/games/first.win"}), 1);
  EXPECT_NE(ReadFile(debugLog).find("Start-up error: no save folder"), std::string::npos);
  EXPECT_EQ(ReadFile(debugLog).find("Create Window"), std::string::npos);
}

// --- built-in groups --------------------------------------------------------

void RegMath() { g_calls.push_back("math"); }
void RegGame() { g_calls.push_back("game"); }

TEST_F(StartupTest, GroupsRegisterInOrderOnOneLine) {
  // InitKSCFunctions is called without Run here, so the test directs the console output to the log
  // itself.
  g_Console.settings.headless = true;
  g_Console.settings.debugOutputFile = debugLog.c_str();
  // Math is set before Game, but Game registers first: the order comes from the fixed list of
  // groups, not from the order of the SetGroup calls. Both then drop out of the line of absent
  // groups.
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

// The freeTextures and gfxShutdown entries are not set here; they come from the fixture's program
// and fall between the steps added below. The sounds entry comes from the audio table, so the
// expected list also pins where audio is freed: after the package and before graphics.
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
  AudioServiceTable audio{true, [] {}, [] {}, RECORD("sounds"), [] {}, nullptr, nullptr};
  Audio_InstallServices(&audio);
  Runner_Teardown();
  // The table is a local variable, so it has to be uninstalled before it goes out of scope.
  Audio_InstallServices(nullptr);
  const std::vector<std::string> order{"networking", "highscore", "functions",    "instances", "temp",
                                       "backgrounds", "freeTextures", "scripts", "package",   "sounds",
                                       "gfxShutdown", "vm"};
  EXPECT_EQ(g_calls, order);
}

// --- fatal errors end the process after the exit flushes -------------------------

void FlushSays() { std::fputs("flushed dirty files\n", stderr); }

TEST(ExitProcess, FatalRuntimeErrorFlushesThenExitsWithOne) {
  // The block runs in a child process, so ending it does not end the test program, and the options
  // and host set inside do not reach other tests. The expected text is matched against stderr,
  // which is where FlushSays writes.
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

// The routine a built-in of the table is bound to.
BuiltinRoutine RoutineOf(const char* name) {
  int32_t id = -1;
  // An unknown name gives null, which the ASSERT_NE checks in the test below catch before any
  // comparison.
  if (!Function_Find(name, &id)) return nullptr;
  BuiltinRoutine routine = nullptr;
  Function_GetInfo(id, nullptr, &routine, nullptr, nullptr);
  return routine;
}

TEST(ArgumentChecking, SwitchRebindsTheBuiltinsWithTwoForms) {
  InitDSFunctions();
  InitVertexFunctions();
  // The checking forms are noted while the switch is still on. Turning it off must change both
  // pointers, and turning it on again must bring back exactly these.
  const BuiltinRoutine gridChecked = RoutineOf("ds_grid_set"), writerChecked = RoutineOf("vertex_position");
  ASSERT_NE(gridChecked, nullptr);
  ASSERT_NE(writerChecked, nullptr);
  EXPECT_TRUE(Runner_ArgumentChecking());
  Runner_SetArgumentChecking(false);
  EXPECT_FALSE(Runner_ArgumentChecking());
  EXPECT_NE(RoutineOf("ds_grid_set"), gridChecked);
  EXPECT_NE(RoutineOf("vertex_position"), writerChecked);
  Runner_SetArgumentChecking(true);
  EXPECT_EQ(RoutineOf("ds_grid_set"), gridChecked);
  EXPECT_EQ(RoutineOf("vertex_position"), writerChecked);
  Function_Free();
}

TEST(Splash, QuadKeepsTheImageAspect) {
  // A 100x100 image could grow 8 times in width but only 4.8 times in height. The smaller factor
  // wins, giving 480x480, and the spare 320 pixels of width are split into margins of 160.
  SplashQuad wide = Splash_Quad(800, 480, 100, 100);
  EXPECT_FLOAT_EQ(wide.x0, 160.0f);
  EXPECT_FLOAT_EQ(wide.x1, 640.0f);
  EXPECT_FLOAT_EQ(wide.y0, 0.0f);
  EXPECT_FLOAT_EQ(wide.y1, 480.0f);
  // Here width is the limit: factor 2 gives 800x200, and the 280 pixels left in height put 140
  // above and below.
  SplashQuad tall = Splash_Quad(800, 480, 400, 100);
  EXPECT_FLOAT_EQ(tall.x0, 0.0f);
  EXPECT_FLOAT_EQ(tall.x1, 800.0f);
  EXPECT_FLOAT_EQ(tall.y0, 140.0f);
  EXPECT_FLOAT_EQ(tall.y1, 340.0f);
  // With equal proportions both factors are 2, so the image fills the window without margins.
  SplashQuad same = Splash_Quad(800, 480, 400, 240);
  EXPECT_FLOAT_EQ(same.x1, 800.0f);
  EXPECT_FLOAT_EQ(same.y1, 480.0f);
}

}  // namespace
