/*
 * Turns light definitions into two matching records: a row of the table in g_GfxGame.lights and a
 * light on the device. The Light_ functions check the index, write the table first and then call
 * their GR_Light_ counterpart. The GR_Light_ setters return early without a device, so a
 * definition made then reaches the table alone. Defining a light does not switch it on;
 * Light_Enable does that separately.
 */
#include "runner/gfx/lights.h"

#include <cmath>

#include "platform/gfx/device9.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"

namespace pg = platform::gfx;

namespace {

// Alpha stays 0 here, while the table's copy of the same colour gets 1.
pg::ColourValue Diffuse(uint32_t colour) {
  return {static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
          static_cast<float>((colour >> 16) & 0xFF) / 255.0f, 0.0f};
}

// The unsigned cast folds both bounds into one test: -1 becomes 4294967295 and fails against 8.
bool InRange(int32_t index) { return static_cast<uint32_t>(index) < static_cast<uint32_t>(kLightCount); }

// The colour a light definition uses: opaque.
uint32_t LightColour(int32_t colour) { return static_cast<uint32_t>(colour) | 0xFF000000u; }

void SetTableColour(int32_t index, uint32_t c) {
  float* out = g_GfxGame.lights.colour[index];
  out[0] = static_cast<float>(c & 0xFF) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  out[3] = 1.0f;
}

void SetRow(float* row, float a, float b, float c, float d) {
  row[0] = a;
  row[1] = b;
  row[2] = c;
  row[3] = d;
}

// A zero direction cannot be normalised; it is kept as zero, which lights
// nothing, rather than becoming NaNs.
void Normalise(float* x, float* y, float* z) {
  const float length = std::sqrt(*x * *x + *y * *y + *z * *z);
  if (length == 0.0f) return;
  const float inv = 1.0f / length;
  *x *= inv;
  *y *= inv;
  *z *= inv;
}

}  // namespace

void MakeVector3(float x, float y, float z, float* out) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

void GR_Light_SetAmbient(uint32_t colour) {
  if (!g_GfxProcess.device) return;
  pg::Material m;
  // A white material leaves the light colours untinted.
  m.diffuse = m.ambient = m.specular = {1, 1, 1, 1};
  m.emissive = {0, 0, 0, 0};
  m.power = 1;
  g_GfxProcess.device->SetMaterial(m);
  // The render state wants red in the high byte, so red and blue trade places: 0x000080FF becomes
  // 0x00FF8000.
  const uint32_t argb = (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
  g_GfxProcess.device->SetRenderState(pg::RS_AMBIENT, argb);
}

void GR_Light_SetDirectional(int32_t index, float x, float y, float z, uint32_t colour) {
  if (!g_GfxProcess.device) return;
  pg::Light l;
  l.type = pg::LIGHT_DIRECTIONAL;
  l.diffuse = Diffuse(colour);
  MakeVector3(x, y, z, l.direction);
  g_GfxProcess.device->SetLight(static_cast<uint32_t>(index) & 7, l);
}

void GR_Light_SetPoint(int32_t index, float x, float y, float z, float range, uint32_t colour) {
  if (!g_GfxProcess.device) return;
  pg::Light l;
  l.type = pg::LIGHT_POINT;
  l.diffuse = Diffuse(colour);
  MakeVector3(x, y, z, l.position);
  MakeVector3(0, 0, 0, l.direction);
  l.range = range;
  l.attenuation0 = 1.0f;
  // The linear term grows to 1 at the full range, 0.005 per unit for a range of 200. A range of
  // zero or less gets no linear term, which avoids dividing by zero.
  l.attenuation1 = range > 0.0f ? 1.0f / range : 0.0f;
  g_GfxProcess.device->SetLight(static_cast<uint32_t>(index) & 7, l);
}

void GR_Light_Enable(int32_t index, bool on) {
  if (g_GfxProcess.device) g_GfxProcess.device->LightEnable(static_cast<uint32_t>(index) & 7, on);
}

void GR_Lights_ViewChanged() {}

void Light_DefineAmbient(uint32_t colour) {
  g_GfxGame.lights.ambientColour = colour;
  GR_Light_SetAmbient(colour);
}

bool Light_DefineDirection(int32_t index, float dx, float dy, float dz, int32_t colour) {
  if (!InRange(index)) return false;
  const uint32_t c = LightColour(colour);
  Normalise(&dx, &dy, &dz);
  SetTableColour(index, c);
  // The table holds the vector towards the light, the device the direction the light travels:
  // input (0, 0, 2) is stored as (0, 0, -1, 1) and sent as (0, 0, 1).
  SetRow(g_GfxGame.lights.direction[index], -dx, -dy, -dz, 1.0f);
  // Clears what an earlier point light left in this slot; Light_DefinePoint clears the direction
  // row likewise.
  SetRow(g_GfxGame.lights.posRange[index], 0, 0, 0, 0);
  GR_Light_SetDirectional(index, dx, dy, dz, c);
  return true;
}

bool Light_DefinePoint(int32_t index, float x, float y, float z, float range, int32_t colour) {
  if (!InRange(index)) return false;
  const uint32_t c = LightColour(colour);
  SetRow(g_GfxGame.lights.direction[index], 0, 0, 0, 0);
  SetRow(g_GfxGame.lights.posRange[index], x, y, z, range);
  SetTableColour(index, c);
  GR_Light_SetPoint(index, x, y, z, range, c);
  return true;
}

bool Light_Enable(int32_t index, bool on) {
  if (!InRange(index)) return false;
  g_GfxGame.lights.enabled[index] = on ? 1.0f : 0.0f;
  GR_Light_Enable(index, on);
  return true;
}
