/*
 * Forwards each service to an installed routine: without one, errors go to the console and random
 * numbers come from Random_Int, while a missing graphics entry makes the surface and vertex buffer
 * queries answer false.
 */
#include "runner/data/data_hooks.h"

#include "runner/core/console.h"
#include "runner/core/random.h"
#include "runner/data/data_lifetime.h"

void Data_SetErrorReporter(DataErrorFn fn) { g_DataProcess.reportError = fn; }
void Data_SetRandomSource(DataRandomFn fn) { g_DataProcess.randomInt = fn; }

void Data_ReportError(const char* text) {
  if (g_DataProcess.reportError) {
    g_DataProcess.reportError(text);
    return;
  }
  // The false marks the error as non-fatal, so the script goes on.
  Console_ReportError(text, false);
}

int32_t Data_RandomInt(int32_t n) {
  if (g_DataProcess.randomInt) return g_DataProcess.randomInt(n);
  return static_cast<int32_t>(Random_Int(n));
}

bool Data_SurfaceExists(int32_t surface) {
  const auto exists = Graphics().data.exists;
  return exists && exists(surface);
}
bool Data_GetVertexBuffer(int32_t index, DataVertexBufferInfo* info) {
  const auto vertexBuffer = Graphics().data.vertexBuffer;
  return vertexBuffer && vertexBuffer(index, info);
}
