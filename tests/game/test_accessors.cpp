// Reading and writing registry fields by computer number and by position,
// the counters and team scores, and the player-state queries.
#include "game/common/resources.h"
#include "game/hud/scripts.h"
#include "game/match/scripts.h"
#include "game/player_registry/scripts.h"
#include "game_fixture.h"

namespace gametest {
namespace {

// Runs the player registry scripts on three known rows and checks both what they return and what
// they leave behind. The registry is a set of parallel global lists, so one index names the same
// player in each of them; scripts find that index by computer number or take it directly as a
// position. Several scripts also hand back results through variables of the instance that runs
// them, which the tests read from self after the call. SetUp has to create the lists before it
// adds rows, and the order of adding fixes the positions: 11111 is 0, 22222 is 1 and 33333 is 2.
class Accessors : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    Run(Client_Lists);
    // Rows: the host 11111 (team 0), 22222 (team 1) and 33333 (team 0).
    const double rows[][3] = {{11111, 0, 6510}, {22222, 1, 7000}, {33333, 0, 7001}};
    for (const auto& r : rows) {
      // The arguments are positional: after the number, address, port and name come the ping of
      // 20, then the counters at 0, the ready state -1, the colour 5 and last the team. Later
      // tests compare whole lists with these starting values, so changing one here changes their
      // expectations.
      Run(Add_Client_To_List, {r[0], "10.1.1.1", r[2], "name" + Value(r[0]).Text(), 20, 0, 0, 0, 0, 0, -1, 5, r[1]});
    }
  }
};

// An unlisted number does not suppress the notice. Its name lookup gives an empty text, which
// leaves two spaces in a row in the second line.
TEST_F(Accessors, KickNoticeNamesTheListedPlayerAndNoOneElse) {
  MakeConsole();
  Run(Message_Player_Kicked, {22222, "idle"});
  Run(Message_Player_Kicked, {44444, "spam"});
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"[SERVER]: name22222 was kicked. Reason: idle",
                                                      "[SERVER]:  was kicked. Reason: spam"}));
}

// Each script runs once for row 1 and once for a number with no row. The default differs by
// script: -1, 0, an empty text or undefined, so a caller has to know which one marks a miss.
TEST_F(Accessors, LookupsByComputerNumberGiveTheirDefaultsForUnlistedNumbers) {
  ListSet(Global(g::cl_play_name), 2, 42);  // a name that is a number
  struct Case {
    Value (*script)(Args);
    Value listed, unlisted;
  } cases[] = {
      {Get_Client_Position_From_Name, 1, -1},
      {Get_Client_Exists, 1, 0},
      {Get_Client_Exists_From_Comp_Name, 1, 0},
      {Get_Team_From_Comp_Name, 1, -1},
      {Get_Client_Port_From_Name, 7000, -1},
      {Get_Client_Player_Name_From_Name, "name22222", ""},
      {Get_Colour_From_Comp_Name, 5, Value()},
      {Get_Arrived_In_Game_From_Comp_Name, 0, Value()},
      {Get_Arrived_In_Lobby_From_Comp_Name, 0, Value()},
      {Get_Instance_From_Comp_Name, 0, 0},
  };
  for (const Case& c : cases) {
    Value listed = Run(c.script, {22222});
    Value unlisted = Run(c.script, {99999});
    EXPECT_EQ(listed, c.listed) << listed.Text();
    EXPECT_EQ(unlisted, c.unlisted) << unlisted.Text();
    // The kind is compared as well as the value, so that a miss has to be undefined where
    // undefined is expected, and not merely something that compares equal to it.
    EXPECT_EQ(unlisted.Kind(), c.unlisted.Kind()) << unlisted.Text();
  }
  // Row 2 was given the number 42 as its name, and the lookup still returns it as text.
  EXPECT_EQ(Run(Get_Client_Player_Name_From_Name, {33333}), Value("42"));
}

