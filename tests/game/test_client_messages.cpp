// The client's handling of host datagrams: the frame's header tests and
// sender rules, the repeated-packet filter, which room opens which section,
// the senders' bytes and the small lobby messages; malformed and spoofed
// datagrams change nothing.
#include "game/client_messages/client.h"
#include "game/combat/scripts.h"
#include "game/client_messages/scripts.h"
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/match/scripts.h"
#include "game/modes/scripts.h"
#include "game/net_core/asked.h"
#include "game/net_core/level.h"
#include "game/net_core/scripts.h"
#include "game/ui/scripts.h"
#include "game/player_registry/scripts.h"
#include "game/weapons/scripts.h"
#include "net_fixture.h"
#include "runner/core/console.h"
#include "runner/world/object.h"
#include "runner/world/world_lifetime.h"
#include "runner/core/core_host.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>

namespace gametest {
namespace {

using game::client::Section;
using game::client::SectionOf;

constexpr int kMe = 12345;
constexpr int kHost = 54321;
constexpr int kOther = 22222;

// A host datagram to this copy, from the host unless said otherwise.
struct Msg : WireBuilder<Msg> {
  Msg(int type, int packet = 1, int sender = kHost, int recipient = kMe) {
    U16(sender).U16(recipient).U16(packet).U8(type);
  }
};

// A client message as the host receives it: u16 sender, u8 type, fields.
Bytes ClientMsg(int type, Bytes fields = {}) {
  Bytes b{kMe & 0xFF, kMe >> 8, static_cast<uint8_t>(type)};
  for (uint8_t f : fields) b.push_back(f);
  return b;
}

class ClientTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Global(g::computer_name) = kMe;
    Global(g::host_ip) = "127.0.0.1";
    Global(g::host_port) = host.port();
    Global(g::connected) = 1;
    Global(g::client_in_game) = 0;
    Run(Client_Lists);
    controller = g_WorldGame.room->AddInstance(0, 0, obj::obj_lobby);
    As(controller, [] {
      Self(v::iudp) = Global(g::udp_socket);
      Self(v::icomputer) = kMe;
      Self(v::ihost) = kHost;
      Self(v::kill) = 0;
      Self(v::last_server_contact) = 0;
    });
    AddRow(kHost);
    AddRow(kMe);
  }
  void AddRow(int computer) { Run(Add_Client_To_List, {computer, "127.0.0.1", 1, "p", 40, 0, 0, 0, 0, 0, 0, 3, 0}); }
  // Hands a datagram to the client's handler as the networking event does.
  void Deliver(const Bytes& bytes, Value port = Value(), const char* ip = "127.0.0.1", int kind = 3,
               Value socket = Value()) {
    DeliverDatagram(controller, Client_Messages, bytes, socket.IsUndefined() ? Of(controller, v::iudp).Get() : socket,
                    port.IsUndefined() ? Value(host.port()) : port, ip, kind);
  }
  void Deliver(const Msg& m) { Deliver(m.bytes); }
  Value Contact() { return Of(controller, v::last_server_contact).Get(); }

  UdpSink host;
  CInstance* controller = nullptr;
};

// ---- the frame ----

TEST_F(ClientTest, AcceptedHostPacketIsHandledAndRefreshesContact) {
  Deliver(Msg(19));  // exactly the 7-byte header: the ping request
  EXPECT_EQ(host.Receive(), ClientMsg(20));
  EXPECT_DOUBLE_EQ(Contact().Real(), 1000000);
  // A type no section takes still counts as contact from the host.
  ClockMs() += 500;
  Deliver(Msg(53, 2));
  EXPECT_DOUBLE_EQ(Contact().Real(), 1000500);
  EXPECT_TRUE(host.Drain(100).empty());
}

TEST_F(ClientTest, MalformedForeignAndSpoofedDatagramsChangeNothing) {
  UdpSink stranger;
  MakeConsole();
  const std::vector<Value> pings = ListValues(Global(g::cl_ping));
  struct Case {
    const char* what;
    Bytes bytes;
    Value port;
    const char* ip = "127.0.0.1";
    int kind = 3;
    Value socket = Value();
  } cases[] = {
      {"six bytes", Msg(19).Cut(1).bytes, Value()},
      {"empty", {}, Value()},
      {"not a data event", Msg(19).bytes, Value(), "127.0.0.1", 2},
      {"another socket", Msg(19).bytes, Value(), "127.0.0.1", 3, Value(999)},
      {"own number as sender", Msg(19, 1, kMe).bytes, Value()},
      {"sender below 10000", Msg(19, 1, 9999).bytes, Value()},
      {"addressed to another copy", Msg(19, 1, kHost, kOther).bytes, Value()},
      {"another copy while joined", Msg(19, 1, kOther).bytes, Value()},
      {"host's number from another port", Msg(19).bytes, Value(stranger.port())},
      {"host's number from another address", Msg(19).bytes, Value(), "127.0.0.2"},
      {"ping list cut in its second pair", Msg(21).U8(2).U16(kHost).U16(5).U16(kMe).U8(5).bytes, Value()},
      {"chat line without its closing zero", Msg(22).U16(kHost).Str("hi").Cut(1).bytes, Value()},
  };
  int packet = 100;
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case under a fresh packet number, so only its own fault refuses it.
    if (c.bytes.size() >= 6) {
      c.bytes[4] = static_cast<uint8_t>(packet & 0xFF);
      c.bytes[5] = static_cast<uint8_t>(packet >> 8);
    }
    ++packet;
    Deliver(c.bytes, c.port, c.ip, c.kind, c.socket);
    EXPECT_TRUE(host.Drain(50).empty());
  }
  // The cut messages named known players: neither the ping nor a chat line
  // was taken.
  EXPECT_EQ(ListValues(Global(g::cl_ping)), pings);
  EXPECT_TRUE(ConsoleLines().empty());
}

TEST_F(ClientTest, KillStopsEverything) {
  As(controller, [] { Self(v::kill) = 1; });
  Deliver(Msg(19));
  EXPECT_TRUE(host.Drain(50).empty());
  EXPECT_DOUBLE_EQ(Contact().Real(), 0);
  EXPECT_TRUE(Of(controller, v::msg_id).Get().IsUndefined());
}

TEST_F(ClientTest, RepeatedPacketNumberIsRefusedForTenSeconds) {
  Deliver(Msg(19, 7));
  ASSERT_TRUE(host.Receive());
  ClockMs() += 9999;
  Deliver(Msg(19, 7));
  EXPECT_FALSE(host.Receive(50));
  EXPECT_DOUBLE_EQ(Contact().Real(), 1000000);
  ClockMs() += 2;
  Deliver(Msg(19, 7));
  EXPECT_TRUE(host.Receive());
}

TEST_F(ClientTest, RoomDecidesTheSections) {
  // The lobby's section needs a roster; the map's an obj_init_level; a
  // holding area closes both.
  Deliver(Msg(58, 1));
  EXPECT_FALSE(host.Receive(50)) << "in-game type without a map";
  g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level);
  Deliver(Msg(58, 2));
  EXPECT_EQ(host.Receive(), ClientMsg(54, {0}));
  Deliver(Msg(56, 3));
  EXPECT_EQ(host.Receive(), ClientMsg(54, {0}));

  CInstance* holding = g_WorldGame.room->AddInstance(0, 0, obj::obj_holding_area);
  MakeConsole();
  Deliver(Msg(58, 4));
  Deliver(Msg(19, 5));
  EXPECT_TRUE(host.Drain(50).empty());
  Deliver(Msg(147, 6).U8(0));
  Deliver(Msg(147, 7).U8(255));
  EXPECT_EQ(ConsoleLines(),
            (std::vector<std::string>{"Server responded to request CLIENT_FORCE_SERVER_START. Result - Success.",
                                      "Server responded to request CLIENT_FORCE_SERVER_START. Result - Failed."}));
  As(holding, [] { InstanceDestroy(); });

  Call(bi::ds_list_clear, Global(g::cl_comp_name));
  Deliver(Msg(19, 8));
  EXPECT_FALSE(host.Receive(50)) << "lobby type with an empty roster";
}

TEST_F(ClientTest, EndOfTheConnectionForgetsTheHostsPacketNumbers) {
  Deliver(Msg(19, 40));
  EXPECT_EQ(host.Receive(), ClientMsg(20));
  Deliver(Msg(24, 41));
  EXPECT_DOUBLE_EQ(Global(g::last_packet_number).Get().Real(), -1);
  // The same numbers from the next connection are new.
  Deliver(Msg(19, 40));
  EXPECT_EQ(host.Receive(), ClientMsg(20));
  // Another copy's datagram touches no packet record.
  Deliver(Msg(19, 42, kOther));
  EXPECT_DOUBLE_EQ(Global(g::last_packet_number).Get().Real(), 40);
}

TEST(ClientSections, EveryTypeHasTheTablesSection) {
  int counts[5] = {};
  for (int t = 0; t < 256; ++t) ++counts[static_cast<int>(SectionOf(t))];
  EXPECT_EQ(counts[static_cast<int>(Section::kInGame)], 73);
  EXPECT_EQ(counts[static_cast<int>(Section::kLobby)], 18);
  EXPECT_EQ(counts[static_cast<int>(Section::kCommon)], 11);
  EXPECT_EQ(counts[static_cast<int>(Section::kJoin)], 10);
  for (int t : {0,  1,  3,  4,  5,  6,  7,  9,  12, 13, 14, 18, 20, 23, 25,  29,  33,  35,  39,  40,
                42, 50, 51, 52, 53, 54, 55, 57, 59, 64, 83, 91, 93, 94, 105, 119, 121, 146, 150, 255}) {
    EXPECT_EQ(SectionOf(t), Section::kIgnored) << t;
  }
  EXPECT_EQ(SectionOf(92), Section::kInGame);
  EXPECT_EQ(SectionOf(147), Section::kCommon);
  EXPECT_EQ(SectionOf(136), Section::kJoin);
  EXPECT_EQ(SectionOf(133), Section::kLobby);
  // Every built handler is for a type the client takes; the join replies,
  // and only they, come from someone other than the bound host.
  for (const auto& entry : game::client::ClientHandlers()) {
    int type = static_cast<int>(entry.type);
    EXPECT_NE(SectionOf(type), Section::kIgnored) << type;
    EXPECT_EQ(SectionOf(type) == Section::kJoin, entry.from != game::net::From::kBound) << type;
  }
}

// ---- the small lobby messages ----

TEST_F(ClientTest, PingListAppliesKnownPlayersAndReportsMissingOnes) {
  Deliver(Msg(21).U8(3).U16(kOther).U16(10).U16(kHost).U16(87).U16(33333).U16(12));
  EXPECT_EQ(host.Receive(), ClientMsg(146));
  EXPECT_EQ(host.Receive(), ClientMsg(146));
  EXPECT_FALSE(host.Receive(50));
  Value row = Run(Get_Client_Position_From_Name, {kHost});
  EXPECT_DOUBLE_EQ(Call(bi::ds_list_find_value, Global(g::cl_ping), row).Real(), 87);

  Deliver(Msg(21, 2).U8(0));
  EXPECT_FALSE(host.Receive(50));
}

TEST_F(ClientTest, ReadyStatesAndHostReadyLine) {
  MakeConsole();
  Deliver(Msg(30).U8(0));
  Deliver(Msg(34, 2).U16(kMe).U8(1));
  Value hostRow = Run(Get_Client_Position_From_Name, {kHost});
  Value myRow = Run(Get_Client_Position_From_Name, {kMe});
  EXPECT_DOUBLE_EQ(Call(bi::ds_list_find_value, Global(g::cl_ready), hostRow).Real(), 0);
  EXPECT_DOUBLE_EQ(Call(bi::ds_list_find_value, Global(g::cl_ready), myRow).Real(), 1);
  Deliver(Msg(30, 3).U8(1));
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"Host is NOT ready to start", "Host is ready to start.."}));
}

TEST_F(ClientTest, ChatFromAnUnknownSpeakerAsksForTheRoster) {
  Deliver(Msg(22).U16(kOther).Str("hello"));
  EXPECT_EQ(host.Receive(), ClientMsg(146));
}

// ---- the roster ----

class RosterTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    MakeConsole();
    As(controller, [] {
      Self(v::lobby_game_joined_comp) = ListCreate();
      Self(v::lobby_game_joined_time) = ListCreate();
      // The lobby's chat panel, which the notices also write to.
      for (int32_t r = 0; r < 64; ++r) {
        Self(v::line_on).Set(r, ListCreate());
        Self(v::col).Set(r, ListCreate());
      }
      Self(v::line) = 0;
      Self(v::max_lines) = 64;
      Self(v::default_col) = 0;
    });
    Global(g::global_emitter) = 7;
    Global(g::col_message) = "^7";
  }
  Value Field(g::Global list, int computer) {
    return Call(bi::ds_list_find_value, Global(list), Run(Get_Client_Position_From_Name, {computer}));
  }
  // A message 15 row: number, name, ping, ready, colour, team, arrived.
  static Msg Row(int packet, int computer, const char* name, int ready, int arrived) {
    return Msg(15, packet).U16(computer).Str(name).U16(30).U8(ready).U16(0x00FF).U16(0).U8(1).U8(arrived);
  }
};

TEST_F(RosterTest, RosterAddsOnlyNewRowsAndRecognisesThisCopy) {
  Run(Client_Lists);  // a registry without this copy's row
  AddRow(kHost);
  Deliver(Msg(141)
              .U8(2)
              .U16(kHost)
              .Str("changed")
              .U16(99)
              .U8(1)
              .U16(5)
              .U16(0)
              .U8(1)
              .U16(kMe)
              .Str("Me")
              .U16(12)
              .U8(0)
              .U16(7)
              .U16(0)
              .U8(0)
              .Str("file7"));
  EXPECT_EQ(Run(Get_Client_Player_Name_From_Name, {kHost}).Text(), "p");
  EXPECT_EQ(Run(Get_Client_Player_Name_From_Name, {kMe}).Text(), "Me");
  EXPECT_EQ(Field(g::cl_ip, kMe).Text(), "0");
  EXPECT_DOUBLE_EQ(Field(g::cl_ping, kMe).Real(), 12);
  EXPECT_DOUBLE_EQ(Global(g::recognised).Get().Real(), 1);
  EXPECT_EQ(Global(g::http_file_id).Get().Text(), "file7");
  EXPECT_DOUBLE_EQ(Field(g::cl_arrived_in_lobby, kMe).Real(), 1);
  EXPECT_TRUE(ConsoleLines().empty());
}

// However many rows the host's lists name, the registry keeps 32.
TEST_F(RosterTest, TheRegistryKeepsThirtyTwoRowsAtMost) {
  Msg roster = Msg(141);
  roster.U8(40);
  for (int i = 0; i < 40; ++i) roster.U16(30000 + i).Str("n").U16(1).U8(0).U16(0).U16(0).U8(0);
  Deliver(roster.Str("file"));
  EXPECT_EQ(ListSize(Global(g::cl_comp_name)), 32);
  Deliver(Row(2, 31000, "Late", 0, 0));
  EXPECT_EQ(ListSize(Global(g::cl_comp_name)), 32);
  EXPECT_FALSE(Run(Get_Client_Exists_From_Comp_Name, {31000}) > 0.5);
}

TEST_F(RosterTest, RosterCutShortChangesNothing) {
  CInstance* holding = g_WorldGame.room->AddInstance(0, 0, obj::obj_holding_area);
  Deliver(Msg(141).U8(2).U16(kOther).Str("x").U16(1).U8(0).U16(0).U16(0).U8(0).Str("file"));
  EXPECT_FALSE(IsSet(Run(Get_Client_Exists_From_Comp_Name, {kOther})));
  EXPECT_TRUE(Of(holding, v::got_client_list).Get().IsUndefined());
  Deliver(Msg(141, 2).U8(0).Str("empty"));
  EXPECT_DOUBLE_EQ(Of(holding, v::got_client_list).Get().Real(), 1);
  EXPECT_EQ(Global(g::http_file_id).Get().Text(), "empty");
}

