// Object base storage, instances and their lists, tiles and layers.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/variables.h"
#include "runner/data/buffer.h"
#include "runner/world/frame.h"
#include "runner/world/game_save.h"
#include "runner/world/layers.h"
#include "runner/world/world_lifetime.h"
#include "tests/support/capture_console.h"
#include "world_fixture.h"

using namespace wt;

namespace {

class Storage : public WorldTest {};

TEST_F(Storage, ObjectTableReusesTheLastFreedIndexAndGrowsByHalf) {
  ObjectTable_Free();
  std::vector<VXObjectBase*> objects;
  for (int i = 0; i < 128; ++i) objects.push_back(VXObjectBase::Allocate(0));
  EXPECT_EQ(ObjectTable_Capacity(), 128);
  VXObjectBase::Free(objects[5]);
  VXObjectBase::Free(objects[2]);
  objects[2] = VXObjectBase::Allocate(0);
  EXPECT_EQ(objects[2]->tableIndex, 2);
  objects[5] = VXObjectBase::Allocate(3);
  EXPECT_EQ(objects[5]->tableIndex, 5);
  EXPECT_EQ(objects[5]->slotCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(objects[5]->slots[i].Kind(), KIND_UNSET) << "reused objects get fresh slots";
  objects.push_back(VXObjectBase::Allocate(0));
  EXPECT_EQ(ObjectTable_Capacity(), 192);
  for (VXObjectBase* o : objects) VXObjectBase::Free(o);
  EXPECT_EQ(ObjectTable_Count(), 0);
  VXObjectBase::FreePool();
  ObjectTable_Free();
}

TEST_F(Storage, NewObjectValueHasAnUnsetSlotPerInstanceVariable) {
  ASSERT_EQ(Variable_Instance_Count(), 4);  // the test game's instance slots
  RValue v = MakeUndefined();
  RValue_NewObject(&v);
  ASSERT_EQ(v.Kind(), KIND_OBJECT);
  EXPECT_EQ(v.flags, 0u);
  ASSERT_NE(v.obj, nullptr);
  ASSERT_EQ(v.obj->slotCount, 4);
  for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(v.obj->slots[s].Kind(), KIND_UNSET);
  EXPECT_EQ(ObjectTable_Get(v.obj->tableIndex), v.obj);
  VXObjectBase::Free(v.obj);
  VXObjectBase::FreePool();
}

TEST_F(Storage, PropertiesGoToNamedEntriesUnlessTheObjectIsClosed) {
  VXObjectBase* o = VXObjectBase::Allocate(0);
  EXPECT_TRUE(VXObjectBase::AddReal(o, "score", 5, 0));
  EXPECT_EQ(VXObjectBase::FindSlot(o, "score")->real, 5);
  EXPECT_TRUE(VXObjectBase::AddString(o, "who", "snow", 0));
  EXPECT_EQ(VXObjectBase::FindSlot(o, "who")->Kind(), KIND_STRING);
  // A compiled instance-variable name writes its fixed slot, not a named entry.
  Code_Variable_AllocNames(0, 3);
  Code_Variable_SetVariName("t_fixed_slot", kVariKindInstance, 2);
  VXObjectBase* slotted = VXObjectBase::Allocate(3);
  EXPECT_TRUE(VXObjectBase::AddReal(slotted, "t_fixed_slot", 7, 0));
  EXPECT_EQ(slotted->slots[2].real, 7);
  EXPECT_EQ(slotted->NamedVarsIfAny() ? slotted->NamedVarsIfAny()->FindByName("t_fixed_slot") : nullptr, nullptr);
  VXObjectBase::Free(slotted);
  Code_Variable_FreeNames();
  EXPECT_TRUE(VXObjectBase::AddInt(o, "[[Extensible]]", 0, 0));
  EXPECT_FALSE(VXObjectBase::AddReal(o, "more", 1, 0));
  EXPECT_EQ(o->NamedVars()->FindByName("more"), nullptr);
  VXObjectBase::Free(o);
  VXObjectBase::FreePool();
}

TEST_F(Storage, ExtensibilityIsReadAlongThePrototypes) {
  VXObjectBase* proto = VXObjectBase::Allocate(0);
  VXObjectBase* child = VXObjectBase::Allocate(0);
  VXObjectBase* open = VXObjectBase::Allocate(0);
  EXPECT_TRUE(VXObjectBase::AddObject(child, "[[Prototype]]", proto, 0));
  EXPECT_TRUE(VXObjectBase::AddObject(open, "[[Prototype]]", proto, 0));
  EXPECT_TRUE(VXObjectBase::AddBool(open, "[[Extensible]]", true, 0));
  EXPECT_TRUE(VXObjectBase::AddBool(proto, "[[Extensible]]", false, 0));
  // Without one of its own, the child reads its prototype's.
  EXPECT_FALSE(VXObjectBase::AddReal(child, "x", 1, 0));
  EXPECT_EQ(child->NamedVars()->FindByName("x"), nullptr);
  // Its own property comes before the prototype's.
  EXPECT_TRUE(VXObjectBase::AddReal(open, "x", 1, 0));
  // One that reads as undefined leaves it open.
  proto->NamedVars()->FindByName("[[Extensible]]")->value = MakeUndefined();
  EXPECT_TRUE(VXObjectBase::IsExtensible(child));
  for (VXObjectBase* o : {proto, child, open}) VXObjectBase::Free(o);
  VXObjectBase::FreePool();
}

TEST_F(Storage, SavedSlotsBeyondTheGamesSlotsAreNotWrittenPastTheArray) {
  Obj(0, "thing");
  CInstance inst(0, 0, 100001, 0, false);
  ASSERT_EQ(inst.GameSlotCount(), 4);
  std::vector<RValue> saved;
  for (int i = 0; i < 9; ++i) saved.push_back(MakeReal(i + 1));
  CaptureConsole console;
  tagIConsole* const kept = g_Console.debug;
  g_Console.debug = &console;
  inst.RestoreSlots(saved.data(), static_cast<int32_t>(saved.size()));
  g_Console.debug = kept;
  EXPECT_EQ(console.lines, (std::vector<std::string>{"WARNING! game_load variable mismatch - unpredictable results!"}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ((*inst.WriteSlot(i)).real, i + 1);
  saved.resize(2);
  inst.RestoreSlots(saved.data(), 2);  // fewer: the rest keep their values
  EXPECT_EQ((*inst.WriteSlot(3)).real, 4);
}

TEST_F(Storage, InsertByDepthGoesAfterEqualDepths) {
  Obj(0, "d0", -1, 0);
  Obj(1, "d10", -1, 10);
  Obj(2, "d20", -1, 20);
  Room(0, {{0, 100001}, {1, 100002}, {1, 100003}, {2, 100004}});
  Order({0});
  StartGame();
  CInstance* n = g_WorldGame.room->AddInstance(0, 0, 1);
  EXPECT_EQ(ActiveIds(), (std::vector<int>{100001, 100002, 100003, n->id, 100004}));
  EXPECT_GT(n->id, 100500) << "new ids continue above the package's last id";
}

// The id map holds whatever id an instance carries, but a negative number is
// a selector and finds nothing, whatever the map holds under it.
TEST_F(Storage, InstanceFindOfANegativeIdFindsNothing) {
  Obj(0, "plain");
  CInstance odd(0, 0, -5, 0, false);
  Instance_MapInsert(&odd);
  EXPECT_EQ(Instance_Find(-5), nullptr);
  CInstance plain(0, 0, 100007, 0, false);
  Instance_MapInsert(&plain);
  EXPECT_EQ(Instance_Find(100007), &plain);
  Instance_MapRemove(&plain);
  Instance_MapRemove(&odd);
}

// The chain's order array, once made, follows every insertion and removal
// without being made again, and insertion by depth places each instance as
// the walk from the head does (before the first deeper one, else at the
// tail), also once a depth that is not a number or an appended member has
// left the chain unsorted.
TEST_F(Storage, RoomChainOrderFollowsInsertionsAndRemovals) {
  Obj(0, "thing");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<std::unique_ptr<CInstance>> made;
  InstanceChain chain;
  std::vector<CInstance*> expected;  // the plain rule, on a vector
  auto insert = [&](float depth) {
    made.push_back(std::make_unique<CInstance>(0, 0, 100001 + static_cast<int32_t>(made.size()), 0, false));
    CInstance* i = made.back().get();
    i->depth = depth;
    RoomList_InsertByDepth(&chain, i);
    // Before the first deeper one from the head; at the tail when none is.
    auto at = expected.begin();
    while (at != expected.end() && !((*at)->sortedDepth > depth)) ++at;
    expected.insert(at, i);
    return i;
  };
  auto remove = [&](CInstance* i) {
    RoomList_Remove(&chain, i);
    expected.erase(std::find(expected.begin(), expected.end(), i));
  };
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(chain.orderVersion, chain.version) << "the array was kept up to date";
    std::vector<CInstance*> linked;
    for (CInstance* i = chain.head; i; i = i->next) linked.push_back(i);
    EXPECT_EQ(linked, expected);
    EXPECT_EQ(RoomList_Order(&chain), expected);
    EXPECT_EQ(chain.count, static_cast<int32_t>(expected.size()));
  };
  RoomList_Order(&chain);
  for (float d : {5.f, 5.f, -3.f, 10.f, 5.f, 0.f, -3.f, 12.f}) insert(d);
  check("sorted insertions");
  remove(expected[3]);
  remove(expected.front());
  remove(expected.back());
  check("removals from the middle and both ends");
  insert(nan);
  insert(1.f);
  insert(-10.f);
  CInstance* deep = insert(20.f);
  check("after a depth that is not a number");
  remove(deep);
  made.push_back(std::make_unique<CInstance>(0, 0, 100900, 0, false));
  RoomList_Append(&chain, made.back().get());
  expected.push_back(made.back().get());
  insert(2.f);
  check("after an appended member");
  while (!expected.empty()) remove(expected.front());
  for (float d : {3.f, 1.f, 2.f}) insert(d);
  check("sorted again once emptied");
}

// A depth that is not a number is deeper than nothing: an instance of depth
// NaN stays where it was put, and later instances find their place from the
// head past it, whether or not the chain's order array is up to date.
TEST_F(Storage, InsertByDepthWalksFromTheHeadPastADepthThatIsNotANumber) {
  Obj(0, "thing");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<float> depths;  // inserted in this order
    std::vector<int> order;     // positions in `depths`, head first
  } cases[] = {
      {"a shallower newcomer goes before the first deeper one", {0, 10, nan, 5}, {0, 3, 1, 2}},
      {"a deeper newcomer goes at the tail", {0, 10, nan, 20}, {0, 1, 2, 3}},
      {"with none deeper, past the NaN to the tail", {0, 10, nan, 10, 0}, {0, 4, 1, 2, 3}},
      {"a depth that is not a number at the head is passed over", {nan, 5, -5}, {0, 2, 1}},
      {"the newcomer itself not a number goes at the tail", {5, nan, 1, nan}, {2, 0, 1, 3}},
  };
  for (const Case& c : cases) {
    for (bool withOrder : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (withOrder ? ", order array kept" : ""));
      std::vector<std::unique_ptr<CInstance>> made;
      InstanceChain chain;
      if (withOrder) RoomList_Order(&chain);
      for (float depth : c.depths) {
        made.push_back(std::make_unique<CInstance>(0, 0, 100001 + static_cast<int32_t>(made.size()), 0, false));
        made.back()->depth = depth;
        RoomList_InsertByDepth(&chain, made.back().get());
      }
      std::vector<int> linked;
      for (CInstance* i = chain.head; i; i = i->next) linked.push_back(i->id - 100001);
      EXPECT_EQ(linked, c.order);
      std::vector<int> ordered;
      for (CInstance* i : RoomList_Order(&chain)) ordered.push_back(i->id - 100001);
      EXPECT_EQ(ordered, c.order);
      while (chain.head) RoomList_Remove(&chain, chain.head);
    }
  }
}

TEST_F(Storage, ObjectChangeMovesListsAfterTheStage) {
  Obj(0, "a");
  Obj(1, "b", -1, 5);
  Room(0, {{0, 100001}});
  Order({0});
  StartGame();
  CInstance* i = Instance_Find(100001);
  i->ChangeObject(1);
  EXPECT_EQ(i->object_index, 1);
  EXPECT_EQ(Object_Find(0)->ownInstances.count, 1) << "lists move with the deferred changes";
  UpdateActiveLists();
  EXPECT_EQ(Object_Find(0)->ownInstances.count, 0);
  EXPECT_EQ(Object_Find(1)->ownInstances.count, 1);
  EXPECT_EQ(i->sortedDepth, 5);
}

TEST_F(Storage, DeactivationMovesBetweenTheRoomLists) {
  Obj(0, "a");
  On(0, kEventStep, kStepNormal);
  Room(0, {{0, 100001}, {0, 100002}});
  Order({0});
  StartGame();
  CInstance* i = Instance_Find(100001);
  i->deactivated = 1;
  Pending_QueueActivation(i);
  UpdateActiveLists();
  EXPECT_EQ(ActiveIds(), (std::vector<int>{100002}));
  EXPECT_EQ(g_WorldGame.room->deactivatedList.count, 1);
  EXPECT_EQ(Instance_Find(100001), i) << "still in the id map";
  DoAStep();
  EXPECT_EQ(Text(Log()), Text({{kEventStep, 0, 0, 100002}}));
  i->deactivated = 0;
  Pending_QueueActivation(i);
  UpdateActiveLists();
  EXPECT_EQ(ActiveIds(), (std::vector<int>{100002, 100001}));
}

TEST_F(Storage, TileLayerFindPicksTheNearestCentreAndExcludesFarEdges) {
  CRoom room;
  auto tile = [](float x, float y, int w, int h, float depth, float xs = 1) {
    RoomTile t;
    t.x = x;
    t.y = y;
    t.width = w;
    t.height = h;
    t.depth = depth;
    t.xscale = xs;
    return t;
  };
  room.AddTile(tile(0, 0, 32, 32, 100));
  room.AddTile(tile(8, 8, 32, 32, 100));
  room.AddTile(tile(0, 0, 32, 32, 50));
  room.AddTile(tile(0, 0, 32, 32, 100, -1));
  EXPECT_EQ(room.FindTileAt(100, 30, 30), 1);
  EXPECT_EQ(room.FindTileAt(100, 2, 2), 0);
  EXPECT_EQ(room.FindTileAt(100, 40, 10), -1) << "the right edge is outside";
  EXPECT_EQ(room.FindTileAt(100, 8, 8), 0) << "equal distances: the earlier tile";
  room.DeleteTileLayerAt(100, 1, 1);
  EXPECT_EQ(room.TileCount(), 3) << "only tile 0 contains (1, 1); the mirrored one has no area";
  int id = room.tiles[0].id;
  EXPECT_EQ(room.FindTileIndex(id), 0);
  room.DeleteTileLayer(100);
  EXPECT_EQ(room.TileCount(), 1);
  room.DeleteTile(0);
  EXPECT_EQ(room.tiles.capacity(), 0u) << "the emptied array is freed";
  room.AddTile(tile(0, 0, 32, 32, 100));
  EXPECT_EQ(room.tiles.capacity(), 10u) << "the array grows by ten entries at a time";
  for (int i = 0; i < 10; ++i) room.AddTile(tile(0, 0, 32, 32, 100));
  EXPECT_EQ(room.tiles.capacity(), 20u) << "full at ten tiles: room for ten more";
}

TEST_F(Storage, TilesSortDeepestFirstKeepingEqualDepthsInOrder) {
  CRoom room;
  for (float d : {10.f, 30.f, 20.f, 10.f}) {
    RoomTile t;
    t.depth = d;
    room.AddTile(t);
  }
  const int firstTen = room.tiles[0].id, secondTen = room.tiles[3].id;
  room.SortTilesByDepth();
  std::vector<float> depths;
  for (const RoomTile& t : room.tiles) depths.push_back(t.depth);
  EXPECT_EQ(depths, (std::vector<float>{30, 20, 10, 10}));
  EXPECT_EQ(room.tiles[2].id, firstTen);
  EXPECT_EQ(room.tiles[3].id, secondTen);
}

TEST_F(Storage, LayersOrderByDepthAndTakeInstances) {
  Obj(0, "a");
  package::Room r;
  r.layoutVersion = 2;
  package::InstanceDef d;
  d.object = 0;
  d.id = 100001;
  r.instances = {d};
  d.id = 100002;
  r.instances.push_back(d);
  auto layer = [](uint32_t id, uint32_t type) {
    package::RoomLayer l;
    l.id = id;
    l.type = type;
    return l;
  };
  package::RoomLayer tilesLayer = layer(7, 3);
  tilesLayer.tiles.resize(1500);  // more than the storage's first 1024 entries
  tilesLayer.tiles[1499].id = 42;
  package::RoomLayer instances = layer(9, 2);
  instances.instanceIds = {100002};
  r.layers = {tilesLayer, layer(8, 2) /* empty: no layer */, instances};
  auto* room = new CRoom();
  room->LoadFromRecord(r);
  Room_ListSet(0, room);
  Order({0});
  StartGame();
  ASSERT_EQ(Layer_Count(), 2);
  EXPECT_EQ(Layer_First()->id, 7);
  EXPECT_EQ(Layer_First()->next->id, 9);
  EXPECT_EQ(Instance_Find(100002)->layerId, 9);
  EXPECT_EQ(Instance_Find(100001)->layerId, 7) << "no layer named: the layer of least depth";
  const LayerElement* block = Layer_First()->head;
  ASSERT_EQ(block->kind, 3);
  EXPECT_EQ(TileStorage_Entry(block->firstTile + 1499)->id, 42);
  EXPECT_GE(TileStorage_Capacity(), 2048);
  Layer_RemoveInstance(Instance_Find(100002));
  EXPECT_FALSE(Instance_Find(100002)->inLayer);
  Layer_AddInstance(Instance_Find(100002));
  EXPECT_TRUE(Instance_Find(100002)->inLayer);

  // Leaving a room frees its tile entries for the next one: visiting the
  // room again and again keeps the storage at its size.
  for (int visit = 0; visit < 3; ++visit) {
    Layer_FreeRoom();
    EXPECT_FALSE(Instance_Find(100002)->inLayer);
    Layer_BuildRoom(g_WorldGame.room);
  }
  EXPECT_EQ(TileStorage_Capacity(), 2048);
  EXPECT_EQ(TileStorage_Entry(Layer_First()->head->firstTile + 1499)->id, 42);
  EXPECT_EQ(TileStorage_Entry(1500), nullptr);
  EXPECT_TRUE(Instance_Find(100002)->inLayer);
}

// Each tile record becomes an entry of the shared storage (the colour split
// into the blend's low three bytes and the alpha of its top byte), and a block
// made after the storage grew leaves the earlier block's entries as they were.
TEST_F(Storage, TileBlocksKeepTheirEntriesWhenTheStorageGrows) {
  package::Room r;
  r.layoutVersion = 2;
  auto tileLayer = [](uint32_t id, int32_t order, int32_t count, int32_t firstId) {
    package::RoomLayer l;
    l.id = id;
    l.type = 3;
    l.order = order;
    for (int32_t i = 0; i < count; ++i) {
      package::TileDef t;
      t.x = i;
      t.y = -i;
      t.background = 3;
      t.left = 1, t.top = 2, t.width = 16, t.height = 8;
      t.depth = 250;
      t.id = firstId + i;
      t.xScale = 2, t.yScale = 0.5f;
      t.colour = 0x80123456;
      l.tiles.push_back(t);
    }
    return l;
  };
  // 1000 entries fit the first 1024; the next 100 make it grow with the
  // first block already filled.
  r.layers = {tileLayer(1, 0, 1000, 1), tileLayer(2, 1, 100, 5001)};
  auto* room = new CRoom();
  room->LoadFromRecord(r);
  Room_ListSet(0, room);
  Order({0});
  StartGame();
  ASSERT_EQ(Layer_Count(), 2);
  EXPECT_EQ(TileStorage_Capacity(), 2048);
  const LayerElement* first = Layer_Find(1)->head;
  const LayerElement* second = Layer_Find(2)->head;
  ASSERT_EQ(first->kind, 3);
  ASSERT_EQ(second->kind, 3);
  EXPECT_EQ(first->tileCount, 1000);
  EXPECT_EQ(second->tileCount, 100);
  for (int32_t i : {0, 500, 999}) {
    const TileEntry* e = TileStorage_Entry(first->firstTile + i);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->id, 1 + i);
    EXPECT_EQ(e->x, static_cast<float>(i));
    EXPECT_EQ(e->y, static_cast<float>(-i));
  }
  const TileEntry* e = TileStorage_Entry(second->firstTile + 99);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->id, 5100);
  EXPECT_EQ(e->background, 3);
  EXPECT_EQ(e->sourceX, 1);
  EXPECT_EQ(e->sourceY, 2);
  EXPECT_EQ(e->width, 16);
  EXPECT_EQ(e->height, 8);
  EXPECT_EQ(e->depth, 250.0f);
  EXPECT_EQ(e->xscale, 2.0f);
  EXPECT_EQ(e->yscale, 0.5f);
  EXPECT_EQ(e->blend, 0x123456u);
  EXPECT_EQ(e->alpha, 128.0f / 255.0f);
  EXPECT_EQ(e->visible, 1);
}

