// The runtime modules of this build on the shell's start-up: they register
// their groups, start and are freed by the teardown.
#include "tests/shell/startup_fixture.h"

#include "runner/app/modules.h"
#include "runner/core/core_host.h"

namespace {

TEST_F(StartupTest, ModulesOfThisBuildStartAndAreFreed) {
  CoreHostInterface core;
  Runner_InstallRuntimeModules(program, core);
  Runner_InstallProgram(program);
  EXPECT_EQ(Run({"-game", "/games/first.win"}), 0);
  EXPECT_GT(g_functionsDuringRun, 100);  // the Math group at least
  EXPECT_EQ(Function_Count(), 0);        // freed by the teardown
  ASSERT_FALSE(g_tempDuringRun.empty());
  EXPECT_FALSE(fs::exists(g_tempDuringRun));
  const std::string log = ReadFile(debugLog);
  EXPECT_NE(log.find("Math..Graphic.."), std::string::npos);
  EXPECT_EQ(log.find("not in this build: HighScore, Game, Math"), std::string::npos);
}

TEST_F(StartupTest, FpsReadsTheMainLoopCount) {
  CoreHostInterface core;
  Runner_InstallRuntimeModules(program, core);
  Core_InstallHost(core);
  const int32_t saved = g_Pacing.fps;
  g_Pacing.fps = 37;
  ASSERT_NE(BuiltinVar_Hooks().fps, nullptr);
  EXPECT_EQ(BuiltinVar_Hooks().fps(), 37);
  g_Pacing.fps = saved;
  Core_InstallHost({});
}

}  // namespace
