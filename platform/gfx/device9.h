// The graphics device the runner draws through: an interface object that
// enumerates adapters and creates devices, and the device itself with render,
// sampler and texture-stage state, transforms, viewport, clears, textures,
// render targets, vertex buffers, draws and read-back. Values (state numbers,
// blend factors, formats, result codes) use the classic fixed-function
// numbering the engine is written in. Three implementations live beside this
// header: OpenGL through a window, OpenGL on a surfaceless EGL context, and a
// recording device that draws nothing and records everything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::gfx {

using Result = int32_t;
inline constexpr Result kOk = 0;
inline constexpr Result kErrDeviceLost = static_cast<Result>(0x88760868u);
inline constexpr Result kErrDeviceNotReset = static_cast<Result>(0x88760869u);
inline constexpr Result kErrNotAvailable = static_cast<Result>(0x8876086Au);
inline constexpr Result kErrInvalidCall = static_cast<Result>(0x8876086Cu);
inline constexpr Result kErrOutOfVideoMemory = static_cast<Result>(0x8876017Cu);
inline constexpr Result kErrFail = static_cast<Result>(0x80004005u);
inline bool Succeeded(Result r) { return r >= 0; }

// Render states.
enum RenderState : uint32_t {
  RS_ZENABLE = 7,
  RS_FILLMODE = 8,
  RS_SHADEMODE = 9,
  RS_ZWRITEENABLE = 14,
  RS_ALPHATESTENABLE = 15,
  RS_LASTPIXEL = 16,
  RS_SRCBLEND = 19,
  RS_DESTBLEND = 20,
  RS_CULLMODE = 22,
  RS_ZFUNC = 23,
  RS_ALPHAREF = 24,
  RS_ALPHAFUNC = 25,
  RS_DITHERENABLE = 26,
  RS_ALPHABLENDENABLE = 27,
  RS_FOGENABLE = 28,
  RS_FOGCOLOR = 34,
  RS_FOGTABLEMODE = 35,
  RS_FOGSTART = 36,
  RS_FOGEND = 37,
  RS_FOGDENSITY = 38,
  RS_RANGEFOGENABLE = 48,
  RS_STENCILENABLE = 52,
  RS_STENCILFAIL = 53,
  RS_STENCILZFAIL = 54,
  RS_STENCILPASS = 55,
  RS_STENCILFUNC = 56,
  RS_STENCILREF = 57,
  RS_STENCILMASK = 58,
  RS_STENCILWRITEMASK = 59,
  RS_LIGHTING = 137,
  RS_AMBIENT = 139,
  RS_FOGVERTEXMODE = 140,
  RS_COLORWRITEENABLE = 168,
  RS_BLENDFACTOR = 193,
};
inline constexpr uint32_t kRenderStateCount = 256;

enum Blend : uint32_t {
  BLEND_ZERO = 1,
  BLEND_ONE,
  BLEND_SRCCOLOR,
  BLEND_INVSRCCOLOR,
  BLEND_SRCALPHA,
  BLEND_INVSRCALPHA,
  BLEND_DESTALPHA,
  BLEND_INVDESTALPHA,
  BLEND_DESTCOLOR,
  BLEND_INVDESTCOLOR,
  BLEND_SRCALPHASAT,
  BLEND_BOTHSRCALPHA,
  BLEND_BOTHINVSRCALPHA,
  BLEND_BLENDFACTOR,
  BLEND_INVBLENDFACTOR,
  BLEND_SRCCOLOR2,
  BLEND_INVSRCCOLOR2,
};
enum Cmp : uint32_t {
  CMP_NEVER = 1,
  CMP_LESS,
  CMP_EQUAL,
  CMP_LESSEQUAL,
  CMP_GREATER,
  CMP_NOTEQUAL,
  CMP_GREATEREQUAL,
  CMP_ALWAYS
};
enum Cull : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum Fill : uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum Shade : uint32_t { SHADE_FLAT = 1, SHADE_GOURAUD = 2 };
enum FogMode : uint32_t { FOG_NONE = 0, FOG_EXP = 1, FOG_EXP2 = 2, FOG_LINEAR = 3 };
enum StencilOp : uint32_t {
  STENCILOP_KEEP = 1,
  STENCILOP_ZERO,
  STENCILOP_REPLACE,
  STENCILOP_INCRSAT,
  STENCILOP_DECRSAT,
  STENCILOP_INVERT,
  STENCILOP_INCR,
  STENCILOP_DECR,
};

