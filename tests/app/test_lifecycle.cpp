// The program's life cycle on packages the package builder writes, with the
// program's own modules, as main runs it with -headless: the start-up lines
// in their order, the built-in groups on one line, the seeded C generator,
// the main loop, a game that starts another and comes back, and the ways a
// start-up fails (no package, a bad one, no save folder, no device, code
// that does not bind), each still torn down.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "runner/app/lifecycle.h"
#include "runner/app/package_loader.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/console.h"
#include "runner/core/constants.h"
#include "runner/core/function_table.h"
#include "runner/core/numeric.h"
#include "runner/core/variables.h"
#include "runner/draw/draw_lifetime.h"
#include "runner/files/highscore.h"
#include "runner/files/paths.h"
#include "runner/input/io.h"
#include "runner/package/current_package.h"
#include "runner/services/achievement_cache.h"
#include "runner/shell/command_line.h"
#include "runner/shell/error_report.h"
#include "runner/shell/shell_lifetime.h"
#include "runner/shell/timing.h"
#include "runner/shell/window.h"
#include "tests/support/program_run.h"
#include "tests/vm/chunk_body.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The lines must appear in this order (other lines may come between them).
void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\nlog:\n" << log;
    at = found + line.size();
  }
}

// ---- the game: one object whose Create event notes what the run sees and
// whose Step event ends the game after two steps, or first starts another ----

struct Seen {
  std::string game;        // the running package's game name
  int32_t firstDraw = -1;  // the C generator's first number in the game
  int32_t functions = 0;   // the built-in table's size
  std::string tempFolder;
  bool speedConstant = false;    // the game's own constant "speed" is defined
  bool externalCalls = false;    // external_define is a built-in of the run
  bool alternateSync = false;    // the sync method the game runs with
  uint32_t backBuffers = 0;      // the back buffers the device was made with
  std::string workingDirectory;  // what working_directory reads
  std::string displayName;       // what game_display_name reads
  uint32_t touchFlags = 0;       // the live table's first touch point
  std::string caption;           // the window caption
};
std::vector<Seen> g_seen;
int g_steps = 0;
// The game the first run's Step event starts (with the first to come back
// to); empty: none.
std::string g_childGame, g_childSave, g_returnGame;
// The first run presses the left button just before it asks for the other
// game (a click that starts a game ends the run while the button is held).
bool g_pressBeforeRequest = false;

std::string BuiltinText(const char* name) {
  const RBuiltinVar* entry = Variable_BuiltIn_Entry(Variable_BuiltIn_Find(name));
  RValue v = MakeUndefined();
  if (!entry || !entry->get || !entry->get(nullptr, ARRAY_INDEX_NONE, &v)) return "(not served)";
  const char* text = v.Kind() == KIND_STRING ? RValue_GetText(&v) : nullptr;
  std::string out = text ? text : "";
  RValue_Release(&v);
  return out;
}

void CreateEvent(CInstance*, CInstance*) {
  g_steps = 0;
  const package::Package* pkg = CurrentPackage();
  int32_t id = -1;
  g_seen.push_back({pkg ? pkg->game().header.gameName : "", CRand_Next(), Function_Count(), TempDirectory_Get(),
                    Code_Constant_Find("speed") != nullptr, Function_Find("external_define", &id),
                    g_GfxGame.alternateSync, g_GfxProcess.present.backBufferCount, BuiltinVar_WorkingDirectory(),
                    BuiltinText("game_display_name"), IO_LiveTouchTable()[0].flags, Window_GetCaption()});
}
// Microseconds of work each step does (0: none).
int64_t g_stepWorkUs = 0;
void StepEvent(CInstance*, CInstance*) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(g_stepWorkUs);
  while (std::chrono::steady_clock::now() < until) {
  }
  if (++g_steps < 2) return;
  if (!g_childGame.empty()) {
    if (g_pressBeforeRequest) IO_OnMouseButtonDown(1, 12, 34);
    Runner_RequestGame(g_childGame, g_childSave, g_returnGame);
    g_childGame.clear();
    return;
  }
  g_Run.newRoom = kNewRoomEndGame;
}
ScriptLink g_scripts[] = {{"ksc_Object_obj_runner_Create_0", nullptr, CreateEvent},
                          {"ksc_Object_obj_runner_Step_0", nullptr, StepEvent}};
CodeLinkDescriptor g_descriptor = programrun::EventsOnly(g_scripts);

