// The world library's state by lifetime: what one game keeps (WorldGame:
// the room being run, the id counters, the event being run, the frame loop's
// counters, the rooms, objects, instances, layers, paths, timelines, scripts
// and grids; started afresh by World_ResetGame in world.cpp when a run ends)
// and what the process keeps across games (WorldProcess: the script objects'
// table and free records, scratch space, what the device told).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runner/core/code_link.h"
#include "runner/core/containers.h"
#include "runner/core/id_pool.h"
#include "runner/core/room_slots.h"
#include "runner/core/graphics_interface.h"
#include "runner/world/layers.h"
#include "runner/world/object.h"
#include "runner/world/object_base.h"
#include "runner/world/path.h"
#include "runner/world/timeline.h"

class CInstance;
class CRoom;
class CScript;

// ---- the modules' own records ----

// mp_potential_settings.
struct PotentialSettings {
  float maxRotation = 30;
  float rotationStep = 10;
  float ahead = 3;
  bool onSpot = true;
};

struct ScriptSlot {
  CScript* script = nullptr;
  CompiledScript fn = nullptr;
};

// A path-finding grid.
struct CGrid {
  int32_t left = 0, top = 0;
  int32_t cellWidth = 1, cellHeight = 1;
  int32_t hcells = 0, vcells = 0;
  // Column i, row j at i * vcells + j: 0 free, -1 blocked; during a search a
  // positive value is the distance from the start plus 1.
  std::vector<int32_t> cells;

  bool Inside(int32_t i, int32_t j) const { return i >= 0 && j >= 0 && i < hcells && j < vcells; }
  int32_t& At(int32_t i, int32_t j) { return cells[static_cast<size_t>(i) * vcells + j]; }
  // Room positions of cell edges and centres, in 64 bits: a grid near the
  // end of the 32-bit range reaches past it.
  int64_t CellX(int32_t i) const { return left + int64_t{i} * cellWidth; }
  int64_t CellY(int32_t j) const { return top + int64_t{j} * cellHeight; }
  int64_t CentreX(int32_t i) const { return CellX(i) + cellWidth / 2; }
  int64_t CentreY(int32_t j) const { return CellY(j) + cellHeight / 2; }
};

// The search's FIFO of cell indices, shared by every grid and kept between
// searches so that a search allocates nothing once it has grown.
class SearchQueue {
 public:
  void Clear() { m_head = m_tail = m_count = 0; }
  void Push(int32_t v) {
    if (m_ring.empty()) m_ring.resize(4096);
    if (m_count + 1 >= static_cast<int32_t>(m_ring.size())) Grow();
    m_ring[m_tail] = v;
    m_tail = (m_tail + 1) & Mask();
    ++m_count;
  }
  bool Pop(int32_t* v) {
    if (m_count == 0) return false;
    *v = m_ring[m_head];
    m_head = (m_head + 1) & Mask();
    --m_count;
    return true;
  }

 private:
  int32_t Mask() const { return static_cast<int32_t>(m_ring.size()) - 1; }
  void Grow() {
    std::vector<int32_t> bigger(m_ring.size() * 2);
    for (int32_t k = 0; k < m_count; ++k) bigger[k] = m_ring[(m_head + k) & Mask()];
    m_ring.swap(bigger);
    m_head = 0;
    m_tail = m_count;
  }
  std::vector<int32_t> m_ring;
  int32_t m_head = 0, m_tail = 0, m_count = 0;
};

// A pool of records that only grows, doubling its grow count each time it runs dry.
template <class T>
struct Pool {
  std::vector<T*> free;
  std::vector<T*> all;
  int32_t grow;
  explicit Pool(int32_t g) : grow(g) {}
  ~Pool() { Destroy(); }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  // Adds grow count new records; the grow count stays as it is.
  void Fill() {
    for (int32_t i = 0; i < grow; ++i) {
      T* t = new T();
      all.push_back(t);
      free.push_back(t);
    }
  }
  T* Get() {
    if (free.empty()) {
      Fill();
      grow *= 2;
    }
    T* t = free.back();
    free.pop_back();
    return t;
  }
  void Put(T* t) { free.push_back(t); }
  void Destroy() {
    for (T* t : all) delete t;
    all.clear();
    free.clear();
  }
};

// The room's layers and the pools of their records.
struct LayerState {
  LayerState() = default;
  LayerState(const LayerState&) = delete;
  LayerState& operator=(const LayerState&) = delete;
  ~LayerState();
  bool initialised = false;
  CLayer* head = nullptr;
  CLayer* tail = nullptr;
  int32_t count = 0;
  Pool<CLayer> layers{32};
  Pool<LayerElement> backgrounds{32};
  Pool<LayerElement> instances{256};
  Pool<LayerElement> tileBlocks{32};
  TileEntry* tiles = nullptr;
  int32_t tileCapacity = 0;
  int32_t tileUsed = 0;
  int32_t nextId = 0;
};

// The region of the last instance_(de)activate_region.
struct Region {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool inside = true;
};

// The table of script objects by id.
struct ObjectTableState {
  VXObjectBase** entries = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
  int32_t searchStart = 0;
};

