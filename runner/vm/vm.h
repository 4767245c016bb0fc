// The bytecode interpreter: run contexts, call frames, the dispatch loop and
// the services it needs from the rest of the runner.
//
// A run (VM::Exec) owns one value stack that grows toward the start of its
// block. Items lie back to back with the sizes of their data types; .v items
// are whole 16-byte values, the others raw payloads. Every item is 4-byte
// aligned at most, so stack bytes are only ever read and written through
// vm::Load / vm::Store (memcpy).
//
// Things the stack holds as 4-byte words but which are pointers here (.s
// string records, with-block words) are stored as handles of the handle table
// (vm_handles.h); a handle that does not name a live entry reads as null, so a
// damaged stack word can never become a wild pointer.
//
// Code runs only once the verifier (verifier.h) has proved, for every
// instruction on every path, that the stack holds the items it reads, of the
// kinds it reads; a run verifies its code object first when nothing has yet.
// The handlers therefore read their operands without checking the stack.
#pragma once

#include <cstdint>

#include "runner/core/call_state.h"
#include "runner/core/code_link.h"
#include "runner/core/interpreter.h"
#include "runner/core/value.h"

class CInstance;
class VXObjectBase;
namespace vm {
struct DecodedCode;
}  // namespace vm

inline constexpr int32_t kVMStackBlockSize = 16384;
// A growth check that finds fewer bytes than this below the stack top grows
// the block by kVMStackBlockSize.
inline constexpr int32_t kVMStackMargin = 1024;
// Bytecode calls (and nested runs) deeper than this end the run with an error
// rather than exhausting the native stack or the memory of the value stack.
inline constexpr int32_t kVMMaxCallDepth = 100000;

// The call-frame record a bytecode call lays on the value stack directly below
// the callee's arguments. Positions that must survive a growth of the block are
// distances from the block's end (-1: none).
struct VMFrame {
  int32_t pc;
  int32_t argCount;
  int32_t previousFrame;
  int32_t argBase;
  CInstance* self;
  CInstance* other;
  VXObjectBase* argumentsObject;
  const VMBuffer* codeBuffer;  // null marks the bottom record of a run
  const VMBuffer* lineTable;
  const char* source;
  const char* name;
  void* tryList;
  int32_t localsKeep;
  int32_t codeIndex;
  VXObjectBase* locals;
};

struct VMContext {
  // Spelled out so that each member gets its own initialiser: the implicit
  // constructor clears the whole record first, a string instruction that
  // costs more than the run of a short event.
  VMContext() {}  // NOLINT(modernize-use-equals-default): a defaulted one would clear the record first

  VMContext* inner = nullptr;
  VMContext* outer = nullptr;
  uint8_t* stackBlock = nullptr;
  int32_t localsKeep = 0;
  VXObjectBase* locals = nullptr;
  CInstance* self = nullptr;
  CInstance* other = nullptr;
  const uint8_t* code = nullptr;
  uint8_t* frame = nullptr;  // the innermost VMFrame on the stack
  const VMBuffer* codeBuffer = nullptr;
  // The code's decoded form (vm_decoded.h); null when it has none.
  const vm::DecodedCode* decoded = nullptr;
  const char* name = "";
  const VMBuffer* lineTable = nullptr;
  const char* source = nullptr;
  int32_t stackSize = 0;
  int32_t pc = 0;
  int32_t depth = 0;
  int32_t end = 0;
  int32_t lastPc = 0;
  int32_t codeIndex = -1;
  // The ret or exit that ended the outermost code (-1: it ran to its end):
  // the stack there holds the run's result.
  int32_t endedAt = -1;
  bool aborted = false;  // a runtime error stopped the run: unwind and end
  // While a native routine runs: the distance from the block's end of the
  // stack top beneath its arguments (where a try block's stack starts).
  int32_t nativeCallTop = -1;
  // The distance from the block's end of the stack top before the running
  // instruction (the one at lastPc) took its operands.
  int32_t instructionTop = -1;
  // Where a runtime error stopped the run: the running instruction and the
  // stack top before it took its operands (lastPc and instructionTop then),
  // so the unwinding releases what lies beneath them; -1 when the stack is
  // not known there, and it is left.
  int32_t abortPc = 0;
  int32_t abortTop = -1;
  // The argument globals of the run this one was started from, put back
  // when it ends (a throw that leaves that run's frames updates them).
  uint8_t* outerArgBase = nullptr;
  int32_t outerArgCount = 0;
  // The arguments the run was started with (its own copies, 16 bytes before
  // the block's end and down).
  int32_t runArgCount = 0;

