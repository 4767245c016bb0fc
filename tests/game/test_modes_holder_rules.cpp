// The holder games through the rule handler's Step: who gets the turkey or
// the bauble, who scores, when a turn or a carrying ends, what the centre
// text says and which reliable messages the host queues for its clients.
#include <string>
#include <vector>

#include "game/common/resources.h"
#include "game/match/scripts.h"
#include "game/modes/scripts.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"
#include "hud_fixture.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

constexpr double kHost = 11111, kElf = 22222, kHolly = 33333, kIvy = 44444;

class HolderRules : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    Run(Client_Lists);
    As(self, [] {
      SetBuiltin(bv::room_width, 2048);
      SetBuiltin(bv::room_height, 1024);
      Global(g::iamserver) = 1;
      Global(g::computer_name) = kHost;  // the host has no player on this map
      Global(g::last_packet_number) = 0;
      Global(g::packet_max_number) = 20000;
    });
    controller = InstanceOf(BareController());
    As(controller, [] { Important_Init({}); });
    RegisterAt(kHost, "Host");
  }

  // A registry row on this machine's address.
  void RegisterAt(double computer, const char* name) {
    Run(Add_Client_To_List, {computer, "127.0.0.1", 27921, name, 40, 0, 0, 0, 0, 0, 0, 3, 0});
  }

  // A living player past its cooling-off time, listed in the registry.
  CInstance* Player(double computer, const char* name, double x) {
    CInstance* p = InstanceOf(InstanceCreate(x, 500, obj::obj_player));
    As(p, [&] {
      Self(v::my_id) = computer;
      Self(v::display_name) = name;
      Self(v::iamdead) = 0;
      Self(v::time_arrived) = static_cast<double>(ClockMs() - 6000);
      Self(v::body_x) = x;
      Self(v::body_y) = 500;
      Self(v::player_side) = 30;
      Self(v::player_ceil) = 110;
      Self(v::player_floor) = 88;
    });
    RegisterAt(computer, name);
    As(self, [&] { ListSet(Global(g::cl_instance), ListFind(Global(g::cl_comp_name), computer), Id(p)); });
    return p;
  }

  // The rule handler of a host (or a client) copy, its rules initialised on
  // the first Step.
  CInstance* Handler(int type, bool host = true) {
    As(self, [&] { Global(g::iamserver) = host ? 1 : 0; });
    handler = InstanceOf(InstanceCreate(0, 0, obj::obj_game_type_handler));
    As(handler, [&] {
      Self(v::game_type) = type;
      Self(v::send_client_state) = 0;
      Self(v::game_type_init) = 1;
    });
    return handler;
  }
  void Step() { ksc_Object_obj_game_type_handler_Step_0(handler, handler); }
  void StepAt(int64_t ms) {
    ClockMs() = ms;
    Step();
  }

  static Value Id(CInstance* i) {
    detail::Scope scope(i, i);
    return Builtin(bv::id);
  }
  static Value Var(CInstance* i, v::Instance var) { return Of(i, var).Get(); }
  Value H(v::Instance var) { return Var(handler, var); }
  std::string Text() { return H(v::text).Text(); }
  void Kill(CInstance* p) {
    As(p, [] { Self(v::iamdead) = 1; });
  }
  void MoveTo(CInstance* p, double x) {
    As(p, [&] {
      SetBuiltin(bv::x, x);
      Self(v::body_x) = x;
    });
  }

  // The reliable messages queued since the last call, one per broadcast
  // (its copies for each client share one packet number), as
  // "type(field,field,...)".
  std::vector<std::string> Queued() {
    std::vector<std::string> out;
    As(controller, [&] {
      const Value ids = Self(v::imp_message_id), pairs = Self(v::imp_values_array);
      Value last;
      for (int32_t i = 0; i < ListSize(ids); ++i) {
        if (!last.IsUndefined() && ListGet(ids, i) == last) continue;
        last = ListGet(ids, i);
        const Value a = ListGet(pairs, i);
        std::string text = a[0].Text() + "(";
        for (int32_t j = 2; j < a.Length(); j += 2) text += (j > 2 ? "," : "") + a[j].Text();
        out.push_back(text + ")");
      }
      for (v::Instance list :
           {v::imp_message_id, v::imp_time_last_sent, v::imp_time_wait, v::imp_time_try, v::imp_time_max_tries,
            v::imp_comp_name, v::imp_values_num, v::imp_values_array, v::imp_confirmed}) {
        ListClear(Self(list));
      }
    });
    return out;
  }
  Value Wins(double computer) { return Run(Get_Wins_From_Comp_Name, {computer}); }

  CInstance* controller = nullptr;
  CInstance* handler = nullptr;
};

