// Projectile and mine ids, the lobby's settings, score order and join
// notices, one-byte slots, and the first-call flag.
#include "game/common/resources.h"
#include "game/player_registry/scripts.h"
#include "game_fixture.h"

namespace gametest {
namespace {

using Bookkeeping = GameTest;

// Checks the small pieces of round and lobby state that scripts keep between calls: id counters,
// sorted index lists, notice times, slots and a one-time flag. The counters live on a controller
// instance, while the other state sits in globals or in variables of the test instance. Most tests
// call a script repeatedly and check how the first call changes the next. The id tests need the
// controller made and both counters set to 1 before a script asks for an id.
class RoundIds : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    As(self, [&] { level = BareController(); });
    Target(level, v::server_ammo_id) = 1;
    Target(level, v::server_mine_id) = 1;
  }
  // An obj_mines holding these live mine ids.
  void Mines(std::initializer_list<double> ids) {
    int32_t mines = -1;
    As(self, [&] { mines = InstanceCreate(0, 0, obj::obj_mines); });
    Value list = ListCreate();
    for (double id : ids) ListAdd(list, id);
    Target(mines, v::mine_unique_id) = list;
  }
  // Instance id of the controller that holds both counters; -1 until SetUp creates it.
  int32_t level = -1;
};

// The script returns the current counter and then advances it. After 255 comes 1, never 0, and
// handing out that 1 leaves the counter at 2.
TEST_F(RoundIds, AmmoIdsRunFromOneTo255AndStartAgain) {
  EXPECT_EQ(Run(Get_Ammo_ID), Value(1));
  EXPECT_EQ(Run(Get_Ammo_ID), Value(2));
  Target(level, v::server_ammo_id) = 255;
  EXPECT_EQ(Run(Get_Ammo_ID), Value(255));
  EXPECT_EQ(Run(Get_Ammo_ID), Value(1));
  EXPECT_EQ(Target(level, v::server_ammo_id).Get(), Value(2));
}

TEST_F(RoundIds, MineIdsSkipLiveMines) {
  EXPECT_EQ(Run(Get_Mine_ID), Value(1));  // no obj_mines: the counter alone
  Mines({3, 4});
  Target(level, v::server_mine_id) = 3;
  // From 3 the search passes the live ids 3 and 4 and returns 5, leaving the counter one past the
  // id it gave.
  EXPECT_EQ(Run(Get_Mine_ID), Value(5));
  EXPECT_EQ(Target(level, v::server_mine_id).Get(), Value(6));
  Target(level, v::server_mine_id) = 255;
  EXPECT_EQ(Run(Get_Mine_ID), Value(255));
  EXPECT_EQ(Run(Get_Mine_ID), Value(1));
}

// With no id free the search ends after trying them all and returns 0, which is outside the valid
// range of 1 to 255. The counter keeps its 17, so a refused request has no effect on later ones.
TEST_F(RoundIds, AllMineIdsTakenRefusesTheMineInsteadOfSearchingForever) {
  int32_t mines = -1;
  As(self, [&] { mines = InstanceCreate(0, 0, obj::obj_mines); });
  Value list = ListCreate();
  for (int id = 1; id <= 255; ++id) ListAdd(list, id);
  Target(mines, v::mine_unique_id) = list;
  Target(level, v::server_mine_id) = 17;
  EXPECT_EQ(Run(Get_Mine_ID), Value(0));
  EXPECT_EQ(Target(level, v::server_mine_id).Get(), Value(17));
  // The argument is a list index: ids start at 1, so index 99 holds id 100. The next search starts
  // at 17 and climbs to it.
  ListDelete(list, 99);  // id 100 is free again
  EXPECT_EQ(Run(Get_Mine_ID), Value(100));
}

// Numeric texts such as "600" are stored as numbers, but the warmup and the taunt number stay
// texts. Code that reads those two has to convert them itself.
TEST_F(Bookkeeping, LobbySettingsConvertTheNumericOnes) {
  int32_t lobby = -1;
  As(self, [&] { lobby = BareController(); });
  Run(Lobby_Set_Vars, {lobby, "My game", "hello", "3", "600", "10", "8", "2", "secret", "30", 1, 0, 1, "2"});
  Run(Lobby_Add_Vars, {lobby, 1, "3", 0});
  struct Case {
    v::Instance var;
    Value expected;
  } cases[] = {
      {v::game_name, "My game"}, {v::game_message, "hello"}, {v::game_type, 3},        {v::game_time, 600},
      {v::game_victories, 10},   {v::game_players, 8},       {v::game_maps, 2},        {v::game_pass, "secret"},
      {v::game_warmup, "30"},    {v::game_friendly, 1},      {v::game_crazy, 0},       {v::game_rockets, 1},
      {v::game_weather, 2},      {v::game_taunts, 1},        {v::game_taunt_num, "3"}, {v::game_gore, 0}};
  for (const Case& c : cases) {
    Value stored = Target(lobby, c.var);
    EXPECT_EQ(stored, c.expected) << c.var;
    // The kind is checked separately to tell a stored text "30" from a number 30.
    EXPECT_EQ(stored.Kind(), c.expected.Kind()) << c.var;
  }
}

