// The room's part of a saved game, over any buffer with the operations of
// runner/core/value_serialise.h. Reading fills a staging copy first, so a
// truncated or corrupt record leaves the room as it was.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "runner/core/memory.h"
#include "runner/shell/error_report.h"
#include "runner/shell/services/physics.h"
#include "runner/world/instance_serialise.h"
#include "runner/world/layers.h"
#include "runner/world/room.h"

// Writes the fields in a fixed order that Room_Deserialise must read back exactly, so any change
// has to be made in both. Flags are written as 32-bit integers. The definitions, the layers and
// the gravity are among the things not written.
template <ValueSerial::Buffer B>
void Room_Serialise(CRoom* room, B& b) {
  using namespace InstanceSerial;
  // The physics world is no part of the saved form: saving a room that has
  // one is a fatal error (the game ends after the frame), and the record is
  // still written whole. It loads as the room without a world, whose
  // instances have no bodies, as in any room without physics. The world is
  // asked for, not the room's setting: physics_world_create gives any room one.
  const auto hasWorld = PhysicsServices().roomHasWorld;
  if (hasWorld && hasWorld(room)) Error_Show("ERROR: game_save unavailable for rooms using physics", true);
  b.WriteString(room->Caption());
  S32(b, room->width);
  S32(b, room->height);
  S32(b, room->speed);
  S32(b, room->persistent);
  U32(b, room->colour);
  S32(b, room->showColour);
  b.WriteString(room->creationCodeText.c_str());
  // No slot count is written, so the number of background and view slots is itself part of the
  // format.
  for (const RoomBackground* bg : room->backgrounds) {
    const RoomBackground& g = *bg;
    S32(b, g.visible);
    S32(b, g.foreground);
    S32(b, g.index);
    F32(b, g.x);
    F32(b, g.y);
    S32(b, g.htiled);
    S32(b, g.vtiled);
    F32(b, g.hspeed);
    F32(b, g.vspeed);
    F32(b, g.xscale);
    F32(b, g.yscale);
    S32(b, static_cast<int32_t>(g.blend));
    F32(b, g.alpha);
  }
  S32(b, room->viewsEnabled);
  for (const RoomView* view : room->views) {
    const RoomView& v = *view;
    S32(b, v.visible);
    // View positions and sizes are floats in the room but integers in the record: an xview of 10.7
    // is saved as 10 and comes back as 10.
    for (float f : {v.xview, v.yview, v.wview, v.hview}) S32(b, Num_TruncToInt32(f));
    for (int32_t p : {v.xport, v.yport, v.wport, v.hport}) S32(b, p);
    F32(b, v.angle);
    for (int32_t n : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.object, v.surfaceId}) S32(b, n);
  }
  S32(b, room->TileCount());
  for (const RoomTile& t : room->tiles) {
    F32(b, t.x);
    F32(b, t.y);
    for (int32_t n : {t.background, t.left, t.top, t.width, t.height}) S32(b, n);
    F32(b, t.depth);
    S32(b, t.id);
    F32(b, t.xscale);
    F32(b, t.yscale);
    S32(b, static_cast<int32_t>(t.blend));
    F32(b, t.alpha);
    S32(b, t.visible);
  }
  // The count must equal the number of instances that follow, since the reader relies on it to
  // find the start of the deactivated list.
  S32(b, room->active.count);
  for (CInstance* i = room->active.head; i; i = i->next) Instance_Serialise(i, b);
  S32(b, room->deactivatedList.count);
  for (CInstance* i = room->deactivatedList.head; i; i = i->next) Instance_Serialise(i, b);
}

