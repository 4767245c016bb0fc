/*
 * Carries out instance, room, query, movement and path-planning commands on the state in
 * g_WorldGame and g_Run. Queries go through FindSelected, which turns a selector into instances
 * and hands each to a test from collision.h. The place commands move the instance with AtPosition,
 * test, and put it back, and the movement and planning commands build on their answers. Room and
 * game commands just leave a request in g_Run.newRoom. The path planners walk the real instance
 * step by step, record where it went, and restore its pose before they return.
 */
#include "runner/world/commands.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "runner/core/numeric.h"
#include "runner/core/random.h"
#include "runner/shell/error_report.h"
#include "runner/shell/run_state.h"
#include "runner/world/collision.h"
#include "runner/world/draw_services.h"
#include "runner/world/frame.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/path.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"

namespace {

std::string WithNumber(const char* message, int32_t number) { return message + std::to_string(number); }

float Radians(float degrees) { return Num_Single(degrees * kPi / 180.0); }

// Calls f on each selected live instance (neither pending removal nor
// deactivated) in list order until f returns true; that instance or null.
template <class F>
CInstance* FindSelected(int32_t selector, F&& f) {
  // A selector is the "all" value, an instance id from kFirstInstanceId up, or an object index
  // from 0 up. Other negative values select nothing here, so self and other must be resolved by
  // the caller.
  if (selector == kSelectAll) {
    if (!g_WorldGame.room) return nullptr;
    // The link to the next instance is read after f returns, so f must not unlink the instance it
    // is given.
    for (CInstance* i = g_WorldGame.room->active.head; i; i = i->next) {
      if (i->Live() && f(i)) return i;
    }
    return nullptr;
  }
  if (selector >= kFirstInstanceId) {
    CInstance* i = Instance_Find(selector);
    return i && i->Live() && f(i) ? i : nullptr;
  }
  CObject* o = selector >= 0 ? Object_Find(selector) : nullptr;
  if (!o) return nullptr;
  for (InstanceNode* n = o->allInstances.head; n; n = n->next) {
    if (n->instance->Live() && f(n->instance)) return n->instance;
  }
  return nullptr;
}

// Moves the instance to (x, y) for the duration of a test.
template <class F>
auto AtPosition(CInstance* self, float x, float y, F&& f) {
  // Nothing may return between the two SetPosition calls, or the instance would stay at the trial
  // position. The result is taken before the move back.
  const float ox = self->x, oy = self->y;
  self->SetPosition(x, y);
  auto result = f();
  self->SetPosition(ox, oy);
  return result;
}

// Whether nothing (solid only unless `all`) collides with self at (x, y).
bool FreeAt(CInstance* self, float x, float y, bool all) {
  return all ? Command_PlaceEmpty(self, x, y) : Command_PlaceFree(self, x, y);
}

// Zero or a negative distance stands for 1000 steps. A small positive one such as 0.4 rounds to 0
// steps, which the callers treat as nothing to do.
int32_t MoveSteps(float maxDistance) { return maxDistance > 0 ? Num_RoundToInt32(maxDistance) : 1000; }

bool MP_PlaceFree(CInstance* instance, float x, float y, int32_t selector, bool all) {
  // The `all` switch matters just for the "all" selector. With an object or an instance id, any
  // hit blocks, solid or not.
  if (selector == kSelectAll) return FreeAt(instance, x, y, all);
  return !Command_PlaceMeeting(instance, selector, x, y);
}

// Brings an angle into 0 up to but not including 360, one turn per pass: -30 becomes 330 and 360
// becomes 0.
float Wrap360(float a) {
  while (a < 0) a += 360;
  while (a >= 360) a -= 360;
  return a;
}

// Tries one heading: it must be within the allowed turn and free both at the look-ahead point and
// at the step itself. The instance turns and moves if all three hold, and is left as it was
// otherwise.
bool MP_PotentialTryDirection(float dir, CInstance* instance, float stepSize, int32_t selector, bool all) {
  dir = Wrap360(dir);
  float turn = std::fabs(Wrap360(instance->direction) - dir);
  // Takes the shorter way round: from 350 to 10 the difference is 340, so the turn is 20.
  if (turn > 180) turn = 360 - turn;
  if (turn > g_WorldGame.potential.maxRotation) return false;
  const float a = Radians(dir);
  const float c = Num_CosF(a), s = Num_SinF(a);
  // The sine is subtracted because y grows downwards while angles grow counter-clockwise.
  const float aheadX = instance->x + c * g_WorldGame.potential.ahead * stepSize,
              aheadY = instance->y - s * g_WorldGame.potential.ahead * stepSize;
  if (!MP_PlaceFree(instance, aheadX, aheadY, selector, all)) return false;
  const float stepX = instance->x + c * stepSize, stepY = instance->y - s * stepSize;
  if (!MP_PlaceFree(instance, stepX, stepY, selector, all)) return false;
  instance->SetDirection(dir);
  instance->SetPosition(stepX, stepY);
  return true;
}

// The pose a planner has to give back. Its x and y also serve as the starting point after the
// instance has moved.
struct SavedPose {
  float x, y, direction;
  explicit SavedPose(const CInstance* i) : x(i->x), y(i->y), direction(i->direction) {}
  void Restore(CInstance* i) const {
    i->SetPosition(x, y);
    i->SetDirection(direction);
  }
};

// Throws away the path's old points and leaves an open, straight path that starts at the given
// position.
void StartPlannedPath(CPath* path, float x, float y) {
  path->Clear();
  path->SetKind(kPathStraight);
  path->SetClosed(false);
  path->AddPoint(x, y, 100);
}

}  // namespace

