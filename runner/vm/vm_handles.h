// 32-bit handles for the pointers the value stack keeps in 4-byte words (.s
// string records, the words of with-blocks).
//
// Handle 0 is null. A handle names a slot of one process-wide table; a freed
// slot is reused. Reading a handle that is out of range or names a free slot
// gives null, so a damaged stack word is never dereferenced.
#pragma once

#include <cstdint>

uint32_t VMHandle_Put(void* pointer);
void* VMHandle_Get(uint32_t handle);
// The pointer of a handle, freeing its slot.
void* VMHandle_Take(uint32_t handle);
// A second handle to what a handle names (null for a dead handle).
uint32_t VMHandle_Dup(uint32_t handle);
// Live handles (leak checks in tests).
int32_t VMHandle_LiveCount();
