/*
 * Builds rooms from package records, copies them into other rooms, and keeps a room's instances in
 * step with the id map and the layers. Data runs from a record through LoadFromRecord into
 * definition tables, and CopyFrom can then turn those tables into instances and tiles. Copies
 * share the tables by pointer or own a duplicate, but creation code objects stay with the room
 * that loaded them, which must therefore outlive its copies. Instances marked for removal leave in
 * RemoveDestroyed, and activation changes wait for UpdateActivation. The room list and the id
 * counters live in g_WorldGame.
 */
#include "runner/world/room.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "runner/core/code_link.h"
#include "runner/core/memory.h"
#include "runner/core/numeric.h"
#include "runner/world/draw_services.h"
#include "runner/world/frame.h"
#include "runner/world/layers.h"
#include "runner/world/object.h"
#include "runner/world/world_lifetime.h"

namespace {

// A stretched slot's scales come from the package's own background sizes:
// the drawing's backgrounds are loaded only after the rooms.
RoomBackground FromRecord(const package::RoomBackground& b, const CRoom& room) {
  // The room's width and height must be set before this runs, since a stretched slot divides them
  // by the background's size: a 640 wide room over a 320 wide background gives an xscale of 2. A
  // size of zero leaves that scale at its default, which also avoids a division by zero.
  RoomBackground out;
  out.visible = b.visible;
  out.foreground = b.foreground;
  out.index = b.background;
  out.x = static_cast<float>(b.x);
  out.y = static_cast<float>(b.y);
  out.htiled = b.htiled;
  out.vtiled = b.vtiled;
  out.hspeed = static_cast<float>(b.hspeed);
  out.vspeed = static_cast<float>(b.vspeed);
  int32_t w = 0, h = 0;
  if (b.stretch && Background_PackageSize(b.background, &w, &h)) {
    if (w > 0) out.xscale = static_cast<float>(room.width) / static_cast<float>(w);
    if (h > 0) out.yscale = static_cast<float>(room.height) / static_cast<float>(h);
  }
  return out;
}

// The colour word carries two values: the low 24 bits are the blend and the top byte is the alpha.
// 0x80FF0000 gives blend 0xFF0000 and alpha 128 / 255, about 0.5.
RoomTile TileFromDef(const package::TileDef& d) {
  RoomTile t;
  t.x = static_cast<float>(d.x);
  t.y = static_cast<float>(d.y);
  t.background = d.background;
  t.left = d.left;
  t.top = d.top;
  t.width = d.width;
  t.height = d.height;
  t.depth = static_cast<float>(d.depth);
  t.id = d.id;
  t.xscale = d.xScale;
  t.yscale = d.yScale;
  t.blend = d.colour & 0xFFFFFF;
  t.alpha = static_cast<float>(d.colour >> 24) / 255.0f;
  t.visible = true;
  return t;
}

// The far edges are formed in double precision, so a tile far from the origin
// keeps its last column and row.
bool TileContains(const RoomTile& t, float px, float py) {
  // The near edges belong to the tile and the far edges do not, so tiles that touch never both
  // claim a point. A tile at x 0 with width 16 and xscale 2 holds 0 up to, but not including, 32.
  const double right = t.x + static_cast<double>(static_cast<float>(t.width)) * t.xscale;
  const double bottom = t.y + static_cast<double>(static_cast<float>(t.height)) * t.yscale;
  return px >= t.x && right > px && py >= t.y && bottom > py;
}

}  // namespace

// The slots are made before Reset, because Reset writes its defaults through these pointers.
CRoom::CRoom() {
  for (int i = 0; i < kRoomSlotCount; ++i) {
    backgrounds[i] = new RoomBackground();
    views[i] = new RoomView();
  }
  Reset();
}

// Clear comes first because its Reset still writes to the slots; they can be freed only
// afterwards.
CRoom::~CRoom() {
  Clear();
  for (int i = 0; i < kRoomSlotCount; ++i) {
    delete backgrounds[i];
    delete views[i];
  }
}

