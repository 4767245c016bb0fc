// Releasing what a frame's code left on the stack when a throw leaves the
// frame or sends execution to a try block's handler in it.
//
// Stack items carry no type of their own; the verifier proved the kinds of
// the items before every instruction of the code (its stack map), so the
// layout between the stack top the throw left and the frame's bottom is read
// from there. A layout that does not fit the bytes actually held leaves the
// items where they are (a loss, never a wrong release).
#include <vector>

#include "runner/core/code_link.h"
#include "runner/vm/vm_handles.h"
#include "runner/vm/vm_internal.h"
#include "runner/vm/verifier.h"

using namespace vm;

namespace {

const VMStackMap* MapOf(const VMContext* ctx) {
  return ctx && ctx->codeBuffer ? ctx->codeBuffer->stackMap.get() : nullptr;
}

// Bytes of the with-block record whose top is at p, no further than limit;
// 0 when the bytes are not such a record.
int64_t WithRecordSize(const uint8_t* p, const uint8_t* limit) {
  if (limit - p >= 20 && Load<int32_t>(p) == kWithArrayMark) return 20;
  for (const uint8_t* q = p; limit - q >= 12 && q - p <= 4; q += 4) {
    if (Load<uint32_t>(q) == 0) return q + 12 - p;
  }
  return 0;
}

void ReleaseWithRecord(uint8_t* p, int64_t size) {
  if (Load<int32_t>(p) == kWithArrayMark && size == 20) {
    VM_FreeWithBlock(Load<uint32_t>(p + 8), Load<uint32_t>(p + 4));
  } else {
    for (uint8_t* q = p; q < p + size - 8; q += 4) {
      if (const uint32_t h = Load<uint32_t>(q)) VMHandle_Take(h, VMHandleKind::Instance);
    }
  }
  VMHandle_Take(Load<uint32_t>(p + size - 8), VMHandleKind::Instance);
  VMHandle_Take(Load<uint32_t>(p + size - 4), VMHandleKind::Instance);
}

// Bytes of the item at p; 0 when it does not fit before limit.
int64_t ItemSize(StackItem item, const uint8_t* p, const uint8_t* limit) {
  const int64_t size = item == StackItem::kWith ? WithRecordSize(p, limit) : StackItemBytes(item);
  return size > 0 && limit - p >= size ? size : 0;
}

// Releases items[kept ...] (the bottom one first in `items`), which lie from
// top to bottom, the last one at top; nothing when they do not fit the bytes
// held.
void ReleaseLaidOut(const std::vector<StackItem>& items, size_t kept, uint8_t* top, uint8_t* bottom) {
  if (kept > items.size()) return;
  // Every item must fit the bytes held before any is released.
  std::vector<std::pair<StackItem, uint8_t*>> placed;
  uint8_t* p = top;
  for (size_t k = items.size(); k > kept; --k) {
    const int64_t size = ItemSize(items[k - 1], p, bottom);
    if (size == 0) return;
    placed.push_back({items[k - 1], p});
    p += size;
  }
  if (p != bottom) return;
  for (const auto& [item, at] : placed) {
    if (item == StackItem::kValue) {
      ReleaseItem(at);
    } else if (item == StackItem::kString) {
      RefString_Release(TakeStringItem(at));
    } else if (item == StackItem::kWith) {
      ReleaseWithRecord(at, WithRecordSize(at, bottom));
    }
  }
}

}  // namespace

bool vm::VM_TryHandlers(const VMContext* ctx, int32_t callPc, int32_t* catchPc, int32_t* finallyPc,
                        uint32_t* baseItems) {
  const VMStackMap* map = MapOf(ctx);
  const VMStackMap::TrySite* site = map ? map->TryAt(callPc) : nullptr;
  if (!site) return false;
  *catchPc = site->catchPc;
  *finallyPc = site->finallyPc;
  *baseItems = site->baseItems;
  return true;
}

void vm::VM_ReleaseFrameItems(VMContext* ctx, uint32_t keptItems, int32_t pc, bool inProgress, uint8_t* top,
                              uint8_t* bottom) {
  const VMStackMap* map = MapOf(ctx);
  std::vector<StackItem> items;
  if (!map || !top || !bottom || top > bottom || !map->Items(pc, &items)) return;
  if (inProgress) {
    // The running instruction took its operands (and released them): what
    // stays lies beneath them.
    const StackEffect e = VM_StackEffect(Load<uint32_t>(ctx->code + pc), ctx->code + pc + 4);
    const uint32_t taken = e.swap ? 0 : e.PoppedItems();
    if (taken > items.size()) return;
    for (uint32_t k = 0; k < taken; ++k) {
      const int64_t size = ItemSize(items.back(), top, bottom);
      if (size == 0 || items.back() == StackItem::kWith) return;
      top += size;
      items.pop_back();
    }
  } else {
    // After the call: its result, which it did not push.
    if (items.empty() || items.back() != StackItem::kValue) return;
    items.pop_back();
  }
  ReleaseLaidOut(items, keptItems, top, bottom);
}

void vm::VM_ReleaseStackAt(VMContext* ctx, int32_t pc, uint32_t skipTop, uint8_t* top, uint8_t* bottom) {
  const VMStackMap* map = MapOf(ctx);
  std::vector<StackItem> items;
  if (!map || !top || !bottom || top > bottom || !map->Items(pc, &items) || skipTop > items.size()) return;
  for (uint32_t k = 0; k < skipTop; ++k) {
    const int64_t size = ItemSize(items.back(), top, bottom);
    if (size == 0) return;
    top += size;
    items.pop_back();
  }
  ReleaseLaidOut(items, 0, top, bottom);
}
