// The map controller's set-up: when a map room starts it builds the match on
// this copy of the game, host and client alike. It copies the lobby's set-up,
// derives the round's limits, collects the respawn points, places the local
// player and creates the managers of the match.
#include <cmath>
#include <string>

#include "game/death/scripts.h"
#include "game/common/game_types.h"
#include "game/common/rule_log.h"
#include "game/client_messages/scripts.h"
#include "game/collision/scripts.h"
#include "game/common/resources.h"
#include "game/common/setup_rows.h"
#include "game/host_messages/scripts.h"
#include "game/match/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/taunts/scripts.h"
#include "game/ui/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {
namespace {

constexpr double kCollisionDepth = -15;
constexpr int kTauntSlots = 3;

// Create calls this on the host alone, and the Destroy event deletes both buffers under the same
// host test, so the two places have to change together. Both start at 16 bytes with byte
// alignment.
void MakeSendBuffers() {
  Self(v::position_buff) = Call(bi::buffer_create, 16, net::kBufferGrow, 1);
  Self(v::fire_buff) = Call(bi::buffer_create, 16, net::kBufferGrow, 1);
}

void CopyControls() {
  const Value bindings = Global(g::controls);
  const Value active = Global(g::control_active);
  // The length comes from the bindings alone, so the active flags must reach at least as far;
  // index i means the same control in both copies.
  for (int32_t i = 0; i < Call(bi::array_length_1d, bindings).Int(); ++i) {
    Self(v::contrl_active).Set(i, active[i]);
    Self(v::contrl).Set(i, bindings[i]);
  }
}

// The step and network events test these copies, not the globals. The host flag has to be copied
// first because the branch below reads it. A host never gets ihost or irecognised here, so readers
// must settle which side they are on first, as PeriodicServices does.
void CopyNetworkGlobals() {
  Self(v::iserver) = Global(g::iamserver);
  Self(v::iconnected) = Global(g::connected);
  Self(v::iudp) = Global(g::udp_socket);
  Self(v::icomputer) = Global(g::computer_name);
  Self(v::icl_comp_name) = Global(g::cl_comp_name);
  if (!IsSet(Self(v::iserver))) {
    Self(v::ihost) = Global(g::host_comp_name);
    Self(v::irecognised) = Global(g::recognised);
  }
}

// Walks the registry by row, not by computer number, and takes its length from icl_comp_name, so
// CopyNetworkGlobals has to run before it.
void ResetPlayersInLobby() {
  for (int32_t p = 0; p < Call(bi::ds_list_size, Self(v::icl_comp_name)).Int(); ++p) {
    Reset_Arrived_In_Lobby_From_Position({p});
    Set_Client_Ready_State_From_Position({p, 0});
  }
}

// Copies every respawn point's position and removes the point objects.
void CollectRespawnPoints() {
  // This is both the count and the next free index. Three points end up at indexes 0, 1 and 2 with
  // the count at 3.
  Self(v::respawn_points) = 0;
  // Inside the block Self is the respawn point and Other is the controller, so the arrays grow on
  // the controller. The position must be read before the point destroys itself.
  With(obj::obj_respawn_point, [] {
    const Value n = Other(v::respawn_points);
    Other(v::respawn_point_x).Set(n.Int(), Builtin(bv::x));
    Other(v::respawn_point_y).Set(n.Int(), Builtin(bv::y));
    Other(v::respawn_points) = n + 1;
    InstanceDestroy();
  });
}

// Time, warm-up and victories are copied as the lobby's choices, which are positions in the set-up
// lists; SetRoundLimits turns them into real amounts. Code that needs a length or a score must
// read the _real fields instead.
void CopyMatchSetup() {
  Self(v::game_name) = Global(g::s_gname);
  Self(v::game_message) = Global(g::s_gmess);
  Self(v::game_type) = Global(g::s_gtype);
  Self(v::game_time) = Global(g::s_gtime);
  Self(v::game_victories) = Global(g::s_gvict);
  Self(v::game_players) = Global(g::s_gplay);
  Self(v::game_maps) = Global(g::s_gmaps);
  Self(v::game_pass) = Global(g::s_gpass);
  Self(v::game_warmup) = Global(g::s_gwarm);
  Self(v::game_friendly) = Global(g::s_gfriendly);
  Self(v::game_crazy) = Global(g::s_gcrazy);
  Self(v::game_rockets) = Global(g::s_grockets);
  Self(v::game_weather) = Global(g::s_gweather);
  // The weapons copy `friendly_fire` when they are made: while it is set, a
  // hit on a team mate does no damage.
  Global(g::friendly_fire_on) = Self(v::game_friendly);
  Global(g::friendly_fire) = Self(v::game_friendly);
  Self(v::game_taunts) = Global(g::s_gtaunts);
  Self(v::game_taunt_num) = Global(g::s_gtaunt_num);
  // Zero means taunts are off. Otherwise the chosen number is the last slot's index, so 2 allows
  // three taunts; the web reply handler likewise loops up to and including it.
  Global(g::taunts_allow) = IsSet(Self(v::game_taunts)) ? Self(v::game_taunt_num) + 1 : Value(0);
  Self(v::game_gore) = Global(g::s_ggore);
  Self(v::is_team_game) = game_type::IsTeam(Self(v::game_type)) ? 1 : 0;
}

// The host's own taunt titles become row 0 of the title lists.
void ReadHostTauntTitles() {
  // Only one ini file can be open at a time, so the close below has to be reached before other
  // code opens one.
  Call(bi::ini_open, "player_info.ini");
  for (int i = 0; i < kTauntSlots; ++i) {
    // Slots count from 0 but the file's keys count from 1: slot 0 reads "taunt1" and slot 2 reads
    // "taunt3". A missing key gives an empty title.
    Value title = Call(bi::ini_read_string, "taunts", "taunt" + Call(bi::string, i + 1).Text(), "");
    Call(bi::ds_list_replace, Global(g::cl_taunt_title)[i], 0, title);
  }
  Call(bi::ini_close);
}

// Each lookup takes the row for the kind of limit and the column the lobby chose, then turns the
// list's text into a number. CopyMatchSetup must have run, since the columns and the game type
// come from it.
void SetRoundLimits() {
  const Value lists = Self(v::setup_lists);
  Self(v::game_time_real) = Call(bi::real, lists.At(setup_row::kMatchLength, Self(v::game_time).Int()));
  Self(v::game_warmup_real) = Call(bi::real, lists.At(setup_row::kWarmup, Self(v::game_warmup).Int()));
  Self(v::game_victories_real) = Call(bi::real, lists.At(setup_row::kVictories, Self(v::game_victories).Int()));
  const Value type = Self(v::game_type);
  Self(v::suicide_allow) = game_type::IsHolderGame(type) ? 0 : 1;
}

// Returns -1 when one already exists, which lets the caller tell a new instance from an old one.
// The position is then ignored and the existing instance is left as it is.
int32_t CreateIfMissing(double x, double y, int32_t object) {
  return InstanceExists(object) ? -1 : InstanceCreate(x, y, object);
}

void CreateLocalPlayer() {
  // The choice is left in resp_x and resp_y on the controller, so it has to be made before the
  // player is created from them.
  Respawn_Choose_Point({Global(g::computer_name)});
  const int32_t player = InstanceCreate(Self(v::resp_x).Real(), Self(v::resp_y).Real(), obj::obj_player);
  Self(v::local_player) = player;
  // The number is set after creation, so the player's Create event cannot rely on my_id.
  Target(player, v::my_id) = Global(g::computer_name);
  RespawnLog(Global(g::computer_name), Self(v::resp_x), Self(v::resp_y));
  // Ties the registry entry to this instance. The Destroy event puts -1 in every entry on a map
  // change, because instances do not outlive the room.
  Set_Instance_From_Comp_Name({Global(g::computer_name), player});
}

// Snow for 1-3, rain for 4-6.
void CreateWeatherObject(const Value& weather) {
  // Snow uses the number as an index into weather_array, while rain is shifted to start at 0, so 5
  // becomes rain type 1. Seven matches neither branch and makes nothing. Zero would fall into the
  // snow branch, so callers have to rule it out first.
  if (weather < 4) {
    Target(InstanceCreate(0, 0, obj::obj_weather), v::weather_type) = Self(v::weather_array)[weather.Int()];
  } else if (weather < 7) {
    Target(InstanceCreate(0, 0, obj::obj_rain), v::type) = weather - 4;
  }
}

void CreateWeather() {
  if (Self(v::game_weather) == 0) return;
  CreateWeatherObject(Self(v::game_weather));
  // Random weather is chosen by the host; a client keeps 7 and shows none.
  if (Self(v::game_weather) == 7 && IsSet(Self(v::iserver))) {
    // Rounding down gives 0 to 6, so 7 cannot come up again and 0 leaves the weather clear. The
    // result replaces the 7, so later readers on the host see the actual weather.
    Self(v::game_weather) = std::floor(Random(7));
    if (Self(v::game_weather) != 0) CreateWeatherObject(Self(v::game_weather));
  }
}

void CreateMatchObjects() {
  // Several objects below are handed this instance, so CreateLocalPlayer must have run first.
  const Value player = Self(v::local_player);
  InstanceCreate(0, 0, obj::obj_mines);
  int32_t commentary = CreateIfMissing(0, 0, obj::obj_audio_commentary);
  if (commentary >= 0) Target(commentary, v::local_player) = player;
  Target(InstanceCreate(0, 0, obj::obj_player_control), v::player) = player;
  CreateIfMissing(5, 5, obj::obj_screen_text);
  InstanceCreate(Call(bi::window_get_width).Real() * 0.5, Call(bi::window_get_height).Real() * 0.5, obj::obj_crosshair);
  InstanceCreate(100, 10, obj::obj_view_follower);
  CreateWeather();
  CreateIfMissing(0, 0, obj::obj_radar);
  if (IsSet(Self(v::iserver))) InstanceCreate(0, 0, obj::obj_parachute_spawn);
  Target(InstanceCreate(0, 0, obj::obj_game_state), v::player) = player;
  InstanceCreate(0, 0, obj::obj_game_type_handler);
  if (IsSet(Self(v::list_array_ducks)[Self(v::game_maps).Int()])) {
    int32_t moors = InstanceCreate(0, 0, obj::obj_moors);
    Target(moors, v::top) = Builtin(bv::room_height) - 50;
    Target(moors, v::bot) = 50;
    Target(moors, v::moors_draw_water) = 1;
  }
  InstanceCreate(0, 0, obj::obj_keep_tile_tabs);
}

void StartMusic() {
  const Value music = Self(v::list_array_music)[Self(v::game_maps).Int()];
  // A map without music holds -1. The track loops until the Destroy event stops all audio.
  if (music != -1) Call(bi::audio_play_sound_on, Global(g::global_emitter_music), music, 1, 1);
}

// The heartbeat and ping timers go on from the lobby's. The supervision
// scripts the step runs read them as chk_time and chk_beats (host) and
// last_beat and snd_beat (client), so those are seeded too.
void CopyHeartbeatTimers() {
  Self(v::beat_time) = Global(g::check_time);
  Self(v::chk_time) = Global(g::check_time);
  if (IsSet(Self(v::iserver))) {
    Self(v::beat_check_interval) = Global(g::check_beats);
    Self(v::chk_beats) = Global(g::check_beats);
    Self(v::chk_ping) = Global(g::check_ping);
    Self(v::chk_ping_time) = Global(g::ping_time);
  } else {
    Self(v::beat_send_interval) = Global(g::send_beat);
    Self(v::snd_beat) = Global(g::send_beat);
    Self(v::last_beat) = Global(g::beat_carry_over);
  }
}

}  // namespace

