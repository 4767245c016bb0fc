#include "runner/shell/error_report.h"

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <thread>

#include "platform/platform.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/console.h"
#include "runner/input/io.h"
#include "runner/shell/command_line.h"
#include "runner/shell/run_state.h"
#include "runner/shell/shell_lifetime.h"
#include "runner/core/core_host.h"
#include "runner/core/graphics_interface.h"


namespace {


constexpr size_t kMessagePartMax = 32767;
const std::string kHashRule(92, '#');
const std::string kDashRule(92, '-');
const std::string kFormRule(43, '_');

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
  va_end(args);
  return out;
}

// A "ksc_Object..." code name ends in its action number.
void TakeActionNumber(const std::string& name, int32_t* action) {
  if (name.compare(0, 10, "ksc_Object") != 0) return;
  size_t end = name.size();
  size_t start = end;
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  if (start == end) return;
  *action = std::atoi(name.c_str() + start);
}

const char* MouseSubtypeName(int32_t s) {
  static const char* const kLow[] = {"Left Button",    "Right Button",    "Middle Button",  "No Button",
                                     "Left Pressed",   "Right Pressed",   "Middle Pressed", "Left Released",
                                     "Right Released", "Middle Released", "Mouse Enter",    "Mouse Leave"};
  static const char* const kGlob[] = {"Glob Left Button",   "Glob Right Button",   "Glob Middle Button",
                                      "Glob Left Pressed",  "Glob Right Pressed",  "Glob Middle Pressed",
                                      "Glob Left Released", "Glob Right Released", "Glob Middle Released"};
  static const char* const kStick[] = {"Left", "Right", "Up", "Down"};
  static thread_local char buffer[64];
  if (s >= 0 && s <= 11) return kLow[s];
  for (int stick = 1; stick <= 2; ++stick) {
    int base = stick == 1 ? 16 : 31;
    if (s >= base && s < base + 4) {
      std::snprintf(buffer, sizeof buffer, "Joystick %d %s", stick, kStick[s - base]);
      return buffer;
    }
    if (s >= base + 5 && s <= base + 12) {
      std::snprintf(buffer, sizeof buffer, "Joystick %d Button %d", stick, s - base - 4);
      return buffer;
    }
  }
  if (s >= 50 && s <= 58) return kGlob[s - 50];
  if (s == 60) return "Mouse Wheel Up";
  if (s == 61) return "Mouse Wheel Down";
  return nullptr;
}

const char* OtherSubtypeName(int32_t s) {
  static const char* const kLow[] = {"Outside Room", "Intersect Boundary", "Game Start",    "Game End",
                                     "Room Start",   "Room End",           "No More Lives", "Animation End",
                                     "End Of Path",  "No More Health"};
  static thread_local char buffer[64];
  if (s >= 0 && s <= 9) return kLow[s];
  if (s >= 10 && s <= 25) {
    std::snprintf(buffer, sizeof buffer, "User Defined %d", s - 10);
    return buffer;
  }
  if (s == 30) return "Close Button";
  if (s >= 40 && s <= 47) {
    std::snprintf(buffer, sizeof buffer, "Outside View %d", s - 40);
    return buffer;
  }
  if (s >= 50 && s <= 57) {
    std::snprintf(buffer, sizeof buffer, "Boundary View %d", s - 50);
    return buffer;
  }
  if (s == 58) return "Animation Update";
  return nullptr;
}

const char* AsyncSubtypeName(int32_t s) {
  switch (s) {
    case 60: return "Image Loaded";
    case 61: return "Sound Loaded";
    case 62: return "HTTP";
    case 63: return "Dialog";
    case 66: return "IAP";
    case 67: return "Cloud";
    case 68: return "Networking";
    case 69: return "Steam";
    case 70: return "Social";
    case 71: return "Push";
    case 72: return "Save-Load";
    case 73: return "Audio Recording";
    case 74: return "Audio Playback";
    case 75: return "System Event";
    default: return nullptr;
  }
}

const char* OrUnknown(const char* name) { return name ? name : "<unknown>"; }

}  // namespace

void Error_SetFormBox(ErrorFormBoxFn fn) { g_ShellProcess.formBox = fn; }

