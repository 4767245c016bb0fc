// The demo package (tests/fixtures/demo, built by the packer) run through the
// world: objects and rooms come from its records, its code indices name the
// entries of a script table whose events log what ran.
#include "world_fixture.h"
#include "runner/world/world_lifetime.h"

using namespace wt;

namespace {

struct Ran {
  int code, type, subtype, self;
  bool operator==(const Ran&) const = default;
};
std::vector<Ran> g_ran;

template <int N>
void Code(CInstance* self, CInstance*) {
  g_ran.push_back({N, g_WorldGame.eventType, g_WorldGame.eventSubtype, self ? self->id : -1});
  // rm_start's boot object moves on to the level when its room starts.
  if (N == 2 && g_WorldGame.roomIndex == 0) g_Run.newRoom = 1;
}
RValue* ScriptLog(CInstance*, CInstance*, RValue* result, int, RValue**) { return result; }

// In the order of the demo's scripts.txt: the code indices the package holds.
ScriptLink g_demoScripts[] = {
    {"ksc_Script_scr_log", ScriptLog, nullptr},
    {"ksc_Object_obj_boot_Create_0", nullptr, Code<1>},
    {"ksc_Object_obj_boot_Other_4", nullptr, Code<2>},
    {"ksc_Object_obj_player_Create_0", nullptr, Code<3>},
    {"ksc_Object_obj_player_Step_0", nullptr, Code<4>},
    {"ksc_Object_obj_player_Collision_obj_solid", nullptr, Code<5>},
    {"ksc_Object_timeline_tl_intro_0", nullptr, Code<6>},
    {"ksc_Object_timeline_tl_intro_30", nullptr, Code<7>},
    {"ksc_Object_room_rm_start_Create", nullptr, Code<8>},
    {"ksc_Object_instance_rm_level_player", nullptr, Code<9>},
};
CodeLinkDescriptor g_demo{nullptr, 0, 0, 0, 10, g_noVars, g_noFuncs, g_demoScripts};

std::string Text(const std::vector<Ran>& ran) {
  std::ostringstream s;
  for (const Ran& r : ran) s << "code " << r.code << " (" << r.type << "," << r.subtype << ") self " << r.self << "\n";
  return s.str();
}

class Demo : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    std::vector<std::string> errors;
    ASSERT_TRUE(Code_BindLinks(&g_demo, &errors)) << (errors.empty() ? "" : errors[0]);
    package::LoadResult r = package::LoadPackageFile(VELMORANT_DEMO_PACKAGE);
    ASSERT_TRUE(r.ok()) << r.error.chunk << ": " << r.error.fault;
    pkg = std::move(r.package);
    ASSERT_TRUE(World_LoadGame(pkg->game()));
    g_ran.clear();
  }
  void TearDown() override {
    World_Free();
    WorldTest::TearDown();
  }
  // The id of the n-th instance placed in a room record.
  int32_t PlacedId(int room, size_t n) const { return pkg->game().rooms[room]->instances[n].id; }
  std::optional<package::Package> pkg;
};

TEST_F(Demo, BootRoomHandsOverToTheLevelCarryingThePersistentBootObject) {
  StartGame();
  const int32_t boot = PlacedId(0, 0), player = PlacedId(1, 0), wall = PlacedId(1, 1);
  DoAStep();
  DoAStep();
  const std::vector<Ran> expected = {
      {1, kEventCreate, 0, boot},
      // rm_start's creation code, outside any event, on the temporary
      // instance: the current event is still the last one the preparation
      // compiled, the last object's collision with object 2.
      {8, kEventCollision, 2, 0},
      {2, kEventOther, kOtherRoomStart, boot},
      {3, kEventCreate, 0, player},
      {9, kEventCollision, 2, player},          // the player's instance creation code, after its Create
      {2, kEventOther, kOtherRoomStart, boot},  // carried in: Room Start, no Create
      {4, kEventStep, kStepNormal, player},
      {4, kEventStep, kStepNormal, player},
  };
  EXPECT_EQ(Text(g_ran), Text(expected));
  EXPECT_EQ(g_WorldGame.roomIndex, 1);
  EXPECT_EQ(ActiveIds(), (std::vector<int>{player, boot, wall})) << "depths -10, 0 (obj_boot), 10";
  EXPECT_EQ(g_WorldGame.room->speed, 60);
  EXPECT_TRUE(g_WorldGame.room->viewsEnabled);
  EXPECT_EQ(g_WorldGame.room->TileCount(), 8) << "the two rows of the tile grid hold 8 tiles";
  EXPECT_EQ(Instance_Find(wall)->image_alpha, 128.0f / 255.0f);
  EXPECT_TRUE(Instance_Find(wall)->solid);
  EXPECT_EQ(Instance_Find(wall)->object->parent, Object_Find(2)) << "obj_wall's parent is obj_solid";
}

TEST_F(Demo, CollisionPairsComeFromTheParentChain) {
  Object_Lists_Build();
  ASSERT_EQ(Object_CollisionPairs().size(), 2u);
  EXPECT_EQ(Object_CollisionPairs()[0].second, 2) << "obj_player against obj_solid";
  EXPECT_EQ(Object_CollisionPairs()[1].second, 3) << "and against obj_wall, a child of obj_solid";
  int owner = -1;
  EXPECT_NE(FindEventHandler(1, kEventCollision, 3, &owner), nullptr);
  EXPECT_EQ(owner, 1);
}

}  // namespace