// Sampler states and their values.
enum SamplerState : uint32_t { SAMP_ADDRESSU = 1, SAMP_ADDRESSV = 2, SAMP_MAGFILTER = 5, SAMP_MINFILTER = 6 };
inline constexpr uint32_t kSamplerStateCount = 14;
enum TexAddress : uint32_t { TADDRESS_WRAP = 1, TADDRESS_MIRROR = 2, TADDRESS_CLAMP = 3 };
enum TexFilter : uint32_t { TEXF_NONE = 0, TEXF_POINT = 1, TEXF_LINEAR = 2 };
inline constexpr uint32_t kMaxStages = 8;

// Texture-stage states (only what the engine uses).
enum StageState : uint32_t {
  TSS_COLOROP = 1,
  TSS_COLORARG1 = 2,
  TSS_COLORARG2 = 3,
  TSS_ALPHAOP = 4,
  TSS_ALPHAARG1 = 5,
  TSS_ALPHAARG2 = 6
};
inline constexpr uint32_t kStageStateCount = 33;
enum StageOp : uint32_t { TOP_DISABLE = 1, TOP_SELECTARG1 = 2, TOP_SELECTARG2 = 3, TOP_MODULATE = 4 };
enum StageArg : uint32_t { TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2 };

enum TransformKind : uint32_t { TS_VIEW = 2, TS_PROJECTION = 3, TS_WORLD = 256 };
enum ClearFlags : uint32_t { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4 };
enum PrimitiveType : uint32_t {
  PT_POINTLIST = 1,
  PT_LINELIST = 2,
  PT_LINESTRIP = 3,
  PT_TRIANGLELIST = 4,
  PT_TRIANGLESTRIP = 5,
  PT_TRIANGLEFAN = 6,
};
enum Format : uint32_t {
  FMT_A8R8G8B8 = 21,
  FMT_X8R8G8B8 = 22,
  FMT_A4R4G4B4 = 26,
  FMT_D24S8 = 75,
  FMT_D16 = 80,
  FMT_INDEX16 = 101,
  FMT_INDEX32 = 102,
  FMT_DXT5 = 0x35545844,  // block-compressed, interpolated alpha
};

// Flexible vertex format bits.
enum Fvf : uint32_t { FVF_XYZ = 0x2, FVF_XYZRHW = 0x4, FVF_NORMAL = 0x10, FVF_DIFFUSE = 0x40, FVF_TEX1 = 0x100 };
// Bytes per vertex of a flexible vertex format.
uint32_t FvfVertexSize(uint32_t fvf);

enum Usage : uint32_t { USAGE_RENDERTARGET = 0x1, USAGE_WRITEONLY = 0x8, USAGE_DYNAMIC = 0x200 };
enum Pool : uint32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2 };
enum LockFlags : uint32_t { LOCK_READONLY = 0x10, LOCK_NOOVERWRITE = 0x1000, LOCK_DISCARD = 0x2000 };

enum Behaviour : uint32_t {
  CREATE_FPU_PRESERVE = 0x2,
  CREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
  CREATE_HARDWARE_VERTEXPROCESSING = 0x40
};
enum SwapEffect : uint32_t { SWAPEFFECT_DISCARD = 1, SWAPEFFECT_COPY = 3, SWAPEFFECT_FLIPEX = 5 };
inline constexpr uint32_t kPresentIntervalDefault = 0;
inline constexpr uint32_t kPresentIntervalOne = 1;
inline constexpr uint32_t kPresentIntervalImmediate = 0x80000000u;
inline constexpr uint32_t kDevTypeHal = 1;

// Raster capability bits.
inline constexpr uint32_t kRasterCapsFogVertex = 0x80;
inline constexpr uint32_t kRasterCapsFogTable = 0x100;

// The window the device presents into; owned by the window module.
struct Window;

struct PresentParams {
  uint32_t backBufferWidth = 0;
  uint32_t backBufferHeight = 0;
  uint32_t backBufferFormat = 0;
  uint32_t backBufferCount = 0;
  uint32_t multiSampleType = 0;
  uint32_t multiSampleQuality = 0;
  uint32_t swapEffect = 0;
  Window* deviceWindow = nullptr;
  uint32_t windowed = 0;
  uint32_t enableAutoDepthStencil = 0;
  uint32_t autoDepthStencilFormat = 0;
  uint32_t flags = 0;
  uint32_t fullScreenRefreshRate = 0;
  uint32_t presentationInterval = 0;
};

