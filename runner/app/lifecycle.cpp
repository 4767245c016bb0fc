#include "runner/app/lifecycle.h"

#include <csignal>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/devices.h"
#include "platform/platform.h"
#include "runner/app/action_group.h"
#include "runner/app/app_lifetime.h"
#include "runner/app/dialogs_async.h"
#include "runner/app/graphics_glue.h"
#include "runner/app/interaction_group.h"
#include "runner/app/misc_group.h"
#include "runner/app/package_loader.h"
#include "runner/app/screenshots.h"
#include "runner/app/resource_group.h"
#include "runner/audio/audio.h"
#include "runner/audio/audio_builtins.h"
#include "runner/audio/legacy_sound.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/code_link.h"
#include "runner/core/console.h"
#include "runner/core/constants.h"
#include "runner/core/core_lifetime.h"
#include "runner/core/function_table.h"
#include "runner/core/hook_audit.h"
#include "runner/core/math_group.h"
#include "runner/core/memory.h"
#include "runner/core/numeric.h"
#include "runner/core/startup_times.h"
#include "runner/core/variables.h"
#include "runner/data/buffer.h"
#include "runner/data/buffer_builtins.h"
#include "runner/data/data.h"
#include "runner/data/ds.h"
#include "runner/data/ds_builtins.h"
#include "runner/data/json.h"
#include "runner/draw/d3d_group.h"
#include "runner/draw/graphic_group.h"
#include "runner/draw/builtin_images.h"
#include "runner/draw/overlay.h"
#include "runner/draw/particles.h"
#include "runner/draw/primitives.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/shader_install.h"
#include "runner/draw/sprite.h"
#include "runner/files/file_group.h"
#include "runner/files/files_lifetime.h"
#include "runner/files/highscore.h"
#include "runner/files/paths.h"
#include "runner/gfx/device.h"
#include "runner/input/gamepad.h"
#include "runner/input/io.h"
#include "runner/net/http_builtins.h"
#include "runner/net/net.h"
#include "runner/net/net_builtins.h"
#include "runner/net/vx_socket.h"
#include "runner/physics/physics_builtins.h"
#include "runner/physics/physics_lifetime.h"
#include "runner/services/achievement_cache.h"
#include "runner/services/service_group.h"
#include "runner/services/services_lifetime.h"
#include "runner/services/steam.h"
#include "runner/shell/command_line.h"
#include "runner/shell/error_report.h"
#include "runner/shell/profiler.h"
#include "runner/shell/run_state.h"
#include "runner/shell/shell_lifetime.h"
#include "runner/shell/timing.h"
#include "runner/shell/window.h"
#include "runner/vm/debugger.h"
#include "runner/vm/js_runtime.h"
#include "runner/vm/vm.h"
#include "runner/world/frame.h"
#include "runner/world/game.h"
#include "runner/world/game_group.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/script_list.h"
#include "runner/world/timeline.h"
#include "runner/world/world.h"

