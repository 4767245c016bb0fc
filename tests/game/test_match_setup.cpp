// The map controller's set-up of a match and the choice of respawn points.
#include <cmath>
#include <fstream>
#include <set>
#include <string>

#include "game/death/scripts.h"
#include "game/common/resources.h"
#include "game/match/scripts.h"
#include "game/player_registry/scripts.h"
#include "tests/game/game_fixture.h"
#include "runner/world/world_lifetime.h"

namespace {

using namespace gametest;

// Creates obj_init_level from globals filled the way a lobby would fill them and checks what it
// sets up, then checks which point Respawn_Choose_Point picks. Client rows and obj_respawn_point
// instances go in first, because the controller reads them while it is being created. The checks
// then look at the controller's variables, the globals and the number of instances in the room.
// RespawnChoice leaves that creation out and writes the points straight into a bare controller.
// Tests that start several matches call LeaveToLobby in between.
constexpr double kComputer = 4242;
constexpr double kRoomWidth = 1000;

// Time, victories and warm-up are entries of the lobby's rows, not amounts: the defaults 2, 1 and
// 1 stand for 5 minutes, 10 victories and 10 seconds.
struct MatchSetup {
  double type = 1;
  double time = 2;
  double victories = 1;
  double warmup = 1;
  double map = 1;
  double weather = 0;
  double taunts = 0;
  double tauntNum = 0;
  double gore = 0;
  double friendly = 1;
  bool host = true;
};

class MatchController : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The lists must exist before AddRow can put a client in them.
    Run(Client_Lists);
    As(self, [] {
      // A width of 1000 puts the middle at x = 500, which the team tests rely on.
      SetBuiltin(bv::room_width, kRoomWidth);
      SetBuiltin(bv::room_height, 600);
      Global(g::global_emitter_music) = Call(bi::audio_emitter_create);  // made at start-up
    });
  }
  // Only the computer number and the team vary; in team games 0 draws from the left half and 1
  // from the right.
  void AddRow(double computer, double team) {
    Run(Add_Client_To_List, {computer, "127.0.0.1", 6510, "p", 40, 0, 0, 0, 0, 0, 0, 3, team});
  }
  void AddPoint(double x, double y) { InstanceCreate(x, y, obj::obj_respawn_point); }

  // Leaves the lobby's set-up in the globals and starts the controller.
  CInstance* Start(const MatchSetup& s) {
    As(self, [&] {
      Global(g::iamserver) = s.host ? 1 : 0;
      Global(g::computer_name) = kComputer;
      Global(g::s_gname) = "game";
      Global(g::s_gtype) = s.type;
      Global(g::s_gtime) = s.time;
      Global(g::s_gvict) = s.victories;
      Global(g::s_gwarm) = s.warmup;
      Global(g::s_gmaps) = s.map;
      Global(g::s_gweather) = s.weather;
      Global(g::s_gtaunts) = s.taunts;
      Global(g::s_gtaunt_num) = s.tauntNum;
      Global(g::s_ggore) = s.gore;
      Global(g::s_gfriendly) = s.friendly;
      // Differs from kComputer, so a test can tell the host's number from the local one in ihost.
      Global(g::host_comp_name) = 777;
    });
    // The globals above have to be in place by now, since creation reads them.
    controller = InstanceCreate(0, 0, obj::obj_init_level);
    return InstanceOf(controller);
  }
  Value Get(v::Instance var) { return Target(controller, var).Get(); }
  // Ends the match back to the lobby, which keeps the registry for the next.
  void LeaveToLobby() {
    // Has to be set before the destroy, whose tear-down reads it; otherwise the rows a test adds
    // once would not last into its next Start.
    Target(controller, v::return_to_lobby) = 1;
    As(InstanceOf(controller), [] { InstanceDestroy(); });
  }
  static int Count(int32_t object) {
    int n = 0;
    With(object, [&] { ++n; });
    return n;
  }

  // Stays -1 until Start or Points makes a controller.
  int32_t controller = -1;
};

