// The drop-down list and the stretchable tab frame behind a text field.
#include "game/common/resources.h"
#include "game/ui/scripts.h"
#include "game/ui/widgets.h"

namespace game {
namespace {

using namespace ui;

constexpr double kArrowArea = 25, kRowHeight = 28;

// The shortest beginning of an entry that is at least `width` pixels wide.
std::string Shortened(const std::string& entry, double width) {
  if (!Lt(width, TextWidth(entry))) return entry;
  std::string cut;
  for (const std::string& c : Characters(entry)) {
    if (!Lt(TextWidth(cut), width)) break;
    cut += c;
  }
  return cut;
}

void FramedBox(double x1, double y1, double x2, double y2) {
  Call(bi::draw_set_colour, kDarkGrey);
  Call(bi::draw_rectangle, x1, y1, x2, y2, 0);
  Call(bi::draw_set_colour, kBlue);
  Call(bi::draw_rectangle, x1, y1, x2, y2, 1);
}

}  // namespace

GAME_SCRIPT(Dropdown_Pre_Setup) {
  Self(v::dd_browse) = 0;
  Self(v::dd_on) = 0;
  return {};
}

// font, width, height, entries (an array of texts).
GAME_SCRIPT(Dropdown_Setup) {
  Call(bi::draw_set_font, args[0]);
  double width = args[1].Real();
  Self(v::dd_arr) = 0;
  const Value& entries = args[3];
  if (entries.IsArray()) {
    for (int32_t k = 0; k < entries.Length(); ++k) {
      Value entry = entries[k];
      Self(v::dd_arr).Set(k, entry.IsString() ? Value(Shortened(entry.Text(), width)) : entry);
    }
  }
  Self(v::dd_width) = width;
  Self(v::dd_height) = args[2];
  Self(v::dd_font) = args[0];
  return {};
}

// x, y, no_devices: -1 without entries, else 0; the choice is dd_on.
GAME_SCRIPT(Dropdown_Menu) {
  double x = args[0].Real(), y = args[1].Real();
  Value entries = Self(v::dd_arr);
  int32_t count = entries.IsArray() ? entries.Length() : 0;
  int result = entries.IsArray() ? 0 : -1;
  double right = x + Self(v::dd_width).Real() + kArrowArea, height = Self(v::dd_height).Real();
  bool open = IsSet(Self(v::dd_browse));

  FramedBox(x, y, right, y + height);
  double arrowX = x + Self(v::dd_width).Real() + 12;
  if (open) {
    Call(bi::draw_sprite_ext, spr::spr_triangle, 0, arrowX, y + 14, -1, 1, 0, kWhite, 1);
  } else {
    Call(bi::draw_sprite_ext, spr::spr_triangle, 0, arrowX, y + 14, 1, 1, -90, kWhite, 1);
  }
  Call(bi::draw_set_font, Self(v::dd_font));
  Call(bi::draw_set_colour, kWhite);
  if (count <= 0) return result;

  Call(bi::draw_text, x, y, entries[Self(v::dd_on).Int()]);
  if (IsSet(args[2])) {
    Call(bi::draw_text, x, y, "No input devices found");
    return result;
  }
  if (MouseInside(x, y, right, y + height) && LeftPressed()) {
    Call(bi::mouse_clear, kMouseLeft);
    open = !open;
    Self(v::dd_browse) = open ? 1 : 0;
  }
  if (!open) return result;

  double rowTop = y + height + 2;
  Self(v::dd_list_plus) = kRowHeight;
  FramedBox(x, rowTop, right, rowTop + kRowHeight * count);
  for (int32_t j = 0; j < count; ++j) {
    Self(v::dd_list_y) = rowTop;
    double mx = MouseX(), my = MouseY();
    if (Le(x, mx) && Le(mx, right) && Lt(rowTop, my) && Lt(my, rowTop + kRowHeight)) {
      Call(bi::draw_set_colour, kBlue);
      Call(bi::draw_rectangle, x, rowTop, right, rowTop + kRowHeight, 0);
      if (LeftPressed()) {
        Call(bi::mouse_clear, kMouseLeft);
        Self(v::dd_on) = j;
        Self(v::dd_browse) = 0;
      }
    }
    Call(bi::draw_set_colour, kWhite);
    Call(bi::draw_text, x, rowTop - 2, entries[j]);
    rowTop += kRowHeight;
  }
  Self(v::dd_list_y) = rowTop;
  return result;
}

// x, y, width: the left end, the right end and the middle column stretched between them.
GAME_SCRIPT(draw_write_tab) {
  double x = args[0].Real(), y = args[1].Real(), width = args[2].Real();
  double middle = width - 14;
  Self(v::d_wdth) = middle;
  Call(bi::draw_sprite, spr::spr_write_tab, 0, x, y);
  Call(bi::draw_sprite, spr::spr_write_tab, 1, x + width - 7, y);
  // The middle is filled with the tab's own colours (frame 2: a gold line
  // above and below the dark face) rather than by stretching a one-pixel
  // strip of the sprite across the field, which smears the strip's filtered
  // neighbours over the typed text.
  constexpr int kTabFace = 0x140b0b, kTabEdge = 0x32b6f2;  // #0b0b14, #f2b632
  const double height = Call(bi::sprite_get_height, spr::spr_write_tab).Real();
  if (middle <= 0) return {};
  Call(bi::draw_set_colour, kTabFace);
  Call(bi::draw_rectangle, x + 7, y, x + 7 + middle - 1, y + height - 1, 0);
  Call(bi::draw_set_colour, kTabEdge);
  Call(bi::draw_rectangle, x + 7, y, x + 7 + middle - 1, y + 1, 0);
  Call(bi::draw_rectangle, x + 7, y + height - 2, x + 7 + middle - 1, y + height - 1, 0);
  return {};
}

}  // namespace game
