#include "runner/physics/physics_builtins.h"

#include <cmath>

#include "runner/core/function_table.h"
#include "runner/core/numeric.h"
#include "runner/physics/physics_debug_draw.h"
#include "runner/physics/physics_world.h"

namespace {

constexpr const char* kNoRoom = "No room is available to create a physics world for";
constexpr const char* kNoWorld = "The current room does not have a physics world representation";
constexpr const char* kNoBody = "The instance does not have an associated physics representation";
constexpr const char* kNoFixture = "The physics fixture does not exist";
constexpr const char* kNoJoint = "A joint does not exist";
constexpr const char* kCannotBind = "Cannot bind a fixture if no physics world exists for the current room";
constexpr const char* kBadPoint =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";

// ---- argument reading: every argument is a number, whatever its kind ----

double Arg(const RValue* args, int i) {
  const RValue& v = args[i];
  switch (v.Kind()) {
    case KIND_REAL:
    case KIND_BOOL:
      return v.real;
    case KIND_INT32:
      return v.v32;
    case KIND_INT64:
      return static_cast<double>(v.v64);
    default:
      return 0;
  }
}
float ArgF(const RValue* args, int i) { return static_cast<float>(Arg(args, i)); }
int32_t ArgInt(const RValue* args, int i) { return Num_RoundToInt32(Arg(args, i)); }
// Switches of the fixture and world built-ins compare the real itself.
bool ArgOn(const RValue* args, int i) { return Arg(args, i) > 0.5; }
// Switches of the joint built-ins are rounded first: 0.5 is off.
bool ArgJointOn(const RValue* args, int i) { return ArgInt(args, i) > 0.5; }
uint32_t ArgFlags(const RValue* args, int i) { return static_cast<uint32_t>(Num_TruncToInt64(Arg(args, i))); }

void Report(const char* text) { Physics_Error(false, "%s", text); }
void SetResult(RValue* result, double value) { *result = MakeReal(value); }

PhysicsHost* Host() { return Physics_Host(); }
bool HasRoom() { return Host() && Host()->HasCurrentRoom(); }
CPhysicsWorld* RoomWorld() { return HasRoom() ? Host()->CurrentWorld() : nullptr; }
PhysicsInstance* Self(CInstance* self) { return Host() && self ? Host()->FromCInstance(self) : nullptr; }
CPhysicsObject* SelfBody(CInstance* self) {
  PhysicsInstance* i = Self(self);
  return i ? i->PhysicsObject() : nullptr;
}

// ---- world ----

void F_world_create(RValue*, CInstance*, CInstance*, int, RValue* args) {
  if (!HasRoom()) return Report(kNoRoom);
  const float scale = ArgF(args, 0);
  if (!std::isfinite(scale) || scale <= 0) return Report("The physics world scale must be a finite number above 0");
  if (CPhysicsWorld* w = Host()->CurrentWorld()) {
    w->scale = scale;
    w->updateSpeed = Host()->RoomSpeed();
    return;
  }
  Host()->SetCurrentWorld(new CPhysicsWorld(scale, Host()->RoomSpeed()));
}

// The world of the current room, or null after the room or world message.
CPhysicsWorld* WorldOrReport() {
  if (!HasRoom()) {
    Report(kNoRoom);
    return nullptr;
  }
  CPhysicsWorld* w = Host()->CurrentWorld();
  if (!w) Report(kNoWorld);
  return w;
}

void F_world_gravity(RValue*, CInstance*, CInstance*, int, RValue* args) {
  CPhysicsWorld* w = WorldOrReport();
  if (!w) return;
  const float gx = ArgF(args, 0), gy = ArgF(args, 1);
  if (!std::isfinite(gx) || !std::isfinite(gy)) return Report("The gravity must be finite numbers");
  w->SetGravity(gx, gy);
}

void F_world_update_speed(RValue*, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = WorldOrReport()) w->updateSpeed = ArgInt(args, 0);
}

void F_world_update_iterations(RValue*, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = WorldOrReport()) w->iterations = ArgInt(args, 0);
}

void F_world_draw_debug(RValue*, CInstance*, CInstance*, int, RValue* args) {
  CPhysicsWorld* w = RoomWorld();
  if (!w) return Report(kNoWorld);
  w->DrawDebug(ArgFlags(args, 0) & 0xFF);
}

void F_pause_enable(RValue*, CInstance*, CInstance*, int, RValue* args) {
  CPhysicsWorld* w = RoomWorld();
  if (!w) return Report("physics_pause_enable() The current room does not have a physics world representation");
  w->paused = ArgOn(args, 0);
}

