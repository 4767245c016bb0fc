// The elf raiders: doorway and elf-table scripts, the doorway manager, the
// spawner's tearing and breaking in, and the runner's movement against a
// tile map built from real collision tiles.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "game/collision/scripts.h"
#include "game/common/resources.h"
#include "game/modes/elves.h"
#include "game/modes/scripts.h"
#include "game/player_registry/scripts.h"
#include "map_tiles.h"
#include "ui_fixture.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

constexpr double kDepth = -15;
// A floor of blocks whose top is at y 1024: an elf standing on it has its
// origin at 1024 - 98 - 1.
constexpr double kFloor = 1024;
constexpr double kStanding = kFloor - 99;

class ModesElves : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Function_Rebind("draw_sprite_part", RecordCall);
    As(self, [] {
      SetBuiltin(bv::room_width, 2048);
      SetBuiltin(bv::room_height, 2048);
    });
  }
  void Block(double x, double y) { Tile(bg::tile_ice1, x, y, 128, 128); }
  void Tile(int32_t background, double x, double y, double w, double h) { AddMapTile(background, x, y, w, h, kDepth); }
  void Floor() {
    for (double x = 0; x < 2048; x += 128) Block(x, kFloor);
  }
  void BuildMap() { BuildCollisionGrid(self, kDepth); }
  // The spawner (and with it the runner) of a room without doorways.
  CInstance* Runner() {
    InstanceCreate(0, 0, obj::obj_zombie_spawner);
    return FirstOf(obj::obj_zombie_target);
  }
  static CInstance* FirstOf(int32_t object) {
    CInstance* found = nullptr;
    With(object, [&] {
      if (!found) found = SelfInstance();
    });
    return found;
  }
  static void Draw(CInstance* instance, void (*event)(CInstance*, CInstance*)) { event(instance, instance); }
};

// ---- doorway and table scripts ----

TEST_F(ModesElves, PaperSectionsAreChosenAmongThoseLeftAndTornHealthStopsAtZero) {
  InstanceCreate(1000, 900, obj::obj_zombie_doorway);
  CInstance* doors = InstanceOf(InstanceCreate(0, 0, obj::obj_zombie_doorways));
  As(doors, [] {
    const double health[] = {100, 0, 50, 0, 0};
    for (int s = 1; s <= 5; ++s) ListSet(Self(v::zombie_doorway_health)[s], 0, health[s - 1]);
  });
  std::vector<int> seen;
  As(self, [&] {
    for (int k = 0; k < 200; ++k) seen.push_back(Zombie_Find_Available_Paper_Section({0}).Int());
    EXPECT_EQ(Self(v::d_arr)[0], Value(1));
    EXPECT_EQ(Self(v::d_arr)[1], Value(3));
    const auto ones = std::count(seen.begin(), seen.end(), 1);
    EXPECT_EQ(ones + std::count(seen.begin(), seen.end(), 3), 200);
    EXPECT_GT(ones, 50);
    EXPECT_LT(ones, 150);

    ListSet(Value(Target(obj::obj_zombie_doorways, v::zombie_doorway_health))[2], 0, 5);
    Zombie_Update_Doorway_Section_State({0, 2, -9});
    EXPECT_EQ(Zombie_Get_Doorway_Section_State({0, 2}), Value(0));
    for (int s : {1, 2, 3, 4, 5}) Zombie_Update_Doorway_Section_State({0, s, -100});
    EXPECT_EQ(Zombie_Find_Available_Paper_Section({0}), Value(0));
  });
}

