// The interpreter's state by lifetime, inside the library: what one game
// keeps (VMGame: the object model's switch and scope chain, the exception on
// its way, the script object realm and the Date and RegExp prototypes, the
// handle table, the code's debug strings and default local count; started
// afresh by VM_ResetGame in vm_engine.cpp once a run has ended) and what the
// process keeps (VMProcess: the services and error sink the program or a
// test installed, the call in progress and the run's counters, the
// breakpoints and the spare stack blocks that VM_Free empties at the end of
// a run, the debugger link's settings, the guards of nested script calls).
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "runner/core/value.h"
#include "runner/vm/debugger.h"
#include "runner/vm/js_internal.h"
#include "runner/vm/object_model.h"
#include "runner/vm/vm.h"
#include "runner/vm/vm_handles.h"

// A slot of the handle table (vm_handles.cpp).
struct VMHandleSlot {
  void* pointer = nullptr;
  VMHandleKind kind = VMHandleKind::String;
};

struct VMHandleTable {
  std::vector<VMHandleSlot> slots{VMHandleSlot{}};  // slot 0 is the null handle
  std::vector<uint32_t> freeSlots;
  int32_t live = 0;
};

// A breakpoint: the instruction word it replaced and where.
struct VMBreakpoint {
  uint32_t word;
  uint8_t* location;
};

// The step budget that means no limit (VM_SetStepLimit).
inline constexpr int64_t kVMNoStepLimit = INT64_MAX;
// Value stacks of finished runs kept for the runs that follow, at most.
inline constexpr int kVMSpareStackLimit = 8;

struct VMGame {
  VMGame() = default;
  VMGame(const VMGame&) = delete;
  VMGame& operator=(const VMGame&) = delete;

  ObjectModelState objectModel;
  VMExceptionState exception;
  js::Realm realm;
  VXObjectBase* dateProto = nullptr;
  VXObjectBase* regexpProto = nullptr;
  VMHandleTable handles;
  // The code's debug strings (the package's), for error texts.
  const char* const* debugStrings = nullptr;
  int32_t debugStringCount = 0;
  int32_t defaultLocals = 0;
};

struct VMProcess {
  VMProcess();
  VMProcess(const VMProcess&) = delete;
  VMProcess& operator=(const VMProcess&) = delete;

  // What the interpreter reaches of the runner (the runner's own unless a
  // test put others in place), and the error sink a test installed.
  VMServices services;
  VMErrorSink errorSink = nullptr;
  // The bytecode run in progress (vm_engine.cpp), the runs nested inside
  // each other, the instructions run with a debugger attached, what is left
  // of the step budget, and the branches taken (the message pump runs every
  // 4096th).
  VMCallState call;
  int32_t runNesting = 0;
  uint32_t debugInstructionCounter = 0;
  int64_t stepsLeft = kVMNoStepLimit;
  uint32_t branchCounter = 0;
  // The breakpoints set and whether their words are in the code now.
  VMBreakpoint breakpoints[kVMBreakpointSlots] = {};
  bool breakpointsArmed = false;
  // Value stacks of finished runs, kept for the runs that follow: every event
  // and script run starts with a block of the same size, and taking a kept
  // one spares an allocation and a release per run. Nested runs take one
  // each.
  uint8_t* spareStacks[kVMSpareStackLimit] = {};
  int spareStackCount = 0;
  // The debugger link (debugger.cpp): its settings, the interpreter it
  // drives (tests put a scripted one in its place), the thread that started
  // the link (the one that owns the graphics device) and the instance names
  // it sends.
  DebugLinkSettings debugSettings;
  DebugInterpreterHooks debugInterpreter;
  std::thread::id graphicsThread;
  std::vector<std::string> debugInstanceNames;
  // Native calls nested through script code (js_core.cpp).
  int nativeCallDepth = 0;
  // Array joins (js_library.cpp): the arrays whose joins are under way,
  // outermost first, the arrays the outermost one has joined so far, and
  // whether one passed a limit.
  std::vector<VXObjectBase*> joining;
  uint32_t joinedArrays = 0;
  bool joinFailed = false;
  // A throw on its way through finally blocks (js_vm.cpp), the value a
  // finally block passes on, and whether an unhandled throw's text is being
  // made.
  bool throwInFlight = false;
  RValue thrown = MakeUndefined();
  bool reportingUnhandled = false;
};

extern VMGame g_VMGame;
extern VMProcess g_VMProcess;
