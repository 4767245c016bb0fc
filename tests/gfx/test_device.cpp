// Device creation, frames and resets on the recording device: the order of
// steps, the fallbacks and the exact log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gfx_fixture.h"
#include "runner/gfx/gfx_lifetime.h"
#include "tests/support/bytes_of.h"
#include "runner/core/memory.h"
#include "runner/core/output_watch.h"
#include "runner/gfx/render_target.h"
#include "runner/gfx/shader.h"
#include "runner/gfx/texture.h"

namespace pg = platform::gfx;
using gfxtest::DeviceHarness;

namespace {

std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

bool Loads() { return true; }

class GfxDevice : public ::testing::Test {
 protected:
  pg::RecordingInterface iface{gfxtest::OneAdapter()};
  DeviceHarness harness;
};

TEST_F(GfxDevice, PlainCreationLogsEveryStepInOrder) {
  ASSERT_TRUE(harness.Start(&iface, 800, 600, /*vsync*/ 2));
  const std::vector<std::string> expected = {
      "AdjustWindowRectEx",
      "RegisterClassEx",
      "CreateWindowEx",
      "Create D3D9 interface",
      "Enumerate Adapters",
      "Selected Resolution: 800x600",
      "Prepare to create device",
      "Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, Hardware vertex processing",
      "Creating screen render target",
      "Get Device Caps",
      "Graphics initialisation end...",
  };
  EXPECT_EQ(harness.debug.Lines(), expected);
  EXPECT_EQ(Matching(iface.Log(), "CreateDevice"),
            std::vector<std::string>{"CreateDevice adapter=0 type=1 behaviour=0x42 size=800x600 count=1 swap=3 "
                                     "windowed=1 depth=75 interval=0x0"});
  EXPECT_EQ(g_GfxProcess.resourcePool, pg::POOL_MANAGED);
  EXPECT_EQ(g_GfxProcess.supportedAALevels, 2u | 4u);  // the adapter offers up to 4 samples
  EXPECT_EQ(g_GfxProcess.maxRenderTargets, 4u);
  EXPECT_EQ(g_GfxProcess.deviceWidth, 800);
  EXPECT_EQ(g_GfxProcess.view.screenWidth, 800);
  EXPECT_EQ(g_GfxProcess.view.viewportWidth, 800);
  EXPECT_EQ(g_GfxProcess.view.viewWidth, 800.0f);
}

struct FallbackCase {
  const char* name;
  bool compositor;
  bool alternateSync;
  uint32_t flags;
  int failures;
  std::vector<std::string> attempts;
  bool created;
};

TEST(GfxDeviceCreation, FallbacksInOrder) {
  const FallbackCase cases[] = {
      {"ex path: flip-ex, then copy, then discard with D16 and software processing",
       true,
       true,
       0,
       2,
       {"CreateDevice adapter=0 type=1 behaviour=0x42 size=640x480 count=2 swap=5 windowed=1 depth=75 interval=0x1",
        "CreateDevice adapter=0 type=1 behaviour=0x42 size=640x480 count=1 swap=3 windowed=1 depth=75 "
        "interval=0x80000000",
        "CreateDevice adapter=0 type=1 behaviour=0x22 size=640x480 count=1 swap=1 windowed=1 depth=80 "
        "interval=0x80000000"},
       true},
      {"ex path without alternate sync: copy with one buffer",
       true,
       false,
       0,
       0,
       {"CreateDevice adapter=0 type=1 behaviour=0x42 size=640x480 count=1 swap=3 windowed=1 depth=75 "
        "interval=0x80000000"},
       true},
      {"plain path drops alternate sync: one retry",
       false,
       true,
       2,
       1,
       {"CreateDevice adapter=0 type=1 behaviour=0x42 size=640x480 count=1 swap=3 windowed=1 depth=75 interval=0x0",
        "CreateDevice adapter=0 type=1 behaviour=0x22 size=640x480 count=1 swap=1 windowed=1 depth=80 interval=0x0"},
       true},
      {"software processing asked for",
       false,
       false,
       4,
       0,
       {"CreateDevice adapter=0 type=1 behaviour=0x22 size=640x480 count=1 swap=3 windowed=1 depth=75 "
        "interval=0x80000000"},
       true},
      {"every attempt fails",
       false,
       false,
       0,
       5,
       {"CreateDevice adapter=0 type=1 behaviour=0x42 size=640x480 count=1 swap=3 windowed=1 depth=75 "
        "interval=0x80000000",
        "CreateDevice adapter=0 type=1 behaviour=0x22 size=640x480 count=1 swap=1 windowed=1 depth=80 "
        "interval=0x80000000"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pg::RecordingInterface iface{gfxtest::OneAdapter()};
    iface.Config().failCreateDevice = c.failures;
    DeviceHarness harness;
    if (c.compositor) g_GfxProcess.platform.loadCompositor = Loads;
    g_GfxGame.alternateSync = c.alternateSync;
    EXPECT_EQ(harness.Start(&iface, 640, 480, c.flags), c.created);
    EXPECT_EQ(Matching(iface.Log(), "CreateDevice"), c.attempts);
    const auto lines = harness.debug.Lines();
    const bool usedDiscard = std::count(lines.begin(), lines.end(),
                                        "Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex "
                                        "Processing") == 1;
    EXPECT_EQ(usedDiscard, c.attempts.size() > 1u && c.attempts.back().find("swap=1") != std::string::npos);
    if (c.compositor) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), "Enable DwmEnableMMCSS"), lines.end());
      EXPECT_NE(std::find(lines.begin(), lines.end(), "Create D3D9Ex interface"), lines.end());
      EXPECT_EQ(g_GfxProcess.resourcePool, pg::POOL_DEFAULT);
    }
    if (!c.created) {
      EXPECT_EQ(g_GfxProcess.device, nullptr);
      EXPECT_EQ(gfxtest::g_exits, std::vector<int>{-1});
      ASSERT_EQ(gfxtest::g_messages.size(), 1u);
      EXPECT_EQ(gfxtest::g_messages[0],
                "Failed to create Direct3D Device. Please check that your drivers are up-to-date. Alternatively try "
                "switching your computer to a lower resolution to reduce graphics memory requirements.");
    } else {
      EXPECT_TRUE(gfxtest::g_exits.empty());
    }
  }
}

pg::Interface* NoInterface() { return nullptr; }

TEST(GfxDeviceCreation, StartUpRefusals) {
  {
    DeviceHarness harness;
    g_GfxProcess.windowState.virtualDisplay.bitsPerPixel = 24;
    pg::RecordingInterface iface{gfxtest::OneAdapter()};
    EXPECT_FALSE(harness.Start(&iface, 640, 480));
    EXPECT_TRUE(iface.Log().empty());  // nothing was attempted
    ASSERT_EQ(gfxtest::g_messages.size(), 1u);
    EXPECT_EQ(gfxtest::g_messages[0],
              "This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in your "
              "display properties and run again.");
  }
  {
    DeviceHarness harness;
    g_GfxProcess.platform.create = NoInterface;
    GR_Window_Create(640, 480, 0, true);
    EXPECT_FALSE(GR_D3D_Init(nullptr, 640, 480, 0));
    EXPECT_EQ(gfxtest::g_messages, std::vector<std::string>{"Failed to create Direct3D 9 device"});
    EXPECT_TRUE(gfxtest::g_exits.empty());
  }
}

