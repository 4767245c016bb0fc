#include "runner/world/script_list.h"
#include "runner/world/world_lifetime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runner/core/call_state.h"
#include "runner/core/console.h"
#include "runner/core/core_lifetime.h"
#include "runner/package/current_package.h"
#include "runner/shell/error_report.h"

void Script_FreeAll() {
  for (ScriptSlot& s : g_WorldGame.scripts) CScript_Delete(s.script);
  g_WorldGame.scripts.clear();
}

bool Script_LoadAll(const package::Game& game) {
  Script_FreeAll();
  g_WorldGame.scripts.resize(game.scripts.size());
  // Only a game with no code of its own reads its scripts' texts: in a game
  // with code the record's word is a code index, not a text's offset.
  const bool carriesCode = g_CoreProcess.descriptor || g_CoreProcess.bytecodeSource || game.HasBytecode();
  const package::Package* texts = !carriesCode ? CurrentPackage() : nullptr;
  for (size_t i = 0; i < game.scripts.size(); ++i) {
    if (!game.scripts[i]) continue;
    auto* s = new CScript(game.scripts[i]->name.c_str());
    const std::optional<std::string> source = texts ? texts->TextAt(static_cast<uint32_t>(game.scripts[i]->codeIndex))
                                                    : std::nullopt;
    s->LoadFromChunk(game.scripts[i]->name.c_str(), game.scripts[i]->codeIndex, source ? source->c_str() : nullptr);
    const bool compiled = s->Compile();
    g_WorldGame.scripts[i].script = s;
    g_WorldGame.scripts[i].fn = s->Link() ? s->Link()->script : nullptr;
    // A game of script texts alone has nothing to compile; in a game with
    // code a script that names no code of its own stops the start, before
    // anything could call it and silently get nothing.
    if (!compiled && carriesCode) {
      std::string why;
      Code_ScriptLinkFor(game.scripts[i]->codeIndex, CodeKind::Script, &why);
      char text[1024];
      std::snprintf(text, sizeof text, "COMPILATION ERROR in Script: %s\n%s", s->Name(), why.c_str());
      Error_Show(text, true);
      return false;
    }
  }
  return true;
}

void Script_Set(int32_t index, CScript* script) {
  if (index < 0) {
    CScript_Delete(script);
    return;
  }
  if (static_cast<size_t>(index) >= g_WorldGame.scripts.size())
    g_WorldGame.scripts.resize(static_cast<size_t>(index) + 1);
  ScriptSlot& slot = g_WorldGame.scripts[static_cast<size_t>(index)];
  CScript_Delete(slot.script);
  slot.script = script;
  slot.fn = script && script->Link() ? script->Link()->script : nullptr;
}

CScript* Script_Data(int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < g_WorldGame.scripts.size()
             ? g_WorldGame.scripts[static_cast<size_t>(index)].script
             : nullptr;
}
bool Script_Exists(int32_t index) { return Script_Data(index) != nullptr; }
int32_t Script_Count() { return static_cast<int32_t>(g_WorldGame.scripts.size()); }

int32_t Script_Find(const char* name) {
  if (!name) return -1;
  for (size_t i = 0; i < g_WorldGame.scripts.size(); ++i) {
    if (g_WorldGame.scripts[i].script && std::strcmp(g_WorldGame.scripts[i].script->Name(), name) == 0)
      return static_cast<int32_t>(i);
  }
  return -1;
}

const char* Script_GetName(int32_t index) {
  const CScript* s = Script_Data(index);
  return s ? s->Name() : "<undefined>";
}

void Script_SetFunction(int32_t index, CompiledScript fn) {
  if (Script_Exists(index)) g_WorldGame.scripts[static_cast<size_t>(index)].fn = fn;
}

CompiledScript Script_Function(int32_t index) {
  return Script_Exists(index) ? g_WorldGame.scripts[static_cast<size_t>(index)].fn : nullptr;
}

namespace {

// Runs the script's compiled function, or its bytecode in the interpreter.
bool RunScript(int32_t index, CInstance* self, CInstance* other, int argc, RValue* args, RValue* result,
               std::string* error) {
  const CompiledScript fn = Script_Function(index);
  if (!fn) {
    // A game shipped as bytecode: the script's code object runs in the interpreter.
    const CScript* script = Script_Data(index);
    if (!error) {
      Code_RunBytecodeScript(script->GetCode(), self, other, argc, args, result);
      return true;
    }
    const RuntimeErrorState outer = g_ErrorState;
    g_ErrorState.capture = true;
    g_ErrorState.failed = false;
    g_ErrorState.capturedText.clear();
    Code_RunBytecodeScript(script->GetCode(), self, other, argc, args, result);
    const bool failed = g_ErrorState.failed;
    if (failed) *error = std::string("In script ") + Script_GetName(index) + ":\n" + g_ErrorState.capturedText;
    g_ErrorState.capture = outer.capture;
    g_ErrorState.failed = outer.failed;
    g_ErrorState.capturedText = outer.capturedText;
    return !failed;
  }
  RValue* pointers[kArgumentRegisters];
  for (int i = 0; i < argc; ++i) pointers[i] = &args[i];
  fn(self, other, result, argc, pointers);
  return true;
}

}  // namespace

bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int argc, RValue* args, RValue* result,
                    std::string* error) {
  if (!Script_Exists(index)) return false;
  argc = std::clamp(argc, 0, kArgumentRegisters);
  // The call's arguments are the current ones while it runs (argument0 to
  // argument15, argument_count); the caller's come back afterwards.
  RValue saved[kArgumentRegisters];
  std::memcpy(static_cast<void*>(saved), static_cast<const void*>(g_Call.arguments), sizeof saved);
  const int32_t savedCount = g_Call.argumentCount;
  for (int i = 0; i < kArgumentRegisters; ++i) {
    g_Call.arguments[i] = MakeUndefined();
    if (i < argc) RValue_Copy(&g_Call.arguments[i], &args[i]);
  }
  g_Call.argumentCount = argc;
  const bool ran = RunScript(index, self, other, argc, args, result, error);
  for (RValue& r : g_Call.arguments) RValue_Release(&r);
  std::memcpy(static_cast<void*>(g_Call.arguments), static_cast<const void*>(saved), sizeof saved);
  g_Call.argumentCount = savedCount;
  // The arguments belong to the call: they are released with it.
  for (int i = 0; i < argc; ++i) RValue_Release(&args[i]);
  return ran;
}
