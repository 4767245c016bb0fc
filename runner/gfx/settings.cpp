/*
 * Turns game-level drawing settings into render, sampler and texture-stage states. Most setters
 * write through the cache in g_GfxProcess.renderStates, and those for fog, filtering, repeat,
 * perspective and hidden surfaces also keep the wish in g_GfxProcess.settings. Texture-stage
 * operations go straight to the device instead, so their caller has to flush the batch first. Fog
 * depends on the device's capabilities and on the view's projection as well as on the values
 * given.
 */
#include "runner/gfx/settings.h"

#include <cstring>

#include "platform/gfx/device9.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/view.h"

namespace pg = platform::gfx;


namespace {

// The fog range states take a 32-bit integer that holds the float's bit pattern, not its rounded
// value: 1.0f becomes 0x3F800000. Copying the bytes avoids the undefined behaviour of reading a
// float through an integer pointer.
uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

}  // namespace

void GR_Settings_Reset() { g_GfxProcess.settings = GfxSettingsState{}; }

uint32_t GR_Colour_ToARGB(int32_t colour, uint32_t alpha) {
  // Red and blue change places while green stays: 0x102030 with alpha 255 gives 0xFF302010. The
  // colour is made unsigned first so that the right shift brings in no sign bits.
  const uint32_t c = static_cast<uint32_t>(colour);
  return (alpha << 24) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

void GR_Blend_SetModeExt(uint32_t src, uint32_t dest) {
  g_GfxProcess.renderStates.SetRenderState(ERS_SRCBLEND, src);
  g_GfxProcess.renderStates.SetRenderState(ERS_DESTBLEND, dest);
}

void GR_Blend_SetMode(uint32_t mode) {
  switch (mode) {
    case 1: GR_Blend_SetModeExt(5, 2); break;   // add
    case 2: GR_Blend_SetModeExt(5, 4); break;   // max
    case 3: GR_Blend_SetModeExt(1, 4); break;   // subtract
    // Mode 0 and every number without a case of its own end up here.
    default: GR_Blend_SetModeExt(5, 6); break;  // normal
  }
}

void GR_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha) {
  // Each channel is one bit, so red and alpha alone give 1 + 8 = 9.
  g_GfxProcess.renderStates.SetRenderState(ERS_COLOURWRITE,
                                           (red ? 1 : 0) + (green ? 2 : 0) + (blue ? 4 : 0) + (alpha ? 8 : 0));
}

void GR_SetAlphaTest(bool on) {
  if (g_GfxProcess.device) g_GfxProcess.renderStates.SetRenderState(ERS_ALPHATEST, on);
}

bool GR_GetAlphaTest() { return g_GfxProcess.renderStates.GetRenderState(ERS_ALPHATEST) != 0; }
void GR_SetAlphaTestRef(uint32_t value) { g_GfxProcess.renderStates.SetRenderState(ERS_ALPHAREF, value); }
uint32_t GR_GetAlphaTestRef() { return g_GfxProcess.renderStates.GetRenderState(ERS_ALPHAREF); }
void GR_3D_SetPerspective(bool on) { g_GfxProcess.settings.perspectiveOn = on; }

void GR_3D_SetHidden(bool on) {
  g_GfxProcess.settings.hiddenSurfaceRemoval = on;
  // The wish is kept even in 2D, but the depth test itself goes on only when the view is in 3D
  // mode too.
  g_GfxProcess.renderStates.SetRenderState(ERS_DEPTHTEST, g_GfxProcess.view.mode3D && on ? 1 : 0);
}

void GR_3D_SetLighting(bool on) { g_GfxProcess.renderStates.SetRenderState(ERS_LIGHTING, on); }
void GR_3D_SetShading(bool smooth) { g_GfxProcess.renderStates.SetRenderState(ERS_SHADEMODE, smooth ? 2 : 1); }
void GR_3D_SetCulling(bool on) { g_GfxProcess.renderStates.SetRenderState(ERS_CULLMODE, on ? 2 : 0); }
void GR_3D_SetZWriteEnable(bool on) { g_GfxProcess.renderStates.SetRenderState(ERS_DEPTHWRITE, on); }

int GR_D3D_FogSupport() {
  // Table fog wins when the device offers both kinds; GR_3D_SetFog picks its mode state by this
  // number.
  if (g_GfxProcess.caps.rasterCaps & pg::kRasterCapsFogTable) return 1;
  if (g_GfxProcess.caps.rasterCaps & pg::kRasterCapsFogVertex) return 2;
  return 0;
}

