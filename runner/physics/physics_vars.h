// The phy_* instance variables: an instance's body read and changed in room
// units (pixels, degrees, pixels per second) through the current room's
// world. The instance layer registers the variables by name and calls these.
#pragma once

#include <cstdint>

#include "runner/shell/services/physics.h"

class CInstance;

enum class PhysicsVar : int32_t {
  kRotation,
  kPositionX,
  kPositionY,
  kAngularVelocity,
  kLinearVelocityX,
  kLinearVelocityY,
  kSpeedX,
  kSpeedY,
  kAngularDamping,
  kLinearDamping,
  kBullet,
  kFixedRotation,
  kActive,
  kMass,
  kInertia,
  kComX,
  kComY,
  kSpeed,
  kDynamic,
  kKinematic,
  kSleeping,
  kPositionXPrevious,
  kPositionYPrevious,
  kCollisionPoints,
  kCollisionX,
  kCollisionY,
  kColNormalX,
  kColNormalY,
  kCount
};

// The variable's script name ("phy_rotation" ...).
const char* PhysicsVar_Name(PhysicsVar var);
// The variable of a script name; kCount when the name is not a phy_ variable.
PhysicsVar PhysicsVar_FromName(const char* name);
// False for a read-only variable.
bool PhysicsVar_Writable(PhysicsVar var);
// Reads a variable; `index` is the array index of the collision variables.
// False (and *out untouched) without a body, without a world in the current
// room for a variable in room units or of the collision being dispatched, or
// for a collision point that collision does not have.
bool PhysicsVar_Get(const CInstance* instance, PhysicsVar var, int32_t index, double* out);
// The instance's body as the body holds it, in any world; false without a body.
bool PhysicsBody_Facts(const CInstance* instance, PhysicsBodyFacts* out);
// Writes a variable; false when nothing changed (no body, no world in the
// current room for a variable in room units, a read-only variable, or a value
// the body cannot take).
bool PhysicsVar_Set(CInstance* instance, PhysicsVar var, double value);
