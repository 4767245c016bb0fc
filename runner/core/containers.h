// The runner's container templates. Every block they use (buckets, nodes,
// item blocks) comes from the memory manager; none of them takes a lock, none
// is ever rehashed, and none shrinks its block.
//
//   CHashMap<T>           fixed power-of-two bucket count, u32 keys, T* values;
//                         a bucket keeps its nodes in insertion order.
//   CList<T>              growable list of T*, 32 entries at first, doubling.
//   SLinkedList<T>        doubly linked list of T*, appended at the tail.
//   cARRAY_CLASS<T>       growable array of owned objects (deleted when dropped).
//   cARRAY_MEMORY<T>      growable array of memory-manager blocks (released
//                         when dropped).
//   cARRAY_STRUCTURE<T>   growable array of plain values.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "runner/core/memory.h"

namespace containers_detail {

// Bytes for `count` elements of `elementSize`; a request that cannot be a
// memory-manager block (more than 4 GiB) is an out-of-memory condition.
inline uint32_t BlockBytes(uint64_t count, size_t elementSize) {
  uint64_t bytes = count * elementSize;
  if (count != 0 && (bytes / count != elementSize || bytes > UINT32_MAX))
    OutOfMemoryHandler(static_cast<int64_t>(bytes));
  return static_cast<uint32_t>(bytes);
}

// A zero-filled block for one T. Used only for node types, which are
// trivial, so the zeroed bytes are a valid T.
template <typename T>
T* NewNode() {
  static_assert(std::is_trivial_v<T>);
  return static_cast<T*>(KW_ALLOC_ZERO(sizeof(T)));
}

inline uint32_t RoundUpToPowerOfTwo(uint32_t n) {
  uint32_t p = 1;
  while (p < n && p < 0x80000000u) p <<= 1;
  return p;
}

// Deletes an owned object (void elements cannot be deleted: a compile error).
template <typename T>
void DeleteObject(T* p) {
  static_assert(!std::is_void_v<T>, "a void element cannot be deleted; use release (mode 2) instead");
  delete p;
}

}  // namespace containers_detail

// ---------------------------------------------------------------------------
// CHashMap: keys are u32, the bucket of a key is key & mask. Inserting never
// replaces: two nodes with one key both stay, and Find returns the older.
template <typename T>
class CHashMap {
 public:
  struct Node {
    Node* previous;
    Node* next;
    uint32_t key;
    T* value;
  };
  struct Bucket {
    Node* head;
    Node* tail;
  };
  // Bucket index -1 marks the end.
  struct Iterator {
    int32_t bucket = 0;
    Node* node = nullptr;
    const CHashMap* map = nullptr;
  };

  // How Clear treats the values it drops.
  enum ClearMode : int {
    kKeepValues = 0,
    kFreeToHeap = 1,     // std::free, no destructor runs
    kReleaseValues = 2,  // the memory manager's Free
    kReleaseValues3 = 3,
  };

  // `bucketCount` is rounded up to a power of two (at least 1).
  explicit CHashMap(uint32_t bucketCount) {
    uint32_t n = containers_detail::RoundUpToPowerOfTwo(bucketCount);
    buckets_ = static_cast<Bucket*>(KW_ALLOC_ZERO(containers_detail::BlockBytes(n, sizeof(Bucket))));
    mask_ = n - 1;
  }
  // Releases the nodes and the bucket block; values are left to their owner.
  ~CHashMap() {
    Clear(kKeepValues);
    KW_FREE(buckets_);
  }
  CHashMap(const CHashMap&) = delete;
  CHashMap& operator=(const CHashMap&) = delete;

  uint32_t BucketCount() const { return mask_ + 1; }
  uint32_t Mask() const { return mask_; }
  int32_t Count() const { return count_; }

  // Appends a node at the tail of the key's bucket.
  void Insert(uint32_t key, T* value) {
    Node* node = containers_detail::NewNode<Node>();
    node->key = key;
    node->value = value;
    Bucket& b = buckets_[key & mask_];
    node->previous = b.tail;
    if (b.tail) {
      b.tail->next = node;
    } else {
      b.head = node;
    }
    b.tail = node;
    ++count_;
  }

