#include "runner/draw/model3d.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/device9.h"
#include "runner/core/console.h"
#include "runner/core/id_pool.h"
#include "runner/core/numeric.h"
#include "runner/draw/primitives.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/matrix.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/tpage.h"
#include "runner/gfx/view.h"
#include "runner/files/paths.h"
#include "runner/draw/draw_lifetime.h"

namespace pg = platform::gfx;

namespace {

constexpr uint32_t kModelFvf = pg::FVF_XYZ | pg::FVF_NORMAL | pg::FVF_DIFFUSE | pg::FVF_TEX1;

float BitsFloat(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}
uint32_t FloatBits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// The texture record a texture argument draws with, looked up at each draw
// so that a texture freed since the recording is never followed.
TextureRecord* RecordOf(int32_t textureArg) {
  int32_t id = -1;
  if (textureArg == -1 || !GR_TextureHandle_Resolve(textureArg, nullptr, &id)) return nullptr;
  return GR_Texture_GetRecord(id);
}

void Replay(const ModelCommand& c, int32_t tex) {
  auto f = [&](int i) { return c.F(i); };
  auto n = [&](int i) { return c.I(i); };
  switch (c.kind) {
    case MC_PRIMITIVE_BEGIN: GR_3D_PrimitiveBegin(Num_RoundToInt32(f(0)), tex); break;
    case MC_PRIMITIVE_END: GR_3D_PrimitiveEnd(); break;
    case MC_VERTEX: GR_3D_Vertex(f(0), f(1), f(2)); break;
    case MC_VERTEX_COLOUR: GR_3D_VertexColour(f(0), f(1), f(2), n(3), f(4)); break;
    case MC_VERTEX_TEXTURE: GR_3D_VertexTexture(f(0), f(1), f(2), f(3), f(4)); break;
    case MC_VERTEX_TEXTURE_COLOUR: GR_3D_VertexTextureColour(f(0), f(1), f(2), f(3), f(4), n(5), f(6)); break;
    case MC_VERTEX_NORMAL: GR_3D_VertexNormal(f(0), f(1), f(2), f(3), f(4), f(5)); break;
    case MC_VERTEX_NORMAL_COLOUR: GR_3D_VertexNormalColour(f(0), f(1), f(2), f(3), f(4), f(5), n(6), f(7)); break;
    case MC_VERTEX_NORMAL_TEXTURE: GR_3D_VertexNormalTexture(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7)); break;
    case MC_VERTEX_NORMAL_TEXTURE_COLOUR:
      GR_3D_VertexNormalTextureColour(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), n(8), f(9));
      break;
    case MC_BLOCK: GR_3D_DrawBlock(f(0), f(1), f(2), f(3), f(4), f(5), tex, f(6), f(7)); break;
    case MC_CYLINDER: GR_3D_DrawCylinder(f(0), f(1), f(2), f(3), f(4), f(5), tex, f(6), f(7), n(8) != 0, n(9)); break;
    case MC_CONE: GR_3D_DrawCone(f(0), f(1), f(2), f(3), f(4), f(5), tex, f(6), f(7), n(8) != 0, n(9)); break;
    case MC_ELLIPSOID: GR_3D_DrawEllipsoid(f(0), f(1), f(2), f(3), f(4), f(5), tex, f(6), f(7), n(8)); break;
    case MC_WALL: GR_3D_DrawWall(f(0), f(1), f(2), f(3), f(4), f(5), tex, f(6), f(7)); break;
    case MC_FLOOR: GR_3D_DrawFloor(f(0), f(1), f(2), f(3), f(4), f(5), tex, f(6), f(7)); break;
    default: break;
  }
}