// A loaded game stands in the layers of its own room, whatever room was
// running when it was loaded, with each of its instances in its layer.
TEST_F(Storage, ALoadedGameStandsInTheLayersOfItsRoom) {
  Obj(0, "a");
  for (int32_t index : {0, 1}) {
    package::Room r;
    r.layoutVersion = 2;
    package::InstanceDef d;
    d.object = 0;
    d.id = 100001 + index;
    r.instances = {d};
    package::RoomLayer l;
    l.id = 7 + static_cast<uint32_t>(index) * 10;  // 7 in room 0, 17 in room 1
    l.type = 2;
    l.instanceIds = {d.id};
    r.layers = {l};
    auto* room = new CRoom();
    room->LoadFromRecord(r);
    Room_ListSet(index, room);
  }
  Order({0, 1});
  StartGame();
  const int32_t saved = Buffer_Create(256, 1, 1);
  ASSERT_TRUE(GameSave_ToBuffer(saved));
  SwitchRoom(1);
  ASSERT_EQ(Layer_First()->id, 17);
  Buffer_Lookup(saved)->Seek(BUFFER_SEEK_START, 0);
  ASSERT_TRUE(GameLoad_QueueBuffer(saved));
  ASSERT_TRUE(GameLoad_ProcessQueued());
  ASSERT_EQ(g_WorldGame.roomIndex, 0);
  ASSERT_EQ(Layer_Count(), 1);
  EXPECT_EQ(Layer_First()->id, 7);
  ASSERT_EQ(Layer_First()->count, 1);
  CInstance* loaded = Instance_Find(100001);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Layer_First()->head->instance, loaded);
  EXPECT_TRUE(loaded->inLayer);
  EXPECT_EQ(loaded->layerId, 7);
  Buffer_DeleteAll();
}