TEST(GfxDeviceCreation, SizesFromTheDisplayAndTheWindow) {
  {
    // Full screen ignores the requested size: the first adapter's desktop.
    pg::RecordingInterface iface{gfxtest::OneAdapter()};
    DeviceHarness harness;
    ASSERT_TRUE(harness.Start(&iface, 640, 480, 1));
    const auto lines = harness.debug.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Selected Resolution: 1024x768"), lines.end());
    EXPECT_EQ(iface.LastDevice()->Params().windowed, 0u);
    EXPECT_TRUE(g_GfxGame.fullScreen);
  }
  {
    // A header larger than the display: the client area is clamped (less
    // caption and frames), and so is the back buffer; the windowed size
    // remembered for resets is the one asked for.
    pg::RecordingInterface iface{gfxtest::OneAdapter()};
    DeviceHarness harness;
    ASSERT_TRUE(harness.Start(&iface, 3000, 2000));
    EXPECT_EQ(g_GfxProcess.clientWidth, 1920);
    EXPECT_EQ(g_GfxProcess.clientHeight, 1080 - 23 - 2 * 4);
    EXPECT_EQ(iface.LastDevice()->Params().backBufferWidth, 1920u);
    EXPECT_EQ(iface.LastDevice()->Params().backBufferHeight, 1049u);
    EXPECT_EQ(g_GfxGame.windowedWidth, 3000);
  }
  {
    pg::RecordingInterface iface{gfxtest::OneAdapter()};
    DeviceHarness harness;
    ASSERT_TRUE(harness.Start(&iface, 3000, 2000, 0x4000));  // borderless: nothing kept free
    EXPECT_EQ(g_GfxProcess.clientHeight, 1080);
  }
  {
    // A side past the texture limit is bounded, and the size remembered for
    // resets with it; a side within the limit is kept.
    pg::RecordingInterface iface{gfxtest::OneAdapter()};
    DeviceHarness harness;
    ASSERT_TRUE(harness.Start(&iface, 16384, 600));
    EXPECT_EQ(g_GfxGame.windowedWidth, 8192);
    EXPECT_EQ(g_GfxGame.windowedHeight, 600);
    const auto lines = harness.output.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "The window of 16384 x 600 asked for is larger than the device's 8192 x 8192 limit: bounded to "
                        "8192 x 600"),
              lines.end());
  }
}

// The header's flags choose the windowed style: borderless over sizeable
// over the fixed caption; full screen leaves it alone.
TEST(GfxDeviceCreation, WindowedStyleFromTheHeaderFlags) {
  struct Case {
    uint32_t flags, windowedStyle;
  };
  for (const Case& c : {Case{0, 0x00CA0000u}, Case{0x40, 0x00CF0000u}, Case{0x4000, 0x80000000u},
                        Case{0x4040, 0x80000000u}, Case{0x41, 0x00CF0000u}, Case{1, 0x00CA0000u}}) {
    pg::RecordingInterface iface{gfxtest::OneAdapter()};
    DeviceHarness harness;
    ASSERT_TRUE(harness.Start(&iface, 640, 480, c.flags));
    EXPECT_EQ(g_GfxProcess.windowState.windowedStyle, c.windowedStyle) << std::hex << c.flags;
    EXPECT_EQ(g_GfxProcess.windowState.fullScreenStyle, 0x80000000u) << std::hex << c.flags;
  }
}

TEST(GfxDeviceCreation, IntelDriverSwitchesToManualClearsUnlessSkipped) {
  for (bool skip : {false, true}) {
    auto config = gfxtest::OneAdapter();
    std::snprintf(config.adapters[0].identifier.driver, 512, "Mesa INTEL(R) UHD");
    pg::RecordingInterface iface{config};
    DeviceHarness harness;
    g_GfxProcess.skipVendorCheck = skip;
    ASSERT_TRUE(harness.Start(&iface, 640, 480));
    const auto lines = harness.debug.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Switching to manual clears"), skip ? 0 : 1);
    EXPECT_EQ(g_GfxProcess.manualClears, !skip);
    EXPECT_EQ(g_GfxProcess.intelWorkaround, !skip);
  }
}

TEST(GfxDeviceCreation, DisplayModeChoice) {
  auto config = gfxtest::OneAdapter();
  config.adapters[0].modes = {
      {800, 600, 16, 60}, {1024, 768, 32, 60}, {820, 620, 32, 75}, {700, 400, 8, 60}, {1600, 1200, 32, 60}};
  pg::RecordingInterface iface{config};
  DeviceHarness harness;
  ASSERT_TRUE(harness.Start(&iface, 640, 480));
  ASSERT_EQ(g_GfxProcess.adapterCount, 1u);
  EXPECT_EQ(g_GfxProcess.adapters[0].modeCount, 4u);  // the 8-bit mode is not listed
  const DisplayModeRecord* m = GR_D3D_ChooseDisplayMode(810, 610);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->width, 820);  // first fitting was 1024x768; 820x620 is closer in both directions
  EXPECT_EQ(m->index, 2);
  m = GR_D3D_ChooseDisplayMode(2000, 1600);  // nothing fits: closest area ratio
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->width, 1600);
}

// Modes of one area ratio, none fitting: 32 bits win over 16, and among 32-bit
// modes only a refresh rate strictly nearer 60 Hz replaces the choice.
TEST(GfxDeviceCreation, DisplayModeTiesGoToThirtyTwoBitsThenSixtyHertz) {
  auto config = gfxtest::OneAdapter();
  config.adapters[0].modes = {{800, 500, 16, 60},  {500, 800, 32, 75},  {800, 500, 32, 59},
                              {400, 1000, 32, 61}, {1000, 400, 16, 60}, {640, 480, 32, 60}};
  pg::RecordingInterface iface{config};
  DeviceHarness harness;
  ASSERT_TRUE(harness.Start(&iface, 640, 480));
  const DisplayModeRecord* m = GR_D3D_ChooseDisplayMode(1000, 1000);  // every measure but the last is 0.6
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->index, 2);
  EXPECT_EQ(m->refreshRate, 59);
}

// --- frames ------------------------------------------------------------------

int g_surfacesFreed = 0;
void FreeSurfaces() { ++g_surfacesFreed; }
// Counts the surface frees from here on (the harness puts the table back).
void CountSurfaceFrees() {
  GraphicsInterface graphics = Graphics();
  graphics.device.surfaceFreeAll = FreeSurfaces;
  Graphics_Install(graphics);
  g_surfacesFreed = 0;
}