TEST_F(MatchController, GameTypeDecidesTeamsAndSuicide) {
  AddRow(kComputer, 0);
  AddPoint(100, 100);
  AddPoint(900, 100);
  struct Case {
    double type;
    int team;
    int suicide;
  };
  // Types 2, 3 and 7 are team games; 4 and 5 are the two that forbid suicide. The points placed
  // above are used up by the first Start, which does not matter to these two flags.
  const Case cases[] = {{1, 0, 1}, {2, 1, 1}, {3, 1, 1}, {4, 0, 0}, {5, 0, 0}, {6, 0, 1}, {7, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    MatchSetup s;
    s.type = c.type;
    Start(s);
    EXPECT_EQ(Get(v::is_team_game), c.team);
    EXPECT_EQ(Get(v::suicide_allow), c.suicide);
    LeaveToLobby();
  }
}

// The friendly option of the set-up is what the projectile table made with
// the map (and every shot and blast made later) copies: on, a team mate's
// hit does no damage.
TEST_F(MatchController, TheFriendlyOptionReachesTheWeapons) {
  AddRow(kComputer, 0);
  AddPoint(100, 100);
  // On comes first, then off, so a projectile table left over from the first pass would still hold
  // 1 and fail the second.
  for (double friendly : {1, 0}) {
    SCOPED_TRACE(friendly);
    MatchSetup s;
    s.type = 2;
    s.friendly = friendly;
    Start(s);
    EXPECT_EQ(Global(g::friendly_fire).Get(), friendly);
    EXPECT_EQ(Target(obj::obj_global_ammo, v::friend_fire).Get(), friendly);
    LeaveToLobby();
    With(obj::obj_global_ammo, [] { InstanceDestroy(); });  // the map's end takes the room's instances
  }
}

TEST_F(MatchController, RoundLimitsComeFromTheSetupRows) {
  AddRow(kComputer, 0);
  AddPoint(100, 100);
  // Entries count from 0: in the first row, time entry 0 gives 3 minutes, victories entry 6 gives
  // 50 and warm-up entry 4 gives 30 seconds.
  const double cases[][6] = {
      // time, victories, warm-up entries -> minutes, victories, seconds
      {0, 6, 4, 3, 50, 30},
      {6, 0, 0, 20, 5, 5},
      {2, 1, 1, 5, 10, 10},
  };
  for (const auto& c : cases) {
    MatchSetup s;
    s.time = c[0];
    s.victories = c[1];
    s.warmup = c[2];
    Start(s);
    EXPECT_EQ(Get(v::game_time_real), c[3]);
    EXPECT_EQ(Get(v::game_victories_real), c[4]);
    EXPECT_EQ(Get(v::game_warmup_real), c[5]);
    // The limit must arrive as a number, not as a row's text.
    EXPECT_FALSE(Get(v::game_time_real).IsString());
    LeaveToLobby();
  }
}

TEST_F(MatchController, HostBuildsTheMatchAroundItsPlayer) {
  AddRow(kComputer, 0);
  AddPoint(100, 200);
  AddPoint(300, 400);
  AddPoint(500, 250);
  MatchSetup s;
  s.map = 0;  // the map with the duck decoration
  s.gore = 1;
  Start(s);

  // The points' coordinates move into the controller's arrays and the instances are gone
  // afterwards.
  EXPECT_EQ(Count(obj::obj_respawn_point), 0);
  EXPECT_EQ(Get(v::respawn_points), 3);
  // A set, so the order in which the points are collected does not matter, while a mixed-up pair
  // such as (100, 400) would still fail.
  std::set<std::pair<double, double>> collected;
  As(InstanceOf(controller), [&] {
    for (int i = 0; i < 3; ++i)
      collected.insert({Self(v::respawn_point_x)[i].Real(), Self(v::respawn_point_y)[i].Real()});
  });

  const int32_t player = Get(v::local_player).Int();
  CInstance* p = InstanceOf(player);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Target(player, v::my_id).Get(), kComputer);
  const std::set<std::pair<double, double>> points = {{100, 200}, {300, 400}, {500, 250}};
  EXPECT_EQ(collected, points);
  EXPECT_TRUE(points.count({Get(v::resp_x).Real(), Get(v::resp_y).Real()}));
  // Row 0 belongs to kComputer, the one client added.
  EXPECT_EQ(Call(bi::ds_list_find_value, Global(g::cl_instance), 0), player);

  for (int32_t object :
       {obj::obj_bones_fly, obj::obj_global_ammo, obj::obj_mines, obj::obj_audio_commentary, obj::obj_player_control,
        obj::obj_screen_text, obj::obj_crosshair, obj::obj_view_follower, obj::obj_radar, obj::obj_parachute_spawn,
        obj::obj_game_state, obj::obj_game_type_handler, obj::obj_moors, obj::obj_keep_tile_tabs}) {
    EXPECT_EQ(Count(object), 1) << "object " << object;
  }
  EXPECT_EQ(Target(obj::obj_player_control, v::player).Get(), player);
  EXPECT_EQ(Target(obj::obj_game_state, v::player).Get(), player);
  EXPECT_EQ(Target(obj::obj_audio_commentary, v::local_player).Get(), player);
  EXPECT_EQ(Target(obj::obj_moors, v::top).Get(), 550);
  EXPECT_EQ(Count(obj::obj_weather) + Count(obj::obj_rain), 0);

  EXPECT_EQ(Call(bi::buffer_get_size, Get(v::position_buff)), 16);
  EXPECT_EQ(Call(bi::buffer_get_size, Get(v::fire_buff)), 16);
  // Two separate buffers, so filling one cannot overwrite the other.
  EXPECT_NE(Get(v::position_buff), Get(v::fire_buff));
  EXPECT_EQ(Get(v::iserver), 1);
  EXPECT_EQ(Get(v::icomputer), kComputer);
  EXPECT_EQ(Get(v::server_ammo_id), 1);
  EXPECT_EQ(Get(v::client_port_request), -1);
  EXPECT_EQ(Get(v::play_last_taunt_time_max), 5000);
  EXPECT_EQ(Global(g::divider).Get(), 32);
  EXPECT_EQ(Global(g::friendly_fire_on).Get(), 1);
}

