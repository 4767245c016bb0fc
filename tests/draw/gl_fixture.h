// Drawing on the OpenGL device (surfaceless EGL, software rendering): a
// target of the given size cleared to opaque black, point sampling, depth 0
// and the default draw state; skipped where no context can be had.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runner/draw/primitives.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/render_target.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/view.h"
#include "tests/gfx/gfx_fixture.h"

namespace drawtest {

template <int Width, int Height>
class GlDrawTest : public ::testing::Test {
 protected:
  static constexpr int kW = Width, kH = Height;
  void SetUp() override {
    std::string skip;
    platform::gfx::Interface* iface = gfxtest::HeadlessGl(&skip);
    if (!iface) GTEST_SKIP() << skip;
    ASSERT_TRUE(harness.Start(iface, kW, kH));
    ASSERT_TRUE(Start_Frame());
    GR_Texture_SetInterpolation(false);
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
    Draw_ResetState();
    g_GfxProcess.view.drawDepth = 0;
  }
  void TearDown() override {
    if (!g_GfxProcess.device) return;
    End_Frame(false);
    GR_Surface_DropTargets();
    GR_Texture_FreeAll();
  }
  gfxtest::DeviceHarness harness;
};

}  // namespace drawtest