// The layer pools start with their first grow counts (32 layers, 32
// background, 256 instance and 32 tile elements), and a pool doubles its grow
// count only when it runs dry: the 33rd layer brings 32 more records.
TEST_F(Storage, LayerPoolsStartWithTheirFirstGrowCounts) {
  Layer_Shutdown();
  Layer_Init();
  LayerState& l = g_WorldGame.layers;
  EXPECT_EQ(l.layers.all.size(), 32u);
  EXPECT_EQ(l.backgrounds.all.size(), 32u);
  EXPECT_EQ(l.instances.all.size(), 256u);
  EXPECT_EQ(l.tileBlocks.all.size(), 32u);
  EXPECT_EQ(TileStorage_Capacity(), 1024);
  std::vector<CLayer*> taken;
  for (int i = 0; i < 33; ++i) taken.push_back(l.layers.Get());
  EXPECT_EQ(l.layers.all.size(), 64u);
  EXPECT_EQ(l.layers.grow, 64);
  for (CLayer* layer : taken) l.layers.Put(layer);
}

// A room record's physics gravity is kept in whole numbers; an instance
// definition with a negative object makes no instance and no starting id.
TEST_F(Storage, RoomRecordsTruncateGravityAndSkipDefinitionsWithoutAnObject) {
  Obj(0, "a");
  package::Room r;
  r.gravityX = 9.8f;
  r.gravityY = -2.5f;
  package::InstanceDef d;
  d.object = -1;
  d.id = 100001;
  r.instances.push_back(d);
  d.object = 0;
  d.id = 100002;
  r.instances.push_back(d);
  CRoom resource;
  resource.LoadFromRecord(r);
  EXPECT_EQ(resource.gravityX, 9);
  EXPECT_EQ(resource.gravityY, -2);
  // A package's NaN or out-of-range gravity gives the defined INT32_MIN.
  package::Room odd;
  odd.gravityX = std::numeric_limits<float>::quiet_NaN();
  odd.gravityY = 3e9f;
  CRoom oddResource;
  oddResource.LoadFromRecord(odd);
  EXPECT_EQ(oddResource.gravityX, INT32_MIN);
  EXPECT_EQ(oddResource.gravityY, INT32_MIN);
  // So does a script's NaN or out-of-range place for an added instance.
  oddResource.DefinitionAddInstance(std::numeric_limits<float>::quiet_NaN(), -3e9f, 0);
  EXPECT_EQ(oddResource.instanceDefs->back().record.x, INT32_MIN);
  EXPECT_EQ(oddResource.instanceDefs->back().record.y, INT32_MIN);
  oddResource.DefinitionAddInstance(-7.9f, 12.5f, 0);
  EXPECT_EQ(oddResource.instanceDefs->back().record.x, -7);
  EXPECT_EQ(oddResource.instanceDefs->back().record.y, 12);
  CRoom live;
  live.CopyFrom(&resource, true);
  EXPECT_EQ(live.startingIds, (std::vector<int32_t>{100002}));
  EXPECT_EQ(live.active.count, 1);
  EXPECT_EQ(Instance_Find(100001), nullptr);
}