namespace {

// Blocks from this size on are mapped on their own (Runner_TuneAllocator).
constexpr int kOwnMappingBytes = 128 * 1024;
// How much free memory the top of the heap keeps before it is given back.
constexpr int kKeptHeapTopBytes = 4 * 1024 * 1024;

// ---- the subsystems' steps that take the run's options ----

void RegisterMiscGroup() { InitMiscFunctions(g_Options.steamMode); }

// The shaders and vertex formats, then the storefront and the push
// notifications this platform answers with stubs.
void RegisterShaderGroup() {
  Shaders_RegisterGroup();
  Services_RegisterStorefront();
  InitPushFunctions();
}

// The engine services, closed by the object model's helper routines, then
// the Windows 8 stubs.
void RegisterServiceGroup() {
  Services_RegisterGroup();
  JS_RegisterHelperRoutines();
  InitWin8Functions();
}

void RegisterFileGroup() {
  File_SetParameters(CommandLine_Parameters());
  FileGroupExtras extras;
  extras.httpPostString = F_HttpPostString;
  extras.httpGet = F_HttpGet;
  extras.httpGetFile = F_HttpGetFile;
  extras.httpRequest = F_HttpRequest;
  extras.jsonEncode = F_JsonEncode;
  extras.jsonDecode = F_JsonDecode;
  Function_File_Init(extras);
}

// -noaudio is taken into account before the device opens.
void StartAudio() {
  // Headless runs are never heard: they use the sound library's silent device.
  if (g_Options.noConsoleEcho) setenv("ALSOFT_DRIVERS", "null", 0);
  Audio_SetDisabled(g_Options.audioOff);
  // The sound library reads its settings and tries the sound servers on a
  // thread of its own while the package, the window and the device come up;
  // the game's start waits for it before the first sound (Audio_StartGame).
  LegacySound_StartInit();
}

void StartInput() {
  platform::SetDialogsHeadless(g_Options.noConsoleEcho);  // -headless: no display to show dialogs on
  IOOptions io;
  if (g_Options.playback) io.playbackFile = g_Options.recordFile;
  else if (g_Options.recording) io.recordFile = g_Options.recordFile;
  for (const RunnerOptions::PlaybackHold& hold : g_Options.playbackHolds)
    io.holds.push_back({hold.frame, hold.pattern});
  IO_Init(io);
  Screenshots_Start();
}

// The remote-debugger link: made at start-up only when -debug asks for it.
void StartDebugger() {
  DebugLinkSettings& s = Debug_Settings();
  s.enabled = g_Options.debugMode;
  s.bindAddress = g_Options.debugAddress;
  s.port = g_Options.debugPort;
  s.waitForDebugger = g_Options.debugWait;
  s.ping = !g_Options.debugPingAddress.empty();
  s.pingAddress = g_Options.debugPingAddress;
  s.pingPort = g_Options.debugPingPort;
  Debug_InitRemoteInterface();
}

// The interpreter runs every code object that carries bytecode.
void StartInterpreter() {
  g_CodeOptions.trace = g_Options.trace;
  g_CodeOptions.executionDisabled = !g_Options.newCodeExecution;
  VM_Init();
}

// Once the game is prepared every hook setter has had its chance to be
// called: the debug console names the setters of this program and any that
// nothing installed.
void ReportHookAudit() { g_Console.debug->Output("%s", HookAudit_Report().c_str()); }

// -networkdebug turns on the dumps of sent and received bytes (the game's
// filter keeps datagrams with a secret out of them).
void RegisterNetworkGroup() {
  Net_Config().debug = g_Options.networkDebug;
  InitNetworkFunctions();
}

void ShutdownNetworking() {
  Debug_Shutdown();
  Dialogs_Shutdown();
  Net_Shutdown();
}

// ---- process entry ----

// -headless runs must never hang on a crash dialog: report and end.
void HeadlessCrash(int) {
  static const char kText[] = "Exception detected during the unit tests!\n";
  ssize_t ignored = write(STDOUT_FILENO, kText, sizeof kText - 1);
  (void)ignored;
  _exit(1);
}

// The C runtime here has no hook for its own error reports (a report's type,
// file, line and module): a failed assertion aborts, and SIGABRT ends the run
// through the same handler as a crash.
void InstallHeadlessHandlers() {
  struct sigaction sa {};
  sa.sa_handler = HeadlessCrash;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
}

// The rest of start-up once the device and the interpreter are up: the
// package's chunks, the game's preparation and the first room.
bool DoTheWork() {
  CRand_Seed(kCRandStartSeed);
  bool loaded;
  {
    StartupStageTimer timer(StartupStage::PackageChunks);
    loaded = PackageLoader_LoadGameData();
  }
  if (!loaded) {
    g_Console.debug->Output("Failed to load the game\n");
    return false;
  }
  Variable_Global_InitFlags();
  g_Console.debug->Output("PrepareGame()\n");
  if (!PackageLoader_PrepareGame()) return false;
  ReportHookAudit();
  g_Console.debug->Output("Run_Start\n");
  StartupStageTimer timer(StartupStage::RoomStart);
  Run_Start();
  return true;
}

// How this process runs, rather than which game it runs: a headless run and
// its output files stay so for every game it switches to.
std::vector<std::string> CarriedOptions(const std::vector<std::string>& line) {
  std::vector<std::string> carried;
  for (size_t k = 0; k < line.size(); ++k) {
    if (line[k] == "-headless") {
      carried.push_back(line[k]);
    } else if ((line[k] == "-output" || line[k] == "-debugoutput") && k + 1 < line.size()) {
      carried.push_back(line[k]);
      carried.push_back(line[++k]);
    }
  }
  return carried;
}

}  // namespace

