// The host's handling of client datagrams: the frame's sender rules, each
// handler's effect, malformed and spoofed datagrams that change nothing, the
// send primitives, the ban list, the removal queue and the event batches.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <functional>
#include <sstream>
#include <string_view>

#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/combat/event_queues.h"
#include "game/host_messages/host.h"
#include "game/client_messages/scripts.h"
#include "game/death/scripts.h"
#include "game/explosions/scripts.h"
#include "game/host_messages/scripts.h"
#include "game/modes/scripts.h"
#include "game/match/scripts.h"
#include "game/net_core/level.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"
#include "host_peers_fixture.h"
#include "runner/net/net_hooks.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

constexpr int kHost = HostPeersTest::kHost;
constexpr int kA = HostPeersTest::kA;
constexpr int kB = HostPeersTest::kB;
constexpr int kC = 33333;

using Msg = ClientDatagram;

uint16_t U16At(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

class HostTest : public HostPeersTest {
 protected:
  void From(const UdpSink& sink, const Msg& m) { Deliver(m.bytes, sink.port()); }
  // A network player whose virgin flag is cleared, so a handler that sets it
  // shows.
  Value PlayerFor(int computer) {
    Value player = Run(Create_Network_Player, {computer, 100, 200});
    Target(player, v::virgin) = Value();
    return player;
  }
  int32_t Pending() { return ListSize(Of(controller, v::imp_message_id)); }
  // The next datagram of the type the sink receives, others passed over.
  static std::optional<Bytes> NextOfType(UdpSink& sink, int type) {
    while (auto d = sink.Receive(200)) {
      if (d->size() > 6 && (*d)[6] == type) return d;
    }
    return std::nullopt;
  }
  std::vector<Value> Column(g::Global list) { return ListValues(Global(list)); }
  // The host's lobby in place of its map controller, with the chat panel
  // its notices go to.
  CInstance* LobbyInsteadOfMap() {
    RemoveBare(controller->id);
    CInstance* lobby = g_WorldGame.room->AddInstance(0, 0, obj::obj_lobby);
    controller = lobby;
    As(lobby, [] {
      Self(v::iudp) = Global(g::udp_socket);
      Self(v::icomputer) = kHost;
      Self(v::icl_comp_name) = Global(g::cl_comp_name);
      for (int32_t r = 0; r < 4; ++r) {
        Self(v::line_on).Set(r, ListCreate());
        Self(v::col).Set(r, ListCreate());
      }
      Self(v::line) = 0;
      Self(v::max_lines) = 4;
      Self(v::default_col) = 0;
    });
    return lobby;
  }
};

// ---- the frame and the sender rules ----

TEST_F(HostTest, MalformedTruncatedAndSpoofedDatagramsChangeNothing) {
  Value playerA = PlayerFor(kA);
  UdpSink stranger;
  struct Case {
    const char* what;
    Bytes bytes;
    uint16_t port;
    int kind = 3;
  } cases[] = {
      {"two bytes", {0x67, 0x2B}, a.port()},
      {"the host's own number", Msg(kHost, 98).Str("x").U8(1).bytes, a.port()},
      {"not a data event", Msg(kA, 98).Str("x").U8(1).bytes, a.port(), 2},
      {"name without its reliable id", Msg(kA, 98).Str("x").bytes, a.port()},
      {"name without its closing zero", Msg(kA, 98).Str("xyz").Cut(1).bytes, a.port()},
      {"colour cut short", Msg(kA, 99).U32(0xFF).Cut(2).bytes, a.port()},
      {"registered number from another port", Msg(kA, 98).Str("x").U8(1).bytes, stranger.port()},
      {"unregistered number", Msg(33333, 98).Str("x").U8(1).bytes, stranger.port()},
      {"position cut in its firing record",
       Msg(kA, 36).U16(5).U16(6).U8(1).U8(0).U8(0).S8(0).S8(0).U8(0).U8(0).U8(1).U8(0).U8(3).bytes, a.port()},
      {"minimal position cut short", Msg(kA, 63).U8(1).U8(2).bytes, a.port()},
      {"team cut short", Msg(kA, 78).bytes, a.port()},
      {"chat without its closing zero", Msg(kA, 23).Str("hi").Cut(1).bytes, a.port()},
      {"confirmation cut short", Msg(kA, 107).U8(1).bytes, a.port()},
      {"ragdoll state cut in its angles", Msg(kA, 118).U8(1).U8(0).U16(1).U16(2).S8(1).bytes, a.port()},
      {"join cut short", Msg(kA, 119).Str("n").U32(1).bytes, stranger.port()},
      {"unknown type", Msg(kA, 250).bytes, a.port()},
  };
  std::vector<Value> names = Column(g::cl_play_name), colours = Column(g::cl_colour);
  const Value removeQueue = Global(g::cl_queue_remove).Get();
  for (const Case& c : cases) {
    Deliver(c.bytes, c.port, "127.0.0.1", c.kind);
    EXPECT_EQ(Column(g::cl_play_name), names) << c.what;
    EXPECT_EQ(Column(g::cl_colour), colours) << c.what;
    EXPECT_EQ(Column(g::cl_comp_name), (std::vector<Value>{kHost, kA, kB})) << c.what;
    EXPECT_EQ(Pending(), 0) << c.what;
    EXPECT_EQ(Target(playerA, v::virgin).Get(), Value()) << c.what;
    EXPECT_TRUE(InstanceExists(playerA)) << c.what;
    EXPECT_FALSE(InstanceExists(obj::obj_respawn_effect)) << c.what;
    EXPECT_TRUE(a.Drain(20).empty() && b.Drain(20).empty() && stranger.Drain(20).empty()) << c.what;
  }
  EXPECT_EQ(Global(g::cl_queue_remove).Get(), removeQueue);  // the same list, not a new one
  EXPECT_EQ(ListSize(Global(g::cl_queue_remove)), 0);
}

TEST_F(HostTest, DatagramOfAnotherSocketIsNotRead) {
  PlayerFor(kA);
  Deliver(Msg(kA, 98).Str("bob").U8(1).bytes, a.port(), "127.0.0.1", 3, Value(999));
  EXPECT_EQ(Column(g::cl_play_name)[1], Value("p"));
}

// ---- shots ----

TEST_F(HostTest, AClientsShotWaitsInItsPlayerOnlyWithTheWeaponInHand) {
  struct Case {
    const char* what;
    Msg message;
    double inHand;
    bool handed;
  } cases[] = {
      {"38 with the rocket in hand", Msg(kA, 38).U8(2).U8(3), 2, true},
      {"42 with another weapon in hand", Msg(kA, 42).U8(2), 3, false},
      {"42 with the submachine gun", Msg(kA, 42).U8(1), 1, true},
      {"42 naming a projectile weapon", Msg(kA, 42).U8(2), 2, false},
      {"38 naming a hit-scan weapon", Msg(kA, 38).U8(5).U8(0), 5, false},
      {"42 past the weapon table", Msg(kA, 42).U8(70), 70, false},
  };
  for (const Case& c : cases) {
    Value player = PlayerFor(kA);
    ClockMs() += 10000;
    const int weapon = static_cast<int>(c.inHand);
    With(player, [&] {
      Self(v::pweap_on) = c.inHand;
      Self(v::iamdead) = 0;
      Self(v::fire_handling) = 0;
      Self(v::do_fire) = 0;
      if (weapon < 6) Self(v::weapon_fire_delay).Set(weapon, 400);
    });
    From(a, c.message);
    EXPECT_EQ(Target(player, v::do_fire).Get(), Value(c.handed ? 1 : 0)) << c.what;
    if (c.handed) {
      EXPECT_EQ(Target(player, v::do_fire_weapon).Get(), Value(c.inHand)) << c.what;
      EXPECT_EQ(Target(player, v::do_fire_ammo_type).Get(), Value(c.message.bytes[2] == 42 ? 1 : 0)) << c.what;
    }
    With(player, [] { InstanceDestroy(); });
  }
}

// A client's shots stand as often as its weapon fires: no sooner after the
// shot before than the weapon's delay, less 40 ms of network jitter, and the
// jitter never adds up. The same holds for a 36's firing record, whose
// state still stands when its shot is dropped.
TEST_F(HostTest, AClientsShotsAreHeldToItsWeaponsRate) {
  Value player = PlayerFor(kA);
  With(player, [] {
    Self(v::iamdead) = 0;
    Self(v::pweap_on) = 2;
    Self(v::weapon_fire_delay).Set(2, 400);
    Self(v::weapon_fire_delay).Set(1, 78);
  });
  const int64_t start = ClockMs() += 10000;
  struct Shot {
    int64_t at;
    bool stands;
    const char* why;
  } rockets[] = {
      {0, true, "the first shot"},
      {300, false, "sooner than the launcher fires"},
      {360, true, "40 ms early: jitter"},
      {720, false, "early on the schedule the jitter left (800)"},
      {760, true, "on that schedule, less the jitter"},
      {2000, true, "after a pause"},
  };
  for (const Shot& shot : rockets) {
    ClockMs() = start + shot.at;
    With(player, [] {
      Self(v::do_fire) = 0;
      Self(v::fire_handling) = 0;
    });
    From(a, Msg(kA, 38).U8(2).U8(3));
    EXPECT_EQ(Target(player, v::do_fire).Get(), Value(shot.stands ? 1 : 0)) << shot.why << " at " << shot.at;
  }
  // 36 reports firing the submachine gun (78 ms) every 33 ms for a second:
  // about as many shots stand as the gun fires, and every report moves the
  // copy.
  int stood = 0;
  for (int i = 0; i < 30; ++i) {
    ClockMs() = start + 5000 + i * 33;
    With(player, [] {
      Self(v::do_fire) = 0;
      Self(v::fire_handling) = 0;
    });
    From(a, Msg(kA, 36).U16(100 + i).U16(200).U8(1).U8(0).U8(1).S8(0).S8(0).U8(0).U8(0).U8(1).U8(1).U8(1));
    stood += IsSet(Target(player, v::do_fire).Get()) ? 1 : 0;
    Value x;
    With(player, [&] { x = Builtin(bv::x); });
    EXPECT_EQ(x, Value(100 + i));
  }
  EXPECT_GE(stood, 12);
  EXPECT_LE(stood, 14) << "990 ms of the gun's 78 ms delay";
}

TEST_F(HostTest, APositionsFiringRecordHandsTheShotOverAndABadWeaponDropsTheWhole36) {
  Value player = PlayerFor(kA);
  With(player, [] {
    Self(v::iamdead) = 0;
    Self(v::fire_handling) = 0;
    Self(v::do_fire) = 0;
  });
  // A rocket fired facing right from (300, 310), temporary id 4, ammunition 2.
  From(a, Msg(kA, 36)
              .U16(290)
              .U16(300)
              .U8(1)
              .U8(0)
              .U8(2)
              .S8(12)
              .S8(50)
              .U8(0)
              .U8(0)
              .U8(1)
              .U8(0)
              .U8(2)
              .U8(4)
              .U8(2)
              .U16(300)
              .U16(310));
  EXPECT_EQ(Target(player, v::do_fire).Get(), Value(1));
  EXPECT_EQ(Target(player, v::do_fire_weapon).Get(), Value(2));
  EXPECT_EQ(Target(player, v::do_fire_temp_id).Get(), Value(4));
  EXPECT_EQ(Target(player, v::do_fire_fx).Get(), Value(300));
  EXPECT_EQ(Target(player, v::do_fire_fy).Get(), Value(310));
  EXPECT_EQ(Target(player, v::do_fire_facing).Get(), Value(1));
  // A hit-scan record naming the rocket is refused with its position.
  Target(player, v::do_fire) = 0;
  From(a, Msg(kA, 36).U16(50).U16(60).U8(1).U8(0).U8(2).S8(0).S8(0).U8(0).U8(0).U8(1).U8(1).U8(2));
  EXPECT_EQ(Target(player, v::do_fire).Get(), Value(0));
  With(player, [] { EXPECT_EQ(Builtin(bv::x).Real(), 290); });
}

// A report's shot is judged on the state its copy had until that report: the
// shot of the report that says the player died is taken, and a copy shown
// dead takes none from the report that says it lives again.
TEST_F(HostTest, APositionsShotIsJudgedOnTheCopysStateBeforeTheReport) {
  const auto report = [](int dead) {
    return Msg(kA, 36).U16(290).U16(300).U8(1).U8(0).U8(1).S8(0).S8(0).U8(dead).U8(0).U8(1).U8(1).U8(1);
  };
  const struct {
    const char* what;
    int shownDead, reportsDead;
    bool handed;
  } cases[] = {{"the report of the death", 0, 1, true}, {"the report of a copy shown dead", 1, 0, false}};
  for (const auto& c : cases) {
    Value player = PlayerFor(kA);
    With(player, [&] {
      Self(v::iamdead) = c.shownDead;
      Self(v::fire_handling) = 0;
      Self(v::do_fire) = 0;
    });
    From(a, report(c.reportsDead));
    EXPECT_EQ(Target(player, v::do_fire).Get(), Value(c.handed ? 1 : 0)) << c.what;
    EXPECT_EQ(Target(player, v::iamdead).Get(), Value(c.reportsDead)) << c.what;
    With(player, [] { InstanceDestroy(); });
  }
}

TEST_F(HostTest, AClientLaysAtMostTwoMinesEachAnnouncedToEveryClient) {
  CInstance* mines = g_WorldGame.room->AddInstance(0, 0, obj::obj_mines);
  As(mines, [] {
    for (v::Instance list : {v::mine_comp_name, v::mine_x, v::mine_y, v::mine_speed, v::mine_color, v::mine_color_time,
                             v::mine_static, v::mine_created, v::mine_unique_id, v::mine_audio, v::mine_ring}) {
      Self(list) = ListCreate();
    }
  });
  As(controller, [] { Self(v::server_mine_id) = 1; });
  Global(g::iamserver) = 1;
  for (int request = 0; request < 3; ++request) {
    From(a, Msg(kA, 117).U16(100 + request).U16(200).U8(20 + request));
    auto confirm = a.Receive();
    ASSERT_TRUE(confirm.has_value()) << request;
    EXPECT_EQ((*confirm)[6], 107) << "every request is confirmed, the refused one too";
  }
  As(mines, [] {
    EXPECT_EQ(ListValues(Self(v::mine_comp_name)), (std::vector<Value>{kA, kA}));
    EXPECT_EQ(ListValues(Self(v::mine_x)), (std::vector<Value>{100, 101}));
    EXPECT_EQ(ListValues(Self(v::mine_unique_id)), (std::vector<Value>{1, 2}));
  });
  EXPECT_EQ(Pending(), 4) << "two mines, each a reliable 117 for both clients";
}

TEST_F(HostTest, InMapMessagesAreIgnoredInTheLobby) {
  Value playerA = PlayerFor(kA);
  LobbyInsteadOfMap();
  From(a, Msg(kA, 36).U16(7).U16(8).U8(1).U8(0).U8(0).S8(0).S8(0).U8(0).U8(0).U8(0));
  EXPECT_NE(Target(playerA, v::position_updated).Get(), Value(1));
  // The heartbeat is a connected-client message of any room.
  ClockMs() = 1234567;
  From(a, Msg(kA, 18));
  EXPECT_EQ(Column(g::cl_heartbeat)[1], Value(1234567));
}

// ---- in-map handlers ----

TEST_F(HostTest, NameChangeIsSanitisedStoredAndRelayedReliablyToEveryClient) {
  Value playerA = PlayerFor(kA);
  From(a, Msg(kA, 98).Str("B<o>b!").U8(7));
  EXPECT_EQ(Column(g::cl_play_name)[1], Value("Bob"));
  EXPECT_EQ(Target(playerA, v::virgin).Get(), Value(1));
  EXPECT_EQ(Pending(), 2) << "one reliable 98 for each client, the sender included";
  // The sender gets the confirmation of its id 7 (107 is the host's reply).
  auto confirm = a.Receive();
  ASSERT_TRUE(confirm.has_value());
  EXPECT_EQ((*confirm)[6], 107);
  // The same id again within ten seconds changes nothing.
  From(a, Msg(kA, 98).Str("Eve").U8(7));
  EXPECT_EQ(Column(g::cl_play_name)[1], Value("Bob"));
  EXPECT_EQ(Pending(), 2);
}

TEST_F(HostTest, ColourSetsVirginAndTeamDoesNot) {
  Value playerA = PlayerFor(kA);
  From(a, Msg(kA, 78).U8(1).U8(3));
  EXPECT_EQ(Column(g::cl_team)[1], Value(1));
  EXPECT_EQ(Target(playerA, v::virgin).Get(), Value());
  From(a, Msg(kA, 99).U32(0x00ABCDEF).U8(4));
  EXPECT_EQ(Column(g::cl_colour)[1], Value(0x00ABCDEF));
  EXPECT_EQ(Target(playerA, v::virgin).Get(), Value(1));
  EXPECT_EQ(Pending(), 4);
}

// A tree carrier who changes team on the host hands the tree back: every
// client hears the return (74, reliable as every tree message) and the tree
// stands at home again. A tree carried by another player stays carried, and
// a client's copy only records the team.
TEST_F(HostTest, ChangingTeamWhileCarryingATreeReturnsItOnTheHostOnly) {
  Global(g::iamserver) = 1;
  const Value playerA = PlayerFor(kA), playerB = PlayerFor(kB);
  auto tree = [&](const Value& carrier, int colour) {
    CInstance* t = g_WorldGame.room->AddInstance(0, 0, obj::obj_flag);
    As(t, [&] {
      Self(v::claimed) = carrier;
      Self(v::colour) = colour;
      Self(v::xpos) = 700;
      Self(v::ypos) = 300;
      Self(v::xpos_home) = 100;
      Self(v::ypos_home) = 50;
    });
    return t;
  };
  CInstance* carriedByA = tree(playerA, 1);
  CInstance* carriedByB = tree(playerB, 0);

  From(a, Msg(kA, 78).U8(0).U8(3));  // team 0, reliable id 3
  EXPECT_EQ(Column(g::cl_team)[1], Value(0));
  As(controller, [] {
    Self(v::position_buff) = Call(bi::buffer_create, 64, 1, 1);  // the controller's resend buffer
    Important_Message_Resend({});
  });
  for (UdpSink* s : {&a, &b}) {
    auto got = NextOfType(*s, 74);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(Bytes(got->begin() + 6, got->end()), (Bytes{74, kA & 0xFF, kA >> 8, 1}));
    EXPECT_FALSE(NextOfType(*s, 74).has_value()) << "one return, of the one tree A carried";
  }
  EXPECT_EQ(Of(carriedByA, v::claimed).Get(), Value(-1));
  EXPECT_EQ(Of(carriedByA, v::xpos).Get(), Value(100));
  EXPECT_EQ(Of(carriedByA, v::ypos).Get(), Value(50));
  EXPECT_EQ(Of(carriedByB, v::claimed).Get(), playerB);

  Global(g::iamserver) = 0;
  const int32_t pending = Pending();
  Run(Set_Team_From_Comp_Name, {kB, 1});
  EXPECT_EQ(Column(g::cl_team)[2], Value(1));
  EXPECT_EQ(Target(playerB, v::team).Get(), Value(1));
  EXPECT_EQ(Of(carriedByB, v::claimed).Get(), playerB);
  EXPECT_EQ(Pending(), pending) << "a client's copy queues no return";
}

// Every message of the table that the host handles, from a registered
// client: cut short by any number of bytes it changes nothing and draws no
// reply; with bytes after its last field it is handled once.
TEST_F(HostTest, EveryTableMessageCutShortChangesNothingAndTrailingBytesAreIgnored) {
  using namespace game::net;
  PlayerFor(kA);
  int reliableId = 100;
  int tried = 0;
  for (auto stage : {game::host::InMapHandlers(), game::host::ConnectedHandlers(), game::host::AnySenderHandlers()}) {
    for (const HandlerEntry& entry : stage) {
      int type = Id(entry.type);
      const MessageLayout* layout = FixedMessage(type, Direction::kClientToHost);
      if (layout == nullptr) continue;  // read by its handler: cases of its own
      SCOPED_TRACE(MessageName(type));
      ++tried;
      Bytes whole = Msg(kA, type).bytes;
      Bytes fields = ValidFields(layout->kinds);
      whole.insert(whole.end(), fields.begin(), fields.end());
      if (IsReliable(type, Direction::kClientToHost)) whole.push_back(static_cast<uint8_t>(reliableId++));
      std::vector<Value> names = Column(g::cl_play_name), teams = Column(g::cl_team), rows = Column(g::cl_comp_name);
      DispatchCounts before = level.Dispatched(Direction::kClientToHost);
      for (size_t n = 1; n + kClientHeaderSize <= whole.size(); ++n) {
        Deliver(Bytes(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(n)), a.port());
      }
      EXPECT_EQ(level.Dispatched(Direction::kClientToHost).handled, before.handled);
      EXPECT_EQ(level.Dispatched(Direction::kClientToHost).shortDropped,
                before.shortDropped + whole.size() - kClientHeaderSize);
      EXPECT_TRUE(a.Drain(10).empty() && b.Drain(10).empty() && host.Drain(10).empty());
      EXPECT_EQ(Column(g::cl_play_name), names);
      EXPECT_EQ(Column(g::cl_team), teams);
      EXPECT_EQ(Column(g::cl_comp_name), rows);
      EXPECT_EQ(Pending(), 0);

      Bytes longer = whole;
      longer.insert(longer.end(), {0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
      Deliver(longer, a.port());
      EXPECT_EQ(level.Dispatched(Direction::kClientToHost).handled, before.handled + 1);
      a.Drain(10);
      b.Drain(10);
      host.Drain(10);
      As(controller, [] {
        Important_Destroy({});
        Important_Init({});
      });
    }
  }
  EXPECT_GT(tried, 0) << "no row of the table was tried";
}

// The same bytes act from the registered client's address and port and do
// nothing from another port or another address: the computer number in a
// header names no one by itself.
TEST_F(HostTest, SpoofedSendersOfARegisteredNumberChangeNothing) {
  Value playerA = PlayerFor(kA);
  UdpSink stranger;
  struct Case {
    const char* what;
    Msg msg;
    std::function<bool()> acted;
  } cases[] = {
      {"name", Msg(kA, 98).Str("Zed").U8(21), [&] { return Column(g::cl_play_name)[1] == Value("Zed"); }},
      {"colour", Msg(kA, 99).U32(0x123456).U8(22), [&] { return Column(g::cl_colour)[1] == Value(0x123456); }},
      {"team", Msg(kA, 78).U8(1).U8(23), [&] { return Column(g::cl_team)[1] == Value(1); }},
      {"respawn", Msg(kA, 43).U16(kA).U16(7).U16(8).U8(24), [&] { return InstanceExists(obj::obj_respawn_effect); }},
      {"chat", Msg(kA, 23).Str("hello"), [&] { return !b.Drain(50).empty(); }},
      {"talking", Msg(kA, 96).U8(1), [&] { return Target(playerA, v::iamtalking).Get() == Value(1); }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Another port of this address, then another address with the port:
    // no reply can go to either, as nothing of these acts for them.
    int32_t pending = Pending();
    Deliver(c.msg.bytes, stranger.port());
    Deliver(c.msg.bytes, a.port(), "127.0.0.2");
    EXPECT_FALSE(c.acted());
    EXPECT_TRUE(stranger.Drain(10).empty());
    EXPECT_EQ(Pending(), pending);
    Deliver(c.msg.bytes, a.port());
    EXPECT_TRUE(c.acted());
    a.Drain(10);
    b.Drain(10);
  }
}

// Names and chat lines from clients are cleaned before anyone sees them:
// names to 20 name characters, chat lines to 100 chat characters, and a
// line with nothing left is not relayed.
TEST_F(HostTest, NamesAndChatLinesAreCleanedAndCut) {
  PlayerFor(kA);
  std::string longName = "Zed#\n";
  for (int i = 0; i < 50; ++i) longName += "abcdefghij";
  From(a, Msg(kA, 98).Str(longName).U8(31));
  EXPECT_EQ(Column(g::cl_play_name)[1], Value("Zedabcdefghijabcdefg"));
  From(a, Msg(kA, 98).Str("###").U8(32));
  EXPECT_EQ(Column(g::cl_play_name)[1], Value("Rera Radiv")) << "nothing left: the default name";
  b.Drain(50);

  std::string longLine(10000, 'x');
  From(a, Msg(kA, 23).Str(longLine));
  auto relayed = b.Receive();
  ASSERT_TRUE(relayed.has_value());
  EXPECT_EQ(relayed->size(), 7u + 2 + 100 + 1) << "header, speaker, 100 characters, zero";
  From(a, Msg(kA, 23).Str("#\"#"));
  EXPECT_FALSE(b.Receive(100).has_value()) << "an empty line is not relayed";
}

// Chat is typed by hand: a burst of chat lines is relayed five at a time.
TEST_F(HostTest, ChatLinesAreLimitedPerClient) {
  for (int i = 0; i < 10; ++i) From(a, Msg(kA, 23).Str("hi"));
  EXPECT_EQ(b.Drain(50).size(), 5u);
  ClockMs() += 1000;
  From(a, Msg(kA, 23).Str("hi"));
  EXPECT_EQ(b.Drain(50).size(), 1u);
}

// A client's limits are the session's: its chat allowance used up in the
// lobby is still used up once a match starts (the map controller's reliable
// lists made anew), and full again in the host's next session (a new
// registry), where the dispatch counts from zero.
TEST_F(HostTest, LimitsLastTheSessionNotTheMatch) {
  for (int i = 0; i < 10; ++i) From(a, Msg(kA, 23).Str("hi"));
  EXPECT_EQ(b.Drain(50).size(), 5u);
  As(controller, [] { Important_Init({}); });
  From(a, Msg(kA, 23).Str("hi"));
  EXPECT_TRUE(b.Drain(50).empty()) << "a match's start refills no limit";
  EXPECT_GT(level.Dispatched(game::net::Direction::kClientToHost).handled, 0u);

  Run(Client_Lists_Destroy);
  Run(Client_Lists);
  EXPECT_EQ(level.Dispatched(game::net::Direction::kClientToHost).handled, 0u);
  AddRow(kHost, host);
  AddRow(kA, a);
  AddRow(kB, b);
  As(controller, [] { Self(v::icl_comp_name) = Global(g::cl_comp_name); });
  for (int i = 0; i < 10; ++i) From(a, Msg(kA, 23).Str("hi"));
  EXPECT_EQ(b.Drain(50).size(), 5u) << "a new session starts with every limit full";
}

// Probes from one address and port are answered once a second (a browser
// lists the host from one answer); probes from many ports of one address
// are answered at most 40 at once and 20 a second after.
TEST_F(HostTest, ProbesOfOneAddressAreAnsweredAtABoundedRate) {
  As(controller, [] {  // a set-up to describe
    Value table;
    table.Set(2, 2, "Team Death Match");
    table.Set(6, 0, "Icebox 1");
    Self(v::setup_lists) = table;
    Self(v::game_name) = "g";
    Self(v::game_type) = 2;
    Self(v::game_players) = 1;
    Self(v::game_maps) = 0;
  });
  UdpSink prober;
  for (int i = 0; i < 50; ++i) Deliver(Msg(33333, 9).bytes, prober.port());
  EXPECT_EQ(prober.Drain(50).size(), 1u) << "one answer to one address and port";
  ClockMs() += 1000;
  for (int i = 0; i < 50; ++i) Deliver(Msg(33333, 91).U8(0).bytes, prober.port());
  EXPECT_EQ(prober.Drain(50).size(), 1u) << "and one a second after, whichever probe";
  ClockMs() += 1000;
  std::vector<std::unique_ptr<UdpSink>> ports;
  for (int i = 0; i < 60; ++i) ports.push_back(std::make_unique<UdpSink>());
  auto answered = [&ports] {
    size_t n = 0;
    for (auto& p : ports) n += p->Drain(1).size();
    return n;
  };
  for (auto& p : ports) Deliver(Msg(33333, 9).bytes, p->port());
  EXPECT_EQ(answered(), 40u);
  ClockMs() += 1000;
  for (auto& p : ports) Deliver(Msg(33333, 9).bytes, p->port());
  EXPECT_EQ(answered(), 20u);
}

// Wrong passwords: ten a minute from one address are answered, then none
// at all (a right one neither) until a minute has passed.
TEST_F(HostTest, PasswordGuessesAreLimitedPerAddress) {
  As(controller, [] { Self(v::game_pass) = "secret"; });
  UdpSink guesser;
  int answers = 0;
  for (int i = 0; i < 50; ++i) {
    Deliver(Msg(33333, 102).U8(i).Str("guess" + std::to_string(i)).bytes, guesser.port());
    answers += static_cast<int>(guesser.Drain(1).size());
  }
  answers += static_cast<int>(guesser.Drain(50).size());
  EXPECT_EQ(answers, 10);
  Deliver(Msg(33333, 102).U8(60).Str("secret").bytes, guesser.port());
  EXPECT_FALSE(guesser.Receive(50).has_value());
  ClockMs() += 60001;
  Deliver(Msg(33333, 102).U8(61).Str("secret").bytes, guesser.port());
  auto verdict = guesser.Receive();
  ASSERT_TRUE(verdict.has_value());
  EXPECT_EQ(*verdict, (Bytes{0x31, 0xD4, 0x35, 0x82, 0, 0, 102, 61, 1}));
}

// Many addresses guessing ten each get thirty verdicts in all in a minute;
// after that no guess is answered, from any address, until the minute has
// passed.
TEST_F(HostTest, PasswordGuessesAreLimitedInAllAddressesTogether) {
  As(controller, [] { Self(v::game_pass) = "secret"; });
  constexpr int kAddresses = 60;
  std::vector<std::unique_ptr<UdpSink>> guessers;
  for (int i = 0; i < kAddresses; ++i) guessers.push_back(std::make_unique<UdpSink>(0, kLoopback + 1 + i));
  auto guessFrom = [&](int i, const std::string& password) {
    const std::string ip = "127.0.0." + std::to_string(2 + i);
    Deliver(Msg(33333, 102).U8(i).Str(password).bytes, guessers[i]->port(), ip.c_str());
    return guessers[i]->Drain(1).size();
  };
  size_t answers = 0;
  for (int i = 0; i < kAddresses; ++i) {
    ASSERT_TRUE(guessers[i]->bound());
    for (int g = 0; g < 12; ++g) answers += guessFrom(i, "guess" + std::to_string(g));
  }
  EXPECT_EQ(answers, 30u);
  EXPECT_EQ(guessFrom(kAddresses - 1, "secret"), 0u) << "not even a right guess is answered now";
  ClockMs() += 60001;
  EXPECT_EQ(guessFrom(kAddresses - 1, "secret"), 1u);
}

// A reliable message that is well formed but may not act is confirmed, so
// its sender stops resending, and then neither applied nor relayed.
TEST_F(HostTest, ReliableMessagesThatMayNotActAreConfirmedAndIgnored) {
  Value playerA = PlayerFor(kA);
  struct Case {
    const char* what;
    Bytes bytes;
    int id;
  } cases[] = {
      {"respawn naming another player", Msg(kA, 43).U16(kB).U16(1).U16(2).U8(11).bytes, 11},
      {"taunt slot 3", Msg(kA, 115).U8(3).U8(12).bytes, 12},
      {"team 2", Msg(kA, 78).U8(2).U8(13).bytes, 13},
  };
  for (const Case& c : cases) {
    Deliver(c.bytes, a.port());
    auto reply = a.Receive();
    ASSERT_TRUE(reply.has_value()) << c.what;
    EXPECT_EQ(reply->at(6), 107) << c.what;
    EXPECT_EQ(reply->at(7), c.id) << c.what;
    EXPECT_TRUE(b.Drain(50).empty()) << c.what;
    EXPECT_EQ(Pending(), 0) << c.what;
    EXPECT_FALSE(InstanceExists(obj::obj_respawn_effect)) << c.what;
  }
  EXPECT_EQ(Column(g::cl_team)[1], Value(0));
}

// A name, colour or team change that comes before the sender's player copy
// is left unconfirmed, so the client's resend brings it in once the copy
// exists.
TEST_F(HostTest, IdentityChangesWaitUnconfirmedForTheSendersPlayerCopy) {
  const struct {
    const char* what;
    Msg message;
    g::Global column;
    Value changed;
  } cases[] = {
      {"name", Msg(kA, 98).Str("Bob").U8(7), g::cl_play_name, Value("Bob")},
      {"colour", Msg(kA, 99).U32(0x123456).U8(8), g::cl_colour, Value(0x123456)},
      {"team", Msg(kA, 78).U8(1).U8(9), g::cl_team, Value(1)},
  };
  for (const auto& c : cases) {
    const Value before = Column(c.column)[1];
    From(a, c.message);
    EXPECT_EQ(Column(c.column)[1], before) << c.what;
    EXPECT_FALSE(a.Receive(100).has_value()) << c.what << ": no confirmation without a copy";
    EXPECT_TRUE(b.Drain(50).empty()) << c.what;
    Value player = PlayerFor(kA);
    From(a, c.message);
    EXPECT_EQ(Column(c.column)[1], c.changed) << c.what << ": the resend is applied";
    auto confirm = a.Receive();
    ASSERT_TRUE(confirm.has_value()) << c.what;
    EXPECT_EQ((*confirm)[6], 107) << c.what;
    a.Drain(50);
    b.Drain(50);
    With(player, [] { InstanceDestroy(); });
  }
}

TEST_F(HostTest, TalkingFlagIsRelayedToEveryClient) {
  Value playerA = PlayerFor(kA);
  From(a, Msg(kA, 96).U8(1));
  EXPECT_EQ(Target(playerA, v::iamtalking).Get(), Value(1));
  auto toA = a.Receive(), toB = b.Receive();
  ASSERT_TRUE(toA && toB);
  EXPECT_EQ(Bytes(toB->begin() + 6, toB->end()), (Bytes{96, 0x67, 0x2B, 1}));
  EXPECT_EQ(U16At(*toA, 2), kA);
  EXPECT_EQ(U16At(*toB, 2), kB);
}

TEST_F(HostTest, FirstPositionCreatesThePlayerAndLaterOnesSetItsState) {
  From(a, Msg(kA, 36).U16(300).U16(400).U8(0).U8(2).U8(3).S8(-12).S8(-50).U8(0).U8(5).U8(0));
  Value player = Run(Get_Instance_From_Comp_Name, {kA});
  ASSERT_GT(player, 0);
  EXPECT_TRUE(InstanceExists(obj::obj_respawn_effect));
  EXPECT_EQ(Target(player, v::position_updated).Get(), Value(0)) << "the creating report sets no state";

  struct Case {
    int facing, whole, hundredths;
    double facingStored, angle;
  } cases[] = {{0, -12, -50, -1, -12.5}, {1, 45, 25, 1, 45.25}};
  for (const Case& c : cases) {
    From(a, Msg(kA, 36).U16(310).U16(410).U8(c.facing).U8(2).U8(3).S8(c.whole).S8(c.hundredths).U8(0).U8(5).U8(0));
    EXPECT_EQ(Target(player, v::player_sprite_facing).Get(), Value(c.facingStored));
    EXPECT_EQ(Target(player, v::angle_of_line).Get(), Value(c.angle));
    EXPECT_EQ(Target(player, v::position_minimal).Get(), Value(0));
  }
  From(a, Msg(kA, 63).U8(1).U8(4).U8(3).S8(10).S8(0).U8(0));
  EXPECT_EQ(Target(player, v::position_minimal).Get(), Value(1));
  EXPECT_EQ(Target(player, v::player_sprite_on).Get(), Value(4));
  // A minimal report from a client without a player creates none.
  From(b, Msg(kB, 63).U8(1).U8(4).U8(3).S8(10).S8(0).U8(0));
  EXPECT_LE(Run(Get_Instance_From_Comp_Name, {kB}), 0);
}

// The sounds the host starts on emitters while a test runs, read from the
// audio built-in the game plays them through.
class HostSounds : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    for (int32_t i = 0; i < Function_Count(); ++i) {
      if (std::string_view(Function_Entry(i)->name) == "audio_play_sound_on") real = Function_Entry(i)->routine;
    }
    ASSERT_NE(real, nullptr);
    Played().clear();
    Function_Rebind("audio_play_sound_on", [](RValue* result, CInstance*, CInstance*, int, RValue* args) {
      Played().push_back(RValue_ToReal(&args[1]));
      *result = MakeReal(1);
    });
  }
  void TearDown() override {
    Function_Rebind("audio_play_sound_on", real);
    HostTest::TearDown();
  }
  static std::vector<double>& Played() {
    static std::vector<double> sounds;
    return sounds;
  }
  BuiltinRoutine real = nullptr;
};

TEST_F(HostSounds, AClientsPlayerSoundsPlayOnTheHostAndItsFirstReportSpawnsItWithASound) {
  auto report = [&](int sound) {
    From(a, Msg(kA, 36).U16(300).U16(400).U8(1).U8(2).U8(3).S8(0).S8(0).U8(0).U8(sound).U8(0));
  };
  report(1);
  EXPECT_EQ(Played(), (std::vector<double>{snd::snd_spawn})) << "the creating report plays the spawn, not its sound";
  const struct {
    int number;
    std::vector<double> played;
  } cases[] = {{1, {snd::snd_footstep1}}, {4, {snd::snd_drop_heavy}}, {14, {snd::snd_death6}}, {0, {}}};
  for (const auto& c : cases) {
    Played().clear();
    report(c.number);
    EXPECT_EQ(Played(), c.played) << c.number;
  }
  Value player = Run(Get_Instance_From_Comp_Name, {kA});
  EXPECT_EQ(Target(player, v::player_sound_play).Get(), Value(0)) << "the last report's number is kept for the relay";
}

TEST_F(HostSounds, ARespawnPlaysTheSpawnSoundOnTheClientsPlayer) {
  Value player = PlayerFor(kA);
  const struct {
    const char* what;
    Msg message;
  } cases[] = {{"43", Msg(kA, 43).U16(kA).U16(50).U16(60).U8(1)},
               {"148 of a living player", Msg(kA, 148).U16(kA).U16(50).U16(60).U8(0).U8(2)},
               {"148 of a dead player", Msg(kA, 148).U16(kA).U16(50).U16(60).U8(1).U8(3)}};
  for (const auto& c : cases) {
    Played().clear();
    From(a, c.message);
    EXPECT_EQ(std::count(Played().begin(), Played().end(), snd::snd_spawn), 1) << c.what;
    With(player, [&] { EXPECT_EQ(Builtin(bv::x), Value(50)) << c.what; });
  }
}

TEST_F(HostTest, RespawnWithReviveFlagMovesTheOwnPlayerAndRelaysToTheOthers) {
  Value player = PlayerFor(kA);
  Target(player, v::life) = 20;
  Target(player, v::iamdead) = 1;
  From(a, Msg(kA, 148).U16(kA).U16(50).U16(60).U8(0).U8(9));
  EXPECT_EQ(Target(player, v::life).Get(), Value(20)) << "not dead: life stays";
  EXPECT_EQ(Target(player, v::iamdead).Get(), Value(0));
  EXPECT_EQ(Pending(), 1) << "relayed to every client but the respawning one";
  From(a, Msg(kA, 43).U16(kA).U16(50).U16(60).U8(10));
  EXPECT_EQ(Target(player, v::life).Get(), Value(100));
}

TEST_F(HostTest, ConfirmationRemovesOnlyTheSendersOwnPendingCopy) {
  As(controller, [] {
    std::vector<Value> list = {Value(60), Value(1)};
    Value packet = Packet_Number_Create({});
    Important_Message_Create_To_All({packet, 1000, 5, To_Array({60, 1})});
  });
  ASSERT_EQ(Pending(), 2);
  Value packet = ListValues(Of(controller, v::imp_message_id))[0];
  From(a, Msg(kA, 107).U16(packet.Int()));
  EXPECT_EQ(Pending(), 1);
  EXPECT_EQ(ListValues(Of(controller, v::imp_comp_name))[0], Value(kB));
}

TEST_F(HostTest, RagdollStateDoublesTheAnglesOfTheMatchingCopy) {
  int32_t copy = InstanceCreate(0, 0, obj::obj_physics_mimic);
  Target(copy, v::my_id) = kA;
  Target(copy, v::death_id) = 3;
  Target(copy, v::head) = 1;
  Msg m(kA, 118);
  m.U8(3).U8(0).U16(70).U16(80).S8(-90).S8(45);
  for (int i = 0; i < 8; ++i) m.S8(i);
  From(a, m);
  EXPECT_EQ(Target(copy, v::body_x).Get(), Value(70));
  EXPECT_EQ(Target(copy, v::body_angle).Get(), Value(-180));
  EXPECT_EQ(Target(copy, v::head_angle).Get(), Value(90));
  EXPECT_EQ(Target(copy, v::leg4_angle).Get(), Value(14));
  EXPECT_EQ(Target(copy, v::hat_angle).Get(), Value(0));
  // The whole-body form carries four fields and leaves the angles.
  From(a, Msg(kA, 118).U8(3).U8(1).U16(71).U16(81));
  EXPECT_EQ(Target(copy, v::obliterate).Get(), Value(1));
  EXPECT_EQ(Target(copy, v::body_angle).Get(), Value(-180));
  // Another death's state finds no copy.
  From(a, Msg(kA, 118).U8(4).U8(1).U16(1).U16(1));
  EXPECT_EQ(Target(copy, v::body_x).Get(), Value(71));
}

// The hat angle travels when the sender's copy still had its hat, which
// this copy cannot know: with or without it the state is applied, and a
// position left of or above the room reads back negative.
TEST_F(HostTest, RagdollStateWithOrWithoutTheHatAngle) {
  int32_t copy = InstanceCreate(0, 0, obj::obj_physics_mimic);
  Target(copy, v::my_id) = kA;
  Target(copy, v::death_id) = 3;
  Target(copy, v::head) = 0;  // this copy still shows the hat
  for (bool withHat : {true, false}) {
    SCOPED_TRACE(withHat);
    Msg m(kA, 118);
    m.U8(3).U8(0).U16(-60 & 0xFFFF).U16(80);
    for (int i = 0; i < 10; ++i) m.S8(i);
    if (withHat) m.S8(20);
    From(a, m);
    EXPECT_EQ(Target(copy, v::body_x).Get(), Value(-60));
    EXPECT_EQ(Target(copy, v::leg4_angle).Get(), Value(18));
    EXPECT_EQ(Target(copy, v::hat_angle).Get(), Value(withHat ? 40 : 0));
  }
}

TEST_F(HostTest, TauntMessages) {
  From(a, Msg(kA, 115).U8(2).U8(1));
  EXPECT_EQ(Pending(), 2);

  From(a, Msg(kA, 135)
              .Str("Hi!")
              .Str("a\x02"
                   "b")
              .Str("")
              .U8(2));
  EXPECT_EQ(ListGet(Global(g::cl_taunt_title)[1], 1), Value("ab"));
  EXPECT_EQ(Pending(), 2 + 3) << "its titles to every other client, and the others' titles to it";

  ListSet(Global(g::cl_has_taunt)[0], 1, 1);
  a.Drain(50);
  From(a, Msg(kA, 140).U8(3).U16(kA).U16(44444).U16(kA));
  auto reply = a.Receive();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(Bytes(reply->begin() + 6, reply->end()),
            (Bytes{140, 1, 0x67, 0x2B, 1, 'H', 'i', '!', 0, 0, 'a', 'b', 0, 0, 0}))
      << "unregistered and repeated numbers are not answered";
  From(a, Msg(kA, 140).U8(3).U16(kA));
  EXPECT_FALSE(a.Receive(100).has_value()) << "a query shorter than its count";
}

TEST_F(HostTest, ArrivingClientIsSentTheDropsInTheMapAndTheOthersCrossbowRounds) {
  g_WorldGame.room->height = 4000;
  PlayerFor(kA);
  Value hostPlayer = PlayerFor(kHost), playerB = PlayerFor(kB);
  With(hostPlayer, [] { Self(v::weapon_available_rounds).Set(4, -1); });
  With(playerB, [] { Self(v::weapon_available_rounds).Set(4, 9); });
  // Nothing in the map yet: no 106, but the 149 with both other players.
  From(a, Msg(kA, 54).U8(1));
  auto first = NextOfType(a, 149);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 8u + 2 * 3);
  EXPECT_EQ((*first)[7], 2);
  for (size_t at = 8; at < first->size(); at += 3) {
    const int who = U16At(*first, at), rounds = (*first)[at + 2];
    EXPECT_EQ(rounds, who == kHost ? 0 : 5) << who;  // kept within 0-5
  }

  int32_t parachute = 0, parcel = 0;
  As(controller, [&] {
    parachute = InstanceCreate(300.4, 0, obj::obj_parachute);
    parcel = InstanceCreate(400.7, 500.9, obj::obj_parcel);
  });
  As(InstanceOf(parachute), [] {
    SetBuiltin(bv::y, -60.2);  // still above the room
    Self(v::spawn_id) = 7;
    Self(v::item) = 3;
    Self(v::drop_speed) = 2.35;
  });
  As(InstanceOf(parcel), [] {
    Self(v::spawn_id) = 9;
    Self(v::item) = 5;
  });
  // The next map room: the client arrives anew.
  Run(Reset_Arrived_In_Game_From_Comp_Name, {kA});
  From(a, Msg(kA, 54).U8(1));
  auto gifts = NextOfType(a, 106);
  ASSERT_TRUE(gifts);
  EXPECT_EQ(U16At(*gifts, 2), kA);
  // Count 2; the parachute: kind 0, number, item, x 300 (rounded), y -60
  // (rounded up, in the low 16 bits), speed 2 and 35 hundredths; the parcel:
  // kind 1, number, item, x 400 and y 500 (rounded down).
  EXPECT_EQ(Bytes(gifts->begin() + 7, gifts->end()),
            (Bytes{2, 0, 7, 3, 44, 1, 196, 255, 2, 35, 1, 9, 5, 144, 1, 244, 1}));
  EXPECT_TRUE(NextOfType(a, 149));
  // A client not yet in the game is sent neither.
  From(a, Msg(kA, 54).U8(0));
  EXPECT_FALSE(a.Receive(100));
}

// ---- connected-client handlers ----

TEST_F(HostTest, ChatLineIsSanitisedAndEchoedToTheSpeaker) {
  From(a, Msg(kA, 23).Str("hi\x01 there"));
  auto toA = a.Receive(), toB = b.Receive();
  ASSERT_TRUE(toA && toB);
  Bytes expected = {22, 0x67, 0x2B, 'h', 'i', ' ', 't', 'h', 'e', 'r', 'e', 0};
  EXPECT_EQ(Bytes(toA->begin() + 6, toA->end()), expected);
  EXPECT_EQ(U16At(*toA, 4), U16At(*toB, 4)) << "one packet number for the broadcast";
}

TEST_F(HostTest, LeavingQueuesTheRemovalAndRelaysReliablyDuringAMatch) {
  MakeConsole();
  Global(g::col_message) = "";
  Value playerA = PlayerFor(kA);
  From(a, Msg(kA, 25));
  ASSERT_FALSE(ConsoleLines().empty());
  EXPECT_EQ(ConsoleLines().back(), "p has hung up his baubles.");
  EXPECT_EQ(ListValues(Global(g::cl_queue_remove)), (std::vector<Value>{kA}));
  EXPECT_EQ(Pending(), 2);
  EXPECT_EQ(Column(g::cl_comp_name).size(), 3u) << "the row goes at the next removal pass";
  Run(Remove_Clients);
  EXPECT_EQ(Column(g::cl_comp_name), (std::vector<Value>{kHost, kB}));
  EXPECT_FALSE(InstanceExists(playerA)) << "its player leaves the map with it";
}

// ---- arrival in the map and the catch-up ----

class ArrivalTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    hostPlayer = PlayerFor(kHost);
    PlayerFor(kB);
    As(controller, [&] {
      Self(v::position_buff) = Call(bi::buffer_create, 16, 1, 1);
      Self(v::local_player) = hostPlayer;
      Self(v::game_type) = 2;
      Self(v::game_taunts) = 0;
      int32_t mines = InstanceCreate(0, 0, obj::obj_mines);
      With(mines, [] {
        ListAdd(Self(v::mine_comp_name), kB);
        ListAdd(Self(v::mine_unique_id), 4);
        ListAdd(Self(v::mine_x), 10.6);
        ListAdd(Self(v::mine_y), 20.2);
      });
    });
    state = g_WorldGame.room->AddInstance(0, 0, obj::obj_game_state)->id;
    for (v::Instance flag :
         {v::startup_routine, v::doing_warmup, v::init_warmup, v::init_gameplay, v::doing_scoreboard, v::first_play}) {
      Target(state, flag) = 0;
    }
    Target(state, v::doing_gameplay) = 1;
    Target(state, v::gameplay_time_remaining) = 90000;
  }
  // Every datagram the client receives, its queued reliable ones included.
  std::vector<Bytes> Received() {
    As(controller, [] { Important_Message_Resend({}); });
    return a.Drain(150);
  }
  static std::vector<Bytes> OfType(const std::vector<Bytes>& all, int type) {
    std::vector<Bytes> out;
    for (const Bytes& d : all) {
      if (d.size() > 6 && d[6] == type) out.push_back(d);
    }
    return out;
  }
  Value hostPlayer;
  int32_t state = 0;
};

