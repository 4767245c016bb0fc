#include <gtest/gtest.h>

#include <vector>

#include "runner/gfx/device.h"
#include "runner/input/io.h"
#include "runner/shell/command_line.h"
#include "runner/shell/window.h"
#include "tests/shell/builtin_call.h"
#include "tests/support/capture_console.h"

namespace {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_GfxProcess.clientWidth = g_GfxProcess.deviceWidth = 1000;
    g_GfxProcess.clientHeight = g_GfxProcess.deviceHeight = 500;
    g_GfxGame.fullScreen = false;
    g_GfxGame.displayResetCountdown = 0;
    Window_SetBaseSize(1000, 500);
    Window_SetGameArea(1000, 500, false);
    Window_SetPortScale(1, 1);
    Window_ResetViewMappings();
    IO_Reset();
    IO_Init({});
    IO_Update();
  }
  void TearDown() override { IO_Reset(); }
  void MouseAt(int x, int y) {
    IO_OnMouseMove(x, y);
    IO_Update();
  }
  // Every view of the room visible unless the test says otherwise.
  void RoomMouse(int32_t* x, int32_t* y, uint32_t visibleViews = 0xFF) {
    Window_GetDeviceMouseRoom(0, MouseRoom{true, 2000, 1000, visibleViews}, x, y);
  }
};

}  // namespace

TEST_F(WindowTest, SizeRequestsAndFullScreen) {
  Window_SetSize(1000, 500);  // the current client size
  EXPECT_EQ(g_GfxGame.displayResetCountdown, 0);
  Window_SetSize(0, 100);
  EXPECT_EQ(g_GfxGame.displayResetCountdown, 0);
  Window_SetSize(640, 480);
  EXPECT_EQ(g_GfxGame.displayResetCountdown, 10);
  Window_SetSize(16384, 20000);  // past the texture limit: bounded
  int32_t w = 0, h = 0;
  Window_GetWantedSize(&w, &h);
  EXPECT_EQ(w, 8192);
  EXPECT_EQ(h, 8192);
  EXPECT_EQ(g_GfxGame.pendingWidth, 8192);

  g_GfxGame.displayResetCountdown = 0;
  Window_SetFullscreen(true);
  EXPECT_TRUE(Window_GetFullscreen());
  EXPECT_EQ(g_GfxGame.displayResetCountdown, 1);
  EXPECT_EQ(g_GfxGame.windowedWidth, 1000);
  EXPECT_EQ(g_GfxGame.windowedHeight, 500);
  // Nothing is remembered beside it: a remembered size would override a
  // size asked for while in full screen at the return
  // (GfxDevice.ASizeAskedForInFullScreenIsTheOneTheWindowReturnsAt).
  EXPECT_EQ(g_GfxGame.rememberedWidth, -1);
  Window_SetFullscreen(false);
  EXPECT_FALSE(Window_GetFullscreen());
}

// A rectangle asks for its size as window_set_size does and marks the window
// as placed, so the reset that applies the size leaves it where it was put;
// a size alone lets the reset centre it.
TEST_F(WindowTest, ARectangleLeavesTheWindowWhereItWasPut) {
  g_GfxGame.userResized = false;
  Window_SetSize(640, 480);
  EXPECT_FALSE(g_GfxGame.userResized);
  Window_SetRectangle(10, 20, 800, 400);
  EXPECT_TRUE(g_GfxGame.userResized);
  EXPECT_EQ(g_GfxGame.displayResetCountdown, 10);
  int32_t w = 0, h = 0;
  Window_GetWantedSize(&w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 400);
  g_GfxGame.userResized = false;
}

TEST_F(WindowTest, CursorAndColour) {
  Window_SetCursor(-1);
  EXPECT_EQ(Window_GetCursor(), -1);
  Window_SetCursor(5);
  EXPECT_EQ(Window_GetCursor(), 5);
  Window_SetColour(0x123456);
  EXPECT_EQ(Window_GetColour(), 0x123456u);
}

// The cursor constants and the table entries they select, as the window's
// cursor list gives them (0 arrow, 1 none, 2 cross, 3 I-beam, 4 size NE-SW,
// 5 size N-S, 6 size NW-SE, 7 size W-E, 8 up arrow, 9 wait, 10 hand, 11 no,
// 12 app-starting, 13 help, 14 size-all); -20 has no cursor of its own and
// takes the help cursor, and constants outside -22..0 select none.
TEST(WindowCursor, ConstantsSelectTheirTableEntries) {
  const int kTable[][2] = {{0, 0},    {-2, 0},   {-1, 1},   {-5, 1},   {-3, 2},   {-4, 3},   {-6, 4},
                           {-7, 5},   {-8, 6},   {-9, 7},   {-10, 8},  {-11, 9},  {-12, 10}, {-21, 10},
                           {-13, 11}, {-14, 11}, {-15, 11}, {-16, 11}, {-17, 11}, {-18, 11}, {-19, 12},
                           {-20, 13}, {-22, 14}, {1, -1},   {5, -1},   {-23, -1}};
  for (const auto& row : kTable) EXPECT_EQ(Window_CursorEntry(row[0]), row[1]) << "constant " << row[0];
}

// The window starts with the arrow cursor (constant 0) only when the header's
// flag 0x20 and the show-cursor setting both allow it, else with none (-1).
TEST_F(WindowTest, TheWindowsFirstCursorFollowsTheHeaderFlagAndTheSetting) {
  g_Options.noConsoleEcho = true;  // no display: the sizes only
  struct Case {
    uint32_t flags;
    bool show;
    int32_t cursor;
  };
  for (const Case& c : {Case{0x20, true, 0}, Case{0, true, -1}, Case{0x20, false, -1}}) {
    Window_SetShowCursor(c.show);
    Window_SetCursor(7);
    ASSERT_TRUE(Window_Create(640, 480, c.flags, nullptr));
    EXPECT_EQ(Window_GetCursor(), c.cursor) << c.flags << " " << c.show;
  }
  Window_SetShowCursor(true);
  g_Options = RunnerOptions{};
}

