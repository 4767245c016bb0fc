// Stacks (text magic 101) and queues (text magic 201).
#include <vector>

#include "runner/data/ds.h"
#include "runner/data/ds_slots.h"
#include "runner/data/ds_stream.h"

namespace {

// Reads `count` values into a new vector; the caller releases them.
std::vector<RValue> ReadValues(DsStreamReader& in, uint32_t count, bool legacy) {
  std::vector<RValue> values(count, MakeReal(0.0));
  for (uint32_t i = 0; i < count && !in.Failed(); ++i) DsReadValue(in, &values[i], legacy);
  return values;
}

void ReleaseValues(std::vector<RValue>& values) {
  for (RValue& v : values) RValue_Release(&v);
}

}  // namespace

// ---- stack ----

CDS_Stack::~CDS_Stack() { ds_slots::Free(&m_items); }

void CDS_Stack::Push(const RValue* v) {
  if (m_count == m_capacity) {
    if (!ds_slots::Grow(&m_items, static_cast<int64_t>(m_count) + 16)) return;
    m_capacity = m_count + 16;
  }
  RValue_Copy(&m_items[m_count], v);
  ++m_count;
}

RValue* CDS_Stack::Pop() {
  if (m_count == 0) return nullptr;
  --m_count;
  return &m_items[m_count];
}

RValue* CDS_Stack::Top() { return m_count == 0 ? nullptr : &m_items[m_count - 1]; }

void CDS_Stack::Clear() {
  ds_slots::Free(&m_items);
  m_count = 0;
  m_capacity = 0;
}

void CDS_Stack::Assign(const CDS_Stack& src) {
  if (&src == this) return;
  ds_slots::ReleaseAll(m_items);
  ds_slots::Grow(&m_items, src.m_capacity);
  m_count = src.m_count;
  m_capacity = src.m_capacity;
  for (int32_t i = 0; i < m_capacity; ++i) RValue_Copy(&m_items[i], &src.m_items[i]);
}

std::string CDS_Stack::WriteToString() const {
  DsStreamWriter out;
  out.WriteU32(DS_MAGIC_STACK);
  out.WriteU32(static_cast<uint32_t>(m_count));
  for (int32_t i = 0; i < m_count; ++i) DsWriteValue(out, &m_items[i]);
  return out.ToHex();
}

bool CDS_Stack::ReadFromString(const char* text, bool legacy) {
  DsStreamReader in(text);
  if (in.ReadU32() != DS_MAGIC_STACK) return false;
  uint32_t count = in.CapCount(in.ReadU32(), 4);
  std::vector<RValue> values = ReadValues(in, count, legacy);
  if (in.Failed()) {
    ReleaseValues(values);
    return false;
  }
  Clear();
  ds_slots::Grow(&m_items, count);
  for (uint32_t i = 0; i < count; ++i) {
    m_items[i] = values[i];  // ownership moves
    ds_slots::Relocated(&m_items[i], &values[i]);
  }
  m_count = m_capacity = static_cast<int32_t>(count);
  return true;
}

// ---- queue ----

// Every slot of the array is released, those past the capacity included,
// so that no value a copy left there outlives the queue.
CDS_Queue::~CDS_Queue() { ds_slots::Free(&m_items); }

void CDS_Queue::Enqueue(const RValue* v) {
  if (m_tail == m_capacity) {
    if (!ds_slots::Grow(&m_items, static_cast<int64_t>(m_tail) + 16)) return;
    m_capacity = m_tail + 16;
  }
  RValue_Copy(&m_items[m_tail], v);
  ++m_tail;
}

RValue* CDS_Queue::Dequeue() {
  if (m_head == m_tail) return nullptr;
  RValue* out = &m_items[m_head];
  ++m_head;
  if (m_head >= 17 && m_head > m_tail / 2) {
    // Move the live values to the front. The slot just handed out lies past
    // the slots written here, so it keeps its value for the caller.
    int32_t live = m_tail - m_head;
    for (int32_t i = 0; i < live; ++i) RValue_Copy(&m_items[i], &m_items[m_head + i]);
    m_tail = live;
    m_head = 0;
  }
  return out;
}

RValue* CDS_Queue::Head() { return m_head == m_tail ? nullptr : &m_items[m_head]; }
RValue* CDS_Queue::Tail() { return m_head == m_tail ? nullptr : &m_items[m_tail - 1]; }

// Only the slots up to the capacity are released: after a copy from a
// smaller queue the array holds more, and those slots keep their values
// (the text shows them again once the queue grows over them).
void CDS_Queue::Clear() {
  for (int32_t i = 0; i < m_capacity; ++i) RValue_Release(&m_items[i]);
  m_head = m_tail = 0;
  m_capacity = 0;
}

// The array grows to the source's capacity and never shrinks; each slot up
// to that capacity takes a copy of the source's slot, and slots past it keep
// what they held.
void CDS_Queue::Assign(const CDS_Queue& src) {
  if (&src == this) return;
  if (ds_slots::Allocated(m_items) < src.m_capacity) ds_slots::Grow(&m_items, src.m_capacity);
  m_tail = src.m_tail;
  m_head = src.m_head;
  m_capacity = src.m_capacity;
  for (int32_t i = 0; i < m_capacity; ++i) RValue_Copy(&m_items[i], &src.m_items[i]);
}

std::string CDS_Queue::WriteToString() const {
  DsStreamWriter out;
  out.WriteU32(DS_MAGIC_QUEUE);
  out.WriteU32(static_cast<uint32_t>(m_tail));
  out.WriteU32(static_cast<uint32_t>(m_head));
  out.WriteU32(static_cast<uint32_t>(m_capacity));
  for (int32_t i = 0; i < m_capacity; ++i) DsWriteValue(out, &m_items[i]);
  return out.ToHex();
}

bool CDS_Queue::ReadFromString(const char* text, bool legacy) {
  DsStreamReader in(text);
  if (in.ReadU32() != DS_MAGIC_QUEUE) return false;
  uint32_t tail = in.ReadU32();
  uint32_t head = in.ReadU32();
  uint32_t slots = in.CapCount(in.ReadU32(), 4);
  // head .. tail must lie inside the slots the text brings
  if (head > tail || tail > slots) return false;
  std::vector<RValue> values = ReadValues(in, slots, legacy);
  if (in.Failed()) {
    ReleaseValues(values);
    return false;
  }
  Clear();
  ds_slots::Grow(&m_items, slots);
  for (uint32_t i = 0; i < slots; ++i) {
    // Clear released the slots up to the old capacity only; one past it may
    // still hold a value a copy left there.
    RValue_Release(&m_items[i]);
    m_items[i] = values[i];  // ownership moves
    ds_slots::Relocated(&m_items[i], &values[i]);
  }
  m_tail = static_cast<int32_t>(tail);
  m_head = static_cast<int32_t>(head);
  m_capacity = static_cast<int32_t>(slots);
  return true;
}
