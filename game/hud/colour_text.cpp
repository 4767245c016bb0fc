// Coloured text: splitting a text at its colour codes into pieces with their
// colours and widths, stripping the codes, outlined text and word wrapping.
#include <cctype>

#include "game/common/lists.h"
#include "game/hud/colour_codes.h"
#include "game/hud/resources.h"
#include "game/hud/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace hud {

std::vector<CodedPiece> SplitColourCodes(std::string_view text) {
  // Scanned from the end: a code is seen when its caret is reached, so the
  // pieces never hold one and "^^5" reads as the text "^" and code 5. `end`
  // is where the piece after the caret stops: the previous code's caret,
  // which can never be the code's digit.
  std::vector<CodedPiece> reversed;
  size_t end = text.size();
  for (size_t i = text.size(); i-- > 0;) {
    if (text[i] == '^' && i + 1 < end && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      reversed.push_back({std::string(text.substr(i + 2, end - (i + 2))), text[i + 1] - '0'});
      end = i;
    }
  }
  if (end > 0) reversed.push_back({std::string(text.substr(0, end)), -1});
  return {std::make_move_iterator(reversed.rbegin()), std::make_move_iterator(reversed.rend())};
}

std::string StripColourCodes(std::string text) {
  // One pass per digit, each over the result of the one before; a code that
  // a removal brings together is left for a later digit's pass, as the text
  // after a removal is searched from where the code stood.
  std::string kept;
  for (char digit = '0'; digit <= '9'; ++digit) {
    kept.clear();
    kept.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '^' && i + 1 < text.size() && text[i + 1] == digit) {
        ++i;
      } else {
        kept.push_back(text[i]);
      }
    }
    text.swap(kept);
  }
  return text;
}

Value CodeColour(int digit) {
  switch (digit) {
    case 0: return 0;                       // black
    case 1: return 16711680;                // blue
    case 2: return Global(g::col_red2);     // dark red
    case 3: return 8388736;                 // purple
    case 4: return Global(g::col_green2);   // green
    case 5: return 16776960;                // aqua
    case 6: return Global(g::col_yellow1);  // yellow
    case 7: return kWhite;
    case 8: return 4235519;                // orange
    case 9: return Global(g::col_brown1);  // brown
    default: return -1;
  }
}

void ScrollRowsUp(const std::vector<Value>& rows) {
  if (rows.empty()) return;
  for (size_t k = 0; k + 1 < rows.size(); ++k) Call(bi::ds_list_copy, rows[k], rows[k + 1]);
  ListClear(rows.back());
}

void PlayTextAddSound() { Call(bi::audio_play_sound_on, Global(g::global_emitter), snd::snd_text_add, 0, 1); }

}  // namespace hud

namespace {

using namespace hud::res;

// Fills three piece lists with the pieces of `text` measured in `font`: the
// split behind Text_Get_Lists and Text_Get_Lists_Local.
Value SplitInto(const Value& texts, const Value& colours, const Value& widths, const Value& text, const Value& font) {
  if (text == "") {
    ListAdd(texts, "");
    ListAdd(colours, -1);
    ListAdd(widths, 0);
    return 0;
  }
  Call(bi::draw_set_font, font);
  for (const hud::CodedPiece& piece : hud::SplitColourCodes(text.Text())) {
    ListAdd(texts, piece.text);
    ListAdd(colours, hud::CodeColour(piece.digit));
    ListAdd(widths, Call(bi::string_width, piece.text));
  }
  return 1;
}

// The four corner colours of draw_text_colour all set to one colour.
void DrawTextOneColour(const Value& x, const Value& y, const Value& text, const Value& colour, const Value& alpha) {
  Call(bi::draw_text_colour, x, y, text, colour, colour, colour, colour, alpha);
}

// The outline: the text four times at the diagonal neighbours.
void DrawOutline(const Value& x, const Value& y, const Value& text, const Value& outline, const Value& alpha) {
  static constexpr int kOffsets[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& d : kOffsets) DrawTextOneColour(x + d[0], y + d[1], text, outline, alpha);
}

// Word-wraps `text` to `width` pixels in `font`; each finished line goes to
// `line`, the last one included. Every line keeps the blank after its last
// word, and a word wider than the width stands alone on its line.
template <class Line>
void WrapWords(const Value& text, const Value& width, const Value& font, Line&& line) {
  Call(bi::draw_set_font, font);
  explode_script3({text + " ", " "});
  Value words = Self(v::explode3);
  int32_t n = Call(bi::array_length_1d, words).Int();
  Value current = "";
  for (int32_t k = 0; k < n; ++k) {
    Value candidate = words[k] + " ";
    if (Call(bi::string_width, current + candidate) < width) {
      current = current + candidate;
    } else {
      line(current, false);
      current = candidate;
    }
    if (k == n - 1) line(current, true);
  }
  Self(v::explode3) = 0;
}

}  // namespace

GAME_SCRIPT(Text_Get_Lists) {
  Value texts = Global(g::cl_text_list), colours = Global(g::cl_tcol_list), widths = Global(g::cl_width_list);
  ListClear(texts);
  ListClear(colours);
  ListClear(widths);
  return SplitInto(texts, colours, widths, args[0], args[1]);
}

GAME_SCRIPT(Text_Get_Lists_Local) {
  Self(v::lc_text_list) = ListCreate();
  Self(v::lc_tcol_list) = ListCreate();
  Self(v::lc_width_list) = ListCreate();
  return SplitInto(Self(v::lc_text_list), Self(v::lc_tcol_list), Self(v::lc_width_list), args[0], args[1]);
}

GAME_SCRIPT(Text_Get_Lists_Local_Destroy) {
  ListDestroy(Self(v::lc_text_list));
  ListDestroy(Self(v::lc_tcol_list));
  ListDestroy(Self(v::lc_width_list));
  return {};
}

GAME_SCRIPT(Text_Get_Lists_Strip) { return hud::StripColourCodes(args[0].Text()); }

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

GAME_SCRIPT(Paragraph_Construct) {
  const Value &text = args[0], &width = args[1], &font = args[2];
  if (text == "" || !(Call(bi::string_width, text) > 0)) return "";
  Value result = "";
  const Value lineBreak = Call(bi::chr, 13);
  WrapWords(text, width, font, [&](const Value& line, bool last) { result = result + line + (last ? "" : lineBreak); });
  return result;
}

GAME_SCRIPT(Paragraph_Construct_Array) {
  const Value &text = args[0], &width = args[1], &font = args[2];
  Self(v::_para_text) = 0;
  Self(v::_para_text).Set(0, "");
  if (text == "") return 1;
  int32_t row = 0;
  WrapWords(text, width, font, [&](const Value& line, bool last) {
    Self(v::_para_text).Set(row, line);
    if (!last) Self(v::_para_text).Set(++row, "");
  });
  return Call(bi::array_length_1d, Self(v::_para_text));
}

}  // namespace game
