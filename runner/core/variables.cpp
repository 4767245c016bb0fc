/*
 * Turns a variable's id or name into the place where its value lives, and reads or writes it
 * there. Non-negative ids below kBuiltinVariableIdLimit go through the getters and setters in
 * g_BuiltinVariables; ids from kGameVariableIdBase up go to a value slot of the object, or to its
 * hashed CVariableList when it has no such slot. Access by target first asks the instance
 * directory for the matching instances, then takes the same direct path for each, so without a
 * directory no instance is found. Name tables and the node pool live in g_CoreProcess, the
 * declaration flags in g_CoreGame. Code_Variable_AllocNames has to run before names are set by
 * index, and it switches the name lookups from the shared table to tables per kind.
 */
#include "runner/core/variables.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

#include "runner/core/code_link.h"
#include "runner/core/console.h"
#include "runner/core/core_lifetime.h"
#include "runner/core/digest.h"
#include "runner/core/function_table.h"
#include "runner/core/interpreter.h"
#include "runner/core/instance_directory.h"
#include "runner/core/memory.h"

// ---------------------------------------------------------------------------
// Built-in variable table

BuiltinVariableTable g_BuiltinVariables;


// Appends to the table, and the entry's position becomes the variable's id, so the order of
// registration fixes the ids. The name is duplicated, so the caller's string may go away
// afterwards. Names are not compared with those already present; a lookup returns the earliest
// match.
void Variable_BuiltIn_Add(const char* name, BuiltinVarGet get, BuiltinVarSet set, bool perInstance,
                          BuiltinVarNumber number) {
  // A full table drops the new variable after a message; entries already added keep working.
  if (g_BuiltinVariables.count >= kBuiltinVariableMax) {
    const char* text = "INTERNAL ERROR: Adding too many variables";
    Console_ShowMessage(text);
    return;
  }
  RBuiltinVar& e = g_BuiltinVariables.entries[g_BuiltinVariables.count++];
  e.name = String_Duplicate(name);
  e.get = get;
  e.set = set;
  e.canSet = set ? 1 : 0;
  e.perInstance = perInstance;
  e.named = false;
  e.number = number;
  // A variable without a setter must be read-only on the numeric path too, so a setReal passed in
  // by the caller is discarded.
  if (!set) e.number.setReal = nullptr;
}

namespace {
// Linear scan with exact, case-sensitive comparison. Returns -1 for a null or unknown name, which
// callers test as a negative index.
int32_t IndexOfBuiltin(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < g_BuiltinVariables.count; ++i) {
    if (g_BuiltinVariables.entries[i].name && std::strcmp(g_BuiltinVariables.entries[i].name, name) == 0) return i;
  }
  return -1;
}
}  // namespace

// Besides finding the id, this marks the variable as named, and the mark stays until the table is
// freed. Use Variable_BuiltIn_Named to ask without setting it.
int32_t Variable_BuiltIn_Find(const char* name) {
  const int32_t i = IndexOfBuiltin(name);
  if (i >= 0) g_BuiltinVariables.entries[i].named = true;
  return i;
}

bool Variable_BuiltIn_Named(const char* name) {
  const int32_t i = IndexOfBuiltin(name);
  return i >= 0 && g_BuiltinVariables.entries[i].named;
}

// The returned text belongs to the table and is freed by Variable_BuiltIn_Free; a bad index gives
// a placeholder instead of null.
const char* Variable_BuiltIn_GetName(int32_t index) {
  if (index < 0 || index >= g_BuiltinVariables.count) return "<unknown built-in variable>";
  return g_BuiltinVariables.entries[index].name;
}

int32_t Variable_BuiltIn_Count() { return g_BuiltinVariables.count; }


// The names must be freed before the entries are overwritten, since the table holds the pointers
// to them. The global declaration flags are dropped as well.
void Variable_BuiltIn_Free() {
  for (int32_t i = 0; i < g_BuiltinVariables.count; ++i) KW_FREE(g_BuiltinVariables.entries[i].name);
  std::fill(std::begin(g_BuiltinVariables.entries), std::end(g_BuiltinVariables.entries), RBuiltinVar{});
  g_BuiltinVariables.count = 0;
  Variable_Global_ReplaceFlags(nullptr, 0);
}

// ---------------------------------------------------------------------------
// Named-variable lists

