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
