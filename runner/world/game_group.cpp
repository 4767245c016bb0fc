/*
 * Gives scripts the built-in functions that move instances, test collisions, plan paths, fill
 * grids, copy and activate instances and change rooms, listed in one table that InitGameFunctions
 * registers. The raw routines take the argument array, convert what they need and write the result
 * themselves; the typed ones take converted arguments and return a value. Much of the real work is
 * handed to the command, motion planning and grid routines, with the caller test, selector
 * handling or flag added here. The activation functions share two pieces of process state, the
 * gathered list and the region, which later calls overwrite.
 */
#include "runner/core/function_table.h"
#include "runner/world/game_group.h"
#include "runner/world/game_save.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/hook_audit.h"
#include "runner/core/numeric.h"
#include "runner/shell/error_report.h"
#include "runner/shell/timing.h"
#include "runner/world/collision.h"
#include "runner/world/commands.h"
#include "runner/world/draw_services.h"
#include "runner/world/frame.h"
#include "runner/world/instance.h"
#include "runner/world/mp_grid.h"
#include "runner/world/object.h"
#include "runner/world/path.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"

namespace {

using binder::Bind;
using binder::Other;
using binder::Raw;
using binder::RawForms;
using binder::Self;
using binder::Text;
using binder::Unread;

void SetReal(RValue* r, double v) { *r = MakeReal(v); }
// The raw routines give a truth value as the real 1 or 0, so a script can add or compare it like
// any number.
void SetBool(RValue* r, bool b) { *r = MakeReal(b ? 1.0 : 0.0); }
// The id a query gives for an instance it found, noone for none.
int32_t IdOf(const CInstance* i) { return i ? i->id : kNoone; }

// These readers convert an argument at the moment they are called. A routine written as self &&
// Command_PlaceFree(self, F(args, 0), F(args, 1)) therefore leaves its arguments unread when there
// is no caller.
float F(RValue* args, int i) { return VXGetFloat(args, i); }
int32_t I(RValue* args, int i) { return VXGetInt32(args, i); }
bool B(RValue* args, int i) { return VXGetBool(args, i); }
double D(RValue* args, int i) { return VXGetReal(args, i); }

// place_meeting and position_meeting name the caller and the other instance
// by their ids.
int32_t ResolveSelector(int32_t selector, const CInstance* self, const CInstance* other) {
  // A missing caller or other instance becomes kNoone instead of a null access. Object indices,
  // instance ids and the remaining selectors pass through unchanged.
  if (selector == kSelectSelf) return self ? self->id : kNoone;
  if (selector == kSelectOther) return other ? other->id : kNoone;
  return selector;
}

bool PathOrReport(int32_t path) {
  // The report is not fatal, so the script goes on after it. Callers return at once on false and
  // leave their result unwritten.
  if (Path_Exists(path)) return true;
  Error_Show_Action("Trying to assign to a non-existing path.", false);
  return false;
}


// ---- motion ----

BUILTIN_ROUTINE(F_MoveRandom) {
  if (self) Command_MoveRandom(self, F(args, 0), F(args, 1), 100);
}
BUILTIN_ROUTINE(F_PlaceFree) { SetBool(result, self && Command_PlaceFree(self, F(args, 0), F(args, 1))); }
BUILTIN_ROUTINE(F_PlaceEmpty) { SetBool(result, self && Command_PlaceEmpty(self, F(args, 0), F(args, 1))); }
BUILTIN_ROUTINE(F_PlaceMeeting) {
  // The selector is worked out before the caller is tested, so the third argument is read even
  // without one, while the position is read only when there is a caller.
  const int32_t selector = ResolveSelector(I(args, 2), self, other);
  SetBool(result, self && Command_PlaceMeeting(self, selector, F(args, 0), F(args, 1)));
}
BUILTIN_ROUTINE(F_PlaceSnapped) {
  if (!self) return SetReal(result, 0);
  const double h = D(args, 0), v = D(args, 1);
  bool snapped = true;
  // The position is compared with its nearest grid line, with a tolerance of 0.001 for rounding.
  // For x = 33 and h = 16, 33 / 16 rounds to 2, the line is 32 and the difference of 1 means not
  // snapped. A grid size of zero or less skips that axis, which also keeps the division from a
  // zero.
  if (h > 0 && std::fabs(self->x - Num_RoundHalfEven(self->x / h) * h) >= 0.001) snapped = false;
  if (v > 0 && std::fabs(self->y - Num_RoundHalfEven(self->y / v) * v) >= 0.001) snapped = false;
  SetBool(result, snapped);
}
BUILTIN_ROUTINE(F_MoveSnap) {
  if (self) Command_MoveSnap(self, F(args, 0), F(args, 1));
}
BUILTIN_ROUTINE(F_MoveTowardsPoint) {
  if (self) Command_MoveTowardsPoint(self, F(args, 0), F(args, 1), F(args, 2));
}
BUILTIN_ROUTINE(F_MoveContact) {
  if (!self) return;
  // The one-argument form picks its direction of work from where the caller stands: from a free
  // place it moves up to a contact, from an occupied one it moves out. Testing after the move
  // would choose by the wrong position.
  if (Command_PlaceFree(self, self->x, self->y)) {
    Command_MoveContact(self, F(args, 0), -1, false);
  } else {
    Command_MoveOutside(self, F(args, 0), -1, false);
  }
}
// The solid and the all forms of the contact, outside and bounce moves share one command each and
// differ in its last flag, false for solid and true for all.
BUILTIN_ROUTINE(F_MoveContactSolid) {
  if (self) Command_MoveContact(self, F(args, 0), F(args, 1), false);
}
BUILTIN_ROUTINE(F_MoveContactAll) {
  if (self) Command_MoveContact(self, F(args, 0), F(args, 1), true);
}
BUILTIN_ROUTINE(F_MoveOutsideSolid) {
  if (self) Command_MoveOutside(self, F(args, 0), F(args, 1), false);
}
BUILTIN_ROUTINE(F_MoveOutsideAll) {
  if (self) Command_MoveOutside(self, F(args, 0), F(args, 1), true);
}
BUILTIN_ROUTINE(F_MoveBounceSolid) {
  if (self) Command_MoveBounce(self, B(args, 0), false);
}
BUILTIN_ROUTINE(F_MoveBounceAll) {
  if (self) Command_MoveBounce(self, B(args, 0), true);
}
BUILTIN_ROUTINE(F_MoveWrap) {
  if (!self || !g_WorldGame.room) return;
  const bool hor = B(args, 0), vert = B(args, 1);
  const float margin = F(args, 2);
  const float w = static_cast<float>(g_WorldGame.room->width), h = static_cast<float>(g_WorldGame.room->height);
  if (hor) {
    // The margin is added on both sides, so the instance comes back just beyond the opposite edge.
    // With w = 640 and a margin of 10, x = -11 becomes 640 - 11 + 20 = 649. That is still under
    // 650, so the second test does not send it straight back. Exactly -10 or 650 does not wrap.
    if (self->x < -margin) self->SetPosition(w + self->x + 2 * margin, self->y);
    if (self->x > w + margin) self->SetPosition(self->x - w - 2 * margin, self->y);
  }
  if (vert) {
    if (self->y < -margin) self->SetPosition(self->x, h + self->y + 2 * margin);
    if (self->y > h + margin) self->SetPosition(self->x, self->y - h - 2 * margin);
  }
}
BUILTIN_ROUTINE(F_MotionSet) {
  if (!self) return;
  self->SetDirection(F(args, 0));
  self->SetSpeed(F(args, 1));
}
BUILTIN_ROUTINE(F_MotionAdd) {
  if (self) self->AddMotion(F(args, 0), F(args, 1));
}
BUILTIN_ROUTINE(F_DistanceToPoint) {
  if (!self) return SetReal(result, 0);
  // The box fields are brought up to date first, since the distance is measured from the box and
  // not from the instance's position.
  self->UpdateBoundingBox();
  const double x = D(args, 0), y = D(args, 1);
  // The far edge is tested first: a box squeezed to no width by a zero scale
  // ends one pixel before it starts, and a point between the two lies
  // beyond its right (bottom) edge.
  double dx = 0, dy = 0;
  // A point between the edges leaves the axis at 0, so a point inside the box has distance 0. For
  // a box from 10 to 20, x = 25 gives dx = 5 and x = 7 gives dx = -3; the sign is lost in the
  // square.
  if (x > self->bbox_right) {
    dx = x - self->bbox_right;
  } else if (x < self->bbox_left) {
    dx = x - self->bbox_left;
  }
  if (y > self->bbox_bottom) {
    dy = y - self->bbox_bottom;
  } else if (y < self->bbox_top) {
    dy = y - self->bbox_top;
  }
  SetReal(result, std::sqrt(dx * dx + dy * dy));
}

// Measures the gap between two boxes, 0 when they overlap or touch. With a's right edge at 10 and
// b's left at 13, dx is -3; with a's bottom at 5 and b's top at 9, dy is -4, and the distance is
// 5.
double BoxDistance(CInstance* a, CInstance* b) {
  a->UpdateBoundingBox();
  b->UpdateBoundingBox();
  int32_t dx = 0, dy = 0;
  if (a->bbox_left > b->bbox_right) dx = a->bbox_left - b->bbox_right;
  if (a->bbox_right < b->bbox_left) dx = a->bbox_right - b->bbox_left;
  if (a->bbox_top > b->bbox_bottom) dy = a->bbox_top - b->bbox_bottom;
  if (a->bbox_bottom < b->bbox_top) dy = a->bbox_bottom - b->bbox_top;
  // Each gap is widened to double before it is squared, because the square of a large int32 gap
  // would overflow.
  return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
}

double DistanceToObject(Self caller, Other called, int32_t selector) {
  CInstance* const self = caller.instance;
  CInstance* const other = called.instance;
  // This starting value is also the answer when nothing qualifies: no caller, no matching
  // instance, or none that is live. Scripts therefore see 1000000 and not an error, and a real
  // distance above it is cut to it.
  double best = 1000000;
  auto consider = [&](CInstance* i) {
    // The caller is left out of its own search; otherwise asking for its own object or for all
    // would always give 0.
    if (i && self && i != self && i->Live()) best = std::min(best, BoxDistance(self, i));
    return false;
  };
  if (selector == kSelectOther) {
    consider(other);
  } else if (selector == kSelectAll) {
    for (CInstance* i = g_WorldGame.room ? g_WorldGame.room->active.head : nullptr; i; i = i->next) consider(i);
  } else if (selector >= kFirstInstanceId) {
    consider(Instance_Find(selector));
  } else if (CObject* o = selector >= 0 ? Object_Find(selector) : nullptr) {
    // Walks the object's allInstances list, so the selection is whatever that list holds. A
    // negative selector that matched no earlier case gives a null object and skips the walk.
    for (InstanceNode* n = o->allInstances.head; n; n = n->next) consider(n->instance);
  }
  return best;
}

// ---- paths and planning ----

BUILTIN_ROUTINE(F_PathStart) {
  // The order differs from the script call: the third script argument goes last, and the fourth is
  // passed inverted just before it.
  if (self) Instance_StartPath(self, I(args, 0), F(args, 1), 1, 0, !B(args, 3), I(args, 2));
}
void PathEnd(Self self) {
  // Ending a path is done by starting path -1 at speed 0, so there is one routine that changes an
  // instance's path state.
  if (self.instance) Instance_StartPath(self.instance, -1, 0, 1, 0, false, 0);
}
BUILTIN_ROUTINE(F_MpLinearStep) {
  SetBool(result, self && MP_LinearStep(self, F(args, 0), F(args, 1), F(args, 2), kSelectAll, B(args, 3)));
}
BUILTIN_ROUTINE(F_MpLinearStepObject) {
  // The object forms of the planners take the selector from the script and fix the last flag to
  // true. The plain forms do the reverse: they fix the selector to kSelectAll and take the flag
  // from the script.
  SetBool(result, self && MP_LinearStep(self, F(args, 0), F(args, 1), F(args, 2), I(args, 3), true));
}
BUILTIN_ROUTINE(F_MpLinearPath) {
  // The path is tested before the caller, so a bad path is reported even when no instance is
  // calling. The planner then works on a path known to exist.
  if (!PathOrReport(I(args, 0)) || !self) return;
  SetBool(result, MP_LinearPath(self, I(args, 0), F(args, 1), F(args, 2), F(args, 3), kSelectAll, B(args, 4)));
}
BUILTIN_ROUTINE(F_MpLinearPathObject) {
  if (!PathOrReport(I(args, 0)) || !self) return;
  SetBool(result, MP_LinearPath(self, I(args, 0), F(args, 1), F(args, 2), F(args, 3), I(args, 4), true));
}
BUILTIN_ROUTINE(F_MpPotentialStep) {
  SetBool(result, self && MP_PotentialStep(self, F(args, 0), F(args, 1), F(args, 2), kSelectAll, B(args, 3)));
}
BUILTIN_ROUTINE(F_MpPotentialStepObject) {
  SetBool(result, self && MP_PotentialStep(self, F(args, 0), F(args, 1), F(args, 2), I(args, 3), true));
}
BUILTIN_ROUTINE(F_MpPotentialPath) {
  if (!PathOrReport(I(args, 0)) || !self) return;
  SetBool(result,
          MP_PotentialPath(self, I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), kSelectAll, B(args, 5)));
}
BUILTIN_ROUTINE(F_MpPotentialPathObject) {
  if (!PathOrReport(I(args, 0)) || !self) return;
  SetBool(result, MP_PotentialPath(self, I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), I(args, 5), true));
}

