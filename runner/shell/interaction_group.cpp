/*
 * Implements the built-ins through which a game talks to its player: splash settings, dialogs,
 * high scores, keyboard, mouse and joysticks. Function_Interaction_Init registers them from one
 * table of names, routines and argument counts; a routine reads its arguments, calls the dialog,
 * input or high score code and puts any answer in result. Blocking dialogs run inside a
 * ModalScope, and many routines clear the input at the end so that presses made meanwhile do not
 * reach the game. Joystick events take another path: Joystick_RaiseEvents polls the sticks that
 * the shared presence mask lists and reports them through a callback.
 */
#include "runner/shell/interaction_group.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/devices.h"
#include "runner/core/args.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/interpreter.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/memory.h"
#include "runner/core/numeric.h"
#include "runner/core/string_builtins.h"
#include "runner/shell/dialogs_async.h"
#include "runner/files/highscore.h"
#include "runner/files/paths.h"
#include "runner/input/io.h"
#include "runner/shell/program.h"
#include "runner/shell/run_state.h"
#include "runner/shell/timing.h"
#include "runner/shell/window.h"
#include "runner/core/graphics_interface.h"

namespace {

// What the splash and show built-ins were last told. The show built-ins set main to the opposite
// of fullscreen, while the individual setters change one field and leave the other alone.
struct SplashSettings {
  std::string caption;
  bool fullscreen = false, adapt = false, border = true, top = false, main = true, cursor = true;
  bool interrupt = false, stopKey = false, stopMouse = false;
  int width = 0, height = 0, colour = 0;
  double scale = 1.0;
};
SplashSettings g_splash;
bool g_doubleClick = false;
// Bit 0 and 1: joystick 1 and 2 present; bit 16: not tested yet.
uint32_t g_joystickPresence = 0x10000;

void SetReal(RValue* r, double v) { *r = MakeReal(v); }
void SetText(RValue* r, const std::string& s) { RValue_SetStringLen(r, s.data(), static_cast<uint32_t>(s.size())); }
// A null string argument becomes an empty one, because building a std::string from a null pointer
// is undefined.
std::string Arg(RValue* args, int i) {
  const char* s = VXGetString(args, i);
  return s ? s : "";
}

// A value of any kind as its text, with '#' read as a line break.
std::string ShownText(const RValue* v) {
  // The buffer belongs to this function: it is edited in place, copied, and then released with
  // KW_FREE. A null buffer gives an empty text.
  char* text = String_FromValue(v);
  if (!text) return {};
  Text_HashToNewline(text);
  std::string shown(text);
  KW_FREE(text);
  return shown;
}

// Takes the argument as a real and rounds it, so 2.7 selects 3.
int Nearest(RValue* args, int i) { return Num_RoundToInt32(VXGetReal(args, i)); }
// Games number the sticks from 1 and the device layer from 0. Only 2 selects the second stick; any
// other number, 0 and 7 included, means the first.
int JoystickIndex(RValue* args) { return VXGetInt32(args, 0) == 2 ? 1 : 0; }

// Common body of the built-ins that only log a line. The result is written only when hasValue is
// set, so a routine that answers with text passes false and sets the text itself. The line goes
// through "%s" so that it is never read as a format.
void Unsupported(RValue* result, const char* line, bool clearInput, double value, bool hasValue) {
  DebugConsole->Output("%s", line);
  if (hasValue) SetReal(result, value);
  if (clearInput) IO_Clear();
}

// ---- splash and show ----

BUILTIN_ROUTINE(F_SplashSetCaption) { g_splash.caption = Arg(args, 0); }
BUILTIN_ROUTINE(F_SplashSetFullscreen) { g_splash.fullscreen = VXGetBool(args, 0); }
BUILTIN_ROUTINE(F_SplashSetBorder) { g_splash.border = VXGetBool(args, 0); }
BUILTIN_ROUTINE(F_SplashSetSize) {
  g_splash.width = VXGetInt32(args, 0);
  g_splash.height = VXGetInt32(args, 1);
}
BUILTIN_ROUTINE(F_SplashSetAdapt) { g_splash.adapt = VXGetBool(args, 0); }
BUILTIN_ROUTINE(F_SplashSetTop) { g_splash.top = VXGetBool(args, 0); }
BUILTIN_ROUTINE(F_SplashSetColor) { g_splash.colour = VXGetInt32(args, 0); }
BUILTIN_ROUTINE(F_SplashSetMain) { g_splash.main = VXGetBool(args, 0); }
BUILTIN_ROUTINE(F_SplashSetScale) { g_splash.scale = VXGetReal(args, 0); }
BUILTIN_ROUTINE(F_SplashSetCursor) { g_splash.cursor = VXGetBool(args, 0); }
BUILTIN_ROUTINE(F_SplashSetInterrupt) { g_splash.interrupt = VXGetBool(args, 0); }
BUILTIN_ROUTINE(F_SplashSetStopKey) { g_splash.stopKey = VXGetBool(args, 0); }
BUILTIN_ROUTINE(F_SplashSetStopMouse) { g_splash.stopMouse = VXGetBool(args, 0); }
// Splash screens and shown files are not displayed by this runner; the
// built-ins keep their settings and clear the input as after a shown splash.
BUILTIN_ROUTINE(F_SplashShow) { IO_Clear(); }
// Only the second argument, the fullscreen flag, is read.
BUILTIN_ROUTINE(F_ShowFile) { Interaction_ShowFile(VXGetBool(args, 1)); }
BUILTIN_ROUTINE(F_ShowText) {
  g_splash.fullscreen = VXGetBool(args, 1);
  // Keeps the pair opposite, as Interaction_ShowFile does: not fullscreen means the main window.
  g_splash.main = !g_splash.fullscreen;
  g_splash.colour = VXGetInt32(args, 2);
  IO_Clear();
}

// ---- dialogs ----

// Brackets a dialog that blocks the main thread.
class ModalScope {
 public:
  ModalScope() {
    // Both hooks are optional, so each is tested before its call.
    if (Interpreter().modalBegin) Interpreter().modalBegin();
  }
  // Ending in the destructor pairs the two hooks on every way out, including a return from the
  // middle of a dialog call.
  ~ModalScope() {
    if (Interpreter().modalEnd) Interpreter().modalEnd();
  }
  // A copy would run modalEnd a second time for one modalBegin.
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;
};

BUILTIN_ROUTINE(F_ShowMessage) { Interaction_ShowMessage(&args[0]); }
BUILTIN_ROUTINE(F_ShowQuestion) { SetReal(result, Interaction_ShowQuestion(&args[0]) ? 1 : 0); }

// The answer is the number MessageAsync returns, not the player's reaction. There is no ModalScope
// because the main thread does not wait here.
BUILTIN_ROUTINE(F_ShowMessageAsync) {
  SetReal(result, MessageAsync(Window_GetCaption(), ShownText(&args[0])));
  IO_Clear();
}

BUILTIN_ROUTINE(F_ShowQuestionAsync) {
  SetReal(result, QuestionAsync(Window_GetCaption(), ShownText(&args[0])));
  IO_Clear();
}

// Serves get_string_async and get_integer_async alike, so an integer request is also a plain text
// query. The default goes through ShownText and may therefore be a number or a text.
BUILTIN_ROUTINE(F_GetStringAsync) {
  SetReal(result, InputQueryAsync(Window_GetCaption(), Arg(args, 0), ShownText(&args[1])));
}

BUILTIN_ROUTINE(F_GetLoginAsync) { SetReal(result, LoginAsync(Arg(args, 0), Arg(args, 1))); }

// A null message is reported as an empty one; the second argument tells whether the error ends the
// game.
BUILTIN_ROUTINE(F_ShowError) {
  const char* text = VXGetString(args, 0);
  Console_ReportError(text ? text : "", VXGetBool(args, 1));
}

// Shared by get_string and get_integer. It returns false when the dialog reports no answer, and
// the callers decide what that means. The modal bracket closes on return, so their IO_Clear runs
// after it.
bool AskString(RValue* args, std::string& out) {
  ModalScope modal;
  return platform::GetDialogs().Input(Window_GetCaption(), Arg(args, 0), ShownText(&args[1]), out);
}

BUILTIN_ROUTINE(F_GetString) {
  std::string typed;
  // Without an answer the game gets an empty string, the same as when the player confirms an empty
  // field.
  SetText(result, AskString(args, typed) ? typed : std::string());
  IO_Clear();
}

BUILTIN_ROUTINE(F_GetInteger) {
  std::string typed;
  // Without an answer the result is left untouched. The typed text is read as a real from its
  // start and is not rounded: "3.5" gives 3.5, "12abc" gives 12 and "abc" gives 0.
  if (AskString(args, typed)) SetReal(result, std::atof(typed.c_str()));
  IO_Clear();
}

enum class FileDialog { Open, Save };

// Serves the plain built-ins, registered with two arguments, and the _ext ones with four. The
// argument count decides whether a folder and a title are read; otherwise both stay empty.
void AskFile(RValue* result, RValue* args, int argc, FileDialog kind) {
  std::string filter = Arg(args, 0), name = Arg(args, 1);
  std::string dir = argc > 2 ? Arg(args, 2) : std::string();
  std::string title = argc > 3 ? Arg(args, 3) : std::string();
  std::string chosen;
  auto& dialogs = platform::GetDialogs();
  bool ok = kind == FileDialog::Open ? dialogs.OpenFile(filter, name, dir, title, chosen)
                                     : dialogs.SaveFile(filter, name, dir, title, chosen);
  // Enters the player's choice in the whitelist that fits the dialog, Read for opening and Save
  // for saving. A cancelled dialog or an empty path adds nothing.
  if (ok && !chosen.empty())
    LoadSave_WhitelistAdd(kind == FileDialog::Open ? Whitelist::Read : Whitelist::Save, chosen, false);
  SetText(result, ok ? chosen : std::string());
  IO_Clear();
}

BUILTIN_ROUTINE(F_GetOpenFilename) { AskFile(result, args, argc, FileDialog::Open); }
BUILTIN_ROUTINE(F_GetSaveFilename) { AskFile(result, args, argc, FileDialog::Save); }

BUILTIN_ROUTINE(F_ShowInfo) { Unsupported(result, "show_info(str) not supported\n", true, 0, false); }
BUILTIN_ROUTINE(F_LoadInfo) { Unsupported(result, "load_info(str) not supported\n", false, 0, true); }
BUILTIN_ROUTINE(F_ShowMessageExt) {
  Unsupported(result, "show_message_ext(str,but1,but2,but3) not impleneted\n", true, 1, true);
}
BUILTIN_ROUTINE(F_MessageBackground) { Unsupported(result, "message_background(back) not impleneted\n", false, 0, false); }
BUILTIN_ROUTINE(F_MessageButton) { Unsupported(result, "message_button(spr) not impleneted\n", false, 0, false); }
BUILTIN_ROUTINE(F_MessageAlpha) { Unsupported(result, "message_alpha(alpha) not impleneted\n", false, 0, false); }
BUILTIN_ROUTINE(F_MessageTextFont) {
  Unsupported(result, "message_text_font(name,size,color,style) not impleneted\n", false, 0, false);
}
BUILTIN_ROUTINE(F_MessageButtonFont) {
  Unsupported(result, "message_button_font(name,size,color,style) not impleneted\n", false, 0, false);
}
BUILTIN_ROUTINE(F_MessageInputFont) {
  Unsupported(result, "message_input_font(name,size,color,style) not impleneted\n", false, 0, false);
}
BUILTIN_ROUTINE(F_MessageMouseColor) { Unsupported(result, "message_mouse_color(col) not impleneted\n", false, 0, false); }
BUILTIN_ROUTINE(F_MessageInputColor) { Unsupported(result, "message_input_color(col) not impleneted\n", false, 0, false); }
BUILTIN_ROUTINE(F_MessagePosition) { Unsupported(result, "message_position(x,y) not impleneted\n", false, 0, false); }
BUILTIN_ROUTINE(F_MessageSize) { Unsupported(result, "message_size(w,h)not impleneted\n", false, 0, false); }
BUILTIN_ROUTINE(F_MessageCaption) { Unsupported(result, "message_caption(show,str) not impleneted\n", false, 0, false); }
BUILTIN_ROUTINE(F_ShowMenu) { Unsupported(result, "show_menu(str,default) not implemented.\n", true, 0, true); }
BUILTIN_ROUTINE(F_ShowMenuPos) { Unsupported(result, "show_menu_pos(X,Y,str,default) not implemented.\n", true, 0, true); }
BUILTIN_ROUTINE(F_GetColor) { Unsupported(result, "get_color(def) is not implemented\n", true, 0, true); }
BUILTIN_ROUTINE(F_GetDirectory) {
  // The answer must be a string, so Unsupported is told to leave the result alone and the empty
  // text is set afterwards.
  Unsupported(result, "get_directory(dname) not implemented.\n", true, 0, false);
  SetText(result, "");
}
BUILTIN_ROUTINE(F_GetDirectoryAlt) {
  Unsupported(result, "get_directory_alt(capt,root) not implemented.\n", true, 0, false);
  SetText(result, "");
}

// ---- high scores ----

BUILTIN_ROUTINE(F_HighscoreShow) { IO_Clear(); }
BUILTIN_ROUTINE(F_HighscoreSetBackground) { Highscores().settings.background = VXGetInt32(args, 0); }
BUILTIN_ROUTINE(F_HighscoreSetBorder) { Highscores().settings.border = VXGetBool(args, 0); }
BUILTIN_ROUTINE(F_HighscoreSetFont) {
  const char* name = VXGetString(args, 0);
  // A null name leaves both the font and its size as they were.
  if (!name) return;
  Highscores().settings.fontName = name;
  Highscores().settings.fontSize = VXGetInt32(args, 1);
}
BUILTIN_ROUTINE(F_HighscoreSetStrings) {
  HighscoreSettings& s = Highscores().settings;
  s.caption = Arg(args, 0);
  // This name fills the places at the next Clear and answers for places outside the table. Entries
  // that are already filled keep the name they have.
  s.nobody = Arg(args, 1);
  s.escape = Arg(args, 2);
}
BUILTIN_ROUTINE(F_HighscoreSetColors) {
  HighscoreSettings& s = Highscores().settings;
  s.tableColour = VXGetInt32(args, 0);
  s.newColour = VXGetInt32(args, 1);
  s.otherColour = VXGetInt32(args, 2);
}
// The first argument is not read. Unlike in F_HighscoreSetFont, a null font name keeps the old
// font but the size still changes.
BUILTIN_ROUTINE(F_HighscoreShowExt) {
  HighscoreSettings& s = Highscores().settings;
  s.background = VXGetInt32(args, 1);
  s.border = VXGetBool(args, 2);
  s.newColour = VXGetInt32(args, 3);
  s.otherColour = VXGetInt32(args, 4);
  if (const char* name = VXGetString(args, 5)) s.fontName = name;
  s.fontSize = VXGetInt32(args, 6);
  IO_Clear();
}
BUILTIN_ROUTINE(F_HighscoreClear) { Highscores().Clear(); }
BUILTIN_ROUTINE(F_HighscoreAdd) { Highscores().Add(Arg(args, 0), VXGetInt32(args, 1)); }
// Enters the running score under the fixed name "DEFAULT"; the table takes it only if it beats an
// existing place.
BUILTIN_ROUTINE(F_HighscoreAddCurrent) {
  Highscores().Add("DEFAULT", BuiltinVar_Score().score);
  IO_Clear();
}
// Places count from 1; a place outside the table gives 0.
BUILTIN_ROUTINE(F_HighscoreValue) { SetReal(result, Highscores().Value(VXGetInt32(args, 0))); }
BUILTIN_ROUTINE(F_HighscoreName) { SetText(result, Highscores().Name(VXGetInt32(args, 0))); }
BUILTIN_ROUTINE(F_DrawHighscore) {
  Highscore_Draw(static_cast<float>(VXGetReal(args, 0)), static_cast<float>(VXGetReal(args, 1)),
                 static_cast<float>(VXGetReal(args, 2)), static_cast<float>(VXGetReal(args, 3)));
}

// ---- keyboard and mouse ----

template <bool (*Test)(int)>
bool AnyKey(int key) {
  // Two codes are not real keys: 1 asks whether any key passes the test, 0 whether none does. The
  // scan stops at the first hit, so with only key 65 down it ends after 66 tests, and code 1 gives
  // true and code 0 false.
  if (key == 0 || key == 1) {
    bool any = false;
    for (int k = 0; k < 256 && !any; ++k) any = Test(k);
    return key == 1 ? any : !any;
  }
  // The range is checked first, so Test is never called with a code such as -1 or 300; those
  // simply give false.
  return key >= 2 && key <= 255 && Test(key);
}

BUILTIN_ROUTINE(F_KeyboardCheck) { SetReal(result, IO_KeyCheck(VXGetInt32(args, 0)) ? 1 : 0); }
BUILTIN_ROUTINE(F_KeyboardCheckPressed) { SetReal(result, AnyKey<IO_KeyPressed>(VXGetInt32(args, 0)) ? 1 : 0); }
BUILTIN_ROUTINE(F_KeyboardCheckReleased) { SetReal(result, AnyKey<IO_KeyReleased>(VXGetInt32(args, 0)) ? 1 : 0); }
// Asks the device layer directly instead of the IO_ key state, and gives 0 and 1 no special
// meaning.
BUILTIN_ROUTINE(F_KeyboardCheckDirect) {
  SetReal(result, platform::GetInputDevices().KeyDownNow(VXGetInt32(args, 0)) ? 1 : 0);
}
BUILTIN_ROUTINE(F_KeyboardSetMap) { IO_SetKeyMap(VXGetInt32(args, 0), VXGetInt32(args, 1)); }
BUILTIN_ROUTINE(F_KeyboardGetMap) { SetReal(result, IO_GetKeyMap(VXGetInt32(args, 0))); }
BUILTIN_ROUTINE(F_KeyboardUnsetMap) { IO_ResetKeyMap(); }
BUILTIN_ROUTINE(F_KeyboardGetNumlock) { SetReal(result, platform::GetInputDevices().NumLockOn() ? 1 : 0); }
BUILTIN_ROUTINE(F_KeyboardSetNumlock) {
  // The argument is taken as a real and counts as on from 0.5 upwards.
  bool want = VXGetReal(args, 0) >= 0.5;
  auto& devices = platform::GetInputDevices();
  // The key toggles the lock, so posting it when the state is already right would switch it the
  // wrong way.
  if (want == devices.NumLockOn()) return;
  // A toggle needs the full stroke, the press and then the release.
  devices.PostKey(144, true);
  devices.PostKey(144, false);
}
BUILTIN_ROUTINE(F_KeyboardKeyPress) { platform::GetInputDevices().PostKey(Nearest(args, 0), true); }
BUILTIN_ROUTINE(F_KeyboardKeyRelease) { platform::GetInputDevices().PostKey(Nearest(args, 0), false); }

BUILTIN_ROUTINE(F_KeyboardClear) {
  // Waiting messages are handled first; otherwise a press still in the queue would arrive after
  // the clear and show up again. F_MouseClear and F_IoClear keep the same order.
  ProcessMessages();
  IO_KeyClear(VXGetInt32(args, 0));
}
BUILTIN_ROUTINE(F_MouseClear) {
  ProcessMessages();
  int button = VXGetInt32(args, 0);
  // As in ButtonTest, -1 stands for the three buttons 1 to 3; any other number is passed on as it
  // is.
  if (button == -1) {
    for (int b = 1; b <= 3; ++b) IO_ButtonClear(b, 0);
  } else {
    IO_ButtonClear(button, 0);
  }
}
BUILTIN_ROUTINE(F_IoClear) {
  ProcessMessages();
  IO_Clear();
}
// Lets a game that loops inside one script take in new input without clearing anything.
BUILTIN_ROUTINE(F_IoHandle) { ProcessMessages(); }

BUILTIN_ROUTINE(F_MouseCheckButton) { SetReal(result, Mouse_CheckDown(VXGetInt32(args, 0)) ? 1 : 0); }
BUILTIN_ROUTINE(F_MouseCheckButtonPressed) { SetReal(result, Mouse_CheckPressed(VXGetInt32(args, 0)) ? 1 : 0); }
BUILTIN_ROUTINE(F_MouseCheckButtonReleased) { SetReal(result, Mouse_CheckReleased(Nearest(args, 0)) ? 1 : 0); }
BUILTIN_ROUTINE(F_OsIsPaused) { SetReal(result, IO_Paused() ? 1 : 0); }
BUILTIN_ROUTINE(F_MouseWheelUp) { SetReal(result, IO_WheelUp(0) ? 1 : 0); }
BUILTIN_ROUTINE(F_MouseWheelDown) { SetReal(result, IO_WheelDown(0) ? 1 : 0); }
// A call without an argument counts as switching it off.
BUILTIN_ROUTINE(F_DeviceMouseDbclickEnable) { g_doubleClick = argc > 0 && VXGetBool(args, 0); }
BUILTIN_ROUTINE(F_BrowserInputCapture) {}

// Waits for a key or a button. Without the window's event pump nothing could
// ever deliver one, so the wait ends at once instead of hanging.
BUILTIN_ROUTINE(F_KeyboardWait) {
  IO_SetLastKey(0);
  ProcessMessages();
  // Run_Running is part of the condition so that ending the game also ends the wait.
  while (Program().pumpEvents && Run_Running && IO_MessageLastKey() == 0) {
    // Sleeping between polls keeps the wait from using a whole processor core; a key is noticed up
    // to about 50 ms late.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ProcessMessages();
  }
}
BUILTIN_ROUTINE(F_MouseWait) {
  // Forgets the last button, so that one pressed before the call cannot end the wait at once.
  IO_SetMessageLastButton(0);
  ProcessMessages();
  while (Program().pumpEvents && Run_Running && IO_MessageLastButton() == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ProcessMessages();
  }
}

// ---- joysticks ----

bool ReadStick(RValue* args, platform::JoystickState& s) {
  // False means the stick could not be read. Callers then answer with a neutral value: 0 for an
  // axis or button, -1 for the pov and 101 for the direction.
  return platform::GetInputDevices().ReadJoystick(JoystickIndex(args), s);
}

BUILTIN_ROUTINE(F_JoystickExists) {
  platform::JoystickState s;
  SetReal(result, ReadStick(args, s) ? 1 : 0);
}
BUILTIN_ROUTINE(F_JoystickName) {
  platform::JoystickCaps c;
  // The capabilities are used only when the query succeeds; a failed one gives an empty name here
  // and 0 in the routines below.
  SetText(result, platform::GetInputDevices().JoystickCapabilities(JoystickIndex(args), c) ? c.name : std::string());
}
BUILTIN_ROUTINE(F_JoystickAxes) {
  platform::JoystickCaps c;
  SetReal(result, platform::GetInputDevices().JoystickCapabilities(JoystickIndex(args), c) ? c.axes : 0);
}
BUILTIN_ROUTINE(F_JoystickButtons) {
  platform::JoystickCaps c;
  SetReal(result, platform::GetInputDevices().JoystickCapabilities(JoystickIndex(args), c) ? c.buttons : 0);
}
BUILTIN_ROUTINE(F_JoystickHasPov) {
  platform::JoystickCaps c;
  // Any flag bit set in the capabilities counts as having a pov.
  SetReal(result, platform::GetInputDevices().JoystickCapabilities(JoystickIndex(args), c) && c.flags != 0 ? 1 : 0);
}
BUILTIN_ROUTINE(F_JoystickCheckButton) {
  platform::JoystickState s;
  int b = Nearest(args, 1);
  // Buttons count from 1, so button 3 is bit 2: a mask of 4 shifted right by 2 gives 1. The range
  // test comes before the shift, because shifting a 32-bit value by a negative count or by 32 and
  // more is undefined.
  SetReal(result, (b >= 1 && b <= 32 && ReadStick(args, s) && ((s.buttons >> (b - 1)) & 1)) ? 1 : 0);
}

// Maps the raw unsigned reading to about -1 to 1: 0 gives -1, 32767 gives 0, and 65535 gives
// slightly more than 1.
double AxisValue(uint32_t raw) { return static_cast<double>(raw) / 32767.0 - 1.0; }

// The axis is a template parameter, so each axis gets a routine of its own whose address can stand
// in the table. An unreadable stick gives 0, the same as a centred axis.
template <uint32_t platform::JoystickState::*Axis>
BUILTIN_ROUTINE(F_JoystickAxis) {
  platform::JoystickState s;
  SetReal(result, ReadStick(args, s) ? AxisValue(s.*Axis) : 0);
}

BUILTIN_ROUTINE(F_JoystickPov) {
  platform::JoystickState s;
  // The raw angle is in hundredths of a degree, so 9000 gives 90. A reading above 36000 is no
  // angle and gives -1, as does an unreadable stick.
  SetReal(result, (ReadStick(args, s) && s.pov <= 36000) ? s.pov / 100.0 : -1);
}

// Gives the numeric keypad key that lies in the stick's direction, from 97 at the lower left to
// 105 at the upper right. Small y is up and adds 6, the middle band adds 3. For example x = 0 and
// y = 0 give 97 + 6 = 103, and a centred stick gives 98 + 3 = 101.
int Direction(const platform::JoystickState& s) {
  int row = s.y < 20000 ? 6 : s.y > 44000 ? 0 : 3;
  int column = s.x < 20000 ? 97 : s.x <= 44000 ? 98 : 99;
  return row + column;
}

BUILTIN_ROUTINE(F_JoystickDirection) {
  platform::JoystickState s;
  // An unreadable stick answers like a centred one.
  SetReal(result, ReadStick(args, s) ? Direction(s) : 101);
}

// One row of the registration table, handed to Function_Add field by field. Several names may
// share a routine, which then sees the same arguments in the same places.
struct GroupEntry {
  const char* name;
  BuiltinRoutine routine;
  int argCount;
  bool flag;
};

using platform::JoystickState;

// The group in its registration order; the splash and show built-ins carry the flag.
const GroupEntry kInteractionGroup[] = {
    {"splash_set_caption", F_SplashSetCaption, 1, true},
    {"splash_set_fullscreen", F_SplashSetFullscreen, 1, true},
    {"splash_set_border", F_SplashSetBorder, 1, true},
    {"splash_set_size", F_SplashSetSize, 2, true},
    {"splash_set_adapt", F_SplashSetAdapt, 1, true},
    {"splash_set_top", F_SplashSetTop, 1, true},
    {"splash_set_color", F_SplashSetColor, 1, true},
    {"splash_set_main", F_SplashSetMain, 1, true},
    {"splash_set_scale", F_SplashSetScale, 1, true},
    {"splash_set_cursor", F_SplashSetCursor, 1, true},
    {"splash_set_interrupt", F_SplashSetInterrupt, 1, true},
    {"splash_set_stop_key", F_SplashSetStopKey, 1, true},
    {"splash_set_stop_mouse", F_SplashSetStopMouse, 1, true},
    {"splash_show_video", F_SplashShow, 2, true},
    {"splash_show_image", F_SplashShow, 2, true},
    {"splash_show_text", F_SplashShow, 2, true},
    {"show_image", F_ShowFile, 3, true},
    {"show_video", F_ShowFile, 3, true},
    {"show_text", F_ShowText, 4, true},
    {"show_message", F_ShowMessage, 1, false},
    {"show_question", F_ShowQuestion, 1, false},
    {"show_message_async", F_ShowMessageAsync, 1, false},
    {"show_question_async", F_ShowQuestionAsync, 1, false},
    {"show_error", F_ShowError, 2, false},
    {"show_info", F_ShowInfo, 0, false},
    {"load_info", F_LoadInfo, 1, false},
    {"highscore_show", F_HighscoreShow, 1, false},
    {"highscore_set_background", F_HighscoreSetBackground, 1, false},
    {"highscore_set_border", F_HighscoreSetBorder, 1, false},
    {"highscore_set_font", F_HighscoreSetFont, 3, false},
    {"highscore_set_strings", F_HighscoreSetStrings, 3, false},
    {"highscore_set_colors", F_HighscoreSetColors, 3, false},
    {"highscore_show_ext", F_HighscoreShowExt, 7, false},
    {"highscore_clear", F_HighscoreClear, 0, false},
    {"highscore_add", F_HighscoreAdd, 2, false},
    {"highscore_add_current", F_HighscoreAddCurrent, 0, false},
    {"highscore_value", F_HighscoreValue, 1, false},
    {"highscore_name", F_HighscoreName, 1, false},
    {"draw_highscore", F_DrawHighscore, 4, false},
    {"show_message_ext", F_ShowMessageExt, 4, false},
    {"message_background", F_MessageBackground, 1, false},
    {"message_button", F_MessageButton, 1, false},
    {"message_alpha", F_MessageAlpha, 1, false},
    {"message_text_font", F_MessageTextFont, 4, false},
    {"message_button_font", F_MessageButtonFont, 4, false},
    {"message_input_font", F_MessageInputFont, 4, false},
    {"message_mouse_color", F_MessageMouseColor, 1, false},
    {"message_input_color", F_MessageInputColor, 1, false},
    {"message_position", F_MessagePosition, 2, false},
    {"message_size", F_MessageSize, 2, false},
    {"message_caption", F_MessageCaption, 2, false},
    {"show_menu", F_ShowMenu, 2, false},
    {"show_menu_pos", F_ShowMenuPos, 4, false},
    {"get_integer", F_GetInteger, 2, false},
    {"get_integer_async", F_GetStringAsync, 2, false},
    {"get_string", F_GetString, 2, false},
    {"get_string_async", F_GetStringAsync, 2, false},
    {"get_login_async", F_GetLoginAsync, 2, false},
    {"get_color", F_GetColor, 1, false},
    {"get_open_filename", F_GetOpenFilename, 2, false},
    {"get_save_filename", F_GetSaveFilename, 2, false},
    {"get_open_filename_ext", F_GetOpenFilename, 4, false},
    {"get_save_filename_ext", F_GetSaveFilename, 4, false},
    {"get_directory", F_GetDirectory, 1, false},
    {"get_directory_alt", F_GetDirectoryAlt, 2, false},
    {"keyboard_get_numlock", F_KeyboardGetNumlock, 0, false},
    {"keyboard_set_numlock", F_KeyboardSetNumlock, 1, false},
    {"keyboard_key_press", F_KeyboardKeyPress, 1, false},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1, false},
    {"keyboard_set_map", F_KeyboardSetMap, 2, false},
    {"keyboard_get_map", F_KeyboardGetMap, 1, false},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0, false},
    {"keyboard_check", F_KeyboardCheck, 1, false},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1, false},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1, false},
    {"keyboard_check_direct", F_KeyboardCheckDirect, 1, false},
    {"mouse_check_button", F_MouseCheckButton, 1, false},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1, false},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1, false},
    {"mouse_wheel_up", F_MouseWheelUp, 0, false},
    {"mouse_wheel_down", F_MouseWheelDown, 0, false},
    {"os_is_paused", F_OsIsPaused, 0, false},
    {"joystick_exists", F_JoystickExists, 1, false},
    {"joystick_direction", F_JoystickDirection, 1, false},
    {"joystick_name", F_JoystickName, 1, false},
    {"joystick_axes", F_JoystickAxes, 1, false},
    {"joystick_buttons", F_JoystickButtons, 1, false},
    {"joystick_has_pov", F_JoystickHasPov, 1, false},
    {"joystick_check_button", F_JoystickCheckButton, 2, false},
    {"joystick_xpos", F_JoystickAxis<&JoystickState::x>, 1, false},
    {"joystick_ypos", F_JoystickAxis<&JoystickState::y>, 1, false},
    {"joystick_zpos", F_JoystickAxis<&JoystickState::z>, 1, false},
    {"joystick_rpos", F_JoystickAxis<&JoystickState::r>, 1, false},
    {"joystick_upos", F_JoystickAxis<&JoystickState::u>, 1, false},
    {"joystick_vpos", F_JoystickAxis<&JoystickState::v>, 1, false},
    {"joystick_pov", F_JoystickPov, 1, false},
    {"keyboard_clear", F_KeyboardClear, 1, false},
    {"mouse_clear", F_MouseClear, 1, false},
    {"io_clear", F_IoClear, 0, false},
    {"io_handle", F_IoHandle, 0, false},
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 1, false},
    {"keyboard_wait", F_KeyboardWait, 0, false},
    {"mouse_wait", F_MouseWait, 0, false},
    {"browser_input_capture", F_BrowserInputCapture, 1, false},
};

}  // namespace