TEST_F(MatchController, AClientHasNoSendBuffersNoSpawnerAndNoDucksElsewhere) {
  AddRow(kComputer, 0);
  AddPoint(100, 200);
  // Screen objects that exist already are kept, not doubled.
  int32_t radar = InstanceCreate(0, 0, obj::obj_radar);
  MatchSetup s;
  s.host = false;
  s.map = 1;
  Start(s);
  // Unset and 0 both count as having no buffer.
  EXPECT_TRUE(Get(v::position_buff).IsUndefined() || Get(v::position_buff) == 0);
  EXPECT_TRUE(Get(v::fire_buff).IsUndefined() || Get(v::fire_buff) == 0);
  EXPECT_EQ(Count(obj::obj_parachute_spawn), 0);
  EXPECT_EQ(Count(obj::obj_moors), 0);
  // Gore is left at 0 here; the host test, which finds one, sets it to 1.
  EXPECT_EQ(Count(obj::obj_bones_fly), 0);
  EXPECT_EQ(Count(obj::obj_radar), 1);
  // Together with the count of 1 this shows that the old radar was kept, not replaced by a new
  // one.
  EXPECT_TRUE(InstanceExists(radar));
  EXPECT_EQ(Get(v::ihost), 777);
}

TEST_F(MatchController, TauntSlotsAndTheHostsTitles) {
  AddRow(kComputer, 0);
  AddPoint(100, 200);
  // Written before Start, which reads the titles. There is no taunt2, so the second title must
  // come out empty.
  std::ofstream(folder / "player_info.ini") << "[taunts]\ntaunt1=Ho ho\ntaunt3=Third\n";
  MatchSetup s;
  s.taunts = 1;
  s.tauntNum = 2;
  Start(s);
  // The number is an entry counted from 0, so 2 allows 3 taunts.
  EXPECT_EQ(Global(g::taunts_allow).Get(), 3);
  EXPECT_EQ(Call(bi::ds_list_find_value, Global(g::cl_taunt_title)[0], 0), "Ho ho");
  EXPECT_EQ(Call(bi::ds_list_find_value, Global(g::cl_taunt_title)[1], 0), "");
  EXPECT_EQ(Call(bi::ds_list_find_value, Global(g::cl_taunt_title)[2], 0), "Third");

  LeaveToLobby();
  // tauntNum is still 2, but switching taunts off must win and give 0.
  s.taunts = 0;
  Start(s);
  EXPECT_EQ(Global(g::taunts_allow).Get(), 0);
}

TEST_F(MatchController, WeatherObjects) {
  AddRow(kComputer, 0);
  AddPoint(100, 200);
  MatchSetup s;
  s.weather = 2;
  Start(s);
  ASSERT_EQ(Count(obj::obj_weather), 1);
  EXPECT_EQ(Target(obj::obj_weather, v::weather_type).Get(), "snow_normal");
  EXPECT_EQ(Count(obj::obj_rain), 0);

  // LeaveToLobby destroys just the controller, so the old weather has to go by hand or it would
  // spoil the next counts.
  With(obj::obj_weather, [] { InstanceDestroy(); });
  LeaveToLobby();
  s.weather = 5;
  Start(s);
  ASSERT_EQ(Count(obj::obj_rain), 1);
  EXPECT_EQ(Target(obj::obj_rain, v::type).Get(), 1);

  // Random weather: the host settles on 0-6, a client keeps 7 and shows none.
  With(obj::obj_rain, [] { InstanceDestroy(); });
  LeaveToLobby();
  s.weather = 7;
  s.host = false;
  Start(s);
  EXPECT_EQ(Get(v::game_weather), 7);
  EXPECT_EQ(Count(obj::obj_weather) + Count(obj::obj_rain), 0);

  LeaveToLobby();
  s.host = true;
  Start(s);
  const Value chosen = Get(v::game_weather);
  EXPECT_GE(chosen.Real(), 0);
  EXPECT_LE(chosen.Real(), 6);
  EXPECT_EQ(chosen.Real(), std::floor(chosen.Real()));
  // 0 shows nothing, 1 to 3 make obj_weather and 4 to 6 make obj_rain: a draw of 2 expects one and
  // none, a draw of 5 none and one.
  const int expectWeather = (IsSet(chosen) && chosen < 4) ? 1 : 0;
  const int expectRain = (chosen > 3.5) ? 1 : 0;
  EXPECT_EQ(Count(obj::obj_weather), expectWeather);
  EXPECT_EQ(Count(obj::obj_rain), expectRain);
}

