// The execution engine: runs, calls and returns, the dispatch loop, stack
// growth, errors and breakpoints.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "runner/core/console.h"
#include "runner/core/core_host.h"
#include "runner/core/function_table.h"
#include "runner/core/hook_audit.h"
#include "runner/core/instance_directory.h"
#include "runner/core/memory.h"
#include "runner/package/current_package.h"
#include "runner/services/extension.h"
#include "runner/shell/profiler.h"
#include "runner/shell/run_state.h"
#include "runner/shell/timing.h"
#include "runner/vm/debugger.h"
#include "runner/vm/listing.h"
#include "runner/vm/object_model.h"
#include "runner/vm/verifier.h"
#include "runner/vm/vm_decoded.h"
#include "runner/vm/vm_handles.h"
#include "runner/vm/vm_debug_bridge.h"
#include "runner/vm/vm_internal.h"
#include "runner/vm/vm_lifetime.h"
#include "runner/vm/vm_quick.h"
#include "runner/world/instance.h"
#include "runner/world/object_base.h"
#include "runner/world/script_list.h"
#include "runner/world/world.h"

using namespace vm;

namespace {

// Long-running script code keeps a debugger link alive: it polls once more
// than half a second has passed since the link's last poll, by the main
// loop, the pause loop or an earlier script.
void DebuggerTickFromScript() {
  if (Timing_Time() - Debug_LastTickTime() <= 500000) return;
  Debug_Tick();
}

// The runner as the interpreter reaches it: scripts, extensions, the game
// package's strings, the message pump and the debugger link.
VMServices RunnerServices() {
  VMServices services;
  services.scriptCode = [](int32_t index, const char** name) -> CCode* {
    CScript* script = Script_Data(index);
    if (!script) return nullptr;
    if (name) *name = script->Name();
    return script->GetCode();
  };
  services.extensionCall = [](int32_t id, int32_t argc, RValue* args, RValue* result) {
    Extension_Call(id, argc, args, result);
  };
  services.instanceId = [](CInstance* instance) { return instance->id; };
  services.packageString = [](int32_t index) -> const char* {
    const package::Package* pkg = CurrentPackage();
    if (!pkg || index < 0 || static_cast<size_t>(index) >= pkg->game().strings.size()) return nullptr;
    return pkg->game().strings[static_cast<size_t>(index)].c_str();
  };
  services.processMessages = ProcessMessages;
  // Built-in calls and code runs are the profiler's sections while it
  // profiles a frame. A frame starts with an empty section stack and a
  // run never spans two frames, so each close meets the open it pairs with.
  services.profilerPush = [](int32_t category, int32_t id) {
    if (g_Profiler.active()) g_Profiler.Push(static_cast<uint32_t>(category), static_cast<uint32_t>(id));
  };
  services.profilerPop = [] {
    if (g_Profiler.active()) g_Profiler.Pop();
  };
  services.debuggerAttached = Debug_HasLink;
  services.debuggerTick = DebuggerTickFromScript;
  services.debuggerWaitWhilePaused = Debug_WaitWhilePaused;
  services.messageBox = Console_MessageBox;
  return services;
}

// Nested runs (a built-in that runs script code that calls the built-in ...)
// use native stack; past this many the run is refused.
constexpr int32_t kMaxRunNesting = 200;
// The value stack never grows past this.
constexpr int32_t kMaxStackSize = 64 << 20;

bool BreakpointsArmed() { return g_VMProcess.breakpointsArmed; }

uint8_t* TakeStackBlock(int32_t size) {
  if (size == kVMStackBlockSize && g_VMProcess.spareStackCount > 0)
    return g_VMProcess.spareStacks[--g_VMProcess.spareStackCount];
  return static_cast<uint8_t*>(KW_ALLOC(static_cast<uint32_t>(size)));
}

void ReleaseStackBlock(uint8_t* block, int32_t size) {
  if (block && size == kVMStackBlockSize && g_VMProcess.spareStackCount < kVMSpareStackLimit) {
    g_VMProcess.spareStacks[g_VMProcess.spareStackCount++] = block;
    return;
  }
  KW_FREE(block);
}

void FreeSpareStacks() {
  while (g_VMProcess.spareStackCount > 0) KW_FREE(g_VMProcess.spareStacks[--g_VMProcess.spareStackCount]);
}

void Abort(VMContext* ctx) {
  if (!ctx) return;
  if (!ctx->aborted) {
    ctx->abortPc = ctx->lastPc;
    ctx->abortTop = ctx->instructionTop;
  }
  ctx->pc = ctx->end;
  ctx->aborted = true;
}

// An error raised where the stack's layout is not known (between
// instructions, while the stack grows): the unwinding leaves it.
void LeaveStack(VMContext* ctx) {
  if (ctx) ctx->abortTop = -1;
}

}  // namespace

void VM_SetInstructionBudget(int64_t steps) { g_VMProcess.stepsLeft = steps > 0 ? steps : kVMNoStepLimit; }
int64_t VM_StepsLeft() { return g_VMProcess.stepsLeft; }

VMNestedStepBudget::VMNestedStepBudget(int64_t steps)
    : outer_(g_VMProcess.stepsLeft), granted_(std::min(g_VMProcess.stepsLeft, steps > 0 ? steps : 0)) {
  g_VMProcess.stepsLeft = granted_;
}

VMNestedStepBudget::~VMNestedStepBudget() {
  const int64_t used = granted_ - std::max<int64_t>(g_VMProcess.stepsLeft, 0);
  g_VMProcess.stepsLeft = outer_ == kVMNoStepLimit ? kVMNoStepLimit : outer_ - used;
}

void VM_SetServices(const VMServices& services) { g_VMProcess.services = services; }
void VM_UseRunnerServices() { g_VMProcess.services = RunnerServices(); }
const VMServices& VM_Services() { return g_VMProcess.services; }
void VM_SetErrorSink(VMErrorSink sink) { g_VMProcess.errorSink = sink; }
void VM_SetDefaultLocalsCount(int32_t count) { g_VMGame.defaultLocals = count > 0 ? count : 0; }
int32_t VM_DefaultLocalsCount() { return g_VMGame.defaultLocals; }

namespace {

// The text goes to the sink or the capture, or, while errors are suppressed,
// nowhere; the run stops either way. Otherwise it is reported as fatal: through
// VXError (exit code 1) for an error of the script, else with exit code -1.
void ReportRunError(VMContext* ctx, const char* text, bool scriptError) {
  if (g_ErrorState.suppress || g_ErrorState.capture || g_VMProcess.errorSink) {
    if (g_ErrorState.suppress) {
      // Only the failure is remembered.
    } else if (g_ErrorState.capture) {
      Console_CaptureError(text);
    } else {
      g_VMProcess.errorSink(text);
    }
    g_ErrorState.failed = true;
    Abort(ctx);
    return;
  }
  if (g_ErrorState.childGame || scriptError) {
    // A child game's error is fatal to it; it ends and the run goes no
    // further, as does the run of a host whose exit returns. It does not go
    // on after the failing instruction: a spent budget releases the run's
    // stack as it raises its error, and a stack that cannot grow has no room
    // for what would run next.
    VXError("%s", text);
    Abort(ctx);
    return;
  }
  Console_ReportError(text, true);
  // The process ends through the program's exit, as a fatal error of the core
  // does, so that what is written at the end (the files and the INI file the
  // game left open, the high-score table) is not lost.
  if (const auto exitProcess = CoreHost().exitProcess) {
    exitProcess(-1);
    Abort(ctx);
    return;
  }
  Runner_ExitProcess(-1);
}

void ReportFormattedError(VMContext* ctx, bool scriptError, const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  ReportRunError(ctx, text, scriptError);
}

}  // namespace

void VM_Error(VMContext* ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ReportFormattedError(ctx, false, format, args);
  va_end(args);
}

