/*
 * Keeps particle types, systems and emitters in the id tables of g_DrawGame, then simulates and
 * draws the systems. Nearly all work starts with an id lookup that may give null, and new
 * particles, whether from scripts, bursts, streams or other particles, pass through
 * CreateParticles, which enforces the limit. An update ages and spawns, drops the dead, moves and
 * recolours the rest, then runs the emitter streams; later steps rely on the earlier ones.
 * Particles store only a type id, so each step and draw reads the type's current settings. Drawing
 * walks the list in either direction and hands sprites or textured quads to the graphics layer.
 */
#include "runner/draw/particles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gfx/device9.h"
#include "runner/core/console.h"
#include "runner/core/id_pool.h"
#include "runner/core/numeric.h"
#include "runner/core/random.h"
#include "runner/draw/effects.h"
#include "runner/draw/primitives.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/sprite.h"
#include "runner/draw/sprite_draw.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/readback.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/transform3d.h"
#include "runner/gfx/view.h"
#include "runner/shell/error_report.h"
#include "runner/shell/profiler.h"
#include "runner/draw/draw_lifetime.h"

namespace {

// Shapes 0-13, then the plain white square (made and freed with them but
// drawn by nothing here).
constexpr int32_t kWhiteEntry = kParticleShapeCount;

constexpr float kDegToRad = static_cast<float>(kPi / 180.0);
constexpr float kDrawDegToRad = 0.0174532924f;
constexpr float kSixth = 1.0f / 6.0f;

ParticleType* Type(int32_t id) { return g_DrawGame.particleTypes.Get(id); }
ParticleSystem* System(int32_t id) { return g_DrawGame.particleSystems.Get(id); }

// Accepts a null system, so callers can chain the two lookups and test only the final result.
ParticleEmitter* Emitter(ParticleSystem* ps, int32_t emitter) { return ps ? ps->emitters.Get(emitter) : nullptr; }

// A spawn count below 0 is a chance: one particle with probability 1 in |n|.
int32_t SpawnCount(int32_t n) {
  // Counts of 0 and above use up no random number, which matters to the repeatable draw sequence.
  if (n >= 0) return n;
  const double magnitude = -static_cast<double>(n);
  // With n = -4 a draw of 0.2 gives 0.8, truncated to 0, so one particle; a draw of 0.5 gives 2,
  // so none. Widening to double before negating keeps the lowest int32 value from overflowing.
  return Num_TruncToInt64(Random_Real(1.0) * magnitude) == 0 ? 1 : 0;
}

// tri(k, n): a triangle wave of period n steps between -1 and 1.
float Triangle(int32_t k, int32_t n) {
  // Expects k in [0, n), which WavePosition provides. For n = 24, k = 0 gives -1, k = 6 gives 0, k
  // = 12 gives 1 and k = 18 folds from 3 back to 1, giving 0.
  float u = static_cast<float>(k) / (static_cast<float>(n) / 4.0f);
  if (u > 2) u = 4 - u;
  return u - 1;
}

// (age + factor x phase) mod period, without overflow for any age.
int32_t WavePosition(int32_t age, int32_t phase, int32_t factor, int32_t period) {
  // Age 10, phase 7, factor 3 and period 24 give 31 % 24 = 7. The C++ remainder keeps the sign of
  // the dividend, so a negative one is shifted up by a period.
  const int64_t k = (static_cast<int64_t>(age) + static_cast<int64_t>(factor) * phase) % period;
  return static_cast<int32_t>(k < 0 ? k + period : k);
}

// Bounds are reread as unsigned and the result is cut to its low byte, not clamped: a fixed bound
// of 300 yields 44. Equal or reversed bounds return lo without a random draw.
uint32_t ChannelInRange(int32_t lo, int32_t hi) {
  const float v = Particle_RandomInRange(static_cast<float>(static_cast<uint32_t>(lo)),
                                         static_cast<float>(static_cast<uint32_t>(hi)), kDistLinear);
  return static_cast<uint32_t>(Num_TruncToInt64(v)) & 0xFFu;
}

// Has two roles. At age 0 it picks the birth colour, perhaps with random draws; afterwards it only
// blends the two- and three-colour modes by age, and particles of the other modes keep the colour
// they have.
void ComputeColour(Particle& p, const ParticleType& t) {
  const uint32_t c1 = static_cast<uint32_t>(t.colour[0]), c2 = static_cast<uint32_t>(t.colour[1]),
                 c3 = static_cast<uint32_t>(t.colour[2]);
  if (p.age > 0 && p.life > 0) {
    const float age = static_cast<float>(p.age), life = static_cast<float>(p.life);
    if (t.colourMode == kColourTwo) {
      p.colour = GR_Colour_MergeEngine(c1, c2, std::min(age / life, 1.0f));
    } else if (t.colourMode == kColourThree) {
      // k runs over 0 to 2, one unit for each half of the life. With life 100, age 25 gives 0.5,
      // halfway from the first colour to the second, and age 75 gives 1.5, halfway from the second
      // to the third.
      const float k = std::min(2 * age / life, 2.0f);
      p.colour = k < 1 ? GR_Colour_MergeEngine(c1, c2, k) : GR_Colour_MergeEngine(c2, c3, k - 1);
    }
    return;
  }
  switch (t.colourMode) {
    case kColourOne:
    case kColourTwo:
    case kColourThree: p.colour = c1; break;
    case kColourRGB: {
      // The channels are drawn in separate statements because the operands of one expression have
      // no fixed evaluation order, and the random sequence has to stay the same.
      const uint32_t r = ChannelInRange(t.colour[0], t.colour[1]);
      const uint32_t g = ChannelInRange(t.colour[2], t.colour[3]);
      const uint32_t b = ChannelInRange(t.colour[4], t.colour[5]);
      // Red sits in the low byte: r = 255, g = 128, b = 0 gives 0x0080FF.
      p.colour = r | g << 8 | b << 16;
      break;
    }
    case kColourHSV: {
      const uint32_t h = ChannelInRange(t.colour[0], t.colour[1]);
      const uint32_t s = ChannelInRange(t.colour[2], t.colour[3]);
      const uint32_t v = ChannelInRange(t.colour[4], t.colour[5]);
      p.colour = GR_Colour_FromHSV(
          ColourTriple{static_cast<uint8_t>(h), static_cast<uint8_t>(s), static_cast<uint8_t>(v)});
      break;
    }
    case kColourMix: p.colour = GR_Colour_MergeEngine(c1, c2, static_cast<float>(Random_Real(1.0))); break;
    default: break;
  }
}

// Fills in a new particle from its type. The order of the lines is the order of the random draws,
// so moving one changes every seeded run; a range whose maximum is not above its minimum takes no
// draw.
void Setup(Particle& p, int32_t typeId, const ParticleType& t, float x, float y) {
  p.alive = true;
  p.type = typeId;
  p.x = p.xPrevious = x;
  p.y = p.yPrevious = y;
  p.speed = Particle_RandomInRange(t.speedMin, t.speedMax, kDistLinear);
  p.direction = Particle_RandomInRange(t.directionMin, t.directionMax, kDistLinear);
  p.angle = Particle_RandomInRange(t.angleMin, t.angleMax, kDistLinear);
  // The fraction is dropped, so a drawn life of 99.7 becomes 99 steps.
  p.life = Num_TruncToInt32(
      Particle_RandomInRange(static_cast<float>(t.lifeMin), static_cast<float>(t.lifeMax), kDistLinear));
  p.age = 0;
  // Age must already be 0 here, or the colour would be blended instead of chosen.
  ComputeColour(p, t);
  p.alpha = t.alpha1;
  p.size = Particle_RandomInRange(t.sizeMin, t.sizeMax, kDistLinear);
  // A large offset rather than a frame number: it is reduced by the frame count at draw time, so
  // it still works if the type's sprite changes later.
  p.imageOffset = t.randomFrame ? static_cast<int32_t>(Random_Int(10000)) : 0;
  p.wigglePhase = static_cast<int32_t>(Random_Int(100000));
}

// Appends up to `number` particles at one point. Growing the list can move it in memory, so
// callers must not use a Particle reference from this system after the call.
void CreateParticles(int32_t system, float x, float y, int32_t typeId, int32_t number, const uint32_t* colour) {
  ParticleSystem* ps = System(system);
  if (!ps) {
    g_Console.debug->Output("part_particles_create :: particle system does not exist!\n");
    return;
  }
  const ParticleType* t = Type(typeId);
  if (!t) {
    g_Console.debug->Output("part_particles_create :: particle type does not exist!\n");
    return;
  }
  if (number < 1) return;
  auto& list = ps->particles;
  // Room can be negative when the limit was lowered below the current size, hence the signed
  // 64-bit type and the clamp to 0 below. With a limit of 100 and 98 particles, a request for 5
  // creates 2.
  const int64_t room = g_DrawProcess.particleLimit - static_cast<int64_t>(list.size());
  if (number > room) {
    if (!ps->fullReported)
      g_Console.debug->Output("part_particles_create :: particle system %d is full (%d particles)\n", system,
                              g_DrawProcess.particleLimit);
    // Silences the message until Compact or ParticleSystem_ClearParticles resets the flag.
    ps->fullReported = true;
    number = static_cast<int32_t>(std::max<int64_t>(room, 0));
  }
  for (int32_t k = 0; k < number; ++k) {
    Particle& p = list.emplace_back();
    Setup(p, typeId, *t, x, y);
    // Replaces the birth colour after Setup, whose random draws still happen. In the two- and
    // three-colour modes the first update overwrites it with the blend.
    if (colour) p.colour = *colour;
  }
}

// Direction of the motion vector (vx, vy) in room coordinates (y down), in
// [0, 360). The zero vector keeps `current`.
float DirectionFromVector(float vx, float vy, float current) {
  if (vx == 0) {
    if (vy > 0) return 270;
    if (vy < 0) return 90;
    return current;
  }
  // Since y points down, atan2 gives the angle with its sign reversed: (1, -1) yields -45 and so
  // 45, up and right, while (1, 1) yields 45 and so 315.
  const float e = static_cast<float>(std::atan2(vy, vx) * (180.0 / kPi));
  float d = e <= 0 ? -e : 360 - e;
  // For a tiny positive e, 360 - e rounds to exactly 360; this wraps it to 0 and keeps the range
  // half open.
  d -= 360 * std::floor(d / 360);
  return d;
}

void AgeAndSpawn(int32_t system, ParticleSystem& ps) {
  // Spawning appends to the array being walked: the walk goes by index and
  // re-reads the count, so new particles are aged (and may spawn) too.
  for (size_t i = 0; i < ps.particles.size(); ++i) {
    Particle& p = ps.particles[i];
    ++p.age;
    const ParticleType* t = Type(p.type);
    // Copied because CreateParticles may reallocate the list and leave p dangling. For the same
    // reason p.alive is written before anything is spawned.
    const float x = p.x, y = p.y;
    const int32_t own = p.type;
    bool alive = true;
    // The age has already gone up, so a life of 1 or less ends on the first step. The dead stay in
    // the list until Compact and count towards the limit, which is what ends a chain of particles
    // that spawn themselves at death.
    if (p.age >= p.life) {
      p.alive = alive = false;
      // A particle whose type was destroyed still ages and dies, but spawns nothing.
      if (t) {
        const int32_t n = SpawnCount(t->deathNumber);
        if (n > 0) CreateParticles(system, x, y, t->deathType, n, nullptr);
      }
    }
    if (alive && t) {
      const int32_t n = SpawnCount(t->stepNumber);
      if (n > 0) {
        // The test comes after SpawnCount, so a negative count uses its random draw, and shows the
        // error only when it comes out as one.
        if (t->stepType == own) {
          Error_Show_Action("Error: a particle cannot spawn another of the same type", false);
        } else {
          CreateParticles(system, x, y, t->stepType, n, nullptr);
        }
      }
    }
  }
}

void Compact(ParticleSystem& ps) {
  // Keeps the survivors in order, on which the oldest-first list and the drawing order depend.
  std::erase_if(ps.particles, [](const Particle& p) { return !p.alive; });
  if (ps.particles.size() < static_cast<size_t>(g_DrawProcess.particleLimit)) ps.fullReported = false;
}

// The constant pull of a type's gravity as a motion vector (x right, y up),
// worked out once for a run of particles of the same type.
struct Pull {
  const ParticleType* type = nullptr;
  float x = 0, y = 0;
  void For(const ParticleType* t) {
    // Compares only the pointer, so a change to the type's gravity goes unnoticed. A Pull must
    // therefore last no longer than one pass over a system.
    if (t == type) return;
    type = t;
    const float a = t->gravityDirection * kDegToRad;
    x = std::cos(a) * t->gravityAmount;
    y = std::sin(a) * t->gravityAmount;
  }
};

// Moves a particle by one step. Increases and gravity are stored in its speed and direction and
// build up, while the wiggles bend only this step's local copies and leave no trace.
void Move(Particle& p, const ParticleType& t, Pull& pull) {
  p.xPrevious = p.x;
  p.yPrevious = p.y;
  p.speed += t.speedIncrease;
  if (p.speed < 0) p.speed = 0;
  p.direction += t.directionIncrease;
  p.angle += t.angleIncrease;
  // Without gravity the direction is never wrapped, so a steady increase can carry it past 360 or
  // below 0.
  if (t.gravityAmount != 0) {
    pull.For(&t);
    const float d = p.direction * kDegToRad;
    const float vx = std::cos(d) * p.speed + pull.x;
    // Both terms are negated to go from y up to y down. For a particle at rest with gravity 0.5
    // towards 270, pull.y is -0.5 and vy becomes 0.5, so it starts down the screen at speed 0.5.
    const float vy = -std::sin(d) * p.speed - pull.y;
    p.speed = std::sqrt(vx * vx + vy * vy);
    p.direction = DirectionFromVector(vx, vy, p.direction);
  }
  float direction = p.direction, speed = p.speed;
  // A wiggle of 10 swings the heading up to 10 degrees either way, once every 24 steps. Each
  // wiggle multiplies the particle's single phase by its own factor, so they don't all start at
  // the same point of their waves.
  if (t.directionWiggle != 0) direction += t.directionWiggle * Triangle(WavePosition(p.age, p.wigglePhase, 3, 24), 24);
  // This sum is not clamped: speed 1 with wiggle 3 can reach -2, which moves the particle
  // backwards for that step.
  if (t.speedWiggle != 0) speed += t.speedWiggle * Triangle(WavePosition(p.age, p.wigglePhase, 4, 20), 20);
  const float r = direction * kDegToRad;
  p.x += std::cos(r) * speed;
  p.y -= std::sin(r) * speed;
}

void UpdateAppearance(Particle& p, const ParticleType& t) {
  p.size += t.sizeIncrease;
  if (p.size < 0) p.size = 0;
  ComputeColour(p, t);
  // Survivors of Compact have age below life, so k stays under 2. With life 100, age 25 gives k =
  // 0.5, the mean of alpha1 and alpha2, and age 75 gives 1.5, the mean of alpha2 and alpha3.
  const float k = p.life > 0 ? 2 * static_cast<float>(p.age) / static_cast<float>(p.life) : 1.0f;
  p.alpha = k < 1 ? (1 - k) * t.alpha1 + k * t.alpha2 : (2 - k) * t.alpha2 + (k - 1) * t.alpha3;
}

// Motion, then appearance. Neither draws random numbers (every particle has
// lived a step by now) nor looks at other particles, so one pass does both.
void MoveAndUpdateAppearance(ParticleSystem& ps) {
  Pull pull;
  for (Particle& p : ps.particles) {
    const ParticleType* t = Type(p.type);
    // Particles of a missing type stay where they are, unchanged, until their age ends them.
    if (!t) continue;
    Move(p, *t, pull);
    UpdateAppearance(p, *t);
  }
}

void RunStreams(int32_t system, ParticleSystem& ps) {
  for (int32_t e = 0; e < ps.emitters.Count(); ++e) {
    const ParticleEmitter* em = ps.emitters.Get(e);
    // Passes negative numbers on as well; the burst treats them as a chance of one particle. Ids
    // of destroyed emitters give null and are skipped.
    if (em && em->streamNumber != 0) ParticleEmitter_Burst(system, e, em->streamType, em->streamNumber);
  }
}

// ---- drawing ----

void DrawShape(const Particle& p, const ParticleType& t, const ParticleSystem& ps, float angle, float size) {
  // Shapes are centred on whole coordinates, with fractions dropped towards zero; sprites are
  // drawn at their exact position.
  const float cx = std::trunc(p.x + ps.x), cy = std::trunc(p.y + ps.y);
  // Half extents: at scale 1 and size 1 the quad is 64 units on a side.
  const float hx = 32 * t.xScale * size, hy = 32 * t.yScale * size;
  float ox[4] = {-hx, hx, hx, -hx}, oy[4] = {-hy, -hy, hy, hy};
  float vx[4], vy[4];
  // Angles this close to 0 skip the trigonometry. In the other branch the signs suit y down, so a
  // positive angle turns the quad counter-clockwise on screen.
  if (std::fabs(angle) >= 0.01f) {
    const float a = angle * kDrawDegToRad, c = std::cos(a), s = std::sin(a);
    for (int k = 0; k < 4; ++k) {
      vx[k] = cx + ox[k] * c + oy[k] * s;
      vy[k] = cy - ox[k] * s + oy[k] * c;
    }
  } else {
    for (int k = 0; k < 4; ++k) {
      vx[k] = cx + ox[k];
      vy[k] = cy + oy[k];
    }
  }
  const uint32_t colour = GR_Colour_ToARGB(static_cast<int32_t>(p.colour), GR_Colour_AlphaToByte(p.alpha));
  static constexpr uint8_t kTriangles[6] = {0, 1, 2, 2, 3, 0};  // TL, TR, BR, BR, BL, TL
  auto* v = static_cast<VertexColourTex*>(AllocBatchQuads(GR_TextureRecord_ForBatch(g_DrawGame.shapeTextures[t.shape]),
                                                          sizeof(VertexColourTex), 1, kTriangles));
  const float z = g_GfxProcess.view.drawDepth;
  // The corners must keep the order of ox and oy, top left then clockwise, because kTriangles and
  // the texture coordinates rely on it.
  v[0] = {vx[0], vy[0], z, colour, 0, 0};
  v[1] = {vx[1], vy[1], z, colour, 1, 0};
  v[2] = {vx[2], vy[2], z, colour, 1, 1};
  v[3] = {vx[3], vy[3], z, colour, 0, 1};
}

// Draws one particle; false when drawing of the whole system must stop.
bool DrawParticle(const Particle& p, const ParticleSystem& ps, bool& additive) {
  // Particles with a life below 1 can be in the list between creation and the next update.
  // Returning here also keeps the division by life below away from zero.
  if (p.life < 1) return false;
  const ParticleType* t = Type(p.type);
  // A missing type skips just this particle, whereas a sprite without frames or a shape out of
  // range ends the drawing of the system.
  if (!t) return true;
  const CSprite* sprite = Sprite_Data(t->sprite);
  int32_t frame = 0;
  if (sprite) {
    if (sprite->frameCount < 1) return false;
    int64_t k = p.imageOffset;
    // Stretching spreads the animation over the life: 8 frames, life 100 and age 50 give frame 4.
    // Otherwise the frame advances by one per step and wraps. The 64-bit product cannot overflow.
    if (t->animate) k += t->stretch ? static_cast<int64_t>(p.age) * sprite->frameCount / p.life : p.age;
    frame = static_cast<int32_t>(k % sprite->frameCount);  // drawing takes it modulo the count anyway
  } else if (t->shape < 0 || t->shape >= kParticleShapeCount) {
    return false;
  }
  float angle = t->angleRelative ? p.angle + p.direction : p.angle;
  if (t->angleWiggle != 0) angle += t->angleWiggle * Triangle(WavePosition(p.age, p.wigglePhase, 2, 16), 16);
  float size = p.size;
  if (t->sizeWiggle != 0) size += t->sizeWiggle * Triangle(WavePosition(p.age, p.wigglePhase, 1, 16), 16);
  // The caller holds the current mode across particles, so the blend state is touched only where
  // neighbours differ.
  if (t->additive != additive) {
    additive = t->additive;
    GR_Blend_SetMode(additive ? 1 : 0);
  }
  if (sprite) {
    SpriteDraw(sprite, frame, p.x + ps.x, p.y + ps.y, t->xScale * size, t->yScale * size, angle, p.colour, p.alpha);
  } else {
    DrawShape(p, *t, ps, angle, size);
  }
  return true;
}

}  // namespace

