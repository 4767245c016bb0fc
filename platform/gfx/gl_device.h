// The OpenGL implementation of the device interface. It runs on any OpenGL
// 3.3 core context with clip control; a GLContext supplies the context (a
// window's or a surfaceless one).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/device9.h"

namespace platform::gfx {

class GLContext {
 public:
  virtual ~GLContext() = default;
  virtual bool MakeCurrent(Window* window) = 0;
  // Shows the default framebuffer of the window (nothing without one).
  virtual void Swap(Window* window) = 0;
  // Pixel size of the window's drawable; false without a window.
  virtual bool DrawableSize(Window* window, int* width, int* height) = 0;
  virtual void* GetProc(const char* name) = 0;
  virtual bool SetSwapInterval(int interval) = 0;
  // A context that shares this one's objects, for another thread: made on the
  // calling thread (any thread), and made current there with
  // MakeCurrent(nullptr). Null when the platform gives none.
  virtual std::unique_ptr<GLContext> CreateShared() { return nullptr; }
};

// Display information the interface reports for its one adapter.
struct GLDisplayInfo {
  DisplayMode desktop;
  std::vector<DisplayMode> modes;
  std::string deviceName = "DISPLAY1";
};

// Takes ownership of the context. Null (with a reason) when the context lacks
// what the device needs.
Interface* CreateGLInterface(std::unique_ptr<GLContext> context, GLDisplayInfo display, const char** error);

}  // namespace platform::gfx
