/*
 * Holds the game's object table and answers which code handles an event for an object. Objects own
 * their events and inherit missing ones through parent pointers, which Object_LinkParents sets
 * from the parent indices once the table is filled. Object_Lists_Build then works out, per event,
 * the objects that respond, and the pairs to test for collisions. Each instance is threaded into
 * the lists of its object and of that object's ancestors by nodes it carries itself. Cached
 * lookups compare g_WorldGame.listsVersion, which setting events, changing the table, linking and
 * building lists all raise. PerformEvent and its variants find the handler and pass it to
 * PerformHandler.
 */
#include "runner/world/object.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "runner/core/builtin_vars.h"
#include "runner/core/code_link.h"
#include "runner/core/console.h"
#include "runner/shell/error_report.h"
#include "runner/shell/run_state.h"
#include "runner/world/event_runner.h"
#include "runner/world/instance.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"

// ---------------------------------------------------------------------------
// Events

CEvent::CEvent(CCode* c) : code(c), name("") {}

// The event owns its code, which LoadFromChunk also replaces.
CEvent::~CEvent() { delete code; }

bool CEvent::LoadFromChunk(int32_t codeIndex) {
  delete code;
  code = new CCode(codeIndex, false);
  name = "";
  return true;
}

// ---------------------------------------------------------------------------
// Instance lists

void InstanceList::PushBack(InstanceNode* node) {
  // A cached order that is current is extended in place and both versions rise together, so adding
  // instances forces no rebuild: 5 and 5 become 6 and 6. A stale cache is left for
  // InstanceList_Order to rebuild.
  if (orderVersion == version) {
    order.push_back({node, node->instance});
    ++orderVersion;
  }
  ++version;
  node->list = this;
  node->next = nullptr;
  node->prev = tail;
  if (tail) {
    tail->next = node;
  } else {
    head = node;
  }
  tail = node;
  ++count;
}

void InstanceList::Unlink(InstanceNode* node) {
  // Only the list version rises, so the cached order goes stale and still holds this node until
  // InstanceList_Order is next called.
  ++version;
  if (node->prev) {
    node->prev->next = node->next;
  } else {
    head = node->next;
  }
  if (node->next) {
    node->next->prev = node->prev;
  } else {
    tail = node->prev;
  }
  node->next = node->prev = nullptr;
  node->list = nullptr;
  --count;
}

// Returns the list's own cache, not a copy. PushBack may append to it and so move its storage,
// which means iterators into it do not survive adding an instance.
const std::vector<InstanceList::Member>& InstanceList_Order(InstanceList* list) {
  if (list->orderVersion != list->version) {
    list->order.clear();
    for (InstanceNode* n = list->head; n; n = n->next) list->order.push_back({n, n->instance});
    list->orderVersion = list->version;
  }
  return list->order;
}

// ---------------------------------------------------------------------------
// Objects

CObject::CObject() = default;

CObject::~CObject() { Clear(); }

// Deletes the events and takes the instances off the lists, but leaves the parent pointer, which
// Object_LinkParents sets.
void CObject::Clear() {
  flags = kObjectVisible;
  spriteIndex = -1;
  depth = 0;
  parentIndex = -1;
  maskIndex = -1;
  name.clear();
  physics = package::ObjectPhysics{};
  for (auto& table : events) {
    for (CEvent* e : table) delete e;
    table.clear();
  }
  ClearInstanceLists();
}

bool CObject::LoadFromRecord(const package::Object& record, int32_t objectIndex, bool gameCarriesCode) {
  Clear();
  if (record.marked) g_WorldProcess.objectMarker |= 0x80000000u;
  index = objectIndex;
  name = record.name;
  spriteIndex = record.sprite;
  flags = (record.visible ? kObjectVisible : 0) | (record.solid ? kObjectSolid : 0) |
          (record.persistent ? kObjectPersistent : 0);
  depth = record.depth;
  parentIndex = record.parent;
  maskIndex = record.mask;
  physics = record.physics;
  // Without code in the game the object keeps its properties and gets no events.
  if (!gameCarriesCode) return true;
  // Collision subtypes name objects; every other subtype fits the event lists.
  const uint32_t limit = static_cast<uint32_t>(std::max(kEventSubtypeCount, Object_Count()));
  for (int type = 0; type < kEventTypeCount; ++type) {
    for (const package::Event& e : record.events[type]) {
      if (e.subtype >= limit) {
        g_Console.debug->Output("Object %s: event %d:%u is out of range and is ignored\n", name.c_str(), type,
                                e.subtype);
        continue;
      }
      auto* event = new CEvent();
      event->LoadFromChunk(e.codeIndex);
      SetEvent(type, static_cast<int32_t>(e.subtype), event);
    }
  }
  return true;
}

