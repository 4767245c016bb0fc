// The host set-up screen obj_create_game: the form a host fills in before a
// lobby exists (MAKE IT) or while one runs (REMAKE IT). Its widgets are the
// objects of host_setup_widgets.cpp; this file builds the form, reads the last
// set-up back, runs the make button, waits for the address fetchers and
// creates the lobby, or applies a changed set-up to the running lobby.
#include <cmath>
#include <string>

#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/common/setup_rows.h"
#include "game/host_messages/scripts.h"
#include "game/hud/scripts.h"
#include "game/lobby/lobby.h"
#include "game/lobby/scripts.h"
#include "game/match/scripts.h"
#include "game/net_core/message_types.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/taunts/scripts.h"
#include "game/ui/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace lobby;

namespace {

// The slots of inst, 0 to 13. BuildForm, CollectSetup and DestroyWidgets agree on them by number,
// so moving a widget to another slot means changing its readers too.
constexpr int kWidgets = 14;
constexpr int kNoWidget = 6;  // the entry of inst that holds no widget
constexpr const char* kKickReason = "Client exceeds new game player limit";

// ---- Create ----

// N(v): a list position when the text is a number, else -1 (the default).
Value Position(const Value& text) { return IsSet(Is_Numeric({text})) ? real2({text}) : Value(-1); }

// B(v): 0 or 1 when the text is one of them, else -1 (the default).
Value Flag(const Value& text) {
  // "1" gives 1, while "2" gives -1, so a stored value out of range falls back to the default
  // instead of reaching a tick box.
  if (!IsSet(Is_Numeric({text}))) return -1;
  Value n = real2({text});
  return (n == 0 || n == 1) ? n : Value(-1);
}

void CopyLobbySetup() {
  struct Copy {
    v::Instance to, from;
  };
  static constexpr Copy kCopies[] = {
      {v::dname, v::game_name},         {v::dmsg, v::game_message},   {v::dtype, v::game_type},
      {v::dtime, v::game_time},         {v::dvic, v::game_victories}, {v::dplay, v::game_players},
      {v::dmaps, v::game_maps},         {v::dpass, v::game_pass},     {v::dwarm, v::game_warmup},
      {v::dfriendly, v::game_friendly}, {v::dcrazy, v::game_crazy},   {v::drockets, v::game_rockets},
      {v::dweather, v::game_weather},   {v::dtaunts, v::game_taunts}, {v::dtaunt_num, v::game_taunt_num},
      {v::dgore, v::game_gore}};
  for (const Copy& c : kCopies) Self(c.to) = Target(obj::obj_lobby, c.from).Get();
}

struct StoredKey {
  v::Instance var;
  const char* key;
  bool wide;  // the wider character set of names and messages
};
constexpr StoredKey kStored[] = {{v::dname, "name", true},
                                 {v::dmsg, "message", true},
                                 {v::dtime, "time", false},
                                 {v::dvic, "max_vic", false},
                                 {v::dplay, "max_play", false},
                                 {v::dpass, "pword", false},
                                 {v::dwarm, "warm", false},
                                 {v::dfriendly, "friendly", false},
                                 {v::dcrazy, "crazy", false},
                                 {v::drockets, "rockets", false},
                                 {v::dweather, "weather", false},
                                 {v::dtaunts, "taunts", false},
                                 {v::dtaunt_num, "taunt_num", false},
                                 {v::dgore, "gore", false}};

// Every variable in the table is assigned even when the file is not usable, since BuildForm reads
// them afterwards. Map and type are not restored from the file: they take the first entry of the
// form's map arrays, so Create has to call Map_Get_Arrays before this.
void LoadLastSetup() {
  const bool usable = LastLobbyState() == LastLobby::Usable;
  if (usable) Call(bi::ini_open, "last_lobby.ini");
  for (const StoredKey& k : kStored) {
    if (!usable) {
      Self(k.var) = "";
      continue;
    }
    Value text = Call(bi::ini_read_string, "lobby", k.key, "");
    Self(k.var) = k.wide ? Make_Server_Safe_Plus({text}) : Make_Server_Safe({text});
  }
  if (usable) Call(bi::ini_close);
  Self(v::dtype) = Self(v::map_type_arr)[0];
  Self(v::dmaps) = Self(v::map_map_arr)[0];
}

int32_t AddWidget(int index, double x, double y, int32_t object) {
  int32_t id = InstanceCreate(x, y, object);
  Self(v::inst).Set(index, id);
  return id;
}

void AddInput(int index, double y, int info, const char* caption, v::Instance def) {
  int32_t id = AddWidget(index, 30, y, obj::obj_create_game__input);
  Target(id, v::info) = info;
  Target(id, v::start_text) = caption;
  Target(id, v::def) = Self(def).Get();
  Target(id, v::parent) = Builtin(bv::id);
  // Appending makes the order of the AddInput calls the Tab order: name 0, message 1, password 2.
  // BuildForm sets tab_arr to 0 first, so its length counts as 0 for the first field.
  Self(v::tab_arr).Set(Call(bi::array_length_1d, Self(v::tab_arr).Get()).Int(), id);
}

// info is the position at which CollectSetup later reads the choice from list_default, and it is
// not the slot: the warm-up selector sits in slot 8 with info 7, the weather in slot 10 with info
// 12.
void AddSelect(int index, double x, double y, int info, const char* caption, v::Instance def) {
  int32_t id = AddWidget(index, x, y, obj::obj_create_game__select);
  Target(id, v::info) = info;
  Target(id, v::start_text) = caption;
  Target(id, v::def) = Position(Self(def));
  Target(id, v::parent) = Builtin(bv::id);
}

// One widget holds several boxes. Box i starts from the i-th default, so the order of defs fixes
// the box numbers that CollectSetup uses: friendly 0, crazy 1, rockets 2.
void AddTicks(int index, double y, int base, std::initializer_list<v::Instance> defs) {
  int32_t id = AddWidget(index, 0, y, obj::obj_create_game__tick);
  Target(id, v::base) = base;
  Target(id, v::ticks) = static_cast<int>(defs.size());
  Target(id, v::parent) = Builtin(bv::id);
  CInstance* tick = InstanceOf(id);
  int i = 0;
  for (v::Instance def : defs) Of(tick, v::def).Set(i++, Flag(Self(def)));
}

void BuildForm() {
  Self(v::tab_arr) = 0;
  AddInput(0, 118, 0, "Game name: ", v::dname);
  AddInput(1, 158, 1, "Server message: ", v::dmsg);
  int32_t maps = AddWidget(2, 30, 198, obj::obj_create_game__maps);
  Target(maps, v::info) = 2;
  Target(maps, v::start_text) = "Map sequence: ";
  Target(maps, v::parent) = Builtin(bv::id);
  AddSelect(3, 30, 238, 3, "Game time: ", v::dtime);
  AddSelect(4, 30, 278, 4, "Max victories: ", v::dvic);
  AddSelect(5, 30, 318, 5, "Max players: ", v::dplay);
  AddInput(7, 398, 7, "Password: ", v::dpass);
  AddSelect(8, 30, 358, 7, "Warmup time: ", v::dwarm);
  AddTicks(9, 248, 8, {v::dfriendly, v::dcrazy, v::drockets});
  AddTicks(11, 408, 13, {v::dtaunts});
  AddSelect(12, 590, 448, 14, "Taunts allowed: ", v::dtaunt_num);
  AddTicks(13, 528, 15, {v::dgore});
  AddSelect(10, 590, 198, 12, "Weather: ", v::dweather);
}

// ---- Draw ----

bool Busy() { return IsSet(Self(v::creating_lobby)) || IsSet(Self(v::checking_connections)); }
// Gates Tab, both buttons and Escape, so none of them acts during the address check, during the
// pause before the lobby is created or while the map widget is active.
bool BusyOrEditing() { return Busy() || IsSet(Self(v::disable_check)); }

// The widgets are instances of their own and do not go with the form, so each way of closing it
// calls this before InstanceDestroy.
void DestroyWidgets() {
  for (int i = 0; i < Self(v::input_items).Int() && i < kWidgets; ++i) {
    if (i == kNoWidget) continue;
    Value id = Self(v::inst)[i];
    With(id, [] { InstanceDestroy(); });
  }
}

// Each address starts where its label ends, measured with string_width; the font has to be set
// first, as the width depends on it. A label 70 wide puts the local address at x 100.
void DrawAddressLine() {
  Call(bi::draw_set_font, font::fnt_lobby_title);
  Call(bi::draw_set_colour, Global(g::col_red2));
  Call(bi::draw_text, 30, 478, Self(v::loc_text));
  Call(bi::draw_text, 260, 478, Self(v::web_text));
  Call(bi::draw_set_colour, Global(g::col_red1));
  Call(bi::draw_text, 30 + Call(bi::string_width, Self(v::loc_text)).Real(), 478, Global(g::local_ip));
  Call(bi::draw_text, 260 + Call(bi::string_width, Self(v::web_text)).Real(), 478, PublicAddressShown());
}

// Moves on from the selected field and wraps: with three fields, 0 goes to 1 and 2 goes to 0. With
// none selected, Tab does nothing.
void MoveFocusOnTab() {
  if (BusyOrEditing() || !IsSet(Call(bi::keyboard_check_pressed, kTab))) return;
  Value fields = Self(v::tab_arr);
  int32_t count = Call(bi::array_length_1d, fields).Int();
  int32_t selected = -1;
  for (int32_t i = 0; i < count; ++i) {
    Value field = fields[i];
    if (IsSet(Target(field, v::tttiAmSelected).Get())) {
      selected = i;
      Target(field, v::tttiAmSelected) = 0;
    }
  }
  if (selected < 0) return;
  Value next = fields[selected == count - 1 ? 0 : selected + 1];
  Target(next, v::tttiAmSelected) = 1;
}

// Reads the form's widgets into the set-up variables; the entry of the map
// sequence that starts the rotation.
int32_t CollectSetup() {
  // Type and map are both read at this position, so the two stay a pair.
  int32_t pos = Map_Get_Next({-1}).Int();
  Value inst = Self(v::inst);
  auto digits = [](const Value& value) { return real2({value}); };
  // The boxes keep their state in the def array that AddTicks filled, so the default and the
  // current tick share one place.
  auto tick = [&](int widget, int box) { return digits(Of(InstanceOf(inst[widget]), v::def).Get()[box]); };
  Self(v::game_name) = Target(inst[0], v::tttmyText).Get();
  Self(v::game_message) = Target(inst[1], v::tttmyText).Get();
  Self(v::game_type) = digits(Self(v::map_type_arr)[pos]);
  Self(v::game_time) = digits(Self(v::list_default)[3]);
  Self(v::game_victories) = digits(Self(v::list_default)[4]);
  Self(v::game_players) = digits(Self(v::list_default)[5]);
  Self(v::game_maps) = Self(v::map_map_arr)[pos];
  Self(v::game_pass) = Target(inst[7], v::tttmyText).Get();
  Self(v::game_warmup) = digits(Self(v::list_default)[7]);
  Self(v::game_friendly) = tick(9, 0);
  Self(v::game_crazy) = tick(9, 1);
  Self(v::game_rockets) = tick(9, 2);
  Self(v::game_taunts) = tick(11, 0);
  Self(v::game_taunt_num) = digits(Self(v::list_default)[14]);
  Self(v::game_weather) = digits(Self(v::list_default)[12]);
  Self(v::game_gore) = tick(13, 0);
  return pos;
}

void SetLobbyFrom(const Value& lobbyTarget, const Value& map) {
  Lobby_Set_Vars({lobbyTarget, Self(v::game_name), Self(v::game_message), Self(v::game_type), Self(v::game_time),
                  Self(v::game_victories), Self(v::game_players), map, Self(v::game_pass), Self(v::game_warmup),
                  Self(v::game_friendly), Self(v::game_crazy), Self(v::game_rockets), Self(v::game_weather)});
  Lobby_Add_Vars({lobbyTarget, Self(v::game_taunts), Self(v::game_taunt_num), Self(v::game_gore)});
}

// Kicks the newest players until the registry fits the lobby's player limit.
void KickSurplusPlayers() {
  CInstance* lobbyInstance = nullptr;
  With(obj::obj_lobby, [&] {
    if (!lobbyInstance) lobbyInstance = SelfInstance();
  });
  if (!lobbyInstance) return;
  // game_players is a position in the list of player limits, not a number of players. If the entry
  // there is 8 and ten computers are registered, positions 9 and 8 are removed in turn.
  const Value limit = Call(
      bi::real, Of(lobbyInstance, v::setup_lists).At(setup_row::kPlayers, Of(lobbyInstance, v::game_players).Int()));
  while (ListSize(Global(g::cl_comp_name)) > limit) {
    Self(v::kick_pos) = ListSize(Global(g::cl_comp_name)) - 1;
    // Without a client at that position nothing would be removed and the loop would not end.
    if (!IsSet(Get_Client_From_Position({Self(v::kick_pos)}))) break;
    Value number = Self(v::cli_comp_name), name = Self(v::cli_play_name);
    net::PlainToClient(number, net::from_host::Kicked{.reason = kKickReason});
    net::PlainToAllExcept(number, net::from_host::OtherKicked{.reason = kKickReason, .computer = net::Whole(number)});
    List_Remove_Client({Self(v::kick_pos)});
    Console_Add_Text({"[SERVER]: Kicked player " + name.Text() + " giving reason: " + kKickReason});
    Lobby_Chat_Add_Text({"*** " + name.Text() + " was kicked. " + kKickReason + " ***"});
  }
}

// The order matters: the lobby must hold the new values before they are saved, sent and read by
// KickSurplusPlayers, which takes the limit from the lobby and not from the form. The form and its
// widgets go last.
void ApplyToRunningLobby(int32_t pos) {
  SetLobbyFrom(obj::obj_lobby, Self(v::map_map_arr)[pos]);
  Target(obj::obj_lobby, v::taunt_possible_change) = 1;
  LobbySaveSetup(obj::obj_lobby);
  Send_Update_Game_Setup_To_All_Clients({});
  KickSurplusPlayers();
  DestroyWidgets();
  InstanceDestroy();
}

void MakeButton() {
  const bool remake = IsSet(Self(v::updating));
  if (!IsSet(Button_Graphic({925, 570, remake ? "REMAKE IT" : "MAKE IT", font::fnt_dimbo_buttons, Global(g::col_green1),
                             Global(g::col_green2), Global(g::col_brown1), remake ? 2 : 3, BusyOrEditing()}))) {
    return;
  }
  if (!remake) Global(g::http_file_id) = HTTP_Generate_File_ID({});
  int32_t pos = CollectSetup();
  if (remake) {
    ApplyToRunningLobby(pos);
    return;
  }
  // LobbySaveSetup gets the form itself, since the lobby is only created later; the form holds the
  // values under the same game_ names.
  LobbySaveSetup(Builtin(bv::id));
  // The lobby is not made here: this starts the stages that AddressCheck and CreateLobbyWhenDue
  // work through from this Draw event on.
  Self(v::checking_connections) = 1;
  Self(v::info_count) = 0;
  Self(v::on_step) = 0.1;
}

// True when the form closed.
bool BackOption() {
  const bool clicked = IsSet(
      Menu_Option_Graphic({80, 575, spr::spr_button_back, 0, 124, 66, snd::snd_button_back, 0, BusyOrEditing()}));
  const bool escape = !BusyOrEditing() && IsSet(Call(bi::keyboard_check_pressed, kEscape));
  if (!clicked && !escape) return false;
  DestroyWidgets();
  // Consumes the press, so objects running later in the same frame do not react to the same
  // Escape.
  Call(bi::keyboard_clear, kEscape);
  if (!IsSet(Self(v::updating))) {
    // A new match given up: the address fetchers stop and the player is back
    // in the server browser, which this form replaced.
    for (int32_t fetcher : {obj::obj_fetch_local_ip, obj::obj_fetch_internet_ip}) {
      if (InstanceExists(fetcher)) Target(fetcher, v::kill) = 1;
    }
    InstanceCreate(0, 0, obj::obj_serverlist);
  }
  InstanceDestroy();
  return true;
}

// on_step moves in fractions, which are compared within a tolerance since values such as 0.1 have
// no exact binary form.
bool Stage(double stage) { return std::abs(Self(v::on_step).Real() - stage) <= kTolerance; }

// The box of one address fetcher; its answer.
int FetcherBox(const char* line1) {
  std::string text = std::string(line1) + "\rPress cancel to wait, or continue to\rproceed without";
  const double x = BuiltinAt(bv::view_wview, 0).Real() / 2 - Call(bi::sprite_get_width, spr::spr_gift_tag).Real() / 2;
  const double y = BuiltinAt(bv::view_hview, 0).Real() / 2 - Call(bi::sprite_get_height, spr::spr_gift_tag).Real() / 2;
  return Inform_User({x, y, "Connection problem.", text, 1, 0, 1}).Int();
}

// One stage of the address check: the fetcher still at work asks the player.
void CheckFetcher(int32_t fetcher, const char* line1, v::Instance answer, double next) {
  // A fetcher that no longer exists counts as finished, whatever it found, and the check moves on
  // without a question.
  if (!InstanceExists(fetcher)) {
    Self(v::on_step) = next;
    return;
  }
  Self(answer) = FetcherBox(line1);
  if (Self(answer) == kCancel) {
    // Cancel only ends the check: the fetcher keeps running and the form is usable again, so MAKE
    // IT can be pressed once more and starts again at 0.1.
    Self(v::on_step) = 0;
    Self(v::checking_connections) = 0;
  } else if (Self(answer) == kContinue) {
    Self(v::on_step) = next;
  }
}

void AddressCheck() {
  if (!IsSet(Self(v::checking_connections))) return;
  if (Stage(0.1)) {
    CheckFetcher(obj::obj_fetch_local_ip, "Could not establish LAN connection", v::res1, 0.2);
  } else if (Stage(0.2)) {
    CheckFetcher(obj::obj_fetch_internet_ip, "Could not establish Internet connection", v::res2, 0.3);
  }
  // A separate if, so a second stage that ends in this frame goes on to the lobby at once. With
  // both fetchers gone, the first draw moves 0.1 to 0.2, and the second moves 0.2 to 0.3 and then
  // to 4.
  if (Stage(0.3)) {
    Self(v::creating_lobby) = 1;
    Self(v::on_step) = 4;
    Self(v::checking_connections) = 0;
  }
}

void CreateLobbyWhenDue() {
  if (!IsSet(Self(v::creating_lobby)) || !Stage(4)) return;
  Self(v::info_count) = Self(v::info_count).Real() + 1;
  // Counts from 0 against an info_pause of 15: fourteen draws return here and the fifteenth
  // creates the lobby.
  if (Self(v::info_count).Real() < Self(v::info_pause).Real()) return;
  Self(v::info_count) = 0;
  DestroyWidgets();
  // Set before the lobby is created, so its Create event already runs as host.
  Global(g::iamserver) = 1;
  Self(v::lob) = InstanceCreate(0, 0, obj::obj_lobby);
  SetLobbyFrom(Self(v::lob), Self(v::game_maps));
  for (int32_t fetcher : {obj::obj_fetch_local_ip, obj::obj_fetch_internet_ip}) {
    if (InstanceExists(fetcher)) Target(fetcher, v::kill) = 1;
  }
  InstanceDestroy();
}

}  // namespace

