// Shaders on the recording device: the table and its failure paths, name
// lookups, register packing of the uniform writers, the reserved uniforms
// filled when a shader is put in force, and the texture-stage built-ins.
#include "runner/core/function_table.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/view.h"
#include "shader_fixture.h"
#include "runner/gfx/lights.h"

namespace pg = platform::gfx;
using gfxtest::g_raised;
using gfxtest::RecordedGfxTest;
using Reg = std::array<float, 4>;

namespace {

const char* kVertex = R"(#version 100
attribute vec3 in_Position;
uniform mat4 kw_Matrices[5];
uniform vec4 _time;     // the derived texts' form of "time"
uniform vec4 time;
uniform vec4 tint;      // declared in both stages
uniform vec2 pairs[3];
uniform vec4 quads[1];
uniform mat4 u_m;
uniform vec4 kw_AmbientColour;
uniform vec4 kw_Lights_Colour[8];
void main() { gl_Position = kw_Matrices[4] * vec4(in_Position, 1.0); }
)";
const char* kFragment = R"(#version 100
precision mediump float;
uniform vec4 tint;
uniform sampler2D u_second;
uniform sampler2D kw_BaseTexture;
void main() { gl_FragColor = tint; }
)";

std::optional<ShaderSource> Source(const char* name, uint32_t type, const char* vs, const char* fs) {
  ShaderSource s;
  s.name = name;
  s.type = type;
  s.texts[0] = vs;
  s.texts[1] = fs;
  s.attributes = {std::string("in_Position")};
  return s;
}

class Shaders : public RecordedGfxTest {
 protected:
  void SetUp() override {
    RecordedGfxTest::SetUp();
    GraphicsInterface graphics = Graphics();
    graphics.device.shaderError = [](const char* name, bool fragment, const char* text) {
      shaderErrors.push_back(std::string(name) + (fragment ? " fragment: " : " vertex: ") + text);
    };
    Graphics_Install(graphics);
    shaderErrors.clear();
    Shader_Load({Source("sh_one", 1, kVertex, kFragment), std::nullopt, Source("sh_two", 2, kVertex, kFragment),
                 Source("sh_plain", 1, "void main() {}", "void main() {}")});
  }
  int32_t Uniform(int32_t shader, const char* name) {
    CallResult c("shader_get_uniform", {N(shader), S(name)});
    return static_cast<int32_t>(c.Real());
  }
  const Reg& VertexRegister(const char* name, int32_t shader = 0, uint32_t offset = 0) {
    const CShader* s = Shader_Get(shader);
    const auto& c = s->constants[static_cast<size_t>(Uniform(shader, name))];
    return device->Registers(c.stage)[c.registerIndex + offset];
  }
  static inline std::vector<std::string> shaderErrors;
};

TEST_F(Shaders, RecordsTakeIdsInOrderAndFailuresStayInTheTable) {
  EXPECT_EQ(Shader_Count(), 3);  // the empty record takes no id
  EXPECT_EQ(Shader_Find("sh_two"), 1);
  EXPECT_EQ(Shader_Find("SH_TWO"), -1);
  Shader_Load({Source("sh_bad_vs", 1, "#error no", kFragment), Source("sh_bad_fs", 1, kVertex, "#error broken"),
               Source("sh_no_text", 1, "", "")});
  ASSERT_EQ(Shader_Count(), 3);
  // A vertex-stage failure is logged and kept; a fragment-stage one is reported at once.
  EXPECT_NE(harness.debug.text.find("Error in vertex shader \"sh_bad_vs\":\n\n #error no\n"), std::string::npos);
  EXPECT_NE(harness.debug.text.find("Error in fragment shader \"sh_bad_fs\"\n\n #error broken\n"), std::string::npos);
  EXPECT_NE(
      harness.debug.text.find("Invalid shader (is it marked as incompatible type for this target?) \"sh_no_text\":\n"),
      std::string::npos);
  EXPECT_EQ(shaderErrors, std::vector<std::string>{"sh_bad_fs fragment: #error broken"});
  EXPECT_EQ(*Shader_Get(2)->error, "Invalid shader");
  for (int id : {0, 1, 2}) {
    CallResult compiled("shader_is_compiled", {N(id)});
    EXPECT_EQ(compiled.Real(), 0);
  }
  // Putting a failed shader in force reports its error as fatal and sets nothing.
  CallResult set("shader_set", {N(0)});
  EXPECT_EQ(shaderErrors.back(), "sh_bad_vs vertex: #error no");
  EXPECT_EQ(device->CurrentShader(), nullptr);
}

