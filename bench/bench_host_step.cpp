// The host's frame in a ten-player match while it is in play: the program
// itself started on the game's package as -headless starts it, hosting a
// match on a map room, its frame as the main loop runs it without the
// pacing's sleep (the network poll that hands the clients' datagrams to the
// map controller, every step event, movement, collision, the host's packets
// to every client and the Draw events on the counting device), with the
// host's own player and nine remote ones. The remote players are UDP sockets
// on this machine that do what a client's map controller does: announce that
// they are in the map (and again when the host asks), report their player's
// state in every step (the full state while they walk, the short one while
// they stand), fire snowballs at each other, confirm the host's reliable
// messages, send heartbeats, and respawn when play begins and after the host
// has told them of their death. Only frames of the match's play phase with
// all ten players in it are timed; anything else fails the benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/game_map_room.h"
#include "game/common/game_types.h"
#include "game/descriptor.h"
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/common/weapons.h"
#include "game/front_end/scripts.h"
#include "game/net_core/dispatch.h"
#include "game/net_core/level.h"
#include "game/net_core/message_types.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/wire.h"
#include "game/player_registry/scripts.h"
#include "platform/net/socket_os.h"
#include "runner/core/graphics_interface.h"
#include "runner/net/vx_socket.h"
#include "runner/world/frame.h"
#include "runner/world/object.h"
#include "runner/world/world_lifetime.h"
#include "tests/support/program_run.h"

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
// The shortest warm-up (5 seconds) and every client in the map with it.
constexpr double kPlayWaitMs = 30000;
// The set-up form's longest match (20 minutes) and highest kill limit (50),
// so that the match stays in play while the benchmark runs.
constexpr int kShortestWarmup = 0;
constexpr int kLongestMatch = 6;
constexpr int kMostVictories = 6;
// A client's heartbeat interval; the host drops a client silent for the
// lobby's 50 seconds.
constexpr double kBeatMs = 5000;
// A walker fires every this many steps; a dead player waits this many
// steps (its death scene) before it respawns.
constexpr int64_t kFireEvery = 15;
constexpr int64_t kRespawnSteps = 90;
// Where the snowball gun's muzzle is, from the player's position, aiming
// straight ahead.
constexpr double kMuzzleX = 85, kMuzzleY = -18;

using net::Kind;
using net::Msg;

// A client datagram: the client header (u16 sender, u8 type), then fields
// in the kinds of the game's wire table, little-endian.
class Datagram {
 public:
  Datagram(int computer, Msg type) {
    Put(Kind::kU16, computer);
    Put(Kind::kU8, net::Id(type));
  }

  // A fixed row of the message table: its fields in their order and kinds
  // (and a reliable row's trailing id), so the bytes are what the host's
  // dispatch reads.
  static Datagram Row(int computer, Msg type, std::initializer_list<double> values, int reliableId = -1) {
    Datagram d(computer, type);
    const net::MessageLayout* layout = net::FixedMessage(net::Id(type), net::Direction::kClientToHost);
    if (layout == nullptr || layout->kinds.size() != values.size()) std::abort();
    const double* value = values.begin();
    for (Kind kind : layout->kinds) d.Put(kind, *value++);
    if (net::IsReliable(net::Id(type), net::Direction::kClientToHost) != (reliableId >= 0)) std::abort();
    if (reliableId >= 0) d.Put(Kind::kU8, reliableId);
    return d;
  }

  Datagram& Put(Kind kind, double value) {
    const auto whole = static_cast<int64_t>(std::floor(value));
    switch (kind) {
      case Kind::kU16:
      case Kind::kS16:
      case Kind::kCoord:
      case Kind::kComputer: return Bytes(whole, 2);
      case Kind::kU32:
      case Kind::kS32: return Bytes(whole, 4);
      case Kind::kF32: {
        const float f = static_cast<float>(value);
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return Bytes(bits, 4);
      }
      case Kind::kString: std::abort();  // no client message here carries a text
      default: return Bytes(whole, 1);
    }
  }

  void SendTo(pn::Handle socket, uint16_t hostPort) const {
    pn::SendTo(socket, bytes_.data(), bytes_.size(), pn::Address{kLoopback, hostPort});
  }

 private:
  Datagram& Bytes(int64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
    return *this;
  }

  std::vector<uint8_t> bytes_;
};

// A host datagram's fields read into the typed view of its row, as a
// client's dispatch reads them; false for another type or a bad datagram.
template <class View>
bool ReadHostMessage(int type, std::span<const uint8_t> body, View* view) {
  if (type != net::Id(View::kType)) return false;
  net::WireReader reader(body);
  View::Read(&reader, view);
  return reader.ok();
}

