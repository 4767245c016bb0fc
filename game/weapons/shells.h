// The lists of the spent-case manager obj_mp5_shell, one per field of a case.
#pragma once

#include <array>

#include "game/common/game.h"

namespace game {

inline constexpr size_t kShellLists = 10;
const std::array<v::Instance, kShellLists>& ShellLists();

}  // namespace game