// ---- fixture definitions ----

CPhysicsFixture* FixtureOrReport(const RValue* args) {
  CPhysicsFixture* f = PhysicsFixture_Find(ArgInt(args, 0));
  if (!f) Report(kNoFixture);
  return f;
}

void F_fixture_create(RValue* result, CInstance*, CInstance*, int, RValue*) {
  SetResult(result, PhysicsFixture_Create()->id);
}

void F_fixture_set_kinematic(RValue*, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsFixture* f = FixtureOrReport(args)) f->kinematic = true;
}
void F_fixture_set_awake(RValue*, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsFixture* f = FixtureOrReport(args)) f->awake = ArgOn(args, 1);
}
void F_fixture_set_density(RValue*, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsFixture* f = FixtureOrReport(args)) f->density = ArgF(args, 1);
}
void F_fixture_set_restitution(RValue*, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsFixture* f = FixtureOrReport(args)) f->restitution = ArgF(args, 1);
}
void F_fixture_set_friction(RValue*, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsFixture* f = FixtureOrReport(args)) f->friction = ArgF(args, 1);
}
void F_fixture_set_collision_group(RValue*, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsFixture* f = FixtureOrReport(args)) f->filter.group = static_cast<int16_t>(ArgInt(args, 1));
}
void F_fixture_set_sensor(RValue*, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsFixture* f = FixtureOrReport(args)) f->sensor = ArgOn(args, 1);
}
void F_fixture_set_linear_damping(RValue*, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsFixture* f = FixtureOrReport(args)) f->linearDamping = ArgF(args, 1);
}
void F_fixture_set_angular_damping(RValue*, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsFixture* f = FixtureOrReport(args)) f->angularDamping = ArgF(args, 1);
}

void F_fixture_set_circle_shape(RValue*, CInstance*, CInstance*, int, RValue* args) {
  CPhysicsFixture* f = FixtureOrReport(args);
  if (!f) return;
  CPhysicsWorld* w = RoomWorld();
  if (!w) return Report(kNoWorld);
  if (!f->SetCircleShape(static_cast<float>(Arg(args, 1) * w->scale))) {
    Report("The circle radius must be a finite number of 0 or more");
  }
}

void F_fixture_set_box_shape(RValue*, CInstance*, CInstance*, int, RValue* args) {
  CPhysicsFixture* f = FixtureOrReport(args);
  if (!f) return;
  CPhysicsWorld* w = RoomWorld();
  if (!w) return Report(kNoWorld);
  if (!f->SetBoxShape(static_cast<float>(Arg(args, 1) * w->scale), static_cast<float>(Arg(args, 2) * w->scale))) {
    Report("The box half width and half height must be finite numbers above 0");
  }
}

void F_fixture_set_edge_shape(RValue*, CInstance*, CInstance*, int, RValue* args) {
  CPhysicsFixture* f = FixtureOrReport(args);
  if (!f) return;
  CPhysicsWorld* w = RoomWorld();
  if (!w) return Report(kNoWorld);
  const double s = w->scale;
  if (!f->SetEdgeShape(static_cast<float>(Arg(args, 1) * s), static_cast<float>(Arg(args, 2) * s),
                       static_cast<float>(Arg(args, 3) * s), static_cast<float>(Arg(args, 4) * s))) {
    Report("The edge points must be finite numbers and lie apart");
  }
}

void F_fixture_set_polygon_shape(RValue*, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsFixture* f = FixtureOrReport(args)) f->SetPolygonShape();
}
void F_fixture_set_chain_shape(RValue*, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsFixture* f = FixtureOrReport(args)) f->SetChainShape(ArgOn(args, 1));
}

void F_fixture_add_point(RValue*, CInstance*, CInstance*, int, RValue* args) {
  CPhysicsFixture* f = FixtureOrReport(args);
  if (!f) return;
  CPhysicsWorld* w = RoomWorld();
  if (!w) return Report(kNoWorld);
  if (!f->AddPoint(static_cast<float>(Arg(args, 1) * w->scale), static_cast<float>(Arg(args, 2) * w->scale))) {
    Report(kBadPoint);
  }
}