// ---- grids ----

void MpGridAddInstances(Self caller, Other called, int32_t id, int32_t selector, int32_t preciseArg) {
  CInstance* const self = caller.instance;
  CInstance* const other = called.instance;
  const bool precise = preciseArg != 0;
  auto add = [&](CInstance* i) {
    if (i) Grid_AddInstance(id, i, precise);
  };
  // Turns the selector into single additions to the grid. A grid or instance is added at once,
  // with no list gathered first, so Grid_AddInstance must not alter the chain being walked.
  if (selector == kSelectSelf) {
    add(self);
  } else if (selector == kSelectOther) {
    add(other);
  } else if (selector == kSelectAll) {
    if (g_WorldGame.room) {
      for (CInstance* i = g_WorldGame.room->active.head; i; i = i->next) add(i);
    }
  } else if (selector >= kFirstInstanceId) {
    CInstance* i = Instance_Find(selector);
    // An instance named by id is added only while it is live. The self and other cases need just a
    // non-null pointer.
    if (i && i->Live()) add(i);
  } else if (CObject* o = selector >= 0 ? Object_Find(selector) : nullptr) {
    for (InstanceNode* n = o->allInstances.head; n; n = n->next) add(n->instance);
  }
}
BUILTIN_ROUTINE(F_MpGridPath) {
  // The path is the second argument here, after the grid, unlike in the other planners where it
  // comes first.
  if (!PathOrReport(I(args, 1))) return;
  SetBool(result, Grid_FindPath(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5), I(args, 6)));
}
BUILTIN_ROUTINE(F_MpGridToDsGrid) {
  // Registered with one argument; a call without the second names no grid.
  Grid_ToDsGrid(I(args, 0), argc >= 2 ? I(args, 1) : -1);
}

