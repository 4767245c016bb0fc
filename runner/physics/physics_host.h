// What the physics subsystem needs from the rest of the runner.
//
// Physics works on instances and rooms that the instance layer owns. Rather
// than depend on that layer, it talks to it through the two small interfaces
// here: PhysicsInstance (one instance: position, angle, object, its physics
// object) and PhysicsHost (the current room, instance look-up, objects and
// their collision pairs, event dispatch, error reporting). The instance layer
// implements both and installs the host with Physics_SetHost at start-up;
// tests install fakes.
#pragma once

#include <cstdint>
#include <vector>

class CPhysicsObject;
class CPhysicsWorld;
class CInstance;

class PhysicsInstance {
 public:
  virtual int32_t Id() const = 0;
  virtual int32_t ObjectIndex() const = 0;
  virtual int32_t SpriteIndex() const = 0;
  virtual int32_t PathIndex() const = 0;
  virtual double X() const = 0;
  virtual double Y() const = 0;
  // Writes x and y directly, bypassing the position setter.
  virtual void SetPositionDirect(double x, double y) = 0;
  virtual double ImageAngle() const = 0;
  virtual void SetImageAngle(double degrees) = 0;
  virtual double ImageXScale() const = 0;
  virtual double ImageYScale() const = 0;
  virtual void MarkBoundingBoxDirty() = 0;
  // Flagged for destruction or deactivated: skipped by target resolution.
  virtual bool IsMarkedOrDeactivated() const = 0;
  // The instance owns its physics object; the instance's destructor calls
  // Physics_DestroyObject.
  virtual CPhysicsObject* PhysicsObject() const = 0;
  virtual void SetPhysicsObject(CPhysicsObject* object) = 0;

 protected:
  ~PhysicsInstance() = default;
};

// An object's physics settings, as the object record carries them.
struct ObjectPhysicsSettings {
  bool usesPhysics = false;
  bool sensor = false;
  int32_t shapeKind = 0;  // 0 circle, 1 box, 2 polygon
  double density = 0.5;
  double restitution = 0.1;
  double linearDamping = 0.1;
  double angularDamping = 0.1;
  double friction = 0.2;
  bool awake = true;
  bool kinematic = false;
  int32_t collisionGroup = 0;
  // Shape points in pixels relative to the sprite origin, x0, y0, x1, y1 ...
  std::vector<float> points;
};

// One entry of the collision-pair table: object a has a collision event for
// object b (directly or through its ancestors).
struct PhysicsCollisionPair {
  int32_t objectA;
  int32_t objectB;
};

// A binary buffer as the particle export writes it (little-endian typed
// writes at the buffer's cursor).
class PhysicsBufferSink {
 public:
  virtual int32_t Tell() const = 0;
  virtual void SeekStart(int32_t position) = 0;
  virtual void WriteU32(uint32_t v) = 0;
  virtual void WriteS32(int32_t v) = 0;
  virtual void WriteF32(float v) = 0;

 protected:
  ~PhysicsBufferSink() = default;
};

// One frame of a sprite as particles are drawn with it.
struct ParticleSpriteFrame {
  int32_t texture = -1;
  float xOrigin = 0, yOrigin = 0;                         // the sprite's origin
  float targetX = 0, targetY = 0;                         // frame placement inside the sprite
  float targetWidth = 0, targetHeight = 0;
  float x = 0, y = 0, width = 0, height = 0;              // frame rectangle on its texture page
  float texelWidth = 0, texelHeight = 0;                  // 1 / texture size
};

class PhysicsHost {
 public:
  virtual ~PhysicsHost() = default;

  // ---- the current room ----
  virtual bool HasCurrentRoom() const = 0;
  // The current room's world (null for none); the room owns it.
  virtual CPhysicsWorld* CurrentWorld() const = 0;
  // Gives the room a world it did not have; the room takes ownership.
  virtual void SetCurrentWorld(CPhysicsWorld* world) = 0;
  virtual int32_t RoomSpeed() const = 0;

  // ---- instances ----
  virtual PhysicsInstance* FromCInstance(CInstance* instance) const = 0;
  virtual PhysicsInstance* FindInstance(int32_t id) const = 0;
  // The room's active instances in list order.
  virtual void ActiveInstances(std::vector<PhysicsInstance*>& out) const = 0;
  // Every instance of an object and of its descendants, oldest first.
  virtual void ObjectInstances(int32_t object, std::vector<PhysicsInstance*>& out) const = 0;

  // ---- objects ----
  virtual bool ObjectExists(int32_t object) const = 0;
  virtual int32_t ObjectParent(int32_t object) const = 0;  // -1 for none
  virtual const char* ObjectName(int32_t object) const = 0;
  virtual const ObjectPhysicsSettings* ObjectPhysics(int32_t object) const = 0;
  virtual bool SpriteExists(int32_t sprite) const = 0;
  virtual const std::vector<PhysicsCollisionPair>& CollisionPairs() const = 0;

  // ---- events ----
  // The Collision event of `self` with `other`, subtype the other's object.
  virtual void PerformCollisionEvent(PhysicsInstance* self, PhysicsInstance* other, int32_t otherObject) = 0;
  // One path step; true when the path's end was reached.
  virtual bool FollowPath(PhysicsInstance* instance) = 0;
  virtual void PerformEndOfPath(PhysicsInstance* instance) = 0;

  // ---- data and drawing the particle built-ins use ----
  // The buffer of that index, or null.
  virtual PhysicsBufferSink* LookupBuffer(int32_t index) = 0;
  // The values of a list as reals; false when the index names no list.
  virtual bool ListReals(int32_t list, std::vector<double>& out) = 0;
  // A frame of a sprite with an existing texture; false otherwise.
  virtual bool SpriteFrame(int32_t sprite, int32_t frame, ParticleSpriteFrame* out) = 0;

  // ---- reporting ----
  // A runtime error; `fatal` ends the game after the current step.
  virtual void ReportError(const char* text, bool fatal) = 0;
  // A line on the debug console.
  virtual void DebugPrint(const char* text) = 0;
};

// The installed host (null until start-up installs one).
PhysicsHost* Physics_Host();
void Physics_SetHost(PhysicsHost* host);

// Formats and reports a runtime error through the host (printf-style).
void Physics_Error(bool fatal, const char* format, ...) __attribute__((format(printf, 2, 3)));
