#include "runner/core/string_builtins.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <string>

#include "runner/core/args.h"
#include "runner/core/console.h"
#include "runner/core/math_routines.h"
#include "runner/core/text.h"
#include "runner/core/memory.h"
#include "runner/core/utf8.h"
#include "runner/core/value.h"

namespace text {
namespace {

inline const char* Safe(const char* s) { return s ? s : ""; }

void AppendChar(std::string& out, uint16_t c) {
  char buffer[3];
  char* end = buffer;
  UTF8_EncodeChar(&end, c);
  out.append(buffer, static_cast<size_t>(end - buffer));
}

// Byte offset just past `count` characters from p (stops at the terminator).
const char* SkipChars(const char* p, int count) { return UTF8_CharPointer(p, count); }

// The character classes of the user's default locale (LC_ALL, else LC_CTYPE,
// else LANG), as a locale object of its own: the process-wide locale, which
// worker threads read meanwhile, never changes. A locale the system does not
// have leaves the "C" classes, as switching to it would. Made again only when
// the environment names another locale (making one takes tens of
// microseconds).
locale_t UserCtype() {
  static std::mutex guard;
  static std::string name;
  static locale_t made = nullptr;
  std::string wanted;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    if (const char* value = std::getenv(variable); value && *value) {
      wanted = value;
      break;
    }
  }
  const std::lock_guard<std::mutex> lock(guard);
  if (made && wanted == name) return made;
  locale_t fresh = newlocale(LC_CTYPE_MASK, wanted.c_str(), nullptr);
  if (!fresh) fresh = newlocale(LC_CTYPE_MASK, "C", nullptr);
  if (!fresh) return made;
  if (made) freelocale(made);
  made = fresh;
  name = wanted;
  return made;
}

// Each character that `classify` picks is replaced by what `map` gives, both
// in the user's locale.
template <typename Classify, typename Map>
std::string MapCase(const char* s, Classify classify, Map map) {
  s = Safe(s);
  const locale_t ctype = UserCtype();
  std::string out;
  out.reserve(std::strlen(s));
  while (*s) {
    uint16_t c = UTF8_DecodeChar(&s);
    if (ctype && classify(static_cast<wint_t>(c), ctype)) {
      const wint_t mapped = map(static_cast<wint_t>(c), ctype);
      // Characters stay 16-bit: a mapping outside that range is not applied.
      if (mapped > 0 && mapped <= 0xFFFF) c = static_cast<uint16_t>(mapped);
    }
    AppendChar(out, c);
  }
  return out;
}

}  // namespace

std::string Copy(const char* s, int index, int count) {
  s = Safe(s);
  if (index < 1) index = 1;
  if (count <= 0) return {};
  const char* start = SkipChars(s, index - 1);
  const char* end = SkipChars(start, count);
  return std::string(start, end);
}

std::string CharAt(const char* s, int index) { return Copy(s, index, 1); }

int OrdAt(const char* s, int index) {
  s = Safe(s);
  if (index < 1) index = 1;
  const char* p = SkipChars(s, index - 1);
  if (!*p) return -1;
  return UTF8_DecodeChar(&p);
}

int ByteAt(const char* s, int index) {
  s = Safe(s);
  const int length = static_cast<int>(std::strlen(s));
  if (length == 0) return 0;
  if (index < 1) index = 1;
  if (index > length) index = length;
  return static_cast<int8_t>(s[index - 1]);
}

bool SetByteAt(std::string& s, int index, int byte) {
  if (index < 1 || static_cast<size_t>(index) > s.size()) return false;
  s[static_cast<size_t>(index) - 1] = static_cast<char>(byte & 0xFF);
  return true;
}

// Delete and Insert copy the bytes they keep as they are, without decoding
// and encoding them again: a text read from a file or a peer may hold 4-byte
// sequences or overlong forms, which the 16-bit character model would change
// (a 4-byte character would lose its last byte, an overlong 0 would end the
// text).
std::string Delete(const char* s, int index, int count) {
  s = Safe(s);
  const int start = index - 1;
  if (start < 0 || count <= 0) return s;
  const char* from = SkipChars(s, start);
  if (!*from) return s;  // start is not below the length
  const char* to = SkipChars(from, count);
  std::string out(s, from);
  out.append(to);
  return out;
}

std::string Insert(const char* sub, const char* s, int index) {
  s = Safe(s);
  sub = Safe(sub);
  if (index < 1) index = 1;
  const char* at = SkipChars(s, index - 1);  // clamps to the end of the text
  std::string out;
  out.reserve(std::strlen(s) + std::strlen(sub));
  out.append(s, at);
  out.append(sub);
  out.append(at);
  return out;
}

std::string Lower(const char* s) {
  return MapCase(
      s, [](wint_t c, locale_t l) { return iswupper_l(c, l) != 0; },
      [](wint_t c, locale_t l) { return towlower_l(c, l); });
}

std::string Upper(const char* s) {
  return MapCase(
      s, [](wint_t c, locale_t l) { return iswlower_l(c, l) != 0; },
      [](wint_t c, locale_t l) { return towupper_l(c, l); });
}

