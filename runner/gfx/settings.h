// Blend, alpha-test, texture-stage and fog settings: game-level settings
// turned into engine render and sampler states, with the standing copies
// that device creation and resets apply again.
#pragma once

#include <cstdint>

// The standing settings (g_GfxProcess.settings), kept from the render-state
// cache's construction (GR_Settings_Reset) for as long as the device lives.
struct GfxSettingsState {
  uint8_t textureInterpolate[8] = {1, 1, 1, 1, 1, 1, 1, 1};  // per stage: 1 linear, 0 point
  uint8_t textureRepeat[8] = {};                             // per stage: 1 wrap, 0 clamp
  bool hiddenSurfaceRemoval = true;
  bool perspectiveOn = true;
  bool fogOn = false;
  uint32_t fogColour = 0;      // ARGB as sent
  int32_t fogGivenColour = 0;  // engine colour as given
  float fogStart = 0.0f, fogEnd = 1.0f;
};

// Resets the standing settings (part of the render-state cache's construction).
void GR_Settings_Reset();

void GR_Blend_SetModeExt(uint32_t src, uint32_t dest);
void GR_Blend_SetMode(uint32_t mode);
void GR_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha);
void GR_SetAlphaTest(bool on);
bool GR_GetAlphaTest();
void GR_SetAlphaTestRef(uint32_t value);
uint32_t GR_GetAlphaTestRef();
void GR_3D_SetPerspective(bool on);
void GR_3D_SetHidden(bool on);
void GR_3D_SetLighting(bool on);
void GR_3D_SetShading(bool smooth);
void GR_3D_SetCulling(bool on);
void GR_3D_SetZWriteEnable(bool on);
void GR_3D_SetFog(bool on, int32_t colour, int16_t start, int16_t end);
void GR_3D_UpdateFogRange();
int GR_D3D_FogSupport();
void GR_Texture_SetInterpolation(bool on);
void GR_Texture_SetInterpolationExt(uint32_t stage, bool on);
void GR_Texture_SetRepeat(bool on);
void GR_Texture_SetRepeatExt(uint32_t stage, bool on);
bool GR_Texture_GetRepeat();
bool GR_Texture_GetInterpolation();
void GR_Texture_SetBlending(bool on);
// Stage 0 colour and alpha: texture x vertex colour (on) or texture alone (off).
void GR_TextureStage_SetModulate(bool on);

// Engine colour (red in the low byte) to ARGB with the given alpha byte.
uint32_t GR_Colour_ToARGB(int32_t colour, uint32_t alpha);