struct DeviceCaps {
  uint32_t deviceType = 0;
  uint32_t adapterOrdinal = 0;
  uint32_t rasterCaps = 0;
  uint32_t maxTextureWidth = 0;
  uint32_t maxTextureHeight = 0;
  uint32_t numSimultaneousRTs = 0;
  uint32_t vertexShaderVersion = 0;
  uint32_t pixelShaderVersion = 0;
  uint32_t masterAdapterOrdinal = 0;
  uint32_t adapterOrdinalInGroup = 0;
  uint32_t numberOfAdaptersInGroup = 0;
};

struct AdapterIdentifier {
  char driver[512] = {};
  char description[512] = {};
  char deviceName[32] = {};
};

// A display mode as the display reports it.
struct DisplayMode {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t bitsPerPixel = 0;
  uint32_t refreshRate = 0;
  uint32_t format = FMT_X8R8G8B8;
};

struct Viewport {
  int32_t x = 0, y = 0, width = 0, height = 0;
  float minZ = 0.0f, maxZ = 1.0f;
};

struct LockedRect {
  int32_t pitch = 0;
  void* bits = nullptr;
};

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Fixed-function lighting: eight lights given in world space, one material,
// the ambient render state. Lit vertex colour = emissive + material ambient x
// RS_AMBIENT + sum over enabled lights of attenuation x vertex diffuse x light
// diffuse x max(N.L, 0); alpha is the vertex's. Specular and spot lights are
// not used by the engine.
enum LightType : uint32_t { LIGHT_POINT = 1, LIGHT_SPOT = 2, LIGHT_DIRECTIONAL = 3 };
inline constexpr uint32_t kMaxLights = 8;
struct ColourValue {
  float r = 0, g = 0, b = 0, a = 0;
};
// The default is what a light enabled before it was ever set shines with:
// white, directional, along +z.
struct Light {
  uint32_t type = LIGHT_DIRECTIONAL;
  ColourValue diffuse{1, 1, 1, 0}, specular, ambient;
  float position[3] = {0, 0, 0};
  float direction[3] = {0, 0, 1};
  float range = 0, falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0, theta = 0, phi = 0;
};
struct Material {
  ColourValue diffuse{1, 1, 1, 1}, ambient{1, 1, 1, 1}, specular{1, 1, 1, 1}, emissive;
  float power = 1;
};

// A 2D texture. Usage USAGE_RENDERTARGET makes it a render target as well.
class Texture {
 public:
  virtual ~Texture() = default;
  virtual uint32_t Width() const = 0;
  virtual uint32_t Height() const = 0;
  virtual uint32_t Format() const = 0;
  virtual uint32_t Usage() const = 0;
  // Level 0 only. A null rect locks the whole texture. The pixels are the
  // texture's current contents (for a render target, what was drawn into
  // it); unlocking uploads the locked rectangle unless the lock was
  // LOCK_READONLY.
  virtual Result LockRect(LockedRect* out, const Rect* rect, uint32_t flags) = 0;
  virtual Result UnlockRect() = 0;
  // Takes over `pixels`, whole level-0 contents in tightly packed rows of
  // the texture's format, in place of a lock, a copy and an unlock. The
  // device calls `release` on the block once it no longer needs it (at once,
  // or when the texture goes), on failure too. Not for render targets or a
  // locked texture.
  virtual Result AdoptPixels(void* pixels, void (*release)(void*)) = 0;
};

class VertexBuffer {
 public:
  virtual ~VertexBuffer() = default;
  virtual uint32_t Length() const = 0;
  virtual uint32_t Usage() const = 0;
  virtual Result Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) = 0;
  virtual Result Unlock() = 0;
  // Ends the lock when only its first `bytes` were written: a device that
  // uploads on unlock uploads only those (the rest of the locked range then
  // holds what it held, or nothing defined after a discarding lock).
  virtual Result UnlockWritten(uint32_t bytes) {
    static_cast<void>(bytes);
    return Unlock();
  }
};

// Vertex indices, FMT_INDEX16 or FMT_INDEX32 each.
class IndexBuffer {
 public:
  virtual ~IndexBuffer() = default;
  virtual uint32_t Length() const = 0;  // bytes
  virtual uint32_t Format() const = 0;
  virtual Result Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) = 0;
  virtual Result Unlock() = 0;
};

