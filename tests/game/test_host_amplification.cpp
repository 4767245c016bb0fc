// What one joined client can make the host send: nine clients registered in
// a match in play, the host's step running, and one client sending one
// message type paced just under the limit the host holds it to, for several
// seconds of the game's clock. Everything the host sends to any peer in that
// time, less what it sends in as long a time with nobody sending, is held
// against the bytes the sender sent: each client-sent row of the message
// table has its bound here, the most a player's own play makes the host send
// per byte of that message (a relay of a change reaches the eight others, an
// answer goes to the asker, a duplicate makes nothing). A row the table lacks
// fails, so a new message comes with its bound.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/common/resources.h"
#include "game/host_messages/host.h"
#include "game/host_messages/scripts.h"
#include "game/match/scripts.h"
#include "game/net_core/level.h"
#include "game/net_core/message_types.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"
#include "host_peers_fixture.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

using game::net::Direction;
using Msg = ClientDatagram;

constexpr int kHost = HostPeersTest::kHost;
constexpr int kA = HostPeersTest::kA;
constexpr int kB = HostPeersTest::kB;
constexpr int kFirstExtra = 30001;
constexpr int kExtraClients = 7;
// The host's step, and how long each sender is measured.
constexpr int kStepMs = 33;
constexpr int kRunMs = 6000;

// What the sender's i-th datagram is made from.
struct Sender {
  uint16_t port;
  std::vector<int> everyone;  // every registered computer number
};

