/*
 * Translates between script names, PhysicsVar values and the state of an instance's Box2D body.
 * Reads and writes first find the instance's physics object, then the current room's world, whose
 * scale is metres per pixel: dividing by it gives room units, multiplying gives metres. Variables
 * that use neither the scale nor a contact also work without a current world. The name table, the
 * enum order and the writable range are tied together by position, so a change to one has to be
 * carried through the others.
 */
#include "runner/physics/physics_vars.h"

#include <cmath>
#include <cstring>

#include "runner/core/numeric.h"
#include "runner/physics/physics_rooms.h"
#include "runner/physics/physics_world.h"
#include "runner/world/room.h"
#include "runner/world/world.h"
#include "runner/world/world_lifetime.h"

namespace {
// Indexed by the numeric value of PhysicsVar; swapping two entries would make one script name
// reach the other's value.
constexpr const char* kNames[] = {
    "phy_rotation",
    "phy_position_x",
    "phy_position_y",
    "phy_angular_velocity",
    "phy_linear_velocity_x",
    "phy_linear_velocity_y",
    "phy_speed_x",
    "phy_speed_y",
    "phy_angular_damping",
    "phy_linear_damping",
    "phy_bullet",
    "phy_fixed_rotation",
    "phy_active",
    "phy_mass",
    "phy_inertia",
    "phy_com_x",
    "phy_com_y",
    "phy_speed",
    "phy_dynamic",
    "phy_kinematic",
    "phy_sleeping",
    "phy_position_xprevious",
    "phy_position_yprevious",
    "phy_collision_points",
    "phy_collision_x",
    "phy_collision_y",
    "phy_col_normal_x",
    "phy_col_normal_y",
};
// Catches a missing or extra name when compiling, but not two names in the wrong order.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(PhysicsVar::kCount));

// The variables that use this speed are reached only with a current world, and a current world
// implies a current room.
double RoomSpeed() { return g_WorldGame.room ? g_WorldGame.room->speed : 0; }

// The variables that convert between metres and room units (the current
// room's world gives the scale) or read the collision being dispatched in
// it. The others are the body's own state, read and written in any room.
bool NeedsCurrentWorld(PhysicsVar var) {
  switch (var) {
    case PhysicsVar::kPositionX:
    case PhysicsVar::kPositionY:
    case PhysicsVar::kLinearVelocityX:
    case PhysicsVar::kLinearVelocityY:
    case PhysicsVar::kSpeedX:
    case PhysicsVar::kSpeedY:
    case PhysicsVar::kComX:
    case PhysicsVar::kComY:
    case PhysicsVar::kSpeed:
    case PhysicsVar::kPositionXPrevious:
    case PhysicsVar::kPositionYPrevious:
    case PhysicsVar::kCollisionPoints:
    case PhysicsVar::kCollisionX:
    case PhysicsVar::kCollisionY:
    case PhysicsVar::kColNormalX:
    case PhysicsVar::kColNormalY: return true;
    default: return false;
  }
}
}  // namespace

const char* PhysicsVar_Name(PhysicsVar var) {
  // The unsigned cast turns a negative value into a huge one, so the single comparison below
  // rejects both ends.
  const auto i = static_cast<size_t>(var);
  return i < static_cast<size_t>(PhysicsVar::kCount) ? kNames[i] : "";
}

PhysicsVar PhysicsVar_FromName(const char* name) {
  // A null name skips the loop and ends as kCount, just like an unknown one.
  for (size_t i = 0; name && i < static_cast<size_t>(PhysicsVar::kCount); ++i) {
    if (std::strcmp(kNames[i], name) == 0) return static_cast<PhysicsVar>(i);
  }
  return PhysicsVar::kCount;
}

// Relies on the enum order: everything up to kActive can be written, everything from kMass on is
// read-only. A new writable variable has to go before that border.
bool PhysicsVar_Writable(PhysicsVar var) { return var <= PhysicsVar::kActive; }