// ---- instances ----

CInstance* Command_InstanceCreate(int32_t object, float x, float y) {
  if (!Object_Find(object)) {
    Error_Show_Action(WithNumber("Creating instance for non-existing object: ", object).c_str(), false);
    return nullptr;
  }
  if (!g_WorldGame.room) return nullptr;
  CInstance* i = g_WorldGame.room->AddInstance(x, y, object);
  // The instance is already in the room when its create event runs, and createRun is set after the
  // event has returned.
  PerformEventForObject(i, i, object, kEventCreate, 0);
  i->createRun = 1;
  return i;
}

void Command_InstanceDestroy(CInstance* instance) {
  if (!instance || instance->destroyRun) return;
  // Set before the event, so a destroy event that destroys its own instance returns at once
  // instead of recursing. The same check makes a second destroy call harmless.
  instance->destroyRun = 1;
  PerformEventForObject(instance, instance, instance->object_index, kEventDestroy, 0);
  instance->MarkForRemoval();
}

void Command_InstanceChange(CInstance* instance, int32_t object, bool performEvents) {
  if (!Object_Find(object)) {
    Error_Show_Action(WithNumber("Asking to change into non-existing object: ", object).c_str(), false);
    return;
  }
  if (!instance || instance->object_index == object) return;
  // An instance whose destroy event has begun does not get it again, but it still changes object.
  if (performEvents && !instance->destroyRun) {
    PerformEventForObject(instance, instance, instance->object_index, kEventDestroy, 0);
  }
  // The order matters: the destroy event runs as the old object, then the object changes, then the
  // create event runs as the new one.
  instance->ChangeObject(object);
  if (performEvents) PerformEventForObject(instance, instance, object, kEventCreate, 0);
}

void Command_InstanceSetSprite(CInstance* instance, int32_t sprite) {
  if (!Sprite_Facts(sprite)) {
    Error_Show_Action(WithNumber("Setting instance to non-existing sprite: ", sprite).c_str(), false);
    return;
  }
  if (instance) instance->SetSpriteIndex(sprite);
}

// ---- rooms and game ----

