#include "runner/gfx/batch.h"

#include <algorithm>
#include <vector>

#include "platform/gfx/device9.h"
#include "runner/core/console.h"
#include "runner/core/graphics_interface.h"
#include "runner/core/memory.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/vertex_format.h"

namespace pg = platform::gfx;


namespace {

// The buffers double from their initial size; this is as far as they go.
constexpr int64_t kMaxReservationBytes = int64_t{kBatchInitialCapacity} << 12;  // about 1.1 GiB

// Equals no texture and is not null, so no request matches a flushed batch.
pg::Texture* Marker() { return reinterpret_cast<pg::Texture*>(&g_GfxProcess.batch.marker); }

// A batch of quads draws through indices (16-bit, so at most 65,536 corners
// per batch). Quad q of a batch whose quads all name their corners in one
// order is drawn through 4q + order[i], indices that never change: they are
// written once into a static index buffer, a run of 16,384 quads for each
// order drawing uses (a handful), and such a batch uploads no indices. A
// batch that mixes orders (or draws from memory) keeps its indices here
// until it is drawn, then copies them into one dynamic device index buffer
// that grows as batches need.
// Why: sprites, tiles and glyphs, most of what a frame draws, are quads, and
// drawn this way each writes and uploads its four corners instead of the six
// vertices of its two triangles, a third less vertex data. An indexed draw
// cannot take plain triangle-list vertices, so a quad request never joins an
// open batch of unindexed triangles (nor they one of quads): each opens a
// batch of its own, and the draw-call counting stays per batch.
constexpr int64_t kMaxIndexedVertices = 65536;
constexpr uint32_t kQuadsPerRun = kMaxIndexedVertices / 4;
constexpr int kOrderMixed = -2;  // the open batch's indices are in g_GfxProcess.batch.indices

// Reserve only asks this of a buffer it wrote through: the batch's writeBase
// is set only with its current buffer.
// NOLINTNEXTLINE(clang-analyzer-core.NullDereference)
bool Counted(const CDeviceVertexBuffer* b) { return (b->flags & CDeviceVertexBuffer::kCountedInBytes) != 0; }

void Append(CDeviceVertexBuffer* b) {
  b->previous = g_GfxProcess.batch.tail;
  b->next = nullptr;
  if (g_GfxProcess.batch.tail) g_GfxProcess.batch.tail->next = b;
  else g_GfxProcess.batch.head = b;
  g_GfxProcess.batch.tail = b;
}

void Unlink(CDeviceVertexBuffer* b) {
  if (b->previous) b->previous->next = b->next;
  else g_GfxProcess.batch.head = b->next;
  if (b->next) b->next->previous = b->previous;
  else g_GfxProcess.batch.tail = b->previous;
  b->previous = b->next = nullptr;
}

void FatalBufferError(int32_t length) {
  VXError(
      "Fatal Error: Can not create vertex buffer of size %d bytes\n%d vertex buffers allocated with total size of %d "
      "KB\n",
      length, g_GfxProcess.counters.vertexBuffers,
      static_cast<int32_t>(g_GfxProcess.counters.vertexBufferBytes / 1024));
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
  count = std::max(count, g_GfxProcess.batch.minimumDynamic);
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
  b->lastFrame = g_GfxProcess.batch.frame - 7;
  ++g_GfxProcess.counters.vertexBuffers;
  g_GfxProcess.counters.vertexBufferBytes += length;
  return b;
}

CDeviceVertexBuffer* FindFree(int32_t count, uint32_t format) {
  for (CDeviceVertexBuffer* b = g_GfxProcess.batch.head; b; b = b->next) {
    if (b->format == format && b->capacity - b->fill >= count && b->lastFrame + 4 < g_GfxProcess.batch.frame) return b;
  }
  return CreateDynamic(format, count);
}

// Vertices written into the open batch so far.
int64_t OpenBatchVertices() {
  if (g_GfxGame.vertexBufferMethod == 2) return g_GfxProcess.batch.memoryFill;
  if (!g_GfxProcess.batch.current) return 0;
  const int64_t n = g_GfxProcess.batch.current->fill - g_GfxProcess.batch.current->lockStart;
  return Counted(g_GfxProcess.batch.current) ? (g_GfxProcess.batch.stride ? n / g_GfxProcess.batch.stride : 0) : n;
}

void ReleaseIndexBuffer() {
  delete g_GfxProcess.batch.indexBuffer;
  g_GfxProcess.batch.indexBuffer = nullptr;
  g_GfxProcess.batch.indexBufferBytes = 0;
}

void ReleaseQuadIndexBuffer() {
  delete g_GfxProcess.batch.quadIndexBuffer;
  g_GfxProcess.batch.quadIndexBuffer = nullptr;
  g_GfxProcess.batch.quadOrderCount = 0;
}

void ForgetBatchIndices() {
  g_GfxProcess.batch.indices.clear();
  g_GfxProcess.batch.order = kBatchOrderNotYet;
  g_GfxProcess.batch.quads = 0;
}

bool SameOrder(const BatchQuadOrder& known, const uint8_t order[6]) {
  return std::equal(order, order + 6, known.corners);
}

// Appends the indices of `quads` quads from corner `first` on.
void AppendQuadIndices(const uint8_t order[6], uint32_t first, uint32_t quads) {
  const size_t at = g_GfxProcess.batch.indices.size();
  g_GfxProcess.batch.indices.resize(at + size_t{quads} * 6);
  uint16_t* out = g_GfxProcess.batch.indices.data() + at;
  for (uint32_t q = 0; q < quads; ++q, first += 4)
    for (int i = 0; i < 6; ++i) *out++ = static_cast<uint16_t>(first + order[i]);
}

// The run of the static index buffer that holds `order`'s indices, written
// there the first time the order is drawn; -1 when there is none (no room
// for another order, no device, or drawing from memory).
int QuadOrderRun(const uint8_t order[6]) {
  // Drawing from memory takes its indices with the draw, also after frames
  // drawn from device buffers wrote runs (the method may change at any time).
  if (g_GfxGame.vertexBufferMethod == 2) return -1;
  for (int i = 0; i < g_GfxProcess.batch.quadOrderCount; ++i)
    if (SameOrder(g_GfxProcess.batch.quadOrders[i], order)) return i;
  if (g_GfxProcess.batch.quadOrderCount == kBatchQuadOrders || !g_GfxProcess.device) return -1;
  constexpr uint32_t kRunBytes = kQuadsPerRun * 6 * sizeof(uint16_t);
  if (!g_GfxProcess.batch.quadIndexBuffer && !pg::Succeeded(g_GfxProcess.device->CreateIndexBuffer(
                                                 kRunBytes * kBatchQuadOrders, pg::USAGE_WRITEONLY, pg::FMT_INDEX16,
                                                 pg::POOL_DEFAULT, &g_GfxProcess.batch.quadIndexBuffer))) {
    g_GfxProcess.batch.quadIndexBuffer = nullptr;
    return -1;
  }
  const int run = g_GfxProcess.batch.quadOrderCount;
  void* p = nullptr;
  if (!pg::Succeeded(g_GfxProcess.batch.quadIndexBuffer->Lock(run * kRunBytes, kRunBytes, &p, 0)) || !p) return -1;
  auto* out = static_cast<uint16_t*>(p);
  for (uint32_t q = 0; q < kQuadsPerRun; ++q)
    for (int i = 0; i < 6; ++i) *out++ = static_cast<uint16_t>(q * 4 + order[i]);
  g_GfxProcess.batch.quadIndexBuffer->Unlock();
  std::copy(order, order + 6, g_GfxProcess.batch.quadOrders[run].corners);
  ++g_GfxProcess.batch.quadOrderCount;
  return run;
}

// Adds `quads` quads, from corner `first` of the open batch on, to its
// indices: as a longer stretch of a static run while every quad of the batch
// has one order and follows the last, else written out.
void AddQuadIndices(const uint8_t order[6], uint32_t first, uint32_t quads) {
  if (g_GfxProcess.batch.order == kBatchOrderNotYet && first == 0) g_GfxProcess.batch.order = QuadOrderRun(order);
  if (g_GfxProcess.batch.order >= 0 && (first != g_GfxProcess.batch.quads * 4 ||
                                        !SameOrder(g_GfxProcess.batch.quadOrders[g_GfxProcess.batch.order], order))) {
    // The batch stops being one run: its quads so far get their indices written out.
    AppendQuadIndices(g_GfxProcess.batch.quadOrders[g_GfxProcess.batch.order].corners, 0, g_GfxProcess.batch.quads);
    g_GfxProcess.batch.order = kOrderMixed;
  }
  if (g_GfxProcess.batch.order >= 0) {
    g_GfxProcess.batch.quads += quads;
    return;
  }
  g_GfxProcess.batch.order = kOrderMixed;
  AppendQuadIndices(order, first, quads);
}

// Copies the open batch's indices into the device index buffer and binds it.
bool UploadIndices() {
  const uint32_t bytes = static_cast<uint32_t>(g_GfxProcess.batch.indices.size() * sizeof(uint16_t));
  if (g_GfxProcess.batch.indexBufferBytes < bytes) {
    ReleaseIndexBuffer();
    uint32_t size = 6 * 4096 * sizeof(uint16_t);
    while (size < bytes) size *= 2;
    if (!pg::Succeeded(g_GfxProcess.device->CreateIndexBuffer(size, pg::USAGE_DYNAMIC | pg::USAGE_WRITEONLY,
                                                              pg::FMT_INDEX16, pg::POOL_SYSTEMMEM,
                                                              &g_GfxProcess.batch.indexBuffer))) {
      g_GfxProcess.batch.indexBuffer = nullptr;
      VXError("Fatal Error: Can not create index buffer of size %u bytes\n", size);
      return false;
    }
    g_GfxProcess.batch.indexBufferBytes = size;
  }
  void* p = nullptr;
  if (!pg::Succeeded(g_GfxProcess.batch.indexBuffer->Lock(0, bytes, &p, pg::LOCK_DISCARD)) || !p) return false;
  std::copy(g_GfxProcess.batch.indices.begin(), g_GfxProcess.batch.indices.end(), static_cast<uint16_t*>(p));
  g_GfxProcess.batch.indexBuffer->Unlock();
  return pg::Succeeded(g_GfxProcess.device->SetIndices(g_GfxProcess.batch.indexBuffer));
}

void* Scratch(size_t bytes) {
  if (g_GfxProcess.batch.scratch.size() < bytes) g_GfxProcess.batch.scratch.resize(bytes);
  return g_GfxProcess.batch.scratch.data();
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
  ++g_GfxProcess.counters.vertexBuffers;
  g_GfxProcess.counters.vertexBufferBytes += length;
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
    Console_ReportError("Error: Could not update vertex buffer", false);
    return;
  }
  std::copy_n(static_cast<const uint8_t*>(data), size, static_cast<uint8_t*>(p));
  if (!pg::Succeeded(buffer->Unlock())) Console_ReportError("Error: Could not unlock vertex buffer", false);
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
  bool append = texture == g_GfxProcess.batch.texture && static_cast<int32_t>(kind) == g_GfxProcess.batch.kind &&
                key == g_GfxProcess.batch.key && g_GfxProcess.renderStates.CombinedDirty() == 0 &&
                !g_GfxProcess.batch.closed && indexed == g_GfxProcess.batch.indexed;
  if (append && indexed) append = OpenBatchVertices() + n <= kMaxIndexedVertices;
  if (append) {
    if (g_GfxGame.vertexBufferMethod == 2)
      append = (static_cast<int64_t>(g_GfxProcess.batch.memoryFill) + n) * g_GfxProcess.batch.stride <=
               g_GfxProcess.batch.memoryCapacity;
    else
      append = g_GfxProcess.batch.current &&
               (Counted(g_GfxProcess.batch.current) ? static_cast<int64_t>(g_GfxProcess.batch.current->fill) +
                                                          static_cast<int64_t>(g_GfxProcess.batch.stride) * n
                                                    : static_cast<int64_t>(g_GfxProcess.batch.current->fill) + n) <=
                   g_GfxProcess.batch.current->capacity;
  }
  if (!append) {
    GraphicsFlush();
    g_GfxProcess.batch.kind = static_cast<int32_t>(kind);
    g_GfxProcess.batch.texture = texture;
    g_GfxProcess.batch.key = key;
    g_GfxProcess.batch.indexed = indexed;
    ForgetBatchIndices();
    g_GfxProcess.batch.stride = static_cast<int32_t>(GR_FVF_VertexSize(GR_FVF_FromVertexSize(key)));
    const int64_t need = static_cast<int64_t>(g_GfxProcess.batch.stride) * n;
    g_GfxProcess.batch.writeBase = nullptr;
    if (need > kMaxReservationBytes || n < 0) {
      // Larger than any buffer can grow: nothing is drawn.
    } else if (g_GfxGame.vertexBufferMethod == 2) {
      if (g_GfxProcess.batch.memoryCapacity < need) {
        KW_FREE(g_GfxProcess.batch.memory);
        g_GfxProcess.batch.memory = nullptr;
        while (g_GfxProcess.batch.memoryCapacity < need) g_GfxProcess.batch.memoryCapacity *= 2;
      }
      if (!g_GfxProcess.batch.memory)
        g_GfxProcess.batch.memory = static_cast<uint8_t*>(KW_ALLOC_ZERO(g_GfxProcess.batch.memoryCapacity));
      g_GfxProcess.batch.writeBase = g_GfxProcess.batch.memory;
    } else if (g_GfxProcess.device) {
      if (g_GfxGame.vertexBufferMethod == 0) {
        if (g_GfxProcess.batch.sharedCapacity < need) {
          if (g_GfxProcess.batch.shared) {
            Unlink(g_GfxProcess.batch.shared);
            g_GfxProcess.batch.shared->ReleaseBuffer();
            delete g_GfxProcess.batch.shared;
            g_GfxProcess.batch.shared = nullptr;
          }
          while (g_GfxProcess.batch.sharedCapacity < need) g_GfxProcess.batch.sharedCapacity *= 2;
        }
        if (!g_GfxProcess.batch.shared) {
          auto* b = new CDeviceVertexBuffer;
          if (b->Init(0, g_GfxProcess.batch.sharedCapacity,
                      CDeviceVertexBuffer::kDynamic | CDeviceVertexBuffer::kCountedInBytes)) {
            Append(b);
            b->lastFrame = g_GfxProcess.batch.frame - 7;
            g_GfxProcess.batch.shared = b;
          } else {
            delete b;
          }
        }
        g_GfxProcess.batch.current = g_GfxProcess.batch.shared;
        if (g_GfxProcess.batch.current &&
            g_GfxProcess.batch.current->fill + need > g_GfxProcess.batch.current->capacity)
          g_GfxProcess.batch.current->fill = 0;
      } else {
        g_GfxProcess.batch.current = FindFree(n, GR_FVF_FromVertexSize(key));
      }
      if (g_GfxProcess.batch.current && g_GfxProcess.batch.current->Lock())
        g_GfxProcess.batch.writeBase = g_GfxProcess.batch.current->locked;
    }
    g_GfxProcess.batch.closed = kind == pg::PT_LINESTRIP || kind == pg::PT_TRIANGLESTRIP || kind == pg::PT_TRIANGLEFAN;
    if (!g_GfxProcess.batch.writeBase) {
      // Nowhere to write: the caller's vertices go to scratch memory and the
      // drawing that asked for them is skipped.
      g_GfxProcess.batch.kind = -1;
      g_GfxProcess.batch.closed = true;
      g_GfxProcess.batch.texture = Marker();
      return Scratch(static_cast<size_t>(std::max<int64_t>(need, 1)));
    }
  }
  if (g_GfxGame.vertexBufferMethod == 2) {
    uint8_t* p = g_GfxProcess.batch.memory +
                 static_cast<int64_t>(g_GfxProcess.batch.memoryFill) * g_GfxProcess.batch.stride;
    g_GfxProcess.batch.memoryFill += n;
    return p;
  }
  if (Counted(g_GfxProcess.batch.current)) {
    uint8_t* p = g_GfxProcess.batch.writeBase +
                 (g_GfxProcess.batch.current->fill - g_GfxProcess.batch.current->lockStart);
    g_GfxProcess.batch.current->fill += g_GfxProcess.batch.stride * n;
    return p;
  }
  uint8_t* p = g_GfxProcess.batch.writeBase +
               static_cast<int64_t>(g_GfxProcess.batch.current->fill - g_GfxProcess.batch.current->lockStart) *
                   g_GfxProcess.batch.stride;
  g_GfxProcess.batch.current->fill += n;
  return p;
}

}  // namespace

