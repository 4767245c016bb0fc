// The mine table of obj_mines: making rows (agreed between host and clients
// through message 117), removing them, counting a player's mines and
// queueing points for the trigger test.
#include "game/combat/emitters.h"
#include "game/common/numeric.h"
#include "game/common/resources.h"
#include "game/common/rule_log.h"
#include "game/mines/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"

namespace game {

namespace {

using combat::SetUpEmitterSound;

constexpr double kMinesAllowed = 2;

// The row's lists before its emitter, in the order rows are filled and emptied.
constexpr v::Instance kMineColumns[] = {v::mine_comp_name, v::mine_x,       v::mine_y,
                                        v::mine_speed,     v::mine_color,   v::mine_color_time,
                                        v::mine_static,    v::mine_created, v::mine_unique_id};

void AddMineRow(const Value& owner, const Value& x, const Value& y, const Value& id) {
  With(obj::obj_mines, [&] {
    if (Call(bi::ds_list_find_index, Self(v::mine_unique_id), id) >= 0) return;
    const Value now = CurrentTime();
    const Value values[] = {owner, x, y, 1, 0, now, 0, now, id};
    static_assert(std::size(values) == std::size(kMineColumns));
    for (size_t i = 0; i < std::size(values); ++i) Call(bi::ds_list_add, Self(kMineColumns[i]), values[i]);
    Call(bi::ds_list_add, Self(v::mine_audio), Call(bi::audio_emitter_create));
    const Value last = Call(bi::ds_list_size, Self(v::mine_audio)).Real() - 1;
    SetUpEmitterSound(Call(bi::ds_list_find_value, Self(v::mine_audio), last));
    Call(bi::ds_list_add, Self(v::mine_ring), 1);
  });
}

}  // namespace

// (x, y, owner, mine id, request): the host makes the mine and tells every
// client; a client's own request goes to the host, which answers with 117.
GAME_SCRIPT(Mine_Create) {
  const Value x = Call(bi::round, args[0]);
  const Value y = Call(bi::round, args[1]);
  const Value owner = args[2], id = args[3], request = args[4];
  if (IsSet(Global(g::iamserver))) {
    net::ReliableToAll(net::from_host::MineCreate{
        .owner = net::Whole(owner), .id = net::Whole(id), .x = net::Whole(x), .y = net::Whole(y)});
  } else if (IsSet(request)) {
    net::ReliableToHost(net::from_client::MineCreate{.x = net::Whole(x), .y = net::Whole(y)});
    return {};
  }
  AddMineRow(owner, x, y, id);
  RuleLog("mine " + RuleNumber(id) + " of player " + RuleNumber(owner) + " laid at " + RuleNumber(x) + " " +
          RuleNumber(y));
  return {};
}

// (mine id): removes the mine; the caller keeps where it was and whose.
GAME_SCRIPT(Mine_Destroy) {
  const Value id = args[0];
  CInstance* caller = SelfInstance();
  Of(caller, v::_m_x) = -1;
  Of(caller, v::_m_y) = -1;
  Of(caller, v::gget_mine_id) = id;
  Of(caller, v::gget_mine_name) = -1;
  With(obj::obj_mines, [&] {
    const Value p = Call(bi::ds_list_find_index, Self(v::mine_unique_id), id);
    if (!(p >= 0)) return;
    Of(caller, v::_m_x) = Call(bi::ds_list_find_value, Self(v::mine_x), p);
    Of(caller, v::_m_y) = Call(bi::ds_list_find_value, Self(v::mine_y), p);
    Of(caller, v::gget_mine_name) = Call(bi::ds_list_find_value, Self(v::mine_comp_name), p);
    for (v::Instance list : kMineColumns) Call(bi::ds_list_delete, Self(list), p);
    Call(bi::audio_emitter_free, Call(bi::ds_list_find_value, Self(v::mine_audio), p));
    Call(bi::ds_list_delete, Self(v::mine_audio), p);
    Call(bi::ds_list_delete, Self(v::mine_ring), p);
  });
  if (Of(caller, v::gget_mine_name) == Global(g::computer_name)) {
    Mines_Display_Adjust({Mine_Count({Global(g::computer_name)})});
  }
  return {};
}

// (computer number): how many mines that player has laid.
GAME_SCRIPT(Mine_Count) {
  const double owner = args[0].Real();
  CInstance* caller = SelfInstance();
  Of(caller, v::ret_mines) = 0;
  With(obj::obj_mines, [&] {
    const int32_t n = Call(bi::ds_list_size, Self(v::mine_comp_name)).Int();
    for (int32_t i = 0; i < n; ++i) {
      if (TolEqual(Call(bi::ds_list_find_value, Self(v::mine_comp_name), i).Real(), owner)) {
        Of(caller, v::ret_mines) = Of(caller, v::ret_mines).Real() + 1;
      }
    }
  });
  return Of(caller, v::ret_mines);
}

// (own mine count): the radar shows how many more mines may be laid.
GAME_SCRIPT(Mines_Display_Adjust) {
  if (InstanceExists(obj::obj_radar)) Target(obj::obj_radar, v::mine_display) = kMinesAllowed - args[0].Real();
  return {};
}

// (x, y, own explosion): a point for the mines' trigger test.
GAME_SCRIPT(Mine_Queue_Possible_Collision) {
  const Value x = args[0], y = args[1], own = args[2];
  With(obj::obj_mines, [&] {
    Call(bi::ds_list_add, Self(v::queue_x), x);
    Call(bi::ds_list_add, Self(v::queue_y), y);
    Call(bi::ds_list_add, Self(v::queue_tested), 0);
    Call(bi::ds_list_add, Self(v::queue_own_explosion), own);
  });
  return {};
}

}  // namespace game
