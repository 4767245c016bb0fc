#include "runner/world/frame.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>

#include "runner/core/console.h"
#include "runner/core/interpreter.h"
#include "runner/core/memory.h"
#include "runner/core/numeric.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/net/async_requests.h"
#include "runner/net/socket_table.h"
#include "runner/input/gamepad.h"
#include "runner/input/io.h"
#include "runner/gfx/window.h"
#include "runner/input/joystick.h"
#include "runner/shell/profiler.h"
#include "runner/shell/window.h"
#include "runner/shell/services/audio.h"
#include "runner/shell/services/physics.h"
#include "runner/core/graphics_interface.h"
#include "runner/shell/services/integrations.h"
#include "runner/shell/run_state.h"
#include "runner/shell/timing.h"
#include "runner/world/collision.h"
#include "runner/world/draw_services.h"
#include "runner/world/event_runner.h"
#include "runner/world/game.h"
#include "runner/world/game_save.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/path.h"
#include "runner/world/room.h"
#include "runner/world/timeline.h"
#include "runner/world/world_lifetime.h"


namespace {

inline bool Skip(const CInstance* i, uint64_t c) { return i->pendingRemoval || i->deactivated || i->stepStamp > c; }

// Visits the instances of an object's own list in order, as a walk along
// the links that takes each next link before the visit: from the list's
// array while the list stays as it was, along the links from the next one
// taken once a visit changed it. The instances of a large room lie far apart
// in memory: each visit starts loading the instance kPrefetchAhead places on
// and the values that the one half as far on keeps, so that no visit waits
// for them.
template <class Visit>
void ForEachOwn(InstanceList& list, Visit visit) {
  const std::vector<InstanceList::Member>& order = InstanceList_Order(&list);
  const uint64_t version = list.version;
  const size_t n = order.size();
  for (size_t k = 0; k < n; ++k) {
    // The kept values are found through their instance, loaded by then.
    constexpr size_t ahead = CInstance::kPrefetchAhead;
    if (k + ahead / 2 < n) __builtin_prefetch(order[k + ahead / 2].instance->held);
    if (k + ahead < n) order[k + ahead].instance->PrefetchPassFields();
    InstanceNode* next = k + 1 < n ? order[k + 1].node : nullptr;
    visit(order[k].instance);
    if (list.version != version) {
      while (next) {
        InstanceNode* after = next->next;
        visit(next->instance);
        next = after;
      }
      return;
    }
  }
}

// Visits the entries of a list kept in increasing order (by `less`) that a
// visit may rebuild: the per-event object lists and the collision pairs are
// made anew whenever a handler changes objects or parents (object_set_parent,
// object_add, object_delete, object_event_clear). The entries are read by
// position while the lists' version stays; once a visit moved it, the walk
// goes on in the rebuilt list from the first entry after the one it visited,
// so that none is visited twice or passed over for a shift of the list, and
// one that came in after the visited one is visited too.
template <class T, class Less, class Visit>
void WalkRebuiltList(const std::vector<T>& list, Less less, Visit visit) {
  uint64_t version = Object_ListsVersion();
  for (size_t k = 0; k < list.size();) {
    const T entry = list[k];
    visit(entry);
    if (Object_ListsVersion() == version) {
      ++k;
    } else {
      version = Object_ListsVersion();
      k = static_cast<size_t>(std::upper_bound(list.begin(), list.end(), entry, less) - list.begin());
    }
  }
}

// The existing objects of the per-event object list of (type, subtype), in
// index order, as the list stands when each is reached.
template <class Visit>
void ForEachListed(int32_t type, int32_t subtype, Visit visit) {
  WalkRebuiltList(Object_EventList(type, subtype), std::less<int32_t>(), [&visit](int32_t objectIndex) {
    if (CObject* o = Object_Find(objectIndex)) visit(o);
  });
}

// One dispatch pass over (type, subtype) with its own counter reading, over
// the instances of the objects that have the event; `accept` filters the
// instances further. Asynchronous events run even while a room change is
// pending (`guarded` false); every other pass leaves that to the room-change
// rule.
template <class Accept>
void Pass(int32_t type, int32_t subtype, Accept accept, bool guarded = true) {
  const uint64_t c = g_WorldGame.frame.stepCounter++;
  ForEachListed(type, subtype, [&](CObject* o) {
    ObjectEventRunner run(o, type, subtype);
    ForEachOwn(o->ownInstances, [&](CInstance* i) {
      if (Skip(i, c) || !accept(i)) return;
      // The room-change rule is asked only while a change is pending.
      if (!guarded || g_Run.newRoom == kNewRoomNone || Event_AllowedDuringRoomChange(i, type)) run.Run(i, i);
    });
  });
}

// A filter that takes every instance, as a type the pass inlines.
struct AlwaysFilter {
  bool operator()(CInstance*) const { return true; }
};
constexpr AlwaysFilter Always;

// Visits the current room's active instances in list order, as a walk along
// the links that takes each next link before the visit: from the chain's
// array while the chain stays as it was, along the links from the next one
// taken once a visit changed it. Each visit starts loading the instance
// kPrefetchAhead places on.
template <class Visit>
void ForEachActive(Visit visit) {
  InstanceChain& chain = g_WorldGame.room->active;
  const std::vector<CInstance*>& order = RoomList_Order(&chain);
  const uint64_t version = chain.version;
  const size_t n = order.size();
  for (size_t k = 0; k < n; ++k) {
    if (k + CInstance::kPrefetchAhead < n) order[k + CInstance::kPrefetchAhead]->PrefetchPassFields();
    CInstance* i = order[k];
    CInstance* next = k + 1 < n ? order[k + 1] : nullptr;
    visit(i);
    if (chain.version != version) {
      while (next) {
        CInstance* after = next->next;
        visit(next);
        next = after;
      }
      return;
    }
  }
}

}  // namespace

