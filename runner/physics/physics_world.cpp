/*
 * Runs a room's Box2D world and carries state between its bodies and the instances. BindFixture
 * turns a fixture definition into a body with a CPhysicsObject, which then keeps the fixtures by
 * index and takes forces, velocities and mass changes. Update steps the library and the particles,
 * writes positions back to the instances and then raises collision events. Contacts gathered by
 * the listener during the steps wait in a stack until that dispatch, so events run when the
 * library again allows bodies to be created and destroyed. Contact records, joint records and
 * instances all hold pointers into the library, so removing a body or fixture has to clear them as
 * well.
 */
#include "runner/physics/physics_world.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "runner/core/console.h"
#include "runner/core/numeric.h"
#include "runner/physics/physics_debug_draw.h"
#include "runner/physics/physics_rooms.h"
#include "runner/shell/error_report.h"
#include "runner/shell/profiler.h"
#include "runner/world/draw_services.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/path.h"
#include "runner/world/room.h"
#include "runner/world/world.h"
#include "runner/world/world_lifetime.h"

// ---------------------------------------------------------------------------
// Errors and instances

namespace {
// The message of a printf-style format, cut at 1023 bytes.
struct ErrorText {
  char text[1024];
  // vsnprintf terminates the buffer even when it cuts the text, so a long message loses its end
  // but stays a valid string.
  ErrorText(const char* format, va_list args) { std::vsnprintf(text, sizeof text, format, args); }
};
}  // namespace

// Formats into a local buffer and passes the finished text to the console's error report;
// Physics_ShowError works the same way but ends in Error_Show.
void Physics_Error(bool fatal, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const ErrorText message(format, args);
  va_end(args);
  Console_ReportError(message.text, fatal);
}

void Physics_ShowError(bool abort, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const ErrorText message(format, args);
  va_end(args);
  Error_Show(message.text, abort);
}

CPhysicsObject* Physics_ObjectOf(const CInstance* instance) {
  // The cast holds only as long as nothing but a CPhysicsObject is stored in that field.
  return instance ? static_cast<CPhysicsObject*>(instance->physicsObject) : nullptr;
}

void Physics_SetObjectOf(CInstance* instance, CPhysicsObject* object) { instance->physicsObject = object; }

// For messages only: an instance whose object is not found gets a placeholder, so the result can
// go straight into a %s.
static const char* ObjectNameOf(const CInstance* instance) {
  const CObject* object = Object_Find(instance->object_index);
  return object ? object->name.c_str() : "<undefined>";
}

// A value that is not a finite number is refused where it would reach a
// body: stored there it makes every later position of the world not a number.
static bool Finite(b2Vec2 v) { return v.IsValid(); }
static bool Finite(float v) { return std::isfinite(v); }

// ---------------------------------------------------------------------------
// Contact records

void PhysicsContactRecord::AddManifold(const b2Manifold& manifold, const b2WorldManifold& world) {
  // A full record drops further manifolds, but the pair still gets its collision event with the
  // ones already held.
  if (manifoldCount >= kMaxContactManifolds) {
    if (g_Console.debug) g_Console.debug->Output("%s", "WARNING: Too many manifolds in collision\n");
    return;
  }
  // A copy, because the contact's own manifold belongs to the library and the events read this
  // record after the step.
  manifolds[manifoldCount] = manifold;
  PhysicsWorldManifold& w = worldManifolds[manifoldCount];
  w.normal = world.normal;
  w.points[0] = world.points[0];
  w.points[1] = world.points[1];
  ++manifoldCount;
}

int32_t PhysicsContactRecord::PointCount() const {
  int32_t total = 0;
  for (int32_t k = 0; k < manifoldCount; ++k) total += manifolds[k].pointCount;
  return total;
}

// Turns a point number that runs over the whole record into manifold k and point j within it. With
// manifolds of 2 and 1 points, n = 2 passes the first (before = 2) and gives k = 1, j = 0; n = 3
// is past the end and fails.
bool PhysicsContactRecord::Locate(int32_t n, int32_t* k, int32_t* j) const {
  if (n < 0) return false;
  int32_t before = 0;
  for (int32_t m = 0; m < manifoldCount; ++m) {
    int32_t c = manifolds[m].pointCount;
    if (n < before + c) {
      *k = m;
      *j = n - before;
      return true;
    }
    before += c;
  }
  return false;
}

// Gathers the reports of one fixture pair into one record, matching the pair in either order. A
// pair solved in three sub-steps of a frame therefore adds three manifolds but raises its events
// once.
void PhysicsContactStack::Push(b2Contact* contact) {
  b2Fixture* a = contact->GetFixtureA();
  b2Fixture* b = contact->GetFixtureB();
  b2WorldManifold world;
  // The world points depend on the bodies' transforms, so they are worked out now and not at
  // dispatch, when later sub-steps may have moved the bodies.
  contact->GetWorldManifold(&world);
  for (int32_t i = 0; i < count_; ++i) {
    PhysicsContactRecord& r = records_[static_cast<size_t>(i)];
    if ((r.fixtureA == a && r.fixtureB == b) || (r.fixtureA == b && r.fixtureB == a)) {
      r.AddManifold(*contact->GetManifold(), world);
      return;
    }
  }
  // Resizing may move the records, which would invalidate a pointer returned by Pop.
  if (count_ == Capacity()) records_.resize(records_.size() + kGrowth);
  PhysicsContactRecord& r = records_[static_cast<size_t>(count_++)];
  // Slots are reused after Pop, so the old count has to be cleared; manifolds left over behind it
  // are then ignored.
  r.manifoldCount = 0;
  r.fixtureA = a;
  r.fixtureB = b;
  r.AddManifold(*contact->GetManifold(), world);
}

