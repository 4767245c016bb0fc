// The frame profiler: a call tree of named sections with call counts and
// times, its own overhead subtracted from every measurement. It dumps a
// summary table to a file every few seconds and at shutdown, or streams
// per-frame samples to the remote debugger. When it is not running, a section
// costs one test of g_Profiler.active().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Section categories.
inline constexpr uint32_t kProfileBuiltin = 0;  // id: built-in function index
inline constexpr uint32_t kProfileCode = 1;     // id: code index
inline constexpr uint32_t kProfileRunner = 6;   // id: one of the runner sections below

enum RunnerSection : uint32_t {
  kSectionHandleCollision,
  kSectionCollisionInstance,
  kSectionComputeBoundingBox,
  kSectionPreciseCollision,
  kSectionHandleStep,
  kSectionHandleInstanceMovement,
  kSectionPhysicsWorldUpdate,
  kSectionUpdateActiveLists,
  kSectionHandleAlarm,
  kSectionHandleMouse,
  kSectionHandleOther,
  kSectionParticleSystemUpdateAll,
  kSectionDrawRoom,
  kSectionDrawTheRoom,
  kSectionGraphicsFlush,
  kSectionSpriteDraw,
  kSectionSpriteDrawSimple,
  kSectionSoundTick,
  kSectionProcessMessages,
  kSectionMainloopProcess,
  kSectionRoomSpeedSync,
  kSectionDoAStep,
  kSectionRoundTrip,
  kSectionProfileCode,
  kSectionTickDebugger,
  kSectionStartFrame,
  kSectionEndFrame,
  kRunnerSectionCount
};
const char* Profiler_RunnerSectionName(uint32_t id);  // null when out of range
// For layers that name their sections (the graphics device): opens the runner
// section of that name, or one listed as "<?>" for a name not in the table,
// and closes the innermost one; both only while profiling is active.
void Profiler_PushRunnerSection(const char* name);
void Profiler_PopSection();

class Profiler {
 public:
  struct Node {
    uint32_t key;
    uint64_t calls;
    uint64_t totalTime;
    int32_t firstChild;
    int32_t nextSibling;
    uint32_t frameTime;
  };

  // The clock sections are measured on, in microseconds.
  using ClockFn = int64_t (*)();
  // file null: wait for the debugger (disabled until it enables profiling).
  void Start(const char* file, int32_t interval, ClockFn clock);
  void Push(uint32_t category, uint32_t id);
  void Pop();
  void FrameBegin();
  void StepBegin();
  void StepEnd();
  void FrameEnd();
  void SetSuspended(bool suspended);
  void SetEnabled(bool enabled);
  void Stop();
  void Free();
  void Reset();
  // The debugger's profile request: appends the report to `out` (little-endian).
  void WriteReport(std::vector<uint8_t>& out);
  // Writes the summary table to the dump file; false when it cannot be opened.
  bool WriteDump();

  // True only inside a frame while the profiler is started, enabled and not
  // suspended. Instrumented code tests it before opening a section.
  bool active() const { return m_active; }
  bool started() const { return m_started; }
  bool enabled() const { return m_enabled; }
  bool debuggerMode() const { return m_debuggerMode; }
  int32_t frameCount() const { return m_frameCount; }
  uint64_t totalProfiledTime() const { return m_totalProfiled; }
  uint64_t totalStepTime() const { return m_totalStep; }
  uint64_t lastFrameOverhead() const { return m_lastOverhead; }
  const std::vector<Node>& nodes() const { return m_nodes; }
  const std::string& dumpFile() const { return m_dumpFile; }
  size_t sampleCount() const { return m_samples.size(); }

 private:
  struct Record {
    uint32_t category;
    uint32_t id;
    uint32_t node;
    uint64_t start;
  };
  int32_t ChildFor(uint32_t key);
  uint64_t Clock() const;

  ClockFn m_clock = nullptr;
  uint64_t m_overhead = 0;
  uint64_t m_lastOverhead = 0;
  std::vector<Record> m_stack;
  std::vector<Node> m_nodes;
  bool m_active = false;
  bool m_started = false, m_enabled = false, m_suspended = false, m_inFrame = false;
  bool m_debuggerMode = false, m_fileMode = false;
  std::string m_dumpFile;
  std::string m_requestedFile;
  uint64_t m_dumpBase = 0;
  int32_t m_interval = 0;
  int32_t m_frameCount = 0;
  int32_t m_builtinCountAtStart = 0, m_codeCountAtStart = 0;
  uint64_t m_frameStart = 0;
  bool m_haveFrameStart = false;
  uint64_t m_totalProfiled = 0, m_totalBetweenStarts = 0;
  uint64_t m_timeBeforeStep = 0, m_totalStep = 0, m_stepThisFrame = 0;
  int32_t m_current = 0;
  std::vector<uint32_t> m_samples;
};

extern Profiler g_Profiler;

// Names of built-in functions and code for the dump. The default reads the
// built-in function table and names code by its code index; a test installs
// names of its own (null restores the default).
struct ProfilerNameSource {
  int (*builtinCount)();
  const char* (*builtinName)(int index);
  int (*codeCount)();
  const char* (*codeName)(int index);
};
void Profiler_SetNameSource(const ProfilerNameSource* source);

// True while the profiler is running frames (for the pacing).
bool Profiler_Running();

// Opens a section for the lifetime of the object when profiling is active.
class ProfileSection {
 public:
  ProfileSection(uint32_t category, uint32_t id) : m_open(g_Profiler.active()) {
    if (m_open) g_Profiler.Push(category, id);
  }
  ~ProfileSection() {
    if (m_open && g_Profiler.active()) g_Profiler.Pop();
  }
  ProfileSection(const ProfileSection&) = delete;
  ProfileSection& operator=(const ProfileSection&) = delete;

 private:
  bool m_open;
};