GAME_EVENT(obj_create_game_Create_0) {
  Self(v::disable_check) = 0;
  Button_Graphic_Setup({4});
  Button_Graphic_Setup2({3});
  Tick_Box_Setup({2});
  Menu_Option_Setup({1});
  Game_Arrays({});
  Map_Get_Arrays({});
  if (!InstanceExists(obj::obj_backdrop)) {
    Self(v::bd) = InstanceCreate(0, 0, obj::obj_backdrop);
    Target(Self(v::bd), v::parent) = Builtin(bv::id);
    With(Self(v::bd), [] { SetBuiltin(bv::depth, -1); });
  } else {
    // A backdrop left by a form closed this frame draws this form's panel.
    const Value form = Builtin(bv::id);
    With(obj::obj_backdrop, [&] { Self(v::parent) = form; });
  }
  Self(v::loc_text) = "Local ip: ";
  Self(v::web_text) = " / Internet ip: ";
  // Assumes a running lobby; the branch below clears it when this computer is not yet host. It
  // decides the button's caption, whether the values go to the running lobby at once, and whether
  // going back opens the server browser.
  Self(v::updating) = 1;
  Self(v::checking_connections) = 0;
  Self(v::creating_lobby) = 0;
  Self(v::input_items) = kWidgets;
  if (IsSet(Global(g::iamserver))) {
    CopyLobbySetup();
  } else {
    Self(v::updating) = 0;
    Global(g::iamserver) = 1;
    Global(g::local_ip) = "fetching..";
    Global(g::internet_ip) = "fetching..";
    if (!InstanceExists(obj::obj_fetch_local_ip)) InstanceCreate(0, 0, obj::obj_fetch_local_ip);
    if (!InstanceExists(obj::obj_fetch_internet_ip)) InstanceCreate(0, 0, obj::obj_fetch_internet_ip);
    Self(v::info_pause) = 15;
    Self(v::info_count) = 0;
    Self(v::on_step) = 0;
    LoadLastSetup();
  }
  // Comes last, because the widgets take their defaults from the variables that either branch has
  // just filled.
  BuildForm();
}