TEST_F(GfxDevice, SceneBracketAndPresent) {
  ASSERT_TRUE(harness.Start(&iface, 640, 480));
  iface.Log().clear();
  ASSERT_TRUE(Start_Frame());
  EXPECT_EQ(g_GfxProcess.sceneDepth, 1);
  EXPECT_FALSE(GR_D3D_BeginScene());  // scenes do not nest
  // One target level left pushed is popped (the targets restored); deeper
  // stacks are dropped without restoring.
  ASSERT_TRUE(GR_Surface_PushTarget());
  const size_t restoresBefore = Matching(iface.Log(), "SetRenderTarget").size();
  ASSERT_TRUE(End_Frame(true));
  EXPECT_EQ(g_GfxProcess.sceneDepth, 0);
  EXPECT_EQ(GR_Surface_TargetDepth(), 0);
  EXPECT_GT(Matching(iface.Log(), "SetRenderTarget").size(), restoresBefore);
  ASSERT_TRUE(Start_Frame());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(GR_Surface_PushTarget());
  const size_t beforeDrop = Matching(iface.Log(), "SetRenderTarget").size();
  ASSERT_TRUE(End_Frame(false));
  EXPECT_EQ(GR_Surface_TargetDepth(), 0);
  EXPECT_EQ(Matching(iface.Log(), "SetRenderTarget").size(), beforeDrop);
  EXPECT_EQ(Matching(iface.Log(), "BeginScene").size(), 2u);
  EXPECT_EQ(Matching(iface.Log(), "EndScene").size(), 2u);
  EXPECT_EQ(iface.LastDevice()->PresentCount(), 1);
}

// A clock that moves one microsecond per reading and 5000 more for every
// presentation the device has made.
pg::RecordingDevice* g_clockDevice = nullptr;
uint64_t g_clockReadings = 0;
uint64_t PresentClock() { return ++g_clockReadings + 5000ull * static_cast<uint64_t>(g_clockDevice->PresentCount()); }

// The presentation time is read just after the scene closes and just after
// the presentation: the time of the presentation alone, and of nothing when
// the frame is not presented.
TEST_F(GfxDevice, PresentTimeSpansThePresentationOnly) {
  ASSERT_TRUE(harness.Start(&iface, 640, 480));
  g_clockDevice = iface.LastDevice();
  GraphicsInterface graphics = Graphics();
  graphics.device.timeMicros = PresentClock;
  Graphics_Install(graphics);
  ASSERT_TRUE(Start_Frame());
  ASSERT_TRUE(End_Frame(true));
  EXPECT_EQ(g_GfxProcess.presentTime, 5001u);
  ASSERT_TRUE(Start_Frame());
  ASSERT_TRUE(End_Frame(false));
  EXPECT_EQ(g_GfxProcess.presentTime, 1u);
  EXPECT_EQ(g_clockDevice->PresentCount(), 1);
}

TEST_F(GfxDevice, LostDeviceIsResetOnlyWhenItCanBe) {
  ASSERT_TRUE(harness.Start(&iface, 640, 480));
  CountSurfaceFrees();
  iface.Config().cooperativeLevel = {pg::kErrDeviceLost, pg::kErrDeviceNotReset};
  Start_Frame();
  End_Frame(false);
  EXPECT_TRUE(Matching(iface.Log(), "Reset").empty());  // plain path: a lost device waits
  Start_Frame();
  End_Frame(false);
  EXPECT_EQ(Matching(iface.Log(), "Reset").size(), 1u);
  EXPECT_EQ(g_surfacesFreed, 1);
}

TEST(GfxDeviceFrames, ExtendedPathResetsALostDeviceAtOnce) {
  pg::RecordingInterface iface{gfxtest::OneAdapter()};
  DeviceHarness harness;
  g_GfxProcess.platform.loadCompositor = Loads;
  ASSERT_TRUE(harness.Start(&iface, 640, 480));
  iface.Config().cooperativeLevel = {pg::kErrDeviceLost};
  iface.Log().clear();
  Start_Frame();
  End_Frame(false);
  EXPECT_EQ(Matching(iface.Log(), "Reset ").size(), 1u);
}

TEST_F(GfxDevice, DialogLeavesFullScreenAndReopensTheScene) {
  ASSERT_TRUE(harness.Start(&iface, 640, 480, 1));
  ASSERT_TRUE(g_GfxGame.fullScreen);
  ASSERT_TRUE(Start_Frame());
  iface.Log().clear();
  EXPECT_TRUE(Graphics_PrepareForDialog());
  EXPECT_FALSE(g_GfxGame.fullScreen);
  EXPECT_EQ(g_GfxProcess.sceneDepth, 1);
  EXPECT_EQ(Matching(iface.Log(), "Reset "),
            std::vector<std::string>{"Reset size=640x480 count=1 swap=3 windowed=1 samples=0 interval=0x80000000"});
  EXPECT_EQ(iface.LastDevice()->PresentCount(), 0);  // the scene was closed without presenting
  End_Frame(false);
}

// --- resets ------------------------------------------------------------------

TEST_F(GfxDevice, UserResizeArmsTheCountdownAndTheResetAppliesTheSize) {
  ASSERT_TRUE(harness.Start(&iface, 640, 480, 0x40));
  CountSurfaceFrees();
  GR_Window_HandleEvent(gfxtest::Resize(700, 500));
  EXPECT_EQ(g_GfxGame.displayResetCountdown, 10);
  EXPECT_TRUE(g_GfxGame.userResized);
  GR_Window_ApplyPendingSize();
  EXPECT_EQ(g_GfxProcess.view.screenWidth, 700);
  EXPECT_EQ(g_GfxProcess.view.viewportWidth, 700);
  iface.Log().clear();
  // The reset writes nothing on the output console; a playback's watcher of
  // the output is told that it happened.
  static std::string watched;
  watched.clear();
  const OutputWatcher before = Console_OutputWatcher();
  Console_WatchOutput([](const char* text) { watched += text; });
  const size_t lines = harness.output.Lines().size();
  ASSERT_TRUE(GR_D3D_ResetAndRestore());
  Console_WatchOutput(before);
  EXPECT_EQ(harness.output.Lines().size(), lines);
  EXPECT_EQ(watched, "display reset: 700 x 500, windowed\n");
  EXPECT_EQ(g_surfacesFreed, 1);
  EXPECT_EQ(Matching(iface.Log(), "Reset "),
            std::vector<std::string>{"Reset size=700x500 count=1 swap=3 windowed=1 samples=0 interval=0x80000000"});
  EXPECT_EQ(g_GfxGame.windowedWidth, 700);
  EXPECT_EQ(g_GfxProcess.deviceHeight, 500);
  EXPECT_EQ(g_GfxGame.pendingWidth, -1);
  EXPECT_FALSE(g_GfxGame.userResized);
  // Every render state and every sampler entry is sent again after the reset.
  EXPECT_GE(Matching(iface.Log(), "SetRenderState").size(), 29u);
  EXPECT_EQ(Matching(iface.Log(), "SetSamplerState").size() % 32, 0u);
  EXPECT_GE(Matching(iface.Log(), "SetSamplerState").size(), 32u);
}

