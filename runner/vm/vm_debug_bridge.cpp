#include "runner/vm/vm_debug_bridge.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "runner/core/code_link.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/instance_directory.h"
#include "runner/core/variables.h"
#include "runner/shell/command_line.h"
#include "runner/vm/bytecode.h"
#include "runner/vm/debugger_wire.h"
#include "runner/vm/js_runtime.h"
#include "runner/vm/listing.h"
#include "runner/vm/object_model.h"
#include "runner/vm/verifier.h"
#include "runner/vm/vm.h"
#include "runner/vm/vm_internal.h"
#include "runner/vm/vm_lifetime.h"
#include "runner/world/frame.h"
#include "runner/world/instance.h"
#include "runner/world/object_base.h"
#include "runner/world/script_list.h"

using namespace vm;

namespace {

// Calls `visit(code, identity)` for every loaded code object with bytecode,
// in list order, until it returns true.
template <class Visit>
void ForEachLoadedCode(Visit visit) {
  uint64_t next = kVMCodeIdentityBase;
  for (CCode* code = Code_ListHead(); code; code = code->next) {
    if (!code->vmBuffer || code->vmBuffer->Size() <= 0) continue;
    if (next + static_cast<uint64_t>(code->vmBuffer->Size()) > 0x7FFFFFFFu) return;  // past what 32 bits name
    if (visit(code, static_cast<uint32_t>(next))) return;
    next += (static_cast<uint64_t>(code->vmBuffer->Size()) + 15) & ~uint64_t{15};
  }
}

int32_t LineAt(const VMBuffer* lineTable, const char* source, int32_t pc) {
  if (!lineTable || !source) return 0;
  return Code_FindLineDirective(DebugInfo_FindLineEntry(lineTable, pc), source, nullptr);
}

uint32_t IdOf(CInstance* instance) { return instance ? static_cast<uint32_t>(InstanceIdOf(instance)) : 0; }

// The frame records of a run context, innermost first (each holds its
// caller's code and position); the bottom record of the run is not one.
template <class Visit>
void ForEachFrame(const VMContext* ctx, Visit visit) {
  const uint8_t* at = ctx->frame;
  for (int guard = 0; at && guard <= kVMMaxCallDepth; ++guard) {
    if (at < ctx->stackBlock || at + sizeof(VMFrame) > ctx->StackEnd()) return;
    const VMFrame f = Load<VMFrame>(at);
    if (!f.codeBuffer) return;
    visit(f);
    at = f.previousFrame >= 0 ? ctx->AtDistance(f.previousFrame) : nullptr;
  }
}

void WriteArguments(DebugWriter& out, int32_t count, const uint8_t* base) {
  if (!base || count < 0) count = 0;
  out.U32(static_cast<uint32_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    const RValue v = Load<RValue>(base + 16 * k);
    Debug_WriteValue(out, &v);
  }
}

// One entry per local variable of the game (the variable chunk's count, as
// the debugger has their names), never past the slots the locals object has:
// a script called from bytecode gets its code's own count, which may be fewer.
void WriteLocals(DebugWriter& out, const VXObjectBase* locals, bool asked) {
  const int32_t count = locals ? std::min(VM_DefaultLocalsCount(), locals->slotCount) : 0;
  Debug_WriteSlots(out, locals ? locals->slots : nullptr, asked, 200000, count);
}

bool Running() { return g_VMProcess.call.context != nullptr; }

// The line a step starts from is found the way the dispatch loop finds the
// line it checks against it (-1 without a line table), so that code without
// one is a single line to a step rather than a new line at every instruction.
void StepOrigin(int32_t* line, const void** source, int32_t* depth) {
  const VMContext* ctx = g_VMProcess.call.context;
  *line = ctx ? Code_FindLineDirective(DebugInfo_FindLineEntry(ctx->lineTable, ctx->pc), ctx->source, nullptr) : -1;
  *source = ctx ? ctx->source : nullptr;
  *depth = ctx ? ctx->depth : 0;
}

void WriteRunningCode(DebugWriter& out, int32_t flags) {
  const VMContext* ctx = g_VMProcess.call.context;
  out.U64(Debug_Widen(VM_CodeIdentity(ctx->codeBuffer)));
  out.U32(static_cast<uint32_t>(ctx->pc));
  out.U32(IdOf(ctx->self));
  out.U32(IdOf(ctx->other));
  WriteLocals(out, ctx->locals, flags & 16);
  if ((flags & 32) && ctx->self) {
    out.U32(1);
    Debug_WriteInstance(out, ctx->self);
  } else {
    out.U32(0);
  }
}

// The frames of every run, the nested ones first (a script run by a built-in
// sits on the frames of the run that called the built-in), each frame with
// the locals its record saved: that frame's own variables, where the running
// code's locals would show the innermost frame's variables for all of them.
void WriteCallStack(DebugWriter& out) {
  WriteArguments(out, g_Call.vmArgCount, g_Call.vmArgBase);
  const uint32_t countAt = out.Position();
  out.U32(0);
  uint32_t frames = 0;
  for (const VMContext* ctx = g_VMProcess.call.context; ctx; ctx = ctx->outer) {
    ForEachFrame(ctx, [&](const VMFrame& f) {
      out.U64(Debug_Widen(VM_CodeIdentity(f.codeBuffer)));
      out.U32(static_cast<uint32_t>(f.pc));
      out.U32(IdOf(f.self));
      out.U32(IdOf(f.other));
      WriteArguments(out, f.argBase >= 0 ? f.argCount : 0, f.argBase >= 0 ? ctx->AtDistance(f.argBase) : nullptr);
      WriteLocals(out, f.locals, true);
      ++frames;
    });
  }
  out.PatchU32(countAt, frames);
}

void SetBreakpoint(uint64_t location, bool on) {
  uint8_t* at = VM_InstructionAt(location);
  if (!at) return;
  if (on) VM_AddBreakpoint(at);
  else VM_RemoveBreakpoint(at);
}

void ClearStopRequest() { Step().stop = false; }

// The instance a watch runs on between ticks, when no bytecode runs: at
// (0, 0) with id 0 and object index 0, entered in no room list, id table or
// object list, so no instance list, count, with-block or collision of the
// game meets it. Made by the first such watch and kept for the later ones
// (what a watch assigns to it stays), until the debugger link closes at the
// end of the run: a game started after it has other objects and variables.
CInstance*& WatchInstance() {
  static CInstance* instance = nullptr;
  return instance;
}

CInstance* TakeWatchInstance() {
  CInstance*& instance = WatchInstance();
  if (!instance) {
    instance = new CInstance(0, 0, 0, 0, false);
    // It takes object 0's sprite, depth and flags but keeps no link to the
    // object: a link would keep object_delete from deleting object 0, and
    // would outlive an object deleted all the same.
    instance->object = nullptr;
  }
  return instance;
}

void ReleaseWatchInstance() {
  delete WatchInstance();
  WatchInstance() = nullptr;
}

// Watch code comes from the network: it runs only when the verifier accepts
// it, within a budget of instructions, and its runtime errors (the budget
// spent among them) end the watch, never the game.
bool EvaluateWatch(const std::vector<uint8_t>& bytes, const std::vector<std::string>& strings, RValue* result) {
  // Without code there is nothing to run: the watch answers the 0 it starts with.
  if (bytes.empty()) {
    *result = MakeReal(0);
    return true;
  }
  if (bytes.size() > 0x100000) return false;
  VMVerifyLimits limits = VM_RegisteredLimits();
  limits.scripts = Script_Count();
  limits.builtinArgCounts = true;
  auto code = std::make_unique<CCode>(-1, false);
  code->vmBuffer = new VMBuffer{bytes};
  code->name = "watch";
  std::string fault;
  if (!VM_VerifyCodeObject(code.get(), limits, &fault)) {
    g_Console.debug->Output("Debugger: watch code refused: %s\n", fault.c_str());
    return false;
  }
  std::vector<const char*> table;
  for (const std::string& s : strings) table.push_back(s.c_str());
  const VMContext* running = g_VMProcess.call.context;
  CInstance* const self = running ? running->self : TakeWatchInstance();
  CInstance* const other = running ? running->other : self;
  // A watch's errors are not the game's: runtime errors only stop it, and a
  // built-in that reports an error through the error form shows none.
  const bool savedSuppress = g_ErrorState.suppress;
  const bool savedShowForm = g_Options.showErrorForm;
  g_ErrorState.suppress = true;
  g_Options.showErrorForm = false;
  g_ErrorState.failed = false;
  VM_SetDebugStrings(table.data(), static_cast<int32_t>(table.size()));
  // A watch that leaves no value answers 0.
  *result = MakeReal(0);
  // Watches read and write the running code's locals. With the object model
  // a run puts its arguments object into the first local slot: the watch is
  // given the held code's own, and the slot gets back what it held.
  VXObjectBase* const locals = running ? running->locals : nullptr;
  const bool keepFirst = locals && g_VMGame.objectModel.enabled && locals->slotCount > 0;
  RValue heldFirst = MakeUndefined();
  VXObjectBase* arguments = nullptr;
  if (keepFirst) {
    heldFirst = locals->slots[0];
    locals->slots[0] = MakeUndefined();
    if (heldFirst.Kind() == KIND_OBJECT) arguments = heldFirst.obj;
  }
  {
    const VMNestedStepBudget budget(kVMWatchStepBudget);
    VM::Exec(code.get(), self, other, result, locals, 0, nullptr, 0, arguments);
  }
  if (keepFirst) {
    RValue_Free(&locals->slots[0]);
    locals->slots[0] = heldFirst;
  }
  // A depth or object change the watch made waits for no stage: the watch
  // instance never enters the room's lists.
  if (!running) Pending_Forget(self);
  VM_SetDebugStrings(nullptr, 0);
  // The watch's failure is its own: it is not left raised for the code the
  // watch ran beside, whose own error capture keeps only the first text.
  const bool failed = g_ErrorState.failed;
  g_ErrorState.failed = false;
  g_ErrorState.suppress = savedSuppress;
  g_Options.showErrorForm = savedShowForm;
  if (failed) RValue_Release(result);
  return !failed;
}

int32_t VariableId(const char* name) { return name ? Code_Variable_GetId(name) : -1; }
int32_t FunctionId(const char* name) {
  int32_t id = -1;
  return name && Function_Find(name, &id) ? id : -1;
}

}  // namespace

