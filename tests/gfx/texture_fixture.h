// A device on the recording interface with the texture module's hooks
// installed, torn down with every texture freed.
#pragma once

#include <cstring>
#include <vector>

#include "gfx_fixture.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/render_target.h"
#include "runner/gfx/texture.h"

namespace gfxtest {

class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_GfxGame.createTexturesOnDemand = false;
    g_GfxProcess.counters.textureSwaps = 0;
    ASSERT_TRUE(harness.Start(&iface, 640, 480));
    device = iface.LastDevice();
    ASSERT_NE(device, nullptr);
  }
  void TearDown() override {
    GR_Surface_DropTargets();
    GR_Texture_FreeAll();
    g_GfxGame.createTexturesOnDemand = false;
    g_GfxGame.compressTextures = false;
  }

  // Level-0 bytes of a device texture.
  static std::vector<uint8_t> Bytes(platform::gfx::Texture* t) {
    platform::gfx::LockedRect lr;
    if (!t || t->LockRect(&lr, nullptr, platform::gfx::LOCK_READONLY) != platform::gfx::kOk) return {};
    std::vector<uint8_t> out(static_cast<size_t>(lr.pitch) * t->Height());
    std::memcpy(out.data(), lr.bits, out.size());
    t->UnlockRect();
    return out;
  }

  platform::gfx::RecordingInterface iface{OneAdapter()};
  DeviceHarness harness;
  platform::gfx::RecordingDevice* device = nullptr;
};

}  // namespace gfxtest
