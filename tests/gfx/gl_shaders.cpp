// User shaders and vertex buffers drawn by the OpenGL device on a
// surfaceless context, checked by reading the pixels back.
#include <gtest/gtest.h>

#include "gfx_fixture.h"
#include "runner/core/function_table.h"
#include "runner/core/graphics_interface.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/shader.h"
#include "runner/gfx/vertex_buffer.h"
#include "runner/gfx/vertex_format.h"
#include "runner/gfx/view.h"
#include "tests/shell/builtin_call.h"

namespace pg = platform::gfx;

namespace {

// Target size in pixels. The rectangles in these tests have whole-pixel corners inside it, so no
// edge runs through a pixel centre and coverage can be checked exactly.
constexpr int kW = 32, kH = 24;

// A GLSL ES program of the kind a package carries: the engine's matrices
// place the vertex, a uniform tints the vertex colour.
const char* kTintVertex = R"(#version 100
attribute vec3 in_Position;
attribute vec4 in_Colour;
uniform mat4 kw_Matrices[5];
varying vec4 v_colour;
void main() {
  v_colour = in_Colour;
  gl_Position = kw_Matrices[4] * vec4(in_Position, 1.0);
}
)";
// The output is the vertex colour times u_tint. White vertices therefore come out as the tint
// itself, which shows that the uniform arrived.
const char* kTintFragment = R"(#version 100
precision mediump float;
uniform vec4 u_tint;
varying vec4 v_colour;
void main() { gl_FragColor = v_colour * u_tint; }
)";

// texts[0] is the vertex stage and texts[1] the fragment stage. The attribute names must be those
// kTintVertex declares, the vertex source of every caller.
std::optional<ShaderSource> Source(const char* vs, const char* fs) {
  ShaderSource s;
  s.name = "sh_tint";
  s.texts[0] = vs;
  s.texts[1] = fs;
  s.attributes = {std::string("in_Position"), std::string("in_Colour")};
  return s;
}

class GlShaders : public ::testing::Test {
 protected:
  // A skip or a failed assert leaves SetUp early, but TearDown still runs, which is why it checks
  // for a device before ending the frame.
  void SetUp() override {
    const char* error = nullptr;
    pg::Interface* iface = pg::CreateInterface(pg::Backend::Headless, nullptr, &error);
    if (!iface) GTEST_SKIP() << "no OpenGL context on the surfaceless EGL platform: " << (error ? error : "unknown");
    ASSERT_TRUE(harness.Start(iface, kW, kH));
    // The harness puts the installed table back when it goes.
    GraphicsInterface graphics = Graphics();
    graphics.data = {};
    graphics.data.vertexBuffer = VertexBuffer_DataView;
    Graphics_Install(graphics);
    // Starts from an empty function table, so that the vertex builtins the tests call by name are
    // the ones registered just below.
    Function_Free();
    InitVertexFormatFunctions();
    InitVertexFunctions();
    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);  // opaque black
  }
  void TearDown() override {
    if (g_GfxProcess.device) End_Frame(false);
    VertexBuffer_FreeAll();
    VertexFormat_Reset();
    Shader_FreeAll();
    Function_Free();
  }

  // Two triangles sharing the diagonal from top right to bottom left. The stride of 16 is three
  // floats and a 32-bit colour. The vertices only join the batch here, so callers flush before
  // they change the shader or a uniform.
  static void Rect(float x0, float y0, float x1, float y1, uint32_t argb) {
    auto* v = static_cast<VertexColour*>(AllocBatchVertices(pg::PT_TRIANGLELIST, nullptr, 16, 6));
    const float pts[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 6; ++i) v[i] = {pts[i][0], pts[i][1], 0.0f, argb};
  }

  // Pixels inside [x0, x1) x [y0, y1) are `inside`, all others `outside`.
  static void ExpectRect(int x0, int y0, int x1, int y1, uint32_t inside, uint32_t outside) {
    const std::vector<uint32_t> px = gfxtest::ReadBackArgb(kW, kH);
    ASSERT_EQ(px.size(), static_cast<size_t>(kW * kH));
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // Half-open like the drawn area: for (4, 3, 12, 9) columns 4 to 11 and rows 3 to 8 count
        // as inside, 48 pixels.
        const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
        // The counter moves only on a mismatch, so a wholly wrong image reports its first five
        // pixels rather than all 768.
        if (px[y * kW + x] != (in ? inside : outside) && wrong++ < 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << px[y * kW + x];
      }
  }

  gfxtest::DeviceHarness harness;
};

