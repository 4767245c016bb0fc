// The buffered file object behind the file built-ins, INI files and game save
// and load: the whole file lives in memory from open to close and reaches the
// disk, whole, at close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LoadSaveFile {
 public:
  // Seek origins.
  static constexpr int kSeekStart = 0, kSeekRelative = 1, kSeekEnd = 2;

  int64_t Tell() const { return m_cursor; }
  int64_t Seek(int64_t offset, int origin);
  bool Eof() const { return m_cursor >= static_cast<int64_t>(m_data.size()); }
  bool Eoln() const;
  // The byte at the cursor; 255 at or past the end. The cursor always advances.
  uint8_t GetC();
  // Skips white space and reads a decimal number as strtod does; false (and
  // no advance) when no number stands at the cursor.
  bool ReadReal(double* result);
  size_t Read(void* dst, size_t size, size_t count);
  size_t Write(const void* src, size_t size, size_t count);
  // Writes text with every lone LF turned into CR LF; the bytes written.
  size_t PutS(std::string_view text);

  const std::vector<uint8_t>& Data() const { return m_data; }
  size_t UsedSize() const { return m_used; }
  bool IsTextMode() const { return m_text; }
  bool WillWrite() const { return m_write; }
  const std::string& Name() const { return m_name; }

 private:
  friend LoadSaveFile* LoadSave_fopen(std::string_view name, std::string_view mode);
  friend bool LoadSave_fclose(LoadSaveFile* file);
  friend LoadSaveFile* LoadSave_OpenFromBytes(const void* data, size_t size, std::string_view name);

  std::vector<uint8_t> m_data;
  int64_t m_cursor = 0;
  size_t m_used = 0;  // one past the furthest byte held or written
  bool m_text = false;
  bool m_write = false;
  std::string m_name;
};

// Opens by the letters of the mode: 't' text (a UTF-8 BOM is skipped), 'r'
// read, 'w' or '+' write, 'a' read and write with the cursor at the end.
// Reading looks in the game folder, then the save area. Null when writing was
// not asked and no file was found.
LoadSaveFile* LoadSave_fopen(std::string_view name, std::string_view mode);
// A read-only file object over a copy of the given bytes (never written).
LoadSaveFile* LoadSave_OpenFromBytes(const void* data, size_t size, std::string_view name);
// Writes the contents (for a file opened for writing) into the save area and
// frees the object. False when the write was refused or failed.
bool LoadSave_fclose(LoadSaveFile* file);
// Closes (and so writes) every file object still open: the runner's teardown
// calls this so nothing the game wrote is lost.
void LoadSave_CloseAll();
