#include "runner/core/graphics_interface.h"

#include "runner/core/hook_audit.h"

namespace {

// The life cycle with no device: creation fails with a reason, frames do not
// start, no texture is made and everything else does nothing.
void NoDeviceRegister() {}
bool NoDeviceInit(int, int, uint32_t, std::string* error) {
  if (error) *error = "no graphics device is available in this build yet";
  return false;
}
bool NoDeviceStartFrame() { return false; }
void NoDeviceEndFrame(bool) {}
void NoDeviceClear(uint32_t) {}
void NoDevicePrepareForDialog() {}
bool NoDeviceGetInterpolation() { return false; }
void NoDeviceSetInterpolation(bool) {}
int NoDeviceTexture(const uint8_t*, size_t, int*, int*) { return -1; }
void NoDeviceFreeTexture(int) {}
void NoDeviceDrawQuad(int, float, float, float, float, int, int) {}
bool NoDeviceApply() { return false; }
bool NoDeviceReset() { return false; }
void NoDeviceFree() {}
void NoDeviceShutdown() {}

template <typename Fn>
constexpr void OrDefault(Fn*& entry, Fn* fallback) {
  if (!entry) entry = fallback;
}

constexpr GraphicsInterface WithDefaults(GraphicsInterface g) {
  GraphicsLife& l = g.life;
  OrDefault(l.registerBuiltinTextures, NoDeviceRegister);
  OrDefault(l.init, NoDeviceInit);
  OrDefault(l.startFrame, NoDeviceStartFrame);
  OrDefault(l.endFrame, NoDeviceEndFrame);
  OrDefault(l.clear, NoDeviceClear);
  OrDefault(l.prepareForDialog, NoDevicePrepareForDialog);
  OrDefault(l.getInterpolation, NoDeviceGetInterpolation);
  OrDefault(l.setInterpolation, NoDeviceSetInterpolation);
  OrDefault(l.textureFromPng, NoDeviceTexture);
  OrDefault(l.freeTexture, NoDeviceFreeTexture);
  OrDefault(l.drawQuad, NoDeviceDrawQuad);
  OrDefault(l.applyPendingWindowSize, NoDeviceApply);
  OrDefault(l.resetAndRestore, NoDeviceReset);
  OrDefault(l.freeTextures, NoDeviceFree);
  OrDefault(l.shutdown, NoDeviceShutdown);
  return g;
}

constinit GraphicsInterface g_graphics = WithDefaults({});

}  // namespace

const GraphicsInterface& Graphics() { return g_graphics; }

RUNNER_HOOK_SETTER(Graphics_Install)
void Graphics_Install(const GraphicsInterface& graphics) {
  RUNNER_HOOK_INSTALLED(Graphics_Install);
  g_graphics = WithDefaults(graphics);
}
