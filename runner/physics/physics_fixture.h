// Fixture definitions: script-built recipes for the fixtures bound to
// instance bodies, kept in the game's table by id (physics_lifetime.h).
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

// A fixture's collision filter as the runner uses it: 32-bit category and
// mask words (kept in the library fixture's user data, see PhysicsFilter_*)
// and the library's signed 16-bit group index.
struct PhysicsFilter {
  uint32_t category = 1;
  uint32_t mask = 65535;
  int16_t group = 0;
};

// The category and mask words travel in the fixture's user data word.
inline uintptr_t PhysicsFilter_Pack(uint32_t category, uint32_t mask) {
  return (static_cast<uintptr_t>(category) << 32) | mask;
}
inline uint32_t PhysicsFilter_Category(const b2Fixture* f) {
  return static_cast<uint32_t>(const_cast<b2Fixture*>(f)->GetUserData().pointer >> 32);
}
inline uint32_t PhysicsFilter_Mask(const b2Fixture* f) {
  return static_cast<uint32_t>(const_cast<b2Fixture*>(f)->GetUserData().pointer & 0xFFFFFFFFu);
}
// The collision rule: a shared non-zero group decides by its sign; otherwise
// each mask must hold a bit of the other's category.
bool PhysicsFilter_ShouldCollide(uint32_t categoryA, uint32_t maskA, int16_t groupA, uint32_t categoryB, uint32_t maskB,
                                 int16_t groupB);

enum class FixtureShapeKind { kNone, kCircle, kBox, kEdge, kPolygon, kChain };

class CPhysicsFixture {
 public:
  explicit CPhysicsFixture(int32_t id) : id(id) {}

  // The shape setters refuse values the library cannot take (non-finite
  // numbers, a negative radius, empty boxes, a zero-length edge): false, and
  // the definition is unchanged.
  bool SetCircleShape(float radius);
  bool SetBoxShape(float halfWidth, float halfHeight);
  bool SetEdgeShape(float x1, float y1, float x2, float y2);
  void SetPolygonShape();
  void SetChainShape(bool isLoop);
  // Appends a point (metres) to a polygon or chain; false when refused or,
  // for a polygon, when the points so far are not convex and clockwise.
  bool AddPoint(float x, float y);
  bool ValidatePolygon() const;

  // Makes the library shape for a binding. Null after reporting the problem
  // (too few polygon points, an unusable polygon or chain, no shape).
  // `instanceName` names the object in the messages.
  std::unique_ptr<b2Shape> BuildShape(const char* objectName) const;

  FixtureShapeKind ShapeKind() const { return kind_; }
  int32_t PointCount() const { return static_cast<int32_t>(points_.size()); }
  int32_t PointCapacity() const { return capacity_; }
  const std::vector<b2Vec2>& Points() const { return points_; }

  float linearDamping = 0;
  float angularDamping = 0;
  bool awake = true;
  bool kinematic = false;
  bool isLoop = false;
  const int32_t id;
  float friction = 0.2f;
  float restitution = 0;
  float density = 0;
  bool sensor = false;
  PhysicsFilter filter;

 private:
  void ClearShape(FixtureShapeKind kind, int32_t capacity);

  FixtureShapeKind kind_ = FixtureShapeKind::kNone;
  float radius_ = 0;
  float halfWidth_ = 0, halfHeight_ = 0;
  std::vector<b2Vec2> points_;
  int32_t capacity_ = 0;
};

// The game's table: ids count from 1 and are never reused within a game.
CPhysicsFixture* PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Find(int32_t id);
bool PhysicsFixture_Delete(int32_t id);
void PhysicsFixture_DeleteAll();

// Checks that a set of points (metres) makes a polygon the library accepts:
// 3 to 8 finite points that are not welded together or all on one line.
bool PhysicsShape_PolygonUsable(const b2Vec2* points, int32_t count);
// Checks a chain: finite points, at least 2 (3 for a loop), consecutive
// points farther apart than the library's linear slop.
bool PhysicsShape_ChainUsable(const b2Vec2* points, int32_t count, bool isLoop);
bool PhysicsShape_Finite(float v);
