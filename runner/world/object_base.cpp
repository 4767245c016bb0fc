#include "runner/world/object_base.h"

#include <cstring>
#include <vector>

#include "runner/core/memory.h"
#include "runner/core/variables.h"
#include "runner/world/world_lifetime.h"

namespace {

constexpr int32_t kInitialTableCapacity = 128;

RValue* AllocSlots(int32_t n, uint32_t slotKind) {
  auto* slots = static_cast<RValue*>(KW_ALLOC(static_cast<uint32_t>(n) * sizeof(RValue)));
  for (int32_t i = 0; i < n; ++i) {
    slots[i].v64 = 0;
    slots[i].flags = 0;
    slots[i].kind = slotKind;
  }
  return slots;
}

}  // namespace

VXObjectBase::VXObjectBase(int32_t n, uint32_t slotKind) {
  if (n >= 1) {
    slots = AllocSlots(n, slotKind);
    slotCount = slotCapacity = n;
  }
}

VXObjectBase::~VXObjectBase() {
  ReleaseSlots();
  if (slots) KW_FREE(slots);
  slots = nullptr;
  if (held) KW_FREE(held);
  held = nullptr;
  heldCount = heldCapacity = 0;
  delete m_namedVars;
  m_namedVars = nullptr;
  slotCount = 0;
}

CVariableList* VXObjectBase::NamedVars() {
  if (!m_namedVars) m_namedVars = new CVariableList();
  return m_namedVars;
}

void VXObjectBase::ReleaseSlots() {
  for (int32_t i = 0; i < slotCount; ++i) RValue_Release(&slots[i]);
  for (int32_t i = 0; i < heldCount; ++i) RValue_Release(&held[i]);
}

int32_t SlotLayout::Add(int32_t slot) {
  int32_t& index = own[static_cast<size_t>(slot)];
  if (index < 0) {
    index = static_cast<int32_t>(game.size());
    game.push_back(slot);
  }
  return index;
}

const RValue& VXObjectBase::UnsetValue() {
  static const RValue unset = MakeUnset();
  return unset;
}

void VXObjectBase::UseLayout(std::shared_ptr<SlotLayout> shared) {
  if (slotCount > 0 || heldCount > 0) return;
  if (slots) KW_FREE(slots);
  slots = nullptr;
  slotCapacity = 0;
  layout = std::move(shared);
}

// `held` is null only while heldCapacity and heldCount are 0, which the
// analyser cannot follow through the callers.
// NOLINTBEGIN(clang-analyzer-core.NonNullParamChecker,clang-analyzer-core.CallAndMessage)
RValue* VXObjectBase::MakeHeldSlot(int32_t s) {
  if (s < 0 || s >= layout->GameSlots()) return nullptr;
  const int32_t own = layout->Add(s);
  if (own >= heldCapacity) {
    // Grown to the layout's size, since the other instances of the object
    // are writing the same slots.
    int32_t capacity = static_cast<int32_t>(layout->game.size());
    if (capacity < heldCapacity * 2) capacity = heldCapacity * 2;
    if (capacity < 4) capacity = 4;
    auto* grown = static_cast<RValue*>(KW_ALLOC(static_cast<uint32_t>(capacity) * sizeof(RValue)));
    for (int32_t i = 0; i < heldCount; ++i) {
      grown[i] = held[i];
      // An array's in-place writer is named by the address of the value holding it.
      if (grown[i].Kind() == KIND_ARRAY && grown[i].arr && grown[i].arr->owner == &held[i])
        grown[i].arr->owner = &grown[i];
    }
    if (held) KW_FREE(held);
    held = grown;
    heldCapacity = capacity;
  }
  while (heldCount <= own) held[heldCount++] = MakeUnset();
  return &held[own];
}
// NOLINTEND(clang-analyzer-core.NonNullParamChecker,clang-analyzer-core.CallAndMessage)

