// A small stand-in for the instance layer: instances, objects with physics
// settings and collision pairs, one current room, recorded events and errors.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runner/physics/physics_host.h"
#include "runner/physics/physics_world.h"

// Stands in for the host side of the physics code, so that a world can be driven without the real
// instance layer. A FakeHost installs itself through Physics_SetHost, and the physics code then
// reaches objects, instances, lists and buffers through its overrides, which read plain public
// fields that a test sets. A test makes a world, adds objects and then instances, binds shapes
// with BindBox or BindCircle, and calls Step. Collision callbacks, errors and debug text collect
// in vectors for the test to inspect. The world must exist before a bind or a step, because both
// dereference it unchecked.
class FakeInstance final : public PhysicsInstance {
 public:
  FakeInstance(int32_t id, int32_t object, double x, double y) : id(id), object(object), x(x), y(y) {}
  ~FakeInstance() { Physics_DestroyObject(this); }

  int32_t Id() const override { return id; }
  int32_t ObjectIndex() const override { return object; }
  int32_t SpriteIndex() const override { return sprite; }
  int32_t PathIndex() const override { return path; }
  double X() const override { return x; }
  double Y() const override { return y; }
  // Leaves bboxDirty alone, so that counter shows just the explicit MarkBoundingBoxDirty calls.
  void SetPositionDirect(double nx, double ny) override {
    x = nx;
    y = ny;
  }
  double ImageAngle() const override { return imageAngle; }
  void SetImageAngle(double degrees) override { imageAngle = degrees; }
  double ImageXScale() const override { return xscale; }
  double ImageYScale() const override { return yscale; }
  void MarkBoundingBoxDirty() override { ++bboxDirty; }
  bool IsMarkedOrDeactivated() const override { return marked; }
  CPhysicsObject* PhysicsObject() const override { return physics; }
  void SetPhysicsObject(CPhysicsObject* o) override { physics = o; }

  int32_t id, object;
  int32_t sprite = 0, path = -1;
  double x, y, imageAngle = 0, xscale = 1, yscale = 1;
  int bboxDirty = 0;
  bool marked = false;
  CPhysicsObject* physics = nullptr;
};

// PerformCollisionEvent stores its otherObject argument as the subtype; points is the contact
// count for self at that moment.
struct CollisionEventRecord {
  int32_t self, other, subtype;
  int32_t points;
};

class FakeHost final : public PhysicsHost {
 public:
  FakeHost() { Physics_SetHost(this); }
  ~FakeHost() override {
    // Instances go first: their destructors call Physics_DestroyObject, which thus runs while the
    // world and the installed host are still there.
    instances.clear();
    world.reset();
    Physics_SetHost(nullptr);
  }

  // A room with a world of this scale and update speed (gravity 0, 10).
  CPhysicsWorld& MakeWorld(float scale = 0.1f, int32_t updateSpeed = 30) {
    // Replaces and deletes any earlier world, so references returned by previous calls dangle.
    world = std::make_unique<CPhysicsWorld>(scale, updateSpeed);
    return *world;
  }
  // Returns the index that instances and child objects refer to: the first object is 0, and a
  // child made next with parent 0 is 1. A parent of -1 ends the chain.
  int32_t AddObject(const std::string& name, int32_t parent = -1) {
    objects.push_back({name, parent, {}});
    return static_cast<int32_t>(objects.size()) - 1;
  }
  // The host owns the instance. The pointer stays valid while the vector grows, since the elements
  // are unique_ptrs, and ends with DestroyInstance or the host.
  FakeInstance* AddInstance(int32_t object, double x, double y) {
    instances.push_back(std::make_unique<FakeInstance>(nextId++, object, x, y));
    return instances.back().get();
  }
  void Step(int frames = 1, bool pushPositions = false) {
    for (int i = 0; i < frames; ++i) world->Update(roomSpeed, pushPositions);
  }
  void DestroyInstance(FakeInstance* instance) {
    for (auto it = instances.begin(); it != instances.end(); ++it) {
      if (it->get() == instance) {
        // Erasing runs the instance's destructor and invalidates the iterator, so the loop must
        // stop here. A pointer that is not in the list changes nothing.
        instances.erase(it);
        return;
      }
    }
  }