// The form on the platform's message box: Copy and Clear do not close it, so
// it is shown again after them. The form has no close box: a box closed
// without a choice (Escape, the window's close button) is shown again, so
// only Abort or Ignore ends it.
int ErrorForm_Run(const std::string& text, bool canIgnore) {
  constexpr int kAbort = 1, kIgnore = 0, kCopy = 1063, kClear = 1064;
  const ErrorFormBoxFn show = g_ShellProcess.formBox ? g_ShellProcess.formBox : platform::ShowButtonBox;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ProcessMessages();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ProcessMessages();
  std::string held = text;
  bool haveText = true;
  for (;;) {
    platform::MessageBoxButton buttons[4];
    int n = 0;
    buttons[n++] = {kAbort, "Abort"};
    if (canIgnore) buttons[n++] = {kIgnore, "Ignore"};
    buttons[n++] = {kCopy, "Copy"};
    buttons[n++] = {kClear, "Clear"};
    int chosen = show("Code Error", held.c_str(), buttons, n);
    // No display to show the form on: nobody can choose, so an error that may
    // be ignored is ignored and a fatal one aborts; the reporter logs the text
    // once the form returns.
    if (chosen == -1) return canIgnore ? 0 : 1;
    if (chosen == kAbort) return 1;
    if (chosen == kIgnore) return 0;
    if (chosen == kCopy && haveText) platform::SetClipboardText(held.c_str());
    if (chosen == kClear) {
      held.clear();
      haveText = false;
    }
  }
}

void Error_SetAbortOnEveryError(bool on) { g_ShellProcess.abortOnEveryError = on; }
void Error_SetFormRunner(ErrorFormRunnerFn fn) { g_ShellProcess.formRunner = fn; }
bool Error_Aborting() { return g_ShellProcess.aborting; }
void Error_ClearAborting() { g_ShellProcess.aborting = false; }
const std::string& Error_LastText() { return g_ShellProcess.lastText; }

std::string KeyName_Get(int32_t k) {
  switch (k) {
    case 0: return "<no key>";
    case 1: return "<any key>";
    case 8: return "<Backspace>";
    case 9: return "<Tab>";
    case 13: return "<Enter>";
    case 16: return "<Shift>";
    case 17: return "<Ctrl>";
    case 18: return "<Alt>";
    case 27: return "<Escape>";
    case 32: return "<Space>";
    case 33: return "<Page Up>";
    case 34: return "<Page Down>";
    case 35: return "<End>";
    case 36: return "<Home>";
    case 37: return "<Left>";
    case 38: return "<Up>";
    case 39: return "<Right>";
    case 40: return "<Down>";
    case 45: return "<Insert>";
    case 46: return "<Delete>";
    case 106: return "Keypad *";
    case 107: return "Keypad +";
    case 109: return "Keypad -";
    case 110: return "Keypad .";
    case 111: return "Keypad /";
    default: break;
  }
  if ((k >= 48 && k <= 57) || (k >= 65 && k <= 90)) return Format("%c-key", static_cast<char>(k));
  if (k >= 96 && k <= 105) return Format("Keypad-%d", k - 96);
  if (k >= 112 && k <= 123) return Format("F%d", k - 111);
  return "<unknown>";
}

std::string EventName_Get(int32_t type, int32_t subtype) {
  switch (type) {
    case 0: return "Create Event";
    case 1: return "Destroy Event";
    case 2: return Format("Alarm Event for alarm %d", subtype);
    case 3: return Format(" Step Event%d", subtype);
    case 5: return Format("Keyboard Event for %s Key", KeyName_Get(subtype).c_str());
    case 6: return Format("Mouse Event for %s", OrUnknown(MouseSubtypeName(subtype)));
    case 7:
      if (subtype >= 60) return Format("Async Event: %s", OrUnknown(AsyncSubtypeName(subtype)));
      return Format("Other Event: %s", OrUnknown(OtherSubtypeName(subtype)));
    case 8: return "Draw Event";
    case 9: return Format("Key Press Event for %s Key", KeyName_Get(subtype).c_str());
    case 10: return Format("Key Release Event for %s Key", KeyName_Get(subtype).c_str());
    default: return "<Unknown Event>";
  }
}


