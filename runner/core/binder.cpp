/*
 * Unpacks each entry into Function_Add, passing the longest count before the shortest.
 */
#include "runner/core/binder.h"

void Builtin_Register(std::span<const binder::BuiltinEntry> list) {
  for (const binder::BuiltinEntry& b : list)
    Function_Add(b.name, b.routine, b.argCount, b.flag, b.mostArgs, b.leastArgs);
}
