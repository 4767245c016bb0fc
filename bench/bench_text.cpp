// The game's text sanitisers on a 60,000-byte name: mostly allowed letters,
// and a name where every other character is dropped.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "assets/resource_ids.h"
#include "bench/game_map_room.h"
#include "game/common/game.h"
#include "game/player_registry/colour_codes.h"
#include "game/player_registry/scripts.h"

namespace {

using namespace game;

// The game's code bound to its package, and an instance to run the scripts as.
CInstance* Self() {
  static CInstance* self = bench_game::StartMapRoom(velmorant::res::room::map_icebox1);
  return self;
}

std::string Name(const char* pattern) {
  std::string name;
  while (name.size() < 60000) name += pattern;
  name.resize(60000);
  return name;
}

void Sanitise(benchmark::State& state, Value (*script)(Args), const char* pattern) {
  CInstance* self = Self();
  detail::Scope scope(self, self);
  const Value name = Name(pattern);
  for ([[maybe_unused]] auto _ : state) benchmark::DoNotOptimize(script(Args({name})));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 60000);
}

void BM_MakeServerSafeAllowedName(benchmark::State& state) { Sanitise(state, Make_Server_Safe, "Tinsel_Rider-9 "); }
void BM_MakeServerSafeHalfDropped(benchmark::State& state) { Sanitise(state, Make_Server_Safe, "a#b|c.\xC3\xA9"); }
void BM_MakeServerSafePlusChatLine(benchmark::State& state) {
  Sanitise(state, Make_Server_Safe_Plus,
           "Merry (snowball) fight! \xC2\xA3"
           "5 #1 ");
}
// A web site's reply with colour codes: the split and the strip grow with
// the length of the text.
template <class Result>
void ColourCodes(benchmark::State& state, Result (*pass)(std::string)) {
  std::string text;
  while (text.size() < static_cast<size_t>(state.range(0))) text += "Merry ^3snow ^^fight ";
  for ([[maybe_unused]] auto _ : state) benchmark::DoNotOptimize(pass(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.SetComplexityN(static_cast<int64_t>(text.size()));
}
std::vector<game::text::CodedPiece> Split(std::string text) { return game::text::SplitColourCodes(text); }
void BM_SplitColourCodes(benchmark::State& state) { ColourCodes(state, Split); }
void BM_StripColourCodes(benchmark::State& state) { ColourCodes(state, game::text::StripColourCodes); }
BENCHMARK(BM_SplitColourCodes)->RangeMultiplier(8)->Range(1 << 10, 1 << 23)->Complexity();
BENCHMARK(BM_StripColourCodes)->RangeMultiplier(8)->Range(1 << 10, 1 << 23)->Complexity();
BENCHMARK(BM_MakeServerSafeAllowedName);
BENCHMARK(BM_MakeServerSafeHalfDropped);
BENCHMARK(BM_MakeServerSafePlusChatLine);

}  // namespace
