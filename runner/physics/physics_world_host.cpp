/*
 * Connects the physics code to the game's instances, rooms and objects. A WorldHost answers the
 * physics code's questions by looking things up in g_World and the object, sprite, buffer and list
 * tables, and hands out an InstanceAdapter in place of each CInstance. Events and path steps come
 * back through the same host, which unwraps the adapter to reach the instance. The free functions
 * at the end go the other way: they create, step and drop the world of a room and the body of an
 * instance. They share g_worldHost, so PhysicsWorldHost_Install must run before a room can get a
 * world.
 */
#include "runner/physics/physics_world_host.h"

#include <memory>
#include <unordered_map>

#include "runner/core/console.h"
#include "runner/data/buffer.h"
#include "runner/data/ds.h"
#include "runner/draw/sprite.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/tpage.h"
#include "runner/physics/physics_world.h"
#include "runner/world/draw_services.h"
#include "runner/world/frame.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/path.h"
#include "runner/world/room.h"

namespace {

// Holds an instance for the physics code without owning it. The adapter lives until
// Physics_InstanceDestroyed, so its address stays the same while bodies are destroyed and made
// again.
class InstanceAdapter final : public PhysicsInstance {
 public:
  explicit InstanceAdapter(CInstance* instance) : inst(instance) {}
  int32_t Id() const override { return inst->id; }
  int32_t ObjectIndex() const override { return inst->object_index; }
  int32_t SpriteIndex() const override { return inst->sprite_index; }
  int32_t PathIndex() const override { return inst->path_index; }
  double X() const override { return inst->x; }
  double Y() const override { return inst->y; }
  // Stores floats, so a position of 0.1 reads back as about 0.100000001. The bounding box is not
  // marked here; that takes a separate MarkBoundingBoxDirty call.
  void SetPositionDirect(double x, double y) override {
    inst->x = static_cast<float>(x);
    inst->y = static_cast<float>(y);
  }
  double ImageAngle() const override { return inst->image_angle; }
  void SetImageAngle(double degrees) override { inst->SetImageAngle(static_cast<float>(degrees)); }
  double ImageXScale() const override { return inst->image_xscale; }
  double ImageYScale() const override { return inst->image_yscale; }
  void MarkBoundingBoxDirty() override { inst->bboxDirty = 1; }
  bool IsMarkedOrDeactivated() const override { return !inst->Live(); }
  CPhysicsObject* PhysicsObject() const override { return object; }
  void SetPhysicsObject(CPhysicsObject* o) override { object = o; }

  CInstance* inst;
  CPhysicsObject* object = nullptr;
};

// The cast relies on physicsObject holding what Physics_InstanceAdapter puts there, an
// InstanceAdapter. Unlike that function, this one never creates an adapter: it gives null when
// there is none.
InstanceAdapter* AdapterOf(const CInstance* instance) {
  return instance ? static_cast<InstanceAdapter*>(instance->physicsObject) : nullptr;
}

// The particle export writes at a buffer's cursor. One built-in call uses
// one buffer at a time, so one adapter serves them all.
class ParticleBufferSink final : public PhysicsBufferSink {
 public:
  IBuffer* buffer = nullptr;
  int32_t Tell() const override { return buffer->GetCursor(); }
  void SeekStart(int32_t position) override { buffer->Seek(BUFFER_SEEK_START, position); }
  void WriteU32(uint32_t v) override { buffer->Write(BUFFER_U32, static_cast<double>(v)); }
  void WriteS32(int32_t v) override { buffer->Write(BUFFER_S32, static_cast<double>(v)); }
  void WriteF32(float v) override { buffer->Write(BUFFER_F32, static_cast<double>(v)); }
};

class WorldHost final : public PhysicsHost {
 public:
  // Clears the worlds in the destructor body, while the other members still exist. Left to member
  // destruction they would go last, because worlds_ is declared first.
  ~WorldHost() override { worlds_.clear(); }

  bool HasCurrentRoom() const override { return g_World.room != nullptr; }
  CPhysicsWorld* CurrentWorld() const override { return Physics_RoomWorld(g_World.room); }
  void SetCurrentWorld(CPhysicsWorld* world) override {
    // The map takes ownership of the world, and reset deletes the one the room had before.
    if (g_World.room) worlds_[g_World.room].reset(world);
  }
  int32_t RoomSpeed() const override { return g_World.room ? g_World.room->speed : 0; }