TEST_F(ArrivalTest, ArrivingClientSeesEveryPlayerItsTeamTheMinesAndThePhase) {
  From(a, Msg(kA, 54).U8(1));
  const std::vector<Bytes> got = Received();
  // Every other player where it stands, the host's own included.
  std::vector<int> described;
  for (const Bytes& d : OfType(got, 92)) described.push_back(U16At(d, 7));
  std::sort(described.begin(), described.end());
  EXPECT_EQ(described, (std::vector<int>{kB, kHost}));
  ASSERT_EQ(OfType(got, 100).size(), 1u);
  EXPECT_EQ(U16At(OfType(got, 100)[0], 7), kA);
  EXPECT_EQ(OfType(got, 78).size(), 1u) << "team game: its team to everybody";
  EXPECT_EQ(OfType(got, 80).size(), 1u) << "and both team scores to it";
  const std::vector<Bytes> mines = OfType(got, 117);
  ASSERT_EQ(mines.size(), 1u);
  EXPECT_EQ(Bytes(mines[0].begin() + 7, mines[0].begin() + 14), (Bytes{kB & 0xFF, kB >> 8, 4, 11, 0, 20, 0}));
  // Play runs: phase 2 with the time left, the score rows, and its play
  // clock starts now.
  ASSERT_EQ(OfType(got, 68).size(), 1u);
  const Bytes phase = OfType(got, 68)[0];
  EXPECT_EQ(phase[7], 2);
  EXPECT_EQ(phase[8] | (phase[9] << 8) | (phase[10] << 16), 90000);
  EXPECT_EQ(OfType(got, 69).size(), 3u);
  EXPECT_EQ(Column(g::cl_time)[1], Value(static_cast<double>(ClockMs())));
  EXPECT_FALSE(OfType(got, 108).empty());
}

