// Sound file images: RIFF WAVE read by our own bounded reader, any other
// image (AU) through freealut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class WavResult {
  Ok,
  NotWave,      // no RIFF WAVE header
  Truncated,    // a chunk runs past the bytes, or fmt or data is missing
  Unsupported,  // a sample layout other than PCM 8/16-bit or mu-law, mono or stereo
};

// Samples as OpenAL takes them: 8-bit unsigned or 16-bit signed native order,
// channels interleaved.
struct WavSamples {
  int32_t channels = 0;
  int32_t bits = 0;
  int32_t rate = 0;
  std::vector<uint8_t> data;  // whole frames only
};

// Reads a RIFF WAVE image. Every chunk must lie inside the `size` bytes;
// a data chunk declared longer than what follows is refused, and samples of
// a partial last frame are dropped. `out` is filled only on Ok.
WavResult Wav_Decode(const uint8_t* bytes, size_t size, WavSamples* out);

// A new OpenAL buffer from a sound file image, or 0 with the freealut error
// code that says why in `*error` (ALUT_ERROR_NO_ERROR on success). Call it
// under AudioDevice_AlutLock() with a context current.
uint32_t Sound_CreateBufferFromImage(const uint8_t* bytes, size_t size, int* error);
