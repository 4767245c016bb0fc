// The map controller's stages that carry the match between the copies: the
// host's per-step packets (player states with their shots, ragdolls), the
// local player's report, the leave stage and the respawn scripts.
#include "game/collision/scripts.h"
#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/host_messages/scripts.h"
#include "game/match/scripts.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"
#include "net_fixture.h"
#include "game/player/scripts.h"
#include "runner/net/socket_table.h"
#include "runner/world/object.h"
#include "runner/world/world_lifetime.h"

#include <algorithm>
#include <map>

namespace gametest {
namespace {

constexpr int kHost = 54321;
constexpr int kA = 11111;

uint16_t U16At(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// The records of a state packet by computer number, each as its bytes.
std::map<int, Bytes> Records(const Bytes& packet) {
  std::map<int, Bytes> out;
  size_t at = 8;
  for (int i = 0; i < packet[7]; ++i) {
    const size_t start = at;
    const bool position = packet[at + 2] == 1;
    at += 3 + (position ? 4 : 0) + 6;
    if (position) {
      const bool shot = packet[at + 1] == 1;
      at += 2;
      if (shot) at += packet[at] == 1 ? 1 : 8;
    }
    out[U16At(packet, start)] = Bytes(packet.begin() + static_cast<long>(start),
                                      packet.begin() + static_cast<long>(at));
  }
  EXPECT_EQ(at, packet.size()) << "records fill the packet";
  return out;
}

class StreamTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Global(g::computer_name) = kHost;
    Global(g::iamserver) = 1;
    Run(Client_Lists);
    Run(Add_Client_To_List, {kHost, "127.0.0.1", host.port(), "host", 40, 0, 0, 0, 0, 0, 0, 3, 0});
    Run(Add_Client_To_List, {kA, "127.0.0.1", a.port(), "a", 40, 0, 0, 0, 0, 0, 0, 3, 0});
    controller = g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level);
    As(controller, [] {
      // What the set-up makes and the controller's tear-down frees; leaving
      // returns to the lobby, which keeps the registry.
      Important_Init({});
      Hole_Punch_Create({});
      Lobby_Game_Join_Informed_Init({});
      Game_Arrays({});
      Self(v::return_to_lobby) = 1;
      Send_Pings_To_All_Setup({});
      Self(v::iserver) = 1;
      Self(v::iudp) = Global(g::udp_socket);
      Self(v::icomputer) = kHost;
      Self(v::icl_comp_name) = Global(g::cl_comp_name);
      Self(v::position_buff) = Call(bi::buffer_create, 16, 1, 1);
      Self(v::fire_buff) = Call(bi::buffer_create, 16, 1, 1);
      Self(v::play_sound) = 0;
      Self(v::respawn_points) = 1;
      Self(v::respawn_point_x).Set(0, 320);
      Self(v::respawn_point_y).Set(0, 240);
      Self(v::game_type) = 1;
      Self(v::game_rockets) = 0;
      Self(v::server_ammo_id) = 1;
    });
    As(controller, [] { InstanceCreate(0, 0, obj::obj_global_ammo); });
  }
  // A player of the running game, initialised as its first step leaves it.
  Value Player(int computer, double x, double y) {
    Value player = Run(Create_Network_Player, {computer, x, y});
    Target(player, v::player_initialized) = 1;
    Target(player, v::iamdead) = 0;
    Target(player, v::angle_of_line) = 37.25;
    Target(player, v::player_sprite_facing) = -1;
    return player;
  }
  void Step() {
    As(controller, [] { HostStepPackets(); });
  }
  // The next state packet the client receives (pings and others skipped).
  std::optional<Bytes> NextOfType(int type) {
    while (auto d = a.Receive(200)) {
      if ((*d)[6] == type) return d;
    }
    return std::nullopt;
  }
  int32_t Pending() { return ListSize(Of(controller, v::imp_message_id)); }

  UdpSink host, a;
  CInstance* controller = nullptr;
};

// ---- the player state packet ----