std::string Error_ComposeText(const char* message, bool abort) {
  if (!message) message = "";
  ErrorEvent ev;
  const ErrorEventSourceFn running = CoreHost().runningEvent;
  bool haveEvent = g_ShellProcess.shaderContext ? (ev = *g_ShellProcess.shaderContext, true) : running && running(&ev);
  if (!haveEvent) ev.type = -2;  // nothing running: an unknown event
  const char* prefix = abort ? "FATAL " : "";
  int32_t action = ev.actionIndex + 1;

  std::vector<ErrorStackFrame> frames;
  const auto stack = Interpreter().errorStack;
  bool interpreted = stack && stack(&frames) && !frames.empty();
  std::string frameText;
  if (interpreted) {
    TakeActionNumber(frames[0].name, &action);
    frameText = Format("%s\nstack frame is\n%s (line %d)\n", kDashRule.c_str(), frames[0].name.c_str(), frames[0].line);
    for (size_t i = 1; i < frames.size(); ++i) {
      const ErrorStackFrame& f = frames[i];
      if (f.hasCode) {
        TakeActionNumber(f.name, &action);
        frameText += Format("called from - %s (line %d) - %s\n", f.name.c_str(), f.line, f.source.c_str());
      } else {
        frameText += f.name;
        frameText += '\n';
      }
    }
  }

  std::string part;
  if (ev.type == -1) {
    const char* header = ev.fragmentShader ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                           : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
    part = Format("%s%s\n\n\n%s\n", header, ev.shaderName.c_str(), message);
  } else if (ev.type == 100000) {
    part = Format("%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", prefix, action,
                  ev.timelineTime, ev.timelineName.c_str(), message);
  } else {
    const std::string eventName = ev.type == 4 ? Format("Collision Event with %s", ev.otherObjectName.c_str())
                                               : EventName_Get(ev.type, ev.number);
    part = Format("%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix, action, eventName.c_str(),
                  ev.objectName.c_str(), message);
  }
  if (part.size() > kMessagePartMax) part.resize(kMessagePartMax);

  std::string text = kHashRule;
  text += '\n';
  text += part;
  text += '\n';
  if (interpreted) {
    const ErrorStackFrame& f = frames[0];
    text += f.hasCode ? Format(" at %s (line %d) - %s\n", f.name.c_str(), f.line, f.source.c_str())
                      : Format("at %s\n", f.name.c_str());
  }
  text += kHashRule;
  text += '\n';
  text += frameText;
  return text;
}

void Error_Show_Action(const char* message, bool abort) {
  if (g_ShellProcess.aborting) return;
  Error_Show(Error_ComposeText(message, abort).c_str(), abort);
}

void Error_Show_ShaderAction(const char* shaderName, bool fragment, const char* message, bool abort) {
  ErrorEvent ev;
  ev.type = -1;
  ev.fragmentShader = fragment;
  ev.shaderName = shaderName ? shaderName : "";
  g_ShellProcess.shaderContext = &ev;
  Error_Show_Action(message, abort);
  g_ShellProcess.shaderContext = nullptr;
}

std::string Error_Reflow(const char* text) {
  std::string out = "\r\n";
  out += kFormRule;
  out += "\r\n";
  if (!text) return out;
  std::string line;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (c == '\r' || c == '\n') {
      out += line;
      out += "\r\n";
      line.clear();
      if (p[1] == '\r' || p[1] == '\n') ++p;
    } else if (c == '\t') {
      line.append(7, ' ');
    } else {
      line.push_back(c);
    }
  }
  out += line;
  return out;
}

bool Error_ShowDialog(const char* text, bool canIgnore) {
  Graphics().life.prepareForDialog();
  std::string shown = Error_Reflow(text);
  const auto debugger = Interpreter().debuggerTakeError;
  if (debugger && debugger(shown)) return false;
  ErrorFormRunnerFn run = g_ShellProcess.formRunner ? g_ShellProcess.formRunner : ErrorForm_Run;
  return run(shown, canIgnore) == 1;
}

void Error_Show(const char* text, bool abort) {
  if (g_ShellProcess.aborting) return;
  if (!text) text = "";
  if (g_ShellProcess.abortOnEveryError) abort = true;
  if (!g_Options.noErrorForm) {
    Graphics().life.prepareForDialog();
    if (g_Options.showErrorForm) {
      if (!abort) {
        abort = Error_ShowDialog(text, true);
      } else {
        Error_ShowDialog(text, false);
      }
    }
  }
  // Keys held while the form was up must not carry over into the game.
  IO_Clear();
  g_ShellProcess.lastText = text;
  if (!g_ErrorState.suppress) g_Console.output->Output("ERROR!!! :: %s\n", text);
  // error_last and error_occurred read what was reported.
  BuiltinVar_RecordError(text);
  g_ErrorState.reported = true;
  if (abort) {
    g_ShellProcess.aborting = true;
    g_Run.newRoom = kNewRoomQuit;
    Runner_PostQuit();
  }
}
