// The main window on an X server of its own (run under xvfb-run): a client
// size asked for outside its size limits is held to them, and a limit of 0
// holds nothing; the window carries the program's class and its icons; the
// clipboard built-ins use the server's clipboard.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "runner/core/value.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/window.h"
#include "runner/shell/window.h"
#include "tests/shell/x11_window_class.h"

namespace {

// Pumps the window's events until its client size is w x h; false, with the
// size last seen, when it does not become that within five seconds.
bool ClientSizeBecomes(int w, int h, int* seenW, int* seenH) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    GR_Window_PumpEvents();
    GR_Window_GetClientSize(seenW, seenH);
    if (*seenW == w && *seenH == h) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

TEST(WindowIdentity, TheWindowCarriesTheProgramsClass) {
  GR_Window_Create(320, 240, 0, false);
  ASSERT_NE(g_GfxProcess.windowState.main, nullptr);
  std::string name, kind;
  ASSERT_TRUE(testx11::MainWindowClass(&name, &kind));
  EXPECT_EQ(name, "VXKilnworksVX");
  EXPECT_EQ(kind, "VXKilnworksVX");
  GR_Window_Destroy(g_GfxProcess.windowState.main);
}

// The big icon and the small one, each drawn on a clear ground.
TEST(WindowIdentity, TheWindowCarriesABigAndASmallIcon) {
  GR_Window_Create(320, 240, 0, false);
  ASSERT_NE(g_GfxProcess.windowState.main, nullptr);
  std::vector<testx11::Icon> icons;
  ASSERT_TRUE(testx11::MainWindowIcons(&icons));
  ASSERT_EQ(icons.size(), 2u);
  for (size_t i = 0; i < icons.size(); ++i) {
    const testx11::Icon& icon = icons[i];
    const int side = i == 0 ? 32 : 16;
    EXPECT_EQ(icon.width, side) << i;
    ASSERT_EQ(icon.height, side) << i;
    EXPECT_EQ(icon.pixels[0] >> 24, 0u) << i;  // the corner is clear
    EXPECT_EQ(icon.pixels[static_cast<size_t>(side / 2) * side + side / 2] >> 24, 255u) << i;
  }
  GR_Window_Destroy(g_GfxProcess.windowState.main);
}

TEST(WindowLimits, ASizeOutsideTheLimitsIsHeldToThem) {
  GR_Window_Create(640, 480, 0x40, false);  // a sizeable window
  ASSERT_NE(g_GfxProcess.windowState.main, nullptr);
  GR_Window_ShowPending();
  int w = 0, h = 0;
  ASSERT_TRUE(ClientSizeBecomes(640, 480, &w, &h)) << w << " x " << h;

  Window_SetMinWidth(300);
  Window_SetMinHeight(200);
  Window_SetMaxWidth(500);
  Window_SetMaxHeight(400);
  GR_Window_SetClientSize(100, 100);
  EXPECT_TRUE(ClientSizeBecomes(300, 200, &w, &h)) << w << " x " << h;
  GR_Window_SetClientSize(900, 700);
  EXPECT_TRUE(ClientSizeBecomes(500, 400, &w, &h)) << w << " x " << h;

  Window_SetMaxWidth(0);
  Window_SetMaxHeight(0);
  Window_SetMinWidth(0);
  Window_SetMinHeight(0);
  GR_Window_SetClientSize(900, 700);
  EXPECT_TRUE(ClientSizeBecomes(900, 700, &w, &h)) << w << " x " << h;
  GR_Window_SetClientSize(100, 100);
  EXPECT_TRUE(ClientSizeBecomes(100, 100, &w, &h)) << w << " x " << h;
  GR_Window_Destroy(g_GfxProcess.windowState.main);
}

// The clipboard built-ins on the server's clipboard: a text put there is
// offered and read back, an empty text empties the clipboard, and a value
// that is not a string leaves it as it was and answers 0.
TEST(WindowClipboard, TextGoesOnAndAnEmptyTextEmptiesIt) {
  GR_Window_Create(320, 240, 0, false);
  ASSERT_NE(g_GfxProcess.windowState.main, nullptr);
  RValue text = MakeUndefined();
  RValue_InitString(&text, "Snow \xE2\x9D\x84");
  EXPECT_EQ(Window_SetClipboardText(text).Kind(), KIND_UNDEFINED);
  RValue_Free(&text);
  EXPECT_TRUE(platform::ClipboardHasText());
  EXPECT_EQ(platform::GetClipboardText(), "Snow \xE2\x9D\x84");

  const RValue answer = Window_SetClipboardText(MakeReal(5));
  EXPECT_EQ(answer.Kind(), KIND_REAL);
  EXPECT_EQ(answer.real, 0);
  EXPECT_EQ(platform::GetClipboardText(), "Snow \xE2\x9D\x84");

  RValue empty = MakeUndefined();
  RValue_InitString(&empty, "");
  Window_SetClipboardText(empty);
  RValue_Free(&empty);
  EXPECT_FALSE(platform::ClipboardHasText());
  EXPECT_EQ(platform::GetClipboardText(), "");
  GR_Window_Destroy(g_GfxProcess.windowState.main);
}

// The caption is the window's title and the copy the dialogs take; the
// application title changes the window's title only, and a value that is not
// a string changes nothing.
TEST(WindowTitle, TheApplicationTitleLeavesTheCaptionCopy) {
  GR_Window_Create(320, 240, 0, false);
  ASSERT_NE(g_GfxProcess.windowState.main, nullptr);
  std::string title;
  Window_SetCaption("Velmorant \xE2\x9D\x84");
  ASSERT_TRUE(testx11::MainWindowTitle(&title));
  EXPECT_EQ(title, "Velmorant \xE2\x9D\x84");
  RValue lobby = MakeUndefined();
  RValue_InitString(&lobby, "Lobby");
  Window_SetApplicationTitle(lobby);
  RValue_Free(&lobby);
  ASSERT_TRUE(testx11::MainWindowTitle(&title));
  EXPECT_EQ(title, "Lobby");
  EXPECT_EQ(Window_GetCaption(), "Velmorant \xE2\x9D\x84");
  Window_SetApplicationTitle(MakeReal(5));
  ASSERT_TRUE(testx11::MainWindowTitle(&title));
  EXPECT_EQ(title, "Lobby");
  Window_SetCaption("");
  GR_Window_Destroy(g_GfxProcess.windowState.main);
}

// The server's one screen (1280 x 1024 under the test's xvfb-run): a
// rectangle reaching past it keeps the part on the screen, one beside it
// keeps nothing, and each record carries the screen's work area.
TEST(WindowVisibleRects, ThePartOnEachMonitor) {
  GR_Window_Create(320, 240, 0, false);
  ASSERT_NE(g_GfxProcess.windowState.main, nullptr);
  const std::vector<VisibleRect> over = Window_GetVisibleRects(100, 200, 5000, 700);
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0].left, 100);
  EXPECT_EQ(over[0].top, 200);
  EXPECT_EQ(over[0].right, over[0].areaRight);
  EXPECT_EQ(over[0].bottom, 700);
  EXPECT_EQ(over[0].areaLeft, 0);
  EXPECT_EQ(over[0].areaTop, 0);
  EXPECT_EQ(over[0].areaRight, 1280);
  EXPECT_GT(over[0].areaBottom, 700);
  const std::vector<VisibleRect> beside = Window_GetVisibleRects(5000, 0, 6000, 100);
  ASSERT_EQ(beside.size(), 1u);
  EXPECT_EQ(beside[0].left, 0);
  EXPECT_EQ(beside[0].top, 0);
  EXPECT_EQ(beside[0].right, 0);
  EXPECT_EQ(beside[0].bottom, 0);
  EXPECT_EQ(beside[0].areaRight, 1280);
  GR_Window_Destroy(g_GfxProcess.windowState.main);
}
