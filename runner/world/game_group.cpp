#include "runner/core/function_table.h"
#include "runner/world/game_group.h"
#include "runner/world/game_save.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runner/core/args.h"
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

namespace {

void SetReal(RValue* r, double v) { *r = MakeReal(v); }
void SetBool(RValue* r, bool b) { *r = MakeReal(b ? 1.0 : 0.0); }
void SetInstance(RValue* r, const CInstance* i) { *r = MakeReal(i ? i->id : kNoone); }

float F(RValue* args, int i) { return VXGetFloat(args, i); }
int32_t I(RValue* args, int i) { return VXGetInt32(args, i); }
bool B(RValue* args, int i) { return VXGetBool(args, i); }
double D(RValue* args, int i) { return VXGetReal(args, i); }

// place_meeting and position_meeting name the caller and the other instance
// by their ids.
int32_t ResolveSelector(int32_t selector, const CInstance* self, const CInstance* other) {
  if (selector == kSelectSelf) return self ? self->id : kNoone;
  if (selector == kSelectOther) return other ? other->id : kNoone;
  return selector;
}

bool PathOrReport(int32_t path) {
  if (Path_Exists(path)) return true;
  Error_Show_Action("Trying to assign to a non-existing path.", false);
  return false;
}


// ---- motion ----

BUILTIN_ROUTINE(F_MoveRandom) {
  if (self) Command_MoveRandom(self, F(args, 0), F(args, 1));
}
BUILTIN_ROUTINE(F_PlaceFree) { SetBool(result, self && Command_PlaceFree(self, F(args, 0), F(args, 1))); }
BUILTIN_ROUTINE(F_PlaceEmpty) { SetBool(result, self && Command_PlaceEmpty(self, F(args, 0), F(args, 1))); }
BUILTIN_ROUTINE(F_PlaceMeeting) {
  const int32_t selector = ResolveSelector(I(args, 2), self, other);
  SetBool(result, self && Command_PlaceMeeting(self, selector, F(args, 0), F(args, 1)));
}
BUILTIN_ROUTINE(F_PlaceSnapped) {
  if (!self) return SetReal(result, 0);
  const double h = D(args, 0), v = D(args, 1);
  bool snapped = true;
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
  if (Command_PlaceFree(self, self->x, self->y)) {
    Command_MoveContact(self, F(args, 0), -1, false);
  } else {
    Command_MoveOutside(self, F(args, 0), -1, false);
  }
}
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
  if (!self || !g_World.room) return;
  const bool hor = B(args, 0), vert = B(args, 1);
  const float margin = F(args, 2);
  const float w = static_cast<float>(g_World.room->width), h = static_cast<float>(g_World.room->height);
  if (hor) {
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
  self->UpdateBoundingBox();
  const double x = D(args, 0), y = D(args, 1);
  double dx = 0, dy = 0;
  if (x > self->bbox_right) dx = x - self->bbox_right;
  if (x < self->bbox_left) dx = x - self->bbox_left;
  if (y > self->bbox_bottom) dy = y - self->bbox_bottom;
  if (y < self->bbox_top) dy = y - self->bbox_top;
  SetReal(result, std::sqrt(dx * dx + dy * dy));
}

double BoxDistance(CInstance* a, CInstance* b) {
  a->UpdateBoundingBox();
  b->UpdateBoundingBox();
  int32_t dx = 0, dy = 0;
  if (a->bbox_left > b->bbox_right) dx = a->bbox_left - b->bbox_right;
  if (a->bbox_right < b->bbox_left) dx = a->bbox_right - b->bbox_left;
  if (a->bbox_top > b->bbox_bottom) dy = a->bbox_top - b->bbox_bottom;
  if (a->bbox_bottom < b->bbox_top) dy = a->bbox_bottom - b->bbox_top;
  return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
}

BUILTIN_ROUTINE(F_DistanceToObject) {
  double best = 1000000;
  const int32_t selector = I(args, 0);
  auto consider = [&](CInstance* i) {
    if (i && self && i != self && i->Live()) best = std::min(best, BoxDistance(self, i));
    return false;
  };
  if (selector == kSelectOther) {
    consider(other);
  } else if (selector == kSelectAll) {
    for (CInstance* i = g_World.room ? g_World.room->active.head : nullptr; i; i = i->next) consider(i);
  } else if (selector >= kFirstInstanceId) {
    consider(Instance_Find(selector));
  } else if (CObject* o = selector >= 0 ? Object_Find(selector) : nullptr) {
    for (InstanceNode* n = o->allInstances.head; n; n = n->next) consider(n->instance);
  }
  SetReal(result, best);
}

// ---- paths and planning ----

BUILTIN_ROUTINE(F_PathStart) {
  if (self) Instance_StartPath(self, I(args, 0), F(args, 1), 1, 0, !B(args, 3), I(args, 2));
}
BUILTIN_ROUTINE(F_PathEnd) {
  if (self) Instance_StartPath(self, -1, 0, 1, 0, false, 0);
}
BUILTIN_ROUTINE(F_MpLinearStep) {
  SetBool(result, self && MP_LinearStep(self, F(args, 0), F(args, 1), F(args, 2), kSelectAll, B(args, 3)));
}
BUILTIN_ROUTINE(F_MpLinearStepObject) {
  SetBool(result, self && MP_LinearStep(self, F(args, 0), F(args, 1), F(args, 2), I(args, 3), true));
}
BUILTIN_ROUTINE(F_MpLinearPath) {
  if (!PathOrReport(I(args, 0)) || !self) return;
  SetBool(result, MP_LinearPath(self, I(args, 0), F(args, 1), F(args, 2), F(args, 3), kSelectAll, B(args, 4)));
}
BUILTIN_ROUTINE(F_MpLinearPathObject) {
  if (!PathOrReport(I(args, 0)) || !self) return;
  SetBool(result, MP_LinearPath(self, I(args, 0), F(args, 1), F(args, 2), F(args, 3), I(args, 4), true));
}
BUILTIN_ROUTINE(F_MpPotentialSettings) { MP_PotentialSettings(F(args, 0), F(args, 1), F(args, 2), B(args, 3)); }
BUILTIN_ROUTINE(F_MpPotentialStep) {
  SetBool(result, self && MP_PotentialStep(self, F(args, 0), F(args, 1), F(args, 2), kSelectAll, B(args, 3)));
}
BUILTIN_ROUTINE(F_MpPotentialStepObject) {
  SetBool(result, self && MP_PotentialStep(self, F(args, 0), F(args, 1), F(args, 2), I(args, 3), true));
}
BUILTIN_ROUTINE(F_MpPotentialPath) {
  if (!PathOrReport(I(args, 0)) || !self) return;
  SetBool(result, MP_PotentialPath(self, I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), kSelectAll,
                                   B(args, 5)));
}
BUILTIN_ROUTINE(F_MpPotentialPathObject) {
  if (!PathOrReport(I(args, 0)) || !self) return;
  SetBool(result, MP_PotentialPath(self, I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), I(args, 5),
                                   true));
}

