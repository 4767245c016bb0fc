// Feeds arbitrary bytes to the sound decoders that read from memory: the
// first byte picks the decoder, the rest is the sound file.
//   even: the WAVE reader. What it takes holds whole frames of a layout
//         OpenAL plays, and no more samples than the input holds.
//   odd:  Ogg Vorbis, as a whole sound (information and full decoding, with
//         no OpenAL context, so only the decoding runs) and as a stream from
//         memory chunk by chunk. Chunks never exceed their size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "runner/audio/ogg_audio.h"
#include "runner/audio/voice_engine.h"
#include "runner/audio/wav_decode.h"
#include "runner/core/console.h"

namespace {

class QuietConsole : public tagIConsole {
 public:
  void Output(const char*, ...) override {}
};

void Wave(const uint8_t* data, size_t size) {
  WavSamples s;
  if (Wav_Decode(data, size, &s) != WavResult::Ok) {
    if (!s.data.empty() || s.rate != 0) std::abort();  // a refusal leaves the output alone
    return;
  }
  if (s.channels < 1 || s.channels > 2 || (s.bits != 8 && s.bits != 16) || s.rate <= 0) std::abort();
  if (s.data.size() % (static_cast<size_t>(s.channels) * (s.bits / 8)) != 0) std::abort();
  if (s.data.size() > size * 2) std::abort();  // mu-law doubles, nothing more
}

void Ogg(const uint8_t* data, size_t size) {
  AudioSound sound;
  sound.name = "fuzz";
  sound.compressedData = data;
  sound.compressedLength = static_cast<uint32_t>(size);
  Ogg_ReadSoundInfo(sound, Audio_ResolveBundleFile);
  if (sound.sampleRate < 0 || sound.channels < 0) std::abort();
  DecompressOgg(sound, Audio_CheckError);

  SOggChannel channel;
  auto source = std::make_shared<OggSource>();
  source->data = data;
  source->length = static_cast<uint32_t>(size);
  channel.sound = source;
  OggErrorText errors;
  CMutex lock("fuzz");
  if (!channel.Open(errors, lock)) return;
  std::vector<uint8_t> half(kOggChunkBytes + 64);
  for (int chunk = 0; chunk < 64; ++chunk) {
    const int32_t n = channel.DecodeInto(half.data(), chunk % 2 == 1, errors, lock);
    if (n < 0 || n > kOggChunkBytes) std::abort();
    if (n == 0) break;
  }
  ov_clear(&channel.decoder);
  channel.info = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietConsole quiet;
  g_Console.debug = &quiet;
  if (size == 0 || size > (1u << 20)) return 0;
  // Each input in a block of its own, so a read past its end is seen.
  std::vector<uint8_t> file(data + 1, data + size);
  if (data[0] % 2 == 0) Wave(file.data(), file.size());
  else Ogg(file.data(), file.size());
  return 0;
}
