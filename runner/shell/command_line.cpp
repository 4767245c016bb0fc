#include "runner/shell/command_line.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "runner/core/console.h"
#include "runner/core/memory.h"
#include "runner/files/paths.h"
#include "runner/shell/services/physics.h"
#include "runner/shell/shell_lifetime.h"

RunnerOptions g_Options;

namespace {


constexpr std::string_view kPlayerPrefix = "kwplayer:";
constexpr std::string_view kPlayerUrlPrefix = "kwplayer://";

// The integer value of an option's argument: leading digits as strtol reads
// them, 0 when there are none, held to the 32-bit range.
int32_t IntegerValue(const std::string& text) {
  errno = 0;
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// "-screenshot FRAME:FILE": a frame number of 1 or more, a colon and a file
// name. Anything else is reported and left out: the run goes on without it.
void AddScreenshot(RunnerOptions& o, const std::string& argument) {
  const size_t colon = argument.find(':');
  char* end = nullptr;
  errno = 0;
  const long long frame = colon == std::string::npos ? 0 : std::strtoll(argument.c_str(), &end, 10);
  if (colon == std::string::npos || end != argument.c_str() + colon || errno || frame < 1 ||
      colon + 1 == argument.size()) {
    std::fprintf(stderr, "-screenshot needs FRAME:FILE (a frame of 1 or more), not '%s'\n", argument.c_str());
    return;
  }
  o.screenshots.push_back({frame, argument.substr(colon + 1)});
}

// "-screenshoton HOLD:DELAY:FILE": a hold's frame and a delay, each 0 or
// more and followed by a colon, and the file name. Anything else is reported
// and left out, as a malformed -screenshot is.
void AddLineScreenshot(RunnerOptions& o, const std::string& argument) {
  long long numbers[2] = {-1, -1};
  size_t at = 0;
  for (long long& n : numbers) {
    const size_t colon = argument.find(':', at);
    char* end = nullptr;
    errno = 0;
    if (colon == std::string::npos || colon == at) break;
    n = std::strtoll(argument.c_str() + at, &end, 10);
    if (end != argument.c_str() + colon || errno || n < 0) {
      n = -1;
      break;
    }
    at = colon + 1;
  }
  if (numbers[0] < 0 || numbers[1] < 0 || at >= argument.size()) {
    std::fprintf(stderr, "-screenshoton needs HOLD:DELAY:FILE (a hold's frame and a delay of 0 or more), not '%s'\n",
                 argument.c_str());
    return;
  }
  o.lineScreenshots.push_back({numbers[0], numbers[1], argument.substr(at)});
}

// "-playbackuntil FRAME:PATTERN": a frame number of 0 or more, a colon and
// the pattern. A malformed one is kept as a hold that is never met, so the
// playback stops there instead of running ahead of the game.
void AddPlaybackHold(RunnerOptions& o, const std::string& argument) {
  const size_t colon = argument.find(':');
  char* end = nullptr;
  errno = 0;
  const long long frame = colon == std::string::npos ? -1 : std::strtoll(argument.c_str(), &end, 10);
  if (colon == std::string::npos || end != argument.c_str() + colon || errno || frame < 0) {
    std::fprintf(stderr, "-playbackuntil needs FRAME:PATTERN (a frame of 0 or more), not '%s'\n", argument.c_str());
    o.playbackHolds.push_back({0, ""});
    return;
  }
  o.playbackHolds.push_back({frame, argument.substr(colon + 1)});
}

}  // namespace

const std::vector<std::string>& CommandLine_Parameters() { return g_ShellProcess.parameters; }
int CommandLine_ParameterCount() { return static_cast<int>(g_ShellProcess.parameters.size()); }
std::string CommandLine_ParameterString(int n) {
  if (n < 0 || n >= CommandLine_ParameterCount()) return {};
  return g_ShellProcess.parameters[static_cast<size_t>(n)];
}

size_t CommandLine_NextToken(std::string_view line, size_t position, std::string* token, bool* found) {
  token->clear();
  *found = false;
  while (position < line.size() && static_cast<unsigned char>(line[position]) < 33) ++position;
  if (position >= line.size()) return position;
  *found = true;
  bool quoted = false;
  for (; position < line.size(); ++position) {
    unsigned char c = static_cast<unsigned char>(line[position]);
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c < 33 && !quoted) break;
    token->push_back(static_cast<char>(c));
  }
  return position;
}

std::vector<std::string> CommandLine_Tokenize(std::string_view line) {
  std::vector<std::string> tokens;
  std::string token;
  bool found = false;
  size_t pos = 0;
  for (;;) {
    pos = CommandLine_NextToken(line, pos, &token, &found);
    if (!found) break;
    tokens.push_back(token);
  }
  return tokens;
}

