// The host's map rotation: up to ten (map, game type) entries kept in
// "last_lobby.ini", section "map_seq", read with every value checked and
// clamped, and the search for the next active entry.
#include <string>

#include "game/common/setup_rows.h"
#include "game/match/last_lobby.h"
#include "game/match/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {
namespace {

constexpr int kEntries = 10;

// One key of an entry as a number: a text that is not a whole number gives
// `fallback`; the result is clamped to [low, high].
Value ReadClamped(int entry, const char* key, const Value& fallback, const Value& low, const Value& high) {
  std::string name = "map" + Call(bi::string, entry).Text() + key;
  Value text = Make_Server_Safe({Call(bi::ini_read_string, "map_seq", name, "")});
  Value number = IsSet(Is_Numeric({text})) ? Call(bi::real, text) : fallback;
  if (number < low) return low;
  if (number > high) return high;
  return number;
}

}  // namespace

// A sequence with no active entry plays entry 0.
static void ActivateFirstWhenNoneActive() {
  for (int e = 0; e < kEntries; ++e) {
    if (IsSet(Self(v::map_active_arr)[e])) return;
  }
  Self(v::map_active_arr).Set(0, 1);
}

GAME_SCRIPT(Map_Get_Arrays) {
  if (LastLobbyState() != LastLobby::Usable) {
    for (int e = 0; e < kEntries; ++e) {
      Self(v::map_active_arr).Set(e, 0);
      Self(v::map_map_arr).Set(e, 0);
      Self(v::map_type_arr).Set(e, 1);
    }
    ActivateFirstWhenNoneActive();
    return {};
  }
  // The highest map and type are one below the counts of their option rows;
  // "at or above the count" and "above count - 1" are the same for whole numbers.
  Value lastMap = Self(v::list_indexes)[setup_row::kMap] - 1;
  Value lastType = Self(v::list_indexes)[setup_row::kGameType] - 1;
  Call(bi::ini_open, "last_lobby.ini");
  for (int e = 0; e < kEntries; ++e) {
    Self(v::map_active_arr).Set(e, ReadClamped(e, "_active", 0, 0, 1));
    Self(v::map_map_arr).Set(e, ReadClamped(e, "_map", 0, 0, lastMap));
    Self(v::map_type_arr).Set(e, ReadClamped(e, "_type", 1, 1, lastType));
  }
  Call(bi::ini_close);
  ActivateFirstWhenNoneActive();
  return {};
}

GAME_SCRIPT(Map_Get_Next) {
  int candidate = args[0].Int() + 1;
  if (candidate >= kEntries || candidate < 0) candidate = 0;
  for (int tries = 0; tries < kEntries; ++tries) {
    if (IsSet(Self(v::map_active_arr)[candidate])) return candidate;
    candidate = (candidate + 1) % kEntries;
  }
  return 0;
}

}  // namespace game