int32_t VXObjectBase::AssignSlots(const RValue* values, int32_t count) {
  const int32_t game = GameSlotCount();
  int32_t n = count < game ? count : game;
  if (n < 0) n = 0;
  for (int32_t i = 0; i < n; ++i) {
    RValue* slot = HeldSlot(i);
    // A never-assigned value needs no slot of its own: it reads the same.
    if (!slot && values[i].Kind() == KIND_UNSET) continue;
    if (!slot) slot = WriteSlot(i);
    RValue_Copy(slot, &values[i]);
  }
  return n;
}

void VXObjectBase::CopySlotsFrom(const VXObjectBase* source) {
  if (!source || source == this) return;
  if (!layout && !source->layout) {
    AssignSlots(source->slots, source->slotCount);
    return;
  }
  const int32_t sourceCount = source->GameSlotCount();
  const int32_t n = sourceCount < GameSlotCount() ? sourceCount : GameSlotCount();
  // Every slot this object keeps takes what the source reads there...
  const int32_t kept = layout ? heldCount : slotCount;
  for (int32_t i = 0; i < kept; ++i) {
    const int32_t s = layout ? layout->game[static_cast<size_t>(i)] : i;
    if (s >= n) continue;
    const RValue* value = source->ReadSlot(s);
    RValue_Copy(layout ? &held[i] : &slots[i], value ? value : &UnsetValue());
  }
  // ...then the source's assigned slots this object did not keep.
  const int32_t sourceKept = source->layout ? source->heldCount : source->slotCount;
  for (int32_t i = 0; i < sourceKept; ++i) {
    const int32_t s = source->layout ? source->layout->game[static_cast<size_t>(i)] : i;
    // NOLINTNEXTLINE(clang-analyzer-core.NullDereference): held is set whenever heldCount is above 0
    const RValue& value = source->layout ? source->held[i] : source->slots[i];
    if (s >= n || value.Kind() == KIND_UNSET || HeldSlot(s)) continue;
    if (RValue* slot = WriteSlot(s)) RValue_Copy(slot, &value);
  }
}

VXObjectBase* VXObjectBase::Allocate(int32_t n, uint32_t slotKind) {
  VXObjectBase* object = g_WorldProcess.freeObjects;
  if (object) {
    g_WorldProcess.freeObjects = object->nextFree;
    object->nextFree = nullptr;
    --g_WorldProcess.freeObjectCount;
    if (n > object->slotCapacity) {
      if (object->slots) KW_FREE(object->slots);
      object->slots = AllocSlots(n, slotKind);
      object->slotCapacity = n;
    }
    object->slotCount = n < 0 ? 0 : n;
    for (int32_t i = 0; i < object->slotCount; ++i) {
      object->slots[i].v64 = 0;
      object->slots[i].flags = 0;
      object->slots[i].kind = slotKind;
    }
  } else {
    object = new VXObjectBase(n, slotKind);
  }
  object->tableIndex = ObjectTable_Add(object);
  return object;
}

// The value must hold nothing that needs releasing: it is overwritten.
void RValue_NewObject(RValue* v) {
  VXObjectBase* object = VXObjectBase::Allocate(Variable_Instance_Count(), KIND_UNSET);
  v->v64 = 0;
  v->obj = object;
  v->flags = 0;
  v->kind = KIND_OBJECT;
}

void VXObjectBase::Free(VXObjectBase* object) {
  if (!object) return;
  ObjectTable_Remove(object);
  if (object->kind != kObjectKindPlain) {
    delete object;
    return;
  }
  object->ReleaseSlots();
  if (object->m_namedVars && object->m_namedVars->Count() > 0) object->m_namedVars->Clear();
  object->objectModelWord = 0;
  object->nextFree = g_WorldProcess.freeObjects;
  g_WorldProcess.freeObjects = object;
  ++g_WorldProcess.freeObjectCount;
}

void VXObjectBase::FreePool() {
  while (g_WorldProcess.freeObjects) {
    VXObjectBase* next = g_WorldProcess.freeObjects->nextFree;
    delete g_WorldProcess.freeObjects;
    g_WorldProcess.freeObjects = next;
  }
  g_WorldProcess.freeObjectCount = 0;
}

int32_t VXObjectBase::PoolSize() { return g_WorldProcess.freeObjectCount; }

