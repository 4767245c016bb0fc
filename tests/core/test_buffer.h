// A small little-endian buffer with the typed operations the saved-game
// layouts use, for tests of value and variable serialisation.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "runner/core/memory.h"
#include "runner/core/value_serialise.h"

class TestBuffer {
 public:
  std::vector<uint8_t> bytes;
  size_t cursor = 0;

  // Types other than the two named write nothing at all. The S32 branch truncates toward zero, so
  // 2.9 is stored as 2.
  void Write(int type, double* value) {
    if (type == ValueSerial::kTypeS32) {
      int32_t n = static_cast<int32_t>(*value);
      Put(&n, 4);
    } else if (type == ValueSerial::kTypeF64) {
      Put(value, 8);
    }
  }
  bool Read(int type, double* value) {
    if (type == ValueSerial::kTypeS32) {
      int32_t n;
      if (!Take(&n, 4)) return false;
      *value = n;
      return true;
    }
    return type == ValueSerial::kTypeF64 && Take(value, 8);
  }
  void WriteString(const char* text) { Put(text, std::strlen(text) + 1); }
  // Looks for the NUL before allocating, so an unterminated string returns nullptr and leaves the
  // cursor where it was. The copy includes the NUL ("ab" takes 3 bytes) and belongs to the caller,
  // who frees it with KW_FREE.
  char* ReadString() {
    const void* end = std::memchr(bytes.data() + cursor, 0, bytes.size() - cursor);
    if (!end) return nullptr;
    size_t n = static_cast<const uint8_t*>(end) - (bytes.data() + cursor) + 1;
    char* text = static_cast<char*>(KW_ALLOC(static_cast<uint32_t>(n)));
    Take(text, n);
    return text;
  }
  void Put(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }

 private:
  bool Take(void* p, size_t n) {
    // Subtracting avoids overflow in cursor + n, provided cursor never passes bytes.size(). A
    // short read changes neither the output nor the cursor.
    if (bytes.size() - cursor < n) return false;
    std::memcpy(p, bytes.data() + cursor, n);
    cursor += n;
    return true;
  }
};
