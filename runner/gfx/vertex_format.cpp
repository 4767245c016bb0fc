/*
 * Builds, numbers and releases the vertex formats that scripts describe and that vertex buffers
 * are laid out by. A begin call opens a format in g_GfxGame.buildingFormat, add calls append
 * elements to it, and the end call moves it into the table, makes its device declaration and
 * returns its id. Lifetime goes by reference count: deleting a format takes it out of the table at
 * once, but a vertex buffer that still holds it keeps the object alive. VertexFormat_Registered
 * tells such a leftover from a usable format.
 */
#include "runner/gfx/vertex_format.h"

#include <cstdint>
#include <string>

#include "runner/core/binder.h"
#include "runner/core/console.h"
#include "runner/core/id_pool.h"
#include "runner/core/function_table.h"
#include "runner/core/value.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"

namespace pg = platform::gfx;

namespace {

// Slot i holds the format with the id i | kUserVertexFormatBit. The formats
// are counted references: the table takes its slots back with Take and
// never deletes a format itself.

void Destroy(VertexFormat* f) {
  VertexFormat_ReleaseDeclaration(f);
  delete f;
}

void Report(const std::string& text) { Console_ReportError(text.c_str(), false); }

// The shared checks of the element built-ins; true when an element may be added.
bool CanAdd(const char* name, int argc) {
  const std::string prefix = std::string(name) + "(): ";
  if (argc != 0) return Report(prefix + "Illegal argument count"), false;
  if (!g_GfxGame.buildingFormat) return Report(prefix + "haven't started a new format."), false;
  // The bit doubles as the room check: it is 0 once AddBuilding has shifted it out of the top.
  if (g_GfxGame.nextFormatBit == 0) return Report(prefix + "Too many elements"), false;
  return true;
}

// Each element owns one bit of the mask. The vertex builder sets these bits as it writes and
// compares them with usageMask to see that a vertex is complete, so two elements must not share
// one.
void AddBuilding(uint32_t type, uint32_t usage) {
  VertexFormat_AddElement(g_GfxGame.buildingFormat, type, usage, g_GfxGame.nextFormatBit);
  g_GfxGame.nextFormatBit <<= 1;
}

// The result stays -1 even when the element is added; vertex_format_end is the call that returns
// an id.
template <uint32_t Type, uint32_t Usage>
void AddFixed(RValue* result, int argc, const char* name) {
  *result = MakeReal(-1);
  if (CanAdd(name, argc)) AddBuilding(Type, Usage);
}

BUILTIN_ROUTINE(F_VertexFormatBegin) {
  *result = MakeReal(-1);
  if (argc != 0) return Report("vertex_format_begin(): Illegal argument count");
  // A second begin would lose the pointer to the unfinished format, so it is refused and the first
  // one stays open.
  if (g_GfxGame.buildingFormat)
    return Report("vertex_format_begin(): Can't start a new format, still creating another one.");
  g_GfxGame.buildingFormat = new VertexFormat;
  g_GfxGame.nextFormatBit = 1;
}

BUILTIN_ROUTINE(F_VertexFormatDelete) {
  *result = MakeReal(-1);
  if (argc != 1) return Console_ReportError("vertex_format_delete(): Illegal argument count", true);
  if (args[0].Kind() != KIND_REAL) return Console_ReportError("vertex_format_delete(): Illegal argument type", true);
  const int64_t id = static_cast<int64_t>(args[0].real);
  // Checked before narrowing, so that a large number cannot wrap round to the id of some other
  // format.
  if (id < INT32_MIN || id > INT32_MAX) return;
  if (VertexFormat* f = VertexFormat_Get(static_cast<int32_t>(id))) VertexFormat_Free(f);
}

// Registers first, then creates the declaration. A declaration that cannot be made does not fail
// the call: the id is returned all the same.
BUILTIN_ROUTINE(F_VertexFormatEnd) {
  *result = MakeReal(-1);
  if (argc != 0) return Report("vertex_format_end(): Illegal argument count");
  if (!g_GfxGame.buildingFormat) return Report("vertex_format_end(): Can't end format, you haven't started one yet.");
  VertexFormat* f = VertexFormat_Register(g_GfxGame.buildingFormat);
  VertexFormat_CreateDeclaration(f);
  // The table has the format now; clearing the pointer keeps later add calls from changing a
  // registered layout and lets the next begin through.
  g_GfxGame.buildingFormat = nullptr;
  g_GfxGame.nextFormatBit = 0;
  *result = MakeReal(static_cast<double>(f->id));
}

BUILTIN_ROUTINE(F_VertexFormatAddPosition) {
  AddFixed<kVFloat2, kVUsagePosition>(result, argc, "vertex_format_add_position");
}
BUILTIN_ROUTINE(F_VertexFormatAddPosition3d) {
  AddFixed<kVFloat3, kVUsagePosition>(result, argc, "vertex_format_add_position_3d");
}
BUILTIN_ROUTINE(F_VertexFormatAddColour) {
  AddFixed<kVColour, kVUsageColour>(result, argc, "vertex_format_add_colour");
}
BUILTIN_ROUTINE(F_VertexFormatAddNormal) {
  AddFixed<kVFloat3, kVUsageNormal>(result, argc, "vertex_format_add_normal");
}
BUILTIN_ROUTINE(F_VertexFormatAddTexcoord) {
  AddFixed<kVFloat2, kVUsageTexcoord>(result, argc, "vertex_format_add_textcoord");
}

// Repeats the tests of CanAdd because it takes two arguments where the fixed ones take none.
BUILTIN_ROUTINE(F_VertexFormatAddCustom) {
  *result = MakeReal(-1);
  if (argc != 2) return Report("vertex_format_add_custom(): Illegal argument count");
  if (!Vertex_AllRealArguments(argc, args)) return Report("vertex_format_add_custom(): incorrect formats.");
  if (!g_GfxGame.buildingFormat) return Report("vertex_format_add_custom(): haven't started a new format.");
  if (g_GfxGame.nextFormatBit == 0) return Report("vertex_format_add_custom(): Too many elements");
  const int64_t type = static_cast<int64_t>(args[0].real), usage = static_cast<int64_t>(args[1].real);
  // Both ranges match the lookup tables in VertexFormat_DeclarationElements. The values were
  // truncated first, so 6.9 passes as type 6 while 0.9 becomes 0 and is refused.
  if (type < 1 || type > 6) return Report("vertex_format_add_custom(): illegal types");
  if (usage < 1 || usage > 14) return Report("vertex_format_add_custom(): illegal usage");
  AddBuilding(static_cast<uint32_t>(type), static_cast<uint32_t>(usage));
}

}  // namespace

