// The typed binder of built-in routines.
//
// A built-in is written as an ordinary C++ function whose parameters say how
// each script argument is read; the binder generates the table routine that
// reads the arguments in order, converts them with the readers of args.h (so
// every conversion rule and argument-error text stays the one of the value
// model) and stores the function's return value as the call's result. The
// argument count a built-in declares comes from the same signature, so the
// table entry and the routine cannot disagree.
//
//   double            a real (VXGetReal)
//   float             a real narrowed, strings an error (VXGetFloat)
//   NarrowReal        a real read as double and then narrowed (strings convert)
//   int32_t           an integer, reals truncated (VXGetInt32)
//   uint32_t, int64_t the 32-bit unsigned and 64-bit readers
//   Int32Bits         the int32_t reading with its bits taken as unsigned
//                     (colours: -1 is 0xFFFFFFFF, 2^32 is INT32_MIN's bits)
//   bool              VXGetBool
//   PtrOrInt          a number or pointer (VXGetPtrOrInt); a plain intptr_t is
//                     int64_t here and reads as a number only
//   const char*       the text of a string argument, null without one
//   Text              the same text, "" in place of null
//   RoundedIndex      the payload read as a real and rounded half to even
//   PayloadReal       the payload read as a real and narrowed, whatever the kind
//   PayloadFlag       the payload read as a real: true from 0.5 up
//                     (the three payload readings give 0 for a position past
//                     the block, which a caller may pass shorter than declared)
//   const RValue&     the argument as it is, unconverted
//   Unread<N>         N arguments (default 1) the routine declares but never reads
//   Self, Other       the calling instances (no argument)
//   VarArgs<L, M>     the rest of the arguments, last; the built-in then takes
//                     any count and the binder checks L <= argc <= M first
//   Handle<Kind, Id, Missing...>
//                     an object id read as Id (int32_t by default, or a tag
//                     such as RoundedIndex) and looked up with Kind::Find,
//                     the kind's one validity check, which reports the
//                     kind's own error for an id naming nothing. Then the
//                     binder reads no further argument and does not call the
//                     function; the result stays undefined, or becomes the
//                     real Missing when one is given.
//
// A kind is a struct naming the object type and its check:
//   struct ListKind {
//     using Item = CDS_List;
//     static CDS_List* Find(int32_t id);  // null after reporting the error
//   };
//
// A group with a reading of its own declares a type with a static member
// `T FromArgument(const RValue* args, int argc, int i)`; a parameter of that
// type takes one argument slot and is read with it.
//
// Results: void leaves the result undefined; bool gives the real 1 or 0; any
// other arithmetic type gives a real; std::string and const char* give a
// string; an RValue is handed over as it is; a std::optional of any of these
// stores its value when it has one and otherwise leaves the result block as
// the caller set it up (a routine that makes an array,
// which names the block holding it as its owner, builds it in the result
// block itself and registers with Raw).
//
// As<fn, P...> is a function with the parameters P... that calls fn with
// them, for binding an existing function whose arguments are read with tags:
// Bind<As<ParticleType_Shape, RoundedIndex, RoundedIndex>>("part_type_shape").
//
// A group lists its built-ins in start-up order with Bind<fn>(name) (or Raw
// for a routine that handles the result block itself) and registers the list
// with Builtin_Register. A lambda bound in place (Bind<+[](...) {...}>) needs
// the list at namespace scope: inside a function it has no linkage and cannot
// be a template argument. A guard predicate (Bind<fn, guard>) runs before any
// argument is read; when it is false the call does nothing at all. With
// BindWhen<fn, guard> the guard is given the result block and answers a call
// it stops itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "runner/core/args.h"
#include "runner/core/function_table.h"
#include "runner/core/numeric.h"

