#include "runner/gfx/batch.h"

#include <algorithm>
#include <vector>

#include "platform/gfx/device9.h"
#include "runner/core/console.h"
#include "runner/core/graphics_interface.h"
#include "runner/core/memory.h"
#include "runner/gfx/device.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/vertex_format.h"

namespace pg = platform::gfx;

GfxCounters g_GfxCounters;

namespace {

constexpr int32_t kInitialCapacity = 294912;
// The buffers double from their initial size; this is as far as they go.
constexpr int64_t kMaxReservationBytes = int64_t{kInitialCapacity} << 12;  // about 1.1 GiB

// Equals no texture and is not null, so no request matches a flushed batch.
char g_markerByte;
pg::Texture* const kMarker = reinterpret_cast<pg::Texture*>(&g_markerByte);

int32_t g_kind = -1;
pg::Texture* g_texture = kMarker;
uint32_t g_key = 0;
int32_t g_stride = 0;
uint8_t* g_writeBase = nullptr;
bool g_closed = true;
CDeviceVertexBuffer* g_current = nullptr;
uint8_t* g_memory = nullptr;
int32_t g_memoryCapacity = kInitialCapacity;
int32_t g_memoryFill = 0;
CDeviceVertexBuffer* g_shared = nullptr;
int32_t g_sharedCapacity = kInitialCapacity;
CDeviceVertexBuffer* g_head = nullptr;
CDeviceVertexBuffer* g_tail = nullptr;
int32_t g_minimumDynamic = 16384;
uint64_t g_frame = 10;
std::vector<uint8_t> g_scratch;
// A batch of quads draws through indices (16-bit, so at most 65,536 corners
// per batch). Quad q of a batch whose quads all name their corners in one
// order is drawn through 4q + order[i], indices that never change: they are
// written once into a static index buffer, a run of 16,384 quads for each
// order drawing uses (a handful), and such a batch uploads no indices. A
// batch that mixes orders (or draws from memory) keeps its indices here
// until it is drawn, then copies them into one dynamic device index buffer
// that grows as batches need.
constexpr int64_t kMaxIndexedVertices = 65536;
constexpr uint32_t kQuadsPerRun = kMaxIndexedVertices / 4;
constexpr int kMaxQuadOrders = 4;
constexpr int kOrderNotYet = -1;  // the open batch has no quad yet
constexpr int kOrderMixed = -2;   // the open batch's indices are in g_indices
bool g_indexed = false;
std::vector<uint16_t> g_indices;
pg::IndexBuffer* g_indexBuffer = nullptr;
uint32_t g_indexBufferBytes = 0;
struct QuadOrder {
  uint8_t corners[6] = {};
};
pg::IndexBuffer* g_quadIndexBuffer = nullptr;
QuadOrder g_quadOrders[kMaxQuadOrders];
int g_quadOrderCount = 0;
int g_batchOrder = kOrderNotYet;  // the open batch's run in g_quadIndexBuffer
uint32_t g_batchQuads = 0;

// Reserve only asks this of a buffer it wrote through: g_writeBase is set only with g_current.
// NOLINTNEXTLINE(clang-analyzer-core.NullDereference)
bool Counted(const CDeviceVertexBuffer* b) { return (b->flags & CDeviceVertexBuffer::kCountedInBytes) != 0; }

void Append(CDeviceVertexBuffer* b) {
  b->previous = g_tail;
  b->next = nullptr;
  if (g_tail) g_tail->next = b;
  else g_head = b;
  g_tail = b;
}

void Unlink(CDeviceVertexBuffer* b) {
  if (b->previous) b->previous->next = b->next;
  else g_head = b->next;
  if (b->next) b->next->previous = b->previous;
  else g_tail = b->previous;
  b->previous = b->next = nullptr;
}

void FatalBufferError(int32_t length) {
  VXError(
      "Fatal Error: Can not create vertex buffer of size %d bytes\n%d vertex buffers allocated with total size of %d "
      "KB\n",
      length, g_GfxCounters.vertexBuffers, static_cast<int32_t>(g_GfxCounters.vertexBufferBytes / 1024));
}

void SetVertexFormat(uint32_t format) {
  if (format & kUserVertexFormatBit) {
    g_GfxProcess.device->SetFVF(0);
    VertexFormat_Apply(format);
  } else {
    g_GfxProcess.device->SetFVF(GR_FVF_FromVertexSize(format));
  }
}

uint32_t PrimitiveCount(uint32_t kind, uint32_t n) {
  switch (kind) {
    case pg::PT_POINTLIST: return n;
    case pg::PT_LINELIST: return n / 2;
    case pg::PT_LINESTRIP: return n >= 1 ? n - 1 : 0;
    case pg::PT_TRIANGLELIST: return n / 3;
    case pg::PT_TRIANGLESTRIP:
    case pg::PT_TRIANGLEFAN: return n >= 2 ? n - 2 : 0;
    default: return n;
  }
}

CDeviceVertexBuffer* CreateDynamic(uint32_t format, int32_t count) {
  count = std::max(count, g_minimumDynamic);
  auto* b = new CDeviceVertexBuffer;
  b->format = format;
  b->stride = static_cast<int32_t>(GR_FVF_VertexSize(format));
  b->capacity = count;
  const int32_t length = count * b->stride;
  const uint32_t fvf = (format & kUserVertexFormatBit) ? 0 : format;
  if (pg::Succeeded(
          g_GfxProcess.device->CreateVertexBuffer(length, pg::USAGE_DYNAMIC, fvf, pg::POOL_SYSTEMMEM, &b->buffer))) {
    b->flags |= CDeviceVertexBuffer::kDynamic;
  } else if (!pg::Succeeded(g_GfxProcess.device->CreateVertexBuffer(length, pg::USAGE_WRITEONLY, fvf, pg::POOL_DEFAULT,
                                                                    &b->buffer))) {
    b->buffer = nullptr;
    FatalBufferError(length);
    delete b;
    return nullptr;
  }
  Append(b);
  b->lastFrame = g_frame - 7;
  ++g_GfxCounters.vertexBuffers;
  g_GfxCounters.vertexBufferBytes += length;
  return b;
}

CDeviceVertexBuffer* FindFree(int32_t count, uint32_t format) {
  for (CDeviceVertexBuffer* b = g_head; b; b = b->next) {
    if (b->format == format && b->capacity - b->fill >= count && b->lastFrame + 4 < g_frame) return b;
  }
  return CreateDynamic(format, count);
}

// Vertices written into the open batch so far.
int64_t OpenBatchVertices() {
  if (g_GfxGame.vertexBufferMethod == 2) return g_memoryFill;
  if (!g_current) return 0;
  const int64_t n = g_current->fill - g_current->lockStart;
  return Counted(g_current) ? (g_stride ? n / g_stride : 0) : n;
}

void ReleaseIndexBuffer() {
  delete g_indexBuffer;
  g_indexBuffer = nullptr;
  g_indexBufferBytes = 0;
}

void ReleaseQuadIndexBuffer() {
  delete g_quadIndexBuffer;
  g_quadIndexBuffer = nullptr;
  g_quadOrderCount = 0;
}

void ForgetBatchIndices() {
  g_indices.clear();
  g_batchOrder = kOrderNotYet;
  g_batchQuads = 0;
}

bool SameOrder(const QuadOrder& known, const uint8_t order[6]) { return std::equal(order, order + 6, known.corners); }

// Appends the indices of `quads` quads from corner `first` on.
void AppendQuadIndices(const uint8_t order[6], uint32_t first, uint32_t quads) {
  const size_t at = g_indices.size();
  g_indices.resize(at + size_t{quads} * 6);
  uint16_t* out = g_indices.data() + at;
  for (uint32_t q = 0; q < quads; ++q, first += 4)
    for (int i = 0; i < 6; ++i) *out++ = static_cast<uint16_t>(first + order[i]);
}

// The run of the static index buffer that holds `order`'s indices, written
// there the first time the order is drawn; -1 when there is none (no room
// for another order, no device, or drawing from memory).
int QuadOrderRun(const uint8_t order[6]) {
  for (int i = 0; i < g_quadOrderCount; ++i)
    if (SameOrder(g_quadOrders[i], order)) return i;
  if (g_quadOrderCount == kMaxQuadOrders || g_GfxGame.vertexBufferMethod == 2 || !g_GfxProcess.device) return -1;
  constexpr uint32_t kRunBytes = kQuadsPerRun * 6 * sizeof(uint16_t);
  if (!g_quadIndexBuffer &&
      !pg::Succeeded(g_GfxProcess.device->CreateIndexBuffer(kRunBytes * kMaxQuadOrders, pg::USAGE_WRITEONLY,
                                                            pg::FMT_INDEX16, pg::POOL_DEFAULT, &g_quadIndexBuffer))) {
    g_quadIndexBuffer = nullptr;
    return -1;
  }
  const int run = g_quadOrderCount;
  void* p = nullptr;
  if (!pg::Succeeded(g_quadIndexBuffer->Lock(run * kRunBytes, kRunBytes, &p, 0)) || !p) return -1;
  auto* out = static_cast<uint16_t*>(p);
  for (uint32_t q = 0; q < kQuadsPerRun; ++q)
    for (int i = 0; i < 6; ++i) *out++ = static_cast<uint16_t>(q * 4 + order[i]);
  g_quadIndexBuffer->Unlock();
  std::copy(order, order + 6, g_quadOrders[run].corners);
  ++g_quadOrderCount;
  return run;
}

// Adds `quads` quads, from corner `first` of the open batch on, to its
// indices: as a longer stretch of a static run while every quad of the batch
// has one order and follows the last, else written out.
void AddQuadIndices(const uint8_t order[6], uint32_t first, uint32_t quads) {
  if (g_batchOrder == kOrderNotYet && first == 0) g_batchOrder = QuadOrderRun(order);
  if (g_batchOrder >= 0 && (first != g_batchQuads * 4 || !SameOrder(g_quadOrders[g_batchOrder], order))) {
    // The batch stops being one run: its quads so far get their indices written out.
    AppendQuadIndices(g_quadOrders[g_batchOrder].corners, 0, g_batchQuads);
    g_batchOrder = kOrderMixed;
  }
  if (g_batchOrder >= 0) {
    g_batchQuads += quads;
    return;
  }
  g_batchOrder = kOrderMixed;
  AppendQuadIndices(order, first, quads);
}

// Copies the open batch's indices into the device index buffer and binds it.
bool UploadIndices() {
  const uint32_t bytes = static_cast<uint32_t>(g_indices.size() * sizeof(uint16_t));
  if (g_indexBufferBytes < bytes) {
    ReleaseIndexBuffer();
    uint32_t size = 6 * 4096 * sizeof(uint16_t);
    while (size < bytes) size *= 2;
    if (!pg::Succeeded(g_GfxProcess.device->CreateIndexBuffer(size, pg::USAGE_DYNAMIC | pg::USAGE_WRITEONLY,
                                                              pg::FMT_INDEX16, pg::POOL_SYSTEMMEM, &g_indexBuffer))) {
      g_indexBuffer = nullptr;
      VXError("Fatal Error: Can not create index buffer of size %u bytes\n", size);
      return false;
    }
    g_indexBufferBytes = size;
  }
  void* p = nullptr;
  if (!pg::Succeeded(g_indexBuffer->Lock(0, bytes, &p, pg::LOCK_DISCARD)) || !p) return false;
  std::copy(g_indices.begin(), g_indices.end(), static_cast<uint16_t*>(p));
  g_indexBuffer->Unlock();
  return pg::Succeeded(g_GfxProcess.device->SetIndices(g_indexBuffer));
}

void* Scratch(size_t bytes) {
  if (g_scratch.size() < bytes) g_scratch.resize(bytes);
  return g_scratch.data();
}

}  // namespace

