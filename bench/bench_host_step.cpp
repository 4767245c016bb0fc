// The host's step in a ten-player match: the frame the runner runs on the
// host without its drawing (the network poll that hands the clients'
// datagrams to the map controller, every step event, movement, collision and
// the host's packets to every client), with the host's own player and nine
// remote ones on a map room of the game package. The remote players are UDP
// sockets on this machine that send the host their player's state every
// step, as a client's map controller does, confirm the host's reliable
// messages and take in the rest. The steps timed are those of the match's
// opening phase, once all ten players run in the map; the label names it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/game_map_room.h"
#include "game/common/game_types.h"
#include "game/common/resources.h"
#include "game/front_end/scripts.h"
#include "game/net_core/dispatch.h"
#include "game/net_core/message_types.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/utilities_registry/scripts.h"
#include "platform/net/socket_os.h"
#include "runner/net/vx_socket.h"
#include "runner/world/frame.h"
#include "runner/world/object.h"

namespace {

using namespace game;
namespace pn = platform::net;

constexpr uint32_t kLoopback = 0x7F000001u;
constexpr int kHostComputer = 20000;
constexpr int kRemotePlayers = 9;
// The set-up form's player limit entry for ten players.
constexpr int kTenPlayerLimit = 4;
// The game's first port, and how many above it the host may try.
constexpr int kFirstPort = 27920;
constexpr int kPortsToTry = 80;
constexpr int kSettleSteps = 30;
// Every client has entered the map well within this.
constexpr double kEntryWaitMs = 10000;
// The set-up form's longest warm-up (30 seconds), so that the match stays
// in its opening phases while the benchmark runs.
constexpr int kLongestWarmup = 4;

// A client on this machine: its socket, bound to a port of its own, sends
// the host its player's full state (36) and drains what the host sends.
class RemoteClient {
 public:
  explicit RemoteClient(int computer) : computer_(computer) {
    socket_ = pn::CreateUdp();
    if (pn::Bind(socket_, pn::Address{kLoopback, 0}) != 0) std::abort();
    pn::SetNonBlocking(socket_, true);
    port_ = pn::LocalAddress(socket_)->port;
  }
  ~RemoteClient() { pn::Close(socket_); }
  RemoteClient(const RemoteClient&) = delete;
  RemoteClient& operator=(const RemoteClient&) = delete;

  int computer() const { return computer_; }

  void EnterAt(double x, double y) {
    x_ = x;
    y_ = y;
  }
  uint16_t port() const { return port_; }

  // The player walks to and fro around where it entered the map, facing the
  // way it goes, aiming ahead, no shot fired: what a client's controller
  // sends in each step while its player runs.
  void ReportState(uint16_t hostPort, int64_t step) {
    // A client tells the host once that it has entered the map.
    if (!announced_) SendInGame(hostPort);
    announced_ = true;
    const int64_t phase = step % 80;
    const bool right = phase < 40;
    const double x = x_ + (right ? phase : 80 - phase) * 2;
    std::vector<uint8_t> d;
    auto u8 = [&d](int v) { d.push_back(static_cast<uint8_t>(v & 0xFF)); };
    auto u16 = [&u8](int v) {
      u8(v);
      u8(v >> 8);
    };
    u16(computer_);
    u8(net::Id(net::Msg::kPlayerState));
    u16(static_cast<int>(std::floor(x)));
    u16(static_cast<int>(std::floor(y_)));
    u8(right ? 1 : 0);      // facing
    u8(step % 8);           // sprite frame
    u8(0);                  // weapon: the snowball gun
    u8(right ? 10 : -170);  // aim, whole degrees
    u8(25);                 // and hundredths
    u8(0);                  // not dead
    u8(0);                  // no sound
    u8(0);                  // no shot
    pn::SendTo(socket_, d.data(), d.size(), pn::Address{kLoopback, hostPort});
  }

  // Takes in the datagrams the host has sent since the last call and
  // answers the host's arrived-in-game request as a client in the map does;
  // returns how many came.
  int Drain(uint16_t hostPort) {
    int n = 0;
    uint8_t data[2048];
    pn::Address from;
    for (int got; (got = pn::RecvFrom(socket_, data, sizeof data, &from)) >= 0; ++n) {
      // A host's header: u16 sender, u16 recipient, u16 packet number, u8 type.
      if (got < 7) continue;
      const int type = data[6];
      if (net::IsReliable(type, net::Direction::kHostToClient)) Confirm(hostPort, data[4] | data[5] << 8);
      if (type == net::Id(net::Msg::kArrivedInGameRequest)) SendInGame(hostPort);
    }
    return n;
  }

