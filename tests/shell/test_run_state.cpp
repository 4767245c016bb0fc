// The run state the libraries below the program share: fatal errors end the
// process after the exit flushes, the argument-checking switch rebinds the
// built-ins with two forms, and a game request waits until it is taken.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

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

// Every built-in with a checking and a non-checking form: the two grid
// accessors and the thirteen vertex writers.
TEST(ArgumentChecking, SwitchRebindsTheBuiltinsWithTwoForms) {
  const char* const kTwoForms[] = {
      "ds_grid_set",   "ds_grid_get",     "vertex_position", "vertex_position_3d", "vertex_colour",
      "vertex_argb",   "vertex_texcoord", "vertex_normal",   "vertex_float1",      "vertex_float2",
      "vertex_float3", "vertex_float4",   "vertex_ubyte4",   "vertex_submit",      "vertex_freeze",
  };
  InitDSFunctions();
  InitVertexFunctions();
  std::vector<BuiltinRoutine> checked;
  for (const char* name : kTwoForms) {
    checked.push_back(RoutineOf(name));
    ASSERT_NE(checked.back(), nullptr) << name;
  }
  EXPECT_TRUE(Runner_ArgumentChecking());
  Runner_SetArgumentChecking(false);
  EXPECT_FALSE(Runner_ArgumentChecking());
  for (size_t k = 0; k < checked.size(); ++k) {
    const BuiltinRoutine quiet = RoutineOf(kTwoForms[k]);
    EXPECT_NE(quiet, checked[k]) << kTwoForms[k];
    EXPECT_NE(quiet, nullptr) << kTwoForms[k];
  }
  Runner_SetArgumentChecking(true);
  for (size_t k = 0; k < checked.size(); ++k) EXPECT_EQ(RoutineOf(kTwoForms[k]), checked[k]) << kTwoForms[k];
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
