// The widgets of the host set-up form: a captioned text field, a value
// selector with two arrows, a column of tick boxes and the map-sequence
// editor. Each is created by obj_create_game, which sets its `parent`,
// `info`, `start_text`, `def` (and `base`, `ticks`); the first Draw applies
// `def`. The widgets leave their values where the form reads them back.
#include "game/common/resources.h"
#include "game/common/setup_rows.h"
#include "game/lobby/lobby.h"
#include "game/lobby/scripts.h"
#include "game/ui/scripts.h"

namespace game {

using namespace lobby;

namespace {

constexpr int kFrameGrey = 0x404040;
constexpr int kGreyedOut = 0x808080;
constexpr double kGreyedAlpha = 0.4;
constexpr int kTauntsBox = 13;
constexpr int kTauntsSelector = 12;
constexpr int kEntries = 10;
constexpr int kPasswordInfo = 7;  // the password field's info (AddInput in host_setup.cpp)
constexpr const char* kCloseLink = "Close";
constexpr int kWidgetDepth = -2, kOpenEditorDepth = -20;

Value Parent(v::Instance var) { return Target(Self(v::parent), var).Get(); }

CInstance* ParentInstance() { return InstanceOf(Self(v::parent)); }

// The form is busy (lobby being made, address check, sequence editor open):
// its widgets draw but do not react.
bool Inert() {
  return IsSet(Parent(v::creating_lobby)) || IsSet(Parent(v::checking_connections)) || IsSet(Parent(v::disable_check));
}

bool FirstDraw() {
  if (!IsSet(Self(v::virgin))) return false;
  Self(v::virgin) = 0;
  return true;
}

// ---- the map-sequence editor ----

bool Supports(CInstance* form, int32_t map, const Value& type) {
  const int32_t count = Of(form, v::map_2_length)[map].Int();
  for (int32_t j = 0; j < count; ++j) {
    if (Of(form, v::map_2_type).At(map, j) == type) return true;
  }
  return false;
}

// A changed map or type that the map does not support is repaired: a new
// type moves the entry to the first map that has it, a new map takes the
// map's first type.
void RepairEntry(CInstance* form, int entry, bool mapChanged) {
  const int32_t map = Of(form, v::map_map_arr)[entry].Int();
  const Value type = Of(form, v::map_type_arr)[entry];
  if (Supports(form, map, type)) return;
  if (!mapChanged) {
    const int32_t maps = Of(form, v::list_indexes)[setup_row::kMap].Int();
    for (int32_t k = 0; k < maps; ++k) {
      if (Supports(form, k, type)) {
        Of(form, v::map_map_arr).Set(entry, k);
        return;
      }
    }
    return;
  }
  Of(form, v::map_type_arr).Set(entry, Of(form, v::map_2_type).At(map, 0));
}

void ActivateEntry(CInstance* form, int entry) {
  Tick_Box_Force_Value({entry, 1});
  Of(form, v::map_active_arr).Set(entry, 1);
}

// A map's or game type's name centred at (x, y) in the room between a row's
// two arrows (28 pixels wide, 201 apart): a name wider than the room less a
// margin on each side is narrowed to fit it, so that it never touches the
// arrows.
//
// The name stands on a dark plate that fills the room: the game types' red
// and the maps' green read on it, where the editor's dark red would leave
// the red too faint.
void NameBetweenArrows(double x, double y, const Value& name) {
  constexpr double kRoom = 201 - 28 - 2 * 4;
  constexpr double kPlateHalfWidth = kRoom / 2 + 2, kPlateAlpha = 0.8;
  constexpr double kTextRoom = kRoom - 2 * 8;
  Call(bi::draw_set_font, font::fnt_menu_selection);
  const Value colour = Call(bi::draw_get_colour);
  Call(bi::draw_set_colour, kBlack);
  Call(bi::draw_set_alpha, kPlateAlpha);
  Call(bi::draw_rectangle, x - kPlateHalfWidth, y - 2, x + kPlateHalfWidth, y + Call(bi::string_height, "M").Real(), 0);
  Call(bi::draw_set_alpha, 1);
  Call(bi::draw_set_colour, colour);
  Call(bi::draw_set_halign, 1);
  const double width = Call(bi::string_width, name).Real();
  if (width > kTextRoom) {
    Call(bi::draw_text_transformed, x, y, name, kTextRoom / width, 1, 0);
  } else {
    Call(bi::draw_text, x, y, name);
  }
  Call(bi::draw_set_halign, 0);
}

void SequenceRow(CInstance* form, int entry) {
  const double mx = Self(v::map_x).Real();
  const double rowY = Self(v::map_y).Real() + 110 + 36 * entry;
  Self(v::change_made_type) = 0;
  Self(v::change_made_map) = 0;
  if (IsSet(Tick_Box({mx + 20, rowY, "", entry, 0, 0, 0}))) {
    Of(form, v::map_active_arr).Set(entry, IsSet(Of(form, v::map_active_arr)[entry]) ? 0 : 1);
  }
  const int32_t maps = Of(form, v::list_indexes)[setup_row::kMap].Int();
  const int32_t types = Of(form, v::list_indexes)[setup_row::kGameType].Int();
  auto step = [&](v::Instance arr, int delta, int32_t low, int32_t count, v::Instance flag) {
    ActivateEntry(form, entry);
    int32_t value = Of(form, arr)[entry].Int() + delta;
    if (value < low) value = count - 1;
    if (value >= count) value = low;
    Of(form, arr).Set(entry, value);
    Self(flag) = 1;
  };
  if (IsSet(Button_Nav({mx + 70, rowY + 2, spr::spr_nav, 6, 0, snd::snd_button_press_damp, 0}))) {
    step(v::map_map_arr, -1, 0, maps, v::change_made_map);
  }
  if (IsSet(Button_Nav({mx + 271, rowY + 2, spr::spr_nav, 0, 1, snd::snd_button_press_damp, 0}))) {
    step(v::map_map_arr, 1, 0, maps, v::change_made_map);
  }
  Call(bi::draw_set_colour, Global(g::col_green1));
  NameBetweenArrows(mx + 184, rowY + 4,
                    Of(form, v::setup_lists).At(setup_row::kMap, Of(form, v::map_map_arr)[entry].Int()));
  if (IsSet(Button_Nav({mx + 326, rowY + 2, spr::spr_nav, 6, 2, snd::snd_button_press_damp, 0}))) {
    step(v::map_type_arr, -1, 1, types, v::change_made_type);
  }
  if (IsSet(Button_Nav({mx + 527, rowY + 2, spr::spr_nav, 0, 3, snd::snd_button_press_damp, 0}))) {
    step(v::map_type_arr, 1, 1, types, v::change_made_type);
  }
  if (Self(v::change_made_map) >= 1 || Self(v::change_made_type) >= 1) {
    RepairEntry(form, entry, IsSet(Self(v::change_made_map)));
    Self(v::change_made_map) = 0;
    Self(v::change_made_type) = 0;
  }
  Call(bi::draw_set_colour, Global(g::col_red1));
  NameBetweenArrows(mx + 440, rowY + 4,
                    Of(form, v::setup_lists).At(setup_row::kGameType, Of(form, v::map_type_arr)[entry].Int()));
}

// The editor's own way out in its title bar, besides BACK and Escape.
bool CloseLinkClicked() {
  Call(bi::draw_set_font, font::fnt_menu_subtext);
  const double right = Self(v::map_x).Real() + Call(bi::background_get_width, bg::bg_seq).Real() - 20;
  const double x = right - Call(bi::string_width, kCloseLink).Real();
  return IsSet(Text_Link({x, Self(v::map_y).Real() + 22, kCloseLink, font::fnt_menu_subtext, kWhite, 0}));
}

}  // namespace

// ---- text field ----

GAME_EVENT(obj_create_game__input_Create_0) {
  Self(v::virgin) = 1;
  write_reset({});
}

GAME_EVENT(obj_create_game__input_Draw_0) {
  if (FirstDraw()) {
    const Value def = Self(v::def);
    Self(v::tttmyText) = def.IsString() ? def : Value("");
    Self(v::tttcursorPosition) = Call(bi::string_length, Self(v::tttmyText));
  }
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  const int info = Self(v::info).Int();
  const double right = info == 1 ? x + 663 : x + 463;
  Call(bi::draw_set_colour, kBlack);
  Call(bi::draw_rectangle, x + 157, y - 3, right, y + 25, 0);
  Call(bi::draw_set_colour, kFrameGrey);
  Call(bi::draw_rectangle, x + 157, y - 3, right, y + 25, 1);
  Call(bi::draw_set_font, font::fnt_menu_subtext);
  Call(bi::draw_set_colour, kWhite);
  Call(bi::draw_text, x, y, Self(v::start_text));
  Call(bi::draw_set_font, font::fnt_menu_selection);
  const int disabled = Inert() ? 1 : 0;
  if (info == 1) {
    write_text_ext_chat({x + 160, y, 500, 60, 2, 15, disabled});
  } else if (info == 0) {
    write_text_ext_chat({x + 160, y, 300, 30, 2, 15, disabled});
  } else if (info == kPasswordInfo) {
    WriteTextExtMasked({x + 160, y, 300, 30, 2, 15, disabled});
  } else {
    write_text_ext({x + 160, y, 300, 30, 2, 15, disabled});
  }
}

// ---- value selector ----

GAME_EVENT(obj_create_game__select_Create_0) {
  Self(v::virgin) = 1;
  Self(v::display) = 1;
}

GAME_EVENT(obj_create_game__select_Draw_0) {
  CInstance* form = ParentInstance();
  if (!form) return;
  const int32_t info = Self(v::info).Int();
  const Value count = Of(form, v::list_indexes)[info];
  if (FirstDraw()) {
    const Value def = Self(v::def);
    if (!(def == -1) && def >= 0 && def < count) Of(form, v::list_default).Set(info, def);
    Self(v::base) = 0;
  }
  const bool shown = IsSet(Self(v::display));
  Self(v::do_col1) = shown ? kWhite : kGreyedOut;
  Self(v::do_col2) = shown ? Global(g::col_red1).Get() : Value(kGreyedOut);
  if (!shown) Call(bi::draw_set_alpha, kGreyedAlpha);
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  Call(bi::draw_set_font, font::fnt_menu_subtext);
  Call(bi::draw_set_colour, Self(v::do_col1));
  Call(bi::draw_text, x, y, Self(v::start_text));
  const int disabled = (Inert() || !shown) ? 1 : 0;
  if (IsSet(Button_Nav({x + 160, y + 2, spr::spr_nav, 6, 2, snd::snd_button_press_damp, disabled}))) {
    int32_t position = Of(form, v::list_default)[info].Int() - 1;
    if (position < Self(v::base).Int()) position += count.Int();
    Of(form, v::list_default).Set(info, position);
  }
  if (IsSet(Button_Nav({x + 370, y + 2, spr::spr_nav, 0, 3, snd::snd_button_press_damp, disabled}))) {
    int32_t position = Of(form, v::list_default)[info].Int() + 1;
    if (position >= count.Int()) position = Self(v::base).Int();
    Of(form, v::list_default).Set(info, position);
  }
  Call(bi::draw_set_font, font::fnt_menu_selection);
  Call(bi::draw_set_colour, Self(v::do_col2));
  Call(bi::draw_set_halign, 1);
  const Value entry = Of(form, v::setup_lists).At(info, Of(form, v::list_default)[info].Int());
  Call(bi::draw_text, x + 280, y + 4, entry + Value(" ") + Of(form, v::list_surfix)[info]);
  Call(bi::draw_set_halign, 0);
  Call(bi::draw_set_alpha, 1);
}

// ---- tick group ----

GAME_EVENT(obj_create_game__tick_Create_0) { Self(v::virgin) = 1; }

GAME_EVENT(obj_create_game__tick_Draw_0) {
  CInstance* form = ParentInstance();
  if (!form) return;
  const int32_t base = Self(v::base).Int(), ticks = Self(v::ticks).Int();
  auto showTauntsSelector = [&] {
    if (base == kTauntsBox) Target(Of(form, v::inst)[kTauntsSelector], v::display) = Self(v::def)[0];
  };
  if (FirstDraw()) {
    Tick_Box_Setup({ticks});
    for (int32_t i = 0; i < ticks; ++i) {
      if (Self(v::def)[i] == -1) Self(v::def).Set(i, Of(form, v::list_default)[base + i]);
      Tick_Box_Force_Value({i, Self(v::def)[i]});
    }
    showTauntsSelector();
  }
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  const int disabled = Inert() ? 1 : 0;
  for (int32_t i = 0; i < ticks; ++i) {
    if (IsSet(Tick_Box({x + 750, y + 40 * i, Of(form, v::list_surfix)[base + i], i, 0, 0, disabled}))) {
      Self(v::def).Set(i, Self(v::_tb_res));
      showTauntsSelector();
    }
  }
}

GAME_EVENT(obj_create_game__tick_Destroy_0) { Tick_Box_Destroy({}); }

// ---- map-sequence editor ----

GAME_EVENT(obj_create_game__maps_Create_0) {
  // Closed, the editor is a line of the form at the other widgets' depth, so
  // that a box the form shows dims it too; open, it is raised over the whole
  // form.
  SetBuiltin(bv::depth, kWidgetDepth);
  Menu_Option_Setup({1});
  Tick_Box_Setup({kEntries});
  Self(v::active) = 0;
  Self(v::virgin) = 1;
  Self(v::map_x) = BuiltinAt(bv::view_wview, 0).Real() / 2 - Call(bi::background_get_width, bg::bg_seq).Real() / 2;
  Self(v::map_y) = BuiltinAt(bv::view_hview, 0).Real() / 2 - Call(bi::background_get_height, bg::bg_seq).Real() / 2;
}

GAME_EVENT(obj_create_game__maps_Draw_0) {
  CInstance* form = ParentInstance();
  if (!form) return;
  if (FirstDraw()) {
    for (int i = 0; i < kEntries; ++i) Tick_Box_Force_Value({i, Of(form, v::map_active_arr)[i]});
  }
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  Call(bi::draw_set_font, font::fnt_menu_subtext);
  Call(bi::draw_set_colour, kWhite);
  Call(bi::draw_text, x, y, Self(v::start_text));
  const bool linkDisabled = IsSet(Of(form, v::creating_lobby)) || IsSet(Of(form, v::checking_connections)) ||
                            Self(v::active).Int() > 0;
  if (IsSet(Text_Link({x + 200, y + 2, "Edit map sequence", font::fnt_menu_subtext, kWhite, linkDisabled ? 1 : 0}))) {
    Self(v::active) = 1;
    SetBuiltin(bv::depth, kOpenEditorDepth);
    Call(bi::mouse_clear, kMouseLeft);
  }
  if (!IsSet(Self(v::active))) return;
  Call(bi::draw_background_stretched_ext, bg::bg_white, 0, 0, BuiltinAt(bv::view_wview, 0),
       BuiltinAt(bv::view_hview, 0), kBlack, 0.9);
  Call(bi::draw_background, bg::bg_seq, Self(v::map_x), Self(v::map_y));
  for (int i = 0; i < kEntries; ++i) SequenceRow(form, i);
  Self(v::posx) = 80;
  Self(v::posy) = 575;
  const bool closed = IsSet(
      Menu_Option_Graphic({80, 575, spr::spr_button_back, 0, 124, 66, snd::snd_button_back, 0, 0}));
  if (closed || CloseLinkClicked() || IsSet(Call(bi::keyboard_check_pressed, kEscape))) {
    Call(bi::keyboard_clear, kEscape);
    Call(bi::mouse_clear, kMouseLeft);
    Self(v::active) = 0;
    SetBuiltin(bv::depth, kWidgetDepth);
  }
}

GAME_EVENT(obj_create_game__maps_Destroy_0) {
  Menu_Option_Destroy({});
  Tick_Box_Destroy({});
}

}  // namespace game
