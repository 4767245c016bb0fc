// The player's controls as the HUD reads them.
#pragma once

#include "game/common/game.h"
#include "game/hud/resources.h"

namespace game::hud {

// Whether a control is active in this step of a match: its entry in the
// controlling object's control-state array; false while no match runs or
// before the array is first filled.
inline bool ControlActive(int control) {
  const Value states = Target(obj::obj_init_level, v::contrl_active);
  return states.IsArray() && IsSet(states[control]);
}

// The key code of a control from the global key table; the default console
// key while the table is not there.
inline Value ControlKey(int control) {
  const Value keys = Global(g::cdef);
  return keys.IsArray() ? keys[control] : Value(res::kDefaultConsoleKey);
}

}  // namespace game::hud
