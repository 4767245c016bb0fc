/*
 * Replaces or extends the world matrix, sets the view and projection matrices, and keeps a bounded
 * stack of saved world matrices. The transform calls build a 4x4 matrix in a local array and pass
 * it to SetWorld, either directly to replace the world or through AddWorld to combine with it. The
 * camera calls set the view through LookAt, and those that also set a projection record its planes
 * and kind in g_GfxProcess.view. Matrices act on row vectors, so in a product the left factor
 * applies first.
 */
#include "runner/gfx/transform3d.h"

#include <cmath>
#include <cstring>

#include "runner/gfx/batch.h"
#include "runner/gfx/matrix.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/view.h"
#include "runner/gfx/gfx_lifetime.h"

namespace {

// World changes go through here so that the view bounds are marked stale along with the matrix.
void SetWorld(const float* m) {
  GR_3D_SetMatrix(kMatrixWorld, m);
  GR_D3D_MarkViewBoundsDirty();
}

// World = world x e: the new transform applies after the present one.
void AddWorld(const float* e) {
  // With a world that scales by 2, adding a translation of 10 takes x = 3 to 3 * 2 + 10 = 16; the
  // opposite order would give 26.
  float w[16], out[16];
  GR_3D_GetMatrix(kMatrixWorld, w);
  GR_Matrix_Multiply(out, w, e);
  SetWorld(out);
}

void Translation(float* m, float x, float y, float z) {
  GR_Matrix_Identity(m);
  m[12] = x;
  m[13] = y;
  m[14] = z;
}

void Scaling(float* m, float x, float y, float z) {
  // Only the diagonal is written below, so the other twelve elements must be cleared first.
  std::memset(m, 0, 16 * sizeof(float));
  m[0] = x;
  m[5] = y;
  m[10] = z;
  m[15] = 1.0f;
}

void Axis(float* m, float x, float y, float z, float angle) {
  // The zero test is exact and comes after the build, because it has to overwrite what the builder
  // wrote.
  float axis[3] = {x, y, z};
  // The builder turns the other way; negating the angle makes an axis
  // rotation about x, y or z equal the matching single-axis rotation.
  GR_Matrix_BuildRotationAxis(m, axis, -angle);
  // A zero axis cannot be normalised: it leaves the identity rather than NaNs.
  if (x == 0 && y == 0 && z == 0) GR_Matrix_Identity(m);
}

void LookAt(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy, float uz) {
  const float from[3] = {fx, fy, fz}, to[3] = {tx, ty, tz}, up[3] = {ux, uy, uz};
  float view[16];
  GR_Matrix_BuildLookAt(view, from, to, up);
  GR_3D_SetMatrix(kMatrixView, view);
  GR_D3D_MarkViewBoundsDirty();
}

}  // namespace

bool GR_3D_SetMode(bool on) {
  if (on == g_GfxProcess.view.mode3D) return true;
  // Flush before the flag changes, so that geometry already batched is not drawn under the new
  // mode's state.
  GraphicsFlush();
  g_GfxProcess.view.mode3D = on;
  GR_3D_SetPerspective(on);
  GR_3D_SetHidden(on);
  return true;
}

void GR_3D_SetDepth(float depth) {
  if (!g_GfxProcess.view.mode3D) {
    g_GfxProcess.view.drawDepth = 0.0f;
    return;
  }
  // Depth is held to -16000..16000, so 20000 becomes 16000; outside 3D mode it is stored as 0
  // whatever was asked.
  const double d = depth;
  g_GfxProcess.view.drawDepth = d < -16000.0 ? -16000.0f : d > 16000.0 ? 16000.0f : depth;
}

void GR_3D_SetProjection(float fromX, float fromY, float fromZ, float toX, float toY, float toZ, float upX, float upY,
                         float upZ) {
  // Only the view changes: the projection, its recorded planes and the culling flag stay as the
  // last call left them.
  LookAt(fromX, fromY, fromZ, toX, toY, toZ, upX, upY, upZ);
}