MouseRoom Frame_MouseRoom() {
  MouseRoom out;
  const CRoom* room = g_WorldGame.room;
  if (!room) return out;
  out.present = true;
  out.width = room->width;
  out.height = room->height;
  for (int i = 0; i < kRoomSlotCount; ++i)
    if (room->views[i]->visible) out.visibleViews |= 1u << i;
  return out;
}

void Frame_MouseRoomPosition(float* x, float* y) {
  int32_t rx = 0, ry = 0;
  Window_GetDeviceMouseRoom(0, Frame_MouseRoom(), &rx, &ry);
  *x = static_cast<float>(rx);
  *y = static_cast<float>(ry);
}

// ---------------------------------------------------------------------------
// Deferred changes

void Pending_QueueObjectChange(CInstance* i) {
  if (i->queuedObjectChange) return;
  i->queuedObjectChange = 1;
  g_WorldGame.objectChanges.push_back(i);
}

void Pending_QueueDepthChange(CInstance* i) {
  if (i->queuedDepthChange) return;
  i->queuedDepthChange = 1;
  g_WorldGame.depthChanges.push_back(i);
}

void Pending_QueueActivation(CInstance* i) { g_WorldGame.activations.push_back(i); }

void Pending_Forget(CInstance* i) {
  if (i->queuedObjectChange) std::erase(g_WorldGame.objectChanges, i);
  if (i->queuedDepthChange) std::erase(g_WorldGame.depthChanges, i);
  std::erase(g_WorldGame.activations, i);
  i->queuedObjectChange = i->queuedDepthChange = 0;
}

int32_t Pending_DepthChangeCount() { return static_cast<int32_t>(g_WorldGame.depthChanges.size()); }
int32_t Pending_ObjectChangeCount() { return static_cast<int32_t>(g_WorldGame.objectChanges.size()); }
int32_t Pending_ActivationCount() { return static_cast<int32_t>(g_WorldGame.activations.size()); }
void Pending_ClearActivations() { g_WorldGame.activations.clear(); }
const std::vector<CInstance*>& Pending_ObjectChanges() { return g_WorldGame.objectChanges; }
const std::vector<CInstance*>& Pending_Activations() { return g_WorldGame.activations; }

void ResetPendingLists() {
  for (CInstance* i : g_WorldGame.objectChanges) i->queuedObjectChange = 0;
  for (CInstance* i : g_WorldGame.depthChanges) i->queuedDepthChange = 0;
  g_WorldGame.objectChanges.clear();
  g_WorldGame.depthChanges.clear();
}

