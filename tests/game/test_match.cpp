// The match's set-up tables, the map rotation read from the save area, and the
// clean-up objects that leave a match or end the program.
#include <fstream>
#include <string>

#include "game/common/resources.h"
#include "game/match/scripts.h"
#include "game/player_registry/scripts.h"
#include "tests/game/game_fixture.h"
#include "runner/world/world_lifetime.h"

namespace {

using namespace gametest;

// Game_Arrays writes its tables into the variables of the instance that runs it. The tests
// therefore run it for the fixture's own instance and read the results inside As, where Self
// refers to that instance.
class MatchTables : public GameTest {};

TEST_F(MatchTables, OptionRowsHaveTheirCountsDefaultsAndUnits) {
  Run(Game_Arrays);
  // One expected option row: how many entries it has, its default, the unit shown with it, and its
  // first and last entries. In the rows listed below, the default lies under the count.
  struct Row {
    int row;
    int count;
    int def;
    const char* surfix;
    const char* first;
    const char* last;
  };
  const Row rows[] = {
      {1, 3, 0, "", "Internet", "Specify"},
      {2, 8, 0, "", "All", "Davov Edoz Udur"},
      {3, 7, 2, "Minutes", "3", "20"},
      {4, 7, 1, "Victories", "5", "50"},
      {5, 5, 3, "Players", "2", "10"},
      {6, 3, 0, "", "Icebox 1", "Beach 1"},
      {7, 5, 1, "Seconds", "5", "30"},
      {12, 8, 1, "", "boring setting", "random weather"},
      {14, 3, 0, "", "1", "3"},
  };
  As(self, [&] {
    for (const Row& r : rows) {
      SCOPED_TRACE(r.row);
      EXPECT_EQ(Self(v::list_indexes)[r.row], r.count);
      EXPECT_EQ(Self(v::list_default)[r.row], r.def);
      EXPECT_EQ(Self(v::list_surfix)[r.row], r.surfix);
      EXPECT_EQ(Self(v::setup_lists).At(r.row, 0), r.first);
      // Entries count from 0, so row 4 with its 7 entries ends at index 6, which holds "50".
      EXPECT_EQ(Self(v::setup_lists).At(r.row, r.count - 1), r.last);
      // The stored count must agree with the real length of the row, or code that loops up to
      // list_indexes would miss entries or read past the end.
      EXPECT_EQ(Call(bi::array_length_2d, Self(v::setup_lists), r.row), r.count);
    }
    // The on/off rows hold numbers.
    EXPECT_EQ(Self(v::setup_lists).At(8, 1), 1);
    // Equality with 1 does not by itself settle the type, so it is checked apart. Row 14, by
    // contrast, holds its digits as text.
    EXPECT_FALSE(Self(v::setup_lists).At(8, 1).IsString());
    EXPECT_EQ(Self(v::list_default)[15], 1);
    EXPECT_EQ(Self(v::list_surfix)[11], "Anti-Aliasing");
    EXPECT_EQ(Call(bi::array_length_2d, Self(v::setup_lists), 11), 1);
  });
}

TEST_F(MatchTables, GameTypesAndMapsCarryTheirDescriptionsAndResources) {
  Run(Game_Arrays);
  As(self, [] {
    // Types 0 to 7 are the eight entries of option row 2, and the second index of list_desc(2, t)
    // is the same type number.
    for (int t = 0; t <= 7; ++t) EXPECT_EQ(Self(v::list_game_active)[t], 1);
    EXPECT_EQ(Self(v::list_desc).At(2, 0), "All types of games supported");
    EXPECT_EQ(Self(v::list_desc).At(2, 4),
              "Target the player holding the turkey to score. Also, stay alive while \rholding the turkey for extra "
              "points!");
    EXPECT_EQ(Self(v::list_desc).At(2, 7),
              "Beach ball soccer time! - Score as many times in the\ropposing team's sandcastle.");

    // The list_array tables run side by side: one map index picks the room, preview, backdrop,
    // music and description of the same map. The order is that of option row 6, so 0 is Icebox 1
    // and 2 is Beach 1.
    EXPECT_EQ(Self(v::list_array_map)[0], room::map_icebox1);
    EXPECT_EQ(Self(v::list_array_map)[2], room::map_beach1);
    EXPECT_EQ(Self(v::list_array_map_image)[1], bg::bg_prev_map2);
    EXPECT_EQ(Self(v::list_array_backdrop)[2], bg::backdrop_beach1);
    EXPECT_EQ(Self(v::list_array_music)[1], snd::snd_music_we_three_kings);
    EXPECT_EQ(Self(v::list_array_ducks)[0], 1);
    EXPECT_EQ(Self(v::list_array_ducks)[1], 0);
    EXPECT_EQ(Self(v::list_array_map_desc)[2], "Suitable for up to 8 players");
    EXPECT_EQ(Self(v::map_2_length)[0], 6);
    EXPECT_EQ(Self(v::map_2_length)[2], 1);
    // Map 0 has six types, so index 5 is its last. Map 2 has a single one, type 7, the beach ball
    // game described above.
    EXPECT_EQ(Self(v::map_2_type).At(0, 5), 6);
    EXPECT_EQ(Self(v::map_2_type).At(2, 0), 7);
    EXPECT_EQ(Self(v::weather_array)[3], "snow_heavier");
  });
}

TEST_F(MatchTables, KillReleasesEveryTableAndASecondBuildRestoresThem) {
  Run(Game_Arrays);
  Run(Game_Arrays_Kill);
  As(self, [] {
    for (auto var :
         {v::list_surfix, v::setup_lists, v::list_indexes, v::list_default, v::list_game_active, v::list_desc,
          v::list_array_map_desc, v::list_array_map, v::list_array_map_image, v::list_array_backdrop,
          v::list_array_music, v::list_array_ducks, v::weather_array, v::map_2_type, v::map_2_length}) {
      Value value = Self(var);
      // Both checks are needed to show that the variable was turned from an array into the plain
      // number 0, and not just emptied.
      EXPECT_FALSE(value.IsArray());
      EXPECT_EQ(value, 0);
    }
  });
  // Building again after the release must work from those zeros; one text table and one number
  // table are sampled.
  Run(Game_Arrays);
  As(self, [] {
    EXPECT_EQ(Self(v::setup_lists).At(6, 1), "Egypt 1");
    EXPECT_EQ(Self(v::map_2_length)[1], 6);
  });
}

TEST_F(MatchTables, InstalledChecksSearchTheFirstTableOwner) {
  // These tables belong to the test's own instance, which the two checks do not look at, so both
  // still answer 0 until the lobby below exists.
  Run(Game_Arrays);
  // Without a screen or controller holding the tables nothing is known.
  EXPECT_EQ(Run(Map_Check_Installed, {"Egypt 1"}), 0);
  EXPECT_EQ(Run(Type_Check_Installed, {"All"}), 0);

  CInstance* lobby = g_WorldGame.room->AddInstance(0, 0, obj::obj_lobby);  // a lobby's tables, without its Create
  As(lobby, [] { Game_Arrays({}); });
  struct Case {
    bool map;
    const char* name;
    int expected;
  };
  // Names must match whole and in the same case: "Egypt" and "egypt 1" both fail against "Egypt
  // 1". Each check also stays in its own row, so a map's name is no game type.
  const Case cases[] = {{true, "Egypt 1", 1},  {true, "Beach 1", 1}, {true, "Egypt", 0},
                        {true, "egypt 1", 0},  {false, "All", 1},    {false, "Davov Edoz Udur", 1},
                        {false, "Icebox 1", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.map ? Map_Check_Installed : Type_Check_Installed, {c.name}), c.expected);
  }
  // A number equal to nothing in the row is refused too.
  EXPECT_EQ(Run(Map_Check_Installed, {0}), 0);
}

