// The room's physics world: the library world plus the runner's scale,
// stepping, collision categories, contact stack, joints and instance bodies.
//
// Scripts work in pixels, degrees and y pointing down; the library in metres
// and radians. metres = pixels * scale, and an instance's image_angle is the
// negated body angle in degrees.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "runner/core/id_pool.h"
#include "runner/physics/physics_fixture.h"
#include "runner/physics/physics_particles.h"

class CInstance;
class CPhysicsObject;
class CPhysicsWorld;
class CPhysicsDebugRender;
class IBuffer;

// Formats and reports a runtime error (printf-style); `fatal` ends the game
// after the current step.
void Physics_Error(bool fatal, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Shows and logs the formatted text as it is, without the running event and
// script stack; `abort` ends the game after the current step.
void Physics_ShowError(bool abort, const char* format, ...) __attribute__((format(printf, 2, 3)));

// An instance's physics object (kept in its physicsObject field), or null.
CPhysicsObject* Physics_ObjectOf(const CInstance* instance);
void Physics_SetObjectOf(CInstance* instance, CPhysicsObject* object);

// One frame of a sprite as particles are drawn with it.
struct ParticleSpriteFrame {
  int32_t texture = -1;
  float xOrigin = 0, yOrigin = 0;  // the sprite's origin
  float targetX = 0, targetY = 0;  // frame placement inside the sprite
  float targetWidth = 0, targetHeight = 0;
  float x = 0, y = 0, width = 0, height = 0;  // frame rectangle on its texture page
  float texelWidth = 0, texelHeight = 0;      // 1 / texture size
};
// A frame of a bitmap sprite whose page texture exists: its placement in
// the sprite, its rectangle on the page and the page's texel size; false
// otherwise.
bool Physics_ParticleSpriteFrame(int32_t sprite, int32_t frame, ParticleSpriteFrame* out);

// ---------------------------------------------------------------------------
// Contacts recorded during the library steps of one frame, one record per
// touching fixture pair.
inline constexpr int32_t kMaxContactManifolds = 8;

struct PhysicsWorldManifold {
  b2Vec2 normal;
  b2Vec2 points[2];
};

struct PhysicsContactRecord {
  int32_t manifoldCount = 0;
  b2Fixture* fixtureA = nullptr;  // null once the fixture was removed
  b2Fixture* fixtureB = nullptr;
  b2Manifold manifolds[kMaxContactManifolds];
  PhysicsWorldManifold worldManifolds[kMaxContactManifolds];

  void AddManifold(const b2Manifold& manifold, const b2WorldManifold& world);
  int32_t PointCount() const;
  // Finds manifold k and point j of contact point n counted across the
  // manifolds; false when n is outside them.
  bool Locate(int32_t n, int32_t* k, int32_t* j) const;
};

class PhysicsContactStack {
 public:
  static constexpr int32_t kGrowth = 10;
  PhysicsContactStack() : records_(kGrowth) {}

  void Push(b2Contact* contact);
  // The most recently appended record, or null when empty.
  PhysicsContactRecord* Pop();
  void ForgetFixture(const b2Fixture* fixture);
  int32_t Count() const { return count_; }
  int32_t Capacity() const { return static_cast<int32_t>(records_.size()); }
  PhysicsContactRecord& At(int32_t i) { return records_[static_cast<size_t>(i)]; }

 private:
  std::vector<PhysicsContactRecord> records_;
  int32_t count_ = 0;
};

// ---------------------------------------------------------------------------
// An instance's part in the world: its body, the body offset, the position
// before the last step, its category slot and its fixtures by index.
class CPhysicsObject {
 public:
  CPhysicsObject(CPhysicsWorld* world, b2Body* body, int32_t categorySlot, float offsetX, float offsetY);
  // Deletes the body's joints and destroys the body in its world.
  ~CPhysicsObject();
  CPhysicsObject(const CPhysicsObject&) = delete;
  CPhysicsObject& operator=(const CPhysicsObject&) = delete;

  void SetPosition(float x, float y);
  // The angle in degrees and the angular velocity in degrees per second are
  // single-precision values; the conversion to radians is done in double.
  void SetRotation(float degrees);
  void SetLinearVelocity(float vx, float vy);
  void SetAngularVelocity(float degreesPerSecond);
  void ApplyForce(float px, float py, float fx, float fy);
  void ApplyImpulse(float px, float py, float ix, float iy);
  void ApplyLocalForce(float px, float py, float fx, float fy);
  void ApplyLocalImpulse(float px, float py, float ix, float iy);
  void ApplyTorque(float torque);
  void ApplyAngularImpulse(float impulse);
  // False (nothing changed) for values the library cannot take.
  bool SetMassProperties(float mass, float cx, float cy, float inertia);

  int32_t AddFixture(b2Fixture* fixture);
  b2Fixture* Fixture(int32_t index) const { return fixtures_.Get(index); }
  // The index the next bound fixture takes.
  int32_t NextFixtureIndex() const { return fixtures_.Count(); }
  float GetFixtureFriction(int32_t index) const;
  float GetFixtureDensity(int32_t index) const;
  float GetFixtureRestitution(int32_t index) const;
  void SetFixtureFriction(int32_t index, float value);
  void SetFixtureRestitution(int32_t index, float value);
  void SetFixtureDensity(int32_t index, float value);
  bool RemoveFixture(int32_t index);

  void Wake();

  CPhysicsWorld* const world;
  b2Body* const body;
  float offsetX, offsetY;
  float previousX, previousY;
  int32_t categorySlot;

 private:
  // The body's fixtures by the index binding gave them: from 0, never
  // reused on the body. The body owns the fixtures.
  IdPool<b2Fixture, id_pool::Doubling<4>, id_pool::NeverReuse> fixtures_;
};

// ---------------------------------------------------------------------------
// Joints: one process-wide table by id; ids count from 1 and are not reused.
enum PhysicsJointKind : int32_t {
  kJointRevolute = 1,
  kJointPrismatic = 2,
  kJointDistance = 3,
  kJointPulley = 4,
  kJointGear = 6,
  kJointWheel = 7,
  kJointWeld = 8,
  kJointFriction = 9,
  kJointRope = 10,
};

struct CPhysicsJoint {
  CPhysicsWorld* world;
  b2Joint* joint;
  int32_t id;
  int32_t kind;  // PhysicsJointKind; a rope is a library distance joint
  // Springs as scripts give them; the library holds stiffness and damping.
  float frequency = 0;
  float dampingRatio = 0;

  void EnableMotor(bool on);
  double GetValue(int32_t code) const;
  void SetValue(int32_t code, double value);
};

CPhysicsJoint* PhysicsJoint_Find(int32_t id);
CPhysicsJoint* PhysicsJoint_FindByLibraryJoint(const b2Joint* joint);
// Drops a record whose library joint is being destroyed.
void PhysicsJoint_Forget(CPhysicsJoint* record);

// Parameters of the joint constructors, in metres and radians. The library's
// vector type leaves its fields unset, so every point starts at the origin.
struct RevoluteJointParams {
  b2Vec2 anchor{0, 0};
  float lower = 0, upper = 0;
  bool limit = false;
  float maxMotorTorque = 0, motorSpeed = 0;
  bool motor = false;
  bool collide = false;
};
struct PrismaticJointParams {
  b2Vec2 anchor{0, 0}, axis{0, 0};
  float lower = 0, upper = 0;
  bool limit = false;
  float maxMotorForce = 0, motorSpeed = 0;
  bool motor = false;
  bool collide = false;
};
struct PulleyJointParams {
  b2Vec2 ground1{0, 0}, ground2{0, 0}, local1{0, 0}, local2{0, 0};
  float ratio = 1;
  bool collide = false;
};
struct WheelJointParams {
  b2Vec2 anchor{0, 0}, axis{0, 0};
  bool motor = false;
  float maxMotorTorque = 0, motorSpeed = 0, frequency = 0, dampingRatio = 0;
  bool collide = false;
};

// ---------------------------------------------------------------------------
struct CollisionCategory {
  int32_t object = -1;
  uint32_t bit = 0;
  uint32_t mask = 0;
};

class CPhysicsWorld {
 public:
  static constexpr int32_t kCategories = 32;

  CPhysicsWorld(float scale, int32_t updateSpeed);
  // A world with another's update speed, iterations, scale and gravity.
  explicit CPhysicsWorld(const CPhysicsWorld& other);
  ~CPhysicsWorld();
  CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

  b2World* World() const { return world_.get(); }

  void SetGravity(float gx, float gy);
  // One frame: path pass, sub-steps, write-back, collision events.
  void Update(int32_t roomSpeed, bool pushPositions);
  void StorePreviousPositions();
  void WriteBackInstances();
  void PushInstancePositions();
  void DispatchCollisionEvents();

  // ---- fixtures and categories ----
  int32_t BindFixture(CPhysicsFixture* definition, CInstance* instance, float offsetX, float offsetY);
  int32_t AssignCollisionCategory(int32_t object);
  int32_t CategoryOwnerObject(int32_t object, int32_t partners) const;
  int32_t FindCollisionCategory(int32_t owner);
  void ApplyCollisionCategories();
  const CollisionCategory& Category(int32_t slot) const { return categories_[slot]; }
  bool TestOverlap(CInstance* self, CInstance* other, const b2Transform& at) const;
  // The place an overlap test puts the calling body: the position in pixels
  // times the scale and the angle in degrees turned into radians (no sign
  // change), every number in single precision.
  b2Transform OverlapTransform(double x, double y, double degrees) const;

  // ---- contacts ----
  PhysicsContactStack& Contacts() { return contacts_; }
  const PhysicsContactRecord* CurrentContact() const { return currentContact_; }
  int32_t GetCollisionPointCount(const CInstance* instance) const;
  bool GetCollisionPoint(const CInstance* instance, int32_t n, double* x, double* y) const;
  bool GetCollisionNormal(const CInstance* instance, int32_t n, double* x, double* y) const;

  // ---- joints (ids, or -1 after reporting why not) ----
  int32_t CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor1, b2Vec2 anchor2, bool collide);
  int32_t CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor1, b2Vec2 anchor2, float maxLength,
                          bool collide);
  int32_t CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, const RevoluteJointParams& p);
  int32_t CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, const PrismaticJointParams& p);
  int32_t CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, const PulleyJointParams& p);
  int32_t CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, const WheelJointParams& p);
  int32_t CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float referenceAngle, float frequency,
                          float dampingRatio, bool collide);
  int32_t CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float maxForce, float maxTorque,
                              bool collide);
  int32_t CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* joint1, CPhysicsJoint* joint2,
                          float ratio);
  // Deletes a joint of this world, gear joints that depend on it first.
  bool DeleteJoint(int32_t id);
  void DeleteAllJoints();
  // Deletes every joint attached to a body (and gear joints built on them).
  void DeleteBodyJoints(b2Body* body);
  void DestroyBody(b2Body* body);

  // ---- particles (pixels, degrees and colour numbers at this level) ----
  PhysicsParticleSystem& Particles() { return *particles_; }
  int32_t CreateParticle(uint32_t flags, double x, double y, double vx, double vy, int32_t colour, double alpha,
                         int32_t category);
  void DeleteParticle(int32_t index);
  void DeleteParticlesInCircle(double x, double y, double radius);
  void DeleteParticlesInBox(double x, double y, double halfWidth, double halfHeight);
  void DeleteParticlesInPolygon(const double* xy, int32_t points);
  void SetParticleFlags(int32_t index, uint32_t flags);
  void SetParticleCategoryFlags(int32_t category, uint32_t flags);
  void BeginParticleGroup(uint32_t flags, uint32_t groupFlags, double x, double y, double angle, double vx, double vy,
                          double angularVelocity, int32_t colour, double alpha, double strength, int32_t category);
  void SetParticleGroupShapeCircle(double radius);
  void SetParticleGroupShapeBox(double halfWidth, double halfHeight);
  void SetParticleGroupShapePolygon();
  void AddGroupShapePoint(double x, double y);
  // The new group's slot.
  int32_t EndParticleGroup();
  // Moves b's particles into a; b's slot is free again.
  void JoinParticleGroups(int32_t a, int32_t b);
  void DeleteParticleGroup(int32_t slot);
  // The group in a slot, or null.
  PhysicsParticleGroup* Group(int32_t slot) const { return groups_.Get(slot); }
  int32_t GroupCapacity() const { return groups_.Capacity(); }
  enum class GroupValue { kMass, kInertia, kCentreX, kCentreY, kVelX, kVelY, kAngVel, kX, kY, kAngle };
  double GetParticleGroupValue(const PhysicsParticleGroup& group, GroupValue value) const;
  void ExportParticleData(IBuffer* buffer, uint32_t flags, int32_t first, int32_t end) const;
  void DrawParticles(uint32_t typeMask, int32_t category, const ParticleSpriteFrame& frame) const;
  void DrawParticlesExt(uint32_t typeMask, int32_t category, const ParticleSpriteFrame& frame, double xscale,
                        double yscale, double angle, int32_t colour, double alpha) const;

  // ---- debug drawing ----
  // Draws the world through the debug renderer with script flag bits.
  void DrawDebug(uint32_t flags);
  CPhysicsDebugRender* DebugRender() const { return debugRender_.get(); }

  int32_t updateSpeed;
  int32_t iterations = 10;
  float scale;
  bool paused = false;

 private:
  class Filter;
  class Listener;
  class Destruction;
  friend class CPhysicsObject;

  void Init();
  int32_t Register(const b2JointDef& def, int32_t kind, float frequency = 0, float dampingRatio = 0);
  bool CheckJointBodies(CPhysicsObject* a, CPhysicsObject* b);
  void DetachInstanceBodies();
  const PhysicsContactRecord* ContactFor(const CInstance* instance) const;

  void DrawParticleQuads(uint32_t typeMask, int32_t category, const ParticleSpriteFrame& frame, bool ext, double xscale,
                         double yscale, double angle, uint32_t colour) const;

  PhysicsContactStack contacts_;
  PhysicsContactRecord* currentContact_ = nullptr;
  std::unique_ptr<b2World> world_;
  std::unique_ptr<PhysicsParticleSystem> particles_;
  // The groups by slot: the lowest free slot first; the particle system
  // owns the groups.
  struct GroupGrowth {
    static int32_t Next(int32_t capacity) { return (3 * capacity + 3) / 2; }
  };
  IdPool<PhysicsParticleGroup, GroupGrowth> groups_;
  ParticleGroupDef pendingGroup_;
  std::unique_ptr<b2Shape> pendingShape_;
  std::vector<b2Vec2> pendingPolygon_;  // vertices of a pending polygon shape
  std::unique_ptr<CPhysicsDebugRender> debugRender_;
  std::unique_ptr<Filter> filter_;
  std::unique_ptr<Listener> listener_;
  std::unique_ptr<Destruction> destruction_;
  CollisionCategory categories_[kCategories];
};

// The instance a body carries, or null.
inline CInstance* PhysicsBody_Instance(const b2Body* body) {
  return reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}

// The physics settings a room record carries (game-data format 6 and later).
struct RoomPhysicsSettings {
  bool usesPhysics = false;
  int32_t gravityX = 0;  // whole numbers: the loader truncates the stored values
  int32_t gravityY = 0;
  float pixelsToMetres = 0.1f;
};
// The world of a room resource read from its settings, or null when the room
// does not use physics (or its scale is not a finite number above 0).
std::unique_ptr<CPhysicsWorld> PhysicsWorld_ForRoom(const RoomPhysicsSettings& settings, int32_t roomSpeed);

// Builds an instance's body from its object's physics settings (when the
// object uses physics, the sprite exists and the room has a world).
void Physics_CreateBodyForInstance(CInstance* instance);
// Destroys an instance's physics object (the instance is going away or
// changing object).
void Physics_DestroyObject(CInstance* instance);
