/*
 * Runs the gamepad module against a fake pad layer and checks what scripts would get from its
 * built-in functions. A test sets a pad state, lets XInput_Detect or XInput_Poll pick it up, and
 * then reads the result through Call by function name. Connection events, error texts and
 * vibration values are collected in lists for comparison. The fake layer has to be in place before
 * XInput_Init, and is taken out after XInput_Shutdown. The code mapping is checked on its own,
 * without any pad.
 */
#include <map>
#include <utility>
#include <vector>

#include "tests/shell/builtin_call.h"
#include "tests/support/capture_console.h"
#include "platform/gamepads.h"
#include "runner/core/console.h"
#include "runner/input/gamepad.h"
#include "runner/input/io.h"
#include "runner/core/core_host.h"

namespace {

// A pad layer whose answers the tests set directly. A pad counts as connected just while its index
// is in the map, so erasing the entry unplugs it.
class FakePads : public platform::GamepadBackend {
 public:
  // Set to false before XInput_Init to act as a pad layer that cannot be loaded.
  bool loads = true;
  std::map<int, platform::PadState> attached;
  // Left and right motor values in call order. The pad index is dropped, so the list cannot tell
  // two pads apart.
  std::vector<std::pair<uint16_t, uint16_t>> rumble;
  bool Load() override { return loads; }
  bool GetState(int user, platform::PadState& out) override {
    auto it = attached.find(user);
    if (it == attached.end()) return false;
    out = it->second;
    return true;
  }
  bool GetSubtype(int user, int& subtype) override {
    subtype = 1;
    return attached.contains(user);
  }
  void SetVibration(int, uint16_t l, uint16_t r) override { rumble.emplace_back(l, r); }
};

std::vector<std::pair<int, bool>> g_events;
void Post(int pad, bool discovered) { g_events.emplace_back(pad, discovered); }
std::vector<std::string> g_errors;
void RecordError(const char* text, bool) { g_errors.emplace_back(text); }

// Script codes, not raw indices: the Mapping test gives them as button 12, button 10, axis 1 with
// 0x8000 set, and axis 0.
constexpr int kFace1 = 32769, kShoulderLB = 32775, kAxisLV = 32786, kAxisLH = 32785;

class GamepadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetGamepadBackend(&pads);
    Gamepad_SetEventPoster(Post);
    Gamepad_SetFeatureEnabled(true);
    // Errors are only recorded, so a test can go on after a refused value and check that the old
    // one was kept.
    Core_InstallHost({.reportError = RecordError});
    g_events.clear();
    g_errors.clear();
    // TearDown does not unregister the built-ins, so the count check keeps later tests from
    // registering them again.
    if (Function_Count() == 0) Function_Gamepad_Init();
    XInput_Init();
  }
  void TearDown() override {
    // The module is shut down while its backend is still installed. The backend pointer leads to a
    // member of this fixture, so it must be cleared before the fixture is destroyed.
    XInput_Shutdown();
    platform::SetGamepadBackend(nullptr);
    Gamepad_SetEventPoster(nullptr);
    Core_InstallHost({});
  }
  // Puts a pad in slot 0 and runs detection, which is what announces it; Frame only changes the
  // state and polls, as one game frame would.
  void Plug(const platform::PadState& s = {}) {
    pads.attached[0] = s;
    XInput_Detect();
  }
  void Frame(const platform::PadState& s) {
    pads.attached[0] = s;
    XInput_Poll();
  }
  FakePads pads;
};

}  // namespace

TEST_F(GamepadTest, FeatureBitClearNeverDetectsPads) {
  Gamepad_SetFeatureEnabled(false);
  Plug();
  EXPECT_EQ(Call("gamepad_is_connected", {N(0)}).Real(), 0);
  // Support is reported apart from the feature bit: it stays 1 although the attached pad is not
  // detected.
  EXPECT_EQ(Call("gamepad_is_supported").Real(), 1);
  EXPECT_TRUE(g_events.empty());
}

TEST_F(GamepadTest, ConnectionEventsAndDescription) {
  Plug();
  EXPECT_EQ(g_events, (std::vector<std::pair<int, bool>>{{0, true}}));
  EXPECT_EQ(Call("gamepad_get_description", {N(0)}).Text(), "Xbox 360 Controller (XInput STANDARD GAMEPAD)");
  EXPECT_EQ(Call("gamepad_button_count", {N(0)}).Real(), 16);
  // With the map empty GetState fails, and the next poll alone must notice the loss and post it.
  pads.attached.clear();
  XInput_Poll();
  EXPECT_EQ(g_events.back(), std::make_pair(0, false));
  EXPECT_EQ(g_events.size(), 2u);
  EXPECT_EQ(Call("gamepad_is_connected", {N(0)}).Real(), 0);
  EXPECT_EQ(Call("gamepad_is_connected", {N(7)}).Real(), 0);
  // No pad is attached by now, so the 4 counts slots, not connected pads.
  EXPECT_EQ(Call("gamepad_get_device_count").Real(), 4);
}