void GR_3D_SetProjectionExt(float fromX, float fromY, float fromZ, float toX, float toY, float toZ, float upX,
                            float upY, float upZ, float angle, float aspect, float nearZ, float farZ) {
  LookAt(fromX, fromY, fromZ, toX, toY, toZ, upX, upY, upZ);
  g_GfxProcess.view.projectionNear = nearZ;
  g_GfxProcess.view.projectionFar = farZ;
  g_GfxProcess.view.projectionIsOrtho = false;
  float projection[16];
  // The angle arrives in degrees and the builder takes radians.
  GR_Matrix_BuildPerspectiveFov(projection, static_cast<float>(angle * kDegToRad), aspect, nearZ, farZ);
  GR_3D_SetMatrix(kMatrixProjection, projection);
  GR_D3D_MarkViewBoundsDirty();
  g_GfxProcess.view.spriteCullingBypass = false;
}

namespace {

// Looks along z at the centre of the area: 0, 0, 640, 480 gives an eye at (320, 240, eyeZ) and a
// target at (320, 240, 0). An angle of 0 makes up (0, 1, 0), and 90 makes it about (-1, 0, 0).
// eyeZ must not be 0, or eye and target coincide and there is no viewing direction.
void CameraOver(float x, float y, float w, float h, float angle, float eyeZ) {
  const float cx = static_cast<float>(x + w * 0.5), cy = static_cast<float>(y + h * 0.5);
  // The roll is rounded to single precision before its sine and cosine, as
  // the view transform does, so that the camera equals a view's to the bit.
  const float a = static_cast<float>(-angle * kDegToRad);
  LookAt(cx, cy, eyeZ, cx, cy, 0.0f, static_cast<float>(std::sin(static_cast<double>(a))),
         static_cast<float>(std::cos(static_cast<double>(a))), 0.0f);
}

}  // namespace

void GR_3D_SetProjectionOrtho(float x, float y, float w, float h, float angle) {
  // From z = -16000, planes at distances 1 and 32000 take in z from -15999 to 16000.
  CameraOver(x, y, w, h, angle, -16000.0f);
  g_GfxProcess.view.projectionNear = 1.0f;
  g_GfxProcess.view.projectionFar = 32000.0f;
  g_GfxProcess.view.projectionIsOrtho = true;
  float projection[16];
  // The negative height mirrors the vertical axis.
  GR_Matrix_BuildOrtho(projection, w, -h, 1.0f, 32000.0f);
  GR_3D_SetMatrix(kMatrixProjection, projection);
  GR_D3D_MarkViewBoundsDirty();
  g_GfxProcess.view.spriteCullingBypass = true;
}

void GR_3D_SetProjectionPerspective(float x, float y, float w, float h, float angle) {
  // The eye distance equals the width, so the area fills the view exactly at z = 0. For 640 by 480
  // the window at distance 1 is 1 by 0.75, which grows to 640 by 480 at distance 640. w must not
  // be 0, being both that distance and the divisor of the ratio.
  CameraOver(x, y, w, h, angle, -w);
  g_GfxProcess.view.projectionNear = 1.0f;
  g_GfxProcess.view.projectionFar = 32000.0f;
  g_GfxProcess.view.projectionIsOrtho = false;
  float projection[16];
  GR_Matrix_BuildPerspective(projection, 1.0f, static_cast<float>(static_cast<double>(h) / w), 1.0f, 32000.0f);
  GR_3D_SetMatrix(kMatrixProjection, projection);
  GR_D3D_MarkViewBoundsDirty();
  g_GfxProcess.view.spriteCullingBypass = false;
}