// ---- grids ----

BUILTIN_ROUTINE(F_MpGridCreate) {
  SetReal(result, Grid_Create(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5)));
}
BUILTIN_ROUTINE(F_MpGridDestroy) { Grid_Destroy(I(args, 0)); }
BUILTIN_ROUTINE(F_MpGridClearAll) { Grid_ClearAll(I(args, 0)); }
BUILTIN_ROUTINE(F_MpGridClearCell) { Grid_ClearCell(I(args, 0), I(args, 1), I(args, 2)); }
BUILTIN_ROUTINE(F_MpGridClearRectangle) { Grid_ClearRectangle(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4)); }
BUILTIN_ROUTINE(F_MpGridAddCell) { Grid_AddCell(I(args, 0), I(args, 1), I(args, 2)); }
BUILTIN_ROUTINE(F_MpGridGetCell) { SetReal(result, Grid_GetCell(I(args, 0), I(args, 1), I(args, 2))); }
BUILTIN_ROUTINE(F_MpGridAddRectangle) { Grid_AddRectangle(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4)); }
BUILTIN_ROUTINE(F_MpGridAddInstances) {
  const int32_t id = I(args, 0), selector = I(args, 1);
  const bool precise = I(args, 2) == 1;
  auto add = [&](CInstance* i) {
    if (i) Grid_AddInstance(id, i, precise);
  };
  if (selector == kSelectSelf) {
    add(self);
  } else if (selector == kSelectOther) {
    add(other);
  } else if (selector == kSelectAll) {
    if (g_World.room) {
      for (CInstance* i = g_World.room->active.head; i; i = i->next) add(i);
    }
  } else if (selector >= kFirstInstanceId) {
    CInstance* i = Instance_Find(selector);
    if (i && i->Live()) add(i);
  } else if (CObject* o = selector >= 0 ? Object_Find(selector) : nullptr) {
    for (InstanceNode* n = o->allInstances.head; n; n = n->next) add(n->instance);
  }
}
BUILTIN_ROUTINE(F_MpGridPath) {
  if (!PathOrReport(I(args, 1))) return;
  SetBool(result, Grid_FindPath(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5), I(args, 6)));
}
BUILTIN_ROUTINE(F_MpGridDraw) { Grid_Draw(I(args, 0)); }
BUILTIN_ROUTINE(F_MpGridToDsGrid) {
  if (!Builtin_ArgCountIn(argc, 1, 2)) return;
  // Registered with one argument; a call without the second names no grid.
  Grid_ToDsGrid(I(args, 0), argc >= 2 ? I(args, 1) : -1);
}

