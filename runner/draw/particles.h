// Particle types, particle systems and their emitters.
//
// Scripts address all three by integer id. A type says how a particle looks,
// moves, changes and spawns others; a system holds the live particles (in
// creation order), a drawing depth and offset, and its emitters; an emitter
// is a region of its system that creates particles in a burst or as a
// stream every step. Ids are slot indices: a freed slot is given to the next
// creation. An id that is negative, past the table or names an empty slot is
// "missing", and every operation on it does nothing and answers false, 0 or
// -1.
//
// Particles are simulated in single precision, step by step: life in steps,
// speed in pixels per step, directions and angles in degrees (0 to the
// right, 90 up the screen). Random draws come from the script generator in a
// fixed order, so a seeded run repeats exactly. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/core/id_pool.h"
#include "runner/draw/builtin_images.h"

struct TextureRecord;

// Live particles one system may hold. Creation past it is refused (with one
// debug line each time the system fills up), so a runaway script or a type that keeps
// spawning itself at death ends with a full system rather than exhausting
// memory.
inline constexpr int32_t kParticleSystemLimit = 1 << 22;
// Test seam: a smaller limit (kParticleSystemLimit puts the default back).
void ParticleSystem_SetLimit(int32_t limit);

enum ParticleColourMode : int32_t {
  kColourOne = 0,
  kColourTwo = 1,
  kColourThree = 2,
  kColourRGB = 3,
  kColourHSV = 4,
  kColourMix = 5,
};
enum EmitterShape : int32_t { kEmitRectangle = 0, kEmitEllipse = 1, kEmitDiamond = 2, kEmitLine = 3 };
enum EmitterDistribution : int32_t { kDistLinear = 0, kDistGaussian = 1, kDistInverseGaussian = 2 };

struct ParticleType {
  int32_t sprite = -1;
  bool animate = true;
  bool stretch = false;
  bool randomFrame = false;
  int32_t shape = 0;
  float sizeMin = 1, sizeMax = 1, sizeIncrease = 0, sizeWiggle = 0;
  float xScale = 1, yScale = 1;
  int32_t lifeMin = 100, lifeMax = 100;
  int32_t deathType = 0, deathNumber = 0;
  int32_t stepType = 0, stepNumber = 0;
  float speedMin = 0, speedMax = 0, speedIncrease = 0, speedWiggle = 0;
  float directionMin = 0, directionMax = 0, directionIncrease = 0, directionWiggle = 0;
  float gravityAmount = 0, gravityDirection = 270;
  float angleMin = 0, angleMax = 0, angleIncrease = 0, angleWiggle = 0;
  bool angleRelative = false;
  int32_t colourMode = kColourOne;
  int32_t colour[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
  float alpha1 = 1, alpha2 = 1, alpha3 = 1;
  bool additive = false;
};

struct Particle {
  bool alive = false;
  int32_t type = 0;
  int32_t age = 0;
  int32_t life = 0;
  float x = 0, y = 0;
  float xPrevious = 0, yPrevious = 0;
  float speed = 0;
  float direction = 0;
  float angle = 0;
  uint32_t colour = 0;
  float alpha = 0;
  float size = 0;
  int32_t imageOffset = 0;
  int32_t wigglePhase = 0;
};

struct ParticleEmitter {
  int32_t streamNumber = 0;
  float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  int32_t distribution = kDistLinear;
  int32_t shape = kEmitRectangle;
  int32_t streamType = 0;
};

// The emitters of a system by id; a destroyed emitter's id is the next one
// handed out.
struct ParticleEmitters : OwningIdPool<ParticleEmitter, id_pool::Doubling<4>> {
  // No emitter id handed out since the system was made or its emitters were
  // all destroyed.
  bool empty() const { return Count() == 0; }
};

struct ParticleSystem {
  std::vector<Particle> particles;  // live particles, oldest first
  ParticleEmitters emitters;
  bool oldToNew = true;
  float depth = 0;
  float x = 0, y = 0;
  bool automaticUpdate = true;
  bool automaticDraw = true;
  bool fullReported = false;  // the limit was met and said so; cleared once below it
};

// ---- types ----
int32_t ParticleType_Create();
void ParticleType_Destroy(int32_t type);
bool ParticleType_Exists(int32_t type);
// Defaults, except the additive flag and colour parameters 4-6, which keep
// their values.
void ParticleType_Clear(int32_t type);
// The record of an existing type, else null.
ParticleType* ParticleType_Data(int32_t type);
int32_t ParticleType_Count();
void ParticleType_Shape(int32_t type, int32_t shape);
void ParticleType_Sprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_Size(int32_t type, float min, float max, float increase, float wiggle);
void ParticleType_Scale(int32_t type, float xScale, float yScale);
void ParticleType_Life(int32_t type, int32_t min, int32_t max);
void ParticleType_Step(int32_t type, int32_t number, int32_t stepType);
void ParticleType_Death(int32_t type, int32_t number, int32_t deathType);
void ParticleType_Speed(int32_t type, float min, float max, float increase, float wiggle);
void ParticleType_Direction(int32_t type, float min, float max, float increase, float wiggle);
void ParticleType_Orientation(int32_t type, float min, float max, float increase, float wiggle, bool relative);
void ParticleType_Gravity(int32_t type, float amount, float direction);
void ParticleType_Colour1(int32_t type, int32_t colour);
void ParticleType_Colour2(int32_t type, int32_t start, int32_t end);
void ParticleType_Colour3(int32_t type, int32_t start, int32_t middle, int32_t end);
void ParticleType_ColourMix(int32_t type, int32_t a, int32_t b);
void ParticleType_ColourRGB(int32_t type, int32_t rMin, int32_t rMax, int32_t gMin, int32_t gMax, int32_t bMin,
                            int32_t bMax);
void ParticleType_ColourHSV(int32_t type, int32_t hMin, int32_t hMax, int32_t sMin, int32_t sMax, int32_t vMin,
                            int32_t vMax);
void ParticleType_Alpha1(int32_t type, float alpha);
void ParticleType_Alpha2(int32_t type, float start, float end);
void ParticleType_Alpha3(int32_t type, float start, float middle, float end);
void ParticleType_Blend(int32_t type, bool additive);
// Frees every type; the effects forget their types.
void ParticleType_DestroyAll();

// ---- systems ----
int32_t ParticleSystem_Create();
void ParticleSystem_Destroy(int32_t system);
bool ParticleSystem_Exists(int32_t system);
// Frees every particle and emitter and restores the defaults.
void ParticleSystem_Clear(int32_t system);
ParticleSystem* ParticleSystem_Data(int32_t system);
int32_t ParticleSystem_Count();
void ParticleSystem_DrawOrder(int32_t system, bool oldToNew);
void ParticleSystem_Depth(int32_t system, float depth);
void ParticleSystem_Position(int32_t system, float x, float y);
void ParticleSystem_AutomaticUpdate(int32_t system, bool on);
void ParticleSystem_AutomaticDraw(int32_t system, bool on);
// One simulation step: age and spawn, compaction, motion, appearance, streams.
void ParticleSystem_Update(int32_t system);
// Draws the system now, whatever its automatic-draw flag.
void ParticleSystem_Draw(int32_t system);
void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t number);
void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type, uint32_t colour,
                                          int32_t number);
