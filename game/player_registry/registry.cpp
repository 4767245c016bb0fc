// Making, filling and unmaking the player registry.
#include "game/player_registry/registry.h"

#include "game/common/resources.h"
#include "game/common/upper_scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace registry;

namespace {

// A file of the save area named after a row's computer number.
Value RowFile(const Value& n, const std::string& suffix) { return Value(n.Text() + suffix); }

void DeleteFileIfThere(const Value& name) {
  if (IsSet(Call(bi::file_exists, name))) Call(bi::file_delete, name);
}

// The player instance of a leaving copy: a living player leaves with the
// respawn effect played as a departure; a dead one just goes.
void PlayerLeaves(const Value& instance) {
  With(instance, [] {
    if (!IsSet(Self(v::iamdead))) {
      int32_t effect = InstanceCreate(Builtin(bv::x).Real(), Builtin(bv::y).Real(), obj::obj_respawn_effect);
      Target(effect, v::spawn) = 0;
    }
    InstanceDestroy();
  });
}

// imp_array_all follows the rows: the rows after a removed one move up, and
// the row left over at the end is cleared for the next copy that joins.
void RemoveMessageRow(const Value& p, const Value& rowsBefore) {
  Var table = Global(g::imp_array_all);
  int32_t last = rowsBefore.Int() - 1;
  for (int32_t row = p.Int(); row < last; ++row) {
    for (int32_t id = 0; id < kMessageIds; ++id) table.Set(row, id, table.At(row + 1, id));
  }
  if (last >= 0) {
    for (int32_t id = 0; id < kMessageIds; ++id) table.Set(last, id, 0);
  }
}

}  // namespace

namespace registry {

namespace {
SessionHook g_sessionHook = nullptr;
}  // namespace

void SetSessionHook(SessionHook hook) { g_sessionHook = hook; }

void ReleaseTaunt(const Value& p, const Value& n, int slot) {
  Value sound = ListGet(SlotList(g::cl_taunt_aud, slot), p);
  if (!(sound > -1)) return;
  // A buffer cannot be deleted while a buffer sound plays from it.
  Call(bi::audio_free_buffer_sound, sound);
  Call(bi::buffer_delete, ListGet(SlotList(g::cl_taunt_buf, slot), p));
  DeleteFileIfThere(RowFile(n, "_taunt_" + Value(slot).Text() + ".tnt"));
  const Value clip = ListGet(SlotList(g::cl_taunt, slot), p);
  if (clip > -1) Call(bi::buffer_delete, clip);
}

void ReleaseAvatar(const Value& p, const Value& n) {
  Value background = ListGet(Global(g::cl_avatar_img), p);
  if (!(background > -1)) return;
  if (IsSet(Call(bi::background_exists, background))) Call(bi::background_delete, background);
  DeleteFileIfThere(RowFile(n, "_image.avt"));
}

namespace {

// Deletes position p from every per-row list of one stage.
void DeleteFromRows(RowStage stage, const Value& p) {
  for (const RegistryList& l : kRegistryLists) {
    if (l.kind == ListKind::kRow && l.stage == stage) ListDelete(Global(l.list), p);
  }
}

}  // namespace

void RemoveRow(const Value& p, const Value& n, const Value& playerInstance, Leave when) {
  Value rowsBefore = ListSize(Global(g::cl_comp_name));
  bool leaves = playerInstance > 0 && InstanceExists(playerInstance);
  if (leaves && when == Leave::BeforeRemoval) PlayerLeaves(playerInstance);
  DeleteFromRows(RowStage::kFirst, p);
  if (leaves && when == Leave::AfterFirstFields) PlayerLeaves(playerInstance);
  // The row's pieces of its lobby name belong to the row alone.
  for (g::Global list : {g::cl_lobby_name, g::cl_lobby_col, g::cl_lobby_space}) {
    Value pieces = ListGet(Global(list), p);
    if (pieces.IsNumber()) ListDestroy(pieces);
  }
  DeleteFromRows(RowStage::kPlayer, p);
  for (int slot = 0; slot < kTauntSlots; ++slot) ReleaseTaunt(p, n, slot);
  ReleaseAvatar(p, n);
  DeleteFromRows(RowStage::kDownloads, p);
  for (const RegistryList& l : kRegistryLists) {
    if (l.kind != ListKind::kSlotArray) continue;
    for (int slot = 0; slot < kTauntSlots; ++slot) ListDelete(SlotList(l.list, slot), p);
  }
  DeleteFromRows(RowStage::kLast, p);
  RemoveMessageRow(p, rowsBefore);
}

}  // namespace registry