namespace {

// Reuses the most recently freed node, or allocates one when the pool is empty. Pooled nodes had
// their key and value released by CVariable::Free, so overwriting both here loses nothing.
CVariable* TakeNode() {
  CVariable* node = g_CoreProcess.nodePool;
  if (node) {
    g_CoreProcess.nodePool = node->link;
    --g_CoreProcess.nodePoolSize;
  } else {
    node = new CVariable;
  }
  node->next = nullptr;
  node->link = nullptr;
  node->key = MakeUndefined();
  // A variable starts as real 0, which is what it holds until its first value is stored.
  node->value = MakeReal(0.0);
  node->hash = 0;
  return node;
}
}  // namespace


// The id itself serves as the hash. CVariableList::Find picks its bucket from the id in the same
// way, so the two must change together.
CVariable* CVariable::CreateById(int32_t id) {
  CVariable* node = TakeNode();
  node->key = MakeInt32(id);
  node->hash = static_cast<uint32_t>(id);
  return node;
}

// Hashes with CRC32_HashString, as FindByName does; another hash here would put the node in a
// bucket that lookup does not search.
CVariable* CVariable::CreateNamed(const char* name) {
  CVariable* node = TakeNode();
  RValue_InitString(&node->key, name);
  node->hash = CRC32_HashString(name);
  return node;
}

// For keys of arbitrary kind; the hash comes from RValue_Hash to agree with FindByValue.
CVariable* CVariable::Create(const RValue* key) {
  CVariable* node = TakeNode();
  RValue_Copy(&node->key, key);
  node->hash = RValue_Hash(key);
  return node;
}

// The stored hash is taken over rather than computed again, so the copy falls into the same bucket
// whichever way the original was keyed.
CVariable* CVariable::CreateCopy(const CVariable* other) {
  CVariable* node = TakeNode();
  RValue_Copy(&node->key, &other->key);
  RValue_Copy(&node->value, &other->value);
  node->hash = other->hash;
  return node;
}

// Returns the node to the pool instead of deleting it. The node must already be unlinked from its
// list: clearing next would otherwise cut off the rest of its bucket. Null is ignored.
void CVariable::Free(CVariable* node) {
  if (!node) return;
  RValue_Release(&node->key);
  RValue_Release(&node->value);
  node->next = nullptr;
  node->link = g_CoreProcess.nodePool;
  g_CoreProcess.nodePool = node;
  ++g_CoreProcess.nodePoolSize;
}

int32_t CVariable::PoolSize() { return g_CoreProcess.nodePoolSize; }

CVariableList::~CVariableList() { Clear(); }

// The mask keeps the low bits of the id, which reaches every bucket only while kBuckets is a power
// of two. Nodes keyed by name can share the bucket, hence the check of the key's kind before v32
// is read.
CVariable* CVariableList::Find(int32_t id) const {
  for (CVariable* n = m_buckets[static_cast<uint32_t>(id) & (kBuckets - 1)]; n; n = n->next) {
    if (n->key.Kind() == KIND_INT32 && n->key.v32 == id) return n;
  }
  return nullptr;
}

CVariable* CVariableList::FindByName(const char* name) const {
  if (!name) return nullptr;
  uint32_t hash = CRC32_HashString(name);
  for (CVariable* n = m_buckets[hash & (kBuckets - 1)]; n; n = n->next) {
    // Comparing hashes first skips the string comparison for most neighbours; the text is still
    // compared because different names can have equal hashes.
    if (n->hash != hash || n->key.Kind() != KIND_STRING) continue;
    const char* text = RValue_GetText(&n->key);
    if (text && std::strcmp(text, name) == 0) return n;
  }
  return nullptr;
}

CVariable* CVariableList::FindByValue(const RValue* key) const {
  uint32_t hash = RValue_Hash(key);
  for (CVariable* n = m_buckets[hash & (kBuckets - 1)]; n; n = n->next) {
    if (n->hash == hash && RValue_Equal(&n->key, key)) return n;
  }
  return nullptr;
}

// Clears the error flags of earlier accesses first, so what they hold afterwards concerns this
// read. A missing variable ignores arrayIndex: it reads as 0 with success, or, when unset
// variables are errors, as kUnsetVariableMark with false. In both cases dst is released before it
// is overwritten.
bool CVariableList::GetValue(int32_t id, int32_t arrayIndex, RValue* dst) {
  g_ArrayError.failed = 0;
  g_Call.variableNotFound = 0;
  if (CVariable* node = Find(id)) return RValue_GetElement(dst, &node->value, arrayIndex);
  RValue_Release(dst);
  if (g_CodeOptions.unsetVariableIsError) {
    *dst = MakeReal(kUnsetVariableMark);
    return false;
  }
  *dst = MakeReal(0.0);
  return true;
}

