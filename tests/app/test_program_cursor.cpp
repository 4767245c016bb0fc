// The system cursor over the window follows the game's options through the
// whole program run: a package whose options hide the cursor starts its first
// room with no cursor (window_get_cursor gives cr_none) and keeps it hidden
// when the game asks for another cursor; one whose options show it starts
// with the default cursor. Each start-up also clears the view mappings.
#include <gtest/gtest.h>

#include "runner/shell/window.h"
#include "runner/world/world_lifetime.h"
#include "tests/support/program_test.h"

namespace {

void NoEvent(CInstance*, CInstance*) {}
ScriptLink g_scripts[] = {{"ksc_Object_obj_cursor_Step_0", nullptr, NoEvent}};
CodeLinkDescriptor g_descriptor = programrun::EventsOnly(g_scripts);

constexpr double kCursorDefault = 0, kCursorNone = -1, kCursorCross = -3;

using ProgramCursor = ProgramTest;

TEST_F(ProgramCursor, TheOptionsShowOrHideTheSystemCursor) {
  for (bool shown : {false, true}) {
    package::Game game = programrun::OneStepperGame("cursor");
    game.options.SetSwitch(package::kOptShowCursor, shown);
    StartProgram(game, &g_descriptor);
    programrun::Tick();
    ASSERT_NE(g_WorldGame.room, nullptr);
    CInstance* self = g_WorldGame.room->active.head;
    EXPECT_EQ(Window_GetShowCursor(), shown);
    EXPECT_EQ(CallBuiltin("window_get_cursor", {}, self), shown ? kCursorDefault : kCursorNone)
        << (shown ? "shown" : "hidden");
    CallBuiltin("window_set_cursor", {kCursorCross}, self);
    EXPECT_EQ(CallBuiltin("window_get_cursor", {}, self), kCursorCross) << "the game's choice is kept";
    EXPECT_EQ(Window_GetShowCursor(), shown) << "a hidden cursor stays hidden";
    StopProgram();
  }
}

// Each run's start-up clears the window's view mappings: an entry a former
// run left in use maps no mouse in the next one.
TEST_F(ProgramCursor, StartUpClearsTheViewMappings) {
  Window_SetViewMapping(20, 0, 0, 100, 100, 0, 0, 100, 100, 0, -1);
  ASSERT_TRUE(Window_GetViewMapping(20)->inUse);
  StartProgram(programrun::OneStepperGame("cursor"), &g_descriptor);
  EXPECT_FALSE(Window_GetViewMapping(20)->inUse);
  StopProgram();
}

}  // namespace
