// The player registry: making and unmaking it, adding, removing and resetting
// rows, with every parallel list kept in step.
#include <set>

#include "game/common/resources.h"
#include "game/player_registry/scripts.h"
#include "game_fixture.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

// The registry's lists as registry_lists.def gives them: the 30 per-row
// lists, the 11 slot arrays of three lists each and the 4 other lists.
#define REGISTRY_ROW(list, stage) g::list,
#define REGISTRY_SLOTS(list, empty)
// This empty definition stays in force for the second pass as well, since only the row and slot
// macros are undefined in between. Each pass needs all three macros defined, two of them empty, so
// that the included list yields the names of one kind.
#define REGISTRY_LIST(list)
constexpr g::Global kRowLists[] = {
#include "game/player_registry/registry_lists.def"
};
#undef REGISTRY_ROW
#undef REGISTRY_SLOTS
#define REGISTRY_ROW(list, stage)
#define REGISTRY_SLOTS(list, empty) g::list,
constexpr g::Global kSlotArrays[] = {
#include "game/player_registry/registry_lists.def"
};
#undef REGISTRY_SLOTS
#undef REGISTRY_LIST
// The row macro is still the empty one from the slot pass, so only these two change here.
#define REGISTRY_SLOTS(list, empty)
#define REGISTRY_LIST(list) g::list,
constexpr g::Global kOtherLists[] = {
#include "game/player_registry/registry_lists.def"
};
#undef REGISTRY_ROW
#undef REGISTRY_SLOTS
#undef REGISTRY_LIST
// The counts in the tests below rest on these three: 30 + 11 * 3 = 63 lists that grow with the
// rows, and 63 + 4 = 67 in all. A list added to the .def file stops the build here until those
// numbers are brought up to date.
static_assert(std::size(kRowLists) == 30 && std::size(kSlotArrays) == 11 && std::size(kOtherLists) == 4);

// Fixture whose tests each start from a registry newly made by Client_Lists, with no rows. Rows
// are addressed by position, in the order the test added them, and a removal shifts the later
// positions down by one.
class Registry : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    Run(Client_Lists);
  }
  // Adds a row as the host's handler does: the name, colour and team given.
  void Add(double computer, const char* name, double team = 0, double timeInGame = 0) {
    // The arguments go by position: after the name come the ping, then four zeros, the time in
    // game, the ready flag, the colour and the team. Rows made here have ping 40, are not ready
    // and have colour 3; a test that needs other values calls the script itself.
    Run(Add_Client_To_List,
        {computer, "10.0.0." + Value(computer).Text(), 6510, name, 40, 0, 0, 0, 0, timeInGame, 0, 3, team});
  }
  // Every row list's length (the 63 lists that must stay in step).
  std::vector<int32_t> RowLengths() {
    // The order tells which list is out of step when a comparison fails: the 30 row lists come
    // first, then three entries for each slot array. Index 35, for example, is 30 + 3 * 1 + 2,
    // slot 2 of the second array.
    std::vector<int32_t> lengths;
    for (g::Global list : kRowLists) lengths.push_back(ListSize(Value(Global(list))));
    for (g::Global array : kSlotArrays) {
      for (int slot = 0; slot < 3; ++slot) lengths.push_back(ListSize(Global(array)[slot]));
    }
    return lengths;
  }
  Value Entry(g::Global list, int32_t p) { return ListGet(Global(list), p); }
  Value SlotEntry(g::Global array, int slot, int32_t p) { return ListGet(Global(array)[slot], p); }
};

TEST_F(Registry, ClientListsMakesSixtySevenEmptyListsAndTwoTeamScores) {
  // A set drops repeated handles, so a size of 67 shows that no two names or slots share a list. A
  // shared one would grow twice for one added row.
  std::set<int32_t> ids;
  for (g::Global list : kRowLists) ids.insert(Global(list).Int());
  for (g::Global list : kOtherLists) ids.insert(Global(list).Int());
  for (g::Global array : kSlotArrays) {
    for (int slot = 0; slot < 3; ++slot) ids.insert(Global(array)[slot].Int());
  }
  EXPECT_EQ(ids.size(), 67u);
  EXPECT_EQ(RowLengths(), std::vector<int32_t>(63, 0));
  EXPECT_EQ(ListSize(Value(Global(g::cl_avatars_discover))), 0);
  EXPECT_EQ(ListValues(Global(g::team_scores)), (std::vector<Value>{0, 0}));
}