// The neighbours of a room in the room order. Previous looks from the front,
// next from the back, so a room the order holds twice answers from its first
// (previous) or last (next) place. A room the order does not hold (one added
// at run time) gets the second-to-last (previous) or the second (next) entry;
// the first and the last room are tested by the callers before they ask.
int32_t Room_Previous(int32_t room) {
  const std::vector<int32_t>& order = Room_Order();
  const size_t n = order.size();
  // With fewer than two rooms there is no neighbour, and -1 goes on to the room check in
  // Command_RoomGoto.
  if (n < 2) return -1;
  // Starts at 1 because the entry at 0 has nothing before it.
  for (size_t k = 1; k < n; ++k) {
    if (order[k] == room) return order[k - 1];
  }
  return order[n - 2];
}

int32_t Room_Next(int32_t room) {
  const std::vector<int32_t>& order = Room_Order();
  const size_t n = order.size();
  if (n < 2) return -1;
  // The decrement happens in the condition, so the first index tested is n - 2, the last one that
  // has a successor, and the unsigned counter stops after 0. In the order 3, 5, 3, 7 the room
  // after 3 is 7, not 5.
  for (size_t k = n - 1; k-- > 0;) {
    if (order[k] == room) return order[k + 1];
  }
  return order[1];
}

// Changes no room itself; it records the request. A number without room data asks to quit instead.
void Command_RoomGoto(int32_t room) {
  if (!Room_Data(room)) {
    Error_Show(WithNumber("Unexisting room number: ", room).c_str(), true);
    g_Run.newRoom = kNewRoomQuit;
    return;
  }
  g_Run.newRoom = room;
}

void Command_RoomGotoPrevious() {
  const std::vector<int32_t>& order = Room_Order();
  // The ends are tested here because Room_Previous would treat a room at the front as one missing
  // from the order.
  if (!order.empty() && order.front() == g_WorldGame.roomIndex) {
    Error_Show("Moving to previous room before the first room.", true);
    g_Run.newRoom = kNewRoomQuit;
    return;
  }
  Command_RoomGoto(Room_Previous(g_WorldGame.roomIndex));
}

void Command_RoomGotoNext() {
  const std::vector<int32_t>& order = Room_Order();
  if (!order.empty() && order.back() == g_WorldGame.roomIndex) {
    Error_Show("Moving to next room after the last room.", true);
    g_Run.newRoom = kNewRoomQuit;
    return;
  }
  Command_RoomGoto(Room_Next(g_WorldGame.roomIndex));
}

void Command_RoomRestart() { Command_RoomGoto(g_WorldGame.roomIndex); }
// Shares one field with the room changes, so a later request replaces an earlier one.
void Command_GameEnd() { g_Run.newRoom = kNewRoomEndGame; }
void Command_GameRestart() { g_Run.newRoom = kNewRoomRestart; }

// ---- queries ----

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t selector, bool precise, bool notme) {
  return FindSelected(selector,
                      [&](CInstance* i) { return !(notme && i == self) && Instance_CollisionPoint(i, x, y, precise); });
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t selector,
                                      bool precise, bool notme) {
  return FindSelected(selector, [&](CInstance* i) {
    return !(notme && i == self) && Instance_CollisionRectangle(i, x1, y1, x2, y2, precise);
  });
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t selector,
                                    bool precise, bool notme) {
  return FindSelected(selector, [&](CInstance* i) {
    return !(notme && i == self) && Instance_CollisionEllipse(i, x1, y1, x2, y2, precise);
  });
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t selector,
                                 bool precise, bool notme) {
  return FindSelected(selector, [&](CInstance* i) {
    return !(notme && i == self) && Instance_CollisionLine(i, x1, y1, x2, y2, precise);
  });
}

CInstance* Command_InstancePosition(float x, float y, int32_t selector) {
  // No instance is asking, so there is none to leave out.
  return Command_CollisionPoint(nullptr, x, y, selector, true, false);
}