uint32_t GR_FVF_VertexSize(uint32_t format) {
  if (format & kUserVertexFormatBit) return VertexFormat_Stride(format);
  return pg::FvfVertexSize(format);
}

uint32_t GR_FVF_FromVertexSize(uint32_t key) {
  switch (key) {
    case 16: return 0x42;
    case 24: return 0x142;
    case 36: return 0x152;
    default: return key;
  }
}

void GR_BindStage(uint32_t stage, pg::Texture* texture) { GR_Texture_BindStage(stage, texture); }

bool CDeviceVertexBuffer::Init(uint32_t fmt, int32_t count, uint32_t wanted) {
  format = fmt;
  stride = static_cast<int32_t>(GR_FVF_VertexSize(fmt));
  capacity = count;
  lastFrame = 0;
  flags = (flags & ~kCountedInBytes) | (wanted & kCountedInBytes);
  const int32_t length = (flags & kCountedInBytes) != 0 ? count : count * stride;
  const uint32_t fvf = (fmt & kUserVertexFormatBit) ? 0 : fmt;
  bool created;
  if (wanted & kDynamic) {
    created = pg::Succeeded(
        g_GfxProcess.device->CreateVertexBuffer(length, pg::USAGE_DYNAMIC, fvf, pg::POOL_SYSTEMMEM, &buffer));
    if (created) flags |= kDynamic;
  } else {
    created = pg::Succeeded(
        g_GfxProcess.device->CreateVertexBuffer(length, pg::USAGE_WRITEONLY, fvf, g_GfxProcess.resourcePool, &buffer));
  }
  if (!created && !pg::Succeeded(g_GfxProcess.device->CreateVertexBuffer(length, pg::USAGE_WRITEONLY, fvf,
                                                                         pg::POOL_DEFAULT, &buffer))) {
    buffer = nullptr;
    FatalBufferError(length);
    return false;
  }
  ++g_GfxCounters.vertexBuffers;
  g_GfxCounters.vertexBufferBytes += length;
  return true;
}

