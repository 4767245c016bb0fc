// The base of everything that carries script variables: instances, layers,
// the global object and plain script objects. Variables known when the game
// was compiled live in slots: one array per object, indexed by game slot, or
// for an instance only the slots its object's instances have written (see
// SlotLayout); variables added at run time live in a named-variable list
// made on first use.
// Registered objects are listed in one process-wide table so a collector can
// find them; released plain objects wait on a free list for reuse.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runner/core/value.h"

class CVariableList;

class CInstanceBase {
 public:
  virtual ~CInstanceBase() = default;
};

// Which of the game's variable slots the instances of one object hold, and
// where: a slot gets the next own index the first time any instance of the
// object writes it, so each instance stores only the slots its kind has
// written instead of every slot the game has.
struct SlotLayout {
  explicit SlotLayout(int32_t gameSlots) : own(static_cast<size_t>(gameSlots), -1) {}
  int32_t GameSlots() const { return static_cast<int32_t>(own.size()); }
  // The slot's own index, given the next one when it has none yet.
  int32_t Add(int32_t slot);

  std::vector<int32_t> own;   // game slot -> own index, or -1
  std::vector<int32_t> game;  // own index -> game slot
};

inline constexpr int32_t kObjectKindPlain = 0;
inline constexpr int32_t kObjectKindInstance = 1;

class VXObjectBase : public CInstanceBase {
 public:
  // n slots of kind slotKind (KIND_UNSET: never assigned); no slot array when n < 1.
  explicit VXObjectBase(int32_t n, uint32_t slotKind = KIND_UNSET);
  ~VXObjectBase() override;
  VXObjectBase(const VXObjectBase&) = delete;
  VXObjectBase& operator=(const VXObjectBase&) = delete;

  // Objects without a layout keep one value per game slot here; an object
  // with a layout keeps its values in held instead and has no slots array.
  RValue* slots = nullptr;
  VXObjectBase* nextFree = nullptr;
  uint32_t objectModelWord = 0;
  int32_t slotCount = 0;
  int32_t slotCapacity = 0;
  uint32_t gcStamp = 0;
  int32_t tableIndex = -1;
  int32_t kind = kObjectKindPlain;

  // ---- the game's slots as scripts index them ----
  // Values by own index of the layout (never longer than the layout).
  std::shared_ptr<SlotLayout> layout;
  RValue* held = nullptr;
  int32_t heldCount = 0;
  int32_t heldCapacity = 0;

  // Lays the object's slots out by `shared`; only while it holds none.
  void UseLayout(std::shared_ptr<SlotLayout> shared);
  int32_t GameSlotCount() const { return layout ? layout->GameSlots() : slotCount; }
  // The value kept for game slot s, or null when s is out of range or the
  // object keeps none for it (it then reads as never assigned).
  RValue* HeldSlot(int32_t s) const {
    if (!layout) return slots && s >= 0 && s < slotCount ? &slots[s] : nullptr;
    if (s < 0 || s >= layout->GameSlots()) return nullptr;
    int32_t own = layout->own[static_cast<size_t>(s)];
    return own >= 0 && own < heldCount ? &held[own] : nullptr;
  }
  // What a read of game slot s sees: the kept value, or a shared never-assigned
  // value that must not be written; null when s is out of range.
  const RValue* ReadSlot(int32_t s) const {
    if (RValue* v = HeldSlot(s)) return v;
    return layout && s >= 0 && s < layout->GameSlots() ? &UnsetValue() : nullptr;
  }
  // Game slot s for writing, made (never assigned) when missing; null when s
  // is out of range. Making one may move the other kept values.
  RValue* WriteSlot(int32_t s) {
    if (RValue* v = HeldSlot(s)) return v;
    return layout ? MakeHeldSlot(s) : nullptr;
  }
  static const RValue& UnsetValue();

  // The named-variable list, made empty on first use.
  CVariableList* NamedVars();
  // Null while nothing was ever added by name.
  CVariableList* NamedVarsIfAny() const { return m_namedVars; }

  // Releases every slot value and leaves it undefined.
  void ReleaseSlots();
  // Copies count values, by game slot, into the slots (each old value
  // released first). Values past the game's slots are dropped; returns how
  // many were stored.
  int32_t AssignSlots(const RValue* values, int32_t count);
  // Every game slot takes the source's value (by game slot, whatever the
  // two layouts are); slots past either object's count are left alone.
  void CopySlotsFrom(const VXObjectBase* source);

  // A plain object with n slots, from the free list when one waits there;
  // registered in the object table either way.
  static VXObjectBase* Allocate(int32_t n, uint32_t slotKind = KIND_UNSET);
  // Unregisters; an instance-kind object is deleted, a plain one is emptied
  // and pushed on the free list.
  static void Free(VXObjectBase* object);
  // Deletes every pooled object (shutdown).
  static void FreePool();
  static int32_t PoolSize();

  // Tracing step of the collector: marks reached[tableIndex] and visits every
  // object the slots and the named variables hold, once per generation.
  static void GCVisit(VXObjectBase* object, uint8_t* reached, int32_t reachedCount);

  // The slot holding property `name`, created (as the real 0) when missing:
  // a compiled variable name gives its fixed slot, anything else a named entry.
  static RValue* FindSlot(VXObjectBase* object, const char* name);
  // False when the object's "[[Extensible]]" property, its own or else the
  // nearest along its prototypes, is 0.
  static bool IsExtensible(VXObjectBase* object);

  // Property setters; each does nothing and returns false on an object that is
  // not extensible. flags is stored in the value's flags word.
  static bool AddObject(VXObjectBase* object, const char* name, VXObjectBase* value, uint32_t flags);
  static bool AddBool(VXObjectBase* object, const char* name, bool value, uint32_t flags);
  static bool AddInt(VXObjectBase* object, const char* name, int32_t value, uint32_t flags);
  static bool AddReal(VXObjectBase* object, const char* name, double value, uint32_t flags);
  static bool AddString(VXObjectBase* object, const char* name, const char* value, uint32_t flags);
  static bool AddPointer(VXObjectBase* object, const char* name, void* value, uint32_t flags);
  static bool AddNull(VXObjectBase* object, const char* name, uint32_t flags);
  static bool AddValue(VXObjectBase* object, const char* name, const RValue* value, uint32_t flags);

 private:
  RValue* MakeHeldSlot(int32_t s);
  CVariableList* m_namedVars = nullptr;
};

// ---- the object table ----
// Returns the index the object was stored at (the first free entry from the
// search start, wrapping). The table grows by half when full.
int32_t ObjectTable_Add(VXObjectBase* object);
// Clears the object's entry; the freed index is where the next search starts.
void ObjectTable_Remove(VXObjectBase* object);
int32_t ObjectTable_Count();
int32_t ObjectTable_Capacity();
VXObjectBase* ObjectTable_Get(int32_t index);
// Frees the table (shutdown); the next registration starts a new one.
void ObjectTable_Free();
