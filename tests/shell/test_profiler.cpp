/*
 * Drives the global profiler with a clock moved by hand and checks the call tree it builds, the
 * text dump and the binary report. The fixture swaps in the clock, a name source and a temporary
 * folder; a test then calls Start, runs frames and calls Stop, which writes the dump when a file
 * was named. One call of Frame spends 180 microseconds split in a known way, so the expected
 * figures can be worked out by hand. The profiler, clock, name source and console settings are
 * process-wide, so TearDown resets them between tests.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "runner/core/code_link.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/shell/command_line.h"
#include "runner/shell/profiler.h"
#include "runner/shell/timing.h"

namespace fs = std::filesystem;

namespace {

int BuiltinCount() { return 10; }
const char* BuiltinName(int i) { return i == 5 ? "instance_create" : "other_builtin"; }
int CodeCount() { return 3; }
const char* CodeName(int i) { return i == 2 ? "ksc_Script_scr_move" : "code"; }
// With this source built-in 5 shows up as "instance_create" without anything being registered in
// the function table.
const ProfilerNameSource kNames{BuiltinCount, BuiltinName, CodeCount, CodeName};

std::string ReadFile(const fs::path& path) {
  // Binary mode keeps the "\r\n" line ends of the dump unchanged for exact comparison. A file that
  // cannot be opened reads as an empty string, so the caller's comparison fails instead of the
  // helper.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Pads on the right and never cuts: Pad("abc", 5) gives "abc" and two spaces, while a longer name
// comes back whole. The size test also keeps width - s.size() from wrapping round, as both are
// unsigned.
std::string Pad(const std::string& s, size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

class ProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder. Tests
    // within one process reuse the path, so leftovers are removed first.
    dir = fs::path(::testing::TempDir()) / ("prof_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The test clock goes in before Timing_Init, so that timing starts from it and not from real
    // time.
    Timing_SetClock(&clock);
    Timing_Init();
    Profiler_SetNameSource(&kNames);
    saved = g_Console.settings;
    g_Console.settings.headless = true;
    // The settings hold a bare pointer into debugLog, so the string has to be a member that lives
    // until TearDown has restored the saved settings.
    debugLog = (dir / "debug.log").string();
    g_Console.settings.debugOutputFile = debugLog.c_str();
    g_Options = RunnerOptions{};
    g_Options.gamePath = "/games/test.win";
  }
  void TearDown() override {
    g_Profiler.Free();
    Profiler_SetNameSource(nullptr);
    Timing_SetClock(nullptr);
    g_Console.settings = saved;
    SavePrePend_Set("");
    fs::remove_all(dir);
  }
  // One frame: a step holding two sections that each call built-in 5.
  void Frame() {
    // Times for one frame: HandleStep 100 + 50 = 150 us including its call, DrawRoom 30 us,
    // together 180 us. Built-in 5 gets 50 + 30 = 80 us over two calls. The sections close through
    // their destructors, innermost first, and must be closed before FrameEnd.
    g_Profiler.FrameBegin();
    {
      ProfileSection step(kProfileRunner, kSectionHandleStep);
      clock.Advance(100);
      {
        ProfileSection call(kProfileBuiltin, 5);
        clock.Advance(50);
      }
    }
    {
      ProfileSection draw(kProfileRunner, kSectionDrawRoom);
      ProfileSection call(kProfileBuiltin, 5);
      clock.Advance(30);
    }
    g_Profiler.FrameEnd();
  }
  // With a step of 0 reading the clock costs no time, so only Advance moves it and the figures
  // come out exact.
  TestClock clock{0};
  fs::path dir;
  std::string debugLog;
  ConsoleSettings saved;
};

// The runner sections by id, as the dump names them.
TEST(ProfilerSections, IdsAndNames) {
  const char* const names[] = {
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
  // Has to be an ASSERT: with differing counts the loop below would compare names against the
  // wrong range of ids.
  ASSERT_EQ(static_cast<size_t>(kRunnerSectionCount), std::size(names));
  for (uint32_t id = 0; id < std::size(names); ++id) EXPECT_STREQ(Profiler_RunnerSectionName(id), names[id]) << id;
  // The first id past the end yields null, not a placeholder name.
  EXPECT_EQ(Profiler_RunnerSectionName(kRunnerSectionCount), nullptr);
  EXPECT_EQ(kSectionDoAStep, 21u);
}

TEST_F(ProfilerTest, SectionInTwoParentsIsListedOnceInTheDump) {
  fs::path file = dir / "prof.txt";
  g_Profiler.Start(file.string().c_str(), 0, Timing_Time);
  Frame();
  Frame();
  // The tree keeps the two paths apart...
  int builtinNodes = 0;
  for (const auto& n : g_Profiler.nodes()) builtinNodes += n.key == 5 ? 1 : 0;
  // One node under HandleStep and one under DrawRoom. The second frame adds to the same nodes,
  // otherwise there would be four.
  EXPECT_EQ(builtinNodes, 2);
  g_Profiler.Stop();

  // The dump merges both nodes of the built-in: 80 us a frame over 2 calls is 0.080 ms per frame
  // and 0.040 ms per call. Rows run from the largest time per frame to the smallest.
  const std::string rows[] = {
      Pad("[HandleStep]", 50) + " " + Pad("0.150", 12) + " " + Pad("0.150", 12) + " 1.000",
      Pad("instance_create", 50) + " " + Pad("0.080", 12) + " " + Pad("0.040", 12) + " 2.000",
      Pad("[DrawRoom]", 50) + " " + Pad("0.030", 12) + " " + Pad("0.030", 12) + " 1.000",
  };
  // Two frames of 180 us make 0.36 ms, which shows as 0 in the whole-millisecond total but as 0.18
  // in the average.
  const std::string expected = "/games/test.win (Win32)\r\n" + Pad("Frame Count:", 30) + " 2\r\n" +
                               Pad("Frame total ms:", 30) + " 0\r\n" + Pad("Average frame time(ms):", 30) +
                               " 0.18\r\n" + Pad("Average step time(ms):", 30) + " 0.00\r\n\r\n" + Pad("CALL", 50) +
                               " " + Pad("MS/FRAME", 12) + " " + Pad("MS/CALL", 12) + " CALLS/FRAME\r\n" + rows[0] +
                               "\r\n" + rows[1] + "\r\n" + rows[2] + "\r\n";
  EXPECT_EQ(ReadFile(file), expected);
  EXPECT_NE(ReadFile(debugLog).find("Dumping profile data to " + file.string() + "\n"), std::string::npos);
}

// Without names of a test's own, built-ins are named from the function table.
TEST_F(ProfilerTest, DumpNamesBuiltinsFromTheFunctionTable) {
  Profiler_SetNameSource(nullptr);
  // Five fillers come first so that draw_sprite gets id 5, the built-in that Frame calls.
  for (const char* name : {"b0", "b1", "b2", "b3", "b4", "draw_sprite"}) Function_Add(name, nullptr, 0, false);
  fs::path file = dir / "prof.txt";
  g_Profiler.Start(file.string().c_str(), 0, Timing_Time);
  Frame();
  g_Profiler.Stop();
  // The table is emptied only after Stop has written the dump that needs its names.
  Function_Free();
  EXPECT_NE(ReadFile(file).find(Pad("draw_sprite", 50) + " "), std::string::npos) << ReadFile(file);
}

// Without names of a test's own, code is named by its code index: the CODE
// entry's name in a game shipped as bytecode; an index past the code is "<?>".
const CCode* TwoCodes(int32_t index) {
  // Static objects, because the returned pointers are used after the call has ended.
  static CCode first(-1, false), second(-1, false);
  first.name = "ksc_Script_first";
  second.name = "ksc_Object_obj_demo_Step_0";
  if (index == 0) return &first;
  if (index == 1) return &second;
  return nullptr;
}

TEST_F(ProfilerTest, DumpNamesCodeByItsCodeIndex) {
  Profiler_SetNameSource(nullptr);
  Code_SetBytecodeSource(TwoCodes);
  fs::path file = dir / "prof.txt";
  g_Profiler.Start(file.string().c_str(), 0, Timing_Time);
  g_Profiler.FrameBegin();
  // Index 1 has an entry in TwoCodes and index 2 gives null, so one dump shows both the real name
  // and "<?>".
  for (uint32_t index : {1u, 2u}) {
    g_Profiler.Push(kProfileCode, index);
    clock.Advance(index * 10);
    g_Profiler.Pop();
  }
  g_Profiler.FrameEnd();
  g_Profiler.Stop();
  Code_SetBytecodeSource(nullptr);
  const std::string dump = ReadFile(file);
  EXPECT_NE(dump.find(Pad("ksc_Object_obj_demo_Step_0", 50) + " "), std::string::npos) << dump;
  EXPECT_NE(dump.find(Pad("<?>", 50) + " "), std::string::npos) << dump;
}

// Since each clock read takes a microsecond, the profiler's own reads turn into measurable time.
// The outer section spans five reads, and the two belonging to the inner push are taken off: 5 - 2
// = 3.
TEST_F(ProfilerTest, OwnOverheadIsSubtracted) {
  TestClock stepping(1);  // every clock read costs one microsecond
  Timing_SetClock(&stepping);
  g_Profiler.Start((dir / "p.txt").string().c_str(), 0, Timing_Time);
  g_Profiler.FrameBegin();
  g_Profiler.Push(kProfileRunner, kSectionHandleStep);
  g_Profiler.Push(kProfileBuiltin, 1);
  g_Profiler.Pop();
  g_Profiler.Pop();
  g_Profiler.FrameEnd();
  const auto& nodes = g_Profiler.nodes();
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[2].totalTime, 1u);  // the read inside Pop only
  EXPECT_EQ(nodes[1].totalTime, 3u);  // five reads, less the inner push's own
  // The overhead of the finished frame is looked up after the next FrameBegin, where it becomes
  // available.
  g_Profiler.FrameBegin();
  EXPECT_EQ(g_Profiler.lastFrameOverhead(), 2u);  // published for the pacing
  g_Profiler.FrameEnd();
}

TEST_F(ProfilerTest, NotStartedMeansNoEffect) {
  Frame();
  EXPECT_FALSE(g_Profiler.active());
  EXPECT_TRUE(g_Profiler.nodes().empty());
  g_Profiler.Pop();  // an unbalanced close does nothing
  g_Profiler.Stop();
  // The debug log would be in this folder too, so an empty folder proves that Stop wrote neither a
  // dump nor a log line.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
}

TEST_F(ProfilerTest, IntervalDumpsAreCumulativeAndBareNamesGoToTheSaveArea) {
  // The prefix is joined directly to the file name, hence the slash at its end.
  SavePrePend_Set((dir / "save").string() + "/");
  fs::create_directories(dir / "save");
  g_Profiler.Start("prof.txt", 1, Timing_Time);
  const fs::path file = dir / "save" / "prof.txt";
  EXPECT_EQ(g_Profiler.dumpFile(), file.string());
  Frame();  // sets the dump base
  // The interval is 1 second. Frame 2 ends at about 0.6 s, too early for a dump; frame 3 ends at
  // about 1.2 s and triggers one holding 3 frames.
  clock.Advance(600'000);
  Frame();
  EXPECT_FALSE(fs::exists(file));
  clock.Advance(600'000);
  Frame();  // more than a second since the base
  EXPECT_NE(ReadFile(file).find(Pad("Frame Count:", 30) + " 3\r\n"), std::string::npos);
  Frame();
  g_Profiler.Stop();  // the final dump covers the whole run
  EXPECT_NE(ReadFile(file).find(Pad("Frame Count:", 30) + " 4\r\n"), std::string::npos);
}

// A run that ends before its first frame still writes its dump, with
// averages of 0 rather than a division by no frames.
TEST_F(ProfilerTest, ADumpWithoutFramesHasZeroAverages) {
  const fs::path file = dir / "prof.txt";
  g_Profiler.Start(file.string().c_str(), 0, Timing_Time);
  g_Profiler.Stop();
  EXPECT_EQ(ReadFile(file), "/games/test.win (Win32)\r\n" + Pad("Frame Count:", 30) + " 0\r\n" +
                                Pad("Frame total ms:", 30) + " 0\r\n" + Pad("Average frame time(ms):", 30) +
                                " 0.00\r\n" + Pad("Average step time(ms):", 30) + " 0.00\r\n\r\n" + Pad("CALL", 50) +
                                " " + Pad("MS/FRAME", 12) + " " + Pad("MS/CALL", 12) + " CALLS/FRAME\r\n");
}

TEST_F(ProfilerTest, UnwritableDumpOnlyLogs) {
  g_Profiler.Start("prof.txt", 0, Timing_Time);  // no save area known
  Frame();
  g_Profiler.Stop();
  // The parent folder does not exist, so this path fails as well. Together with the first run that
  // makes two failure lines in the log.
  g_Profiler.Start((dir / "missing" / "p.txt").string().c_str(), 0, Timing_Time);
  g_Profiler.Stop();
  const std::string log = ReadFile(debugLog);
  size_t first = log.find("...FAILED to open file\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(log.find("...FAILED to open file\n", first + 1), std::string::npos);
}

// The index counts 4-byte words, not bytes. memcpy avoids a misaligned read from the byte buffer.
// Nothing checks the range, so callers test the size first.
uint32_t Word(const std::vector<uint8_t>& b, size_t i) {
  uint32_t v;
  std::memcpy(&v, b.data() + 4 * i, 4);
  return v;
}

TEST_F(ProfilerTest, DebuggerModeWaitsToBeEnabledAndReports) {
  // A null file name selects debugger mode, where frames leave no trace until SetEnabled(true).
  g_Profiler.Start(nullptr, 0, Timing_Time);
  EXPECT_TRUE(g_Profiler.debuggerMode());
  Frame();
  std::vector<uint8_t> out;
  g_Profiler.WriteReport(out);
  ASSERT_EQ(out.size(), 4u);  // nothing profiled yet: a single 0
  EXPECT_EQ(Word(out, 0), 0u);

  g_Profiler.SetEnabled(true);
  Frame();
  out.clear();
  g_Profiler.WriteReport(out);
  ASSERT_GE(out.size(), 4u * 6);
  EXPECT_EQ(Word(out, 0), 1u);  // frames
  float totalMs;
  std::memcpy(&totalMs, out.data() + 4, 4);
  EXPECT_FLOAT_EQ(totalMs, 0.18f);
  // Word 4 holds the node count and the nodes start at word 5, five words each, so field f of node
  // i is word 5 + 5 * i + f. The five nodes are the root, two sections and two calls of the
  // built-in.
  uint32_t count = Word(out, 4);
  EXPECT_EQ(count, 5u);
  // Node 1 is HandleStep (6 * 100000 + 4): one call, 150 us, its call below
  // it as node 2 and DrawRoom as its next sibling, node 3.
  EXPECT_EQ(Word(out, 5 + 5), 600004u);
  EXPECT_EQ(Word(out, 5 + 6), 1u);
  EXPECT_EQ(Word(out, 5 + 7), 150u);
  EXPECT_EQ(static_cast<int32_t>(Word(out, 5 + 8)), 2);
  EXPECT_EQ(static_cast<int32_t>(Word(out, 5 + 9)), 3);
  // With 5 nodes this is word 30. The sample count takes 1 word and the single sample 3 + 15, so
  // the report has 49 words, or 196 bytes.
  size_t afterNodes = 5 + 5 * count;
  EXPECT_EQ(Word(out, afterNodes), 1u);  // a sample stream follows
  // Samples of the frame: frame time, step time, node count, then three words per node.
  EXPECT_EQ(out.size(), 4 * (afterNodes + 1 + 3 + 3 * count));
  EXPECT_EQ(Word(out, afterNodes + 1), 180u);
  // The report resets the tree.
  EXPECT_EQ(g_Profiler.nodes().size(), 1u);
  EXPECT_EQ(g_Profiler.frameCount(), 0);
}

}  // namespace