void CommandLine_Parse(const std::vector<std::string>& tokens) {
  RunnerOptions& o = g_Options;
  // The flags each parse starts again from; the others (-trace, -noerrors,
  // -steam, -headless ...) hold for the process once given.
  o.debugMode = false;
  o.externalCallsOff = false;
  o.recording = false;
  o.playback = false;
  o.audioOff = false;
  o.forceWindow = false;
  o.overlayFlags = 0;
  o.newCodeExecution = true;
  o.screenshots.clear();
  o.lineScreenshots.clear();
  o.screenshotTextsFolder.clear();
  o.playbackHolds.clear();
  g_ShellProcess.parameters.clear();

  size_t i = 0;
  auto next = [&]() -> std::string {
    if (i >= tokens.size()) return {};
    const std::string& t = tokens[i++];
    if (g_ShellProcess.parameters.size() < kMaxParameters) g_ShellProcess.parameters.push_back(t);
    return t;
  };

  while (i < tokens.size()) {
    const std::string t = next();
    if (t == "-debug") {
      if (!o.hasGamePath) {
        o.debugMode = true;
        o.overlayFlags = 2;
        if (PhysicsServices().installAssertHandler) PhysicsServices().installAssertHandler();
      }
    } else if (t == "-trace") {
      o.trace = true;
    } else if (t == "-ext") {
      o.externalCallsOff = true;
    } else if (t == "-noerrors") {
      o.showErrorForm = false;
    } else if (t == "-oldexec") {
      o.newCodeExecution = false;
    } else if (t == "-noaudio") {
      o.audioOff = true;
    } else if (t == "-inawindow") {
      o.forceWindow = true;
    } else if (t == "-game") {
      o.gamePath = next();
      o.hasGamePath = true;
    } else if (t == "-exit") {
      o.returnGamePath = next();
      o.hasReturnGamePath = true;
    } else if (t == "-dir") {
      o.directory = next();
    } else if (t == "-record") {
      o.recordFile = next();
      o.recording = true;
    } else if (t == "-steam") {
      o.steamMode = true;
    } else if (t == "-software") {
      o.softwareVertexProcessing = true;
    } else if (t == "-intel") {
      o.manualClears = true;
      o.batchFlushWorkaround = true;
    } else if (t == "-audiodebug") {
      o.overlayFlags |= 16;
    } else if (t == "-debugaddress") {
      o.debugAddress = next();
    } else if (t == "-debugport") {
      o.debugPort = IntegerValue(next());
    } else if (t == "-debugwait") {
      o.debugWait = true;
    } else if (t == "-debugping") {
      o.debugPingAddress = next();
      o.debugPingPort = IntegerValue(next());
    } else if (t == "-networkdebug") {
      o.networkDebug = true;
    } else if (t == "-vanillaGFX") {
      o.vanillaGraphics = true;
    } else if (t == "-playback") {
      o.recordFile = next();
      o.playback = true;
    } else if (t == "-output") {
      o.outputFile = next();
      o.hasOutputFile = true;
    } else if (t == "-debugoutput") {
      o.debugOutputFile = next();
      o.hasDebugOutputFile = true;
    } else if (t == "-headless") {
      o.noConsoleEcho = o.noErrorForm = o.noSplash = o.exitAtFirstRoom = true;
    } else if (t == "-profiledump") {
      o.profileDumpFile = next();
      o.profileDumpInterval = IntegerValue(next());
      o.profileDump = true;
    } else if (t.compare(0, kPlayerPrefix.size(), kPlayerPrefix) == 0) {
      std::string args = t.compare(0, kPlayerUrlPrefix.size(), kPlayerUrlPrefix) == 0
                             ? t.substr(kPlayerUrlPrefix.size())
                             : t.substr(kPlayerPrefix.size());
      if (!args.empty() && args.back() == '/') args.pop_back();
      o.playerLaunchArgs = args;
    } else if (t == "-sleepmargin") {
      o.sleepMargin = IntegerValue(next());
      o.sleepMarginSet = true;
    } else if (t == "-multivb") {
      o.multipleVertexBuffers = true;
      o.noVertexBuffers = false;
      o.vertexBufferMethodSet = true;
    } else if (t == "-novb") {
      o.noVertexBuffers = true;
      o.multipleVertexBuffers = false;
      o.vertexBufferMethodSet = true;
    } else if (t == "-compresstextures") {
      o.compressTextures = true;
    } else if (t == "-manualvsync") {
      o.manualVsync = true;
    } else if (t == "-screenshot") {
      AddScreenshot(o, next());
    } else if (t == "-screenshoton") {
      AddLineScreenshot(o, next());
    } else if (t == "-screenshottexts") {
      o.screenshotTextsFolder = next();
    } else if (t == "-playbackuntil") {
      AddPlaybackHold(o, next());
    }
  }

  // The consoles and the memory manager read their switches from here.
  g_Console.settings.headless = o.noConsoleEcho;
  g_Console.settings.outputFile = o.hasOutputFile ? o.outputFile.c_str() : nullptr;
  g_Console.settings.debugOutputFile = o.hasDebugOutputFile ? o.debugOutputFile.c_str() : nullptr;
  Memory_SetHeadless(o.noErrorForm);
}