// The order matters: network copies come before the registry loop, the match set-up before the
// limits, gore and weather that depend on it, and the local player before the objects that refer
// to it.
GAME_EVENT(obj_init_level_Create_0) {
  Call(bi::show_debug_message, Value("map room ") + Call(bi::string, Builtin(bv::room)) + " loaded as " +
                                   (IsSet(Global(g::iamserver)) ? "host" : "client"));
  // Stays 0 until the first Step sets it, so the network and web reply events ignore whatever
  // arrives while the match is still being built.
  Self(v::networking_on) = 0;
  Self(v::end_do_cleanup) = 0;
  if (IsSet(Global(g::iamserver))) {
    MakeSendBuffers();
    Send_Pings_To_All_Setup({});
  }
  Self(v::kill) = 0;
  CopyControls();
  // Starts a client's 30-second silence limit at map entry. Without a fresh value, ReliableResend
  // could take the time spent before this room for a lost host.
  Self(v::last_server_contact) = CurrentTime();
  Self(v::kicked) = 0;
  Self(v::banned) = 0;
  Self(v::map_change_init) = 0;
  CopyNetworkGlobals();
  Self(v::map_unavailable) = 0;
  Self(v::map_unavailable_string) = "";
  Client_Respond_InGame_Reset({});
  Cursor_Reset({});
  Cluster_Send_Create({});
  Self(v::play_last_taunt_time) = 0;
  Self(v::play_last_taunt_time_max) = 5000;
  Self(v::win_limit_last_hit_time) = 0;
  Self(v::play_sound) = 0;
  Lobby_Game_Join_Informed_Init({});
  Self(v::client_port_request) = -1;
  // Makes the first Draw work out the backdrop's size and scroll range; it clears the flag itself
  // afterwards.
  Self(v::calc_backdrop) = 1;
  Self(v::host_left) = 0;
  Self(v::return_to_lobby) = 0;
  Server_Keep_Alive_Init({});
  Hole_Punch_Create({});
  ResetPlayersInLobby();
  CollectRespawnPoints();
  Call(bi::audio_listener_orientation, 0, 1, 0, 0, 0, 1);
  Game_Arrays({});
  Global(g::parcel_spawn) = 0;
  CopyMatchSetup();
  if (IsSet(Self(v::game_taunts)) && IsSet(Global(g::iamserver))) ReadHostTauntTitles();
  if (IsSet(Self(v::game_gore))) InstanceCreate(0, 0, obj::obj_bones_fly);
  SetRoundLimits();
  Self(v::kill) = 0;
  Self(v::server_ammo_id) = 1;
  Self(v::server_mine_id) = 1;
  Global(g::divider) = 32;
  Global(g::collision_array).Set(0, 0);
  Get_Map_Collision_Data({kCollisionDepth});
  InstanceCreate(0, 0, obj::obj_global_ammo);
  CreateLocalPlayer();
  CreateMatchObjects();
  Important_Message_ID_Client_Side_Setup({});
  Important_Init({});
  StartMusic();
  CopyHeartbeatTimers();
  HTTP_Send_Taunts_Setup({});
  HTTP_Get_Taunts_Setup({});
  HTTP_Send_Avatar_Setup({});
  HTTP_Get_Avatars_Setup({});
}

}  // namespace game
