// The server browser's screen: the Draw event of obj_serverlist. In one fixed
// order it draws the backdrop, the connection-type and game-type selectors,
// the direct-connection fields, REFRESH / CREATE / JOIN, sends the join
// request, lays out the server rows with their scroll bar, and ends with the
// overlays: punch-through progress, the join attempt and its refusals, the
// missing map or game type, and Back.
#include <string>

#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/common/setup_rows.h"
#include "game/hud/scripts.h"
#include "game/lobby/lobby.h"
#include "game/lobby/scripts.h"
#include "game/match/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/message_types.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/ui/scripts.h"
#include "game/ui/widgets.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

// Values of option 1, the connection type, as Tab() returns them. The code branches on them and
// also uses them as an index into the connection-type labels in setup_lists, so the order of those
// labels must match.
constexpr int kSpecify = 2;
constexpr int kInternet = 0;
constexpr int kLan = 1;
constexpr double kRowPitch = 48;

// The current choice of selector o, held as an index: option 1 is the connection type, option 2
// the game type. The same pair (o, value) looks up the label in setup_lists.
Value Option(int o) { return Self(v::list_default)[o]; }
int Tab() { return Option(1).Int(); }
bool OnSpecify() { return Tab() == kSpecify; }
// Reads the flag the Draw event stores before it draws a control, so the arrows, buttons and Back
// agree within a frame even if a click in between starts a join.
int Busy() { return IsSet(Self(v::false_flag)) ? 1 : 0; }
// The browser keeps one list per column, and index `row` means the same server in each. Self(list)
// holds the handle of the list, not its entries.
Value Row(v::Instance list, int32_t row) { return ListGet(Self(list), row); }

// A selector's label, centred at (x, y) between its two arrows (28 pixels
// square, their tops 4 pixels above the label's, the left one's left edge at
// `left`, the right one's at `right`).
// It stands on a dark plate that fills the room between them, 4 pixels off
// each arrow: the label's bright red is too faint on the night sky.
void Centred(double x, double y, double left, double right, const Value& text) {
  // With left 30, right 180 and y 34, the plate runs from x 62 to 176 and from y 30 to 58.
  constexpr double kArrow = 28, kMargin = 4, kPlateAlpha = 0.8;
  const double top = y - 4;
  Call(bi::draw_set_colour, kBlack);
  Call(bi::draw_set_alpha, kPlateAlpha);
  Call(bi::draw_rectangle, left + kArrow + kMargin, top, right - kMargin, top + kArrow, 0);
  // Alpha and, further down, horizontal alignment are drawing state that outlasts this call, so
  // both are put back; otherwise later text would come out faint or centred on its x.
  Call(bi::draw_set_alpha, 1);
  Call(bi::draw_set_font, font::fnt_menu_selection);
  Call(bi::draw_set_colour, Global(g::col_red1));
  Call(bi::draw_set_halign, 1);
  Call(bi::draw_text, x, y, text);
  Call(bi::draw_set_halign, 0);
}

// ---- busy flag and selectors ----

// True while one of the browser's own boxes (a join's progress or answer, a
// missing map or game type, the punch-through search) is drawn this frame.
bool OwnBoxUp() { return lobby::BrowserBoxUp(Builtin(bv::id)); }

// Besides the browser's own boxes, the master connection and the password prompt are separate
// objects that also have to block the controls while they exist.
int ComputeBusy() {
  if (InstanceExists(obj::obj_make_master_connection) || InstanceExists(obj::obj_enter_password)) return 1;
  return OwnBoxUp() ? 1 : 0;
}

// A pair of arrows around option o; true when the value changed.
bool Selector(int o, double left, double right, int spareLeft) {
  bool changed = false;
  // The number of choices, used to wrap at both ends: with 3 choices, left from 0 gives -1 and
  // then 2, and right from 2 gives 3 and then 0.
  const int32_t count = Self(v::list_indexes)[o].Int();
  if (IsSet(Button_Nav({left, 30, spr::spr_nav, 6, spareLeft, snd::snd_button_press_damp, Busy()}))) {
    int32_t value = Option(o).Int() - 1;
    if (value < 0) value += count;
    Self(v::list_default).Set(o, value);
    changed = true;
  }
  // The right arrow takes the number after the left one's. The two selectors pass 0 and 2, so
  // their four arrows have the distinct numbers 0 to 3.
  if (IsSet(Button_Nav({right, 30, spr::spr_nav, 0, spareLeft + 1, snd::snd_button_press_damp, Busy()}))) {
    int32_t value = Option(o).Int() + 1;
    if (value >= count) value = 0;
    Self(v::list_default).Set(o, value);
    changed = true;
  }
  return changed;
}

