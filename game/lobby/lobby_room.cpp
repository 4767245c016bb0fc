// obj_lobby: the one instance that holds a copy of the game in the lobby, on
// the host and on every client. Its Create sets up the lobby's state and the
// host's own registry row; its Step keeps the network machinery going and
// carries out the exit request in `kill`; its networking event hands every
// datagram to the host's or the client's message handler; its Draw shows the
// roster, the set-up, the addresses and the chat, and runs the chat entry,
// READY UP with the host's countdown, LEAVE and SETUP.
#include <cmath>
#include <string>

#include "game/client_messages/scripts.h"
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/common/setup_rows.h"
#include "game/host_messages/host.h"
#include "game/host_messages/scripts.h"
#include "game/hud/scripts.h"
#include "game/lobby/lobby.h"
#include "game/lobby/scripts.h"
#include "game/match/scripts.h"
#include "game/net_core/message_types.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/taunts/scripts.h"
#include "game/taunts/taunts.h"
#include "game/ui/scripts.h"
#include "game/player_registry/scripts.h"
#include "game/net_core/net_core.h"

namespace game {

using namespace lobby;

namespace {

// Measured on a client from last_server_contact; once exceeded, Step treats the host as gone.
constexpr double kHostSilenceMs = 30000;

// True from 1 upwards: 0, 0.5 and -1 all give false. net::Whole, used below for numbers put into
// messages, is another function.
bool Whole(const Value& flag) { return std::floor(flag.Real()) > 0; }
// Reads the instance's own copy of the role, so Create must fill iserver before its first call.
bool Host() { return IsSet(Self(v::iserver)); }

// ---- Create ----

void MakeChatLines() {
  Self(v::width_max) = 300;
  Self(v::height_max) = 150;
  // string_height measures in the current font, so the font must be set first. A line height of 15
  // would give 150 / 15 = 10 lines.
  Call(bi::draw_set_font, font::fnt_lobby_chat_display);
  Self(v::line_height) = Call(bi::string_height, "L");
  Self(v::max_lines) = std::floor(Self(v::height_max).Real() / Self(v::line_height).Real());
  Self(v::line) = 0;
  Self(v::default_col) = "^7";
  for (int32_t i = 0; i < Self(v::max_lines).Int(); ++i) {
    // A chat line is two lists with matching indexes, the text pieces and their colours. They are
    // created here up to max_lines and released in the Destroy event.
    Self(v::line_on).Set(i, ListCreate());
    Self(v::col).Set(i, ListCreate());
  }
}

void AddHostRow() {
  // The registry lists must exist before a row can be added. This path is for a lobby opened
  // afresh; a host back from a match keeps its registry.
  Client_Lists({});
  Global(g::check_beats) = 50;
  Global(g::ping_time) = 2;
  Global(g::check_ping) = CurrentTime();
  Add_Client_To_List({Global(g::computer_name), Global(g::local_ip) + Value("|") + Global(g::internet_ip),
                      Global(g::server_port), Global(g::player_name), 0, 0, 0, 0, 0, CurrentTime(), 0,
                      Global(g::player_color), Global(g::player_team)});
  Set_Arrived_In_Lobby_From_Comp_Name({Global(g::computer_name)});
}

// Puts the first entry of the map sequence into the saved set-up, so RestoreSavedSetup has to run
// afterwards to pick it up. Arrivals are cleared and the host marks itself as present again;
// came_from_game then lets Lobby_Retransmit keep calling the others.
void HostReturnsFromMatch() {
  Map_Get_Arrays({});
  int32_t first = Map_Get_Next({-1}).Int();
  Global(g::s_gtype) = Self(v::map_type_arr)[first];
  Global(g::s_gmaps) = Self(v::map_map_arr)[first];
  // The entry's values are already in the globals, so the arrays can be dropped; StartMatch
  // fetches them again when it needs them.
  for (v::Instance var : {v::map_active_arr, v::map_map_arr, v::map_type_arr}) Self(var) = 0;
  Arrived_In_Lobby_Clear_All({});
  Set_Arrived_In_Lobby_From_Comp_Name({Global(g::computer_name)});
  Self(v::taunt_possible_change) = 0;
  net::PlainToAll(net::Outgoing<net::from_host::LobbyRetransmit::Open>{});
  Self(v::came_from_game) = 1;
}

// The reverse of SaveMatchSetup: the globals written there are handed back to this instance by
// position. A new option has to be added in both places, and in the order the called script
// expects.
void RestoreSavedSetup() {
  Lobby_Set_Vars({Builtin(bv::id), Global(g::s_gname), Global(g::s_gmess), Global(g::s_gtype), Global(g::s_gtime),
                  Global(g::s_gvict), Global(g::s_gplay), Global(g::s_gmaps), Global(g::s_gpass), Global(g::s_gwarm),
                  Global(g::s_gfriendly), Global(g::s_gcrazy), Global(g::s_grockets), Global(g::s_gweather)});
  Lobby_Add_Vars({Builtin(bv::id), Global(g::s_gtaunts), Global(g::s_gtaunt_num), Global(g::s_ggore)});
}

void StartThemeSong() {
  Call(bi::audio_listener_position, Call(bi::audio_emitter_get_x, Global(g::global_emitter)),
       Call(bi::audio_emitter_get_y, Global(g::global_emitter)), 0);
  // A song that is already playing is left to run, so entering the lobby again does not lay a
  // second copy over it.
  if (!IsSet(Call(bi::audio_is_playing, snd::snd_theme_song))) {
    Call(bi::audio_play_sound_on, Global(g::global_emitter_music), snd::snd_theme_song, 1, 1);
  }
}

// Puts the registered computers back on the discovery list and sets their tries to 0. The list
// holds computer names and is checked for duplicates, while the tries go by registry row, so row
// 2's tries are entry 2.
void RestartTauntDiscovery() {
  Value names = Global(g::cl_comp_name), discover = Global(g::cl_taunts_discover), tries = Global(g::cl_taunt_tries);
  if (!names.IsNumber() || !discover.IsNumber() || !tries.IsNumber()) return;  // no registry yet
  for (int32_t i = 0; i < ListSize(names).Int(); ++i) {
    Value computer = ListGet(names, i);
    if (ListFind(discover, computer) < 0) ListAdd(discover, computer);
    ListSet(tries, i, 0);
  }
}

// ---- Step ----

template <class Make>
void OpenDialogOnce(int32_t dialog, Make&& configure) {
  // The calling flags stay set from Step to Step, so the existence check is what keeps a dialog
  // from being created again. Nothing opens once the lobby is on its way out.
  if (IsSet(Self(v::kill)) || InstanceExists(dialog)) return;
  int32_t id = InstanceCreate(0, 0, dialog);
  Target(id, v::parent) = Builtin(bv::id);
  configure(id);
}

// One dialog is chosen per Step, in this order of precedence: if the host has left and the player
// was also kicked, the departure is what is shown. The value of kicked is both the flag and the
// reason passed on.
void ConnectionEndDialogs() {
  if (IsSet(Self(v::host_left))) {
    OpenDialogOnce(obj::obj_host_left, [](int32_t) {});
  } else if (IsSet(Self(v::map_unavailable))) {
    OpenDialogOnce(obj::obj_map_unavailable,
                   [](int32_t id) { Target(id, v::map_string) = Self(v::map_unavailable_string).Get(); });
  } else if (IsSet(Self(v::kicked))) {
    OpenDialogOnce(obj::obj_kicked, [](int32_t id) { Target(id, v::reason) = Self(v::kicked).Get(); });
  } else if (IsSet(Self(v::banned))) {
    OpenDialogOnce(obj::obj_banned, [](int32_t) {});
  }
}

void HostMachinery() {
  Lobby_Retransmit({});
  Hole_Punch_Server_Side({});
  Server_Keep_Alive({});
  if (ListSize(Self(v::web_explore_db_id)) < 1) Cluster_Send_Time_Adjust({30});
  Cluster_Send({});
  Send_Pings_To_All({});
}

// Reached with kill at 2. The set-up is saved first, because the map rooms read it from the
// globals and this instance is destroyed at the end.
void StartMatch() {
  SaveMatchSetup();
  if (Host()) {
    Map_Get_Arrays({});
    // -1 asks for the entry before which nothing has been played, as in HostReturnsFromMatch, so
    // the match begins at the start of the sequence.
    Global(g::s_map_index) = Map_Get_Next({-1});
    for (v::Instance var : {v::map_active_arr, v::map_map_arr, v::map_type_arr}) Self(var) = 0;
  }
  Call(bi::audio_stop_all);
  // room_goto takes effect after the running event, so the destruction below is still carried out.
  Call(bi::room_goto, Self(v::list_array_map)[Self(v::game_maps).Int()]);
  InstanceDestroy();
}

// Puts the connection globals back to their unconnected values and releases the registry before
// the browser takes over. Clearing connected and recognised also keeps a later lobby from starting
// with the old host's state.
void LeaveToServerList() {
  Global(g::connected) = 0;
  Global(g::host_ip) = "";
  Global(g::host_port) = -1;
  Global(g::host_comp_name) = -1;
  Global(g::recognised) = 0;
  Client_Lists_Destroy({});
  InstanceCreate(0, 0, obj::obj_serverlist);
  InstanceDestroy();
}

// ---- Draw ----

bool Blocked() {
  // The form's flag is refreshed at the start of Draw, so a form opened by SETUP blocks the
  // widgets from the next frame on.
  for (v::Instance flag :
       {v::obj_create_game_exists, v::host_left, v::leaving, v::map_unavailable, v::kicked, v::banned}) {
    if (Whole(Self(flag))) return true;
  }
  return false;
}

Value RowList(g::Global lists, int32_t row) { return ListGet(Global(lists), row); }

// Rows that have not arrived are skipped, and pos_arrived counts the drawn ones so that no gap is
// left. If row 1 of three is missing, row 2 is drawn second, at 182 + 19 = 201.
void DrawPlayerList() {
  const double posx = 81, posy = 182;
  Self(v::posx) = posx;
  Self(v::posy) = posy;
  Call(bi::draw_set_colour, kWhite);
  const int32_t n = ListSize(Global(g::cl_comp_name)).Int();
  Self(v::pos_add) = 19;
  Self(v::pos_arrived) = 0;
  for (int32_t li = 0; li < n; ++li) {
    Self(v::li) = li;
    if (!IsSet(Get_Arrived_In_Lobby_From_Position({li}))) continue;
    const double y = posy + 19 * Self(v::pos_arrived).Real();
    Value ready = Get_Client_Ready_State({li});
    // A negative ready state has no picture of its own and is shown as frame 0.
    Call(bi::draw_sprite, spr::spr_ready, ready < 0 ? Value(0) : ready, posx - 33, y - 1);
    Call(bi::draw_set_font, font::fnt_player_list);
    Value names = RowList(g::cl_lobby_name, li), colours = RowList(g::cl_lobby_col, li),
          spaces = RowList(g::cl_lobby_space, li);
    double advance = 0;
    // A row whose name has not been split into pieces holds no list handle; it is drawn without a
    // name instead of being read as a list.
    const int32_t pieces = names.IsNumber() ? ListSize(names).Int() : 0;
    for (int32_t j = 0; j < pieces; ++j) {
      Value colour = ListGet(colours, j);
      // A colour of -1 stands for the default white.
      Call(bi::draw_set_colour, std::abs(colour.Real() + 1) <= kTolerance ? Value(kWhite) : colour);
      Call(bi::draw_text, posx + advance, y, ListGet(names, j));
      advance += ListGet(spaces, j).Real();
    }
    Call(bi::draw_set_font, font::fnt_player_list_bold);
    Call(bi::draw_set_colour, kWhite);
    Call(bi::draw_text, posx + 138, y, "ping: " + net::PingText(ListGet(Global(g::cl_ping), li)));
    Self(v::pos_arrived) = Self(v::pos_arrived).Real() + 1;
  }
}

// The instance variable holds an index into the option row, not the text itself; the lookup turns
// it into what the player reads.
Value Option(int row, v::Instance column) { return Self(v::setup_lists).At(row, Self(column).Int()); }

void DrawSettings() {
  Self(v::posx) = 342;
  Self(v::posy) = 250;
  Call(bi::draw_background, Self(v::list_array_map_image)[Self(v::game_maps).Int()], 785, 254);
  Call(bi::draw_set_colour, kWhite);
  Call(bi::draw_set_font, font::fnt_menu_subtext);
  Call(bi::draw_text, 342, 250, Option(setup_row::kMap, v::game_maps));
  Call(bi::draw_set_font, font::fnt_description_bold);
  Call(bi::draw_text, 342, 280, Option(setup_row::kGameType, v::game_type));
  Call(bi::draw_set_font, font::fnt_description_small_not_bold);
  Call(bi::draw_text, 342, 300, Self(v::list_desc).At(setup_row::kGameType, Self(v::game_type).Int()));
  struct Tick {
    v::Instance option;
    double x;
    const char* label;
  };
  static constexpr Tick kTicks[] = {{v::game_friendly, 342, "Friendly fire"},
                                    {v::game_crazy, 454, "Crazy rockets"},
                                    {v::game_rockets, 581, "Rockets only"},
                                    {v::game_taunts, 701, "Taunts"}};
  for (const Tick& t : kTicks) {
    // One number picks both the tick's frame and its colour: 0 is silver and 1 is white, as Create
    // fills col_arr.
    const int f = IsSet(Self(t.option)) ? 1 : 0;
    Value colour = Self(v::col_arr)[f];
    Call(bi::draw_set_colour, colour);
    Call(bi::draw_sprite_ext, spr::spr_tick, f, t.x, 365, 1, 1, 0, colour, 1);
    Call(bi::draw_text, t.x + 25, 365, t.label);
  }
  Call(bi::draw_set_font, font::fnt_description_bold);
  Call(bi::draw_set_colour, kWhite);
  const std::string minutes = Option(setup_row::kMatchLength, v::game_time).Text();
  const double type = Self(v::game_type).Real();
  // Game types 4 to 6 show a time limit alone; the others add the number of wins. The tolerance
  // lets a value such as 4 count even when it is stored as an inexact real.
  if (type >= 4 - kTolerance && type <= 6 + kTolerance) {
    Call(bi::draw_text, 342, 340, minutes + " minutes");
  } else {
    Call(bi::draw_text, 342, 340,
         minutes + " minutes  or  " + Option(setup_row::kVictories, v::game_victories).Text() + " wins");
  }
  if (IsSet(Self(v::game_gore))) {
    Call(bi::draw_text, 679, 340, "Gore is ON");
  } else {
    Call(bi::draw_text, 672, 340, "Gore is OFF");
  }
}

std::string Text(const Value& v) { return Call(bi::string, v).Text(); }

void DrawHostDetails() {
  Self(v::posx) = 342;
  Self(v::posy) = 74;
  Call(bi::draw_set_colour, kWhite);
  Call(bi::draw_set_font, font::fnt_description_text);
  const int32_t n = ListSize(Global(g::cl_comp_name)).Int();
  // The option is text, so it is turned into a number before the host's own place can be
  // subtracted from it.
  const double limit = Call(bi::real, Option(setup_row::kPlayers, v::game_players)).Real();
  if (Host()) {
    Call(bi::draw_text, 342, 74, "You are HOST.");
    Call(bi::draw_set_font, font::fnt_description_smaller);
    Call(bi::draw_text, 342, 94, "PRIVATE ADDRESS: " + Text(Global(g::local_ip)) + ":" + Text(Global(g::client_port)));
    // The address text is examined at most once in two seconds, and the result is kept between
    // checks. Create starts with the flag at 1, so the line reads as no connection until the first
    // check.
    if (CurrentTime() > Self(v::net_text_max).Real()) {
      Self(v::net_text_max) = CurrentTime() + 2000;
      Self(v::net_text_unavailable) = Text(Global(g::internet_ip)).find("fetching") != std::string::npos ? 1 : 0;
    }
    if (IsSet(Self(v::net_text_unavailable))) {
      Call(bi::draw_text, 342, 114, " PUBLIC ADDRESS: No Internet Connection");
    } else {
      Call(bi::draw_text, 342, 114,
           " PUBLIC ADDRESS: " + net::AddressText(Global(g::internet_ip), Global(g::public_port)));
    }
    Call(bi::draw_set_font, font::fnt_description_med);
    // The host leaves itself out of both numbers: 3 rows and a limit of 8 read "2 / 7" here, while
    // a client sees "3 / 8".
    Call(bi::draw_text, 342, 144, "Clients connected: " + Text(n - 1) + " / " + Text(limit - 1));
  } else {
    Call(bi::draw_text, 342, 74, "[Host details]");
    Call(bi::draw_set_font, font::fnt_description_smaller);
    Call(bi::draw_text, 342, 94, "IP: " + Text(Self(v::host_ip_string)) + ":" + Text(Global(g::host_port)));
    Call(bi::draw_set_font, font::fnt_description_med);
    Call(bi::draw_text, 342, 144, "Players connected: " + Text(n) + " / " + Text(limit));
  }
}

// Draws the lines in use, piece by piece, moving x on by the width of what was just drawn. Lines
// overlap by one pixel: with a height of 15 they start at -2, 12 and 26 below chat_posy.
void DrawChatLines() {
  Self(v::posy) = 450;
  Self(v::y_pos) = -2;
  for (int32_t i = 0; i < Self(v::line).Int(); ++i) {
    Self(v::x_pos) = 341;
    Value pieces = Self(v::line_on)[i], colours = Self(v::col)[i];
    for (int32_t j = 0; j < ListSize(pieces).Int(); ++j) {
      Call(bi::draw_set_colour, ListGet(colours, j));
      Self(v::get_text) = ListGet(pieces, j);
      Call(bi::draw_text, Self(v::x_pos), Self(v::chat_posy).Real() + Self(v::y_pos).Real(), Self(v::get_text));
      Self(v::x_pos) = Self(v::x_pos).Real() + Call(bi::string_width, Self(v::get_text)).Real();
    }
    Self(v::y_pos) = Self(v::y_pos).Real() + Self(v::line_height).Real() - 1;
  }
}

// The big number is the seconds left before the match starts: a caption over
// it says so, in the words the match's own warm-up clock uses. It stands
// between the map preview and the number, inside the countdown flare's ring.
constexpr double kCountdownX = 893, kCountdownCaptionY = 494;

void DrawCountdown() {
  Call(bi::draw_set_colour, kWhite);
  Call(bi::draw_set_halign, 1);
  Call(bi::draw_set_font, font::fnt_description_med);
  Call(bi::draw_text, kCountdownX, kCountdownCaptionY, "Starts in");
  draw_text_outline_grad({kCountdownX, 514, Self(v::ready_up), font::fnt_countdown, Self(v::glob_col_green1),
                          Self(v::glob_col_green2), Self(v::glob_col_brown1), 1});
  // Alignment is shared drawing state, so it is set back to left for the text drawn after this.
  Call(bi::draw_set_halign, 0);
}

void ChatEntry() {
  Call(bi::draw_set_font, font::fnt_lobby_input);
  Call(bi::draw_set_colour, kWhite);
  Self(v::tttmyText) = write_text_ext_chat({341, 585, 350, 70, 3, 8, Blocked() ? 1 : 0});
  // A box on top takes the focus away from the entry, so keys pressed there do not end up in the
  // chat.
  if (IsSet(Self(v::tttiAmSelected)) && Blocked()) Self(v::tttiAmSelected) = 0;
  if (IsSet(Call(bi::keyboard_check_pressed, kEnter)) && !Blocked() && IsSet(Self(v::tttiAmSelected))) {
    Self(v::send_text) = 1;
  }
  if (IsSet(Button_Press_Smaller({723, 580, "Send", Self(v::glob_col_red2), Self(v::glob_col_red1),
                                  font::fnt_button_smaller, 0, snd::snd_button_press_damp, Blocked() ? 1 : 0}))) {
    Self(v::send_text) = 1;
  }
  if (!IsSet(Self(v::send_text))) return;
  // Cleared before the empty test, so that sending nothing does not leave a request waiting for
  // the next typed letter.
  Self(v::send_text) = 0;
  Value text = Self(v::tttmyText);
  if (text.Text().empty()) return;
  // The host relays its line to the clients and enters it in its own chat. A client sends its line
  // to the host and adds nothing here.
  if (Host()) {
    net::PlainToAll(net::from_host::ChatRelay{.speaker = net::Whole(Global(g::computer_name)), .text = text.Text()});
    Message_Player_Message({Global(g::computer_name), text});
  } else {
    net::PlainToHost(net::from_client::Chat{.text = text.Text()});
  }
  write_reset({});
  // Selected again after the reset, so the player can go on typing without another click.
  Self(v::tttiAmSelected) = 1;
}

// Tells the clients, then marks the host's own registry row, which is where DrawPlayerList looks
// for the ready sign.
void AnnounceHostReady() {
  net::PlainToAll(
      net::from_host::ReadyRelay{.computer = net::Whole(Global(g::computer_name)), .ready = net::Flag(Self(v::ready))});
  Set_Client_Ready_State({Global(g::computer_name), Self(v::ready)});
}

// Handles a forced start, the READY UP toggle and the host's countdown. Taking READY back stops
// the count without resetting it: ready_up and ready_count keep their values and go on from there.
void ReadyAndCountdown() {
  if (IsSet(Self(v::force_server_start))) {
    if (Host() && !IsSet(Self(v::obj_create_game_exists))) {
      Self(v::ready) = 1;
      AnnounceHostReady();
    }
    // The request is used up even if the set-up form was open or this is a client; it is not kept
    // for later.
    Self(v::force_server_start) = 0;
  }
  if (IsSet(Button_Graphic2({885, 100, "READY UP", font::fnt_dimbo_buttons, Self(v::glob_col_green1),
                             Self(v::glob_col_green2), Self(v::glob_col_brown1), 4, Blocked() ? 1 : 0}))) {
    Self(v::ready) = IsSet(Self(v::ready)) ? 0 : 1;
    if (Host()) {
      AnnounceHostReady();
    } else {
      net::PlainToHost(net::from_client::ReadyState{.ready = net::Flag(Self(v::ready))});
    }
  }
  if (!IsSet(Self(v::ready)) || !Host()) return;
  // With Create's values, 30 draws take one off the number, so 5 reaches 0 after 150 ready draws.
  // The draw after that sets kill to 2, and the next Step starts the match.
  if (Self(v::ready_up).Real() > kTolerance) {
    Self(v::ready_count) = Self(v::ready_count).Real() + 1;
    if (Self(v::ready_count).Real() >= Self(v::ready_max).Real() - kTolerance) {
      InstanceCreate(892, 525, obj::obj_count_flare);
      Self(v::ready_count) = 0;
      Self(v::ready_up) = Self(v::ready_up).Real() - 1;
      // Sent after the subtraction, so the clients receive the number that now applies.
      net::PlainToAll(net::from_host::LobbyObject::Countdown{.readyUp = net::Whole(Self(v::ready_up))});
      Call(bi::show_debug_message, Value("lobby countdown: ") + Call(bi::string, Self(v::ready_up)));
    }
  } else {
    Self(v::kill) = 2;
  }
}

void LeaveAndSetup() {
  if (IsSet(Button_Graphic2({885, 175, "LEAVE", font::fnt_dimbo_buttons, Self(v::glob_col_red1), Self(v::glob_col_red2),
                             Self(v::glob_col_brown1), 5, Blocked() ? 1 : 0}))) {
    // This only raises the question; leaving itself is decided in LeaveBox, later in the same
    // Draw.
    Self(v::leaving) = 1;
  }
  if (IsSet(Call(bi::keyboard_check_pressed, kEscape)) && !Blocked()) {
    // The key is cleared so that this one press is not also read by a box that listens for Escape.
    Call(bi::keyboard_clear, kEscape);
    Self(v::leaving) = 1;
  }
  if (!Host()) return;
  if (IsSet(Button_Graphic2({885, 25, "SETUP", font::fnt_dimbo_buttons, Self(v::glob_col_yellow2),
                             Self(v::glob_col_yellow1), Self(v::glob_col_brown1), 3, Blocked() ? 1 : 0})) &&
      !IsSet(Self(v::obj_create_game_exists))) {
    InstanceCreate(0, 0, obj::obj_create_game);
  }
}

// The leave question, drawn after everything else of the lobby so that its
// dimming covers the whole lobby.
void LeaveBox() {
  if (IsSet(Self(v::leaving))) {
    const double x = BuiltinAt(bv::view_wview, 0).Real() * 0.5 -
                     Call(bi::sprite_get_width, spr::spr_gift_tag).Real() * 0.5;
    const double y = BuiltinAt(bv::view_hview, 0).Real() * 0.5 -
                     Call(bi::sprite_get_height, spr::spr_gift_tag).Real() * 0.5;
    const int answer =
        Inform_User({x, y, "Leave the lobby?", "Press continue to leave or cancel to stay.", 1, 0, 1}).Int();
    // The farewell goes out while the connection data is still there. kill = 1 then lets the next
    // Step call LeaveToServerList, which wipes it.
    if (answer == kContinue) {
      if (Host()) {
        net::PlainToAll(net::Outgoing<net::from_host::HostLeft::Open>{});
        Disable_Server({Global(g::db_pos)});
      } else {
        net::PlainToHost(net::from_client::ClientLeaving{});
      }
      Console_Add_Text({"You have left the game."});
      Self(v::kill) = 1;
    } else if (answer == kCancel) {
      Self(v::leaving) = 0;
    }
  }
}

}  // namespace

namespace lobby {

// Works on whichever instance calls it, so that instance must hold these variables. The table
// pairs the globals with their sources, and RestoreSavedSetup reads the same globals back.
void SaveMatchSetup() {
  struct Save {
    g::Global to;
    v::Instance from;
  };
  static constexpr Save kSaves[] = {
      {g::s_gname, v::game_name},         {g::s_gmess, v::game_message},   {g::s_gtype, v::game_type},
      {g::s_gtime, v::game_time},         {g::s_gvict, v::game_victories}, {g::s_gplay, v::game_players},
      {g::s_gmaps, v::game_maps},         {g::s_gpass, v::game_pass},      {g::s_gwarm, v::game_warmup},
      {g::s_gfriendly, v::game_friendly}, {g::s_gcrazy, v::game_crazy},    {g::s_grockets, v::game_rockets},
      {g::s_gweather, v::game_weather},   {g::s_gtaunts, v::game_taunts},  {g::s_gtaunt_num, v::game_taunt_num},
      {g::s_ggore, v::game_gore}};
  Global(g::map_index_on) = Self(v::game_maps).Get();
  for (const Save& s : kSaves) Global(s.to) = Self(s.from).Get();
}

}  // namespace lobby

// Every lobby_transmit_max ms after a match, message 97 once for every row
// that has not yet reported its arrival in the lobby.
GAME_SCRIPT(Lobby_Retransmit) {
  if (!IsSet(Self(v::came_from_game)) || !(Value(CurrentTime()) > Self(v::lobby_transmit_time))) return {};
  // The next round is counted from now, not from the missed deadline, so a long frame does not
  // cause a burst of rounds.
  Self(v::lobby_transmit_time) = CurrentTime() + Self(v::lobby_transmit_max).Real();
  for (int32_t i = 0; i < ListSize(Global(g::cl_arrived_in_lobby)).Int(); ++i) {
    if (std::abs(ListGet(Global(g::cl_arrived_in_lobby), i).Real()) <= kTolerance) {
      // The message goes to everyone, not just the missing row: two absent players mean two copies
      // in a round.
      net::PlainToAll(net::Outgoing<net::from_host::LobbyRetransmit::Open>{});
    }
  }
  return {};
}

GAME_EVENT(obj_lobby_Create_0) {
  const double now = CurrentTime();
  // The global is read here because Host() has no iserver to go by until a few lines further down.
  Call(bi::show_debug_message, IsSet(Global(g::iamserver)) ? "lobby open as host" : "lobby open as client");
  Self(v::networking_on) = 1;
  Self(v::force_server_start) = 0;
  Self(v::net_text_max) = now;
  Self(v::net_text_unavailable) = 1;
  Self(v::last_server_contact) = now;
  Self(v::kicked) = 0;
  Self(v::banned) = 0;
  Self(v::iserver) = Global(g::iamserver).Get();
  Self(v::iconnected) = Global(g::connected).Get();
  Self(v::iudp) = Global(g::udp_socket).Get();
  Self(v::icomputer) = Global(g::computer_name).Get();
  if (Host()) {
    Send_Pings_To_All_Setup({});
  } else {
    Self(v::ihost) = Global(g::host_comp_name).Get();
  }
  Self(v::map_unavailable) = 0;
  Self(v::map_unavailable_string) = "";
  Self(v::lobby_transmit_max) = 1000;
  Self(v::lobby_transmit_time) = now + 1000;
  Self(v::came_from_game) = 0;
  Self(v::taunt_possible_change) = 1;
  Cursor_Set_Candy({});
  Cluster_Send_Create({});
  Button_Graphic_Setup2({});
  // 3, 4 and 5 are the numbers under which SETUP, READY UP and LEAVE are drawn.
  for (int i = 3; i <= 5; ++i) Self(v::but_graph2).Set(i, 1);
  Lobby_Game_Join_Informed_Init({});
  Self(v::host_left) = 0;
  Self(v::hole_punch_text) = "";
  Self(v::kill) = 0;
  write_reset({});
  Self(v::server_update_client_port) = -1;
  Master_Server_Setup_Beats({});
  Server_Keep_Alive_Init({});
  Self(v::leaving) = 0;
  Self(v::chat_posy) = 450;
  Hole_Punch_Create({});
  Self(v::send_server_beat) = -1;
  MakeChatLines();
  Global(g::send_beat) = 15;
  Global(g::check_time) = now;
  Self(v::send_text) = 0;
  Self(v::ready_up) = 5;
  Self(v::ready) = 0;
  Self(v::ready_count) = 0;
  Self(v::ready_max) = 30;
  Game_Arrays({});
  // Taken before the global is cleared further down; both the host's branch and the restoring of
  // the set-up depend on it.
  const bool returned = IsSet(Global(g::returned_to_lobby));
  if (Host()) {
    if (returned) {
      HostReturnsFromMatch();
    } else {
      AddHostRow();
    }
    Message_Data_Message({Global(g::computer_name), "joined the lobby."});
    // The host's handlers count and search the registry through this copy.
    Self(v::icl_comp_name) = Global(g::cl_comp_name).Get();
  }
  // Must follow HostReturnsFromMatch, which changes the map and game type that are restored here.
  if (returned) RestoreSavedSetup();
  if (!Host()) {
    const int32_t host = net::Whole(Global(g::host_comp_name));
    // A client reports its arrival and then asks for the set-up, both addressed to the host it
    // joined.
    net::PlainToHost(net::from_client::ArrivedInLobby{.host = host});
    net::PlainToHost(net::from_client::SetupRequest::Addressed{.host = host});
  }
  Global(g::returned_to_lobby) = 0;
  StartThemeSong();
  Self(v::col_arr).Set(0, kSilver);
  Self(v::col_arr).Set(1, kWhite);
  Self(v::chk_time) = Global(g::check_time).Get();
  if (Host()) {
    Self(v::chk_beats) = Global(g::check_beats).Get();
    Self(v::chk_ping) = Global(g::check_ping).Get();
    Self(v::chk_ping_time) = Global(g::ping_time).Get();
  } else {
    Self(v::snd_beat) = Global(g::send_beat).Get();
    Self(v::host_ip_string) = IP_Hide({Global(g::host_ip)});
  }
  RestartTauntDiscovery();
  struct Palette {
    v::Instance to;
    g::Global from;
  };
  static constexpr Palette kPalette[] = {{v::glob_col_green1, g::col_green1},  {v::glob_col_green2, g::col_green2},
                                         {v::glob_col_brown1, g::col_brown1},  {v::glob_col_red1, g::col_red1},
                                         {v::glob_col_red2, g::col_red2},      {v::glob_col_yellow2, g::col_yellow2},
                                         {v::glob_col_yellow1, g::col_yellow1}};
  for (const Palette& p : kPalette) Self(p.to) = Global(p.from).Get();
}

GAME_EVENT(obj_lobby_Destroy_0) {
  // An instance placed without its Create event holds nothing to release.
  if (!Self(v::col_arr).Get().IsArray()) return;
  Hole_Punch_Destroy({});
  Lobby_Game_Join_Informed_Destroy({});
  With(obj::obj_host_left, [] { InstanceDestroy(); });
  Button_Graphic_Destroy2({});
  // These lists are not freed along with the instance, so they are destroyed one by one. The array
  // checks cover an instance that lost its arrays earlier.
  for (int32_t i = 0; i < Self(v::max_lines).Int(); ++i) {
    if (Self(v::line_on).Get().IsArray()) ListDestroy(Self(v::line_on)[i]);
    if (Self(v::col).Get().IsArray()) ListDestroy(Self(v::col)[i]);
  }
  // With col_arr no longer an array, a second run of this event would stop at the check at its
  // top.
  for (v::Instance var : {v::line_on, v::col, v::col_arr}) Self(var) = 0;
  if (Host()) Send_Pings_To_All_Kill({});
}

// Dialogs, removals and the host's sending run before kill is looked at, so they also happen in
// the Step that leaves the lobby.
GAME_EVENT(obj_lobby_Step_0) {
  Self(v::networking_on) = 1;
  ConnectionEndDialogs();
  Remove_Clients({});
  if (Host()) {
    HostMachinery();
    host::SendDueRelays();
  }
  if (!IsSet(Self(v::kill))) {
    // The clip transfer's pumps run here, in the holding area and in the
    // match: without a caller nothing would ever ask for a chunk and no
    // player's taunt would reach the others.
    TauntTransferStep();
    if (!Host()) {
      // Silence is measured only once the host has recognised this client, so a join still in
      // progress is not cut off by this timer.
      if (Whole(Global(g::connected)) && Whole(Global(g::recognised))) {
        Send_Beat({});
        if (CurrentTime() > Self(v::last_server_contact).Real() + kHostSilenceMs) {
          // The dialog opens in the next Step, since the dialogs were handled above. Clearing
          // connected stops both the beats and this check.
          Self(v::host_left) = 1;
          Global(g::connected) = 0;
          Global(g::recognised) = 0;
        }
      }
    } else {
      Check_Heartbeats({});
      Ping_In_Game({});
    }
    return;
  }
  // 2 starts the match; another set value, such as LeaveBox's 1, leads back to the server browser.
  if (std::abs(Self(v::kill).Real() - 2) <= kTolerance) {
    StartMatch();
  } else {
    LeaveToServerList();
  }
}

GAME_EVENT(obj_lobby_Other_68) {
  if (!IsSet(Self(v::networking_on))) return;
  if (Host()) {
    Server_Messages({});
    return;
  }
  // Once the connection has ended for one of these reasons, a client leaves further datagrams
  // unhandled. The host returns above and does not come to this test.
  for (v::Instance ended : {v::host_left, v::map_unavailable, v::kicked, v::banned}) {
    if (IsSet(Self(ended))) return;
  }
  Client_Messages({});
}

// Replies to HTTP requests matter to the host alone, and are dropped once it is leaving. Both
// scripts are run for the same reply.
GAME_EVENT(obj_lobby_Other_62) {
  if (!Host() || !IsSet(Self(v::networking_on)) || IsSet(Self(v::kill))) return;
  Cluster_Receive({});
  Server_Find_Clients_HTTP({});
}

// Runs when the game ends with the lobby open. It says the same farewell as LeaveBox, without
// asking, and must do so before Game_End.
GAME_EVENT(obj_lobby_Other_3) {
  if (IsSet(Global(g::iamserver))) {
    net::PlainToAll(net::Outgoing<net::from_host::HostLeft::Open>{});
    Disable_Server({Global(g::db_pos)});
  } else {
    net::PlainToHost(net::from_client::ClientLeaving{});
  }
  Game_End({});
}

namespace {

// Whether a taunt clip is being received or sent. The transfer panel shows
// only then: with nothing to list, its tucked-away strip at the view's edge
// would stand there unexplained.
bool TauntTransfersRunning() {
  // The two lists must exist before their sizes are asked for.
  TauntTransferListsEnsure();
  return Call(bi::ds_list_size, Global(g::taunt_pps)).Int() > 0 ||
         Call(bi::ds_list_size, Global(g::taunt_upload)).Int() > 0;
}

}  // namespace

GAME_EVENT(obj_lobby_Draw_0) {
  // Refreshed first, because Blocked and the pointer choice below rely on it.
  Self(v::obj_create_game_exists) = InstanceExists(obj::obj_create_game) ? 1 : 0;
  Call(bi::draw_background_stretched, bg::bg_menu, BuiltinAt(bv::view_xview, 0), BuiltinAt(bv::view_yview, 0),
       BuiltinAt(bv::view_wview, 0), BuiltinAt(bv::view_hview, 0));
  Call(bi::draw_background, bg::bg_lobby, 0, 0);
  const bool pointer = Whole(Self(v::obj_create_game_exists)) || Whole(Self(v::host_left)) || Whole(Self(v::leaving));
  write_cursor({pointer ? 1 : 0});
  // Once leaving has been decided, only the background and the cursor are drawn, and no button can
  // react again.
  if (IsSet(Self(v::kill))) return;
  DrawPlayerList();
  DrawSettings();
  DrawHostDetails();
  DrawChatLines();
  ChatEntry();
  // Drawn before the count is advanced, so a new number appears one frame after it was sent.
  DrawCountdown();
  ReadyAndCountdown();
  LeaveAndSetup();
  if (Global(g::taunts_allow) > 0 && TauntTransfersRunning()) Taunt_Download_Display({});
  LeaveBox();
}

}  // namespace game