  // The value of the first node with this key, null when there is none.
  T* Find(uint32_t key) const {
    for (Node* n = buckets_[key & mask_].head; n; n = n->next) {
      if (n->key == key) return n->value;
    }
    return nullptr;
  }

  // Unlinks the first node with this key and returns its value (null when
  // absent). The value itself is left alone.
  T* Remove(uint32_t key) {
    Bucket& b = buckets_[key & mask_];
    for (Node* n = b.head; n; n = n->next) {
      if (n->key != key) continue;
      T* value = n->value;
      Unlink(b, n);
      return value;
    }
    return nullptr;
  }

  // Unlinks the node holding exactly this key and value; false when absent.
  bool Remove(uint32_t key, const T* value) {
    Bucket& b = buckets_[key & mask_];
    for (Node* n = b.head; n; n = n->next) {
      if (n->key == key && n->value == value) {
        Unlink(b, n);
        return true;
      }
    }
    return false;
  }

  // Starts an iteration: the iterator names this map and stands on its first
  // entry (bucket -1 and no node when the map is empty).
  Iterator& IteratorBegin(Iterator& it) const {
    it.map = this;
    it.bucket = 0;
    it.node = nullptr;
    IteratorSeek(it);
    return it;
  }

  // Positions `it` on the first node at or after its bucket and returns its
  // value; at the end the iterator becomes {-1, null} and null is returned.
  T* IteratorSeek(Iterator& it) const {
    it.map = this;
    if (it.bucket < 0) return End(it);
    for (uint32_t i = static_cast<uint32_t>(it.bucket); i <= mask_; ++i) {
      if (buckets_[i].head) {
        it.bucket = static_cast<int32_t>(i);
        it.node = buckets_[i].head;
        return it.node->value;
      }
    }
    return End(it);
  }

  // The next node: further along the current bucket, else the head of the
  // next non-empty bucket, so keys sharing a bucket are all visited (a step
  // straight to the next bucket would skip them). Without a current node
  // there is nothing next and the iterator is left as it is.
  T* IteratorNext(Iterator& it) const {
    if (!it.node) return nullptr;
    if (it.bucket < 0) return End(it);
    if (it.node->next) {
      it.node = it.node->next;
      return it.node->value;
    }
    if (static_cast<uint32_t>(it.bucket) == mask_) return End(it);
    ++it.bucket;
    return IteratorSeek(it);
  }

  // Empties every bucket (last bucket first) and releases every node; `mode`
  // says what happens to the values (see ClearMode; other modes keep them).
  void Clear(int mode) {
    for (int64_t i = mask_; i >= 0; --i) {
      Bucket& b = buckets_[i];
      Node* n = b.head;
      while (n) {
        Node* next = n->next;
        DropValue(n->value, mode);
        KW_FREE(n);
        n = next;
      }
      b.head = b.tail = nullptr;
    }
    count_ = 0;
  }

  // Range-for over the nodes, in bucket order and insertion order within a
  // bucket: `for (const auto& node : map) use(node.key, node.value);`
  class NodeIterator {
   public:
    NodeIterator(const CHashMap* map, Iterator it) : map_(map), it_(it) {}
    const Node& operator*() const { return *it_.node; }
    const Node* operator->() const { return it_.node; }
    NodeIterator& operator++() {
      map_->IteratorNext(it_);
      return *this;
    }
    bool operator==(const NodeIterator& o) const { return it_.node == o.it_.node; }

   private:
    const CHashMap* map_;
    Iterator it_;
  };
  NodeIterator begin() const {
    Iterator it;
    return NodeIterator(this, IteratorBegin(it));
  }
  NodeIterator end() const { return NodeIterator(this, Iterator{-1, nullptr, this}); }

 private:
  static T* End(Iterator& it) {
    it.bucket = -1;
    it.node = nullptr;
    return nullptr;
  }

  void Unlink(Bucket& b, Node* n) {
    if (n->previous) {
      n->previous->next = n->next;
    } else {
      b.head = n->next;
    }
    if (n->next) {
      n->next->previous = n->previous;
    } else {
      b.tail = n->previous;
    }
    KW_FREE(n);
    --count_;
  }

  static void DropValue(T* value, int mode) {
    if (!value) return;
    if (mode == kFreeToHeap) {
      std::free(const_cast<std::remove_cv_t<T>*>(value));
    } else if (mode == kReleaseValues || mode == kReleaseValues3) {
      KW_FREE(const_cast<std::remove_cv_t<T>*>(value));
    }
  }