TEST_F(ArrivalTest, PhaseSentFollowsTheFlagsAndNothingDuringStartUp) {
  struct Case {
    const char* what;
    std::vector<v::Instance> flags;
    int phase;  // -1: no 68
  } cases[] = {
      {"warm-up", {v::doing_warmup}, 1},
      {"warm-up and play", {v::init_warmup, v::doing_gameplay}, 2},
      {"score board", {v::doing_scoreboard}, 3},
      {"start-up routine", {v::startup_routine, v::doing_gameplay}, -1},
      {"no phase", {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (v::Instance flag : {v::startup_routine, v::doing_warmup, v::init_warmup, v::doing_gameplay, v::init_gameplay,
                             v::doing_scoreboard}) {
      Target(state, flag) = 0;
    }
    for (v::Instance flag : c.flags) Target(state, flag) = 1;
    // Where the match stands is told once per phase; the client has
    // confirmed what it was told before.
    ClockMs() += 3000;
    As(controller, [] {
      Important_Destroy({});
      Important_Init({});
    });
    From(a, Msg(kA, 54).U8(0));
    const std::vector<Bytes> phase = OfType(Received(), 68);
    if (c.phase < 0) {
      EXPECT_TRUE(phase.empty());
    } else {
      ASSERT_EQ(phase.size(), 1u);
      EXPECT_EQ(phase[0][7], c.phase);
    }
  }
}

// Saying again that it is in the game does not announce the client again,
// nor tell it again where the match stands in the same phase: ten 54s give
// each other client one arrival (100) and the client itself each mine and
// the phase once, and its play time starts at the first. The next phase is
// told once more.
TEST_F(ArrivalTest, ARepeatedArrivalIsAnnouncedOnceAndCaughtUpOncePerPhase) {
  size_t entered = 0, phases = 0, mines = 0, clocksToOthers = 0;
  const double arrived = static_cast<double>(ClockMs());
  for (int i = 0; i < 10; ++i) {
    From(a, Msg(kA, 54).U8(1));
    As(controller, [] { Important_Message_Resend({}); });
    const std::vector<Bytes> toB = b.Drain(20);
    entered += OfType(toB, 100).size();
    clocksToOthers += OfType(toB, 108).size();
    const std::vector<Bytes> got = a.Drain(20);
    phases += OfType(got, 68).size();
    mines += OfType(got, 117).size();
    ClockMs() += 100;
  }
  EXPECT_EQ(entered, 1u);
  EXPECT_EQ(mines, 1u);
  EXPECT_EQ(phases, 1u);
  EXPECT_EQ(clocksToOthers, 0u) << "the players' times go to the asker alone";
  EXPECT_EQ(Column(g::cl_time)[1], Value(arrived)) << "its play time starts at its first report";
  // Everything sent so far is confirmed; the score board runs now.
  As(controller, [] {
    Important_Destroy({});
    Important_Init({});
  });
  Target(state, v::doing_gameplay) = 0;
  Target(state, v::doing_scoreboard) = 1;
  From(a, Msg(kA, 54).U8(1));
  const std::vector<Bytes> got = Received();
  ASSERT_EQ(OfType(got, 68).size(), 1u) << "the next phase is told";
  EXPECT_EQ(OfType(got, 68)[0][7], 3);
  EXPECT_TRUE(OfType(got, 117).empty());
  EXPECT_TRUE(OfType(b.Drain(20), 100).empty());
  From(a, Msg(kA, 54).U8(1));
  EXPECT_TRUE(OfType(Received(), 68).empty());
}

TEST_F(ArrivalTest, WarmupRequestIsAnsweredOnlyWithAWarmup) {
  As(controller, [] { Self(v::game_warmup) = 0; });
  From(a, Msg(kA, 51));
  EXPECT_FALSE(a.Receive(100));
  As(controller, [] { Self(v::game_warmup) = 2; });
  From(a, Msg(kA, 51));
  auto answer = a.Receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(Bytes(answer->begin() + 6, answer->end()), (Bytes{53, 2}));
}

TEST_F(HostTest, RemovalRequestIsAnsweredOnTheRegisteredPort) {
  UdpSink other;
  From(a, Msg(kA, 12).U16(kHost).U32(other.port()));
  auto reply = a.Receive();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(*reply, (Bytes{0x31, 0xD4, 0x67, 0x2B, 13}));
  EXPECT_FALSE(other.Receive(100).has_value());
  EXPECT_EQ(ListValues(Global(g::cl_queue_remove)), (std::vector<Value>{kA}));
}

// A request from a number this host does not list, or from a listed number
// at an address not its own, is answered 14 where it came from: never on
// the port the message names.
TEST_F(HostTest, RemovalRequestOfAnUnlistedClientIsAnswered14AtItsSourcePort) {
  UdpSink stranger, named;
  From(stranger, Msg(777, 12).U16(kHost).U32(named.port()));
  auto reply = stranger.Receive();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(*reply, (Bytes{0x31, 0xD4, 0x09, 0x03, 14}));
  From(stranger, Msg(kA, 12).U16(kHost).U32(named.port()));
  reply = stranger.Receive();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(*reply, (Bytes{0x31, 0xD4, 0x67, 0x2B, 14}));
  EXPECT_FALSE(named.Receive(100).has_value()) << "nothing goes to the named port";
  EXPECT_FALSE(a.Receive(100).has_value());
  EXPECT_TRUE(ListValues(Global(g::cl_queue_remove)).empty()) << "nobody is removed";
  // A request to another host is not answered.
  From(stranger, Msg(777, 12).U16(kHost + 1).U32(named.port()));
  EXPECT_FALSE(stranger.Receive(100).has_value());
}

TEST_F(HostTest, LobbyArrivalIsAnnouncedToEveryClientWithItsOwnNumber) {
  MakeConsole();
  Global(g::col_message) = "";
  From(b, Msg(kB, 5).U16(kHost));
  ASSERT_FALSE(ConsoleLines().empty());
  EXPECT_EQ(ConsoleLines().back(), "p joined the lobby.");
  EXPECT_EQ(Column(g::cl_arrived_in_lobby)[2], Value(1));
  auto toA = a.Receive(), toB = b.Receive();
  ASSERT_TRUE(toA && toB);
  EXPECT_EQ(U16At(*toA, 2), kA);
  EXPECT_EQ(U16At(*toB, 2), kB);
  EXPECT_EQ(Bytes(toB->begin() + 6, toB->end()),
            (Bytes{142, 3, 0x31, 0xD4, 0, 0x67, 0x2B, 0, 0xCE, 0x56, 1, 0xCE, 0x56}));
  From(b, Msg(kB, 5).U16(kHost + 1));
  EXPECT_FALSE(a.Receive(100).has_value()) << "addressed to another host";
}

TEST_F(HostTest, HoldingAreaAnnouncementKeepsOnlyTheAllowedTaunts) {
  struct Case {
    int taunts, tauntNum;
    std::vector<Value> has;
  } cases[] = {{0, 2, {0, 0, 0}}, {1, 0, {1, 0, 0}}, {1, 2, {1, 0, 1}}};
  for (const Case& c : cases) {
    ClockMs() += 1000;  // one announcement a second is answered
    As(controller, [&] {
      Self(v::game_taunts) = c.taunts;
      Self(v::game_taunt_num) = c.tauntNum;
    });
    From(a, Msg(kA, 93).U16(kHost).U8(1).U8(0).U8(1).Str("one").Str("two").Str("three"));
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(ListGet(Global(g::cl_has_taunt)[slot], 1), c.has[slot]);
    auto list = a.Receive();
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ((*list)[6], 141);
    EXPECT_EQ((*list)[7], 3) << "every row, the sender's own included";
    auto row = b.Receive();
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(Bytes(row->begin() + 6, row->end()), (Bytes{15, 0x67, 0x2B, 'p', 0, 40, 0, 3, 3, 0, 0, 0, 0, 0}));
  }
  EXPECT_EQ(ListGet(Global(g::cl_taunt_title)[2], 1), Value("three"));
}

// In the lobby the time-out kick is a plain 16, sent once.
TEST_F(HostTest, LobbyTimeOutKickIsSentOnce) {
  MakeConsole();
  Global(g::col_message) = "";
  Global(g::global_emitter) = 7;
  CInstance* lobby = LobbyInsteadOfMap();
  double now = static_cast<double>(ClockMs());
  ListSet(Global(g::cl_heartbeat), 1, now - 60000);
  ListSet(Global(g::cl_heartbeat), 2, now);
  As(lobby, [now] {
    Self(v::chk_beats) = 50;
    Self(v::chk_time) = now - 50000;
    Check_Heartbeats({});
  });
  auto told = NextOfType(a, 16);
  ASSERT_TRUE(told.has_value());
  EXPECT_FALSE(NextOfType(a, 16).has_value());
}

// 5, 64 and 93 each make the host send to every client (142, 80, a roster
// row 15) or send a whole client list (141): one of each kind a second per
// client is answered.
TEST_F(HostTest, RosterRequestsAreAnsweredOnceASecondPerClient) {
  MakeConsole();
  Global(g::col_message) = "";
  auto round = [&] {
    for (int i = 0; i < 10; ++i) {
      From(a, Msg(kA, 93).U16(kHost).U8(0).U8(0).U8(0).Str("").Str("").Str(""));
      From(a, Msg(kA, 5).U16(kHost));
      From(a, Msg(kA, 64).U16(kHost));
      ClockMs() += 50;
    }
  };
  auto types = [](UdpSink& sink) {
    std::map<int, int> seen;
    for (const Bytes& d : sink.Drain(100)) ++seen[d.size() > 6 ? d[6] : -1];
    return seen;
  };
  round();
  EXPECT_EQ(types(a), (std::map<int, int>{{80, 1}, {141, 1}, {142, 1}}));
  EXPECT_EQ(types(b), (std::map<int, int>{{15, 1}, {80, 1}, {142, 1}}));
  ClockMs() += 1000;
  From(a, Msg(kA, 64).U16(kHost));
  EXPECT_EQ(types(b), (std::map<int, int>{{80, 1}}));
}

// A sender that rotates its source port, or its address, cannot fill the
// log: a dropped-message line at most once a second per address and five a
// second in all.
TEST_F(HostTest, DroppedMessageLinesAreLimitedPerAddressAndInAll) {
  const Bytes shortCheck = Msg(40000, 102).U8(1).bytes;  // the password check ends before its text
  auto dropLines = [&] {
    return std::count_if(out.lines.begin(), out.lines.end(),
                         [](const std::string& l) { return l.rfind("Dropped message 102", 0) == 0; });
  };
  for (int i = 0; i < 3000; ++i) Deliver(shortCheck, static_cast<uint16_t>(30000 + i));
  EXPECT_EQ(dropLines(), 1);
  ClockMs() += 1000;
  for (int i = 0; i < 200; ++i) {
    const std::string ip = "127.0.1." + std::to_string(i);
    Deliver(shortCheck, 30000, ip.c_str());
  }
  EXPECT_EQ(dropLines(), 1 + 5);
}

// An explosion that leaves its victim at -15 sends 65 with health 0 (not
// 241), which every client reads as the death it is.
TEST_F(HostTest, AnExplosionFragCarriesHealthClampedToZero) {
  PlayerFor(kA);
  PlayerFor(kB);
  As(controller, [] {
    Self(v::will_kill) = 0;  // the kill line is the HUD's, not looked at here
    Self(v::hit_sound) = 2;
    Self(v::position_buff) = Call(bi::buffer_create, 64, 1, 1);  // the controller's resend buffer
    Send_Explosion_Collision_To_All_Clients({kA, kB, 20, 90, -15, 1, 7});
    Important_Message_Resend({});
  });
  auto frag = NextOfType(b, 65);
  ASSERT_TRUE(frag.has_value());
  EXPECT_EQ(Bytes(frag->begin() + 6, frag->end()),
            (Bytes{65, kB & 0xFF, kB >> 8, kA & 0xFF, kA >> 8, 20, 45, 0, 1, 2, 7}));
}

TEST_F(HostTest, TeamScoreRequestReachesEveryClient) {
  ListSet(Global(g::team_scores), 0, 4);
  ListSet(Global(g::team_scores), 1, 300);
  From(a, Msg(kA, 64).U16(kHost));
  for (UdpSink* s : {&a, &b}) {
    auto got = s->Receive();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(Bytes(got->begin() + 6, got->end()), (Bytes{80, 4, 0, 0x2C, 0x01}));
  }
}

TEST_F(HostTest, BeachBallMessagesReachEveryClientWithItsOwnNumber) {
  // push: x, y, push, spin -3, two pushes, the fourth argument
  Run(Send_Beachball_Force, {700, 300, 40, -3, 12, 9, 1});
  // state: x, y, speed -5 and 7, half rotation 90, angular velocity -300
  Run(Send_Beachball_Update, {701, 301, -5, 7, 90, -300});
  Run(Send_Beachball_Saved, {kA, 1});
  const std::vector<Bytes> expected = {
      {122, 0xBC, 0x02, 0x2C, 0x01, 40, 0xFD, 12, 9, 1},
      {123, 0xBD, 0x02, 0x2D, 0x01, 0xFB, 7, 90, 0xD4, 0xFE},
      {127, kA & 0xFF, kA >> 8, 1},
  };
  for (UdpSink* s : {&a, &b}) {
    for (const Bytes& body : expected) {
      auto got = s->Receive();
      ASSERT_TRUE(got.has_value()) << int(body[0]);
      EXPECT_EQ(U16At(*got, 0), kHost);
      EXPECT_EQ(U16At(*got, 2), s == &a ? kA : kB);
      EXPECT_EQ(Bytes(got->begin() + 6, got->end()), body);
    }
  }
  EXPECT_FALSE(host.Receive(50)) << "the host's own row is not sent to";
}

TEST_F(HostTest, ForceStartDuringPlayAnswersTwo) {
  MakeConsole();
  int32_t state = g_WorldGame.room->AddInstance(0, 0, obj::obj_game_state)->id;
  Target(state, v::end_of_game) = 0;
  From(a, Msg(kA, 147));
  auto reply = a.Receive();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(Bytes(reply->begin() + 6, reply->end()), (Bytes{147, 2}));
  ASSERT_FALSE(ConsoleLines().empty());
  EXPECT_EQ(ConsoleLines().back(), "p requested CLIENT_FORCE_SERVER_START. Result - Failed.");
}

// ---- join and discovery ----

class Join : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    As(controller, [] {
      Value table;
      table.Set(2, 2, "Team Death Match");
      table.Set(5, 1, "4");
      table.Set(5, 2, "8");
      table.Set(6, 0, "Icebox 1");
      Self(v::setup_lists) = table;
      Self(v::game_name) = "g";
      Self(v::game_type) = 2;
      Self(v::game_players) = 1;
      Self(v::game_maps) = 0;
      Self(v::game_pass) = "";
      Self(v::game_taunts) = 1;
      Self(v::game_taunt_num) = 2;
    });
    // The separator the notices put after a name, as the boot sets it.
    Global(g::col_message) = "^7";
  }
  Msg Request(const char* version, const char* password) {
    Msg m(kA, 119);
    m.Str("New<Guy>").U32(5).U8(0).Str(version).Str(password);
    return m;
  }
  // The type of the one reply, -1 for none.
  int ReplyType(UdpSink& sink) {
    auto reply = sink.Receive(300);
    return reply && reply->size() >= 7 ? (*reply)[6] : -1;
  }
};

