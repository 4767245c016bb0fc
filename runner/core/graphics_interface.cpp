#include "runner/core/graphics_interface.h"

#include "runner/core/core_lifetime.h"
#include "runner/core/hook_audit.h"

namespace {

// The device's life with no device: frames do not start, the window is not
// reset and everything else does nothing.
bool NoDeviceStartFrame() { return false; }
void NoDeviceEndFrame(bool) {}
void NoDevicePrepareForDialog() {}
bool NoDeviceApply() { return false; }
bool NoDeviceReset() { return false; }

template <typename Fn>
constexpr void OrDefault(Fn*& entry, Fn* fallback) {
  if (!entry) entry = fallback;
}

constexpr GraphicsInterface WithDefaults(GraphicsInterface g) {
  GraphicsLife& l = g.life;
  OrDefault(l.startFrame, NoDeviceStartFrame);
  OrDefault(l.endFrame, NoDeviceEndFrame);
  OrDefault(l.prepareForDialog, NoDevicePrepareForDialog);
  OrDefault(l.applyPendingWindowSize, NoDeviceApply);
  OrDefault(l.resetAndRestore, NoDeviceReset);
  return g;
}

// Built at compile time, so code running during static initialisation already finds it complete.
constexpr GraphicsInterface kNoGraphics = WithDefaults({});

}  // namespace

const GraphicsInterface& Graphics() { return g_CoreProcess.graphicsInstalled ? g_CoreProcess.graphics : kNoGraphics; }

RUNNER_HOOK_SETTER(Graphics_Install)
void Graphics_Install(const GraphicsInterface& graphics) {
  RUNNER_HOOK_INSTALLED(Graphics_Install);
  g_CoreProcess.graphics = WithDefaults(graphics);
  g_CoreProcess.graphicsInstalled = true;
}