package::Game RunnerGame(const char* name) {
  package::Game game = programrun::NamedGame(name);
  game.header.windowWidth = 320;
  game.header.windowHeight = 240;
  package::Object object;
  object.name = "obj_runner";
  object.events[package::kEvCreate] = {package::Event{0, 0}};
  object.events[package::kEvStep] = {package::Event{0, 1}};
  game.objects = {object};
  package::Room room;
  room.name = "rm_only";
  room.instances = {package::InstanceDef{0, 0, 0, kFirstInstanceId + 1}};
  game.rooms = {room};
  return game;
}

// A bytecode package whose VARI or FUNC chunk names something the runner
// does not have: a built-in variable or a function no group registers. Its
// CODE chunk lists no code blocks.
std::string UnboundNamePackage(const fs::path& path, bool variable) {
  package::Game game = RunnerGame("LifeUnbound");
  packer::BytecodeWriters writers;
  writers.code = [](uint32_t at) {
    vmtest::ChunkBody b(at);
    b.U32(0);
    return b.bytes;
  };
  writers.variables = [variable](uint32_t at) {
    vmtest::ChunkBody b(at);
    b.U32(0), b.U32(1), b.U32(0);
    if (!variable) return b.bytes;
    const uint32_t record = b.Pos();
    for (int k = 0; k < 5; ++k) b.U32(0);
    const uint32_t name = b.Text("no_such_builtin");
    const uint32_t fields[5] = {name, static_cast<uint32_t>(kVariKindBuiltin), static_cast<uint32_t>(kVariKindBuiltin),
                                0, 0};
    std::memcpy(&b.bytes[record - at], fields, sizeof fields);
    return b.bytes;
  };
  writers.functions = [variable](uint32_t at) {
    vmtest::ChunkBody b(at);
    b.U32(variable ? 0 : 1);
    if (!variable) {
      b.U32(at + 20), b.U32(0), b.U32(0);  // the name follows the local-name table's count
      b.U32(0);
      b.Text("no_such_function");
    } else {
      b.U32(0);
    }
    return b.bytes;
  };
  const std::string written = programrun::WritePackageFile(game, path, writers);
  EXPECT_TRUE(written.empty()) << written;
  return path.string();
}

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    programrun::PrepareProcess();
    ResetErrorReport();
    g_seen.clear();
    g_childGame.clear();
    g_pressBeforeRequest = false;
    g_Options = RunnerOptions{};
    SavePrePend_Set("");
    Runner_SetCodeDescriptor(&g_descriptor);
    first = Write(RunnerGame("LifeFirst"), "first.win");
    second = Write(RunnerGame("LifeSecond"), "second game.win");
  }
  void TearDown() override {
    Runner_SetCodeDescriptor(nullptr);
    g_GfxProcess.platform = {};
    g_Console.settings = savedConsole;
    g_Options = RunnerOptions{};
    ResetErrorReport();
    SavePrePend_Set("");
    Runner_SetCommandLine({});
  }
  // A game that failed leaves the error reporter aborting, which silences
  // every later report: each test starts with the reporter as a fresh
  // process has it.
  static void ResetErrorReport() {
    Error_ClearAborting();
    g_ErrorState = RuntimeErrorState{};
  }
  std::string Write(const package::Game& game, const char* name) {
    const fs::path path = folder.root / name;
    const std::string written = programrun::WritePackageFile(game, path);
    EXPECT_TRUE(written.empty()) << written;
    return path.string();
  }
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "velmorant");
    args.insert(args.end(), {"-headless", "-debugoutput", DebugLog()});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return Runner_Main(static_cast<int>(argv.size()), argv.data());
  }
  std::string DebugLog() const { return (folder.root / "debug.log").string(); }
  std::string OptionsIni() const { return fs::path(first).parent_path().string() + "/options.ini"; }

  programrun::RunFolder folder{"lifecycle"};
  std::string first, second;
  const ConsoleSettings savedConsole = g_Console.settings;
};

