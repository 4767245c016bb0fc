// What one joined client can make the host send to everyone else: nine
// clients, one of them flooding the host with each message type a client can
// send, in the lobby and in a map room, and the bytes every other client
// receives counted against the bytes the flood took. Relays of state (ready,
// talking, team, colour, name) go out on a change, a few times a second per
// client, and the last change always reaches everyone.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/common/resources.h"
#include "game/host_messages/host.h"
#include "game/host_messages/scripts.h"
#include "game/net_core/message_types.h"
#include "game/net_core/level.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"
#include "host_peers_fixture.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

using game::net::Direction;
using game::net::Kind;
using Msg = ClientDatagram;

constexpr int kHost = HostPeersTest::kHost;
constexpr int kA = HostPeersTest::kA;
constexpr int kB = HostPeersTest::kB;
constexpr int kFirstExtra = 30001;
constexpr int kExtraClients = 7;
// The flood: this many datagrams, this far apart.
constexpr int kFloodCount = 200;
constexpr int kFloodGapMs = 5;
// No type may make the host send the other clients together more than this
// many bytes per byte of the flood.
constexpr double kMostOutPerIn = 2.0;

uint16_t U16At(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }


class Flood : public HostPeersTest {
 protected:
  void SetUp() override {
    HostPeersTest::SetUp();
    for (int i = 0; i < kExtraClients; ++i) {
      extra[i] = std::make_unique<UdpSink>();
      AddRow(kFirstExtra + i, *extra[i]);
    }
    others = {&b};
    for (auto& sink : extra) others.push_back(sink.get());
    game::ResetLevel();
  }

  // The map room as a match in play: a player for everyone and the match
  // state, so that an arrival also gets where the match stands.
  void InMap() {
    for (int computer : Computers()) Run(Create_Network_Player, {computer, 100, 200});
    const int32_t state = g_WorldGame.room->AddInstance(0, 0, obj::obj_game_state)->id;
    for (v::Instance flag :
         {v::startup_routine, v::doing_warmup, v::init_warmup, v::init_gameplay, v::doing_scoreboard, v::first_play}) {
      Target(state, flag) = 0;
    }
    Target(state, v::doing_gameplay) = 1;
    Target(state, v::gameplay_time_remaining) = 90000;
    As(controller, [] { Self(v::position_buff) = Call(bi::buffer_create, 16, 1, 1); });
  }