  uint8_t* StackEnd() const { return stackBlock + stackSize; }
  // Distance of a stack address from the end of the block.
  int32_t DistanceOf(const uint8_t* p) const { return static_cast<int32_t>(StackEnd() - p); }
  uint8_t* AtDistance(int32_t d) const { return StackEnd() - d; }
};

// The bytecode run in progress, one for the process; the switches are in
// g_CodeOptions and the running script's arguments in g_Call.vmArgCount and
// .vmArgBase (call_state.h), where the built-in argument variables read them.
struct VMCallState {
  VMContext* context = nullptr;
};

// ---- what the interpreter needs from the rest of the runner ----
// Every member is optional; an absent one behaves as described.
struct VMServices {
  // The bytecode of script `index` and its name; null when there is no such
  // script ("call to non-existent script").
  CCode* (*scriptCode)(int32_t index, const char** name) = nullptr;
  // Calls extension function `id`; absent: the result stays the real 0.
  void (*extensionCall)(int32_t id, int32_t argc, RValue* args, RValue* result) = nullptr;
  // Entry `index` of the game package's string table; null when absent.
  const char* (*packageString)(int32_t index) = nullptr;
  // The instance id of an instance, for messages; absent: -1.
  int32_t (*instanceId)(CInstance* instance) = nullptr;
  // Keeps the window responsive (every 4096th branch).
  void (*processMessages)() = nullptr;
  // Profiler sections: category 0 built-ins (id), 1 code (code index).
  void (*profilerPush)(int32_t category, int32_t id) = nullptr;
  void (*profilerPop)() = nullptr;
  // The remote debugger, when one is attached.
  bool (*debuggerAttached)() = nullptr;
  void (*debuggerTick)() = nullptr;
  void (*debuggerWaitWhilePaused)() = nullptr;
  // A plain message box with an OK button, titled `caption`; absent: the
  // text goes to the debug console.
  void (*messageBox)(const char* caption, const char* text) = nullptr;
};
// The runner's own services by default (scripts, extensions, the package's
// strings, the message pump, the debugger link); a test puts others in place
// and VM_UseRunnerServices puts the runner's back.
void VM_SetServices(const VMServices& services);
void VM_UseRunnerServices();
const VMServices& VM_Services();

// The string table a debugger sends with the code it asks to run (.ds operands).
void VM_SetDebugStrings(const char* const* strings, int32_t count);
// Entry `index` of that table; null when absent.
const char* VM_DebugString(int32_t index);