// ---- direct-connection fields ----

int32_t MakeField(double x, double y, int id, const char* text, const char* title, int length, int width) {
  // Returns the new instance's handle. The caller must keep it, since it is the way JoinTyped and
  // the Tab key reach this field's text and selection.
  int32_t field = InstanceCreate(x, y, obj::obj_specify);
  Target(field, v::my_id) = id;
  Target(field, v::text) = text;
  Target(field, v::title) = title;
  Target(field, v::length) = length;
  Target(field, v::width) = width;
  Target(field, v::parent) = Builtin(bv::id);
  return field;
}

void SpecifyFields() {
  // The fields are made once and then live from frame to frame, which keeps the typed text.
  // Leaving the tab destroys them, so coming back starts with empty fields and the port at 27920.
  if (!InstanceExists(obj::obj_specify)) {
    Self(v::request_join) = 0;
    Self(v::spc1) = MakeField(300, 36, 0, "", "IP ADDRESS: ", 15, 167);
    Self(v::spc2) = MakeField(630, 36, 1, "27920", "PORT: ", 5, 80);
    Self(v::spc3) = MakeField(304, 70, 2, "", "PASSWORD: ", 30, 230);
  }
  if (!IsSet(Call(bi::keyboard_check_pressed, kTab))) return;
  const Value fields[] = {Self(v::spc1), Self(v::spc2), Self(v::spc3)};
  for (int i = 0; i < 3; ++i) {
    // Moves the selection one field on, wrapping from the password to the address. The return
    // matters: without it the loop would go on to the field just selected and pass the selection
    // along again. With no field selected, Tab does nothing.
    if (IsSet(Target(fields[i], v::tttiAmSelected).Get())) {
      Target(fields[i], v::tttiAmSelected) = 0;
      Target(fields[(i + 1) % 3], v::tttiAmSelected) = 1;
      return;
    }
  }
}

void DestroyFields() {
  // Runs on each frame spent off the direct-join tab, and does nothing once the fields are gone.
  // spc1 to spc3 then hold dead handles until SpecifyFields makes new ones.
  With(obj::obj_specify, [] { InstanceDestroy(); });
}

// The bound is tested first, so an index past the end gives false instead of reading outside the
// string.
bool IsDigit(const std::string& s, size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// Three dots, each with a digit before it, and a digit after the last.
bool AddressPasses(const std::string& s) {
  if (Call(bi::string_count, ".", s) != 3) return false;
  int dots = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '.') continue;
    ++dots;
    if (i == 0 || !IsDigit(s, i - 1)) return false;
    if (dots == 3) return IsDigit(s, i + 1);
  }
  return false;
}

// ---- buttons ----

bool Button(double x, const char* caption, int index, bool disabled) {
  return IsSet(Button_Graphic({x, 20, caption, font::fnt_dimbo_buttons, Global(g::col_red1), Global(g::col_red2),
                               kBlack, index, disabled ? 1 : 0}));
}

void Refresh() {
  // The old rows go first, so what arrives afterwards fills an empty list.
  Server_Lists_Clear({});
  if (Tab() == kInternet) {
    Self(v::refresh_stay_alive) = net::PageRequest(
        g::web_keep_alive, {{"?db_id=", Global(g::db_pos)}, {"&client_id=", Global(g::computer_name)}});
    Self(v::hole_punch_text) = "";
  } else {
    // Setting the count back to zero puts it below cast_times_max again, which also brings back
    // the "Searching the local network" line in EmptyListLines. REFRESH is not drawn on the
    // direct-join tab, so this branch means the local network.
    Self(v::cast_times) = 0;
  }
}

// Destroys the lists that the rest of the Draw event reads, and destroying an instance does not
// stop the event it is running. The caller must therefore return straight after this.
void Create() {
  Self(v::kill) = 1;
  Server_Lists_Destroy({});
  InstanceCreate(0, 0, obj::obj_create_game);
  InstanceDestroy();
}

void StartAttempt() {
  Self(v::request_try) = 0;
  // Milliseconds between two sends of the request. JoinPump allows 10000 for the whole attempt,
  // which makes about five sends before it gives up.
  Self(v::request_try_time_max) = 2000;
  Self(v::request_begin) = 1;
}

