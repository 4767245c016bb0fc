// The 3D built-in group: spellings sharing a routine, the matrix, frustum and transform
// built-ins with their errors, the lights on the device and in the shader
// table, and the alpha-blend switch.
#include <cmath>
#include <deque>
#include <sstream>

#include "draw_fixture.h"
#include "runner/core/function_table.h"
#include "runner/draw/d3d_group.h"
#include "runner/draw/draw_lifetime.h"
#include "runner/draw/model3d.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/lights.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/transform3d.h"
#include "runner/gfx/view.h"

namespace {

namespace pg = platform::gfx;

RValue R(double v) { return MakeReal(v); }

// An array value whose first row holds the given numbers.
RValue Row(std::vector<double> values) {
  RValue v;
  v.kind = KIND_ARRAY;
  v.flags = 0;
  v.arr = RefArray_Create(&v);
  for (size_t i = 0; i < values.size(); ++i) {
    const RValue e = MakeReal(values[i]);
    RefArray_SetElement(&v, &e, static_cast<int32_t>(i));
  }
  return v;
}

class D3DGroup : public drawtest::RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    Function_Free();
    InitD3DFunctions();
    GR_3D_TransformSetIdentity();
    for (auto& plane : g_DrawGame.frustum)
      for (float& v : plane) v = 0;  // as a game starts
  }
  void TearDown() override {
    for (RValue& v : m_keep) RValue_Release(&v);
    Function_Free();
    Model_FreeAll();
    GR_3D_SetMode(false);
    RecordingTest::TearDown();
  }
  // Calls a built-in; the result stays alive until the test ends.
  RValue& Call(const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    m_keep.push_back(MakeUndefined());
    RValue& r = m_keep.back();
    if (id >= 0) Function_Entry(id)->routine(&r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    for (RValue& a : args) RValue_Release(&a);
    return r;
  }
  static std::vector<double> Elements(const RValue& r) {
    std::vector<double> out;
    if (r.Kind() != KIND_ARRAY || !r.arr || r.arr->rowCount < 1) return out;
    const ArrayRow& row = r.arr->rows[0];
    for (int i = 0; i < row.length; ++i) out.push_back(row.items[i].real);
    return out;
  }
  std::string TakeErrors() {
    std::string e = drawtest::Errors();
    drawtest::g_errors.clear();
    Error_ClearAborting();
    return e;
  }

 private:
  std::deque<RValue> m_keep;
};

TEST_F(D3DGroup, SpellingsShareOneRoutine) {
  for (const char* stem : {"d3d_vertex", "d3d_vertex_normal_texture", "d3d_model_vertex_normal"}) {
    int32_t a = -1, b = -1;
    ASSERT_TRUE(Function_Find((std::string(stem) + "_colour").c_str(), &a));
    ASSERT_TRUE(Function_Find((std::string(stem) + "_color").c_str(), &b));
    EXPECT_EQ(Function_Entry(a)->routine, Function_Entry(b)->routine) << stem;
  }
}