// What a client's player does in the match.
enum class Role { kStands, kWalks, kWalksAndFires };

// A client on this machine: its socket, bound to a port of its own, sends
// the host what a client's map controller sends, and takes in and answers
// what the host sends.
class RemoteClient {
 public:
  RemoteClient(int computer, Role role) : computer_(computer), role_(role) {
    socket_ = pn::CreateUdp();
    if (pn::Bind(socket_, pn::Address{kLoopback, 0}) != 0) std::abort();
    pn::SetNonBlocking(socket_, true);
    port_ = pn::LocalAddress(socket_)->port;
  }
  ~RemoteClient() { pn::Close(socket_); }
  RemoteClient(const RemoteClient&) = delete;
  RemoteClient& operator=(const RemoteClient&) = delete;

  int computer() const { return computer_; }
  uint16_t port() const { return port_; }
  int64_t deaths() const { return deaths_; }
  int64_t shots() const { return shots_; }

  void EnterAt(double x, double y) {
    x_ = x;
    y_ = y;
  }

  // The client's controller step: it enters the map once, then reports its
  // player in every step while the player lives (the short state while it
  // stands with no shot, else the full one), and respawns once its death
  // scene is over.
  void Step(uint16_t hostPort, int64_t step) {
    if (!announced_) AnnounceInMap(hostPort);
    announced_ = true;
    if (CurrentTime() >= nextBeat_) {
      Datagram::Row(computer_, Msg::kHeartbeat, {}).SendTo(socket_, hostPort);
      nextBeat_ = CurrentTime() + kBeatMs;
    }
    if (dead_) {
      if (step - diedAt_ >= kRespawnSteps) Respawn(hostPort);
      return;
    }
    if (role_ == Role::kStands) {
      // Facing, frame, weapon, aim (whole degrees and hundredths), not dead.
      Datagram::Row(computer_, Msg::kMinimalState, {1, 0, weapon::kSnowballGun, 0, 0, 0}).SendTo(socket_, hostPort);
      return;
    }
    ReportWalking(hostPort, step);
  }

  // Takes in the datagrams the host has sent since the last call: confirms
  // every reliable one, answers the host's requests of its arrival in the
  // map, and notes its own player's death; returns how many came.
  int Drain(uint16_t hostPort, int64_t step) {
    int n = 0;
    uint8_t data[2048];
    pn::Address from;
    for (int got; (got = pn::RecvFrom(socket_, data, sizeof data, &from)) >= 0; ++n) {
      if (got < net::kHostHeaderSize) continue;
      const int type = data[6];
      if (net::IsReliable(type, net::Direction::kHostToClient)) {
        Datagram::Row(computer_, Msg::kConfirmation, {static_cast<double>(data[4] | data[5] << 8)})
            .SendTo(socket_, hostPort);
      }
      // The host asks again while it misses a client's arrival; a client in
      // the map answers the requests, and on a repeated match start it loads
      // the map again and says so once it is in.
      if (type == net::Id(Msg::kArrivedInGameRequest) || type == net::Id(Msg::kInGameStateRequest) ||
          type == net::Id(Msg::kMatchInfo)) {
        AnnounceInMap(hostPort);
      }
      // Play begins with every copy respawning its own player.
      if (type == net::Id(Msg::kInitGameplay)) Respawn(hostPort);
      const std::span<const uint8_t> body(data + net::kHostHeaderSize, static_cast<size_t>(got - net::kHostHeaderSize));
      if (KilledBy(type, body) && !dead_) {
        dead_ = true;
        diedAt_ = step;
        ++deaths_;
      }
    }
    return n;
  }

 private:
  // 54: this client's player is in the map.
  void AnnounceInMap(uint16_t hostPort) { Datagram::Row(computer_, Msg::kInGame, {1}).SendTo(socket_, hostPort); }

  // Whether the message tells of this client's player's death.
  bool KilledBy(int type, std::span<const uint8_t> body) const {
    net::from_host::Frag frag;
    if (ReadHostMessage(type, body, &frag)) return frag.victim == computer_;
    net::from_host::ExplosionFrag explosion;
    if (ReadHostMessage(type, body, &explosion)) return explosion.victim == computer_;
    net::from_host::ProjectileKill kill;
    if (ReadHostMessage(type, body, &kill)) return kill.victim == computer_;
    net::from_host::Combust combust;
    if (ReadHostMessage(type, body, &combust)) return combust.computer == computer_;
    return false;
  }