// Vertex declarations: one element per attribute of a vertex in stream 0,
// closed by an element with stream 0xFF (DECL_END).
enum DeclType : uint8_t {
  DECLTYPE_FLOAT1 = 0,
  DECLTYPE_FLOAT2,
  DECLTYPE_FLOAT3,
  DECLTYPE_FLOAT4,
  DECLTYPE_D3DCOLOR,
  DECLTYPE_UBYTE4,
  DECLTYPE_UNUSED = 17,
};
enum DeclUsage : uint8_t {
  DECLUSAGE_POSITION = 0,
  DECLUSAGE_BLENDWEIGHT = 1,
  DECLUSAGE_NORMAL = 3,
  DECLUSAGE_TEXCOORD = 5,
  DECLUSAGE_TANGENT = 6,
  DECLUSAGE_BINORMAL = 7,
  DECLUSAGE_TESSFACTOR = 8,
  DECLUSAGE_POSITIONT = 9,
  DECLUSAGE_COLOR = 10,
  DECLUSAGE_FOG = 11,
  DECLUSAGE_DEPTH = 12,
  DECLUSAGE_SAMPLE = 13,
};
struct VertexElement {
  uint16_t stream = 0;
  uint16_t offset = 0;
  uint8_t type = DECLTYPE_UNUSED;
  uint8_t method = 0;
  uint8_t usage = 0;
  uint8_t usageIndex = 0;
};
inline constexpr VertexElement kDeclEnd{0xFF, 0, DECLTYPE_UNUSED, 0, 0, 0};

class VertexDeclaration {
 public:
  virtual ~VertexDeclaration() = default;
};

// The attribute location of a vertex element (usage, usage index) in every
// program the device runs, the fixed-function one included; -1 for none.
// Shader attributes are bound to these locations by their names: a name
// names a usage ("position", "colour"/"color", "normal", "texcoord",
// "blendweight", "tangent", "binormal", "fog", "depth", "sample",
// "tessfactor", "positiont"), with an optional prefix "in_", "a_" or
// "attr_" and an optional trailing usage index digit ("texcoord1").
int VertexAttributeLocation(uint32_t usage, uint32_t usageIndex);
int VertexAttributeLocationOfName(const char* name);

// Shaders: a vertex and a fragment program compiled and linked together.
// Their uniforms are listed as constants with registers, as a register-based
// device numbers them; writes go to a register file per stage that the
// device keeps (it outlives shader changes) and reach the uniforms at draw
// time. A register holds four components; a matrix takes one register per
// row, an array one register (or one per row) per element. Samplers carry
// the texture stage they read as their register.
enum ShaderStage : uint32_t { STAGE_PIXEL = 0, STAGE_VERTEX = 1 };
enum ConstantClass : uint32_t {
  CC_SCALAR = 0,
  CC_VECTOR = 1,
  CC_MATRIX_ROWS = 2,
  CC_MATRIX_COLUMNS = 3,
  CC_OBJECT = 4
};
enum ConstantType : uint32_t { CT_VOID = 0, CT_BOOL = 1, CT_INT = 2, CT_FLOAT = 3, CT_SAMPLER2D = 12 };
struct ShaderConstant {
  std::string name;
  uint32_t stage = STAGE_VERTEX;
  uint32_t registerIndex = 0, registerCount = 0;
  uint32_t cls = CC_SCALAR, type = CT_FLOAT;
  uint32_t bytes = 0, columns = 0, rows = 0, elements = 0;
};
inline constexpr uint32_t kShaderRegisters = 256;  // per stage

class Shader {
 public:
  virtual ~Shader() = default;
  virtual uint32_t ConstantCount() const = 0;
  // Vertex-stage constants first, then fragment-stage ones.
  virtual const ShaderConstant* Constant(uint32_t index) const = 0;
};

// What CreateShader reports when it fails.
struct ShaderMessages {
  std::string text;       // the compiler's or linker's messages
  bool fragment = false;  // the fragment stage failed
};

// What a device did since it was made, for benchmarks: bytes of vertices,
// indices and texels it handed to the driver, and the pixels it wrote (draws,
// clears and copies; draws are counted only while counting them is switched
// on, since that costs).
struct DeviceStatistics {
  uint64_t bytesUploaded = 0;
  uint64_t pixelsFilled = 0;
  uint64_t presents = 0;
  uint64_t windowFrames = 0;  // of the presents, those of frames drawn into the window (DrawIntoWindow)
};