// The old text is freed before the new one is copied, so text must not point into the room's own
// caption. Null leaves no caption, while an empty text still allocates one byte.
void CRoom::SetCaption(const char* text) {
  if (caption) KW_FREE(caption);
  caption = nullptr;
  if (text) {
    const size_t n = std::strlen(text) + 1;
    caption = static_cast<char*>(KW_ALLOC(static_cast<uint32_t>(n)));
    std::memcpy(caption, text, n);
  }
}

// The name, ownsDefinitions and the room's own definition tables survive; only the pointers to the
// tables are dropped here, and Clear frees the tables themselves.
void CRoom::Reset() {
  SetCaption(nullptr);
  width = 640;
  height = 480;
  speed = 30;
  persistent = false;
  colour = 0xC0C0C0;
  showColour = true;
  physics = false;
  gravityX = gravityY = 0;
  pixelsToMetres = 0.1f;
  for (RoomBackground* b : backgrounds) *b = RoomBackground{};
  for (RoomView* v : views) {
    // The slot keeps its surface id across the reset, which assigning a fresh RoomView alone would
    // overwrite.
    int32_t surface = v->surfaceId;
    *v = RoomView{};
    v->surfaceId = surface;
  }
  viewsEnabled = clearViewBackground = false;
  // On, as for a record with no flags: rooms reset for a saved game or added at run time keep clearing.
  clearDisplayBuffer = true;
  DeleteAllInstances();
  DeleteAllDeactivated();
  startingIds.clear();
  tiles.clear();
  tiles.shrink_to_fit();
  lastTileIndex = -1;
  layerDefs.clear();
  instanceDefs = nullptr;
  tileDefs = nullptr;
  hasDefinitions = false;
  // A copy points at the code of the room it came from, so only the owner may delete it; otherwise
  // the same object would be freed twice.
  if (ownsCreationCode) delete creationCode;
  creationCode = nullptr;
  ownsCreationCode = false;
  creationCodeText.clear();
}

// The creation codes are deleted only by the room that made them in LoadFromRecord, and before the
// vector that holds their pointers. Other rooms may point at these tables through instanceDefs and
// tileDefs, so they must have let go by the time this runs.
void CRoom::FreeOwnDefinitions() {
  if (m_ownsCodes && m_ownInstanceDefs) {
    for (RoomInstanceDef& d : *m_ownInstanceDefs) delete d.creationCode;
  }
  m_ownsCodes = false;
  delete m_ownInstanceDefs;
  delete m_ownTileDefs;
  m_ownInstanceDefs = nullptr;
  m_ownTileDefs = nullptr;
}

// Reset goes first: it deletes the instances that may point at the definitions' creation codes and
// drops the table pointers, and then the tables can go.
void CRoom::Clear() {
  Reset();
  FreeOwnDefinitions();
  name.clear();
}

// The copies keep pointing at the source's creation code objects: those stay
// with the room that loaded them, which the room list keeps until the game
// ends (Room_Assign retires a replaced room rather than deleting it).
void CRoom::CopyDefinitions(const CRoom& source) {
  // This also sets m_ownsCodes to false, so the code pointers copied below are never deleted by
  // this room. A source without a table gives an empty one, not null.
  FreeOwnDefinitions();
  m_ownInstanceDefs = source.instanceDefs ? new std::vector<RoomInstanceDef>(*source.instanceDefs)
                                          : new std::vector<RoomInstanceDef>();
  m_ownTileDefs = source.tileDefs ? new std::vector<package::TileDef>(*source.tileDefs)
                                  : new std::vector<package::TileDef>();
  instanceDefs = m_ownInstanceDefs;
  tileDefs = m_ownTileDefs;
}