// ---- errors ----
// A runtime error of the interpreter (printf-style, cut to 1023 bytes). While
// g_ErrorState.suppress or .capture is set (the text then captured,
// Console_CaptureError), or a sink is installed, the run is stopped (pc = end,
// depth 0) and the failed flag raised; otherwise the error is reported as
// fatal and the program ends with exit code -1 (a child game ends instead).
void VM_Error(VMContext* ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A runtime error raised by script code rather than by the interpreter (a
// throw no handler takes, the test harness's error hooks): as VM_Error, but
// when reported as fatal it goes through VXError, so the program ends with
// exit code 1.
void VM_ScriptError(VMContext* ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Test seam: receives the text of every VM_Error instead of the error form.
using VMErrorSink = void (*)(const char* text);
void VM_SetErrorSink(VMErrorSink sink);

// ---- execution budget ----
// Limits the instructions the interpreter runs from now on, over every run and
// nested run, to `steps`; 0 or less lifts the limit (the default). A run that
// finds the budget spent stops with a runtime error, as do the runs it was
// called from when they go on.
void VM_SetInstructionBudget(int64_t steps);
// Instructions left of the budget (INT64_MAX without a limit).
int64_t VM_StepsLeft();
// A budget of `steps` instructions, within what is left of the one in force,
// while it lives (a debugger's watch); the one in force is then charged with
// the instructions run under it.
class VMNestedStepBudget {
 public:
  explicit VMNestedStepBudget(int64_t steps);
  ~VMNestedStepBudget();
  VMNestedStepBudget(const VMNestedStepBudget&) = delete;
  VMNestedStepBudget& operator=(const VMNestedStepBudget&) = delete;

 private:
  int64_t outer_;
  int64_t granted_;
};

// ---- life cycle ----
void VM_Init();
void VM_Free();
// The end of a run: the interpreter's state for the game (vm_lifetime.h: the
// object model, the script realm, the handles, the debug strings) starts
// afresh.
void VM_ResetGame();

namespace VM {
// Runs a code object (which must carry bytecode) to its end. The result, when
// given, receives the value the code leaves on top of its stack. Bit 0 of the
// flags puts self in front of the scope chain for the run.
void Exec(CCode* code, CInstance* self, CInstance* other, RValue* result, VXObjectBase* locals, int32_t argc,
          RValue* args, uint32_t flags, VXObjectBase* argumentsObject);
}  // namespace VM

// Runs a code object's bytecode as an event or a with-body, and a script's
// bytecode with its arguments.
void VM_ExecuteCode(CInstance* self, CInstance* other, CCode* code, RValue* result);
// VM_ExecuteCode of an event: its result dropped.
void VM_RunEvent(CInstance* self, CInstance* other, CCode* code);
void VM_RunScript(CInstance* self, CInstance* other, CCode* code, int argc, RValue* args, RValue* result);
// The interpreter's entries of the interpreter boundary (running code, the
// error stack); the debugger's entries are left for the program to fill.
InterpreterInterface VM_Interface();

// ---- pieces the handlers share ----
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* ctx);
extern const VMHandler VM_HandlerTable[32];

// Makes sure `bytes` more can be pushed below sp (plus the margin).
uint8_t* VM_EnsureRoom(uint8_t* sp, int32_t bytes, VMContext* ctx);
// Grows the stack when fewer than kVMStackMargin bytes remain below sp;
// returns the (possibly moved) stack top.
inline uint8_t* VM_GrowStack(uint8_t* sp, VMContext* ctx) {
  return sp - ctx->stackBlock >= kVMStackMargin ? sp : VM_EnsureRoom(sp, 0, ctx);
}
// Return from the innermost call with the real 0 (end of code, exit).
uint8_t* VM_PopFrame(uint8_t* sp, VMContext* ctx);
// Starts a bytecode call of a script; returns the new stack top.
uint8_t* VM_CallScript(CCode* code, const char* name, int32_t argc, uint8_t* args, VMContext* ctx, VXObjectBase* locals,
                       VXObjectBase* argumentsObject);
// Reads the stack item of a data type as a value (see the pop instructions).
uint8_t* VM_PopValue(RValue* result, uint32_t type, uint8_t* sp);
// A new locals object: n unset slots, link word cleared.
VXObjectBase* VM_NewObject(int32_t slotCount);
// The number of local-variable slots a run's locals object gets when the code
// object does not say (the game package's variable header).
void VM_SetDefaultLocalsCount(int32_t count);
int32_t VM_DefaultLocalsCount();

// The stop of a break with sub-code 0: runs the instruction under the
// breakpoint after the debugger lets the game go on.
uint8_t* VM_Stop(uint8_t* sp, VMContext* ctx);

// ---- breakpoints ----
inline constexpr int kVMBreakpointSlots = 256;
void VM_ClearBreakpoints();
void VM_AddBreakpoint(uint8_t* location);
void VM_RemoveBreakpoint(uint8_t* location);
void VM_ArmBreakpoints();
void VM_DisarmBreakpoints();

// ---- strings ----
// A new string record holding a copy of text (null stays null), count 1.
RefString* RefString_Create(const char* text);
// A new record with an unset text block of length + 1 bytes; count 1.
RefString* RefString_CreateSized(uint32_t length);
// Releases the value and makes it a string holding its own copy of the
// record's text (a null record gives a string without text).
void RValue_SetFromStringRecord(RValue* value, const RefString* record);