bool CDeviceVertexBuffer::Lock() {
  if (flags & kLocked) return true;
  if (!buffer) return false;
  const bool bytes = flags & kCountedInBytes;
  const uint32_t offset = bytes ? fill : fill * stride;
  const uint32_t size = bytes ? capacity - fill : (capacity - fill) * stride;
  lockStart = fill;
  const bool dynamic = flags & kDynamic;
  uint32_t lockFlags = 0;
  if (!bytes && !(flags & kLockedThisFrame)) {
    flags |= kLockedThisFrame;
    lockFlags = dynamic ? static_cast<uint32_t>(pg::LOCK_DISCARD) : 0u;
  } else if (dynamic) {
    lockFlags = offset == 0 ? pg::LOCK_DISCARD : pg::LOCK_NOOVERWRITE;
  }
  void* p = nullptr;
  if (!pg::Succeeded(buffer->Lock(offset, size, &p, lockFlags)) || !p) {
    locked = nullptr;
    return false;
  }
  locked = static_cast<uint8_t*>(p);
  flags |= kLocked;
  return true;
}

// Only what was reserved since the lock is handed to the device: the lock
// reaches to the end of the buffer because the batch does not know how much
// it will write.
void CDeviceVertexBuffer::Unlock() {
  if (!(flags & kLocked)) return;
  const int64_t written = int64_t{fill} - lockStart;
  buffer->UnlockWritten(
      static_cast<uint32_t>(std::max<int64_t>(0, (flags & kCountedInBytes) ? written : written * stride)));
  flags &= ~kLocked;
  locked = nullptr;
}