void JoinListed() {
  const int32_t r = Self(v::game_highlighted).Int();
  // The highlight is a stored index and the list can change after the click, so it is checked
  // against the present size as well as against -1 for no selection.
  if (r < 0 || r >= ListSize(Self(v::list_ip)).Int()) return;
  const Value map = Row(v::list_map_name, r);
  // Map and game type are checked before anything is sent. The first one missing raises its flag,
  // which MissingBoxes turns into a box, and no attempt starts.
  if (!IsSet(Map_Check_Installed({map}))) {
    Self(v::dont_have_map) = 1;
    Self(v::dont_have_map_string) = map;
    return;
  }
  const Value type = Row(v::list_type_name, r);
  if (!IsSet(Type_Check_Installed({type}))) {
    Self(v::dont_have_type) = 1;
    Self(v::dont_have_type_string) = type;
    return;
  }
  Self(v::request_try) = 0;
  Self(v::request_try_time_max) = 2000;
  // A server with a password does not set request_join here: the prompt is handed the address and
  // port, and JoinPump stays idle until request_join is set.
  if (IsSet(Row(v::list_pass, r))) {
    Self(v::inst) = InstanceCreate(0, 0, obj::obj_enter_password);
    Target(Self(v::inst), v::sip) = Row(v::list_ip, r);
    Target(Self(v::inst), v::sport) = Row(v::list_port, r);
  } else {
    Self(v::request_join) = 1;
  }
  // Set on both paths. JoinPump looks at request_join first, so behind the password prompt this
  // flag simply waits and the attempt still begins with its full setup.
  Self(v::request_begin) = 1;
}

// A typed address or port that cannot be joined says why, under the fields,
// for a few seconds.
constexpr double kNoticeMs = 6000;

void Notice(const char* text) {
  Self(v::specify_notice) = text;
  Self(v::specify_notice_until) = CurrentTime() + kNoticeMs;
}

void DrawNotice() {
  // The notice lasts until the stored time. JoinTyped sets that time to 0 once both fields pass,
  // which takes an old notice off at once.
  if (!(Value(CurrentTime()) < Self(v::specify_notice_until))) return;
  draw_text_outline({300, 104, Self(v::specify_notice), font::fnt_menu_subtext, Global(g::col_yellow1), kBlack, 1});
}

void JoinTyped() {
  Self(v::allow_address) = 0;
  Self(v::allow_port) = 0;
  const Value address = Target(Self(v::spc1), v::tttmyText).Get();
  const Value port = Target(Self(v::spc2), v::tttmyText).Get();
  if (AddressPasses(address.Text())) Self(v::allow_address) = 1;
  if (IsSet(Is_Numeric({port}))) Self(v::allow_port) = 1;
  // The address is reported first, so when both fields are wrong the port's notice appears only
  // after the address has been corrected.
  if (!IsSet(Self(v::allow_address))) {
    Notice("Not an address: four numbers with dots, like 192.168.1.20");
    return;
  }
  if (!IsSet(Self(v::allow_port))) {
    Notice("The port is a number, as in 27920");
    return;
  }
  Self(v::specify_notice_until) = 0;
  Self(v::join_ip) = address;
  Self(v::join_pt) = Call(bi::real, port);
  Self(v::join_pw) = Target(Self(v::spc3), v::tttmyText).Get();
  // The box shown during an attempt prints join_nm as the server's name; a typed address has no
  // list row to take one from, so this word stands in its place.
  Self(v::join_nm) = "Looking";
  StartAttempt();
  Self(v::request_join) = 1;
}

// ---- join request ----