// Layers stand by depth, a later layer of equal depth after the earlier one.
TEST_F(Storage, LayersOfEqualDepthKeepTheirRecordOrder) {
  Obj(0, "a");
  package::Room r;
  r.layoutVersion = 2;
  for (int32_t order : {0, -2, 0}) {
    package::InstanceDef d;
    d.object = 0;
    d.id = 100001 + static_cast<int32_t>(r.layers.size());
    r.instances.push_back(d);
    package::RoomLayer l;
    l.id = 11 + static_cast<uint32_t>(r.layers.size());
    l.type = 2;
    l.order = order;  // depth (order + 1) * 100: 100, -100, 100
    l.instanceIds = {d.id};
    r.layers.push_back(l);
  }
  auto* room = new CRoom();
  room->LoadFromRecord(r);
  Room_ListSet(0, room);
  Order({0});
  StartGame();
  std::vector<int32_t> ids;
  for (CLayer* l = Layer_First(); l; l = l->next) ids.push_back(l->id);
  EXPECT_EQ(ids, (std::vector<int32_t>{12, 11, 13}));
}

// A layer entry naming no instance is passed over; an instance named by two
// layers stands in the later one only; an instance whose layer id names no
// layer stands in none.
TEST_F(Storage, LayerEntriesPlaceEachInstanceOnceAndSkipUnknownIds) {
  Obj(0, "a");
  package::Room r;
  r.layoutVersion = 2;
  package::InstanceDef d;
  d.object = 0;
  d.id = 100001;
  r.instances = {d};
  d.id = 100002;
  r.instances.push_back(d);
  package::RoomLayer first;
  first.id = 21;
  first.type = 2;
  first.order = -1;  // depth 0
  first.instanceIds = {100001, 199999 /* no such instance */};
  package::RoomLayer second = first;
  second.id = 22;
  second.order = 0;  // depth 100
  second.instanceIds = {100001, 100002};
  r.layers = {first, second};
  auto* room = new CRoom();
  room->LoadFromRecord(r);
  Room_ListSet(0, room);
  Order({0});
  StartGame();
  ASSERT_EQ(Layer_Count(), 2);
  CLayer* l21 = Layer_Find(21);
  CLayer* l22 = Layer_Find(22);
  ASSERT_NE(l21, nullptr);
  ASSERT_NE(l22, nullptr);
  EXPECT_EQ(l21->count, 0) << "the instance moved on and the unknown id made no element";
  ASSERT_EQ(l22->count, 2);
  EXPECT_EQ(l22->head->instanceId, 100001);
  EXPECT_EQ(l22->tail->instanceId, 100002);
  CInstance* moved = Instance_Find(100001);
  EXPECT_EQ(moved->layerId, 22);
  EXPECT_TRUE(moved->inLayer);

  Layer_RemoveInstance(moved);
  EXPECT_EQ(l22->count, 1);
  moved->layerId = 77;  // no layer has this id
  Layer_AddInstance(moved);
  EXPECT_FALSE(moved->inLayer);
  EXPECT_EQ(moved->layerId, 77);
  EXPECT_EQ(l21->count + l22->count, 1);
}

}  // namespace

