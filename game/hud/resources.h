// The game package's resource indices and the colours, keys and message
// field types the HUD's objects share, under short names: `using namespace hud::res;`.
#pragma once

#include "assets/resource_ids.h"

namespace game::hud::res {

namespace obj = velmorant::res::object;
namespace font = velmorant::res::font;
namespace spr = velmorant::res::sprite;
namespace bg = velmorant::res::background;
namespace sound = velmorant::res::sound;

// Colours, in the 0xBBGGRR form of the drawing built-ins; kOutline is the
// dark grey around outlined texts.
inline constexpr int kWhite = 0xFFFFFF, kBlack = 0x000000, kGreen = 0x008000, kRed = 0x0000FF;
inline constexpr int kOutline = 0x404040;

// Keys and mouse buttons.
inline constexpr int kEnterKey = 13, kEscapeKey = 27, kLeftButton = 1;

// Buffer types of message fields.
inline constexpr int kU8 = 1, kU16 = 3, kBool = 10, kString = 11;

// Controls of the control table, and the console key used while the table
// of key codes is not there.
inline constexpr int kTalkControl = 7, kConsoleControl = 10;
inline constexpr int kDefaultConsoleKey = 223;

}  // namespace game::hud::res
