// The Math group of built-ins: kind tests, array accessors, value selection
// (min, max, choose) and the registration of the whole group (numbers,
// strings and geometry included).
#pragma once

#include <cstdint>

#include "runner/core/binder.h"
#include "runner/core/function_table.h"
#include "runner/core/value.h"

// One registered name of the group.
using MathFunctionEntry = binder::BuiltinEntry;

// Adds the group's 108 names to the built-in function table, in order.
void InitMathFunctions();
// The group's names in registration order (for audits and tests).
const MathFunctionEntry* MathFunctions_List(int* count);

// Direct forms for compiled game code, over arrays of value pointers.
// min and max copy the argument with the smallest (largest) number, the first
// of equal ones; choose copies a random one. Each gives the real 0 for none.
void Math_MinValue(RValue* result, int count, RValue** args);
void Math_MaxValue(RValue* result, int count, RValue** args);
void Math_Choose(RValue* result, int count, RValue** args);
