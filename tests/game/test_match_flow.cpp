// A match on a map from start to end: the phase machine and the rule
// handler stepped frame by frame on a whole match built by the map
// controller, the phase switches, the Free For All and team scoring with
// their announcements, the restart after the end, the controller's step
// and its web pumps against a stand-in of the site.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/client_messages/scripts.h"
#include "game/common/resources.h"
#include "game/net_core/scripts.h"
#include "game/match/scripts.h"
#include "game/taunts/scripts.h"
#include "game/player_registry/scripts.h"
#include "runner/core/function_table.h"
#include "runner/net/async_requests.h"
#include "runner/net/http.h"
#include "runner/world/object.h"
#include "tests/game/net_fixture.h"
#include "tests/game/taunt_files.h"

namespace {

using namespace gametest;

constexpr double kMe = 4242;
constexpr double kOther = 5151;
constexpr double kThird = 6161;

class MatchFlow : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Run(Client_Lists);
    As(self, [] {
      SetBuiltin(bv::room_width, 1600);
      SetBuiltin(bv::room_height, 1200);
      Global(g::global_emitter) = Call(bi::audio_emitter_create);
      Global(g::global_emitter_music) = Call(bi::audio_emitter_create);
      for (g::Global list : {g::cl_text_list, g::cl_tcol_list, g::cl_width_list}) {
        Global(list) = Call(bi::ds_list_create);
      }
    });
    ClockMs() = 100000;
    // The heartbeat timers the lobby leaves for the match.
    As(self, [] {
      Global(g::check_beats) = 50;
      Global(g::ping_time) = 2;
      Global(g::check_ping) = CurrentTime();
      Global(g::send_beat) = 15;
      Global(g::check_time) = CurrentTime();
    });
  }
  void AddRow(double computer, double team = 0, int port = 6510) {
    Run(Add_Client_To_List, {computer, "127.0.0.1", port, "p", 40, 0, 0, 0, 0, 0, 0, 3, team});
  }
  // Builds the match as the map room's controller does. The set-up values are
  // positions in the option rows: time 0 is 3 minutes, victories 0 five kills,
  // warm-up 0 five seconds.
  void Start(double type, bool host = true, double warmup = 0) {
    As(self, [&] {
      Global(g::iamserver) = host ? 1 : 0;
      Global(g::computer_name) = kMe;
      Global(g::s_gname) = "game";
      Global(g::s_gtype) = type;
      Global(g::s_gtime) = 0;
      Global(g::s_gvict) = 0;
      Global(g::s_gwarm) = warmup;
      Global(g::s_gmaps) = 0;
      for (g::Global off : {g::s_gweather, g::s_gtaunts, g::s_gtaunt_num, g::s_ggore, g::s_gfriendly}) {
        Global(off) = 0;
      }
      Global(g::s_gtaunts) = taunts ? 1 : 0;
      Global(g::host_comp_name) = kOther;
      controller = InstanceCreate(0, 0, obj::obj_init_level);
    });
    state = Newest(obj::obj_game_state);
    handler = Newest(obj::obj_game_type_handler);
  }
  // The newest instance of an object (one destroyed earlier in the test may
  // still stand in the room until the frame ends).
  static int32_t Newest(int32_t object) {
    int32_t id = -1;
    With(object, [&] { id = std::max(id, Builtin(bv::id).Int()); });
    return id;
  }
  // One frame of the rules and the phases, in their depth order.
  void Frame() {
    As(InstanceOf(handler), [] { ksc_Object_obj_game_type_handler_Step_0(SelfInstance(), SelfInstance()); });
    As(InstanceOf(state), [] { ksc_Object_obj_game_state_Step_0(SelfInstance(), SelfInstance()); });
  }
  Value State(v::Instance var) { return Target(state, var).Get(); }
  Value Handler(v::Instance var) { return Target(handler, var).Get(); }
  // The announcer's queue, oldest first.
  std::vector<Value> Comments() {
    Value list = Target(obj::obj_audio_commentary, v::comments).Get();
    return list.IsNumber() ? ListValues(list) : std::vector<Value>{};
  }
  // Leaves the match back to the lobby and clears the room but the test's own
  // instance, for the next case of a table.
  void EndMatch() {
    Target(controller, v::return_to_lobby) = 1;
    Target(controller, v::map_change_init) = 0;
    As(InstanceOf(controller), [] { InstanceDestroy(); });
    // The clean-up object would leave the room when it goes.
    RemoveBare(Newest(obj::obj_cleanup_ingame));
    const Value mine = self->id;
    As(self, [&mine] {
      With(-3, [&mine] {
        if (Builtin(bv::id) != mine) InstanceDestroy();
      });
    });
  }
  void SetKills(double computer, double kills) { Run(Set_Real_Kills_From_Comp_Name, {computer, kills}); }

  int32_t controller = -1;
  int32_t state = -1;
  int32_t handler = -1;
  bool taunts = false;  // the set-up's taunt switch (one taunt slot)
};