// Takes ownership of the event, and deletes it when type or subtype is out of range. A null event
// empties the slot. The table grows to fit: subtype 5 on an empty table makes six slots, the first
// five null.
void CObject::SetEvent(int32_t type, int32_t subtype, CEvent* event) {
  if (type < 0 || type >= kEventTypeCount || subtype < 0) {
    delete event;
    return;
  }
  ++g_WorldGame.listsVersion;
  std::vector<CEvent*>& table = events[type];
  if (static_cast<size_t>(subtype) >= table.size()) {
    if (!event) return;
    table.resize(static_cast<size_t>(subtype) + 1, nullptr);
  }
  delete table[subtype];
  table[subtype] = event;
}

CEvent* CObject::GetEvent(int32_t type, int32_t subtype) const {
  if (type < 0 || type >= kEventTypeCount || subtype < 0) {
    Error_Show_Action("Invalid event argument", true);
    return nullptr;
  }
  const std::vector<CEvent*>& table = events[type];
  if (static_cast<size_t>(subtype) >= table.size()) return nullptr;
  CEvent* e = table[subtype];
  // An event whose Present() is false counts as missing, so a lookup along the chain goes on to
  // the parent.
  return e && e->Present() ? e : nullptr;
}

namespace {

// Walks from `start` up its parents looking for an own handler. Parent chains
// are cut into trees at load, but the walk is bounded all the same.
CEvent* ChainLookup(const CObject* start, int32_t type, int32_t subtype, int32_t* owner) {
  // The bound allows one step more than the table has entries, enough for a chain without loops.
  // The owner is written only on success, so callers set their default beforehand.
  size_t steps = 0;
  for (const CObject* o = start; o && steps <= g_WorldGame.objects.size(); o = o->parent, ++steps) {
    if (CEvent* e = o->GetEvent(type, subtype)) {
      if (owner) *owner = o->index;
      return e;
    }
  }
  return nullptr;
}

CEvent* SearchHandler(const CObject* start, int32_t type, int32_t subtype, int32_t* owner) {
  if (!start) return nullptr;
  if (CEvent* e = ChainLookup(start, type, subtype, owner)) return e;
  // A collision with no handler for the exact object is tried again for each ancestor of the other
  // object. If A has parent B, and C has parent D, the order for A meeting C is A's handler for C,
  // B's for C, A's for D, then B's for D. An inherited handler for the exact object thus beats an
  // own one for its parent.
  if (type == kEventCollision) {
    const CObject* other = Object_Find(subtype);
    size_t steps = 0;
    for (const CObject* a = other ? other->parent : nullptr; a && steps <= g_WorldGame.objects.size();
         a = a->parent, ++steps) {
      if (CEvent* e = ChainLookup(start, type, a->index, owner)) return e;
    }
  }
  return nullptr;
}

}  // namespace

CEvent* CObject::GetEventRecursive(int32_t type, int32_t subtype) const {
  return SearchHandler(this, type, subtype, nullptr);
}

bool CObject::HasEvent(int32_t type, int32_t subtype) const { return GetEventRecursive(type, subtype) != nullptr; }

bool CObject::HasDrawEvent() const {
  // The answer is kept until the lists version changes, so a change to events or parents must
  // raise that version or this goes on giving the old result.
  if (m_drawEventVersion != g_WorldGame.listsVersion) {
    m_drawEventVersion = g_WorldGame.listsVersion;
    m_hasDrawEvent = HasEvent(kEventDraw, kDrawNormal);
  }
  return m_hasDrawEvent;
}

// An object is not its own descendant. The walk follows parent pointers, so it needs
// Object_LinkParents to have run.
bool CObject::IsDescendantOf(int32_t objectIndex) const {
  size_t steps = 0;
  for (const CObject* p = parent; p && steps <= g_WorldGame.objects.size(); p = p->parent, ++steps) {
    if (p->index == objectIndex) return true;
  }
  return false;
}

bool CObject::Compile() {
  // Each event compiles as the current event, for the texts of its errors;
  // the last one compiled stays the current event afterwards.
  for (int32_t type = 0; type < kEventTypeCount; ++type) {
    for (size_t s = 0; s < events[type].size(); ++s) {
      CEvent* e = events[type][s];
      if (!e || !e->Present()) continue;
      g_WorldGame.eventType = type;
      g_WorldGame.eventSubtype = static_cast<int32_t>(s);
      // Stops at the first failure, with eventType and eventSubtype still naming the event that
      // failed.
      if (!e->Compile()) return false;
    }
  }
  return true;
}

