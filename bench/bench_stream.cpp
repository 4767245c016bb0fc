// Stream growth (small writes must stay linear), hashing and inflate throughput.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runner/core/digest.h"
#include "runner/core/stream.h"

// Times stream and digest routines on data built in memory. Small writes start with a newly
// constructed stream in every iteration, so its growth is part of the time, while the inflate,
// SHA-1 and MD5 runs prepare their input once before the loop. That input comes from one
// deterministic generator, so equal sizes mean equal bytes from run to run.
static void BM_StreamSmallWrites(benchmark::State& state) {
  const auto n = static_cast<int64_t>(state.range(0));
  for (auto _ : state) {
    CStream s(0);
    for (int64_t i = 0; i < n; ++i) s.WriteInteger(static_cast<uint32_t>(i));
    benchmark::DoNotOptimize(s.GetData());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n * 4);
}
BENCHMARK(BM_StreamSmallWrites)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

static std::vector<uint8_t> Sample(size_t n) {
  std::vector<uint8_t> data;
  for (size_t i = 0; data.size() < n; ++i) {
    // 7919 shares no factor with 100000, so the numbers do not repeat for 100000 rows: row 13
    // gives 102947 % 100000 = 2947.
    std::string line = "row " + std::to_string(i * 7919 % 100000) + ",1.5,abc\n";
    data.insert(data.end(), line.begin(), line.end());
  }
  // The last row can run past n; the cut gives the exact length and may fall inside a row.
  data.resize(n);
  return data;
}

static void BM_ZDecompress(benchmark::State& state) {
  std::vector<uint8_t> data = Sample(static_cast<size_t>(state.range(0)));
  CStream packed(0);
  ZCompressStream(&packed, data.data(), static_cast<int64_t>(data.size()));
  for (auto _ : state) {
    // Compression and every earlier pass have moved the position, and each pass must read the same
    // packed bytes.
    packed.SetPosition(0);
    CStream* out = ZDecompressStream(&packed);
    benchmark::DoNotOptimize(out);
    CStream_Delete(out);
  }
  // The rate counts unpacked bytes, not the smaller packed input.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ZDecompress)->Arg(1 << 20);

static void BM_Crc32HashString(benchmark::State& state) {
  const std::string name = "obj_player_weapon_cooldown";
  for (auto _ : state) benchmark::DoNotOptimize(CRC32_HashString(name.c_str()));
}
BENCHMARK(BM_Crc32HashString);

static void BM_Sha1(benchmark::State& state) {
  std::vector<uint8_t> data = Sample(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    SHA1Context c;
    SHA1Reset(&c);
    SHA1Input(&c, data.data(), data.size());
    benchmark::DoNotOptimize(SHA1Result(&c));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha1)->Arg(1 << 16);

static void BM_Md5(benchmark::State& state) {
  std::vector<uint8_t> data = Sample(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    MD5Context c;
    uint8_t digest[16];
    MD5Init(&c);
    MD5Update(&c, data.data(), data.size());
    MD5Final(digest, &c);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Md5)->Arg(1 << 16);