// The first write creates the variable. Looking it up before inserting is what keeps one node per
// id.
void CVariableList::SetValue(int32_t id, int32_t arrayIndex, const RValue* value) {
  g_ArrayError.failed = 0;
  CVariable* node = Find(id);
  if (!node) {
    node = CVariable::CreateById(id);
    Insert(node);
  }
  RValue_SetElement(&node->value, value, arrayIndex);
}

// Takes ownership of the node, whose hash must already be set. Duplicates are not checked: a
// second node with an equal key would hide the older one, because lookups start at the head.
void CVariableList::Insert(CVariable* node) {
  CVariable*& head = m_buckets[node->hash & (kBuckets - 1)];
  node->next = head;
  head = node;
  ++m_count;
}

// Walks the links rather than the nodes, so removing the head needs no special case. The node is
// freed to the pool and must not be used afterwards; one that is not in this list is left alone.
void CVariableList::Remove(CVariable* node) {
  for (CVariable** link = &m_buckets[node->hash & (kBuckets - 1)]; *link; link = &(*link)->next) {
    if (*link == node) {
      *link = node->next;
      --m_count;
      CVariable::Free(node);
      return;
    }
  }
}

void CVariableList::Clear() {
  for (CVariable*& head : m_buckets) {
    while (head) {
      CVariable* node = head;
      // The head moves on before the node is freed, because CVariable::Free clears next.
      head = node->next;
      CVariable::Free(node);
    }
  }
  m_count = 0;
}

// Only bucket heads and counts change hands. The nodes stay where they are, so pointers to them
// remain valid but now belong to the other list.
void CVariableList::Swap(CVariableList& other) {
  std::swap(m_buckets, other.m_buckets);
  std::swap(m_count, other.m_count);
}

void CVariableList::CopyFrom(const CVariableList& other) {
  // Copying a list onto itself must stop here, since the Clear below would empty the source.
  if (&other == this) return;
  Clear();
  // Walk each source bucket from its tail so the copy keeps the source's
  // newest-first order within a bucket.
  std::vector<const CVariable*> chain;
  for (CVariable* head : other.m_buckets) {
    chain.clear();
    for (const CVariable* n = head; n; n = n->next) chain.push_back(n);
    // Insert puts each node at the head, so a source bucket A, B, C is inserted as C, B, A and
    // ends up as A, B, C again. Insert also counts the copies up from the 0 left by Clear.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) Insert(CVariable::CreateCopy(*it));
  }
}

// ---------------------------------------------------------------------------
// Reads and writes on one object

namespace {

// A null object or an absent directory gives an empty description, so callers need no check of
// their own.
VariableStorage StorageOf(VXObjectBase* object) {
  if (!object || !Instances_Directory()) return {};
  return Instances_Directory()->StorageOf(object);
}

// One value shared by all reads of slots without storage. Nothing may be written through it,
// although the readers cast its const away to call RValue_GetElement.
const RValue& NeverAssigned() {
  static const RValue unset = MakeUnset();
  return unset;
}

// The slot of a game variable id, or null when the object has no such slot
// (the variable then lives in the object's named list). A read of a slot the
// object keeps no value for gets a shared never-assigned value.
const RValue* ReadSlotOf(const VariableStorage& storage, int32_t id) {
  // Subtracting in 64 bits keeps a very negative id from overflowing; it gives a negative slot,
  // which is then rejected.
  int64_t slot = int64_t{id} - kGameVariableIdBase;
  if (storage.own) {
    if (slot < 0 || slot >= storage.gameSlots) return nullptr;
    // The own table maps a game slot to an index into the object's smaller block of values. For id
    // 100003 the slot is 3: if own[3] is 1 the value is slots[1], and if own[3] is -1 the object
    // keeps no value for it.
    const int32_t own = storage.own[slot];
    return own >= 0 && own < storage.slotCount ? &storage.slots[own] : &NeverAssigned();
  }
  if (!storage.slots || slot < 0 || slot >= storage.slotCount) return nullptr;
  return &storage.slots[slot];
}

// Mirrors ReadSlotOf, except that a slot without a value must not resolve to the shared
// never-assigned one.
RValue* WriteSlotOf(const VariableStorage& storage, int32_t id) {
  int64_t slot = int64_t{id} - kGameVariableIdBase;
  if (storage.own) {
    if (slot < 0 || slot >= storage.gameSlots) return nullptr;
    const int32_t own = storage.own[slot];
    if (own >= 0 && own < storage.slotCount) return &storage.slots[own];
    // The directory is asked for a slot that may be written. If it returns null, SetGameValue goes
    // on to the named list.
    return Instances_Directory()->WritableSlot(storage.owner, static_cast<int32_t>(slot));
  }
  if (!storage.slots || slot < 0 || slot >= storage.slotCount) return nullptr;
  return &storage.slots[slot];
}

CInstance* InstanceOf(VXObjectBase* object) {
  return Instances_Directory() && object ? Instances_Directory()->AsInstance(object) : nullptr;
}

}  // namespace