void ApplyPendingDepthChanges() {
  if (g_WorldGame.depthChanges.empty()) return;
  if (g_WorldGame.room) {
    // Only instances standing in the active list move; one whose flag says
    // active but that still waits in the deactivated list is left to the
    // activation pass.
    InstanceChain* active = &g_WorldGame.room->active;
    std::vector<CInstance*> moved;
    for (CInstance* i : g_WorldGame.depthChanges) {
      if (!i->deactivated && i->roomList == active) {
        RoomList_Remove(active, i);
        moved.push_back(i);
      }
    }
    for (CInstance* i : moved) RoomList_InsertByDepth(active, i);
  }
  for (CInstance* i : g_WorldGame.depthChanges) i->queuedDepthChange = 0;
  g_WorldGame.depthChanges.clear();
}

void UpdateActiveLists() {
  ProfileSection section(kProfileRunner, kSectionUpdateActiveLists);
  if (!g_WorldGame.objectChanges.empty()) {
    // Applying may queue nothing new, but take the queue first all the same.
    std::vector<CInstance*> changes;
    changes.swap(g_WorldGame.objectChanges);
    for (CInstance* i : changes) {
      i->queuedObjectChange = 0;
      i->ApplyObjectChange();
      if (!i->deactivated) Pending_QueueDepthChange(i);
    }
  }
  ApplyPendingDepthChanges();
  if (!g_WorldGame.activations.empty()) {
    if (g_WorldGame.room) g_WorldGame.room->UpdateActivation();
    g_WorldGame.activations.clear();
  }
}

// ---------------------------------------------------------------------------
// Stages

void DispatchEventPass(int32_t type, int32_t subtype) { Pass(type, subtype, Always); }

void HandleStep(int32_t subtype) {
  ProfileSection section(kProfileRunner, kSectionHandleStep);
  Pass(kEventStep, subtype, Always);
}

void HandleAlarm() {
  ProfileSection section(kProfileRunner, kSectionHandleAlarm);
  const uint64_t c = g_WorldGame.frame.stepCounter++;
  for (int32_t a = 0; a < kAlarmCount; ++a) {
    ForEachListed(kEventAlarm, a, [&](CObject* o) {
      ObjectEventRunner run(o, kEventAlarm, a);
      ForEachOwn(o->ownInstances, [&](CInstance* i) {
        if (!Skip(i, c) && i->alarms[a] >= 0) {
          if (--i->alarms[a] == 0 && Event_AllowedDuringRoomChange(i, kEventAlarm)) run.Run(i, i);
        }
      });
    });
  }
}

void DispatchKeyboardEvent(int32_t subtype) { Pass(kEventKeyboard, subtype, Always); }
void DispatchKeyPressEvent(int32_t subtype) { Pass(kEventKeyPress, subtype, Always); }
void DispatchKeyReleaseEvent(int32_t subtype) { Pass(kEventKeyRelease, subtype, Always); }

void HandleKeyboard() {
  bool anyActive = false, anyPressed = false, anyReleased = false;
  for (int32_t k = 8; k <= 255; ++k) {
    const bool pressed = IO_KeyPressed(k);
    if (IO_KeyDown(k) || pressed) {
      anyActive = true;
      DispatchKeyboardEvent(k);
    }
    if (pressed) {
      anyPressed = true;
      DispatchKeyPressEvent(k);
    }
    if (IO_KeyReleased(k)) {
      anyReleased = true;
      DispatchKeyReleaseEvent(k);
    }
  }
  DispatchKeyboardEvent(anyActive ? 1 : 0);
  DispatchKeyPressEvent(anyPressed ? 1 : 0);
  DispatchKeyReleaseEvent(anyReleased ? 1 : 0);
}

void DispatchJoystickEvent(int32_t subtype) { Pass(kEventMouse, subtype, Always); }

void DispatchMouseEvent(int32_t subtype) { Pass(kEventMouse, subtype, Always); }

void DispatchMouseEventUnderCursor(int32_t subtype) {
  Pass(kEventMouse, subtype,
       [](CInstance* i) { return Instance_CollisionPoint(i, g_WorldGame.mouseX, g_WorldGame.mouseY, true); });
}