void CDeviceVertexBuffer::Update(const void* data, int32_t size) {
  if ((flags & kLocked) || !data || !buffer) return;
  const int32_t capacityBytes = (flags & kCountedInBytes) != 0 ? capacity : capacity * stride;
  size = std::min(size, capacityBytes);
  if (size <= 0) return;
  void* p = nullptr;
  if (!pg::Succeeded(
          buffer->Lock(0, size, &p, (flags & kDynamic) != 0 ? static_cast<uint32_t>(pg::LOCK_DISCARD) : 0u)) ||
      !p) {
    g_Console.debug->Output("Error: Could not update vertex buffer\n");
    return;
  }
  std::copy_n(static_cast<const uint8_t*>(data), size, static_cast<uint8_t*>(p));
  if (!pg::Succeeded(buffer->Unlock())) g_Console.debug->Output("Error: Could not unlock vertex buffer\n");
}

void CDeviceVertexBuffer::ReleaseBuffer() {
  delete buffer;
  buffer = nullptr;
  flags &= ~kLocked;
  locked = nullptr;
}

namespace {

// Room for `count` vertices in the open batch, or in a new one when the
// request does not fit it; `indexed` asks for a batch of quads.
void* Reserve(uint32_t kind, pg::Texture* texture, uint32_t key, uint32_t count, bool indexed) {
  const int32_t n = static_cast<int32_t>(count);
  bool append = texture == g_texture && static_cast<int32_t>(kind) == g_kind && key == g_key &&
                g_RenderStateManager.CombinedDirty() == 0 && !g_closed && indexed == g_indexed;
  if (append && indexed) append = OpenBatchVertices() + n <= kMaxIndexedVertices;
  // A run of one state longer than the whole shared buffer: the buffer
  // doubles (until it holds 65,536 vertices of the run's size), so that the
  // next frames draw the run as one batch instead of a batch per buffer's
  // worth.
  const bool runOutgrowsShared = append && g_GfxGame.vertexBufferMethod == 0 &&
                                 (OpenBatchVertices() + n) * g_stride > g_sharedCapacity;
  if (append) {
    if (g_GfxGame.vertexBufferMethod == 2)
      append = (static_cast<int64_t>(g_memoryFill) + n) * g_stride <= g_memoryCapacity;
    else
      append = g_current &&
               (Counted(g_current) ? static_cast<int64_t>(g_current->fill) + static_cast<int64_t>(g_stride) * n
                                   : static_cast<int64_t>(g_current->fill) + n) <= g_current->capacity;
  }
  if (!append) {
    GraphicsFlush();
    g_kind = static_cast<int32_t>(kind);
    g_texture = texture;
    g_key = key;
    g_indexed = indexed;
    ForgetBatchIndices();
    g_stride = static_cast<int32_t>(GR_FVF_VertexSize(GR_FVF_FromVertexSize(key)));
    const int64_t need = static_cast<int64_t>(g_stride) * n;
    g_writeBase = nullptr;
    if (need > kMaxReservationBytes || n < 0) {
      // Larger than any buffer can grow: nothing is drawn.
    } else if (g_GfxGame.vertexBufferMethod == 2) {
      if (g_memoryCapacity < need) {
        KW_FREE(g_memory);
        g_memory = nullptr;
        while (g_memoryCapacity < need) g_memoryCapacity *= 2;
      }
      if (!g_memory) g_memory = static_cast<uint8_t*>(KW_ALLOC_ZERO(g_memoryCapacity));
      g_writeBase = g_memory;
    } else if (g_GfxProcess.device) {
      if (g_GfxGame.vertexBufferMethod == 0) {
        int64_t want = need;
        if (runOutgrowsShared)
          want = std::max(want, std::min(int64_t{g_sharedCapacity} * 2, kMaxIndexedVertices * g_stride));
        if (g_sharedCapacity < want) {
          if (g_shared) {
            Unlink(g_shared);
            g_shared->ReleaseBuffer();
            delete g_shared;
            g_shared = nullptr;
          }
          while (g_sharedCapacity < want) g_sharedCapacity *= 2;
        }
        if (!g_shared) {
          auto* b = new CDeviceVertexBuffer;
          if (b->Init(0, g_sharedCapacity, CDeviceVertexBuffer::kDynamic | CDeviceVertexBuffer::kCountedInBytes)) {
            Append(b);
            b->lastFrame = g_frame - 7;
            g_shared = b;
          } else {
            delete b;
          }
        }
        g_current = g_shared;
        if (g_current && g_current->fill + need > g_current->capacity) g_current->fill = 0;
      } else {
        g_current = FindFree(n, GR_FVF_FromVertexSize(key));
      }
      if (g_current && g_current->Lock()) g_writeBase = g_current->locked;
    }
    g_closed = kind == pg::PT_LINESTRIP || kind == pg::PT_TRIANGLESTRIP || kind == pg::PT_TRIANGLEFAN;
    if (!g_writeBase) {
      // Nowhere to write: the caller's vertices go to scratch memory and the
      // drawing that asked for them is skipped.
      g_kind = -1;
      g_closed = true;
      g_texture = kMarker;
      return Scratch(static_cast<size_t>(std::max<int64_t>(need, 1)));
    }
  }
  if (g_GfxGame.vertexBufferMethod == 2) {
    uint8_t* p = g_memory + static_cast<int64_t>(g_memoryFill) * g_stride;
    g_memoryFill += n;
    return p;
  }
  if (Counted(g_current)) {
    uint8_t* p = g_writeBase + (g_current->fill - g_current->lockStart);
    g_current->fill += g_stride * n;
    return p;
  }
  uint8_t* p = g_writeBase + static_cast<int64_t>(g_current->fill - g_current->lockStart) * g_stride;
  g_current->fill += n;
  return p;
}

}  // namespace