TEST_F(ModesElves, ManagerCollectsDoorwaysAndJumpPointsInLocatorOrder) {
  const double doorways[][2] = {{100, 1824}, {600, 1500}, {900, 1824}};
  for (const auto& d : doorways) InstanceCreate(d[0], d[1], obj::obj_zombie_doorway);
  InstanceCreate(10, 20, obj::obj_double_left);
  InstanceCreate(30, 40, obj::obj_single_left);
  InstanceCreate(50, 60, obj::obj_double_right);
  InstanceCreate(70, 80, obj::obj_single_right);
  CInstance* doors = InstanceOf(InstanceCreate(0, 0, obj::obj_zombie_doorways));

  EXPECT_FALSE(InstanceExists(obj::obj_zombie_doorway));
  EXPECT_TRUE(InstanceExists(obj::obj_single_right));
  As(doors, [&] {
    // A doorway's index is its place in the visit of the locators.
    ASSERT_EQ(ListSize(Self(v::zombie_doorway_x)), Value(3));
    std::vector<double> found;
    for (int k = 0; k < 3; ++k) {
      found.push_back(ListGet(Self(v::zombie_doorway_x), k).Real());
      EXPECT_EQ(ListGet(Self(v::zombie_doorway_state), k), Value(5));
      EXPECT_EQ(ListGet(Self(v::zombie_doorway_health)[5], k), Value(100));
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<double>{100, 600, 900}));
    EXPECT_EQ(Value(Self(v::doorway_width)), Value(172));
    EXPECT_EQ(Value(Self(v::doorway_height)), Value(257));
    const double types[] = {1, 2, -1, -2}, xs[] = {70, 50, 30, 10};
    ASSERT_EQ(ListSize(Self(v::zombie_jump_point_x)), Value(4));
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(ListGet(Self(v::zombie_jump_point_type), k), Value(types[k]));
      EXPECT_EQ(ListGet(Self(v::zombie_jump_point_x), k), Value(xs[k]));
    }
  });
  As(self, [] {
    // The two doorways at y 1824, in list order.
    Zombies_Get_Lowest_Doorways({});
    ASSERT_EQ(Value(Self(v::doorway_array_num)), Value(2));
    const Value first = Self(v::doorway_ids)[0], second = Self(v::doorway_ids)[1];
    EXPECT_LT(first, second);
    EXPECT_EQ(Zombie_Get_Doorway_Position_Y({first}), Value(1824));
    EXPECT_EQ(Zombie_Get_Doorway_Position_Y({second}), Value(1824));
    EXPECT_EQ(Random_Array_Index({Value()}), Value(-1));
  });
}

TEST_F(ModesElves, HorizontalLineTestChecksEvery16PixelsUpToButNotTheEnd) {
  Block(1024, 512);  // solid from x 1024 to 1151
  BuildMap();
  struct Case {
    double x1, x2;
    int blocked;
  } cases[] = {
      {984, 1024, 0},   // tests 984, 1000, 1016: the tile at the end point alone does not block
      {992, 1025, 1},   // 992, 1008, 1024
      {1000, 1000, 0},  // no test at all
      {1200, 1100, 1},  // leftwards into the tile
      {1200, 1153, 0},  // 1200, 1184, 1168 lie right of it
  };
  As(self, [&] {
    for (const Case& c : cases)
      EXPECT_EQ(Tile_Collision_Along_Horizontal_Line({c.x1, 600, c.x2}), Value(c.blocked)) << c.x1 << " to " << c.x2;
  });
}

TEST_F(ModesElves, DoorwayDrawsEachShownSectionAsWideAsItsHealthUnderItsFrame) {
  InstanceCreate(500, 1000, obj::obj_zombie_doorway);
  CInstance* doors = InstanceOf(InstanceCreate(0, 0, obj::obj_zombie_doorways));
  As(doors, [] {
    ListSet(Self(v::zombie_doorway_health)[2], 0, 50);
    ListSet(Self(v::zombie_doorway_health)[3], 0, 0);
    Zombie_Set_Doorway_State({0, 3});
  });
  Frame();
  Draw(doors, ksc_Object_obj_zombie_doorways_Draw_0);
  const auto parts = Calls("draw_sprite_part");
  ASSERT_EQ(parts.size(), 3u);
  const double widths[] = {92, 46, 0};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(parts[k].Num(1), k + 1);
    EXPECT_EQ(parts[k].Num(2), 45);
    EXPECT_DOUBLE_EQ(parts[k].Num(4), widths[k]);
    EXPECT_EQ(parts[k].Num(6), 513);
    EXPECT_EQ(parts[k].Num(7), 775);
  }
  EXPECT_EQ(Texts(), (std::vector<std::string>{"h: 100", "h: 50", "h: 0"}));
  const auto texts = Calls("draw_text");
  EXPECT_EQ(texts[2].Num(1), 1000 - 80);
  const auto frames = Calls("draw_sprite");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Num(1), 0);
}

// ---- spawner ----

