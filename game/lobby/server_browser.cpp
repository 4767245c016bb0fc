// The server browser obj_serverlist: its start-up state and UDP socket, its
// end, the periodic network work of its Step (LAN broadcasts, the public-port
// probe, the master server's list request, punch-through and pings) and its
// reading of the master server's answers.
//
// The master server's list answer comes over plain HTTP, so it is read as
// untrusted text: a record is taken only with a dotted IPv4 address, numeric
// id, computer number and ports, a public port range that fits below 65536,
// and while the punch-through table holds fewer than kMaxWaitingHosts hosts.
#include <algorithm>

#include "game/client_messages/scripts.h"
#include "game/common/resources.h"
#include "game/match/scripts.h"
#include "game/common/lists.h"
#include "game/hud/scripts.h"
#include "game/lobby/scripts.h"
#include "game/net_core/asked.h"
#include "game/net_core/level.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/ui/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

namespace {

constexpr int kUdpSocket = 1;
constexpr int kMaxClients = 64;
constexpr int kHighestPort = 65535;
constexpr int kPortMin = 27920;
constexpr int kPortMax = 27940;
constexpr double kWaitMs = 3000;
constexpr int kPunchPorts = 10;
constexpr int kMaxWaitingHosts = 16;
// Records of one list reply that are read at most.
constexpr int kMaxRecordsPerReply = 32;

enum Connection { kInternet = 0, kLan = 1 };

bool Busy() { return IsSet(Self(v::false_flag)) || IsSet(Self(v::kill)); }
bool ConnectionIs(Connection type) { return Same(Self(v::list_default).Get()[1], type); }
int32_t WaitingHosts() { return ListSize(Self(v::web_explore_db_id)).Int(); }

// The copy's UDP socket on the first free port from port_min upward, with
// the shared send buffer; a copy that has one keeps it.
void OpenSocket() {
  if (!(Global(g::udp_socket).Get() < 0)) return;
  Global(g::server_port) = Global(g::port_min).Get();
  Global(g::client_port) = Global(g::port_min).Get().Real() - 1;
  Global(g::buffer) = Call(bi::buffer_create, 32, kBufferGrow, 1);
  while (Global(g::udp_socket).Get() < 0 && Global(g::client_port).Get() < kHighestPort) {
    Global(g::client_port) = Global(g::client_port).Get().Real() + 1;
    Global(g::udp_socket) = Call(bi::network_create_server, kUdpSocket, Global(g::client_port), kMaxClients);
  }
}

void ResetJoinState() {
  Self(v::join_server) = 0;
  Self(v::join_server_time) = 0;
  Self(v::join_server_time_max) = 10000;
  Self(v::join_replied_full) = 0;
  Self(v::join_replied_banned) = 0;
  Self(v::join_replied_version) = 0;
  Self(v::join_server_version) = "";
  Self(v::join_replied_wrong_pass) = 0;
  Self(v::join_ip) = "";
  Self(v::join_pt) = "";
  Self(v::join_nm) = "";
  Self(v::join_hl) = 0;
  Self(v::request_join) = 0;
  Self(v::dont_have_map) = 0;
  Self(v::dont_have_map_string) = "";
  Self(v::dont_have_type) = 0;
  Self(v::dont_have_type_string) = "";
  Self(v::quit_to_menu) = 0;
}

void LanDiscovery() {
  if (!ConnectionIs(kLan) || !(Self(v::cast_times).Get() < Self(v::cast_times_max).Get())) return;
  Self(v::cast_count) = Self(v::cast_count).Get().Real() + 1;
  if (!(Self(v::cast_count).Get() > Self(v::cast_max).Get())) return;
  Self(v::cast_times) = Self(v::cast_times).Get().Real() + 1;
  Self(v::cast_count) = 0;
  for (Self(v::i) = Global(g::port_min).Get(); !(Self(v::i).Get() > Global(g::port_max).Get());
       Self(v::i) = Self(v::i).Get().Real() + 1) {
    Net_Cast({Self(v::i)});
  }
}

void ListRequest() {
  Cluster_Send({});
  if (!IsSet(Self(v::send_net_request))) return;
  Hole_Punch_Clear({});
  Self(v::send_net_request) = 0;
  Self(v::get_net_servers) = PageRequest(
      g::web_find_servers, {{"?cl_id=", Global(g::db_pos)}, {"&game_type=", Self(v::list_default).Get()[2]}});
}

std::string CleanedResult() { return HTTP_Clean_Reply_Beginning({Call(bi::string, AsyncEntry("result"))}).Text(); }

bool Answers(v::Instance request) { return Same(AsyncEntry("id"), Self(request)) && Same(AsyncEntry("status"), 0); }

void SendDirectProbe(const Value& ip, const Value& port) {
  net::PlainTo(Self(v::iudp), ip, Call(bi::real, port), net::from_client::ServerInfoProbe{});
  NoteAddressAsked(ip.Text(), Call(bi::real, port).Int(), Call(bi::real, port).Int(), CurrentTime());
}

void AddWaitingHost(const Value& fields) {
  ListAdd(Self(v::web_explore_db_id), Call(bi::real, fields[0]));
  ListAdd(Self(v::web_explore_ip), fields[1]);
  ListAdd(Self(v::web_explore_port), Call(bi::real, fields[2]));
  ListAdd(Self(v::web_explore_name), Call(bi::real, fields[3]));
  ListAdd(Self(v::web_explore_pr_ip), fields[4]);
  ListAdd(Self(v::web_explore_pr_pt), Call(bi::real, fields[5]));
  ListAdd(Self(v::web_explore_time_max), CurrentTime() + kWaitMs);
  ListAdd(Self(v::web_explore_first), 1);
  Cluster_Send_Time_Adjust({5});
}

// One host record "id,ip,port,computer,private ip,private port,".
void ReadHostRecord(const Value& record) {
  if (Call(bi::string_count, ",", record) < 6) return;
  Value fields = Explode({record, ","});
  Self(v::explode2) = fields;
  if (!fields.IsArray() || fields.Length() < 6) return;
  if (!Same(Call(bi::string_count, ".", fields[1]), 3) || !IsPeerAddress(fields[1].Text())) return;
  if (!IsSet(Is_Numeric({fields[0]})) || !IsWholeNumberIn(fields[3].Text(), 10000, 65535) ||
      !IsWholeNumberIn(fields[2].Text(), 1, kHighestPort - (kPunchPorts - 1)) ||
      !IsWholeNumberIn(fields[5].Text(), 1, kHighestPort)) {
    return;
  }
  const Value key = fields[1].Text() + ":" + fields[2].Text();
  if (ListFind(Self(v::successful_punches), key) > -1) {
    SendDirectProbe(fields[1], fields[2]);
  } else if (WaitingHosts() < kMaxWaitingHosts) {
    AddWaitingHost(fields);
  }
}

// "n|record|...|record|": the hosts the master server knows.
void ReadServerList() {
  const std::string text = CleanedResult();
  if (text.empty() || text == "0") return;
  if (Call(bi::string_count, "|", text) < 2) return;
  Value records = Explode({text, "|"});
  Self(v::explode) = records;
  if (!records.IsArray() || !IsSet(Is_Numeric({records[0]}))) return;
  const double n = Call(bi::real, records[0]).Real();
  if (!(n > 0) || !Same(Call(bi::array_length_1d, records), n + 1)) return;
  const int32_t read = std::min(static_cast<int32_t>(n), kMaxRecordsPerReply);
  for (int32_t i = 1; i <= read; ++i) ReadHostRecord(Self(v::explode).Get()[i]);
}

void ReadRefresh() {
  if (CleanedResult() != "1") return;
  Self(v::game_highlighted) = -1;
  Server_Lists_Clear({});
  Self(v::send_net_request) = 1;
}

void ReadPortUpdate() {
  const std::string text = CleanedResult();
  if (!text.empty()) Console_Add_Text({text});
}

}  // namespace

