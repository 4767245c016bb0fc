// Lobby settings copied onto an instance or object, the score board's order
// of the rows, the memory of join notices already shown, and one-byte slots.
#include "game/player_registry/registry.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

struct Setting {
  v::Instance var;
  bool number;  // stored through `real` (a text is parsed), else as given
};

// The order is the argument order: entry i takes argument i + 1, because argument 0 is the target.
// game_type, at index 2, is read from argument 3. Moving or inserting an entry changes what every
// caller must pass.
constexpr Setting kGameSetup[] = {{v::game_name, false},     {v::game_message, false},  {v::game_type, true},
                                  {v::game_time, true},      {v::game_victories, true}, {v::game_players, true},
                                  {v::game_maps, true},      {v::game_pass, false},     {v::game_warmup, false},
                                  {v::game_friendly, false}, {v::game_crazy, false},    {v::game_rockets, false},
                                  {v::game_weather, true}};
constexpr Setting kGameExtras[] = {{v::game_taunts, false}, {v::game_taunt_num, false}, {v::game_gore, false}};

template <size_t N>
void WriteSettings(const Setting (&settings)[N], const Args& args) {
  Value target = args[0].Int();
  for (size_t i = 0; i < N; ++i) {
    const Value& value = args[static_cast<int>(i) + 1];
    Target(target, settings[i].var) = settings[i].number ? Call(bi::real, value) : value;
  }
}

// A join notice is repeated at most once in this many milliseconds.
constexpr double kJoinNoticeMs = 6000;

}  // namespace

GAME_SCRIPT(Lobby_Set_Vars) {
  WriteSettings(kGameSetup, args);
  return {};
}

GAME_SCRIPT(Lobby_Add_Vars) {
  WriteSettings(kGameExtras, args);
  return {};
}

// Fills ds_indexes with row positions and ds_sort_by with their keys, in step: 0 sorts by wins, 1
// by kills, and any other argument leaves both lists empty. Wins of 3, 5, 3 give the rows 1, 0, 2.
// The registry's own lists are not reordered.
GAME_SCRIPT(Players_Arrange_By) {
  Value indexes = Self(v::ds_indexes), keys = Self(v::ds_sort_by);
  ListClear(indexes);
  ListClear(keys);
  Value keyList;
  if (args[0] == 0) {
    keyList = Global(g::cl_wins);
  } else if (args[0] == 1) {
    keyList = Global(g::cl_kills);
  } else {
    return {};
  }
  // An insertion sort, best first; a row goes behind the rows of equal key.
  for (int32_t row = 0; row < ListSize(keyList).Int(); ++row) {
    Self(v::srt) = row;
    Value key = ListGet(keyList, row);
    int32_t n = ListSize(indexes).Int();
    if (n == 0) {
      ListAdd(indexes, row);
      ListAdd(keys, key);
      continue;
    }
    for (int32_t at = 0; at < n; ++at) {
      Self(v::srt2) = at;
      // Strictly greater, so a row passes its equals and ties stay in row order.
      if (key > ListGet(keys, at)) {
        ListInsert(indexes, at, row);
        ListInsert(keys, at, key);
        break;
      }
      // No key was smaller, so the row goes last. `n` was taken before the append, which ends the
      // loop here.
      if (at == n - 1) {
        ListAdd(indexes, row);
        ListAdd(keys, key);
      }
    }
  }
  return {};
}

GAME_SCRIPT(Lobby_Game_Join_Informed_Init) {
  Self(v::lobby_game_joined_comp) = ListCreate();
  Self(v::lobby_game_joined_time) = ListCreate();
  return {};
}

// Returns 1 when a notice for this computer is still recent, and 0 when it is new or due again.
// Lobby_Game_Join_Informed_Init must have run on the same instance, and the two lists share
// positions.
GAME_SCRIPT(Lobby_Game_Join_Informed) {
  Value computers = Self(v::lobby_game_joined_comp), times = Self(v::lobby_game_joined_time);
  Self(v::gj_ret) = 0;
  Value p = ListFind(computers, args[0]);
  if (p == -1) {
    ListAdd(computers, args[0]);
    ListAdd(times, CurrentTime());
    return 0;
  }
  Self(v::gj_time) = ListGet(times, p);
  // Only a 0 result restarts the clock; a repeat inside the window does not extend it. After a 0
  // at time 1000, calls up to 7000 return 1 and a call at 7001 returns 0.
  if (Value(CurrentTime()) > Self(v::gj_time) + kJoinNoticeMs) {
    ListSet(times, p, CurrentTime());
  } else {
    Self(v::gj_ret) = 1;
  }
  return Self(v::gj_ret);
}

GAME_SCRIPT(Lobby_Game_Join_Informed_Destroy) {
  ListDestroy(Self(v::lobby_game_joined_comp));
  ListDestroy(Self(v::lobby_game_joined_time));
  return {};
}

// Finds the lowest slot holding 0.5 or less, or -1 when there is none or the array does not exist
// yet. The slot is not marked as taken here, so a second call gives the same index until the
// caller fills it.
GAME_SCRIPT(Comp_Name_1Byte_Assign) {
  Value slots = Global(g::comps_avail);
  if (!slots.IsArray()) return -1;
  for (int32_t i = 0; i < slots.Length(); ++i) {
    if (slots[i] <= 0.5) return i;
  }
  return -1;
}

GAME_SCRIPT(Comp_Name_1Byte_Clear) {
  Global(g::comps_avail).Set(args[0].Int(), 0);
  return {};
}

}  // namespace game
