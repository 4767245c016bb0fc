#include "runner/world/instance.h"
#include "runner/core/hook_audit.h"
#include "runner/shell/services/physics.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "runner/core/console.h"
#include "runner/core/numeric.h"
#include "runner/core/variables.h"
#include "runner/shell/profiler.h"
#include "runner/world/draw_services.h"
#include "runner/world/frame.h"
#include "runner/world/object.h"
#include "runner/world/world_lifetime.h"


namespace {

// One slot layout per object index, shared by every instance made for that
// object while the game's slot count stays the same (instances keep theirs).

std::shared_ptr<SlotLayout> LayoutFor(int32_t objectIndex) {
  std::shared_ptr<SlotLayout>& layout = g_WorldGame.slotLayouts[objectIndex];
  if (!layout) layout = std::make_shared<SlotLayout>(g_WorldGame.slotCount);
  return layout;
}

constexpr uint32_t kIdMapBuckets = 512;

// A new value counts as a change when it differs; a NaN always does.
inline bool Changes(float now, float next) { return !(now == next); }

float Snap(float v) {
  double n = Num_RoundHalfEven(v);
  return std::fabs(v - n) < 0.0001 ? static_cast<float>(n) : v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

CInstance::CInstance(float nx, float ny, int32_t newId, int32_t objectIndex, bool addToObjectLists) : VXObjectBase(0) {
  kind = kObjectKindInstance;
  if (g_WorldGame.slotCount > 0) UseLayout(LayoutFor(objectIndex));
  stepStamp = g_WorldGame.frame.stepCounter;
  id = newId;
  SetObject(objectIndex, addToObjectLists);
  x = xstart = xprevious = nx;
  y = ystart = yprevious = ny;
  tableIndex = ObjectTable_Add(this);
}

namespace {
void DropSkeleton(CInstance* i) {
  if (const auto destroy = Graphics().world.skeletonDestroy; i->skeleton && destroy) destroy(i->skeleton);
  i->skeleton = nullptr;
}
}  // namespace

CInstance::~CInstance() {
  if (PhysicsServices().instanceDestroyed) PhysicsServices().instanceDestroyed(this);
  DropSkeleton(this);
  if (object) object->RemoveInstance(this);
  if (objectNodes) {
    // Listed under an object it is no longer bound to (a pending change).
    for (int32_t i = 0; i < objectNodeCount; ++i) {
      if (objectNodes[i].list) objectNodes[i].list->Unlink(&objectNodes[i]);
    }
    delete[] objectNodes;
    objectNodes = nullptr;
  }
  Pending_Forget(this);
  ObjectTable_Remove(this);
}

void CInstance::SetObject(int32_t objectIndex, bool addToObjectLists) {
  object_index = objectIndex;
  if (object) {
    object->RemoveInstance(this);
    object = nullptr;
  }
  CObject* found = Object_Find(objectIndex);
  if (objectIndex == -1) object_index = 0;
  if (!found) return;
  object = found;
  if (addToObjectLists) found->AddInstance(this);
  mask_index = found->maskIndex;
  depth = static_cast<float>(found->depth);
  solid = found->Solid();
  visible = found->Visible();
  persistent = found->Persistent();
  SetSpriteIndex(found->spriteIndex);
  bboxDirty = 1;
}

void CInstance::SetSpriteIndex(int32_t sprite) {
  sprite_index = sprite;
  int32_t frames = 0;
  if (const SpriteFacts* facts = Sprite_Facts(sprite)) {
    DropSkeleton(this);  // made anew for a skeleton sprite on first use
    frames = facts->frameCount;
  }
  bboxDirty = 1;
  if (!(std::trunc(image_index) < frames)) image_index = 0;
}

void CInstance::SetMaskIndex(int32_t mask) {
  if (mask_index != mask) {
    mask_index = mask;
    bboxDirty = 1;
  }
}

int32_t CInstance::GetImageNumber() const {
  const SpriteFacts* facts = Sprite_Facts(sprite_index);
  const auto frameCount = Graphics().world.skeletonFrameCount;
  if (facts && facts->kind == 2 && frameCount) return frameCount(const_cast<CInstance*>(this));
  return facts ? facts->frameCount : 0;
}

int32_t CInstance::GetAlarm(int32_t n) const { return n >= 0 && n < kAlarmCount ? alarms[n] : -1; }

void CInstance::SetAlarm(int32_t n, int32_t value) {
  if (n >= 0 && n < kAlarmCount) alarms[n] = value;
}

bool CInstance::HasShape() const { return Sprite_Facts(mask_index) || Sprite_Facts(sprite_index); }

// ---------------------------------------------------------------------------
// Changing the object

void CInstance::ChangeObject(int32_t objectIndex) {
  bool alreadyPending = queuedObjectChange;
  Pending_QueueObjectChange(this);
  object_index = objectIndex;
  if (!alreadyPending) previousObject = object;
  CObject* found = Object_Find(objectIndex);
  object = found;
  if (!found) return;
  mask_index = found->maskIndex;
  depth = static_cast<float>(found->depth);
  solid = found->Solid();
  visible = found->Visible();
  persistent = found->Persistent();
  SetSpriteIndex(found->spriteIndex);
  Pending_QueueDepthChange(this);
  // The body is the old object's: it goes, and the new object's is made when
  // that object uses physics.
  RecreatePhysicsBody();
  bboxDirty = 1;
}

void CInstance::ApplyObjectChange() {
  if (previousObject) previousObject->RemoveInstance(this);
  previousObject = nullptr;
  if (object) object->AddInstance(this);
  // The room list move is the depth queue's work: ChangeObject queued it.
}

// ---------------------------------------------------------------------------
// Copying

void CInstance::CopyFrom(const CInstance* src, bool addToObjectLists) {
  if (object) object->RemoveInstance(this);
  carriedIn = 0;
  id = src->id;
  sprite_index = src->sprite_index;
  // Skeleton state is made on first use for the sprite it poses, so this
  // instance's own goes even when the source has none yet: kept, it would
  // pose the source's sprite with another sprite's skeleton.
  DropSkeleton(this);
  if (const auto copy = Graphics().world.skeletonCopy; src->skeleton && copy) skeleton = copy(src->skeleton, this);
  image_index = src->image_index;
  image_speed = src->image_speed;
  image_xscale = src->image_xscale;
  image_yscale = src->image_yscale;
  image_angle = src->image_angle;
  image_alpha = src->image_alpha;
  image_blend = src->image_blend;
  mask_index = src->mask_index;
  depth = src->depth;
  preciseCollision = src->preciseCollision;
  x = src->x;
  y = src->y;
  xstart = src->xstart;
  ystart = src->ystart;
  xprevious = src->xprevious;
  yprevious = src->yprevious;
  direction = src->direction;
  speed = src->speed;
  friction = src->friction;
  gravity_direction = src->gravity_direction;
  gravity = src->gravity;
  hspeed = src->hspeed;
  vspeed = src->vspeed;
  bboxDirty = src->bboxDirty;
  bbox_left = src->bbox_left;
  bbox_top = src->bbox_top;
  bbox_right = src->bbox_right;
  bbox_bottom = src->bbox_bottom;
  visible = src->visible;
  solid = src->solid;
  persistent = src->persistent;
  object_index = src->object_index;
  object = src->object;
  if (object && addToObjectLists) object->AddInstance(this);
  for (int32_t i = 0; i < kAlarmCount; ++i) alarms[i] = src->alarms[i];
  if (CVariableList* named = src->NamedVarsIfAny()) {
    NamedVars()->CopyFrom(*named);
  } else if (CVariableList* mine = NamedVarsIfAny()) {
    mine->Clear();
  }
  CopySlotsFrom(src);
  pendingRemoval = src->pendingRemoval;
  if (pendingRemoval) Instance_NoteRemovalPending();
  deactivated = src->deactivated;
  path_index = src->path_index;
  path_position = src->path_position;
  path_positionprevious = src->path_positionprevious;
  path_speed = src->path_speed;
  path_scale = src->path_scale;
  path_orientation = src->path_orientation;
  path_endaction = src->path_endaction;
  timeline_index = src->timeline_index;
  timelinePositionPrevious = src->timelinePositionPrevious;
  timeline_position = src->timeline_position;
  timeline_speed = src->timeline_speed;
  timeline_running = src->timeline_running;
  timeline_loop = src->timeline_loop;
  wasOutsideRoom = src->wasOutsideRoom;
  creationCode = src->creationCode;
  NoteMotion();
}

void CInstance::RestoreSlots(const RValue* values, int32_t count) {
  if (count != GameSlotCount()) g_Console.debug->Output("%s", kSlotCountMismatchWarning);
  AssignSlots(values, count);
}

// ---------------------------------------------------------------------------
// Removal

bool Instance_MotionPossible() { return g_WorldGame.motionPossible; }
void Instance_NoteMotionPossible() { g_WorldGame.motionPossible = true; }
void Instance_ClearMotionPossible() { g_WorldGame.motionPossible = false; }

bool Instance_RemovalPending() { return g_WorldGame.removalPending; }
void Instance_NoteRemovalPending() { g_WorldGame.removalPending = true; }
void Instance_ClearRemovalPending() { g_WorldGame.removalPending = false; }

void CInstance::MarkForRemoval() {
  pendingRemoval = 1;
  g_WorldGame.removalPending = true;
}

// ---------------------------------------------------------------------------
// Motion

void CInstance::SetImageXScale(float v) {
  if (Changes(image_xscale, v)) {
    image_xscale = v;
    bboxDirty = 1;
  }
}

void CInstance::SetImageYScale(float v) {
  if (Changes(image_yscale, v)) {
    image_yscale = v;
    bboxDirty = 1;
  }
}

void CInstance::SetImageAngle(float v) {
  if (Changes(image_angle, v)) {
    image_angle = v;
    bboxDirty = 1;
  }
}

void CInstance::SetSpeed(float v) {
  if (Changes(speed, v)) {
    speed = v;
    ComputeHVSpeed();
  }
}

namespace {

// One wrapping step: w - 360 computed in double and rounded to single.
float StepDown360(float w) { return static_cast<float>(static_cast<double>(w) - 360.0); }

// While w > bound, w steps down by 360 in single precision, as a loop of
// StepDown360 would. Large values step by the rounded amount their precision
// allows (352, 384, 512, ... rather than 360), so the result differs from an
// exact remainder; the loop is run in bounded time by jumping over the run of
// equal steps inside each power-of-two range: once two steps in a row start
// and end inside one range and are equal, every further step that stays
// inside it is too. Answers false when a step no longer moves the value (from
// just above 2^33 up, and for an infinite value), where the loop would never
// end.
bool StepDownWhileAbove(float& w, float bound) {
  const auto rangeOf = [](float value) {
    int exponent = 0;
    std::frexp(value, &exponent);
    return exponent;
  };
  double lastStep = -1;
  int lastRange = 0;
  int range = rangeOf(w);
  while (w > bound) {
    const float n = StepDown360(w);
    if (n == w) return false;
    const double step = static_cast<double>(w) - n;
    const int nextRange = rangeOf(n);
    const bool repeated = step == lastStep && lastRange == range && range == nextRange;
    lastStep = step;
    lastRange = range;
    range = nextRange;
    w = n;
    if (!repeated) continue;
    // w lies in [2^(range-1), 2^range); stop two steps short of the range's
    // floor (or the bound) and step from there one at a time again.
    const double floor = std::max(std::ldexp(1.0, range - 1), static_cast<double>(bound));
    const double room = (static_cast<double>(w) - floor) / step;
    if (room > 3) w = static_cast<float>(static_cast<double>(w) - (std::floor(room) - 2) * step);
  }
  return true;
}

}  // namespace

void CInstance::SetDirection(float v) {
  // While v < 0 add 360; while v > 360 subtract 360 (each step in double,
  // rounded to single); then the remainder by 360, so 360 becomes 0. Where
  // stepping would never end (a step no longer moves the value), the value is
  // wrapped exactly instead.
  float w = v;
  bool ended = true;
  if (w < 0) {
    float magnitude = -w;
    ended = StepDownWhileAbove(magnitude, 0);
    w = magnitude == 0 ? 0.0f : -magnitude;  // -360 + 360 is +0
  }
  if (ended) ended = StepDownWhileAbove(w, 360);
  if (!ended) {
    w = static_cast<float>(std::fmod(static_cast<double>(v), 360.0));
    if (w < 0) w = static_cast<float>(static_cast<double>(w) + 360.0);
  }
  direction = static_cast<float>(std::fmod(static_cast<double>(w), 360.0));
  ComputeHVSpeed();
}

void CInstance::ChangeHspeed(float v) {
  if (Changes(hspeed, v)) {
    hspeed = v;
    ComputeSpeedDirection();
    NoteMotion();
  }
}

void CInstance::ChangeVspeed(float v) {
  if (Changes(vspeed, v)) {
    vspeed = v;
    ComputeSpeedDirection();
    NoteMotion();
  }
}

void CInstance::AddMotion(float dir, float amount) {
  float a = static_cast<float>(static_cast<double>(dir) * kPi / 180.0);
  float c = Num_CosF(a);
  float s = Num_SinF(a);
  hspeed = static_cast<float>(static_cast<double>(hspeed) + static_cast<double>(c) * amount);
  vspeed = static_cast<float>(static_cast<double>(vspeed) - static_cast<double>(s) * amount);
  ComputeSpeedDirection();
  NoteMotion();
}

void CInstance::ComputeHVSpeed() {
  // The angle is rounded to single precision; its cosine and sine are not:
  // each product is rounded once, when it is stored (unlike AddMotion).
  float a = static_cast<float>(static_cast<double>(direction) * kPi / 180.0);
  hspeed = Snap(static_cast<float>(std::cos(static_cast<double>(a)) * speed));
  vspeed = Snap(static_cast<float>(-std::sin(static_cast<double>(a)) * speed));
  bboxDirty = 1;
  NoteMotion();
}

void CInstance::ComputeSpeedDirection() {
  if (hspeed == 0) {
    direction = vspeed > 0 ? 270.0f : vspeed < 0 ? 90.0f : 0.0f;
  } else {
    float d = static_cast<float>(std::atan2(static_cast<double>(vspeed), static_cast<double>(hspeed)) * 180.0 / kPi);
    direction = d > 0 ? static_cast<float>(360.0 - d) : -d;
  }
  direction = static_cast<float>(std::fmod(static_cast<double>(Snap(direction)), 360.0));
  float sum = static_cast<float>(static_cast<double>(vspeed) * vspeed + static_cast<double>(hspeed) * hspeed);
  speed = Snap(static_cast<float>(std::sqrt(static_cast<double>(sum))));
  bboxDirty = 1;
}

void CInstance::ApplyFrictionGravity() {
  if (friction != 0) {
    float n = speed > 0 ? speed - friction : speed + friction;
    if ((speed > 0 && n < 0) || (speed < 0 && n > 0)) {
      speed = 0;
      ComputeHVSpeed();
    } else if (speed != 0 && n != speed) {
      speed = n;
      ComputeHVSpeed();
    }
  }
  if (gravity != 0) AddMotion(gravity_direction, gravity);
}

// ---------------------------------------------------------------------------
// Bounding box

void CInstance::ComputeBoundingBox() {
  ProfileSection section(kProfileRunner, kSectionComputeBoundingBox);
  const SpriteFacts* s = mask_index >= 0 ? Sprite_Facts(mask_index) : Sprite_Facts(sprite_index);
  if (!s) {
    bbox_left = bbox_right = Num_TruncToInt32(x);
    bbox_top = bbox_bottom = Num_TruncToInt32(y);
    preciseCollision = 0;
    bboxDirty = 0;
    return;
  }
  const double xo = s->xOrigin, yo = s->yOrigin;
  if (image_angle == 0) {
    const double w = s->bboxRight - s->bboxLeft + 1;
    const double h = s->bboxBottom - s->bboxTop + 1;
    int32_t l = Num_RoundToInt32((s->bboxLeft - xo) * image_xscale + x);
    int32_t r = Num_RoundToInt32(w * image_xscale + l);
    if (l > r) std::swap(l, r);
    int32_t t = Num_RoundToInt32((s->bboxTop - yo) * image_yscale + y);
    int32_t b = Num_RoundToInt32(h * image_yscale + t);
    if (t > b) std::swap(t, b);
    bbox_left = l;
    bbox_right = r - 1;
    bbox_top = t;
    bbox_bottom = b - 1;
  } else {
    const float x1 = static_cast<float>((std::min(s->bboxLeft, s->bboxRight) - xo) * image_xscale);
    const float x2 = static_cast<float>((std::max(s->bboxLeft, s->bboxRight) - xo + 1) * image_xscale);
    const float y1 = static_cast<float>((std::min(s->bboxTop, s->bboxBottom) - yo) * image_yscale);
    const float y2 = static_cast<float>((std::max(s->bboxTop, s->bboxBottom) - yo + 1) * image_yscale);
    const float a = static_cast<float>(static_cast<double>(image_angle) * kPi / 180.0);
    const float c = Num_CosF(a), sn = Num_SinF(a);
    const float cx1 = c * x1, cx2 = c * x2, sy1 = sn * y1, sy2 = sn * y2;
    const float cy1 = c * y1, cy2 = c * y2, sx1 = sn * x1, sx2 = sn * x2;
    bbox_left = Num_RoundToInt32(static_cast<double>(x) + std::min(cx1, cx2) + std::min(sy1, sy2));
    bbox_right = Num_RoundToInt32(static_cast<double>(x) + std::max(cx1, cx2) + std::max(sy1, sy2)) - 1;
    bbox_top = Num_RoundToInt32(static_cast<double>(y) + std::min(cy1, cy2) - std::max(sx1, sx2));
    bbox_bottom = Num_RoundToInt32(static_cast<double>(y) + std::max(cy1, cy2) - std::min(sx1, sx2)) - 1;
  }
  preciseCollision = s->precise;
  bboxDirty = 0;
}

// ---------------------------------------------------------------------------
// Ids and the id map

CHashMap<CInstance>& InstanceIdMap() {
  if (!g_WorldGame.idMap) g_WorldGame.idMap = new CHashMap<CInstance>(kIdMapBuckets);
  return *g_WorldGame.idMap;
}

// Negative numbers are selectors (self, other, all, noone), never ids.
CInstance* Instance_Find(int32_t id) { return id < 0 ? nullptr : InstanceIdMap().Find(static_cast<uint32_t>(id)); }

void Instance_MapInsert(CInstance* instance) { InstanceIdMap().Insert(static_cast<uint32_t>(instance->id), instance); }

void Instance_MapRemove(CInstance* instance) { InstanceIdMap().Remove(static_cast<uint32_t>(instance->id), instance); }

void Instance_DeleteAll() {
  if (!g_WorldGame.idMap) return;
  std::vector<CInstance*> all;
  for (const auto& node : *g_WorldGame.idMap) all.push_back(node.value);
  g_WorldGame.idMap->Clear(0);
  for (CInstance* i : all) delete i;
  delete g_WorldGame.idMap;
  g_WorldGame.idMap = nullptr;
}

bool Instance_AnyBoundTo(const CObject* object) {
  // Every instance is in the object table from its construction to its deletion.
  for (int32_t k = 0, n = ObjectTable_Capacity(); k < n; ++k) {
    VXObjectBase* o = ObjectTable_Get(k);
    if (!o || o->kind != kObjectKindInstance) continue;
    const auto* i = static_cast<const CInstance*>(o);
    if (i->object == object || i->previousObject == object) return true;
  }
  return false;
}

void Instance_SetSlotCount(int32_t count) {
  g_WorldGame.slotCount = count > 0 ? count : 0;
  g_WorldGame.slotLayouts.clear();
}
int32_t Instance_SlotCount() { return g_WorldGame.slotCount; }

// ---------------------------------------------------------------------------
// Depth-ordered lists

namespace {

bool OrderCurrent(const InstanceChain* list) { return list->orderVersion == list->version; }

// After a change the order followed: it stays current.
void Changed(InstanceChain* list, bool orderFollowed) {
  const bool current = OrderCurrent(list);
  ++list->version;
  if (current && orderFollowed) list->orderVersion = list->version;
}

}  // namespace

void RoomList_InsertByDepth(InstanceChain* list, CInstance* instance) {
  const float d = instance->depth;
  CInstance* before = nullptr;
  std::vector<CInstance*>& order = list->order;
  const bool current = OrderCurrent(list);
  size_t at = current ? order.size() : 0;
  // The newcomer goes before the first instance, from the head, whose sorted
  // depth is greater than its depth, or at the tail when there is none. While
  // the chain is sorted the tail is its deepest member, so a newcomer at least
  // as deep as the tail goes at the tail, and otherwise its place is found by
  // halving the order. Once a depth that is not a number (which compares
  // greater than nothing) or an appended member has broken the order, only
  // the walk from the head finds the place.
  const bool sorted = !list->outOfOrder;
  if (!list->tail || (sorted && !(list->tail->sortedDepth > d))) {
    before = nullptr;
  } else if (current && sorted) {
    at = static_cast<size_t>(std::upper_bound(order.begin(), order.end(), d,
                                              [](float v, const CInstance* i) { return v < i->sortedDepth; }) -
                             order.begin());
    before = order[at];  // the tail is deeper, so there is one
  } else if (current) {
    at = 0;
    while (at < order.size() && !(order[at]->sortedDepth > d)) ++at;
    before = at < order.size() ? order[at] : nullptr;
  } else {
    before = list->head;
    while (before && !(before->sortedDepth > d)) before = before->next;
  }
  if (before) {
    instance->next = before;
    instance->prev = before->prev;
    if (before->prev) {
      before->prev->next = instance;
    } else {
      list->head = instance;
    }
    before->prev = instance;
  } else {
    instance->next = nullptr;
    instance->prev = list->tail;
    if (list->tail) {
      list->tail->next = instance;
    } else {
      list->head = instance;
    }
    list->tail = instance;
  }
  instance->sortedDepth = d;
  instance->roomList = list;
  if (std::isnan(d)) list->outOfOrder = true;
  ++list->count;
  if (current) order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), instance);
  Changed(list, current);
}