namespace {
CInstance* Extreme(float x, float y, int32_t selector, bool nearest) {
  // Nearest and furthest make sense among several instances; a single id gives null.
  if (selector >= kFirstInstanceId) return nullptr;
  CInstance* best = nullptr;
  double bestD = 0;
  FindSelected(selector, [&](CInstance* i) {
    const double dx = static_cast<double>(i->x) - x, dy = static_cast<double>(i->y) - y;
    const double d = dx * dx + dy * dy;
    // The strict comparison keeps the earlier instance on a tie. Squared distances order the same
    // way as real ones, so no root is needed.
    if (!best || (nearest ? d < bestD : d > bestD)) {
      best = i;
      bestD = d;
    }
    // Returning false keeps FindSelected going to the end of the list; the answer is collected in
    // best.
    return false;
  });
  return best;
}
}  // namespace

CInstance* Command_InstanceNearest(float x, float y, int32_t selector) { return Extreme(x, y, selector, true); }
CInstance* Command_InstanceFurthest(float x, float y, int32_t selector) { return Extreme(x, y, selector, false); }

// Moves self once and runs the whole search there. self may be among the selected instances,
// because Collision_Instance is false for an instance with itself.
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t selector) {
  return AtPosition(self, x, y, [&] {
    return FindSelected(selector, [&](CInstance* i) { return Collision_Instance(self, i, true); });
  });
}

namespace {
bool NothingCollides(CInstance* self, float x, float y, bool solidOnly) {
  // Without a room there is nothing to hit, so the place counts as free.
  if (!g_WorldGame.room) return true;
  return AtPosition(self, x, y, [&] {
    for (CInstance* i = g_WorldGame.room->active.head; i; i = i->next) {
      if (solidOnly && !i->solid) continue;
      // No separate check for self or for pending removal is needed: Collision_Instance is false
      // for both.
      if (Collision_Instance(self, i, true)) return false;
    }
    return true;
  });
}
}  // namespace

bool Command_PlaceEmpty(CInstance* self, float x, float y) { return NothingCollides(self, x, y, false); }
bool Command_PlaceFree(CInstance* self, float x, float y) { return NothingCollides(self, x, y, true); }

bool Command_PlaceMeeting(CInstance* self, int32_t selector, float x, float y) {
  return Command_InstancePlace(self, x, y, selector) != nullptr;
}

int32_t Command_InstanceNumber(int32_t selector) {
  int32_t n = 0;
  // The callback counts and returns false, so the search visits the whole selection.
  FindSelected(selector, [&](CInstance*) {
    ++n;
    return false;
  });
  // Instances waiting in the list of object changes are added when their object is exactly the
  // selector. An instance id is left out, since its count is already 0 or 1.
  if (selector != kSelectAll && selector < kFirstInstanceId && Object_Find(selector)) {
    for (CInstance* i : Pending_ObjectChanges()) {
      if (i->object_index == selector && i->Live()) ++n;
    }
  }
  return n;
}

// True when a selected instance covers the point, and false when none does.
bool Command_PositionEmpty(float x, float y, int32_t selector) {
  return Command_InstancePosition(x, y, selector) != nullptr;
}

// ---- motion ----

void Command_MoveSnap(CInstance* instance, float hsnap, float vsnap) {
  float x = instance->x, y = instance->y;
  // A snap of 0 or less leaves that axis alone. Halves go to the even multiple: with a snap of 16,
  // both 24 (1.5) and 40 (2.5) become 32.
  if (hsnap > 0) x = Num_Single(Num_RoundHalfEven(x / hsnap) * hsnap);
  if (vsnap > 0) y = Num_Single(Num_RoundHalfEven(y / vsnap) * vsnap);
  instance->SetPosition(x, y);
}