TEST_F(Bookkeeping, ScoreOrderIsDescendingAndStableAmongEqualKeys) {
  Run(Client_Lists);
  const double wins[] = {2, 5, 5, 1};
  const double kills[] = {0, 3, 7, 3};
  for (int i = 0; i < 4; ++i) {
    Run(Add_Client_To_List, {10000 + i, "", 0, "p", 0, 0, 0, kills[i], wins[i], 0, 0, 0, 0});
  }
  As(self, [] {
    Self(v::ds_indexes) = ListCreate();
    Self(v::ds_sort_by) = ListCreate();
  });
  Value indexes = Of(self, v::ds_indexes), keys = Of(self, v::ds_sort_by);
  // Key 0 sorts by wins. Rows 1 and 2 both have 5 and keep their registry order, giving 1, 2, 0,
  // 3, with the sorted keys in the matching list.
  Run(Players_Arrange_By, {0});
  EXPECT_EQ(ListValues(indexes), (std::vector<Value>{1, 2, 0, 3}));
  EXPECT_EQ(ListValues(keys), (std::vector<Value>{5, 5, 2, 1}));
  // Key 1 sorts by kills. Both lists are refilled rather than appended to, so they again hold four
  // entries.
  Run(Players_Arrange_By, {1});
  EXPECT_EQ(ListValues(indexes), (std::vector<Value>{2, 1, 3, 0}));
  EXPECT_EQ(ListValues(keys), (std::vector<Value>{7, 3, 3, 0}));
  // An unknown key still empties both lists, so no earlier order survives.
  Run(Players_Arrange_By, {2});
  EXPECT_TRUE(ListValues(indexes).empty());
  EXPECT_TRUE(ListValues(keys).empty());
}

TEST_F(Bookkeeping, ScoreOrderOfAnEmptyRegistryIsEmpty) {
  Run(Client_Lists);
  As(self, [] {
    Self(v::ds_indexes) = ListCreate();
    Self(v::ds_sort_by) = ListCreate();
  });
  Run(Players_Arrange_By, {0});
  EXPECT_TRUE(ListValues(Of(self, v::ds_indexes)).empty());
}

TEST_F(Bookkeeping, AJoinNoticeRepeatsAtMostOnceInSixSeconds) {
  Run(Lobby_Game_Join_Informed_Init);
  struct Step {
    int64_t at;
    int shown;
  } steps[] = {{100000, 0}, {105999, 1}, {106001, 0}, {109001, 1}, {112002, 0}};
  // A result of 1 means the notice was shown recently. A suppressed call does not restart the
  // wait: 112002 is only 3001 ms after the call at 109001, but 6001 ms after the last notice at
  // 106001, so it gives 0.
  for (const Step& s : steps) {
    ClockMs() = s.at;
    EXPECT_EQ(Run(Lobby_Game_Join_Informed, {12345}), Value(s.shown)) << s.at;
  }
  EXPECT_EQ(Run(Lobby_Game_Join_Informed, {54321}), Value(0));
  Value computers = Of(self, v::lobby_game_joined_comp);
  // A repeated notice updates the existing entry, so 12345 is listed once.
  EXPECT_EQ(ListValues(computers), (std::vector<Value>{12345, 54321}));
  Run(Lobby_Game_Join_Informed_Destroy);
  EXPECT_FALSE(Ds_Exists(computers.Int(), DS_KIND_LIST));
}

TEST_F(Bookkeeping, OneByteSlotsHandOutTheLowestFreeSlot) {
  EXPECT_EQ(Run(Comp_Name_1Byte_Assign), Value(-1));  // no table yet
  // Clearing a slot also creates the table. Slots 0 and 1 are then marked taken, which leaves 2 as
  // the lowest free one.
  Run(Comp_Name_1Byte_Clear, {2});
  As(self, [] {
    Global(g::comps_avail).Set(0, 1);
    Global(g::comps_avail).Set(1, 1);
  });
  EXPECT_EQ(Run(Comp_Name_1Byte_Assign), Value(2));
  // Assigning only finds a slot; the caller has to mark it, or the next call returns the same one.
  EXPECT_EQ(Run(Comp_Name_1Byte_Assign), Value(2));  // not marked taken
  // A fractional 0.75 already counts as taken, so no slot is left.
  As(self, [] { Global(g::comps_avail).Set(2, 0.75); });
  EXPECT_EQ(Run(Comp_Name_1Byte_Assign), Value(-1));
  // The fraction of the index is dropped, so 1.9 frees slot 1.
  Run(Comp_Name_1Byte_Clear, {1.9});
  EXPECT_EQ(Run(Comp_Name_1Byte_Assign), Value(1));
}

TEST_F(Bookkeeping, FirstCallFlagAndWindowHooks) {
  Run(Virgin_Setup);
  EXPECT_EQ(Run(Virgin), Value(1));
  EXPECT_EQ(Run(Virgin), Value(0));
  EXPECT_EQ(Run(Virgin), Value(0));
  Run(Virgin_Setup);
  Run(Virgin_Setup);
  // Two setups in a row still give a single first call.
  EXPECT_EQ(Run(Virgin), Value(1));
  EXPECT_TRUE(RunByName("Window_Get_Position").IsUndefined());
  EXPECT_TRUE(RunByName("Window_Set_Position").IsUndefined());
  // The call by name shares the flag with the direct call above, which has already used it up.
  EXPECT_EQ(RunByName("Virgin"), Value(0));
}

}  // namespace
}  // namespace gametest