void RoomList_Append(InstanceChain* list, CInstance* instance) {
  instance->next = nullptr;
  instance->prev = list->tail;
  if (list->tail) {
    list->tail->next = instance;
  } else {
    list->head = instance;
  }
  list->tail = instance;
  instance->roomList = list;
  list->outOfOrder = true;
  ++list->count;
  const bool current = OrderCurrent(list);
  if (current) list->order.push_back(instance);
  Changed(list, current);
}

void RoomList_Remove(InstanceChain* list, CInstance* instance) {
  if (instance->roomList != list) return;  // not in this list
  if (instance->prev) {
    instance->prev->next = instance->next;
  } else {
    list->head = instance->next;
  }
  if (instance->next) {
    instance->next->prev = instance->prev;
  } else {
    list->tail = instance->prev;
  }
  instance->next = instance->prev = nullptr;
  instance->roomList = nullptr;
  --list->count;
  // Its place in the order: among those of its sorted depth while the chain
  // is sorted, anywhere otherwise.
  bool followed = false;
  if (OrderCurrent(list)) {
    std::vector<CInstance*>& order = list->order;
    auto first = order.begin(), last = order.end();
    if (!list->outOfOrder) {
      const float d = instance->sortedDepth;
      first = std::lower_bound(first, last, d, [](const CInstance* i, float v) { return i->sortedDepth < v; });
      last = std::upper_bound(first, last, d, [](float v, const CInstance* i) { return v < i->sortedDepth; });
    }
    const auto it = std::find(first, last, instance);
    followed = it != last;
    if (followed) order.erase(it);
  }
  if (list->count == 0) list->outOfOrder = false;
  Changed(list, followed);
}

const std::vector<CInstance*>& RoomList_Order(InstanceChain* list) {
  if (!OrderCurrent(list)) {
    list->order.clear();
    for (CInstance* i = list->head; i; i = i->next) list->order.push_back(i);
    list->orderVersion = list->version;
  }
  return list->order;
}

void CInstance::CreatePhysicsBody() {
  if (PhysicsServices().createBody) PhysicsServices().createBody(this);
}

void CInstance::RecreatePhysicsBody() {
  if (PhysicsServices().recreateBody) PhysicsServices().recreateBody(this);
}