void SendJoinRequest() {
  // The two messages differ: the direct one carries the typed password, while the listed one
  // carries the host number and the ping from the server's row.
  if (OnSpecify()) {
    net::PlainTo(Global(g::udp_socket), Self(v::join_ip), Self(v::join_pt),
                 net::from_client::JoinDirect{.name = net::TextOf(Global(g::player_name)),
                                              .colour = net::Whole64(Global(g::player_color)),
                                              .flag = net::Flag(Global(g::player_team)),
                                              .version = net::TextOf(Global(g::game_version)),
                                              .password = net::TextOf(Self(v::join_pw))});
    return;
  }
  // The row was fixed when the attempt began, so a later change of highlight does not send the
  // retries to another server.
  const int32_t row = Self(v::g).Int();
  double ping = Row(v::list_ping, row).Real();
  // Keeps the reported ping within 0 to 999: -1 is sent as 0 and 1500 as 999.
  if (ping < 0) ping = 0;
  if (ping > 999) ping = 999;
  Self(v::got_ping) = ping;
  net::PlainTo(Global(g::udp_socket), Row(v::list_ip, row), Row(v::list_port, row),
               net::from_client::JoinListed{.host = net::Whole(Row(v::list_host_name, row)),
                                            .name = net::TextOf(Global(g::player_name)),
                                            .ping = net::Whole(ping),
                                            .colour = net::Whole64(Global(g::player_color)),
                                            .flag = net::Flag(Global(g::player_team)),
                                            .version = net::TextOf(Global(g::game_version))});
}

std::string JoinAddress() { return Self(v::join_ip).Get().Text() + ":" + Call(bi::string, Self(v::join_pt)).Text(); }

void JoinPump() {
  // Called on every frame, and does nothing until a join is wanted and there is a target: a
  // highlighted row or the direct-join tab.
  if (!IsSet(Self(v::request_join))) return;
  if (!(Self(v::game_highlighted).Real() > -1) && !OnSpecify()) return;
  if (IsSet(Self(v::request_begin))) {
    Self(v::join_server_time_max) = 10000;
    // Zero makes the wait below count as long over, so the first request goes out in this same
    // call and not 2000 milliseconds later.
    Self(v::request_try_time) = 0;
    Self(v::request_begin) = 0;
    if (!OnSpecify()) {
      const int32_t r = Self(v::game_highlighted).Int();
      // The address and name are copied so that the progress box and the debug messages can show
      // them without going back to the list.
      Self(v::join_ip) = Row(v::list_ip, r);
      Self(v::join_pt) = Row(v::list_port, r);
      Self(v::join_nm) = Row(v::list_name, r);
      Self(v::join_hl) = Row(v::list_host_name, r);
      Self(v::g) = r;
    } else {
      Self(v::join_hl) = 0;  // a typed address: its number is not known
    }
    // From here JoinOutcome shows the progress box, and from the next frame ComputeBusy disables
    // the controls. The time stored next is the start from which the time-out is measured.
    Self(v::join_server) = 1;
    Self(v::join_server_time) = CurrentTime();
    Self(v::join_replied_full) = 0;
  }
  if (CurrentTime() > Self(v::request_try_time).Real() + Self(v::request_try_time_max).Real()) {
    // Counted before the send, so the first request is number 1, the number the progress box shows
    // as the connection attempt.
    Self(v::request_try) = Self(v::request_try).Real() + 1;
    SendJoinRequest();
    Self(v::request_try_time) = CurrentTime();
    Call(bi::show_debug_message,
         Value("join request " + Call(bi::string, Self(v::request_try)).Text() + " sent to " + JoinAddress()));
  }
}

// ---- rows and scroll bar ----

