// The render-state and sampler-state cache: the only path by which the
// engine changes device state. Setters record the wanted value; Flush sends
// what differs from the committed value. The vertex batch appends only while
// nothing is dirty, so a state set while a batch is open applies from the
// next batch.
#pragma once

#include <cstdint>

class IBuffer;

// Engine render states 1..32.
enum EngineRenderState : uint32_t {
  ERS_DEPTHTEST = 1,
  ERS_FILLMODE,
  ERS_SHADEMODE,
  ERS_DEPTHWRITE,
  ERS_ALPHATEST,
  ERS_SRCBLEND,
  ERS_DESTBLEND,
  ERS_CULLMODE,
  ERS_DEPTHFUNC,
  ERS_ALPHAREF,
  ERS_ALPHAFUNC,
  ERS_ALPHABLEND,
  ERS_FOG,
  ERS_UNUSED14,
  ERS_FOGCOLOUR,
  ERS_FOGTABLEMODE,
  ERS_FOGSTART,
  ERS_FOGEND,
  ERS_UNUSED19,
  ERS_RANGEFOG,
  ERS_LIGHTING,
  ERS_UNUSED22,
  ERS_FOGVERTEXMODE,
  ERS_COLOURWRITE,
  ERS_STENCIL,
  ERS_STENCILFAIL,
  ERS_STENCILZFAIL,
  ERS_STENCILPASS,
  ERS_STENCILFUNC,
  ERS_STENCILREF,
  ERS_STENCILMASK,
  ERS_STENCILWRITEMASK,
};
// Sampler kinds: value 0 means linear filtering / wrap addressing.
enum EngineSamplerKind : uint32_t { ESK_MAGFILTER = 0, ESK_MINFILTER = 1, ESK_ADDRESSU = 2, ESK_ADDRESSV = 3 };

inline constexpr uint32_t kEngineRenderStates = 33;    // index 0 carries nothing
inline constexpr uint32_t kEngineSamplerEntries = 32;  // 8 stages x 4 kinds

// The one cache (g_GfxProcess.renderStates) lives with the device.
class CRenderStateManager {
 public:
  CRenderStateManager();
  // Construction as the engine repeats it (start-up, device init, game end):
  // defaults, every render state and sampler entry dirty.
  void Construct();

  void SetRenderState(uint32_t state, uint32_t value);
  void SetSamplerState(uint32_t stage, uint32_t kind, uint32_t value);
  uint32_t GetRenderState(uint32_t state) const;
  uint32_t GetSamplerState(uint32_t stage, uint32_t kind) const;
  void SaveStates();
  void RestoreStates();
  void Flush();
  void ForceFlushAll();
  // Writes the current values of states 1..32 at the buffer's cursor as 32
  // little-endian u32 (128 bytes, as the buffer's raw byte write places them:
  // grow buffers grow, wrap buffers wrap, others clamp); returns 32.
  int WriteStates(IBuffer* buffer) const;

  uint64_t CombinedDirty() const { return m_combinedDirty; }
  uint64_t RenderDirty() const { return m_renderDirty; }
  uint64_t SamplerDirty() const { return m_samplerDirty; }
  uint32_t Committed(uint32_t state) const { return state < kEngineRenderStates ? m_committed[state] : 0; }

 private:
  uint64_t m_renderDirty = 0;
  uint32_t m_committed[kEngineRenderStates] = {};
  uint32_t m_current[kEngineRenderStates] = {};
  uint64_t m_samplerDirty = 0;
  uint32_t m_samplerCommitted[kEngineSamplerEntries] = {};
  uint32_t m_samplerCurrent[kEngineSamplerEntries] = {};
  uint64_t m_combinedDirty = 0;
  uint32_t m_saved[kEngineRenderStates] = {};
  uint32_t m_samplerSaved[kEngineSamplerEntries] = {};
};


// Translate and send one state to the device (nothing without a device).
void GR_RenderState_Apply(uint32_t state, uint32_t value);
void GR_SamplerState_Apply(uint32_t stage, uint32_t kind, uint32_t value);
// Re-sends the standing settings after device creation or reset.
void GR_RenderState_ReapplyAll();

// What was last sent for depth test, fog, lighting and culling (read by the
// debug overlay to restore the device after drawing over the frame); kept
// with the device for the life of the process (g_GfxProcess.sent).
struct GfxSentStates {
  bool depthTestOn = false;
  bool fogOn = false;
  bool lightingOn = false;
  uint32_t cullMode = 0;
};