TEST_F(Lifecycle, StartUpLinesInOrderThenTheLoopAndTeardown) {
  CRand_Seed(1);  // start-up must seed it again
  EXPECT_EQ(Run({"-game", first}), 0);
  const std::string banner =
      "\n***************************************\n*     Vexo Games Runner v1.0(999)[r32908]    *\n"
      "***************************************\t \n";
  ExpectInOrder(
      ReadFile(DebugLog()),
      {banner, "RunnerLoadGame: " + first + "\n", "####!!!!$$$$$$ pwd - " + folder.root.string() + "/\n",
       "RunnerLoadGame() - " + first + "\n", "Checking if INIFile " + OptionsIni() + " Exists\n",
       "!!!!No INI File " + OptionsIni() + "\n", "Reading File " + first + "\n", "Loaded File " + first + "(",
       "IFF wad found\n", "Get Resolution\n", "Get Header Information\n", "InitKSCFunctions\n",
       // The groups in the order of the built-in table (their own
       // lines may come between the words).
       "HighScore..", "Game..", "Math..", "Graphic..", "Action..", "File..", "Resource..", "Interaction..", "3D..",
       "Particle..", "Misc..", "DS..", "Sound..", "Physics..", "Gamepad..", "Buffers..", "Networking..", "Shaders..",
       "Vexo..", "Fini\n", "SavePrePend = " + (folder.root / "data").string() + "/LifeFirst/\n", "Create Window\n",
       "Init Graphics\n", "GR_D3D_Init()\n", "Background_InitTextures()\n", "Sprite_InitTextures()\n",
       "Font_InitTextures()\n", "IO Init\n", "Process Messages\n", "Splash!\n", "Start Frame\n",
       "Part Create Textures\n", "Debug Init Remote Interface\n", "VM Init\n", "Create Score Form\n",
       "Create Load Form\n", "Create Error Form\n", "Do The Work\n", "PrepareGame()\n", "Extension_Prepare() \n",
       "Code_Constant_Prepare() \n", "Script_Prepare() \n", "TimeLine_Prepare() \n", "Object_Prepare() \n",
       "Room_Prepare() \n", "Sound_Prepare() \n", "InitGraphics() \n", "Finished PrepareGame() \n",
       "Hook setters: all installed\n", "Run_Start\n"});
  const std::string log = ReadFile(DebugLog());
  EXPECT_EQ(log.find("not in this build"), std::string::npos) << "every group of the table registers";
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].game, "LifeFirst");
  EXPECT_EQ(g_seen[0].workingDirectory, folder.root.string() + "/") << "the game file's folder";
  CRand_Seed(kCRandStartSeed);
  EXPECT_EQ(g_seen[0].firstDraw, CRand_Next()) << "the game starts on the seeded C generator";
  EXPECT_GT(g_seen[0].functions, 1000) << "every group is in the table while the game runs";
  EXPECT_TRUE(g_seen[0].externalCalls) << "not in Steam mode";
  EXPECT_EQ(Function_Count(), 0) << "freed by the teardown";
  ASSERT_FALSE(g_seen[0].tempFolder.empty());
  EXPECT_FALSE(fs::exists(g_seen[0].tempFolder)) << "the run's temporary folder goes with it";
  EXPECT_FALSE(CurrentPackage()) << "the run's package is freed";
}

// options.ini's [Windows] keys are read before the window and its device
// exist: the device is made with the sync method they ask for (or drops it,
// and the game then runs without it), never set after the device is made.
TEST_F(Lifecycle, TheWindowsKeysOfOptionsIniReachTheDevice) {
  std::ofstream(OptionsIni()) << "[Windows]\nAlternateSyncMethod=1\n";
  EXPECT_EQ(Run({"-game", first}), 0);
  fs::remove(OptionsIni());
  ExpectInOrder(ReadFile(DebugLog()), {"Checking if INIFile " + OptionsIni() + " Exists\n", "Create Window\n"});
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].backBuffers, g_seen[0].alternateSync ? 2u : 1u)
      << "the sync method the game runs with is the one the device was made with";
}

// options.ini is read as the game's INI files are: a copy in the save area
// (here one handed on, as to a game started from another) is read in place of
// the one beside the package.
TEST_F(Lifecycle, OptionsIniInTheSaveAreaIsReadFirst) {
  const fs::path save = folder.root / "handed";
  fs::create_directories(save);
  SavePrePend_Set(save.string() + "/");
  std::ofstream(OptionsIni()) << "[DEFAULT]\nOrientPortrait=0\n";
  std::ofstream(save / "options.ini") << "[DEFAULT]\nOrientLandscape=0\n";
  EXPECT_EQ(Run({"-game", first}), 0);
  fs::remove(OptionsIni());
  EXPECT_FALSE(g_Options.orientations[0]) << "the save area's copy is read";
  EXPECT_TRUE(g_Options.orientations[1]) << "the one beside the package is not";
}

TEST_F(Lifecycle, AnotherGameRunsAndThenTheFirstComesBack) {
  g_childGame = second;
  g_childSave = (folder.root / "slot").string() + "/";
  g_returnGame = first;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run({"-game", first}), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  std::vector<std::string> games;
  for (const Seen& s : g_seen) games.push_back(s.game);
  EXPECT_EQ(games, (std::vector<std::string>{"LifeFirst", "LifeSecond", "LifeFirst"}));
  // A game started from another runs in Steam mode: without the external calls.
  EXPECT_TRUE(g_seen[0].externalCalls);
  EXPECT_FALSE(g_seen[1].externalCalls);
  // The printed line quotes each path (the second one holds a space).
  EXPECT_EQ(out, "-game \"" + second + "\" -exit \"" + first + "\"\n");
  EXPECT_FALSE(g_ErrorState.childGame) << "back in the first game";
  EXPECT_FALSE(Runner_FirstRun());
}

