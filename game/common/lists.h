// The list built-ins under short names, for game code that works on lists
// (the player registry and its many parallel lists above all). Each is one
// call of the built-in of the same meaning.
#pragma once

#include "game/common/game.h"

namespace game {

inline Value ListCreate() { return Call(bi::ds_list_create); }
inline void ListDestroy(const Value& list) { Call(bi::ds_list_destroy, list); }
inline void ListClear(const Value& list) { Call(bi::ds_list_clear, list); }
inline Value ListSize(const Value& list) { return Call(bi::ds_list_size, list); }
inline void ListAdd(const Value& list, const Value& value) { Call(bi::ds_list_add, list, value); }
inline void ListInsert(const Value& list, const Value& position, const Value& value) {
  Call(bi::ds_list_insert, list, position, value);
}
// The entry at a position; undefined outside the list.
inline Value ListGet(const Value& list, const Value& position) { return Call(bi::ds_list_find_value, list, position); }
// Replaces the entry at a position; nothing outside the list.
inline void ListSet(const Value& list, const Value& position, const Value& value) {
  Call(bi::ds_list_replace, list, position, value);
}
inline void ListDelete(const Value& list, const Value& position) { Call(bi::ds_list_delete, list, position); }
// The first position holding the value, -1 when none does.
inline Value ListFind(const Value& list, const Value& value) { return Call(bi::ds_list_find_index, list, value); }

}  // namespace game