class RespawnChoice : public MatchController {
 protected:
  // A controller with the given points and game type, without its set-up.
  void Points(double type, std::initializer_list<std::pair<double, double>> points) {
    // AddInstance places the controller without the set-up that InstanceCreate runs in Start.
    controller = g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level)->id;
    As(InstanceOf(controller), [&] {
      Self(v::game_type) = type;
      int i = 0;
      for (auto [x, y] : points) {
        Self(v::respawn_point_x).Set(i, x);
        Self(v::respawn_point_y).Set(i, y);
        ++i;
      }
      // Must equal the number of entries written above, as it bounds the draw.
      Self(v::respawn_points) = i;
    });
  }
  // Draws are random, so many are made and the distinct results gathered; with two or three
  // candidates, 200 draws are practically certain to hit each. Points are told apart by x alone,
  // so a test needs distinct x values.
  std::set<double> ChosenXs(double computer, int draws = 200) {
    std::set<double> xs;
    for (int i = 0; i < draws; ++i) {
      Run(Respawn_Choose_Point, {computer});
      // The script leaves its result in the instance that ran it.
      As(self, [&] { xs.insert(Self(v::resp_x).Real()); });
    }
    return xs;
  }
};

TEST_F(RespawnChoice, TeamGamesKeepToTheTeamsHalfWithTheMiddleShared) {
  AddRow(1, 0);
  AddRow(2, 1);
  // Team 0 takes x up to 500 and team 1 x from 500, so the point at exactly 500 belongs to both.
  Points(2, {{100, 1}, {500, 2}, {900, 3}, {400, 4}, {700, 5}});
  EXPECT_EQ(ChosenXs(1), (std::set<double>{100, 400, 500}));
  EXPECT_EQ(ChosenXs(2), (std::set<double>{500, 700, 900}));
  // These are left over from the last draw, which was for computer 2 of team 1.
  As(self, [] {
    EXPECT_EQ(Self(v::team), 1);
    EXPECT_EQ(Self(v::s_min), 500);
    EXPECT_EQ(Self(v::s_max), kRoomWidth);
  });
}

TEST_F(RespawnChoice, OtherGameTypesTakeAnyPoint) {
  AddRow(1, 0);
  // Both points lie in the right half although the client is on team 0, so a draw that minded
  // teams would show up here.
  Points(1, {{900, 1}, {950, 2}});
  EXPECT_EQ(ChosenXs(1), (std::set<double>{900, 950}));
}

TEST_F(RespawnChoice, AHalfWithoutPointsTakesTheNearestInsteadOfDrawingForever) {
  AddRow(1, 0);
  // Team 0 has nothing up to 500. The points lie 490, 200 and 300 beyond it, so 700 is taken, and
  // its y of 2 shows that both coordinates come from the same point.
  Points(3, {{990, 1}, {700, 2}, {800, 3}});
  Run(Respawn_Choose_Point, {1});
  As(self, [] {
    EXPECT_EQ(Self(v::resp_x), 700);
    EXPECT_EQ(Self(v::resp_y), 2);
  });
}

TEST_F(RespawnChoice, ARoomWithoutPointsGivesTheCorner) {
  AddRow(1, 0);
  // The controller exists but its point count is 0.
  Points(1, {});
  Run(Respawn_Choose_Point, {1});
  As(self, [] {
    EXPECT_EQ(Self(v::resp_x), 0);
    EXPECT_EQ(Self(v::resp_y), 0);
  });
}

// A kick-off message can reach a client outside a map, where there is no
// controller to read the points from.
TEST_F(RespawnChoice, WithoutAControllerTheCornerToo) {
  AddRow(1, 0);
  Run(Respawn_Choose_Point, {1});
  As(self, [] {
    EXPECT_EQ(Self(v::resp_x), 0);
    EXPECT_EQ(Self(v::resp_y), 0);
  });
}

}  // namespace
