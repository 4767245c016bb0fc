#include "runner/draw/text.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string_view>
#include <memory>

#include "runner/core/utf8.h"
#include "runner/draw/builtin_images.h"
#include "runner/draw/font.h"
#include "runner/draw/overlay.h"
#include "runner/draw/primitives.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/texture.h"
#include "runner/draw/draw_lifetime.h"

namespace {

constexpr double kPiSingle = 3.1415927410125732;

// Splits without wrapping: CR, LF, CR LF and LF CR each end one line.
void SplitPlain(TextLines* lines) {
  std::vector<uint16_t>& u = lines->buffer;
  const size_t n = u.size() - 1;
  size_t s = 0;
  uint16_t previousBreak = 0;
  while (s < n) {
    if (previousBreak && ((u[s] == 10 && previousBreak == 13) || (u[s] == 13 && previousBreak == 10))) {
      previousBreak = 0;
      ++s;
      continue;
    }
    size_t e = s;
    while (e < n && u[e] != 13 && u[e] != 10) ++e;
    previousBreak = e < n ? u[e] : 0;
    u[e] = 0;
    lines->starts.push_back(s);
    s = e + 1;
  }
}

void SplitWrapped(TextLines* lines, int32_t width, CFontKW* font) {
  std::vector<uint16_t>& u = lines->buffer;
  size_t s = 0;
  while (s + 1 < u.size()) {  // the last unit is the terminating 0
    size_t i = s;
    while (u[i] == 32) ++i;
    const size_t firstChar = i;
    int64_t sum = 0;
    size_t stop = i;
    while (u[stop] != 0 && u[stop] != 13 && sum < width) sum += font->GetShift(u[stop++]);
    if (sum > width) --stop;
    if (u[stop] == 13) {
      u[stop] = 0;
      lines->starts.push_back(s);
      s = stop + 1;
      continue;
    }
    if (stop == firstChar) break;  // not even one character fits
    size_t cut = stop;
    if (u[stop] != 0 && u[stop] != 32) {
      // The last space after the line's first unit: a space that starts the
      // line does not count, so a line of one leading space and a word too
      // long for it breaks the word and keeps the space.
      size_t k = stop;
      while (k > s + 1 && u[k - 1] != 32) --k;
      if (k > s + 1) {
        cut = k - 1;
      } else {
        u.insert(u.begin() + static_cast<ptrdiff_t>(stop), uint16_t{32});  // break the word here
        cut = stop;
      }
    }
    // The cut moves back over the spaces before it; the next line starts
    // right after where it ends, so the spaces it moved over (the one it
    // was first put on included) lead the next line.
    const bool atEnd = u[cut] == 0;
    size_t e = cut;
    while (e > s && u[e - 1] == 32) --e;
    u[e] = 0;
    if (e > s) lines->starts.push_back(s);
    if (atEnd) break;
    s = e + 1;
  }
}

CFontKW* ResolveFont() { return Text_Font(); }

constexpr size_t kKeptLayouts = 8;

const TextLayout& LayoutOf(const char* text, int32_t width, CFontKW* f) {
  const std::string_view wanted = text ? text : "";
  auto kept = std::find_if(g_DrawGame.text.layouts.begin(), g_DrawGame.text.layouts.end(), [&](const TextLayout& l) {
    return l.font == f->serial && l.width == width && l.text == wanted;
  });
  if (kept != g_DrawGame.text.layouts.end()) {
    ++g_DrawProcess.layoutStats.reused;
    if (kept != g_DrawGame.text.layouts.begin()) std::rotate(g_DrawGame.text.layouts.begin(), kept, kept + 1);
    return g_DrawGame.text.layouts.front();
  }
  ++g_DrawProcess.layoutStats.laidOut;
  if (g_DrawGame.text.layouts.size() == kKeptLayouts) g_DrawGame.text.layouts.pop_back();
  TextLayout& l = g_DrawGame.text.layouts.emplace_front();
  l.text = wanted;
  l.font = f->serial;
  l.width = width;
  Text_SplitLines(text, width, &l.lines);
  for (size_t i = 0; i < l.lines.Count(); ++i) l.lineWidths.push_back(f->GetStringWidth(l.lines.Line(i)));
  return l;
}

int32_t Separation(int32_t sep, const CFontKW* f) { return sep < 0 ? f->GetHeight() : sep; }

template <typename DrawLine>
void DrawLines(float x, float y, const char* text, int32_t sep, int32_t width, DrawLine draw) {
  CFontKW* f = ResolveFont();
  const TextLayout& layout = LayoutOf(text, width, f);
  const TextLines& lines = layout.lines;
  sep = Separation(sep, f);
  const int32_t count = static_cast<int32_t>(lines.Count());
  // NOLINTNEXTLINE(bugprone-integer-division): a centred block starts on a whole pixel
  if (g_DrawGame.text.alignV == 1) y -= static_cast<float>((count * sep) / 2);
  if (g_DrawGame.text.alignV == 2) y -= static_cast<float>(count * sep);
  for (size_t i = 0; i < lines.Count(); ++i) {
    const uint16_t* line = lines.Line(i);
    if (*line) {
      int32_t dx = 0;
      if (g_DrawGame.text.alignH == 1) dx = -(layout.lineWidths[i] / 2);
      if (g_DrawGame.text.alignH == 2) dx = -layout.lineWidths[i];
      draw(f, x + static_cast<float>(dx), y, line);
    }
    y += static_cast<float>(sep);
  }
}

template <typename DrawLine>
void DrawLinesTransformed(float x, float y, const char* text, int32_t sep, int32_t width, float xs, float ys,
                          float angle, DrawLine draw) {
  CFontKW* f = ResolveFont();
  const TextLayout& layout = LayoutOf(text, width, f);
  const TextLines& lines = layout.lines;
  sep = Separation(sep, f);
  // Degrees become radians with the single-precision pi, as for every angle.
  const float rad = static_cast<float>(angle * kPiSingle / 180.0);
  const float s = std::sin(rad), c = std::cos(rad);
  // Each product and sum is formed in double precision and rounded to a
  // float once, when it is kept.
  const float stepX = static_cast<float>(static_cast<double>(s) * ys * sep);
  const float stepY = static_cast<float>(static_cast<double>(c) * ys * sep);
  const double count = static_cast<double>(lines.Count());
  if (g_DrawGame.text.alignV == 1) {
    x = static_cast<float>(x - count * stepX / 2);
    y = static_cast<float>(y - count * stepY / 2);
  } else if (g_DrawGame.text.alignV == 2) {
    x = static_cast<float>(x - count * stepX);
    y = static_cast<float>(y - count * stepY);
  }
  for (size_t i = 0; i < lines.Count(); ++i) {
    const uint16_t* line = lines.Line(i);
    float h = 0;
    if (g_DrawGame.text.alignH == 1) h = static_cast<float>(-(static_cast<double>(layout.lineWidths[i]) * xs * 0.5));
    if (g_DrawGame.text.alignH == 2) h = static_cast<float>(-(static_cast<double>(layout.lineWidths[i]) * xs));
    draw(f, static_cast<float>(x + static_cast<double>(c) * h), static_cast<float>(y - static_cast<double>(s) * h),
         line);
    x += stepX;
    y += stepY;
  }
}

// A text drawn while texts are recorded: its record, and its draws marked
// on the device from the construction to the destruction (the batch is
// drawn at both ends, so that no other drawing shares its draws).
class RecordedText {
 public:
  RecordedText(const char* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha, float scale) {
    if (!g_DrawProcess.recordingTexts || !g_GfxProcess.device) return;
    std::string joined = text ? text : "";
    Text_HashToNewline(joined);
    for (char& c : joined)
      if (c == '\r') c = '\n';
    const CFontKW* f = ResolveFont();
    DrawnText d{std::move(joined), {c1, c2, c3, c4}, alpha, f->resourceName, f->size, f->bold, scale};
    g_DrawProcess.drawnTexts.push_back(std::move(d));
    GraphicsFlush();
    g_GfxProcess.device->MarkText(static_cast<int32_t>(g_DrawProcess.drawnTexts.size() - 1));
    m_marked = true;
  }
  ~RecordedText() {
    if (!m_marked) return;
    GraphicsFlush();
    if (g_GfxProcess.device) g_GfxProcess.device->MarkText(-1);
  }
  RecordedText(const RecordedText&) = delete;
  RecordedText& operator=(const RecordedText&) = delete;

