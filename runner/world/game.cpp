#include "runner/world/game.h"
#include "runner/shell/services/integrations.h"
#include "runner/shell/services/physics.h"

#include <vector>

#include "runner/core/builtin_vars.h"
#include "runner/core/code_link.h"
#include "runner/core/console.h"
#include "runner/core/interpreter.h"
#include "runner/core/memory.h"
#include "runner/core/variables.h"
#include "runner/shell/command_line.h"
#include "runner/input/io.h"
#include "runner/shell/profiler.h"
#include "runner/shell/run_state.h"
#include "runner/shell/services/audio.h"
#include "runner/shell/window.h"
#include "runner/shell/timing.h"
#include "runner/world/draw_services.h"
#include "runner/world/frame.h"
#include "runner/world/layers.h"
#include "runner/world/object.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"

namespace {

// The window's cursor constants (cr_default, cr_none).
constexpr int32_t kCursorDefault = 0;
constexpr int32_t kCursorNone = -1;

void RemoveDestroyed() {
  if (g_WorldGame.room) g_WorldGame.room->RemoveDestroyed();
}

void EveryActive(int32_t subtype) {
  PerformEventAll(kEventOther, subtype);
  RemoveDestroyed();
}

void StoredResize(int32_t count) {
  if (static_cast<int32_t>(g_WorldGame.storedRooms.size()) < count) g_WorldGame.storedRooms.resize(count, nullptr);
}

}  // namespace

CRoom* Room_Stored(int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < g_WorldGame.storedRooms.size() ? g_WorldGame.storedRooms[index]
                                                                                   : nullptr;
}

std::vector<CRoom*>& Room_LiveRooms() { return g_WorldGame.storedRooms; }

void Room_DeleteLive(CRoom* room) {
  if (!room) return;
  if (room == g_WorldGame.room) g_WorldGame.room = nullptr;
  // The physics world is kept by the room's address, which a later room may
  // take: it goes with its room, before the instances its bodies belong to.
  if (PhysicsServices().roomEnded) PhysicsServices().roomEnded(room);
  delete room;
}

void Room_FreeStored() {
  for (CRoom*& r : g_WorldGame.storedRooms) {
    Room_DeleteLive(r);
    r = nullptr;
  }
  g_WorldGame.storedRooms.clear();
}

int32_t Carried_Count() { return static_cast<int32_t>(g_WorldGame.carried.size()); }

void FreeCarriedInstances() {
  for (CInstance* i : g_WorldGame.carried) delete i;
  g_WorldGame.carried.clear();
}

namespace {

// A runner waiting for a debugger starts the game but holds back its first
// room, which the debugger's resume enters.
bool WaitingForDebugger() { return Interpreter().holdFirstRoom && Interpreter().holdFirstRoom(); }

}  // namespace

void Run_Start() {
  const bool waitForDebugger = WaitingForDebugger();
  if (!g_Run.running) {
    g_Run.running = true;
    StartGame();
  }
  g_Run.running = true;
  g_WorldGame.frame.paused = false;
  Pacing_Reset();
  ProcessMessages();
  g_Console.debug->Output("**********************************.\n");
  g_Console.debug->Output("Entering main loop.\n");
  g_Console.debug->Output("**********************************.\n");
  if (waitForDebugger) {
    g_WorldGame.frame.paused = true;
    g_Profiler.Start(nullptr, 0, Timing_Time);  // the debugger switches it on and reads it
    g_Console.output->Output("...Waiting for debugger to connect...\n");
  } else if (g_Options.profileDump) {
    g_Profiler.Start(g_Options.profileDumpFile.c_str(), g_Options.profileDumpInterval, Timing_Time);
  }
  Frame_ResetClock();
}

