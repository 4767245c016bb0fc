#include "platform/message_box.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform {
namespace {

// The first argument of a copy that shows one box: then the box's flags,
// title and message, and the flags, id and text of each of its buttons.
constexpr const char* kBoxSwitch = "--velmorant-message-box";

// The program's own file once its entry lets copies of it draw the boxes.
std::string g_self;

bool ShowHere(const SDL_MessageBoxData& box, int& chosen) {
  WaitForDriverPreload();
  return SDL_ShowMessageBox(&box, &chosen) == 0;
}

bool ReadInt(const char* text, int& out) {
  const std::string_view s(text);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc{} && end == s.data() + s.size();
}

bool ShowInCopy(const SDL_MessageBoxData& box, int& chosen) {
  std::vector<std::string> words = {g_self, kBoxSwitch, std::to_string(box.flags), box.title ? box.title : "",
                                    box.message ? box.message : ""};
  for (int i = 0; i < box.numbuttons; ++i) {
    const SDL_MessageBoxButtonData& b = box.buttons[i];
    words.push_back(std::to_string(b.flags));
    words.push_back(std::to_string(b.buttonid));
    words.emplace_back(b.text ? b.text : "");
  }
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int answer[2];
  if (pipe2(answer, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, answer[1], STDOUT_FILENO);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, g_self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(answer[1]);
  if (rc != 0) {
    close(answer[0]);
    return false;
  }
  ModalWait modal(pid);
  if (modal.pending()) kill(pid, SIGTERM);
  std::string out;
  char buf[64];
  ssize_t n;
  while ((n = read(answer[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0 && out.size() < 64) out.append(buf, static_cast<size_t>(n));
  close(answer[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return ReadInt(out.c_str(), chosen);
}

}  // namespace

bool ShowSdlMessageBox(const SDL_MessageBoxData& box, int& chosen) {
  chosen = -1;
  ModalWait modal;
  if (modal.pending()) return false;
  return g_self.empty() ? ShowHere(box, chosen) : ShowInCopy(box, chosen);
}

int RunMessageBoxProcess(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], kBoxSwitch) != 0) {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    if (n > 0 && n < static_cast<ssize_t>(sizeof path)) g_self.assign(path, static_cast<size_t>(n));
    return -1;
  }
  int flags = 0;
  if (argc < 5 || (argc - 5) % 3 != 0 || !ReadInt(argv[2], flags)) {
    std::fprintf(stderr, "%s: a message box needs its flags, title, message and buttons\n", kBoxSwitch);
    return 2;
  }
  // A box whose program has ended (killed, so it could not close it) goes too.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (int i = 5; i < argc; i += 3) {
    int buttonFlags = 0, id = 0;
    if (!ReadInt(argv[i], buttonFlags) || !ReadInt(argv[i + 1], id)) {
      std::fprintf(stderr, "%s: button %d: flags and id must be numbers\n", kBoxSwitch, (i - 5) / 3 + 1);
      return 2;
    }
    buttons.push_back({static_cast<Uint32>(buttonFlags), id, argv[i + 2]});
  }
  const SDL_MessageBoxData box{static_cast<Uint32>(flags),       nullptr,        argv[3], argv[4],
                               static_cast<int>(buttons.size()), buttons.data(), nullptr};
  int chosen = -1;
  const bool shown = SDL_ShowMessageBox(&box, &chosen) == 0;
  if (shown) std::printf("%d\n", chosen);
  std::fflush(stdout);
  // The copy ends here, without the exit handlers: it has nothing to save,
  // and the display library keeps state it never frees.
  std::_Exit(shown ? 0 : 1);
}

}  // namespace platform