TEST_F(Registry, AddingARowGrowsEveryRowListByOneWithItsValues) {
  Add(12345, "host", 1, 999);
  // The clock is set before the second row is added, because that row's cl_heartbeat is expected
  // to hold exactly this time.
  ClockMs() = 1000500;
  Run(Add_Client_To_List, {23456, "10.0.0.9", 7000, "bob", 55, 0, 0, 0, 0, 0, 1, 4, 0});
  EXPECT_EQ(RowLengths(), std::vector<int32_t>(63, 2));

  struct Field {
    g::Global list;
    Value expected;
  } fields[] = {{g::cl_comp_name, 23456},
                {g::cl_ip, "10.0.0.9"},
                {g::cl_port, 7000},
                {g::cl_play_name, "bob"},
                {g::cl_ping, 55},
                {g::cl_score, 0},
                {g::cl_time, 0},
                {g::cl_kills, 0},
                {g::cl_wins, 0},
                {g::cl_deaths, 0},
                {g::cl_instance, -1},
                {g::cl_arrived_in_game, 0},
                {g::cl_arrived_in_lobby, 0},
                {g::cl_colour, 4},
                {g::cl_team, 0},
                {g::cl_avatar_tries, 0},
                {g::cl_avatar_img, -1},
                {g::cl_avatar_req, -1},
                {g::cl_taunt_tries, 0},
                {g::cl_heartbeat, 1000500},
                {g::cl_time_in_game, 0},
                {g::cl_ready, 1},
                {g::cl_start_respond, 0},
                {g::cl_death_id, 0}};
  // Position 1 is read, not 0, so a value that landed in the first row instead of the new one
  // would show up.
  for (const Field& f : fields) EXPECT_EQ(Entry(f.list, 1), f.expected) << "list " << f.list;
  for (int slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(SlotEntry(g::cl_taunt_aud, slot, 1), Value(-1));
    EXPECT_EQ(SlotEntry(g::cl_taunt_fn, slot, 1), Value(""));
    EXPECT_EQ(SlotEntry(g::cl_has_taunt, slot, 1), Value(-1));
    EXPECT_EQ(SlotEntry(g::cl_taunt_loaded, slot, 1), Value(0));
    EXPECT_EQ(SlotEntry(g::cl_taunt_title, slot, 1), Value(""));
  }
  // The first row keeps its own 999 although the second was added with a time of 0.
  EXPECT_EQ(Entry(g::cl_time_in_game, 0), Value(999));
  // Each row owns its own lobby-name lists.
  EXPECT_NE(Entry(g::cl_lobby_name, 0), Entry(g::cl_lobby_name, 1));
}

TEST_F(Registry, DiscoveryQueuesHoldANumberOnceAndADuplicateNumberMakesASecondRow) {
  // The two queues start differently on purpose. The avatar queue already holds the number before
  // the first Add, while the taunt queue gets it from the first Add and meets it again in the
  // second. Both must end with one entry.
  ListAdd(Global(g::cl_avatars_discover), 12345);
  Add(12345, "a");
  Add(12345, "again");
  EXPECT_EQ(ListValues(Global(g::cl_avatars_discover)), (std::vector<Value>{12345}));
  EXPECT_EQ(ListValues(Global(g::cl_taunts_discover)), (std::vector<Value>{12345}));
  EXPECT_EQ(RowLengths(), std::vector<int32_t>(63, 2));
  // With two rows under one number, the lookup by number answers with the earlier row.
  EXPECT_EQ(Run(Get_Client_Player_Name_From_Name, {12345}), Value("a"));
}

TEST_F(Registry, NewRowsStartWithAnEmptyMessageHistory) {
  Add(11111, "a");
  // The first index of imp_array_all is the row position and the second an entry of that row's
  // history. Each row gets a different mark (5, 9, 4) in a different place, so the checks below
  // can tell whose history ended up where.
  Global(g::imp_array_all).Set(0, 200, 5);
  Add(22222, "b");
  Global(g::imp_array_all).Set(1, 7, 9);
  Add(33333, "c");
  Global(g::imp_array_all).Set(2, 255, 4);
  // A duplicate number: its history is the new row's, not the first row's.
  Add(11111, "a2");
  EXPECT_EQ(Global(g::imp_array_all).At(0, 200), Value(5));
  for (int id : {0, 128, 255}) EXPECT_EQ(Global(g::imp_array_all).At(3, id), Value(0));

  // Removing row 1 moves the later rows' histories up with their rows.
  Run(List_Remove_Client, {1});
  EXPECT_EQ(Global(g::imp_array_all).At(0, 200), Value(5));
  // The third row's mark, set at (2, 255), is now at (1, 255), and the 9 that the removed row had
  // at (1, 7) is gone with it. A shift that only copied non-zero entries would leave that 9
  // behind.
  EXPECT_EQ(Global(g::imp_array_all).At(1, 255), Value(4));
  EXPECT_EQ(Global(g::imp_array_all).At(1, 7), Value(0));
  // The shift has left three rows, so this one takes position 3, which the second 11111 row held
  // before.
  Add(44444, "d");
  EXPECT_EQ(Global(g::imp_array_all).At(3, 255), Value(0));
}