TEST_F(ModesElves, ElfTearsTheFivePapersAndBreaksInOnThe65thDraw) {
  InstanceCreate(300, 992, obj::obj_zombie_doorway);
  InstanceCreate(0, 0, obj::obj_zombie_doorways);
  CInstance* spawner = InstanceOf(InstanceCreate(0, 0, obj::obj_zombie_spawner));
  ASSERT_TRUE(InstanceExists(obj::obj_zombie_target));
  As(spawner, [] {
    ASSERT_EQ(ListSize(Self(v::zx)), Value(1));
    EXPECT_EQ(ListGet(Self(v::zx), 0), Value(340));
    EXPECT_EQ(ListGet(Self(v::zy), 0), Value(925));
    EXPECT_EQ(ListGet(Self(v::z_mission), 0), Value(-1));
    EXPECT_EQ(ListGet(Self(v::z_targ_id), 0), Value(-1));
    const Value section = ListGet(Self(v::z_section_on), 0);
    EXPECT_TRUE(section >= 1 && section <= 5);
  });
  for (int frame = 1; frame <= 64; ++frame) Draw(spawner, ksc_Object_obj_zombie_spawner_Draw_0);
  As(spawner, [] { EXPECT_EQ(Zombie_Get_Broken_In({0}), Value(0)); });
  Draw(spawner, ksc_Object_obj_zombie_spawner_Draw_0);
  As(spawner, [] {
    EXPECT_EQ(Zombie_Get_Broken_In({0}), Value(1));
    EXPECT_EQ(Zombie_Get_Target({0}), Value(obj::obj_player));
    for (int s = 1; s <= 5; ++s) EXPECT_EQ(Zombie_Get_Doorway_Section_State({0, s}), Value(0));
  });
}

TEST_F(ModesElves, SpawnerWithoutDoorwaysAddsNoElfAndTheRunnerLeavesWithIt) {
  CInstance* spawner = InstanceOf(InstanceCreate(0, 0, obj::obj_zombie_spawner));
  CInstance* runner = FirstOf(obj::obj_zombie_target);
  ASSERT_NE(runner, nullptr);
  As(spawner, [] { EXPECT_EQ(ListSize(Self(v::zx)), Value(0)); });
  Draw(spawner, ksc_Object_obj_zombie_spawner_Draw_0);
  Draw(runner, ksc_Object_obj_zombie_target_Draw_0);
  EXPECT_TRUE(InstanceExists(obj::obj_zombie_target));
  As(spawner, [] { InstanceDestroy(); });
  Draw(runner, ksc_Object_obj_zombie_target_Draw_0);
  EXPECT_FALSE(InstanceExists(obj::obj_zombie_target));
}

// ---- movement against the tile map ----

// One frame of the runner's movement for an elf with a target x: the
// vertical step, then the walk.
struct MoveCase {
  const char* what;
  double x, y, targetX;
  int frames;
  double endX, endY;
};

TEST_F(ModesElves, MovementFromStartCellsAgainstTheTileMap) {
  Floor();
  Block(640, 896);                            // a wall standing on the floor from x 640
  Tile(bg::tile_angle1, 1280, 960, 128, 64);  // a ramp rising to the right from x 1280
  BuildMap();
  const MoveCase cases[] = {
      // falls 2, 4, ... 18 (to 915), then the 20-pixel step would enter the
      // floor and it lands flush; in the air it heads for x 0 (no jump set a
      // target) and keeps that target once it stands.
      {"fall and land", 500, kStanding - 100, 500, 12, 401, kStanding},
      {"walk to the target", 400, kStanding, 445, 8, 445, kStanding},
      {"within one step of the target", 500, kStanding, 496, 1, 500, kStanding},
      {"a 4-pixel gap before a wall", 605, kStanding, 1000, 3, 609, kStanding},
      {"no gap before a wall", 609, kStanding, 1000, 1, 609, kStanding},
      // The front foot enters the ramp while 9 pixels higher is free: the elf
      // climbs 9 and steps on.
      {"step up a ramp", 1245, kStanding, 2000, 1, 1254, kStanding - 9},
  };
  CInstance* runner = Runner();
  for (const MoveCase& c : cases) {
    double x = c.x, y = c.y;
    As(runner, [&] {
      Self(v::grav) = 0;
      Self(v::force_x) = 0;
      Self(v::pp_x) = c.targetX;
      for (int f = 0; f < c.frames; ++f) {
        elves::VerticalStep(x, y);
        elves::HorizontalStep(x, y);
      }
      EXPECT_EQ(Self(v::grav), Value(0)) << c.what;
    });
    EXPECT_DOUBLE_EQ(x, c.endX) << c.what;
    EXPECT_DOUBLE_EQ(y, c.endY) << c.what;
  }
}