void* AllocBatchVertices(uint32_t kind, pg::Texture* texture, uint32_t key, uint32_t count) {
  return Reserve(kind, texture, key, count, false);
}

void* AllocBatchQuads(pg::Texture* texture, uint32_t key, uint32_t quads, const uint8_t order[6]) {
  // One more quad for the open batch of quads, as Reserve would append it,
  // without its general checks: what most drawing asks for.
  if (quads == 1 && g_indexed && !g_closed && texture == g_texture && key == g_key &&
      g_kind == static_cast<int32_t>(pg::PT_TRIANGLELIST) && g_RenderStateManager.CombinedDirty() == 0 &&
      g_GfxGame.vertexBufferMethod != 2 && g_current) {
    const bool bytes = Counted(g_current);
    const int32_t step = bytes ? g_stride * 4 : 4;
    const int64_t open = OpenBatchVertices();
    if (open + 4 <= kMaxIndexedVertices && int64_t{g_current->fill} + step <= g_current->capacity) {
      uint8_t* p = g_writeBase + static_cast<int64_t>(g_current->fill - g_current->lockStart) * (bytes ? 1 : g_stride);
      g_current->fill += step;
      AddQuadIndices(order, static_cast<uint32_t>(open), 1);
      return p;
    }
  }
  const uint64_t corners = uint64_t{quads} * 4;
  if (corners > kMaxIndexedVertices) {
    // More than one indexed draw can reach: nothing is drawn.
    return Scratch(corners * GR_FVF_VertexSize(GR_FVF_FromVertexSize(key)));
  }
  void* p = Reserve(pg::PT_TRIANGLELIST, texture, key, static_cast<uint32_t>(corners), true);
  if (g_kind == -1) return p;  // scratch memory: nothing will be drawn
  AddQuadIndices(order, static_cast<uint32_t>(OpenBatchVertices() - static_cast<int64_t>(corners)), quads);
  return p;
}