// The rows that pass the game-type filter, laid out from the scroll offset;
// returns how many took a place.
int32_t DrawRows() {
  const double posBaseOrig = 275;
  // A row's y is 275 plus 48 for each row placed above it, less the scroll offset. The third row
  // at offset 100 is drawn at 275 + 96 - 100 = 271.
  const double posBase = posBaseOrig - Self(v::scrub_window_y_offset).Real();
  Call(bi::draw_set_font, font::fnt_dimbo_serverlist);
  const int32_t rows = ListSize(Self(v::list_ip)).Int();
  int32_t placed = 0;
  const Value filter = Option(2);
  for (int32_t ii = 0; ii < rows; ++ii) {
    // Filter 0 lets every type through; any other value must equal the row's type. Skipped rows
    // take no place, so the shown ones close up.
    if (!(filter == 0) && !(Row(v::list_type, ii) == filter)) continue;
    const double y = placed * kRowPitch + posBase;
    // Counted before the visibility test, because the scroll height has to include rows that are
    // scrolled out of view.
    ++placed;
    // Draws a row only for y between 229 and 588, exclusive. Rows that stick out partly are still
    // drawn, and the covers ScrollBar paints afterwards hide the overhang.
    if (!(y > posBaseOrig - 46 && y < posBaseOrig + 316 - 3)) continue;
    Call(bi::draw_background, IsSet(Row(v::list_selected, ii)) ? bg::bg_serverlist_highlight : bg::bg_backboard, 75,
         y - 6);
    Call(bi::draw_set_colour, kWhite);
    // A server name comes in pieces, each with its own text, colour and width. The widths add up
    // to place the next piece, and colour -1 means white.
    Value names = Row(v::list_name_list, ii), colours = Row(v::list_name_col, ii), spaces = Row(v::list_name_space, ii);
    double advance = 0;
    for (int32_t nn = 0; nn < ListSize(names).Int(); ++nn) {
      Value colour = ListGet(colours, nn);
      draw_text_outline({85 + advance, y, ListGet(names, nn), font::fnt_dimbo_serverlist,
                         colour == -1 ? Value(kWhite) : colour, kBlack, 1});
      advance += ListGet(spaces, nn).Real();
    }
    draw_text_outline({331, y, Row(v::list_map_name, ii), font::fnt_dimbo_serverlist, kWhite, kBlack, 1});
    draw_text_outline({545, y, Row(v::list_type_name, ii), font::fnt_dimbo_serverlist, kWhite, kBlack, 1});
    // list_max holds an index into the player-limit choices, not the limit itself, so the number
    // to show is looked up.
    const Value limit = Self(v::setup_lists).At(setup_row::kPlayers, Row(v::list_max, ii).Int());
    draw_text_outline({746, y, Call(bi::string, Row(v::list_play, ii)) + Value("/") + Call(bi::string, limit),
                       font::fnt_dimbo_serverlist, kWhite, kBlack, 1});
    double ping = Row(v::list_ping, ii).Real();
    const std::string pingText = ping < 0     ? std::string("0")
                                 : ping > 999 ? std::string("999")
                                              : Call(bi::string, Row(v::list_ping, ii)).Text();
    draw_text_outline({848, y, pingText, font::fnt_dimbo_serverlist, kWhite, kBlack, 1});
    // Rows are not buttons and do not take the busy flag, so they need their own lock against
    // clicks while a join box or the punch-through box lies over them.
    const bool locked = IsSet(Self(v::join_server)) || IsSet(Self(v::join_replied_full)) ||
                        IsSet(Self(v::join_replied_version)) || IsSet(Self(v::join_replied_banned)) ||
                        IsSet(Self(v::join_replied_wrong_pass)) || ListSize(Self(v::web_explore_ip)) > 0;
    if (!locked && IsSet(Mouse_Within({82, y - 1, 994 - 90 - 81, 32})) &&
        IsSet(Call(bi::mouse_check_button_pressed, kMouseLeft))) {
      // Clears every row, including those the filter hides, so that at most one stays selected.
      for (int32_t l = 0; l < rows; ++l) ListSet(Self(v::list_selected), l, -1);
      ListSet(Self(v::list_selected), ii, 1);
      // Stores the index in the lists, not the place on screen: if the filter hides rows 0 and 1,
      // a click on the first visible row stores 2.
      Self(v::game_highlighted) = ii;
    }
  }
  // ScrollBar compares this with its window of 316: six rows make 288 and fit, seven make 336 and
  // scroll.
  Self(v::scrub_window_current_height) = placed * kRowPitch;
  return placed;
}

// ---- the empty list ----

// What the list says while it shows no row: a status line and a hint under
// it, white in the middle of the list's window, as the lobby gives its
// status lines. On the direct-join tab the list is not used and says how
// to join instead. While a box is up over the browser the list says
// nothing: the box has the player's attention, and its dimming would leave
// the ends of the lines peeking out beside it.
struct EmptyList {
  const char* status;
  const char* hint;
};

EmptyList EmptyListLines() {
  if (OnSpecify()) return {"Join a game by its address.", "Type the host's address and port above, then click JOIN."};
  // Called when no row was placed, so servers in the list here mean that the game-type filter hid
  // them all.
  if (ListSize(Self(v::list_ip)) > 0)
    return {"No servers of this game type found.", "Choose another game type, or All."};
  if (Tab() == kLan && Self(v::cast_times).Get() < Self(v::cast_times_max).Get()) {
    return {"Searching the local network for servers...", ""};
  }
  return {"No servers found.", "REFRESH searches again; CREATE hosts a game of your own."};
}

// The middle of the rows' plates (x 76 to 909) and of the window (y 256 to
// 584) the rows scroll in.
constexpr double kListMiddleX = 492, kEmptyStatusY = 392, kEmptyHintY = 422;