// The host alone plays a whole match: it starts at once, counts the warm-up
// down, plays three minutes and ends on the time limit with the score board.
TEST_F(MatchFlow, HostAloneRunsWarmupPlayAndTheEnd) {
  AddRow(kMe);
  Start(1);
  EXPECT_EQ(State(v::startup_routine), 1);
  Frame();
  EXPECT_EQ(State(v::startup_routine), 0);
  EXPECT_EQ(State(v::doing_warmup), 1);
  EXPECT_EQ(State(v::warmup_max_ms), 105000) << "five seconds from now";
  EXPECT_EQ(State(v::first_play), 0);

  struct Tick {
    int64_t at;
    const char* status;
    const char* centre;  // the centre text handed over in that frame
  };
  const Tick ticks[] = {
      {100500, "Starts in 4", ""},  {101100, "Starts in 3", "3"}, {101600, "Starts in 3", ""},
      {102100, "Starts in 2", "2"}, {103100, "Starts in 1", "1"}, {104100, "Starts in 0", "Free For All !!"},
  };
  for (const Tick& t : ticks) {
    SCOPED_TRACE(t.at);
    Target(handler, v::text) = "";
    ClockMs() = t.at;
    Frame();
    EXPECT_EQ(State(v::text), t.status);
    EXPECT_EQ(Handler(v::text), t.centre);
  }
  ClockMs() = 105000;
  Frame();  // the warm-up runs out and the host starts play
  Frame();
  EXPECT_EQ(State(v::doing_warmup), 0);
  EXPECT_EQ(State(v::doing_gameplay), 1);
  EXPECT_EQ(State(v::gameplay_max_ms), 105000 + 180000);
  EXPECT_EQ(State(v::game_started_time), 105000);
  EXPECT_EQ(State(v::text), "03:00");

  ClockMs() = 105000 + 179000;
  Frame();
  EXPECT_EQ(State(v::text), "00:01");
  EXPECT_EQ(State(v::end_of_game), 0);
  ClockMs() = 105000 + 180000;
  Frame();  // the clock reaches zero: the end is requested ...
  Frame();  // ... and carried out
  EXPECT_EQ(State(v::end_of_game), 1);
  EXPECT_EQ(State(v::doing_scoreboard), 1);
  EXPECT_EQ(State(v::end_play_reason), 0);
  EXPECT_TRUE(InstanceExists(obj::obj_score_board));
  EXPECT_EQ(Target(obj::obj_player, v::iamdead).Get(), 1);
  const std::vector<Value> comments = Comments();
  ASSERT_FALSE(comments.empty());
  EXPECT_EQ(comments.back(), snd::snd_time_limit_hit);
}

// A host whose client has not arrived waits, counting its requests, and
// starts once the client's arrival is recorded; a warm-up of 0 is skipped.
TEST_F(MatchFlow, HostWaitsForItsClientsAndCountsItsRequests) {
  UdpSink client;
  AddRow(kMe);
  AddRow(kOther, 0, client.port());
  Start(1);
  Target(controller, v::game_warmup_real) = 0;
  Frame();
  EXPECT_EQ(State(v::startup_routine), 1);
  EXPECT_EQ(State(v::text), "Waiting for other players (1)");
  // The attempt count (143), then the match information the client needs
  // (32), which the controller's resend pump sends.
  As(InstanceOf(controller), [] { ksc_Object_obj_init_level_Step_0(SelfInstance(), SelfInstance()); });
  std::vector<int> types;
  for (const Bytes& datagram : client.Drain()) {
    const int type = datagram.size() > 6 ? datagram[6] : -1;
    if (type == 143 || type == 32) types.push_back(type);  // the step's own state stream aside
  }
  EXPECT_EQ(types, (std::vector<int>{143, 32}));
  ClockMs() += 3001;
  Frame();
  EXPECT_EQ(State(v::text), "Waiting for other players (2)");
  Run(Set_Client_Respond, {kOther});
  Frame();
  EXPECT_EQ(State(v::startup_routine), 0);
  EXPECT_EQ(State(v::doing_warmup), 0);
  EXPECT_EQ(State(v::doing_gameplay), 1) << "no warm-up: play starts at once";
}

