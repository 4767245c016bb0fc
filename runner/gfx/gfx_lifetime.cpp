#include "runner/gfx/gfx_lifetime.h"

#include <memory>

#include "runner/gfx/device.h"
#include "runner/gfx/shader.h"
#include "runner/gfx/tpage.h"
#include "runner/gfx/vertex_buffer.h"
#include "runner/gfx/vertex_format.h"

GfxModulesGame g_GfxModules;

void Gfx_ResetGame() {
  Shader_FreeAll();
  VertexBuffer_FreeAll();
  VertexFormat_Reset();
  GR_TPE_ClearHandles();
  std::destroy_at(&g_GfxModules);
  std::construct_at(&g_GfxModules);
  g_GfxGame = GfxGameState{};
}