// Targets of binding, removal and overlap tests: -1 the caller, -3 every
// active instance, an instance id, or an object with its descendants.
// False (after the message) when an instance id names no instance or the
// target names nothing.
bool ResolveTargets(int32_t target, CInstance* self, const char* invalidText, std::vector<PhysicsInstance*>& out) {
  PhysicsHost* h = Host();
  if (target == -1) {
    PhysicsInstance* s = Self(self);
    if (!s) return false;
    out.push_back(s);
  } else if (target == -3) {
    h->ActiveInstances(out);
  } else if (target >= 100000) {
    PhysicsInstance* i = h->FindInstance(target);
    if (!i) {
      Report(invalidText);
      return false;
    }
    out.push_back(i);
  } else if (target >= 0 && h->ObjectExists(target)) {
    h->ObjectInstances(target, out);
  } else {
    return false;
  }
  std::erase_if(out, [](PhysicsInstance* i) { return i->IsMarkedOrDeactivated(); });
  return true;
}

void BindToTargets(RValue* result, CInstance* self, const RValue* args, float offsetX, float offsetY) {
  SetResult(result, -1);
  CPhysicsFixture* f = PhysicsFixture_Find(ArgInt(args, 0));
  if (!f) return Report(kNoFixture);
  CPhysicsWorld* w = RoomWorld();
  if (!w) return Report(kCannotBind);
  std::vector<PhysicsInstance*> targets;
  if (!ResolveTargets(ArgInt(args, 1), self, "  is not valid.", targets)) return;
  int32_t index = -1;
  for (PhysicsInstance* i : targets) index = w->BindFixture(f, i, offsetX, offsetY);
  SetResult(result, index);
}

void F_fixture_bind(RValue* result, CInstance* self, CInstance*, int, RValue* args) {
  BindToTargets(result, self, args, 0, 0);
}
void F_fixture_bind_ext(RValue* result, CInstance* self, CInstance*, int, RValue* args) {
  BindToTargets(result, self, args, ArgF(args, 2), ArgF(args, 3));
}
void F_fixture_delete(RValue*, CInstance*, CInstance*, int, RValue* args) { PhysicsFixture_Delete(ArgInt(args, 0)); }

// ---- bodies ----

// The caller's physics object and the room's world, or null after the
// message; `needWorld` is false for the one built-in that needs no scale.
CPhysicsObject* BodyOrReport(CInstance* self, bool needWorld, CPhysicsWorld** world = nullptr) {
  CPhysicsObject* o = SelfBody(self);
  if (!o) {
    Report(kNoBody);
    return nullptr;
  }
  CPhysicsWorld* w = RoomWorld();
  if (needWorld && !w) {
    Report(kNoWorld);
    return nullptr;
  }
  if (world) *world = w;
  return o;
}

template <void (CPhysicsObject::*Apply)(float, float, float, float)>
void ApplyAtPoint(CInstance* self, const RValue* args) {
  CPhysicsWorld* w;
  CPhysicsObject* o = BodyOrReport(self, true, &w);
  if (!o) return;
  (o->*Apply)(static_cast<float>(Arg(args, 0) * w->scale), static_cast<float>(Arg(args, 1) * w->scale),
              ArgF(args, 2), ArgF(args, 3));
}

void F_apply_force(RValue*, CInstance* self, CInstance*, int, RValue* args) {
  ApplyAtPoint<&CPhysicsObject::ApplyForce>(self, args);
}
void F_apply_impulse(RValue*, CInstance* self, CInstance*, int, RValue* args) {
  ApplyAtPoint<&CPhysicsObject::ApplyImpulse>(self, args);
}
void F_apply_local_force(RValue*, CInstance* self, CInstance*, int, RValue* args) {
  ApplyAtPoint<&CPhysicsObject::ApplyLocalForce>(self, args);
}
void F_apply_local_impulse(RValue*, CInstance* self, CInstance*, int, RValue* args) {
  ApplyAtPoint<&CPhysicsObject::ApplyLocalImpulse>(self, args);
}
void F_apply_angular_impulse(RValue*, CInstance* self, CInstance*, int, RValue* args) {
  if (CPhysicsObject* o = BodyOrReport(self, true)) o->ApplyAngularImpulse(ArgF(args, 0));
}
void F_apply_torque(RValue*, CInstance* self, CInstance*, int, RValue* args) {
  if (CPhysicsObject* o = BodyOrReport(self, false)) o->ApplyTorque(ArgF(args, 0));
}

void F_mass_properties(RValue*, CInstance* self, CInstance*, int, RValue* args) {
  CPhysicsWorld* w;
  CPhysicsObject* o = BodyOrReport(self, true, &w);
  if (!o) return;
  if (!o->SetMassProperties(ArgF(args, 0), static_cast<float>(Arg(args, 1) * w->scale),
                            static_cast<float>(Arg(args, 2) * w->scale), ArgF(args, 3))) {
    Report("The mass properties must be finite numbers that leave an inertia above 0 about the centre of mass");
  }
}

