/*
 * Builds a game's world from its package and tears it down again. Loading first frees the world
 * before it, then sets resource facts, counters and options, and prepares paths, scripts,
 * timelines, objects and rooms in that order. A script, timeline or object that fails ends the
 * load with false, and what was built by then stays until World_Free. Shutdown and reset both
 * start with World_Free and differ in which pools and state they drop after it.
 */
#include "runner/world/world.h"

#include <memory>

#include "runner/core/code_link.h"
#include "runner/shell/error_report.h"
#include "runner/core/console.h"
#include "runner/package/current_package.h"
#include "runner/shell/window.h"
#include "runner/world/draw_services.h"
#include "runner/world/frame.h"
#include "runner/world/game.h"
#include "runner/world/game_group.h"
#include "runner/world/game_save.h"
#include "runner/world/instance.h"
#include "runner/world/collision.h"
#include "runner/world/layers.h"
#include "runner/world/mp_grid.h"
#include "runner/world/object.h"
#include "runner/world/path.h"
#include "runner/world/room.h"
#include "runner/world/script_list.h"
#include "runner/world/timeline.h"
#include "runner/world/world_lifetime.h"

// World_ResetGame destroys and rebuilds this object in place, so its address holds from game to
// game while pointers into its contents do not.
WorldGame g_WorldGame;
WorldProcess g_WorldProcess;

namespace {

SpriteFacts FactsOf(const package::Sprite& s) {
  SpriteFacts f;
  // A typed sprite reports no frames and passes on its kind; any other sprite reports its frame
  // count and kind 0.
  f.frameCount = s.typed ? 0 : static_cast<int32_t>(s.frames.size());
  f.width = s.width;
  f.height = s.height;
  f.xOrigin = s.xOrigin;
  f.yOrigin = s.yOrigin;
  f.bboxLeft = s.bboxLeft;
  f.bboxTop = s.bboxTop;
  f.bboxRight = s.bboxRight;
  f.bboxBottom = s.bboxBottom;
  f.precise = !s.masks.empty();
  f.kind = s.typed ? static_cast<int32_t>(s.typedKind) : 0;
  return f;
}

}  // namespace

bool World_RunningEvent(ErrorEvent* event) {
  // Both conditions are needed: preparing timelines sets an event type with no event nested, and
  // an error raised then can still name the timeline.
  if (g_WorldGame.eventType == -1 && Event_NestingDepth() == 0) return false;
  event->type = g_WorldGame.eventType;
  event->number = g_WorldGame.eventSubtype;
  if (g_WorldGame.eventType == kEventTimeline) {
    // A moment runs with its timeline's index as the event object and the
    // moment's time as the subtype.
    const CTimeline* t = Timeline_Find(g_WorldGame.eventObject);
    // The moment may have deleted its own timeline by now, so the lookup can fail while the event
    // still counts as running.
    event->timelineName = t ? t->name : "<undefined>";
    event->timelineTime = g_WorldGame.eventSubtype;
    return true;
  }
  // If the index names no object, the name in *event stays as the caller left it.
  if (CObject* o = Object_Find(g_WorldGame.eventObject)) event->objectName = o->name;
  if (g_WorldGame.eventType == kEventCollision) {
    // In a collision event the subtype is the other object's index.
    if (CObject* o = Object_Find(g_WorldGame.eventSubtype)) event->otherObjectName = o->name;
  }
  return true;
}

void World_FreeRooms() {
  Room_FreeStored();
  // The current room is forgotten before the list is freed, so nothing can reach a listed room
  // through it.
  g_WorldGame.room = nullptr;
  g_WorldGame.roomIndex = -1;
  Room_ListFree();
}

void World_FreeObjectPools() {
  VXObjectBase::FreePool();
  Layer_Shutdown();
}

