// The window's size limits on an X server of its own (run under xvfb-run): a
// client size asked for outside them is held to them, and a limit of 0 holds
// nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/window.h"
#include "runner/shell/window.h"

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
