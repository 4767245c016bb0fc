/*
 * Builds and combines 4 x 4 float matrices in arrays the caller owns, keeping no state between
 * calls. Most products and sums run in double and are rounded to float when stored, so reordering
 * them can change the last bits of a result. The rotation builders share SinCos, and the look-at
 * and axis builders rest on the vector helpers, which need vectors of non-zero length.
 */
#include "runner/gfx/matrix.h"

#include <cmath>
#include <cstring>

namespace {

void Zero(float* out) { std::memset(out, 0, 16 * sizeof(float)); }

// The angle is rounded to float before the sine and cosine are taken, so 90 degrees gives a cosine
// near zero, not exactly zero.
void SinCos(float degrees, float* s, float* c) {
  const float a = static_cast<float>(degrees * kDegToRad);
  *s = static_cast<float>(std::sin(static_cast<double>(a)));
  *c = static_cast<float>(std::cos(static_cast<double>(a)));
}

float Dot(const float* a, const float* b) {
  return static_cast<float>(static_cast<double>(a[0]) * b[0] + static_cast<double>(a[1]) * b[1] +
                            static_cast<double>(a[2]) * b[2]);
}

// The out array must be separate from a and b, since later components still read what earlier ones
// would overwrite.
void Cross(float* out, const float* a, const float* b) {
  out[0] = static_cast<float>(static_cast<double>(a[1]) * b[2] - static_cast<double>(a[2]) * b[1]);
  out[1] = static_cast<float>(static_cast<double>(a[2]) * b[0] - static_cast<double>(a[0]) * b[2]);
  out[2] = static_cast<float>(static_cast<double>(a[0]) * b[1] - static_cast<double>(a[1]) * b[0]);
}

}  // namespace

// Scales by the reciprocal length: (3, 0, 4) has squared length 25 and is multiplied by 0.2. The
// source and destination may be the same array, because the factor is ready before the first
// write. A zero vector has no direction and comes out as NaNs.
void GR_Vec3_NormalizeTo(const float* src, float* dst) {
  const double x = src[0], y = src[1], z = src[2];
  const float lengthSquared = static_cast<float>(y * y + x * x + z * z);
  const float length = static_cast<float>(std::sqrt(static_cast<double>(lengthSquared)));
  const float inverse = static_cast<float>(1.0 / static_cast<double>(length));
  dst[0] = src[0] * inverse;
  dst[1] = src[1] * inverse;
  dst[2] = src[2] * inverse;
}

void GR_Vec3_Normalize(float* v) { GR_Vec3_NormalizeTo(v, v); }

// Elements are stored while a and b are still being read, which is why the output needs its own
// storage.
void GR_Matrix_Multiply(float* out, const float* a, const float* b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out[r * 4 + c] = static_cast<float>(
          static_cast<double>(a[r * 4]) * b[c] + static_cast<double>(a[r * 4 + 1]) * b[4 + c] +
          static_cast<double>(a[r * 4 + 2]) * b[8 + c] + static_cast<double>(a[r * 4 + 3]) * b[12 + c]);
}

void GR_Matrix_Identity(float* out) {
  Zero(out);
  out[0] = out[5] = out[10] = out[15] = 1.0f;
}

// Positive degrees turn the opposite way to GR_Matrix_BuildRotationAxis about the same axis, as in
// the Y and Z builders: here 90 degrees takes (0, 1, 0) to about (0, 0, -1).
void GR_Matrix_BuildRotationX(float* out, float degrees) {
  float s, c;
  SinCos(degrees, &s, &c);
  Zero(out);
  out[0] = 1.0f;
  out[5] = c;
  out[6] = -s;
  out[9] = s;
  out[10] = c;
  out[15] = 1.0f;
}

void GR_Matrix_BuildRotationY(float* out, float degrees) {
  float s, c;
  SinCos(degrees, &s, &c);
  Zero(out);
  out[0] = c;
  out[2] = s;
  out[5] = 1.0f;
  out[8] = -s;
  out[10] = c;
  out[15] = 1.0f;
}

void GR_Matrix_BuildRotationZ(float* out, float degrees) {
  float s, c;
  SinCos(degrees, &s, &c);
  Zero(out);
  out[0] = c;
  out[1] = -s;
  out[4] = s;
  out[5] = c;
  out[10] = 1.0f;
  out[15] = 1.0f;
}

void GR_Matrix_BuildRotationAxis(float* out, float* axis, float degrees) {
  GR_Vec3_Normalize(axis);
  float s, c;
  SinCos(degrees, &s, &c);
  const double x = axis[0], y = axis[1], z = axis[2];
  // At 0 degrees t and s are both 0 and c is 1, which leaves the identity.
  const double t = 1.0 - static_cast<double>(c);
  Zero(out);
  out[0] = static_cast<float>(x * t * x + c);
  out[1] = static_cast<float>(x * t * y + s * z);
  out[2] = static_cast<float>(x * t * z - y * s);
  out[4] = static_cast<float>(x * t * y - s * z);
  out[5] = static_cast<float>(y * t * y + c);
  out[6] = static_cast<float>(y * t * z + x * s);
  out[8] = static_cast<float>(x * t * z + y * s);
  out[9] = static_cast<float>(y * t * z - s * x);
  out[10] = static_cast<float>(c + t * z * z);
  out[15] = 1.0f;
}

