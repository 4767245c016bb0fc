/*
 * Keeps the states the engine wants beside those last sent, and passes only the differences to the
 * device. A setter updates the wanted value and its dirty bit; Flush walks the dirty bits, hands
 * each value to the translating functions and marks it committed. Those functions turn engine
 * numbers into device constants and send at once, without consulting the cache. After a reset the
 * standing settings go through the setters again and then everything is sent regardless of the
 * bits, because the cache cannot see what the device has lost.
 */
#include "runner/gfx/render_state.h"

#include <cstring>

#include "platform/gfx/device9.h"
#include "runner/data/buffer.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/view.h"

namespace pg = platform::gfx;


namespace {

// Fog distances travel as the raw bits of a float in a 32-bit state; this one is the default of
// ERS_FOGEND.
constexpr uint32_t kOneBits = 0x3F800000u;  // 1.0f

// Indexed by EngineRenderState, so the order must follow the enum. Values are engine numbers,
// translated only when sent: entry 29, ERS_STENCILFUNC, is 8, which Compare turns into CMP_ALWAYS.
constexpr uint32_t kDefaults[kEngineRenderStates] = {
    0,                                                // 0: no state
    0,           3,           2, 1,        0, 5,  6,  // 1-7
    0,           4,           0, 5,        1, 0,  0,  // 8-14
    0,           1,           0, kOneBits,            // 15-18
    0,           0,           0, 0,        3, 15,     // 19-24
    0,           1,           1, 1,        8, 0,      // 25-30
    0xFFFFFFFFu, 0xFFFFFFFFu,
};

// Numbers in range pass through unchanged; the rest become one fixed constant, so both 0 and 18
// give BLEND_ZERO.
uint32_t Blend(uint32_t v) { return v >= 1 && v <= 17 ? v : pg::BLEND_ZERO; }
uint32_t Compare(uint32_t v) { return v >= 1 && v <= 7 ? v : pg::CMP_ALWAYS; }
uint32_t CullMode(uint32_t v) { return v == 1 ? pg::CULL_CW : v == 2 ? pg::CULL_CCW : pg::CULL_NONE; }
uint32_t FillMode(uint32_t v) { return v == 1 ? pg::FILL_POINT : v == 2 ? pg::FILL_WIREFRAME : pg::FILL_SOLID; }
uint32_t ShadeMode(uint32_t v) { return v == 1 ? pg::SHADE_FLAT : pg::SHADE_GOURAUD; }
uint32_t FogMode(uint32_t v) { return v <= 2 ? v : pg::FOG_LINEAR; }
uint32_t StencilOp(uint32_t v) { return v >= 2 && v <= 8 ? v : pg::STENCILOP_KEEP; }

}  // namespace

CRenderStateManager::CRenderStateManager() { Construct(); }

void CRenderStateManager::Construct() {
  GR_Settings_Reset();
  // Wanted and committed values start equal, so it is the dirty bits set below that make the next
  // Flush send the defaults.
  std::memcpy(m_committed, kDefaults, sizeof m_committed);
  std::memcpy(m_current, m_committed, sizeof m_current);
  std::memset(m_samplerCommitted, 0, sizeof m_samplerCommitted);
  std::memset(m_samplerCurrent, 0, sizeof m_samplerCurrent);
  // Bits 33 to 63 stand for no state; Flush tests bits 0 to 32 and then clears the whole mask.
  m_renderDirty = ~0ull;
  // The sampler values start again at 0 while the device keeps what the last
  // game left there (a construction at game end): every entry is sent again,
  // or a later set back to 0 would be taken as already on the device and
  // never reach it.
  m_samplerDirty = 0xFFFFFFFFull;
  // Render and sampler bits overlap in this union: bit 11 may be render state 11 or stage 2's
  // ESK_ADDRESSV. It tells whether something is dirty, not what.
  m_combinedDirty = m_renderDirty | m_samplerDirty;
}

// Callers keep to states 0..32 and to stages 0..7 with kinds 0..3; a number
// outside them is ignored rather than written past the arrays (a sampler kind
// of 4 would otherwise land on the next stage's entry).
void CRenderStateManager::SetRenderState(uint32_t state, uint32_t value) {
  if (state >= kEngineRenderStates || m_current[state] == value) return;
  // The test is against the committed value: with ERS_SRCBLEND committed as 5, setting 6 marks bit
  // 6, and setting 5 again clears it so that nothing is sent. The shifted one must be 64 bits wide
  // because state 32 uses bit 32.
  if (m_committed[state] != value) m_renderDirty |= 1ull << state;
  else m_renderDirty &= ~(1ull << state);
  m_current[state] = value;
  m_combinedDirty = m_renderDirty | m_samplerDirty;
}

void CRenderStateManager::SetSamplerState(uint32_t stage, uint32_t kind, uint32_t value) {
  if (stage > 7 || kind > 3) return;
  // Four entries per stage, so stage 2 with kind 3 is entry 11; Flush reverses this with i / 4 and
  // i % 4.
  const uint32_t i = stage * 4 + kind;
  if (m_samplerCurrent[i] == value) return;
  if (m_samplerCommitted[i] != value) m_samplerDirty |= 1ull << i;
  else m_samplerDirty &= ~(1ull << i);
  m_samplerCurrent[i] = value;
  m_combinedDirty = m_renderDirty | m_samplerDirty;
}

