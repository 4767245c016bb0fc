#include "runner/vm/debugger_wire.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "runner/core/console.h"
#include "runner/data/ds.h"
#include "runner/world/object_base.h"

// ---- texts ----

void DebugWriter::String(const char* text) {
  if (!text) text = "<null>";
  StringBytes(text, static_cast<uint32_t>(std::strlen(text)));
}

void DebugWriter::StringBytes(const char* text, uint32_t length) {
  U32(length + 1);
  Raw(text, length);
  U8(0);
}

void DebugWriter::Bytes(const uint8_t* bytes, uint32_t count) {
  U32(count);
  if (count) Raw(bytes, count);
  for (uint32_t pad = (4 - (count & 3)) & 3; pad > 0; --pad) U8(0);
}

std::string DebugReader::String() {
  const uint32_t n = m_reader.U32();
  const std::span<const uint8_t> bytes = m_reader.Take(n);
  if (Failed() || n == 0) return {};
  const char* p = reinterpret_cast<const char*>(bytes.data());
  return {p, strnlen(p, n)};
}

uint32_t DebugReader::Count(size_t entrySize) {
  const uint32_t n = m_reader.U32();
  if (!m_reader.Fits(n, entrySize)) Fail();
  return Failed() ? 0 : n;
}

// ---- handles ----

namespace {

// Arrays the debugger was shown. Each entry holds one reference to its array.
constexpr size_t kMaxArrayHandles = 4096;
struct ArrayRegistry {
  std::unordered_map<uint64_t, RefArray*> byHandle;
  std::unordered_map<RefArray*, uint64_t> byArray;
  std::deque<uint64_t> order;
  uint32_t next = 1;
};
ArrayRegistry& Arrays() {
  static ArrayRegistry r;
  return r;
}

struct ObjectEntry {
  VXObjectBase* object;
  int32_t tableIndex;
};
struct ObjectRegistry {
  std::unordered_map<uint64_t, ObjectEntry> byHandle;
  std::unordered_map<VXObjectBase*, uint64_t> byObject;
  std::deque<uint64_t> order;
  uint32_t next = 1;
};
ObjectRegistry& Objects() {
  static ObjectRegistry r;
  return r;
}

// Handles of arrays and objects come from different ranges, so one sent back
// as the other names nothing.
constexpr uint32_t kObjectHandleBase = 0x40000000u;

void DropOldestArray() {
  ArrayRegistry& r = Arrays();
  uint64_t h = r.order.front();
  r.order.pop_front();
  auto it = r.byHandle.find(h);
  if (it == r.byHandle.end()) return;
  RefArray* a = it->second;
  r.byArray.erase(a);
  r.byHandle.erase(it);
  // The reference taken when the handle was made; the array goes when it was the last.
  RValue holder;
  holder.arr = a;
  holder.flags = 0;
  holder.kind = KIND_ARRAY;
  RValue_Free(&holder);
}

}  // namespace

uint64_t Debug_ArrayHandle(RefArray* array) {
  if (!array) return 0;
  ArrayRegistry& r = Arrays();
  auto found = r.byArray.find(array);
  if (found != r.byArray.end()) return found->second;
  if (r.order.size() >= kMaxArrayHandles) DropOldestArray();
  uint64_t h = Debug_Widen(r.next);
  r.next = r.next + 1 >= kObjectHandleBase ? 1 : r.next + 1;
  ++array->references;
  r.byHandle[h] = array;
  r.byArray[array] = h;
  r.order.push_back(h);
  return h;
}

RefArray* Debug_FindArray(uint64_t handle) {
  auto it = Arrays().byHandle.find(handle);
  return it == Arrays().byHandle.end() ? nullptr : it->second;
}

