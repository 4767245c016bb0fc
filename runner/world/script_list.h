// The script resources: one CScript per script index, linked to its compiled
// function, and the call that runs a script by index.
#pragma once

#include <cstdint>
#include <string>

#include "runner/core/code_link.h"
#include "runner/package/package.h"

class CInstance;

// Replaces the list with the scripts of a package, each linked to its code.
// In a game with code (compiled or bytecode) a script that cannot be linked
// is reported as a fatal "COMPILATION ERROR in Script: NAME\n..." and the
// result is false; the scripts read before it stay listed.
bool Script_LoadAll(const package::Game& game);
void Script_FreeAll();
// Puts a script at an index (takes ownership; null empties the slot).
void Script_Set(int32_t index, CScript* script);
CScript* Script_Data(int32_t index);
bool Script_Exists(int32_t index);
int32_t Script_Count();
// The first script of that name, -1 when none.
int32_t Script_Find(const char* name);
const char* Script_GetName(int32_t index);  // "<undefined>" for a missing script

// The function a script runs: its compiled function, or one installed for it
// (scripts made at run time and tests). Null when it has none.
void Script_SetFunction(int32_t index, CompiledScript fn);
CompiledScript Script_Function(int32_t index);

// Runs script `index` on (self, other) with argc arguments (at most 16) into
// *result; false when the script does not exist. The arguments are the
// current ones (argument0 .., argument_count) while the script runs, the
// caller's afterwards; they belong to the call, which releases them (each is
// left undefined). A script with neither a compiled
// function nor bytecode runs nothing and succeeds. Without `error` a runtime
// error inside the bytecode is reported where it happens; with it the error
// stops the script, Script_Perform is false and *error reads "In script
// NAME:\n" and the error's text, for the caller to report.
bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int argc, RValue* args, RValue* result,
                    std::string* error = nullptr);