  Bucket* buckets_ = nullptr;
  uint32_t mask_ = 0;
  int32_t count_ = 0;
};

// ---------------------------------------------------------------------------
// CList: a list of pointers that doubles its block when full.
template <typename T>
class CList {
 public:
  static constexpr int32_t kInitialCapacity = 32;

  CList() : items_(static_cast<T**>(KW_ALLOC_ZERO(kInitialCapacity * sizeof(T*)))), capacity_(kInitialCapacity) {}
  ~CList() { KW_FREE(items_); }
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  bool Empty() const { return count_ == 0; }
  T* operator[](int32_t i) const {
    assert(i >= 0 && i < count_);
    return items_[i];
  }
  T** begin() const { return items_; }
  T** end() const { return items_ + count_; }

  // Appends a pointer (duplicates allowed).
  void Add(T* p) {
    if (count_ == capacity_) Grow();
    items_[count_++] = p;
  }

  // Appends a pointer unless it is already in the list. A full list doubles
  // first, whether or not the pointer is then added. Returns true when it was
  // already there (nothing added).
  bool AddUnique(T* p) {
    if (count_ == capacity_) Grow();
    if (IndexOf(p) >= 0) return true;
    items_[count_++] = p;
    return false;
  }

  // Index of the first entry equal to p, -1 when absent.
  int32_t IndexOf(const T* p) const {
    for (int32_t i = 0; i < count_; ++i) {
      if (items_[i] == p) return i;
    }
    return -1;
  }
  bool Contains(const T* p) const { return IndexOf(p) >= 0; }

  // Removes the entry at i, keeping the order of the rest.
  void RemoveAt(int32_t i) {
    assert(i >= 0 && i < count_);
    std::memmove(items_ + i, items_ + i + 1, sizeof(T*) * static_cast<size_t>(count_ - i - 1));
    items_[--count_] = nullptr;
  }

  // Empties the list; the block keeps its capacity.
  void Clear() {
    std::memset(items_, 0, sizeof(T*) * static_cast<size_t>(count_));
    count_ = 0;
  }

 private:
  void Grow() {
    uint32_t bytes = containers_detail::BlockBytes(static_cast<uint64_t>(capacity_) * 2, sizeof(T*));
    items_ = static_cast<T**>(KW_REALLOC(items_, bytes));
    capacity_ *= 2;
  }

  T** items_;
  int32_t capacity_;
  int32_t count_ = 0;
};

// ---------------------------------------------------------------------------
// SLinkedList: doubly linked list of pointers; new nodes go at the tail.
template <typename T>
class SLinkedList {
 public:
  struct Node {
    Node* next;
    Node* previous;
    T* value;
  };

  enum ClearMode : int {
    kKeepValues = 0,
    kDeleteValues = 1,   // C++ delete
    kReleaseValues = 2,  // the memory manager's Free
  };

  SLinkedList() = default;
  // Releases the nodes; values are left to their owner.
  ~SLinkedList() { Clear(kKeepValues); }
  SLinkedList(const SLinkedList&) = delete;
  SLinkedList& operator=(const SLinkedList&) = delete;

  Node* Head() const { return head_; }
  Node* Tail() const { return tail_; }
  int32_t Count() const { return count_; }

  void Add(T* value) {
    Node* node = containers_detail::NewNode<Node>();
    node->value = value;
    node->previous = tail_;
    if (tail_) {
      tail_->next = node;
    } else {
      head_ = node;
    }
    tail_ = node;
    ++count_;
  }

  // Unlinks the first node holding `value`; the value is left alone.
  bool Remove(const T* value) {
    for (Node* n = head_; n; n = n->next) {
      if (n->value != value) continue;
      if (n->previous) {
        n->previous->next = n->next;
      } else {
        head_ = n->next;
      }
      if (n->next) {
        n->next->previous = n->previous;
      } else {
        tail_ = n->previous;
      }
      KW_FREE(n);
      --count_;
      return true;
    }
    return false;
  }

