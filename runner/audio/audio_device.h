// Opening and closing the OpenAL device and context the whole runner plays
// through, and the freealut lock.
//
// The runner opens the default device through freealut. A test can ask for
// OpenAL Soft's loopback device instead: nothing is mixed until the test
// renders samples itself, so sound progress is exact and the mixed output
// can be measured.
#pragma once

#include <cstdint>
#include <mutex>

enum class AudioDeviceMode {
  Default,   // freealut opens the default device and a context
  Loopback,  // a loopback device (stereo float samples) with a context
};

// The mode used by the next AudioDevice_Open; Default at start.
void AudioDevice_SetMode(AudioDeviceMode mode, int32_t loopbackRate = 44100);

// Initialises freealut and opens the device and context of the current mode.
// When the default device does not open (no sound hardware or server), a
// silent output takes its place: sounds play and end in real time, unheard,
// and one line says so. False (and logged) when not even that opens.
bool AudioDevice_Open();
// The same on a thread of its own, so that the caller goes on meanwhile;
// AudioDevice_FinishOpen waits for it, writes what it had to say to the debug
// console and returns whether it opened. Nothing else may use the device in
// between. FinishOpen without a StartOpen answers whether a device is open.
void AudioDevice_StartOpen();
bool AudioDevice_FinishOpen();
// True while the silent output stands in for the default device.
bool AudioDevice_IsSilentOutput();
// Closes what AudioDevice_Open opened; nothing when nothing is open.
void AudioDevice_Close();
bool AudioDevice_IsOpen();

// Loopback mode only: mixes `frames` stereo float frames into `out`
// (2 × frames floats). False when no loopback device is open.
bool AudioDevice_Render(float* out, int32_t frames);
int32_t AudioDevice_LoopbackRate();

// freealut keeps one error state for the process: every freealut call is
// made under this lock (the audio-group loader calls it from its thread).
std::mutex& AudioDevice_AlutLock();