// The last record comes out first. It stays in the array, so the pointer can be read until a later
// Push reuses the slot or grows the array.
PhysicsContactRecord* PhysicsContactStack::Pop() {
  if (count_ == 0) return nullptr;
  return &records_[static_cast<size_t>(--count_)];
}

void PhysicsContactStack::ForgetFixture(const b2Fixture* fixture) {
  // Popped records count too: the one being dispatched is among them.
  for (PhysicsContactRecord& r : records_) {
    // Set to null and not erased, so the other records keep their places. A pointer left here
    // could later equal the address of a new fixture and match the wrong pair.
    if (r.fixtureA == fixture) r.fixtureA = nullptr;
    if (r.fixtureB == fixture) r.fixtureB = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Library callbacks

class CPhysicsWorld::Filter : public b2ContactFilter {
 public:
  // Category and mask travel in the fixture's user data, where BindFixture packs them; of the
  // library's own filter data only the group index is used here.
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    return PhysicsFilter_ShouldCollide(PhysicsFilter_Category(a), PhysicsFilter_Mask(a), a->GetFilterData().groupIndex,
                                       PhysicsFilter_Category(b), PhysicsFilter_Mask(b), b->GetFilterData().groupIndex);
  }
};

class CPhysicsWorld::Listener : public b2ContactListener {
 public:
  explicit Listener(CPhysicsWorld* world) : world_(world) {}
  // The library does not solve sensor contacts, so PostSolve is not called for them and their
  // touch is recorded once, when it begins. Solid pairs are left to PostSolve, which reports them
  // in each step that solves them.
  void BeginContact(b2Contact* contact) override {
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) world_->contacts_.Push(contact);
  }
  void PostSolve(b2Contact* contact, const b2ContactImpulse*) override { world_->contacts_.Push(contact); }

 private:
  CPhysicsWorld* world_;
};

// Bodies destroyed by the library take their fixtures and joints with them:
// the contact records and the joint table must forget those.
class CPhysicsWorld::Destruction : public b2DestructionListener {
 public:
  explicit Destruction(CPhysicsWorld* world) : world_(world) {}
  void SayGoodbye(b2Joint* joint) override;
  void SayGoodbye(b2Fixture* fixture) override { world_->contacts_.ForgetFixture(fixture); }

 private:
  CPhysicsWorld* world_;
};

void CPhysicsWorld::Destruction::SayGoodbye(b2Joint* joint) {
  // Reached when the destruction of a body takes a joint with it; a joint without a record is
  // passed over.
  if (CPhysicsJoint* record = PhysicsJoint_FindByLibraryJoint(joint)) PhysicsJoint_Forget(record);
}

// ---------------------------------------------------------------------------
// World

CPhysicsWorld::CPhysicsWorld(float scale, int32_t updateSpeed)
    : updateSpeed(updateSpeed), scale(scale), world_(std::make_unique<b2World>(b2Vec2(0, 10))) {
  Init();
}

// Copies the settings only: gravity, scale, update speed and iterations. Bodies, joints, particles
// and contacts are not carried over.
CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& other)
    : updateSpeed(other.updateSpeed),
      iterations(other.iterations),
      scale(other.scale),
      world_(std::make_unique<b2World>(other.world_->GetGravity())) {
  Init();
}

// Shared by both constructors and needs world_ to exist already. The library keeps plain pointers
// to the filter, the listeners and the debug renderer and does not own them, so this object has to
// keep them alive while the world may call them.
void CPhysicsWorld::Init() {
  paused = false;
  currentContact_ = nullptr;
  filter_ = std::make_unique<Filter>();
  listener_ = std::make_unique<Listener>(this);
  destruction_ = std::make_unique<Destruction>(this);
  debugRender_ = std::make_unique<CPhysicsDebugRender>(this);
  particles_ = std::make_unique<PhysicsParticleSystem>(world_.get());
  world_->SetContactFilter(filter_.get());
  world_->SetContactListener(listener_.get());
  world_->SetDestructionListener(destruction_.get());
  world_->SetDebugDraw(debugRender_.get());
  // Forces are cleared once per frame after all sub-steps.
  world_->SetAutoClearForces(false);
  for (int32_t i = 0; i < kCategories; ++i) categories_[i] = CollisionCategory{};
}