  // Releases every node; mode 1 deletes each value (a list of void pointers
  // has nothing to delete), mode 2 releases it through the memory manager,
  // other modes keep the values.
  void Clear(int mode) {
    Node* n = head_;
    head_ = tail_ = nullptr;
    count_ = 0;
    while (n) {
      Node* next = n->next;
      if (n->value) {
        if (mode == kDeleteValues) {
          if constexpr (!std::is_void_v<T>) containers_detail::DeleteObject(n->value);
        } else if (mode == kReleaseValues) {
          KW_FREE(const_cast<std::remove_cv_t<T>*>(n->value));
        }
      }
      KW_FREE(n);
      n = next;
    }
  }

  // Deletes every value and releases every node.
  void DeleteAll() { Clear(kDeleteValues); }

  class ValueIterator {
   public:
    explicit ValueIterator(Node* n) : n_(n) {}
    T* operator*() const { return n_->value; }
    ValueIterator& operator++() {
      n_ = n_->next;
      return *this;
    }
    bool operator==(const ValueIterator& o) const { return n_ == o.n_; }

   private:
    Node* n_;
  };
  ValueIterator begin() const { return ValueIterator(head_); }
  ValueIterator end() const { return ValueIterator(nullptr); }

 private:
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  int32_t count_ = 0;
};

// ---------------------------------------------------------------------------
// Growable arrays: {length, items}. SetLength(n) with n <= 0 empties the
// array and releases its block; otherwise the block grows to n entries (it
// never shrinks; new entries are zero) and the length becomes n. Entries cut
// off by a shorter length are dropped as the kind says and zeroed, so growing
// again later shows zero entries, never stale ones.
namespace containers_detail {

template <typename Item, typename Drop>
class GrowableArray {
 public:
  GrowableArray() = default;
  ~GrowableArray() { SetLength(0); }
  GrowableArray(const GrowableArray&) = delete;
  GrowableArray& operator=(const GrowableArray&) = delete;

  int32_t Length() const { return length_; }
  Item* Data() const { return items_; }
  Item& operator[](int32_t i) const {
    assert(i >= 0 && i < length_);
    return items_[i];
  }
  Item* begin() const { return items_; }
  Item* end() const { return items_ + length_; }

  void SetLength(int32_t n) {
    if (n == length_) return;
    if (n <= 0) {
      for (int32_t i = 0; i < length_; ++i) Drop{}(items_[i]);
      KW_FREE(items_);
      items_ = nullptr;
      length_ = 0;
      return;
    }
    for (int32_t i = n; i < length_; ++i) {
      Drop{}(items_[i]);
      items_[i] = Item{};
    }
    // Item is the entry's own type: the size of a pointer for a list of
    // pointers, which is what the block holds.
    if (n > length_)
      // NOLINTNEXTLINE(bugprone-sizeof-expression)
      items_ = static_cast<Item*>(KW_REALLOC(items_, BlockBytes(static_cast<uint64_t>(n), sizeof(Item))));
    length_ = n;
  }

 private:
  int32_t length_ = 0;
  Item* items_ = nullptr;
};

template <typename T>
struct DeleteDrop {
  void operator()(T*& p) const {
    DeleteObject(p);
    p = nullptr;
  }
};

// Releases only blocks the memory manager handed out; anything else stored
// in the array (a pointer into a package, say) is not ours to release.
template <typename T>
struct ReleaseDrop {
  void operator()(T*& p) const {
    if (MemoryManager::IsValid(p)) KW_FREE(const_cast<std::remove_cv_t<T>*>(p));
    p = nullptr;
  }
};

template <typename T>
struct KeepDrop {
  void operator()(T&) const {}
};

}  // namespace containers_detail

// Owns the objects it points at: emptying or shortening deletes them.
template <typename T>
using cARRAY_CLASS = containers_detail::GrowableArray<T*, containers_detail::DeleteDrop<T>>;

// Holds memory-manager blocks: emptying or shortening releases them.
template <typename T = void>
using cARRAY_MEMORY = containers_detail::GrowableArray<T*, containers_detail::ReleaseDrop<T>>;

// Plain values: copied bytewise, new entries zero.
template <typename T>
class cARRAY_STRUCTURE : public containers_detail::GrowableArray<T, containers_detail::KeepDrop<T>> {
  static_assert(std::is_trivially_copyable_v<T>, "cARRAY_STRUCTURE holds plain values only");
};
