// The save area and the path rules every file the game touches goes through.
//
// Names from scripts are made absolute against the current folder and
// normalised lexically ('\' accepted as a separator, "." and ".." resolved).
// Reads resolve into the game folder, writes into the per-user save area; a
// write anywhere else is refused unless the user picked that file in a save
// dialog. Every folder prefix is matched on whole path components.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// Folder texts always end with '/'. An empty save folder refuses every write.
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

}  // namespace files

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
bool LoadSave_FileExists(const std::string& path);
bool LoadSave_ReadSaveFile(std::string_view name, std::vector<uint8_t>& out);
bool LoadSave_ReadBundleFile(std::string_view name, std::vector<uint8_t>& out);
bool LoadSave_SaveFileExists(std::string_view name);
bool LoadSave_BundleFileExists(std::string_view name);
// Resolves the name into the save area, creates its folders and replaces the
// file whole (a temporary file beside it, then a rename), so a failed write
// leaves the old file intact. False when refused or when writing fails.
bool LoadSave_WriteFile(std::string_view name, const void* data, size_t size);
// The same on an already resolved path, with no rules applied.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);

// ---- folders and paths ----
bool File_CreateDirectoryFor(std::string_view path);
bool Directory_CreatePath(std::string_view path);
bool Directory_Exists(std::string_view path);
// Deletes a folder with all its contents without following links. Refuses "",
// ".", "/" and the save-area root itself.
bool Directory_Delete(std::string_view path);
bool File_ExistsA(std::string_view path);
std::string Path_GetDirectory(std::string_view path);
std::string Path_GetFileName(std::string_view path);
std::string Path_GetExtension(std::string_view path);

// ---- the run's temporary folder (made with mkdtemp, removed at teardown) ----
bool TempDirectory_Init();
void TempDirectory_Remove();
const std::string& TempDirectory_Get();
