// WAVE images: our reader takes PCM 8/16-bit and mu-law within the bytes it
// is given, and the engine loads sounds through it.
#include <AL/al.h>

#include <cstring>

#include "audio_fixture.h"
#include "runner/audio/wav_decode.h"

namespace {

using namespace audiotest;

// A RIFF WAVE image: an optional chunk before fmt, then fmt and data.
std::vector<uint8_t> Wave(uint16_t format, uint16_t channels, uint16_t bits, uint32_t rate,
                          const std::vector<uint8_t>& samples, bool extraChunk = false) {
  std::vector<uint8_t> w;
  PutTag(w, "RIFF");
  PutU32(w, 0);
  PutTag(w, "WAVE");
  if (extraChunk) {  // an odd-sized chunk with its pad byte
    PutTag(w, "LIST");
    PutU32(w, 3);
    PutTag(w, "abc");
    w.push_back(0);
  }
  PutTag(w, "fmt ");
  PutU32(w, 16);
  PutU16(w, format);
  PutU16(w, channels);
  PutU32(w, rate);
  PutU32(w, rate * channels * bits / 8);
  PutU16(w, static_cast<uint16_t>(channels * bits / 8));
  PutU16(w, bits);
  PutTag(w, "data");
  PutU32(w, static_cast<uint32_t>(samples.size()));
  w.insert(w.end(), samples.begin(), samples.end());
  SetU32(w, 4, static_cast<uint32_t>(w.size() - 8));
  return w;
}

TEST(AudioWav, ReadsPcmAndMuLawLayouts) {
  const std::vector<uint8_t> pcm16 = {0x01, 0x02, 0xFF, 0x7F, 0x00, 0x80, 0x10, 0x00};
  int16_t expected16[4];
  std::memcpy(expected16, pcm16.data(), sizeof expected16);  // little-endian host
  struct Case {
    std::vector<uint8_t> image;
    int32_t channels, bits, rate;
    std::vector<uint8_t> data;
  } cases[] = {
      {Wave(1, 1, 8, 8000, {0, 128, 255}), 1, 8, 8000, {0, 128, 255}},
      {Wave(1, 2, 16, 44100, pcm16, true), 2, 16, 44100, pcm16},
      // A partial last frame is dropped.
      {Wave(1, 2, 16, 22050, {1, 2, 3, 4, 5, 6}), 2, 16, 22050, {1, 2, 3, 4}},
      // An empty data chunk is an empty sound in every layout.
      {Wave(1, 1, 8, 8000, {}), 1, 8, 8000, {}},
      {Wave(1, 2, 16, 8000, {}), 2, 16, 8000, {}},
      {Wave(7, 1, 8, 8000, {}), 1, 16, 8000, {}},
  };
  for (const Case& c : cases) {
    WavSamples s;
    ASSERT_EQ(Wav_Decode(c.image.data(), c.image.size(), &s), WavResult::Ok);
    EXPECT_EQ(s.channels, c.channels);
    EXPECT_EQ(s.bits, c.bits);
    EXPECT_EQ(s.rate, c.rate);
    EXPECT_EQ(s.data, c.data);
  }
  // mu-law: 0xFF and 0x7F are the two zeros, 0x00 and 0x80 the extremes.
  const std::vector<uint8_t> ulaw = Wave(7, 1, 8, 8000, {0xFF, 0x7F, 0x00, 0x80});
  WavSamples s;
  ASSERT_EQ(Wav_Decode(ulaw.data(), ulaw.size(), &s), WavResult::Ok);
  ASSERT_EQ(s.bits, 16);
  ASSERT_EQ(s.data.size(), 8u);
  int16_t v[4];
  std::memcpy(v, s.data.data(), sizeof v);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], 0);
  EXPECT_EQ(v[2], -32124);
  EXPECT_EQ(v[3], 32124);
}

TEST(AudioWav, CutAndMalformedImagesAreRefused) {
  const std::vector<uint8_t> good = Wave(1, 1, 16, 8000, {1, 0, 2, 0, 3, 0});
  // Every prefix, each in a block of its own so that a read past it shows
  // under AddressSanitizer; cut at a chunk boundary (12, 20, 36, 44 bytes)
  // leaves no data chunk, cut inside the samples leaves a data chunk that
  // claims more than there is.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + n);
    WavSamples s;
    EXPECT_EQ(Wav_Decode(cut.data(), cut.size(), &s), n < 12 ? WavResult::NotWave : WavResult::Truncated) << n;
  }
  std::vector<uint8_t> noFormat = good;
  noFormat.erase(noFormat.begin() + 12, noFormat.begin() + 36);
  auto patched = [&good](size_t at, uint32_t x) {
    std::vector<uint8_t> v = good;
    for (int i = 0; i < 4; ++i) v.at(at + i) = static_cast<uint8_t>(x >> (8 * i));
    return v;
  };
  const std::vector<uint8_t> shortFormat = patched(16, 14);
  const std::vector<uint8_t> huge = patched(40, 0xFFFFFFF0u);
  const struct {
    std::vector<uint8_t> image;
    WavResult result;
  } bad[] = {
      {noFormat, WavResult::Truncated},
      {shortFormat, WavResult::Truncated},
      {huge, WavResult::Truncated},
      {Wave(1, 1, 24, 8000, {0, 0, 0}), WavResult::Unsupported},
      {Wave(3, 1, 32, 8000, {0, 0, 0, 0}), WavResult::Unsupported},
      {Wave(1, 3, 8, 8000, {0, 0, 0}), WavResult::Unsupported},
      {Wave(1, 1, 8, 0, {0}), WavResult::Unsupported},
  };
  for (const auto& b : bad) {
    WavSamples s;
    s.rate = -7;
    EXPECT_EQ(Wav_Decode(b.image.data(), b.image.size(), &s), b.result);
    EXPECT_EQ(s.rate, -7);  // untouched
  }
}

class WavEngine : public AudioTest {};

// The engine loads WAVE sounds through the reader:
// a good one becomes a buffer of its samples, a cut one is logged and left
// without a buffer (and plays nothing).
TEST_F(WavEngine, SoundsLoadThroughTheReader) {
  const std::vector<uint8_t> good = Wave(1, 2, 16, 22050, std::vector<uint8_t>(400, 7));
  const std::vector<uint8_t> cut(good.begin(), good.begin() + 36);
  Start({{"good", 101, "", 1, 0, good}, {"cut", 101, "", 1, 0, cut}});
  const ALuint b = Audio_GetSound(0)->alBuffer;
  ASSERT_TRUE(AudioBufferValid(b));
  ALint size = 0, channels = 0, rate = 0, bits = 0;
  alGetBufferi(b, AL_SIZE, &size);
  alGetBufferi(b, AL_CHANNELS, &channels);
  alGetBufferi(b, AL_FREQUENCY, &rate);
  alGetBufferi(b, AL_BITS, &bits);
  EXPECT_EQ(size, 400);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 22050);
  EXPECT_EQ(bits, 16);
  EXPECT_FALSE(AudioBufferValid(Audio_GetSound(1)->alBuffer));
  EXPECT_TRUE(console.Has("Could not load sound cut: ")) << console.text;
  EXPECT_FALSE(Audio_IsPlaying(Audio_PlaySimpleSound(1, 1, 0)));
}

}  // namespace