// Makes the device buffer of a list on first use; false when there is
// nothing to draw or the buffer cannot be had (the list is then skipped).
bool EnsureBuffer(RecordedList& list) {
  if (list.vertices.empty()) return false;
  if (list.buffer && list.owner == g_GfxProcess.device) return true;
  // A buffer of a device since replaced is made again on this one.
  delete list.buffer;
  list.buffer = nullptr;
  list.vertices.shrink_to_fit();
  const uint32_t bytes = static_cast<uint32_t>(list.vertices.size() * sizeof(VertexNormalColourTex));
  pg::VertexBuffer* vb = nullptr;
  if (!pg::Succeeded(g_GfxProcess.device->CreateVertexBuffer(bytes, pg::USAGE_WRITEONLY, kModelFvf,
                                                             g_GfxProcess.resourcePool, &vb)) ||
      !vb)
    return false;
  void* dst = nullptr;
  if (!pg::Succeeded(vb->Lock(0, bytes, &dst, 0)) || !dst) {
    delete vb;
    return false;
  }
  std::memcpy(dst, list.vertices.data(), bytes);
  vb->Unlock();
  list.buffer = vb;
  list.owner = g_GfxProcess.device;
  return true;
}

void DrawList(RecordedList& list, uint32_t type, uint32_t perPrimitive) {
  if (!EnsureBuffer(list)) return;
  const uint32_t primitives = static_cast<uint32_t>(list.vertices.size()) / perPrimitive;
  if (primitives == 0) return;
  g_GfxProcess.device->SetStreamSource(0, list.buffer, 0, sizeof(VertexNormalColourTex));
  g_GfxProcess.device->SetFVF(kModelFvf);
  // Not counted among the batch's draw calls: the counter is the batch's.
  g_GfxProcess.device->DrawPrimitive(type, 0, primitives);
}

void DrawRecordedModel(GraphicsRecorder& rec, float x, float y, float z) {
  GraphicsFlush();
  float world[16], moved[16], t[16];
  GR_3D_GetMatrix(kMatrixWorld, world);
  GR_Matrix_Identity(t);
  t[12] = x;
  t[13] = y;
  t[14] = z;
  GR_Matrix_Multiply(moved, t, world);
  GR_3D_SetMatrix(kMatrixWorld, moved);
  GR_D3D_MarkViewBoundsDirty();
  const bool repeat = GR_Texture_GetRepeat();
  GR_Texture_SetRepeat(true);
  GR_TextureRecord_SetStage(g_GfxProcess.baseTextureStage, RecordOf(rec.textureArg));
  // The lists below are drawn straight to the device, not through the batch,
  // so the repeat just switched on is committed here or they would draw with
  // the addressing committed before.
  g_GfxProcess.renderStates.Flush();
  if (g_GfxProcess.device) {
    DrawList(rec.triangles, pg::PT_TRIANGLELIST, 3);
    DrawList(rec.lines, pg::PT_LINELIST, 2);
    DrawList(rec.points, pg::PT_POINTLIST, 1);
  }
  GR_Batch_Close();
  GR_Texture_SetRepeat(repeat);
  GR_3D_SetMatrix(kMatrixWorld, world);
  GR_D3D_MarkViewBoundsDirty();
}

// One line of a model file: the kind and ten numbers; whatever follows the
// tenth number is not read. A kind no command has is kept as it is (it
// draws nothing and is saved back unchanged).
bool ParseCommand(const std::string& line, ModelCommand* out) {
  const char* p = line.c_str();
  char* end = nullptr;
  errno = 0;
  const long kind = std::strtol(p, &end, 10);
  if (end == p || errno == ERANGE || kind < INT32_MIN || kind > INT32_MAX) return false;
  p = end;
  ModelCommand c;
  c.kind = static_cast<int32_t>(kind);
  for (int i = 0; i < 10; ++i) {
    // A real value is read straight as a float. An integer one (a colour,
    // closed, steps) is read in double precision before it is truncated, so
    // that a colour above 2^24 comes back as written.
    if (ModelCommand::IsInteger(c.kind, i)) {
      const double v = std::strtod(p, &end);
      if (end == p) return false;
      c.SetI(i, Num_TruncToInt32(v));
    } else {
      const float v = std::strtof(p, &end);
      if (end == p) return false;
      c.SetF(i, v);
    }
    p = end;
  }
  *out = c;
  return true;
}

}  // namespace

float ModelCommand::F(int i) const { return BitsFloat(bits[i]); }
int32_t ModelCommand::I(int i) const { return static_cast<int32_t>(bits[i]); }
void ModelCommand::SetF(int i, float f) { bits[i] = FloatBits(f); }
void ModelCommand::SetI(int i, int32_t v) { bits[i] = static_cast<uint32_t>(v); }