// ---- collisions and instances ----

BUILTIN_ROUTINE(F_CollisionPoint) {
  SetInstance(result, Command_CollisionPoint(self, F(args, 0), F(args, 1), I(args, 2), B(args, 3), B(args, 4)));
}
BUILTIN_ROUTINE(F_CollisionRectangle) {
  SetInstance(result, Command_CollisionRectangle(self, F(args, 0), F(args, 1), F(args, 2), F(args, 3), I(args, 4),
                                                 B(args, 5), B(args, 6)));
}
BUILTIN_ROUTINE(F_CollisionCircle) {
  const float x = F(args, 0), y = F(args, 1), r = F(args, 2);
  SetInstance(result, Command_CollisionEllipse(self, x - r, y - r, x + r, y + r, I(args, 3), B(args, 4), B(args, 5)));
}
BUILTIN_ROUTINE(F_CollisionEllipse) {
  SetInstance(result, Command_CollisionEllipse(self, F(args, 0), F(args, 1), F(args, 2), F(args, 3), I(args, 4),
                                               B(args, 5), B(args, 6)));
}
BUILTIN_ROUTINE(F_CollisionLine) {
  SetInstance(result, Command_CollisionLine(self, F(args, 0), F(args, 1), F(args, 2), F(args, 3), I(args, 4),
                                            B(args, 5), B(args, 6)));
}
BUILTIN_ROUTINE(F_InstanceFind) {
  const int32_t selector = I(args, 0), n = I(args, 1);
  CInstance* found = nullptr;
  if (selector == kSelectAll) {
    int32_t count = -1;
    // The count is compared before it moves on, so n = -1 names the first instance.
    for (CInstance* i = g_World.room ? g_World.room->active.head : nullptr; i && !found; i = i->next) {
      if (!i->Live()) continue;
      if (count == n) found = i;
      ++count;
    }
  } else if (selector >= kFirstInstanceId) {
    CInstance* i = Instance_Find(selector);
    if (n == 0 && i && i->Live()) found = i;
  } else if (CObject* o = selector >= 0 && n >= 0 ? Object_Find(selector) : nullptr) {
    int32_t count = 0;
    for (InstanceNode* node = o->allInstances.head; node && !found; node = node->next) {
      if (!node->instance->Live()) continue;
      if (count++ == n) found = node->instance;
    }
  }
  SetInstance(result, found);
}
BUILTIN_ROUTINE(F_InstanceExists) { SetBool(result, Instance_Exists(self, other, I(args, 0))); }
BUILTIN_ROUTINE(F_InstanceNumber) { SetReal(result, Instance_Number(self, other, I(args, 0))); }
BUILTIN_ROUTINE(F_InstancePosition) {
  SetInstance(result, Command_InstancePosition(F(args, 0), F(args, 1), I(args, 2)));
}
BUILTIN_ROUTINE(F_InstanceNearest) { SetInstance(result, Command_InstanceNearest(F(args, 0), F(args, 1), I(args, 2))); }
BUILTIN_ROUTINE(F_InstanceFurthest) {
  SetInstance(result, Command_InstanceFurthest(F(args, 0), F(args, 1), I(args, 2)));
}
BUILTIN_ROUTINE(F_InstancePlace) {
  SetInstance(result, self ? Command_InstancePlace(self, F(args, 0), F(args, 1), I(args, 2)) : nullptr);
}
BUILTIN_ROUTINE(F_InstanceCreate) { SetReal(result, Instance_Create(F(args, 0), F(args, 1), I(args, 2))); }
BUILTIN_ROUTINE(F_InstanceCopy) {
  if (!self || !g_World.room) return SetReal(result, kNoone);
  CInstance* copy = g_World.room->AddInstance(self->x, self->y, self->object_index);
  const int32_t id = copy->id;
  copy->CopyFrom(self, true);
  copy->id = id;
  Pending_QueueDepthChange(copy);
  if (B(args, 0)) {
    PerformEventForObject(copy, copy, copy->object_index, kEventCreate, 0);
    copy->createRun = 1;
  }
  SetReal(result, id);
}
BUILTIN_ROUTINE(F_InstanceChange) {
  if (self) Command_InstanceChange(self, I(args, 0), B(args, 1));
}
BUILTIN_ROUTINE(F_InstanceDestroy) { Command_InstanceDestroy(self); }
BUILTIN_ROUTINE(F_InstanceSprite) {
  if (self) Command_InstanceSetSprite(self, I(args, 0));
}
BUILTIN_ROUTINE(F_PositionEmpty) { SetBool(result, !Command_PositionEmpty(F(args, 0), F(args, 1), kSelectAll)); }
BUILTIN_ROUTINE(F_PositionMeeting) {
  SetBool(result, Command_PositionEmpty(F(args, 0), F(args, 1), ResolveSelector(I(args, 2), self, other)));
}
BUILTIN_ROUTINE(F_PositionDestroy) { Command_PositionDestroy(F(args, 0), F(args, 1)); }
BUILTIN_ROUTINE(F_PositionChange) { Command_PositionChange(F(args, 0), F(args, 1), I(args, 2), B(args, 3)); }

