// Changes entries of an installed boundary table for a test: the installed
// table is copied, changed by `change` and installed again, so the entries the
// test leaves alone stay as they were.
#pragma once

#include "runner/core/core_host.h"
#include "runner/core/interpreter.h"

template <typename Change>
void EditCoreHost(Change change) {
  CoreHostInterface host = CoreHost();
  change(host);
  Core_InstallHost(host);
}

template <typename Change>
void EditInterpreter(Change change) {
  InterpreterInterface table = Interpreter();
  change(table);
  Interpreter_Install(table);
}
