// One live instance of an object: position, motion, image state, bounding
// box, alarms, path and timeline state, its flags and the game's instance
// variables (the slots its base keeps by its object's slot layout).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runner/core/containers.h"
#include "runner/world/object_base.h"

class CObject;
class CCode;
struct InstanceNode;

// Raised whenever an instance may have started to move (and when a room
// starts or an instance is activated); the motion stage walks the room only
// while it is raised, and lowers it when it found nothing moving.
bool Instance_MotionPossible();
void Instance_NoteMotionPossible();
void Instance_ClearMotionPossible();

// Instance ids start here; below are object indices and the selectors.
inline constexpr int32_t kFirstInstanceId = 100000;
inline constexpr int32_t kAlarmCount = 12;
// Printed on the debug console when a saved instance holds another number of
// slots than the game has. It carries no line end of its own: what the
// console prints next follows on the same line.
inline constexpr const char* kSlotCountMismatchWarning =
    "WARNING! game_load variable mismatch - unpredictable results!";

class CInstance : public VXObjectBase {
 public:
  // The slot layout of its object (no slot kept until one is written),
  // defaults, the current step counter as creation stamp, bound to its object
  // (joining the object's lists when asked), registered in the object table.
  // It enters no other list.
  CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectLists);
  ~CInstance() override;

  // Binds the object: mask, depth, flags and sprite come from it.
  void SetObject(int32_t objectIndex, bool addToObjectLists);
  void SetSpriteIndex(int32_t sprite);
  void SetMaskIndex(int32_t mask);
  int32_t GetImageNumber() const;

  // Alarm n for 0 <= n < 12; -1 for any other index, where writes do nothing.
  int32_t GetAlarm(int32_t n) const;
  void SetAlarm(int32_t n, int32_t value);

  // instance_change: the object is bound at once, the lists follow after the stage.
  void ChangeObject(int32_t objectIndex);
  void ApplyObjectChange();

  // Copies another instance's state (see the field list in the source).
  void CopyFrom(const CInstance* source, bool addToObjectLists);
  // Physics bodies belong to the physics subsystem; without it there are none.
  void CreatePhysicsBody();
  void RecreatePhysicsBody();

  // Restores saved slot values; a count other than the game's warns, and
  // values past the game's slots are dropped rather than stored.
  void RestoreSlots(const RValue* values, int32_t count);

  // ---- motion and bounding box ----
  // The box is flagged for recomputation when a coordinate changes (a NaN
  // always counts as a change). x or y alone is SetPosition with the other
  // coordinate as it is, so a NaN there flags the box as well.
  void SetPosition(float nx, float ny) {
    if (!(x == nx) || !(y == ny)) {
      x = nx;
      y = ny;
      bboxDirty = 1;
    }
  }
  void SetX(float nx) {
    if (!(x == nx) || std::isnan(y)) {
      x = nx;
      bboxDirty = 1;
    }
  }
  void SetY(float ny) {
    if (!(y == ny) || std::isnan(x)) {
      y = ny;
      bboxDirty = 1;
    }
  }
  void SetImageXScale(float v);
  void SetImageYScale(float v);
  void SetImageAngle(float v);
  void SetSpeed(float v);
  void SetDirection(float v);
  void ChangeHspeed(float v);
  void ChangeVspeed(float v);
  void AddMotion(float dir, float amount);
  void ComputeHVSpeed();
  void ComputeSpeedDirection();
  void ApplyFrictionGravity();
  void ComputeBoundingBox();
  // The box, computed first when flagged for recomputation.
  void UpdateBoundingBox() {
    if (bboxDirty) ComputeBoundingBox();
  }
  // The instance has a collision shape: its mask or sprite names a sprite.
  bool HasShape() const;

  bool Destroyed() const { return pendingRemoval; }
  // Sets pendingRemoval and tells the room's sweep that there is work for it.
  void MarkForRemoval();
  bool Live() const { return !pendingRemoval && !deactivated; }
  // The motion stage has something to do: a speed, friction, gravity or a
  // path. Without any of them it would leave the instance as it is.
  bool Moves() const { return hspeed != 0 || vspeed != 0 || friction != 0 || gravity != 0 || path_index >= 0; }
  // Every write of hspeed, vspeed, friction, gravity or path_index ends here:
  // an instance that now moves tells the motion stage it has work.
  void NoteMotion() {
    if (Moves()) Instance_NoteMotionPossible();
  }

  // Starts loading what the passes over the instances and a typical event
  // read: every cache line from the start (the object header and its kept
  // values) through the fields below, up to object_index. A walk over many
  // instances calls it kPrefetchAhead instances before it visits one.
  static constexpr size_t kPrefetchAhead = 8;
  void PrefetchPassFields() const {
    const char* last = reinterpret_cast<const char*>(&object_index);
    for (const char* p = reinterpret_cast<const char*>(this); p < last; p += 64) __builtin_prefetch(p);
    __builtin_prefetch(last);
  }

  // ---- what every frame's passes over the instances read ----
  // Declared first and together, so that a pass touches the first few cache
  // lines of each instance only.
  CInstance* next = nullptr;
  CInstance* prev = nullptr;
  CObject* object = nullptr;
  uint64_t stepStamp = 0;
  uint8_t bboxDirty = 1;
  uint8_t visible = 1;
  uint8_t solid = 0;
  uint8_t persistent = 0;
  uint8_t pendingRemoval = 0;
  uint8_t deactivated = 0;
  uint8_t destroyRun = 0;
  uint8_t carriedIn = 0;
  uint8_t createRun = 0;
  uint8_t timeline_running = 0, timeline_loop = 0;
  int32_t sprite_index = -1;
  float depth = 0;
  float image_index = 0;
  float image_speed = 1;
  float image_xscale = 1, image_yscale = 1;
  float image_angle = 0;
  float image_alpha = 1;
  uint32_t image_blend = 0xFFFFFF;
  float x = 0, y = 0;
  float xprevious = 0, yprevious = 0;
  float hspeed = 0, vspeed = 0;
  float friction = 0;
  float gravity = 0;
  int32_t path_index = -1;
  float path_position = 0;
  float path_positionprevious = 0;
  int32_t timeline_index = -1;
  int32_t id = 0;
  int32_t object_index = 0;

  // ---- the rest ----
  void* physicsObject = nullptr;
  void* skeleton = nullptr;  // skeleton-animation state, made and freed by drawing
  int32_t mask_index = -1;
  uint8_t preciseCollision = 0;
  float xstart = 0, ystart = 0;
  float direction = 0;
  float speed = 0;
  float gravity_direction = 270;
  int32_t bbox_left = 0, bbox_top = 0, bbox_right = 0, bbox_bottom = 0;
  int32_t alarms[kAlarmCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  float path_speed = 0;
  float path_scale = 1;
  float path_orientation = 0;
  int32_t path_endaction = 0;
  float pathOriginX = 0, pathOriginY = 0;
  float timelinePositionPrevious = 0;
  float timeline_position = 0;
  float timeline_speed = 1;
  uint8_t wasOutsideRoom = 0;
  CCode* creationCode = nullptr;
  CObject* previousObject = nullptr;
  uint32_t mouseState = 2;
  int32_t layerId = -1;
  uint8_t inLayer = 0;
  struct InstanceChain* roomList = nullptr;  // the list next and prev link into
  float sortedDepth = 0;

  // Queue memberships, so that a deleted instance leaves its queues.
  uint8_t queuedDepthChange = 0;
  uint8_t queuedObjectChange = 0;

  // The instance's memberships of its object's lists (own list first).
  InstanceNode* objectNodes = nullptr;
  int32_t objectNodeCount = 0;
};

