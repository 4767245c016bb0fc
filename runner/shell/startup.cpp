/*
 * Runs the process as a series of games. Runner_Main loops over parsing the command line,
 * Runner_Init, Runner_Startup, ticks until g_Run.running drops, then shutdown, teardown and the
 * choice of the next game. Subsystems are reached through the hooks, loader and run loop in
 * g_program, so Runner_InstallProgram has to come first. A failed start-up still goes through
 * shutdown and teardown, whose steps must cope with parts that never started. The globals outlive
 * a pass, so what belongs to one game is reset by hand. Runner_ExitProcess is a separate way out
 * that skips teardown.
 */
#include "runner/shell/startup.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/platform.h"
#include "runner/core/console.h"
#include "runner/core/hook_audit.h"
#include "runner/core/id_pool.h"
#include "runner/core/memory.h"
#include "runner/core/numeric.h"
#include "runner/core/startup_times.h"
#include "runner/data/ds_builtins.h"
#include "runner/gfx/vertex_buffer.h"
#include "runner/shell/command_line.h"
#include "runner/shell/error_report.h"
#include "runner/files/paths.h"
#include "runner/shell/program.h"
#include "runner/shell/profiler.h"
#include "runner/shell/run_state.h"
#include "runner/shell/services/audio.h"
#include "runner/core/graphics_interface.h"
#include "runner/shell/services/integrations.h"
#include "runner/shell/services/physics.h"
#include "runner/shell/timing.h"
#include "runner/shell/window.h"

namespace {

ProgramInterface g_program;
std::vector<void (*)()> g_exitFlushes;

std::vector<std::string> g_commandLine;
// The condition of Runner_Main's loop: lowered at the start of each pass and raised only by
// Runner_PrepareRestart.
bool g_restart = false;
bool g_firstRun = true;

struct GameRequest {
  bool requested = false;
  std::string gamePath, saveFolder, returnPath;
} g_request;

// Filled by Runner_Startup; the window, the graphics device, the save folder and the splash quad
// take their values from here.
GameHeaderInfo g_header;
bool g_argumentChecking = true;

// An empty slot is skipped, so the program may leave out a subsystem without breaking the
// sequences below.
void Hook(RunnerHook h) {
  if (auto fn = g_program.steps[static_cast<size_t>(h)]) fn();
}

// Indexed by KscGroup, so the order must follow the enum. The assertion below checks the number of
// words, not their order.
const char* const kGroupWords[] = {"HighScore..", "Game..",     "Math..",    "Graphic..",  "Action..",
                                   "File..",      "Resource..", "Interaction..", "3D..",   "Particle..",
                                   "Misc..",      "DS..",       "Sound..",   "Physics..",  "Gamepad..",
                                   "Buffers..",   "Networking..", "Shaders..", "Vexo.."};
static_assert(std::size(kGroupWords) == static_cast<size_t>(KscGroup::Count));

// The splash image from the game bundle, drawn five times before the game.
void Splash_Run() {
  std::vector<uint8_t> bytes;
  if (!LoadSave_ReadWholeFile(GetGameDirectory() + "splash.png", bytes)) return;
  const GraphicsLife& gfx = Graphics().life;
  int iw = 0, ih = 0;
  int texture = gfx.textureFromPng(bytes.data(), bytes.size(), &iw, &ih);
  if (texture < 0 || iw <= 0 || ih <= 0) return;
  // The game's own setting is put back after the loop; linear filtering is wanted just for the
  // scaled splash.
  bool interpolation = gfx.getInterpolation();
  gfx.setInterpolation(true);
  for (int frame = 0; frame < 5; ++frame) {
    if (gfx.startFrame()) {
      gfx.clear(0xFF000000u);
      SplashQuad q = Splash_Quad(g_header.windowWidth, g_header.windowHeight, iw, ih);
      gfx.drawQuad(texture, q.x0, q.y0, q.x1, q.y1, g_header.windowWidth, g_header.windowHeight);
      gfx.endFrame(true);
    }
    ProcessMessages();
  }
  gfx.setInterpolation(interpolation);
  gfx.freeTexture(texture);
}

// -headless runs must never hang on a crash dialog: report and end.
void HeadlessCrash(int) {
  // A signal handler may call only async-signal-safe functions, which write and _exit are and
  // printf and exit are not. The length leaves out the terminating zero.
  static const char kText[] = "Exception detected during the unit tests!\n";
  ssize_t ignored = write(STDOUT_FILENO, kText, sizeof kText - 1);
  (void)ignored;
  _exit(1);
}

void InstallHeadlessHandlers() {
  struct sigaction sa {};
  sa.sa_handler = HeadlessCrash;
  sigemptyset(&sa.sa_mask);
  // SIGABRT is in the list so that abort() also ends with the message and exit code 1.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
}

}  // namespace

