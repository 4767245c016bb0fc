#include "runner/physics/physics_particles.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

PhysicsParticleSystem::~PhysicsParticleSystem() = default;

float PhysicsParticleSystem::ParticleMass() const { return density * Stride() * Stride(); }

int32_t PhysicsParticleSystem::CreateParticle(uint32_t flags, b2Vec2 position, b2Vec2 velocity, ParticleColour colour,
                                              int32_t userData) {
  if (maxCount > 0 && Count() >= maxCount) return -1;
  if (!position.IsValid() || !velocity.IsValid()) return -1;
  flags_.push_back(flags);
  positions_.push_back(position);
  velocities_.push_back(velocity);
  colours_.push_back(colour);
  userData_.push_back(userData);
  owner_.push_back(nullptr);
  return Count() - 1;
}

void PhysicsParticleSystem::DestroyParticle(int32_t index) {
  if (index < 0 || index >= Count()) return;
  RemoveRange(index, index + 1);
}

// Removes particles [first, last) and moves every later index down.
void PhysicsParticleSystem::RemoveRange(int32_t first, int32_t last) {
  auto cut = [first, last](auto& v) { v.erase(v.begin() + first, v.begin() + last); };
  cut(flags_);
  cut(positions_);
  cut(velocities_);
  cut(colours_);
  cut(userData_);
  cut(owner_);
  const int32_t n = last - first;
  for (auto& g : groups_) {
    // Ranges are contiguous and disjoint: a group either holds the removed
    // range's particles or lies wholly before or after it.
    auto shift = [&](int32_t i) { return i >= last ? i - n : (i > first ? first : i); };
    g->first_ = shift(g->first_);
    g->last_ = shift(g->last_);
  }
}

int32_t PhysicsParticleSystem::DestroyParticlesInShape(const b2Shape& shape, const b2Transform& xf) {
  int32_t destroyed = 0;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (shape.TestPoint(xf, positions_[static_cast<size_t>(i)])) {
      RemoveRange(i, i + 1);
      ++destroyed;
    }
  }
  return destroyed;
}

PhysicsParticleGroup* PhysicsParticleSystem::CreateGroup(const ParticleGroupDef& def) {
  auto group = std::make_unique<PhysicsParticleGroup>();
  group->groupFlags = def.groupFlags;
  group->strength = def.strength;
  group->destroyAutomatically = def.destroyAutomatically;
  group->userData = def.userData;
  group->position = def.position;
  group->angle = def.angle;
  group->first_ = group->last_ = Count();
  PhysicsParticleGroup* g = group.get();
  groups_.push_back(std::move(group));
  if (!def.shape || !def.position.IsValid() || !std::isfinite(def.angle)) return g;

  const b2Transform xf(def.position, b2Rot(def.angle));
  const b2Transform identity(b2Vec2(0, 0), b2Rot(0));
  b2AABB box;
  def.shape->ComputeAABB(&box, identity, 0);
  const float stride = Stride();
  if (!(stride > 0) || !box.IsValid()) return g;
  // A bound on the grid keeps a huge shape from exhausting memory.
  const double cells = (double(box.upperBound.x - box.lowerBound.x) / stride + 1) *
                       (double(box.upperBound.y - box.lowerBound.y) / stride + 1);
  if (!(cells < 4e6)) return g;
  // The grid steps in floats, as the engine places a group's particles; the
  // cell count above bounds both loops.
  // NOLINTBEGIN(clang-analyzer-security.FloatLoopCounter)
  for (float y = std::floor(box.lowerBound.y / stride) * stride; y < box.upperBound.y; y += stride) {
    for (float x = std::floor(box.lowerBound.x / stride) * stride; x < box.upperBound.x; x += stride) {
      const b2Vec2 local(x, y);
      if (!def.shape->TestPoint(identity, local)) continue;
      const b2Vec2 p = b2Mul(xf, local);
      const b2Vec2 v = def.linearVelocity + b2Cross(def.angularVelocity, p - def.position);
      const int32_t i = CreateParticle(def.flags, p, v, def.colour, static_cast<int32_t>(def.userData));
      if (i < 0) return g;
      owner_[static_cast<size_t>(i)] = g;
      g->last_ = i + 1;
    }
  }
  // NOLINTEND(clang-analyzer-security.FloatLoopCounter)
  return g;
}

