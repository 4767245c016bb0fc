// Text scripts of the HUD that the player's name tag and overlays call, here
// until that subsystem's own folder has them.
#include "game/player/scripts.h"

namespace game {

namespace {

// A global piece list, made on first use when start-up has not made it.
Value PieceList(g::Global list) {
  if (!Global(list).Get().IsNumber()) Global(list) = Call(bi::ds_list_create);
  return Global(list);
}

}  // namespace

// The text as coloured pieces in the three global piece lists. Colour codes
// are the HUD's to parse: here the whole text is one piece of no colour of
// its own (-1), its width measured in the font.
GAME_SCRIPT(Text_Get_Lists) {
  const Value text = args[0];
  Call(bi::draw_set_font, args[1]);
  const Value texts = PieceList(g::cl_text_list);
  const Value colours = PieceList(g::cl_tcol_list);
  const Value widths = PieceList(g::cl_width_list);
  for (const Value& list : {texts, colours, widths}) Call(bi::ds_list_clear, list);
  Call(bi::ds_list_add, texts, text);
  Call(bi::ds_list_add, colours, -1);
  Call(bi::ds_list_add, widths, Call(bi::string_width, text));
  return {};
}

// The text with a one-pixel outline: four copies in the outline colour at the
// diagonals, then the text itself.
GAME_SCRIPT(draw_text_outline) {
  const double x = args[0].Real(), y = args[1].Real();
  const Value text = args[2], alpha = args[6];
  Call(bi::draw_set_font, args[3]);
  Call(bi::draw_set_alpha, alpha);
  Call(bi::draw_set_colour, args[5]);
  const double offsets[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& o : offsets) Call(bi::draw_text, x + o[0], y + o[1], text);
  Call(bi::draw_set_colour, args[4]);
  Call(bi::draw_text, x, y, text);
  return {};
}

}  // namespace game
