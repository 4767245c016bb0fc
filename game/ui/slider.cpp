// Sliders, the horizontal frame selection and the toolkit's rectangle outline.
#include <algorithm>

#include "game/common/resources.h"
#include "game/ui/scripts.h"
#include "game/ui/widgets.h"

namespace game {
namespace {

using namespace ui;

// Two one-pixel outlines, pad and pad + 1 outside the box: a frame two pixels thick.
void DoubleOutline(double x1, double y1, double x2, double y2, double pad) {
  Draw_Rectangle({x1 - pad, y1 - pad, x2 + pad, y2 + pad});
  Draw_Rectangle({x1 - pad - 1, y1 - pad - 1, x2 + pad + 1, y2 + pad + 1});
}

}  // namespace

GAME_SCRIPT(Slider_Setup) {
  int32_t count = args[0].Int();
  for (int32_t k = 0; k < count; ++k) {
    Self(v::dragging_arr).Set(k, 0);
    Self(v::slider_offset).Set(k, 0);
  }
  Self(v::i) = std::max(count, 0);
  return {};
}

// x, y, length, height, knob width, spare, index, value, disabled: the new value 0 .. 1.
GAME_SCRIPT(Slider) {
  double x = args[0].Real(), y = args[1].Real(), length = args[2].Real(), height = args[3].Real();
  double knobWidth = args[4].Real(), value = args[7].Real();
  int32_t index = args[6].Int();
  double knob = x + (length - knobWidth) * value;
  double grab = Self(v::slider_offset)[index].Real();

  if (IsSet(args[8])) {
    Self(v::dragging_arr).Set(index, 0);
  } else {
    double mx = MouseX();
    if (IsSet(Mouse_Within({x, y, length, height})) && LeftPressed() && Lt(knob, mx) && Lt(mx, knob + knobWidth)) {
      Self(v::dragging_arr).Set(index, 1);
      grab = mx - knob;
      Self(v::slider_offset).Set(index, grab);
    }
    if (IsSet(Self(v::dragging_arr)[index])) {
      if (IsSet(Call(bi::mouse_check_button_released, kMouseLeft))) Self(v::dragging_arr).Set(index, 0);
      if (IsSet(Call(bi::mouse_check_button, kMouseLeft))) {
        knob = mx - grab;
        if (Lt(knob, x)) knob = x;
        if (Lt(x + length - knobWidth, knob)) knob = x + length - knobWidth;
      }
    }
  }
  double result = (knob - x) / (length - knobWidth);
  Call(bi::draw_sprite, spr::spr_slider, 0, x, y);
  Call(bi::draw_sprite, spr::spr_knob, 0, knob, y);
  return result;
}

// x, y, sprite, gap, pad, colour, current, disabled: the frame chosen after this call.
GAME_SCRIPT(Selection_Menu_Horizontal) {
  double x = args[0].Real(), y = args[1].Real(), gap = args[3].Real(), pad = args[4].Real();
  const Value& sprite = args[2];
  double w = Call(bi::sprite_get_width, sprite).Real(), h = Call(bi::sprite_get_height, sprite).Real();
  int32_t frames = Call(bi::sprite_get_number, sprite).Int();
  double xo = Call(bi::sprite_get_xoffset, sprite).Real(), yo = Call(bi::sprite_get_yoffset, sprite).Real();
  Value choice = args[6];
  for (int32_t si = 0; si < frames; ++si) {
    Self(v::si) = si;
    double x1 = x + w * si + gap * si, x2 = x1 + w, y1 = y, y2 = y + h;
    Call(bi::draw_sprite, sprite, si, x1 + xo, y + yo);
    if (!IsSet(args[7]) && MouseStrictlyInside(x1, y1, x2, y2)) {
      Call(bi::draw_set_colour, kDarkGrey);
      DoubleOutline(x1, y1, x2, y2, pad);
      if (LeftPressed()) choice = si;
    }
    if (choice == Value(si)) {
      Call(bi::draw_set_colour, args[5]);
      DoubleOutline(x1, y1, x2, y2, pad);
    }
  }
  Self(v::si) = std::max(frames, 0);
  return choice;
}

// x1, y1, x2, y2: an outline of four lines in the current colour.
GAME_SCRIPT(Draw_Rectangle) {
  double x1 = args[0].Real(), y1 = args[1].Real(), x2 = args[2].Real(), y2 = args[3].Real();
  Call(bi::draw_line, x1, y1, x2, y1);
  Call(bi::draw_line, x2, y1, x2, y2 - 1);
  Call(bi::draw_line, x2, y2, x1, y2);
  Call(bi::draw_line, x1, y2, x1, y1 - 1);
  return {};
}

}  // namespace game