void Command_MoveTowardsPoint(CInstance* instance, float x, float y, float speed) {
  instance->ChangeHspeed(x - instance->x);
  instance->ChangeVspeed(y - instance->y);
  // Comes last because the offset set above serves for the direction; its length, 5 for the offset
  // (3, 4), is not the wanted speed.
  instance->SetSpeed(speed);
}

void Command_MoveContact(CInstance* instance, float direction, float maxDistance, bool all) {
  const int32_t steps = MoveSteps(maxDistance);
  const float a = Radians(direction);
  const float ux = Num_CosF(a), uy = -Num_SinF(a);
  // An instance that already collides does not move.
  if (steps < 1 || !FreeAt(instance, instance->x, instance->y, all)) return;
  for (int32_t k = 0; k < steps; ++k) {
    const float nx = instance->x + ux, ny = instance->y + uy;
    // Each position is tested before the move, so the instance stops on the last free one, at most
    // one unit from the obstacle.
    if (!FreeAt(instance, nx, ny, all)) return;
    instance->SetPosition(nx, ny);
  }
}

void Command_MoveOutside(CInstance* instance, float direction, float maxDistance, bool all) {
  const int32_t steps = MoveSteps(maxDistance);
  const float a = Radians(direction);
  const float ux = Num_CosF(a), uy = -Num_SinF(a);
  // The reverse of Command_MoveContact: it acts just when the instance collides now.
  if (steps < 1 || FreeAt(instance, instance->x, instance->y, all)) return;
  for (int32_t k = 0; k < steps; ++k) {
    // Moves first and tests afterwards. If the steps run out, the instance stays where the last
    // one took it, even when that is not free.
    instance->SetPosition(instance->x + ux, instance->y + uy);
    if (FreeAt(instance, instance->x, instance->y, all)) return;
  }
}

void Command_MoveBounce(CInstance* i, bool advanced, bool all) {
  bool collided = false;
  if (!FreeAt(i, i->x, i->y, all)) {
    // Steps back to the previous position, so the tests below look ahead from there.
    i->SetPosition(i->xprevious, i->yprevious);
    collided = true;
  }
  if (!advanced) {
    // Tries the horizontal, the vertical and the combined move separately to learn which side was
    // hit.
    const bool h = FreeAt(i, i->x + i->hspeed, i->y, all);
    const bool v = FreeAt(i, i->x, i->y + i->vspeed, all);
    const bool d = FreeAt(i, i->x + i->hspeed, i->y + i->vspeed, all);
    if (!h) {
      i->ChangeHspeed(-i->hspeed);
      if (!v) i->ChangeVspeed(-i->vspeed);
    } else if (v) {
      // Each axis is free alone but not both together: a corner was hit head on, so both speeds
      // turn round.
      if (!d) {
        i->ChangeHspeed(-i->hspeed);
        i->ChangeVspeed(-i->vspeed);
      }
    } else {
      i->ChangeVspeed(-i->vspeed);
    }
    return;
  }
  // Works in steps of 10 degrees: 315 gives 31.5, which rounds to the even 32, so d0 is 320.
  const float d0 = Num_Single(Num_RoundHalfEven(i->direction / 10.0) * 10.0);
  auto search = [&](float sign, bool* found) {
    float a = d0;
    *found = false;
    // 35 steps reach 350 degrees away from d0, which covers each other multiple of 10; d0 itself
    // is not tried. If none is free, the angle at the far end is returned.
    for (int k = 0; k < 35; ++k) {
      a = d0 + sign * 10.0f * static_cast<float>(k + 1);
      const float r = Radians(a);
      if (FreeAt(i, i->x + Num_CosF(r) * i->speed, i->y - Num_SinF(r) * i->speed, all)) {
        *found = true;
        break;
      }
      // Shared by both searches: one blocked heading on either side counts as a collision.
      collided = true;
    }
    return a;
  };
  bool downFound, upFound;
  const float aDown = search(-1, &downFound);
  const float aUp = search(1, &upFound);
  if (upFound && !collided) return;
  // Mirrors d0 on the surface found. Above a flat floor, d0 = 320 finds 180 on the way down and
  // 360 on the way up, and 360 + 180 + 180 - 320 = 400, which is 40 degrees. If both searches stop
  // equally far from d0, or neither finds a free heading, the result is d0 + 180, straight back.
  i->SetDirection(aUp + aDown + 180 - d0);
}