// Gives callers outside the built-ins the same rules for keys 0 and 1 as keyboard_check, which
// itself goes through here.
bool IO_KeyCheck(int key) { return AnyKey<IO_KeyDown>(key); }

template <bool (*Test)(int, int)>
bool ButtonTest(int button) {
  // -1 asks whether any of the three buttons passes and 0 whether none does, so the two answers
  // are always opposite. Other numbers go to Test unchecked.
  if (button == -1) return Test(1, 0) || Test(2, 0) || Test(3, 0);
  if (button == 0) return !(Test(1, 0) || Test(2, 0) || Test(3, 0));
  return Test(button, 0);
}

bool Mouse_CheckDown(int button) { return ButtonTest<IO_ButtonDown>(button); }
bool Mouse_CheckPressed(int button) { return ButtonTest<IO_ButtonPressed>(button); }
bool Mouse_CheckReleased(int button) { return ButtonTest<IO_ButtonReleased>(button); }

void Joystick_CheckPresence() {
  platform::JoystickState s;
  auto& devices = platform::GetInputDevices();
  // Drops only the two presence bits, so an unplugged stick disappears from the mask; the "not
  // tested yet" bit is left for Joystick_RaiseEvents to clear.
  g_joystickPresence &= ~3u;
  if (devices.ReadJoystick(0, s)) g_joystickPresence |= 1;
  if (devices.ReadJoystick(1, s)) g_joystickPresence |= 2;
}

