// The id pool of a kind of script-visible object: a growable array of owned
// pointers indexed by the id a game sees, null for a free slot.
//
// Which id a new object takes is the kind's reuse policy:
//   LowestFree  the lowest free id below the high-water mark, else the mark
//               itself; a freed id is the next one handed out.
//   NeverReuse  always the mark: ids only grow, and an id once freed names
//               nothing until the pool is reset. Each id handed out keeps
//               its slot (one pointer) until then.
// Either way the ids a game sees depend only on the order of creations and
// frees. The array grows by a policy of the kind (ids never depend on it;
// only the capacity does). Lookups check the id's range at the edge: any
// int32 is a safe argument. A plain pool leaves the objects it still holds
// at exit to the process (pools are static); OwningIdPool destroys them.
#pragma once

#include <cstdint>
#include <vector>

namespace id_pool {

// Grows by a fixed step.
template <int32_t Step>
struct GrowBy {
  static int32_t Next(int32_t capacity) { return capacity + Step; }
};

// Starts at First slots and then doubles.
template <int32_t First>
struct Doubling {
  static int32_t Next(int32_t capacity) { return capacity == 0 ? First : capacity * 2; }
};

struct LowestFree {
  template <class T>
  static int32_t NewId(T* const* slots, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
      if (!slots[i]) return i;
    return count;
  }
};

struct NeverReuse {
  template <class T>
  static int32_t NewId(T* const*, int32_t count) {
    return count;
  }
};

}  // namespace id_pool

template <class T, class Growth, class Reuse = id_pool::LowestFree>
class IdPool {
 public:
  IdPool() = default;
  IdPool(const IdPool&) = delete;
  IdPool& operator=(const IdPool&) = delete;

  // Takes ownership of item; returns its id.
  int32_t Insert(T* item) {
    const int32_t id = Reuse::NewId(m_slots.data(), m_count);
    if (id == m_count) Extend(m_count + 1);
    m_slots[id] = item;
    return id;
  }
  // Puts item (null to free the slot) at a chosen id >= 0, extending the
  // range to cover it; the object held there before is destroyed.
  void Put(int32_t id, T* item) {
    if (id >= m_count) Extend(id + 1);
    T* old = m_slots[id];
    m_slots[id] = item;
    if (old != item) delete old;
  }
  // Hands out every id below count that is not yet handed out, all free
  // (a store sized from a package, whose empty entries stay empty).
  void Extend(int32_t count) {
    if (count <= m_count) return;
    int32_t capacity = Capacity();
    while (capacity < count) capacity = Growth::Next(capacity);
    if (capacity != Capacity()) m_slots.resize(static_cast<size_t>(capacity), nullptr);
    m_count = count;
  }
  // The object of an id, null for a free slot or an id never handed out.
  T* Get(int32_t id) const { return InRange(id) ? m_slots[id] : nullptr; }
  // Whether the id was ever handed out (its slot may be free now).
  bool InRange(int32_t id) const { return id >= 0 && id < m_count; }
  // Empties the slot and hands the object back (null when the slot was free).
  T* Take(int32_t id) {
    T* item = Get(id);
    if (item) m_slots[id] = nullptr;
    return item;
  }
  bool Destroy(int32_t id) {
    T* item = Take(id);
    delete item;
    return item != nullptr;
  }
  // Destroys every object, lowest id first; the ids handed out stay so.
  void DestroyAll() {
    for (int32_t i = 0; i < m_count; ++i) Destroy(i);
  }
  // Destroys every object and starts the ids again from 0.
  void Reset() {
    DestroyAll();
    m_count = 0;
  }
  // The high-water mark: one past the largest id handed out.
  int32_t Count() const { return m_count; }
  int32_t Capacity() const { return static_cast<int32_t>(m_slots.size()); }
  T* const* Slots() const { return m_slots.data(); }

 private:
  std::vector<T*> m_slots;
  int32_t m_count = 0;
};

// A pool that owns its objects to the end: what it holds when it goes is
// destroyed, lowest id first.
template <class T, class Growth, class Reuse = id_pool::LowestFree>
class OwningIdPool : public IdPool<T, Growth, Reuse> {
 public:
  OwningIdPool() = default;
  ~OwningIdPool() { this->DestroyAll(); }
};
