/*
 * Measures named sections as a call tree that builds up across frames. Push finds or adds a child
 * of the current node and stacks a start time; Pop adds the elapsed time to that node and makes
 * its parent current again. Start has to run first because it creates the root node. FrameBegin
 * and FrameEnd bracket a frame, StepBegin and StepEnd sit inside it, and callers test active()
 * before opening a section. WriteReport hands the tree to the debugger and clears it, while
 * WriteDump merges it into a text table and leaves it in place.
 */
#include "runner/shell/profiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "runner/core/code_link.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/shell/command_line.h"
#include "runner/shell/shell_lifetime.h"

Profiler g_Profiler;

namespace {

// Indexed by the RunnerSection values, so both lists must keep the same order.
// Profiler_PushRunnerSection also looks sections up by these strings.
const char* const kRunnerSectionNames[kRunnerSectionCount] = {
    "HandleCollision",
    "Collision_Instance",
    "Compute_BoundingBox",
    "PreciseCollision",
    "HandleStep",
    "HandleInstanceMovement",
    "PhysicsWorldUpdate",
    "UpdateActiveLists",
    "HandleAlarm",
    "HandleMouse",
    "HandleOther",
    "ParticleSystem_UpdateAll",
    "DrawRoom",
    "DrawTheRoom",
    "GraphicsFlush",
    "SpriteDraw",
    "SpriteDrawSimple",
    "SoundTick",
    "ProcessMessages",
    "Mainloop_Process",
    "RoomSpeedSync",
    "DoAStep",
    "RoundTrip",
    "ProfileCode",
    "TickDebugger",
    "Start_Frame",
    "End_Frame",
};

// The platform code the runner reports to games is the desktop one.
constexpr const char* kPlatformName = "Win32";
// DumpLine's buffer has one byte more for the terminator; a longer line is cut here and still gets
// its CR LF.
constexpr size_t kDumpLineMax = 1022;

// The dump names built-ins from the function table and code by its code
// index (its script-table or CODE entry's name).
int BuiltinCount() { return Function_Count(); }
const char* BuiltinName(int index) {
  const RFunction* f = Function_Entry(index);
  return f ? f->name : nullptr;
}
int CodeCount() { return Code_IndexCount(); }
const char* CodeName(int index) { return Code_NameOf(index); }
const ProfilerNameSource kFunctionTableNames{BuiltinCount, BuiltinName, CodeCount, CodeName};
// The names the program installed, else those of the function and code tables.
const ProfilerNameSource* Names() {
  return g_ShellProcess.profilerNames ? g_ShellProcess.profilerNames : &kFunctionTableNames;
}

// Packs the category into the top 4 bits and the id into the low 28: category 6 with id 21 gives
// 0x60000015.
constexpr uint32_t Key(uint32_t category, uint32_t id) { return (category << 28) | (id & 0x0FFFFFFFu); }

// Key 0 is also the key of built-in 0, so the root is told apart by its index 0, not by its key.
// The two -1 links mean no child and no sibling.
Profiler::Node RootNode() { return Profiler::Node{0, 0, 0, -1, -1, 0}; }

// Shifting the bytes out gives little-endian output whatever the host's byte order.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutS32(std::vector<uint8_t>& out, int32_t v) { PutU32(out, static_cast<uint32_t>(v)); }
void PutF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(out, v);
}

// One dump line: formatted into at most kDumpLineMax bytes, then CR LF.
void DumpLine(FILE* f, const char* format, ...) __attribute__((format(printf, 2, 3)));
void DumpLine(FILE* f, const char* format, ...) {
  char line[kDumpLineMax + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fputs(line, f);
  std::fputs("\r\n", f);
}

}  // namespace

const char* Profiler_RunnerSectionName(uint32_t id) {
  return id < kRunnerSectionCount ? kRunnerSectionNames[id] : nullptr;
}

void Profiler_PushRunnerSection(const char* name) {
  if (!g_Profiler.active()) return;
  uint32_t id = 0;
  while (id < kRunnerSectionCount && std::strcmp(kRunnerSectionNames[id], name) != 0) ++id;
  // An unknown name leaves id at kRunnerSectionCount and is still pushed, so that the caller's
  // matching Profiler_PopSection closes this section and not its parent.
  g_Profiler.Push(kProfileRunner, id);
}

void Profiler_PopSection() {
  if (g_Profiler.active()) g_Profiler.Pop();
}

void Profiler_SetNameSource(const ProfilerNameSource* source) { g_ShellProcess.profilerNames = source; }

// Unlike active(), this stays true between frames and while suspended.
bool Profiler_Running() { return g_Profiler.started() && g_Profiler.enabled(); }