bool ModelCommand::IsInteger(int32_t kind, int i) {
  switch (kind) {
    case MC_VERTEX_COLOUR: return i == 3;
    case MC_VERTEX_TEXTURE_COLOUR: return i == 5;
    case MC_VERTEX_NORMAL_COLOUR: return i == 6;
    case MC_VERTEX_NORMAL_TEXTURE_COLOUR: return i == 8;
    case MC_CYLINDER:
    case MC_CONE: return i == 8 || i == 9;
    case MC_ELLIPSOID: return i == 8;
    default: return false;
  }
}

// ---- recordings ----

GraphicsRecorder::~GraphicsRecorder() { ReleaseBuffers(); }

void GraphicsRecorder::ReleaseBuffers() {
  for (RecordedList* l : {&triangles, &lines, &points}) {
    delete l->buffer;
    l->buffer = nullptr;
  }
}

void GraphicsRecorder::Append(RecordedList& list, const VertexNormalColourTex& v, bool fromDraw) {
  list.vertices.push_back(v);
  list.fromDraw.push_back(fromDraw ? 1 : 0);
}

void GraphicsRecorder::AddPrimitive(int32_t type, const VertexNormalColourTex* v, const bool* d, int32_t n) {
  auto add = [&](RecordedList& list, int32_t i) { Append(list, v[i], d[i]); };
  switch (type) {
    case 1:
      for (int32_t i = 0; i < n; ++i) add(points, i);
      break;
    case 2:
      for (int32_t i = 0; i + 1 < n; i += 2) add(lines, i), add(lines, i + 1);
      break;
    case 3:
      for (int32_t i = 0; i + 1 < n; ++i) add(lines, i), add(lines, i + 1);
      break;
    case 4:
      for (int32_t i = 0; i + 2 < n; i += 3) add(triangles, i), add(triangles, i + 1), add(triangles, i + 2);
      break;
    case 5:
      for (int32_t i = 0; i + 2 < n; ++i) {
        if (i % 2 == 0) add(triangles, i), add(triangles, i + 1), add(triangles, i + 2);
        else add(triangles, i + 2), add(triangles, i + 1), add(triangles, i);
      }
      break;
    case 6:
      for (int32_t i = 1; i + 1 < n; ++i) add(triangles, 0), add(triangles, i), add(triangles, i + 1);
      break;
    default: break;
  }
}

// The vertices to recolour are those marked as having taken the draw
// colour, not those whose colour equals the recording's: a given colour
// only has the red channel's low bit set, so a given black and a draw colour
// of red 1 are the same word, and the given one must keep its colour.
void GraphicsRecorder::Recolour(uint32_t newColour) {
  bool changed = false;
  for (RecordedList* l : {&triangles, &lines, &points}) {
    for (size_t i = 0; i < l->vertices.size(); ++i) {
      if (l->fromDraw[i] && l->vertices[i].colour != newColour) {
        l->vertices[i].colour = newColour;
        changed = true;
      }
    }
  }
  // A recording without draw-colour vertices keeps its device buffers.
  if (changed) ReleaseBuffers();
  colour = newColour;
}

// ---- the model table ----

int32_t Model_Create() { return g_DrawGame.models.Insert(new Model3D); }

Model3D* Model_Get(int32_t id) { return g_DrawGame.models.Get(id); }

void Model_Destroy(int32_t id) { g_DrawGame.models.Destroy(id); }

void Model_Clear(int32_t id) {
  if (Model3D* m = Model_Get(id)) {
    m->commands.clear();
    m->recordings.clear();
  }
}

void Model_FreeAll() { g_DrawGame.models.Reset(); }

void Model_Add(int32_t id, const ModelCommand& command) {
  if (Model3D* m = Model_Get(id)) m->commands.push_back(command);
}

