// Shown virtual buttons drawn over the frame: one white untextured triangle
// list per shown button at its corners mapped from GUI pixels onto the
// scaled area of the back buffer.
#include <gtest/gtest.h>

#include "runner/draw/draw_state.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/virtual_buttons.h"
#include "runner/gfx/device.h"
#include "runner/input/io.h"
#include "runner/shell/window.h"
#include "tests/draw/draw_fixture.h"

namespace {

using drawtest::Vertices;

class VirtualButtonsTest : public drawtest::RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    IO_VirtualButtonsClear();
  }
  void TearDown() override {
    IO_VirtualButtonsClear();
    g_DrawProcess.guiWidth = g_DrawProcess.guiHeight = -1;
    Window_SetGameArea(0, 0, false);
    RecordingTest::TearDown();
  }
  static void Button(int index, uint16_t flags, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    IOVirtualButton* b = IO_VirtualButton(index);
    ASSERT_NE(b, nullptr);
    b->flags = flags;
    b->x1 = x1;
    b->y1 = y1;
    b->x2 = x2;
    b->y2 = y2;
  }
};

TEST_F(VirtualButtonsTest, HiddenButtonsDrawNothing) {
  Button(0, 1, 0, 0, 50, 50);  // in use, not shown
  IO_DrawVirtualButtons();
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(VirtualButtonsTest, AShownButtonIsTwoWhiteTrianglesAtItsMappedCorners) {
  ASSERT_EQ(g_GfxProcess.deviceWidth, 640);
  ASSERT_EQ(g_GfxProcess.deviceHeight, 480);
  struct Case {
    const char* what;
    int32_t guiW, guiH;
    float gameW, gameH;
    bool keepAspect;
    float left, top, right, bottom;
  } cases[] = {
      // No GUI size: GUI pixels are back-buffer pixels.
      {"unscaled", -1, -1, 0, 0, false, 10, 20, 110, 60},
      // A 320 x 240 GUI on a 640 x 480 buffer doubles.
      {"gui size", 320, 240, 0, 0, false, 20, 40, 220, 120},
      // A tall game keeps its aspect: the scaled area is 320 wide from x 160.
      {"letterboxed", 320, 240, 320, 480, true, 170, 40, 270, 120},
  };
  for (const Case& c : cases) {
    g_DrawProcess.guiWidth = c.guiW;
    g_DrawProcess.guiHeight = c.guiH;
    Window_SetGameArea(c.gameW, c.gameH, c.keepAspect);
    Button(3, 3, 10, 20, 110, 60);
    IO_DrawVirtualButtons();
    const auto d = Drawn();
    ASSERT_EQ(d.size(), 1u) << c.what;
    EXPECT_EQ(d[0].type, static_cast<uint32_t>(platform::gfx::PT_TRIANGLELIST)) << c.what;
    EXPECT_EQ(d[0].vertexCount, 6u) << c.what;
    EXPECT_EQ(d[0].textures[0], nullptr) << c.what;
    const auto v = Vertices<VertexColourTex>(d[0]);
    ASSERT_EQ(v.size(), 6u);
    const float expected[6][2] = {{c.left, c.top},     {c.right, c.top},   {c.right, c.bottom},
                                  {c.right, c.bottom}, {c.left, c.bottom}, {c.left, c.top}};
    for (int k = 0; k < 6; ++k) {
      EXPECT_FLOAT_EQ(v[k].x, expected[k][0]) << c.what << " vertex " << k;
      EXPECT_FLOAT_EQ(v[k].y, expected[k][1]) << c.what << " vertex " << k;
      EXPECT_FLOAT_EQ(v[k].z, 0.5f);
      EXPECT_EQ(v[k].colour, 0xFFFFFFFFu);
      EXPECT_EQ(v[k].u, 0.0f);
      EXPECT_EQ(v[k].v, 0.0f);
    }
  }
}

TEST_F(VirtualButtonsTest, OnlyShownButtonsAreDrawn) {
  Button(0, 3, 0, 0, 10, 10);
  Button(1, 1, 100, 100, 200, 200);
  Button(5, 3, 300, 300, 310, 310);
  IO_DrawVirtualButtons();
  size_t vertices = 0;
  float maxX = 0;
  for (const auto& d : Drawn()) {
    if (d.type != static_cast<uint32_t>(platform::gfx::PT_TRIANGLELIST)) continue;
    vertices += d.vertexCount;
    for (const auto& v : Vertices<VertexColourTex>(d)) maxX = std::max(maxX, v.x);
  }
  EXPECT_EQ(vertices, 12u);
  EXPECT_FLOAT_EQ(maxX, 310);
}

// Touches reach the buttons through the window-to-GUI transform the GUI
// drawing last worked out: with a 320 x 240 GUI on a 640 x 480 window a touch
// at window pixel (100, 100) is GUI pixel (50, 50).
TEST_F(VirtualButtonsTest, TouchesAreTakenIntoGuiPixels) {
  IO_Reset();
  IO_Init({});
  IO_Update();
  g_DrawProcess.guiWidth = 320;
  g_DrawProcess.guiHeight = 240;
  GUI_UpdateTransform();
  Button(0, 1, 10, 20, 110, 60);
  IO_VirtualButton(0)->key = 'J';
  struct Case {
    int32_t x, y;
    bool inside;
  } cases[] = {{100, 100, true}, {30, 30, false}, {219, 119, true}, {220, 60, false}};
  for (const Case& c : cases) {
    IO_Update();  // the previous touch lifts
    IO_LiveTouchTable()[0] = IOTouchPoint{0x80000003u, c.x, c.y, {0, 0}};
    IO_CopyTouchTable();
    IO_Update();
    EXPECT_EQ(IO_KeyPressed('J'), c.inside) << c.x << ", " << c.y;
  }
  IO_Reset();
}

}  // namespace
