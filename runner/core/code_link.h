// Link tables of the compiled game code, the binder that fills them, and the
// code objects that run compiled scripts and events.
//
// Compiled code names every variable and built-in it uses in link tables; the
// binder writes ids and table indices into them once per run. Scripts and
// events are reached by code index into the script table. Every link starts at
// kLinkUnbound (0 is a valid id and a valid table index) and the binder checks
// every one afterwards, so a broken link is a start-up error naming it rather
// than a wrong variable or a crash later.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/call_state.h"
#include "runner/core/console.h"
#include "runner/core/value.h"

class CInstance;
struct VMStackMap;
namespace vm {
struct DecodedCode;
}  // namespace vm

inline constexpr int32_t kLinkUnbound = INT32_MIN;
// VarLink::expectedSlot of a link that must bind to a built-in variable.
inline constexpr int32_t kBuiltinVariableLink = -1;

struct VarLink {
  const char* name;
  int32_t id;            // kLinkUnbound until bound
  int32_t expectedSlot;  // a game variable's compiled slot (id must be 100000 + slot), or kBuiltinVariableLink
};

struct FuncLink {
  const char* name;
  int32_t index;  // built-in table index; kLinkUnbound until bound
};

using CompiledScript = RValue* (*)(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
using CompiledEvent = void (*)(CInstance* self, CInstance* other);

enum class CodeKind : uint8_t { Script, Event };

inline constexpr const char* kScriptLinkPrefix = "ksc_Script_";
inline constexpr const char* kEventLinkPrefix = "ksc_Object_";

// One entry of the script table: "ksc_Script_<name>" entries carry a script,
// "ksc_Object_<object>_<event>_<n>" entries an event; the other member is null.
struct ScriptLink {
  const char* name;
  CompiledScript script;
  CompiledEvent event;
};

struct CodeLinkDescriptor {
  const uint8_t* package;  // the embedded game package, null when it comes from a file
  uint32_t packageSize;
  int32_t globalCount;    // global-variable slots
  int32_t instanceCount;  // instance-variable slots
  int32_t functionCount;  // entries of the script table
  VarLink** varLinks;     // null-terminated
  FuncLink** funcLinks;   // null-terminated
  ScriptLink* scripts;    // functionCount entries
  // The game's start-up, run each time its links are bound (null: none):
  // where the game installs the routines its parts call one another through
  // and starts what it keeps afresh.
  void (*start)() = nullptr;
};

// Binds every link of the descriptor (variables by name through
// Code_Variable_GetId, built-ins through Function_Find), then audits the whole
// contract. On success the descriptor becomes the running game's and its
// start-up runs. On failure every broken link is described in *errors (one
// line each, naming the link) and false is returned: the game must not start.
[[nodiscard]] bool Code_BindLinks(CodeLinkDescriptor* descriptor, std::vector<std::string>* errors);

// The audit alone, over links already bound: appends one line per broken link.
void Code_AuditLinks(const CodeLinkDescriptor& descriptor, std::vector<std::string>* errors);

// The descriptor of the running game (null before binding).
const CodeLinkDescriptor* Code_Descriptor();
void Code_ClearDescriptor();

// The script-table entry of a code index when it is of the expected kind; null
// with a reason in *error (when given) otherwise. The package loader checks
// every code index of its script and object records with it.
const ScriptLink* Code_ScriptLinkFor(int32_t codeIndex, CodeKind kind, std::string* error);

// ---- code objects ----

inline constexpr int32_t kCodeKindCode = 1;
inline constexpr int32_t kCodeKindScript = 2;
inline constexpr int32_t kCodeKindConstant = 3;

// A block of bytes a code object owns: its instructions, or its debug line
// table (pairs of code offset and source position).
struct VMBuffer {
  VMBuffer() = default;
  explicit VMBuffer(std::vector<uint8_t> code) : bytes(std::move(code)) {}

  std::vector<uint8_t> bytes;
  // Instructions only: what the interpreter's verifier proved about them
  // (runner/vm/verifier.h), null until they are verified; the bytes do not
  // change afterwards but for the breakpoint words the debugger arms.
  std::shared_ptr<const VMStackMap> stackMap;
  // Instructions only: the form the interpreter's loop runs them in
  // (runner/vm/vm_decoded.h), made from them once they are verified.
  std::shared_ptr<const vm::DecodedCode> decoded;
  const uint8_t* Data() const { return bytes.data(); }
  int32_t Size() const { return static_cast<int32_t>(bytes.size()); }
};

class CCode {
 public:
  // A code object for a code index; forScript gives kind 2. An index of 0 or
  // more puts the object on the global list of code objects.
  CCode(int32_t codeIndex, bool forScript);
  CCode(const CCode&) = delete;
  CCode& operator=(const CCode&) = delete;
  virtual ~CCode();

  CCode* next = nullptr;  // global list of code objects
  int32_t kind = kCodeKindCode;
  const char* source = "";
  RValue value;  // the stored value of a constant (kind 3)
  const char* name = nullptr;
  int32_t index = -1;
  const ScriptLink* link = nullptr;  // the compiled function, null when there is none
  bool keep = false;                 // when set the destructor leaves the global list alone
  // Games shipped as bytecode: the instructions (null when the code is
  // compiled), the debug line table (null without one), where running starts
  // and the local-variable and argument counts the code needs.
  VMBuffer* vmBuffer = nullptr;
  VMBuffer* vmDebugInfo = nullptr;
  int32_t entryOffset = 0;
  int32_t localsCount = 0;
  int32_t argsCount = 0;
};

// Games shipped as bytecode: the code object of a code index as the package's
// CODE chunk built it, or null. Every code object made for that index gets its
// own copy of the instructions. Null (the default) for games of compiled code.
using BytecodeSource = const CCode* (*)(int32_t codeIndex);
void Code_SetBytecodeSource(BytecodeSource source);

// The name of the code a code index stands for: its script-table entry's in a
// compiled game, its CODE entry's in a game shipped as bytecode; null when the
// index names no code. Code_IndexCount is the number of code indices.
const char* Code_NameOf(int32_t codeIndex);
int32_t Code_IndexCount();

CCode* Code_ListHead();
int32_t Code_ListCount();

// Appends a code object for a code index to the code table; returns its position.
int32_t Code_Add(int32_t codeIndex, bool forScript);
// The code object at a position, null at or past the end.
CCode* Code_Get(int32_t position);
int32_t Code_TableCount();
// Deletes every code object of the code table (teardown).
void Code_TableFree();

// With g_CodeOptions.executionDisabled (-oldexec) no code runs.

// Code objects that carry bytecode run through the installed interpreter
// (runner/core/interpreter.h); without one they do nothing.
// Runs the code object's bytecode as a script with `argc` arguments; false when
// it carries no bytecode or no interpreter is installed.
bool Code_RunBytecodeScript(CCode* code, CInstance* self, CInstance* other, int argc, RValue* args, RValue* result);

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int argument);
bool Code_ExecuteEvent(CInstance* self, CInstance* other, CCode* code, RValue* result, int argument);
bool Code_ExecuteScript(CInstance* self, CInstance* other, CCode* code, RValue* result, int argument);

