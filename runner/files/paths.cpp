#include "runner/files/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/files_below.h"
#include "runner/core/console.h"
#include "runner/files/files_lifetime.h"

namespace files {
namespace {

std::vector<WhitelistEntry>& ListOf(Whitelist list) {
  return list == Whitelist::Read ? g_FilesProcess.readList : g_FilesProcess.saveList;
}

std::string WithTrailingSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsFoldedAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

bool EntryMatches(const WhitelistEntry& e, std::string_view path) {
  if (!e.prefix) return EqualsFoldedAscii(e.path, path);
  // A prefix entry allows the folder it names and what lies inside it, never a
  // sibling whose name merely starts with the same characters.
  std::string_view folder = e.path;
  if (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  if (path.substr(0, folder.size()) != folder) return false;
  return path.size() == folder.size() || path[folder.size()] == '/';
}

}  // namespace

void SetFolders(const Folders& folders) {
  std::lock_guard<std::mutex> guard(g_FilesProcess.stateLock);
  g_FilesProcess.folders.game = WithTrailingSlash(folders.game);
  g_FilesProcess.folders.working = WithTrailingSlash(folders.working);
  g_FilesProcess.folders.save = WithTrailingSlash(folders.save);
  g_FilesProcess.reportingThread = std::this_thread::get_id();
}

const Folders& GetFolders() { return g_FilesProcess.folders; }

std::string SaveFolderFor(std::string_view gameName, bool useConfigHome) {
  if (gameName.empty() || gameName == "." || gameName == ".." ||
      gameName.find_first_of("/\\") != std::string_view::npos || gameName.find('\0') != std::string_view::npos)
    return {};
  const char* xdg = std::getenv(useConfigHome ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
  std::string base;
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    base = std::string(home) + (useConfigHome ? "/.config" : "/.local/share");
  }
  return WithTrailingSlash(MakeFullPath(base, "/")) + std::string(gameName) + "/";
}

std::string CurrentFolder() {
  std::vector<char> buf(4096);
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return "/";
    buf.resize(buf.size() * 2);
  }
  return WithTrailingSlash(buf.data());
}

std::string MakeFullPath(std::string_view name, std::string_view base) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return {};
  const bool absolute = name[0] == '/' || name[0] == '\\';

  // Split "base/name" (or just name when it is absolute) into components,
  // resolving "." and ".." as they come; '\\' counts as a separator.
  std::vector<std::string_view> parts;
  auto take = [&parts](std::string_view text) {
    size_t pos = 0;
    while (pos <= text.size()) {
      size_t next = text.find_first_of("/\\", pos);
      if (next == std::string_view::npos) next = text.size();
      std::string_view part = text.substr(pos, next - pos);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      pos = next + 1;
    }
  };
  if (!absolute) take(base);
  take(name);

  std::string out;
  out.reserve(base.size() + name.size() + 2);
  for (std::string_view p : parts) {
    out += '/';
    out += p;
  }
  // A name ending with a separator names a folder: keep that.
  const char last = name.back();
  if (out.empty() || last == '/' || last == '\\') out += '/';
  return out;
}

bool PathIsInside(std::string_view path, std::string_view folder) {
  return !folder.empty() && folder.back() == '/' && path.size() > folder.size() &&
         path.substr(0, folder.size()) == folder;
}

}  // namespace files

void LoadSave_WhitelistAdd(Whitelist list, std::string_view path, bool prefix) {
  std::lock_guard<std::mutex> guard(g_FilesProcess.stateLock);
  auto& entries = files::ListOf(list);
  entries.insert(entries.begin(), WhitelistEntry{files::MakeFullPath(path, files::CurrentFolder()), prefix});
}

bool LoadSave_WhitelistFind(Whitelist list, std::string_view path) {
  for (const auto& e : files::ListOf(list))
    if (files::EntryMatches(e, path)) return true;
  return false;
}

bool LoadSave_WhitelistFindPrefix(Whitelist list, std::string_view path) {
  for (const auto& e : files::ListOf(list))
    if (e.prefix && files::EntryMatches(e, path)) return true;
  return false;
}

void LoadSave_WhitelistClear() {
  std::lock_guard<std::mutex> guard(g_FilesProcess.stateLock);
  g_FilesProcess.readList.clear();
  g_FilesProcess.saveList.clear();
}

