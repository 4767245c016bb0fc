// Start-up of the game's package: the program's own start-up (Runner_Main with
// the game's code and loader) in a process of its own, from the exec of the
// program to the end of its first frame, with where the time goes: "exec" is
// the process before the program's entry (loading its libraries and static
// set-up), then package read, chunk pass, window, device, particle shapes,
// world, texture decode and upload, sprites, fonts, shaders, sounds, first
// room, first frame; "other" is what no stage covers. The run ends after its
// first frame and tears down as a restart would.
//
// The process is this program run again with --startup-child, which starts
// the game as the program's entry does and ends it after the first frame;
// it hands its record and the time its first frame ended back through a pipe.
//
// Two devices: the recording device a -headless run uses, and the OpenGL
// device on a surfaceless EGL context (Mesa's software renderer here), where
// textures are really uploaded. A third figure is the program alone: started
// with a package path that does not exist, from exec to exit (loading its
// libraries, static set-up, start-up and teardown without a game). Each
// start-up also gives the child's peak resident memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "game/descriptor.h"
#include "platform/gfx/window.h"
#include "runner/app/modules.h"
#include "runner/app/package_loader.h"
#include "runner/core/startup_times.h"
#include "runner/gfx/device.h"
#include "runner/shell/run_state.h"
#include "runner/app/lifecycle.h"

extern char** environ;

namespace {

uint64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

// What a child hands back: its start-up record and when its first frame ended.
struct ChildReport {
  StartupTimes times;
  uint64_t firstFrameEndNs = 0;
};
ChildReport g_report;

// A save folder of its own, and broadcasts kept on this machine.
void PrepareEnvironment() {
  static const bool done = [] {
    const std::filesystem::path data = std::filesystem::temp_directory_path() /
                                       ("velmorant_bench_startup_" + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("VELMORANT_BROADCAST", "127.255.255.255", 1);
    return true;
  }();
  (void)done;
}

platform::gfx::Interface* SurfacelessGL() { return platform::gfx::CreateHeadlessGLInterface(nullptr); }

// The child: the program's entry with the game's code, ending after the first
// frame; writes its report to `fd`. Returns the process's exit status.
int RunChild(const char* device, int fd) {
  Runner_InstallModules();
  Runner_SetCodeDescriptor(Game_CodeDescriptor());
  g_GfxProcess.platform = {};
  if (std::strcmp(device, "opengl") == 0) g_GfxProcess.platform.create = SurfacelessGL;
  std::string name = "velmorant", game = "-game", path = VELMORANT_GAME_PACKAGE, headless = "-headless";
  std::vector<char*> argv{name.data(), game.data(), path.data(), headless.data()};
  // The program's entry as Runner_Main runs it, for one frame of the game.
  Runner_StartProcess(static_cast<int>(argv.size()), argv.data());
  const bool started = Runner_StartRun();
  if (started) {
    Runner_Frame();
    g_report.firstFrameEndNs = MonotonicNs();
    g_Run.running = false;
  }
  Runner_EndRun(started);
  g_report.times = StartupTimes_Get();
  const bool written = write(fd, &g_report, sizeof g_report) == static_cast<ssize_t>(sizeof g_report);
  close(fd);
  return written && g_report.times.totalNs != 0 ? 0 : 1;
}

// Starts this program as a child on the device; false when it gave no report.
// peakMb gets the child's peak resident memory.
bool RunOnce(const char* device, double* execMs, ChildReport* report, double* peakMb) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::string self = "/proc/self/exe", flag = "--startup-child", which = device, fd = std::to_string(fds[1]);
  std::vector<char*> argv{self.data(), flag.data(), which.data(), fd.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const uint64_t start = MonotonicNs();
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(report);
  while (spawned && got < sizeof *report) {
    const ssize_t n = read(fds[0], bytes + got, sizeof *report - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fds[0]);
  int status = 0;
  rusage usage{};
  if (spawned) wait4(pid, &status, 0, &usage);
  *peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes
  if (!spawned || got != sizeof *report || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      report->times.totalNs == 0 || report->firstFrameEndNs < start)
    return false;
  // The record starts at the program's entry; before it lie the exec and
  // the process's own set-up.
  const double totalMs = static_cast<double>(report->firstFrameEndNs - start) / 1e6;
  *execMs = totalMs - static_cast<double>(report->times.totalNs) / 1e6;
  report->times.totalNs = report->firstFrameEndNs - start;
  return true;
}

void ReportStages(benchmark::State& state, const std::vector<StartupTimes>& runs, double execMs) {
  if (runs.empty()) return;
  auto ms = [&](auto pick) {
    double sum = 0;
    for (const StartupTimes& t : runs) sum += static_cast<double>(pick(t)) / 1e6;
    return sum / static_cast<double>(runs.size());
  };
  double staged = execMs;
  for (int s = 0; s < static_cast<int>(StartupStage::Count); ++s) {
    const double v = ms([s](const StartupTimes& t) { return t.stageNs[s]; });
    staged += v;
    state.counters[std::string(StartupStage_Name(static_cast<StartupStage>(s))) + "_ms"] = v;
  }
  const double total = ms([](const StartupTimes& t) { return t.totalNs; });
  state.counters["exec_ms"] = execMs;
  state.counters["total_ms"] = total;
  state.counters["other_ms"] = total - staged;
}

void BM_StartupToFirstFrame(benchmark::State& state, const char* device) {
  PrepareEnvironment();
  std::vector<StartupTimes> runs;
  double execSum = 0, peakMb = 0;
  for (auto _ : state) {
    ChildReport report;
    double execMs = 0, runPeakMb = 0;
    if (!RunOnce(device, &execMs, &report, &runPeakMb)) {
      state.SkipWithError(std::strcmp(device, "opengl") == 0 ? "the game did not start on the OpenGL device (no EGL?)"
                                                             : "the game did not start");
      break;
    }
    execSum += execMs;
    peakMb = std::max(peakMb, runPeakMb);
    runs.push_back(report.times);
  }
  if (!runs.empty()) ReportStages(state, runs, execSum / static_cast<double>(runs.size()));
  // The real game's peak resident memory up to the end of its first frame.
  state.counters["peak_resident_MB"] = peakMb;
}
BENCHMARK_CAPTURE(BM_StartupToFirstFrame, recording, "recording")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_StartupToFirstFrame, opengl, "opengl")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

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

// The benchmarks, or with --startup-child <device> <fd> the child process.
int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--startup-child") == 0) return RunChild(argv[2], std::atoi(argv[3]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
