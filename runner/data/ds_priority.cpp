// Priority queues (text magic 501): unordered (value, priority) entries; the
// finds scan linearly and a removal moves the last entry into the hole.
#include <vector>

#include "runner/data/ds.h"
#include "runner/data/ds_slots.h"
#include "runner/data/ds_stream.h"

CDS_Priority::~CDS_Priority() { Clear(); }

void CDS_Priority::Add(const RValue* value, const RValue* priority) {
  if (m_count == m_capacity) {
    int64_t slots = static_cast<int64_t>(m_capacity) + 16;
    if (!ds_slots::Grow(&m_values, slots) || !ds_slots::Grow(&m_priorities, slots)) return;
    m_capacity = static_cast<int32_t>(slots);
  }
  RValue_Copy(&m_values[m_count], value);
  RValue_Copy(&m_priorities[m_count], priority);
  ++m_count;
}

int32_t CDS_Priority::IndexOf(const RValue* value) const {
  for (int32_t i = 0; i < m_count; ++i) {
    if (DsCompare(&m_values[i], value) == 0) return i;
  }
  return -1;
}

// Index of the lowest (sign -1) or highest (sign +1) priority; the first wins a tie.
int32_t CDS_Priority::Best(int sign) const {
  if (m_count == 0) return -1;
  int32_t best = 0;
  for (int32_t j = 1; j < m_count; ++j) {
    int c = DsCompare(&m_priorities[j], &m_priorities[best]);
    if (sign < 0 ? c < 0 : c > 0) best = j;
  }
  return best;
}

void CDS_Priority::RemoveAt(int32_t i) {
  RValue_Release(&m_values[i]);
  RValue_Release(&m_priorities[i]);
  int32_t last = m_count - 1;
  if (i != last) {
    m_values[i] = m_values[last];
    m_priorities[i] = m_priorities[last];
    ds_slots::Relocated(&m_values[i], &m_values[last]);
    ds_slots::Relocated(&m_priorities[i], &m_priorities[last]);
    m_values[last] = MakeUndefined();
    m_priorities[last] = MakeUndefined();
  }
  m_count = last;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority) {
  int32_t i = IndexOf(value);
  if (i >= 0) RValue_Copy(&m_priorities[i], priority);
}

const RValue* CDS_Priority::FindPriority(const RValue* value) const {
  int32_t i = IndexOf(value);
  return i >= 0 ? &m_priorities[i] : nullptr;
}

const RValue* CDS_Priority::FindMin() const {
  int32_t i = Best(-1);
  return i >= 0 ? &m_values[i] : nullptr;
}

const RValue* CDS_Priority::FindMax() const {
  int32_t i = Best(1);
  return i >= 0 ? &m_values[i] : nullptr;
}

void CDS_Priority::DeleteValue(const RValue* value) {
  int32_t i = IndexOf(value);
  if (i >= 0) RemoveAt(i);
}

void CDS_Priority::DeleteMin(RValue* out) {
  RValue_Release(out);
  *out = MakeReal(0.0);
  int32_t i = Best(-1);
  if (i < 0) return;
  RValue_Copy(out, &m_values[i]);
  RemoveAt(i);
}

void CDS_Priority::DeleteMax(RValue* out) {
  RValue_Release(out);
  *out = MakeReal(0.0);
  int32_t i = Best(1);
  if (i < 0) return;
  RValue_Copy(out, &m_values[i]);
  RemoveAt(i);
}

void CDS_Priority::Clear() {
  ds_slots::Free(&m_values);
  ds_slots::Free(&m_priorities);
  m_count = m_capacity = 0;
}

void CDS_Priority::Assign(const CDS_Priority& src) {
  if (&src == this) return;
  Clear();
  ds_slots::Grow(&m_values, src.m_capacity);
  ds_slots::Grow(&m_priorities, src.m_capacity);
  m_count = src.m_count;
  m_capacity = src.m_capacity;
  for (int32_t i = 0; i < m_count; ++i) {
    RValue_Copy(&m_values[i], &src.m_values[i]);
    RValue_Copy(&m_priorities[i], &src.m_priorities[i]);
  }
}

std::string CDS_Priority::WriteToString() const {
  DsStreamWriter out;
  out.WriteU32(DS_MAGIC_PRIORITY);
  out.WriteU32(static_cast<uint32_t>(m_count));
  for (int32_t i = 0; i < m_count; ++i) DsWriteValue(out, &m_priorities[i]);
  for (int32_t i = 0; i < m_count; ++i) DsWriteValue(out, &m_values[i]);
  return out.ToHex();
}

bool CDS_Priority::ReadFromString(const char* text, bool legacy) {
  DsStreamReader in(text);
  if (in.ReadU32() != DS_MAGIC_PRIORITY) return false;
  // each entry brings two values of at least 4 bytes
  uint32_t count = in.CapCount(in.ReadU32(), 8);
  std::vector<RValue> priorities(count, MakeReal(0.0)), values(count, MakeReal(0.0));
  for (uint32_t i = 0; i < count && !in.Failed(); ++i) DsReadValue(in, &priorities[i], legacy);
  for (uint32_t i = 0; i < count && !in.Failed(); ++i) DsReadValue(in, &values[i], legacy);
  if (in.Failed()) {
    for (uint32_t i = 0; i < count; ++i) {
      RValue_Release(&priorities[i]);
      RValue_Release(&values[i]);
    }
    return false;
  }
  Clear();
  ds_slots::Grow(&m_values, count);
  ds_slots::Grow(&m_priorities, count);
  for (uint32_t i = 0; i < count; ++i) {
    m_values[i] = values[i];
    m_priorities[i] = priorities[i];
    ds_slots::Relocated(&m_values[i], &values[i]);
    ds_slots::Relocated(&m_priorities[i], &priorities[i]);
  }
  m_count = m_capacity = static_cast<int32_t>(count);
  return true;
}