  bool HasCurrentRoom() const override { return hasRoom; }
  // Clearing hasRoom hides the world without destroying it; Step and the bind helpers still use it
  // directly.
  CPhysicsWorld* CurrentWorld() const override { return hasRoom ? world.get() : nullptr; }
  // Takes ownership of w and deletes the world held before.
  void SetCurrentWorld(CPhysicsWorld* w) override { world.reset(w); }
  int32_t RoomSpeed() const override { return roomSpeed; }
  PhysicsInstance* FromCInstance(CInstance* instance) const override {
    // The cast is unchecked: the pointer must really address a FakeInstance that was passed off as
    // a CInstance.
    return reinterpret_cast<FakeInstance*>(instance);
  }
  PhysicsInstance* FindInstance(int32_t id) const override {
    for (auto& i : instances) {
      if (i->id == id) return i.get();
    }
    return nullptr;
  }
  void ActiveInstances(std::vector<PhysicsInstance*>& out) const override {
    for (auto& i : instances) out.push_back(i.get());
  }
  void ObjectInstances(int32_t object, std::vector<PhysicsInstance*>& out) const override {
    for (auto& i : instances) {
      // Walks from the instance's own object up through its parents, so asking for object 0 also
      // finds instances of a child 1 whose parent is 0. Parent chains must not loop, or the walk
      // would not end.
      for (int32_t o = i->object; o >= 0; o = ObjectParent(o)) {
        if (o == object) {
          out.push_back(i.get());
          break;
        }
      }
    }
  }
  bool ObjectExists(int32_t object) const override {
    return object >= 0 && object < static_cast<int32_t>(objects.size());
  }
  int32_t ObjectParent(int32_t object) const override { return ObjectExists(object) ? objects[object].parent : -1; }
  const char* ObjectName(int32_t object) const override {
    // Points into the objects vector, as ObjectPhysics does, so a later AddObject can invalidate
    // it.
    return ObjectExists(object) ? objects[object].name.c_str() : nullptr;
  }
  const ObjectPhysicsSettings* ObjectPhysics(int32_t object) const override {
    return ObjectExists(object) ? &objects[object].physics : nullptr;
  }
  bool SpriteExists(int32_t sprite) const override { return sprite >= 0; }
  const std::vector<PhysicsCollisionPair>& CollisionPairs() const override { return pairs; }
  void PerformCollisionEvent(PhysicsInstance* self, PhysicsInstance* other, int32_t otherObject) override {
    // Recorded before the callback runs, so the ids and point count are kept even if the callback
    // destroys an instance.
    events.push_back({self->Id(), other->Id(), otherObject, world->GetCollisionPointCount(self)});
    if (onCollision) onCollision(static_cast<FakeInstance*>(self), static_cast<FakeInstance*>(other));
  }
  bool FollowPath(PhysicsInstance* instance) override {
    auto* f = static_cast<FakeInstance*>(instance);
    // Moves by a fixed step without consulting the path: with the default pathStep of 4, three
    // calls take x from 0 to 12.
    f->x += pathStep;
    ++pathSteps;
    return false;
  }
  void PerformEndOfPath(PhysicsInstance*) override {}
  PhysicsBufferSink* LookupBuffer(int32_t index) override {
    auto it = buffers.find(index);
    return it == buffers.end() ? nullptr : it->second;
  }
  bool ListReals(int32_t list, std::vector<double>& out) override {
    auto it = lists.find(list);
    // An unknown list leaves out untouched; a known one replaces its contents.
    if (it == lists.end()) return false;
    out = it->second;
    return true;
  }
  bool SpriteFrame(int32_t sprite, int32_t frame, ParticleSpriteFrame* out) override {
    if (sprite != 0 || frame != 0) return false;
    *out = spriteFrame;
    return true;
  }
  void ReportError(const char* text, bool fatal) override { errors.push_back({text, fatal}); }
  void DebugPrint(const char* text) override { debugLines.push_back(text); }

