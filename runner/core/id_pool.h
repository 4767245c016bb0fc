// The id pool of a kind of script-visible object: a growable array of owned
// pointers indexed by the id a game sees, null for a free slot.
//
// A new object takes the lowest free id below the high-water mark, else the
// mark itself; so a freed id is the next one handed out and the ids a game
// sees depend only on the order of creations and frees. The array grows by a
// policy of the kind (ids never depend on it; only the capacity does).
// Lookups check the id's range at the edge: any int32 is a safe argument.
// Objects still held at exit are left to the process (pools are static).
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

}  // namespace id_pool

template <class T, class Growth>
class IdPool {
 public:
  IdPool() = default;
  IdPool(const IdPool&) = delete;
  IdPool& operator=(const IdPool&) = delete;

  // Takes ownership of item; returns its id.
  int32_t Insert(T* item) {
    int32_t id = m_count;
    for (int32_t i = 0; i < m_count; ++i) {
      if (!m_slots[i]) {
        id = i;
        break;
      }
    }
    if (id == m_count) {
      if (m_count == Capacity()) m_slots.resize(static_cast<size_t>(Growth::Next(Capacity())), nullptr);
      ++m_count;
    }
    m_slots[id] = item;
    return id;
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
  void DestroyAll() {
    for (int32_t i = 0; i < m_count; ++i) Destroy(i);
  }
  // The high-water mark: one past the largest id handed out.
  int32_t Count() const { return m_count; }
  int32_t Capacity() const { return static_cast<int32_t>(m_slots.size()); }
  T* const* Slots() const { return m_slots.data(); }

 private:
  std::vector<T*> m_slots;
  int32_t m_count = 0;
};