class MatchRotation : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The option tables are built before any rotation is read, so each test starts with the maps
    // and types in place.
    Run(Game_Arrays);
  }
  // Opening the stream empties an existing file, so a second call replaces the rotation. The
  // temporary stream closes at the end of the statement, which puts the text on disk before
  // Map_Get_Arrays reads it.
  void WriteRotation(const std::string& body) { std::ofstream(folder / "last_lobby.ini") << "[map_seq]\n" << body; }
  Value Entry(v::Instance array, int e) {
    Value out;
    // The value is copied out, because Self means this instance only while As runs.
    As(self, [&] { out = Self(array)[e]; });
    return out;
  }
};

TEST_F(MatchRotation, WithoutTheFileOnlyEntryZeroIsActive) {
  Run(Map_Get_Arrays);
  for (int e = 0; e < 10; ++e) {
    EXPECT_EQ(Entry(v::map_active_arr, e), e == 0 ? 1 : 0);
    EXPECT_EQ(Entry(v::map_map_arr, e), 0);
    EXPECT_EQ(Entry(v::map_type_arr, e), 1);
    // With entry 0 alone active, the search ends there from each start, including from 0 itself.
    EXPECT_EQ(Run(Map_Get_Next, {e}), 0);
  }
}

TEST_F(MatchRotation, ValuesAreCheckedAndClamped) {
  // Active values become 0 or 1: 5 gives 1, -1 gives 0. Maps stay within 0 to 2, so -3 gives 0, 12
  // gives 2 and 2.5 gives 2. Types stay within 1 to 7, so 0 gives 1 and 9 gives 7; type 0 stands
  // for all types and is not kept for an entry. Text that is no number gives the lowest value.
  WriteRotation(
      "map0_active=5\nmap1_active=-1\nmap2_active=abc\n"
      "map0_map=-3\nmap1_map=12\nmap2_map=abc\nmap3_map=2.5\nmap4_map=1\n"
      "map0_type=0\nmap1_type=9\nmap2_type=x\nmap3_type=4\n");
  Run(Map_Get_Arrays);
  struct Case {
    v::Instance array;
    int entry;
    int expected;
  };
  // Entry 9 has no keys in the file and shows the defaults: inactive, type 1.
  const Case cases[] = {
      {v::map_active_arr, 0, 1}, {v::map_active_arr, 1, 0}, {v::map_active_arr, 2, 0}, {v::map_active_arr, 9, 0},
      {v::map_map_arr, 0, 0},    {v::map_map_arr, 1, 2},    {v::map_map_arr, 2, 0},    {v::map_map_arr, 3, 2},
      {v::map_map_arr, 4, 1},    {v::map_type_arr, 0, 1},   {v::map_type_arr, 1, 7},   {v::map_type_arr, 2, 1},
      {v::map_type_arr, 3, 4},   {v::map_type_arr, 9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "array " << c.array << " entry " << c.entry);
    EXPECT_EQ(Entry(c.array, c.entry), c.expected);
  }
}