// ---- random values ----

float Particle_RandomInRange(float min, float max, int32_t distribution) {
  const float range = max - min;
  // Written as a negation so that a NaN range also returns min.
  if (!(range > 0)) return min;
  if (distribution == kDistGaussian || distribution == kDistInverseGaussian) {
    float x;
    for (;;) {
      // Rejection sampling: x is uniform over -3 to 3 and kept with probability exp(-x²/2). Each
      // try costs two random numbers, so the count of draws varies from call to call.
      x = (static_cast<float>(Random_Real(1.0)) - 0.5f) * 6;
      const float p = std::exp(-x * x / 2);
      const float r = static_cast<float>(Random_Real(1.0));
      if (p > r) break;
    }
    // For 0 to 10, x = 0 lands on 5 and x = 1.5 on 7.5, so values gather in the middle.
    if (distribution == kDistGaussian) return min + (x + 3) * kSixth * range;
    // Moves the negative half to the top of the range, so values gather at both ends: for 0 to 10,
    // x = 0.3 gives 0.5 and x = -0.3 becomes 5.7, giving 9.5.
    if (x < 0) x += 6;
    return min + x * kSixth * range;
  }
  return min + static_cast<float>(Random_Real(1.0)) * range;
}

// ---- types ----

int32_t ParticleType_Create() { return g_DrawGame.particleTypes.Insert(new ParticleType); }