uint16_t U16At(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// A reliable message's id: a new one for each datagram.
int Id(int i) { return i % 255 + 1; }

// One client-sent row: the pace of the sender (ms between datagrams), the
// bound on bytes out per byte in, the weapon the sender's player holds, and
// the sender's i-th datagram.
struct Row {
  int type;
  int paceMs;
  double bound;
  const char* why;
  std::function<Bytes(const Sender&, int)> make;
  int weaponInHand = 0;
};

// A player state report (36), with an instant shot of weapon 1 when `shot`.
Bytes PlayerState(int i, bool shot) {
  Msg m(kA, 36);
  m.U16(100 + i % 50).U16(200).U8(1).U8(0).U8(1).S8(10).S8(0).U8(0).U8(0).U8(shot ? 1 : 0);
  if (shot) m.U8(1).U8(1);
  return m.bytes;
}

// A taunt clip of four 32-byte chunks, sent over and over.
Bytes TauntChunk(int i) {
  constexpr int kChunks = 4;
  const int k = i % kChunks;
  Msg m(kA, 110);
  m.U8(0).U16(k).U8(32).U8(k == kChunks - 1 ? 1 : 0);
  if (k == 0) m.U16(kChunks);
  m.Data(std::string(32, static_cast<char>('a' + k)));
  return m.bytes;
}

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {1, 50, 1.5, "the ping answer, to the asker", [](const Sender&, int) { return Msg(kA, 1).U16(kHost).bytes; }},
      {4, 500, 1.0, "the acceptance again, to the asker",
       [](const Sender&, int) { return Msg(kA, 4).U16(kHost).Str("p").U16(40).U32(0).U8(0).Str("1.0").bytes; }},
      {5, 1000, 13.0, "the lobby's arrivals to everyone, once in the run",
       [](const Sender&, int) { return Msg(kA, 5).U16(kHost).bytes; }},
      {9, 1000, 9.5, "the server information, to the asker once a second",
       [](const Sender&, int) { return Msg(kA, 9).bytes; }},
      {12, 1000, 1.0, "the removal's acknowledgement, to the asker",
       [](const Sender& s, int) { return Msg(kA, 12).U16(kHost).U32(s.port).bytes; }},
      {18, 1000, 0.1, "nothing", [](const Sender&, int) { return Msg(kA, 18).bytes; }},
      {20, 1000, 0.1, "nothing", [](const Sender&, int) { return Msg(kA, 20).bytes; }},
      {23, 200, 13.0, "the line to the nine clients",
       [](const Sender&, int) { return Msg(kA, 23).Str("hello there").bytes; }},
      {25, 1000, 5.0, "the leaving to everyone, once in the run", [](const Sender&, int) { return Msg(kA, 25).bytes; }},
      {29, 1000, 8.0, "the whole set-up, to the asker once a second",
       [](const Sender&, int) { return Msg(kA, 29).U16(kHost).bytes; }},
      {33, 260, 23.0, "each change to the nine clients",
       [](const Sender&, int i) { return Msg(kA, 33).U8(i % 2 == 0 ? 1 : 0).bytes; }},
      {36, kStepMs, 9.5, "its record in the state packet to the nine, and its shots' hits",
       [](const Sender&, int i) { return PlayerState(i, i % 3 == 0); }, 1},
      {37, 1000, 3.0, "the host's state, to the asker", [](const Sender&, int) { return Msg(kA, 37).bytes; }},
      {38, 170, 45.0, "each shot's record in the state packet to the nine",
       [](const Sender&, int) { return Msg(kA, 38).U8(0).U8(5).bytes; }, 0},
      {42, 80, 40.0, "each shot's record and hit to the nine",
       [](const Sender&, int) { return Msg(kA, 42).U8(1).bytes; }, 1},
      {43, 260, 12.0, "the respawn to the eight others, and its confirmation",
       [](const Sender&, int i) { return Msg(kA, 43).U16(kA).U16(100 + i % 50).U16(200).U8(Id(i)).bytes; }},
      {51, 100, 3.0, "the warm-up, to the asker", [](const Sender&, int) { return Msg(kA, 51).bytes; }},
      {54, 1000, 28.0, "the arrival and where the match stands, once",
       [](const Sender&, int) { return Msg(kA, 54).U8(1).bytes; }},
      {63, kStepMs, 10.0, "its short record in the state packet to the nine",
       [](const Sender&, int i) { return Msg(kA, 63).U8(i % 2).U8(0).U8(0).S8(0).S8(0).U8(0).bytes; }},
      {64, 1000, 14.5, "the team scores to the nine, once a second",
       [](const Sender&, int) { return Msg(kA, 64).U16(kHost).bytes; }},
      {67, 1000, 3.0, "the player count, to the asker once a second",
       [](const Sender&, int) { return Msg(kA, 67).bytes; }},
      {78, 260, 20.0, "each change to the nine clients, and its confirmation",
       [](const Sender&, int i) { return Msg(kA, 78).U8(i % 2).U8(Id(i)).bytes; }},
      {91, 1000, 7.0, "the server information, to the asker once a second",
       [](const Sender&, int) { return Msg(kA, 91).U8(0).bytes; }},
      {93, 1000, 16.5, "the client list to the asker and its row to the others, once a second",
       [](const Sender&, int) { return Msg(kA, 93).U16(kHost).U8(1).U8(0).U8(0).Str("t1").Str("").Str("").bytes; }},
      {94, 1000, 6.0, "the server information, to the asker's port once a second",
       [](const Sender& s, int) { return Msg(kA, 94).U16(s.port).bytes; }},
      {96, 260, 23.0, "each change to the nine clients",
       [](const Sender&, int i) { return Msg(kA, 96).U8(i % 2 == 0 ? 1 : 0).bytes; }},
      {98, 260, 17.0, "each new name to the nine clients, and its confirmation",
       [](const Sender&, int i) { return Msg(kA, 98).Str("n" + std::to_string(i % 2)).U8(Id(i)).bytes; }},
      {99, 260, 16.0, "each new colour to the nine clients, and its confirmation",
       [](const Sender&, int i) { return Msg(kA, 99).U32(i % 2 == 0 ? 0xFF : 0xFF00).U8(Id(i)).bytes; }},
      {102, 100, 1.0, "the verdict, to the asker, ten wrong ones a minute",
       [](const Sender&, int i) { return Msg(kA, 102).U8(i & 0x7F).Str("guess").bytes; }},
      {107, kStepMs, 0.1, "nothing", [](const Sender&, int i) { return Msg(kA, 107).U16(i).bytes; }},
      {109, 100, 1.5, "the chunk asked for, or a refusal, to the asker",
       [](const Sender&, int i) { return Msg(kA, 109).U16(kB).U8(0).U16(i % 4).bytes; }},
      {110, 100, 7.0, "what every player holds to the others after a last chunk, twice a second",
       [](const Sender&, int i) { return TauntChunk(i); }},
      {112, 100, 0.1, "nothing", [](const Sender&, int) { return Msg(kA, 112).U8(0).bytes; }},
      {115, 1000, 15.0, "the taunt to the nine clients, and its confirmation",
       [](const Sender&, int i) { return Msg(kA, 115).U8(0).U8(Id(i)).bytes; }},
      {117, 500, 1.5, "two mines to the nine clients, and the confirmations",
       [](const Sender&, int i) { return Msg(kA, 117).U16(100 + i).U16(200).U8(Id(i)).bytes; }},
      {118, kStepMs, 0.1, "nothing while the sender has no ragdoll",
       [](const Sender&, int) { return Msg(kA, 118).U8(1).U8(0).U16(10).U16(20).Data(std::string(10, '\x01')).bytes; }},
      {119, 500, 1.0, "the acceptance again, to the asker",
       [](const Sender&, int) { return Msg(kA, 119).Str("p").U32(0).U8(0).Str("1.0").Str("").bytes; }},
      {121, 1000, 0.1, "nothing", [](const Sender&, int) { return Msg(kA, 121).bytes; }},
      {128, 1000, 5.0, "the leaving to everyone, once in the run",
       [](const Sender&, int) { return Msg(kA, 128).bytes; }},
      {133, 1000, 5.0, "the leaving to everyone, once in the run",
       [](const Sender&, int) { return Msg(kA, 133).bytes; }},
      {135, 2000, 30.0, "each new set to the eight others and theirs to it, and its confirmation",
       [](const Sender&, int i) { return Msg(kA, 135).Str(i % 2 == 0 ? "a" : "b").Str("").Str("").U8(Id(i)).bytes; }},
      {140, 1000, 3.0, "the titles asked for, to the asker once a second",
       [](const Sender& s, int) {
         Msg m(kA, 140);
         m.U8(static_cast<int>(s.everyone.size()));
         for (int computer : s.everyone) m.U16(computer);
         return m.bytes;
       }},
      {146, 1000, 32.0, "the client list, to the asker once a second",
       [](const Sender&, int) { return Msg(kA, 146).bytes; }},
      {147, 200, 3.0, "the result, to the asker", [](const Sender&, int) { return Msg(kA, 147).bytes; }},
      {148, 260, 12.0, "the respawn to the eight others, and its confirmation",
       [](const Sender&, int i) { return Msg(kA, 148).U16(kA).U16(100 + i % 50).U16(200).U8(1).U8(Id(i)).bytes; }},
  };
  return rows;
}

