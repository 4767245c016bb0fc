// User vertex formats: element lists built by the vertex_format_* built-ins,
// each with a device declaration, kept in a table whose ids carry bit
// 0x1000000 (index 3 has the id 0x1000003). Freed slots are reused lowest
// first. A format stays alive while a vertex buffer refers to it, even after
// it was deleted from the table.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/device9.h"
#include "runner/core/value.h"

inline constexpr int kVertexFormatMaxElements = 32;

enum VertexElementType : uint32_t { kVFloat1 = 1, kVFloat2, kVFloat3, kVFloat4, kVColour, kVUByte4 };
enum VertexElementUsage : uint32_t { kVUsagePosition = 1, kVUsageColour = 2, kVUsageNormal = 3, kVUsageTexcoord = 4 };

struct VertexFormatElement {
  uint32_t offset;
  uint32_t type;
  uint32_t usage;
  uint32_t bit;
};

struct VertexFormat {
  uint32_t id = 0;
  std::vector<VertexFormatElement> elements;
  platform::gfx::VertexDeclaration* declaration = nullptr;
  uint32_t usageMask = 0;
  int32_t stride = 0;
  int32_t references = 1;  // the table's (or the builder's) and one per vertex buffer using it
};

// Bytes of an element type; 0 outside 1 to 6.
uint32_t VertexFormat_TypeSize(uint32_t type);

VertexFormat* VertexFormat_Get(int32_t id);
VertexFormat* VertexFormat_Register(VertexFormat* format);
void VertexFormat_AddElement(VertexFormat* format, uint32_t type, uint32_t usage, uint32_t bit);
// The device declaration (usage indices counted per engine usage).
std::vector<platform::gfx::VertexElement> VertexFormat_DeclarationElements(const VertexFormat* format);
void VertexFormat_CreateDeclaration(VertexFormat* format);
void VertexFormat_ReleaseDeclaration(VertexFormat* format);
// Takes the format out of the table and drops the table's reference.
void VertexFormat_Free(VertexFormat* format);
void VertexFormat_FreeAll();
void VertexFormat_Reset();
// References held by vertex buffers.
void VertexFormat_AddRef(VertexFormat* format);
void VertexFormat_Release(VertexFormat* format);
// Whether the format is still in the table (not deleted).
bool VertexFormat_Registered(const VertexFormat* format);
int32_t VertexFormat_TableLength();

// True when every argument is a real (the vertex built-ins' type check).
bool Vertex_AllRealArguments(int argc, const RValue* args);

// The stride of a user format id (with its 0x1000000 bit), 0 for none; and
// its declaration made current on the device.
uint32_t VertexFormat_Stride(uint32_t id);
void VertexFormat_Apply(uint32_t id);
void InitVertexFormatFunctions();