// The row for 22222 stays in the registry throughout; only its player instance goes. A caller
// therefore gets 0 rather than the id of a destroyed instance, the same answer as for a player
// never created.
TEST_F(Accessors, InstanceLookupGivesZeroOnceThePlayerIsGone) {
  Value id = Run(Create_Network_Player, {22222, 0, 0});
  EXPECT_EQ(Run(Get_Instance_From_Comp_Name, {22222}), id);
  As(InstanceOf(id), [] { InstanceDestroy(); });
  EXPECT_EQ(Run(Get_Instance_From_Comp_Name, {22222}), Value(0));
}

TEST_F(Accessors, SettersWriteOnlyListedRowsAndReportTheFoundFlag) {
  EXPECT_EQ(Run(Set_Client_Ready_State, {99999, 1}), Value(0));
  EXPECT_EQ(Run(Set_Client_Ready_State, {33333, 1}), Value(1));
  EXPECT_EQ(Run(Set_Client_Start_Respond, {33333, 1}), Value(1));
  // The setter by number stores 1500 as it is, while the setter by position would store 999 for
  // the same ping.
  Run(Set_Ping_From_Comp_Name, {22222, 1500});  // not clamped by number
  Run(Set_Play_Name_From_Comp_Name, {99999, "nobody"});
  Run(Set_Arrived_In_Game_From_Comp_Name, {11111});
  Run(Set_Arrived_In_Lobby_From_Comp_Name, {22222});
  // Comparing whole lists shows that the calls for 99999 changed no row and added none, and that
  // each listed write landed in its own row only.
  EXPECT_EQ(ListValues(Global(g::cl_ready)), (std::vector<Value>{-1, -1, 1}));
  EXPECT_EQ(ListValues(Global(g::cl_start_respond)), (std::vector<Value>{0, 0, 1}));
  EXPECT_EQ(ListValues(Global(g::cl_ping)), (std::vector<Value>{20, 1500, 20}));
  EXPECT_EQ(ListValues(Global(g::cl_play_name)), (std::vector<Value>{"name11111", "name22222", "name33333"}));
  EXPECT_EQ(ListValues(Global(g::cl_arrived_in_game)), (std::vector<Value>{1, 0, 0}));
  EXPECT_EQ(ListValues(Global(g::cl_arrived_in_lobby)), (std::vector<Value>{0, 1, 0}));
  Run(Reset_Arrived_In_Game_From_Comp_Name, {11111});
  EXPECT_EQ(ListValues(Global(g::cl_arrived_in_game)), (std::vector<Value>{0, 0, 0}));

  // The heartbeat takes its value from the game clock, so the clock is set first to make the
  // stored time predictable.
  ClockMs() = 2000000;
  EXPECT_EQ(Run(Set_Client_Hearbeat_From_Comp_Name, {22222}), Value(1));
  As(self, [] { EXPECT_EQ(Self(v::c_playname), Value("name22222")); });
  EXPECT_EQ(ListGet(Global(g::cl_heartbeat), 1), Value(2000000));
  EXPECT_EQ(Run(Set_Client_Hearbeat_From_Comp_Name, {99999}), Value(0));
  As(self, [] { EXPECT_EQ(Self(v::c_ret_res), Value(0)); });

  Run(Set_Time_In_Game_From_Comp_Name, {33333, 777});
  EXPECT_EQ(Run(Get_Time_In_Game_From_Comp_Name, {33333}), Value(1));
  As(self, [] { EXPECT_EQ(Self(v::c_time_in_game), Value(777)); });
  // A miss returns 0 but leaves the 777 of the previous call in c_time_in_game, so only the return
  // value tells whether that variable is current.
  EXPECT_EQ(Run(Get_Time_In_Game_From_Comp_Name, {99999}), Value(0));
  As(self, [] { EXPECT_EQ(Self(v::c_time_in_game), Value(777)); });  // unchanged
}

