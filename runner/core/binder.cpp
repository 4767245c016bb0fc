#include "runner/core/binder.h"

void Builtin_Register(std::span<const binder::BuiltinSpec> list) {
  for (const binder::BuiltinSpec& b : list) Function_Add(b.name, b.routine, b.argCount, b.flag);
}
