// Values the per-instance built-in variable table reads that other modules set.
#pragma once

#include <cstdint>

// The map of the current purchase event.
extern int32_t g_IapData;
// Multisampling levels the display supports (set by the graphics device).
extern int32_t g_DisplayAA;

// Entries Variable_BuiltIn_RegisterInstance adds.
int32_t Variable_BuiltIn_InstanceCount();
