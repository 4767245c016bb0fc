// The physics boundary: what the runner asks of the physics subsystem, one
// table the program installs at start-up. Without it there is no physics
// library: rooms have no physics world, instances no body, the phy_*
// variables serve nothing and -debug has no assertion handler to install.
#pragma once

#include <cstdint>

#include "runner/core/value.h"

class CInstance;
class CRoom;

// The state of an instance's physics body as the body itself holds it,
// whichever world it lies in: angles in radians, the inertia about the
// body's origin.
struct PhysicsBodyFacts {
  bool active = false;
  bool fixedRotation = false;
  bool bullet = false;
  bool dynamic = false;
  bool kinematic = false;
  bool awake = false;
  double angle = 0;
  double angularVelocity = 0;
  double inertia = 0;
  double mass = 0;
};

struct PhysicsInterface {
  // The motion stage: steps the current room's physics world; false when the
  // room has none (the ordinary motion then runs).
  bool (*motionStage)(bool anyPath) = nullptr;
  void (*createBody)(CInstance* instance) = nullptr;
  void (*recreateBody)(CInstance* instance) = nullptr;
  void (*instanceDestroyed)(CInstance* instance) = nullptr;
  void (*roomStarted)(CRoom* room) = nullptr;
  void (*roomEnded)(CRoom* room) = nullptr;
  // Whether the room has a physics world now: from its settings at the start,
  // or made later by physics_world_create.
  bool (*roomHasWorld)(const CRoom* room) = nullptr;
  // A phy_* variable by name: false when the instance has no body (or the
  // variable cannot be written).
  bool (*getVariable)(CInstance* instance, const char* name, int32_t index, RValue* out) = nullptr;
  bool (*setVariable)(CInstance* instance, const char* name, int32_t index, const RValue* value) = nullptr;
  // The instance's body read from the body, also while the current room has
  // no physics world (the phy_* getters then answer nothing): false when the
  // instance has no body.
  bool (*bodyFacts)(const CInstance* instance, PhysicsBodyFacts* out) = nullptr;
  // Asked for by -debug: the physics library's assertion handler. Null when
  // the library has none (the request then does nothing).
  void (*installAssertHandler)() = nullptr;
};

const PhysicsInterface& PhysicsServices();
void Physics_InstallServices(const PhysicsInterface& table);
