// The colour picker's lookup grid: one cell per pixel of the 380 x 380 ring
// bitmap the wheel draws, holding the colour drawn there, 0 off the ring.
#pragma once

#include <cstdint>
#include <string>

namespace colour_wheel {

inline constexpr int kSize = 380;  // bitmap edge: 2 * padding + 2 * outer radius
inline constexpr int kCentre = 190;
inline constexpr double kInnerRadius = 130;
inline constexpr double kOuterRadius = 180;

// Hue, saturation and value bytes to a colour value (red + green * 256 +
// blue * 65536), with the runner's single-precision steps.
uint32_t ColourFromHsv(int hue, int saturation, int value);

// The colour the wheel draws at pixel (i, j), or 0 when the pixel is off the
// ring (both radii are on it).
uint32_t CellColour(int i, int j);

// colours.ini: section [colours], key grid = the grid's text form.
std::string ColoursIni();

}  // namespace colour_wheel
