/*
 * Turns what the platform's pad backend reports into four GamePad records and serves them to
 * scripts through the gamepad_* built-ins. Function_Gamepad_Init registers the built-ins and
 * creates the pads; XInput_Detect then switches their connected state, and XInput_Poll copies the
 * backend's state into the connected ones and sends their vibration back. Update keeps the values
 * of the poll before, so a press or release is a crossing of the threshold between two polls. The
 * pads and their flags sit in g_InputProcess, and detection and polling do nothing until the
 * backend has loaded and the feature is enabled.
 */
#include "runner/input/gamepad.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/gamepads.h"
#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/hook_audit.h"
#include "runner/input/input_lifetime.h"

namespace {

constexpr int kPadCount = 4;
constexpr int kButtons = 16;
constexpr int kAxes = 4;


// A pad does not know its own index, so it is found by address. The position in the list is the
// number that scripts and connection events use; a pad outside the list gives -1.
int IndexOf(const GamePad* pad) {
  for (size_t i = 0; i < g_InputProcess.pads.size(); ++i)
    if (g_InputProcess.pads[i].get() == pad) return static_cast<int>(i);
  return -1;
}

const char* SubtypeDescription(int subtype) {
  switch (subtype) {
    case 1: return "Xbox 360 Controller (XInput STANDARD GAMEPAD)";
    case 2: return "Xbox 360 Controller (XInput WHEEL)";
    case 3: return "Xbox 360 Controller (XInput ARCADE STICK)";
    case 4: return "Xbox 360 Controller (XInput FLIGHT STICK)";
    case 5: return "Xbox 360 Controller (XInput DANCE PAD)";
    case 6: return "Xbox 360 Controller (XInput GUITAR)";
    case 8: return "Xbox 360 Controller (XInput DRUM KIT)";
    default: return "";
  }
}

// The flag is not cleared in this code, so a script that checks a button every frame gets one line
// of debug output and not a flood.
void WarnMissing() {
  if (g_InputProcess.padsLoaded || g_InputProcess.padsWarned) return;
  g_Console.debug->Output("!!!!! xinput1_3.dll not found. Gamepad support disabled");
  g_InputProcess.padsWarned = true;
}

}  // namespace

// The sizes given here stay fixed; RawButton and AxisValue check raw codes against them. A new pad
// starts disconnected, with its values at zero.
GamePad::GamePad(int buttonCount, int axisCount)
    : m_buttons(buttonCount), m_previousButtons(buttonCount), m_axes(axisCount), m_previousAxes(axisCount) {
  g_Console.debug->Output("GAMEPAD: %d axis values (last) at 0x%x\n", axisCount,
                          static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_previousAxes.data())));
}

void GamePad::ClearValues() {
  for (auto* v : {&m_buttons, &m_previousButtons, &m_axes, &m_previousAxes}) std::fill(v->begin(), v->end(), 0.0f);
}

// Posts an event only on a change, so XInput_Detect can repeat the same state without repeating
// the event. A disconnect zeroes current and previous values together: a button held when the pad
// went away then reads as up, not as released, and no old press is left for a reconnect.
void GamePad::SetConnected(bool connected) {
  bool changed = connected != m_connected;
  m_connected = connected;
  if (changed && g_InputProcess.postPadEvent) g_InputProcess.postPadEvent(IndexOf(this), connected);
  if (!connected) ClearValues();
}

void GamePad::SetDescription(const std::string& text) {
  if (text != m_description) m_description = text.substr(0, 512);
}

// The current values must move to the previous ones before the new ones arrive, or ButtonPressed
// and ButtonReleased would see no difference. Input shorter than the pad leaves the remaining
// values as they were; longer input is cut.
void GamePad::Update(const std::vector<float>& buttons, const std::vector<float>& axes) {
  m_previousButtons = m_buttons;
  m_previousAxes = m_axes;
  for (size_t i = 0; i < m_buttons.size() && i < buttons.size(); ++i) m_buttons[i] = buttons[i];
  for (size_t i = 0; i < m_axes.size() && i < axes.size(); ++i) m_axes[i] = axes[i];
}

bool GamePad::RawButton(int raw, float& value, float& previous) const {
  value = previous = 0;
  if (raw < 0) return false;
  if (raw & 0x1000) {
    // Raw code 0x3001 is the negative half of axis 1: 0x1000 marks an axis, 0x2000 picks the
    // negative side, the rest is the index. With a dead zone of 0.2 a reading of -0.8 gives 0.8,
    // while -0.1 and +0.8 give 0. The value is not rescaled beyond the dead zone as it is in
    // AxisValue.
    const int axis = raw & ~(0x1000 | 0x2000 | 0x4000);
    if (axis >= static_cast<int>(m_axes.size())) return false;
    const bool negative = (raw & 0x2000) != 0;
    auto half = [&](float v) {
      if (negative) return v < -deadZone ? std::fabs(v) : 0.0f;
      return v > deadZone ? v : 0.0f;
    };
    value = half(m_axes[axis]);
    previous = half(m_previousAxes[axis]);
    return true;
  }
  if (raw >= static_cast<int>(m_buttons.size())) return false;
  value = m_buttons[raw];
  previous = m_previousButtons[raw];
  return true;
}

