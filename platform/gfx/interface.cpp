#include "platform/gfx/recording.h"
#include "platform/gfx/window.h"

namespace platform::gfx {

Interface* CreateInterface(Backend backend, Window* window, const char** error) {
  switch (backend) {
    case Backend::Window: return CreateWindowGLInterface(window, error);
    case Backend::Headless: return CreateHeadlessGLInterface(error);
    case Backend::Recording: {
      RecordingConfig config;
      config.adapters.push_back(DefaultRecordingAdapter());
      // A run without a display may last any number of frames, and nothing
      // in it reads the device's records: it only counts.
      config.keepOneFrame = true;
      config.countOnly = true;
      return new RecordingInterface(std::move(config), /*deleteOnRelease=*/true);
    }
  }
  return nullptr;
}

}  // namespace platform::gfx
