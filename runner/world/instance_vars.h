// Values the per-instance built-in variable table reads that other modules set.
#pragma once

#include <cstdint>

#include "runner/world/world_state.h"

// Multisampling levels the display supports (set by the graphics device).
extern int32_t g_DisplayAA;

// Entries Variable_BuiltIn_RegisterInstance adds.
int32_t Variable_BuiltIn_InstanceCount();
