// The script data structures: stacks, queues, lists, maps, priority queues
// and grids, and the slot tables through which scripts hold them by index.
//
// Every structure owns the values it stores (RValue_Copy in, RValue_Release
// out). A real stored in a list or map may carry a mark in its kind word:
// DS_MARK_LIST says it is the index of a nested list, DS_MARK_MAP of a nested
// map; the owner's clear and destroy destroy what it marks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/core/id_pool.h"

#include "runner/core/value.h"

inline constexpr uint32_t DS_MARK_LIST = 0x40000000u;
inline constexpr uint32_t DS_MARK_MAP = 0x80000000u;
inline constexpr uint32_t DS_MARKS = DS_MARK_LIST | DS_MARK_MAP;

// Kind codes of ds_exists.
enum DsKind : int32_t {
  DS_KIND_MAP = 1,
  DS_KIND_LIST = 2,
  DS_KIND_STACK = 3,
  DS_KIND_QUEUE = 4,
  DS_KIND_GRID = 5,
  DS_KIND_PRIORITY = 6,
};

// The tolerance of every find, sort and search inside data structures.
double DS_GetPrecision();
void DS_SetPrecision(double p);  // stores |p|

// Compares a and b with the data-structure precision: -1, 0 (equal) or 1.
int DsCompare(const RValue* a, const RValue* b);

// Magic numbers of the stream texts.
inline constexpr uint32_t DS_MAGIC_STACK = 101;
inline constexpr uint32_t DS_MAGIC_QUEUE = 201;
inline constexpr uint32_t DS_MAGIC_LIST = 301;
inline constexpr uint32_t DS_MAGIC_PRIORITY = 501;
inline constexpr uint32_t DS_MAGIC_GRID = 601;

class CDS_Stack {
 public:
  CDS_Stack() = default;
  CDS_Stack(const CDS_Stack&) = delete;
  CDS_Stack& operator=(const CDS_Stack&) = delete;
  ~CDS_Stack();

  void Push(const RValue* v);
  RValue* Pop();  // the slot that left the stack (still owned by it); null when empty
  RValue* Top();
  // The n-th element counted from the top (0 the top); null outside.
  RValue* FromTop(int32_t n) { return n >= 0 && n < m_count ? &m_items[m_count - 1 - n] : nullptr; }
  bool Empty() const { return m_count == 0; }
  int32_t Size() const { return m_count; }
  int32_t Capacity() const { return m_capacity; }
  void Clear();
  void Assign(const CDS_Stack& src);
  std::string WriteToString() const;
  bool ReadFromString(const char* text, bool legacy);

 private:
  int32_t m_count = 0;
  int32_t m_capacity = 0;
  RValue* m_items = nullptr;
};

class CDS_Queue {
 public:
  CDS_Queue() = default;
  CDS_Queue(const CDS_Queue&) = delete;
  CDS_Queue& operator=(const CDS_Queue&) = delete;
  ~CDS_Queue();

  void Enqueue(const RValue* v);
  RValue* Dequeue();  // the slot that left the queue; null when empty
  RValue* Head();
  RValue* Tail();
  // The n-th element counted from the head (0 the head); null outside.
  RValue* FromHead(int32_t n) { return n >= 0 && n < Size() ? &m_items[m_head + n] : nullptr; }
  bool Empty() const { return m_head == m_tail; }
  int32_t Size() const { return m_tail - m_head; }
  int32_t HeadPos() const { return m_head; }
  int32_t TailPos() const { return m_tail; }
  int32_t Capacity() const { return m_capacity; }
  void Clear();
  void Assign(const CDS_Queue& src);
  std::string WriteToString() const;
  bool ReadFromString(const char* text, bool legacy);

 private:
  void Release();
  int32_t m_tail = 0;
  int32_t m_head = 0;
  int32_t m_capacity = 0;
  RValue* m_items = nullptr;
};

class CDS_List {
 public:
  CDS_List() = default;
  CDS_List(const CDS_List&) = delete;
  CDS_List& operator=(const CDS_List&) = delete;
  ~CDS_List();

  int32_t Size() const { return m_count; }
  bool Empty() const { return m_count == 0; }
  int32_t Capacity() const { return m_capacity; }
  RValue* GetValue(int32_t pos);
  void Add(const RValue* v);
  void Insert(int32_t pos, const RValue* v);
  // Overwrites pos, extending the list when pos is past the end; *out (when
  // given) receives the entry held before, kind word as stored.
  void Set(int32_t pos, const RValue* v, RValue* out = nullptr);
  void Replace(int32_t pos, const RValue* v);
  void Delete(int32_t pos);
  // Destroys the structures marked entries name, then releases every entry.
  void Clear();
  void Assign(const CDS_List& src);
  int32_t FindIndex(const RValue* v) const;
  void Sort(bool ascending);
  void Shuffle();
  // ORs a mark into the entry at pos; *result gets the entry without marks.
  bool Mark(int32_t pos, uint32_t mark, RValue* result);
  std::string WriteToString() const;
  bool ReadFromString(const char* text, bool legacy);