void ParticleType_Destroy(int32_t type) { g_DrawGame.particleTypes.Destroy(type); }

bool ParticleType_Exists(int32_t type) { return Type(type) != nullptr; }

void ParticleType_Clear(int32_t type) {
  ParticleType* t = Type(type);
  if (!t) return;
  // Assigning over the record instead of replacing it keeps pointers from ParticleType_Data valid.
  const ParticleType kept = *t;
  *t = ParticleType{};
  t->additive = kept.additive;
  std::copy(kept.colour + 3, kept.colour + 6, t->colour + 3);
}

ParticleType* ParticleType_Data(int32_t type) { return Type(type); }
int32_t ParticleType_Count() { return g_DrawGame.particleTypes.Count(); }

void ParticleType_Shape(int32_t type, int32_t shape) {
  if (ParticleType* t = Type(type)) {
    t->shape = shape;
    // DrawParticle prefers a sprite that exists, so the shape shows only once the sprite is unset.
    t->sprite = -1;
  }
}

// The shape is left alone and serves when the sprite cannot be found. `random` is read only at
// birth, but the other settings also affect living particles.
void ParticleType_Sprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random) {
  if (ParticleType* t = Type(type)) {
    t->sprite = sprite;
    t->animate = animate;
    t->stretch = stretch;
    t->randomFrame = random;
  }
}