void VM_ScriptError(VMContext* ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ReportFormattedError(ctx, true, format, args);
  va_end(args);
}

// ---------------------------------------------------------------------------
// Objects and strings

VXObjectBase* VM_NewObject(int32_t slotCount) {
  VXObjectBase* object = VXObjectBase::Allocate(slotCount, KIND_UNSET);
  object->nextFree = nullptr;
  return object;
}

RefString* RefString_Create(const char* text) {
  RefString* s = new RefString;
  s->references = 1;
  if (text) {
    s->text = String_DuplicateLen(text, &s->length);
  } else {
    s->text = nullptr;
    s->length = 0;
  }
  return s;
}

RefString* RefString_CreateSized(uint32_t length) {
  RefString* s = new RefString;
  s->references = 1;
  s->text = static_cast<char*>(KW_ALLOC(length + 1));
  s->text[length] = '\0';
  s->length = length;
  return s;
}

void RValue_SetFromStringRecord(RValue* value, const RefString* record) {
  // The copy is made before the value lets go of what it held: the record may
  // be the value's own, and its last reference.
  RefString* copy = nullptr;
  if (record && record->text) {
    copy = RefString_CreateSized(record->length);
    std::memcpy(copy->text, record->text, record->length);
  } else {
    copy = RefString_Create(nullptr);
  }
  RValue_Free(value);
  value->flags = 0;
  value->kind = KIND_STRING;
  value->str = copy;
}

namespace vm {

RefString* StringItem(const uint8_t* p) {
  return static_cast<RefString*>(VMHandle_Get(Load<uint32_t>(p), VMHandleKind::String));
}
RefString* TakeStringItem(const uint8_t* p) {
  return static_cast<RefString*>(VMHandle_Take(Load<uint32_t>(p), VMHandleKind::String));
}
void PutStringItem(uint8_t* p, RefString* record) { Store<uint32_t>(p, VMHandle_Put(record, VMHandleKind::String)); }

int32_t InstanceIdOf(CInstance* instance) {
  if (!instance || !g_VMProcess.services.instanceId) return -1;
  return g_VMProcess.services.instanceId(instance);
}

StepRequest& Step() {
  static StepRequest request;
  return request;
}

}  // namespace vm

// ---------------------------------------------------------------------------
// Stack growth

namespace {

uint8_t* GrowBy(uint8_t* sp, int32_t extra, VMContext* ctx) {
  if (static_cast<int64_t>(ctx->stackSize) + extra > kMaxStackSize) {
    VM_Error(ctx, "Stack overflow... the value stack of %s passed %d bytes", ctx->name, kMaxStackSize);
    LeaveStack(ctx);
    return nullptr;
  }
  const int32_t newSize = ctx->stackSize + extra;
  uint8_t* block = static_cast<uint8_t*>(KW_ALLOC(static_cast<uint32_t>(newSize)));
  uint8_t* oldBlock = ctx->stackBlock;
  uint8_t* oldEnd = ctx->StackEnd();
  // The stack grows downward: the contents go to the upper end, and the new
  // room below them starts out as zeros.
  std::memset(block, 0, static_cast<size_t>(extra));
  std::memcpy(block + extra, oldBlock, static_cast<size_t>(ctx->stackSize));
  const ptrdiff_t shift = (block + extra) - oldBlock;
  ctx->stackBlock = block;
  ctx->stackSize = newSize;
  ctx->frame += shift;
  if (g_Call.vmArgBase >= oldBlock && g_Call.vmArgBase <= oldEnd) g_Call.vmArgBase += shift;
  KW_FREE(oldBlock);
  return sp + shift;
}

}  // namespace

uint8_t* VM_EnsureRoom(uint8_t* sp, int32_t bytes, VMContext* ctx) {
  const int64_t room = sp - ctx->stackBlock;
  const int64_t need = static_cast<int64_t>(bytes) + kVMStackMargin;
  if (room >= need) return sp;
  const int64_t missing = need - room;
  const int64_t blocks = (missing + kVMStackBlockSize - 1) / kVMStackBlockSize;
  const int64_t extra = blocks * kVMStackBlockSize;
  if (extra > kMaxStackSize) {
    VM_Error(ctx, "Stack overflow... the value stack of %s passed %d bytes", ctx->name, kMaxStackSize);
    LeaveStack(ctx);
    return nullptr;
  }
  return GrowBy(sp, static_cast<int32_t>(extra), ctx);
}

// ---------------------------------------------------------------------------
// Calls and returns

namespace {

void SwitchTo(VMContext* ctx, const VMBuffer* buffer) {
  ctx->codeBuffer = buffer;
  ctx->decoded = DecodedFormOf(buffer);
  ctx->code = buffer ? buffer->Data() : nullptr;
  ctx->end = buffer ? buffer->Size() : 0;
}

// Releases argc .v items at args and puts the real 0 where their last one ends.
uint8_t* ReplaceArgumentsWithZero(uint8_t* args, int32_t argc) {
  ReleaseItems(args, argc);
  uint8_t* result = args + 16 * argc - 16;
  StoreValue(result, MakeReal(0));
  return result;
}

bool DebuggerAttached() { return g_VMProcess.services.debuggerAttached && g_VMProcess.services.debuggerAttached(); }

// Whether the code the context runs now needs a locals object of its own: a
// run or call of code that can never reach its locals (its decoded form
// says so) gets none, unless the object model (whose scope chain starts at
// the locals) or a debugger (which shows them) is about.
bool NeedsLocals(const VMContext* ctx, bool debugging) {
  return !ctx->decoded || ctx->decoded->readsLocals || g_VMGame.objectModel.enabled || debugging;
}

// Whether a code object's bytecode may run: verified at load (the package's
// code, the debugger's watches) or, the first time it is asked to run, now,
// against what is registered. Code the verifier refuses is a runtime error.
bool VerifiedNow(CCode* code, const char* name, VMContext* ctx);
inline bool Verified(CCode* code, const char* name, VMContext* ctx) {
  const VMBuffer* buffer = code->vmBuffer;
  const VMStackMap* map = buffer->stackMap.get();
  if (map && map->entry == code->entryOffset && buffer->decoded && buffer->decoded->madeFor == map) [[likely]]
    return true;
  return VerifiedNow(code, name, ctx);
}

__attribute__((noinline)) bool VerifiedNow(CCode* code, const char* name, VMContext* ctx) {
  VMBuffer* buffer = code->vmBuffer;
  const VMStackMap* map = buffer->stackMap.get();
  if (map && map->entry == code->entryOffset) {
    // Decoded from the words as verified: never while breakpoints stand in
    // the code.
    if ((!buffer->decoded || buffer->decoded->madeFor != map) && !BreakpointsArmed())
      buffer->decoded = DecodeCode(buffer->Data(), buffer->Size(), map);
    return true;
  }
  // Armed breakpoints stand in the code in place of the instructions they
  // cover: the verifier reads the code itself.
  const bool armed = BreakpointsArmed();
  if (armed) VM_DisarmBreakpoints();
  std::string fault;
  const bool ok = VM_VerifyCodeObject(code, VM_RegisteredLimits(), &fault);
  if (armed) VM_ArmBreakpoints();
  if (!ok) VM_Error(ctx, "%s cannot run: %s", name, fault.c_str());
  return ok;
}

}  // namespace