TEST_F(RosterTest, NewRowIsAnnouncedOnceUnlessReadyTwoOrThree) {
  Deliver(Row(1, kOther, "Kim", 0, 0));
  EXPECT_EQ(ConsoleLines(), std::vector<std::string>{"Kim joined the lobby."});
  ClockMs() += 3000;
  Deliver(Row(2, kOther, "Kim", 0, 0));
  EXPECT_EQ(ConsoleLines().size(), 1u);
  Deliver(Row(3, 33333, "Lee", 2, 1));
  EXPECT_EQ(ConsoleLines().size(), 1u);
  EXPECT_DOUBLE_EQ(Field(g::cl_arrived_in_lobby, 33333).Real(), 1);
  // A listed player arriving in the lobby is announced once.
  Deliver(Row(4, kOther, "Kim", 0, 1));
  Deliver(Row(5, kOther, "Kim", 0, 1));
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"Kim joined the lobby.", "Kim joined the lobby."}));
}

TEST_F(RosterTest, RosterSizeAndLobbyOpen) {
  Deliver(Msg(67).U8(5));
  EXPECT_DOUBLE_EQ(Of(controller, v::server_list).Get().Real(), 5);
  EXPECT_DOUBLE_EQ(Of(controller, v::got_num_clients).Get().Real(), 1);
  Deliver(Msg(97, 2));
  Deliver(Msg(97, 3));
  EXPECT_EQ(host.Receive(), ClientMsg(121));
  EXPECT_EQ(host.Receive(), ClientMsg(121));
  g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level);
  Deliver(Msg(97, 4));
  EXPECT_FALSE(host.Receive(50));
  EXPECT_DOUBLE_EQ(Of(controller, v::return_to_lobby).Get().Real(), 1);
  EXPECT_DOUBLE_EQ(Of(controller, v::kill).Get().Real(), 1);
}

// ---- departures ----

using DepartureTest = RosterTest;

TEST_F(DepartureTest, OwnKickAndBanSetTheDialogFlagsAndDisconnect) {
  struct Case {
    Msg msg;
    v::Instance flag;
    int value;
    std::string line;
  } cases[] = {
      {Msg(16, 1).Str("timed out"), v::kicked, 1, "p timed out"},
      {Msg(16, 2).Str("Timed out"), v::kicked, 2, "p was kicked. Timed out"},
      {Msg(16, 3).Str(""), v::kicked, 2, "p was kicked. "},
      {Msg(130, 4), v::banned, 1, "p was banned from this server. "},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.line);
    Global(g::connected) = 1;
    As(controller, [] { Self(v::iconnected) = 1; });
    Deliver(c.msg);
    EXPECT_DOUBLE_EQ(Of(controller, c.flag).Get().Real(), c.value);
    EXPECT_DOUBLE_EQ(Global(g::connected).Get().Real(), 0);
    EXPECT_DOUBLE_EQ(Of(controller, v::iconnected).Get().Real(), 0);
    EXPECT_EQ(ConsoleLines().back(), c.line);
  }
}

// In the lobby nothing is confirmed; in a match the notices of players who
// left are confirmed whether or not the player is listed, those of another
// player kicked or banned only when he is, and this copy's own kick never.
TEST_F(DepartureTest, OthersLeavingAreQueuedAndConfirmedOnlyInAMatch) {
  Global(g::cl_queue_remove) = ListCreate();
  AddRow(kOther);
  Deliver(Msg(17, 1).Str("spam").U16(kOther));
  Deliver(Msg(26, 2).U16(33333));  // not listed: nothing
  Deliver(Msg(131, 3).U16(kOther));
  EXPECT_EQ(ListValues(Global(g::cl_queue_remove)), (std::vector<Value>{kOther, kOther}));
  EXPECT_EQ(Of(controller, v::c_reason).Get().Text(), "spam");
  EXPECT_TRUE(Of(controller, v::kicked).Get().IsUndefined());
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"p was kicked. spam", "p was banned from this server. "}));
  EXPECT_TRUE(host.Drain(50).empty()) << "the lobby confirms nothing";

  g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level);
  struct Case {
    Msg msg;
    bool confirmed;
  } cases[] = {
      {Msg(26, 10).U16(33333), true},           {Msg(128, 11).U16(kOther), true},
      {Msg(133, 12).U16(33333), true},          {Msg(131, 13).U16(33333), false},
      {Msg(17, 14).Str("x").U16(33333), false}, {Msg(131, 15).U16(kOther), true},
      {Msg(17, 16).Str("x").U16(kOther), true}, {Msg(16, 17).Str("x"), false},
  };
  for (Case& c : cases) {
    Deliver(c.msg);
    auto got = host.Receive(c.confirmed ? 1000 : 50);
    EXPECT_EQ(got.has_value(), c.confirmed) << int(c.msg.bytes[6]);
  }
  EXPECT_EQ(ConsoleLines().back(), "p was kicked. x");
  EXPECT_DOUBLE_EQ(Of(controller, v::kicked).Get().Real(), 2);
}

TEST_F(DepartureTest, HostLeftRaisesTheFlag) {
  Deliver(Msg(24));
  EXPECT_DOUBLE_EQ(Of(controller, v::host_left).Get().Real(), 1);
  EXPECT_EQ(ConsoleLines(), std::vector<std::string>{"Host has left the game"});
}

// ---- player notices ----

// A client on a map with the host's player present.
class MapTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    map = g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level);
    hostPlayer = Run(Create_Network_Player, {kHost, 100, 200});
    Target(hostPlayer, v::virgin) = Value();
    MakeConsole();
  }
  // The packet number of a confirmation 107 the host received.
  std::optional<int> Confirmation() {
    auto got = host.Receive(200);
    if (!got || got->size() != 5 || (*got)[2] != 107) return std::nullopt;
    return (*got)[3] | ((*got)[4] << 8);
  }
  static Value RowOf(int computer) { return Get_Client_Position_From_Name({computer}); }
  Value hostPlayer;
  CInstance* map = nullptr;
};

TEST_F(MapTest, NameAndColourChangesAreAppliedAndConfirmed) {
  Global(g::player_name) = "Me";
  Deliver(Msg(98, 300).U16(kHost).Str("Bob"));
  EXPECT_EQ(Confirmation(), 300);
  EXPECT_EQ(Run(Get_Client_Player_Name_From_Name, {kHost}).Text(), "Bob");
  EXPECT_EQ(Global(g::player_name).Get().Text(), "Me");
  EXPECT_DOUBLE_EQ(Target(hostPlayer, v::virgin).Get().Real(), 1);
  EXPECT_EQ(ConsoleLines().back(), "p changed their name by deed poll to Bob");

  Deliver(Msg(99, 301).U16(kHost).U16(0x00FF).U16(0x0012));
  EXPECT_EQ(Confirmation(), 301);
  EXPECT_DOUBLE_EQ(Target(hostPlayer, v::display_colour).Get().Real(), 0x1200FF);

  // A player without an instance: nothing changes, the packet is confirmed.
  Deliver(Msg(98, 302).U16(kMe).Str("Zed"));
  EXPECT_EQ(Confirmation(), 302);
  EXPECT_EQ(Run(Get_Client_Player_Name_From_Name, {kMe}).Text(), "p");
  // Cut short: neither applied nor confirmed, so the host sends it again.
  Deliver(Msg(98, 303).U16(kHost).Str("Eve").Cut(1));
  EXPECT_FALSE(Confirmation());
  EXPECT_EQ(Run(Get_Client_Player_Name_From_Name, {kHost}).Text(), "Bob");
}

TEST_F(MapTest, UnconfirmedNoticesChangeOnlyALivePlayer) {
  Deliver(Msg(96, 1).U16(kHost).U8(1));
  Deliver(Msg(101, 2).U16(kHost).U8(77));
  Deliver(Msg(96, 3).U16(33333).U8(1));
  Deliver(Msg(37, 4).U8(0));
  EXPECT_DOUBLE_EQ(Target(hostPlayer, v::iamtalking).Get().Real(), 1);
  EXPECT_DOUBLE_EQ(Target(hostPlayer, v::life).Get().Real(), 77);
  EXPECT_DOUBLE_EQ(Global(g::host_in_game).Get().Real(), 0);
  EXPECT_TRUE(ConsoleLines().empty());
  EXPECT_TRUE(host.Drain(50).empty());
  Deliver(Msg(37, 5).U8(1));
  EXPECT_EQ(ConsoleLines(), std::vector<std::string>{"[SERVER] Host has arrived in game!!"});
}

TEST_F(MapTest, StatisticsOverwriteTheRegistryAndOnlyReliableKindsConfirm) {
  auto field = [](g::Global list, int computer) {
    return Call(bi::ds_list_find_value, Global(list), RowOf(computer)).Real();
  };
  Deliver(Msg(69, 1).U16(kHost).U16(500).U8(7).U16(12).U16(3).U16(9).U8(1));
  EXPECT_DOUBLE_EQ(field(g::cl_score, kHost), 500);
  EXPECT_DOUBLE_EQ(field(g::cl_time_in_game, kHost), 7);
  EXPECT_DOUBLE_EQ(field(g::cl_kills, kHost), 12);
  EXPECT_DOUBLE_EQ(field(g::cl_wins, kHost), 3);
  EXPECT_DOUBLE_EQ(field(g::cl_deaths, kHost), 9);
  EXPECT_DOUBLE_EQ(field(g::cl_team, kHost), 1);
  Deliver(Msg(76, 2).U16(kHost).U16(70000 & 0xFFFF).U16(70000 >> 16));
  EXPECT_DOUBLE_EQ(field(g::cl_score, kHost), 70000);
  EXPECT_DOUBLE_EQ(field(g::cl_kills, kHost), 12);
  EXPECT_FALSE(Confirmation());
  Deliver(Msg(77, 3).U16(kHost).U16(4));
  EXPECT_EQ(Confirmation(), 3);
  EXPECT_DOUBLE_EQ(field(g::cl_wins, kHost), 4);
  Deliver(Msg(78, 4).U16(kHost).U8(0));
  EXPECT_EQ(Confirmation(), 4);
  EXPECT_DOUBLE_EQ(field(g::cl_team, kHost), 0);
  EXPECT_EQ(ConsoleLines().back(), "p joined the GREEN team");
  // A statistics row cut short changes nothing.
  Deliver(Msg(69, 5).U16(kHost).U16(1).U8(1).U16(1).U16(1).U16(1));
  EXPECT_DOUBLE_EQ(field(g::cl_score, kHost), 70000);
}

// A team notice naming a team past GREEN and RED (this datagram once ended
// the game with a runtime error): nothing is announced and the game goes on.
TEST_F(MapTest, TeamNoticeWithATeamPastTheTwoTeamsAnnouncesNothing) {
  static int exits;
  exits = 0;
  const CoreHostInterface program = CoreHost();
  CoreHostInterface host = program;
  host.exitProcess = [](int) { ++exits; };
  Core_InstallHost(host);
  Deliver(Bytes{0x31, 0xd4, 0x39, 0x30, 0x07, 0x00, 0x4e, 0xce, 0x56, 0x02});
  Deliver(Msg(78, 8).U16(kHost).U8(255));
  Core_InstallHost(program);
  EXPECT_EQ(exits, 0);
  EXPECT_TRUE(ConsoleLines().empty());
  // The game carries on: a valid notice afterwards is announced.
  Deliver(Msg(78, 9).U16(kHost).U8(1));
  EXPECT_EQ(ConsoleLines(), std::vector<std::string>{"p joined the RED team"});
}

TEST_F(MapTest, TitleRequestIsConfirmedFirstThenAnsweredReliably) {
  As(map, [] {
    Important_Init({});
    Important_Message_ID_Client_Side_Setup({});
  });
  {
    std::ofstream ini(folder / "player_info.ini");
    ini << "[taunts]\ntaunt2=\"Hello\"\n";
  }
  Deliver(Msg(134, 20));
  EXPECT_EQ(Confirmation(), 20);
  Value myRow = Get_Client_Position_From_Name({kMe});
  std::vector<std::string> titles;
  for (int slot = 0; slot < 3; ++slot) {
    titles.push_back(Call(bi::ds_list_find_value, Global(g::cl_taunt_title)[slot], myRow).Text());
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"", "Hello", ""}));
  Value pending = Of(map, v::imp_message_id).Get();
  ASSERT_EQ(ListSize(pending), 1);
  Value id = Call(bi::ds_list_find_value, pending, 0);

  // The host's confirmation of another id removes nothing; of this id, the
  // pending reply.
  Deliver(Msg(107, 21).U8((id.Int() + 1) & 0xFF));
  EXPECT_EQ(ListSize(pending), 1);
  Deliver(Msg(107, 22).U8(id.Int()));
  EXPECT_EQ(ListSize(pending), 0);
  EXPECT_FALSE(Confirmation());
}

TEST_F(MapTest, PlayerTitlesReplaceTheRowAndAreConfirmed) {
  Deliver(Msg(135, 30).U16(kHost).Str("a").Str("").Str("c"));
  EXPECT_EQ(Confirmation(), 30);
  Value row = Get_Client_Position_From_Name({kHost});
  EXPECT_EQ(Call(bi::ds_list_find_value, Global(g::cl_taunt_title)[0], row).Text(), "a");
  EXPECT_EQ(Call(bi::ds_list_find_value, Global(g::cl_taunt_title)[2], row).Text(), "c");
  Deliver(Msg(135, 31).U16(33333).Str("x").Str("y").Str("z"));
  EXPECT_EQ(Confirmation(), 31);
}

TEST_F(MapTest, CrossbowRoundsStayAlignedPastUnlistedPlayers) {
  Value other = Run(Create_Network_Player, {kMe, 10, 10});
  for (const Value& p : {hostPlayer, other}) {
    With(p, [] {
      Self(v::weapon_image_on).Set(4, 0);
      Self(v::weapon_reload).Set(4, 1);
    });
  }
  Deliver(Msg(149).U8(3).U16(33333).U8(5).U16(kHost).U8(0).U16(kMe).U8(3));
  auto slot = [](const Value& p, v::Instance var) {
    double out = 0;
    With(p, [&] { out = Self(var)[4].Real(); });
    return out;
  };
  EXPECT_DOUBLE_EQ(slot(hostPlayer, v::weapon_available_rounds), 0);
  EXPECT_DOUBLE_EQ(slot(hostPlayer, v::weapon_image_on), 1);
  EXPECT_DOUBLE_EQ(slot(hostPlayer, v::weapon_reload), 0);
  EXPECT_DOUBLE_EQ(slot(other, v::weapon_available_rounds), 3);
  EXPECT_DOUBLE_EQ(slot(other, v::weapon_image_on), 0);
  EXPECT_DOUBLE_EQ(slot(other, v::weapon_reload), 1);
  EXPECT_DOUBLE_EQ(Target(other, v::crossbow_informed).Get().Real(), 1);
  // Cut in its last entry: nothing applied.
  Deliver(Msg(149, 2).U8(2).U16(kHost).U8(4).U16(kMe));
  EXPECT_DOUBLE_EQ(slot(hostPlayer, v::weapon_available_rounds), 0);
  EXPECT_FALSE(Confirmation());
}

