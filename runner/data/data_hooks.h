// The two services the data structures and buffers take from the rest of the
// runner that are wired up by the runner shell at start-up: the non-fatal
// runtime-error reporter and the script random generator. Until they are
// installed, errors go to the output console and shuffles use a private
// generator.
#pragma once

#include <cstdint>

// Non-fatal runtime error (the script continues). Fatal errors use VXError.
using DataErrorFn = void (*)(const char* text);
// A random integer in [0, |n|) from the script random generator.
using DataRandomFn = int32_t (*)(int32_t n);

void Data_SetErrorReporter(DataErrorFn fn);
void Data_SetRandomSource(DataRandomFn fn);

void Data_ReportError(const char* text);
int32_t Data_RandomInt(int32_t n);

// The shared message for a bad structure index.
inline constexpr const char* kDsNoSuchStructure = "Data structure with index does not exist.";
