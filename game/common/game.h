// What game code includes: values, variables, built-in calls, script calls
// and the runner routines scripts use directly.
//
//   GAME_SCRIPT(Virgin) {              // ksc_Script_Virgin in the script table
//     Value was = Self(v::virgin);
//     Self(v::virgin) = 0;
//     return was;
//   }
//
//   GAME_EVENT(obj_lobby_Create_0) {   // ksc_Object_obj_lobby_Create_0
//     Client_Lists({});
//     Global(g::iamserver) = 1;
//   }
//
// A script runs with the self and other of its caller; Self(), Other(),
// Call() and the routines below act for the script or event that is running.
// Scripts call each other directly, as C++ functions: Get_Client_Exists({n}).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

#include "game/common/constants.h"
#include "game/common/links.h"
#include "game/common/numeric.h"
#include "game/common/value.h"

class CInstance;
class VXObjectBase;

namespace game {

// ---- the running script or event ----

namespace detail {
// The running pair. Game logic runs on the main thread only; scripts and
// events nest (Scope below saves and restores them).
extern CInstance* g_self;
extern CInstance* g_other;
}  // namespace detail

inline CInstance* SelfInstance() { return detail::g_self; }
inline CInstance* OtherInstance() { return detail::g_other; }

// The arguments of a script call (argument0, argument1, ...), borrowed from
// the caller. Reading past the last argument gives undefined.
class Args {
 public:
  static constexpr int kMax = 16;
  Args() = default;
  Args(std::initializer_list<Value> values);
  Args(int argc, RValue** argv);

  const Value& operator[](int i) const;
  int size() const { return count_; }

 private:
  const Value* items_[kMax] = {};
  int count_ = 0;
};

// ---- variables ----

// One variable of one object: a slot of an instance or of the global object.
// Reads copy the value out (a variable never assigned reads as undefined);
// assignment stores a copy.
class Var {
 public:
  Var(VXObjectBase* object, int32_t slot) : object_(object), slot_(slot) {}
  Var(const Var&) = default;
  // Stores a copy of the other's value (`a = b`), safe for `a = a`.
  inline Var& operator=(const Var& other);
  inline Var& operator=(const Value& value);

  inline Value Get() const;
  operator Value() const { return Get(); }  // a variable reads as its value
  explicit operator bool() const = delete;  // truth is IsSet(variable)
  // What Get() would copy, seen where it is kept: null when the variable
  // reads as undefined. Valid until the next write to any slot of the object.
  inline const RValue* Peek() const;
  inline double Real() const;
  int32_t Int() const { return Get().Int(); }

  // Elements of an array variable: row 0 element i, or [row, column].
  Value operator[](int32_t i) const { return At(0, i); }
  Value At(int32_t row, int32_t column) const;
  // Writes an element, making the variable an array when it is not one.
  void Set(int32_t i, const Value& value) { Set(0, i, value); }
  void Set(int32_t row, int32_t column, const Value& value);

 private:
  // The kept value, or null when there is none (Get reads undefined then).
  inline RValue* Slot() const;
  inline RValue* SlotForWrite() const;
  VXObjectBase* object_;
  int32_t slot_;
};

// A variable of the running instance, of the other instance, of the global
// object, or of one instance by id (null instance: reads undefined, writes
// nothing).
inline Var Self(v::Instance var);
inline Var Other(v::Instance var);
Var Global(g::Global var);
inline Var Of(CInstance* instance, v::Instance var);

// A variable of a target: an instance id, or an object index (reads the first
// instance of the object, writes every one of them). A read that finds no
// instance gives undefined.
class TargetVar {
 public:
  TargetVar(int32_t target, int32_t slot) : target_(target), slot_(slot) {}
  TargetVar(const TargetVar&) = default;
  // Stores the other variable's value (this is `a = b`, not a re-seat).
  TargetVar& operator=(const TargetVar& other) { return *this = other.Get(); }
  TargetVar& operator=(const Value& value);
  Value Get() const;
  operator Value() const { return Get(); }  // a variable reads as its value
  explicit operator bool() const = delete;  // truth is IsSet(variable)

