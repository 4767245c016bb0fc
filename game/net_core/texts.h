// Texts received from peers, cleaned before they are stored, shown or
// relayed: only the characters the game draws, within the lengths its
// screens and entry fields allow. Colour codes ("^" and a digit) stay.
#pragma once

#include <cstddef>

#include "game/common/game.h"

namespace game::net {

inline constexpr size_t kNameMax = 20;
inline constexpr size_t kChatMax = 100;
inline constexpr size_t kTitleMax = 40;
inline constexpr size_t kVersionMax = 32;
inline constexpr size_t kNoticeMax = 100;
// The game's name and the host's message of its set-up.
inline constexpr size_t kGameNameMax = 30;
inline constexpr size_t kGameMessageMax = 60;
// The name of a map or game type named by the host.
inline constexpr size_t kOptionNameMax = 30;
// The name a player has until one is typed.
inline constexpr const char* kDefaultPlayerName = "Rera Radiv";

// A player name: the name characters, at most 20, the default name when
// nothing is left.
Value CleanName(const Value& name);
// A chat line, notice, title or version text: the chat characters (no "#",
// no double quote, no control characters), at most `limit`; "" when
// nothing is left.
Value CleanLine(const Value& text, size_t limit);

}  // namespace game::net
