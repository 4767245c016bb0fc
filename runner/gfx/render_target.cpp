/*
 * Keeps the device's render targets in step with the texture records drawn into, through the state
 * in g_GfxProcess.targets: the current record of each slot and a stack of saved levels. A push
 * copies the device's surfaces and the current records into the next level, a set replaces one
 * slot, and a pop puts the top level back. Pop and set flush the batch before they touch the
 * device, so that drawing already queued lands in the target it was meant for.
 */
#include "runner/gfx/render_target.h"

#include "platform/gfx/device9.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/texture.h"

namespace pg = platform::gfx;

namespace {

uint32_t SupportedSlots() {
  return g_GfxProcess.maxRenderTargets < kRenderTargetSlots ? g_GfxProcess.maxRenderTargets : kRenderTargetSlots;
}

}  // namespace

bool GR_Surface_PushTarget() {
  // With eight levels saved, depth is 8 and the push is refused; a caller that pops regardless
  // would take off an earlier caller's level.
  if (g_GfxProcess.targets.depth >= kTargetStackLevels) return false;
  RenderTargetLevel& level = g_GfxProcess.targets.levels[g_GfxProcess.targets.depth];
  for (uint32_t i = 0; i < SupportedSlots(); ++i) {
    level.surfaces[i] = g_GfxProcess.device ? g_GfxProcess.device->GetRenderTarget(i) : nullptr;
    level.records[i] = g_GfxProcess.targets.current[i];
  }
  ++g_GfxProcess.targets.depth;
  return true;
}

bool GR_Surface_PopTarget() {
  if (!g_GfxProcess.device || g_GfxProcess.targets.depth == 0) return false;
  GraphicsFlush();
  // depth counts the saved levels, so the top one sits at depth - 1: with 3 saved, level 2 is
  // restored.
  --g_GfxProcess.targets.depth;
  RenderTargetLevel& level = g_GfxProcess.targets.levels[g_GfxProcess.targets.depth];
  for (uint32_t i = 0; i < SupportedSlots(); ++i) {
    pg::Texture* surface = level.surfaces[i];
    level.surfaces[i] = nullptr;
    if (!pg::Succeeded(g_GfxProcess.device->SetRenderTarget(i, surface))) return false;
    TextureRecord* r = level.records[i];
    level.records[i] = nullptr;
    g_GfxProcess.targets.current[i] = r;
    if (r) {
      if (GR_TextureRecord_MadeOnFirstUse(r) && !r->texture) SetupD3DTexture(r);
      r->flags |= TRF_NEEDS_RESOLVE | TRF_WRITTEN;
    }
  }
  return true;
}

void GR_Surface_PopAllTargets() {
  // A pop without a device fails and leaves depth as it is, so the loop has to stop on failure or
  // it would never end.
  while (g_GfxProcess.targets.depth > 0)
    if (!GR_Surface_PopTarget()) break;
}

bool GR_Surface_SetTarget(int32_t slot, TextureRecord* record) {
  if (!g_GfxProcess.device || !record) return false;
  GraphicsFlush();
  // A record made on first use may have no texture yet; it is made here so that the null test
  // below refuses only real failures.
  if (GR_TextureRecord_MadeOnFirstUse(record) && !record->texture) SetupD3DTexture(record);
  if (slot < 0 || static_cast<uint32_t>(slot) >= SupportedSlots()) return false;
  // A record whose device texture could not be made cannot be drawn into;
  // binding nothing would silently redirect drawing to the back buffer.
  if (!record->texture) return false;
  const pg::Result hr = g_GfxProcess.device->SetRenderTarget(static_cast<uint32_t>(slot), record->texture);
  g_GfxProcess.targets.current[slot] = record;
  record->flags |= TRF_NEEDS_RESOLVE | TRF_WRITTEN;
  return pg::Succeeded(hr);
}

int32_t GR_Surface_TargetDepth() { return g_GfxProcess.targets.depth; }

void GR_Surface_DropTargets() {
  for (int32_t d = 0; d < g_GfxProcess.targets.depth; ++d) g_GfxProcess.targets.levels[d] = RenderTargetLevel{};
  g_GfxProcess.targets.depth = 0;
}

TextureRecord* GR_Surface_CurrentTarget(int32_t slot) {
  return slot >= 0 && static_cast<uint32_t>(slot) < kRenderTargetSlots ? g_GfxProcess.targets.current[slot] : nullptr;
}

// Must be called while record->texture is still set, since saved surfaces are recognised only by
// comparing them with it.
void GR_Surface_ForgetRecord(TextureRecord* record) {
  if (!record) return;
  for (RenderTargetLevel& level : g_GfxProcess.targets.levels)
    for (uint32_t i = 0; i < kRenderTargetSlots; ++i) {
      if (level.records[i] == record) level.records[i] = nullptr;
      // The saved surface is the record's texture itself: restoring it after
      // the record is gone would draw into freed memory, so the slot goes
      // back to the back buffer instead.
      if (record->texture && level.surfaces[i] == record->texture) level.surfaces[i] = nullptr;
    }
  for (uint32_t i = 0; i < kRenderTargetSlots; ++i) {
    if (g_GfxProcess.targets.current[i] != record) continue;
    g_GfxProcess.targets.current[i] = nullptr;
    // The slot is unbound only if the device still holds this very texture there, and the queued
    // drawing goes into it first.
    if (g_GfxProcess.device && record->texture && g_GfxProcess.device->GetRenderTarget(i) == record->texture) {
      GraphicsFlush();
      g_GfxProcess.device->SetRenderTarget(i, nullptr);
    }
  }
}
