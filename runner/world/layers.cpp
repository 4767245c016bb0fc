/*
 * Keeps the current room's layers as one doubly linked list sorted by depth; the list, the pools
 * and the tile array all live in g_WorldGame.layers. Layer_BuildRoom takes layers and elements
 * from the pools, fills them from the room's definitions and then places the instances left over,
 * and Layer_FreeRoom hands layers and elements back. In between, Layer_AddInstance and
 * Layer_RemoveInstance handle single instances, using inLayer and layerId to tell where one is
 * listed. Layer_Init runs before both building and tile allocation, and does its work only the
 * first time.
 */
#include "runner/world/layers.h"

#include <cstring>

#include "runner/core/memory.h"
#include "runner/world/instance.h"
#include "runner/world/world_lifetime.h"

LayerState::~LayerState() {
  if (tiles) KW_FREE(tiles);
}

namespace {

// Elements go back to their pool with old links and pointers still in them, so each is wiped here
// before use. The kind must be right, since ReturnElement picks the pool by it.
void ResetElement(LayerElement* e, int32_t kind) {
  *e = LayerElement{};
  e->kind = kind;
}

// Unlink the element first, or its layer would still chain to something the pool can hand out
// again.
void ReturnElement(LayerElement* e) {
  switch (e->kind) {
    case 1: g_WorldGame.layers.backgrounds.Put(e); break;
    case 2: g_WorldGame.layers.instances.Put(e); break;
    default: g_WorldGame.layers.tileBlocks.Put(e); break;
  }
}

// Stops at the first layer strictly deeper than the new one, so equal depths keep their insertion
// order: in 0, 10, 20 a new 10 goes between the old 10 and the 20. With none deeper, the layer
// becomes the tail.
void InsertByDepth(CLayer* layer) {
  CLayer* before = g_WorldGame.layers.head;
  while (before && !(before->depth > layer->depth)) before = before->next;
  if (before) {
    layer->next = before;
    layer->prev = before->prev;
    if (before->prev) {
      before->prev->next = layer;
    } else {
      g_WorldGame.layers.head = layer;
    }
    before->prev = layer;
  } else {
    layer->next = nullptr;
    layer->prev = g_WorldGame.layers.tail;
    if (g_WorldGame.layers.tail) {
      g_WorldGame.layers.tail->next = layer;
    } else {
      g_WorldGame.layers.head = layer;
    }
    g_WorldGame.layers.tail = layer;
  }
  ++g_WorldGame.layers.count;
}

void UnlinkLayer(CLayer* layer) {
  if (layer->prev) {
    layer->prev->next = layer->next;
  } else {
    g_WorldGame.layers.head = layer->next;
  }
  if (layer->next) {
    layer->next->prev = layer->prev;
  } else {
    g_WorldGame.layers.tail = layer->prev;
  }
  layer->next = layer->prev = nullptr;
  --g_WorldGame.layers.count;
}

// The element keeps both the pointer and the id: FindInstanceElement matches by pointer, while
// Layer_FreeRoom looks the instance up by id.
void AddInstanceElement(CLayer* layer, CInstance* inst) {
  LayerElement* e = g_WorldGame.layers.instances.Get();
  ResetElement(e, 2);
  e->instance = inst;
  e->instanceId = inst->id;
  inst->layerId = layer->id;
  inst->inLayer = 1;
  layer->Append(e);
}

LayerElement* FindInstanceElement(CLayer* layer, const CInstance* inst) {
  for (LayerElement* e = layer->head; e; e = e->next) {
    if (e->kind == 2 && e->instance == inst) return e;
  }
  return nullptr;
}

void AddInstanceById(CLayer* layer, int32_t id) {
  CInstance* inst = Instance_Find(id);
  if (!inst) return;
  // An instance already listed in another layer is moved: its old element is returned before a new
  // one is made.
  if (inst->inLayer && inst->layerId != -1) {
    if (CLayer* old = Layer_Find(inst->layerId)) {
      if (LayerElement* e = FindInstanceElement(old, inst)) {
        old->Unlink(e);
        ReturnElement(e);
      }
    }
    inst->inLayer = 0;
  }
  AddInstanceElement(layer, inst);
}

void AddTiles(CLayer* layer, const std::vector<package::TileDef>& list) {
  const int32_t n = static_cast<int32_t>(list.size());
  LayerElement* e = g_WorldGame.layers.tileBlocks.Get();
  ResetElement(e, 3);
  // Borrowed from the room's definition, which must outlive this element.
  e->tiles = &list;
  e->tileCount = n;
  // This call may move the tile array, so the block keeps an index and the loop below reads the
  // array pointer afresh.
  e->firstTile = TileStorage_Alloc(n);
  for (int32_t i = 0; i < n; ++i) {
    const package::TileDef& d = list[i];
    TileEntry& t = g_WorldGame.layers.tiles[e->firstTile + i];
    // The packed colour is split: the low 24 bits become the blend and the top byte the alpha.
    // 0x80FF0000 gives blend 0xFF0000 and alpha 128/255, about 0.5.
    t = TileEntry{static_cast<float>(d.x),
                  static_cast<float>(d.y),
                  d.background,
                  d.left,
                  d.top,
                  d.width,
                  d.height,
                  static_cast<float>(d.depth),
                  d.id,
                  d.xScale,
                  d.yScale,
                  d.colour & 0xFFFFFF,
                  static_cast<float>(d.colour >> 24) / 255.0f,
                  1};
  }
  layer->Append(e);
}

}  // namespace