TEST_F(MapTest, AFiredProjectileStartsUnderTheHostsIdAndOnlyTheOwnShotRecoils) {
  Value me = Run(Create_Network_Player, {kMe, 10, 10});
  for (const Value& p : {hostPlayer, me}) {
    With(p, [] {
      Self(v::h_speed) = 0;
      Self(v::v_speed) = 0;
      Self(v::weapon_kickback).Set(4, 5);
      Self(v::weapon_unlimited).Set(4, 0);
      Self(v::weapon_available_rounds).Set(4, 9);
      Self(v::weapon_image_on).Set(4, 0);
      Self(v::weapon_reload).Set(4, 0);
    });
  }
  Value ammo;
  As(map, [&] { ammo = InstanceCreate(0, 0, obj::obj_global_ammo); });
  auto slot = [](const Value& p, v::Instance var) {
    double out = 0;
    With(p, [&] { out = Self(var)[4].Real(); });
    return out;
  };
  // shooter, id, x, y, facing, weapon, angle 20.00, crossbow loaded state
  auto shot = [](int packet, int shooter, int id, int facing, int loaded) {
    return Msg(38, packet).U16(shooter).U8(id).U16(300).U16(200).U8(facing).U8(4).U8(20).U8(0).U8(loaded);
  };
  // The host's shot: its row, its crossbow state mirrored, its recoil pose.
  Deliver(shot(30, kHost, 41, 0, 3));
  With(ammo, [] {
    EXPECT_EQ(ListValues(Self(v::am_id)), (std::vector<Value>{41}));
    EXPECT_EQ(ListValues(Self(v::am_facing)), (std::vector<Value>{-1}));
  });
  EXPECT_DOUBLE_EQ(slot(hostPlayer, v::weapon_available_rounds), 3);
  EXPECT_DOUBLE_EQ(slot(hostPlayer, v::weapon_image_on), 1);
  EXPECT_DOUBLE_EQ(slot(hostPlayer, v::weapon_reload), 1);
  EXPECT_EQ(Target(hostPlayer, v::backfire).Get(), Value(1));
  EXPECT_EQ(Target(hostPlayer, v::h_speed).Get(), Value(0));
  // This copy's own shot still starts a row; it recoils along 20 - 180 and
  // spends its own round rather than taking the host's count.
  Deliver(shot(31, kMe, 42, 1, 0));
  With(ammo, [] { EXPECT_EQ(ListValues(Self(v::am_id)), (std::vector<Value>{41, 42})); });
  EXPECT_DOUBLE_EQ(slot(me, v::weapon_available_rounds), 8);
  EXPECT_DOUBLE_EQ(slot(me, v::weapon_reload), 0);
  EXPECT_NEAR(Target(me, v::h_speed).Get().Real(), 5 * std::cos(-160 * M_PI / 180), 1e-5);
  EXPECT_NEAR(Target(me, v::v_speed).Get().Real(), 5 * std::sin(-160 * M_PI / 180), 1e-5);
  // An unknown shooter, a weapon the game does not have and a cut message
  // start nothing.
  Deliver(shot(32, kOther, 43, 1, 0));
  Deliver(Msg(38, 33).U16(kHost).U8(44).U16(300).U16(200).U8(1).U8(9).U8(20).U8(0).U8(0));
  Deliver(shot(34, kHost, 45, 1, 0).Cut(1));
  With(ammo, [] { EXPECT_EQ(ListValues(Self(v::am_id)), (std::vector<Value>{41, 42})); });
}

// 138: the shots of one frame, each with the temporary id its shooter gave
// its own projectile.
TEST_F(MapTest, BatchedShotsGiveThisCopysOwnProjectileTheHostsIdAndStartTheOthers) {
  Value me = Run(Create_Network_Player, {kMe, 10, 10});
  for (const Value& p : {hostPlayer, me}) {
    With(p, [] {
      Self(v::h_speed) = 0;
      Self(v::weapon_kickback).Set(4, 5);
      Self(v::weapon_unlimited).Set(4, 0);
      Self(v::weapon_available_rounds).Set(4, 9);
      Self(v::weapon_image_on).Set(4, 0);
      Self(v::weapon_reload).Set(4, 0);
    });
  }
  Value ammo;
  As(map, [&] { ammo = InstanceCreate(0, 0, obj::obj_global_ammo); });
  // This copy's own crossbow bolt, already flying under temporary id 7.
  With(me, [&] { Ammo_Create({10, 10, 0, 1, 4, 0, me, kMe, 7}); });
  With(ammo, [] { ASSERT_EQ(ListValues(Self(v::am_id)), (std::vector<Value>{0})); });
  auto rounds = [](const Value& p, v::Instance var) { return Target(p, var).Get()[4].Real(); };
  // shooter, host id, x, y, facing, crossbow, 20.00 degrees, loaded, temp id
  Deliver(Msg(138, 50)
              .U8(3)
              .U16(kMe)
              .U8(61)
              .U16(300)
              .U16(200)
              .U8(1)
              .U8(4)
              .U8(20)
              .U8(0)
              .U8(0)
              .U8(7)
              .U16(kOther)
              .U8(62)
              .U16(300)
              .U16(200)
              .U8(1)
              .U8(4)
              .U8(20)
              .U8(0)
              .U8(0)
              .U8(0)
              .U16(kHost)
              .U8(63)
              .U16(300)
              .U16(200)
              .U8(0)
              .U8(4)
              .U8(20)
              .U8(0)
              .U8(2)
              .U8(0));
  // No second projectile for the own shot: it takes id 61. The host's shot
  // starts under 63; the unknown shooter's is read and skipped.
  With(ammo, [] {
    EXPECT_EQ(ListValues(Self(v::am_id)), (std::vector<Value>{61, 63}));
    EXPECT_EQ(ListValues(Self(v::am_facing)).back(), Value(-1));
  });
  // The own shot recoils along 20 - 180 and spends a round, and leaves its
  // crossbow flags as they were; the host's crossbow state is mirrored.
  EXPECT_NEAR(Target(me, v::h_speed).Get().Real(), 5 * std::cos(-160 * M_PI / 180), 1e-5);
  EXPECT_DOUBLE_EQ(rounds(me, v::weapon_available_rounds), 8);
  EXPECT_DOUBLE_EQ(rounds(me, v::weapon_image_on), 0);
  EXPECT_DOUBLE_EQ(rounds(hostPlayer, v::weapon_available_rounds), 2);
  EXPECT_DOUBLE_EQ(rounds(hostPlayer, v::weapon_image_on), 1);
  EXPECT_DOUBLE_EQ(rounds(hostPlayer, v::weapon_reload), 1);
  EXPECT_EQ(Target(hostPlayer, v::backfire).Get(), Value(1));
  EXPECT_EQ(Target(hostPlayer, v::h_speed).Get(), Value(0));
  // An own shot whose projectile already ended changes no id; an empty
  // batch and one cut short start nothing.
  Deliver(Msg(138, 51).U8(1).U16(kMe).U8(64).U16(300).U16(200).U8(1).U8(4).U8(20).U8(0).U8(0).U8(9));
  Deliver(Msg(138, 52).U8(0));
  Deliver(Msg(138, 53).U8(2).U16(kHost).U8(65).U16(300).U16(200).U8(0).U8(4).U8(20).U8(0).U8(2).U8(0).U16(kHost));
  With(ammo, [] { EXPECT_EQ(ListValues(Self(v::am_id)), (std::vector<Value>{61, 63})); });
}

// 118 from the host: one copy's pose; the hat's byte is there only for a
// copy that shows its hat.
TEST_F(MapTest, OneRagdollCopysPoseIsAppliedWithTheHatOnlyWhenTheCopyHasIt) {
  auto copyOf = [](int owner, int deathId, int head) {
    const int32_t copy = g_WorldGame.room->AddInstance(0, 0, obj::obj_physics_mimic)->id;
    Target(copy, v::my_id) = owner;
    Target(copy, v::death_id) = deathId;
    Target(copy, v::head) = head;
    Target(copy, v::hat_angle) = 33;
    return copy;
  };
  const int32_t hatted = copyOf(kHost, 3, 0), bare = copyOf(kHost, 4, 1);
  auto pose = [](int packet, int deathId, bool hat) {
    Msg m(118, packet);
    m.U16(kHost).U8(deathId).U16(70).U16(80).U8(-128 & 0xFF).U8(127);
    for (int i = 0; i < 8; ++i) m.U8(i);
    if (hat) m.U8(10);
    return m;
  };
  Deliver(pose(60, 3, true));
  EXPECT_EQ(Target(hatted, v::body_x).Get(), Value(70));
  EXPECT_EQ(Target(hatted, v::body_y).Get(), Value(80));
  EXPECT_EQ(Target(hatted, v::body_angle).Get(), Value(-256));
  EXPECT_EQ(Target(hatted, v::head_angle).Get(), Value(254));
  EXPECT_EQ(Target(hatted, v::leg4_angle).Get(), Value(14));
  EXPECT_EQ(Target(hatted, v::hat_angle).Get(), Value(20));
  // A copy without its hat reads no hat byte and takes 0.
  Deliver(pose(61, 4, false));
  EXPECT_EQ(Target(bare, v::leg4_angle).Get(), Value(14));
  EXPECT_EQ(Target(bare, v::hat_angle).Get(), Value(0));
  // A hatted copy whose pose comes without the hat's byte takes 0.
  Deliver(pose(64, 3, false));
  EXPECT_EQ(Target(hatted, v::hat_angle).Get(), Value(0));
  Deliver(pose(65, 3, true));
  // A pose of a copy this client lacks, or one cut short, changes nothing.
  Deliver(pose(66, 5, true));
  Deliver(Msg(118, 67).U16(kHost).U8(3).U16(1).U16(1).U8(1));
  EXPECT_EQ(Target(hatted, v::body_x).Get(), Value(70));
  EXPECT_EQ(Target(hatted, v::hat_angle).Get(), Value(20));
}

TEST_F(MapTest, HitScanShotsAreReplayedAsLocalShotsAndOnlyTheOwnShotRecoils) {
  Value me = Run(Create_Network_Player, {kMe, 10, 10});
  for (const Value& p : {hostPlayer, me}) {
    With(p, [] {
      Self(v::h_speed) = 0;
      Self(v::v_speed) = 0;
      Self(v::weapon_available_rounds).Set(1, 9);
      Self(v::weapon_unlimited).Set(1, 0);
    });
  }
  // 41: the host's bolt; this copy's own gun shot, left-facing at 30.00; an
  // unknown shooter; a projectile weapon, which a batch never replays.
  Deliver(Msg(41, 40)
              .U8(4)
              .U16(kHost)
              .U16(100)
              .U16(200)
              .U16(400)
              .U16(210)
              .U8(5)
              .U8(0)
              .U8(1)
              .U8(5)
              .U8(1)
              .U16(kMe)
              .U16(300)
              .U16(200)
              .U16(50)
              .U16(200)
              .U8(30)
              .U8(0)
              .U8(0)
              .U8(1)
              .U8(0)
              .U16(kOther)
              .U16(1)
              .U16(1)
              .U16(2)
              .U16(2)
              .U8(0)
              .U8(0)
              .U8(1)
              .U8(1)
              .U8(0)
              .U16(kHost)
              .U16(1)
              .U16(1)
              .U16(2)
              .U16(2)
              .U8(0)
              .U8(0)
              .U8(1)
              .U8(0)
              .U8(0));
  ASSERT_EQ(Call(bi::instance_number, obj::obj_electric).Int(), 1);
  ASSERT_EQ(Call(bi::instance_number, obj::obj_bullet_mp5).Int(), 1);
  With(obj::obj_electric, [&] {
    EXPECT_EQ(Self(v::x2), Value(400));
    EXPECT_EQ(Self(v::y2), Value(210));
    EXPECT_EQ(Self(v::angle), Value(5));
    EXPECT_EQ(Self(v::do_flames), Value(1));
    EXPECT_EQ(Self(v::inst_fired), hostPlayer);
  });
  With(obj::obj_bullet_mp5, [&] {
    EXPECT_EQ(Builtin(bv::x), Value(300));
    EXPECT_EQ(Self(v::x2), Value(50));
    EXPECT_EQ(Self(v::pface), Value(-1));
    EXPECT_EQ(Self(v::who_fired), Value(kMe));
  });
  EXPECT_EQ(Target(hostPlayer, v::backfire).Get(), Value(1));
  EXPECT_EQ(Target(hostPlayer, v::h_speed).Get(), Value(0));
  EXPECT_EQ(Target(hostPlayer, v::weapon_available_rounds).Get()[1], Value(9));
  // Facing left at 30 the own shot recoils along 30.
  ASSERT_GT(Target(me, v::weapon_kickback).Get()[1].Real(), 0);
  EXPECT_NEAR(Target(me, v::h_speed).Get().Real(),
              Target(me, v::weapon_kickback).Get()[1].Real() * std::cos(30 * M_PI / 180), 1e-5);
  EXPECT_EQ(Target(me, v::weapon_available_rounds).Get()[1], Value(8));
  // A batch cut short replays nothing.
  Deliver(Msg(41, 41).U8(2).U16(kHost).U16(100).U16(200).U16(400).U16(210).U8(5).U8(0).U8(1).U8(5).U8(1).U16(kHost).U16(
      100));
  EXPECT_EQ(Call(bi::instance_number, obj::obj_electric).Int(), 1);
  // A ray that ends left of and above the room (-500, -200): its end is
  // signed, so the bolt is drawn towards the upper left.
  Deliver(Msg(41, 42).U8(1).U16(kHost).U16(100).U16(200).U16(65036).U16(65336).U8(5).U8(0).U8(1).U8(5).U8(1));
  ASSERT_EQ(Call(bi::instance_number, obj::obj_electric).Int(), 2);
  std::vector<std::pair<Value, Value>> ends;
  With(obj::obj_electric, [&] { ends.emplace_back(Self(v::x2), Self(v::y2)); });
  EXPECT_NE(std::find(ends.begin(), ends.end(), std::pair<Value, Value>(-500, -200)), ends.end());
}

TEST_F(MapTest, HitBatchesLowerHealthPushOnlyThisCopysPlayerAndSkipEntriesTheyCannotApply) {
  // Sounds are heard, not checked here.
  Function_Rebind("audio_play_sound_on", [](RValue*, CInstance*, CInstance*, int, RValue*) {});
  Value me = Run(Create_Network_Player, {kMe, 10, 10});
  for (const Value& p : {hostPlayer, me}) {
    With(p, [] {
      Self(v::life) = 100;
      Self(v::hit) = 0;
      Self(v::h_speed) = 0;
      Self(v::v_speed) = 0;
      Self(v::weapon_hit_throw).Set(2, 5);
      Self(v::weapon_explosion_throw).Set(2, 3);
    });
  }
  // 49: the host's player hit without blood; an unknown player; a weapon the
  // game does not have; this copy's player hit and thrown along 0 degrees.
  Deliver(Msg(49, 10)
              .U8(4)
              .U16(kHost)
              .U16(kMe)
              .U8(2)
              .U8(1)
              .U8(10)
              .U8(5)
              .U8(111)
              .U8(20)
              .U8(70)
              .U8(0)
              .U16(33333)
              .U16(kMe)
              .U8(2)
              .U8(1)
              .U8(10)
              .U8(5)
              .U8(111)
              .U8(20)
              .U8(1)
              .U8(0)
              .U16(kMe)
              .U16(kHost)
              .U8(70)
              .U8(1)
              .U8(10)
              .U8(5)
              .U8(111)
              .U8(20)
              .U8(1)
              .U8(0)
              .U16(kMe)
              .U16(kHost)
              .U8(2)
              .U8(0)
              .U8(10)
              .U8(5)
              .U8(111)
              .U8(0)
              .U8(50)
              .U8(0));
  EXPECT_EQ(Target(hostPlayer, v::life).Get(), Value(70));
  EXPECT_EQ(Target(hostPlayer, v::hit).Get(), Value(0));
  EXPECT_EQ(Target(hostPlayer, v::h_speed).Get(), Value(0));
  EXPECT_EQ(Target(me, v::life).Get(), Value(50));
  EXPECT_EQ(Target(me, v::hit).Get(), Value(1));
  EXPECT_NEAR(Target(me, v::h_speed).Get().Real(), 5, 1e-9);
  // A health above the current one is not raised (the push still comes); a
  // cut batch applies nothing.
  Deliver(Msg(49, 11).U8(1).U16(kMe).U16(kHost).U8(2).U8(0).U8(10).U8(5).U8(111).U8(0).U8(90).U8(0));
  EXPECT_EQ(Target(me, v::life).Get(), Value(50));
  Deliver(Msg(145, 12).U8(2).U16(kMe).U16(kHost).U8(2).U8(0).U8(40).U8(1).U8(0).U16(kHost).U16(kMe).U8(2));
  EXPECT_EQ(Target(me, v::life).Get(), Value(50));
  // 145: an explosion hit, pushed by the weapon's blast strength.
  Deliver(Msg(145, 13).U8(1).U16(kMe).U16(kHost).U8(2).U8(0).U8(40).U8(1).U8(0));
  EXPECT_EQ(Target(me, v::life).Get(), Value(40));
  EXPECT_NEAR(Target(me, v::h_speed).Get().Real(), 5 + 5 + 3, 1e-9);
}

TEST_F(MapTest, ARemovedRocketThisCopyNoLongerHasExplodesWhereTheHostSays) {
  Deliver(Msg(47, 20).U8(2).U8(7).U16(320).U16(240).U8(2).U8(8).U16(50).U16(60).U8(0));
  ASSERT_TRUE(InstanceExists(obj::obj_explosion));
  CInstance* blast = nullptr;
  With(obj::obj_explosion, [&] { blast = SelfInstance(); });
  As(blast, [] {
    EXPECT_EQ(ListValues(Self(v::ex_x)), (std::vector<Value>{320}));
    EXPECT_EQ(ListValues(Self(v::ex_who_fired)), (std::vector<Value>{-1}));
  });
}