void GraphicsFlush() {
  if (Graphics().device.profilerPush) Graphics().device.profilerPush("GraphicsFlush");
  if (g_kind != -1) {
    GR_BindStage(g_GfxProcess.baseTextureStage, g_texture);
    if (g_GfxGame.vertexBufferMethod == 2) {
      DrawBatchPrimitives(g_kind, g_memoryFill, 0, g_key);
      g_memoryFill = 0;
    } else if (g_current) {
      int32_t n = g_current->fill - g_current->lockStart;
      if (Counted(g_current)) n = g_stride ? n / g_stride : 0;
      DrawBatchPrimitives(g_kind, n, 0, g_key);
      if (g_GfxGame.vertexBufferMethod == 1 && g_GfxProcess.intelWorkaround) g_current->fill = g_current->capacity;
    }
    g_kind = -1;
    g_closed = true;
    g_texture = kMarker;
    g_key = 0;
    g_indexed = false;
    ForgetBatchIndices();
  }
  g_RenderStateManager.Flush();
  if (Graphics().device.profilerPop) Graphics().device.profilerPop();
}

namespace {

// Draws the open batch of quads: `count` corners and their indices.
void DrawIndexedBatch(uint32_t count, uint32_t key) {
  const bool oneRun = g_batchOrder >= 0;
  const uint32_t triangles = oneRun ? g_batchQuads * 2 : static_cast<uint32_t>(g_indices.size() / 3);
  if (g_GfxGame.vertexBufferMethod == 2) {
    SetVertexFormat(key);
    g_GfxProcess.device->DrawIndexedPrimitiveUP(pg::PT_TRIANGLELIST, 0, count, triangles, g_indices.data(),
                                                pg::FMT_INDEX16, g_memory, g_stride);
    return;
  }
  if (!g_current) return;
  if (oneRun ? !pg::Succeeded(g_GfxProcess.device->SetIndices(g_quadIndexBuffer)) : !UploadIndices()) return;
  if (g_GfxGame.vertexBufferMethod == 0) {
    SetVertexFormat(key);
    g_GfxProcess.device->SetStreamSource(0, g_current->buffer, g_current->lockStart, g_stride);
  } else {
    SetVertexFormat(g_current->format);
    g_GfxProcess.device->SetStreamSource(0, g_current->buffer, g_current->lockStart * g_current->stride,
                                         g_current->stride);
  }
  const uint32_t startIndex = oneRun ? static_cast<uint32_t>(g_batchOrder) * kQuadsPerRun * 6 : 0;
  g_GfxProcess.device->DrawIndexedPrimitive(pg::PT_TRIANGLELIST, 0, 0, count, startIndex, triangles);
}

}  // namespace