 private:
  bool Reserve(int32_t slots);
  int32_t m_count = 0;
  int32_t m_capacity = 0;
  RValue* m_items = nullptr;
  bool m_clearing = false;

 public:
  // True while Clear runs (the structure is not destroyed through a mark then).
  bool Clearing() const { return m_clearing; }
};

struct CDS_MapNode;

class CDS_Map {
 public:
  explicit CDS_Map(int32_t buckets = 4096);
  CDS_Map(const CDS_Map&) = delete;
  CDS_Map& operator=(const CDS_Map&) = delete;
  ~CDS_Map();

  int32_t Size() const { return m_count; }
  bool Empty() const { return m_count == 0; }
  int32_t BucketCount() const { return static_cast<int32_t>(m_mask + 1); }

  RValue* Find(const RValue* key);
  bool Exists(const RValue* key) { return Find(key) != nullptr; }
  bool Add(const RValue* key, const RValue* value);
  // Adds a string key with a string value when text is given, else the real.
  bool AddText(const char* key, double real, const char* text);
  // Sets the value of key, adding the pair when it is absent. *out (when
  // given) receives the old value as stored, or the new value when absent.
  void Set(const RValue* key, const RValue* value, RValue* out = nullptr);
  // Overwrites the value of a present key (true), else adds the pair (false).
  bool Replace(const RValue* key, const RValue* value);
  void Delete(const RValue* key);
  void Clear();  // destroys marked nested structures, then every entry
  void Assign(const CDS_Map& src);

  // Iteration in bucket order, insertion order within a bucket. Results are
  // the stored keys (null at the end).
  const RValue* FindFirst() const;
  const RValue* FindLast() const;
  const RValue* FindNext(const RValue* key) const;
  const RValue* FindPrevious(const RValue* key) const;
  // Visits every pair in iteration order.
  template <class F>
  void ForEach(F&& f) const;

  std::string WriteToString() const;
  // Replaces the entries from a map text; a malformed text changes nothing
  // and answers false.
  bool ReadFromString(const char* text);

 private:
  struct Bucket {
    CDS_MapNode* head = nullptr;
    CDS_MapNode* tail = nullptr;
  };
  CDS_MapNode* FindNode(const RValue* key, uint32_t hash) const;
  void Append(CDS_MapNode* node);
  void Unlink(CDS_MapNode* node);
  void ReleaseAll();
  const CDS_MapNode* FirstNode() const;
  const CDS_MapNode* NextNode(const CDS_MapNode* n) const;
  // The first bucket at or after `from` that holds an entry, and the last
  // one before `end`; the bucket count when there is none.
  size_t NextUsed(size_t from) const;
  size_t LastUsedBefore(size_t end) const;

  std::vector<Bucket> m_buckets;
  // A bit per bucket, set while it holds an entry: a walk over a map of a
  // few pairs in thousands of buckets (an event map, made anew for every
  // datagram) skips the empty ones 64 at a time.
  std::vector<uint64_t> m_used;
  uint32_t m_mask = 0;
  int32_t m_count = 0;
  bool m_clearing = false;

 public:
  bool Clearing() const { return m_clearing; }
};

struct CDS_MapNode {
  CDS_MapNode* prev;
  CDS_MapNode* next;
  uint32_t hash;
  RValue key;
  RValue value;
};

template <class F>
void CDS_Map::ForEach(F&& f) const {
  for (const CDS_MapNode* n = FirstNode(); n; n = NextNode(n)) f(n->key, n->value);
}

// The hash of a map key: CRC-32 of a string's text, else of the 8 payload bytes.
uint32_t DsMapKeyHash(const RValue* key);

class CDS_Priority {
 public:
  CDS_Priority() = default;
  CDS_Priority(const CDS_Priority&) = delete;
  CDS_Priority& operator=(const CDS_Priority&) = delete;
  ~CDS_Priority();