 private:
  // 107: a reliable message of the host, by its packet number, has come.
  void Confirm(uint16_t hostPort, int packet) {
    const uint8_t d[] = {static_cast<uint8_t>(computer_ & 0xFF), static_cast<uint8_t>(computer_ >> 8),
                         static_cast<uint8_t>(net::Id(net::Msg::kConfirmation)), static_cast<uint8_t>(packet & 0xFF),
                         static_cast<uint8_t>(packet >> 8)};
    pn::SendTo(socket_, d, sizeof d, pn::Address{kLoopback, hostPort});
  }

  // 54: this client's player is in the map.
  void SendInGame(uint16_t hostPort) {
    const uint8_t d[] = {static_cast<uint8_t>(computer_ & 0xFF), static_cast<uint8_t>(computer_ >> 8),
                         static_cast<uint8_t>(net::Id(net::Msg::kInGame)), 1};
    pn::SendTo(socket_, d, sizeof d, pn::Address{kLoopback, hostPort});
  }

  int computer_;
  double x_ = 0, y_ = 0;
  bool announced_ = false;
  pn::Handle socket_ = pn::kInvalidHandle;
  uint16_t port_ = 0;
};

// A Free For All for ten players hosted on a map room: the host's socket and
// roster (its own row and nine clients' rows with their names, colours and
// teams) made as the server browser and the lobby make them, then the map
// room started so that its controller builds the match from them, and the
// warm-up played until the match's play begins.
class TenPlayerMatch {
 public:
  explicit TenPlayerMatch(int32_t room) {
    bench_game::OpenLobby();
    // The objects' event lists, which the runner's frame dispatches by, as
    // the start of the game builds them.
    Object_Lists_Build();
    Net_Config().broadcastAddress = 0x7FFFFFFFu;  // 127.255.255.255: nothing leaves the machine
    EnterLobbyRoom();
    OpenHostSocket();
    SetUpMatch();
    FillRoster();
    // The step without the Draw events: no device is up, and the step's
    // work is what the benchmark states.
    g_World.frame.drawEventsEnabled = false;
    bench_game::EnterMapRoom(room);
    ok_ = FindController() && EveryoneEntersTheMap() && PlaySettles() && AllPlayersInMap();
  }

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  // Every client reports its player, as each does once per step.
  void ClientsReport() {
    for (auto& c : clients_) c->ReportState(hostPort_, step_);
    ++step_;
  }
  // What the host sent the clients since the last call, in datagrams.
  int DrainClients() {
    int n = 0;
    for (auto& c : clients_) n += c->Drain(hostPort_);
    return n;
  }
  // A step of the runner with the clients' reports in flight.
  void Frame() {
    ClientsReport();
    DoAStep();
    DrainClients();
  }

 private:
  // A room standing in for the front end and the lobby: the game's start-up
  // (its settings, controls and defaults) runs there, as at boot.
  void EnterLobbyRoom() {
    const int32_t lobbyRoom = Room_Count();
    Room_ListSet(lobbyRoom, new CRoom());
    bench_game::EnterMapRoom(lobbyRoom);
    lobby_ = g_World.room->AddInstance(0, 0, -1);
    detail::Scope scope(lobby_, lobby_);
    ksc_Object_obj_first_Create_0(lobby_, lobby_);
    ksc_Object_obj_init_Create_0(lobby_, lobby_);
  }

  void OpenHostSocket() {
    detail::Scope none(nullptr, nullptr);
    Global(g::buffer) = Call(bi::buffer_create, 32, net::kBufferGrow, 1);
    Value socket = -1;
    for (int port = kFirstPort; port < kFirstPort + kPortsToTry && socket < 0; ++port) {
      socket = Call(bi::network_create_server, 1, port, kRemotePlayers + 1);
      hostPort_ = static_cast<uint16_t>(port);
    }
    if (socket < 0) std::abort();
    Global(g::udp_socket) = socket;
    Global(g::client_port) = hostPort_;
    Packet_Number_Create_List({});
    Packet_Number_Reset({});
  }

  // The host's choices on the set-up form: a Free For All for ten players of
  // three minutes or five kills after a five-second warm-up, and the
  // heartbeat and ping timers the lobby leaves running.
  void SetUpMatch() {
    Global(g::iamserver) = 1;
    Global(g::connected) = 1;
    Global(g::computer_name) = kHostComputer;
    Global(g::s_gname) = "ten players";
    Global(g::s_gtype) = game_type::kFreeForAll;
    Global(g::s_gplay) = kTenPlayerLimit;
    Global(g::s_gwarm) = kLongestWarmup;
    Global(g::check_beats) = 50;
    Global(g::ping_time) = 2;
    Global(g::check_ping) = CurrentTime();
    Global(g::send_beat) = 15;
    Global(g::check_time) = CurrentTime();
  }