// Where a text of a frame's text-less copy landed on the back buffer: the
// text's number (Device::MarkText), the pixels its draws reached, right and
// bottom excluded, and whether a later draw spans them (a dimming or a panel
// drawn over the text).
struct TextBox {
  int32_t text = -1;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool drawnOver = false;
};

class Device {
 public:
  virtual ~Device() = default;

  // Null when the device keeps no statistics.
  virtual const DeviceStatistics* Statistics() const { return nullptr; }
  // Whether a draw can be seen after it is made: in pixels read back, or in
  // records of the draws that something reads. A device that only counts
  // what it is asked (a run without a display) keeps nothing of a draw but
  // the counts, which no game reads.
  virtual bool DrawsSeen() const { return true; }
  // Whether a draw costs work for every pixel it covers (a device that
  // rasterises). One that records or counts draws costs the same whatever
  // they cover: a draw split to cover less would only cost it more.
  virtual bool ShadesPixels() const { return true; }
  virtual void CountDrawnPixels(bool on) { static_cast<void>(on); }

  // The back buffer becomes what an unblended, unscaled, point-sampled draw
  // of `source` (a render target of the back buffer's size) over all of it
  // would leave. A device may put the copy off and present straight from
  // `source`, taking the copy only when the back buffer is drawn into or read
  // first, or `source` changes; after such a present the back buffer holds
  // what it held before the copy. kErrNotAvailable: the caller draws
  // `source` itself.
  virtual Result CopyToBackBuffer(Texture* source) {
    static_cast<void>(source);
    return kErrNotAvailable;
  }

  // Until the next Present the back buffer is the window's own framebuffer:
  // what is drawn into it lands in the window, and Present shows it without
  // a copy. Its pixels are undefined until drawn. Whatever needs the back
  // buffer as a picture of its own (a read, CopyToBackBuffer, a present that
  // scales) takes the window's pixels into it first, and the frame goes on
  // there. kErrNotAvailable: there is no window, or its framebuffer is not
  // the back buffer's equal (size, multisampling, alpha, depth, stencil).
  virtual Result DrawIntoWindow() { return kErrNotAvailable; }