uint32_t VM_CodeIdentity(const VMBuffer* buffer) {
  uint32_t found = 0;
  if (!buffer) return 0;
  ForEachLoadedCode([&](CCode* code, uint32_t identity) {
    if (code->vmBuffer != buffer) return false;
    found = identity;
    return true;
  });
  return found;
}

uint8_t* VM_InstructionAt(uint64_t location) {
  const uint32_t low = static_cast<uint32_t>(location);
  if (Debug_Widen(low) != location) return nullptr;
  uint8_t* result = nullptr;
  ForEachLoadedCode([&](CCode* code, uint32_t identity) {
    const uint32_t size = static_cast<uint32_t>(code->vmBuffer->Size());
    if (low < identity || low - identity >= size) return false;
    const uint32_t offset = low - identity;
    uint8_t* bytes = code->vmBuffer->bytes.data();
    for (uint32_t pc = static_cast<uint32_t>(code->entryOffset > 0 ? code->entryOffset : 0); pc + 4 <= size;) {
      if (pc == offset) {
        result = bytes + pc;
        break;
      }
      if (pc > offset) break;
      pc += InstructionLength(Load<uint32_t>(bytes + pc));
    }
    return true;
  });
  return result;
}

DebugInterpreterHooks VM_DebuggerHooks() {
  DebugInterpreterHooks hooks;
  hooks.running = Running;
  hooks.stepOrigin = StepOrigin;
  hooks.writeRunningCode = WriteRunningCode;
  hooks.writeCallStack = WriteCallStack;
  hooks.armBreakpoints = VM_ArmBreakpoints;
  hooks.disarmBreakpoints = VM_DisarmBreakpoints;
  hooks.clearBreakpoints = VM_ClearBreakpoints;
  hooks.setBreakpoint = SetBreakpoint;
  hooks.clearStopRequest = ClearStopRequest;
  hooks.evaluateWatch = EvaluateWatch;
  hooks.releaseWatches = ReleaseWatchInstance;
  hooks.variableId = VariableId;
  hooks.functionId = FunctionId;
  return hooks;
}