void HandleMouseEnterLeave() {
  uint64_t c = g_WorldGame.frame.stepCounter++;
  for (int32_t sub : {10, 11}) {
    for (int32_t objectIndex : Object_EventList(kEventMouse, sub)) {
      CObject* o = Object_Find(objectIndex);
      if (!o) continue;
      for (InstanceNode* n = o->ownInstances.head; n; n = n->next) {
        CInstance* i = n->instance;
        if (i->pendingRemoval || i->deactivated || i->stepStamp >= c) continue;
        i->stepStamp = c;
        uint32_t now = Instance_CollisionPoint(i, g_WorldGame.mouseX, g_WorldGame.mouseY, true) ? 1u : 2u;
        i->mouseState = now + 4u * (now ^ (i->mouseState & 3u));
      }
    }
  }
  Pass(kEventMouse, 10, [](CInstance* i) { return (i->mouseState & 4u) && (i->mouseState & 1u); });
  Pass(kEventMouse, 11, [](CInstance* i) { return (i->mouseState & 8u) && (i->mouseState & 2u); });
}

void HandleMouse() {
  ProfileSection section(kProfileRunner, kSectionHandleMouse);
  Frame_MouseRoomPosition(&g_WorldGame.mouseX, &g_WorldGame.mouseY);
  bool anyButton = false;
  for (int b = 1; b <= 3; ++b) {
    if (IO_ButtonDown(b, 0) || IO_ButtonPressed(b, 0)) {
      anyButton = true;
      DispatchMouseEventUnderCursor(b - 1);
      DispatchMouseEvent(49 + b);
    }
  }
  if (!anyButton) DispatchMouseEventUnderCursor(3);
  for (int b = 1; b <= 3; ++b) {
    if (IO_ButtonPressed(b, 0)) {
      DispatchMouseEventUnderCursor(b + 3);
      DispatchMouseEvent(12);
      DispatchMouseEvent(52 + b);
    }
  }
  for (int b = 1; b <= 3; ++b) {
    if (IO_ButtonReleased(b, 0)) {
      DispatchMouseEventUnderCursor(b + 6);
      DispatchMouseEvent(13);
      DispatchMouseEvent(55 + b);
    }
  }
  HandleMouseEnterLeave();
  if (IO_WheelUp(0)) DispatchMouseEvent(60);
  if (IO_WheelDown(0)) DispatchMouseEvent(61);
}

namespace {

bool OutsideRect(CInstance* i, float l, float t, float r, float b) {
  if (!i->HasShape()) return i->x < l || i->x > r || i->y < t || i->y > b;
  i->UpdateBoundingBox();
  return !(i->bbox_right >= l && i->bbox_left <= r && i->bbox_bottom >= t && i->bbox_top <= b);
}

bool CrossesRect(CInstance* i, float l, float t, float r, float b) {
  if (!i->HasShape()) return i->x < l || i->x > r || i->y < t || i->y > b;
  i->UpdateBoundingBox();
  return !(i->bbox_left >= l && i->bbox_right <= r && i->bbox_top >= t && i->bbox_bottom <= b);
}

// One pass over all eight views with a single counter reading.
void ViewPasses(int32_t base, bool (*test)(CInstance*, float, float, float, float)) {
  const uint64_t c = g_WorldGame.frame.stepCounter++;
  if (!g_WorldGame.room->viewsEnabled) return;
  for (int32_t v = 0; v < kRoomSlotCount; ++v) {
    const RoomView& view = *g_WorldGame.room->views[v];
    if (!view.visible) continue;
    const float l = static_cast<float>(Num_RoundHalfEven(view.xview));
    const float t = static_cast<float>(Num_RoundHalfEven(view.yview));
    const float r = static_cast<float>(Num_RoundHalfEven(static_cast<double>(view.xview) + view.wview));
    const float b = static_cast<float>(Num_RoundHalfEven(static_cast<double>(view.yview) + view.hview));
    ForEachListed(kEventOther, base + v, [&](CObject* o) {
      for (InstanceNode* n = o->ownInstances.head; n;) {
        InstanceNode* next = n->next;
        CInstance* i = n->instance;
        if (!Skip(i, c) && test(i, l, t, r, b)) PerformEventOnInstance(i, i, kEventOther, base + v);
        n = next;
      }
    });
  }
}

}  // namespace

