// The file access of buffers and secure maps: the save area (written and
// read) and the game's folder (read only). The runner shell installs its own
// save-area routines; until then files live under the folders set here.
//
// Names come from scripts and are checked here before any file routine sees
// them: an absolute name or one with a ".." part never leaves its folder.
#pragma once

#include <cstdint>
#include <string>

struct DataFileAccess {
  bool (*saveFileExists)(const char* name) = nullptr;
  // A new memory-manager block with the file's bytes (null when unreadable).
  uint8_t* (*readSaveFile)(const char* name, int32_t* size) = nullptr;
  bool (*bundleFileExists)(const char* name) = nullptr;
  uint8_t* (*readBundleFile)(const char* name, int32_t* size) = nullptr;
  // Writes a whole file into the save area, creating its folders.
  bool (*writeFile)(const char* name, const void* data, int32_t size) = nullptr;
};

void Data_SetFileAccess(const DataFileAccess& access);
// Folders of the built-in file access (defaults: the current folder).
void Data_SetFolders(const std::string& saveFolder, const std::string& bundleFolder);

// A relative name without ".." parts, not empty.
bool Data_IsSafeName(const char* name);

bool Data_SaveFileExists(const char* name);
uint8_t* Data_ReadSaveFile(const char* name, int32_t* size);
bool Data_BundleFileExists(const char* name);
uint8_t* Data_ReadBundleFile(const char* name, int32_t* size);
bool Data_WriteFile(const char* name, const void* data, int32_t size);