RUNNER_HOOK_SETTER(Runner_InstallProgram)
void Runner_InstallProgram(const ProgramInterface& program) {
  RUNNER_HOOK_INSTALLED(Runner_InstallProgram);
  // The struct is copied, but its loader and runLoop are pointers, so what they point to must live
  // as long as Runner_Main runs.
  g_program = program;
}
const ProgramInterface& Program() { return g_program; }

RUNNER_HOOK_SETTER(Runner_AddExitFlush)
void Runner_AddExitFlush(void (*fn)()) {
  RUNNER_HOOK_INSTALLED(Runner_AddExitFlush);
  if (fn) g_exitFlushes.push_back(fn);
}

void Runner_ExitProcess(int code) {
  // Flushes run newest first and each runs once even if one raises again.
  std::vector<void (*)()> flushes;
  // The swap empties the shared list before the first call, so a flush that comes back into this
  // function finds nothing left to run and goes on to the exit.
  flushes.swap(g_exitFlushes);
  for (auto it = flushes.rbegin(); it != flushes.rend(); ++it) (*it)();
  std::fflush(nullptr);
  // The pools of sprites and sounds go after the texture table and the
  // devices their objects would free: they leave them to the process.
  id_pool::LeaveObjectsAtExit();
  std::exit(code);
}

void InitKSCFunctions() {
  std::string missing;
  for (size_t i = 0; i < static_cast<size_t>(KscGroup::Count); ++i) {
    g_Console.debug->Output("%s", kGroupWords[i]);
    if (g_program.groups[i]) {
      g_program.groups[i]();
    } else {
      std::string word = kGroupWords[i];
      // Drops the two trailing dots, so "Math.." is listed as "Math"; two absent groups read
      // "Math, Sound".
      word.resize(word.size() - 2);
      missing += missing.empty() ? word : ", " + word;
    }
  }
  g_Console.debug->Output("Fini\n");
  if (!missing.empty()) g_Console.debug->Output("Built-in groups not in this build: %s\n", missing.c_str());
}

bool Runner_Init() {
  Graphics().life.registerBuiltinTextures();
  Timing_Init();
  Hook(RunnerHook::CrcTable);
  // Platform start-up: nothing to start on this platform beyond the event queue.
  Hook(RunnerHook::TempFolderPrepare);
  Hook(RunnerHook::DrawStateInit);
  Hook(RunnerHook::ConstantsRegister);
  Hook(RunnerHook::ViewMappingClear);
  Hook(RunnerHook::ParticlesInit);
  // Runner_Main ticks only while this is set, so a later start-up step has to raise it or the run
  // ends without a frame.
  g_Run.running = false;
  g_Run.newRoom = kNewRoomNone;
  Hook(RunnerHook::RunStateReset);
  AudioServices().legacyInitModule();
  Hook(RunnerHook::BuiltinVariablesRegister);
  Hook(RunnerHook::PathsReset);
  Hook(RunnerHook::HighScoreDefaults);
  Hook(RunnerHook::PendingListsReset);
  ProcessMessages();
  return true;
}