std::string Repeat(const char* s, int n) {
  s = Safe(s);
  std::string out;
  if (n <= 0 || !*s) return out;
  const size_t length = std::strlen(s);
  if (length > kLongestText / static_cast<size_t>(n)) {
    VXError("%s", kTextTooLongError);
    return out;
  }
  out.reserve(length * static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) out.append(s, length);
  return out;
}

std::string Filter(const char* s, unsigned classes) {
  s = Safe(s);
  std::string out;
  for (; *s; ++s) {
    const char c = *s;
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    if ((letter && (classes & kLetters)) || (digit && (classes & kDigits))) out.push_back(c);
  }
  return out;
}

std::string Replace(const char* s, const char* sub, const char* replacement, bool all) {
  s = Safe(s);
  replacement = Safe(replacement);
  const int subLength = UTF8_Length(sub);
  std::string out;
  const char* rest = s;
  while (*rest) {
    const char* found = (sub && *sub) ? UTF8_Find(rest, sub) : nullptr;
    if (!found) break;
    out.append(rest, found);
    out.append(replacement);
    rest = SkipChars(found, subLength);
    if (!all) break;
  }
  out.append(rest);
  return out;
}

int Count(const char* sub, const char* s) {
  s = Safe(s);
  const char* end = s + std::strlen(s);
  int count = 0;
  for (const char* p = s; p < end;) {
    const char* found = UTF8_Find(p, sub);
    if (!found) break;
    ++count;
    p = found + 1;  // one byte on, so overlapping occurrences count
  }
  return count;
}

int Pos(const char* sub, const char* s) { return UTF8_Pos(sub, s) + 1; }

std::string FormatNumber(double x, int tot, int dec) {
  // The width is tot + dec as given. A negative decimal count has no
  // meaning for the format, so the number is then printed without decimals.
  const long long width = static_cast<long long>(tot) + dec;
  if (dec < 0) dec = 0;
  // A negative width left-aligns, as the "%-Nf" form would. Width and
  // decimals are capped so a script cannot ask for gigabytes of padding.
  const int w = width > 100000 ? 100000 : (width < -100000 ? -100000 : static_cast<int>(width));
  const int precision = dec > 100000 ? 100000 : dec;
  char small[64];
  const int n = std::snprintf(small, sizeof small, "%*.*f", w, precision, x);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), "%*.*f", w, precision, x);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Chr(int32_t n) {
  const uint16_t c = n < 128 ? static_cast<uint16_t>(n & 0x7F) : static_cast<uint16_t>(n & 0xFFFF);
  std::string out;
  if (c != 0) AppendChar(out, c);
  return out;
}

std::string AnsiChar(int32_t n) {
  const char byte = static_cast<char>(n & 0xFF);
  return byte ? std::string(1, byte) : std::string();
}

int Ord(const char* s) {
  s = Safe(s);
  return UTF8_DecodeChar(&s);
}

}  // namespace text

// ---- built-in routines ----

char* String_FromValue(const RValue* value) {
  constexpr int32_t kInitialCapacity = 256;
  char* start = static_cast<char*>(KW_ALLOC(kInitialCapacity));
  start[0] = '\0';
  char* cursor = start;
  int32_t capacity = kInitialCapacity;
  RValue_AppendText(&cursor, &start, &capacity, value);
  return start;
}

namespace {

inline void SetText(RValue* result, const std::string& s) {
  RValue_SetStringLen(result, s.data(), static_cast<uint32_t>(s.size()));
}

}  // namespace

// A string already is its own text, so the width and the decimals are read
// only for a number.
BUILTIN_ROUTINE(F_StringFormat) {
  if (args[0].kind == KIND_STRING) {
    RValue_Copy(result, &args[0]);
    return;
  }
  const double x = VXGetReal(args, 0);
  SetText(result, text::FormatNumber(x, VXGetInt32(args, 1), VXGetInt32(args, 2)));
}

namespace math_builtin {

RValue String(const RValue& v) {
  char* textForm = String_FromValue(&v);
  RValue text = MakeUndefined();
  RValue_SetString(&text, textForm);
  KW_FREE(textForm);
  return text;
}

int32_t StringByteLength(const char* s) { return s ? static_cast<int32_t>(std::strlen(s)) : 0; }
// A zero byte written into the text ends it there.
std::string StringSetByteAt(const char* s, int32_t index, int32_t byte) {
  std::string copy = s ? s : "";
  if (!text::SetByteAt(copy, index, byte)) {
    Console_ReportError("string_set_byte_at : index beyond end of string", false);
  }
  return copy.substr(0, copy.find('\0'));
}
std::string StringLetters(const char* s) { return text::Filter(s, text::kLetters); }
std::string StringDigits(const char* s) { return text::Filter(s, text::kDigits); }
std::string StringLettersDigits(const char* s) { return text::Filter(s, text::kLetters | text::kDigits); }
std::string StringReplace(const char* s, const char* sub, const char* replacement) {
  return text::Replace(s, sub, replacement, false);
}
std::string StringReplaceAll(const char* s, const char* sub, const char* replacement) {
  return text::Replace(s, sub, replacement, true);
}

}  // namespace math_builtin