TEST_F(StreamTest, StatePacketCarriesEveryDuePlayerOnceAndTheHostsOwnInEveryStep) {
  Value own = Player(kHost, 100.7, 200.2);
  Value remote = Player(kA, 300, 400);
  With(own, [] {
    Self(v::last_x) = Builtin(bv::x);
    Self(v::last_y) = Builtin(bv::y);
    Self(v::player_sprite_on) = 3;
  });
  // The host's standing player: 9 bytes without a position. The remote
  // player is due once from its creation, short until it reports in full.
  Step();
  auto first = NextOfType(137);
  ASSERT_TRUE(first);
  EXPECT_EQ(U16At(*first, 2), kA) << "recipient patched in";
  std::map<int, Bytes> records = Records(*first);
  // own: number, no position, facing 0, sprite 3, weapon 0, 37 and 25, alive
  EXPECT_EQ(records[kHost], (Bytes{kHost & 0xFF, kHost >> 8, 0, 0, 3, 0, 37, 25, 0}));
  EXPECT_EQ(records[kA].size(), 9u);

  // Next step: the remote player sent nothing, so only the host's player,
  // which has moved one pixel: 15 bytes with the floored position.
  With(own, [] { SetBuiltin(bv::x, 101.9); });
  Step();
  auto second = NextOfType(137);
  ASSERT_TRUE(second);
  records = Records(*second);
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[kHost].size(), 15u);
  EXPECT_EQ(U16At(records[kHost], 3), 101);
  EXPECT_EQ(U16At(records[kHost], 5), 200);

  // A full report puts the remote player back in, with its position.
  Target(remote, v::position_updated) = 1;
  Target(remote, v::position_minimal) = 0;
  Step();
  auto third = NextOfType(137);
  ASSERT_TRUE(third);
  records = Records(*third);
  ASSERT_EQ(records[kA].size(), 15u);
  EXPECT_EQ(U16At(records[kA], 3), 300);
  // Each step numbers its six packets, sent or not: the state, the four
  // empty batches and the ragdolls.
  EXPECT_EQ(U16At(*second, 4) - U16At(*first, 4), 6);
}

TEST_F(StreamTest, AngleSplitsIntoWholeDegreesAndHundredths) {
  Value own = Player(kHost, 10, 10);
  struct Case {
    double angle;
    int whole, hundredths;
  } cases[] = {{37.25, 37, 25}, {-37.25, -37, -25}, {-37.256, -37, -26}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    Target(own, v::angle_of_line) = c.angle;
    Step();
    auto packet = NextOfType(137);
    ASSERT_TRUE(packet);
    EXPECT_EQ(static_cast<int8_t>((*packet)[14]), c.whole);
    EXPECT_EQ(static_cast<int8_t>((*packet)[15]), c.hundredths);
  }
}

TEST_F(StreamTest, AWaitingShotTravelsAfterAFullRecordAndIsMadeOnce) {
  Value own = Player(kHost, 50, 60);
  Value remote = Player(kA, 300, 400);
  Step();
  ASSERT_TRUE(NextOfType(137));
  // The remote player's last report was minimal and it was not due, but its
  // crossbow shot waits: a full record with the shot flag, then the shot.
  Target(remote, v::position_minimal) = 1;
  As(InstanceOf(remote), [] {
    Self(v::pweap_on) = 4;
    Self(v::do_fire) = 1;
    Self(v::do_fire_weapon) = 4;
    Self(v::do_fire_ammo) = 3;
    Self(v::do_fire_temp_id) = 9;
    Self(v::do_fire_fx) = 310;
    Self(v::do_fire_fy) = 390;
    Self(v::do_fire_facing) = 0;
    Self(v::do_fire_angle) = 10;
    Self(v::do_fire_pang_orig1) = 10;
    Self(v::do_fire_pang_orig2) = 0;
  });
  const int32_t rowsBefore = ListSize(Target(obj::obj_global_ammo, v::am_id).Get());
  Step();
  auto packet = NextOfType(137);
  ASSERT_TRUE(packet);
  const Bytes record = Records(*packet)[kA];
  ASSERT_EQ(record.size(), 15u + 8);
  EXPECT_EQ(record[2], 1) << "full record";
  EXPECT_EQ(record[9], 4) << "the shot's weapon";
  EXPECT_EQ(record[14], 1) << "shot flag";
  // hit-scan 0, id, x 310, y 390, rounds 2 (one spent), temporary id 9
  EXPECT_EQ(record[15], 0);
  EXPECT_EQ(U16At(record, 17), 310);
  EXPECT_EQ(U16At(record, 19), 390);
  EXPECT_EQ(record[21], 2);
  EXPECT_EQ(record[22], 9);
  EXPECT_EQ(Target(remote, v::do_fire).Get(), Value(0));
  EXPECT_EQ(Target(remote, v::weapon_available_rounds).Get()[4], Value(2)) << "mirrored for a client's crossbow";
  EXPECT_EQ(ListSize(Target(obj::obj_global_ammo, v::am_id).Get()), rowsBefore + 1);
  Step();
  auto next = NextOfType(137);
  ASSERT_TRUE(next);
  EXPECT_EQ((*next)[7], 1) << "made once; the remote player is not due again";
}