TEST_F(D3DGroup, MatrixBuiltins) {
  struct Bad {
    const char* name;
    std::vector<double> args;
    const char* error;
  } bad[] = {
      {"matrix_get", {3}, "Illegal matrix type"},
      {"matrix_get", {-1}, "Illegal matrix type"},
      {"matrix_get", {}, "Illegal argument count"},
      {"matrix_build", {0, 0, 0}, "Illegal argument count or type"},
      {"frustum_build", {1}, "Illegal argument count or type"},
      {"frustum_test_sphere", {1, 2, 3}, "Illegal argument count"},
      {"d3d_transform_vertex", {1, 2}, "Illegal argument count or type"},
  };
  for (const Bad& b : bad) {
    std::vector<RValue> args;
    for (double d : b.args) args.push_back(R(d));
    Call(b.name, args);
    EXPECT_NE(TakeErrors().find(b.error), std::string::npos) << b.name;
  }
  RValue text;
  RValue_InitString(&text, "x");
  Call("matrix_get", {text});
  EXPECT_NE(TakeErrors().find("Illegal argument type"), std::string::npos);
  Call("matrix_set", {R(2), Row(std::vector<double>(15, 1.0))});
  EXPECT_NE(TakeErrors().find("Illegal matrix"), std::string::npos);
  Call("matrix_set", {R(2), R(1)});
  EXPECT_NE(TakeErrors().find("Illegal argument type"), std::string::npos);

  // matrix_set then matrix_get gives the values narrowed to float.
  std::vector<double> m(16);
  for (int i = 0; i < 16; ++i) m[i] = i + 0.1;
  Call("matrix_set", {R(2), Row(m)});
  EXPECT_EQ(TakeErrors(), "");
  const auto got = Elements(Call("matrix_get", {R(2)}));
  ASSERT_EQ(got.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(got[i], static_cast<float>(m[i])) << i;

  const auto identity = Elements(Call("matrix_build", {R(0), R(0), R(0), R(0), R(0), R(0), R(1), R(1), R(1)}));
  const auto scaled = Elements(Call("matrix_build", {R(5), R(6), R(7), R(0), R(0), R(0), R(2), R(2), R(2)}));
  ASSERT_EQ(identity.size(), 16u);
  ASSERT_EQ(scaled.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    const bool diagonal = i % 5 == 0;
    EXPECT_EQ(identity[i], diagonal ? 1.0 : 0.0) << i;
    const double s = i == 15 ? 1 : diagonal ? 2 : i == 12 ? 5 : i == 13 ? 6 : i == 14 ? 7 : 0;
    EXPECT_EQ(scaled[i], s) << i;
  }
  // Each element is formed in double precision from the single-precision
  // sines and cosines and stored as single precision (in single precision
  // throughout, elements 8 to 10 would each miss by a unit in the last place).
  const auto turned = Elements(Call("matrix_build", {R(0), R(0), R(0), R(10), R(20), R(15), R(1.1), R(1.1), R(1.1)}));
  ASSERT_EQ(turned.size(), 16u);
  EXPECT_EQ(turned[8], -0.3169463574886322);
  EXPECT_EQ(turned[9], 0.27075088024139404);
  EXPECT_EQ(turned[10], 1.0179582834243774);

  // Translation first, then the rotation: the origin ends at (0, -1, 0).
  std::vector<double> t = Elements(Call("matrix_build", {R(1), R(0), R(0), R(0), R(0), R(0), R(1), R(1), R(1)}));
  std::vector<double> z = Elements(Call("matrix_build", {R(0), R(0), R(0), R(0), R(0), R(90), R(1), R(1), R(1)}));
  const auto p = Elements(Call("matrix_multiply", {Row(t), Row(z)}));
  ASSERT_EQ(p.size(), 16u);
  EXPECT_NEAR(p[12], 0, 1e-6);
  EXPECT_NEAR(p[13], -1, 1e-6);
  EXPECT_NEAR(p[14], 0, 1e-6);

  // d3d_transform_vertex uses the world matrix only.
  Call("d3d_set_projection_ortho", {R(0), R(0), R(640), R(480), R(30)});
  Call("d3d_transform_set_identity", {});
  auto v = Elements(Call("d3d_transform_vertex", {R(1), R(2), R(3)}));
  EXPECT_EQ(v, (std::vector<double>{1, 2, 3}));
  Call("d3d_transform_add_translation", {R(10), R(0), R(0)});
  v = Elements(Call("d3d_transform_vertex", {R(1), R(2), R(3)}));
  EXPECT_EQ(v, (std::vector<double>{11, 2, 3}));
}

TEST_F(D3DGroup, FrustumOfAnOrthographicCamera) {
  // Before any build every plane is zero: everything is inside.
  EXPECT_EQ(Call("frustum_test_sphere", {R(1e9), R(0), R(0), R(0)}).real, 1);
  Call("d3d_set_projection_ortho", {R(0), R(0), R(640), R(480), R(0)});
  EXPECT_EQ(Call("frustum_build", {}).real, 0);
  EXPECT_EQ(Call("frustum_test_sphere", {R(320), R(240), R(0), R(1)}).real, 1);
  EXPECT_EQ(Call("frustum_test_sphere", {R(-100), R(240), R(0), R(10)}).real, 0);
  EXPECT_EQ(Call("frustum_test_sphere", {R(-100), R(240), R(0), R(150)}).real, 1);
  EXPECT_EQ(Call("frustum_test_sphere", {R(320), R(600), R(0), R(10)}).real, 0);
}

// The signed distance is formed in double precision: -1 - 16777216 is no
// single-precision value (it rounds to -16777216, which the radius would
// cancel), so the sphere at x = -1 lies just outside the plane x = 16777216.
TEST_F(D3DGroup, FrustumDistancesAreFormedInDoublePrecision) {
  for (auto& plane : g_DrawGame.frustum) {
    plane[0] = plane[1] = plane[2] = 0;
    plane[3] = 1;
  }
  g_DrawGame.frustum[0][0] = 1;
  g_DrawGame.frustum[0][3] = -16777216.0f;
  EXPECT_EQ(Call("frustum_test_sphere", {R(-1), R(0), R(0), R(16777216)}).real, 0);
  EXPECT_EQ(Call("frustum_test_sphere", {R(0), R(0), R(0), R(16777216)}).real, 1);
}

// Each plane is divided by the length of its normal: (1, 1, 0, 3) becomes
// (1, 1, 0, 3) / sqrt(2) exactly as single-precision divisions give it (a
// multiplication by the reciprocal misses 3 / sqrt(2) by two units in the last
// place).
TEST_F(D3DGroup, FrustumPlanesAreDividedByTheirNormalsLength) {
  float m[16] = {};
  m[2] = 1;  // plane 5 is (m2, m6, m10, m14)
  m[6] = 1;
  m[14] = 3;
  Frustum_Build(m);
  const float length = std::sqrt(2.0f);
  EXPECT_EQ(g_DrawGame.frustum[4][0], 1.0f / length);
  EXPECT_EQ(g_DrawGame.frustum[4][1], 1.0f / length);
  EXPECT_EQ(g_DrawGame.frustum[4][2], 0.0f);
  EXPECT_EQ(g_DrawGame.frustum[4][3], 3.0f / length);
}

// A plane with no normal has no inside: whatever its d, it excludes no
// sphere. Here no plane has a normal and five have d = -1, which planes kept
// undivided would read as "everything outside".
TEST_F(D3DGroup, APlaneWithNoNormalExcludesNothing) {
  float m[16] = {};
  m[15] = -1;
  Frustum_Build(m);
  EXPECT_EQ(Call("frustum_test_sphere", {R(0), R(0), R(0), R(0)}).real, 1);
  EXPECT_EQ(Call("frustum_test_sphere", {R(5), R(-7), R(2), R(0.5)}).real, 1);
}

TEST_F(D3DGroup, Lights) {
  Call("d3d_light_define_direction", {R(0), R(0), R(0), R(2), R(16777215)});
  const pg::Light& l0 = device->LightAt(0);
  EXPECT_EQ(l0.type, pg::LIGHT_DIRECTIONAL);
  EXPECT_EQ(l0.direction[0], 0.0f);
  EXPECT_EQ(l0.direction[2], 1.0f);
  EXPECT_EQ(l0.diffuse.r, 1.0f);
  EXPECT_EQ(l0.diffuse.a, 0.0f);
  const float* dir = g_GfxGame.lights.direction[0];
  EXPECT_EQ(dir[2], -1.0f);
  EXPECT_EQ(dir[3], 1.0f);
  EXPECT_EQ(g_GfxGame.lights.colour[0][3], 1.0f);

  struct Point {
    int index;
    double range;
    float attenuation1;
  } points[] = {{1, 0, 0.0f}, {2, 200, 0.005f}};
  for (const Point& p : points) {
    Call("d3d_light_define_point", {R(p.index), R(10), R(20), R(30), R(p.range), R(0x0080FF)});
    const pg::Light& l = device->LightAt(p.index);
    EXPECT_EQ(l.type, pg::LIGHT_POINT);
    EXPECT_EQ(l.attenuation0, 1.0f);
    EXPECT_FLOAT_EQ(l.attenuation1, p.attenuation1);
    EXPECT_EQ(l.attenuation2, 0.0f);
    EXPECT_EQ(l.position[1], 20.0f);
    EXPECT_FLOAT_EQ(l.diffuse.r, 1.0f);  // engine colour: red in the low byte
    EXPECT_FLOAT_EQ(l.diffuse.g, 128 / 255.0f);
    EXPECT_EQ(l.diffuse.b, 0.0f);
    EXPECT_EQ(g_GfxGame.lights.posRange[p.index][3], static_cast<float>(p.range));
    EXPECT_EQ(g_GfxGame.lights.direction[p.index][3], 0.0f);
  }

  // Enabling is separate from defining, and survives a new definition.
  EXPECT_EQ(Call("d3d_light_enable", {R(3), R(1)}).real, -1);
  Call("d3d_light_define_direction", {R(3), R(1), R(0), R(0), R(255)});
  EXPECT_TRUE(device->LightEnabled(3));
  EXPECT_EQ(g_GfxGame.lights.enabled[3], 1.0f);
  Call("d3d_light_enable", {R(3), R(0.4)});
  EXPECT_FALSE(device->LightEnabled(3));
  EXPECT_EQ(TakeErrors(), "");

  for (double index : {8.0, -1.0}) {
    for (const char* name : {"d3d_light_enable", "d3d_light_define_direction", "d3d_light_define_point"}) {
      const size_t logged = iface.Log().size();
      Call(name, {R(index), R(1), R(1), R(1), R(1), R(1)});
      EXPECT_NE(TakeErrors().find("Light index out of range - must be between 0 and 7 (inclusive)"), std::string::npos)
          << name << " " << index;
      EXPECT_EQ(iface.Log().size(), logged) << name;
    }
  }

  // Ambient: the material goes white and the colour is sent as ARGB.
  Call("d3d_light_define_ambient", {R(0x0000FF)});
  EXPECT_EQ(g_GfxGame.lights.ambientColour, 0x0000FFu);
  EXPECT_EQ(device->RenderState(pg::RS_AMBIENT), 0x00FF0000u);
  EXPECT_EQ(device->CurrentMaterial().diffuse.g, 1.0f);
  RValue text;
  RValue_InitString(&text, "red");
  Call("d3d_light_define_ambient", {text});
  EXPECT_EQ(g_GfxGame.lights.ambientColour, 0x0000FFu);

  Call("d3d_set_lighting", {R(1)});
  EXPECT_TRUE(g_GfxGame.lights.lightingEnabled);
  GraphicsFlush();
  EXPECT_EQ(device->RenderState(pg::RS_LIGHTING), 1u);
  Call("d3d_set_lighting", {R(0)});
  GraphicsFlush();
  EXPECT_EQ(device->RenderState(pg::RS_LIGHTING), 0u);
}

TEST_F(D3DGroup, AlphaBlendSwitchAndModeResults) {
  Call("draw_enable_alphablend", {R(0.9)});
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_ALPHABLEND), 0u);
  Call("Vexo_EnableAlphaBlend", {R(1)});
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_ALPHABLEND), 1u);
  RValue yes;
  RValue_InitString(&yes, "yes");
  EXPECT_EQ(Call("draw_enable_alphablend", {yes}).real, 0);
  EXPECT_NE(TakeErrors().find("Illegal argument type: true/false expected"), std::string::npos);
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_ALPHABLEND), 1u);
  Call("draw_enable_alphablend", {R(1), R(1)});
  EXPECT_NE(TakeErrors().find("Illegal argument count"), std::string::npos);

  EXPECT_EQ(Call("d3d_start", {}).real, 1);
  EXPECT_TRUE(g_GfxProcess.view.mode3D);
  Call("d3d_set_depth", {R(20000)});
  EXPECT_EQ(g_GfxProcess.view.drawDepth, 16000.0f);
  EXPECT_EQ(Call("d3d_transform_stack_push", {}).real, 1);
  EXPECT_EQ(Call("d3d_transform_stack_empty", {}).real, 0);
  EXPECT_EQ(Call("d3d_transform_stack_discard", {}).real, 1);
  EXPECT_EQ(Call("d3d_transform_stack_pop", {}).real, 0);
  EXPECT_EQ(Call("d3d_end", {}).real, 1);
  EXPECT_FALSE(g_GfxProcess.view.mode3D);
  EXPECT_EQ(Call("draw_flush", {}).real, 0);

  // Fog: the colour rounded (halves to even), start and end truncated and cut
  // to their low 16 bits.
  Call("d3d_set_fog", {R(1), R(254.5), R(70000.7), R(-1.9)});
  EXPECT_EQ(g_GfxProcess.settings.fogGivenColour, 254);
  EXPECT_EQ(g_GfxProcess.settings.fogStart, 4464.0f);
  EXPECT_EQ(g_GfxProcess.settings.fogEnd, -1.0f);
}

