// Row access for the managers that keep each item (a projectile, a case, a
// puff, an explosion, a mine, an impact) as one position of several parallel
// lists of the running instance.
#pragma once

#include "game/common/lists.h"

namespace game {

// Position `row` of the running instance's list `list`.
inline Value Field(v::Instance list, int32_t row) { return ListGet(Self(list), row); }
inline void SetField(v::Instance list, int32_t row, const Value& value) { ListSet(Self(list), row, value); }

}  // namespace game