// The window a press went to is gone before its release comes: the next run
// starts with no touch point held, as the first run did.
TEST_F(Lifecycle, ATouchHeldWhenTheGameChangesDoesNotReachTheNextGame) {
  g_childGame = second;
  g_childSave = (folder.root / "slot").string() + "/";
  g_returnGame = first;
  g_pressBeforeRequest = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run({"-game", first}), 0);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[0].touchFlags, 0u);
  EXPECT_EQ(g_seen[1].touchFlags, 0u) << "the game started from the first";
  EXPECT_EQ(g_seen[2].touchFlags, 0u) << "the first game again";
}

// A header of format 9 has no display name: game_display_name and the window
// caption keep the default caption text, where format 10 and later name the
// game.
TEST_F(Lifecycle, AHeaderWithoutADisplayNameKeepsTheDefaultOne) {
  EXPECT_EQ(Run({"-game", first}), 0);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].displayName, "LifeFirst");
  EXPECT_EQ(g_seen[0].caption, "LifeFirst");

  // The same package with a format 9 header: the room order moves to byte
  // 100, where format 10 keeps the display name; the chunk keeps its size.
  std::string bytes = ReadFile(first);
  const size_t gen8 = bytes.find("GEN8");
  ASSERT_NE(gen8, std::string::npos);
  const size_t body = gen8 + 8;
  bytes[body + 1] = 9;
  bytes.replace(body + 100, 8, bytes.substr(body + 128, 8));  // one room: count and index
  const fs::path old = folder.root / "old.win";
  std::ofstream(old, std::ios::binary) << bytes;
  g_seen.clear();
  EXPECT_EQ(Run({"-game", old.string()}), 0);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].game, "LifeFirst");
  EXPECT_EQ(g_seen[0].displayName, "Made with Kilnworks: Atelor");
  EXPECT_EQ(g_seen[0].caption, "Made with Kilnworks: Atelor");
}

// The header's Steam flag (0x1000) puts the run in Steam mode, as -steam
// does: the external-call built-ins are not registered.
TEST_F(Lifecycle, TheHeadersSteamFlagLeavesOutTheExternalCalls) {
  package::Game game = RunnerGame("LifeSteam");
  game.header.infoFlags |= package::kInfoSteam;
  EXPECT_EQ(Run({"-game", Write(game, "steam.win")}), 0);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_FALSE(g_seen[0].externalCalls);
  EXPECT_TRUE(g_Options.steamMode);
}

// The font rasteriser starts as the chunk pass begins, before the first chunk
// is read. One that cannot start says so there, with the library's error, and
// the game still runs (a TrueType font would have no glyphs); the next run
// starts it and keeps it.
TEST_F(Lifecycle, TheFontRasteriserStartsBeforeTheChunksAreRead) {
  FT_LibraryRec_* const running = g_DrawProcess.rasteriser;
  g_DrawProcess.rasteriser = nullptr;
  g_DrawProcess.startRasteriser = [](FT_LibraryRec_**) { return 7; };
  const int failed = Run({"-game", first});
  g_DrawProcess.startRasteriser = nullptr;
  EXPECT_EQ(g_DrawProcess.rasteriser, nullptr);
  g_DrawProcess.rasteriser = running;
  EXPECT_EQ(failed, 0);
  ExpectInOrder(ReadFile(DebugLog()),
                {"LoadGameData()\n", "initialise everything!\nError while initialising FreeType 7\nProcess Chunk: "});

  fs::remove(DebugLog());
  EXPECT_EQ(Run({"-game", first}), 0);
  ExpectInOrder(ReadFile(DebugLog()), {"initialise everything!\nProcess Chunk: "});
  EXPECT_NE(g_DrawProcess.rasteriser, nullptr);
}

TEST_F(Lifecycle, PreparingTheNextRunTakesTheRequestAndKeepsHowTheProcessRuns) {
  Runner_RequestGame("/games/other.win", "", "");
  Runner_SetCommandLine({"velmorant", "-headless", "-game", "/games/first.win", "-output", "out.txt", "-noaudio"});
  ASSERT_TRUE(Runner_PrepareRestart());
  EXPECT_FALSE(Runner_GameRequested());
  EXPECT_EQ(Runner_CommandLine(),
            (std::vector<std::string>{"-game", "/games/other.win", "-headless", "-output", "out.txt"}));
  // Nothing asked for and no game to return to: no further run.
  EXPECT_FALSE(Runner_PrepareRestart());
}

