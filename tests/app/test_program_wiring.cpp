// What the program's start-up wiring (Runner_InstallModules, as main calls
// it) connects, for the features no headless run can reach on its own: pad
// connections, which need a pad, the key names of options.ini, which only a
// touch screen presses, the window losing the focus, Alt+Enter and Alt+F4,
// and the fatal errors of a child game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/gamepads.h"
#include "runner/core/console.h"
#include "runner/core/constants.h"
#include "runner/core/function_table.h"
#include "runner/data/buffer_builtins.h"
#include "runner/data/ds.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/net/async_requests.h"
#include "runner/net/net_builtins.h"
#include "runner/net/net_hooks.h"
#include "runner/files/ini_file.h"
#include "runner/input/gamepad.h"
#include "runner/gfx/window.h"
#include "runner/input/io.h"
#include "runner/package/current_package.h"
#include "runner/shell/window.h"
#include "runner/services/achievement_cache.h"
#include "runner/services/device_builtins.h"
#include "runner/app/lifecycle.h"
#include "runner/app/modules.h"
#include "runner/shell/run_state.h"
#include "runner/shell/command_line.h"
#include "runner/shell/error_report.h"
#include "runner/shell/profiler.h"
#include "runner/shell/timing.h"
#include "runner/core/core_host.h"
#include "tests/support/pad_events.h"

namespace {

class OnePad : public platform::GamepadBackend {
 public:
  bool attached = false;
  bool Load() override { return true; }
  bool GetState(int user, platform::PadState& out) override {
    out = {};
    return attached && user == 0;
  }
  bool GetSubtype(int user, int& subtype) override {
    subtype = 1;
    return attached && user == 0;
  }
  void SetVibration(int, uint16_t, uint16_t) override {}
};

// The posted events, taken off the asynchronous list.
std::vector<PostedPadEvent> TakePosted() {
  std::vector<PostedPadEvent> out = PostedPadEvents();
  Async_Clear();
  return out;
}

class ProgramWiring : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Runner_InstallModules(); }
};

// The device's batch flush is a profiler section of its own while a frame is
// profiled, and nothing while none is.
TEST_F(ProgramWiring, TheBatchFlushIsTimedByTheProfiler) {
  const std::string dump = ::testing::TempDir() + "/wiring_profile.txt";
  g_Profiler.Start(dump.c_str(), 0, Timing_Time);
  GraphicsFlush();  // outside a frame
  g_Profiler.FrameBegin();
  GraphicsFlush();
  g_Profiler.FrameEnd();
  std::vector<Profiler::Node> nodes = g_Profiler.nodes();
  g_Profiler.Free();
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[1].key, (kProfileRunner << 28) | kSectionGraphicsFlush);
  EXPECT_EQ(nodes[1].calls, 1u);
}

TEST_F(ProgramWiring, PadConnectionsReachTheGameAsSystemEvents) {
  OnePad pads;
  platform::SetGamepadBackend(&pads);
  Gamepad_SetFeatureEnabled(true);
  XInput_Init();
  Async_Clear();
  pads.attached = true;
  XInput_Detect();
  GamePad_AnnounceAll();  // as the main loop does after a restart
  pads.attached = false;
  XInput_Poll();
  EXPECT_EQ(TakePosted(), (std::vector<PostedPadEvent>{
                              {75, "gamepad discovered", 0}, {75, "gamepad discovered", 0}, {75, "gamepad lost", 0}}));
  GamePad_AnnounceAll();
  EXPECT_TRUE(TakePosted().empty()) << "no pad is connected any more";
  XInput_Shutdown();
  Gamepad_SetFeatureEnabled(false);
  platform::SetGamepadBackend(nullptr);
}

TEST_F(ProgramWiring, OptionsIniNamesKeysByTheRunnersConstants) {
  Code_Constant_Init();
  IO_Init(IOOptions{});
  IniFile ini = IniFile::FromString(
      "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=3\n"
      "[IO_BUTTON_0]\nKEY=VK_LEFT\n[IO_BUTTON_1]\nKEY=VK_F1\n[IO_BUTTON_2]\nKEY=VK_NOSUCHKEY\n");
  IO_ReadVirtualButtonsIni(ini);
  EXPECT_EQ(IO_VirtualButton(0)->key, 37);
  EXPECT_EQ(IO_VirtualButton(1)->key, 112);
  EXPECT_EQ(IO_VirtualButton(2)->key, 0) << "an unknown name is no key";
  IO_End();
  Code_Constant_Free();
}

