// The recording graphics device for drawing benchmarks: brought up on a
// 640 x 480 window (no display), textures made at once, and shut down again.
#pragma once

#include <benchmark/benchmark.h>

#include "platform/gfx/recording.h"
#include "runner/gfx/device.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/window.h"

class BenchDevice {
 public:
  // keepOneFrame: the device keeps only the last frame's records, as a
  // -headless run's does.
  explicit BenchDevice(bool keepOneFrame = false) : m_iface(Config(keepOneFrame)) {
    s_iface = &m_iface;
    g_GfxProcess.platform = {};
    g_GfxProcess.platform.create = [] { return static_cast<platform::gfx::Interface*>(s_iface); };
    g_GfxGame.createTexturesOnDemand = false;
    GR_Window_Create(640, 480, 0, true);
    m_ready = GR_D3D_Init(nullptr, 640, 480, 0);
  }
  ~BenchDevice() {
    if (m_ready) GR_D3D_Shutdown();
    g_GfxProcess.platform = {};
    s_iface = nullptr;
  }
  BenchDevice(const BenchDevice&) = delete;
  BenchDevice& operator=(const BenchDevice&) = delete;

  bool Ready() const { return m_ready; }
  // The device the interface made (null before start-up).
  platform::gfx::RecordingDevice* Device() { return m_iface.LastDevice(); }

 private:
  static platform::gfx::RecordingConfig Config(bool keepOneFrame) {
    platform::gfx::RecordingConfig c;
    c.adapters.push_back(platform::gfx::DefaultRecordingAdapter());
    c.keepOneFrame = keepOneFrame;
    return c;
  }
  static inline platform::gfx::RecordingInterface* s_iface = nullptr;
  platform::gfx::RecordingInterface m_iface;
  bool m_ready = false;
};

// Reports what a frame asked of the recording device as counters.
inline void ReportFrameStats(benchmark::State& state, const platform::gfx::RecordingFrameStats& f) {
  state.counters["draw_calls"] = static_cast<double>(f.drawCalls);
  state.counters["vertices"] = static_cast<double>(f.vertices);
  state.counters["indices"] = static_cast<double>(f.indices);
  state.counters["state_changes"] = static_cast<double>(f.stateChanges);
  state.counters["texture_changes"] = static_cast<double>(f.textureChanges);
  state.counters["clears"] = static_cast<double>(f.clears);
  state.counters["pixels_filled"] = f.pixelsFilled;
}
