#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "runner/core/console.h"
#include "runner/core/memory.h"
#include "runner/core/core_host.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ctest runs each test in a process of its own, in parallel: one file pair per test.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    outPath = ::testing::TempDir() + "console_out_" + test + ".log";
    dbgPath = ::testing::TempDir() + "console_dbg_" + test + ".log";
    std::remove(outPath.c_str());
    std::remove(dbgPath.c_str());
    saved = g_Console.settings;
    g_Console.settings.outputFile = outPath.c_str();
    g_Console.settings.debugOutputFile = dbgPath.c_str();
  }
  void TearDown() override { g_Console.settings = saved; }
  std::string outPath, dbgPath;
  ConsoleSettings saved;
};

int g_exitCode = -999;
void RecordExit(int code) { g_exitCode = code; }
int g_gameEnds = 0;
void RecordGameEnd() { ++g_gameEnds; }
std::string g_reported;
bool g_reportedFatal = false;
void RecordReport(const char* text, bool fatal) {
  g_reported = text;
  g_reportedFatal = fatal;
}

}  // namespace

TEST_F(ConsoleTest, EachConsoleAppendsToItsOwnFile) {
  g_Console.debug->Output("step %d\n", 1);
  g_Console.output->Output("hello %s\n", "world");
  g_Console.output->Output("again\n");
  EXPECT_EQ(ReadFile(dbgPath), "step 1\n");
  EXPECT_EQ(ReadFile(outPath), "hello world\nagain\n");
}

TEST_F(ConsoleTest, HeadlessSilencesStdoutButStillWritesTheFile) {
  g_Console.settings.headless = true;
  ::testing::internal::CaptureStdout();
  g_Console.output->Output("quiet line\n");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(ReadFile(outPath), "quiet line\n");

  g_Console.settings.headless = false;
  ::testing::internal::CaptureStdout();
  g_Console.output->Output("loud line\n");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "loud line\n");
}

TEST_F(ConsoleTest, LongLineIsCutInTheLogFile) {
  g_Console.settings.headless = true;
  std::string longLine(5000, 'x');
  g_Console.output->Output("%s", longLine.c_str());
  EXPECT_EQ(ReadFile(outPath).size(), static_cast<size_t>(kConsoleLineMax - 1));
}

TEST(ErrStreamConsole, GrowsAndKeepsEverything) {
  TErrStreamConsole c;
  EXPECT_STREQ(c.Text(), "");
  std::string chunk(1000, 'a');
  for (int i = 0; i < 150; ++i) c.Output("%s", chunk.c_str());
  EXPECT_GT(c.Capacity(), 102400u);
  EXPECT_EQ(std::string(c.Text()), std::string(150000, 'a'));
}

TEST(VXErrorTest, SuppressedErrorOnlyMarksFailure) {
  g_ErrorState.failed = false;
  g_ErrorState.suppress = true;
  Core_InstallHost({.exitProcess = RecordExit});
  g_exitCode = -999;
  VXError("boom %d", 1);
  EXPECT_TRUE(g_ErrorState.failed);
  EXPECT_EQ(g_exitCode, -999);
  g_ErrorState.suppress = false;
  g_ErrorState.failed = false;
}

TEST(VXErrorTest, FatalErrorEndsProcessOrChildGame) {
  Core_InstallHost({.endChildGame = RecordGameEnd, .exitProcess = RecordExit});
  g_Console.settings.headless = true;

  g_exitCode = -999;
  VXError("fatal %s", "text");
  EXPECT_EQ(g_exitCode, 1);

  g_ErrorState.childGame = true;
  g_exitCode = -999;
  g_gameEnds = 0;
  VXError("in child");
  EXPECT_EQ(g_gameEnds, 1);
  EXPECT_EQ(g_exitCode, -999);
  g_ErrorState.childGame = false;
  g_Console.settings.headless = false;
}

// The reporter gets the text cut to 1023 bytes, as a fatal error.
TEST(VXErrorTest, LongTextReachesTheReporterCut) {
  Core_InstallHost({.reportError = RecordReport, .exitProcess = RecordExit});
  const std::string longText(2000, 'e');
  VXError("%s!", longText.c_str());
  EXPECT_EQ(g_reported, std::string(1023, 'e'));
  EXPECT_TRUE(g_reportedFatal);
  EXPECT_EQ(g_exitCode, 1);
  Core_InstallHost({});
}

TEST(VXErrorDeathTest, UnhookedFatalErrorExitsWithCodeOne) {
  Core_InstallHost({});
  EXPECT_EXIT(VXError("bad thing"), ::testing::ExitedWithCode(1), "");
}
