// The audio engine's per-frame cost with a full voice pool, the cost of a
// play that has to take a voice from a lower priority, and whole-sound Ogg
// decoding. Runs on OpenAL Soft's loopback device (nothing is mixed unless
// asked), so only the engine's own work is measured.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "runner/audio/voice_engine.h"
#include "runner/audio/audio_device.h"
#include "runner/audio/legacy_sound.h"
#include "runner/audio/ogg_audio.h"
#include "runner/core/console.h"

namespace {

std::vector<uint8_t> g_package;

// The engine's log lines are not part of what is measured.
class QuietConsole : public tagIConsole {
 public:
  void Output(const char*, ...) override {}
};
QuietConsole g_quiet;

void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// One ten-second 8 kHz mono WAVE sound in SOND and AUDO bodies.
void StartEngine() {
  setenv("ALSOFT_DRIVERS", "null", 0);
  g_Console.debug = &g_quiet;
  std::vector<uint8_t> wav;
  const uint32_t samples = 80000;
  for (const char* c = "RIFF"; *c; ++c) wav.push_back(static_cast<uint8_t>(*c));
  Put32(wav, 36 + samples * 2);
  for (const char* c = "WAVEfmt "; *c; ++c) wav.push_back(static_cast<uint8_t>(*c));
  Put32(wav, 16);
  Put32(wav, 1 | (1u << 16));
  Put32(wav, 8000);
  Put32(wav, 16000);
  Put32(wav, 2 | (16u << 16));
  for (const char* c = "data"; *c; ++c) wav.push_back(static_cast<uint8_t>(*c));
  Put32(wav, samples * 2);
  for (uint32_t i = 0; i < samples; ++i) {
    const auto s = static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.3)));
    wav.push_back(static_cast<uint8_t>(s));
    wav.push_back(static_cast<uint8_t>(s >> 8));
  }
  auto& p = g_package;
  p.assign(8, 0);
  const uint32_t name = static_cast<uint32_t>(p.size());
  for (const char* c = "snd\0";; ++c) {
    p.push_back(static_cast<uint8_t>(*c));
    if (!*c) break;
  }
  const uint32_t entry = static_cast<uint32_t>(p.size());
  Put32(p, static_cast<uint32_t>(wav.size()));
  p.insert(p.end(), wav.begin(), wav.end());
  const uint32_t record = static_cast<uint32_t>(p.size());
  for (uint32_t w : {name, 101u, 0u, 0u, 0u, 0x3F800000u, 0x3F800000u, 0u, 0u}) Put32(p, w);
  const size_t sond = p.size();
  Put32(p, 1);
  Put32(p, record);
  const size_t audo = p.size();
  Put32(p, 1);
  Put32(p, entry);
  AudioDevice_SetMode(AudioDeviceMode::Loopback, 44100);
  Audio_SetNewAudio(true);
  Audio_Load(p.data() + sond, 8, p.data(), p.size());
  Audio_WAVs(p.data() + audo, 8, p.data(), p.size(), 0);
  LegacySound_Init();
  Audio_Prepare();
}

void StopEngine() { LegacySound_Quit(); }

void BM_TickFullPool(benchmark::State& state) {
  StartEngine();
  for (int i = 0; i < 128; ++i) Audio_PlaySimpleSound(0, 5, 1);
  for (auto _ : state) Audio_Tick();
  StopEngine();
}
BENCHMARK(BM_TickFullPool);

void BM_PlayTakingALowerPriorityVoice(benchmark::State& state) {
  StartEngine();
  for (int i = 0; i < 128; ++i) Audio_PlaySimpleSound(0, 5, 1);
  float priority = 6;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Audio_PlaySimpleSound(0, priority, 1));
    priority += 1;
  }
  StopEngine();
}
BENCHMARK(BM_PlayTakingALowerPriorityVoice);

void BM_DecompressOgg(benchmark::State& state) {
  StartEngine();
  std::string here = __FILE__;
  here = here.substr(0, here.find_last_of('/'));
  std::ifstream f(here + "/../tests/fixtures/audio/sine_mono_22050.ogg", std::ios::binary);
  std::vector<uint8_t> ogg((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  AudioSound s;
  s.compressedData = ogg.data();
  s.compressedLength = static_cast<uint32_t>(ogg.size());
  for (auto _ : state) {
    uint32_t b = DecompressOgg(s, Audio_CheckError);
    alDeleteBuffers(1, &b);
  }
  state.SetBytesProcessed(state.iterations() * 66150 * 2);
  StopEngine();
}
BENCHMARK(BM_DecompressOgg);

}  // namespace
