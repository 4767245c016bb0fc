#include "runner/files/paths.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runner/core/console.h"

namespace files {
namespace {

Folders g_folders;

struct WhitelistEntry {
  std::string path;
  bool prefix;
};
// Newest entries first.
std::vector<WhitelistEntry> g_readList;
std::vector<WhitelistEntry> g_saveList;

std::string g_tempDirectory;

std::vector<WhitelistEntry>& ListOf(Whitelist list) { return list == Whitelist::Read ? g_readList : g_saveList; }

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
  g_folders.game = WithTrailingSlash(folders.game);
  g_folders.working = WithTrailingSlash(folders.working);
  g_folders.save = WithTrailingSlash(folders.save);
}

const Folders& GetFolders() { return g_folders; }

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

using files::g_folders;

void LoadSave_WhitelistAdd(Whitelist list, std::string_view path, bool prefix) {
  auto& entries = files::ListOf(list);
  entries.insert(entries.begin(), files::WhitelistEntry{files::MakeFullPath(path, files::CurrentFolder()), prefix});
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
  files::g_readList.clear();
  files::g_saveList.clear();
}

std::string LoadSave_BundlePath(std::string_view name) {
  const std::string current = files::CurrentFolder();
  const std::string full = files::MakeFullPath(name, current);
  if (full.empty() || g_folders.game.empty()) return {};
  if (files::PathIsInside(full, current)) {
    if (files::PathIsInside(full, g_folders.game)) return full;
    return g_folders.game + full.substr(current.size());
  }
  if (files::PathIsInside(full, g_folders.working)) return g_folders.game + full.substr(g_folders.working.size());
  if (LoadSave_WhitelistFind(Whitelist::Read, full)) return full;
  return {};
}

std::string LoadSave_SavePath(std::string_view name) {
  const std::string current = files::CurrentFolder();
  const std::string full = files::MakeFullPath(name, current);
  if (full.empty()) return {};
  std::string result;
  if (!g_folders.save.empty()) {
    // A name already inside the save area stays as it is, also when the save
    // area lies inside the current or working folder (mapping it again would
    // nest the save area inside itself).
    if (files::PathIsInside(full, g_folders.save))
      result = full;
    else if (files::PathIsInside(full, current))
      result = g_folders.save + full.substr(current.size());
    else if (files::PathIsInside(full, g_folders.working))
      result = g_folders.save + full.substr(g_folders.working.size());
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

bool LoadSave_ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  if (path.empty()) return false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  out.resize(got);
  return true;
}

bool LoadSave_FileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

bool LoadSave_ReadSaveFile(std::string_view name, std::vector<uint8_t>& out) {
  return LoadSave_ReadWholeFile(LoadSave_SavePath(name), out);
}
bool LoadSave_ReadBundleFile(std::string_view name, std::vector<uint8_t>& out) {
  return LoadSave_ReadWholeFile(LoadSave_BundlePath(name), out);
}
bool LoadSave_SaveFileExists(std::string_view name) { return LoadSave_FileExists(LoadSave_SavePath(name)); }
bool LoadSave_BundleFileExists(std::string_view name) { return LoadSave_FileExists(LoadSave_BundlePath(name)); }

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  if (path.empty() || path.back() == '/') return false;
  std::string tmp = path + ".tmpXXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  bool ok = true;
  while (done < size) {
    ssize_t n = write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Keep the permissions of the file being replaced; new files get 0644.
  struct stat st {};
  fchmod(fd, stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

bool LoadSave_WriteFile(std::string_view name, const void* data, size_t size) {
  std::string path = LoadSave_SavePath(name);
  if (path.empty()) return false;
  File_CreateDirectoryFor(path);
  if (!WriteFileAtomic(path, data, size)) {
    g_Console.debug->Output("Error! could not write file '%s'\n", path.c_str());
    return false;
  }
  return true;
}

bool File_CreateDirectoryFor(std::string_view path) {
  std::string dir = Path_GetDirectory(path);
  if (dir.empty()) return false;
  return Directory_CreatePath(dir);
}

bool Directory_Exists(std::string_view path) {
  if (path.empty()) return false;
  struct stat st {};
  return stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Directory_CreatePath(std::string_view path) {
  if (path.empty()) return false;
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p == "/" || Directory_Exists(p)) return true;
  std::string parent = Path_GetDirectory(p);
  if (parent.empty() && p[0] != '/') return false;
  if (!parent.empty() && !Directory_CreatePath(parent)) return false;
  if (mkdir(p.c_str(), 0700) == 0) return true;
  return errno == EEXIST && Directory_Exists(p);
}

namespace {
int RemoveEntry(const char* path, const struct stat*, int typeflag, struct FTW*) {
  // FTW_PHYS reports links as links: the link itself is removed, never its target.
  int rc = (typeflag == FTW_DP) ? rmdir(path) : unlink(path);
  return rc == 0 ? 0 : -1;
}
}  // namespace

bool Directory_Delete(std::string_view path) {
  if (path.empty()) return false;
  std::string full = files::MakeFullPath(path, files::CurrentFolder());
  if (full.empty() || full == "/" || path == "." || path == "./") return false;
  std::string asFolder = full.back() == '/' ? full : full + "/";
  if (!g_folders.save.empty() && asFolder == g_folders.save) return false;
  struct stat st {};
  if (lstat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return nftw(full.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

bool File_ExistsA(std::string_view path) {
  if (path.empty()) return false;
  struct stat st {};
  return stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

bool TempDirectory_Init() {
  TempDirectory_Remove();
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/kw_ttt_XXXXXX";
  if (!mkdtemp(pattern.data())) return false;
  files::g_tempDirectory = pattern + "/";
  // The run's own folder (private to this user, removed at teardown): files
  // in it may be written and read by name, like files of the save area.
  LoadSave_WhitelistAdd(Whitelist::Save, files::g_tempDirectory, true);
  LoadSave_WhitelistAdd(Whitelist::Read, files::g_tempDirectory, true);
  return true;
}

void TempDirectory_Remove() {
  if (files::g_tempDirectory.empty()) return;
  Directory_Delete(files::g_tempDirectory);
  files::g_tempDirectory.clear();
}

const std::string& TempDirectory_Get() { return files::g_tempDirectory; }
