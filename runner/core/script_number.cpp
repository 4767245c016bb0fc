// Number text as the script object model reads it.
#include <utf8proc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runner/core/numeric.h"
#include "runner/core/utf8.h"

namespace {

// White space around number text: the listed codes below 161, and from 161
// on every code point of the categories counted as blank (spacing marks,
// separators and the control, format, surrogate and private-use codes).
bool IsWhiteSpace(utf8proc_int32_t c) {
  if (c < 161) return c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32 || c == 160;
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO: return true;
    default: return false;
  }
}

// The text from p on with the leading white characters skipped. Characters
// are decoded as the runner's texts are everywhere (16-bit units of one to
// three bytes), so an encoded surrogate reads as a surrogate and is blank.
const char* SkipWhite(const char* p) {
  for (;;) {
    const char* next = p;
    const uint16_t c = UTF8_DecodeChar(&next);
    if (c == 0 || !IsWhiteSpace(c)) return p;
    p = next;
  }
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

}  // namespace

double Num_ScriptTextToNumber(const char* text) {
  if (!text || !*text) return 0;
  const char* s = SkipWhite(text);
  if (!*s) return 0;
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  double value = 0;
  const char* end = nullptr;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    if (!IsHexDigit(s[2])) return nan;
    // The digits fill a 32-bit integer, wrapping: 0xFFFFFFFF is -1.
    uint32_t v = 0;
    for (end = s + 2; IsHexDigit(*end); ++end) v = v * 16 + static_cast<uint32_t>(HexValue(*end));
    value = static_cast<int32_t>(v);
  } else if (s[0] == 'I') {
    if (std::strncmp(s, "Infinity", 8) != 0) return nan;
    value = inf;
    end = s + 8;
  } else if ((s[0] == '-' || s[0] == '+') && std::strncmp(s + 1, "Infinity", 8) == 0) {
    value = s[0] == '-' ? -inf : inf;
    end = s + 9;
  } else if (s[0] == '-' || s[0] == '+' || (s[0] >= '0' && s[0] <= '9') || s[0] == '.') {
    // After a sign this is whatever the C library reads ("-0x10" is -16 and
    // "-inf" the infinity); after a digit or a point, decimal notation.
    char* stop = nullptr;
    value = std::strtod(s, &stop);
    end = stop;
  } else {
    return nan;
  }
  // Only white space may follow the number.
  return *SkipWhite(end) ? nan : value;
}