void ParticleSystem_ClearParticles(int32_t system);
int32_t ParticleSystem_ParticleCount(int32_t system);
void ParticleSystem_DestroyAll();
// The frame's particle stage: every system with automatic update, in id order.
void ParticleSystem_UpdateAll();
// The depth walk of room drawing over the systems drawn automatically:
// the deepest depth, the next one strictly nearer, and the systems within
// 0.01 of a depth (in id order). kNoParticleDepth (room_draw.h) ends
// the walk.
float ParticleSystem_DeepestDepth();
float ParticleSystem_NextDepth(float depth);
void ParticleSystem_DrawAtDepth(float depth);

// ---- emitters ----
int32_t ParticleEmitter_Create(int32_t system);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleEmitter_DestroyAll(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
void ParticleEmitter_Clear(int32_t system, int32_t emitter);
void ParticleEmitter_Region(int32_t system, int32_t emitter, float xMin, float xMax, float yMin, float yMax,
                            int32_t shape, int32_t distribution);
void ParticleEmitter_Stream(int32_t system, int32_t emitter, int32_t type, int32_t number);
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number);

// A random value between min and max with the distribution (0 linear, 1
// Gaussian, 2 inverse Gaussian); min itself, with no draw, when max <= min.
float Particle_RandomInRange(float min, float max, int32_t distribution);

// ---- life cycle ----
// Process start: both tables emptied.
void Particle_Init();
// Start-up, once the graphics device exists: the shape textures.
// The shapes' textures from the built-in block's entries 1-14, and the plain
// white square.
void Particle_CreateTextures();
// Process end: every system, type and shape texture freed.
void Particle_Shutdown();
// The texture record of a shape (0-13), or of the plain white square (14);
// null when not made.
TextureRecord* Particle_ShapeTexture(int32_t entry);

// Registers the Particle group of built-ins (part_*, effect_*).
void InitParticleFunctions();
