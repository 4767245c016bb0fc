/*
 * Ties the game's compiled code, or its bytecode, to the running core. Code_BindLinks fills in the
 * variable and function links by name, audits them, and publishes the descriptor in g_CoreProcess
 * only when the audit adds no error. Code objects and scripts then find their function in that
 * descriptor's table by code index, or take a buffer from the bytecode source when there is no
 * link, and execution goes to the linked function or to the interpreter accordingly. A code object
 * makes this choice once, in its constructor, so the descriptor or bytecode source must be in
 * place before Code_Add or CScript::Compile.
 */
#include "runner/core/code_link.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runner/core/console.h"
#include "runner/core/core_lifetime.h"
#include "runner/core/function_table.h"
#include "runner/core/hook_audit.h"
#include "runner/core/interpreter.h"
#include "runner/core/memory.h"
#include "runner/core/variables.h"

namespace {


void AddError(std::vector<std::string>* errors, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a fixed buffer: a message longer than 511 characters is cut there, so an overlong
// name costs only the end of the text.
void AddError(std::vector<std::string>* errors, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  errors->emplace_back(text);
}

// Passing a null pointer to a "%s" is undefined, so every name that may be missing goes through
// here before it is formatted.
const char* NameOr(const char* name) { return name ? name : "<null>"; }

bool StartsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Checks one link by its expectedSlot: kBuiltinVariableLink demands an id in the built-in range,
// while a slot of 0 or more demands exactly kGameVariableIdBase plus that slot. Slot 3, for
// instance, must have received kGameVariableIdBase + 3; any other id means the runtime name list
// and the compiled slots disagree.
void AuditVariable(const VarLink& link, int32_t slotLimit, std::vector<std::string>* errors) {
  const char* name = NameOr(link.name);
  if (link.id == kLinkUnbound) {
    AddError(errors, "variable link '%s' was never bound", name);
    return;
  }
  if (link.expectedSlot == kBuiltinVariableLink) {
    if (link.id < 0 || link.id >= kBuiltinVariableIdLimit) {
      AddError(errors, "built-in variable '%s' is not registered (it bound to game variable id %d)", name, link.id);
    }
    return;
  }
  if (link.expectedSlot < 0) {
    AddError(errors, "variable link '%s' has no valid slot (%d)", name, link.expectedSlot);
    return;
  }
  // Tested before the slot comparison, so a game variable that received a built-in's id is
  // reported as a name clash rather than as a plain mismatch.
  if (link.id >= 0 && link.id < kBuiltinVariableIdLimit) {
    AddError(errors, "game variable '%s' has the name of built-in variable %d", name, link.id);
    return;
  }
  // Added in 64 bits, so a very large slot fails the comparison below instead of overflowing
  // int32_t.
  int64_t expectedId = int64_t{kGameVariableIdBase} + link.expectedSlot;
  if (link.id != expectedId) {
    AddError(errors, "game variable '%s' bound to id %d but its compiled slot is %d (id %lld expected)", name, link.id,
             link.expectedSlot, static_cast<long long>(expectedId));
  }
  // Checked even after a wrong id, so one link can report both errors.
  if (link.expectedSlot >= slotLimit) {
    AddError(errors, "game variable '%s' has slot %d, outside the %d slots of the descriptor", name, link.expectedSlot,
             slotLimit);
  }
}

// Only an index from 0 to Function_Count() - 1 passes. The special ids are tested first, so a name
// that resolved to a script or an extension function gets a message saying so instead of the
// general out-of-range one.
void AuditFunction(const FuncLink& link, std::vector<std::string>* errors) {
  const char* name = NameOr(link.name);
  int32_t index = link.index;
  if (index == kLinkUnbound) {
    AddError(errors, "built-in function link '%s' was never bound", name);
  } else if (index == -1) {
    // A link that names nothing would only fail when the game first calls it
    // (the call bridge refuses an index outside the table with a fatal
    // error); stopping the start-up names the link at once instead.
    AddError(errors, "built-in function '%s' is not registered", name);
  } else if (index == kScriptExecuteId) {
    AddError(errors, "built-in function link '%s' resolves to the interpreter's script_execute, not a built-in", name);
  } else if (index >= kExtensionIdBase) {
    // This test precedes the script one, so an index at or above both bases counts as an extension
    // function.
    AddError(errors, "built-in function link '%s' resolves to extension function %d, not a built-in", name,
             index - kExtensionIdBase);
  } else if (index >= kScriptIdBase) {
    AddError(errors, "built-in function link '%s' resolves to script %d, not a built-in", name, index - kScriptIdBase);
  } else if (index < 0 || index >= Function_Count()) {
    AddError(errors, "built-in function link '%s' has index %d outside the function table (%d entries)", name, index,
             Function_Count());
  }
}

// Code_Execute chooses the function by which pointer is set, so each entry must carry exactly one,
// and the one its name prefix announces. A negative size or a missing table ends the check, since
// there is nothing to walk; a bad entry does not, so one run lists them all. An entry without a
// name matches neither prefix and is reported too.
void AuditScriptTable(const CodeLinkDescriptor& d, std::vector<std::string>* errors) {
  if (d.functionCount < 0) {
    AddError(errors, "the script table has a negative size (%d)", d.functionCount);
    return;
  }
  if (d.functionCount > 0 && !d.scripts) {
    AddError(errors, "the script table of %d entries is missing", d.functionCount);
    return;
  }
  for (int32_t i = 0; i < d.functionCount; ++i) {
    const ScriptLink& e = d.scripts[i];
    const char* name = NameOr(e.name);
    bool isScript = StartsWith(e.name, kScriptLinkPrefix);
    bool isEvent = StartsWith(e.name, kEventLinkPrefix);
    if (!isScript && !isEvent) {
      AddError(errors, "script table entry %d '%s' is neither a script nor an event", i, name);
    } else if (isScript && (!e.script || e.event)) {
      AddError(errors, "script table entry %d '%s' must carry a script function and no event", i, name);
    } else if (isEvent && (!e.event || e.script)) {
      AddError(errors, "script table entry %d '%s' must carry an event function and no script", i, name);
    }
  }
}

}  // namespace

void Code_AuditLinks(const CodeLinkDescriptor& d, std::vector<std::string>* errors) {
  // One bound serves global and instance variables alike, the larger count: with 10 globals and 40
  // instance variables, slots 0 to 39 are accepted.
  int32_t slotLimit = std::max(d.globalCount, d.instanceCount);
  if (d.varLinks) {
    for (VarLink** p = d.varLinks; *p; ++p) AuditVariable(**p, slotLimit, errors);
  }
  if (d.funcLinks) {
    for (FuncLink** p = d.funcLinks; *p; ++p) AuditFunction(**p, errors);
  }
  AuditScriptTable(d, errors);
}

// Keeps the descriptor by pointer, so it must stay alive until Code_ClearDescriptor or the next
// bind. On failure no descriptor is bound, not even an earlier one, and start does not run; the
// ids already written into the links and the name list stay as they are.
bool Code_BindLinks(CodeLinkDescriptor* d, std::vector<std::string>* errors) {
  g_CoreProcess.descriptor = nullptr;
  // Game variable ids are positions in the runtime name list, so the list
  // starts empty and the links name the game variables in slot order.
  Code_Variable_ResetNames();
  if (d->varLinks) {
    for (VarLink** p = d->varLinks; *p; ++p) {
      VarLink& link = **p;
      // A link without a name is left as it was; if it still holds kLinkUnbound, the audit reports
      // it.
      if (link.name) link.id = Code_Variable_GetId(link.name);
    }
  }
  if (d->funcLinks) {
    for (FuncLink** p = d->funcLinks; *p; ++p) {
      FuncLink& link = **p;
      if (link.name) Function_Find(link.name, &link.index);
    }
  }
  // The caller's list may already hold errors, so only those added by this audit make the bind
  // fail.
  size_t before = errors->size();
  Code_AuditLinks(*d, errors);
  if (errors->size() != before) return false;
  // Published before start runs, so code called from start can already reach the descriptor.
  g_CoreProcess.descriptor = d;
  if (d->start) d->start();
  return true;
}

const CodeLinkDescriptor* Code_Descriptor() { return g_CoreProcess.descriptor; }
void Code_ClearDescriptor() { g_CoreProcess.descriptor = nullptr; }

// Returns an entry only when it carries the kind of function asked for, so the caller can call
// that pointer without a null test. Otherwise returns null and, when error is given, stores the
// reason there. The entry belongs to the descriptor's table and is not to be freed.
const ScriptLink* Code_ScriptLinkFor(int32_t codeIndex, CodeKind kind, std::string* error) {
  const char* wanted = kind == CodeKind::Script ? "a script" : "an event";
  char text[256];
  if (!g_CoreProcess.descriptor) {
    std::snprintf(text, sizeof text, "code index %d: no compiled code is bound", codeIndex);
  } else if (codeIndex < 0 || codeIndex >= g_CoreProcess.descriptor->functionCount) {
    std::snprintf(text, sizeof text, "code index %d is outside the script table (%d entries)", codeIndex,
                  g_CoreProcess.descriptor->functionCount);
  } else {
    const ScriptLink* link = &g_CoreProcess.descriptor->scripts[codeIndex];
    bool ok = kind == CodeKind::Script ? link->script != nullptr : link->event != nullptr;
    if (ok) return link;
    std::snprintf(text, sizeof text, "code index %d names '%s', which is not %s", codeIndex, NameOr(link->name),
                  wanted);
  }
  if (error) *error = text;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Code objects


void Code_SetBytecodeSource(BytecodeSource source) { g_CoreProcess.bytecodeSource = source; }

const char* Code_NameOf(int32_t codeIndex) {
  if (codeIndex < 0) return nullptr;
  if (const CodeLinkDescriptor* d = g_CoreProcess.descriptor) {
    // A bound descriptor decides alone: an index past its table gives null, without asking the
    // bytecode source.
    return codeIndex < d->functionCount ? d->scripts[codeIndex].name : nullptr;
  }
  if (g_CoreProcess.bytecodeSource) {
    const CCode* built = g_CoreProcess.bytecodeSource(codeIndex);
    return built ? built->name : nullptr;
  }
  return nullptr;
}

int32_t Code_IndexCount() {
  if (const CodeLinkDescriptor* d = g_CoreProcess.descriptor) return d->functionCount;
  int32_t count = 0;
  // The source is asked for 0, 1, 2 and so on until it returns null, so the indices must have no
  // gaps: entries 0 to 2 give 3 after four calls.
  if (g_CoreProcess.bytecodeSource) {
    while (g_CoreProcess.bytecodeSource(count)) ++count;
  }
  return count;
}

CCode::CCode(int32_t codeIndex, bool forScript) : value(MakeUndefined()), index(codeIndex) {
  if (g_CoreProcess.descriptor && codeIndex >= 0 && codeIndex < g_CoreProcess.descriptor->functionCount) {
    link = &g_CoreProcess.descriptor->scripts[codeIndex];
    name = link->name;
  }
  kind = forScript ? kCodeKindScript : kCodeKindCode;
  if (!link && codeIndex >= 0 && g_CoreProcess.bytecodeSource) {
    // Buffers are copied rather than shared because the destructor deletes them; the source's own
    // object keeps its originals.
    if (const CCode* built = g_CoreProcess.bytecodeSource(codeIndex); built && built->vmBuffer) {
      name = built->name;
      source = built->source;
      vmBuffer = new VMBuffer(*built->vmBuffer);
      if (built->vmDebugInfo) vmDebugInfo = new VMBuffer(*built->vmDebugInfo);
      entryOffset = built->entryOffset;
      localsCount = built->localsCount;
      argsCount = built->argsCount;
    }
  }
  // New objects go to the front, so the list runs from newest to oldest. An object with a negative
  // index stays out of it, which the destructor relies on when it skips the search.
  if (codeIndex >= 0) {
    next = g_CoreProcess.codeListHead;
    g_CoreProcess.codeListHead = this;
    ++g_CoreProcess.codeListCount;
  }
}

CCode::~CCode() {
  RValue_Release(&value);
  delete vmBuffer;
  delete vmDebugInfo;
  if (keep || index < 0) return;
  // Walks the addresses of the links rather than the nodes, so removing the head needs no separate
  // case.
  for (CCode** p = &g_CoreProcess.codeListHead; *p; p = &(*p)->next) {
    if (*p == this) {
      *p = next;
      --g_CoreProcess.codeListCount;
      return;
    }
  }
}

CCode* Code_ListHead() { return g_CoreProcess.codeListHead; }
int32_t Code_ListCount() { return g_CoreProcess.codeListCount; }

// Appends one entry and returns its position, the number Code_Get takes. An index of -1, or a game
// with no code at all, still uses up a position with a null entry, so later positions do not
// shift.
int32_t Code_Add(int32_t codeIndex, bool forScript) {
  if (g_CoreGame.codeTableCount + 1 > g_CoreGame.codeTableCapacity) {
    // The first allocation takes the whole script table's size when compiled code is bound;
    // otherwise the table grows by about half, as in 1, 2, 3, 5, 8.
    int32_t capacity = g_CoreGame.codeTableCapacity == 0 && g_CoreProcess.descriptor
                           ? g_CoreProcess.descriptor->functionCount
                           : (g_CoreGame.codeTableCapacity * 3 + 1) / 2;
    // Needed for an empty start: growing from 0 gives (0 * 3 + 1) / 2 = 0, which this raises to 1.
    capacity = std::max(capacity, g_CoreGame.codeTableCount + 1);
    // NOLINTNEXTLINE(bugprone-sizeof-expression): the table holds pointers
    g_CoreGame.codeTable = static_cast<CCode**>(KW_REALLOC(g_CoreGame.codeTable, sizeof(CCode*) * capacity));
    g_CoreGame.codeTableCapacity = capacity;
  }
  // Compiled code or bytecode: either gives the game code objects.
  bool hasCode = g_CoreProcess.descriptor != nullptr || g_CoreProcess.bytecodeSource != nullptr;
  g_CoreGame.codeTable[g_CoreGame.codeTableCount] = hasCode && codeIndex != -1 ? new CCode(codeIndex, forScript)
                                                                               : nullptr;
  return g_CoreGame.codeTableCount++;
}

CCode* Code_Get(int32_t position) {
  return position >= 0 && position < g_CoreGame.codeTableCount ? g_CoreGame.codeTable[position] : nullptr;
}

int32_t Code_TableCount() { return g_CoreGame.codeTableCount; }

// Deleting a code object also takes it off the global code list, and null entries are harmless to
// delete. Pointers obtained from Code_Get are dangling afterwards, while the zeroed counts let
// Code_Add start a new table.
void Code_TableFree() {
  for (int32_t i = 0; i < g_CoreGame.codeTableCount; ++i) delete g_CoreGame.codeTable[i];
  KW_FREE(g_CoreGame.codeTable);
  g_CoreGame.codeTable = nullptr;
  g_CoreGame.codeTableCount = 0;
  g_CoreGame.codeTableCapacity = 0;
}

// False means there was no bytecode to run or no interpreter routine for it. With execution
// disabled it still returns true, but leaves the result untouched.
bool Code_RunBytecodeScript(CCode* code, CInstance* self, CInstance* other, int argc, RValue* args, RValue* result) {
  const auto run = Interpreter().runScript;
  if (!code || !code->vmBuffer || code->vmBuffer->Size() <= 0 || !run) return false;
  if (!g_CodeOptions.executionDisabled) run(self, other, code, argc, args, result);
  return true;
}

// Returns true on every path, so the result does not tell whether anything ran. The failed flag is
// cleared only once code is about to be handled; a null code or disabled execution leaves its
// previous value. Events called through a link do not write the result, and the last parameter is
// ignored.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int) {
  if (g_CodeOptions.executionDisabled || !code) return true;
  g_ErrorState.failed = false;
  if (code->kind == kCodeKindConstant) {
    if (result) RValue_Copy(result, &code->value);
    return true;
  }
  const ScriptLink* link = code->link;
  if (!link) {
    if (code->vmBuffer && code->vmBuffer->Size() > 0 && Interpreter().runCode) {
      Interpreter().runCode(self, other, code, result);
    }
    return true;
  }
  if (link->event) {
    link->event(self, other);
  } else if (link->script) {
    // The script function is handed a valid result slot even when the caller wants no value; only
    // this local one is released here, since the caller owns its own.
    RValue scratch = MakeUndefined();
    RValue* out = result ? result : &scratch;
    link->script(self, other, out, 0, nullptr);
    if (out == &scratch) RValue_Release(&scratch);
  }
  return true;
}

bool Code_ExecuteEvent(CInstance* self, CInstance* other, CCode* code, RValue* result, int argument) {
  return Code_Execute(self, other, code, result, argument);
}

// Goes straight to the interpreter, without Code_Execute's tests for null code, an empty buffer or
// disabled execution and without clearing the failed flag. runEvent is preferred because it needs
// no result value to be made and released.
void Code_RunBytecodeEvent(CInstance* self, CInstance* other, CCode* code) {
  // Read in place: this runs for every instance an event of bytecode runs on.
  const InterpreterInterface& interpreter = g_CoreProcess.interpreter;
  if (interpreter.runEvent) {
    interpreter.runEvent(self, other, code);
  } else if (interpreter.runCode) {
    RValue scratch = MakeUndefined();
    interpreter.runCode(self, other, code, &scratch);
    RValue_Release(&scratch);
  }
}

void Code_ExecuteEventWithoutResult(CInstance* self, CInstance* other, CCode* code) {
  RValue scratch = MakeUndefined();
  Code_ExecuteEvent(self, other, code, &scratch, 0);
  RValue_Release(&scratch);
}

bool Code_ExecuteScript(CInstance* self, CInstance* other, CCode* code, RValue* result, int argument) {
  return Code_Execute(self, other, code, result, argument);
}

// ---------------------------------------------------------------------------
// Scripts

CScript::CScript(const char* name) : m_name(name ? name : "") {}

CScript::~CScript() { delete m_code; }

// Drops whatever was compiled before, so Compile must run again before the script has a link or
// code object. Source text is kept only when neither compiled code nor bytecode is installed.
void CScript::LoadFromChunk(const char* name, int32_t codeIndex, const char* source) {
  m_name = name ? name : "";
  delete m_code;
  m_code = nullptr;
  m_link = nullptr;
  m_source.clear();
  m_codeIndex = codeIndex;
  if (g_CoreProcess.descriptor || g_CoreProcess.bytecodeSource) return;
  if (source) m_source = source;
}

// Leaves either m_link, which points into the descriptor's table, or m_code, which this script
// owns and deletes. Deleting the old object first lets it be called repeatedly.
bool CScript::Compile() {
  m_link = Code_ScriptLinkFor(m_codeIndex, CodeKind::Script, nullptr);
  if (m_link) return true;
  // A compiled game's script must name a script entry of its table (an index
  // outside it, or an event's, would be read as a script function). A game of
  // bytecode fails only without its code; an index with no code entry gets a
  // code object with no code, which runs nothing.
  if (!g_CoreProcess.bytecodeSource) return false;
  delete m_code;
  m_code = new CCode(m_codeIndex, true);
  return true;
}

void CScript_Delete(CScript* script) { delete script; }

// ---------------------------------------------------------------------------
// Per-unit static values

namespace {
std::vector<RValue*>& UnitStatics() {
  static std::vector<RValue*> statics;
  return statics;
}
void ReleaseUnitStatics() {
  for (RValue* v : UnitStatics()) {
    RValue_Release(v);
  }
  UnitStatics().clear();
}
}  // namespace

// Overwrites the value without releasing it, so it must not hold anything yet, and its storage
// must last until the program exits, when ReleaseUnitStatics visits it.
void Unit_InitStatic(RValue* unitStatic) {
  *unitStatic = MakeUndefined();
  // The call to UnitStatics() constructs the vector before the handler is registered. Exit work
  // runs in reverse order, so the handler still finds the vector alive. Testing for an empty list
  // registers it with the first value only, not once per value.
  if (UnitStatics().empty()) std::atexit(ReleaseUnitStatics);
  UnitStatics().push_back(unitStatic);
}