TEST_F(Registry, RemovingTheMiddleRowMovesTheLastRowUpEverywhere) {
  Add(11111, "a", 0);
  Add(22222, "b", 1);
  Add(33333, "c", 0);
  // Both marks sit in the last row, one in a slot array and one in a plain row list, to show that
  // the two kinds of list move together.
  ListSet(Global(g::cl_taunt_title)[2], 2, "the last title");
  ListSet(Global(g::cl_kills), 2, 7);
  // File names carry the player's number, not the row position. Player 33333 moves from row 2 to
  // row 1, and removing 22222 must not touch these files.
  Touch("33333_taunt_0.tnt");
  Touch("33333_image.avt");

  Run(List_Remove_Client, {1});
  EXPECT_EQ(RowLengths(), std::vector<int32_t>(63, 2));
  EXPECT_EQ(ListValues(Global(g::cl_comp_name)), (std::vector<Value>{11111, 33333}));
  EXPECT_EQ(ListValues(Global(g::cl_play_name)), (std::vector<Value>{"a", "c"}));
  EXPECT_EQ(Entry(g::cl_kills, 1), Value(7));
  EXPECT_EQ(SlotEntry(g::cl_taunt_title, 2, 1), Value("the last title"));
  EXPECT_TRUE(Exists("33333_taunt_0.tnt"));
  EXPECT_TRUE(Exists("33333_image.avt"));
  // Positions past the end remove nothing.
  Run(List_Remove_Client, {5});
  Run(List_Remove_Client, {-1});
  EXPECT_EQ(RowLengths(), std::vector<int32_t>(63, 2));
}

TEST_F(Registry, RemovalByNumberNeverTakesRowZeroOrAnUnlistedNumber) {
  Add(11111, "host");
  Add(22222, "b");
  // The number is listed, but at position 0, so the script refuses and returns 0, the same answer
  // as for a number that is not listed. It returns 1 only when a row went.
  EXPECT_EQ(Run(List_Remove_Client_From_Comp_Name, {11111}), Value(0));
  EXPECT_EQ(Run(List_Remove_Client_From_Comp_Name, {99999}), Value(0));
  EXPECT_EQ(RowLengths(), std::vector<int32_t>(63, 2));
  EXPECT_EQ(Run(List_Remove_Client_From_Comp_Name, {22222}), Value(1));
  EXPECT_EQ(RowLengths(), std::vector<int32_t>(63, 1));
  EXPECT_EQ(ListValues(Global(g::cl_comp_name)), (std::vector<Value>{11111}));
}

TEST_F(Registry, ALeavingPlayerGoesWithARespawnEffectUnlessDead) {
  Add(11111, "host");
  Add(22222, "alive");
  Add(33333, "dead");
  Add(44444, "no player yet");
  Value alive = Run(Create_Network_Player, {22222, 64, 96});
  Value dead = Run(Create_Network_Player, {33333, 10, 20});
  // The flag is set by hand on both players, since it decides whether the removal leaves an effect
  // behind.
  Target(dead, v::iamdead) = 1;
  Target(alive, v::iamdead) = 0;  // a client's new players start dead until spawned
  // Creating the player also wrote its instance into the row that has the same number.
  EXPECT_EQ(Entry(g::cl_instance, 1), alive);
  EXPECT_EQ(Target(alive, v::my_id).Get(), Value(22222));

  auto effects = [] {
    std::vector<CInstance*> found;
    With(obj::obj_respawn_effect, [&] { found.push_back(SelfInstance()); });
    return found;
  };
  // The dead player is removed first, while no effect exists yet. The empty result then belongs to
  // this removal alone, and the single effect found later must come from the living one, at its
  // position of 64, 96.
  EXPECT_EQ(Run(List_Remove_Client_From_Comp_Name, {33333}), Value(1));
  EXPECT_FALSE(InstanceExists(dead));
  EXPECT_TRUE(effects().empty());

  EXPECT_EQ(Run(List_Remove_Client_From_Comp_Name, {22222}), Value(1));
  EXPECT_FALSE(InstanceExists(alive));
  std::vector<CInstance*> left = effects();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->x, 64);
  EXPECT_EQ(left[0]->y, 96);
  EXPECT_EQ(Of(left[0], v::spawn).Get(), Value(0));

  // A row without a player instance touches no instance.
  int instancesBefore = static_cast<int>(g_WorldGame.room->active.count);
  // After the two removals, 44444 has moved up to position 1. Its cl_instance is still the -1 that
  // a new row starts with.
  Run(List_Remove_Client, {1});
  EXPECT_EQ(static_cast<int>(g_WorldGame.room->active.count), instancesBefore);
  EXPECT_EQ(ListValues(Global(g::cl_comp_name)), (std::vector<Value>{11111}));
}

