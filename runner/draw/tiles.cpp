#include "runner/draw/graphic_group.h"
#include "runner/draw/tiles.h"

#include "runner/core/args.h"
#include "runner/core/function_table.h"
#include "runner/draw/background.h"
#include "runner/shell/error_report.h"
#include "runner/world/room.h"

namespace {

// The tile with an id in the current room, or null after reporting it.
RoomTile* FindTile(RValue* a, bool report = true) {
  const int32_t id = VXGetInt32(a, 0);
  const int32_t index = g_World.room ? g_World.room->FindTileIndex(id) : -1;
  if (index < 0) {
    if (report) Error_Show_Action("Tile does not exist.", false);
    return nullptr;
  }
  return &g_World.room->tiles[static_cast<size_t>(index)];
}

template <class Field>
void Getter(RValue* r, RValue* a, Field field) {
  *r = MakeReal(0);
  if (RoomTile* t = FindTile(a)) *r = MakeReal(field(*t));
}

#define TILE_GET(fn, expr)                                                            \
  void fn(RValue* r, CInstance*, CInstance*, int, RValue* a) {                        \
    Getter(r, a, [](const RoomTile& t) { return static_cast<double>(expr); });        \
  }
TILE_GET(F_GetX, t.x)
TILE_GET(F_GetY, t.y)
TILE_GET(F_GetLeft, t.left)
TILE_GET(F_GetTop, t.top)
TILE_GET(F_GetWidth, t.width)
TILE_GET(F_GetHeight, t.height)
TILE_GET(F_GetDepth, t.depth)
TILE_GET(F_GetXScale, t.xscale)
TILE_GET(F_GetYScale, t.yscale)
TILE_GET(F_GetAlpha, t.alpha)
TILE_GET(F_GetBlend, static_cast<int32_t>(t.blend))
TILE_GET(F_GetBackground, t.background)
TILE_GET(F_GetVisible, t.visible ? 1 : 0)
#undef TILE_GET

void F_SetPosition(RValue*, CInstance*, CInstance*, int, RValue* a) {
  if (RoomTile* t = FindTile(a)) t->x = VXGetFloat(a, 1), t->y = VXGetFloat(a, 2);
}
void F_SetRegion(RValue*, CInstance*, CInstance*, int, RValue* a) {
  if (RoomTile* t = FindTile(a)) {
    t->left = VXGetInt32(a, 1);
    t->top = VXGetInt32(a, 2);
    t->width = VXGetInt32(a, 3);
    t->height = VXGetInt32(a, 4);
  }
}
void F_SetBackground(RValue*, CInstance*, CInstance*, int, RValue* a) {
  if (RoomTile* t = FindTile(a)) t->background = VXGetInt32(a, 1);
}
void F_SetVisible(RValue*, CInstance*, CInstance*, int, RValue* a) {
  if (RoomTile* t = FindTile(a)) t->visible = VXGetBool(a, 1);
}
void F_SetDepth(RValue*, CInstance*, CInstance*, int, RValue* a) {
  if (RoomTile* t = FindTile(a)) t->depth = VXGetFloat(a, 1);
}
void F_SetScale(RValue*, CInstance*, CInstance*, int, RValue* a) {
  if (RoomTile* t = FindTile(a)) t->xscale = VXGetFloat(a, 1), t->yscale = VXGetFloat(a, 2);
}
void F_SetBlend(RValue*, CInstance*, CInstance*, int, RValue* a) {
  if (RoomTile* t = FindTile(a)) t->blend = static_cast<uint32_t>(VXGetInt32(a, 1));
}
void F_SetAlpha(RValue*, CInstance*, CInstance*, int, RValue* a) {
  if (RoomTile* t = FindTile(a)) t->alpha = VXGetFloat(a, 1);
}

void F_Add(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  *r = MakeReal(-1);
  const int32_t background = VXGetInt32(a, 0);
  if (!Background_Exists(background)) {
    Error_Show_Action("Background does not exist.", false);
    return;
  }
  if (!g_World.room) return;
  RoomTile t;
  t.background = background;
  t.left = VXGetInt32(a, 1);
  t.top = VXGetInt32(a, 2);
  t.width = VXGetInt32(a, 3);
  t.height = VXGetInt32(a, 4);
  t.x = VXGetFloat(a, 5);
  t.y = VXGetFloat(a, 6);
  t.depth = VXGetFloat(a, 7);
  t.xscale = t.yscale = 1.0f;
  t.blend = 0xFFFFFF;
  t.alpha = 1.0f;
  t.visible = true;
  const int32_t index = g_World.room->AddTile(t);
  *r = MakeReal(g_World.room->tiles[static_cast<size_t>(index)].id);
}

void F_Delete(RValue*, CInstance*, CInstance*, int, RValue* a) {
  const int32_t index = g_World.room ? g_World.room->FindTileIndex(VXGetInt32(a, 0)) : -1;
  if (index < 0) {
    Error_Show_Action("Tile does not exist.", false);
    return;
  }
  g_World.room->DeleteTile(index);
}

void F_Exists(RValue* r, CInstance*, CInstance*, int, RValue* a) { *r = MakeReal(FindTile(a, false) ? 1 : 0); }

void F_GetCount(RValue* r, CInstance*, CInstance*, int, RValue*) { *r = MakeReal(g_World.room ? g_World.room->TileCount() : 0); }

void F_GetId(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  const int32_t index = VXGetInt32(a, 0);
  *r = MakeReal(g_World.room && index >= 0 && index < g_World.room->TileCount() ? g_World.room->tiles[index].id : -1);
}

// A one-row array of reals holding the ids of the tiles that pass.
template <class Pass>
void IdArray(RValue* r, Pass pass) {
  r->kind = KIND_ARRAY;
  r->flags = 0;
  r->arr = RefArray_Create(r);
  int32_t n = 0;
  for (const RoomTile& t : g_World.room->tiles) {
    if (!pass(t)) continue;
    const RValue id = MakeReal(t.id);
    RefArray_SetElement(r, &id, n++);
  }
}

void F_GetIds(RValue* r, CInstance*, CInstance*, int argc, RValue*) {
  if (!g_World.room || g_World.room->TileCount() == 0) return;
  if (argc != 0) {
    Error_Show_Action("Incorrect argument count", false);
    return;
  }
  IdArray(r, [](const RoomTile&) { return true; });
}

void F_GetIdsAtDepth(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  if (!g_World.room || g_World.room->TileCount() == 0) return;
  const float depth = VXGetFloat(a, 0);
  IdArray(r, [depth](const RoomTile& t) { return t.depth == depth; });
}

void F_LayerHide(RValue*, CInstance*, CInstance*, int, RValue* a) {
  if (g_World.room) g_World.room->HideTileLayer(VXGetFloat(a, 0));
}
void F_LayerShow(RValue*, CInstance*, CInstance*, int, RValue* a) {
  if (g_World.room) g_World.room->ShowTileLayer(VXGetFloat(a, 0));
}
void F_LayerDelete(RValue*, CInstance*, CInstance*, int, RValue* a) {
  if (g_World.room) g_World.room->DeleteTileLayer(VXGetFloat(a, 0));
}
void F_LayerShift(RValue*, CInstance*, CInstance*, int, RValue* a) {
  if (g_World.room) g_World.room->ShiftTileLayer(VXGetFloat(a, 0), VXGetFloat(a, 1), VXGetFloat(a, 2));
}
void F_LayerDepth(RValue*, CInstance*, CInstance*, int, RValue* a) {
  if (g_World.room) g_World.room->SetTileLayerDepth(VXGetFloat(a, 0), VXGetFloat(a, 1));
}
void F_LayerFind(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  *r = MakeReal(-1);
  if (!g_World.room) return;
  const int32_t index = g_World.room->FindTileAt(VXGetFloat(a, 0), VXGetFloat(a, 1), VXGetFloat(a, 2));
  if (index >= 0) *r = MakeReal(g_World.room->tiles[static_cast<size_t>(index)].id);
}
void F_LayerDeleteAt(RValue*, CInstance*, CInstance*, int, RValue* a) {
  if (g_World.room) g_World.room->DeleteTileLayerAt(VXGetFloat(a, 0), VXGetFloat(a, 1), VXGetFloat(a, 2));
}

}  // namespace

