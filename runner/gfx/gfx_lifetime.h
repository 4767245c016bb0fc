// The graphics device layer's state by lifetime. What one game keeps
// (GfxGame): the display settings the package and the game chose, its
// shaders and the one in use, the vertex buffers and formats its code made,
// the texture-page entry handles, the lights, the 3D transform stack; started
// afresh by Gfx_ResetGame once a run has ended. What lives for the process
// (GfxProcess): the platform and its interfaces, the device and its window,
// the adapters and what the device can do.
//
// What lives with the device (the texture table, the render-target stack,
// the vertex batch, besides the render states) is made afresh with each
// device and emptied when it goes; its records are kept in GfxProcess.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/device9.h"
#include "runner/core/id_pool.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/lights.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/render_target.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/shader.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/tpage.h"
#include "runner/gfx/transform3d.h"
#include "runner/gfx/vertex_buffer.h"
#include "runner/gfx/vertex_format.h"
#include "runner/gfx/view.h"
#include "runner/gfx/window.h"

struct AdapterRecord;

struct DisplayModeRecord {
  int16_t width;
  int16_t height;
  uint8_t bitsPerPixel;
  uint8_t refreshRate;
  uint16_t index;  // index in the display's enumeration, counting every mode
  uint32_t adapter;
};

struct AdapterRecord {
  uint32_t flags;  // bit 0 desktop taller than wide, bit 1 subordinate group member
  uint32_t groupSize;
  uint32_t modeCount;
  platform::gfx::DeviceCaps caps;
  char driver[512];
  char description[512];
  char16_t deviceName[512];
  DisplayModeRecord* modes;  // memory manager block owned by the table
  int32_t desktopX, desktopY;
  uint32_t desktopWidth, desktopHeight, desktopBits, desktopRefresh;
  uint32_t ordinal;
  uint32_t masterOrdinal;
  AdapterRecord* master;
  AdapterRecord* next;
};

// How the device layer reaches the platform: which interface to create, and
// whether the compositor library that selects the extended interface loads.
// Tests replace these to make creation fail or take the other path.
struct GfxPlatform {
  platform::gfx::Interface* (*create)() = nullptr;                      // null: the selected backend
  platform::gfx::Interface* (*createEx)() = nullptr;                    // null: same as create
  bool (*loadCompositor)() = nullptr;                                   // null: not available
  void (*messageBox)(const char* caption, const char* text) = nullptr;  // null: platform message box
};

struct TPageEntry;
struct PngRecord;

// The texture table (texture.cpp): every live record (newest first), the
// textures bound last and on each stage, the table's slots and the built-in
// textures' block.
struct TextureTableState {
  TextureRecord* records = nullptr;
  platform::gfx::Texture* lastBound = nullptr;
  platform::gfx::Texture* boundOnStage[platform::gfx::kMaxStages] = {};
  std::vector<std::unique_ptr<TextureSlot>> slots;
  uint8_t* builtinBlock = nullptr;
  uint32_t builtinBlockSize = 0;
  uint32_t builtinTotal = 0;
};

// The render-target stack (render_target.cpp): each level keeps the
// device's targets and their records as they were when it was pushed;
// `current` holds the records drawn into now.
inline constexpr uint32_t kRenderTargetSlots = 4;
struct RenderTargetLevel {
  platform::gfx::Texture* surfaces[kRenderTargetSlots] = {};
  TextureRecord* records[kRenderTargetSlots] = {};
};
struct RenderTargetStack {
  RenderTargetLevel levels[kTargetStackLevels];
  int32_t depth = 0;
  TextureRecord* current[kRenderTargetSlots] = {};
};

// The vertex batch (batch.cpp): the open batch (its primitive kind, texture,
// key, vertex stride, where it writes, whether it is closed, the buffer it
// writes into), the batch memory, the shared buffer, the list of dynamic
// buffers with the least size of a new one, the frame count buffers are
// aged by, the scratch copy; the indices of quad batches (see batch.cpp) and
// the quad corner orders with a static index run each.
inline constexpr int32_t kBatchInitialCapacity = 294912;
inline constexpr int kBatchQuadOrders = 4;
inline constexpr int kBatchOrderNotYet = -1;  // the open batch has no quad yet
struct BatchQuadOrder {
  uint8_t corners[6] = {};
};
struct VertexBatchState {
  // The texture of a flushed batch: equals no texture and is not null (it is
  // the address of `marker`), so no request matches it.
  char marker = 0;
  platform::gfx::Texture* texture = reinterpret_cast<platform::gfx::Texture*>(&marker);
  int32_t kind = -1;
  uint32_t key = 0;
  int32_t stride = 0;
  uint8_t* writeBase = nullptr;
  bool closed = true;
  CDeviceVertexBuffer* current = nullptr;
  uint8_t* memory = nullptr;
  int32_t memoryCapacity = kBatchInitialCapacity;
  int32_t memoryFill = 0;
  CDeviceVertexBuffer* shared = nullptr;
  int32_t sharedCapacity = kBatchInitialCapacity;
  CDeviceVertexBuffer* head = nullptr;
  CDeviceVertexBuffer* tail = nullptr;
  int32_t minimumDynamic = 16384;
  uint64_t frame = 10;
  std::vector<uint8_t> scratch;
  bool indexed = false;
  std::vector<uint16_t> indices;
  platform::gfx::IndexBuffer* indexBuffer = nullptr;
  uint32_t indexBufferBytes = 0;
  platform::gfx::IndexBuffer* quadIndexBuffer = nullptr;
  BatchQuadOrder quadOrders[kBatchQuadOrders];
  int quadOrderCount = 0;
  int order = kBatchOrderNotYet;  // the open batch's run in quadIndexBuffer
  uint32_t quads = 0;
};

