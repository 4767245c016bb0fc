// The window's events as the input module, the pause event and game end see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx_fixture.h"

namespace pg = platform::gfx;

namespace {

std::vector<std::string> g_calls;
void KeyDownHook(int key, uint32_t mods, bool repeat) {
  g_calls.push_back("down " + std::to_string(key) + " " + std::to_string(mods) + (repeat ? " repeat" : ""));
}
void KeyUpHook(int key, uint32_t) { g_calls.push_back("up " + std::to_string(key)); }
void CharHook(uint16_t c) { g_calls.push_back("char " + std::to_string(c)); }
void MouseDownHook(int b, int32_t x, int32_t y) {
  g_calls.push_back("press " + std::to_string(b) + " " + std::to_string(x) + " " + std::to_string(y));
}
void MouseUpHook(int b, int32_t x, int32_t y) {
  g_calls.push_back("release " + std::to_string(b) + " " + std::to_string(x) + " " + std::to_string(y));
}
void WheelUpHook(uint32_t mods, int32_t, int32_t) { g_calls.push_back("wheel up " + std::to_string(mods)); }
void WheelDownHook(uint32_t mods, int32_t, int32_t) { g_calls.push_back("wheel down " + std::to_string(mods)); }
void PauseHook() { g_calls.push_back("pause"); }
void GameEndHook() { g_calls.push_back("game end"); }

class GfxWindowEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    GraphicsInterface graphics = savedGraphics;
    GraphicsWindowInput& input = graphics.window;
    input = {};
    input.keyDown = KeyDownHook;
    input.keyUp = KeyUpHook;
    input.character = CharHook;
    input.mouseDown = MouseDownHook;
    input.mouseUp = MouseUpHook;
    input.wheelUp = WheelUpHook;
    input.wheelDown = WheelDownHook;
    input.pauseEvent = PauseHook;
    input.gameEnd = GameEndHook;
    Graphics_Install(graphics);
    g_GfxWindow.mouseCaptureCount = 0;
    g_GfxWindow.appActive = 1;
  }
  void TearDown() override {
    Graphics_Install(savedGraphics);
    g_ErrorState.childGame = false;
  }
  const GraphicsInterface savedGraphics = Graphics();
  static pg::WindowEvent Event(pg::WindowEventKind kind) {
    pg::WindowEvent e;
    e.kind = kind;
    return e;
  }
  static void Key(pg::WindowEventKind kind, int scancode, uint32_t mods = 0, bool repeat = false) {
    pg::WindowEvent e = Event(kind);
    e.key = pg::VirtualKeyFromScancode(scancode, &e.sideKey);
    e.modifiers = mods;
    e.repeat = repeat;
    GR_Window_HandleEvent(e);
  }
};

TEST(GfxKeys, PhysicalKeysToVirtualKeys) {
  struct Case {
    int scancode, vk, side;
  };
  const Case cases[] = {
      {4, 'A', 0},    {29, 'Z', 0},   {30, '1', 0},   {39, '0', 0},    {58, 112, 0},   {115, 135, 0},
      {98, 96, 0},    {89, 97, 0},    {40, 13, 0},    {42, 8, 0},      {52, 192, 0},   {50, 222, 0},
      {53, 223, 0},   {225, 16, 160}, {229, 16, 161}, {224, 17, 162},  {228, 17, 163}, {226, 18, 164},
      {230, 18, 165}, {82, 38, 0},    {0, 0, 0},
  };
  for (const Case& c : cases) {
    int side = -1;
    EXPECT_EQ(pg::VirtualKeyFromScancode(c.scancode, &side), c.vk) << c.scancode;
    EXPECT_EQ(side, c.side) << c.scancode;
  }
}

TEST_F(GfxWindowEvents, ModifierKeysReportGenericThenSide) {
  Key(pg::WindowEventKind::KeyDown, 230, pg::kModAlt);  // right Alt
  Key(pg::WindowEventKind::KeyUp, 230);
  Key(pg::WindowEventKind::KeyDown, 4, 0, true);  // A, auto-repeated
  Key(pg::WindowEventKind::KeyDown, 42);          // backspace types a control character too
  EXPECT_EQ(g_calls, (std::vector<std::string>{"down 18 2", "down 165 2", "up 18", "up 165", "down 65 0 repeat",
                                               "down 8 0", "char 8"}));
}

TEST_F(GfxWindowEvents, AltF4EndsOnlyAChildGame) {
  Key(pg::WindowEventKind::KeyDown, 61, pg::kModAlt);  // F4
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "game end"), 0);
  g_ErrorState.childGame = true;
  Key(pg::WindowEventKind::KeyDown, 61, pg::kModAlt);
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "game end"), 1);
  EXPECT_EQ(g_calls.back(), "down 115 2");  // the key is still passed on
}

TEST_F(GfxWindowEvents, TextBecomesUtf16Units) {
  pg::WindowEvent e = Event(pg::WindowEventKind::Text);
  e.text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, e-acute, euro, a character above U+FFFF
  GR_Window_HandleEvent(e);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"char 97", "char 233", "char 8364", "char 55357", "char 56832"}));
  g_calls.clear();
  e.text = "b\xE2\x82";  // cut short: the broken character is dropped
  GR_Window_HandleEvent(e);
  EXPECT_EQ(g_calls, std::vector<std::string>{"char 98"});
}

TEST_F(GfxWindowEvents, MouseCaptureCountsHeldButtons) {
  auto button = [](pg::WindowEventKind kind, int b, int x) {
    pg::WindowEvent e = Event(kind);
    e.button = b;
    e.x = x;
    e.y = 5;
    GR_Window_HandleEvent(e);
    return g_GfxWindow.mouseCaptureCount;
  };
  EXPECT_EQ(button(pg::WindowEventKind::MouseDown, 1, 10), 1);
  EXPECT_EQ(button(pg::WindowEventKind::MouseDown, 2, 10), 2);
  EXPECT_EQ(button(pg::WindowEventKind::MouseUp, 1, -30), 1);  // released outside: negative x
  EXPECT_EQ(button(pg::WindowEventKind::MouseUp, 2, 10), 0);
  EXPECT_EQ(button(pg::WindowEventKind::MouseUp, 2, 10), 0);  // never below zero
  EXPECT_EQ(g_calls[2], "release 1 -30 5");
}

TEST_F(GfxWindowEvents, WheelFocusAndPause) {
  pg::WindowEvent e = Event(pg::WindowEventKind::Wheel);
  e.wheel = 1;
  e.modifiers = pg::kModShift | pg::kModLeftButton;
  GR_Window_HandleEvent(e);
  e.wheel = -1;
  GR_Window_HandleEvent(e);
  e.wheel = 0;
  GR_Window_HandleEvent(e);
  GR_Window_HandleEvent(Event(pg::WindowEventKind::FocusLost));
  EXPECT_EQ(g_GfxWindow.appActive, 0);
  GR_Window_HandleEvent(Event(pg::WindowEventKind::FocusGained));
  EXPECT_EQ(g_GfxWindow.appActive, 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"wheel up 9", "wheel down 9", "pause"}));
}

}  // namespace