// Pings written by position are held within 0 to 999: -5 becomes 0 and 1500 becomes 999, and the
// script returns the stored number rather than the given one.
TEST_F(Accessors, PositionScriptsClampPingsAndReadyStates) {
  struct Ping {
    double given, stored;
  } pings[] = {{-5, 0}, {1500, 999}, {999, 999}, {0, 0}, {250, 250}};
  for (const Ping& p : pings) {
    EXPECT_EQ(Run(Set_Client_Ping_From_Position, {1, p.given}), Value(p.stored)) << p.given;
    EXPECT_EQ(ListGet(Global(g::cl_ping), 1), Value(p.stored));
  }
  // The raw -1 from SetUp reads back as 0, so callers of the getter see only a plain not-ready
  // state.
  EXPECT_EQ(Run(Get_Client_Ready_State, {0}), Value(0));  // stored -1
  Run(Set_Client_Ready_State_From_Position, {0, 1});
  EXPECT_EQ(Run(Get_Client_Ready_State, {0}), Value(1));
  EXPECT_EQ(Run(Get_Client_Comp_Name_From_Position, {2}), Value(33333));
  EXPECT_TRUE(Run(Get_Client_Comp_Name_From_Position, {3}).IsUndefined());

  // The reset walks the registry's rows, not the length of the list it clears. With three rows and
  // four entries, positions 0 to 2 become 0 and the extra 1 stays.
  ListAdd(Global(g::cl_arrived_in_game), 1);  // an entry past the rows
  for (int p = 0; p < 3; ++p) ListSet(Global(g::cl_arrived_in_game), p, 1);
  Run(Reset_All_Arrived_In_Game);
  EXPECT_EQ(ListValues(Global(g::cl_arrived_in_game)), (std::vector<Value>{0, 0, 0, 1}));
  for (int p = 0; p < 3; ++p) ListSet(Global(g::cl_arrived_in_lobby), p, 1);
  Run(Reset_Arrived_In_Lobby_From_Position, {1});
  EXPECT_EQ(Run(Get_Arrived_In_Lobby_From_Position, {1}), Value(0));
  Run(Arrived_In_Lobby_Clear_All);
  EXPECT_EQ(ListValues(Global(g::cl_arrived_in_lobby)), (std::vector<Value>{0, 0, 0}));
}

TEST_F(Accessors, WholeRowCopies) {
  // The lookup matches numbers with a small tolerance, so this slightly larger value still finds
  // row 1. Reading cli_comp_name through Real() compares exact doubles and shows that the copy
  // keeps the argument, not the number stored in the list.
  EXPECT_EQ(Run(Get_Client_From_Comp_Name, {22222.0000000001}), Value(1));
  As(self, [] {
    EXPECT_EQ(Self(v::cli_position), Value(1));
    EXPECT_EQ(Self(v::cli_comp_name).Real(), 22222.0000000001);  // the argument as passed
    EXPECT_EQ(Self(v::cli_port), Value(7000));
    EXPECT_EQ(Self(v::cli_play_name), Value("name22222"));
    EXPECT_EQ(Self(v::cli_team), Value(1));
    EXPECT_EQ(Self(v::cli_colour), Value(5));
  });
  EXPECT_EQ(Run(Get_Client_From_Position, {2}), Value(1));
  As(self, [] {
    EXPECT_EQ(Self(v::cli_comp_name).Real(), 33333);
    EXPECT_EQ(Self(v::cli_port), Value(7001));
  });
  EXPECT_EQ(Run(Get_Client_From_Comp_Name, {99999}), Value(0));
  // The 2 comes from the copy by position just before; the failed lookup overwrites nothing.
  As(self, [] { EXPECT_EQ(Self(v::cli_position), Value(2)); });  // unchanged

  // The minimal copy by position refuses the end, undefined and negative numbers.
  As(self, [] {
    Self(v::cli_ip) = "kept";
    Self(v::cli_port) = 1;
  });
  // Row 2 now holds a negative computer number, so position 2 is refused although it lies inside
  // the list. Position 3 is the end, where the list has no entry.
  ListSet(Global(g::cl_comp_name), 2, -4);
  EXPECT_EQ(Run(Get_Client_From_Position_Minimal, {3}), Value(0));
  EXPECT_EQ(Run(Get_Client_From_Position_Minimal, {2}), Value(0));
  As(self, [] {
    EXPECT_EQ(Self(v::cli_ip), Value("kept"));
    EXPECT_EQ(Self(v::cli_port), Value(1));
  });
  EXPECT_EQ(Run(Get_Client_From_Position_Minimal, {1}), Value(1));
  As(self, [] { EXPECT_EQ(Self(v::cli_port), Value(7000)); });
}