// The range applies to particles created later; the increase and wiggle also act on those already
// alive. Speed, direction and orientation work the same way.
void ParticleType_Size(int32_t type, float min, float max, float increase, float wiggle) {
  if (ParticleType* t = Type(type)) {
    t->sizeMin = min, t->sizeMax = max, t->sizeIncrease = increase, t->sizeWiggle = wiggle;
  }
}

void ParticleType_Scale(int32_t type, float xScale, float yScale) {
  if (ParticleType* t = Type(type)) t->xScale = xScale, t->yScale = yScale;
}

void ParticleType_Life(int32_t type, int32_t min, int32_t max) {
  if (ParticleType* t = Type(type)) t->lifeMin = min, t->lifeMax = max;
}

// A negative number is a chance per step: -5 spawns one particle about every fifth step.
void ParticleType_Step(int32_t type, int32_t number, int32_t stepType) {
  if (ParticleType* t = Type(type)) t->stepNumber = number, t->stepType = stepType;
}

void ParticleType_Death(int32_t type, int32_t number, int32_t deathType) {
  if (ParticleType* t = Type(type)) t->deathNumber = number, t->deathType = deathType;
}

void ParticleType_Speed(int32_t type, float min, float max, float increase, float wiggle) {
  if (ParticleType* t = Type(type)) {
    t->speedMin = min, t->speedMax = max, t->speedIncrease = increase, t->speedWiggle = wiggle;
  }
}