namespace files {
namespace {
// The resolution rules take a full path that begins with a folder's text
// (which ends with '/'): the folder's contents and, for a name written with
// its separator (game_save_id, working_directory), the folder itself.
bool BeginsWithFolder(std::string_view full, std::string_view folder) {
  return !folder.empty() && folder.back() == '/' && full.substr(0, folder.size()) == folder;
}
}  // namespace
}  // namespace files

std::string LoadSave_BundlePath(std::string_view name) {
  const std::string current = files::CurrentFolder();
  const std::string full = files::MakeFullPath(name, current);
  if (full.empty() || g_FilesProcess.folders.game.empty()) return {};
  if (files::BeginsWithFolder(full, current)) {
    if (files::BeginsWithFolder(full, g_FilesProcess.folders.game)) return full;
    return g_FilesProcess.folders.game + full.substr(current.size());
  }
  if (files::BeginsWithFolder(full, g_FilesProcess.folders.working))
    return g_FilesProcess.folders.game + full.substr(g_FilesProcess.folders.working.size());
  if (LoadSave_WhitelistFind(Whitelist::Read, full)) return full;
  return {};
}

std::string LoadSave_SavePath(std::string_view name) {
  const std::string current = files::CurrentFolder();
  const std::string full = files::MakeFullPath(name, current);
  if (full.empty()) return {};
  std::string result;
  if (!g_FilesProcess.folders.save.empty()) {
    // A name already inside the save area stays as it is, also when the save
    // area lies inside the current or working folder (mapping it again would
    // nest the save area inside itself).
    if (files::BeginsWithFolder(full, g_FilesProcess.folders.save)) result = full;
    else if (files::BeginsWithFolder(full, current)) result = g_FilesProcess.folders.save + full.substr(current.size());
    else if (files::BeginsWithFolder(full, g_FilesProcess.folders.working))
      result = g_FilesProcess.folders.save + full.substr(g_FilesProcess.folders.working.size());
  }
  if (result.empty()) {
    if (LoadSave_WhitelistFind(Whitelist::Save, full)) return full;
    g_Console.debug->Output("Error! not allowing save with filename '%s'\n", full.c_str());
    return {};
  }
  if (LoadSave_WhitelistFind(Whitelist::Save, full))
    g_Console.debug->Output("Warning! Save location - redirected to: '%s'\n", result.c_str());
  return result;
}