TEST_F(StreamTest, NoClientNoSendAndMatchOverStopsStatesAndDropsShotsOnce) {
  Value own = Player(kHost, 50, 60);
  Run(List_Remove_Client_From_Comp_Name, {kA});
  Step();
  EXPECT_FALSE(a.Receive(100));

  Run(Add_Client_To_List, {kA, "127.0.0.1", a.port(), "a", 40, 0, 0, 0, 0, 0, 0, 3, 0});
  int32_t state = g_WorldGame.room->AddInstance(0, 0, obj::obj_game_state)->id;
  Target(state, v::end_of_game) = 1;
  Target(own, v::do_fire) = 1;
  As(controller, [] { Self(v::end_do_cleanup) = 1; });
  Step();
  EXPECT_EQ(Target(own, v::do_fire).Get(), Value(0)) << "the waiting shot is dropped";
  EXPECT_FALSE(NextOfType(137));
  Target(own, v::do_fire) = 1;
  Step();
  EXPECT_EQ(Target(own, v::do_fire).Get(), Value(1)) << "only when the match has just ended";
}

TEST_F(StreamTest, RagdollPacketCarriesCopiesWithADeathIdAndMarksObliteratedOnes) {
  auto mimic = [](int computer, int deathId, bool gone) {
    int32_t m = g_WorldGame.room->AddInstance(0, 0, obj::obj_physics_mimic)->id;
    Target(m, v::my_id) = computer;
    Target(m, v::death_id) = deathId;
    Target(m, v::obliterate) = gone ? 1 : 0;
    Target(m, v::body_x) = 100.6;
    Target(m, v::body_y) = 200;
    for (v::Instance angle : {v::body_angle, v::head_angle, v::arm1_angle, v::arm2_angle, v::arm3_angle, v::arm4_angle,
                              v::leg1_angle, v::leg2_angle, v::leg3_angle, v::leg4_angle}) {
      Target(m, angle) = 179;
    }
    Target(m, v::hat_angle) = -181;
    return m;
  };
  mimic(kA, -1, false);
  int32_t whole = mimic(kA, 3, false);
  Step();
  auto packet = NextOfType(144);
  ASSERT_TRUE(packet);
  EXPECT_EQ((*packet)[7], 1) << "count patched from 2 to 1";
  ASSERT_EQ(packet->size(), 8u + 19);
  EXPECT_EQ((*packet)[10], 3);
  EXPECT_EQ(U16At(*packet, 12), 100) << "body position truncated";
  EXPECT_EQ(static_cast<int8_t>((*packet)[16]), 90) << "179 halves to 89.5, sent as the even 90";
  EXPECT_EQ(static_cast<int8_t>((*packet)[26]), -90);
  Target(whole, v::obliterate) = 1;
  Step();
  packet = NextOfType(144);
  ASSERT_TRUE(packet);
  EXPECT_EQ(packet->size(), 8u + 8);
  EXPECT_EQ(Target(whole, v::done_obliterate).Get(), Value(1));
}

// ---- the local player's report ----