TEST_F(D3DGroup, ModelBuiltins) {
  const int32_t id = static_cast<int32_t>(Call("d3d_model_create", {}).real);
  Call("d3d_model_primitive_begin", {R(id), R(4.5)});  // halves round to even: 4
  Call("d3d_model_vertex_colour", {R(id), R(1), R(2), R(3), R(254.5), R(0.5)});
  Call("d3d_model_cylinder", {R(id), R(0), R(0), R(0), R(1), R(1), R(1), R(1), R(1), R(0.6), R(23.5)});
  Call("d3d_model_primitive_end", {R(id)});
  const Model3D* m = Model_Get(id);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->commands.size(), 4u);
  EXPECT_EQ(m->commands[0].F(0), 4.0f);
  EXPECT_EQ(m->commands[1].kind, MC_VERTEX_COLOUR);
  EXPECT_EQ(m->commands[1].I(3), 254);
  EXPECT_EQ(m->commands[1].F(4), 0.5f);
  EXPECT_EQ(m->commands[2].I(8), 1);
  EXPECT_EQ(m->commands[2].I(9), 24);
  // Load and save want a real id and a string name.
  EXPECT_EQ(Call("d3d_model_load", {R(id), R(5)}).real, -1);
  EXPECT_EQ(Call("d3d_model_save", {R(id), R(5)}).real, -1);
  Call("d3d_model_destroy", {R(id)});
  EXPECT_EQ(Model_Get(id), nullptr);
}

}  // namespace