TEST_F(MatchRotation, NextSkipsInactiveEntriesAndWraps) {
  WriteRotation("map2_active=1\nmap7_active=1\n");
  Run(Map_Get_Arrays);
  // The search starts behind the given entry and wraps after 9: from 7 it passes 8, 9, 0 and 1 and
  // stops at 2. Entry 0 is passed over, so once a file exists, a missing map0_active means
  // inactive, unlike the case with no file.
  const int cases[][2] = {{2, 7}, {7, 2}, {9, 2}, {0, 2}, {5, 7}};
  for (const auto& c : cases) EXPECT_EQ(Run(Map_Get_Next, {c[0]}), c[1]) << "after " << c[0];

  WriteRotation("map4_active=1\n");
  Run(Map_Get_Arrays);
  EXPECT_EQ(Run(Map_Get_Next, {4}), 4);  // the only active entry comes round again
}

class MatchCleanup : public GameTest {
 protected:
  // Removes the test's own instance from the room, as the runner does with
  // destroyed instances at the end of a frame.
  void RemoveTestInstance() {
    // Destroying only marks the instance; RemoveDestroyed takes it out of the room. The pointer is
    // cleared because it no longer names a live instance, so As(self) cannot be used after this.
    As(self, [] { InstanceDestroy(); });
    g_WorldGame.room->RemoveDestroyed();
    self = nullptr;
  }
  static void RunEvent(void (*event)(CInstance*, CInstance*), int32_t id) {
    CInstance* instance = InstanceOf(id);
    // A failed assertion leaves only this helper, but it does so before the event could run on a
    // null instance.
    ASSERT_NE(instance, nullptr);
    event(instance, instance);
  }
};

