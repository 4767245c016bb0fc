/*
 * Splits command-line text into arguments, starts programs from an argument vector and hands web
 * addresses or existing files to xdg-open. RunProgram is where a child process is started and
 * collected; OpenWithDesktop calls it without waiting, so its true means that the opener started,
 * not that it succeeded.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace platform {

std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  // any says that an argument has begun, even an empty one: a "" b gives three arguments, the
  // middle one empty, while a run of blanks adds none.
  bool inQuotes = false, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
      current += '"';
      any = true;
      ++i;
    } else if (c == '"') {
      inQuotes = !inQuotes;
      any = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (any) out.push_back(std::move(current));
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) out.push_back(std::move(current));
  return out;
}

bool RunProgram(const std::vector<std::string>& argv, const std::string& folder, bool wait,
                const std::function<void()>& whileWaiting) {
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  // The pointers lead into argv's own strings; the null after them ends the vector.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  auto reap = [pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  };
  if (!wait) {
    std::thread(reap).detach();  // collect the exit status so no zombie stays behind
    return true;
  }
  if (!whileWaiting) {
    reap();
    return true;
  }
  // Poll: has it ended? If not, the caller's work, then 50 ms.
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // 0 means still running; an interrupted call is tried again after the sleep, and any other
    // error ends the loop.
    if (r == pid || (r < 0 && errno != EINTR)) break;
    whileWaiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool OpenWithDesktop(const std::string& target) {
  bool web = target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0;
  struct stat st {};
  // A name starting with a dash is refused because the opener would take it for an option.
  bool local = !web && !target.empty() && target[0] != '-' && stat(target.c_str(), &st) == 0;
  if (!web && !local) return false;
  return RunProgram({"xdg-open", target}, "", false);
}

}  // namespace platform