TEST_F(GlShaders, AUserShaderDrawsWithTheEngineMatricesAndItsUniforms) {
  Shader_Load({Source(kTintVertex, kTintFragment)});
  ASSERT_EQ(Shader_Count(), 1);
  ASSERT_FALSE(Shader_Get(0)->error) << *Shader_Get(0)->error;
  // Setting a shader pending does not yet put it in force; Shader_Apply does. The uniform call
  // further down names no shader, so it comes after the apply.
  Shader_SetPending(Shader_Get(0));
  Shader_Apply();
  const int32_t tint = Shader_GetUniformIndex(Shader_Get(0), "u_tint");
  const double green[4] = {0, 1, 0, 1};
  ASSERT_TRUE(Shader_SetUniformFloat(tint, 4, green));
  Rect(4, 3, 12, 9, 0xFFFFFFFFu);
  // Draws the batched rectangle while the shader and its tint are still set.
  GraphicsFlush();
  Shader_SetPending(nullptr);
  Shader_Apply();
  ExpectRect(4, 3, 12, 9, 0xFF00FF00u, 0xFF000000u);
}

// A device reset leaves no shader in force: until one is set again, drawing
// takes the fixed-function pipeline and shows the vertex colour untinted.
TEST_F(GlShaders, AResetDropsTheShaderInForce) {
  Shader_Load({Source(kTintVertex, kTintFragment)});
  Shader_SetPending(Shader_Get(0));
  Shader_Apply();
  const double green[4] = {0, 1, 0, 1};
  // The green tint makes a shader that outlived the reset visible: the white rectangle below would
  // come out green.
  ASSERT_TRUE(Shader_SetUniformFloat(Shader_GetUniformIndex(Shader_Get(0), "u_tint"), 4, green));
  // The open frame is closed before the reset and a new one started after it, which TearDown then
  // ends.
  End_Frame(false);
  ASSERT_TRUE(GR_D3D_ResetAndRestore());
  ASSERT_TRUE(Start_Frame());
  // The whole target again, as a frame's view set-up gives it.
  GR_D3D_SetViewport(0, 0, kW, kH);
  GR_D3D_SetView(0, 0, kW, kH, 0);
  GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
  Rect(4, 3, 12, 9, 0xFFFFFFFFu);
  GraphicsFlush();
  ExpectRect(4, 3, 12, 9, 0xFFFFFFFFu, 0xFF000000u);
}

TEST_F(GlShaders, TheAlphaTestStillAppliesAfterAUserShader) {
  Shader_Load({Source(kTintVertex, kTintFragment)});
  Shader_SetPending(Shader_Get(0));
  Shader_Apply();
  // With blending off a passing pixel is stored with its own alpha: 0.75 * 255 is 191, the 0xBF
  // expected at the end.
  g_GfxProcess.renderStates.SetRenderState(ERS_ALPHABLEND, 0);
  GR_SetAlphaTest(true);
  GR_SetAlphaTestRef(128);
  const int32_t tint = Shader_GetUniformIndex(Shader_Get(0), "u_tint");
  const double faint[4] = {0, 1, 0, 0.25}, strong[4] = {0, 1, 0, 0.75};
  Shader_SetUniformFloat(tint, 4, faint);
  // This rectangle encloses the second one, so without the alpha test its faint green would show
  // all around it.
  Rect(2, 2, 30, 22, 0xFFFFFFFFu);  // alpha 64: every pixel fails the test
  GraphicsFlush();
  Shader_SetUniformFloat(tint, 4, strong);
  Rect(8, 6, 16, 12, 0xFFFFFFFFu);  // alpha 191 passes
  GraphicsFlush();
  GR_SetAlphaTest(false);
  Shader_SetPending(nullptr);
  Shader_Apply();
  ExpectRect(8, 6, 16, 12, 0xBF00FF00u, 0xFF000000u);
}