TEST_F(Join, RefusalsComeInTheirOrderAndAnAdmissionGetsANewNumber) {
  MakeConsole();
  UdpSink joiner;
  std::ofstream(folder / "list.ban") << "127.0.0.1:" << joiner.port() << "\r\n";
  Deliver(Request("0.9", "x").bytes, joiner.port());
  EXPECT_EQ(ReplyType(joiner), 120) << "version before the ban";
  Deliver(Request("1.0", "x").bytes, joiner.port());
  EXPECT_EQ(ReplyType(joiner), 132) << "the ban before the password";
  UdpSink restarted;
  Deliver(Request("1.0", "x").bytes, restarted.port());
  EXPECT_EQ(ReplyType(restarted), 132) << "the ban holds for the address from another port";
  std::filesystem::remove(folder / "list.ban");
  As(controller, [] { Self(v::game_pass) = "pw"; });
  Deliver(Request("1.0", "x").bytes, joiner.port());
  EXPECT_EQ(ReplyType(joiner), 136);
  Deliver(Request("1.0", "pw").bytes, joiner.port());
  auto accept = joiner.Receive();
  ASSERT_TRUE(accept.has_value());
  EXPECT_EQ((*accept)[6], 66) << "no lobby: the in-match acceptance";
  EXPECT_EQ(U16At(*accept, 2), kA) << "addressed to the number the client sent";
  uint16_t assigned = U16At(*accept, 7);
  EXPECT_NE(assigned, kA) << "the number was taken";
  EXPECT_EQ(Column(g::cl_comp_name).back(), Value(assigned));
  EXPECT_EQ(Column(g::cl_play_name).back(), Value("NewGuy"));
  auto notice = b.Receive();
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ((*notice)[6], 95);
  // The others' notice, and the host's own line, name the newcomer with the
  // separator after the name.
  const std::string text = "NewGuy^7 connected.";
  EXPECT_EQ(Bytes(notice->begin() + 7, notice->end()), [&] {
    Bytes expected = {0};
    expected.insert(expected.end(), text.begin(), text.end());
    expected.push_back(0);
    return expected;
  }());
  ASSERT_FALSE(ConsoleLines().empty());
  EXPECT_EQ(ConsoleLines().back(), "NewGuy connected.");
  // Four players now: the limit of entry 1 ("4") is reached.
  UdpSink late;
  Deliver(Msg(44444, 119).Str("x").U32(5).U8(0).Str("1.0").Str("pw").bytes, late.port());
  EXPECT_EQ(ReplyType(late), 11);
}