bool PhysicsVar_Get(const CInstance* instance, PhysicsVar var, int32_t index, double* out) {
  const CPhysicsObject* o = Physics_ObjectOf(instance);
  if (!o) return false;
  CPhysicsWorld* w = Physics_CurrentWorld();
  // Past this point w may still be null, but only for variables that use neither the scale nor a
  // contact; the dereferences below depend on that.
  if (!w && NeedsCurrentWorld(var)) return false;
  switch (var) {
    // With no contact being dispatched for this instance the count is 0 and the read succeeds,
    // while a point or normal read fails.
    case PhysicsVar::kCollisionPoints: *out = w->GetCollisionPointCount(instance); return true;
    case PhysicsVar::kCollisionX:
    case PhysicsVar::kCollisionY: {
      double x, y;
      if (!w->GetCollisionPoint(instance, index, &x, &y)) return false;
      *out = var == PhysicsVar::kCollisionX ? x : y;
      return true;
    }
    case PhysicsVar::kColNormalX:
    case PhysicsVar::kColNormalY: {
      double x, y;
      if (!w->GetCollisionNormal(instance, index, &x, &y)) return false;
      *out = var == PhysicsVar::kColNormalX ? x : y;
      return true;
    }
    default: break;
  }
  const b2Body* b = o->body;
  const double s = w ? w->scale : 1.0;  // used only with a world
  switch (var) {
    // Degrees with the body's own sign; the image angle written back to the instance is the
    // negated value.
    case PhysicsVar::kRotation: *out = static_cast<float>(b->GetAngle() * 180.0 / kPi); break;
    case PhysicsVar::kPositionX: *out = b->GetPosition().x / s; break;
    case PhysicsVar::kPositionY: *out = b->GetPosition().y / s; break;
    case PhysicsVar::kAngularVelocity: *out = static_cast<float>(b->GetAngularVelocity() * 180.0 / kPi); break;
    case PhysicsVar::kLinearVelocityX: *out = b->GetLinearVelocity().x / s; break;
    case PhysicsVar::kLinearVelocityY: *out = b->GetLinearVelocity().y / s; break;
    // Pixels per room step: at scale 0.1 and room speed 30, 6 metres per second is 60 pixels per
    // second, which reads as 2.
    case PhysicsVar::kSpeedX: *out = b->GetLinearVelocity().x / s / RoomSpeed(); break;
    case PhysicsVar::kSpeedY: *out = b->GetLinearVelocity().y / s / RoomSpeed(); break;
    case PhysicsVar::kAngularDamping: *out = b->GetAngularDamping(); break;
    case PhysicsVar::kLinearDamping: *out = b->GetLinearDamping(); break;
    case PhysicsVar::kBullet: *out = b->IsBullet() ? 1 : 0; break;
    case PhysicsVar::kFixedRotation: *out = b->IsFixedRotation() ? 1 : 0; break;
    case PhysicsVar::kActive: *out = b->IsEnabled() ? 1 : 0; break;
    case PhysicsVar::kMass: *out = b->GetMass(); break;
    case PhysicsVar::kInertia: *out = b->GetInertia(); break;
    case PhysicsVar::kComX: *out = b->GetWorldCenter().x / s; break;
    case PhysicsVar::kComY: *out = b->GetWorldCenter().y / s; break;
    case PhysicsVar::kSpeed: {
      // Single precision throughout: each quotient is narrowed before the next.
      const float room = static_cast<float>(RoomSpeed());
      const float sx = static_cast<float>(b->GetLinearVelocity().x / s) / room;
      const float sy = static_cast<float>(b->GetLinearVelocity().y / s) / room;
      const float sum = sx * sx + sy * sy;
      *out = std::sqrt(sum);
      break;
    }
    case PhysicsVar::kDynamic: *out = b->GetType() == b2_dynamicBody ? 1 : 0; break;
    case PhysicsVar::kKinematic: *out = b->GetType() == b2_kinematicBody ? 1 : 0; break;
    case PhysicsVar::kSleeping: *out = b->IsAwake() ? 0 : 1; break;
    // Stored in metres by the world before the first sub-step of a frame; until then it is the
    // position the body was created at.
    case PhysicsVar::kPositionXPrevious: *out = o->previousX / s; break;
    case PhysicsVar::kPositionYPrevious: *out = o->previousY / s; break;
    default: return false;
  }
  return true;
}

