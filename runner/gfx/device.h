// The one graphics device of the process: creation with its fallbacks,
// frames, presentation, reset, clears and read-back of the current target.
#pragma once

#include <cstdint>

#include "platform/gfx/device9.h"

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
// What lives as long as the process: the platform and its interfaces, the one
// device and its window, the adapters and what the device can do, the device
// and client sizes, the frame's scene nesting, the sampler stage the current
// shader reads its base texture from, and the texture scale.
struct GfxProcessState {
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
};
extern GfxProcessState g_GfxProcess;

// What the running game chooses for its display: from the package header's
// flags and options, options.ini and its scripts (sync, full screen, window
// size, aspect, filtering, the vertex-buffer method and corner ids), with the
// window sizes it asked for or the user made.
struct GfxGameState {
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
};
extern GfxGameState g_GfxGame;

bool GR_D3D_Init(platform::gfx::Window* window, int32_t width, int32_t height, uint32_t flags);
bool GR_D3D_CreateDevice(platform::gfx::Window* window, int32_t width, int32_t height, uint32_t flags);
void GR_D3D_EnumerateAdapters();
void GR_D3D_CheckAdapterVendor();
// Null when the first adapter lists no mode.
const DisplayModeRecord* GR_D3D_ChooseDisplayMode(int32_t width, int32_t height);
bool Start_Frame();
bool End_Frame(bool present);
bool GR_D3D_BeginScene();
bool GR_D3D_EndScene();
bool GR_D3D_Present();
bool GR_D3D_Reset();
bool GR_D3D_ResetAndRestore();
bool GR_D3D_ShadersSupported();
void GR_D3D_Shutdown();
// The end of a run, once the device is gone: what the game left (shaders,
// vertex buffers and formats, page-entry handles, lights, the transform
// stack) goes and the game's settings and state (gfx_lifetime.h) start afresh.
void Gfx_ResetGame();
void GR_D3D_Release();
void GR_MessageBox(const char* text);

// Clears the current target's viewport (colour is an engine colour with
// alpha: red in bits 0-7, alpha in 24-31).
void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);
// The pixel at (x, y) of the current target as an engine colour with alpha; 0 when unreadable.
uint32_t GR_D3D_GetPixel(int32_t x, int32_t y);
// Reads (x, y, width, height) of the current target clamped to an area of
// areaWidth x areaHeight and to the target; the rectangle shrinks to what
// lies inside. Returns a memory-manager block of B, G, R, A rows (top first)
// or null. (GR_Surface_ReadRegion with the arguments in this order.)
uint8_t* GR_D3D_ReadRegion(int32_t x, int32_t y, int32_t* width, int32_t* height, int32_t areaWidth,
                           int32_t areaHeight);
