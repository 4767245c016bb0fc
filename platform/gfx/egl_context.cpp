// An OpenGL 3.3 core context without any surface (Mesa's surfaceless
// platform): no display server is needed, the device draws into its own
// framebuffers and reads them back.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <memory>

#include "platform/gfx/gl_device.h"

namespace platform::gfx {

namespace {

// An instance gets its context in one of two ways: Create opens the display and makes the first
// context, while CreateShared copies the display handle and makes a context in the same share
// group. Each instance destroys only its own context.
class EglContext final : public GLContext {
 public:
  // The display stays initialised for the life of the process (EGL keeps one
  // per platform and a later interface finds it again); only the context goes.
  ~EglContext() override {
    if (m_display != EGL_NO_DISPLAY) {
      // Unbound first, because EGL puts off destroying a context for as long as it is current on a
      // thread.
      eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      if (m_context != EGL_NO_CONTEXT) eglDestroyContext(m_display, m_context);
    }
  }

  bool Create(const char** error) {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Asked without a display, this lists the client extensions; the result is null where EGL has
    // none, so it is checked before strstr reads it.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!getPlatformDisplay || !clientExtensions || !std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless")) {
      *error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
      return false;
    }
    m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, &major, &minor)) {
      *error = "the surfaceless EGL display could not be initialised";
      return false;
    }
    // Has to precede NewContext: eglCreateContext makes a context for the API bound on the calling
    // thread, which is OpenGL ES by default.
    if (!eglBindAPI(EGL_OPENGL_API)) {
      *error = "EGL cannot bind the OpenGL API";
      return false;
    }
    m_context = NewContext(m_display, EGL_NO_CONTEXT);
    if (m_context == EGL_NO_CONTEXT) {
      *error = "no OpenGL 3.3 core context on the surfaceless EGL display";
      return false;
    }
    return true;
  }

  bool MakeCurrent(Window*) override {
    return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
  }
  void Swap(Window*) override {}
  // Returning false makes the device's Present wait with glFinish in place of a blit and swap, and
  // makes DrawIntoWindow unavailable.
  bool DrawableSize(Window*, int*, int*) override { return false; }
  void* GetProc(const char* name) override { return reinterpret_cast<void*>(eglGetProcAddress(name)); }
  bool SetSwapInterval(int) override { return true; }

  std::unique_ptr<GLContext> CreateShared() override {
    // The API is bound per thread.
    if (!eglBindAPI(EGL_OPENGL_API)) return nullptr;
    // Passing our context as the share partner lets textures made in one be used in the other.
    EGLContext shared = NewContext(m_display, m_context);
    if (shared == EGL_NO_CONTEXT) return nullptr;
    auto c = std::make_unique<EglContext>();
    c->m_display = m_display;
    c->m_context = shared;
    return c;
  }

 private:
  // The attributes are name and value pairs closed by EGL_NONE. No config is given, as there is no
  // surface to match. Failure comes back as EGL_NO_CONTEXT.
  static EGLContext NewContext(EGLDisplay display, EGLContext share) {
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    return eglCreateContext(display, EGL_NO_CONFIG_KHR, share, attributes);
  }

  EGLDisplay m_display = EGL_NO_DISPLAY;
  EGLContext m_context = EGL_NO_CONTEXT;
};

}  // namespace

Interface* CreateHeadlessGLInterface(const char** error) {
  auto ctx = std::make_unique<EglContext>();
  // Collected locally because the caller's `error` may be null. The messages are string literals,
  // so they outlive the discarded context.
  const char* reason = nullptr;
  if (!ctx->Create(&reason)) {
    if (error) *error = reason;
    return nullptr;
  }
  GLDisplayInfo display;
  // With no screen to ask, a fixed desktop mode and mode list are reported.
  display.desktop = {1920, 1080, 32, 60, FMT_X8R8G8B8};
  display.modes = {{640, 480, 32, 60, FMT_X8R8G8B8},
                   {800, 600, 32, 60, FMT_X8R8G8B8},
                   {1024, 768, 32, 60, FMT_X8R8G8B8},
                   {1280, 720, 32, 60, FMT_X8R8G8B8},
                   {1920, 1080, 32, 60, FMT_X8R8G8B8}};
  display.deviceName = "HEADLESS";
  return CreateGLInterface(std::move(ctx), std::move(display), error);
}

}  // namespace platform::gfx