// A stage that fails without a word from the compiler keeps a fixed text and
// its stage, and is neither logged nor reported until the shader is set.
TEST_F(Shaders, AFailureWithoutMessagesIsKeptQuietly) {
  const size_t logged = harness.debug.text.size();
  Shader_Load(
      {Source("sh_quiet_vs", 1, "#fail-silently", kFragment), Source("sh_quiet_fs", 1, kVertex, "#fail-silently")});
  ASSERT_EQ(Shader_Count(), 2);
  EXPECT_EQ(harness.debug.text.substr(logged), "");
  EXPECT_TRUE(shaderErrors.empty());
  for (int id : {0, 1}) {
    EXPECT_EQ(*Shader_Get(id)->error, "D3DXCompile failed - result\n") << id;
    EXPECT_EQ(Shader_Get(id)->fragmentError, id == 1) << id;
  }
  CallResult set("shader_set", {N(1)});
  EXPECT_EQ(shaderErrors, std::vector<std::string>{"sh_quiet_fs fragment: D3DXCompile failed - result\n"});
}

TEST_F(Shaders, LookupsPreferTheUnderscoredNameAndTheVertexStage) {
  const CShader* s = Shader_Get(0);
  EXPECT_EQ(s->constants[Uniform(0, "time")].name, "_time");
  EXPECT_EQ(s->constants[Uniform(0, "tint")].stage, pg::STAGE_VERTEX);
  EXPECT_EQ(Uniform(0, "Tint"), -1);
  EXPECT_EQ(Uniform(0, std::string(2000, 'x').c_str()), -1);
  CallResult sampler("shader_get_sampler_index", {N(0), S("u_second")});
  EXPECT_EQ(sampler.Real(), 0);
  EXPECT_EQ(s->baseTexture, 1);
  CallResult bad("shader_get_uniform", {N(7), S("time")});
  EXPECT_EQ(LastRaised(), "Illegal shader handle");
}

TEST_F(Shaders, WritersPackValuesIntoRegisters) {
  CallResult set("shader_set", {N(0)});
  ASSERT_EQ(device->CurrentShader(), Shader_Get(0)->device);
  const int32_t time = Uniform(0, "time");
  CallResult f("shader_set_uniform_f", {N(time), N(1.5)});
  EXPECT_EQ(VertexRegister("time"), (Reg{1.5f, 0, 0, 0}));
  CallResult i("shader_set_uniform_i", {N(time), N(2.9), N(-3.7)});
  EXPECT_EQ(VertexRegister("time"), (Reg{2, -3, 0, 0}));
  CallResult pairs("shader_set_uniform_f_array", {N(Uniform(0, "pairs")), gfxtest::Row({1, 2, 3, 4, 5, 6})});
  EXPECT_EQ(VertexRegister("pairs", 0, 0), (Reg{1, 2, 0, 0}));
  EXPECT_EQ(VertexRegister("pairs", 0, 1), (Reg{3, 4, 0, 0}));
  EXPECT_EQ(VertexRegister("pairs", 0, 2), (Reg{5, 6, 0, 0}));
  // Eight values into a one-register array write only that register.
  CallResult quads("shader_set_uniform_f_array", {N(Uniform(0, "quads")), gfxtest::Row({1, 2, 3, 4, 5, 6, 7, 8})});
  EXPECT_EQ(VertexRegister("quads"), (Reg{1, 2, 3, 4}));
  EXPECT_EQ(VertexRegister("quads", 0, 1), VertexRegister("u_m"));  // the next uniform is untouched
  CallResult empty("shader_set_uniform_f_array", {N(time), gfxtest::Row({})});
  EXPECT_EQ(LastRaised(), "Illegal array count");
  CallResult tooFew("shader_set_uniform_i", {N(time)});
  EXPECT_EQ(LastRaised(), "shader_set_uniform_i: Illegal argument count");
}

