// Lists (text magic 301).
#include <cstring>
#include <utility>
#include <vector>

#include "runner/data/data_hooks.h"
#include "runner/data/ds.h"
#include "runner/data/ds_slots.h"
#include "runner/data/ds_stream.h"

CDS_List::~CDS_List() {
  Clear();
  ds_slots::Free(&m_items);
}

bool CDS_List::Reserve(int32_t slots) {
  if (!ds_slots::Grow(&m_items, slots)) return false;
  m_capacity = slots;
  return true;
}

RValue* CDS_List::GetValue(int32_t pos) { return pos >= 0 && pos < m_count ? &m_items[pos] : nullptr; }

void CDS_List::Add(const RValue* v) {
  if (m_count == m_capacity) {
    int32_t step = m_capacity / 8 > 16 ? m_capacity / 8 : 16;
    if (m_count > ds_slots::kMaxSlots - step || !Reserve(m_count + step)) return;
  }
  RValue_Copy(&m_items[m_count], v);
  ++m_count;
}

void CDS_List::Insert(int32_t pos, const RValue* v) {
  if (pos < 0 || pos > m_count) return;
  if (m_count == m_capacity && (m_count > ds_slots::kMaxSlots - 16 || !Reserve(m_count + 16))) return;
  RValue_Release(&m_items[m_count]);  // a dead slot: nothing owned, but keep it tidy
  ds_slots::MoveSlots(&m_items[pos + 1], &m_items[pos], m_count - pos);
  m_items[pos] = MakeReal(0.0);
  RValue_Copy(&m_items[pos], v);
  ++m_count;
}

void CDS_List::Set(int32_t pos, const RValue* v, RValue* out) {
  if (pos < 0) return;
  if (pos >= m_count) {
    if (pos >= ds_slots::kMaxSlots - 16) return;
    int32_t count = pos + 1;
    if (count >= m_capacity && !Reserve(count + 16)) return;
    m_count = count;
  }
  if (out) RValue_Copy(out, &m_items[pos]);
  RValue_Copy(&m_items[pos], v);
}

void CDS_List::Replace(int32_t pos, const RValue* v) {
  if (pos < 0 || pos >= m_count) return;
  RValue_Copy(&m_items[pos], v);
}

void CDS_List::Delete(int32_t pos) {
  if (pos < 0 || pos >= m_count) return;
  RValue_Release(&m_items[pos]);
  ds_slots::MoveSlots(&m_items[pos], &m_items[pos + 1], m_count - pos - 1);
  m_items[m_count - 1] = MakeReal(0.0);
  --m_count;
}

void CDS_List::Clear() {
  m_clearing = true;
  for (int32_t i = 0; i < m_count; ++i) DsDestroyMarked(m_items[i].kind, m_items[i].real);
  for (int32_t i = 0; i < m_count; ++i) {
    m_items[i].kind &= 0x0000FFFFu;
    RValue_Release(&m_items[i]);
  }
  m_count = 0;
  m_clearing = false;
}

void CDS_List::Assign(const CDS_List& src) {
  // A list copied onto itself stays as it is: releasing its slots first
  // would leave only undefined entries to copy.
  if (&src == this) return;
  // A plain release: what this list's entries marked is not destroyed.
  ds_slots::ReleaseAll(m_items);
  ds_slots::Grow(&m_items, src.m_capacity);
  m_count = src.m_count;
  m_capacity = src.m_capacity;
  for (int32_t i = 0; i < m_capacity; ++i) RValue_Copy(&m_items[i], &src.m_items[i]);
}

int32_t CDS_List::FindIndex(const RValue* v) const {
  for (int32_t i = 0; i < m_count; ++i) {
    if (DsCompare(&m_items[i], v) == 0) return i;
  }
  return -1;
}

void CDS_List::Sort(bool ascending) {
  // Insertion sort: an ascending sort keeps equal entries in their order.
  for (int32_t i = 1; i < m_count; ++i) {
    for (int32_t j = i; j >= 1; --j) {
      int c = DsCompare(&m_items[j - 1], &m_items[j]);
      if (ascending ? c != 1 : c == 1) break;
      ds_slots::SwapSlots(&m_items[j - 1], &m_items[j]);
    }
  }
}

void CDS_List::Shuffle() {
  if (m_count <= 0) return;
  int64_t swaps = static_cast<int64_t>(m_count) * 8;
  for (int64_t k = 0; k < swaps; ++k) {
    int32_t a = Data_RandomInt(m_count);
    int32_t b = Data_RandomInt(m_count);
    ds_slots::SwapSlots(&m_items[a], &m_items[b]);
  }
}

bool CDS_List::Mark(int32_t pos, uint32_t mark, RValue* result) {
  if (pos < 0 || pos >= m_count) return false;
  m_items[pos].kind |= mark;
  if (result) ds_slots::CopyUnmarked(result, &m_items[pos]);
  return true;
}

std::string CDS_List::WriteToString() const {
  DsStreamWriter out;
  out.WriteU32(DS_MAGIC_LIST);
  out.WriteU32(static_cast<uint32_t>(m_count));
  for (int32_t i = 0; i < m_count; ++i) DsWriteValue(out, &m_items[i]);
  return out.ToHex();
}

bool CDS_List::ReadFromString(const char* text, bool legacy) {
  if (!text) return false;
  DsStreamReader in(text);
  if (in.ReadU32() != DS_MAGIC_LIST) return false;
  uint32_t count = in.CapCount(in.ReadU32(), 4);
  std::vector<RValue> values(count, MakeReal(0.0));
  for (uint32_t i = 0; i < count && !in.Failed(); ++i) DsReadValue(in, &values[i], legacy);
  if (in.Failed()) {
    for (RValue& v : values) RValue_Release(&v);
    return false;
  }
  Clear();
  ds_slots::ReleaseAll(m_items);
  ds_slots::Grow(&m_items, count);
  for (uint32_t i = 0; i < count; ++i) {
    m_items[i] = values[i];  // ownership moves
    ds_slots::Relocated(&m_items[i], &values[i]);
  }
  m_count = m_capacity = static_cast<int32_t>(count);
  return true;
}
