#include "runner/draw/tiles.h"

#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/function_table.h"
#include "runner/core/memory.h"
#include "runner/draw/background.h"
#include "runner/shell/error_report.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"

namespace {

using namespace binder;

// The tile kind: a tile of the current room by id; a missing one is reported.
struct TileKind {
  using Item = RoomTile;
  static RoomTile* Find(int32_t id) {
    const int32_t index = g_WorldGame.room ? g_WorldGame.room->FindTileIndex(id) : -1;
    if (index < 0) {
      Error_Show_Action("Tile does not exist.", false);
      return nullptr;
    }
    return &g_WorldGame.room->tiles[static_cast<size_t>(index)];
  }
};
using Tile = Handle<TileKind>;
// The getters answer 0 for a missing tile.
using TileOrZero = Handle<TileKind, int32_t, 0>;

template <auto Field>
double Get(TileOrZero t) {
  return static_cast<double>((*t).*Field);
}
// The blend colour reads as a signed 32-bit number.
double GetBlend(TileOrZero t) { return static_cast<int32_t>(t->blend); }

template <auto Field, class T>
void Set(Tile t, T value) {
  (*t).*Field = value;
}
void SetPosition(Tile t, float x, float y) { t->x = x, t->y = y; }
void SetRegion(Tile t, int32_t left, int32_t top, int32_t width, int32_t height) {
  t->left = left;
  t->top = top;
  t->width = width;
  t->height = height;
}
void SetScale(Tile t, float xscale, float yscale) { t->xscale = xscale, t->yscale = yscale; }

constexpr char kNoBackground[] = "Background does not exist.";

void F_Add(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  *r = MakeReal(-1);
  const int32_t background = VXGetInt32(a, 0);
  if (!BackgroundKind<kNoBackground>::Find(background) || !g_WorldGame.room) return;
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
  const int32_t index = g_WorldGame.room->AddTile(t);
  *r = MakeReal(g_WorldGame.room->tiles[static_cast<size_t>(index)].id);
}

void Delete(Tile t) { g_WorldGame.room->DeleteTile(static_cast<int32_t>(&*t - g_WorldGame.room->tiles.data())); }

bool Exists(int32_t id) { return g_WorldGame.room && g_WorldGame.room->FindTileIndex(id) >= 0; }

int32_t GetCount() { return g_WorldGame.room ? g_WorldGame.room->TileCount() : 0; }

int32_t GetId(int32_t index) {
  return g_WorldGame.room && index >= 0 && index < g_WorldGame.room->TileCount() ? g_WorldGame.room->tiles[index].id
                                                                                 : -1;
}

// A one-row array of reals holding the ids of the tiles that pass: the
// tiles are counted first and the row gets exactly that many elements, so
// that no tile passing still leaves one row, without elements.
template <class Pass>
void IdArray(RValue* r, Pass pass) {
  int32_t n = 0;
  for (const RoomTile& t : g_WorldGame.room->tiles) n += pass(t) ? 1 : 0;
  r->kind = KIND_ARRAY;
  r->flags = 0;
  r->arr = RefArray_Create(r);
  r->arr->rows = static_cast<ArrayRow*>(KW_ALLOC_ZERO(sizeof(ArrayRow)));
  r->arr->rowCount = 1;
  ArrayRow& row = r->arr->rows[0];
  if (n == 0) return;
  row.items = static_cast<RValue*>(KW_ALLOC_ZERO(static_cast<uint32_t>(n) * sizeof(RValue)));
  row.length = n;
  int32_t i = 0;
  for (const RoomTile& t : g_WorldGame.room->tiles)
    if (pass(t)) row.items[i++] = MakeReal(t.id);
}

void F_GetIds(RValue* r, CInstance*, CInstance*, int argc, RValue*) {
  if (!g_WorldGame.room || g_WorldGame.room->TileCount() == 0) return;
  if (argc != 0) {
    Error_Show_Action("Incorrect argument count", false);
    return;
  }
  IdArray(r, [](const RoomTile&) { return true; });
}

void F_GetIdsAtDepth(RValue* r, CInstance*, CInstance*, int, RValue* a) {
  if (!g_WorldGame.room || g_WorldGame.room->TileCount() == 0) return;
  const float depth = VXGetFloat(a, 0);
  IdArray(r, [depth](const RoomTile& t) { return t.depth == depth; });
}

// The layer routines need a room; without one they read no argument.
bool InRoom() { return g_WorldGame.room != nullptr; }
bool InRoomElseMinusOne(RValue* result) {
  if (g_WorldGame.room) return true;
  *result = MakeReal(-1);
  return false;
}
template <auto Method, class... P>
void OnRoom(P... p) {
  (g_WorldGame.room->*Method)(p...);
}
int32_t LayerFind(float depth, float x, float y) {
  const int32_t index = g_WorldGame.room->FindTileAt(depth, x, y);
  return index >= 0 ? g_WorldGame.room->tiles[static_cast<size_t>(index)].id : -1;
}

// tile_add reads the tile's place only after its background is found and
// only in a room; the two id lists make their array in the result block
// (tile_get_ids checks its own argument count, tile_get_ids_at_depth reads
// the depth only in a room with tiles).
const BuiltinEntry kTiles[] = {
    Bind<Get<&RoomTile::x>>("tile_get_x"),
    Bind<Get<&RoomTile::y>>("tile_get_y"),
    Bind<Get<&RoomTile::left>>("tile_get_left"),
    Bind<Get<&RoomTile::top>>("tile_get_top"),
    Bind<Get<&RoomTile::width>>("tile_get_width"),
    Bind<Get<&RoomTile::height>>("tile_get_height"),
    Bind<Get<&RoomTile::depth>>("tile_get_depth"),
    Bind<Get<&RoomTile::visible>>("tile_get_visible"),
    Bind<Get<&RoomTile::xscale>>("tile_get_xscale"),
    Bind<Get<&RoomTile::yscale>>("tile_get_yscale"),
    Bind<GetBlend>("tile_get_blend"),
    Bind<Get<&RoomTile::alpha>>("tile_get_alpha"),
    Bind<Get<&RoomTile::background>>("tile_get_background"),
    Bind<Set<&RoomTile::visible, bool>>("tile_set_visible"),
    Bind<Set<&RoomTile::background, int32_t>>("tile_set_background"),
    Bind<SetRegion>("tile_set_region"),
    Bind<SetPosition>("tile_set_position"),
    Bind<Set<&RoomTile::depth, float>>("tile_set_depth"),
    Bind<SetScale>("tile_set_scale"),
    Bind<Set<&RoomTile::blend, Int32Bits>>("tile_set_blend", true),
    Bind<Set<&RoomTile::alpha, float>>("tile_set_alpha"),
    Bind<GetCount>("tile_get_count"),
    Bind<GetId>("tile_get_id"),
    Raw("tile_get_ids", F_GetIds, 0),
    Raw("tile_get_ids_at_depth", F_GetIdsAtDepth, 1),
    Raw("tile_add", F_Add, 8),
    Bind<Exists>("tile_exists"),
    Bind<Delete>("tile_delete"),
    Bind<OnRoom<&CRoom::HideTileLayer, float>, InRoom>("tile_layer_hide"),
    Bind<OnRoom<&CRoom::ShowTileLayer, float>, InRoom>("tile_layer_show"),
    Bind<OnRoom<&CRoom::DeleteTileLayer, float>, InRoom>("tile_layer_delete"),
    Bind<OnRoom<&CRoom::ShiftTileLayer, float, float, float>, InRoom>("tile_layer_shift"),
    BindWhen<LayerFind, InRoomElseMinusOne>("tile_layer_find"),
    Bind<OnRoom<&CRoom::DeleteTileLayerAt, float, float, float>, InRoom>("tile_layer_delete_at"),
    Bind<OnRoom<&CRoom::SetTileLayerDepth, float, float>, InRoom>("tile_layer_depth"),
};

}  // namespace

void Draw_RegisterTileBuiltins() { Builtin_Register(kTiles); }
