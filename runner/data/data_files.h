// The files of buffers and secure maps: the save area (written and read) and
// the game's folder (read only), through the runner's file rules. Names come
// from scripts and are checked here first, more strictly than the general
// rules: an absolute name or one with a ".." part is refused outright.
#pragma once

#include <cstdint>

// A relative name without ".." parts, not empty.
bool Data_IsSafeName(const char* name);

bool Data_SaveFileExists(const char* name);
bool Data_BundleFileExists(const char* name);
// A new memory-manager block with the file's bytes (null when the file cannot
// be read; an empty file gives a block and a size of 0); the caller frees it.
uint8_t* Data_ReadSaveFile(const char* name, int32_t* size);
uint8_t* Data_ReadBundleFile(const char* name, int32_t* size);
// Writes a whole file into the save area, creating its folders; a failed
// write leaves an older file as it was.
bool Data_WriteFile(const char* name, const void* data, int32_t size);
