// Objects, their event tables and instance lists, the per-event object lists
// and event dispatch along parent chains.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/core/code_link.h"
#include "runner/package/package.h"

class CCode;
class CInstance;
class CObject;

// Event types; each has its own table in every object.
enum EventTypeNumber : int32_t {
  kEventCreate = 0,
  kEventDestroy = 1,
  kEventAlarm = 2,
  kEventStep = 3,
  kEventCollision = 4,
  kEventKeyboard = 5,
  kEventMouse = 6,
  kEventOther = 7,
  kEventDraw = 8,
  kEventKeyPress = 9,
  kEventKeyRelease = 10,
  kEventTypeCount = 12,
  kEventTimeline = 100000,  // pseudo type of a timeline moment
};
inline constexpr int32_t kEventSubtypeCount = 256;

enum StepSubtype : int32_t { kStepNormal = 0, kStepBegin = 1, kStepEnd = 2 };

enum OtherSubtype : int32_t {
  kOtherOutsideRoom = 0,
  kOtherBoundary = 1,
  kOtherGameStart = 2,
  kOtherGameEnd = 3,
  kOtherRoomStart = 4,
  kOtherRoomEnd = 5,
  kOtherNoMoreLives = 6,
  kOtherAnimationEnd = 7,
  kOtherEndOfPath = 8,
  kOtherNoMoreHealth = 9,
  kOtherUser0 = 10,
  kOtherOutsideView0 = 40,
  kOtherBoundaryView0 = 50,
};

enum DrawSubtype : int32_t {
  kDrawNormal = 0,
  kDrawGui = 64,
  kDrawBegin = 72,
  kDrawEnd = 73,
  kDrawGuiBegin = 74,
  kDrawGuiEnd = 75,
  kDrawPre = 76,
  kDrawPost = 77,
};

inline constexpr uint32_t kObjectSolid = 1;
inline constexpr uint32_t kObjectVisible = 2;
inline constexpr uint32_t kObjectPersistent = 4;

// Handlers may perform other events; the 33rd nested run is refused.
inline constexpr int32_t kEventNestingLimit = 32;

// The compiled code of one event.
class CEvent {
 public:
  CEvent() = default;
  // An event running this code object (owned from here on).
  explicit CEvent(CCode* code);
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;
  virtual ~CEvent();

  // Makes the event's code object from a code index and marks it present.
  bool LoadFromChunk(int32_t codeIndex);
  bool Compile() { return true; }
  void Free() {}
  // Runs the code with self and other, the action "relative" flag cleared.
  void Execute(CInstance* self, CInstance* other) {
    const bool relative = g_Call.argumentRelative;
    g_Call.argumentRelative = false;
    Code_RunEvent(self, other, code);
    g_Call.argumentRelative = relative;
  }
  bool Present() const { return name != nullptr; }

  CCode* code = nullptr;
  const char* name = nullptr;  // "" once loaded
};

// One membership of an instance in an object's instance list.
struct InstanceList;
struct InstanceNode {
  CInstance* instance = nullptr;
  InstanceNode* next = nullptr;
  InstanceNode* prev = nullptr;
  InstanceList* list = nullptr;
};

// An object's list of instances in the order they joined it.
struct InstanceList {
  InstanceNode* head = nullptr;
  InstanceNode* tail = nullptr;
  int32_t count = 0;
  // Raised by every PushBack and Unlink.
  uint64_t version = 0;
  // The list in order as of orderVersion (see InstanceList_Order).
  struct Member {
    InstanceNode* node;
    CInstance* instance;
  };
  std::vector<Member> order;
  uint64_t orderVersion = UINT64_MAX;
  void PushBack(InstanceNode* node);
  void Unlink(InstanceNode* node);
};
// The list's members in order, kept up to date by PushBack and made again
// after an Unlink. Passes over thousands of instances read it instead of
// following the links; a pass must stop reading it once the list's version
// moved.
const std::vector<InstanceList::Member>& InstanceList_Order(InstanceList* list);

class CObject {
 public:
  CObject();
  ~CObject();
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

  // Defaults: visible only, no sprite, depth 0, no parent, no mask, no events.
  void Clear();
  // Takes a parsed OBJT record (the parent pointer is set once every object is
  // loaded). Its event records become events only when the game carries code
  // (bytecode, or compiled code bound to the runner): without any, a record
  // names code that does not exist and the object has no events.
  bool LoadFromRecord(const package::Object& record, int32_t objectIndex, bool gameCarriesCode);
  // Puts a handler in place (taking ownership; null removes the one there).
  void SetEvent(int32_t type, int32_t subtype, CEvent* event);