TEST_F(ModesElves, JumpsRiseByTheirSpeedAndStopUnderACeiling) {
  Floor();
  Block(1000, 672);  // a ceiling ending at y 800
  BuildMap();
  CInstance* runner = Runner();
  As(runner, [&] {
    // A single jump from the floor: 18 + 17 + ... + 5 = 161 pixels in 14
    // frames, then gravity takes over in the 15th.
    double y = kStanding, top = y;
    elves::JumpStart(1, 300);
    EXPECT_EQ(Self(v::force_x), Value(800));
    int frames = 0;
    do {
      elves::VerticalStep(300, y);
      top = std::min(top, y);
      ++frames;
    } while ((IsSet(Self(v::player_jumping)) || Self(v::grav) > 0) && frames < 100);
    EXPECT_DOUBLE_EQ(top, kStanding - 161);
    EXPECT_DOUBLE_EQ(y, kStanding);
    EXPECT_EQ(Self(v::force_x), Value(0));

    // A double jump starts at floor(18 x 1.8); other types start nothing.
    elves::JumpStart(-2, 300);
    EXPECT_EQ(Self(v::player_jump_speed), Value(32));
    EXPECT_EQ(Self(v::force_x), Value(-200));
    Self(v::player_jumping) = 0;
    elves::JumpStart(3, 300);
    EXPECT_EQ(Self(v::player_jumping), Value(0));

    // Under the ceiling the head is free up to 9 pixels higher: the elf rises
    // 9, the rise ends, and it starts to fall in the same frame.
    double under = 800 + 119;
    elves::JumpStart(1, 1064);
    elves::VerticalStep(1064, under);
    EXPECT_EQ(Self(v::move_pos), Value(9));
    EXPECT_EQ(Self(v::player_jumping), Value(0));
    EXPECT_DOUBLE_EQ(under, 800 + 119 - 9 + 2);
  });
}

TEST_F(ModesElves, BrokenInElfWalksToItsJumpPointJumpsAndTakesANewMission) {
  Floor();
  BuildMap();
  InstanceCreate(300, 992, obj::obj_zombie_doorway);
  InstanceCreate(700, 992, obj::obj_single_right);
  InstanceCreate(0, 0, obj::obj_zombie_doorways);
  CInstance* spawner = InstanceOf(InstanceCreate(0, 0, obj::obj_zombie_spawner));
  CInstance* runner = FirstOf(obj::obj_zombie_target);
  for (int frame = 0; frame < 65; ++frame) Draw(spawner, ksc_Object_obj_zombie_spawner_Draw_0);

  // Without a player to hunt the elf stays where it is.
  Draw(runner, ksc_Object_obj_zombie_target_Draw_0);
  As(spawner, [] { EXPECT_EQ(ListGet(Self(v::zx), 0), Value(340)); });

  // The overlay line follows the arrow keys.
  KeyDown(38);
  Frame();
  Draw(runner, ksc_Object_obj_zombie_target_Draw_0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"-1"});
  const auto lines = Calls("draw_line");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Num(1), kStanding - 1);
  EXPECT_EQ(lines[0].Num(2), 2048);
  KeyUp(38);
  Frame();

  g_WorldGame.room->AddInstance(100, 100, obj::obj_player);
  std::vector<double> xs, ys, missions;
  for (int frame = 0; frame < 120; ++frame) {
    Draw(runner, ksc_Object_obj_zombie_target_Draw_0);
    As(spawner, [&] {
      xs.push_back(ListGet(Self(v::zx), 0).Real());
      ys.push_back(ListGet(Self(v::zy), 0).Real());
      missions.push_back(ListGet(Self(v::z_mission), 0).Real());
    });
  }
  // Walks 9 pixels a frame toward the point ...
  EXPECT_EQ(xs[0], 349);
  EXPECT_EQ(missions[0], 0);
  EXPECT_EQ(ys[0], kStanding);
  // ... touches its square at x 673, jumps, and the jump restarts once while
  // the box still touches the square: 18 + 161 pixels up.
  EXPECT_DOUBLE_EQ(*std::min_element(ys.begin(), ys.end()), kStanding - 179);
  // Back on the floor the mission is released, and the next frame takes the
  // only point at that level again.
  bool released = false;
  for (size_t f = 40; f + 1 < missions.size(); ++f)
    if (missions[f] == -1 && ys[f] == kStanding) released = missions[f + 1] == 0;
  EXPECT_TRUE(released);
  for (double y : ys) EXPECT_EQ(y, std::round(y));
}

// ---- the maps ----

// The doorways a map's text draws ('D' cells).
int DoorwaysDrawn(const std::string& map) {
  std::ifstream in(std::string(VELMORANT_ASSETS_DIR) + "/maps/" + map + ".txt");
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != ';') count += static_cast<int>(std::count(line.begin(), line.end(), 'D'));
  }
  return count;
}

// The test map brings its elves in on its first step: the
// doorway manager takes the doorways, one elf waits at a lowest doorway,
// breaks in, and finds a jump point on the level of its doorway to run to.
struct MapRoom {
  const char* name;
  int32_t room;
};