// Turkey: the first holder no sooner than 3000 ms after the rules start; a
// holder alive at the end of its 20-second turn wins once, told to all; the
// next holder is never the same player twice in a row.
TEST_F(HolderRules, TurkeyTurnsAlternateAndASurvivorWins) {
  CInstance* elf = Player(kElf, "Elf", 500);
  CInstance* holly = Player(kHolly, "Holly", 1500);
  Handler(4);
  const int64_t start = ClockMs();
  Step();
  EXPECT_EQ(H(v::game_type_choose_victim), Value(1));
  StepAt(start + 3000);
  EXPECT_EQ(H(v::victim), Value(-1)) << "still catching up";
  EXPECT_TRUE(Queued().empty());

  StepAt(start + 3001);
  const Value first = H(v::victim);
  ASSERT_TRUE(first == Id(elf) || first == Id(holly));
  CInstance* holder = first == Id(elf) ? elf : holly;
  const double holderId = Var(holder, v::my_id).Real();
  const std::string name = holder == elf ? "Elf" : "Holly";
  EXPECT_EQ(Queued(), (std::vector<std::string>{"70(4," + std::to_string(static_cast<int>(holderId)) + ",0)"}));
  EXPECT_EQ(Text(), name + " HAS THE TURKEY");
  EXPECT_EQ(Var(holder, v::has_turkey), Value(1));
  EXPECT_EQ(H(v::game_type_in_progress), Value(1));

  for (int turn = 0; turn < 4; ++turn) {
    SCOPED_TRACE(turn);
    const Value before = H(v::victim);
    CInstance* current = before == Id(elf) ? elf : holly;
    const double id = Var(current, v::my_id).Real();
    const Value wins = Wins(id);
    StepAt(ClockMs() + 19999);
    EXPECT_EQ(Wins(id), wins) << "the turn is not over";
    StepAt(ClockMs() + 1);
    EXPECT_EQ(Wins(id), wins + 1);
    EXPECT_EQ(H(v::game_type_choose_victim), Value(1));
    Step();
    EXPECT_NE(H(v::victim), before) << "the same holder twice in a row";
    Queued();
  }
}

// Turkey: a dead holder ends the turn without a win; with one eligible player
// the host sends 71 once and waits, then chooses as soon as two are there.
TEST_F(HolderRules, TurkeyWaitsForTwoPlayersAndADeadHolderWinsNothing) {
  CInstance* elf = Player(kElf, "Elf", 500);
  CInstance* holly = Player(kHolly, "Holly", 1500);
  As(holly, [] { Self(v::time_arrived) = static_cast<double>(ClockMs()); });  // just arrived
  Handler(4);
  const int64_t start = ClockMs();
  Step();
  StepAt(start + 3001);
  EXPECT_EQ(Queued(), (std::vector<std::string>{"71(4)"}));
  EXPECT_EQ(Text(), "Waiting..");
  StepAt(start + 4000);
  EXPECT_TRUE(Queued().empty()) << "71 goes once";
  EXPECT_EQ(H(v::victim), Value(-1));

  StepAt(start + 5001);  // Holly's cooling-off is over
  ASSERT_NE(H(v::victim), Value(-1));
  EXPECT_EQ(Queued().size(), 1u);
  CInstance* holder = H(v::victim) == Id(elf) ? elf : holly;
  const double id = Var(holder, v::my_id).Real();
  Kill(holder);
  Step();
  EXPECT_EQ(Wins(id), Value(0));
  EXPECT_EQ(H(v::game_type_choose_victim), Value(1));
  Step();
  EXPECT_EQ(Queued(), (std::vector<std::string>{"71(4)"})) << "the other player is alone now";
}