// Integer and pointer kinds fail too, even when they hold a number. An empty list passes.
bool Vertex_AllRealArguments(int argc, const RValue* args) {
  for (int i = 0; i < argc; ++i)
    if (args[i].Kind() != KIND_REAL) return false;
  return true;
}

// Bytes one element takes in a vertex. An unknown type counts as 0 and so adds nothing to the
// stride.
uint32_t VertexFormat_TypeSize(uint32_t type) {
  switch (type) {
    case kVFloat1: return 4;
    case kVFloat2: return 8;
    case kVFloat3: return 12;
    case kVFloat4: return 16;
    case kVColour:
    case kVUByte4: return 4;
    default: return 0;
  }
}

namespace {
// The slot of an id with the user bit; -1 for any other id.
int32_t SlotOf(int32_t id) {
  return id < static_cast<int32_t>(kUserVertexFormatBit) ? -1 : id - static_cast<int32_t>(kUserVertexFormatBit);
}
}  // namespace

VertexFormat* VertexFormat_Get(int32_t id) { return g_GfxGame.vertexFormats.Get(SlotOf(id)); }

// The id is the slot with the user bit set, which SlotOf undoes: slot 3 becomes bit + 3 and comes
// back as 3.
VertexFormat* VertexFormat_Register(VertexFormat* format) {
  format->id = static_cast<uint32_t>(g_GfxGame.vertexFormats.Insert(format)) | kUserVertexFormatBit;
  return format;
}

