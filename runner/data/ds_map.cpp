// Maps: CRC-32 hashed buckets iterated in bucket order, insertion order within
// a bucket; the map text is comma-separated entries of hex fields.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "runner/core/digest.h"
#include "runner/data/ds.h"
#include "runner/data/ds_slots.h"
#include "runner/data/ds_stream.h"

namespace {

// Largest bucket count a script may ask for: the bucket array of a larger
// count (16 bytes a bucket, up to 32 GB) would fail to allocate at the first
// add and end the program.
constexpr int32_t kMaxBuckets = 1 << 24;

CDS_MapNode* NewNode(uint32_t hash, const RValue* key, const RValue* value) {
  auto* n = new CDS_MapNode{nullptr, nullptr, hash, MakeUndefined(), MakeUndefined()};
  RValue_Copy(&n->key, key);
  RValue_Copy(&n->value, value);
  return n;
}

void DeleteNode(CDS_MapNode* n) {
  RValue_Release(&n->key);
  RValue_Release(&n->value);
  delete n;
}

// Equality used by the iteration finds: the same kind word and the same
// payload, exactly.
bool SameKeyExactly(const RValue* stored, const RValue* key) {
  if (stored->kind != key->kind) return false;
  switch (stored->kind) {
    case KIND_REAL: return stored->real == key->real;
    case KIND_INT64: return stored->v64 == key->v64;
    case KIND_STRING: {
      const char* a = RValue_GetText(stored);
      const char* b = RValue_GetText(key);
      if (!a || !b) return a == b;
      return stored->str->length == key->str->length && std::memcmp(a, b, stored->str->length) == 0;
    }
    default: return false;
  }
}

void AppendField(std::string& out, const RValue* v) {
  if (v->kind == KIND_STRING) {
    const char* text = RValue_GetText(v);
    DsHex_WriteText(out, text, text ? v->str->length : 0);
  } else {
    DsHex_WriteNumber(out, v);
  }
}

void ReadField(const char* text, size_t length, size_t* pos, bool isString, RValue* out) {
  if (isString) {
    std::string s = DsHex_ReadString(text, length, pos);
    RValue_SetStringLen(out, s.data(), static_cast<uint32_t>(s.size()));
  } else {
    *out = MakeReal(DsHex_ReadNumber(text, length, pos));
  }
}

}  // namespace

uint32_t DsMapKeyHash(const RValue* key) {
  if (key->kind == KIND_STRING) return CRC32_HashString(RValue_GetText(key));
  return CRC32_Block(&key->v64, 8);
}

CDS_Map::CDS_Map(int32_t buckets) {
  if (buckets < 1) buckets = 1;
  if (buckets > kMaxBuckets) buckets = kMaxBuckets;
  // The bucket array is made with the first entry: many maps (event maps
  // among them) live and die holding a handful of pairs or none.
  m_mask = static_cast<uint32_t>(buckets - 1);
}

CDS_Map::~CDS_Map() { Clear(); }

CDS_MapNode* CDS_Map::FindNode(const RValue* key, uint32_t hash) const {
  if (m_buckets.empty()) return nullptr;
  const Bucket& b = m_buckets[(hash & m_mask)];
  for (CDS_MapNode* n = b.head; n; n = n->next) {
    if (n->hash == hash && RValue_Equal(&n->key, key)) return n;
  }
  return nullptr;
}

void CDS_Map::Append(CDS_MapNode* node) {
  if (m_buckets.empty()) {
    m_buckets.resize(static_cast<size_t>(m_mask) + 1);
    m_used.resize((m_buckets.size() + 63) / 64);
  }
  const size_t bucket = node->hash & m_mask;
  Bucket& b = m_buckets[bucket];
  node->prev = b.tail;
  node->next = nullptr;
  if (b.tail) b.tail->next = node;
  else b.head = node;
  b.tail = node;
  m_used[bucket / 64] |= uint64_t{1} << (bucket % 64);
  ++m_count;
}

void CDS_Map::Unlink(CDS_MapNode* node) {
  const size_t bucket = node->hash & m_mask;
  Bucket& b = m_buckets[bucket];
  if (node->prev) node->prev->next = node->next;
  else b.head = node->next;
  if (node->next) node->next->prev = node->prev;
  else b.tail = node->prev;
  if (!b.head) m_used[bucket / 64] &= ~(uint64_t{1} << (bucket % 64));
  --m_count;
}

