// The save area and the path rules every file the game touches goes through.
//
// Names from scripts are made absolute against the current folder and
// normalised lexically ('\' accepted as a separator, "." and ".." resolved).
// Reads resolve into the game folder, writes into the per-user save area; a
// write anywhere else is refused unless the user picked that file in a save
// dialog. Every folder prefix is matched on whole path components.
//
// This layer is also the one door to the file system for resolved paths:
// every routine below that takes a path opens it below the known folder that
// holds it (the save area, the game folder, the run's temporary folder, a
// folder a whitelist allows as a whole), so a symbolic link inside may lead
// anywhere inside that folder but never out of it: a name through a link
// that leads out is refused as a missing file, and nothing outside is read,
// written or removed. A path outside every known folder is one the user
// named (the -game file, a dialog's pick) and is used as it is. Only regular
// files are read: a FIFO or a device is refused, never waited on.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// Folder texts always end with '/'. An empty save folder refuses every write:
// as a prefix, empty text would begin every path and let any path be written.
struct Folders {
  std::string game;     // folder of the game file
  std::string working;  // `working_directory`; empty when unset
  std::string save;     // save area: $XDG_DATA_HOME/<game name>/
};

void SetFolders(const Folders& folders);
const Folders& GetFolders();

// The save folder for a game name: $XDG_DATA_HOME (default ~/.local/share), or
// $XDG_CONFIG_HOME (default ~/.config) when `useConfigHome` is set, then the
// name and '/'. Empty when the name or the home folder is missing, or the name
// holds a separator or is "." / "..".
std::string SaveFolderFor(std::string_view gameName, bool useConfigHome);

// The process's current folder with a trailing '/'.
std::string CurrentFolder();

// Absolute, normalised form of a name ('/' separators, no "." or ".."
// components, no repeated separators). Relative names are taken against
// `base` (a folder). Empty for an empty name or one holding a NUL.
std::string MakeFullPath(std::string_view name, std::string_view base);

// True when `path` lies inside `folder` (a folder text ending with '/').
bool PathIsInside(std::string_view path, std::string_view folder);

// Removes what runs killed while saving left behind: unfinished saves
// ("<name>.tmpXXXXXX") in the save area and the temporary folders of this
// program ("kw_ttt_XXXXXX") of this user. A copy still running holds its own
// locked, so they are kept, as is anything younger than a minute. Called at
// start-up once the save area is known.
void RemoveLeftovers();

}  // namespace files

// A failure of the file layer the player should see: written to the output
// console and to the debug output.
void Files_Report(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- whitelists of paths outside the game folder and the save area ----
enum class Whitelist { Read, Save };
// Prefix entries name a folder whose contents are allowed; other entries one file.
void LoadSave_WhitelistAdd(Whitelist list, std::string_view path, bool prefix);
bool LoadSave_WhitelistFind(Whitelist list, std::string_view path);
bool LoadSave_WhitelistFindPrefix(Whitelist list, std::string_view path);
void LoadSave_WhitelistClear();

// ---- name resolution: empty text when the access is not allowed ----
std::string LoadSave_BundlePath(std::string_view name);
std::string LoadSave_SavePath(std::string_view name);

// ---- whole files ----
// The file's bytes, or false when it cannot be opened.
bool LoadSave_ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);
// The same, refusing a file larger than `limit` bytes without reading it.
enum class ReadResult { Ok, Missing, TooLarge };
ReadResult LoadSave_ReadWholeFileLimited(const std::string& path, size_t limit, std::vector<uint8_t>& out);
// A descriptor of the regular file open for reading (the caller closes it),
// or -1.
int LoadSave_OpenForReading(const std::string& path);
// The same as a C stream ("rb"), or null.
std::FILE* LoadSave_OpenStream(const std::string& path);
// A file the user named (the -game package), read as its name says: links
// are followed wherever they lead, but only a regular file is read.
bool LoadSave_ReadNamedFile(const std::string& path, std::vector<uint8_t>& out);
bool LoadSave_FileExists(const std::string& path);
bool LoadSave_ReadSaveFile(std::string_view name, std::vector<uint8_t>& out);
ReadResult LoadSave_ReadSaveFileLimited(std::string_view name, size_t limit, std::vector<uint8_t>& out);
// The first `limit` bytes of a file of the save area (all of it when it is
// no longer); TooLarge, with those bytes, when the file holds more.
ReadResult LoadSave_ReadSaveFileHead(std::string_view name, size_t limit, std::vector<uint8_t>& out);
// The size and modification time (nanoseconds) of a regular file of the save
// area, without reading it.
struct FileFacts {
  uint64_t size = 0;
  int64_t modifiedNs = 0;
};
std::optional<FileFacts> LoadSave_SaveFileFacts(std::string_view name);
// The same for a resolved path.
std::optional<FileFacts> LoadSave_FileFacts(const std::string& path);
bool LoadSave_ReadBundleFile(std::string_view name, std::vector<uint8_t>& out);
bool LoadSave_SaveFileExists(std::string_view name);
bool LoadSave_BundleFileExists(std::string_view name);
// Resolves the name into the save area, creates its folders and replaces the
// file whole (a temporary file beside it, then a rename), so a failed write
// leaves the old file intact. False when refused or when writing fails; a
// failed write is reported with its reason on the output console and in the
// debug output.
bool LoadSave_WriteFile(std::string_view name, const void* data, size_t size);
// The same on an already resolved path, with no rules applied and nothing
// reported (errno tells why it failed).
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);

// ---- folders and paths ----
bool File_CreateDirectoryFor(std::string_view path);
bool Directory_CreatePath(std::string_view path);
bool Directory_Exists(std::string_view path);
// Deletes a folder with all its contents without following links. Refuses "",
// ".", "/", a link and the known folders themselves (the save area first).
bool Directory_Delete(std::string_view path);
// Removes an empty folder.
bool Directory_RemoveEmpty(std::string_view path);
// Each entry of a folder with what it leads to (a link that leads out of the
// known folder is seen as a link).
bool Directory_List(std::string_view path,
                    const std::function<void(const std::string& name, const struct stat& st)>& entry);
bool File_ExistsA(std::string_view path);
// What the path leads to.
bool Path_Stat(std::string_view path, struct stat* st);
// Removes a file (a link itself, never what it leads to).
bool File_Remove(std::string_view path);
// Moves a file or folder; an existing destination is never replaced.
bool File_Move(std::string_view from, std::string_view to);
std::string Path_GetDirectory(std::string_view path);
std::string Path_GetFileName(std::string_view path);
std::string Path_GetExtension(std::string_view path);

// ---- the run's temporary folder (made with mkdtemp, removed at teardown) ----
bool TempDirectory_Init();
void TempDirectory_Remove();
const std::string& TempDirectory_Get();