// A missing clock or a negative reading counts as 0, which keeps the unsigned arithmetic of the
// callers from starting at a huge value.
uint64_t Profiler::Clock() const {
  const int64_t t = m_clock ? m_clock() : 0;
  return t > 0 ? static_cast<uint64_t>(t) : 0;
}

void Profiler::Start(const char* file, int32_t interval, ClockFn clock) {
  m_clock = clock;
  m_started = true;
  m_debuggerMode = file == nullptr;
  m_fileMode = file != nullptr;
  m_overhead = m_lastOverhead = 0;
  m_frameCount = 0;
  m_frameStart = 0;
  m_haveFrameStart = false;
  m_totalProfiled = m_totalBetweenStarts = m_timeBeforeStep = m_totalStep = m_stepThisFrame = 0;
  m_dumpBase = 0;
  m_suspended = m_inFrame = false;
  m_stack.clear();
  m_stack.reserve(10);
  m_nodes.clear();
  m_nodes.reserve(128);
  m_nodes.push_back(RootNode());
  m_current = 0;
  m_active = false;
  m_interval = interval;
  // The counts are taken once and later bound the ids WriteDump looks up, so an entry added after
  // this point is listed as "<?>".
  m_builtinCountAtStart = Names()->builtinCount ? Names()->builtinCount() : 0;
  m_codeCountAtStart = Names()->codeCount ? Names()->codeCount() : 0;
  m_samples.clear();
  if (m_debuggerMode) {
    m_samples.reserve(32768);
    // In debugger mode frames are not measured until SetEnabled(true) is called.
    m_enabled = false;
    m_dumpFile.clear();
    m_requestedFile.clear();
  } else {
    m_enabled = true;
    // A bare name goes to the save area; with no save area there is nowhere
    // to write it and the dump reports that it cannot open the file.
    m_requestedFile = file;
    if (m_requestedFile.find('/') != std::string::npos) {
      m_dumpFile = m_requestedFile;
    } else if (!SavePrePend_Cached().empty()) {
      m_dumpFile = SavePrePend_Cached() + m_requestedFile;
    } else {
      m_dumpFile.clear();
    }
  }
}

// Walks the current node's children and returns the one with this key, or appends a new one after
// the last sibling. The same section under another parent gets a node of its own.
int32_t Profiler::ChildFor(uint32_t key) {
  int32_t last = -1;
  for (int32_t c = m_nodes[static_cast<size_t>(m_current)].firstChild; c != -1;
       c = m_nodes[static_cast<size_t>(c)].nextSibling) {
    if (m_nodes[static_cast<size_t>(c)].key == key) return c;
    last = c;
  }
  int32_t index = static_cast<int32_t>(m_nodes.size());
  Node n{key, 0, 0, -1, -1, 0};
  // Adding a node can move the whole vector, which is why links are indices and the parent or
  // sibling is looked up again below.
  m_nodes.push_back(n);
  if (last == -1) {
    m_nodes[static_cast<size_t>(m_current)].firstChild = index;
  } else {
    m_nodes[static_cast<size_t>(last)].nextSibling = index;
  }
  return index;
}

void Profiler::Push(uint32_t category, uint32_t id) {
  if (m_nodes.empty()) return;
  uint64_t t0 = Clock();
  int32_t node = ChildFor(Key(category, id));
  m_current = node;
  // The start time is filled in afterwards, since it depends on the overhead that includes this
  // very push.
  m_stack.push_back(Record{category, id, static_cast<uint32_t>(node), 0});
  uint64_t t1 = Clock();
  // The time spent finding the node is charged to the profiler. With no earlier overhead, t0 =
  // 1000 and t1 = 1003 give an overhead of 3 and a start of 1000; a Pop at 1050 then reads 1047
  // and records 47.
  m_overhead += t1 - t0;
  m_stack.back().start = t1 - m_overhead;
}

void Profiler::Pop() {
  if (m_stack.empty()) return;  // an unbalanced close is ignored
  uint64_t t = Clock() - m_overhead;
  Record r = m_stack.back();
  m_stack.pop_back();
  // Clamped to 0 so that a clock that steps back cannot wrap to a huge time.
  uint64_t elapsed = t > r.start ? t - r.start : 0;
  Node& n = m_nodes[r.node];
  n.calls += 1;
  // The time is inclusive: sections nested in this one count here as well as in their own nodes.
  n.totalTime += elapsed;
  n.frameTime += static_cast<uint32_t>(elapsed);
  m_current = m_stack.empty() ? 0 : static_cast<int32_t>(m_stack.back().node);
}