// ---- activation ----

struct Region {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool inside = true;
};
Region g_region;
std::vector<CInstance*> g_gathered;

// The instances not pending removal whose deactivated flag is as asked: the
// active list first, then the deactivated list, so that changes made earlier
// in the stage are seen.
const std::vector<CInstance*>& Gather(bool deactivated) {
  g_gathered.clear();
  if (g_gathered.capacity() < 32) g_gathered.reserve(32);
  if (!g_World.room) return g_gathered;
  for (InstanceChain* list : {&g_World.room->active, &g_World.room->deactivatedList}) {
    for (CInstance* i = list->head; i; i = i->next) {
      if (!i->pendingRemoval && (i->deactivated != 0) == deactivated) g_gathered.push_back(i);
    }
  }
  return g_gathered;
}

void SetActive(CInstance* i, bool active) {
  i->deactivated = active ? 0 : 1;
  Pending_QueueActivation(i);
}

bool OfObject(const CInstance* i, int32_t object) {
  return i->object_index == object || (i->object && i->object->IsDescendantOf(object));
}

// Whether the instance lies outside the region.
bool OutsideRegion(CInstance* i) {
  const Region& r = g_region;
  if (!Sprite_Facts(i->sprite_index) && !Sprite_Facts(i->mask_index)) {
    return i->x < r.left || i->x > r.right || i->y < r.top || i->y > r.bottom;
  }
  i->UpdateBoundingBox();
  return r.left > i->bbox_right || i->bbox_left > r.right || r.top > i->bbox_bottom || i->bbox_top > r.bottom;
}