void F_draw_debug(RValue*, CInstance* self, CInstance*, int, RValue*) {
  CPhysicsWorld* w = RoomWorld();
  if (!w) return Report(kNoWorld);
  if (CPhysicsObject* o = SelfBody(self)) PhysicsObject_DrawDebug(o, 1.0f / w->scale);
}

void F_test_overlap(RValue* result, CInstance* self, CInstance*, int, RValue* args) {
  SetResult(result, 0);
  PhysicsInstance* me = Self(self);
  if (!me || !me->PhysicsObject()) return Report(kNoBody);
  CPhysicsWorld* w = RoomWorld();
  if (!w) return Report(kNoWorld);
  const float x = static_cast<float>(Arg(args, 0) * w->scale);
  const float y = static_cast<float>(Arg(args, 1) * w->scale);
  const float angle = static_cast<float>(Arg(args, 2) * kPi / 180.0);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(angle)) return;
  const b2Transform at(b2Vec2(x, y), b2Rot(angle));
  std::vector<PhysicsInstance*> targets;
  if (!ResolveTargets(ArgInt(args, 3), self, "physics_test_overlap:   is not valid.", targets)) return;
  for (PhysicsInstance* other : targets) {
    if (w->TestOverlap(me, other, at)) return SetResult(result, 1);
  }
}

void F_remove_fixture(RValue* result, CInstance* self, CInstance*, int, RValue* args) {
  SetResult(result, -1);
  if (!RoomWorld()) return Report(kCannotBind);
  std::vector<PhysicsInstance*> targets;
  if (!ResolveTargets(ArgInt(args, 0), self, "  is not valid.", targets)) return;
  const int32_t index = ArgInt(args, 1);
  for (PhysicsInstance* i : targets) {
    if (CPhysicsObject* o = i->PhysicsObject()) SetResult(result, o->RemoveFixture(index) ? 1 : 0);
  }
}

template <float (CPhysicsObject::*Get)(int32_t) const>
void GetFixtureValue(RValue* result, CInstance* self, const RValue* args) {
  SetResult(result, -1);
  if (CPhysicsObject* o = BodyOrReport(self, false)) SetResult(result, (o->*Get)(ArgInt(args, 0)));
}
template <void (CPhysicsObject::*Set)(int32_t, float)>
void SetFixtureValue(RValue* result, CInstance* self, const RValue* args) {
  SetResult(result, 0);
  if (CPhysicsObject* o = BodyOrReport(self, false)) (o->*Set)(ArgInt(args, 0), ArgF(args, 1));
}

void F_get_friction(RValue* r, CInstance* s, CInstance*, int, RValue* a) {
  GetFixtureValue<&CPhysicsObject::GetFixtureFriction>(r, s, a);
}
void F_get_density(RValue* r, CInstance* s, CInstance*, int, RValue* a) {
  GetFixtureValue<&CPhysicsObject::GetFixtureDensity>(r, s, a);
}
void F_get_restitution(RValue* r, CInstance* s, CInstance*, int, RValue* a) {
  GetFixtureValue<&CPhysicsObject::GetFixtureRestitution>(r, s, a);
}
void F_set_friction(RValue* r, CInstance* s, CInstance*, int, RValue* a) {
  SetFixtureValue<&CPhysicsObject::SetFixtureFriction>(r, s, a);
}
void F_set_density(RValue* r, CInstance* s, CInstance*, int, RValue* a) {
  SetFixtureValue<&CPhysicsObject::SetFixtureDensity>(r, s, a);
}
void F_set_restitution(RValue* r, CInstance* s, CInstance*, int, RValue* a) {
  SetFixtureValue<&CPhysicsObject::SetFixtureRestitution>(r, s, a);
}

// ---- joints ----

// -1 the caller, -2 the other instance, an instance id, else the oldest
// instance of an object or its descendants.
PhysicsInstance* JointInstance(int32_t arg, CInstance* self, CInstance* other) {
  PhysicsHost* h = Host();
  if (!h) return nullptr;
  if (arg == -1) return Self(self);
  if (arg == -2) return other ? h->FromCInstance(other) : nullptr;
  if (arg >= 100000) return h->FindInstance(arg);
  if (arg < 0 || !h->ObjectExists(arg)) return nullptr;
  std::vector<PhysicsInstance*> all;
  h->ObjectInstances(arg, all);
  return all.empty() ? nullptr : all.front();
}

