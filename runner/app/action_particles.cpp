#include "runner/app/action_particles.h"

#include <algorithm>

#include "runner/app/app_lifetime.h"
#include "runner/core/args.h"
#include "runner/draw/effects.h"
#include "runner/draw/particles.h"
#include "runner/app/action_group.h"
#include "runner/shell/error_report.h"
#include "runner/world/instance.h"

namespace {


bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kActionParticleSlots; }

// The action system, made when `make` is set and there is none. A system
// that is gone (destroyed by a script, or every system freed) takes its
// emitters with it, so the emitter slots are emptied.
int32_t System(bool make) {
  if (!ParticleSystem_Exists(g_AppGame.particleSystem)) {
    g_AppGame.particleSystem = -1;
    std::fill(std::begin(g_AppGame.particleEmitters), std::end(g_AppGame.particleEmitters), -1);
    if (make) g_AppGame.particleSystem = ParticleSystem_Create();
  }
  return g_AppGame.particleSystem;
}

// The type of a slot, made when the slot is empty or its type is gone.
int32_t Type(int32_t slot) {
  int32_t& t = g_AppGame.particleTypes[slot];
  if (!ParticleType_Exists(t)) t = ParticleType_Create();
  return t;
}

// The type of a valid slot, with the system made first; -1 for a bad slot.
int32_t TypeArg(RValue* args, int index) {
  const int32_t slot = VXGetInt32(args, index);
  if (!ValidSlot(slot)) return -1;
  System(true);
  return Type(slot);
}

// Burst and stream: the emitter must have been made by action_partemit_create.
bool UseEmitter(RValue* args, int32_t* system, int32_t* emitter, int32_t* type) {
  const int32_t slot = VXGetInt32(args, 0), typeSlot = VXGetInt32(args, 1);
  if (!ValidSlot(slot) || !ValidSlot(typeSlot)) return false;
  *system = System(false);
  if (g_AppGame.particleEmitters[slot] < 0) {
    Error_Show_Action("The particle emitter must first be created.", false);
    return false;
  }
  *emitter = g_AppGame.particleEmitters[slot];
  *type = Type(typeSlot);
  return true;
}

}  // namespace

void Action_PartSystCreate(float depth) {
  const int32_t system = System(true);
  ParticleSystem_Clear(system);
  ParticleSystem_Depth(system, depth);
  std::fill(std::begin(g_AppGame.particleTypes), std::end(g_AppGame.particleTypes), -1);
  std::fill(std::begin(g_AppGame.particleEmitters), std::end(g_AppGame.particleEmitters), -1);
}

void Action_PartSystDestroy() {
  ParticleSystem_Destroy(System(false));
  System(false);  // forgets the system and its emitters
}

void Action_PartSystClear() { ParticleSystem_ClearParticles(System(false)); }

BUILTIN_ROUTINE(Action_PartTypeCreateOld) {
  const int32_t t = TypeArg(args, 0);
  if (t < 0) return;
  ParticleType_Shape(t, VXGetInt32(args, 1));
  ParticleType_Size(t, VXGetFloat(args, 2), VXGetFloat(args, 3), 0, 0);
  ParticleType_Colour2(t, VXGetInt32(args, 4), VXGetInt32(args, 5));
}

BUILTIN_ROUTINE(Action_PartTypeCreate) {
  const int32_t t = TypeArg(args, 0);
  if (t < 0) return;
  ParticleType_Shape(t, VXGetInt32(args, 1));
  ParticleType_Sprite(t, VXGetInt32(args, 2), true, false, false);
  ParticleType_Size(t, VXGetFloat(args, 3), VXGetFloat(args, 4), VXGetFloat(args, 5), 0);
}

