/*
 * Puts the 3D script functions into one table, kD3DGroup, which InitD3DFunctions hands to
 * Builtin_Register. Bind entries take their arguments through small wrapper types that turn a
 * script value into a float, an integer, a flag or a texture id before the routine runs. Raw
 * entries get the argument block itself, for routines that check kinds, return an array or build a
 * model command. frustum_build stores six planes in g_DrawGame.frustum and frustum_test_sphere
 * only reads them, so the planes are as old as the last build.
 */
#include "runner/draw/d3d_group.h"

#include <cmath>
#include <cstring>
#include <string>

#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/function_table.h"
#include "runner/core/numeric.h"
#include "runner/core/value.h"
#include "runner/draw/model3d.h"
#include "runner/draw/prim3d.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/lights.h"
#include "runner/gfx/matrix.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/transform3d.h"
#include "runner/gfx/view.h"
#include "runner/shell/error_report.h"
#include "runner/draw/draw_lifetime.h"

namespace {

using namespace binder;

using R = RValue;

// Numbers are taken as they are; a value of another kind, or an argument the
// caller did not pass, reads as 0 (a string's or an array's payload is a
// pointer, not a number, and past the count there is no value to read).
double Num(const R* a, int argc, int i) {
  if (i >= argc) return 0.0;
  switch (a[i].Kind()) {
    // A bool keeps its value in the real field, so the two kinds share one read.
    case KIND_REAL:
    case KIND_BOOL: return a[i].real;
    case KIND_INT32: return a[i].v32;
    // A double holds whole numbers exactly up to 2^53; beyond that the low bits are rounded away,
    // so 9007199254740993 reads as 9007199254740992.
    case KIND_INT64: return static_cast<double>(a[i].v64);
    default: return 0.0;
  }
}
// Stricter than Num: an int32, an int64 or a bool fails here although Num would convert it. A
// missing argument fails too, without a[i] being read.
bool IsReal(const R* a, int argc, int i) { return i < argc && a[i].Kind() == KIND_REAL; }

void Real(R* r, double v) { *r = MakeReal(v); }

// Makes r an array of n numbers, in the order of values. r is marked as an array and given its
// storage before the loop, because RefArray_SetElement is handed r itself and not the storage.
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
  // The kind is tested before arr is looked at, since the payload is an array pointer only for
  // that kind. A refusal here or below leaves out unwritten.
  if (v.Kind() != KIND_ARRAY || !v.arr || v.arr->rowCount < 1 || !v.arr->rows) return false;
  const ArrayRow& row = v.arr->rows[0];
  // Exactly 16 items are required, so a row of 15 or 17 is refused; rows after the first are not
  // looked at.
  if (row.length != 16 || !row.items) return false;
  // An item that is not a number becomes 0 through Num and does not make the matrix fail.
  for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(Num(row.items, 16, i));
  return true;
}

// Being void, it can stand in a return statement, so a void routine reports and leaves in one
// step. Callers still return after it and do not count on it to end the call.
void Fatal(const char* text) { Error_Show_Action(text, true); }

// The arguments of one call, read the group's way.
struct Args {
  // Borrowed from the call being served, so an Args is only good while that call runs.
  const R* a;
  int argc;
  float f(int i) const { return static_cast<float>(Num(a, argc, i)); }
  // 2.5 gives 2 and 3.5 gives 4.
  int32_t n(int i) const { return Num_RoundToInt32(Num(a, argc, i)); }  // rounded, halves to even
  // 0.5 is the turning point: 0.49 and negative numbers are false, 0.5 and 1 are true, and a
  // missing argument is false because Num gives 0.
  bool b(int i) const { return Num(a, argc, i) >= 0.5; }
  // A missing texture reads as -1, not as the 0 of the other readings; -1 is also what
  // d3d_primitive_begin passes when it has no texture to give.
  int32_t tex(int i) const { return i < argc ? static_cast<int32_t>(VXGetPtrOrInt(a, i)) : -1; }
};