// Turkey: a kill of the holder wins the killer a round, whoever he is, and
// the dead holder nothing; a kill of anyone else, or by the holder, wins no
// round, and outside the turkey game no kill does.
TEST_F(HolderRules, TurkeyHoldersKillerWinsTheRound) {
  Player(kElf, "Elf", 500);
  Player(kHolly, "Holly", 1500);
  Player(kIvy, "Ivy", 1900);
  As(controller, [] { Self(v::game_type) = 4; });
  Handler(4);
  const int64_t start = ClockMs();
  Step();
  StepAt(start + 3001);
  const double holder = H(v::victim_id).Real();
  ASSERT_TRUE(holder == kElf || holder == kHolly || holder == kIvy);
  std::vector<double> others;
  for (double p : {kElf, kHolly, kIvy})
    if (p != holder) others.push_back(p);
  const double killer = others[0], bystander = others[1];
  const auto kill = [&](double by, double victim) { Run(Handle_Other_Game_Scores_From_Death, {by, victim}); };

  kill(killer, bystander);
  kill(holder, killer);
  EXPECT_EQ(Wins(killer), Value(0)) << "only the holder's death wins a round";
  EXPECT_EQ(Wins(holder), Value(0));
  kill(killer, holder);
  EXPECT_EQ(Wins(killer), Value(1));
  EXPECT_EQ(Wins(holder), Value(0)) << "the dead holder wins nothing";
  EXPECT_EQ(Wins(bystander), Value(0));
  kill(bystander, holder);
  EXPECT_EQ(Wins(bystander), Value(1)) << "any player who kills the holder";

  As(controller, [] { Self(v::game_type) = 1; });
  kill(killer, holder);
  EXPECT_EQ(Wins(killer), Value(1)) << "no round outside the turkey game";
}

// Bauble: the carrier is the living player nearest to where the bauble lies;
// a touch passes it (the passer wins) with the time left, the pass test runs
// every 200 ms, and the new carrier cannot pass it back for 3000 ms.
TEST_F(HolderRules, BaubleGoesToTheNearestAndPassesOnATouch) {
  CInstance* elf = Player(kElf, "Elf", 500);
  CInstance* holly = Player(kHolly, "Holly", 1100);  // nearest to the room's centre
  Player(kIvy, "Ivy", 1900);
  Handler(5);
  const int64_t start = ClockMs();
  Step();
  StepAt(start + 3001);
  EXPECT_EQ(H(v::victim), Id(holly));
  EXPECT_EQ(Queued(), (std::vector<std::string>{"70(5,33333,30,0)"}));
  EXPECT_EQ(Text(), "Holly HAS THE BAUBLE");
  EXPECT_EQ(Var(holly, v::bauble_time), Value(30));
  EXPECT_EQ(Var(holly, v::has_bauble), Value(1));

  // Elf's box meets Holly's at its edge: a touch.
  MoveTo(elf, 1100 - 60);
  const auto passedAfter = [&](double passer) {
    const Value wins = Wins(passer);
    const int64_t from = ClockMs();
    while (Wins(passer) == wins && ClockMs() - from < 10000) StepAt(ClockMs() + 100);
    return ClockMs() - from;
  };
  const int64_t first = passedAfter(kHolly);
  EXPECT_GE(first, 3000);
  EXPECT_LT(first, 3200);
  EXPECT_EQ(Wins(kHolly), Value(1));
  EXPECT_EQ(H(v::game_type_choose_victim), Value(1));
  Step();
  EXPECT_EQ(H(v::victim), Id(elf));
  EXPECT_EQ(Queued(), (std::vector<std::string>{"70(5,22222,27,0)"})) << "the time left goes with it";
  EXPECT_EQ(Var(holly, v::has_bauble), Value(0));
  const int64_t back = passedAfter(kElf);
  EXPECT_GE(back, 3000);
  EXPECT_LT(back, 3200);
}