// Elements are packed in the order added, without padding. A three-float position, a colour and a
// two-float texcoord land at offsets 0, 12 and 16, and the stride ends at 24.
void VertexFormat_AddElement(VertexFormat* format, uint32_t type, uint32_t usage, uint32_t bit) {
  uint32_t offset = 0;
  for (const VertexFormatElement& e : format->elements) offset += VertexFormat_TypeSize(e.type);
  format->elements.push_back({offset, type, usage, bit});
  format->usageMask |= bit;
  format->stride = static_cast<int32_t>(offset + VertexFormat_TypeSize(type));
}

std::vector<pg::VertexElement> VertexFormat_DeclarationElements(const VertexFormat* format) {
  static const uint8_t kTypes[7] = {pg::DECLTYPE_UNUSED, pg::DECLTYPE_FLOAT1, pg::DECLTYPE_FLOAT2,
                                    pg::DECLTYPE_FLOAT3, pg::DECLTYPE_FLOAT4, pg::DECLTYPE_D3DCOLOR,
                                    pg::DECLTYPE_UBYTE4};
  static const uint8_t kUsages[15] = {0,
                                      pg::DECLUSAGE_POSITION,
                                      pg::DECLUSAGE_COLOR,
                                      pg::DECLUSAGE_NORMAL,
                                      pg::DECLUSAGE_TEXCOORD,
                                      pg::DECLUSAGE_BLENDWEIGHT,
                                      pg::DECLUSAGE_BLENDWEIGHT,
                                      pg::DECLUSAGE_TANGENT,
                                      pg::DECLUSAGE_TANGENT,
                                      pg::DECLUSAGE_BINORMAL,
                                      pg::DECLUSAGE_TESSFACTOR,
                                      pg::DECLUSAGE_POSITIONT,
                                      pg::DECLUSAGE_FOG,
                                      pg::DECLUSAGE_DEPTH,
                                      pg::DECLUSAGE_SAMPLE};
  // Counts the elements of each script usage, so that repeats stay distinct: two texcoords get the
  // usage indices 0 and 1.
  uint8_t counters[15] = {};
  std::vector<pg::VertexElement> out;
  for (const VertexFormatElement& e : format->elements) {
    const uint32_t usage = e.usage <= 14 ? e.usage : 0;
    pg::VertexElement d;
    d.stream = 0;
    d.offset = static_cast<uint16_t>(e.offset);
    d.type = e.type <= 6 ? kTypes[e.type] : static_cast<uint8_t>(pg::DECLTYPE_UNUSED);
    d.method = 0;
    d.usage = kUsages[usage];
    d.usageIndex = counters[usage]++;
    out.push_back(d);
  }
  // The device is handed a bare pointer with no count, so this end marker is what stops it
  // reading.
  out.push_back(pg::kDeclEnd);
  return out;
}

// Without a device the declaration is left as it was; on failure it becomes null. The old pointer
// is overwritten, not deleted, so release an existing declaration before calling this.
void VertexFormat_CreateDeclaration(VertexFormat* format) {
  if (!g_GfxProcess.device) return;
  const std::vector<pg::VertexElement> elements = VertexFormat_DeclarationElements(format);
  pg::VertexDeclaration* d = nullptr;
  format->declaration = pg::Succeeded(g_GfxProcess.device->CreateVertexDeclaration(elements.data(), &d)) ? d : nullptr;
}

void VertexFormat_ReleaseDeclaration(VertexFormat* format) {
  delete format->declaration;
  format->declaration = nullptr;
}