uint8_t* VM_CallScript(CCode* code, const char* name, int32_t argc, uint8_t* args, VMContext* ctx, VXObjectBase* locals,
                       VXObjectBase* argumentsObject) {
  if (!code) {
    VM_Error(ctx, "call to non-existent script\n");
    return ReplaceArgumentsWithZero(args, argc);
  }
  if (!code->vmBuffer) return ReplaceArgumentsWithZero(args, argc);
  if (!name) name = code->name ? code->name : "";
  // The trace names every call of code, empty code too, and the profiler
  // times it as a run of that code: empty code returns 0 at once without a
  // frame of its own, as a frame that ran no instruction would.
  if (g_CodeOptions.trace) g_Console.debug->Output("script call = %s\n", name);
  if (code->vmBuffer->Size() == 0) {
    const VMServices& services = g_VMProcess.services;
    if (services.profilerPush) services.profilerPush(1, code->index);
    if (services.profilerPop) services.profilerPop();
    return ReplaceArgumentsWithZero(args, argc);
  }
  if (ctx->depth >= kVMMaxCallDepth) {
    VM_Error(ctx, "Stack overflow... more than %d nested script calls in %s", kVMMaxCallDepth, ctx->name);
    return ReplaceArgumentsWithZero(args, argc);
  }
  if (code->entryOffset < 0 || code->entryOffset > code->vmBuffer->Size() || (code->entryOffset & 3)) {
    VM_Error(ctx, "script %s has a bad entry offset %d", name, code->entryOffset);
    return ReplaceArgumentsWithZero(args, argc);
  }
  if (!Verified(code, name, ctx)) return ReplaceArgumentsWithZero(args, argc);

  uint8_t* frameAt = args - sizeof(VMFrame);
  VMFrame f{};
  f.pc = ctx->pc;
  f.argCount = g_Call.vmArgCount;
  f.previousFrame = ctx->frame ? ctx->DistanceOf(ctx->frame) : -1;
  f.argBase = g_Call.vmArgBase ? ctx->DistanceOf(g_Call.vmArgBase) : -1;
  f.self = ctx->self;
  f.other = ctx->other;
  f.argumentsObject = argumentsObject;
  f.codeBuffer = ctx->codeBuffer;
  f.lineTable = ctx->lineTable;
  f.source = ctx->source;
  f.name = ctx->name;
  f.tryList = nullptr;
  f.localsKeep = ctx->localsKeep;
  f.codeIndex = ctx->codeIndex;
  f.locals = ctx->locals;
  Store(frameAt, f);

  g_Call.vmArgBase = args;
  g_Call.vmArgCount = argc;

  SwitchTo(ctx, code->vmBuffer);
  ctx->pc = code->entryOffset;
  ctx->lineTable = code->vmDebugInfo;
  ctx->source = code->source;
  ctx->name = name;
  ctx->codeIndex = code->index;
  ctx->frame = frameAt;

  if (locals) {
    ctx->locals = locals;
    ctx->localsKeep = 1;
  } else {
    ctx->locals = NeedsLocals(ctx, DebuggerAttached()) ? VM_NewObject(code->localsCount) : nullptr;
    ctx->localsKeep = 0;
  }
  // Slot 0 is the arguments slot: an object value, with no object behind it
  // for a call by id (which makes no arguments object), as for a run.
  if (g_VMGame.objectModel.enabled && ctx->locals->slotCount > 0) {
    RValue_Free(&ctx->locals->slots[0]);
    ctx->locals->slots[0].obj = argumentsObject;
    ctx->locals->slots[0].flags = 5;
    ctx->locals->slots[0].kind = KIND_OBJECT;
  }
  ++ctx->depth;
  if (g_VMProcess.services.profilerPush) g_VMProcess.services.profilerPush(1, code->index);
  return frameAt;
}

namespace {

// Returns from the innermost call with `size` bytes of item (copied first).
uint8_t* ReturnFromCall(VMContext* ctx, const uint8_t* item, int size) {
  uint8_t saved[16] = {};
  std::memcpy(saved, item, static_cast<size_t>(size));
  --ctx->depth;
  if (g_VMProcess.services.profilerPop) g_VMProcess.services.profilerPop();

  const VMFrame f = Load<VMFrame>(ctx->frame);
  uint8_t* argsEnd = g_Call.vmArgBase + 16 * g_Call.vmArgCount;
  ctx->self = f.self;
  ctx->other = f.other;
  ctx->pc = f.pc;
  SwitchTo(ctx, f.codeBuffer);
  ctx->lineTable = f.lineTable;
  ctx->source = f.source;
  ctx->name = f.name;
  ctx->codeIndex = f.codeIndex;
  ctx->frame = f.previousFrame >= 0 ? ctx->AtDistance(f.previousFrame) : nullptr;

  if (ctx->localsKeep == 0 && ctx->locals) VXObjectBase::Free(ctx->locals);
  ctx->localsKeep = f.localsKeep;
  ctx->locals = f.locals;
  // A return from inside nested try blocks leaves a record for each of them:
  // the whole list goes with the frame, not only its head, or the rest leak.
  if (f.tryList) OM_FreeTryList(f.tryList);

  ReleaseItems(g_Call.vmArgBase, g_Call.vmArgCount);
  g_Call.vmArgBase = f.argBase >= 0 ? ctx->AtDistance(f.argBase) : nullptr;
  g_Call.vmArgCount = f.argCount;

  uint8_t* result = argsEnd - 16;
  std::memcpy(result, saved, static_cast<size_t>(size));
  return result;
}

}  // namespace

uint8_t* VM_PopFrame(uint8_t*, VMContext* ctx) {
  uint8_t zero[16];
  Store(zero, MakeReal(0));
  return ReturnFromCall(ctx, zero, 16);
}

VM_HANDLER(DoRet) {
  (void)operand;
  if (ctx->depth <= 0) {
    ctx->endedAt = ctx->lastPc;
    ctx->pc = ctx->end;
    return sp;
  }
  const uint8_t type = TypeByte(word);
  int size = 0;
  switch (type) {
    case kTypeDouble:
    case kTypeInt64: size = 8; break;
    case kTypeFloat:
    case kTypeInt32:
    case kTypeBool:
    case kTypeString: size = 4; break;
    case kTypeVar: size = 16; break;
    case kTypeImmediate: {
      sp -= 16;
      StoreValue(sp, MakeUndefined());
      size = 16;
      break;
    }
    default: return sp;
  }
  return ReturnFromCall(ctx, sp, size);
}

VM_HANDLER(DoExit) {
  (void)word;
  (void)operand;
  if (ctx->depth > 0) return VM_PopFrame(sp, ctx);
  ctx->endedAt = ctx->lastPc;
  ctx->pc = ctx->end;
  return sp;
}

// ---------------------------------------------------------------------------
// The dispatch loop

const VMHandler VM_HandlerTable[32] = {
    DoPush,        DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushImmediate, DoPop,  DoDup,     DoConv,
    DoMul,         DoDiv,       DoRem,        DoMod,         DoAdd,           DoSub,  DoAnd,     DoOr,
    DoXor,         DoNeg,       DoNot,        DoShl,         DoShr,           DoSet,  DoBranch,  DoBranchTrue,
    DoBranchFalse, DoCall,      DoPushEnv,    DoPopEnv,      DoRet,           DoExit, DoPopNull, DoPopNull,
};