void SetRegion(RValue* args) {
  g_region.left = F(args, 0);
  g_region.top = F(args, 1);
  g_region.right = g_region.left + F(args, 2);
  g_region.bottom = g_region.top + F(args, 3);
  g_region.inside = B(args, 4);
}

BUILTIN_ROUTINE(F_InstanceDeactivateAll) {
  for (CInstance* i : Gather(false)) SetActive(i, false);
  if (B(args, 0) && self && !self->pendingRemoval) SetActive(self, true);
}
BUILTIN_ROUTINE(F_InstanceDeactivateObject) {
  const int32_t selector = I(args, 0);
  if (selector == kSelectSelf || selector == kSelectOther) {
    CInstance* i = selector == kSelectSelf ? self : other;
    if (i) SetActive(i, false);
  } else if (selector == kSelectAll) {
    for (CInstance* i : Gather(false)) SetActive(i, false);
  } else if (selector >= kFirstInstanceId) {
    CInstance* i = Instance_Find(selector);
    if (i && i->Live()) SetActive(i, false);
  } else {
    for (CInstance* i : Gather(false)) {
      if (OfObject(i, selector)) SetActive(i, false);
    }
  }
}
BUILTIN_ROUTINE(F_InstanceDeactivateRegion) {
  SetRegion(args);
  for (CInstance* i : Gather(false)) {
    if (OutsideRegion(i) != g_region.inside) SetActive(i, false);
  }
  if (B(args, 5) && self && !self->pendingRemoval && self->deactivated) SetActive(self, true);
}
BUILTIN_ROUTINE(F_InstanceActivateAll) {
  for (CInstance* i : Gather(true)) SetActive(i, true);
}
BUILTIN_ROUTINE(F_InstanceActivateObject) {
  const int32_t selector = I(args, 0);
  if (selector == kSelectSelf || selector == kSelectOther) {
    CInstance* i = selector == kSelectSelf ? self : other;
    if (i && !i->pendingRemoval) SetActive(i, true);
  } else if (selector == kSelectAll) {
    for (CInstance* i : Gather(true)) SetActive(i, true);
  } else if (selector >= kFirstInstanceId) {
    CInstance* i = Instance_Find(selector);
    if (i && !i->pendingRemoval && i->deactivated) SetActive(i, true);
  } else {
    for (CInstance* i : Gather(true)) {
      if (OfObject(i, selector)) SetActive(i, true);
    }
  }
}
BUILTIN_ROUTINE(F_InstanceActivateRegion) {
  SetRegion(args);
  for (CInstance* i : Gather(true)) {
    if (OutsideRegion(i) != g_region.inside) SetActive(i, true);
  }
}

// ---- rooms and game ----