// Gives the wanted value, which may not have been flushed yet; Committed gives the flushed one.
uint32_t CRenderStateManager::GetRenderState(uint32_t state) const {
  return state < kEngineRenderStates ? m_current[state] : 0;
}

uint32_t CRenderStateManager::GetSamplerState(uint32_t stage, uint32_t kind) const {
  return stage > 7 || kind > 3 ? 0 : m_samplerCurrent[stage * 4 + kind];
}

// There is a single slot: a second save overwrites the first, so save and restore pairs cannot
// nest.
void CRenderStateManager::SaveStates() {
  std::memcpy(m_saved, m_current, sizeof m_saved);
  std::memcpy(m_samplerSaved, m_samplerCurrent, sizeof m_samplerSaved);
}

void CRenderStateManager::RestoreStates() {
  // Going through the setters keeps the dirty bits right, which copying the arrays back would not.
  // Nothing reaches the device until the next Flush.
  for (uint32_t s = 0; s < kEngineRenderStates; ++s) SetRenderState(s, m_saved[s]);
  for (uint32_t stage = 0; stage < 8; ++stage)
    for (uint32_t kind = 0; kind < 4; ++kind) SetSamplerState(stage, kind, m_samplerSaved[stage * 4 + kind]);
}

void CRenderStateManager::Flush() {
  if (m_renderDirty) {
    for (uint32_t s = 0; s < kEngineRenderStates; ++s) {
      if (m_renderDirty & (1ull << s)) {
        // The value counts as committed even if there was no device to take it;
        // GR_RenderState_ReapplyAll sends everything again once one exists.
        GR_RenderState_Apply(s, m_current[s]);
        m_committed[s] = m_current[s];
      }
    }
    m_renderDirty = 0;
  }
  if (m_samplerDirty) {
    for (uint32_t i = 0; i < kEngineSamplerEntries; ++i) {
      if (m_samplerDirty & (1ull << i)) {
        GR_SamplerState_Apply(i / 4, i % 4, m_samplerCurrent[i]);
        m_samplerCommitted[i] = m_samplerCurrent[i];
      }
    }
    m_samplerDirty = 0;
  }
  m_combinedDirty = 0;
}

// Needed when the device may no longer hold the committed values, since the setters would then
// skip a value that still has to be sent.
void CRenderStateManager::ForceFlushAll() {
  m_renderDirty = ~0ull;
  m_samplerDirty = 0xFFFFFFFFull;
  m_combinedDirty = m_renderDirty | m_samplerDirty;
  Flush();
}

// Takes the wanted values, flushed or not, and returns 32 even for a null buffer.
int CRenderStateManager::WriteStates(IBuffer* buffer) const {
  uint8_t bytes[32 * 4];
  for (uint32_t s = 1; s <= 32; ++s) {
    const uint32_t v = m_current[s];
    // State 0 is left out, so state 1 starts at byte 0 and state 18 at byte 68. Shifting the bytes
    // out fixes their order whatever the processor's own: 1.0f is stored as 00 00 80 3F.
    uint8_t* p = bytes + (s - 1) * 4;
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
  }
  if (buffer) buffer->WriteBytes(bytes, 4, 32);
  return 32;
}