  // 43, reliable: the player is back at the point where it entered the map.
  void Respawn(uint16_t hostPort) {
    Datagram::Row(computer_, Msg::kRespawn, {static_cast<double>(computer_), x_, y_}, reliableId_)
        .SendTo(socket_, hostPort);
    reliableId_ = (reliableId_ + 1) % (net::kReliableIdMax + 1);
    dead_ = false;
  }

  // 36: the player walks to and fro around where it entered the map, facing
  // the way it goes and aiming straight ahead; a shooter fires a snowball
  // from its gun's muzzle now and then. The fields are those a client's
  // controller writes, in its order.
  void ReportWalking(uint16_t hostPort, int64_t step) {
    const int64_t phase = step % 80;
    const bool right = phase < 40;
    const double x = x_ + static_cast<double>(right ? phase : 80 - phase) * 2;
    const bool fire = role_ == Role::kWalksAndFires && (step + computer_) % kFireEvery == 0;
    Datagram d(computer_, Msg::kPlayerState);
    d.Put(Kind::kCoord, x).Put(Kind::kCoord, y_);
    d.Put(Kind::kBool, right ? 1 : 0);                // facing
    d.Put(Kind::kU8, static_cast<double>(step % 8));  // sprite frame
    d.Put(Kind::kU8, weapon::kSnowballGun);
    d.Put(Kind::kS8, 0).Put(Kind::kS8, 0);  // aim: whole degrees, hundredths
    d.Put(Kind::kBool, 0);                  // not dead
    d.Put(Kind::kU8, 0);                    // no sound
    d.Put(Kind::kBool, fire ? 1 : 0);
    if (fire) {
      d.Put(Kind::kBool, 0);  // a projectile
      d.Put(Kind::kU8, weapon::kSnowballGun);
      d.Put(Kind::kU8, static_cast<double>(shots_ % 256));  // the shot's own number
      d.Put(Kind::kU8, 50);                                 // snowballs left
      d.Put(Kind::kCoord, x + (right ? kMuzzleX : -kMuzzleX)).Put(Kind::kCoord, y_ + kMuzzleY);
      ++shots_;
    }
    d.SendTo(socket_, hostPort);
  }

  int computer_;
  Role role_;
  double x_ = 0, y_ = 0;
  bool announced_ = false;
  bool dead_ = false;
  int64_t diedAt_ = 0;
  int64_t deaths_ = 0;
  int64_t shots_ = 0;
  int reliableId_ = 0;
  double nextBeat_ = 0;
  pn::Handle socket_ = pn::kInvalidHandle;
  uint16_t port_ = 0;
};

// The host's frame as the program's main loop runs it, with the pacing's
// sleep off: the step with its Draw events on the counting recording device
// of -headless (the players' drawing also keeps their hit boxes, without
// which no shot strikes anybody).
void HostFrame() { programrun::Tick(); }

// A Free For All for ten players hosted on a map room: the host's socket and
// roster (its own row and nine clients' rows with their names, colours and
// teams) made as the server browser and the lobby make them, then the map
// room started so that its controller builds the match from them, and the
// warm-up played until the match's play begins with all ten players.
class TenPlayerMatch {
 public:
  explicit TenPlayerMatch(int32_t room) {
    // The program itself, started as -headless starts it on the game's
    // package: its boot runs the game's start-up (settings, controls,
    // defaults) in its first room.
    if (!programrun::Start("velmorant", VELMORANT_GAME_PACKAGE, Game_CodeDescriptor())) {
      Fail("the program did not start on the game package");
      return;
    }
    Net_Config().broadcastAddress = 0x7FFFFFFFu;  // 127.255.255.255: nothing leaves the machine
    OpenLobby();
    OpenHostSocket();
    SetUpMatch();
    FillRoster();
    bench_game::EnterMapRoom(room);
    // The host is in the map before its clients: its controller takes
    // datagrams from its first Step event on, so what a client sent during
    // the host's first step in the map would be lost, as it is to a real
    // host.
    HostFrame();
    ok_ = FindController() && PlayBegins() && PlaySettles() && InPlay();
  }

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  // Every client's controller step.
  void ClientsReport() {
    for (auto& c : clients_) c->Step(hostPort_, step_);
    ++step_;
  }
  // What the host sent the clients since the last call, in datagrams.
  int DrainClients() {
    int n = 0;
    for (auto& c : clients_) n += c->Drain(hostPort_, step_);
    return n;
  }
  int64_t Deaths() const {
    int64_t n = 0;
    for (const auto& c : clients_) n += c->deaths();
    return n;
  }
  int64_t Shots() const {
    int64_t n = 0;
    for (const auto& c : clients_) n += c->shots();
    return n;
  }
  // A frame of the host with the clients' reports in flight.
  void Frame() {
    ClientsReport();
    HostFrame();
    DrainClients();
  }

