// The window's events as the input module, the pause event and game end see
// them: keys, text and the mouse reach the input module directly; the pause
// event and game end go up through the graphics table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/input/io.h"

namespace pg = platform::gfx;

namespace {

// The hooks below are plain functions without a context argument, so they record into this
// file-level list; SetUp empties it before each test.
std::vector<std::string> g_calls;
void PauseHook() { g_calls.emplace_back("pause"); }
void GameEndHook() { g_calls.emplace_back("game end"); }

struct KeyState {
  bool down, pressed, released;
  bool operator==(const KeyState&) const = default;
};
KeyState Key(int k) { return {IO_KeyDown(k), IO_KeyPressed(k), IO_KeyReleased(k)}; }
KeyState Button(int b) { return {IO_ButtonDown(b, 0), IO_ButtonPressed(b, 0), IO_ButtonReleased(b, 0)}; }

// Swaps two window hooks into the graphics table and brings the input module to a known state for
// each test. Events then go straight into GR_Window_HandleEvent, and IO_Update plays the part of a
// frame.
class GfxWindowEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    // Starts from a copy of the installed table so that entries outside the window group stay as
    // they were; the window group is emptied and gets just the two recording hooks.
    GraphicsInterface graphics = savedGraphics;
    graphics.window = {};
    graphics.window.pauseEvent = PauseHook;
    graphics.window.gameEnd = GameEndHook;
    Graphics_Install(graphics);
    // The window state is process-wide, so counts and flags left by an earlier test would shift
    // the numbers checked here.
    g_GfxProcess.windowState.mouseCaptureCount = 0;
    g_GfxProcess.windowState.appActive = 1;
    IO_Reset();
    IO_Init({});
    IO_Update();  // the first update adopts the frame copy as the message copy
  }
  void TearDown() override {
    Graphics_Install(savedGraphics);
    // Put back here rather than in the Alt+F4 test, so that the flag does not leak into later
    // tests whatever that test does.
    g_ErrorState.childGame = false;
    IO_Reset();
  }
  // Initialised when the fixture is constructed, which is before SetUp installs the changed table,
  // so TearDown restores the real one.
  const GraphicsInterface savedGraphics = Graphics();
  static pg::WindowEvent Event(pg::WindowEventKind kind) {
    pg::WindowEvent e;
    e.kind = kind;
    return e;
  }
  // Sends a key event built from a scancode, filling both the generic and the side key. Inside the
  // fixture's tests this name hides the file-level Key(int), which is why they read key state
  // through ::Key.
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
  // Keys with two sides give a generic code and a side code: scancode 225 gives 16 with side 160,
  // and 229 gives 16 with side 161. Other keys have side 0, and scancode 0 maps to 0.
  const Case cases[] = {
      {4, 'A', 0},    {29, 'Z', 0},   {30, '1', 0},   {39, '0', 0},   {58, 112, 0},   {115, 135, 0}, {98, 96, 0},
      {89, 97, 0},    {40, 13, 0},    {42, 8, 0},     {52, 192, 0},   {50, 222, 0},   {53, 223, 0},  {225, 16, 160},
      {229, 16, 161}, {224, 17, 162}, {228, 17, 163}, {226, 18, 164}, {230, 18, 165}, {82, 38, 0},   {0, 0, 0},
  };
  for (const Case& c : cases) {
    // No case expects -1, so a lookup that left the side unwritten would fail, also for the keys
    // whose side is 0.
    int side = -1;
    EXPECT_EQ(pg::VirtualKeyFromScancode(c.scancode, &side), c.vk) << c.scancode;
    EXPECT_EQ(side, c.side) << c.scancode;
  }
}

