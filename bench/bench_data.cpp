// The data-structure and buffer operations game code leans on: list add and
// find, map set and find with text keys, and typed buffer writes and reads of
// the kinds its messages use; and the start's read of the colour grid, from
// its INI text and from the copy of its cells in the save area.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runner/core/function_table.h"
#include "runner/data/buffer.h"
#include "runner/data/buffer_builtins.h"
#include "runner/data/ds.h"
#include "runner/data/ds_builtins.h"
#include "runner/data/grid_cache.h"
#include "runner/files/ini_file.h"
#include "runner/files/paths.h"

namespace {

// Makes n distinct text keys with spread-out numbers: player_0, player_7919, player_15838 and so
// on. The caller hands them to ReleaseAll after their last use.
std::vector<RValue> Keys(int n) {
  std::vector<RValue> keys(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    keys[static_cast<size_t>(i)] = MakeUndefined();
    RValue_SetString(&keys[static_cast<size_t>(i)], ("player_" + std::to_string(i * 7919)).c_str());
  }
  return keys;
}

void ReleaseAll(std::vector<RValue>& values) {
  for (RValue& v : values) RValue_Release(&v);
}

// Looks up a built-in by name so that a benchmark can call it directly, without the bridge. The
// function table is filled by the first call only; later calls find it non-empty and go straight
// to the search. The name has to be one that the two Init calls register, because callers use the
// result without a check.
BuiltinRoutine Routine(const char* name) {
  if (Function_Count() == 0) {
    InitDSFunctions();
    InitBufferFunctions();
  }
  int32_t id = -1;
  Function_Find(name, &id);
  BuiltinRoutine routine = nullptr;
  Function_GetInfo(id, nullptr, &routine, nullptr, nullptr);
  return routine;
}

}  // namespace

