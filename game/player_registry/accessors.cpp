// Reading and writing single fields of the player registry, by computer
// number or by row position.
#include "game/common/resources.h"
#include "game/player_registry/registry.h"
#include "game/player_registry/scripts.h"

namespace game {

using registry::RowOf;

namespace {

// The entry of a per-row list at the row of a computer number, or `missing`
// when the number is not listed.
Value FieldOf(g::Global list, const Value& computer, const Value& missing) {
  // Row positions start at 0, so a number counts as listed when its position is above -1. A plain
  // truth test would take row 0 for missing.
  Value p = RowOf(computer);
  return p > -1 ? ListGet(Global(list), p) : missing;
}

// Replaces the entry at the row of a computer number; false when it is not listed.
bool SetFieldOf(g::Global list, const Value& computer, const Value& value) {
  // The position is looked up afresh on each call, because RemoveRow shifts the later rows up and
  // a position kept from before would then point at another player.
  Value p = RowOf(computer);
  if (!(p > -1)) return false;
  ListSet(Global(list), p, value);
  return true;
}

// The fields a whole-row copy gives the caller, after cli_position and cli_comp_name.
constexpr std::pair<v::Instance, g::Global> kRowCopy[] = {
    {v::cli_ip, g::cl_ip},       {v::cli_port, g::cl_port},     {v::cli_play_name, g::cl_play_name},
    {v::cli_ping, g::cl_ping},   {v::cli_score, g::cl_score},   {v::cli_time, g::cl_time},
    {v::cli_kills, g::cl_kills}, {v::cli_wins, g::cl_wins},     {v::cli_time_in_game, g::cl_time_in_game},
    {v::cli_ready, g::cl_ready}, {v::cli_colour, g::cl_colour}, {v::cli_team, g::cl_team}};

// Copies onto the calling instance, so the caller reads the fields from its own cli_ variables
// afterwards. The minimal form refreshes cli_ip and cli_port only; the other ten variables keep
// what an earlier copy left in them.
void CopyRow(const Value& p, bool minimal) {
  for (const auto& [var, list] : kRowCopy) {
    if (minimal && var != v::cli_ip && var != v::cli_port) continue;
    Self(var) = ListGet(Global(list), p);
  }
}

}  // namespace

// ---- getters by computer number ----

GAME_SCRIPT(Get_Client_Position_From_Name) { return RowOf(args[0]); }

GAME_SCRIPT(Get_Client_Exists) { return RowOf(args[0]) > -1 ? 1 : 0; }

GAME_SCRIPT(Get_Client_Exists_From_Comp_Name) { return RowOf(args[0]) > -1 ? 1 : 0; }

// Gives 0 both for an unlisted number and for a stored id that no longer resolves to an instance.
// RemoveRow relies on this when it tests the id with > 0 before making the player leave.
GAME_SCRIPT(Get_Instance_From_Comp_Name) {
  Value instance = FieldOf(g::cl_instance, args[0], 0);
  if (!InstanceOf(instance)) return 0;
  return instance;
}

GAME_SCRIPT(Get_Team_From_Comp_Name) { return FieldOf(g::cl_team, args[0], -1); }

GAME_SCRIPT(Get_Client_Port_From_Name) { return FieldOf(g::cl_port, args[0], -1); }

// Goes through `string`, so the caller gets text whatever type the list holds. An unlisted number
// gives the empty text.
GAME_SCRIPT(Get_Client_Player_Name_From_Name) {
  Value p = RowOf(args[0]);
  if (!(p > -1)) return "";
  return Call(bi::string, ListGet(Global(g::cl_play_name), p));
}

// These read at the position whatever it is: undefined for an unlisted number.
GAME_SCRIPT(Get_Colour_From_Comp_Name) { return ListGet(Global(g::cl_colour), RowOf(args[0])); }

GAME_SCRIPT(Get_Arrived_In_Game_From_Comp_Name) { return ListGet(Global(g::cl_arrived_in_game), RowOf(args[0])); }

GAME_SCRIPT(Get_Arrived_In_Lobby_From_Comp_Name) { return ListGet(Global(g::cl_arrived_in_lobby), RowOf(args[0])); }

// The return value only tells whether the number is listed; the time itself goes to c_time_in_game
// on the caller. For an unlisted number that variable keeps its earlier value, so test the result
// before reading it.
GAME_SCRIPT(Get_Time_In_Game_From_Comp_Name) {
  Value p = RowOf(args[0]);
  Self(v::c_ret_res) = p > -1 ? 1 : 0;
  if (IsSet(Self(v::c_ret_res))) Self(v::c_time_in_game) = ListGet(Global(g::cl_time_in_game), p);
  return Self(v::c_ret_res);
}

// ---- setters by computer number ----

GAME_SCRIPT(Set_Instance_From_Comp_Name) {
  // The result of SetFieldOf is dropped here and in the other setters that return nothing: an
  // unlisted number changes no list, and the caller is not told.
  SetFieldOf(g::cl_instance, args[0], args[1]);
  return {};
}

GAME_SCRIPT(Set_Play_Name_From_Comp_Name) {
  SetFieldOf(g::cl_play_name, args[0], args[1]);
  return {};
}

GAME_SCRIPT(Set_Player_Colour_From_Comp_Name) {
  SetFieldOf(g::cl_colour, args[0], args[1]);
  return {};
}

GAME_SCRIPT(Set_Ping_From_Comp_Name) {
  SetFieldOf(g::cl_ping, args[0], args[1]);
  return {};
}

GAME_SCRIPT(Set_Time_In_Game_From_Comp_Name) {
  SetFieldOf(g::cl_time_in_game, args[0], args[1]);
  return {};
}

// Stamps the row with the current time and leaves the play name in c_playname for the caller. With
// an unlisted number it returns 0 and c_playname stays as it was.
GAME_SCRIPT(Set_Client_Hearbeat_From_Comp_Name) {
  Value p = RowOf(args[0]);
  Self(v::c_ret_res) = p > -1 ? 1 : 0;
  if (IsSet(Self(v::c_ret_res))) {
    ListSet(Global(g::cl_heartbeat), p, CurrentTime());
    Self(v::c_playname) = ListGet(Global(g::cl_play_name), p);
  }
  return Self(v::c_ret_res);
}

// Returns 1 when the state was stored and 0 when the number is not listed. It takes a computer
// number, whereas Get_Client_Ready_State takes a row position.
GAME_SCRIPT(Set_Client_Ready_State) { return SetFieldOf(g::cl_ready, args[0], args[1]) ? 1 : 0; }

GAME_SCRIPT(Set_Client_Start_Respond) { return SetFieldOf(g::cl_start_respond, args[0], args[1]) ? 1 : 0; }

GAME_SCRIPT(Set_Arrived_In_Game_From_Comp_Name) {
  SetFieldOf(g::cl_arrived_in_game, args[0], 1);
  return {};
}

GAME_SCRIPT(Reset_Arrived_In_Game_From_Comp_Name) {
  SetFieldOf(g::cl_arrived_in_game, args[0], 0);
  return {};
}

GAME_SCRIPT(Set_Arrived_In_Lobby_From_Comp_Name) {
  SetFieldOf(g::cl_arrived_in_lobby, args[0], 1);
  return {};
}

GAME_SCRIPT(Reset_Arrived_In_Lobby_From_Comp_Name) {
  SetFieldOf(g::cl_arrived_in_lobby, args[0], 0);
  return {};
}

// ---- by row position ----

GAME_SCRIPT(Get_Client_Comp_Name_From_Position) { return ListGet(Global(g::cl_comp_name), args[0]); }

// A negative stored state reads as 0, so callers never see a value below zero. The list entry
// itself is not changed.
GAME_SCRIPT(Get_Client_Ready_State) {
  Value ready = ListGet(Global(g::cl_ready), args[0]);
  return ready < 0 ? Value(0) : ready;
}

GAME_SCRIPT(Get_Arrived_In_Game_From_Position) { return ListGet(Global(g::cl_arrived_in_game), args[0]); }

GAME_SCRIPT(Get_Arrived_In_Lobby_From_Position) { return ListGet(Global(g::cl_arrived_in_lobby), args[0]); }

GAME_SCRIPT(Set_Client_Ready_State_From_Position) {
  ListSet(Global(g::cl_ready), args[0], args[1]);
  return {};
}

// Keeps the ping within 0 to 999 and returns the value stored: 1500 is stored and returned as 999,
// -3 as 0. Set_Ping_From_Comp_Name stores its argument without these limits.
GAME_SCRIPT(Set_Client_Ping_From_Position) {
  Value ping = args[1];
  if (ping < 0) ping = 0;
  if (ping > 999) ping = 999;
  ListSet(Global(g::cl_ping), args[0], ping);
  return ping;
}

GAME_SCRIPT(Reset_Arrived_In_Lobby_From_Position) {
  ListSet(Global(g::cl_arrived_in_lobby), args[0], 0);
  return {};
}

GAME_SCRIPT(Arrived_In_Lobby_Clear_All) {
  Value list = Global(g::cl_arrived_in_lobby);
  for (int32_t i = 0; i < ListSize(list).Int(); ++i) ListSet(list, i, 0);
  return {};
}

// The row count comes from cl_comp_name, which works because Add_Client_To_List appends one entry
// to each of the two lists for every row.
GAME_SCRIPT(Reset_All_Arrived_In_Game) {
  for (int32_t i = 0; i < ListSize(Global(g::cl_comp_name)).Int(); ++i) ListSet(Global(g::cl_arrived_in_game), i, 0);
  return {};
}

// ---- whole rows ----

GAME_SCRIPT(Get_Client_From_Comp_Name) {
  Value p = RowOf(args[0]);
  if (!(p > -1)) return 0;
  Self(v::cli_position) = p;
  // The number is taken from the argument, not read back from the list, since RowOf has just found
  // the row by it.
  Self(v::cli_comp_name) = args[0];
  CopyRow(p, false);
  return 1;
}

GAME_SCRIPT(Get_Client_From_Comp_Name_Minimal) {
  Value p = RowOf(args[0]);
  if (!(p > -1)) return 0;
  Self(v::cli_position) = p;
  Self(v::cli_comp_name) = args[0];
  CopyRow(p, true);
  return 1;
}

// Returns 0 for a position at or past the end of the rows and then leaves the caller's cli_
// variables alone. With 4 rows, position 3 is the last one copied.
GAME_SCRIPT(Get_Client_From_Position) {
  const Value& p = args[0];
  if (!(p < ListSize(Global(g::cl_comp_name)))) return 0;
  Self(v::cli_position) = p;
  Self(v::cli_comp_name) = ListGet(Global(g::cl_comp_name), p);
  CopyRow(p, false);
  return 1;
}

// Unlike the full copy, this does not write cli_position. cli_comp_name is written before the
// number is checked, so it can change even when the result is 0; use the variables only after a 1.
GAME_SCRIPT(Get_Client_From_Position_Minimal) {
  const Value& p = args[0];
  if (!(p < ListSize(Global(g::cl_comp_name)))) return 0;
  Self(v::cli_comp_name) = ListGet(Global(g::cl_comp_name), p);
  Value computer = Self(v::cli_comp_name);
  if (computer.IsUndefined() || computer < 0) return 0;
  CopyRow(p, true);
  return 1;
}

// ---- player state ----

GAME_SCRIPT(Get_Player_Dead) {
  // The function given to With captures nothing, so the number and the answer travel through the
  // caller's variables. Inside it, Self is a death object and Other is the instance that called
  // this script.
  Self(v::chk_comp_name) = args[0];
  Self(v::chk_ply_ded) = 0;
  if (InstanceExists(obj::obj_player_death)) {
    With(obj::obj_player_death, [] {
      // The death object holds its player's instance, not the number, so the number is read from
      // that player's my_id. One match among the death objects is enough to set the answer to 1.
      Value dead = Of(InstanceOf(Self(v::player)), v::my_id);
      if (dead == Other(v::chk_comp_name).Get()) Other(v::chk_ply_ded) = 1;
    });
  }
  return Self(v::chk_ply_ded);
}

// Returns 1 while the player is within 5000 ms of time_arrived, and also when no such instance
// exists. A player who arrived at 10000 gives 1 up to 15000 and 0 after that.
GAME_SCRIPT(Get_Client_Cooling_Off_Period) {
  CInstance* player = InstanceOf(args[0]);
  if (player && CurrentTime() - (Of(player, v::time_arrived).Real() + 5000) > MathEpsilon) return 0;
  return 1;
}

}  // namespace game
