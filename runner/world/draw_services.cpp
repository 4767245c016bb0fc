/*
 * Answers questions about sprite and background facts and runs the room's draw step, either
 * through the entries installed in the graphics table or through defaults kept here. Each lookup
 * reads the table anew and falls back to the package records in g_WorldGame, which the Draw_Set
 * functions fill. The default room drawing is a fixed sequence of event passes over the active
 * list, with handlers free to change objects between one instance and the next.
 */
#include "runner/world/draw_services.h"

#include <algorithm>
#include <vector>

#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"

namespace {

const SpriteFacts* PackageSprite(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= g_WorldGame.spriteFacts.size() || !g_WorldGame.spriteExists[index])
    return nullptr;
  // Points into the table itself, so the pointer must not be kept across Draw_SetSpriteFacts or
  // Draw_ClearResourceFacts.
  return &g_WorldGame.spriteFacts[index];
}

bool PackageBackground(int32_t index, int32_t* w, int32_t* h) {
  // On false the outputs are left unwritten.
  if (index < 0 || static_cast<size_t>(index) >= g_WorldGame.backgroundSizes.size() ||
      !g_WorldGame.backgroundExists[index])
    return false;
  *w = g_WorldGame.backgroundSizes[index].first;
  *h = g_WorldGame.backgroundSizes[index].second;
  return true;
}

// Runs (draw, subtype) for the visible, live instances with a handler, deepest first.
void DrawEventPass(int32_t subtype) {
  if (!g_WorldGame.room) return;
  // Which objects have (or inherit) the handler, asked once per object, and
  // asked again once a handler changed the objects or their events (an
  // object added during the pass lies past the table).
  std::vector<int8_t> has(static_cast<size_t>(Object_Count()), -1);
  uint64_t version = Object_ListsVersion();
  bool any = false;
  for (int32_t o = 0; o < Object_Count() && !any; ++o) {
    if (const CObject* obj = Object_Find(o)) any = obj->HasEvent(kEventDraw, subtype);
  }
  // Without a handler no code runs in this pass, so none can appear during it and the walk can be
  // skipped.
  if (!any) return;
  for (CInstance* i = g_WorldGame.room->active.tail; i;) {
    // Read before the handler runs, since the handler may relink or remove the instance.
    CInstance* prev = i->prev;
    if (i->Live() && i->visible && i->object) {
      const size_t object = static_cast<size_t>(i->object->index);
      if (version != Object_ListsVersion() || object >= has.size()) {
        version = Object_ListsVersion();
        // All answers return to -1 (not asked). With 5 entries and a new object 5, the table grows
        // to 6, so has[5] is valid.
        has.assign(std::max(static_cast<size_t>(Object_Count()), object + 1), -1);
      }
      int8_t& known = has[object];
      if (known < 0) known = i->object->HasEvent(kEventDraw, subtype) ? 1 : 0;
      if (known) PerformEventOnInstance(i, i, kEventDraw, subtype);
    }
    i = prev;
  }
}

}  // namespace

const SpriteFacts* Sprite_Facts(int32_t index) {
  const auto sprite = Graphics().world.sprite;
  return sprite ? sprite(index) : PackageSprite(index);
}

bool Background_Size(int32_t index, int32_t* width, int32_t* height) {
  const auto size = Graphics().world.backgroundSize;
  return size ? size(index, width, height) : PackageBackground(index, width, height);
}

bool Background_PackageSize(int32_t index, int32_t* width, int32_t* height) {
  return PackageBackground(index, width, height);
}

void World_DrawRoom() {
  if (const auto start = Graphics().life.drawStart) start();
  if (const auto draw = Graphics().world.drawRoom) {
    draw();
  } else {
    DrawRoom_EventsOnly();
  }
}

void DrawRoom_EventsOnly() {
  if (!g_WorldGame.room) return;
  g_WorldGame.room->SortTilesByDepth();
  DrawEventPass(kDrawPre);
  // With views on, the three middle passes repeat for each visible view, so an instance may draw
  // several times a frame; the Pre, Post and GUI passes still run once.
  const int passes = g_WorldGame.room->viewsEnabled ? 8 : 1;
  for (int v = 0; v < passes; ++v) {
    if (g_WorldGame.room->viewsEnabled && !g_WorldGame.room->views[v]->visible) continue;
    DrawEventPass(kDrawBegin);
    // Without drawing, backgrounds, tiles and instances without a Draw handler show nothing.
    DrawEventPass(kDrawNormal);
    DrawEventPass(kDrawEnd);
  }
  DrawEventPass(kDrawPost);
  DrawEventPass(kDrawGuiBegin);
  DrawEventPass(kDrawGui);
  DrawEventPass(kDrawGuiEnd);
}

void Draw_SetSpriteFacts(int32_t index, const SpriteFacts& facts) {
  if (index < 0) return;
  if (static_cast<size_t>(index) >= g_WorldGame.spriteFacts.size()) {
    // Both vectors grow together, so one size check covers both. Storing index 5 in an empty table
    // makes 6 entries, with 0 to 4 marked as not existing.
    g_WorldGame.spriteFacts.resize(index + 1);
    g_WorldGame.spriteExists.resize(index + 1, false);
  }
  g_WorldGame.spriteFacts[index] = facts;
  g_WorldGame.spriteExists[index] = true;
}

void Draw_SetBackgroundSize(int32_t index, int32_t width, int32_t height) {
  if (index < 0) return;
  if (static_cast<size_t>(index) >= g_WorldGame.backgroundSizes.size()) {
    g_WorldGame.backgroundSizes.resize(index + 1);
    g_WorldGame.backgroundExists.resize(index + 1, false);
  }
  g_WorldGame.backgroundSizes[index] = {width, height};
  g_WorldGame.backgroundExists[index] = true;
}

void Draw_ClearResourceFacts() {
  g_WorldGame.spriteFacts.clear();
  g_WorldGame.spriteExists.clear();
  g_WorldGame.backgroundSizes.clear();
  g_WorldGame.backgroundExists.clear();
}