// The switches clear what each phase leaves behind.
TEST_F(MatchFlow, PhaseSwitchesSetTheirRequestsAndClocks) {
  AddRow(kMe);
  Start(1);
  const int32_t player = Target(controller, v::local_player).Get().Int();
  Target(player, v::iamdead) = 1;
  Run(Init_Warmup, {10});
  EXPECT_EQ(State(v::warmup_max_ms), 10000);
  EXPECT_EQ(State(v::init_warmup), 1);
  EXPECT_EQ(Target(player, v::iamdead).Get(), 0) << "the warm-up revives every player";

  Target(player, v::iamdead) = 1;
  Run(Init_Gameplay, {5});
  EXPECT_EQ(State(v::gameplay_max_ms), 300000);
  EXPECT_EQ(State(v::init_gameplay), 1);
  EXPECT_EQ(State(v::init_warmup), 0);
  EXPECT_EQ(Target(player, v::iamdead).Get(), 1) << "play leaves the dead flags alone";

  Run(End_Gameplay, {1});
  EXPECT_EQ(State(v::init_end_play), 1);
  EXPECT_EQ(State(v::end_play_reason), 1);
  EXPECT_EQ(State(v::init_gameplay), 1) << "a pending play start is kept";
}

// Free For All: the kill counts and, on the host, the kill limit (five).
TEST_F(MatchFlow, KillLimitEndsAFreeForAllOnTheHostOnly) {
  struct Case {
    double type;
    bool host;
    double killsBefore;
    bool ends;
  };
  const Case cases[] = {
      {1, true, 4, true},
      {1, true, 3, false},
      {1, false, 4, false},
      {2, true, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " host " << c.host << " kills " << c.killsBefore);
    Run(Client_Lists);
    AddRow(kMe);
    AddRow(kOther);
    Start(c.type, c.host);
    SetKills(kOther, c.killsBefore);
    Run(Set_Kills_From_Comp_Name, {kOther});
    EXPECT_EQ(Run(Get_Kills_From_Comp_Name, {kOther}), c.killsBefore + 1);
    EXPECT_EQ(State(v::init_end_play), c.ends ? 1 : 0);
    if (c.ends) {
      EXPECT_EQ(State(v::end_play_reason), 1);
    }
    EndMatch();
  }
}

// What this copy's player is told after a kill, with the leader's count
// against a limit of ten.
TEST_F(MatchFlow, FreeForAllCommentaryTellsTheLocalPlayerAboutTheLead) {
  struct Case {
    const char* what;
    double mine, other, third;  // kills after the kill
    double killer;
    const char* text;
    std::vector<int> sounds;
  };
  const Case cases[] = {
      {"first kill", 1, 0, 0, kMe, "YOU HAVE TAKEN THE LEAD!", {snd::snd_you_have_taken}},
      {"tie by the local player", 4, 4, 0, kMe, "YOU ARE TIED FOR THE LEAD", {snd::snd_you_are_tied}},
      {"lead lost", 4, 5, 0, kOther, "YOU HAVE LOST THE LEAD", {snd::snd_you_have_lost}},
      {"tied by another", 3, 3, 0, kOther, "YOU ARE TIED FOR THE LEAD", {snd::snd_you_are_tied}},
      {"three to go replaces the lead",
       7,
       6,
       0,
       kMe,
       "3 WINS REMAINING!",
       {snd::snd_you_have_taken, snd::snd_3_wins_remaining}},
      {"two to go", 0, 8, 0, kOther, "2 WINS REMAINING!", {snd::snd_2_wins_remaining}},
      {"one to go", 0, 9, 0, kOther, "1 WIN REMAINING!", {snd::snd_1_win_remaining}},
      {"the limit", 0, 10, 3, kOther, "", {snd::snd_win_limit_hit}},
      {"nobody close", 0, 1, 3, kOther, "", {}},
  };
  AddRow(kMe);
  AddRow(kOther);
  AddRow(kThird);
  Start(1, false);
  Target(controller, v::game_victories_real) = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetKills(kMe, c.mine);
    SetKills(kOther, c.other);
    SetKills(kThird, c.third);
    Target(obj::obj_audio_commentary, v::comments) = Call(bi::ds_list_create);
    Target(handler, v::text) = "old";
    Run(Commentary_And_Text_Kills, {c.killer});
    EXPECT_EQ(Handler(v::text), c.text);
    EXPECT_EQ(Handler(v::init_show_text), 1);
    std::vector<Value> expected(c.sounds.begin(), c.sounds.end());
    EXPECT_EQ(Comments(), expected);
  }
}