// Clear at the start makes a repeated load replace the earlier contents. The size is read before
// the backgrounds because FromRecord uses it for stretched slots. The result makes no instances
// and no live tiles, only the definitions from which CopyFrom creates them.
bool CRoom::LoadFromRecord(const package::Room& r) {
  Clear();
  name = r.name;
  SetCaption(r.caption.c_str());
  width = r.width;
  height = r.height;
  speed = r.speed;
  persistent = r.persistent;
  colour = r.colour;
  showColour = r.showColour;
  // A creation code index gives a code object even in a game that carries no
  // code (it then runs nothing): a -headless run of such a package ends at
  // the first room whose record names creation code, which its tests use.
  if (r.creationCode >= 0) {
    creationCode = new CCode(r.creationCode, false);
    ownsCreationCode = true;
  }
  viewsEnabled = r.viewsEnabled;
  clearViewBackground = r.clearViewBackground;
  clearDisplayBuffer = r.clearDisplayBuffer;
  physics = r.physics;
  // The package's reals are untrusted: NaN or a value outside the int range
  // truncates to the defined INT32_MIN rather than to whatever a cast gives.
  gravityX = Num_TruncToInt32(r.gravityX);
  gravityY = Num_TruncToInt32(r.gravityY);
  pixelsToMetres = r.pixelsToMetres;
  // A room has eight slots of each; further entries have nowhere to go.
  for (size_t i = 0; i < r.backgrounds.size() && i < kRoomSlotCount; ++i)
    *backgrounds[i] = FromRecord(r.backgrounds[i], *this);
  for (size_t i = 0; i < r.views.size() && i < kRoomSlotCount; ++i) {
    const package::RoomView& v = r.views[i];
    RoomView& out = *views[i];
    out.visible = v.visible;
    out.xview = static_cast<float>(v.viewX);
    out.yview = static_cast<float>(v.viewY);
    out.wview = static_cast<float>(v.viewWidth);
    out.hview = static_cast<float>(v.viewHeight);
    out.xport = v.portX;
    out.yport = v.portY;
    out.wport = v.portWidth;
    out.hport = v.portHeight;
    out.angle = 0;
    out.hborder = v.hborder;
    out.vborder = v.vborder;
    out.hspeed = v.hspeed;
    out.vspeed = v.vspeed;
    out.object = v.follow;
  }
  m_ownInstanceDefs = new std::vector<RoomInstanceDef>();
  m_ownInstanceDefs->reserve(r.instances.size());
  for (const package::InstanceDef& d : r.instances) {
    RoomInstanceDef def;
    def.record = d;
    // Each definition with a creation code gets an object of its own. Setting m_ownsCodes below is
    // what makes FreeOwnDefinitions delete it.
    if (d.creationCode >= 0) def.creationCode = new CCode(d.creationCode, false);
    m_ownInstanceDefs->push_back(def);
  }
  m_ownTileDefs = new std::vector<package::TileDef>(r.tiles);
  instanceDefs = m_ownInstanceDefs;
  tileDefs = m_ownTileDefs;
  hasDefinitions = true;
  m_ownsCodes = true;
  if (r.layoutVersion >= 2) {
    for (const package::RoomLayer& l : r.layers) {
      RoomLayerDef def;
      def.id = static_cast<int32_t>(l.id);
      def.type = static_cast<int32_t>(l.type);
      // Layers lie 100 apart in depth: order 0 gives 100, order 1 gives 200 and order -1 gives 0.
      // The sum and product are formed in 64 bits, so neither can overflow for a 32-bit order.
      def.depth = static_cast<int32_t>((static_cast<int64_t>(l.order) + 1) * 100);
      if (l.type == 1) {
        RoomLayerElementDef e;
        e.kind = 1;
        e.background = FromRecord(l.background, *this);
        e.background.xscale = e.background.yscale = 1;
        if (l.background.stretch) {
          int32_t w = 0, h = 0;
          if (Background_PackageSize(l.background.background, &w, &h)) {
            if (w > 0) e.background.xscale = static_cast<float>(width) / static_cast<float>(w);
            if (h > 0) e.background.yscale = static_cast<float>(height) / static_cast<float>(h);
          }
        }
        e.background.blend = l.colour & 0xFFFFFF;
        e.background.alpha = static_cast<float>(l.colour >> 24) / 255.0f;
        def.elements.push_back(e);
      } else if (l.type == 2) {
        // An instance layer stores ids only. FindInstanceLayer searches them later, when CopyFrom
        // creates the instances.
        for (int32_t id : l.instanceIds) {
          RoomLayerElementDef e;
          e.kind = 2;
          e.instanceId = id;
          def.elements.push_back(e);
        }
      } else if (l.type == 3) {
        RoomLayerElementDef e;
        e.kind = 3;
        // These tiles stay with the layer element and are not added to tileDefs, so CopyFrom makes
        // no RoomTile from them.
        e.tiles = l.tiles;
        def.elements.push_back(e);
      }
      layerDefs.push_back(std::move(def));
      // The layer id counter is raised to the highest id met and never lowered, so loading a room
      // with small ids leaves it as it was.
      if (static_cast<int32_t>(l.id) > Layer_NextId()) Layer_SetNextId(static_cast<int32_t>(l.id));
    }
  }
  return true;
}

