#include "runner/gfx/device.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "runner/core/console.h"
#include "runner/core/memory.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/hooks.h"
#include "runner/gfx/matrix.h"
#include "runner/gfx/readback.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/view.h"
#include "runner/gfx/window.h"

namespace pg = platform::gfx;

GfxHooks g_GfxHooks;
GfxPlatform g_GfxPlatform;
pg::Backend g_GfxBackend = pg::Backend::Window;

pg::Interface* D3DInterface = nullptr;
pg::Interface* D3DInterfaceEx = nullptr;
pg::Device* D3DDevice = nullptr;
pg::Window* DeviceWindow = nullptr;
pg::PresentParams PresentParams;
pg::DeviceCaps DeviceCaps;
AdapterRecord* AdapterTable = nullptr;
uint32_t AdapterCount = 0;
bool UsePlainD3D9 = true;
bool AlternateSync = false;
bool VSyncOn = false;
uint32_t MultiSampleType = 0;
uint32_t ResetSwapEffect = pg::SWAPEFFECT_COPY;
uint32_t SupportedAALevels = 0;
uint32_t MaxRenderTargets = 1;
uint32_t ResourcePool = pg::POOL_MANAGED;
bool FullScreen = false;
int32_t SceneDepth = 0;
int32_t DeviceWidth = 0, DeviceHeight = 0;
int32_t ClientWidth = 0, ClientHeight = 0;
int32_t WindowedWidth = 640, WindowedHeight = 480;
int32_t PendingWindowWidth = -1, PendingWindowHeight = -1;
int32_t RememberedWidth = -1, RememberedHeight = -1;
bool UserResized = false;
uint64_t PresentTime = 0;
int32_t WhiteTexture = -1;
bool ManualClears = false, IntelWorkaround = false;
bool SkipVendorCheck = false;
bool SoftwareVertexProcessing = false;
bool KeepAspectRatio = false;
bool InterpolateDefault = false;
int32_t DisplayResetCountdown = 0;