void CObject::AddInstance(CInstance* instance) {
  if (instance->objectNodes) {
    // Already listed (under this or another object): leave those lists first.
    for (int32_t i = 0; i < instance->objectNodeCount; ++i) {
      // The lists point straight into this array, so each node has to leave its list before the
      // array is deleted.
      InstanceNode& n = instance->objectNodes[i];
      if (n.list) n.list->Unlink(&n);
    }
    delete[] instance->objectNodes;
    instance->objectNodes = nullptr;
    instance->objectNodeCount = 0;
  }
  // Counts this object and its ancestors. An object with a parent and a grandparent gives 3, hence
  // 4 nodes: node 0 for ownInstances, and nodes 1 to 3 for allInstances of the object, the parent
  // and the grandparent.
  int32_t chain = 0;
  for (CObject* o = this; o && chain <= static_cast<int32_t>(g_WorldGame.objects.size()); o = o->parent) ++chain;
  auto* nodes = new InstanceNode[chain + 1];
  instance->objectNodes = nodes;
  instance->objectNodeCount = chain + 1;
  nodes[0].instance = instance;
  ownInstances.PushBack(&nodes[0]);
  CObject* o = this;
  for (int32_t i = 1; i <= chain; ++i, o = o->parent) {
    nodes[i].instance = instance;
    o->allInstances.PushBack(&nodes[i]);
  }
}

// Works from the instance's nodes alone, so it takes the instance off the lists of every object,
// whichever one it is called on. False means that it was on none.
bool CObject::RemoveInstance(CInstance* instance) {
  if (!instance->objectNodes) return false;
  bool found = false;
  for (int32_t i = 0; i < instance->objectNodeCount; ++i) {
    InstanceNode& n = instance->objectNodes[i];
    // ClearInstanceLists may already have unlinked this node on its own.
    if (n.list) {
      found = true;
      n.list->Unlink(&n);
    }
  }
  delete[] instance->objectNodes;
  instance->objectNodes = nullptr;
  instance->objectNodeCount = 0;
  return found;
}

void CObject::ClearInstanceLists() {
  // Unlinking through the instances keeps their node arrays consistent.
  while (ownInstances.head) RemoveInstance(ownInstances.head->instance);
  // What remains belongs to descendants. Their arrays stay with the instances and only the node
  // for this object is unlinked, which nulls its list pointer; a later RemoveInstance then skips
  // it instead of reaching into a deleted object.
  while (allInstances.head) {
    InstanceNode* n = allInstances.head;
    allInstances.Unlink(n);
  }
}

// ---------------------------------------------------------------------------
// The object table

CObject* Object_Find(int32_t objectIndex) {
  if (objectIndex < 0 || static_cast<size_t>(objectIndex) >= g_WorldGame.objects.size()) return nullptr;
  return g_WorldGame.objects[objectIndex];
}

int32_t Object_Count() { return static_cast<int32_t>(g_WorldGame.objects.size()); }

int32_t Object_FindByName(const char* name) {
  if (!name) return -1;
  const int32_t count = Object_Count();
  // Searches in bucket order, not by rising index: 0, then kObjectMapBuckets and its multiples,
  // then 1 and so on. This decides which object wins when two share a name.
  for (int32_t bucket = 0; bucket < kObjectMapBuckets && bucket < count; ++bucket) {
    for (int32_t i = bucket; i < count; i += kObjectMapBuckets) {
      const CObject* o = g_WorldGame.objects[static_cast<size_t>(i)];
      if (o && std::strcmp(o->name.c_str(), name) == 0) return i;
    }
  }
  return -1;
}

uint32_t Object_MarkerWord() { return g_WorldProcess.objectMarker; }

void Object_Reset(int32_t count) {
  Object_FreeAll();
  g_WorldGame.objects.assign(count > 0 ? static_cast<size_t>(count) : 0, nullptr);
}

// The table takes ownership and deletes the object that held the slot. Parent pointers are not
// updated here, so Object_LinkParents has to follow.
void Object_Set(int32_t objectIndex, CObject* object) {
  if (objectIndex < 0) {
    delete object;
    return;
  }
  ++g_WorldGame.listsVersion;
  if (static_cast<size_t>(objectIndex) >= g_WorldGame.objects.size())
    g_WorldGame.objects.resize(objectIndex + 1, nullptr);
  delete g_WorldGame.objects[objectIndex];
  if (object) object->index = objectIndex;
  g_WorldGame.objects[objectIndex] = object;
}

