// UTF-8 character routines used by every text operation that counts
// characters (string built-ins, input, files, dialogs).
//
// Characters are 16-bit units held as 1 to 3 bytes; there are no 4-byte
// sequences (a lead byte of 0xF0 and above starts a 3-byte character). A text
// ends at its first zero byte. Continuation bytes are not validated, but a
// sequence cut short by the terminating zero never reads past it.
#pragma once

#include <cstdint>

// Decodes the character at *p and advances *p past it. At the end of the text
// it returns 0 and leaves *p on the terminator.
uint16_t UTF8_DecodeChar(const char** p);
// Writes c as 1 to 3 bytes at *p and advances *p.
void UTF8_EncodeChar(char** p, uint16_t c);
// Bytes UTF8_EncodeChar writes for c.
inline int UTF8_EncodedSize(uint16_t c) { return c < 0x80 ? 1 : (c < 0x800 ? 2 : 3); }
// Number of characters (0 for an empty or null text).
int UTF8_Length(const char* s);
// Byte pointer of the 0-based character `index`, or of the terminator when
// the text has fewer characters.
const char* UTF8_CharPointer(const char* s, int index);
// Compares at most n characters: 0 when n characters matched (n <= 0 always
// matches); else a's character minus b's where they differ or either ends.
int UTF8_CompareN(const char* a, const char* b, int n);
// Compares whole texts with the ASCII letters folded to lower case; the
// difference of the raw characters where they first differ, 0 when equal.
int UTF8_CompareNoCase(const char* a, const char* b);
// The first character position of hay where needle occurs, or null; null for
// an empty hay; an empty needle matches at the first position.
const char* UTF8_Find(const char* hay, const char* needle);
// 0-based character index of the first needle in hay; -1 when absent or when
// either text is null or empty.
int UTF8_Pos(const char* needle, const char* hay);
