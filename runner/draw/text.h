// Text layout and drawing: the current font and alignment, the built-in
// default font, splitting text into lines ('#' and line breaks, word wrap),
// string measures and the four families of text drawing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/draw/builtin_images.h"

class CFontKW;

inline constexpr int32_t kNoWrap = 10000000;

// Lines of one text, each a zero-terminated run inside `buffer`.
struct TextLines {
  std::vector<uint16_t> buffer;
  std::vector<size_t> starts;  // offsets into buffer
  size_t Count() const { return starts.size(); }
  const uint16_t* Line(size_t i) const { return buffer.data() + starts[i]; }
  void Clear() {
    buffer.clear();
    starts.clear();
  }
};

// '#' becomes a carriage return and "\#" becomes '#', in place. Returns the
// number of characters of the result.
int32_t Text_HashToNewline(std::string& text);

void Draw_SetFont(int32_t font);
int32_t Draw_GetFont();
void Draw_SetAlignH(int32_t align);
void Draw_SetAlignV(int32_t align);
int32_t Draw_GetAlignH();
int32_t Draw_GetAlignV();
// Font -1, both alignments 0, and the colour and alpha reset.
void Draw_ResetTextState();
void Text_Shutdown();
CFontKW* Text_EnsureDefaultFont();
// The font text operations use now: the current one, else the default.
CFontKW* Text_Font();

// The default font's glyph boxes (x, y, width, height per character 32..136
// on the built-in font image), shared with the debug overlay.
const uint8_t* Text_DefaultFontBoxes();

void Text_SplitLines(const char* text, int32_t width, TextLines* lines);
// The drawing functions lay a text out (split it into lines and measure
// them) once and keep the last few layouts, keyed by text, font and wrap
// width: how many were made and how many draws reused one.
struct TextLayoutStats {
  uint64_t laidOut = 0, reused = 0;
};
const TextLayoutStats& Text_LayoutStats();
int32_t Text_StringWidth(const char* text, int32_t sep, int32_t width);
int32_t Text_StringHeight(const char* text, int32_t sep, int32_t width);
void Draw_TextExt(float x, float y, const char* text, int32_t sep, int32_t width);
void Draw_TextExtTransformed(float x, float y, const char* text, int32_t sep, int32_t width, float xs, float ys,
                             float angle);
void Draw_TextExtColour(float x, float y, const char* text, int32_t sep, int32_t width, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha);
void Draw_TextExtTransformedColour(float x, float y, const char* text, int32_t sep, int32_t width, float xs, float ys,
                                   float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

// The texts drawn while a frame's text-less copy is made (the screenshots'
// -screenshottexts): each drawing call is one text, numbered by its place in
// the list, and its draws are marked as that text on the device, which keeps
// them out of the copy. `colours` are the four corners' (0xBBGGRR), the
// same four for a text of one colour; `scale` the vertical one.
struct DrawnText {
  std::string text;  // UTF-8, its lines joined by "\n"
  uint32_t colours[4] = {};
  float alpha = 1;
  std::string font;  // the font's name in the game, empty for the default font
  int32_t size = 0;  // points
  bool bold = false;
  float scale = 1;
};
void Text_RecordDrawn(bool on);
const std::vector<DrawnText>& Text_Drawn();

// Adds the texture queries and the font and text built-ins to the function
// table in their order of the Graphic group.
void Draw_RegisterTextBuiltins();