BUILTIN_ROUTINE(Action_PartTypeColour) {
  const int32_t t = TypeArg(args, 0);
  if (t < 0) return;
  const int32_t c1 = VXGetInt32(args, 2), c2 = VXGetInt32(args, 3);
  if (VXGetInt32(args, 1) == 1) ParticleType_Colour2(t, c1, c2);
  else ParticleType_ColourMix(t, c1, c2);
  ParticleType_Alpha2(t, VXGetFloat(args, 4), VXGetFloat(args, 5));
}

BUILTIN_ROUTINE(Action_PartTypeLife) {
  const int32_t t = TypeArg(args, 0);
  if (t >= 0) ParticleType_Life(t, VXGetInt32(args, 1), VXGetInt32(args, 2));
}

BUILTIN_ROUTINE(Action_PartTypeSpeed) {
  const int32_t t = TypeArg(args, 0);
  if (t < 0) return;
  ParticleType_Speed(t, VXGetFloat(args, 1), VXGetFloat(args, 2), -VXGetFloat(args, 5), 0);
  ParticleType_Direction(t, VXGetFloat(args, 3), VXGetFloat(args, 4), 0, 0);
}

BUILTIN_ROUTINE(Action_PartTypeGravity) {
  const int32_t t = TypeArg(args, 0);
  if (t >= 0) ParticleType_Gravity(t, VXGetFloat(args, 1), VXGetFloat(args, 2));
}

BUILTIN_ROUTINE(Action_PartTypeSecondary) {
  const int32_t stepSlot = VXGetInt32(args, 1), deathSlot = VXGetInt32(args, 3);
  if (!ValidSlot(stepSlot) || !ValidSlot(deathSlot)) return;
  const int32_t t = TypeArg(args, 0);
  if (t < 0) return;
  ParticleType_Step(t, VXGetInt32(args, 2), Type(stepSlot));
  ParticleType_Death(t, VXGetInt32(args, 4), Type(deathSlot));
}

BUILTIN_ROUTINE(Action_PartEmitCreate) {
  const int32_t slot = VXGetInt32(args, 0);
  if (!ValidSlot(slot)) return;
  const int32_t system = System(true);
  int32_t& e = g_AppGame.particleEmitters[slot];
  if (!ParticleEmitter_Exists(system, e)) e = ParticleEmitter_Create(system);
  ParticleEmitter_Region(system, e, VXGetFloat(args, 2), VXGetFloat(args, 3), VXGetFloat(args, 4), VXGetFloat(args, 5),
                         VXGetInt32(args, 1), kDistLinear);
}

void Action_PartEmitDestroy(int32_t slot) {
  if (ValidSlot(slot)) ParticleEmitter_Destroy(System(false), g_AppGame.particleEmitters[slot]);
}

BUILTIN_ROUTINE(Action_PartEmitBurst) {
  int32_t system, emitter, type;
  if (UseEmitter(args, &system, &emitter, &type)) ParticleEmitter_Burst(system, emitter, type, VXGetInt32(args, 2));
}

BUILTIN_ROUTINE(Action_PartEmitStream) {
  int32_t system, emitter, type;
  if (UseEmitter(args, &system, &emitter, &type)) ParticleEmitter_Stream(system, emitter, type, VXGetInt32(args, 2));
}

BUILTIN_ROUTINE(Action_Effect) {
  float x = VXGetFloat(args, 1), y = VXGetFloat(args, 2);
  if (Action_Relative() && self) {
    x += self->x;
    y += self->y;
  }
  Effect_Create(!VXGetBool(args, 5), VXGetInt32(args, 0), x, y, VXGetInt32(args, 3),
                static_cast<uint32_t>(VXGetInt32(args, 4)));
}

int32_t ActionParticles_System() {
  return ParticleSystem_Exists(g_AppGame.particleSystem) ? g_AppGame.particleSystem : -1;
}
int32_t ActionParticles_Type(int32_t slot) { return ValidSlot(slot) ? g_AppGame.particleTypes[slot] : -1; }
int32_t ActionParticles_Emitter(int32_t slot) { return ValidSlot(slot) ? g_AppGame.particleEmitters[slot] : -1; }