// The array writers take the elements of the first row as numbers whatever
// their kind: a boolean is the number it holds, integers their value, and a
// kind that holds no number (a string here) reads as 0; none is an error.
TEST_F(Shaders, ArrayElementsAreReadAsNumbers) {
  CallResult set("shader_set", {N(0)});
  const auto mixedRow = [] {
    RValue a = gfxtest::Row({2.5, 0, 0, 0});
    *RValue_GetElementForWrite(&a, 1) = MakeBool(true);
    *RValue_GetElementForWrite(&a, 2) = MakeInt32(7);
    RValue_SetString(RValue_GetElementForWrite(&a, 3), "9");
    return a;
  };
  CallResult f("shader_set_uniform_f_array", {N(Uniform(0, "quads")), mixedRow()});
  EXPECT_TRUE(g_raised.empty()) << LastRaised();
  EXPECT_EQ(VertexRegister("quads"), (Reg{2.5f, 1, 7, 0}));
  CallResult i("shader_set_uniform_i_array", {N(Uniform(0, "time")), mixedRow()});
  EXPECT_TRUE(g_raised.empty()) << LastRaised();
  EXPECT_EQ(VertexRegister("time"), (Reg{2, 1, 7, 0}));
  std::vector<double> m(16, 0);
  RValue matrix = gfxtest::Row(m);
  *RValue_GetElementForWrite(&matrix, 0) = MakeBool(true);
  *RValue_GetElementForWrite(&matrix, 5) = MakeInt64(3);
  CallResult write("shader_set_uniform_matrix_array", {N(Uniform(0, "u_m")), matrix});
  EXPECT_TRUE(g_raised.empty()) << LastRaised();
  EXPECT_EQ(VertexRegister("u_m", 0, 0), (Reg{1, 0, 0, 0}));
  EXPECT_EQ(VertexRegister("u_m", 0, 1), (Reg{0, 3, 0, 0}));
  // The index itself is still a real, or the call is refused.
  CallResult badIndex("shader_set_uniform_f_array", {MakeBool(true), gfxtest::Row({1})});
  EXPECT_EQ(LastRaised(), "Illegal argument type");
}

TEST_F(Shaders, SquareMatricesOfGlslEsShadersAreTransposed) {
  std::vector<double> m;
  for (int k = 1; k <= 20; ++k) m.push_back(k);
  for (int shader : {0, 1}) {
    SCOPED_TRACE(shader);
    CallResult set("shader_set", {N(shader)});
    CallResult write("shader_set_uniform_matrix_array", {N(Uniform(shader, "u_m")), gfxtest::Row(m)});
    const bool transposed = Shader_Get(shader)->type == 1;
    EXPECT_EQ(VertexRegister("u_m", shader, 0), transposed ? (Reg{1, 5, 9, 13}) : (Reg{1, 2, 3, 4}));
    EXPECT_EQ(VertexRegister("u_m", shader, 3), transposed ? (Reg{4, 8, 12, 16}) : (Reg{13, 14, 15, 16}));
  }
  CallResult fifteen("shader_set_uniform_matrix_array",
                     {N(Uniform(1, "u_m")), gfxtest::Row(std::vector<double>(15, 1))});
  EXPECT_EQ(LastRaised(), "Illegal array count");
}