bool Runner_Startup() {
  g_Console.debug->Output(
      "\n***************************************\n*     Vexo Games Runner v%d.%d(%d)[r%d]    *\n"
      "***************************************\t \n",
      1, 0, 999, 32908);
  if (!g_program.loader || !g_program.loader->load) {
    g_Console.debug->Output("No game package found: nothing to run.\n");
    if (g_Console.settings.headless) Console_StartupFailure("No game package found: nothing to run.\n");
    return false;
  }
  {
    // The braces end the timer's scope after the header is read, so the save folder and window
    // work below is not counted in this stage.
    StartupStageTimer timer(StartupStage::PackageRead);
    if (!g_program.loader->load(g_Options.gamePath)) return false;

    g_Console.debug->Output("Get Resolution\n");
    // Starts from defaults so that no field of the previous game's header survives a restart. A
    // loader without readHeader leaves these defaults in use.
    g_header = GameHeaderInfo{};
    if (g_program.loader->readHeader && !g_program.loader->readHeader(&g_header)) {
      g_Console.debug->Output("Failed to read the game header\n");
      return false;
    }
  }
  // A restart may already have set the folder through SavePrePend_Set, and that one is kept. Only
  // an empty one is worked out from the game's name.
  if (SavePrePend_Cached().empty()) {
    std::string why;
    if (GetSavePrePend(g_header.gameName, g_header.roamingSaveArea, &why).empty()) {
      g_Console.debug->Output("Start-up error: no save folder: %s\n", why.c_str());
      Console_StartupFailure("Start-up error: no save folder: %s\n", why.c_str());
      return false;
    }
  }
  // The file layer resolves reads in the game folder and writes in the save area.
  files::SetFolders(files::Folders{GetGameDirectory(), GetGameDirectory(), SavePrePend_Cached()});
  files::RemoveLeftovers();

  g_Console.debug->Output("Create Window\n");
  Window_SetCaption(g_header.displayName);
  std::string error;
  bool created;
  {
    StartupStageTimer timer(StartupStage::Window);
    created = Window_Create(g_header.windowWidth, g_header.windowHeight, g_header.infoFlags, &error);
  }
  if (!created) {
    Console_StartupFailure("Cannot create the game window (no display?): %s. Use -headless to run without one.\n",
                           error.c_str());
    return false;
  }

  g_Console.debug->Output("Init Graphics\n");
  {
    StartupStageTimer timer(StartupStage::Graphics);
    // The window comes first because the device is started for it; both get the same size and
    // flags from the header.
    created = Graphics().life.init(g_header.windowWidth, g_header.windowHeight, g_header.infoFlags, &error);
  }
  if (!created) {
    Console_StartupFailure("Cannot start the graphics: %s\n", error.c_str());
    return false;
  }

  g_Console.debug->Output("IO Init\n");
  Hook(RunnerHook::InputInit);
  g_Console.debug->Output("Process Messages\n");
  ProcessMessages();
  g_Console.debug->Output("Splash!\n");
  if (!g_Options.noSplash) Splash_Run();
  g_Console.debug->Output("Start Frame\n");
  Graphics().life.startFrame();
  g_Console.debug->Output("Part Create Textures\n");
  {
    StartupStageTimer timer(StartupStage::ParticleTextures);
    Hook(RunnerHook::ParticleTexturesCreate);
  }
  g_Console.debug->Output("Debug Init Remote Interface\n");
  Hook(RunnerHook::DebuggerInit);
  g_Console.debug->Output("VM Init\n");
  Hook(RunnerHook::VmInit);
  g_Console.debug->Output("Create Score Form\n");
  g_Console.debug->Output("Create Load Form\n");
  g_Console.debug->Output("Create Error Form\n");
  g_Console.debug->Output("Do The Work\n");
  return DoTheWork();
}