GAME_EVENT(obj_serverlist_Create_0) {
  // The browser's questions and limits start afresh: no session is open.
  ResetLevel();
  Self(v::successful_punches) = ListCreate();
  Self(v::networking_on) = 0;
  Window_Set_Position({});
  Cursor_Set_Candy({});
  Cluster_Send_Create({});
  Self(v::scrub_dragging) = 0;
  Self(v::scrub_window_y_offset) = 0;
  Self(v::scrub_y) = 0;
  Global(g::last_packet_number) = -1;
  Global(g::last_packet_time) = CurrentTime();
  Global(g::last_packet_timeout) = 3700;
  Self(v::hole_punch_text) = "";
  Self(v::refresh_stay_alive) = -1;
  Self(v::false_flag) = 1;
  Global(g::port_min) = kPortMin;
  Global(g::port_max) = kPortMax;
  Global(g::iamserver) = 0;
  Global(g::local_ip) = "";
  Game_Arrays({});
  Server_Lists({});
  Hole_Punch_Create({});
  Button_Graphic_Setup({4});
  Button_Graphic_Setup2({});
  Menu_Option_Setup({1});
  Global(g::host_comp_name) = -1;
  Global(g::connected) = 0;
  Self(v::game_highlighted) = -1;
  Self(v::kill) = 0;
  OpenSocket();
  Self(v::cast_max) = 20;
  Self(v::cast_count) = Self(v::cast_max).Get();
  Self(v::cast_times) = 0;
  Self(v::cast_times_max) = 3;
  Self(v::send_net_request) = 1;
  Self(v::get_net_servers) = -1;
  Self(v::client_update_server_port) = -1;
  InstanceCreate(0, 0, obj::obj_make_master_connection);
  ResetJoinState();
  if (!IsSet(Call(bi::audio_is_playing, snd::snd_theme_song)))
    Call(bi::audio_play_sound_on, Global(g::global_emitter_music), snd::snd_theme_song, 1, 1);
  Self(v::iserver) = Global(g::iamserver).Get();
  Self(v::iconnected) = Global(g::connected).Get();
  Self(v::iudp) = Global(g::udp_socket).Get();
  Self(v::icomputer) = Global(g::computer_name).Get();
  Self(v::ihost) = -1;
  Ping_Servers_Setup({});
  // No notice about a typed address yet (the Specify tab's own).
  Self(v::specify_notice) = "";
  Self(v::specify_notice_until) = 0;
}