  PhysicsInstance* FromCInstance(CInstance* instance) const override { return Physics_InstanceAdapter(instance); }
  PhysicsInstance* FindInstance(int32_t id) const override {
    CInstance* i = Instance_Find(id);
    return i ? Physics_InstanceAdapter(i) : nullptr;
  }
  // Appends to out without clearing it, and makes an adapter for each active instance that has
  // none yet.
  void ActiveInstances(std::vector<PhysicsInstance*>& out) const override {
    if (!g_World.room) return;
    for (CInstance* i = g_World.room->active.head; i; i = i->next) out.push_back(Physics_InstanceAdapter(i));
  }
  void ObjectInstances(int32_t object, std::vector<PhysicsInstance*>& out) const override {
    CObject* o = Object_Find(object);
    if (!o) return;
    for (InstanceNode* n = o->allInstances.head; n; n = n->next) out.push_back(Physics_InstanceAdapter(n->instance));
  }

  bool ObjectExists(int32_t object) const override { return Object_Find(object) != nullptr; }
  int32_t ObjectParent(int32_t object) const override {
    CObject* o = Object_Find(object);
    return o ? o->parentIndex : -1;
  }
  const char* ObjectName(int32_t object) const override {
    CObject* o = Object_Find(object);
    return o ? o->name.c_str() : nullptr;
  }
  // Copies the object's settings into a cache entry and returns its address. Entries of an
  // unordered_map don't move when it grows, so the pointer outlives calls for other objects, but
  // another call for the same object refills the entry in place.
  const ObjectPhysicsSettings* ObjectPhysics(int32_t object) const override {
    CObject* o = Object_Find(object);
    if (!o) return nullptr;
    ObjectPhysicsSettings& s = settings_[object];
    const auto& p = o->physics;
    s.usesPhysics = p.enabled;
    s.sensor = p.sensor;
    s.shapeKind = p.shape;
    s.density = p.density;
    s.restitution = p.restitution;
    s.linearDamping = p.linearDamping;
    s.angularDamping = p.angularDamping;
    s.friction = p.friction;
    s.awake = p.awake;
    s.kinematic = p.kinematic;
    s.collisionGroup = p.group;
    // The entry is reused, so old points must go first or they would pile up with each call.
    // Points are flattened to x, y pairs: (1,2), (3,4) become 1, 2, 3, 4.
    s.points.clear();
    for (const auto& point : p.points) {
      s.points.push_back(point[0]);
      s.points.push_back(point[1]);
    }
    return &s;
  }
  bool SpriteExists(int32_t sprite) const override { return Sprite_Facts(sprite) != nullptr; }
  // The returned reference is to one shared vector that the next call rebuilds, so don't keep it
  // or call again while walking it.
  const std::vector<PhysicsCollisionPair>& CollisionPairs() const override {
    pairs_.clear();
    for (const CollisionPair& p : Object_CollisionPairs()) pairs_.push_back({p.first, p.second});
    return pairs_;
  }

  void PerformCollisionEvent(PhysicsInstance* self, PhysicsInstance* other, int32_t otherObject) override {
    // Both casts count on the physics code passing back only adapters that this host gave it.
    PerformEventOnInstance(static_cast<InstanceAdapter*>(self)->inst, static_cast<InstanceAdapter*>(other)->inst,
                           kEventCollision, otherObject);
  }
  bool FollowPath(PhysicsInstance* instance) override {
    return Instance_FollowPath(static_cast<InstanceAdapter*>(instance)->inst);
  }
  void PerformEndOfPath(PhysicsInstance* instance) override {
    CInstance* i = static_cast<InstanceAdapter*>(instance)->inst;
    // The instance is both self and other in this event.
    PerformEventOnInstance(i, i, kEventOther, kOtherEndOfPath);
  }

  PhysicsBufferSink* LookupBuffer(int32_t index) override {
    bufferSink_.buffer = Buffer_Lookup(index);
    return bufferSink_.buffer ? &bufferSink_ : nullptr;
  }
  // A list's values as reals (texts and references count as 0).
  bool ListReals(int32_t index, std::vector<double>& out) override {
    CDS_List* list = DsLists().Get(index);
    if (!list) return false;
    // Sized up front so that every value keeps its list position: 3, "7", 2.5 gives 3, 0, 2.5. An
    // empty list gives true with an empty out; false means there is no such list.
    out.assign(static_cast<size_t>(list->Size()), 0.0);
    for (int32_t k = 0; k < list->Size(); ++k) {
      const RValue* v = list->GetValue(k);
      const uint32_t kind = v ? v->Kind() : KIND_UNDEFINED;
      const bool number = kind == KIND_REAL || kind == KIND_BOOL || kind == KIND_INT32 || kind == KIND_INT64;
      out[static_cast<size_t>(k)] = number ? RValue_ToReal(v) : 0.0;
    }
    return true;
  }
  // A frame of a bitmap sprite whose page texture exists: its placement in
  // the sprite, its rectangle on the page and the page's texel size.
  bool SpriteFrame(int32_t sprite, int32_t frame, ParticleSpriteFrame* out) override {
    const CSprite* s = Sprite_Data(sprite);
    if (!s || frame < 0 || frame >= s->frameCount) return false;
    const TPageEntry* e = s->GetEntry(frame);
    if (!e || !GR_Texture_Exists(e->texture)) return false;
    const TextureSlot* slot = GR_Texture_GetSlot(e->texture);
    // The page size is divided by below, so a zero width or height must be refused first. All
    // checks come before the first write, so out is untouched when the result is false.
    if (!slot || slot->width == 0 || slot->height == 0) return false;
    out->texture = e->texture;
    out->xOrigin = static_cast<float>(s->xOrigin);
    out->yOrigin = static_cast<float>(s->yOrigin);
    out->targetX = e->targetX;
    out->targetY = e->targetY;
    out->targetWidth = e->targetWidth;
    out->targetHeight = e->targetHeight;
    out->x = e->x;
    out->y = e->y;
    out->width = e->width;
    out->height = e->height;
    out->texelWidth = 1.0f / slot->width;
    out->texelHeight = 1.0f / slot->height;
    return true;
  }

