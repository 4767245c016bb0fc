// The body of a bytecode chunk being written at a known package offset: words
// and texts appended in order, with the package offset of what comes next
// (the records of CODE, VARI and FUNC name places by package offset).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace vmtest {

class ChunkBody {
 public:
  explicit ChunkBody(uint32_t at) : m_at(at) {}
  uint32_t Pos() const { return m_at + static_cast<uint32_t>(bytes.size()); }
  void U32(uint32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    bytes.insert(bytes.end(), b, b + 4);
  }
  // A zero-terminated text padded to a word; returns its package offset.
  uint32_t Text(const char* s) {
    const uint32_t at = Pos();
    bytes.insert(bytes.end(), s, s + std::strlen(s) + 1);
    while (bytes.size() % 4) bytes.push_back(0);
    return at;
  }
  std::vector<uint8_t> bytes;

 private:
  uint32_t m_at;
};

}  // namespace vmtest