// A new registry is a new session.
GAME_SCRIPT(Client_Lists) {
  if (registry::g_sessionHook) registry::g_sessionHook();
  for (const RegistryList& l : kRegistryLists) {
    if (l.kind != ListKind::kSlotArray) {
      Global(l.list) = ListCreate();
      continue;
    }
    for (int slot = 0; slot < kTauntSlots; ++slot) Global(l.list).Set(slot, ListCreate());
  }
  ListAdd(Global(g::team_scores), 0);
  ListAdd(Global(g::team_scores), 0);
  return {};
}

// What the rows hold goes first (their taunts and avatars, which read the
// rows' numbers, and the pieces of their lobby names), then every list; the
// session ends with the registry.
GAME_SCRIPT(Client_Lists_Destroy) {
  Value names = Global(g::cl_comp_name);
  for (int32_t p = 0; p < ListSize(SlotList(g::cl_taunt_buf, 0)).Int(); ++p) {
    Value n = ListGet(names, p);
    for (int slot = 0; slot < kTauntSlots; ++slot) ReleaseTaunt(p, n, slot);
  }
  for (int32_t p = 0; p < ListSize(Global(g::cl_avatar_img)).Int(); ++p) ReleaseAvatar(p, ListGet(names, p));
  for (g::Global list : {g::cl_lobby_name, g::cl_lobby_col, g::cl_lobby_space}) {
    for (int32_t p = 0; p < ListSize(Global(list)).Int(); ++p) {
      Value pieces = ListGet(Global(list), p);
      if (pieces.IsNumber()) ListDestroy(pieces);
    }
  }
  for (const RegistryList& l : kRegistryLists) {
    if (l.kind != ListKind::kSlotArray) {
      ListDestroy(Global(l.list));
      continue;
    }
    for (int slot = 0; slot < kTauntSlots; ++slot) ListDestroy(SlotList(l.list, slot));
  }
  if (registry::g_sessionHook) registry::g_sessionHook();
  return {};
}

