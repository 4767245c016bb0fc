/*
 * Provides the default joystick, keyboard and dialog services on top of SDL and the zenity
 * program. Callers reach them through two pointers that can be swapped for other implementations
 * and that return to the built-in objects when given null. Joystick calls share one opener that
 * starts SDL's joystick support on demand and keeps up to two handles. Posted keys wait in a
 * locked queue until they are taken all at once. Messages and questions use SDL boxes, while text
 * entry, login and file choice run zenity as a child process and read its output. In headless mode
 * every dialog returns at once without an answer.
 */
#include "platform/devices.h"

#include <SDL2/SDL.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/keys.h"
#include "platform/message_box.h"
#include "platform/platform.h"

namespace platform {
namespace {

std::mutex g_keyMutex;
std::vector<SyntheticKey> g_syntheticKeys;
bool g_dialogsHeadless = false;

// Shifts the signed range to start at zero: -32768 gives 0, 0 gives 32768 and 32767 gives 65535.
uint32_t AxisToClassic(int16_t value) { return static_cast<uint32_t>(static_cast<int32_t>(value) + 32768); }

// Directions are hundredths of a degree clockwise from up, so right is 9000. A centred hat gives
// 65535.
uint32_t HatToPov(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 65535;
  }
}

class SdlInputDevices : public InputDevices {
 public:
  bool ReadJoystick(int index, JoystickState& out) override {
    SDL_Joystick* j = Open(index);
    if (!j) return false;
    SDL_JoystickUpdate();
    std::array<uint32_t*, 6> axes{&out.x, &out.y, &out.z, &out.r, &out.u, &out.v};
    int count = SDL_JoystickNumAxes(j);
    // The pointer array fixes which field each SDL axis number fills. An axis the stick lacks
    // reads 32767, about the middle, so it does not look pushed to one side.
    for (int a = 0; a < 6; ++a) *axes[a] = a < count ? AxisToClassic(SDL_JoystickGetAxis(j, a)) : 32767;
    out.buttons = 0;
    int buttons = SDL_JoystickNumButtons(j);
    // Each button takes one bit of a 32-bit mask, button 3 being the value 8, so buttons from 32
    // on are left out.
    for (int b = 0; b < buttons && b < 32; ++b)
      if (SDL_JoystickGetButton(j, b)) out.buttons |= 1u << b;
    out.pov = SDL_JoystickNumHats(j) > 0 ? HatToPov(SDL_JoystickGetHat(j, 0)) : 65535;
    return true;
  }

  bool JoystickCapabilities(int index, JoystickCaps& out) override {
    SDL_Joystick* j = Open(index);
    if (!j) return false;
    const char* name = SDL_JoystickName(j);
    // SDL may return null for the name, and a std::string must not be built from null.
    out.name = name ? name : "";
    out.axes = SDL_JoystickNumAxes(j);
    out.buttons = SDL_JoystickNumButtons(j);
    // A stick with three axes and a hat gives 0x11; one with two axes and no hat gives 0.
    out.flags = (out.axes > 2 ? 1u : 0u) | (SDL_JoystickNumHats(j) > 0 ? 0x10u : 0u);
    return true;
  }

  bool NumLockOn() override { return (SDL_GetModState() & KMOD_NUM) != 0; }

  void PostKey(int keyCode, bool down) override {
    std::lock_guard<std::mutex> lock(g_keyMutex);
    g_syntheticKeys.push_back({keyCode, down});
  }

  bool KeyDownNow(int keyCode) override {
    int n = 0;
    const Uint8* state = SDL_GetKeyboardState(&n);
    auto check = [&](int key) {
      int s = ScancodeFromKeyCode(key);
      // A code without a usable scancode counts as not pressed, and the bound keeps the index
      // inside SDL's array.
      return state && s > 0 && s < n && state[s];
    };
    // 16, 17 and 18 are shift, control and alt without a side, so either the left or the right key
    // will do.
    if (keyCode == 16) return check(160) || check(161);
    if (keyCode == 17) return check(162) || check(163);
    if (keyCode == 18) return check(164) || check(165);
    return check(keyCode);
  }