 private:
  int32_t target_;
  int32_t slot_;
};
TargetVar Target(const Value& target, v::Instance var);

// Built-in variables of the running instance (x, y, current_time, ...). The
// instance's own fields (position, sprite and image fields, depth, id) are
// read and written in place; the others go through the built-in variable
// table.
inline Value Builtin(bv::BuiltinVar var);
inline void SetBuiltin(bv::BuiltinVar var, const Value& value);
// An element of a built-in array variable (view_xview[0], ...).
Value BuiltinAt(bv::BuiltinVar var, int32_t index);
void SetBuiltinAt(bv::BuiltinVar var, int32_t index, const Value& value);
// current_time in milliseconds.
double CurrentTime();

// ---- built-in functions ----

namespace detail {
Value CallBuiltin(bi::Builtin fn, int argc, const Value* args);
}

// Calls a built-in function for the running instance: Call(bi::ds_list_add, list, value).
template <class... A>
Value Call(bi::Builtin fn, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return detail::CallBuiltin(fn, 0, nullptr);
  } else {
    const Value values[] = {Value(args)...};
    return detail::CallBuiltin(fn, static_cast<int>(sizeof...(A)), values);
  }
}

// ---- runner routines ----

// instance_create: the new instance's id (its Create event has run), -1 when
// the object does not exist.
int32_t InstanceCreate(double x, double y, int32_t object);
// instance_exists of an instance id or an object index (truncated toward zero).
bool InstanceExists(const Value& target);
// The live instance of an id, null when there is none.
CInstance* InstanceOf(const Value& id);
// instance_destroy of the running instance.
void InstanceDestroy();
// random(n): a number from 0 up to, not including, n.
double Random(double n);

// with (target) { body }: runs body once for each instance of the target (an
// instance id, an object index, all), with that instance as self and the
// running instance as other.
template <class F>
void With(const Value& target, F&& body);

// ---- declaring and defining scripts and events ----

namespace detail {
using ScriptBody = Value (*)(Args);
using EventBody = void (*)();
RValue* RunScript(CInstance* self, CInstance* other, RValue* result, int argc, RValue** argv, ScriptBody body);

// Makes (self, other) the running pair until the scope ends.
class Scope {
 public:
  Scope(CInstance* self, CInstance* other) : savedSelf_(g_self), savedOther_(g_other) {
    g_self = self;
    g_other = other;
  }
  ~Scope() {
    g_self = savedSelf_;
    g_other = savedOther_;
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  CInstance* savedSelf_;
  CInstance* savedOther_;
};

// Inline: an event runs once per instance and frame, and its body is then
// compiled into its table entry.
inline void RunEvent(CInstance* self, CInstance* other, EventBody body) {
  Scope scope(self, other);
  body();
}
bool WithBegin(void* iterator, int32_t target);
bool WithNext(void* iterator);
void WithEnd(void* iterator);
}  // namespace detail

}  // namespace game

// Declares a script and its table entry (used in each folder's scripts.h).
#define GAME_DECLARE_SCRIPT(name)        \
  ::game::Value name(::game::Args args); \
  RValue* ksc_Script_##name(CInstance* self, CInstance* other, RValue* result, int argc, RValue** argv);
#define GAME_DECLARE_EVENT(name) void ksc_Object_##name(CInstance* self, CInstance* other);

// Defines a script (inside namespace game): the body is a function of its
// arguments returning its result (return {} for none).
#define GAME_SCRIPT(name)                                                                                 \
  ::game::Value name(::game::Args args);                                                                  \
  RValue* ksc_Script_##name(CInstance* self, CInstance* other, RValue* result, int argc, RValue** argv) { \
    return ::game::detail::RunScript(self, other, result, argc, argv, name);                              \
  }                                                                                                       \
  ::game::Value name([[maybe_unused]] ::game::Args args)

// Defines an event handler (inside namespace game); name is what follows
// ksc_Object_ in the script table: <object>_<event>_<number>.
#define GAME_EVENT(name)                                                                                               \
  static void name##_handler();                                                                                        \
  void ksc_Object_##name(CInstance* self, CInstance* other) { ::game::detail::RunEvent(self, other, name##_handler); } \
  static void name##_handler()

// ---- inline and template definitions ----

#include "runner/core/with.h"
#include "runner/world/instance.h"

