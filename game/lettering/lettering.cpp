// Snow-capped lettering: a line of text in the picture alphabet, each letter
// in a top-to-bottom colour gradient with a white cap of snow over it.
#include <cmath>
#include <string>

#include "game/common/resources.h"
#include "game/lettering/scripts.h"

namespace game {

namespace {

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz!.: ";
constexpr int kM = 13, kW = 23, kSpace = 30;
constexpr int kCapFrames = 28;   // a letter's cap is this many frames after it
constexpr double kTopRows = 10;  // rows above the letters, left out of the gradient

}  // namespace

// (x, y, text, scale, top colour, bottom colour, alpha). A character outside
// the alphabet draws nothing and takes the normal advance.
GAME_SCRIPT(Draw_Alphabet_Snow) {
  const double x = args[0].Real(), y = args[1].Real(), scale = args[3].Real();
  const Value top = args[4], bottom = args[5], alpha = args[6];
  const std::string text = Call(bi::string_lower, Call(bi::string, args[2])).Text();
  const double w = Call(bi::sprite_get_width, spr::spr_alphabet).Real();
  const double h = Call(bi::sprite_get_height, spr::spr_alphabet).Real() - kTopRows;
  const double normal = std::floor(56 * scale), wideM = std::floor(61 * scale), wideW = std::floor(66 * scale);
  double offset = 0;
  // The text is walked character by character (a name may hold letters
  // beyond ASCII, several bytes each); a character of more than one byte is
  // never one of the alphabet's.
  const int32_t n = Call(bi::string_length, text).Int();
  for (int32_t i = 0; i < n; ++i) {
    const std::string character = Call(bi::string_char_at, text, i + 1).Text();
    const char c = character.size() == 1 ? character[0] : '\0';
    const char* at = c == '\0' ? nullptr : std::char_traits<char>::find(kLetters, sizeof kLetters - 1, c);
    const int p = at ? static_cast<int>(at - kLetters) + 1 : 0;
    const double advance = p == kM || p == kSpace ? wideM : p == kW ? wideW : normal;
    if (p > 0 && p != kSpace) {
      Call(bi::draw_sprite_general, spr::spr_alphabet, p - 1, 0, kTopRows, w, h, x + offset, y, scale, scale, 0, top,
           top, bottom, bottom, alpha);
      Call(bi::draw_sprite_ext, spr::spr_alphabet, p + kCapFrames, x + offset, y, scale, scale, 0, kWhite, alpha);
    }
    offset += advance;
  }
  return {};
}

}  // namespace game
