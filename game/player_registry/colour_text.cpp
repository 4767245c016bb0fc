// Coloured text: splitting a text at its colour codes into pieces with their
// colours and widths, and stripping the codes.
#include <cctype>

#include "game/common/lists.h"
#include "game/player_registry/colour_codes.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace text {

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

}  // namespace text

namespace {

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
  for (const text::CodedPiece& piece : text::SplitColourCodes(text.Text())) {
    ListAdd(texts, piece.text);
    ListAdd(colours, text::CodeColour(piece.digit));
    ListAdd(widths, Call(bi::string_width, piece.text));
  }
  return 1;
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

GAME_SCRIPT(Text_Get_Lists_Strip) { return text::StripColourCodes(args[0].Text()); }

}  // namespace game