static void BM_ListAdd(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  RValue v = MakeReal(1.5);
  for (auto _ : state) {
    // Built and destroyed inside the timed loop, so the figure covers growth from empty and the
    // freeing of the list as well as the adds.
    CDS_List list;
    for (int i = 0; i < n; ++i) list.Add(&v);
    benchmark::DoNotOptimize(list.Size());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ListAdd)->Arg(64)->Arg(4096);

static void BM_ListAddBuiltin(benchmark::State& state) {
  BuiltinRoutine add = Routine("ds_list_add");
  // From here on the list is reached through its slot number, which is also what the built-in
  // takes as its first argument. Destroy gives the slot up at the end.
  int32_t id = DsListNewSlot(new CDS_List);
  RValue args[2] = {MakeReal(id), MakeReal(3)};
  RValue result = MakeUndefined();
  int64_t added = 0;
  for (auto _ : state) {
    add(&result, nullptr, nullptr, 2, args);
    // Empties the list after 65536 adds, so its size stays bounded however many iterations the
    // library picks. The clear is timed too, but its cost is shared by 65536 calls.
    if (++added == 1 << 16) {
      DsLists().Get(id)->Clear();
      added = 0;
    }
  }
  DsLists().Destroy(id);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListAddBuiltin);

static void BM_ListFindIndex(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CDS_List list;
  for (int i = 0; i < n; ++i) {
    RValue v = MakeReal(i);
    list.Add(&v);
  }
  // The value added last, so a search from the front has to pass all n elements; that is why n
  // items are counted per iteration.
  RValue last = MakeReal(n - 1);
  for (auto _ : state) benchmark::DoNotOptimize(list.FindIndex(&last));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ListFindIndex)->Arg(16)->Arg(256);

static void BM_MapSetThenFind(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<RValue> keys = Keys(n);
  RValue v = MakeReal(2);
  for (auto _ : state) {
    // A fresh map per pass makes each Set an insertion of a new key; a map kept between passes
    // would measure overwriting instead.
    CDS_Map map;
    for (const RValue& k : keys) map.Set(&k, &v);
    for (const RValue& k : keys) benchmark::DoNotOptimize(map.Find(&k));
  }
  ReleaseAll(keys);
  // One Set and one Find per key: 1024 keys count as 2048 items a pass.
  state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_MapSetThenFind)->Arg(8)->Arg(1024);

static void BM_MapFind(benchmark::State& state) {
  std::vector<RValue> keys = Keys(256);
  CDS_Map map;
  RValue v = MakeReal(2);
  for (const RValue& k : keys) map.Set(&k, &v);
  size_t i = 0;
  // The mask stands in for a remainder and works because there are 256 keys, a power of two: index
  // 255 is followed by 0. Changing the key count means changing the mask with it.
  for (auto _ : state) benchmark::DoNotOptimize(map.Find(&keys[i++ & 255]));
  ReleaseAll(keys);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapFind);

// A message as the game builds one: header bytes, ids, coordinates, a name.
static void BM_BufferWriteMessage(benchmark::State& state) {
  Buffer_Standard b(256, BUFFER_GROW, 1);
  RValue name = MakeUndefined();
  RValue_SetString(&name, "Player One");
  for (auto _ : state) {
    // Rewinding makes each pass write over the same bytes. Without it the growing buffer would get
    // longer with every iteration, and the time would include its reallocations.
    b.Seek(BUFFER_SEEK_START, 0);
    b.Write(BUFFER_U8, 42.0);
    b.Write(BUFFER_U16, 31337.0);
    b.Write(BUFFER_S32, -5.0);
    b.Write(BUFFER_F32, 123.25);
    b.Write(BUFFER_F32, 456.5);
    b.Write(BUFFER_F64, 0.125);
    b.Write(BUFFER_STRING, &name);
    benchmark::DoNotOptimize(b.GetCursor());
  }
  RValue_Release(&name);
  state.SetItemsProcessed(state.iterations() * 7);
}
BENCHMARK(BM_BufferWriteMessage);

static void BM_BufferReadMessage(benchmark::State& state) {
  // Filled once before the timed loop, with the same seven values as the write benchmark, so only
  // the reads are measured.
  Buffer_Standard b(256, BUFFER_FIXED, 1);
  b.Write(BUFFER_U8, 42.0);
  b.Write(BUFFER_U16, 31337.0);
  b.Write(BUFFER_S32, -5.0);
  b.Write(BUFFER_F32, 123.25);
  b.Write(BUFFER_F32, 456.5);
  b.Write(BUFFER_F64, 0.125);
  b.WriteString("Player One");
  RValue out = MakeUndefined();
  // Has to follow the order of the writes above, since Read is told the type by its caller; a
  // swapped entry would take a value from the wrong bytes.
  const int32_t types[] = {BUFFER_U8, BUFFER_U16, BUFFER_S32, BUFFER_F32, BUFFER_F32, BUFFER_F64, BUFFER_STRING};
  for (auto _ : state) {
    b.Seek(BUFFER_SEEK_START, 0);
    for (int32_t t : types) b.Read(t, &out);
    benchmark::DoNotOptimize(out);
  }
  // The text is read last, so out still holds a string when the loop ends.
  RValue_Release(&out);
  state.SetItemsProcessed(state.iterations() * 7);
}
BENCHMARK(BM_BufferReadMessage);

static void BM_BufferWriteBuiltin(benchmark::State& state) {
  BuiltinRoutine write = Routine("buffer_write");
  BuiltinRoutine seek = Routine("buffer_seek");
  int32_t index = Buffer_Create(64, BUFFER_GROW, 1);
  RValue args[3] = {MakeReal(index), MakeReal(BUFFER_U16), MakeReal(513)};
  RValue seekArgs[3] = {MakeReal(index), MakeReal(0), MakeReal(0)};
  RValue result = MakeUndefined();
  int n = 0;
  for (auto _ : state) {
    write(&result, nullptr, nullptr, 3, args);
    // Sixteen two-byte writes fill 32 of the 64 bytes, then the position goes back to the start,
    // so the buffer never has to grow. The timed figure includes one seek for every 16 writes.
    if (++n == 16) {
      seek(&result, nullptr, nullptr, 3, seekArgs);
      n = 0;
    }
  }
  Buffer_Delete(index);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BufferWriteBuiltin);

namespace {

// The game's own colour_grid/colours.ini in the working folder (the source
// tree's assets) and a save area of this run's own.
const std::string kColoursIni = std::string(VELMORANT_SOURCE_DIR) + "/assets/included/colour_grid/colours.ini";

// Both colour grid benchmarks call this first, since the cache file is named by a relative path.
// The process id in the folder name keeps runs at the same time apart, and the static path gives
// both benchmarks of one process the same save area.
void UseColourGridFolders() {
  static const std::filesystem::path save = std::filesystem::temp_directory_path() /
                                            ("velmorant_bench_data_" + std::to_string(getpid()));
  std::filesystem::create_directories(save);
  const std::string game = std::string(VELMORANT_SOURCE_DIR) + "/assets/included/";
  files::SetFolders({game, game, save.string() + "/"});
}

}  // namespace

// What every start did before the copy: the 3.4 MB INI read and parsed and
// its hex text turned into 380 x 380 cells.
static void BM_ColourGridFromText(benchmark::State& state) {
  UseColourGridFolders();
  for (auto _ : state) {
    CDS_Grid grid(380, 380);
    const std::string text = IniFile::Load(kColoursIni).ReadString("colours", "grid", "");
    // Text that is absent or does not parse ends the benchmark with an error, so a failed read is
    // never reported as a fast one.
    if (text.empty() || !grid.ReadFromString(text.c_str(), false)) {
      state.SkipWithError("no colour grid in colours.ini");
      break;
    }
    benchmark::DoNotOptimize(grid.Cell(190, 10));
  }
}
BENCHMARK(BM_ColourGridFromText)->Unit(benchmark::kMillisecond);

// A start with the INI unchanged since the copy was made.
static void BM_ColourGridFromCopy(benchmark::State& state) {
  UseColourGridFolders();
  {
    CDS_Grid first(380, 380);
    // Untimed first fill, which leaves a copy for the loop to find. Its result is not looked at
    // here, because the loop checks where each of its own reads came from.
    GridCache_FillFromIni(first, kColoursIni, "colours", "grid", "cache/colour_grid.cells");
  }
  for (auto _ : state) {
    CDS_Grid grid(380, 380);
    // The arguments have to match those of the first fill. Any result other than FromCache means
    // the pass did not measure the copy, so the run stops with an error.
    if (GridCache_FillFromIni(grid, kColoursIni, "colours", "grid", "cache/colour_grid.cells") !=
        GridCacheRead::FromCache) {
      state.SkipWithError("the copy was not used");
      break;
    }
    benchmark::DoNotOptimize(grid.Cell(190, 10));
  }
}
BENCHMARK(BM_ColourGridFromCopy)->Unit(benchmark::kMillisecond);
