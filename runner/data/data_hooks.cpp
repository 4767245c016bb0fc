#include "runner/data/data_hooks.h"

#include "runner/core/console.h"
#include "runner/core/random.h"
#include "runner/data/data_lifetime.h"

namespace {

DataErrorFn& g_reportError = g_DataProcess.reportError;
DataRandomFn& g_randomInt = g_DataProcess.randomInt;

}  // namespace

void Data_SetErrorReporter(DataErrorFn fn) { g_reportError = fn; }
void Data_SetRandomSource(DataRandomFn fn) { g_randomInt = fn; }

void Data_ReportError(const char* text) {
  if (g_reportError) {
    g_reportError(text);
    return;
  }
  Console_ReportError(text, false);
}

int32_t Data_RandomInt(int32_t n) {
  if (g_randomInt) return g_randomInt(n);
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