// Team Death Match: a kill across the teams scores for the killer's team,
// reaches the limit during play only, and each side hears its own lead text.
TEST_F(MatchFlow, TeamKillsScoreAndTheLimitEndsPlay) {
  AddRow(kMe, 0);
  AddRow(kOther, 1);
  AddRow(kThird, 0);
  Start(2);
  Target(state, v::doing_gameplay) = 1;
  Run(Set_Team_Score_From_Team, {0, 3});
  Run(Set_Team_Score_From_Team, {1, 3});
  Run(Handle_Team_Scores_From_Death, {kMe, kThird});
  EXPECT_EQ(Run(Get_Team_Score_From_Team, {0}), 3) << "a kill inside a team scores nothing";

  Run(Handle_Team_Scores_From_Death, {kOther, kMe});
  EXPECT_EQ(Run(Get_Team_Score_From_Team, {1}), 4);
  EXPECT_EQ(Handler(v::text), "YOUR TEAM HAS LOST THE LEAD!");
  EXPECT_EQ(State(v::init_end_play), 0);

  Run(Handle_Team_Scores_From_Death, {kMe, kOther});
  EXPECT_EQ(Handler(v::text), "TEAMS ARE EVEN!");
  Run(Handle_Team_Scores_From_Death, {kMe, kOther});
  EXPECT_EQ(Run(Get_Team_Score_From_Team, {0}), 5);
  EXPECT_EQ(State(v::init_end_play), 1) << "five points is the limit";
  EXPECT_EQ(State(v::end_play_reason), 1);
}