void PhysicsParticleSystem::JoinGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b) {
  if (a == b || b->Count() == 0) return;
  // An empty group's range is only a place in the index order, and an
  // earlier join may have left that place inside another group's range:
  // moving b's particles there would split that group and hand it b's
  // particles. An empty a takes b's particles where they are.
  if (a->Count() == 0) {
    for (int32_t i = b->first_; i < b->last_; ++i) owner_[static_cast<size_t>(i)] = a;
    a->first_ = b->first_;
    a->last_ = b->last_;
    b->first_ = b->last_ = a->last_;
    return;
  }
  // New order: every particle as before, with b's range moved to just after
  // a's; the particles between close up.
  const int32_t n = Count();
  std::vector<int32_t> order;
  order.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i <= n; ++i) {
    if (i == a->last_) {
      for (int32_t j = b->first_; j < b->last_; ++j) order.push_back(j);
    }
    if (i < n && (i < b->first_ || i >= b->last_)) order.push_back(i);
  }
  auto apply = [&order](auto& v) {
    auto old = v;
    for (size_t k = 0; k < order.size(); ++k) v[k] = old[static_cast<size_t>(order[k])];
  };
  apply(flags_);
  apply(positions_);
  apply(velocities_);
  apply(colours_);
  apply(userData_);
  apply(owner_);
  for (auto& p : owner_) {
    if (p == b) p = a;
  }
  // Every non-empty group's range follows its particles.
  for (auto& g : groups_) {
    if (g.get() == b || (g->Count() == 0 && g.get() != a)) continue;
    int32_t first = n, last = -1;
    for (int32_t i = 0; i < n; ++i) {
      if (owner_[static_cast<size_t>(i)] == g.get()) {
        first = std::min(first, i);
        last = i;
      }
    }
    if (last >= 0) {
      g->first_ = first;
      g->last_ = last + 1;
    }
  }
  b->first_ = b->last_ = a->last_;
}

void PhysicsParticleSystem::DestroyGroupParticles(PhysicsParticleGroup* g) {
  if (g->Count() > 0) RemoveRange(g->first_, g->last_);
}

void PhysicsParticleSystem::ReleaseGroup(PhysicsParticleGroup* group) {
  if (group->Count() > 0) return;
  std::erase_if(groups_, [group](const auto& g) { return g.get() == group; });
}

float PhysicsParticleSystem::GroupMass(const PhysicsParticleGroup* g) const { return ParticleMass() * g->Count(); }

b2Vec2 PhysicsParticleSystem::GroupCentre(const PhysicsParticleGroup* g) const {
  if (g->Count() == 0) return b2Vec2(0, 0);
  b2Vec2 sum(0, 0);
  for (int32_t i = g->first_; i < g->last_; ++i) sum += positions_[static_cast<size_t>(i)];
  return (1.0f / static_cast<float>(g->Count())) * sum;
}

b2Vec2 PhysicsParticleSystem::GroupLinearVelocity(const PhysicsParticleGroup* g) const {
  if (g->Count() == 0) return b2Vec2(0, 0);
  b2Vec2 sum(0, 0);
  for (int32_t i = g->first_; i < g->last_; ++i) sum += velocities_[static_cast<size_t>(i)];
  return (1.0f / static_cast<float>(g->Count())) * sum;
}

float PhysicsParticleSystem::GroupInertia(const PhysicsParticleGroup* g) const {
  const b2Vec2 c = GroupCentre(g);
  float sum = 0;
  for (int32_t i = g->first_; i < g->last_; ++i) sum += (positions_[static_cast<size_t>(i)] - c).LengthSquared();
  return ParticleMass() * sum;
}

float PhysicsParticleSystem::GroupAngularVelocity(const PhysicsParticleGroup* g) const {
  const float inertia = GroupInertia(g);
  if (!(inertia > 0)) return 0;
  const b2Vec2 c = GroupCentre(g), v = GroupLinearVelocity(g);
  float sum = 0;
  for (int32_t i = g->first_; i < g->last_; ++i) {
    sum += b2Cross(positions_[static_cast<size_t>(i)] - c, velocities_[static_cast<size_t>(i)] - v);
  }
  return ParticleMass() * sum / inertia;
}

void PhysicsParticleSystem::Compact() {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (flags_[static_cast<size_t>(i)] & kParticleZombie) RemoveRange(i, i + 1);
  }
}