struct JointBodies {
  CPhysicsWorld* world = nullptr;
  CPhysicsObject* a = nullptr;
  CPhysicsObject* b = nullptr;
};

// Resolves the two instance arguments; false after the message.
bool JointBodiesOrReport(const RValue* args, CInstance* self, CInstance* other, const char* noBodyText,
                         JointBodies* out) {
  const int32_t arg1 = ArgInt(args, 0), arg2 = ArgInt(args, 1);
  PhysicsInstance* i1 = JointInstance(arg1, self, other);
  if (!i1) {
    Physics_Error(false, "Unable to find instance: %d", arg1);
    return false;
  }
  PhysicsInstance* i2 = JointInstance(arg2, self, other);
  if (!i2) {
    Physics_Error(false, "Unable to find instance: %d", arg2);
    return false;
  }
  out->world = RoomWorld();
  out->a = i1->PhysicsObject();
  out->b = i2->PhysicsObject();
  if (!out->world) {
    Report(kNoWorld);
    return false;
  }
  if (!out->a || !out->b) {
    Report(noBodyText);
    return false;
  }
  return true;
}

b2Vec2 Point(const RValue* args, int i, float s) {
  return b2Vec2(static_cast<float>(Arg(args, i) * s), static_cast<float>(Arg(args, i + 1) * s));
}
float Radians(const RValue* args, int i) { return static_cast<float>(ArgF(args, i) * kPi / 180.0); }

constexpr const char* kPulleyNoBody =
    "physics_joint_pulley_create: An instance does not have an associated physics representation";

void F_joint_distance_create(RValue* result, CInstance* self, CInstance* other, int, RValue* args) {
  SetResult(result, -1);
  JointBodies j;
  if (!JointBodiesOrReport(args, self, other,
                           "physics_joint_distance_create: An instance does not have an associated physics "
                           "representation",
                           &j)) {
    return;
  }
  const float s = j.world->scale;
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
  SetResult(result, j.world->CreateWeldJoint(j.a, j.b, Point(args, 2, j.world->scale), -Radians(args, 4),
                                             ArgF(args, 5), ArgF(args, 6), ArgJointOn(args, 7)));
}

void F_joint_friction_create(RValue* result, CInstance* self, CInstance* other, int, RValue* args) {
  SetResult(result, -1);
  JointBodies j;
  if (!JointBodiesOrReport(args, self, other, kPulleyNoBody, &j)) return;
  SetResult(result, j.world->CreateFrictionJoint(j.a, j.b, Point(args, 2, j.world->scale), ArgF(args, 4),
                                                 ArgF(args, 5), ArgJointOn(args, 6)));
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
  CPhysicsJoint* j1 = PhysicsJoint_Find(ArgInt(args, 2));
  CPhysicsJoint* j2 = PhysicsJoint_Find(ArgInt(args, 3));
  if (!j1 || !j2) return Report(kNoJoint);
  SetResult(result, j.world->CreateGearJoint(j.a, j.b, j1, j2, ArgF(args, 4)));
}

CPhysicsJoint* JointOrReport(const RValue* args) {
  CPhysicsJoint* j = PhysicsJoint_Find(ArgInt(args, 0));
  if (!j) Report(kNoJoint);
  return j;
}

void F_joint_enable_motor(RValue*, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsJoint* j = JointOrReport(args)) j->EnableMotor(ArgJointOn(args, 1));
}
void F_joint_get_value(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  SetResult(result, 0);
  if (CPhysicsJoint* j = JointOrReport(args)) SetResult(result, j->GetValue(ArgInt(args, 1)));
}
void F_joint_set_value(RValue*, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsJoint* j = JointOrReport(args)) j->SetValue(ArgInt(args, 1), Arg(args, 2));
}
void F_joint_delete(RValue*, CInstance*, CInstance*, int, RValue* args) {
  CPhysicsWorld* w = RoomWorld();
  if (!w) return Report(kNoWorld);
  w->DeleteJoint(ArgInt(args, 0));
}

struct Entry {
  const char* name;
  BuiltinRoutine routine;
  int32_t argCount;
  bool flag;
};

}  // namespace

void InitPhysicsFunctions() {
  static const Entry kEntries[] = {
#include "runner/physics/physics_builtins_table.inc"
  };
  for (const Entry& e : kEntries) Function_Add(e.name, e.routine, e.argCount, e.flag);
  InitPhysicsParticleFunctions();
}