void Object_LinkParents() {
  ++g_WorldGame.listsVersion;
  // A parent index that names no object (none, or one deleted since) clears
  // the link rather than keeping it: a kept pointer could outlive its object.
  for (CObject* o : g_WorldGame.objects) {
    if (o) o->parent = Object_Find(o->parentIndex);
  }
  // A chain that reaches an object twice would make every walk endless.
  for (CObject* o : g_WorldGame.objects) {
    if (!o) continue;
    // Follows the chain from each object and cuts the link that would return to one already seen.
    // If A has parent B and B has parent A, starting from A cuts B's link, and A keeps B as its
    // parent.
    std::vector<const CObject*> seen{o};
    for (CObject* p = o; p->parent; p = p->parent) {
      bool loop = false;
      for (const CObject* s : seen) loop = loop || s == p->parent;
      if (loop) {
        g_Console.debug->Output("Object %s: parent %s closes a loop; the parent link is ignored\n", p->name.c_str(),
                                p->parent->name.c_str());
        p->parent = nullptr;
        break;
      }
      seen.push_back(p->parent);
    }
  }
}

void Object_FreeAll() {
  ++g_WorldGame.listsVersion;
  for (CObject*& o : g_WorldGame.objects) {
    delete o;
    o = nullptr;
  }
  g_WorldGame.objects.clear();
}

// ---------------------------------------------------------------------------
// Per-event object lists

namespace {

void BuildType(int32_t type, int32_t lastSubtype) {
  // Clears every subtype of the type, also those beyond lastSubtype, which is itself included.
  // Objects are then added in index order, with inherited handlers counting as their own.
  for (auto& list : g_WorldGame.eventLists[type]) list.clear();
  for (int32_t s = 0; s <= lastSubtype && s < kEventSubtypeCount; ++s) {
    for (CObject* o : g_WorldGame.objects) {
      if (o && o->GetEventRecursive(type, s)) g_WorldGame.eventLists[type][s].push_back(o->index);
    }
  }
}

}  // namespace

uint64_t Object_ListsVersion() { return g_WorldGame.listsVersion; }

void Object_Lists_Build() {
  ++g_WorldGame.listsVersion;
  BuildType(kEventCreate, 0);
  BuildType(kEventDestroy, 0);
  BuildType(kEventAlarm, 12);
  BuildType(kEventStep, 16);
  BuildType(kEventKeyboard, 128);
  BuildType(kEventMouse, 128);
  BuildType(kEventOther, 128);
  BuildType(kEventDraw, kDrawNormal);
  BuildType(kEventKeyPress, 128);
  BuildType(kEventKeyRelease, 128);
  // Collisions are served by the pairs built below, so their per-subtype lists stay empty.
  for (auto& list : g_WorldGame.eventLists[kEventCollision]) list.clear();
  for (auto& list : g_WorldGame.eventLists[11]) list.clear();
  // Draw subtypes up to kDrawPost have lists of their own, apart from the event list filled above
  // for kDrawNormal.
  for (int32_t s = 0; s <= kDrawPost; ++s) {
    std::vector<int32_t>& list = g_WorldGame.drawHandlers[s];
    list.clear();
    for (CObject* o : g_WorldGame.objects) {
      if (o && o->GetEventRecursive(kEventDraw, s)) list.push_back(o->index);
    }
  }

  g_WorldGame.collisionPairs.clear();
  const int32_t count = Object_Count();
  // The (first, second) of every pair listed: a handler of either object of
  // a pair listed as (lower, higher) adds no second entry.
  std::unordered_set<uint64_t> listed;
  const auto key = [](int32_t first, int32_t second) {
    // Packs both indices into one number: (2, 5) becomes 0x0000000200000005. Going through
    // uint32_t keeps a sign from spreading into the upper half.
    return static_cast<uint64_t>(static_cast<uint32_t>(first)) << 32 | static_cast<uint32_t>(second);
  };
  for (CObject* a : g_WorldGame.objects) {
    if (!a) continue;
    for (int32_t j = 0; j < count; ++j) {
      if (!a->GetEventRecursive(kEventCollision, j)) continue;
      // Objects come in index order, so the lower one of a pair is seen first. If 2 handles 5, (2,
      // 5) is listed and a handler in 5 for 2 is skipped; if only 5 handles 2, the pair is listed
      // as (5, 2).
      int32_t lo = a->index < j ? a->index : j;
      int32_t hi = a->index < j ? j : a->index;
      if (listed.contains(key(lo, hi))) continue;
      listed.insert(key(a->index, j));
      // The pairs hold plain object pointers, so they must be rebuilt after objects are replaced
      // or deleted. The second is null when j is an empty slot.
      g_WorldGame.collisionPairs.push_back({a->index, j, a, Object_Find(j)});
    }
  }
}