void StartGame() {
  g_Console.debug->Output("StartGame()\n");
  Object_Lists_Build();
  BuiltinVar_Score().score = 0;
  BuiltinVar_Score().lives = -1;
  if (BuiltinVar_Hooks().setCursorSprite) BuiltinVar_Hooks().setCursorSprite(-1);
  // transition_kind needs no reset: its setter always leaves it at 0.
  g_WorldGame.frame.frameCounter = 0;
  // Every game starts drawing, a restarted one too.
  g_WorldGame.frame.drawEventsEnabled = true;
  if (auto init = IntegrationServices().extensionsInit; init && !init()) return;
  // The window's cursor as the game's options ask; drawing takes the texture
  // interpolation chosen when the device was made.
  Window_SetCursor(Window_GetShowCursor() ? kCursorDefault : kCursorNone);
  if (const auto start = Graphics().world.startGame) start();
  FreeCarriedInstances();
  Room_FreeStored();
  g_WorldGame.storedRooms.assign(Room_Count(), nullptr);
  if (!WaitingForDebugger()) {
    const std::vector<int32_t>& order = Room_Order();
    g_Run.newRoom = order.empty() ? 0 : order.front();
    StartRoom(g_Run.newRoom, true);
    if (g_Run.newRoom >= 0) {
      EndRoom(false);
      StartRoom(g_Run.newRoom, false);
    }
  }
  g_Console.debug->Output("StartGame() - DONE\n");
  MemoryManager::DumpUsage();
}

void EndRoom(bool gameEnd) {
  Layer_FreeRoom();
  if (!g_WorldGame.room) return;
  RemoveDestroyed();
  const int32_t pending = g_Run.newRoom;
  g_Run.newRoom = kNewRoomNone;
  EveryActive(kOtherRoomEnd);
  if (gameEnd) EveryActive(kOtherGameEnd);
  // Changes queued by those events are applied while the room is still
  // current: the instances they name are about to be carried away as copies
  // or kept out of every list in the stored room, where a change applied
  // later would be lost or would leave the room's lists at odds with the
  // instances' flags.
  UpdateActiveLists();
  g_Run.newRoom = pending;
  // A virtual button held as the room ends is not held in the next one.
  IO_VirtualButtonsClear();

  for (CInstance* i : g_WorldGame.carried) delete i;
  g_WorldGame.carried.clear();
  g_WorldGame.carried.reserve(10);
  for (CInstance* i = g_WorldGame.room->active.head; i; i = i->next) {
    if (i->pendingRemoval || i->deactivated || !i->persistent) continue;
    auto* copy = new CInstance(i->x, i->y, i->id, i->object_index, false);
    copy->CopyFrom(i, false);
    g_WorldGame.carried.push_back(copy);
    i->MarkForRemoval();
  }
  RemoveDestroyed();

  CRoom* room = g_WorldGame.room;
  if (room->persistent) {
    for (CInstance* i = room->active.head; i; i = i->next) {
      if (i->pendingRemoval || i->deactivated) continue;
      if (i->object) i->object->RemoveInstance(i);
      Layer_RemoveInstance(i);
      if (Instance_Find(i->id) == i) Instance_MapRemove(i);
    }
  } else {
    if (g_WorldGame.roomIndex >= 0 && static_cast<size_t>(g_WorldGame.roomIndex) < g_WorldGame.storedRooms.size() &&
        g_WorldGame.storedRooms[g_WorldGame.roomIndex] == room) {
      g_WorldGame.storedRooms[g_WorldGame.roomIndex] = nullptr;
    }
    Room_DeleteLive(room);
  }
  Pending_ClearActivations();
}

