// Services the data structures and buffers take from the rest of the runner.
// Non-fatal runtime errors go to the runtime's error reporter
// (Console_ReportError) unless a test installs its own. The script random
// generator (Random_Int) is used as it is; a test may install its own.
// Surfaces and vertex buffers belong to graphics (above this library); the
// program installs one table for both at start-up. Without it no surface or
// vertex buffer exists.
#pragma once

#include <cstdint>

// Non-fatal runtime error (the script continues). Fatal errors use VXError.
// A null reporter restores Console_ReportError.
using DataErrorFn = void (*)(const char* text);
// A random integer in [0, |n|) from the script random generator; a null
// source restores Random_Int.
using DataRandomFn = int32_t (*)(int32_t n);

void Data_SetErrorReporter(DataErrorFn fn);
void Data_SetRandomSource(DataRandomFn fn);

void Data_ReportError(const char* text);
int32_t Data_RandomInt(int32_t n);

// A vertex buffer as the buffer built-ins see it; a vertex size of 0 means
// the buffer has no format.
struct DataVertexBufferInfo {
  const uint8_t* data;
  int32_t vertexCount;
  int32_t vertexSize;
  bool frozen;
};

// Surfaces and vertex buffers as buffers see them. Pixels are width x height
// 4-byte pixels in memory-manager blocks.
struct DataGraphicsAccess {
  bool (*exists)(int32_t surface) = nullptr;
  int32_t (*width)(int32_t surface) = nullptr;
  int32_t (*height)(int32_t surface) = nullptr;
  uint8_t* (*readPixels)(int32_t surface) = nullptr;  // the caller frees the block
  void (*writePixels)(int32_t surface, const uint8_t* pixels) = nullptr;
  // False when the index names no vertex buffer.
  bool (*vertexBuffer)(int32_t index, DataVertexBufferInfo* info) = nullptr;
};
void Data_SetGraphicsAccess(const DataGraphicsAccess& access);
const DataGraphicsAccess& Data_Surfaces();
bool Data_SurfaceExists(int32_t surface);
bool Data_GetVertexBuffer(int32_t index, DataVertexBufferInfo* info);

// The shared message for a bad structure index.
inline constexpr const char* kDsNoSuchStructure = "Data structure with index does not exist.";