// Polls the present sticks and calls raise once for each direction and button that is active. It
// compares with no earlier state, so a held button is reported again on each call, and a diagonal
// raises two events.
void Joystick_RaiseEvents(void (*raise)(int subtype)) {
  if (g_joystickPresence & 0x10000) {
    // The first call after start-up looks for the sticks; later calls trust the mask until
    // Joystick_CheckPresence runs again.
    g_joystickPresence &= ~0x10000u;
    Joystick_CheckPresence();
  }
  // Without a stick the devices are not read at all.
  if ((g_joystickPresence & 3) == 0) return;
  for (int stick = 0; stick < 2; ++stick) {
    if (!(g_joystickPresence & (1u << stick))) continue;
    platform::JoystickState s;
    // A stick that was present but cannot be read now is skipped for this call and keeps its bit,
    // so the next call tries it again.
    if (!platform::GetInputDevices().ReadJoystick(stick, s)) continue;
    // The first stick uses subtypes 16 to 19 for left, right, up and down and 21 to 28 for buttons
    // 1 to 8; the second uses 31 to 34 and 36 to 43. The direction limits are those of Direction,
    // so both agree on what counts as centred.
    const int base = stick == 0 ? 16 : 31;
    if (s.x < 20000) raise(base);
    if (s.x > 44000) raise(base + 1);
    if (s.y < 20000) raise(base + 2);
    if (s.y > 44000) raise(base + 3);
    // Only the first eight buttons have events; joystick_check_button reaches up to 32.
    for (int k = 1; k <= 8; ++k)
      if (s.buttons & (1u << (k - 1))) raise(base + 4 + k);
  }
}