namespace {

constexpr uint32_t kBehaviourHardware = pg::CREATE_HARDWARE_VERTEXPROCESSING | pg::CREATE_FPU_PRESERVE;  // 0x42
constexpr uint32_t kBehaviourSoftware = pg::CREATE_SOFTWARE_VERTEXPROCESSING | pg::CREATE_FPU_PRESERVE;  // 0x22

uint64_t NowMicros() {
  if (g_GfxHooks.timeMicros) return g_GfxHooks.timeMicros();
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

uint32_t PresentInterval(bool vsync) {
  if (AlternateSync) return pg::kPresentIntervalOne;
  return vsync ? pg::kPresentIntervalDefault : pg::kPresentIntervalImmediate;
}

pg::Interface* CreatePlatformInterface(pg::Window* window) {
  const char* error = nullptr;
  pg::Interface* i = pg::CreateInterface(g_GfxBackend, window, &error);
  if (!i && error) DebugConsole->Output("Graphics interface unavailable: %s\n", error);
  return i;
}

void PopAllTargets() {
  if (g_GfxHooks.popAllTargets) g_GfxHooks.popAllTargets();
}

void FreeAdapterTable() {
  for (uint32_t i = 0; i < AdapterCount; ++i) KW_FREE(AdapterTable[i].modes);
  KW_FREE(AdapterTable);
  AdapterTable = nullptr;
  AdapterCount = 0;
}

void SetIdentity(int kind) {
  float m[16];
  GR_Matrix_Identity(m);
  GR_3D_SetMatrix(kind, m);
  GR_D3D_MarkViewBoundsDirty();
}

}  // namespace

void GR_MessageBox(const char* text) {
  const char* caption = GR_Window_GetCaption();
  DebugConsole->Output("%s\n", text);
  if (g_GfxPlatform.messageBox)
    g_GfxPlatform.messageBox(caption, text);
  else if (!g_ConsoleSettings.headless)
    platform::ShowMessageBox(caption, text, platform::MessageBoxKind::Info);
}

bool GR_D3D_Init(pg::Window* window, int32_t width, int32_t height, uint32_t flags) {
  ScreenWidth = width < ClientWidth ? width : ClientWidth;
  ScreenHeight = height < ClientHeight ? height : ClientHeight;
  const int32_t depth = GR_Display_GetColourDepth();
  if (depth != 16 && depth != 32) {
    const char* text =
        "This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in your display "
        "properties and run again.";
    if (g_GfxHooks.showMessage) g_GfxHooks.showMessage(text);
    else GR_MessageBox(text);
    return false;
  }
  const bool result = GR_D3D_CreateDevice(window, ScreenWidth, ScreenHeight, flags);
  SetIdentity(kMatrixWorld);
  if (g_GfxHooks.textureTableReset) g_GfxHooks.textureTableReset();
  g_RenderStateManager.Construct();
  GR_RenderState_ReapplyAll();
  GR_D3D_Clear(0, 1.0f, 0, 7);
  if (D3DDevice) {
    GraphicsFlush();
    GR_D3D_SetViewport(0, 0, DeviceWidth, DeviceHeight);
  }
  GR_D3D_SetView(0, 0, static_cast<float>(DeviceWidth), static_cast<float>(DeviceHeight), 0);
  SceneDepth = 0;
  if (g_GfxHooks.overlayInit) g_GfxHooks.overlayInit();
  if (WhiteTexture == -1 && g_GfxHooks.createWhiteTexture) WhiteTexture = g_GfxHooks.createWhiteTexture();
  return result;
}

bool GR_D3D_CreateDevice(pg::Window* window, int32_t width, int32_t height, uint32_t flags) {
  DeviceWindow = window;
  if (g_GfxPlatform.loadCompositor && g_GfxPlatform.loadCompositor()) {
    DebugConsole->Output("Enable DwmEnableMMCSS\n");
    UsePlainD3D9 = false;
  } else if (UsePlainD3D9) {
    AlternateSync = false;  // flip-ex needs the extended interface
  }
  VSyncOn = (flags & 2) != 0;
  uint32_t interval = PresentInterval(VSyncOn);
  InterpolateDefault = (flags & 8) != 0;
  std::memset(TextureInterpolate, InterpolateDefault ? 1 : 0, sizeof TextureInterpolate);
  KeepAspectRatio = (flags & 16) != 0;
  const uint32_t behaviour = ((flags & 4) || SoftwareVertexProcessing) ? kBehaviourSoftware : kBehaviourHardware;

  if (UsePlainD3D9) {
    DebugConsole->Output("Create D3D9 interface\n");
    D3DInterface = g_GfxPlatform.create ? g_GfxPlatform.create() : CreatePlatformInterface(window);
    if (!D3DInterface) {
      GR_MessageBox("Failed to create Direct3D 9 device");
      return false;
    }
    D3DInterfaceEx = nullptr;
    ResourcePool = pg::POOL_MANAGED;
  } else {
    DebugConsole->Output("Create D3D9Ex interface\n");
    D3DInterfaceEx = g_GfxPlatform.createEx ? g_GfxPlatform.createEx()
                     : g_GfxPlatform.create ? g_GfxPlatform.create()
                                            : CreatePlatformInterface(window);
    if (!D3DInterfaceEx) {
      GR_MessageBox("Failed to create Direct3D 9ex device");
      return false;
    }
    D3DInterface = D3DInterfaceEx;
    ResourcePool = pg::POOL_DEFAULT;
  }

  DebugConsole->Output("Enumerate Adapters\n");
  GR_D3D_EnumerateAdapters();
  GR_D3D_CheckAdapterVendor();
  const DisplayModeRecord* mode = GR_D3D_ChooseDisplayMode(width, height);
  // Without a listed mode the device goes on the first adapter.
  const uint32_t adapter = mode ? mode->adapter : (AdapterCount ? AdapterTable[0].ordinal : 0);

  int32_t bbWidth = width, bbHeight = height;
  if ((flags & 1) && AdapterCount) {
    bbWidth = static_cast<int32_t>(AdapterTable[0].desktopWidth);
    bbHeight = static_cast<int32_t>(AdapterTable[0].desktopHeight);
  }
  DebugConsole->Output("Selected Resolution: %dx%d\n", bbWidth, bbHeight);
  DebugConsole->Output("Prepare to create device\n");

  PresentParams = {};
  PresentParams.backBufferWidth = static_cast<uint32_t>(bbWidth);
  PresentParams.backBufferHeight = static_cast<uint32_t>(bbHeight);
  PresentParams.backBufferFormat = pg::FMT_A8R8G8B8;
  PresentParams.backBufferCount = AlternateSync ? 2 : 1;
  PresentParams.swapEffect = AlternateSync ? pg::SWAPEFFECT_FLIPEX : pg::SWAPEFFECT_COPY;
  PresentParams.enableAutoDepthStencil = 1;
  PresentParams.autoDepthStencilFormat = pg::FMT_D24S8;
  PresentParams.presentationInterval = interval;
  ResetSwapEffect = PresentParams.swapEffect;
  MultiSampleType = 0;
  FullScreen = (flags & 1) != 0;
  PresentParams.windowed = FullScreen ? 0 : 1;

  DebugConsole->Output("Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, %s\n",
                       (behaviour & pg::CREATE_SOFTWARE_VERTEXPROCESSING) ? "Software vertex processing"
                                                                          : "Hardware vertex processing");
  pg::Result hr = D3DInterface->CreateDevice(adapter, pg::kDevTypeHal, window, behaviour, &PresentParams, &D3DDevice);
  if (!pg::Succeeded(hr) && AlternateSync) {
    AlternateSync = false;
    PresentParams.presentationInterval = (flags & 2) ? pg::kPresentIntervalDefault : pg::kPresentIntervalImmediate;
    PresentParams.backBufferCount = 1;
    PresentParams.swapEffect = pg::SWAPEFFECT_COPY;
    hr = D3DInterface->CreateDevice(adapter, pg::kDevTypeHal, window, behaviour, &PresentParams, &D3DDevice);
  }
  if (!pg::Succeeded(hr)) {
    PresentParams.autoDepthStencilFormat = pg::FMT_D16;
    PresentParams.swapEffect = pg::SWAPEFFECT_DISCARD;
    DebugConsole->Output("Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n");
    hr = D3DInterface->CreateDevice(adapter, pg::kDevTypeHal, window, kBehaviourSoftware, &PresentParams, &D3DDevice);
  }
  if (!pg::Succeeded(hr)) {
    D3DDevice = nullptr;
    GR_MessageBox(
        "Failed to create Direct3D Device. Please check that your drivers are up-to-date. Alternatively try switching "
        "your computer to a lower resolution to reduce graphics memory requirements.");
    if (g_GfxHooks.exitProcess) g_GfxHooks.exitProcess(-1);
    else std::exit(-1);
    return false;
  }

  DebugConsole->Output("Creating screen render target\n");
  DeviceWidth = bbWidth;
  DeviceHeight = bbHeight;
  DebugConsole->Output("Get Device Caps\n");
  D3DDevice->GetDeviceCaps(&DeviceCaps);
  SupportedAALevels = 0;
  for (uint32_t n : {2u, 4u, 8u, 16u}) {
    if (D3DInterface->CheckDeviceMultiSampleType(0, pg::kDevTypeHal, PresentParams.backBufferFormat, true, n) == pg::kOk)
      SupportedAALevels |= n;
  }
  MaxRenderTargets = std::min<uint32_t>(DeviceCaps.numSimultaneousRTs, 4);
  PendingWindowWidth = PendingWindowHeight = -1;
  DebugConsole->Output("Graphics initialisation end...\n");
  return true;
}

void GR_D3D_EnumerateAdapters() {
  FreeAdapterTable();
  const uint32_t n = D3DInterface->GetAdapterCount();
  if (n == 0) return;
  AdapterTable = static_cast<AdapterRecord*>(KW_ALLOC_ZERO(n * static_cast<uint32_t>(sizeof(AdapterRecord))));
  uint32_t kept = 0;
  for (uint32_t i = 0; i < n; ++i) {
    AdapterRecord& r = AdapterTable[kept];
    r = AdapterRecord{};
    if (!pg::Succeeded(D3DInterface->GetDeviceCaps(i, pg::kDevTypeHal, &r.caps)) || r.caps.deviceType != pg::kDevTypeHal)
      continue;
    pg::AdapterIdentifier id;
    D3DInterface->GetAdapterIdentifier(i, 0, &id);
    std::memcpy(r.driver, id.driver, sizeof r.driver);
    r.driver[sizeof r.driver - 1] = '\0';
    std::memcpy(r.description, id.description, sizeof r.description);
    r.description[sizeof r.description - 1] = '\0';
    for (size_t c = 0; c < sizeof id.deviceName && id.deviceName[c]; ++c)
      r.deviceName[c] = static_cast<char16_t>(static_cast<unsigned char>(id.deviceName[c]));
    r.groupSize = r.caps.numberOfAdaptersInGroup;
    r.ordinal = i;
    pg::DisplayMode desk;
    if (pg::Succeeded(D3DInterface->GetAdapterDisplayMode(i, &desk))) {
      r.desktopWidth = static_cast<uint32_t>(desk.width);
      r.desktopHeight = static_cast<uint32_t>(desk.height);
      r.desktopBits = desk.bitsPerPixel;
      r.desktopRefresh = desk.refreshRate;
    } else {
      r.desktopWidth = 640;
      r.desktopHeight = 480;
      r.desktopBits = 8;
      r.desktopRefresh = 60;
    }
    pg::DisplayMode m;
    uint32_t count = 0;
    for (uint32_t e = 0; D3DInterface->EnumDisplaySettings(i, e, &m); ++e)
      if (m.bitsPerPixel == 16 || m.bitsPerPixel == 32) ++count;
    if (count) {
      r.modes = static_cast<DisplayModeRecord*>(KW_ALLOC_ZERO(count * static_cast<uint32_t>(sizeof(DisplayModeRecord))));
      uint32_t k = 0;
      for (uint32_t e = 0; k < count && D3DInterface->EnumDisplaySettings(i, e, &m); ++e) {
        if (m.bitsPerPixel != 16 && m.bitsPerPixel != 32) continue;
        r.modes[k++] = {static_cast<int16_t>(m.width), static_cast<int16_t>(m.height),
                        static_cast<uint8_t>(m.bitsPerPixel), static_cast<uint8_t>(m.refreshRate),
                        static_cast<uint16_t>(e), i};
      }
      r.modeCount = k;
    }
    if (r.desktopWidth < r.desktopHeight) r.flags |= 1;
    if (r.groupSize == 0) {
      r.flags |= 2;
      r.masterOrdinal = r.caps.masterAdapterOrdinal;
    }
    ++kept;
  }
  AdapterCount = kept;
  for (uint32_t s = 0; s < AdapterCount; ++s) {
    AdapterRecord& sub = AdapterTable[s];
    if (!(sub.flags & 2)) continue;
    for (uint32_t m = 0; m < AdapterCount; ++m) {
      if (m == s || AdapterTable[m].ordinal != sub.masterOrdinal) continue;
      sub.master = &AdapterTable[m];
      sub.next = AdapterTable[m].next;
      AdapterTable[m].next = &sub;
    }
  }
}

void GR_D3D_CheckAdapterVendor() {
  if (SkipVendorCheck || AdapterCount == 0) return;
  char text[512];
  std::memcpy(text, AdapterTable[0].driver, sizeof text);
  text[sizeof text - 1] = '\0';
  for (char* p = text; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  if (std::strstr(text, "intel")) {
    ManualClears = true;
    IntelWorkaround = true;
    DebugConsole->Output("Switching to manual clears\n");
  }
}

const DisplayModeRecord* GR_D3D_ChooseDisplayMode(int32_t width, int32_t height) {
  if (AdapterCount == 0) return nullptr;
  const AdapterRecord& a = AdapterTable[0];
  const DisplayModeRecord* choice = nullptr;
  for (uint32_t i = 0; i < a.modeCount; ++i) {
    const DisplayModeRecord& m = a.modes[i];
    if (m.width < width || m.height < height) continue;
    if (!choice || (m.height - height < choice->height - height && m.width - width < choice->width - width))
      choice = &m;
  }
  if (choice) return choice;
  const double area = static_cast<double>(static_cast<int64_t>(width) * height);
  double best = 99999999.0;
  for (uint32_t i = 0; i < a.modeCount; ++i) {
    const DisplayModeRecord& m = a.modes[i];
    const double measure = std::fabs(1.0 - (static_cast<double>(m.width) * m.height) / area);
    if (measure < best) {
      best = measure;
      choice = &m;
    } else if (measure == best && choice) {
      if (m.bitsPerPixel == 32 && choice->bitsPerPixel != 32) {
        choice = &m;
      } else if (m.bitsPerPixel == 32 && choice->bitsPerPixel == 32 &&
                 std::abs(m.refreshRate - 60) < std::abs(choice->refreshRate - 60)) {
        choice = &m;
      }
    }
  }
  return choice;
}

bool GR_D3D_BeginScene() {
  if (!D3DDevice || SceneDepth != 0) return false;
  const pg::Result hr = D3DDevice->TestCooperativeLevel();
  if (hr == pg::kErrDeviceNotReset || (hr == pg::kErrDeviceLost && !UsePlainD3D9)) GR_D3D_ResetAndRestore();
  if (!D3DDevice) return false;
  D3DDevice->BeginScene();
  PopAllTargets();
  int w = 0, h = 0;
  if (GR_Window_GetClientSize(&w, &h)) {
    ClientWidth = w;
    ClientHeight = h;
  }
  if (g_GfxHooks.overlayBeginFrame) g_GfxHooks.overlayBeginFrame();
  SceneDepth += 1;
  return true;
}

bool GR_D3D_EndScene() {
  if (!D3DDevice || SceneDepth != 1) return false;
  GraphicsFlush();
  if (g_GfxHooks.overlayDraw) g_GfxHooks.overlayDraw();
  SceneDepth -= 1;
  GraphicsFlush();
  const int depth = g_GfxHooks.targetStackDepth ? g_GfxHooks.targetStackDepth() : 0;
  if (depth == 1) {
    if (g_GfxHooks.popTarget) g_GfxHooks.popTarget();
  } else if (g_GfxHooks.dropTargetStack) {
    g_GfxHooks.dropTargetStack();
  }
  GraphicsFlush();
  GR_Batch_EndFrame();
  D3DDevice->EndScene();
  PopAllTargets();
  return true;
}

bool GR_D3D_Present() {
  GR_Window_ShowPending();
  if (!D3DDevice) return false;
  // Waiting for the vertical blank needs the raster status, which this
  // device does not report: the wait ends at once, as when the query fails.
  return pg::Succeeded(D3DDevice->Present());
}

bool Start_Frame() {
  if (!D3DDevice) return false;
  if (g_GfxHooks.profilerPush) g_GfxHooks.profilerPush("Start_Frame");
  GR_D3D_BeginScene();
  if (g_GfxHooks.profilerPop) g_GfxHooks.profilerPop();
  return true;
}

bool End_Frame(bool present) {
  if (!D3DDevice) return false;
  if (g_GfxHooks.profilerPush) g_GfxHooks.profilerPush("End_Frame");
  GR_D3D_EndScene();
  const uint64_t before = NowMicros();
  if (present) GR_D3D_Present();
  PresentTime = NowMicros() - before;
  if (g_GfxHooks.profilerPop) g_GfxHooks.profilerPop();
  return true;
}

bool GR_D3D_Reset() {
  if (!FullScreen && RememberedWidth != -1) {
    if (PendingWindowWidth == -1) {
      PendingWindowWidth = RememberedWidth;
      PendingWindowHeight = RememberedHeight;
    }
    RememberedWidth = RememberedHeight = -1;
  }
  PopAllTargets();
  if (!D3DDevice) return false;
  pg::DisplayMode mode;
  if (!pg::Succeeded(D3DInterface->GetAdapterDisplayMode(0, &mode))) return false;
  if (D3DInterface->CheckDeviceMultiSampleType(0, pg::kDevTypeHal, mode.format, true, MultiSampleType) != pg::kOk) {
    MultiSampleType = 0;
    ResetSwapEffect = pg::SWAPEFFECT_COPY;
  }
  PresentParams.presentationInterval = PresentInterval(VSyncOn);
  const bool pending = PendingWindowWidth != -1 && PendingWindowHeight != -1;
  int32_t w = pending ? PendingWindowWidth : DeviceWidth;
  int32_t h = pending ? PendingWindowHeight : DeviceHeight;
  if (!FullScreen) {
    GR_Window_ApplyStyle(false);
    PresentParams.windowed = 1;
    if (!pending) {
      w = WindowedWidth;
      h = WindowedHeight;
      ClientWidth = w;
      ClientHeight = h;
    }
  } else {
    GR_Window_ApplyStyle(true);
    PresentParams.windowed = 0;
    if (AdapterCount) {
      w = static_cast<int32_t>(AdapterTable[0].desktopWidth);
      h = static_cast<int32_t>(AdapterTable[0].desktopHeight);
    }
    // The window covers the desktop only once the window manager has made it
    // do so, and never without one: the picture goes into what the window
    // really covers. A later size change of the full-screen window resets
    // the device again (GR_Window_HandleEvent).
    int32_t cw = 0, ch = 0;
    if (GR_Window_GetClientSize(&cw, &ch) && cw > 0 && ch > 0) {
      w = cw;
      h = ch;
    }
    DeviceWidth = w;
    DeviceHeight = h;
  }
  PresentParams.backBufferCount = AlternateSync ? 2 : 1;
  PresentParams.swapEffect = AlternateSync ? pg::SWAPEFFECT_FLIPEX : ResetSwapEffect;
  PresentParams.multiSampleType = MultiSampleType;
  PresentParams.backBufferWidth = static_cast<uint32_t>(w);
  PresentParams.backBufferHeight = static_cast<uint32_t>(h);
  pg::Result hr = D3DDevice->Reset(&PresentParams);
  if (!pg::Succeeded(hr)) {
    DebugConsole->Output("Reset() Failed: %X\n", static_cast<uint32_t>(hr));
    if (AlternateSync) {
      AlternateSync = false;
      PresentParams.presentationInterval = VSyncOn ? pg::kPresentIntervalDefault : pg::kPresentIntervalImmediate;
      PresentParams.swapEffect = ResetSwapEffect;
      PresentParams.backBufferCount = 1;
      hr = D3DDevice->Reset(&PresentParams);
    }
    if (!pg::Succeeded(hr)) {
      MultiSampleType = 0;
      ResetSwapEffect = pg::SWAPEFFECT_DISCARD;
      PresentParams.swapEffect = pg::SWAPEFFECT_DISCARD;
      PresentParams.multiSampleType = 0;
      DebugConsole->Output("Change SWAP+Multisample type effect, try Reset() again\n");
      hr = D3DDevice->Reset(&PresentParams);
      if (!pg::Succeeded(hr)) return false;
    }
  }
  if (pending) {
    if (!FullScreen) {
      DeviceWidth = PendingWindowWidth;
      DeviceHeight = PendingWindowHeight;
    }
    GR_D3D_SetScreenSize(DeviceWidth, DeviceHeight);
  }
  if (!FullScreen) {
    if (pending) {
      WindowedWidth = PendingWindowWidth;
      WindowedHeight = PendingWindowHeight;
    }
    DeviceWidth = ClientWidth = WindowedWidth;
    DeviceHeight = ClientHeight = WindowedHeight;
    if (!UserResized) {
      GR_Window_SetClientSize(WindowedWidth, WindowedHeight);
      GR_Window_SetPosition((GR_Display_GetWidth() - WindowedWidth) / 2, (GR_Display_GetHeight() - WindowedHeight) / 2);
    }
    GR_D3D_SetScreenSize(WindowedWidth, WindowedHeight);
  } else {
    if (pending) {
      WindowedWidth = PendingWindowWidth;
      WindowedHeight = PendingWindowHeight;
    }
    // The application surface is letter-boxed into the whole screen, and the
    // mouse is mapped through the same area.
    GR_D3D_SetScreenSize(DeviceWidth, DeviceHeight);
  }
  UserResized = false;
  GR_D3D_Clear(0, 1.0f, 0, 7);
  PendingWindowWidth = PendingWindowHeight = -1;
  GR_RenderState_ReapplyAll();
  return true;
}

bool GR_D3D_ResetAndRestore() {
  if (g_GfxHooks.surfaceFreeAll) g_GfxHooks.surfaceFreeAll();
  if (!GR_D3D_Reset()) return false;
  GR_D3D_Clear(0, 1.0f, 0, 7);
  GR_RenderState_ReapplyAll();
  return true;
}

bool GR_D3D_ShadersSupported() {
  return (DeviceCaps.vertexShaderVersion & 0xFFFF) >= 0x200 && (DeviceCaps.pixelShaderVersion & 0xFFFF) >= 0x200;
}

void GR_D3D_Shutdown() {
  if (WhiteTexture != -1) {
    if (g_GfxHooks.freeTexture) g_GfxHooks.freeTexture(WhiteTexture);
    WhiteTexture = -1;
  }
  if (g_GfxHooks.surfaceFreeAll) g_GfxHooks.surfaceFreeAll();
  if (g_GfxHooks.releaseUserVertexBuffers) g_GfxHooks.releaseUserVertexBuffers();
  GR_Batch_FreeAll();
  GR_D3D_Release();
}

void GR_D3D_Release() {
  PopAllTargets();
  if (D3DDevice) {
    D3DDevice->Release();
    D3DDevice = nullptr;
  }
  if (D3DInterfaceEx) {
    D3DInterfaceEx->Release();
    D3DInterfaceEx = nullptr;
  } else if (D3DInterface) {
    D3DInterface->Release();
  }
  D3DInterface = nullptr;
  FreeAdapterTable();
  RememberedWidth = RememberedHeight = -1;
}

// --- clear and read-back -----------------------------------------------------

void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags) {
  if (!D3DDevice || flags == 0 || SceneDepth != 1) return;
  GraphicsFlush();
  const uint32_t argb = (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
  if (!ManualClears) {
    D3DDevice->Clear(flags, argb, depth, stencil);
    return;
  }
  // Drawn clear: a quad over every bound target with identity transforms.
  pg::Texture* targets[4] = {};
  uint32_t n = 0;
  for (uint32_t i = 0; i < MaxRenderTargets && i < 4; ++i) {
    pg::Texture* t = D3DDevice->GetRenderTarget(i);
    if (i == 0 || t) targets[n++] = t;  // target 0 is always bound (null: the back buffer)
  }
  float saved[3][16];
  GR_3D_GetMatrix(kMatrixProjection, saved[0]);
  GR_3D_GetMatrix(kMatrixView, saved[1]);
  GR_3D_GetMatrix(kMatrixWorld, saved[2]);
  g_RenderStateManager.SaveStates();
  const int32_t shader = g_GfxHooks.shaderCurrent ? g_GfxHooks.shaderCurrent() : -1;
  if (g_GfxHooks.shaderMakeCurrent) g_GfxHooks.shaderMakeCurrent(-1);
  g_RenderStateManager.SetRenderState(ERS_DEPTHTEST, 1);
  g_RenderStateManager.SetRenderState(ERS_DEPTHFUNC, 8);
  g_RenderStateManager.SetRenderState(ERS_ALPHABLEND, 0);
  g_RenderStateManager.SetRenderState(ERS_ALPHATEST, 0);
  g_RenderStateManager.SetRenderState(ERS_LIGHTING, 0);
  g_RenderStateManager.SetRenderState(ERS_CULLMODE, 0);
  g_RenderStateManager.SetRenderState(ERS_COLOURWRITE, (flags & 1) ? 15 : 0);
  g_RenderStateManager.SetRenderState(ERS_DEPTHWRITE, (flags & 2) ? 1 : 0);
  HalfPixelOffset = false;
  SetIdentity(kMatrixWorld);
  SetIdentity(kMatrixView);
  SetIdentity(kMatrixProjection);
  pg::Viewport viewport;
  D3DDevice->GetViewport(&viewport);
  for (uint32_t i = 1; i < n; ++i) D3DDevice->SetRenderTarget(i, nullptr);
  for (uint32_t i = 0; i < n; ++i) {
    if (n > 1) {
      D3DDevice->SetRenderTarget(0, targets[i]);
      D3DDevice->SetViewport(viewport);
    }
    auto* v = static_cast<VertexColour*>(AllocBatchVertices(pg::PT_TRIANGLESTRIP, nullptr, 16, 4));
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int k = 0; k < 4; ++k) v[k] = {corners[k][0], corners[k][1], depth, argb};
    GraphicsFlush();
  }
  if (n > 1) {
    D3DDevice->SetRenderTarget(0, targets[0]);
    for (uint32_t i = 1; i < n; ++i) D3DDevice->SetRenderTarget(i, targets[i]);
    D3DDevice->SetViewport(viewport);
  }
  g_RenderStateManager.RestoreStates();
  GR_3D_SetMatrix(kMatrixWorld, saved[2]);
  GR_D3D_MarkViewBoundsDirty();
  GR_3D_SetMatrix(kMatrixView, saved[1]);
  GR_D3D_MarkViewBoundsDirty();
  GR_3D_SetMatrix(kMatrixProjection, saved[0]);
  GR_D3D_MarkViewBoundsDirty();
  if (g_GfxHooks.shaderMakeCurrent) g_GfxHooks.shaderMakeCurrent(shader);
  HalfPixelOffset = true;
}

uint8_t* GR_D3D_ReadRegion(int32_t x, int32_t y, int32_t* width, int32_t* height, int32_t areaWidth, int32_t areaHeight) {
  return GR_Surface_ReadRegion(areaWidth, areaHeight, x, y, width, height);
}

uint32_t GR_D3D_GetPixel(int32_t x, int32_t y) {
  int32_t w = 1, h = 1;
  uint8_t* block = GR_D3D_ReadRegion(x, y, &w, &h, ScreenWidth, ScreenHeight);
  if (!block) return 0;
  const uint32_t argb = static_cast<uint32_t>(block[0]) | (static_cast<uint32_t>(block[1]) << 8) |
                        (static_cast<uint32_t>(block[2]) << 16) | (static_cast<uint32_t>(block[3]) << 24);
  KW_FREE(block);
  return (argb & 0xFF00FF00u) | ((argb & 0xFF) << 16) | ((argb >> 16) & 0xFF);
}