class ReportTest : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    // This copy is a client now; its host listens on `host`.
    Global(g::computer_name) = kA;
    Global(g::iamserver) = 0;
    Global(g::host_ip) = "127.0.0.1";
    Global(g::host_port) = host.port();
    As(controller, [] {
      Self(v::iserver) = 0;
      Self(v::host_left) = 0;
      Self(v::icomputer) = kA;
      Important_Message_ID_Client_Side_Setup({});
    });
    player = Player(kA, 300, 400);
    As(controller, [&] { Self(v::local_player) = player; });
    With(player, [] {
      Self(v::last_x) = Builtin(bv::x);
      Self(v::last_y) = Builtin(bv::y);
      Self(v::angle_of_line) = -45.5;
      Self(v::player_sprite_on) = 2;
    });
  }
  std::optional<Bytes> Report() {
    As(controller, [] { LocalPlayerReport(); });
    return host.Receive(100);
  }
  Value player;
};

TEST_F(ReportTest, StandingStillSendsTheShortStateElseTheFullOne) {
  auto still = Report();
  ASSERT_TRUE(still);
  // sender, 63, facing 0, sprite 2, weapon 0, -45 and -50, alive
  EXPECT_EQ(*still, (Bytes{kA & 0xFF, kA >> 8, 63, 0, 2, 0, 0xD3, 0xCE, 0}));
  With(player, [] { SetBuiltin(bv::x, 301); });
  auto moved = Report();
  ASSERT_TRUE(moved);
  EXPECT_EQ((*moved)[2], 36);
  EXPECT_EQ(U16At(*moved, 3), 301);
  With(player, [] { SetBuiltin(bv::x, 300); });
  Target(player, v::do_fire) = 1;
  Target(player, v::do_fire_ammo_type) = 1;
  Target(player, v::do_fire_weapon) = 1;
  auto firing = Report();
  ASSERT_TRUE(firing);
  EXPECT_EQ((*firing)[2], 36) << "a waiting shot goes in the full state";
  EXPECT_EQ(Target(player, v::do_fire).Get(), Value(0));
}

TEST_F(ReportTest, NothingIsSentForADeadPlayerOrAfterTheHostLeft) {
  Target(player, v::iamdead) = 1;
  EXPECT_FALSE(Report());
  Target(player, v::iamdead) = 0;
  As(controller, [] { Self(v::host_left) = 1; });
  EXPECT_FALSE(Report());
  As(controller, [] {
    Self(v::host_left) = 0;
    Self(v::local_player) = -4;
  });
  EXPECT_FALSE(Report());
}

// ---- the leave stage ----

TEST_F(StreamTest, LeaveFlagsShowEachDialogOnceAndAMapChangeSweepsTheRoom) {
  As(controller, [] {
    Self(v::kicked) = 0.2;
    Self(v::host_left) = 1;
    LeaveStage();
    LeaveStage();
  });
  EXPECT_EQ(Call(bi::instance_number, obj::obj_kicked), Value(1));
  EXPECT_EQ(Target(obj::obj_kicked, v::reason).Get(), Value(0.2));
  EXPECT_EQ(Call(bi::instance_number, obj::obj_host_left), Value(1));
  EXPECT_EQ(Target(obj::obj_host_left, v::parent).Get(), Value(controller->id));

  CInstance* console = MakeConsole();
  Player(kA, 1, 1);
  As(controller, [] {
    Self(v::map_change_init) = 1;
    Self(v::map_change_map) = 2;
    Self(v::map_change_type) = 4;
    LeaveStage();
  });
  EXPECT_EQ(Global(g::s_gmaps).Get(), Value(2));
  EXPECT_EQ(Global(g::s_gtype).Get(), Value(4));
  EXPECT_FALSE(InstanceExists(obj::obj_player));
  EXPECT_FALSE(InstanceExists(obj::obj_kicked));
  EXPECT_FALSE(InstanceExists(controller->id));
  EXPECT_TRUE(InstanceExists(console->id));
}

