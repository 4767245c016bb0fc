// The debug overlay: sections, frame-rate statistics, text and taps.
#include <gtest/gtest.h>

#include "runner/core/graphics_interface.h"
#include "runner/draw/overlay.h"
#include "runner/draw/text.h"
#include "runner/gfx/device.h"
#include "runner/gfx/matrix.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/view.h"
#include "runner/shell/window.h"
#include "runner/world/room.h"
#include "runner/input/io.h"
#include "runner/world/world_lifetime.h"
#include "tests/draw/draw_fixture.h"

namespace {

uint64_t g_now = 0;

class OverlayTest : public drawtest::RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    GraphicsInterface graphics = savedGraphics;
    graphics.device.timeMicros = [] { return g_now; };
    Graphics_Install(graphics);
    g_now = 1000;
    DebugOverlay_Init();
    DebugOverlay_ResetStats();
    DebugOverlay_SetFlags(0);
    Window_SetBaseSize(640, 480);
  }
  void TearDown() override {
    Graphics_Install(savedGraphics);
    DebugOverlay_SetFlags(0);
    RecordingTest::TearDown();
  }
  const GraphicsInterface savedGraphics = Graphics();
  // One frame of the given length in microseconds.
  void Frame(uint64_t micros) {
    DebugOverlay_FrameStart();
    g_now += micros;
    DebugOverlay_Draw();
  }
};

TEST_F(OverlayTest, SectionsStopAtTheLimit) {
  DebugOverlay_FrameStart();
  for (int i = 0; i < 1100; ++i) {
    DebugOverlay_TimingBegin(0xFF00FF00u, "s");
    DebugOverlay_TimingEnd();
  }
  EXPECT_EQ(DebugOverlay_SectionCount(), kOverlaySectionLimit);
  EXPECT_STREQ(DebugOverlay_Sections()[0].name, "Total");
}

TEST_F(OverlayTest, AverageHalvesTowardsEachFrame) {
  for (int i = 0; i < 101; ++i) Frame(1000000 / 60);  // statistics start after 100 frames
  EXPECT_EQ(DebugOverlay_Stats().average, 30);
  EXPECT_EQ(DebugOverlay_Stats().minimum, 2147483647);
  Frame(1000000 / 60);
  EXPECT_EQ(DebugOverlay_Stats().average, (30 + 60) / 2);
  Frame(1000000 / 30);
  EXPECT_EQ(DebugOverlay_Stats().average, (45 + 30) / 2);
  EXPECT_EQ(DebugOverlay_Stats().minimum, 30);
  EXPECT_EQ(DebugOverlay_Stats().maximum, 60);
}

TEST_F(OverlayTest, InstantFrameHasAFiniteRate) {
  Frame(0);
  EXPECT_EQ(DebugOverlay_Stats().fpsReal, 1000000.0);
  EXPECT_EQ(DebugOverlay_Stats().fps, 1000000);
}

TEST_F(OverlayTest, TimerBarSpansTheBaseWidthForOneFifteenth) {
  DebugOverlay_SetFlags(kOverlayTimer);
  Drawn();
  Frame(66667);
  const auto draws = Drawn();
  ASSERT_FALSE(draws.empty());
  ASSERT_GE(draws.size(), 2u);
  // The bars and the quarter marks take the overlay's 24-byte vertices.
  const auto v = drawtest::Vertices<VertexColourTex>(draws[0]);
  ASSERT_GE(v.size(), 6u);
  EXPECT_FLOAT_EQ(v[0].x, 0);
  EXPECT_NEAR(v[1].x, 640, 0.01);
  EXPECT_FLOAT_EQ(v[0].y, 10);
  EXPECT_FLOAT_EQ(v[2].y, 20);
  const auto marks = drawtest::Vertices<VertexColourTex>(draws[1]);
  ASSERT_EQ(marks.size(), 10u);
  EXPECT_FLOAT_EQ(marks[2].x, 160);
  EXPECT_FLOAT_EQ(marks[2].y, 8);
  EXPECT_FLOAT_EQ(marks[3].y, 20);
}