// ---- collisions and instances ----

int32_t CollisionPoint(Self self, float x, float y, int32_t selector, bool precise, bool notme) {
  return IdOf(Command_CollisionPoint(self.instance, x, y, selector, precise, notme));
}
// The shapes given by two corners.
template <CInstance* (*Query)(CInstance*, float, float, float, float, int32_t, bool, bool)>
int32_t CollisionShape(Self self, float x1, float y1, float x2, float y2, int32_t selector, bool precise, bool notme) {
  return IdOf(Query(self.instance, x1, y1, x2, y2, selector, precise, notme));
}
int32_t CollisionCircle(Self self, float x, float y, float r, int32_t selector, bool precise, bool notme) {
  // A circle is asked for as an ellipse in its bounding square. A centre of (10, 10) with r = 5
  // gives the corners (5, 5) and (15, 15).
  return IdOf(Command_CollisionEllipse(self.instance, x - r, y - r, x + r, y + r, selector, precise, notme));
}
int32_t InstanceFind(int32_t selector, int32_t n) {
  CInstance* found = nullptr;
  if (selector == kSelectAll) {
    int32_t count = -1;
    // The count is compared before it moves on, so n = -1 names the first instance.
    for (CInstance* i = g_WorldGame.room ? g_WorldGame.room->active.head : nullptr; i && !found; i = i->next) {
      if (!i->Live()) continue;
      if (count == n) found = i;
      ++count;
    }
  } else if (selector >= kFirstInstanceId) {
    CInstance* i = Instance_Find(selector);
    // An id names at most one instance, so any n but 0 finds nothing.
    if (n == 0 && i && i->Live()) found = i;
  } else if (CObject* o = selector >= 0 && n >= 0 ? Object_Find(selector) : nullptr) {
    int32_t count = 0;
    for (InstanceNode* node = o->allInstances.head; node && !found; node = node->next) {
      if (!node->instance->Live()) continue;
      // By object the count starts at 0 and skips instances that are not live: with the first node
      // dead, n = 0 gives the second node's instance. A negative n never gets here, as the
      // condition above refuses it.
      if (count++ == n) found = node->instance;
    }
  }
  return IdOf(found);
}
bool InstanceExists(Self self, Other other, int32_t selector) {
  return Instance_Exists(self.instance, other.instance, selector);
}
int32_t InstanceNumber(Self self, Other other, int32_t selector) {
  return Instance_Number(self.instance, other.instance, selector);
}
// The instance queries at a point.
template <CInstance* (*Query)(float, float, int32_t)>
int32_t InstanceAt(float x, float y, int32_t selector) {
  return IdOf(Query(x, y, selector));
}
BUILTIN_ROUTINE(F_InstancePlace) {
  SetReal(result, IdOf(self ? Command_InstancePlace(self, F(args, 0), F(args, 1), I(args, 2)) : nullptr));
}
BUILTIN_ROUTINE(F_InstanceCopy) {
  if (!self || !g_WorldGame.room) return SetReal(result, kNoone);
  CInstance* copy = g_WorldGame.room->AddInstance(self->x, self->y, self->object_index);
  // The new id is kept aside because CopyFrom brings over the source's fields, id among them.
  // Without putting it back, two instances would answer to one id.
  const int32_t id = copy->id;
  copy->CopyFrom(self, true);
  copy->id = id;
  Pending_QueueDepthChange(copy);
  // The create event is optional. When it runs, the copy is both self and other, and it sees the
  // copied values, since CopyFrom came first. createRun is set after the event has returned.
  if (B(args, 0)) {
    PerformEventForObject(copy, copy, copy->object_index, kEventCreate, 0);
    copy->createRun = 1;
  }
  SetReal(result, id);
}
BUILTIN_ROUTINE(F_InstanceChange) {
  if (self) Command_InstanceChange(self, I(args, 0), B(args, 1));
}
void InstanceDestroy(Self self) { Command_InstanceDestroy(self.instance); }
BUILTIN_ROUTINE(F_InstanceSprite) {
  if (self) Command_InstanceSetSprite(self, I(args, 0));
}
// Command_PositionEmpty answers whether something is met at the point, so position_empty negates
// it and position_meeting, below, returns it as it is.
bool PositionEmpty(float x, float y) { return !Command_PositionEmpty(x, y, kSelectAll); }
bool PositionMeeting(Self self, Other other, float x, float y, int32_t selector) {
  return Command_PositionEmpty(x, y, ResolveSelector(selector, self.instance, other.instance));
}

