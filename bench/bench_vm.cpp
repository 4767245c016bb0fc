// Interpreter dispatch: a counting loop on locals (push, add, compare,
// branch and pop per pass) and a script call per pass; and the verifier,
// which a code block passes once, when it is loaded.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "runner/vm/verifier.h"
#include "runner/vm/vm.h"
#include "tests/vm/assembler.h"

namespace {

using namespace vmtest;

std::unique_ptr<CCode> Code(const Asm& a) {
  auto code = std::make_unique<CCode>(-1, false);
  code->vmBuffer = new VMBuffer{a.Finish()};
  code->name = "bench";
  code->localsCount = 4;
  return code;
}

// local0 = 0; while (local0 < n) local0 = local0 + 1: nine instructions a pass.
Asm CountingLoop(double n) {
  Asm a;
  auto top = a.NewLabel();
  auto done = a.NewLabel();
  a.PushD(0).Conv(D, V).PopSel(-7, 0);
  a.Bind(top).PushSel(-7, 0).PushD(n).Set(LT, D, V).Bf(done);
  a.PushSel(-7, 0).PushD(1).Bin(op::kAdd, D, V).PopSel(-7, 0).Jmp(top);
  a.Bind(done).PushSel(-7, 0).Ret(V);
  return a;
}

void BM_CountingLoop(benchmark::State& state) {
  VM_Init();
  VM_SetDefaultLocalsCount(4);
  const double n = static_cast<double>(state.range(0));
  auto code = Code(CountingLoop(n));
  for (auto _ : state) {
    RValue result = MakeUnset();
    VM::Exec(code.get(), nullptr, nullptr, &result, nullptr, 0, nullptr, 0, nullptr);
    benchmark::DoNotOptimize(result.real);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 9);
  VM_Free();
}
BENCHMARK(BM_CountingLoop)->Arg(1000)->Arg(100000);

std::vector<std::unique_ptr<CCode>> g_scripts;

void BM_ScriptCall(benchmark::State& state) {
  VM_Init();
  Asm callee;
  callee.PushD(1).Conv(D, V).Ret(V);
  g_scripts.clear();
  g_scripts.push_back(Code(callee));
  VMServices services;
  services.scriptCode = [](int32_t index, const char**) -> CCode* { return index == 0 ? g_scripts[0].get() : nullptr; };
  VM_SetServices(services);
  Asm a;
  for (int k = 0; k < 100; ++k) a.PushD(k).Conv(D, V).Call(kVarBase, 1).PopZ(V);
  auto code = Code(a);
  for (auto _ : state) {
    VM::Exec(code.get(), nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * 100);
  VM_UseRunnerServices();
  VM_Free();
}
BENCHMARK(BM_ScriptCall);

// The verifier over a block of 1000 counting loops one after another, each
// with a with-block over self around it: 15 instructions a loop.
void BM_VerifyBlock(benchmark::State& state) {
  Asm a;
  for (int k = 0; k < 1000; ++k) {
    auto top = a.NewLabel();
    auto done = a.NewLabel();
    auto body = a.NewLabel();
    auto end = a.NewLabel();
    a.PushI(-1).PushEnv(end).Bind(body);
    a.PushD(0).Conv(D, V).PopSel(-7, 0);
    a.Bind(top).PushSel(-7, 0).PushD(k).Set(LT, D, V).Bf(done);
    a.PushSel(-7, 0).PushD(1).Bin(op::kAdd, D, V).PopSel(-7, 0).Jmp(top);
    a.Bind(done).Bind(end).PopEnv(body);
  }
  a.PushSel(-7, 0).Ret(V);
  const std::vector<uint8_t> bytes = a.Finish();
  VMVerifyLimits limits;
  std::string error;
  for (auto _ : state) {
    const bool ok = VM_VerifyCode(bytes.data(), static_cast<int32_t>(bytes.size()), 0, limits, &error);
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations() * 1000 * 15);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_VerifyBlock);

}  // namespace
