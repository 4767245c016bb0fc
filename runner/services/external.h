// Functions of shared libraries bound by name and called with script values.
//
// A bound function keeps its external index for the rest of the run. Each
// argument is a real (passed as a double) or a text (passed as a const char*
// of UTF-8); the result is a real (double) or a text (const char*, copied into
// a new string value). Up to 4 arguments of either kind, or 5 to 16 reals.
//
// Libraries come only from the game's own folder (or, for a bare name that is
// not there, the system's library path). Names that climb out of the game
// folder, absolute names elsewhere and anything in the save area (which holds
// files other players send) are refused: such a file must never become code.
#pragma once

#include <cstdint>
#include <string>

#include "runner/core/value.h"

inline constexpr int kExternalMaxArguments = 16;
inline constexpr int kExternalMaxTextArguments = 4;  // texts only in functions of at most 4 arguments

enum ExternalKind : uint32_t { kExternalReal = 0, kExternalText = 1 };

// The path a library name loads from, or empty when the name is refused.
// A name ending in ".dll" that is not present is looked up as ".so".
std::string External_ResolveLibrary(const char* name);

// Binds `name` from the library `dll`; kinds[0..argc) are the argument kinds.
// The call type is accepted for compatibility and not consulted: this
// platform has one calling convention. Returns the
// external index, or -1 (too many arguments, texts with more than 4, a refused
// or unloadable library, a name the library does not export).
int32_t External_Define(const char* dll, const char* name, int32_t callType, int32_t argc, const uint32_t* kinds,
                        uint32_t resultKind);
// Calls a bound function. The result is the real 0 when the index names no
// function, argc differs from the definition, the library was freed, or calls
// are switched off.
void External_Call(int32_t index, int32_t argc, const RValue* args, RValue* result);
// Unloads a library and clears every function bound from it; `dll` matches the
// name as given or as it resolves.
void External_Free(const char* dll);

// "-ext": every call returns 0 without calling the library.
void External_SetCallsOff(bool off);
bool External_CallsOff();

int32_t External_Count();
// Forgets every entry and unloads the libraries still loaded (tests).
void External_Clear();