void DrawEmptyList() {
  const EmptyList lines = EmptyListLines();
  Call(bi::draw_set_halign, 1);
  Call(bi::draw_set_colour, kWhite);
  Call(bi::draw_set_font, font::fnt_menu_subtext);
  Call(bi::draw_text, kListMiddleX, kEmptyStatusY, lines.status);
  if (*lines.hint != '\0') {
    Call(bi::draw_set_font, font::fnt_description_med);
    Call(bi::draw_text, kListMiddleX, kEmptyHintY, lines.hint);
  }
  Call(bi::draw_set_halign, 0);
}

void ScrollBar() {
  const double knobX = 913, knobW = 37, knobH = 40, top = 258, travel = 303, window = 316;
  const double mx = Builtin(bv::mouse_x).Real(), my = Builtin(bv::mouse_y).Real();
  const double height = Self(v::scrub_window_current_height).Real();
  // The knob can be grabbed only when the rows are taller than the window. Otherwise drag and knob
  // are reset, so a list that shrinks does not stay scrolled out of sight.
  if (height > window) {
    const double knob = Self(v::scrub_y).Real();
    if (mx >= knobX && mx <= knobX + knobW && my >= top + knob && my <= top + knobH + knob &&
        IsSet(Call(bi::mouse_check_button_pressed, kMouseLeft))) {
      Self(v::scrub_dragging) = 1;
      // Remembers where on the knob the press landed, so it does not jump under the pointer. A
      // press at y 320 with the knob at 50 stores 12; moving to y 400 then puts the knob at 130.
      Self(v::scrub_mouse_offset) = my - knob - top;
    }
  } else {
    Self(v::scrub_dragging) = 0;
    Self(v::scrub_y) = 0;
    Self(v::scrub_window_current_height) = 0;
  }
  if (IsSet(Self(v::scrub_dragging))) {
    // Once begun, a drag needs only the button held, even if the pointer leaves the knob; the
    // position is clamped to the track.
    if (IsSet(Call(bi::mouse_check_button, kMouseLeft))) {
      double knob = my - top - Self(v::scrub_mouse_offset).Real();
      if (knob < 0) knob = 0;
      if (knob > travel) knob = travel;
      Self(v::scrub_y) = knob;
    } else {
      Self(v::scrub_dragging) = 0;
    }
  }
  const double along = Self(v::scrub_y).Real() / travel;
  const double current = Self(v::scrub_window_current_height).Real();
  // The part of the rows that does not fit. Ten rows are 480 high, 164 too many, so the knob at
  // the bottom gives offset 164 and halfway gives 82. The zero case avoids an offset of -316 times
  // the knob's share.
  const double overBy = current != 0 ? current - window : 0;
  // The rows of this frame are already drawn, so DrawRows uses the new offset on the next frame.
  Self(v::scrub_window_y_offset) = overBy * along;
  // The covers must follow the rows, as they hide what sticks out above and below the window, and
  // the knob is drawn after them.
  Call(bi::draw_background, bg::bg_serverlist_cover_top, 27, 222);
  Call(bi::draw_background, bg::bg_serverlist_cover_bottom, 27, 584);
  Call(bi::draw_sprite, spr::spr_drag_vertical, 0, knobX, top + Self(v::scrub_y).Real());
}

// ---- overlays ----

int Box(const std::string& line1, const std::string& line2, bool ok, bool cancel) {
  // Centres the box in the view by the size of its sprite. The box is drawn and asked for an
  // answer on each frame, and it stays up for as long as the caller's flag keeps leading here.
  const double x = BuiltinAt(bv::view_wview, 0).Real() * 0.5 -
                   Call(bi::sprite_get_width, spr::spr_gift_tag).Real() * 0.5;
  const double y = BuiltinAt(bv::view_hview, 0).Real() * 0.5 -
                   Call(bi::sprite_get_height, spr::spr_gift_tag).Real() * 0.5;
  return Inform_User({x, y, line1, line2, ok ? 1 : 0, 0, cancel ? 1 : 0}).Int();
}

void Link(double x, const char* text, g::Global page) {
  if (IsSet(Text_Link({x, 440, text, font::fnt_button_smaller, kWhite, 0}))) {
    Call(bi::url_open, Global(g::website) + Global(page));
  }
}

