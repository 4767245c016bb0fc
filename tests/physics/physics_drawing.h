// A physics room drawn on the recording device: what the physics drawing
// sent to the device, read back as draw records and their vertices.
#pragma once

#include <vector>

#include "runner/draw/primitives.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/view.h"
#include "runner/physics/physics_debug_draw.h"
#include "tests/draw/draw_fixture.h"
#include "tests/physics/physics_room.h"
#include "tests/support/drawn_vertices.h"

namespace pg = platform::gfx;

// The draw colour of a library colour, at full alpha.
inline uint32_t LibraryArgb(const b2Color& c) {
  const uint32_t n = PhysicsDraw_Colour(c);
  return 0xFF000000u | (n & 255) << 16 | (n & 0xFF00) | (n >> 16 & 255);
}

class PhysicsDrawingTest : public PhysicsRoom {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness_.Start(&iface_, 640, 480));
    device_ = iface_.LastDevice();
    ASSERT_TRUE(Start_Frame());
    GraphicsFlush();
    device_->ClearDraws();
    Draw_ResetState();
    g_GfxProcess.view.drawDepth = 0;
    PhysicsRoom::SetUp();
  }
  void TearDown() override {
    PhysicsRoom::TearDown();
    End_Frame(false);
  }
  // Flushes and returns what reached the device since the last call.
  std::vector<pg::DrawRecord> Drawn() {
    GraphicsFlush();
    std::vector<pg::DrawRecord> out = device_->Draws();
    device_->ClearDraws();
    return out;
  }
  // The draws of one primitive type.
  static std::vector<pg::DrawRecord> OfType(const std::vector<pg::DrawRecord>& draws, uint32_t type) {
    std::vector<pg::DrawRecord> out;
    for (const pg::DrawRecord& d : draws) {
      if (d.type == type) out.push_back(d);
    }
    return out;
  }
  // Every vertex of the draws of one type, in order.
  static std::vector<Corner> Corners(const std::vector<pg::DrawRecord>& draws, uint32_t type) {
    return DrawnCorners(OfType(draws, type));
  }

 private:
  pg::RecordingInterface iface_{gfxtest::OneAdapter()};
  gfxtest::DeviceHarness harness_;
  pg::RecordingDevice* device_ = nullptr;
};