bool World_LoadGame(const package::Game& game) {
  World_Free();
  // Facts are set per index and gaps are skipped below, so without this a gap would keep the facts
  // of the game before.
  Draw_ClearResourceFacts();
  for (size_t i = 0; i < game.sprites.size(); ++i) {
    if (game.sprites[i]) Draw_SetSpriteFacts(static_cast<int32_t>(i), FactsOf(*game.sprites[i]));
  }
  for (size_t i = 0; i < game.backgrounds.size(); ++i) {
    if (game.backgrounds[i]) {
      Draw_SetBackgroundSize(static_cast<int32_t>(i), game.backgrounds[i]->width, game.backgrounds[i]->height);
    }
  }
  // The slot count comes from compiled code; without a descriptor it is left alone here.
  if (const CodeLinkDescriptor* d = Code_Descriptor()) Instance_SetSlotCount(d->instanceCount);
  g_WorldGame.lastInstanceId = static_cast<int32_t>(game.header.lastInstanceId);
  g_WorldGame.lastTileId = static_cast<int32_t>(game.header.lastTileId);
  g_WorldGame.objectModel = (game.header.infoFlags & package::kInfoObjectRuntime) != 0;
  g_WorldGame.frame.freezeWhenInactive = game.options.Switch(package::kOptFreezeWhenInactive);
  // Whether the system cursor shows over the window is the game's option.
  // The window changes its cursor only while the switch is on, so a hidden
  // cursor is set empty before the switch goes off.
  const bool showCursor = game.options.Switch(package::kOptShowCursor);
  if (!showCursor) Window_SetCursor(-1);
  Window_SetShowCursor(showCursor);

  // The preparation steps in the order their log lines give.
  Path_LoadAll(game);
  g_Console.debug->Output("Script_Prepare() \n");
  if (!Script_LoadAll(game)) return false;

  g_Console.debug->Output("TimeLine_Prepare() \n");
  Timeline_ListReset(static_cast<int32_t>(game.timelines.size()));
  for (size_t i = 0; i < game.timelines.size(); ++i) {
    if (!game.timelines[i]) continue;
    auto* t = new CTimeline();
    t->name = game.timelines[i]->name;
    for (const package::Moment& m : game.timelines[i]->moments) {
      // A negative code index makes an empty moment. The fields not given keep their defaults,
      // script -1 and no added scripts, so the moment runs as code and not as a script call.
      t->moments.push_back({m.time, m.codeIndex >= 0 ? new CCode(m.codeIndex, false) : nullptr});
    }
    Timeline_Set(static_cast<int32_t>(i), t);
    // The timeline is already in its slot here, so World_RunningEvent can turn this index into its
    // name if Compile reports an error.
    g_WorldGame.eventObject = static_cast<int32_t>(i);  // for the texts of errors
    if (!t->Compile()) return false;
  }

  g_Console.debug->Output("Object_Prepare() \n");
  Object_Reset(static_cast<int32_t>(game.objects.size()));
  const bool carriesCode = game.HasBytecode() || Code_Descriptor() != nullptr;
  for (size_t i = 0; i < game.objects.size(); ++i) {
    if (!game.objects[i]) continue;
    auto* o = new CObject();
    o->LoadFromRecord(*game.objects[i], static_cast<int32_t>(i), carriesCode);
    Object_Set(static_cast<int32_t>(i), o);
  }
  // Parents are linked after the whole loop because a parent may have a higher index than its
  // child.
  Object_LinkParents();
  // The objects are kept in a map of 512 buckets keyed by index, each bucket
  // in the order its objects were added: they are compiled in that order,
  // bucket by bucket, each as the current object of error texts. The last
  // object's last event stays the current event.
  const auto objectCount = static_cast<int32_t>(game.objects.size());
  g_Console.debug->Output("Preparing %d objects:\n", objectCount);
  // With 1000 objects and 512 buckets the order is 0, 512, 1, 513 and so on to 487, 999, then 488
  // to 511 alone. With fewer objects than buckets it is plain index order.
  for (int32_t bucket = 0; bucket < kObjectMapBuckets && bucket < objectCount; ++bucket) {
    for (int32_t i = bucket; i < objectCount; i += kObjectMapBuckets) {
      CObject* o = Object_Find(i);
      if (!o) continue;
      g_Console.debug->Output("\tObjects %d: %s\n", i, o->name.c_str());
      g_WorldGame.eventObject = i;
      if (!o->Compile()) return false;
    }
  }
  Object_LinkParents();

  g_Console.debug->Output("Room_Prepare() \n");
  Room_ListReset(static_cast<int32_t>(game.rooms.size()));
  for (size_t i = 0; i < game.rooms.size(); ++i) {
    if (!game.rooms[i]) continue;
    auto* r = new CRoom();
    r->LoadFromRecord(*game.rooms[i]);
    Room_ListSet(static_cast<int32_t>(i), r);
  }
  Room_SetOrder(game.header.roomOrder);
  return true;
}

bool World_PrepareGame() {
  package::Package* pkg = CurrentPackage();
  // This returns before World_LoadGame frees anything, so a missing package leaves the present
  // world as it was.
  if (!pkg) {
    g_Console.debug->Output("PrepareGame: no game package is loaded\n");
    return false;
  }
  return World_LoadGame(pkg->game());
}

void World_Free() {
  Layer_FreeRoom();
  Room_FreeStored();
  g_WorldGame.room = nullptr;
  g_WorldGame.roomIndex = -1;
  FreeCarriedInstances();
  // Instances point at their objects, so they are deleted before Object_FreeAll runs below.
  Instance_DeleteAll();
  ResetPendingLists();
  // The activation queue holds plain instance pointers; left filled, the next walk over it would
  // follow pointers to deleted instances.
  Pending_ClearActivations();
  Room_ListFree();
  Object_Lists_Free();
  Object_FreeAll();
  Timeline_FreeAll();
  Path_FreeAll();
  Script_FreeAll();
}

void World_Shutdown() {
  // Instances are VXObjectBase objects, so they have to be deleted while that class's pool still
  // exists.
  World_Free();
  Grid_FreeAll();
  Layer_Shutdown();
  VXObjectBase::FreePool();
  ObjectTable_Free();
}

void World_ResetGame() {
  World_Free();
  Grid_FreeAll();
  Layer_Shutdown();
  // Rebuilding the whole object returns each field to its initial value without naming any, so a
  // new field is reset too. World_Free must come first, while the lists it walks still exist.
  // g_WorldProcess is left alone.
  std::destroy_at(&g_WorldGame);
  std::construct_at(&g_WorldGame);
}
