// Feeds arbitrary text to every data-structure reader: stack, queue, list,
// priority-queue and grid streams (plain and legacy layout) and map texts.
// Readers must stay inside their input, allocate only what it can hold and
// leave every structure consistent (written again, read again).
#include <cstddef>
#include <cstdint>
#include <string>

#include "runner/data/ds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool legacy = data[0] & 1;
  // Hex text as the readers get it; also the raw bytes as text, so that the
  // hex decoder meets every character.
  std::string raw(reinterpret_cast<const char*>(data + 1), size - 1);
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (size_t i = 1; i < size; ++i) {
    hex.push_back(kHex[data[i] >> 4]);
    hex.push_back(kHex[data[i] & 15]);
  }
  for (const std::string* text : {&hex, &raw}) {
    CDS_Stack stack;
    if (stack.ReadFromString(text->c_str(), legacy)) stack.ReadFromString(stack.WriteToString().c_str(), false);
    CDS_Queue queue;
    if (queue.ReadFromString(text->c_str(), legacy)) {
      while (queue.Dequeue()) {
      }
    }
    CDS_List list;
    if (list.ReadFromString(text->c_str(), legacy)) {
      list.Sort(true);
      list.ReadFromString(list.WriteToString().c_str(), false);
    }
    CDS_Priority priority;
    if (priority.ReadFromString(text->c_str(), legacy)) {
      RValue out = MakeUndefined();
      priority.DeleteMax(&out);
      RValue_Release(&out);
    }
    CDS_Grid grid(1, 1);
    if (grid.ReadFromString(text->c_str(), legacy)) grid.Sort(0, 1);
    CDS_Map map;
    if (map.ReadFromString(text->c_str())) map.ReadFromString(map.WriteToString().c_str());
  }
  Ds_DestroyAll();
  return 0;
}