TEST_F(Join, ListedJoinNeedsAPasswordCheckFromTheSameAddressAndPort) {
  As(controller, [] {
    Self(v::game_pass) = "pw";
    Self(v::game_players) = 2;
  });
  UdpSink joiner, other;
  auto join = [&](UdpSink& from) {
    Deliver(Msg(33333, 4).U16(kHost).Str("n").U16(40).U32(1).U8(0).Str("1.0").bytes, from.port());
    return ReplyType(from);
  };
  EXPECT_EQ(join(joiner), 136);
  Deliver(Msg(33333, 102).U8(9).Str("pw").bytes, joiner.port());
  auto verdict = joiner.Receive();
  ASSERT_TRUE(verdict.has_value());
  EXPECT_EQ(Bytes(verdict->begin() + 4, verdict->end()), (Bytes{0, 0, 102, 9, 1}));
  EXPECT_EQ(join(other), 136) << "another port has not passed";
  EXPECT_EQ(join(joiner), 66);
  As(controller, [] { Self(v::game_pass) = "new"; });
  UdpSink third;
  Deliver(Msg(35555, 102).U8(1).Str("pw").bytes, third.port());
  third.Receive();
  EXPECT_EQ(join(third), 136) << "a pass ends with the password it matched";
}

// A join that comes again from an admitted client's address and port (its
// answer was lost, or it arrived twice) is answered with the same number
// and admits nobody new.
TEST_F(Join, ARepeatedJoinIsAnsweredWithTheSameNumber) {
  As(controller, [] { Self(v::game_players) = 1; });
  UdpSink joiner;
  const Bytes join = Msg(33333, 4).U16(kHost).Str("n").U16(40).U32(1).U8(0).Str("1.0").bytes;
  const size_t rows = Column(g::cl_comp_name).size();
  std::vector<uint16_t> numbers;
  for (int i = 0; i < 3; ++i) {
    Deliver(join, joiner.port());
    auto accept = NextOfType(joiner, 66);
    ASSERT_TRUE(accept.has_value()) << "join " << i;
    numbers.push_back(U16At(*accept, 7));
  }
  EXPECT_EQ(numbers[1], numbers[0]);
  EXPECT_EQ(numbers[2], numbers[0]);
  EXPECT_EQ(Column(g::cl_comp_name).size(), rows + 1);
}

