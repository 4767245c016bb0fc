// Argument readers of built-in routines.
//
// Each reader takes the argument block a routine was called with and a
// 0-based position, and returns the argument as a native value. An argument of
// a kind the reader does not accept raises a runtime error naming the running
// built-in (g_Call.function), the 1-based argument number and the kind code,
// and the reader returns its default.
#pragma once

#include <cstdint>

#include "runner/core/value.h"

// Number or pointer: reals truncated (NaN and values outside the 32-bit range
// give INT32_MIN), int32 as is, int64 by its low word, a pointer as is. Default -1.
intptr_t VXGetPtrOrInt(const RValue* args, int index);
// Real: above 0.5; bool: not 0; int32 and int64: above 0. Default false.
bool VXGetBool(const RValue* args, int index);
// Reals truncated toward zero (NaN and infinities 0, outside the range
// INT32_MIN); strings and objects converted to a number first. Default 0.
int32_t VXGetInt32(const RValue* args, int index);
// As VXGetInt32 through 64 bits, keeping the low 32 bits (-1 reads 0xFFFFFFFF).
uint32_t VXGetUint32(const RValue* args, int index);
int64_t VXGetInt64(const RValue* args, int index);
// Reals as they are (NaN and infinities 0); a converted string is returned
// unchanged, NaN included. Default 0.0.
double VXGetReal(const RValue* args, int index);
// Reals narrowed to single precision; strings are an error. Default 0.0f.
float VXGetFloat(const RValue* args, int index);
// The text of a string argument (owned by the argument; null for a string
// without record); an object gives null with no error. Default null.
const char* VXGetString(const RValue* args, int index);
