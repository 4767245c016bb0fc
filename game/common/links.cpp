// The game's link tables, in the order the binder numbers the game variables:
// globals, then instance variables, so that slot = id - 100000.
#include "game/common/links.h"

namespace game {

namespace {

VarLink g_varLinks[] = {
#define VAR(name) {#name, kLinkUnbound, SlotOf(g::name)},
#include "game/common/global_vars.def"
#include "game/common/shared_vars.def"
#undef VAR
#define VAR(name) {#name, kLinkUnbound, SlotOf(v::name)},
#include "game_vars/instance_slots.def"
#undef VAR
#define VAR(name) {#name, kLinkUnbound, kBuiltinVariableLink},
#include "game/common/builtin_vars.def"
#undef VAR
    {nullptr, kLinkUnbound, 0},
};

FuncLink g_funcLinks[] = {
#define BUILTIN(name) {#name, kLinkUnbound},
#include "game/common/builtins.def"
#undef BUILTIN
    {nullptr, kLinkUnbound},
};

constexpr int32_t kVarLinkCount = kSlotCount + kBuiltinVarCount;

// Null-terminated pointer tables over the records.
template <class T, int32_t N>
struct PointerTable {
  explicit PointerTable(T* records) {
    for (int32_t i = 0; i < N; ++i) pointers[i] = &records[i];
    pointers[N] = nullptr;
  }
  T* pointers[N + 1];
};

PointerTable<VarLink, kVarLinkCount> g_varTable(g_varLinks);
PointerTable<FuncLink, kBuiltinCount> g_funcTable(g_funcLinks);

}  // namespace

int32_t BuiltinVarId(bv::BuiltinVar var) { return g_varLinks[kSlotCount + var].id; }
int32_t BuiltinIndex(bi::Builtin fn) { return g_funcLinks[fn].index; }

VarLink** VarLinkTable() { return g_varTable.pointers; }
FuncLink** FuncLinkTable() { return g_funcTable.pointers; }

}  // namespace game
