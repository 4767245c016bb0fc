/*
 * Implements the physics functions that scripts call, as thin routines over the current room's
 * world, the fixture definitions, the bodies of instances and the joints. kPhysicsGroup pairs
 * names with routines and InitPhysicsFunctions registers it. Bound routines receive their
 * arguments already read as the types of physics_args, while the joint constructors read theirs by
 * position. A routine looks up the world, body or joint it needs, reports what is missing and
 * leaves, or else turns pixel lengths into the world's units and passes them on. A world has to
 * exist before circle, box, edge or point data can be set, because those are scaled at once, and
 * before a fixture can be bound.
 */
#include "runner/physics/physics_builtins.h"

#include <cmath>

#include "runner/core/binder.h"
#include "runner/core/function_table.h"
#include "runner/core/numeric.h"
#include "runner/physics/physics_args.h"
#include "runner/physics/physics_debug_draw.h"
#include "runner/physics/physics_rooms.h"
#include "runner/physics/physics_world.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/room.h"
#include "runner/world/world.h"
#include "runner/world/world_lifetime.h"

namespace {

constexpr const char* kNoRoom = "No room is available to create a physics world for";
constexpr const char* kNoWorld = "The current room does not have a physics world representation";
constexpr const char* kNoBody = "The instance does not have an associated physics representation";
// This text and the next are arrays because ReportedKind takes them as template arguments, where a
// pointer to a string literal is not allowed.
constexpr char kNoFixture[] = "The physics fixture does not exist";
constexpr char kNoJoint[] = "A joint does not exist";
constexpr const char* kCannotBind = "Cannot bind a fixture if no physics world exists for the current room";
constexpr const char* kBadPoint =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";

using namespace binder;
using namespace physics_args;

// The joint constructors read their many arguments by position.
float ArgF(const RValue* args, int i) { return Float::FromArgument(args, 0, i); }
// The 0 stands for the argument count, which the readings ignore.
int32_t ArgInt(const RValue* args, int i) { return Int::FromArgument(args, 0, i); }
bool ArgJointOn(const RValue* args, int i) { return JointOn::FromArgument(args, 0, i); }

// The text goes through "%s" so that a percent sign in it is printed and not taken as a format.
void Report(const char* text) { Physics_Error(false, "%s", text); }
void SetResult(RValue* result, double value) { *result = MakeReal(value); }

bool HasRoom() { return g_WorldGame.room != nullptr; }
CPhysicsWorld* RoomWorld() { return Physics_CurrentWorld(); }
// Gives 0 without a room, so it can be called before any room test.
int32_t RoomSpeed() { return g_WorldGame.room ? g_WorldGame.room->speed : 0; }

// ---- world ----

void WorldCreate(Float scale) {
  if (!HasRoom()) return Report(kNoRoom);
  // The write-back divides every body position by the scale: at 0 or not a
  // number every instance lands at an infinite or undefined place. Below 0
  // every radius and half size turns negative, which the shapes refuse.
  if (!std::isfinite(scale.value) || scale <= 0) {
    return Report("The physics world scale must be a finite number above 0");
  }
  // A second call keeps the world with all it holds and changes only these two fields. Nothing
  // here converts lengths that were set under the old scale. The update speed goes back to the
  // room's speed, which undoes an earlier physics_world_update_speed.
  if (CPhysicsWorld* w = RoomWorld()) {
    w->scale = scale;
    w->updateSpeed = RoomSpeed();
    return;
  }
  // The current room's world is handed over as a unique_ptr, so nothing here has to free it.
  Physics_SetCurrentWorld(std::make_unique<CPhysicsWorld>(scale, RoomSpeed()));
}

// The world of the current room, or null after the room or world message.
CPhysicsWorld* WorldOrReport() {
  // The room is tested first, so that a missing room gets its own message and not the one about
  // the world.
  if (!HasRoom()) {
    Report(kNoRoom);
    return nullptr;
  }
  CPhysicsWorld* w = RoomWorld();
  if (!w) Report(kNoWorld);
  return w;
}

void WorldGravity(Float gx, Float gy) {
  CPhysicsWorld* w = WorldOrReport();
  if (!w) return;
  // A gravity that is not finite makes the position of every dynamic body
  // not a number from the next step on, for good.
  if (!std::isfinite(gx.value) || !std::isfinite(gy.value)) return Report("The gravity must be finite numbers");
  w->SetGravity(gx, gy);
}

void WorldDrawDebug(Flags flags) {
  CPhysicsWorld* w = RoomWorld();
  if (!w) return Report(kNoWorld);
  // Only the low 8 bits are passed on: 0x1FF draws as 0xFF. Flags are truncated and not rounded,
  // so 3.9 counts as 3.
  w->DrawDebug(flags & 0xFF);
}

void PauseEnable(On on) {
  CPhysicsWorld* w = RoomWorld();
  if (!w) return Report("physics_pause_enable() The current room does not have a physics world representation");
  w->paused = on;
}

// ---- fixture definitions ----

// A kind of object the built-ins name by id: an id naming none is reported
// with the kind's text.
template <class T, T* (*Lookup)(int32_t), const char* Missing>
struct ReportedKind {
  using Item = T;
  // Null means the message has already been given, so a caller just leaves. The pointer is
  // borrowed from the lookup.
  static T* Find(int32_t id) {
    T* item = Lookup(id);
    if (!item) Report(Missing);
    return item;
  }
};

// Fixture definitions.
using FixtureKind = ReportedKind<CPhysicsFixture, PhysicsFixture_Find, kNoFixture>;
// The id is read with Int, so 2.5 names fixture 2. Built-ins that return a number name a value for
// a missing item, as Fixture<-1> and Joint<0> do in the table; those that return nothing leave the
// list empty.
template <auto... Missing>
using Fixture = Handle<FixtureKind, Int, Missing...>;

// Sets a field of a fixture definition.
template <auto Set, class Value>
void FixtureSet(Fixture<> f, Value value) {
  // `Set` is a lambda without captures given as a template argument, so one template serves all
  // the plain fields. The fixture is used without a null test here and in the routines below,
  // which relies on the handle having been resolved before the body runs.
  Set(*f, value);
}

// The room's world, for the shapes measured in the world's scale; null
// after the message.
CPhysicsWorld* ShapeWorld() {
  // Asks for the world alone: without a room the message is also the one about the world.
  CPhysicsWorld* w = RoomWorld();
  if (!w) Report(kNoWorld);
  return w;
}

// Lengths are read as floats and scaled in float, as the joint anchors and
// the apply points are.
void FixtureSetCircleShape(Fixture<> f, Float radius) {
  CPhysicsWorld* w = ShapeWorld();
  // A radius of 16 at scale 0.1 is stored as 1.6. When the world is missing, the short circuit
  // keeps the second message from following the first.
  if (w && !f->SetCircleShape(radius * w->scale)) Report("The circle radius must be a finite number of 0 or more");
}

// Takes half sizes: a box of 32 by 32 pixels is asked for with 16 and 16, and at scale 0.1 reaches
// the fixture as 1.6 and 1.6.
void FixtureSetBoxShape(Fixture<> f, Float halfWidth, Float halfHeight) {
  CPhysicsWorld* w = ShapeWorld();
  if (w && !f->SetBoxShape(halfWidth * w->scale, halfHeight * w->scale)) {
    Report("The box half width and half height must be finite numbers above 0");
  }
}

void FixtureSetEdgeShape(Fixture<> f, Float x1, Float y1, Float x2, Float y2) {
  CPhysicsWorld* w = ShapeWorld();
  if (!w) return;
  // One copy of the scale serves all four coordinates: an edge from 0, 0 to 100, 0 at scale 0.1
  // runs from 0, 0 to 10, 0.
  const float s = w->scale;
  if (!f->SetEdgeShape(x1 * s, y1 * s, x2 * s, y2 * s)) Report("The edge points must be finite numbers and lie apart");
}

// Each point is scaled as it is added, with the scale of that moment. A refused point gives the
// one message that covers the kind of shape, the order and the number of points.
void FixtureAddPoint(Fixture<> f, Float x, Float y) {
  CPhysicsWorld* w = ShapeWorld();
  if (w && !f->AddPoint(x * w->scale, y * w->scale)) Report(kBadPoint);
}

// Every instance of an object and of its descendants, oldest first.
void ObjectInstances(CObject* object, std::vector<CInstance*>& out) {
  // Appends to `out` without clearing it.
  for (InstanceNode* n = object->allInstances.head; n; n = n->next) out.push_back(n->instance);
}

// Targets of binding, removal and overlap tests: -1 the caller, -3 every
// active instance, an instance id, or an object with its descendants.
// False (after the message) when an instance id names no instance or the
// target names nothing.
bool ResolveTargets(int32_t target, CInstance* self, const char* invalidText, std::vector<CInstance*>& out) {
  // The number alone picks the branch: 100005 is looked up as an instance, 12 as an object, and -2
  // or -4 names nothing. Only an unknown instance id gives a message; a missing caller, an unknown
  // object or another negative number returns false silently.
  if (target == -1) {
    if (!self) return false;
    out.push_back(self);
  } else if (target == -3) {
    // Without a room, -3 still succeeds, with an empty list.
    if (g_WorldGame.room) {
      for (CInstance* i = g_WorldGame.room->active.head; i; i = i->next) out.push_back(i);
    }
  } else if (target >= 100000) {
    CInstance* i = Instance_Find(target);
    if (!i) {
      Report(invalidText);
      return false;
    }
    out.push_back(i);
  } else if (CObject* o = target >= 0 ? Object_Find(target) : nullptr) {
    ObjectInstances(o, out);
  } else {
    return false;
  }
  // Instances flagged for destruction or deactivated are left out.
  std::erase_if(out, [](CInstance* i) { return !i->Live(); });
  // The list may be empty here, as for an object without live instances. Callers then loop over
  // nothing and return the value they started with.
  return true;
}

// The index of the fixture bound to the last target, or -1.
double BindToTargets(CInstance* self, CPhysicsFixture* f, int32_t target, float offsetX, float offsetY) {
  // Tested before the targets, so without a world the target is never looked at and its message
  // cannot appear.
  CPhysicsWorld* w = RoomWorld();
  if (!w) {
    Report(kCannotBind);
    return -1;
  }
  std::vector<CInstance*> targets;
  if (!ResolveTargets(target, self, "  is not valid.", targets)) return -1;
  int32_t index = -1;
  // The offsets go on as given, not multiplied by the scale here as shape lengths are. Each target
  // overwrites the index: results of 0, 0 and 2 return 2, and an empty list returns -1.
  for (CInstance* i : targets) index = w->BindFixture(f, i, offsetX, offsetY);
  return index;
}

// ---- bodies ----

// The caller's physics object and the room's world, or null after the
// message; `needWorld` is false for the one built-in that needs no scale.
CPhysicsObject* BodyOrReport(CInstance* self, bool needWorld, CPhysicsWorld** world = nullptr) {
  // The body is tested before the world, so a caller without either gets the message about the
  // body. Torque and the fixture getters and setters pass `needWorld` as false.
  CPhysicsObject* o = Physics_ObjectOf(self);
  if (!o) {
    Report(kNoBody);
    return nullptr;
  }
  CPhysicsWorld* w = RoomWorld();
  if (needWorld && !w) {
    Report(kNoWorld);
    return nullptr;
  }
  // Written only on success, so a caller may read it only after testing the returned body. With
  // `needWorld` false it can be null.
  if (world) *world = w;
  return o;
}

// Points and centres are read as floats and scaled in float.
template <void (CPhysicsObject::*Apply)(float, float, float, float)>
void ApplyAtPoint(Float x, Float y, Float fx, Float fy, Self self) {
  CPhysicsWorld* w;
  CPhysicsObject* o = BodyOrReport(self.instance, true, &w);
  // A body here means that w was filled too, since the world was asked for. Only the point is
  // scaled, while the force or impulse goes on as given: at scale 0.1 the point 200, 100 becomes
  // 20, 10 and fx stays fx.
  if (!o) return;
  (o->*Apply)(x * w->scale, y * w->scale, fx, fy);
}

void MassProperties(Float mass, Float centreX, Float centreY, Float inertia, Self self) {
  CPhysicsWorld* w;
  CPhysicsObject* o = BodyOrReport(self.instance, true, &w);
  if (!o) return;
  // Only the centre is a length in pixels; mass and inertia are passed as given. A refusal by the
  // body comes back as false and becomes the message.
  if (!o->SetMassProperties(mass, centreX * w->scale, centreY * w->scale, inertia)) {
    Report("The mass properties must be finite numbers that leave an inertia above 0 about the centre of mass");
  }
}

void DrawDebug(Self self) {
  CPhysicsWorld* w = RoomWorld();
  if (!w) return Report(kNoWorld);
  // The inverse scale leads back from the world's units to pixels: 0.1 gives 10. WorldCreate lets
  // no scale of 0 through, which this division needs. A caller without a body draws nothing and
  // gets no message.
  if (CPhysicsObject* o = Physics_ObjectOf(self.instance)) PhysicsObject_DrawDebug(o, 1.0f / w->scale);
}

// The place is read as doubles, unlike the floats of the apply points. The body is tested first,
// then the world, then the target.
bool TestOverlap(Real xArg, Real yArg, Real angleArg, Int target, Self self) {
  CInstance* me = self.instance;
  if (!Physics_ObjectOf(me)) {
    Report(kNoBody);
    return false;
  }
  CPhysicsWorld* w = RoomWorld();
  if (!w) {
    Report(kNoWorld);
    return false;
  }
  // Worked out once and used for every target. The test for finite numbers waits until the targets
  // are resolved, so a bad instance id is reported even when the place is not a number.
  const b2Transform at = w->OverlapTransform(xArg, yArg, angleArg);
  std::vector<CInstance*> targets;
  if (!ResolveTargets(target, self.instance, "physics_test_overlap:   is not valid.", targets)) return false;
  // A place that is not a number overlaps nothing; the library is not asked.
  if (!std::isfinite(at.p.x) || !std::isfinite(at.p.y) || !std::isfinite(at.q.s) || !std::isfinite(at.q.c))
    return false;
  for (CInstance* other : targets) {
    // The first hit settles the answer, and the remaining targets are not asked.
    if (w->TestOverlap(me, other, at)) return true;
  }
  return false;
}

// 1 or 0 as the last target with a body removed the fixture; -1 without one.
double RemoveFixture(Int target, Int index, Self self) {
  // Removal needs a world as binding does, and gives the same message without one.
  if (!RoomWorld()) {
    Report(kCannotBind);
    return -1;
  }
  std::vector<CInstance*> targets;
  if (!ResolveTargets(target, self.instance, "  is not valid.", targets)) return -1;
  double removed = -1;
  for (CInstance* i : targets) {
    // Targets without a body are passed over and leave the last answer standing. Two bodies of
    // which only the first has the fixture give 1 and then 0, so the result is 0 although one was
    // removed.
    if (CPhysicsObject* o = Physics_ObjectOf(i)) removed = o->RemoveFixture(index) ? 1 : 0;
  }
  return removed;
}

// One template serves friction, density and restitution. These are read from the body without any
// length to scale, so no world is asked for. -1 stands for a caller without a body.
template <float (CPhysicsObject::*Get)(int32_t) const>
double GetFixtureValue(Int fixture, Self self) {
  CPhysicsObject* o = BodyOrReport(self.instance, false);
  return o ? (o->*Get)(fixture) : -1;
}
// The counterpart of GetFixtureValue. The result is 0 whether or not there was a body to change.
template <void (CPhysicsObject::*Set)(int32_t, float)>
double SetFixtureValue(Int fixture, Float value, Self self) {
  if (CPhysicsObject* o = BodyOrReport(self.instance, false)) (o->*Set)(fixture, value);
  return 0;
}

// ---- joints ----

using JointKind = ReportedKind<CPhysicsJoint, PhysicsJoint_Find, kNoJoint>;
template <auto... Missing>
using Joint = Handle<JointKind, Int, Missing...>;

// -1 the caller, -2 the other instance, an instance id, else the oldest
// instance of an object or its descendants.
CInstance* JointInstance(int32_t arg, CInstance* self, CInstance* other) {
  // Unlike ResolveTargets this picks one instance, knows -2 and does not know -3: that and every
  // lower number give null. An object without instances gives null as well.
  if (arg == -1) return self;
  if (arg == -2) return other;
  if (arg >= 100000) return Instance_Find(arg);
  CObject* o = arg >= 0 ? Object_Find(arg) : nullptr;
  return o && o->allInstances.head ? o->allInstances.head->instance : nullptr;
}

// The pointers are borrowed and may be used only after JointBodiesOrReport returned true; after
// false some of them can be set and others null.
struct JointBodies {
  CPhysicsWorld* world = nullptr;
  CPhysicsObject* a = nullptr;
  CPhysicsObject* b = nullptr;
};

// Resolves the two instance arguments; false after the message.
bool JointBodiesOrReport(const RValue* args, CInstance* self, CInstance* other, const char* noBodyText,
                         JointBodies* out) {
  // The order of the tests decides which single message appears: first instance, second instance,
  // world, then bodies. The number in the message is the rounded argument, so 100000.6 is reported
  // as 100001.
  const int32_t arg1 = ArgInt(args, 0), arg2 = ArgInt(args, 1);
  CInstance* i1 = JointInstance(arg1, self, other);
  if (!i1) {
    Physics_Error(false, "Unable to find instance: %d", arg1);
    return false;
  }
  CInstance* i2 = JointInstance(arg2, self, other);
  if (!i2) {
    Physics_Error(false, "Unable to find instance: %d", arg2);
    return false;
  }
  out->world = RoomWorld();
  out->a = Physics_ObjectOf(i1);
  out->b = Physics_ObjectOf(i2);
  if (!out->world) {
    Report(kNoWorld);
    return false;
  }
  // One text covers both bodies and does not say which of them is missing.
  if (!out->a || !out->b) {
    Report(noBodyText);
    return false;
  }
  return true;
}

// A point in pixels turned into metres: each coordinate is read as a float and
// multiplied by the scale in float, as the other joint numbers are.
b2Vec2 Point(const RValue* args, int i, float s) { return b2Vec2(ArgF(args, i) * s, ArgF(args, i + 1) * s); }
// Takes degrees: 90 gives about 1.5708. The division by 180.0 is done in double, and only the
// result is narrowed to float.
float Radians(const RValue* args, int i) { return static_cast<float>(ArgF(args, i) * kPi / 180.0); }

constexpr const char* kPulleyNoBody =
    "physics_joint_pulley_create: An instance does not have an associated physics representation";

void F_joint_distance_create(RValue* result, CInstance* self, CInstance* other, int, RValue* args) {
  // Set before anything can fail, so every early return leaves -1 as the result. The other joint
  // constructors begin the same way.
  SetResult(result, -1);
  JointBodies j;
  if (!JointBodiesOrReport(args, self, other,
                           "physics_joint_distance_create: An instance does not have an associated physics "
                           "representation",
                           &j)) {
    return;
  }
  const float s = j.world->scale;
  // Arguments 2 and 3 are the first anchor, 4 and 5 the second, each pair scaled by Point. The
  // switch in 6 is rounded first, so 0.5 is off.
  SetResult(result, j.world->CreateDistanceJoint(j.a, j.b, Point(args, 2, s), Point(args, 4, s), ArgJointOn(args, 6)));
}

void F_joint_rope_create(RValue* result, CInstance* self, CInstance* other, int, RValue* args) {
  SetResult(result, -1);
  JointBodies j;
  if (!JointBodiesOrReport(args, self, other,
                           "physics_rope_distance_create: An instance does not have an associated physics "
                           "representation",
                           &j)) {
    return;
  }
  const float s = j.world->scale;
  // Argument 6 is scaled as the anchors are: 200 at scale 0.1 is passed as 20.
  SetResult(result, j.world->CreateRopeJoint(j.a, j.b, Point(args, 2, s), Point(args, 4, s),
                                             static_cast<float>(ArgF(args, 6) * s), ArgJointOn(args, 7)));
}

void F_joint_revolute_create(RValue* result, CInstance* self, CInstance* other, int, RValue* args) {
  SetResult(result, -1);
  JointBodies j;
  if (!JointBodiesOrReport(args, self, other,
                           "physics_joint_revolute_create: An instance does not have an associated physics "
                           "representation",
                           &j)) {
    return;
  }
  RevoluteJointParams p;
  // The anchor is a place and is scaled. The limits are angles and only change from degrees to
  // radians. Torque and motor speed go on exactly as given, so the speed is not converted as the
  // limits are.
  p.anchor = Point(args, 2, j.world->scale);
  p.lower = Radians(args, 4);
  p.upper = Radians(args, 5);
  p.limit = ArgJointOn(args, 6);
  p.maxMotorTorque = ArgF(args, 7);
  p.motorSpeed = ArgF(args, 8);
  p.motor = ArgJointOn(args, 9);
  p.collide = ArgJointOn(args, 10);
  SetResult(result, j.world->CreateRevoluteJoint(j.a, j.b, p));
}

void F_joint_prismatic_create(RValue* result, CInstance* self, CInstance* other, int, RValue* args) {
  SetResult(result, -1);
  JointBodies j;
  if (!JointBodiesOrReport(args, self, other,
                           "physics_joint_prismatic_create: An instance does not have an associated physics "
                           "representation",
                           &j)) {
    return;
  }
  const float s = j.world->scale;
  PrismaticJointParams p;
  p.anchor = Point(args, 2, s);
  // The axis gives a direction, so it is not scaled, while the limits are distances and are: -50
  // at scale 0.1 becomes -5. Motor force and speed stay as given.
  p.axis = b2Vec2(ArgF(args, 4), ArgF(args, 5));
  p.lower = static_cast<float>(ArgF(args, 6) * s);
  p.upper = static_cast<float>(ArgF(args, 7) * s);
  p.limit = ArgJointOn(args, 8);
  p.maxMotorForce = ArgF(args, 9);
  p.motorSpeed = ArgF(args, 10);
  p.motor = ArgJointOn(args, 11);
  p.collide = ArgJointOn(args, 12);
  SetResult(result, j.world->CreatePrismaticJoint(j.a, j.b, p));
}

void F_joint_pulley_create(RValue* result, CInstance* self, CInstance* other, int, RValue* args) {
  SetResult(result, -1);
  JointBodies j;
  if (!JointBodiesOrReport(args, self, other, kPulleyNoBody, &j)) return;
  const float s = j.world->scale;
  PulleyJointParams p;
  p.ground1 = Point(args, 2, s);
  p.ground2 = Point(args, 4, s);
  // With a factor of 1 Point only pairs up the two floats. The local anchors thus go on unscaled,
  // while the ground points above are scaled.
  p.local1 = Point(args, 6, 1);
  p.local2 = Point(args, 8, 1);
  p.ratio = ArgF(args, 10);
  p.collide = ArgJointOn(args, 11);
  SetResult(result, j.world->CreatePulleyJoint(j.a, j.b, p));
}

void F_joint_wheel_create(RValue* result, CInstance* self, CInstance* other, int, RValue* args) {
  SetResult(result, -1);
  JointBodies j;
  if (!JointBodiesOrReport(args, self, other, kPulleyNoBody, &j)) return;
  WheelJointParams p;
  p.anchor = Point(args, 2, j.world->scale);
  p.axis = b2Vec2(ArgF(args, 4), ArgF(args, 5));
  // The motor switch comes before torque and speed here; in the revolute and prismatic joints it
  // comes after them. The positions cannot be copied from one constructor to another.
  p.motor = ArgJointOn(args, 6);
  p.maxMotorTorque = ArgF(args, 7);
  p.motorSpeed = ArgF(args, 8);
  p.frequency = ArgF(args, 9);
  p.dampingRatio = ArgF(args, 10);
  p.collide = ArgJointOn(args, 11);
  SetResult(result, j.world->CreateWheelJoint(j.a, j.b, p));
}

void F_joint_weld_create(RValue* result, CInstance* self, CInstance* other, int, RValue* args) {
  SetResult(result, -1);
  JointBodies j;
  if (!JointBodiesOrReport(args, self, other, kPulleyNoBody, &j)) return;
  // The angle is turned from degrees to radians and its sign reversed, so 90 is passed as about
  // -1.5708; the revolute limits keep their sign. Arguments 5 and 6 go on as given.
  SetResult(result, j.world->CreateWeldJoint(j.a, j.b, Point(args, 2, j.world->scale), -Radians(args, 4), ArgF(args, 5),
                                             ArgF(args, 6), ArgJointOn(args, 7)));
}

void F_joint_friction_create(RValue* result, CInstance* self, CInstance* other, int, RValue* args) {
  SetResult(result, -1);
  JointBodies j;
  if (!JointBodiesOrReport(args, self, other, kPulleyNoBody, &j)) return;
  // Only the anchor is scaled; arguments 4 and 5 are passed as they come.
  SetResult(result, j.world->CreateFrictionJoint(j.a, j.b, Point(args, 2, j.world->scale), ArgF(args, 4), ArgF(args, 5),
                                                 ArgJointOn(args, 6)));
}

void F_joint_gear_create(RValue* result, CInstance* self, CInstance* other, int, RValue* args) {
  SetResult(result, -1);
  JointBodies j;
  if (!JointBodiesOrReport(args, self, other,
                           "physics_joint_gear_create: An instance does not have an associated physics "
                           "representation",
                           &j)) {
    return;
  }
  // The second joint is looked up only when the first exists, so two bad ids give one message. A
  // null j2 therefore covers both cases below.
  CPhysicsJoint* j1 = JointKind::Find(ArgInt(args, 2));
  CPhysicsJoint* j2 = j1 ? JointKind::Find(ArgInt(args, 3)) : nullptr;
  if (!j2) return;
  SetResult(result, j.world->CreateGearJoint(j.a, j.b, j1, j2, ArgF(args, 4)));
}

// The id goes straight to the world without JointKind::Find, so the message about a missing joint
// is not given from here.
void JointDelete(Int id) {
  CPhysicsWorld* w = RoomWorld();
  if (!w) return Report(kNoWorld);
  w->DeleteJoint(id);
}

// The number in a Raw entry has to be one more than the highest position its routine reads, since
// the routine checks no count: the distance joint reads 0 to 6 and has 7. The plus before a lambda
// turns it into a function pointer for Bind. The collision group is cut to 16 bits, so 65537
// becomes 1.
const BuiltinEntry kPhysicsGroup[] = {
    Bind<WorldCreate>("physics_world_create", true),
    Bind<WorldGravity>("physics_world_gravity", true),
    Bind<+[](Int speed) {
      // Stored without a range check, and it holds until physics_world_create is called again.
      if (CPhysicsWorld* w = WorldOrReport()) w->updateSpeed = speed;
    }>("physics_world_update_speed", true),
    Bind<+[](Int iterations) {
      if (CPhysicsWorld* w = WorldOrReport()) w->iterations = iterations;
    }>("physics_world_update_iterations", true),
    Bind<WorldDrawDebug>("physics_world_draw_debug", true),
    Bind<PauseEnable>("physics_pause_enable", true),
    Bind<+[] { return PhysicsFixture_Create()->id; }>("physics_fixture_create", true),
    Bind<+[](Fixture<> f) { f->kinematic = true; }>("physics_fixture_set_kinematic", true),
    Bind<FixtureSet<[](CPhysicsFixture& f, bool on) { f.awake = on; }, On>>("physics_fixture_set_awake", true),
    Bind<FixtureSet<[](CPhysicsFixture& f, float v) { f.density = v; }, Float>>("physics_fixture_set_density", true),
    Bind<FixtureSet<[](CPhysicsFixture& f, float v) { f.restitution = v; }, Float>>("physics_fixture_set_restitution",
                                                                                    true),
    Bind<FixtureSet<[](CPhysicsFixture& f, float v) { f.friction = v; }, Float>>("physics_fixture_set_friction", true),
    Bind<FixtureSet<[](CPhysicsFixture& f, int32_t group) { f.filter.group = static_cast<int16_t>(group); }, Int>>(
        "physics_fixture_set_collision_group", true),
    Bind<FixtureSet<[](CPhysicsFixture& f, bool on) { f.sensor = on; }, On>>("physics_fixture_set_sensor", true),
    Bind<FixtureSet<[](CPhysicsFixture& f, float v) { f.linearDamping = v; }, Float>>(
        "physics_fixture_set_linear_damping", true),
    Bind<FixtureSet<[](CPhysicsFixture& f, float v) { f.angularDamping = v; }, Float>>(
        "physics_fixture_set_angular_damping", true),
    Bind<FixtureSetCircleShape>("physics_fixture_set_circle_shape", true),
    Bind<FixtureSetBoxShape>("physics_fixture_set_box_shape", true),
    Bind<FixtureSetEdgeShape>("physics_fixture_set_edge_shape", true),
    Bind<+[](Fixture<> f) { f->SetPolygonShape(); }>("physics_fixture_set_polygon_shape", true),
    Bind<FixtureSet<[](CPhysicsFixture& f, bool closed) { f.SetChainShape(closed); }, On>>(
        "physics_fixture_set_chain_shape", true),
    Bind<FixtureAddPoint>("physics_fixture_add_point", true),
    Bind<+[](Fixture<-1> f, Int target, Self self) { return BindToTargets(self.instance, f.item, target, 0, 0); }>(
        "physics_fixture_bind", true),
    Bind<+[](Fixture<-1> f, Int target, Float x, Float y, Self self) {
      // The same path as physics_fixture_bind, which passes 0 for both offsets.
      return BindToTargets(self.instance, f.item, target, x, y);
    }>("physics_fixture_bind_ext", true),
    Bind<+[](Int id) { PhysicsFixture_Delete(id); }>("physics_fixture_delete", true),
    Bind<ApplyAtPoint<&CPhysicsObject::ApplyForce>>("physics_apply_force", true),
    Bind<ApplyAtPoint<&CPhysicsObject::ApplyImpulse>>("physics_apply_impulse", true),
    Bind<+[](Float impulse, Self self) {
      // Nothing is scaled here, yet a world is asked for: without one the message appears and no
      // impulse is applied.
      if (CPhysicsObject* o = BodyOrReport(self.instance, true)) o->ApplyAngularImpulse(impulse);
    }>("physics_apply_angular_impulse", true),
    Bind<ApplyAtPoint<&CPhysicsObject::ApplyLocalForce>>("physics_apply_local_force", true),
    Bind<ApplyAtPoint<&CPhysicsObject::ApplyLocalImpulse>>("physics_apply_local_impulse", true),
    Bind<+[](Float torque, Self self) {
      // Unlike the angular impulse this does not test for a world, only for a body.
      if (CPhysicsObject* o = BodyOrReport(self.instance, false)) o->ApplyTorque(torque);
    }>("physics_apply_torque", true),
    Bind<MassProperties>("physics_mass_properties", true),
    Bind<DrawDebug>("physics_draw_debug", true),
    Bind<TestOverlap>("physics_test_overlap", true),
    Bind<RemoveFixture>("physics_remove_fixture", true),
    Bind<GetFixtureValue<&CPhysicsObject::GetFixtureFriction>>("physics_get_friction", true),
    Bind<GetFixtureValue<&CPhysicsObject::GetFixtureDensity>>("physics_get_density", true),
    Bind<GetFixtureValue<&CPhysicsObject::GetFixtureRestitution>>("physics_get_restitution", true),
    Bind<SetFixtureValue<&CPhysicsObject::SetFixtureFriction>>("physics_set_friction", true),
    Bind<SetFixtureValue<&CPhysicsObject::SetFixtureDensity>>("physics_set_density", true),
    Bind<SetFixtureValue<&CPhysicsObject::SetFixtureRestitution>>("physics_set_restitution", true),
    // The joint constructors read their many arguments through the point and
    // angle helpers above.
    Raw("physics_joint_distance_create", F_joint_distance_create, 7, true),
    Raw("physics_joint_rope_create", F_joint_rope_create, 8, true),
    Raw("physics_joint_revolute_create", F_joint_revolute_create, 11, true),
    Raw("physics_joint_prismatic_create", F_joint_prismatic_create, 13, true),
    Raw("physics_joint_pulley_create", F_joint_pulley_create, 12, true),
    Raw("physics_joint_wheel_create", F_joint_wheel_create, 12, true),
    Raw("physics_joint_gear_create", F_joint_gear_create, 5, true),
    Raw("physics_joint_weld_create", F_joint_weld_create, 8, true),
    Raw("physics_joint_friction_create", F_joint_friction_create, 7),
    Bind<+[](Joint<> j, JointOn on) { j->EnableMotor(on); }>("physics_joint_enable_motor", true),
    Bind<+[](Joint<0> j, Int field) { return j->GetValue(field); }>("physics_joint_get_value", true),
    Bind<+[](Joint<> j, Int field, Real value) { j->SetValue(field, value); }>("physics_joint_set_value", true),
    Bind<JointDelete>("physics_joint_delete", true),
};

}  // namespace

void InitPhysicsFunctions() {
  // Registers this table first; the particle built-ins are added by their own routine after it.
  Builtin_Register(kPhysicsGroup);
  InitPhysicsParticleFunctions();
}
