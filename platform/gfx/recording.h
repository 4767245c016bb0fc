// The recording device: draws nothing, records every call, every state and
// every vertex, and counts what each frame asks of a device. Used by tests
// and by runs without a display. Clears do fill the target's pixels so that
// read-back of a cleared target gives the clear colour (a clear of the whole
// target is applied when the pixels are next read); draws leave pixels alone.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/device9.h"
#include "platform/gfx/shader_common.h"

namespace platform::gfx {

class RecordingDevice;

// A clear of a whole buffer kept as its colour until the pixels are read:
// clearing every frame costs nothing when nothing reads the pixels back.
struct PendingFill {
  bool pending = false;
  uint32_t colour = 0;  // ARGB
  // Writes the pending clear into the buffer (width x height, B, G, R, A).
  void Apply(uint8_t* pixels, uint32_t width, uint32_t height);
};

struct RecordingAdapter {
  DeviceCaps caps;
  AdapterIdentifier identifier;
  DisplayMode desktop;
  std::vector<DisplayMode> modes;
};

// What the recording interface reports and which calls it makes fail.
struct RecordingConfig {
  std::vector<RecordingAdapter> adapters;
  uint32_t maxSamples = 4;              // CheckDeviceMultiSampleType succeeds up to this
  int failCreateDevice = 0;             // the first N CreateDevice calls fail
  int failReset = 0;                    // the first N Reset calls fail
  std::deque<Result> cooperativeLevel;  // results of TestCooperativeLevel, then kOk
  std::deque<Result> createTexture;     // results of the next CreateTexture calls (a failure makes none)
  bool failDisplayMode = false;         // GetAdapterDisplayMode fails
  // Keep only the calls and draws of the last presented frame (and of the
  // frame being drawn), so a long run without a display stays flat in memory.
  bool keepOneFrame = false;
  // Keep no calls and no draws at all, only each frame's counts: for a run
  // without a display, where nothing reads the records. Reading the pixels
  // back still gives the clears.
  bool countOnly = false;
};

// One adapter like a plain desktop: HAL, 8192 textures, 4 targets, shader
// model 3, table fog, 1024x768 32-bit desktop with a few modes.
RecordingAdapter DefaultRecordingAdapter();

struct DrawRecord {
  uint32_t type = 0;
  uint32_t primitiveCount = 0;
  uint32_t vertexCount = 0;  // vertices in `vertices`
  uint32_t fvf = 0;
  uint32_t stride = 0;
  bool user = false;  // DrawPrimitiveUP or DrawIndexedPrimitiveUP
  // A plain draw keeps its vertices in the order the primitives take them.
  // An indexed draw keeps the vertices it may reach (from its lowest index
  // on) and its indices, counted from the first of those vertices.
  std::vector<uint8_t> vertices;
  bool indexed = false;
  std::vector<uint32_t> indices;
  std::array<Texture*, kMaxStages> textures{};
  std::array<uint32_t, kRenderStateCount> renderStates{};
  std::array<std::array<uint32_t, kSamplerStateCount>, kMaxStages> samplerStates{};
  std::array<std::array<uint32_t, kStageStateCount>, kMaxStages> stageStates{};
  std::array<std::array<float, 16>, 3> transforms{};  // world, view, projection
  Viewport viewport;
  Texture* target = nullptr;                 // null: back buffer
  VertexDeclaration* declaration = nullptr;  // set instead of an FVF
  Shader* shader = nullptr;                  // null: fixed function
};

// The vertices a draw's primitives take, in the order they take them (an
// indexed draw's vertices looked up through its indices).
std::vector<uint8_t> DrawnVertices(const DrawRecord& d);

// The last lock of a vertex buffer made by a recording device: its offset
// and flags. False for a buffer that was never locked.
bool LastVertexBufferLock(const VertexBuffer* buffer, uint32_t* offset, uint32_t* flags);

// What one frame asked of the device: draw calls, what they drew, the calls
// that change state (render, sampler and stage states, transforms, shaders,
// vertex formats, streams, viewports, targets), texture binds, clears, and
// the pixels filled: the clears' areas plus the screen area of every
// triangle drawn (overdraw counted each time, parts off the target included).
// Vertices are those sent: an indexed draw counts the vertices its indices
// may reach, and its indices apart. The counts are the same whether the
// device keeps its records or only counts.
struct RecordingFrameStats {
  uint64_t drawCalls = 0;
  uint64_t primitives = 0;
  uint64_t vertices = 0;
  uint64_t indices = 0;
  uint64_t stateChanges = 0;
  uint64_t textureChanges = 0;
  uint64_t clears = 0;
  double pixelsFilled = 0;
};

// A shader as the recording device keeps it: its constants are the uniforms
// the two texts declare. A text that is empty or holds "#error" fails to
// compile, which lets tests take the failure paths; one holding
// "#fail-silently" fails with no messages.
class RecordingShader final : public Shader {
 public:
  uint32_t ConstantCount() const override { return static_cast<uint32_t>(constants.size()); }
  const ShaderConstant* Constant(uint32_t index) const override {
    return index < constants.size() ? &constants[index] : nullptr;
  }
  std::string vertex, fragment;
  std::vector<std::string> attributes;
  std::vector<ShaderConstant> constants;
};

class RecordingInterface final : public Interface {
 public:
  // Tests own the interface they make (Release only marks it released);
  // with deleteOnRelease the interface ends itself on Release.
  explicit RecordingInterface(RecordingConfig config, bool deleteOnRelease = false);
  ~RecordingInterface() override;