// The signature of the routines listed as Raw. The two instance parameters have no names because
// no body here uses them, while the bodies and ARGS rely on the names r, argc and a.
#define BI(fn) void fn(R* r, CInstance*, CInstance*, int argc, R* a)
// Declares g over the call's arguments. The void casts keep a routine that uses only one of g and
// r free of unused-name warnings.
#define ARGS             \
  const Args g{a, argc}; \
  (void)g;               \
  (void)r

// The same readings as parameters of bound routines.
struct Real32 {
  float value;
  operator float() const { return value; }
  // FromArgument makes the value from argument i, and the conversion operator lets it be passed
  // where a plain float is expected, so the renderer's routines need to know nothing of script
  // values.
  static Real32 FromArgument(const R* a, int argc, int i) { return {Args{a, argc}.f(i)}; }
};
struct Rounded {
  int32_t value;
  operator int32_t() const { return value; }
  static Rounded FromArgument(const R* a, int argc, int i) { return {Args{a, argc}.n(i)}; }
};
struct Truncated {
  int32_t value;
  operator int32_t() const { return value; }
  // Cuts towards zero where Rounded goes to the nearest: 2.7 gives 2 here and 3 there. Exchanging
  // the two in a table entry changes what scripts get.
  static Truncated FromArgument(const R* a, int argc, int i) { return {Num_TruncToInt32(Num(a, argc, i))}; }
};
struct Flag {
  bool value;
  operator bool() const { return value; }
  static Flag FromArgument(const R* a, int argc, int i) { return {Args{a, argc}.b(i)}; }
};
struct Texture {
  int32_t value;
  operator int32_t() const { return value; }
  static Texture FromArgument(const R* a, int argc, int i) { return {Args{a, argc}.tex(i)}; }
};
using F = Real32;
using N = Rounded;

// ---- mode and settings ----

void SetFog(Flag on, Rounded colour, Truncated start, Truncated end) {
  // The distances travel as 16-bit integers: 100.9 arrives as 100, and the range that fits is
  // -32768 to 32767.
  GR_3D_SetFog(on, colour, static_cast<int16_t>(start), static_cast<int16_t>(end));
}

// ---- cameras and the world transform ----
// The routines below check the count and the kinds they were given first.
BI(TransformVertex) {
  ARGS;
  // Count and kinds are settled before r is written, so a refused call leaves r as it came.
  if (argc != 3) return Fatal("Illegal argument count or type");
  for (int i = 0; i < 3; ++i)
    if (!IsReal(a, argc, i)) return Fatal("Illegal argument type");
  // The three pointers serve as input and output: the point is transformed in place and the same
  // array is then returned.
  float p[3] = {g.f(0), g.f(1), g.f(2)};
  GR_3D_TransformVertex(&p[0], &p[1], &p[2]);
  SetReals(r, p, 3);
}

// ---- matrices and the frustum ----
// The matrix type of argument 0 (0 view, 1 projection, 2 world), or -1 after a report.
int32_t MatrixType(R* a, int argc) {
  // Both callers simply leave on -1, so each failing path has to report before it returns.
  if (!IsReal(a, argc, 0)) {
    Fatal("Illegal argument type");
    return -1;
  }
  // The unsigned type lets one comparison refuse both ends: -1 becomes 4294967295, which is above
  // 2. The fraction is dropped first, so 2.9 counts as 2.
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
  // The matrix is read completely into m before anything is set, so an array that is refused
  // leaves the current matrix unchanged.
  if (!ReadMatrix(a[1], m)) return Fatal("Illegal matrix");
  GR_3D_SetMatrix(type, m);
}