// Releases the set-ups made in Create and drops the arrays by overwriting them with 0. The widgets
// are not covered: DestroyWidgets has to run earlier, while inst still holds their ids.
GAME_EVENT(obj_create_game_Destroy_0) {
  Game_Arrays_Kill({});
  Button_Graphic_Destroy({});
  Button_Graphic_Destroy2({});
  Tick_Box_Destroy({});
  Menu_Option_Destroy({});
  for (v::Instance var : {v::inst, v::map_active_arr, v::map_map_arr, v::map_type_arr, v::tab_arr}) Self(var) = 0;
}

GAME_EVENT(obj_create_game_Other_3) { Game_End({}); }

GAME_EVENT(obj_create_game_Draw_0) {
  // Read first, as the button, Tab and Escape checks below depend on it through BusyOrEditing.
  Self(v::disable_check) = Target(obj::obj_create_game__maps, v::active).Get();
  write_cursor({Busy() ? 1 : 0});
  DrawAddressLine();
  MoveFocusOnTab();
  MakeButton();
  // MakeButton destroys the form when it applies a changed set-up; the steps after it would then
  // work on a closed form.
  if (!InstanceExists(Builtin(bv::id))) return;
  if (BackOption()) return;
  AddressCheck();
  CreateLobbyWhenDue();
}

}  // namespace game
