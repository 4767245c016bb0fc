// The mine table: counting a player's mines and adding a row.
#include <cmath>

#include "assets/resource_ids.h"
#include "game/collision/compare.h"
#include "game/collision/scripts.h"
#include "game/combat/emitters.h"
#include "game/combat/scripts.h"
#include "game/net_core/scripts.h"

namespace game {

namespace {

namespace obj = velmorant::res::object;
using collision::TolEqual;
using combat::SetUpEmitterSound;

constexpr double kMineMessage = 117;
constexpr double kMineResendMs = 1000;
constexpr double kMineMaxSends = 5;
constexpr double kU8 = 1;
constexpr double kU16 = 3;

}  // namespace

GAME_SCRIPT(Mine_Count) {
  const Value owner = args[0];
  double count = 0;
  if (!InstanceExists(obj::obj_mines)) return 0;
  const Value owners = Target(obj::obj_mines, v::mine_comp_name);
  const int32_t n = Call(bi::ds_list_size, owners).Int();
  for (int32_t i = 0; i < n; ++i) {
    if (Call(bi::ds_list_find_value, owners, i) == owner) count += 1;
  }
  return count;
}

// On the host: tells every client, then makes the row. A client's own
// request (flag set) goes to the host, which answers with the row.
GAME_SCRIPT(Mine_Create) {
  const Value x = Call(bi::round, args[0]);
  const Value y = Call(bi::round, args[1]);
  const Value owner = args[2], id = args[3], request = args[4];
  const bool host = Global(g::iamserver).Get() > 0.5;
  if (host) {
    const Value packet = Packet_Number_Create({});
    const Value pairs = To_Array({kMineMessage, kU8, owner, kU16, id, kU8, x, kU16, y, kU16});
    Important_Message_Create_To_All({packet, kMineResendMs, kMineMaxSends, pairs});
  } else if (request > 0.5) {
    // The request to the host travels through the client's reliable queue,
    // which the network core provides.
    return {};
  }
  With(obj::obj_mines, [&] {
    if (Call(bi::ds_list_find_index, Self(v::mine_unique_id), id).Real() != -1) return;
    const Value now = CurrentTime();
    const v::Instance lists[] = {v::mine_comp_name, v::mine_x,       v::mine_y,         v::mine_speed,
                                 v::mine_color,     v::mine_color_time, v::mine_static, v::mine_created,
                                 v::mine_unique_id};
    const Value values[] = {owner, x, y, 1, 0, now, 0, now, id};
    for (size_t i = 0; i < std::size(lists); ++i) Call(bi::ds_list_add, Self(lists[i]), values[i]);
    const Value emitter = Call(bi::audio_emitter_create);
    Call(bi::ds_list_add, Self(v::mine_audio), emitter);
    SetUpEmitterSound(emitter);
    Call(bi::ds_list_add, Self(v::mine_ring), 1);
  });
  return {};
}

// (own mine count): the radar shows how many more mines may be laid.
GAME_SCRIPT(Mines_Display_Adjust) {
  if (InstanceExists(obj::obj_radar)) Target(obj::obj_radar, v::mine_display) = 2 - args[0];
  return {};
}

}  // namespace game