// A minimised window reports no client area: no size is taken from it and no
// reset is armed, so the window comes back at the size it had.
TEST_F(GfxDevice, MinimisingTheWindowChangesNothing) {
  ASSERT_TRUE(harness.Start(&iface, 640, 480, 0x40));
  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 480}, std::pair{640, 0}}) {
    GR_Window_HandleEvent(gfxtest::Resize(w, h));
    EXPECT_EQ(g_GfxGame.displayResetCountdown, 0) << w << " x " << h;
    EXPECT_EQ(g_GfxGame.pendingWidth, -1) << w << " x " << h;
    EXPECT_EQ(g_GfxGame.pendingHeight, -1) << w << " x " << h;
    EXPECT_FALSE(g_GfxGame.userResized) << w << " x " << h;
  }
}

TEST_F(GfxDevice, FullScreenFillsTheScreenAndFollowsTheWindowsRealSize) {
  ASSERT_TRUE(harness.Start(&iface, 640, 480, 0x40));
  ASSERT_EQ(g_GfxProcess.view.screenWidth, 640);
  // Going full screen: the back buffer and the screen area the application
  // surface is letter-boxed into (and the mouse mapped through) are the
  // desktop's, not the windowed size.
  g_GfxGame.fullScreen = true;  // as the window module's switch sets it before the reset
  ASSERT_TRUE(GR_D3D_ResetAndRestore());
  EXPECT_EQ(iface.LastDevice()->Params().backBufferWidth, 1024u);
  EXPECT_EQ(iface.LastDevice()->Params().backBufferHeight, 768u);
  EXPECT_EQ(g_GfxProcess.view.screenWidth, 1024);
  EXPECT_EQ(g_GfxProcess.view.screenHeight, 768);

  // The window manager reports the full-screen window's size: a size the
  // device already has changes nothing, another one resets the device to it,
  // without touching the windowed size kept for the return.
  GR_Window_HandleEvent(gfxtest::Resize(1024, 768));
  EXPECT_EQ(g_GfxGame.displayResetCountdown, 0);
  GR_Window_HandleEvent(gfxtest::Resize(1280, 800));
  EXPECT_EQ(g_GfxGame.displayResetCountdown, 1);
  EXPECT_EQ(g_GfxGame.pendingWidth, -1);
  EXPECT_FALSE(g_GfxGame.userResized);
  GR_Window_HandleEvent(gfxtest::Resize(0, 0));  // minimised
  EXPECT_EQ(g_GfxGame.displayResetCountdown, 1);

  // Leaving full screen brings the windowed size back.
  g_GfxGame.fullScreen = false;
  ASSERT_TRUE(GR_D3D_ResetAndRestore());
  EXPECT_EQ(g_GfxProcess.view.screenWidth, 640);
  EXPECT_EQ(g_GfxProcess.view.screenHeight, 480);
  EXPECT_EQ(iface.LastDevice()->Params().backBufferWidth, 640u);
}

// A size asked for while in full screen (window_set_size sets the pending
// size) is the one the window comes back at, not the size it had before.
TEST_F(GfxDevice, ASizeAskedForInFullScreenIsTheOneTheWindowReturnsAt) {
  ASSERT_TRUE(harness.Start(&iface, 640, 480, 0x40));
  g_GfxGame.windowedWidth = g_GfxProcess.deviceWidth;  // as entering full screen keeps it
  g_GfxGame.windowedHeight = g_GfxProcess.deviceHeight;
  g_GfxGame.fullScreen = true;
  ASSERT_TRUE(GR_D3D_ResetAndRestore());
  g_GfxGame.pendingWidth = 800;
  g_GfxGame.pendingHeight = 600;
  ASSERT_TRUE(GR_D3D_ResetAndRestore());
  EXPECT_EQ(iface.LastDevice()->Params().backBufferWidth, 1024u);  // still the screen's
  g_GfxGame.fullScreen = false;
  ASSERT_TRUE(GR_D3D_ResetAndRestore());
  EXPECT_EQ(iface.LastDevice()->Params().backBufferWidth, 800u);
  EXPECT_EQ(iface.LastDevice()->Params().backBufferHeight, 600u);
  EXPECT_EQ(g_GfxProcess.view.screenWidth, 800);
}

TEST_F(GfxDevice, ResetRetriesAndMultisampleFallback) {
  ASSERT_TRUE(harness.Start(&iface, 640, 480));
  GR_Display_SetAALevel(8);  // the adapter offers 4 at most
  iface.Config().failReset = 1;
  iface.Log().clear();
  harness.debug.text.clear();
  EXPECT_TRUE(GR_D3D_Reset());
  EXPECT_EQ(Matching(iface.Log(), "Reset "),
            (std::vector<std::string>{"Reset size=640x480 count=1 swap=3 windowed=1 samples=0 interval=0x80000000",
                                      "Reset size=640x480 count=1 swap=1 windowed=1 samples=0 interval=0x80000000"}));
  const auto lines = harness.debug.Lines();
  EXPECT_EQ(lines[0], "Reset() Failed: 88760868");
  EXPECT_EQ(lines[1], "Change SWAP+Multisample type effect, try Reset() again");
  EXPECT_EQ(g_GfxProcess.resetSwapEffect, pg::SWAPEFFECT_DISCARD);

  GR_Display_SetAALevel(4);
  iface.Log().clear();
  EXPECT_TRUE(GR_D3D_Reset());
  EXPECT_EQ(Matching(iface.Log(), "Reset "),
            std::vector<std::string>{"Reset size=640x480 count=1 swap=1 windowed=1 samples=4 interval=0x80000000"});

  iface.Config().failReset = 2;  // the discard retry fails too
  EXPECT_FALSE(GR_D3D_Reset());
}

TEST_F(GfxDevice, ResetReappliesTheStandingSettings) {
  ASSERT_TRUE(harness.Start(&iface, 640, 480, 8));  // start-up flag: interpolate
  pg::RecordingDevice* d = iface.LastDevice();
  ASSERT_TRUE(Start_Frame());
  GR_Texture_SetInterpolation(false);
  GR_Texture_SetBlending(false);
  GR_3D_SetFog(true, 255, 0, 32000);
  GraphicsFlush();
  EXPECT_EQ(d->SamplerState(3, pg::SAMP_MAGFILTER), pg::TEXF_POINT);
  EXPECT_EQ(d->StageState(0, pg::TSS_COLOROP), pg::TOP_SELECTARG1);
  End_Frame(false);
  ASSERT_TRUE(GR_D3D_ResetAndRestore());
  EXPECT_EQ(d->SamplerState(3, pg::SAMP_MAGFILTER), pg::TEXF_LINEAR);
  EXPECT_EQ(d->StageState(0, pg::TSS_COLOROP), pg::TOP_MODULATE);
  EXPECT_EQ(d->RenderState(pg::RS_FOGCOLOR), 0xFFFF0000u);
  EXPECT_EQ(d->RenderState(pg::RS_FOGENABLE), 1u);
  EXPECT_EQ(d->RenderState(pg::RS_ALPHABLENDENABLE), 1u);
}

