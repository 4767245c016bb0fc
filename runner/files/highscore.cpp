#include "runner/files/highscore.h"

#include <cstring>

#include "runner/core/byte_reader.h"
#include "runner/files/files_lifetime.h"
#include "runner/files/paths.h"

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

constexpr uint32_t kMaxNameLength = 256;

}  // namespace

HighscoreTable& Highscores() { return g_FilesProcess.highscores; }

void HighscoreTable::Clear() {
  for (auto& e : m_entries) e = HighscoreEntry{settings.nobody, 0};
}

void HighscoreTable::Add(const std::string& name, int32_t value) {
  for (int place = 0; place < kPlaces; ++place) {
    if (m_entries[place].value < value) {
      for (int i = kPlaces - 1; i > place; --i) m_entries[i] = m_entries[i - 1];
      m_entries[place] = HighscoreEntry{name, value};
      m_changed = true;
      return;
    }
  }
}

int32_t HighscoreTable::Value(int place) const {
  return place >= 1 && place <= kPlaces ? m_entries[place - 1].value : 0;
}

std::string HighscoreTable::Name(int place) const {
  if (place < 1 || place > kPlaces) return settings.nobody;
  return m_entries[place - 1].name.value_or(std::string());
}

std::vector<uint8_t> HighscoreTable::Serialise() const {
  std::vector<uint8_t> out{'H', 'I', 'S', 'C'};
  PutU32(out, 0);
  for (const auto& e : m_entries) {
    if (!e.name) {
      // A nameless entry (read from a file) keeps its value, so a score is
      // never lost by loading and saving the table.
      PutU32(out, 0);
      PutU32(out, static_cast<uint32_t>(e.value));
      continue;
    }
    const std::string& n = *e.name;
    PutU32(out, static_cast<uint32_t>(n.size()));
    out.insert(out.end(), n.begin(), n.end());
    while (out.size() % 4 != 0) out.push_back(0xF0);
    PutU32(out, static_cast<uint32_t>(e.value));
  }
  uint32_t total = static_cast<uint32_t>(out.size());
  std::memcpy(out.data() + 4, &total, 4);  // little-endian host
  return out;
}

bool HighscoreTable::Deserialise(const std::vector<uint8_t>& in) {
  if (in.size() < 8 || std::memcmp(in.data(), "HISC", 4) != 0) return false;
  const uint32_t total = ByteReader(in.data(), in.size()).At(4).U32();
  if (total > in.size()) return false;
  // The stored total is only held against the file's size: the entries are
  // read as far as the file's own bytes go, whatever total it claims.
  ByteReader r(in.data(), in.size());
  r.Seek(8);
  // Parse into a copy so a truncated entry never leaves half an entry behind.
  auto entries = m_entries;
  for (auto& e : entries) {
    const uint32_t length = r.U32();
    if (r.Failed() || length > kMaxNameLength) break;
    std::optional<std::string> name;
    if (length > 0) {
      const std::span<const uint8_t> padded = r.Take((length + 3u) & ~3u);
      if (r.Failed()) break;
      // The name is the text up to its first zero byte, if it holds one.
      const char* text = reinterpret_cast<const char*>(padded.data());
      name = std::string(text, strnlen(text, length));
    }
    const uint32_t value = r.U32();
    if (r.Failed()) break;
    e = HighscoreEntry{std::move(name), static_cast<int32_t>(value)};
  }
  m_entries = entries;
  return true;
}

void HighscoreTable::Load() {
  std::vector<uint8_t> bytes;
  if (LoadSave_ReadSaveFile(kFileName, bytes)) Deserialise(bytes);
  m_changed = false;
}

bool HighscoreTable::Save() {
  if (!m_changed) return true;
  m_changed = false;
  std::vector<uint8_t> bytes = Serialise();
  return LoadSave_WriteFile(kFileName, bytes.data(), bytes.size());
}