namespace binder {

struct NarrowReal {
  float value;
  operator float() const { return value; }
};
struct Text {
  const char* text;  // never null
  operator const char*() const { return text; }
};
struct Int32Bits {
  uint32_t value;
  operator uint32_t() const { return value; }
};
struct RoundedIndex {
  int32_t value;
  operator int32_t() const { return value; }
};
struct PayloadReal {
  float value;
  operator float() const { return value; }
};
struct PayloadFlag {
  bool value;
  operator bool() const { return value; }
};
struct PtrOrInt {
  intptr_t value;
  operator intptr_t() const { return value; }
};
template <int N = 1>
struct Unread {};
struct Self {
  CInstance* instance;
};
struct Other {
  CInstance* instance;
};
template <class Kind, class Id = int32_t, auto... Missing>
struct Handle {
  using Item = typename Kind::Item;
  Item* item;  // never null when the function is called
  int32_t id;
  Item* operator->() const { return item; }
  Item& operator*() const { return *item; }
};
template <int Least, int Most = kArgCountUnbounded>
struct VarArgs {
  int argc;      // the whole call's argument count
  RValue* args;  // the whole call's argument block
  int first;     // the position of the first argument not bound before
  int size() const { return argc - first; }
  const RValue& operator[](int i) const { return args[first + i]; }
};

namespace detail {

template <class T>
struct IsHandle : std::false_type {};
template <class K, class Id, auto... M>
struct IsHandle<Handle<K, Id, M...>> : std::true_type {
  static_assert(sizeof...(M) <= 1, "a handle gives at most one result for a missing object");
  static void StoreMissing(RValue* result) {
    if constexpr (sizeof...(M) == 1) *result = MakeReal((static_cast<double>(M) + ...));
  }
};

template <class T>
struct IsVarArgs : std::false_type {};
template <int L, int M>
struct IsVarArgs<VarArgs<L, M>> : std::true_type {};

// How many argument slots a parameter takes.
template <class T>
constexpr int kSlots = std::is_same_v<T, Self> || std::is_same_v<T, Other> || IsVarArgs<T>::value ? 0 : 1;
template <int N>
constexpr int kSlots<Unread<N>> = N;

struct CallContext {
  RValue* args;
  int argc;
  CInstance* self;
  CInstance* other;
};

// A group's own reading (see the note at the top).
template <class T>
struct Reader {
  static T Read(const CallContext& c, int i) { return T::FromArgument(c.args, c.argc, i); }
};

template <>
struct Reader<double> {
  static double Read(const CallContext& c, int i) { return VXGetReal(c.args, i); }
};
template <>
struct Reader<float> {
  static float Read(const CallContext& c, int i) { return VXGetFloat(c.args, i); }
};
template <>
struct Reader<NarrowReal> {
  static NarrowReal Read(const CallContext& c, int i) { return {static_cast<float>(VXGetReal(c.args, i))}; }
};
template <>
struct Reader<int32_t> {
  static int32_t Read(const CallContext& c, int i) { return VXGetInt32(c.args, i); }
};
template <>
struct Reader<uint32_t> {
  static uint32_t Read(const CallContext& c, int i) { return VXGetUint32(c.args, i); }
};
template <>
struct Reader<int64_t> {
  static int64_t Read(const CallContext& c, int i) { return VXGetInt64(c.args, i); }
};
template <>
struct Reader<bool> {
  static bool Read(const CallContext& c, int i) { return VXGetBool(c.args, i); }
};
template <>
struct Reader<const char*> {
  static const char* Read(const CallContext& c, int i) { return VXGetString(c.args, i); }
};
template <>
struct Reader<Text> {
  static Text Read(const CallContext& c, int i) {
    const char* text = VXGetString(c.args, i);
    return {text ? text : ""};
  }
};
template <>
struct Reader<Int32Bits> {
  static Int32Bits Read(const CallContext& c, int i) { return {static_cast<uint32_t>(VXGetInt32(c.args, i))}; }
};
// The payload of an argument as a real; 0 past the end of the block.
inline double Payload(const CallContext& c, int i) { return i < c.argc ? c.args[i].real : 0.0; }

template <>
struct Reader<RoundedIndex> {
  static RoundedIndex Read(const CallContext& c, int i) { return {Num_RoundToInt32(Payload(c, i))}; }
};
template <>
struct Reader<PayloadReal> {
  static PayloadReal Read(const CallContext& c, int i) { return {static_cast<float>(Payload(c, i))}; }
};
template <>
struct Reader<PayloadFlag> {
  static PayloadFlag Read(const CallContext& c, int i) { return {Payload(c, i) >= 0.5}; }
};
template <>
struct Reader<PtrOrInt> {
  static PtrOrInt Read(const CallContext& c, int i) { return {VXGetPtrOrInt(c.args, i)}; }
};
template <>
struct Reader<const RValue&> {
  static const RValue& Read(const CallContext& c, int i) { return c.args[i]; }
};
template <int N>
struct Reader<Unread<N>> {
  static Unread<N> Read(const CallContext&, int) { return {}; }
};
template <>
struct Reader<Self> {
  static Self Read(const CallContext& c, int) { return {c.self}; }
};
template <>
struct Reader<Other> {
  static Other Read(const CallContext& c, int) { return {c.other}; }
};
template <class K, class Id, auto... M>
struct Reader<Handle<K, Id, M...>> {
  static Handle<K, Id, M...> Read(const CallContext& c, int i) {
    const int32_t id = static_cast<int32_t>(Reader<Id>::Read(c, i));
    return {K::Find(id), id};
  }
};
template <int L, int M>
struct Reader<VarArgs<L, M>> {
  static VarArgs<L, M> Read(const CallContext& c, int i) { return {c.argc, c.args, i}; }
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class R>
void Store(RValue* result, R&& value) {
  using T = std::remove_cvref_t<R>;
  if constexpr (IsOptional<T>::value) {
    if (value) Store(result, *std::forward<R>(value));
  } else if constexpr (std::is_same_v<T, bool>) {
    *result = MakeReal(value ? 1.0 : 0.0);
  } else if constexpr (std::is_arithmetic_v<T>) {
    *result = MakeReal(static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, std::string>) {
    RValue_SetStringLen(result, value.data(), static_cast<uint32_t>(value.size()));
  } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
    RValue_SetString(result, value);
  } else if constexpr (std::is_same_v<T, RValue>) {
    *result = value;
  } else {
    static_assert(sizeof(T) == 0,
                  "a bound built-in returns void, bool, a number, a string, an RValue or an optional of one");
  }
}

template <class Sig>
struct Traits;

template <class R, class... P>
struct Traits<R (*)(P...)> {
  using Result = R;
  static constexpr bool kVariadic = (IsVarArgs<std::remove_cvref_t<P>>::value || ...);
  static constexpr int kFixed = (kSlots<std::remove_cvref_t<P>> + ... + 0);
  static constexpr bool kHasHandle = (IsHandle<std::remove_cvref_t<P>>::value || ...);