AppGame g_AppGame;
AppProcess g_AppProcess;

void App_ResetGame() {
  PackageLoader_FreeGameState();
  std::destroy_at(&g_AppGame);
  std::construct_at(&g_AppGame);
}

void InitKSCFunctions() {
  auto group = [](const char* word, void (*registrar)()) {
    g_Console.debug->Output("%s", word);
    registrar();
  };
  // The high-score built-ins register with the Interaction group; the table
  // itself is read once the save area is known (Runner_Startup).
  group("HighScore..", [] {});
  group("Game..", InitGameFunctions);
  group("Math..", InitMathFunctions);
  group("Graphic..", InitGraphicFunctions);
  group("Action..", InitActionFunctions);
  group("File..", RegisterFileGroup);
  group("Resource..", InitResourceFunctions);
  group("Interaction..", Function_Interaction_Init);
  group("3D..", InitD3DFunctions);
  group("Particle..", InitParticleFunctions);
  group("Misc..", RegisterMiscGroup);
  group("DS..", InitDSFunctions);
  group("Sound..", InitSoundFunctions);
  group("Physics..", InitPhysicsFunctions);
  group("Gamepad..", Function_Gamepad_Init);
  group("Buffers..", Buffers_RegisterGroup);
  group("Networking..", RegisterNetworkGroup);
  group("Shaders..", RegisterShaderGroup);
  group("Vexo..", RegisterServiceGroup);
  g_Console.debug->Output("Fini\n");
}

bool Runner_Init() {
  Draw_RegisterBuiltinTextures();
  Timing_Init();
  // The CRC-32 table is zlib's own, fixed when zlib was built: none to build.
  // Platform start-up: the touch tables start empty. A press whose release
  // went to the last run's window (a click that started this game) would
  // otherwise stay held here.
  IO_ClearTouchTables();
  TempDirectory_Init();
  Draw_Init();
  Code_Constant_Init(g_Options.steamMode);
  Window_ResetViewMappings();
  Particle_Init();
  g_Run.running = false;
  g_Run.newRoom = kNewRoomNone;
  StartAudio();
  Variable_BuiltIn_Init();
  Highscores().Clear();
  ResetPendingLists();
  ProcessMessages();
  return true;
}

bool Runner_Startup() {
  g_Console.debug->Output(
      "\n***************************************\n*     Vexo Games Runner v%d.%d(%d)[r%d]    *\n"
      "***************************************\t \n",
      1, 0, 999, 32908);
  // The window's driver loads beside the package's read: from here on until
  // the window nothing else loads a library, which would wait for it.
  if (!g_Options.noErrorForm) Window_PreloadDriver();
  {
    StartupStageTimer timer(StartupStage::PackageRead);
    // No package, or one whose header cannot be read, ends the start-up here:
    // the window, the save area and the groups would otherwise be made from a
    // header that was never read.
    if (!PackageLoader_Load(g_Options.gamePath)) return false;

    g_AppProcess.header = GameHeaderInfo{};
    if (!PackageLoader_ReadHeader(&g_AppProcess.header)) {
      g_Console.debug->Output("Failed to read the game header\n");
      return false;
    }
  }
  if (SavePrePend_Cached().empty()) {
    std::string why;
    if (GetSavePrePend(g_AppProcess.header.gameName, g_AppProcess.header.roamingSaveArea, &why).empty()) {
      g_Console.debug->Output("Start-up error: no save folder: %s\n", why.c_str());
      Console_StartupFailure("Start-up error: no save folder: %s\n", why.c_str());
      return false;
    }
  }
  // The file layer resolves reads in the game folder and writes in the save area.
  files::SetFolders(files::Folders{GetGameDirectory(), GetGameDirectory(), SavePrePend_Cached()});
  files::RemoveLeftovers();
  // What the save area keeps from earlier runs is read once it is known: the
  // high-score table and the achievement posts not yet delivered. Read any
  // sooner they would come from no folder, and the next save would write an
  // empty table over them.
  Highscores().Load();
  AchievementCache_Load();

  g_Console.debug->Output("Create Window\n");
  // A header without a display name leaves the caption the built-in
  // registration gave the window: the runner's default one.
  if (g_AppProcess.header.hasDisplayName) Window_SetCaption(g_AppProcess.header.displayName);
  std::string error;
  bool created;
  {
    StartupStageTimer timer(StartupStage::Window);
    created = Window_Create(g_AppProcess.header.windowWidth, g_AppProcess.header.windowHeight,
                            g_AppProcess.header.infoFlags, &error);
  }
  if (!created) {
    Console_StartupFailure("Cannot create the game window (no display?): %s. Use -headless to run without one.\n",
                           error.c_str());
    return false;
  }

  g_Console.debug->Output("Init Graphics\n");
  {
    StartupStageTimer timer(StartupStage::Graphics);
    created = Runner_InitGraphics(g_AppProcess.header.windowWidth, g_AppProcess.header.windowHeight,
                                  g_AppProcess.header.infoFlags, &error);
  }
  if (!created) {
    Console_StartupFailure("Cannot start the graphics: %s\n", error.c_str());
    return false;
  }

  g_Console.debug->Output("IO Init\n");
  StartInput();
  g_Console.debug->Output("Process Messages\n");
  ProcessMessages();
  g_Console.debug->Output("Splash!\n");
  if (!g_Options.noSplash) Runner_ShowSplash(g_AppProcess.header.windowWidth, g_AppProcess.header.windowHeight);
  g_Console.debug->Output("Start Frame\n");
  Start_Frame();
  g_Console.debug->Output("Part Create Textures\n");
  {
    StartupStageTimer timer(StartupStage::ParticleTextures);
    Particle_CreateTextures();
  }
  g_Console.debug->Output("Debug Init Remote Interface\n");
  StartDebugger();
  g_Console.debug->Output("VM Init\n");
  StartInterpreter();
  g_Console.debug->Output("Create Score Form\n");
  g_Console.debug->Output("Create Load Form\n");
  g_Console.debug->Output("Create Error Form\n");
  g_Console.debug->Output("Do The Work\n");
  return DoTheWork();
}

