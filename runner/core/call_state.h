// The script or built-in call being run and the interpreter's switches, one
// set for the process. A call saves the parts it changes and restores them
// when it returns.
#pragma once

#include <cstdint>

#include "runner/core/value.h"

struct RFunction;

inline constexpr int kArgumentRegisters = 16;

struct ScriptCallState {
  // argument0 .. argument15 and argument_count of the running script.
  RValue arguments[kArgumentRegisters];
  int32_t argumentCount = 0;
  // The arguments of the running bytecode script, where the interpreter keeps
  // them: vmArgCount values of 16 bytes from vmArgBase on its value stack
  // (4-byte aligned only, so copied in and out). Every run and call of the
  // interpreter saves and restores both. While bytecode runs (vmArgBase set)
  // argument, argument0-15 and argument_count use these in place of the
  // registers above, which the runner's own script calls fill.
  int32_t vmArgCount = 0;
  uint8_t* vmArgBase = nullptr;
  // Set by the action built-ins for the action being run; event code runs
  // with it cleared.
  bool argumentRelative = false;
  // The entry whose routine is running; its name is the "%s" of every
  // argument and conversion message. The bridge restores the caller's entry
  // when a call returns, so a built-in that runs script code (which calls
  // other built-ins) still reports its own name afterwards.
  RFunction* function = nullptr;
  // Set when a read by target found no instance.
  uint8_t variableNotFound = 0;
};
extern ScriptCallState g_Call;

struct CodeOptions {
  // -oldexec: no code runs.
  bool executionDisabled = false;
  // The game option that makes a read of an unset variable an error.
  bool unsetVariableIsError = false;
  // -trace: "script = %s" and "script call = %s" lines on the debug console.
  bool trace = false;
  // Lists every code object on the debug console before it runs.
  bool listing = false;
};
extern CodeOptions g_CodeOptions;