// --- clears and read-back ----------------------------------------------------

TEST_F(GfxDevice, ClearSwapsRedAndBlueAndNeedsAScene) {
  ASSERT_TRUE(harness.Start(&iface, 64, 48));
  iface.Log().clear();
  GR_D3D_Clear(0x000000FF, 1.0f, 0, 1);  // outside a scene: nothing
  EXPECT_TRUE(Matching(iface.Log(), "Clear").empty());
  ASSERT_TRUE(Start_Frame());
  GR_D3D_Clear(0x000000FF, 1.0f, 0, 0);  // no flags: nothing
  GR_D3D_Clear(0x000000FF, 1.0f, 0, 1);  // red, alpha 0
  EXPECT_EQ(Matching(iface.Log(), "Clear"), std::vector<std::string>{"Clear 1 0x00FF0000 1 0"});
  GR_D3D_Clear(0xFFFF0000u, 1.0f, 0, 1);  // opaque blue
  EXPECT_EQ(GR_D3D_GetPixel(3, 4), 0xFFFF0000u);
  EXPECT_EQ(GR_D3D_GetPixel(64, 0), 0u);  // outside the screen
  End_Frame(false);
}

TEST_F(GfxDevice, ReadRegionIsClampedToTheArea) {
  ASSERT_TRUE(harness.Start(&iface, 64, 48));
  int32_t w = 30, h = 5;
  uint8_t* block = GR_D3D_ReadRegion(-10, 2, &w, &h, 20, 48);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(w, 20);  // starts at 0, cut at the right edge of the area
  EXPECT_EQ(h, 5);
  KW_FREE(block);
  w = 5;
  h = 5;
  EXPECT_EQ(GR_D3D_ReadRegion(20, 0, &w, &h, 20, 48), nullptr);
}

// A 64 x 48 device on an adapter whose driver names it "intel", which makes
// every clear a drawn one, inside a frame.
struct DrawnClearDevice {
  static platform::gfx::RecordingConfig Config() {
    auto config = gfxtest::OneAdapter();
    std::snprintf(config.adapters[0].identifier.driver, 512, "intel");
    return config;
  }
  // The device made, its clears drawn ones, and a frame begun.
  testing::AssertionResult Started() {
    if (!harness.Start(&intel, 64, 48)) return testing::AssertionFailure() << "no device";
    if (!g_GfxProcess.manualClears) return testing::AssertionFailure() << "clears are not drawn";
    if (!Start_Frame()) return testing::AssertionFailure() << "no frame";
    return testing::AssertionSuccess();
  }
  pg::RecordingInterface intel{Config()};
  DeviceHarness harness;
};

TEST_F(GfxDevice, DrawnClearRestoresEverythingItTouches) {
  DrawnClearDevice device;
  pg::RecordingInterface& intel = device.intel;
  ASSERT_TRUE(device.Started());
  GR_D3D_SetView(5, 5, 32, 24, 0);
  GR_Blend_SetMode(1);
  ShaderSource plain;
  plain.name = "sh_plain";
  plain.texts[0] = plain.texts[1] = "void main() {}";
  Shader_Load({plain});
  Shader_MakeCurrent(0);
  ASSERT_NE(Shader_Current(), nullptr);
  float before[3][16];
  for (int k = 0; k < 3; ++k) GR_3D_GetMatrix(k, before[k]);
  intel.LastDevice()->ClearDraws();
  GR_D3D_Clear(0x80000000u | 0x0000FF, 1.0f, 0, 2);  // depth only
  const auto& draws = intel.LastDevice()->Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].shader, nullptr);  // drawn without the game's shader
  EXPECT_EQ(Shader_Current(), Shader_Get(0));
  EXPECT_EQ(draws[0].type, pg::PT_TRIANGLESTRIP);
  EXPECT_EQ(draws[0].vertexCount, 4u);
  EXPECT_EQ(draws[0].renderStates[pg::RS_COLORWRITEENABLE], 0u);
  EXPECT_EQ(draws[0].renderStates[pg::RS_ZWRITEENABLE], 1u);
  EXPECT_EQ(draws[0].renderStates[pg::RS_ZFUNC], pg::CMP_ALWAYS);
  EXPECT_EQ(draws[0].transforms[2][12], 0.0f);  // identity projection, no half-pixel shift
  const auto* v = reinterpret_cast<const VertexColour*>(draws[0].vertices.data());
  EXPECT_EQ(v[0].colour, 0x80FF0000u);
  EXPECT_EQ(v[3].x, 1.0f);
  for (int k = 0; k < 3; ++k) {
    float after[16];
    GR_3D_GetMatrix(k, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[k][i]) << k << "," << i;
  }
  EXPECT_TRUE(g_GfxProcess.view.halfPixelOffset);
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_DESTBLEND), 2u);
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_COLOURWRITE), 15u);
  EXPECT_EQ(g_GfxProcess.renderStates.CombinedDirty(), 0u);  // restored to what the device holds
  End_Frame(false);
}

TEST_F(GfxDevice, DrawnClearPutsEveryTargetBackInItsOwnSlot) {
  DrawnClearDevice device;
  pg::RecordingInterface& intel = device.intel;
  ASSERT_TRUE(device.Started());
  TextureRecord* a = GR_Texture_GetRecord(GR_Texture_Create(16, 16, true));
  TextureRecord* b = GR_Texture_GetRecord(GR_Texture_Create(16, 16, true));
  ASSERT_TRUE(GR_Surface_SetTarget(0, a));
  ASSERT_TRUE(GR_Surface_SetTarget(2, b));  // slot 1 stays empty
  pg::RecordingDevice* d = intel.LastDevice();
  d->ClearDraws();
  GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, 7);
  EXPECT_EQ(d->Draws().size(), 2u);  // one quad for each bound target
  EXPECT_EQ(d->GetRenderTarget(0), a->texture);
  EXPECT_EQ(d->GetRenderTarget(1), nullptr);
  EXPECT_EQ(d->GetRenderTarget(2), b->texture);
  EXPECT_EQ(GR_Surface_TargetDepth(), 0);
  d->SetRenderTarget(2, nullptr);
  d->SetRenderTarget(0, nullptr);
  End_Frame(false);
}

