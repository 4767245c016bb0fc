// Set-up shared by the shader, vertex-format and vertex-buffer tests: the
// device layer on the recording device, the three built-in groups in the
// function table, and the runtime errors they raise.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "runner/core/graphics_interface.h"
#include "runner/core/function_table.h"
#include "runner/gfx/shader.h"
#include "runner/gfx/vertex_buffer.h"
#include "runner/gfx/vertex_format.h"
#include "tests/shell/builtin_call.h"
#include "runner/core/core_host.h"

namespace gfxtest {

struct RaisedError {
  std::string text;
  bool fatal;
};
inline std::vector<RaisedError> g_raised;
inline void RecordRaised(const char* text, bool fatal) { g_raised.push_back({text, fatal}); }

// An array value whose first row holds `values` (no rows when empty).
inline RValue Row(const std::vector<double>& values) {
  RValue a = MakeUndefined();
  if (values.empty()) {
    a.kind = KIND_ARRAY;
    a.arr = RefArray_Create(nullptr);
  }
  for (size_t i = 0; i < values.size(); ++i)
    *RValue_GetElementForWrite(&a, static_cast<int32_t>(i)) = MakeReal(values[i]);
  return a;
}

class RecordedGfxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    iface = std::make_unique<platform::gfx::RecordingInterface>(OneAdapter());
    ASSERT_TRUE(harness.Start(iface.get(), 64, 48));
    device = iface->LastDevice();
    ASSERT_NE(device, nullptr);
    // The harness puts the installed table back when it goes.
    GraphicsInterface graphics = Graphics();
    graphics.data = {};
    graphics.data.vertexBuffer = VertexBuffer_DataView;
    Graphics_Install(graphics);
    Function_Free();
    InitShaderFunctions();
    InitVertexFormatFunctions();
    InitVertexFunctions();
    g_raised.clear();
    Core_InstallHost({.reportError = RecordRaised});
  }
  void TearDown() override {
    VertexBuffer_FreeAll();
    VertexFormat_Reset();
    Shader_FreeAll();
    Function_Free();
    Core_InstallHost({});
  }

  // The texts of the errors raised so far.
  static std::vector<std::string> Raised() {
    std::vector<std::string> out;
    for (const auto& e : g_raised) out.push_back(e.text);
    return out;
  }
  static std::string LastRaised() { return g_raised.empty() ? std::string() : g_raised.back().text; }

  // Ends a format made of (type, usage) elements; returns its id.
  static int32_t MakeFormat(const std::vector<std::pair<int, int>>& elements) {
    CallResult begin("vertex_format_begin");
    for (auto [type, usage] : elements) CallResult add("vertex_format_add_custom", {N(type), N(usage)});
    CallResult end("vertex_format_end");
    return static_cast<int32_t>(end.Real());
  }

  std::unique_ptr<platform::gfx::RecordingInterface> iface;  // outlives the harness's shutdown
  DeviceHarness harness;
  platform::gfx::RecordingDevice* device = nullptr;
};

}  // namespace gfxtest