 private:
  SDL_Joystick* Open(int index) {
    if (index < 0 || index > 1) return nullptr;
    // A failed start is not remembered, so the next call tries again.
    if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return nullptr;
    // An unplugged stick's handle is closed and its slot cleared, so that a stick plugged in later
    // can be opened in the same slot.
    if (m_sticks[index] && !SDL_JoystickGetAttached(m_sticks[index])) {
      SDL_JoystickClose(m_sticks[index]);
      m_sticks[index] = nullptr;
    }
    if (!m_sticks[index] && index < SDL_NumJoysticks()) m_sticks[index] = SDL_JoystickOpen(index);
    return m_sticks[index];
  }
  std::array<SDL_Joystick*, 2> m_sticks{};
};

// Runs zenity with an argument vector; its standard output is the answer.
// Returns the exit status (0 confirmed), -1 when zenity could not run.
int RunZenity(const std::vector<std::string>& args, std::string& out) {
  // The child of a fork may only call what is safe after one (a lock another
  // thread held at the fork stays taken there): its argument vector is built
  // before it.
  std::vector<char*> argv;
  // The array holds pointers into args, so args must stay unchanged until the child has started
  // zenity. The casts only satisfy execvp's signature.
  argv.push_back(const_cast<char*>("zenity"));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return -1;
  }
  if (pid == 0) {
    // The child's standard output becomes the pipe. Both original ends can then be closed, as the
    // duplicate stays open.
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execvp("zenity", argv.data());
    // Reached only if execvp failed. _exit avoids running the parent's exit handlers and flushing
    // its buffers a second time in the child; the parent turns 127 into -1.
    _exit(127);
  }
  // While the parent held its own write end, the read loop below would never see the end of the
  // output.
  close(pipeFds[1]);
  ModalWait modal(pid);
  // Ending a child that is still pending closes its end of the pipe, which lets the read below
  // finish.
  if (modal.pending()) kill(pid, SIGTERM);
  out.clear();
  char buf[4096];
  ssize_t n;
  // A read interrupted by a signal is tried again; 0 means that the output has ended.
  while ((n = read(pipeFds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) out.append(buf, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  // Collects the child so that it does not remain as a zombie, and retries when a signal
  // interrupts the wait.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!out.empty() && out.back() == '\n') out.pop_back();
  // A child ended by a signal has no exit status and is reported like one that could not run.
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}

bool ZenityAvailable() {
  // PATH is searched once and the result kept, while the display variables are looked up again on
  // each call that finds zenity present.
  static const bool available = [] {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "";
    size_t start = 0;
    while (start <= p.size()) {
      size_t end = p.find(':', start);
      if (end == std::string::npos) end = p.size();
      std::string candidate = p.substr(start, end - start) + "/zenity";
      if (access(candidate.c_str(), X_OK) == 0) return true;
      start = end + 1;
    }
    return false;
  }();
  return available && (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"));
}

std::vector<std::string> FileFilters(const std::string& filter) {
  // "Text files|*.txt|All|*.*" -> "--file-filter=Text files | *.txt" ...
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= filter.size()) {
    size_t end = filter.find('|', start);
    if (end == std::string::npos) end = filter.size();
    parts.push_back(filter.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::string> args;
  // Parts are taken in pairs of name and patterns, and a last name without patterns is dropped.
  // "Images|*.png;*.bmp" becomes "--file-filter=Images | *.png *.bmp", and an empty filter gives
  // no arguments.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns = parts[i + 1];
    for (char& c : patterns)
      if (c == ';') c = ' ';
    args.push_back("--file-filter=" + parts[i] + " | " + patterns);
  }
  return args;
}

// The runner breaks shown lines with CR; desktop dialogs want LF.
std::string Lines(std::string text) {
  for (char& c : text)
    if (c == '\r') c = '\n';
  return text;
}

class DesktopDialogs : public Dialogs {
 public:
  void Message(const std::string& caption, const std::string& text) override {
    if (g_dialogsHeadless) return;
    const SDL_MessageBoxButtonData ok{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                      0, "OK"};
    const std::string shown = Lines(text);
    const SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION, nullptr, caption.c_str(), shown.c_str(), 1, &ok, nullptr};
    int chosen = -1;
    ShowSdlMessageBox(data, chosen);
  }

  bool Question(const std::string& caption, const std::string& text) override {
    if (g_dialogsHeadless) return false;
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
    };
    std::string shown = Lines(text);
    SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION, nullptr, caption.c_str(), shown.c_str(), 2, buttons, nullptr};
    // Starts as No, so a box that could not be shown or was closed without a choice is not taken
    // as consent.
    int chosen = 0;
    return ShowSdlMessageBox(data, chosen) && chosen == 1;
  }

  bool Input(const std::string& caption, const std::string& prompt, const std::string& def, std::string& out) override {
    if (g_dialogsHeadless || !ZenityAvailable()) return false;
    // Once zenity has started, out is overwritten even if the user cancels, so callers should use
    // it only when this returns true.
    return RunZenity({"--entry", "--title=" + caption, "--text=" + Lines(prompt), "--entry-text=" + def}, out) == 0;
  }

  bool Login(const std::string& caption, const std::string& userDefault, std::string& user,
             std::string& password) override {
    if (g_dialogsHeadless || !ZenityAvailable()) return false;
    std::string answer;
    (void)userDefault;
    if (RunZenity({"--password", "--username", "--title=" + caption}, answer) != 0) return false;
    // zenity prints the name and password joined by a bar. Splitting at the first one keeps any
    // later bars in the password, and a cancelled dialog has already returned with both outputs
    // untouched.
    size_t bar = answer.find('|');
    user = answer.substr(0, bar);
    password = bar == std::string::npos ? std::string() : answer.substr(bar + 1);
    return true;
  }

  bool OpenFile(const std::string& filter, const std::string& name, const std::string& dir, const std::string& title,
                std::string& out) override {
    return File(false, filter, name, dir, title, out);
  }

  bool SaveFile(const std::string& filter, const std::string& name, const std::string& dir, const std::string& title,
                std::string& out) override {
    return File(true, filter, name, dir, title, out);
  }

 private:
  static bool File(bool save, const std::string& filter, const std::string& name, const std::string& dir,
                   const std::string& title, std::string& out) {
    if (g_dialogsHeadless || !ZenityAvailable()) return false;
    std::vector<std::string> args{"--file-selection"};
    if (save) {
      args.emplace_back("--save");
      args.emplace_back("--confirm-overwrite");
    }
    if (!title.empty()) args.push_back("--title=" + title);
    // With a folder but no name, the path ends in a slash, so the dialog opens in that folder with
    // nothing selected.
    std::string start = dir.empty() ? name : dir + "/" + name;
    if (!start.empty()) args.push_back("--filename=" + start);
    for (auto& f : FileFilters(filter)) args.push_back(std::move(f));
    // A confirmed dialog that returned no path counts as cancelled.
    return RunZenity(args, out) == 0 && !out.empty();
  }
};

SdlInputDevices g_defaultDevices;
DesktopDialogs g_defaultDialogs;
InputDevices* g_devices = &g_defaultDevices;
Dialogs* g_dialogs = &g_defaultDialogs;

}  // namespace

std::vector<SyntheticKey> TakeSyntheticKeys() {
  std::lock_guard<std::mutex> lock(g_keyMutex);
  std::vector<SyntheticKey> keys;
  // Swapping under the lock hands over the keys in posting order and leaves the queue empty, so
  // each key is delivered once.
  keys.swap(g_syntheticKeys);
  return keys;
}

InputDevices& GetInputDevices() { return *g_devices; }
// Only the pointer is kept, so the caller must keep the object alive until another one, or null,
// is set.
void SetInputDevices(InputDevices* devices) { g_devices = devices ? devices : &g_defaultDevices; }
Dialogs& GetDialogs() { return *g_dialogs; }
void SetDialogs(Dialogs* dialogs) { g_dialogs = dialogs ? dialogs : &g_defaultDialogs; }
void SetDialogsHeadless(bool headless) { g_dialogsHeadless = headless; }

}  // namespace platform
