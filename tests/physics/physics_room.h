// Physics on the world's own instances, objects and rooms: one current room
// with a world of the test's scale and update speed, the physics services
// installed as the program installs them, collision events recorded with
// the point count the event saw, runtime errors and debug lines collected.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/console.h"
#include "runner/core/core_host.h"
#include "runner/core/function_table.h"
#include "runner/physics/physics_builtins.h"
#include "runner/physics/physics_install.h"
#include "runner/physics/physics_rooms.h"
#include "runner/physics/physics_world.h"
#include "runner/shell/error_report.h"
#include "runner/shell/run_state.h"
#include "runner/shell/services/physics.h"
#include "runner/shell/shell_lifetime.h"
#include "runner/world/path.h"
#include "runner/world/world_lifetime.h"
#include "tests/world/world_fixture.h"

struct CollisionEventRecord {
  int32_t self, other, subtype;
  int32_t points;
};

struct PhysicsError {
  std::string text;
  bool fatal;
};

inline std::vector<PhysicsError>& PhysicsErrors() {
  static std::vector<PhysicsError> errors;
  return errors;
}

// The debug console, line by line.
class DebugLines final : public tagIConsole {
 public:
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
    char text[kConsoleLineMax];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    lines.emplace_back(text);
  }
  std::vector<std::string> lines;
};

// Calls a built-in by name with `self` and `other` as the calling instances
// (the physics group registered on first use); the real result, or NaN.
inline double CallBuiltin(const char* name, std::vector<double> numbers, CInstance* self = nullptr,
                          CInstance* other = nullptr) {
  static const bool registered = (InitPhysicsFunctions(), true);
  (void)registered;
  int32_t id = -1;
  EXPECT_TRUE(Function_Find(name, &id)) << name;
  const RFunction* f = Function_Entry(id);
  if (!f) return NAN;
  std::vector<RValue> args;
  for (double n : numbers) args.push_back(MakeReal(n));
  RValue result = MakeUndefined();
  g_Call.function = const_cast<RFunction*>(f);
  f->routine(&result, self, other, static_cast<int>(args.size()), args.data());
  return result.Kind() == KIND_REAL ? result.real : NAN;
}

