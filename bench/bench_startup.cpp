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
//
// The main menu's memory: the game on the OpenGL device, driven through the
// rating splash, the intro and the quote to the main menu by key presses and
// a click on the update check's box (as a player does), then left in the
// main menu for a number of frames; the child reports its resident memory
// then, and its peak over the whole run (the intro's frames included), the
// CPU it took there and the pixels a menu frame writes.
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
#include <fstream>
#include <string>
#include <vector>

#include "assets/resource_ids.h"
#include "game/descriptor.h"
#include "platform/gfx/window.h"
#include "runner/app/modules.h"
#include "runner/app/package_loader.h"
#include "runner/core/startup_times.h"
#include "runner/gfx/device.h"
#include "runner/input/io.h"
#include "runner/shell/run_state.h"
#include "runner/app/lifecycle.h"
#include "runner/world/commands.h"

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

// What the program's entry sets up before the run: the allocator tuned as
// runner/app/main.cpp tunes it, the modules and the game's code.
void SetUpAsTheProgram() {
  Runner_TuneAllocator();
  Runner_InstallModules();
  Runner_SetCodeDescriptor(Game_CodeDescriptor());
}

// The program's entry on the game's package with one of the devices:
// "recording" and "opengl" run -headless, "window" in a window on the
// display as a player starts it.
void StartTheProgram(const char* device) {
  SetUpAsTheProgram();
  g_GfxProcess.platform = {};
  if (std::strcmp(device, "opengl") == 0) g_GfxProcess.platform.create = SurfacelessGL;
  std::string name = "velmorant", game = "-game", path = VELMORANT_GAME_PACKAGE, headless = "-headless";
  std::vector<char*> argv{name.data(), game.data(), path.data()};
  if (std::strcmp(device, "window") != 0) argv.push_back(headless.data());
  Runner_StartProcess(static_cast<int>(argv.size()), argv.data());
}

// Why a device cannot run here, or null: a window needs a display.
const char* WhyNotOn(const char* device) {
  const char* display = std::getenv("DISPLAY");
  if (std::strcmp(device, "window") == 0 && (!display || !*display))
    return "no display: run under an X server (scripts/bench runs this program in xvfb-run)";
  return nullptr;
}

uint64_t CpuNs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

// The CPU time of the whole process, every thread (the renderer's included).
uint64_t ProcessCpuNs() { return CpuNs(CLOCK_PROCESS_CPUTIME_ID); }

// The CPU time of the calling thread alone: the one that runs the frames.
uint64_t ThreadCpuNs() { return CpuNs(CLOCK_THREAD_CPUTIME_ID); }

// The child: the program's entry with the game's code, ending after the first
// frame; writes its report to `fd`. Returns the process's exit status.
int RunChild(const char* device, int fd) {
  // The program's entry as Runner_Main runs it, for one frame of the game.
  StartTheProgram(device);
  const bool started = Runner_StartRun();
  if (started) {
    Runner_Frame();
    g_report.firstFrameEndNs = MonotonicNs();
    g_Run.running = false;
  }
  Runner_EndRun();
  g_report.times = StartupTimes_Get();
  const bool written = write(fd, &g_report, sizeof g_report) == static_cast<ssize_t>(sizeof g_report);
  close(fd);
  return written && g_report.times.totalNs != 0 ? 0 : 1;
}

// What a main-menu child hands back.
struct MenuReport {
  int32_t menuFrame = -1;      // the frame the main menu first showed, -1 when it never did
  double residentMb = 0;       // resident memory after the frames in the main menu
  double peakMb = 0;           // the peak resident memory of the run
  double menuCores = 0;        // the process's CPU time over the frames in the main menu, in cores
  double mainThreadCores = 0;  // the same for the thread that runs the frames
  double menuPixels = 0;       // pixels written a frame in the main menu (clears, copies and drawn fragments)
};

// A field of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double StatusMb(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double mb = 0;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') mb = std::atof(line + n + 1) / 1024.0;  // kilobytes
  std::fclose(f);
  return mb;
}

// Where the update check's box has its CONTINUE button.
constexpr int32_t kBoxX = 381, kBoxY = 535;