TEST_F(Lifecycle, NoPackageIsAFailedRun) {
  EXPECT_EQ(Run({}), 1);
  const std::string log = ReadFile(DebugLog());
  EXPECT_NE(log.find("No game package found: nothing to run.\n"), std::string::npos);
  EXPECT_EQ(log.find("Get Resolution"), std::string::npos);
  EXPECT_TRUE(g_seen.empty());
}

// Without a game file the player is asked for one with the open dialog over
// every file; the file picked is the game, a cancel is the no-package failure.
class GameFileDialog : public platform::Dialogs {
 public:
  std::string answer, filter;
  void Message(const std::string&, const std::string&) override {}
  bool Question(const std::string&, const std::string&) override { return false; }
  bool Input(const std::string&, const std::string&, const std::string&, std::string&) override { return false; }
  bool Login(const std::string&, const std::string&, std::string&, std::string&) override { return false; }
  bool OpenFile(const std::string& f, const std::string&, const std::string&, const std::string&,
                std::string& out) override {
    filter = f;
    out = answer;
    return !answer.empty();
  }
  bool SaveFile(const std::string&, const std::string&, const std::string&, const std::string&, std::string&) override {
    return false;
  }
};

TEST_F(Lifecycle, WithoutAGameFileThePlayerIsAskedForOne) {
  GameFileDialog dialog;
  platform::SetDialogs(&dialog);
  g_Options = RunnerOptions{};  // a run with the error form: dialogs are shown
  dialog.answer = first;
  EXPECT_TRUE(PackageLoader_Load(""));
  EXPECT_EQ(dialog.filter, "All Files (*.*)|*.*");
  EXPECT_EQ(g_Options.gamePath, first);
  dialog.answer.clear();
  g_Options = RunnerOptions{};
  EXPECT_FALSE(PackageLoader_Load("")) << "cancelled";
  platform::SetDialogs(nullptr);
  PackageLoader_FreeGameState();
  g_Options = RunnerOptions{};
}

// With no game file named and none beside the program, the program runs the
// package it carries: the program is the game file, and working_directory is
// the program's folder, as it is a named file's folder.
TEST_F(Lifecycle, TheCarriedPackageRunsWithTheProgramsFolderAsWorkingDirectory) {
  ASSERT_FALSE(GetExePath().empty());
  const std::string exeFolder = fs::path(GetExePath()).parent_path().string() + "/";
  ASSERT_FALSE(fs::exists(exeFolder + "data.win")) << "a data.win beside the test would be run instead";
  const std::string bytes = ReadFile(first);
  BuiltinVar_Reset();  // a test that only loaded a package left its folder set
  Runner_SetEmbeddedPackage({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  const int code = Run({});
  Runner_SetEmbeddedPackage({});
  EXPECT_EQ(code, 0);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].game, "LifeFirst");
  EXPECT_EQ(g_seen[0].workingDirectory, exeFolder);
  EXPECT_NE(ReadFile(DebugLog()).find("####!!!!$$$$$$ pwd - " + exeFolder + "\n"), std::string::npos);
}

// A game file that is not there is looked for as any other: its options.ini
// is checked, its read is tried and logged as failed, and only then is the
// game said to be missing.
TEST_F(Lifecycle, AMissingGameFileIsReadAndFailsBeforeItIsReported) {
  const std::string missing = (folder.root / "none.win").string();
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"-game", missing}), 1);
  const std::string shown = testing::internal::GetCapturedStderr();
  ExpectInOrder(ReadFile(DebugLog()), {"RunnerLoadGame: " + missing + "\n", "RunnerLoadGame() - " + missing + "\n",
                                       "Checking if INIFile " + OptionsIni() + " Exists\n",
                                       "Reading File " + missing + "\n", "FAILED to load File " + missing + "\n"});
  EXPECT_NE(shown.find("Unable to find game!!: " + missing), std::string::npos) << shown;
  EXPECT_EQ(ReadFile(DebugLog()).find("Get Resolution"), std::string::npos);
}

TEST_F(Lifecycle, MissingOrMalformedPackageFails) {
  EXPECT_EQ(Run({"-game", (folder.root / "none.win").string()}), 1);
  std::ofstream(folder.root / "bad.win") << "FORM not really";
  EXPECT_EQ(Run({"-game", (folder.root / "bad.win").string()}), 1);
  const std::string log = ReadFile(DebugLog());
  EXPECT_NE(log.find("Failed to load the game\n"), std::string::npos);
  EXPECT_EQ(log.find("Create Window"), std::string::npos);
}