namespace files {
namespace {

// Where a resolved path lies for the system calls: below `root` (a folder the
// file layer knows) as `name`, or, with no root, the path as it is.
struct Place {
  std::string root;
  std::string name;
  bool saveArea = false;  // the root is the save area
  bool gameFolder = false;
};

// The innermost known folder that holds the path: the save area, the game
// folder, or a folder a whitelist allows as a whole (the run's temporary
// folder, a workshop item). A path in none of them is one the user named.
Place PlaceOf(std::string_view path) {
  std::lock_guard<std::mutex> guard(g_FilesProcess.stateLock);
  std::string_view best;
  auto consider = [&](std::string_view folder) {
    if (folder.empty() || folder.size() <= best.size()) return;
    std::string_view bare = folder;
    while (bare.size() > 1 && bare.back() == '/') bare.remove_suffix(1);
    if (path.substr(0, bare.size()) != bare) return;
    if (path.size() != bare.size() && path[bare.size()] != '/') return;
    best = folder;
  };
  consider(g_FilesProcess.folders.save);
  consider(g_FilesProcess.folders.game);
  for (const auto* list : {&g_FilesProcess.saveList, &g_FilesProcess.readList})
    for (const WhitelistEntry& e : *list)
      if (e.prefix) consider(e.path);
  if (best.empty()) return {{}, std::string(path)};
  std::string_view rest = path.size() > best.size() ? path.substr(best.size()) : std::string_view();
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  return {std::string(best), std::string(rest), best == g_FilesProcess.folders.save,
          best == g_FilesProcess.folders.game};
}

// The place's root folder, open for the length of one operation (AT_FDCWD for
// a path with no root).
class Root {
 public:
  explicit Root(const Place& place)
      : fd_(place.root.empty() ? AT_FDCWD : open(place.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  ~Root() {
    if (fd_ >= 0) {
      const int saved = errno;
      close(fd_);
      errno = saved;
    }
  }
  Root(const Root&) = delete;
  Root& operator=(const Root&) = delete;
  bool ok() const { return fd_ >= 0 || fd_ == AT_FDCWD; }
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::string Normalised(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// Runs `op` (root descriptor, name below it) on the path's place; `failed`
// when the place's folder cannot be opened.
template <class Result, class Op>
Result OnPlace(std::string_view path, Result failed, Op op) {
  const Place place = PlaceOf(Normalised(path));
  Root root(place);
  if (!root.ok()) return failed;
  return op(root.fd(), place.name);
}

// What a refusal or failure on the path means, in words for the player.
std::string FailureReason(std::string_view path, int error) {
  switch (error) {
    case EXDEV: {
      const Place place = PlaceOf(Normalised(path));
      if (place.saveArea) return "it leads outside the save area";
      if (place.gameFolder) return "it leads outside the game folder";
      return "it leads outside its folder";
    }
    case EMLINK: return "it is a hard link in the save area, which may share a file kept elsewhere";
    case ENOSPC: return "disk full";
    case EDQUOT: return "disk quota exceeded";
    case EROFS: return "the file system is read-only";
    case EISDIR: return "it is a folder";
    case EINVAL: return "it is not a regular file";
    default: return std::strerror(error);
  }
}

// Opens a regular file for reading below its place, never waiting on a FIFO
// or a device. In the save area a file with several hard links is refused
// unless it holds what the game wrote there (platform/files_below.h). A
// refusal by the path rules (not a missing file) is reported.
int OpenForReading(std::string_view path) {
  if (path.empty()) return -1;
  const Place place = PlaceOf(Normalised(path));
  Root root(place);
  if (!root.ok()) return -1;
  const int fd = platform::OpenRegularBelow(root.fd(), place.name, place.saveArea);
  if (fd < 0 && (errno == EXDEV || errno == EMLINK) && std::this_thread::get_id() == g_FilesProcess.reportingThread) {
    const int error = errno;
    Files_Report("Error! refused to read file '%s': %s\n", std::string(path).c_str(),
                 FailureReason(path, error).c_str());
    errno = error;
  }
  return fd;
}

// Reads up to out.size() bytes; `out` keeps what was read.
void ReadInto(int fd, std::vector<uint8_t>& out) {
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
}

ReadResult ReadWhole(int fd, size_t limit, std::vector<uint8_t>& out) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return ReadResult::Missing;
  if (static_cast<uint64_t>(st.st_size) > limit) return ReadResult::TooLarge;
  out.resize(static_cast<size_t>(st.st_size));
  ReadInto(fd, out);
  return ReadResult::Ok;
}

}  // namespace
}  // namespace files

ReadResult LoadSave_ReadWholeFileLimited(const std::string& path, size_t limit, std::vector<uint8_t>& out) {
  out.clear();
  const int fd = files::OpenForReading(path);
  if (fd < 0) return ReadResult::Missing;
  const ReadResult result = files::ReadWhole(fd, limit, out);
  close(fd);
  if (result != ReadResult::Ok) out.clear();
  return result;
}

ReadResult LoadSave_ReadSaveFileHead(std::string_view name, size_t limit, std::vector<uint8_t>& out) {
  out.clear();
  const int fd = files::OpenForReading(LoadSave_SavePath(name));
  if (fd < 0) return ReadResult::Missing;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    close(fd);
    return ReadResult::Missing;
  }
  out.resize(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), limit));
  files::ReadInto(fd, out);
  // One more byte tells a file that grew past the limit while it was read.
  uint8_t more = 0;
  const bool longer = static_cast<uint64_t>(st.st_size) > limit || (out.size() == limit && read(fd, &more, 1) == 1);
  close(fd);
  return longer ? ReadResult::TooLarge : ReadResult::Ok;
}

bool LoadSave_ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  return LoadSave_ReadWholeFileLimited(path, SIZE_MAX, out) == ReadResult::Ok;
}

bool LoadSave_FileExists(const std::string& path) {
  const int fd = files::OpenForReading(path);
  if (fd < 0) return false;
  close(fd);
  return true;
}

int LoadSave_OpenForReading(const std::string& path) { return files::OpenForReading(path); }

std::FILE* LoadSave_OpenStream(const std::string& path) {
  const int fd = files::OpenForReading(path);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "rb");
  if (!f) close(fd);
  return f;
}

bool LoadSave_ReadNamedFile(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  const int fd = path.empty() ? -1 : platform::OpenRegularBelow(AT_FDCWD, path);
  if (fd < 0) return false;
  const ReadResult result = files::ReadWhole(fd, SIZE_MAX, out);
  close(fd);
  return result == ReadResult::Ok;
}