// Arguments 0 to 2 are the translation, 3 to 5 the angles in degrees about x, y and z, 6 to 8 the
// scale. The layout is for row vectors, with the translation in elements 12 to 14. A point is
// turned about y, then x, then z, then scaled, then moved. Each scale factor therefore runs down a
// column, and the translation is not scaled.
BI(MatrixBuild) {
  ARGS;
  if (argc != 9) return Fatal("Illegal argument count or type");
  for (int i = 0; i < 9; ++i)
    if (!IsReal(a, argc, i)) return Fatal("Illegal argument type");
  // The angle is negated and put into radians. With a z angle of 90, scale (1, 2, 1) and
  // translation (5, 0, 0), sc is -1 and cc about 0, so the point (1, 0, 0) goes to about (5, -2,
  // 0).
  auto angle = [&](int i) { return static_cast<float>(-static_cast<double>(g.f(i)) * kDegToRad); };
  const float ra = angle(3), rb = angle(4), rc = angle(5);
  // The sines and cosines are single precision; each element is formed from
  // them in double precision and stored as single precision.
  const double sa = Num_SinF(ra), ca = Num_CosF(ra), sb = Num_SinF(rb), cb = Num_CosF(rb), sc = Num_SinF(rc),
               cc = Num_CosF(rc);
  const double xs = g.f(6), ys = g.f(7), zs = g.f(8);
  const double e[16] = {(cc * cb - sa * sb * sc) * xs,
                        (sc * cb + sa * sb * cc) * ys,
                        -sb * ca * zs,
                        0,
                        -sc * ca * xs,
                        cc * ca * ys,
                        sa * zs,
                        0,
                        (cc * sb + sa * sc * cb) * xs,
                        (sc * sb - sa * cc * cb) * ys,
                        cb * ca * zs,
                        0,
                        g.f(0),
                        g.f(1),
                        g.f(2),
                        1};
  float m[16];
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(e[i]);
  SetReals(r, m, 16);
}

BI(MatrixMultiply) {
  ARGS;
  if (argc != 2) return Fatal("Illegal argument count");
  if (a[0].Kind() != KIND_ARRAY || a[1].Kind() != KIND_ARRAY) return Fatal("Illegal argument type");
  float m1[16], m2[16], out[16];
  // The second matrix is read only if the first was good, so a call with two bad ones gives one
  // report. The order matters: argument 0 is the left factor.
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
  // View stands on the left because a row vector meets it before the projection. The world matrix
  // takes no part, so the planes lie in world space, and later matrix changes do not move them
  // until the next build.
  GR_Matrix_Multiply(m, view, projection);
  Frustum_Build(m);
  Real(r, 0);
}

BI(FrustumTestSphere) {
  ARGS;
  if (argc != 4) return Fatal("Illegal argument count");
  // Argument 0 has to be of the real kind; y, z and the radius are read through Num, which also
  // takes integers.
  if (!IsReal(a, argc, 0)) return Fatal("Illegal argument type");
  Real(r, Frustum_TestSphere(g.f(0), g.f(1), g.f(2), g.f(3)) ? 1 : 0);
}

// ---- lights ----
constexpr const char* kLightRange = "Light index out of range - must be between 0 and 7 (inclusive)";
// The light routines answer -1, and report an index out of range.
double LightResult(bool ok) {
  // The answer is the same for success and failure, so only this report tells them apart.
  if (!ok) Error_Show_Action(kLightRange, false);
  return -1;
}

// Only a real gives the ambient colour.
BI(LightAmbient) {
  ARGS;
  // The value goes through 64 bits because a colour with its top bit set, such as 4278190080, is
  // above the int32 maximum of 2147483647. Any other call does nothing and reports nothing.
  if (IsReal(a, argc, 0)) Light_DefineAmbient(static_cast<uint32_t>(Num_TruncToInt64(a[0].real)));
}

// ---- models ----
// The model commands read each value the way its field needs (rounded
// integers, closed flags, narrowed reals), so they take the raw block.
// A command whose values are the call's arguments from position 1 on, with
// the integer values of its kind rounded and closed flags made 0 or 1.
void AddCommand(const Args& g, int32_t kind, int count) {
  // Argument 0 is the model's id, so value i of the command is argument i + 1: the closed flag of
  // a cylinder or cone, value 8, is argument 9 of the call.
  ModelCommand c;
  c.kind = kind;
  for (int i = 0; i < count; ++i) {
    if (!ModelCommand::IsInteger(kind, i)) c.SetF(i, g.f(i + 1));
    else if ((kind == MC_CYLINDER || kind == MC_CONE) && i == 8) c.SetI(i, g.b(i + 1) ? 1 : 0);
    else c.SetI(i, g.n(i + 1));
  }
  Model_Add(g.n(0), c);
}

