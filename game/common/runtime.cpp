// The running script's self and other, variable access, the built-in call
// bridge and the runner routines game code calls directly.
#include <string>
#include <vector>

#include "game/common/game.h"
#include "game/common/hook.h"
#include "runner/core/function_table.h"
#include "runner/core/random.h"
#include "runner/core/variables.h"
#include "runner/core/with.h"
#include "runner/shell/error_report.h"
#include "runner/world/commands.h"
#include "runner/world/instance.h"

namespace game {

// Built-in calls and built-in variable access act on this pair. With loops rewrite it through its
// address, so calls in the loop body follow the instance reached.
CInstance* detail::g_self = nullptr;
CInstance* detail::g_other = nullptr;

namespace {

using detail::g_other;
using detail::g_self;

// One lasting undefined value, so that Args can return a reference even for an argument that was
// not passed.
const Value& Undefined() {
  static const Value undefined;
  return undefined;
}

}  // namespace

// ---- hooks ----

void detail::HookNotInstalled(const char* role) {
  const std::string text = std::string("The game ran a hook nothing installed: ") + role +
                           " (the game's start-up installs every hook of a lower folder)";
  Error_Show(text.c_str(), true);
}

// ---- arguments ----

Args::Args(std::initializer_list<Value> values) {
  // Only addresses are kept, so the listed values must outlive this Args; values beyond kMax are
  // dropped.
  for (const Value& v : values) {
    if (count_ == kMax) break;
    items_[count_++] = &v;
  }
}

Args::Args(int argc, RValue** argv) {
  for (int i = 0; i < argc && i < kMax; ++i) {
    // A null pointer ends the list, so count_ can be less than argc and every index below it has a
    // value.
    if (!argv[i]) break;
    // The cast relies on Value having the layout of RValue; the argument is borrowed, not copied
    // or released.
    items_[count_++] = reinterpret_cast<const Value*>(argv[i]);
  }
}

const Value& Args::operator[](int i) const { return i >= 0 && i < count_ ? *items_[i] : Undefined(); }

// ---- variables ----

Value Var::At(int32_t row, int32_t column) const {
  RValue* slot = Slot();
  // A slot the object keeps nothing for reads as never assigned.
  if (!slot && object_ && object_->ReadSlot(slot_)) slot = const_cast<RValue*>(&VXObjectBase::UnsetValue());
  if (!slot) return Value();
  RValue out = MakeUndefined();
  // Row and column travel as one index: row 2, column 3 is 2 * ARRAY_ROW_STRIDE + 3, so a column
  // must stay below the stride.
  RValue_GetElement(&out, slot, row * ARRAY_ROW_STRIDE + column);
  return Value::Adopt(out);
}

void Var::Set(int32_t row, int32_t column, const Value& value) {
  RValue* slot = SlotForWrite();
  // With no slot to write to, the assignment is dropped silently.
  if (!slot) return;
  RValue* element = RValue_GetElementForWrite(slot, row * ARRAY_ROW_STRIDE + column);
  RValue_Copy(element, &value.Raw());
}

Var Global(g::Global var) { return Var(Variable_Global_Object(), SlotOf(var)); }

TargetVar& TargetVar::operator=(const Value& value) {
  Variable_SetSlot(target_, slot_, ARRAY_INDEX_NONE, &value.Raw());
  return *this;
}

Value TargetVar::Get() const {
  RValue out = MakeUndefined();
  if (!Variable_GetSlot(target_, slot_, ARRAY_INDEX_NONE, &out)) {
    RValue_Release(&out);
    return Value();
  }
  // A slot never assigned is returned as plain undefined, the same answer as a failed read.
  if (out.Kind() == KIND_UNSET) return Value();
  return Value::Adopt(out);
}

TargetVar Target(const Value& target, v::Instance var) { return TargetVar(target.Int(), SlotOf(var)); }

Value detail::BuiltinByTable(bv::BuiltinVar var) {
  RValue out = MakeUndefined();
  // The id is valid only once the link table is bound; before that it is kLinkUnbound.
  Variable_GetValue_Direct(g_self, BuiltinVarId(var), ARRAY_INDEX_NONE, &out);
  return Value::Adopt(out);
}

void detail::SetBuiltinByTable(bv::BuiltinVar var, const Value& value) {
  Variable_SetValue_Direct(g_self, BuiltinVarId(var), ARRAY_INDEX_NONE, &value.Raw());
}

Value BuiltinAt(bv::BuiltinVar var, int32_t index) {
  RValue out = MakeUndefined();
  Variable_GetValue_Direct(g_self, BuiltinVarId(var), index, &out);
  return Value::Adopt(out);
}

void SetBuiltinAt(bv::BuiltinVar var, int32_t index, const Value& value) {
  Variable_SetValue_Direct(g_self, BuiltinVarId(var), index, &value.Raw());
}

double CurrentTime() { return Builtin(bv::current_time).Real(); }

// ---- built-in functions ----

Value detail::CallBuiltin(bi::Builtin fn, int argc, const Value* args) {
  constexpr int kInline = 32;
  RValue* inlinePointers[kInline];
  std::vector<RValue*> morePointers;
  RValue** pointers = inlinePointers;
  // Up to 32 arguments use the stack array; a 33rd moves all the pointers to the heap.
  if (argc > kInline) {
    morePointers.resize(static_cast<size_t>(argc));
    pointers = morePointers.data();
  }
  // The bridge copies the arguments bytewise and never writes through them.
  for (int i = 0; i < argc; ++i) pointers[i] = const_cast<RValue*>(&args[i].Raw());
  // Starting from undefined gives a built-in that writes no result a defined return value.
  RValue result = MakeUndefined();
  VXCallBuiltin(g_self, g_other, &result, argc, BuiltinIndex(fn), pointers);
  return Value::Adopt(result);
}

// ---- runner routines ----

int32_t InstanceCreate(double x, double y, int32_t object) {
  // Positions narrow to single precision, so 16777217 becomes 16777216.
  return Instance_Create(static_cast<float>(x), static_cast<float>(y), object);
}

bool InstanceExists(const Value& target) { return Instance_Exists(g_self, g_other, target.Int()); }

CInstance* InstanceOf(const Value& id) {
  // Checked before Int, because converting an undefined value is an error; here it means no
  // instance.
  if (!id.IsNumber()) return nullptr;
  CInstance* instance = Instance_Find(id.Int());
  return instance && instance->Live() ? instance : nullptr;
}

void InstanceDestroy() {
  if (g_self) Command_InstanceDestroy(g_self);
}

double Random(double n) { return Random_Real(n); }

// ---- running scripts and events ----

namespace detail {

RValue* RunScript(CInstance* self, CInstance* other, RValue* result, int argc, RValue** argv, ScriptBody body) {
  Scope scope(self, other);
  // The body finishes before result is touched, so an argument sharing storage with result can
  // still be read.
  Value value = body(Args(argc, argv));
  if (result) {
    // The old content is released before the new value's ownership passes to result; with a null
    // result, value frees itself.
    RValue_Release(result);
    *result = value.Release();
  }
  return result;
}

// The same iterator must go through WithBegin, WithNext and WithEnd in that order. It must point
// to a WithIterator, since the cast is unchecked.
bool WithBegin(void* iterator, int32_t target) {
  return VXWithBegin(static_cast<WithIterator*>(iterator), &g_self, &g_other, target) > 0;
}

// Stepping receives only self's address, so other stays as WithBegin left it for the whole loop.
bool WithNext(void* iterator) { return VXWithNext(static_cast<WithIterator*>(iterator), &g_self); }

void WithEnd(void* iterator) { VXWithEnd(static_cast<WithIterator*>(iterator), &g_self, &g_other); }

}  // namespace detail

}  // namespace game
