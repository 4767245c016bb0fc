// The player registry's lists, shared by the scripts of this folder: one row
// per game copy, one list per field, the same position in every list.
#pragma once

#include <array>

#include "game/common/lists.h"

namespace game::registry {

// Taunt slots: the slot arrays hold one list per slot.
inline constexpr int kTauntSlots = 3;
// Reliable message ids remembered per row in imp_array_all.
inline constexpr int kMessageIds = 256;

// The slot arrays, in creation and deletion order.
inline constexpr std::array kSlotArrays = {
    g::cl_taunt_buf,        g::cl_taunt_aud,           g::cl_taunt_fn,     g::cl_has_taunt,
    g::cl_taunt_downloaded, g::cl_taunt_loaded,        g::cl_taunt_exists, g::cl_taunt_req,
    g::cl_taunt_title,      g::cl_we_have_their_taunt, g::cl_taunt};

// The per-row lists a removal deletes a position from, in its order: before
// the player leaves, after it, after the files are released, and last.
inline constexpr std::array kRowsFirst = {g::cl_comp_name, g::cl_ip,   g::cl_port,  g::cl_play_name, g::cl_ping,
                                          g::cl_score,     g::cl_time, g::cl_kills, g::cl_wins,      g::cl_deaths};
inline constexpr std::array kRowsPlayer = {
    g::cl_instance, g::cl_arrived_in_game, g::cl_arrived_in_lobby, g::cl_colour,
    g::cl_team,     g::cl_lobby_name,      g::cl_lobby_col,        g::cl_lobby_space};
inline constexpr std::array kRowsDownloads = {g::cl_avatar_tries, g::cl_avatar_downloaded, g::cl_avatar_loaded,
                                              g::cl_avatar_img,   g::cl_avatar_exists,     g::cl_avatar_req,
                                              g::cl_taunt_tries};
inline constexpr std::array kRowsLast = {g::cl_heartbeat, g::cl_time_in_game, g::cl_ready, g::cl_start_respond,
                                         g::cl_death_id};

// The list of slot s of a slot array.
inline Value SlotList(g::Global array, int slot) { return Global(array)[slot]; }

// The position of a computer number in the registry, -1 when it is not listed.
inline Value RowOf(const Value& computer) { return ListFind(Global(g::cl_comp_name), computer); }

// Frees what taunt slot s of row p (computer number n) has loaded: the buffer
// sound, then its buffer, then the taunt file, and the buffer of a clip that
// came as text. A slot with no sound keeps its file.
void ReleaseTaunt(const Value& p, const Value& n, int slot);
// Frees row p's avatar background and deletes its file; nothing when the row
// has no background.
void ReleaseAvatar(const Value& p, const Value& n);
// When the player instance of a removed row leaves: before any list changes,
// or once the row's first fields (number, address, name, counters) are gone.
enum class Leave { BeforeRemoval, AfterFirstFields };

// Deletes position p (computer number n) from every per-row and slot list,
// releasing what the row owns, and takes the row's player instance out of the
// room when it is above 0 and exists.
void RemoveRow(const Value& p, const Value& n, const Value& playerInstance, Leave when);

// Run when a new registry starts a session (Client_Lists), for what keeps
// state per peer above the registry: the network core installs its rate
// limits' reset here.
using SessionStartHook = void (*)();
void SetSessionStartHook(SessionStartHook hook);

}  // namespace game::registry
