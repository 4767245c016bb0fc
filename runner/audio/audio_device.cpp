#include "runner/audio/audio_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/alut.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <type_traits>
#include <vector>

#include "runner/audio/voice_engine.h"
#include "runner/core/console.h"

static_assert(std::is_same_v<AudioSourceName, ALuint>, "the engine's source names are OpenAL's");

namespace {

AudioDeviceMode g_mode = AudioDeviceMode::Default;
int32_t g_loopbackRate = 44100;

bool g_alutInit = false;
ALCdevice* g_loopDevice = nullptr;
ALCcontext* g_loopContext = nullptr;
LPALCRENDERSAMPLESSOFT g_render = nullptr;

// The silent output used when no sound device opens: a loopback device whose
// samples a thread mixes at the real rate and drops, so sounds play, advance
// and end as they would on a device.
std::thread g_silentThread;
std::atomic<bool> g_silentRunning{false};
bool g_silentLogged = false;

void SilentOutputLoop(int32_t rate) {
  using Clock = std::chrono::steady_clock;
  constexpr int kChunksPerSecond = 100;
  const int32_t frames = rate / kChunksPerSecond;
  std::vector<float> scratch(static_cast<size_t>(frames) * 2);
  Clock::time_point next = Clock::now();
  while (g_silentRunning.load(std::memory_order_relaxed)) {
    g_render(g_loopDevice, scratch.data(), frames);
    next += std::chrono::microseconds(1000000 / kChunksPerSecond);
    std::this_thread::sleep_until(next);
  }
}

}  // namespace

std::mutex& AudioDevice_AlutLock() {
  static std::mutex lock;
  return lock;
}

void AudioDevice_SetMode(AudioDeviceMode mode, int32_t loopbackRate) {
  g_mode = mode;
  g_loopbackRate = loopbackRate > 0 ? loopbackRate : 44100;
}

bool AudioDevice_IsOpen() { return g_alutInit; }

int32_t AudioDevice_LoopbackRate() { return g_loopbackRate; }

static bool OpenLoopback() {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    g_Console.debug->Output("audio: the loopback device extension is missing\n");
    return false;
  }
  auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
      alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  g_render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!openLoopback || !g_render) return false;
  g_loopDevice = openLoopback(nullptr);
  if (!g_loopDevice) return false;
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                               ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT,
                               ALC_FREQUENCY,
                               g_loopbackRate,
                               0};
  g_loopContext = alcCreateContext(g_loopDevice, attributes);
  if (!g_loopContext || !alcMakeContextCurrent(g_loopContext)) {
    if (g_loopContext) alcDestroyContext(g_loopContext);
    alcCloseDevice(g_loopDevice);
    g_loopContext = nullptr;
    g_loopDevice = nullptr;
    return false;
  }
  return true;
}

bool AudioDevice_Open() {
  if (g_alutInit) return true;
  std::lock_guard<std::mutex> lock(AudioDevice_AlutLock());
  if (g_mode == AudioDeviceMode::Default) {
    if (alutInit(nullptr, nullptr)) {
      g_alutInit = true;
      return true;
    }
    const char* why = alutGetErrorString(alutGetError());
    if (!g_silentLogged) {
      g_silentLogged = true;
      g_Console.debug->Output("audio: no sound device opens (%s): sounds play to a silent output\n", why);
    }
  }
  if (!alutInitWithoutContext(nullptr, nullptr)) {
    g_Console.debug->Output("ALUT Error : %s\n", alutGetErrorString(alutGetError()));
    return false;
  }
  if (!OpenLoopback()) {
    g_Console.debug->Output("audio: could not open the loopback device\n");
    alutExit();
    return false;
  }
  if (g_mode == AudioDeviceMode::Default) {
    g_silentRunning = true;
    g_silentThread = std::thread(SilentOutputLoop, g_loopbackRate);
  }
  g_alutInit = true;
  return true;
}

bool AudioDevice_IsSilentOutput() { return g_silentThread.joinable(); }

void AudioDevice_Close() {
  if (!g_alutInit) return;
  std::lock_guard<std::mutex> lock(AudioDevice_AlutLock());
  if (g_silentThread.joinable()) {
    g_silentRunning = false;
    g_silentThread.join();
  }
  if (g_loopContext) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(g_loopContext);
    alcCloseDevice(g_loopDevice);
    g_loopContext = nullptr;
    g_loopDevice = nullptr;
  }
  alutExit();
  g_alutInit = false;
}

bool AudioDevice_Render(float* out, int32_t frames) {
  if (!g_loopDevice || !g_render || frames <= 0 || g_silentThread.joinable()) return false;
  g_render(g_loopDevice, out, frames);
  return true;
}