void HandleOther() {
  ProfileSection section(kProfileRunner, kSectionHandleOther);
  if (!g_WorldGame.room) return;
  const float w = static_cast<float>(g_WorldGame.room->width), h = static_cast<float>(g_WorldGame.room->height);
  {
    const uint64_t c = g_WorldGame.frame.stepCounter++;
    ForEachListed(kEventOther, kOtherOutsideRoom, [&](CObject* o) {
      for (InstanceNode* n = o->ownInstances.head; n;) {
        InstanceNode* next = n->next;
        CInstance* i = n->instance;
        if (!Skip(i, c)) {
          if (OutsideRect(i, 0, 0, w, h)) {
            if (!i->wasOutsideRoom) PerformEventOnInstance(i, i, kEventOther, kOtherOutsideRoom);
            i->wasOutsideRoom = 1;
          } else {
            i->wasOutsideRoom = 0;
          }
        }
        n = next;
      }
    });
  }
  Pass(kEventOther, kOtherBoundary, [w, h](CInstance* i) { return CrossesRect(i, 0, 0, w, h); });
  ViewPasses(kOtherOutsideView0, OutsideRect);
  ViewPasses(kOtherBoundaryView0, CrossesRect);
}

namespace {

// Runs the moments of timeline `index` that are due in this timeline step of
// the instance: ascending from `low` (inclusive) while below `high`, or
// descending from `high` (inclusive) while above `low`. A moment may change
// or delete its timeline: the timeline is found again after each one and the
// step goes on with the first moment past the one that ran, so a moment
// removed before its turn does not run and one added ahead of it does. The
// bounds are doubles so that every moment time compares exactly (a float
// holds integers only up to 2^24).
void RunDueMoments(CInstance* i, int32_t index, double low, double high, bool descending) {
  bool started = false;
  int32_t last = 0;  // the time of the moment that ran last
  for (;;) {
    const CTimeline* t = Timeline_Find(index);
    if (!t) return;
    const std::vector<TimelineMoment>& m = t->moments;
    // The moments are in increasing order of time, so each test below holds
    // for a leading run of them: `first` finds where that run ends.
    const auto first = [&m](auto test) { return std::partition_point(m.begin(), m.end(), test); };
    std::vector<TimelineMoment>::const_iterator it;
    if (!descending) {
      it = started ? first([last](const TimelineMoment& x) { return x.time <= last; })
                   : first([low](const TimelineMoment& x) { return !(x.time >= low); });
      if (it == m.end() || !(it->time < high)) return;
    } else {
      it = started ? first([last](const TimelineMoment& x) { return x.time < last; })
                   : first([high](const TimelineMoment& x) { return x.time <= high; });
      if (it == m.begin()) return;
      --it;
      if (!(it->time > low)) return;
    }
    started = true;
    last = it->time;
    PerformTimelineMoment(i, i, index, static_cast<int32_t>(it - m.begin()));
  }
}

}  // namespace

void HandleTimelines() {
  const uint64_t c = g_WorldGame.frame.stepCounter++;
  if (!g_WorldGame.room) return;
  for (CInstance* i = g_WorldGame.room->active.head; i;) {
    CInstance* next = i->next;
    CTimeline* t = Timeline_Find(i->timeline_index);
    if (Skip(i, c) || !i->timeline_running || i->timeline_index < 0 || !t || t->moments.empty()) {
      i = next;
      continue;
    }
    const int32_t timelineIndex = i->timeline_index;
    const float p = i->timeline_position;
    const float s = i->timeline_speed;
    const float q = s != 0 ? static_cast<float>(static_cast<double>(p) + s) : p;
    if (s > 0) {
      RunDueMoments(i, timelineIndex, p, q, false);
    } else if (s < 0) {
      RunDueMoments(i, timelineIndex, q, p, true);
    } else {
      RunDueMoments(i, timelineIndex, i->timelinePositionPrevious, p, false);
    }
    if (i->timeline_position == p) i->timeline_position = q;
    i->timelinePositionPrevious = p;
    // The moments may have emptied or deleted the timeline: then it has no
    // last moment to loop at.
    t = Timeline_Find(timelineIndex);
    if (i->timeline_loop && t && !t->moments.empty()) {
      const float last = static_cast<float>(t->moments.back().time);
      if (s >= 0 && i->timeline_position > last) i->timeline_position = 0;
      if (s < 0 && i->timeline_position < 0) i->timeline_position = last;
    }
    i = next;
  }
}