// After the end: the host moves to the next entry of its rotation or plays
// the same one again; a client always restarts in place.
TEST_F(MatchFlow, RestartFollowsTheRotation) {
  struct Case {
    const char* what;
    bool host;
    const char* rotation;
    bool changes;
    double map, type;
    bool firstRestart = false;  // map_get_next not set yet: the lobby's entry s_map_index was played
  };
  const char* kTwoEntries = "map0_active=1\nmap0_map=0\nmap0_type=1\nmap1_active=1\nmap1_map=2\nmap1_type=7\n";
  const Case cases[] = {
      {"next entry", true, kTwoEntries, true, 2, 7},
      {"only this entry", true, "map0_active=1\nmap0_map=0\nmap0_type=1\n", false, 0, 0},
      {"client", false, kTwoEntries, false, 0, 0},
      {"first restart after the lobby", true, kTwoEntries, true, 2, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run(Client_Lists);
    AddRow(kMe);
    std::ofstream(folder / "last_lobby.ini") << "[map_seq]\n" << c.rotation;
    Start(1, c.host);
    As(self, [&c] {
      if (c.firstRestart) {
        Global(g::map_get_next) = Value();
        Global(g::s_map_index) = 0;
      } else {
        Global(g::map_get_next) = 0;
      }
    });
    Target(state, v::startup_routine) = 0;
    Run(Init_Restart);
    EXPECT_EQ(Target(controller, v::map_change_init).Get(), c.changes ? 1 : 0);
    EXPECT_EQ(State(v::startup_routine), c.changes ? 0 : 1);
    if (c.changes) {
      EXPECT_EQ(Target(controller, v::map_change_map).Get(), c.map);
      EXPECT_EQ(Target(controller, v::map_change_type).Get(), c.type);
    } else {
      EXPECT_EQ(State(v::other_respond), 1);
    }
    EndMatch();
  }
}

// The controller's step on a client: the host is declared gone after more
// than 30 s of silence, and the map change empties the room and goes on.
TEST_F(MatchFlow, ClientDeclaresASilentHostGoneAfterThirtySeconds) {
  AddRow(kOther);
  AddRow(kMe);
  Start(1, false);
  auto step = [this] {
    As(InstanceOf(controller), [] { ksc_Object_obj_init_level_Step_0(SelfInstance(), SelfInstance()); });
  };
  Target(controller, v::last_server_contact) = ClockMs();
  ClockMs() += 30000;
  step();
  EXPECT_EQ(Target(controller, v::host_left).Get(), 0);
  ClockMs() += 1;
  step();
  EXPECT_EQ(Target(controller, v::host_left).Get(), 1);
  EXPECT_EQ(Global(g::connected).Get(), 0);
  step();
  EXPECT_TRUE(InstanceExists(obj::obj_host_left)) << "the dialog follows in the next step";
}

// A client joining a match in play enters the phase from the host's
// message, not through the phase's start: its steps still count their times.
TEST_F(MatchFlow, ClientJoiningPlayInProgressCountsItsStepTimes) {
  EditCoreHost([](CoreHostInterface& h) { h.builtinVars.fpsReal = [] { return 40.0f; }; });
  AddRow(kOther);
  AddRow(kMe);
  Start(1, false);
  Target(state, v::gameplay_max_ms) = 60000;
  Target(state, v::init_gameplay_inprogress) = 1;
  Frame();
  Frame();
  EXPECT_FALSE(Error_Aborting());
  EXPECT_EQ(State(v::doing_gameplay), 1);
  EXPECT_EQ(State(v::frame_steps), 2);
  EXPECT_EQ(State(v::frame_ms_sum), 50);
  EXPECT_EQ(State(v::frame_ms_worst), 25);
  EditCoreHost([](CoreHostInterface& h) { h.builtinVars.fpsReal = nullptr; });
}

TEST_F(MatchFlow, MapChangeClearsTheRoomAndKeepsTheRegistry) {
  AddRow(kMe);
  Start(1);
  Target(controller, v::map_change_init) = 1;
  Target(controller, v::map_change_map) = 2;
  Target(controller, v::map_change_type) = 7;
  As(InstanceOf(controller), [] { ksc_Object_obj_init_level_Step_0(SelfInstance(), SelfInstance()); });
  EXPECT_FALSE(InstanceExists(obj::obj_init_level));
  EXPECT_FALSE(InstanceExists(obj::obj_player));
  EXPECT_FALSE(InstanceExists(obj::obj_cleanup_ingame));
  EXPECT_EQ(Global(g::s_gmaps).Get(), 2);
  EXPECT_EQ(Global(g::s_gtype).Get(), 7);
  EXPECT_EQ(ListSize(Global(g::cl_comp_name)), 1);
  EXPECT_EQ(ListValues(Global(g::cl_instance)), std::vector<Value>{-1});
}

// The status line at the top right: squeezed to 188 pixels while waiting,
// never during play; the minute sprite shows the minutes left, rounded up.
struct StatusDraw {
  std::vector<std::vector<double>> texts;    // x, y, x scale of each draw_text_transformed
  std::vector<std::vector<double>> sprites;  // sprite, frame of each draw_sprite
};
StatusDraw& Drawn() {
  static StatusDraw d;
  return d;
}

// Its own suite: the drawing built-ins it replaces stay replaced for the suite.
class MatchScreen : public MatchFlow {};

TEST_F(MatchScreen, StatusLineIsSqueezedOnlyWhileWaitingAndTheClockShowsMinutesLeft) {
  AddRow(kMe);
  Start(1);
  Function_Rebind("draw_text_transformed", [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 4) Drawn().texts.push_back({RValue_ToReal(&args[0]), RValue_ToReal(&args[1]), RValue_ToReal(&args[3])});
  });
  Function_Rebind("draw_sprite", [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 2) Drawn().sprites.push_back({RValue_ToReal(&args[0]), RValue_ToReal(&args[1])});
  });
  Function_Rebind("string_width",
                  [](RValue* result, CInstance*, CInstance*, int, RValue*) { *result = MakeReal(376); });
  auto draw = [this] {
    Drawn() = StatusDraw{};
    As(InstanceOf(state), [] { ksc_Object_obj_game_state_Draw_0(SelfInstance(), SelfInstance()); });
  };
  const double right = Builtin(bv::view_xview).Real() + Builtin(bv::view_wview).Real();
  draw();
  ASSERT_FALSE(Drawn().texts.empty());
  EXPECT_DOUBLE_EQ(Drawn().texts.back()[2], 0.5) << "376 pixels squeezed to 188";
  EXPECT_DOUBLE_EQ(Drawn().texts.back()[0], right - 215);
  EXPECT_TRUE(Drawn().sprites.empty());

  struct Case {
    double msLeft;
    double frame;
  };
  for (const Case& c : {Case{30000, 1}, Case{60001, 2}, Case{0, 0}}) {
    SCOPED_TRACE(c.msLeft);
    Target(state, v::startup_routine) = 0;
    Target(state, v::doing_gameplay) = 1;
    Target(state, v::gameplay_max_ms) = ClockMs() + c.msLeft;
    draw();
    ASSERT_EQ(Drawn().sprites.size(), 2u);
    EXPECT_EQ(Drawn().sprites[1], (std::vector<double>{velmorant::res::sprite::spr_semi, c.frame}));
    EXPECT_DOUBLE_EQ(Drawn().texts.back()[2], 1);
    EXPECT_DOUBLE_EQ(Drawn().texts.back()[0], right - 97);
  }
}