// Code_ExecuteEvent with its result dropped.
void Code_ExecuteEventWithoutResult(CInstance* self, CInstance* other, CCode* code);
// Runs an event's bytecode (code->vmBuffer holds some) through the
// interpreter, its result dropped; nothing without an interpreter.
void Code_RunBytecodeEvent(CInstance* self, CInstance* other, CCode* code);
// The same, with the common cases inline: an event handler runs once per
// instance and frame, and for a compiled event Code_Execute does no more than
// clear the error flag and call the function, for bytecode no more than
// clear it and hand the code to the interpreter (a constant, no code or
// execution disabled go the whole way).
inline void Code_RunEvent(CInstance* self, CInstance* other, CCode* code) {
  if (code && code->kind != kCodeKindConstant && !g_CodeOptions.executionDisabled) {
    const ScriptLink* link = code->link;
    if (link && link->event) {
      g_ErrorState.failed = false;
      link->event(self, other);
      return;
    }
    if (!link && code->vmBuffer && code->vmBuffer->Size() > 0) {
      g_ErrorState.failed = false;
      Code_RunBytecodeEvent(self, other, code);
      return;
    }
  }
  Code_ExecuteEventWithoutResult(self, other, code);
}

class CScript {
 public:
  explicit CScript(const char* name);
  CScript(const CScript&) = delete;
  CScript& operator=(const CScript&) = delete;
  virtual ~CScript();

  // A script record of the package: its name and its code index, or, in a
  // game with neither compiled code nor bytecode, its source text (`source`,
  // the text the record names; null for none).
  void LoadFromChunk(const char* name, int32_t codeIndex, const char* source = nullptr);
  // Links the script to its compiled function, or, in a game shipped as
  // bytecode, gives it a code object for its code index (one with no code
  // when the index has no code entry); false in a compiled game when the
  // index names no script entry, and in a game without code.
  bool Compile();
  CCode* GetCode() const { return m_code; }
  // The source text of a game without code; scripts of compiled or
  // bytecode games carry none: "".
  const char* GetSource() const { return m_source.c_str(); }

  const char* Name() const { return m_name.c_str(); }
  int32_t CodeIndex() const { return m_codeIndex; }
  const ScriptLink* Link() const { return m_link; }

 private:
  std::string m_name;
  std::string m_source;
  int32_t m_codeIndex = -1;
  const ScriptLink* m_link = nullptr;
  CCode* m_code = nullptr;
};

void CScript_Delete(CScript* script);

// Each compiled unit keeps one static value: set to undefined now, released at
// process exit.
void Unit_InitStatic(RValue* unitStatic);
