// The colours, keys and message field types the HUD's objects share, under
// short names: `using namespace hud::res;`.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/common/resources.h"
#include "game/net_core/net_core.h"

namespace game::hud::res {

// The dark grey around outlined texts.
inline constexpr int kOutline = kDarkGrey;

// The plates behind texts drawn over the map in colours of their own: a dark
// colour (below kDarkLuminance) reads on the light plate, any other on the
// deep one; the luminance where the two plates give the same contrast.
inline constexpr double kLightPlate = 0xE1F8FF;  // cream, #fff8e1
inline constexpr double kDeepPlate = 0x191006;   // #061019
inline constexpr double kDarkLuminance = 0.18;

// The relative luminance of a colour held as 0xBBGGRR.
inline double Luminance(const Value& colour) {
  const auto linear = [](int32_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const int32_t c = colour.Int();
  return 0.2126 * linear(c & 0xFF) + 0.7152 * linear((c >> 8) & 0xFF) + 0.0722 * linear((c >> 16) & 0xFF);
}

// Controls of the control table, and the console key used while the table
// of key codes is not there.
inline constexpr int kTalkControl = 7, kConsoleControl = 10;
inline constexpr int kDefaultConsoleKey = 223;

}  // namespace game::hud::res
