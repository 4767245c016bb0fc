// Pulsating icon buttons: breathe between natural size and 1.4 while hovered.
#include "game/ui/scripts.h"
#include "game/ui/widgets.h"

namespace game {
namespace {

using namespace ui;

constexpr double kLargest = 1.4, kRest = 1.0, kHoverStep = 0.04, kSettleStep = 0.05;
// Button_Pulsate_Destroy resets what is listed here, so a new per-button array has to be added to
// this list.
constexpr v::Instance kArrays[] = {v::bp_sprite, v::bp_index, v::bp_width, v::bp_height,
                                   v::bp_hover,  v::bp_dir,   v::bp_amount};

// The next scale of a hovered button; turns the direction at either end.
void Breathe(int32_t i) {
  double amount = Self(v::bp_amount)[i].Real();
  if (Self(v::bp_dir)[i] == Value(1)) {
    if (Lt(amount, kLargest)) {
      amount += kHoverStep;
    } else {
      Self(v::bp_dir).Set(i, 0);
    }
  }
  // Reads the direction again, so a button that has just turned at the top already shrinks in the
  // same call. At the bottom the turn only changes the direction, and the scale stays put for that
  // frame.
  if (Self(v::bp_dir)[i] == Value(0)) {
    if (Lt(kRest, amount)) {
      amount -= kHoverStep;
    } else {
      Self(v::bp_dir).Set(i, 1);
    }
  }
  Self(v::bp_amount).Set(i, amount);
}

void Settle(int32_t i) {
  double amount = Self(v::bp_amount)[i].Real();
  Self(v::bp_amount).Set(i, Lt(kRest, amount) ? amount - kSettleStep : kRest);
}

}  // namespace

// index, sprite, frame.
GAME_SCRIPT(Button_Pulsate_Setup) {
  int32_t i = args[0].Int();
  Self(v::bp_sprite).Set(i, args[1]);
  Self(v::bp_index).Set(i, args[2]);
  // The size is taken once, here; a button given another sprite needs this setup again for its hit
  // area to follow.
  Self(v::bp_width).Set(i, Call(bi::sprite_get_width, args[1]));
  Self(v::bp_height).Set(i, Call(bi::sprite_get_height, args[1]));
  Self(v::bp_hover).Set(i, 0);
  Self(v::bp_dir).Set(i, 1);
  Self(v::bp_amount).Set(i, 1);
  return {};
}

// index, x, y, disabled: 1 in the frame of a click.
GAME_SCRIPT(Button_Pulsate_Execute) {
  int32_t i = args[0].Int();
  double x = args[1].Real(), y = args[2].Real();
  double hw = Self(v::bp_width)[i].Real() * 0.5, hh = Self(v::bp_height)[i].Real() * 0.5;
  int result = 0;
  bool hovered = !IsSet(args[3]) && MouseInside(x - hw, y - hh, x + hw, y + hh);
  if (hovered) {
    // Only on the first hovered frame: a button left while shrinking starts to grow again when the
    // mouse returns.
    if (Self(v::bp_hover)[i] == Value(0)) Self(v::bp_dir).Set(i, 1);
    Self(v::bp_hover).Set(i, 1);
    if (LeftPressed()) result = 1;
    Breathe(i);
  } else {
    Self(v::bp_hover).Set(i, 0);
    Settle(i);
  }
  // Read back after Breathe or Settle has stored it, so the drawing shows this frame's scale.
  double amount = Self(v::bp_amount)[i].Real();
  Call(bi::draw_sprite_ext, Self(v::bp_sprite)[i], Self(v::bp_index)[i], x, y, amount, amount, 1, kWhite, 1);
  return result;
}

GAME_SCRIPT(Button_Pulsate_Destroy) {
  // Drops the arrays for every index at once, not for a single button. Setup must run again before
  // the next Execute.
  for (v::Instance var : kArrays) Self(var) = 0;
  return {};
}

}  // namespace game