CPhysicsWorld::~CPhysicsWorld() {
  // Needs the particle system, which is released further down.
  for (int32_t slot = 0; slot < groups_.Count(); ++slot) {
    if (PhysicsParticleGroup* g = groups_.Take(slot)) particles_->DestroyGroupParticles(g);
  }
  // Detached before it is freed, because destroying a body makes the library end its touching
  // contacts through the listener.
  world_->SetContactListener(nullptr);
  listener_.reset();
  // Every instance body of this world goes with it, whichever room the
  // instance is in, so no instance keeps a physics object into a dead world;
  // and no joint record outlives its world.
  DetachInstanceBodies();
  DeleteAllJoints();
  // Kept until the instance bodies are gone, since their destruction reports fixtures and joints
  // through it.
  world_->SetDestructionListener(nullptr);
  // The particle system holds a pointer to the world and so goes before it; the debug renderer,
  // which the world points to, goes after.
  particles_.reset();
  world_.reset();
  debugRender_.reset();
}

void CPhysicsWorld::DetachInstanceBodies() {
  b2Body* body = world_->GetBodyList();
  while (body) {
    // Read before the delete below, which destroys the current body and its link to the next.
    b2Body* next = body->GetNext();
    CInstance* instance = PhysicsBody_Instance(body);
    if (instance) {
      CPhysicsObject* object = Physics_ObjectOf(instance);
      // Only an object that owns this very body is deleted; the instance may refer to a different
      // body by now.
      if (object && object->body == body) {
        // The destructor may also destroy the next body's joints, never the
        // next body itself.
        Physics_SetObjectOf(instance, nullptr);
        delete object;
      }
    }
    body = next;
  }
}

void CPhysicsWorld::SetGravity(float gx, float gy) {
  world_->SetGravity(b2Vec2(gx, gy));
  // Sleeping bodies do not notice new gravity by themselves, so dynamic ones are woken below; zero
  // gravity gives them nothing to react to.
  if (gx == 0 && gy == 0) return;
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
    if (b->GetType() == b2_dynamicBody && !b->IsAwake()) b->SetAwake(true);
  }
}

void CPhysicsWorld::Update(int32_t roomSpeed, bool pushPositions) {
  ProfileSection section(kProfileRunner, kSectionPhysicsWorldUpdate);
  // The room speed is the divisor of the step count below.
  if (roomSpeed <= 0) return;
  // Comes before the pause test, so path movement goes on while the world is paused.
  if (pushPositions) PushInstancePositions();
  if (paused) return;
  StorePreviousPositions();
  // The library steps that fit in one room frame, with a fraction. Update speed 60 at room speed
  // 40 gives 1.5: one step of 1/60 s and one of 0.5/60 s, together the frame's 1/40 s.
  float remaining = static_cast<float>(static_cast<double>(updateSpeed) / static_cast<double>(roomSpeed));
  const float step = 1.0f / static_cast<float>(updateSpeed);
  while (remaining > 0) {
    const float dt = remaining > 1 ? step : remaining * step;
    // The one iteration count serves both the velocity and the position solver.
    world_->Step(dt, iterations, iterations);
    particles_->Step(dt);
    float next = remaining - 1;
    // Past 2^24 a single-precision count no longer goes down by one.
    if (next == remaining) break;
    remaining = next;
  }
  world_->ClearForces();
  // Instances get their new positions before any event runs, so a collision event sees where the
  // frame has ended.
  WriteBackInstances();
  DispatchCollisionEvents();
}

// Runs once per frame, before the first sub-step, so the previous position is one frame old
// however many sub-steps follow. The values stay in metres.
void CPhysicsWorld::StorePreviousPositions() {
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
    CPhysicsObject* object = Physics_ObjectOf(PhysicsBody_Instance(b));
    // A body without an instance also ends up here, since Physics_ObjectOf takes null and gives
    // null.
    if (!object) continue;
    const b2Vec2& p = b->GetPosition();
    object->previousX = p.x;
    object->previousY = p.y;
  }
}

void CPhysicsWorld::WriteBackInstances() {
  const float inv = 1.0f / scale;
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
    CInstance* instance = PhysicsBody_Instance(b);
    CPhysicsObject* object = Physics_ObjectOf(instance);
    if (!object) continue;
    float ox = object->offsetX, oy = object->offsetY;
    const float angle = b->GetAngle();
    // The body stands at the instance's position minus the turned offset, so adding the offset,
    // turned by the body's angle, gives the instance's position. The offset is in pixels: (8, 0)
    // at a quarter turn becomes (0, 8).
    if (ox != 0 || oy != 0) {
      const float c = std::cos(angle), s = std::sin(angle);
      const float rx = ox * c - oy * s;
      const float ry = oy * c + ox * s;
      ox = rx;
      oy = ry;
    }
    const b2Vec2& p = b->GetPosition();
    // The position is written directly, past the position setter.
    instance->x = p.x * inv + ox;
    instance->y = p.y * inv + oy;
    // The image angle turns the opposite way to the body's angle and is in degrees.
    instance->SetImageAngle(static_cast<float>(-static_cast<double>(angle) * 180.0 / kPi));
    // x and y were written without their setter, so the bounding box has to be marked as out of
    // date here.
    instance->bboxDirty = 1;
  }
}