  // The lobby's rows: the host's own first, then one per client at its
  // socket's address. The rows are written by the lobby's own script, run
  // by an instance of a room standing in for the lobby.
  void FillRoster() {
    detail::Scope scope(lobby_, lobby_);
    AddRow(kHostComputer, hostPort_, "host", 0);
    for (int i = 0; i < kRemotePlayers; ++i) {
      clients_.push_back(std::make_unique<RemoteClient>(kHostComputer + 1 + i));
      AddRow(clients_.back()->computer(), clients_.back()->port(), "player " + std::to_string(i + 1), i % 2);
    }
  }

  static void AddRow(int computer, uint16_t port, const std::string& name, int team) {
    const Value colour = static_cast<double>(0xFF2040C0u + static_cast<uint32_t>(computer % 7) * 0x1020u);
    Add_Client_To_List({computer, "127.0.0.1", port, name, 40, 0, 0, 0, 0, 0, 1, colour, team});
  }

  bool FindController() {
    detail::Scope none(nullptr, nullptr);
    With(obj::obj_init_level, [&] {
      if (controller_ == nullptr) controller_ = SelfInstance();
    });
    if (controller_ == nullptr) return Fail("the map room has no controller");
    // The clients enter the map at its respawn points, as they do.
    const int32_t points = Of(controller_, v::respawn_points).Int();
    if (points < 1) return Fail("the map has no respawn points");
    for (size_t i = 0; i < clients_.size(); ++i) {
      const int32_t p = static_cast<int32_t>(i) % points;
      clients_[i]->EnterAt(Of(controller_, v::respawn_point_x)[p].Real(),
                           Of(controller_, v::respawn_point_y)[p].Real());
    }
    return true;
  }

  // Steps until the host holds a copy of every client's player: each
  // client has announced itself in the map and sent its first report.
  bool EveryoneEntersTheMap() {
    detail::Scope none(nullptr, nullptr);
    const double until = CurrentTime() + kEntryWaitMs;
    while (CurrentTime() < until) {
      Frame();
      if (!InstanceExists(obj::obj_game_state)) return Fail("the match has no game state");
      if (TenPlayers()) return true;
    }
    return Fail("ten players did not enter the map");
  }

  // A second of steps with every player running.
  bool PlaySettles() {
    for (int i = 0; i < kSettleSteps; ++i) Frame();
    return true;
  }

  // The phase of the match the steps ran in.
  static std::string PhaseNow() {
    const auto flag = [](v::Instance var) { return IsSet(Target(obj::obj_game_state, var).Get()); };
    if (flag(v::doing_gameplay)) return "play";
    if (flag(v::doing_warmup)) return "warm-up";
    if (flag(v::startup_routine)) return "waiting for the players";
    return "between phases";
  }

  static int Players() { return Call(bi::instance_number, obj::obj_player).Int(); }
  static bool TenPlayers() { return Players() == kRemotePlayers + 1; }

 public:
  std::string Phase() const { return PhaseNow(); }
  // The host holds a player copy of every client that reported.
  bool AllPlayersInMap() {
    detail::Scope none(nullptr, nullptr);
    if (!TenPlayers()) return Fail("the host has " + std::to_string(Players()) + " players, not ten");
    return true;
  }

 private:
  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }

  std::vector<std::unique_ptr<RemoteClient>> clients_;
  uint16_t hostPort_ = 0;
  CInstance* lobby_ = nullptr;
  CInstance* controller_ = nullptr;
  int64_t step_ = 0;
  bool ok_ = false;
  std::string error_;
};

TenPlayerMatch& Match() {
  static TenPlayerMatch match(velmorant::res::room::map_egypt1);
  return match;
}

// One host step with ten players. The clients' sending and draining stand
// outside the timing: they are the clients' work, not the host's.
void BM_HostStepTenPlayers(benchmark::State& state) {
  TenPlayerMatch& match = Match();
  if (!match.ok()) {
    state.SkipWithError(match.error().c_str());
    return;
  }
  const uint64_t handledBefore = net::Counts(net::Direction::kClientToHost).handled;
  int64_t sent = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sent += match.DrainClients();
    match.ClientsReport();
    state.ResumeTiming();
    DoAStep();
  }
  sent += match.DrainClients();
  const auto steps = static_cast<double>(state.iterations());
  state.counters["handled_per_step"] = static_cast<double>(net::Counts(net::Direction::kClientToHost).handled -
                                                           handledBefore) /
                                       steps;
  state.counters["sent_per_step"] = static_cast<double>(sent) / steps;
  state.SetLabel(match.Phase());
  if (!match.AllPlayersInMap()) state.SkipWithError(match.error().c_str());
}
BENCHMARK(BM_HostStepTenPlayers)->Unit(benchmark::kMillisecond);

}  // namespace