void Command_WrapOnSpeed(CInstance* instance, bool horizontal, bool vertical) {
  if (!g_WorldGame.room) return;
  // Without a sprite the size stays 0 and the instance wraps by the room size alone.
  float w = 0, h = 0;
  if (const SpriteFacts* s = Sprite_Facts(instance->sprite_index)) {
    w = static_cast<float>(s->width) * instance->image_xscale;
    h = static_cast<float>(s->height) * instance->image_yscale;
  }
  const float rw = static_cast<float>(g_WorldGame.room->width), rh = static_cast<float>(g_WorldGame.room->height);
  float x = instance->x, y = instance->y;
  if (horizontal) {
    // Wraps just when moving towards that edge, so an instance coming in from outside is not
    // thrown back. With a room 640 wide and a sprite 32 wide, -4 becomes 668 when moving left, and
    // 650 becomes -22 when moving right.
    if (instance->hspeed < 0 && x < 0) x = rw + x + w;
    if (instance->hspeed > 0 && x >= rw) x = x - rw - w;
  }
  if (vertical) {
    if (instance->vspeed < 0 && y < 0) y = rh + y + h;
    if (instance->vspeed > 0 && y >= rh) y = y - rh - h;
  }
  instance->SetPosition(x, y);
}

void Command_MoveRandom(CInstance* instance, float hsnap, float vsnap, int32_t tries) {
  if (!g_WorldGame.room) return;
  int32_t x1 = 0, x2 = g_WorldGame.room->width, y1 = 0, y2 = g_WorldGame.room->height;
  if (Sprite_Facts(instance->sprite_index) || Sprite_Facts(instance->mask_index)) {
    instance->UpdateBoundingBox();
    // The range for the origin that keeps the box in the room. With x 100, a box from 92 to 107
    // and a room 640 wide, it runs from 8 to 633.
    x1 = Num_RoundToInt32(instance->x - instance->bbox_left);
    x2 = Num_RoundToInt32(g_WorldGame.room->width + instance->x - instance->bbox_right);
    y1 = Num_RoundToInt32(instance->y - instance->bbox_top);
    y2 = Num_RoundToInt32(g_WorldGame.room->height + instance->y - instance->bbox_bottom);
  }
  for (int32_t k = 0; k < tries; ++k) {
    double px = x1 + static_cast<int32_t>(Random_Int(x2 - x1));
    double py = y1 + static_cast<int32_t>(Random_Int(y2 - y1));
    if (hsnap > 0) px = std::floor(px / hsnap) * hsnap;
    if (vsnap > 0) py = std::floor(py / vsnap) * vsnap;
    // Solid instances alone block a spot. When every try fails, the instance stays where it was.
    if (Command_PlaceFree(instance, Num_Single(px), Num_Single(py))) {
      instance->SetPosition(Num_Single(px), Num_Single(py));
      return;
    }
  }
}

void Command_PositionDestroy(float x, float y) {
  if (!g_WorldGame.room) return;
  for (CInstance* i = g_WorldGame.room->active.head; i;) {
    // Read before the destroy event runs, because game code in that event can change this
    // instance's place in the list.
    CInstance* next = i->next;
    if (!i->destroyRun && Instance_CollisionPoint(i, x, y, true)) Command_InstanceDestroy(i);
    i = next;
  }
}