  int32_t Size() const { return m_count; }
  int32_t Capacity() const { return m_capacity; }
  // Entry n in storage order (value and priority); null outside.
  RValue* ValueAt(int32_t n) { return n >= 0 && n < m_count ? &m_values[n] : nullptr; }
  RValue* PriorityAt(int32_t n) { return n >= 0 && n < m_count ? &m_priorities[n] : nullptr; }
  void Add(const RValue* value, const RValue* priority);
  void ChangePriority(const RValue* value, const RValue* priority);
  const RValue* FindPriority(const RValue* value) const;
  const RValue* FindMin() const;
  const RValue* FindMax() const;
  void DeleteValue(const RValue* value);
  void DeleteMin(RValue* out);
  void DeleteMax(RValue* out);
  void Clear();
  void Assign(const CDS_Priority& src);
  std::string WriteToString() const;
  bool ReadFromString(const char* text, bool legacy);

 private:
  int32_t Best(int sign) const;
  int32_t IndexOf(const RValue* value) const;
  void RemoveAt(int32_t i);
  int32_t m_count = 0;
  int32_t m_capacity = 0;
  RValue* m_values = nullptr;
  RValue* m_priorities = nullptr;
};

// Cell operations of grids.
enum GridCellOp : int32_t { GRID_OP_SET = 1, GRID_OP_ADD = 2, GRID_OP_MULTIPLY = 3 };

class CDS_Grid {
 public:
  CDS_Grid(int32_t width, int32_t height);
  CDS_Grid(const CDS_Grid&) = delete;
  CDS_Grid& operator=(const CDS_Grid&) = delete;
  ~CDS_Grid();

  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height; }
  bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
  RValue* Cell(int32_t x, int32_t y) { return &m_cells[static_cast<size_t>(y) * m_width + x]; }
  const RValue* Cell(int32_t x, int32_t y) const { return &m_cells[static_cast<size_t>(y) * m_width + x]; }

  void SetSize(int32_t w, int32_t h);
  // Keeps the overlap; false (nothing changed) for a size the cell block
  // cannot hold.
  bool Resize(int32_t w, int32_t h);
  void Assign(const CDS_Grid& src);
  void Clear(const RValue* v);
  static void CellOp(int32_t mode, RValue* cell, const RValue* v);

  // Rectangles are clipped to the grid; corners may come in any order.
  void RegionOp(int32_t mode, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* v);
  void DiskOp(int32_t mode, double xm, double ym, double r, const RValue* v);
  void GridRegionOp(int32_t mode, const CDS_Grid& src, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t xpos,
                    int32_t ypos);

  double RegionSum(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool mean) const;
  double DiskSum(double xm, double ym, double r, bool mean) const;
  // The extreme (sign +1 max, -1 min) into *out; false (out untouched) when empty.
  bool RegionExtreme(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int sign, RValue* out) const;
  bool DiskExtreme(double xm, double ym, double r, int sign, RValue* out) const;
  // First equal cell in scan order (column by column).
  bool RegionFind(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* v, int32_t* x, int32_t* y) const;
  bool DiskFind(double xm, double ym, double r, const RValue* v, int32_t* x, int32_t* y) const;

  void Sort(int32_t column, int direction);
  void Shuffle();
  std::string WriteToString() const;
  bool ReadFromString(const char* text, bool legacy);

 private:
  struct Rect {
    int32_t x1, y1, x2, y2;
    bool Empty() const { return x1 > x2 || y1 > y2; }
  };
  Rect Clip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  template <class F>
  void VisitDisk(double xm, double ym, double r, F&& f) const;
  void Free();

  RValue* m_cells = nullptr;
  int32_t m_width = 0;
  int32_t m_height = 0;
};

// ---- slot tables ----

// One id pool per kind; the tables grow by 16 slots.
template <class T>
using DsSlotTable = IdPool<T, id_pool::GrowBy<16>>;

// Each kind's table: its slots (a freed one is null) and their count, for
// native readers such as the remote debugger.
DsSlotTable<CDS_Stack>& DsGetStackTable();
DsSlotTable<CDS_Queue>& DsGetQueueTable();
DsSlotTable<CDS_List>& DsLists();
DsSlotTable<CDS_Map>& DsMaps();
DsSlotTable<CDS_Priority>& DsGetPriorityTable();
DsSlotTable<CDS_Grid>& DsGetGridTable();

// Destroys every structure of every kind (teardown; tests).
void Ds_DestroyAll();

// Destroys the structure a marked value names, unless it is being cleared
// right now (a structure that marks itself or one of its owners).
void DsDestroyMarked(uint32_t kindWord, double index);

// Native access.
int32_t DsListNewSlot(CDS_List* list);
int32_t DsMapNewSlot(CDS_Map* map);
CDS_Map* DsGetMap(int32_t index);
bool Ds_Exists(int32_t index, int32_t kind);
