/*
 * Fills the Api table by name through the given callback and stops at the first null address,
 * leaving the later entries null.
 */
#include "platform/gfx/gl_api.h"

namespace platform::gfx::gl {

bool Api::Load(GetProc getProc, const char** missing) {
// `#name` makes the looked-up string, so Enable is fetched as "glEnable".
#define VM_GL_LOAD(type, name)                        \
  name = reinterpret_cast<type>(getProc("gl" #name)); \
  if (!name) {                                        \
    if (missing) *missing = "gl" #name;               \
    return false;                                     \
  }
  VM_GL_FUNCTIONS(VM_GL_LOAD)
#undef VM_GL_LOAD
  return true;
}

}  // namespace platform::gfx::gl