class Amplification : public HostPeersTest, public ::testing::WithParamInterface<size_t> {
 protected:
  void SetUp() override {
    HostPeersTest::SetUp();
    for (int i = 0; i < kExtraClients; ++i) {
      extra[i] = std::make_unique<UdpSink>();
      AddRow(kFirstExtra + i, *extra[i]);
    }
    sinks = {&host, &a, &b};
    for (auto& sink : extra) sinks.push_back(sink.get());
    game::ResetLevel();
    Global(g::iamserver) = 1;
    As(controller, [] {
      Lobby_Game_Join_Informed_Init({});
      Game_Arrays({});
      Send_Pings_To_All_Setup({});
      Self(v::iserver) = 1;
      Self(v::position_buff) = Call(bi::buffer_create, 16, 1, 1);
      Self(v::fire_buff) = Call(bi::buffer_create, 16, 1, 1);
      Self(v::play_sound) = 0;
      Self(v::game_type) = 1;
      Self(v::game_rockets) = 0;
      Self(v::server_ammo_id) = 1;
      // The set-up the probes describe and the set-up request sends.
      const std::pair<v::Instance, Value> setup[] = {
          {v::game_name, "North"}, {v::game_message, "hi"}, {v::game_type, 1},      {v::game_time, 3},
          {v::game_victories, 4},  {v::game_players, 4},    {v::game_maps, 1},      {v::game_pass, ""},
          {v::game_warmup, 2},     {v::game_friendly, 1},   {v::game_crazy, 0},     {v::game_rockets, 0},
          {v::game_weather, 5},    {v::game_taunts, 1},     {v::game_taunt_num, 2}, {v::game_gore, 0}};
      for (const auto& [var, value] : setup) Self(var) = value;
      InstanceCreate(0, 0, obj::obj_global_ammo);
    });
    Global(g::taunts_allow) = 3;
    for (int computer : Computers()) {
      if (computer == kHost) continue;
      const Value player = Run(Create_Network_Player, {computer, 100, 200});
      Target(player, v::player_initialized) = 1;
      Target(player, v::iamdead) = 0;
    }
    const int32_t state = g_WorldGame.room->AddInstance(0, 0, obj::obj_game_state)->id;
    for (v::Instance flag :
         {v::startup_routine, v::doing_warmup, v::init_warmup, v::init_gameplay, v::doing_scoreboard, v::first_play}) {
      Target(state, flag) = 0;
    }
    Target(state, v::doing_gameplay) = 1;
    Target(state, v::gameplay_time_remaining) = 90000;
  }