const std::vector<int32_t>& Object_EventList(int32_t type, int32_t subtype) {
  static const std::vector<int32_t> kEmpty;
  // Out-of-range requests get a shared empty list, so callers can loop over the result without
  // checking.
  if (type < 0 || type >= kEventTypeCount || subtype < 0 || subtype >= kEventSubtypeCount) return kEmpty;
  return g_WorldGame.eventLists[type][subtype];
}

const std::vector<int32_t>& Object_DrawHandlers(int32_t subtype) {
  static const std::vector<int32_t> kEmpty;
  return subtype >= 0 && subtype <= kDrawPost ? g_WorldGame.drawHandlers[subtype] : kEmpty;
}

const std::vector<CollisionPair>& Object_CollisionPairs() { return g_WorldGame.collisionPairs; }

void Object_Lists_Free() {
  for (auto& type : g_WorldGame.eventLists) {
    for (auto& list : type) {
      list.clear();
      list.shrink_to_fit();
    }
  }
  for (auto& list : g_WorldGame.drawHandlers) {
    list.clear();
    list.shrink_to_fit();
  }
  g_WorldGame.collisionPairs.clear();
}

// ---------------------------------------------------------------------------
// Dispatch

int32_t Event_NestingDepth() { return g_WorldGame.eventNesting; }

// When nothing is found, the owner is the object asked about.
CEvent* FindEventHandler(int32_t objectIndex, int32_t type, int32_t subtype, int32_t* ownerIndex) {
  int32_t owner = objectIndex;
  CEvent* e = SearchHandler(Object_Find(objectIndex), type, subtype, &owner);
  if (ownerIndex) *ownerIndex = owner;
  return e;
}

void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype) {
  int32_t owner = objectIndex;
  CEvent* handler = FindEventHandler(objectIndex, type, subtype, &owner);
  // The owner passed on is the object that defines the handler, which for an inherited event is an
  // ancestor and not objectIndex.
  if (handler) PerformHandler(self, other, handler, owner, type, subtype);
}

void PerformHandler_NestingFailure() {
  Error_Show_Action("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting",
                    true);
}

CEvent* ObjectEventRunner::Handler() {
  // A null result is cached too, so an object without a handler is searched once per lists
  // version.
  if (m_version != g_WorldGame.listsVersion) {
    m_version = g_WorldGame.listsVersion;
    m_owner = m_object;
    m_handler = FindEventHandler(m_object, m_type, m_subtype, &m_owner);
  }
  return m_handler;
}

void ObjectEventRunner::RunChecked(CInstance* self, CInstance* other) {
  // The cache is for m_object only; an instance that now has another object gets a full lookup.
  if (self->object_index != m_object) return PerformEvent(self, other, self->object_index, m_type, m_subtype);
  if (CEvent* handler = Handler()) PerformHandler(self, other, handler, m_owner, m_type, m_subtype);
}

bool Event_AllowedDuringRoomChange(const CInstance* instance, int32_t type) {
  // While a room change is pending, only create and destroy events run, and only if the instance
  // or the current room is persistent.
  if (g_Run.newRoom == kNewRoomNone) return true;
  bool keeps = (instance && instance->persistent) || (g_WorldGame.room && g_WorldGame.room->persistent);
  return keeps && (type == kEventCreate || type == kEventDestroy);
}

// The handler is looked up from objectIndex, which need not be the object of self.
void PerformEventForObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype) {
  if (!Event_AllowedDuringRoomChange(self, type)) return;
  PerformEvent(self, other, objectIndex, type, subtype);
}

void PerformEventOnInstance(CInstance* instance, CInstance* other, int32_t type, int32_t subtype) {
  if (!instance || !Event_AllowedDuringRoomChange(instance, type)) return;
  PerformEvent(instance, other, instance->object_index, type, subtype);
}

void PerformEventAll(int32_t type, int32_t subtype) {
  if (g_Run.newRoom != kNewRoomNone || !g_WorldGame.room) return;
  for (CInstance* i = g_WorldGame.room->active.head; i;) {
    // Read before the event runs, since a handler may take the instance off this list.
    CInstance* next = i->next;
    // Asked for each instance, because a handler can request a room change midway; after that the
    // remaining instances get only what such a change allows.
    if (i->Live() && Event_AllowedDuringRoomChange(i, type)) PerformEvent(i, i, i->object_index, type, subtype);
    i = next;
  }
}
