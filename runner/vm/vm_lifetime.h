// The interpreter's state by lifetime, inside the library: what one game
// keeps (VMGameState: the object model's switch and scope chain, the
// exception on its way, the script object realm and the Date and RegExp
// prototypes, the handle table, the code's debug strings and default local
// count; started afresh by VM_ResetGame once a run has ended). What lives
// for the process stays in its module: the services and error sink the
// program or a test installed, the spare stack blocks, the debugger link's
// settings.
//
// Each module reaches its part under the names it always used (a reference
// into the struct at the top of its file).
#pragma once

#include <cstdint>
#include <vector>

#include "runner/vm/js_internal.h"
#include "runner/vm/object_model.h"
#include "runner/vm/vm_handles.h"

// A slot of the handle table (vm_handles.cpp).
struct VMHandleSlot {
  void* pointer = nullptr;
  VMHandleKind kind = VMHandleKind::String;
};

struct VMHandleTable {
  std::vector<VMHandleSlot> slots{VMHandleSlot{}};  // slot 0 is the null handle
  std::vector<uint32_t> freeSlots;
  int32_t live = 0;
};

struct VMGameState {
  VMGameState() = default;
  VMGameState(const VMGameState&) = delete;
  VMGameState& operator=(const VMGameState&) = delete;

  ObjectModelState objectModel;
  VMExceptionState exception;
  js::Realm realm;
  VXObjectBase* dateProto = nullptr;
  VXObjectBase* regexpProto = nullptr;
  VMHandleTable handles;
  // The code's debug strings (the package's), for error texts.
  const char* const* debugStrings = nullptr;
  int32_t debugStringCount = 0;
  int32_t defaultLocals = 0;
};

extern VMGameState g_VMGame;
inline VMGameState& VMGame() { return g_VMGame; }