BI(ModelLoad) {
  ARGS;
  // The answer stands at -1 until a load is tried, so a call with a wrong id kind or no name gives
  // -1 without a report.
  Real(r, -1);
  // The count comes first and the kind second, so RValue_GetText is only asked about an argument
  // that exists and is a string.
  const char* name = argc >= 2 && a[1].Kind() == KIND_STRING ? RValue_GetText(&a[1]) : nullptr;
  if (!IsReal(a, argc, 0) || !name) return;
  Real(r, Model_Load(g.n(0), name));
}
BI(ModelSave) {
  ARGS;
  // Nothing replaces this answer: a script gets -1 whether or not the save was tried.
  Real(r, -1);
  const char* name = argc >= 2 && a[1].Kind() == KIND_STRING ? RValue_GetText(&a[1]) : nullptr;
  if (IsReal(a, argc, 0) && name) Model_Save(g.n(0), name);
}
// The command carries no values; the id is the call's single argument. In each routine of this
// family the count is one less than the argument count in its table entry, because the id is not
// stored in the command. The two must be changed together.
BI(ModelPrimEnd) {
  ARGS;
  AddCommand(g, MC_PRIMITIVE_END, 0);
}
BI(ModelVertex) {
  ARGS;
  AddCommand(g, MC_VERTEX, 3);
}
BI(ModelVertexColour) {
  ARGS;
  AddCommand(g, MC_VERTEX_COLOUR, 5);
}
BI(ModelVertexTexture) {
  ARGS;
  AddCommand(g, MC_VERTEX_TEXTURE, 5);
}
BI(ModelVertexTextureColour) {
  ARGS;
  AddCommand(g, MC_VERTEX_TEXTURE_COLOUR, 7);
}
BI(ModelVertexNormal) {
  ARGS;
  AddCommand(g, MC_VERTEX_NORMAL, 6);
}
BI(ModelVertexNormalColour) {
  ARGS;
  AddCommand(g, MC_VERTEX_NORMAL_COLOUR, 8);
}
// As many values as the normal and colour form, so the kind alone tells which of them are
// integers.
BI(ModelVertexNormalTexture) {
  ARGS;
  AddCommand(g, MC_VERTEX_NORMAL_TEXTURE, 8);
}
BI(ModelVertexNormalTextureColour) {
  ARGS;
  AddCommand(g, MC_VERTEX_NORMAL_TEXTURE_COLOUR, 10);
}
// Two corners and two texture repeats. No texture is among them, unlike in d3d_draw_block: a model
// gets its texture from d3d_model_draw.
BI(ModelBlock) {
  ARGS;
  AddCommand(g, MC_BLOCK, 8);
}
BI(ModelCylinder) {
  ARGS;
  AddCommand(g, MC_CYLINDER, 10);
}
BI(ModelCone) {
  ARGS;
  AddCommand(g, MC_CONE, 10);
}
// There is no closed flag here, so value 8 is the step count. That is why AddCommand tests for the
// cylinder and cone kinds before it makes value 8 a flag.
BI(ModelEllipsoid) {
  ARGS;
  AddCommand(g, MC_ELLIPSOID, 9);
}
BI(ModelWall) {
  ARGS;
  AddCommand(g, MC_WALL, 8);
}
BI(ModelFloor) {
  ARGS;
  AddCommand(g, MC_FLOOR, 8);
}

// ---- blending and flushes ----
// Checks the count and the kind it was given first.
BI(EnableAlphaBlend) {
  ARGS;
  // Set before the checks, so a refused call answers 0 as well.
  Real(r, 0);
  if (argc != 1) return Error_Show_Action("Illegal argument count", false);
  if (!IsReal(a, argc, 0)) return Error_Show_Action("Illegal argument type: true/false expected", false);
  // The number is cut to an integer and not read as a flag: 0.7 turns blending off here, while a
  // Flag parameter would take it as true.
  g_GfxProcess.renderStates.SetRenderState(ERS_ALPHABLEND, static_cast<uint32_t>(Num_TruncToInt32(a[0].real)));
}

#undef BI
#undef ARGS