bool DoTheWork() {
  // The same constant is used for each run, so a game started by a restart begins with the same
  // random state as one started first.
  CRand_Seed(kCRandStartSeed);
  bool loaded;
  {
    StartupStageTimer timer(StartupStage::PackageChunks);
    loaded = g_program.loader && g_program.loader->loadGameData && g_program.loader->loadGameData();
  }
  if (!loaded) {
    g_Console.debug->Output("Failed to load the game\n");
    return false;
  }
  Hook(RunnerHook::GlobalVariableFlags);
  g_Console.debug->Output("PrepareGame()\n");
  // Unlike readHeader, prepareGame is required: a null pointer counts as a failed start.
  if (!g_program.loader->prepareGame || !g_program.loader->prepareGame()) return false;
  Hook(RunnerHook::StartupAudit);
  g_Console.debug->Output("Run_Start\n");
  if (!g_program.runLoop || !g_program.runLoop->runStart) {
    g_Console.debug->Output("Run_Start: no game loop in this build\n");
    return false;
  }
  StartupStageTimer timer(StartupStage::RoomStart);
  g_program.runLoop->runStart();
  return true;
}

void Run_StartTiming() {
  // Moves the frame base to now, so time spent before this call does not count as part of the
  // first frame.
  Pacing_Reset();
  if (g_Options.profileDump) g_Profiler.Start(g_Options.profileDumpFile.c_str(), g_Options.profileDumpInterval);
}

void Runner_Shutdown() {
  Hook(RunnerHook::InputShutdown);
  AudioServices().legacyQuit();
  // Only stops the measuring; the profiler's data is released by Free in Runner_Teardown.
  g_Profiler.Stop();
}

void Runner_Teardown() {
  IntegrationServices().servicesShutdown();
  Hook(RunnerHook::FreeNetworking);
  IntegrationServices().storeShutdown();
  Hook(RunnerHook::HighScoreSave);
  Hook(RunnerHook::FreeConstants);
  Hook(RunnerHook::FreeFunctionTable);
  Hook(RunnerHook::FreeCompiledCode);
  Hook(RunnerHook::FreeVariableNames);
  Hook(RunnerHook::FreeGrids);
  Hook(RunnerHook::FreeRooms);
  Hook(RunnerHook::FreeInstances);
  Hook(RunnerHook::FreeCarriedInstances);
  Hook(RunnerHook::FreeEventLists);
  Hook(RunnerHook::FreeObjects);
  Hook(RunnerHook::ObjectShutdown);
  Hook(RunnerHook::FreeParticles);
  Hook(RunnerHook::FreeSpriteModule);
  Hook(RunnerHook::FreeSprites);
  Hook(RunnerHook::RemoveTempFolder);
  Hook(RunnerHook::FreeVertexFormats);
  Hook(RunnerHook::OverlayDump);
  Hook(RunnerHook::FreeBackgrounds);
  Graphics().life.freeTextures();
  Hook(RunnerHook::FreeScripts);
  Hook(RunnerHook::FreeBuiltinVariables);
  Hook(RunnerHook::FreeFonts);
  Hook(RunnerHook::FreeTextDrawing);
  Hook(RunnerHook::FreeStringTable);
  Hook(RunnerHook::FreeOpenFiles);
  Hook(RunnerHook::FreeTimelines);
  Hook(RunnerHook::FreePackage);
  AudioServices().freeAll();
  Hook(RunnerHook::StringTableHook);
  g_Profiler.Free();
  // The device goes after freeTextures has released the textures and before Window_Destroy takes
  // away the window it was started for.
  Graphics().life.shutdown();
  Window_Destroy();
  Hook(RunnerHook::FreeVm);
}

// The flag, the checked mode and the vertex writers have to change together. Setting
// g_argumentChecking alone would make Runner_ArgumentChecking disagree with the functions in use.
void Runner_SetArgumentChecking(bool on) {
  g_argumentChecking = on;
  SetCheckedMode(on);
  InitVertexWriterFunctions(on);
}

