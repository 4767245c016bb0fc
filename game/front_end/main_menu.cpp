// The main menu: the front end's menu and, while a match runs, its options
// overlay. Each page is a block of the Draw event chosen by `menu_on`.
#include <initializer_list>
#include <string>

#include "game/common/resources.h"
#include "game/host_messages/scripts.h"
#include "game/front_end/front_end.h"
#include "game/client_messages/scripts.h"
#include "game/front_end/scripts.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/ui/scripts.h"
#include "game/ui/widgets.h"

namespace game {
namespace {

constexpr int kAll = -3;
// The menu (depth -800) starts with its opaque sky; the snow and the ducks
// it makes are drawn after it, over the sky.
constexpr double kInFrontOfMenuDepth = -801;

void InFrontOfTheMenu(int32_t id) {
  With(id, [] { SetBuiltin(bv::depth, kInFrontOfMenuDepth); });
}

bool OnPage(double page) { return Same(Self(v::menu_on), page); }
bool InMatch() { return IsSet(Self(v::discard)); }
bool Disabled() { return IsSet(Self(v::false_flag)); }
bool EscapePressed() { return IsSet(Call(bi::keyboard_check_pressed, kEscape)); }
bool EscapeLatched() { return Self(v::discard).Real() >= 1 && Self(v::escape_pressed).Real() >= 1; }

void BeginPage(const char* title, double offset = 0) {
  Self(v::pos_y) = Self(v::orig_y).Real() + offset;
  if (title) Self(v::menu_text) = title;
}
void NextRow() { Self(v::pos_y) = Self(v::pos_y).Real() + Self(v::spacing).Real(); }

// One entry of the column: a frame of the label sprite at the running row.
bool Entry(int frame, double width, int state) {
  return IsSet(Menu_Option_Graphic({Self(v::center_x), Self(v::pos_y), spr::spr_buttons, frame, width, 46,
                                    snd::snd_button_press, state, Self(v::false_flag)}));
}
// Entries that each open a page, one row after another (the running row
// ends below the last of them).
struct PageEntry {
  int frame;
  double width;
  int state;
  double page;
};
void PageEntries(std::initializer_list<PageEntry> entries) {
  bool first = true;
  for (const PageEntry& e : entries) {
    if (!first) NextRow();
    first = false;
    if (Entry(e.frame, e.width, e.state)) Self(v::menu_on) = e.page;
  }
}
bool BackButton(int state) {
  return IsSet(Menu_Option_Graphic({Self(v::back_x), Self(v::back_y), spr::spr_button_back, 0, 124, 66,
                                    snd::snd_button_back, state, Self(v::false_flag)}));
}

// After a first-level page: Escape during a match returns to the main page.
void FirstLevelEscapeLatch() {
  if (IsSet(Self(v::discard)) && IsSet(Self(v::escape_pressed))) {
    Call(bi::audio_play_sound_on, Global(g::global_emitter), snd::snd_button_back, 0, 1);
    Self(v::menu_on) = 0;
    Self(v::escape_pressed) = 0;
  }
}
// A first-level page that keeps nothing: back button or Escape to the main page.
void LeaveFirstLevel(int backState) {
  if (BackButton(backState) || EscapePressed()) Self(v::menu_on) = 0;
  FirstLevelEscapeLatch();
}
// Whether a second-level page is being left (its own work then sends it back
// to the player page); the latch is consumed first.
bool LeavingSecondLevel(int backState) {
  if (!(BackButton(backState) || EscapePressed() || EscapeLatched())) return false;
  Self(v::escape_pressed) = 0;
  return true;
}

void SaveSetting(const char* section, const char* key, const Value& value) {
  Call(bi::ini_open, "player_info.ini");
  Call(bi::ini_write_string, section, key, Call(bi::string, value));
  Call(bi::ini_close);
}

// ---- the frame ----

void DrawBackdrop() {
  const double vx = Builtin(bv::view_xview).Real(), vy = Builtin(bv::view_yview).Real();
  const double vw = Builtin(bv::view_wview).Real(), vh = Builtin(bv::view_hview).Real();
  if (!InMatch()) {
    Call(bi::draw_background_stretched, bg::bg_menu, vx, vy, vw, vh);
    Call(bi::draw_sprite, spr::spr_menu_title, Self(v::title_on), 170, 10);
    Self(v::title_on) = Self(v::title_on).Real() + 1;
    if (Self(v::title_on).Real() >= Self(v::title_max).Real()) Self(v::title_on) = 0;
    Call(bi::draw_sprite, spr::spr_menu_snowman, 0, 730, 30);
    Self(v::back_x) = vx + 80;
    Self(v::back_y) = vy + 575;
    Self(v::orig_y) = vy + 260;
  } else {
    Call(bi::draw_sprite_stretched_ext, spr::spr_black, 0, vx, vy, vw, vh, 0, 0.7);
    Call(bi::draw_sprite_stretched_ext, spr::spr_black, 0, vx + 100, vy + 100, vw - 200, vh - 200, 0, 0.6);
    Self(v::back_x) = vx + 100;
    Self(v::back_y) = vy + 500;
    Self(v::orig_y) = vy + 160;
  }
  Self(v::pos_y) = Self(v::orig_y);
  Self(v::spacing) = 60;
}

// The page's title is a half-transparent white, which on the lighter blue of
// the front end's sky reads too faintly: there it stands on a small night
// plate (the taunt page's navy in its gold edge), padded round its letters,
// on which it reads clearly whatever lies behind. In a match the overlay's
// dark veil behind it does the same, and the return page's card hangs just
// below its letters, so it has no plate there.
void DrawTitlePlate(double left, double top, double width, double height) {
  constexpr double kPadX = 18, kPadY = 4;
  ui::DrawNightFrame(left - kPadX, top - kPadY, left + width + kPadX, top + height + kPadY);
}

void DrawTitle() {
  Call(bi::draw_set_font, font::fnt_end_of_match);
  double width = Call(bi::string_width, Self(v::menu_text)).Real();
  if (!InMatch() && width > 0) {
    DrawTitlePlate(Self(v::center_x).Real() - width * 0.5, Self(v::orig_y).Real() - 60, width,
                   ui::TextHeight(Self(v::menu_text)));
  }
  Call(bi::draw_text_colour, Self(v::center_x).Real() - width * 0.5, Self(v::orig_y).Real() - 60, Self(v::menu_text),
       kWhite, kWhite, kWhite, kWhite, 0.5);
}

// ---- main page ----

void DrawFrontEndExtras() {
  Call(bi::draw_sprite_ext, spr::spr_logo_ring, 0, 100, 530, 1, 1, 0, 0, 1);
  Call(bi::draw_sprite_ext, spr::spr_logo_picture, 0, 100, 530, 1, 1, 0, 0, 1);
  if (IsSet(Button_Pulsate_Execute({0, 750, 531, Self(v::false_flag)})))
    Call(bi::url_open, Global(g::website) + Global(g::web_help_page));
  static const char* const kSocial[3] = {"VELMORANT_SOCIAL1", "VELMORANT_SOCIAL2", "VELMORANT_SOCIAL3"};
  for (int i = 1; i <= 3; ++i) {
    if (IsSet(Button_Pulsate_Execute({i, 770 + 60 * i, 531, Self(v::false_flag)})))
      Call(bi::url_open, front_end::Setting(kSocial[i - 1], front_end::kDefaultSiteWww));
  }
  // Pale gold: readable on the night sky of the menu's backdrop. Red, the
  // line's first colour, reads too faintly there, and even on a black plate
  // its thin strokes fall to 4:1 once the full screen scales the picture up.
  constexpr double kVersionColour = 0x80D8FF;  // RGB (255, 216, 128)
  Call(bi::draw_set_colour, kVersionColour);
  Call(bi::draw_set_font, font::fnt_description_med);
  Call(bi::draw_text, 897, 25, "version " + Global(g::game_version).Get().Text());
}

void MainPage() {
  Self(v::menu_text) = "main menu";
  const bool match = InMatch();
  if (!match) DrawFrontEndExtras();
  bool destroy = false;
  if (!match) {
    if (Entry(0, 121, 0)) {
      InstanceCreate(0, 0, obj::obj_serverlist);
      destroy = true;
    }
    NextRow();
  }
  PageEntries({{1, 174, 1, 2}, {2, 182, 2, 3}, {3, 226, 3, 4}});  // PLAYER, SOUNDS, GRAPHICS
  NextRow();
  if (!match) {
    if (Entry(4, 148, 4)) Self(v::menu_on) = 5;
    NextRow();
  }
  if (match && IsSet(Global(g::iamserver))) {
    if (Entry(13, 412, 5)) Self(v::menu_on) = 7;
    NextRow();
  }
  if (match) {
    if (Entry(14, 369, 6)) destroy = true;
    NextRow();
  }
  if (Entry(5, 105, 7)) Self(v::menu_on) = 6;

  if (match) {
    if (IsSet(Self(v::escape_pressed))) {
      destroy = true;
      Self(v::escape_pressed) = 0;
    }
  } else if (EscapePressed() && !Disabled()) {
    Call(bi::keyboard_clear, kEscape);
    Self(v::menu_on) = 6;
  }
  if (destroy) Call(bi::instance_destroy);
}

// ---- quit and return-to-lobby confirmations ----

void QuitPage() {
  Self(v::menu_text) = "QUIT?";
  BeginPage(nullptr);
  if (Entry(15, 87, 24)) {
    if (InMatch()) {
      if (IsSet(Global(g::iamserver))) {
        net::PlainToAll(net::Outgoing<net::from_host::HostLeft::Open>{});
        Disable_Server({});
      } else {
        net::PlainToHost(net::from_client::ClientLeaving{});
      }
      Target(obj::obj_init_level, v::kill) = 1;
    } else {
      With(kAll, [] { Call(bi::instance_destroy); });
      InstanceCreate(0, 0, obj::obj_cleanup_quit);
      return;
    }
  }
  NextRow();
  if (Entry(16, 66, 25)) Self(v::menu_on) = 0;
  LeaveFirstLevel(16);
}

// The return page keeps the main page's title over YES and NO. The question
// and its two answers lie together on one card in the interface's board
// style, hung below the title, so that they read as one question and
// neither answer as one to "main menu".
void AskReturnToLobby() {
  constexpr const char* kQuestion = "RETURN TO LOBBY?";
  // The card starts just below the title's letters (which end 43 pixels
  // below the title's line, 17 above the first row) and ends below NO (the
  // second row, 46 pixels tall); it is wide enough for the question and for
  // either answer at its largest when the pointer grows it. The question
  // stands on the card's header band, which a gold rule parts from the
  // answers.
  constexpr double kAboveRows = 17, kBand = 25, kEntryHeight = 46, kBelowAnswers = 16, kHalfWidth = 150;
  constexpr int kBandRed = 0x141450, kRuleGold = 0x32b6f2;
  const double cx = Self(v::center_x).Real(), top = Self(v::orig_y).Real() - kAboveRows;
  const double bottom = Self(v::orig_y).Real() + Self(v::spacing).Real() + kEntryHeight + kBelowAnswers;
  ui::DrawBoardFrame(cx - kHalfWidth, top, cx + kHalfWidth, bottom);
  Call(bi::draw_set_colour, kBandRed);
  Call(bi::draw_rectangle, cx - kHalfWidth + 3, top + 3, cx + kHalfWidth - 3, top + kBand - 1, 0);
  Call(bi::draw_set_colour, kRuleGold);
  Call(bi::draw_line, cx - kHalfWidth + 3, top + kBand, cx + kHalfWidth - 3, top + kBand);
  Call(bi::draw_sprite, spr::spr_holly, 0, cx - kHalfWidth, top);
  Call(bi::draw_set_font, font::fnt_menu_option);
  const double width = Call(bi::string_width, kQuestion).Real();
  draw_text_outline(
      {cx - width * 0.5, top, kQuestion, font::fnt_menu_option, Global(g::col_yellow1), Global(g::col_brown1), 1});
}

void ReturnToLobbyPage() {
  BeginPage(nullptr);
  AskReturnToLobby();
  if (Entry(15, 87, 26) && IsSet(Global(g::iamserver))) {
    Target(obj::obj_init_level, v::return_to_lobby) = 1;
    Target(obj::obj_init_level, v::kill) = 1;
  }
  NextRow();
  if (Entry(16, 66, 27)) Self(v::menu_on) = 0;
  if (InMatch() && (BackButton(16) || Self(v::escape_pressed).Real() >= 1)) {
    Self(v::menu_on) = 0;
    Self(v::escape_pressed) = 0;
  }
}

// ---- player page and its second-level pages ----

void PlayerPage() {
  BeginPage("player menu");
  // NAME, COLOUR, TEAM, CONTROLS, CROSSHAIR
  PageEntries({{6, 132, 8, 2.1}, {7, 181, 9, 2.2}, {8, 128, 10, 2.3}, {9, 239, 11, 2.4}, {10, 255, 12, 2.5}});
  if (!InMatch()) {
    NextRow();
    const bool windows = Builtin(bv::os_type).Real() == 0;
    if (Entry(windows ? 17 : 18, windows ? 390 : 180, 28)) {
      Self(v::menu_on) = 2.6;
      Self(v::taunt_fresh) = 1;
    }
  }
  LeaveFirstLevel(13);
}

void TeamPage() {
  BeginPage("team");
  Self(v::last_team) = Global(g::player_team);
  const double cx = Builtin(bv::view_xview).Real() + 510, cy = Self(v::pos_y).Real() + 40;
  // The two rows lie on a card in the interface's board style, the score
  // board's red plate in its gold edge with holly on its corner: the team
  // colours are dark, so the names stand on the plate's cream face, where
  // both read (the deep red alone leaves them too faint).
  Call(bi::draw_set_font, font::fnt_menu_option);
  const double rowHeight = Call(bi::string_height, "GREEN").Real();
  constexpr double kHalfWidth = 125, kPadding = 12, kPlate = 9, kShadow = 5, kShadowAlpha = 0.35;
  const double left = cx - kHalfWidth, right = cx + kHalfWidth;
  const double top = cy - kPadding, bottom = cy + 2 * rowHeight + kPadding;
  Call(bi::draw_set_colour, kBlack);
  Call(bi::draw_set_alpha, kShadowAlpha);
  Call(bi::draw_rectangle, left - kPlate + kShadow, top - kPlate + kShadow, right + kPlate + kShadow,
       bottom + kPlate + kShadow, 0);
  ui::DrawBoardFrame(left - kPlate, top - kPlate, right + kPlate, bottom + kPlate, true, kPlate);
  Call(bi::draw_sprite, spr::spr_holly, 0, left - kPlate, top - kPlate);
  Global(g::player_team) = Team_Choose({cx, cy, font::fnt_menu_option, Global(g::player_team)});
  // The chosen row is framed in its team's colour, two pixels wide across the
  // card, so that the choice reads as a selected row and not only as the
  // arrows typed round its name.
  const Value team = Global(g::player_team).Get();
  if (team == Value(0) || team == Value(1)) {
    constexpr double kRowInset = 10;
    constexpr int kRowFrame = 2;
    const double rowTop = cy + team.Real() * rowHeight;
    Call(bi::draw_set_colour, team == Value(0) ? Value(kGreen) : Global(g::col_red2).Get());
    for (int d = 0; d < kRowFrame; ++d) {
      Call(bi::draw_rectangle, left + kRowInset + d, rowTop + d, right - kRowInset - d, rowTop + rowHeight - d, 1);
    }
  }
  if (Global(g::player_team).Get() != Self(v::last_team).Get() && Self(v::discard).Real() >= 1)
    front_end::AnnounceTeam();
  if (LeavingSecondLevel(19)) {
    SaveSetting("player", "team", Global(g::player_team));
    Self(v::menu_on) = 2;
  }
}

// ---- sound, graphics and extras ----

void SoundPage() {
  BeginPage("sound menu");
  const double vx = Builtin(bv::view_xview).Real(), y = Self(v::pos_y).Real();
  Call(bi::draw_set_colour, kWhite);
  Call(bi::draw_set_font, font::fnt_menu_selection);
  Call(bi::draw_text, vx + 430, y + 37, "Sound FX Volume");
  Value sfx = Global(g::volume_sfx), music = Global(g::volume_music);
  Global(g::volume_sfx) = Slider({vx + 410, y + 70, 200, 28, 28, 28, 0, Global(g::volume_sfx), 0});
  Call(bi::draw_text, vx + 446, y + 157, "Music Volume");
  Global(g::volume_music) = Slider({vx + 410, y + 190, 200, 28, 28, 28, 1, Global(g::volume_music), 0});
  if (Global(g::volume_sfx).Get() != sfx) {
    front_end::ApplyEffectsVolume();
    Call(bi::audio_emitter_gain, Global(g::global_emitter), Global(g::volume_sfx));
  }
  if (Global(g::volume_music).Get() != music)
    Call(bi::audio_emitter_gain, Global(g::global_emitter_music), Global(g::volume_music));
  if (BackButton(13) || EscapePressed() || EscapeLatched()) {
    Call(bi::ini_open, "player_info.ini");
    Call(bi::ini_write_string, "volume", "sfx", Call(bi::string, Global(g::volume_sfx)));
    Call(bi::ini_write_string, "volume", "music", Call(bi::string, Global(g::volume_music)));
    Call(bi::ini_close);
    Self(v::menu_on) = 0;
  }
  FirstLevelEscapeLatch();
}

std::string LevelText(const Value& level) { return level.Real() == 0 ? "OFF" : Call(bi::string, level).Text() + "X"; }

void SaveGraphics() {
  Value aa = Global(g::graphics_aa), full = Global(g::graphics_full), sync = Global(g::graphics_sync);
  Global(g::graphics_aa) = Self(v::aa_on);
  Global(g::graphics_full) = Self(v::tick_box_arr)[0];
  Global(g::graphics_sync) = Self(v::tick_box_arr)[1];
  Call(bi::ini_open, "player_info.ini");
  Call(bi::ini_write_string, "graphics", "fullscreen", Call(bi::string, Global(g::graphics_full)));
  Call(bi::ini_write_string, "graphics", "sync", Call(bi::string, Global(g::graphics_sync)));
  Call(bi::ini_write_string, "graphics", "aa", Call(bi::string, Global(g::graphics_aa)));
  Call(bi::ini_close);
  if (Global(g::graphics_aa).Get() != aa || Global(g::graphics_sync).Get() != sync)
    Call(bi::display_reset, Self(v::aa_arr)[Self(v::aa_on).Int()], Global(g::graphics_sync));
  if (Global(g::graphics_full).Get() != full) Call(bi::window_set_fullscreen, Global(g::graphics_full));
}

// Full screen also changes off the graphics page (Alt+Enter, the window's
// own controls): the page's tick and the saved setting follow the window's
// real state, whichever way it changed.
void FollowFullScreen() {
  const Value real = Call(bi::window_get_fullscreen) > 0.5 ? 1 : 0;
  if (Global(g::graphics_full).Get() == real) return;
  Global(g::graphics_full) = real;
  Tick_Box_Force_Value({0, real});
  Call(bi::ini_open, "player_info.ini");
  Call(bi::ini_write_string, "graphics", "fullscreen", Call(bi::string, real));
  Call(bi::ini_close);
}

void GraphicsPage() {
  BeginPage("graphics menu", 20);
  const double vx = Builtin(bv::view_xview).Real(), y = Self(v::pos_y).Real();
  Tick_Box({vx + 580, y, "FULLSCREEN", 0, 0, 0, Self(v::false_flag)});
  Tick_Box({vx + 580, y + 50, "VERTICAL SYNC", 1, 0, -24, Self(v::false_flag)});
  const int count = Self(v::aa_count).Int();
  if (IsSet(Button_Nav({vx + 581, y + 100, spr::spr_nav, 6, 0, snd::snd_button_press_damp, Self(v::false_flag)}))) {
    Self(v::aa_on) = Self(v::aa_on).Int() - 1 < 0 ? count - 1 : Self(v::aa_on).Int() - 1;
  }
  if (IsSet(Button_Nav({vx + 671, y + 100, spr::spr_nav, 0, 1, snd::snd_button_press_damp, Self(v::false_flag)}))) {
    Self(v::aa_on) = Self(v::aa_on).Int() + 1 >= count ? 0 : Self(v::aa_on).Int() + 1;
  }
  Call(bi::draw_set_colour, kWhite);
  Call(bi::draw_set_font, font::fnt_menu_selection);
  Call(bi::draw_set_halign, 1);
  Call(bi::draw_text, vx + 640, y + 104, LevelText(Self(v::aa_arr)[Self(v::aa_on).Int()]));
  Call(bi::draw_set_halign, 0);
  Call(bi::draw_set_font, font::fnt_menu_subtext);
  Call(bi::draw_text, vx + 408, y + 104, "ANTI-ALIASING");
  if (BackButton(14) || EscapePressed() || EscapeLatched()) {
    SaveGraphics();
    Self(v::menu_on) = 0;
  }
  FirstLevelEscapeLatch();
}

void ExtrasPage() {
  BeginPage("extras menu");
  Entry(11, 316, 22);
  NextRow();
  Entry(11, 316, 23);
  LeaveFirstLevel(15);
}

// The anti-aliasing levels on offer and the one shown, from the setting.
void BuildAntiAliasChoice() {
  Self(v::aa_arr) = front_end::AntiAliasLevels();
  Self(v::aa_count) = Self(v::aa_arr).Get().Length();
  const Value chosen = Global(g::graphics_aa);
  Self(v::aa_on) = chosen.IsNumber() ? chosen : Value(0);
  if (Self(v::aa_on).Real() >= Self(v::aa_count).Real()) Self(v::aa_on) = Self(v::aa_count).Real() - 1;
}

}  // namespace

GAME_EVENT(obj_main_menu_Create_0) {
  Self(v::title_on) = 0;
  Self(v::title_max) = Call(bi::sprite_get_number, spr::spr_menu_title);
  Cursor_Set_Candy({});
  const bool match = InstanceExists(obj::obj_init_level);
  if (IsSet(Global(g::check_updates).Get()) && !match) {
    if (!InstanceExists(obj::obj_check_updates)) InstanceCreate(0, 0, obj::obj_check_updates);
    Global(g::check_updates) = 0;
  }
  Self(v::cent_x) = Builtin(bv::view_wview).Real() * 0.5;
  Self(v::menu_on) = 0;
  Self(v::menu_text) = "";
  Self(v::escape_pressed) = 0;

  Button_Pulsate_Setup({0, spr::spr_question, 0});
  for (int i = 1; i <= 3; ++i) Button_Pulsate_Setup({i, spr::spr_social, i - 1});
  Slider_Setup({2});
  Tick_Box_Setup({2});
  Menu_Option_Setup({30});
  Button_Graphic_Setup2({});
  Tick_Box_Force_Value({0, Global(g::graphics_full)});
  Tick_Box_Force_Value({1, Global(g::graphics_sync)});
  Dropdown_Pre_Setup({});

  if (!match && !InstanceExists(obj::obj_weather)) {
    int32_t weather = InstanceCreate(0, 0, obj::obj_weather);
    Target(weather, v::weather_type) = "snow_lighter";
    InFrontOfTheMenu(weather);
  }
  if (!IsSet(Call(bi::audio_is_playing, snd::snd_theme_song)) && !match && !InstanceExists(obj::obj_holding_area) &&
      Global(g::global_emitter_music).Get().IsNumber())
    Call(bi::audio_play_sound_on, Global(g::global_emitter_music), snd::snd_theme_song, 1, 1);
  BuildAntiAliasChoice();
  if (!match) {
    int32_t moors = InstanceCreate(0, 0, obj::obj_moors);
    Target(moors, v::top) = Builtin(bv::view_hview).Real() - 20;
    Target(moors, v::bot) = Builtin(bv::view_hview);
    Target(moors, v::moors_draw_water) = 0;
    InFrontOfTheMenu(moors);
  }
  Self(v::taunt_fresh) = 1;
}

GAME_EVENT(obj_main_menu_Draw_0) {
  Self(v::false_flag) = InstanceExists(obj::obj_check_updates) ? 1 : 0;
  Self(v::discard) = InstanceExists(obj::obj_init_level) ? 1 : 0;
  Self(v::center_x) = Builtin(bv::view_xview).Real() + Self(v::cent_x).Real();
  FollowFullScreen();
  DrawBackdrop();

  struct Page {
    double number;
    void (*draw)();
  };
  static constexpr Page kPages[] = {
      {0, MainPage},
      {2, PlayerPage},
      {3, SoundPage},
      {4, GraphicsPage},
      {5, ExtrasPage},
      {6, QuitPage},
      {2.1, front_end::NamePage},
      {2.2, front_end::ColourPage},
      {2.3, TeamPage},
      {2.4, front_end::ControlsPage},
      {2.5, front_end::CrosshairPage},
      {2.6, front_end::TauntPage},
      {7, ReturnToLobbyPage},
  };
  for (const Page& page : kPages) {
    if (!OnPage(page.number)) continue;
    page.draw();
    if (!InstanceExists(Builtin(bv::id))) return;  // the page ended the menu
  }
  DrawTitle();
}

GAME_EVENT(obj_main_menu_Destroy_0) {
  Button_Pulsate_Destroy({});
  if (InstanceExists(obj::obj_init_level)) {
    Cursor_Reset({});
  } else if (InstanceExists(obj::obj_weather)) {
    With(obj::obj_weather, [] { Call(bi::instance_destroy); });
  }
  Menu_Option_Destroy({});
  Tick_Box_Destroy({});
  Self(v::dragging_arr) = 0;
  Self(v::slider_offset) = 0;
  With(obj::obj_moors, [] {
    if (!IsSet(Self(v::moors_draw_water))) Call(bi::instance_destroy);
  });
  Self(v::aa_arr) = 0;
  Button_Graphic_Destroy2({});
}

GAME_EVENT(obj_main_menu_Other_3) { Game_End({}); }

}  // namespace game
