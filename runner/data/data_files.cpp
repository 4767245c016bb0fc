/*
 * Screens names given by scripts, then reads or writes whole files through the runner's file
 * rules. A read gathers the bytes in a vector and copies them into a block for the caller; a
 * refused name ends like a failed read, with null and a size of 0.
 */
#include "runner/data/data_files.h"

#include <cstring>
#include <vector>

#include "runner/core/memory.h"
#include "runner/files/paths.h"

namespace {

// An empty file gives a block of one byte and a size of 0.
uint8_t* ToBlock(bool ok, const std::vector<uint8_t>& bytes, int32_t* size) {
  *size = 0;
  if (!ok || bytes.size() > 0x7FFFF000u) return nullptr;
  // One byte is allocated even for an empty file, so that null keeps meaning failure.
  auto* block = static_cast<uint8_t*>(KW_ALLOC(static_cast<uint32_t>(bytes.empty() ? 1 : bytes.size())));
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  *size = static_cast<int32_t>(bytes.size());
  return block;
}

}  // namespace

bool Data_IsSafeName(const char* name) {
  if (!name || !*name) return false;
  if (name[0] == '/' || name[0] == '\\') return false;
  const char* part = name;
  for (const char* p = name;; ++p) {
    if (*p == '/' || *p == '\\' || *p == '\0') {
      // Refuses a part of exactly two dots: "a/../b" fails, while "a..b" and "..." pass.
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
      if (*p == '\0') break;
      part = p + 1;
    }
  }
  return true;
}

bool Data_SaveFileExists(const char* name) { return Data_IsSafeName(name) && LoadSave_SaveFileExists(name); }

bool Data_BundleFileExists(const char* name) { return Data_IsSafeName(name) && LoadSave_BundleFileExists(name); }

uint8_t* Data_ReadSaveFile(const char* name, int32_t* size) {
  std::vector<uint8_t> bytes;
  return ToBlock(Data_IsSafeName(name) && LoadSave_ReadSaveFile(name, bytes), bytes, size);
}

uint8_t* Data_ReadBundleFile(const char* name, int32_t* size) {
  std::vector<uint8_t> bytes;
  return ToBlock(Data_IsSafeName(name) && LoadSave_ReadBundleFile(name, bytes), bytes, size);
}

bool Data_WriteFile(const char* name, const void* data, int32_t size) {
  // A negative size would become a huge one in the cast below.
  if (!Data_IsSafeName(name) || size < 0) return false;
  return LoadSave_WriteFile(name, data, static_cast<size_t>(size));
}