// The warm-up's name and message each stand on a cream plate with a gold
// edge, fitted to the line and drawn before its texts; play draws none.
TEST_F(MatchScreen, WarmUpTitleLinesStandOnPlatesDrawnBeforeThem) {
  static std::vector<std::string> drawn;
  static double colour = -1;
  Function_Rebind("draw_set_colour",
                  [](RValue*, CInstance*, CInstance*, int, RValue* args) { colour = RValue_ToReal(&args[0]); });
  Function_Rebind("draw_rectangle", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
    std::string line = RValue_ToReal(&args[4]) != 0 ? "edge" : colour == 0xE1F8FF ? "plate" : "fill";
    for (int i = 0; i < 4; ++i) line += " " + Value(RValue_ToReal(&args[i])).Text();
    drawn.push_back(line);
  });
  Function_Rebind("draw_text_colour", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
    drawn.push_back("name " + Value::Of(args[2]).Text());
  });
  Function_Rebind("draw_text_transformed", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
    drawn.push_back("text " + Value::Of(args[2]).Text());
  });
  // Ten pixels a letter, lines thirty high.
  Function_Rebind("string_width", [](RValue* result, CInstance*, CInstance*, int, RValue* args) {
    *result = MakeReal(10.0 * Value::Of(args[0]).Text().size());
  });
  Function_Rebind("string_height",
                  [](RValue* result, CInstance*, CInstance*, int, RValue*) { *result = MakeReal(30); });
  AddRow(kMe);
  As(self, [] { Global(g::s_gmess) = "hello there"; });
  Start(1);
  Target(state, v::startup_routine) = 0;
  Target(state, v::doing_warmup) = 1;
  auto draw = [this] {
    drawn.clear();
    As(InstanceOf(state), [] { ksc_Object_obj_game_state_Draw_0(SelfInstance(), SelfInstance()); });
    return drawn;
  };
  const double left = Builtin(bv::view_xview).Real(), top = Builtin(bv::view_yview).Real();
  const double centre = left + Builtin(bv::view_wview).Real() * 0.5;
  auto box = [](double x1, double y1, double x2, double y2) {
    std::string out;
    for (double d : {x1, y1, x2, y2}) out += " " + Value(d).Text();
    return out;
  };
  const std::string namePlate = box(centre - 30, top + 77, centre + 30, top + 113);      // "game", 40 wide
  const std::string messagePlate = box(centre - 65, top + 157, centre + 65, top + 193);  // 110 wide
  std::vector<std::string> warmUp = draw();
  auto at = [&warmUp](const std::string& line) {
    return std::find(warmUp.begin(), warmUp.end(), line) - warmUp.begin();
  };
  const auto end = static_cast<std::ptrdiff_t>(warmUp.size());
  ASSERT_LT(at("name game"), end);
  ASSERT_LT(at("text hello there"), end);
  ASSERT_LT(at("plate" + namePlate), end);
  ASSERT_LT(at("plate" + messagePlate), end);
  EXPECT_LT(at("edge" + namePlate), end);
  EXPECT_LT(at("edge" + messagePlate), end);
  EXPECT_LT(at("plate" + namePlate), at("name game"));
  EXPECT_LT(at("plate" + messagePlate), at("text hello there"));

  Target(state, v::doing_warmup) = 0;
  Target(state, v::doing_gameplay) = 1;
  for (const std::string& line : draw()) {
    EXPECT_TRUE(line.find(namePlate) == std::string::npos && line.find(messagePlate) == std::string::npos) << line;
  }
}

// The clock corner's plate is a tab framed on its left and bottom sides only:
// its top and right edges lie one pixel past the view's, so no frame line
// runs hard against the game type's caption, which stays where it always is
// (3 pixels short of the view's right edge, 2 below its top); and the plate
// reaches left past the caption.
TEST_F(MatchScreen, CornerPlateIsATabFramedOnItsInnerSidesAndHoldsTheCaption) {
  static std::vector<std::vector<double>> edges;
  static std::vector<double> caption;
  Function_Rebind("draw_rectangle", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (RValue_ToReal(&args[4]) != 0)
      edges.push_back(
          {RValue_ToReal(&args[0]), RValue_ToReal(&args[1]), RValue_ToReal(&args[2]), RValue_ToReal(&args[3])});
  });
  Function_Rebind("draw_text", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
    caption = {RValue_ToReal(&args[0]), RValue_ToReal(&args[1])};
  });
  // Ten pixels a letter.
  Function_Rebind("string_width", [](RValue* result, CInstance*, CInstance*, int, RValue* args) {
    *result = MakeReal(10.0 * Value::Of(args[0]).Text().size());
  });
  AddRow(kMe);
  Start(1);
  Target(state, v::startup_routine) = 0;
  Target(state, v::doing_gameplay) = 1;
  const double left = Builtin(bv::view_xview).Real(), top = Builtin(bv::view_yview).Real();
  const double right = left + Builtin(bv::view_wview).Real();
  for (const char* name : {"Tdm", "A game type with a long name"}) {
    SCOPED_TRACE(name);
    Target(state, v::gt_n) = name;
    Target(state, v::gt_w) = Builtin(bv::view_wview).Real() - 10.0 * std::string(name).size() - 3;
    edges.clear();
    As(InstanceOf(state), [] { ksc_Object_obj_game_state_Draw_0(SelfInstance(), SelfInstance()); });
    ASSERT_EQ(edges.size(), 1u);
    const std::vector<double>& plate = edges[0];
    EXPECT_EQ(plate[2], right);
    EXPECT_EQ(plate[1], top - 1);
    EXPECT_EQ(plate[3], top + 64);
    EXPECT_LE(plate[0], right - 1 - 222);
    ASSERT_EQ(caption.size(), 2u);
    EXPECT_EQ(caption[0], right - 10.0 * std::string(name).size() - 3);
    EXPECT_EQ(caption[1], top + 2);
    EXPECT_LT(plate[0], caption[0]);
  }
}

