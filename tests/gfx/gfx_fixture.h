// Shared set-up for the device-layer tests: a capturing debug console, a
// message-box and exit recorder, and start-up / shutdown of the device on a
// chosen interface.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gfx/recording.h"
#include "runner/core/console.h"
#include "runner/core/graphics_interface.h"
#include "runner/core/memory.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/view.h"
#include "runner/gfx/window.h"

namespace gfxtest {

class CapturingConsole : public tagIConsole {
 public:
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
    char buf[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    text += buf;
  }
  // The captured text split into lines (without the newline).
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        out.push_back(text.substr(start, i - start));
        start = i + 1;
      }
    }
    return out;
  }
  std::string text;
};

// The current target's top-left width x height pixels as 0xAARRGGBB, after
// flushing the batch; empty when nothing can be read.
inline std::vector<uint32_t> ReadBackArgb(int32_t width, int32_t height) {
  GraphicsFlush();
  int32_t w = width, h = height;
  uint8_t* block = GR_D3D_ReadRegion(0, 0, &w, &h, width, height);
  std::vector<uint32_t> px;
  if (!block) return px;
  px.resize(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < px.size(); ++i)
    px[i] = block[i * 4] | (block[i * 4 + 1] << 8) | (block[i * 4 + 2] << 16) |
            (static_cast<uint32_t>(block[i * 4 + 3]) << 24);
  MemoryManager::Free(block);
  return px;
}

// The OpenGL interface on a surfaceless EGL context, with textures made at
// once; null (and the reason to skip the test in `skip`) when this machine
// has no such context.
inline platform::gfx::Interface* HeadlessGl(std::string* skip) {
  const char* error = nullptr;
  platform::gfx::Interface* iface = platform::gfx::CreateInterface(platform::gfx::Backend::Headless, nullptr, &error);
  if (!iface) *skip = std::string("no OpenGL context on the surfaceless EGL platform: ") + (error ? error : "unknown");
  g_GfxGame.createTexturesOnDemand = false;
  return iface;
}

inline std::vector<std::string> g_messages;
inline std::vector<int> g_exits;
inline platform::gfx::Interface* g_nextInterface = nullptr;

inline platform::gfx::Interface* TakeInterface() { return g_nextInterface; }
inline void RecordMessage(const char*, const char* text) { g_messages.emplace_back(text); }
inline void RecordExit(int code) { g_exits.push_back(code); }

// Brings the device layer up on a given interface (or fails to) and down again.
class DeviceHarness {
 public:
  DeviceHarness() {
    m_savedDebug = g_Console.debug;
    m_savedOutput = g_Console.output;
    m_savedSettings = g_Console.settings;
    g_Console.debug = &debug;
    g_Console.output = &output;
    g_Console.settings.headless = true;
    g_messages.clear();
    g_exits.clear();
    g_GfxProcess.platform = {};
    g_GfxProcess.platform.create = TakeInterface;
    g_GfxProcess.platform.messageBox = RecordMessage;
    GraphicsInterface graphics = m_savedGraphics;
    graphics.device = {};
    graphics.device.exitProcess = RecordExit;
    Graphics_Install(graphics);
    g_GfxProcess.windowState.virtualDisplay = {};
    ResetDeviceGlobals();
  }
  ~DeviceHarness() {
    GR_D3D_Shutdown();
    g_Console.debug = m_savedDebug;
    g_Console.output = m_savedOutput;
    g_Console.settings = m_savedSettings;
    g_GfxProcess.platform = {};
    Graphics_Install(m_savedGraphics);
    g_nextInterface = nullptr;
  }

  static void ResetDeviceGlobals() {
    g_GfxProcess.plainInterface = true;
    g_GfxGame.alternateSync = false;
    g_GfxProcess.manualClears = g_GfxProcess.intelWorkaround = g_GfxProcess.skipVendorCheck =
        g_GfxProcess.softwareVertexProcessing = false;
    g_GfxGame.fullScreen = false;
    g_GfxProcess.sceneDepth = 0;
    g_GfxGame.userResized = false;
    g_GfxGame.pendingWidth = g_GfxGame.pendingHeight = g_GfxGame.rememberedWidth = g_GfxGame.rememberedHeight = -1;
    g_GfxProcess.view.screenWidth = 640;
    g_GfxProcess.view.screenHeight = 480;
    g_GfxProcess.view.viewportWidth = g_GfxProcess.view.viewportHeight = -1;
    g_GfxGame.vertexBufferMethod = 0;
    g_GfxGame.compressTextures = false;
    g_GfxProcess.view.mode3D = false;
    g_GfxProcess.view.halfPixelOffset = true;
    g_GfxProcess.counters.drawCalls = 0;
    g_GfxGame.displayResetCountdown = 0;
  }

  // Window sizes as the window module sets them, then the device start-up.
  bool Start(platform::gfx::Interface* iface, int32_t width, int32_t height, uint32_t flags = 0) {
    g_nextInterface = iface;
    GR_Window_Create(width, height, flags, /*headless=*/true);
    return GR_D3D_Init(nullptr, width, height, flags);
  }

  CapturingConsole debug, output;

 private:
  tagIConsole* m_savedDebug;
  tagIConsole* m_savedOutput;
  ConsoleSettings m_savedSettings;
  const GraphicsInterface m_savedGraphics = Graphics();
};

inline platform::gfx::WindowEvent Resize(int width, int height) {
  platform::gfx::WindowEvent e;
  e.kind = platform::gfx::WindowEventKind::Resized;
  e.width = width;
  e.height = height;
  return e;
}

inline platform::gfx::RecordingConfig OneAdapter() {
  platform::gfx::RecordingConfig c;
  c.adapters.push_back(platform::gfx::DefaultRecordingAdapter());
  return c;
}

}  // namespace gfxtest