void CPhysicsWorld::PushInstancePositions() {
  if (!g_WorldGame.room) return;
  // The path events may add or remove instances: the pass goes over the
  // instances active when it starts. One destroyed or deactivated earlier in
  // the frame waits in the list for the removal pass and, as in every stage,
  // neither moves nor raises an event.
  std::vector<CInstance*> instances;
  for (CInstance* i = g_WorldGame.room->active.head; i; i = i->next) instances.push_back(i);
  for (CInstance* instance : instances) {
    // Tested when the instance's turn comes, because the path event of an earlier one may have
    // destroyed it since the list was made.
    if (!instance->Live() || instance->path_index < 0) continue;
    if (Instance_FollowPath(instance)) PerformEventOnInstance(instance, instance, kEventOther, kOtherEndOfPath);
    // Looked up after the event, which may have replaced or removed the body.
    CPhysicsObject* object = Physics_ObjectOf(instance);
    // Static and kinematic bodies follow the path. A dynamic one stays where the solver put it,
    // and when the world is stepped the write-back replaces the instance's path position with the
    // body's.
    if (object && object->body->GetType() != b2_dynamicBody) {
      object->SetPosition(static_cast<float>(static_cast<double>(instance->x) * scale),
                          static_cast<float>(static_cast<double>(instance->y) * scale));
    }
  }
}

void CPhysicsWorld::DispatchCollisionEvents() {
  while (PhysicsContactRecord* record = contacts_.Pop()) {
    // ForgetFixture leaves null for a fixture destroyed since the record was made, possibly by an
    // earlier event of this loop.
    if (!record->fixtureA || !record->fixtureB) continue;
    b2Body* bodyA = record->fixtureA->GetBody();
    b2Body* bodyB = record->fixtureB->GetBody();
    if (!bodyA || !bodyB) continue;
    CInstance* a = PhysicsBody_Instance(bodyA);
    CInstance* b = PhysicsBody_Instance(bodyB);
    // The collision variables read the contact through this pointer. It is null again after both
    // events, so outside a dispatch they find no collision.
    currentContact_ = record;
    if (a && b) {
      // Both halves of a record run, even when A's event removed a fixture of
      // the pair: only later records of a removed fixture raise nothing. B's
      // half is safe then: instances are deleted only by the removal pass
      // after the stage, records are pushed only by the library step (the
      // array does not move under `record`), and the collision variables read
      // nothing through a fixture the record no longer names. Each half's
      // subtype is the other instance's object when that half runs, so B
      // meets A as whatever object A's own event changed it into.
      PerformEventOnInstance(a, b, kEventCollision, b->object_index);
      PerformEventOnInstance(b, a, kEventCollision, a->object_index);
    }
    currentContact_ = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Collision variables

const PhysicsContactRecord* CPhysicsWorld::ContactFor(const CInstance* instance) const {
  // Gives the record being dispatched only to an instance that takes part in it; any other
  // instance is treated as having no collision.
  const PhysicsContactRecord* r = currentContact_;
  if (!r || !instance) return nullptr;
  // A fixture that an event has destroyed is null by now, so it no longer ties its instance to the
  // record.
  if (r->fixtureA && PhysicsBody_Instance(r->fixtureA->GetBody()) == instance) return r;
  if (r->fixtureB && PhysicsBody_Instance(r->fixtureB->GetBody()) == instance) return r;
  return nullptr;
}

int32_t CPhysicsWorld::GetCollisionPointCount(const CInstance* instance) const {
  const PhysicsContactRecord* r = ContactFor(instance);
  return r ? r->PointCount() : 0;
}

bool CPhysicsWorld::GetCollisionPoint(const CInstance* instance, int32_t n, double* x, double* y) const {
  const PhysicsContactRecord* r = ContactFor(instance);
  int32_t k, j;
  if (!r || !r->Locate(n, &k, &j)) return false;
  // Contact points are stored in metres and returned in room units.
  const float inv = 1.0f / scale;
  *x = r->worldManifolds[k].points[j].x * inv;
  *y = r->worldManifolds[k].points[j].y * inv;
  return true;
}

// The number counts points, not manifolds, so both points of one manifold give the same normal. It
// is a direction and takes no scale, and it is not turned round for the instance that asks.
bool CPhysicsWorld::GetCollisionNormal(const CInstance* instance, int32_t n, double* x, double* y) const {
  const PhysicsContactRecord* r = ContactFor(instance);
  int32_t k, j;
  if (!r || !r->Locate(n, &k, &j)) return false;
  *x = r->worldManifolds[k].normal.x;
  *y = r->worldManifolds[k].normal.y;
  return true;
}

// ---------------------------------------------------------------------------
// Categories and binding

int32_t CPhysicsWorld::CategoryOwnerObject(int32_t object, int32_t partners) const {
  // Climbs the parent chain while the parent has exactly as many collision partners as the object,
  // and returns the last ancestor that does. Objects that match share one of the limited
  // categories: a child and a parent with 3 pairs each use the parent's slot, while a parent with
  // 2 leaves the child its own.
  const std::vector<CollisionPair>& pairs = Object_CollisionPairs();
  int32_t current = object;
  // A parent chain is finite in a well-formed object table; the bound keeps a
  // cyclic one from hanging.
  for (int32_t guard = 0; guard < 100000; ++guard) {
    const CObject* o = Object_Find(current);
    const int32_t parent = o ? o->parentIndex : -1;
    if (parent < 0 || !Object_Find(parent)) break;
    int32_t count = 0;
    for (const CollisionPair& p : pairs) {
      // Pairs whose other side is -1 are left out, as they are when AssignCollisionCategory counts
      // the partners.
      if ((p.first == parent && p.second != -1) || (p.second == parent && p.first != -1)) ++count;
    }
    if (count != partners) break;
    current = parent;
  }
  return current;
}

// Returns the slot the owner already has, else claims the first free one, else reports an error
// and returns -1. The slot number fixes the bit: slot 3 has bit 8.
int32_t CPhysicsWorld::FindCollisionCategory(int32_t owner) {
  for (int32_t i = 0; i < kCategories; ++i) {
    if (categories_[i].object == owner) return i;
  }
  for (int32_t i = 0; i < kCategories; ++i) {
    if (categories_[i].object == -1) {
      categories_[i] = CollisionCategory{owner, 1u << i, 0};
      return i;
    }
  }
  const CObject* o = Object_Find(owner);
  const char* name = o ? o->name.c_str() : nullptr;
  Physics_Error(false,
                "Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
                "collision overheads where possible.",
                name ? name : "<undefined>");
  return -1;
}

int32_t CPhysicsWorld::AssignCollisionCategory(int32_t object) {
  std::vector<int32_t> partners;
  for (const CollisionPair& p : Object_CollisionPairs()) {
    int32_t partner;
    if (p.first == object) partner = p.second;
    else if (p.second == object) partner = p.first;
    else continue;
    if (partner != -1) partners.push_back(partner);
  }
  // An object without partners takes no slot, which leaves the limited categories to objects that
  // collide.
  if (partners.empty()) return -1;
  int32_t owner = CategoryOwnerObject(object, static_cast<int32_t>(partners.size()));
  int32_t slot = FindCollisionCategory(owner);
  if (slot < 0) return -1;
  // Links are made on both sides. With this object in slot 0 and a partner in slot 2, slot 0's
  // mask gains 4 and slot 2's mask gains 1. A partner that holds no slot adds nothing here.
  for (int32_t partner : partners) {
    for (CollisionCategory& e : categories_) {
      if (e.object != partner) continue;
      categories_[slot].mask |= e.bit;
      e.mask |= categories_[slot].bit;
    }
  }
  return slot;
}

// Assigning a category can widen the masks of slots that bound fixtures already use, so the packed
// values are renewed over all bodies.
void CPhysicsWorld::ApplyCollisionCategories() {
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
    const CPhysicsObject* object = Physics_ObjectOf(PhysicsBody_Instance(b));
    if (!object) continue;
    int32_t slot = object->categorySlot;
    if (slot < 0) continue;
    const uintptr_t packed = PhysicsFilter_Pack(categories_[slot].bit, categories_[slot].mask);
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      // An unchanged fixture is skipped; Refilter makes the library test the fixture's contacts
      // again and is needed only for a new value.
      if (f->GetUserData().pointer == packed) continue;
      f->GetUserData().pointer = packed;
      f->Refilter();
    }
  }
}

