// Vector and matrix arithmetic under the view, projection and world
// transforms. Matrices are 16 floats m0..m15, row-major, points as row
// vectors (translation in m12..m14); the product a x b applies a first.
#pragma once

#include <cstdint>

// pi / 180 rounded to single precision, as the rotation builders use it.
inline constexpr double kDegToRad = 0.01745329238474369;

void GR_Vec3_Normalize(float* v);
void GR_Vec3_NormalizeTo(const float* src, float* dst);
// out = a x b; out must not share storage with a or b.
void GR_Matrix_Multiply(float* out, const float* a, const float* b);
void GR_Matrix_BuildRotationX(float* out, float degrees);
void GR_Matrix_BuildRotationY(float* out, float degrees);
void GR_Matrix_BuildRotationZ(float* out, float degrees);
// The axis is normalised in place.
void GR_Matrix_BuildRotationAxis(float* out, float* axis, float degrees);
void GR_Matrix_BuildLookAt(float* out, const float* eye, const float* target, const float* up);
void GR_Matrix_BuildPerspectiveFov(float* out, float fov, float aspect, float nearZ, float farZ);
void GR_Matrix_BuildPerspective(float* out, float width, float height, float nearZ, float farZ);
void GR_Matrix_BuildOrtho(float* out, float width, float height, float nearZ, float farZ);
void GR_Matrix_Identity(float* out);
// Inverse by cofactors; a singular matrix is left as it is and false returned.
bool GR_Matrix_Invert(float* m);
// Remainder of a / b with the sign of a.
float FMod(float a, float b);