InterpreterInterface VM_Interface() {
  InterpreterInterface table;
  table.runCode = VM_ExecuteCode;
  table.runEvent = VM_RunEvent;
  table.runScript = VM_RunScript;
  table.errorStack = VM_ErrorStack;
  table.builtinFunctionObject = JS_BuiltinFunctionObject;
  table.callValue = JS_CallValue;
  return table;
}

namespace {

// One frame of an error text: the source's own name when a "#line" directive
// gives one (else the code's name), the line and that line's text.
ErrorStackFrame ErrorFrame(const char* name, const VMBuffer* lineTable, const char* source, int32_t pc) {
  ErrorStackFrame frame{name ? name : "", LineAt(lineTable, source, pc), "", true};
  const uint8_t* pair = lineTable ? DebugInfo_FindLineEntry(lineTable, pc) : nullptr;
  frame.source = DebugInfo_GetSourceLine(pair, source);
  if (pair && source) {
    char* directiveName = nullptr;
    Code_FindLineDirective(pair, source, &directiveName);
    if (directiveName) {
      frame.name = directiveName;
      std::free(directiveName);  // the directive's name comes from the C heap
    }
  }
  return frame;
}

}  // namespace

bool VM_ErrorStack(std::vector<ErrorStackFrame>* frames) {
  frames->clear();
  for (const VMContext* ctx = g_VMProcess.call.context; ctx; ctx = ctx->outer) {
    frames->push_back(ErrorFrame(ctx->name, ctx->lineTable, ctx->source, ctx->lastPc));
    ForEachFrame(ctx, [&](const VMFrame& f) { frames->push_back(ErrorFrame(f.name, f.lineTable, f.source, f.pc)); });
  }
  return !frames->empty();
}