 private:
  bool m_marked = false;
};

}  // namespace

void Text_RecordDrawn(bool on) {
  g_DrawProcess.recordingTexts = on;
  if (on) g_DrawProcess.drawnTexts.clear();
}
const std::vector<DrawnText>& Text_Drawn() { return g_DrawProcess.drawnTexts; }

int32_t Text_HashToNewline(std::string& text) {
  // The text is walked by characters as the rest of the text code reads them
  // (1 to 3 bytes by the lead byte): only a "#" that is a character of its
  // own turns into a line break, and a byte inside a longer character is
  // copied as it comes. The result ends at the first NUL.
  std::string out;
  out.reserve(text.size());
  int32_t count = 0;
  bool afterBackslash = false;
  for (const char* p = text.c_str(); *p;) {
    const char* next = UTF8_CharPointer(p, 1);
    if (*p == '#') {
      if (afterBackslash) {
        out.back() = '#';  // "\#" is a "#", counted once already as the "\"
      } else {
        out += '\r';
        ++count;
      }
      afterBackslash = false;
    } else {
      out.append(p, next);
      ++count;
      afterBackslash = *p == '\\';
    }
    p = next;
  }
  text = std::move(out);
  return count;
}

void Draw_SetFont(int32_t font) {
  if (Font_Exists(font)) {
    g_DrawGame.text.font = font;
  } else {
    Text_EnsureDefaultFont();
    g_DrawGame.text.font = -1;
  }
}
int32_t Draw_GetFont() { return g_DrawGame.text.font; }
void Draw_SetAlignH(int32_t align) { g_DrawGame.text.alignH = align >= 0 && align <= 2 ? align : 0; }
void Draw_SetAlignV(int32_t align) { g_DrawGame.text.alignV = align >= 0 && align <= 2 ? align : 0; }
int32_t Draw_GetAlignH() { return g_DrawGame.text.alignH; }
int32_t Draw_GetAlignV() { return g_DrawGame.text.alignV; }