 private:
  // The lobby's roster lists, match set-up and sound as a fresh lobby
  // leaves them, run by an instance standing in for the lobby.
  void OpenLobby() {
    lobby_ = g_WorldGame.room->AddInstance(0, 0, -1);
    detail::Scope scope(lobby_, lobby_);
    // The game's defaults, which the front end sets up after the boot room.
    ksc_Object_obj_init_Create_0(lobby_, lobby_);
    bench_game::ResetLobby();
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
  // twenty minutes or fifty kills after a five-second warm-up, and the
  // heartbeat and ping timers the lobby leaves running.
  void SetUpMatch() {
    Global(g::iamserver) = 1;
    Global(g::connected) = 1;
    Global(g::computer_name) = kHostComputer;
    Global(g::s_gname) = "ten players";
    Global(g::s_gtype) = game_type::kFreeForAll;
    Global(g::s_gplay) = kTenPlayerLimit;
    Global(g::s_gwarm) = kShortestWarmup;
    Global(g::s_gtime) = kLongestMatch;
    Global(g::s_gvict) = kMostVictories;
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
      // A third stand, a third walk and a third walk and fire.
      const Role role = static_cast<Role>(i % 3);
      clients_.push_back(std::make_unique<RemoteClient>(kHostComputer + 1 + i, role));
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

  // Steps until the match's play begins: every client has announced itself
  // in the map (the host starts the warm-up once all have) and sent its
  // first report (the host then holds a copy of its player).
  bool PlayBegins() {
    detail::Scope none(nullptr, nullptr);
    const double until = CurrentTime() + kPlayWaitMs;
    while (CurrentTime() < until) {
      Frame();
      if (!InstanceExists(obj::obj_game_state)) return Fail("the match has no game state");
      if (PhaseNow() == "play") return true;
    }
    return Fail("the match's play did not begin (" + PhaseNow() + ")");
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
  static int Rows() { return ListSize(Global(g::cl_comp_name)).Int(); }

 public:
  // The players not dead on the host.
  static int Alive() {
    detail::Scope none(nullptr, nullptr);
    int alive = 0;
    With(obj::obj_player, [&alive] {
      if (!IsSet(Self(v::iamdead))) ++alive;
    });
    return alive;
  }
  // The match is in play with all ten players in it: the host's registry
  // holds every client's row and a player copy of each.
  bool InPlay() {
    detail::Scope none(nullptr, nullptr);
    constexpr int kPlayers = kRemotePlayers + 1;
    if (Rows() != kPlayers) return Fail("the host's registry holds " + std::to_string(Rows()) + " players, not ten");
    if (Players() != kPlayers) return Fail("the host has " + std::to_string(Players()) + " players, not ten");
    if (PhaseNow() != "play") return Fail("the match left its play (" + PhaseNow() + ")");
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
  static programrun::RunFolder folder("bench_host_step");
  static TenPlayerMatch match(velmorant::res::room::map_egypt1);
  return match;
}

// One host step in play with ten players. The clients' sending and
// draining stand outside the timing: they are the clients' work, not the
// host's. Every step is checked, outside the timing, to be one of a match in
// play with all ten players.
void BM_HostStepTenPlayers(benchmark::State& state) {
  TenPlayerMatch& match = Match();
  if (!match.ok()) {
    state.SkipWithError(match.error().c_str());
    return;
  }
  const uint64_t handledBefore = level.Dispatched(net::Direction::kClientToHost).handled;
  const int64_t deathsBefore = match.Deaths(), shotsBefore = match.Shots();
  int64_t sent = 0, alive = 0;
  for ([[maybe_unused]] auto _ : state) {
    state.PauseTiming();
    sent += match.DrainClients();
    if (!match.InPlay()) {
      state.SkipWithError(match.error().c_str());
      break;
    }
    alive += TenPlayerMatch::Alive();
    match.ClientsReport();
    state.ResumeTiming();
    HostFrame();
  }
  sent += match.DrainClients();
  const auto steps = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  const auto perStep = [steps](double n) { return n / steps; };
  state.counters["handled_per_step"] = perStep(
      static_cast<double>(level.Dispatched(net::Direction::kClientToHost).handled - handledBefore));
  state.counters["sent_per_step"] = perStep(static_cast<double>(sent));
  state.counters["alive"] = perStep(static_cast<double>(alive));
  state.counters["shots"] = static_cast<double>(match.Shots() - shotsBefore);
  state.counters["deaths"] = static_cast<double>(match.Deaths() - deathsBefore);
  state.SetLabel("play, ten players");
}
BENCHMARK(BM_HostStepTenPlayers)->Unit(benchmark::kMillisecond);

}  // namespace
