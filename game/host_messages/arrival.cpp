// A client reports that it has loaded the map room (54). On its arrival the
// host announces it to everybody and sends it what it cannot know yet: every
// player where it stands (92), its team in team games, every supply
// parachute and parcel (106), the crossbow rounds of the other players (149)
// and every mine (117); then, arrived or not, where the match stands.
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/common/game_types.h"
#include "game/client_messages/scripts.h"
#include "game/common/resources.h"
#include "game/common/weapons.h"
#include "game/host_messages/host.h"
#include "game/host_messages/scripts.h"
#include "game/hud/scripts.h"
#include "game/net_core/level.h"
#include "game/net_core/net_core.h"
#include "game/player_registry/scripts.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"

namespace game::host {

namespace {

using namespace net;

constexpr int kMostCrossbowRounds = 5;
// Entries per datagram: the count is one byte.
constexpr size_t kMostEntries = 255;

// One drop of the catch-up list as its fields: kind, number, item, x, y and,
// for a parachute, its fall speed as whole part and hundredths.
struct Drop {
  bool parcel;
  Value spawnId, item;
  double x, y, whole = 0, hundredths = 0;
};

std::vector<Drop> DropsInMap() {
  std::vector<Drop> drops;
  With(obj::obj_parachute, [&] {
    const double speed = Self(v::drop_speed).Real();
    const double whole = std::floor(speed);
    drops.push_back(Drop{false, Self(v::spawn_id), Self(v::item), Call(bi::round, Builtin(bv::x)).Real(),
                         std::ceil(Builtin(bv::y).Real()), whole, std::min(99.0, std::round((speed - whole) * 100))});
  });
  With(obj::obj_parcel, [&] {
    drops.push_back(Drop{true, Self(v::spawn_id), Self(v::item), std::floor(Builtin(bv::x).Real()),
                         std::floor(Builtin(bv::y).Real())});
  });
  return drops;
}

// The drops in as many datagrams as their count byte needs; none when the
// map holds none.
void SendDropsInMap(const Incoming& in) {
  const std::vector<Drop> drops = DropsInMap();
  for (size_t first = 0; first < drops.size(); first += kMostEntries) {
    const size_t end = std::min(drops.size(), first + kMostEntries);
    Value buffer = Call(bi::buffer_create, 64, kBufferGrow, 1);
    WriteToClients(buffer, in.sender, from_host::Gifts::Count{});
    int count = 0;
    for (size_t i = first; i < end; ++i) {
      const Drop& d = drops[i];
      Outgoing<from_host::Gifts::Open> entry(from_host::Gifts::Kind{.parcel = d.parcel});
      if (d.parcel) {
        entry.Add(from_host::Gifts::Parcel{
            .spawnId = Whole(d.spawnId), .item = Whole(d.item), .x = Whole(d.x), .y = Whole(d.y)});
      } else {
        entry.Add(from_host::Gifts::Parachute{.spawnId = Whole(d.spawnId),
                                              .item = Whole(d.item),
                                              .x = Whole(d.x),
                                              .y = Whole(d.y),
                                              .speed = Whole(d.whole),
                                              .speedHundredths = Whole(d.hundredths)});
      }
      if (AppendPart(buffer, entry)) ++count;
    }
    PatchPart(buffer, kHostHeaderSize, from_host::Gifts::Count{.count = count});
    udp_send({Self(v::iudp), in.ip, in.port, buffer});
    Call(bi::buffer_delete, buffer);
  }
}

// The weapon-4 rounds of every other player, 0 to 5; sent also when there
// is nobody else.
void SendCrossbowRounds(const Incoming& in) {
  Value buffer = Call(bi::buffer_create, 64, kBufferGrow, 1);
  WriteToClients(buffer, in.sender, from_host::CrossbowRounds::Count{});
  int count = 0;
  With(obj::obj_player, [&] {
    if (count >= static_cast<int>(kMostEntries) || Self(v::my_id) == in.sender) return;
    const double rounds = Self(v::weapon_available_rounds)[weapon::kCrossbow].Real();
    const from_host::CrossbowRounds::Entry entry{
        .computer = Whole(Self(v::my_id)),
        .rounds = Whole(std::clamp(std::floor(rounds), 0.0, static_cast<double>(kMostCrossbowRounds)))};
    if (AppendPart(buffer, entry)) ++count;
  });
  PatchPart(buffer, kHostHeaderSize, from_host::CrossbowRounds::Count{.count = count});
  udp_send({Self(v::iudp), in.ip, in.port, buffer});
  Call(bi::buffer_delete, buffer);
}

// Everybody learns the newcomer's team; it learns both team scores.
void SendTeam(const Value& client) {
  const Value team = Get_Team_From_Comp_Name({client});
  Self(v::plteam) = team;
  net::ReliableToAll(from_host::PlayerTeam{.computer = Whole(client), .team = Whole(team)});
  Add_Info_Text_Team({Get_Client_Player_Name_From_Name({client}), team, client});
  net::PlainToClient(client, from_host::TeamScores{.green = Whole(Get_Team_Score_From_Team({0})),
                                                   .red = Whole(Get_Team_Score_From_Team({1}))});
}

// Every mine on the map, one reliable 117 each.
void SendMines(const Value& client) {
  Self(v::comp_name_mine) = client;
  if (!InstanceExists(obj::obj_mines)) return;
  const Value owners = Target(obj::obj_mines, v::mine_comp_name).Get();
  if (!IsSet(Call(bi::ds_exists, owners, 2))) return;
  const Value ids = Target(obj::obj_mines, v::mine_unique_id).Get();
  const Value xs = Target(obj::obj_mines, v::mine_x).Get();
  const Value ys = Target(obj::obj_mines, v::mine_y).Get();
  const int32_t mines = ListSize(owners).Int();
  for (int32_t i = 0; i < mines; ++i) {
    Call(bi::show_debug_message, Value("sent ") + Call(bi::string, i + 1) + Value(" mine."));
    net::ReliableToClient(client, from_host::MineCreate{.owner = Whole(ListGet(owners, i)),
                                                        .id = Whole(ListGet(ids, i)),
                                                        .x = Whole(Call(bi::round, ListGet(xs, i))),
                                                        .y = Whole(Call(bi::round, ListGet(ys, i)))});
  }
}

void Arrived(const Incoming& in) {
  const Value client = in.sender;
  Reset_Arrived_In_Lobby_From_Comp_Name({client});
  Set_Client_Respond({client});
  Add_Info_Text_In_Map({client});
  net::ReliableToAll(from_host::EnteredMap{.computer = Whole(client)});
  const Value own = Self(v::local_player);
  if (own.IsNumber() && InstanceExists(own) && IsSet(Target(own, v::weapon_unlimited).Get()[1])) {
    net::ReliableToAll(from_host::CheatApplied{.mode = 1});
  }
  Send_All_Player_Positions_To_Client({client});
  if (InstanceExists(obj::obj_init_level) && game_type::IsTeam(Target(obj::obj_init_level, v::game_type).Get())) {
    SendTeam(client);
  }
  SendDropsInMap(in);
  SendCrossbowRounds(in);
  SendMines(client);
}

// The phase of the match a catch-up describes: the match state's instance
// (one per map room) and the phase that runs in it.
std::string PhaseKey(const Value& client) {
  std::string key = client.Text();
  if (!InstanceExists(obj::obj_game_state)) return key + "/none";
  Value state;
  With(obj::obj_game_state, [&] {
    if (state.IsUndefined()) state = Builtin(bv::id);
  });
  auto set = [](v::Instance flag) { return IsSet(Target(obj::obj_game_state, flag).Get()); };
  const int phase = set(v::startup_routine)    ? 0
                    : set(v::doing_scoreboard) ? 3
                    : set(v::doing_gameplay)   ? 2
                    : set(v::doing_warmup)     ? 1
                                               : 0;
  return key + "/" + state.Text() + "/" + std::to_string(phase);
}

// Whether the client has not yet been told where the match stands in the
// phase that runs now; the set of catch-ups given is bounded, forgotten
// whole when full (a client then gets one catch-up more).
bool FirstCatchUpOfPhase(const Value& client) {
  constexpr size_t kMostCatchUps = 4096;
  if (level.caughtUp.size() >= kMostCatchUps) level.caughtUp.clear();
  return level.caughtUp.insert(PhaseKey(client)).second;
}

}  // namespace

// The arrival is announced once per client and map room, and where the
// match stands is told once per client and phase: a client that says again
// that it is in the game (its confirmation was lost, or it floods) gets
// nothing more until the next phase, as the phase and the props it was told
// are reliable and the host resends them until confirmed.
void ClientInGame(const Incoming& in, const from_client::InGame& m) {
  const Value inGame = m.inGame;
  Call(bi::show_debug_message, Value("did client say they are in game? ") + Call(bi::string, inGame));
  const bool arrives = IsSet(inGame) && !IsSet(Get_Arrived_In_Game_From_Comp_Name({in.sender}));
  const bool firstOfPhase = FirstCatchUpOfPhase(in.sender);
  if (arrives) Arrived(in);
  if (arrives || firstOfPhase) CatchUp(in);
}

}  // namespace game::host