  std::vector<int> Computers() const {
    std::vector<int> all{kHost, kA, kB};
    for (int i = 0; i < kExtraClients; ++i) all.push_back(kFirstExtra + i);
    return all;
  }

  // One step of the host: its packets of the step (the state packet with
  // the shots made in it, the event batches, the relays due) and the resend
  // of reliable messages. Every client confirms at once, so nothing is sent
  // twice.
  void HostStep() {
    ClockMs() += kStepMs;
    As(controller, [] { HostStepPackets(); });
    SendQueued();
  }
  // The reliable messages queued go out, and are confirmed at once.
  void SendQueued() {
    As(controller, [] {
      Important_Message_Resend({});
      Important_Destroy({});
      Important_Init({});
    });
  }

  // The bytes every peer has received since the last call.
  size_t Received() {
    size_t bytes = 0;
    for (UdpSink* sink : sinks) {
      while (auto d = sink->Receive(0)) bytes += d->size();
    }
    return bytes;
  }

  struct Measure {
    size_t in = 0, out = 0, quiet = 0;
    double Ratio() const {
      const size_t caused = out > quiet ? out - quiet : 0;
      return in == 0 ? 0 : static_cast<double>(caused) / static_cast<double>(in);
    }
  };

  // The host's steps for kRunMs, first with nobody sending, then with the
  // row's sender at its pace.
  Measure Measured(const Row& row) {
    const Value player = Run(Get_Instance_From_Comp_Name, {kA});
    Target(player, v::pweap_on) = row.weaponInHand;
    const Sender sender{a.port(), Computers()};
    // The first steps send what the players' creation left due.
    for (int t = 0; t < 10; ++t) HostStep();
    Received();
    Measure m;
    for (int t = 0; t < kRunMs; t += kStepMs) {
      HostStep();
      m.quiet += Received();
    }
    int sent = 0;
    for (int t = 0; t < kRunMs; t += kStepMs) {
      // Every send due by this step: the sth goes out at s times the pace.
      while (sent * row.paceMs <= t) {
        const Bytes datagram = row.make(sender, sent++);
        m.in += datagram.size();
        Deliver(datagram, a.port());
      }
      HostStep();
      m.out += Received();
    }
    return m;
  }

  std::array<std::unique_ptr<UdpSink>, kExtraClients> extra;
  std::vector<UdpSink*> sinks;
};

