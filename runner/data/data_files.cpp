#include "runner/data/data_files.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "runner/core/memory.h"

namespace {

DataFileAccess g_access;
std::string g_saveFolder = ".";
std::string g_bundleFolder = ".";

std::string Join(const std::string& folder, const char* name) { return folder + "/" + name; }

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

uint8_t* ReadWhole(const std::string& path, int32_t* size) {
  *size = 0;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  uint8_t* block = nullptr;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long length = std::ftell(f);
    if (length > 0 && length < 0x7FFFF000 && std::fseek(f, 0, SEEK_SET) == 0) {
      block = static_cast<uint8_t*>(KW_ALLOC(static_cast<uint32_t>(length)));
      if (std::fread(block, 1, static_cast<size_t>(length), f) == static_cast<size_t>(length)) {
        *size = static_cast<int32_t>(length);
      } else {
        KW_FREE(block);
        block = nullptr;
      }
    }
  }
  std::fclose(f);
  return block;
}

// Writes beside the target, then renames: a reader never sees half a file.
bool WriteWhole(const std::string& path, const void* data, int32_t size) {
  std::error_code ec;
  std::filesystem::path target(path);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = size <= 0 || std::fwrite(data, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

}  // namespace

void Data_SetFileAccess(const DataFileAccess& access) { g_access = access; }

void Data_SetFolders(const std::string& saveFolder, const std::string& bundleFolder) {
  g_saveFolder = saveFolder;
  g_bundleFolder = bundleFolder;
}

bool Data_IsSafeName(const char* name) {
  if (!name || !*name) return false;
  if (name[0] == '/' || name[0] == '\\') return false;
  const char* part = name;
  for (const char* p = name;; ++p) {
    if (*p == '/' || *p == '\\' || *p == '\0') {
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
      if (*p == '\0') break;
      part = p + 1;
    }
  }
  return true;
}

bool Data_SaveFileExists(const char* name) {
  if (!Data_IsSafeName(name)) return false;
  if (g_access.saveFileExists) return g_access.saveFileExists(name);
  return FileExists(Join(g_saveFolder, name));
}

uint8_t* Data_ReadSaveFile(const char* name, int32_t* size) {
  *size = 0;
  if (!Data_IsSafeName(name)) return nullptr;
  if (g_access.readSaveFile) return g_access.readSaveFile(name, size);
  return ReadWhole(Join(g_saveFolder, name), size);
}

bool Data_BundleFileExists(const char* name) {
  if (!Data_IsSafeName(name)) return false;
  if (g_access.bundleFileExists) return g_access.bundleFileExists(name);
  return FileExists(Join(g_bundleFolder, name));
}

uint8_t* Data_ReadBundleFile(const char* name, int32_t* size) {
  *size = 0;
  if (!Data_IsSafeName(name)) return nullptr;
  if (g_access.readBundleFile) return g_access.readBundleFile(name, size);
  return ReadWhole(Join(g_bundleFolder, name), size);
}

bool Data_WriteFile(const char* name, const void* data, int32_t size) {
  if (!Data_IsSafeName(name) || size < 0) return false;
  if (g_access.writeFile) return g_access.writeFile(name, data, size);
  return WriteWhole(Join(g_saveFolder, name), data, size);
}