void PhysicsParticleSystem::Step(float dt) {
  Compact();
  const int32_t n = Count();
  if (n == 0 || !(dt > 0)) return;
  const b2Vec2 gravity = dt * gravityScale * world_->GetGravity();
  const float diameter = 2 * radius_;
  if (gravity.IsValid()) {
    for (int32_t i = 0; i < n; ++i) {
      if (!(flags_[static_cast<size_t>(i)] & kParticleWall)) velocities_[static_cast<size_t>(i)] += gravity;
    }
  }
  // A radius of 0 (or one that is not a number) gives no neighbours.
  if (diameter > 0 && std::isfinite(diameter)) SolveNeighbours(dt, diameter);
  SolveFixtures(dt);
}

void PhysicsParticleSystem::SolveNeighbours(float dt, float diameter) {
  const int32_t n = Count();

  // Neighbours closer than a diameter push each other apart: a spatial
  // hash of diameter-sized cells finds them.
  auto cell = [diameter](float v) {
    return static_cast<int64_t>(std::clamp(std::floor(static_cast<double>(v) / diameter), -1e9, 1e9));
  };
  auto key = [](int64_t cx, int64_t cy) { return (cx << 32) ^ (cy & 0xFFFFFFFF); };
  std::unordered_map<int64_t, std::vector<int32_t>> cells;
  for (int32_t i = 0; i < n; ++i) {
    const b2Vec2 p = positions_[static_cast<size_t>(i)];
    cells[key(cell(p.x), cell(p.y))].push_back(i);
  }
  const float stiffness = 0.05f / dt;  // the pressure strength of the step
  for (int32_t i = 0; i < n; ++i) {
    const b2Vec2 pi = positions_[static_cast<size_t>(i)];
    const int64_t cx = cell(pi.x), cy = cell(pi.y);
    for (int64_t dy = -1; dy <= 1; ++dy) {
      for (int64_t dx = -1; dx <= 1; ++dx) {
        auto it = cells.find(key(cx + dx, cy + dy));
        if (it == cells.end()) continue;
        for (int32_t j : it->second) {
          if (j <= i) continue;
          b2Vec2 d = positions_[static_cast<size_t>(j)] - pi;
          const float dist = d.Length();
          if (dist >= diameter) continue;
          const b2Vec2 dir = dist > b2_epsilon ? (1.0f / dist) * d : b2Vec2(1, 0);
          const b2Vec2 push = (stiffness * (diameter - dist) * 0.5f) * dir;
          if (!(flags_[static_cast<size_t>(i)] & kParticleWall)) velocities_[static_cast<size_t>(i)] -= push;
          if (!(flags_[static_cast<size_t>(j)] & kParticleWall)) velocities_[static_cast<size_t>(j)] += push;
        }
      }
    }
  }
}

// A particle moving into a shape is stopped at its surface and hands the
// momentum it loses to a dynamic body.
void PhysicsParticleSystem::SolveFixtures(float dt) {
  const int32_t n = Count();
  const float margin = std::isfinite(radius_) && radius_ > 0 ? radius_ : 0;
  for (int32_t i = 0; i < n; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (flags_[k] & kParticleWall) continue;
    const b2Vec2 from = positions_[k];
    b2Vec2 to = from + dt * velocities_[k];
    struct Query : b2QueryCallback {
      std::vector<b2Fixture*> found;
      bool ReportFixture(b2Fixture* f) override {
        if (!f->IsSensor()) found.push_back(f);
        return true;
      }
    } query;
    b2AABB box;
    if (!to.IsValid()) continue;
    box.lowerBound = b2Min(from, to) - b2Vec2(margin, margin);
    box.upperBound = b2Max(from, to) + b2Vec2(margin, margin);
    world_->QueryAABB(&query, box);
    for (b2Fixture* f : query.found) {
      for (int32_t child = 0; child < f->GetShape()->GetChildCount(); ++child) {
        b2RayCastInput in{from, to, 1};
        b2RayCastOutput out;
        if (!f->RayCast(&out, in, child)) continue;
        const b2Vec2 normal = out.normal;
        const float vn = b2Dot(velocities_[k], normal);
        if (vn >= 0) continue;
        const b2Vec2 lost = vn * normal;
        velocities_[k] -= lost;
        b2Body* body = f->GetBody();
        const b2Vec2 impulse = ParticleMass() * lost;
        // A mass or density that is not a number must not reach the body.
        if (body->GetType() == b2_dynamicBody && impulse.IsValid()) {
          body->ApplyLinearImpulse(impulse, from + out.fraction * (to - from), true);
        }
        to = from + dt * velocities_[k];
      }
    }
    positions_[k] = to;
  }
}