void PunchThroughBox() {
  const int32_t n = ListSize(Self(v::web_explore_ip)).Int();
  if (n <= 0) return;
  const std::string line = "NAT punching (" + Call(bi::string, n).Text() + ") remaining servers";
  // Cancelling clears the waiting servers; the box lasts as long as that list has entries.
  if (Box("Searching for servers..", line, false, true) == lobby::kCancel) Hole_Punch_Clear({});
}

void EndAttempt() {
  // Stops the sending and the progress box but leaves the join_replied flags alone, so a refusal's
  // box stays until the player confirms it.
  Self(v::join_server) = 0;
  Self(v::request_join) = 0;
}

void JoinOutcome() {
  // The punch-through box goes first; returning here keeps two boxes from being drawn over each
  // other.
  if (ListSize(Self(v::web_explore_ip)) > 0) return;
  bool any = false;
  for (v::Instance flag : {v::join_server, v::join_replied_full, v::join_replied_version, v::join_replied_banned,
                           v::join_replied_wrong_pass}) {
    any = any || Self(flag).Real() >= 1;
  }
  if (!any) return;
  // The host's answers are tested before the time-out, so a refusal that has arrived is shown as
  // such even when the ten seconds have also run out.
  if (IsSet(Self(v::join_replied_full))) {
    EndAttempt();
    if (Box("Server full.", "The server is currently full", true, false) == lobby::kContinue) {
      Self(v::join_replied_full) = 0;
    }
  } else if (IsSet(Self(v::join_replied_version))) {
    EndAttempt();
    const std::string line = "Server version is " + Self(v::join_server_version).Get().Text() + "\rClient version is " +
                             Global(g::game_version).Get().Text();
    if (Box("Incorrect game version!", line, true, false) == lobby::kContinue) {
      Self(v::join_replied_version) = 0;
      Self(v::join_server_version) = "";
    }
    Link(412, "Click to visit download page", g::web_update_page);
  } else if (IsSet(Self(v::join_replied_banned))) {
    EndAttempt();
    if (Box("Banned!", "Your IP & port combination were\rpreviously banned from this game server.", true, false) ==
        lobby::kContinue) {
      Self(v::join_replied_banned) = 0;
    }
  } else if (IsSet(Self(v::join_replied_wrong_pass))) {
    EndAttempt();
    if (Box("Incorrect password.", "The password entered was incorrect", true, false) == lobby::kContinue) {
      Self(v::join_replied_wrong_pass) = 0;
    }
  } else if (!(Value(CurrentTime()) < Self(v::join_server_time) + Self(v::join_server_time_max))) {
    // request_join is cleared just below, so the message is written once although this branch runs
    // on each frame the box is up. join_server stays set and keeps the box there until it is
    // confirmed.
    if (IsSet(Self(v::request_join)))
      Call(bi::show_debug_message, Value("join failed: no response from " + JoinAddress()));
    Self(v::request_join) = 0;
    if (Box("Failed to connect", "No response received from server.", true, false) == lobby::kContinue) {
      Self(v::join_server) = 0;
    }
  } else {
    std::string line = Text_Get_Lists_Strip({Self(v::join_nm)}).Text() + "\r@ " + Self(v::join_ip).Get().Text() + ":" +
                       Call(bi::string, Self(v::join_pt)).Text() + "\rConnection attempt " +
                       Call(bi::string, Self(v::request_try)).Text();
    // The extra line appears past the halfway point: 5000 milliseconds into a limit of 10000.
    const double half = Self(v::join_server_time).Real() + Self(v::join_server_time_max).Real() * 0.5;
    if (Value(CurrentTime() - half) > Value(0)) line += "\r(Server is taking a bit long..)";
    if (Box("Joining game..", line, false, true) == lobby::kCancel) EndAttempt();
  }
}

void MissingBoxes() {
  // JoinListed sets these flags and stops at the first thing missing, so one click raises one of
  // the two boxes.
  if (IsSet(Self(v::dont_have_map))) {
    const std::string line = "The server is running the map..\r> " + Self(v::dont_have_map_string).Get().Text() +
                             " <\rThis map is currently not installed.";
    if (Box("Map not installed!", line, true, false) == lobby::kContinue) Self(v::dont_have_map) = 0;
    Link(432, "Click here to UPGRADE!", g::web_upgrade_page);
  }
  if (IsSet(Self(v::dont_have_type))) {
    const std::string line = "The server is running game type..\r> " + Self(v::dont_have_type_string).Get().Text() +
                             " <\rThis game type is currently not installed.";
    if (Box("Game type not installed!", line, true, false) == lobby::kContinue) Self(v::dont_have_type) = 0;
    Link(432, "Click here to update.", g::web_upgrade_page);
  }
}

