// The 3D group of built-ins: 3D mode and settings, primitives and shapes,
// cameras and world transforms, matrices, the frustum test, lights, models,
// the alpha-blend switch and the two flushes.
#pragma once

// Adds the whole group to the function table in its order.
void InitD3DFunctions();

// Frustum planes (a, b, c, d) of the last frustum_build, made from M = view x
// projection and normalised; a point is inside while every a x + b y + c z +
// d is 0 or more.
void Frustum_Build(const float* m);
bool Frustum_TestSphere(float x, float y, float z, float radius);