  // The argument position of each parameter: the slots taken before it.
  static constexpr auto Positions() {
    std::array<int, sizeof...(P) + 1> at{};
    constexpr int slots[] = {kSlots<std::remove_cvref_t<P>>..., 0};
    for (std::size_t i = 0; i < sizeof...(P); ++i) at[i + 1] = at[i] + slots[i];
    return at;
  }

  template <auto Fn>
  static void Invoke(RValue* result, const CallContext& c) {
    if constexpr (kHasHandle) Step<Fn, 0>(result, c);
    else Call<Fn>(result, c, std::index_sequence_for<P...>{});
  }

  // Reads parameter I and passes it on with those read before; a handle
  // naming nothing ends the call there.
  template <auto Fn, std::size_t I, class... Done>
  static void Step(RValue* result, const CallContext& c, Done&&... done) {
    if constexpr (I == sizeof...(P)) {
      if constexpr (std::is_void_v<R>) {
        Fn(std::forward<Done>(done)...);
      } else {
        Store(result, Fn(std::forward<Done>(done)...));
      }
    } else {
      using T = std::tuple_element_t<I, std::tuple<P...>>;
      constexpr auto at = Positions();
      decltype(auto) value = Reader<T>::Read(c, at[I]);
      if constexpr (IsHandle<std::remove_cvref_t<T>>::value) {
        if (!value.item) {
          IsHandle<std::remove_cvref_t<T>>::StoreMissing(result);
          return;
        }
      }
      Step<Fn, I + 1>(result, c, std::forward<Done>(done)..., std::forward<decltype(value)>(value));
    }
  }

