// Script-owned vertex buffers laid out in a user vertex format, the vertex
// builder that fills them (with checks, or straight writes in release mode),
// their submission to the batch and freezing into a static device buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/gfx/vertex_format.h"

struct DataVertexBufferInfo;

struct CDeviceVertexBuffer;

struct VertexBuffer {
  std::vector<uint8_t> data;  // empty after freezing
  uint32_t capacity = 0;
  uint32_t writePosition = 0;
  uint32_t elementIndex = 0;
  uint32_t elementCount = 0;
  uint32_t writtenMask = 0;
  uint32_t vertexCount = 0;
  bool frozen = false;
  VertexFormat* building = nullptr;  // held references
  VertexFormat* finished = nullptr;
  CDeviceVertexBuffer* device = nullptr;
};

VertexBuffer* VertexBuffer_Get(int32_t id);
// A new zero-filled buffer of `size` bytes; returns its id.
int32_t VertexBuffer_Create(uint32_t size);
// Room for one more vertex of the building format; false when it cannot grow.
bool VertexBuffer_EnsureVertexSpace(VertexBuffer* buffer);
// The place for the first unwritten element of that usage and type (usage 0:
// any usage) of the current vertex, marking it written; null with the
// builder's error reported.
uint8_t* VertexBuffer_FindElement(VertexBuffer* buffer, uint32_t usage, uint32_t type);
uint8_t* VertexBuffer_FindElementOfType(VertexBuffer* buffer, uint32_t type);
bool VertexBuffer_Freeze(VertexBuffer* buffer);
bool VertexBuffer_Submit(VertexBuffer* buffer, uint32_t primitiveType, intptr_t texture);
bool VertexBuffer_Delete(int32_t id);
void VertexBuffer_ReleaseAllDevice();
// Every buffer and the table (teardown and tests).
void VertexBuffer_FreeAll();

// A vertex buffer as the data layer sees it (buffer_copy_from_vertex_buffer
// and kin); false when the index names none.
bool VertexBuffer_DataView(int32_t index, DataVertexBufferInfo* info);
void InitVertexFunctions();
// Rebinds the thirteen writers to their checking or their straight variants.
void InitVertexWriterFunctions(bool checks);