// The axes become columns, with z pointing from the eye to the target. An eye at (0, 0, -10)
// looking at the origin with up (0, 1, 0) gets out[14] = 10, so the origin lands at depth 10. The
// eye must differ from the target and up must not be parallel to the view, or a zero vector is
// normalised.
void GR_Matrix_BuildLookAt(float* out, const float* eye, const float* target, const float* up) {
  float z[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  GR_Vec3_Normalize(z);
  float u[3];
  GR_Vec3_NormalizeTo(up, u);
  float x[3], y[3];
  Cross(x, u, z);
  GR_Vec3_Normalize(x);
  // Rebuilding y from z and x makes it perpendicular to both even when up is tilted towards the
  // view.
  Cross(y, z, x);
  GR_Vec3_Normalize(y);
  out[0] = x[0], out[1] = y[0], out[2] = z[0], out[3] = 0.0f;
  out[4] = x[1], out[5] = y[1], out[6] = z[1], out[7] = 0.0f;
  out[8] = x[2], out[9] = y[2], out[10] = z[2], out[11] = 0.0f;
  out[12] = -Dot(x, eye), out[13] = -Dot(y, eye), out[14] = -Dot(z, eye), out[15] = 1.0f;
}

// The fov is the full vertical angle in radians, unlike the degrees of the rotation builders.
// Depth runs from 0 at nearZ to 1 at farZ after the divide by w, so the two must differ.
void GR_Matrix_BuildPerspectiveFov(float* out, float fov, float aspect, float nearZ, float farZ) {
  const float half = fov * 0.5f;
  const float tangent = static_cast<float>(std::tan(static_cast<double>(half)));
  const float yScale = static_cast<float>(1.0 / static_cast<double>(tangent));
  Zero(out);
  out[0] = static_cast<float>(static_cast<double>(yScale) / aspect);
  out[5] = yScale;
  out[10] = static_cast<float>(static_cast<double>(farZ) / (static_cast<double>(farZ) - nearZ));
  // Copies view-space z into w, which makes the later divide shrink distant points.
  out[11] = 1.0f;
  out[14] = static_cast<float>(-static_cast<double>(nearZ) * farZ / (static_cast<double>(farZ) - nearZ));
}

// Width and height measure the view at the near plane: a point at x = width / 2 and z = nearZ ends
// at 1 after the divide.
void GR_Matrix_BuildPerspective(float* out, float width, float height, float nearZ, float farZ) {
  Zero(out);
  out[0] = static_cast<float>(2.0 * nearZ / width);
  out[5] = static_cast<float>(2.0 * nearZ / height);
  out[10] = static_cast<float>(static_cast<double>(farZ) / (static_cast<double>(farZ) - nearZ));
  out[11] = 1.0f;
  out[14] = static_cast<float>(-static_cast<double>(nearZ) * farZ / (static_cast<double>(farZ) - nearZ));
}

// Here w stays 1, so size does not change with distance. With nearZ 0 and farZ 100, z = 25 gives
// depth 0.25.
void GR_Matrix_BuildOrtho(float* out, float width, float height, float nearZ, float farZ) {
  Zero(out);
  out[0] = static_cast<float>(2.0 / width);
  out[5] = static_cast<float>(2.0 / height);
  out[10] = static_cast<float>(1.0 / (static_cast<double>(farZ) - nearZ));
  out[14] = static_cast<float>(static_cast<double>(nearZ) / (static_cast<double>(nearZ) - farZ));
  out[15] = 1.0f;
}

bool GR_Matrix_Invert(float* m) {
  // 3 x 3 minor of element (r, c), signed: the cofactor.
  float cof[16];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      // Gathers the nine elements outside row r and column c, in row order.
      double sub[9];
      int k = 0;
      for (int i = 0; i < 4; ++i) {
        if (i == r) continue;
        for (int j = 0; j < 4; ++j) {
          if (j == c) continue;
          sub[k++] = m[i * 4 + j];
        }
      }
      const double minor = sub[0] * (sub[4] * sub[8] - sub[5] * sub[7]) - sub[1] * (sub[3] * sub[8] - sub[5] * sub[6]) +
                           sub[2] * (sub[3] * sub[7] - sub[4] * sub[6]);
      cof[r * 4 + c] = static_cast<float>(((r + c) & 1) ? -minor : minor);
    }
  }
  // Expands along the first row, reusing its cofactors. Scaling by 2 on three axes gives 2 x 4 =
  // 8, and each scale inverts to 4 / 8 = 0.5.
  const double det = static_cast<double>(m[0]) * cof[0] + static_cast<double>(m[1]) * cof[1] +
                     static_cast<double>(m[2]) * cof[2] + static_cast<double>(m[3]) * cof[3];
  // Only an exact zero counts as singular; a nearly singular matrix is still inverted, with very
  // large elements. Nothing has been written to m yet.
  if (det == 0.0) return false;
  const float inverse = static_cast<float>(1.0 / det);
  // The inverse is the transposed cofactor matrix over the determinant.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r * 4 + c] = static_cast<float>(static_cast<double>(cof[c * 4 + r]) * inverse);
  return true;
}

// FMod(-7, 3) is -1, not 2; a zero b gives NaN.
float FMod(float a, float b) { return static_cast<float>(std::fmod(static_cast<double>(a), static_cast<double>(b))); }
