// Small text helpers of the runtime core.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest text a string record holds, in bytes: a concatenation or a
// repetition that would pass it is the runtime error kTextTooLongError.
inline constexpr uint32_t kLongestText = 0x7FFFFFF0u;
inline constexpr const char* kTextTooLongError = "Invalid string length";

// The position of the first zero byte within the first `limit` bytes of
// `text`, or `limit` when there is none. Never reads past `limit` bytes.
size_t Text_BoundedLength(const char* text, size_t limit);

// Replaces *out (a memory-manager block, released first) with a new block
// holding `text` without its leading and trailing blanks and control
// characters (bytes 0 to 32) and bytes of 128 and above (read as signed bytes,
// none of them is above 32); inside the text every byte is kept. A null text
// gives null; a text of nothing but such bytes gives the empty text.
void String_Trim(char** out, const char* text);
