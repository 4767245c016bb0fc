/*
 * Keeps one physics world per room in a map keyed by the room pointer and routes room and instance
 * events to it; a null room and a room without an entry both look up as null.
 */
#include "runner/physics/physics_rooms.h"

#include "runner/physics/physics_lifetime.h"
#include "runner/world/instance.h"
#include "runner/world/room.h"
#include "runner/world/world.h"
#include "runner/world/world_lifetime.h"

CPhysicsWorld* Physics_RoomWorld(const CRoom* room) {
  if (!room) return nullptr;
  auto it = g_PhysicsGame.worlds.find(room);
  return it == g_PhysicsGame.worlds.end() ? nullptr : it->second.get();
}

CPhysicsWorld* Physics_CurrentWorld() { return Physics_RoomWorld(g_WorldGame.room); }

void Physics_SetCurrentWorld(std::unique_ptr<CPhysicsWorld> world) {
  if (g_WorldGame.room) g_PhysicsGame.worlds[g_WorldGame.room] = std::move(world);
}

void Physics_RoomStarted(CRoom* room) {
  // A room that already has a world keeps it, with its bodies, when it is started again.
  if (!room || Physics_RoomWorld(room)) return;
  RoomPhysicsSettings s{room->physics, room->gravityX, room->gravityY, room->pixelsToMetres};
  if (auto world = PhysicsWorld_ForRoom(s, room->speed)) g_PhysicsGame.worlds[room] = std::move(world);
}

void Physics_RoomEnded(CRoom* room) { g_PhysicsGame.worlds.erase(room); }

bool Physics_MotionStage(bool anyPath) {
  CPhysicsWorld* world = Physics_CurrentWorld();
  if (!world) return false;
  world->Update(g_WorldGame.room->speed, anyPath);
  return true;
}

void Physics_InstanceCreateBody(CInstance* instance) {
  if (!Physics_CurrentWorld()) return;
  Physics_CreateBodyForInstance(instance);
}

void Physics_InstanceRecreateBody(CInstance* instance) {
  Physics_DestroyObject(instance);
  // The new body is built from the instance's present sprite, scale and object settings; without a
  // current world the old body is still gone.
  Physics_InstanceCreateBody(instance);
}

void Physics_InstanceDestroyed(CInstance* instance) { Physics_DestroyObject(instance); }
