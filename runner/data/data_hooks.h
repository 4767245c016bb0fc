// Services the data structures and buffers take from the rest of the runner.
// Non-fatal runtime errors go to the runtime's error reporter
// (Console_ReportError) unless a test installs its own. The script random
// generator (Random_Int) is used as it is; a test may install its own.
// Surfaces and vertex buffers belong to graphics (above this library): the
// buffers reach them through the data part of the graphics table
// (runner/core/graphics_interface.h). Without it no surface or vertex buffer
// exists.
#pragma once

#include <cstdint>

#include "runner/core/graphics_interface.h"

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

bool Data_SurfaceExists(int32_t surface);
bool Data_GetVertexBuffer(int32_t index, DataVertexBufferInfo* info);

// The shared message for a bad structure index.
inline constexpr const char* kDsNoSuchStructure = "Data structure with index does not exist.";