BUILTIN_ROUTINE(F_RoomGoto) { Command_RoomGoto(I(args, 0)); }
BUILTIN_ROUTINE(F_RoomGotoPrevious) { Command_RoomGotoPrevious(); }
BUILTIN_ROUTINE(F_RoomGotoNext) { Command_RoomGotoNext(); }
BUILTIN_ROUTINE(F_RoomPrevious) {
  const int32_t room = I(args, 0);
  SetReal(result, Room_Data(room) ? Room_Previous(room) : -1);
}
BUILTIN_ROUTINE(F_RoomNext) {
  const int32_t room = I(args, 0);
  SetReal(result, Room_Data(room) ? Room_Next(room) : -1);
}
BUILTIN_ROUTINE(F_RoomRestart) { Command_RoomRestart(); }
BUILTIN_ROUTINE(F_GameEnd) { Command_GameEnd(); }
BUILTIN_ROUTINE(F_GameRestart) { Command_GameRestart(); }
BUILTIN_ROUTINE(F_GameLoad) {
  const char* name = VXGetString(args, 0);
  GameLoad_FromFile(name ? name : "");
}
BUILTIN_ROUTINE(F_GameSave) {
  const char* name = VXGetString(args, 0);
  GameSave_ToFile(name ? name : "");
}
BUILTIN_ROUTINE(F_GameSaveBuffer) { SetBool(result, GameSave_ToBuffer(I(args, 0))); }
BUILTIN_ROUTINE(F_GameLoadBuffer) { SetBool(result, GameLoad_QueueBuffer(I(args, 0))); }
BUILTIN_ROUTINE(F_TransitionDefine) { SetReal(result, -1); }
BUILTIN_ROUTINE(F_TransitionExists) { SetReal(result, -1); }
BUILTIN_ROUTINE(F_Sleep) { Timing_Sleep(static_cast<int64_t>(I(args, 0)) * 1000); }

// ---- containment ----

bool InTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3) {
  const float ax = x3 - x1, ay = y3 - y1, bx = x2 - x1, by = y2 - y1, cx = px - x1, cy = py - y1;
  const float aa = ax * ax + ay * ay, ab = ax * bx + ay * by, ac = ax * cx + ay * cy;
  const float bb = bx * bx + by * by, bc = bx * cx + by * cy;
  const float denom = aa * bb - ab * ab;
  if (denom == 0) return false;  // degenerate: no point is inside
  const float inv = 1 / denom;
  const float u = (bb * ac - ab * bc) * inv;
  const float v = (aa * bc - ab * ac) * inv;
  return u >= 0 && v >= 0 && u + v < 1;
}

BUILTIN_ROUTINE(F_PointInRectangle) {
  const float px = F(args, 0), py = F(args, 1);
  SetBool(result, F(args, 2) <= px && px <= F(args, 4) && F(args, 3) <= py && py <= F(args, 5));
}
BUILTIN_ROUTINE(F_PointInTriangle) {
  SetBool(result, InTriangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                             F(args, 7)));
}
BUILTIN_ROUTINE(F_PointInCircle) {
  SetBool(result, Num_PointDistanceF(F(args, 0), F(args, 1), F(args, 2), F(args, 3)) <= F(args, 4));
}
BUILTIN_ROUTINE(F_RectangleInRectangle) {
  const float sx1 = std::min(F(args, 0), F(args, 2)), sx2 = std::max(F(args, 0), F(args, 2));
  const float sy1 = std::min(F(args, 1), F(args, 3)), sy2 = std::max(F(args, 1), F(args, 3));
  const float dx1 = std::min(F(args, 4), F(args, 6)), dx2 = std::max(F(args, 4), F(args, 6));
  const float dy1 = std::min(F(args, 5), F(args, 7)), dy2 = std::max(F(args, 5), F(args, 7));
  if (sx1 >= dx1 && sx2 <= dx2 && sy1 >= dy1 && sy2 <= dy2) return SetReal(result, 1);
  if (sx2 < dx1 || sx1 > dx2 || sy2 < dy1 || sy1 > dy2) return SetReal(result, 0);
  SetReal(result, 2);
}
BUILTIN_ROUTINE(F_RectangleInTriangle) {
  const float sx1 = F(args, 0), sy1 = F(args, 1), sx2 = F(args, 2), sy2 = F(args, 3);
  int inside = 0;
  for (auto [px, py] : {std::pair{sx1, sy1}, {sx2, sy1}, {sx1, sy2}, {sx2, sy2}}) {
    inside += InTriangle(px, py, F(args, 4), F(args, 5), F(args, 6), F(args, 7), F(args, 8), F(args, 9)) ? 1 : 0;
  }
  SetReal(result, inside == 4 ? 1 : (inside > 0 ? 2 : 0));
}
BUILTIN_ROUTINE(F_RectangleInCircle) {
  const float sx1 = F(args, 0), sy1 = F(args, 1), sx2 = F(args, 2), sy2 = F(args, 3);
  const float cx = F(args, 4), cy = F(args, 5), r = F(args, 6);
  // The corners are taken as given: the nearest point is clamped between them in order.
  auto clampTo = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
  const float nx = clampTo(cx, sx1, sx2) - cx, ny = clampTo(cy, sy1, sy2) - cy;
  if (nx * nx + ny * ny > r * r) return SetReal(result, 0);
  bool all = true;
  for (auto [px, py] : {std::pair{sx1, sy1}, {sx2, sy1}, {sx1, sy2}, {sx2, sy2}}) {
    const float dx = px - cx, dy = py - cy;
    all = all && dx * dx + dy * dy <= r * r;
  }
  SetReal(result, all ? 1 : 2);
}