// On failure the result is false, error (when given) names the reason and the room itself is
// untouched; the buffer stays wherever reading stopped.
template <ValueSerial::Buffer B>
bool Room_Deserialise(CRoom* room, B& b, bool registerIds, const char** error = nullptr) {
  using namespace InstanceSerial;
  Reader<B> r{b};
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return false;
  };
  char* caption = b.ReadString();
  if (!caption) return fail("saved room is truncated");
  // Staged holds everything but the instances until the last read has succeeded. SetCaption copies
  // the text, so the string from the buffer is freed right after.
  CRoom staged;
  staged.SetCaption(caption);
  MemoryManager::Free(caption);
  staged.width = r.S32();
  staged.height = r.S32();
  staged.speed = r.S32();
  staged.persistent = r.Bool();
  // Read as an unsigned value through 64 bits, so a colour above the signed 32-bit range keeps its
  // value. Blends instead were written as signed numbers and regain their bits through the cast.
  staged.colour = static_cast<uint32_t>(Num_RoundToInt64(r.Raw(kTypeU32)));
  staged.showColour = r.Bool();
  if (!r.ok) return fail("saved room is truncated");
  char* codeText = b.ReadString();
  if (!codeText) return fail("saved room is truncated");
  staged.creationCodeText = codeText;
  MemoryManager::Free(codeText);
  for (RoomBackground* bg : staged.backgrounds) {
    RoomBackground& g = *bg;
    g.visible = r.Bool();
    g.foreground = r.Bool();
    g.index = r.S32();
    g.x = r.F32();
    g.y = r.F32();
    g.htiled = r.Bool();
    g.vtiled = r.Bool();
    g.hspeed = r.F32();
    g.vspeed = r.F32();
    g.xscale = r.F32();
    g.yscale = r.F32();
    g.blend = static_cast<uint32_t>(r.S32());
    g.alpha = r.F32();
  }
  staged.viewsEnabled = r.Bool();
  for (RoomView* view : staged.views) {
    RoomView& v = *view;
    v.visible = r.Bool();
    for (float* f : {&v.xview, &v.yview, &v.wview, &v.hview}) *f = static_cast<float>(r.S32());
    for (int32_t* p : {&v.xport, &v.yport, &v.wport, &v.hport}) *p = r.S32();
    v.angle = r.F32();
    for (int32_t* n : {&v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.object, &v.surfaceId}) *n = r.S32();
  }
  const int32_t tileCount = r.S32();
  if (!r.ok || tileCount < 0) return fail("saved room has a bad tile count");
  // The loop stops at the first failed read, and nothing is reserved from the count, so a huge
  // count in a short record cannot allocate that many tiles.
  for (int32_t k = 0; k < tileCount && r.ok; ++k) {
    RoomTile t;
    t.x = r.F32();
    t.y = r.F32();
    for (int32_t* n : {&t.background, &t.left, &t.top, &t.width, &t.height}) *n = r.S32();
    t.depth = r.F32();
    t.id = r.S32();
    t.xscale = r.F32();
    t.yscale = r.F32();
    t.blend = static_cast<uint32_t>(r.S32());
    t.alpha = r.F32();
    t.visible = r.Bool();
    staged.tiles.push_back(t);  // saved ids are kept: loading hands out none
  }
  if (!r.ok) return fail("saved room is truncated");

  // Instances wait in plain vectors, not in the staged room, whose destructor would delete them.
  // Until the room takes them, drop must free them on each failure.
  std::vector<CInstance*> active, deactivated;
  auto drop = [&]() {
    for (CInstance* i : active) delete i;
    for (CInstance* i : deactivated) delete i;
    return false;
  };
  for (std::vector<CInstance*>* list : {&active, &deactivated}) {
    const int32_t count = r.S32();
    if (!r.ok || count < 0) {
      if (error) *error = "saved room has a bad instance count";
      return drop();
    }
    for (int32_t k = 0; k < count; ++k) {
      auto* inst = new CInstance(0, 0, 0, 0, false);
      if (!Instance_Deserialise(inst, b, registerIds, error)) {
        // This instance is not in either vector yet, so drop would miss it.
        delete inst;
        return drop();
      }
      list->push_back(inst);
    }
  }

  // Everything is read: the room takes it.
  room->Reset();
  // Copied and not moved, because staged still frees its own caption when it goes out of scope.
  room->SetCaption(staged.caption);
  room->width = staged.width;
  room->height = staged.height;
  room->speed = staged.speed;
  room->persistent = staged.persistent;
  room->colour = staged.colour;
  room->showColour = staged.showColour;
  room->creationCodeText = std::move(staged.creationCodeText);
  // The values are copied into the room's existing slot objects, so pointers to them remain valid.
  // Here the saved surface id does replace the one that Reset kept.
  for (int k = 0; k < kRoomSlotCount; ++k) {
    *room->backgrounds[k] = *staged.backgrounds[k];
    *room->views[k] = *staged.views[k];
  }
  room->viewsEnabled = staged.viewsEnabled;
  room->tiles = std::move(staged.tiles);
  // The active instances are placed by depth again, while the deactivated ones keep their saved
  // order.
  for (CInstance* i : active) RoomList_InsertByDepth(&room->active, i);
  for (CInstance* i : deactivated) RoomList_Append(&room->deactivatedList, i);
  // This comes after Reset has taken the old instances out of the id map, as the loaded ones may
  // carry the same ids. Without registerIds, this step leaves them out of the map and the layers,
  // though they stand in the room's chains.
  if (registerIds) {
    for (std::vector<CInstance*>* list : {&active, &deactivated}) {
      for (CInstance* i : *list) {
        Instance_MapInsert(i);
        Layer_AddInstance(i);
      }
    }
  }
  return true;
}
