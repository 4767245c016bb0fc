// The player page's second-level pages of the main menu: name, colour,
// controls, crosshair and the taunt page, the menu's input object (binding
// field or name box) and the in-match announcements of a changed setting.
#include <algorithm>
#include <string>

#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/hud/scripts.h"
#include "game/front_end/front_end.h"
#include "game/front_end/scripts.h"
#include "game/net_core/scripts.h"
#include "game/ui/scripts.h"
#include "game/ui/widgets.h"
#include "game/player_registry/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/send.h"

namespace game {

namespace {

bool IsHost() { return IsSet(Global(g::iamserver)); }
bool EscapePressed() { return IsSet(Call(bi::keyboard_check_pressed, kEscape)); }
// A stored escape press counts only while discard is set as well. The pages that ask Leaving()
// clear escape_pressed as soon as they act on it, so one press does not also close whatever comes
// next.
bool EscapeLatched() { return Self(v::discard).Real() >= 1 && Self(v::escape_pressed).Real() >= 1; }
bool BackButton(int state) {
  return IsSet(Menu_Option_Graphic({Self(v::back_x), Self(v::back_y), spr::spr_button_back, 0, 124, 66,
                                    snd::snd_button_back, state, Self(v::false_flag)}));
}
// BackButton stands first because || stops at the first true operand: put after the escape tests,
// the button would be skipped in the very frame in which escape is pressed.
bool Leaving(int backState) { return BackButton(backState) || EscapePressed() || EscapeLatched(); }

// The pages call this afresh on each run, so pos_y starts from the same height again and offsets
// from an earlier run cannot add up.
void BeginPage(const char* title) {
  Self(v::pos_y) = Self(v::orig_y);
  Self(v::menu_text) = title;
}

// A reliable setting message: from the host to every client with its own
// computer number, from a client to the host.
template <class ToClients, class ToHost>
void SendSetting(const ToClients& toClients, const ToHost& toHost) {
  if (IsHost()) {
    net::ReliableToAll(toClients);
  } else {
    net::ReliableToHost(toHost);
  }
}

int32_t Own() { return net::Whole(Global(g::computer_name)); }

// Called on the host alone, after the name or colour page has written the new value to the
// registry row.
void RestartLocalPlayer() { Target(Get_Instance_From_Comp_Name({Global(g::computer_name)}), v::virgin) = 1; }

// GameMaker keeps one ini file open at a time, so this must not be called between another ini_open
// and its ini_close. ini_write_string takes text: callers with a number convert it with string
// first.
void SaveText(const char* section, const char* key, const Value& text) {
  Call(bi::ini_open, "player_info.ini");
  Call(bi::ini_write_string, section, key, text);
  Call(bi::ini_close);
}

}  // namespace

namespace front_end {

// The host has no one to send its own change back to it, so it updates its registry row and shows
// the info text here. A client is done once the message is sent and leaves its own row alone.
void AnnounceTeam() {
  const int32_t team = net::Whole(Global(g::player_team));
  SendSetting(net::from_host::PlayerTeam{.computer = Own(), .team = team}, net::from_client::PlayerTeam{.team = team});
  if (!IsHost()) return;
  Set_Team_From_Comp_Name({Global(g::computer_name), Global(g::player_team)});
  Add_Info_Text_Team(
      {Get_Client_Player_Name_From_Name({Global(g::computer_name)}), Global(g::player_team), Global(g::computer_name)});
}

void ApplyEffectsVolume() { Audio_Emitter_Gain_All_Players({Global(g::volume_sfx)}); }

// ---- name ----

void NamePage() {
  BeginPage("player name");
  // The page runs repeatedly while it is open; the existence test makes the box once, so the typed
  // text is not overwritten with the stored name in the next frame.
  if (!InstanceExists(obj::obj_main_menu_input)) {
    Self(v::inp) = InstanceCreate(260, Self(v::pos_y).Real() + 70, obj::obj_main_menu_input);
    Target(Self(v::inp), v::menu_type) = 0;
    Target(Self(v::inp), v::tttmyText) = Global(g::player_name);
  }
  if (!Leaving(17)) return;
  Self(v::escape_pressed) = 0;
  // The text has to be read before the box is destroyed below. An undefined or empty text leaves
  // the earlier name in place, and that name is then saved again.
  Value text = Target(Self(v::inp), v::tttmyText);
  if (!text.IsUndefined() && text.Text() != "") Global(g::player_name) = Make_Server_Safe({text});
  With(obj::obj_main_menu_input, [] { Call(bi::instance_destroy); });
  SaveText("player", "name", Global(g::player_name));
  if (IsSet(Self(v::discard))) {
    // The registry still holds the name the others know. Comparing it with the new one keeps an
    // unchanged name from being announced, and it must be read before the host overwrites the row,
    // because the info text needs both names.
    Value old = Get_Client_Player_Name_From_Name({Global(g::computer_name)});
    if (old != Global(g::player_name).Get()) {
      const std::string name = net::TextOf(Global(g::player_name));
      SendSetting(net::from_host::PlayerName{.computer = Own(), .name = name},
                  net::from_client::PlayerName{.name = name});
      if (IsHost()) {
        Set_Play_Name_From_Comp_Name({Global(g::computer_name), Global(g::player_name)});
        Add_Info_Text_Name({old, Global(g::player_name)});
        RestartLocalPlayer();
      }
    }
  }
  Self(v::menu_on) = 2;
}

// ---- colour ----

void ColourPage() {
  BeginPage("colour");
  // The middle of the view in room coordinates. It is worked out on each run and handed to both
  // the preview and the wheel, so the two stay together when the view moves.
  const double px = Builtin(bv::view_xview).Real() + Builtin(bv::view_wview).Real() * 0.5;
  const double py = Self(v::pos_y).Real() + 180;
  if (!InstanceExists(obj::obj_player_fake)) Self(v::preview) = InstanceCreate(px, py, obj::obj_player_fake);
  if (!InstanceExists(obj::obj_colour_wheel)) {
    Self(v::cw) = InstanceCreate(px, py, obj::obj_colour_wheel);
    Target(Self(v::cw), v::colour) = Global(g::player_color);
  }
  // The preview follows the wheel while the user is still choosing. This is the page's one use of
  // the wheel's colour after creation: what gets saved and sent below is the global player_color.
  Target(Self(v::preview), v::display_colour) = Target(Self(v::cw), v::colour).Get();
  if (InstanceExists(Self(v::preview))) {
    With(Self(v::preview), [&] {
      SetBuiltin(bv::x, px);
      SetBuiltin(bv::y, py);
    });
  }
  Target(Self(v::cw), v::center_x) = px;
  Target(Self(v::cw), v::center_y) = py;
  if (!Leaving(18)) return;
  Self(v::escape_pressed) = 0;
  if (InstanceExists(Self(v::preview))) With(Self(v::preview), [] { Call(bi::instance_destroy); });
  With(obj::obj_colour_wheel, [] { Call(bi::instance_destroy); });
  SaveText("player", "color", Call(bi::string, Global(g::player_color)));
  // Outside a session (discard not set) the colour is just saved. Otherwise it is sent when it
  // differs from the registry's, so opening and closing the page announces nothing.
  if (IsSet(Self(v::discard)) &&
      Get_Colour_From_Comp_Name({Global(g::computer_name)}) != Global(g::player_color).Get()) {
    const int64_t colour = net::Whole64(Global(g::player_color));
    SendSetting(net::from_host::PlayerColour{.computer = Own(), .colour = colour},
                net::from_client::PlayerColour{.colour = colour});
    if (IsHost()) {
      Set_Player_Colour_From_Comp_Name({Global(g::computer_name), Global(g::player_color)});
      Add_Info_Text_Colour({Global(g::computer_name)});
      RestartLocalPlayer();
    }
  }
  Self(v::menu_on) = 2;
}

}  // namespace front_end

// ---- controls ----

namespace {

// One bindable control. Its position in kActions is also its index in g::controls and in
// obj_init_level's contrl, so entries cannot be reordered without changing what those indices
// mean. The label is drawn beside the field; the key names the entry in the ini file.
struct Action {
  const char* label;
  const char* key;
};
constexpr Action kActions[18] = {
    {"LEFT", "left"},
    {"RIGHT", "right"},
    {"JUMP / DOUBLE JUMP", "jump"},
    {"FIRE", "fire"},
    {"NEXT WEAPON", "next"},
    {"PREV WEAPON", "prev"},
    {"TAUNT MENU", "taunt"},
    {"TALK", "talk"},
    {"SCOREBOARD", "scores"},
    {"OPTIONS MENU", "options"},
    {"CONSOLE", "console"},
    {"SNOWBALL GUN", "snow"},
    {"MP-5", "mp5"},
    {"ROCKET LAUNCHER", "rocket"},
    {"ZIRODAREROD", "nebula"},
    {"CROSSBOW", "cross"},
    {"ZUVID IRAV", "jolt"},
    {"MINE", "mine"},
};
// A tab of the controls page. tabX counts from the view's left edge; first and last are inclusive
// indices into kActions. The three ranges cover 0 to 17 without gap or overlap, which lets
// ControlsPage find the open tab from any field's action.
struct Group {
  const char* tab;
  double tabX;
  int first, last;
};
constexpr Group kGroups[3] = {{"Move & Fire", 340, 0, 5}, {"General", 485, 6, 10}, {"Weapon Selection", 590, 11, 17}};
constexpr int kMine = 17;

// InstanceCreate runs the Create event at once, and that event resets these same fields, so they
// have to be assigned after it returns. cn_txt must already hold the label for this action.
void AddBindingField(int action, double x, double y) {
  int32_t field = InstanceCreate(x, y, obj::obj_main_menu_input);
  Target(field, v::menu_type) = 1;
  Target(field, v::control_type) = action;
  Target(field, v::control_code) = Global(g::controls)[action];
  Target(field, v::control_text) = Self(v::cn_txt)[action];
}

// Lays out one field per action, 50 pixels apart. With pos_y at 200, section 2 puts actions 11 to
// 16 at x 350 and y 250, 300 and so on to 500, while the mine goes to a second column at x 650,
// level with the first row at 250. The other sections use a single column at x 460.
void BuildGroup(int section) {
  const Group& group = kGroups[section];
  Self(v::cn_at) = Self(v::pos_y).Real() + 50;
  Self(v::cn_plus) = 50;
  for (int i = group.first; i <= group.last; ++i) Self(v::cn_txt).Set(i, kActions[i].label);
  Self(v::cn_at_orig) = Self(v::cn_at);
  for (int i = group.first; i <= group.last; ++i) {
    double x = section == 2 ? (i == kMine ? 650 : 350) : 460;
    if (section == 2) Self(v::inp_x) = x;
    double y = i == kMine ? Self(v::cn_at_orig).Real() : Self(v::cn_at).Real();
    AddBindingField(i, x, y);
    if (i != kMine) Self(v::cn_at) = Self(v::cn_at).Real() + Self(v::cn_plus).Real();
  }
}

void DestroyFields() {
  With(obj::obj_main_menu_input, [] { Call(bi::instance_destroy); });
}

}  // namespace

namespace front_end {

void ControlsPage() {
  BeginPage("controls");
  // Both start from 0 on each run. A clicked tab therefore has to lead to its group being built
  // within the same run, since section is 0 again in the next; 0 is also the group that opens
  // first.
  Self(v::section) = 0;
  Self(v::active) = 0;
  // Inside With, Self is a field and Other is the menu: one field waiting for a key is enough to
  // set the menu's active. This has to come before the tabs, which receive the flag.
  With(obj::obj_main_menu_input, [] {
    if (IsSet(Self(v::clicked))) Other(v::active) = 1;
  });
  const double vx = Builtin(bv::view_xview).Real();
  const bool listening = IsSet(Self(v::active));
  for (int s = 0; s < 3; ++s) {
    if (IsSet(Text_Link({vx + kGroups[s].tabX, Self(v::pos_y).Real() + 10, kGroups[s].tab, font::fnt_button_smaller,
                         kWhite, listening}))) {
      // Removing the old fields is what triggers the switch: BuildGroup below runs when no field
      // exists, and it takes the section stored here.
      Self(v::section) = s;
      DestroyFields();
    }
  }
  if (!InstanceExists(obj::obj_main_menu_input)) BuildGroup(Self(v::section).Int());
  // The open group's tab stays underlined, as a tab under the pointer is:
  // the group its binding fields belong to.
  int open = -1;
  // The open group is derived from the fields themselves because section does not survive from run
  // to run. A field with action 12, for example, lies in 11 to 17 and gives group 2; with no
  // fields, open stays -1 and no line is drawn.
  With(obj::obj_main_menu_input, [&] {
    const int action = Self(v::control_type).Int();
    for (int s = 0; s < 3; ++s)
      if (kGroups[s].first <= action && action <= kGroups[s].last) open = s;
  });
  if (open >= 0) {
    const Group& group = kGroups[open];
    Call(bi::draw_set_font, font::fnt_button_smaller);
    Call(bi::draw_set_colour, kWhite);
    const double tabX = vx + group.tabX, tabY = Self(v::pos_y).Real() + 10;
    const double underline = tabY + Call(bi::string_height, group.tab).Real() - 5;
    Call(bi::draw_line, tabX, underline, tabX + Call(bi::string_width, group.tab).Real(), underline);
  }
  if (!Leaving(20)) return;
  // Cleared before the test for a listening field, so an escape latched while a field waits for
  // its key is dropped and does not close the page later.
  Self(v::escape_pressed) = 0;
  if (IsSet(Self(v::active))) return;  // a field is listening: the page stays
  if (InstanceExists(obj::obj_main_menu_input)) {
    Call(bi::ini_open, "player_info.ini");
    // All 18 bindings are written, not just the open group's: changes made under another tab live
    // on in g::controls although their fields are gone.
    for (int i = 0; i < 18; ++i)
      Call(bi::ini_write_string, "controls", kActions[i].key, Call(bi::string, Global(g::controls)[i]));
    Call(bi::ini_close);
    DestroyFields();
  }
  Self(v::menu_on) = 2;
}

// ---- crosshair ----

void CrosshairPage() {
  BeginPage("crosshair");
  const double vx = Builtin(bv::view_xview).Real(), y = Self(v::pos_y).Real();
  Call(bi::draw_set_alpha, 0.7);
  Call(bi::draw_set_colour, kWhite);
  Call(bi::draw_rectangle, vx + 140, y + 80, vx + 916, y + 185, 0);
  Call(bi::draw_set_alpha, 1);
  // The choice goes into the global at once, but the ini file and the crosshair object get it when
  // the page is left. The alpha is back at 1 by now, because draw settings carry over to whatever
  // is drawn next.
  Global(g::crosshair) = Selection_Menu_Horizontal(
      {vx + 160, y + 100, spr::spr_crosshair, 70, 15, 16711680, Global(g::crosshair), Self(v::false_flag)});
  if (!Leaving(21)) return;
  Self(v::escape_pressed) = 0;
  SaveText("player", "crosshair", Call(bi::string, Global(g::crosshair)));
  Target(obj::obj_crosshair, v::cross_h) = Global(g::crosshair).Get();
  Self(v::menu_on) = 2;
}

// ---- taunts and avatar ----

namespace {

// Rebuilds the device list from scratch and sets the time of the next check 200 ms ahead, so a
// device that is plugged in or removed shows up while the page is open. Resetting the arrays first
// matters when the list shrinks: going from three devices to one would otherwise leave entries 1
// and 2 behind.
void ReadRecordingDevices() {
  Self(v::taunt_fresh) = 0;
  Self(v::audio_check_time) = CurrentTime() + 200;
  Self(v::aud_count) = Call(bi::audio_get_recorder_count);
  Self(v::aud_arr) = 0;
  Self(v::aud_rate_arr) = 0;
  if (Self(v::aud_count).Real() > 0) {
    for (int i = 0; i < Self(v::aud_count).Int(); ++i) {
      // The info comes as a new ds_map that belongs to the caller. Without the destroy below, one
      // map per device would leak at each check.
      Value info = Call(bi::audio_get_recorder_info, i);
      Self(v::aud_rate_arr).Set(i, 16000);
      Self(v::aud_arr).Set(i, Call(bi::ds_map_find_value, info, "name"));
      Self(v::aud_dev_arr).Set(i, i);
      Call(bi::ds_map_destroy, info);
    }
  } else {
    // The dropdown gets one entry to show even when there is no device.
    Self(v::aud_arr).Set(0, "NO RECORDING DEVICES");
    Self(v::aud_rate_arr).Set(0, 16000);
  }
  Dropdown_Setup({font::fnt_dimbo_serverlist, 300, 30, Self(v::aud_arr)});
}

// An editor's number field; one it has not set yet reads as `fallback`.
double EditorNumber(v::Instance var, double fallback) {
  Value value = Self(var);
  return value.IsNumber() ? value.Real() : fallback;
}

// Two passes over the editors: the first just asks whether one is playing or recording, and if so
// the page stays open with nothing saved or destroyed. The second saves and removes them.
void LeaveTauntPage() {
  Self(v::allow_back) = 1;
  With(obj::obj_taunt_edit, [] {
    if (EditorNumber(v::playing, 0) >= 1 || EditorNumber(v::recording, 0) >= 1) Other(v::allow_back) = 0;
  });
  if (!IsSet(Self(v::allow_back))) return;
  Call(bi::ini_open, "player_info.ini");
  With(obj::obj_taunt_edit, [] {
    // A soundId of -1, or one not set yet, means there is no taunt to save, so the ini entries of
    // that slot stay as they are. Editor 2 writes "taunt2" and "taunt_rate2".
    if (EditorNumber(v::soundId, -1) != -1) {
      std::string n = Call(bi::string, Self(v::num)).Text();
      Call(bi::ini_write_string, "taunts", "taunt" + n, Self(v::tttmyText));
      Call(bi::ini_write_string, "taunts", "taunt_rate" + n, Call(bi::string, Self(v::taunt_rate)));
    }
    Call(bi::instance_destroy);
  });
  Call(bi::ini_close);
  With(obj::obj_avatar_edit, [] { Call(bi::instance_destroy); });
  Self(v::aud_arr) = 0;
  Self(v::aud_rate_arr) = 0;
  Self(v::aud_dev_arr) = 0;
  Self(v::menu_on) = 2;
  Cursor_Set_Candy({});
}

}  // namespace

// Sets pos_x and pos_y itself instead of calling BeginPage. Both are changed further down while
// the page is laid out, and setting them on each run keeps those shifts from adding up.
void TauntPage() {
  const bool windows = Builtin(bv::os_type).Real() == 0;
  Self(v::menu_text) = windows ? "taunt & avatar" : "taunts";
  Self(v::pos_y) = 280;
  Self(v::pos_x) = 360;
  // taunt_fresh forces a read of the devices without waiting for the 200 ms to pass.
  if (Self(v::taunt_fresh).Real() >= 1 || CurrentTime() > Self(v::audio_check_time).Real()) ReadRecordingDevices();
  // The device list, the three taunt rows and the avatar stand on one panel
  // in the lobby's style (the editors draw after the menu, so over it), so
  // that the page reads as one form and not as loose widgets on the sky.
  // Its bottom lies below the avatar where there is one, else below the
  // third row.
  constexpr double kPanelLeft = 110, kPanelTop = 258, kPanelRight = 966;
  const double panelBottom = windows ? 566 : 432;
  ui::DrawNightFrame(kPanelLeft, kPanelTop, kPanelRight, panelBottom);
  Call(bi::draw_sprite, spr::spr_holly, 0, kPanelLeft, kPanelTop);
  Dropdown_Menu({Self(v::pos_x).Real() - 230, Self(v::pos_y), 0});
  Self(v::aud_device_on) = Self(v::dd_on);
  write_cursor({0});
  Self(v::pos_x) = Self(v::pos_x).Real() + 170;
  // The editors are made once, at x 530 and y 280, 330 and 380; the avatar editor follows at 430,
  // where pos_y stands after the loop.
  if (!InstanceExists(obj::obj_taunt_edit)) {
    for (int k = 1; k <= 3; ++k) {
      int32_t editor = InstanceCreate(Self(v::pos_x).Real(), Self(v::pos_y).Real(), obj::obj_taunt_edit);
      Target(editor, v::num) = k;
      Target(editor, v::parent) = Builtin(bv::id);
      Self(v::pos_y) = Self(v::pos_y).Real() + 50;
    }
    if (windows) InstanceCreate(Self(v::pos_x).Real(), Self(v::pos_y).Real(), obj::obj_avatar_edit);
  }
  // The latched escape is not consulted here, and LeaveTauntPage may still refuse to close the
  // page.
  if (BackButton(29) || EscapePressed()) LeaveTauntPage();
}

}  // namespace front_end

// ---- the menu's input object: a binding field or the name box ----

GAME_EVENT(obj_main_menu_input_Create_0) {
  // The defaults describe a name box. Whoever wants a binding field overwrites menu_type and the
  // control fields after creation; virgin then makes the first draw look up the key's name, when
  // control_code is already the final one.
  Self(v::menu_type) = 0;
  Self(v::control_type) = 0;
  Self(v::control_code) = -1;
  Self(v::control_text) = "";
  Self(v::control_alias) = "";
  Self(v::clicked) = 0;
  Self(v::others_active) = 0;
  Self(v::virgin) = 1;
  Self(v::width) = 200;
  Self(v::height) = 40;
  // The creator gives x from the view's left edge and y in the room.
  Self(v::rel_x) = Builtin(bv::x);
  Self(v::rel_y) = Builtin(bv::y).Real() - Builtin(bv::view_yview).Real();
  write_reset({});
}

namespace {

// Packs keys and mouse input into one number. Keys are positive; mouse buttons are negated, so
// left, right and middle give -1, -2 and -3; the wheel takes -4 and -5. -10 means nothing was
// pressed, and is also stored for an unbound action. A key wins over a mouse button in the same
// frame.
Value CapturedCode() {
  if (IsSet(Call(bi::keyboard_check_pressed, 1))) return Builtin(bv::keyboard_key);
  if (IsSet(Call(bi::mouse_check_button_pressed, -1))) return -Builtin(bv::mouse_button).Real();
  if (IsSet(Call(bi::mouse_wheel_up))) return -4;
  if (IsSet(Call(bi::mouse_wheel_down))) return -5;
  return -10;
}

// Ends the listening state and stores the binding. A code for which Button_Get has no name cannot
// be bound, and the code kept by StartListening comes back.
void ApplyCapture(const Value& code) {
  Self(v::control_code) = code;
  Self(v::control_alias) = Button_Get({code});
  Self(v::clicked) = 0;
  if (Self(v::control_alias).Get().Text().empty()) {
    Self(v::control_code) = Self(v::control_code_last);
    Self(v::control_alias) = Button_Get({Self(v::control_code)});
  }
  const bool match = InstanceExists(obj::obj_init_level);
  CInstance* me = SelfInstance();
  // A code may serve one of the existing fields only: another field that holds it is unbound, on
  // screen, in g::controls and, during a match, in the level's own table.
  With(obj::obj_main_menu_input, [&] {
    if (SelfInstance() == me || Self(v::control_code).Get() != Of(me, v::control_code).Get()) return;
    Self(v::control_code) = -10;
    Self(v::control_alias) = "";
    Global(g::controls).Set(Self(v::control_type).Int(), -10);
    if (match) {
      // Copied to a local first, because inside the nested With Self is the level object and no
      // longer the field.
      Value action = Self(v::control_type);
      With(obj::obj_init_level, [&] { Self(v::contrl).Set(action.Int(), -10); });
    }
  });
  Global(g::controls).Set(Self(v::control_type).Int(), Self(v::control_code));
  if (match) {
    Value action = Self(v::control_type), bound = Self(v::control_code);
    With(obj::obj_init_level, [&] { Self(v::contrl).Set(action.Int(), bound); });
  }
}

// Runs while the pointer is over the field. A click is accepted only if no other field is
// listening, so a single key press cannot be captured twice.
void StartListening() {
  Self(v::mouse_over) = 1;
  Self(v::others_active) = 0;
  CInstance* me = SelfInstance();
  With(obj::obj_main_menu_input, [&] {
    if (SelfInstance() != me && IsSet(Self(v::clicked))) Of(me, v::others_active) = 1;
  });
  if (IsSet(Call(bi::mouse_check_button_pressed, 1)) && !IsSet(Self(v::others_active))) {
    // Takes the click away so that code running later in this frame does not react to it too.
    Call(bi::mouse_clear, 1);
    Self(v::control_code_last) = Self(v::control_code);
    Self(v::control_alias_last) = Self(v::control_alias);
    Self(v::clicked) = 1;
    Self(v::control_alias) = "<enter control>";
  }
}

void BindingField() {
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  Self(v::mouse_over) = 0;
  // One of three things happens per draw: the first looks up the name of the binding, a listening
  // field waits for input, and an idle one checks the pointer. The click that starts listening is
  // thus not captured as the new binding in the same draw.
  if (IsSet(Self(v::virgin))) {
    Self(v::control_alias) = Button_Get({Self(v::control_code)});
    Self(v::virgin) = 0;
  } else if (IsSet(Self(v::clicked))) {
    Self(v::press_code) = CapturedCode();
    // Mouse and wheel codes are negative, so the test is against -10 and not 0: wheel down (-5) is
    // applied, while -10 keeps the field listening.
    if (Self(v::press_code).Real() > -10) ApplyCapture(Self(v::press_code));
  } else if (IsSet(Mouse_Within({x, y, Self(v::width), Self(v::height)}))) {
    StartListening();
  }
  const bool lit = IsSet(Self(v::clicked)) || (IsSet(Self(v::mouse_over)) && !IsSet(Self(v::others_active)));
  const double x2 = x + Self(v::width).Real(), y2 = y + Self(v::height).Real();
  Call(bi::draw_set_colour, lit ? Value(0) : Value(4210752));
  Call(bi::draw_rectangle, x, y, x2, y2, 0);
  Call(bi::draw_set_colour, lit ? Global(g::col_red2).Get() : Value(8421504));
  Call(bi::draw_rectangle, x, y, x2, y2, 1);
  Call(bi::draw_set_font, font::fnt_screen_type);
  Call(bi::draw_set_colour, kWhite);
  // Right-aligned, the label ends 3 pixels left of the box whatever its length. The alignment is
  // put back to 0 afterwards since later drawing shares it.
  Call(bi::draw_set_halign, 2);
  Call(bi::draw_text, x - 3, y + 4, Self(v::control_text) + Value(": "));
  Call(bi::draw_set_halign, 0);
  Call(bi::draw_text, x + 3, y + 4, Self(v::control_alias));
}

// Typing reaches the name only once the box is clicked: until then a line
// under the box says so.
void NameHint(double x, double y) {
  // clicked is not cleared for a name box, so the hint stays away once the box has been selected,
  // even if it loses the selection.
  if (IsSet(Self(v::tttiAmSelected))) Self(v::clicked) = 1;
  if (IsSet(Self(v::clicked))) return;
  Call(bi::draw_set_font, font::fnt_menu_subtext);
  Call(bi::draw_set_colour, kWhite);
  Call(bi::draw_set_halign, 1);
  Call(bi::draw_text, x + 237, y + 72, "Click the box to change your name");
  Call(bi::draw_set_halign, 0);
}

// Example for the padding: with text 30 pixels high, pad is 15, so the text starts 15 below the
// top edge and is 470 wide, which with the padding reaches the box's right edge at 485. The lower
// limit of 2 takes over for text higher than 56 pixels.
void NameBox() {
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  Call(bi::draw_set_colour, 0);
  Call(bi::draw_rectangle, x - 10, y, x + 485, y + 60, 0);
  Call(bi::draw_set_colour, Global(g::col_red2));
  Call(bi::draw_rectangle, x - 10, y, x + 485, y + 60, 1);
  write_cursor({0});
  Call(bi::draw_set_font, font::fnt_menu_input);
  Call(bi::draw_set_colour, kWhite);
  // The name sits in the middle of the 60-pixel box, and the field's click
  // area (the text's height and width and the padding around them) covers
  // the whole box, to its right edge.
  const double pad = std::max(2.0, (60 - Call(bi::string_height, "TMP").Real()) / 2);
  // The field draws its own flashing caret after the name.
  Self(v::tttmyText) = write_text_ext_input_restricted({x, y + pad, 485 - pad, 20, pad, 50, 0});
  NameHint(x, y);
}

}  // namespace

GAME_EVENT(obj_main_menu_input_Draw_0) {
  // The position is rebuilt from the view on each draw, before the field is drawn or tested
  // against the pointer, so the object keeps its place on screen when the view moves.
  Self(v::view_left) = Builtin(bv::view_xview);
  Self(v::view_top) = Builtin(bv::view_yview);
  SetBuiltin(bv::x, Self(v::view_left).Real() + Self(v::rel_x).Real());
  SetBuiltin(bv::y, Self(v::view_top).Real() + Self(v::rel_y).Real());
  if (IsSet(Self(v::menu_type))) {
    BindingField();
  } else {
    NameBox();
  }
}

GAME_EVENT(obj_main_menu_input_Destroy_0) { Cursor_Set_Candy({}); }

}  // namespace game
