/*
 * Keeps the interpreter table by copy in the core's process state; a reinstall replaces every
 * entry, nulls included.
 */
#include "runner/core/interpreter.h"

#include "runner/core/core_lifetime.h"
#include "runner/core/hook_audit.h"


const InterpreterInterface& Interpreter() { return g_CoreProcess.interpreter; }

RUNNER_HOOK_SETTER(Interpreter_Install)
void Interpreter_Install(const InterpreterInterface& table) {
  RUNNER_HOOK_INSTALLED(Interpreter_Install);
  g_CoreProcess.interpreter = table;
}