// Two bound targets: both take the colour, only the first the depth (each
// target brings its own depth buffer into slot 0, so the second is drawn
// without depth writes). The depth write state is the game's again after.
TEST_F(GfxDevice, DrawnClearOfTwoTargetsClearsTheDepthOfTheFirstOnly) {
  DrawnClearDevice device;
  ASSERT_TRUE(device.Started());
  TextureRecord* a = GR_Texture_GetRecord(GR_Texture_Create(16, 16, true));
  TextureRecord* b = GR_Texture_GetRecord(GR_Texture_Create(16, 16, true));
  ASSERT_TRUE(GR_Surface_SetTarget(0, a));
  ASSERT_TRUE(GR_Surface_SetTarget(1, b));
  pg::RecordingDevice* d = device.intel.LastDevice();
  const uint32_t depthWrite = g_GfxProcess.renderStates.GetRenderState(ERS_DEPTHWRITE);
  d->ClearDraws();
  GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, 7);
  const auto& draws = d->Draws();
  ASSERT_EQ(draws.size(), 2u);
  const pg::Texture* expected[2] = {a->texture, b->texture};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(draws[i].target, expected[i]);
    EXPECT_EQ(draws[i].renderStates[pg::RS_COLORWRITEENABLE], 15u);
    EXPECT_EQ(reinterpret_cast<const VertexColour*>(draws[i].vertices.data())[0].colour, 0xFFFF0000u);
  }
  EXPECT_EQ(draws[0].renderStates[pg::RS_ZWRITEENABLE], 1u);
  EXPECT_EQ(draws[1].renderStates[pg::RS_ZWRITEENABLE], 0u);
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_DEPTHWRITE), depthWrite);
  EXPECT_EQ(g_GfxProcess.renderStates.CombinedDirty(), 0u);
  d->SetRenderTarget(1, nullptr);
  d->SetRenderTarget(0, nullptr);
  End_Frame(false);
}

}  // namespace

namespace {

// Draws `draws` triangles in one presented frame on a recording device.
void DrawFrame(pg::Device* device, int draws) {
  const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  ASSERT_EQ(device->BeginScene(), pg::kOk);
  for (int i = 0; i < draws; ++i) ASSERT_EQ(device->DrawPrimitiveUP(pg::PT_TRIANGLELIST, 1, triangle, 12), pg::kOk);
  ASSERT_EQ(device->EndScene(), pg::kOk);
  ASSERT_EQ(device->Present(), pg::kOk);
}

}  // namespace

// A run without a display keeps only the last frame's records, so its memory
// stays flat however long it runs; a test device keeps everything.
TEST(GfxRecordingFrames, OneFrameKeptOnlyWhenAsked) {
  for (bool keepOne : {false, true}) {
    SCOPED_TRACE(keepOne ? "one frame" : "every frame");
    pg::RecordingConfig config = gfxtest::OneAdapter();
    config.keepOneFrame = keepOne;
    pg::RecordingInterface iface{config};
    pg::PresentParams params;
    params.backBufferWidth = 64;
    params.backBufferHeight = 32;
    params.windowed = 1;
    pg::Device* device = nullptr;
    ASSERT_EQ(iface.CreateDevice(0, pg::kDevTypeHal, nullptr, 0, &params, &device), pg::kOk);
    for (int frame = 0; frame < 50; ++frame) DrawFrame(device, 3);
    DrawFrame(device, 2);
    const pg::RecordingDevice* recording = iface.LastDevice();
    EXPECT_EQ(recording->PresentCount(), 51);
    EXPECT_EQ(recording->Draws().size(), keepOne ? 2u : 152u);
    const auto presents = Matching(iface.Log(), "Present");
    EXPECT_EQ(presents.size(), keepOne ? 1u : 51u);
    if (keepOne) {
      EXPECT_EQ(iface.Log().front(), "BeginScene");
      EXPECT_EQ(iface.Log().back(), "Present");
    }
    device->Release();
  }
}

namespace {

struct RecordingBackBuffer {
  pg::RecordingInterface iface;
  pg::Device* device = nullptr;
  pg::RecordingDevice* recording = nullptr;
  explicit RecordingBackBuffer(pg::RecordingConfig config = gfxtest::OneAdapter()) : iface(std::move(config)) {
    pg::PresentParams params;
    params.backBufferWidth = 64;
    params.backBufferHeight = 32;
    params.windowed = 1;
    if (iface.CreateDevice(0, pg::kDevTypeHal, nullptr, 0, &params, &device) == pg::kOk) recording = iface.LastDevice();
  }
  ~RecordingBackBuffer() {
    if (device) device->Release();
  }
  uint32_t Pixel(int32_t x, int32_t y) {
    uint32_t bgra = 0;
    EXPECT_EQ(device->ReadPixels(x, y, 1, 1, reinterpret_cast<uint8_t*>(&bgra)), pg::kOk);
    return bgra;
  }
};

}  // namespace

// A clear of the whole target is written when the pixels are read; a later
// partial clear, a read-back, a texture lock and the back buffer all see every
// clear in the order they were made.
TEST(GfxRecordingFrames, ClearsReadBackInTheirOrder) {
  RecordingBackBuffer b;
  ASSERT_NE(b.recording, nullptr);
  ASSERT_EQ(b.device->Clear(pg::CLEAR_TARGET, 0xFFFF0000u, 1, 0), pg::kOk);
  ASSERT_EQ(b.device->SetViewport({0, 0, 8, 8, 0, 1}), pg::kOk);
  ASSERT_EQ(b.device->Clear(pg::CLEAR_TARGET, 0xFF0000FFu, 1, 0), pg::kOk);
  EXPECT_EQ(b.Pixel(1, 1), 0xFF0000FFu);
  EXPECT_EQ(b.Pixel(20, 20), 0xFFFF0000u);
  ASSERT_EQ(b.device->SetViewport({0, 0, 64, 32, 0, 1}), pg::kOk);
  ASSERT_EQ(b.device->Clear(pg::CLEAR_TARGET, 0xFF00FF00u, 1, 0), pg::kOk);
  const std::vector<uint8_t>& pixels = b.recording->BackBuffer();
  ASSERT_EQ(pixels.size(), 64u * 32u * 4u);
  const uint8_t green[4] = {0, 0xFF, 0, 0xFF};  // B, G, R, A
  for (size_t i = 0; i < pixels.size(); i += 4) ASSERT_EQ(std::memcmp(&pixels[i], green, 4), 0) << "pixel " << i / 4;

  pg::Texture* target = nullptr;
  ASSERT_EQ(b.device->CreateTexture(16, 16, 1, pg::USAGE_RENDERTARGET, pg::FMT_A8R8G8B8, pg::POOL_DEFAULT, &target),
            pg::kOk);
  ASSERT_EQ(b.device->SetRenderTarget(0, target), pg::kOk);
  ASSERT_EQ(b.device->Clear(pg::CLEAR_TARGET, 0x80102030u, 1, 0), pg::kOk);
  pg::LockedRect locked;
  ASSERT_EQ(target->LockRect(&locked, nullptr, pg::LOCK_READONLY), pg::kOk);
  uint32_t last = 0;
  std::memcpy(&last, static_cast<uint8_t*>(locked.bits) + 15 * locked.pitch + 15 * 4, 4);
  EXPECT_EQ(last, 0x80102030u);
  ASSERT_EQ(target->UnlockRect(), pg::kOk);
  ASSERT_EQ(b.device->SetRenderTarget(0, nullptr), pg::kOk);
  delete target;
}