size_t CDS_Map::NextUsed(size_t from) const {
  const size_t count = m_buckets.size();
  if (from >= count) return count;
  size_t word = from / 64;
  uint64_t bits = m_used[word] & (~uint64_t{0} << (from % 64));
  while (bits == 0) {
    if (++word == m_used.size()) return count;
    bits = m_used[word];
  }
  return std::min(count, word * 64 + static_cast<size_t>(std::countr_zero(bits)));
}

size_t CDS_Map::LastUsedBefore(size_t end) const {
  const size_t count = m_buckets.size();
  end = std::min(end, count);
  if (end == 0) return count;
  size_t word = (end - 1) / 64;
  const size_t top = (end - 1) % 64;  // the highest bit of the first word looked at
  uint64_t bits = m_used[word] & (top == 63 ? ~uint64_t{0} : (uint64_t{1} << (top + 1)) - 1);
  while (bits == 0) {
    if (word == 0) return count;
    bits = m_used[--word];
  }
  return word * 64 + 63 - static_cast<size_t>(std::countl_zero(bits));
}

RValue* CDS_Map::Find(const RValue* key) {
  CDS_MapNode* n = FindNode(key, DsMapKeyHash(key));
  return n ? &n->value : nullptr;
}

bool CDS_Map::Add(const RValue* key, const RValue* value) {
  uint32_t hash = DsMapKeyHash(key);
  if (FindNode(key, hash)) return false;
  Append(NewNode(hash, key, value));
  return true;
}

bool CDS_Map::AddText(const char* key, double real, const char* text) {
  RValue k = MakeUndefined(), v = MakeReal(real);
  RValue_SetString(&k, key);
  if (text) RValue_SetString(&v, text);
  bool added = Add(&k, &v);
  RValue_Release(&k);
  RValue_Release(&v);
  return added;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* out) {
  uint32_t hash = DsMapKeyHash(key);
  // Matched by key: two keys that share a hash stay two entries.
  CDS_MapNode* n = FindNode(key, hash);
  if (n) {
    if (out) RValue_Copy(out, &n->value);
    RValue_Copy(&n->key, key);
    RValue_Copy(&n->value, value);
    return;
  }
  if (out) RValue_Copy(out, value);
  Append(NewNode(hash, key, value));
}

bool CDS_Map::Replace(const RValue* key, const RValue* value) {
  uint32_t hash = DsMapKeyHash(key);
  CDS_MapNode* n = FindNode(key, hash);
  if (n) {
    RValue_Copy(&n->value, value);
    return true;
  }
  Append(NewNode(hash, key, value));
  return false;
}

// Matched by key, as Set is: a key that only shares another key's CRC-32
// removes nothing.
void CDS_Map::Delete(const RValue* key) {
  CDS_MapNode* n = FindNode(key, DsMapKeyHash(key));
  if (!n) return;
  Unlink(n);
  DeleteNode(n);
}

void CDS_Map::ReleaseAll() {
  if (m_count == 0) return;
  for (size_t i = NextUsed(0); i < m_buckets.size(); i = NextUsed(i + 1)) {
    Bucket& b = m_buckets[i];
    CDS_MapNode* n = b.head;
    while (n) {
      CDS_MapNode* next = n->next;
      DeleteNode(n);
      n = next;
    }
    b.head = b.tail = nullptr;
  }
  std::fill(m_used.begin(), m_used.end(), 0);
  m_count = 0;
}

void CDS_Map::Clear() {
  if (m_count == 0) return;
  m_clearing = true;
  for (const CDS_MapNode* n = FirstNode(); n; n = NextNode(n)) DsDestroyMarked(n->value.kind, n->value.real);
  ReleaseAll();
  m_clearing = false;
}

void CDS_Map::Assign(const CDS_Map& src) {
  // A map copied onto itself stays as it is: releasing its pairs first would
  // leave nothing to copy.
  if (&src == this) return;
  ReleaseAll();
  for (const CDS_MapNode* n = src.FirstNode(); n; n = src.NextNode(n)) Append(NewNode(n->hash, &n->key, &n->value));
}

const CDS_MapNode* CDS_Map::FirstNode() const {
  const size_t i = NextUsed(0);
  return i < m_buckets.size() ? m_buckets[i].head : nullptr;
}

const CDS_MapNode* CDS_Map::NextNode(const CDS_MapNode* n) const {
  if (n->next) return n->next;
  const size_t i = NextUsed((n->hash & m_mask) + 1);
  return i < m_buckets.size() ? m_buckets[i].head : nullptr;
}