// The threshold itself counts as down: at 0.5 a trigger reading of 128 / 256 is down and 127 / 256
// is not. A code outside the pad is never down.
bool GamePad::ButtonDown(int code) const {
  float v, p;
  return RawButton(GamePad_MapButtonCode(code), v, p) && v >= threshold;
}
// With a threshold of 0.5, going from 0.3 to 0.7 is a press and from 0.7 to 0.9 is not. The answer
// stays the same until the next poll.
bool GamePad::ButtonPressed(int code) const {
  float v, p;
  return RawButton(GamePad_MapButtonCode(code), v, p) && v >= threshold && p < threshold;
}
bool GamePad::ButtonReleased(int code) const {
  float v, p;
  return RawButton(GamePad_MapButtonCode(code), v, p) && v < threshold && p >= threshold;
}
float GamePad::ButtonValue(int code) const {
  float v, p;
  return RawButton(GamePad_MapButtonCode(code), v, p) ? v : 0.0f;
}

float GamePad::AxisValue(int code) const {
  int raw = GamePad_MapAxisCode(code);
  if (raw < 0) return 0;
  // The counterpart of the axis half in RawButton: here 0x1000 reads a button as an axis, so
  // 0x100A gives slot 10, the left trigger.
  if (raw & 0x1000) {
    const int button = raw & ~0x1000;
    return button < static_cast<int>(m_buttons.size()) ? m_buttons[button] : 0.0f;
  }
  float sign = 1;
  if (raw & 0x8000) {
    sign = -1;
    raw &= ~0x8000;
  }
  if (raw >= static_cast<int>(m_axes.size())) return 0;
  float v = m_axes[raw];
  // What lies beyond the dead zone is stretched so the value grows from 0 at its edge without a
  // jump: with a dead zone of 0.2, 0.6 becomes (0.6 - 0.2) / 0.8 = 0.5. The magnitude is scaled
  // and the sign put back afterwards.
  if (deadZone > 0) {
    if (std::fabs(v) < deadZone) return 0;
    // With the widest dead zone, 1, only a stick pushed all the way is left,
    // and it reads fully pushed: the scaling would be 0 / 0 there.
    const float scaled = deadZone < 1 ? (std::fabs(v) - deadZone) / (1 - deadZone) : 1.0f;
    v = scaled * (v < 0 ? -1.0f : 1.0f);
  }
  return v * sign;
}

// Stores the strengths; XInput_Poll sends them on each poll while the pad is connected, so they
// last until changed. The clamp keeps the scaled value within 16 bits there, 1.0 becoming 65535.
void GamePad::SetVibration(float left, float right) {
  vibrationLeft = std::clamp(left, 0.0f, 1.0f);
  vibrationRight = std::clamp(right, 0.0f, 1.0f);
}

int GamePad_MapButtonCode(int code) {
  static constexpr int kRaw[] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
  if (code < 32768) return code;
  // Code 32769 takes entry 0, raw button 12, and 32775 takes entry 6, raw button 10, where
  // XInput_Poll puts the left trigger. The table has to follow the slot layout of XInput_Poll.
  if (code >= 32769 && code <= 32784) return kRaw[code - 32769];
  return 0;
}

int GamePad_MapAxisCode(int code) {
  // Raw codes below 32768 cannot carry bit 0x8000, so AxisValue meets that flag only on codes
  // mapped here.
  if (code < 32768) return code;
  switch (code) {
    case 32785: return 0;
    case 32786: return 1 | 0x8000;  // vertical axes read down as positive
    case 32787: return 2;
    case 32788: return 3 | 0x8000;
    default: return 0;
  }
}

// Builds new pads, which ends the life of earlier GamePad pointers and returns thresholds and dead
// zones to their defaults. The pads are made even when the backend fails to load, so the device
// count does not depend on it.
void XInput_Init() {
  g_InputProcess.padsLoaded = platform::GetGamepadBackend().Load();
  g_InputProcess.pads.clear();
  for (int i = 0; i < kPadCount; ++i) g_InputProcess.pads.push_back(std::make_unique<GamePad>(kButtons, kAxes));
  XInput_Detect();
}