  // A text-less copy of the frame: from the start until the stop every draw
  // and clear is made a second time into a copy of its target, but for the
  // draws marked as a text, so that the frame reads back both as drawn and
  // as it would be without its texts. Each marked text's box on the back
  // buffer is kept, followed through the render targets it was drawn into
  // and then drawn from (a quad's texture coordinates map its target's
  // pixels), for draws whose vertices are in memory (the *UP draws). While
  // the copy is made CopyToBackBuffer and DrawIntoWindow are not available.
  // False: the device makes no such copy (no pixels, or multisampling).
  virtual bool StartTextlessCopy() { return false; }
  // The draws from here on belong to the text numbered `text` (0 or more),
  // or to no text (-1).
  virtual void MarkText(int32_t text) { static_cast<void>(text); }
  // The copy of the back buffer, read as ReadPixels reads the back buffer.
  virtual Result ReadTextlessPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out) {
    static_cast<void>(x), static_cast<void>(y), static_cast<void>(width), static_cast<void>(height),
        static_cast<void>(out);
    return kErrNotAvailable;
  }
  // The marked texts' boxes on the back buffer so far: one per text and
  // target it reached, clipped to the back buffer.
  virtual std::vector<TextBox> TextBoxes() const { return {}; }
  virtual void StopTextlessCopy() {}

  virtual Result TestCooperativeLevel() = 0;
  // Every device state goes back to its default: render, sampler and stage
  // states, transforms, lights, material, bound textures and targets, the
  // viewport, and no shader.
  virtual Result Reset(PresentParams* params) = 0;
  virtual Result BeginScene() = 0;
  virtual Result EndScene() = 0;
  virtual Result Present() = 0;
  virtual Result GetDeviceCaps(DeviceCaps* out) = 0;

  virtual Result SetRenderState(uint32_t state, uint32_t value) = 0;
  virtual Result SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) = 0;
  virtual Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
  virtual Result SetTransform(uint32_t kind, const float m[16]) = 0;
  // Lights: index below kMaxLights. A reset device has no light enabled.
  virtual Result SetLight(uint32_t index, const Light& light) = 0;
  virtual Result LightEnable(uint32_t index, bool on) = 0;
  virtual Result SetMaterial(const Material& material) = 0;
  virtual Result SetViewport(const Viewport& vp) = 0;
  virtual Result GetViewport(Viewport* out) = 0;
  // Clears the current viewport rectangle of the bound render target and
  // depth-stencil buffer, whatever the write masks say. colour is ARGB.
  virtual Result Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) = 0;

  virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                               uint32_t pool, Texture** out) = 0;
  virtual Result SetTexture(uint32_t stage, Texture* texture) = 0;
  // Binds a render-target texture (null: the back buffer) as colour target `index`.
  virtual Result SetRenderTarget(uint32_t index, Texture* target) = 0;
  virtual Texture* GetRenderTarget(uint32_t index) = 0;
  // Reads a rectangle of colour target 0 as B, G, R, A bytes, top row first,
  // rows of width * 4 bytes. Parts outside the target read as zero.
  virtual Result ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out) = 0;

  virtual Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                    VertexBuffer** out) = 0;
  virtual Result SetFVF(uint32_t fvf) = 0;
  virtual Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) = 0;
  virtual Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
  virtual Result DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* data, uint32_t stride) = 0;

  // Indexed drawing. The primitives take their vertices through indices:
  // from index `startIndex` of the bound index buffer on, each index plus
  // `baseVertex` numbers a vertex of stream 0. Every index must lie in
  // [minIndex, minIndex + numVertices) and those vertices in the stream; a
  // draw that breaks either draws nothing and fails.
  virtual Result CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                   IndexBuffer** out) = 0;
  virtual Result SetIndices(IndexBuffer* indices) = 0;
  virtual Result DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                                      uint32_t startIndex, uint32_t primitiveCount) = 0;
  // The same from memory: `indices` (of indexFormat) number vertices of `vertices`.
  virtual Result DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t primitiveCount,
                                        const void* indices, uint32_t indexFormat, const void* vertices,
                                        uint32_t stride) = 0;

  // `elements` ends with kDeclEnd. A declaration set replaces the FVF (and
  // SetFVF with a non-zero format replaces the declaration).
  virtual Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) = 0;
  virtual Result SetVertexDeclaration(VertexDeclaration* declaration) = 0;
  // Compiles and links the two texts; `attributes` are bound to the
  // locations their names give. On failure *messages says what went wrong.
  virtual Result CreateShader(const char* vertex, const char* fragment, const char* const* attributes,
                              uint32_t attributeCount, Shader** out, ShaderMessages* messages) = 0;
  // Null: the fixed-function pipeline draws.
  virtual Result SetShader(Shader* shader) = 0;
  // Writes `count` four-component registers of a stage from `reg` on.
  virtual Result SetShaderConstantF(uint32_t stage, uint32_t reg, const float* data, uint32_t count) = 0;
  virtual Result SetShaderConstantI(uint32_t stage, uint32_t reg, const int32_t* data, uint32_t count) = 0;
  // One value per register.
  virtual Result SetShaderConstantB(uint32_t stage, uint32_t reg, const int32_t* data, uint32_t count) = 0;

  // Destroys the device.
  virtual void Release() = 0;
};

// The object devices are created from.
class Interface {
 public:
  virtual ~Interface() = default;
  virtual uint32_t GetAdapterCount() = 0;
  virtual Result GetDeviceCaps(uint32_t adapter, uint32_t devType, DeviceCaps* out) = 0;
  virtual Result GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* out) = 0;
  virtual Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) = 0;
  // The display modes of the adapter's display, in the display's order;
  // false past the last index (the enumeration ends there).
  virtual bool EnumDisplaySettings(uint32_t adapter, uint32_t index, DisplayMode* out) = 0;
  virtual Result CheckDeviceMultiSampleType(uint32_t adapter, uint32_t devType, uint32_t format, bool windowed,
                                            uint32_t samples) = 0;
  virtual Result CreateDevice(uint32_t adapter, uint32_t devType, Window* window, uint32_t behaviour,
                              PresentParams* params, Device** out) = 0;
  virtual void Release() = 0;
};

// Which implementation `CreateInterface` makes.
enum class Backend { Window, Headless, Recording };

// Creates the device interface of a backend; null when it is unavailable
// (no display, no OpenGL). The window backend draws into `window` (made by
// the window module); the others ignore it. `error` receives the reason.
// The caller ends the interface with Release().
Interface* CreateInterface(Backend backend, Window* window, const char** error = nullptr);

}  // namespace platform::gfx