void ParticleType_Direction(int32_t type, float min, float max, float increase, float wiggle) {
  if (ParticleType* t = Type(type)) {
    t->directionMin = min, t->directionMax = max, t->directionIncrease = increase, t->directionWiggle = wiggle;
  }
}

void ParticleType_Orientation(int32_t type, float min, float max, float increase, float wiggle, bool relative) {
  if (ParticleType* t = Type(type)) {
    t->angleMin = min, t->angleMax = max, t->angleIncrease = increase, t->angleWiggle = wiggle;
    t->angleRelative = relative;
  }
}

void ParticleType_Gravity(int32_t type, float amount, float direction) {
  if (ParticleType* t = Type(type)) t->gravityAmount = amount, t->gravityDirection = direction;
}

namespace {
// Overwrites only as many entries as the mode uses, at most the six of the array; the rest keep
// their old values. What an entry means depends on the mode, so both are set together.
void SetColours(int32_t type, int32_t mode, std::initializer_list<int32_t> values) {
  ParticleType* t = Type(type);
  if (!t) return;
  t->colourMode = mode;
  std::copy(values.begin(), values.end(), t->colour);
}
}  // namespace

void ParticleType_Colour1(int32_t type, int32_t colour) { SetColours(type, kColourOne, {colour}); }
void ParticleType_Colour2(int32_t type, int32_t start, int32_t end) { SetColours(type, kColourTwo, {start, end}); }
void ParticleType_Colour3(int32_t type, int32_t start, int32_t middle, int32_t end) {
  SetColours(type, kColourThree, {start, middle, end});
}
void ParticleType_ColourMix(int32_t type, int32_t a, int32_t b) { SetColours(type, kColourMix, {a, b}); }
void ParticleType_ColourRGB(int32_t type, int32_t rMin, int32_t rMax, int32_t gMin, int32_t gMax, int32_t bMin,
                            int32_t bMax) {
  SetColours(type, kColourRGB, {rMin, rMax, gMin, gMax, bMin, bMax});
}
void ParticleType_ColourHSV(int32_t type, int32_t hMin, int32_t hMax, int32_t sMin, int32_t sMax, int32_t vMin,
                            int32_t vMax) {
  SetColours(type, kColourHSV, {hMin, hMax, sMin, sMax, vMin, vMax});
}

