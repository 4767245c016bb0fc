// Shared set-up for the drawing tests: the device on the recording backend,
// errors captured instead of shown, and helpers to read recorded vertices.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "runner/core/function_table.h"
#include "runner/draw/builtin_images.h"
#include "runner/draw/primitives.h"
#include "runner/draw/room_draw.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/view.h"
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
    Draw_RegisterBuiltinTextures();  // the runner's first step of start-up
    ASSERT_TRUE(harness.Start(&iface, 640, 480));
    device = iface.LastDevice();
    ASSERT_TRUE(Start_Frame());
    GraphicsFlush();
    device->ClearDraws();
    Draw_ResetState();
    g_GfxProcess.view.drawDepth = 0;
  }
  void TearDown() override {
    g_DrawProcess.quads = TextureQuads_Default();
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

// Textured quads as the drawing code asks for them, one line per call:
// "<member> <entry index or texture id> <arguments>".
struct QuadCall {
  std::string member;
  TPageEntry* entry = nullptr;
  int32_t texture = -1;
  std::vector<float> args;
};
inline std::vector<QuadCall> g_quads;

// Puts recorders in place of the textured-quad members; each reports success.
inline void RecordQuads() {
  g_quads.clear();
  TextureQuadTable t{};
  t.tpeDraw = [](TPageEntry* e, float x, float y) {
    g_quads.push_back({"tpeDraw", e, -1, {x, y}});
    return true;
  };
  t.tpeDrawExt = [](TPageEntry* e, float xo, float yo, float x, float y, float xs, float ys, float a, int32_t c,
                    float al) {
    g_quads.push_back({"tpeDrawExt", e, -1, {xo, yo, x, y, xs, ys, a, float(c), al}});
    return true;
  };
  t.tpeDrawPart = [](TPageEntry* e, float l, float tp, float w, float h, float x, float y, float xs, float ys, float a,
                     int32_t c, float al) {
    g_quads.push_back({"tpeDrawPart", e, -1, {l, tp, w, h, x, y, xs, ys, a, float(c), al}});
    return true;
  };
  t.tpeDrawTiled = [](TPageEntry* e, float xo, float yo, float x, float y, float xs, float ys, bool ac, bool dn,
                      float l, float tp, float w, float h, int32_t c, float al) {
    g_quads.push_back({"tpeDrawTiled", e, -1, {xo, yo, x, y, xs, ys, float(ac), float(dn), l, tp, w, h, float(c), al}});
    return true;
  };
  t.textureDrawExt = [](int32_t id, float xo, float yo, float x, float y, float xs, float ys, float a, int32_t c,
                        float al) {
    g_quads.push_back({"textureDrawExt", nullptr, id, {xo, yo, x, y, xs, ys, a, float(c), al}});
    return true;
  };
  g_DrawProcess.quads = t;
}

// The vertices a draw's primitives take, in order (an indexed draw's looked
// up through its indices).
template <class V>
std::vector<V> Vertices(const pg::DrawRecord& d) {
  const std::vector<uint8_t> drawn = pg::DrawnVertices(d);
  std::vector<V> out(drawn.size() / sizeof(V));
  if (d.stride == sizeof(V)) {
    std::memcpy(out.data(), drawn.data(), sizeof(V) * out.size());
  } else {
    ADD_FAILURE() << "vertex stride " << d.stride << " is not " << sizeof(V);
  }
  return out;
}

}  // namespace drawtest