TEST_F(StreamTest, TearDownShowsNoDialog) {
  As(controller, [] {
    Self(v::kill) = 1;
    Self(v::host_left) = 1;
    LeaveStage();
  });
  EXPECT_FALSE(InstanceExists(obj::obj_host_left));
  EXPECT_FALSE(InstanceExists(controller->id));
}

// ---- respawn ----

TEST_F(StreamTest, RespawnBringsTheLocalPlayerBackAndAnnouncesIt) {
  Value own = Player(kHost, 10, 10);
  Value other = Player(kA, 20, 20);
  With(own, [] {
    Self(v::life) = 0;
    Self(v::iamdead) = 1;
    Self(v::diesequence) = 1;
    Self(v::pweap_on) = 3;
  });
  // Rockets only: the respawn grants the Rocket Launcher's clip; else the
  // rockets held before are wiped.
  struct Case {
    int rockets;
    bool rocketRounds;
  } cases[] = {{0, false}, {1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rockets);
    As(controller, [&] { Self(v::game_rockets) = c.rockets; });
    With(own, [] { Self(v::weapon_available_rounds).Set(2, 7); });
    const int32_t pending = Pending();
    Run(Reset_Players_And_Respawn);
    EXPECT_EQ(Target(own, v::life).Get(), Value(100));
    EXPECT_EQ(Target(own, v::iamdead).Get(), Value(0));
    EXPECT_EQ(Target(own, v::diesequence).Get(), Value(0));
    EXPECT_EQ(Target(own, v::pweap_on).Get(), Value(0));
    const Value rockets = Target(own, v::weapon_available_rounds).Get()[2];
    EXPECT_EQ(rockets > 0 && rockets != 7, c.rocketRounds) << rockets.Real();
    With(own, [] {
      EXPECT_EQ(Builtin(bv::x), Value(320));
      EXPECT_EQ(Builtin(bv::y), Value(240));
    });
    EXPECT_EQ(Pending(), pending + 1) << "one reliable 43 for the one client";
    EXPECT_TRUE(InstanceExists(obj::obj_respawn_effect));
  }
  With(other, [] { EXPECT_EQ(Builtin(bv::x), Value(20)) << "only the local player"; });
  // The queued 43 names the host's player at the point.
  As(controller, [] { Important_Message_Resend({}); });
  auto sent = a.Drain(100);
  bool found = false;
  for (const Bytes& d : sent) {
    if (d[6] == 43) found = U16At(d, 7) == kHost && U16At(d, 9) == 320 && U16At(d, 11) == 240;
  }
  EXPECT_TRUE(found);
}

TEST_F(StreamTest, AfterAGoalALivingPlayerIsOnlyMovedAndADeadOneComesBack) {
  Value own = Player(kHost, 10, 10);
  With(own, [] {
    Self(v::life) = 40;
    Self(v::pweap_on) = 3;
  });
  Run(Reset_Players_And_Respawn_Goal);
  EXPECT_EQ(Target(own, v::life).Get(), Value(40));
  EXPECT_EQ(Target(own, v::pweap_on).Get(), Value(3));
  With(own, [] { EXPECT_EQ(Builtin(bv::x), Value(320)); });
  Target(own, v::iamdead) = 1;
  Run(Reset_Players_And_Respawn_Goal);
  EXPECT_EQ(Target(own, v::life).Get(), Value(100));
  EXPECT_EQ(Target(own, v::pweap_on).Get(), Value(0));
  EXPECT_EQ(Target(own, v::iamdead).Get(), Value(0));
  As(controller, [] { Important_Message_Resend({}); });
  std::vector<int> deadFlags;
  for (const Bytes& d : a.Drain(100)) {
    if (d[6] == 148) deadFlags.push_back(d[13]);
  }
  EXPECT_EQ(deadFlags, (std::vector<int>{0, 1}));
}

// ---- a live match: the controller's own events, frame by frame ----

