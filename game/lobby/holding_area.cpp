// obj_holding_area: a joining client's waiting screen between the host's
// acceptance and the lobby (or the running match). It asks the host for the
// set-up and the player list, repeats the requests every four seconds, gives
// up after five attempts, and opens the connection-end dialogs.
#include <string>

#include "game/client_messages/scripts.h"
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/lobby/lobby.h"
#include "game/lobby/scripts.h"
#include "game/match/scripts.h"
#include "game/net_core/message_types.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/taunts/scripts.h"
#include "game/ui/scripts.h"
#include "game/player_registry/scripts.h"
#include "game/net_core/net_core.h"

namespace game {

using namespace lobby;

namespace {

constexpr double kVeil = 0.7;

// Step returns early once one of these five is set, so no further request goes out and no
// hand-over happens; the Draw event then shows the ending.
bool Ended() {
  for (v::Instance flag : {v::host_left, v::banned, v::kicked, v::map_unavailable, v::failed}) {
    if (IsSet(Self(flag))) return true;
  }
  return false;
}

// Announces this client with its three taunt slots, an exists flag and a title for each. Step
// repeats it while got_client_list is unset, so it doubles as the request for the player list.
void SendTaunts() {
  net::PlainToHost(net::from_client::HoldingAnnouncement{.host = net::Whole(Global(g::host_comp_name)),
                                                         .taunt1 = net::Flag(Taunt_Get_Exists({1})),
                                                         .taunt2 = net::Flag(Taunt_Get_Exists({2})),
                                                         .taunt3 = net::Flag(Taunt_Get_Exists({3})),
                                                         .title1 = net::TextOf(Taunt_Get_Title({1})),
                                                         .title2 = net::TextOf(Taunt_Get_Title({2})),
                                                         .title3 = net::TextOf(Taunt_Get_Title({3}))});
}

void AskForSetup() {
  net::PlainToHost(net::from_client::SetupRequest::Addressed{.host = net::Whole(Global(g::host_comp_name))});
}

// Leaves by one of two ways: a game_goto of 1 goes straight to the room of the running match, and
// other values, including the initial -1, go to the lobby. Step calls this only once the set-up
// and the client list are in.
void HandOver() {
  Self(v::kill) = 1;
  Global(g::recognised) = 1;
  SaveMatchSetup();
  if (!(Self(v::game_goto) == 1)) {
    int32_t lobbyTarget = obj::obj_lobby;
    if (!InstanceExists(obj::obj_lobby)) lobbyTarget = InstanceCreate(0, 0, obj::obj_lobby);
    Lobby_Set_Vars({lobbyTarget, Self(v::game_name), Self(v::game_message), Self(v::game_type), Self(v::game_time),
                    Self(v::game_victories), Self(v::game_players), Self(v::game_maps), Self(v::game_pass),
                    Self(v::game_warmup), Self(v::game_friendly), Self(v::game_crazy), Self(v::game_rockets),
                    Self(v::game_weather)});
    Lobby_Add_Vars({lobbyTarget, Self(v::game_taunts), Self(v::game_taunt_num), Self(v::game_gore)});
    InstanceDestroy();
    return;
  }
  Call(bi::audio_stop_all);
  Self(v::goto_room) = Self(v::list_array_map)[Self(v::game_maps).Int()];
  Value room = Self(v::goto_room);
  InstanceDestroy();
  Call(bi::room_goto, room);
}

void ToServerList() {
  InstanceCreate(0, 0, obj::obj_serverlist);
  InstanceDestroy();
}

// The dialog of an ended join, opened once; after its CONTINUE the browser.
template <class Configure>
bool Dialog(bool condition, int32_t dialog, Configure&& configure) {
  if (!condition) return false;
  // kill is tested before the dialog's existence: CONTINUE sets kill and destroys the dialog, so
  // the other order would open a second one instead of returning to the server list.
  if (IsSet(Self(v::kill))) {
    ToServerList();
  } else if (!InstanceExists(dialog)) {
    int32_t id = InstanceCreate(0, 0, dialog);
    Target(id, v::parent) = Builtin(bv::id);
    // Runs after the dialog's Create event, so the value set here replaces a default such as "not
    // available"; the dialog reads it in its Draw event.
    configure(id);
  }
  return true;
}

// Failure takes precedence over the missing set-up, and that over the client count. With two
// registered computers, four announced and the third attempt running, the text reads "Waiting for
// client list: Got 2 of 4" and "attempt 3 / 5"; a server_list of -1 means no number announced yet
// and is shown as 0.
std::string StatusText() {
  std::string text;
  if (IsSet(Self(v::failed))) {
    text = "Failed to connect.";
  } else if (!IsSet(Self(v::got_setup))) {
    text = "Waiting for game update..";
  } else {
    const Value announced = Self(v::server_list);
    text = "Waiting for client list: Got " + Call(bi::string, ListSize(Global(g::cl_comp_name))).Text() + " of " +
           (announced == -1 ? std::string("0") : Call(bi::string, announced).Text());
  }
  return text + "\r\rattempt " + Call(bi::string, Self(v::check_attempt)).Text() + " / " +
         Call(bi::string, Self(v::check_attempt_max)).Text();
}

}  // namespace

GAME_EVENT(obj_holding_area_Create_0) {
  Self(v::networking_on) = 0;
  Self(v::iserver) = Global(g::iamserver).Get();
  Self(v::iconnected) = Global(g::connected).Get();
  Self(v::iudp) = Global(g::udp_socket).Get();
  Self(v::icomputer) = Global(g::computer_name).Get();
  if (!IsSet(Self(v::iserver))) Self(v::ihost) = Global(g::host_comp_name).Get();
  for (v::Instance flag :
       {v::got_client_list, v::kicked, v::banned, v::map_unavailable, v::type_unavailable, v::host_left}) {
    Self(flag) = 0;
  }
  Self(v::map_unavailable_string) = "";
  Self(v::type_unavailable_string) = "";
  Button_Graphic_Setup2({});
  Lobby_Game_Join_Informed_Init({});
  Self(v::kill) = 0;
  Self(v::game_updated) = 0;
  Game_Arrays({});
  Client_Lists({});
  Global(g::send_beat) = 15;
  Global(g::check_time) = CurrentTime();
  Global(g::recognised) = 0;
  Self(v::recheck_time_max) = 4000;
  Self(v::recheck_time) = 0;
  Self(v::got_setup) = 0;
  Self(v::got_num_clients) = 0;
  Self(v::server_list) = -1;
  Self(v::check_attempt) = 0;
  Self(v::check_attempt_max) = 5;
  Self(v::failed) = 0;
  Self(v::game_goto) = -1;
}

GAME_EVENT(obj_holding_area_Step_0) {
  // Messages are ignored until the first Step, as the networking event returns while networking_on
  // is 0.
  Self(v::networking_on) = 1;
  if (Ended()) return;
  if (!IsSet(Self(v::got_setup)) || !IsSet(Self(v::got_client_list))) {
    // recheck_time starts at 0, so once the clock is past 4000 the first request goes out at the
    // first Step; one sent at 9000 is repeated only after 13000.
    if (!(Value(CurrentTime()) > Self(v::recheck_time) + Self(v::recheck_time_max))) return;
    Self(v::recheck_time) = CurrentTime();
    if (Self(v::check_attempt) < Self(v::check_attempt_max)) {
      Self(v::check_attempt) = Self(v::check_attempt).Real() + 1;
      if (!IsSet(Self(v::got_client_list))) SendTaunts();
      if (!IsSet(Self(v::got_setup))) AskForSetup();
    } else {
      // Reached one full wait after the fifth request: with requests at about 0, 4, 8, 12 and 16
      // seconds the join fails at about 20, so the last one also gets its time for an answer.
      Self(v::failed) = 1;
    }
    return;
  }
  // The hand-over needs at least two registered computers as well as game_updated; until both
  // hold, Step checks again.
  if (ListSize(Global(g::cl_comp_name)) > 1 && IsSet(Self(v::game_updated))) HandOver();
}

// The asynchronous networking event. Once one of the flags below is set, incoming messages are no
// longer handled, so a late one cannot change the state of a join that is already over.
GAME_EVENT(obj_holding_area_Other_68) {
  if (!IsSet(Self(v::networking_on))) return;
  for (v::Instance flag : {v::failed, v::map_unavailable, v::kicked, v::host_left, v::banned, v::kill}) {
    if (IsSet(Self(flag))) return;
  }
  Client_Messages({});
}

GAME_EVENT(obj_holding_area_Draw_0) {
  Call(bi::draw_background_stretched, bg::bg_menu, Builtin(bv::view_xview), Builtin(bv::view_yview),
       Builtin(bv::view_wview), Builtin(bv::view_hview));
  Call(bi::draw_set_colour, kBlack);
  Call(bi::draw_set_alpha, kVeil);
  Call(bi::draw_rectangle, Builtin(bv::view_xview), Builtin(bv::view_yview), Builtin(bv::view_wview),
       Builtin(bv::view_hview), 0);
  Call(bi::draw_set_alpha, 1);
  auto none = [](int32_t) {};
  // The endings are tried in a fixed order and the first one set ends the event, so the status box
  // below is drawn only when none of them is set.
  if (Dialog(IsSet(Self(v::host_left)), obj::obj_host_left, none)) return;
  if (Dialog(IsSet(Self(v::banned)), obj::obj_banned, none)) return;
  // kicked carries the reason as well as the fact: the dialog words 1 as a timeout, 2 as a kick by
  // the host and other values as no reason given.
  if (Dialog(IsSet(Self(v::kicked)), obj::obj_kicked,
             [](int32_t id) { Target(id, v::reason) = Self(v::kicked).Get(); })) {
    return;
  }
  if (Dialog(IsSet(Self(v::map_unavailable)), obj::obj_map_unavailable,
             [](int32_t id) { Target(id, v::map_string) = Self(v::map_unavailable_string).Get(); })) {
    return;
  }
  if (Dialog(IsSet(Self(v::type_unavailable)), obj::obj_type_unavailable,
             [](int32_t id) { Target(id, v::type_string) = Self(v::type_unavailable_string).Get(); })) {
    return;
  }
  const double x = BuiltinAt(bv::view_wview, 0).Real() / 2 - Call(bi::sprite_get_width, spr::spr_gift_tag).Real() / 2;
  const double y = BuiltinAt(bv::view_hview, 0).Real() / 2 - Call(bi::sprite_get_height, spr::spr_gift_tag).Real() / 2;
  if (Inform_User({x, y, "Connection status.", StatusText(), IsSet(Self(v::failed)) ? 1 : 0, 0, 0}) == kContinue) {
    ToServerList();
  }
}

GAME_EVENT(obj_holding_area_Destroy_0) {
  // An instance placed without its Create event holds nothing to release.
  if (Self(v::check_attempt_max).Get().IsUndefined()) return;
  // Releases what Create set up with Lobby_Game_Join_Informed_Init, Game_Arrays and
  // Button_Graphic_Setup2, whichever way the screen closes.
  Lobby_Game_Join_Informed_Destroy({});
  Game_Arrays_Kill({});
  Button_Graphic_Destroy2({});
}

GAME_EVENT(obj_holding_area_Other_3) { Game_End({}); }

}  // namespace game
