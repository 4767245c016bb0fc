// The game's settings from the environment: the site's addresses, the upload
// account and scheme.
#pragma once

#include "game/common/game.h"

namespace game {

// The environment variable `name`, or `fallback` when it is unset or empty.
inline Value Setting(const char* name, const char* fallback) {
  Value value = Call(bi::environment_get_variable, name);
  return value.Text().empty() ? Value(fallback) : value;
}

// Whether the supply drops are followed in the output (VELMORANT_LOG_DROPS=1),
// as the tests that follow drops ask.
inline bool DropsFollowed() { return Setting("VELMORANT_LOG_DROPS", "").Text() == "1"; }

}  // namespace game