void ParticleType_Alpha1(int32_t type, float alpha) { ParticleType_Alpha3(type, alpha, alpha, alpha); }
void ParticleType_Alpha2(int32_t type, float start, float end) {
  // The midpoint makes the two halves of the fade one straight line: 1 to 0 passes through 0.5 at
  // half life.
  ParticleType_Alpha3(type, start, (start + end) / 2, end);
}
void ParticleType_Alpha3(int32_t type, float start, float middle, float end) {
  if (ParticleType* t = Type(type)) t->alpha1 = start, t->alpha2 = middle, t->alpha3 = end;
}

void ParticleType_Blend(int32_t type, bool additive) {
  if (ParticleType* t = Type(type)) t->additive = additive;
}

void ParticleType_DestroyAll() {
  g_DrawGame.particleTypes.Reset();
  Effect_ForgetTypes();
}

// ---- systems ----

int32_t ParticleSystem_Create() { return g_DrawGame.particleSystems.Insert(new ParticleSystem); }

void ParticleSystem_Destroy(int32_t system) { g_DrawGame.particleSystems.Destroy(system); }

bool ParticleSystem_Exists(int32_t system) { return System(system) != nullptr; }

void ParticleSystem_Clear(int32_t system) {
  // A fresh record takes the same slot, so the id stays good, but pointers from
  // ParticleSystem_Data do not.
  if (System(system)) g_DrawGame.particleSystems.Put(system, new ParticleSystem);
}

ParticleSystem* ParticleSystem_Data(int32_t system) { return System(system); }
int32_t ParticleSystem_Count() { return g_DrawGame.particleSystems.Count(); }

void ParticleSystem_DrawOrder(int32_t system, bool oldToNew) {
  if (ParticleSystem* ps = System(system)) ps->oldToNew = oldToNew;
}
void ParticleSystem_Depth(int32_t system, float depth) {
  if (ParticleSystem* ps = System(system)) ps->depth = depth;
}
void ParticleSystem_Position(int32_t system, float x, float y) {
  if (ParticleSystem* ps = System(system)) ps->x = x, ps->y = y;
}
void ParticleSystem_AutomaticUpdate(int32_t system, bool on) {
  if (ParticleSystem* ps = System(system)) ps->automaticUpdate = on;
}
void ParticleSystem_AutomaticDraw(int32_t system, bool on) {
  if (ParticleSystem* ps = System(system)) ps->automaticDraw = on;
}

void ParticleSystem_Update(int32_t system) {
  ParticleSystem* ps = System(system);
  if (!ps) return;
  // Ageing comes first so that every particle has an age of at least 1 when its colour is worked
  // out. Compacting next leaves only particles with age below life for the motion and fade.
  // Streams come last, so their particles are first aged and moved in the next update.
  AgeAndSpawn(system, *ps);
  Compact(*ps);
  MoveAndUpdateAppearance(*ps);
  RunStreams(system, *ps);
}

