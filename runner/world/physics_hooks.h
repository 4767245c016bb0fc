// What the world asks of the physics subsystem. The physics subsystem installs
// these at start-up; without them rooms have no physics world, instances no
// body and the phy_* variables serve nothing.
#pragma once

#include <cstdint>

#include "runner/core/value.h"

class CInstance;
class CRoom;

struct WorldPhysicsHooks {
  // The motion stage: steps the current room's physics world; false when the
  // room has none (the ordinary motion then runs).
  bool (*motionStage)(bool anyPath) = nullptr;
  void (*createBody)(CInstance* instance) = nullptr;
  void (*recreateBody)(CInstance* instance) = nullptr;
  void (*instanceDestroyed)(CInstance* instance) = nullptr;
  void (*roomStarted)(CRoom* room) = nullptr;
  void (*roomEnded)(CRoom* room) = nullptr;
  // A phy_* variable by name: false when the instance has no body (or the
  // variable cannot be written).
  bool (*getVariable)(CInstance* instance, const char* name, int32_t index, RValue* out) = nullptr;
  bool (*setVariable)(CInstance* instance, const char* name, int32_t index, const RValue* value) = nullptr;
};

void World_SetPhysicsHooks(const WorldPhysicsHooks& hooks);
const WorldPhysicsHooks& World_PhysicsHooks();