void Runner_Frame() {
  // The virtual buttons read the touch points as they stood when the tick began.
  IO_CopyTouchTable();
  {
    StartupStageTimer timer(StartupStage::FirstFrame);
    MainLoopTick();
  }
  if (StartupTimes_FirstFrameDone()) g_Console.debug->Output("%s", StartupTimes_Describe(StartupTimes_Get()).c_str());
  ProcessMessages();
}

void Runner_Shutdown() {
  IO_End();
  Screenshots_Stop();
  LegacySound_Quit();
  g_Profiler.Stop();
}

void Runner_Teardown() {
  // Networking goes down first: the debugger link, the dialogs' workers and
  // the sockets and transfers, which still post into the game's data.
  ShutdownNetworking();
  // What the game leaves for the next run is written while it still exists.
  Highscores().Save();
  DebugOverlay_DumpFPS();
  // The game's drawing state and the device's shaders and vertex buffers go
  // while the device they were made on still exists, the device before the
  // window. Everything else the game left goes in Runner_ResetGameState.
  Shaders_FreeAll();
  Draw_ResetGame();
  GR_Texture_FreeAll();
  Runner_ShutdownGraphics();
  Window_Destroy();
}

const std::vector<std::string>& Runner_CommandLine() { return g_AppProcess.commandLine; }
void Runner_SetCommandLine(const std::vector<std::string>& tokens) { g_AppProcess.commandLine = tokens; }

bool Runner_PrepareRestart() {
  // The next command line is a list of separate arguments: a path can hold
  // any character without changing which options the next run sees.
  const std::vector<std::string> carried = CarriedOptions(g_AppProcess.commandLine);
  const GameRequest request = Runner_TakeGameRequest();
  if (!request.requested) {
    if (!g_Options.hasReturnGamePath) return false;
    Error_ClearAborting();
    g_AppProcess.commandLine = {"-game", g_Options.returnGamePath};
    g_AppProcess.commandLine.insert(g_AppProcess.commandLine.end(), carried.begin(), carried.end());
    g_ErrorState.childGame = false;
    g_AppProcess.restart = true;
    g_Options.returnGamePath.clear();
    g_Options.hasReturnGamePath = false;
    SavePrePend_Set(std::string());
    g_AppProcess.header.gameName.clear();
    return true;
  }
  g_AppProcess.commandLine = {"-game", request.gamePath};
  if (!request.returnPath.empty()) {
    g_AppProcess.commandLine.emplace_back("-exit");
    g_AppProcess.commandLine.push_back(request.returnPath);
    // The line as a shell would take it: each path between double quotes.
    const std::string shown = "-game \"" + request.gamePath + "\" -exit \"" + request.returnPath + "\"";
    std::printf("%s\n", shown.c_str());
    std::fflush(stdout);
    g_ErrorState.childGame = true;
  }
  g_AppProcess.commandLine.insert(g_AppProcess.commandLine.end(), carried.begin(), carried.end());
  g_AppProcess.restart = true;
  SavePrePend_Set(request.saveFolder);
  return true;
}