// A touch held when a tick begins drives the virtual button under it in that
// tick's frame: pressed in the first, down while it stays.
TEST_F(ProgramWiring, TheMainLoopHandsTheTouchPointsToTheVirtualButtons) {
  IO_Init(IOOptions{});
  IOVirtualButton* button = IO_VirtualButtonAlloc();
  ASSERT_NE(button, nullptr);
  *button = IOVirtualButton{1, button->id, 0, 0, 100, 100, 100, 100, 0, 0, 'A', 0};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  IO_SetWindowToGuiMatrix(identity);
  IO_OnMouseButtonDown(1, 10, 10);
  g_Run.running = true;
  Runner_Frame();
  EXPECT_TRUE(IO_KeyPressed('A'));
  EXPECT_FALSE(IO_KeyDown('A'));
  Runner_Frame();
  EXPECT_TRUE(IO_KeyDown('A'));
  g_Run.running = false;
  IO_End();
}

TEST_F(ProgramWiring, LosingTheWindowFocusPausesTheInputAndTheServicesForOneStep) {
  IO_Init(IOOptions{});
  platform::gfx::WindowEvent lost;
  lost.kind = platform::gfx::WindowEventKind::FocusLost;
  GR_Window_HandleEvent(lost);
  IO_Update();
  EXPECT_TRUE(IO_Paused()) << "os_is_paused answers true in the step after";
  OS_UpdatePauseEvent();
  EXPECT_TRUE(Services_Paused());
  IO_Update();
  OS_UpdatePauseEvent();
  EXPECT_FALSE(IO_Paused());
  EXPECT_FALSE(Services_Paused());
  g_GfxProcess.windowState.appActive = 1;
  IO_End();
}

// Alt+Enter switches full screen while the package's options allow it (the
// next reset applies it); Alt+F4 ends a game started from another game and
// nothing else.
TEST_F(ProgramWiring, AltEnterSwitchesFullScreenAndAltF4EndsAChildGame) {
  platform::gfx::WindowEvent key;
  key.kind = platform::gfx::WindowEventKind::KeyDown;
  key.modifiers = platform::gfx::kModAlt;
  key.key = 13;
  const bool was = Window_GetFullscreen();
  for (bool allowed : {true, false}) {
    package::Package pkg;
    pkg.game().options.SetSwitch(package::kOptAltEnterFullScreen, allowed);
    package::SetCurrentPackage(std::move(pkg));
    GR_Window_HandleEvent(key);
    EXPECT_EQ(Window_GetFullscreen(), allowed ? !was : was) << (allowed ? "allowed" : "not allowed");
    Window_SetFullscreen(was);
  }
  package::ClearCurrentPackage();

  key.key = 115;
  g_Run.newRoom = kNewRoomNone;
  GR_Window_HandleEvent(key);
  EXPECT_EQ(g_Run.newRoom, kNewRoomNone) << "the first game goes on";
  g_ErrorState.childGame = true;
  GR_Window_HandleEvent(key);
  EXPECT_EQ(g_Run.newRoom, kNewRoomEndGame);
  g_ErrorState.childGame = false;
  g_Run.newRoom = kNewRoomNone;
}

// Both controller layers note what they are asked, in order.
std::vector<std::string> g_controllerReads;

class NotedPads : public platform::GamepadBackend {
 public:
  bool Load() override { return true; }
  bool GetState(int user, platform::PadState&) override {
    g_controllerReads.push_back("pad " + std::to_string(user));
    return false;
  }
  bool GetSubtype(int, int&) override { return false; }
  void SetVibration(int, uint16_t, uint16_t) override {}
};

class NotedSticks : public platform::InputDevices {
 public:
  bool ReadJoystick(int index, platform::JoystickState&) override {
    g_controllerReads.push_back("stick " + std::to_string(index));
    return false;
  }
  bool JoystickCapabilities(int, platform::JoystickCaps&) override { return false; }
  bool NumLockOn() override { return false; }
  void PostKey(int, bool) override {}
  bool KeyDownNow(int) override { return false; }
};

// A device-change message checks which joysticks are present first and then
// looks for gamepads.
TEST_F(ProgramWiring, ADeviceChangeChecksTheJoysticksAndThenThePads) {
  NotedPads pads;
  NotedSticks sticks;
  platform::SetGamepadBackend(&pads);
  platform::SetInputDevices(&sticks);
  Gamepad_SetFeatureEnabled(true);
  XInput_Init();
  g_controllerReads.clear();
  platform::gfx::WindowEvent change;
  change.kind = platform::gfx::WindowEventKind::DeviceChange;
  GR_Window_HandleEvent(change);
  EXPECT_EQ(g_controllerReads, (std::vector<std::string>{"stick 0", "stick 1", "pad 0", "pad 1", "pad 2", "pad 3"}));
  XInput_Shutdown();
  Gamepad_SetFeatureEnabled(false);
  platform::SetInputDevices(nullptr);
  platform::SetGamepadBackend(nullptr);
}