TEST_F(Lifecycle, TheGamesOwnConstantsAreDefinedOrStopTheStartUp) {
  package::Game game = RunnerGame("LifeConstants");
  game.options.constants = {{"  speed  ", "3"}, {"limit", std::nullopt}};
  EXPECT_EQ(Run({"-game", Write(game, "constants.win")}), 0);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_TRUE(g_seen[0].speedConstant) << "defined under its trimmed name";
  ExpectInOrder(ReadFile(DebugLog()), {"Extension_Prepare() \n", "Code_Constant_Prepare() \n", "Script_Prepare() \n",
                                       "TimeLine_Prepare() \n", "Object_Prepare() \n", "Room_Prepare() \n",
                                       "Sound_Prepare() \n", "InitGraphics() \n", "Finished PrepareGame() \n"});

  g_seen.clear();
  game.options.constants = {{"2fast", std::nullopt}, {"speed", std::nullopt}};
  const std::string bad = Write(game, "bad constant.win");
  testing::internal::CaptureStderr();
  EXPECT_NE(Run({"-game", bad}), 0);
  // Both are message boxes; -headless shows them on standard error.
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("Constant name 2fast  is not valid.\nFailed to define the constants."), std::string::npos)
      << shown;
  EXPECT_TRUE(g_seen.empty()) << "the game does not start";
}

TEST_F(Lifecycle, EmptySaveFolderIsAStartUpError) {
  const std::string nameless = Write(RunnerGame(""), "nameless.win");
  EXPECT_EQ(Run({"-game", nameless}), 1);
  const std::string log = ReadFile(DebugLog());
  EXPECT_NE(log.find("Start-up error: no save folder"), std::string::npos);
  EXPECT_EQ(log.find("Create Window"), std::string::npos);
}

// A start that fails once the extensions are prepared (here at the game's
// constants) still ends the game: the extensions' finals run, and the run is
// torn down as any other.
TEST_F(Lifecycle, AFailedStartRunsTheExtensionsFinals) {
  package::Game game = RunnerGame("LifeFinals");
  game.options.constants = {{"2fast", std::nullopt}};
  package::ExtensionFunction mark;
  mark.name = "mark_final";
  mark.callKind = 12;
  mark.externalName = "mark_call";
  package::ExtensionFile file;
  file.fileName = "test_extension.so";
  file.kind = 1;
  file.finalFunction = "mark_final";
  file.functions.emplace_back(std::move(mark));
  package::Extension extension;
  extension.name = "Finals";
  extension.files.emplace_back(std::move(file));
  game.extensions.emplace_back(std::move(extension));
  const std::string path = Write(game, "finals.win");
  fs::copy_file(VELMORANT_TEST_EXTENSION, folder.root / "test_extension.so", fs::copy_options::overwrite_existing);
  const fs::path marks = folder.root / "finals.txt";
  fs::remove(marks);
  setenv("VELMORANT_TEST_EXTENSION_MARK", marks.c_str(), 1);

  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"-game", path}), 1);
  testing::internal::GetCapturedStderr();
  unsetenv("VELMORANT_TEST_EXTENSION_MARK");
  EXPECT_TRUE(g_seen.empty()) << "the game did not start";
  EXPECT_EQ(ReadFile(marks), "called\n") << "the final ran once";
  EXPECT_EQ(Function_Count(), 0) << "torn down all the same";
}

platform::gfx::Interface* NoDevice() { return nullptr; }

TEST_F(Lifecycle, GraphicsFailureStopsStartUpButTearsDown) {
  g_GfxProcess.platform.create = NoDevice;
  EXPECT_EQ(Run({"-game", first}), 1);
  const std::string log = ReadFile(DebugLog());
  EXPECT_NE(log.find("Init Graphics\n"), std::string::npos);
  EXPECT_EQ(log.find("IO Init"), std::string::npos);
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(Function_Count(), 0) << "torn down all the same";
}

// The header's window size reaches the window.
TEST_F(Lifecycle, TheHeadersWindowSizeMakesTheWindow) {
  ASSERT_TRUE(programrun::Start("velmorant", first, &g_descriptor));
  EXPECT_EQ(g_GfxProcess.clientWidth, 320);
  EXPECT_EQ(g_GfxProcess.clientHeight, 240);
  programrun::Stop();
}

