// Room layers: each layer has an id and a depth and holds backgrounds,
// instances and tile blocks. The current room's layers are built at room
// start from the room's layer definitions and returned to pools at room end.
// Drawing and the event stages work from the room's own lists; the layers
// only mirror which instance belongs where.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/world/room.h"

class CInstance;

struct TileEntry {
  float x, y;
  int32_t background;
  int32_t sourceX, sourceY, width, height;
  float depth;
  int32_t id;
  float xscale, yscale;
  uint32_t blend;
  float alpha;
  uint8_t visible;
};

struct LayerElement {
  int32_t kind = 0;  // 1 background, 2 instance, 3 tile block
  LayerElement* next = nullptr;
  LayerElement* prev = nullptr;
  const RoomBackground* background = nullptr;
  int32_t instanceId = -1;
  CInstance* instance = nullptr;
  const std::vector<package::TileDef>* tiles = nullptr;
  int32_t tileCount = 0;
  int32_t firstTile = 0;  // index of the block's first entry in the tile storage
};

class CLayer : public VXObjectBase {
 public:
  CLayer() : VXObjectBase(0) {}
  ~CLayer() override;
  int32_t id = -1;
  int32_t depth = 0;
  LayerElement* head = nullptr;
  LayerElement* tail = nullptr;
  int32_t count = 0;
  CLayer* next = nullptr;
  CLayer* prev = nullptr;
  void Append(LayerElement* e);
  void Unlink(LayerElement* e);
};

void Layer_Init();
void Layer_BuildRoom(CRoom* room);
void Layer_FreeRoom();
void Layer_AddInstance(CInstance* instance);
void Layer_RemoveInstance(CInstance* instance);
void Layer_SetNextId(int32_t id);
int32_t Layer_NextId();
// Shutdown: frees the room list, the pools and the tile storage.
void Layer_Shutdown();

// The current room's layers in ascending depth.
CLayer* Layer_First();
int32_t Layer_Count();
CLayer* Layer_Find(int32_t id);
// Room for n consecutive tile entries; returns the index of the first.
int32_t TileStorage_Alloc(int32_t n);
TileEntry* TileStorage_Entry(int32_t index);
int32_t TileStorage_Capacity();