  uint32_t GetAdapterCount() override;
  Result GetDeviceCaps(uint32_t adapter, uint32_t devType, DeviceCaps* out) override;
  Result GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* out) override;
  Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) override;
  bool EnumDisplaySettings(uint32_t adapter, uint32_t index, DisplayMode* out) override;
  Result CheckDeviceMultiSampleType(uint32_t adapter, uint32_t devType, uint32_t format, bool windowed,
                                    uint32_t samples) override;
  Result CreateDevice(uint32_t adapter, uint32_t devType, Window* window, uint32_t behaviour, PresentParams* params,
                      Device** out) override;
  void Release() override;

  RecordingConfig& Config() { return m_config; }
  // Every call made on this interface and its device, one line each.
  std::vector<std::string>& Log() { return m_log; }
  // The device made last (null before creation and after its release).
  RecordingDevice* LastDevice() { return m_device; }
  bool Released() const { return m_released; }

 private:
  friend class RecordingDevice;

  RecordingConfig m_config;
  std::vector<std::string> m_log;
  RecordingDevice* m_device = nullptr;
  bool m_released = false;
  bool m_deleteOnRelease = false;
};

class RecordingDevice final : public Device {
 public:
  RecordingDevice(RecordingInterface* owner, const PresentParams& params, uint32_t behaviour);
  ~RecordingDevice() override;

