/*
 * Turns text into 16-bit characters and back, and builds counting, comparing and searching on top
 * of that. Decoding and stepping both take a character's length from its lead byte: below 0x80 one
 * byte, bit 0x20 clear two, otherwise three. Counting uses the stepping routine, while comparison
 * and search decode as they go. No state is kept between calls; the position lives in the caller's
 * pointer.
 */
#include "runner/core/utf8.h"

namespace {

// Reads one continuation byte; a zero byte (the terminator) is not consumed.
inline uint32_t Continuation(const unsigned char*& p) {
  const uint32_t b = *p;
  if (b != 0) ++p;
  return b & 0x3F;
}

}  // namespace

uint16_t UTF8_DecodeChar(const char** p) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(*p);
  const uint32_t b0 = *s;
  if (b0 == 0) return 0;
  ++s;
  uint32_t c;
  if (b0 < 0x80) {
    c = b0;
  } else if ((b0 & 0x20) == 0) {
    // Bytes C3 A9: 0x03 << 6 is 0xC0, and 0x29 from the second byte makes 0xE9.
    c = (b0 & 0x1F) << 6;
    c |= Continuation(s);
  } else {
    c = (b0 & 0x0F) << 12;
    c |= Continuation(s) << 6;
    c |= Continuation(s);
  }
  *p = reinterpret_cast<const char*>(s);
  return static_cast<uint16_t>(c);
}

// Writes no terminator; the caller needs room for up to 3 bytes.
void UTF8_EncodeChar(char** p, uint16_t c) {
  unsigned char* d = reinterpret_cast<unsigned char*>(*p);
  if (c < 0x80) {
    *d++ = static_cast<unsigned char>(c);
  } else if (c < 0x800) {
    *d++ = static_cast<unsigned char>(0xC0 | (c >> 6));
    *d++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  } else {
    *d++ = static_cast<unsigned char>(0xE0 | (c >> 12));
    *d++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    *d++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  }
  *p = reinterpret_cast<char*>(d);
}

int UTF8_Length(const char* s) {
  if (!s) return 0;
  int n = 0;
  while (*s) {
    s = UTF8_CharPointer(s, 1);
    ++n;
  }
  return n;
}

const char* UTF8_CharPointer(const char* s, int index) {
  // Skips by the lead byte's length without decoding; a sequence cut short
  // stops at the terminator, as in UTF8_DecodeChar.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  for (; index > 0 && *p; --index) {
    const unsigned char lead = *p++;
    if (lead < 0x80) continue;
    if (*p) ++p;
    if ((lead & 0x20) != 0 && *p) ++p;
  }
  return reinterpret_cast<const char*>(p);
}

int UTF8_CompareN(const char* a, const char* b, int n) {
  for (int k = 0; k < n; ++k) {
    const int ca = UTF8_DecodeChar(&a);
    const int cb = UTF8_DecodeChar(&b);
    if (ca != cb || ca == 0) return ca - cb;
  }
  return 0;
}

int UTF8_CompareNoCase(const char* a, const char* b) {
  auto fold = [](int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
  for (;;) {
    const int ca = UTF8_DecodeChar(&a);
    const int cb = UTF8_DecodeChar(&b);
    // Folding decides only equality; 'a' against 'B' returns 97 - 66 = 31.
    if (fold(ca) != fold(cb)) return ca - cb;
    if (ca == 0) return 0;
  }
}

const char* UTF8_Find(const char* hay, const char* needle) {
  if (!hay || !*hay) return nullptr;
  if (!needle || !*needle) return hay;
  // Limits each comparison to the needle, so hay may continue after the match.
  const int needleLength = UTF8_Length(needle);
  const char* rest = needle;
  const uint16_t first = UTF8_DecodeChar(&rest);
  const char* p = hay;
  while (*p) {
    const char* next = p;
    // The first character is compared before the whole needle.
    if (UTF8_DecodeChar(&next) == first && UTF8_CompareN(p, needle, needleLength) == 0) return p;
    p = next;
  }
  return nullptr;
}

int UTF8_Pos(const char* needle, const char* hay) {
  if (!needle || !*needle || !hay || !*hay) return -1;
  const char* found = UTF8_Find(hay, needle);
  if (!found) return -1;
  int index = 0;
  // Find advanced by the same decoding steps, so this loop lands exactly on found.
  for (const char* p = hay; p < found; ++index) UTF8_DecodeChar(&p);
  return index;
}
