// Where the start-up's time goes: each stage of bringing a game up adds the
// wall time it took, from the program's entry to the end of the first frame.
// The record is reset when a run begins; benchmarks read it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

enum class StartupStage : uint8_t {
  PackageRead,       // reading the package file and its header
  PackageChunks,     // the chunk pass and binding the game's code
  Window,            // the game window
  Graphics,          // the graphics device
  ParticleTextures,  // the built-in particle shapes
  World,             // objects, rooms, paths, timelines, scripts
  TexturePages,      // a texture for each page (a PNG page's header read; it is decoded when first drawn)
  Sprites,           // sprites and backgrounds over the pages
  Fonts,
  Shaders,
  Sounds,
  RoomStart,   // the game started and its first room entered
  FirstFrame,  // the first frame of the main loop
  Count
};

struct StartupTimes {
  uint64_t stageNs[static_cast<int>(StartupStage::Count)] = {};
  uint64_t totalNs = 0;  // program entry to the end of the first frame; 0 until then
};

// The stage names as the benchmarks print them.
const char* StartupStage_Name(StartupStage stage);
// Starts a new record at the program's entry.
void StartupTimes_Begin();
void StartupTimes_Add(StartupStage stage, uint64_t ns);
// Closes the record at the end of the first frame (later calls change nothing);
// true for the call that closed it.
bool StartupTimes_FirstFrameDone();
// One line for the debug output: the time to the first frame and the stages
// that took at least a millisecond, longest first.
std::string StartupTimes_Describe(const StartupTimes& times);
const StartupTimes& StartupTimes_Get();

// Adds the time from its construction to its end to one stage.
class StartupStageTimer {
 public:
  explicit StartupStageTimer(StartupStage stage) : m_stage(stage), m_start(std::chrono::steady_clock::now()) {}
  ~StartupStageTimer() {
    StartupTimes_Add(
        m_stage,
        static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_start).count()));
  }
  StartupStageTimer(const StartupStageTimer&) = delete;
  StartupStageTimer& operator=(const StartupStageTimer&) = delete;

 private:
  StartupStage m_stage;
  std::chrono::steady_clock::time_point m_start;
};