namespace {

TEST_F(Storage, RoomMadeAtRunTimeStartsWithItsAddedInstances) {
  Obj(0, "a");
  On(0, kEventCreate, 0);
  auto* made = new CRoom();
  made->CreateDefinition();
  const int before = g_WorldGame.lastInstanceId;
  const int id = made->DefinitionAddInstance(12.7f, 3, 0);
  EXPECT_EQ(id, before + 1);
  Room_ListSet(0, made);
  Order({0});
  StartGame();
  ASSERT_NE(Instance_Find(id), nullptr);
  EXPECT_EQ(Instance_Find(id)->x, 12) << "definitions hold whole numbers";
  EXPECT_EQ(Text(Log()), Text({{kEventCreate, 0, 0, id}}));
  CInstance* added = g_WorldGame.room->AddInstance(0, 0, 0);
  EXPECT_GT(added->id, id);
  // A room without layers puts no instance into one.
  EXPECT_EQ(Layer_Count(), 0);
  EXPECT_EQ(added->layerId, -1);
  EXPECT_FALSE(added->inLayer);
}

TEST_F(Storage, EventLookupRefusesABadTypeOrSubtype) {
  Obj(0, "a");
  EXPECT_EQ(Object_Find(0)->GetEvent(12, 0), nullptr);
  EXPECT_NE(Error_LastText().find("Invalid event argument"), std::string::npos);
  Error_ClearAborting();
  EXPECT_EQ(Object_Find(0)->GetEvent(kEventStep, -1), nullptr);
}

}  // namespace