void Command_PositionChange(float x, float y, int32_t object, bool performEvents) {
  // Checked once up front, so a bad object reports one error instead of one for each instance hit.
  if (!Object_Find(object)) {
    Error_Show_Action(WithNumber("Asking to change into non-existing object: ", object).c_str(), false);
    return;
  }
  if (!g_WorldGame.room) return;
  for (CInstance* i = g_WorldGame.room->active.head; i;) {
    CInstance* next = i->next;
    if (Instance_CollisionPoint(i, x, y, true)) Command_InstanceChange(i, object, performEvents);
    i = next;
  }
}

// ---- motion planning ----

float MP_PointDirection(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1, dy = y2 - y1;
  // Straight up and down get exact angles, and two equal points give 0.
  if (dx == 0) {
    if (dy > 0) return 270;
    if (dy < 0) return 90;
    return 0;
  }
  const float a = Num_Single(Num_RadToDeg(Num_Atan2F(dy, dx)));
  // Turns the downward y axis into counter-clockwise degrees: an offset of (1, 1) has an arc
  // tangent of 45 and gives 315, and (1, -1) gives 45.
  return a > 0 ? 360 - a : -a;
}

bool MP_LinearStep(CInstance* i, float xgoal, float ygoal, float stepSize, int32_t selector, bool all) {
  if (i->x == xgoal && i->y == ygoal) return true;
  const float dist = Num_PointDistanceF(i->x, i->y, xgoal, ygoal);
  float tx = xgoal, ty = ygoal;
  // Scales the offset down to one step: from (0, 0) to (30, 40) with step 10 the distance is 50
  // and the target is (6, 8). A goal within one step is aimed at directly, which also avoids
  // dividing by 0.
  if (stepSize < dist) {
    tx = i->x + (xgoal - i->x) * stepSize / dist;
    ty = i->y + (ygoal - i->y) * stepSize / dist;
  }
  if (MP_PlaceFree(i, tx, ty, selector, all)) {
    i->SetDirection(MP_PointDirection(i->x, i->y, tx, ty));
    i->SetPosition(tx, ty);
  }
  // Tells whether the goal was within one step, not whether the move took place.
  return stepSize >= dist;
}

bool MP_LinearPath(CInstance* i, int32_t pathIndex, float xgoal, float ygoal, float stepSize, int32_t selector,
                   bool all) {
  CPath* path = Path_Find(pathIndex);
  // A step of 0 or less would make no progress. The path is untouched when this fails.
  if (!path || stepSize <= 0) return false;
  const SavedPose pose(i);
  StartPlannedPath(path, i->x, i->y);
  while (true) {
    const float bx = i->x, by = i->y;
    if (MP_LinearStep(i, xgoal, ygoal, stepSize, selector, all)) break;
    // The position did not change, so the way is blocked. The pose is restored, while the path
    // keeps the points recorded so far.
    if (i->x == bx && i->y == by) {
      pose.Restore(i);
      return false;
    }
    path->AddPoint(i->x, i->y, 100);
  }
  path->AddPoint(xgoal, ygoal, 100);
  pose.Restore(i);
  return true;
}

bool MP_PotentialStep(CInstance* i, float xgoal, float ygoal, float stepSize, int32_t selector, bool all) {
  if (i->x == xgoal && i->y == ygoal) return true;
  if (stepSize >= Num_PointDistanceF(i->x, i->y, xgoal, ygoal)) {
    if (MP_PlaceFree(i, xgoal, ygoal, selector, all)) {
      i->SetDirection(MP_PointDirection(i->x, i->y, xgoal, ygoal));
      i->SetPosition(xgoal, ygoal);
    }
    return true;
  }
  const float g = MP_PointDirection(i->x, i->y, xgoal, ygoal);
  // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter): the turn widens by the set step, in degrees
  for (float a = 0; a < 180; a += g_WorldGame.potential.rotationStep) {
    if (MP_PotentialTryDirection(g - a, i, stepSize, selector, all)) return false;
    if (MP_PotentialTryDirection(g + a, i, stepSize, selector, all)) return false;
  }
  // No heading worked: turn in place, so that the next step can reach headings the turn limit
  // ruled out this time.
  if (g_WorldGame.potential.onSpot) i->SetDirection(i->direction + g_WorldGame.potential.maxRotation);
  return false;
}