// The frame loop's state for the running game.
struct FrameState {
  // Raised at the start of every dispatch pass; an instance remembers it
  // when created and is skipped by the passes that began before it existed.
  uint64_t stepCounter = 0;
  // Microseconds between the starts of the last two frames.
  int64_t deltaTime = 0;
  // Frames completed since the game started.
  int32_t frameCounter = 0;
  bool paused = false;
  // draw_enable_drawevent
  bool drawEventsEnabled = true;
  // window_get_visible: the mouse stage runs only while it is set.
  bool windowVisible = true;
  // freeze-when-inactive, from the options chunk.
  bool freezeWhenInactive = false;
};

// ---- by lifetime ----

struct WorldGame {
  WorldGame() = default;
  WorldGame(const WorldGame&) = delete;
  WorldGame& operator=(const WorldGame&) = delete;

  // The room being run and its index (-1 and null between games).
  CRoom* room = nullptr;
  int32_t roomIndex = -1;
  // The last ids handed out; the package gives their starting values.
  int32_t lastInstanceId = kFirstInstanceId - 1;
  int32_t lastTileId = 10000000;
  // The event being run (event_type, event_number, event_object; error texts).
  int32_t eventType = -1;
  int32_t eventSubtype = 0;
  int32_t eventObject = -1;
  // The package runs a room's creation code on the global object.
  bool objectModel = false;
  // The map of the current purchase event (iap_data).
  int32_t iapData = -1;
  FrameState frame;

  // rooms (room.cpp): the package's rooms, those Room_Assign replaced (live
  // rooms and other copies may still point at their creation code objects,
  // so they are freed with the list), and the room order.
  std::vector<CRoom*> rooms;
  std::vector<CRoom*> retiredRooms;
  std::vector<int32_t> roomOrder;
  // the rooms left with their state (game.cpp) and the instances carried
  // into the next room.
  std::vector<CRoom*> storedRooms;
  std::vector<CInstance*> carried;
  // objects and their event lists (object.cpp).
  std::vector<CObject*> objects;
  std::vector<int32_t> eventLists[kEventTypeCount][kEventSubtypeCount];
  // For drawing: the objects with a handler of each Draw subtype up to 77.
  std::vector<int32_t> drawHandlers[kDrawPost + 1];
  std::vector<CollisionPair> collisionPairs;
  int32_t eventNesting = 0;
  uint64_t listsVersion = 1;
  // instances (instance.cpp): the game's slot count and the slot layouts made
  // for it, the id map, and the stages' quick exits.
  int32_t slotCount = 0;
  std::unordered_map<int32_t, std::shared_ptr<SlotLayout>> slotLayouts;
  CHashMap<CInstance>* idMap = nullptr;
  bool removalPending = false;
  bool motionPossible = true;
  // the frame (frame.cpp): changes waiting for the end of a pass, the start
  // of the last frame and the mouse in the room.
  std::vector<CInstance*> objectChanges;
  std::vector<CInstance*> depthChanges;
  std::vector<CInstance*> activations;
  int64_t lastFrameStart = 0;
  float mouseX = 0, mouseY = 0;
  // game_save.cpp: the buffer read at the next frame start, the one
  // game_load made from a file, and the name game_load was last given (read
  // again when a load is asked for by the new-room code).
  int32_t queuedSave = -1;
  int32_t queuedFileBuffer = -1;
  std::string loadFileName;
  // the layers (layers.cpp), paths, timelines, scripts and path-finding
  // grids.
  LayerState layers;
  // A package's paths and timelines keep their indices (empty entries are
  // free ids); one made at run time takes the lowest free one.
  IdPool<CPath, id_pool::GrowBy<16>, id_pool::AtTheEnd> paths;
  IdPool<CTimeline, id_pool::GrowBy<16>, id_pool::AtTheEnd> timelines;
  // The codes of the moments being run (innermost last), and those of them
  // freed meanwhile, deleted when their last run ends.
  std::vector<CCode*> runningMoments;
  std::vector<CCode*> momentsFreedWhileRunning;
  std::vector<ScriptSlot> scripts;
  std::vector<std::unique_ptr<CGrid>> grids;
  PotentialSettings potential;
  // What the world knows of drawing's sprites and backgrounds (draw_services.cpp).
  std::vector<SpriteFacts> spriteFacts;
  std::vector<bool> spriteExists;
  std::vector<std::pair<int32_t, int32_t>> backgroundSizes;
  std::vector<bool> backgroundExists;
};

struct WorldProcess {
  // Script objects: their table and the free records kept for reuse
  // (object_base.cpp).
  ObjectTableState objectTable;
  VXObjectBase* freeObjects = nullptr;
  int32_t freeObjectCount = 0;
  // The script-object collector's generation, raised by one before each
  // tracing pass.
  uint32_t gcGeneration = 1;
  // The fields of the current room the built-in variables read (world_hooks.cpp).
  RoomFields roomFields;
  // display_aa: the multisample levels the device offers (instance_vars.cpp).
  int32_t displayAA = 0;
  // Bit 31 of every object's stored sprite word whose bits 28 to 30 are
  // clear, gathered over every package this process loaded (object.cpp); the
  // debug overlay's banner shows it.
  uint32_t objectMarker = 0;
  // Scratch space kept between calls: the path-finding search's queue and
  // the path read back (mp_grid.cpp), the activation region and the
  // instances gathered for it (game_group.cpp).
  SearchQueue gridSearch;
  std::vector<PathPoint> gridPoints;
  Region region;
  std::vector<CInstance*> gathered;
};

extern WorldGame g_WorldGame;
extern WorldProcess g_WorldProcess;
