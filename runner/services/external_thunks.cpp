#include "runner/services/external_thunks.h"

#include <array>
#include <utility>

#include "runner/data/ds_builtins.h"
#include "runner/net/async_requests.h"

namespace {

template <class T>
T Pick(const double* reals, const char* const* texts, size_t i);
template <>
double Pick<double>(const double* reals, const char* const*, size_t i) {
  return reals[i];
}
template <>
const char* Pick<const char*>(const double*, const char* const* texts, size_t i) {
  return texts[i];
}

template <class R, class... A, size_t... I>
R Invoke(void* entry, [[maybe_unused]] const double* reals, [[maybe_unused]] const char* const* texts,
         std::index_sequence<I...>) {
  auto fn = reinterpret_cast<R (*)(A...)>(entry);
  return fn(Pick<A>(reals, texts, I)...);
}

// Builds the parameter list one argument at a time from the mask, so every
// pattern of up to four arguments has its own exactly typed call.
template <class R, class... A>
R Mixed(void* entry, int32_t argc, uint32_t mask, const double* reals, const char* const* texts) {
  constexpr int32_t n = sizeof...(A);
  if constexpr (n < 4) {
    if (n < argc) {
      return (mask >> n) & 1u ? Mixed<R, A..., const char*>(entry, argc, mask, reals, texts)
                              : Mixed<R, A..., double>(entry, argc, mask, reals, texts);
    }
  }
  return Invoke<R, A...>(entry, reals, texts, std::index_sequence_for<A...>{});
}

template <size_t>
using Real = double;

template <class R, size_t... I>
R AllReals(void* entry, const double* reals, std::index_sequence<I...>) {
  auto fn = reinterpret_cast<R (*)(Real<I>...)>(entry);
  return fn(reals[I]...);
}

template <class R, size_t... N>
constexpr auto RealsTable(std::index_sequence<N...>) {
  using Thunk = R (*)(void*, const double*);
  return std::array<Thunk, sizeof...(N)>{
      [](void* entry, const double* reals) { return AllReals<R>(entry, reals, std::make_index_sequence<N>{}); }...};
}

template <class R>
R Reals(void* entry, int32_t argc, const double* reals) {
  static constexpr auto kTable = RealsTable<R>(std::make_index_sequence<17>{});
  if (argc < 0 || argc > 16) return R{};
  return kTable[static_cast<size_t>(argc)](entry, reals);
}

}  // namespace

double External_CallMixedReal(void* entry, int32_t argc, uint32_t textMask, const double* reals,
                              const char* const* texts) {
  return Mixed<double>(entry, argc, textMask, reals, texts);
}
const char* External_CallMixedText(void* entry, int32_t argc, uint32_t textMask, const double* reals,
                                   const char* const* texts) {
  return Mixed<const char*>(entry, argc, textMask, reals, texts);
}
double External_CallRealsReal(void* entry, int32_t argc, const double* reals) {
  return Reals<double>(entry, argc, reals);
}
const char* External_CallRealsText(void* entry, int32_t argc, const double* reals) {
  return Reals<const char*>(entry, argc, reals);
}

void External_RegisterCallbacks(void* entry) {
  using PostFn = void (*)(int32_t, int32_t);
  using CreateFn = int32_t (*)(int, ...);
  using AddRealFn = bool (*)(int32_t, const char*, double);
  using AddTextFn = bool (*)(int32_t, const char*, const char*);
  auto fn = reinterpret_cast<void (*)(PostFn, CreateFn, AddRealFn, AddTextFn)>(entry);
  fn(PostAsyncEventWithMap, CreateDsMap, DsMapAddReal_Direct, DsMapAddString_Direct);
}
