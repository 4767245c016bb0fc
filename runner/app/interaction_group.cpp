#include "runner/app/interaction_group.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/devices.h"
#include "runner/app/app_lifetime.h"
#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/interpreter.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/memory.h"
#include "runner/core/numeric.h"
#include "runner/core/string_builtins.h"
#include "runner/draw/text.h"
#include "runner/app/dialogs_async.h"
#include "runner/files/highscore.h"
#include "runner/files/paths.h"
#include "runner/input/io.h"
#include "runner/input/joystick.h"
#include "runner/core/core_host.h"
#include "runner/shell/run_state.h"
#include "runner/shell/timing.h"
#include "runner/shell/window.h"
#include "runner/core/graphics_interface.h"

namespace {

using namespace binder;


void SetReal(RValue* r, double v) { *r = MakeReal(v); }
void SetText(RValue* r, const std::string& s) { RValue_SetStringLen(r, s.data(), static_cast<uint32_t>(s.size())); }
std::string Arg(RValue* args, int i) {
  const char* s = VXGetString(args, i);
  return s ? s : "";
}

// A value of any kind as its text, with '#' read as a line break.
std::string ShownText(const RValue* v) {
  char* text = String_FromValue(v);
  if (!text) return {};
  std::string shown(text);
  KW_FREE(text);
  Text_HashToNewline(shown);
  return shown;
}

// The joystick built-ins take 2 for the second stick and any other id for the first.
int JoystickIndex(int32_t id) { return id == 2 ? 1 : 0; }

// Built-ins this runner does not provide: they name themselves on the debug
// console; the modal ones clear the input as a closed dialog would.
void Unsupported(const char* line, bool clearInput = false) {
  g_Console.debug->Output("%s", line);
  if (clearInput) IO_Clear();
}

// ---- splash and show ----

// Splash screens and shown files are not displayed by this runner; the
// built-ins keep their settings and clear the input as after a shown splash.
// The file name is read all the same (showing always succeeds), so a name of
// another kind is the string reader's argument error.
void SplashShow(Text, Unread<1>) { IO_Clear(); }
void ShowText(Text, bool fullscreen, int32_t colour, Unread<1>) {
  g_AppProcess.splash.fullscreen = fullscreen;
  g_AppProcess.splash.main = !g_AppProcess.splash.fullscreen;
  g_AppProcess.splash.colour = colour;
  IO_Clear();
}

// ---- dialogs ----

// Brackets a dialog that blocks the main thread: the window is shown and out
// of exclusive full screen first, so the dialog can be seen.
class ModalScope {
 public:
  ModalScope() {
    Graphics().life.prepareForDialog();
    if (Interpreter().modalBegin) Interpreter().modalBegin();
  }
  ~ModalScope() {
    if (Interpreter().modalEnd) Interpreter().modalEnd();
  }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;
};

int32_t ShowMessageAsync(const RValue& text) {
  Graphics().life.prepareForDialog();
  const int32_t id = MessageAsync(Window_GetCaption(), ShownText(&text));
  IO_Clear();
  return id;
}

int32_t ShowQuestionAsync(const RValue& text) {
  Graphics().life.prepareForDialog();
  const int32_t id = QuestionAsync(Window_GetCaption(), ShownText(&text));
  IO_Clear();
  return id;
}

int32_t GetStringAsync(Text prompt, const RValue& preset) {
  Graphics().life.prepareForDialog();
  return InputQueryAsync(Window_GetCaption(), prompt.text, ShownText(&preset));
}

bool AskString(const char* prompt, const RValue& preset, std::string& out) {
  ModalScope modal;
  const bool typed = platform::GetDialogs().Input(Dialog_CutText(Window_GetCaption()), Dialog_CutText(prompt),
                                                  Dialog_CutText(ShownText(&preset)), out);
  out = Dialog_CutTyped(std::move(out));
  return typed;
}

std::string GetString(Text prompt, const RValue& preset) {
  std::string typed;
  if (!AskString(prompt, preset, typed)) typed.clear();
  IO_Clear();
  return typed;
}

// The number typed, or undefined when the dialog was cancelled.
RValue GetInteger(Text prompt, const RValue& preset) {
  std::string typed;
  RValue number = MakeUndefined();
  if (AskString(prompt, preset, typed)) number = MakeReal(std::atof(typed.c_str()));
  IO_Clear();
  return number;
}

enum class FileDialog { Open, Save };

// A save dialog's default extension: the first pattern's text after its full
// stop ("Images|*.png" gives png). A pattern list ends the first pattern at
// its ';', and a wildcard extension ("*.*") gives none: the extension is
// appended to the chosen name as it stands, and "shot.txt;*.log" or "shot.*"
// would name a file the game never meant.
std::string DefaultExtension(const std::string& filter) {
  const size_t bar = filter.find('|');
  if (bar == std::string::npos) return {};
  const size_t stop = filter.find('.', bar + 1);
  if (stop == std::string::npos) return {};
  const size_t end = filter.find_first_of("|;", stop + 1);
  std::string ext = filter.substr(stop + 1, end == std::string::npos ? std::string::npos : end - stop - 1);
  if (ext.find_first_of("*?") != std::string::npos) return {};
  return ext;
}

// A name chosen without an extension is saved with the default one.
void AddDefaultExtension(std::string& path, const std::string& filter) {
  const std::string ext = DefaultExtension(filter);
  const size_t base = path.find_last_of('/');
  const std::string last = path.substr(base == std::string::npos ? 0 : base + 1);
  if (!ext.empty() && !last.empty() && last.find('.') == std::string::npos) path += "." + ext;
}

void AskFile(RValue* result, RValue* args, int argc, FileDialog kind) {
  std::string filter = Arg(args, 0), name = Dialog_CutName(Arg(args, 1));
  std::string dir = argc > 2 ? Arg(args, 2) : std::string();
  std::string title = argc > 3 ? Arg(args, 3) : std::string();
  std::string chosen;
  auto& dialogs = platform::GetDialogs();
  bool ok = kind == FileDialog::Open ? dialogs.OpenFile(filter, name, dir, title, chosen)
                                     : dialogs.SaveFile(filter, name, dir, title, chosen);
  // The chosen path is kept whole, however long: cut to a fixed buffer it
  // would name another file, which the whitelist would then let the game use.
  if (ok && kind == FileDialog::Save) AddDefaultExtension(chosen, filter);
  if (ok && !chosen.empty())
    LoadSave_WhitelistAdd(kind == FileDialog::Open ? Whitelist::Read : Whitelist::Save, chosen, false);
  SetText(result, ok ? chosen : std::string());
  IO_Clear();
}

// The plain and the _ext forms share one routine: the folder and the title
// are read only when the call gives them.
BUILTIN_ROUTINE(F_GetOpenFilename) { AskFile(result, args, argc, FileDialog::Open); }
BUILTIN_ROUTINE(F_GetSaveFilename) { AskFile(result, args, argc, FileDialog::Save); }

// ---- high scores ----

// The size is read only when a font name is given.
BUILTIN_ROUTINE(F_HighscoreSetFont) {
  const char* name = VXGetString(args, 0);
  if (!name) return;
  Highscores().settings.fontName = name;
  Highscores().settings.fontSize = VXGetInt32(args, 1);
}
void HighscoreSetStrings(Text caption, Text nobody, Text escape) {
  HighscoreSettings& s = Highscores().settings;
  s.caption = caption.text;
  s.nobody = nobody.text;
  s.escape = escape.text;
}
void HighscoreSetColors(int32_t table, int32_t newEntry, int32_t other) {
  HighscoreSettings& s = Highscores().settings;
  s.tableColour = table;
  s.newColour = newEntry;
  s.otherColour = other;
}
void HighscoreShowExt(Unread<1>, int32_t background, bool border, int32_t newEntry, int32_t other, const char* fontName,
                      int32_t fontSize) {
  HighscoreSettings& s = Highscores().settings;
  s.background = background;
  s.border = border;
  s.newColour = newEntry;
  s.otherColour = other;
  if (fontName) s.fontName = fontName;
  s.fontSize = fontSize;
  IO_Clear();
}

// ---- keyboard and mouse ----

template <bool (*Test)(int)>
bool AnyKey(int key) {
  if (key == 0 || key == 1) {
    bool any = false;
    for (int k = 0; k < 256 && !any; ++k) any = Test(k);
    return key == 1 ? any : !any;
  }
  return key >= 2 && key <= 255 && Test(key);
}

// Num Lock reads as on while it is toggled on and its key is not held down
// at this moment.
bool KeyboardGetNumlock() {
  auto& devices = platform::GetInputDevices();
  return devices.NumLockOn() && !devices.KeyDownNow(144);
}

void KeyboardSetNumlock(double on) {
  const bool want = on >= 0.5;
  auto& devices = platform::GetInputDevices();
  if (want == devices.NumLockOn()) return;
  devices.PostKey(144, true);
  devices.PostKey(144, false);
}

void MouseClear(int32_t button) {
  ProcessMessages();
  if (button == -1) {
    for (int b = 1; b <= 3; ++b) IO_ButtonClear(b, 0);
  } else {
    IO_ButtonClear(button, 0);
  }
}

// The count decides whether the flag is read at all.
BUILTIN_ROUTINE(F_DeviceMouseDbclickEnable) { g_AppProcess.doubleClick = argc > 0 && VXGetBool(args, 0); }

// Waits for a key or a button. Without the window's event pump nothing could
// ever deliver one, so the wait ends at once instead of hanging. Messages
// held for a later frame go into the message copy before the wait starts and
// after every pump, so a key behind them still ends it.
void PumpForWait() {
  ProcessMessages();
  IO_DeliverAllWaiting();
}
void KeyboardWait() {
  IO_DeliverAllWaiting();
  IO_SetLastKey(0);
  PumpForWait();
  while (CoreHost().pumpEvents && g_Run.running && IO_MessageLastKey() == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PumpForWait();
  }
}
void MouseWait() {
  IO_DeliverAllWaiting();
  IO_SetMessageLastButton(0);
  PumpForWait();
  while (CoreHost().pumpEvents && g_Run.running && IO_MessageLastButton() == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PumpForWait();
  }
}

// ---- joysticks ----

bool ReadStick(int32_t id, platform::JoystickState& s) {
  return platform::GetInputDevices().ReadJoystick(JoystickIndex(id), s);
}

bool JoystickExists(int32_t id) {
  platform::JoystickState s;
  return ReadStick(id, s);
}

// A capability of the stick; 0, false or "" when it reports none.
template <typename R, R (*Field)(const platform::JoystickCaps&)>
R JoystickCapability(int32_t id) {
  platform::JoystickCaps c;
  return platform::GetInputDevices().JoystickCapabilities(JoystickIndex(id), c) ? Field(c) : R{};
}
std::string CapsName(const platform::JoystickCaps& c) { return c.name; }
double CapsAxes(const platform::JoystickCaps& c) { return c.axes; }
double CapsButtons(const platform::JoystickCaps& c) { return c.buttons; }
bool CapsPov(const platform::JoystickCaps& c) { return c.flags != 0; }

// The stick is read only for a button number in range.
BUILTIN_ROUTINE(F_JoystickCheckButton) {
  platform::JoystickState s;
  int b = Num_RoundToInt32(VXGetReal(args, 1));
  SetReal(result, (b >= 1 && b <= 32 && ReadStick(VXGetInt32(args, 0), s) && ((s.buttons >> (b - 1)) & 1)) ? 1 : 0);
}

double AxisValue(uint32_t raw) { return static_cast<double>(raw) / 32767.0 - 1.0; }

template <uint32_t platform::JoystickState::*Axis>
double JoystickAxis(int32_t id) {
  platform::JoystickState s;
  return ReadStick(id, s) ? AxisValue(s.*Axis) : 0;
}

double JoystickPov(int32_t id) {
  platform::JoystickState s;
  return (ReadStick(id, s) && s.pov <= 36000) ? s.pov / 100.0 : -1;
}

int Direction(const platform::JoystickState& s) {
  int row = s.y < 20000 ? 6 : s.y > 44000 ? 0 : 3;
  int column = s.x < 20000 ? 97 : s.x <= 44000 ? 98 : 99;
  return row + column;
}

int32_t JoystickDirection(int32_t id) {
  platform::JoystickState s;
  return ReadStick(id, s) ? Direction(s) : 101;
}

using platform::JoystickState;

// The group in its registration order; the splash and show built-ins carry the flag.
const BuiltinEntry kInteractionGroup[] = {
    Bind<+[](Text caption) { g_AppProcess.splash.caption = caption.text; }>("splash_set_caption", true),
    Bind<+[](bool on) { g_AppProcess.splash.fullscreen = on; }>("splash_set_fullscreen", true),
    Bind<+[](bool on) { g_AppProcess.splash.border = on; }>("splash_set_border", true),
    Bind<+[](int32_t w, int32_t h) {
      g_AppProcess.splash.width = w;
      g_AppProcess.splash.height = h;
    }>("splash_set_size", true),
    Bind<+[](bool on) { g_AppProcess.splash.adapt = on; }>("splash_set_adapt", true),
    Bind<+[](bool on) { g_AppProcess.splash.top = on; }>("splash_set_top", true),
    Bind<+[](int32_t colour) { g_AppProcess.splash.colour = colour; }>("splash_set_color", true),
    Bind<+[](bool on) { g_AppProcess.splash.main = on; }>("splash_set_main", true),
    Bind<+[](double scale) { g_AppProcess.splash.scale = scale; }>("splash_set_scale", true),
    Bind<+[](bool on) { g_AppProcess.splash.cursor = on; }>("splash_set_cursor", true),
    Bind<+[](bool on) { g_AppProcess.splash.interrupt = on; }>("splash_set_interrupt", true),
    Bind<+[](bool on) { g_AppProcess.splash.stopKey = on; }>("splash_set_stop_key", true),
    Bind<+[](bool on) { g_AppProcess.splash.stopMouse = on; }>("splash_set_stop_mouse", true),
    Bind<SplashShow>("splash_show_video", true),
    Bind<SplashShow>("splash_show_image", true),
    Bind<SplashShow>("splash_show_text", true),
    Bind<+[](Text, bool fullscreen, Unread<1>) { Interaction_ShowFile(fullscreen); }>("show_image", true),
    Bind<+[](Text, bool fullscreen, Unread<1>) { Interaction_ShowFile(fullscreen); }>("show_video", true),
    Bind<ShowText>("show_text", true),
    Bind<+[](const RValue& text) { Interaction_ShowMessage(&text); }>("show_message"),
    Bind<+[](const RValue& text) { return Interaction_ShowQuestion(&text); }>("show_question"),
    Bind<ShowMessageAsync>("show_message_async"),
    Bind<ShowQuestionAsync>("show_question_async"),
    Bind<+[](Text text, bool abort) { Console_ReportError(text, abort); }>("show_error"),
    Bind<+[] { Unsupported("show_info(str) not supported\n", true); }>("show_info"),
    Bind<+[](Unread<1>) {
      Unsupported("load_info(str) not supported\n");
      return 0.0;
    }>("load_info"),
    Bind<+[](Unread<1>) { IO_Clear(); }>("highscore_show"),
    Bind<+[](int32_t background) { Highscores().settings.background = background; }>("highscore_set_background"),
    Bind<+[](bool border) { Highscores().settings.border = border; }>("highscore_set_border"),
    Raw("highscore_set_font", F_HighscoreSetFont, 3),
    Bind<HighscoreSetStrings>("highscore_set_strings"),
    Bind<HighscoreSetColors>("highscore_set_colors"),
    Bind<HighscoreShowExt>("highscore_show_ext"),
    Bind<+[] { Highscores().Clear(); }>("highscore_clear"),
    Bind<+[](Text name, int32_t value) { Highscores().Add(name.text, value); }>("highscore_add"),
    Bind<+[] {
      Highscores().Add("DEFAULT", BuiltinVar_Score().score);
      IO_Clear();
    }>("highscore_add_current"),
    Bind<+[](int32_t place) { return Highscores().Value(place); }>("highscore_value"),
    Bind<+[](int32_t place) { return Highscores().Name(place); }>("highscore_name"),
    Bind<+[](NarrowReal x1, NarrowReal y1, NarrowReal x2, NarrowReal y2) { Highscore_Draw(x1, y1, x2, y2); }>(
        "draw_highscore"),
    Bind<+[](Unread<4>) {
      Unsupported("show_message_ext(str,but1,but2,but3) not impleneted\n", true);
      return 1.0;
    }>("show_message_ext"),
    Bind<+[](Unread<1>) { Unsupported("message_background(back) not impleneted\n"); }>("message_background"),
    Bind<+[](Unread<1>) { Unsupported("message_button(spr) not impleneted\n"); }>("message_button"),
    Bind<+[](Unread<1>) { Unsupported("message_alpha(alpha) not impleneted\n"); }>("message_alpha"),
    Bind<+[](Unread<4>) { Unsupported("message_text_font(name,size,color,style) not impleneted\n"); }>(
        "message_text_font"),
    Bind<+[](Unread<4>) { Unsupported("message_button_font(name,size,color,style) not impleneted\n"); }>(
        "message_button_font"),
    Bind<+[](Unread<4>) { Unsupported("message_input_font(name,size,color,style) not impleneted\n"); }>(
        "message_input_font"),
    Bind<+[](Unread<1>) { Unsupported("message_mouse_color(col) not impleneted\n"); }>("message_mouse_color"),
    Bind<+[](Unread<1>) { Unsupported("message_input_color(col) not impleneted\n"); }>("message_input_color"),
    Bind<+[](Unread<2>) { Unsupported("message_position(x,y) not impleneted\n"); }>("message_position"),
    Bind<+[](Unread<2>) { Unsupported("message_size(w,h)not impleneted\n"); }>("message_size"),
    Bind<+[](Unread<2>) { Unsupported("message_caption(show,str) not impleneted\n"); }>("message_caption"),
    Bind<+[](Unread<2>) {
      Unsupported("show_menu(str,default) not implemented.\n", true);
      return 0.0;
    }>("show_menu"),
    Bind<+[](Unread<4>) {
      Unsupported("show_menu_pos(X,Y,str,default) not implemented.\n", true);
      return 0.0;
    }>("show_menu_pos"),
    Bind<GetInteger>("get_integer"),
    Bind<GetStringAsync>("get_integer_async"),
    Bind<GetString>("get_string"),
    Bind<GetStringAsync>("get_string_async"),
    Bind<+[](Text user, Text password) {
      Graphics().life.prepareForDialog();
      return LoginAsync(user.text, password.text);
    }>("get_login_async"),
    Bind<+[](Unread<1>) {
      Unsupported("get_color(def) is not implemented\n", true);
      return 0.0;
    }>("get_color"),
    Raw("get_open_filename", F_GetOpenFilename, 2),
    Raw("get_save_filename", F_GetSaveFilename, 2),
    Raw("get_open_filename_ext", F_GetOpenFilename, 4),
    Raw("get_save_filename_ext", F_GetSaveFilename, 4),
    Bind<+[](Unread<1>) {
      Unsupported("get_directory(dname) not implemented.\n", true);
      return std::string();
    }>("get_directory"),
    Bind<+[](Unread<2>) {
      Unsupported("get_directory_alt(capt,root) not implemented.\n", true);
      return std::string();
    }>("get_directory_alt"),
    Bind<KeyboardGetNumlock>("keyboard_get_numlock"),
    Bind<KeyboardSetNumlock>("keyboard_set_numlock"),
    Bind<+[](double key) { platform::GetInputDevices().PostKey(Num_RoundToInt32(key), true); }>("keyboard_key_press"),
    Bind<+[](double key) { platform::GetInputDevices().PostKey(Num_RoundToInt32(key), false); }>(
        "keyboard_key_release"),
    Bind<IO_SetKeyMap>("keyboard_set_map"),
    Bind<IO_GetKeyMap>("keyboard_get_map"),
    Bind<IO_ResetKeyMap>("keyboard_unset_map"),
    Bind<IO_KeyCheck>("keyboard_check"),
    Bind<AnyKey<IO_KeyPressed>>("keyboard_check_pressed"),
    Bind<AnyKey<IO_KeyReleased>>("keyboard_check_released"),
    Bind<+[](int32_t key) { return platform::GetInputDevices().KeyDownNow(key); }>("keyboard_check_direct"),
    Bind<Mouse_CheckDown>("mouse_check_button"),
    Bind<Mouse_CheckPressed>("mouse_check_button_pressed"),
    Bind<+[](double button) { return Mouse_CheckReleased(Num_RoundToInt32(button)); }>("mouse_check_button_released"),
    Bind<+[] { return IO_WheelUp(0); }>("mouse_wheel_up"),
    Bind<+[] { return IO_WheelDown(0); }>("mouse_wheel_down"),
    Bind<JoystickExists>("joystick_exists"),
    Bind<JoystickDirection>("joystick_direction"),
    Bind<JoystickCapability<std::string, CapsName>>("joystick_name"),
    Bind<JoystickCapability<double, CapsAxes>>("joystick_axes"),
    Bind<JoystickCapability<double, CapsButtons>>("joystick_buttons"),
    Bind<JoystickCapability<bool, CapsPov>>("joystick_has_pov"),
    Raw("joystick_check_button", F_JoystickCheckButton, 2),
    Bind<JoystickAxis<&JoystickState::x>>("joystick_xpos"),
    Bind<JoystickAxis<&JoystickState::y>>("joystick_ypos"),
    Bind<JoystickAxis<&JoystickState::z>>("joystick_zpos"),
    Bind<JoystickAxis<&JoystickState::r>>("joystick_rpos"),
    Bind<JoystickAxis<&JoystickState::u>>("joystick_upos"),
    Bind<JoystickAxis<&JoystickState::v>>("joystick_vpos"),
    Bind<JoystickPov>("joystick_pov"),
    Bind<+[](int32_t key) {
      ProcessMessages();
      IO_KeyClear(key);
    }>("keyboard_clear"),
    Bind<MouseClear>("mouse_clear"),
    Bind<+[] {
      ProcessMessages();
      IO_Clear();
    }>("io_clear"),
    Bind<ProcessMessages>("io_handle"),
    // Registered with no arguments; the call's flag, when it gives one, is stored.
    RawForms("device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0, 1),
    Bind<KeyboardWait>("keyboard_wait"),
    Bind<MouseWait>("mouse_wait"),
    Bind<+[](Unread<1>) {}>("browser_input_capture"),
};

}  // namespace

bool IO_KeyCheck(int key) { return AnyKey<IO_KeyDown>(key); }

template <bool (*Test)(int, int)>
bool ButtonTest(int button) {
  if (button == -1) return Test(1, 0) || Test(2, 0) || Test(3, 0);
  if (button == 0) return !(Test(1, 0) || Test(2, 0) || Test(3, 0));
  return Test(button, 0);
}

bool Mouse_CheckDown(int button) { return ButtonTest<IO_ButtonDown>(button); }
bool Mouse_CheckPressed(int button) { return ButtonTest<IO_ButtonPressed>(button); }
bool Mouse_CheckReleased(int button) { return ButtonTest<IO_ButtonReleased>(button); }

void Highscore_Draw(float x1, float y1, float x2, float y2) {
  const auto draw = Graphics().life.drawText;
  const auto width = Graphics().life.textWidth;
  if (!draw) return;
  int rowHeight = static_cast<int>((y2 - y1) / 10);
  float y = y1;
  for (int place = 1; place <= HighscoreTable::kPlaces; ++place, y += static_cast<float>(rowHeight)) {
    std::string name = Highscores().Name(place);
    char value[16];
    std::snprintf(value, sizeof value, "%d", Highscores().Value(place));
    draw(x1, y, name.c_str());
    float w = width ? width(value) : 0;
    draw(x2 - w, y, value);
  }
}


void Interaction_ShowMessage(const RValue* value) {
  ModalScope modal;
  platform::GetDialogs().Message(Window_GetCaption(), ShownText(value));
  IO_Clear();
}

bool Interaction_ShowQuestion(const RValue* value) {
  ModalScope modal;
  const bool yes = platform::GetDialogs().Question(Dialog_CutText(Window_GetCaption()),
                                                   Dialog_CutText(ShownText(value)));
  g_Console.debug->Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
  IO_Clear();
  return yes;
}

void Interaction_ShowFile(bool fullscreen) {
  g_AppProcess.splash.fullscreen = fullscreen;
  g_AppProcess.splash.main = !fullscreen;
  IO_Clear();
}

void Function_Interaction_Init() {
  Window_SetCaption(kDefaultWindowCaption);
  Joystick_ResetPresence();
  Builtin_Register(kInteractionGroup);
}