TEST_F(MapTest, MinesAreListedOnceByTheHostsWordAndExplodeAtTheirCentre) {
  Function_Rebind("sprite_get_width",
                  [](RValue* result, CInstance*, CInstance*, int, RValue*) { *result = MakeReal(16); });
  CInstance* mines = g_WorldGame.room->AddInstance(0, 0, obj::obj_mines);
  As(mines, [] {
    for (v::Instance list : {v::mine_comp_name, v::mine_x, v::mine_y, v::mine_speed, v::mine_color, v::mine_color_time,
                             v::mine_static, v::mine_created, v::mine_unique_id, v::mine_audio, v::mine_ring}) {
      Self(list) = ListCreate();
    }
  });
  CInstance* radar = InstanceOf(InstanceCreate(0, 0, obj::obj_radar));
  Deliver(Msg(117, 30).U16(kMe).U8(9).U16(100).U16(200));
  EXPECT_EQ(Confirmation(), 30);
  Deliver(Msg(117, 31).U16(kMe).U8(9).U16(500).U16(500));  // the same id again
  EXPECT_EQ(Confirmation(), 31);
  As(mines, [] {
    EXPECT_EQ(ListValues(Self(v::mine_unique_id)), (std::vector<Value>{9}));
    EXPECT_EQ(ListValues(Self(v::mine_x)), (std::vector<Value>{100}));
  });
  EXPECT_EQ(Of(radar, v::mine_display).Get(), Value(1)) << "one of two mines laid";
  Deliver(Msg(116, 32).U8(9));
  EXPECT_EQ(Confirmation(), 32);
  ASSERT_TRUE(InstanceExists(obj::obj_explosion));
  CInstance* blast = nullptr;
  With(obj::obj_explosion, [&] { blast = SelfInstance(); });
  As(blast, [] {
    EXPECT_EQ(ListValues(Self(v::ex_x)), (std::vector<Value>{108}));
    EXPECT_EQ(ListValues(Self(v::ex_weapon)), (std::vector<Value>{20}));
  });
  // Gone already: confirmed, nothing explodes.
  Deliver(Msg(116, 33).U8(9));
  EXPECT_EQ(Confirmation(), 33);
  As(blast, [] { EXPECT_EQ(ListSize(Self(v::ex_x)), 1); });
}

TEST_F(MapTest, FragsCountTheDeathAndTheKillAndRunTheDeathOnce) {
  Function_Rebind("audio_play_sound_on", [](RValue*, CInstance*, CInstance*, int, RValue*) {});
  Global(g::col_weapon) = "";
  auto deaths = [](int computer) { return ListGet(Global(g::cl_deaths), RowOf(computer).Int()); };
  auto kills = [](int computer) { return ListGet(Global(g::cl_kills), RowOf(computer).Int()); };
  With(hostPlayer, [] {
    Self(v::iamdead) = 0;
    Self(v::diddeathscene) = 0;
  });
  // This copy's player kills the host's with a crossbow bolt, thrown at 60 degrees.
  Deliver(Msg(48, 40).U16(kMe).U16(kHost).U8(4).U8(1).U8(1).U8(0).U8(30).U8(3));
  EXPECT_EQ(Confirmation(), 40);
  EXPECT_EQ(deaths(kHost), Value(1));
  EXPECT_EQ(kills(kMe), Value(1));
  EXPECT_EQ(Target(hostPlayer, v::iamdead).Get(), Value(1));
  CInstance* death = nullptr;
  With(obj::obj_player_death, [&] { death = SelfInstance(); });
  ASSERT_NE(death, nullptr);
  EXPECT_EQ(Of(death, v::throw_angle).Get(), Value(60));
  EXPECT_EQ(Of(death, v::death_id).Get(), Value(3));
  // Its death scene has run: a second report is confirmed and changes nothing.
  Deliver(Msg(48, 41).U16(kMe).U16(kHost).U8(4).U8(1).U8(1).U8(0).U8(30).U8(4));
  EXPECT_EQ(Confirmation(), 41);
  EXPECT_EQ(deaths(kHost), Value(1));
  EXPECT_EQ(kills(kMe), Value(1));

  // An explosion kills this copy's player: counted, thrown and killed.
  Value me = Run(Create_Network_Player, {kMe, 10, 10});
  With(me, [] {
    Self(v::life) = 20;
    Self(v::iamdead) = 0;
    Self(v::diddeathscene) = 0;
    Self(v::h_speed) = 0;
    Self(v::v_speed) = 0;
    Self(v::weapon_explosion_throw).Set(2, 4);
  });
  Deliver(Msg(65, 42).U16(kMe).U16(kHost).U8(2).U8(0).U8(0).U8(1).U8(0).U8(1));
  EXPECT_EQ(Confirmation(), 42);
  EXPECT_EQ(Target(me, v::life).Get(), Value(0));
  EXPECT_EQ(Target(me, v::iamdead).Get(), Value(1));
  EXPECT_NEAR(Target(me, v::h_speed).Get().Real(), 4, 1e-9);
  EXPECT_EQ(deaths(kMe), Value(1));
  EXPECT_EQ(kills(kHost), Value(1));
}

TEST_F(MapTest, WeaponGrantGoesToThisCopysPlayerOnly) {
  Deliver(Msg(85).U8(2));  // no own player yet: nothing happens
  Value me = Run(Create_Network_Player, {kMe, 10, 10});
  With(me, [] { Self(v::weapon_reload).Set(4, 0); });
  Deliver(Msg(85, 2).U8(2));
  double reload = 0;
  With(me, [&] { reload = Self(v::weapon_reload)[4].Real(); });
  EXPECT_DOUBLE_EQ(reload, 1);
  EXPECT_EQ(Of(controller, v::c_inst).Get(), me);
  EXPECT_FALSE(Confirmation());

  // With an amount: the rounds are the host's; a weapon past the six guns is refused.
  auto rounds = [&me](int weapon) {
    double out = 0;
    With(me, [&] { out = Self(v::weapon_available_rounds)[weapon].Real(); });
    return out;
  };
  const Value held = Target(me, v::player_weapons).Get();
  Deliver(Msg(86, 3).U8(40).U8(9));
  EXPECT_EQ(Confirmation(), 3);
  EXPECT_EQ(Target(me, v::player_weapons).Get(), held);
  EXPECT_EQ(Of(controller, v::amnt).Get(), Value()) << "the handler never ran";
  Deliver(Msg(86, 4).U8(3).U8(9));
  EXPECT_EQ(Confirmation(), 4);
  EXPECT_DOUBLE_EQ(rounds(3), 9);
}

// ---- supply drops ----

class DropsTest : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    g_WorldGame.room->height = 4000;
    me = Run(Create_Network_Player, {kMe, 10, 10});
  }
  std::vector<CInstance*> All(int object) {
    std::vector<CInstance*> out;
    With(object, [&] { out.push_back(SelfInstance()); });
    return out;
  }
  static Value Var(CInstance* i, v::Instance var) { return Of(i, var).Get(); }
  static Value Slot(const Value& player, v::Instance var, int i) {
    Value out;
    With(player, [&] { out = Self(var)[i]; });
    return out;
  }
  Value me;
};

TEST_F(DropsTest, DropsInFlightBringALateJoinerUpToDate) {
  // parachute 7 (item 3, speed 2.35) still above the room at y -60; parcel 9
  // (item 5) at (400, 500); parachute 8 (item 6, speed 12.0) at (900, 250).
  Msg gifts = Msg(106, 10).U8(3);
  gifts.U8(0).U8(7).U8(3).U16(300).U16(-60).U8(2).U8(35);
  gifts.U8(1).U8(9).U8(5).U16(400).U16(500);
  gifts.U8(0).U8(8).U8(6).U16(900).U16(250).U8(12).U8(0);
  Deliver(gifts);
  std::vector<CInstance*> parachutes = All(obj::obj_parachute), parcels = All(obj::obj_parcel);
  ASSERT_EQ(parachutes.size(), 2u);
  ASSERT_EQ(parcels.size(), 1u);
  EXPECT_EQ(Var(controller, v::num_gifts), Value(3));
  for (CInstance* p : parachutes) {
    if (Var(p, v::spawn_id) == Value(7)) {
      EXPECT_EQ(Var(p, v::item), Value(3));
      EXPECT_NEAR(Var(p, v::drop_speed).Real(), 2.35, 1e-9);
      // Read signed: the parachute stays in the map and falls from its start.
      EXPECT_EQ(Var(p, v::force_y), Value(-60));
      EXPECT_EQ(p->x, 300);
    } else {
      EXPECT_EQ(Var(p, v::spawn_id), Value(8));
      EXPECT_EQ(Var(p, v::force_y), Value(250));
      EXPECT_NEAR(Var(p, v::drop_speed).Real(), 12, 1e-9);
    }
  }
  EXPECT_EQ(Var(parcels[0], v::spawn_id), Value(9));
  EXPECT_EQ(Var(parcels[0], v::item), Value(5));
  EXPECT_EQ(parcels[0]->x, 400);
  EXPECT_EQ(parcels[0]->y, 500);
  EXPECT_FALSE(Confirmation()) << "the list is not a reliable kind";

  // The same list again names only drops this copy already has.
  gifts.bytes[4] = 11;
  Deliver(gifts);
  EXPECT_EQ(All(obj::obj_parachute).size(), 2u);
  EXPECT_EQ(All(obj::obj_parcel).size(), 1u);
  // Cut inside its last entry, or with an item that is no drop: nothing, or
  // only the valid entries.
  Deliver(Msg(106, 12).U8(2).U8(1).U8(20).U8(2).U16(1).U16(1).U8(0).U8(21).U8(2).U16(1).U16(1).U8(8));
  EXPECT_EQ(All(obj::obj_parcel).size(), 1u);
  Deliver(Msg(106, 13).U8(2).U8(1).U8(20).U8(9).U16(1).U16(1).U8(1).U8(21).U8(2).U16(1).U16(1));
  EXPECT_EQ(All(obj::obj_parcel).size(), 2u);
}

TEST_F(DropsTest, ParachuteAndParcelMessagesMakeAndRemoveDropsAndStartStars) {
  Deliver(Msg(44, 20).U8(5).U8(2).U8(11).U16(640));
  ASSERT_EQ(All(obj::obj_parachute).size(), 1u);
  CInstance* p = All(obj::obj_parachute)[0];
  EXPECT_EQ(p->x, 640);
  EXPECT_EQ(p->y, -100);
  EXPECT_EQ(Var(p, v::drop_speed), Value(11));
  EXPECT_EQ(Confirmation(), 20);
  // A second parachute with the same number (after wrapping): one 45 takes
  // both. Touched, item 4: the local player's crossbow is reloaded and filled.
  Deliver(Msg(44, 21).U8(5).U8(4).U8(9).U16(800));
  Confirmation();
  With(me, [] {
    Self(v::weapon_reload).Set(4, 0);
    Self(v::weapon_available_rounds).Set(4, 1);
  });
  Deliver(Msg(45, 22).U8(5).U8(0).U16(kMe).U16(700).U16(300).U8(4));
  EXPECT_EQ(Confirmation(), 22);
  EXPECT_TRUE(All(obj::obj_parachute).empty());
  EXPECT_EQ(Slot(me, v::weapon_reload, 4), Value(1));
  EXPECT_EQ(Slot(me, v::weapon_available_rounds, 4), Slot(me, v::weapon_clip, 4));
  std::vector<CInstance*> stars = All(obj::obj_star);
  ASSERT_EQ(stars.size(), 1u);
  EXPECT_EQ(stars[0]->x, 700);
  EXPECT_EQ(stars[0]->y, 330);
  EXPECT_EQ(Var(stars[0], v::type), Value(0));
  EXPECT_EQ(Var(stars[0], v::player), me);
  // Shot down: the star flies, nothing is reloaded.
  With(hostPlayer, [] { Self(v::weapon_reload).Set(4, 0); });
  Deliver(Msg(45, 23).U8(6).U8(1).U16(kHost).U16(10).U16(20).U8(4));
  EXPECT_EQ(Confirmation(), 23);
  EXPECT_EQ(Slot(hostPlayer, v::weapon_reload, 4), Value(0));
  EXPECT_EQ(All(obj::obj_star).size(), 2u);
  // An unknown claimer: confirmed, no star.
  Deliver(Msg(45, 24).U8(6).U8(0).U16(33333).U16(10).U16(20).U8(2));
  EXPECT_EQ(Confirmation(), 24);
  EXPECT_EQ(All(obj::obj_star).size(), 2u);

  // Parcels: item 0 makes none, an item past the health pack none.
  Deliver(Msg(104, 25).U8(3).U8(0).U16(100).U16(100));
  Deliver(Msg(104, 26).U8(3).U8(7).U16(100).U16(100));
  EXPECT_TRUE(All(obj::obj_parcel).empty());
  EXPECT_EQ(Confirmation(), 25);
  EXPECT_EQ(Confirmation(), 26);
  Deliver(Msg(104, 27).U8(3).U8(2).U16(150).U16(120));
  ASSERT_EQ(All(obj::obj_parcel).size(), 1u);
  Deliver(Msg(103, 28).U8(3).U16(kHost).U16(150).U16(120).U8(2));
  EXPECT_TRUE(All(obj::obj_parcel).empty());
  EXPECT_EQ(All(obj::obj_star).size(), 3u);
}

TEST_F(DropsTest, GrantGoesToThisCopysPlayerAndHealthSetsLife) {
  Target(me, v::life) = 40;
  Deliver(Msg(46, 30).U8(6).U16(50).U16(60).U8(70));
  EXPECT_EQ(Confirmation(), 30);
  EXPECT_EQ(Target(me, v::life).Get(), Value(70));
  ASSERT_EQ(All(obj::obj_powerup_text).size(), 1u);
  EXPECT_EQ(Var(All(obj::obj_powerup_text)[0], v::item), Value(6));
  // A weapon leaves life alone whatever the field says, and is given.
  With(me, [] { Self(v::weapon_available_rounds).Set(3, 0); });
  Deliver(Msg(46, 31).U8(3).U16(50).U16(60).U8(5));
  EXPECT_EQ(Target(me, v::life).Get(), Value(70));
  EXPECT_GT(Slot(me, v::weapon_available_rounds, 3).Real(), 0);
  // No such item: confirmed, nothing shown or given.
  Deliver(Msg(46, 32).U8(9).U16(50).U16(60).U8(5));
  EXPECT_EQ(Confirmation(), 31);
  EXPECT_EQ(Confirmation(), 32);
  EXPECT_EQ(All(obj::obj_powerup_text).size(), 2u);
}

TEST_F(DropsTest, CheatGivesAndRevokesInfiniteAmmunition) {
  Of(map, v::pl) = me;
  With(me, [] { Self(v::weapon_unlimited).Set(0, 0); });
  Deliver(Msg(113, 40).U8(1));
  for (int w = 0; w < 6; ++w) EXPECT_EQ(Slot(me, v::weapon_unlimited, w), Value(1)) << w;
  Deliver(Msg(113, 41).U8(0));
  EXPECT_EQ(Slot(me, v::weapon_unlimited, 0), Value(1)) << "the snowball gun keeps its state";
  for (int w = 1; w < 6; ++w) EXPECT_EQ(Slot(me, v::weapon_unlimited, w), Value(0)) << w;
  const std::vector<std::string> lines = ConsoleLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[lines.size() - 2].find("Infinite Ammo Given."), std::string::npos);
  EXPECT_NE(lines.back().find("Infinite Ammo REVOKED."), std::string::npos);
}

// ---- join replies ----

