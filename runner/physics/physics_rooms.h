// The rooms' physics worlds and the calls the world makes into physics.
//
// Each room that uses physics owns one world, kept here by room. An
// instance's body is its CPhysicsObject, kept in its physicsObject field.
#pragma once

#include <memory>

class CInstance;
class CRoom;
class CPhysicsWorld;

// The room's world, or null.
CPhysicsWorld* Physics_RoomWorld(const CRoom* room);
// The current room's world (null without a current room or world).
CPhysicsWorld* Physics_CurrentWorld();
// Gives the current room a world it did not have (nothing without a room).
void Physics_SetCurrentWorld(std::unique_ptr<CPhysicsWorld> world);

// ---- calls the world makes ----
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
// From the instance's destructor: its body goes.
void Physics_InstanceDestroyed(CInstance* instance);
