#include "runner/core/text_ops.h"

#include <cstring>
#include <string>

#include "runner/core/memory.h"
#include "runner/core/string_builtins.h"
#include "runner/core/utf8.h"
#include "runner/core/value.h"

namespace {

char* NewBlock(const std::string& s) { return String_Duplicate(s.c_str()); }

}  // namespace

void String_DeleteChars(char** text, int index, int count) {
  if (!text || !*text) return;
  const int start = index - 1;
  if (start < 0 || count <= 0) return;
  char* from = const_cast<char*>(UTF8_CharPointer(*text, start));
  if (!*from) return;
  const char* to = UTF8_CharPointer(from, count);
  // The tail moves down within the same block, byte for byte: encoding its
  // characters again would change the 4-byte sequences and overlong forms a
  // text from a file or a peer may hold.
  std::memmove(from, to, std::strlen(to) + 1);
}

void String_Substring(char** out, const char* text, int start, int count) {
  KW_FREE(*out);
  std::string piece;
  if (text && count > 0) piece = text::Copy(text, start + 1, count);
  *out = NewBlock(piece);
}

void String_AppendText(char** text, const char* more) {
  std::string joined = *text ? *text : "";
  if (more) joined += more;
  KW_FREE(*text);
  *text = NewBlock(joined);
}

void String_ReplaceCore(char** out, const char* str, const char* substr, const char* newstr, bool all) {
  KW_FREE(*out);
  *out = NewBlock(text::Replace(str, substr, newstr, all));
}

char* String_NarrowCopy(const uint16_t* text) {
  std::string out;
  if (text) {
    for (; *text; ++text) {
      char buffer[3];
      char* end = buffer;
      UTF8_EncodeChar(&end, *text);
      out.append(buffer, static_cast<size_t>(end - buffer));
    }
  }
  return NewBlock(out);
}