// The browser waiting for a join answer, before any host is known.
class JoinTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    Global(g::connected) = 0;
    Global(g::player_name) = "Ann";
    Global(g::game_version) = "1.2";
    Global(g::host_ip) = "";
    Global(g::host_port) = 0;
    InstanceDestroyAll(obj::obj_lobby);
    NewBrowser();
    MakeConsole();
  }
  // A browser whose join request went to 127.0.0.1:port (the host sink's
  // port unless another is given).
  void NewBrowser(int port = 0) {
    if (port == 0) port = host.port();
    browser = g_WorldGame.room->AddInstance(0, 0, obj::obj_serverlist);
    As(browser, [port] {
      Self(v::iudp) = Global(g::udp_socket);
      Self(v::icomputer) = kMe;
      Self(v::ihost) = 0;
      Self(v::kill) = 0;
      Self(v::join_server) = 1;
      Self(v::join_ip) = "127.0.0.1";
      Self(v::join_pt) = port;
      // What the browser's Create makes and its Destroy frees.
      Self(v::successful_punches) = Call(bi::ds_list_create);
      Hole_Punch_Create({});
    });
    controller = browser;
  }
  void InstanceDestroyAll(int object) {
    With(object, [] { InstanceDestroy(); });
  }
  CInstance* browser = nullptr;
};

TEST_F(JoinTest, AcceptanceTakesTheAssignedNumberAndTheHostsAddress) {
  struct Case {
    int type;
    int flag, count, taunts;
    const char* line;
  } cases[] = {
      {10, 0, 5, 0, "Ann connected."}, {66, 1, 0, 1, "[SERVER]: Ann connected."}, {10, 1, 5, 6, "Ann connected."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    InstanceDestroyAll(obj::obj_holding_area);
    InstanceDestroyAll(obj::obj_console);
    MakeConsole();
    Global(g::connected) = 0;
    UdpSink server;
    if (!InstanceExists(obj::obj_serverlist)) NewBrowser(server.port());
    As(browser, [&server] { Self(v::join_pt) = server.port(); });
    Deliver(Msg(c.type, 0, kOther).U16(40000).U8(c.flag).U8(c.count).bytes, Value(server.port()));
    EXPECT_DOUBLE_EQ(Global(g::computer_name).Get().Real(), 40000);
    EXPECT_DOUBLE_EQ(Global(g::taunts_allow).Get().Real(), c.taunts);
    EXPECT_DOUBLE_EQ(Global(g::connected).Get().Real(), 1);
    EXPECT_EQ(Global(g::host_ip).Get().Text(), "127.0.0.1");
    EXPECT_DOUBLE_EQ(Global(g::host_port).Get().Real(), server.port());
    EXPECT_DOUBLE_EQ(Global(g::host_comp_name).Get().Real(), kOther);
    EXPECT_TRUE(InstanceExists(obj::obj_holding_area));
    EXPECT_FALSE(InstanceExists(obj::obj_serverlist));
    EXPECT_EQ(ConsoleLines(), std::vector<std::string>{c.line});
  }
}

// Only the server the join request went to can answer it: an acceptance or
// a refusal from any other port or address is no one's answer, and a
// password verdict counts only from the address the dialog asked.
TEST_F(JoinTest, RepliesFromAnyoneButTheJoinedServerAreIgnored) {
  UdpSink other;
  CInstance* dialog = g_WorldGame.room->AddInstance(0, 0, obj::obj_enter_password);
  int port = host.port();
  As(dialog, [port] {
    Self(v::reply_id) = 5;
    Self(v::sip) = "127.0.0.1";
    Self(v::sport) = port;
  });
  for (const Value& from : {Value(other.port()), Value()}) {
    const char* ip = from.IsUndefined() ? "127.0.0.2" : "127.0.0.1";
    Deliver(Msg(10, 0, kOther).U16(40000).U8(1).U8(1).bytes, from.IsUndefined() ? Value(port) : from, ip);
    Deliver(Msg(136, 0, kOther).bytes, from.IsUndefined() ? Value(port) : from, ip);
    Deliver(Msg(102, 0, kOther).U8(5).U8(1).bytes, from.IsUndefined() ? Value(port) : from, ip);
  }
  EXPECT_DOUBLE_EQ(Global(g::connected).Get().Real(), 0);
  EXPECT_TRUE(Of(browser, v::join_replied_wrong_pass).Get().IsUndefined());
  EXPECT_TRUE(Of(dialog, v::got_reply).Get().IsUndefined());
  EXPECT_TRUE(ConsoleLines().empty());
  // The joined server's acceptance is taken, with its address as the host's.
  Deliver(Msg(10, 0, kOther).U16(40000).U8(1).U8(1));
  EXPECT_DOUBLE_EQ(Global(g::connected).Get().Real(), 1);
  EXPECT_DOUBLE_EQ(Global(g::host_port).Get().Real(), port);
}

TEST_F(JoinTest, AcceptanceIgnoredUnlessTheBrowserWaits) {
  As(browser, [] { Self(v::join_server) = 0.9; });
  Deliver(Msg(10, 0, kOther).U16(40000).U8(1).U8(1));
  As(browser, [] { Self(v::join_server) = 1; });
  Deliver(Msg(10, 0, kOther).U16(40000).U8(1));  // cut short: the count is missing
  EXPECT_DOUBLE_EQ(Global(g::connected).Get().Real(), 0);
  EXPECT_DOUBLE_EQ(Global(g::computer_name).Get().Real(), kMe);
  EXPECT_TRUE(InstanceExists(obj::obj_serverlist));
  EXPECT_TRUE(ConsoleLines().empty());
}

TEST_F(JoinTest, RefusalsWriteTheirLineAndFlagTheBrowser) {
  struct Case {
    Msg msg;
    v::Instance flag;
    std::string line;
  } cases[] = {
      {Msg(11, 0, kOther), v::join_replied_full, "[SERVER]: Server if full."},
      {Msg(132, 0, kOther), v::join_replied_banned,
       "[SERVER]: The IP and port combination was previously banned from this server."},
      {Msg(136, 0, kOther), v::join_replied_wrong_pass, "[SERVER]: Wrong password for this server."},
      {Msg(120, 0, kOther).Str(""), v::join_replied_version,
       "[SERVER]: Incorrect version. Server version is . Client version is 1.2"},
  };
  std::vector<std::string> lines;
  for (Case& c : cases) {
    Deliver(c.msg);
    lines.push_back(c.line);
    EXPECT_DOUBLE_EQ(Of(browser, c.flag).Get().Real(), 1) << c.line;
  }
  EXPECT_EQ(ConsoleLines(), lines);
  // Without a browser no join is pending: a refusal is no one's answer.
  controller = g_WorldGame.room->AddInstance(0, 0, obj::obj_lobby);
  As(controller, [] {
    Self(v::iudp) = Global(g::udp_socket);
    Self(v::icomputer) = kMe;
  });
  As(browser, [] { InstanceDestroy(); });
  Deliver(Msg(11, 0, kOther));
  EXPECT_EQ(ConsoleLines(), lines);
  EXPECT_TRUE(Of(controller, v::join_replied_full).Get().IsUndefined());
}

TEST_F(JoinTest, PasswordVerdictReachesOnlyTheMatchingRequest) {
  CInstance* first = g_WorldGame.room->AddInstance(0, 0, obj::obj_enter_password);
  CInstance* second = g_WorldGame.room->AddInstance(0, 0, obj::obj_enter_password);
  int port = host.port();
  As(first, [port] {
    Self(v::reply_id) = 3;
    Self(v::sip) = "127.0.0.1";
    Self(v::sport) = port;
  });
  As(second, [port] {
    Self(v::reply_id) = 4;
    Self(v::sip) = "127.0.0.1";
    Self(v::sport) = port;
  });
  Deliver(Msg(102, 0, kOther).U8(4).U8(1));
  EXPECT_TRUE(Of(first, v::got_reply).Get().IsUndefined());
  EXPECT_DOUBLE_EQ(Of(second, v::got_reply).Get().Real(), 1);
  EXPECT_DOUBLE_EQ(Of(second, v::join_allowed).Get().Real(), 1);
}

// ---- the senders ----

TEST_F(ClientTest, SendMessageToHostWritesAtMostSevenPairs) {
  As(controller, [] {
    Self(v::msg_args) = 0;
    Send_Message_To_Host({18, 5, 1});
  });
  EXPECT_EQ(host.Receive(), ClientMsg(18));
  As(controller, [] {
    Self(v::msg_args) = 9;
    Send_Message_To_Host({40, 1, 1, 2, 1, 3, 1, 4, 1, 5, 1, 6, 1, 7, 1, 8, 1});
  });
  EXPECT_EQ(host.Receive(), ClientMsg(40, {1, 2, 3, 4, 5, 6, 7}));
  As(controller, [] {
    Self(v::msg_args) = 2;
    Send_Message_To_Host({23, "hi", 11, 300, 3});
  });
  EXPECT_EQ(host.Receive(), ClientMsg(23, {'h', 'i', 0, 0x2C, 0x01}));
}

TEST_F(ClientTest, PositionMessageLengthsFollowTheShot) {
  CInstance* map = g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level);
  CInstance* player = g_WorldGame.room->AddInstance(100.9, 200.2, obj::obj_player);
  ASSERT_NE(player, nullptr);
  As(player, [] {
    Self(v::player_sprite_on) = 2;
    Self(v::pweap_on) = 3;
    Self(v::iamdead) = 0;
    Self(v::do_fire) = 0;
  });
  As(map, [player] {
    Self(v::cl_in_game) = player->id;
    Self(v::psfc) = 1;
    Self(v::plang1) = -45;
    Self(v::plang2) = 0.5;
    Self(v::play_sound) = 4;
  });
  As(map, [] { Send_Position_To_Host({}); });
  Bytes plain = ClientMsg(36, {100, 0, 200, 0, 1, 2, 3, 0xD3, 50, 0, 4, 0});
  EXPECT_EQ(host.Receive(), plain);

  As(player, [] {
    Self(v::do_fire) = 1;
    Self(v::do_fire_ammo_type) = 1;
    Self(v::do_fire_weapon) = 9;
  });
  As(map, [] { Send_Position_To_Host({}); });
  Bytes kind1 = plain;
  kind1[14] = 1;
  kind1.insert(kind1.end(), {1, 9});
  EXPECT_EQ(host.Receive(), kind1);
  EXPECT_DOUBLE_EQ(Of(player, v::do_fire).Get().Real(), 0);

  As(player, [] {
    Self(v::do_fire) = 1;
    Self(v::do_fire_ammo_type) = 0;
    Self(v::do_fire_temp_id) = 17;
    Self(v::do_fire_ammo) = 6;
    Self(v::do_fire_fx) = 300;
    Self(v::do_fire_fy) = 2;
  });
  As(map, [] { Send_Position_To_Host({}); });
  auto shot = host.Receive();
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->size(), 23u);
  EXPECT_EQ(Bytes(shot->begin() + 15, shot->end()), (Bytes{0, 9, 17, 6, 0x2C, 0x01, 2, 0}));
  EXPECT_DOUBLE_EQ(Of(player, v::do_fire).Get().Real(), 0);
}

TEST_F(ClientTest, HeartbeatIsDueAtExactlyTheInterval) {
  MakeConsole();
  As(controller, [] {
    Self(v::snd_beat) = 15;
    Self(v::last_beat) = 1000000;
  });
  ClockMs() = 1000000 + 14999;
  As(controller, [] { Send_Beat({}); });
  EXPECT_FALSE(host.Receive(50));
  ClockMs() = 1000000 + 15000;
  As(controller, [] { Send_Beat({}); });
  EXPECT_EQ(host.Receive(), ClientMsg(18));
  EXPECT_DOUBLE_EQ(Global(g::beat_carry_over).Get().Real(), 1015000);
  EXPECT_EQ(ConsoleLines(), std::vector<std::string>{"Sent heartbeat to server."});
  As(controller, [] { Send_Beat({}); });
  EXPECT_FALSE(host.Receive(50));
}

TEST_F(ClientTest, ArrivedInGameRecordsActOnlyOnTheHostsRegistry) {
  Value list = Global(g::cl_arrived_in_game);
  Value myRow = Run(Get_Client_Position_From_Name, {kMe});
  Run(Set_Client_Respond, {33333});
  EXPECT_EQ(ListValues(list), (std::vector<Value>{0, 0}));
  Run(Set_Client_Respond, {kMe});
  EXPECT_DOUBLE_EQ(Call(bi::ds_list_find_value, list, myRow).Real(), 1);
  Global(g::iamserver) = 0;
  Run(Client_Respond_InGame_Reset);
  EXPECT_DOUBLE_EQ(Call(bi::ds_list_find_value, list, myRow).Real(), 1);
  Global(g::iamserver) = 1;
  Run(Client_Respond_InGame_Reset);
  EXPECT_EQ(ListValues(list), (std::vector<Value>{0, 0}));
}

// ---- the dispatch over the whole table ----

// Every message of the table the client takes from its host, on a map:
// cut short by any number of bytes it changes nothing, not even the packet
// record (the whole message under the same number is then taken); with
// bytes after its last field it is handled once.
TEST_F(RosterTest, EveryTableMessageCutShortChangesNothingAndTrailingBytesAreIgnored) {
  using namespace game::net;
  g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level);
  int packet = 500;
  int tried = 0;
  for (const HandlerEntry& entry : game::client::ClientHandlers()) {
    int type = Id(entry.type);
    const MessageLayout* layout = FixedMessage(type, Direction::kHostToClient);
    if (entry.from != From::kBound || layout == nullptr) continue;
    SCOPED_TRACE(MessageName(type));
    ++tried;
    ++packet;
    Bytes whole = Msg(type, packet).bytes;
    Bytes fields = ValidFields(layout->kinds);
    whole.insert(whole.end(), fields.begin(), fields.end());
    std::vector<Value> names = ListValues(Global(g::cl_play_name)), rows = ListValues(Global(g::cl_comp_name));
    DispatchCounts before = level.Dispatched(Direction::kHostToClient);
    Value contact = Contact();
    ClockMs() += 1;
    for (size_t n = 1; n + kHostHeaderSize <= whole.size(); ++n) {
      Deliver(Bytes(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(n)));
    }
    EXPECT_EQ(level.Dispatched(Direction::kHostToClient).handled, before.handled);
    EXPECT_EQ(level.Dispatched(Direction::kHostToClient).shortDropped,
              before.shortDropped + whole.size() - kHostHeaderSize);
    EXPECT_TRUE(host.Drain(10).empty());
    EXPECT_EQ(ListValues(Global(g::cl_play_name)), names);
    EXPECT_EQ(ListValues(Global(g::cl_comp_name)), rows);
    EXPECT_EQ(Contact(), contact);

    Bytes longer = whole;
    longer.insert(longer.end(), {0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
    Deliver(longer);
    EXPECT_EQ(level.Dispatched(Direction::kHostToClient).handled, before.handled + 1);
    host.Drain(10);
    As(controller, [] { Self(v::kill) = 0; });
    Global(g::connected) = 1;
  }
  EXPECT_GT(tried, 0) << "no row of the table was tried";
}

// The same bytes from the host's address and port act; from another port or
// another address they do nothing, and use up no packet number.
TEST_F(RosterTest, SpoofedHostDatagramsChangeNothing) {
  UdpSink stranger;
  struct Case {
    const char* what;
    Msg msg;
    v::Instance flag;
  } cases[] = {
      {"kick", Msg(16, 31).Str("x"), v::kicked},
      {"host left", Msg(24, 32), v::host_left},
      {"banned", Msg(130, 33), v::banned},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Deliver(c.msg.bytes, Value(stranger.port()));
    Deliver(c.msg.bytes, Value(), "127.0.0.2");
    EXPECT_TRUE(Of(controller, c.flag).Get().IsUndefined());
    EXPECT_DOUBLE_EQ(Global(g::connected).Get().Real(), 1);
    EXPECT_DOUBLE_EQ(Contact().Real(), 0);
    EXPECT_TRUE(ConsoleLines().empty());
    Deliver(c.msg);
    EXPECT_FALSE(Of(controller, c.flag).Get().IsUndefined());
    Of(controller, c.flag) = Value();
    Global(g::connected) = 1;
    With(obj::obj_console, [] { InstanceDestroy(); });
    MakeConsole();
    Of(controller, v::last_server_contact) = 0;
  }
}

// A team message whose team byte names no team (here 2, from the host in a
// match) is confirmed, so the host stops resending it, and never applied.
TEST_F(RosterTest, TeamOutsideTheTeamTableIsConfirmedAndNotApplied) {
  g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level);
  AddRow(22222);
  const std::vector<Value> teams = ListValues(Global(g::cl_team));
  game::net::DispatchCounts before = game::level.Dispatched(game::net::Direction::kHostToClient);
  Deliver(Bytes{0x31, 0xD4, 0x39, 0x30, 0x07, 0x00, 0x4E, 0xCE, 0x56, 0x02});
  EXPECT_EQ(host.Receive(), ClientMsg(107, {7, 0}));
  EXPECT_EQ(ListValues(Global(g::cl_team)), teams);
  EXPECT_EQ(game::level.Dispatched(game::net::Direction::kHostToClient).invalidDropped, before.invalidDropped + 1);
  EXPECT_EQ(game::level.Dispatched(game::net::Direction::kHostToClient).handled, before.handled);
  // One debug line says what was dropped and why, and no more for a second.
  const std::string line = "Dropped message 78 (PlayerTeam) from 127.0.0.1:" + std::to_string(host.port()) +
                           ": a value outside its range";
  Deliver(Bytes{0x31, 0xD4, 0x39, 0x30, 0x08, 0x00, 0x4E, 0xCE, 0x56, 0x02});
  EXPECT_EQ(std::count(out.lines.begin(), out.lines.end(), line), 1);
}