TEST_F(WindowTest, NoViewScalesByTheRoomSize) {
  MouseAt(100, 50);
  int32_t x = 0, y = 0;
  RoomMouse(&x, &y);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 100);
}

TEST_F(WindowTest, OverlappingViewsTheHighestWins) {
  Window_SetViewMapping(0, 0, 0, 1000, 500, 0, 0, 1000, 500, 0, -1);
  Window_SetViewMapping(1, 0, 0, 1000, 500, 300, 200, 1000, 500, 0, -1);
  MouseAt(10, 20);
  int32_t x = 0, y = 0;
  RoomMouse(&x, &y);
  EXPECT_EQ(x, 310);
  EXPECT_EQ(y, 220);

  // A view hidden since the last drawing takes no part: view 0 maps it.
  RoomMouse(&x, &y, 0x01);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  // With no visible view left, the room's size scales the point.
  RoomMouse(&x, &y, 0);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 40);

  // A view drawn to a surface takes no part.
  Window_SetViewMapping(1, 0, 0, 1000, 500, 300, 200, 1000, 500, 0, 7);
  RoomMouse(&x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
}

TEST_F(WindowTest, RotatedViewMapsTheCornerRound) {
  Window_SetViewMapping(0, 0, 0, 1000, 500, 0, 0, 1000, 500, 90, -1);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(Window_MapWindowToView(0, 0, 0, &x, &y));
  // The port's top-left corner, turned a quarter about the view's centre
  // (500, 250): offset (-500, -250) becomes (+250, -500).
  EXPECT_EQ(x, 750);
  EXPECT_EQ(y, -250);
  EXPECT_FALSE(Window_MapWindowToView(3, 0, 0, &x, &y));
}

TEST_F(WindowTest, ScaledAreaKeepsTheAspectRatio) {
  Window_SetGameArea(500, 500, true);
  WindowScaledArea a = Window_GetScaledArea();
  EXPECT_EQ(a.x0, 250);
  EXPECT_EQ(a.x1, 750);
  EXPECT_EQ(a.y0, 0);
  EXPECT_EQ(a.y1, 500);
  Window_SetGameArea(500, 500, false);
  a = Window_GetScaledArea();
  EXPECT_EQ(a.x0, 0);
  EXPECT_EQ(a.x1, 1000);
}

// With the aspect ratio kept, the mouse is first made relative to the
// letter-boxed area and scaled by the game size over the area's width, then
// divided by the port scale, before the view maps it.
TEST_F(WindowTest, MouseMapsThroughTheLetterBoxAndThePortScale) {
  Window_SetGameArea(500, 500, true);  // a 500 x 500 picture in the 1000 x 500 client: x0 = 250
  MouseAt(300, 100);
  int32_t x = 0, y = 0;
  RoomMouse(&x, &y, 0);  // no view: scaled by the room (2000 x 1000) over the area
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 200);
  Window_SetViewMapping(0, 0, 0, 500, 500, 0, 0, 1000, 1000, 0, -1);
  Window_SetPortScale(0.5f, 1);
  RoomMouse(&x, &y);
  EXPECT_EQ(x, 200);  // (50 * 500 / 500) / 0.5 = 100 port pixels, twice that in the room
  EXPECT_EQ(y, 200);
}

TEST_F(WindowTest, ThroughViewAndBack) {
  Window_SetViewMapping(0, 100, 50, 500, 250, 1000, 1000, 250, 125, 0, -1);
  int32_t wx = 0, wy = 0;
  Window_MapPointThroughView(0, 1125, 1062.5f, &wx, &wy);
  EXPECT_EQ(wx, 350);
  EXPECT_EQ(wy, 175);
}

// The stubs of the platform features this platform lacks: every Windows 8
// name answers 0 and says so on the debug console; of the push names only
// push_local_notification speaks (answering 0), the rest answer -1 in silence.
TEST(PlatformStubs, AnswerAndNameThemselves) {
  Function_Free();
  CaptureConsole debug;
  tagIConsole* const saved = g_Console.debug;
  g_Console.debug = &debug;
  InitWin8Functions();
  InitPushFunctions();
  EXPECT_EQ(debug.text, "InitPushFunctions...");
  struct Case {
    const char* name;
    std::vector<double> args;
    double result;
    const char* line;  // null: nothing written
  };
  const Case cases[] = {
      {"win8_livetile_tile_clear", {}, 0, "Windows8 functionality not supported\n"},
      {"win8_share_url", {1, 2, 3}, 0, "Windows8 functionality not supported\n"},
      {"win8_secondarytile_pin", {1, 2, 3, 4, 5, 6, 7, 8}, 0, "Windows8 functionality not supported\n"},
      {"push_local_notification", {1, 2, 3, 4}, 0, "Push notification functionality not supported on this platform\n"},
      {"push_get_first_local_notification", {1}, -1, nullptr},
      {"push_get_next_local_notification", {1}, -1, nullptr},
      {"push_cancel_local_notification", {1}, -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    debug.text.clear();
    std::vector<RValue> args;
    for (const double a : c.args) args.push_back(N(a));
    EXPECT_EQ(Call(c.name, args).Real(), c.result);
    EXPECT_EQ(debug.text, c.line ? c.line : "");
  }
  g_Console.debug = saved;
  Function_Free();
}
