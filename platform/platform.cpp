/*
 * Connects the program to the desktop through SDL: one game window, message boxes, the clipboard,
 * the event queue and orderly termination. SDL's event and video parts are started on first need
 * by EnsureEvents and EnsureVideo, and Shutdown resets their flags. A termination signal only sets
 * g_terminate, which PumpEvents and TerminateRequested report so the main loop can leave by
 * itself. A repeated signal, one during a ModalWait, or an expired grace period ends the process
 * directly.
 */
#include "platform/platform.h"

#include <SDL2/SDL.h>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

#include "platform/message_box.h"

namespace platform {
namespace {

SDL_Window* g_window = nullptr;
bool g_eventsUp = false;
bool g_videoTried = false;
bool g_videoUp = false;

bool EnsureEvents() {
  if (!g_eventsUp) g_eventsUp = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
  return g_eventsUp;
}

// Video is tried once until Shutdown, unlike events, which are retried after a failure. The first
// failure gives SDL's own message, later calls the fixed one.
bool EnsureVideo(std::string* error) {
  if (!g_videoTried) {
    g_videoTried = true;
    g_videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!g_videoUp && error) *error = SDL_GetError();
  } else if (!g_videoUp && error) {
    *error = "no display available";
  }
  return g_videoUp;
}

// The signal handlers use these three, hence the type. g_terminate holds the signal number, 0
// while none has come.
volatile sig_atomic_t g_terminate = 0;
volatile sig_atomic_t g_modal = 0;
volatile sig_atomic_t g_modalChild = 0;
constexpr unsigned kTerminateGraceSeconds = 5;

void EndNow(int sig) {
  // Only a positive id names a single process; kill with 0 would signal the whole process group.
  if (g_modalChild > 0) kill(static_cast<pid_t>(g_modalChild), SIGTERM);
  // _exit may be called from a signal handler, exit may not; no destructors or atexit functions
  // run. SIGTERM (15) gives status 143.
  _exit(128 + sig);
}

void OnTerminate(int sig) {
  if (g_terminate || g_modal) EndNow(sig);
  g_terminate = sig;
  // A program stuck where no events are pumped still ends.
  alarm(kTerminateGraceSeconds);
}

}  // namespace

// The earlier values are kept so that waits can nest: when an inner one ends, the outer one's
// child is again the one EndNow signals.
ModalWait::ModalWait(int childProcess) : m_previous(g_modal), m_previousChild(g_modalChild) {
  g_modalChild = childProcess;
  g_modal = 1;
}
ModalWait::~ModalWait() {
  g_modal = m_previous;
  g_modalChild = m_previousChild;
}

void InstallTerminateHandler() {
  struct sigaction sa {};
  sa.sa_handler = OnTerminate;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
  struct sigaction alarmAction {};
  // After a termination request the exit status names the original signal, not the alarm that
  // enforced it.
  alarmAction.sa_handler = [](int) { EndNow(g_terminate ? static_cast<int>(g_terminate) : SIGALRM); };
  sigemptyset(&alarmAction.sa_mask);
  sigaction(SIGALRM, &alarmAction, nullptr);
  // The display library leaves handlers that are already installed alone.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

bool TerminateRequested() { return g_terminate != 0; }

bool ShowMessageBox(const char* caption, const char* text, MessageBoxKind kind) {
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  if (kind == MessageBoxKind::Warning) flags = SDL_MESSAGEBOX_WARNING;
  if (kind == MessageBoxKind::Error) flags = SDL_MESSAGEBOX_ERROR;
  const SDL_MessageBoxButtonData ok{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                    0, "OK"};
  const SDL_MessageBoxData box{flags, nullptr, caption ? caption : "", text ? text : "", 1, &ok, nullptr};
  int chosen = -1;
  return ShowSdlMessageBox(box, chosen);
}

int ShowButtonBox(const char* caption, const char* text, const MessageBoxButton* buttons, int count) {
  std::vector<SDL_MessageBoxButtonData> data;
  data.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) data.push_back({0, buttons[i].id, buttons[i].text});
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_ERROR;
  box.title = caption ? caption : "";
  box.message = text ? text : "";
  box.numbuttons = count;
  box.buttons = data.data();
  int chosen = -1;
  if (!ShowSdlMessageBox(box, chosen)) return -1;
  // A box closed without a button leaves -1 in chosen. It is translated because -1 from this
  // function means the box could not be shown.
  return chosen == -1 ? kButtonBoxClosed : chosen;
}

bool SetClipboardText(const char* text) {
  if (!EnsureVideo(nullptr)) return false;
  return SDL_SetClipboardText(text ? text : "") == 0;
}

bool ClipboardHasText() { return EnsureVideo(nullptr) && SDL_HasClipboardText() == SDL_TRUE; }

std::string GetClipboardText() {
  if (!EnsureVideo(nullptr)) return {};
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  SDL_free(text);
  return out;
}

bool SetProgramPriority(int level) {
  // Nice values for the seven levels; anything else is normal priority.
  static constexpr int kNice[] = {19, 10, 5, 0, -5, -10, -20};
  // Level -3 picks index 0 (nice 19), level 3 index 6 (nice -20). Raising priority usually needs
  // privileges; without them the result is false.
  const int nice = (level >= -3 && level <= 3) ? kNice[level + 3] : 0;
  return setpriority(PRIO_PROCESS, 0, nice) == 0;
}

bool PumpEvents() {
  // A termination signal stays in force for every later call, whereas an SDL_QUIT is used up by
  // the call that reports it. Other events are discarded.
  if (g_terminate) return true;
  if (!EnsureEvents()) return false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) return true;
  }
  return false;
}

void PostQuit() {
  if (!EnsureEvents()) return;
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

void DrainQuit() {
  if (!EnsureEvents()) return;
  // Pumping first brings pending system events into the queue, so a quit still on its way is
  // flushed too. A termination signal is not withdrawn.
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_QUIT);
}

bool CreateGameWindow(const char* caption, const WindowInfo& info, std::string* error) {
  // A second call keeps the existing window and ignores the new caption and size.
  if (g_window) return true;
  if (!EnsureVideo(error)) return false;
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (info.borderless) flags |= SDL_WINDOW_BORDERLESS;
  g_window = SDL_CreateWindow(caption ? caption : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              info.width > 0 ? info.width : 1, info.height > 0 ? info.height : 1, flags);
  if (!g_window) {
    if (error) *error = SDL_GetError();
    return false;
  }
  return true;
}

void DestroyGameWindow() {
  if (g_window) SDL_DestroyWindow(g_window);
  g_window = nullptr;
}

bool HasGameWindow() { return g_window != nullptr; }

void RaiseGameWindow() {
  if (g_window) SDL_RaiseWindow(g_window);
}

void SetGameWindowCaption(const char* caption) {
  if (g_window) SDL_SetWindowTitle(g_window, caption ? caption : "");
}

// Has to come before the first call that starts video, because SDL picks its driver then.
void UseHeadlessDisplay() { SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy"); }

void Shutdown() {
  DestroyGameWindow();
  SDL_Quit();
  g_eventsUp = g_videoUp = g_videoTried = false;
}

}  // namespace platform