// ---- the game set-up, the countdown and the map start ----

// The choices and name of a set-up message, each within its option row.
struct SetupValues {
  int type = 2, time = 3, victories = 4, players = 1, map = 1, warmup = 2, weather = 5, tauntCount = 2;
  std::string name = "North";
};

// 27 / 28 bodies: name, message, type, [type name], time, victories, players,
// map, map name, password flag, warm-up, friendly, crazy, rockets, weather,
// taunts, taunt count, gore, [map running].
Msg& SetupFields(Msg& m, bool quiet, const std::string& typeName, const std::string& mapName,
                 const SetupValues& s = {}) {
  m.Str(s.name).Str("hi").U8(s.type);
  if (quiet) m.Str(typeName);
  m.U8(s.time).U8(s.victories).U8(s.players).U8(s.map).Str(mapName).U8(1).U8(s.warmup).U8(1).U8(0).U8(1);
  m.U8(s.weather).U8(1).U8(s.tauntCount).U8(0);
  if (quiet) m.U8(1);
  return m;
}

// The lobby's set-up tables and chat lines, as its Create makes them.
void LobbyState() {
  Global(g::global_emitter) = Call(bi::audio_emitter_create);
  Game_Arrays({});
  Self(v::line) = 0;
  Self(v::max_lines) = 10;
  Self(v::default_col) = "^7";
  for (int i = 0; i < 10; ++i) {
    Self(v::line_on).Set(i, Call(bi::ds_list_create));
    Self(v::col).Set(i, Call(bi::ds_list_create));
  }
}

TEST_F(ClientTest, SetupChangeIsStoredOnTheLobbyOrRefusedForAMissingMap) {
  As(controller, LobbyState);
  MakeConsole();
  Msg refused(27, 2);
  Deliver(SetupFields(refused, false, "", "Moon 1"));
  EXPECT_EQ(host.Receive(), ClientMsg(128));
  EXPECT_DOUBLE_EQ(Of(controller, v::map_unavailable).Get().Real(), 1);
  EXPECT_EQ(Of(controller, v::map_unavailable_string).Get().Text(), "Moon 1");
  EXPECT_TRUE(Of(controller, v::game_name).Get().IsUndefined());
  EXPECT_DOUBLE_EQ(Global(g::taunts_allow).Get().Real(), 3);  // taken before the check

  Of(controller, v::map_unavailable) = 0;
  Msg taken(27, 3);
  Deliver(SetupFields(taken, false, "", "Egypt 1"));
  EXPECT_TRUE(host.Drain(100).empty());
  const std::pair<v::Instance, Value> stored[] = {
      {v::game_name, "North"},      {v::game_type, 2},  {v::game_time, 3},    {v::game_players, 1},   {v::game_maps, 1},
      {v::game_warmup, 2},          {v::game_crazy, 0}, {v::game_weather, 5}, {v::game_taunt_num, 2}, {v::game_gore, 0},
      {v::taunt_possible_change, 1}};
  for (const auto& [var, value] : stored) EXPECT_EQ(Of(controller, var).Get(), value) << var;
  EXPECT_TRUE(Of(controller, v::game_pass).Get().IsUndefined());  // the password flag is not stored
  std::vector<std::string> lines = ConsoleLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "[SERVER] Host has changed game setup");
}

TEST_F(ClientTest, QuietSetupFillsTheHoldingAreaOrReportsAMissingGameType) {
  As(self, [] { With(obj::obj_lobby, [] { InstanceDestroy(); }); });
  CInstance* holding = g_WorldGame.room->AddInstance(0, 0, obj::obj_holding_area);
  As(holding, [] {
    Self(v::iudp) = Global(g::udp_socket);
    Self(v::icomputer) = kMe;
    Self(v::ihost) = kHost;
    Self(v::kill) = 0;
    Game_Arrays({});
  });
  controller = holding;
  Msg unknownType(28, 2);
  Deliver(SetupFields(unknownType, true, "Tag", "Egypt 1"));
  EXPECT_EQ(host.Receive(), ClientMsg(133));
  EXPECT_DOUBLE_EQ(Of(holding, v::type_unavailable).Get().Real(), 1);
  EXPECT_TRUE(Of(holding, v::got_setup).Get().IsUndefined());

  Msg taken(28, 3);
  Deliver(SetupFields(taken, true, "Team Death Match", "Egypt 1"));
  EXPECT_DOUBLE_EQ(Of(holding, v::got_setup).Get().Real(), 1);
  EXPECT_DOUBLE_EQ(Of(holding, v::game_updated).Get().Real(), 1);
  EXPECT_DOUBLE_EQ(Of(holding, v::game_goto).Get().Real(), 1);
  EXPECT_DOUBLE_EQ(Of(holding, v::game_pass).Get().Real(), 1);
  EXPECT_EQ(Of(holding, v::game_name).Get().Text(), "North");
}

// A set-up with a choice outside its option row, or cut short, is refused
// whole: nothing stored, nothing answered. Texts are cleaned and cut.
TEST_F(ClientTest, SetupOutsideTheOptionRowsOrCutShortChangesNothing) {
  As(controller, LobbyState);
  MakeConsole();
  Global(g::taunts_allow) = 0;
  const struct {
    const char* what;
    SetupValues values;
  } kOutside[] = {
      {"game type 0", {.type = 0}},    {"game type 8", {.type = 8}},     {"minutes", {.time = 7}},
      {"victories", {.victories = 7}}, {"player limit", {.players = 5}}, {"map", {.map = 3}},
      {"warm-up", {.warmup = 5}},      {"weather", {.weather = 8}},      {"taunt count", {.tauntCount = 3}}};
  int packet = 2;
  for (bool quiet : {false, true}) {
    std::vector<Msg> refused;
    for (const auto& c : kOutside) {
      refused.emplace_back(quiet ? 28 : 27, packet++);
      SetupFields(refused.back(), quiet, "Team Death Match", "Egypt 1", c.values);
    }
    refused.emplace_back(quiet ? 28 : 27, packet++);
    SetupFields(refused.back(), quiet, "Team Death Match", "Egypt 1").Cut(1);
    for (const Msg& m : refused) {
      Deliver(m);
      EXPECT_TRUE(Of(controller, v::game_name).Get().IsUndefined()) << quiet << " " << m.bytes.size();
      EXPECT_DOUBLE_EQ(Global(g::taunts_allow).Get().Real(), 0);
      EXPECT_TRUE(Of(controller, v::got_setup).Get().IsUndefined());
      EXPECT_TRUE(Of(controller, v::taunt_possible_change).Get().IsUndefined());
    }
  }
  EXPECT_TRUE(host.Drain(100).empty()) << "a refused set-up is not reported as a missing map";

  // The last choice of every row is taken; the name keeps its allowed
  // characters and colour codes, at most 30.
  SetupValues last{
      .type = 7, .time = 6, .victories = 6, .players = 4, .map = 2, .warmup = 4, .weather = 7, .tauntCount = 2};
  last.name = "^3#Fo\nrt\"" + std::string(200, 'x');
  Msg taken(27, packet++);
  Deliver(SetupFields(taken, false, "", "Beach 1", last));
  EXPECT_EQ(Of(controller, v::game_name).Get().Text(), "^3Fort" + std::string(24, 'x'));
  EXPECT_DOUBLE_EQ(Of(controller, v::game_weather).Get().Real(), 7);
  EXPECT_DOUBLE_EQ(Of(controller, v::game_type).Get().Real(), 7);
}

TEST_F(ClientTest, CountdownAndMapStartDriveTheLobby) {
  As(controller, LobbyState);
  Deliver(Msg(31, 2).U8(3));
  EXPECT_DOUBLE_EQ(Of(controller, v::ready_up).Get().Real(), 3);
  EXPECT_TRUE(InstanceExists(obj::obj_count_flare));
  // Map start is reliable: confirmed with 107 and its packet number, then the lobby leaves for the map.
  Deliver(Msg(32, 3).U8(1).Str("Egypt 1").U8(2).U8(4));
  EXPECT_EQ(host.Receive(), ClientMsg(107, {3, 0}));
  EXPECT_DOUBLE_EQ(Of(controller, v::kill).Get().Real(), 2);
  EXPECT_DOUBLE_EQ(Global(g::s_gweather).Get().Real(), 4);
}

// A map start the tables do not hold is confirmed and handled as a missing
// map; a valid one takes its map and type into the lobby before leaving.
TEST_F(ClientTest, MapStartOutsideTheTablesIsAMissingMapAndAValidOneSetsTheLobbysMap) {
  As(controller, LobbyState);
  MakeConsole();
  Of(controller, v::game_maps) = 0;
  Of(controller, v::game_type) = 1;
  const struct {
    const char* what;
    int index;
    const char* name;
    int type;
  } kUnknown[] = {{"name of another index", 1, "Beach 1", 2},
                  {"index past the maps", 3, "Egypt 1", 2},
                  {"game type 0", 1, "Egypt 1", 0},
                  {"game type 8", 1, "Egypt 1", 8}};
  int packet = 2;
  for (const auto& c : kUnknown) {
    Of(controller, v::map_unavailable) = 0;
    Deliver(Msg(32, packet).U8(c.index).Str(c.name).U8(c.type).U8(4));
    EXPECT_EQ(host.Receive(), ClientMsg(107, {static_cast<uint8_t>(packet), 0})) << c.what;
    EXPECT_EQ(host.Receive(), ClientMsg(128)) << c.what;
    EXPECT_DOUBLE_EQ(Of(controller, v::map_unavailable).Get().Real(), 1) << c.what;
    EXPECT_DOUBLE_EQ(Of(controller, v::kill).Get().Real(), 0) << c.what;
    EXPECT_DOUBLE_EQ(Of(controller, v::game_maps).Get().Real(), 0) << c.what;
    ++packet;
  }
  Of(controller, v::map_unavailable) = 0;
  Deliver(Msg(32, packet).U8(2).Str("Beach 1").U8(3).U8(4));
  EXPECT_EQ(host.Receive(), ClientMsg(107, {static_cast<uint8_t>(packet), 0}));
  EXPECT_DOUBLE_EQ(Of(controller, v::kill).Get().Real(), 2);
  EXPECT_DOUBLE_EQ(Of(controller, v::game_maps).Get().Real(), 2);
  EXPECT_DOUBLE_EQ(Of(controller, v::game_type).Get().Real(), 3);
  EXPECT_DOUBLE_EQ(Of(controller, v::map_unavailable).Get().Real(), 0);
}

// The host asks a client it has not seen arrive again with the map start. A
// copy already in that map and game type (its arrival notice was lost) says
// it is in the game and stays; a start of another map or game type still
// changes maps.
TEST_F(ClientTest, MapStartOfTheMapBeingPlayedAnswersArrivalInsteadOfReloading) {
  As(controller, LobbyState);
  CInstance* map = g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level);
  As(map, [] {
    Game_Arrays({});  // the map's set-up tables, which a start is checked against
    Self(v::map_change_init) = 0;
  });
  MakeConsole();
  Global(g::s_gmaps) = 1;
  Global(g::s_gtype) = 2;
  Deliver(Msg(32, 2).U8(1).Str("Egypt 1").U8(2).U8(4));
  EXPECT_EQ(host.Receive(), ClientMsg(107, {2, 0}));
  EXPECT_EQ(host.Receive(), ClientMsg(54, {0}));
  EXPECT_DOUBLE_EQ(Of(map, v::map_change_init).Get().Real(), 0);
  // The fixture's receiver is a lobby, which each start sends on to the map.
  Of(controller, v::kill) = 0;

  Deliver(Msg(32, 3).U8(1).Str("Egypt 1").U8(3).U8(4));
  EXPECT_EQ(host.Receive(), ClientMsg(107, {3, 0}));
  EXPECT_DOUBLE_EQ(Of(map, v::map_change_init).Get().Real(), 1);
  EXPECT_DOUBLE_EQ(Of(map, v::map_change_map).Get().Real(), 1);
  EXPECT_DOUBLE_EQ(Of(map, v::map_change_type).Get().Real(), 3);

  Of(map, v::map_change_init) = 0;
  Of(controller, v::kill) = 0;
  Deliver(Msg(32, 4).U8(2).Str("Beach 1").U8(2).U8(4));
  EXPECT_EQ(host.Receive(), ClientMsg(107, {4, 0}));
  EXPECT_DOUBLE_EQ(Of(map, v::map_change_init).Get().Real(), 1);
  EXPECT_DOUBLE_EQ(Of(map, v::map_change_map).Get().Real(), 2);
}

// What the browser's screen draws as text in one frame.
std::vector<std::string>& DrawnTexts() {
  static std::vector<std::string> texts;
  return texts;
}
void RecordText(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc > 2) DrawnTexts().push_back(Value::Of(args[2]).Text());
  *result = MakeReal(0);
}

// The colour and opacity of every Back picture the browser draws in one frame.
std::vector<std::pair<double, double>>& BackPictures() {
  static std::vector<std::pair<double, double>> drawn;
  return drawn;
}
void RecordSprite(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc > 8 && Value::Of(args[0]) == Value(spr::spr_button_back)) {
    BackPictures().emplace_back(Value::Of(args[7]).Real(), Value::Of(args[8]).Real());
  }
  *result = MakeReal(0);
}

TEST_F(JoinTest, EachRefusalShowsItsBoxAndEndsTheAttempt) {
  for (const char* name : {"draw_text", "draw_text_colour", "draw_text_transformed", "draw_text_transformed_colour"}) {
    Function_Rebind(name, RecordText);
  }
  Function_Rebind("draw_sprite_ext", RecordSprite);
  As(browser, [] {
    // The palette of the start-up and the rest of what the browser's Create makes.
    for (g::Global colour : {g::col_red1, g::col_red2, g::col_green1, g::col_green2, g::col_brown1, g::col_yellow1}) {
      Global(colour) = 255;
    }
    Game_Arrays({});
    Server_Lists({});
    Button_Graphic_Setup({4});
    Menu_Option_Setup({1});
    Self(v::request_join) = 1;
    Self(v::join_server_time) = CurrentTime();
    Self(v::join_server_time_max) = 10000;
    Self(v::join_server_version) = "";
    Self(v::game_highlighted) = -1;
    for (v::Instance var : {v::scrub_y, v::scrub_dragging, v::scrub_window_y_offset, v::false_flag, v::dont_have_map,
                            v::dont_have_type}) {
      Self(var) = 0;
    }
  });
  struct Case {
    Msg msg;
    v::Instance flag;
    std::string heading, text;
  } cases[] = {
      {Msg(11, 0, kOther), v::join_replied_full, "Server full.", "The server is currently full"},
      {Msg(120, 0, kOther).Str("1.3"), v::join_replied_version, "Incorrect game version!",
       "Server version is 1.3\rClient version is 1.2"},
      {Msg(132, 0, kOther), v::join_replied_banned, "Banned!",
       "Your IP & port combination were\rpreviously banned from this game server."},
      {Msg(136, 0, kOther), v::join_replied_wrong_pass, "Incorrect password.", "The password entered was incorrect"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.heading);
    As(browser, [] {
      Self(v::join_server) = 1;
      Self(v::request_join) = 1;
    });
    Deliver(c.msg);
    DrawnTexts().clear();
    BackPictures().clear();
    PerformEventOnInstance(browser, browser, kEventDraw, 0);
    const std::vector<std::string>& texts = DrawnTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.heading), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.text), texts.end());
    // Back, drawn after the box, takes the box's veil: white, then black at 0.6.
    using Drawn = std::vector<std::pair<double, double>>;
    EXPECT_EQ(BackPictures(), (Drawn{{kWhite, 1}, {kBlack, 0.6}}));
    EXPECT_DOUBLE_EQ(Of(browser, v::join_server).Get().Real(), 0);
    EXPECT_DOUBLE_EQ(Of(browser, v::request_join).Get().Real(), 0);
    Of(browser, c.flag) = 0;  // as its CONTINUE does
  }
  // With no box up Back is drawn once, unveiled.
  BackPictures().clear();
  PerformEventOnInstance(browser, browser, kEventDraw, 0);
  EXPECT_EQ(BackPictures(), (std::vector<std::pair<double, double>>{{kWhite, 1}}));
  // No answer at all: the attempt times out after ten seconds.
  As(browser, [] {
    Self(v::join_server) = 1;
    Self(v::join_server_time) = CurrentTime() - 10000;
  });
  DrawnTexts().clear();
  PerformEventOnInstance(browser, browser, kEventDraw, 0);
  EXPECT_NE(std::find(DrawnTexts().begin(), DrawnTexts().end(), "Failed to connect"), DrawnTexts().end());
}

