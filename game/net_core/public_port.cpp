// The public-port probe: every 30 s (5 s while punch-through requests come
// in) ten probe datagrams to the master server's UDP endpoint on consecutive
// Steps, then a request for what it saw: this copy's row id there and the
// public port its datagrams left with.
#include <cmath>

#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

namespace {

constexpr double kProbePeriodMs = 30000;
constexpr int kProbesPerBurst = 10;

}  // namespace

namespace net {

void SendClusterDatagram() {
  Value buffer = Global(g::buffer);
  Seek(buffer);
  Write(buffer, kString,
        "******" + Global(g::computer_name).Get().Text() + "," + Global(g::local_ip).Get().Text() + "," +
            Global(g::client_port).Get().Text());
  udp_send({Global(g::udp_socket), Global(g::web_master_ip), Global(g::web_master_port), buffer});
}

}  // namespace net

GAME_SCRIPT(Cluster_Send_Create) {
  Self(v::cluster_check_reply) = -1;
  Self(v::cluster_send_time_max) = kProbePeriodMs;
  Self(v::cluster_send_count) = CurrentTime() + kProbePeriodMs;
  Self(v::cluster_on) = 0;
  Self(v::cluster_max) = kProbesPerBurst;
  return {};
}

GAME_SCRIPT(Cluster_Send) {
  if (!(CurrentTime() > Self(v::cluster_send_count).Real())) return {};
  if (Self(v::cluster_on).Get() < Self(v::cluster_max).Get()) {
    SendClusterDatagram();
    Self(v::cluster_on) = Self(v::cluster_on).Get() + 1;
  } else {
    Cluster_Send_Create({});
    Self(v::cluster_check_reply) = PageRequest(g::web_check_cluster_reply, {{"?client_id=", Global(g::computer_name)}});
  }
  return {};
}

// (seconds): a new probe period; the pending deadline moves with it.
GAME_SCRIPT(Cluster_Send_Time_Adjust) {
  double period = args[0].Real() * 1000;
  double old = Self(v::cluster_send_time_max).Real();
  if (std::fabs(period - old) > kTolerance) {
    Self(v::cluster_send_count) = Self(v::cluster_send_count).Real() - old + period;
    Self(v::cluster_send_time_max) = period;
  }
  return {};
}

// The answer "row id,x,public port,y": the row id a number and the public
// port a whole number 1-65535, else nothing changes.
GAME_SCRIPT(Cluster_Receive) {
  if (AsyncEntry("id") != Self(v::cluster_check_reply)) return {};
  Self(v::http_handled) = 1;
  Value status = AsyncEntry("status");
  if (!status.IsNumber() || !Same(status, 0)) return {};
  Value text = HTTP_Clean_Reply_Beginning({AsyncEntry("result").Text()});
  if (text.Text().empty()) return {};
  if (!Same(Call(bi::string_count, ",", text), 3)) return {};
  Value fields = Explode({text, ","});
  Self(v::explode) = fields;
  if (!fields.IsArray() || fields.Length() < 3) return {};
  if (!IsSet(Is_Numeric({fields[0]})) || !IsWholeNumberIn(fields[2].Text(), 1, 65535)) return {};
  Global(g::db_pos) = Call(bi::real, fields[0]);
  Global(g::public_port) = Call(bi::real, fields[2]);
  return {};
}

// (computer number, server address, server port)
GAME_SCRIPT(Client_Update_Server_Port) {
  Self(v::client_update_server_port) = PageRequest(
      g::web_update_server_port, {{"?comp_name=", args[0]}, {"&server_ip=", args[1]}, {"&server_port=", args[2]}});
  return {};
}

// (computer number, server address, server port)
GAME_SCRIPT(Server_Update_Client_Port) {
  Self(v::server_update_client_port) = PageRequest(
      g::web_update_client_port, {{"?comp_name=", args[0]}, {"&server_ip=", args[1]}, {"&server_port=", args[2]}});
  return {};
}

// (message id, client port, client name, server address, server port): the
// request id.
GAME_SCRIPT(Web_Send_UDP) {
  return PageRequest(g::web_udp_send, {{"?msg_id=", args[0]},
                                       {"&cl_port=", args[1]},
                                       {"&cl_name=", args[2]},
                                       {"&sv_ip=", args[3]},
                                       {"&sv_port=", args[4]}});
}

}  // namespace game