// With the draw events switched off the frame timer draws nothing; the
// frame-rate line still goes into the frame.
TEST_F(OverlayTest, NoTimerBarsWhileDrawingIsSwitchedOff) {
  DebugOverlay_SetFlags(kOverlayTimer);
  Drawn();
  g_WorldGame.frame.drawEventsEnabled = false;
  Frame(66667);
  g_WorldGame.frame.drawEventsEnabled = true;
  const auto draws = Drawn();
  ASSERT_FALSE(draws.empty()) << "the frame-rate line";
  for (const auto& d : draws) {
    for (const VertexColourTex& v : drawtest::Vertices<VertexColourTex>(d))
      EXPECT_FLOAT_EQ(v.z, 0.7f) << "text only: no bars, no quarter marks";
  }
}

TEST_F(OverlayTest, RectangleIsOneStripOfOverlayVertices) {
  Drawn();
  DebugOverlay_Begin();
  DebugOverlay_DrawRect(2, 3, 10, 5, 0xC0000000u);
  DebugOverlay_End();
  const auto draws = Drawn();
  ASSERT_EQ(draws.size(), 1u);
  const auto v = drawtest::Vertices<VertexColourTex>(draws[0]);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_FLOAT_EQ(v[0].x, 2);
  EXPECT_FLOAT_EQ(v[3].x, 12);
  EXPECT_FLOAT_EQ(v[3].y, 8);
  EXPECT_EQ(v[0].colour, 0xC0000000u);
}

TEST_F(OverlayTest, TextTabsAndWidths) {
  const int32_t a = Text_DefaultFontBoxes()[('A' - 32) * 4 + 2];
  EXPECT_EQ(DebugOverlay_TextWidth("AA", 64), 2 * a);
  EXPECT_EQ(DebugOverlay_TextWidth("AAAA", 3), 3 * a);
  EXPECT_EQ(DebugOverlay_DrawText(64, 0, 1, 1, 0xFFFFFFFFu, "\tA", 64), a);  // a tab at 64 stays at 64
  EXPECT_EQ(DebugOverlay_DrawText(10, 0, 1, 1, 0xFFFFFFFFu, "\tA", 64), 54 + a);
  EXPECT_EQ(DebugOverlay_DrawText(0, 0, 2, 1, 0xFFFFFFFFu, "A A", 64), 2 * DebugOverlay_TextWidth("A A", 64));
  EXPECT_GT(DebugOverlay_LineHeight(), 2);
  const auto draws = Drawn();
  size_t quads = 0;
  for (const auto& d : draws) quads += d.vertexCount / 6;
  EXPECT_EQ(quads, 4u);  // tabs and spaces draw nothing
}

// A tab moves the pen to the next multiple of 64 at or after it, wherever
// the pen is: between pixels after a scaled glyph, or left of the origin.
TEST_F(OverlayTest, TabStopsAtOrAfterThePen) {
  const int32_t a = Text_DefaultFontBoxes()[('A' - 32) * 4 + 2];
  ASSERT_GT(a, 0);
  const struct {
    const char* name;
    float x, xscale;
    const char* text;
    int32_t width;
  } cases[] = {
      // One scaled "A" leaves the pen at 64.5: the tab goes on to 128.
      {"between pixels", 0, 64.5f / static_cast<float>(a), "A\t", 128},
      // From -100 the next stop is -64, 36 pixels on.
      {"left of the origin", -100, 1, "\tA", 36 + a},
      {"on a stop", -64, 1, "\tA", a},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DebugOverlay_DrawText(c.x, 0, c.xscale, 1, 0xFFFFFFFFu, c.text, 64), c.width);
  }
}

