// A client reports that it has loaded the map room (54). On its arrival the
// host sends it what is lying or falling in the map that it cannot know yet:
// every supply parachute and parcel (106) and the crossbow rounds of the
// other players (149).
#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/resource_ids.h"
#include "game/client_messages/scripts.h"
#include "game/host_messages/host.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"

namespace game::host {

namespace {

namespace obj = velmorant::res::object;
using namespace net;

constexpr int kCrossbow = 4;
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
                         std::ceil(Builtin(bv::y).Real()), whole,
                         std::min(99.0, std::round((speed - whole) * 100))});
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
    Standard_Header_Local({in.sender, Id(Msg::kGifts), buffer});
    Write(buffer, kU8, static_cast<int>(end - first));
    for (size_t i = first; i < end; ++i) {
      const Drop& d = drops[i];
      Write(buffer, kBool, d.parcel ? 1 : 0);
      Write(buffer, kU8, d.spawnId);
      Write(buffer, kU8, d.item);
      Write(buffer, kU16, d.x);
      Write(buffer, kU16, d.y);
      if (!d.parcel) {
        Write(buffer, kU8, d.whole);
        Write(buffer, kU8, d.hundredths);
      }
    }
    udp_send({Self(v::iudp), in.ip, in.port, buffer});
    Call(bi::buffer_delete, buffer);
  }
}

// The weapon-4 rounds of every other player, 0 to 5; sent also when there
// is nobody else.
void SendCrossbowRounds(const Incoming& in) {
  Value buffer = Call(bi::buffer_create, 64, kBufferGrow, 1);
  Standard_Header_Local({in.sender, Id(Msg::kCrossbowRounds), buffer});
  Write(buffer, kU8, 0);
  int count = 0;
  With(obj::obj_player, [&] {
    if (count >= static_cast<int>(kMostEntries) || Self(v::my_id) == in.sender) return;
    const double rounds = Self(v::weapon_available_rounds)[kCrossbow].Real();
    Write(buffer, kU16, Self(v::my_id));
    Write(buffer, kU8, std::clamp(std::floor(rounds), 0.0, static_cast<double>(kMostCrossbowRounds)));
    ++count;
  });
  Call(bi::buffer_poke, buffer, kCountOffset, kU8, count);
  udp_send({Self(v::iudp), in.ip, in.port, buffer});
  Call(bi::buffer_delete, buffer);
}

}  // namespace

void ClientInGame(const Incoming& in) {
  const Value inGame = in.f[0];
  Call(bi::show_debug_message, Value("did client say they are in game? ") + Call(bi::string, inGame));
  if (!inGame) return;
  // The client counts as arrived for the match phases' start.
  Set_Client_Respond({in.sender});
  SendDropsInMap(in);
  SendCrossbowRounds(in);
}

}  // namespace game::host
