/*
 * Owns the life of the graphics device: it creates the interface, lists the adapters, opens the
 * device with ever plainer settings, brackets each frame, resets the device on a size or mode
 * change and releases it. State that outlasts a game sits in g_GfxProcess, the current game's
 * settings in g_GfxGame, and hooks in Graphics().device can stand in for or add to single steps.
 * sceneDepth ties the frame calls together: GR_D3D_BeginScene raises it from 0 to 1,
 * GR_D3D_EndScene takes it back, and GR_D3D_Clear works only while it is 1. The batch is flushed
 * before the device state it depends on changes.
 */
#include "runner/gfx/device.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/platform.h"
#include "runner/core/console.h"
#include "runner/core/graphics_interface.h"
#include "runner/core/memory.h"
#include "runner/core/output_watch.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/matrix.h"
#include "runner/gfx/readback.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/render_target.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/shader.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/tpage.h"
#include "runner/gfx/vertex_buffer.h"
#include "runner/gfx/vertex_format.h"
#include "runner/gfx/view.h"
#include "runner/gfx/window.h"

namespace pg = platform::gfx;

namespace {

constexpr uint32_t kBehaviourHardware = pg::CREATE_HARDWARE_VERTEXPROCESSING | pg::CREATE_FPU_PRESERVE;  // 0x42
constexpr uint32_t kBehaviourSoftware = pg::CREATE_SOFTWARE_VERTEXPROCESSING | pg::CREATE_FPU_PRESERVE;  // 0x22

// The steady clock does not jump when the system time is set, so the difference End_Frame takes
// cannot come out negative with it. A hook, if set, replaces the clock altogether.
uint64_t NowMicros() {
  if (Graphics().device.timeMicros) return Graphics().device.timeMicros();
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// alternateSync outranks vsync, so this has to be asked again whenever either has changed.
uint32_t PresentInterval(bool vsync) {
  if (g_GfxGame.alternateSync) return pg::kPresentIntervalOne;
  return vsync ? pg::kPresentIntervalDefault : pg::kPresentIntervalImmediate;
}

pg::Interface* CreatePlatformInterface(pg::Window* window) {
  const char* error = nullptr;
  pg::Interface* i = pg::CreateInterface(g_GfxProcess.backend, window, &error);
  if (!i && error) g_Console.debug->Output("Graphics interface unavailable: %s\n", error);
  return i;
}

void PopAllTargets() { GR_Surface_PopAllTargets(); }

// The mode lists go before the table that holds their pointers. Records returned by
// GR_D3D_ChooseDisplayMode point into those lists and are dead after this call.
void FreeAdapterTable() {
  for (uint32_t i = 0; i < g_GfxProcess.adapterCount; ++i) KW_FREE(g_GfxProcess.adapters[i].modes);
  KW_FREE(g_GfxProcess.adapters);
  g_GfxProcess.adapters = nullptr;
  g_GfxProcess.adapterCount = 0;
}

// View bounds are derived from the matrices, so each matrix change here is followed by marking
// them dirty.
void SetIdentity(int kind) {
  float m[16];
  GR_Matrix_Identity(m);
  GR_3D_SetMatrix(kind, m);
  GR_D3D_MarkViewBoundsDirty();
}

}  // namespace

void GR_MessageBox(const char* text) {
  const char* caption = GR_Window_GetCaption();
  if (g_GfxProcess.platform.messageBox) g_GfxProcess.platform.messageBox(caption, text);
  else if (!g_Console.settings.headless) platform::ShowMessageBox(caption, text, platform::MessageBoxKind::Info);
  else g_Console.debug->Output("%s\n", text);  // no display to show a box on: the text goes to the log
}

bool GR_D3D_Init(pg::Window* window, int32_t width, int32_t height, uint32_t flags) {
  // The screen is cut down to the client area: 1280 x 720 asked for in a client area of 1024 x 768
  // gives 1024 x 720.
  g_GfxProcess.view.screenWidth = width < g_GfxProcess.clientWidth ? width : g_GfxProcess.clientWidth;
  g_GfxProcess.view.screenHeight = height < g_GfxProcess.clientHeight ? height : g_GfxProcess.clientHeight;
  const int32_t depth = GR_Display_GetColourDepth();
  if (depth != 16 && depth != 32) {
    const char* text =
        "This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in your display "
        "properties and run again.";
    if (Graphics().device.showMessage) Graphics().device.showMessage(text);
    else GR_MessageBox(text);
    return false;
  }
  const bool result = GR_D3D_CreateDevice(window, g_GfxProcess.view.screenWidth, g_GfxProcess.view.screenHeight, flags);
  SetIdentity(kMatrixWorld);
  GR_Texture_ResetTable();
  g_GfxProcess.renderStates.Construct();
  GR_RenderState_ReapplyAll();
  GR_D3D_Clear(0, 1.0f, 0, 7);
  // GR_D3D_CreateDevice can come back without a device, so the flush and the viewport are guarded;
  // its result is returned only after the remaining set-up has run.
  if (g_GfxProcess.device) {
    GraphicsFlush();
    GR_D3D_SetViewport(0, 0, g_GfxProcess.deviceWidth, g_GfxProcess.deviceHeight);
  }
  GR_D3D_SetView(0, 0, static_cast<float>(g_GfxProcess.deviceWidth), static_cast<float>(g_GfxProcess.deviceHeight), 0);
  g_GfxProcess.sceneDepth = 0;
  if (Graphics().device.overlayInit) Graphics().device.overlayInit();
  // -1 means that no white texture exists. It is made after the texture table was reset above, and
  // GR_D3D_Shutdown puts the mark back to -1 so that a later start makes a new one.
  if (g_GfxProcess.whiteTexture == -1) g_GfxProcess.whiteTexture = GR_Texture_CreateWhite();
  return result;
}

// The bits of `flags`: 1 full screen, 2 vertical sync, 4 software vertex processing, 8
// interpolation, 16 keep the aspect ratio. A value of 19 is 16 + 2 + 1: full screen, synchronised,
// aspect ratio kept.
bool GR_D3D_CreateDevice(pg::Window* window, int32_t width, int32_t height, uint32_t flags) {
  g_GfxProcess.window = window;
  // A successful compositor hook selects the extended interface even if the plain one was asked
  // for. This has to be settled before the present interval is worked out, since alternateSync may
  // be switched off here.
  if (g_GfxProcess.platform.loadCompositor && g_GfxProcess.platform.loadCompositor()) {
    g_Console.debug->Output("Enable DwmEnableMMCSS\n");
    g_GfxProcess.plainInterface = false;
  } else if (g_GfxProcess.plainInterface) {
    g_GfxGame.alternateSync = false;  // flip-ex needs the extended interface
  }
  g_GfxGame.vsync = (flags & 2) != 0;
  uint32_t interval = PresentInterval(g_GfxGame.vsync);
  g_GfxGame.interpolateDefault = (flags & 8) != 0;
  std::memset(g_GfxProcess.settings.textureInterpolate, g_GfxGame.interpolateDefault ? 1 : 0,
              sizeof g_GfxProcess.settings.textureInterpolate);
  g_GfxGame.keepAspectRatio = (flags & 16) != 0;
  const uint32_t behaviour = ((flags & 4) || g_GfxProcess.softwareVertexProcessing) ? kBehaviourSoftware
                                                                                    : kBehaviourHardware;

  if (g_GfxProcess.plainInterface) {
    g_Console.debug->Output("Create D3D9 interface\n");
    g_GfxProcess.iface = g_GfxProcess.platform.create ? g_GfxProcess.platform.create()
                                                      : CreatePlatformInterface(window);
    if (!g_GfxProcess.iface) {
      GR_MessageBox("Failed to create Direct3D 9 device");
      return false;
    }
    g_GfxProcess.ifaceEx = nullptr;
    // The managed pool exists only with the plain interface; Direct3D 9Ex devices do not accept
    // it, so the other branch puts resources in the default pool.
    g_GfxProcess.resourcePool = pg::POOL_MANAGED;
  } else {
    g_Console.debug->Output("Create D3D9Ex interface\n");
    g_GfxProcess.ifaceEx = g_GfxProcess.platform.createEx ? g_GfxProcess.platform.createEx()
                           : g_GfxProcess.platform.create ? g_GfxProcess.platform.create()
                                                          : CreatePlatformInterface(window);
    if (!g_GfxProcess.ifaceEx) {
      GR_MessageBox("Failed to create Direct3D 9ex device");
      return false;
    }
    // Both pointers now name the same object, which counts as one reference: GR_D3D_Release
    // releases one of them, not both.
    g_GfxProcess.iface = g_GfxProcess.ifaceEx;
    g_GfxProcess.resourcePool = pg::POOL_DEFAULT;
  }

  g_Console.debug->Output("Enumerate Adapters\n");
  // The table has to be filled first: the vendor check reads its first record, and the chosen mode
  // is a pointer into it.
  GR_D3D_EnumerateAdapters();
  GR_D3D_CheckAdapterVendor();
  const DisplayModeRecord* mode = GR_D3D_ChooseDisplayMode(width, height);
  // Without a listed mode the device goes on the first adapter.
  const uint32_t adapter = mode ? mode->adapter : (g_GfxProcess.adapterCount ? g_GfxProcess.adapters[0].ordinal : 0);

  // The chosen mode supplies just the adapter. The back buffer takes the requested size, or for
  // full screen the desktop size of the first adapter.
  int32_t bbWidth = width, bbHeight = height;
  if ((flags & 1) && g_GfxProcess.adapterCount) {
    bbWidth = static_cast<int32_t>(g_GfxProcess.adapters[0].desktopWidth);
    bbHeight = static_cast<int32_t>(g_GfxProcess.adapters[0].desktopHeight);
  }
  g_Console.debug->Output("Selected Resolution: %dx%d\n", bbWidth, bbHeight);
  g_Console.debug->Output("Prepare to create device\n");

  g_GfxProcess.present = {};
  g_GfxProcess.present.backBufferWidth = static_cast<uint32_t>(bbWidth);
  g_GfxProcess.present.backBufferHeight = static_cast<uint32_t>(bbHeight);
  g_GfxProcess.present.backBufferFormat = pg::FMT_A8R8G8B8;
  g_GfxProcess.present.backBufferCount = g_GfxGame.alternateSync ? 2 : 1;
  g_GfxProcess.present.swapEffect = g_GfxGame.alternateSync ? pg::SWAPEFFECT_FLIPEX : pg::SWAPEFFECT_COPY;
  g_GfxProcess.present.enableAutoDepthStencil = 1;
  g_GfxProcess.present.autoDepthStencilFormat = pg::FMT_D24S8;
  g_GfxProcess.present.presentationInterval = interval;
  g_GfxProcess.resetSwapEffect = g_GfxProcess.present.swapEffect;
  g_GfxProcess.multiSampleType = 0;
  // The full-screen state is this process's own, not shared with other
  // running copies: each copy is a process of its own and none reads
  // another's state.
  g_GfxGame.fullScreen = (flags & 1) != 0;
  g_GfxProcess.present.windowed = g_GfxGame.fullScreen ? 0 : 1;

  g_Console.debug->Output(
      "Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, %s\n",
      (behaviour & pg::CREATE_SOFTWARE_VERTEXPROCESSING) ? "Software vertex processing" : "Hardware vertex processing");
  // The first of up to three attempts. If alternateSync was on, the second drops the flip swap
  // chain; the last one falls back to a 16-bit depth buffer, the discard swap effect and software
  // vertex processing.
  pg::Result hr = g_GfxProcess.iface->CreateDevice(adapter, pg::kDevTypeHal, window, behaviour, &g_GfxProcess.present,
                                                   &g_GfxProcess.device);
  if (!pg::Succeeded(hr) && g_GfxGame.alternateSync) {
    // The interval and the back buffer count were chosen for alternateSync as well, so they are
    // set again together with the swap effect.
    g_GfxGame.alternateSync = false;
    g_GfxProcess.present.presentationInterval = (flags & 2) ? pg::kPresentIntervalDefault
                                                            : pg::kPresentIntervalImmediate;
    g_GfxProcess.present.backBufferCount = 1;
    g_GfxProcess.present.swapEffect = pg::SWAPEFFECT_COPY;
    hr = g_GfxProcess.iface->CreateDevice(adapter, pg::kDevTypeHal, window, behaviour, &g_GfxProcess.present,
                                          &g_GfxProcess.device);
  }
  if (!pg::Succeeded(hr)) {
    g_GfxProcess.present.autoDepthStencilFormat = pg::FMT_D16;
    g_GfxProcess.present.swapEffect = pg::SWAPEFFECT_DISCARD;
    g_Console.debug->Output("Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n");
    hr = g_GfxProcess.iface->CreateDevice(adapter, pg::kDevTypeHal, window, kBehaviourSoftware, &g_GfxProcess.present,
                                          &g_GfxProcess.device);
  }
  if (!pg::Succeeded(hr)) {
    // The pointer is cleared before the message and the exit, as the exit hook may return; the
    // caller then gets false and finds no device.
    g_GfxProcess.device = nullptr;
    GR_MessageBox(
        "Failed to create Direct3D Device. Please check that your drivers are up-to-date. Alternatively try switching "
        "your computer to a lower resolution to reduce graphics memory requirements.");
    if (Graphics().device.exitProcess) Graphics().device.exitProcess(-1);
    else std::exit(-1);
    return false;
  }

  g_Console.debug->Output("Creating screen render target\n");
  g_GfxProcess.deviceWidth = bbWidth;
  g_GfxProcess.deviceHeight = bbHeight;
  g_Console.debug->Output("Get Device Caps\n");
  g_GfxProcess.device->GetDeviceCaps(&g_GfxProcess.caps);
  g_GfxProcess.supportedAALevels = 0;
  // Each sample count is a power of two and serves as its own bit: a device offering 2 and 4
  // samples but not 8 or 16 gives 6.
  for (uint32_t n : {2u, 4u, 8u, 16u}) {
    if (g_GfxProcess.iface->CheckDeviceMultiSampleType(0, pg::kDevTypeHal, g_GfxProcess.present.backBufferFormat, true,
                                                       n) == pg::kOk)
      g_GfxProcess.supportedAALevels |= n;
  }
  // At most 4, which is also the length of the target arrays in GR_D3D_Clear.
  g_GfxProcess.maxRenderTargets = std::min<uint32_t>(g_GfxProcess.caps.numSimultaneousRTs, 4);
  // -1 stands for no pending size; GR_D3D_Reset looks for it in both fields.
  g_GfxGame.pendingWidth = g_GfxGame.pendingHeight = -1;
  g_Console.debug->Output("Graphics initialisation end...\n");
  return true;
}

void GR_D3D_EnumerateAdapters() {
  FreeAdapterTable();
  const uint32_t n = g_GfxProcess.iface->GetAdapterCount();
  if (n == 0) return;
  g_GfxProcess.adapters = static_cast<AdapterRecord*>(KW_ALLOC_ZERO(n * static_cast<uint32_t>(sizeof(AdapterRecord))));
  uint32_t kept = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // A record is built in the next free slot, and a skipped adapter leaves its slot to the one
    // after it. Positions and ordinals can therefore differ: if adapter 1 of 0 to 2 is skipped,
    // position 1 holds ordinal 2.
    AdapterRecord& r = g_GfxProcess.adapters[kept];
    r = AdapterRecord{};
    if (!pg::Succeeded(g_GfxProcess.iface->GetDeviceCaps(i, pg::kDevTypeHal, &r.caps)) ||
        r.caps.deviceType != pg::kDevTypeHal)
      continue;
    pg::AdapterIdentifier id;
    g_GfxProcess.iface->GetAdapterIdentifier(i, 0, &id);
    std::memcpy(r.driver, id.driver, sizeof r.driver);
    r.driver[sizeof r.driver - 1] = '\0';
    std::memcpy(r.description, id.description, sizeof r.description);
    r.description[sizeof r.description - 1] = '\0';
    // Widened by way of unsigned char, so that a byte above 127 does not turn negative and become
    // a wrong 16-bit character.
    for (size_t c = 0; c < sizeof id.deviceName && id.deviceName[c]; ++c)
      r.deviceName[c] = static_cast<char16_t>(static_cast<unsigned char>(id.deviceName[c]));
    r.groupSize = r.caps.numberOfAdaptersInGroup;
    r.ordinal = i;
    pg::DisplayMode desk;
    if (pg::Succeeded(g_GfxProcess.iface->GetAdapterDisplayMode(i, &desk))) {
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
    // Two passes over the same list: the first counts the 16-bit and 32-bit modes, the second
    // stores them. The second also stops at `count`, so a list that has grown in between cannot
    // run past the block, and modeCount is what was really stored.
    for (uint32_t e = 0; g_GfxProcess.iface->EnumDisplaySettings(i, e, &m); ++e)
      if (m.bitsPerPixel == 16 || m.bitsPerPixel == 32) ++count;
    if (count) {
      r.modes = static_cast<DisplayModeRecord*>(
          KW_ALLOC_ZERO(count * static_cast<uint32_t>(sizeof(DisplayModeRecord))));
      uint32_t k = 0;
      for (uint32_t e = 0; k < count && g_GfxProcess.iface->EnumDisplaySettings(i, e, &m); ++e) {
        if (m.bitsPerPixel != 16 && m.bitsPerPixel != 32) continue;
        // The index kept is the one in the device's full list, not in this filtered one: with 8,
        // 16 and 32-bit modes at 0, 1 and 2, the two records carry 1 and 2.
        r.modes[k++] = {
            static_cast<int16_t>(m.width),       static_cast<int16_t>(m.height), static_cast<uint8_t>(m.bitsPerPixel),
            static_cast<uint8_t>(m.refreshRate), static_cast<uint16_t>(e),       i};
      }
      r.modeCount = k;
    }
    // Flag 1 marks a desktop higher than wide. Flag 2 marks an adapter that reports a group size
    // of 0, which in Direct3D 9 is a subordinate head of a multi-head card; its master's ordinal
    // is kept for the linking below.
    if (r.desktopWidth < r.desktopHeight) r.flags |= 1;
    if (r.groupSize == 0) {
      r.flags |= 2;
      r.masterOrdinal = r.caps.masterAdapterOrdinal;
    }
    ++kept;
  }
  g_GfxProcess.adapterCount = kept;
  // Linking waits until the table is complete, since a master may be listed after its subordinate.
  // Each subordinate goes in directly behind its master: with subordinates 1 and 2 of master 0 the
  // chain ends up as 0, 2, 1.
  for (uint32_t s = 0; s < g_GfxProcess.adapterCount; ++s) {
    AdapterRecord& sub = g_GfxProcess.adapters[s];
    if (!(sub.flags & 2)) continue;
    for (uint32_t m = 0; m < g_GfxProcess.adapterCount; ++m) {
      if (m == s || g_GfxProcess.adapters[m].ordinal != sub.masterOrdinal) continue;
      sub.master = &g_GfxProcess.adapters[m];
      sub.next = g_GfxProcess.adapters[m].next;
      g_GfxProcess.adapters[m].next = &sub;
    }
  }
}

void GR_D3D_CheckAdapterVendor() {
  if (g_GfxProcess.skipVendorCheck || g_GfxProcess.adapterCount == 0) return;
  char text[512];
  // A fixed 512 bytes are copied, so the record's driver field must be at least that long. The
  // search runs on this lowered copy and the table keeps the original spelling.
  std::memcpy(text, g_GfxProcess.adapters[0].driver, sizeof text);
  text[sizeof text - 1] = '\0';
  for (char* p = text; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  if (std::strstr(text, "intel")) {
    // From here on GR_D3D_Clear draws quads instead of calling the device's own clear.
    g_GfxProcess.manualClears = true;
    g_GfxProcess.intelWorkaround = true;
    g_Console.debug->Output("Switching to manual clears\n");
  }
}

const DisplayModeRecord* GR_D3D_ChooseDisplayMode(int32_t width, int32_t height) {
  if (g_GfxProcess.adapterCount == 0) return nullptr;
  const AdapterRecord& a = g_GfxProcess.adapters[0];
  const DisplayModeRecord* choice = nullptr;
  for (uint32_t i = 0; i < a.modeCount; ++i) {
    const DisplayModeRecord& m = a.modes[i];
    if (m.width < width || m.height < height) continue;
    // A later mode wins only if it is closer in both directions. For 800 x 600, 1024 x 768
    // replaces 1280 x 1024, but 1280 x 720 does not then replace 1024 x 768, being wider. Among
    // modes of equal size the first listed stays.
    if (!choice || (m.height - height < choice->height - height && m.width - width < choice->width - width))
      choice = &m;
  }
  if (choice) return choice;
  // Reached when no mode is large enough both ways: the nearest area is taken instead. For 1920 x
  // 1200, a 1680 x 1050 mode is off by about 0.23 and a 1280 x 1024 one by about 0.43, so the
  // former wins.
  const double area = static_cast<double>(static_cast<int64_t>(width) * height);
  double best = 99999999.0;
  for (uint32_t i = 0; i < a.modeCount; ++i) {
    const DisplayModeRecord& m = a.modes[i];
    const double measure = std::fabs(1.0 - (static_cast<double>(m.width) * m.height) / area);
    if (measure < best) {
      best = measure;
      choice = &m;
    } else if (measure == best && choice) {
      // A tie goes to 32 bits per pixel, then to the refresh rate nearest 60.
      if (m.bitsPerPixel == 32 &&
          (choice->bitsPerPixel != 32 || std::abs(m.refreshRate - 60) < std::abs(choice->refreshRate - 60)))
        choice = &m;
    }
  }
  return choice;
}

bool GR_D3D_BeginScene() {
  if (!g_GfxProcess.device || g_GfxProcess.sceneDepth != 0) return false;
  const pg::Result hr = g_GfxProcess.device->TestCooperativeLevel();
  // With the plain interface a lost device cannot be reset until it reports that it is ready, so a
  // loss alone is waited out from frame to frame. With the extended one the reset is tried at
  // once.
  if (hr == pg::kErrDeviceNotReset || (hr == pg::kErrDeviceLost && !g_GfxProcess.plainInterface))
    GR_D3D_ResetAndRestore();
  if (!g_GfxProcess.device) return false;
  g_GfxProcess.device->BeginScene();
  PopAllTargets();
  int w = 0, h = 0;
  // The client size is refreshed every frame that is begun; if the window cannot tell, the last
  // known size stays.
  if (GR_Window_GetClientSize(&w, &h)) {
    g_GfxProcess.clientWidth = w;
    g_GfxProcess.clientHeight = h;
  }
  if (Graphics().device.overlayBeginFrame) Graphics().device.overlayBeginFrame();
  g_GfxProcess.sceneDepth += 1;
  return true;
}

// Refused unless exactly one scene is open, so an unmatched call changes nothing.
bool GR_D3D_EndScene() {
  if (!g_GfxProcess.device || g_GfxProcess.sceneDepth != 1) return false;
  // The game's last vertices must reach the device before the overlay draws, or they would land on
  // top of it. The flush after the hook does the same for what the overlay left in the batch,
  // while its target is still bound.
  GraphicsFlush();
  if (Graphics().device.overlayDraw) Graphics().device.overlayDraw();
  g_GfxProcess.sceneDepth -= 1;
  GraphicsFlush();
  if (GR_Surface_TargetDepth() == 1) {
    GR_Surface_PopTarget();
  } else {
    GR_Surface_DropTargets();
  }
  GraphicsFlush();
  // The batch closes its frame while the device's scene is still open; only then does the device
  // end the scene.
  GR_Batch_EndFrame();
  g_GfxProcess.device->EndScene();
  PopAllTargets();
  return true;
}

bool GR_D3D_Present() {
  // The window is shown even when there is no device to present.
  GR_Window_ShowPending();
  if (!g_GfxProcess.device) return false;
  // Waiting for the vertical blank needs the raster status, which this
  // device does not report: the wait ends at once, as when the query fails.
  return pg::Succeeded(g_GfxProcess.device->Present());
}

bool Start_Frame() {
  if (!g_GfxProcess.device) return false;
  if (Graphics().device.profilerPush) Graphics().device.profilerPush("Start_Frame");
  // The result of GR_D3D_BeginScene is not passed on: true from Start_Frame says that a device was
  // there, not that a scene was opened.
  GR_D3D_BeginScene();
  if (Graphics().device.profilerPop) Graphics().device.profilerPop();
  return true;
}

bool End_Frame(bool present) {
  if (!g_GfxProcess.device) return false;
  if (Graphics().device.profilerPush) Graphics().device.profilerPush("End_Frame");
  GR_D3D_EndScene();
  // Only the present is timed, not the end of the scene. With `present` false the stored time is
  // close to 0.
  const uint64_t before = NowMicros();
  if (present) GR_D3D_Present();
  g_GfxProcess.presentTime = NowMicros() - before;
  if (Graphics().device.profilerPop) Graphics().device.profilerPop();
  return true;
}

bool GR_D3D_Reset() {
  // Back in a window, the remembered size becomes the pending one unless a newer size is already
  // waiting. It is used up either way, so it takes effect once.
  if (!g_GfxGame.fullScreen && g_GfxGame.rememberedWidth != -1) {
    if (g_GfxGame.pendingWidth == -1) {
      g_GfxGame.pendingWidth = g_GfxGame.rememberedWidth;
      g_GfxGame.pendingHeight = g_GfxGame.rememberedHeight;
    }
    g_GfxGame.rememberedWidth = g_GfxGame.rememberedHeight = -1;
  }
  PopAllTargets();
  if (!g_GfxProcess.device) return false;
  pg::DisplayMode mode;
  if (!pg::Succeeded(g_GfxProcess.iface->GetAdapterDisplayMode(0, &mode))) return false;
  // The desktop format may have changed since the last reset, so the sample count is tested again,
  // and given up if it no longer goes with that format.
  if (g_GfxProcess.iface->CheckDeviceMultiSampleType(0, pg::kDevTypeHal, mode.format, true,
                                                     g_GfxProcess.multiSampleType) != pg::kOk) {
    g_GfxProcess.multiSampleType = 0;
    g_GfxProcess.resetSwapEffect = pg::SWAPEFFECT_COPY;
  }
  g_GfxProcess.present.presentationInterval = PresentInterval(g_GfxGame.vsync);
  // A size counts as pending only when both fields are set. Otherwise the windowed size is used in
  // a window, and the desktop or client size in full screen.
  const bool pending = g_GfxGame.pendingWidth != -1 && g_GfxGame.pendingHeight != -1;
  int32_t w = pending ? g_GfxGame.pendingWidth : g_GfxProcess.deviceWidth;
  int32_t h = pending ? g_GfxGame.pendingHeight : g_GfxProcess.deviceHeight;
  if (!g_GfxGame.fullScreen) {
    GR_Window_ApplyStyle(false);
    g_GfxProcess.present.windowed = 1;
    if (!pending) {
      w = g_GfxGame.windowedWidth;
      h = g_GfxGame.windowedHeight;
      g_GfxProcess.clientWidth = w;
      g_GfxProcess.clientHeight = h;
    }
  } else {
    GR_Window_ApplyStyle(true);
    g_GfxProcess.present.windowed = 0;
    if (g_GfxProcess.adapterCount) {
      w = static_cast<int32_t>(g_GfxProcess.adapters[0].desktopWidth);
      h = static_cast<int32_t>(g_GfxProcess.adapters[0].desktopHeight);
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
    // In full screen the device size is taken over here; the pending size is not the device's in
    // this mode and is stored further down for the return to a window.
    g_GfxProcess.deviceWidth = w;
    g_GfxProcess.deviceHeight = h;
  }
  g_GfxProcess.present.backBufferCount = g_GfxGame.alternateSync ? 2 : 1;
  g_GfxProcess.present.swapEffect = g_GfxGame.alternateSync ? pg::SWAPEFFECT_FLIPEX : g_GfxProcess.resetSwapEffect;
  g_GfxProcess.present.multiSampleType = g_GfxProcess.multiSampleType;
  g_GfxProcess.present.backBufferWidth = static_cast<uint32_t>(w);
  g_GfxProcess.present.backBufferHeight = static_cast<uint32_t>(h);
  // Tried up to three times: as set up, then without the flip swap chain if alternateSync was on,
  // then with the discard swap effect and no multisampling. If the last fails the function returns
  // with the pending size still set, so the next reset asks for it again.
  pg::Result hr = g_GfxProcess.device->Reset(&g_GfxProcess.present);
  if (!pg::Succeeded(hr)) {
    g_Console.debug->Output("Reset() Failed: %X\n", static_cast<uint32_t>(hr));
    if (g_GfxGame.alternateSync) {
      g_GfxGame.alternateSync = false;
      g_GfxProcess.present.presentationInterval = g_GfxGame.vsync ? pg::kPresentIntervalDefault
                                                                  : pg::kPresentIntervalImmediate;
      g_GfxProcess.present.swapEffect = g_GfxProcess.resetSwapEffect;
      g_GfxProcess.present.backBufferCount = 1;
      hr = g_GfxProcess.device->Reset(&g_GfxProcess.present);
    }
    if (!pg::Succeeded(hr)) {
      g_GfxProcess.multiSampleType = 0;
      // Stored as well as used: later resets without alternateSync start from the discard effect.
      g_GfxProcess.resetSwapEffect = pg::SWAPEFFECT_DISCARD;
      g_GfxProcess.present.swapEffect = pg::SWAPEFFECT_DISCARD;
      g_GfxProcess.present.multiSampleType = 0;
      g_Console.debug->Output("Change SWAP+Multisample type effect, try Reset() again\n");
      hr = g_GfxProcess.device->Reset(&g_GfxProcess.present);
      if (!pg::Succeeded(hr)) return false;
    }
  }
  if (pending) {
    if (!g_GfxGame.fullScreen) {
      g_GfxProcess.deviceWidth = g_GfxGame.pendingWidth;
      g_GfxProcess.deviceHeight = g_GfxGame.pendingHeight;
    }
    GR_D3D_SetScreenSize(g_GfxProcess.deviceWidth, g_GfxProcess.deviceHeight);
  }
  if (!g_GfxGame.fullScreen) {
    if (pending) {
      g_GfxGame.windowedWidth = g_GfxGame.pendingWidth;
      g_GfxGame.windowedHeight = g_GfxGame.pendingHeight;
    }
    // After a windowed reset the device, client and windowed sizes agree.
    g_GfxProcess.deviceWidth = g_GfxProcess.clientWidth = g_GfxGame.windowedWidth;
    g_GfxProcess.deviceHeight = g_GfxProcess.clientHeight = g_GfxGame.windowedHeight;
    // If the user dragged the window to its new size it is left where it is. Otherwise it is sized
    // and centred: a 1280-wide window on a 1920-wide display goes to x = 320.
    if (!g_GfxGame.userResized) {
      GR_Window_SetClientSize(g_GfxGame.windowedWidth, g_GfxGame.windowedHeight);
      GR_Window_SetPosition((GR_Display_GetWidth() - g_GfxGame.windowedWidth) / 2,
                            (GR_Display_GetHeight() - g_GfxGame.windowedHeight) / 2);
    }
    GR_D3D_SetScreenSize(g_GfxGame.windowedWidth, g_GfxGame.windowedHeight);
  } else {
    // A size asked for during full screen does not alter the picture now; it is kept as the size
    // of the window to come back to.
    if (pending) {
      g_GfxGame.windowedWidth = g_GfxGame.pendingWidth;
      g_GfxGame.windowedHeight = g_GfxGame.pendingHeight;
    }
    // The application surface is letter-boxed into the whole screen, and the
    // mouse is mapped through the same area.
    GR_D3D_SetScreenSize(g_GfxProcess.deviceWidth, g_GfxProcess.deviceHeight);
  }
  g_GfxGame.userResized = false;
  GR_D3D_Clear(0, 1.0f, 0, 7);
  // Cleared only after a reset that worked, so a request is dropped once it has been carried out.
  g_GfxGame.pendingWidth = g_GfxGame.pendingHeight = -1;
  // A Direct3D 9 reset puts the device's render states back to their defaults, so the cached ones
  // have to be sent again.
  GR_RenderState_ReapplyAll();
  return true;
}

bool GR_D3D_ResetAndRestore() {
  // Surfaces go first: Direct3D 9 refuses a reset while render targets in the default pool are
  // still held.
  if (Graphics().device.surfaceFreeAll) Graphics().device.surfaceFreeAll();
  if (!GR_D3D_Reset()) return false;
  GR_D3D_Clear(0, 1.0f, 0, 7);
  GR_RenderState_ReapplyAll();
  // A recording played back can hold until the display has been reset (the
  // screen gallery's pictures of a new size): the line goes to the output's
  // watcher alone, never onto the console.
  if (const OutputWatcher watch = Console_OutputWatcher()) {
    char line[80];
    std::snprintf(line, sizeof line, "display reset: %d x %d, %s\n", g_GfxProcess.deviceWidth,
                  g_GfxProcess.deviceHeight, g_GfxGame.fullScreen ? "full screen" : "windowed");
    watch(line);
  }
  return true;
}

bool GR_D3D_ShadersSupported() {
  // The low 16 bits hold major and minor version: 0xFFFE0300 gives 0x300, version 3.0. Both shader
  // kinds must reach 2.0.
  return (g_GfxProcess.caps.vertexShaderVersion & 0xFFFF) >= 0x200 &&
         (g_GfxProcess.caps.pixelShaderVersion & 0xFFFF) >= 0x200;
}

// Everything made from the device is given up before the device itself: the white texture, the
// surfaces, the vertex buffers and the batch.
void GR_D3D_Shutdown() {
  if (g_GfxProcess.whiteTexture != -1) {
    GR_Texture_Free(g_GfxProcess.whiteTexture);
    g_GfxProcess.whiteTexture = -1;
  }
  if (Graphics().device.surfaceFreeAll) Graphics().device.surfaceFreeAll();
  VertexBuffer_ReleaseAllDevice();
  GR_Batch_FreeAll();
  GR_D3D_Release();
}

void Gfx_ResetGame() {
  Shader_FreeAll();
  VertexBuffer_FreeAll();
  VertexFormat_Reset();
  GR_TPE_ClearHandles();
  // Destroyed and built again in place, so all members return to their initial values while the
  // object keeps its address. g_GfxProcess is not rebuilt, so the device outlives the game.
  std::destroy_at(&g_GfxGame);
  std::construct_at(&g_GfxGame);
}

// The device is released before the interface that made it. Each pointer is cleared after use, so
// a second call finds nothing left to release.
void GR_D3D_Release() {
  PopAllTargets();
  if (g_GfxProcess.device) {
    g_GfxProcess.device->Release();
    g_GfxProcess.device = nullptr;
  }
  if (g_GfxProcess.ifaceEx) {
    g_GfxProcess.ifaceEx->Release();
    g_GfxProcess.ifaceEx = nullptr;
  } else if (g_GfxProcess.iface) {
    g_GfxProcess.iface->Release();
  }
  g_GfxProcess.iface = nullptr;
  FreeAdapterTable();
  g_GfxGame.rememberedWidth = g_GfxGame.rememberedHeight = -1;
}

// --- clear and read-back -----------------------------------------------------

void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags) {
  // Outside an open scene the call is ignored without a word, as it is with no flags.
  if (!g_GfxProcess.device || flags == 0 || g_GfxProcess.sceneDepth != 1) return;
  // Vertices still waiting were meant to be drawn before the clear and have to reach the device
  // first.
  GraphicsFlush();
  // Callers give red in the low byte, the device wants blue there: 0x000000FF becomes 0x00FF0000.
  // Alpha and green keep their places.
  const uint32_t argb = (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
  if (!g_GfxProcess.manualClears) {
    g_GfxProcess.device->Clear(flags, argb, depth, stencil);
    return;
  }
  // Drawn clear: a quad over every bound target with identity transforms.
  pg::Texture* targets[4] = {};
  uint32_t slots[4] = {};
  uint32_t n = 0;
  for (uint32_t i = 0; i < g_GfxProcess.maxRenderTargets && i < 4; ++i) {
    pg::Texture* t = g_GfxProcess.device->GetRenderTarget(i);
    if (i == 0 || t) {  // target 0 is always bound (null: the back buffer)
      slots[n] = i;
      targets[n++] = t;
    }
  }
  // Index 0 holds the projection, 1 the view and 2 the world matrix; the end of the function puts
  // them back by the same numbers.
  float saved[3][16];
  GR_3D_GetMatrix(kMatrixProjection, saved[0]);
  GR_3D_GetMatrix(kMatrixView, saved[1]);
  GR_3D_GetMatrix(kMatrixWorld, saved[2]);
  g_GfxProcess.renderStates.SaveStates();
  const int32_t shader = Shader_CurrentId();
  Shader_MakeCurrent(-1);
  // The depth test has to be on even though the quad must cover everything, as Direct3D 9 writes
  // no depth while the test is off.
  g_GfxProcess.renderStates.SetRenderState(ERS_DEPTHTEST, 1);
  g_GfxProcess.renderStates.SetRenderState(ERS_DEPTHFUNC, 8);
  g_GfxProcess.renderStates.SetRenderState(ERS_ALPHABLEND, 0);
  g_GfxProcess.renderStates.SetRenderState(ERS_ALPHATEST, 0);
  g_GfxProcess.renderStates.SetRenderState(ERS_LIGHTING, 0);
  g_GfxProcess.renderStates.SetRenderState(ERS_CULLMODE, 0);
  // The flags turn into write masks: with 2 alone the quad sets depth and touches no colour, with
  // 1 alone the reverse.
  g_GfxProcess.renderStates.SetRenderState(ERS_COLOURWRITE, (flags & 1) ? 15 : 0);
  g_GfxProcess.renderStates.SetRenderState(ERS_DEPTHWRITE, (flags & 2) ? 1 : 0);
  // A half-pixel shift would move the quad off the edges of the target. At the end it is simply
  // switched on again, not restored from a saved value, so it is taken to be on at entry.
  g_GfxProcess.view.halfPixelOffset = false;
  SetIdentity(kMatrixWorld);
  SetIdentity(kMatrixView);
  SetIdentity(kMatrixProjection);
  pg::Viewport viewport;
  g_GfxProcess.device->GetViewport(&viewport);
  // The device has no separate binding for the depth-stencil surface: a
  // target bound in slot 0 brings its own. Only the first target's depth is
  // cleared, so the quads of the others are drawn with depth writes off.
  // With several targets each is drawn alone in slot 0; the target stack puts
  // every slot back as it was. Binding a target resets the viewport to the
  // whole target, so it is set back each time: every target is cleared over
  // the viewport, as the device's own clear does, and the viewport survives.
  const bool pushed = n > 1 && GR_Surface_PushTarget();
  // The other slots are emptied so that each quad reaches the one target in slot 0 and no other.
  for (uint32_t i = 1; i < n; ++i) g_GfxProcess.device->SetRenderTarget(slots[i], nullptr);
  for (uint32_t i = 0; i < n; ++i) {
    if (n > 1) {
      g_GfxProcess.device->SetRenderTarget(0, targets[i]);
      g_GfxProcess.device->SetViewport(viewport);
      if (i == 1) g_GfxProcess.renderStates.SetRenderState(ERS_DEPTHWRITE, 0);
    }
    // 16 is the size of a VertexColour. The result needs no null test, and the corners from -1 to
    // 1 span the whole viewport under identity matrices.
    auto* v = static_cast<VertexColour*>(AllocBatchVertices(pg::PT_TRIANGLESTRIP, nullptr, 16, 4));
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int k = 0; k < 4; ++k) v[k] = {corners[k][0], corners[k][1], depth, argb};
    // Must stay inside the loop: the next turn binds another target, and a quad still in the batch
    // would be drawn into that one.
    GraphicsFlush();
  }
  if (n > 1) {
    if (pushed) {
      GR_Surface_PopTarget();
    } else {  // the stack is full: each slot is put back by hand
      for (uint32_t i = 0; i < n; ++i) g_GfxProcess.device->SetRenderTarget(slots[i], targets[i]);
    }
    g_GfxProcess.device->SetViewport(viewport);
  }
  // The saved states come back only after the last quad has been flushed, or it would be drawn
  // with them.
  g_GfxProcess.renderStates.RestoreStates();
  GR_3D_SetMatrix(kMatrixWorld, saved[2]);
  GR_D3D_MarkViewBoundsDirty();
  GR_3D_SetMatrix(kMatrixView, saved[1]);
  GR_D3D_MarkViewBoundsDirty();
  GR_3D_SetMatrix(kMatrixProjection, saved[0]);
  GR_D3D_MarkViewBoundsDirty();
  Shader_MakeCurrent(shader);
  g_GfxProcess.view.halfPixelOffset = true;
}

uint8_t* GR_D3D_ReadRegion(int32_t x, int32_t y, int32_t* width, int32_t* height, int32_t areaWidth,
                           int32_t areaHeight) {
  // The area's size comes first in the call below, so the arguments change order here. A block
  // that is returned belongs to the caller, who frees it with KW_FREE as GR_D3D_GetPixel does.
  return GR_Surface_ReadRegion(areaWidth, areaHeight, x, y, width, height);
}

uint32_t GR_D3D_GetPixel(int32_t x, int32_t y) {
  int32_t w = 1, h = 1;
  uint8_t* block = GR_D3D_ReadRegion(x, y, &w, &h, g_GfxProcess.view.screenWidth, g_GfxProcess.view.screenHeight);
  // A failed read gives 0, which a caller cannot tell from a transparent black pixel.
  if (!block) return 0;
  const uint32_t argb = static_cast<uint32_t>(block[0]) | (static_cast<uint32_t>(block[1]) << 8) |
                        (static_cast<uint32_t>(block[2]) << 16) | (static_cast<uint32_t>(block[3]) << 24);
  KW_FREE(block);
  // The block holds blue, green, red, alpha, and callers expect red in the low byte. Bytes 30 20
  // 10 FF (hexadecimal) form 0xFF102030 and are returned as 0xFF302010.
  return (argb & 0xFF00FF00u) | ((argb & 0xFF) << 16) | ((argb >> 16) & 0xFF);
}