namespace {

// ---- instance variables kept per object ----

RValue Read(CInstance* i, int32_t slot, int32_t index = ARRAY_INDEX_NONE) {
  RValue out = MakeUndefined();
  EXPECT_TRUE(Variable_GetValue_Direct(i, kGameVariableIdBase + slot, index, &out)) << "slot " << slot;
  return out;
}
void Write(CInstance* i, int32_t slot, RValue value, int32_t index = ARRAY_INDEX_NONE) {
  EXPECT_TRUE(Variable_SetValue_Direct(i, kGameVariableIdBase + slot, index, &value)) << "slot " << slot;
  RValue_Release(&value);
}

TEST_F(Storage, InstancesKeepOnlyTheSlotsTheirObjectWroteAndTheRestReadAsNeverAssigned) {
  Obj(0, "a");
  Obj(1, "b");
  CInstance a1(0, 0, 100001, 0, false), a2(0, 0, 100002, 0, false), b(0, 0, 100003, 1, false);
  Write(&a1, 2, MakeReal(5));
  Write(&b, 3, MakeReal(7));
  EXPECT_EQ(Read(&a1, 2).real, 5);
  EXPECT_EQ(Read(&b, 3).real, 7);
  for (auto [who, slot] : {std::pair{&a2, 2}, std::pair{&a1, 3}, std::pair{&b, 2}, std::pair{&a1, 0}}) {
    EXPECT_EQ(Read(who, slot).Kind(), KIND_UNSET) << who->id << " slot " << slot;
  }
  EXPECT_EQ(a1.heldCount, 1);
  EXPECT_EQ(a2.heldCount, 0) << "a read makes no slot";
  EXPECT_EQ(b.heldCount, 1);
  EXPECT_EQ(a2.GameSlotCount(), 4);
  // Slots past the game's count still go to the named variables.
  Write(&a2, 9, MakeReal(1));
  EXPECT_EQ(a2.heldCount, 0);
  EXPECT_EQ(Read(&a2, 9).real, 1);
}

TEST_F(Storage, GrowingTheSlotsKeepsTheValuesAndTheArraysInPlaceWriter) {
  Instance_SetSlotCount(40);
  Obj(0, "a");
  CInstance a(0, 0, 100001, 0, false);
  Write(&a, 0, MakeReal(1), 0);  // an array, written in place by its slot
  RValue shared = Read(&a, 0);   // a second reference to the same array
  for (int32_t s = 1; s < 30; ++s) Write(&a, s, MakeReal(s));
  Write(&a, 0, MakeReal(8), 1);
  for (int32_t s = 1; s < 30; ++s) EXPECT_EQ(Read(&a, s).real, s);
  RValue element = MakeUndefined();
  ASSERT_TRUE(RValue_GetElement(&element, &shared, 1));
  EXPECT_EQ(element.real, 8) << "the slot still owns the array after the slots moved";
  RValue_Release(&shared);
}

TEST_F(Storage, CopyingAnInstanceOfAnotherObjectTakesEveryValueByGameSlot) {
  Obj(0, "a");
  Obj(1, "b");
  CInstance source(0, 0, 100001, 1, false), target(0, 0, 100002, 0, false);
  Write(&source, 3, MakeReal(3));
  Write(&source, 1, MakeReal(1));
  Write(&target, 2, MakeReal(2));
  target.CopyFrom(&source, false);
  EXPECT_EQ(Read(&target, 3).real, 3);
  EXPECT_EQ(Read(&target, 1).real, 1);
  EXPECT_EQ(Read(&target, 2).Kind(), KIND_UNSET) << "what the source never assigned is unassigned in the copy";
}

TEST_F(Storage, CollectorTracingReachesHeldObjectsOncePerGeneration) {
  ObjectTable_Free();
  VXObjectBase* root = VXObjectBase::Allocate(1);
  VXObjectBase* held = VXObjectBase::Allocate(0);
  VXObjectBase* named = VXObjectBase::Allocate(0);
  VXObjectBase* loose = VXObjectBase::Allocate(0);
  root->slots[0].obj = held;
  root->slots[0].flags = 0;
  root->slots[0].kind = KIND_OBJECT;
  EXPECT_TRUE(VXObjectBase::AddObject(held, "next", named, 0));
  EXPECT_TRUE(VXObjectBase::AddObject(named, "back", root, 0));  // a cycle
  // A variable may hold an object value of the object model's own kind.
  VXObjectBase* modelHeld = VXObjectBase::Allocate(0);
  RValue* model = VXObjectBase::FindSlot(named, "model");
  model->obj = modelHeld;
  model->flags = 0;
  model->kind = KIND_JSOBJECT;
  std::vector<uint8_t> reached(ObjectTable_Capacity(), 0);
  ++g_WorldProcess.gcGeneration;
  VXObjectBase::GCVisit(root, reached.data(), static_cast<int32_t>(reached.size()));
  EXPECT_TRUE(reached[root->tableIndex] && reached[held->tableIndex] && reached[named->tableIndex]);
  EXPECT_TRUE(reached[modelHeld->tableIndex]);
  EXPECT_FALSE(reached[loose->tableIndex]);
  reached.assign(reached.size(), 0);
  VXObjectBase::GCVisit(root, reached.data(), static_cast<int32_t>(reached.size()));
  EXPECT_FALSE(reached[root->tableIndex]) << "already visited in this generation";
  root->slots[0].kind = KIND_UNDEFINED;
  for (VXObjectBase* o : {root, held, named, loose, modelHeld}) VXObjectBase::Free(o);
  VXObjectBase::FreePool();
  ObjectTable_Free();
}

}  // namespace