// ---- activation ----

// The instances not pending removal whose deactivated flag is as asked: the
// active list first, then the deactivated list, so that changes made earlier
// in the stage are seen.
const std::vector<CInstance*>& Gather(bool deactivated) {
  // The result is one shared vector, reused to avoid an allocation per call. The next Gather
  // clears it, so a caller must finish its loop before anything it calls gathers again.
  g_WorldProcess.gathered.clear();
  if (g_WorldProcess.gathered.capacity() < 32) g_WorldProcess.gathered.reserve(32);
  if (!g_WorldGame.room) return g_WorldProcess.gathered;
  for (InstanceChain* list : {&g_WorldGame.room->active, &g_WorldGame.room->deactivatedList}) {
    for (CInstance* i = list->head; i; i = i->next) {
      // The flag decides and not the list an instance is found in. An instance deactivated earlier
      // in the stage can still sit in the active list, and it must then count as deactivated.
      if (!i->pendingRemoval && (i->deactivated != 0) == deactivated) g_WorldProcess.gathered.push_back(i);
    }
  }
  return g_WorldProcess.gathered;
}

void SetActive(CInstance* i, bool active) {
  // The flag changes at once and the rest is queued, so the chains are not relinked here while a
  // caller may be walking them. Later Gather calls go by the new flag.
  i->deactivated = active ? 0 : 1;
  Pending_QueueActivation(i);
}