void GR_3D_TransformSetIdentity() {
  float m[16];
  GR_Matrix_Identity(m);
  SetWorld(m);
}
void GR_3D_TransformSetTranslation(float x, float y, float z) {
  float m[16];
  Translation(m, x, y, z);
  SetWorld(m);
}
void GR_3D_TransformSetScaling(float x, float y, float z) {
  float m[16];
  Scaling(m, x, y, z);
  SetWorld(m);
}
void GR_3D_TransformSetRotationX(float angle) {
  float m[16];
  GR_Matrix_BuildRotationX(m, angle);
  SetWorld(m);
}
void GR_3D_TransformSetRotationY(float angle) {
  float m[16];
  GR_Matrix_BuildRotationY(m, angle);
  SetWorld(m);
}
void GR_3D_TransformSetRotationZ(float angle) {
  float m[16];
  GR_Matrix_BuildRotationZ(m, angle);
  SetWorld(m);
}
void GR_3D_TransformSetRotationAxis(float x, float y, float z, float angle) {
  float m[16];
  // A zero axis yields the identity, so here it resets the world.
  Axis(m, x, y, z, angle);
  SetWorld(m);
}
void GR_3D_TransformAddTranslation(float x, float y, float z) {
  float m[16];
  Translation(m, x, y, z);
  AddWorld(m);
}
void GR_3D_TransformAddScaling(float x, float y, float z) {
  float m[16];
  Scaling(m, x, y, z);
  AddWorld(m);
}
void GR_3D_TransformAddRotationX(float angle) {
  float m[16];
  GR_Matrix_BuildRotationX(m, angle);
  AddWorld(m);
}
void GR_3D_TransformAddRotationY(float angle) {
  float m[16];
  GR_Matrix_BuildRotationY(m, angle);
  AddWorld(m);
}
void GR_3D_TransformAddRotationZ(float angle) {
  float m[16];
  GR_Matrix_BuildRotationZ(m, angle);
  AddWorld(m);
}
void GR_3D_TransformAddRotationAxis(float x, float y, float z, float angle) {
  float m[16];
  // A zero axis adds the identity and so leaves the world as it was.
  Axis(m, x, y, z, angle);
  AddWorld(m);
}

// transformTop is the index of the newest saved matrix, with -1 for an empty stack; clearing
// leaves the current world alone.
void GR_3D_TransformStackClear() { g_GfxGame.transformTop = -1; }
bool GR_3D_TransformStackEmpty() { return g_GfxGame.transformTop < 0; }

bool GR_3D_TransformStackPush() {
  // A full stack refuses the push and keeps what it holds.
  if (g_GfxGame.transformTop >= kTransformStackSize - 1) return false;
  ++g_GfxGame.transformTop;
  GR_3D_GetMatrix(kMatrixWorld, g_GfxGame.transformStack[g_GfxGame.transformTop]);
  return true;
}

bool GR_3D_TransformStackPop() {
  if (g_GfxGame.transformTop < 0) return false;
  // Restore before lowering the index, which still points at the matrix to take.
  SetWorld(g_GfxGame.transformStack[g_GfxGame.transformTop]);
  --g_GfxGame.transformTop;
  return true;
}

bool GR_3D_TransformStackTop() {
  if (g_GfxGame.transformTop < 0) return false;
  // The entry stays on the stack, so the same saved world can be restored repeatedly.
  SetWorld(g_GfxGame.transformStack[g_GfxGame.transformTop]);
  return true;
}

bool GR_3D_TransformStackDiscard() {
  if (g_GfxGame.transformTop < 0) return false;
  // Drops the newest entry without touching the current world.
  --g_GfxGame.transformTop;
  return true;
}

void GR_3D_TransformVertex(float* x, float* y, float* z) {
  float m[16];
  GR_3D_GetMatrix(kMatrixWorld, m);
  // The inputs are copied first because each result overwrites one that the later sums still need.
  // Only the world applies, with no view, projection or division by w.
  const double px = *x, py = *y, pz = *z;
  *x = static_cast<float>(px * m[0] + py * m[4] + pz * m[8] + m[12]);
  *y = static_cast<float>(px * m[1] + py * m[5] + pz * m[9] + m[13]);
  *z = static_cast<float>(px * m[2] + py * m[6] + pz * m[10] + m[14]);
}