void DispatchAsyncEvent(int32_t subtype) {
  if (subtype < 60 || subtype > 75 || subtype == 65 || subtype == 66 || subtype == 68) return;
  Pass(kEventOther, subtype, Always, false);
}

void HandleAsync() { HandleAsyncEvents(); }

void RunAsyncEventNow(int32_t subtype, bool skipDuringRoomChange) {
  // The room-change rule is asked of each instance as its turn comes, so a
  // change that one instance's event asks for holds back the rest of the pass.
  Pass(kEventOther, subtype, Always, skipDuringRoomChange);
}

namespace {

void BackToPrevious(CInstance* i) {
  i->SetPosition(i->xprevious, i->yprevious);
  i->path_position = i->path_positionprevious;
}

}  // namespace

void HandleCollision() {
  ProfileSection section(kProfileRunner, kSectionHandleCollision);
  const auto less = [](const CollisionPair& x, const CollisionPair& y) {
    return std::tie(x.first, x.second) < std::tie(y.first, y.second);
  };
  WalkRebuiltList(Object_CollisionPairs(), less, [](const CollisionPair& pair) {
    CObject* A = Object_Find(pair.first);
    CObject* B = Object_Find(pair.second);
    if (!A || !B || !A->ownInstances.head) return;
    const uint64_t c = g_WorldGame.frame.stepCounter++;
    for (InstanceNode* na = A->ownInstances.head; na;) {
      InstanceNode* nextA = na->next;
      CInstance* a = na->instance;
      // a is taken or passed over once, when its turn comes: one that an
      // event of this pair deactivates still meets the rest of B's instances
      // (a destroyed one collides with nothing). Each b is looked at anew.
      if (!Skip(a, c)) {
        for (InstanceNode* nb = B->ownInstances.head; nb;) {
          InstanceNode* nextB = nb->next;
          CInstance* b = nb->instance;
          if (!Skip(b, c) && Collision_Instance(a, b, true)) {
            if (a->solid || b->solid) {
              BackToPrevious(a);
              BackToPrevious(b);
            }
            PerformEventOnInstance(a, b, kEventCollision, b->object_index);
            PerformEventOnInstance(b, a, kEventCollision, a->object_index);
            // The flags are read again: the events may have changed them.
            if (a->solid || b->solid) {
              Instance_FollowPath(a);
              Instance_FollowPath(b);
              a->SetPosition(a->x + a->hspeed, a->y + a->vspeed);
              b->SetPosition(b->x + b->hspeed, b->y + b->vspeed);
              if (Collision_Instance(a, b, true)) {
                BackToPrevious(a);
                BackToPrevious(b);
              }
            }
          }
          nb = nextB;
        }
      }
      na = nextA;
    }
  });
}

bool HandleInstanceMovement(bool anyPath) {
  ProfileSection section(kProfileRunner, kSectionHandleInstanceMovement);
  if (!g_WorldGame.room) return false;
  // A room with a physics world moves its instances by the physics step.
  if (PhysicsServices().motionStage && PhysicsServices().motionStage(anyPath)) return true;
  const uint64_t c = g_WorldGame.frame.stepCounter++;
  // Nothing was set moving since a walk found nothing moving: no walk. The
  // flag is lowered before the walk, so that a write made during it (or an
  // instance still moving) raises it for the next frame.
  if (!Instance_MotionPossible()) return false;
  Instance_ClearMotionPossible();
  // An instance destroyed earlier in the frame stays in the active list until
  // the removal pass, flagged; like every stage this one passes it over, so a
  // destroyed instance is not moved (nor animated, below).
  ForEachActive([c](CInstance* i) {
    if (!i->Live() || !i->Moves()) return;
    Instance_NoteMotionPossible();
    i->ApplyFrictionGravity();
    if (Instance_FollowPath(i) && !(i->stepStamp > c)) PerformEventOnInstance(i, i, kEventOther, kOtherEndOfPath);
    i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
  });
  return false;
}

// ---------------------------------------------------------------------------
// The frame

namespace {

// The frame counts of the instances' sprites in one pass: looked up once for
// a run of instances that show the same sprite, as long as no code ran in
// between, and per instance for a skeleton sprite, whose count follows the
// instance's own animation.
class FrameCounts {
 public:
  int32_t Of(const CInstance* i) {
    if (i->sprite_index != m_sprite || !m_known) {
      const SpriteFacts* facts = Sprite_Facts(i->sprite_index);
      m_sprite = i->sprite_index;
      m_known = true;
      m_perInstance = facts && facts->kind == 2;  // a skeleton
      m_frames = facts ? facts->frameCount : 0;
    }
    return m_perInstance ? i->GetImageNumber() : m_frames;
  }
  void Forget() { m_known = false; }