void ParticleSystem_Draw(int32_t system) {
  const ParticleSystem* ps = System(system);
  if (!ps) return;
  const auto& list = ps->particles;
  const size_t n = list.size();
  if (n == 0) {
    // Nothing to draw: only the blending goes back to normal. Putting the
    // filtering back would set every stage to stage 0's and undo the
    // per-stage filtering the game chose.
    GR_Blend_SetMode(0);
    return;
  }
  const bool interpolation = GR_Texture_GetInterpolation();
  bool additive = false;
  for (size_t k = 0; k < n; ++k) {
    // Newest first reads the list from its end: with 3 particles the indices are 2, 1, 0. An early
    // stop still reaches the blend and filter resets below.
    if (!DrawParticle(list[ps->oldToNew ? k : n - 1 - k], *ps, additive)) break;
  }
  GR_Blend_SetMode(0);
  GR_Texture_SetInterpolation(interpolation);
}

void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t number) {
  CreateParticles(system, x, y, type, number, nullptr);
}

void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type, uint32_t colour,
                                          int32_t number) {
  CreateParticles(system, x, y, type, number, &colour);
}

void ParticleSystem_ClearParticles(int32_t system) {
  if (ParticleSystem* ps = System(system)) {
    // Only the particles go; emitters, streams and settings remain, so a streaming system fills
    // again at its next update.
    ps->particles.clear();
    ps->particles.shrink_to_fit();
    ps->fullReported = false;
  }
}

int32_t ParticleSystem_ParticleCount(int32_t system) {
  const ParticleSystem* ps = System(system);
  return ps ? static_cast<int32_t>(ps->particles.size()) : 0;
}

void ParticleSystem_DestroyAll() {
  g_DrawGame.particleSystems.Reset();
  Effect_ForgetSystems();
}

void ParticleSystem_UpdateAll() {
  ProfileSection section(kProfileRunner, kSectionParticleSystemUpdateAll);
  for (int32_t id = 0; id < g_DrawGame.particleSystems.Count(); ++id) {
    const ParticleSystem* ps = g_DrawGame.particleSystems.Get(id);
    if (ps && ps->automaticUpdate) ParticleSystem_Update(id);
  }
}

// Every finite depth is below infinity, so the walk starts at the largest one.
float ParticleSystem_DeepestDepth() { return ParticleSystem_NextDepth(INFINITY); }

float ParticleSystem_NextDepth(float depth) {
  float best = kNoParticleDepth;
  for (int32_t id = 0; id < g_DrawGame.particleSystems.Count(); ++id) {
    const ParticleSystem* ps = g_DrawGame.particleSystems.Get(id);
    // The strict comparison visits a shared depth once: for depths 100, 50, 50 and -10 the walk
    // gives 100, 50, -10 and then kNoParticleDepth.
    if (ps && ps->automaticDraw && ps->depth < depth && ps->depth > best) best = ps->depth;
  }
  return best;
}

void ParticleSystem_DrawAtDepth(float depth) {
  for (int32_t id = 0; id < g_DrawGame.particleSystems.Count(); ++id) {
    const ParticleSystem* ps = g_DrawGame.particleSystems.Get(id);
    if (ps && ps->automaticDraw && std::fabs(ps->depth - depth) < 0.01f) ParticleSystem_Draw(id);
  }
}

// ---- emitters ----

int32_t ParticleEmitter_Create(int32_t system) {
  ParticleSystem* ps = System(system);
  return ps ? ps->emitters.Insert(new ParticleEmitter) : -1;
}

void ParticleEmitter_Destroy(int32_t system, int32_t emitter) {
  if (ParticleSystem* ps = System(system)) ps->emitters.Destroy(emitter);
}

void ParticleEmitter_DestroyAll(int32_t system) {
  if (ParticleSystem* ps = System(system)) ps->emitters.Reset();
}

bool ParticleEmitter_Exists(int32_t system, int32_t emitter) { return Emitter(System(system), emitter) != nullptr; }

void ParticleEmitter_Clear(int32_t system, int32_t emitter) {
  // Also sets the stream number back to 0, so the emitter stops streaming while its id stays in
  // use.
  if (ParticleEmitter* e = Emitter(System(system), emitter)) *e = ParticleEmitter{};
}

void ParticleEmitter_Region(int32_t system, int32_t emitter, float xMin, float xMax, float yMin, float yMax,
                            int32_t shape, int32_t distribution) {
  if (ParticleEmitter* e = Emitter(System(system), emitter)) {
    e->xMin = xMin, e->xMax = xMax, e->yMin = yMin, e->yMax = yMax;
    e->shape = shape;
    e->distribution = distribution;
  }
}

void ParticleEmitter_Stream(int32_t system, int32_t emitter, int32_t type, int32_t number) {
  ParticleSystem* ps = System(system);
  if (!ps) {
    g_Console.debug->Output("part_emitter_stream :: particle system does not exist!\n");
    return;
  }
  // The type is not checked here; a missing one is reported when the stream tries to create
  // particles. A number of 0 stops the stream.
  if (ParticleEmitter* e = Emitter(ps, emitter)) e->streamType = type, e->streamNumber = number;
}