bool OfObject(const CInstance* i, int32_t object) {
  // An instance matches its own object and every ancestor of it, so naming a parent object reaches
  // the instances of its children too.
  return i->object_index == object || (i->object && i->object->IsDescendantOf(object));
}

// Whether the instance lies outside the region.
bool OutsideRegion(CInstance* i) {
  const Region& r = g_WorldProcess.region;
  // An instance with neither a sprite nor a mask has no box to test, so its position stands in for
  // one. A position exactly on a region edge is not outside.
  if (!Sprite_Facts(i->sprite_index) && !Sprite_Facts(i->mask_index)) {
    return i->x < r.left || i->x > r.right || i->y < r.top || i->y > r.bottom;
  }
  i->UpdateBoundingBox();
  // The box is outside only when it lies wholly beyond one side. With a region from 0 to 100, a
  // box starting at 100 still touches it and counts as within; one starting at 101 is outside.
  return r.left > i->bbox_right || i->bbox_left > r.right || r.top > i->bbox_bottom || i->bbox_top > r.bottom;
}

void SetRegion(float left, float top, float width, float height, bool inside) {
  g_WorldProcess.region.left = left;
  g_WorldProcess.region.top = top;
  // The size becomes a far edge here, since OutsideRegion compares edges. A left of 50 and a width
  // of 100 are stored as 50 and 150.
  g_WorldProcess.region.right = left + width;
  g_WorldProcess.region.bottom = top + height;
  g_WorldProcess.region.inside = inside;
}

