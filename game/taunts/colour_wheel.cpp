// The colour wheel (obj_colour_wheel): a ring of fully saturated hues drawn
// once into a sprite. Holding the left button on the ring picks the colour
// of the cell under the mouse from the colour grid the front end loaded;
// the typed codes "paintmedark" and "paintmesnow" give black and white,
// which the ring does not offer.
#include <cmath>

#include "game/collision/scripts.h"
#include "game/taunts/scripts.h"

namespace game {

namespace {

constexpr double kPadding = 10, kInnerRadius = 130, kOuterRadius = 180;
constexpr double kTwoPi = 6.28318530717959;
constexpr int kBitmap = 380, kHalf = 190;
constexpr const char* kBlackCode = "paintmedark";
constexpr const char* kWhiteCode = "paintmesnow";

void Pick(double colour) {
  Self(v::colour) = colour;
  Global(g::player_color) = colour;
}

// The colour of bitmap pixel (px, py) in the grid; 0 off the grid.
double GridColour(double px, double py) {
  const Value grid = Global(g::colour_grid);
  if (!(px >= 0 && px < kBitmap && py >= 0 && py < kBitmap) || !grid.IsNumber()) return 0;
  const Value cell = Call(bi::ds_grid_get, grid, px, py);
  const Value number = cell.IsString() ? Call(bi::real, cell) : cell;
  return number.IsNumber() ? number.Real() : 0;
}

// A typed code anywhere in the text typed since it was last cleared.
bool Typed(const char* code) { return Call(bi::string_count, code, Builtin(bv::keyboard_string)) >= 1; }

}  // namespace

GAME_EVENT(obj_colour_wheel_Create_0) {
  SetBuiltin(bv::keyboard_string, "");
  Self(v::padding) = kPadding;
  Self(v::inner_radius) = kInnerRadius;
  Self(v::outer_radius) = kOuterRadius;
  Self(v::bmp_width) = 2 * kPadding + 360;
  Self(v::bmp_height) = 2 * kPadding + 360;
  const double cx = std::floor(Self(v::bmp_width).Real() * 0.5), cy = std::floor(Self(v::bmp_height).Real() * 0.5);
  Self(v::center_x) = cx;
  Self(v::center_y) = cy;
  Self(v::canvas) = Call(bi::surface_create, kBitmap, kBitmap);
  Call(bi::surface_set_target, Self(v::canvas));
  Call(bi::draw_clear_alpha, 0, 0);
  for (int j = 0; j < kBitmap; ++j) {
    for (int i = 0; i < kBitmap; ++i) {
      const double dx = cx - i, dy = cy - j;
      const Value dist = Call(bi::sqrt, dx * dx + dy * dy);
      if (!(dist >= kInnerRadius && dist <= kOuterRadius)) continue;
      const Value hue = (Call(bi::arctan2, dy, dx) + kPi) / kTwoPi;
      Call(bi::draw_point_colour, i, j, Call(bi::make_color_hsv, hue * 255, 255, 255));
    }
  }
  Call(bi::surface_reset_target);
  Self(v::colour_wheel) = Call(bi::sprite_create_from_surface, Self(v::canvas), 0, 0, kBitmap, kBitmap, 0, 0, kHalf,
                               kHalf);
  Call(bi::surface_free, Self(v::canvas));
  Self(v::center_x) = Builtin(bv::x);
  Self(v::center_y) = Builtin(bv::y);
}

GAME_EVENT(obj_colour_wheel_Draw_0) {
  const Value cx = Self(v::center_x), cy = Self(v::center_y);
  Call(bi::draw_sprite, Self(v::colour_wheel), 0, cx, cy);
  if (IsSet(Call(bi::mouse_check_button, 1))) {
    SetBuiltin(bv::keyboard_string, "");
    const Value mx = Builtin(bv::mouse_x), my = Builtin(bv::mouse_y);
    if (IsSet(In_Circle({cx, cy, mx, my, Self(v::outer_radius)})) &&
        !IsSet(In_Circle({cx, cy, mx, my, Self(v::inner_radius)}))) {
      const double c = GridColour(std::floor((mx - cx).Real() + kHalf), std::floor((my - cy).Real() + kHalf));
      if (c > 0) Pick(c);
    }
  }
  if (Typed(kBlackCode)) {
    Pick(kBlack);
    SetBuiltin(bv::keyboard_string, "");
  }
  if (Typed(kWhiteCode)) {
    Pick(kWhite);
    SetBuiltin(bv::keyboard_string, "");
  }
}

GAME_EVENT(obj_colour_wheel_Destroy_0) {
  if (Self(v::colour_wheel).Get().IsNumber() && IsSet(Call(bi::sprite_exists, Self(v::colour_wheel))))
    Call(bi::sprite_delete, Self(v::colour_wheel));
}

}  // namespace game