uint64_t Debug_ObjectHandle(VXObjectBase* object) {
  if (!object) return 0;
  ObjectRegistry& r = Objects();
  auto found = r.byObject.find(object);
  if (found != r.byObject.end()) {
    // A new object at a reused address gets the entry's table index refreshed.
    r.byHandle[found->second].tableIndex = object->tableIndex;
    return found->second;
  }
  if (r.order.size() >= kMaxArrayHandles) {
    uint64_t old = r.order.front();
    r.order.pop_front();
    auto it = r.byHandle.find(old);
    if (it != r.byHandle.end()) {
      r.byObject.erase(it->second.object);
      r.byHandle.erase(it);
    }
  }
  uint64_t h = Debug_Widen(kObjectHandleBase + r.next);
  r.next = r.next + 1 >= kObjectHandleBase ? 1 : r.next + 1;
  r.byHandle[h] = {object, object->tableIndex};
  r.byObject[object] = h;
  r.order.push_back(h);
  return h;
}

VXObjectBase* Debug_FindObject(uint64_t handle) {
  auto it = Objects().byHandle.find(handle);
  if (it == Objects().byHandle.end()) return nullptr;
  // Live only while the object table still holds that object at its index.
  const ObjectEntry& e = it->second;
  if (e.tableIndex < 0 || e.tableIndex >= ObjectTable_Capacity()) return nullptr;
  return ObjectTable_Get(e.tableIndex) == e.object ? e.object : nullptr;
}

void Debug_ReleaseHandles() {
  while (!Arrays().order.empty()) DropOldestArray();
  Arrays().byHandle.clear();
  Arrays().byArray.clear();
  Objects().byHandle.clear();
  Objects().byObject.clear();
  Objects().order.clear();
}

// ---- values ----

void Debug_WriteValue(DebugWriter& out, const RValue* v) {
  out.U32(v->kind);
  switch (v->kind & 0x0FFFFFFFu) {
    case KIND_REAL:
    case KIND_BOOL: out.F64(v->real); break;
    case KIND_STRING:
      if (v->str && v->str->text) {
        out.StringBytes(v->str->text, v->str->length);
      } else {
        out.String(nullptr);
      }
      break;
    case KIND_ARRAY: out.U64(Debug_ArrayHandle(v->arr)); break;
    case KIND_OBJECT: out.U64(Debug_ObjectHandle(v->obj)); break;
    case KIND_PTR:
      // Addresses stay in the process: a pointer goes out as set or not.
      out.U64(v->ptr ? 1 : 0);
      break;
    case KIND_INT32: out.S32(v->v32); break;
    case KIND_INT64: out.U64(static_cast<uint64_t>(v->v64)); break;
    default: break;
  }
}

void Debug_WriteSlots(DebugWriter& out, const RValue* slots, bool asked, int32_t firstIndex, int32_t count) {
  uint32_t at = out.BeginCount();
  if (!slots || !asked) return;
  uint32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (slots[i].Kind() == KIND_UNSET) continue;
    out.S32(firstIndex + i);
    Debug_WriteValue(out, &slots[i]);
    ++n;
  }
  out.EndCount(at, n);
}

// ---- paging ----

int32_t Debug_WritePagedCount(DebugWriter& out, int32_t total, int32_t* start) {
  out.U32(static_cast<uint32_t>(total));
  int32_t n;
  if (*start < 0) {
    *start = 0;
    n = total <= 50 ? total : 0;
  } else {
    // A start past the end pages nothing: a negative count would reach the
    // debugger as a huge unsigned one.
    n = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(total) - *start, 0, 50));
  }
  out.U32(static_cast<uint32_t>(n));
  return n;
}

int32_t Debug_GridColumns(int32_t width, int32_t height, int32_t* start) {
  if (*start < 0) {
    *start = 0;
    return static_cast<int64_t>(width) * height <= 400 ? width : 0;
  }
  return *start < width ? 1 : 0;
}

int32_t Debug_ArrayRows(int32_t rows, int32_t* start) {
  if (*start < 0) {
    *start = 0;
    return rows <= 10 ? rows : 0;
  }
  return std::clamp<int64_t>(static_cast<int64_t>(rows) - *start, 0, 10);
}

// ---- data structures ----