// A join's source can be forged: its place is held for a short time only
// until the client's next datagram comes from the address it joined from,
// and one address holds few such places at once.
TEST_F(Join, UnheardJoinsHoldTheirPlacesBrieflyAndFewPerAddress) {
  As(controller, [] {
    Self(v::game_players) = 2;  // up to 8 players; the host, A and B are in
    Self(v::chk_beats) = 50;
    Self(v::chk_time) = static_cast<double>(ClockMs());
  });
  const size_t rows = Column(g::cl_comp_name).size();
  auto forged = [&](int i) {
    Deliver(Msg(30000 + i, 119).Str("f").U32(5).U8(0).Str("1.0").Str("").bytes, static_cast<uint16_t>(40000 + i),
            "127.0.0.3");
  };
  for (int i = 0; i < 6; ++i) forged(i);
  EXPECT_EQ(Column(g::cl_comp_name).size(), rows + 4) << "four places for one address, the rest unanswered";

  UdpSink real(0, 0x7F000002u);
  Deliver(Request("1.0", "").bytes, real.port(), "127.0.0.2");
  auto accept = NextOfType(real, 66);
  ASSERT_TRUE(accept.has_value()) << "another address still gets in";
  const uint16_t assigned = U16At(*accept, 7);
  Deliver(Msg(assigned, 18).bytes, real.port(), "127.0.0.2");  // its first heartbeat

  auto check = [&] { As(controller, [] { Check_Heartbeats({}); }); };
  ClockMs() += 15000;
  check();
  EXPECT_EQ(Column(g::cl_comp_name).size(), rows + 5) << "held for the whole short hold";
  ClockMs() += 1;
  check();
  std::vector<Value> expected = {kHost, kA, kB, static_cast<double>(assigned)};
  EXPECT_EQ(Column(g::cl_comp_name), expected) << "the unheard joins left; the client that spoke stays";
  forged(6);
  EXPECT_EQ(Column(g::cl_comp_name).size(), rows + 2) << "the freed places take joins again";
}

TEST_F(Join, ProbesAreAnsweredWithTheServerInformation) {
  UdpSink browser, named;
  // The named port is neither the sender's nor a game port: no answer, so
  // a probe cannot aim the answer at any port of its sender's address.
  Deliver(Msg(33333, 94).U16(named.port()).bytes, browser.port());
  Deliver(Msg(33333, 94).U16(53).bytes, browser.port());
  EXPECT_FALSE(named.Receive(100).has_value());
  EXPECT_FALSE(browser.Receive(50).has_value());
  Deliver(Msg(33333, 94).U16(named.port()).bytes, named.port());
  auto info = named.Receive();
  ASSERT_TRUE(info.has_value()) << "answered on the port the message names";
  Bytes expected = {0x31, 0xD4, 0x35, 0x82, 0, 0, 2, 'g', 0, 2};
  for (char c : std::string("Team Death Match")) expected.push_back(static_cast<uint8_t>(c));
  for (int x : {0, 3, 1}) expected.push_back(static_cast<uint8_t>(x));
  for (char c : std::string("Icebox 1")) expected.push_back(static_cast<uint8_t>(c));
  expected.push_back(0);
  expected.push_back(0);
  EXPECT_EQ(*info, expected);
  Deliver(Msg(33333, 1).U16(kHost).bytes, browser.port());
  EXPECT_EQ(browser.Receive(), (Bytes{0x31, 0xD4, 0x35, 0x82, 0, 0, 8}));
  Deliver(Msg(33333, 1).U16(kHost + 1).bytes, browser.port());
  EXPECT_FALSE(browser.Receive(100).has_value()) << "a ping for another host";
}

TEST_F(Join, AHostsOwnLobbyAnswersProbesWithItsRegistryCount) {
  // A lobby made by its Create, as MAKE IT makes it: the host's handlers
  // must find the registry through it, or the first probe stops the game.
  Global(g::iamserver) = 1;
  Global(g::server_port) = 27920;
  for (g::Global emitter : {g::global_emitter, g::global_emitter_music})
    Global(emitter) = Call(bi::audio_emitter_create);
  const int32_t lobby = InstanceCreate(0, 0, obj::obj_lobby);
  As(InstanceOf(lobby), [] {  // as MAKE IT sets up the lobby it made
    Self(v::game_name) = "g";
    Self(v::game_type) = 2;
    Self(v::game_players) = 1;
    Self(v::game_maps) = 0;
  });
  UdpSink browser;
  DeliverDatagram(InstanceOf(lobby), Server_Messages, Msg(33333, 94).U16(browser.port()).bytes, Global(g::udp_socket),
                  browser.port());
  auto info = browser.Receive();
  ASSERT_TRUE(info.has_value());
  ASSERT_GE(info->size(), 7u);
  EXPECT_EQ((*info)[6], 2) << "the server information";
  EXPECT_EQ(ListSize(Of(InstanceOf(lobby), v::icl_comp_name)), 1) << "the host's own row";
}

// ---- send primitives ----