// Returns the fixture's index in the instance's physics object, or -1 when nothing was bound. The
// first fixture creates the body; a later one is only added to it, and the type, damping, awake
// state and offset it asks for are not used.
int32_t CPhysicsWorld::BindFixture(CPhysicsFixture* def, CInstance* instance, float offsetX, float offsetY) {
  if (def->ShapeKind() == FixtureShapeKind::kNone) {
    Physics_ShowError(true, "No fixture shape data present for %s\n", ObjectNameOf(instance));
    return -1;
  }
  // The library clones the shape in CreateFixture, so this one may be freed when the function
  // returns.
  std::unique_ptr<b2Shape> shape = def->BuildShape(ObjectNameOf(instance));
  if (!shape) return -1;
  // Checked before a category is assigned, so a refused definition uses up no slot.
  if (!Finite(def->density) || def->density < 0 || !Finite(def->friction) || !Finite(def->restitution) ||
      !Finite(def->linearDamping) || def->linearDamping < 0 || !Finite(def->angularDamping) ||
      def->angularDamping < 0 || !Finite(offsetX) || !Finite(offsetY)) {
    Physics_Error(false,
                  "Cannot bind fixture %d to %s: density and damping must be finite and not negative, friction "
                  "and restitution finite",
                  def->id, ObjectNameOf(instance));
    return -1;
  }
  const int32_t slot = AssignCollisionCategory(instance->object_index);
  b2FixtureDef fd;
  fd.shape = shape.get();
  fd.friction = def->friction;
  fd.restitution = def->restitution;
  fd.density = def->density;
  fd.isSensor = def->sensor;
  fd.filter.groupIndex = def->filter.group;
  fd.userData.pointer = slot >= 0 ? PhysicsFilter_Pack(categories_[slot].bit, categories_[slot].mask) : 0;

  CPhysicsObject* object = Physics_ObjectOf(instance);
  if (object) {
    b2Fixture* f = object->body->CreateFixture(&fd);
    if (!f) return -1;
    return object->AddFixture(f);
  }

  b2BodyDef bd;
  // Density decides first: a definition marked kinematic but with a density above 0 gives a
  // dynamic body.
  if (def->density > 0) bd.type = b2_dynamicBody;
  else if (def->kinematic) bd.type = b2_kinematicBody;
  else bd.type = b2_staticBody;
  // The inverse of the conversion in WriteBackInstances: an image angle of 90 degrees becomes
  // about -1.571 radians.
  const float angle = static_cast<float>(-static_cast<double>(instance->image_angle) * kPi / 180.0);
  float rx = offsetX, ry = offsetY;
  if (rx != 0 || ry != 0) {
    const float c = std::cos(angle), s = std::sin(angle);
    rx = offsetX * c - offsetY * s;
    ry = offsetY * c + offsetX * s;
  }
  // The turned offset is taken off in pixels and the result scaled to metres: x 100 with offset 8,
  // no rotation and scale 0.1 gives 9.2.
  bd.position.Set(static_cast<float>((static_cast<double>(instance->x) - rx) * scale),
                  static_cast<float>((static_cast<double>(instance->y) - ry) * scale));
  bd.angle = angle;
  // The library asserts on such values, so they are stopped before CreateBody.
  if (!Finite(bd.position) || !Finite(bd.angle)) {
    Physics_Error(false, "Cannot create a physics body for %s: its position or angle is not a finite number",
                  ObjectNameOf(instance));
    return -1;
  }
  bd.linearDamping = def->linearDamping;
  bd.angularDamping = def->angularDamping;
  bd.allowSleep = true;
  bd.awake = def->awake;
  // The loops over the body list find their way back to the instance through this pointer.
  bd.userData.pointer = reinterpret_cast<uintptr_t>(instance);
  b2Body* body = world_->CreateBody(&bd);
  if (!body) return -1;
  b2Fixture* f = body->CreateFixture(&fd);
  object = new CPhysicsObject(this, body, slot, offsetX, offsetY);
  // Has to come before ApplyCollisionCategories, which finds the body's category slot through the
  // instance.
  Physics_SetObjectOf(instance, object);
  const int32_t index = object->AddFixture(f);
  ApplyCollisionCategories();
  return index;
}