// The source must be a different room, because Reset empties this one before anything is read. A
// null source therefore leaves a room with defaults. The name is not copied; Room_Duplicate and
// Room_Assign set it themselves.
void CRoom::CopyFrom(const CRoom* source, bool fromDefinitions) {
  Reset();
  if (!source) return;
  SetCaption(source->caption);
  width = source->width;
  height = source->height;
  speed = source->speed;
  persistent = source->persistent;
  colour = source->colour;
  showColour = source->showColour;
  creationCode = source->creationCode;
  // The code object is borrowed from the source, so this room must not delete it in its next
  // Reset.
  ownsCreationCode = false;
  creationCodeText = source->creationCodeText;
  physics = source->physics;
  gravityX = source->gravityX;
  gravityY = source->gravityY;
  pixelsToMetres = source->pixelsToMetres;
  for (int i = 0; i < kRoomSlotCount; ++i) *backgrounds[i] = *source->backgrounds[i];
  viewsEnabled = source->viewsEnabled;
  clearViewBackground = source->clearViewBackground;
  clearDisplayBuffer = source->clearDisplayBuffer;
  for (int i = 0; i < kRoomSlotCount; ++i) {
    // As in Reset, the view keeps its own surface id and does not take over the one of the source.
    int32_t surface = views[i]->surfaceId;
    *views[i] = *source->views[i];
    views[i]->surfaceId = surface;
  }
  if (ownsDefinitions) {
    CopyDefinitions(*source);
  } else {
    instanceDefs = source->instanceDefs;
    tileDefs = source->tileDefs;
  }
  hasDefinitions = source->hasDefinitions;
  // Copied before the instances are made, because FindInstanceLayer looks through this room's own
  // layerDefs.
  layerDefs = source->layerDefs;

  if (fromDefinitions && hasDefinitions) {
    if (instanceDefs) {
      for (const RoomInstanceDef& def : *instanceDefs) {
        const package::InstanceDef& d = def.record;
        // A definition with a negative object index names no object and creates nothing; its id is
        // not put in startingIds either.
        if (d.object < 0) continue;
        auto* inst = new CInstance(static_cast<float>(d.x), static_cast<float>(d.y), d.id, d.object, true);
        inst->creationCode = def.creationCode;
        inst->image_xscale = d.xScale;
        inst->image_yscale = d.yScale;
        inst->image_blend = d.colour & 0xFFFFFF;
        inst->image_alpha = static_cast<float>(d.colour >> 24) / 255.0f;
        inst->image_angle = d.rotation;
        // This is -1 when no instance layer lists the id.
        inst->layerId = FindInstanceLayer(d.id);
        RoomList_InsertByDepth(&active, inst);
        Instance_MapInsert(inst);
        startingIds.push_back(d.id);
      }
    }
    if (tileDefs) {
      tiles.reserve(tileDefs->size());
      for (const package::TileDef& d : *tileDefs) tiles.push_back(TileFromDef(d));
    }
  } else if (!fromDefinitions && !ownsDefinitions) {
    // A sharing copy takes over the live tiles as they stand. A copy with its own definitions
    // leaves tiles empty, since they are made from tileDefs when the room is entered, and copying
    // them here as well would be of no use then.
    tiles = source->tiles;
  }

  // Live instances are copied whichever way the definitions were handled, in addition to starting
  // instances made above. Each blank instance is filled before it is inserted, because its depth
  // decides its place in the chain.
  for (CInstance* s = source->active.head; s; s = s->next) {
    auto* inst = new CInstance(0, 0, 0, 0, false);
    inst->CopyFrom(s, true);
    RoomList_InsertByDepth(&active, inst);
    Instance_MapInsert(inst);
  }
  for (CInstance* s = source->deactivatedList.head; s; s = s->next) {
    auto* inst = new CInstance(0, 0, 0, 0, false);
    inst->CopyFrom(s, false);
    RoomList_Append(&deactivatedList, inst);
    Instance_MapInsert(inst);
  }
}