bool Runner_ArgumentChecking() { return g_argumentChecking; }

// Only records the request; the running game goes on until its loop ends, and
// Runner_PrepareRestart then acts on it. A second request before that replaces the first.
void Runner_RequestGame(const std::string& gamePath, const std::string& saveFolder, const std::string& returnPath) {
  g_request.requested = true;
  g_request.gamePath = gamePath;
  g_request.saveFolder = saveFolder;
  g_request.returnPath = returnPath;
}

bool Runner_GameRequested() { return g_request.requested; }

const std::vector<std::string>& Runner_CommandLine() { return g_commandLine; }
void Runner_SetCommandLine(const std::vector<std::string>& tokens) { g_commandLine = tokens; }
bool Runner_FirstRun() { return g_firstRun; }

namespace {

// How this process runs, rather than which game it runs: a headless run and
// its output files stay so for every game it switches to.
std::vector<std::string> CarriedOptions(const std::vector<std::string>& line) {
  // From "-headless -output log.txt -game a.win" this keeps "-headless -output log.txt". An output
  // option at the very end has no value and is dropped.
  std::vector<std::string> carried;
  for (size_t k = 0; k < line.size(); ++k) {
    if (line[k] == "-headless") {
      carried.push_back(line[k]);
    } else if ((line[k] == "-output" || line[k] == "-debugoutput") && k + 1 < line.size()) {
      carried.push_back(line[k]);
      // Stepping over the value keeps a file that happens to be named like an option from being
      // read as one.
      carried.push_back(line[++k]);
    }
  }
  return carried;
}

}  // namespace

bool Runner_PrepareRestart() {
  // The next command line is a list of separate arguments: a path can hold
  // any character without changing which options the next run sees.
  const std::vector<std::string> carried = CarriedOptions(g_commandLine);
  // A request takes precedence over the return path. With neither, the result is false, g_restart
  // stays down and Runner_Main ends.
  if (!g_request.requested) {
    if (!g_Options.hasReturnGamePath) return false;
    // An abort that ended the child game must not carry over into the game it returns to.
    Error_ClearAborting();
    g_commandLine = {"-game", g_Options.returnGamePath};
    g_commandLine.insert(g_commandLine.end(), carried.begin(), carried.end());
    g_ErrorState.childGame = false;
    g_restart = true;
    // The return path is used up here; left set, it could send the game just returned to through
    // this branch again when it ends.
    g_Options.returnGamePath.clear();
    g_Options.hasReturnGamePath = false;
    // An empty folder makes Runner_Startup work out a new one, so the returning game does not
    // write into the child's save area.
    SavePrePend_Set(std::string());
    g_header.gameName.clear();
    return true;
  }
  g_commandLine = {"-game", g_request.gamePath};
  if (!g_request.returnPath.empty()) {
    g_commandLine.push_back("-exit");
    g_commandLine.push_back(g_request.returnPath);
    // This joined text is for printing only; the next run parses the separate tokens. For b.win
    // returning to a.win it reads "-game b.win -exit a.win", without the carried options, which
    // are added afterwards.
    std::string shown;
    for (const std::string& t : g_commandLine) shown += (shown.empty() ? "" : " ") + t;
    std::printf("%s\n", shown.c_str());
    std::fflush(stdout);
    g_ErrorState.childGame = true;
  }
  g_commandLine.insert(g_commandLine.end(), carried.begin(), carried.end());
  g_restart = true;
  SavePrePend_Set(g_request.saveFolder);
  // Clears the requested flag too, so Runner_GameRequested turns false and the same request is not
  // served twice.
  g_request = GameRequest{};
  return true;
}

