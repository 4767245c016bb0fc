#include "runner/data/data_hooks.h"

#include "runner/core/console.h"
#include "runner/core/hook_audit.h"
#include "runner/core/random.h"

namespace {

DataErrorFn g_reportError = nullptr;
DataRandomFn g_randomInt = nullptr;
DataSurfaceAccess g_surfaces;
DataVertexBufferFn g_vertexBuffers = nullptr;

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

RUNNER_HOOK_SETTER(Data_SetSurfaceAccess)
void Data_SetSurfaceAccess(const DataSurfaceAccess& access) {
  RUNNER_HOOK_INSTALLED(Data_SetSurfaceAccess);
  g_surfaces = access;
}
const DataSurfaceAccess& Data_Surfaces() { return g_surfaces; }
bool Data_SurfaceExists(int32_t surface) { return g_surfaces.exists && g_surfaces.exists(surface); }

RUNNER_HOOK_SETTER(Data_SetVertexBufferAccess)
void Data_SetVertexBufferAccess(DataVertexBufferFn fn) {
  RUNNER_HOOK_INSTALLED(Data_SetVertexBufferAccess);
  g_vertexBuffers = fn;
}
bool Data_GetVertexBuffer(int32_t index, DataVertexBufferInfo* info) {
  return g_vertexBuffers && g_vertexBuffers(index, info);
}