namespace {

// The game-variable halves of Variable_GetValue_Direct and
// Variable_SetValue_Direct, kept out of line: the built-in halves, which
// event code takes most (x, y, speed ...), then need no room for the
// storage description.
__attribute__((noinline)) bool GetGameValue(VXObjectBase* object, int32_t id, int32_t arrayIndex, RValue* dst) {
  // Turns away negative ids and those between the built-in range and the game variables, leaving
  // dst untouched.
  if (id < kGameVariableIdBase) return false;
  VariableStorage storage = StorageOf(object);
  // A read leaves a value that is not an array as it is.
  if (const RValue* slot = ReadSlotOf(storage, id)) {
    return RValue_GetElement(dst, const_cast<RValue*>(slot), arrayIndex);
  }
  if (storage.named) return storage.named->GetValue(id, arrayIndex, dst);
  return false;
}

// Tries the slot first and the named list second, the same order as GetGameValue; a different
// order would store values where reads do not look.
__attribute__((noinline)) bool SetGameValue(VXObjectBase* object, int32_t id, int32_t arrayIndex, const RValue* value) {
  if (id < kGameVariableIdBase) return false;
  VariableStorage storage = StorageOf(object);
  if (RValue* slot = WriteSlotOf(storage, id)) {
    RValue_SetElement(slot, value, arrayIndex);
    return true;
  }
  if (storage.named) {
    storage.named->SetValue(id, arrayIndex, value);
    return true;
  }
  return false;
}

}  // namespace

// The id alone decides the path. A built-in without a getter fails with dst untouched, and a
// getter may be handed a null instance when there is no object or directory.
bool Variable_GetValue_Direct(VXObjectBase* object, int32_t id, int32_t arrayIndex, RValue* dst) {
  if (id >= 0 && id < kBuiltinVariableIdLimit) {
    const RBuiltinVar* entry = Variable_BuiltIn_Entry(id);
    if (!entry || !entry->get) return false;
    return entry->get(InstanceOf(object), arrayIndex, dst);
  }
  return GetGameValue(object, id, arrayIndex, dst);
}

bool Variable_SetValue_Direct(VXObjectBase* object, int32_t id, int32_t arrayIndex, const RValue* value) {
  if (id >= 0 && id < kBuiltinVariableIdLimit) {
    const RBuiltinVar* entry = Variable_BuiltIn_Entry(id);
    // Both the canSet flag and the setter are required, so clearing canSet alone is enough to make
    // a variable read-only.
    if (!entry || !entry->canSet || !entry->set) return false;
    return entry->set(InstanceOf(object), arrayIndex, const_cast<RValue*>(value));
  }
  return SetGameValue(object, id, arrayIndex, value);
}

// ---------------------------------------------------------------------------
// Reads and writes by target

