#include "platform/dynlib.h"

#include <dlfcn.h>

#include <cerrno>

namespace platform {

void* OpenLibrary(const std::string& path, std::string* error, int* code) {
  if (code) *code = 0;
  if (path.empty()) {
    if (error) *error = "empty library name";
    return nullptr;
  }
  errno = 0;
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library && code) *code = errno;
  if (!library && error) {
    const char* text = dlerror();
    *error = text ? text : "unknown error";
  }
  return library;
}

void* FindSymbol(void* library, const char* name) {
  if (!library || !name) return nullptr;
  return dlsym(library, name);
}

void CloseLibrary(void* library) {
  if (library) dlclose(library);
}

}  // namespace platform
