// What the interpreter tells the rest of the runner about the code it is
// running: the remote debugger's view of it (breakpoints, steps, the running
// code and its call stack, watch code) and the call stack that runtime error
// texts carry.
//
// Code objects are named on the wire by an identity of this process, never by
// an address: the code objects with bytecode are laid out one after another
// in a numbering that starts at kVMCodeIdentityBase, so an identity plus a byte
// offset names one byte of one code object, and a location sent back that
// names no instruction of loaded code is ignored.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/core/code_link.h"
#include "runner/shell/error_report.h"
#include "runner/vm/debugger.h"

inline constexpr uint32_t kVMCodeIdentityBase = 0x10000;
// The instructions one watch may run (with what it calls); a watch that runs
// past them is stopped with a runtime error, and the game goes on.
inline constexpr int64_t kVMWatchStepBudget = 1000000;

// The interpreter's side of the remote-debugger link.
DebugInterpreterHooks VM_DebuggerHooks();

// The running bytecode's frames, innermost first; false when none runs.
bool VM_ErrorStack(std::vector<ErrorStackFrame>* frames);

// The identity of a code object's bytecode (0 for code outside the list of
// loaded code, such as watch code).
uint32_t VM_CodeIdentity(const VMBuffer* code);
// The byte an identity-plus-offset location names when it is the start of an
// instruction of loaded code; null otherwise.
uint8_t* VM_InstructionAt(uint64_t location);