namespace {

template <class Get>
void WritePagedValues(DebugWriter& out, int32_t total, int32_t start, Get get) {
  const int32_t n = Debug_WritePagedCount(out, total, &start);
  for (int32_t i = 0; i < n; ++i) get(start + i);
}

void WriteMapPage(DebugWriter& out, CDS_Map* map, int32_t start) {
  int32_t total = map->Size();
  const int32_t requested = start;
  const int32_t n = Debug_WritePagedCount(out, total, &start);
  int32_t index = 0, sent = 0;
  map->ForEach([&](const RValue& key, const RValue& value) {
    if (index++ < start || sent >= n) return;
    Debug_WriteValue(out, &key);
    Debug_WriteValue(out, &value);
    ++sent;
  });
  for (; sent < n; ++sent)
    g_Console.debug->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", total, requested, n);
}

}  // namespace

bool Debug_WriteDsPage(DebugWriter& out, int32_t kind, int32_t id, int32_t start) {
  switch (kind) {
    case DEBUG_DS_LIST: {
      CDS_List* list = DsLists().Get(id);
      if (!list) break;
      WritePagedValues(out, list->Size(), start, [&](int32_t i) { Debug_WriteValue(out, list->GetValue(i)); });
      return true;
    }
    case DEBUG_DS_MAP: {
      CDS_Map* map = DsMaps().Get(id);
      if (!map) break;
      WriteMapPage(out, map, start);
      return true;
    }
    case DEBUG_DS_STACK: {
      CDS_Stack* stack = DsGetStackTable().Get(id);
      if (!stack) break;
      WritePagedValues(out, stack->Size(), start, [&](int32_t i) { Debug_WriteValue(out, stack->FromTop(i)); });
      return true;
    }
    case DEBUG_DS_QUEUE: {
      CDS_Queue* queue = DsGetQueueTable().Get(id);
      if (!queue) break;
      WritePagedValues(out, queue->Size(), start, [&](int32_t i) { Debug_WriteValue(out, queue->FromHead(i)); });
      return true;
    }
    case DEBUG_DS_PRIORITY: {
      CDS_Priority* pq = DsGetPriorityTable().Get(id);
      if (!pq) break;
      WritePagedValues(out, pq->Size(), start, [&](int32_t i) {
        Debug_WriteValue(out, pq->ValueAt(i));
        out.F64(RValue_ToReal(pq->PriorityAt(i)));
      });
      return true;
    }
    case DEBUG_DS_GRID: {
      CDS_Grid* grid = DsGetGridTable().Get(id);
      if (!grid) break;
      out.U32(static_cast<uint32_t>(grid->Width()));
      out.U32(static_cast<uint32_t>(grid->Height()));
      int32_t c = Debug_GridColumns(grid->Width(), grid->Height(), &start);
      out.U32(static_cast<uint32_t>(c));
      for (int32_t x = start; x < start + c; ++x)
        for (int32_t y = 0; y < grid->Height(); ++y) Debug_WriteValue(out, grid->Cell(x, y));
      return true;
    }
    default: return false;
  }
  out.U32(kDebugNotAsked);
  return true;
}

void Debug_WriteDsCounts(DebugWriter& out) {
  out.U32(static_cast<uint32_t>(DsLists().Count()));
  out.U32(static_cast<uint32_t>(DsGetStackTable().Count()));
  out.U32(static_cast<uint32_t>(DsMaps().Count()));
  out.U32(static_cast<uint32_t>(DsGetQueueTable().Count()));
  out.U32(static_cast<uint32_t>(DsGetPriorityTable().Count()));
  out.U32(static_cast<uint32_t>(DsGetGridTable().Count()));
}

void Debug_WriteArrayPage(DebugWriter& out, uint64_t handle, int32_t start) {
  out.U64(handle);
  RefArray* a = Debug_FindArray(handle);
  int32_t rows = a && a->rows ? a->rowCount : 0;
  out.U32(static_cast<uint32_t>(rows));
  int32_t k = Debug_ArrayRows(rows, &start);
  out.U32(static_cast<uint32_t>(start));
  out.U32(static_cast<uint32_t>(k));
  for (int32_t r = start; r < start + k; ++r) {
    const ArrayRow& row = a->rows[r];
    int32_t length = row.items ? row.length : 0;
    out.U32(static_cast<uint32_t>(length));
    for (int32_t i = 0; i < length; ++i) Debug_WriteValue(out, &row.items[i]);
  }
}