const RValue* CDS_Map::FindFirst() const {
  const CDS_MapNode* n = FirstNode();
  return n ? &n->key : nullptr;
}

const RValue* CDS_Map::FindLast() const {
  const size_t i = LastUsedBefore(m_buckets.size());
  return i < m_buckets.size() ? &m_buckets[i].tail->key : nullptr;
}

namespace {

// The first node in iteration order whose key equals `key` exactly. Such a
// key lies in the bucket of its hash, so the walk from the first bucket
// reduces to a walk of that bucket; only the real 0 equals a key of other
// bits (-0), whose bucket is looked at too.
template <class Buckets>
const CDS_MapNode* FindExactly(const Buckets& buckets, uint32_t mask, const RValue* key) {
  auto firstIn = [&](uint32_t hash) -> const CDS_MapNode* {
    for (const CDS_MapNode* n = buckets[(hash & mask)].head; n; n = n->next)
      if (SameKeyExactly(&n->key, key)) return n;
    return nullptr;
  };
  const CDS_MapNode* found = firstIn(DsMapKeyHash(key));
  if (key->kind == KIND_REAL && key->real == 0) {
    const RValue otherZero = MakeReal(-key->real);
    const CDS_MapNode* other = firstIn(DsMapKeyHash(&otherZero));
    if (other && (!found || (other->hash & mask) < (found->hash & mask))) found = other;
  }
  return found;
}

}  // namespace

const RValue* CDS_Map::FindNext(const RValue* key) const {
  const CDS_MapNode* n = m_count == 0 ? nullptr : FindExactly(m_buckets, m_mask, key);
  if (!n) return nullptr;
  const CDS_MapNode* next = NextNode(n);
  return next ? &next->key : nullptr;
}

const RValue* CDS_Map::FindPrevious(const RValue* key) const {
  const CDS_MapNode* n = m_count == 0 ? nullptr : FindExactly(m_buckets, m_mask, key);
  if (!n) return nullptr;
  if (n->prev) return &n->prev->key;
  const size_t i = LastUsedBefore(n->hash & m_mask);
  return i < m_buckets.size() ? &m_buckets[i].tail->key : nullptr;
}

std::string CDS_Map::WriteToString() const {
  std::string out;
  for (const CDS_MapNode* n = FirstNode(); n; n = NextNode(n)) {
    if (!out.empty()) out.push_back(',');
    int flags = (n->key.kind == KIND_STRING ? 1 : 0) | (n->value.kind == KIND_STRING ? 2 : 0);
    out.push_back(static_cast<char>('0' + flags));
    out.push_back(':');
    AppendField(out, &n->key);
    out.push_back(':');
    AppendField(out, &n->value);
  }
  return out;
}

bool CDS_Map::ReadFromString(const char* text) {
  // No text at all (a missing argument) is no map text: nothing changes.
  if (!text) return false;
  // Parse everything first: a malformed text leaves the map as it was.
  struct Pair {
    RValue key, value;
  };
  std::vector<Pair> pairs;
  size_t length = std::strlen(text);
  size_t p = 0;
  bool ok = true;
  while (p < length) {
    char f = text[p];
    if (f < '0' || f > '3' || p + 1 >= length || text[p + 1] != ':') {
      ok = false;
      break;
    }
    p += 2;
    Pair pair{MakeUndefined(), MakeUndefined()};
    ReadField(text, length, &p, (f - '0') & 1, &pair.key);
    bool haveValue = p < length && text[p] == ':';
    if (haveValue) {
      ++p;
      ReadField(text, length, &p, (f - '0') & 2, &pair.value);
    }
    pairs.push_back(pair);
    if (!haveValue) {
      ok = false;
      break;
    }
    if (p < length && text[p] == ',') {
      ++p;
      if (p >= length) break;  // a trailing ',' ends the text
    } else if (p < length) {
      ok = false;  // a third ':' in one entry
      break;
    }
  }
  if (!ok) {
    for (Pair& pair : pairs) {
      RValue_Release(&pair.key);
      RValue_Release(&pair.value);
    }
    return false;
  }
  ReleaseAll();
  for (Pair& pair : pairs) {
    auto* n = new CDS_MapNode{nullptr, nullptr, DsMapKeyHash(&pair.key), pair.key, pair.value};
    ds_slots::Relocated(&n->key, &pair.key);
    ds_slots::Relocated(&n->value, &pair.value);
    Append(n);  // ownership of the pair moves into the node
  }
  return true;
}