void Profiler::FrameBegin() {
  if (m_started && m_enabled && !m_suspended) {
    m_active = true;
    m_inFrame = true;
    m_lastOverhead = m_overhead;
    m_overhead = 0;
    // Sections left open by the previous frame are dropped, so each frame starts again at the
    // root.
    m_stack.clear();
    m_current = 0;
    uint64_t t = Clock();
    if (m_haveFrameStart) m_totalBetweenStarts += t - m_frameStart;
    m_frameStart = t;
    m_haveFrameStart = true;
  } else {
    m_active = false;
    // Forgetting the last start keeps the unprofiled gap out of m_totalBetweenStarts when
    // profiling resumes.
    m_haveFrameStart = false;
  }
}

void Profiler::StepBegin() {
  if (!m_active) return;
  // Read before the Push, on the clock with overhead removed; StepEnd subtracts it from the same
  // kind of reading.
  m_timeBeforeStep = Clock() - m_overhead;
  m_stepThisFrame = 0;
  Push(kProfileRunner, kSectionDoAStep);
}

void Profiler::StepEnd() {
  if (!m_active) return;
  // Closes the section StepBegin opened, so sections opened during the step must be closed by now.
  Pop();
  uint64_t step = Clock() - m_overhead - m_timeBeforeStep;
  m_totalStep += step;
  m_stepThisFrame = step;
}

void Profiler::FrameEnd() {
  m_inFrame = false;
  // A frame that was suspended or disabled part way is not counted.
  if (!m_active) return;
  m_active = false;
  ++m_frameCount;
  uint64_t t = Clock();
  uint64_t frameTime = t - m_overhead - m_frameStart;
  m_totalProfiled += frameTime;
  if (m_debuggerMode) {
    // Each frame adds three words, then three more per node once the tree holds more than the
    // root.
    m_samples.push_back(static_cast<uint32_t>(frameTime));
    m_samples.push_back(static_cast<uint32_t>(m_stepThisFrame));
    m_samples.push_back(static_cast<uint32_t>(m_nodes.size()));
    if (m_nodes.size() >= 2) {
      for (Node& n : m_nodes) {
        // Category and id become one decimal number: 6 and 21 give 600021.
        m_samples.push_back((n.key >> 28) * 100000u + (n.key & 0x0FFFFFFFu));
        m_samples.push_back(n.frameTime);
        n.frameTime = 0;
        // The sibling index goes in the high half and the first child in the low half, with -1
        // stored as 0xFFFF. Sibling 5 and no child give 393215.
        m_samples.push_back((static_cast<uint32_t>(n.nextSibling) & 0xFFFFu) * 65536u +
                            (static_cast<uint32_t>(n.firstChild) & 0xFFFFu));
      }
    }
  } else if (m_fileMode && m_interval > 0) {
    // The first frame only sets the base. With an interval of 5, a dump follows once more than
    // 5,000,000 microseconds have passed; with 0 or less, only Stop writes one.
    if (m_frameCount == 1) {
      m_dumpBase = t;
    } else if (t - m_dumpBase > static_cast<uint64_t>(m_interval) * 1'000'000u) {
      WriteDump();
      m_dumpBase = t;
    }
  }
}

void Profiler::SetSuspended(bool suspended) {
  m_suspended = suspended;
  // Suspending acts at once, but resuming waits for the next FrameBegin.
  if (suspended) m_active = false;
}

void Profiler::SetEnabled(bool enabled) {
  m_enabled = enabled;
  if (!enabled) m_active = false;
}

void Profiler::Stop() {
  // Tests the requested name, not the resolved path, so that WriteDump still reports a file it had
  // no place to write.
  if (m_started && m_fileMode && !m_requestedFile.empty()) WriteDump();
  m_active = false;
}

// Even the root node goes, so Push does nothing until the next Start.
void Profiler::Free() { *this = Profiler(); }

void Profiler::Reset() {
  m_frameCount = 0;
  m_totalProfiled = m_totalBetweenStarts = m_totalStep = 0;
  m_stack.clear();
  m_nodes.clear();
  // The root is put back at once because Push returns early on an empty tree. Mode, clock and file
  // settings are kept.
  m_nodes.push_back(RootNode());
  m_current = 0;
}

