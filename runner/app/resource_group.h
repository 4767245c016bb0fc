// The resource group of built-ins: queries and changes of sprites,
// backgrounds, sounds, scripts (script_execute), paths, timelines, objects and
// rooms, and asset lookup by name.
#pragma once

#include <cstdint>

// Registers the group's entries in their fixed order.
void InitResourceFunctions();

// The kind code asset_get_type gives for a name (-1: no asset has it) and the
// index asset_get_index finds for it (-1: none).
int32_t Asset_GetType(const char* name);
int32_t Asset_GetIndex(const char* name);
// The resource managers' name search behind asset_get_index, in its order
// (objects, sprites, sounds, audio, backgrounds, paths, fonts, timelines,
// scripts, rooms, shaders): the index, or -1 when no resource has the name.
int32_t Asset_FindResourceIndex(const char* name);

// Reloads an existing sprite from an image strip (frames side by side) in the
// save area or the game folder, keeping its index and name; false when the
// index names no sprite or the file cannot be read (the sprite is then empty).
bool Sprite_Replace(int32_t index, const char* file, int32_t frames, bool precise, bool transparent, bool smooth,
                    bool preload, int32_t xorig, int32_t yorig);
// Reloads an existing background from an image file the same way.
bool Background_Replace(int32_t index, const char* file, bool transparent, bool smooth, bool preload);