namespace {

// Returning false ends the walk, so the first instance visited is the one kept.
bool TakeFirst(CInstance* instance, void* context) {
  *static_cast<CInstance**>(context) = instance;
  return false;
}

bool Collect(CInstance* instance, void* context) {
  static_cast<std::vector<CInstance*>*>(context)->push_back(instance);
  return true;
}

// The instances queued for an object change or an activation count for the
// object itself only: a descendant's queued instance is not one of its own,
// unlike the descendants' instances in the object's instance list.
struct OwnQueued {
  int32_t objectIndex;
  InstanceVisitor visit;
  void* context;
};

bool VisitOwnQueued(CInstance* instance, void* context) {
  auto* own = static_cast<OwnQueued*>(context);
  // An instance of another object yields true without being passed on, which continues the walk;
  // otherwise the wrapped visitor decides whether to go on.
  return Instances_Directory()->ObjectIndexOf(instance) != own->objectIndex || own->visit(instance, own->context);
}

void ForEachOfObject(int32_t target, ObjectInstances group, InstanceVisitor visit, void* context) {
  if (group == ObjectInstances::InstanceList) {
    Instances_Directory()->ForEachLiveOfObject(target, group, visit, context);
    return;
  }
  // The filter's context lives on this stack frame, so it is valid only for the duration of the
  // walk.
  OwnQueued own{target, visit, context};
  Instances_Directory()->ForEachLiveOfObject(target, group, VisitOwnQueued, &own);
}

// The one instance a read by target uses.
CInstance* ReadTarget(int32_t target) {
  if (!Instances_Directory()) return nullptr;
  CInstance* found = nullptr;
  // The target's range gives its meaning: kTargetAll is the first live instance in the room,
  // values from kGameVariableIdBase up are instance ids, and smaller non-negative values are
  // object indexes. Other negative targets find nothing.
  if (target == kTargetAll) {
    Instances_Directory()->ForEachLiveInRoom(TakeFirst, &found);
  } else if (target >= kGameVariableIdBase) {
    found = Instances_Directory()->FindInstance(target);
  } else if (target >= 0) {
    // The groups are tried in this order, so a queued instance is used only when the object's
    // instance list gives none.
    for (ObjectInstances group :
         {ObjectInstances::InstanceList, ObjectInstances::PendingObjectChange, ObjectInstances::PendingActivation}) {
      ForEachOfObject(target, group, TakeFirst, &found);
      if (found) break;
    }
  }
  return found;
}

// Every instance a write by target reaches, collected before any write so a
// setter that changes the room cannot disturb the walk.
std::vector<CInstance*> WriteTargets(int32_t target) {
  std::vector<CInstance*> out;
  if (!Instances_Directory()) return out;
  if (target == kTargetAll) {
    Instances_Directory()->ForEachLiveInRoom(Collect, &out);
  } else if (target >= kGameVariableIdBase) {
    if (CInstance* instance = Instances_Directory()->FindInstance(target)) out.push_back(instance);
  } else if (target >= 0) {
    // Writes reach the listed instances and those waiting for an object change. Unlike ReadTarget,
    // they do not visit the instances waiting for activation.
    ForEachOfObject(target, ObjectInstances::InstanceList, Collect, &out);
    ForEachOfObject(target, ObjectInstances::PendingObjectChange, Collect, &out);
  }
  return out;
}

// Needs the directory, which exists whenever the caller got its instance from ReadTarget or
// WriteTargets.
VXObjectBase* AsObject(CInstance* instance) { return Instances_Directory()->AsObject(instance); }

}  // namespace

bool Variable_GetValue(int32_t target, int32_t id, int32_t arrayIndex, RValue* dst) {
  g_Call.variableNotFound = 0;
  CInstance* instance = ReadTarget(target);
  if (!instance) {
    // The flag tells a missing instance apart from a read that failed on an existing one; dst is
    // not written here.
    g_Call.variableNotFound = 1;
    return false;
  }
  return Variable_GetValue_Direct(AsObject(instance), id, arrayIndex, dst);
}

// Takes a slot number instead of an id: slot 5 becomes id 100005. A missing instance only returns
// false and does not set variableNotFound.
bool Variable_GetSlot(int32_t target, int32_t slot, int32_t arrayIndex, RValue* dst) {
  CInstance* instance = ReadTarget(target);
  if (!instance) return false;
  return Variable_GetValue_Direct(AsObject(instance), kGameVariableIdBase + slot, arrayIndex, dst);
}

bool Variable_SetValue(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value) {
  // Special negative targets are refused without a message, whereas a valid target that matches no
  // instance raises the error below.
  if (target < 0 && target != kTargetAll) return false;
  std::vector<CInstance*> targets = WriteTargets(target);
  if (targets.empty()) {
    VXError("Unable to find any instance for object index '%d'", target);
    return false;
  }
  bool stored = false;
  // Every target is written even if an earlier one refused; the result returned is that of the
  // last one.
  for (CInstance* instance : targets) stored = Variable_SetValue_Direct(AsObject(instance), id, arrayIndex, value);
  return stored;
}

// Unlike Variable_SetValue, it does nothing and reports nothing when no instance matches.
void Variable_SetSlot(int32_t target, int32_t slot, int32_t arrayIndex, const RValue* value) {
  if (target < 0 && target != kTargetAll) return;
  for (CInstance* instance : WriteTargets(target)) {
    Variable_SetValue_Direct(AsObject(instance), kGameVariableIdBase + slot, arrayIndex, value);
  }
}

// Accepts the same targets as a read and never reports failure through the return value alone:
// unknown instances give a placeholder text. Only kTargetAll without any live instance, or without
// a directory, sets variableNotFound.
const char* Object_GetNameForId(int32_t target) {
  constexpr const char* kUnknown = "<unknown_object>";
  InstanceDirectory* dir = Instances_Directory();
  if (!dir) {
    if (target == kTargetAll) g_Call.variableNotFound = 1;
    return kUnknown;
  }
  if (target >= kGameVariableIdBase) {
    CInstance* instance = dir->FindInstance(target);
    return instance ? dir->ObjectName(dir->ObjectIndexOf(instance)) : kUnknown;
  }
  if (target >= 0) return dir->ObjectName(target);
  if (target == kTargetAll) {
    CInstance* first = nullptr;
    dir->ForEachLiveInRoom(TakeFirst, &first);
    if (first) return dir->ObjectName(dir->ObjectIndexOf(first));
    g_Call.variableNotFound = 1;
  }
  return kUnknown;
}

