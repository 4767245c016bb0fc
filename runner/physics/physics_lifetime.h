// The physics library's state by lifetime: what one game keeps (PhysicsGame:
// the fixture definitions, the joint records and the rooms' worlds), started
// afresh by Physics_ResetGame once a run has ended. Physics keeps nothing for
// the process.
#pragma once

#include <memory>
#include <unordered_map>

#include "runner/core/id_pool.h"
#include "runner/physics/physics_world.h"

class CRoom;

// Fixture definitions by id (physics_fixture.cpp): ids count from 1 and are
// never reused within a game; id 0 is handed out empty when the table
// starts. A definition made and deleted for every body keeps only the pool
// pages of the live ones. The table owns its definitions to the end, so
// those a game leaves are freed with it (or left to an exiting process).
using PhysicsFixturePool = OwningIdPool<CPhysicsFixture, id_pool::Doubling<256>, id_pool::NeverReuse>;
// Joint records by id (physics_joint.cpp), counted as the definitions are. A
// record goes when its library joint does (PhysicsJoint_Forget), so with its
// world.
using PhysicsJointPool = IdPool<CPhysicsJoint, id_pool::Doubling<256>, id_pool::NeverReuse>;
// The worlds of the rooms that use physics, by room (physics_rooms.cpp). A
// world goes with its room, before the instances its bodies belong to.
using PhysicsRoomWorlds = std::unordered_map<const CRoom*, std::unique_ptr<CPhysicsWorld>>;

struct PhysicsGame {
  PhysicsGame() = default;
  PhysicsGame(const PhysicsGame&) = delete;
  PhysicsGame& operator=(const PhysicsGame&) = delete;
  // A world still here when the process ends is left to it, as a plain
  // pool's objects are: the instances its bodies point at may be gone.
  ~PhysicsGame();

  PhysicsFixturePool fixtures{1};
  PhysicsJointPool joints{1};
  PhysicsRoomWorlds worlds;
};

extern PhysicsGame g_PhysicsGame;

// Destroys the worlds the game left (their bodies let go of the instances,
// which must still exist, and their joint records go), the fixture
// definitions, and starts the ids again from 1.
void Physics_ResetGame();