GAME_EVENT(obj_serverlist_Destroy_0) {
  Hole_Punch_Destroy({});
  // CREATE frees the server list before the browser goes.
  if (Self(v::list_ip).Get().IsNumber()) Server_Lists_Destroy({});
  ListDestroy(Self(v::successful_punches));
  if (IsSet(Self(v::quit_to_menu))) InstanceCreate(0, 0, obj::obj_main_menu);
  if (InstanceExists(obj::obj_specify)) With(obj::obj_specify, [] { Call(bi::instance_destroy); });
  Game_Arrays_Kill({});
  Button_Graphic_Destroy({});
  Menu_Option_Destroy({});
  Button_Graphic_Destroy2({});
  Window_Get_Position({});
}

GAME_EVENT(obj_serverlist_Other_3) { Game_End({}); }

GAME_EVENT(obj_serverlist_Step_0) {
  Self(v::networking_on) = 1;
  if (!Busy()) {
    LanDiscovery();
    if (ConnectionIs(kInternet)) ListRequest();
    if (WaitingHosts() == 0) Cluster_Send_Time_Adjust({30});
  }
  if (IsSet(Self(v::kill))) return;
  Hole_Punch_Client_Side({});
  Ping_Servers({});
}

// Every datagram of the game socket goes to the client's handler once the
// first Step has run.
GAME_EVENT(obj_serverlist_Other_68) {
  if (!IsSet(Self(v::networking_on))) return;
  Client_Messages({});
}

GAME_EVENT(obj_serverlist_Other_62) {
  if (!IsSet(Self(v::networking_on)) || IsSet(Self(v::kill))) return;
  Cluster_Receive({});
  if (Answers(v::get_net_servers)) ReadServerList();
  if (Answers(v::refresh_stay_alive)) ReadRefresh();
  if (Answers(v::client_update_server_port)) ReadPortUpdate();
}

}  // namespace game