void Model_Draw(int32_t id, float x, float y, float z, int32_t texture) {
  Model3D* m = Model_Get(id);
  if (!m) return;
  const uint32_t drawColour = Draw_CurrentARGB() & ~1u;
  GraphicsRecorder* rec = nullptr;
  for (auto& r : m->recordings)
    if (r->textureArg == texture) rec = r.get();
  if (rec) {
    if (rec->colour != drawColour) rec->Recolour(drawColour);
  } else {
    auto made = std::make_unique<GraphicsRecorder>();
    rec = made.get();
    rec->colour = drawColour;
    rec->textureArg = texture;
    m->recordings.push_back(std::move(made));
    GR_3D_TakeDrawColourUsed();
    GR_3D_SetRecorder(rec);
    for (const ModelCommand& c : m->commands) Replay(c, texture);
    GR_3D_SetRecorder(nullptr);
    if (!GR_3D_TakeDrawColourUsed()) rec->colour = 0;
  }
  DrawRecordedModel(*rec, x, y, z);
}

// ---- files ----

std::string Model_ToText(const Model3D& model) {
  std::string text = "100\r\n" + std::to_string(model.commands.size()) + "\r\n";
  char field[64];
  for (const ModelCommand& c : model.commands) {
    text += std::to_string(c.kind);
    for (int i = 0; i < 10; ++i) {
      const double v = ModelCommand::IsInteger(c.kind, i) ? static_cast<double>(c.I(i)) : static_cast<double>(c.F(i));
      std::snprintf(field, sizeof field, " %10.4f", v);
      text += field;
    }
    text += "\r\n";
  }
  return text;
}

bool Model_FromText(const uint8_t* data, size_t size, std::vector<ModelCommand>* out, std::string* error) {
  // Lines end at any run of CR, LF and NUL; empty lines do not count.
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < size) {
    size_t j = i;
    while (j < size && data[j] != '\r' && data[j] != '\n' && data[j] != '\0') ++j;
    if (j > i) lines.emplace_back(reinterpret_cast<const char*>(data + i), j - i);
    i = j + 1;
  }
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (lines.empty() || lines[0] != "100") return fail("not a model file (no version 100)");
  if (lines.size() < 2) return fail("no command count");
  // The count is the number the line starts with: a line without one, or a
  // count below 1, reads no commands.
  const long count = std::max(std::strtol(lines[1].c_str(), nullptr, 10), 0L);
  if (static_cast<size_t>(count) > lines.size() - 2) return fail("fewer command lines than the count");
  std::vector<ModelCommand> commands(static_cast<size_t>(count));
  for (long k = 0; k < count; ++k)
    if (!ParseCommand(lines[2 + k], &commands[k])) return fail("malformed command line");
  *out = std::move(commands);
  return true;
}

bool Model_Save(int32_t id, std::string_view name) {
  const Model3D* m = Model_Get(id);
  if (!m) return false;
  // The save area's path with its folders made, then the file replaced; a
  // write that fails says nothing (d3d_model_save answers -1 either way).
  const std::string path = LoadSave_SavePath(name);
  if (path.empty()) return false;
  File_CreateDirectoryFor(path);
  const std::string text = Model_ToText(*m);
  return WriteFileAtomic(path, text.data(), text.size());
}

int32_t Model_Load(int32_t id, std::string_view name) {
  std::vector<uint8_t> bytes;
  bool found = false;
  if (LoadSave_SaveFileExists(name)) found = LoadSave_ReadSaveFile(name, bytes);
  else if (LoadSave_BundleFileExists(name)) found = LoadSave_ReadBundleFile(name, bytes);
  const std::string shown(name);
  if (!found) {
    if (g_Console.debug) g_Console.debug->Output("d3d_model_load - unable to find file %s\n", shown.c_str());
    return 0;
  }
  Model3D* m = Model_Get(id);
  if (!m) return 0;
  std::vector<ModelCommand> commands;
  std::string error;
  // A file that cannot be read as a model is a failed load: the result says
  // so (0) and the model keeps what it held, rather than being emptied and
  // reported as loaded.
  if (!Model_FromText(bytes.data(), bytes.size(), &commands, &error)) {
    if (g_Console.debug) g_Console.debug->Output("d3d_model_load - %s: %s\n", shown.c_str(), error.c_str());
    return 0;
  }
  m->commands = std::move(commands);
  m->recordings.clear();
  return 1;
}
