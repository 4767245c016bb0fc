// The run state the libraries below the program share: fatal errors end the
// process after the exit flushes, the argument-checking switch rebinds the
// built-ins with two forms, and a game request waits until it is taken.
#include <gtest/gtest.h>

#include <cstdio>

#include "runner/core/core_host.h"
#include "runner/core/function_table.h"
#include "runner/data/ds_builtins.h"
#include "runner/gfx/vertex_buffer.h"
#include "runner/shell/command_line.h"
#include "runner/shell/error_report.h"
#include "runner/shell/run_state.h"

namespace {

void FlushSays() { std::fputs("flushed dirty files\n", stderr); }

TEST(ExitProcess, FatalRuntimeErrorFlushesThenExitsWithOne) {
  EXPECT_EXIT(
      {
        g_Options = RunnerOptions{};
        g_Options.noErrorForm = true;
        g_Console.settings.headless = true;
        Core_InstallHost({.reportError = Error_Show_Action, .exitProcess = [](int code) { Runner_ExitProcess(code); }});
        Runner_AddExitFlush(FlushSays);
        VXError("value is not a number");
      },
      testing::ExitedWithCode(1), "flushed dirty files");
}

// The routine a built-in of the table is bound to.
BuiltinRoutine RoutineOf(const char* name) {
  int32_t id = -1;
  if (!Function_Find(name, &id)) return nullptr;
  BuiltinRoutine routine = nullptr;
  Function_GetInfo(id, nullptr, &routine, nullptr, nullptr);
  return routine;
}

TEST(ArgumentChecking, SwitchRebindsTheBuiltinsWithTwoForms) {
  InitDSFunctions();
  InitVertexFunctions();
  const BuiltinRoutine gridChecked = RoutineOf("ds_grid_set"), writerChecked = RoutineOf("vertex_position");
  ASSERT_NE(gridChecked, nullptr);
  ASSERT_NE(writerChecked, nullptr);
  EXPECT_TRUE(Runner_ArgumentChecking());
  Runner_SetArgumentChecking(false);
  EXPECT_FALSE(Runner_ArgumentChecking());
  EXPECT_NE(RoutineOf("ds_grid_set"), gridChecked);
  EXPECT_NE(RoutineOf("vertex_position"), writerChecked);
  Runner_SetArgumentChecking(true);
  EXPECT_EQ(RoutineOf("ds_grid_set"), gridChecked);
  EXPECT_EQ(RoutineOf("vertex_position"), writerChecked);
  Function_Free();
}

TEST(GameRequest, WaitsUntilTaken) {
  EXPECT_FALSE(Runner_GameRequested());
  Runner_RequestGame("/games/next.win", "/save/next/", "/games/first.win");
  EXPECT_TRUE(Runner_GameRequested());
  const GameRequest taken = Runner_TakeGameRequest();
  EXPECT_TRUE(taken.requested);
  EXPECT_EQ(taken.gamePath, "/games/next.win");
  EXPECT_EQ(taken.saveFolder, "/save/next/");
  EXPECT_EQ(taken.returnPath, "/games/first.win");
  EXPECT_FALSE(Runner_GameRequested());
  EXPECT_FALSE(Runner_TakeGameRequest().requested);
}

}  // namespace