void DrawBatchPrimitives(uint32_t kind, uint32_t count, uint32_t, uint32_t key) {
  if (!g_GfxProcess.device) return;
  // The buffer is unlocked even when nothing is drawn, so that the next
  // batch locks afresh from the current fill.
  if (g_GfxGame.vertexBufferMethod != 2 && g_current) g_current->Unlock();
  uint32_t drawKind = kind >= 1 && kind <= 6 ? kind : pg::PT_POINTLIST;
  const uint32_t primitives = PrimitiveCount(drawKind, count);
  if (primitives < 1) return;
  if (g_indexed) {
    DrawIndexedBatch(count, key);
  } else if (g_GfxGame.vertexBufferMethod == 2) {
    SetVertexFormat(key);
    g_GfxProcess.device->DrawPrimitiveUP(drawKind, primitives, g_memory, g_stride);
  } else {
    if (!g_current) return;
    if (g_GfxGame.vertexBufferMethod == 0) {
      SetVertexFormat(key);
      g_GfxProcess.device->SetStreamSource(0, g_current->buffer, g_current->lockStart, g_stride);
    } else {
      SetVertexFormat(g_current->format);
      g_GfxProcess.device->SetStreamSource(0, g_current->buffer, g_current->lockStart * g_current->stride,
                                           g_current->stride);
    }
    g_GfxProcess.device->DrawPrimitive(drawKind, 0, primitives);
  }
  ++g_GfxCounters.drawCalls;
}

