// Physics collision events in the program: a package built with the package
// builder holds a physics room with a box resting on a ground, whose objects
// have Collision events with each other. The first of the pair's events
// removes the partner's fixture. Both events of that contact still run (the
// record's second half included), and none follow: the fixture that left the
// world touches nothing more.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/support/program_test.h"

namespace {

enum ContactObject : int32_t { kBox, kGround };
constexpr int32_t kBoxId = kFirstInstanceId + 1, kGroundId = kFirstInstanceId + 2;

// (self, other) of every Collision event, in the order they ran.
std::vector<std::pair<int32_t, int32_t>> g_events;

void CollisionEvent(CInstance* self, CInstance* other) {
  g_events.emplace_back(self->id, other->id);
  if (g_events.size() == 1) CallBuiltin("physics_remove_fixture", {static_cast<double>(other->id), 0}, self);
}
ScriptLink g_scripts[] = {{"ksc_Object_obj_box_Collision_obj_ground", nullptr, CollisionEvent}};
CodeLinkDescriptor g_descriptor = programrun::EventsOnly(g_scripts);

package::Object Body(const char* name, float half, float density, int32_t partner) {
  package::Object o;
  o.name = name;
  o.sprite = 0;
  o.events[package::kEvCollision] = {package::Event{static_cast<uint32_t>(partner), 0}};
  o.physics.enabled = true;
  o.physics.shape = 1;
  o.physics.density = density;  // 0: a static body
  o.physics.points = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
  return o;
}

package::Game ContactGame() {
  package::Game game = programrun::NamedGame("physics_contacts");
  programrun::AddSquareSprite(game, "spr_body", 16);
  game.objects = {Body("obj_box", 5, 1, kGround), Body("obj_ground", 50, 0, kBox)};
  package::Room room;
  room.name = "rm_contacts";
  room.physics = true;
  // The box's bottom rests on the ground's top (y 105).
  room.instances = {package::InstanceDef{100, 100, kBox, kBoxId}, package::InstanceDef{100, 155, kGround, kGroundId}};
  game.rooms = {room};
  return game;
}

class PhysicsProgramContacts : public ProgramTest {
 protected:
  void SetUp() override {
    g_events.clear();
    StartProgram(ContactGame(), &g_descriptor);
  }
};

TEST_F(PhysicsProgramContacts, BothHalvesOfAContactRunAfterTheFirstRemovedAFixture) {
  for (int tick = 0; tick < 30 && g_events.empty(); ++tick) programrun::Tick();
  ASSERT_FALSE(g_events.empty()) << "the box lands on the ground";
  for (int tick = 0; tick < 10; ++tick) programrun::Tick();
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[1].first, g_events[0].second) << "the partner's half of the same contact";
  EXPECT_EQ(g_events[1].second, g_events[0].first);
  EXPECT_TRUE((g_events[0] == std::pair{kBoxId, kGroundId}) || (g_events[0] == std::pair{kGroundId, kBoxId}));
}

}  // namespace
