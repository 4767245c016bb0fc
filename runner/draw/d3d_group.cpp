#include "runner/draw/d3d_group.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "runner/core/args.h"
#include "runner/core/function_table.h"
#include "runner/core/numeric.h"
#include "runner/core/value.h"
#include "runner/draw/model3d.h"
#include "runner/draw/prim3d.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/lights.h"
#include "runner/gfx/matrix.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/transform3d.h"
#include "runner/gfx/view.h"
#include "runner/shell/error_report.h"
#include "runner/shell/program.h"
#include "runner/shell/startup.h"

namespace {

float g_planes[6][4] = {};

using R = RValue;

// Numbers are taken as they are; a value of another kind, or an argument the
// caller did not pass, reads as 0.
double Num(const R* a, int argc, int i) {
  if (i >= argc) return 0.0;
  switch (a[i].Kind()) {
    case KIND_REAL:
    case KIND_BOOL: return a[i].real;
    case KIND_INT32: return a[i].v32;
    case KIND_INT64: return static_cast<double>(a[i].v64);
    default: return 0.0;
  }
}
bool IsReal(const R* a, int argc, int i) { return i < argc && a[i].Kind() == KIND_REAL; }

void Real(R* r, double v) { *r = MakeReal(v); }

void SetReals(R* r, const float* values, int n) {
  r->kind = KIND_ARRAY;
  r->flags = 0;
  r->arr = RefArray_Create(r);
  for (int i = 0; i < n; ++i) {
    const R v = MakeReal(values[i]);
    RefArray_SetElement(r, &v, i);
  }
}

// The 16 elements of a matrix value: an array whose first row holds 16 numbers.
bool ReadMatrix(const R& v, float* out) {
  if (v.Kind() != KIND_ARRAY || !v.arr || v.arr->rowCount < 1 || !v.arr->rows) return false;
  const ArrayRow& row = v.arr->rows[0];
  if (row.length != 16 || !row.items) return false;
  for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(Num(row.items, 16, i));
  return true;
}

void Fatal(const char* text) { Error_Show_Action(text, true); }

// The arguments of one call, read the group's way.
struct Args {
  R* a;
  int argc;
  float f(int i) const { return static_cast<float>(Num(a, argc, i)); }
  int32_t n(int i) const { return Num_RoundToInt32(Num(a, argc, i)); }  // rounded, halves to even
  bool b(int i) const { return Num(a, argc, i) >= 0.5; }
  int32_t tex(int i) const { return i < argc ? static_cast<int32_t>(VXGetPtrOrInt(a, i)) : -1; }
};

#define BI(fn) void fn(R* r, CInstance*, CInstance*, int argc, R* a)
#define ARGS \
  const Args g{a, argc}; \
  (void)g;             \
  (void)r

// ---- mode and settings ----
BI(Start) { ARGS; GR_3D_SetMode(true); Real(r, 1); }
BI(End) { ARGS; GR_3D_SetMode(false); Real(r, 1); }
BI(SetPerspective) { ARGS; GR_3D_SetPerspective(g.b(0)); }
BI(SetHidden) { ARGS; GR_3D_SetHidden(g.b(0)); }
BI(SetDepth) { ARGS; GR_3D_SetDepth(g.f(0)); }
BI(SetLighting) {
  ARGS;
  g_LightTable.lightingEnabled = g.b(0);
  GR_3D_SetLighting(g.b(0));
}
BI(SetShading) { ARGS; GR_3D_SetShading(g.b(0)); }
BI(SetFog) {
  ARGS;
  const int32_t start = Num_TruncToInt32(Num(a, argc, 2)), end = Num_TruncToInt32(Num(a, argc, 3));
  GR_3D_SetFog(g.b(0), g.n(1), static_cast<int16_t>(start), static_cast<int16_t>(end));
}
BI(SetCulling) { ARGS; GR_3D_SetCulling(g.b(0)); }
BI(SetZWrite) { ARGS; GR_3D_SetZWriteEnable(g.b(0)); }

// ---- primitives and shapes ----
BI(PrimBegin) { ARGS; GR_3D_PrimitiveBegin(g.n(0), -1); }
BI(PrimBeginTexture) { ARGS; GR_3D_PrimitiveBegin(g.n(0), g.tex(1)); }
BI(PrimEnd) { ARGS; GR_3D_PrimitiveEnd(); }
BI(Vertex) { ARGS; GR_3D_Vertex(g.f(0), g.f(1), g.f(2)); }
BI(VertexColour) { ARGS; GR_3D_VertexColour(g.f(0), g.f(1), g.f(2), g.n(3), g.f(4)); }
BI(VertexTexture) { ARGS; GR_3D_VertexTexture(g.f(0), g.f(1), g.f(2), g.f(3), g.f(4)); }
BI(VertexTextureColour) { ARGS; GR_3D_VertexTextureColour(g.f(0), g.f(1), g.f(2), g.f(3), g.f(4), g.n(5), g.f(6)); }
BI(VertexNormal) { ARGS; GR_3D_VertexNormal(g.f(0), g.f(1), g.f(2), g.f(3), g.f(4), g.f(5)); }
BI(VertexNormalColour) {
  ARGS;
  GR_3D_VertexNormalColour(g.f(0), g.f(1), g.f(2), g.f(3), g.f(4), g.f(5), g.n(6), g.f(7));
}
BI(VertexNormalTexture) {
  ARGS;
  GR_3D_VertexNormalTexture(g.f(0), g.f(1), g.f(2), g.f(3), g.f(4), g.f(5), g.f(6), g.f(7));
}
BI(VertexNormalTextureColour) {
  ARGS;
  GR_3D_VertexNormalTextureColour(g.f(0), g.f(1), g.f(2), g.f(3), g.f(4), g.f(5), g.f(6), g.f(7), g.n(8), g.f(9));
}
BI(DrawBlock) { ARGS; GR_3D_DrawBlock(g.f(0), g.f(1), g.f(2), g.f(3), g.f(4), g.f(5), g.tex(6), g.f(7), g.f(8)); }
BI(DrawCylinder) {
  ARGS;
  GR_3D_DrawCylinder(g.f(0), g.f(1), g.f(2), g.f(3), g.f(4), g.f(5), g.tex(6), g.f(7), g.f(8), g.b(9), g.n(10));
}
BI(DrawCone) {
  ARGS;
  GR_3D_DrawCone(g.f(0), g.f(1), g.f(2), g.f(3), g.f(4), g.f(5), g.tex(6), g.f(7), g.f(8), g.b(9), g.n(10));
}
BI(DrawEllipsoid) {
  ARGS;
  GR_3D_DrawEllipsoid(g.f(0), g.f(1), g.f(2), g.f(3), g.f(4), g.f(5), g.tex(6), g.f(7), g.f(8), g.n(9));
}
BI(DrawWall) { ARGS; GR_3D_DrawWall(g.f(0), g.f(1), g.f(2), g.f(3), g.f(4), g.f(5), g.tex(6), g.f(7), g.f(8)); }
BI(DrawFloor) { ARGS; GR_3D_DrawFloor(g.f(0), g.f(1), g.f(2), g.f(3), g.f(4), g.f(5), g.tex(6), g.f(7), g.f(8)); }

// ---- cameras and the world transform ----
BI(Projection) { ARGS; GR_3D_SetProjection(g.f(0), g.f(1), g.f(2), g.f(3), g.f(4), g.f(5), g.f(6), g.f(7), g.f(8)); }
BI(ProjectionExt) {
  ARGS;
  GR_3D_SetProjectionExt(g.f(0), g.f(1), g.f(2), g.f(3), g.f(4), g.f(5), g.f(6), g.f(7), g.f(8), g.f(9), g.f(10),
                         g.f(11), g.f(12));
}
BI(ProjectionOrtho) { ARGS; GR_3D_SetProjectionOrtho(g.f(0), g.f(1), g.f(2), g.f(3), g.f(4)); }
BI(ProjectionPerspective) { ARGS; GR_3D_SetProjectionPerspective(g.f(0), g.f(1), g.f(2), g.f(3), g.f(4)); }
BI(SetIdentity) { ARGS; GR_3D_TransformSetIdentity(); }
BI(SetTranslation) { ARGS; GR_3D_TransformSetTranslation(g.f(0), g.f(1), g.f(2)); }
BI(SetScaling) { ARGS; GR_3D_TransformSetScaling(g.f(0), g.f(1), g.f(2)); }
BI(SetRotationX) { ARGS; GR_3D_TransformSetRotationX(g.f(0)); }
BI(SetRotationY) { ARGS; GR_3D_TransformSetRotationY(g.f(0)); }
BI(SetRotationZ) { ARGS; GR_3D_TransformSetRotationZ(g.f(0)); }
BI(SetRotationAxis) { ARGS; GR_3D_TransformSetRotationAxis(g.f(0), g.f(1), g.f(2), g.f(3)); }
BI(AddTranslation) { ARGS; GR_3D_TransformAddTranslation(g.f(0), g.f(1), g.f(2)); }
BI(AddScaling) { ARGS; GR_3D_TransformAddScaling(g.f(0), g.f(1), g.f(2)); }
BI(AddRotationX) { ARGS; GR_3D_TransformAddRotationX(g.f(0)); }
BI(AddRotationY) { ARGS; GR_3D_TransformAddRotationY(g.f(0)); }
BI(AddRotationZ) { ARGS; GR_3D_TransformAddRotationZ(g.f(0)); }
BI(AddRotationAxis) { ARGS; GR_3D_TransformAddRotationAxis(g.f(0), g.f(1), g.f(2), g.f(3)); }
BI(StackClear) { ARGS; GR_3D_TransformStackClear(); }
BI(StackEmpty) { ARGS; Real(r, GR_3D_TransformStackEmpty() ? 1 : 0); }
BI(StackPush) { ARGS; Real(r, GR_3D_TransformStackPush() ? 1 : 0); }
BI(StackPop) { ARGS; Real(r, GR_3D_TransformStackPop() ? 1 : 0); }
BI(StackTop) { ARGS; Real(r, GR_3D_TransformStackTop() ? 1 : 0); }
BI(StackDiscard) { ARGS; Real(r, GR_3D_TransformStackDiscard() ? 1 : 0); }
BI(TransformVertex) {
  ARGS;
  if (argc != 3) return Fatal("Illegal argument count or type");
  for (int i = 0; i < 3; ++i)
    if (!IsReal(a, argc, i)) return Fatal("Illegal argument type");
  float p[3] = {g.f(0), g.f(1), g.f(2)};
  GR_3D_TransformVertex(&p[0], &p[1], &p[2]);
  SetReals(r, p, 3);
}

// ---- matrices and the frustum ----
// The matrix type of argument 0 (0 view, 1 projection, 2 world), or -1 after a report.
int32_t MatrixType(R* a, int argc) {
  if (!IsReal(a, argc, 0)) {
    Fatal("Illegal argument type");
    return -1;
  }
  const uint32_t type = static_cast<uint32_t>(Num_TruncToInt64(a[0].real));
  if (type > 2) {
    Fatal("Illegal matrix type");
    return -1;
  }
  return static_cast<int32_t>(type);
}

BI(MatrixGet) {
  ARGS;
  if (argc != 1) return Fatal("Illegal argument count");
  const int32_t type = MatrixType(a, argc);
  if (type < 0) return;
  float m[16];
  GR_3D_GetMatrix(type, m);
  SetReals(r, m, 16);
}

BI(MatrixSet) {
  ARGS;
  if (argc != 2) return Fatal("Illegal argument count");
  if (!IsReal(a, argc, 0) || a[1].Kind() != KIND_ARRAY) return Fatal("Illegal argument type");
  const int32_t type = MatrixType(a, argc);
  if (type < 0) return;
  float m[16];
  if (!ReadMatrix(a[1], m)) return Fatal("Illegal matrix");
  GR_3D_SetMatrix(type, m);
}

BI(MatrixBuild) {
  ARGS;
  if (argc != 9) return Fatal("Illegal argument count or type");
  for (int i = 0; i < 9; ++i)
    if (!IsReal(a, argc, i)) return Fatal("Illegal argument type");
  auto angle = [&](int i) { return static_cast<float>(-static_cast<double>(g.f(i)) * kDegToRad); };
  const float ra = angle(3), rb = angle(4), rc = angle(5);
  const float sa = Num_SinF(ra), ca = Num_CosF(ra), sb = Num_SinF(rb), cb = Num_CosF(rb), sc = Num_SinF(rc),
              cc = Num_CosF(rc);
  const float xs = g.f(6), ys = g.f(7), zs = g.f(8);
  const float m[16] = {(cc * cb - sa * sb * sc) * xs, (sc * cb + sa * sb * cc) * ys, -sb * ca * zs, 0,
                       -sc * ca * xs,                 cc * ca * ys,                  sa * zs,       0,
                       (cc * sb + sa * sc * cb) * xs, (sc * sb - sa * cc * cb) * ys, cb * ca * zs,  0,
                       g.f(0),                        g.f(1),                        g.f(2),        1};
  SetReals(r, m, 16);
}

BI(MatrixMultiply) {
  ARGS;
  if (argc != 2) return Fatal("Illegal argument count");
  if (a[0].Kind() != KIND_ARRAY || a[1].Kind() != KIND_ARRAY) return Fatal("Illegal argument type");
  float m1[16], m2[16], out[16];
  if (!ReadMatrix(a[0], m1) || !ReadMatrix(a[1], m2)) return Fatal("Illegal matrix");
  GR_Matrix_Multiply(out, m1, m2);
  SetReals(r, out, 16);
}

BI(FrustumBuild) {
  ARGS;
  if (argc != 0) return Fatal("Illegal argument count or type");
  float view[16], projection[16], m[16];
  GR_3D_GetMatrix(kMatrixView, view);
  GR_3D_GetMatrix(kMatrixProjection, projection);
  GR_Matrix_Multiply(m, view, projection);
  Frustum_Build(m);
  Real(r, 0);
}

BI(FrustumTestSphere) {
  ARGS;
  if (argc != 4) return Fatal("Illegal argument count");
  if (!IsReal(a, argc, 0)) return Fatal("Illegal argument type");
  Real(r, Frustum_TestSphere(g.f(0), g.f(1), g.f(2), g.f(3)) ? 1 : 0);
}

// ---- lights ----
constexpr const char* kLightRange = "Light index out of range - must be between 0 and 7 (inclusive)";
int32_t LightIndex(R* a, int argc) { return Num_TruncToInt32(Num(a, argc, 0)); }
void LightResult(R* r, bool ok) {
  Real(r, -1);
  if (!ok) Error_Show_Action(kLightRange, false);
}

BI(LightAmbient) {
  ARGS;
  if (IsReal(a, argc, 0)) Light_DefineAmbient(static_cast<uint32_t>(Num_TruncToInt64(a[0].real)));
}
BI(LightDirection) {
  ARGS;
  LightResult(r, Light_DefineDirection(LightIndex(a, argc), g.f(1), g.f(2), g.f(3),
                                       Num_TruncToInt32(Num(a, argc, 4))));
}
BI(LightPoint) {
  ARGS;
  LightResult(r, Light_DefinePoint(LightIndex(a, argc), g.f(1), g.f(2), g.f(3), g.f(4),
                                   Num_TruncToInt32(Num(a, argc, 5))));
}
BI(LightEnable) { ARGS; LightResult(r, Light_Enable(LightIndex(a, argc), g.b(1))); }

// ---- models ----
// A command whose values are the call's arguments from position 1 on, with
// the integer values of its kind rounded and closed flags made 0 or 1.
void AddCommand(const Args& g, int32_t kind, int count) {
  ModelCommand c;
  c.kind = kind;
  for (int i = 0; i < count; ++i) {
    if (!ModelCommand::IsInteger(kind, i))
      c.SetF(i, g.f(i + 1));
    else if ((kind == MC_CYLINDER || kind == MC_CONE) && i == 8)
      c.SetI(i, g.b(i + 1) ? 1 : 0);
    else
      c.SetI(i, g.n(i + 1));
  }
  Model_Add(g.n(0), c);
}

BI(ModelCreate) { ARGS; Real(r, Model_Create()); }
BI(ModelDestroy) { ARGS; Model_Destroy(g.n(0)); }
BI(ModelClear) { ARGS; Model_Clear(g.n(0)); }
BI(ModelLoad) {
  ARGS;
  Real(r, -1);
  const char* name = argc >= 2 && a[1].Kind() == KIND_STRING ? RValue_GetText(&a[1]) : nullptr;
  if (!IsReal(a, argc, 0) || !name) return;
  Real(r, Model_Load(g.n(0), name));
}
BI(ModelSave) {
  ARGS;
  Real(r, -1);
  const char* name = argc >= 2 && a[1].Kind() == KIND_STRING ? RValue_GetText(&a[1]) : nullptr;
  if (IsReal(a, argc, 0) && name) Model_Save(g.n(0), name);
}
BI(ModelDraw) { ARGS; Model_Draw(g.n(0), g.f(1), g.f(2), g.f(3), g.tex(4)); }
BI(ModelPrimBegin) {
  ARGS;
  ModelCommand c;
  c.kind = MC_PRIMITIVE_BEGIN;
  c.SetF(0, static_cast<float>(g.n(1)));
  Model_Add(g.n(0), c);
}
BI(ModelPrimEnd) { ARGS; AddCommand(g, MC_PRIMITIVE_END, 0); }
BI(ModelVertex) { ARGS; AddCommand(g, MC_VERTEX, 3); }
BI(ModelVertexColour) { ARGS; AddCommand(g, MC_VERTEX_COLOUR, 5); }
BI(ModelVertexTexture) { ARGS; AddCommand(g, MC_VERTEX_TEXTURE, 5); }
BI(ModelVertexTextureColour) { ARGS; AddCommand(g, MC_VERTEX_TEXTURE_COLOUR, 7); }
BI(ModelVertexNormal) { ARGS; AddCommand(g, MC_VERTEX_NORMAL, 6); }
BI(ModelVertexNormalColour) { ARGS; AddCommand(g, MC_VERTEX_NORMAL_COLOUR, 8); }
BI(ModelVertexNormalTexture) { ARGS; AddCommand(g, MC_VERTEX_NORMAL_TEXTURE, 8); }
BI(ModelVertexNormalTextureColour) { ARGS; AddCommand(g, MC_VERTEX_NORMAL_TEXTURE_COLOUR, 10); }
BI(ModelBlock) { ARGS; AddCommand(g, MC_BLOCK, 8); }
BI(ModelCylinder) { ARGS; AddCommand(g, MC_CYLINDER, 10); }
BI(ModelCone) { ARGS; AddCommand(g, MC_CONE, 10); }
BI(ModelEllipsoid) { ARGS; AddCommand(g, MC_ELLIPSOID, 9); }
BI(ModelWall) { ARGS; AddCommand(g, MC_WALL, 8); }
BI(ModelFloor) { ARGS; AddCommand(g, MC_FLOOR, 8); }

// ---- blending and flushes ----
BI(EnableAlphaBlend) {
  ARGS;
  Real(r, 0);
  if (argc != 1) return Error_Show_Action("Illegal argument count", false);
  if (!IsReal(a, argc, 0)) return Error_Show_Action("Illegal argument type: true/false expected", false);
  g_RenderStateManager.SetRenderState(ERS_ALPHABLEND, static_cast<uint32_t>(Num_TruncToInt32(a[0].real)));
}
BI(TextureFlush) {
  ARGS;
  Real(r, 0);
  GraphicsFlush();
  GR_Texture_FlushAll();
}
BI(Flush) {
  ARGS;
  Real(r, 0);
  GraphicsFlush();
}

#undef BI
#undef ARGS

struct Entry {
  D3DGroupEntry e;
  BuiltinRoutine routine;
};

const std::vector<Entry>& Entries() {
  static const std::vector<Entry> list = {
      {{"d3d_start", 0, true}, Start},
      {{"d3d_end", 0, true}, End},
      {{"d3d_set_perspective", 1, true}, SetPerspective},
      {{"d3d_set_hidden", 1, true}, SetHidden},
      {{"d3d_set_depth", 1, true}, SetDepth},
      {{"d3d_set_lighting", 1, true}, SetLighting},
      {{"d3d_set_shading", 1, true}, SetShading},
      {{"d3d_set_fog", 4, true}, SetFog},
      {{"d3d_set_culling", 1, true}, SetCulling},
      {{"d3d_set_zwriteenable", 1, true}, SetZWrite},
      {{"d3d_primitive_begin", 1, true}, PrimBegin},
      {{"d3d_primitive_begin_texture", 2, true}, PrimBeginTexture},
      {{"d3d_primitive_end", 0, true}, PrimEnd},
      {{"d3d_vertex", 3, true}, Vertex},
      {{"d3d_vertex_color", 5, true}, VertexColour},
      {{"d3d_vertex_colour", 5, true}, VertexColour},
      {{"d3d_vertex_texture", 5, true}, VertexTexture},
      {{"d3d_vertex_texture_color", 7, true}, VertexTextureColour},
      {{"d3d_vertex_texture_colour", 7, true}, VertexTextureColour},
      {{"d3d_vertex_normal", 6, true}, VertexNormal},
      {{"d3d_vertex_normal_color", 8, true}, VertexNormalColour},
      {{"d3d_vertex_normal_colour", 8, true}, VertexNormalColour},
      {{"d3d_vertex_normal_texture", 8, true}, VertexNormalTexture},
      {{"d3d_vertex_normal_texture_color", 10, true}, VertexNormalTextureColour},
      {{"d3d_vertex_normal_texture_colour", 10, true}, VertexNormalTextureColour},
      {{"d3d_draw_block", 9, true}, DrawBlock},
      {{"d3d_draw_cylinder", 11, true}, DrawCylinder},
      {{"d3d_draw_cone", 11, true}, DrawCone},
      {{"d3d_draw_ellipsoid", 10, true}, DrawEllipsoid},
      {{"d3d_draw_wall", 9, true}, DrawWall},
      {{"d3d_draw_floor", 9, true}, DrawFloor},
      {{"d3d_set_projection", 9, true}, Projection},
      {{"d3d_set_projection_ext", 13, true}, ProjectionExt},
      {{"d3d_set_projection_ortho", 5, true}, ProjectionOrtho},
      {{"d3d_set_projection_perspective", 5, true}, ProjectionPerspective},
      {{"d3d_transform_set_identity", 0, true}, SetIdentity},
      {{"d3d_transform_set_translation", 3, true}, SetTranslation},
      {{"d3d_transform_set_scaling", 3, true}, SetScaling},
      {{"d3d_transform_set_rotation_x", 1, true}, SetRotationX},
      {{"d3d_transform_set_rotation_y", 1, true}, SetRotationY},
      {{"d3d_transform_set_rotation_z", 1, true}, SetRotationZ},
      {{"d3d_transform_set_rotation_axis", 4, true}, SetRotationAxis},
      {{"d3d_transform_add_translation", 3, true}, AddTranslation},
      {{"d3d_transform_add_scaling", 3, true}, AddScaling},
      {{"d3d_transform_add_rotation_x", 1, true}, AddRotationX},
      {{"d3d_transform_add_rotation_y", 1, true}, AddRotationY},
      {{"d3d_transform_add_rotation_z", 1, true}, AddRotationZ},
      {{"d3d_transform_add_rotation_axis", 4, true}, AddRotationAxis},
      {{"d3d_transform_stack_clear", 0, true}, StackClear},
      {{"d3d_transform_stack_empty", 0, true}, StackEmpty},
      {{"d3d_transform_stack_push", 0, true}, StackPush},
      {{"d3d_transform_stack_pop", 0, true}, StackPop},
      {{"d3d_transform_stack_top", 0, true}, StackTop},
      {{"d3d_transform_stack_discard", 0, true}, StackDiscard},
      {{"d3d_transform_vertex", 3, true}, TransformVertex},
      {{"matrix_get", 1, true}, MatrixGet},
      {{"matrix_set", 2, true}, MatrixSet},
      {{"matrix_build", 9, true}, MatrixBuild},
      {{"matrix_multiply", 2, true}, MatrixMultiply},
      {{"frustum_build", 0, true}, FrustumBuild},
      {{"frustum_test_sphere", 4, true}, FrustumTestSphere},
      {{"d3d_light_define_ambient", 1, true}, LightAmbient},
      {{"d3d_light_define_direction", 5, true}, LightDirection},
      {{"d3d_light_define_point", 6, true}, LightPoint},
      {{"d3d_light_enable", 2, true}, LightEnable},
      {{"d3d_model_create", 0, true}, ModelCreate},
      {{"d3d_model_destroy", 1, true}, ModelDestroy},
      {{"d3d_model_clear", 1, true}, ModelClear},
      {{"d3d_model_load", 2, true}, ModelLoad},
      {{"d3d_model_save", 2, true}, ModelSave},
      {{"d3d_model_draw", 5, true}, ModelDraw},
      {{"d3d_model_primitive_begin", 2, true}, ModelPrimBegin},
      {{"d3d_model_primitive_end", 1, true}, ModelPrimEnd},
      {{"d3d_model_vertex", 4, true}, ModelVertex},
      {{"d3d_model_vertex_color", 6, true}, ModelVertexColour},
      {{"d3d_model_vertex_colour", 6, true}, ModelVertexColour},
      {{"d3d_model_vertex_texture", 6, true}, ModelVertexTexture},
      {{"d3d_model_vertex_texture_color", 8, true}, ModelVertexTextureColour},
      {{"d3d_model_vertex_texture_colour", 8, true}, ModelVertexTextureColour},
      {{"d3d_model_vertex_normal", 7, true}, ModelVertexNormal},
      {{"d3d_model_vertex_normal_color", 9, true}, ModelVertexNormalColour},
      {{"d3d_model_vertex_normal_colour", 9, true}, ModelVertexNormalColour},
      {{"d3d_model_vertex_normal_texture", 9, true}, ModelVertexNormalTexture},
      {{"d3d_model_vertex_normal_texture_color", 11, true}, ModelVertexNormalTextureColour},
      {{"d3d_model_vertex_normal_texture_colour", 11, true}, ModelVertexNormalTextureColour},
      {{"d3d_model_block", 9, true}, ModelBlock},
      {{"d3d_model_cylinder", 11, true}, ModelCylinder},
      {{"d3d_model_cone", 11, true}, ModelCone},
      {{"d3d_model_ellipsoid", 10, true}, ModelEllipsoid},
      {{"d3d_model_wall", 9, true}, ModelWall},
      {{"d3d_model_floor", 9, true}, ModelFloor},
      {{"Vexo_EnableAlphaBlend", 1, false}, EnableAlphaBlend},
      {{"draw_enable_alphablend", 1, false}, EnableAlphaBlend},
      {{"draw_texture_flush", 0, false}, TextureFlush},
      {{"draw_flush", 0, false}, Flush},
  };
  return list;
}

}  // namespace

