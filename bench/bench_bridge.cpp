// Costs of the paths compiled code takes on every frame: a built-in call
// through the bridge, named-variable churn once the node pool is warm, and
// binding a game-sized set of links at start-up.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/code_link.h"
#include "runner/core/function_table.h"
#include "runner/core/variables.h"

namespace {

void Sum(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  double total = 0;
  for (int i = 0; i < argc; ++i) total += args[i].real;
  *result = MakeReal(total);
}

// A routine of the usual shape (an id, a narrowed real, a flag) called through
// a wrapper written by hand and through the binder.
[[gnu::noinline]] double Mix(int32_t id, float gain, int32_t loop) { return id * gain + loop; }
void MixByHand(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  *result = MakeReal(Mix(VXGetInt32(args, 0), static_cast<float>(VXGetReal(args, 1)), VXGetInt32(args, 2)));
}
double MixBound(int32_t id, binder::NarrowReal gain, int32_t loop) { return Mix(id, gain, loop); }

// A handle kind over a small table, looked up as the kinds of the runner are.
struct Voice {
  double gain;
};
Voice g_voices[4] = {{0.25}, {0.5}, {0.75}, {1}};
struct VoiceKind {
  using Item = Voice;
  [[gnu::noinline]] static Voice* Find(int32_t id) { return id >= 0 && id < 4 ? &g_voices[id] : nullptr; }
};
double MixVoice(binder::Handle<VoiceKind> voice, binder::NarrowReal gain, int32_t loop) {
  return Mix(voice.id, static_cast<float>(voice->gain * gain), loop);
}
// The rest of the arguments read by the built-in itself.
double SumBound(int32_t first, binder::VarArgs<1> rest) {
  double total = first;
  for (int i = 0; i < rest.size(); ++i) total += rest[i].real;
  return total;
}

}  // namespace

// Arg 0: the hand-written wrapper; 1: the bound routine.
static void BM_CallTypedBuiltin(benchmark::State& state) {
  if (state.range(0) == 0) {
    Function_Add("mix", MixByHand, 3, false);
  } else {
    const binder::BuiltinEntry list[] = {binder::Bind<MixBound>("mix")};
    Builtin_Register(list);
  }
  RValue values[3] = {MakeReal(7), MakeReal(0.5), MakeReal(1)};
  RValue* args[3] = {&values[0], &values[1], &values[2]};
  RValue result = MakeUndefined();
  for (auto _ : state) {
    VXCallBuiltin(nullptr, nullptr, &result, 3, 0, args);
    benchmark::DoNotOptimize(result.real);
  }
  Function_Free();
}
BENCHMARK(BM_CallTypedBuiltin)->Arg(0)->Arg(1);

// The bound routine of BM_CallTypedBuiltin with its id looked up as a handle.
static void BM_CallHandleBuiltin(benchmark::State& state) {
  const binder::BuiltinEntry list[] = {binder::Bind<MixVoice>("mix_voice")};
  Builtin_Register(list);
  RValue values[3] = {MakeReal(2), MakeReal(0.5), MakeReal(1)};
  RValue* args[3] = {&values[0], &values[1], &values[2]};
  RValue result = MakeUndefined();
  for (auto _ : state) {
    VXCallBuiltin(nullptr, nullptr, &result, 3, 0, args);
    benchmark::DoNotOptimize(result.real);
  }
  Function_Free();
}
BENCHMARK(BM_CallHandleBuiltin);

// A bound routine taking any count; the argument is the count passed.
static void BM_CallVarArgsBuiltin(benchmark::State& state) {
  const binder::BuiltinEntry list[] = {binder::Bind<SumBound>("sum_bound")};
  Builtin_Register(list);
  const int argc = static_cast<int>(state.range(0));
  std::vector<RValue> values(argc, MakeReal(1.5));
  std::vector<RValue*> args;
  for (RValue& v : values) args.push_back(&v);
  RValue result = MakeUndefined();
  for (auto _ : state) {
    VXCallBuiltin(nullptr, nullptr, &result, argc, 0, args.data());
    benchmark::DoNotOptimize(result.real);
  }
  Function_Free();
}
BENCHMARK(BM_CallVarArgsBuiltin)->Arg(1)->Arg(3)->Arg(20);

static void BM_CallBuiltin(benchmark::State& state) {
  Function_Add("sum", Sum, -1, false);
  const int argc = static_cast<int>(state.range(0));
  std::vector<RValue> values(argc, MakeReal(1.5));
  std::vector<RValue*> args;
  for (RValue& v : values) args.push_back(&v);
  RValue result = MakeUndefined();
  for (auto _ : state) {
    VXCallBuiltin(nullptr, nullptr, &result, argc, 0, args.data());
    benchmark::DoNotOptimize(result.real);
  }
  Function_Free();
}
BENCHMARK(BM_CallBuiltin)->Arg(0)->Arg(3)->Arg(20);

static void BM_NamedListChurn(benchmark::State& state) {
  CVariableList list;
  RValue value = MakeReal(2);
  RValue out = MakeUndefined();
  for (auto _ : state) {
    for (int32_t id = 100000; id < 100064; ++id) list.SetValue(id, ARRAY_INDEX_NONE, &value);
    for (int32_t id = 100000; id < 100064; ++id) list.GetValue(id, ARRAY_INDEX_NONE, &out);
    list.Clear();
  }
}
BENCHMARK(BM_NamedListChurn);

// About the size of the game's tables: 2600 variable links, 200 built-ins.
static void BM_BindGameSizedTables(benchmark::State& state) {
  std::vector<std::string> fnNames, varNames;
  for (int i = 0; i < 2500; ++i) {
    fnNames.push_back("builtin_" + std::to_string(i));
    Function_Add(fnNames.back().c_str(), Sum, -1, false);
  }
  std::vector<VarLink> vars;
  for (int i = 0; i < 2600; ++i) varNames.push_back("var_" + std::to_string(i));
  for (int i = 0; i < 2600; ++i) vars.push_back({varNames[i].c_str(), kLinkUnbound, i});
  std::vector<FuncLink> funcs;
  for (int i = 0; i < 200; ++i) funcs.push_back({fnNames[i * 12].c_str(), kLinkUnbound});
  std::vector<VarLink*> varTable;
  for (VarLink& v : vars) varTable.push_back(&v);
  varTable.push_back(nullptr);
  std::vector<FuncLink*> funcTable;
  for (FuncLink& f : funcs) funcTable.push_back(&f);
  funcTable.push_back(nullptr);
  CodeLinkDescriptor d{};
  d.globalCount = 200;
  d.instanceCount = 2600;
  d.varLinks = varTable.data();
  d.funcLinks = funcTable.data();
  std::vector<std::string> errors;
  for (auto _ : state) {
    errors.clear();
    benchmark::DoNotOptimize(Code_BindLinks(&d, &errors));
  }
  if (!errors.empty()) state.SkipWithError(errors[0].c_str());
  Code_ClearDescriptor();
  Code_Variable_ResetNames();
  Function_Free();
}
BENCHMARK(BM_BindGameSizedTables)->Unit(benchmark::kMillisecond);