void InstanceDeactivateAll(Self caller, bool notme) {
  CInstance* const self = caller.instance;
  for (CInstance* i : Gather(false)) SetActive(i, false);
  // The caller is swept up with the others and then switched back on, which saves a test inside
  // the loop. One pending removal stays as it is.
  if (notme && self && !self->pendingRemoval) SetActive(self, true);
}
void InstanceDeactivateObject(Self caller, Other called, int32_t selector) {
  CInstance* const self = caller.instance;
  CInstance* const other = called.instance;
  if (selector == kSelectSelf || selector == kSelectOther) {
    CInstance* i = selector == kSelectSelf ? self : other;
    if (i) SetActive(i, false);
  } else if (selector == kSelectAll) {
    for (CInstance* i : Gather(false)) SetActive(i, false);
  } else if (selector >= kFirstInstanceId) {
    CInstance* i = Instance_Find(selector);
    // Naming an id has an effect only on a live instance, so one already deactivated is not queued
    // a second time.
    if (i && i->Live()) SetActive(i, false);
  } else {
    for (CInstance* i : Gather(false)) {
      if (OfObject(i, selector)) SetActive(i, false);
    }
  }
}
void InstanceDeactivateRegion(Self caller, float left, float top, float width, float height, bool inside, bool notme) {
  CInstance* const self = caller.instance;
  SetRegion(left, top, width, height, inside);
  for (CInstance* i : Gather(false)) {
    // The comparison serves both senses of the flag. With inside true, an instance in the region
    // gives false != true and is deactivated; with inside false, it gives false != false and is
    // left, while those outside are switched off.
    if (OutsideRegion(i) != g_WorldProcess.region.inside) SetActive(i, false);
  }
  // The caller is switched back on only if the loop reached it, so a caller the region did not
  // select is not queued for nothing.
  if (notme && self && !self->pendingRemoval && self->deactivated) SetActive(self, true);
}
void InstanceActivateAll() {
  for (CInstance* i : Gather(true)) SetActive(i, true);
}
void InstanceActivateObject(Self caller, Other called, int32_t selector) {
  CInstance* const self = caller.instance;
  CInstance* const other = called.instance;
  if (selector == kSelectSelf || selector == kSelectOther) {
    CInstance* i = selector == kSelectSelf ? self : other;
    if (i && !i->pendingRemoval) SetActive(i, true);
  } else if (selector == kSelectAll) {
    for (CInstance* i : Gather(true)) SetActive(i, true);
  } else if (selector >= kFirstInstanceId) {
    CInstance* i = Instance_Find(selector);
    // The flags are tested one by one because the target is expected to be deactivated: it must be
    // so now and must not be waiting for removal.
    if (i && !i->pendingRemoval && i->deactivated) SetActive(i, true);
  } else {
    for (CInstance* i : Gather(true)) {
      if (OfObject(i, selector)) SetActive(i, true);
    }
  }
}
void InstanceActivateRegion(float left, float top, float width, float height, bool inside) {
  SetRegion(left, top, width, height, inside);
  for (CInstance* i : Gather(true)) {
    // The same test as for deactivation, over the deactivated instances: inside true wakes those
    // touching the region, inside false wakes the rest.
    if (OutsideRegion(i) != g_WorldProcess.region.inside) SetActive(i, true);
  }
}

// ---- rooms and game ----

// -1 for a missing room and for the first (previous) or last (next) of the order.
int32_t RoomPrevious(int32_t room) {
  const std::vector<int32_t>& order = Room_Order();
  // The empty test comes before front(), which is undefined on an empty vector.
  if (!Room_Data(room) || order.empty() || order.front() == room) return -1;
  return Room_Previous(room);
}
int32_t RoomNext(int32_t room) {
  const std::vector<int32_t>& order = Room_Order();
  if (!Room_Data(room) || order.empty() || order.back() == room) return -1;
  return Room_Next(room);
}
// game_load and game_save give no result; a failure is reported where it
// happens. game_save_buffer and game_load_buffer (bound to the save layer's
// routines below) answer 1 or 0: whether the buffer was written, whether the
// load was queued (a missing buffer or a load already waiting gives 0), an
// answer games test before they go on.
void GameLoad(Text name) { GameLoad_FromFile(name); }
void GameSave(Text name) { GameSave_ToFile(name); }
// Transitions are not kept: none is ever defined.
template <int Args>
int32_t NoTransition(Unread<Args>) {
  return -1;
}
// Milliseconds become microseconds. The value is widened first, because 3000000 ms times 1000 is
// 3000000000, more than an int32 holds.
void Sleep(int32_t milliseconds) { Timing_Sleep(static_cast<int64_t>(milliseconds) * 1000); }

// ---- containment ----

bool InTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3) {
  // Expresses the point as corner 1 plus u times the side to corner 3 plus v times the side to
  // corner 2. For corners (0, 0), (10, 0), (0, 10) and the point (2, 3), u comes to 0.3 and v to
  // 0.2, so the point is inside.
  const float ax = x3 - x1, ay = y3 - y1, bx = x2 - x1, by = y2 - y1, cx = px - x1, cy = py - y1;
  const float aa = ax * ax + ay * ay, ab = ax * bx + ay * by, ac = ax * cx + ay * cy;
  const float bb = bx * bx + by * by, bc = bx * cx + by * cy;
  const float denom = aa * bb - ab * ab;
  if (denom == 0) return false;  // degenerate: no point is inside
  const float inv = 1 / denom;
  const float u = (bb * ac - ab * bc) * inv;
  const float v = (aa * bc - ab * ac) * inv;
  // Rounding aside, the two sides that meet in corner 1 belong to the triangle, while the side
  // facing it, where u + v is 1, does not.
  return u >= 0 && v >= 0 && u + v < 1;
}