// Takes room units and degrees. The angle keeps its sign, so it is a body angle and not an image
// angle.
b2Transform CPhysicsWorld::OverlapTransform(double x, double y, double degrees) const {
  const float angle = static_cast<float>(degrees) * 3.1415927f / 180.0f;
  return b2Transform(b2Vec2(static_cast<float>(x) * scale, static_cast<float>(y) * scale), b2Rot(angle));
}

// Tests self as if it stood at the given transform against other where it is now; neither body is
// moved. It stops at the first pair of fixtures that overlap.
bool CPhysicsWorld::TestOverlap(CInstance* self, CInstance* other, const b2Transform& at) const {
  CPhysicsObject* a = Physics_ObjectOf(self);
  CPhysicsObject* b = Physics_ObjectOf(other);
  if (!a || !b) return false;
  for (b2Fixture* fa = a->body->GetFixtureList(); fa; fa = fa->GetNext()) {
    for (b2Fixture* fb = b->body->GetFixtureList(); fb; fb = fb->GetNext()) {
      if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, at, b->body->GetTransform())) return true;
    }
  }
  return false;
}

void CPhysicsWorld::DestroyBody(b2Body* body) { world_->DestroyBody(body); }

std::unique_ptr<CPhysicsWorld> PhysicsWorld_ForRoom(const RoomPhysicsSettings& settings, int32_t roomSpeed) {
  if (!settings.usesPhysics) return nullptr;
  // As in physics_world_create: the write-back divides by the scale, and
  // below 0 every radius and half size turns negative.
  if (!std::isfinite(settings.pixelsToMetres) || settings.pixelsToMetres <= 0) {
    Physics_Error(false, "The room's physics scale must be a finite number above 0");
    return nullptr;
  }
  // The room speed is also the update speed, so while the room speed stays the same each frame is
  // one full library step.
  auto world = std::make_unique<CPhysicsWorld>(settings.pixelsToMetres, roomSpeed);
  world->SetGravity(static_cast<float>(settings.gravityX), static_cast<float>(settings.gravityY));
  return world;
}

// ---------------------------------------------------------------------------
// Bodies of instances

