#include "runner/files/loadsave_file.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "runner/files/paths.h"

namespace {
std::unordered_set<LoadSaveFile*>& OpenFiles() {
  static std::unordered_set<LoadSaveFile*> open;
  return open;
}
}  // namespace

int64_t LoadSaveFile::Seek(int64_t offset, int origin) {
  const auto size = static_cast<int64_t>(m_data.size());
  switch (origin) {
    case kSeekStart: m_cursor = std::max<int64_t>(0, offset); break;
    case kSeekRelative: m_cursor = std::max<int64_t>(0, m_cursor + offset); break;
    case kSeekEnd: m_cursor = size - std::clamp<int64_t>(offset, 0, size); break;
    default: break;
  }
  return m_cursor;
}

bool LoadSaveFile::Eoln() const {
  if (Eof()) return true;
  uint8_t c = m_data[static_cast<size_t>(m_cursor)];
  return c == 13 || c == 10;
}

uint8_t LoadSaveFile::GetC() {
  uint8_t c = Eof() ? 255 : m_data[static_cast<size_t>(m_cursor)];
  ++m_cursor;
  return c;
}

bool LoadSaveFile::ReadReal(double* result) {
  *result = 0;
  const auto size = static_cast<int64_t>(m_data.size());
  while (m_cursor < size && std::isspace(m_data[static_cast<size_t>(m_cursor)])) ++m_cursor;
  if (m_cursor >= size) return false;
  // strtod needs a terminated text: copy the longest run a number can span,
  // hexadecimal ones with their exponent ("0x1p4") and "nan(...)" included.
  // The run is not cut short: a number written with many digits has its
  // exponent, and so its value, at the end.
  const auto inNumber = [](uint8_t c) { return std::isalnum(c) || (c != 0 && std::strchr("+-._()", c)); };
  size_t start = static_cast<size_t>(m_cursor);
  size_t end = start;
  while (end < m_data.size() && inNumber(m_data[end])) ++end;
  std::string text(reinterpret_cast<const char*>(m_data.data()) + start, end - start);
  char* stop = nullptr;
  double v = std::strtod(text.c_str(), &stop);
  size_t taken = static_cast<size_t>(stop - text.c_str());
  if (taken == 0) return false;
  *result = v;
  m_cursor += static_cast<int64_t>(taken);
  return true;
}

size_t LoadSaveFile::Read(void* dst, size_t size, size_t count) {
  if (m_cursor < 0 || Eof() || size == 0) return 0;
  size_t want = size * count;
  size_t avail = m_data.size() - static_cast<size_t>(m_cursor);
  size_t n = std::min(want, avail);
  std::memcpy(dst, m_data.data() + m_cursor, n);
  m_cursor += static_cast<int64_t>(n);
  return n;
}

size_t LoadSaveFile::Write(const void* src, size_t size, size_t count) {
  size_t n = size * count;
  if (n == 0) return 0;
  size_t at = static_cast<size_t>(m_cursor);
  if (at + n > m_data.size()) m_data.resize(at + n);
  std::memcpy(m_data.data() + at, src, n);
  m_cursor += static_cast<int64_t>(n);
  m_used = std::max(m_used, at + n);
  return n;
}

size_t LoadSaveFile::PutS(std::string_view text) {
  if (text.empty()) return 0;
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return Write(out.data(), 1, out.size());
}

LoadSaveFile* LoadSave_fopen(std::string_view name, std::string_view mode) {
  const bool text = mode.find('t') != std::string_view::npos;
  const bool append = mode.find('a') != std::string_view::npos;
  const bool wantRead = append || mode.find('r') != std::string_view::npos;
  const bool wantWrite = append || mode.find('w') != std::string_view::npos || mode.find('+') != std::string_view::npos;

  LoadSaveFile* file = nullptr;
  if (wantRead) {
    std::vector<uint8_t> bytes;
    if (LoadSave_ReadBundleFile(name, bytes) || LoadSave_ReadSaveFile(name, bytes)) {
      file = new LoadSaveFile;
      file->m_data = std::move(bytes);
      file->m_used = file->m_data.size();
      file->m_text = text;
      if (text && file->m_data.size() >= 3 && file->m_data[0] == 0xEF && file->m_data[1] == 0xBB &&
          file->m_data[2] == 0xBF)
        file->m_cursor = 3;
      if (append) file->m_cursor = static_cast<int64_t>(file->m_data.size());
    }
  }
  if (wantWrite) {
    if (!file) {
      file = new LoadSaveFile;
      file->m_text = text;
    }
    file->m_name.assign(name);
    file->m_write = true;
  }
  if (file) OpenFiles().insert(file);
  return file;
}

LoadSaveFile* LoadSave_OpenFromBytes(const void* data, size_t size, std::string_view name) {
  auto* file = new LoadSaveFile;
  const auto* bytes = static_cast<const uint8_t*>(data);
  file->m_data.assign(bytes, bytes + size);
  file->m_used = size;
  file->m_text = true;
  file->m_name.assign(name);  // kept for messages; the file is never written
  OpenFiles().insert(file);
  return file;
}

bool LoadSave_fclose(LoadSaveFile* file) {
  if (!file) return false;
  OpenFiles().erase(file);
  bool ok = true;
  if (file->m_write && !file->m_name.empty()) ok = LoadSave_WriteFile(file->m_name, file->m_data.data(), file->m_used);
  delete file;
  return ok;
}

void LoadSave_CloseAll() {
  std::vector<LoadSaveFile*> open(OpenFiles().begin(), OpenFiles().end());
  for (LoadSaveFile* f : open) LoadSave_fclose(f);
}