void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number) {
  ParticleSystem* ps = System(system);
  const ParticleEmitter* found = Emitter(ps, emitter);
  if (!found) return;
  const ParticleEmitter& e = *found;
  if (number < 0) {
    if (Random_Int(number) != 0) return;
    number = 1;
  }
  auto& list = ps->particles;
  // Reserves once for the whole burst, capped so that a huge request allocates no more than the
  // limit allows: 10 held plus 50 wanted under a limit of 40 reserves 40.
  const size_t wanted = std::min<size_t>(list.size() + static_cast<size_t>(number),
                                         static_cast<size_t>(g_DrawProcess.particleLimit));
  if (list.capacity() <= wanted) list.reserve(wanted);
  // With the inverse distribution on both axes, points would pile up in the corners. Making one
  // axis, picked at random, uniform spreads them along the edges instead. A line uses a single
  // coordinate and needs no such step.
  const bool clustered = e.distribution == kDistInverseGaussian && e.shape != kEmitLine;
  for (int32_t k = 0; k < number; ++k) {
    float fx, fy;
    for (;;) {
      fx = Particle_RandomInRange(0, 1, e.distribution);
      fy = Particle_RandomInRange(0, 1, e.distribution);
      if (clustered) {
        if (Random_Real(1.0) < 0.5) fx = static_cast<float>(Random_Real(1.0));
        else fy = static_cast<float>(Random_Real(1.0));
      }
      const float ex = fx - 0.5f, ey = fy - 0.5f;
      // Tests against a circle of radius 0.5 in the unit square, which the region's scale turns
      // into an ellipse. fx = fy = 0.9 gives 0.16 + 0.16 = 0.32, above 0.25, so a new point is
      // drawn.
      if (e.shape == kEmitEllipse && ex * ex + ey * ey > 0.25f) continue;
      // fx = fy = 0.8 gives 0.3 + 0.3 = 0.6, above 0.5, and is drawn again.
      if (e.shape == kEmitDiamond && std::fabs(ex) + std::fabs(ey) > 0.5f) continue;
      break;
    }
    // Interpolation also copes with reversed bounds: xMin 100, xMax 0 and fx 0.25 give 75.
    const float x = e.xMin + (e.xMax - e.xMin) * fx;
    // A line uses fx on both axes, so its points lie on the diagonal from (xMin, yMin) to (xMax,
    // yMax). fy was drawn all the same and counts in the random sequence.
    const float y = e.yMin + (e.yMax - e.yMin) * (e.shape == kEmitLine ? fx : fy);
    CreateParticles(system, x, y, type, 1, nullptr);
  }
}

// Applies to all systems. Lowering it removes no particles; a system above it just gets no new
// ones until it shrinks. Negative limits become 0.
void ParticleSystem_SetLimit(int32_t limit) { g_DrawProcess.particleLimit = std::max(limit, 0); }

// ---- life cycle ----

void Particle_Init() {
  ParticleType_DestroyAll();
  ParticleSystem_DestroyAll();
}

namespace {
void FreeShapeTextures() {
  for (TextureRecord*& r : g_DrawGame.shapeTextures) {
    if (r) GR_TextureRecord_Free(r);
    // Clearing the pointer makes a second call harmless and lets Particle_ShapeTexture answer
    // null. The white block is released only after the record made from it.
    r = nullptr;
  }
  g_DrawGame.whiteBlock.clear();
  g_DrawGame.whiteBlock.shrink_to_fit();
}

// Copies the bytes in the machine's own order and needs no alignment at the target.
void PutU32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }
}  // namespace

void Particle_CreateTextures() {
  // Frees the earlier set first, so calling this again does not leak records.
  FreeShapeTextures();
  for (int32_t shape = 0; shape < kParticleShapeCount; ++shape)
    g_DrawGame.shapeTextures[shape] = GR_BuiltinTexture_Load(kBuiltinFirstShape + static_cast<uint32_t>(shape));
  constexpr uint32_t kPixelBytes = kParticleShapeSide * kParticleShapeSide * 4;
  // Filling everything with 0xFF makes all the pixels opaque white. The first 16 bytes are then
  // overwritten with the header: the tag, the side twice and a zero.
  g_DrawGame.whiteBlock.assign(16 + kPixelBytes, 0xFF);
  std::memcpy(g_DrawGame.whiteBlock.data(), "RAW ", 4);
  PutU32(g_DrawGame.whiteBlock.data() + 4, kParticleShapeSide);
  PutU32(g_DrawGame.whiteBlock.data() + 8, kParticleShapeSide);
  PutU32(g_DrawGame.whiteBlock.data() + 12, 0);
  PageInfo info;
  g_DrawGame.shapeTextures[kWhiteEntry] = GR_TextureRecord_CreateFromPage(
      g_DrawGame.whiteBlock.data(), static_cast<uint32_t>(g_DrawGame.whiteBlock.size()), &info, 0);
}

void Particle_Shutdown() {
  ParticleType_DestroyAll();
  ParticleSystem_DestroyAll();
  FreeShapeTextures();
}

TextureRecord* Particle_ShapeTexture(int32_t entry) {
  // The upper bound is inclusive because the white square sits just after the last shape.
  return entry >= 0 && entry <= kWhiteEntry ? g_DrawGame.shapeTextures[entry] : nullptr;
}
