// Rooms: the resource rooms read from the package, and the live room being
// played with its depth-ordered instances, tiles, backgrounds and views.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/core/room_slots.h"
#include "runner/package/package.h"
#include "runner/world/instance.h"

class CCode;

// Background and view slots of a room (RoomBackground and RoomView are the
// records the built-in variables read and write).
inline constexpr int kRoomSlotCount = kRoomBackgroundSlots;

struct RoomTile {
  float x = 0, y = 0;
  int32_t background = 0;
  int32_t left = 0, top = 0, width = 0, height = 0;
  float depth = 0;
  int32_t id = 0;
  float xscale = 1, yscale = 1;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1;
  bool visible = true;
};

// A starting instance: the package record with its creation code as a code object.
struct RoomInstanceDef {
  package::InstanceDef record;
  CCode* creationCode = nullptr;
};

struct RoomLayerElementDef {
  int32_t kind = 0;  // 1 background, 2 instance, 3 tiles
  RoomBackground background;
  int32_t instanceId = -1;
  std::vector<package::TileDef> tiles;
};
struct RoomLayerDef {
  int32_t id = 0, type = 0, depth = 0;
  std::vector<RoomLayerElementDef> elements;
};

class CRoom {
 public:
  CRoom();
  ~CRoom();
  CRoom(const CRoom&) = delete;
  CRoom& operator=(const CRoom&) = delete;

  // Defaults; deletes every instance and tile and the layer definitions.
  void Reset();
  void Clear();

  // A resource room from its package record.
  bool LoadFromRecord(const package::Room& record);
  // This room becomes a copy of source; with fromDefinitions it creates the
  // starting instances and tiles.
  void CopyFrom(const CRoom* source, bool fromDefinitions);

  // ---- instances ----
  CInstance* AddInstance(float x, float y, int32_t objectIndex);
  void DeleteInstance(CInstance* instance);
  void DeleteAllInstances();
  void DeleteAllDeactivated();
  void RemoveDestroyed();
  void UpdateActivation();
  int32_t FindInstanceLayer(int32_t id) const;

  // ---- definitions ----
  // A room made at run time gets definitions of its own: none yet, speed 30.
  void CreateDefinition();
  int32_t DefinitionAddInstance(float x, float y, int32_t objectIndex);
  int32_t DefinitionAddTile(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height, int32_t x,
                            int32_t y, int32_t depth, float xscale, float yscale, uint32_t colour);
  void DefinitionClearTiles();

  // ---- tiles ----
  int32_t AddTile(const RoomTile& tile);
  void DeleteTile(int32_t index);
  int32_t FindTileIndex(int32_t id);
  void HideTileLayer(float depth);
  void ShowTileLayer(float depth);
  void ShiftTileLayer(float depth, float dx, float dy);
  void SetTileLayerDepth(float depth, float newDepth);
  void DeleteTileLayer(float depth);
  void DeleteTileLayerAt(float depth, float x, float y);
  int32_t FindTileAt(float depth, float x, float y) const;
  void SortTilesByDepth();
  int32_t TileCount() const { return static_cast<int32_t>(tiles.size()); }

  // The caption, a memory-manager text (null for none) that room_caption
  // reads and replaces in place.
  const char* Caption() const { return caption ? caption : ""; }
  void SetCaption(const char* text);

  std::string name;
  char* caption = nullptr;
  int32_t speed = 30;
  int32_t width = 640, height = 480;
  bool persistent = false;
  uint32_t colour = 0xC0C0C0;
  bool showColour = true;
  RoomBackground* backgrounds[kRoomSlotCount];  // made once with the room, never null
  bool viewsEnabled = false;
  bool clearViewBackground = false;
  bool clearDisplayBuffer = true;
  RoomView* views[kRoomSlotCount];  // made once with the room, never null
  CCode* creationCode = nullptr;    // shared with copies; owned by the resource room
  bool ownsCreationCode = false;
  // The creation code's source text: empty for code compiled into the game.
  // room_set_code replaces it; the code that runs stays the compiled one.
  std::string creationCodeText;
  bool physics = false;
  int32_t gravityX = 0, gravityY = 0;
  float pixelsToMetres = 0.1f;

  InstanceChain active;
  InstanceChain deactivatedList;
  std::vector<int32_t> startingIds;

  std::vector<RoomTile> tiles;
  int32_t lastTileIndex = -1;

  // Starting instances and tiles (resource rooms, and rooms that share them).
  const std::vector<RoomInstanceDef>* instanceDefs = nullptr;
  const std::vector<package::TileDef>* tileDefs = nullptr;
  bool hasDefinitions = false;
  std::vector<RoomLayerDef> layerDefs;
  // Set before CopyFrom: the copy takes tables of its own instead of sharing
  // the source's, and frees them with itself (room_duplicate, room_assign).
  bool ownsDefinitions = false;

 private:
  void FreeOwnDefinitions();
  void CopyDefinitions(const CRoom& source);
  // Owned copies (resource rooms and rooms given their own definitions).
  std::vector<RoomInstanceDef>* m_ownInstanceDefs = nullptr;
  std::vector<package::TileDef>* m_ownTileDefs = nullptr;
  bool m_ownsCodes = false;  // the creation codes of the instance definitions
};

// ---- the room list (resources) and the current room ----
void Room_ListReset(int32_t count);
void Room_ListSet(int32_t index, CRoom* room);  // takes ownership
CRoom* Room_Data(int32_t index);
int32_t Room_Count();
void Room_ListFree();
// A new room at the end of the list with its own copy of the room's settings
// and starting instances and tiles; its index, -1 when no room has `index`.
int32_t Room_Duplicate(int32_t index);
// The target becomes a copy of the source's settings and starting instances
// and tiles (it keeps its name). False when either index names no room.
bool Room_Assign(int32_t target, int32_t source);
// The room order of the package; the game starts in its first room.
void Room_SetOrder(const std::vector<int32_t>& order);
const std::vector<int32_t>& Room_Order();

// Moves each background of the current room by its speed.
void Room_ScrollBackgrounds();