void Draw_RegisterTileBuiltins() {
  const struct {
    const char* name;
    BuiltinRoutine routine;
    int32_t args;
    bool flag;
  } table[] = {
      {"tile_get_x", F_GetX, 1, false},
      {"tile_get_y", F_GetY, 1, false},
      {"tile_get_left", F_GetLeft, 1, false},
      {"tile_get_top", F_GetTop, 1, false},
      {"tile_get_width", F_GetWidth, 1, false},
      {"tile_get_height", F_GetHeight, 1, false},
      {"tile_get_depth", F_GetDepth, 1, false},
      {"tile_get_xscale", F_GetXScale, 1, false},
      {"tile_get_yscale", F_GetYScale, 1, false},
      {"tile_get_alpha", F_GetAlpha, 1, false},
      {"tile_get_blend", F_GetBlend, 1, false},
      {"tile_get_background", F_GetBackground, 1, false},
      {"tile_get_visible", F_GetVisible, 1, false},
      {"tile_set_position", F_SetPosition, 3, false},
      {"tile_set_region", F_SetRegion, 5, false},
      {"tile_set_background", F_SetBackground, 2, false},
      {"tile_set_visible", F_SetVisible, 2, false},
      {"tile_set_depth", F_SetDepth, 2, false},
      {"tile_set_scale", F_SetScale, 3, false},
      {"tile_set_blend", F_SetBlend, 2, true},
      {"tile_set_alpha", F_SetAlpha, 2, false},
      {"tile_add", F_Add, 8, false},
      {"tile_delete", F_Delete, 1, false},
      {"tile_exists", F_Exists, 1, false},
      {"tile_get_count", F_GetCount, 0, false},
      {"tile_get_id", F_GetId, 1, false},
      {"tile_get_ids", F_GetIds, 0, false},
      {"tile_get_ids_at_depth", F_GetIdsAtDepth, 1, false},
      {"tile_layer_hide", F_LayerHide, 1, false},
      {"tile_layer_show", F_LayerShow, 1, false},
      {"tile_layer_delete", F_LayerDelete, 1, false},
      {"tile_layer_shift", F_LayerShift, 3, false},
      {"tile_layer_depth", F_LayerDepth, 2, false},
      {"tile_layer_find", F_LayerFind, 3, false},
      {"tile_layer_delete_at", F_LayerDeleteAt, 3, false},
  };
  for (const auto& e : table) Draw_AddBuiltin(e.name, e.routine, e.args, e.flag);
}