TEST_F(OverlayTest, TapsOpenTheMenuAndToggles) {
  // Corners clockwise from the top left, then the centre twice.
  const int32_t open[][2] = {{10, 10}, {630, 10}, {630, 470}, {10, 470}, {10, 10}, {320, 240}, {320, 240}};
  for (int i = 0; i < 6; ++i) DebugOverlay_Tap(open[i][0], open[i][1]);
  DebugOverlay_Tap(320, 900);  // off the grid: neither advances nor resets
  EXPECT_EQ(DebugOverlay_Flags() & kOverlayMenu, 0u);
  DebugOverlay_Tap(open[6][0], open[6][1]);
  EXPECT_NE(DebugOverlay_Flags() & kOverlayMenu, 0u);

  DebugOverlay_SetFlags(DebugOverlay_Flags() | kOverlayToggles);
  DebugOverlay_Tap(30, 15);  // "FPS : OFF"
  EXPECT_NE(DebugOverlay_Flags() & kOverlayTimer, 0u);
  DebugOverlay_Tap(600, 88);  // "CLOSE"
  EXPECT_EQ(DebugOverlay_Flags() & (kOverlayMenu | kOverlayToggles), 0u);
  EXPECT_NE(DebugOverlay_Flags() & kOverlayTimer, 0u);
}

// A tap just left of or above the window still lies in cell 0 (the cell is
// the position's tenth of the base size, truncated), and a tap on "CLOSE"
// goes on to the toggle sequence, which it does not continue.
TEST_F(OverlayTest, TapsAtTheEdgesAndAfterClose) {
  const int32_t open[][2] = {{10, 10}, {630, 10}, {630, 470}, {10, 470}, {10, 10}, {320, 240}, {320, 240}};
  DebugOverlay_Tap(-5, -5);
  for (int i = 1; i < 7; ++i) DebugOverlay_Tap(open[i][0], open[i][1]);
  ASSERT_NE(DebugOverlay_Flags() & kOverlayMenu, 0u) << "a tap at (-5, -5) is a tap in the top-left cell";

  // Down the left edge: three steps of the toggle sequence, then "CLOSE".
  for (const int32_t y : {100, 250, 400}) DebugOverlay_Tap(10, y);
  DebugOverlay_Tap(600, 88);
  ASSERT_EQ(DebugOverlay_Flags() & kOverlayMenu, 0u);
  for (const auto& tap : open) DebugOverlay_Tap(tap[0], tap[1]);
  EXPECT_NE(DebugOverlay_Flags() & kOverlayMenu, 0u) << "the open sequence starts afresh after CLOSE";
}

// A tap is the left button's release at the mouse position, in back-buffer
// pixels, scaled to the room: with a 320 x 240 back buffer in a window whose
// client area is already 640 x 480, the device position (315, 5) is the
// room position (630, 10).
TEST_F(OverlayTest, TapsScaleFromTheBackBufferToTheRoom) {
  const int32_t savedWidth = g_GfxProcess.deviceWidth, savedHeight = g_GfxProcess.deviceHeight;
  g_GfxProcess.deviceWidth = 320;
  g_GfxProcess.deviceHeight = 240;
  g_GfxProcess.clientWidth = 640;
  g_GfxProcess.clientHeight = 480;
  CRoom room;
  room.width = 640, room.height = 480;
  g_WorldGame.room = &room;
  IO_Reset();
  IO_Init({});
  IO_Update();  // the first update only takes the state as it is
  const int32_t open[][2] = {{5, 5}, {315, 5}, {315, 235}, {5, 235}, {5, 5}, {160, 120}, {160, 120}};
  for (const auto& tap : open) {
    IO_OnMouseMove(tap[0], tap[1]);
    IO_OnMouseButtonDown(1, tap[0], tap[1]);
    IO_OnMouseButtonUp(1, tap[0], tap[1]);
    IO_Update();
    Frame(1000);
  }
  EXPECT_NE(DebugOverlay_Flags() & kOverlayMenu, 0u);
  IO_Reset();
  g_WorldGame.room = nullptr;
  g_GfxProcess.deviceWidth = savedWidth;
  g_GfxProcess.deviceHeight = savedHeight;
}