// Every row a client sends has its bound in the table, and the table names
// no type twice.
TEST(AmplificationTable, EveryClientSentRowHasABound) {
  std::multiset<int> listed;
  for (const Row& row : Rows()) listed.insert(row.type);
  for (const game::net::MessageLayout& layout : game::net::MessageTable()) {
    if (layout.direction != Direction::kClientToHost) continue;
    EXPECT_EQ(listed.count(layout.type), 1u) << layout.type << " " << layout.name;
  }
  for (int type : listed) {
    EXPECT_NE(game::net::FindMessage(type, Direction::kClientToHost), nullptr) << type << " is no client-sent row";
  }
}

// The ratio is printed when VELMORANT_AMPLIFICATION=1.
TEST_P(Amplification, TheHostSendsNoMoreThanTheRowsBound) {
  const Row& row = Rows()[GetParam()];
  const Measure m = Measured(row);
  if (std::getenv("VELMORANT_AMPLIFICATION") != nullptr) {
    std::printf("  %3d %-24s in %6zu out %7zu quiet %7zu  %6.2fx (bound %.1f)\n", row.type,
                game::net::MessageName(row.type), m.in, m.out, m.quiet, m.Ratio(), row.bound);
  }
  EXPECT_GT(m.in, 0u);
  EXPECT_LE(m.Ratio(), row.bound) << row.why << ": " << m.out << " bytes out (" << m.quiet
                                  << " with nobody sending) for " << m.in << " in";
}

INSTANTIATE_TEST_SUITE_P(ClientSentRows, Amplification, ::testing::Range<size_t>(0, Rows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           const Row& row = Rows()[info.param];
                           return std::to_string(row.type) + "_" + game::net::MessageName(row.type);
                         });

// A change of state that comes within the relay limit is held, and the
// latest one reaches every other client once the limit's gap has passed: a
// client that sets and clears its flag quickly leaves everyone with the
// value it ended on; a value that does not change is not relayed again.
TEST_F(Amplification, TheLatestStateChangeReachesEveryOtherClient) {
  struct Case {
    int type;
    int relayed;
  } cases[] = {{33, 34}, {96, 96}, {78, 78}};
  std::vector<UdpSink*> others(sinks.begin() + 2, sinks.end());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ClockMs() += 11000;
    const bool reliable = game::net::IsReliable(c.type, Direction::kClientToHost);
    int id = 1;
    auto send = [&](int value) {
      Msg msg(kA, c.type);
      msg.U8(value);
      if (reliable) msg.U8(id++);
      Deliver(msg.bytes, a.port());
      SendQueued();
    };
    // The relays the others receive: the value of each.
    auto relays = [&] {
      std::vector<std::vector<int>> got;
      for (UdpSink* sink : others) {
        std::vector<int> values;
        while (auto d = sink->Receive(0)) {
          if (d->size() < 10 || (*d)[6] != c.relayed) continue;
          EXPECT_EQ(U16At(*d, 7), kA);
          values.push_back((*d)[9]);
        }
        got.push_back(values);
      }
      while (a.Receive(0)) {
      }
      return got;
    };
    auto everyone = [&](std::vector<int> values) { return std::vector<std::vector<int>>(others.size(), values); };
    relays();
    send(1);
    EXPECT_EQ(relays(), everyone({1})) << "the first change goes out at once";
    ClockMs() += 50;
    send(0);
    ClockMs() += 50;
    send(1);
    ClockMs() += 50;
    send(0);
    EXPECT_EQ(relays(), everyone({})) << "changes within the gap are held";
    ClockMs() += static_cast<int64_t>(game::net::kRelayGapMs);
    HostStep();
    EXPECT_EQ(relays(), everyone({0})) << "the latest goes out once the gap has passed";
    ClockMs() += 1000;
    send(0);
    HostStep();
    EXPECT_EQ(relays(), everyone({})) << "no change, no relay";
    // A change back to the value last relayed cancels the held one.
    send(1);
    ClockMs() += 50;
    send(0);
    ClockMs() += 50;
    send(1);
    ClockMs() += 1000;
    HostStep();
    EXPECT_EQ(relays(), everyone({1}));
  }
}

}  // namespace
}  // namespace gametest