TEST_F(Shaders, PuttingAShaderInForceFillsTheReservedUniforms) {
  // The light table: the ambient colour, light 1 red and on, light 2 green and off.
  const ShaderLightTable savedLights = g_GfxGame.lights;
  g_GfxGame.lights.ambientColour = 0xFF8000FFu;  // red 255, green 0, blue 128, alpha 255
  g_GfxGame.lights.colour[1][0] = g_GfxGame.lights.colour[1][3] = 1.0f;
  g_GfxGame.lights.enabled[1] = 1.0f;
  g_GfxGame.lights.colour[2][1] = g_GfxGame.lights.colour[2][3] = 1.0f;
  g_GfxGame.lights.enabled[2] = 0.0f;
  ASSERT_TRUE(Start_Frame());
  CallResult set("shader_set", {N(0)});
  g_GfxGame.lights = savedLights;
  EXPECT_EQ(VertexRegister("kw_AmbientColour"), (Reg{1.0f, 0.0f, 128 / 255.0f, 1.0f}));
  EXPECT_EQ(VertexRegister("kw_Lights_Colour", 0, 1), (Reg{1.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(VertexRegister("kw_Lights_Colour", 0, 2), (Reg{0.0f, 0.0f, 0.0f, 0.0f}));
  // World x view x projection, transposed into the registers.
  const float* wvp = g_GfxProcess.view.keptMatrices[kMatrixWorldViewProjection];
  const Reg& row0 = VertexRegister("kw_Matrices", 0, 16);
  EXPECT_EQ(row0, (Reg{wvp[0], wvp[4], wvp[8], wvp[12]}));
  EXPECT_EQ(g_GfxProcess.baseTextureStage, 1u);
  CallResult plain("shader_set", {N(2)});
  EXPECT_EQ(g_GfxProcess.baseTextureStage, 0xFFFFFFFFu);  // no base-texture sampler: drawing binds nothing
  CallResult reset("shader_reset");
  EXPECT_EQ(device->CurrentShader(), nullptr);
  EXPECT_EQ(g_GfxProcess.baseTextureStage, 0u);
  // Asking for what is already in force applies nothing.
  const size_t calls = iface->Log().size();
  CallResult none("shader_set", {N(-1)});
  EXPECT_EQ(iface->Log().size(), calls);
  CallResult withArgument("shader_reset", {N(1)});
  EXPECT_EQ(LastRaised(), "shader_set: Illegal argument count");
  End_Frame(false);
}

// A device reset forgets the shader in force with every other device state;
// the base-texture stage goes back to 0 with it, so drawing after the reset
// binds its texture where the fixed-function pipeline reads it.
TEST_F(Shaders, AResetLeavesNoShaderOnTheDevice) {
  ASSERT_TRUE(Start_Frame());
  CallResult set("shader_set", {N(0)});
  ASSERT_EQ(device->CurrentShader(), Shader_Get(0)->device);
  ASSERT_EQ(g_GfxProcess.baseTextureStage, 1u);
  End_Frame(false);
  ASSERT_TRUE(GR_D3D_ResetAndRestore());
  EXPECT_EQ(device->CurrentShader(), nullptr);
  EXPECT_EQ(g_GfxProcess.baseTextureStage, 0u);
  // The runner forgets it too: setting the same shader again puts it back
  // in force, with its base-texture stage.
  EXPECT_EQ(Shader_Current(), nullptr);
  ASSERT_TRUE(Start_Frame());
  CallResult again("shader_set", {N(0)});
  EXPECT_EQ(device->CurrentShader(), Shader_Get(0)->device);
  EXPECT_EQ(g_GfxProcess.baseTextureStage, 1u);
  End_Frame(false);
}

// The group's routines check their counts themselves: compiled code's calls
// through the bridge reach them however short they are, so shader_reset,
// which is registered with one argument and takes none, puts the shader out
// of force, and a short shader_set gets the group's own error.
TEST_F(Shaders, TheBridgeLetsShortCallsThroughToTheGroupsOwnChecks) {
  const auto bridge = [](const char* name, std::vector<RValue> args) {
    int32_t index = -1;
    EXPECT_TRUE(Function_Find(name, &index)) << name;
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    RValue result = MakeUndefined();
    VXCallBuiltin(nullptr, nullptr, &result, static_cast<int>(args.size()), index, pointers.data());
    const double answer = result.Kind() == KIND_REAL ? result.real : -999;
    RValue_Release(&result);
    return answer;
  };
  ASSERT_TRUE(Start_Frame());
  bridge("shader_set", {N(0)});
  ASSERT_EQ(device->CurrentShader(), Shader_Get(0)->device);
  bridge("shader_reset", {});
  EXPECT_EQ(device->CurrentShader(), nullptr);
  EXPECT_EQ(Shader_Current(), nullptr);
  EXPECT_EQ(bridge("shader_set", {}), -1);
  EXPECT_EQ(LastRaised(), "shader_set: Illegal argument count");
  End_Frame(false);
}

TEST_F(Shaders, TextureStagesAndTexelSizes) {
  const int32_t t = GR_Texture_Create(256, 64, false);
  ASSERT_TRUE(GR_Texture_Exists(t));
  CallResult width("texture_get_texel_width", {N(t)});
  EXPECT_EQ(width.Real(), 0.00390625);
  CallResult height("texture_get_texel_height", {N(t)});
  EXPECT_EQ(height.Real(), 1.0 / 64);
  CallResult none("texture_get_texel_width", {N(-1)});
  EXPECT_EQ(none.Real(), 1);
  CallResult bind("texture_set_stage", {N(2), N(t)});
  EXPECT_NE(device->BoundTexture(2), nullptr);
  for (int stage : {8, 9, -1}) CallResult ignored("texture_set_stage", {N(stage), N(-1)});
  EXPECT_NE(device->BoundTexture(2), nullptr);
  CallResult unbind("texture_set_stage", {N(2), N(-1)});
  EXPECT_EQ(device->BoundTexture(2), nullptr);
  // Every value below the table's size that is not a texture means none,
  // negative ones too.
  CallResult rebind("texture_set_stage", {N(2), N(t)});
  ASSERT_NE(device->BoundTexture(2), nullptr);
  CallResult negative("texture_set_stage", {N(2), N(-5)});
  EXPECT_EQ(device->BoundTexture(2), nullptr);
  CallResult dead("texture_set_stage", {N(2), N(0x7FFFFFF0)});  // neither an id nor a live handle
  EXPECT_TRUE(g_raised.empty()) << LastRaised();
  GR_Texture_Free(t);
}

TEST_F(Shaders, AStageInRangeDrawsWhatIsBatchedWhateverTheTextureNames) {
  const auto batchTriangle = [] {
    auto* v = static_cast<VertexColour*>(AllocBatchVertices(pg::PT_TRIANGLELIST, nullptr, 16, 3));
    for (int k = 0; k < 3; ++k) v[k] = {static_cast<float>(k), 0, 0, 0xFFFFFFFFu};
  };
  // -1 unbinds, 0x7FFFFFF0 names nothing and leaves the stage; both first
  // draw the batch, on every stage up to 8 (the device has none of its own
  // past 7, so 8 binds nothing but still draws what is batched).
  for (const int stage : {2, 8}) {
    for (const double texture : {-1.0, 2147483632.0}) {
      device->ClearDraws();
      batchTriangle();
      CallResult set("texture_set_stage", {N(stage), N(texture)});
      EXPECT_EQ(device->Draws().size(), 1u) << stage << " " << texture;
    }
  }
  // A stage out of range does nothing at all: the batch stays.
  device->ClearDraws();
  batchTriangle();
  CallResult outOfRange("texture_set_stage", {N(9), N(-1)});
  EXPECT_TRUE(device->Draws().empty());
  GraphicsFlush();
  EXPECT_TRUE(g_raised.empty()) << LastRaised();
}

}  // namespace