// The input shutdown destroys every gamepad: none is listed afterwards.
TEST_F(GamepadTest, InputShutdownDestroysEveryPad) {
  Plug();
  // Without a pad in the list beforehand, the zero after the shutdown would prove nothing.
  ASSERT_GT(GamePad_Count(), 0);
  // TearDown still calls XInput_Shutdown after this, so that call has to cope with a list that is
  // already empty.
  IO_End();
  EXPECT_EQ(GamePad_Count(), 0);
  EXPECT_EQ(Call("gamepad_is_connected", {N(0)}).Real(), 0);
}

TEST_F(GamepadTest, ButtonPressedForOneFrame) {
  Plug();
  platform::PadState a;
  // Bit 12 is the raw index that kFace1 maps to.
  a.buttons = 1u << 12;
  Frame(a);
  EXPECT_EQ(Call("gamepad_button_check_pressed", {N(0), N(kFace1)}).Real(), 1);
  Frame(a);
  EXPECT_EQ(Call("gamepad_button_check_pressed", {N(0), N(kFace1)}).Real(), 0);
  EXPECT_EQ(Call("gamepad_button_check", {N(0), N(kFace1)}).Real(), 1);
  Frame({});
  EXPECT_EQ(Call("gamepad_button_check_released", {N(0), N(kFace1)}).Real(), 1);
}

TEST_F(GamepadTest, TriggerAgainstThreshold) {
  Plug();
  platform::PadState s;
  s.leftTrigger = 128;  // 0.5
  Frame(s);
  EXPECT_EQ(Call("gamepad_button_check", {N(0), N(kShoulderLB)}).Real(), 1);
  Call("gamepad_set_button_threshold", {N(0), N(0.6)});
  // No frame runs between the new threshold and this check, so the threshold is applied when the
  // button is read, not when the pad is polled.
  EXPECT_EQ(Call("gamepad_button_check", {N(0), N(kShoulderLB)}).Real(), 0);
  Call("gamepad_set_button_threshold", {N(0), N(1.5)});
  // Exactly one error also shows that 0.6 was accepted silently; the refused 1.5 leaves 0.6 in
  // force.
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_EQ(g_errors[0], "Button threshold is outside the accepted range");
  EXPECT_FLOAT_EQ(static_cast<float>(Call("gamepad_get_button_threshold", {N(0)}).Real()), 0.6f);
}

TEST_F(GamepadTest, AxesDeadZoneAndDirection) {
  Plug();
  platform::PadState s;
  // The raw value is negative when the stick is down, and the script reads it as positive: the
  // vertical axis is flipped.
  s.leftY = -16384;  // pushed down
  s.leftX = static_cast<int16_t>(0.1 * 32768);
  Frame(s);
  EXPECT_GT(Call("gamepad_axis_value", {N(0), N(kAxisLV)}).Real(), 0);
  Call("gamepad_set_axis_deadzone", {N(0), N(0.2)});
  EXPECT_EQ(Call("gamepad_axis_value", {N(0), N(kAxisLH)}).Real(), 0);
  s.leftX = static_cast<int16_t>(0.6 * 32768);
  Frame(s);
  // What lies beyond the dead zone is stretched back over the full range: (0.6 - 0.2) / (1 - 0.2)
  // = 0.5. The tolerance covers the cut to a whole number, 19660.8 to 19660.
  EXPECT_NEAR(Call("gamepad_axis_value", {N(0), N(kAxisLH)}).Real(), 0.5, 1e-4);
  Call("gamepad_set_axis_deadzone", {N(0), N(1.5)});
  EXPECT_EQ(g_errors.back(), "Axis dead zone is outside the accepted range");
  EXPECT_FLOAT_EQ(static_cast<float>(Call("gamepad_get_axis_deadzone", {N(0)}).Real()), 0.2f);
  // The widest dead zone, 1, leaves only a stick pushed all the way, which
  // reads fully pushed (the scaling would divide 0 by 0 there).
  Call("gamepad_set_axis_deadzone", {N(0), N(1)});
  s.leftX = -32768;
  Frame(s);
  EXPECT_EQ(Call("gamepad_axis_value", {N(0), N(kAxisLH)}).Real(), -1);
  // 32767 / 32768 is just under 1 and so still inside the dead zone, while -32768 reaches -1
  // exactly.
  s.leftX = 32767;
  Frame(s);
  EXPECT_EQ(Call("gamepad_axis_value", {N(0), N(kAxisLH)}).Real(), 0);
}