void Runner_TuneAllocator() {
  // Large blocks (texture pixels, decoded sounds, the frames of a sprite
  // strip the game loads and deletes again) are mapped on their own, so that
  // their pages go back to the system when they are freed. Left to itself
  // the allocator raises this threshold after the first such block is freed
  // and takes the later ones from the heap, which keeps their pages: the
  // intro's frames then stayed resident through the whole main menu.
  mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
  // Setting that threshold also fixes the one for giving the heap's free top
  // back at its default of 128 KiB, which a frame's own allocations cross
  // and uncross a dozen times: a system call each. A few megabytes of free
  // top are kept instead, which every frame reuses.
  mallopt(M_TRIM_THRESHOLD, kKeptHeapTopBytes);
}

void Runner_StartProcess(int argc, char** argv) {
  platform::InstallTerminateHandler();
  Memory_StartUp();
  g_AppProcess.commandLine.assign(argv, argv + argc);
  MoveAtNamedFiles(".");
}

bool Runner_StartRun() {
  StartupTimes_Begin();
  g_AppProcess.restart = false;
  // The default game file sits beside the program.
  const std::string& exe = GetExePath();
  if (!exe.empty()) {
    std::string candidate = std::filesystem::path(exe).parent_path().string() + "/data.win";
    if (FILE* f = std::fopen(candidate.c_str(), "rb")) {
      std::fclose(f);
      g_Options.gamePath = candidate;
      g_Options.hasGamePath = true;
    }
  }
  CommandLine_Parse(g_AppProcess.commandLine);
  Timing_SetSleepMargin(g_Options.sleepMargin);
  if (g_Options.noErrorForm) {
    InstallHeadlessHandlers();
    platform::UseHeadlessDisplay();
  }
  if (g_Options.hasGamePath && !g_Options.gamePath.empty()) {
    std::error_code ec;
    auto full = std::filesystem::absolute(g_Options.gamePath, ec);
    if (!ec) g_Options.gamePath = full.lexically_normal().string();
  }
  platform::DrainQuit();  // a quit left from the last run must not end this one

  Runner_Init();
  return Runner_Startup();
}

void Runner_ResetGameState() {
  // The services save what waits for delivery and end their sessions; the
  // data structures go before the code, the world and the package whose
  // values they may hold; the physics worlds before the instances their
  // bodies point at; the interpreter's state once the package's script
  // runtime is freed.
  Services_ResetGame();
  Data_ResetGame();
  Core_ResetGame();
  Physics_ResetGame();
  World_ResetGame();
  Files_ResetGame();
  Audio_ResetGame();
  Shell_ResetGame();
  App_ResetGame();
  Gfx_ResetGame();
  Net_ResetGame();
  VM_ResetGame();
}

bool Runner_EndRun() {
  // A start that failed ends the game as well: each step of the game's end
  // undoes only what the start set up, so the extensions' finals run.
  if (!g_Run.running) EndGame();
  Runner_Shutdown();
  Runner_PostQuit();
  Runner_Teardown();
  const bool again = Runner_PrepareRestart();
  Runner_ResetGameState();
  g_Options.gamePath.clear();
  g_Options.hasGamePath = false;
  Runner_EndFirstRun();
  return again;
}

int Runner_Main(int argc, char** argv) {
  Runner_StartProcess(argc, argv);
  int exitCode = 0;
  do {
    const bool started = Runner_StartRun();
    if (started) {
      platform::RaiseGameWindow();
      while (g_Run.running) Runner_Frame();
    } else {
      exitCode = 1;  // a game that could not start is a failed run
    }
    if (Runner_EndRun()) exitCode = 0;
  } while (g_AppProcess.restart);
  platform::Shutdown();
  return exitCode;
}
