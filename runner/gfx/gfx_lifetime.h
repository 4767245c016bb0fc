// The graphics device layer's state by lifetime, inside the library: what
// one game keeps (GfxModulesGame: its shaders and the one in use, the vertex
// buffers and formats its code made, the texture-page entry handles, the
// lights, the 3D transform stack; started afresh by Gfx_ResetGame once a run
// has ended) besides the settings the package and the game chose
// (g_GfxGame, device.h), which the same reset starts afresh.
//
// What lives with the device (the texture table, the render states, the
// vertex batch, the render-target stack) is made afresh with each device and
// goes with it; what lives for the process (the window, the device's facts)
// is in g_GfxProcess and g_GfxWindow.
//
// Each module reaches its part under the names it always used (a reference
// into the struct at the top of its file).
#pragma once

#include <cstdint>
#include <vector>

#include "runner/core/id_pool.h"
#include "runner/gfx/lights.h"
#include "runner/gfx/shader.h"
#include "runner/gfx/transform3d.h"
#include "runner/gfx/vertex_buffer.h"
#include "runner/gfx/vertex_format.h"

struct TPageEntry;

// A texture-page entry handle's slot (tpage.cpp): the entry and the
// generation a handle must carry to name it.
struct TPageHandleSlot {
  TPageEntry* entry = nullptr;
  int32_t generation = 0;
};

struct GfxModulesGame {
  GfxModulesGame() = default;
  GfxModulesGame(const GfxModulesGame&) = delete;
  GfxModulesGame& operator=(const GfxModulesGame&) = delete;

  // Shaders: ids follow the package's shader records, empty records taking
  // none; the one in use and the one asked for next.
  IdPool<CShader, id_pool::GrowBy<16>> shaders;
  CShader* currentShader = nullptr;
  CShader* pendingShader = nullptr;
  bool shaderChangePending = false;
  // Vertex buffers: 32 slots at first, doubling when full.
  IdPool<VertexBuffer, id_pool::Doubling<32>> vertexBuffers;
  // Vertex formats (counted references) and the one being built.
  IdPool<VertexFormat, id_pool::GrowBy<16>> vertexFormats;
  VertexFormat* buildingFormat = nullptr;
  uint32_t nextFormatBit = 0;
  // Texture-page entry handles and the slots free for reuse.
  std::vector<TPageHandleSlot> pageHandles;
  std::vector<int32_t> freePageHandles;
  // The lights shaders read.
  ShaderLightTable lights;
  // The 3D transform stack (-1: empty).
  float transformStack[kTransformStackSize][16] = {};
  int32_t transformTop = -1;
};

extern GfxModulesGame g_GfxModules;
