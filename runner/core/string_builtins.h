// The string built-ins of the Math group.
//
// The functions in namespace `text` compute the results on UTF-8 texts (a
// null text counts as empty); the built-in routines read their arguments and
// wrap them. Script positions are 1-based and count characters; only the byte
// functions count bytes.
#pragma once

#include <cstdint>
#include <string>

namespace text {

// Which ASCII classes Filter keeps.
enum FilterClass : unsigned { kLetters = 1, kDigits = 2 };

// string_copy: count characters from the 1-based index (an index below 1
// counts as 1, a negative count as 0); empty past the end.
std::string Copy(const char* s, int index, int count);
// string_char_at: the character at the 1-based index as a text; empty past the end.
std::string CharAt(const char* s, int index);
// string_ord_at: the character code at the 1-based index; -1 past the end.
int OrdAt(const char* s, int index);
// string_byte_at: the byte at the 1-based byte index as a signed 8-bit number;
// an index past the end reads the last byte; 0 for an empty text.
int ByteAt(const char* s, int index);
// string_set_byte_at: replaces the byte at the 1-based byte index with the low
// 8 bits of `byte`; false (and `s` unchanged) when the index is outside.
bool SetByteAt(std::string& s, int index, int byte);
// string_delete: the text without up to count characters from the 1-based index.
std::string Delete(const char* s, int index, int count);
// string_insert: sub inserted before the 1-based index, clamped to 1..length+1.
std::string Insert(const char* sub, const char* s, int index);
// string_lower / string_upper: each character that the user's default locale
// classes as upper (lower) case mapped by that locale's case conversion.
std::string Lower(const char* s);
std::string Upper(const char* s);
// string_repeat: n copies; empty for n <= 0. Copies longer than kLongestText
// are the runtime error kTextTooLongError (and the empty text).
std::string Repeat(const char* s, int n);
// string_letters / string_digits / string_lettersdigits.
std::string Filter(const char* s, unsigned classes);
// string_replace (all = false) and string_replace_all. Replacement text is
// never searched again; an empty sub leaves the text unchanged.
std::string Replace(const char* s, const char* sub, const char* replacement, bool all);
// string_count: occurrences of sub in s, overlapping ones included; an empty
// sub counts once per byte of s.
int Count(const char* sub, const char* s);
// string_pos: 1-based character position of sub in s; 0 when absent or when
// either text is empty.
int Pos(const char* sub, const char* s);
// string_format for a number: printed with a width of tot + dec and dec
// decimals, right-aligned with spaces.
std::string FormatNumber(double x, int tot, int dec);
// chr: the 16-bit character n; n below 128 keeps its low 7 bits. chr(0) is empty.
std::string Chr(int32_t n);
// ansi_char: one byte, the low 8 bits of n; a zero byte gives the empty text.
std::string AnsiChar(int32_t n);
// ord: the code of the first character; 0 for an empty text.
int Ord(const char* s);

}  // namespace text

struct RValue;

// A new memory-manager text holding the value's text form.
char* String_FromValue(const RValue* value);