TEST_F(HostTest, BroadcastSendsOneNumberedPacketPerClientDifferingInTheRecipient) {
  UdpSink c;
  AddRow(33333, c);
  int32_t before = Global(g::last_packet_number).Int();
  As(controller, [] {
    Self(v::msg_args) = 2;
    Send_Message_To_All_Clients({22, 7, 3, "yo", 11, 9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  });
  std::vector<Bytes> got = {*a.Receive(), *b.Receive(), *c.Receive()};
  for (Bytes& g : got) {
    EXPECT_EQ(Bytes(g.begin() + 6, g.end()), (Bytes{22, 7, 0, 'y', 'o', 0})) << "msg_args = 2 writes two pairs";
    g[2] = g[3] = 0;
  }
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(got[1], got[2]);
  EXPECT_EQ(Global(g::last_packet_number).Int(), before + 1);
}

TEST_F(HostTest, BroadcastWithoutClientsTakesNoPacketNumber) {
  Run(List_Remove_Client, {2});
  Run(List_Remove_Client, {1});
  int32_t before = Global(g::last_packet_number).Int();
  As(controller, [] {
    Self(v::msg_args) = 1;
    Send_Message_To_All_Clients({22, 7, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Send_Message_To_Client({22, kA, 7, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  });
  EXPECT_EQ(Global(g::last_packet_number).Int(), before);
  EXPECT_FALSE(host.Receive(100).has_value());
}

TEST_F(HostTest, ExceptFormSkipsTheExcludedClientAndCapsAtSevenPairs) {
  As(controller, [] {
    Self(v::msg_args) = 9;
    Send_Message_To_All_Clients_Except_This_One({30, kA, 1, 1, 2, 1, 3, 1, 4, 1, 5, 1, 6, 1, 7, 1});
  });
  EXPECT_FALSE(a.Receive(100).has_value());
  auto got = b.Receive();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(Bytes(got->begin() + 6, got->end()), (Bytes{30, 1, 2, 3, 4, 5, 6, 7}));
}

// A score outside its u16 field refuses the message: team scores only ever
// count up from 0, so nothing the game sends is lost.
TEST_F(HostTest, ScoreBroadcasts) {
  ListSet(Global(g::team_scores), 0, 65536);
  ListSet(Global(g::team_scores), 1, 0);
  As(controller, [] { Send_Team_DM_Scores({1}); });
  EXPECT_EQ(Pending(), 0) << "65536 is no u16: nothing is queued";
  ListSet(Global(g::team_scores), 0, 65535);
  As(controller, [] {
    Send_Team_DM_Scores({1});
    Send_Win_To_All_Clients({kA, 7});
  });
  ASSERT_EQ(Pending(), 2) << "one reliable 81 per registered client";
  Value pairs = ListValues(Of(controller, v::imp_values_array))[0];
  std::vector<Value> queued;
  for (int i = 0; i < pairs.Length(); ++i) queued.push_back(pairs[i]);
  EXPECT_EQ(queued, (std::vector<Value>{81, 1, 65535, 3, 0, 3, 1, 10}));
  auto wins = b.Receive();
  ASSERT_TRUE(wins.has_value());
  EXPECT_EQ(Bytes(wins->begin() + 6, wins->end()), (Bytes{77, 0x67, 0x2B, 7, 0}));
}

// ---- supervision ----

TEST_F(HostTest, PingListCarriesTheClientsThatHaveAnswered) {
  UdpSink c;
  AddRow(33333, c);
  ListSet(Global(g::cl_ping), 2, 75);
  ListSet(Global(g::cl_ping), 3, -1);
  As(controller, [] { Send_Pings_To_All_Setup({}); });
  ClockMs() += 2000;
  As(controller, [] { Send_Pings_To_All({}); });
  EXPECT_FALSE(a.Receive(100).has_value()) << "exactly 2000 ms is not yet due";
  ClockMs() += 1;
  As(controller, [] { Send_Pings_To_All({}); });
  auto toA = a.Receive(), toC = c.Receive();
  ASSERT_TRUE(toA && toC) << "the client that has not answered still gets the list";
  EXPECT_EQ(Bytes(toA->begin() + 6, toA->end()), (Bytes{21, 2, 0x67, 0x2B, 40, 0, 0xCE, 0x56, 75, 0}));
  EXPECT_EQ(U16At(*toC, 2), 33333);
  // Nobody has answered: nothing is sent.
  ListSet(Global(g::cl_ping), 1, -1);
  ListSet(Global(g::cl_ping), 2, -1);
  ClockMs() += 2001;
  As(controller, [] { Send_Pings_To_All({}); });
  EXPECT_FALSE(a.Receive(100).has_value());
  As(controller, [] { Send_Pings_To_All_Kill({}); });
}

TEST_F(HostTest, PingRequestGoesOutEveryTwoSecondsAndTheAnswerSetsThePing) {
  From(a, Msg(kA, 20));
  EXPECT_EQ(Column(g::cl_ping)[1], Value(40)) << "an answer before any request changes nothing";
  As(controller, [] {
    Self(v::chk_ping) = CurrentTime() - 1999;
    Self(v::chk_ping_time) = 2;
    Ping_In_Game({});
  });
  EXPECT_FALSE(a.Receive(100).has_value());
  ClockMs() += 1;
  As(controller, [] { Ping_In_Game({}); });
  auto request = a.Receive();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->size(), 7u);
  EXPECT_EQ((*request)[6], 19);
  ClockMs() += 123;
  From(a, Msg(kA, 20));
  EXPECT_EQ(Column(g::cl_ping)[1], Value(123));
}

TEST_F(HostTest, HeartbeatCheckDropsEveryClientSilentForFiftySeconds) {
  UdpSink c;
  AddRow(33333, c);
  MakeConsole();
  Global(g::col_message) = "";
  Value playerA = PlayerFor(kA);
  double now = static_cast<double>(ClockMs());
  ListSet(Global(g::cl_heartbeat), 1, now - 50000);
  ListSet(Global(g::cl_heartbeat), 2, now - 10000);
  ListSet(Global(g::cl_heartbeat), 3, now - 70000);
  As(controller, [now] {
    Self(v::chk_beats) = 50;
    Self(v::chk_time) = now - 50000;
    Check_Heartbeats({});
  });
  EXPECT_EQ(Column(g::cl_comp_name), (std::vector<Value>{kHost, kB}));
  EXPECT_EQ(Pending(), 3) << "a reliable 17 to each client still listed at each drop: b and c, then b";
  // The dropped client's reliable 16 goes to the address it had, five times
  // a second apart, though its row is gone.
  std::vector<Bytes> told;
  for (int pass = 0; pass < 8; ++pass) {
    As(controller, [] { Important_Message_Resend({}); });
    while (auto d = NextOfType(a, 16)) told.push_back(*d);
    ClockMs() += 1000;
  }
  ASSERT_EQ(told.size(), 5u);
  for (const Bytes& d : told) {
    EXPECT_EQ(d, told[0]) << "the same datagram, packet number included";
    EXPECT_EQ(U16At(d, 2), kA);
    EXPECT_EQ(Bytes(d.begin() + 6, d.end()), (Bytes{16, 't', 'i', 'm', 'e', 'd', ' ', 'o', 'u', 't', 0}));
  }
  EXPECT_EQ(Global(g::check_time).Get(), Value(now));
  EXPECT_FALSE(InstanceExists(playerA)) << "its player leaves the map";
  const std::vector<std::string> lines = ConsoleLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "p timed out"), 2) << "a notice for each dropped client";
}

// ---- death ids ----

TEST_F(HostTest, DeathIdsRunToTwoHundredFiftyFiveThenWrapPerPlayer) {
  std::vector<Value> ids;
  for (int i = 0; i < 256; ++i) ids.push_back(Run(Death_ID_Generate, {kA}));
  EXPECT_EQ(ids[0], Value(1));
  EXPECT_EQ(ids[254], Value(255));
  EXPECT_EQ(ids[255], Value(0));
  EXPECT_EQ(Run(Death_ID_Get_Current, {kB}), Value(0)) << "another player's counter does not move";
  EXPECT_EQ(Run(Death_ID_Generate, {99999}), Value(0));
}

// ---- ban list ----

class BanList : public HostTest {
 protected:
  std::string File() {
    std::ifstream in(folder / "list.ban", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Write(const std::string& text) { std::ofstream(folder / "list.ban", std::ios::binary) << text; }
};

// A ban is by address: the banned copy is refused from any port.
TEST_F(BanList, LinesAreCleanedAndBanTheirAddressFromAnyPort) {
  struct Case {
    const char* file;
    Value port;
    int listed;
  } cases[] = {
      {"10.0.0.7:27920\r\n", 27920, 1},
      {"10.0.0.7 : 27920x\n", Value("27920"), 1},
      {"10.0.0.7\n", 27920, 1},
      {"10.0.0.7:27920:1:\n", 27920, 0},
      {"10.0.0.7:027920\n", 27920, 1},
      {"10.0.0.7:27921\n", 27920, 1},
      {"10.0.0.70:27920\n10.0.0.:1\n", 27920, 0},
      {"# list\n\n1.2.3.4:5\n10.0.0.7:27920", 27922, 1},
  };
  for (const Case& c : cases) {
    Write(c.file);
    EXPECT_EQ(Run(Ban_Check, {"10.0.0.7", c.port}), Value(c.listed)) << c.file;
  }
  std::filesystem::remove(folder / "list.ban");
  EXPECT_EQ(Run(Ban_Check, {"10.0.0.7", 27920}), Value(0)) << "no file bans nobody";
  EXPECT_EQ(Run(Ban_Clean, {"a1.2 :3\r\n"}), Value("1.2:3"));
}

TEST_F(BanList, AddedClientsAreListedOnceAndTheFileIsKeptWhole) {
  Write("1.2.3.4:5");
  Run(Ban_Add, {kA});
  std::string entry = "127.0.0.1:" + std::to_string(a.port()) + "\n";
  EXPECT_EQ(File(), "1.2.3.4:5\n" + entry) << "the last line keeps its own line";
  EXPECT_EQ(Run(Ban_Check, {"127.0.0.1", a.port()}), Value(1));
  Run(Ban_Add, {kA});
  Run(Ban_Add, {99999});
  EXPECT_EQ(File(), "1.2.3.4:5\n" + entry) << "listed or unregistered: unchanged";
  std::filesystem::remove(folder / "list.ban");
  Run(Ban_Add, {kB});
  EXPECT_EQ(File(), "127.0.0.1:" + std::to_string(b.port()) + "\n") << "made when missing";
}

// A hard-link backup of the save area between two runs (cp -al) leaves the
// list the game wrote readable: the next ban is added to it, not written
// over it.
TEST_F(BanList, AHardLinkBackupBetweenRunsKeepsEveryBan) {
  Run(Ban_Add, {kA});
  const std::filesystem::path backup = folder.string() + "-backup";
  std::filesystem::remove_all(backup);
  ASSERT_EQ(std::system(("cp -al '" + folder.string() + "' '" + backup.string() + "'").c_str()), 0);
  ASSERT_EQ(std::filesystem::hard_link_count(folder / "list.ban"), 2u);
  // The next run bans a copy at another address.
  const Value row = Run(Get_Client_Position_From_Name, {kB});
  ASSERT_GT(row, -1);
  Call(bi::ds_list_replace, Global(g::cl_ip), row, "10.0.0.9");
  Run(Ban_Add, {kB});
  const std::string first = "127.0.0.1:" + std::to_string(a.port()) + "\n";
  EXPECT_EQ(File(), first + "10.0.0.9:" + std::to_string(b.port()) + "\n");
  EXPECT_EQ(Run(Ban_Check, {"127.0.0.1", 1}), Value(1));
  EXPECT_EQ(Run(Ban_Check, {"10.0.0.9", 1}), Value(1));
  std::ifstream kept(backup / "list.ban", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), first);
  std::filesystem::remove_all(backup);
}

// A list grown to its size limit drops its oldest entries to take a new one,
// and keeps banning: the new entry and the old ones it kept.
TEST_F(BanList, AListPushedPastItsLimitKeepsTheNewestEntries) {
  std::string list;
  int n = 0;
  for (; list.size() < (1u << 20) - 10; ++n)
    list += "10." + std::to_string(n / 65536 % 256) + "." + std::to_string(n / 256 % 256) + "." +
            std::to_string(n % 256) + ":27920\n";
  Write(list);
  const std::string newest = "10." + std::to_string((n - 1) / 65536 % 256) + "." + std::to_string((n - 1) / 256 % 256) +
                             "." + std::to_string((n - 1) % 256);
  ASSERT_EQ(Run(Ban_Check, {newest, 27920}), Value(1));
  Run(Ban_Add, {kA});
  const std::string after = File();
  EXPECT_LE(after.size(), 1u << 20);
  EXPECT_EQ(after.substr(after.size() - 11 - std::to_string(a.port()).size()),
            "127.0.0.1:" + std::to_string(a.port()) + "\n");
  EXPECT_EQ(after.find("10.0.0.0:27920\n"), std::string::npos) << "the oldest entry made room";
  EXPECT_EQ(after.front(), '1') << "whole lines only";
  EXPECT_EQ(Run(Ban_Check, {"127.0.0.1", a.port()}), Value(1));
  EXPECT_EQ(Run(Ban_Check, {newest, 27920}), Value(1));
}

// A NUL ends a line: a damaged list keeps banning what it holds, and an
// entry added writes the NULs back as line ends.
TEST_F(BanList, ADamagedListKeepsBanningAndTakesNewEntries) {
  Write(std::string("10.0.0.7:1") + '\0' + "10.0.0.8:2\n" + '\0' + "\x01");
  EXPECT_EQ(Run(Ban_Check, {"10.0.0.7", 1}), Value(1));
  EXPECT_EQ(Run(Ban_Check, {"10.0.0.8", 2}), Value(1));
  EXPECT_EQ(Run(Ban_Check, {"127.0.0.1", a.port()}), Value(0));
  Run(Ban_Add, {kA});
  EXPECT_EQ(File(), "10.0.0.7:1\n10.0.0.8:2\n\n\x01\n127.0.0.1:" + std::to_string(a.port()) + "\n");
  EXPECT_EQ(Run(Ban_Check, {"127.0.0.1", a.port()}), Value(1));
}

// A list over its size limit is read in whole lines up to the limit (told on
// the console); an entry added makes it a list within the limit again.
TEST_F(BanList, AListOverItsLimitIsReadUpToItAndTakesNewEntries) {
  std::string list = "10.0.0.7:1\n";
  for (int n = 0; list.size() < (1u << 20) - 64; ++n) list += "10.1." + std::to_string(n % 256) + ".1:27920\n";
  list += "#" + std::string((1u << 20) - 6 - list.size(), 'x') + "\n";  // ends 4 bytes before the limit
  const size_t cut = list.size();
  list += "10.9.9.9:27920\n";  // crosses the limit: not a whole line within it
  list += std::string(512 * 1024, '\n') + "10.8.8.8:1\n";
  Write(list);
  out.lines.clear();
  EXPECT_EQ(Run(Ban_Check, {"10.0.0.7", 1}), Value(1));
  EXPECT_EQ(Run(Ban_Check, {"10.9.9.9", 1}), Value(0));
  EXPECT_EQ(Run(Ban_Check, {"10.8.8.8", 1}), Value(0));
  EXPECT_EQ(std::count_if(out.lines.begin(), out.lines.end(),
                          [](const std::string& l) {
                            return l.find("Ban list list.ban is larger than 1048576 bytes") != std::string::npos;
                          }),
            1)
      << "told once, not at every check";
  Run(Ban_Add, {kA});
  const std::string entry = "127.0.0.1:" + std::to_string(a.port()) + "\n";
  const std::string after = File();
  EXPECT_LE(after.size(), 1u << 20);
  ASSERT_GE(after.size(), entry.size());
  EXPECT_EQ(after.substr(after.size() - entry.size()), entry);
  EXPECT_EQ(list.compare(cut - (after.size() - entry.size()), after.size() - entry.size(), after, 0,
                         after.size() - entry.size()),
            0)
      << "the newest whole lines within the limit are kept before the new entry";
  EXPECT_EQ(Run(Ban_Check, {"127.0.0.1", a.port()}), Value(1));
}

// ---- removal queue ----

TEST_F(HostTest, RemovalQueueAppliesDeparturesInOrderAndEndsEmpty) {
  Run(Remove_Clients);
  EXPECT_EQ(Column(g::cl_comp_name).size(), 3u);
  Run(Remove_Clients_Add, {kB});
  Run(Remove_Clients_Add, {kA});
  Run(Remove_Clients_Add, {kA});
  EXPECT_EQ(Column(g::cl_comp_name).size(), 3u);
  Run(Remove_Clients);
  EXPECT_EQ(Column(g::cl_comp_name), (std::vector<Value>{kHost}));
  EXPECT_EQ(ListSize(Global(g::cl_queue_remove)), 0);
}

// ---- event batches ----

class Batches : public HostTest {
 protected:
  void Flush(combat::EventQueue q) {
    As(controller, [&] { combat::FlushEventQueue(batch, q); });
  }
  void SetUp() override {
    HostTest::SetUp();
    batch = Call(bi::buffer_create, 16, 1, 1);
  }
  Value batch;
};

TEST_F(Batches, OneBloodHitIsOneTwentyByteMessagePerClient) {
  Value victim = PlayerFor(kB);
  Run(Collision_Blood_Add, {kB, kA, 4, 1, 12, -45, 2, 68, 80, 7});
  Target(victim, v::life) = 55;
  for (auto q :
       {combat::EventQueue::kFiredAndCollision, combat::EventQueue::kAmmoDestroy, combat::EventQueue::kExplosion})
    Flush(q);
  EXPECT_FALSE(a.Receive(100).has_value()) << "empty queues send nothing";
  Flush(combat::EventQueue::kBlood);
  auto toA = a.Receive(), toB = b.Receive();
  ASSERT_TRUE(toA && toB);
  ASSERT_EQ(toA->size(), 20u) << "header 7, count 1, one entry of ten fields in 12 bytes";
  EXPECT_EQ(Bytes(toA->begin() + 6, toA->end()), (Bytes{49, 1, 0xCE, 0x56, 0x67, 0x2B, 4, 1, 12, 0xD3, 2, 68, 55, 7}))
      << "health at flush time";
  EXPECT_EQ(Bytes(toA->begin() + 4, toA->end()), Bytes(toB->begin() + 4, toB->end()));
  EXPECT_EQ(U16At(*toA, 2), kA);
  EXPECT_EQ(U16At(*toB, 2), kB);
  EXPECT_FALSE(InstanceExists(obj::obj_collision_blood));
}

TEST_F(Batches, EntryLayoutsOfTheOtherQueues) {
  Value victim = PlayerFor(kB);
  Target(victim, v::life) = 30;
  Run(Fired_And_Collision_Add, {kA, 1, 2, 3, 4, -5, 50, 1, 9, 0});
  Run(Destroy_Ammo_Add, {17, 300.4, 20.6, 3});
  Run(Collision_Explosion_Add, {kB, kA, 8, -68, 90, 1, 2});
  Flush(combat::EventQueue::kFiredAndCollision);
  Flush(combat::EventQueue::kAmmoDestroy);
  Flush(combat::EventQueue::kExplosion);
  auto shots = a.Receive(), ammo = a.Receive(), explosion = a.Receive();
  ASSERT_TRUE(shots && ammo && explosion);
  EXPECT_EQ(Bytes(shots->begin() + 6, shots->end()),
            (Bytes{41, 1, 0x67, 0x2B, 1, 0, 2, 0, 3, 0, 4, 0, 0xFB, 50, 1, 9, 0}));
  EXPECT_EQ(Bytes(ammo->begin() + 6, ammo->end()), (Bytes{47, 1, 17, 0x2C, 0x01, 20, 0, 3}));
  EXPECT_EQ(Bytes(explosion->begin() + 6, explosion->end()),
            (Bytes{145, 1, 0xCE, 0x56, 0x67, 0x2B, 8, 0xBC, 30, 1, 2}));
}

TEST_F(Batches, EndOfPlayDropsPendingShotsAndBloodOnly) {
  Run(Fired_And_Collision_Add, {kA, 1, 2, 3, 4, -5, 50, 1, 9, 0});
  Run(Collision_Blood_Add, {kB, kA, 4, 1, 12, -45, 2, 68, 80, 7});
  Run(Destroy_Ammo_Add, {17, 300, 20, 3});
  combat::DiscardShotEvents();
  EXPECT_FALSE(InstanceExists(obj::obj_fired_and_collision));
  EXPECT_FALSE(InstanceExists(obj::obj_collision_blood));
  EXPECT_TRUE(InstanceExists(obj::obj_destroy_ammo));
}

// An entry with a field outside its kind (an ammunition id past the u8) is
// left out of its batch, which counts only the entries it carries.
TEST_F(Batches, AnEntryOutOfRangeIsLeftOutAndNotCounted) {
  Run(Destroy_Ammo_Add, {17, 300, 20, 3});
  Run(Destroy_Ammo_Add, {256, 300, 20, 3});
  Run(Destroy_Ammo_Add, {18, 300, 20, 3});
  Flush(combat::EventQueue::kAmmoDestroy);
  auto ammo = a.Receive();
  ASSERT_TRUE(ammo);
  // The queue is walked newest first.
  EXPECT_EQ(Bytes(ammo->begin() + 6, ammo->end()), (Bytes{47, 2, 18, 0x2C, 0x01, 20, 0, 3, 17, 0x2C, 0x01, 20, 0, 3}));
  EXPECT_FALSE(InstanceExists(obj::obj_destroy_ammo)) << "the refused entry is gone with the others";
}

TEST_F(Batches, MoreThan255EntriesGoOutInSeveralBatches) {
  for (int i = 0; i < 300; ++i) Run(Destroy_Ammo_Add, {i % 256, 10.4, 20.6, 3});
  Flush(combat::EventQueue::kAmmoDestroy);
  auto first = a.Receive(), second = a.Receive();
  ASSERT_TRUE(first && second);
  EXPECT_EQ((*first)[7], 255);
  EXPECT_EQ(first->size(), 8u + 255 * 6);
  EXPECT_EQ((*second)[7], 45);
  EXPECT_FALSE(InstanceExists(obj::obj_destroy_ammo));
}

}  // namespace
// ---- match phases and arrival in the map ----

// One reliable 77 per registry row to every client, each under its own number.
TEST_F(HostTest, FinalWinsGoToEveryClientForEveryRow) {
  Run(Set_Wins_From_Comp_Name, {kA, 4});
  Run(Send_All_Wins_To_All_Clients);
  EXPECT_EQ(Pending(), 6) << "three rows to each of two clients";
  std::vector<Value> ids = ListValues(Of(controller, v::imp_message_id));
  std::sort(ids.begin(), ids.end(), [](const Value& x, const Value& y) { return x.Real() < y.Real(); });
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  EXPECT_EQ(ids.size(), 3u);
}

// The clients that never arrived are told and removed; the others are told
// about each of them and stay.
TEST_F(HostTest, LateClientsAreKickedAndTheArrivedStay) {
  UdpSink c, d;
  AddRow(kC, c);
  AddRow(44444, d);
  EXPECT_EQ(Run(Check_All_Clients_In_Game), 0) << "the host's own row has not arrived";
  Run(Set_Client_Respond, {kHost});
  Run(Set_Client_Respond, {kB});
  // Rows: host (arrived), A (late), B (arrived), C and D (late, adjacent).
  Run(Kick_Those_Not_Arrived_In_Game);
  EXPECT_EQ(Column(g::cl_comp_name), (std::vector<Value>{kHost, kB}));
  // Each late client is told once, last: until then it heard of the late
  // clients before it.
  for (UdpSink* late : {&a, &c, &d}) {
    std::vector<Bytes> got = late->Drain();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const Bytes& m) { return m[6] == 16; }), 1);
    EXPECT_EQ(got.back()[6], 16);
  }
  // B hears of each late client once, in registry order.
  std::vector<int> toB;
  for (const Bytes& datagram : b.Drain()) {
    EXPECT_EQ(datagram[6], 17);
    toB.push_back(U16At(datagram, datagram.size() - 2));
  }
  EXPECT_EQ(toB, (std::vector<int>{kA, kC, 44444}));
  EXPECT_EQ(Run(Check_All_Clients_In_Game), 1);
}