bool MP_PotentialPath(CInstance* i, int32_t pathIndex, float xgoal, float ygoal, float stepSize, float factor,
                      int32_t selector, bool all) {
  CPath* path = Path_Find(pathIndex);
  if (!path || factor < 1 || stepSize <= 0) return false;
  const SavedPose pose(i);
  StartPlannedPath(path, i->x, i->y);
  // Caps the detour: a straight distance of 100 with factor 4 allows a path up to 400 long. A
  // factor below 1 is refused above, as not even the straight way would fit.
  const float limit = Num_PointDistanceF(pose.x, pose.y, xgoal, ygoal) * factor;
  bool ok = false;
  if (MP_PotentialStep(i, xgoal, ygoal, stepSize, selector, all)) {
    ok = true;
  } else {
    float previous = -1;
    int stalls = 0;
    while (true) {
      path->AddPoint(i->x, i->y, 100);
      const float len = path->GetLength();
      if (len > limit) break;
      if (len == previous) {
        // An unchanged length means the instance did not move. It may be turning in place, so up
        // to 100 such steps in a row are accepted before giving up.
        if (++stalls > 100) break;
      } else {
        stalls = 0;
      }
      previous = len;
      if (MP_PotentialStep(i, xgoal, ygoal, stepSize, selector, all)) {
        ok = true;
        break;
      }
    }
  }
  if (ok) path->AddPoint(xgoal, ygoal, 100);
  // Needed on success and failure alike, since the search moved the instance itself.
  pose.Restore(i);
  return ok;
}

void MP_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot) {
  // The lower bound of 1 keeps the fan in MP_PotentialStep advancing and the look-ahead point no
  // nearer than the step itself.
  g_WorldGame.potential.maxRotation = std::max(maxRotation, 1.0f);
  g_WorldGame.potential.rotationStep = std::max(rotationStep, 1.0f);
  g_WorldGame.potential.ahead = std::max(ahead, 1.0f);
  g_WorldGame.potential.onSpot = onSpot;
}

void MP_ResetSettings() { g_WorldGame.potential = PotentialSettings{}; }

// ---- entry points of compiled code ----

int32_t Instance_Create(float x, float y, int32_t object) {
  CInstance* i = Command_InstanceCreate(object, x, y);
  // Compiled code works with ids, so a failed creation becomes -1 instead of null.
  return i ? i->id : -1;
}

bool Instance_Exists(CInstance* self, CInstance* other, int32_t selector) {
  // Comes first, so that kNoone and lower values do not reach the object search.
  if (selector == kNoone || selector < kNoone) return false;
  if (selector == kSelectSelf) return self && self->Live();
  if (selector == kSelectOther) return other && other->Live();
  if (selector == kSelectAll) return FindSelected(kSelectAll, [](CInstance*) { return true; }) != nullptr;
  if (selector >= kFirstInstanceId) {
    CInstance* i = Instance_Find(selector);
    return i && i->Live();
  }
  if (FindSelected(selector, [](CInstance*) { return true; })) return true;
  // An instance waiting to be activated counts as existing too, but here its own object must equal
  // the selector.
  for (CInstance* i : Pending_Activations()) {
    if (i->Live() && i->object_index == selector) return true;
  }
  return false;
}

int32_t Instance_Number(CInstance* self, CInstance* other, int32_t selector) {
  // Self and other are settled here because Command_InstanceNumber does not know who is asking; a
  // null or no longer live instance counts as 0.
  if (selector == kSelectSelf) return self && self->Live() ? 1 : 0;
  if (selector == kSelectOther) return other && other->Live() ? 1 : 0;
  return Command_InstanceNumber(selector);
}