// ---------------------------------------------------------------------------
// Globals

namespace {
constexpr uint32_t kFirstAssignmentFlags = 7;
}

void Variable_Global_SetObject(VXObjectBase* globalObject) { g_CoreProcess.globalObject = globalObject; }
VXObjectBase* Variable_Global_Object() { return g_CoreProcess.globalObject; }

// Looks in the slot first. A global with no slot is read from the named list by id, while an
// unassigned slot is tried by name, first as a named property and then as a built-in function. If
// all of that fails, the unset value itself is read.
bool Variable_Global_GetValue(int32_t id, int32_t arrayIndex, RValue* dst) {
  VariableStorage storage = StorageOf(g_CoreProcess.globalObject);
  RValue* slot = const_cast<RValue*>(ReadSlotOf(storage, id));
  if (!slot) return storage.named ? storage.named->GetValue(id, arrayIndex, dst) : false;
  if (slot->Kind() == KIND_UNSET) {
    // For an id it cannot name this gives a placeholder text rather than null, so both lookups
    // below receive a valid string.
    const char* name = Code_Variable_GetName(nullptr, kVariKindGlobal, id);
    // A global added by name at run time lives among the object's named
    // properties rather than in its slot.
    if (CVariable* node = storage.named ? storage.named->FindByName(name) : nullptr) {
      return RValue_GetElement(dst, &node->value, arrayIndex);
    }
    // A global never assigned that names a built-in function reads as that
    // function, as a function object of the object model (none without it).
    int32_t function = -1;
    // The order of the tests matters: Function_Find fills in the index before it is compared with
    // the count and passed on.
    if (const auto asObject = Interpreter().builtinFunctionObject;
        asObject && Function_Find(name, &function) && function < Function_Count() && asObject(function, dst)) {
      return true;
    }
  }
  return RValue_GetElement(dst, slot, arrayIndex);
}

void Variable_Global_SetValue(int32_t id, int32_t arrayIndex, const RValue* value) {
  VariableStorage storage = StorageOf(g_CoreProcess.globalObject);
  RValue* slot = WriteSlotOf(storage, id);
  if (!slot) {
    if (storage.named) storage.named->SetValue(id, arrayIndex, value);
    return;
  }
  // The flags are taken before the store, because afterwards the slot is no longer unset and a
  // first assignment could not be recognised. Putting them back below keeps an existing global's
  // flags across writes.
  uint32_t flags = slot->Kind() == KIND_UNSET ? kFirstAssignmentFlags : slot->flags;
  RValue_SetElement(slot, value, arrayIndex);
  slot->flags = flags;
}

// Starts with a zeroed block, so no global counts as declared; the block is handed over to
// Variable_Global_ReplaceFlags.
void Variable_Global_InitFlags() {
  Variable_Global_ReplaceFlags(static_cast<uint8_t*>(KW_ALLOC_ZERO(kGlobalDeclarationFlags)), kGlobalDeclarationFlags);
}

// Ids outside the flag block, or any id before the block exists, count as not declared.
uint8_t Variable_Global_IsDeclared(int32_t id) {
  int64_t index = int64_t{id} - kGameVariableIdBase;
  if (!g_CoreGame.declaredFlags || index < 0 || index >= g_CoreGame.declaredCount) return 0;
  return g_CoreGame.declaredFlags[index];
}

// The block stays owned by the game state and is freed by the next Variable_Global_ReplaceFlags,
// so the pointer should not be kept.
const uint8_t* Variable_Global_Flags(int32_t* count) {
  *count = g_CoreGame.declaredFlags ? g_CoreGame.declaredCount : 0;
  return g_CoreGame.declaredFlags;
}

// Takes ownership of the block and later releases it with KW_FREE, so it must come from the
// matching allocator. The old block is freed first and therefore must not be passed in again. A
// null block forces the count to 0.
void Variable_Global_ReplaceFlags(uint8_t* block, int32_t count) {
  KW_FREE(g_CoreGame.declaredFlags);
  g_CoreGame.declaredFlags = block;
  g_CoreGame.declaredCount = block ? count : 0;
}

int32_t Variable_Global_Count() {
  const CodeLinkDescriptor* d = Code_Descriptor();
  if (d) return d->globalCount;
  // A game of bytecode has no descriptor: its variable chunk counts its globals.
  return g_CoreProcess.hasVariChunk ? static_cast<int32_t>(g_CoreProcess.globalNames.size()) : 0;
}