std::vector<std::string> g_errors;
std::vector<int> g_exits;

BUILTIN_ROUTINE(TConvert) {
  (void)result, (void)self, (void)other, (void)argc;
  RValue_ToReal(&args[0]);
}

TEST_F(ProgramWiring, ConversionErrorsNameTheBuiltInAndEndAChildGameOnly) {
  g_errors.clear();
  g_exits.clear();
  // The program's own table, with the error form and the process exit
  // recorded.
  const CoreHostInterface program = CoreHost();
  CoreHostInterface host = program;
  host.reportError = [](const char* text, bool) { g_errors.emplace_back(text); };
  host.exitProcess = [](int code) { g_exits.push_back(code); };
  Core_InstallHost(host);
  Function_Add("t_convert", TConvert, 1, false);
  int32_t index = -1;
  ASSERT_TRUE(Function_Find("t_convert", &index));
  RValue undefined = MakeUndefined(), result = MakeUndefined();
  RValue* args[] = {&undefined};

  VXCallBuiltin(nullptr, nullptr, &result, 1, index, args);
  EXPECT_EQ(g_errors, std::vector<std::string>{"t_convert argument incorrect type"});
  EXPECT_EQ(g_exits, std::vector<int>{1}) << "the first game ends the process";

  g_ErrorState.childGame = true;
  g_Run.newRoom = kNewRoomNone;
  VXCallBuiltin(nullptr, nullptr, &result, 1, index, args);
  EXPECT_EQ(g_Run.newRoom, kNewRoomEndGame) << "a child game ends and goes back to its parent";
  EXPECT_EQ(g_exits.size(), 1u);
  g_ErrorState.childGame = false;
  g_Run.newRoom = kNewRoomNone;
  Function_Free();
  Core_InstallHost(program);
}

// The network built-ins report their argument errors through the runtime
// error display: the running event frames the text, and the game goes on.
TEST_F(ProgramWiring, NetworkArgumentErrorsAreShownInTheirEvent) {
  const bool form = g_Options.noErrorForm;
  g_Options.noErrorForm = true;
  Error_ClearAborting();
  RValue args[] = {MakeReal(7), MakeReal(1)};
  RValue result = MakeUndefined();
  F_NetworkSetConfig(&result, nullptr, nullptr, 2, args);
  EXPECT_EQ(result.real, -1);
  const std::string& text = Error_LastText();
  EXPECT_NE(text.find("ERROR in\naction number 1\nof "), std::string::npos) << text;
  EXPECT_NE(text.find(":\n\n\nnetwork_set_config : unknown parameter\n"), std::string::npos) << text;
  EXPECT_FALSE(Error_Aborting());
  g_Options.noErrorForm = form;
}

// A save or load request links its record at the head of the asynchronous
// list, as every request does; only posted results go to its tail. So a
// request started after a result was posted still reaches the game first.
std::vector<int32_t> g_loads;
void RecordLoad(int32_t, bool) { g_loads.push_back(Async_GetLoad()); }

TEST_F(ProgramWiring, ASaveOrLoadRequestGoesAheadOfAResultPostedBeforeIt) {
  struct Request : DataAsyncRequest {
    void Step() override {}
    int32_t Result(int32_t* mapIndex) override {
      *mapIndex = -1;
      return 72;
    }
  };
  Async_Clear();
  const NetHooks program = Net_Hooks();
  NetHooks hooks = program;
  hooks.runAsyncEvent = RecordLoad;
  Net_SetHooks(hooks);
  g_loads.clear();
  const int32_t posted = DsMapNewSlot(new CDS_Map());
  PostAsyncEventWithMap(posted, 72);
  const int32_t id = Data_PostAsync(new Request());
  ASSERT_NE(Async_Head(), nullptr);
  EXPECT_EQ(Async_Head()->id, id);
  HandleAsyncEvents();
  EXPECT_EQ(g_loads, (std::vector<int32_t>{-1, posted})) << "the request's event, then the posted one";
  EXPECT_EQ(Async_Head(), nullptr);
  Net_SetHooks(program);
}

}  // namespace