TEST_F(GamepadTest, AxisHalvesAsButtonsAndVibration) {
  Plug();
  GamePad* pad = GamePad_Get(0);
  platform::PadState s;
  s.leftX = -32768;
  Frame(s);
  // 0x1000 marks an axis used as a button, 0x2000 picks its negative half, and the low bits hold
  // the axis number.
  EXPECT_TRUE(pad->ButtonDown(0x1000 | 0x2000 | 0));  // left half of the left stick
  EXPECT_FALSE(pad->ButtonDown(0x1000 | 0));
  // An axis the pad does not have is never down, even with the threshold at
  // 0, where every half of an axis it has counts as down.
  pad->threshold = 0;
  EXPECT_TRUE(pad->ButtonDown(0x1000 | 1));
  EXPECT_FALSE(pad->ButtonDown(0x1000 | 4));
  EXPECT_FALSE(pad->ButtonDown(0x1000 | 0x2000 | 9));
  // The pad has 16 buttons, 0 to 15, so 16 is the first index past the end.
  EXPECT_FALSE(pad->ButtonDown(16));
  pad->threshold = 0.5f;
  Call("gamepad_set_vibration", {N(0), N(2.0), N(0.5)});
  Frame(s);
  ASSERT_FALSE(pads.rumble.empty());
  // The strength 2.0 is limited to 1, giving 65535; 0.5 * 65535 = 32767.5 is cut to 32767.
  EXPECT_EQ(pads.rumble.back(), std::make_pair(uint16_t{65535}, uint16_t{32767}));
}

// Without a pad layer no pad is ever connected; the first built-in that
// reads pad state says so once, the others say nothing. The colour is
// logged converted from 0x00BBGGRR to 0x01RRGGBB.
TEST_F(GamepadTest, WithoutAPadLayerTheWarningComesOnce) {
  // SetUp has already started the module with a layer that loads, so it is stopped and started
  // again after the flag changes.
  XInput_Shutdown();
  pads.loads = false;
  XInput_Init();
  Plug();
  CaptureConsole debug;
  // The capture object is local to this test, so the saved console must be put back before it goes
  // out of scope.
  tagIConsole* saved = g_Console.debug;
  g_Console.debug = &debug;
  EXPECT_EQ(Call("gamepad_is_supported").Real(), 0);
  EXPECT_EQ(Call("gamepad_is_connected", {N(0)}).Real(), 0);
  EXPECT_TRUE(debug.lines.empty());
  EXPECT_EQ(Call("gamepad_button_check", {N(0), N(kFace1)}).Real(), 0);
  EXPECT_EQ(Call("gamepad_axis_value", {N(9), N(kAxisLH)}).Real(), 0);
  // Red 0x11, green 0x22 and blue 0x33 become 0x01112233, which the log prints without its leading
  // zero.
  Call("gamepad_set_colour", {N(0), N(0x00332211)});
  g_Console.debug = saved;
  EXPECT_EQ(debug.lines, (std::vector<std::string>{"!!!!! xinput1_3.dll not found. Gamepad support disabled",
                                                   "setting pad color to 0x1112233\n"}));
  EXPECT_TRUE(g_events.empty());
}

// Every script button and axis code with the raw index it stands for.
TEST(GamepadCodes, Mapping) {
  // Codes 32769 to 32784 are the named buttons. A raw index such as 5, or one with the axis bits
  // such as 0x3002, passes unchanged, and a code outside these ranges gives 0, the same as button
  // 0.
  const struct {
    int code, raw;
  } buttons[] = {
      {32769, 12}, {32770, 13}, {32771, 14}, {32772, 15}, {32773, 8}, {32774, 9},
      {32775, 10}, {32776, 11}, {32777, 5},  {32778, 4},  {32779, 6}, {32780, 7},
      {32781, 0},  {32782, 1},  {32783, 2},  {32784, 3},  {5, 5},     {0x1000 | 0x2000 | 2, 0x3002},
      {32768, 0},  {32785, 0},  {40000, 0},
  };
  for (const auto& c : buttons) EXPECT_EQ(GamePad_MapButtonCode(c.code), c.raw) << c.code;
  // The vertical axes, 1 and 3, come back with 0x8000 set when named by script code, but a raw 3
  // stays a plain 3. Button codes such as 32784 are not axes and give 0.
  const struct {
    int code, raw;
  } axes[] = {
      {32785, 0}, {32786, 1 | 0x8000}, {32787, 2}, {32788, 3 | 0x8000}, {3, 3}, {0x1000 | 12, 0x100C},
      {32768, 0}, {32784, 0},          {40000, 0},
  };
  for (const auto& c : axes) EXPECT_EQ(GamePad_MapAxisCode(c.code), c.raw) << c.code;
}