// The web pumps as the map controller runs them in a match with taunts:
// its step makes the requests against a stand-in of the site on 127.0.0.1
// that answers "1" to everything, its HTTP event records the replies.
class MatchWeb : public MatchFlow {
 protected:
  void SetUp() override {
    MatchFlow::SetUp();
    // The per-event object lists the program builds when the game starts:
    // the web replies reach the controller through them.
    Object_Lists_Build();
    setenv("VELMORANT_UPLOAD_USER", "tester", 1);
    setenv("VELMORANT_UPLOAD_PASSWORD", "secretwords", 1);
    setenv("VELMORANT_UPLOAD_TOKEN", "dGVzdGVyOnNlY3JldHdvcmRzCg==", 1);
    setenv("VELMORANT_UPLOAD_SCHEME", "http", 1);  // the stand-in speaks plain http
    Global(g::http_file_id) = "2015_12_15_14_5_9";
    Global(g::website) = site.base() + "/";
    Global(g::website_stripped) = site.base().substr(std::string("http://").size());
    // The site's pages, as the program's start-up sets them.
    Global(g::taunts_path) = "user_uploads/sounds/";
    Global(g::avatar_path) = "user_uploads/avatars/";
    Global(g::taunts_upload_path) = "user_uploads/tuploads.php";
    Global(g::avatar_upload_path) = "user_uploads/auploads.php";
    Global(g::web_file_check) = "user_uploads/file_exists.php";
    Global(g::host_ip) = "127.0.0.1";
    Global(g::host_port) = host.port();
    taunts = true;
  }
  void TearDown() override {
    HTTP_Shutdown();
    for (const char* name :
         {"VELMORANT_UPLOAD_USER", "VELMORANT_UPLOAD_PASSWORD", "VELMORANT_UPLOAD_TOKEN", "VELMORANT_UPLOAD_SCHEME"})
      unsetenv(name);
    MatchFlow::TearDown();
  }
  // One controller step `ms` after the last; the site's replies to what it
  // asked (the site has then seen `requests` in all) reach the HTTP event.
  void StepAndAnswer(int64_t ms, size_t requests) {
    ClockMs() += ms;
    As(InstanceOf(controller), [] { ksc_Object_obj_init_level_Step_0(SelfInstance(), SelfInstance()); });
    EXPECT_TRUE(site.Request(requests - 1)) << "request " << requests << " never came";
    for (int i = 0; i < 500 && HTTP_RunningWorkers() > 0; ++i) {
      HTTP_Poll();
      HandleAsyncEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    HTTP_Poll();
    HandleAsyncEvents();
  }
  // Whether the site was asked for this target.
  bool Asked(const std::string& target) {
    for (size_t i = 0; i < site.Count(); ++i) {
      if (site.Request(i) == target) return true;
    }
    return false;
  }
  bool Logged(const std::string& line) const {
    return std::find(out.lines.begin(), out.lines.end(), line) != out.lines.end();
  }
  Value SlotEntry(g::Global array, double computer) {
    return ListGet(Global(array)[0], Run(Get_Client_Position_From_Name, {computer}));
  }
  std::vector<Value> TauntsWanted() { return ListValues(Global(g::cl_taunts_discover)); }

  HttpStandIn site{"1"};
  UdpSink host;
};

// A client uploads its own clip until the site confirms it, and fetches the
// host's: file check, download and load, one pass each.
TEST_F(MatchWeb, ClientUploadsItsClipAndFetchesTheHostsThroughTheStep) {
  AddRow(kOther);  // the host
  AddRow(kMe);
  WriteSaveFile(folder, "player_info.ini", "[taunts]\ntaunt1=Mine\n");
  WriteSaveFile(folder, "taunt1.tnt", "own clip");
  Start(1, false);

  // Upload of slot 1, file checks of the host's clip and avatar; the own
  // clip is on disk and loaded at once.
  StepAndAnswer(0, 3);
  EXPECT_EQ(Target(controller, v::taunt_send_success).Get()[0], 1);
  EXPECT_EQ(SlotEntry(g::cl_taunt_exists, kOther), -2);
  EXPECT_EQ(SlotEntry(g::cl_taunt_loaded, kMe), 1);
  EXPECT_EQ(SlotEntry(g::cl_taunt_title, kMe), "Mine");
  EXPECT_EQ(TauntsWanted(), std::vector<Value>{kOther});

  StepAndAnswer(10001, 5);  // the two downloads
  EXPECT_TRUE(Asked("/user_uploads/sounds/5151_2015_12_15_14_5_9_5151_taunt1%2Etnt"));
  EXPECT_EQ(SlotEntry(g::cl_taunt_downloaded, kOther), 1);
  EXPECT_EQ(ReadSaveFile(folder, "5151_taunt_1.tnt"), "1");

  ClockMs() += 5000;  // the upload pump's next cycle finds slot 1 confirmed
  As(InstanceOf(controller), [] { ksc_Object_obj_init_level_Step_0(SelfInstance(), SelfInstance()); });
  EXPECT_TRUE(Logged("All taunts sent successfully!"));
  EXPECT_TRUE(Logged("taunt downloaded for client 5151, taunt no 1"));

  ClockMs() += 5001;  // the third pass loads the host's clip
  As(InstanceOf(controller), [] { ksc_Object_obj_init_level_Step_0(SelfInstance(), SelfInstance()); });
  EXPECT_EQ(SlotEntry(g::cl_taunt_loaded, kOther), 1);
  EXPECT_EQ(SlotEntry(g::cl_we_have_their_taunt, kOther), 1);
  EXPECT_TRUE(TauntsWanted().empty());
  EXPECT_TRUE(Logged("taunts download: we have taunt for client 5151, so removing from list"));
  for (const std::string& line : out.lines) EXPECT_EQ(line.find("secretwords"), std::string::npos) << line;
}

// The availability check on a client: one datagram names every player whose
// taunts are unknown; once the host has said what a player has, a player
// with none is dropped and one missing clip is downloaded.
TEST_F(MatchWeb, ClientAsksTheHostAboutUnknownPlayersThenFetchesOneClip) {
  AddRow(kOther);
  AddRow(kMe);
  AddRow(kThird);
  Start(1, false);
  StepAndAnswer(0, 4);  // the file checks of the two others' clips and avatars
  std::vector<Bytes> queries;
  for (const Bytes& d : host.Drain()) {
    if (d.size() > 2 && d[2] == 140) queries.push_back(d);
  }
  // Sender 4242, type 140, three players in list order: 5151, 4242 (this
  // copy has recorded nothing, so it stays on the list) and 6161.
  EXPECT_EQ(queries, (std::vector<Bytes>{{0x92, 0x10, 140, 3, 0x1F, 0x14, 0x92, 0x10, 0x11, 0x18}}));

  // The host's answer: 5151 and this copy have no taunts, 6161 has slot 1.
  for (int s = 0; s < 3; ++s) {
    ListSet(Global(g::cl_has_taunt)[s], Run(Get_Client_Position_From_Name, {kOther}), 0);
    ListSet(Global(g::cl_has_taunt)[s], Run(Get_Client_Position_From_Name, {kMe}), 0);
    ListSet(Global(g::cl_has_taunt)[s], Run(Get_Client_Position_From_Name, {kThird}), s == 0 ? 1 : 0);
  }
  // The pump's own passes are held back so that only the check asks.
  Target(controller, v::taunts_check_time) = ClockMs() + 100000;
  const size_t before = site.Count();
  StepAndAnswer(10001, before + 3);  // with the avatar pump's two downloads
  EXPECT_TRUE(Asked("/user_uploads/sounds/5151_2015_12_15_14_5_9_6161_taunt1%2Etnt"));
  EXPECT_TRUE(host.Drain().empty()) << "nobody is unknown any more";
  EXPECT_EQ(TauntsWanted(), std::vector<Value>{kThird});
  EXPECT_EQ(SlotEntry(g::cl_taunt_downloaded, kThird), 1) << "the pump loads it at its next pass";
  EXPECT_EQ(ReadSaveFile(folder, "6161_taunt_1.tnt"), "1");
}

// The host knows every player's taunts: it never asks, and the check's timer
// stays where the set-up put it.
TEST_F(MatchWeb, HostNeverRunsTheAvailabilityCheck) {
  AddRow(kMe);
  AddRow(kOther, 0, host.port());
  Start(1, true);
  As(InstanceOf(controller), [] { ksc_Object_obj_init_level_Step_0(SelfInstance(), SelfInstance()); });
  EXPECT_EQ(Target(controller, v::taunts_query_time).Get(), 0);
  for (const Bytes& d : host.Drain()) EXPECT_FALSE(d.size() > 2 && d[2] == 140);
}

}  // namespace