namespace {

// The line at the instruction's own position, as the step's origin is taken
// where the stop holds the run: read just past a one-word instruction that
// ends its line, it would differ from the origin and stop every step there.
int32_t CurrentLine(VMContext* ctx) {
  const uint8_t* entry = DebugInfo_FindLineEntry(ctx->lineTable, ctx->pc);
  return Code_FindLineDirective(entry, ctx->source, nullptr);
}

// The debugger's look at each instruction: keeps the link alive and decides
// whether a step or a stop ends here.
bool DebuggerWantsStop(VMContext* ctx) {
  if (++g_VMProcess.debugInstructionCounter > 20000) {
    g_VMProcess.debugInstructionCounter = 0;
    if (g_VMProcess.services.debuggerTick) g_VMProcess.services.debuggerTick();
  }
  // The stop request is the interpreter's own; a step is what the debugger
  // recorded when it let the game go on.
  StepRequest& request = Step();
  DebugStepRequest& step = Debug_StepState();
  bool stop = request.stop;
  if (step.kind >= 0 && ctx->source) {
    // Code is told apart by its source text's identity, not its contents:
    // two pieces of code may well read the same.
    const int32_t line = CurrentLine(ctx);
    const bool otherSource = ctx->source != step.source;
    if (otherSource || line != step.line) {
      switch (step.kind) {
        case 0: stop = true; break;
        case 2: stop = stop || (ctx->depth <= step.depth && otherSource); break;
        default: stop = stop || ctx->depth <= step.depth; break;
      }
    }
  }
  if (stop) {
    request.stop = false;
    step.kind = -1;
  }
  return stop;
}

// The stack top after an instruction, and whether the run stops there (an
// error, a failed growth of the stack, or a throw for an outer run).
struct StepResult {
  uint8_t* sp;
  bool stop;
};

// After a handler: a throw it raised for this run moves to the try block's
// handler (what the try block pushed is released, the thrown value is the
// stack top); a throw for an outer run stops this one.
StepResult TakeThrow(uint8_t* sp, VMContext* ctx) {
  if (g_VMGame.exception.handlerContext != ctx) return {sp, true};
  uint8_t* handlerTop = ctx->AtDistance(g_VMGame.exception.stackDistance);
  if (g_VMGame.exception.throwTop >= 0) {
    VM_ReleaseFrameItems(ctx, g_VMGame.exception.tryBaseItems, g_VMGame.exception.throwPc,
                         g_VMGame.exception.throwInProgress, ctx->AtDistance(g_VMGame.exception.throwTop), handlerTop);
  }
  sp = handlerTop - 16;
  StoreValue(sp, g_VMGame.exception.value);
  g_VMGame.exception.value = MakeUndefined();
  g_VMGame.exception.pending = false;
  return {sp, false};
}

// A run stopped before the instruction at pc, its step budget spent: no
// instruction was under way, so every frame of the run holds just what the
// verifier's stack map gives for where it stands (the running frame at pc,
// each caller after its call). All of it is released, innermost frame first,
// as a throw no handler takes would release it.
// Leaves every frame above the run's outermost, releasing what each caller
// holds beneath the call it made (its items after the call, by the map).
void ReleaseCallers(VMContext* ctx) {
  while (ctx->depth > 0 && ctx->frame) {
    const int32_t callerPc = Load<VMFrame>(ctx->frame).pc;
    uint8_t* const top = g_Call.vmArgBase ? g_Call.vmArgBase + 16 * g_Call.vmArgCount : nullptr;
    VM_PopFrame(nullptr, ctx);
    if (top && ctx->frame) VM_ReleaseFrameItems(ctx, 0, callerPc, false, top, ctx->frame);
  }
}

void ReleaseStoppedRun(VMContext* ctx, int32_t pc, uint8_t* sp) {
  if (!ctx->frame) return;
  VM_ReleaseStackAt(ctx, pc, 0, sp, ctx->frame);
  ReleaseCallers(ctx);
}

// An instruction the quick paths do not take, run through its handler once
// the stack has its margin. The program counter is past the instruction
// already.
template <bool kDebug>
__attribute__((noinline)) StepResult RunGeneral(uint32_t word, const uint8_t* operand, uint8_t* sp, VMContext* ctx) {
  if (sp - ctx->stackBlock < kVMStackMargin) {
    uint8_t* grown = VM_GrowStack(sp, ctx);
    if (!grown) return {sp, true};
    sp = grown;
  }
  ctx->instructionTop = ctx->DistanceOf(sp);
  uint8_t* next = VM_HandlerTable[HandlerOf(word)](word, sp, operand, ctx);
  if (next) sp = next;
  if constexpr (kDebug) g_VMProcess.call.context = ctx;
  if (g_VMGame.exception.pending) return TakeThrow(sp, ctx);
  return {sp, false};
}

// Whether the decoded loop may run: no step budget in force (the general
// loop then counts every instruction as it runs) and no breakpoint standing
// in the code (the decoded form holds the words beneath them). Either
// changes only while an instruction calls out of the interpreter, after
// which the decoded loop looks again.
bool DecodedLoopAllowed() { return g_VMProcess.stepsLeft == kVMNoStepLimit && !g_VMProcess.breakpointsArmed; }

// The bytes of a .d or .v operand of the arithmetic and comparison forms.
constexpr int32_t RealOperandSize(uint8_t type) { return type == kTypeVar ? 16 : 8; }

// ---- the variables the decoded loop reaches inline ----

// Values whose copy is their bytes (nothing shared, nothing to report).
inline bool CopiedAsBytes(const RValue& v) { return v.Kind() == KIND_REAL || v.Kind() == KIND_BOOL; }
// Values a write may overwrite without releasing anything.
inline bool OwnsNothing(const RValue& v) {
  const uint32_t kind = v.Kind();
  return kind != KIND_STRING && kind != KIND_ARRAY && kind != KIND_PTR;
}

// What the variables of a decoded run are reached through: self when its
// variables are the room's instance's own (reached without the directory),
// self again when it is an instance (what the built-in variables' routines
// are given), and the locals.
struct DecodedScope {
  CInstance* self;
  CInstance* instance;
  VXObjectBase* locals;
};

DecodedScope ScopeOf(const VMContext* ctx, bool direct) {
  CInstance* self = direct ? ctx->self : nullptr;
  return {self, self && self->kind == kObjectKindInstance ? self : nullptr, ctx->locals};
}

// The number routines of the resolved built-in variable of the instance;
// null when the variable is not registered or there is no instance to read.
inline const BuiltinVarNumber* NumberRoutines(const DecodedVariable& v, const DecodedScope& scope) {
  if (!scope.instance || v.index >= g_BuiltinVariables.count) return nullptr;
  return &g_BuiltinVariables.entries[v.index].number;
}

// The slot of the locals a resolved variable names, when it is one of the
// locals' slots (not a named variable).
inline RValue* LocalSlot(int32_t index, const DecodedScope& scope) {
  VXObjectBase* locals = scope.locals;
  return locals && locals->slots && index < locals->slotCount ? &locals->slots[index] : nullptr;
}

// The number a push.v of the resolved variable pushes, when it pushes a
// real or a bool as its bytes (PushPlainVariable does that for a real or a
// bool in a slot, and for a built-in variable that reads as a real); false,
// having done nothing, otherwise.
inline bool ReadNumber(const DecodedVariable& v, const DecodedScope& scope, double* out) {
  const RValue* slot;
  switch (v.form) {
    case DecodedForm::kPushSelfBuiltin: {
      const BuiltinVarNumber* number = NumberRoutines(v, scope);
      if (!number) return false;
      if (number->field) {
        *out = scope.instance->*number->field;
        return true;
      }
      if (!number->real) return false;
      *out = number->real(scope.instance);
      return true;
    }
    case DecodedForm::kPushSelfSlot: slot = scope.self ? scope.self->HeldSlot(v.index) : nullptr; break;
    default: slot = LocalSlot(v.index, scope); break;
  }
  return slot && QuickReal(kTypeVar, reinterpret_cast<const uint8_t*>(slot), out);
}

// The value a push.v of the resolved variable pushes, when it pushes its
// bytes as they are (PushPlainVariable does that for a real or a bool in a
// slot, and for a built-in variable that reads as a real); false, having
// done nothing, when the routines must read it.
inline bool ReadInline(const DecodedVariable& v, const DecodedScope& scope, RValue* out) {
  const RValue* slot;
  switch (v.form) {
    case DecodedForm::kPushSelfBuiltin: {
      double number;
      if (!ReadNumber(v, scope, &number)) return false;
      *out = MakeReal(number);
      return true;
    }
    case DecodedForm::kPushSelfSlot: slot = scope.self ? scope.self->HeldSlot(v.index) : nullptr; break;
    default: slot = LocalSlot(v.index, scope); break;
  }
  if (!slot || !CopiedAsBytes(*slot)) return false;
  std::memcpy(out, slot, sizeof(RValue));
  return true;
}

// A pop.v.v of a real or bool value into the resolved variable, where it
// needs none of the routines (a slot that holds nothing to release, a
// built-in variable that stores the number), as PopPlainVariable does then;
// false, having done nothing, otherwise.
inline bool WriteInline(const DecodedVariable& v, const DecodedScope& scope, const RValue& value) {
  if (!CopiedAsBytes(value)) return false;
  RValue* slot;
  switch (v.form) {
    case DecodedForm::kPopSelfBuiltin: {
      const BuiltinVarNumber* number = NumberRoutines(v, scope);
      if (!number || !number->setReal) return false;
      g_ArrayError.failed = 0;
      number->setReal(scope.instance, value.real);
      return true;
    }
    case DecodedForm::kPopSelfSlot: slot = scope.self ? scope.self->HeldSlot(v.index) : nullptr; break;
    default: slot = LocalSlot(v.index, scope); break;
  }
  if (!slot || !OwnsNothing(*slot)) return false;
  g_ArrayError.failed = 0;
  *slot = value;
  return true;
}

double Arithmetic(int32_t handler, double a, double b) {
  switch (handler) {
    case kOpAdd: return a + b;
    case kOpSub: return a - b;
    case kOpMul: return a * b;
    default: return a / b;
  }
}

// Runs the current code from ctx->pc in its decoded form for as long as its
// instructions are ones the decoded form runs and pass their tests at run
// time. It stops at the first that does not (ctx->pc is then at that one,
// which the general loop runs next), at the end of the code, or after a
// variable's routines raised a throw or put a budget or breakpoints in
// place. Each instruction is checked as the general loop checks it: the
// decoded form holds only instructions that lie whole inside the code and
// branches onto its words (or its end), so the program counter stays on a
// word; a push keeps the margin below the stack top; what an instruction
// takes off the stack is there, of the kinds it reads, as the verifier
// proved. The program counter stays in a register but while a variable's
// routines run: they see it in the context as the general loop leaves it.
__attribute__((noinline)) uint8_t* RunDecoded(VMContext* ctx, uint8_t* sp, const DecodedCode* code) {
  const DecodedOp* const ops = code->ops.data();
  const uint8_t* floor = ctx->stackBlock + kVMStackMargin;
  if (!OnWord(ctx->pc, ctx->end + 4) || sp < floor) return sp;
  // The entry of the instruction to run and of the one that ran last (whose
  // offsets the context holds while the loop runs elsewhere).
  const DecodedOp* op = ops + (ctx->pc >> 2);
  const DecodedOp* last = nullptr;
  const auto offset = [ops](const DecodedOp* entry) { return static_cast<int32_t>(entry - ops) * 4; };
  // The world's directory stays where it is for the life of the process.
  static InstanceDirectory* const worldDirectory = World_InstanceDirectory();
  const bool direct = Instances_Directory() == worldDirectory;
  DecodedScope scope = ScopeOf(ctx, direct);
  // An entry that ends with `break` is followed by the next one in the code;
  // the fused runs and the branches set the entry to run next themselves.
  for (;;) {
    DecodedForm form = op->form;
  dispatch:
    switch (form) {
      case DecodedForm::kPush4:
        // A push that would eat into the margin takes the general path,
        // which grows the stack after it.
        if (sp - 4 < floor) goto leave;
        sp -= 4;
        std::memcpy(sp, &op->b, 4);
        break;
      case DecodedForm::kCompareConstantAndBranch: {
        // As the push, the set and the branch would run one after the
        // other; when the value is not a real, or the branch is due to pump
        // the messages, the push runs alone.
        const DecodedOp& set = op[3];
        const DecodedOp& branch = op[4];
        double a;
        if (sp - 8 >= floor && QuickReal(kTypeVar, sp, &a) && CountBranchQuietly()) {
          double constant;
          std::memcpy(&constant, &op->b, 8);
          const bool result = DecideReal(static_cast<uint32_t>(set.a), a - constant);
          sp += 16;
          last = &branch;
          op = result == (branch.form == DecodedForm::kBranchTrue) ? ops + (branch.a >> 2) : op + 5;
          continue;
        }
      }
        [[fallthrough]];
      case DecodedForm::kPush8:
        if (sp - 8 < floor) goto leave;
        sp -= 8;
        std::memcpy(sp, &op->b, 8);
        break;
      case DecodedForm::kPushSelfSlot:
      case DecodedForm::kPushSelfBuiltin:
      case DecodedForm::kPushLocalSlot: {
        RValue v;
        if (!ReadInline(DecodedVariable{form, op->a}, scope, &v)) goto routine;
        if (sp - 16 < floor) goto leave;
        g_Call.variableNotFound = 0;
        sp -= 16;
        StoreValue(sp, v);
        break;
      }
      case DecodedForm::kPopSelfSlot:
      case DecodedForm::kPopSelfBuiltin:
      case DecodedForm::kPopLocalSlot:
        if (!WriteInline(DecodedVariable{form, op->a}, scope, LoadValue(sp))) goto routine;
        sp += 16;
        break;
      case DecodedForm::kPushVariable:
      case DecodedForm::kPopVariable:
      routine : {
        // Through the variable routines, which may call out of the
        // interpreter: the context holds the program counter and the stack
        // top before the instruction meanwhile.
        const int32_t pc = offset(op);
        ctx->lastPc = pc;
        ctx->pc = offset(op + (op->length >> 2));
        ctx->instructionTop = ctx->DistanceOf(sp);
        const uint32_t ref = static_cast<uint32_t>(op->b);
        const int32_t selector = SignedImmediate(Load<uint32_t>(ctx->code + pc));
        const bool push = form == DecodedForm::kPushVariable || form == DecodedForm::kPushSelfSlot ||
                          form == DecodedForm::kPushSelfBuiltin || form == DecodedForm::kPushLocalSlot;
        if (push) {
          if (uint8_t* pushed = PushPlainVariable(selector, ref, sp, ctx)) sp = pushed;
        } else {
          sp = PopPlainVariable(selector, ref, sp, ctx);
        }
        // The routines may have grown the stack, or ended the run (the
        // program counter is at the end then).
        floor = ctx->stackBlock + kVMStackMargin;
        scope = ScopeOf(ctx, direct);
        if (g_VMGame.exception.pending || !DecodedLoopAllowed() || !OnWord(ctx->pc, ctx->end + 4)) [[unlikely]] {
          ctx->lastPc = pc;
          return sp;
        }
        last = op;
        op = ops + (ctx->pc >> 2);
        continue;
      }
      case DecodedForm::kBranch:
        if (!CountBranchQuietly()) goto leave;
        last = op;
        op = ops + (op->a >> 2);
        continue;
      case DecodedForm::kBranchTrue:
      case DecodedForm::kBranchFalse: {
        if (!CountBranchQuietly()) goto leave;
        const bool taken = (Load<int32_t>(sp) != 0) == (form == DecodedForm::kBranchTrue);
        sp += 4;
        last = op;
        op = taken ? ops + (op->a >> 2) : op + (op->length >> 2);
        continue;
      }
      case DecodedForm::kArithmetic: {
        // Two reals; the result is a .v item when either operand is one,
        // else a .d item.
        const int32_t rightSize = RealOperandSize(op->first);
        double a, b;
        if (!QuickReal(op->first, sp, &b) || !QuickReal(op->second, sp + rightSize, &a)) goto leave;
        const double r = Arithmetic(op->a, a, b);
        sp += rightSize + RealOperandSize(op->second);
        if (op->first == kTypeVar || op->second == kTypeVar) {
          sp -= 16;
          StoreValue(sp, MakeReal(r));
        } else {
          sp -= 8;
          Store(sp, r);
        }
        break;
      }
      case DecodedForm::kCompare: {
        const int32_t rightSize = RealOperandSize(op->first);
        double a, b;
        if (!QuickReal(op->first, sp, &b) || !QuickReal(op->second, sp + rightSize, &a)) goto leave;
        sp += rightSize + RealOperandSize(op->second) - 4;
        Store<int32_t>(sp, DecideReal(static_cast<uint32_t>(op->a), a - b) ? 1 : 0);
        break;
      }
      case DecodedForm::kDoubleToValue: {
        const double d = Load<double>(sp);
        sp -= 8;
        StoreValue(sp, MakeReal(d));
        break;
      }
      case DecodedForm::kIntToValue: {
        const double d = Load<int32_t>(sp);
        sp -= 12;
        StoreValue(sp, MakeReal(d));
        break;
      }
      case DecodedForm::kToBool: {
        // A real or bool value is true above one half; other kinds take the
        // handler.
        double d;
        if (!QuickReal(kTypeVar, sp, &d)) goto leave;
        sp += 12;
        Store<int32_t>(sp, d > 0.5 ? 1 : 0);
        break;
      }
      case DecodedForm::kDiscard:
        // A value that may own what it holds (or be a fault) takes the
        // handler; a real or bool one is left undefined as the handler
        // leaves it.
        if (op->first == kTypeVar) {
          double unused;
          if (!QuickReal(kTypeVar, sp, &unused)) goto leave;
          StoreValue(sp, MakeUndefined());
        }
        sp += op->a;
        break;
      case DecodedForm::kNegate: {
        // A real or a bool changes sign and keeps its kind; any other kind
        // takes the handler.
        double d;
        if (!QuickReal(kTypeVar, sp, &d)) goto leave;
        Store(sp, -d);
        break;
      }
      case DecodedForm::kVariableCompareAndBranch: {
        // A compared with K decides the branch, as A's push and the
        // compare-and-branch would.
        const FusedRun& f = *op->run;
        double a;
        if (sp - 24 < floor || !ReadNumber(f.left, scope, &a) || !CountBranchQuietly()) {
          form = op->single;
          goto dispatch;
        }
        g_Call.variableNotFound = 0;
        last = f.ranLast;
        op = DecideReal(static_cast<uint32_t>(f.operation), a - f.constant) == f.branchOnTrue ? f.taken : f.after;
        continue;
      }
      case DecodedForm::kAssignArithmetic: {
        // C = A op B (or K), as the two pushes, the arithmetic and the pop
        // would make it.
        const FusedRun& f = *op->run;
        double a, b = f.constant;
        if (sp - 32 < floor || !ReadNumber(f.left, scope, &a) ||
            (f.right.form != DecodedForm::kGeneral && !ReadNumber(f.right, scope, &b)) ||
            !WriteInline(f.target, scope, MakeReal(Arithmetic(f.operation, a, b)))) {
          form = op->single;
          goto dispatch;
        }
        g_Call.variableNotFound = 0;
        last = f.ranLast;
        op = f.after;
        continue;
      }
      case DecodedForm::kAssignNegation: {
        // C = -A, as A's push, the negation and the pop would make it.
        const FusedRun& f = *op->run;
        RValue v;
        double a;
        if (sp - 16 < floor || !ReadInline(f.left, scope, &v) ||
            !QuickReal(kTypeVar, reinterpret_cast<const uint8_t*>(&v), &a)) {
          form = op->single;
          goto dispatch;
        }
        v.real = -a;
        if (!WriteInline(f.target, scope, v)) {
          form = op->single;
          goto dispatch;
        }
        g_Call.variableNotFound = 0;
        last = f.ranLast;
        op = f.after;
        continue;
      }
      case DecodedForm::kEnd:
      case DecodedForm::kGeneral: goto leave;
      default: __builtin_unreachable();
    }
    last = op;
    op += op->length >> 2;
  }
leave:
  ctx->pc = offset(op);
  if (last) ctx->lastPc = offset(last);
  return sp;
}

// Runs instructions of the current code until its end, an error, or a throw
// this run does not handle (the run's frames are then left by RunLoop).
//
// Every instruction is checked before it runs: the step budget, that the
// program counter is on a word of the code and the instruction (with its
// operand) lies inside it, and that the stack has its margin below the top;
// what the instruction takes off the stack is there, of the kinds it reads,
// as the verifier proved. The commonest instructions in their plain forms
// then run as quick paths (vm_quick.h), the others (and those the quick paths refuse)
// through RunGeneral. The program counter, the code and its end are read
// from the context for each instruction: a handler may move all three
// (calls, returns, branches, errors).
//
// Where the code has its decoded form (vm_decoded.h) and neither a step
// budget nor breakpoints are in force, runs of the instructions it takes
// run there first (RunDecoded), with the same checks and results.
//
// The debugging loop takes no quick path: its debugger may run script code
// between instructions, so every instruction keeps the general path's
// bookkeeping there.
template <bool kDebug>
__attribute__((always_inline)) inline uint8_t* RunInstructions(VMContext* ctx, uint8_t* sp) {
  // A throw pending for an outer run: nothing of this one runs. Afterwards a
  // throw is only ever raised while an instruction runs, and dealt with
  // right after it.
  if (g_VMGame.exception.pending && g_VMGame.exception.handlerContext != ctx) return sp;
  for (;;) {
    if constexpr (!kDebug) {
      if (ctx->decoded && DecodedLoopAllowed()) {
        sp = RunDecoded(ctx, sp, ctx->decoded);
        if (g_VMGame.exception.pending) [[unlikely]] {
          const StepResult step = TakeThrow(sp, ctx);
          sp = step.sp;
          if (step.stop) return sp;
          continue;
        }
      }
    }
    int32_t pc = ctx->pc;
    if (pc >= ctx->end) return sp;
    ctx->lastPc = pc;
    // Without a budget (the usual case) g_VMProcess.stepsLeft holds kVMNoStepLimit, which
    // is above 0: one comparison decides both tests.
    if (g_VMProcess.stepsLeft != kVMNoStepLimit) [[unlikely]] {
      if (g_VMProcess.stepsLeft <= 0) {
        VM_Error(ctx, "%s: the execution budget is spent at %d", ctx->name, pc);
        LeaveStack(ctx);
        ReleaseStoppedRun(ctx, pc, sp);
        return sp;
      }
      --g_VMProcess.stepsLeft;
    }
    if (!OnWord(pc, ctx->end)) [[unlikely]] {
      VM_Error(ctx, "%s: the program counter %d is not on an instruction", ctx->name, pc);
      LeaveStack(ctx);
      return sp;
    }
    uint32_t word = Load<uint32_t>(ctx->code + pc);
    if constexpr (kDebug) {
      if (DebuggerWantsStop(ctx)) word = kStepStopWord;
      g_VMProcess.call.context = ctx;
      pc = ctx->pc;  // what the debugger did is seen from here on
    }
    const Decoded& decoded = Decode(word);
    const uint8_t* operand = ctx->code + pc + 4;
    if (decoded.length > static_cast<int64_t>(ctx->end) - pc) [[unlikely]] {
      VM_Error(ctx, "%s: the instruction at %d runs past the end of the code", ctx->name, pc);
      LeaveStack(ctx);
      return sp;
    }
    ctx->pc = pc + decoded.length;
    if (!kDebug && decoded.form != QuickForm::kNone && sp - ctx->stackBlock >= kVMStackMargin) {
      const QuickStep quick = RunQuick(decoded, word, operand, sp, ctx);
      if (quick == QuickStep::kDone) continue;
      if (quick == QuickStep::kCalledOut) {
        if (!g_VMGame.exception.pending) [[likely]]
          continue;
        const StepResult step = TakeThrow(sp, ctx);
        sp = step.sp;
        if (step.stop) return sp;
        continue;
      }
    }
    const StepResult step = RunGeneral<kDebug>(word, operand, sp, ctx);
    sp = step.sp;
    if (step.stop) return sp;
  }
}

// A run stopped by a runtime error inside the instruction at abortPc: that
// instruction's operands are its own (taken, or left where they were), the
// items beneath them, and each caller's beneath its call, are released
// innermost frame first, as a throw no handler takes would release them.
void ReleaseAbortedRun(VMContext* ctx) {
  if (ctx->abortTop >= 0 && ctx->frame) {
    VM_ReleaseFrameItems(ctx, 0, ctx->abortPc, true, ctx->AtDistance(ctx->abortTop), ctx->frame);
    ReleaseCallers(ctx);
  }
  ctx->abortTop = -1;
}

template <bool kDebug>
__attribute__((always_inline)) inline uint8_t* RunLoop(VMContext* ctx, uint8_t* sp) {
  for (;;) {
    sp = RunInstructions<kDebug>(ctx, sp);
    if (ctx->aborted || g_VMGame.exception.pending) {
      // A throw for an outer run released this run's items as it left its
      // frames; after an error they are released here.
      if (ctx->aborted && !g_VMGame.exception.pending) ReleaseAbortedRun(ctx);
      // Unwind every call of this run: their arguments and locals are released.
      while (ctx->depth > 0 && ctx->frame) sp = VM_PopFrame(sp, ctx);
      ctx->pc = ctx->end;
      break;
    }
    if (ctx->depth > 0) {
      sp = VM_PopFrame(sp, ctx);
      continue;
    }
    break;
  }
  return sp;
}

inline void FinishRun(VMContext* ctx, uint8_t* sp, RValue* result, int32_t savedArgCount) {
  g_Call.vmArgCount = savedArgCount;
  // A run stopped by an error, or left by a throw, has no result; one that
  // ends with any other item than a value on top has none either. What a
  // run that ended left on its stack (the verifier's map says what: the
  // stack of the ret or exit that ended it, or of the end of the code) is
  // released, but for the result handed on. A stopped run's stack is not
  // known for sure, and is left.
  if (!ctx->aborted && !g_VMGame.exception.pending && ctx->frame) {
    const VMStackMap* map = ctx->codeBuffer ? ctx->codeBuffer->stackMap.get() : nullptr;
    const int32_t at = ctx->endedAt >= 0 ? ctx->endedAt : ctx->end;
    // The end of the code's stack, as its decoded form read it from the map.
    const bool atEnd = ctx->endedAt < 0 && ctx->decoded;
    uint32_t handedOn = 0;
    if (result && map && (atEnd ? ctx->decoded->endTopIsValue : map->TopIs(at, StackItem::kValue)) &&
        ctx->frame - sp >= 16) {
      RValue_Free(result);
      *result = LoadValue(sp);
      handedOn = 1;
    }
    if (map && (atEnd ? ctx->decoded->endDepth : map->Depth(at)) > handedOn)
      VM_ReleaseStackAt(ctx, at, handedOn, sp, ctx->frame);
  }
  ReleaseItems(ctx->StackEnd() - 16 - 16 * ctx->runArgCount, ctx->runArgCount);
  ReleaseStackBlock(ctx->stackBlock, ctx->stackSize);
  ctx->stackBlock = nullptr;
}

// The record beneath a run's outermost code: no code to return to, no
// arguments or frame before it. A constant copied into place: a record built
// on the native stack first is cleared whole there, and the copy then waits
// for that clearing.
constexpr VMFrame kBottomFrame{.pc = 0,
                               .argCount = 0,
                               .previousFrame = -1,
                               .argBase = -1,
                               .self = nullptr,
                               .other = nullptr,
                               .argumentsObject = nullptr,
                               .codeBuffer = nullptr,
                               .lineTable = nullptr,
                               .source = nullptr,
                               .name = nullptr,
                               .tryList = nullptr,
                               .localsKeep = 0,
                               .codeIndex = 0,
                               .locals = nullptr};

__attribute__((always_inline)) inline void VM_Run(VMContext* ctx, uint8_t* sp, RValue* result) {
  g_VMProcess.call.context = ctx;
  const int32_t savedArgCount = g_Call.vmArgCount;
  sp = RunLoop<false>(ctx, sp);
  FinishRun(ctx, sp, result, savedArgCount);
  if (ctx->localsKeep == 0 && ctx->locals) {
    VXObjectBase::Free(ctx->locals);
    ctx->locals = nullptr;
  }
}

void VM_RunDebug(VMContext* ctx, uint8_t* sp, RValue* result, bool freeSuppliedLocals) {
  g_VMProcess.call.context = ctx;
  const int32_t savedArgCount = g_Call.vmArgCount;
  sp = RunLoop<true>(ctx, sp);
  FinishRun(ctx, sp, result, savedArgCount);
  // The run's own locals go, and supplied ones when asked.
  const bool freeLocals = ctx->localsKeep == 0 || (freeSuppliedLocals && ctx->localsKeep > 0);
  if (freeLocals && ctx->locals) {
    VXObjectBase::Free(ctx->locals);
    ctx->locals = nullptr;
  }
}

}  // namespace

