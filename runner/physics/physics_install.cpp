// The physics subsystem in the world: room worlds, instance bodies,
// the motion stage and the phy_* variables.
#include "runner/physics/physics_install.h"

#include "runner/physics/physics_rooms.h"
#include "runner/physics/physics_vars.h"
#include "runner/shell/services/physics.h"

namespace {

bool GetVariable(CInstance* instance, const char* name, int32_t index, RValue* out) {
  const PhysicsVar var = PhysicsVar_FromName(name);
  // PhysicsVar_FromName answers kCount for a name that is no physics variable. On this and the
  // next refusal `out` is left untouched, so use it only after true.
  if (var == PhysicsVar::kCount) return false;
  double value = 0;
  if (!PhysicsVar_Get(instance, var, index, &value)) return false;
  *out = MakeReal(value);
  return true;
}

bool SetVariable(CInstance* instance, const char* name, int32_t, const RValue* value) {
  const PhysicsVar var = PhysicsVar_FromName(name);
  // Only real numbers get through: a string or any other kind is refused before PhysicsVar_Set
  // sees it. The index parameter is ignored here, while GetVariable passes it on.
  if (var == PhysicsVar::kCount || value->Kind() != KIND_REAL) return false;
  return PhysicsVar_Set(instance, var, value->real);
}

}  // namespace

PhysicsInterface Physics_ServiceTable() {
  PhysicsInterface hooks;
  hooks.motionStage = Physics_MotionStage;
  hooks.createBody = Physics_InstanceCreateBody;
  hooks.recreateBody = Physics_InstanceRecreateBody;
  hooks.instanceDestroyed = Physics_InstanceDestroyed;
  hooks.roomStarted = Physics_RoomStarted;
  hooks.roomEnded = Physics_RoomEnded;
  // The lookup yields a world pointer, and the lambda narrows it to the yes or no this hook
  // returns.
  hooks.roomHasWorld = [](const CRoom* room) { return Physics_RoomWorld(room) != nullptr; };
  hooks.getVariable = GetVariable;
  hooks.setVariable = SetVariable;
  hooks.bodyFacts = PhysicsBody_Facts;
  return hooks;
}
