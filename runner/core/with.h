// The with-statement of compiled code.
//
//   WithIterator it;
//   if (VXWithBegin(&it, &self, &other, target) > 0) {
//     do { body(self, other); } while (VXWithNext(&it, &self));
//   }
//   VXWithEnd(&it, &self, &other);
//
// The body runs once per instance of a snapshot taken at the start, from the
// last instance collected to the first, with other = the self from before the
// statement. Self and other are restored at the end.
#pragma once

#include <cstdint>

class CInstance;

struct WithIterator {
  CInstance* savedSelf;
  CInstance* savedOther;
  CInstance** list;    // MemoryManager block; entry 0 is the null end mark
  CInstance** cursor;  // just past the last entry written
};

// Targets with a meaning of their own.
inline constexpr int32_t kWithSelf = -1;
inline constexpr int32_t kWithOther = -2;
inline constexpr int32_t kWithAll = -3;
inline constexpr int32_t kWithNoone = -4;
inline constexpr int32_t kWithGlobal = -5;
inline constexpr int32_t kWithSelfAlias = -6;
inline constexpr int32_t kWithLocal = -7;

// Returns the number of passes: -1 for noone, global and local; 0 when nothing
// matches; otherwise the count of instances the body runs on (self is then the
// first of them). Self and other always give one pass, with no instance when
// there is no such instance (self is then null in the body).
int32_t VXWithBegin(WithIterator* it, CInstance** self, CInstance** other, int32_t target);
// Moves self to the next instance; false at the end.
bool VXWithNext(WithIterator* it, CInstance** self);
void VXWithEnd(WithIterator* it, CInstance** self, CInstance** other);
