#include "runner/gfx/vertex_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/graphics_interface.h"
#include "runner/core/id_pool.h"
#include "runner/core/value.h"
#include "runner/data/buffer.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/tpage.h"
#include "runner/gfx/gfx_lifetime.h"

namespace pg = platform::gfx;

namespace {

// Blocks never grow past this (sizes stay 32-bit and addressable).
constexpr uint64_t kMaxBlock = 0x7FFFF000u;

// 32 slots at first, doubling when full; a new buffer takes the lowest free id.

void Fatal(const std::string& text) { Console_ReportError(text.c_str(), true); }

int32_t IdOf(const RValue* args, int i) {
  const double d = args[i].real;
  return std::isfinite(d) && d > -2147483649.0 && d < 2147483648.0 ? static_cast<int32_t>(d) : -1;
}

// Grows the block to at least `need` bytes by half its capacity plus `step`.
bool Grow(VertexBuffer* b, uint64_t need, uint32_t step) {
  if (b->capacity >= need) return true;
  uint64_t grown = static_cast<uint64_t>(b->capacity) + b->capacity / 2 + step;
  grown = std::max(grown, need);
  if (grown > kMaxBlock) return false;
  b->capacity = static_cast<uint32_t>(grown);
  b->data.resize(b->capacity, 0);
  return true;
}

void SetFormat(VertexFormat*& slot, VertexFormat* format) {
  if (slot == format) return;
  VertexFormat_AddRef(format);
  VertexFormat_Release(slot);
  slot = format;
}

void ReleaseDevice(VertexBuffer* b) {
  if (!b->device) return;
  b->device->ReleaseBuffer();
  delete b->device;
  b->device = nullptr;
}

// The texture a script value names: a texture id, -1 for none, else a
// texture-page entry handle.
pg::Texture* TextureOf(intptr_t value) {
  const int32_t id = static_cast<int32_t>(value);
  if (static_cast<intptr_t>(id) != value) return nullptr;
  int32_t textureId = -1;
  if (id == -1 || !GR_TextureHandle_Resolve(id, nullptr, &textureId)) return nullptr;
  TextureRecord* r = GR_Texture_GetRecord(textureId);
  return r ? GR_TextureRecord_ForBatch(r) : nullptr;
}

// ---- writers ---------------------------------------------------------------

// What a writer stores, as bytes.
struct Value {
  uint8_t bytes[16];
  uint32_t size;
};

Value Floats(const RValue* args, int first, int n) {
  Value v{{}, static_cast<uint32_t>(4 * n)};
  for (int i = 0; i < n; ++i) {
    const float f = static_cast<float>(args[first + i].real);
    std::memcpy(v.bytes + 4 * i, &f, 4);
  }
  return v;
}

Value Word(uint32_t w) {
  Value v{{}, 4};
  std::memcpy(v.bytes, &w, 4);
  return v;
}

// Truncated towards zero into 64 bits; a value outside that range (or not a
// number) keeps no bits, as the processor's own conversion leaves none of it
// in the low word.
int64_t Truncated(double d) {
  return d >= -9223372036854775808.0 && d < 9223372036854775808.0 ? static_cast<int64_t>(d) : 0;
}

Value Colour(const RValue* args) {
  int64_t alpha = Truncated(args[2].real * 255.0);
  alpha = alpha >= 256 ? 255 : alpha < 0 ? 0 : alpha;
  const uint32_t c = static_cast<uint32_t>(Truncated(args[1].real));
  const uint32_t red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
  return Word(static_cast<uint32_t>(alpha) << 24 | red << 16 | green << 8 | blue);
}

Value Argb(const RValue* args) { return Word(static_cast<uint32_t>(Truncated(args[1].real))); }

Value UByte4(const RValue* args) {
  Value v{{}, 4};
  for (int i = 0; i < 4; ++i) v.bytes[i] = static_cast<uint8_t>(Truncated(args[1 + i].real) & 0xFF);
  return v;
}

struct WriterSpec {
  int argc;
  uint32_t usage;  // 0: any usage
  uint32_t type;
  Value (*value)(const RValue* args);
};

Value Pos2(const RValue* a) { return Floats(a, 1, 2); }
Value Pos3(const RValue* a) { return Floats(a, 1, 3); }
Value F1(const RValue* a) { return Floats(a, 1, 1); }
Value F4(const RValue* a) { return Floats(a, 1, 4); }

constexpr WriterSpec kPosition{3, kVUsagePosition, kVFloat2, Pos2};
constexpr WriterSpec kPosition3d{4, kVUsagePosition, kVFloat3, Pos3};
constexpr WriterSpec kNormal{4, kVUsageNormal, kVFloat3, Pos3};
constexpr WriterSpec kTexcoord{3, kVUsageTexcoord, kVFloat2, Pos2};
constexpr WriterSpec kColour{3, kVUsageColour, kVColour, Colour};
constexpr WriterSpec kArgb{2, kVUsageColour, kVColour, Argb};
constexpr WriterSpec kFloat1{2, 0, kVFloat1, F1};
constexpr WriterSpec kFloat2{3, 0, kVFloat2, Pos2};
constexpr WriterSpec kFloat3{4, 0, kVFloat3, Pos3};
constexpr WriterSpec kFloat4{5, 0, kVFloat4, F4};
constexpr WriterSpec kUByte4{5, 0, kVUByte4, UByte4};

void CheckedWrite(RValue* result, int argc, const RValue* args, const WriterSpec& w) {
  *result = MakeReal(0);
  if (argc != w.argc) return Fatal("VERTEX BUILDER: Illegal argument count");
  if (!Vertex_AllRealArguments(argc, args)) return Fatal("VERTEX BUILDER: Illegal argument type");
  VertexBuffer* b = VertexBuffer_Get(IdOf(args, 0));
  if (!b || b->frozen) return Fatal("VERTEX BUILDER: Illegal vertex buffer specified.");
  if (!b->building) return Fatal("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
  uint8_t* at = w.usage ? VertexBuffer_FindElement(b, w.usage, w.type) : VertexBuffer_FindElementOfType(b, w.type);
  if (!at) return;
  const Value v = w.value(args);
  std::memcpy(at, v.bytes, v.size);
  if (b->writtenMask == b->building->usageMask) {
    b->writtenMask = 0;
    b->writePosition += static_cast<uint32_t>(b->building->stride);
    ++b->vertexCount;
  }
}

// Release mode: each value straight after the previous one, whatever the
// format says; a bad id or a buffer that is not being filled is ignored.
void StraightWrite(RValue* result, int argc, const RValue* args, const WriterSpec& w) {
  *result = MakeReal(0);
  if (argc < w.argc) return;
  VertexBuffer* b = VertexBuffer_Get(static_cast<int32_t>(VXGetInt32(args, 0)));
  if (!b || b->frozen || !b->building) return;
  Value v{};
  // The value readers take reals; anything else stores zeros.
  v = Vertex_AllRealArguments(w.argc, args) ? w.value(args) : Value{{}, VertexFormat_TypeSize(w.type)};
  if (!Grow(b, static_cast<uint64_t>(b->writePosition) + v.size,
            static_cast<uint32_t>(std::max(b->building->stride, 0))))
    return;
  std::memcpy(b->data.data() + b->writePosition, v.bytes, v.size);
  b->writePosition += v.size;
  // A vertex is counted when its last element is written; a format without
  // elements never completes one.
  if (++b->elementIndex == b->elementCount) {
    b->elementIndex = 0;
    ++b->vertexCount;
  }
}

#define VM_WRITER(name, spec)                                                   \
  BUILTIN_ROUTINE(F_Checked_##name) { CheckedWrite(result, argc, args, spec); } \
  BUILTIN_ROUTINE(F_Straight_##name) { StraightWrite(result, argc, args, spec); }
VM_WRITER(Position, kPosition)
VM_WRITER(Position3d, kPosition3d)
VM_WRITER(Colour, kColour)
VM_WRITER(Argb, kArgb)
VM_WRITER(Texcoord, kTexcoord)
VM_WRITER(Normal, kNormal)
VM_WRITER(Float1, kFloat1)
VM_WRITER(Float2, kFloat2)
VM_WRITER(Float3, kFloat3)
VM_WRITER(Float4, kFloat4)
VM_WRITER(UByte4, kUByte4)
#undef VM_WRITER

// ---- the other built-ins -----------------------------------------------------

BUILTIN_ROUTINE(F_VertexCreateBuffer) {
  *result = MakeReal(-1);
  if (argc != 0) return Fatal("vertex_create_buffer: Illegal argument count");
  *result = MakeReal(VertexBuffer_Create(32768));
}

BUILTIN_ROUTINE(F_VertexCreateBufferExt) {
  *result = MakeReal(-1);
  if (argc != 1) return Fatal("vertex_create_buffer: Illegal argument count");
  if (args[0].Kind() != KIND_REAL) return Fatal("vertex_create_buffer: Illegal argument type");
  const uint32_t size = static_cast<uint32_t>(Truncated(args[0].real));
  if (size > kMaxBlock) return Fatal("vertex_create_buffer: could not create vertex buffer");
  *result = MakeReal(VertexBuffer_Create(std::max<uint32_t>(size, 256)));
}

BUILTIN_ROUTINE(F_VertexDeleteBuffer) {
  *result = MakeReal(-1);
  if (argc != 1) return Fatal("vertex_delete_buffer: Illegal argument count");
  if (args[0].Kind() != KIND_REAL) return Fatal("vertex_delete_buffer: Illegal argument type");
  if (!VertexBuffer_Delete(IdOf(args, 0))) Fatal("vertex_delete_buffer: Invalid vertex buffer specified");
}

BUILTIN_ROUTINE(F_VertexBegin) {
  *result = MakeReal(0);
  if (argc != 2) return Fatal("vertex_begin: Illegal argument count");
  if (!Vertex_AllRealArguments(argc, args)) return Fatal("vertex_begin: Illegal argument type");
  VertexBuffer* b = VertexBuffer_Get(IdOf(args, 0));
  if (!b || b->frozen) return Fatal("vertex_begin: Illegal vertex buffer specified.");
  VertexFormat* f = VertexFormat_Get(IdOf(args, 1));
  if (!f) return Fatal("vertex_begin: Illegal vertex format specified.");
  b->writePosition = b->elementIndex = b->writtenMask = b->vertexCount = 0;
  SetFormat(b->building, f);
  b->elementCount = static_cast<uint32_t>(f->elements.size());
}

BUILTIN_ROUTINE(F_VertexEnd) {
  *result = MakeReal(0);
  if (argc != 1) return Fatal("vertex_end: Illegal argument count");
  if (args[0].Kind() != KIND_REAL) return Fatal("vertex_end: Illegal argument type");
  VertexBuffer* b = VertexBuffer_Get(IdOf(args, 0));
  if (!b || b->frozen) return Fatal("vertex_end: Illegal vertex buffer specified.");
  if (b->writtenMask != 0) return Fatal("vertex_end: Must finish writing vertex before end.");
  SetFormat(b->finished, b->building);
  SetFormat(b->building, nullptr);
  b->writtenMask = 0;
}

// The checks of vertex_submit; the buffer when it may be drawn.
VertexBuffer* SubmitChecks(int argc, const RValue* args) {
  if (argc != 3) return Fatal("vertex_submit: Illegal argument count"), nullptr;
  const uint32_t k = args[2].Kind();
  if (args[0].Kind() != KIND_REAL || args[1].Kind() != KIND_REAL ||
      (k != KIND_REAL && k != KIND_PTR && k != KIND_INT32 && k != KIND_INT64))
    return Fatal("vertex_submit: Illegal argument type"), nullptr;
  VertexBuffer* b = VertexBuffer_Get(IdOf(args, 0));
  if (!b) return Fatal("vertex_submit: Illegal vertex buffer specified."), nullptr;
  if (!b->finished) return Fatal("vertex_submit: Must finish with vertex_end() before submitting."), nullptr;
  const int32_t type = IdOf(args, 1);
  if (type < 1 || type > 5) return Fatal("vertex_submit: Primitive type error."), nullptr;
  if (!VertexFormat_Registered(b->finished))
    return Fatal("vertex_submit: The vertex format of this buffer has been deleted."), nullptr;
  return b;
}

BUILTIN_ROUTINE(F_Checked_Submit) {
  *result = MakeReal(-1);
  if (VertexBuffer* b = SubmitChecks(argc, args))
    VertexBuffer_Submit(b, static_cast<uint32_t>(IdOf(args, 1)), VXGetPtrOrInt(args, 2));
}

BUILTIN_ROUTINE(F_Straight_Submit) {
  *result = MakeReal(-1);
  if (argc < 3) return;
  VertexBuffer* b = VertexBuffer_Get(VXGetInt32(args, 0));
  const int32_t type = VXGetInt32(args, 1);
  if (b && type >= 1 && type <= 6) VertexBuffer_Submit(b, static_cast<uint32_t>(type), VXGetPtrOrInt(args, 2));
}

BUILTIN_ROUTINE(F_Checked_Freeze) {
  *result = MakeReal(-1);
  if (argc != 1) return Fatal("vertex_freeze: Illegal argument count");
  if (args[0].Kind() != KIND_REAL) return Fatal("vertex_freeze: Illegal argument type");
  VertexBuffer* b = VertexBuffer_Get(IdOf(args, 0));
  if (!b || b->frozen) return Fatal("vertex_freeze: Illegal vertex buffer specified.");
  if (b->building || !b->finished) return Fatal("vertex_freeze: must end the vertex builder first");
  VertexBuffer_Freeze(b);
}

BUILTIN_ROUTINE(F_Straight_Freeze) {
  *result = MakeReal(-1);
  if (argc < 1) return;
  VertexBuffer* b = VertexBuffer_Get(VXGetInt32(args, 0));
  if (b && !b->frozen && !b->building && b->finished) VertexBuffer_Freeze(b);
}

BUILTIN_ROUTINE(F_VertexGetNumber) {
  *result = MakeReal(0);
  if (argc != 1) return Fatal("vertex_get_number: Illegal argument count");
  if (args[0].Kind() != KIND_REAL) return Fatal("vertex_get_number: Illegal argument type");
  VertexBuffer* b = VertexBuffer_Get(IdOf(args, 0));
  if (!b) return Fatal("vertex_get_number: specified vertex buffer doesn't exists");
  *result = MakeReal(b->vertexCount);
}

double VertexGetBufferSize(int32_t id) {
  const VertexBuffer* b = VertexBuffer_Get(id);
  if (!b) {
    VXError("Vertex Buffer index is out of range");
    return -1;
  }
  return b->capacity;
}

// Makes a finished buffer of `size` bytes (block at least `minimum`) in the format.
int32_t CreateFinished(uint64_t size, uint32_t minimum, VertexFormat* f, uint32_t vertices) {
  if (size > kMaxBlock) return -1;
  const int32_t id = VertexBuffer_Create(std::max(static_cast<uint32_t>(size), minimum));
  VertexBuffer* b = VertexBuffer_Get(id);
  if (!b) return -1;
  b->vertexCount = vertices;
  b->writePosition = static_cast<uint32_t>(size);
  SetFormat(b->finished, f);
  return id;
}

// The shared checks of the two built-ins that copy a binary buffer: true
// with the buffer and the format when the copy may go ahead.
bool FromBufferChecks(int argc, const RValue* args, int wanted, const std::string& name, IBuffer** source,
                      VertexFormat** format) {
  if (argc != wanted) return Fatal(name + "Illegal argument count"), false;
  if (!Vertex_AllRealArguments(argc, args)) return Fatal(name + "Illegal argument type"), false;
  *source = Buffer_Lookup(IdOf(args, 0));
  if (!*source) return Fatal(name + "specified buffer doesn't exists"), false;
  *format = VertexFormat_Get(IdOf(args, 1));
  if (!*format) return Fatal(name + "specified vertex format doesn't exist"), false;
  return true;
}

BUILTIN_ROUTINE(F_VertexCreateBufferFromBuffer) {
  *result = MakeReal(-1);
  const std::string name = "vertex_create_buffer_from_buffer: ";
  IBuffer* source = nullptr;
  VertexFormat* f = nullptr;
  if (!FromBufferChecks(argc, args, 2, name, &source, &f)) return;
  const uint32_t size = static_cast<uint32_t>(std::max(source->GetSize(), 0));
  // A format without elements holds no whole vertex.
  const uint32_t vertices = f->stride > 0 ? size / static_cast<uint32_t>(f->stride) : 0;
  const int32_t id = CreateFinished(size, 256, f, vertices);
  if (id < 0) return Fatal(name + "could not create vertex buffer");
  if (size) std::memcpy(VertexBuffer_Get(id)->data.data(), source->GetData(), size);
  *result = MakeReal(id);
}

BUILTIN_ROUTINE(F_VertexCreateBufferFromBufferExt) {
  *result = MakeReal(-1);
  const std::string name = "vertex_create_buffer_from_buffer_ext: ";
  IBuffer* source = nullptr;
  VertexFormat* f = nullptr;
  if (!FromBufferChecks(argc, args, 4, name, &source, &f)) return;
  // The count is a 32-bit field: a larger one is refused rather than cut, so
  // the count always matches the block (and the product cannot overflow).
  const int64_t vertices = Truncated(args[3].real);
  const bool countFits = vertices >= 0 && vertices <= int64_t{UINT32_MAX};
  const uint64_t size = countFits ? static_cast<uint64_t>(vertices) * static_cast<uint32_t>(std::max(f->stride, 0)) : 0;
  const int32_t id = countFits && size <= kMaxBlock ? CreateFinished(size, 0, f, static_cast<uint32_t>(vertices)) : -1;
  if (id < 0) return Fatal(name + "could not create vertex buffer");
  VertexBuffer* b = VertexBuffer_Get(id);
  if (size) {
    // The binary buffers' own copy rule (wrap buffers wrap, others clamp).
    IBuffer target(b->data.data(), static_cast<int32_t>(size), BUFFER_FIXED, 1, false);
    source->Copy(IdOf(args, 2), static_cast<int32_t>(size), &target, 0);
  }
  *result = MakeReal(id);
}

bool DataView(int32_t index, DataVertexBufferInfo* info) {
  const VertexBuffer* b = VertexBuffer_Get(index);
  if (!b) return false;
  info->data = b->data.empty() ? nullptr : b->data.data();
  info->vertexSize = b->finished ? b->finished->stride : 0;
  // Release-mode writes need not follow the format, so the vertex count can
  // run past the block; the readers copy count x size bytes from it, and are
  // told only of the whole vertices the block holds.
  const uint32_t held = info->vertexSize > 0
                            ? static_cast<uint32_t>(b->data.size() / static_cast<uint32_t>(info->vertexSize))
                            : 0;
  info->vertexCount = static_cast<int32_t>(std::min({b->vertexCount, held, uint32_t{INT32_MAX}}));
  info->frozen = b->frozen;
  return true;
}

struct WriterPair {
  const char* name;
  BuiltinRoutine checked, straight;
};
const WriterPair kWriters[] = {
    {"vertex_position", F_Checked_Position, F_Straight_Position},
    {"vertex_position_3d", F_Checked_Position3d, F_Straight_Position3d},
    {"vertex_colour", F_Checked_Colour, F_Straight_Colour},
    {"vertex_argb", F_Checked_Argb, F_Straight_Argb},
    {"vertex_texcoord", F_Checked_Texcoord, F_Straight_Texcoord},
    {"vertex_normal", F_Checked_Normal, F_Straight_Normal},
    {"vertex_float1", F_Checked_Float1, F_Straight_Float1},
    {"vertex_float2", F_Checked_Float2, F_Straight_Float2},
    {"vertex_float3", F_Checked_Float3, F_Straight_Float3},
    {"vertex_float4", F_Checked_Float4, F_Straight_Float4},
    {"vertex_ubyte4", F_Checked_UByte4, F_Straight_UByte4},
    {"vertex_submit", F_Checked_Submit, F_Straight_Submit},
    {"vertex_freeze", F_Checked_Freeze, F_Straight_Freeze},
};

}  // namespace

VertexBuffer* VertexBuffer_Get(int32_t id) { return g_GfxGame.vertexBuffers.Get(id); }

int32_t VertexBuffer_Create(uint32_t size) {
  auto* b = new VertexBuffer;
  b->data.assign(size, 0);
  b->capacity = size;
  return g_GfxGame.vertexBuffers.Insert(b);
}

bool VertexBuffer_EnsureVertexSpace(VertexBuffer* b) {
  const uint32_t stride = b->building ? static_cast<uint32_t>(std::max(b->building->stride, 0)) : 0;
  return Grow(b, static_cast<uint64_t>(b->writePosition) + stride, stride);
}

uint8_t* VertexBuffer_FindElement(VertexBuffer* b, uint32_t usage, uint32_t type) {
  if (!b->building) return nullptr;
  if (b->writtenMask == 0 && !VertexBuffer_EnsureVertexSpace(b)) {
    Fatal("VERTEX BUILDER: out of memory");
    return nullptr;
  }
  bool matched = false;
  for (const VertexFormatElement& e : b->building->elements) {
    if (e.type != type || (usage && e.usage != usage)) continue;
    matched = true;
    if (b->writtenMask & e.bit) continue;
    b->writtenMask |= e.bit;
    return b->data.data() + b->writePosition + e.offset;
  }
  Fatal(matched ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
  return nullptr;
}

uint8_t* VertexBuffer_FindElementOfType(VertexBuffer* b, uint32_t type) { return VertexBuffer_FindElement(b, 0, type); }

bool VertexBuffer_Freeze(VertexBuffer* b) {
  if (!b || !b->finished || b->building) return false;
  b->frozen = true;
  // The vertices stay in memory until a device buffer can be had (no device
  // yet, or the format is gone); a buffer that has lost both draws nothing.
  // The device buffer holds vertex count x stride bytes, so only the whole
  // vertices are sent, however far the write position got.
  const uint64_t bytes = static_cast<uint64_t>(b->vertexCount) *
                         static_cast<uint32_t>(std::max(b->finished->stride, 0));
  if (!g_GfxProcess.device || b->device || bytes == 0 || bytes > b->data.size() ||
      !VertexFormat_Registered(b->finished))
    return true;
  auto* device = new CDeviceVertexBuffer;
  if (!device->Init(b->finished->id, static_cast<int32_t>(b->vertexCount), 0)) {
    delete device;
    return false;
  }
  device->Update(b->data.data(), static_cast<int32_t>(bytes));
  b->device = device;
  b->data.clear();
  b->data.shrink_to_fit();
  return true;
}

bool VertexBuffer_Submit(VertexBuffer* b, uint32_t primitiveType, intptr_t texture) {
  if (!b || !b->finished || !VertexFormat_Registered(b->finished)) return false;
  pg::Texture* t = TextureOf(texture);
  if (b->frozen) {
    if (!b->device) VertexBuffer_Freeze(b);
    if (b->device)
      GR_DrawVertexBuffer(primitiveType, static_cast<int32_t>(b->vertexCount), 0, b->finished->id, t, b->device);
    return true;
  }
  // Whole vertices only: the batch reserves vertex count x stride bytes, and
  // the write position can run past that (a copy from a binary buffer whose
  // size is no multiple of the stride, a vertex half written without checks).
  const uint64_t bytes = static_cast<uint64_t>(b->vertexCount) *
                         static_cast<uint32_t>(std::max(b->finished->stride, 0));
  if (bytes == 0) return true;
  if (bytes > b->data.size()) return false;  // never copy past the block
  void* to = AllocBatchVertices(primitiveType, t, b->finished->id, b->vertexCount);
  std::memcpy(to, b->data.data(), bytes);
  return true;
}

bool VertexBuffer_Delete(int32_t id) {
  VertexBuffer* b = VertexBuffer_Get(id);
  if (!b) return false;
  ReleaseDevice(b);
  SetFormat(b->building, nullptr);
  SetFormat(b->finished, nullptr);
  g_GfxGame.vertexBuffers.Destroy(id);
  return true;
}

void VertexBuffer_ReleaseAllDevice() {
  for (int32_t id = 0; id < g_GfxGame.vertexBuffers.Count(); ++id)
    if (VertexBuffer* b = g_GfxGame.vertexBuffers.Get(id)) ReleaseDevice(b);
}

void VertexBuffer_FreeAll() {
  for (int32_t id = 0; id < g_GfxGame.vertexBuffers.Count(); ++id) VertexBuffer_Delete(id);
  g_GfxGame.vertexBuffers.Reset();
}

bool VertexBuffer_DataView(int32_t index, DataVertexBufferInfo* info) { return DataView(index, info); }

void InitVertexFunctions() {
  // The routines check the count and the kinds they were given themselves and
  // answer with their own error texts, so the bridge passes them every call,
  // however short (the release-mode writers drop a short one quietly);
  // vertex_get_buffer_size reads its one argument as any built-in does.
  static const binder::BuiltinEntry kVertexGroup[] = {
      binder::RawChecked("vertex_create_buffer", F_VertexCreateBuffer, 0),
      binder::RawChecked("vertex_create_buffer_ext", F_VertexCreateBufferExt, 1),
      binder::RawChecked("vertex_delete_buffer", F_VertexDeleteBuffer, 1),
      binder::RawChecked("vertex_begin", F_VertexBegin, 2),
      binder::RawChecked("vertex_end", F_VertexEnd, 1),
      binder::RawChecked("vertex_position", F_Checked_Position, 3),
      binder::RawChecked("vertex_position_3d", F_Checked_Position3d, 4),
      binder::RawChecked("vertex_colour", F_Checked_Colour, 3),
      binder::RawChecked("vertex_argb", F_Checked_Argb, 2),
      binder::RawChecked("vertex_texcoord", F_Checked_Texcoord, 3),
      binder::RawChecked("vertex_normal", F_Checked_Normal, 4),
      binder::RawChecked("vertex_float1", F_Checked_Float1, 2),
      binder::RawChecked("vertex_float2", F_Checked_Float2, 3),
      binder::RawChecked("vertex_float3", F_Checked_Float3, 4),
      binder::RawChecked("vertex_float4", F_Checked_Float4, 5),
      binder::RawChecked("vertex_ubyte4", F_Checked_UByte4, 5),
      binder::RawChecked("vertex_submit", F_Checked_Submit, 3),
      binder::RawChecked("vertex_freeze", F_Checked_Freeze, 1),
      binder::RawChecked("vertex_get_number", F_VertexGetNumber, 1),
      binder::Bind<VertexGetBufferSize>("vertex_get_buffer_size"),
      binder::RawChecked("vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2),
      binder::RawChecked("vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4),
  };
  Builtin_Register(kVertexGroup);
  if (!g_GfxProcess.vertexWritersChecked) InitVertexWriterFunctions(false);
}

void InitVertexWriterFunctions(bool checks) {
  g_GfxProcess.vertexWritersChecked = checks;
  for (const WriterPair& w : kWriters) Function_Rebind(w.name, checks ? w.checked : w.straight);
}