// Whether the main menu shows on its own: the update check's box, which
// opens over it, has been closed.
bool MenuShows() {
  return Command_InstanceNumber(velmorant::res::object::obj_main_menu) > 0 &&
         Command_InstanceNumber(velmorant::res::object::obj_check_updates) == 0;
}

// The input of frame `frame` until the main menu shows: space pressed every
// other frame (it skips the splash and the intro and leaves the quote), then
// a click on the update check's box, where its CONTINUE button lies.
// `held`: whether the mouse button is down.
void DriveToMenu(int32_t frame, bool* held) {
  constexpr int32_t kSpaceFrames = 600;
  if (frame < kSpaceFrames) {
    if (frame % 2 == 0) IO_OnKeyDown(32, false);
    else IO_OnKeyUp(32);
  } else if (frame % 60 == 0) {
    IO_OnMouseMove(kBoxX, kBoxY);
    IO_OnMouseButtonDown(1, kBoxX, kBoxY);
    *held = true;
  } else if (frame % 60 == 1) {
    IO_OnMouseButtonUp(1, kBoxX, kBoxY);
    *held = false;
  }
}

// The main-menu child: the game on the device, brought to the main menu and
// left there for `menuFrames` frames at the game's own pace; writes its
// report to `fd`.
int RunMenuChild(const char* device, int32_t menuFrames, int fd) {
  StartTheProgram(device);
  const bool started = Runner_StartRun();
  MenuReport report;
  constexpr int32_t kMaxFramesToMenu = 3000;
  uint64_t menuCpuNs = 0, menuThreadNs = 0, menuWallNs = 0;
  bool held = false;
  for (int32_t frame = 0; started && g_Run.running; ++frame) {
    const bool inMenu = MenuShows();
    if (inMenu && report.menuFrame < 0) {
      report.menuFrame = frame;
      menuCpuNs = ProcessCpuNs();
      menuThreadNs = ThreadCpuNs();
      menuWallNs = MonotonicNs();
    }
    if (report.menuFrame >= 0 && frame - report.menuFrame >= menuFrames) {
      const double wallNs = static_cast<double>(std::max<uint64_t>(1, MonotonicNs() - menuWallNs));
      report.menuCores = static_cast<double>(ProcessCpuNs() - menuCpuNs) / wallNs;
      report.mainThreadCores = static_cast<double>(ThreadCpuNs() - menuThreadNs) / wallNs;
      break;
    }
    if (report.menuFrame < 0 && frame >= kMaxFramesToMenu) break;
    if (!inMenu) {
      DriveToMenu(frame, &held);
    } else if (held) {
      // The box closed on the press: the button comes up over the menu.
      IO_OnMouseButtonUp(1, kBoxX, kBoxY);
      held = false;
    }
    Runner_Frame();
  }
  report.residentMb = StatusMb("VmRSS");
  report.peakMb = StatusMb("VmHWM");
  // A few frames more with the drawn fragments counted (which costs, so it
  // comes after the figures above).
  platform::gfx::Device* gfx = g_GfxProcess.device;
  if (report.menuFrame >= 0 && gfx && gfx->Statistics()) {
    constexpr int32_t kCountedFrames = 10;
    gfx->CountDrawnPixels(true);
    const uint64_t before = gfx->Statistics()->pixelsFilled;
    for (int32_t i = 0; i < kCountedFrames && g_Run.running; ++i) Runner_Frame();
    gfx->CountDrawnPixels(false);
    report.menuPixels = static_cast<double>(gfx->Statistics()->pixelsFilled - before) / kCountedFrames;
  }
  // With VELMORANT_BENCH_MEMORY_MAP set, the memory map of the main menu is
  // written there, for a look at what is resident.
  if (const char* mapPath = std::getenv("VELMORANT_BENCH_MEMORY_MAP")) {
    std::ifstream map("/proc/self/smaps");
    std::ofstream(mapPath) << map.rdbuf();
  }
  g_Run.running = false;
  Runner_EndRun();
  const bool written = write(fd, &report, sizeof report) == static_cast<ssize_t>(sizeof report);
  close(fd);
  return written && report.menuFrame >= 0 ? 0 : 1;
}

