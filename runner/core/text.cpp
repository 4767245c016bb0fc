#include "runner/core/text.h"

#include <cstring>

#include "runner/core/memory.h"

size_t Text_BoundedLength(const char* text, size_t limit) {
  if (!text) return 0;
  const void* zero = std::memchr(text, 0, limit);
  return zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : limit;
}

namespace {

// A byte is trimmed when, read as a signed byte, it is not above 32: blanks
// and control characters, and every byte of 128 or more.
bool IsTrimmed(char c) { return static_cast<signed char>(c) <= 32; }

}  // namespace

void String_Trim(char** out, const char* text) {
  KW_FREE(*out);
  *out = nullptr;
  if (!text) return;
  const char* begin = text;
  const char* end = text + std::strlen(text);
  while (begin < end && IsTrimmed(*begin)) ++begin;
  while (end > begin && IsTrimmed(end[-1])) --end;
  size_t length = static_cast<size_t>(end - begin);
  auto* result = static_cast<char*>(KW_ALLOC(static_cast<uint32_t>(length + 1)));
  std::memcpy(result, begin, length);
  result[length] = '\0';
  *out = result;
}
