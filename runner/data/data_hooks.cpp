#include "runner/data/data_hooks.h"

#include "runner/core/console.h"
#include "runner/core/hook_audit.h"
#include "runner/core/random.h"

namespace {

DataErrorFn g_reportError = nullptr;
DataRandomFn g_randomInt = nullptr;
DataGraphicsAccess g_graphics;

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

RUNNER_HOOK_SETTER(Data_SetGraphicsAccess)
void Data_SetGraphicsAccess(const DataGraphicsAccess& access) {
  RUNNER_HOOK_INSTALLED(Data_SetGraphicsAccess);
  g_graphics = access;
}
const DataGraphicsAccess& Data_Surfaces() { return g_graphics; }
bool Data_SurfaceExists(int32_t surface) { return g_graphics.exists && g_graphics.exists(surface); }
bool Data_GetVertexBuffer(int32_t index, DataVertexBufferInfo* info) {
  return g_graphics.vertexBuffer && g_graphics.vertexBuffer(index, info);
}
