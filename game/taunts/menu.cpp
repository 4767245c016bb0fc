// The in-game taunt menu (obj_taunt): a box opened at the crosshair while
// the taunt control is held, listing the player's taunt titles with the row
// under the mouse highlighted. The player control renews it every step; the
// first Draw without renewal closes it, and closing plays the highlighted
// taunt for everybody (at most one taunt every five seconds).
#include <algorithm>

#include "game/common/resources.h"
#include "game/net_core/message_types.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/taunts/scripts.h"
#include "game/taunts/taunts.h"

namespace game {

namespace {

bool TauntsOn() { return IsSet(Target(obj::obj_init_level, v::game_taunts).Get()); }

void Rectangle(double x1, double y1, double x2, double y2, double colour) {
  Call(bi::draw_set_colour, colour);
  Call(bi::draw_rectangle, x1, y1, x2, y2, 0);
}

void Text(double x, double y, const Value& text, int fontIndex, double colour) {
  Call(bi::draw_set_font, fontIndex);
  Call(bi::draw_set_colour, colour);
  Call(bi::draw_text, x, y, text);
}

constexpr const char* kNotEnabled = "Taunts not enabled on this server.";
constexpr const char* kNoTaunts = "You don't appear to have any taunts.";
constexpr double kMargin = 5, kNarrowest = 240;

double TextWidth(const Value& text, int fontIndex) {
  Call(bi::draw_set_font, fontIndex);
  return Call(bi::string_width, text).Real();
}

// The box's width: its narrowest, or wider where its title, its notice or a
// taunt's title needs it (with the margin on both sides).
double BoxWidth(int rows) {
  double widest = TextWidth("TAUNTS UNAVAILABLE", font::fnt_dimbo_menu_box_title);
  widest = std::max(widest, TextWidth(kNotEnabled, font::fnt_dimbo_small));
  widest = std::max(widest, TextWidth(kNoTaunts, font::fnt_dimbo_small));
  for (int i = 0; i < rows; ++i) {
    const Value title = Call(bi::ds_list_find_value, Global(g::cl_taunt_title)[i], Self(v::my_pos));
    widest = std::max(widest, TextWidth(Call(bi::string, title), font::fnt_dimbo_serverlist));
  }
  return std::max(kNarrowest, widest + 2 * kMargin);
}

// The first Draw: the player's row, the slots in use and where the box goes
// (moved left and up so that it stays inside the view: its rectangles reach
// their far corner's column and row, so that corner stands on the view's
// last column and row, not one past them, and its frame shows whole).
void FirstDraw() {
  Self(v::my_pos) = Call(bi::ds_list_find_index, Global(g::cl_comp_name), Global(g::computer_name));
  for (int i = 0; i < kTauntSlots; ++i) {
    if (IsSet(Call(bi::ds_list_find_value, Global(g::cl_taunt_loaded)[i], Self(v::my_pos))))
      Self(v::num_taunts) = i + 1;
  }
  Self(v::num_allowed) = Global(g::taunts_allow);
  Self(v::y_space) = 40;
  Self(v::width) = BoxWidth(std::min(Self(v::num_allowed).Int(), Self(v::num_taunts).Int()));
  Self(v::height) = Self(v::num_taunts) * Self(v::y_space) + 30;
  if (Self(v::height) == 30) Self(v::height) = 70;
  const double viewW = BuiltinAt(bv::view_wview, 0).Real(), viewH = BuiltinAt(bv::view_hview, 0).Real();
  double relX = Builtin(bv::x).Real() - BuiltinAt(bv::view_xview, 0).Real();
  double relY = Builtin(bv::y).Real() - BuiltinAt(bv::view_yview, 0).Real();
  const double width = Self(v::width).Real(), height = Self(v::height).Real();
  const double lastColumn = viewW - 1, lastRow = viewH - 1;
  if (relX + width > lastColumn) relX -= relX + width - lastColumn;
  if (relY + height + 12 > lastRow) relY -= relY + height + 12 - lastRow;
  Self(v::rel_x) = relX;
  Self(v::rel_y) = relY;
  Self(v::virgin) = 0;
}

}  // namespace

GAME_EVENT(obj_taunt_Create_0) {
  Self(v::virgin) = 1;
  Self(v::num_taunts) = 0;
  Self(v::hover) = -1;
  Self(v::stay_alive) = 0;
}

GAME_EVENT(obj_taunt_Draw_0) {
  if (IsSet(Self(v::virgin))) FirstDraw();
  const double x = BuiltinAt(bv::view_xview, 0).Real() + Self(v::rel_x).Real();
  const double y = BuiltinAt(bv::view_yview, 0).Real() + Self(v::rel_y).Real();
  SetBuiltin(bv::x, x);
  SetBuiltin(bv::y, y);
  const double width = Self(v::width).Real(), height = Self(v::height).Real(), space = Self(v::y_space).Real();
  Rectangle(x, y, x + width, y + height + 12, kGrey);
  Rectangle(x + 2, y + 2, x + width - 2, y + 38, kDarkGrey);
  const bool on = TauntsOn();
  // A notice is black: its panel is light so that it reads; the taunts'
  // titles are white on the dark panel.
  const bool notice = !on || Self(v::num_taunts) == 0;
  Rectangle(x + 2, y + 40, x + width - 2, y + height + 10, notice ? kSilver : kDarkGrey);
  Text(x + 5, y + 5, on ? "TAUNTS AVAILABLE" : "TAUNTS UNAVAILABLE", font::fnt_dimbo_menu_box_title, kYellow);

  double rowTop = y + 35;
  const double mx = Builtin(bv::mouse_x).Real(), my = Builtin(bv::mouse_y).Real();
  Self(v::mousex) = mx;
  Self(v::mousey) = my;
  Self(v::hover) = -1;
  Call(bi::draw_set_font, font::fnt_dimbo_serverlist);
  if (!on) {
    Text(x + kMargin, y + 50, kNotEnabled, font::fnt_dimbo_small, kBlack);
  } else if (Self(v::num_taunts) == 0) {
    Text(x + kMargin, y + 50, kNoTaunts, font::fnt_dimbo_small, kBlack);
  } else {
    const int count = std::min(Self(v::num_allowed).Int(), Self(v::num_taunts).Int());
    for (int i = 0; i < count; ++i) {
      if (mx > x + 2 && mx < x + width - 2 && my > rowTop + 5 && my < rowTop + space + 5) {
        Rectangle(x + 2, rowTop + 5, x + width - 2, rowTop + space + 5, kDarkBlue);
        Self(v::hover) = i;
      }
      const Value title = Call(bi::ds_list_find_value, Global(g::cl_taunt_title)[i], Self(v::my_pos));
      Call(bi::draw_set_colour, kWhite);
      Call(bi::draw_text, x + 5, rowTop + 11, Call(bi::string, title));
      rowTop += space;
    }
  }
  Self(v::y_pos) = rowTop;
  Self(v::stay_alive) = Self(v::stay_alive) + 1;
  if (Self(v::stay_alive) >= 2) InstanceDestroy();
}

// Closing plays the highlighted taunt: the host plays it and tells every
// client; a client asks the host, and hears it when the host's copy comes
// back.
GAME_EVENT(obj_taunt_Destroy_0) {
  const Value hover = Self(v::hover);
  if (!(hover > -1 && hover < kTauntSlots)) return;
  if (!InstanceExists(obj::obj_init_level)) return;
  const Value now = CurrentTime();
  if (!(now > Target(obj::obj_init_level, v::play_last_taunt_time).Get())) return;
  Target(obj::obj_init_level, v::play_last_taunt_time) = now +
                                                         Target(obj::obj_init_level, v::play_last_taunt_time_max).Get();
  if (!IsSet(Global(g::iamserver))) {
    net::ReliableToHost(net::from_client::PlayTaunt{.slot = net::Whole(hover)});
    return;
  }
  net::ReliableToAll(
      net::from_host::PlayTaunt{.computer = net::Whole(Global(g::computer_name)), .slot = net::Whole(hover)});
  Taunt_Play({hover, Global(g::computer_name)});
}

}  // namespace game
