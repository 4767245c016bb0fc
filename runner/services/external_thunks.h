// Calls into a library function of a known shape. This platform has one C
// calling convention, so a function is called through a pointer of exactly
// its parameter and result types: every pattern of up to 4 real or text
// arguments, and 5 to 16 reals, each with a real or a text result.
#pragma once

#include <cstdint>

// argc 0 to 4; bit i of textMask set: argument i is texts[i], else reals[i].
double External_CallMixedReal(void* entry, int32_t argc, uint32_t textMask, const double* reals,
                              const char* const* texts);
const char* External_CallMixedText(void* entry, int32_t argc, uint32_t textMask, const double* reals,
                                   const char* const* texts);
// argc 5 to 16, every argument real.
double External_CallRealsReal(void* entry, int32_t argc, const double* reals);
const char* External_CallRealsText(void* entry, int32_t argc, const double* reals);

// Hands a library's "...RegisterCallbacks" function the runner routines it may
// use on the main thread: post an asynchronous event with a map, create a map
// from (key, real, text) triples, add a real, add a text.
void External_RegisterCallbacks(void* entry);