CLayer::~CLayer() = default;  // the elements belong to their pools

void CLayer::Append(LayerElement* e) {
  e->next = nullptr;
  e->prev = tail;
  if (tail) {
    tail->next = e;
  } else {
    head = e;
  }
  tail = e;
  ++count;
}

// The element must be in this layer, because at either end it is this layer's head or tail that
// gets rewritten.
void CLayer::Unlink(LayerElement* e) {
  if (e->prev) {
    e->prev->next = e->next;
  } else {
    head = e->next;
  }
  if (e->next) {
    e->next->prev = e->prev;
  } else {
    tail = e->prev;
  }
  e->next = e->prev = nullptr;
  --count;
}

void Layer_Init() {
  if (g_WorldGame.layers.initialised) return;
  g_WorldGame.layers.initialised = true;
  // The pools start with their first grow counts, which double only once a
  // pool runs dry.
  for (auto* pool : {&g_WorldGame.layers.backgrounds, &g_WorldGame.layers.instances, &g_WorldGame.layers.tileBlocks})
    pool->Fill();
  g_WorldGame.layers.layers.Fill();
  g_WorldGame.layers.tileCapacity = 1024;
  g_WorldGame.layers.tiles = static_cast<TileEntry*>(KW_ALLOC(g_WorldGame.layers.tileCapacity * sizeof(TileEntry)));
  g_WorldGame.layers.tileUsed = 0;
}

int32_t TileStorage_Alloc(int32_t n) {
  // Also guarantees a capacity above zero, without which the doubling below would never end. With
  // 1000 of 1024 entries used, a request for 100 needs 1100 and grows the array to 2048.
  Layer_Init();
  if (n < 0) n = 0;
  if (g_WorldGame.layers.tileUsed + n > g_WorldGame.layers.tileCapacity) {
    int32_t capacity = g_WorldGame.layers.tileCapacity;
    while (g_WorldGame.layers.tileUsed + n > capacity) capacity *= 2;
    auto* grown = static_cast<TileEntry*>(KW_ALLOC(capacity * sizeof(TileEntry)));
    std::memcpy(grown, g_WorldGame.layers.tiles, g_WorldGame.layers.tileUsed * sizeof(TileEntry));
    KW_FREE(g_WorldGame.layers.tiles);
    g_WorldGame.layers.tiles = grown;
    g_WorldGame.layers.tileCapacity = capacity;
    // Blocks address their entries by index, so they follow the move as they are.
  }
  int32_t first = g_WorldGame.layers.tileUsed;
  g_WorldGame.layers.tileUsed += n;
  return first;
}

// The pointer holds only until the next TileStorage_Alloc, which may move the array; keep the
// index for longer use.
TileEntry* TileStorage_Entry(int32_t index) {
  return index >= 0 && index < g_WorldGame.layers.tileUsed ? &g_WorldGame.layers.tiles[index] : nullptr;
}
int32_t TileStorage_Capacity() { return g_WorldGame.layers.tileCapacity; }

