// The tables every set-up screen and the map controller share: option rows
// with their labels, counts, defaults and unit texts, the game types with
// their descriptions, and the maps with their rooms, pictures and music.
#include <initializer_list>

#include "game/common/resources.h"
#include "game/common/setup_rows.h"
#include "game/match/scripts.h"

namespace game {
namespace {

// Option rows, numbered from 1 as the screens address them.

// Writes the entries of one option row and its unit text.
void SetRow(int row, const char* surfix, std::initializer_list<Value> entries) {
  Self(v::list_surfix).Set(row, surfix);
  int i = 0;
  for (const Value& entry : entries) Self(v::setup_lists).Set(row, i++, entry);
}

// A row whose count is the number of entries just written.
void SetCountedRow(int row, const char* surfix, std::initializer_list<Value> entries, int def) {
  SetRow(row, surfix, entries);
  Self(v::list_indexes).Set(row, Call(bi::array_length_2d, Self(v::setup_lists), row));
  Self(v::list_default).Set(row, def);
}

// A row with a fixed count.
void SetFixedRow(int row, const char* surfix, std::initializer_list<Value> entries, int count, int def) {
  SetRow(row, surfix, entries);
  Self(v::list_indexes).Set(row, count);
  Self(v::list_default).Set(row, def);
}

void SetOptionRows() {
  SetCountedRow(setup_row::kConnection, "", {"Internet", "LAN", "Specify"}, 0);
  SetCountedRow(setup_row::kGameType, "",
                {"All", "Free For All", "Team Death Match", "Dizirud Uda Zuro", "Zudade Vevevez", "Rudavu Da DEVU",
                 "Rariz Izavori", "Davov Edoz Udur"},
                0);
  SetFixedRow(setup_row::kMatchLength, "Minutes", {"3", "4", "5", "8", "10", "15", "20"}, 7, 2);
  SetFixedRow(setup_row::kVictories, "Victories", {"5", "10", "15", "20", "30", "40", "50"}, 7, 1);
  SetCountedRow(setup_row::kPlayers, "Players", {"2", "4", "6", "8", "10"}, 3);
  SetCountedRow(setup_row::kMap, "", {"Icebox 1", "Egypt 1", "Beach 1"}, 0);
  SetFixedRow(setup_row::kWarmup, "Seconds", {"5", "10", "15", "20", "30"}, 5, 1);
  SetFixedRow(setup_row::kFriendlyFire, "Friendly fire", {0, 1}, 2, 1);
  SetFixedRow(setup_row::kCrazyRockets, "Crazy rockets", {0, 1}, 2, 0);
  SetFixedRow(setup_row::kRocketsOnly, "Rockets only", {0, 1}, 2, 0);
  // Anti-aliasing has a label and a single entry, no count and no default.
  SetRow(setup_row::kAntiAliasing, "Anti-Aliasing", {0});
  SetCountedRow(setup_row::kWeather, "",
                {"boring setting", "snow is falling", "white as snow", "snowstorm", "just a splash", "bring yer brolly",
                 "drowned rat", "random weather"},
                1);
  SetFixedRow(setup_row::kTaunts, "Taunts active", {0, 1}, 2, 0);
  SetFixedRow(setup_row::kTauntSlots, "", {"1", "2", "3"}, 3, 0);
  SetFixedRow(setup_row::kGore, "Gore ON", {0, 1}, 2, 1);
}

void SetGameTypes() {
  for (int t = 0; t <= 7; ++t) Self(v::list_game_active).Set(t, 1);
  const std::string cr = "\r";
  const std::string desc[] = {
      "All types of games supported",
      "Free For All. Every Santa for themself in this deathmatch style game",
      "Team Death Match - Battle it out to defeat the opposition",
      "Dizirud Uda Zuro - Return the opposing team's tree to your own to score.",
      "Target the player holding the turkey to score. Also, stay alive while " + cr +
          "holding the turkey for extra points!",
      "Ever wonder why you're suspicious of those innocent looking baubles?" + cr +
          "That's right - They contain high powered explosives! Don't be left holding it.",
      "Keep hold of the mince pie to keep scoring!",
      "Beach ball soccer time! - Score as many times in the" + cr + "opposing team's sandcastle.",
  };
  for (int t = 0; t <= 7; ++t) Self(v::list_desc).Set(setup_row::kGameType, t, desc[t]);
}

struct MapRow {
  const char* desc;
  int room;
  int image;
  int backdrop;
  int music;
  int ducks;
  std::initializer_list<int> types;
};

void SetMaps() {
  const MapRow maps[] = {
      {"Suitable for up to 16 players",
       room::map_icebox1,
       bg::bg_prev_map1,
       bg::backdrop3,
       snd::snd_music_o_christmas_tree,
       1,
       {1, 2, 3, 4, 5, 6}},
      {"Suitable for up to 16 players",
       room::map_egypt1,
       bg::bg_prev_map2,
       bg::bg_egypt1,
       snd::snd_music_we_three_kings,
       0,
       {1, 2, 3, 4, 5, 6}},
      {"Suitable for up to 8 players",
       room::map_beach1,
       bg::bg_prev_map3,
       bg::backdrop_beach1,
       snd::snd_music_good_king_wenceslas,
       0,
       {7}},
  };
  for (int m = 0; m < 3; ++m) {
    const MapRow& map = maps[m];
    Self(v::list_array_map_desc).Set(m, map.desc);
    Self(v::list_array_map).Set(m, map.room);
    Self(v::list_array_map_image).Set(m, map.image);
    Self(v::list_array_backdrop).Set(m, map.backdrop);
    Self(v::list_array_music).Set(m, map.music);
    Self(v::list_array_ducks).Set(m, map.ducks);
    int i = 0;
    for (int type : map.types) Self(v::map_2_type).Set(m, i++, type);
    Self(v::map_2_length).Set(m, Call(bi::array_length_2d, Self(v::map_2_type), m));
  }
}

void SetWeather() {
  const char* effects[] = {"none", "snow_lighter", "snow_normal", "snow_heavier"};
  for (int i = 0; i < 4; ++i) Self(v::weather_array).Set(i, effects[i]);
}

// The first instance that holds the set-up tables a received name is checked
// against, or -1.
int32_t TablesOwner() {
  for (int32_t object : {obj::obj_init_level, obj::obj_holding_area, obj::obj_lobby, obj::obj_serverlist}) {
    if (InstanceExists(object)) return object;
  }
  return -1;
}

// 1 when `name` is one of the entries of option row `row`.
Value IsEntryOfRow(int row, const Value& name) {
  int32_t owner = TablesOwner();
  if (owner < 0) return 0;
  // The caller's row length bounds the search; the owner's bounds the reads,
  // so a caller with a longer row never reads past the owner's entries.
  int32_t count = Call(bi::array_length_2d, Self(v::setup_lists), row).Int();
  bool found = false;
  bool searched = false;
  With(owner, [&] {
    if (searched) return;  // only the first instance of the owner
    searched = true;
    Value lists = Self(v::setup_lists);
    int32_t owned = Call(bi::array_length_2d, lists, row).Int();
    for (int32_t i = 0; i < count && i < owned; ++i) {
      if (Self(v::setup_lists).At(row, i) == name) {
        found = true;
        return;
      }
    }
  });
  return found ? 1 : 0;
}

}  // namespace

GAME_SCRIPT(Game_Arrays) {
  SetOptionRows();
  SetGameTypes();
  SetMaps();
  SetWeather();
  return {};
}

GAME_SCRIPT(Game_Arrays_Kill) {
  for (auto var : {v::list_surfix, v::setup_lists, v::list_indexes, v::list_default, v::list_game_active, v::list_desc,
                   v::list_array_map_desc, v::list_array_map, v::list_array_map_image, v::list_array_backdrop,
                   v::list_array_music, v::list_array_ducks, v::weather_array, v::map_2_type, v::map_2_length}) {
    Self(var) = 0;
  }
  return {};
}

GAME_SCRIPT(Map_Check_Installed) { return IsEntryOfRow(setup_row::kMap, args[0]); }

GAME_SCRIPT(Type_Check_Installed) { return IsEntryOfRow(setup_row::kGameType, args[0]); }

GAME_SCRIPT(Clients_Vars) { return {}; }

}  // namespace game