uint8_t* VM_Stop(uint8_t* sp, VMContext* ctx) {
  // The time the game is held here is no code's: the debugger resumes the
  // profiler when it lets the game go on.
  g_Profiler.SetSuspended(true);
  // Back to the start of the stopping instruction (a break word written over
  // an instruction is one word, but a break in the code may carry an operand).
  ctx->pc = ctx->lastPc;
  VM_DisarmBreakpoints();
  if (g_VMProcess.services.debuggerAttached && g_VMProcess.services.debuggerAttached() &&
      g_VMProcess.services.debuggerWaitWhilePaused) {
    g_VMProcess.services.debuggerWaitWhilePaused();
  }
  const uint32_t word = Load<uint32_t>(ctx->code + ctx->pc);
  uint8_t* result = sp;
  if (OpcodeByte(word) == 0xFF && Immediate(word) == 0) {
    // A break word in the code itself: nothing stands under it.
    ctx->pc += static_cast<int32_t>(InstructionLength(word));
  } else {
    const uint8_t* operand = ctx->code + ctx->pc + 4;
    ctx->pc += static_cast<int32_t>(InstructionLength(word));
    if (ctx->pc > ctx->end) {
      VM_Error(ctx, "%s: the instruction under a breakpoint at %d cannot run", ctx->name, ctx->pc);
      LeaveStack(ctx);
    } else {
      g_VMProcess.call.context = ctx;
      uint8_t* next = VM_HandlerTable[HandlerOf(word)](word, sp, operand, ctx);
      if (next) result = next;
      g_VMProcess.call.context = ctx;
    }
  }
  VM_ArmBreakpoints();
  return result;
}