int32_t Variable_Instance_Count() {
  const CodeLinkDescriptor* d = Code_Descriptor();
  if (d) return d->instanceCount;
  return g_CoreProcess.hasVariChunk ? static_cast<int32_t>(g_CoreProcess.instanceNames.size()) : 0;
}

// ---------------------------------------------------------------------------
// Name tables


int32_t Code_Variable_FindAlloc(const char* name) {
  if (!name) return -1;
  // The next id follows from the number of names: with 3 names stored a new one gets 100003. An
  // existing name keeps its id, and only an added one is appended, which keeps names[id -
  // kGameVariableIdBase] the inverse of nameIds.
  auto [it, added] = g_CoreProcess.nameIds.try_emplace(
      name, kGameVariableIdBase + static_cast<int32_t>(g_CoreProcess.names.size()));
  if (added) g_CoreProcess.names.emplace_back(name);
  return it->second;
}

// Pure lookup: an unknown name gives -1 and is not given an id.
int32_t Code_Variable_Find(const char* name) {
  if (!name) return -1;
  auto it = g_CoreProcess.nameIds.find(name);
  return it == g_CoreProcess.nameIds.end() ? -1 : it->second;
}

// Built-ins take precedence, so their names are not given game ids. The lookup also marks the
// built-in as named. Null gives -1 from both steps.
int32_t Code_Variable_GetId(const char* name) {
  int32_t builtin = Variable_BuiltIn_Find(name);
  return builtin >= 0 ? builtin : Code_Variable_FindAlloc(name);
}

// The pointer refers to the table's own string and ends with Code_Variable_ResetNames at the
// latest.
const char* Code_Variable_NameOf(int32_t id) {
  int64_t index = int64_t{id} - kGameVariableIdBase;
  if (index < 0 || index >= static_cast<int64_t>(g_CoreProcess.names.size())) return nullptr;
  return g_CoreProcess.names[index].c_str();
}

int32_t Code_Variable_NameCount() { return static_cast<int32_t>(g_CoreProcess.names.size()); }

namespace {

int32_t FindIn(const std::vector<std::string>& names, const char* name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int32_t>(i);
  }
  return -1;
}

// Without a variable chunk the compiled code's slot of a name is its id - 100000.
int32_t CompiledSlot(const char* name, int32_t limit) {
  int32_t id = Code_Variable_Find(name);
  if (id < 0) return -1;
  int32_t slot = id - kGameVariableIdBase;
  // Names are known for more variables than a given kind has slots. With limit 5, id 100007 is
  // slot 7 and gives -1; with limit 10 it gives 7.
  return slot < limit ? slot : -1;
}
}  // namespace

// Discards the earlier tables, including the local names per code entry, so those have to be set
// after this call. Negative counts are treated as 0.
void Code_Variable_AllocNames(int32_t globalCount, int32_t instanceCount, int32_t localCount) {
  g_CoreProcess.hasVariChunk = true;
  g_CoreProcess.globalNames.assign(std::max(globalCount, 0), std::string());
  g_CoreProcess.instanceNames.assign(std::max(instanceCount, 0), std::string());
  g_CoreProcess.localSlotNames.assign(std::max(localCount, 0), std::string());
  g_CoreProcess.localNames.clear();
}

const std::vector<std::string>& Code_Variable_LocalSlotNames() { return g_CoreProcess.localSlotNames; }

int32_t Code_Variable_SetVariName(const char* name, int32_t kind, int32_t index) {
  if (kind == kVariKindBuiltin) return Variable_BuiltIn_Find(name);
  std::vector<std::string>* names = kind == kVariKindGlobal     ? &g_CoreProcess.globalNames
                                    : kind == kVariKindInstance ? &g_CoreProcess.instanceNames
                                    : kind == kVariKindLocal    ? &g_CoreProcess.localSlotNames
                                                                : nullptr;
  // A name is kept only when its index fits the table sized by Code_Variable_AllocNames. The id is
  // returned either way: index 12 gives 100012.
  if (names && name && index >= 0 && index < static_cast<int32_t>(names->size())) (*names)[index] = name;
  return index + kGameVariableIdBase;
}

// Every kind other than global is looked up among the instance names. Without a variable chunk the
// kind makes no difference, since one table serves them all. Slots without a name give null.
const char* Code_Variable_SlotName(int32_t kind, int32_t slot) {
  if (slot < 0) return nullptr;
  if (!g_CoreProcess.hasVariChunk) return Code_Variable_NameOf(kGameVariableIdBase + slot);
  const std::vector<std::string>& names = kind == kVariKindGlobal ? g_CoreProcess.globalNames
                                                                  : g_CoreProcess.instanceNames;
  if (slot >= static_cast<int32_t>(names.size()) || names[static_cast<size_t>(slot)].empty()) return nullptr;
  return names[static_cast<size_t>(slot)].c_str();
}