// The one place that marks a pad connected: XInput_Poll skips disconnected pads, so a pad plugged
// in later stays silent until this runs again.
void XInput_Detect() {
  if (!g_InputProcess.padsLoaded || !g_InputProcess.padsEnabled) return;
  auto& backend = platform::GetGamepadBackend();
  for (int i = 0; i < static_cast<int>(g_InputProcess.pads.size()); ++i) {
    GamePad& pad = *g_InputProcess.pads[i];
    platform::PadState state;
    if (!backend.GetState(i, state)) {
      if (pad.Connected()) pad.SetDescription("");
      pad.SetConnected(false);
    } else if (!pad.Connected()) {
      pad.SetConnected(true);
      int subtype = 0;
      if (backend.GetSubtype(i, subtype)) pad.SetDescription(SubtypeDescription(subtype));
    }
  }
}

void XInput_Poll() {
  if (!g_InputProcess.padsLoaded || !g_InputProcess.padsEnabled) return;
  auto& backend = platform::GetGamepadBackend();
  std::vector<float> buttons(kButtons), axes(kAxes);
  for (int i = 0; i < static_cast<int>(g_InputProcess.pads.size()); ++i) {
    GamePad& pad = *g_InputProcess.pads[i];
    if (!pad.Connected()) continue;
    platform::PadState s;
    if (!backend.GetState(i, s)) {
      pad.SetDescription("");
      pad.SetConnected(false);
      continue;
    }
    for (int n = 0; n < kButtons; ++n) buttons[n] = (s.buttons >> n) & 1 ? 1.0f : 0.0f;
    // Has to follow the loop, which filled slots 10 and 11 from the button bits; the analogue
    // trigger positions replace them. A reading of 255 gives about 0.996, so a full trigger stays
    // just below 1.
    buttons[10] = s.leftTrigger / 256.0f;
    buttons[11] = s.rightTrigger / 256.0f;
    // The range is lopsided: -32768 gives exactly -1, while 32767 ends just under 1.
    axes[0] = s.leftX / 32768.0f;
    axes[1] = s.leftY / 32768.0f;
    axes[2] = s.rightX / 32768.0f;
    axes[3] = s.rightY / 32768.0f;
    pad.Update(buttons, axes);
    backend.SetVibration(i, static_cast<uint16_t>(pad.vibrationLeft * 65535),
                         static_cast<uint16_t>(pad.vibrationRight * 65535));
  }
}

bool XInput_IsLoaded() { return g_InputProcess.padsLoaded; }
void XInput_Shutdown() { g_InputProcess.pads.clear(); }

// Repeats the connection event for pads found before a poster was installed; SetConnected had
// nowhere to post theirs.
void GamePad_AnnounceAll() {
  for (size_t i = 0; i < g_InputProcess.pads.size(); ++i)
    if (g_InputProcess.pads[i]->Connected() && g_InputProcess.postPadEvent)
      g_InputProcess.postPadEvent(static_cast<int>(i), true);
}

int GamePad_Count() { return static_cast<int>(g_InputProcess.pads.size()); }
// The pointer is borrowed: the list owns the pad, and XInput_Init and XInput_Shutdown destroy it.
GamePad* GamePad_Get(int index) {
  return (index >= 0 && index < static_cast<int>(g_InputProcess.pads.size())) ? g_InputProcess.pads[index].get()
                                                                              : nullptr;
}

// Changes the flag alone. Turning it off does not disconnect a pad; its last values simply stay,
// because XInput_Poll returns early.
void Gamepad_SetFeatureEnabled(bool enabled) { g_InputProcess.padsEnabled = enabled; }
RUNNER_HOOK_SETTER(Gamepad_SetEventPoster)
void Gamepad_SetEventPoster(void (*post)(int, bool)) {
  RUNNER_HOOK_INSTALLED(Gamepad_SetEventPoster);
  g_InputProcess.postPadEvent = post;
}

// ---- built-ins ----