// What an earlier run left in the save area, the high-score table and the
// achievement posts not yet delivered, is read once the save area is known,
// and the teardown's save keeps it.
TEST_F(Lifecycle, TheSaveAreasTablesAreReadBackAndKept) {
  const fs::path area = folder.root / "data" / "LifeFirst";
  fs::create_directories(area);
  HighscoreTable earlier;
  earlier.Add("ann", 500);
  earlier.Add("bob", 300);
  const std::vector<uint8_t> scores = earlier.Serialise();
  std::ofstream(area / HighscoreTable::kFileName, std::ios::binary)
      .write(reinterpret_cast<const char*>(scores.data()), static_cast<std::streamsize>(scores.size()));
  // One achievement post: kind 1, its name, then its value.
  const std::string post("\x01\0\0\0first_blood\0\x07\0\0\0", 20);
  std::ofstream(area / AchievementCache_FileName(), std::ios::binary) << post;

  ASSERT_TRUE(programrun::Start("velmorant", first, &g_descriptor));
  EXPECT_EQ(Highscores().Name(1), "ann");
  EXPECT_EQ(Highscores().Value(2), 300);
  const std::vector<AchievementCacheEntry> posts = AchievementCache_Entries();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].name, "first_blood");
  EXPECT_EQ(posts[0].value, 7u);
  Highscores().Add("cy", 400);  // a new entry: the teardown saves the table
  programrun::Stop();

  HighscoreTable saved;
  std::ifstream in(area / HighscoreTable::kFileName, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(saved.Deserialise(bytes));
  EXPECT_EQ(saved.Name(1), "ann");
  EXPECT_EQ(saved.Name(2), "cy");
  EXPECT_EQ(saved.Name(3), "bob");
  EXPECT_EQ(ReadFile(area / AchievementCache_FileName()), post);
}

// fps reads the frames the main loop counted in its last whole second.
// -profiledump: the dump written at the end of the run times the steps that
// did work and lists the frame's drawing, sound and frame sections.
TEST_F(Lifecycle, TheProfileDumpTimesTheStepsAndTheFramesDrawingAndSound) {
  g_stepWorkUs = 2000;
  const std::string dump = (folder.root / "profile.txt").string();
  EXPECT_EQ(Run({"-game", first, "-profiledump", dump, "0"}), 0);
  g_stepWorkUs = 0;
  const std::string text = ReadFile(dump);
  const std::string label = "Average step time(ms):";
  const size_t at = text.find(label);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_GT(std::strtod(text.c_str() + at + label.size(), nullptr), 0.5) << text;
  for (const char* section : {"DoAStep", "DrawRoom", "SoundTick", "Start_Frame", "End_Frame"})
    EXPECT_NE(text.find(section), std::string::npos) << section << " in\n" << text;
}

// Under -noaudio the sound tick does nothing at all: the dump has no section
// for it.
TEST_F(Lifecycle, UnderNoAudioTheProfileDumpHasNoSoundSection) {
  const std::string dump = (folder.root / "profile.txt").string();
  EXPECT_EQ(Run({"-game", first, "-noaudio", "-profiledump", dump, "0"}), 0);
  const std::string text = ReadFile(dump);
  EXPECT_NE(text.find("DoAStep"), std::string::npos) << text;
  EXPECT_EQ(text.find("SoundTick"), std::string::npos) << text;
}

TEST_F(Lifecycle, FpsReadsTheMainLoopCount) {
  const int32_t saved = g_ShellProcess.pacing.fps;
  g_ShellProcess.pacing.fps = 37;
  ASSERT_NE(BuiltinVar_Hooks().fps, nullptr);
  EXPECT_EQ(BuiltinVar_Hooks().fps(), 37);
  g_ShellProcess.pacing.fps = saved;
}

