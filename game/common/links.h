// The names the game's code links to, generated from the lists beside this
// file (global_vars.def, shared_vars.def, builtin_vars.def, builtins.def) and
// from the slot table the build merges out of the instance variable lists
// (instance_vars.def here and in each folder; game_vars/instance_slots.def):
//
//   g::<name>   a global variable; its slot in the global object
//   v::<name>   an instance variable; its slot is kGlobalCount + v::<name>
//               (a name of shared_vars.def is both, with one slot)
//   bv::<name>  a built-in variable, read and written through its id
//   bi::<name>  a built-in function, called through its table index
//
// Globals and instance variables share one numbering (globals first), which is
// the slot numbering of the game's objects: slot = variable id - 100000 once
// bound. A name used both ways belongs in shared_vars.def; a name listed
// twice does not compile (or, across the lists, fails the link audit).
#pragma once

#include <cstdint>

#include "runner/core/code_link.h"

namespace game {

#define GAME_COUNT_(name) +1
inline constexpr int32_t kSharedVarCount = 0
#define VAR GAME_COUNT_
#include "game/common/shared_vars.def"
#undef VAR
    ;
#undef GAME_COUNT_

// Globals number from 0 with the shared names last; instance variables
// number from 0 with the shared names just below, so that a shared name's
// instance slot (kGlobalCount + v::name) is its global slot.
namespace g {
enum Global : int32_t {
#define VAR(name) name,
#include "game/common/global_vars.def"
#include "game/common/shared_vars.def"
#undef VAR
};
}  // namespace g

namespace v {
enum Instance : int32_t {
  kBeforeShared_ = -kSharedVarCount - 1,
#define VAR(name) name,
#include "game/common/shared_vars.def"
#include "game_vars/instance_slots.def"
#undef VAR
};
}  // namespace v

namespace bv {
enum BuiltinVar : int32_t {
#define VAR(name) name,
#include "game/common/builtin_vars.def"
#undef VAR
};
}  // namespace bv

namespace bi {
enum Builtin : int32_t {
#define BUILTIN(name) name,
#include "game/common/builtins.def"
#undef BUILTIN
};
}  // namespace bi

#define GAME_COUNT_(name) +1
inline constexpr int32_t kGlobalCount = 0
#define VAR GAME_COUNT_
#include "game/common/global_vars.def"
#include "game/common/shared_vars.def"
    ;
inline constexpr int32_t kInstanceVarCount = 0
#include "game_vars/instance_slots.def"
    ;
inline constexpr int32_t kBuiltinVarCount = 0
#include "game/common/builtin_vars.def"
    ;
#undef VAR
inline constexpr int32_t kBuiltinCount = 0
#define BUILTIN GAME_COUNT_
#include "game/common/builtins.def"
    ;
#undef BUILTIN
#undef GAME_COUNT_

// Slots of every game object: the globals' slots, then the instance variables'.
inline constexpr int32_t kSlotCount = kGlobalCount + kInstanceVarCount;

constexpr int32_t SlotOf(g::Global var) { return var; }
constexpr int32_t SlotOf(v::Instance var) { return kGlobalCount + var; }

// Bound ids and table indices (kLinkUnbound before binding).
int32_t BuiltinVarId(bv::BuiltinVar var);
int32_t BuiltinIndex(bi::Builtin fn);

// The link tables (null-terminated), in the order the binder numbers them.
VarLink** VarLinkTable();
FuncLink** FuncLinkTable();

}  // namespace game
