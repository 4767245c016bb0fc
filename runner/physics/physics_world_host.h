// The physics host over the world's instances, rooms and objects, and the
// calls the world makes into physics.
//
// Each CInstance with physics gets a small adapter (kept in its
// physicsObject field) that the physics code sees as a PhysicsInstance; the
// adapter owns the instance's CPhysicsObject. Worlds are kept per room.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;
class CPhysicsWorld;
class PhysicsInstance;
class PhysicsBufferSink;

// Installs the host (start-up) and removes it with every world (teardown).
void PhysicsWorldHost_Install();
void PhysicsWorldHost_Uninstall();

// The physics side of an instance, made on first use.
PhysicsInstance* Physics_InstanceAdapter(CInstance* instance);

// ---- calls the world makes ----
// The room's world, or null.
CPhysicsWorld* Physics_RoomWorld(const CRoom* room);
// A room becomes current: it gets a world when its settings use physics.
void Physics_RoomStarted(CRoom* room);
// A room is cleared: its world and every body in it go.
void Physics_RoomEnded(CRoom* room);
// The motion stage: steps the current room's world; false when the room has
// none (the ordinary motion and collision stages then run).
bool Physics_MotionStage(bool anyPath);
// CInstance::CreatePhysicsBody and RecreatePhysicsBody.
void Physics_InstanceCreateBody(CInstance* instance);
void Physics_InstanceRecreateBody(CInstance* instance);
// From the instance's destructor: its body and adapter go.
void Physics_InstanceDestroyed(CInstance* instance);

