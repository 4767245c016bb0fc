// The player registry's lists, shared by the scripts of this folder: one row
// per game copy, one list per field, the same position in every list.
#pragma once

#include "game/common/lists.h"

namespace game::registry {

// Taunt slots: the slot arrays hold one list per slot.
inline constexpr int kTauntSlots = 3;
// Reliable message ids remembered per row in imp_array_all.
inline constexpr int kMessageIds = 256;

// What a list of the registry is: a per-row list (position p is row p), a
// slot array (one per-row list per taunt slot) or a list that is not per row.
enum class ListKind { kRow, kSlotArray, kOther };
// When a removal deletes a row's position from a per-row list: before the
// row's player leaves, after it, after the row's files are released (the
// slot arrays' lists follow), last.
enum class RowStage { kFirst, kPlayer, kDownloads, kLast, kNone };
struct RegistryList {
  g::Global list;
  ListKind kind;
  RowStage stage;  // kNone but for a per-row list
};

// The lists of registry_lists.def, in the order they are made.
inline constexpr RegistryList kRegistryLists[] = {
#define REGISTRY_ROW(list, stage) {g::list, ListKind::kRow, RowStage::stage},
#define REGISTRY_SLOTS(list, empty) {g::list, ListKind::kSlotArray, RowStage::kNone},
#define REGISTRY_LIST(list) {g::list, ListKind::kOther, RowStage::kNone},
#include "game/player_registry/registry_lists.def"
#undef REGISTRY_ROW
#undef REGISTRY_SLOTS
#undef REGISTRY_LIST
};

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

// Run when a registry is made (Client_Lists: a session starts) and when it
// is unmade (Client_Lists_Destroy: the session ends), for what is kept per
// session above the registry: the game's start-up installs the level's reset
// here (game/descriptor.cpp).
using SessionHook = void (*)();
void SetSessionHook(SessionHook hook);

}  // namespace game::registry
