// Tick boxes and the two-row team chooser.
#include <algorithm>

#include "game/common/resources.h"
#include "game/ui/scripts.h"
#include "game/ui/widgets.h"

namespace game {
namespace {

using namespace ui;

// Also the side of the clickable square, whose edges count as inside.
constexpr double kBoxSize = 32;
constexpr const char* kArrows = ">               <";

}  // namespace

// Entries 0 to count - 1 start unticked. A zero or negative count sets no entry and stores 0 in
// `ti`.
GAME_SCRIPT(Tick_Box_Setup) {
  int32_t count = args[0].Int();
  for (int32_t k = 0; k < count; ++k) {
    Self(v::tick_box_arr).Set(k, 0);
  }
  Self(v::ti) = std::max(count, 0);
  return {};
}

// Stores the value as given, without reducing it to 0 or 1, and leaves `tick_box_pressed` alone.
GAME_SCRIPT(Tick_Box_Force_Value) {
  Self(v::tick_box_arr).Set(args[0].Int(), args[1]);
  return {};
}

GAME_SCRIPT(Tick_Box_Destroy) {
  Self(v::tick_box_arr) = 0;
  return {};
}

// x, y, text, index, side (0 caption on the left), text offset, disabled.
GAME_SCRIPT(Tick_Box) {
  double x = args[0].Real(), y = args[1].Real();
  int32_t index = args[3].Int();
  // Cleared on each call, so with several boxes the flag tells only about the box handled last.
  Self(v::tick_box_pressed) = 0;
  if (!IsSet(args[6]) && MouseInside(x, y, x + kBoxSize, y + kBoxSize) && LeftPressed()) {
    bool ticked = IsSet(Self(v::tick_box_arr)[index]);
    Self(v::tick_box_arr).Set(index, ticked ? 0 : 1);
    Self(v::tick_box_pressed) = 1;
  }
  // Read after the toggle, so a click shows in the same frame; a disabled box still draws its
  // state.
  Value value = Self(v::tick_box_arr)[index];
  Call(bi::draw_sprite, spr::spr_tickbox, 0, x, y);
  // Over sub-image 0 goes sub-image 1 for an entry of 0, or 2 for an entry of 1.
  Call(bi::draw_sprite, spr::spr_tickbox, value.Real() + 1, x, y);
  Call(bi::draw_set_colour, kWhite);
  Call(bi::draw_set_font, font::fnt_menu_subtext);
  // With x = 200 and an offset of 10, the caption starts at 50 for side 0 and at 250 otherwise.
  double captionX = (args[4] == Value(0) ? x - 160 : x + 40) + args[5].Real();
  Call(bi::draw_text, captionX, y + 4, args[2]);
  Self(v::_tb_res) = value;
  return Self(v::tick_box_pressed);
}

// x (centre), y (top of "GREEN"), font, team (0 green, 1 red): the team after this frame's click.
GAME_SCRIPT(Team_Choose) {
  double x = args[0].Real(), y = args[1].Real();
  Value choice = args[3];
  Self(v::sele) = kArrows;
  Call(bi::draw_set_font, args[2]);
  // Measured after the font is set, since the sizes depend on it. The "RED" row uses the size of
  // "GREEN" too.
  double rowHeight = TextHeight("GREEN"), rowWidth = TextWidth("GREEN");
  Self(v::tm_ht) = rowHeight;
  Self(v::tm_wd) = rowWidth;
  Self(v::tm_xmin) = x - rowWidth / 2;
  Self(v::tm_xmax) = x + rowWidth / 2;

  double mx = MouseX(), my = MouseY();
  // Strict comparisons leave the shared border to neither row: with y = 100 and a height of 20, a
  // click at 110 picks 0, at 130 picks 1, and at 120 keeps the team passed in.
  if (Lt(x - rowWidth / 2, mx) && Lt(mx, x + rowWidth / 2)) {
    if (Lt(y, my) && Lt(my, y + rowHeight) && LeftPressed()) choice = 0;
    if (Lt(y + rowHeight, my) && Lt(my, y + 2 * rowHeight) && LeftPressed()) choice = 1;
  }

  Call(bi::draw_set_halign, 1);
  Call(bi::draw_set_colour, kGreen);
  Call(bi::draw_text, x, y, "GREEN");
  if (choice == Value(0)) Call(bi::draw_text, x, y, kArrows);
  Call(bi::draw_set_colour, Global(g::col_red2));
  Call(bi::draw_text, x, y + rowHeight, "RED");
  if (choice == Value(1)) Call(bi::draw_text, x, y + rowHeight, kArrows);
  // Alignment is shared drawing state, so it goes back to left for whatever is drawn next.
  Call(bi::draw_set_halign, 0);
  return choice;
}

}  // namespace game