BUILTIN_ROUTINE(F_PointInRectangle) {
  const float px = F(args, 0), py = F(args, 1);
  // The edges count as inside. The corners are not sorted, so a rectangle given with its left
  // greater than its right contains no point.
  SetBool(result, F(args, 2) <= px && px <= F(args, 4) && F(args, 3) <= py && py <= F(args, 5));
}
bool PointInCircle(float px, float py, float cx, float cy, float r) { return Num_PointDistanceF(px, py, cx, cy) <= r; }
// 1 for the first rectangle inside the second, 2 for an overlap, 0 for none.
int32_t RectangleInRectangle(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2) {
  // Either rectangle may be given by any two opposite corners, so both are sorted before they are
  // compared.
  const float sx1 = std::min(ax1, ax2), sx2 = std::max(ax1, ax2);
  const float sy1 = std::min(ay1, ay2), sy2 = std::max(ay1, ay2);
  const float dx1 = std::min(bx1, bx2), dx2 = std::max(bx1, bx2);
  const float dy1 = std::min(by1, by2), dy2 = std::max(by1, by2);
  // Containment is tested first, as a contained rectangle also overlaps. Shared edges are allowed
  // in both tests: 0 to 10 against 10 to 20 on x, with equal y ranges, answers 2. A first
  // rectangle that encloses the second answers 2 as well.
  if (sx1 >= dx1 && sx2 <= dx2 && sy1 >= dy1 && sy2 <= dy2) return 1;
  if (sx2 < dx1 || sx1 > dx2 || sy2 < dy1 || sy1 > dy2) return 0;
  return 2;
}
int32_t RectangleInTriangle(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2,
                            float x3, float y3) {
  int inside = 0;
  for (auto [px, py] : {std::pair{sx1, sy1}, {sx2, sy1}, {sx1, sy2}, {sx2, sy2}}) {
    inside += InTriangle(px, py, x1, y1, x2, y2, x3, y3) ? 1 : 0;
  }
  // The answer rests on the four corners alone: four inside give 1, one to three give 2, and none
  // gives 0.
  return inside == 4 ? 1 : (inside > 0 ? 2 : 0);
}
int32_t RectangleInCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float r) {
  // The corners are taken as given: the nearest point is clamped between them in order.
  auto clampTo = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
  const float nx = clampTo(cx, sx1, sx2) - cx, ny = clampTo(cy, sy1, sy2) - cy;
  // Squares are compared to avoid a root. For the rectangle (0, 0) to (10, 10) and a circle at
  // (13, 14) with r = 5, the nearest point is (10, 10), 9 + 16 = 25 is not above 25, and the
  // shapes touch. The corner (0, 0) is too far away, so the answer is 2.
  if (nx * nx + ny * ny > r * r) return 0;
  bool all = true;
  for (auto [px, py] : {std::pair{sx1, sy1}, {sx2, sy1}, {sx1, sy2}, {sx2, sy2}}) {
    const float dx = px - cx, dy = py - cy;
    all = all && dx * dx + dy * dy <= r * r;
  }
  return all ? 1 : 2;
}