// Bauble: a carrier who dies drops it where he fell, with at least 5 seconds
// for the next carrier; at zero the carrier blows up 1000 ms after the last
// frame that had time left, reported with 84 and counted as his death, and a
// fresh bauble goes to the living player nearest the blast.
TEST_F(HolderRules, BaubleDropsOnDeathAndExplodesAtZero) {
  CInstance* elf = Player(kElf, "Elf", 1000);
  CInstance* holly = Player(kHolly, "Holly", 1300);
  CInstance* ivy = Player(kIvy, "Ivy", 1900);
  Handler(5);
  const int64_t start = ClockMs();
  Step();
  StepAt(start + 3001);
  ASSERT_EQ(H(v::victim), Id(elf));
  Queued();

  struct Drop {
    const char* what;
    CInstance* carrier;
    int64_t heldMs;
    double fellAt;
    const char* next;
  } drops[] = {
      {"Elf killed with 12 s left near Holly", elf, 18000, 1350, "70(5,33333,12,0)"},
      {"Holly killed with 2 s left near Elf", holly, 10000, 950, "70(5,22222,5,3)"},
  };
  for (const Drop& d : drops) {
    SCOPED_TRACE(d.what);
    ASSERT_EQ(H(v::victim), Id(d.carrier));
    const double home = Var(d.carrier, v::body_x).Real();
    StepAt(ClockMs() + d.heldMs);
    Kill(d.carrier);
    MoveTo(d.carrier, d.fellAt);
    Step();
    EXPECT_EQ(H(v::victim), Value(-1));
    StepAt(ClockMs() + 999);
    EXPECT_TRUE(Queued().empty()) << "the next choice waits 1000 ms";
    StepAt(ClockMs() + 1);
    EXPECT_EQ(Queued(), (std::vector<std::string>{d.next}));
    As(d.carrier, [] { Self(v::iamdead) = 0; });
    MoveTo(d.carrier, home);
  }

  // Elf holds it to zero; nobody touches him.
  const int64_t given = ClockMs();
  StepAt(given + 4999);
  EXPECT_EQ(H(v::bauble_time_remaining), Value(1));
  StepAt(given + 5000);
  EXPECT_EQ(H(v::bauble_time_remaining), Value(0));
  StepAt(given + 5999);
  EXPECT_TRUE(Queued().empty()) << "zero shows for a second before the blast";
  StepAt(given + 6000);
  EXPECT_EQ(Queued(), (std::vector<std::string>{"84(22222,69)"}));
  EXPECT_EQ(Var(elf, v::life), Value(0));
  EXPECT_EQ(Var(elf, v::iamdead), Value(1));
  EXPECT_EQ(Wins(kElf), Value(0)) << "the blast wins nobody anything";
  As(self, [] { EXPECT_EQ(ListGet(Global(g::cl_deaths), ListFind(Global(g::cl_comp_name), kElf)), Value(1)); });
  EXPECT_EQ(H(v::bauble_time_remaining), Value(30));
  MoveTo(ivy, 1200);  // now nearest the blast at x 1000
  StepAt(ClockMs() + 1000);
  EXPECT_EQ(Queued(), (std::vector<std::string>{"70(5,44444,30,0)"}));
}