// ---- game set-up and score rows ----

class SetupTest : public HostTest {
 protected:
  // The set-up a host's form leaves on its holder (a map controller or the
  // lobby): Team Death Match on map 1, "Egypt 1".
  void FillSetup(CInstance* holder, const char* password) {
    As(holder, [password] {
      Game_Arrays({});
      const std::pair<v::Instance, Value> setup[] = {
          {v::game_name, "North"}, {v::game_message, "hi"}, {v::game_type, 2},      {v::game_time, 3},
          {v::game_victories, 4},  {v::game_players, 1},    {v::game_maps, 1},      {v::game_pass, password},
          {v::game_warmup, 2},     {v::game_friendly, 1},   {v::game_crazy, 0},     {v::game_rockets, 1},
          {v::game_weather, 5},    {v::game_taunts, 1},     {v::game_taunt_num, 2}, {v::game_gore, 0}};
      for (const auto& [var, value] : setup) Self(var) = value;
    });
  }
};

// The host header to `recipient` with the packet number of `packet`'s
// bytes 4-5, then the type.
Bytes HostHeader(int recipient, const Bytes& packet, int type) {
  return {0x31,
          0xD4,
          static_cast<uint8_t>(recipient & 0xFF),
          static_cast<uint8_t>(recipient >> 8),
          packet[4],
          packet[5],
          static_cast<uint8_t>(type)};
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Name, message and type, then minutes, victories, players, map and its name.
const Bytes kSetupHead = {'N', 'o', 'r', 't', 'h', 0, 'h', 'i', 0, 2};
const Bytes kSetupLimits = {3, 4, 1, 1, 'E', 'g', 'y', 'p', 't', ' ', '1', 0};
// Warm-up, friendly fire, crazy, rockets only, weather, taunts, taunt count, gore.
const Bytes kSetupOptions = {2, 1, 0, 1, 5, 1, 2, 0};

TEST_F(SetupTest, SetupGoesToEveryClientUnderItsOwnNumberWithOnePacketNumber) {
  FillSetup(controller, "");
  const int32_t before = Global(g::last_packet_number).Int();
  As(controller, [] { Send_Update_Game_Setup_To_All_Clients({}); });
  EXPECT_EQ(Global(g::last_packet_number).Int(), before + 1);
  auto toA = a.Receive();
  auto toB = b.Receive();
  ASSERT_TRUE(toA && toB);
  const Bytes body = Concat(Concat(Concat(kSetupHead, kSetupLimits), {0}), kSetupOptions);
  EXPECT_EQ(*toA, Concat(HostHeader(kA, *toA, 27), body));
  EXPECT_EQ(*toB, Concat(HostHeader(kB, *toA, 27), body));
  EXPECT_FALSE(host.Receive(100).has_value()) << "the host's own row gets nothing";

  // A password of one space is a password; the text itself never goes out.
  FillSetup(controller, " ");
  As(controller, [] { Send_Update_Game_Setup_To_All_Clients({}); });
  auto withPassword = a.Receive();
  ASSERT_TRUE(withPassword);
  EXPECT_EQ(*withPassword, Concat(HostHeader(kA, *withPassword, 27),
                                  Concat(Concat(Concat(kSetupHead, kSetupLimits), {1}), kSetupOptions)));

  // Without clients nothing is sent and no packet number is taken.
  Run(List_Remove_Client, {2});
  Run(List_Remove_Client, {1});
  const int32_t alone = Global(g::last_packet_number).Int();
  As(controller, [] { Send_Update_Game_Setup_To_All_Clients({}); });
  EXPECT_EQ(Global(g::last_packet_number).Int(), alone);
  EXPECT_TRUE(a.Drain(100).empty());
}

// The quiet set-up to one client also names the game type, and ends with
// whether a map room runs (1 here; the lobby's own test has the 0).
TEST_F(SetupTest, QuietSetupToOneClientNamesTheTypeAndSaysWhetherAMapRuns) {
  const Bytes typeName = {'T', 'e', 'a', 'm', ' ', 'D', 'e', 'a', 't', 'h', ' ', 'M', 'a', 't', 'c', 'h', 0};
  const Bytes body = Concat(Concat(Concat(Concat(kSetupHead, typeName), kSetupLimits), {0}), kSetupOptions);
  FillSetup(controller, "");
  As(controller, [] { Send_Update_Game_Setup_Silent_To_Client({kA}); });
  auto inMap = a.Receive();
  ASSERT_TRUE(inMap);
  EXPECT_EQ(*inMap, Concat(Concat(HostHeader(kA, *inMap, 28), body), {1}));
  EXPECT_TRUE(b.Drain(100).empty());
}

// A client's set-up request is answered with the quiet set-up, at most
// once a second per client.
TEST_F(SetupTest, SetupRequestsAreAnsweredOnceASecondPerClient) {
  FillSetup(controller, "");
  for (int i = 0; i < 3; ++i) From(a, Msg(kA, 29));
  From(b, Msg(kB, 29));
  std::vector<Bytes> toA = a.Drain();
  ASSERT_EQ(toA.size(), 1u);
  EXPECT_EQ(toA[0][6], 28);
  EXPECT_EQ(b.Drain().size(), 1u);
  ClockMs() += 1000;
  From(a, Msg(kA, 29));
  EXPECT_EQ(a.Drain().size(), 1u);
}

// One score row (69) per registry row to the asking client, the host's own
// first, each a datagram with its own packet number.
TEST_F(HostTest, ScoreRowsDescribeEveryPlayerStartingWithTheHost) {
  Run(Set_Score_From_Client_Name, {kHost, 500});
  Run(Set_Real_Kills_From_Comp_Name, {kHost, 12});
  Run(Set_Wins_From_Comp_Name, {kHost, 3});
  Run(Set_Real_Deaths_From_Comp_Name, {kHost, 9});
  Run(Set_Team_From_Comp_Name, {kHost, 1});
  Run(Set_Score_From_Client_Name, {kB, 7});
  As(controller, [] { Send_Update_Client_Lists({kA}); });
  std::vector<Bytes> rows = a.Drain();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], Concat(HostHeader(kA, rows[0], 69), {0x31, 0xD4, 0xF4, 0x01, 0, 12, 0, 3, 0, 9, 0, 1}));
  EXPECT_EQ(U16At(rows[1], 7), kA);
  EXPECT_EQ(Bytes(rows[2].begin() + 7, rows[2].begin() + 11), (Bytes{0xCE, 0x56, 7, 0}));
  EXPECT_NE(U16At(rows[0], 4), U16At(rows[1], 4));
  EXPECT_NE(U16At(rows[1], 4), U16At(rows[2], 4));
  EXPECT_TRUE(b.Drain(100).empty());
}

}  // namespace gametest
