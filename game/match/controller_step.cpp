// The map controller's life in the match: the per-frame pump (periodic
// network services, the leave flags, the reliable resend), the networking
// event that hands datagrams to the host's or the client's handler, the
// web replies, and the two ways out: the Destroy event (next map or leave
// the match) and the game end (tell the others, shut the network down).
#include "game/client_messages/scripts.h"
#include "game/common/resources.h"
#include "game/host_messages/scripts.h"
#include "game/match/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/taunts/scripts.h"
#include "game/ui/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {
namespace {

constexpr double kHostSilenceMs = 30000;

bool Truthy(v::Instance var) {
  const Value value = Self(var);
  return value.IsNumber() && value.Int() > 0;
}

bool Leaving() {
  return IsSet(Self(v::map_unavailable)) || IsSet(Self(v::host_left)) || IsSet(Self(v::map_change_init)) ||
         IsSet(Self(v::kicked)) || IsSet(Self(v::banned));
}

void PeriodicServices() {
  Remove_Clients({});
  HTTP_Send_Taunts({});
  HTTP_Get_Taunts({});
  HTTP_Send_Avatar({});
  HTTP_Get_Avatars({});
  Check_Taunts_Client_Side({});
  if (IsSet(Self(v::iserver))) {
    Hole_Punch_Server_Side({});
    Server_Keep_Alive({});
    Check_Heartbeats({});
    Ping_In_Game({});
    if (ListSize(Self(v::web_explore_db_id)) == 0) Cluster_Send_Time_Adjust({30});
    Cluster_Send({});
  } else if (Truthy(v::iconnected) && Truthy(v::irecognised) && !IsSet(Self(v::host_left))) {
    Send_Beat({});
  }
}

void ReliableResend() {
  if (Truthy(v::iserver)) {
    if (!IsSet(Self(v::kill)) && !IsSet(Self(v::map_change_init))) Important_Message_Resend({});
    return;
  }
  if (IsSet(Self(v::host_left)) || IsSet(Self(v::map_unavailable)) || IsSet(Self(v::map_change_init)) ||
      IsSet(Self(v::kill)) || IsSet(Self(v::kicked)) || IsSet(Self(v::banned))) {
    return;
  }
  if (Value(CurrentTime()) - (Self(v::last_server_contact) + kHostSilenceMs) > 0) {
    Self(v::host_left) = 1;
    Global(g::connected) = 0;
    Global(g::recognised) = 0;
  }
  Important_Message_Resend_Client_Side({});
}

}  // namespace

GAME_EVENT(obj_init_level_Step_0) {
  Self(v::networking_on) = 1;
  if (!Leaving()) {
    Control_Check({});
    if (!IsSet(Self(v::kill))) PeriodicServices();
    if (IsSet(Self(v::iserver))) HostStepPackets();
    LocalPlayerReport();
  }
  // The leave stage may destroy the controller; its variables stay readable
  // until the step ends, and the resend skips a controller that is going.
  LeaveStage();
  ReliableResend();
}

// Every network event of the frame while the match is live.
GAME_EVENT(obj_init_level_Other_68) {
  if (IsSet(Self(v::kill)) || !IsSet(Self(v::networking_on))) return;
  if (IsSet(Self(v::iserver))) {
    Server_Messages({});
    return;
  }
  if (IsSet(Self(v::host_left)) || IsSet(Self(v::map_unavailable)) || IsSet(Self(v::kicked)) || IsSet(Self(v::banned)))
    return;
  Client_Messages({});
}

GAME_EVENT(obj_init_level_Destroy_0) {
  Hole_Punch_Destroy({});
  Self(v::taunt_send_req) = 0;
  Self(v::taunt_send_success) = 0;
  Self(v::taunt_exists) = 0;
  Global(g::collision_array) = 0;
  Global(g::all_tile_ids) = 0;
  Important_Destroy({});
  Lobby_Game_Join_Informed_Destroy({});
  Call(bi::audio_stop_all);
  const bool change = IsSet(Self(v::map_change_init));
  if (change) Self(v::room_get_next) = Self(v::list_array_map)[Self(v::map_change_map).Int()];
  Game_Arrays_Kill({});
  if (IsSet(Global(g::iamserver))) {
    Call(bi::buffer_delete, Self(v::position_buff));
    Call(bi::buffer_delete, Self(v::fire_buff));
    Send_Pings_To_All_Kill({});
  }
  Self(v::contrl) = 0;
  Self(v::contrl_active) = 0;
  if (!change) {
    const bool toLobby = IsSet(Self(v::return_to_lobby));
    Target(InstanceCreate(0, 0, obj::obj_cleanup_ingame), v::return_to_lobby) = toLobby ? 1 : 0;
    if (!toLobby) Client_Lists_Destroy({});
    return;
  }
  // The registry and the socket go on into the next map; its instances do not.
  const Value instances = Global(g::cl_instance);
  for (int32_t i = 0; i < ListSize(instances).Int(); ++i) ListSet(instances, i, -1);
  Call(bi::room_goto, Self(v::room_get_next));
}

// The program ends while a map runs: the others are told this copy is going.
GAME_EVENT(obj_init_level_Other_3) {
  if (IsSet(Global(g::iamserver))) {
    net::PlainToAll(net::Outgoing<net::from_host::HostLeft::Open>{});
    Disable_Server({Global(g::db_pos)});
  } else {
    net::PlainToHost(net::from_client::ClientLeaving{});
  }
  Game_End({});
}

// A web reply: the master server's own (host), this copy's avatar upload,
// the download pumps' file checks and downloads, then the taunt uploads.
GAME_EVENT(obj_init_level_Other_62) {
  if (!IsSet(Self(v::networking_on)) || IsSet(Self(v::kill))) return;
  Self(v::http_handled) = 0;
  if (IsSet(Self(v::iserver))) {
    Cluster_Receive({});
    Server_Find_Clients_HTTP({});
    if (IsSet(Self(v::http_handled))) return;
  }
  const Value id = net::AsyncEntry("id");
  const Value status = net::AsyncEntry("status");
  const bool done = status.IsNumber() && status == 0;
  auto reply = [] { return HTTP_Clean_Reply_Beginning({Call(bi::string, net::AsyncEntry("result"))}); };
  auto log = [](const Value& line) { Call(bi::show_debug_message, line); };

  if (id == Self(v::avatar_send_req)) {
    if (done) {
      const Value text = reply();
      log(Value("AVATAR: server replied with ") + text);
      if (IsSet(Is_Numeric({text})) && Call(bi::real, text) == 1) Self(v::avatar_send_success) = 1;
    }
    return;
  }
  // The others' avatars and taunts: file checks and downloads.
  if (HttpDownloadsReply(id, status, net::AsyncEntry("result"))) return;
  const int32_t slots = Self(v::game_taunt_num).Int();
  for (int32_t j = 0; j <= slots && j < 3; ++j) {
    if (id != Self(v::taunt_send_req)[j]) continue;
    if (done) {
      const Value text = reply();
      log(Value("server replied with ") + text);
      if (IsSet(Is_Numeric({text}))) {
        const Value n = Call(bi::real, text);
        if (n >= 1 && n <= 3) Self(v::taunt_send_success).Set(n.Int() - 1, 1);
        log(Value("Taunt ") + Call(bi::string, n) + " successfully received!");
      }
    }
    return;
  }
}

}  // namespace game
