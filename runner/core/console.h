// The two process-wide consoles, the in-memory error console and the one path
// by which runtime errors are raised.
#pragma once

#include <cstdint>
#include <string>

class tagIConsole {
 public:
  virtual ~tagIConsole() = default;
  virtual bool Unused(int, int) { return true; }
  virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// A line is formatted into a buffer of this size (longer text is cut to
// kConsoleLineMax - 1 bytes).
inline constexpr int kConsoleLineMax = 4096;

class TConsole : public tagIConsole {
 public:
  explicit TConsole(uint8_t fileSelector) : m_fileSelector(fileSelector) {}
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

 private:
  uint8_t m_fileSelector;  // 1 debug console (-debugoutput), 0 output console (-output)
};

// Collects formatted text in memory (assembling an error text).
class TErrStreamConsole : public tagIConsole {
 public:
  TErrStreamConsole();
  ~TErrStreamConsole() override;
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  const char* Text() const { return m_text; }
  uint32_t Capacity() const { return m_capacity; }

 private:
  uint32_t m_capacity;
  char* m_text;
};

// Settings the runner shell fills from the command line.
struct ConsoleSettings {
  bool headless = false;                  // -headless: nothing to standard output
  const char* outputFile = nullptr;       // -output <file>
  const char* debugOutputFile = nullptr;  // -debugoutput <file>
};

// The process's two consoles and their settings.
struct ConsoleState {
  tagIConsole* debug = nullptr;   // diagnostics (-debugoutput)
  tagIConsole* output = nullptr;  // the game's output (-output)
  ConsoleSettings settings;
};
extern ConsoleState g_Console;

// A failure that stops the game from starting (no package, an unreadable or
// malformed one, no save folder, no window): written to the output console
// and, when that echoes nothing (-headless), to standard error, so a run that
// fails always says why.
void Console_StartupFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A message for the player in a message box titled with the window caption
// (Graphics().device.showMessage); without one, the debug console and, unless
// -headless, a plain message box.
void Console_ShowMessage(const char* text);
// A plain message box with an OK button and no owner window, titled
// `caption`; the text also goes to the debug console, and only there with
// -headless.
void Console_MessageBox(const char* caption, const char* text);

// Process-wide error state.
struct RuntimeErrorState {
  // Runtime errors are not shown: the failure is only remembered.
  bool suppress = false;
  bool failed = false;  // set when an error was suppressed or captured
  // A caller reports the errors of the code it runs itself: a runtime error
  // stops the run, raises `failed` and leaves its text in `capturedText` (the
  // first one's, when more follow).
  bool capture = false;
  std::string capturedText;
  // This process runs a game started from another: a fatal error ends the
  // game (which returns to its parent), not the process.
  bool childGame = false;
  // An error has been reported through the error reporter.
  bool reported = false;
};
extern RuntimeErrorState g_ErrorState;

// The error reporter, the end of a child game and the process exit of a fatal
// error come from the program (CoreHost(), core_host.h).
using ErrorShowActionFn = void (*)(const char* text, bool fatal);
using GameEndFn = void (*)();
using ProcessExitFn = void (*)(int code);
// Every console line also goes to the remote-debugger link
// (Interpreter().debuggerCapture), which keeps it while capture is on.

// Raises a runtime error (printf-style, at most 1023 bytes). Fatal to the game:
// after the error form the process ends with exit code 1, or a child game ends.
// While g_ErrorState.capture is set it is captured instead (below).
void VXError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Keeps a runtime error for the caller that set g_ErrorState.capture: the
// first text since `failed` was cleared, with `failed` raised.
void Console_CaptureError(const char* text);

// Reports a runtime error through the installed error reporter
// (Error_Show_Action) without ending the process here; `abort` asks the
// reporter to end the game after the current step. Without a reporter the
// text is logged on the output console.
void Console_ReportError(const char* text, bool abort);