class LiveMatch : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Run(Client_Lists);
    As(self, [] {
      SetBuiltin(bv::room_width, 1000);
      SetBuiltin(bv::room_height, 600);
      Global(g::global_emitter_music) = Call(bi::audio_emitter_create);
      Global(g::s_gname) = "game";
      Global(g::s_gtype) = 1;
      Global(g::s_gtime) = 2;
      Global(g::s_gvict) = 1;
      Global(g::s_gwarm) = 1;
      Global(g::s_gmaps) = 1;
      Global(g::s_gweather) = 0;
      Global(g::s_gtaunts) = 0;
      Global(g::s_gtaunt_num) = 0;
      Global(g::s_ggore) = 0;
      Global(g::s_gfriendly) = 1;
      // The supervision timers as the lobby leaves them.
      Global(g::check_beats) = 50;
      Global(g::ping_time) = 2;
      Global(g::send_beat) = 15;
      Global(g::check_time) = CurrentTime();
      Global(g::check_ping) = CurrentTime();
    });
    InstanceCreate(400, 300, obj::obj_respawn_point);
  }
  void Start(bool host) {
    As(self, [&] {
      Global(g::iamserver) = host ? 1 : 0;
      Global(g::computer_name) = host ? kHost : kA;
      Global(g::host_comp_name) = kHost;
      Global(g::connected) = host ? 0 : 1;
      Global(g::recognised) = host ? 0 : 1;
      Global(g::host_ip) = "127.0.0.1";
      Global(g::host_port) = peer.port();
    });
    Run(Add_Client_To_List, {kHost, "127.0.0.1", host ? 0 : peer.port(), "host", 40, 0, 0, 0, 0, 0, 0, 3, 0});
    Run(Add_Client_To_List, {kA, "127.0.0.1", host ? peer.port() : 0, "a", 40, 0, 0, 0, 0, 0, 0, 3, 0});
    controller = InstanceCreate(0, 0, obj::obj_init_level);
  }
  // The game socket on a free port of this machine, as hosting or joining
  // opens it, and the runner's per-event lists of objects as the program
  // builds them at start-up (the networking event reaches the controller
  // through them). 0 when no socket could be opened.
  uint16_t OpenGameSocket() {
    uint16_t port = 0;
    {
      UdpSink probe;
      port = probe.port();
    }
    Global(g::udp_socket) = Call(bi::network_create_server, 1, port, 64);
    if (Global(g::udp_socket).Get() < 0) return 0;
    Object_Lists_Build();
    return port;
  }
  // Runs frames of the match: the players' steps, the datagrams that came
  // in, then the controller's step, the clock moving on a frame's time each.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      ClockMs() += 33;
      std::vector<CInstance*> players;
      With(obj::obj_player, [&] { players.push_back(SelfInstance()); });
      for (CInstance* p : players) game::ksc_Object_obj_player_Step_0(p, p);
      Network_Poll();
      if (CInstance* c = InstanceExists(controller) ? InstanceOf(controller) : nullptr) {
        game::ksc_Object_obj_init_level_Step_0(c, c);
      }
    }
  }
  std::vector<int> Types(const std::vector<Bytes>& all, size_t typeAt) {
    std::vector<int> out;
    for (const Bytes& d : all) out.push_back(d.size() > typeAt ? d[typeAt] : -1);
    return out;
  }

  UdpSink peer;
  int32_t controller = -1;
};

TEST_F(LiveMatch, HostSendsItsStateInEveryFrame) {
  Start(true);
  Frames(3);
  const std::vector<int> types = Types(peer.Drain(150), 6);
  const int states = static_cast<int>(std::count(types.begin(), types.end(), 137));
  EXPECT_GE(states, 2) << "one state packet per frame once the player is set up";
  EXPECT_TRUE(InstanceExists(controller));
}

