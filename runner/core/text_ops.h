// Text editing on memory-manager blocks, for the runner's modules that keep
// their texts in such blocks (actions, dialogs, input). The results follow
// the string built-ins (string_builtins.h).
#pragma once

#include <cstdint>

// Deletes in place up to count characters from the 1-based index. Nothing
// changes for an index outside the text or a count of 0 or less.
void String_DeleteChars(char** text, int index, int count);
// Frees *out and stores a new block with at most count characters from the
// 0-based character start; empty when start is at or past the end.
void String_Substring(char** out, const char* text, int start, int count);
// Replaces *text by a new block holding *text followed by more (a null *text
// counts as empty).
void String_AppendText(char** text, const char* more);
// Frees *out and stores str with the first (or every) occurrence of substr
// replaced by newstr.
void String_ReplaceCore(char** out, const char* str, const char* substr, const char* newstr, bool all);
// A new block holding a 16-bit text (zero-terminated) encoded as UTF-8. Each
// unit is encoded rather than cut to its low byte: the runner's texts are
// UTF-8, and a path cut to low bytes (a chosen file under "Café") would name
// no file.
char* String_NarrowCopy(const uint16_t* text);
