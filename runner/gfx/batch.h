// The one vertex batch every primitive passes through. A request that agrees
// with the open batch on primitive kind, texture and vertex layout, with no
// state pending in the render-state cache, is appended to it; anything else
// draws the open batch first.
#pragma once

#include <cstdint>

namespace platform::gfx {
class Texture;
class VertexBuffer;
}  // namespace platform::gfx

#pragma pack(push, 1)
struct VertexColour {
  float x, y, z;
  uint32_t colour;
};
struct VertexColourTex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
struct VertexNormalColourTex {
  float x, y, z, nx, ny, nz;
  uint32_t colour;
  float u, v;
};
#pragma pack(pop)
static_assert(sizeof(VertexColour) == 16 && sizeof(VertexColourTex) == 24 && sizeof(VertexNormalColourTex) == 36);

inline constexpr uint32_t kUserVertexFormatBit = 0x1000000u;

// Device vertex buffer of the batch (and, frozen, of user vertex buffers).
struct CDeviceVertexBuffer {
  enum Flags : uint32_t { kLocked = 1, kDynamic = 2, kLockedThisFrame = 4, kCountedInBytes = 8 };
  CDeviceVertexBuffer* previous = nullptr;
  CDeviceVertexBuffer* next = nullptr;
  uint32_t flags = 0;
  platform::gfx::VertexBuffer* buffer = nullptr;
  uint32_t format = 0;
  int32_t stride = 0;
  int32_t lockStart = 0;
  int32_t fill = 0;
  int32_t capacity = 0;
  uint8_t* locked = nullptr;
  uint64_t lastFrame = 0;

  // flags: kDynamic wanted, kCountedInBytes. Creation failure is fatal.
  bool Init(uint32_t format, int32_t count, uint32_t flags);
  bool Lock();
  void Unlock();
  void Update(const void* data, int32_t size);
  void ReleaseBuffer();
  bool IsValid() const { return true; }
};

uint32_t GR_FVF_VertexSize(uint32_t format);
uint32_t GR_FVF_FromVertexSize(uint32_t key);

// Room for `count` vertices; never null (when no device buffer can be had
// the vertices go to scratch memory and are not drawn).
void* AllocBatchVertices(uint32_t kind, platform::gfx::Texture* texture, uint32_t key, uint32_t count);
// Room for `quads` quads of four corners each, drawn as triangles through
// indices: `order` names, for the quad's two triangles in turn, the corners
// (0-3) each is drawn through. Quads of one texture and layout share one
// indexed draw of up to 65,536 corners. Never null, like AllocBatchVertices.
void* AllocBatchQuads(platform::gfx::Texture* texture, uint32_t key, uint32_t quads, const uint8_t order[6]);
void GraphicsFlush();
void ReturnBatchVertices(uint32_t n);
inline constexpr uint32_t GetMaxBatchVertices() { return 65536; }
void DrawBatchPrimitives(uint32_t kind, uint32_t count, uint32_t base, uint32_t key);
void GR_DrawVertexBuffer(uint32_t kind, int32_t n, int32_t first, uint32_t format, platform::gfx::Texture* texture,
                         CDeviceVertexBuffer* buffer);
void GR_Batch_EndFrame();
void GR_Batch_FreeAll();
// A texture going away: the open batch draws untextured instead.
void GR_Batch_ForgetTexture(platform::gfx::Texture* texture);
// Closes the open batch after drawing straight to the device.
void GR_Batch_Close();
// Binds a texture to a sampler stage (the texture-record layer's hook, or the device).
void GR_BindStage(uint32_t stage, platform::gfx::Texture* texture);

// Running totals of the device work (g_GfxProcess.counters), for the debug
// overlay and the tests; they count from process start until a reader resets
// them.
struct GfxCounters {
  uint32_t drawCalls = 0;
  uint32_t textureSwaps = 0;  // texture binds that changed a stage
  int32_t vertexBuffers = 0;  // vertex buffers made
  int64_t vertexBufferBytes = 0;
};

// Introspection for tests and the debug overlay.
struct BatchInfo {
  int32_t kind;
  uint32_t key;
  bool closed;
  int32_t sharedCapacity;
  int32_t memoryCapacity;
  int32_t minimumDynamic;
  uint64_t frame;
  int32_t bufferCount;  // listed batch buffers
};
BatchInfo GR_Batch_Info();
