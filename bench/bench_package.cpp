// Package load time on a game-sized package: the header and chunk passes with
// every bounds check, over sprites with masks, objects with events and rooms
// full of instances and tiles.
#include <benchmark/benchmark.h>

#include "runner/core/console.h"
#include "runner/package/package.h"
#include "tools/packer/package_writer.h"

namespace {

// Builds a synthetic game in memory, serialises it once with the packer, then times parsing those
// bytes. No file is read in the loop. The console class discards its output and stands in for the
// debug console during the run, so that printing does not count towards the load time.
class QuietConsole : public tagIConsole {
 public:
  void Output(const char*, ...) override {}
};

std::vector<uint8_t> GameSizedPackage() {
  using namespace package;
  Game g;
  g.header.gameName = "bench";
  g.texturePages.assign(400, TexturePageEntry{0, 0, 64, 64, 0, 0, 64, 64, 64, 64, 0});
  for (int i = 0; i < 400; ++i) {
    Sprite s;
    s.name = "spr_" + std::to_string(i);
    s.width = 64, s.height = 64;
    // Frame i points at page entry i, which stays within the 400 entries assigned above.
    s.frames = {i % 400};
    s.masks = {std::vector<uint8_t>(64 * 64, uint8_t(i & 1))};
    g.sprites.push_back(s);
  }
  for (int i = 0; i < 529; ++i) g.scripts.push_back(Script{"scr_" + std::to_string(i), i});
  for (int i = 0; i < 150; ++i) {
    Object o;
    o.name = "obj_" + std::to_string(i);
    o.sprite = i;
    // Event code numbers start at 529, just past the scripts' 0 to 528.
    for (int e = 0; e < 3; ++e) o.events[size_t(e)] = {{0, 529 + i * 2 + e}};
    g.objects.push_back(o);
  }
  for (int r = 0; r < 40; ++r) {
    Room room;
    room.name = "rm_" + std::to_string(r);
    room.backgrounds.resize(8);
    room.views.resize(8);
    // The room term keeps instance ids distinct across rooms: room 0 ends at 100300 and room 1
    // starts at 100301.
    for (int i = 0; i < 300; ++i) room.instances.push_back(InstanceDef{i, i, i % 150, 100001 + r * 300 + i});
    for (int t = 0; t < 1500; ++t) room.tiles.push_back(TileDef{t * 16, 0, 0, 0, 0, 16, 16, 1000, 10000001 + t});
    g.rooms.push_back(room);
    g.header.roomOrder.push_back(r);
  }
  return packer::WritePackage(g).bytes;
}

void BM_LoadGameSizedPackage(benchmark::State& state) {
  const std::vector<uint8_t> bytes = GameSizedPackage();
  QuietConsole quiet;
  tagIConsole* saved = g_Console.debug;
  g_Console.debug = &quiet;
  for (auto _ : state) {
    package::LoadResult r = package::LoadPackage(bytes);
    if (!r.ok()) state.SkipWithError(r.error.fault.c_str());
    benchmark::DoNotOptimize(r);
  }
  // Restored before the function returns, because the global points at a local object until then.
  g_Console.debug = saved;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_LoadGameSizedPackage)->Unit(benchmark::kMillisecond);

}  // namespace