// The color and colour spellings are separate rows over the same routine, so a change to one has
// to be made to the other. The plus before a lambda turns it into a plain function pointer, which
// Bind takes as its template argument.
const BuiltinEntry kD3DGroup[] = {
    Bind<+[] {
      GR_3D_SetMode(true);
      return 1.0;
    }>("d3d_start", true),
    Bind<+[] {
      GR_3D_SetMode(false);
      return 1.0;
    }>("d3d_end", true),
    Bind<As<GR_3D_SetPerspective, Flag>>("d3d_set_perspective", true),
    Bind<As<GR_3D_SetHidden, Flag>>("d3d_set_hidden", true),
    Bind<As<GR_3D_SetDepth, F>>("d3d_set_depth", true),
    Bind<+[](Flag on) {
      // The switch is recorded in the game's light state as well as given to the renderer, so both
      // have to be set together.
      g_GfxGame.lights.lightingEnabled = on;
      GR_3D_SetLighting(on);
    }>("d3d_set_lighting", true),
    Bind<As<GR_3D_SetShading, Flag>>("d3d_set_shading", true),
    Bind<SetFog>("d3d_set_fog", true),
    Bind<As<GR_3D_SetCulling, Flag>>("d3d_set_culling", true),
    Bind<As<GR_3D_SetZWriteEnable, Flag>>("d3d_set_zwriteenable", true),
    Bind<+[](N type) { GR_3D_PrimitiveBegin(type, -1); }>("d3d_primitive_begin", true),
    Bind<As<GR_3D_PrimitiveBegin, N, Texture>>("d3d_primitive_begin_texture", true),
    Bind<GR_3D_PrimitiveEnd>("d3d_primitive_end", true),
    Bind<As<GR_3D_Vertex, F, F, F>>("d3d_vertex", true),
    Bind<As<GR_3D_VertexColour, F, F, F, N, F>>("d3d_vertex_color", true),
    Bind<As<GR_3D_VertexColour, F, F, F, N, F>>("d3d_vertex_colour", true),
    Bind<As<GR_3D_VertexTexture, F, F, F, F, F>>("d3d_vertex_texture", true),
    Bind<As<GR_3D_VertexTextureColour, F, F, F, F, F, N, F>>("d3d_vertex_texture_color", true),
    Bind<As<GR_3D_VertexTextureColour, F, F, F, F, F, N, F>>("d3d_vertex_texture_colour", true),
    Bind<As<GR_3D_VertexNormal, F, F, F, F, F, F>>("d3d_vertex_normal", true),
    Bind<As<GR_3D_VertexNormalColour, F, F, F, F, F, F, N, F>>("d3d_vertex_normal_color", true),
    Bind<As<GR_3D_VertexNormalColour, F, F, F, F, F, F, N, F>>("d3d_vertex_normal_colour", true),
    Bind<As<GR_3D_VertexNormalTexture, F, F, F, F, F, F, F, F>>("d3d_vertex_normal_texture", true),
    Bind<As<GR_3D_VertexNormalTextureColour, F, F, F, F, F, F, F, F, N, F>>("d3d_vertex_normal_texture_color", true),
    Bind<As<GR_3D_VertexNormalTextureColour, F, F, F, F, F, F, F, F, N, F>>("d3d_vertex_normal_texture_colour", true),
    Bind<As<GR_3D_DrawBlock, F, F, F, F, F, F, Texture, F, F>>("d3d_draw_block", true),
    Bind<As<GR_3D_DrawCylinder, F, F, F, F, F, F, Texture, F, F, Flag, N>>("d3d_draw_cylinder", true),
    Bind<As<GR_3D_DrawCone, F, F, F, F, F, F, Texture, F, F, Flag, N>>("d3d_draw_cone", true),
    Bind<As<GR_3D_DrawEllipsoid, F, F, F, F, F, F, Texture, F, F, N>>("d3d_draw_ellipsoid", true),
    Bind<As<GR_3D_DrawWall, F, F, F, F, F, F, Texture, F, F>>("d3d_draw_wall", true),
    Bind<As<GR_3D_DrawFloor, F, F, F, F, F, F, Texture, F, F>>("d3d_draw_floor", true),
    Bind<As<GR_3D_SetProjection, F, F, F, F, F, F, F, F, F>>("d3d_set_projection", true),
    Bind<As<GR_3D_SetProjectionExt, F, F, F, F, F, F, F, F, F, F, F, F, F>>("d3d_set_projection_ext", true),
    Bind<As<GR_3D_SetProjectionOrtho, F, F, F, F, F>>("d3d_set_projection_ortho", true),
    Bind<As<GR_3D_SetProjectionPerspective, F, F, F, F, F>>("d3d_set_projection_perspective", true),
    Bind<GR_3D_TransformSetIdentity>("d3d_transform_set_identity", true),
    Bind<As<GR_3D_TransformSetTranslation, F, F, F>>("d3d_transform_set_translation", true),
    Bind<As<GR_3D_TransformSetScaling, F, F, F>>("d3d_transform_set_scaling", true),
    Bind<As<GR_3D_TransformSetRotationX, F>>("d3d_transform_set_rotation_x", true),
    Bind<As<GR_3D_TransformSetRotationY, F>>("d3d_transform_set_rotation_y", true),
    Bind<As<GR_3D_TransformSetRotationZ, F>>("d3d_transform_set_rotation_z", true),
    Bind<As<GR_3D_TransformSetRotationAxis, F, F, F, F>>("d3d_transform_set_rotation_axis", true),
    Bind<As<GR_3D_TransformAddTranslation, F, F, F>>("d3d_transform_add_translation", true),
    Bind<As<GR_3D_TransformAddScaling, F, F, F>>("d3d_transform_add_scaling", true),
    Bind<As<GR_3D_TransformAddRotationX, F>>("d3d_transform_add_rotation_x", true),
    Bind<As<GR_3D_TransformAddRotationY, F>>("d3d_transform_add_rotation_y", true),
    Bind<As<GR_3D_TransformAddRotationZ, F>>("d3d_transform_add_rotation_z", true),
    Bind<As<GR_3D_TransformAddRotationAxis, F, F, F, F>>("d3d_transform_add_rotation_axis", true),
    Bind<GR_3D_TransformStackClear>("d3d_transform_stack_clear", true),
    Bind<GR_3D_TransformStackEmpty>("d3d_transform_stack_empty", true),
    Bind<GR_3D_TransformStackPush>("d3d_transform_stack_push", true),
    Bind<GR_3D_TransformStackPop>("d3d_transform_stack_pop", true),
    Bind<GR_3D_TransformStackTop>("d3d_transform_stack_top", true),
    Bind<GR_3D_TransformStackDiscard>("d3d_transform_stack_discard", true),
    Raw("d3d_transform_vertex", TransformVertex, 3, true),
    Raw("matrix_get", MatrixGet, 1, true),
    Raw("matrix_set", MatrixSet, 2, true),
    Raw("matrix_build", MatrixBuild, 9, true),
    Raw("matrix_multiply", MatrixMultiply, 2, true),
    Raw("frustum_build", FrustumBuild, 0, true),
    Raw("frustum_test_sphere", FrustumTestSphere, 4, true),
    Raw("d3d_light_define_ambient", LightAmbient, 1, true),
    Bind<+[](Truncated index, F dx, F dy, F dz, Truncated colour) {
      return LightResult(Light_DefineDirection(index, dx, dy, dz, colour));
    }>("d3d_light_define_direction", true),
    Bind<+[](Truncated index, F x, F y, F z, F range, Truncated colour) {
      return LightResult(Light_DefinePoint(index, x, y, z, range, colour));
    }>("d3d_light_define_point", true),
    Bind<+[](Truncated index, Flag on) { return LightResult(Light_Enable(index, on)); }>("d3d_light_enable", true),
    Bind<Model_Create>("d3d_model_create", true),
    Bind<As<Model_Destroy, N>>("d3d_model_destroy", true),
    Bind<As<Model_Clear, N>>("d3d_model_clear", true),
    Raw("d3d_model_load", ModelLoad, 2, true),
    Raw("d3d_model_save", ModelSave, 2, true),
    Bind<As<Model_Draw, N, F, F, F, Texture>>("d3d_model_draw", true),
    Bind<+[](N id, N type) {
      // Built by hand because the type is first rounded and then stored as a real in value 0;
      // AddCommand stores a rounded value only as an integer.
      ModelCommand c;
      c.kind = MC_PRIMITIVE_BEGIN;
      c.SetF(0, static_cast<float>(type));
      Model_Add(id, c);
    }>("d3d_model_primitive_begin", true),
    Raw("d3d_model_primitive_end", ModelPrimEnd, 1, true),
    Raw("d3d_model_vertex", ModelVertex, 4, true),
    Raw("d3d_model_vertex_color", ModelVertexColour, 6, true),
    Raw("d3d_model_vertex_colour", ModelVertexColour, 6, true),
    Raw("d3d_model_vertex_texture", ModelVertexTexture, 6, true),
    Raw("d3d_model_vertex_texture_color", ModelVertexTextureColour, 8, true),
    Raw("d3d_model_vertex_texture_colour", ModelVertexTextureColour, 8, true),
    Raw("d3d_model_vertex_normal", ModelVertexNormal, 7, true),
    Raw("d3d_model_vertex_normal_color", ModelVertexNormalColour, 9, true),
    Raw("d3d_model_vertex_normal_colour", ModelVertexNormalColour, 9, true),
    Raw("d3d_model_vertex_normal_texture", ModelVertexNormalTexture, 9, true),
    Raw("d3d_model_vertex_normal_texture_color", ModelVertexNormalTextureColour, 11, true),
    Raw("d3d_model_vertex_normal_texture_colour", ModelVertexNormalTextureColour, 11, true),
    Raw("d3d_model_block", ModelBlock, 9, true),
    Raw("d3d_model_cylinder", ModelCylinder, 11, true),
    Raw("d3d_model_cone", ModelCone, 11, true),
    Raw("d3d_model_ellipsoid", ModelEllipsoid, 10, true),
    Raw("d3d_model_wall", ModelWall, 9, true),
    Raw("d3d_model_floor", ModelFloor, 9, true),
    Raw("Vexo_EnableAlphaBlend", EnableAlphaBlend, 1),
    Raw("draw_enable_alphablend", EnableAlphaBlend, 1),
    Bind<+[] {
      // Waiting batches are drawn first, as they may still use the textures that are flushed next.
      GraphicsFlush();
      GR_Texture_FlushAll();
      return 0.0;
    }>("draw_texture_flush"),
    Bind<+[] {
      GraphicsFlush();
      return 0.0;
    }>("draw_flush"),
};

}  // namespace