void Draw_ResetTextState() {
  g_DrawGame.text.font = -1;
  g_DrawGame.text.alignH = g_DrawGame.text.alignV = 0;
  Draw_ResetState();
}

const TextLayoutStats& Text_LayoutStats() { return g_DrawProcess.layoutStats; }

void Text_Shutdown() {
  g_DrawGame.text.layouts.clear();
  g_DrawGame.text.defaultFont.reset();
  // The default font's id lends the overlay's font record, which stays.
  if (TextureSlot* slot = GR_Texture_GetSlot(g_DrawGame.text.defaultTexture)) slot->record = nullptr;
  GR_Texture_Free(g_DrawGame.text.defaultTexture);
  g_DrawGame.text.defaultTexture = -1;
  Draw_ResetTextState();
}

const uint8_t* Text_DefaultFontBoxes() { return Draw_BuiltinFontBoxes(); }

CFontKW* Text_EnsureDefaultFont() {
  if (!g_DrawGame.text.defaultFont) {
    if (!GR_Texture_Exists(g_DrawGame.text.defaultTexture))
      g_DrawGame.text.defaultTexture = GR_Texture_AddRecord(DebugOverlay_FontRecord(), kDefaultFontImageWidth,
                                                            kDefaultFontImageHeight);
    g_DrawGame.text.defaultFont = std::make_unique<CFontKW>(Text_DefaultFontBoxes(), kDefaultFontFirst,
                                                            kDefaultFontLast, g_DrawGame.text.defaultTexture,
                                                            kDefaultFontImageWidth, kDefaultFontImageHeight);
  }
  return g_DrawGame.text.defaultFont.get();
}