namespace {

// VM::Exec, inline where an event's run (no locals given, no arguments, no
// flags, no result) is made of it.
__attribute__((always_inline)) inline void Execute(CCode* code, CInstance* self, CInstance* other, RValue* result,
                                                   VXObjectBase* locals, int32_t argc, RValue* args, uint32_t flags,
                                                   VXObjectBase* argumentsObject) {
  if (!code || !code->vmBuffer) return;
  const VMBuffer* const buffer = code->vmBuffer;
  const char* name = code->name ? code->name : "";
  if (g_CodeOptions.trace) g_Console.debug->Output("script = %s\n", name);
  if (g_CodeOptions.listing) VM_ListCode(name, buffer, g_Console.debug);
  if (g_VMProcess.runNesting >= kMaxRunNesting) {
    // The native stack is spent: this run is refused with a plain message
    // box titled with the code that was running, and that run stops there,
    // its frames left and its stack released as after an error; the runs it
    // was started from go on, and so does the program. The stopped run hands
    // on no result: what its stack holds then belongs to the instruction it
    // stopped in, not to the code's end.
    VMContext* running = g_VMProcess.call.context;
    const char* caption = running && running->name ? running->name : name;
    if (const auto box = g_VMProcess.services.messageBox) box(caption, "Stack overflow...");
    else g_Console.debug->Output("%s\n", "Stack overflow...");
    Abort(running);
    return;
  }
  if (argc < 0 || !args) argc = 0;
  const int32_t entry = code->entryOffset;
  if (entry < 0 || entry > buffer->Size() || (entry & 3)) {
    VM_Error(g_VMProcess.call.context, "%s: bad entry offset %d", name, entry);
    return;
  }
  if (!Verified(code, name, g_VMProcess.call.context)) return;

  VMContext ctx;
  const int64_t needed = static_cast<int64_t>(argc) * 16 + 16 + sizeof(VMFrame) + kVMStackMargin;
  int64_t size = kVMStackBlockSize;
  while (size < needed) size += kVMStackBlockSize;
  if (size > kMaxStackSize) {
    VM_Error(g_VMProcess.call.context, "%s: too many arguments (%d)", name, argc);
    return;
  }
  ctx.stackSize = static_cast<int32_t>(size);
  ctx.stackBlock = TakeStackBlock(ctx.stackSize);
  // The run holds its own copies of the arguments (released when it ends):
  // the script may assign to them (argument0 = ...), which releases what the
  // argument held, and the caller's values must outlive that.
  uint8_t* argsAt = ctx.StackEnd() - 16 - 16 * argc;
  for (int32_t i = 0; i < argc; ++i) {
    RValue copy = MakeUndefined();
    RValue_Copy(&copy, &args[i]);
    StoreValueFrom(argsAt + 16 * i, copy);
  }
  ctx.runArgCount = argc;

  ctx.outerArgCount = g_Call.vmArgCount;
  ctx.outerArgBase = g_Call.vmArgBase;
  g_Call.vmArgCount = argc;
  g_Call.vmArgBase = argsAt;

  uint8_t* frameAt = argsAt - sizeof(VMFrame);
  Store(frameAt, kBottomFrame);
  ctx.frame = frameAt;

  ctx.self = self;
  ctx.other = other;
  SwitchTo(&ctx, buffer);
  ctx.name = name;
  ctx.lineTable = code->vmDebugInfo;
  ctx.source = code->source;
  ctx.pc = entry;
  ctx.codeIndex = code->index;

  VMContext* outer = g_VMProcess.call.context;
  ctx.outer = outer;
  if (outer) outer->inner = &ctx;
  g_VMProcess.call.context = &ctx;
  ++g_VMProcess.runNesting;

  const bool debugging = DebuggerAttached();
  if (locals) {
    ctx.locals = locals;
    ctx.localsKeep = 1;
  } else {
    ctx.locals = NeedsLocals(&ctx, debugging) ? VM_NewObject(g_VMGame.defaultLocals) : nullptr;
    ctx.localsKeep = 0;
  }
  if (g_VMGame.objectModel.enabled && ctx.locals->slotCount > 0) {
    RValue_Free(&ctx.locals->slots[0]);
    ctx.locals->slots[0].obj = argumentsObject;
    ctx.locals->slots[0].flags = 5;
    ctx.locals->slots[0].kind = KIND_OBJECT;
  }
  VXObjectBase* const savedScope = g_VMGame.objectModel.scopeChainHead;
  if ((flags & 1) && Instances_Directory() && self) {
    // Self goes in front of the chain: its link word names the old head.
    VXObjectBase* selfObject = Instances_Directory()->AsObject(self);
    if (selfObject) {
      selfObject->objectModelWord = savedScope ? static_cast<uint32_t>(savedScope->tableIndex + 1) : 0;
      g_VMGame.objectModel.scopeChainHead = selfObject;
    }
  }

  if (debugging) {
    VM_RunDebug(&ctx, frameAt, result, false);
  } else {
    VM_Run(&ctx, frameAt, result);
  }

  --g_VMProcess.runNesting;
  if (outer) outer->inner = nullptr;
  g_VMProcess.call.context = outer;
  g_VMGame.objectModel.scopeChainHead = savedScope;
  g_Call.vmArgCount = ctx.outerArgCount;
  g_Call.vmArgBase = ctx.outerArgBase;
  if (ctx.localsKeep == 0 && ctx.locals) VXObjectBase::Free(ctx.locals);
}

}  // namespace

