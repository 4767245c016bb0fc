/*
 * Holds the description of a fixture's shape, checks it, and builds the library shape from it on
 * demand. A script creates a fixture, picks a shape kind, adds points if it is a polygon or chain,
 * and BuildShape later turns the stored values into a new library shape. The geometry tests run
 * before the library sees the data, because it asserts on bad shapes instead of reporting them.
 * Fixtures live in one global table and are found by id.
 */
#include "runner/physics/physics_fixture.h"

#include <cmath>

#include "runner/physics/physics_lifetime.h"

bool PhysicsFilter_ShouldCollide(uint32_t categoryA, uint32_t maskA, int16_t groupA, uint32_t categoryB, uint32_t maskB,
                                 int16_t groupB) {
  // A shared non-zero group overrides the masks: two fixtures in group 3 always collide, two in
  // group -3 never do. Group 0 or differing groups fall through to the masks.
  if (groupA == groupB && groupA != 0) return groupA > 0;
  // Both sides must accept. Category 1 with mask 2 against category 2 with mask 4 fails, since 4 &
  // 1 is 0.
  return (maskA & categoryB) != 0 && (maskB & categoryA) != 0;
}

bool PhysicsShape_Finite(float v) { return std::isfinite(v); }

bool PhysicsShape_PolygonUsable(const b2Vec2* points, int32_t count) {
  // The upper limit also keeps the writes to the fixed array below within bounds.
  if (count < 3 || count > b2_maxPolygonVertices) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (!points[i].IsValid()) return false;
  }
  // The library welds points closer than half the linear slop, then needs a
  // hull of at least three points with an area above its epsilon. The hull
  // holds the largest triangle of the points, so one such triangle is enough.
  b2Vec2 kept[b2_maxPolygonVertices];
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    bool unique = true;
    for (int32_t j = 0; j < n; ++j) {
      if (b2DistanceSquared(points[i], kept[j]) < (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop)) {
        unique = false;
        break;
      }
    }
    if (unique) kept[n++] = points[i];
  }
  if (n < 3) return false;
  // Tries each triple of kept points and stops at the first with enough area; eight points give at
  // most 56 triples. Points all on one line give no area and are refused.
  for (int32_t a = 0; a < n; ++a) {
    for (int32_t b = a + 1; b < n; ++b) {
      for (int32_t c = b + 1; c < n; ++c) {
        float area = 0.5f * std::fabs(b2Cross(kept[b] - kept[a], kept[c] - kept[a]));
        if (area > 4.0f * b2_epsilon) return true;
      }
    }
  }
  return false;
}

// Only neighbouring points are compared, so a chain may cross itself or revisit a point later. A
// gap exactly equal to the slop is refused as well.
bool PhysicsShape_ChainUsable(const b2Vec2* points, int32_t count, bool isLoop) {
  if (count < (isLoop ? 3 : 2)) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (!points[i].IsValid()) return false;
  }
  for (int32_t i = 1; i < count; ++i) {
    if (b2DistanceSquared(points[i - 1], points[i]) <= b2_linearSlop * b2_linearSlop) return false;
  }
  // The closing segment, from the last point to the first, exists only in a loop.
  return !isLoop || b2DistanceSquared(points[count - 1], points[0]) > b2_linearSlop * b2_linearSlop;
}

// ---- shapes ----

void CPhysicsFixture::ClearShape(FixtureShapeKind kind, int32_t capacity) {
  kind_ = kind;
  points_.clear();
  // clear() keeps the old allocation, so this asks for its release before the new reserve. The
  // radius and half sizes are left alone, as kind_ decides which values are read.
  points_.shrink_to_fit();
  points_.reserve(static_cast<size_t>(capacity));
  capacity_ = capacity;
}

bool CPhysicsFixture::SetCircleShape(float radius) {
  // The setters with arguments to check do so before ClearShape, so a refused call leaves the
  // previous shape intact. A radius of zero is accepted.
  if (!std::isfinite(radius) || radius < 0) return false;
  ClearShape(FixtureShapeKind::kCircle, 0);
  radius_ = radius;
  return true;
}

bool CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight) {
  if (!std::isfinite(halfWidth) || !std::isfinite(halfHeight) || halfWidth <= 0 || halfHeight <= 0) return false;
  // The library's box needs an area it can take the centroid of.
  if (4.0f * halfWidth * halfHeight <= 4.0f * b2_epsilon) return false;
  ClearShape(FixtureShapeKind::kBox, 0);
  halfWidth_ = halfWidth;
  halfHeight_ = halfHeight;
  return true;
}

bool CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
  b2Vec2 a(x1, y1), b(x2, y2);
  if (!a.IsValid() || !b.IsValid() || b2DistanceSquared(a, b) <= b2_linearSlop * b2_linearSlop) return false;
  ClearShape(FixtureShapeKind::kEdge, 2);
  points_.push_back(a);
  points_.push_back(b);
  return true;
}

void CPhysicsFixture::SetPolygonShape() { ClearShape(FixtureShapeKind::kPolygon, 8); }

void CPhysicsFixture::SetChainShape(bool loop) {
  ClearShape(FixtureShapeKind::kChain, 8);
  isLoop = loop;
}