  Result TestCooperativeLevel() override;
  Result Reset(PresentParams* params) override;
  Result BeginScene() override;
  Result EndScene() override;
  Result Present() override;
  Result GetDeviceCaps(DeviceCaps* out) override;
  Result SetRenderState(uint32_t state, uint32_t value) override;
  Result SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) override;
  Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
  Result SetTransform(uint32_t kind, const float m[16]) override;
  Result SetLight(uint32_t index, const Light& light) override;
  Result LightEnable(uint32_t index, bool on) override;
  Result SetMaterial(const Material& material) override;
  Result SetViewport(const Viewport& vp) override;
  Result GetViewport(Viewport* out) override;
  Result Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) override;
  Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                       Texture** out) override;
  Result SetTexture(uint32_t stage, Texture* texture) override;
  Result SetRenderTarget(uint32_t index, Texture* target) override;
  Texture* GetRenderTarget(uint32_t index) override;
  Result ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out) override;
  Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool, VertexBuffer** out) override;
  Result SetFVF(uint32_t fvf) override;
  Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) override;
  Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
  Result DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* data, uint32_t stride) override;
  Result CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool, IndexBuffer** out) override;
  Result SetIndices(IndexBuffer* indices) override;
  Result DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                              uint32_t startIndex, uint32_t primitiveCount) override;
  Result DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t primitiveCount,
                                const void* indices, uint32_t indexFormat, const void* vertices,
                                uint32_t stride) override;
  Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) override;
  Result SetVertexDeclaration(VertexDeclaration* declaration) override;
  Result CreateShader(const char* vertex, const char* fragment, const char* const* attributes, uint32_t attributeCount,
                      Shader** out, ShaderMessages* messages) override;
  Result SetShader(Shader* shader) override;
  Result SetShaderConstantF(uint32_t stage, uint32_t reg, const float* data, uint32_t count) override;
  Result SetShaderConstantI(uint32_t stage, uint32_t reg, const int32_t* data, uint32_t count) override;
  Result SetShaderConstantB(uint32_t stage, uint32_t reg, const int32_t* data, uint32_t count) override;
  void Release() override;
  // Draws leave the pixels alone, so only their records can show them.
  bool DrawsSeen() const override { return Keeps(); }
  bool ShadesPixels() const override { return false; }

  const ShaderRegisterFile& Registers(uint32_t stage) const { return m_registers.Stage(stage); }
  Shader* CurrentShader() const { return m_shader; }
  VertexDeclaration* CurrentDeclaration() const { return m_declaration; }

  const PresentParams& Params() const { return m_params; }
  uint32_t Behaviour() const { return m_behaviour; }
  const std::vector<DrawRecord>& Draws() const { return m_draws; }
  void ClearDraws() {
    m_draws.clear();
    m_frameDraws = 0;
  }
  uint32_t RenderState(uint32_t state) const { return state < kRenderStateCount ? m_renderStates[state] : 0; }
  uint32_t SamplerState(uint32_t stage, uint32_t type) const;
  uint32_t StageState(uint32_t stage, uint32_t type) const;
  const std::array<float, 16>& Transform(uint32_t kind) const;
  const Light& LightAt(uint32_t index) const { return m_lights[index % kMaxLights]; }
  bool LightEnabled(uint32_t index) const { return m_lightOn[index % kMaxLights]; }
  const Material& CurrentMaterial() const { return m_material; }
  Texture* BoundTexture(uint32_t stage) const { return stage < kMaxStages ? m_textures[stage] : nullptr; }
  // Back-buffer pixels (B, G, R, A), top row first.
  const std::vector<uint8_t>& BackBuffer() const;
  // The counts of the frame being drawn, and of the last presented frame.
  const RecordingFrameStats& FrameStats() const { return m_frameStats; }
  const RecordingFrameStats& LastFrameStats() const { return m_lastFrameStats; }
  int PresentCount() const { return m_presents; }

 private:
  // Adds a line to the interface's log (formatted only when the log is kept).
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool Keeps() const { return !m_owner->m_config.countOnly; }
  void ResetStates();
  // A draw of `vertexCount` vertices from `data`, states not yet filled in.
  static DrawRecord NewRecord(uint32_t type, uint32_t primitiveCount, const uint8_t* data, uint32_t vertexCount,
                              uint32_t stride, bool user);
  void Record(uint32_t type, uint32_t primitiveCount, const uint8_t* data, uint32_t stride, bool user);
  // An indexed draw: `data` is the vertex of index `minIndex`, with
  // `numVertices` vertices from it; the indices are checked already.
  void RecordIndexed(uint32_t type, uint32_t primitiveCount, const uint8_t* data, uint32_t numVertices, uint32_t stride,
                     bool user, const void* indices, uint32_t indexFormat, uint32_t minIndex);
  // Counts a draw of `primitiveCount` primitives through `vertexCount` vertices.
  void CountDraw(uint32_t primitiveCount, uint32_t vertexCount);
  // Fills in the states of a draw, counts it and keeps it.
  void Finish(DrawRecord& d);
  // Adds the screen area of the triangles of a draw to the frame's pixels:
  // `data` holds `vertexCount` vertices, and the triangles' corners are the
  // vertices `pick(0)`, `pick(1)`, ... in turn.
  template <class Pick>
  void CountTriangleArea(uint32_t type, uint32_t primitiveCount, const uint8_t* data, uint32_t vertexCount,
                         uint32_t stride, Pick pick);

  RecordingInterface* m_owner;
  PresentParams m_params;
  uint32_t m_behaviour;
  std::array<uint32_t, kRenderStateCount> m_renderStates{};
  std::array<std::array<uint32_t, kSamplerStateCount>, kMaxStages> m_samplerStates{};
  std::array<std::array<uint32_t, kStageStateCount>, kMaxStages> m_stageStates{};
  std::array<std::array<float, 16>, 3> m_transforms{};
  std::array<Texture*, kMaxStages> m_textures{};
  std::array<Light, kMaxLights> m_lights{};
  std::array<bool, kMaxLights> m_lightOn{};
  Material m_material;
  std::array<Texture*, 4> m_targets{};
  Viewport m_viewport;
  uint32_t m_fvf = 0;
  VertexBuffer* m_stream = nullptr;
  IndexBuffer* m_indexBuffer = nullptr;
  uint32_t m_streamOffset = 0;
  uint32_t m_streamStride = 0;
  // The back buffer and a clear of all of it not yet written into it.
  mutable std::vector<uint8_t> m_backBuffer;
  mutable PendingFill m_backBufferFill;
  RecordingFrameStats m_frameStats, m_lastFrameStats;
  std::vector<DrawRecord> m_draws;
  bool m_inScene = false;
  int m_presents = 0;
  // Where the frame after the last Present starts in the draws and the log
  // (used when only one frame is kept).
  size_t m_frameDraws = 0;
  size_t m_frameLog = 0;
  VertexDeclaration* m_declaration = nullptr;
  Shader* m_shader = nullptr;
  ShaderRegisterFiles m_registers;
  // The screen positions of a draw's vertices (scratch of CountTriangleArea).
  struct ScreenVertex {
    double x, y;
    bool inFront;
  };
  std::vector<ScreenVertex> m_screen;
};

}  // namespace platform::gfx
