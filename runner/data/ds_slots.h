// Value arrays of the data structures: memory-manager blocks of RValue that
// grow with zero-filled (real 0) slots and never shrink while they live.
#pragma once

#include <cstdint>
#include <cstring>

#include "runner/core/memory.h"
#include "runner/core/value.h"

namespace ds_slots {

// The largest slot count an array may reach (its byte size stays a u32).
inline constexpr int32_t kMaxSlots = 0x07FFFFF0;

// Slots the block holds (at least the structure's capacity).
inline int32_t Allocated(const RValue* items) {
  return static_cast<int32_t>(MemoryManager::GetSize(items) / sizeof(RValue));
}

// After a value was moved bytewise from `from` to `to`: an array record that
// named the old place as its owner names the new one.
inline void Relocated(RValue* to, const RValue* from) {
  if (to->Kind() == KIND_ARRAY && to->arr && to->arr->owner == from) to->arr->owner = to;
}

// Makes the block hold at least `slots` values; false (nothing changed) when
// the count is out of range.
inline bool Grow(RValue** items, int64_t slots) {
  if (slots < 0 || slots > kMaxSlots) return false;
  if (slots == 0) return true;
  RValue* before = *items;
  int32_t had = Allocated(before);
  *items = static_cast<RValue*>(KW_REALLOC(*items, static_cast<uint32_t>(slots * sizeof(RValue))));
  // The values moved with the block; array records learn their new owners
  // (the old addresses are only compared, never read).
  if (*items != before) {
    for (int32_t i = 0; i < had; ++i) Relocated(&(*items)[i], &before[i]);
  }
  return true;
}

// Releases every slot of the block (values become undefined).
inline void ReleaseAll(RValue* items) {
  int32_t n = Allocated(items);
  for (int32_t i = 0; i < n; ++i) RValue_Release(&items[i]);
}

inline void Free(RValue** items) {
  ReleaseAll(*items);
  KW_FREE(*items);
  *items = nullptr;
}

// Moves n values bytewise within one block (memmove), keeping array owners.
inline void MoveSlots(RValue* to, RValue* from, int64_t n) {
  if (n <= 0 || to == from) return;
  std::memmove(static_cast<void*>(to), from, static_cast<size_t>(n) * sizeof(RValue));
  for (int64_t i = 0; i < n; ++i) Relocated(&to[i], &from[i]);
}

inline void SwapSlots(RValue* a, RValue* b) {
  if (a == b) return;
  RValue t = *a;
  *a = *b;
  *b = t;
  Relocated(a, b);
  Relocated(b, a);
}

// A copy of v with the structure marks and the other top bits cleared.
inline void CopyUnmarked(RValue* dst, const RValue* v) {
  RValue_Copy(dst, v);
  dst->kind &= 0x00FFFFFFu;
}

}  // namespace ds_slots
