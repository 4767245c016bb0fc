// Registration with the master server: the keep-alive request every 2000 ms
// while hosting, the withdrawal, the older 15-second heartbeat, and the
// cleaning of the start of a page's reply.
//
// Page addresses are the base address and site folder (settings) followed by
// the page name and its query; numbers go in as text and text values are
// percent-encoded, so no value can change the address's structure.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"

namespace game {

using namespace net;

namespace {

std::string CleanStart(const std::string& text, std::string_view allowed) {
  size_t n = 0;
  while (n < text.size() && allowed.find(text[n]) == std::string_view::npos) ++n;
  return text.substr(n);
}

}  // namespace

GAME_SCRIPT(Server_Keep_Alive_Init) {
  Self(v::create_net_server) = -1;
  Self(v::create_server_time_max) = 2000;
  Self(v::create_server_time) = CurrentTime() + 1;
  Self(v::create_server) = 1;
  return {};
}

GAME_SCRIPT(Server_Keep_Alive) {
  if (CurrentTime() > (Self(v::create_server_time).Get() + Self(v::create_server_time_max).Get()).Real()) {
    Self(v::create_server) = 1;
  }
  if (IsSet(Self(v::create_server))) {
    Self(v::create_net_server) = PageRequest(g::web_create_server, {{"?db_id=", Global(g::db_pos)},
                                                                    {"&private_port=", Global(g::server_port)},
                                                                    {"&game_type=", Self(v::game_type)},
                                                                    {"&game_ver=", Global(g::game_version)}});
    Self(v::create_server_time) = CurrentTime();
    Self(v::create_server) = 0;
  }
  return {};
}

GAME_SCRIPT(Disable_Server) {
  PageRequest(g::web_disable_server, {{"?db_id=", Global(g::db_pos)}});
  return {};
}

GAME_SCRIPT(Master_Server_Setup_Beats) {
  Self(v::master_server_last_beat) = CurrentTime();
  Self(v::master_server_send_wait) = 15000;
  Self(v::send_server_beat) = -1;
  return {};
}

GAME_SCRIPT(Master_Server_Send_Beat) {
  if (CurrentTime() > (Self(v::master_server_last_beat).Get() + Self(v::master_server_send_wait).Get()).Real()) {
    Self(v::master_server_last_beat) = CurrentTime();
    Self(v::send_server_beat) = PageRequest(g::web_create_server, {{"?port=", Global(g::server_port)},
                                                                   {"&game_type=", Self(v::game_type)},
                                                                   {"&game_ver=", Global(g::game_version)}});
  }
  return {};
}

GAME_SCRIPT(Master_Server_Handle_Beats_HTTP) {
  if (IsSet(Self(v::kill))) return {};
  Value status = AsyncEntry("status");
  if (AsyncEntry("id") != Self(v::send_server_beat) || !status.IsNumber() || status.Real() < 0) return {};
  std::string reply = AsyncEntry("result").Text();
  Self(v::master_reply) = reply;
  if (reply != "0" && !reply.empty()) {
    Call(bi::show_message, reply);
    if (reply == "1") TellPlayer("Received heartbeat from master server (your server is still GLOBAL)");
  }
  return {};
}

// (text): the text without its leading run of characters outside
// 0-9 a-z A-Z . , |
GAME_SCRIPT(HTTP_Clean_Reply_Beginning) {
  return CleanStart(args[0].Text(), "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.,|");
}

// (text): the same with - ' ! $ also allowed.
GAME_SCRIPT(HTTP_Clean_Reply_Beginning2) {
  return CleanStart(args[0].Text(), "01234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.,|-'!$");
}

}  // namespace game
