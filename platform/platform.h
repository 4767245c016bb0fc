// The small platform layer the runner calls in place of the operating-system
// services it was written against (message boxes, the event pump, the game
// window, the clipboard).
#pragma once

#include <string>

namespace platform {

enum class MessageBoxKind { Info, Warning, Error };

// Starts loading the OpenGL driver's libraries on a thread of their own, once
// a process, so that the window's creation finds them loaded.
void PreloadDriverLibraries();
// Returns once that loading has ended (at once when it never started). A
// message box on X forks the process to show itself, and the child has only
// the forking thread: a lock the loading thread held at that moment (the
// loader's, the allocator's) would stay taken in the child for ever. Every
// message box the process draws itself waits here first.
void WaitForDriverPreload();

// The first call of a program's entry. When the command line is a message
// box's (a copy of the program started to show one), shows that box and ends
// the process; otherwise returns -1, and from then on the program's message
// boxes are shown by such copies of itself (platform/message_box.h says why).
int RunMessageBoxProcess(int argc, char** argv);

// Shows a modal message box with an OK button. Returns false when no display
// is available (the caller has already logged the text elsewhere).
bool ShowMessageBox(const char* caption, const char* text, MessageBoxKind kind);

// A modal message box with several buttons. Returns the id of the button
// chosen, -1 when no box could be shown (no display, or the program is being
// ended), or kButtonBoxClosed when it was closed without a choice (Escape,
// the window's close button).
struct MessageBoxButton {
  int id;
  const char* text;
};
inline constexpr int kButtonBoxClosed = -2;
int ShowButtonBox(const char* caption, const char* text, const MessageBoxButton* buttons, int count);

// Puts a UTF-8 text on the clipboard (an empty text empties it); false when
// there is no display.
bool SetClipboardText(const char* text);
bool ClipboardHasText();
// The clipboard's text as UTF-8; empty when it holds none.
std::string GetClipboardText();

// Process priority by level: -3 idle, -2 lowest, -1 below normal, 0 normal,
// 1 above normal, 2 highest, 3 time-critical. Raising the priority may be
// refused by the system; false then.
bool SetProgramPriority(int level);

// The event queue. It works without a display (quit requests only), so
// headless runs pump it like any other.
// Drains pending events. Returns true when a quit request was taken; events
// after it stay queued.
bool PumpEvents();
// Queues a quit request.
void PostQuit();
// Drops every queued quit request (a stale one must not end the next run).
void DrainQuit();

// The game window. Only one exists at a time.
struct WindowInfo {
  int width = 0;
  int height = 0;
  bool borderless = false;
};
// Creates the game window; false with a reason in *error when there is no
// display or the window cannot be made.
bool CreateGameWindow(const char* caption, const WindowInfo& info, std::string* error);
void DestroyGameWindow();
bool HasGameWindow();
void RaiseGameWindow();
void SetGameWindowCaption(const char* caption);

// Headless runs use a display driver that needs no screen; call before any
// window or message box.
void UseHeadlessDisplay();

// Terminate requests (SIGTERM, SIGINT, SIGHUP). Once installed, a request
// makes the event pumps report a quit, so the game ends the way closing the
// window ends it. The process ends at once when a request arrives while a
// modal box is up, when a second request arrives, or when the program has
// not ended a few seconds after the first. Call before the display starts.
void InstallTerminateHandler();
bool TerminateRequested();

// Marks a blocking wait on the user (a modal box, a dialog program) for the
// terminate handler while the object lives. Constructed after a request, it
// reports one (pending()), and the caller skips the wait. A dialog program
// named by its process id is ended with the runner.
class ModalWait {
 public:
  explicit ModalWait(int childProcess = 0);
  ~ModalWait();
  ModalWait(const ModalWait&) = delete;
  ModalWait& operator=(const ModalWait&) = delete;
  bool pending() const { return TerminateRequested(); }

 private:
  int m_previous;
  int m_previousChild;
};

// Shuts the display and event subsystems down (end of process).
void Shutdown();

}  // namespace platform