void VM::Exec(CCode* code, CInstance* self, CInstance* other, RValue* result, VXObjectBase* locals, int32_t argc,
              RValue* args, uint32_t flags, VXObjectBase* argumentsObject) {
  Execute(code, self, other, result, locals, argc, args, flags, argumentsObject);
}

void VM_RunEvent(CInstance* self, CInstance* other, CCode* code) {
  if (!code || !code->vmBuffer || code->vmBuffer->Size() <= 0) return;
  if (g_VMProcess.services.profilerPush) g_VMProcess.services.profilerPush(1, code->index);
  Execute(code, self, other, nullptr, nullptr, 0, nullptr, 0, nullptr);
  if (g_VMProcess.services.profilerPop) g_VMProcess.services.profilerPop();
}

void VM_ExecuteCode(CInstance* self, CInstance* other, CCode* code, RValue* result) {
  if (!code || !code->vmBuffer || code->vmBuffer->Size() <= 0) return;
  if (g_VMProcess.services.profilerPush) g_VMProcess.services.profilerPush(1, code->index);
  VM::Exec(code, self, other, result, nullptr, 0, nullptr, 0, nullptr);
  if (g_VMProcess.services.profilerPop) g_VMProcess.services.profilerPop();
}

// ---------------------------------------------------------------------------
// Breakpoints