// Called directly, this changes the device without the cache knowing, and a later setter may then
// skip a value the device no longer has.
void GR_RenderState_Apply(uint32_t state, uint32_t value) {
  pg::Device* d = g_GfxProcess.device;
  if (!d) return;
  switch (state) {
    case ERS_DEPTHTEST:
      g_GfxProcess.sent.depthTestOn = value != 0;
      d->SetRenderState(pg::RS_ZENABLE, value);
      break;
    case ERS_FILLMODE: d->SetRenderState(pg::RS_FILLMODE, FillMode(value)); break;
    case ERS_SHADEMODE: d->SetRenderState(pg::RS_SHADEMODE, ShadeMode(value)); break;
    case ERS_DEPTHWRITE: d->SetRenderState(pg::RS_ZWRITEENABLE, value); break;
    case ERS_ALPHATEST: d->SetRenderState(pg::RS_ALPHATESTENABLE, value); break;
    case ERS_SRCBLEND: d->SetRenderState(pg::RS_SRCBLEND, Blend(value)); break;
    case ERS_DESTBLEND: d->SetRenderState(pg::RS_DESTBLEND, Blend(value)); break;
    case ERS_CULLMODE:
      // Records the engine number, not the translated constant, so a reader of sent.cullMode has
      // to translate it before sending it to the device.
      g_GfxProcess.sent.cullMode = value;
      d->SetRenderState(pg::RS_CULLMODE, CullMode(value));
      break;
    case ERS_DEPTHFUNC: d->SetRenderState(pg::RS_ZFUNC, Compare(value)); break;
    case ERS_ALPHAREF: d->SetRenderState(pg::RS_ALPHAREF, value); break;
    case ERS_ALPHAFUNC: d->SetRenderState(pg::RS_ALPHAFUNC, Compare(value)); break;
    case ERS_ALPHABLEND: d->SetRenderState(pg::RS_ALPHABLENDENABLE, value); break;
    case ERS_FOG:
      g_GfxProcess.sent.fogOn = value != 0;
      d->SetRenderState(pg::RS_FOGENABLE, value);
      break;
    case ERS_FOGCOLOUR: d->SetRenderState(pg::RS_FOGCOLOR, value); break;
    case ERS_FOGTABLEMODE: d->SetRenderState(pg::RS_FOGTABLEMODE, FogMode(value)); break;
    // The value is already the bit pattern of a float and must not be converted to a number here.
    case ERS_FOGSTART: d->SetRenderState(pg::RS_FOGSTART, value); break;
    case ERS_FOGEND: d->SetRenderState(pg::RS_FOGEND, value); break;
    case ERS_RANGEFOG: d->SetRenderState(pg::RS_RANGEFOGENABLE, value); break;
    case ERS_LIGHTING:
      g_GfxProcess.sent.lightingOn = value != 0;
      d->SetRenderState(pg::RS_LIGHTING, value);
      break;
    case ERS_FOGVERTEXMODE: d->SetRenderState(pg::RS_FOGVERTEXMODE, FogMode(value)); break;
    // Keeps the four channel bits, one each for red, green, blue and alpha.
    case ERS_COLOURWRITE: d->SetRenderState(pg::RS_COLORWRITEENABLE, value & 0xF); break;
    case ERS_STENCIL: d->SetRenderState(pg::RS_STENCILENABLE, value); break;
    case ERS_STENCILFAIL: d->SetRenderState(pg::RS_STENCILFAIL, StencilOp(value)); break;
    case ERS_STENCILZFAIL: d->SetRenderState(pg::RS_STENCILZFAIL, StencilOp(value)); break;
    case ERS_STENCILPASS: d->SetRenderState(pg::RS_STENCILPASS, StencilOp(value)); break;
    case ERS_STENCILFUNC: d->SetRenderState(pg::RS_STENCILFUNC, Compare(value)); break;
    case ERS_STENCILREF: d->SetRenderState(pg::RS_STENCILREF, value); break;
    case ERS_STENCILMASK: d->SetRenderState(pg::RS_STENCILMASK, value); break;
    case ERS_STENCILWRITEMASK: d->SetRenderState(pg::RS_STENCILWRITEMASK, value); break;
    default: break;  // 14, 19, 22 and numbers outside 1..32 send nothing
  }
}

void GR_SamplerState_Apply(uint32_t stage, uint32_t kind, uint32_t value) {
  pg::Device* d = g_GfxProcess.device;
  if (!d || stage > 7 || kind > 3) return;
  // Indexed by kind, so the order must match EngineSamplerKind; the first two are filters and the
  // last two addressing, which the test on kind below relies on.
  static const uint32_t kSent[4] = {pg::SAMP_MAGFILTER, pg::SAMP_MINFILTER, pg::SAMP_ADDRESSU, pg::SAMP_ADDRESSV};
  uint32_t v;
  if (kind < 2) v = value == 0 ? pg::TEXF_LINEAR : pg::TEXF_POINT;
  else v = value == 0 ? pg::TADDRESS_WRAP : pg::TADDRESS_CLAMP;
  d->SetSamplerState(stage, kSent[kind], v);
}

void GR_RenderState_ReapplyAll() {
  if (!g_GfxProcess.device) return;
  g_GfxProcess.baseTextureStage = 0;
  // The reset left no shader on the device: none is in force or asked for
  // now, so the next shader_set sends its shader again, even the same one.
  g_GfxGame.currentShader = g_GfxGame.pendingShader = nullptr;
  g_GfxGame.shaderChangePending = false;
  g_GfxProcess.renderStates.SetRenderState(ERS_ALPHABLEND, 1);
  // Depth testing comes back on only when the view is in 3D mode and hidden surface removal is
  // set.
  g_GfxProcess.renderStates.SetRenderState(
      ERS_DEPTHTEST, g_GfxProcess.view.mode3D && g_GfxProcess.settings.hiddenSurfaceRemoval ? 1 : 0);
  GR_3D_SetFog(g_GfxProcess.settings.fogOn, g_GfxProcess.settings.fogGivenColour,
               static_cast<int16_t>(static_cast<int32_t>(g_GfxProcess.settings.fogStart)),
               static_cast<int16_t>(static_cast<int32_t>(g_GfxProcess.settings.fogEnd)));
  GR_TextureRecord_SetStage(0, nullptr);
  GR_Texture_SetInterpolation(g_GfxGame.interpolateDefault);
  GraphicsFlush();
  GR_TextureStage_SetModulate(true);
  GR_Texture_SetRepeat(g_GfxProcess.settings.textureRepeat[0] != 0);
  // Has to come last: the cache still holds the values from before the reset, so the setters above
  // mark nothing for a setting that did not change. This sends every state, changed or not.
  g_GfxProcess.renderStates.ForceFlushAll();
}
