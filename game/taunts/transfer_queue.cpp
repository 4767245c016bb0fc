// The download queue of the peer clip transfer: ten lists of equal length,
// one entry per (owner, slot) wanted, with the chunk awaited next.
#include "game/net_core/level.h"
#include "game/taunts/scripts.h"
#include "game/taunts/taunts.h"

namespace game {

namespace {

constexpr g::Global kQueueLists[] = {
    g::taunt_comp_name,    g::taunt_on,          g::taunt_chunk,       g::taunt_chunks_max, g::taunt_time_last_packet,
    g::taunt_time_timeout, g::taunt_time_second, g::taunt_time_number, g::taunt_pps,        g::taunt_fn};

// Downloads kept at once: every slot of 32 players.
constexpr int32_t kMaxQueued = kTauntSlots * 32;

bool IsList(const Value& list) { return list.IsNumber() && IsSet(Call(bi::ds_exists, list, 2)); }

}  // namespace

void TauntTransferListsCreate() {
  level.tauntWindows.clear();
  for (g::Global list : kQueueLists) Global(list) = Call(bi::ds_list_create);
  for (g::Global list : kTauntUploadLists) Global(list) = Call(bi::ds_list_create);
  for (int slot = 0; slot < kTauntSlots; ++slot) Global(g::cl_has_your_taunt).Set(slot, Call(bi::ds_list_create));
}

// The lists are made when the transfer is first used (a message of it, or
// the pump); until then nothing of it holds state.
void TauntTransferListsEnsure() {
  if (!IsList(Global(g::taunt_on)) || !IsList(Global(g::taunt_upload))) TauntTransferListsCreate();
}

int32_t TauntQueueFind(const Value& owner, const Value& slot) {
  const int32_t size = Call(bi::ds_list_size, Global(g::taunt_on)).Int();
  for (int32_t i = 0; i < size; ++i) {
    if (Call(bi::ds_list_find_value, Global(g::taunt_comp_name), i) == owner &&
        Call(bi::ds_list_find_value, Global(g::taunt_on), i) == slot)
      return i;
  }
  return -1;
}

TauntWindow& TauntWindowOf(const Value& owner, const Value& slot) {
  return level.tauntWindows[{owner.Real(), slot.Int()}];
}

// (owner, slot index): queues the clip unless it is loaded or queued already.
GAME_SCRIPT(Taunt_Queue_For_Download) {
  const Value owner = args[0];
  const Value slot = args[1];
  if (!(slot >= 0 && slot < kTauntSlots)) return {};
  TauntTransferListsEnsure();
  const Value row = Call(bi::ds_list_find_index, Global(g::cl_comp_name), owner);
  if (row >= 0 && Call(bi::ds_list_find_value, Global(g::cl_taunt_buf)[slot.Int()], row) > -1) return {};
  if (TauntQueueFind(owner, slot) >= 0) return {};
  if (Call(bi::ds_list_size, Global(g::taunt_on)) >= kMaxQueued) return {};
  // A new download starts with nothing asked for and nothing kept.
  level.tauntWindows.erase({owner.Real(), slot.Int()});
  const Value now = CurrentTime();
  const Value values[] = {owner, slot, 0, 0, 0, 0, now, 0, "0 B/s", ""};
  for (size_t i = 0; i < std::size(kQueueLists); ++i) Call(bi::ds_list_add, Global(kQueueLists[i]), values[i]);
  return {};
}

// (entry): removes the entry from every queue list.
GAME_SCRIPT(Taunt_Queue_Delete) {
  if (Value(Global(g::taunt_on)).IsUndefined()) return {};
  const Value owner = Call(bi::ds_list_find_value, Global(g::taunt_comp_name), args[0]);
  const Value slot = Call(bi::ds_list_find_value, Global(g::taunt_on), args[0]);
  if (owner.IsNumber() && slot.IsNumber()) level.tauntWindows.erase({owner.Real(), slot.Int()});
  for (g::Global list : kQueueLists) Call(bi::ds_list_delete, Global(list), args[0]);
  return {};
}

GAME_SCRIPT(Taunt_Queue_Clear) {
  level.tauntWindows.clear();
  if (Value(Global(g::taunt_on)).IsUndefined()) return {};
  for (g::Global list : kQueueLists) Call(bi::ds_list_clear, Global(list));
  return {};
}

}  // namespace game