// The compiled code is bound after the chunk pass: a link that does not bind
// stops the start-up before the game is prepared, and the error names it.
TEST_F(Lifecycle, CompiledCodeLinksBindOrStopTheStartUpNamingTheLink) {
  VarLink counter{"lifecycle_counter", kLinkUnbound, 0};
  FuncLink missing{"no_such_routine", kLinkUnbound};
  VarLink* vars[] = {&counter, nullptr};
  FuncLink* noFuncs[] = {nullptr};
  FuncLink* badFuncs[] = {&missing, nullptr};

  CodeLinkDescriptor good{nullptr, 0, 1, 1, 2, vars, noFuncs, g_scripts};
  Runner_SetCodeDescriptor(&good);
  EXPECT_EQ(Run({"-game", first}), 0);
  std::string log = ReadFile(DebugLog());
  EXPECT_EQ(counter.id, kGameVariableIdBase);
  EXPECT_EQ(log.find("Start-up error"), std::string::npos) << log;
  EXPECT_NE(log.find("PrepareGame()\n"), std::string::npos);

  CodeLinkDescriptor bad{nullptr, 0, 1, 1, 2, vars, badFuncs, g_scripts};
  Runner_SetCodeDescriptor(&bad);
  fs::remove(DebugLog());
  EXPECT_EQ(Run({"-game", first}), 1);
  log = ReadFile(DebugLog());
  EXPECT_NE(log.find("Start-up error: compiled code: built-in function 'no_such_routine' is not registered\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("PrepareGame()\n"), std::string::npos);
}

// A package whose code indices name the wrong kind of compiled code (built
// with another script table) is refused before anything runs.
TEST_F(Lifecycle, CodeIndicesMustNameCodeOfTheirKind) {
  package::Game game = RunnerGame("LifeScripts");
  game.scripts.emplace_back(package::Script{"scr_a", 0});
  const std::string withScript = Write(game, "scripts.win");
  EXPECT_EQ(Run({"-game", withScript}), 1);
  const std::string log = ReadFile(DebugLog());
  EXPECT_NE(log.find("Start-up error: compiled code: script scr_a: code index 0 names "
                     "'ksc_Object_obj_runner_Create_0', which is not a script\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("PrepareGame()\n"), std::string::npos);
  EXPECT_TRUE(g_seen.empty());
}

// A script that names no code at all passes the index check and fails to
// compile: its error is reported, then the preparation's own message box, and
// the game does not start.
TEST_F(Lifecycle, AScriptThatDoesNotCompileStopsThePreparation) {
  package::Game game = RunnerGame("LifeNoScriptCode");
  game.scripts.emplace_back(package::Script{"scr_none", -1});
  const std::string path = Write(game, "no script code.win");
  testing::internal::CaptureStderr();
  EXPECT_NE(Run({"-game", path}), 0);
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("Failed to compile the scripts."), std::string::npos) << shown;
  const std::string log = ReadFile(DebugLog());
  ExpectInOrder(log, {"PrepareGame()\n", "Script_Prepare() \n"});
  EXPECT_EQ(log.find("TimeLine_Prepare() \n"), std::string::npos) << "the later steps do not run";
  EXPECT_TRUE(g_seen.empty()) << "the game does not start";
}

// A name in the bytecode that the runner cannot bind is the game's own error:
// the error report gets the text (so the error form shows it in a window),
// and the game ends before it starts.
TEST_F(Lifecycle, AnUnboundBytecodeNameIsReportedAsAnErrorAndEndsTheGame) {
  Runner_SetCodeDescriptor(nullptr);
  struct Case {
    bool variable;
    const char* text;
  };
  const Case cases[] = {{false, "Error on load\nUnable to find function no_such_function\n"},
                        {true, "Error on load\nUnable to find variable no_such_builtin\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string game = UnboundNamePackage(folder.root / "unbound.win", c.variable);
    const std::string out = (folder.root / "unbound.out").string();
    fs::remove(out);
    EXPECT_EQ(Run({"-game", game, "-output", out}), 1);
    Error_ClearAborting();
    EXPECT_NE(ReadFile(out).find(std::string("ERROR!!! :: ") + c.text), std::string::npos) << ReadFile(out);
    EXPECT_EQ(Error_LastText(), c.text);
    EXPECT_EQ(ReadFile(DebugLog()).find("PrepareGame()\n"), std::string::npos);
  }
}

// VARI is read the moment the header pass meets it: its counts follow its
// own line, before the window exists; the instructions are announced once.
TEST_F(Lifecycle, BytecodeVariablesAreBoundByTheHeaderPass) {
  Runner_SetCodeDescriptor(nullptr);
  package::Game game = RunnerGame("LifeVari");
  packer::BytecodeWriters writers;
  writers.code = [](uint32_t at) {
    vmtest::ChunkBody b(at);
    b.U32(0);
    return b.bytes;
  };
  writers.variables = [](uint32_t at) {
    vmtest::ChunkBody b(at);
    b.U32(3), b.U32(0), b.U32(1);  // an instance count of 0 stands for 2
    const uint32_t record = b.Pos();
    for (int k = 0; k < 5; ++k) b.U32(0);
    const uint32_t name = b.Text("hp");
    const uint32_t fields[5] = {name, static_cast<uint32_t>(kVariKindInstance), 0, 0, 0};
    std::memcpy(&b.bytes[record - at], fields, sizeof fields);
    return b.bytes;
  };
  writers.functions = [](uint32_t at) {
    vmtest::ChunkBody b(at);
    b.U32(0), b.U32(0);
    return b.bytes;
  };
  const std::string path = (folder.root / "vari.win").string();
  const std::string written = programrun::WritePackageFile(game, path, writers);
  ASSERT_TRUE(written.empty()) << written;
  Run({"-game", path});
  const std::string log = ReadFile(DebugLog());
  ExpectInOrder(log, {"Code_Load()\n", "VARI_Load()\n", "got 3 global variables\n", "got 2 instance variables\n",
                      "got 1 local variables\n", "ID_STRG\n", "Create Window\n"});
  const size_t first = log.find("Code_Load()\n");
  EXPECT_EQ(log.find("Code_Load()\n", first + 1), std::string::npos) << log;
}

}  // namespace
