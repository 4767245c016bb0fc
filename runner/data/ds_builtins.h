// The script built-ins of the data structures and the native entry points
// through which the rest of the runner builds and fills structures.
#pragma once

#include <cstdint>

#include "runner/core/value.h"

class CDS_Map;

// Registers the 128 ds_* built-ins (in their fixed order) with the function table.
void InitDSFunctions();

// Checked mode (on at start) binds ds_grid_set and ds_grid_get to routines
// that check the index and the cell; release mode drops the messages.
void SetCheckedMode(bool checked);
void BindGridAccessors(bool checked);
bool GridCheckedMode();

// ---- native entry points ----
// A new map from `count` triples (key text, double, text): a non-null text
// makes a string value, else the double; a repeated key keeps its first value.
int32_t CreateDsMap(int count, ...);
int32_t DsMapCreate();
void DsMapDestroy(int32_t map);
void DsMapClear(int32_t map);
void DsMapAddInt(int32_t map, const char* key, int32_t value);
void DsMapAddReal(int32_t map, const char* key, double value);
void DsMapAddInt64(int32_t map, const char* key, uint32_t low, uint32_t high);
void DsMapAddString(int32_t map, const char* key, const char* text);
void DsMapAddList(int32_t map, const char* key, int32_t list);
// No error report; whether the pair was added.
bool DsMapAddReal_Direct(int32_t map, const char* key, double value);
bool DsMapAddString_Direct(int32_t map, const char* key, const char* text);
int32_t DsListCreate();
void DsListClear(int32_t list);
void DsListAddInt64(int32_t list, uint32_t low, uint32_t high);
void DsListAddMap(int32_t list, int32_t map);
int32_t DsQueueCreate();
// n pairs (double, pointer): a null pointer enqueues the real, else a pointer value.
void DsQueueEnqueueValues(int32_t queue, int n, ...);
void DsQueueDequeue(int32_t queue, RValue* out);
int32_t DsQueueSize(int32_t queue);
void DsQueueClear(int32_t queue);

int32_t DsGridCreate(int32_t width, int32_t height);
// The cell to read (null when there is none); checks follow the checked mode.
RValue* DsGridGetCell(int32_t grid, int32_t x, int32_t y);
void DsGridSetCell(int32_t grid, int32_t x, int32_t y, const RValue* value);