// The limit is inclusive. With arrival at 50000, the clock at 55000 is exactly 5000 ms later and
// still cooling off, and 55001 is the first moment outside.
TEST_F(Accessors, CoolingOffEndsFiveSecondsAfterArrival) {
  Value id = Run(Create_Network_Player, {22222, 0, 0});
  Target(id, v::time_arrived) = 50000;
  struct Case {
    int64_t now;
    int expected;
  } cases[] = {{50000, 1}, {55000, 1}, {55001, 0}};
  for (const Case& c : cases) {
    ClockMs() = c.now;
    EXPECT_EQ(Run(Get_Client_Cooling_Off_Period, {id}), Value(c.expected)) << c.now;
  }
  // An id with no instance counts as still cooling off, so a 1 does not prove that the player
  // exists.
  EXPECT_EQ(Run(Get_Client_Cooling_Off_Period, {123456}), Value(1));
}

// Death is not a registry field: it follows from an obj_player_death whose player variable holds
// the instance id of the player. The script is asked by computer number, so 22222 must first have
// a network player for the record to name.
TEST_F(Accessors, APlayerIsDeadWhileADeathRecordNamesIt) {
  EXPECT_EQ(Run(Get_Player_Dead, {22222}), Value(0));
  Value player = Run(Create_Network_Player, {22222, 0, 0});
  As(self, [&] {
    int32_t death = InstanceCreate(0, 0, obj::obj_player_death);
    Target(death, v::player) = player;
  });
  EXPECT_EQ(Run(Get_Player_Dead, {22222}), Value(1));
  EXPECT_EQ(Run(Get_Player_Dead, {33333}), Value(0));
}

TEST_F(Accessors, CountersScoresAndTeamScores) {
  Run(Update_Kills_From_Comp_Name, {22222});
  Run(Update_Kills_From_Comp_Name, {22222});
  // Counting a kill for an unlisted number is ignored, as the whole-list check of cl_kills further
  // down confirms.
  Run(Update_Kills_From_Comp_Name, {99999});
  Run(Set_Death_From_Comp_Name, {33333});
  EXPECT_EQ(Run(Get_Kills_From_Comp_Name, {22222}), Value(2));
  EXPECT_EQ(Run(Get_Kills_From_Comp_Name, {99999}), Value(-1));
  EXPECT_EQ(Run(Update_Wins_From_Comp_Name, {33333}), Value(2));  // the row, not the count
  EXPECT_EQ(Run(Update_Wins_From_Comp_Name, {99999}), Value(-1));
  EXPECT_EQ(Run(Get_Wins_From_Comp_Name, {33333}), Value(1));
  Run(Set_Real_Kills_From_Comp_Name, {11111, 9});
  Run(Set_Real_Deaths_From_Comp_Name, {11111, 4});
  Run(Set_Wins_From_Client_Name, {11111, 3});
  Run(Set_Score_From_Client_Name, {22222, 10});
  Run(Update_Score_From_Client_Name, {22222, 2.5});
  EXPECT_EQ(ListValues(Global(g::cl_kills)), (std::vector<Value>{9, 2, 0}));
  EXPECT_EQ(ListValues(Global(g::cl_deaths)), (std::vector<Value>{4, 0, 1}));
  EXPECT_EQ(ListValues(Global(g::cl_wins)), (std::vector<Value>{3, 0, 1}));
  // The score is added to, not replaced: 10 + 2.5 gives 12.5.
  EXPECT_EQ(Run(Get_Score_From_Comp_Name, {22222}), Value(12.5));
  EXPECT_TRUE(Run(Get_Score_From_Comp_Name, {99999}).IsUndefined());

  // The result is the index of the leading team, with 2 standing for a tie, so it must not be used
  // as a team index unchecked.
  struct Lead {
    double first, second;
    int leader;
  } leads[] = {{3, 1, 0}, {1, 3, 1}, {2, 2, 2}};
  for (const Lead& l : leads) {
    Run(Set_Team_Score_From_Team, {0, l.first});
    Run(Set_Team_Score_From_Team, {1, l.second});
    EXPECT_EQ(Run(Get_Which_Team_Leads), Value(l.leader));
  }
  As(self, [] { EXPECT_EQ(Self(v::hhh_scr1), Value(2)); });
  Run(Reset_Team_Scores);
  // The reset keeps both entries and sets them to 0; a third team has no entry and reads as
  // undefined.
  EXPECT_EQ(ListValues(Global(g::team_scores)), (std::vector<Value>{0, 0}));
  EXPECT_TRUE(Run(Get_Team_Score_From_Team, {2}).IsUndefined());
}