  // This object's own present handler; "Invalid event argument" for a type
  // outside 0..11 or a negative subtype.
  CEvent* GetEvent(int32_t type, int32_t subtype) const;
  CEvent* GetEventRecursive(int32_t type, int32_t subtype) const;
  bool HasEvent(int32_t type, int32_t subtype) const;
  // HasEvent(kEventDraw, kDrawNormal), found again only once the event tables
  // changed (drawing asks it of every instance in every frame).
  bool HasDrawEvent() const;
  bool IsDescendantOf(int32_t objectIndex) const;
  bool Compile();

  // Own list of this object, and the all-instances list of it and its ancestors.
  void AddInstance(CInstance* instance);
  bool RemoveInstance(CInstance* instance);
  void ClearInstanceLists();

  bool Solid() const { return flags & kObjectSolid; }
  bool Visible() const { return flags & kObjectVisible; }
  bool Persistent() const { return flags & kObjectPersistent; }

  uint32_t flags = kObjectVisible;
  int32_t spriteIndex = -1;
  int32_t depth = 0;
  int32_t parentIndex = -1;
  int32_t maskIndex = -1;
  std::string name;
  int32_t index = -1;
  package::ObjectPhysics physics;
  CObject* parent = nullptr;
  std::vector<CEvent*> events[kEventTypeCount];  // indexed by subtype
  InstanceList ownInstances;
  InstanceList allInstances;

 private:
  mutable uint64_t m_drawEventVersion = 0;
  mutable bool m_hasDrawEvent = false;
};

// ---- the object table ----
// The objects keep the order of a map of 512 buckets keyed by index: bucket
// index mod 512, each bucket in the order its objects were added (which is
// index order, as new objects always take the next index). Preparation and
// the search by name walk the objects in that order.
inline constexpr int32_t kObjectMapBuckets = 512;
CObject* Object_Find(int32_t objectIndex);
int32_t Object_Count();
// The first object in map order whose name equals `name` byte for byte; -1
// when none (or for a null name).
int32_t Object_FindByName(const char* name);
// The mark bits of the objects' stored sprite words, gathered over every
// package loaded in this process: once set, it stays set for later games.
uint32_t Object_MarkerWord();
// Makes room for `count` objects (indices 0..count-1, all empty).
void Object_Reset(int32_t count);
// Stores an object at its index (taking ownership; replaces and deletes one there).
void Object_Set(int32_t objectIndex, CObject* object);
// Sets every object's parent pointer from its parent index. A parent chain
// that comes back to an object it passed is cut where it closes, with an error.
void Object_LinkParents();
// Deletes every object (their instance lists must be empty by then).
void Object_FreeAll();

// ---- per-event object lists ----
// Rebuilt at every game start and after event tables change, in place: a
// list returned below stays the same vector, but its entries may all change
// whenever Object_ListsVersion moves (a pass that runs code while it walks
// one must read it again by position, see frame.cpp).
void Object_Lists_Build();
// The objects that have or inherit a handler for (type, subtype), in
// increasing index order, for the subtypes the stages dispatch: Create and
// Destroy 0, Alarm 0-12, Step 0-16, Keyboard, Mouse, Other, Key Press and Key
// Release 0-128, Draw 0; every other list is empty.
const std::vector<int32_t>& Object_EventList(int32_t type, int32_t subtype);
// The objects that have or inherit a Draw handler of the subtype (0 to 77),
// built with the lists above: drawing asks them whether a draw event of the
// frame has anything to run before it sets the frame up for it.
const std::vector<int32_t>& Object_DrawHandlers(int32_t subtype);
struct CollisionPair {
  int32_t first, second;
  CObject* firstObject;
  CObject* secondObject;
};
// The pairs of objects with a collision event between them, in increasing
// order of (first, second).
const std::vector<CollisionPair>& Object_CollisionPairs();
void Object_Lists_Free();

// Raised by every change of an event table, of the object table or of the
// parent links, and whenever the per-event object lists are rebuilt: a
// handler found for an object stays its handler while the version stays.
uint64_t Object_ListsVersion();

// ---- dispatch ----
int32_t Event_NestingDepth();

CEvent* FindEventHandler(int32_t objectIndex, int32_t type, int32_t subtype, int32_t* ownerIndex);
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);
void PerformEventForObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);
void PerformEventOnInstance(CInstance* instance, CInstance* other, int32_t type, int32_t subtype);
void PerformEventAll(int32_t type, int32_t subtype);
// Whether an event may run on the instance while a room change is pending.
bool Event_AllowedDuringRoomChange(const CInstance* instance, int32_t type);
