/*
 * Opens and closes the OpenAL device and context that sounds play through. AudioDevice_Open tries
 * freealut's default device or, in Loopback mode, goes straight to the loopback device; when the
 * default fails, the loopback device takes over with a thread that renders its mix and throws it
 * away. The handles live in g_AudioProcess, where AudioDevice_Close finds what there is to undo.
 * AudioDevice_SetMode has to come before the opening it is meant for, and AudioDevice_StartOpen is
 * completed by AudioDevice_FinishOpen, which joins the thread.
 */
#include "runner/audio/audio_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/alut.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "runner/audio/audio_lifetime.h"
#include "runner/audio/voice_engine.h"
#include "runner/core/console.h"

// The engine passes its list of source names straight to alGenSources and alDeleteSources, which
// needs the two types to be the same.
static_assert(std::is_same_v<AudioSourceName, ALuint>, "the engine's source names are OpenAL's");

namespace {


// A loopback device advances its sources only as samples are rendered, so without this loop a
// sound on the silent output would never end.
void SilentOutputLoop(int32_t rate) {
  using Clock = std::chrono::steady_clock;
  constexpr int kChunksPerSecond = 100;
  // At 44100 Hz each chunk is 441 frames, every 10 ms. Whole division drops a remainder: 22050 Hz
  // gives 220.
  const int32_t frames = rate / kChunksPerSecond;
  std::vector<float> scratch(static_cast<size_t>(frames) * 2);
  Clock::time_point next = Clock::now();
  while (g_AudioProcess.silentRunning.load(std::memory_order_relaxed)) {
    g_AudioProcess.render(g_AudioProcess.loopDevice, scratch.data(), frames);
    // The next deadline is counted from the last one, not from the present time, so late wake-ups
    // do not add up and a delayed loop catches up.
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
  g_AudioProcess.mode = mode;
  g_AudioProcess.loopbackRate = loopbackRate > 0 ? loopbackRate : 44100;
}

bool AudioDevice_IsOpen() { return g_AudioProcess.alutInit; }

int32_t AudioDevice_LoopbackRate() { return g_AudioProcess.loopbackRate; }

namespace {

// Where the lines of an opening go: the debug console, or the opening
// thread's own list, which AudioDevice_FinishOpen writes out.
std::vector<std::string>* g_openingLines = nullptr;

// While the opening thread runs, lines are collected rather than printed, so the console is
// written from the thread that calls AudioDevice_FinishOpen.
void Say(const std::string& line) {
  if (g_openingLines) g_openingLines->push_back(line);
  else g_Console.debug->Output("%s", line.c_str());
}

}  // namespace

static bool OpenLoopback() {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    Say("audio: the loopback device extension is missing\n");
    return false;
  }
  auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
      alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  // Kept beyond the opening, because SilentOutputLoop and AudioDevice_Render call it later.
  g_AudioProcess.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!openLoopback || !g_AudioProcess.render) return false;
  g_AudioProcess.loopDevice = openLoopback(nullptr);
  if (!g_AudioProcess.loopDevice) return false;
  // Pairs of key and value, ended by 0. Stereo floats must match the two floats per frame that the
  // rendering buffers are sized for.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                               ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT,
                               ALC_FREQUENCY,
                               g_AudioProcess.loopbackRate,
                               0};
  g_AudioProcess.loopContext = alcCreateContext(g_AudioProcess.loopDevice, attributes);
  // On failure the context goes before its device, and both pointers return to null because
  // closing and rendering test them.
  if (!g_AudioProcess.loopContext || !alcMakeContextCurrent(g_AudioProcess.loopContext)) {
    if (g_AudioProcess.loopContext) alcDestroyContext(g_AudioProcess.loopContext);
    alcCloseDevice(g_AudioProcess.loopDevice);
    g_AudioProcess.loopContext = nullptr;
    g_AudioProcess.loopDevice = nullptr;
    return false;
  }
  return true;
}

bool AudioDevice_Open() {
  if (g_AudioProcess.alutInit) return true;
  std::lock_guard<std::mutex> lock(AudioDevice_AlutLock());
  if (g_AudioProcess.mode == AudioDeviceMode::Default) {
    if (alutInit(nullptr, nullptr)) {
      g_AudioProcess.alutInit = true;
      return true;
    }
    const char* why = alutGetErrorString(alutGetError());
    if (!g_AudioProcess.silentLogged) {
      g_AudioProcess.silentLogged = true;
      Say(std::string("audio: no sound device opens (") + why + "): sounds play to a silent output\n");
    }
  }
  // freealut's own calls need it initialised even when the context comes from elsewhere.
  if (!alutInitWithoutContext(nullptr, nullptr)) {
    Say(std::string("ALUT Error : ") + alutGetErrorString(alutGetError()) + "\n");
    return false;
  }
  if (!OpenLoopback()) {
    Say("audio: could not open the loopback device\n");
    // Takes back alutInitWithoutContext, so that a later opening can start afresh.
    alutExit();
    return false;
  }
  if (g_AudioProcess.mode == AudioDeviceMode::Default) {
    // Set before the thread starts; otherwise the loop could read false and end at once.
    g_AudioProcess.silentRunning = true;
    g_AudioProcess.silentThread = std::thread(SilentOutputLoop, g_AudioProcess.loopbackRate);
  }
  g_AudioProcess.alutInit = true;
  return true;
}

void AudioDevice_StartOpen() {
  // An opening not yet finished is left to run; assigning to a joinable std::thread would end the
  // program.
  if (g_AudioProcess.opening.joinable()) return;
  g_AudioProcess.openingLines.clear();
  g_AudioProcess.opening = std::thread([] {
    g_openingLines = &g_AudioProcess.openingLines;
    g_AudioProcess.opened = AudioDevice_Open();
    g_openingLines = nullptr;
  });
}

bool AudioDevice_FinishOpen() {
  if (!g_AudioProcess.opening.joinable()) return g_AudioProcess.alutInit;
  // After the join the result and the lines can be read without a lock. The thread is then no
  // longer joinable, so a second call answers from alutInit.
  g_AudioProcess.opening.join();
  for (const std::string& line : g_AudioProcess.openingLines) g_Console.debug->Output("%s", line.c_str());
  g_AudioProcess.openingLines.clear();
  return g_AudioProcess.opened;
}

bool AudioDevice_IsSilentOutput() { return g_AudioProcess.silentThread.joinable(); }

void AudioDevice_Close() {
  if (!g_AudioProcess.alutInit) return;
  std::lock_guard<std::mutex> lock(AudioDevice_AlutLock());
  // The silent thread has to end before the device it renders from is closed.
  if (g_AudioProcess.silentThread.joinable()) {
    g_AudioProcess.silentRunning = false;
    g_AudioProcess.silentThread.join();
  }
  if (g_AudioProcess.loopContext) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(g_AudioProcess.loopContext);
    alcCloseDevice(g_AudioProcess.loopDevice);
    g_AudioProcess.loopContext = nullptr;
    g_AudioProcess.loopDevice = nullptr;
  }
  alutExit();
  g_AudioProcess.alutInit = false;
}

bool AudioDevice_Render(float* out, int32_t frames) {
  // Refused while the silent thread runs, since that thread already consumes the device's samples.
  if (!g_AudioProcess.loopDevice || !g_AudioProcess.render || frames <= 0 || g_AudioProcess.silentThread.joinable())
    return false;
  g_AudioProcess.render(g_AudioProcess.loopDevice, out, frames);
  return true;
}