void StartRoom(int32_t room, bool first) {
  g_Run.newRoom = kNewRoomNone;
  if (room < 0) return;  // no room has a negative index
  if (first) IO_Clear();
  if (const auto clear = Graphics().world.clearEffects) clear();
  StoredResize(room + 1);
  g_WorldGame.roomIndex = room;
  CRoom* stored = Room_Stored(room);
  bool fresh = false;
  if (stored) {
    g_WorldGame.room = stored;
    for (CInstance* i = stored->active.head; i; i = i->next) {
      if (i->object) i->object->AddInstance(i);
      Instance_MapInsert(i);
    }
  } else {
    stored = new CRoom();
    g_WorldGame.storedRooms[room] = stored;
    stored->CopyFrom(Room_Data(room), true);
    g_WorldGame.room = stored;
    fresh = true;
  }
  // A stored room may hold instances marked before it was left, or moving.
  Instance_NoteRemovalPending();
  Instance_NoteMotionPossible();
  Layer_BuildRoom(g_WorldGame.room);
  // The room's physics world exists before any instance makes its body: the
  // instances placed in a new room were made before it, so theirs come now.
  if (PhysicsServices().roomStarted) PhysicsServices().roomStarted(g_WorldGame.room);
  if (fresh) {
    for (CInstance* i = g_WorldGame.room->active.head; i; i = i->next) i->CreatePhysicsBody();
  }
  if (const auto resize = Graphics().world.resizeWindowForViews) resize();

  for (CInstance* carried : g_WorldGame.carried) {
    CInstance* target = Instance_Find(carried->id);
    if (target && !target->deactivated) {
      target->CopyFrom(carried, true);
    } else {
      target = new CInstance(carried->x, carried->y, carried->id, carried->object_index, true);
      target->CopyFrom(carried, true);
      RoomList_InsertByDepth(&g_WorldGame.room->active, target);
      Instance_MapInsert(target);
      Layer_AddInstance(target);
    }
    target->RecreatePhysicsBody();
    target->carriedIn = 1;
    delete carried;
  }
  g_WorldGame.carried.clear();

  if (fresh) {
    std::vector<int32_t> ids;
    ids.swap(g_WorldGame.room->startingIds);
    for (int32_t id : ids) {
      CInstance* i = Instance_Find(id);
      if (!i) continue;
      if (i->carriedIn) {
        i->carriedIn = 0;
        continue;
      }
      if (i->pendingRemoval) continue;
      PerformEventForObject(i, i, i->object_index, kEventCreate, 0);
      if (i->creationCode) {
        RValue scratch = MakeUndefined();
        Code_Execute(i, i, i->creationCode, &scratch, 0);
        RValue_Release(&scratch);
      }
      i->createRun = 1;
    }
  }
  RemoveDestroyed();
  if (first) EveryActive(kOtherGameStart);

  if (fresh && g_WorldGame.room && g_WorldGame.room->creationCode) {
    RValue scratch = MakeUndefined();
    if (VXObjectBase* global = g_WorldGame.objectModel ? Variable_Global_Object() : nullptr) {
      // The global object is self and other, so the code's own variables are
      // globals. It is no instance: code tells by its kind, as for any script
      // object that a with-block or a method call makes self.
      CInstance* const asSelf = reinterpret_cast<CInstance*>(global);
      Code_Execute(asSelf, asSelf, g_WorldGame.room->creationCode, &scratch, 0);
    } else {
      auto* temp = new CInstance(0, 0, 0, 0, false);
      Code_Execute(temp, temp, g_WorldGame.room->creationCode, &scratch, 0);
      delete temp;
    }
    RValue_Release(&scratch);
    if (g_Options.exitAtFirstRoom) Runner_ExitProcess(0);
  }
  EveryActive(kOtherRoomStart);
}

void EndGame() {
  EndRoom(true);
  Room_FreeStored();
  g_WorldGame.room = nullptr;
  g_WorldGame.roomIndex = -1;
  if (auto final = IntegrationServices().extensionsFinal; final && !final()) return;
  // Nothing of the ended game is heard, drawn with or collected later: the
  // default cursor, no sound, the drawing state, the render-state cache and
  // the vertex formats afresh, and the script objects nothing reaches freed.
  Window_SetCursor(kCursorDefault);
  if (const auto stop = AudioServices().stopAll) stop();
  if (const auto reset = Graphics().world.resetDrawState) reset();
  if (const auto collect = Interpreter().collectGarbage) collect();
}
