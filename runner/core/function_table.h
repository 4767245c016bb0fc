// The built-in function table and the call bridge of compiled code.
//
// Every built-in group registers its routines here by name at start-up; the
// table index of an entry never changes for the life of the run. Compiled game
// code binds each built-in it uses to a table index once (see code_link.h)
// and calls it through VXCallBuiltin.
#pragma once

#include <cstdint>

#include "runner/core/call_state.h"
#include "runner/core/value.h"

class CInstance;

// (result, self, other, argument count, arguments). The result arrives
// undefined; the arguments are borrowed and must not be released.
using BuiltinRoutine = void (*)(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Declares (and, followed by a body, defines) a built-in routine; most
// routines use only some of the parameters.
#define BUILTIN_ROUTINE(name)                                                                                     \
  void name([[maybe_unused]] RValue* result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
            [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

inline constexpr int kFunctionNameMax = 64;  // including the terminating zero
inline constexpr int kFunctionTableGrowth = 500;

// The argument count of a built-in that takes any number of arguments; such a
// routine checks the count it is given itself.
inline constexpr int32_t kAnyArgCount = -1;
// The upper bound of Builtin_ArgCountIn for a list without one.
inline constexpr int kArgCountUnbounded = 0x7FFFFFFF;

struct RFunction {
  char name[kFunctionNameMax];
  BuiltinRoutine routine;
  int32_t argCount;  // the number of arguments the built-in is registered with; < 0: any number
  uint8_t flag;      // kept and reported; the core gives it no meaning
  int32_t index;     // always -1
  // The longest form of the call the routine decodes: argCount, or more for a
  // routine that also decodes longer forms (and checks which form it got).
  int32_t mostArgs;
  // The shortest call the call bridge passes on: argCount, or fewer for a
  // routine that checks the count it was given itself.
  int32_t leastArgs;
};

// Routine ids handed out by Function_Find besides table indices.
inline constexpr int32_t kScriptIdBase = 100000;
inline constexpr int32_t kExtensionIdBase = 500000;
inline constexpr int32_t kScriptExecuteId = 499999;

// The entry whose routine is running is g_Call.function (call_state.h).

// Appends an entry (index -1). Duplicate names are allowed; a name longer than
// 63 bytes is cut. `mostArgs` (at least argCount) is the longest form of the
// call the routine also decodes; below 0 it is argCount.
void Function_Add(const char* name, BuiltinRoutine routine, int32_t argCount, bool flag, int32_t mostArgs = -1,
                  int32_t leastArgs = -1);

// Resolves a name: a script of that name (100000 + index), else an extension
// function (500000 + id), else script_execute in a bytecode game (499999),
// else the first table entry of that exact name. False and -1 when nothing
// matches, or for a null or empty name.
bool Function_Find(const char* name, int32_t* outId);

// Reports an entry for 0 <= index < count; leaves the outputs untouched otherwise.
void Function_GetInfo(int32_t index, const char** outName, BuiltinRoutine* outRoutine, int32_t* outArgCount,
                      uint8_t* outFlag);

// Replaces the routine of the first entry with exactly that name.
void Function_Rebind(const char* name, BuiltinRoutine routine);

// Releases the table (runner teardown).
void Function_Free();

int32_t Function_Count();
// The entry at a table index, null outside the table.
const RFunction* Function_Entry(int32_t index);

// Name searches that belong to other modules (scripts, extensions, the
// interpreter), from the program (CoreHost().find, core_host.h). Each hook is
// optional; an absent hook matches nothing.
struct FunctionFindHooks {
  int32_t (*findScript)(const char* name) = nullptr;             // script index or -1
  int32_t (*findExtensionFunction)(const char* name) = nullptr;  // extension function id or -1
  bool (*gameRunsBytecode)() = nullptr;
};

// A name registered more than once is found at its first entry; a call may
// give the count of any of its entries (the routine reads what it is given).
bool Function_LaterEntryFits(const RFunction& entry, int argc);

// True when a call with argc arguments may run the entry's routine: any count
// for an entry that takes any number, else at least its own count, or the
// count of a later entry of the same name. A routine reads its arguments by
// position, so a call with fewer would have it read past them; one with more
// leaves the rest unread, and they go with the call's other arguments.
inline bool Function_ArgCountFits(const RFunction& entry, int argc) {
  return entry.argCount < 0 || argc >= entry.argCount || Function_LaterEntryFits(entry, argc);
}

// Reports a call that gives a fixed-count built-in fewer arguments than it
// takes (a non-fatal runtime error naming the built-in); the routine is not
// run and the caller's result stays the real 0.
void Function_ReportArgCount(const RFunction& entry, int argc);

// The check a routine registered with kAnyArgCount makes first: true when
// least <= argc <= most; otherwise reports the count for the running entry
// (g_Call.function) as the call paths do and returns false.
bool Builtin_ArgCountIn(int argc, int least, int most);

// The call bridge of compiled code: makes the entry current, releases *result
// to undefined, copies the argument values bytewise into a 16-byte aligned
// block (no reference count changes) and calls the routine. An index outside
// the table (a link that never resolved) raises a runtime error instead of
// calling anything; a call with fewer arguments than a fixed-count entry takes
// is reported (Function_ReportArgCount) and leaves the result the real 0.
RValue* VXCallBuiltin(CInstance* self, CInstance* other, RValue* result, int argc, int32_t index, RValue** args);
