// Number text as the script object model reads it.
#include <utf8proc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "runner/core/numeric.h"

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

// The bytes of the white code point that begins at `at` of s, or 0.
size_t WhiteAt(const std::string& s, size_t at) {
  utf8proc_int32_t c = -1;
  const utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()) + at,
                                              static_cast<utf8proc_ssize_t>(s.size() - at), &c);
  return n > 0 && IsWhiteSpace(c) ? static_cast<size_t>(n) : 0;
}

// s without the white space at its two ends.
std::string TrimWhite(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b) {
    const size_t n = WhiteAt(s, a);
    if (n == 0) break;
    a += n;
  }
  while (b > a) {
    // The last code point begins at the last byte that is no continuation.
    size_t start = b - 1;
    while (start > a && (static_cast<uint8_t>(s[start]) & 0xC0) == 0x80) --start;
    if (start + WhiteAt(s, start) != b) break;
    b = start;
  }
  return s.substr(a, b - a);
}

}  // namespace

double Num_ScriptTextToNumber(const char* text) {
  if (!text) return 0;
  const std::string s = TrimWhite(text);
  if (s.empty()) return 0;
  if (s == "Infinity" || s == "+Infinity") return std::numeric_limits<double>::infinity();
  if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    // The digits fill a 32-bit integer, wrapping: 0xFFFFFFFF is -1.
    uint32_t v = 0;
    for (size_t i = 2; i < s.size(); ++i) {
      const char c = s[i];
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
      if (digit < 0) return std::nan("");
      v = v * 16 + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(v);
  }
  // Text that begins with a digit or a point is decimal notation; text that
  // begins with a sign is whatever the C library reads after it (so "-0x10"
  // is -16 and "-inf" the infinity); anything else is no number.
  const char lead = s[0];
  if (lead != '-' && lead != '+') {
    if (!((lead >= '0' && lead <= '9') || lead == '.')) return std::nan("");
    for (char c : s) {
      if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return std::nan("");
    }
  }
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() ? v : std::nan("");
}
