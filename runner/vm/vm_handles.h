// 32-bit handles for the pointers the value stack keeps in 4-byte words (.s
// string records, the words of with-blocks).
//
// Handle 0 is null. A handle names a slot of one process-wide table; a freed
// slot is reused. Every handle carries the kind of what it names, and is only
// read back as that kind: reading a handle that is out of range, names a free
// slot or names another kind gives null, so a damaged stack word (or a string
// word where a with-block word should be) is never dereferenced.
#pragma once

#include <cstdint>

enum class VMHandleKind : uint8_t { String = 1, Instance = 2, WithBlock = 3 };

uint32_t VMHandle_Put(void* pointer, VMHandleKind kind);
void* VMHandle_Get(uint32_t handle, VMHandleKind kind);
// The pointer of a handle of that kind, freeing its slot (a handle of another
// kind is left alone).
void* VMHandle_Take(uint32_t handle, VMHandleKind kind);
// A second handle to what a handle names, of the same kind (0 for a dead handle).
uint32_t VMHandle_Dup(uint32_t handle);
// Live handles (leak checks in tests).
int32_t VMHandle_LiveCount();