TEST_F(MatchCleanup, LeavingToTheLobbyWaitsForEveryInstanceButTheConsole) {
  Run(Client_Lists);
  Run(Add_Client_To_List, {23456, "127.0.0.1", 7000, "bob", 55, 0, 0, 0, 0, 0, 1, 4, 0});
  // The arrival flag is raised first so that its return to 0 at the end can be seen.
  As(self, [] { ListSet(Global(g::cl_arrived_in_game), 0, 1); });
  MakeConsole();
  int32_t cleanup = InstanceCreate(0, 0, obj::obj_cleanup_ingame);
  // The default is 0, which leads to the start room; the caller has to set 1 to reach the lobby.
  EXPECT_EQ(Target(cleanup, v::return_to_lobby).Get(), 0);
  Target(cleanup, v::return_to_lobby) = 1;

  RunEvent(ksc_Object_obj_cleanup_ingame_Step_0, cleanup);  // the test's instance is still there
  EXPECT_TRUE(InstanceExists(cleanup));
  EXPECT_EQ(g_Run.newRoom, kNewRoomNone);

  RemoveTestInstance();
  // The console made above is still in the room, and the clean-up finishes in spite of it.
  RunEvent(ksc_Object_obj_cleanup_ingame_Step_0, cleanup);
  EXPECT_FALSE(InstanceExists(cleanup));
  EXPECT_EQ(g_Run.newRoom, room::room_returned_to_lobby);
  EXPECT_EQ(Global(g::returned_to_lobby).Get(), 1);
  EXPECT_EQ(Call(bi::ds_list_find_value, Global(g::cl_arrived_in_game), 0), 0);
}

TEST_F(MatchCleanup, LeavingToTheStartGoesToTheStartRoom) {
  int32_t cleanup = InstanceCreate(0, 0, obj::obj_cleanup_ingame);
  // return_to_lobby keeps its default of 0 here, and nothing else holds the clean-up back.
  RemoveTestInstance();
  RunEvent(ksc_Object_obj_cleanup_ingame_Step_0, cleanup);
  EXPECT_FALSE(InstanceExists(cleanup));
  EXPECT_EQ(g_Run.newRoom, room::room_init_after_game);
}

TEST_F(MatchCleanup, QuitWaitsForTheConsoleToo) {
  MakeConsole();
  int32_t quit = InstanceCreate(0, 0, obj::obj_cleanup_quit);
  // With the test's instance gone, the console is the one thing left for the quit object to wait
  // for.
  RemoveTestInstance();
  RunEvent(ksc_Object_obj_cleanup_quit_Step_0, quit);
  EXPECT_TRUE(InstanceExists(quit));
  EXPECT_NE(g_Run.newRoom, kNewRoomEndGame);

  With(obj::obj_console, [] { InstanceDestroy(); });
  // The console has to be out of the room, not just marked as destroyed, before the next step is
  // run.
  g_WorldGame.room->RemoveDestroyed();
  RunEvent(ksc_Object_obj_cleanup_quit_Step_0, quit);
  EXPECT_FALSE(InstanceExists(quit));
  EXPECT_EQ(g_Run.newRoom, kNewRoomEndGame);
}

}  // namespace