bool PhysicsBody_Facts(const CInstance* instance, PhysicsBodyFacts* out) {
  const CPhysicsObject* o = Physics_ObjectOf(instance);
  if (!o || !o->body) return false;
  const b2Body* b = o->body;
  out->active = b->IsEnabled();
  out->fixedRotation = b->IsFixedRotation();
  out->bullet = b->IsBullet();
  out->dynamic = b->GetType() == b2_dynamicBody;
  out->kinematic = b->GetType() == b2_kinematicBody;
  out->awake = b->IsAwake();
  // Radians here, unlike the degrees that PhysicsVar_Get gives.
  out->angle = b->GetAngle();
  out->angularVelocity = b->GetAngularVelocity();
  // About the origin: the inertia about the centre of mass and the mass at
  // the centre's distance from the origin.
  out->inertia = b->GetInertia();
  out->mass = b->GetMass();
  return true;
}

bool PhysicsVar_Set(CInstance* instance, PhysicsVar var, double value) {
  if (!PhysicsVar_Writable(var)) return false;
  CPhysicsObject* o = Physics_ObjectOf(instance);
  if (!o) return false;
  CPhysicsWorld* w = Physics_CurrentWorld();
  if (!w && NeedsCurrentWorld(var)) return false;
  b2Body* b = o->body;
  const double s = w ? w->scale : 1.0;  // used only with a world
  // Position and velocity are set as whole vectors, so the current values supply the axis the
  // variable does not name.
  const b2Vec2 p = b->GetPosition();
  const b2Vec2 v = b->GetLinearVelocity();
  // Tests the value as the float the body will store: 1e39 is finite as a double but not as a
  // float, and is refused.
  auto finite = [](double x) { return std::isfinite(static_cast<float>(x)); };
  switch (var) {
    case PhysicsVar::kRotation:
      if (!finite(value)) return false;
      o->SetRotation(static_cast<float>(value));
      return true;
    case PhysicsVar::kPositionX:
    case PhysicsVar::kPositionY: {
      // Converted before the check, so a product too large for a float is refused too. 320 pixels
      // at scale 0.1 become 32 metres.
      const double m = value * s;
      if (!finite(m)) return false;
      if (var == PhysicsVar::kPositionX) o->SetPosition(static_cast<float>(m), p.y);
      else o->SetPosition(p.x, static_cast<float>(m));
      return true;
    }
    case PhysicsVar::kAngularVelocity:
      if (!finite(value)) return false;
      o->SetAngularVelocity(static_cast<float>(value));
      return true;
    case PhysicsVar::kLinearVelocityX:
    case PhysicsVar::kLinearVelocityY:
    case PhysicsVar::kSpeedX:
    case PhysicsVar::kSpeedY: {
      const bool speed = var == PhysicsVar::kSpeedX || var == PhysicsVar::kSpeedY;
      // The reverse of the read: a speed of 2 at scale 0.1 and room speed 30 becomes 2 * 0.1 * 30
      // = 6 metres per second.
      const double m = value * s * (speed ? RoomSpeed() : 1.0);
      if (!finite(m)) return false;
      if (var == PhysicsVar::kLinearVelocityX || var == PhysicsVar::kSpeedX) {
        // Goes through the object's setter, which also wakes the body and makes a static one
        // kinematic when the velocity is not zero.
        o->SetLinearVelocity(static_cast<float>(m), v.y);
      } else {
        o->SetLinearVelocity(v.x, static_cast<float>(m));
      }
      return true;
    }
    case PhysicsVar::kAngularDamping:
    case PhysicsVar::kLinearDamping:
      // The solver divides by 1 + step * damping: keep it finite and not
      // negative.
      if (!finite(value) || value < 0) return false;
      if (var == PhysicsVar::kAngularDamping) b->SetAngularDamping(static_cast<float>(value));
      else b->SetLinearDamping(static_cast<float>(value));
      return true;
    // Script values are numbers, so anything above 0.5 counts as true; a NaN compares false and
    // clears the flag.
    case PhysicsVar::kBullet: b->SetBullet(value > 0.5); return true;
    case PhysicsVar::kFixedRotation: b->SetFixedRotation(value > 0.5); return true;
    case PhysicsVar::kActive: b->SetEnabled(value > 0.5); return true;
    default: return false;
  }
}
