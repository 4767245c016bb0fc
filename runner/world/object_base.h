// The base of everything that carries script variables: instances, layers,
// the global object and plain script objects. Variables known when the game
// was compiled live in one slot array (one allocation per object); variables
// added at run time live in a named-variable list made on first use.
// Registered objects are listed in one process-wide table so a collector can
// find them; released plain objects wait on a free list for reuse.
#pragma once

#include <cstdint>

#include "runner/core/value.h"

class CVariableList;

class CInstanceBase {
 public:
  virtual ~CInstanceBase() = default;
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

  RValue* slots = nullptr;
  VXObjectBase* nextFree = nullptr;
  uint32_t objectModelWord = 0;
  int32_t slotCount = 0;
  int32_t slotCapacity = 0;
  uint32_t gcStamp = 0;
  int32_t tableIndex = -1;
  int32_t kind = kObjectKindPlain;

  // The named-variable list, made empty on first use.
  CVariableList* NamedVars();
  // Null while nothing was ever added by name.
  CVariableList* NamedVarsIfAny() const { return m_namedVars; }

  // Releases every slot value and leaves it undefined.
  void ReleaseSlots();
  // Copies count values into the slots (each old value released first).
  // Values past the slot array are dropped; returns how many were stored.
  int32_t AssignSlots(const RValue* values, int32_t count);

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
  // False when the object's "[[Extensible]]" property is set to 0.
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
  CVariableList* m_namedVars = nullptr;
};

// The collector's generation; raised by one before each tracing pass.
extern uint32_t GCGeneration;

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