class ElvesInMaps : public ModesElves, public ::testing::WithParamInterface<MapRoom> {};

TEST_P(ElvesInMaps, ElvesComeOutOfTheirDoorwaysAndRun) {
  const MapRoom& map = GetParam();
  const int doorways = DoorwaysDrawn(map.name);
  ASSERT_GT(doorways, 0);
  // The room's controller builds a match when the room starts: it needs the
  // registry, the music emitter and the lobby's set-up.
  Run(Client_Lists);
  As(self, [] {
    Global(g::global_emitter_music) = Call(bi::audio_emitter_create);
    for (g::Global setup : {g::s_gtype, g::s_gtime, g::s_gvict, g::s_gplay, g::s_gmaps, g::s_gwarm, g::s_gfriendly,
                            g::s_gcrazy, g::s_grockets, g::s_gweather, g::s_gtaunts, g::s_gtaunt_num, g::s_ggore}) {
      Global(setup) = 0;
    }
  });
  StartRoom(map.room, false);
  ASSERT_NE(g_WorldGame.room, nullptr);
  self = g_WorldGame.room->AddInstance(0, 0, -1);
  CInstance* spawnPoint = FirstOf(obj::obj_zombie_spawn_point);
  ASSERT_NE(spawnPoint, nullptr);
  ksc_Object_obj_zombie_spawn_point_Step_0(spawnPoint, spawnPoint);

  EXPECT_FALSE(InstanceExists(obj::obj_zombie_spawn_point));
  EXPECT_FALSE(InstanceExists(obj::obj_zombie_doorway));
  CInstance* manager = FirstOf(obj::obj_zombie_doorways);
  CInstance* spawner = FirstOf(obj::obj_zombie_spawner);
  CInstance* runner = FirstOf(obj::obj_zombie_target);
  ASSERT_TRUE(manager && spawner && runner);
  Value doorX, doorY;
  As(manager, [&] {
    EXPECT_EQ(ListSize(Self(v::zombie_doorway_x)), Value(doorways));
    EXPECT_GT(ListSize(Self(v::zombie_jump_point_x)), 0);
  });
  As(spawner, [&] {
    ASSERT_EQ(ListSize(Self(v::zx)), Value(1));
    const Value door = ListGet(Self(v::zdid), 0);
    doorX = Zombie_Get_Doorway_Position_X({door});
    doorY = Zombie_Get_Doorway_Position_Y({door});
    Zombies_Get_Lowest_Doorways({});
    EXPECT_EQ(Self(v::doorway_ids)[0], door);
  });
  for (int frame = 0; frame < 65; ++frame) Draw(spawner, ksc_Object_obj_zombie_spawner_Draw_0);
  As(spawner, [] { EXPECT_EQ(Zombie_Get_Broken_In({0}), Value(1)); });

  if (!InstanceExists(obj::obj_player)) g_WorldGame.room->AddInstance(100, 100, obj::obj_player);
  bool hadMission = false;
  double leftmost = doorX.Real() + 40, rightmost = leftmost;
  for (int frame = 0; frame < 150; ++frame) {
    Draw(runner, ksc_Object_obj_zombie_target_Draw_0);
    As(spawner, [&] {
      hadMission = hadMission || ListGet(Self(v::z_mission), 0) > -1;
      leftmost = std::min(leftmost, ListGet(Self(v::zx), 0).Real());
      rightmost = std::max(rightmost, ListGet(Self(v::zx), 0).Real());
      EXPECT_LE(ListGet(Self(v::zy), 0).Real(), doorY.Real()) << "fell through the floor";
    });
  }
  EXPECT_TRUE(hadMission);
  EXPECT_GT(rightmost - leftmost, 30) << "the elf runs";
}

INSTANTIATE_TEST_SUITE_P(Maps, ElvesInMaps, ::testing::Values(MapRoom{"map_test", room::map_test}),
                         [](const ::testing::TestParamInfo<MapRoom>& info) { return std::string(info.param.name); });

// The elves take part in no game type: the maps a match is played on place
// no doorway, and their rooms no spawn point.
TEST(ElvesInPlayableMaps, NoneIsPlaced) {
  for (const char* name : {"map_icebox1", "map_egypt1", "map_beach1"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(DoorwaysDrawn(name), 0);
    std::ifstream room(std::string(VELMORANT_ASSETS_DIR) + "/rooms/" + name + ".json");
    ASSERT_TRUE(room);
    const std::string text((std::istreambuf_iterator<char>(room)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("obj_zombie"), std::string::npos);
  }
}

}  // namespace
}  // namespace gametest
