// Outlined text of the HUD, which the toolkit's message box and chat fields draw with.
#include "game/ui/scripts.h"

namespace game {
namespace {

constexpr int kOutline[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

void DrawOutline(double x, double y, const Value& text, const Value& outline, const Value& alpha) {
  for (const auto& d : kOutline) {
    Call(bi::draw_text_colour, x + d[0], y + d[1], text, outline, outline, outline, outline, alpha);
  }
}

}  // namespace

// x, y, text, font, colour, outline colour, alpha. Leaves the font set.
GAME_SCRIPT(draw_text_outline) {
  double x = args[0].Real(), y = args[1].Real();
  Call(bi::draw_set_font, args[3]);
  DrawOutline(x, y, args[2], args[5], args[6]);
  const Value& c = args[4];
  Call(bi::draw_text_colour, x, y, args[2], c, c, c, c, args[6]);
  return {};
}

// x, y, text, font, top colour, bottom colour, outline colour, alpha.
GAME_SCRIPT(draw_text_outline_grad) {
  double x = args[0].Real(), y = args[1].Real();
  Call(bi::draw_set_font, args[3]);
  DrawOutline(x, y, args[2], args[6], args[7]);
  Call(bi::draw_text_colour, x, y, args[2], args[4], args[4], args[5], args[5], args[7]);
  return {};
}

}  // namespace game
