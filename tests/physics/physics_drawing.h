// A physics room drawn on the recording device: what the physics drawing
// sent to the device, read back as draw records and their vertices.
#pragma once

#include <cstring>
#include <vector>

#include "runner/draw/primitives.h"
#include "runner/gfx/device.h"
#include "runner/gfx/view.h"
#include "runner/physics/physics_debug_draw.h"
#include "tests/draw/draw_fixture.h"
#include "tests/physics/physics_room.h"

namespace pg = platform::gfx;

// A vertex as drawn: position and colour (0xAARRGGBB), whatever its layout.
struct Corner {
  float x, y;
  uint32_t colour;
};

// Every vertex of these draws, in order.
inline std::vector<Corner> DrawnCorners(const std::vector<pg::DrawRecord>& draws) {
  std::vector<Corner> out;
  for (const pg::DrawRecord& d : draws) {
    const std::vector<uint8_t> bytes = pg::DrawnVertices(d);
    for (size_t at = 0; d.stride >= 16 && at + d.stride <= bytes.size(); at += d.stride) {
      Corner c;
      std::memcpy(&c.x, &bytes[at], 4);
      std::memcpy(&c.y, &bytes[at + 4], 4);
      std::memcpy(&c.colour, &bytes[at + 12], 4);
      out.push_back(c);
    }
  }
  return out;
}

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
    g_GfxView.drawDepth = 0;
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
