// Shared libraries of compiled code loaded at run time (dlopen/dlsym).
#pragma once

#include <string>

namespace platform {

// Loads the library at `path` (a name without '/' is searched on the system's
// library path, never in the current folder) with every symbol bound now.
// Null on failure, with the loader's message in *error and the system error
// number (errno after the attempt, 0 when none was set) in *code when given.
void* OpenLibrary(const std::string& path, std::string* error, int* code = nullptr);
// The address of an exported name, null when the library does not export it.
void* FindSymbol(void* library, const char* name);
// Drops one reference to a library opened by OpenLibrary.
void CloseLibrary(void* library);

}  // namespace platform