TEST_F(JoinTest, ServerDescriptionsFillTheBrowsersListOnceAndPingTheServer) {
  As(browser, [] { Server_Lists({}); });
  Global(g::buffer) = Call(bi::buffer_create, 32, 1, 1);
  const Msg description =
      Msg(2, 0, kOther).Str("^1Red ^7Den").U8(2).Str("Team Death Match").U8(3).U8(4).Str("Egypt 1").U8(1);
  Deliver(description);
  ASSERT_EQ(ListSize(Of(browser, v::list_ip)), 1);
  EXPECT_EQ(ListGet(Of(browser, v::list_host_name), 0), kOther);
  EXPECT_EQ(ListGet(Of(browser, v::list_map_name), 0), "Egypt 1");
  EXPECT_EQ(ListGet(Of(browser, v::list_ping), 0), -1);
  EXPECT_GT(ListSize(ListGet(Of(browser, v::list_name_list), 0)), 1);
  EXPECT_EQ(host.Receive(), ClientMsg(1, {kOther & 0xFF, kOther >> 8}));
  // The answer to that ping gives the round trip; a second description adds nothing.
  ClockMs() += 120;
  Deliver(Msg(8, 0, kOther));
  EXPECT_EQ(ListGet(Of(browser, v::list_ping), 0), 120);
  Deliver(description);
  EXPECT_EQ(ListSize(Of(browser, v::list_ip)), 1);
  EXPECT_EQ(ListSize(Of(browser, v::successful_punches)), 1);
  EXPECT_TRUE(host.Drain(100).empty());

  Deliver(Msg(90, 0, kOther).U8(3));
  EXPECT_EQ(host.Receive(), ClientMsg(9));
  EXPECT_EQ(Of(browser, v::hole_punch_text).Get().Text(),
            "GOT HOLE PUNCH FROM name: 22222, ip: " + Run(IP_Hide, {"127.0.0.1"}).Text() +
                ", port: " + std::to_string(host.port()) + ", option: 3");
}

// Descriptions come from anyone: one naming a game type or player limit
// outside the set-up form adds no row, and the texts of one that is taken are
// cut to what the browser shows.
TEST_F(JoinTest, ServerDescriptionsOutsideTheSetupFormAddNoRowAndTheirTextsAreCut) {
  As(browser, [] { Server_Lists({}); });
  Global(g::buffer) = Call(bi::buffer_create, 32, 1, 1);
  const struct { int type, limit; } kRefused[] = {{0, 2}, {8, 2}, {2, 5}, {2, 255}};
  for (const auto& c : kRefused) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", limit " << c.limit);
    Deliver(Msg(2, 0, kOther).Str("Den").U8(c.type).Str("Type").U8(1).U8(c.limit).Str("Egypt 1").U8(0));
    EXPECT_EQ(ListSize(Of(browser, v::list_ip)), 0);
  }
  EXPECT_TRUE(host.Drain(100).empty());  // no server was pinged
  const std::string longName(200, 'n');
  Deliver(
      Msg(2, 0, kOther).Str(longName).U8(1).Str(std::string(100, 't')).U8(1).U8(4).Str(std::string(100, 'm')).U8(0));
  ASSERT_EQ(ListSize(Of(browser, v::list_ip)), 1);
  EXPECT_EQ(ListGet(Of(browser, v::list_name), 0).Text().size(), 30u);
  EXPECT_EQ(ListGet(Of(browser, v::list_type_name), 0).Text().size(), 30u);
  EXPECT_EQ(ListGet(Of(browser, v::list_map_name), 0).Text().size(), 30u);
  EXPECT_EQ(host.Receive(), ClientMsg(1, {kOther & 0xFF, kOther >> 8}));
}

// The browser is no reflector. A description counts only from an address it
// asked: the ports a LAN broadcast went to (any address), the address a
// probe went to, or the server a join is pending with. The list keeps 64
// rows, a full list gives up its oldest row that never answered a ping, and
// a ping answer counts only from its row's address.
class BrowserTest : public JoinTest {
 protected:
  void SetUp() override {
    JoinTest::SetUp();
    As(browser, [] {
      Server_Lists({});
      Self(v::join_server) = 0;
      Self(v::game_highlighted) = -1;
    });
    Global(g::buffer) = Call(bi::buffer_create, 32, 1, 1);
  }
  static Msg Description(int sender) {
    return Msg(2, 0, sender).Str("Den").U8(1).Str("Free For All").U8(1).U8(4).Str("Icebox 1").U8(0);
  }
  void Broadcast() {
    for (int port = 27920; port <= 27940; ++port) game::net::NoteBroadcastAsked(port, ClockMs());
  }
  int32_t Rows() { return ListSize(Of(browser, v::list_ip)); }
  std::vector<Value> Senders() { return ListValues(Of(browser, v::list_host_name)); }
};

TEST_F(BrowserTest, DescriptionsCountOnlyFromAddressesTheBrowserAsked) {
  UdpSink server;
  Deliver(Description(30001).bytes, Value(server.port()));
  Deliver(Description(30002).bytes, Value(27925));
  EXPECT_EQ(Rows(), 0) << "nothing was asked";
  EXPECT_FALSE(server.Receive(50).has_value()) << "an unasked sender is not pinged";
  Broadcast();
  Deliver(Description(30002).bytes, Value(27925), "127.0.0.9");
  Deliver(Description(30003).bytes, Value(server.port()));
  EXPECT_EQ(Senders(), (std::vector<Value>{30002})) << "a broadcast is answered from a port it went to";
  game::net::NoteAddressAsked("127.0.0.1", server.port(), server.port(), ClockMs());
  Deliver(Description(30003).bytes, Value(server.port()));
  EXPECT_EQ(Senders(), (std::vector<Value>{30002, 30003}));
  EXPECT_EQ(server.Receive(), ClientMsg(1, {30003 & 0xFF, 30003 >> 8})) << "the asked server is pinged";
  // A ping answer from another port than the row's changes nothing.
  ClockMs() += 80;
  Deliver(Msg(8, 0, 30003).bytes, Value(server.port() + 1));
  EXPECT_EQ(ListGet(Of(browser, v::list_ping), 1), -1);
  Deliver(Msg(8, 0, 30003).bytes, Value(server.port()));
  EXPECT_EQ(ListGet(Of(browser, v::list_ping), 1), 80);
  // Questions are answered for ten seconds.
  ClockMs() += 10001;
  Deliver(Description(30004).bytes, Value(27925));
  EXPECT_EQ(Rows(), 2);
}

TEST_F(BrowserTest, AFullListGivesUpItsOldestUnconfirmedRow) {
  auto describe = [&](int i) {
    Broadcast();
    Deliver(Description(30000 + i).bytes, Value(27920 + i % 21));
    ClockMs() += 100;
  };
  for (int i = 0; i < 64; ++i) describe(i);
  ASSERT_EQ(Rows(), 64);
  // Rows 0-4 answer their pings; row 7 is highlighted.
  for (int i = 0; i < 5; ++i) Deliver(Msg(8, 0, 30000 + i).bytes, Value(27920 + i % 21));
  As(browser, [] { Self(v::game_highlighted) = 7; });
  for (int i = 64; i < 200; ++i) describe(i);
  EXPECT_EQ(Rows(), 64);
  std::vector<Value> senders = Senders();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(senders[i], 30000 + i) << "confirmed rows stay";
  EXPECT_EQ(senders[5], 30000 + 200 - 59) << "the newest unconfirmed rows are kept";
  EXPECT_EQ(senders.back(), 30199);
  EXPECT_EQ(Of(browser, v::game_highlighted).Get(), -1) << "its row went";
  // While a join is pending nothing goes: a new server waits.
  As(browser, [] { Self(v::join_server) = 1; });
  describe(500);
  EXPECT_EQ(Senders(), senders);
}

TEST_F(BrowserTest, NewRowsAndPunchAnswersAreLimitedPerAddress) {
  Broadcast();
  UdpSink victim;
  for (int i = 0; i < 100; ++i) Deliver(Description(31000 + i).bytes, Value(27930));
  EXPECT_EQ(Rows(), 10) << "ten new rows a second from one address";
  game::net::NoteAddressAsked("127.0.0.1", victim.port(), victim.port(), ClockMs());
  ClockMs() += 1000;
  for (int i = 0; i < 100; ++i) Deliver(Msg(90, 0, 32000 + i).U8(0).bytes, Value(victim.port()));
  EXPECT_EQ(victim.Drain(100).size(), 10u) << "ten answers to 90 a second to one address";
}

// A join from the list takes replies only from the listed host's number at
// its address.
TEST_F(JoinTest, AListedJoinTakesRepliesOnlyFromTheListedNumber) {
  As(browser, [] { Self(v::join_hl) = kOther; });
  Deliver(Msg(10, 0, kOther + 1).U16(40000).U8(0).U8(0).bytes);
  EXPECT_DOUBLE_EQ(Global(g::connected).Get().Real(), 0) << "another number at the right address";
  Deliver(Msg(10, 0, kOther).U16(40000).U8(0).U8(0).bytes);
  EXPECT_DOUBLE_EQ(Global(g::connected).Get().Real(), 1);
}

// ---- match phases ----

class PhaseTest : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    As(map, [] { Game_Arrays({}); });
    state = g_WorldGame.room->AddInstance(0, 0, obj::obj_game_state)->id;
  }
  Value State(v::Instance var) { return Target(state, var).Get(); }
  int32_t state = -1;
};

// The host's option positions become this copy's seconds and minutes.
TEST_F(PhaseTest, WarmupAndPlayStartFromTheOptionRows) {
  Deliver(Msg(60, 400).U8(2));
  EXPECT_EQ(Confirmation(), 400);
  EXPECT_EQ(State(v::warmup_max_ms), 15000);
  EXPECT_EQ(State(v::init_warmup), 1);
  Deliver(Msg(61, 401).U8(3));
  EXPECT_EQ(Confirmation(), 401);
  EXPECT_EQ(State(v::gameplay_max_ms), 8 * 60000);
  EXPECT_EQ(State(v::init_gameplay), 1);
  EXPECT_EQ(State(v::init_warmup), 0);
  // A warm-up position past its row is confirmed and changes nothing.
  Deliver(Msg(60, 402).U8(6));
  EXPECT_EQ(Confirmation(), 402);
  EXPECT_EQ(State(v::init_warmup), 0);
  EXPECT_EQ(State(v::init_gameplay), 1);
}

TEST_F(PhaseTest, EndStoresTheFinalTeamScoresFirst) {
  Deliver(Msg(62, 403).U16(7).U16(3).U8(1));
  EXPECT_EQ(Confirmation(), 403);
  EXPECT_EQ(Run(Get_Team_Score_From_Team, {0}), 7);
  EXPECT_EQ(Run(Get_Team_Score_From_Team, {1}), 3);
  EXPECT_EQ(State(v::init_end_play), 1);
  EXPECT_EQ(State(v::end_play_reason), 1);
}

TEST_F(PhaseTest, LateArrivalJoinsTheRunningPhase) {
  struct Case {
    int phase;
    v::Instance request;
    v::Instance deadline;  // receives the time left, or nothing
  };
  const Case cases[] = {
      {1, v::init_warmup_inprogress, v::warmup_max_ms},
      {2, v::init_gameplay_inprogress, v::gameplay_max_ms},
      {3, v::init_end_play_inprogress, v::gameplay_max_ms},
  };
  int packet = 410;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    Target(state, v::warmup_max_ms) = -1;
    Target(state, v::gameplay_max_ms) = -1;
    Deliver(Msg(68, packet).U8(c.phase).U32(90000).U8(c.phase == 3 ? 1 : 0));
    EXPECT_EQ(Confirmation(), packet++);
    EXPECT_EQ(State(c.request), 1);
    EXPECT_EQ(State(c.deadline), c.phase == 3 ? -1 : 90000);
    EXPECT_EQ(State(v::first_play), c.phase == 3 ? 1 : 0);
  }
}

// Message 108: the player's clock, as a start time during play and as the
// time itself while the score board is up.
TEST_F(PhaseTest, MatchClockSetsThePlayersStartOrTime) {
  ClockMs() = 1000000;
  Deliver(Msg(108, 420).U16(kHost).U8(2).U8(50));
  EXPECT_EQ(ListGet(Global(g::cl_time), RowOf(kHost)), 1000000 - 150000);
  Target(state, v::doing_scoreboard) = 1;
  Deliver(Msg(108, 421).U16(kHost).U8(2).U8(50));
  EXPECT_EQ(ListGet(Global(g::cl_time), RowOf(kHost)), 150000);
  Deliver(Msg(108, 422).U16(kOther).U8(2).U8(50));  // not listed: nothing
  EXPECT_EQ(ListSize(Global(g::cl_time)), 2);
  EXPECT_EQ(host.Receive(100), std::nullopt) << "the clock is not confirmed";
}

// ---- the objective game types ----

class GameModesTest : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    handler = g_WorldGame.room->AddInstance(0, 0, obj::obj_game_type_handler);
    for (int team : {0, 1}) {
      CInstance* tree = g_WorldGame.room->AddInstance(0, 0, obj::obj_flag);
      As(tree, [&] {
        Self(v::colour) = team;
        Self(v::claimed) = -1;
        Self(v::xpos_home) = Self(v::xpos) = 100 + 1000 * team;
        Self(v::ypos_home) = Self(v::ypos) = 500;
      });
      trees[team] = tree;
    }
  }
  static Value Var(CInstance* i, v::Instance var) { return Of(i, var).Get(); }
  // Whether the host got the confirmation of a packet (earlier ones are passed over).
  bool Confirmed(int packet) {
    while (auto got = Confirmation())
      if (*got == packet) return true;
    return false;
  }
  CInstance* handler = nullptr;
  CInstance* trees[2] = {};
};

TEST_F(GameModesTest, TreesFollowClaimsUpdatesCapturesAndReturns) {
  Deliver(Msg(73, 400).U16(kHost).U8(1));
  EXPECT_TRUE(Confirmed(400));
  EXPECT_EQ(Var(trees[1], v::claimed), hostPlayer);
  EXPECT_EQ(Var(trees[0], v::claimed), Value(-1));

  // Carried along, then dropped: nobody carries it at the streamed place.
  Deliver(Msg(79, 401).U16(kHost).U16(700).U16(650).U8(1).U8(0xFF).U8(20));
  EXPECT_EQ(Var(trees[1], v::xpos), Value(700));
  EXPECT_EQ(Var(trees[1], v::facing), Value(-1));
  EXPECT_EQ(Var(trees[1], v::claimed), hostPlayer);
  Deliver(Msg(79, 402).U16(0).U16(720).U16(660).U8(1).U8(1).U8(0));
  EXPECT_EQ(Var(trees[1], v::claimed), Value(-1));
  EXPECT_EQ(Var(trees[1], v::ypos), Value(660));

  // Only the named team's tree goes home on a return.
  As(trees[0], [] { Self(v::xpos) = 333; });
  Deliver(Msg(74, 403).U16(kHost).U8(1));
  EXPECT_EQ(Var(trees[1], v::xpos), Value(1100));
  EXPECT_EQ(Var(trees[0], v::xpos), Value(333));

  // A capture of the red tree is green's point, and both trees go home.
  Deliver(Msg(75, 404).U16(kHost).U8(1));
  EXPECT_TRUE(Confirmed(404));
  EXPECT_EQ(Run(Get_Team_Score_From_Team, {0}), Value(1));
  EXPECT_EQ(Run(Get_Team_Score_From_Team, {1}), Value(0));
  EXPECT_EQ(Var(trees[0], v::xpos), Value(100));

  // A claim by a number without a player changes nothing but is confirmed.
  Deliver(Msg(73, 405).U16(kOther).U8(0));
  EXPECT_TRUE(Confirmed(405));
  EXPECT_EQ(Var(trees[0], v::claimed), Value(-1));
}

