/*
 * Builds the colour picker's grid as ini text. ColoursIni asks CellColour for every cell, row by
 * row; CellColour turns a pixel's offset from the centre into a hue and passes it to ColourFromHsv
 * at full saturation and value. Nothing is kept between calls.
 */
#include "tools/assets/colour_wheel.h"

#include <algorithm>
#include <cmath>

#include "runner/core/number_builtins.h"
#include "runner/core/value.h"
#include "runner/data/ds.h"
#include "runner/files/ini_file.h"

namespace colour_wheel {

namespace {

int ChannelByte(double x) {
  double v = std::trunc(x * 255.0 + 0.5);
  return int(std::clamp(v, 0.0, 255.0));
}

}  // namespace

uint32_t ColourFromHsv(int hue, int saturation, int value) {
  float h = float((hue & 0xFF) * 360.0 / 255.0);
  // Hue byte 255 scales to 360 degrees and wraps to 0, so 0 and 255 give the same red.
  if (h == 360.0f) h = 0.0f;
  float s = float((saturation & 0xFF) / 255.0);
  float v = float((value & 0xFF) / 255.0);
  float r, g, b;
  if (s == 0.0f) {
    r = g = b = v;
  } else {
    float hh = float(h / 60.0);
    // Sector 0 to 5 of the wheel. Hue 85 is 120 degrees, so hh is 2, f is 0, and case 2 gives pure
    // green, 65280.
    int i = int(hh);
    float f = float(double(hh) - i);
    float p = float((1.0 - s) * v);
    float q = float((1.0 - double(f) * s) * v);
    float t = float((1.0 - (1.0 - double(f)) * s) * v);
    switch (i) {
      case 0: r = v, g = t, b = p; break;
      case 1: r = q, g = v, b = p; break;
      case 2: r = p, g = v, b = t; break;
      case 3: r = p, g = q, b = v; break;
      case 4: r = t, g = p, b = v; break;
      default: r = v, g = p, b = q; break;
    }
  }
  return uint32_t(ChannelByte(r)) | uint32_t(ChannelByte(g)) << 8 | uint32_t(ChannelByte(b)) << 16;
}

uint32_t CellColour(int i, int j) {
  double dx = kCentre - i, dy = kCentre - j;
  double dist = 0;
  num::Sqrt(dx * dx + dy * dy, &dist);
  if (dist < kInnerRadius - MathEpsilon || dist > kOuterRadius + MathEpsilon) return 0;
  // The angle plus pi, over a full turn, runs from 0 to 1; a pixel straight left of the centre has
  // angle 0 and gets 0.5, hue byte 127.
  double hue = (num::ArcTan2(float(dy), float(dx)) + 3.14159265358979) / 6.28318530717959;
  // make_color_hsv takes whole numbers: the hue is truncated, then cut to a byte.
  return ColourFromHsv(int(std::trunc(hue * 255.0)), 255, 255);
}

std::string ColoursIni() {
  CDS_Grid grid(kSize, kSize);
  for (int j = 0; j < kSize; ++j)
    for (int i = 0; i < kSize; ++i) *grid.Cell(i, j) = MakeReal(CellColour(i, j));
  IniFile ini = IniFile::FromString("");
  ini.WriteString("colours", "grid", grid.WriteToString().c_str());
  return ini.ToText();
}

}  // namespace colour_wheel