// ---------------------------------------------------------------------------
// "@" file moves

namespace {

// True when `path` (relative to `dirfd`) is a real folder, creating it when
// it does not exist. A symbolic link is not accepted: it could lead outside.
bool EnsurePlainFolder(int dirfd, const std::string& path) {
  struct stat st;
  if (fstatat(dirfd, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return S_ISDIR(st.st_mode);
  if (errno != ENOENT) return false;
  if (mkdirat(dirfd, path.c_str(), 0755) != 0 && errno != EEXIST) return false;
  return fstatat(dirfd, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool MoveAtNamedFile(const std::string& folder, const std::string& name) {
  if (name.find('@') == std::string::npos || name.find('/') != std::string::npos) return false;
  // Split on "@" and check every component before touching the disk.
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = name.find('@', start);
    parts.push_back(name.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  for (const std::string& p : parts) {
    if (p.empty() || p == "." || p == "..") {
      g_Console.debug->Output("MoveAtNamedFile: refused %s (the name leaves the working folder)\n", name.c_str());
      return false;
    }
  }
  int dirfd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) return false;
  std::string target;
  bool ok = true;
  for (size_t i = 0; i + 1 < parts.size() && ok; ++i) {
    if (!target.empty()) target += '/';
    target += parts[i];
    ok = EnsurePlainFolder(dirfd, target);
  }
  if (ok) {
    target += '/';
    target += parts.back();
    // Never replace a file that is already there.
    ok = renameat2(dirfd, name.c_str(), dirfd, target.c_str(), RENAME_NOREPLACE) == 0;
  }
  close(dirfd);
  return ok;
}

int MoveAtNamedFiles(const std::string& folder) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    std::string n = e->d_name;
    if (n.empty() || n[0] == '.' || n.find('@') == std::string::npos) continue;  // hidden files stay
    struct stat st;
    if (fstatat(dirfd(dir), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode)) continue;         // folders, links, devices
    if ((st.st_mode & S_IWUSR) == 0) continue;  // read-only files stay
    names.push_back(std::move(n));
  }
  closedir(dir);
  int moved = 0;
  for (const std::string& n : names) moved += MoveAtNamedFile(folder, n) ? 1 : 0;
  return moved;
}

// ---------------------------------------------------------------------------
// Paths

const std::string& GetExePath() {
  if (!g_ShellProcess.exePathKnown) {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    g_ShellProcess.exePath = ec ? std::string() : p.string();
    g_ShellProcess.exePathKnown = true;
  }
  return g_ShellProcess.exePath;
}

void Shell_ForgetGameDirectory() { g_ShellGame.gameDirectoryKnown = false; }

const std::string& GetGameDirectory() {
  if (!g_ShellGame.gameDirectoryKnown) {
    const std::string& path = g_Options.gamePath;
    size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) cut = path.find_last_of('\\');
    g_ShellGame.gameDirectory = cut == std::string::npos ? std::string() : path.substr(0, cut);
    g_ShellGame.gameDirectory += '/';
    g_ShellGame.gameDirectoryKnown = true;
  }
  return g_ShellGame.gameDirectory;
}

bool GetEnvUTF8(const char* name, std::string* value) {
  const char* v = name ? std::getenv(name) : nullptr;
  if (!v) return false;
  *value = v;
  return true;
}

const std::string& GetSavePrePend(const std::string& gameName, bool roaming, std::string* error) {
  if (!g_ShellProcess.savePrePend.empty()) return g_ShellProcess.savePrePend;
  std::string folder = files::SaveFolderFor(gameName, roaming);
  if (folder.empty()) {
    if (error) {
      if (gameName.empty()) {
        *error = "the game has no name to make its save folder from";
      } else if (files::SaveFolderFor("x", roaming).empty()) {
        *error = "no home folder to put the save folder in";
      } else {
        *error = "the game name is not a plain folder name";
      }
    }
    return g_ShellProcess.savePrePend;
  }
  g_ShellProcess.savePrePend = folder;
  g_Console.debug->Output("SavePrePend = %s\n", g_ShellProcess.savePrePend.c_str());
  return g_ShellProcess.savePrePend;
}

void SavePrePend_Set(const std::string& folder) { g_ShellProcess.savePrePend = folder; }
const std::string& SavePrePend_Cached() { return g_ShellProcess.savePrePend; }
