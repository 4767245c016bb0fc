/*
 * Keeps a file's contents in a byte vector and serves reads, writes and seeks from one cursor into
 * it. LoadSave_fopen and LoadSave_OpenFromBytes fill the vector and enter the object in a shared
 * set of open files. LoadSave_fclose takes it out of the set, writes the bytes if the object was
 * opened for writing, and frees it. LoadSave_CloseAll does the same for whatever is still in the
 * set, so until then a change exists only in memory.
 */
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

// The length of the longest text at s that strtod could take as a number:
// a sign, then "inf", "infinity", "nan" or "nan(...)", or decimal or "0x"
// hexadecimal digits with one point and an exponent. strtod decides what of
// it is a number; nothing after it can change that. Each read copies only
// this much, so reading many numbers from one long run of characters stays
// linear.
size_t NumberSpan(const uint8_t* s, size_t n) {
  // Past the end this gives 0, which is no letter, digit, sign or point, so every scan below stops
  // there without its own bounds check.
  const auto at = [s, n](size_t k) { return k < n ? s[k] : uint8_t{0}; };
  size_t i = 0;
  if (at(i) == '+' || at(i) == '-') ++i;
  if (std::isalpha(at(i))) {
    size_t j = i;
    while (j - i < 8 && std::isalpha(at(j))) ++j;
    // Without a closing bracket only the word counts: "nan(12)" spans 7 characters, "nan(12" spans
    // 3.
    if (at(j) == '(') {
      size_t k = j + 1;
      while (std::isalnum(at(k)) || at(k) == '_') ++k;
      if (at(k) == ')') return k + 1;
    }
    return j;
  }
  const bool hex = at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X');
  const auto digit = [hex](uint8_t c) { return hex ? std::isxdigit(c) != 0 : std::isdigit(c) != 0; };
  if (hex) i += 2;
  while (digit(at(i))) ++i;
  if (at(i) == '.') {
    ++i;
    while (digit(at(i))) ++i;
  }
  // An exponent mark without digits still counts: "2e+" spans 3, strtod takes 1, and ReadReal
  // advances by that 1.
  const uint8_t e = at(i);
  if (hex ? (e == 'p' || e == 'P') : (e == 'e' || e == 'E')) {
    ++i;
    if (at(i) == '+' || at(i) == '-') ++i;
    while (std::isdigit(at(i))) ++i;
  }
  return i;
}
}  // namespace

// Start and relative seeks stop at 0 but may pass the end, where Write can extend the data. An end
// seek counts backwards: with 10 bytes, offset 3 puts the cursor at 7. An unknown origin leaves
// the cursor alone.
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

// A stored byte 255 looks the same as the end, so call Eof first to tell them apart.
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
  // strtod needs a terminated text: copy the number's whole text, however
  // long (a number written with many digits has its exponent, and so its
  // value, at the end).
  const size_t start = static_cast<size_t>(m_cursor);
  const size_t span = NumberSpan(m_data.data() + start, m_data.size() - start);
  std::string text(reinterpret_cast<const char*>(m_data.data()) + start, span);
  char* stop = nullptr;
  double v = std::strtod(text.c_str(), &stop);
  size_t taken = static_cast<size_t>(stop - text.c_str());
  if (taken == 0) return false;
  *result = v;
  m_cursor += static_cast<int64_t>(taken);
  return true;
}

// Returns bytes, not items as fread does: with 10 bytes left, size 4 and count 3 give 10, the last
// item being partial.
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
  // Growing fills any gap with zeros: 2 bytes written at cursor 6 of a 4-byte file make 8 bytes,
  // with bytes 4 and 5 zero.
  if (at + n > m_data.size()) m_data.resize(at + n);
  std::memcpy(m_data.data() + at, src, n);
  m_cursor += static_cast<int64_t>(n);
  m_used = std::max(m_used, at + n);
  return n;
}

// The count includes the added CRs: "a\nb" returns 4.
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
    // Reached by a plain "w", which starts empty, and by "a" or "r+" when neither folder had the
    // file. An existing file opened with "r+" keeps its contents.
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

// The object is freed even when the write fails, so the pointer is dead after either result.
bool LoadSave_fclose(LoadSaveFile* file) {
  if (!file) return false;
  OpenFiles().erase(file);
  bool ok = true;
  if (file->m_write && !file->m_name.empty()) ok = LoadSave_WriteFile(file->m_name, file->m_data.data(), file->m_used);
  delete file;
  return ok;
}

void LoadSave_CloseAll() {
  // The set is copied first because LoadSave_fclose erases from it, which would invalidate the
  // iterator of a loop over the set itself.
  std::vector<LoadSaveFile*> open(OpenFiles().begin(), OpenFiles().end());
  for (LoadSaveFile* f : open) LoadSave_fclose(f);
}