CFontKW* Text_Font() {
  if (CFontKW* f = Font_Data(g_DrawGame.text.font)) return f;
  return Text_EnsureDefaultFont();
}

void Text_SplitLines(const char* text, int32_t width, TextLines* lines) {
  lines->Clear();
  if (!text) return;
  std::string t(text);
  const int32_t n = Text_HashToNewline(t);
  if (n <= 0) return;
  lines->buffer.reserve(static_cast<size_t>(n) + 8);
  const char* p = t.c_str();
  for (int32_t i = 0; i < n; ++i) lines->buffer.push_back(UTF8_DecodeChar(&p));
  lines->buffer.push_back(0);
  if (width < 0) width = kNoWrap;
  if (width == kNoWrap) SplitPlain(lines);
  else SplitWrapped(lines, width, Text_Font());
}

int32_t Text_StringWidth(const char* text, int32_t, int32_t width) {
  CFontKW* f = Text_Font();
  TextLines lines;
  Text_SplitLines(text, width, &lines);
  int32_t widest = 0;
  for (size_t i = 0; i < lines.Count(); ++i) widest = std::max(widest, f->GetStringWidth(lines.Line(i)));
  return widest;
}

int32_t Text_StringHeight(const char* text, int32_t sep, int32_t width) {
  CFontKW* f = Text_Font();
  TextLines lines;
  Text_SplitLines(text, width, &lines);
  if (lines.Count() == 0) return 0;
  const int32_t h = f->GetHeight();
  return h + static_cast<int32_t>(lines.Count() - 1) * (sep < 0 ? h : sep);
}

void Draw_TextExt(float x, float y, const char* text, int32_t sep, int32_t width) {
  const uint32_t colour = Draw_GetColour();
  const float alpha = Draw_GetAlpha();
  const RecordedText recorded(text, colour, colour, colour, colour, alpha, 1);
  DrawLines(x, y, text, sep, width,
            [&](CFontKW* f, float lx, float ly, const uint16_t* line) { f->DrawString(lx, ly, line, colour, alpha); });
}

void Draw_TextExtColour(float x, float y, const char* text, int32_t sep, int32_t width, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha) {
  const RecordedText recorded(text, c1, c2, c3, c4, alpha, 1);
  DrawLines(x, y, text, sep, width, [&](CFontKW* f, float lx, float ly, const uint16_t* line) {
    f->DrawStringColour(lx, ly, line, c1, c2, c3, c4, alpha);
  });
}

void Draw_TextExtTransformed(float x, float y, const char* text, int32_t sep, int32_t width, float xs, float ys,
                             float angle) {
  const uint32_t colour = Draw_GetColour();
  const float alpha = Draw_GetAlpha();
  const RecordedText recorded(text, colour, colour, colour, colour, alpha, ys);
  DrawLinesTransformed(x, y, text, sep, width, xs, ys, angle, [&](CFontKW* f, float lx, float ly, const uint16_t* l) {
    f->DrawStringTransformed(lx, ly, l, xs, ys, angle, colour, alpha);
  });
}

void Draw_TextExtTransformedColour(float x, float y, const char* text, int32_t sep, int32_t width, float xs, float ys,
                                   float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  const RecordedText recorded(text, c1, c2, c3, c4, alpha, ys);
  DrawLinesTransformed(x, y, text, sep, width, xs, ys, angle, [&](CFontKW* f, float lx, float ly, const uint16_t* l) {
    f->DrawStringTransformedColour(lx, ly, l, xs, ys, angle, c1, c2, c3, c4, alpha);
  });
}