// ---------------------------------------------------------------------------
// Instances

CInstance* CRoom::AddInstance(float x, float y, int32_t objectIndex) {
  // The counter is raised before use: with lastInstanceId at 100 the new instance gets 101. The id
  // is not added to startingIds, which holds only instances made from definitions.
  auto* inst = new CInstance(x, y, ++g_WorldGame.lastInstanceId, objectIndex, true);
  inst->CreatePhysicsBody();
  RoomList_InsertByDepth(&active, inst);
  Instance_MapInsert(inst);
  Layer_AddInstance(inst);
  return inst;
}

void CRoom::DeleteInstance(CInstance* instance) {
  Layer_RemoveInstance(instance);
  // The map may hold another instance under the same id, such as a copy in another room, so the
  // entry is removed only when it is this very instance. The other deletion methods make the same
  // test.
  if (Instance_Find(instance->id) == instance) Instance_MapRemove(instance);
  // The flag may already say otherwise while an activation change waits: the
  // list the instance stands in is the one it leaves.
  if (instance->roomList == &active || instance->roomList == &deactivatedList) {
    RoomList_Remove(instance->roomList, instance);
  }
  delete instance;
}

void CRoom::DeleteAllInstances() {
  while (active.head) {
    CInstance* i = active.head;
    Layer_RemoveInstance(i);
    if (Instance_Find(i->id) == i) Instance_MapRemove(i);
    RoomList_Remove(&active, i);
    delete i;
  }
}

void CRoom::DeleteAllDeactivated() {
  while (deactivatedList.head) {
    CInstance* i = deactivatedList.head;
    Layer_RemoveInstance(i);
    if (Instance_Find(i->id) == i) Instance_MapRemove(i);
    RoomList_Remove(&deactivatedList, i);
    delete i;
  }
}

void CRoom::RemoveDestroyed() {
  // Nothing was marked since the last sweep: no walk over the instances.
  if (!Instance_RemovalPending()) return;
  // Cleared before the walk, so that a removal noted while instances are being deleted is still
  // pending for the next sweep.
  Instance_ClearRemovalPending();
  for (CInstance* i = active.head; i;) {
    // The successor is read first because i may be deleted before the loop moves on.
    CInstance* next = i->next;
    if (i->pendingRemoval) {
      Layer_RemoveInstance(i);
      if (Instance_Find(i->id) == i) Instance_MapRemove(i);
      RoomList_Remove(&active, i);
      delete i;  // the destructor takes it out of the pending queues
    }
    i = next;
  }
}

// Changing the deactivated flag alone moves nothing; this brings the chains and the objects'
// instance lists into line with it. An instance moved by the first loop has its flag off, so the
// second loop leaves it where it is.
void CRoom::UpdateActivation() {
  for (CInstance* i = deactivatedList.head; i;) {
    CInstance* next = i->next;
    if (!i->deactivated) {
      RoomList_Remove(&deactivatedList, i);
      RoomList_InsertByDepth(&active, i);
      if (i->object) i->object->AddInstance(i);
      // Marked while deactivated: the next sweep takes it.
      if (i->pendingRemoval) Instance_NoteRemovalPending();
      i->NoteMotion();
    }
    i = next;
  }
  for (CInstance* i = active.head; i;) {
    CInstance* next = i->next;
    if (i->deactivated) {
      RoomList_Remove(&active, i);
      RoomList_Append(&deactivatedList, i);
      if (i->object) i->object->RemoveInstance(i);
    }
    i = next;
  }
}