// A texture-page entry handle's slot (tpage.cpp): the entry, the
// generation a handle must carry to name it and, for an entry handed out for
// a resource, the test that the resource still shows it (with what it is
// given).
struct TPageHandleSlot {
  TPageEntry* entry = nullptr;
  int32_t generation = 0;
  TPageOwnerCheck stillShown = nullptr;
  const void* owner = nullptr;
  int32_t ownerIndex = -1;
};

// What lives as long as the process: the platform and its interfaces, the one
// device and its window, the adapters and what the device can do, the device
// and client sizes, the frame's scene nesting, the sampler stage the current
// shader reads its base texture from, the texture scale; the window's
// state (not shown yet, borderless, closed by the user, its caption, and the
// window layer's own record), the device's transforms and view, the records
// of what lives with the device (the render-state cache with its standing
// settings and what was last sent, besides the textures, targets and batch),
// the running totals of device work, and the PNG image held for its caller
// (image_decode.cpp).
struct GfxProcess {
  GfxProcess() = default;
  GfxProcess(const GfxProcess&) = delete;
  GfxProcess& operator=(const GfxProcess&) = delete;

  GfxPlatform platform;
  platform::gfx::Backend backend = platform::gfx::Backend::Window;
  platform::gfx::Interface* iface = nullptr;
  platform::gfx::Interface* ifaceEx = nullptr;
  platform::gfx::Device* device = nullptr;
  platform::gfx::Window* window = nullptr;
  platform::gfx::PresentParams present{};
  platform::gfx::DeviceCaps caps{};
  AdapterRecord* adapters = nullptr;
  uint32_t adapterCount = 0;
  bool plainInterface = true;  // the plain interface, not the extended one
  uint32_t multiSampleType = 0;
  uint32_t resetSwapEffect = platform::gfx::SWAPEFFECT_COPY;
  uint32_t supportedAALevels = 0;
  uint32_t maxRenderTargets = 1;
  uint32_t resourcePool = platform::gfx::POOL_MANAGED;
  int32_t sceneDepth = 0;
  int32_t deviceWidth = 0, deviceHeight = 0;
  int32_t clientWidth = 0, clientHeight = 0;
  uint64_t presentTime = 0;
  int32_t whiteTexture = -1;
  bool manualClears = false, intelWorkaround = false;
  bool skipVendorCheck = false;
  bool softwareVertexProcessing = false;
  // The stage drawing binds its texture to: 0 without a shader, the shader's
  // base-texture sampler with one (0xFFFFFFFF when it has none: nothing is bound).
  uint32_t baseTextureStage = 0;
  // What the PNG routines divide an image's size by when asked (1: none).
  int32_t textureScale = 1;
  // Whether the vertex writers check their calls: the process's argument
  // checking, which a later game of the process registers them with again.
  bool vertexWritersChecked = true;
  bool windowNotShown = true;
  bool windowBorderless = false;
  bool windowClosed = false;
  std::string windowCaption;
  GfxWindowState windowState;
  GfxViewState view;
  // The standing settings come before the render-state cache: constructing
  // the cache resets them.
  GfxSettingsState settings;
  CRenderStateManager renderStates;
  GfxSentStates sent;
  TextureTableState textures;
  RenderTargetStack targets;
  VertexBatchState batch;
  GfxCounters counters;
  PngRecord* heldPng = nullptr;
};

// What the running game chooses for its display: from the package header's
// flags and options, options.ini and its scripts (sync, full screen, window
// size, aspect, filtering, the vertex-buffer method and corner ids), with the
// window sizes it asked for or the user made; and what its code made on the
// device layer.
struct GfxGame {
  GfxGame() = default;
  GfxGame(const GfxGame&) = delete;
  GfxGame& operator=(const GfxGame&) = delete;

  bool vsync = false;
  bool alternateSync = false;
  bool fullScreen = false;
  int32_t windowedWidth = 640, windowedHeight = 480;
  int32_t pendingWidth = -1, pendingHeight = -1;
  int32_t rememberedWidth = -1, rememberedHeight = -1;
  bool userResized = false;
  bool keepAspectRatio = false;
  bool interpolateDefault = false;
  // Armed to 1 (reset next tick) or 10 (window resize, then reset); served by the main loop.
  int32_t displayResetCountdown = 0;
  // The package options' texture choices: textures made at their first use
  // (from the page data kept in the package) rather than at load; compressed
  // textures.
  bool createTexturesOnDemand = false;
  bool compressTextures = false;
  // Vertex-buffer method: 0 one shared buffer, 1 buffers per format, 2 memory.
  int32_t vertexBufferMethod = 0;
  // While on, members that mark corners put the corner id into the low bits
  // of red and blue: TL (0, 0), TR (0, 1), BR (1, 0), BL (1, 1).
  bool cornerIds = false;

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

extern GfxGame g_GfxGame;
extern GfxProcess g_GfxProcess;