void Physics_CreateBodyForInstance(CInstance* instance) {
  const CObject* object = Object_Find(instance->object_index);
  CPhysicsWorld* world = Physics_CurrentWorld();
  if (!object || !object->physics.enabled || !world || !Sprite_Facts(instance->sprite_index)) return;
  const package::ObjectPhysics& settings = object->physics;
  // Points in pixels relative to the sprite origin.
  const std::vector<std::array<float, 2>>& points = settings.points;
  // Only a carrier for the shape and settings: BindFixture reads it, and it is deleted at the end
  // of this function while the body keeps its own copies.
  CPhysicsFixture* def = PhysicsFixture_Create();
  const float s = world->scale;
  float offsetX = 0, offsetY = 0;
  const size_t pointCount = points.size();
  const char* name = ObjectNameOf(instance);
  const double xscale = instance->image_xscale, yscale = instance->image_yscale;
  switch (settings.shape) {
    case 0: {  // a circle: its centre, then a point of its radius
      // The body is made even when the data is short: a missing centre is the
      // origin, a missing radius point gives a circle of radius 0.
      if (pointCount < 2) Physics_ShowError(false, "Corrupt shape data for %s\n", name);
      double imageScale = xscale;
      // Scales less than 0.0001 apart count as equal, so 1 and 1.00005 raise no error.
      if (std::fabs(xscale - yscale) >= 0.0001) {
        Physics_ShowError(
            false, "Image scale for physics object using circle collision should not vary across axes: %s\n", name);
        imageScale = 1;
      }
      if (pointCount >= 1) {
        // The offset is the negated centre in pixels. A centre of (16, 16) at image scale 2 gives
        // (-32, -32), and since BindFixture subtracts it, the body lands on the circle's centre.
        offsetX = static_cast<float>(-points[0][0] * imageScale);
        offsetY = static_cast<float>(-points[0][1] * imageScale);
      }
      // A mirrored sprite (both scales negative) or a radius point left of the
      // centre would give a negative radius, which the physics library cannot
      // collide: the radius is its size.
      const double radius = pointCount >= 2 ? points[1][0] * s * imageScale : 0.0;
      def->SetCircleShape(static_cast<float>(std::fabs(radius)));
      break;
    }
    case 1:    // a box
    case 2: {  // a polygon
      def->SetPolygonShape();
      // Mirroring along one axis reverses the winding of the points, so they are added from last
      // to first. Mirroring along both is a half turn and keeps the order.
      const bool reverse = xscale * yscale < 0;
      for (size_t n = 0; n < pointCount; ++n) {
        size_t i = reverse ? pointCount - 1 - n : n;
        def->AddPoint(static_cast<float>(points[i][0] * s * xscale), static_cast<float>(points[i][1] * s * yscale));
      }
      break;
    }
    default: break;
  }
  def->linearDamping = settings.linearDamping;
  def->angularDamping = settings.angularDamping;
  def->sensor = settings.sensor;
  def->filter.group = static_cast<int16_t>(settings.group);
  def->density = settings.density;
  def->restitution = settings.restitution;
  def->friction = settings.friction;
  def->awake = settings.awake;
  if (settings.kinematic) def->kinematic = true;
  world->BindFixture(def, instance, offsetX, offsetY);
  PhysicsFixture_Delete(def->id);
}

void Physics_DestroyObject(CInstance* instance) {
  CPhysicsObject* object = Physics_ObjectOf(instance);
  if (!object) return;
  // Cleared first, so that nothing reached from the destructor finds the dying object through the
  // instance.
  Physics_SetObjectOf(instance, nullptr);
  delete object;
}

// ---------------------------------------------------------------------------
// Physics objects

CPhysicsObject::CPhysicsObject(CPhysicsWorld* world, b2Body* body, int32_t categorySlot, float offsetX, float offsetY)
    : world(world),
      body(body),
      offsetX(offsetX),
      offsetY(offsetY),
      previousX(body->GetPosition().x),
      previousY(body->GetPosition().y),
      categorySlot(categorySlot) {}

CPhysicsObject::~CPhysicsObject() {
  // The body goes from its own world even when the current room has none (a
  // persistent instance): left there it would go on colliding with no instance.
  world->DeleteBodyJoints(body);
  // The library destroys the fixtures with the body.
  world->DestroyBody(body);
}

void CPhysicsObject::Wake() {
  if (!body->IsAwake()) body->SetAwake(true);
}

// Takes metres. The body is placed directly, keeping its angle and velocity, and is woken so that
// it reacts to its new surroundings.
void CPhysicsObject::SetPosition(float x, float y) {
  if (!Finite(x) || !Finite(y)) return;
  body->SetTransform(b2Vec2(x, y), body->GetAngle());
  Wake();
}

void CPhysicsObject::SetRotation(float degrees) {
  const float angle = static_cast<float>(static_cast<double>(degrees) * kPi / 180.0);
  // Tested after the conversion, so this is the value the body would store.
  if (!Finite(angle)) return;
  body->SetTransform(body->GetPosition(), angle);
  Wake();
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
  if (!Finite(vx) || !Finite(vy)) return;
  const bool nonZero = vx != 0 || vy != 0;
  // A static body cannot hold a velocity, so one other than zero first makes it kinematic; a zero
  // velocity leaves it static.
  if (nonZero && body->GetType() == b2_staticBody) body->SetType(b2_kinematicBody);
  if (body->GetType() != b2_staticBody) body->SetLinearVelocity(b2Vec2(vx, vy));
  Wake();
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond) {
  const float w = static_cast<float>(static_cast<double>(degreesPerSecond) * kPi / 180.0);
  if (!Finite(w)) return;
  // Unlike a linear velocity, this does not change the type, and a static body keeps still.
  if (body->GetType() != b2_staticBody) body->SetAngularVelocity(w);
  Wake();
}

