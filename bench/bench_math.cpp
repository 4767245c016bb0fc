// Costs of the Math group's most frequent built-ins as game code calls them:
// character-indexed string access on UTF-8 text, replacement, and the
// single-precision geometry and random draws of every frame.
#include <benchmark/benchmark.h>

#include <string>

#include "runner/core/geometry.h"
#include "runner/core/random.h"
#include "runner/core/string_builtins.h"

namespace {

// A chat-line sized text with some two- and three-byte characters.
std::string SampleText(int repeats) {
  std::string s;
  for (int k = 0; k < repeats; ++k) s += "Player h\xC3\xA9llo \xE2\x82\xAC";
  return s;
}

}  // namespace

static void BM_StringCharAt(benchmark::State& state) {
  const std::string text = SampleText(static_cast<int>(state.range(0)));
  const int middle = static_cast<int>(state.range(0)) * 8;
  for (auto _ : state) benchmark::DoNotOptimize(text::CharAt(text.c_str(), middle));
}
BENCHMARK(BM_StringCharAt)->Arg(4)->Arg(64);

static void BM_StringPos(benchmark::State& state) {
  const std::string text = SampleText(static_cast<int>(state.range(0))) + "needle";
  for (auto _ : state) benchmark::DoNotOptimize(text::Pos("needle", text.c_str()));
}
BENCHMARK(BM_StringPos)->Arg(4)->Arg(64);

static void BM_StringReplaceAll(benchmark::State& state) {
  const std::string text = SampleText(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(text::Replace(text.c_str(), "\xC3\xA9", "e", true));
}
BENCHMARK(BM_StringReplaceAll)->Arg(4)->Arg(64);

static void BM_PointDirectionAndLengthDir(benchmark::State& state) {
  float x = 1.0f;
  for (auto _ : state) {
    const float dir = Math_PointDirection(0, 0, x, 7.5f);
    benchmark::DoNotOptimize(Math_LengthDirX(10, dir) + Math_LengthDirY(10, dir));
    x += 0.25f;
  }
}
BENCHMARK(BM_PointDirectionAndLengthDir);

static void BM_IRandomRange(benchmark::State& state) {
  Random_Seed(0);
  for (auto _ : state) benchmark::DoNotOptimize(Random_IRandomRange(-100, 100));
}
BENCHMARK(BM_IRandomRange);
