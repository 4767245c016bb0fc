// Rooms' physics worlds over a game restart in the program: a package built
// with the package builder holds one persistent physics room whose object, in
// its first Step event, changes the world's gravity and restarts the game. The
// room then started is a new one with a new world of the package's settings;
// no world is left under the address of the room that was deleted, whichever
// address the new room has, nor under the last room's at teardown.
#include <gtest/gtest.h>

#include "runner/physics/physics_rooms.h"
#include "runner/physics/physics_world.h"
#include "runner/world/world_lifetime.h"
#include "tests/support/program_test.h"

namespace {

constexpr float kGravityY = 10, kChangedGravityY = 30;

// The room of the first game, once its Step event has run.
const CRoom* g_firstRoom = nullptr;
int g_creates = 0;

void CreateEvent(CInstance*, CInstance*) { ++g_creates; }
void StepEvent(CInstance* self, CInstance*) {
  if (g_firstRoom) return;
  g_firstRoom = g_WorldGame.room;
  CallBuiltin("physics_world_gravity", {0, kChangedGravityY}, self);
  CallBuiltin("game_restart", {}, self);
}
ScriptLink g_scripts[] = {{"ksc_Object_obj_body_Create_0", nullptr, CreateEvent},
                          {"ksc_Object_obj_body_Step_0", nullptr, StepEvent}};
CodeLinkDescriptor g_descriptor = programrun::EventsOnly(g_scripts);

package::Game RestartGame() {
  package::Game game = programrun::NamedGame("physics_restart");
  programrun::AddSquareSprite(game, "spr_body", 16);
  package::Object body;
  body.name = "obj_body";
  body.sprite = 0;
  body.events[package::kEvCreate] = {package::Event{0, 0}};
  body.events[package::kEvStep] = {package::Event{0, 1}};
  body.physics.enabled = true;
  body.physics.shape = 1;
  body.physics.points = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
  game.objects = {body};
  package::Room room;
  room.name = "rm_world";
  room.persistent = true;
  room.physics = true;
  room.gravityY = kGravityY;
  room.instances = {package::InstanceDef{100, 100, 0, kFirstInstanceId + 1}};
  game.rooms = {room};
  return game;
}

float GravityY(const CRoom* room) {
  const CPhysicsWorld* world = Physics_RoomWorld(room);
  return world ? world->World()->GetGravity().y : -1;
}

class PhysicsProgramRestart : public ProgramTest {
 protected:
  void SetUp() override {
    g_firstRoom = nullptr;
    g_creates = 0;
    StartProgram(RestartGame(), &g_descriptor);
  }
};

TEST_F(PhysicsProgramRestart, ARestartedRoomGetsAWorldOfItsOwnAndDeletedRoomsKeepNone) {
  for (int tick = 0; tick < 10 && g_creates < 2; ++tick) programrun::Tick();
  ASSERT_NE(g_firstRoom, nullptr);
  ASSERT_EQ(g_creates, 2) << "the game ran again from its first room";
  const CRoom* room = g_WorldGame.room;
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(GravityY(room), kGravityY) << "the new room's world has the package's gravity";
  if (room != g_firstRoom) {
    EXPECT_EQ(Physics_RoomWorld(g_firstRoom), nullptr);
  }

  StopProgram();
  EXPECT_EQ(Physics_RoomWorld(room), nullptr) << "the last room's world went with it";
}

}  // namespace