 private:
  int32_t m_sprite = -1;
  bool m_known = false;
  bool m_perInstance = false;
  int32_t m_frames = 0;
};

// After a stage: apply the deferred changes; true when the frame must end.
bool EndOfStage() {
  UpdateActiveLists();
  return g_Run.newRoom != kNewRoomNone;
}

// A mark of the debug overlay's frame timer, closed when it goes out of scope
// (so a frame that ends early after a stage still closes what it opened).
class OverlayMark {
 public:
  OverlayMark(uint32_t colour, const char* name) {
    if (const auto begin = Graphics().world.timingBegin) {
      begin(colour, name);
      m_open = true;
    }
  }
  ~OverlayMark() { Close(); }
  OverlayMark(const OverlayMark&) = delete;
  OverlayMark& operator=(const OverlayMark&) = delete;
  void Close() {
    if (m_open && Graphics().world.timingEnd) Graphics().world.timingEnd();
    m_open = false;
  }

 private:
  bool m_open = false;
};

}  // namespace

void DoAStep() {
  const int64_t now = Timing_Time();
  g_WorldGame.frame.deltaTime = now - g_WorldGame.lastFrameStart;
  g_WorldGame.lastFrameStart = now;
  if (auto collect = Interpreter().collectGarbage) collect();
  GameLoad_ProcessQueued();
  {
    OverlayMark input(0xFF00FF00u, "IO&Vexo");
    IO_Update();
    IntegrationServices().frameHooks();
  }
  if (g_WorldGame.frame.freezeWhenInactive && g_GfxProcess.windowState.appActive == 0) return;
  OverlayMark update(0xFF0000FFu, "Update");

  bool anyTimeline = false, anyPath = false;
  if (g_WorldGame.room) {
    // The Animation End event is looked for only when some object has one.
    const bool animationEnds = !Object_EventList(kEventOther, kOtherAnimationEnd).empty();
    FrameCounts frames;
    // Every instance of the active list but those destroyed since the last
    // removal pass (flagged, skipped by every stage until removed).
    ForEachActive([&anyTimeline, &anyPath, &frames, animationEnds](CInstance* i) {
      if (!i->Live()) return;
      i->xprevious = i->x;
      i->yprevious = i->y;
      i->path_positionprevious = i->path_position;
      i->image_index = static_cast<float>(static_cast<double>(i->image_index) + i->image_speed);
      const int32_t n = frames.Of(i);
      bool ended = false;
      if (std::trunc(i->image_index) >= n) {
        i->image_index = static_cast<float>(static_cast<double>(i->image_index) - n);
        ended = true;
      } else if (i->image_index < 0) {
        i->image_index = static_cast<float>(static_cast<double>(i->image_index) + n);
        ended = true;
      }
      if (ended && animationEnds) {
        PerformEventOnInstance(i, i, kEventOther, kOtherAnimationEnd);
        frames.Forget();  // the event's code may have changed any sprite
      }
      anyTimeline = anyTimeline || (i->timeline_running && i->timeline_index >= 0);
      anyPath = anyPath || i->path_index >= 0;
    });
  }

  HandleStep(kStepBegin);
  if (EndOfStage()) return;
  Network_Poll();
  IntegrationServices().storeUpdate();
  if (EndOfStage()) return;
  if (anyTimeline) {
    HandleTimelines();
    if (EndOfStage()) return;
  }
  HandleAlarm();
  if (EndOfStage()) return;
  HandleKeyboard();
  if (EndOfStage()) return;
  Joystick_RaiseEvents([](int subtype) { DispatchJoystickEvent(subtype); });
  if (EndOfStage()) return;
  if (g_WorldGame.frame.windowVisible) HandleMouse();
  if (EndOfStage()) return;
  HandleStep(kStepNormal);
  if (EndOfStage()) return;
  const bool physicsRan = HandleInstanceMovement(anyPath);
  if (EndOfStage()) return;
  HandleOther();
  if (EndOfStage()) return;
  HandleAsync();
  if (EndOfStage()) return;
  if (!physicsRan) {
    HandleCollision();
    if (EndOfStage()) return;
  }
  HandleStep(kStepEnd);
  if (EndOfStage()) return;
  if (const auto particles = Graphics().world.updateParticles) particles();
  update.Close();
  OverlayMark draw(0xFF00FFFFu, "Draw");
  if (g_WorldGame.room) g_WorldGame.room->RemoveDestroyed();
  if (g_WorldGame.frame.drawEventsEnabled) {
    ProfileSection section(kProfileRunner, kSectionDrawRoom);
    World_DrawRoom();
    UpdateActiveLists();
  }
  draw.Close();
  OverlayMark scroll(0xFF008080u, "Scroll");
  Room_ScrollBackgrounds();
  UpdateActiveLists();
  ++g_WorldGame.frame.frameCounter;
}

