// The named-constant table: built-in constants, the game options' constants
// and those of extension packages.
//
// Entries are appended and never removed one by one; a name may occur more
// than once and every lookup takes the latest entry. The compiled game code
// does not look constants up at run time: the input set-up and the resource
// lookup by name (asset_get_index) do.
#pragma once

#include <cstdint>

#include "runner/core/value.h"

// Services of other subsystems the table calls on, installed with the core's
// table (CoreHostInterface::constants, core_host.h). Each is optional.
struct ConstantHooks {
  // Adds the operating-system constants (os_*) with Code_Constant_AddReal;
  // run last by Code_Constant_Init.
  void (*registerOsConstants)() = nullptr;
  // The resource managers' name search, in the lookup order (objects,
  // sprites, sounds, audio, backgrounds, paths, fonts, timelines, scripts,
  // rooms, shaders): the first index of 0 or more, else -1.
  int32_t (*findResource)(const char* name) = nullptr;
};

// Adds the built-in constants in their fixed order, then the operating-system
// ones. dll_cdecl and dll_stdcall are left out when the runner was started
// with -steam.
void Code_Constant_Init(bool steamSwitch = false);
// Appends an entry holding a copy of the name and of the value (strings and
// arrays gain a reference).
void Code_Constant_Add(const char* name, const RValue* value);
void Code_Constant_AddReal(const char* name, double value);
// Not empty, an ASCII letter or "_" first, then only ASCII letters, digits and "_".
bool Code_Constant_IsValidName(const char* name);
// Trims the text and adds it as a constant of value 0. An invalid name shows
// "Constant name %s  is not valid." and gives false.
bool Code_Constant_Define(const char* text);
// Defines each constant name of the game's options in order; false at the
// first invalid one (the rest are not defined).
bool Code_Constant_Prepare(const char* const* names, int count);
// Latest entry whose name equals `name` ignoring ASCII case; null when none.
RValue* Code_Constant_Find(const char* name);
// The core of asset_get_index: a resource index first, then the latest
// constant of exactly that name. out is the real -1 and the result false when
// nothing matches.
bool Code_Constant_LookupName(const char* name, RValue* out);
// Releases every value and name.
void Code_Constant_Free();

int32_t Code_Constant_Count();
// The entry at a position in order of addition (null outside the table).
const char* Code_Constant_NameAt(int32_t index);
const RValue* Code_Constant_ValueAt(int32_t index);
