// Generates a game's link tables from X-macro lists, so every variable and
// built-in is declared once and the tables can never disagree with the code.
//
//   #define MY_GLOBALS(X)        X(match_state) X(round_timer)
//   #define MY_INSTANCE_VARS(X)  X(hp) X(team)
//   #define MY_BUILTIN_VARS(X)   X(x) X(y)
//   #define MY_BUILTINS(X)       X(show_debug_message) X(instance_create)
//   VX_DEFINE_LINK_TABLES(mygame, MY_GLOBALS, MY_INSTANCE_VARS, MY_BUILTIN_VARS, MY_BUILTINS)
//
// This defines, in namespace mygame:
//   enum Slot       { slot_match_state, slot_round_timer, slot_hp, slot_team };
//   enum BuiltinVar { bvar_x, bvar_y };
//   enum Builtin    { fn_show_debug_message, fn_instance_create };
//   kGlobalCount (globals come first, so global slots are 0..kGlobalCount-1),
//   kSlotCount, kBuiltinVarCount, kBuiltinCount,
//   varLinks / funcLinks (the records, game variables in slot order, every id
//   starting at kLinkUnbound), varLinkTable / funcLinkTable (null-terminated),
//   BuiltinVarId(v), BuiltinIndex(f) and FillLinks(descriptor).
//
// A name listed twice, or in both the global and the instance list, is a
// duplicate enumerator and does not compile; slot = id - 100000 holds because
// the binder numbers the names in the order of varLinks, and it checks that.
#pragma once

#include "runner/core/code_link.h"

#define VX_LINK_SLOT_ENUM_(name) slot_##name,
#define VX_LINK_BVAR_ENUM_(name) bvar_##name,
#define VX_LINK_FN_ENUM_(name) fn_##name,
#define VX_LINK_COUNT_(name) +1
#define VX_LINK_GAME_VAR_(name) ::VarLink{#name, kLinkUnbound, slot_##name},
#define VX_LINK_BUILTIN_VAR_(name) ::VarLink{#name, kLinkUnbound, kBuiltinVariableLink},
#define VX_LINK_FUNC_(name) ::FuncLink{#name, kLinkUnbound},
#define VX_LINK_GAME_VAR_PTR_(name) &varLinks[slot_##name],
#define VX_LINK_BUILTIN_VAR_PTR_(name) &varLinks[kSlotCount + int32_t{bvar_##name}],
#define VX_LINK_FUNC_PTR_(name) &funcLinks[fn_##name],

#define VX_DEFINE_LINK_TABLES(ns, GLOBALS, INSTANCE_VARS, BUILTIN_VARS, BUILTINS)                         \
  namespace ns {                                                                                          \
  enum Slot : int32_t { GLOBALS(VX_LINK_SLOT_ENUM_) INSTANCE_VARS(VX_LINK_SLOT_ENUM_) };                  \
  enum BuiltinVar : int32_t { BUILTIN_VARS(VX_LINK_BVAR_ENUM_) };                                         \
  enum Builtin : int32_t { BUILTINS(VX_LINK_FN_ENUM_) };                                                  \
  inline constexpr int32_t kGlobalCount = 0 GLOBALS(VX_LINK_COUNT_);                                      \
  inline constexpr int32_t kSlotCount = kGlobalCount INSTANCE_VARS(VX_LINK_COUNT_);                       \
  inline constexpr int32_t kBuiltinVarCount = 0 BUILTIN_VARS(VX_LINK_COUNT_);                             \
  inline constexpr int32_t kBuiltinCount = 0 BUILTINS(VX_LINK_COUNT_);                                    \
  inline ::VarLink varLinks[] = {GLOBALS(VX_LINK_GAME_VAR_) INSTANCE_VARS(VX_LINK_GAME_VAR_)              \
                                     BUILTIN_VARS(VX_LINK_BUILTIN_VAR_)::VarLink{nullptr, 0, 0}};         \
  inline ::FuncLink funcLinks[] = {BUILTINS(VX_LINK_FUNC_)::FuncLink{nullptr, 0}};                        \
  inline ::VarLink* varLinkTable[] = {GLOBALS(VX_LINK_GAME_VAR_PTR_) INSTANCE_VARS(VX_LINK_GAME_VAR_PTR_) \
                                          BUILTIN_VARS(VX_LINK_BUILTIN_VAR_PTR_) nullptr};                \
  inline ::FuncLink* funcLinkTable[] = {BUILTINS(VX_LINK_FUNC_PTR_) nullptr};                             \
  inline int32_t BuiltinVarId(BuiltinVar v) { return varLinks[kSlotCount + int32_t{v}].id; }              \
  inline int32_t BuiltinIndex(Builtin f) { return funcLinks[f].index; }                                   \
  inline void FillLinks(::CodeLinkDescriptor* d) {                                                        \
    d->globalCount = kGlobalCount;                                                                        \
    d->instanceCount = kSlotCount;                                                                        \
    d->varLinks = varLinkTable;                                                                           \
    d->funcLinks = funcLinkTable;                                                                         \
  }                                                                                                       \
  }