// The view centres on the back buffer's middle pixel, taken in whole pixels
// (641 / 2 = 320), moved by one back-buffer width's and height's fraction;
// a window already dragged to another size (its back buffer not yet reset to
// it) changes nothing.
TEST_F(OverlayTest, PixelSpaceCentresOnTheMiddlePixel) {
  const int32_t savedWidth = g_GfxProcess.deviceWidth, savedHeight = g_GfxProcess.deviceHeight;
  g_GfxProcess.deviceWidth = 641;
  g_GfxProcess.deviceHeight = 480;
  g_GfxProcess.clientWidth = 1000;
  g_GfxProcess.clientHeight = 900;
  float before[16];
  GR_3D_GetMatrix(kMatrixView, before);
  DebugOverlay_Begin();
  float view[16];
  GR_3D_GetMatrix(kMatrixView, view);
  EXPECT_FLOAT_EQ(view[12], -320.0f - 1.0f / 641);
  EXPECT_FLOAT_EQ(view[13], -240.0f + 1.0f / 480);
  EXPECT_FLOAT_EQ(view[14], 16000);
  DebugOverlay_End();
  GR_3D_GetMatrix(kMatrixView, view);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(view[i], before[i]);
  g_GfxProcess.deviceWidth = savedWidth;
  g_GfxProcess.deviceHeight = savedHeight;
}

// The set-up binds the overlay's font to stage 0, a swap the frame-rate line
// counts when another texture was bound last; the end unbinds the stage.
TEST_F(OverlayTest, PixelSpaceBindsTheFontAndTheEndUnbindsIt) {
  GR_Texture_BindStage(0, nullptr);
  const TextureRecord* font = DebugOverlay_FontRecord();
  ASSERT_NE(font, nullptr);
  const int32_t other = GR_Texture_CreateWhite();
  const TextureRecord* otherRecord = GR_Texture_GetRecord(other);
  ASSERT_TRUE(otherRecord && otherRecord->texture && font->texture);
  GR_Texture_BindStage(0, otherRecord->texture);
  const uint32_t swaps = g_GfxProcess.counters.textureSwaps;
  DebugOverlay_Begin();
  EXPECT_EQ(g_GfxProcess.textures.boundOnStage[0], font->texture);
  EXPECT_EQ(g_GfxProcess.counters.textureSwaps, swaps + 1);
  DebugOverlay_End();
  EXPECT_EQ(g_GfxProcess.textures.boundOnStage[0], nullptr);
  GR_Texture_Free(other);
}

}  // namespace

// The end of every scene passes through the overlay's pixel-space set-up,
// whether or not anything of the overlay is shown: the world matrix is left
// as the identity, alpha blending on and the projection recorded as the
// overlay's orthographic one.
TEST_F(OverlayTest, EveryFrameEndsInThePixelSpaceSetUp) {
  g_GfxProcess.clientWidth = 640;
  g_GfxProcess.clientHeight = 480;
  for (const uint32_t flags : {0u, static_cast<uint32_t>(kOverlayTimer)}) {
    SCOPED_TRACE(flags);
    DebugOverlay_SetFlags(flags);
    float shifted[16];
    GR_Matrix_Identity(shifted);
    shifted[12] = 25;
    GR_3D_SetMatrix(kMatrixWorld, shifted);
    g_GfxProcess.renderStates.SetRenderState(ERS_ALPHABLEND, 0);
    g_GfxProcess.view.projectionIsOrtho = false;
    g_GfxProcess.view.projectionNear = 5;
    g_GfxProcess.view.projectionFar = 50;
    Frame(1000);
    float world[16];
    GR_3D_GetMatrix(kMatrixWorld, world);
    float identity[16];
    GR_Matrix_Identity(identity);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(world[i], identity[i]) << i;
    EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_ALPHABLEND), 1u);
    EXPECT_TRUE(g_GfxProcess.view.projectionIsOrtho);
    EXPECT_FLOAT_EQ(g_GfxProcess.view.projectionNear, 1);
    EXPECT_FLOAT_EQ(g_GfxProcess.view.projectionFar, 32000);
  }
}