TEST_F(GameModesTest, PieAndBaubleHoldersFollowTheHost) {
  CInstance* pie = g_WorldGame.room->AddInstance(0, 0, obj::obj_mince_pie);
  Deliver(Msg(88, 410).U16(kHost));
  EXPECT_TRUE(Confirmed(410));
  EXPECT_EQ(Var(pie, v::claimed), hostPlayer);
  EXPECT_DOUBLE_EQ(Target(hostPlayer, v::has_pie).Get().Real(), 1);
  Deliver(Msg(87, 411).U16(300).U16(400));
  EXPECT_EQ(Var(pie, v::claimed), Value(-1));
  EXPECT_EQ(Var(pie, v::xpos), Value(300));
  EXPECT_DOUBLE_EQ(Target(hostPlayer, v::has_pie).Get().Real(), 0);
  Deliver(Msg(89, 412).U16(kHost).U16(42));
  EXPECT_DOUBLE_EQ(Target(hostPlayer, v::pie_time).Get().Real(), 42);

  // A bauble: holder, countdown and the seconds added.
  Deliver(Msg(70, 413).U8(5).U16(kHost).U8(9).U8(3));
  EXPECT_TRUE(Confirmed(413));
  EXPECT_EQ(Var(handler, v::victim_id), Value(kHost));
  EXPECT_EQ(Var(handler, v::bauble_time_remaining_ms), Value(CurrentTime() + 9000));
  EXPECT_EQ(Var(handler, v::game_type_in_progress), Value(1));
  EXPECT_DOUBLE_EQ(Target(hostPlayer, v::bauble_time).Get().Real(), 9);
  EXPECT_DOUBLE_EQ(Target(hostPlayer, v::bauble_plus_seconds).Get().Real(), 3);

  // A bauble change without its added seconds is dropped whole.
  As(handler, [] { Self(v::victim_id) = 0; });
  Deliver(Msg(70, 414).U8(5).U16(kHost).U8(7));
  EXPECT_EQ(Var(handler, v::victim_id), Value(0));
  // No holder: nothing changes.
  Deliver(Msg(70, 415).U8(4).U16(0).U8(0));
  EXPECT_TRUE(Confirmed(415));
  EXPECT_EQ(Var(handler, v::victim_id), Value(0));
}

TEST_F(GameModesTest, BallSaveIsAnnouncedOnEveryCopy) {
  Deliver(Msg(127).U16(kHost).U8(1));
  EXPECT_EQ(ConsoleLines().back(), "p saved the ball for the RED team");
}

TEST_F(GameModesTest, GoalTakesTheScoreStartsThePauseAndRingsTheCastleScoredInto) {
  CInstance* left = g_WorldGame.room->AddInstance(224, 1202, obj::obj_sandcastle);
  CInstance* right = g_WorldGame.room->AddInstance(3648, 1202, obj::obj_sandcastle);
  As(left, [] { Self(v::my_id) = 0; });
  As(right, [] { Self(v::my_id) = 1; });
  As(handler, [] { Self(v::ball_time_after_goal_add) = 3000; });
  // Green is credited: the ball went into red's (the right) castle.
  Deliver(Msg(124, 420).U16(kHost).U8(0).U8(0).U16(4));
  EXPECT_TRUE(Confirmed(420));
  EXPECT_EQ(Run(Get_Team_Score_From_Team, {0}), Value(4));
  EXPECT_EQ(Var(handler, v::ball_time_after_goal), Value(CurrentTime() + 3000));
  EXPECT_EQ(Var(handler, v::awaiting_kickoff_text), Value(1));
  EXPECT_EQ(Var(right, v::ring_trigger), Value(1));
  EXPECT_NE(Var(left, v::ring_trigger), Value(1));

  Deliver(Msg(126, 421).U8(1));
  EXPECT_TRUE(Confirmed(421));
  EXPECT_EQ(Var(handler, v::game_type_init), Value(1));
  // A ball game not under way yet is confirmed and leaves the one begun.
  Deliver(Msg(126, 422).U8(0));
  EXPECT_TRUE(Confirmed(422));
  EXPECT_EQ(Var(handler, v::game_type_init), Value(1));
}

// A bauble going off kills its holder once, without the ragdoll scene; a
// report the copy cannot apply is confirmed and changes nothing.
TEST_F(GameModesTest, BaubleExplosionKillsItsHolderOnceWithoutARagdoll) {
  Function_Rebind("audio_play_sound_on", [](RValue*, CInstance*, CInstance*, int, RValue*) {});
  Global(g::col_weapon) = "";
  auto deaths = [] { return ListGet(Global(g::cl_deaths), RowOf(kHost).Int()); };
  With(hostPlayer, [] {
    Self(v::iamdead) = 0;
    Self(v::diddeathscene) = 0;
  });
  struct Case {
    const char* what;
    int computer, weapon;
  } refused[] = {
      {"a number nobody has", 20000, 69},
      {"a number outside the computer numbers", 5, 69},
      {"a weapon that explodes nothing", kHost, 6},
  };
  int packet = 430;
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    Deliver(Msg(84, ++packet).U16(c.computer).U8(c.weapon));
    EXPECT_TRUE(Confirmed(packet));
    EXPECT_EQ(deaths(), Value(0));
    EXPECT_FALSE(InstanceExists(obj::obj_player_death));
  }

  Deliver(Msg(84, ++packet).U16(kHost).U8(69));
  EXPECT_TRUE(Confirmed(packet));
  EXPECT_EQ(deaths(), Value(1));
  EXPECT_EQ(Target(hostPlayer, v::iamdead).Get(), Value(1));
  EXPECT_TRUE(InstanceExists(obj::obj_explosion));
  CInstance* death = nullptr;
  With(obj::obj_player_death, [&] { death = SelfInstance(); });
  ASSERT_NE(death, nullptr);
  EXPECT_EQ(Of(death, v::skip_death_scene).Get(), Value(1));

  Deliver(Msg(84, ++packet).U16(kHost).U8(69));
  EXPECT_TRUE(Confirmed(packet));
  EXPECT_EQ(deaths(), Value(1)) << "a second report for the same holder kills nobody";
}

// The kick-off after a goal brings this copy's dead player back.
TEST_F(GameModesTest, KickOffAfterAGoalRespawnsThisCopysPlayer) {
  Value me = Run(Create_Network_Player, {kMe, 10, 10});
  With(me, [] {
    Self(v::iamdead) = 1;
    Self(v::life) = 0;
  });
  g_WorldGame.room->AddInstance(0, 0, obj::obj_player_death);
  As(map, [] {
    Self(v::respawn_points) = 1;
    Self(v::respawn_point_x).Set(0, 320);
    Self(v::respawn_point_y).Set(0, 240);
  });
  Deliver(Msg(125, 440));
  EXPECT_TRUE(Confirmed(440));
  EXPECT_EQ(Target(me, v::iamdead).Get(), Value(0));
  EXPECT_EQ(Target(me, v::life).Get(), Value(100));
  With(me, [] { EXPECT_EQ(Builtin(bv::x), Value(320)); });
  EXPECT_FALSE(InstanceExists(obj::obj_player_death));
}

// ---- player states and respawns ----

class StateTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level);
    AddRow(kOther);
    As(controller, [] { InstanceCreate(0, 0, obj::obj_global_ammo); });
    me = Run(Create_Network_Player, {kMe, 50, 60});
    other = Run(Create_Network_Player, {kOther, 10, 10});
  }
  // The next packet number, so the repeat filter never refuses a message.
  Msg Next(int type) { return Msg(type, ++packet); }
  Value Position(const Value& player) {
    Value at;
    With(player, [&] { at = Builtin(bv::x) * 10000 + Builtin(bv::y); });
    return at;
  }
  Value me, other;
  int packet = 200;
};

TEST_F(StateTest, PlayerStreamMovesOthersKeepsTheOwnPlayerAndAsksAboutStrangers) {
  constexpr int kStranger = 33333;
  constexpr int kListed = 44444;
  AddRow(kListed);
  Deliver(Next(137)
              .U8(5)
              // own player, full: position and state stay local
              .U16(kMe)
              .U8(1)
              .U16(900)
              .U16(900)
              .U8(1)
              .U8(7)
              .U8(2)
              .U8(1)
              .U8(0)
              .U8(0)
              .U8(0)
              .U8(0)
              // the other player, full, left-facing at -12.5 degrees
              .U16(kOther)
              .U8(1)
              .U16(300)
              .U16(400)
              .U8(0)
              .U8(4)
              .U8(3)
              .U8(-12 & 0xFF)
              .U8(-50 & 0xFF)
              .U8(0)
              .U8(0)
              .U8(0)
              // a weapon the game does not have: skipped whole
              .U16(kOther)
              .U8(0)
              .U8(1)
              .U8(9)
              .U8(200)
              .U8(0)
              .U8(0)
              .U8(1)
              // a number nobody listed: skipped, the host is asked
              .U16(kStranger)
              .U8(0)
              .U8(1)
              .U8(1)
              .U8(1)
              .U8(0)
              .U8(0)
              .U8(0)
              // listed without an instance, short: made off the map
              .U16(kListed)
              .U8(0)
              .U8(1)
              .U8(1)
              .U8(2)
              .U8(5)
              .U8(0)
              .U8(0));
  EXPECT_EQ(Position(me), Value(50 * 10000 + 60));
  EXPECT_EQ(Target(me, v::player_sprite_on).Get() == 7, false);
  EXPECT_EQ(Position(other), Value(300 * 10000 + 400));
  EXPECT_EQ(Target(other, v::player_sprite_facing).Get(), Value(-1));
  EXPECT_EQ(Target(other, v::angle_of_line).Get(), Value(-12.5));
  EXPECT_EQ(Target(other, v::pweap_on).Get(), Value(3));
  EXPECT_EQ(Target(other, v::iamdead).Get(), Value(0));
  EXPECT_LE(Run(Get_Instance_From_Comp_Name, {kStranger}), 0);
  EXPECT_EQ(host.Receive(), ClientMsg(146));
  Value listed = Run(Get_Instance_From_Comp_Name, {kListed});
  ASSERT_GT(listed, 0);
  EXPECT_EQ(Position(listed), Value(-300 * 10000 - 300));
  EXPECT_EQ(Target(listed, v::pweap_on).Get(), Value(2));

  // A stream cut inside its second entry changes nothing at all.
  Deliver(Next(137).U8(2).U16(kOther).U8(0).U8(1).U8(1).U8(1).U8(0).U8(0).U8(1).U16(kOther).U8(1).U16(5));
  EXPECT_EQ(Target(other, v::iamdead).Get(), Value(0));
  EXPECT_EQ(Position(other), Value(300 * 10000 + 400));
}

TEST_F(StateTest, StreamedShotsAreReplayedAndTheOwnShotTakesTheHostsIdWithItsRecoilOnce) {
  Value rows = Target(obj::obj_global_ammo, v::am_id).Get();
  const int32_t before = ListSize(rows);
  // Another player's crossbow shot with no rounds left: replayed here.
  Deliver(Next(137)
              .U8(1)
              .U16(kOther)
              .U8(1)
              .U16(300)
              .U16(400)
              .U8(1)
              .U8(0)
              .U8(4)
              .U8(10)
              .U8(0)
              .U8(0)
              .U8(0)
              .U8(1)
              .U8(0)
              .U8(17)
              .U16(305)
              .U16(395)
              .U8(0)
              .U8(3));
  EXPECT_EQ(ListSize(rows), before + 1);
  EXPECT_EQ(Target(other, v::weapon_reload).Get()[4], Value(0));
  EXPECT_EQ(Target(other, v::weapon_available_rounds).Get()[4], Value(0));

  // The own shot under temporary id 9 gets the host's id 42; one round is
  // spent and the push applied once, however the entry is read.
  As(controller, [] {
    With(obj::obj_global_ammo, [] {
      ListAdd(Self(v::am_temp_id), 9);
      ListAdd(Self(v::am_id), -1);
    });
  });
  Target(me, v::pweap_on) = 2;
  With(me, [] { Self(v::weapon_available_rounds).Set(2, 5); });
  const int32_t last = ListSize(rows) - 1;
  Deliver(Next(137)
              .U8(1)
              .U16(kMe)
              .U8(1)
              .U16(50)
              .U16(60)
              .U8(1)
              .U8(0)
              .U8(2)
              .U8(30)
              .U8(0)
              .U8(0)
              .U8(0)
              .U8(1)
              .U8(0)
              .U8(42)
              .U16(55)
              .U16(65)
              .U8(0)
              .U8(9));
  EXPECT_EQ(ListGet(rows, last), 42);
  EXPECT_EQ(Target(me, v::weapon_available_rounds).Get()[2], Value(4));
  EXPECT_EQ(ListSize(rows), last + 1) << "no second projectile for the own shot";
}

TEST_F(StateTest, SingleStatesAndCoordinatesApplyTheirFields) {
  // 92: position, state and health; 36: no health.
  Target(other, v::life) = 80;
  Deliver(Next(92).U16(kOther).U16(120).U16(130).U8(1).U8(2).U8(1).U8(5).U8(0).U8(0).U8(0).U8(0));
  EXPECT_EQ(Position(other), Value(120 * 10000 + 130));
  EXPECT_EQ(Target(other, v::life).Get(), Value(0));
  Deliver(Next(36).U16(kOther).U16(140).U16(150).U8(1).U8(2).U8(1).U8(5).U8(0).U8(1).U8(0));
  EXPECT_EQ(Target(other, v::life).Get(), Value(0));
  EXPECT_EQ(Target(other, v::iamdead).Get(), Value(1));
  // 63: state only.
  Deliver(Next(63).U16(kOther).U8(0).U8(3).U8(4).U8(20).U8(25).U8(0));
  EXPECT_EQ(Position(other), Value(140 * 10000 + 150));
  EXPECT_EQ(Target(other, v::angle_of_line).Get(), Value(20.25));
  // 139: every other player's position and health; the own entry is passed
  // over and the entries after it still applied.
  Deliver(Next(139).U8(2).U16(kMe).U16(1).U16(1).U8(1).U8(1).U16(kOther).U16(7).U16(8).U8(0).U8(90));
  EXPECT_EQ(Position(me), Value(50 * 10000 + 60));
  EXPECT_EQ(Position(other), Value(7 * 10000 + 8));
  EXPECT_EQ(Target(other, v::life).Get(), Value(90));
  // A count larger than the entries: nothing applied.
  Deliver(Next(139).U8(3).U16(kOther).U16(9).U16(9).U8(0).U8(10));
  EXPECT_EQ(Target(other, v::life).Get(), Value(90));
}

TEST_F(StateTest, RespawnsBringPlayersBackAndAreConfirmed) {
  struct Case {
    int type;
    std::vector<int> flag;
    double life;
  } cases[] = {{43, {}, 100}, {148, {0}, 20}, {148, {1}, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Target(other, v::life) = 20;
    Target(other, v::iamdead) = 1;
    Target(other, v::diesequence) = 1;
    Msg m = Next(c.type).U16(kOther).U16(222).U16(333);
    for (int f : c.flag) m.U8(f);
    Deliver(m);
    EXPECT_EQ(Target(other, v::life).Get(), Value(c.life));
    EXPECT_EQ(Target(other, v::iamdead).Get(), Value(0));
    EXPECT_EQ(Target(other, v::diesequence).Get(), Value(0));
    EXPECT_EQ(Position(other), Value(222 * 10000 + 333));
    auto confirmation = host.Receive();
    ASSERT_TRUE(confirmation);
    EXPECT_EQ((*confirmation)[2], 107);
  }
  EXPECT_TRUE(InstanceExists(obj::obj_respawn_effect));
}

}  // namespace
}  // namespace gametest