class PhysicsRoom : public wt::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    PhysicsErrors().clear();
    Core_InstallHost({.reportError = [](const char* text, bool fatal) { PhysicsErrors().push_back({text, fatal}); }});
    savedDebug_ = g_Console.debug;
    g_Console.debug = &debugConsole_;
    Physics_InstallServices(Physics_ServiceTable());
    SpriteFacts facts;
    facts.frameCount = 1;
    facts.width = facts.height = 20;
    Draw_SetSpriteFacts(0, facts);
    Room(0, {});
    Order({0});
    StartGame();
    room_ = g_WorldGame.room;
    room_->speed = 30;
    MakeWorld();
  }
  void TearDown() override {
    SetHasRoom(true);
    if (g_WorldGame.room) Physics_RoomEnded(g_WorldGame.room);
    WorldTest::TearDown();
    Path_FreeAll();
    Draw_ClearResourceFacts();
    Physics_InstallServices(PhysicsInterface{});
    g_Console.debug = savedDebug_;
    Core_InstallHost({});
  }

  // The current room's world, of this scale and update speed (gravity 0, 10).
  CPhysicsWorld& MakeWorld(float scale = 0.1f, int32_t updateSpeed = 30) {
    Physics_SetCurrentWorld(std::make_unique<CPhysicsWorld>(scale, updateSpeed));
    return *World();
  }
  static CPhysicsWorld* World() { return Physics_CurrentWorld(); }
  // The room's world goes, with every body in it.
  void DropWorld() { Physics_RoomEnded(room_); }
  // Takes the current room away (or gives it back).
  void SetHasRoom(bool on) { g_WorldGame.room = on ? room_ : nullptr; }
  void SetRoomSpeed(int32_t speed) { room_->speed = speed; }

  int32_t AddObject(const std::string& name, int32_t parent = -1) {
    const int32_t index = objects_++;
    Obj(index, name.c_str(), parent);
    Object_Lists_Build();
    return index;
  }
  // An object that builds its instances' bodies from its physics settings.
  package::ObjectPhysics& PhysicsSettings(int32_t object) {
    CObject* o = Object_Find(object);
    o->spriteIndex = 0;
    o->physics.enabled = true;
    return o->physics;
  }
  // Collision events both ways between two objects (one for an object with
  // itself), each recorded with the point count of the contact it is raised
  // for.
  void Collide(int32_t a, int32_t b) {
    for (auto [self, other] : {std::pair{a, b}, std::pair{b, a}}) {
      On(self, kEventCollision, other, [this](CInstance* s, CInstance* o) {
        events.push_back({s->id, o->id, g_WorldGame.eventSubtype, World()->GetCollisionPointCount(s)});
        if (onCollision) onCollision(s, o);
      });
      if (a == b) break;
    }
    Object_Lists_Build();
  }
  CInstance* AddInstance(int32_t object, double x, double y) {
    CInstance* i = room_->AddInstance(static_cast<float>(x), static_cast<float>(y), object);
    instances.push_back(i);
    return i;
  }
  void DestroyInstance(CInstance* instance) {
    std::erase(instances, instance);
    room_->DeleteInstance(instance);
  }
  // Sets the instance going along a straight path to the right at `speed`
  // pixels per step.
  void StartPath(CInstance* instance, float speed) {
    if (!Path_Exists(0)) {
      auto* line = new CPath();
      line->SetClosed(false);
      line->AddPoint(0, 0, 100);
      line->AddPoint(1000, 0, 100);
      Path_Set(0, line);
    }
    Instance_StartPath(instance, 0, speed, 1, 0, true, 0);
  }
  void Step(int frames = 1, bool pushPositions = false) {
    for (int i = 0; i < frames; ++i) World()->Update(room_->speed, pushPositions);
  }

  static CPhysicsObject* Phys(const CInstance* instance) { return Physics_ObjectOf(instance); }
  static std::vector<PhysicsError>& Errors() { return PhysicsErrors(); }
  static std::string LastError() { return Errors().empty() ? "" : Errors().back().text; }
  // The last text shown as it stands (not as an error of the running event).
  static std::string& ShownText() { return g_ShellProcess.lastText; }
  std::vector<std::string>& DebugOutput() { return debugConsole_.lines; }

  std::vector<CInstance*> instances;
  std::vector<CollisionEventRecord> events;
  std::function<void(CInstance*, CInstance*)> onCollision;

 private:
  CRoom* room_ = nullptr;
  int32_t objects_ = 0;
  DebugLines debugConsole_;
  tagIConsole* savedDebug_ = nullptr;
};

// Binds a box (half sizes in pixels) to an instance; density 0 makes it static.
inline int32_t BindBox(CInstance* instance, float halfWidth, float halfHeight, float density, float offsetX = 0,
                       float offsetY = 0) {
  CPhysicsWorld* world = Physics_CurrentWorld();
  CPhysicsFixture* f = PhysicsFixture_Create();
  f->SetBoxShape(halfWidth * world->scale, halfHeight * world->scale);
  f->density = density;
  int32_t index = world->BindFixture(f, instance, offsetX, offsetY);
  PhysicsFixture_Delete(f->id);
  return index;
}

inline int32_t BindCircle(CInstance* instance, float radius, float density) {
  CPhysicsWorld* world = Physics_CurrentWorld();
  CPhysicsFixture* f = PhysicsFixture_Create();
  f->SetCircleShape(radius * world->scale);
  f->density = density;
  int32_t index = world->BindFixture(f, instance, 0, 0);
  PhysicsFixture_Delete(f->id);
  return index;
}