// A result of 1 needs the friendly setting on, a game type that uses teams, two different players,
// and either equal teams or a team of -1 on one side. The extra row 44444 supplies a listed player
// with team -1.
TEST_F(Accessors, FriendlyFireTruthTable) {
  Run(Add_Client_To_List, {44444, "", 0, "no team", 0, 0, 0, 0, 0, 0, 0, 0, -1});
  int32_t level = -1;
  As(self, [&] { level = BareController(); });
  struct Case {
    double friendly, type, shooter, hit;
    int expected;
  } cases[] = {
      {1, 2, 11111, 33333, 1},  // one team
      {1, 2, 11111, 22222, 0},  // two teams
      {1, 2, 11111, 44444, 1},  // a player without a team
      {1, 2, 11111, 99999, 1},  // an unlisted player has team -1
      {1, 2, 11111, 11111, 0},  // the same player
      {0, 2, 11111, 33333, 0},  // friendly fire off
      {1, 1, 11111, 33333, 0},  // Free For All
      {1, 3, 11111, 33333, 1}, {1, 7, 11111, 33333, 1}, {1, 4, 11111, 33333, 0},
  };
  for (const Case& c : cases) {
    // Both settings live on the controller instance and are written before each call, so no case
    // depends on the one before it.
    Target(level, v::game_friendly) = c.friendly;
    Target(level, v::game_type) = c.type;
    EXPECT_EQ(Run(Get_Hit_Team_Friendly, {c.shooter, c.hit}), Value(c.expected))
        << c.friendly << " " << c.type << " " << c.shooter << " " << c.hit;
  }
}

// The victim variable holds an instance id, which the script turns into that player's computer
// number. The result is -1 without a controller, without a victim, or in another game type.
TEST_F(Accessors, TheTurkeyHolderIsTheVictimOfTheTurkeyGame) {
  EXPECT_EQ(Run(Get_Player_Comp_Holding_Turkey), Value(-1));  // no round controller
  int32_t level = -1, handler = -1;
  As(self, [&] {
    level = BareController();
    handler = InstanceCreate(0, 0, obj::obj_game_type_handler);
  });
  Value player = Run(Create_Network_Player, {33333, 0, 0});
  Target(level, v::game_type) = 4;
  Target(handler, v::victim) = -1;
  EXPECT_EQ(Run(Get_Player_Comp_Holding_Turkey), Value(-1));
  Target(handler, v::victim) = player;
  EXPECT_EQ(Run(Get_Player_Comp_Holding_Turkey), Value(33333));
  // The victim is still set here, so the -1 comes from the game type alone.
  Target(level, v::game_type) = 2;
  EXPECT_EQ(Run(Get_Player_Comp_Holding_Turkey), Value(-1));
}

}  // namespace
}  // namespace gametest
