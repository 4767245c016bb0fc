// CPU cost of one particle system with N live particles: one update step
// (age, motion with gravity and wiggle, three-colour fade, alpha) and one
// draw of every particle as a shape quad on the recording device.
#include <benchmark/benchmark.h>

#include "bench/bench_device.h"
#include "runner/core/random.h"
#include "runner/draw/builtin_images.h"
#include "runner/draw/particles.h"
#include "runner/gfx/batch.h"

namespace {

// A system of n particles that live longer than any run.
int32_t BusySystem(int32_t n) {
  Particle_Init();
  Random_Seed(1);
  const int32_t s = ParticleSystem_Create(), t = ParticleType_Create();
  ParticleType_Shape(t, 1);
  ParticleType_Life(t, 1000000000, 1000000000);
  ParticleType_Speed(t, 1, 3, -0.001f, 0.5f);
  ParticleType_Direction(t, 0, 360, 0.5f, 10);
  ParticleType_Gravity(t, 0.05f, 270);
  ParticleType_Size(t, 0.2f, 0.4f, 0, 0.05f);
  ParticleType_Colour3(t, 0x0000FF, 0x00FF00, 0xFF0000);
  ParticleType_Alpha3(t, 1, 0.5f, 0);
  ParticleSystem_CreateParticles(s, 320, 240, t, n);
  return s;
}

void BM_ParticleUpdate(benchmark::State& state) {
  const int32_t s = BusySystem(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) ParticleSystem_Update(s);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  Particle_Init();
}
BENCHMARK(BM_ParticleUpdate)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ParticleDraw(benchmark::State& state) {
  BenchDevice gfx;
  if (!gfx.Ready()) {
    state.SkipWithError("no recording device");
    return;
  }
  const int32_t s = BusySystem(static_cast<int32_t>(state.range(0)));
  Draw_RegisterBuiltinTextures();
  Particle_CreateTextures();
  ParticleSystem_Update(s);  // spread them out
  Start_Frame();
  auto* device = gfx.Device();
  for (auto _ : state) {
    ParticleSystem_Draw(s);
    GraphicsFlush();
    state.PauseTiming();
    if (device) device->ClearDraws();
    state.ResumeTiming();
  }
  End_Frame(false);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  Particle_Shutdown();
}
BENCHMARK(BM_ParticleDraw)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