TEST_F(GfxWindowEvents, ModifierKeysReachInputAsGenericAndSideKey) {
  Key(pg::WindowEventKind::KeyDown, 230, pg::kModAlt);  // right Alt
  IO_Update();
  EXPECT_EQ(::Key(18), (KeyState{true, true, false}));
  EXPECT_EQ(::Key(165), (KeyState{true, true, false}));
  EXPECT_EQ(::Key(164), (KeyState{false, false, false})) << "the other side stays up";
  // The release carries no Alt modifier, yet both the generic code and the side code are let go in
  // the same frame.
  Key(pg::WindowEventKind::KeyUp, 230);
  IO_Update();
  EXPECT_EQ(::Key(18), (KeyState{false, false, true}));
  EXPECT_EQ(::Key(165), (KeyState{false, false, true}));
}

TEST_F(GfxWindowEvents, RepeatsAreNoPressAndControlKeysTypeTheirCharacter) {
  // No first press precedes the repeat: the key still counts as down, but not as pressed.
  Key(pg::WindowEventKind::KeyDown, 4, 0, true);  // A, auto-repeated
  IO_Update();
  EXPECT_EQ(::Key('A'), (KeyState{true, false, false}));
  EXPECT_EQ(IO_GetLastChar(), 0) << "a letter key types nothing itself (text comes as its own event)";
  // Each second number serves twice, as the virtual key that is pressed and as the character it
  // types.
  for (const auto& [scancode, unit] : std::vector<std::pair<int, int>>{{42, 8}, {43, 9}, {40, 13}, {41, 27}}) {
    Key(pg::WindowEventKind::KeyDown, scancode);  // backspace, tab, enter, escape
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed(unit)) << unit;
    EXPECT_EQ(IO_GetLastChar(), unit);
  }
  // With Alt held the same keys are pressed but type nothing.
  IO_SetLastChar(0);
  // The keys are still held from the loop above, so each is released in a frame of its own before
  // it goes down again. The last character is zeroed first because it would still be 27 from
  // escape.
  for (const auto& [scancode, unit] : std::vector<std::pair<int, int>>{{42, 8}, {43, 9}, {40, 13}, {41, 27}}) {
    Key(pg::WindowEventKind::KeyUp, scancode);
    IO_Update();
    Key(pg::WindowEventKind::KeyDown, scancode, pg::kModAlt);
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed(unit)) << unit;
    EXPECT_EQ(IO_GetLastChar(), 0) << unit;
  }
}

TEST_F(GfxWindowEvents, AltF4EndsOnlyAChildGame) {
  Key(pg::WindowEventKind::KeyDown, 61, pg::kModAlt);  // F4
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "game end"), 0);
  g_ErrorState.childGame = true;
  // The hook runs while the event is handled, before any IO_Update. A count of 1 also shows that
  // the first Alt+F4, sent with the flag clear, added nothing.
  Key(pg::WindowEventKind::KeyDown, 61, pg::kModAlt);
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "game end"), 1);
  IO_Update();
  EXPECT_TRUE(IO_KeyDown(115)) << "the key is still passed on";
}

TEST_F(GfxWindowEvents, TextBecomesUtf16Units) {
  pg::WindowEvent e = Event(pg::WindowEventKind::Text);
  // The ten bytes make five UTF-16 units (1 + 1 + 1 + 2), so the eight frames below are enough to
  // hand them all out. U+1F600 less 0x10000 is 0xF600, whose upper and lower ten bits give 0xD83D
  // and 0xDE00.
  e.text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, e-acute, euro, a character above U+FFFF
  GR_Window_HandleEvent(e);
  // Characters that arrive within one frame are handed out one a frame.
  for (int frame = 0; frame < 8; ++frame) IO_Update();
  // The input text holds UTF-16 units: the last character as its two
  // surrogates (0xD83D 0xDE00), each read back as three bytes.
  EXPECT_EQ(IO_GetInputString(), "a\xC3\xA9\xE2\x82\xAC\xED\xA0\xBD\xED\xB8\x80");
  EXPECT_EQ(IO_GetLastChar(), 0xDE00);
  IO_SetInputString("");
  // 0xE2 opens a three-byte character and only its second byte follows, so "b" is all that
  // arrives.
  e.text = "b\xE2\x82";  // cut short: the broken character is dropped
  GR_Window_HandleEvent(e);
  for (int frame = 0; frame < 8; ++frame) IO_Update();
  EXPECT_EQ(IO_GetInputString(), "b");
}

