// The host's game set-up on the client: the announced change in the lobby
// (27), the set-up for this client alone (28), the countdown (31) and the
// start of a map (32). A map or game type this copy lacks is refused and
// reported to the host; a set-up with a choice outside its option row is
// refused too. Nothing of a refused set-up is stored.

#include <string>
#include <vector>

#include "game/common/upper_scripts.h"
#include "game/common/game_types.h"
#include "game/client_messages/client.h"
#include "game/client_messages/scripts.h"
#include "game/common/resources.h"
#include "game/common/setup_rows.h"
#include "game/hud/scripts.h"
#include "game/net_core/message_types.h"
#include "game/net_core/scripts.h"
#include "game/net_core/texts.h"

namespace game::client {

namespace {

constexpr int kMapMissing = net::Id(net::Msg::kLeftMissingMap);
constexpr int kTypeMissing = net::Id(net::Msg::kLeftMissingGameType);

struct Field {
  v::Instance var;
  size_t index;
};

void SetTauntsAllowed(const Value& allowed, const Value& count) {
  Global(g::taunts_allow) = IsSet(allowed) ? Value(count.Real() + 1) : Value(0);
}

// Stores the fields on every lobby, or on the handling instance when there is none.
template <size_t N>
void Store(const Field (&fields)[N], const std::vector<Value>& f, bool onLobby) {
  for (const Field& field : fields) {
    if (onLobby) {
      Target(obj::obj_lobby, field.var) = f[field.index];
    } else {
      Self(field.var) = f[field.index];
    }
  }
}

// The last entry of the option rows that no wire kind checks: player limit,
// warm-up, weather and taunt count. Game type, minutes, victories and map
// are checked as they are read.
constexpr int kLastWarmup = 4;
constexpr int kLastWeather = 7;
constexpr int kLastTauntCount = 2;
// The map index and game type a map start may name, and the row of the
// options table that names the maps.
constexpr int kLastMap = 2;

// Reads a set-up message whole: 27, or 28 (`quiet`), which names the game
// type after its number and ends with whether a map is running. A set-up
// cut short or with any choice outside its option row is refused whole, so
// the stored set-up stays as it was; its texts are cleaned and cut to what
// the lobby shows.
bool ReadSetup(const Incoming& in, bool quiet, std::vector<Value>* f) {
  const char* layout =
      quiet ? "string string gametype string choice choice u8 map string bool u8 bool bool bool u8 bool u8 bool bool"
            : "string string gametype choice choice u8 map string u8 u8 bool bool bool u8 bool u8 bool";
  if (!ReadLayout(in, layout, f)) return false;
  // Fields after the game type sit one further on in 28.
  const size_t q = quiet ? 1 : 0;
  const struct {
    size_t at;
    int last;
  } kChoices[] = {
      {5 + q, game_type::kLastPlayerLimit}, {9 + q, kLastWarmup}, {13 + q, kLastWeather}, {15 + q, kLastTauntCount}};
  for (const auto& choice : kChoices) {
    if ((*f)[choice.at].Int() > choice.last) return false;
  }
  (*f)[0] = net::CleanLine((*f)[0], net::kGameNameMax);
  (*f)[1] = net::CleanLine((*f)[1], net::kGameMessageMax);
  // The names of the map and type are looked up, and shown when missing.
  (*f)[7 + q] = net::CleanLine((*f)[7 + q], net::kOptionNameMax);
  if (quiet) (*f)[3] = net::CleanLine((*f)[3], net::kOptionNameMax);
  return true;
}

void MapMissing(const Value& map, bool chatLine) {
  SendBare(kMapMissing);
  Console_Add_Text({"Server error. You don't have the map " + map.Text()});
  if (chatLine) Lobby_Chat_Add_Text({"*** Server error. You don't have the map " + map.Text() + " ***"});
}

}  // namespace

void SetupAnnounced(const Incoming& in) {
  std::vector<Value> f;
  if (!ReadSetup(in, false, &f)) return;
  SetTauntsAllowed(f[14], f[15]);
  if (!InstanceExists(obj::obj_lobby)) {
    Self(v::host_left) = 1;
    return;
  }
  if (!IsSet(Map_Check_Installed({f[7]}))) {
    MapMissing(f[7], true);
    Target(obj::obj_lobby, v::map_unavailable) = 1;
    Target(obj::obj_lobby, v::map_unavailable_string) = f[7];
    return;
  }
  static constexpr Field kFields[] = {{v::game_name, 0},    {v::game_message, 1},    {v::game_type, 2},
                                      {v::game_time, 3},    {v::game_victories, 4},  {v::game_players, 5},
                                      {v::game_maps, 6},    {v::game_warmup, 9},     {v::game_friendly, 10},
                                      {v::game_crazy, 11},  {v::game_rockets, 12},   {v::game_weather, 13},
                                      {v::game_taunts, 14}, {v::game_taunt_num, 15}, {v::game_gore, 16}};
  Store(kFields, f, true);
  Target(obj::obj_lobby, v::taunt_possible_change) = 1;
  Console_Add_Text({"[SERVER] Host has changed game setup"});
  Lobby_Chat_Add_Text({"*** Host has changed game setup ***"});
}

void SetupForThisClient(const Incoming& in) {
  std::vector<Value> f;
  if (!ReadSetup(in, true, &f)) return;
  SetTauntsAllowed(f[15], f[16]);
  const bool lobby = InstanceExists(obj::obj_lobby);
  if (!IsSet(Type_Check_Installed({f[3]}))) {
    SendBare(kTypeMissing);
    Console_Add_Text({"Server error. You don't have the game type " + f[3].Text()});
    Self(v::type_unavailable) = 1;
    Self(v::type_unavailable_string) = f[3];
    return;
  }
  if (!IsSet(Map_Check_Installed({f[8]}))) {
    MapMissing(f[8], false);
    if (lobby) {
      Target(obj::obj_lobby, v::map_unavailable) = 1;
      Target(obj::obj_lobby, v::map_unavailable_string) = f[8];
    } else {
      Self(v::map_unavailable) = 1;
      Self(v::map_unavailable_string) = f[8];
    }
    return;
  }
  static constexpr Field kFields[] = {{v::game_name, 0},    {v::game_message, 1},    {v::game_type, 2},
                                      {v::game_time, 4},    {v::game_victories, 5},  {v::game_players, 6},
                                      {v::game_maps, 7},    {v::game_warmup, 10},    {v::game_friendly, 11},
                                      {v::game_crazy, 12},  {v::game_rockets, 13},   {v::game_weather, 14},
                                      {v::game_taunts, 15}, {v::game_taunt_num, 16}, {v::game_gore, 17}};
  Store(kFields, f, lobby);
  if (lobby) {
    Target(obj::obj_lobby, v::taunt_possible_change) = 1;
  } else {
    Self(v::game_pass) = f[9];
    Self(v::game_updated) = 1;
    Self(v::game_goto) = f[18];
    Self(v::taunt_possible_change) = 1;
  }
  Console_Add_Text({"[SERVER] Host sent us updated game setup info"});
  Call(bi::show_debug_message, "set-up received: game " + f[0].Text() + ", type " + Call(bi::string, f[2]).Text() +
                                   ", time " + Call(bi::string, f[4]).Text() + ", victories " +
                                   Call(bi::string, f[5]).Text() + ", players " + Call(bi::string, f[6]).Text());
  Self(v::got_setup) = 1;
}

void Countdown(const Incoming& in) {
  std::vector<Value> f;
  if (!ReadLayout(in, "u8", &f)) return;
  if (!InstanceExists(obj::obj_lobby)) return;
  Target(obj::obj_lobby, v::ready_up) = f[0];
  InstanceCreate(892, 525, obj::obj_count_flare);
}

namespace {

// The name of map `index` in this copy's set-up tables; undefined where the
// tables hold none (a copy whose set-up has not arrived).
Value SetupMapName(int32_t index) {
  const Value lists = Self(v::setup_lists);
  if (!lists.IsArray() || Call(bi::array_height_2d, lists).Int() <= setup_row::kMap ||
      Call(bi::array_length_2d, lists, setup_row::kMap).Int() <= index)
    return {};
  return Self(v::setup_lists).At(setup_row::kMap, index);
}

}  // namespace

// The dispatch has read the four fields and confirmed the message. A map
// start is taken only when its index and game type lie within this copy's
// tables and its name is the map at that index; any other names a map this
// copy lacks.
void MapStart(const Incoming&, const net::from_host::MatchInfo& m) {
  const int32_t index = m.map;
  const bool known = index >= 0 && index <= kLastMap && m.gameType >= 1 && m.gameType <= game_type::kLast &&
                     SetupMapName(index) == m.mapName && IsSet(Map_Check_Installed({m.mapName}));
  if (!known) {
    const Value name = net::CleanLine(m.mapName, net::kOptionNameMax);
    SendBare(kMapMissing);
    Self(v::map_unavailable) = 1;
    Self(v::map_unavailable_string) = name;
    Console_Add_Text({"Server error. You don't have the map " + name.Text()});
    if (InstanceExists(obj::obj_lobby)) {
      Lobby_Chat_Add_Text({"*** Server error. You don't have the map " + name.Text() + " ***"});
    }
    return;
  }
  Global(g::s_gweather) = m.weather;
  Self(v::game_weather) = m.weather;
  if (InstanceExists(obj::obj_lobby)) {
    const Value mapRoom = Target(obj::obj_lobby, v::list_array_map).Get()[m.map];
    if (!(Builtin(bv::room) == mapRoom)) {
      Console_Add_Text({"[SERVER] Starting map.."});
      Lobby_Chat_Add_Text({"*** Starting map.. ***"});
      // The lobby leaves for the room of its own map: the one named here,
      // even when the set-up that named it last was lost.
      Target(obj::obj_lobby, v::game_maps) = m.map;
      Target(obj::obj_lobby, v::game_type) = m.gameType;
      Self(v::kill) = 2;
    }
    Console_Add_Text({"[SERVER] Client instruction - MAP_START"});
  }
  if (InstanceExists(obj::obj_init_level)) {
    // The host asks a client it has not seen arrive again with the map to
    // load. A copy already playing that map and game type lost only its
    // arrival notice: it says again that it is in the game rather than
    // loading the map afresh.
    if (Value(m.map) == Global(g::s_gmaps) && Value(m.gameType) == Global(g::s_gtype)) {
      Send_Client_In_Game_State({});
      return;
    }
    Target(obj::obj_init_level, v::map_change_map) = m.map;
    Target(obj::obj_init_level, v::map_change_type) = m.gameType;
    Target(obj::obj_init_level, v::map_change_init) = 1;
  }
}

}  // namespace game::client