TEST_F(GlShaders, ACompileFailureNamesTheStageAndKeepsTheShader) {
  // The vertex stage is valid, so the error has to be put down to the fragment stage.
  Shader_Load({Source(kTintVertex, "#version 100\nvoid main() { gl_FragColor = undefined_thing; }\n")});
  // The failed shader still takes up its index, with the error text kept and no device object.
  ASSERT_EQ(Shader_Count(), 1);
  const CShader* s = Shader_Get(0);
  ASSERT_TRUE(s->error);
  EXPECT_TRUE(s->fragmentError);
  EXPECT_NE(s->error->find("undefined_thing"), std::string::npos) << *s->error;
  EXPECT_EQ(s->device, nullptr);
}

TEST_F(GlShaders, VertexBuffersDrawThroughTheirFormatUnfrozenAndFrozen) {
  CallResult begin("vertex_format_begin");
  CallResult pos("vertex_format_add_position");
  CallResult colour("vertex_format_add_colour");
  CallResult end("vertex_format_end");
  const double format = end.Real();
  // Fills a new buffer with a rectangle of two triangles and returns its id. The colour is given
  // before the position although the format lists the position first.
  auto fill = [&](double x0, double y0, double x1, double y1, double colourValue) {
    CallResult create("vertex_create_buffer");
    const double vb = create.Real();
    CallResult b("vertex_begin", {N(vb), N(format)});
    const double pts[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& p : pts) {
      CallResult c("vertex_colour", {N(vb), N(colourValue), N(1)});
      CallResult xy("vertex_position", {N(vb), N(p[0]), N(p[1])});
    }
    CallResult e("vertex_end", {N(vb)});
    return vb;
  };
  // Colour values here hold red in the low byte, so 0x0000FF reads back as 0xFFFF0000.
  const double red = fill(2, 2, 10, 8, 0x0000FF);
  CallResult submitRed("vertex_submit", {N(red), N(pg::PT_TRIANGLELIST), N(-1)});
  GraphicsFlush();
  ExpectRect(2, 2, 10, 8, 0xFFFF0000u, 0xFF000000u);

  // Wipes the red rectangle, which would otherwise count as wrong pixels outside the blue one.
  GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
  const double blue = fill(20, 10, 30, 20, 0xFF0000);
  CallResult freeze("vertex_freeze", {N(blue)});
  // Freezing gives the buffer a device object, so this submit draws from a different source than
  // the unfrozen one above.
  ASSERT_NE(VertexBuffer_Get(static_cast<int32_t>(blue))->device, nullptr);
  CallResult submitBlue("vertex_submit", {N(blue), N(pg::PT_TRIANGLELIST), N(-1)});
  ExpectRect(20, 10, 30, 20, 0xFF0000FFu, 0xFF000000u);
}

TEST_F(GlShaders, AVertexBufferDrawsThroughAUserShader) {
  Shader_Load({Source(kTintVertex, kTintFragment)});
  CallResult begin("vertex_format_begin");
  CallResult pos("vertex_format_add_position_3d");
  CallResult colour("vertex_format_add_colour");
  CallResult end("vertex_format_end");
  CallResult create("vertex_create_buffer");
  const double vb = create.Real();
  CallResult b("vertex_begin", {N(vb), N(end.Real())});
  // Strip order: the first three points make one triangle, the last three the other.
  const double pts[4][2] = {{6, 12}, {16, 12}, {6, 20}, {16, 20}};
  for (const auto& p : pts) {
    CallResult xyz("vertex_position_3d", {N(vb), N(p[0]), N(p[1]), N(0)});
    CallResult c("vertex_argb", {N(vb), N(0xFFFFFFFFu)});
  }
  CallResult e("vertex_end", {N(vb)});
  Shader_SetPending(Shader_Get(0));
  Shader_Apply();
  // White vertices times this tint give the 0xFFFF00FF expected below.
  const double magenta[4] = {1, 0, 1, 1};
  Shader_SetUniformFloat(Shader_GetUniformIndex(Shader_Get(0), "u_tint"), 4, magenta);
  CallResult submit("vertex_submit", {N(vb), N(pg::PT_TRIANGLESTRIP), N(-1)});
  GraphicsFlush();
  Shader_SetPending(nullptr);
  Shader_Apply();
  ExpectRect(6, 12, 16, 20, 0xFFFF00FFu, 0xFF000000u);
}

}  // namespace