void GR_DrawVertexBuffer(uint32_t kind, int32_t n, int32_t, uint32_t, pg::Texture* texture,
                         CDeviceVertexBuffer* buffer) {
  if (!buffer || n <= 0 || !g_GfxProcess.device) return;
  GraphicsFlush();
  GR_BindStage(g_GfxProcess.baseTextureStage, texture);
  const uint32_t drawKind = kind >= 1 && kind <= 6 ? kind : pg::PT_POINTLIST;
  const uint32_t primitives = PrimitiveCount(drawKind, static_cast<uint32_t>(n));
  if (primitives < 1) return;
  buffer->Unlock();
  SetVertexFormat(buffer->format);
  g_GfxProcess.device->SetStreamSource(0, buffer->buffer, buffer->lockStart * buffer->stride, buffer->stride);
  g_GfxProcess.device->DrawPrimitive(drawKind, 0, primitives);
  ++g_GfxCounters.drawCalls;
}

void ReturnBatchVertices(uint32_t n) {
  if (g_GfxGame.vertexBufferMethod == 2) {
    g_memoryFill -= static_cast<int32_t>(n);
  } else if (g_current) {
    g_current->fill -= Counted(g_current) ? g_stride * static_cast<int32_t>(n) : static_cast<int32_t>(n);
  }
}

void GR_Batch_EndFrame() {
  // Each frame fills the shared buffer from its start (that lock discards
  // what the device still draws from), so a run that fits the buffer is
  // never split where the buffer wraps.
  if (g_shared) g_shared->fill = 0;
  for (CDeviceVertexBuffer* b = g_head; b; b = b->next) {
    if (b->locked && (b->flags & CDeviceVertexBuffer::kLocked)) b->Unlock();
    if (b->flags & CDeviceVertexBuffer::kLockedThisFrame) {
      if (!Counted(b)) b->fill = 0;
      b->lastFrame = g_frame;
      b->flags &= ~CDeviceVertexBuffer::kLockedThisFrame;
    }
  }
  ++g_frame;
  g_current = nullptr;
  g_kind = -1;
  g_closed = true;
  g_indexed = false;
  ForgetBatchIndices();
  if (g_GfxProcess.intelWorkaround) g_minimumDynamic = 4096;
}

void GR_Batch_FreeAll() {
  for (CDeviceVertexBuffer* b = g_head; b;) {
    CDeviceVertexBuffer* next = b->next;
    b->ReleaseBuffer();
    delete b;
    b = next;
  }
  g_head = g_tail = nullptr;
  g_shared = nullptr;
  g_current = nullptr;
  KW_FREE(g_memory);
  g_memory = nullptr;
  ReleaseIndexBuffer();
  ReleaseQuadIndexBuffer();
  g_kind = -1;
  g_closed = true;
  g_texture = kMarker;
  g_key = 0;
  g_indexed = false;
  ForgetBatchIndices();
  g_memoryFill = 0;
  // A later start-up begins from the initial sizes again.
  g_sharedCapacity = g_memoryCapacity = kInitialCapacity;
  g_minimumDynamic = 16384;
}

void GR_Batch_ForgetTexture(pg::Texture* texture) {
  if (texture && g_texture == texture) g_texture = nullptr;
}

void GR_Batch_Close() {
  g_kind = -1;
  g_closed = true;
  g_indexed = false;
  ForgetBatchIndices();
}

BatchInfo GR_Batch_Info() {
  int32_t count = 0;
  for (CDeviceVertexBuffer* b = g_head; b; b = b->next) ++count;
  return {g_kind, g_key, g_closed, g_sharedCapacity, g_memoryCapacity, g_minimumDynamic, g_frame, count};
}
