// Key events read from SDL's queue: each carries the modifiers held when it
// happened. SDL's dummy video driver gives a queue with no display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gfx/window.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/window.h"
#include "runner/input/io.h"

namespace pg = platform::gfx;

namespace {

class SdlEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
  static void Push(Uint32 type, SDL_Scancode scancode, Uint16 mod) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
};

// A whole Alt+Enter queued before the program reads any of it (a slow frame):
// the Enter still comes with Alt held, though Alt is up by the time it is read.
TEST_F(SdlEvents, AKeyCarriesTheModifiersHeldWhenItHappened) {
  SDL_SetModState(KMOD_NONE);
  Push(SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_LALT);
  Push(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);
  Push(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT);
  Push(SDL_KEYUP, SDL_SCANCODE_LALT, KMOD_NONE);
  Push(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LSHIFT | KMOD_RCTRL);
  struct Seen {
    pg::WindowEventKind kind;
    int key;
    uint32_t modifiers;
  };
  const Seen expected[] = {
      {pg::WindowEventKind::KeyDown, 18, pg::kModAlt},
      {pg::WindowEventKind::KeyDown, 13, pg::kModAlt},
      {pg::WindowEventKind::KeyUp, 13, pg::kModAlt},
      {pg::WindowEventKind::KeyUp, 18, 0},
      {pg::WindowEventKind::KeyDown, 13, pg::kModShift | pg::kModControl},
  };
  for (const Seen& want : expected) {
    pg::WindowEvent e;
    ASSERT_TRUE(pg::PollWindowEvent(&e));
    EXPECT_EQ(e.kind, want.kind);
    EXPECT_EQ(e.key, want.key);
    EXPECT_EQ(e.modifiers, want.modifiers) << "key " << want.key;
  }
  pg::WindowEvent none;
  EXPECT_FALSE(pg::PollWindowEvent(&none));
}

// A quit ends the pump that reads it: what was queued after it stays in the
// queue, unread by the game that is ending. The dummy driver makes no GL
// windows, so a stand-in handle marks the window as open; none of these
// events touches it.
TEST_F(SdlEvents, AQuitEndsThePumpAndLeavesLaterEventsQueued) {
  IO_Reset();
  IO_Init({});
  IO_Update();
  int standIn = 0;
  g_GfxProcess.windowState.main = reinterpret_cast<pg::Window*>(&standIn);
  g_GfxProcess.windowClosed = false;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
  Push(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_NONE);

  EXPECT_FALSE(GR_Window_PumpEvents()) << "the quit closes the window";
  SDL_PumpEvents();
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 1)
      << "the key after the quit is unread";
  IO_Update();
  EXPECT_FALSE(IO_KeyDown('A'));

  g_GfxProcess.windowState.main = nullptr;
  g_GfxProcess.windowClosed = false;
  IO_Reset();
}

}  // namespace