// The rule start of each game type on the host: the tree and pie games put
// their props back and never choose a holder (their scores come from the
// props); only the turkey and bauble games choose one, and the ball game
// plays at once. The end of a match clears every holder.
TEST_F(HolderRules, RuleStartOfEachTypeAndTheResetAtTheEnd) {
  CInstance* elf = Player(kElf, "Elf", 500);
  Player(kHolly, "Holly", 1500);
  CInstance* tree = g_WorldGame.room->AddInstance(0, 0, obj::obj_flag);
  CInstance* pie = g_WorldGame.room->AddInstance(0, 0, obj::obj_mince_pie);
  const auto carried = [&] {
    As(tree, [&] {
      Self(v::claimed) = Id(elf);
      Self(v::xpos) = 900;
      Self(v::xpos_home) = 416;
      Self(v::ypos) = Self(v::ypos_home) = 640;
    });
    As(pie, [&] {
      Self(v::claimed) = Id(elf);
      Self(v::xpos) = 900;
      Self(v::x_start) = 1056;
      Self(v::ypos) = Self(v::y_start) = 832;
    });
    As(elf, [] { Self(v::has_tree) = Self(v::has_pie) = 1; });
  };
  struct Case {
    int type;
    bool treeHome, pieHome, choosesHolder, playsAtOnce;
  } cases[] = {
      {1, false, false, false, false}, {2, false, false, false, false}, {3, true, false, false, false},
      {4, false, false, true, false},  {5, false, false, true, false},  {6, false, true, false, false},
      {7, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    carried();
    Handler(c.type);
    const int64_t start = ClockMs();
    Step();
    EXPECT_EQ(Var(tree, v::xpos), Value(c.treeHome ? 416 : 900));
    EXPECT_EQ(Var(tree, v::claimed), c.treeHome ? Value(-1) : Id(elf));
    EXPECT_EQ(Var(pie, v::xpos), Value(c.pieHome ? 1056 : 900));
    EXPECT_EQ(Var(pie, v::claimed), c.pieHome ? Value(-1) : Id(elf));
    EXPECT_EQ(H(v::game_type_in_progress), Value(c.playsAtOnce ? 1 : 0));
    StepAt(start + 3001);
    EXPECT_EQ(H(v::victim) != -1, c.choosesHolder);
    EXPECT_EQ(Queued().size(), c.choosesHolder ? 1u : 0u);
    EXPECT_EQ(H(v::game_type_choose_victim), Value(c.choosesHolder || c.playsAtOnce ? 0 : 1));

    As(handler, [] { Self(v::game_type_end) = 1; });
    Step();
    EXPECT_EQ(H(v::victim), Value(-1));
    EXPECT_EQ(H(v::game_type_in_progress), Value(0));
    EXPECT_EQ(H(v::game_type_choose_victim), Value(0));
    EXPECT_EQ(Var(elf, v::has_turkey), Value(0));
    EXPECT_EQ(Var(elf, v::has_bauble), Value(0));
    EXPECT_EQ(Var(tree, v::claimed), Value(-1)) << "the trees go home at every end";
    As(handler, [] { InstanceDestroy(); });
  }
}

// On a client the countdown follows the host's 70, and only the carrier's own
// copy pips, once for each of the last eleven seconds.
TEST_F(HolderRules, ClientCountsDownAndOnlyTheCarrierHearsThePips) {
  Player(kElf, "Elf", 500);
  CInstance* holly = Player(kHolly, "Holly", 1500);
  As(self, [] { Global(g::computer_name) = kHolly; });
  Handler(5, false);
  As(handler, [&] { Self(v::iplayer) = Id(holly); });
  Step();
  const auto carry = [&](double computer, CInstance* carrier) {
    As(handler, [&] {
      Self(v::victim) = Id(carrier);
      Self(v::victim_id) = computer;
      Self(v::bauble_time_remaining_ms) = static_cast<double>(ClockMs() + 12000);
      Self(v::game_type_in_progress) = 1;
    });
  };
  const auto pips = [] {
    std::vector<double> out;
    for (const auto& s : Recorded().sounds) out.push_back(s[1]);
    Recorded().sounds.clear();
    return out;
  };
  carry(kHolly, holly);
  for (int ms = 0; ms <= 13000; ms += 250) StepAt(ClockMs() + 250);
  EXPECT_EQ(pips(), (std::vector<double>{snd::snd_pip1, snd::snd_pip2, snd::snd_pip3, snd::snd_pip4, snd::snd_pip5,
                                         snd::snd_pip6, snd::snd_pip7, snd::snd_pip8, snd::snd_pip9, snd::snd_pip10,
                                         snd::snd_pip0}));
  EXPECT_EQ(Var(holly, v::iamdead), Value(0)) << "a client never blows the carrier up";
  EXPECT_TRUE(Queued().empty());

  CInstance* elf = InstanceOf(Run(Get_Instance_From_Comp_Name, {kElf}));
  carry(kElf, elf);
  for (int ms = 0; ms <= 13000; ms += 250) StepAt(ClockMs() + 250);
  EXPECT_TRUE(pips().empty());
}

}  // namespace
}  // namespace gametest
