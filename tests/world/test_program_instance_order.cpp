// The room's instance order and the frame's motion in the program: packages
// built with the package builder, run by the program's own start-up and main
// loop with -headless.
//   - Depth order: instances of depth 0 and 10 and one whose Create event sets
//     its depth to NaN; in the first Step the shallow one creates an instance
//     of depth 5. The room's list is then 0, 5, 10 and NaN last (a depth that
//     is not a number is deeper than nothing, and the new instance's place is
//     found from the head past it), which the frame's Draw events follow from
//     the tail: NaN, 10, 5, 0.
//   - Destroyed instances: a mover destroyed in its Step event is not moved by
//     the motion stage of that frame, and one destroyed in its Draw event is
//     not animated at the start of the next frame, although both stay in the
//     room, flagged, until the frame's removal pass.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "runner/world/instance.h"
#include "tests/support/program_test.h"

namespace {

void WriteBuiltin(const char* name, double value, CInstance* self) {
  const RValue v = MakeReal(value);
  EXPECT_TRUE(Variable_SetValue_Direct(self, Variable_BuiltIn_Find(name), ARRAY_INDEX_NONE, &v)) << name;
}

// ---- depth order ----

enum DepthObject : int32_t { kShallow, kDeep, kOdd, kMiddle };
constexpr int32_t kShallowId = kFirstInstanceId + 1, kDeepId = kFirstInstanceId + 2, kOddId = kFirstInstanceId + 3;

// The objects whose Draw events ran, in order (the room draws from the tail
// of its list to the head: deepest first).
std::vector<int32_t> g_drawOrder;
bool g_created = false;

void OddCreate(CInstance* self, CInstance*) { WriteBuiltin("depth", std::numeric_limits<double>::quiet_NaN(), self); }
void ShallowStep(CInstance* self, CInstance*) {
  if (!g_created) CallBuiltin("instance_create", {0, 0, kMiddle}, self);
  g_created = true;
}
void DepthDraw(CInstance* self, CInstance*) { g_drawOrder.push_back(self->object_index); }
ScriptLink g_depthScripts[] = {{"ksc_Object_obj_odd_Create_0", nullptr, OddCreate},
                               {"ksc_Object_obj_shallow_Step_0", nullptr, ShallowStep},
                               {"ksc_Object_obj_shallow_Draw_0", nullptr, DepthDraw}};
CodeLinkDescriptor g_depthCode = programrun::EventsOnly(g_depthScripts);

package::Game DepthGame() {
  package::Game game = programrun::NamedGame("depth_order");
  auto object = [](const char* name, int32_t depth) {
    package::Object o;
    o.name = name;
    o.depth = depth;
    o.events[package::kEvDraw] = {package::Event{0, 2}};
    return o;
  };
  game.objects = {object("obj_shallow", 0), object("obj_deep", 10), object("obj_odd", 20), object("obj_middle", 5)};
  game.objects[kOdd]->events[package::kEvCreate] = {package::Event{0, 0}};
  game.objects[kShallow]->events[package::kEvStep] = {package::Event{0, 1}};
  package::Room room;
  room.name = "rm_depths";
  room.instances = {package::InstanceDef{0, 0, kShallow, kShallowId}, package::InstanceDef{0, 0, kDeep, kDeepId},
                    package::InstanceDef{0, 0, kOdd, kOddId}};
  game.rooms = {room};
  return game;
}

class ProgramDepthOrder : public ProgramTest {
 protected:
  void SetUp() override {
    g_drawOrder.clear();
    g_created = false;
    StartProgram(DepthGame(), &g_depthCode);
  }
};

TEST_F(ProgramDepthOrder, AnInstanceFindsItsPlaceFromTheHeadPastADepthThatIsNotANumber) {
  programrun::Tick();
  ASSERT_TRUE(g_created);
  ASSERT_TRUE(std::isnan(Instance_Find(kOddId)->sortedDepth)) << "the depth change was applied";
  EXPECT_EQ(g_drawOrder, (std::vector<int32_t>{kOdd, kDeep, kMiddle, kShallow}));
}

// ---- destroyed instances ----

constexpr int32_t kStepMoverId = kFirstInstanceId + 1, kDrawMoverId = kFirstInstanceId + 2;
constexpr float kSpeed = 4, kImageSpeed = 0.25f;

struct Seen {
  float x = -1, imageIndex = -1;
  bool flagged = false;
};
// What the watcher saw of the two movers, by frame.
std::vector<Seen> g_stepMover, g_drawMover;
int g_watchFrame = 0;

void MoverCreate(CInstance* self, CInstance*) {
  WriteBuiltin("hspeed", kSpeed, self);
  WriteBuiltin("image_speed", kImageSpeed, self);
}
// The step mover is destroyed in the Step event of the second frame, the draw
// mover in the Draw event of the first (both after the first End Step).
void MoverStep(CInstance* self, CInstance*) {
  if (self->id == kStepMoverId && g_watchFrame == 1) CallBuiltin("instance_destroy", {}, self);
}
void MoverDraw(CInstance* self, CInstance*) {
  if (self->id == kDrawMoverId && g_watchFrame == 1) CallBuiltin("instance_destroy", {}, self);
}
Seen Look(int32_t id) {
  const CInstance* i = Instance_Find(id);
  return i ? Seen{i->x, i->image_index, i->Destroyed()} : Seen{};
}
// The watcher, last in depth order: the step mover after the motion stage,
// the draw mover after the animation at the start of the frame.
void WatchBeginStep(CInstance*, CInstance*) { g_drawMover.push_back(Look(kDrawMoverId)); }
void WatchEndStep(CInstance*, CInstance*) {
  g_stepMover.push_back(Look(kStepMoverId));
  ++g_watchFrame;
}
ScriptLink g_moverScripts[] = {{"ksc_Object_obj_mover_Create_0", nullptr, MoverCreate},
                               {"ksc_Object_obj_mover_Step_0", nullptr, MoverStep},
                               {"ksc_Object_obj_mover_Draw_0", nullptr, MoverDraw},
                               {"ksc_Object_obj_watch_Step_1", nullptr, WatchBeginStep},
                               {"ksc_Object_obj_watch_Step_2", nullptr, WatchEndStep}};
CodeLinkDescriptor g_moverCode = programrun::EventsOnly(g_moverScripts);

package::Game MoverGame() {
  package::Game game = programrun::NamedGame("destroyed_movers");
  programrun::AddSquareSprite(game, "spr_mover", 8);
  package::Object mover;
  mover.name = "obj_mover";
  mover.sprite = 0;
  mover.events[package::kEvCreate] = {package::Event{0, 0}};
  mover.events[package::kEvStep] = {package::Event{0, 1}};
  mover.events[package::kEvDraw] = {package::Event{0, 2}};
  package::Object watch;
  watch.name = "obj_watch";
  watch.depth = 100;
  watch.events[package::kEvStep] = {package::Event{1, 3}, package::Event{2, 4}};
  game.objects = {mover, watch};
  package::Room room;
  room.name = "rm_movers";
  room.instances = {package::InstanceDef{0, 0, 0, kStepMoverId}, package::InstanceDef{0, 0, 0, kDrawMoverId},
                    package::InstanceDef{0, 0, 1, kFirstInstanceId + 3}};
  game.rooms = {room};
  return game;
}

class ProgramDestroyedInstances : public ProgramTest {
 protected:
  void SetUp() override {
    g_stepMover.clear();
    g_drawMover.clear();
    g_watchFrame = 0;
    StartProgram(MoverGame(), &g_moverCode);
  }
};

TEST_F(ProgramDestroyedInstances, AreNeitherMovedNorAnimatedUntilTheyAreRemoved) {
  for (int tick = 0; tick < 3; ++tick) programrun::Tick();
  ASSERT_EQ(g_stepMover.size(), 3u);
  ASSERT_EQ(g_drawMover.size(), 3u);
  // The step mover: moved in the first frame; destroyed in the second before
  // the motion stage, which passes it over; gone in the third.
  EXPECT_EQ(g_stepMover[0].x, kSpeed);
  EXPECT_FALSE(g_stepMover[0].flagged);
  EXPECT_EQ(g_stepMover[1].x, kSpeed) << "a destroyed instance is not moved";
  EXPECT_TRUE(g_stepMover[1].flagged) << "it is still in the room, flagged";
  EXPECT_EQ(g_stepMover[2].x, -1) << "removed by the second frame's removal pass";
  // The draw mover: animated at the start of the first frame; destroyed in
  // its Draw event, so not animated at the start of the second; gone in the
  // third.
  EXPECT_EQ(g_drawMover[0].imageIndex, kImageSpeed);
  EXPECT_EQ(g_drawMover[1].imageIndex, kImageSpeed) << "a destroyed instance is not animated";
  EXPECT_TRUE(g_drawMover[1].flagged);
  EXPECT_EQ(g_drawMover[2].imageIndex, -1);
}

}  // namespace
