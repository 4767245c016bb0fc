// Outlined text: a text drawn in one colour or a gradient over its outline,
// the text four times at the diagonal neighbours.
#include "game/ui/scripts.h"

namespace game {

namespace {

// The four corner colours of draw_text_colour all set to one colour.
void DrawTextOneColour(const Value& x, const Value& y, const Value& text, const Value& colour, const Value& alpha) {
  Call(bi::draw_text_colour, x, y, text, colour, colour, colour, colour, alpha);
}

// The outline: the text four times at the diagonal neighbours.
void DrawOutline(const Value& x, const Value& y, const Value& text, const Value& outline, const Value& alpha) {
  static constexpr int kOffsets[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& d : kOffsets) DrawTextOneColour(x + d[0], y + d[1], text, outline, alpha);
}

}  // namespace

GAME_SCRIPT(draw_text_outline) {
  const Value &x = args[0], &y = args[1], &text = args[2];
  Call(bi::draw_set_font, args[3]);
  DrawOutline(x, y, text, args[5], args[6]);
  DrawTextOneColour(x, y, text, args[4], args[6]);
  return {};
}

GAME_SCRIPT(draw_text_outline_grad) {
  const Value &x = args[0], &y = args[1], &text = args[2], &top = args[4], &bottom = args[5];
  Call(bi::draw_set_font, args[3]);
  DrawOutline(x, y, text, args[6], args[7]);
  Call(bi::draw_text_colour, x, y, text, top, top, bottom, bottom, args[7]);
  return {};
}

}  // namespace game