GAME_SCRIPT(Add_Client_To_List) {
  const Value& computer = args[0];
  ListAdd(Global(g::cl_comp_name), computer);
  Value n = ListSize(Global(g::cl_comp_name));
  const std::pair<g::Global, Value> fields[] = {
      {g::cl_ip, args[1]},      {g::cl_port, args[2]}, {g::cl_play_name, args[3]}, {g::cl_ping, args[4]},
      {g::cl_score, args[5]},   {g::cl_time, 0},       {g::cl_kills, args[7]},     {g::cl_wins, args[8]},
      {g::cl_deaths, 0},        {g::cl_instance, -1},  {g::cl_arrived_in_game, 0}, {g::cl_arrived_in_lobby, 0},
      {g::cl_colour, args[11]}, {g::cl_team, args[12]}};
  for (const auto& [list, value] : fields) ListAdd(Global(list), value);

  // The pieces of the name as the lobby draws it: split at its colour codes,
  // with each piece's colour and width in the lobby's font.
  Text_Get_Lists_Local({args[3], font::fnt_player_list});
  const std::pair<g::Global, v::Instance> pieces[] = {
      {g::cl_lobby_name, v::lc_text_list}, {g::cl_lobby_col, v::lc_tcol_list}, {g::cl_lobby_space, v::lc_width_list}};
  for (const auto& [rows, split] : pieces) {
    Value row = ListCreate();
    ListAdd(Global(rows), row);
    Call(bi::ds_list_copy, row, Self(split));
  }
  Text_Get_Lists_Local_Destroy({});

  if (ListFind(Global(g::cl_avatars_discover), computer) < 0) ListAdd(Global(g::cl_avatars_discover), computer);
  const std::pair<g::Global, Value> avatar[] = {{g::cl_avatar_tries, 0},   {g::cl_avatar_downloaded, 0},
                                                {g::cl_avatar_loaded, 0},  {g::cl_avatar_img, -1},
                                                {g::cl_avatar_exists, -1}, {g::cl_avatar_req, -1}};
  for (const auto& [list, value] : avatar) ListAdd(Global(list), value);
  if (ListFind(Global(g::cl_taunts_discover), computer) < 0) ListAdd(Global(g::cl_taunts_discover), computer);
  ListAdd(Global(g::cl_taunt_tries), 0);

#define REGISTRY_ROW(list, stage)
#define REGISTRY_SLOTS(list, empty) \
  for (int slot = 0; slot < kTauntSlots; ++slot) ListAdd(SlotList(g::list, slot), empty);
#define REGISTRY_LIST(list)
#include "game/player_registry/registry_lists.def"
#undef REGISTRY_ROW
#undef REGISTRY_SLOTS
#undef REGISTRY_LIST
  const std::pair<g::Global, Value> last[] = {{g::cl_heartbeat, CurrentTime()},
                                              {g::cl_time_in_game, args[9]},
                                              {g::cl_ready, args[10]},
                                              {g::cl_start_respond, 0},
                                              {g::cl_death_id, 0}};
  for (const auto& [list, value] : last) ListAdd(Global(list), value);

  // The new row's reliable-message history starts empty. It is the row just
  // added, even when the number was listed before.
  Self(v::ds_posish) = n - 1;
  for (int32_t id = 0; id < kMessageIds; ++id) {
    Self(v::gen_i) = id;
    Global(g::imp_array_all).Set((n - 1).Int(), id, 0);
  }
  Self(v::gen_i) = kMessageIds;
  return {};
}

GAME_SCRIPT(List_Remove_Client) {
  const Value& p = args[0];
  Value rows = ListSize(Global(g::cl_comp_name));
  // Positions outside the registry remove nothing.
  if (!(p >= 0) || !(p < rows)) return {};
  Value n = ListGet(Global(g::cl_comp_name), p);
  Self(v::kick_inst) = ListGet(Global(g::cl_instance), p);
  RemoveRow(p, n, Self(v::kick_inst), Leave::AfterFirstFields);
  return {};
}

GAME_SCRIPT(List_Remove_Client_From_Comp_Name) {
  const Value& computer = args[0];
  Value p = Get_Client_Position_From_Name({computer});
  // Row 0 (the host's own row on the host) is never removed by number.
  if (!(p > 0)) return 0;
  RemoveRow(p, computer, Get_Instance_From_Comp_Name({computer}), Leave::BeforeRemoval);
  return 1;
}

GAME_SCRIPT(Reset_Lists_After_Match) {
  for (int32_t i = 0; i < ListSize(Global(g::cl_comp_name)).Int(); ++i) {
    for (g::Global list : {g::cl_kills, g::cl_deaths, g::cl_score, g::cl_wins}) ListSet(Global(list), i, 0);
  }
  return {};
}

GAME_SCRIPT(Create_Network_Player) {
  int32_t id = InstanceCreate(args[1].Real(), args[2].Real(), obj::obj_player);
  Target(id, v::my_id) = args[0];
  Set_Instance_From_Comp_Name({args[0], id});
  return id;
}

}  // namespace game