void Frame_ResetClock() { g_WorldGame.lastFrameStart = Timing_Time(); }

void SwitchRoom(int32_t room) {
  EndRoom(false);
  StartRoom(room, false);
}

void LoadQueuedGame() {
  g_Run.newRoom = kNewRoomNone;
  IO_Clear();
  // The file game_load was last given is read again and queued for the next
  // frame; without one there is nothing to read.
  if (!g_WorldGame.loadFileName.empty()) {
    const std::string name = g_WorldGame.loadFileName;
    GameLoad_FromFile(name.c_str());
  }
}


int32_t MainLoopTick() {
  // Every tick opens the profiler frame: one that is not profiled also makes
  // the profiler forget the last frame start, so a pause is not counted as
  // time between frames.
  g_Profiler.FrameBegin();
  MemoryManager::Tick();
  // The profiler's own time in the last frame is not the game's work.
  const int64_t overhead = Profiler_Running() ? static_cast<int64_t>(g_Profiler.lastFrameOverhead()) : 0;
  Pacing_Sleep(g_WorldGame.room != nullptr, g_WorldGame.room ? g_WorldGame.room->speed : 60, overhead);
  if (g_WorldGame.room && g_WorldGame.room->speed < 1) g_WorldGame.room->speed = 1;
  if (!g_Run.running) {
    g_Profiler.FrameEnd();
    return 60;
  }
  Pacing_Advance();
  // The sound tick times itself: under -noaudio it does nothing, not even that.
  AudioServices().tick();
  if (!g_WorldGame.frame.paused) {
    Display_TickCountdown();
    // The device opens the frame's scene in a profiler section of its own, as
    // it closes it and flushes its batch.
    Graphics().life.startFrame();
    // The step's own time (the dump's average step time) and its section.
    g_Profiler.StepBegin();
    DoAStep();
    g_Profiler.StepEnd();
    if (const auto after = Graphics().world.afterDraw) after();
    Graphics().life.endFrame(g_Run.newRoom < 0 && g_WorldGame.frame.drawEventsEnabled);
    // A switch to another game ends this one: the runner starts the other
    // when the main loop has stopped.
    if (Runner_GameRequested()) g_Run.newRoom = kNewRoomQuit;
    switch (g_Run.newRoom) {
      case kNewRoomNone: break;
      // The loop ends at once: this frame's profiler frame is not closed and
      // the debugger is not polled again.
      case kNewRoomEndGame:
      case kNewRoomQuit: g_Run.running = false; return 60;
      case kNewRoomRestart:
        EndGame();
        GamePad_AnnounceAll();
        StartGame();
        break;
      case kNewRoomLoad: LoadQueuedGame(); break;
      default:
        if (g_Run.newRoom >= 0) {
          SwitchRoom(g_Run.newRoom);
        } else {
          // No room has a negative index and no other code exists: drop it.
          g_Console.debug->Output("Ignoring unknown room change code %d\n", g_Run.newRoom);
          g_Run.newRoom = kNewRoomNone;
        }
        break;
    }
  }
  g_Profiler.FrameEnd();
  // The remote debugger is polled at the end of every tick.
  if (Interpreter().debuggerTick) Interpreter().debuggerTick();
  if (!g_WorldGame.room) return 60;
  if (g_WorldGame.room->speed < 1) g_WorldGame.room->speed = 1;
  return g_WorldGame.room->speed;
}
