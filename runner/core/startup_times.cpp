#include "runner/core/startup_times.h"

#include <iterator>

namespace {

StartupTimes g_times;
std::chrono::steady_clock::time_point g_begin;
bool g_open = false;

const char* const kNames[] = {"package_read", "package_chunks", "window",         "graphics",   "particle_textures",
                              "world",        "texture_decode", "texture_upload", "sprites",    "fonts",
                              "shaders",      "sounds",         "room_start",     "first_frame"};
static_assert(std::size(kNames) == static_cast<size_t>(StartupStage::Count));

}  // namespace

const char* StartupStage_Name(StartupStage stage) {
  return stage < StartupStage::Count ? kNames[static_cast<size_t>(stage)] : "";
}

void StartupTimes_Begin() {
  g_times = StartupTimes{};
  g_begin = std::chrono::steady_clock::now();
  g_open = true;
}

void StartupTimes_Add(StartupStage stage, uint64_t ns) {
  if (g_open && stage < StartupStage::Count) g_times.stageNs[static_cast<size_t>(stage)] += ns;
}

void StartupTimes_FirstFrameDone() {
  if (!g_open) return;
  g_times.totalNs = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - g_begin).count());
  g_open = false;
}

const StartupTimes& StartupTimes_Get() { return g_times; }