  template <auto Fn, std::size_t... I>
  static void Call(RValue* result, const CallContext& c, std::index_sequence<I...>) {
    [[maybe_unused]] constexpr auto at = Positions();
    // Braced initialisation reads the arguments left to right.
    std::tuple<P...> values{Reader<P>::Read(c, at[I])...};
    if constexpr (std::is_void_v<R>) {
      Fn(std::get<I>(std::move(values))...);  // NOLINT(bugprone-use-after-move): one move per element
    } else {
      Store(result, Fn(std::get<I>(std::move(values))...));  // NOLINT(bugprone-use-after-move): one move per element
    }
  }
};

template <class T>
struct VarBounds {
  static constexpr int kLeast = 0, kMost = kArgCountUnbounded;
};
template <int L, int M>
struct VarBounds<VarArgs<L, M>> {
  static constexpr int kLeast = L, kMost = M;
};

template <class... P>
struct LastVarArgs;
template <class R, class... P>
struct LastVarArgs<R (*)(P...)> {
  using Last = std::remove_cvref_t<std::tuple_element_t<sizeof...(P) - 1, std::tuple<P...>>>;
};

}  // namespace detail

using Guard = bool (*)();

// The table routine generated for Fn.
template <auto Fn, Guard G = nullptr>
void Thunk(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
  using T = detail::Traits<decltype(Fn)>;
  if constexpr (G != nullptr) {
    if (!G()) return;
  }
  if constexpr (T::kVariadic) {
    using V = typename detail::LastVarArgs<decltype(Fn)>::Last;
    static_assert(detail::IsVarArgs<V>::value, "VarArgs is the last parameter");
    static_assert(detail::VarBounds<V>::kLeast >= T::kFixed, "the least count covers the bound arguments");
    if (!Builtin_ArgCountIn(argc, detail::VarBounds<V>::kLeast, detail::VarBounds<V>::kMost)) return;
  }
  const detail::CallContext c{args, argc, self, other};
  T::template Invoke<Fn>(result, c);
}

// The argument count the table records for Fn.
template <auto Fn>
constexpr int32_t ArgCountOf() {
  using T = detail::Traits<decltype(Fn)>;
  return T::kVariadic ? kAnyArgCount : T::kFixed;
}

// Fn called with arguments read as P... (see the note at the top).
template <auto Fn, class... P>
decltype(auto) As(P... p) {
  return Fn(p...);
}

// One line of a group's registration list.
struct BuiltinEntry {
  const char* name;
  BuiltinRoutine routine;
  int32_t argCount;
  bool flag;
  int32_t mostArgs = -1;   // the longest form the routine also decodes (-1: argCount)
  int32_t leastArgs = -1;  // the shortest call the bridge passes on (-1: argCount)
};

template <auto Fn, Guard G = nullptr>
constexpr BuiltinEntry Bind(const char* name, bool flag = false) {
  return {name, &Thunk<Fn, G>, ArgCountOf<Fn>(), flag};
}

// A guard that gives the call's answer itself when it stops the call (a
// service that is down answers with a fixed result). It runs before any
// argument is read; when it returns true the bound function runs as usual.
using AnswerGuard = bool (*)(RValue* result);

template <auto Fn, AnswerGuard G>
void AnsweredThunk(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
  if (G(result)) Thunk<Fn>(result, self, other, argc, args);
}

template <auto Fn, AnswerGuard G>
constexpr BuiltinEntry BindWhen(const char* name, bool flag = false) {
  return {name, &AnsweredThunk<Fn, G>, ArgCountOf<Fn>(), flag};
}

// A routine that reads its own arguments (result blocks it fills in part,
// counts it checks itself).
constexpr BuiltinEntry Raw(const char* name, BuiltinRoutine routine, int32_t argCount, bool flag = false) {
  return {name, routine, argCount, flag};
}

// A routine that reads its own arguments and checks the count it was given,
// whatever count it is registered with: a call shorter than argCount reaches
// it too and gets the routine's own answer.
constexpr BuiltinEntry RawChecked(const char* name, BuiltinRoutine routine, int32_t argCount, bool flag = false) {
  return {name, routine, argCount, flag, -1, 0};
}

// A routine registered with argCount arguments that also decodes longer forms
// of its call, up to mostArgs arguments; it tells the forms apart (and
// refuses the counts between them) itself.
constexpr BuiltinEntry RawForms(const char* name, BuiltinRoutine routine, int32_t argCount, int32_t mostArgs,
                                bool flag = false) {
  return {name, routine, argCount, flag, mostArgs};
}

}  // namespace binder

// Adds a group's list to the function table in its order.
void Builtin_Register(std::span<const binder::BuiltinEntry> list);
