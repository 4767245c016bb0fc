// The particle actions of the Action group. They work on one particle system
// of their own, with 16 type slots and 16 emitter slots that the actions
// address by number (0-15); the system, and a type or emitter for an empty
// slot, are made on first use. Slot numbers outside 0-15 make the action do
// nothing.
#pragma once

#include <cstdint>

#include "runner/core/function_table.h"

inline constexpr int32_t kActionParticleSlots = 16;

void Action_PartSystCreate(float depth);
void Action_PartSystDestroy();
void Action_PartSystClear();
BUILTIN_ROUTINE(Action_PartTypeCreateOld);
BUILTIN_ROUTINE(Action_PartTypeCreate);
BUILTIN_ROUTINE(Action_PartTypeColour);
BUILTIN_ROUTINE(Action_PartTypeLife);
BUILTIN_ROUTINE(Action_PartTypeSpeed);
BUILTIN_ROUTINE(Action_PartTypeGravity);
BUILTIN_ROUTINE(Action_PartTypeSecondary);
BUILTIN_ROUTINE(Action_PartEmitCreate);
void Action_PartEmitDestroy(int32_t slot);
BUILTIN_ROUTINE(Action_PartEmitBurst);
BUILTIN_ROUTINE(Action_PartEmitStream);
BUILTIN_ROUTINE(Action_Effect);

// The action particle system (-1 for none) and the ids held by the slots
// (-1 for an empty or invalid slot).
int32_t ActionParticles_System();
int32_t ActionParticles_Type(int32_t slot);
int32_t ActionParticles_Emitter(int32_t slot);
