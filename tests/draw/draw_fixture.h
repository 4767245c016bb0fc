// Shared set-up for the drawing tests: the device on the recording backend,
// errors captured instead of shown, and helpers to read recorded vertices.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/draw/primitives.h"
#include "runner/shell/error_report.h"
#include "tests/gfx/gfx_fixture.h"

namespace drawtest {

namespace pg = platform::gfx;

inline std::vector<std::string> g_errors;
inline int RecordError(const std::string& text, bool) {
  g_errors.push_back(text);
  return 0;  // Ignore
}

// The whole error text of every report since the test began, joined.
inline std::string Errors() {
  std::string all;
  for (const auto& e : g_errors) all += e + "\n";
  return all;
}

class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_errors.clear();
    Error_SetFormRunner(RecordError);
    Error_ClearAborting();
    ASSERT_TRUE(harness.Start(&iface, 640, 480));
    device = iface.LastDevice();
    ASSERT_TRUE(Start_Frame());
    GraphicsFlush();
    device->ClearDraws();
    Draw_ResetState();
    DrawDepth = 0;
  }
  void TearDown() override {
    End_Frame(false);
    Error_SetFormRunner(nullptr);
    Error_ClearAborting();
  }
  // Flushes and returns what reached the device since the last call.
  std::vector<pg::DrawRecord> Drawn() {
    GraphicsFlush();
    std::vector<pg::DrawRecord> out = device->Draws();
    device->ClearDraws();
    return out;
  }

  pg::RecordingInterface iface{gfxtest::OneAdapter()};
  gfxtest::DeviceHarness harness;
  pg::RecordingDevice* device = nullptr;
};

template <class V>
std::vector<V> Vertices(const pg::DrawRecord& d) {
  std::vector<V> out(d.vertexCount);
  if (d.stride == sizeof(V) && d.vertices.size() >= sizeof(V) * d.vertexCount) {
    std::memcpy(out.data(), d.vertices.data(), sizeof(V) * d.vertexCount);
  } else {
    ADD_FAILURE() << "vertex stride " << d.stride << " is not " << sizeof(V);
  }
  return out;
}

}  // namespace drawtest
