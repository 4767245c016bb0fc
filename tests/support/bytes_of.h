// Objects as the bytes they are stored in, for tests that check a copy was
// made byte for byte (padding included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <class T>
std::vector<uint8_t> BytesOf(const T* first, size_t count = 1) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(first);
  return {bytes, bytes + count * sizeof(T)};
}
