// Maps saved to a file of the save area that only this machine loads again:
// an 80-character tag derived from the machine id with SHA-1, then the base64
// text of the map's JSON.
#pragma once

#include <cstdint>
#include <string>

#include "runner/core/value.h"

class CInstance;

// The values that bind the tag to the machine id. They are settings, the
// same for saving and loading; a game may set its own.
struct DsSecureMapBinding {
  int32_t index = 7;
  uint8_t oddConstant = 0x5A;
  uint8_t evenConstant = 0xC3;
};
void DsSecureMap_SetBinding(const DsSecureMapBinding& binding);

// The machine id; "NOT SUPPORTED" when none can be read or it is empty.
// Tests and the platform layer may install their own source.
using MachineIdFn = std::string (*)();
void DsSecureMap_SetMachineIdSource(MachineIdFn fn);
std::string OS_GetMachineId();

std::string DsSecureMapTag();
bool DsSecureMapCheckTag(const char* first80);

// Parses JSON text: with map -1 a new map from the object (its index), with a
// map index the object's members are added to it (-1). -1 when the text does
// not parse or is not an object.
int32_t DsJsonToMap(const char* text, size_t length, int32_t map);

void F_DsMapSecureSave(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSecureLoad(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