// The first layer in list order that names the id wins; -1 means that none does.
int32_t CRoom::FindInstanceLayer(int32_t id) const {
  for (const RoomLayerDef& l : layerDefs) {
    if (l.type != 2) continue;
    for (const RoomLayerElementDef& e : l.elements) {
      if (e.kind == 2 && e.instanceId == id) return l.id;
    }
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Definitions

void CRoom::CreateDefinition() {
  FreeOwnDefinitions();
  m_ownInstanceDefs = new std::vector<RoomInstanceDef>();
  m_ownTileDefs = new std::vector<package::TileDef>();
  instanceDefs = m_ownInstanceDefs;
  tileDefs = m_ownTileDefs;
  hasDefinitions = true;
  speed = 30;
}

// Adds a definition, not a live instance: it appears when a room is next filled from these
// definitions. Fractions are dropped, so x 12.9 is stored as 12. A room that shares its table
// first takes a copy, which leaves the source room's table unchanged.
int32_t CRoom::DefinitionAddInstance(float x, float y, int32_t objectIndex) {
  if (!m_ownInstanceDefs) {
    m_ownInstanceDefs = instanceDefs ? new std::vector<RoomInstanceDef>(*instanceDefs)
                                     : new std::vector<RoomInstanceDef>();
    // Shared creation codes stay owned by the room they came from.
    instanceDefs = m_ownInstanceDefs;
  }
  RoomInstanceDef def;
  def.record.x = Num_TruncToInt32(x);
  def.record.y = Num_TruncToInt32(y);
  def.record.object = objectIndex;
  def.record.id = ++g_WorldGame.lastInstanceId;
  // No creation code: pointing it at the first entry of the code table would
  // run some other instance's code when the room starts.
  def.record.creationCode = -1;
  // Sharing rooms point at the vector object and not at its elements, so their pointers stay good
  // when it grows.
  m_ownInstanceDefs->push_back(def);
  hasDefinitions = true;
  return def.record.id;
}

int32_t CRoom::DefinitionAddTile(int32_t background, int32_t left, int32_t top, int32_t w, int32_t h, int32_t x,
                                 int32_t y, int32_t depth, float xscale, float yscale, uint32_t tileColour) {
  // A shared table is copied before the first change, as for instances. The colour is stored whole
  // and split into blend and alpha only in TileFromDef, so a colour with a zero top byte makes an
  // invisible tile.
  if (!m_ownTileDefs) {
    m_ownTileDefs = tileDefs ? new std::vector<package::TileDef>(*tileDefs) : new std::vector<package::TileDef>();
    tileDefs = m_ownTileDefs;
  }
  package::TileDef d;
  d.x = x;
  d.y = y;
  d.background = background;
  d.left = left;
  d.top = top;
  d.width = w;
  d.height = h;
  d.depth = depth;
  d.id = ++g_WorldGame.lastTileId;
  d.xScale = xscale;
  d.yScale = yscale;
  d.colour = tileColour;
  m_ownTileDefs->push_back(d);
  hasDefinitions = true;
  return d.id;
}

void CRoom::DefinitionClearTiles() {
  // The room gets an empty table of its own, because clearing a shared one would take the tiles
  // from the source room too.
  if (!m_ownTileDefs) m_ownTileDefs = new std::vector<package::TileDef>();
  m_ownTileDefs->clear();
  tileDefs = m_ownTileDefs;
}

// ---------------------------------------------------------------------------
// Tiles

int32_t CRoom::AddTile(const RoomTile& tile) {
  // Capacity grows by ten tiles at a time. The id in the given tile is ignored and a new one is
  // assigned, and the result is the tile's index, not its id.
  if (tiles.size() == tiles.capacity()) tiles.reserve(tiles.size() + 10);
  tiles.push_back(tile);
  tiles.back().id = ++g_WorldGame.lastTileId;
  lastTileIndex = static_cast<int32_t>(tiles.size()) - 1;
  return lastTileIndex;
}

void CRoom::DeleteTile(int32_t index) {
  if (index < 0 || index >= TileCount()) return;
  // Later tiles move down by one, so indexes held by callers no longer fit. lastTileIndex may be
  // off as well, which FindTileIndex allows for.
  tiles.erase(tiles.begin() + index);
  if (tiles.empty()) tiles.shrink_to_fit();
}

int32_t CRoom::FindTileIndex(int32_t id) {
  // The last hit is tried first, with its range and id checked again, because deleting or sorting
  // tiles can leave the remembered index past the end or on another tile.
  if (lastTileIndex >= 0 && lastTileIndex < TileCount() && tiles[lastTileIndex].id == id) return lastTileIndex;
  for (int32_t i = 0; i < TileCount(); ++i) {
    if (tiles[i].id == id) {
      lastTileIndex = i;
      return i;
    }
  }
  return -1;
}

void CRoom::HideTileLayer(float d) {
  for (RoomTile& t : tiles) {
    // A tile layer is simply the set of tiles with exactly this depth, compared as floats without
    // tolerance; the other tile layer methods match the same way.
    if (t.depth == d) t.visible = false;
  }
}

void CRoom::ShowTileLayer(float d) {
  for (RoomTile& t : tiles) {
    if (t.depth == d) t.visible = true;
  }
}

void CRoom::ShiftTileLayer(float d, float dx, float dy) {
  for (RoomTile& t : tiles) {
    if (t.depth == d) {
      t.x += dx;
      t.y += dy;
    }
  }
}

void CRoom::SetTileLayerDepth(float d, float newDepth) {
  for (RoomTile& t : tiles) {
    if (t.depth == d) t.depth = newDepth;
  }
}

void CRoom::DeleteTileLayer(float d) {
  std::erase_if(tiles, [d](const RoomTile& t) { return t.depth == d; });
  if (tiles.empty()) tiles.shrink_to_fit();
}

void CRoom::DeleteTileLayerAt(float d, float px, float py) {
  // Both the depth and the point must match, and every tile that does is removed, whereas
  // FindTileAt picks just one.
  std::erase_if(tiles, [=](const RoomTile& t) { return t.depth == d && TileContains(t, px, py); });
  if (tiles.empty()) tiles.shrink_to_fit();
}

// Among the tiles of this depth under the point, the one whose centre is nearest wins, by squared
// distance. At point (10, 10), a 16 by 16 tile at (0, 0) has centre (8, 8) and distance 8, and
// beats one at (8, 8) with distance 72. On a tie the earlier tile stays; -1 means none.
int32_t CRoom::FindTileAt(float d, float px, float py) const {
  int32_t best = -1;
  float bestDistance = std::numeric_limits<float>::max();
  for (int32_t i = 0; i < TileCount(); ++i) {
    const RoomTile& t = tiles[i];
    if (!TileContains(t, px, py) || t.depth != d) continue;
    // Each value is formed in double precision and rounded to a float once.
    const float cx = static_cast<float>(t.x + static_cast<double>(t.width) * t.xscale * 0.5);
    const float cy = static_cast<float>(t.y + static_cast<double>(t.height) * t.yscale * 0.5);
    const float dx = static_cast<float>(static_cast<double>(cx) - px);
    const float dy = static_cast<float>(static_cast<double>(cy) - py);
    const float dist = static_cast<float>(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    if (dist < bestDistance) {
      bestDistance = dist;
      best = i;
    }
  }
  return best;
}

void CRoom::SortTilesByDepth() {
  const size_t n = tiles.size();
  bool ordered = true;
  // An already sorted list, the cheap case, needs one pass and no moves.
  for (size_t i = 1; i < n && ordered; ++i) ordered = !(tiles[i].depth > tiles[i - 1].depth);
  if (ordered) return;
  // Insertion sort, deepest first: depths 10, 30, 20 become 30, 10, 20 and then 30, 20, 10. The
  // strict comparison keeps tiles of equal depth in their existing order.
  for (size_t i = 1; i < n; ++i) {
    RoomTile t = tiles[i];
    size_t j = i;
    while (j > 0 && t.depth > tiles[j - 1].depth) {
      tiles[j] = tiles[j - 1];
      --j;
    }
    tiles[j] = t;
  }
}

// ---------------------------------------------------------------------------
// The room list

void Room_ListReset(int32_t count) {
  Room_ListFree();
  g_WorldGame.rooms.assign(count > 0 ? static_cast<size_t>(count) : 0, nullptr);
}

// The list owns the room from here on, so a negative index deletes it at once. The previous room
// in the slot is deleted, so the same room must not be set there twice. Setting index 5 in a list
// of three grows it to six, with slots 3 and 4 null.
void Room_ListSet(int32_t index, CRoom* room) {
  if (index < 0) {
    delete room;
    return;
  }
  if (static_cast<size_t>(index) >= g_WorldGame.rooms.size()) g_WorldGame.rooms.resize(index + 1, nullptr);
  delete g_WorldGame.rooms[index];
  g_WorldGame.rooms[index] = room;
}

// Null can also come from a valid index whose slot was never filled.
CRoom* Room_Data(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= g_WorldGame.rooms.size()) return nullptr;
  return g_WorldGame.rooms[index];
}

int32_t Room_Count() { return static_cast<int32_t>(g_WorldGame.rooms.size()); }

void Room_ListFree() {
  for (CRoom*& r : g_WorldGame.rooms) {
    delete r;
    // Nulled at once, so that a Room_Data call made while later rooms are being deleted finds null
    // and not a freed room.
    r = nullptr;
  }
  g_WorldGame.rooms.clear();
  // Retired rooms go after the list, whose copies may still point at their creation codes.
  for (CRoom* r : g_WorldGame.retiredRooms) delete r;
  g_WorldGame.retiredRooms.clear();
}

int32_t Room_Duplicate(int32_t index) {
  const CRoom* source = Room_Data(index);
  if (!source) return -1;
  const int32_t at = Room_Count();
  auto* room = new CRoom();
  // Must be set before CopyFrom, which reads it to choose between copying and sharing the tables.
  room->ownsDefinitions = true;
  room->CopyFrom(source, false);
  // The name comes from the new index: with seven slots in the list, the copy becomes __newroom7
  // at index 7.
  room->name = "__newroom" + std::to_string(at);
  Room_ListSet(at, room);
  return at;
}

// A resource room never holds live instances: the copy takes the settings
// and its own copy of the definitions, and entering it later makes the
// starting instances once, from those definitions.
bool Room_Assign(int32_t target, int32_t source) {
  CRoom* old = Room_Data(target);
  const CRoom* from = Room_Data(source);
  if (!old || !from) return false;
  if (old == from) return true;
  auto* room = new CRoom();
  room->ownsDefinitions = true;
  room->CopyFrom(from, false);
  room->name = old->name;
  // The slot is written directly because Room_ListSet would delete the old room, whose tables and
  // codes other rooms may still use.
  g_WorldGame.retiredRooms.push_back(old);
  g_WorldGame.rooms[static_cast<size_t>(target)] = room;
  return true;
}

void Room_SetOrder(const std::vector<int32_t>& order) { g_WorldGame.roomOrder = order; }
const std::vector<int32_t>& Room_Order() { return g_WorldGame.roomOrder; }

void Room_ScrollBackgrounds() {
  if (!g_WorldGame.room) return;
  // Every slot moves one step per call, visible or not, and the position is not wrapped here.
  for (RoomBackground* b : g_WorldGame.room->backgrounds) {
    b->x += b->hspeed;
    b->y += b->vspeed;
  }
}