SplashQuad Splash_Quad(int w, int h, int iw, int ih) {
  SplashQuad q{0, 0, static_cast<float>(w), static_cast<float>(h)};
  // A size of zero or less would lead to a division by zero or a meaningless ratio, so the quad
  // stays the full window.
  if (w <= 0 || h <= 0 || iw <= 0 || ih <= 0) return q;
  double a = static_cast<double>(w) / h;
  double b = static_cast<double>(iw) / ih;
  // The window is wider than the image, so bars go left and right. For 800 x 600 and a 400 x 400
  // image, a is 1.333, b is 1 and f is 0.25: x runs from 100 to 700, a 600 x 600 square.
  if (a > b) {
    double f = 1.0 - b / a;
    q.x0 = static_cast<float>(w * f / 2);
    q.x1 = static_cast<float>(w * (1.0 - f / 2));
  } else if (b > a) {
    // The same for a taller window, with bars above and below: 600 x 800 and a square image give y
    // from 100 to 700.
    double f = 1.0 - a / b;
    q.y0 = static_cast<float>(h * f / 2);
    q.y1 = static_cast<float>(h * (1.0 - f / 2));
  }
  return q;
}

int Runner_Main(int argc, char** argv) {
  platform::InstallTerminateHandler();
  Memory_StartUp();
  g_commandLine.assign(argv, argv + argc);
  MoveAtNamedFiles(".");

  int exitCode = 0;
  do {
    StartupTimes_Begin();
    g_restart = false;
    // The default game file sits beside the program.
    const std::string& exe = GetExePath();
    if (!exe.empty()) {
      std::string candidate = std::filesystem::path(exe).parent_path().string() + "/data.win";
      if (FILE* f = std::fopen(candidate.c_str(), "rb")) {
        std::fclose(f);
        // Set before CommandLine_Parse, so a path parsed there has the last word over this
        // default.
        g_Options.gamePath = candidate;
        g_Options.hasGamePath = true;
      }
    }
    CommandLine_Parse(g_commandLine);
    Timing_SetSleepMargin(g_Options.sleepMargin);
    if (g_Options.noErrorForm) {
      InstallHeadlessHandlers();
      platform::UseHeadlessDisplay();
    }
    if (g_Options.hasGamePath && !g_Options.gamePath.empty()) {
      std::error_code ec;
      // Makes the path independent of later changes of the working directory and folds it as text:
      // /games/a/../b/data.win becomes /games/b/data.win. On an error the path stays as given.
      auto full = std::filesystem::absolute(g_Options.gamePath, ec);
      if (!ec) g_Options.gamePath = full.lexically_normal().string();
    }
    platform::DrainQuit();  // a quit left from the last run must not end this one

    Runner_Init();
    bool started = Runner_Startup();
    if (started) {
      platform::RaiseGameWindow();
      while (g_Run.running && g_program.runLoop && g_program.runLoop->tick) {
        {
          StartupStageTimer timer(StartupStage::FirstFrame);
          g_program.runLoop->tick();
        }
        StartupTimes_FirstFrameDone();
        ProcessMessages();
      }
    } else {
      exitCode = 1;  // a game that could not start is a failed run
    }
    // The loop can also stop because there is no tick, with running still set; endGame is then not
    // called, nor is it after a failed start.
    if (!g_Run.running && g_program.runLoop && g_program.runLoop->endGame && started) g_program.runLoop->endGame();
    Runner_Shutdown();
    Runner_PostQuit();
    Runner_Teardown();
    bool again = Runner_PrepareRestart();
    if (g_program.loader && g_program.loader->freeGameState) g_program.loader->freeGameState();
    // The next pass must begin with the default file or its own command line, not with the path of
    // the game that just ended.
    g_Options.gamePath.clear();
    g_Options.hasGamePath = false;
    Paths_ResetRun();
    g_firstRun = false;
    // The exit code speaks for the last run only: a failed start followed by another game that
    // runs well ends in 0.
    if (again) exitCode = 0;
  } while (g_restart);
  platform::Shutdown();
  return exitCode;
}