// Starts this program as a child with `flag`, its arguments and the pipe's
// write end; reads `size` bytes of report. False when the child gave none.
bool RunReportingChild(const char* flag, std::vector<std::string> arguments, void* report, size_t size, rusage* usage,
                       uint64_t* startNs) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::string self = "/proc/self/exe", which = flag, fd = std::to_string(fds[1]);
  std::vector<char*> argv{self.data(), which.data()};
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(fd.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  *startNs = MonotonicNs();
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  size_t got = 0;
  auto* bytes = static_cast<char*>(report);
  while (spawned && got < size) {
    const ssize_t n = read(fds[0], bytes + got, size - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fds[0]);
  int status = 0;
  if (spawned) wait4(pid, &status, 0, usage);
  return spawned && got == size && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts this program as a child on the device; false when it gave no report.
// peakMb gets the child's peak resident memory.
bool RunOnce(const char* device, double* execMs, ChildReport* report, double* peakMb) {
  rusage usage{};
  uint64_t start = 0;
  const bool reported = RunReportingChild("--startup-child", {device}, report, sizeof *report, &usage, &start);
  *peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes
  if (!reported || report->times.totalNs == 0 || report->firstFrameEndNs < start) return false;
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
  if (const char* why = WhyNotOn(device)) {
    state.SkipWithError(why);
    return;
  }
  std::vector<StartupTimes> runs;
  double execSum = 0, peakMb = 0;
  for (auto _ : state) {
    ChildReport report;
    double execMs = 0, runPeakMb = 0;
    if (!RunOnce(device, &execMs, &report, &runPeakMb)) {
      state.SkipWithError(std::strcmp(device, "recording") != 0 ? "the game did not start on OpenGL (no EGL?)"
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
BENCHMARK_CAPTURE(BM_StartupToFirstFrame, window, "window")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// Resident memory after state.range(0) frames in the main menu, the peak of
// the whole run and the CPU the process and its frames' thread took in the
// main menu, on the device. scripts/bench runs the window form a second time
// under a window manager, where an idle frame must still make no server round
// trip.
void BM_MainMenu(benchmark::State& state, const char* device) {
  PrepareEnvironment();
  if (const char* why = WhyNotOn(device)) {
    state.SkipWithError(why);
    return;
  }
  double resident = 0, peak = 0, menuFrame = 0, cores = 0, mainThread = 0, pixels = 0;
  int runs = 0;
  for (auto _ : state) {
    MenuReport report;
    rusage usage{};
    uint64_t start = 0;
    if (!RunReportingChild("--menu-child", {device, std::to_string(state.range(0))}, &report, sizeof report, &usage,
                           &start)) {
      state.SkipWithError("the game did not reach its main menu on OpenGL (no EGL?)");
      break;
    }
    resident += report.residentMb;
    peak = std::max(peak, report.peakMb);
    menuFrame += report.menuFrame;
    cores += report.menuCores;
    mainThread += report.mainThreadCores;
    pixels += report.menuPixels;
    ++runs;
  }
  if (runs == 0) return;
  state.counters["menu_resident_MB"] = resident / runs;
  state.counters["peak_resident_MB"] = peak;
  state.counters["frames_to_menu"] = menuFrame / runs;
  state.counters["menu_cores"] = cores / runs;
  state.counters["menu_main_thread_cores"] = mainThread / runs;
  state.counters["menu_pixels_per_frame"] = pixels / runs;
}
// 1800 frames: a minute at the menu's 30 frames a second.
BENCHMARK_CAPTURE(BM_MainMenu, opengl, "opengl")
    ->Arg(1800)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_MainMenu, window, "window")
    ->Arg(1800)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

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

// The benchmarks, or with --startup-child <device> <fd> or --menu-child
// <device> <frames> <fd> a child process.
int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--startup-child") == 0) return RunChild(argv[2], std::atoi(argv[3]));
  if (argc == 5 && std::strcmp(argv[1], "--menu-child") == 0)
    return RunMenuChild(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
