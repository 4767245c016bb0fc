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
#include "game/net_core/send.h"
#include "game/net_core/texts.h"

namespace game::client {

namespace {

void SetTauntsAllowed(bool allowed, int32_t count) { Global(g::taunts_allow) = allowed ? count + 1 : 0; }

// Stores the set-up on every lobby, or on the handling instance when there is none.
template <class Setup>
void Store(const Setup& s, bool onLobby) {
  const std::pair<v::Instance, Value> fields[] = {
      {v::game_name, s.name},     {v::game_message, s.message},      {v::game_type, s.type},
      {v::game_time, s.time},     {v::game_victories, s.victories},  {v::game_players, s.players},
      {v::game_maps, s.maps},     {v::game_warmup, s.warmup},        {v::game_friendly, s.friendly},
      {v::game_crazy, s.crazy},   {v::game_rockets, s.rockets},      {v::game_weather, s.weather},
      {v::game_taunts, s.taunts}, {v::game_taunt_num, s.tauntCount}, {v::game_gore, s.gore}};
  for (const auto& [var, value] : fields) {
    if (onLobby) {
      Target(obj::obj_lobby, var) = value;
    } else {
      Self(var) = value;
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

// Reads a set-up message whole: 27, or 28, which names the game type after
// its number and ends with whether a map is running. A set-up cut short or
// with any choice outside its option row is refused whole, so the stored
// set-up stays as it was; its texts are cleaned and cut to what the lobby
// shows.
template <class Setup>
bool ReadSetup(const Incoming& in, Setup* s) {
  if (!net::ReadPart(in, s)) return false;
  if (s->players > game_type::kLastPlayerLimit || s->warmup > kLastWarmup || s->weather > kLastWeather ||
      s->tauntCount > kLastTauntCount) {
    return false;
  }
  s->name = net::CleanLine(s->name, net::kGameNameMax).Text();
  s->message = net::CleanLine(s->message, net::kGameMessageMax).Text();
  // The names of the map and type are looked up, and shown when missing.
  s->mapName = net::CleanLine(s->mapName, net::kOptionNameMax).Text();
  if constexpr (requires { s->typeName; }) s->typeName = net::CleanLine(s->typeName, net::kOptionNameMax).Text();
  return true;
}

void MapMissing(const Value& map, bool chatLine) {
  net::PlainToHost(net::from_client::LeftMissingMap{});
  Console_Add_Text({"Server error. You don't have the map " + map.Text()});
  if (chatLine) Lobby_Chat_Add_Text({"*** Server error. You don't have the map " + map.Text() + " ***"});
}

}  // namespace

void SetupAnnounced(const Incoming& in) {
  net::from_host::Setup::Fields s;
  if (!ReadSetup(in, &s)) return;
  SetTauntsAllowed(s.taunts, s.tauntCount);
  if (!InstanceExists(obj::obj_lobby)) {
    Self(v::host_left) = 1;
    return;
  }
  if (!IsSet(Map_Check_Installed({s.mapName}))) {
    MapMissing(s.mapName, true);
    Target(obj::obj_lobby, v::map_unavailable) = 1;
    Target(obj::obj_lobby, v::map_unavailable_string) = s.mapName;
    return;
  }
  Store(s, true);
  Target(obj::obj_lobby, v::taunt_possible_change) = 1;
  Console_Add_Text({"[SERVER] Host has changed game setup"});
  Lobby_Chat_Add_Text({"*** Host has changed game setup ***"});
}

void SetupForThisClient(const Incoming& in) {
  net::from_host::SetupQuiet::Fields s;
  if (!ReadSetup(in, &s)) return;
  SetTauntsAllowed(s.taunts, s.tauntCount);
  const bool lobby = InstanceExists(obj::obj_lobby);
  if (!IsSet(Type_Check_Installed({s.typeName}))) {
    net::PlainToHost(net::from_client::LeftMissingGameType{});
    Console_Add_Text({"Server error. You don't have the game type " + s.typeName});
    Self(v::type_unavailable) = 1;
    Self(v::type_unavailable_string) = s.typeName;
    return;
  }
  if (!IsSet(Map_Check_Installed({s.mapName}))) {
    MapMissing(s.mapName, false);
    if (lobby) {
      Target(obj::obj_lobby, v::map_unavailable) = 1;
      Target(obj::obj_lobby, v::map_unavailable_string) = s.mapName;
    } else {
      Self(v::map_unavailable) = 1;
      Self(v::map_unavailable_string) = s.mapName;
    }
    return;
  }
  Store(s, lobby);
  if (lobby) {
    Target(obj::obj_lobby, v::taunt_possible_change) = 1;
  } else {
    Self(v::game_pass) = s.password;
    Self(v::game_updated) = 1;
    Self(v::game_goto) = s.goTo;
    Self(v::taunt_possible_change) = 1;
  }
  Console_Add_Text({"[SERVER] Host sent us updated game setup info"});
  Call(bi::show_debug_message, "set-up received: game " + s.name + ", type " + Call(bi::string, s.type).Text() +
                                   ", time " + Call(bi::string, s.time).Text() + ", victories " +
                                   Call(bi::string, s.victories).Text() + ", players " +
                                   Call(bi::string, s.players).Text());
  Self(v::got_setup) = 1;
}

void Countdown(const Incoming& in) {
  net::from_host::LobbyObject::Countdown m;
  if (!net::ReadPart(in, &m)) return;
  if (!InstanceExists(obj::obj_lobby)) return;
  Target(obj::obj_lobby, v::ready_up) = m.readyUp;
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
    net::PlainToHost(net::from_client::LeftMissingMap{});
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
