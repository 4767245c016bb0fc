// A checked reader of little-endian binary data held in memory (files,
// packages, peers' requests). Every read is checked against the bytes left:
// one that does not fit reads nothing, gives 0 (an empty text), and sets the
// sticky failure flag, after which every read fails the same way. Callers
// read a whole record and test Failed() once.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
  ByteReader(const uint8_t* data, size_t size) : m_bytes(data, size) {}

  bool Failed() const { return m_failed; }
  // Marks the reader failed (a caller's own check of a value just read).
  void Fail() { m_failed = true; }

  size_t Size() const { return m_bytes.size(); }
  size_t Position() const { return m_pos; }
  // The bytes not read yet (0 once failed).
  size_t Left() const { return m_failed ? 0 : m_bytes.size() - m_pos; }
  // Whether `count` items of `size` bytes each fit in what is left; the
  // product is never formed, so it cannot wrap.
  bool Fits(uint64_t count, uint64_t size) const { return size == 0 || count <= Left() / size; }

  // Moves to `offset` from the start; past the end fails the reader.
  void Seek(uint64_t offset) {
    if (m_failed || offset > m_bytes.size()) {
      Fail();
      return;
    }
    m_pos = static_cast<size_t>(offset);
  }
  // A reader of the same bytes at `offset` from their start (failed past the
  // end), for formats that point from one record to another.
  ByteReader At(uint64_t offset) const {
    ByteReader at(m_bytes);
    at.Seek(offset);
    return at;
  }
  // Steps over `count` bytes; false (and failed) when they are not there.
  bool Skip(uint64_t count) {
    Take(count);
    return !m_failed;
  }

  uint8_t U8() { return Number<uint8_t>(); }
  int8_t I8() { return Number<int8_t>(); }
  uint16_t U16() { return Number<uint16_t>(); }
  int16_t I16() { return Number<int16_t>(); }
  uint32_t U32() { return Number<uint32_t>(); }
  int32_t I32() { return Number<int32_t>(); }
  uint64_t U64() { return Number<uint64_t>(); }
  int64_t I64() { return Number<int64_t>(); }
  float F32() { return std::bit_cast<float>(U32()); }
  double F64() { return std::bit_cast<double>(U64()); }

  // The next `count` bytes in place; empty (and failed) when they are not
  // all there. A count of 0 gives an empty span and never fails.
  std::span<const uint8_t> Take(uint64_t count) {
    if (m_failed || count > m_bytes.size() - m_pos) {
      Fail();
      return {};
    }
    std::span<const uint8_t> out = m_bytes.subspan(m_pos, static_cast<size_t>(count));
    m_pos += static_cast<size_t>(count);
    return out;
  }
  // Copies the next `count` bytes into `out`; false (and failed, `out`
  // untouched) when they are not all there.
  bool Read(void* out, size_t count) {
    std::span<const uint8_t> bytes = Take(count);
    if (m_failed) return false;
    if (count > 0) std::memcpy(out, bytes.data(), count);
    return true;
  }
  // The bytes up to the next zero byte, which is consumed too. Without a zero
  // byte in what is left the reader fails, nothing is consumed, and the text
  // is empty.
  std::string Text() {
    if (m_failed) return {};
    const std::span<const uint8_t> rest = m_bytes.subspan(m_pos);
    const void* zero = rest.empty() ? nullptr : std::memchr(rest.data(), 0, rest.size());
    if (zero == nullptr) {
      Fail();
      return {};
    }
    const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - rest.data());
    m_pos += length + 1;
    return {reinterpret_cast<const char*>(rest.data()), length};
  }
  // The zero-ended text at `offset` from the start of the bytes, for formats
  // whose records point at their texts; offset 0 points at none and gives an
  // empty text. False (with `out` empty) when the offset lies past the end or
  // the text runs off it; this reader is not moved and never fails.
  bool TextAt(uint64_t offset, std::string* out) const {
    out->clear();
    if (offset == 0) return true;
    ByteReader at = At(offset);
    *out = at.Text();
    return !at.Failed();
  }

 private:
  template <class T>
  T Number() {
    uint8_t raw[sizeof(T)] = {};
    if (!Read(raw, sizeof(T))) return 0;
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= uint64_t{raw[i]} << (8 * i);
    return static_cast<T>(static_cast<std::make_unsigned_t<T>>(v));
  }

  std::span<const uint8_t> m_bytes;
  size_t m_pos = 0;
  bool m_failed = false;
};
