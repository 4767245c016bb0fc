// The player's key and mouse bindings: which control is active in this step,
// and the names of the binding codes for the controls screen.
#include <array>
#include <cmath>
#include <string>

#include "game/common/resources.h"
#include "game/ui/scripts.h"

namespace game {
namespace {

constexpr int kOptionsMenu = 9;
constexpr std::array kPressOnlyControls = {2, 4, 5, 7, 9, 10, 17};
constexpr double kWheelUp = -4, kWheelDown = -5;

bool Check(bi::Builtin test, double code) { return IsSet(Call(test, code)); }

bool HeldCountsFor(int control) {
  for (int c : kPressOnlyControls)
    if (c == control) return false;
  return true;
}

// A press of the options-menu control is ignored while the chat line has the keyboard.
bool PressCountsFor(int control) {
  return control != kOptionsMenu || !IsSet(Target(obj::obj_screen_text, v::tttiAmSelected));
}

// After the window lost activation, inputs held for a control are forgotten.
void ClearHeldInput(double code) {
  if (Check(bi::mouse_check_button_pressed, -code) || Check(bi::mouse_check_button, -code)) {
    Call(bi::mouse_clear, -code);
  } else if (Check(bi::keyboard_check_pressed, code) || Check(bi::keyboard_check, code)) {
    Call(bi::keyboard_clear, code);
  }
}

bool ControlActive(int control, double code, bool menuOpen) {
  bool held = HeldCountsFor(control);
  bool active = false;
  if (Check(bi::mouse_check_button, -code) && held) active = true;
  if (Check(bi::mouse_check_button_pressed, -code) && PressCountsFor(control)) active = true;
  if (!active) {
    if (Check(bi::keyboard_check, code) && held) active = true;
    if (Check(bi::keyboard_check_pressed, code) && PressCountsFor(control)) active = true;
  }
  if (!active) {
    if (IsSet(Call(bi::mouse_wheel_up)) && Value(code) == Value(kWheelUp)) active = true;
    if (IsSet(Call(bi::mouse_wheel_down)) && Value(code) == Value(kWheelDown)) active = true;
  }
  return active && !menuOpen;
}

// Names of the named keys; the digits, letters, punctuation keys and mouse
// codes are looked up only when this gives nothing.
std::string NamedKey(int k) {
  switch (k) {
    case 8: return "BACKSPACE";
    case 9: return "TAB";
    case 13: return "ENTER";
    case 16: return "SHIFT";
    case 17: return "CTRL";
    case 18: return "ALT";
    case 19: return "PAUSE";
    case 27: return "ESCAPE";
    case 32: return "SPACE";
    case 33: return "PAGEUP";
    case 34: return "PAGEDOWN";
    case 35: return "END";
    case 36: return "HOME";
    case 37: return "LEFT ARROW";
    case 38: return "UP ARROW";
    case 39: return "RIGHT ARROW";
    case 40: return "DOWN ARROW";
    case 44: return "PRINTSCREEN";
    case 45: return "INSERT";
    case 46: return "DELETE";
    case 106: return "*";
    case 107: return "ADD";
    case 109: return "-";
    case 110: return ".";
    case 111: return "/";
    case 160: return "SHIFT LEFT";
    case 161: return "SHIFT RIGHT";
    case 162: return "CTRL LEFT";
    case 163: return "CTRL RIGHT";
    case 164: return "ALT LEFT";
    case 165: return "ALT RIGHT";
    default: break;
  }
  if (k >= 96 && k <= 105) return std::string("NUM ").append(std::to_string(k - 96));
  if (k >= 112 && k <= 123) return std::string("F").append(std::to_string(k - 111));
  return "";
}

// Punctuation keys follow the key caps of the United Kingdom layout.
std::string OtherKey(int k) {
  if (k >= 48 && k <= 57) return std::string(1, static_cast<char>(k));
  if (k >= 65 && k <= 90) return std::string(1, static_cast<char>(k));
  switch (k) {
    case 186: return ";";
    case 187: return "+";
    case 188: return "<";
    case 189: return "-";
    case 190: return ">";
    case 191: return "/";
    case 192: return "'";
    case 219: return "[";
    case 220: return "\\";
    case 221: return "]";
    case 222: return "#";
    case 223: return "`";
    case -1: return "MOUSE LEFT";
    case -2: return "MOUSE RIGHT";
    case -3: return "MOUSE MIDDLE";
    case -4: return "WHEEL UP";
    case -5: return "WHEEL DOWN";
    default: return "";
  }
}

}  // namespace

// Rewrites contrl_active from the bindings in contrl; called once per step.
GAME_SCRIPT(Control_Check) {
  bool paused = IsSet(Call(bi::os_is_paused));
  bool menuOpen = InstanceExists(obj::obj_main_menu);
  const int count = Self(v::contrl).Get().Length();
  for (int control = 0; control < count; ++control) {
    Self(v::cc) = control;
    double code = std::trunc(Self(v::contrl)[control].Real());
    if (paused) ClearHeldInput(code);
    Self(v::cc_flag) = HeldCountsFor(control) ? 1 : 0;
    bool active = ControlActive(control, code, menuOpen);
    Self(v::cc_active) = active ? 1 : 0;
    Self(v::contrl_active).Set(control, active ? 1 : 0);
  }
  Self(v::cc) = count;
  if (menuOpen && IsSet(Call(bi::keyboard_check_pressed, kEscape))) Target(obj::obj_main_menu, v::escape_pressed) = 1;
  return {};
}

// code: a key code or -1 .. -5 for the mouse; its upper-case name, "" when it has none.
GAME_SCRIPT(Button_Get) {
  Self(v::ret_res) = "";
  double code = args[0].Real();
  int k = std::isfinite(code) && std::fabs(code) < 1e9 ? static_cast<int>(std::trunc(code)) : 0;
  std::string name = NamedKey(k);
  if (name.empty()) name = OtherKey(k);
  Self(v::ret_res) = name;
  return Self(v::ret_res);
}

// x, y, text: the text right-aligned in blue; leaves left alignment and black.
GAME_SCRIPT(Button_Input) {
  Call(bi::draw_set_halign, 2);
  Call(bi::draw_set_font, font::fnt_menu_selection);
  Call(bi::draw_set_colour, 16711680);
  Call(bi::draw_text, args[0], args[1], args[2]);
  Call(bi::draw_set_halign, 0);
  Call(bi::draw_set_colour, 0);
  return {};
}

}  // namespace game