namespace {

TEST_F(Storage, DepthChangeOfAnInstanceWaitingToBeActivatedLeavesTheListsWhole) {
  Obj(0, "a");
  Room(0, {{0, 100001}, {0, 100002}, {0, 100003}});
  Order({0});
  StartGame();
  CInstance* i = Instance_Find(100002);
  i->deactivated = 1;
  Pending_QueueActivation(i);
  UpdateActiveLists();
  // Reactivated and given a new depth in the same stage.
  i->deactivated = 0;
  Pending_QueueActivation(i);
  i->depth = -5;
  Pending_QueueDepthChange(i);
  UpdateActiveLists();
  EXPECT_EQ(ActiveIds(), (std::vector<int>{100002, 100001, 100003}));
  EXPECT_EQ(g_WorldGame.room->active.count, 3);
  EXPECT_EQ(g_WorldGame.room->deactivatedList.count, 0);
  EXPECT_EQ(g_WorldGame.room->deactivatedList.head, nullptr);
  // Deleting an instance whose flag changed but whose list did not yet.
  CInstance* j = Instance_Find(100003);
  j->deactivated = 1;
  g_WorldGame.room->DeleteInstance(j);
  EXPECT_EQ(ActiveIds(), (std::vector<int>{100002, 100001}));
}

}  // namespace