#undef GAME_ROUTINE

struct Entry {
  const char* name;
  BuiltinRoutine routine;
  int32_t argCount;
  bool flag;
};

// The group in its fixed order. move_bounce and move_bounce_solid share one routine.
const Entry kGameFunctions[] = {
    {"move_random", F_MoveRandom, 2, false},
    {"place_free", F_PlaceFree, 2, false},
    {"place_empty", F_PlaceEmpty, 2, false},
    {"place_meeting", F_PlaceMeeting, 3, false},
    {"place_snapped", F_PlaceSnapped, 2, false},
    {"move_snap", F_MoveSnap, 2, false},
    {"move_towards_point", F_MoveTowardsPoint, 3, false},
    {"move_contact", F_MoveContact, 1, false},
    {"move_contact_solid", F_MoveContactSolid, 2, false},
    {"move_contact_all", F_MoveContactAll, 2, false},
    {"move_outside_solid", F_MoveOutsideSolid, 2, false},
    {"move_outside_all", F_MoveOutsideAll, 2, false},
    {"move_bounce", F_MoveBounceSolid, 1, false},
    {"move_bounce_solid", F_MoveBounceSolid, 1, false},
    {"move_bounce_all", F_MoveBounceAll, 1, false},
    {"move_wrap", F_MoveWrap, 3, false},
    {"motion_set", F_MotionSet, 2, false},
    {"motion_add", F_MotionAdd, 2, false},
    {"distance_to_point", F_DistanceToPoint, 2, false},
    {"distance_to_object", F_DistanceToObject, 1, false},
    {"path_start", F_PathStart, 4, false},
    {"path_end", F_PathEnd, 0, false},
    {"mp_linear_step", F_MpLinearStep, 4, false},
    {"mp_linear_path", F_MpLinearPath, 5, true},
    {"mp_linear_step_object", F_MpLinearStepObject, 4, false},
    {"mp_linear_path_object", F_MpLinearPathObject, 5, true},
    {"mp_potential_settings", F_MpPotentialSettings, 4, false},
    {"mp_potential_step", F_MpPotentialStep, 4, false},
    {"mp_potential_path", F_MpPotentialPath, 6, true},
    {"mp_potential_step_object", F_MpPotentialStepObject, 4, false},
    {"mp_potential_path_object", F_MpPotentialPathObject, 6, true},
    {"mp_grid_create", F_MpGridCreate, 6, true},
    {"mp_grid_destroy", F_MpGridDestroy, 1, true},
    {"mp_grid_clear_all", F_MpGridClearAll, 1, true},
    {"mp_grid_clear_cell", F_MpGridClearCell, 3, true},
    {"mp_grid_clear_rectangle", F_MpGridClearRectangle, 5, true},
    {"mp_grid_add_cell", F_MpGridAddCell, 3, true},
    {"mp_grid_get_cell", F_MpGridGetCell, 3, true},
    {"mp_grid_add_rectangle", F_MpGridAddRectangle, 5, true},
    {"mp_grid_add_instances", F_MpGridAddInstances, 3, true},
    {"mp_grid_path", F_MpGridPath, 7, true},
    {"mp_grid_draw", F_MpGridDraw, 1, true},
    {"mp_grid_to_ds_grid", F_MpGridToDsGrid, kAnyArgCount, true},
    {"collision_point", F_CollisionPoint, 5, false},
    {"collision_rectangle", F_CollisionRectangle, 7, false},
    {"collision_circle", F_CollisionCircle, 6, false},
    {"collision_ellipse", F_CollisionEllipse, 7, false},
    {"collision_line", F_CollisionLine, 7, false},
    {"instance_find", F_InstanceFind, 2, false},
    {"instance_exists", F_InstanceExists, 1, false},
    {"instance_number", F_InstanceNumber, 1, false},
    {"instance_position", F_InstancePosition, 3, false},
    {"instance_nearest", F_InstanceNearest, 3, false},
    {"instance_furthest", F_InstanceFurthest, 3, false},
    {"instance_place", F_InstancePlace, 3, false},
    {"instance_create", F_InstanceCreate, 3, false},
    {"instance_copy", F_InstanceCopy, 1, false},
    {"instance_change", F_InstanceChange, 2, false},
    {"instance_destroy", F_InstanceDestroy, 0, false},
    {"instance_sprite", F_InstanceSprite, 1, false},
    {"position_empty", F_PositionEmpty, 2, false},
    {"position_meeting", F_PositionMeeting, 3, false},
    {"position_destroy", F_PositionDestroy, 2, false},
    {"position_change", F_PositionChange, 4, false},
    {"instance_deactivate_all", F_InstanceDeactivateAll, 1, false},
    {"instance_deactivate_object", F_InstanceDeactivateObject, 1, false},
    {"instance_deactivate_region", F_InstanceDeactivateRegion, 6, false},
    {"instance_activate_all", F_InstanceActivateAll, 0, false},
    {"instance_activate_object", F_InstanceActivateObject, 1, false},
    {"instance_activate_region", F_InstanceActivateRegion, 5, false},
    {"room_goto", F_RoomGoto, 1, false},
    {"room_goto_previous", F_RoomGotoPrevious, 0, false},
    {"room_goto_next", F_RoomGotoNext, 0, false},
    {"room_previous", F_RoomPrevious, 1, false},
    {"room_next", F_RoomNext, 1, false},
    {"room_restart", F_RoomRestart, 0, false},
    {"game_end", F_GameEnd, 0, false},
    {"game_restart", F_GameRestart, 0, false},
    {"game_load", F_GameLoad, 1, false},
    {"game_save", F_GameSave, 1, false},
    {"game_save_buffer", F_GameSaveBuffer, 1, false},
    {"game_load_buffer", F_GameLoadBuffer, 1, false},
    {"transition_define", F_TransitionDefine, 2, true},
    {"transition_exists", F_TransitionExists, 1, true},
    {"sleep", F_Sleep, 1, false},
    {"point_in_rectangle", F_PointInRectangle, 6, true},
    {"point_in_triangle", F_PointInTriangle, 8, true},
    {"point_in_circle", F_PointInCircle, 5, true},
    {"rectangle_in_rectangle", F_RectangleInRectangle, 8, true},
    {"rectangle_in_triangle", F_RectangleInTriangle, 10, true},
    {"rectangle_in_circle", F_RectangleInCircle, 7, true},
};

}  // namespace

void InitGameFunctions() {
  for (const Entry& e : kGameFunctions) Function_Add(e.name, e.routine, e.argCount, e.flag);
}