// Raised whenever an instance is marked for removal (and when a room starts,
// since a stored room may hold marked instances); the room's sweep of
// destroyed instances walks its list only while it is raised.
bool Instance_RemovalPending();
void Instance_NoteRemovalPending();
// The sweep lowers it before it walks.
void Instance_ClearRemovalPending();

// ---- ids and the id map ----
// Every instance of the current room, active or deactivated, by id.
CHashMap<CInstance>& InstanceIdMap();
CInstance* Instance_Find(int32_t id);
void Instance_MapInsert(CInstance* instance);
void Instance_MapRemove(CInstance* instance);
// Removes and deletes every instance of the id map (shutdown).
void Instance_DeleteAll();
// Whether any instance, wherever it is kept (a room's lists, a stored room,
// the instances carried to the next room), is bound to the object or still
// waits to leave it after a change of object.
bool Instance_AnyBoundTo(const CObject* object);

// The game's instance-variable count: the game slots each new instance can
// address. Setting it starts new slot layouts (instances keep theirs).
void Instance_SetSlotCount(int32_t count);
int32_t Instance_SlotCount();

// ---- the room's depth-ordered lists ----
struct InstanceChain {
  CInstance* head = nullptr;
  CInstance* tail = nullptr;
  int32_t count = 0;
  // Raised by every insertion and removal.
  uint64_t version = 0;
  // The chain in list order as of orderVersion (see RoomList_Order).
  std::vector<CInstance*> order;
  uint64_t orderVersion = UINT64_MAX;
  // Whether a member was placed other than by its sorted depth (appended, or
  // a depth that is not a number) since the chain was last empty: until then
  // the chain is in increasing order of sorted depth.
  bool outOfOrder = false;
};
// The chain's instances in list order. Insertions and removals keep it up to
// date once it was made; it is made again only when the chain changed in a
// way it did not follow. Passes over thousands of instances read it instead
// of following the links, so that the loads of successive instances overlap.
// Any insertion or removal may change it: a pass must stop reading it once
// the chain's version moved.
const std::vector<CInstance*>& RoomList_Order(InstanceChain* list);
// Before the first instance whose sorted depth is greater than the new one's
// depth (after every instance of equal depth); the sorted depth becomes the
// depth. The place is found by halving the chain's order when it is sorted.
void RoomList_InsertByDepth(InstanceChain* list, CInstance* instance);
void RoomList_Append(InstanceChain* list, CInstance* instance);
void RoomList_Remove(InstanceChain* list, CInstance* instance);