void Layer_BuildRoom(CRoom* room) {
  Layer_Init();
  for (const RoomLayerDef& def : room->layerDefs) {
    // A definition without elements gets no layer, so Layer_Find does not know its id.
    if (def.elements.empty()) continue;
    CLayer* layer = g_WorldGame.layers.layers.Get();
    layer->id = def.id;
    layer->depth = def.depth;
    layer->head = layer->tail = nullptr;
    layer->count = 0;
    for (const RoomLayerElementDef& e : def.elements) {
      if (e.kind == 1) {
        LayerElement* el = g_WorldGame.layers.backgrounds.Get();
        ResetElement(el, 1);
        el->background = &e.background;
        layer->Append(el);
      } else if (e.kind == 2) {
        AddInstanceById(layer, e.instanceId);
      } else if (e.kind == 3) {
        AddTiles(layer, e.tiles);
      }
    }
    InsertByDepth(layer);
  }
  std::vector<CInstance*> all;
  for (const auto& node : InstanceIdMap()) all.push_back(node.value);
  // Picks up the instances that no definition named; those already listed are skipped.
  for (CInstance* inst : all) Layer_AddInstance(inst);
}

void Layer_FreeRoom() {
  while (CLayer* layer = g_WorldGame.layers.head) {
    while (LayerElement* e = layer->head) {
      layer->Unlink(e);
      if (e->kind == 2) {
        // An id that no longer finds an instance is passed over. The instance's layerId stays as
        // it was.
        if (CInstance* inst = Instance_Find(e->instanceId)) inst->inLayer = 0;
      }
      ReturnElement(e);
    }
    UnlinkLayer(layer);
    layer->id = -1;
    layer->depth = 0;
    g_WorldGame.layers.layers.Put(layer);
  }
  // Every tile block went back to its pool, so the storage is free again;
  // keeping the old count would grow it with every room visited.
  g_WorldGame.layers.tileUsed = 0;
}

void Layer_AddInstance(CInstance* inst) {
  if (!inst || inst->inLayer) return;
  // An instance with no layer yet goes to the head, the layer of lowest depth. If its id names no
  // current layer, it stays unlisted.
  if (inst->layerId == -1 && g_WorldGame.layers.head) inst->layerId = g_WorldGame.layers.head->id;
  if (CLayer* layer = Layer_Find(inst->layerId)) AddInstanceElement(layer, inst);
}

void Layer_RemoveInstance(CInstance* inst) {
  if (!inst || !inst->inLayer) return;
  CLayer* layer = Layer_Find(inst->layerId);
  // The layer is gone, so there is no element to return and only the mark is cleared.
  if (!layer) {
    inst->inLayer = 0;
    return;
  }
  if (LayerElement* e = FindInstanceElement(layer, inst)) {
    layer->Unlink(e);
    ReturnElement(e);
    inst->inLayer = 0;
  }
}

void Layer_SetNextId(int32_t id) { g_WorldGame.layers.nextId = id; }
int32_t Layer_NextId() { return g_WorldGame.layers.nextId; }

CLayer* Layer_First() { return g_WorldGame.layers.head; }
int32_t Layer_Count() { return g_WorldGame.layers.count; }

CLayer* Layer_Find(int32_t id) {
  for (CLayer* l = g_WorldGame.layers.head; l; l = l->next) {
    if (l->id == id) return l;
  }
  return nullptr;
}

void Layer_Shutdown() {
  // Must come first, so that the elements are back in their pools before the pools are destroyed.
  Layer_FreeRoom();
  g_WorldGame.layers.layers.Destroy();
  g_WorldGame.layers.backgrounds.Destroy();
  g_WorldGame.layers.instances.Destroy();
  g_WorldGame.layers.tileBlocks.Destroy();
  if (g_WorldGame.layers.tiles) KW_FREE(g_WorldGame.layers.tiles);
  g_WorldGame.layers.tiles = nullptr;
  g_WorldGame.layers.tileCapacity = g_WorldGame.layers.tileUsed = 0;
  // Lets a later Layer_Init set everything up again, with the grow counts below back at their
  // starting sizes.
  g_WorldGame.layers.initialised = false;
  g_WorldGame.layers.layers.grow = 32;
  g_WorldGame.layers.backgrounds.grow = 32;
  g_WorldGame.layers.instances.grow = 256;
  g_WorldGame.layers.tileBlocks.grow = 32;
}
