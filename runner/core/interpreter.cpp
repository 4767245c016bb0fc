#include "runner/core/interpreter.h"

#include "runner/core/hook_audit.h"

namespace {
InterpreterInterface g_interpreter;
}  // namespace

const InterpreterInterface& Interpreter() { return g_interpreter; }

RUNNER_HOOK_SETTER(Interpreter_Install)
void Interpreter_Install(const InterpreterInterface& table) {
  RUNNER_HOOK_INSTALLED(Interpreter_Install);
  g_interpreter = table;
}
