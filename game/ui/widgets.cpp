#include "game/ui/widgets.h"

#include <algorithm>
#include <string_view>

namespace game::ui {

namespace {
// Bytes of the UTF-8 sequence a lead byte starts (a stray byte counts as one character).
size_t SequenceLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}
}  // namespace

std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    size_t n = std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string Join(const std::vector<std::string>& chars, size_t count) {
  std::string out;
  for (size_t i = 0; i < count && i < chars.size(); ++i) out += chars[i];
  return out;
}

namespace {
bool IsLineBreak(char c) { return c == '\r' || c == '\n' || c == '#'; }
}  // namespace

std::string FitToBox(const std::string& text, size_t maxLines, size_t maxChars) {
  static constexpr std::string_view kEllipsis = "...";
  size_t lines = 1, chars = 0, i = 0;
  // Where the text stood when room for the ellipsis was last left.
  size_t cutAt = 0;
  for (; i < text.size(); i += std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i)) {
    const bool lineBreak = IsLineBreak(text[i]);
    // CR LF is one break.
    if (lineBreak && text[i] == '\n' && i > 0 && text[i - 1] == '\r') continue;
    if (lineBreak && ++lines > maxLines) break;
    if (++chars > maxChars) break;
    if (chars + kEllipsis.size() <= maxChars && !lineBreak)
      cutAt = i + SequenceLength(static_cast<unsigned char>(text[i]));
  }
  if (i >= text.size()) return text;
  std::string out = text.substr(0, std::min(cutAt, text.size()));
  while (!out.empty() && (out.back() == ' ' || IsLineBreak(out.back()))) out.pop_back();
  return out + std::string(kEllipsis);
}

}  // namespace game::ui
