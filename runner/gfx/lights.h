// Lights for 3D drawing: one ambient colour and eight numbered lights, each
// directional or a point light. Every definition goes to the device's
// fixed-function lights and into a table that shaders read their light
// uniforms from.
#pragma once

#include <cstdint>

inline constexpr int32_t kLightCount = 8;

// The shader light table. Colours are engine colours (red in the low byte).
struct ShaderLightTable {
  uint32_t ambientColour = 0xFFFFFFFFu;
  float posRange[kLightCount][4] = {};   // point lights: x, y, z, range
  float enabled[kLightCount] = {};       // 1 on, 0 off
  float colour[kLightCount][4] = {};     // r, g, b / 255 and 1
  float direction[kLightCount][4] = {};  // directional: negated unit direction and 1
  bool lightingEnabled = false;
};
// The game's table is g_GfxGame.lights (gfx_lifetime.h).

// Device side: index & 7 is used.
void GR_Light_SetAmbient(uint32_t colour);
void GR_Light_SetDirectional(int32_t index, float x, float y, float z, uint32_t colour);
void GR_Light_SetPoint(int32_t index, float x, float y, float z, float range, uint32_t colour);
void GR_Light_Enable(int32_t index, bool on);
// Lights are kept in world space: a view change needs nothing.
void GR_Lights_ViewChanged();
void MakeVector3(float x, float y, float z, float* out);

// The script operations: table and device together. The definitions and the
// switch return false, changing nothing, for an index outside 0..7.
void Light_DefineAmbient(uint32_t colour);
bool Light_DefineDirection(int32_t index, float dx, float dy, float dz, int32_t colour);
bool Light_DefinePoint(int32_t index, float x, float y, float z, float range, int32_t colour);
bool Light_Enable(int32_t index, bool on);
