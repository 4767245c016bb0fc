// Menu options: pictures (or captions) that grow while hovered and report a click.
#include "game/ui/scripts.h"
#include "game/ui/widgets.h"

namespace game {
namespace {

using namespace ui;

// The limit is tested before a step is added, so a hovered picture goes 1, 1.06, 1.12, 1.18 and
// comes to rest near 1.24, a little past kGrowLimit.
constexpr double kRest = 1.0, kGrowLimit = 1.2, kStep = 0.06, kTextHoverScale = 1.2;

// Clearing the button keeps a later check in the same step from taking the same press as a second
// click. The answer goes back through result, which the caller must have set to 0.
void Click(const Value& sound, int& result) {
  Call(bi::mouse_clear, kMouseLeft);
  result = 1;
  PlayInterfaceSound(sound);
}

}  // namespace

// Must run before Menu_Option_Graphic, with a count above its highest index. A count of 0 or less
// leaves mo_zoom as it was.
GAME_SCRIPT(Menu_Option_Setup) {
  for (int32_t i = 0; i < args[0].Int(); ++i) Self(v::mo_zoom).Set(i, kRest);
  return {};
}

GAME_SCRIPT(Menu_Option_Destroy) {
  // With a plain number in place of the array, the IsArray tests in the drawing functions turn
  // later calls into no-ops.
  Self(v::mo_zoom) = 0;
  return {};
}

// x (centre), y (top), sprite, frame, width, height, sound, index, disabled.
GAME_SCRIPT(Menu_Option_Graphic) {
  if (!Self(v::mo_zoom).Get().IsArray()) return 0;
  double x = args[0].Real(), y = args[1].Real(), width = args[4].Real(), height = args[5].Real();
  int32_t index = args[7].Int();
  double scale = Self(v::mo_zoom)[index].Real();
  int result = 0;
  // The hit area keeps the natural size whatever the scale, so the picture's growth does not move
  // the edge at which hovering ends.
  bool hovered = !IsSet(args[8]) && MouseStrictlyInside(x - width / 2, y, x + width / 2, y + height);
  if (hovered) {
    if (Lt(scale, kGrowLimit)) scale += kStep;
    if (LeftPressed()) Click(args[6], result);
  } else {
    if (Lt(kRest, scale)) scale -= kStep;
    // A downward step can land below natural size; this brings the scale back to exactly 1.
    if (Lt(scale, kRest)) scale = kRest;
  }
  Self(v::mo_zoom).Set(index, scale);

  // Raises the top by half the added height, so the picture grows about its middle: at height 100
  // and scale 1.24 the top is y - 12.
  double top = Lt(kRest, scale) ? y - (height * 0.5 * scale - height * 0.5) : y;
  // One value shared by all options of the instance, overwritten by each call. A veil must
  // therefore be drawn before the next option's picture.
  Self(v::maybe_zoom) = top;
  Call(bi::draw_set_halign, 1);
  Call(bi::draw_sprite_ext, args[2], args[3], x - width * 0.5 * scale, top, scale, scale, 0, kWhite, 1);
  Call(bi::draw_set_halign, 0);
  return result;
}

// Lays a black tint of frame 0 over the picture just drawn, reading its scale and top without
// changing them. Pass the same x, width and index as in that call, or the veil will not line up.
void ui::VeilMenuOptionGraphic(double x, const Value& sprite, double width, int32_t index, double alpha) {
  if (!Self(v::mo_zoom).Get().IsArray()) return;
  const double scale = Self(v::mo_zoom)[index].Real();
  Call(bi::draw_sprite_ext, sprite, 0, x - width * 0.5 * scale, Self(v::maybe_zoom), scale, scale, 0, kBlack, alpha);
}

// x (centre), y (top), text, font, colour, sound, disabled: the caption variant.
GAME_SCRIPT(Menu_Option) {
  double x = args[0].Real(), y = args[1].Real();
  const Value& text = args[2];
  int result = 0;
  Call(bi::draw_set_font, args[3]);
  Call(bi::draw_set_halign, 1);
  // Measured after the font is set, since the size depends on it.
  double w = TextWidth(text), h = TextHeight(text);
  double scale = 1;
  if (!IsSet(args[6]) && MouseStrictlyInside(x - w / 2, y, x + w / 2, y + h)) {
    // No scale is stored for captions, so this variant needs no setup and jumps straight between 1
    // and 1.2.
    scale = kTextHoverScale;
    if (LeftPressed()) Click(args[5], result);
  }
  Call(bi::draw_set_colour, kWhite);
  for (const auto& d : kOutlineOffsets) {
    Call(bi::draw_text_transformed, x + d[0], y + d[1], text, scale, scale, 0);
  }
  Value top = Global(g::col_red2);
  Call(bi::draw_text_transformed_colour, x, y, text, scale, scale, 0, top, top, args[4], args[4], 1);
  Call(bi::draw_set_halign, 0);
  return result;
}

void ui::DrawBoardFrame(double left, double top, double right, double bottom, bool face, double inset) {
  constexpr int kPlateRed = 0x1f1f7a, kEdgeGold = 0x32b6f2, kEdgeWidth = 3, kCream = 0xE1F8FF;
  Call(bi::draw_set_alpha, 1);
  Call(bi::draw_set_colour, kPlateRed);
  Call(bi::draw_rectangle, left, top, right, bottom, 0);
  Call(bi::draw_set_colour, kEdgeGold);
  // Each pass draws an outline one pixel further in: from left 10 and right 110 the edges are 10
  // to 110, 11 to 109 and 12 to 108. An inset below 3 would let the face paint over the gold.
  for (int i = 0; i < kEdgeWidth; ++i) Call(bi::draw_rectangle, left + i, top + i, right - i, bottom - i, 1);
  if (face) {
    Call(bi::draw_set_colour, kCream);
    Call(bi::draw_rectangle, left + inset, top + inset, right - inset, bottom - inset, 0);
  }
}

void ui::DrawNightFrame(double left, double top, double right, double bottom) {
  constexpr int kNavy = 0x33170b, kEdgeGold = 0x32b6f2, kEdgeWidth = 3;
  Call(bi::draw_set_alpha, 1);
  Call(bi::draw_set_colour, kNavy);
  Call(bi::draw_rectangle, left, top, right, bottom, 0);
  Call(bi::draw_set_colour, kEdgeGold);
  for (int i = 0; i < kEdgeWidth; ++i) Call(bi::draw_rectangle, left + i, top + i, right - i, bottom - i, 1);
}

}  // namespace game