// Compares the pointer as well as the id, because a deleted format keeps its old id and the slot
// may since hold another format.
bool VertexFormat_Registered(const VertexFormat* format) {
  return format && VertexFormat_Get(static_cast<int32_t>(format->id)) == format;
}

// The release comes last because it may delete the format, whose id and declaration are needed
// before that. If a vertex buffer still holds a reference, the object lives on without a
// declaration and VertexBuffer_Submit refuses it.
void VertexFormat_Free(VertexFormat* format) {
  if (VertexFormat_Registered(format)) g_GfxGame.vertexFormats.Take(SlotOf(static_cast<int32_t>(format->id)));
  VertexFormat_ReleaseDeclaration(format);
  VertexFormat_Release(format);
}

void VertexFormat_AddRef(VertexFormat* format) {
  if (format) ++format->references;
}

// Null is accepted, which lets the vertex buffers clear or fill an empty format slot through the
// same helper.
void VertexFormat_Release(VertexFormat* format) {
  if (format && --format->references <= 0) Destroy(format);
}

// Works in two passes, so that the table is already empty when the first format may be deleted.
// Formats still held by buffers survive, without their declarations.
void VertexFormat_FreeAll() {
  std::vector<VertexFormat*> table;
  for (int32_t slot = 0; slot < g_GfxGame.vertexFormats.Count(); ++slot)
    if (VertexFormat* f = g_GfxGame.vertexFormats.Take(slot)) table.push_back(f);
  g_GfxGame.vertexFormats.Reset();
  for (VertexFormat* f : table) {
    VertexFormat_ReleaseDeclaration(f);
    VertexFormat_Release(f);
  }
}

void VertexFormat_Reset() {
  VertexFormat_FreeAll();
  // The unfinished format is in no table, so FreeAll cannot reach it. No buffer can hold it
  // either, since lookups go through the table, so it is destroyed without regard to its count.
  if (g_GfxGame.buildingFormat) Destroy(g_GfxGame.buildingFormat);
  g_GfxGame.buildingFormat = nullptr;
  g_GfxGame.nextFormatBit = 0;
}

int32_t VertexFormat_TableLength() { return g_GfxGame.vertexFormats.Count(); }

// An unknown id gives 0, the same as a format without elements.
uint32_t VertexFormat_Stride(uint32_t id) {
  const VertexFormat* f = VertexFormat_Get(static_cast<int32_t>(id));
  return f ? static_cast<uint32_t>(f->stride) : 0;
}

// An unknown id, or a format without a declaration, sets a null declaration instead of leaving the
// previous one bound.
void VertexFormat_Apply(uint32_t id) {
  const VertexFormat* f = VertexFormat_Get(static_cast<int32_t>(id));
  if (g_GfxProcess.device) g_GfxProcess.device->SetVertexDeclaration(f ? f->declaration : nullptr);
}

void InitVertexFormatFunctions() {
  // The routines check the count and the kinds they were given themselves and
  // answer with their own error texts, so each takes the raw block.
  static const binder::BuiltinEntry kVertexFormatGroup[] = {
      binder::Raw("vertex_format_begin", F_VertexFormatBegin, 0),
      binder::Raw("vertex_format_delete", F_VertexFormatDelete, 1),
      binder::Raw("vertex_format_end", F_VertexFormatEnd, 0),
      binder::Raw("vertex_format_add_position", F_VertexFormatAddPosition, 0),
      binder::Raw("vertex_format_add_position_3d", F_VertexFormatAddPosition3d, 0),
      binder::Raw("vertex_format_add_colour", F_VertexFormatAddColour, 0),
      binder::Raw("vertex_format_add_normal", F_VertexFormatAddNormal, 0),
      binder::Raw("vertex_format_add_textcoord", F_VertexFormatAddTexcoord, 0),
      binder::Raw("vertex_format_add_custom", F_VertexFormatAddCustom, 2),
  };
  Builtin_Register(kVertexFormatGroup);
}
