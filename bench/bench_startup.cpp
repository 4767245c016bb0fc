// Start-up of the game's package: the program's own start-up (Runner_Main with
// the game's code and loader) from its entry to the end of the first frame,
// with where the time goes (package read, chunk pass, window, device,
// particle shapes, world, texture decode and upload, sprites, fonts, shaders,
// sounds, first room, first frame; "other" is what no stage covers). The run
// ends after its first frame and tears down as a restart would.
//
// Two devices: the recording device a -headless run uses, and the OpenGL
// device on a surfaceless EGL context (Mesa's software renderer here), where
// textures are really uploaded. A third figure is the process alone: the
// program started with a package path that does not exist, from exec to exit
// (loading its libraries, static set-up, start-up and teardown without a game).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/descriptor.h"
#include "platform/gfx/window.h"
#include "runner/app/modules.h"
#include "runner/app/package_loader.h"
#include "runner/core/startup_times.h"
#include "runner/gfx/device.h"
#include "runner/shell/program.h"
#include "runner/shell/run_state.h"
#include "runner/shell/startup.h"

extern char** environ;

namespace {

const RunLoopTable* g_realLoop = nullptr;

void RunStart() { g_realLoop->runStart(); }
void FirstTickThenEnd() {
  g_realLoop->tick();
  g_Run.running = false;
}
void EndGame() { g_realLoop->endGame(); }
const RunLoopTable kFirstFrameOnly{RunStart, FirstTickThenEnd, EndGame};

// A save folder of its own, and broadcasts kept on this machine.
void PrepareEnvironment() {
  static const bool done = [] {
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("velmorant_bench_startup_" + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("VELMORANT_BROADCAST", "127.255.255.255", 1);
    return true;
  }();
  (void)done;
}

void InstallProgram() {
  static const bool installed = [] {
    Runner_InstallModules();
    Runner_SetCodeDescriptor(Game_CodeDescriptor());
    g_realLoop = Program().runLoop;
    // The program as the modules made it, but ending after the first frame.
    ProgramInterface program = Program();
    program.runLoop = &kFirstFrameOnly;
    Runner_InstallProgram(program);
    return true;
  }();
  (void)installed;
}

platform::gfx::Interface* SurfacelessGL() { return platform::gfx::CreateHeadlessGLInterface(nullptr); }

void ReportStages(benchmark::State& state, const std::vector<StartupTimes>& runs) {
  if (runs.empty()) return;
  auto ms = [&](auto pick) {
    double sum = 0;
    for (const StartupTimes& t : runs) sum += static_cast<double>(pick(t)) / 1e6;
    return sum / static_cast<double>(runs.size());
  };
  double staged = 0;
  for (int s = 0; s < static_cast<int>(StartupStage::Count); ++s) {
    const double v = ms([s](const StartupTimes& t) { return t.stageNs[s]; });
    staged += v;
    state.counters[std::string(StartupStage_Name(static_cast<StartupStage>(s))) + "_ms"] = v;
  }
  const double total = ms([](const StartupTimes& t) { return t.totalNs; });
  state.counters["total_ms"] = total;
  state.counters["other_ms"] = total - staged;
}

void BM_StartupToFirstFrame(benchmark::State& state, bool openGL) {
  PrepareEnvironment();
  InstallProgram();
  std::string program = "velmorant", game = "-game", path = VELMORANT_GAME_PACKAGE, headless = "-headless";
  std::vector<char*> argv{program.data(), game.data(), path.data(), headless.data()};
  std::vector<StartupTimes> runs;
  for (auto _ : state) {
    g_GfxProcess.platform = {};
    if (openGL) g_GfxProcess.platform.create = SurfacelessGL;
    Runner_Main(static_cast<int>(argv.size()), argv.data());
    const StartupTimes& t = StartupTimes_Get();
    if (t.totalNs == 0) {
      state.SkipWithError(openGL ? "the game did not start on the OpenGL device (no EGL?)" : "the game did not start");
      break;
    }
    runs.push_back(t);
  }
  g_GfxProcess.platform = {};
  ReportStages(state, runs);
}
BENCHMARK_CAPTURE(BM_StartupToFirstFrame, recording, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_StartupToFirstFrame, opengl, true)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ProcessWithoutGame(benchmark::State& state) {
  PrepareEnvironment();
  const std::string missing = std::filesystem::temp_directory_path() / "velmorant_bench_no_such_package.win";
  std::string program = VELMORANT_PROGRAM, game = "-game", path = missing, headless = "-headless";
  std::vector<char*> argv{program.data(), game.data(), path.data(), headless.data(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("the program could not be started");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&quiet);
}
BENCHMARK(BM_ProcessWithoutGame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