void* AllocBatchVertices(uint32_t kind, pg::Texture* texture, uint32_t key, uint32_t count) {
  return Reserve(kind, texture, key, count, false);
}

void* AllocBatchQuads(pg::Texture* texture, uint32_t key, uint32_t quads, const uint8_t order[6]) {
  // One more quad for the open batch of quads, as Reserve would append it,
  // without its general checks: what most drawing asks for.
  if (quads == 1 && g_GfxProcess.batch.indexed && !g_GfxProcess.batch.closed && texture == g_GfxProcess.batch.texture &&
      key == g_GfxProcess.batch.key && g_GfxProcess.batch.kind == static_cast<int32_t>(pg::PT_TRIANGLELIST) &&
      g_GfxProcess.renderStates.CombinedDirty() == 0 && g_GfxGame.vertexBufferMethod != 2 &&
      g_GfxProcess.batch.current) {
    const bool bytes = Counted(g_GfxProcess.batch.current);
    const int32_t step = bytes ? g_GfxProcess.batch.stride * 4 : 4;
    const int64_t open = OpenBatchVertices();
    if (open + 4 <= kMaxIndexedVertices &&
        int64_t{g_GfxProcess.batch.current->fill} + step <= g_GfxProcess.batch.current->capacity) {
      uint8_t* p = g_GfxProcess.batch.writeBase +
                   static_cast<int64_t>(g_GfxProcess.batch.current->fill - g_GfxProcess.batch.current->lockStart) *
                       (bytes ? 1 : g_GfxProcess.batch.stride);
      g_GfxProcess.batch.current->fill += step;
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
  if (g_GfxProcess.batch.kind == -1) return p;  // scratch memory: nothing will be drawn
  AddQuadIndices(order, static_cast<uint32_t>(OpenBatchVertices() - static_cast<int64_t>(corners)), quads);
  return p;
}

void GraphicsFlush() {
  if (Graphics().device.profilerPush) Graphics().device.profilerPush("GraphicsFlush");
  if (g_GfxProcess.batch.kind != -1) {
    GR_BindStage(g_GfxProcess.baseTextureStage, g_GfxProcess.batch.texture);
    if (g_GfxGame.vertexBufferMethod == 2) {
      DrawBatchPrimitives(g_GfxProcess.batch.kind, g_GfxProcess.batch.memoryFill, 0, g_GfxProcess.batch.key);
      g_GfxProcess.batch.memoryFill = 0;
    } else if (g_GfxProcess.batch.current) {
      int32_t n = g_GfxProcess.batch.current->fill - g_GfxProcess.batch.current->lockStart;
      if (Counted(g_GfxProcess.batch.current)) n = g_GfxProcess.batch.stride ? n / g_GfxProcess.batch.stride : 0;
      DrawBatchPrimitives(g_GfxProcess.batch.kind, n, 0, g_GfxProcess.batch.key);
      if (g_GfxGame.vertexBufferMethod == 1 && g_GfxProcess.intelWorkaround)
        g_GfxProcess.batch.current->fill = g_GfxProcess.batch.current->capacity;
    }
    g_GfxProcess.batch.kind = -1;
    g_GfxProcess.batch.closed = true;
    g_GfxProcess.batch.texture = Marker();
    g_GfxProcess.batch.key = 0;
    g_GfxProcess.batch.indexed = false;
    ForgetBatchIndices();
  }
  g_GfxProcess.renderStates.Flush();
  if (Graphics().device.profilerPop) Graphics().device.profilerPop();
}

namespace {

// Draws the open batch of quads: `count` corners and their indices.
void DrawIndexedBatch(uint32_t count, uint32_t key) {
  const bool oneRun = g_GfxProcess.batch.order >= 0;
  const uint32_t triangles = oneRun ? g_GfxProcess.batch.quads * 2
                                    : static_cast<uint32_t>(g_GfxProcess.batch.indices.size() / 3);
  if (g_GfxGame.vertexBufferMethod == 2) {
    SetVertexFormat(key);
    g_GfxProcess.device->DrawIndexedPrimitiveUP(pg::PT_TRIANGLELIST, 0, count, triangles,
                                                g_GfxProcess.batch.indices.data(), pg::FMT_INDEX16,
                                                g_GfxProcess.batch.memory, g_GfxProcess.batch.stride);
    return;
  }
  if (!g_GfxProcess.batch.current) return;
  if (oneRun ? !pg::Succeeded(g_GfxProcess.device->SetIndices(g_GfxProcess.batch.quadIndexBuffer)) : !UploadIndices())
    return;
  if (g_GfxGame.vertexBufferMethod == 0) {
    SetVertexFormat(key);
    g_GfxProcess.device->SetStreamSource(0, g_GfxProcess.batch.current->buffer, g_GfxProcess.batch.current->lockStart,
                                         g_GfxProcess.batch.stride);
  } else {
    SetVertexFormat(g_GfxProcess.batch.current->format);
    g_GfxProcess.device->SetStreamSource(0, g_GfxProcess.batch.current->buffer,
                                         g_GfxProcess.batch.current->lockStart * g_GfxProcess.batch.current->stride,
                                         g_GfxProcess.batch.current->stride);
  }
  const uint32_t startIndex = oneRun ? static_cast<uint32_t>(g_GfxProcess.batch.order) * kQuadsPerRun * 6 : 0;
  g_GfxProcess.device->DrawIndexedPrimitive(pg::PT_TRIANGLELIST, 0, 0, count, startIndex, triangles);
}

}  // namespace

void DrawBatchPrimitives(uint32_t kind, uint32_t count, uint32_t, uint32_t key) {
  if (!g_GfxProcess.device) return;
  // The buffer is unlocked even when nothing is drawn, so that the next
  // batch locks afresh from the current fill.
  if (g_GfxGame.vertexBufferMethod != 2 && g_GfxProcess.batch.current) g_GfxProcess.batch.current->Unlock();
  uint32_t drawKind = kind >= 1 && kind <= 6 ? kind : pg::PT_POINTLIST;
  const uint32_t primitives = PrimitiveCount(drawKind, count);
  if (primitives < 1) return;
  if (g_GfxProcess.batch.indexed) {
    DrawIndexedBatch(count, key);
  } else if (g_GfxGame.vertexBufferMethod == 2) {
    SetVertexFormat(key);
    g_GfxProcess.device->DrawPrimitiveUP(drawKind, primitives, g_GfxProcess.batch.memory, g_GfxProcess.batch.stride);
  } else {
    if (!g_GfxProcess.batch.current) return;
    if (g_GfxGame.vertexBufferMethod == 0) {
      SetVertexFormat(key);
      g_GfxProcess.device->SetStreamSource(0, g_GfxProcess.batch.current->buffer, g_GfxProcess.batch.current->lockStart,
                                           g_GfxProcess.batch.stride);
    } else {
      SetVertexFormat(g_GfxProcess.batch.current->format);
      g_GfxProcess.device->SetStreamSource(0, g_GfxProcess.batch.current->buffer,
                                           g_GfxProcess.batch.current->lockStart * g_GfxProcess.batch.current->stride,
                                           g_GfxProcess.batch.current->stride);
    }
    g_GfxProcess.device->DrawPrimitive(drawKind, 0, primitives);
  }
  ++g_GfxProcess.counters.drawCalls;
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
  ++g_GfxProcess.counters.drawCalls;
}

void ReturnBatchVertices(uint32_t n) {
  if (g_GfxGame.vertexBufferMethod == 2) {
    g_GfxProcess.batch.memoryFill -= static_cast<int32_t>(n);
  } else if (g_GfxProcess.batch.current) {
    g_GfxProcess.batch.current->fill -= Counted(g_GfxProcess.batch.current)
                                            ? g_GfxProcess.batch.stride * static_cast<int32_t>(n)
                                            : static_cast<int32_t>(n);
  }
}

void GR_Batch_EndFrame() {
  // The shared buffer is counted in bytes and keeps its fill: the next frame
  // writes on behind what this one drew, and writing restarts at its start
  // (a discarding lock) only when a reservation does not fit behind the fill.
  for (CDeviceVertexBuffer* b = g_GfxProcess.batch.head; b; b = b->next) {
    if (b->locked && (b->flags & CDeviceVertexBuffer::kLocked)) b->Unlock();
    if (b->flags & CDeviceVertexBuffer::kLockedThisFrame) {
      if (!Counted(b)) b->fill = 0;
      b->lastFrame = g_GfxProcess.batch.frame;
      b->flags &= ~CDeviceVertexBuffer::kLockedThisFrame;
    }
  }
  ++g_GfxProcess.batch.frame;
  g_GfxProcess.batch.current = nullptr;
  g_GfxProcess.batch.kind = -1;
  g_GfxProcess.batch.closed = true;
  g_GfxProcess.batch.indexed = false;
  ForgetBatchIndices();
  if (g_GfxProcess.intelWorkaround) g_GfxProcess.batch.minimumDynamic = 4096;
}

void GR_Batch_FreeAll() {
  for (CDeviceVertexBuffer* b = g_GfxProcess.batch.head; b;) {
    CDeviceVertexBuffer* next = b->next;
    b->ReleaseBuffer();
    delete b;
    b = next;
  }
  g_GfxProcess.batch.head = g_GfxProcess.batch.tail = nullptr;
  g_GfxProcess.batch.shared = nullptr;
  g_GfxProcess.batch.current = nullptr;
  KW_FREE(g_GfxProcess.batch.memory);
  g_GfxProcess.batch.memory = nullptr;
  ReleaseIndexBuffer();
  ReleaseQuadIndexBuffer();
  g_GfxProcess.batch.kind = -1;
  g_GfxProcess.batch.closed = true;
  g_GfxProcess.batch.texture = Marker();
  g_GfxProcess.batch.key = 0;
  g_GfxProcess.batch.indexed = false;
  ForgetBatchIndices();
  g_GfxProcess.batch.memoryFill = 0;
  // A later start-up begins from the initial sizes again.
  g_GfxProcess.batch.sharedCapacity = g_GfxProcess.batch.memoryCapacity = kBatchInitialCapacity;
  g_GfxProcess.batch.minimumDynamic = 16384;
}

void GR_Batch_ForgetTexture(pg::Texture* texture) {
  if (texture && g_GfxProcess.batch.texture == texture) g_GfxProcess.batch.texture = nullptr;
}

void GR_Batch_Close() {
  g_GfxProcess.batch.kind = -1;
  g_GfxProcess.batch.closed = true;
  g_GfxProcess.batch.indexed = false;
  ForgetBatchIndices();
}

BatchInfo GR_Batch_Info() {
  int32_t count = 0;
  for (CDeviceVertexBuffer* b = g_GfxProcess.batch.head; b; b = b->next) ++count;
  return {g_GfxProcess.batch.kind,           g_GfxProcess.batch.key,
          g_GfxProcess.batch.closed,         g_GfxProcess.batch.sharedCapacity,
          g_GfxProcess.batch.memoryCapacity, g_GfxProcess.batch.minimumDynamic,
          g_GfxProcess.batch.frame,          count};
}