TEST_F(Registry, CreatingAPlayerForAnUnlistedNumberLeavesTheRegistryAlone) {
  Add(11111, "host");
  Value id = Run(Create_Network_Player, {55555, 0, 0});
  EXPECT_TRUE(InstanceExists(id));
  // The player instance is made all the same, but the only row keeps its -1 because its number
  // does not match.
  EXPECT_EQ(ListValues(Global(g::cl_instance)), (std::vector<Value>{-1}));
}

TEST_F(Registry, ResetAfterMatchClearsOnlyTheCounters) {
  Run(Reset_Lists_After_Match);  // no rows: nothing to do
  Add(11111, "a", 0, 500);
  // All five lists get the same 3, so the checks can separate what is reset from what stays:
  // cl_time keeps its 3, while the other four return to 0.
  for (g::Global list : {g::cl_kills, g::cl_deaths, g::cl_score, g::cl_wins, g::cl_time}) ListSet(Global(list), 0, 3);
  ListSet(Global(g::cl_arrived_in_game), 0, 1);
  Run(Reset_Lists_After_Match);
  for (g::Global list : {g::cl_kills, g::cl_deaths, g::cl_score, g::cl_wins}) EXPECT_EQ(Entry(list, 0), Value(0));
  EXPECT_EQ(Entry(g::cl_time, 0), Value(3));
  EXPECT_EQ(Entry(g::cl_time_in_game, 0), Value(500));
  EXPECT_EQ(Entry(g::cl_arrived_in_game, 0), Value(1));
}

TEST_F(Registry, DestroyKeepsTheFilesOfSlotsNothingWasLoadedInto) {
  Add(12345, "a");
  Add(23456, "b");
  for (int slot = 0; slot < 3; ++slot) Touch("12345_taunt_" + std::to_string(slot) + ".tnt");
  Touch("12345_image.avt");
  Touch("23456_image.avt");
  // Row 1's avatar background is gone already: the file still goes with it.
  ListSet(Global(g::cl_avatar_img), 1, 9999);
  // The handles are gathered before the destroy, because the lobby-name lists can only be reached
  // through the rows' entries while those lists still exist.
  std::vector<int32_t> lists;
  for (g::Global list : kRowLists) lists.push_back(Global(list).Int());
  for (g::Global list : kOtherLists) lists.push_back(Global(list).Int());
  for (g::Global array : kSlotArrays) {
    for (int slot = 0; slot < 3; ++slot) lists.push_back(Global(array)[slot].Int());
  }
  for (g::Global pieces : {g::cl_lobby_name, g::cl_lobby_col, g::cl_lobby_space}) {
    for (int32_t p = 0; p < 2; ++p) lists.push_back(Entry(pieces, p).Int());
  }
  Run(Client_Lists_Destroy);
  for (int slot = 0; slot < 3; ++slot) EXPECT_TRUE(Exists("12345_taunt_" + std::to_string(slot) + ".tnt"));
  // Row 0 still has the -1 that a new row gets in cl_avatar_img, so its image file stays. Row 1
  // was given 9999, which counts as loaded, so its file is deleted.
  EXPECT_TRUE(Exists("12345_image.avt"));
  EXPECT_FALSE(Exists("23456_image.avt"));
  // Every list of the registry is gone, the rows' lobby-name lists with them.
  EXPECT_EQ(lists.size(), 73u);
  for (int32_t list : lists) EXPECT_FALSE(Ds_Exists(list, DS_KIND_LIST)) << list;
}

}  // namespace
}  // namespace gametest