TEST_F(GfxWindowEvents, MouseCaptureCountsHeldButtons) {
  // Returns the capture count straight after the event, without a frame in between, so the steps
  // 1, 2, 1, 0, 0 can be checked one by one.
  auto button = [](pg::WindowEventKind kind, int b, int x) {
    pg::WindowEvent e = Event(kind);
    e.button = b;
    e.x = x;
    e.y = 5;
    GR_Window_HandleEvent(e);
    return g_GfxProcess.windowState.mouseCaptureCount;
  };
  EXPECT_EQ(button(pg::WindowEventKind::MouseDown, 1, 10), 1);
  EXPECT_EQ(button(pg::WindowEventKind::MouseDown, 2, 10), 2);
  IO_Update();
  EXPECT_EQ(Button(1), (KeyState{true, true, false}));
  EXPECT_EQ(Button(2), (KeyState{true, true, false}));
  // A release at x = -30 must still lower the count and reach the input module; otherwise button 1
  // would stay held in the check below.
  EXPECT_EQ(button(pg::WindowEventKind::MouseUp, 1, -30), 1);  // released outside: negative x
  EXPECT_EQ(button(pg::WindowEventKind::MouseUp, 2, 10), 0);
  EXPECT_EQ(button(pg::WindowEventKind::MouseUp, 2, 10), 0);  // never below zero
  IO_Update();
  EXPECT_EQ(Button(1), (KeyState{false, false, true}));
  EXPECT_EQ(Button(2), (KeyState{false, false, true}));
}

TEST_F(GfxWindowEvents, MouseMovesReachInput) {
  pg::WindowEvent e = Event(pg::WindowEventKind::MouseMove);
  e.x = 123;
  e.y = 45;
  GR_Window_HandleEvent(e);
  IO_Update();
  EXPECT_EQ(IO_DeviceX(0), 123);
  EXPECT_EQ(IO_DeviceY(0), 45);
}

TEST_F(GfxWindowEvents, WheelFocusAndPause) {
  pg::WindowEvent e = Event(pg::WindowEventKind::Wheel);
  e.wheel = 1;
  // Held Shift and a held mouse button must not keep the wheel from being seen.
  e.modifiers = pg::kModShift | pg::kModLeftButton;
  GR_Window_HandleEvent(e);
  IO_Update();
  EXPECT_TRUE(IO_WheelUp(0));
  EXPECT_FALSE(IO_WheelDown(0));
  // The sign alone picks the direction. The up flag from the earlier frame has to be gone by now,
  // since wheel flags last one frame.
  e.wheel = -1;
  GR_Window_HandleEvent(e);
  IO_Update();
  EXPECT_FALSE(IO_WheelUp(0));
  EXPECT_TRUE(IO_WheelDown(0));
  e.wheel = 0;
  GR_Window_HandleEvent(e);
  IO_Update();
  EXPECT_FALSE(IO_WheelUp(0) || IO_WheelDown(0));
  // The active flag drops while the event is handled, whereas IO_Paused changes only with the next
  // IO_Update.
  GR_Window_HandleEvent(Event(pg::WindowEventKind::FocusLost));
  EXPECT_EQ(g_GfxProcess.windowState.appActive, 0);
  EXPECT_FALSE(IO_Paused()) << "the pause shows from the next frame on";
  IO_Update();
  EXPECT_TRUE(IO_Paused());
  // Regaining focus sets the flag again but calls no hook, so the list holds the single "pause"
  // from the loss.
  GR_Window_HandleEvent(Event(pg::WindowEventKind::FocusGained));
  EXPECT_EQ(g_GfxProcess.windowState.appActive, 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"pause"}));
}

}  // namespace