bool LoadSave_ReadSaveFile(std::string_view name, std::vector<uint8_t>& out) {
  return LoadSave_ReadWholeFile(LoadSave_SavePath(name), out);
}
ReadResult LoadSave_ReadSaveFileLimited(std::string_view name, size_t limit, std::vector<uint8_t>& out) {
  return LoadSave_ReadWholeFileLimited(LoadSave_SavePath(name), limit, out);
}
bool LoadSave_ReadBundleFile(std::string_view name, std::vector<uint8_t>& out) {
  return LoadSave_ReadWholeFile(LoadSave_BundlePath(name), out);
}
bool LoadSave_SaveFileExists(std::string_view name) { return LoadSave_FileExists(LoadSave_SavePath(name)); }
bool LoadSave_BundleFileExists(std::string_view name) { return LoadSave_FileExists(LoadSave_BundlePath(name)); }

std::optional<FileFacts> LoadSave_SaveFileFacts(std::string_view name) {
  return LoadSave_FileFacts(LoadSave_SavePath(name));
}

std::optional<FileFacts> LoadSave_FileFacts(const std::string& path) {
  struct stat st {};
  if (path.empty() || !Path_Stat(path, &st) || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileFacts{static_cast<uint64_t>(st.st_size),
                   static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  if (path.empty() || path.back() == '/' || path.back() == '\\') {
    errno = EISDIR;
    return false;
  }
  // In the save area a file of several names is replaced only when it holds
  // what the game wrote there, and what the game writes is marked so.
  const files::Place place = files::PlaceOf(files::Normalised(path));
  files::Root root(place);
  return root.ok() && platform::ReplaceFileBelow(root.fd(), place.name, data, size, place.saveArea);
}

void Files_Report(const char* format, ...) {
  char line[kConsoleLineMax];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_Console.output->Output("%s", line);
  g_Console.debug->Output("%s", line);
}

bool LoadSave_WriteFile(std::string_view name, const void* data, size_t size) {
  std::string path = LoadSave_SavePath(name);
  if (path.empty()) return false;
  errno = 0;
  const int folderError = File_CreateDirectoryFor(path) ? 0 : errno;
  if (!WriteFileAtomic(path, data, size)) {
    // Seen by the player's console as well as in the debug output; the file
    // as it was stays. A folder that could not be made (a read-only save
    // folder) leaves the write nowhere to go: its reason is the one to tell,
    // not the missing folder the write then met.
    const int error = errno == ENOENT && folderError != 0 ? folderError : errno;
    Files_Report("Error! could not write file '%s': %s\n", path.c_str(), files::FailureReason(path, error).c_str());
    return false;
  }
  return true;
}

bool File_CreateDirectoryFor(std::string_view path) {
  std::string dir = Path_GetDirectory(path);
  if (dir.empty()) return false;
  return Directory_CreatePath(dir);
}

bool Path_Stat(std::string_view path, struct stat* st) {
  if (path.empty()) return false;
  return files::OnPlace(path, false,
                        [&](int root, const std::string& name) { return platform::StatBelow(root, name, st); });
}

bool Directory_Exists(std::string_view path) {
  struct stat st {};
  return Path_Stat(path, &st) && S_ISDIR(st.st_mode);
}

bool Directory_CreatePath(std::string_view path) {
  if (path.empty()) return false;
  const std::string p = files::Normalised(path);
  if (p[0] != '/') return false;  // a relative name has no folder to start from
  const files::Place place = files::PlaceOf(p);
  if (place.root.empty()) return platform::MakeFoldersBelow(AT_FDCWD, p);
  // The known folder itself is made as the user's settings name it.
  if (!platform::MakeFoldersBelow(AT_FDCWD, place.root)) return false;
  files::Root root(place);
  return root.ok() && platform::MakeFoldersBelow(root.fd(), place.name);
}

bool Directory_Delete(std::string_view path) {
  if (path.empty()) return false;
  std::string full = files::MakeFullPath(files::Normalised(path), files::CurrentFolder());
  if (full.empty() || full == "/" || path == "." || path == "./") return false;
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  const files::Place place = files::PlaceOf(full);
  // A known folder itself (the save area first of all) is never deleted.
  if (!place.root.empty() && place.name.empty()) return false;
  files::Root root(place);
  return root.ok() && platform::RemoveTreeBelow(root.fd(), place.name);
}

bool Directory_RemoveEmpty(std::string_view path) {
  if (path.empty()) return false;
  return files::OnPlace(path, false, [](int root, const std::string& name) {
    return !name.empty() && platform::RemoveFolderBelow(root, name);
  });
}

bool Directory_List(std::string_view path, const std::function<void(const std::string&, const struct stat&)>& entry) {
  if (path.empty()) return false;
  return files::OnPlace(
      path, false, [&](int root, const std::string& name) { return platform::ListFolderBelow(root, name, entry); });
}

bool File_ExistsA(std::string_view path) {
  struct stat st {};
  return Path_Stat(path, &st) && S_ISREG(st.st_mode);
}

bool File_Remove(std::string_view path) {
  if (path.empty()) return false;
  return files::OnPlace(path, false, [](int root, const std::string& name) {
    return !name.empty() && platform::RemoveFileBelow(root, name);
  });
}

bool File_Move(std::string_view from, std::string_view to) {
  if (from.empty() || to.empty()) return false;
  const files::Place a = files::PlaceOf(files::Normalised(from)), b = files::PlaceOf(files::Normalised(to));
  files::Root ra(a), rb(b);
  if (!ra.ok() || !rb.ok() || (!a.root.empty() && a.name.empty()) || (!b.root.empty() && b.name.empty())) return false;
  return platform::RenameBelow(ra.fd(), a.name, rb.fd(), b.name);
}

namespace {
size_t LastSeparator(std::string_view path) {
  size_t pos = path.rfind('\\');
  if (pos == std::string_view::npos) pos = path.rfind('/');
  return pos;
}
}  // namespace

std::string Path_GetDirectory(std::string_view path) {
  size_t pos = LastSeparator(path);
  if (pos == std::string_view::npos || pos == 0) return {};
  return std::string(path.substr(0, pos));
}

std::string Path_GetFileName(std::string_view path) {
  size_t pos = LastSeparator(path);
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string Path_GetExtension(std::string_view path) {
  std::string name = Path_GetFileName(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

namespace {
constexpr const char* kTempFolderPrefix = "kw_ttt_";

std::string TempBase() {
  const char* base = std::getenv("TMPDIR");
  return base && base[0] == '/' ? base : "/tmp";
}
}  // namespace

bool TempDirectory_Init() {
  TempDirectory_Remove();
  // mkdtemp picks the name and creates the folder in one step, private to
  // this user: a name worked out from the C generator can be guessed, and in
  // a shared folder another user could make it first, or make it a link.
  std::string pattern = TempBase() + "/" + kTempFolderPrefix + "XXXXXX";
  if (!platform::MakeHeldFolder(&pattern, &g_FilesGame.tempDirectoryLock)) return false;
  g_FilesGame.tempDirectory = pattern + "/";
  // The run's own folder (private to this user, removed at teardown): files
  // in it may be written and read by name, like files of the save area.
  LoadSave_WhitelistAdd(Whitelist::Save, g_FilesGame.tempDirectory, true);
  LoadSave_WhitelistAdd(Whitelist::Read, g_FilesGame.tempDirectory, true);
  return true;
}

void TempDirectory_Remove() {
  if (g_FilesGame.tempDirectory.empty()) return;
  // The folder is one the whitelist allows as a whole, which Directory_Delete
  // keeps: it is removed from its parent.
  std::string folder = g_FilesGame.tempDirectory;
  folder.pop_back();
  platform::RemoveTreeBelow(AT_FDCWD, folder);
  close(g_FilesGame.tempDirectoryLock);
  g_FilesGame.tempDirectoryLock = -1;
  g_FilesGame.tempDirectory.clear();
}

const std::string& TempDirectory_Get() { return g_FilesGame.tempDirectory; }

namespace files {

void RemoveLeftovers() {
  // Older than a write takes by far: a copy that is writing holds its file
  // locked anyway, and this only spares one that has just made it.
  constexpr int kStaleSeconds = 60;
  constexpr int kSaveAreaDepth = 8;
  int files = 0;
  const Place save = PlaceOf(g_FilesProcess.folders.save);
  if (!save.root.empty()) {
    Root root(save);
    if (root.ok()) files = platform::RemoveStaleReplacements(root.fd(), kSaveAreaDepth, kStaleSeconds);
  }
  const int folders = platform::RemoveUnheldFolders(TempBase(), kTempFolderPrefix, kStaleSeconds);
  if (files > 0 || folders > 0)
    g_Console.debug->Output("Removed leftovers of earlier runs: %d unfinished saves, %d temporary folders\n", files,
                            folders);
}

}  // namespace files