bool CPhysicsFixture::AddPoint(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  if (kind_ == FixtureShapeKind::kPolygon) {
    if (points_.size() >= 8) return false;
    points_.emplace_back(x, y);
    // The point is already stored when the test runs, so false reports on the outline including
    // it. Testing after each point works because the leading points of a convex outline are
    // themselves convex.
    return ValidatePolygon();
  }
  if (kind_ == FixtureShapeKind::kChain) {
    if (static_cast<int32_t>(points_.size()) == capacity_) {
      // Grows by half from the starting 8: 12, 18, 27 and so on. Chains have no upper limit on
      // points here.
      capacity_ = capacity_ * 3 / 2;
      points_.reserve(static_cast<size_t>(capacity_));
    }
    points_.emplace_back(x, y);
    return true;
  }
  return false;
}

bool CPhysicsFixture::ValidatePolygon() const {
  const size_t n = points_.size();
  // One or two points have no winding yet, so they pass while the outline is being entered.
  if (n < 3) return true;
  for (size_t i = 0; i < n; ++i) {
    size_t j = (i + 1) % n;
    for (size_t k = 0; k < n; ++k) {
      if (k == i || k == j) continue;
      // Each other vertex must lie strictly on the positive side of edge i-j. For (0,0), (1,0),
      // (1,1) the first edge gives 1 and passes; in the order (0,0), (1,1), (1,0) it gives -1 and
      // fails. With y pointing down, the accepted order looks clockwise. A zero, from points on
      // one line or repeated, fails too.
      float cross = (points_[k].y - points_[i].y) * (points_[j].x - points_[i].x) -
                    (points_[k].x - points_[i].x) * (points_[j].y - points_[i].y);
      if (cross <= 0) {
        Physics_Error(false, "ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
        return false;
      }
    }
  }
  return true;
}

// The caller owns the returned shape, which holds its own copy of the points, so the fixture can
// change or be deleted afterwards. Null means that no kind was chosen, which raises no error, or
// that the points were refused, which does.
std::unique_ptr<b2Shape> CPhysicsFixture::BuildShape(const char* objectName) const {
  switch (kind_) {
    case FixtureShapeKind::kNone: break;
    case FixtureShapeKind::kCircle: {
      auto circle = std::make_unique<b2CircleShape>();
      circle->m_radius = radius_;
      return circle;
    }
    case FixtureShapeKind::kBox: {
      auto box = std::make_unique<b2PolygonShape>();
      box->SetAsBox(halfWidth_, halfHeight_);
      return box;
    }
    case FixtureShapeKind::kEdge: {
      auto edge = std::make_unique<b2EdgeShape>();
      edge->SetTwoSided(points_[0], points_[1]);
      return edge;
    }
    case FixtureShapeKind::kPolygon: {
      // A polygon given no points at all is refused the same way: the
      // library cannot take a polygon of fewer than three points.
      if (points_.size() <= 2) {
        Physics_Error(true, "Too few vertices in polygon shape fixture for %s", objectName);
        return nullptr;
      }
      if (!PhysicsShape_PolygonUsable(points_.data(), PointCount())) {
        Physics_Error(false, "The polygon shape fixture for %s has points on one line or on top of each other",
                      objectName);
        return nullptr;
      }
      auto polygon = std::make_unique<b2PolygonShape>();
      polygon->Set(points_.data(), PointCount());
      return polygon;
    }
    case FixtureShapeKind::kChain: {
      if (!PhysicsShape_ChainUsable(points_.data(), PointCount(), isLoop)) {
        Physics_Error(false,
                      "The chain shape fixture for %s needs at least %d points, none closer to the next than "
                      "the collision margin",
                      objectName, isLoop ? 3 : 2);
        return nullptr;
      }
      auto chain = std::make_unique<b2ChainShape>();
      if (isLoop) {
        chain->CreateLoop(points_.data(), PointCount());
      } else {
        // Ghost vertices continue the end segments straight on.
        const b2Vec2& first = points_.front();
        const b2Vec2& last = points_.back();
        // For a chain from (0,0) to (1,0) the ghosts are (-1,0) and (2,0). The usability test
        // above guarantees the two points that this indexing needs.
        b2Vec2 prev = first + (first - points_[1]);
        b2Vec2 next = last + (last - points_[points_.size() - 2]);
        chain->CreateChain(points_.data(), PointCount(), prev, next);
      }
      return chain;
    }
  }
  return nullptr;
}

// ---- the table ----

CPhysicsFixture* PhysicsFixture_Create() {
  // A never-reusing pool hands out its high-water mark.
  auto* f = new CPhysicsFixture(g_PhysicsGame.fixtures.Count());
  // The id was taken from the count before this insert, and must match the slot that Find and
  // Delete later look up.
  g_PhysicsGame.fixtures.Insert(f);
  return f;
}

CPhysicsFixture* PhysicsFixture_Find(int32_t id) { return g_PhysicsGame.fixtures.Get(id); }

bool PhysicsFixture_Delete(int32_t id) { return g_PhysicsGame.fixtures.Destroy(id); }

void PhysicsFixture_DeleteAll() { g_PhysicsGame.fixtures.DestroyAll(); }