void InitD3DFunctions() { Builtin_Register(kD3DGroup); }

// m is laid out for row vectors, as GR_Matrix_Multiply returns it for view times projection. All
// six planes are replaced.
void Frustum_Build(const float* m) {
  // With clip x, y, z and w taken from the columns of m, a visible point has x and y between -w
  // and w and z between 0 and w. The rows are w + x, w - x, w - y, w + y, z and w - z. For an
  // identity matrix the first is (1, 0, 0, 1), which keeps points with x of -1 or more.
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
    // Only the normal's three parts make the length, but all four numbers are divided by it: (0,
    // 0, 2, 4) becomes (0, 0, 1, 2). Without this the plane's result would not be a distance that
    // can be compared with a radius.
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    // A plane with no normal divides into NaNs, which no distance test
    // fails: such a plane excludes nothing.
    for (int k = 0; k < 4; ++k) g_DrawGame.frustum[p][k] = q[k] / length;
  }
}

// The distance is formed in double precision.
bool Frustum_TestSphere(float x, float y, float z, float radius) {
  // Before the first build the planes are all zero, so the distance is just the radius and a
  // sphere of radius 0 or more passes.
  for (const auto& p : g_DrawGame.frustum) {
    // Adding the radius moves the plane outwards. For the plane (1, 0, 0, 1) and a centre at x =
    // -1.5, a radius of 0.6 gives 0.1 and stays, while 0.4 gives -0.1 and is out.
    const double distance = static_cast<double>(p[0]) * x + static_cast<double>(p[1]) * y +
                            static_cast<double>(p[2]) * z + p[3] + radius;
    if (distance < 0) return false;
  }
  // No single plane excludes the sphere. One lying outside near a corner can still get here, so
  // true means possibly visible.
  return true;
}
