// The HUD's text helpers: the line stores' scrolling and sound, and word
// wrapping.
#include "game/common/lists.h"
#include "game/hud/colour_codes.h"
#include "game/hud/resources.h"
#include "game/hud/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace hud {

void ScrollRowsUp(const std::vector<Value>& rows) {
  if (rows.empty()) return;
  for (size_t k = 0; k + 1 < rows.size(); ++k) Call(bi::ds_list_copy, rows[k], rows[k + 1]);
  ListClear(rows.back());
}

void PlayTextAddSound() { Call(bi::audio_play_sound_on, Global(g::global_emitter), snd::snd_text_add, 0, 1); }

}  // namespace hud

namespace {

using namespace hud::res;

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
