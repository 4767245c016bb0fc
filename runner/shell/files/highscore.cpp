/*
 * Keeps the high score table in memory and stores it as one small binary save file. The table is a
 * single shared object: Add places a score in descending order and marks the table changed, and
 * Save writes only when that mark is set. Deserialise reads back what Serialise lays out: a tag,
 * the total size, then for each place a name length, the padded name and the value.
 */
#include "runner/shell/files/highscore.h"

#include <cstring>

#include "runner/shell/files/paths.h"

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool GetU32(const std::vector<uint8_t>& in, size_t& pos, size_t end, uint32_t& v) {
  // The subtraction is unsigned and wraps when pos is past end, so the second test is needed to
  // catch that case.
  if (end - pos < 4 || pos > end) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[pos + i]) << (8 * i);
  pos += 4;
  return true;
}

constexpr uint32_t kMaxNameLength = 256;

}  // namespace

HighscoreTable& Highscores() {
  static HighscoreTable table;
  return table;
}

void HighscoreTable::Clear() {
  for (auto& e : m_entries) e = HighscoreEntry{settings.nobody, 0};
}

void HighscoreTable::Add(const std::string& name, int32_t value) {
  for (int place = 0; place < kPlaces; ++place) {
    // The strict comparison puts a tied score below the older one: adding 30 to 50, 30, 10 gives
    // 50, 30, 30 and the last place drops off.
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
  size_t pos = 4;
  uint32_t total = 0;
  GetU32(in, pos, in.size(), total);
  if (total > in.size()) return false;
  // Bytes after the stated total are ignored. With a total below 8 the first read fails and the
  // table stays as it was.
  const size_t end = total;
  // Parse into a copy so a truncated entry never leaves half an entry behind.
  auto entries = m_entries;
  for (auto& e : entries) {
    uint32_t length = 0;
    if (!GetU32(in, pos, end, length) || length > kMaxNameLength) break;
    std::optional<std::string> name;
    if (length > 0) {
      // Rounds up to a multiple of 4, as the writer pads: a 5-byte name takes 8 bytes.
      size_t padded = (length + 3u) & ~3u;
      if (end - pos < padded) break;
      name = std::string(reinterpret_cast<const char*>(in.data() + pos), length);
      pos += padded;
    }
    uint32_t value = 0;
    if (!GetU32(in, pos, end, value)) break;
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