namespace {

using namespace binder;

void SetReal(RValue* r, double v) { *r = MakeReal(v); }
GamePad* Pad(RValue* args) { return GamePad_Get(VXGetInt32(args, 0)); }

// Routines whose further arguments are read only for a pad that exists stay
// Raw: a typed signature would read (and report) them for a missing pad too.
BUILTIN_ROUTINE(F_GamepadSetButtonThreshold) {
  GamePad* p = Pad(args);
  if (!p) return;
  float v = VXGetFloat(args, 1);
  // An out-of-range value is reported and the old threshold stays in force.
  if (v < 0 || v > 1) {
    Console_ReportError("Button threshold is outside the accepted range", false);
    return;
  }
  p->threshold = v;
}
BUILTIN_ROUTINE(F_GamepadSetAxisDeadzone) {
  GamePad* p = Pad(args);
  if (!p) return;
  float v = VXGetFloat(args, 1);
  // AxisValue divides by 1 - deadZone and RawButton compares with -deadZone, so both rely on the
  // range kept here.
  if (v < 0 || v > 1) {
    Console_ReportError("Axis dead zone is outside the accepted range", false);
    return;
  }
  p->deadZone = v;
}

// A pad's field, or 0 for an index without a pad.
template <auto Get>
double PadValue(int32_t index) {
  const GamePad* p = GamePad_Get(index);
  return p ? static_cast<double>(Get(*p)) : 0;
}

std::string PadDescription(int32_t index) {
  const GamePad* p = GamePad_Get(index);
  return p ? p->Description() : std::string();
}

// The readers of pad state warn once when no pad layer could be loaded; they
// too read their further arguments only for a pad that exists.
GamePad* ReadingPad(RValue* args) {
  WarnMissing();
  return Pad(args);
}

BUILTIN_ROUTINE(F_GamepadButtonCheck) {
  GamePad* p = ReadingPad(args);
  SetReal(result, p && p->ButtonDown(VXGetInt32(args, 1)) ? 1 : 0);
}
BUILTIN_ROUTINE(F_GamepadButtonCheckPressed) {
  GamePad* p = ReadingPad(args);
  SetReal(result, p && p->ButtonPressed(VXGetInt32(args, 1)) ? 1 : 0);
}
BUILTIN_ROUTINE(F_GamepadButtonCheckReleased) {
  GamePad* p = ReadingPad(args);
  SetReal(result, p && p->ButtonReleased(VXGetInt32(args, 1)) ? 1 : 0);
}
BUILTIN_ROUTINE(F_GamepadButtonValue) {
  GamePad* p = ReadingPad(args);
  SetReal(result, p ? p->ButtonValue(VXGetInt32(args, 1)) : 0);
}
BUILTIN_ROUTINE(F_GamepadAxisValue) {
  GamePad* p = ReadingPad(args);
  SetReal(result, p ? p->AxisValue(VXGetInt32(args, 1)) : 0);
}
BUILTIN_ROUTINE(F_GamepadSetVibration) {
  if (GamePad* p = ReadingPad(args)) p->SetVibration(VXGetFloat(args, 1), VXGetFloat(args, 2));
}
BUILTIN_ROUTINE(F_GamepadSetColour) {
  WarnMissing();
  if (!Pad(args)) return;
  const uint32_t c = VXGetUint32(args, 1);
  // Swaps the lowest and third bytes and sets bit 24: 0x0000FF becomes 0x01FF0000.
  const uint32_t converted = 0x01000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  g_Console.debug->Output("setting pad color to 0x%x\n", converted);
  // Pads on this platform have no light to colour.
}

const BuiltinEntry kGamepadGroup[] = {
    Bind<XInput_IsLoaded>("gamepad_is_supported"),
    Bind<GamePad_Count>("gamepad_get_device_count"),
    Bind<PadValue<[](const GamePad& p) { return p.Connected(); }>>("gamepad_is_connected"),
    Bind<PadDescription>("gamepad_get_description"),
    Bind<PadValue<[](const GamePad& p) { return p.threshold; }>>("gamepad_get_button_threshold"),
    Raw("gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2),
    Bind<PadValue<[](const GamePad& p) { return p.deadZone; }>>("gamepad_get_axis_deadzone"),
    Raw("gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2),
    Bind<PadValue<[](const GamePad& p) { return p.ButtonCount(); }>>("gamepad_button_count"),
    Raw("gamepad_button_check", F_GamepadButtonCheck, 2),
    Raw("gamepad_button_check_pressed", F_GamepadButtonCheckPressed, 2),
    Raw("gamepad_button_check_released", F_GamepadButtonCheckReleased, 2),
    Raw("gamepad_button_value", F_GamepadButtonValue, 2),
    Bind<PadValue<[](const GamePad& p) { return p.AxisCount(); }>>("gamepad_axis_count"),
    Raw("gamepad_axis_value", F_GamepadAxisValue, 2),
    Raw("gamepad_set_vibration", F_GamepadSetVibration, 3),
    Raw("gamepad_set_color", F_GamepadSetColour, 2),
    Raw("gamepad_set_colour", F_GamepadSetColour, 2),
};

}  // namespace

void Function_Gamepad_Init() {
  Builtin_Register(kGamepadGroup);
  // Detects pads at once only if the feature is already enabled; otherwise they stay disconnected
  // until a later XInput_Detect.
  XInput_Init();
}
