// The capture devices recording reads from. The runner uses OpenAL's capture
// devices; a test installs a backend of its own (there is no microphone on a
// build machine).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AudioCaptureBackend {
  // Names of the capture devices, in order.
  std::vector<std::string> (*enumerate)() = nullptr;
  // Opens a device at the rate, mono 16-bit, with a ring of `ringSamples`;
  // null when it cannot be opened.
  void* (*open)(const char* name, int32_t rate, int32_t ringSamples) = nullptr;
  void (*start)(void* device) = nullptr;
  void (*stop)(void* device) = nullptr;
  void (*close)(void* device) = nullptr;
  // Samples waiting.
  int32_t (*available)(void* device) = nullptr;
  // Reads `samples` 16-bit samples into `out`.
  void (*read)(void* device, void* out, int32_t samples) = nullptr;
};

const AudioCaptureBackend& AudioCapture_Get();
// Installs a backend (every member set); null restores OpenAL capture.
void AudioCapture_Install(const AudioCaptureBackend* backend);