int32_t Code_Variable_FindGlobalSlot(const char* name) {
  if (!name) return -1;
  // Without a chunk the slot is derived from the shared id and limited to the number of globals; a
  // count below 0 is treated as none.
  if (!g_CoreProcess.hasVariChunk) return CompiledSlot(name, std::max(Variable_Global_Count(), 0));
  return FindIn(g_CoreProcess.globalNames, name);
}

int32_t Code_Variable_FindInstanceSlot(const char* name) {
  if (!name) return -1;
  if (!g_CoreProcess.hasVariChunk) {
    const CodeLinkDescriptor* d = Code_Descriptor();
    return CompiledSlot(name, d ? d->instanceCount : 0);
  }
  return FindIn(g_CoreProcess.instanceNames, name);
}

// The global object's slots hold the globals by their global index whether or
// not the object runtime is on (Variable_Global_SetValue writes slot id -
// 100000 of a global's id), so a name on the global object is looked up among
// the global names in either case: looked up among the instance names, a
// compiled global such as score would not be found by global.score.
int32_t Code_Variable_FindSlot(VXObjectBase* object, const char* name) {
  // Testing object first keeps a null object from matching a global object that has not been set;
  // null is searched among the instance names.
  return object && object == g_CoreProcess.globalObject ? Code_Variable_FindGlobalSlot(name)
                                                        : Code_Variable_FindInstanceSlot(name);
}

// Replaces the whole list for this code entry rather than merging with one set earlier.
void Code_Variable_SetLocalNames(const std::string& codeName, std::vector<std::string> namesBySlot) {
  g_CoreProcess.localNames[codeName] = std::move(namesBySlot);
}

namespace {

// The name of local slot `slot` of the code entry `codeName`; null when it has none.
const char* LocalName(const char* codeName, int64_t slot) {
  if (!codeName || slot < 0) return nullptr;
  const auto it = g_CoreProcess.localNames.find(codeName);
  if (it == g_CoreProcess.localNames.end() || slot >= static_cast<int64_t>(it->second.size())) return nullptr;
  const std::string& name = it->second[static_cast<size_t>(slot)];
  return name.empty() ? nullptr : name.c_str();
}

}  // namespace

const char* Code_Variable_GetName(const char* codeName, int32_t kind, int32_t id) {
  constexpr const char* kUnknown = "<unknown variable>";
  // Ids below the game range go to the built-in table, whose own placeholder covers negative and
  // unused ones.
  if (id < kGameVariableIdBase) return Variable_BuiltIn_GetName(id);
  if (!g_CoreProcess.hasVariChunk) {
    const char* name = Code_Variable_NameOf(id);
    return name ? name : kUnknown;
  }
  int64_t slot = int64_t{id} - kGameVariableIdBase;
  const std::vector<std::string>* names = nullptr;
  if (kind == kVariKindGlobal) {
    names = &g_CoreProcess.globalNames;
  } else if (kind == kVariKindInstance || kind == -9 || kind == -11 || kind >= kGameVariableIdBase) {
    names = &g_CoreProcess.instanceNames;
  }
  // Locals are named per code entry, so they need codeName; without it, or for an entry with no
  // recorded names, the placeholder is returned.
  if (kind == kVariKindLocal || kind == kVariKindOuterLocal) {
    const char* name = LocalName(codeName, slot);
    return name ? name : kUnknown;
  }
  if (!names || slot >= static_cast<int64_t>(names->size())) return kUnknown;
  // A slot inside the table that was never named gives an empty text here, not the placeholder.
  return (*names)[slot].c_str();
}

// Returns to the lookups used without a variable chunk. The shared name table is kept, and is
// cleared separately by Code_Variable_ResetNames.
void Code_Variable_FreeNames() {
  g_CoreProcess.hasVariChunk = false;
  g_CoreProcess.globalNames.clear();
  g_CoreProcess.instanceNames.clear();
  g_CoreProcess.localSlotNames.clear();
  g_CoreProcess.localNames.clear();
}

// Both containers must be cleared together, because new ids are counted from the size of names.
// Numbering restarts at 100000, so ids handed out earlier may then stand for other names.
void Code_Variable_ResetNames() {
  g_CoreProcess.names.clear();
  g_CoreProcess.nameIds.clear();
}