  struct Object {
    std::string name;
    int32_t parent;
    ObjectPhysicsSettings physics;
  };
  struct Error {
    std::string text;
    bool fatal;
  };

  std::unique_ptr<CPhysicsWorld> world;
  std::vector<Object> objects;
  std::vector<std::unique_ptr<FakeInstance>> instances;
  std::vector<PhysicsCollisionPair> pairs;
  std::vector<CollisionEventRecord> events;
  std::vector<Error> errors;
  std::vector<std::string> debugLines;
  std::function<void(FakeInstance*, FakeInstance*)> onCollision;
  // The sinks are not owned and must outlive their use through the host.
  std::map<int32_t, PhysicsBufferSink*> buffers;
  std::map<int32_t, std::vector<double>> lists;
  ParticleSpriteFrame spriteFrame;
  bool hasRoom = true;
  int32_t roomSpeed = 30;
  int32_t nextId = 100000;
  double pathStep = 4;
  int pathSteps = 0;
};

// A growing little-endian byte buffer with a cursor.
class FakeBuffer final : public PhysicsBufferSink {
 public:
  int32_t Tell() const override { return cursor; }
  void SeekStart(int32_t position) override { cursor = position; }
  void WriteU32(uint32_t v) override { Put(&v, 4); }
  void WriteS32(int32_t v) override { Put(&v, 4); }
  void WriteF32(float v) override { Put(&v, 4); }
  // Reads at a byte offset without moving the cursor. The copy avoids alignment trouble; offset
  // plus the size of T must lie within bytes.
  template <typename T>
  T At(size_t offset) const {
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
  }
  std::vector<uint8_t> bytes;
  int32_t cursor = 0;

 private:
  void Put(const void* p, size_t n) {
    // Grows only when the write passes the end. With 12 bytes held and the cursor at 0, a 4-byte
    // write overwrites the first four and the size stays 12; at 12 it grows to 16. Seeking past
    // the end leaves a zero-filled gap. The cursor must not be negative.
    if (bytes.size() < cursor + n) bytes.resize(cursor + n);
    std::memcpy(bytes.data() + cursor, p, n);
    cursor += static_cast<int32_t>(n);
  }
};

// Binds a box (half sizes in pixels) to an instance; density 0 makes it static.
inline int32_t BindBox(FakeHost& host, FakeInstance* instance, float halfWidth, float halfHeight, float density,
                       float offsetX = 0, float offsetY = 0) {
  CPhysicsFixture* f = PhysicsFixture_Create();
  // Pixels become world units here: a half width of 5 at scale 0.1 is 0.5. The offsets go to
  // BindFixture unscaled.
  f->SetBoxShape(halfWidth * host.world->scale, halfHeight * host.world->scale);
  f->density = density;
  int32_t index = host.world->BindFixture(f, instance, offsetX, offsetY);
  // The definition is temporary, one per call, and is deleted once bound; the returned index is
  // the one BindFixture gave.
  PhysicsFixture_Delete(f->id);
  return index;
}

// Works as BindBox does, with the radius in pixels and no offset.
inline int32_t BindCircle(FakeHost& host, FakeInstance* instance, float radius, float density) {
  CPhysicsFixture* f = PhysicsFixture_Create();
  f->SetCircleShape(radius * host.world->scale);
  f->density = density;
  int32_t index = host.world->BindFixture(f, instance, 0, 0);
  PhysicsFixture_Delete(f->id);
  return index;
}