// A frame's counts: draw calls and what they drew, state and texture calls,
// clears, and pixels filled (clear areas plus triangle areas on screen).
TEST(GfxRecordingFrames, CountsWhatEachFrameAsks) {
  RecordingBackBuffer b;
  ASSERT_NE(b.recording, nullptr);
  struct ScreenVertex {
    float x, y, z, rhw;
  };
  // A 10 x 10 square as two triangles in screen coordinates.
  const ScreenVertex square[6] = {{0, 0, 0, 1},  {10, 0, 0, 1},  {0, 10, 0, 1},
                                  {10, 0, 0, 1}, {10, 10, 0, 1}, {0, 10, 0, 1}};
  ASSERT_EQ(b.device->BeginScene(), pg::kOk);
  ASSERT_EQ(b.device->Clear(pg::CLEAR_TARGET | pg::CLEAR_ZBUFFER, 0xFF000000u, 1, 0), pg::kOk);
  ASSERT_EQ(b.device->SetFVF(pg::FVF_XYZRHW), pg::kOk);
  ASSERT_EQ(b.device->SetRenderState(pg::RS_ALPHABLENDENABLE, 1), pg::kOk);
  ASSERT_EQ(b.device->SetTexture(0, nullptr), pg::kOk);
  ASSERT_EQ(b.device->DrawPrimitiveUP(pg::PT_TRIANGLELIST, 2, square, sizeof(ScreenVertex)), pg::kOk);
  ASSERT_EQ(b.device->DrawPrimitiveUP(pg::PT_TRIANGLESTRIP, 1, square, sizeof(ScreenVertex)), pg::kOk);
  ASSERT_EQ(b.device->EndScene(), pg::kOk);
  EXPECT_EQ(b.recording->FrameStats().drawCalls, 2u);
  ASSERT_EQ(b.device->Present(), pg::kOk);

  const pg::RecordingFrameStats& last = b.recording->LastFrameStats();
  EXPECT_EQ(last.drawCalls, 2u);
  EXPECT_EQ(last.primitives, 3u);
  EXPECT_EQ(last.vertices, 9u);
  EXPECT_EQ(last.stateChanges, 2u);  // the vertex format and the blend state
  EXPECT_EQ(last.textureChanges, 1u);
  EXPECT_EQ(last.clears, 1u);
  EXPECT_DOUBLE_EQ(last.pixelsFilled, 64.0 * 32.0 + 100.0 + 50.0);
  EXPECT_EQ(b.recording->FrameStats().drawCalls, 0u);  // the next frame starts at zero
}