namespace game {

inline RValue* Var::Slot() const { return object_ ? object_->HeldSlot(slot_) : nullptr; }
inline RValue* Var::SlotForWrite() const { return object_ ? object_->WriteSlot(slot_) : nullptr; }

inline Var& Var::operator=(const Value& value) {
  if (RValue* slot = SlotForWrite()) detail::CopyInto(slot, value.Raw());
  return *this;
}

inline Value Var::Get() const {
  RValue* slot = Slot();
  if (!slot || slot->Kind() == KIND_UNSET) return Value();
  return Value::Of(*slot);
}

inline const RValue* Var::Peek() const {
  const RValue* slot = Slot();
  return slot && slot->Kind() != KIND_UNSET ? slot : nullptr;
}

inline double Var::Real() const {
  const RValue* held = Peek();
  return held && held->Kind() == KIND_REAL ? held->real : Get().Real();
}

// A real is copied out before the slot is made: making a slot may move the
// object's kept values, the other's among them. The copy also makes `a = a`
// safe. NOLINTNEXTLINE(bugprone-unhandled-self-assignment)
inline Var& Var::operator=(const Var& other) {
  const RValue* held = other.Peek();
  if (!held || held->Kind() != KIND_REAL) return *this = other.Get();
  const RValue real = *held;
  if (RValue* slot = SlotForWrite()) detail::CopyInto(slot, real);
  return *this;
}

// ---- variables in arithmetic and comparisons ----
// A variable that holds a real takes part as that real, read where it is
// kept: no Value is made for it. Anything else goes through the Value
// operators on a copy, as it would without these overloads, so each one
// gives exactly what the Value operator gives.
namespace detail {
inline const RValue* InPlace(const Value& v) { return &v.Raw(); }
inline const RValue* InPlace(const Var& v) { return v.Peek(); }
inline const Value& AsValue(const Value& v) { return v; }
inline Value AsValue(const Var& v) { return v.Get(); }
// Whether both operands hold reals: `exact` compares the whole kind word,
// as Value's + does, otherwise only the kind, as Real() and Compare do.
inline bool BothReal(const RValue* a, const RValue* b, bool exact) {
  if (!a || !b) return false;
  return exact ? a->kind == KIND_REAL && b->kind == KIND_REAL : a->Kind() == KIND_REAL && b->Kind() == KIND_REAL;
}
// The operation on copies, out of line so that the in-place case stays small
// enough to be inlined into every event.
template <class Op, class A, class B>
[[gnu::noinline]] auto OnCopies(const A& a, const B& b, Op op) {
  return op(AsValue(a), AsValue(b));
}
// `op` on the two reals where both operands hold one (`exact`: see BothReal),
// else on copies of their values.
template <bool exact, class Op, class A, class B>
[[gnu::always_inline]] inline Value ArithmeticInPlace(const A& a, const B& b, Op op) {
  const RValue *x = InPlace(a), *y = InPlace(b);
  if (BothReal(x, y, exact)) [[likely]]
    return Value(op(x->real, y->real));
  return OnCopies(a, b, op);
}
template <class A, class B>
[[gnu::always_inline]] inline int CompareInPlace(const A& a, const B& b) {
  const RValue *x = InPlace(a), *y = InPlace(b);
  if (BothReal(x, y, false)) [[likely]]
    return CompareNumbers(x->real, y->real);
  return OnCopies(a, b, [](const Value& l, const Value& r) { return Compare(l, r); });
}
// <= and >= of a comparison's result, as Value's operators read it (2, unordered, is neither).
inline bool AtMost(int c) { return c == -1 || c == 0; }
inline bool AtLeast(int c) { return c == 1 || c == 0; }
}  // namespace detail

// The three overloads of a binary operation with a variable on either side
// or both; a Value with a Value stays with the Value operators.
#define GAME_VAR_OVERLOADS_(result, name, body)                                            \
  [[gnu::always_inline]] inline result name(const Var& a, const Value& b) { return body; } \
  [[gnu::always_inline]] inline result name(const Value& a, const Var& b) { return body; } \
  [[gnu::always_inline]] inline result name(const Var& a, const Var& b) { return body; }
GAME_VAR_OVERLOADS_(Value, operator+, detail::ArithmeticInPlace<true>(a, b, std::plus<>()))
GAME_VAR_OVERLOADS_(Value, operator-, detail::ArithmeticInPlace<false>(a, b, std::minus<>()))
GAME_VAR_OVERLOADS_(Value, operator*, detail::ArithmeticInPlace<false>(a, b, std::multiplies<>()))
GAME_VAR_OVERLOADS_(Value, operator/, detail::ArithmeticInPlace<false>(a, b, std::divides<>()))
GAME_VAR_OVERLOADS_(int, Compare, detail::CompareInPlace(a, b))
GAME_VAR_OVERLOADS_(bool, operator==, detail::CompareInPlace(a, b) == 0)
GAME_VAR_OVERLOADS_(bool, operator!=, detail::CompareInPlace(a, b) != 0)
GAME_VAR_OVERLOADS_(bool, operator<, detail::CompareInPlace(a, b) == -1)
GAME_VAR_OVERLOADS_(bool, operator>, detail::CompareInPlace(a, b) == 1)
GAME_VAR_OVERLOADS_(bool, operator<=, detail::AtMost(detail::CompareInPlace(a, b)))
GAME_VAR_OVERLOADS_(bool, operator>=, detail::AtLeast(detail::CompareInPlace(a, b)))
#undef GAME_VAR_OVERLOADS_

namespace detail {
[[gnu::noinline]] inline Value NegateCopy(const Var& a) { return -a.Get(); }
[[gnu::noinline]] inline bool IsSetCopy(const Var& flag) { return IsSet(flag.Get()); }
}  // namespace detail
inline Value operator-(const Var& a) {
  const RValue* x = a.Peek();
  if (x && x->Kind() == KIND_REAL) [[likely]]
    return Value(-x->real);
  return detail::NegateCopy(a);
}
inline bool IsSet(const Var& flag) {
  const RValue* x = flag.Peek();
  if (x && x->Kind() == KIND_REAL) [[likely]]
    return detail::CompareNumbers(x->real, 0.5) == 1;
  return detail::IsSetCopy(flag);
}

inline Var Self(v::Instance var) { return Var(detail::g_self, SlotOf(var)); }
inline Var Other(v::Instance var) { return Var(detail::g_other, SlotOf(var)); }
inline Var Of(CInstance* instance, v::Instance var) { return Var(instance, SlotOf(var)); }

namespace detail {
// The built-in variable read and written through the runner's table.
Value BuiltinByTable(bv::BuiltinVar var);
void SetBuiltinByTable(bv::BuiltinVar var, const Value& value);
// The running instance when there is one (code may run without a self).
inline CInstance* RunningInstance() { return g_self && g_self->kind == kObjectKindInstance ? g_self : nullptr; }
// The single-precision value the built-in setters store, and its rounding.
inline float Single(const Value& value) { return static_cast<float>(value.Raw().real); }
}  // namespace detail

// Each case reads or writes exactly what the runner's own routine of that
// variable does.
inline Value Builtin(bv::BuiltinVar var) {
  if (CInstance* s = detail::RunningInstance()) {
    switch (var) {
      case bv::x: return Value(static_cast<double>(s->x));
      case bv::y: return Value(static_cast<double>(s->y));
      case bv::id: return Value(static_cast<double>(s->id));
      case bv::depth: return Value(static_cast<double>(s->depth));
      case bv::sprite_index: return Value(static_cast<double>(s->sprite_index));
      case bv::image_index: return Value(static_cast<double>(s->image_index));
      case bv::image_speed: return Value(static_cast<double>(s->image_speed));
      case bv::image_xscale: return Value(static_cast<double>(s->image_xscale));
      case bv::image_yscale: return Value(static_cast<double>(s->image_yscale));
      case bv::image_angle: return Value(static_cast<double>(s->image_angle));
      case bv::image_alpha: return Value(static_cast<double>(s->image_alpha));
      case bv::image_blend: return Value(static_cast<double>(s->image_blend));
      case bv::visible: return Value(static_cast<double>(s->visible));
      default: break;
    }
  }
  return detail::BuiltinByTable(var);
}

inline void SetBuiltin(bv::BuiltinVar var, const Value& value) {
  CInstance* s = detail::RunningInstance();
  // The runner's setters take the stored number as it is; anything else is
  // left to the table's own handling.
  if (s && value.Raw().kind == KIND_REAL) {
    switch (var) {
      case bv::x: return s->SetX(detail::Single(value));
      case bv::y: return s->SetY(detail::Single(value));
      case bv::image_index: s->image_index = detail::Single(value); return;
      case bv::image_speed: s->image_speed = detail::Single(value); return;
      case bv::image_alpha: s->image_alpha = detail::Single(value); return;
      case bv::image_xscale: return s->SetImageXScale(detail::Single(value));
      case bv::image_yscale: return s->SetImageYScale(detail::Single(value));
      case bv::image_angle: return s->SetImageAngle(detail::Single(value));
      default: break;
    }
  }
  detail::SetBuiltinByTable(var, value);
}

}  // namespace game

template <class F>
void game::With(const Value& target, F&& body) {
  WithIterator it{};
  if (detail::WithBegin(&it, target.Int())) {
    do {
      body();
    } while (detail::WithNext(&it));
  }
  detail::WithEnd(&it);
}
