// show_debug_overlay in the program: a package built with the package
// builder runs an object whose Step event switches the overlay's frame timer
// on in the first frame and off in the fourth. The program runs it with
// -headless on the recording device: the frames between hold the frame-rate
// line, outlined at (0, 0), and the timer's bars; before and after them the
// overlay draws nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "runner/draw/overlay.h"
#include "runner/world/world_lifetime.h"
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

// The overlay's flags are the command line's at each run's start: a frame
// timer the former run switched on is off in the next, whose command line
// does not ask for it.
TEST_F(ProgramDebugOverlay, EachRunStartsWithTheFlagsOfItsCommandLine) {
  programrun::Tick();
  ASSERT_EQ(DebugOverlay_Flags(), static_cast<uint32_t>(kOverlayTimer));
  StopProgram();
  g_steps = 0;
  StartProgram(programrun::OneStepperGame("overlay"), &g_descriptor);
  EXPECT_EQ(DebugOverlay_Flags(), 0u);
}

// The menu bar, opened: the banner at y 40 ends with "*" once an object of a
// package loaded in this process carried its mark (a space before that: the
// mark stays for the later games of the process), and below it at y 54 the
// project's file name from the header (not the game name) and the major and
// minor version its options give. Each glyph is one quad, so a line's
// vertices count its glyphs (spaces draw nothing).
using ProgramMenuBar = ProgramTest;

size_t CornersAt(const OverlayDraws& draws, float top) {
  return static_cast<size_t>(
      std::count_if(draws.text.begin(), draws.text.end(), [top](const Corner& c) { return c.y == top; }));
}
size_t Glyphs(const std::string& line) {
  return static_cast<size_t>(line.size() - std::count(line.begin(), line.end(), ' '));
}

TEST_F(ProgramMenuBar, TheBarNamesTheGameAndMarksAMarkedPackage) {
  g_WorldProcess.objectMarker = 0;  // as in a fresh process
  const struct {
    const char* name;
    bool marked, shown;
  } runs[] = {{"not marked", false, false}, {"marked", true, true}, {"a later game, not marked", false, true}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    g_steps = 0;
    package::Game game = programrun::OneStepperGame("menu_game");
    game.header.fileName = "menu_project_file";
    game.header.version = {7, 8, 9, 10};  // not read: the options name the version
    game.options.constants = {{"VersionMajor", "3"}, {"VersionMinor", "4"}};
    // The mark rides on the stored sprite word of an object that has a sprite.
    game.objects[0]->sprite = programrun::AddSquareSprite(game, "spr_mark", 4);
    game.objects[0]->marked = run.marked;
    StartProgram(game, &g_descriptor);
    DebugOverlay_SetFlags(kOverlayMenu);
    programrun::Tick();
    const OverlayDraws bar = programrun::LastFrameDraws();
    const std::string banner = std::string("Vexo Games Runner v1.0(999)[r32908]") + (run.shown ? "*" : " ");
    const size_t perGlyph = CornersAt(bar, 54) / Glyphs("Game : menu_project_file v3.4");
    ASSERT_GT(perGlyph, 0u) << "no game line drawn";
    EXPECT_EQ(CornersAt(bar, 54), perGlyph * Glyphs("Game : menu_project_file v3.4"));
    EXPECT_EQ(CornersAt(bar, 40), perGlyph * Glyphs(banner));
    DebugOverlay_SetFlags(0);
    StopProgram();
  }
}

}  // namespace