const std::vector<D3DGroupEntry>& D3D_GroupList() {
  static const std::vector<D3DGroupEntry> names = [] {
    std::vector<D3DGroupEntry> out;
    for (const Entry& e : Entries()) out.push_back(e.e);
    return out;
  }();
  return names;
}

void InitD3DFunctions() {
  for (const Entry& e : Entries()) Function_Add(e.e.name, e.routine, e.e.argCount, e.e.flag);
}

void D3D_Install(ProgramInterface& program) { program.SetGroup(KscGroup::ThreeD, InitD3DFunctions); }

void Frustum_Build(const float* m) {
  const float rows[6][4] = {
      {m[3] + m[0], m[7] + m[4], m[11] + m[8], m[15] + m[12]},
      {m[3] - m[0], m[7] - m[4], m[11] - m[8], m[15] - m[12]},
      {m[3] - m[1], m[7] - m[5], m[11] - m[9], m[15] - m[13]},
      {m[3] + m[1], m[7] + m[5], m[11] + m[9], m[15] + m[13]},
      {m[2], m[6], m[10], m[14]},
      {m[3] - m[2], m[7] - m[6], m[11] - m[10], m[15] - m[14]},
  };
  for (int p = 0; p < 6; ++p) {
    const float* q = rows[p];
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    // A degenerate plane (no normal) is kept as it is rather than turned into NaNs.
    const float inv = length > 0.0f ? 1.0f / length : 1.0f;
    for (int k = 0; k < 4; ++k) g_planes[p][k] = q[k] * inv;
  }
}

bool Frustum_TestSphere(float x, float y, float z, float radius) {
  for (const auto& p : g_planes)
    if (p[0] * x + p[1] * y + p[2] * z + p[3] + radius < 0) return false;
  return true;
}
