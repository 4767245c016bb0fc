// Values the per-instance built-in variable table reads that other modules set.
#pragma once

#include <cstdint>

// The multisampling levels the display supports, which display_aa reads
// (a mask of 2, 4, 8 and 16; 0 until the program's graphics start).
void BuiltinVar_SetDisplayAA(int32_t levels);
int32_t BuiltinVar_DisplayAA();

// Entries Variable_BuiltIn_RegisterInstance adds.
int32_t Variable_BuiltIn_InstanceCount();
