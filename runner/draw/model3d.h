// 3D models: lists of the 3D drawing commands kept for later, saved to and
// loaded from a text file, and drawn through recordings. The first draw with
// a texture argument replays the commands into a recording (three vertex
// lists: triangles, lines, points); later draws with that argument draw the
// recording from device vertex buffers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runner/draw/prim3d.h"

namespace platform::gfx {
class Device;
class VertexBuffer;
}  // namespace platform::gfx
struct TextureRecord;

enum ModelCommandKind : int32_t {
  MC_PRIMITIVE_BEGIN = 0,
  MC_PRIMITIVE_END,
  MC_VERTEX,
  MC_VERTEX_COLOUR,
  MC_VERTEX_TEXTURE,
  MC_VERTEX_TEXTURE_COLOUR,
  MC_VERTEX_NORMAL,
  MC_VERTEX_NORMAL_COLOUR,
  MC_VERTEX_NORMAL_TEXTURE,
  MC_VERTEX_NORMAL_TEXTURE_COLOUR,
  MC_BLOCK,
  MC_CYLINDER,
  MC_CONE,
  MC_ELLIPSOID,
  MC_WALL,
  MC_FLOOR,
  MC_KIND_COUNT,
};

// One command: its kind and ten values (1 to 10 in the file; 0 to 9 here).
// A value is a float or, where the kind says so, a 32-bit integer.
struct ModelCommand {
  int32_t kind = 0;
  std::array<uint32_t, 10> bits{};

  float F(int i) const;
  int32_t I(int i) const;
  void SetF(int i, float f);
  void SetI(int i, int32_t v);
  // Whether value i of a kind holds an integer (colours, closed, steps).
  static bool IsInteger(int32_t kind, int i);
};

struct RecordedList {
  std::vector<VertexNormalColourTex> vertices;
  std::vector<uint8_t> fromDraw;  // 1 where the vertex took the draw colour
  platform::gfx::VertexBuffer* buffer = nullptr;
  platform::gfx::Device* owner = nullptr;  // the device the buffer was made on
};

class GraphicsRecorder final : public PrimitiveSink {
 public:
  ~GraphicsRecorder() override;
  void AddPrimitive(int32_t type, const VertexNormalColourTex* v, const bool* fromDraw, int32_t n) override;
  // Every vertex that took the draw colour gets `colour`; the device buffers
  // are made again at the next draw.
  void Recolour(uint32_t colour);
  void ReleaseBuffers();

  uint32_t colour = 0;
  int32_t textureArg = -1;
  TextureRecord* texture = nullptr;
  RecordedList triangles, lines, points;

 private:
  static void Append(RecordedList& list, const VertexNormalColourTex& v, bool fromDraw);
};

struct Model3D {
  std::vector<ModelCommand> commands;
  std::vector<std::unique_ptr<GraphicsRecorder>> recordings;
};

int32_t Model_Create();
void Model_Destroy(int32_t id);
void Model_Clear(int32_t id);
// The model of an id in use, or null.
Model3D* Model_Get(int32_t id);
void Model_Add(int32_t id, const ModelCommand& command);
void Model_Draw(int32_t id, float x, float y, float z, int32_t texture);
void Model_FreeAll();

// The file text of a model ("100", the count, one line per command, CR LF).
std::string Model_ToText(const Model3D& model);
// Parses a whole model file. False (and a reason) for anything malformed;
// `out` is only written on success.
bool Model_FromText(const uint8_t* data, size_t size, std::vector<ModelCommand>* out, std::string* error);
// Saves into the save area; false when refused or the write fails.
bool Model_Save(int32_t id, std::string_view name);
// 1 read, 0 missing or malformed (the model is then unchanged); a line on the
// debug console says which.
int32_t Model_Load(int32_t id, std::string_view name);