void Profiler::WriteReport(std::vector<uint8_t>& out) {
  // Inside a frame, or before any has finished, the answer is a single 0.
  if (m_inFrame || m_frameCount == 0) {
    PutS32(out, 0);
  } else {
    PutS32(out, m_frameCount);
    PutF32(out, static_cast<float>(static_cast<double>(m_totalProfiled) / 1000.0));
    PutF32(out, static_cast<float>(static_cast<double>(m_totalStep) / 1000.0));
    PutF32(out, static_cast<float>(static_cast<double>(m_totalBetweenStarts) / 1000.0));
    PutS32(out, static_cast<int32_t>(m_nodes.size()));
    if (m_nodes.size() > 1) {
      for (const Node& n : m_nodes) {
        PutU32(out, (n.key >> 28) * 100000u + (n.key & 0x0FFFFFFFu));
        PutU32(out, static_cast<uint32_t>(n.calls));
        PutU32(out, static_cast<uint32_t>(n.totalTime));
        PutS32(out, n.firstChild);
        PutS32(out, n.nextSibling);
      }
    }
    if (m_debuggerMode) {
      PutU32(out, 1);
      for (uint32_t v : m_samples) PutU32(out, v);
      m_samples.clear();
    } else {
      PutU32(out, 0);
    }
  }
  // Runs on both paths, so a report covers only the frames since the previous request.
  Reset();
}

bool Profiler::WriteDump() {
  g_Console.debug->Output("Dumping profile data to %s\n",
                          m_dumpFile.empty() ? m_requestedFile.c_str() : m_dumpFile.c_str());
  // Binary mode keeps the CR LF that DumpLine writes from being translated.
  FILE* f = m_dumpFile.empty() ? nullptr : std::fopen(m_dumpFile.c_str(), "wb");
  if (!f) {
    g_Console.debug->Output("...FAILED to open file\n");
    return false;
  }
  struct Entry {
    uint32_t key;
    uint64_t calls;
    uint64_t total;
  };
  std::map<uint32_t, Entry> merged;
  // Starts at 1 to leave out the root. Nodes with the same key under different parents become one
  // line.
  for (size_t i = 1; i < m_nodes.size(); ++i) {
    Entry& e = merged.try_emplace(m_nodes[i].key, Entry{m_nodes[i].key, 0, 0}).first->second;
    e.calls += m_nodes[i].calls;
    e.total += m_nodes[i].totalTime;
  }
  std::vector<Entry> entries;
  entries.reserve(merged.size());
  for (auto& [key, e] : merged) entries.push_back(e);
  // The map yields entries in key order and the sort is stable, so equal totals stay in key order.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.total > b.total; });

  // A run that ends before its first profiled frame divides by no frames:
  // its averages are written as 0 rather than as nan.
  const double frames = m_frameCount;
  const double totalMs = static_cast<double>(m_totalProfiled) / 1000.0;
  const double stepMs = static_cast<double>(m_totalStep) / 1000.0;
  DumpLine(f, "%s (%s)", g_Options.gamePath.c_str(), kPlatformName);
  DumpLine(f, "%-30s %d", "Frame Count:", m_frameCount);
  DumpLine(f, "%-30s %d", "Frame total ms:", static_cast<int>(m_totalProfiled / 1000));
  DumpLine(f, "%-30s %.2f", "Average frame time(ms):", frames > 0 ? totalMs / frames : 0.0);
  DumpLine(f, "%-30s %.2f", "Average step time(ms):", frames > 0 ? stepMs / frames : 0.0);
  DumpLine(f, "%s", "");
  DumpLine(f, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
  for (const Entry& e : entries) {
    uint32_t category = e.key >> 28;
    uint32_t id = e.key & 0x0FFFFFFFu;
    std::string name = "<?>";
    if (category == kProfileRunner && id < kRunnerSectionCount) {
      name = std::string("[") + kRunnerSectionNames[id] + "]";
    } else if (category == kProfileCode && Names()->codeName && id < static_cast<uint32_t>(m_codeCountAtStart)) {
      const char* n = Names()->codeName(static_cast<int>(id));
      if (n) name = n;
    } else if (category == kProfileBuiltin && Names()->builtinName &&
               id < static_cast<uint32_t>(m_builtinCountAtStart)) {
      const char* n = Names()->builtinName(static_cast<int>(id));
      if (n) name = n;
    }
    double total = static_cast<double>(e.total);
    // Microseconds become milliseconds here. Over 10 frames, 5 calls totalling 1000 give 0.100 per
    // frame, 0.200 per call and 0.500 calls per frame.
    float perFrame = static_cast<float>(frames > 0 ? total / frames * 0.001 : 0.0);
    float perCall = static_cast<float>(e.calls ? total / static_cast<double>(e.calls) * 0.001 : 0.0);
    float callsPerFrame = static_cast<float>(frames > 0 ? static_cast<double>(e.calls) / frames : 0.0);
    DumpLine(f, "%-50s %-12.3f %-12.3f %.3f", name.c_str(), perFrame, perCall, callsPerFrame);
  }
  std::fclose(f);
  return true;
}
