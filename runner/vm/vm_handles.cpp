#include "runner/vm/vm_handles.h"

#include "runner/vm/vm_lifetime.h"

#include <vector>

namespace {

using Slot = VMHandleSlot;
using HandleTable = VMHandleTable;

HandleTable& Table() { return g_VMGame.handles; }

const Slot* Find(uint32_t handle, VMHandleKind kind) {
  HandleTable& t = Table();
  if (handle == 0 || handle >= t.slots.size()) return nullptr;
  const Slot& slot = t.slots[handle];
  return slot.pointer && slot.kind == kind ? &slot : nullptr;
}

}  // namespace

uint32_t VMHandle_Put(void* pointer, VMHandleKind kind) {
  if (!pointer) return 0;
  HandleTable& t = Table();
  ++t.live;
  if (!t.freeSlots.empty()) {
    uint32_t h = t.freeSlots.back();
    t.freeSlots.pop_back();
    t.slots[h] = Slot{pointer, kind};
    return h;
  }
  t.slots.push_back(Slot{pointer, kind});
  return static_cast<uint32_t>(t.slots.size() - 1);
}

void* VMHandle_Get(uint32_t handle, VMHandleKind kind) {
  const Slot* slot = Find(handle, kind);
  return slot ? slot->pointer : nullptr;
}

void* VMHandle_Take(uint32_t handle, VMHandleKind kind) {
  if (!Find(handle, kind)) return nullptr;
  HandleTable& t = Table();
  void* p = t.slots[handle].pointer;
  t.slots[handle] = Slot{};
  t.freeSlots.push_back(handle);
  --t.live;
  return p;
}

uint32_t VMHandle_Dup(uint32_t handle) {
  HandleTable& t = Table();
  if (handle == 0 || handle >= t.slots.size() || !t.slots[handle].pointer) return 0;
  const Slot slot = t.slots[handle];
  return VMHandle_Put(slot.pointer, slot.kind);
}

int32_t VMHandle_LiveCount() { return Table().live; }
