// The render-target stack: saves the device's current targets (up to four
// slots), switches a slot to a texture record and restores the saved
// targets later. Eight levels deep.
#pragma once

#include <cstdint>

struct TextureRecord;

inline constexpr int32_t kTargetStackLevels = 8;

bool GR_Surface_PushTarget();
bool GR_Surface_PopTarget();
void GR_Surface_PopAllTargets();
bool GR_Surface_SetTarget(int32_t slot, TextureRecord* record);
int32_t GR_Surface_TargetDepth();
// Forgets the saved levels without restoring them.
void GR_Surface_DropTargets();
// The record current in a target slot (null: the back buffer or nothing).
TextureRecord* GR_Surface_CurrentTarget(int32_t slot);
// A record going away or losing its device objects: removed from every
// saved level and from the current targets.
void GR_Surface_ForgetRecord(TextureRecord* record);
