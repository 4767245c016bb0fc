// The colours, keys and message field types the HUD's objects share, under
// short names: `using namespace hud::res;`.
#pragma once

#include "game/common/resources.h"
#include "game/net_core/net_core.h"

namespace game::hud::res {

// The dark grey around outlined texts.
inline constexpr int kOutline = kDarkGrey;

// Buffer types of message fields.
using net::kBool;
using net::kString;
using net::kU16;
using net::kU8;

// Controls of the control table, and the console key used while the table
// of key codes is not there.
inline constexpr int kTalkControl = 7, kConsoleControl = 10;
inline constexpr int kDefaultConsoleKey = 223;

}  // namespace game::hud::res