void VXObjectBase::GCVisit(VXObjectBase* object, uint8_t* reached, int32_t reachedCount) {
  // An explicit stack keeps deep object graphs off the call stack. It is kept
  // from one visit to the next, and an object enters it once per generation
  // (stamped and marked as it enters), so once it has grown to the size of
  // the graph a collection allocates nothing more for it. Visits do not nest.
  static std::vector<VXObjectBase*> pending;
  const uint32_t generation = g_WorldProcess.gcGeneration;
  const auto reach = [reached, reachedCount, generation](VXObjectBase* o) {
    if (!o || o->gcStamp >= generation) return;
    o->gcStamp = generation;
    if (o->tableIndex >= 0 && o->tableIndex < reachedCount) reached[o->tableIndex] = 1;
    pending.push_back(o);
  };
  // Values of both object kinds hold their object by a plain pointer, in a
  // slot or a named variable alike: an object held by a named variable of
  // the object model's own kind is reached too, or it would be freed while
  // that variable still points at it.
  const auto holds = [](const RValue& v) { return (v.Kind() == KIND_OBJECT || v.Kind() == KIND_JSOBJECT) && v.obj; };
  pending.clear();
  reach(object);
  while (!pending.empty()) {
    VXObjectBase* o = pending.back();
    pending.pop_back();
    // A scope object's link word names the enclosing scope (table index + 1).
    if (o->objectModelWord != 0 && o->kind != kObjectKindInstance) {
      reach(ObjectTable_Get(static_cast<int32_t>(o->objectModelWord) - 1));
    }
    for (int32_t i = 0; i < o->slotCount; ++i) {
      if (holds(o->slots[i])) reach(o->slots[i].obj);
    }
    for (int32_t i = 0; i < o->heldCount; ++i) {
      if (holds(o->held[i])) reach(o->held[i].obj);
    }
    if (CVariableList* named = o->m_namedVars; named && named->Count() > 0) {
      for (int b = 0; b < CVariableList::kBuckets; ++b) {
        for (CVariable* n = named->Bucket(b); n; n = n->next) {
          if (holds(n->value)) reach(n->value.obj);
        }
      }
    }
  }
}

RValue* VXObjectBase::FindSlot(VXObjectBase* object, const char* name) {
  // A compiled name has its fixed slot: a global's on the global object, an
  // instance variable's on any other (the package's variable chunk decides
  // the slots when it has one).
  const int32_t fixed = Code_Variable_FindSlot(object, name);
  if (fixed >= 0) {
    if (RValue* slot = object->WriteSlot(fixed)) return slot;
  }
  CVariableList* named = object->NamedVars();
  if (CVariable* node = named->FindByName(name)) return &node->value;
  CVariable* node = CVariable::CreateNamed(name);
  named->Insert(node);
  return &node->value;
}

// "[[Extensible]]" is read as any property is: the object's own, else the
// nearest one along "[[Prototype]]". Objects made by the object model carry
// their own (true), so a closed prototype decides only for an object that
// has none. A property that reads as undefined leaves the object open.
bool VXObjectBase::IsExtensible(VXObjectBase* object) {
  // A prototype chain longer than this is a cycle: the walk ends there.
  constexpr int kMaxChain = 10000;
  VXObjectBase* o = object;
  for (int depth = 0; o && depth < kMaxChain; ++depth) {
    CVariableList* named = o->NamedVarsIfAny();
    if (!named) return true;
    CVariable* node = named->FindByName("[[Extensible]]");
    if (node && node->value.Kind() != KIND_UNSET) {
      if (node->value.Kind() == KIND_UNDEFINED) return true;
      return RValue_ToReal(&node->value) != 0.0;
    }
    CVariable* proto = named->FindByName("[[Prototype]]");
    const bool isObject = proto && (proto->value.Kind() == KIND_OBJECT || proto->value.Kind() == KIND_JSOBJECT) &&
                          proto->value.obj;
    o = isObject ? proto->value.obj : nullptr;
  }
  return true;
}

namespace {

bool Store(VXObjectBase* object, const char* name, const RValue& value, uint32_t flags) {
  if (!object || !VXObjectBase::IsExtensible(object)) return false;
  RValue* slot = VXObjectBase::FindSlot(object, name);
  RValue_Copy(slot, &value);
  slot->flags = flags;
  return true;
}

}  // namespace