TEST_F(LiveMatch, AClientsReportReachesTheHostThroughItsSocketAndComesBackInTheStream) {
  const uint16_t port = OpenGameSocket();
  ASSERT_NE(port, 0);
  Start(true);
  Frames(2);
  peer.Drain(100);
  // The client at `peer` reports its player at (321, 123), facing right,
  // aiming at 12.5 degrees.
  const Bytes report{kA & 0xFF, kA >> 8, 36, 321 & 0xFF, 321 >> 8, 123, 0, 1, 2, 1, 12, 50, 0, 0, 0};
  // The first report makes the host's copy of the player; the next ones set
  // its state.
  std::optional<Bytes> stream;
  for (int i = 0; i < 20 && !stream; ++i) {
    ASSERT_TRUE(peer.SendTo(report, port));
    Frames(1);
    for (const Bytes& d : peer.Drain(50)) {
      if (d.size() > 7 && d[6] == 137 && Records(d)[kA].size() == 15) stream = d;
    }
  }
  ASSERT_TRUE(stream) << "the client's player comes back in the host's stream";
  const Bytes record = Records(*stream)[kA];
  ASSERT_EQ(record.size(), 15u);
  EXPECT_EQ(U16At(record, 3), 321);
  EXPECT_EQ(U16At(record, 5), 123);
  EXPECT_EQ(record[7], 1);
  EXPECT_EQ(record[10], 12);
  EXPECT_EQ(record[11], 50);
}

TEST_F(LiveMatch, TheHostsStreamReachesAClientThroughItsSocket) {
  const uint16_t port = OpenGameSocket();
  ASSERT_NE(port, 0);
  Start(false);
  Frames(1);  // the controller's networking starts with its first step
  // The host's player at (640, 90), facing left, aiming at -30.5 degrees.
  const Bytes stream{kHost & 0xFF,
                     kHost >> 8,
                     kA & 0xFF,
                     kA >> 8,
                     7,
                     0,
                     137,
                     1,
                     kHost & 0xFF,
                     kHost >> 8,
                     1,
                     640 & 0xFF,
                     640 >> 8,
                     90,
                     0,
                     0,
                     3,
                     1,
                     static_cast<uint8_t>(-30),
                     static_cast<uint8_t>(-50),
                     0,
                     0,
                     0};
  ASSERT_TRUE(peer.SendTo(stream, port));
  Value hostPlayer;
  for (int i = 0; i < 20 && !(hostPlayer > 0); ++i) {
    Frames(1);
    hostPlayer = Run(Get_Instance_From_Comp_Name, {kHost});
  }
  ASSERT_GT(hostPlayer, 0) << "the host's player appears on the client";
  With(hostPlayer, [] {
    EXPECT_EQ(Builtin(bv::x), Value(640));
    EXPECT_EQ(Builtin(bv::y), Value(90));
  });
  EXPECT_EQ(Target(hostPlayer, v::player_sprite_facing).Get(), Value(-1));
  EXPECT_EQ(Target(hostPlayer, v::angle_of_line).Get(), Value(-30.5));
  EXPECT_EQ(Target(controller, v::last_server_contact).Get(), Value(static_cast<double>(ClockMs())));
}

TEST_F(LiveMatch, ClientReportsInEveryFrameUntilTheHostFallsSilent) {
  Start(false);
  // A client's player waits dead until play brings it in.
  Frames(2);
  std::vector<int> types = Types(peer.Drain(150), 2);
  EXPECT_EQ(std::count(types.begin(), types.end(), 63) + std::count(types.begin(), types.end(), 36), 0);
  EXPECT_EQ(std::count(types.begin(), types.end(), 18), 1) << "the heartbeat goes all the same";
  As(InstanceOf(controller), [] { Reset_Players_And_Respawn({}); });
  Frames(3);
  types = Types(peer.Drain(150), 2);
  EXPECT_EQ(std::count(types.begin(), types.end(), 43), 1) << "the respawn, announced to the host";
  EXPECT_GE(std::count(types.begin(), types.end(), 63) + std::count(types.begin(), types.end(), 36), 3);
  // Thirty seconds without the host: it has left; the dialog shows once and
  // the reports stop.
  ClockMs() += 30001;
  Frames(2);
  EXPECT_EQ(Target(controller, v::host_left).Get(), Value(1));
  EXPECT_EQ(Call(bi::instance_number, obj::obj_host_left), Value(1));
  peer.Drain(100);
  Frames(2);
  types = Types(peer.Drain(100), 2);
  EXPECT_EQ(std::count(types.begin(), types.end(), 63) + std::count(types.begin(), types.end(), 36), 0);
}

}  // namespace
}  // namespace gametest