  // The host's lobby in place of its map controller.
  void InLobby() {
    RemoveBare(controller->id);
    Global(g::global_emitter) = Call(bi::audio_emitter_create);
    controller = g_WorldGame.room->AddInstance(0, 0, obj::obj_lobby);
    inLobby = true;
    As(controller, [] {
      Important_Init({});
      Hole_Punch_Create({});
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
  }

  std::vector<int> Computers() const {
    std::vector<int> all{kHost, kA, kB};
    for (int i = 0; i < kExtraClients; ++i) all.push_back(kFirstExtra + i);
    return all;
  }

  // What the host's frame does between datagrams: relays held back by their
  // limit go out once due, and queued reliable messages are sent. Every
  // client confirms at once, so nothing is sent twice.
  void HostFrame() {
    As(controller, [this] {
      game::host::SendDueRelays();
      if (!inLobby) Important_Message_Resend({});
      Important_Destroy({});
      Important_Init({});
    });
  }

  // Bytes the other clients received since the last call; the flooder's
  // own sink is emptied.
  size_t BytesToOthers() {
    size_t bytes = 0;
    for (UdpSink* sink : others) {
      while (auto d = sink->Receive(0)) bytes += d->size();
    }
    while (a.Receive(0)) {
    }
    return bytes;
  }

  struct Measure {
    size_t in = 0, out = 0;
    double Ratio() const { return in == 0 ? 0 : static_cast<double>(out) / static_cast<double>(in); }
  };

  // Floods the host with the type from client A and counts what the others
  // receive, up to a second after the flood's end.
  Measure FloodWith(int type) {
    // Earlier floods' reliable ids have aged out, and nobody is queued to
    // leave.
    ClockMs() += 11000;
    ListClear(Global(g::cl_queue_remove));
    Measure m;
    for (int i = 0; i < kFloodCount; ++i) {
      const Bytes datagram = Datagram(type, i);
      m.in += datagram.size();
      Deliver(datagram, a.port());
      HostFrame();
      m.out += BytesToOthers();
      ClockMs() += kFloodGapMs;
    }
    ClockMs() += 1000;
    HostFrame();
    m.out += BytesToOthers();
    return m;
  }

  // The i-th datagram of the flood: valid values, varied from one datagram
  // to the next where a value can change, so that every one is news.
  Bytes Datagram(int type, int i) {
    Msg msg(kA, type);
    using M = game::net::Msg;
    switch (static_cast<M>(type)) {
      case M::kPlayerState: msg.U16(100 + i % 50).U16(200).U8(i % 2).U8(0).U8(0).S8(0).S8(0).U8(0).U8(0).U8(0); break;
      case M::kRagdollState: msg.U8(1).U8(0).U16(10).U16(20).Data(std::string(10, '\x01')); break;
      case M::kTauntQuery: msg.U8(1).U16(kB); break;
      default: AppendFields(type, i, &msg); break;
    }
    if (game::net::IsReliable(type, Direction::kClientToHost)) msg.U8(i & 0xFF);
    return msg.bytes;
  }

  void AppendFields(int type, int i, Msg* msg) {
    const game::net::MessageLayout* layout = game::net::FixedMessage(type, Direction::kClientToHost);
    if (layout == nullptr) return;
    using M = game::net::Msg;
    const bool ownPlayer = type == Id(M::kRespawn) || type == Id(M::kRespawnRevive);
    const bool alwaysSet = type == Id(M::kInGame) || type == Id(M::kRespawnRevive);
    bool first = true;
    for (Kind kind : layout->kinds) {
      switch (kind) {
        case Kind::kU16:
        case Kind::kComputer: msg->U16(!first ? i : ownPlayer ? kA : kHost); break;
        case Kind::kS16: msg->U16(i); break;
        case Kind::kCoord: msg->U16(100 + i % 50); break;
        case Kind::kU32:
          msg->U32(type == Id(M::kRemovalRequest) ? a.port() : static_cast<uint32_t>(0x10000 + i));
          break;
        case Kind::kS32:
        case Kind::kF32: msg->U32(0); break;
        case Kind::kString:
          msg->Str(type == Id(M::kJoinListed) || type == Id(M::kJoinDirect) ? "1.0" : "n" + std::to_string(i));
          break;
        case Kind::kBool:
        case Kind::kTeam: msg->U8(alwaysSet ? 1 : i % 2); break;
        case Kind::kItem:
        case Kind::kGameType:
        case Kind::kWeapon:
        case Kind::kDamageWeapon: msg->U8(1); break;
        default: msg->U8(0); break;
      }
      first = false;
    }
  }

  // Every type the host's tables take from a client, once each.
  static std::set<int> ClientTypes() {
    std::set<int> types;
    for (auto stage : {game::host::InMapHandlers(), game::host::ConnectedHandlers(), game::host::AnySenderHandlers()}) {
      for (const game::net::HandlerEntry& entry : stage) types.insert(Id(entry.type));
    }
    return types;
  }

  // Floods with every type and checks the bound; the table of ratios is
  // printed when VELMORANT_AMPLIFICATION=1.
  void FloodEveryType(const char* room) {
    const bool print = std::getenv("VELMORANT_AMPLIFICATION") != nullptr;
    if (print) std::printf("%s, %zu other clients:\n", room, others.size());
    for (int type : ClientTypes()) {
      SCOPED_TRACE(game::net::MessageName(type));
      const Measure m = FloodWith(type);
      if (print) {
        std::printf("  %3d %-22s in %6zu out %7zu  %6.2fx\n", type, game::net::MessageName(type), m.in, m.out,
                    m.Ratio());
      }
      EXPECT_LE(m.Ratio(), kMostOutPerIn) << m.out << " bytes out for " << m.in << " in";
    }
  }

  std::array<std::unique_ptr<UdpSink>, kExtraClients> extra;
  std::vector<UdpSink*> others;
  bool inLobby = false;
};

TEST_F(Flood, NoMessageInTheMapMakesTheHostSendTheOthersMoreThanTwiceItsBytes) {
  InMap();
  FloodEveryType("map");
}

TEST_F(Flood, NoMessageInTheLobbyMakesTheHostSendTheOthersMoreThanTwiceItsBytes) {
  InLobby();
  FloodEveryType("lobby");
}

// A change of state that comes within the relay limit is held, and the
// latest one reaches every other client once the limit's gap has passed: a
// client that sets and clears its flag quickly leaves everyone with the
// value it ended on; a value that does not change is not relayed again.
TEST_F(Flood, TheLatestStateChangeReachesEveryOtherClient) {
  InMap();
  struct Case {
    int type;
    int relayed;
  } cases[] = {{33, 34}, {96, 96}, {78, 78}};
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
      HostFrame();
    };
    // The relays the others receive: (client, value) of each.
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
    HostFrame();
    EXPECT_EQ(relays(), everyone({0})) << "the latest goes out once the gap has passed";
    ClockMs() += 1000;
    send(0);
    HostFrame();
    EXPECT_EQ(relays(), everyone({})) << "no change, no relay";
    // A change back to the value last relayed cancels the held one.
    send(1);
    ClockMs() += 50;
    send(0);
    ClockMs() += 50;
    send(1);
    ClockMs() += 1000;
    HostFrame();
    EXPECT_EQ(relays(), everyone({1}));
  }
}

}  // namespace
}  // namespace gametest