void VM_ClearBreakpoints() {
  for (VMBreakpoint& b : g_VMProcess.breakpoints) b = {0, nullptr};
}

void VM_AddBreakpoint(uint8_t* location) {
  if (!location) return;
  for (const VMBreakpoint& b : g_VMProcess.breakpoints) {
    if (b.location == location) return;
  }
  for (int i = 0; i < kVMBreakpointSlots - 1; ++i) {
    if (!g_VMProcess.breakpoints[i].location) {
      g_VMProcess.breakpoints[i] = {Load<uint32_t>(location), location};
      return;
    }
  }
}

void VM_RemoveBreakpoint(uint8_t* location) {
  for (VMBreakpoint& b : g_VMProcess.breakpoints) {
    if (b.location == location) b = {0, nullptr};
  }
}

void VM_ArmBreakpoints() {
  for (const VMBreakpoint& b : g_VMProcess.breakpoints) {
    if (b.location) Store<uint32_t>(b.location, kBreakpointWord);
  }
  g_VMProcess.breakpointsArmed = true;
}

void VM_DisarmBreakpoints() {
  // Last pair first: each write undoes one arming, newest first.
  for (int i = kVMBreakpointSlots - 1; i >= 0; --i) {
    const VMBreakpoint& b = g_VMProcess.breakpoints[i];
    if (b.location) Store<uint32_t>(b.location, b.word);
  }
  g_VMProcess.breakpointsArmed = false;
}

// ---------------------------------------------------------------------------
// Life cycle

void VM_Init() {
  VM_ClearBreakpoints();
  g_VMProcess.debugInstructionCounter = 0;
  g_VMProcess.stepsLeft = kVMNoStepLimit;
  Step() = StepRequest{};
}

void VM_RunScript(CInstance* self, CInstance* other, CCode* code, int argc, RValue* args, RValue* result) {
  if (g_VMProcess.services.profilerPush) g_VMProcess.services.profilerPush(1, code->index);
  VM::Exec(code, self, other, result, nullptr, argc, args, 0, nullptr);
  if (g_VMProcess.services.profilerPop) g_VMProcess.services.profilerPop();
}

void VM_Free() {
  VM_ClearBreakpoints();
  FreeSpareStacks();
  g_VMProcess.stepsLeft = kVMNoStepLimit;
}

VMGame g_VMGame;
VMProcess g_VMProcess;

VMProcess::VMProcess() : services(RunnerServices()), debugInterpreter(VM_DebuggerHooks()) {}

void VM_ResetGame() {
  VM_Free();
  std::destroy_at(&g_VMGame);
  std::construct_at(&g_VMGame);
}