  void ReportError(const char* text, bool fatal) override { Console_ReportError(text, fatal); }
  void DebugPrint(const char* text) override {
    // The text goes in as an argument, not as the format, so a percent sign in it prints as it
    // stands.
    if (g_Console.debug) g_Console.debug->Output("%s", text);
  }

  // Owns the worlds, keyed by room address. Public because the free functions below work on it
  // directly.
  std::unordered_map<const CRoom*, std::unique_ptr<CPhysicsWorld>> worlds_;

 private:
  mutable std::unordered_map<int32_t, ObjectPhysicsSettings> settings_;
  ParticleBufferSink bufferSink_;
  mutable std::vector<PhysicsCollisionPair> pairs_;
};

// Null means not installed; Physics_RoomWorld then finds no world and the room calls do nothing.
WorldHost* g_worldHost = nullptr;

}  // namespace

void PhysicsWorldHost_Install() {
  if (g_worldHost) return;
  g_worldHost = new WorldHost;
  Physics_SetHost(g_worldHost);
}

void PhysicsWorldHost_Uninstall() {
  if (!g_worldHost) return;
  // Worlds go while the host still answers for them.
  g_worldHost->worlds_.clear();
  Physics_SetHost(nullptr);
  delete g_worldHost;
  g_worldHost = nullptr;
}

PhysicsInstance* Physics_InstanceAdapter(CInstance* instance) {
  if (!instance) return nullptr;
  // The adapter is kept in the instance, so later calls return the same one with its physics
  // object still attached.
  if (!instance->physicsObject) instance->physicsObject = new InstanceAdapter(instance);
  return AdapterOf(instance);
}

CPhysicsWorld* Physics_RoomWorld(const CRoom* room) {
  if (!g_worldHost || !room) return nullptr;
  auto it = g_worldHost->worlds_.find(room);
  return it == g_worldHost->worlds_.end() ? nullptr : it->second.get();
}

void Physics_RoomStarted(CRoom* room) {
  // A room that already has a world keeps it, since replacing it would destroy the old world with
  // its bodies.
  if (!g_worldHost || !room || Physics_RoomWorld(room)) return;
  RoomPhysicsSettings s{room->physics, room->gravityX, room->gravityY, room->pixelsToMetres};
  if (auto world = PhysicsWorld_ForRoom(s, room->speed)) g_worldHost->worlds_[room] = std::move(world);
}

void Physics_RoomEnded(CRoom* room) {
  // Must run before the room's memory is freed and reused: a new room at the same address would
  // otherwise find the old world.
  if (g_worldHost) g_worldHost->worlds_.erase(room);
}

bool Physics_MotionStage(bool anyPath) {
  CPhysicsWorld* world = Physics_RoomWorld(g_World.room);
  if (!world) return false;
  // A world was found, so g_World.room can't be null here and its speed needs no check of its own.
  world->Update(g_World.room->speed, anyPath);
  return true;
}

void Physics_InstanceCreateBody(CInstance* instance) {
  // Tested before the adapter is made, so this call adds none when the current room has no physics
  // world.
  if (!Physics_RoomWorld(g_World.room)) return;
  Physics_CreateBodyForInstance(Physics_InstanceAdapter(instance));
}

void Physics_InstanceRecreateBody(CInstance* instance) {
  // Only the physics object is given up; the adapter stays and is used again for the new body.
  if (InstanceAdapter* a = AdapterOf(instance)) Physics_DestroyObject(a);
  Physics_InstanceCreateBody(instance);
}

void Physics_InstanceDestroyed(CInstance* instance) {
  InstanceAdapter* a = AdapterOf(instance);
  if (!a) return;
  // Physics_DestroyObject works through the adapter, so it comes before the delete. The field is
  // then set to null, or a later Physics_InstanceAdapter call would return the deleted adapter.
  Physics_DestroyObject(a);
  delete a;
  instance->physicsObject = nullptr;
}
