// The particle system of a physics world: single particles and particle
// groups filled from a shape, moved with the world's gravity after every
// library step, kept apart from each other and pushed out of fixtures.
//
// Indices are positions in the particle arrays (0 .. count - 1); destroying
// particles closes the gap, so later indices move down. A group holds a
// contiguous range of indices.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

// Particle flag bits the system itself acts on; every other bit is kept as
// given.
inline constexpr uint32_t kParticleZombie = 1u << 1;  // destroyed at the next step
inline constexpr uint32_t kParticleWall = 1u << 2;    // never moves

struct ParticleColour {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

class PhysicsParticleGroup {
 public:
  int32_t First() const { return first_; }
  int32_t Count() const { return last_ - first_; }
  uint32_t groupFlags = 0;
  float strength = 1;
  bool destroyAutomatically = true;
  uint32_t userData = 0;
  // Where the group was made; the particles move on their own.
  b2Vec2 position{0, 0};
  float angle = 0;

 private:
  friend class PhysicsParticleSystem;
  int32_t first_ = 0;
  int32_t last_ = 0;
};

struct ParticleGroupDef {
  uint32_t flags = 0;
  uint32_t groupFlags = 0;
  b2Vec2 position{0, 0};
  float angle = 0;
  b2Vec2 linearVelocity{0, 0};
  float angularVelocity = 0;
  ParticleColour colour;
  float strength = 1;
  const b2Shape* shape = nullptr;
  bool destroyAutomatically = true;
  uint32_t userData = 0;
};

class PhysicsParticleSystem {
 public:
  explicit PhysicsParticleSystem(b2World* world) : world_(world) {}
  ~PhysicsParticleSystem();
  PhysicsParticleSystem(const PhysicsParticleSystem&) = delete;
  PhysicsParticleSystem& operator=(const PhysicsParticleSystem&) = delete;

  // The new particle's index, or -1 when the maximum count is reached.
  int32_t CreateParticle(uint32_t flags, b2Vec2 position, b2Vec2 velocity, ParticleColour colour, int32_t userData);
  void DestroyParticle(int32_t index);
  // Destroys the particles inside a shape placed at a transform; the count.
  int32_t DestroyParticlesInShape(const b2Shape& shape, const b2Transform& xf);

  // A group of particles on a grid of the particle stride filling the shape.
  // Null when the definition has no usable shape.
  PhysicsParticleGroup* CreateGroup(const ParticleGroupDef& def);
  // Moves b's particles after a's and makes them a's; b is then empty.
  void JoinGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b);
  void DestroyGroupParticles(PhysicsParticleGroup* group);
  // Frees an empty group record the caller no longer refers to.
  void ReleaseGroup(PhysicsParticleGroup* group);

  float GroupMass(const PhysicsParticleGroup* g) const;
  float GroupInertia(const PhysicsParticleGroup* g) const;
  b2Vec2 GroupCentre(const PhysicsParticleGroup* g) const;
  b2Vec2 GroupLinearVelocity(const PhysicsParticleGroup* g) const;
  float GroupAngularVelocity(const PhysicsParticleGroup* g) const;

  // One step of dt seconds with the world's gravity.
  void Step(float dt);

  int32_t Count() const { return static_cast<int32_t>(positions_.size()); }
  const std::vector<uint32_t>& Flags() const { return flags_; }
  std::vector<uint32_t>& Flags() { return flags_; }
  const std::vector<b2Vec2>& Positions() const { return positions_; }
  const std::vector<b2Vec2>& Velocities() const { return velocities_; }
  const std::vector<ParticleColour>& Colours() const { return colours_; }
  const std::vector<int32_t>& UserData() const { return userData_; }

  int32_t maxCount = 0;  // 0: no limit
  float density = 1;
  float gravityScale = 1;
  float damping = 1;
  float Radius() const { return radius_; }
  void SetRadius(float r) { radius_ = r; }
  float ParticleMass() const;

 private:
  float Stride() const { return 0.75f * 2 * radius_; }
  void RemoveRange(int32_t first, int32_t last);
  void Compact();
  void SolveNeighbours(float dt, float diameter);
  void SolveFixtures(float dt);

  b2World* world_;
  float radius_ = 1;
  std::vector<uint32_t> flags_;
  std::vector<b2Vec2> positions_;
  std::vector<b2Vec2> velocities_;
  std::vector<ParticleColour> colours_;
  std::vector<int32_t> userData_;
  std::vector<PhysicsParticleGroup*> owner_;
  std::vector<std::unique_ptr<PhysicsParticleGroup>> groups_;
};