void GR_3D_SetFog(bool on, int32_t colour, int16_t start, int16_t end) {
  g_GfxProcess.settings.fogOn = on;
  g_GfxProcess.settings.fogGivenColour = colour;
  g_GfxProcess.settings.fogColour = GR_Colour_ToARGB(colour, 255);
  g_GfxProcess.settings.fogStart = static_cast<float>(start);
  g_GfxProcess.settings.fogEnd = static_cast<float>(end);
  const int support = GR_D3D_FogSupport();
  if (!g_GfxProcess.settings.fogOn || support == 0) {
    // The colour and range stay stored, but fogOn falls back to false when the device has no fog,
    // so the kept flag tells what is really in force.
    g_GfxProcess.settings.fogOn = false;
    g_GfxProcess.renderStates.SetRenderState(ERS_FOG, 0);
    return;
  }
  g_GfxProcess.renderStates.SetRenderState(ERS_FOG, 1);
  if (support == 1) {
    g_GfxProcess.renderStates.SetRenderState(ERS_FOGTABLEMODE, 3);
  } else {
    g_GfxProcess.renderStates.SetRenderState(ERS_FOGVERTEXMODE, 3);
    g_GfxProcess.renderStates.SetRenderState(ERS_RANGEFOG, 1);
  }
  g_GfxProcess.renderStates.SetRenderState(ERS_FOGCOLOUR, g_GfxProcess.settings.fogColour);
  GR_3D_UpdateFogRange();
}

void GR_3D_UpdateFogRange() {
  float start = g_GfxProcess.settings.fogStart, end = g_GfxProcess.settings.fogEnd;
  // Under an orthographic projection the range is given as a fraction of the distance from near to
  // far: with near 0 and far 1000, a start of 250 and an end of 750 become 0.25 and 0.75. The
  // result depends on the projection at the time of the call, so it has to be worked out again
  // when that changes. Near and far must differ.
  if (g_GfxProcess.view.projectionIsOrtho) {
    const double n = g_GfxProcess.view.projectionNear, f = g_GfxProcess.view.projectionFar;
    start = static_cast<float>((g_GfxProcess.settings.fogStart - n) / (f - n));
    end = static_cast<float>((g_GfxProcess.settings.fogEnd - n) / (f - n));
  }
  g_GfxProcess.renderStates.SetRenderState(ERS_FOGSTART, FloatBits(start));
  g_GfxProcess.renderStates.SetRenderState(ERS_FOGEND, FloatBits(end));
}

void GR_Texture_SetInterpolationExt(uint32_t stage, bool on) {
  if (stage > 7) return;
  g_GfxProcess.settings.textureInterpolate[stage] = on;
  // The sampler value runs opposite to the kept flag: on is stored as 1 but sent as 0. Repeat
  // below does the same.
  g_GfxProcess.renderStates.SetSamplerState(stage, ESK_MAGFILTER, on ? 0 : 1);
  g_GfxProcess.renderStates.SetSamplerState(stage, ESK_MINFILTER, on ? 0 : 1);
}

void GR_Texture_SetInterpolation(bool on) {
  for (uint32_t s = 0; s < 8; ++s) GR_Texture_SetInterpolationExt(s, on);
}

void GR_Texture_SetRepeatExt(uint32_t stage, bool on) {
  if (stage > 7) return;
  g_GfxProcess.settings.textureRepeat[stage] = on;
  g_GfxProcess.renderStates.SetSamplerState(stage, ESK_ADDRESSU, on ? 0 : 1);
  g_GfxProcess.renderStates.SetSamplerState(stage, ESK_ADDRESSV, on ? 0 : 1);
}

void GR_Texture_SetRepeat(bool on) {
  for (uint32_t s = 0; s < 8; ++s) GR_Texture_SetRepeatExt(s, on);
}

// Both getters read stage 0 only, so they speak for the other stages just as long as no Ext setter
// has made those differ.
bool GR_Texture_GetRepeat() { return g_GfxProcess.settings.textureRepeat[0] != 0; }
bool GR_Texture_GetInterpolation() { return g_GfxProcess.settings.textureInterpolate[0] != 0; }

void GR_TextureStage_SetModulate(bool on) {
  pg::Device* d = g_GfxProcess.device;
  if (!d) return;
  if (on) {
    d->SetTextureStageState(0, pg::TSS_COLOROP, pg::TOP_MODULATE);
    d->SetTextureStageState(0, pg::TSS_COLORARG1, pg::TA_TEXTURE);
    d->SetTextureStageState(0, pg::TSS_COLORARG2, pg::TA_DIFFUSE);
    d->SetTextureStageState(0, pg::TSS_ALPHAOP, pg::TOP_MODULATE);
    d->SetTextureStageState(0, pg::TSS_ALPHAARG1, pg::TA_TEXTURE);
    d->SetTextureStageState(0, pg::TSS_ALPHAARG2, pg::TA_DIFFUSE);
  } else {
    // Selecting argument 1 ignores the second argument, so that one is left as it was.
    d->SetTextureStageState(0, pg::TSS_COLOROP, pg::TOP_SELECTARG1);
    d->SetTextureStageState(0, pg::TSS_COLORARG1, pg::TA_TEXTURE);
    d->SetTextureStageState(0, pg::TSS_ALPHAOP, pg::TOP_SELECTARG1);
    d->SetTextureStageState(0, pg::TSS_ALPHAARG1, pg::TA_TEXTURE);
  }
}

void GR_Texture_SetBlending(bool on) {
  // The stage states bypass the cache, so what is queued must be drawn under the old ones first.
  GraphicsFlush();
  GR_TextureStage_SetModulate(on);
}