void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy) {
  if (body->GetType() != b2_dynamicBody || !Finite(b2Vec2(px, py)) || !Finite(b2Vec2(fx, fy))) return;
  // The point and force are in world coordinates. The last argument wakes a sleeping body, which
  // would otherwise ignore the force.
  body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

// Changes the velocity at once, whereas a force adds up until Update clears it after the
// sub-steps.
void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy) {
  if (body->GetType() != b2_dynamicBody || !Finite(b2Vec2(px, py)) || !Finite(b2Vec2(ix, iy))) return;
  body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyLocalForce(float px, float py, float fx, float fy) {
  // The point is turned and moved with the body, the force only turned. For a body at (5, 0) with
  // a quarter turn, point (1, 0) becomes (5, 1) and force (1, 0) becomes (0, 1). ApplyForce then
  // checks the type and the values.
  b2Vec2 p = body->GetWorldPoint(b2Vec2(px, py));
  b2Vec2 f = body->GetWorldVector(b2Vec2(fx, fy));
  ApplyForce(p.x, p.y, f.x, f.y);
}

void CPhysicsObject::ApplyLocalImpulse(float px, float py, float ix, float iy) {
  b2Vec2 p = body->GetWorldPoint(b2Vec2(px, py));
  b2Vec2 i = body->GetWorldVector(b2Vec2(ix, iy));
  ApplyImpulse(p.x, p.y, i.x, i.y);
}

void CPhysicsObject::ApplyTorque(float torque) {
  if (body->GetType() != b2_dynamicBody || !Finite(torque)) return;
  body->ApplyTorque(torque, true);
}

void CPhysicsObject::ApplyAngularImpulse(float impulse) {
  if (body->GetType() != b2_dynamicBody || !Finite(impulse)) return;
  body->ApplyAngularImpulse(impulse, true);
}

bool CPhysicsObject::SetMassProperties(float mass, float cx, float cy, float inertia) {
  if (!Finite(mass) || !Finite(cx) || !Finite(cy) || !Finite(inertia)) return false;
  b2MassData data;
  data.mass = mass;
  data.center.Set(cx, cy);
  data.I = inertia;
  // The library needs an inertia about the centre above zero once the mass
  // is moved there; a smaller one would stop it.
  if (body->GetType() == b2_dynamicBody && !body->IsFixedRotation() && inertia > 0) {
    // The library takes a mass of 0 or less as 1, and this test has to use the same number.
    const float m = mass > 0 ? mass : 1.0f;
    // The given inertia is about the body's origin, and the library subtracts the mass times the
    // squared distance of the centre. With mass 2 and centre (1, 0), an inertia of 2 leaves 0 and
    // is refused, while 3 leaves 1.
    if (inertia - m * b2Dot(data.center, data.center) <= 0) return false;
  }
  // The library ignores this for a body that is not dynamic, and the result is still true.
  body->SetMassData(&data);
  return true;
}

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture) {
  // A fixture of another body takes its index all the same, and names
  // nothing.
  if (fixture && fixture->GetBody() == body) return fixtures_.Insert(fixture);
  // Grows the table by one slot without filling it, for a null fixture too.
  const int32_t index = fixtures_.Count();
  fixtures_.Extend(index + 1);
  return index;
}

// An index without a fixture reads as 0, which the caller cannot tell from a real friction of 0;
// the density and restitution getters do the same.
float CPhysicsObject::GetFixtureFriction(int32_t index) const {
  b2Fixture* f = Fixture(index);
  return f ? f->GetFriction() : 0;
}
float CPhysicsObject::GetFixtureDensity(int32_t index) const {
  b2Fixture* f = Fixture(index);
  return f ? f->GetDensity() : 0;
}
float CPhysicsObject::GetFixtureRestitution(int32_t index) const {
  b2Fixture* f = Fixture(index);
  return f ? f->GetRestitution() : 0;
}
void CPhysicsObject::SetFixtureFriction(int32_t index, float value) {
  // The library mixes friction when a contact is made, so contacts that already exist keep their
  // old value.
  if (b2Fixture* f = Fixture(index); f && Finite(value)) f->SetFriction(value);
}
void CPhysicsObject::SetFixtureRestitution(int32_t index, float value) {
  if (b2Fixture* f = Fixture(index); f && Finite(value)) f->SetRestitution(value);
}
void CPhysicsObject::SetFixtureDensity(int32_t index, float value) {
  b2Fixture* f = Fixture(index);
  if (!f) return;
  // The library takes only a density of 0 or more (it asserts on others): a
  // negative one would give the body a negative mass.
  if (!Finite(value) || value < 0) {
    Physics_Error(false, "The density of a fixture must be a finite number of 0 or more");
    return;
  }
  f->SetDensity(value);
  // Setting a density does not change the mass by itself. This recomputes it from the fixtures,
  // which also replaces values given through SetMassProperties.
  body->ResetMassData();
}

bool CPhysicsObject::RemoveFixture(int32_t index) {
  b2Fixture* f = fixtures_.Take(index);
  if (!f) return false;
  // The destruction listener hears only of fixtures that go with their body, so a fixture
  // destroyed alone has to be taken out of the contact records here, while its pointer is still
  // valid.
  world->contacts_.ForgetFixture(f);
  body->DestroyFixture(f);
  return true;
}
