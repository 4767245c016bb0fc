// show_debug_overlay in the program: a package built with the package
// builder runs an object whose Step event switches the overlay's frame timer
// on in the first frame and off in the fourth. The program runs it with
// -headless on the recording device: the frames between hold the frame-rate
// line, outlined at (0, 0), and the timer's bars; before and after them the
// overlay draws nothing.
#include <gtest/gtest.h>

#include "runner/draw/overlay.h"
#include "tests/support/program_test.h"

namespace {

int g_steps = 0;

void StepEvent(CInstance* self, CInstance*) {
  ++g_steps;
  if (g_steps == 1) CallBuiltin("show_debug_overlay", {1}, self);
  if (g_steps == 4) CallBuiltin("show_debug_overlay", {0}, self);
}
ScriptLink g_scripts[] = {{"ksc_Object_obj_overlay_Step_0", nullptr, StepEvent}};
CodeLinkDescriptor g_descriptor = programrun::EventsOnly(g_scripts);

class ProgramDebugOverlay : public ProgramTest {
 protected:
  void SetUp() override {
    g_steps = 0;
    StartProgram(programrun::OneStepperGame("overlay"), &g_descriptor);
  }
};

TEST_F(ProgramDebugOverlay, ShowDebugOverlaySwitchesTheFrameTimerOnAndOff) {
  ASSERT_EQ(DebugOverlay_Flags(), 0u);
  programrun::Tick();
  ASSERT_EQ(g_steps, 1);
  EXPECT_EQ(DebugOverlay_Flags(), static_cast<uint32_t>(kOverlayTimer));
  programrun::Tick();
  ASSERT_NE(programrun::Recording(), nullptr);
  const OverlayDraws on = programrun::LastFrameDraws();
  ASSERT_FALSE(on.text.empty());
  EXPECT_EQ(BoxOf(on.text).top, -1) << "the frame-rate line, outlined a pixel round (0, 0)";
  ASSERT_FALSE(on.untextured.empty());
  EXPECT_EQ(BoxOf(on.untextured[0]).top, 10) << "the timer's bars";

  programrun::Tick();
  programrun::Tick();
  ASSERT_EQ(g_steps, 4);
  EXPECT_EQ(DebugOverlay_Flags(), 0u);
  programrun::Tick();
  const OverlayDraws off = programrun::LastFrameDraws();
  EXPECT_TRUE(off.text.empty());
  EXPECT_TRUE(off.untextured.empty());
}

}  // namespace
