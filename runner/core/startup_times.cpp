/*
 * Keeps the start-up time record in g_CoreProcess and formats it as one line of text.
 * StartupTimes_Begin clears and opens the record, StartupTimes_Add sums into it while it is open,
 * and StartupTimes_FirstFrameDone sets the total and closes it. Stage time reported while the
 * record is closed is dropped.
 */
#include "runner/core/startup_times.h"
#include "runner/core/core_lifetime.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

namespace {


const char* const kNames[] = {"package_read", "package_chunks", "window",     "graphics", "particle_textures",
                              "world",        "texture_pages",  "sprites",    "fonts",    "shaders",
                              "sounds",       "room_start",     "first_frame"};
// This checks only the number of names. Their order must also follow the enum, since the stage
// value indexes both this table and stageNs; a swapped pair would compile and mislabel times.
static_assert(std::size(kNames) == static_cast<size_t>(StartupStage::Count));

}  // namespace

const char* StartupStage_Name(StartupStage stage) {
  return stage < StartupStage::Count ? kNames[static_cast<size_t>(stage)] : "";
}

void StartupTimes_Begin() {
  g_CoreProcess.times = StartupTimes{};
  g_CoreProcess.begin = std::chrono::steady_clock::now();
  g_CoreProcess.timesOpen = true;
}

void StartupTimes_Add(StartupStage stage, uint64_t ns) {
  if (g_CoreProcess.timesOpen && stage < StartupStage::Count)
    g_CoreProcess.times.stageNs[static_cast<size_t>(stage)] += ns;
}

bool StartupTimes_FirstFrameDone() {
  if (!g_CoreProcess.timesOpen) return false;
  g_CoreProcess.times.totalNs = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - g_CoreProcess.begin)
          .count());
  g_CoreProcess.timesOpen = false;
  return true;
}

std::string StartupTimes_Describe(const StartupTimes& times) {
  std::vector<std::pair<uint64_t, size_t>> stages;
  for (size_t s = 0; s < std::size(kNames); ++s)
    if (times.stageNs[s] >= 1000000) stages.emplace_back(times.stageNs[s], s);
  // Stages with equal times keep their enum order, because the sort is stable.
  std::stable_sort(stages.begin(), stages.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  char text[64];
  std::snprintf(text, sizeof text, "Start-up: first frame after %.1f ms", static_cast<double>(times.totalNs) / 1e6);
  std::string line = text;
  // The first stage opens the bracket and later ones follow a comma, as in "(sounds 300.0, window
  // 120.5)". With no stage listed, no bracket is opened or closed.
  const char* separator = " (";
  for (const auto& [ns, s] : stages) {
    std::snprintf(text, sizeof text, "%s%s %.1f", separator, kNames[s], static_cast<double>(ns) / 1e6);
    line += text;
    separator = ", ";
  }
  if (!stages.empty()) line += ")";
  return line + "\n";
}

const StartupTimes& StartupTimes_Get() { return g_CoreProcess.times; }
