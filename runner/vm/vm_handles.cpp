#include "runner/vm/vm_handles.h"

#include <vector>

namespace {

struct HandleTable {
  std::vector<void*> slots{nullptr};  // slot 0 is the null handle
  std::vector<uint32_t> freeSlots;
  int32_t live = 0;
};

HandleTable& Table() {
  static HandleTable table;
  return table;
}

}  // namespace

uint32_t VMHandle_Put(void* pointer) {
  if (!pointer) return 0;
  HandleTable& t = Table();
  ++t.live;
  if (!t.freeSlots.empty()) {
    uint32_t h = t.freeSlots.back();
    t.freeSlots.pop_back();
    t.slots[h] = pointer;
    return h;
  }
  t.slots.push_back(pointer);
  return static_cast<uint32_t>(t.slots.size() - 1);
}

void* VMHandle_Get(uint32_t handle) {
  HandleTable& t = Table();
  return handle < t.slots.size() ? t.slots[handle] : nullptr;
}

void* VMHandle_Take(uint32_t handle) {
  HandleTable& t = Table();
  if (handle == 0 || handle >= t.slots.size() || !t.slots[handle]) return nullptr;
  void* p = t.slots[handle];
  t.slots[handle] = nullptr;
  t.freeSlots.push_back(handle);
  --t.live;
  return p;
}

uint32_t VMHandle_Dup(uint32_t handle) { return VMHandle_Put(VMHandle_Get(handle)); }

int32_t VMHandle_LiveCount() { return Table().live; }