bool VXObjectBase::AddObject(VXObjectBase* object, const char* name, VXObjectBase* value, uint32_t flags) {
  RValue v;
  v.obj = value;
  v.flags = 0;
  v.kind = KIND_OBJECT;
  return Store(object, name, v, flags);
}
bool VXObjectBase::AddBool(VXObjectBase* object, const char* name, bool value, uint32_t flags) {
  return Store(object, name, MakeReal(value ? 1.0 : 0.0), flags);
}
bool VXObjectBase::AddInt(VXObjectBase* object, const char* name, int32_t value, uint32_t flags) {
  return Store(object, name, MakeReal(value), flags);
}
bool VXObjectBase::AddReal(VXObjectBase* object, const char* name, double value, uint32_t flags) {
  return Store(object, name, MakeReal(value), flags);
}
bool VXObjectBase::AddString(VXObjectBase* object, const char* name, const char* value, uint32_t flags) {
  if (!object || !IsExtensible(object)) return false;
  RValue* slot = FindSlot(object, name);
  RValue_SetString(slot, value);
  slot->flags = flags;
  return true;
}
bool VXObjectBase::AddPointer(VXObjectBase* object, const char* name, void* value, uint32_t flags) {
  return Store(object, name, MakePtr(value), flags);
}
bool VXObjectBase::AddNull(VXObjectBase* object, const char* name, uint32_t flags) {
  RValue v;
  v.v64 = 0;
  v.flags = 0;
  v.kind = KIND_NULL;
  return Store(object, name, v, flags);
}
bool VXObjectBase::AddValue(VXObjectBase* object, const char* name, const RValue* value, uint32_t flags) {
  return Store(object, name, *value, flags);
}

// ---------------------------------------------------------------------------
// The object table

// The table holds pointers to the objects.
constexpr size_t kEntryBytes = sizeof(VXObjectBase*);  // NOLINT(bugprone-sizeof-expression)

int32_t ObjectTable_Add(VXObjectBase* object) {
  ObjectTableState& t = g_WorldProcess.objectTable;
  if (!t.entries) {
    t.capacity = kInitialTableCapacity;
    t.entries = static_cast<VXObjectBase**>(KW_ALLOC_ZERO(t.capacity * kEntryBytes));
    t.count = 0;
    t.searchStart = 0;
  }
  if (t.count >= t.capacity) {
    int32_t grown = t.capacity * 3 / 2;
    auto* entries = static_cast<VXObjectBase**>(KW_ALLOC_ZERO(grown * kEntryBytes));
    std::memcpy(entries, t.entries, t.capacity * kEntryBytes);
    KW_FREE(t.entries);
    t.entries = entries;
    t.capacity = grown;
  }
  int32_t i = t.searchStart < t.capacity ? t.searchStart : 0;
  while (t.entries[i]) i = (i + 1) % t.capacity;
  t.entries[i] = object;
  ++t.count;
  t.searchStart = i;
  return i;
}

void ObjectTable_Remove(VXObjectBase* object) {
  ObjectTableState& t = g_WorldProcess.objectTable;
  int32_t i = object->tableIndex;
  if (t.entries && i >= 0 && i < t.capacity && t.entries[i] == object) {
    t.entries[i] = nullptr;
    --t.count;
    t.searchStart = i;
  }
  object->tableIndex = -1;
}

int32_t ObjectTable_Count() { return g_WorldProcess.objectTable.count; }
int32_t ObjectTable_Capacity() { return g_WorldProcess.objectTable.capacity; }
VXObjectBase* ObjectTable_Get(int32_t index) {
  if (!g_WorldProcess.objectTable.entries || index < 0 || index >= g_WorldProcess.objectTable.capacity) return nullptr;
  return g_WorldProcess.objectTable.entries[index];
}
void ObjectTable_Free() {
  if (g_WorldProcess.objectTable.entries) KW_FREE(g_WorldProcess.objectTable.entries);
  g_WorldProcess.objectTable = ObjectTableState{};
}