// Draws one row per place, with the name starting at x1 and the value ending at x2.
void Highscore_Draw(float x1, float y1, float x2, float y2) {
  const auto draw = Graphics().life.drawText;
  const auto width = Graphics().life.textWidth;
  // Nothing can be drawn without the text routine. A missing width routine is tolerated: the width
  // counts as 0 and the values then start at x2.
  if (!draw) return;
  // A row is a tenth of the height, cut to whole units: from 100 to 305 it is 20, not 20.5, and
  // the rows start at 100, 120, 140 and so on.
  int rowHeight = static_cast<int>((y2 - y1) / 10);
  float y = y1;
  for (int place = 1; place <= HighscoreTable::kPlaces; ++place, y += static_cast<float>(rowHeight)) {
    std::string name = Highscores().Name(place);
    // The longest value, -2147483648, needs 12 bytes with its terminator.
    char value[16];
    std::snprintf(value, sizeof value, "%d", Highscores().Value(place));
    draw(x1, y, name.c_str());
    float w = width ? width(value) : 0;
    // Moving left by the measured width lines the values up at their right ends.
    draw(x2 - w, y, value);
  }
}


void Interaction_ShowMessage(const RValue* value) {
  // Declared first, so the bracket spans the dialog and the clearing of the input and closes last.
  ModalScope modal;
  platform::GetDialogs().Message(Window_GetCaption(), ShownText(value));
  IO_Clear();
}

// Returns true only for a confirmed question; the outcome is logged before the input is cleared.
bool Interaction_ShowQuestion(const RValue* value) {
  ModalScope modal;
  const bool yes = platform::GetDialogs().Question(Window_GetCaption(), ShownText(value));
  DebugConsole->Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
  IO_Clear();
  return yes;
}

// Records the display mode and clears the input, the same effect the show_image and show_video
// built-ins have.
void Interaction_ShowFile(bool fullscreen) {
  g_splash.fullscreen = fullscreen;
  g_splash.main = !fullscreen;
  IO_Clear();
}

// Separate from the group's registration: it only fills the table from its save file, and without
// a readable file the entries stay as they are.
void Function_HighScore_Init() { Highscores().Load(); }

void Function_Interaction_Init() {
  // The dialogs use the window caption as their title, so a default is in place before a built-in
  // can ask for it.
  Window_SetCaption(kDefaultWindowCaption);
  // Marks the sticks as untested again, so the next Joystick_RaiseEvents looks for them anew.
  g_joystickPresence = 0x10000;
  for (const GroupEntry& e : kInteractionGroup) Function_Add(e.name, e.routine, e.argCount, e.flag);
}
