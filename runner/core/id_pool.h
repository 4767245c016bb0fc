// The id pool of a kind of script-visible object: a growable array of owned
// pointers indexed by the id a game sees, null for a free slot.
//
// Which id a new object takes is the kind's reuse policy:
//   LowestFree  the lowest free id below the high-water mark, else the mark
//               itself; a freed id is the next one handed out.
//   AtTheEnd    always the mark, in one array: the resources of a game
//               (sprites, fonts, paths...), whose freed ids stay empty for
//               good so that an index a script kept never names another.
//   NeverReuse  always the mark: ids only grow, and an id once freed names
//               nothing until the pool is reset. Its slots are kept in
//               pages that are given back once every id on them is freed,
//               so a kind created and freed every frame keeps only the
//               pages of its live objects.
// Either way the ids a game sees depend only on the order of creations and
// frees. A lowest-free array grows by a policy of the kind (ids never depend
// on it; only the capacity does; a never-reusing pool's pages have a fixed
// size and do not use it). Lookups check the id's range at the edge: any
// int32 is a safe argument. A plain pool leaves the objects it still holds
// at exit to the process (pools are static); OwningIdPool destroys them when
// it goes, except once the process is ending through std::exit (see
// id_pool::LeaveObjectsAtExit).
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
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
  // The lowest free id from first up, else count.
  template <class T>
  static int32_t NewId(T* const* slots, int32_t first, int32_t count) {
    for (int32_t i = first; i < count; ++i)
      if (!slots[i]) return i;
    return count;
  }
};

struct AtTheEnd {
  template <class T>
  static int32_t NewId(T* const*, int32_t, int32_t count) {
    return count;
  }
};

struct NeverReuse {};

// Static pools go in the reverse order of their files' start-up, after
// tables and devices their objects' destructors may reach. The program's
// exit path calls this before std::exit: from then on an OwningIdPool that
// goes leaves what it holds to the process (reachable, so leak checks do not
// report it) and runs none of its destructors.
inline bool g_leaveAtExit = false;
inline void LeaveObjectsAtExit() { g_leaveAtExit = true; }

}  // namespace id_pool

template <class T, class Growth, class Reuse = id_pool::LowestFree>
class IdPool {
  static constexpr bool kPaged = std::is_same_v<Reuse, id_pool::NeverReuse>;

 public:
  IdPool() = default;
  // Ids below firstId are handed out at once and stay free: a kind whose
  // ids start at 1 passes 1.
  explicit IdPool(int32_t firstId) : m_first(firstId) { Extend(firstId); }
  IdPool(const IdPool&) = delete;
  IdPool& operator=(const IdPool&) = delete;

  // Takes ownership of item; returns its id.
  int32_t Insert(T* item) {
    int32_t id = m_count;
    if constexpr (!kPaged) id = Reuse::NewId(m_slots.data(), m_first, m_count);
    if (id == m_count) Extend(m_count + 1);
    SetSlot(id, item);
    return id;
  }
  // Puts item (null to free the slot) at a chosen id >= 0, extending the
  // range to cover it; the object held there before is destroyed.
  void Put(int32_t id, T* item) {
    if (id >= m_count) Extend(id + 1);
    T* old = Slot(id);
    SetSlot(id, item);
    if (old != item) delete old;
  }
  // Hands out every id below count that is not yet handed out, all free
  // (a store sized from a package, whose empty entries stay empty).
  void Extend(int32_t count) {
    if (count <= m_count) return;
    if constexpr (kPaged) {
      m_pages.resize(static_cast<size_t>((count + kPageSize - 1) / kPageSize));
      // The page the mark leaves behind is given back if nothing lives on it.
      ReleaseIfEmpty(m_count / kPageSize, count);
    } else {
      int32_t capacity = Capacity();
      while (capacity < count) capacity = Growth::Next(capacity);
      if (capacity != Capacity()) m_slots.resize(static_cast<size_t>(capacity), nullptr);
    }
    m_count = count;
  }
  // The object of an id, null for a free slot or an id never handed out.
  T* Get(int32_t id) const { return InRange(id) ? Slot(id) : nullptr; }
  // Whether the id was ever handed out (its slot may be free now).
  bool InRange(int32_t id) const { return id >= 0 && id < m_count; }
  // Empties the slot and hands the object back (null when the slot was free).
  T* Take(int32_t id) {
    T* item = Get(id);
    if (item) SetSlot(id, nullptr);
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
    if constexpr (kPaged) m_pages.clear();
  }
  // The high-water mark: one past the largest id handed out.
  int32_t Count() const { return m_count; }
  // Slots held in memory: the array's length, or the pages kept times their size.
  int32_t Capacity() const {
    if constexpr (kPaged) {
      int32_t held = 0;
      for (const auto& page : m_pages) held += page ? kPageSize : 0;
      return held;
    } else {
      return static_cast<int32_t>(m_slots.size());
    }
  }

 protected:
  // Hands the slots to a holder that is never freed: the objects stay
  // reachable and none of their destructors runs. The pool is left empty.
  void LeaveToProcess() {
    struct Left {
      std::vector<T*> slots;
      std::vector<std::unique_ptr<Page>> pages;
      const Left* next;
    };
    static const Left* left = nullptr;
    left = new Left{std::move(m_slots), std::move(m_pages), left};
    m_slots.clear();
    m_pages.clear();
    m_count = 0;
  }

 private:
  static constexpr int32_t kPageSize = 256;
  struct Page {
    T* slots[kPageSize] = {};
    int32_t live = 0;
  };

  // id is in range.
  T* Slot(int32_t id) const {
    if constexpr (kPaged) {
      const Page* page = m_pages[static_cast<size_t>(id / kPageSize)].get();
      return page ? page->slots[id % kPageSize] : nullptr;
    } else {
      return m_slots[static_cast<size_t>(id)];
    }
  }
  void SetSlot(int32_t id, T* item) {
    if constexpr (kPaged) {
      std::unique_ptr<Page>& page = m_pages[static_cast<size_t>(id / kPageSize)];
      if (!page) {
        if (!item) return;
        page = std::make_unique<Page>();
      }
      T*& slot = page->slots[id % kPageSize];
      page->live += (item != nullptr) - (slot != nullptr);
      slot = item;
      ReleaseIfEmpty(id / kPageSize, m_count);
    } else {
      m_slots[static_cast<size_t>(id)] = item;
    }
  }
  // Gives back a page with no live object once every id on it is handed
  // out (below mark): none of them can be filled again but by Put.
  void ReleaseIfEmpty(int32_t index, int32_t mark) {
    if (static_cast<size_t>(index) >= m_pages.size()) return;
    std::unique_ptr<Page>& page = m_pages[static_cast<size_t>(index)];
    if (page && page->live == 0 && (index + 1) * kPageSize <= mark) page.reset();
  }

  std::vector<T*> m_slots;                     // lowest-free pools
  std::vector<std::unique_ptr<Page>> m_pages;  // never-reuse pools
  int32_t m_count = 0;
  int32_t m_first = 0;  // ids below it are never handed out by Insert
};

// A pool that owns its objects to the end: what it holds when it goes is
// destroyed, lowest id first (left to the process once it is exiting).
template <class T, class Growth, class Reuse = id_pool::LowestFree>
class OwningIdPool : public IdPool<T, Growth, Reuse> {
 public:
  OwningIdPool() = default;
  explicit OwningIdPool(int32_t firstId) : IdPool<T, Growth, Reuse>(firstId) {}
  ~OwningIdPool() {
    if (id_pool::g_leaveAtExit) this->LeaveToProcess();
    else this->DestroyAll();
  }
};