// The group in its fixed order. move_bounce and move_bounce_solid share one routine.
// The Raw rows read their own arguments: most act on the calling instance and
// read nothing without one, the path planners read the rest of the call only
// for a path that exists, and point_in_rectangle stops reading at the first
// bound the point is outside. A typed signature would read those every time
// and report a wrong kind that the call never looks at. mp_grid_to_ds_grid
// reads its second argument only when the call gives one.
const binder::BuiltinEntry kGameFunctions[] = {
    Raw("move_random", F_MoveRandom, 2),
    Raw("place_free", F_PlaceFree, 2),
    Raw("place_empty", F_PlaceEmpty, 2),
    Raw("place_meeting", F_PlaceMeeting, 3),
    Raw("place_snapped", F_PlaceSnapped, 2),
    Raw("move_snap", F_MoveSnap, 2),
    Raw("move_towards_point", F_MoveTowardsPoint, 3),
    Raw("move_contact", F_MoveContact, 1),
    Raw("move_contact_solid", F_MoveContactSolid, 2),
    Raw("move_contact_all", F_MoveContactAll, 2),
    Raw("move_outside_solid", F_MoveOutsideSolid, 2),
    Raw("move_outside_all", F_MoveOutsideAll, 2),
    Raw("move_bounce", F_MoveBounceSolid, 1),
    Raw("move_bounce_solid", F_MoveBounceSolid, 1),
    Raw("move_bounce_all", F_MoveBounceAll, 1),
    Raw("move_wrap", F_MoveWrap, 3),
    Raw("motion_set", F_MotionSet, 2),
    Raw("motion_add", F_MotionAdd, 2),
    Raw("distance_to_point", F_DistanceToPoint, 2),
    Bind<DistanceToObject>("distance_to_object"),
    Raw("path_start", F_PathStart, 4),
    Bind<PathEnd>("path_end"),
    Raw("mp_linear_step", F_MpLinearStep, 4),
    Raw("mp_linear_path", F_MpLinearPath, 5, true),
    Raw("mp_linear_step_object", F_MpLinearStepObject, 4),
    Raw("mp_linear_path_object", F_MpLinearPathObject, 5, true),
    Bind<MP_PotentialSettings>("mp_potential_settings"),
    Raw("mp_potential_step", F_MpPotentialStep, 4),
    Raw("mp_potential_path", F_MpPotentialPath, 6, true),
    Raw("mp_potential_step_object", F_MpPotentialStepObject, 4),
    Raw("mp_potential_path_object", F_MpPotentialPathObject, 6, true),
    Bind<Grid_Create>("mp_grid_create", true),
    Bind<Grid_Destroy>("mp_grid_destroy", true),
    Bind<Grid_ClearAll>("mp_grid_clear_all", true),
    Bind<Grid_ClearCell>("mp_grid_clear_cell", true),
    Bind<Grid_ClearRectangle>("mp_grid_clear_rectangle", true),
    Bind<Grid_AddCell>("mp_grid_add_cell", true),
    Bind<Grid_GetCell>("mp_grid_get_cell", true),
    Bind<Grid_AddRectangle>("mp_grid_add_rectangle", true),
    Bind<MpGridAddInstances>("mp_grid_add_instances", true),
    Raw("mp_grid_path", F_MpGridPath, 7, true),
    Bind<Grid_Draw>("mp_grid_draw", true),
    RawForms("mp_grid_to_ds_grid", F_MpGridToDsGrid, 1, 2, true),
    Bind<CollisionPoint>("collision_point"),
    Bind<CollisionShape<Command_CollisionRectangle>>("collision_rectangle"),
    Bind<CollisionCircle>("collision_circle"),
    Bind<CollisionShape<Command_CollisionEllipse>>("collision_ellipse"),
    Bind<CollisionShape<Command_CollisionLine>>("collision_line"),
    Bind<InstanceFind>("instance_find"),
    Bind<InstanceExists>("instance_exists"),
    Bind<InstanceNumber>("instance_number"),
    Bind<InstanceAt<Command_InstancePosition>>("instance_position"),
    Bind<InstanceAt<Command_InstanceNearest>>("instance_nearest"),
    Bind<InstanceAt<Command_InstanceFurthest>>("instance_furthest"),
    Raw("instance_place", F_InstancePlace, 3),
    Bind<Instance_Create>("instance_create"),
    Raw("instance_copy", F_InstanceCopy, 1),
    Raw("instance_change", F_InstanceChange, 2),
    Bind<InstanceDestroy>("instance_destroy"),
    Raw("instance_sprite", F_InstanceSprite, 1),
    Bind<PositionEmpty>("position_empty"),
    Bind<PositionMeeting>("position_meeting"),
    Bind<Command_PositionDestroy>("position_destroy"),
    Bind<Command_PositionChange>("position_change"),
    Bind<InstanceDeactivateAll>("instance_deactivate_all"),
    Bind<InstanceDeactivateObject>("instance_deactivate_object"),
    Bind<InstanceDeactivateRegion>("instance_deactivate_region"),
    Bind<InstanceActivateAll>("instance_activate_all"),
    Bind<InstanceActivateObject>("instance_activate_object"),
    Bind<InstanceActivateRegion>("instance_activate_region"),
    Bind<Command_RoomGoto>("room_goto"),
    Bind<Command_RoomGotoPrevious>("room_goto_previous"),
    Bind<Command_RoomGotoNext>("room_goto_next"),
    Bind<RoomPrevious>("room_previous"),
    Bind<RoomNext>("room_next"),
    Bind<Command_RoomRestart>("room_restart"),
    Bind<Command_GameEnd>("game_end"),
    Bind<Command_GameRestart>("game_restart"),
    Bind<GameLoad>("game_load"),
    Bind<GameSave>("game_save"),
    Bind<GameSave_ToBuffer>("game_save_buffer"),
    Bind<GameLoad_QueueBuffer>("game_load_buffer"),
    Bind<NoTransition<2>>("transition_define", true),
    Bind<NoTransition<1>>("transition_exists", true),
    Bind<Sleep>("sleep"),
    Raw("point_in_rectangle", F_PointInRectangle, 6, true),
    Bind<InTriangle>("point_in_triangle", true),
    Bind<PointInCircle>("point_in_circle", true),
    Bind<RectangleInRectangle>("rectangle_in_rectangle", true),
    Bind<RectangleInTriangle>("rectangle_in_triangle", true),
    Bind<RectangleInCircle>("rectangle_in_circle", true),
};

}  // namespace

void InitGameFunctions() { Builtin_Register(kGameFunctions); }