// Back comes after the overlays, so a box of the browser's own would leave it
// bright above the box's dimming: while one is up, the button (inert then)
// takes the same veil.
void BackButton() {
  Self(v::posx) = 80;
  Self(v::posy) = 575;
  const bool clicked = IsSet(
      Menu_Option_Graphic({80, 575, spr::spr_button_back, 0, 124, 66, snd::snd_button_back, 0, Busy()}));
  // Asks afresh instead of using the stored busy flag, because a join started or a box closed
  // earlier in this frame has changed the answer.
  if (OwnBoxUp()) ui::VeilMenuOptionGraphic(80, spr::spr_button_back, 124, 0, ui::kBoxDimming);
  const bool escape = IsSet(Call(bi::keyboard_check_pressed, kEscape)) && !IsSet(Self(v::false_flag));
  if (!clicked && !escape) return;
  Self(v::kill) = 1;
  Self(v::quit_to_menu) = 1;
  // Forgets the key press, so that it is not read a second time by whatever takes over from the
  // browser.
  Call(bi::keyboard_clear, kEscape);
  InstanceDestroy();
}

}  // namespace

bool lobby::BrowserBoxUp(const Value& browser) {
  // These flags and the list below must match what JoinOutcome, MissingBoxes and PunchThroughBox
  // draw: a box whose flag is absent here would leave the controls live beneath it.
  for (v::Instance flag : {v::join_server, v::join_replied_full, v::join_replied_version, v::join_replied_banned,
                           v::join_replied_wrong_pass, v::dont_have_map, v::dont_have_type}) {
    if (Target(browser, flag).Get().Real() >= 1) return true;
  }
  return ListSize(Target(browser, v::web_explore_ip)) > 0;
}

GAME_EVENT(obj_serverlist_Draw_0) {
  Call(bi::draw_background_stretched, bg::bg_menu, BuiltinAt(bv::view_xview, 0), BuiltinAt(bv::view_yview, 0),
       BuiltinAt(bv::view_wview, 0), BuiltinAt(bv::view_hview, 0));
  Call(bi::draw_set_colour, kBlack);
  Call(bi::draw_background, bg::bg_serverlist, 6, 82);
  // Has to come before the first control, since Busy() returns what is stored here.
  Self(v::false_flag) = ComputeBusy();
  Self(v::posx) = 30;
  Self(v::posy) = 30;
  if (Selector(1, 30, 180, 0)) {
    if (Tab() == kInternet) Self(v::send_net_request) = 1;
    // Changing the connection type drops a join in progress, whose target belonged to the tab just
    // left.
    Self(v::request_join) = 0;
  }
  if (OnSpecify()) {
    SpecifyFields();
    DrawNotice();
  } else {
    DestroyFields();
  }
  Centred(119, 34, 30, 180, Self(v::setup_lists).At(1, Tab()));
  if (!OnSpecify()) {
    Self(v::posx) = 280;
    Self(v::posy) = 30;
    Selector(2, 280, 490, 2);
    Centred(400, 34, 280, 490, Self(v::setup_lists).At(2, Option(2).Int()));
    if (Button(610, "REFRESH", 0, Busy())) Refresh();
    if (Button(760, "CREATE", 1, Busy())) {
      Create();
      // The instance and its lists are gone after Create, so nothing below may run.
      return;
    }
  }
  // Also disabled while a request is running, so a second click cannot restart the attempt.
  if (Button(910, "JOIN", 2, Busy() || Self(v::request_join).Real() >= 1)) {
    if (OnSpecify()) {
      JoinTyped();
    } else {
      JoinListed();
    }
  }
  // Placed after the buttons, so a click on JOIN sends its first request in the same frame.
  JoinPump();
  if (IsSet(Self(v::kill))) return;
  Self(v::posx) = 81;
  Self(v::posy) = 280;
  // DrawRows is not called on the direct-join tab; with the height at zero, ScrollBar sees an
  // empty list there and resets itself.
  Self(v::scrub_window_current_height) = 0;
  if ((OnSpecify() ? 0 : DrawRows()) == 0 && !Busy()) DrawEmptyList();
  ScrollBar();
  PunchThroughBox();
  JoinOutcome();
  MissingBoxes();
  BackButton();
}

}  // namespace game
