#include "runner/core/function_table.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runner/core/console.h"
#include "runner/core/core_host.h"
#include "runner/core/core_lifetime.h"
#include "runner/core/memory.h"

namespace {


// Arguments of most calls fit here; longer lists get a heap block.
constexpr int kInlineArgs = 16;

// The bridge's answer to a call short of arguments, kept off its fast path.
[[gnu::cold, gnu::noinline]] RValue* RefuseCall(const RFunction& entry, int argc, RValue* result) {
  Function_ReportArgCount(entry, argc);
  *result = MakeReal(0);
  return result;
}

}  // namespace


void Function_Add(const char* name, BuiltinRoutine routine, int32_t argCount, bool flag, int32_t mostArgs,
                  int32_t leastArgs) {
  if (g_CoreGame.functionCount >= g_CoreGame.functionCapacity) {
    g_CoreGame.functionCapacity += kFunctionTableGrowth;
    g_CoreGame.functions = static_cast<RFunction*>(
        KW_REALLOC(g_CoreGame.functions, g_CoreGame.functionCapacity * sizeof(RFunction)));
  }
  RFunction& f = g_CoreGame.functions[g_CoreGame.functionCount++];
  std::memset(f.name, 0, sizeof f.name);
  if (name) std::strncpy(f.name, name, kFunctionNameMax - 1);
  f.routine = routine;
  f.argCount = argCount;
  f.flag = flag ? 1 : 0;
  f.index = -1;
  f.mostArgs = mostArgs < argCount ? argCount : mostArgs;
  f.leastArgs = leastArgs < 0 || leastArgs > argCount ? argCount : leastArgs;
}

bool Function_Find(const char* name, int32_t* outId) {
  const FunctionFindHooks& find = CoreHost().find;
  *outId = -1;
  if (!name || !*name) return false;
  if (find.findScript) {
    int32_t script = find.findScript(name);
    if (script >= 0) {
      *outId = kScriptIdBase + script;
      return true;
    }
  }
  if (find.findExtensionFunction) {
    int32_t ext = find.findExtensionFunction(name);
    // The id comes from the game package; one too large to be offset into a
    // routine id would wrap into the built-in range, so it names nothing.
    if (ext >= 0 && ext <= INT32_MAX - kExtensionIdBase) {
      *outId = kExtensionIdBase + ext;
      return true;
    }
  }
  if (find.gameRunsBytecode && find.gameRunsBytecode() && std::strcmp(name, "script_execute") == 0) {
    *outId = kScriptExecuteId;
    return true;
  }
  for (int32_t i = 0; i < g_CoreGame.functionCount; ++i) {
    if (std::strcmp(g_CoreGame.functions[i].name, name) == 0) {
      *outId = i;
      return true;
    }
  }
  return false;
}

void Function_GetInfo(int32_t index, const char** outName, BuiltinRoutine* outRoutine, int32_t* outArgCount,
                      uint8_t* outFlag) {
  if (index < 0 || index >= g_CoreGame.functionCount) return;
  const RFunction& f = g_CoreGame.functions[index];
  if (outName) *outName = f.name;
  if (outRoutine) *outRoutine = f.routine;
  if (outArgCount) *outArgCount = f.argCount;
  if (outFlag) *outFlag = f.flag;
}

void Function_Rebind(const char* name, BuiltinRoutine routine) {
  if (!name) return;
  for (int32_t i = 0; i < g_CoreGame.functionCount; ++i) {
    if (std::strcmp(g_CoreGame.functions[i].name, name) == 0) {
      g_CoreGame.functions[i].routine = routine;
      return;
    }
  }
}

void Function_Free() {
  KW_FREE(g_CoreGame.functions);
  g_CoreGame.functions = nullptr;
  g_CoreGame.functionCount = 0;
  g_CoreGame.functionCapacity = 0;
  g_Call.function = nullptr;
}

int32_t Function_Count() { return g_CoreGame.functionCount; }

const RFunction* Function_Entry(int32_t index) {
  return index >= 0 && index < g_CoreGame.functionCount ? &g_CoreGame.functions[index] : nullptr;
}

bool Function_LaterEntryFits(const RFunction& entry, int argc) {
  const RFunction* const end = g_CoreGame.functions + g_CoreGame.functionCount;
  if (&entry < g_CoreGame.functions || &entry >= end) return false;
  for (const RFunction* f = &entry + 1; f < end; ++f) {
    if ((f->argCount < 0 || f->argCount == argc) && std::strcmp(f->name, entry.name) == 0) return true;
  }
  return false;
}

void Function_ReportArgCount(const RFunction& entry, int argc) {
  RFunction* const previous = g_Call.function;
  g_Call.function = const_cast<RFunction*>(&entry);
  Builtin_ArgCountIn(argc, entry.argCount, entry.mostArgs);
  g_Call.function = previous;
}

bool Builtin_ArgCountIn(int argc, int least, int most) {
  if (argc >= least && argc <= most) return true;
  char text[160];
  const char* name = g_Call.function ? g_Call.function->name : "built-in";
  if (least == most) {
    std::snprintf(text, sizeof text, "%s(): Illegal argument count (given %d, expecting %d)", name, argc, least);
  } else {
    std::snprintf(text, sizeof text, "%s(): Illegal argument count (given %d, expecting %d to %d)", name, argc, least,
                  most);
  }
  Console_ReportError(text, false);
  return false;
}

RValue* VXCallBuiltin(CInstance* self, CInstance* other, RValue* result, int argc, int32_t index, RValue** args) {
  RValue_Release(result);
  if (index < 0 || index >= g_CoreGame.functionCount) {
    VXError("call to an unresolved built-in function (link index %d)", index);
    return result;
  }
  RFunction* previous = g_Call.function;
  RFunction* entry = &g_CoreGame.functions[index];
  // The count comes from the game package, and routines read their arguments
  // by position without asking how many they were given: a call with fewer
  // than the entry takes would have them read past the block. More than it
  // takes are left unread. An entry that takes any number has a count below
  // 0, which no call is short of; a routine that checks its count itself
  // takes shorter calls too and answers them with its own error.
  if (argc < entry->leastArgs) [[unlikely]] {
    if (!Function_LaterEntryFits(*entry, argc)) return RefuseCall(*entry, argc, result);
  }
  g_Call.function = entry;

  alignas(16) RValue inlineBlock[kInlineArgs];
  RValue* block = inlineBlock;
  if (argc > kInlineArgs) {
    block = static_cast<RValue*>(::operator new (sizeof(RValue) * argc, std::align_val_t{16}));
  }
  for (int i = 0; i < argc; ++i) std::memcpy(&block[i], args[i], sizeof(RValue));

  if (entry->routine) entry->routine(result, self, other, argc, block);

  if (block != inlineBlock) ::operator delete (block, std::align_val_t{16});
  // The caller's entry again: a built-in that ran script code calling other
  // built-ins still names itself in the messages it raises afterwards, and
  // code outside any built-in names none.
  g_Call.function = previous;
  return result;
}