// Indexed draws: the recording keeps the vertices the indices may reach and
// the indices counted from the first of them; a draw whose indices or
// vertices fall outside what it was given records nothing and fails.
TEST(GfxRecordingFrames, IndexedDrawsKeepTheirIndicesAndRefuseWhatIsOutOfRange) {
  RecordingBackBuffer b;
  ASSERT_NE(b.recording, nullptr);
  struct ScreenVertex {
    float x, y, z, rhw;
  };
  // Vertex 0 is padding; 1-4 are the corners of a 10 x 10 square.
  const ScreenVertex vertices[5] = {{-1, -1, 0, 1}, {0, 0, 0, 1}, {10, 0, 0, 1}, {10, 10, 0, 1}, {0, 10, 0, 1}};
  const uint16_t square[6] = {1, 2, 3, 3, 4, 1};
  pg::VertexBuffer* vb = nullptr;
  pg::IndexBuffer* ib = nullptr;
  ASSERT_EQ(b.device->CreateVertexBuffer(sizeof vertices, pg::USAGE_DYNAMIC, pg::FVF_XYZRHW, pg::POOL_SYSTEMMEM, &vb),
            pg::kOk);
  ASSERT_EQ(b.device->CreateIndexBuffer(sizeof square, pg::USAGE_DYNAMIC, pg::FMT_INDEX16, pg::POOL_SYSTEMMEM, &ib),
            pg::kOk);
  void* p = nullptr;
  ASSERT_EQ(vb->Lock(0, sizeof vertices, &p, 0), pg::kOk);
  std::memcpy(p, vertices, sizeof vertices);
  ASSERT_EQ(vb->Unlock(), pg::kOk);
  ASSERT_EQ(ib->Lock(0, sizeof square, &p, 0), pg::kOk);
  std::memcpy(p, square, sizeof square);
  ASSERT_EQ(ib->Unlock(), pg::kOk);
  EXPECT_EQ(b.device->CreateIndexBuffer(12, 0, pg::FMT_A8R8G8B8, pg::POOL_SYSTEMMEM, &ib), pg::kErrInvalidCall);

  ASSERT_EQ(b.device->BeginScene(), pg::kOk);
  ASSERT_EQ(b.device->SetFVF(pg::FVF_XYZRHW), pg::kOk);
  ASSERT_EQ(b.device->SetStreamSource(0, vb, 0, sizeof(ScreenVertex)), pg::kOk);
  EXPECT_EQ(b.device->DrawIndexedPrimitive(pg::PT_TRIANGLELIST, 0, 1, 4, 0, 2), pg::kErrInvalidCall);  // no indices
  ASSERT_EQ(b.device->SetIndices(ib), pg::kOk);
  struct Bad {
    const char* what;
    int32_t base;
    uint32_t minIndex, numVertices, startIndex, primitives;
  };
  for (const Bad& c : {Bad{"an index below the range", 0, 2, 3, 0, 2}, Bad{"an index past the range", 0, 1, 3, 0, 2},
                       Bad{"indices past the buffer", 0, 1, 4, 3, 2}, Bad{"vertices past the stream", 1, 1, 4, 0, 2},
                       Bad{"a vertex before the stream", -2, 1, 4, 0, 2}, Bad{"a negative base", -1, 1, 4, 0, 2}}) {
    EXPECT_EQ(b.device->DrawIndexedPrimitive(pg::PT_TRIANGLELIST, c.base, c.minIndex, c.numVertices, c.startIndex,
                                             c.primitives),
              pg::kErrInvalidCall)
        << c.what;
  }
  EXPECT_TRUE(b.recording->Draws().empty());

  ASSERT_EQ(b.device->DrawIndexedPrimitive(pg::PT_TRIANGLELIST, 0, 1, 4, 0, 2), pg::kOk);
  const uint32_t up[3] = {4, 1, 3};
  EXPECT_EQ(b.device->DrawIndexedPrimitiveUP(pg::PT_TRIANGLELIST, 1, 3, 1, up, pg::FMT_INDEX32, vertices,
                                             sizeof(ScreenVertex)),
            pg::kErrInvalidCall);  // 4 is past [1, 4)
  ASSERT_EQ(b.device->DrawIndexedPrimitiveUP(pg::PT_TRIANGLELIST, 1, 4, 1, up, pg::FMT_INDEX32, vertices,
                                             sizeof(ScreenVertex)),
            pg::kOk);
  ASSERT_EQ(b.recording->Draws().size(), 2u);
  const pg::DrawRecord& d = b.recording->Draws()[0];
  EXPECT_TRUE(d.indexed);
  EXPECT_FALSE(d.user);
  EXPECT_EQ(d.vertexCount, 4u);
  EXPECT_EQ(d.vertices.size(), 4 * sizeof(ScreenVertex));
  EXPECT_EQ(d.vertices, BytesOf(&vertices[1], 4));
  EXPECT_EQ(d.indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
  // The primitives' vertices, looked up through the indices.
  const std::vector<uint8_t> drawn = pg::DrawnVertices(b.recording->Draws()[1]);
  ASSERT_EQ(drawn.size(), 3 * sizeof(ScreenVertex));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(
        std::vector<uint8_t>(drawn.begin() + i * sizeof(ScreenVertex), drawn.begin() + (i + 1) * sizeof(ScreenVertex)),
        BytesOf(&vertices[up[i]]))
        << i;
  EXPECT_TRUE(b.recording->Draws()[1].user);

  const pg::RecordingFrameStats& f = b.recording->FrameStats();
  EXPECT_EQ(f.drawCalls, 2u);
  EXPECT_EQ(f.vertices, 8u);
  EXPECT_EQ(f.indices, 9u);
  EXPECT_DOUBLE_EQ(f.pixelsFilled, 100.0 + 50.0);
  ASSERT_EQ(b.device->EndScene(), pg::kOk);
  delete vb;
  delete ib;
}

// A device that only counts (as a run without a display uses) keeps no calls
// and no draws, yet gives the same figures as one that keeps everything, for
// plain, buffered and indexed draws in screen and in projected coordinates
// (a vertex behind the eye included), and still reads its clears back.
TEST(GfxRecordingFrames, CountingOnlyKeepsNothingAndCountsTheSame) {
  struct Frame {
    pg::RecordingFrameStats stats;
    size_t draws = 0, logLines = 0;
    uint32_t pixel = 0;
  };
  auto run = [](bool countOnly) {
    pg::RecordingConfig config = gfxtest::OneAdapter();
    config.countOnly = countOnly;
    RecordingBackBuffer b(config);
    pg::Device* device = b.device;
    Frame f;
    if (!device) return f;
    struct Screen {
      float x, y, z, rhw;
    };
    struct World {
      float x, y, z;
    };
    const Screen square[4] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 10, 0, 1}, {0, 10, 0, 1}};
    const uint16_t quad16[6] = {0, 1, 2, 2, 3, 0};
    const uint32_t quad32[6] = {1, 2, 3, 3, 0, 1};
    // Two triangles in front of the eye and one with a corner behind it.
    const World world[9] = {{-0.5f, -0.5f, 2},   {0.5f, -0.5f, 2}, {0.5f, 0.7f, 3}, {-1, 0, 1}, {1, 1, 4},
                            {0.25f, 0.5f, 1.5f}, {0, 0, 2},        {1, 0, -1},      {0, 1, 2}};
    // Scale and offset in the world, then a perspective projection.
    float scale[16] = {1.5f, 0, 0, 0, 0, 0.75f, 0, 0, 0, 0, 1, 0, 0.125f, -0.25f, 0, 1};
    float perspective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -0.1f, 0};
    pg::VertexBuffer* vb = nullptr;
    void* p = nullptr;
    EXPECT_EQ(device->CreateVertexBuffer(sizeof world, pg::USAGE_DYNAMIC, pg::FVF_XYZ, pg::POOL_SYSTEMMEM, &vb),
              pg::kOk);
    EXPECT_EQ(vb->Lock(0, sizeof world, &p, 0), pg::kOk);
    std::memcpy(p, world, sizeof world);
    EXPECT_EQ(vb->Unlock(), pg::kOk);
    EXPECT_EQ(device->BeginScene(), pg::kOk);
    EXPECT_EQ(device->Clear(pg::CLEAR_TARGET, 0xFF336699u, 1, 0), pg::kOk);
    EXPECT_EQ(device->SetFVF(pg::FVF_XYZRHW), pg::kOk);
    EXPECT_EQ(
        device->DrawIndexedPrimitiveUP(pg::PT_TRIANGLELIST, 0, 4, 2, quad16, pg::FMT_INDEX16, square, sizeof(Screen)),
        pg::kOk);
    EXPECT_EQ(
        device->DrawIndexedPrimitiveUP(pg::PT_TRIANGLELIST, 0, 4, 2, quad32, pg::FMT_INDEX32, square, sizeof(Screen)),
        pg::kOk);
    EXPECT_EQ(device->DrawPrimitiveUP(pg::PT_TRIANGLEFAN, 2, square, sizeof(Screen)), pg::kOk);
    EXPECT_EQ(device->SetFVF(pg::FVF_XYZ), pg::kOk);
    EXPECT_EQ(device->SetTransform(pg::TS_WORLD, scale), pg::kOk);
    EXPECT_EQ(device->SetTransform(pg::TS_PROJECTION, perspective), pg::kOk);
    EXPECT_EQ(device->SetStreamSource(0, vb, 0, sizeof(World)), pg::kOk);
    EXPECT_EQ(device->DrawPrimitive(pg::PT_TRIANGLELIST, 0, 3), pg::kOk);
    EXPECT_EQ(device->DrawPrimitive(pg::PT_TRIANGLESTRIP, 2, 4), pg::kOk);
    EXPECT_EQ(device->EndScene(), pg::kOk);
    f.draws = b.recording->Draws().size();
    EXPECT_EQ(device->Present(), pg::kOk);
    f.stats = b.recording->LastFrameStats();
    f.logLines = b.iface.Log().size();
    f.pixel = b.Pixel(5, 5);
    delete vb;
    return f;
  };
  const Frame kept = run(false), counted = run(true);
  EXPECT_EQ(kept.draws, 5u);
  EXPECT_GT(kept.logLines, 10u);
  EXPECT_EQ(counted.draws, 0u);
  EXPECT_EQ(counted.logLines, 0u);
  EXPECT_EQ(kept.pixel, 0xFF336699u);
  EXPECT_EQ(counted.pixel, kept.pixel);
  EXPECT_EQ(counted.stats.drawCalls, 5u);
  EXPECT_EQ(counted.stats.drawCalls, kept.stats.drawCalls);
  EXPECT_EQ(counted.stats.primitives, kept.stats.primitives);
  EXPECT_EQ(counted.stats.vertices, kept.stats.vertices);
  EXPECT_EQ(counted.stats.indices, 12u);
  EXPECT_EQ(counted.stats.indices, kept.stats.indices);
  EXPECT_EQ(counted.stats.stateChanges, kept.stats.stateChanges);
  EXPECT_EQ(counted.stats.textureChanges, kept.stats.textureChanges);
  EXPECT_EQ(counted.stats.clears, kept.stats.clears);
  // The clear, three 10 x 10 squares and the projected triangles in front of the eye.
  EXPECT_GT(kept.stats.pixelsFilled, 64.0 * 32.0 + 300.0);
  EXPECT_EQ(counted.stats.pixelsFilled, kept.stats.pixelsFilled);
}
