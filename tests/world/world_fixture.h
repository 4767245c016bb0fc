// A small world built in C++ for the world tests: objects whose events are
// one compiled function that logs (type, subtype, event object, self) and
// then runs whatever the test attached to that event.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/core_tables.h"
#include "runner/core/code_link.h"
#include "runner/shell/command_line.h"
#include "runner/shell/error_report.h"
#include "runner/shell/run_state.h"
#include "runner/world/draw_services.h"
#include "runner/world/frame.h"
#include "runner/world/game.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/room.h"
#include "runner/world/world.h"
#include "runner/world/world_lifetime.h"

namespace wt {

// The facts of a one-frame sprite of w x h pixels with its origin at (xo, yo)
// and a box over the whole image.
inline SpriteFacts BoxSprite(int w, int h, int xo, int yo, bool precise = false) {
  SpriteFacts f;
  f.frameCount = 1;
  f.width = w;
  f.height = h;
  f.xOrigin = xo;
  f.yOrigin = yo;
  f.bboxRight = w - 1;
  f.bboxBottom = h - 1;
  f.precise = precise;
  return f;
}

// Pseudo types for code that is not an object event.
inline constexpr int kRoomCode = -10;
inline constexpr int kInstanceCode = -11;

struct Entry {
  int type, subtype, owner, self;
  bool operator==(const Entry&) const = default;
};

inline std::string Text(const std::vector<Entry>& log) {
  std::ostringstream s;
  for (const Entry& e : log) s << "(" << e.type << "," << e.subtype << "," << e.owner << "," << e.self << ")\n";
  return s.str();
}

using Action = std::function<void(CInstance* self, CInstance* other)>;

struct State {
  std::vector<Entry> log;
  std::map<std::tuple<int, int, int>, Action> actions;
  std::map<int, Action> roomCode;      // by room index
  std::map<int, Action> instanceCode;  // by instance id
};
inline State& S() {
  static State s;
  return s;
}

inline void LogEvent(CInstance* self, CInstance* other) {
  S().log.push_back({g_WorldGame.eventType, g_WorldGame.eventSubtype, g_WorldGame.eventObject, self ? self->id : -1});
  auto it = S().actions.find({g_WorldGame.eventObject, g_WorldGame.eventType, g_WorldGame.eventSubtype});
  if (it != S().actions.end()) it->second(self, other);
}
inline void RoomCreationCode(CInstance* self, CInstance* other) {
  // Self may be the global object, which is no instance and has no id.
  S().log.push_back({kRoomCode, g_WorldGame.roomIndex, -1, self && self->kind == kObjectKindInstance ? self->id : -1});
  auto it = S().roomCode.find(g_WorldGame.roomIndex);
  if (it != S().roomCode.end()) it->second(self, other);
}
inline void InstanceCreationCode(CInstance* self, CInstance* other) {
  S().log.push_back({kInstanceCode, 0, -1, self->id});
  auto it = S().instanceCode.find(self->id);
  if (it != S().instanceCode.end()) it->second(self, other);
}

// Code indices of the test game's script table.
inline constexpr int32_t kEventCode = 0;
inline constexpr int32_t kRoomCreation = 1;
inline constexpr int32_t kInstanceCreation = 2;

inline ScriptLink g_scripts[] = {
    {"ksc_Object_test_event", nullptr, LogEvent},
    {"ksc_Object_test_room_creation", nullptr, RoomCreationCode},
    {"ksc_Object_test_instance_creation", nullptr, InstanceCreationCode},
};
inline VarLink* g_noVars[] = {nullptr};
inline FuncLink* g_noFuncs[] = {nullptr};
inline CodeLinkDescriptor g_descriptor{nullptr, 0, 0, 4, 3, g_noVars, g_noFuncs, g_scripts};

inline void BindTestCode() {
  std::vector<std::string> errors;
  ASSERT_TRUE(Code_BindLinks(&g_descriptor, &errors)) << (errors.empty() ? "" : errors[0]);
}

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BindTestCode();
    EditCoreHost([](CoreHostInterface& h) { h.instances = World_InstanceDirectory(); });
    g_Options.noErrorForm = true;
    Error_ClearAborting();
    World_Free();
    S() = State{};
    g_Run.newRoom = kNewRoomNone;
    g_Run.running = true;
    g_WorldGame.frame.drawEventsEnabled = true;
    g_WorldGame.lastInstanceId = 100500;
    Instance_SetSlotCount(4);
    Object_Reset(0);
    Room_ListReset(0);
  }
  void TearDown() override {
    World_Shutdown();
    S() = State{};
    g_Run.newRoom = kNewRoomNone;
  }

  static std::vector<Entry>& Log() { return S().log; }

  CObject* Obj(int index, const char* name, int parent = -1, int depth = 0, uint32_t flags = kObjectVisible) {
    auto* o = new CObject();
    o->name = name;
    o->parentIndex = parent;
    o->depth = depth;
    o->flags = flags;
    Object_Set(index, o);
    Object_LinkParents();
    return o;
  }
  // Gives object `obj` a handler for (type, subtype) running `action` after the log entry.
  void On(int obj, int type, int subtype, Action action = {}) {
    Object_Find(obj)->SetEvent(type, subtype, new CEvent(new CCode(kEventCode, false)));
    if (action) S().actions[{obj, type, subtype}] = std::move(action);
  }
  void Attach(int owner, int type, int subtype, Action action) {
    S().actions[{owner, type, subtype}] = std::move(action);
  }

  struct Placed {
    int object, id;
    float x = 0, y = 0;
    bool code = false;
  };
  void Room(int index, std::vector<Placed> placed, bool persistent = false, bool creationCode = false) {
    package::Room r;
    r.name = "room" + std::to_string(index);
    r.persistent = persistent;
    r.creationCode = creationCode ? kRoomCreation : -1;
    for (const Placed& p : placed) {
      package::InstanceDef d;
      d.object = p.object;
      d.id = p.id;
      d.x = static_cast<int32_t>(p.x);
      d.y = static_cast<int32_t>(p.y);
      d.creationCode = p.code ? kInstanceCreation : -1;
      r.instances.push_back(d);
    }
    auto* room = new CRoom();
    room->LoadFromRecord(r);
    Room_ListSet(index, room);
  }
  void Order(std::vector<int32_t> order) { Room_SetOrder(order); }

  // instance_create and instance_destroy as the game uses them.
  static CInstance* Spawn(float x, float y, int obj) {
    CInstance* i = g_WorldGame.room->AddInstance(x, y, obj);
    PerformEventForObject(i, i, obj, kEventCreate, 0);
    i->createRun = 1;
    return i;
  }
  static void Destroy(CInstance* i) {
    if (i->destroyRun) return;
    i->destroyRun = 1;
    PerformEventForObject(i, i, i->object_index, kEventDestroy, 0);
    i->MarkForRemoval();
  }

  // Ids of the room's active list, in order.
  static std::vector<int> ActiveIds() {
    std::vector<int> ids;
    if (!g_WorldGame.room) return ids;
    for (CInstance* i = g_WorldGame.room->active.head; i; i = i->next) ids.push_back(i->id);
    return ids;
  }
};

}  // namespace wt
