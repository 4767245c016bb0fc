// The server browser's table of found hosts (sixteen parallel lists), the
// ping sent to every listed host every 4000 ms, and the direct probe.
#include "game/common/lists.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"

namespace game {

using namespace net;

namespace {

constexpr v::Instance kServerLists[] = {v::list_ip,         v::list_name,     v::list_name_list, v::list_name_col,
                                        v::list_name_space, v::list_type,     v::list_type_name, v::list_play,
                                        v::list_max,        v::list_map_name, v::list_pass,      v::list_ping,
                                        v::list_selected,   v::list_port,     v::list_host_name, v::list_ping_time};

constexpr int kPingType = 1;
constexpr int kProbeType = 9;

}  // namespace

namespace net {

void RemoveServerRow(int32_t row) {
  if (row < 0 || row >= ListSize(Self(v::list_ip)).Int()) return;
  // The name's pieces are lists of their own.
  for (v::Instance pieces : {v::list_name_list, v::list_name_col, v::list_name_space}) {
    const Value list = ListGet(Self(pieces), row);
    if (list.IsNumber() && IsSet(Call(bi::ds_exists, list, 2))) Call(bi::ds_list_destroy, list);
  }
  for (v::Instance list : kServerLists) ListDelete(Self(list), row);
}

}  // namespace net

GAME_SCRIPT(Server_Lists) {
  MakeLists(kServerLists);
  return {};
}

GAME_SCRIPT(Server_Lists_Clear) {
  ClearLists(kServerLists);
  return {};
}

GAME_SCRIPT(Server_Lists_Destroy) {
  DestroyLists(kServerLists);
  return {};
}

GAME_SCRIPT(Ping_Servers_Setup) {
  Self(v::ping_servers_time_max) = 4000;
  Self(v::ping_servers_time) = CurrentTime();
  return {};
}

// Every listed host gets message 1 (u16 own number, u8 1, u16 host's number)
// once more than 4000 ms have passed since the last pass.
GAME_SCRIPT(Ping_Servers) {
  if (!(CurrentTime() > (Self(v::ping_servers_time).Get() + Self(v::ping_servers_time_max).Get()).Real())) return {};
  Self(v::ping_servers_time) = CurrentTime();
  Value buffer = Call(bi::buffer_create, 8, kBufferGrow, 1);
  Value ips = Self(v::list_ip);
  for (int32_t i = 0; i < ListSize(ips).Int(); ++i) {
    Seek(buffer);
    Write(buffer, kU16, Self(v::icomputer));
    Write(buffer, kU8, kPingType);
    Write(buffer, kU16, ListGet(Self(v::list_host_name), i));
    ListSet(Self(v::list_ping_time), i, CurrentTime());
    udp_send({Self(v::iudp), ListGet(ips, i), ListGet(Self(v::list_port), i), buffer});
  }
  Call(bi::buffer_delete, buffer);
  return {};
}

// (address, port): message 9 with this copy's own port.
GAME_SCRIPT(Web_Cast) {
  Standard_Client_Header({kProbeType});
  Write(Global(g::buffer), kU16, Global(g::client_port));
  udp_send({Global(g::udp_socket), args[0], args[1], Global(g::buffer)});
  return {};
}

}  // namespace game
