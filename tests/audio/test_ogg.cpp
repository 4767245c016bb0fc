// Ogg Vorbis: the memory source, whole-sound decoding, sound information,
// streamed playback to the end on the loopback device, and bad data.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "audio_fixture.h"
#include "runner/audio/ogg_audio.h"
#include "runner/files/paths.h"

using namespace audiotest;

namespace {

constexpr int64_t kMonoSamples = 66150;   // 3 s at 22050 Hz
constexpr int64_t kStereoFrames = 22050;  // 0.5 s at 44100 Hz

// A worker's error text: each message cut to 255 characters, the whole text
// to 2047 (its 2048 bytes with the terminator), written once by the main
// thread after "(index): " and then cleared.
TEST(OggErrorText, MessagesAreCutAndReportedOnceWithTheIndex) {
  CaptureConsole console;
  tagIConsole* saved = g_Console.debug;
  g_Console.debug = &console;
  CMutex lock{"OggMutex"};
  OggErrorText errors;
  errors.Report(lock, 2);
  EXPECT_TRUE(console.text.empty());  // nothing pending

  const std::string longPath(300, 'p');
  errors.Append(lock, "Could not open Ogg file %s\n", longPath.c_str());
  errors.Report(lock, 2);
  ASSERT_EQ(console.lines.size(), 2u);
  EXPECT_EQ(console.lines[0], "(2): ");
  EXPECT_EQ(console.lines[1], ("Could not open Ogg file " + longPath).substr(0, 255));
  errors.Report(lock, 2);
  EXPECT_EQ(console.lines.size(), 2u);  // cleared by the report

  for (int i = 0; i < 20; ++i) errors.Append(lock, "ov_read error: %d\n", -(100 + i));
  for (int i = 0; i < 20; ++i) errors.Append(lock, "%s", longPath.c_str());
  const std::string text = errors.Take(lock);
  EXPECT_EQ(text.size(), 2047u);
  EXPECT_EQ(text.rfind("ov_read error: -100\n", 0), 0u);
  g_Console.debug = saved;
}

TEST(OggMemorySource, SeeksAreClampedToTheData) {
  uint8_t data[100] = {};
  OggMemoryReader r{data, 100, 0};
  struct Case {
    int64_t start, offset;
    int whence, result;
    int64_t position;
  };
  const Case cases[] = {
      {0, 40, SEEK_SET, 0, 40},    {40, 10, SEEK_CUR, 0, 50},   {50, -70, SEEK_CUR, -1, 0},
      {0, -5, SEEK_SET, -1, 0},    {0, 0, SEEK_END, 0, 100},    {0, 30, SEEK_END, 0, 70},
      {0, -30, SEEK_END, -1, 100}, {0, 101, SEEK_SET, -1, 100}, {20, 1, 7, -1, 20},
  };
  for (const Case& c : cases) {
    r.position = c.start;
    EXPECT_EQ(OggMem_Seek(&r, c.offset, c.whence), c.result) << c.start << " " << c.offset << " " << c.whence;
    EXPECT_EQ(r.position, c.position);
    EXPECT_EQ(OggMem_Tell(&r), c.position);
  }
  uint8_t out[64];
  r.position = 90;
  EXPECT_EQ(OggMem_Read(out, 1, 64, &r), 10u);
  EXPECT_EQ(OggMem_Read(out, 1, 64, &r), 0u);
  r.position = 0;
  EXPECT_EQ(OggMem_Read(out, 16, 2, &r), 32u);
}

class OggTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    mono = ReadFixture("sine_mono_22050.ogg");
    stereo = ReadFixture("sine_stereo_44100.ogg");
    ASSERT_GT(mono.size(), 1000u);
    ASSERT_GT(stereo.size(), 1000u);
    folder = std::filesystem::temp_directory_path() / ("vm_audio_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(
        std::string(std::getenv("VELMORANT_SOURCE_DIR") ? std::getenv("VELMORANT_SOURCE_DIR") : ".") +
            "/tests/fixtures/audio/sine_mono_22050.ogg",
        folder / "music.ogg", std::filesystem::copy_options::overwrite_existing);
    files::Folders f;
    f.game = folder.string() + "/";
    f.save = folder.string() + "/save/";
    files::SetFolders(f);
  }
  void TearDown() override {
    AudioTest::TearDown();
    std::filesystem::remove_all(folder);
  }
  // Renders in small steps, giving the streaming workers time to refill,
  // and ticks the engine as frames would; stops when `done` holds. The level
  // of every rendered step is kept in `levels`.
  template <typename Done>
  int RenderUntil(Done done, int maxSteps = 400) {
    int steps = 0;
    levels.clear();
    while (steps < maxSteps && !done()) {
      if (loopback) levels.push_back(Render(2048));
      usleep(20000);
      Audio_Tick();
      ++steps;
    }
    return steps;
  }

  // The loudest step rendered until one is louder than `above`, or after
  // `maxSteps` steps.
  double LoudestUntil(double above, int maxSteps) {
    double loudest = 0;
    RenderUntil(
        [&] {
          loudest = std::max(loudest, Render(1024));
          return loudest > above;
        },
        maxSteps);
    return loudest;
  }

  std::vector<uint8_t> mono, stereo;
  std::vector<double> levels;
  std::filesystem::path folder;
};

TEST_F(OggTest, DecompressOnLoadGivesTheWholeSoundInOneBuffer) {
  Start({{"snd_mono", 103, "", 1.0f, 0, mono}, {"snd_stereo", 103, "", 1.0f, 0, stereo}});
  struct Case {
    int32_t id;
    ALint size, channels, rate;
  };
  for (const Case& c : {Case{0, kMonoSamples * 2, 1, 22050}, Case{1, kStereoFrames * 4, 2, 44100}}) {
    const uint32_t b = Audio_GetSound(c.id)->alBuffer;
    ASSERT_TRUE(AudioBufferValid(b)) << c.id;
    ALint size = 0, channels = 0, rate = 0, bits = 0;
    alGetBufferi(b, AL_SIZE, &size);
    alGetBufferi(b, AL_CHANNELS, &channels);
    alGetBufferi(b, AL_FREQUENCY, &rate);
    alGetBufferi(b, AL_BITS, &bits);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(channels, c.channels);
    EXPECT_EQ(rate, c.rate);
    EXPECT_EQ(bits, 16);
  }
  EXPECT_TRUE(console.Has("Decoding ogg snd_mono ...\n"));
  EXPECT_NEAR(Audio_GetLength(0), 3.0, 1e-3);
  EXPECT_NEAR(Audio_GetLength(1), 0.5, 1e-3);
}

TEST_F(OggTest, TruncatedAndGarbageOggData) {
  std::vector<uint8_t> truncated(mono.begin(), mono.begin() + static_cast<long>(mono.size() * 2 / 3));
  std::vector<uint8_t> holed = mono;
  for (size_t i = 13000; i < 13064; ++i) holed[i] ^= 0xFF;  // inside the fifth of six pages
  std::vector<uint8_t> garbage(3000, 0x5A);
  std::vector<uint8_t> header(mono.begin(), mono.begin() + 60);
  Start({{"snd_trunc", 103, "", 1.0f, 0, truncated},
         {"snd_garbage", 103, "", 1.0f, 0, garbage},
         {"snd_header", 103, "", 1.0f, 0, header},
         {"snd_garbage_stream", 102, "", 1.0f, 0, garbage},
         {"snd_holed", 103, "", 1.0f, 0, holed}});
  EXPECT_TRUE(AudioBufferValid(Audio_GetSound(0)->alBuffer));
  // A damaged page stops the decoding short: the sound keeps what came.
  EXPECT_TRUE(AudioBufferValid(Audio_GetSound(4)->alBuffer));
  EXPECT_TRUE(console.Has("Ogg unexpected decompressed size: "));
  EXPECT_TRUE(console.Has("(expected: 132300)\n"));
  EXPECT_FALSE(AudioBufferValid(Audio_GetSound(1)->alBuffer));
  EXPECT_TRUE(console.Has("opening ogg stream for snd_garbage\n"));
  EXPECT_FALSE(AudioBufferValid(Audio_GetSound(2)->alBuffer));

  // Playing garbage through the streaming worker: the channel never opens,
  // its error reaches the console and the voice comes free.
  const int32_t v = Audio_PlaySimpleSound(3, 1, 0);
  ASSERT_GE(v, 400001);
  AudioVoice* voice = Audio_FindVoice(v);
  ASSERT_NE(voice, nullptr);
  RenderUntil([&] { return !voice->active; }, 100);
  EXPECT_FALSE(voice->active);
  EXPECT_TRUE(console.Has("ov_open_callbacks error "));
  EXPECT_DOUBLE_EQ(Audio_GetLength(3), -1.0);  // no information from garbage
}

// The fixture with one page of audio in the middle cut out: the decoder meets
// a hole (OV_HOLE) there, and the stream goes on after it.
std::vector<uint8_t> WithPageHole(const std::vector<uint8_t>& ogg) {
  std::vector<size_t> pages;
  for (size_t at = 0; at + 4 <= ogg.size(); ++at)
    if (std::memcmp(&ogg[at], "OggS", 4) == 0) pages.push_back(at);
  // Pages 0 and 1 hold the headers; the audio pages follow.
  EXPECT_GE(pages.size(), 5u);
  if (pages.size() < 5) return ogg;
  std::vector<uint8_t> holed(ogg.begin(), ogg.begin() + static_cast<long>(pages[3]));
  holed.insert(holed.end(), ogg.begin() + static_cast<long>(pages[4]), ogg.end());
  return holed;
}

TEST_F(OggTest, APageHoleIsReadPastWhenDecodingWhole) {
  std::vector<uint8_t> holed = WithPageHole(mono);
  Start({{"snd_holed", 103, "", 1.0f, 0, holed}});
  const uint32_t b = Audio_GetSound(0)->alBuffer;
  ASSERT_TRUE(AudioBufferValid(b));
  ALint size = 0;
  alGetBufferi(b, AL_SIZE, &size);
  // One of four audio pages is gone: about three quarters of the sound
  // remain, where stopping at the hole kept the first quarter.
  EXPECT_GT(size, kMonoSamples * 2 * 6 / 10);
  EXPECT_LT(size, kMonoSamples * 2);
  EXPECT_TRUE(console.Has("ov_read error: -3\n"));
}

TEST_F(OggTest, APageHoleIsReadPastWhenStreaming) {
  const std::vector<uint8_t> holed = WithPageHole(mono);
  std::ofstream(folder / "holed.ogg", std::ios::binary)
      .write(reinterpret_cast<const char*>(holed.data()), static_cast<std::streamsize>(holed.size()));
  Start({{"snd_holed", 100, "holed.ogg", 1.0f, 0, {0}}}, AudioDeviceMode::Loopback);
  const int32_t v = Audio_PlaySimpleSound(0, 1, 0);
  ASSERT_GE(v, 400001);
  AudioVoice* voice = Audio_FindVoice(v);
  ASSERT_NE(voice, nullptr);
  RenderUntil([&] { return !voice->active; });
  EXPECT_FALSE(voice->active);
  // About 2.2 s of the 3 s remain (some 48 steps of 2048 frames at 44100 Hz);
  // stopping at the hole played less than one second.
  const auto audible = std::count_if(levels.begin(), levels.end(), [](double level) { return level > 0.05; });
  EXPECT_GE(audible, 40);
  EXPECT_LT(audible, 70);
}

// The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected,
// over the page with its checksum field zeroed.
uint32_t OggPageCrc(const uint8_t* page, size_t size) {
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= uint32_t{page[i]} << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// Two logical streams one after the other, as a chained file holds them:
// the fixture, then the fixture again, under another serial number (each
// page's serial and checksum rewritten) or under the same one.
std::vector<uint8_t> Chained(const std::vector<uint8_t>& ogg, bool sameSerial) {
  std::vector<uint8_t> second = ogg;
  for (size_t at = 0; !sameSerial && at + 27 <= second.size();) {
    uint8_t* page = &second[at];
    EXPECT_EQ(std::memcmp(page, "OggS", 4), 0);
    size_t size = 27 + page[26];
    for (int i = 0; i < page[26]; ++i) size += page[27 + i];
    page[14] ^= 0x5A;  // the serial number
    std::memset(page + 22, 0, 4);
    const uint32_t crc = OggPageCrc(page, size);
    for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    at += size;
  }
  std::vector<uint8_t> both = ogg;
  both.insert(both.end(), second.begin(), second.end());
  return both;
}

// A chained file is decoded to the end of its last stream, whole (with the
// length of both) or streamed from its file, whether its streams have
// serial numbers of their own or share one.
class OggChained : public OggTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OggChained, StreamsDecodeToTheEnd) {
  const std::vector<uint8_t> chained = Chained(mono, GetParam());
  std::ofstream(folder / "chained.ogg", std::ios::binary)
      .write(reinterpret_cast<const char*>(chained.data()), static_cast<std::streamsize>(chained.size()));
  Start({{"snd_whole", 103, "", 1.0f, 0, chained}, {"snd_streamed", 100, "chained.ogg", 1.0f, 0, {0}}},
        AudioDeviceMode::Loopback);
  const uint32_t b = Audio_GetSound(0)->alBuffer;
  ASSERT_TRUE(AudioBufferValid(b));
  ALint size = 0;
  alGetBufferi(b, AL_SIZE, &size);
  EXPECT_EQ(size, 2 * kMonoSamples * 2);
  EXPECT_NEAR(Audio_GetLength(0), 6.0, 1e-3);
  EXPECT_FALSE(console.Has("Ogg unexpected decompressed size"));

  const int32_t v = Audio_PlaySimpleSound(1, 1, 0);
  ASSERT_GE(v, 400001);
  AudioVoice* voice = Audio_FindVoice(v);
  ASSERT_NE(voice, nullptr);
  RenderUntil([&] { return !voice->active; }, 800);
  EXPECT_FALSE(voice->active);
  // 6 s at 44100 Hz is about 129 steps of 2048 frames; the first stream
  // alone is about 65.
  const auto audible = std::count_if(levels.begin(), levels.end(), [](double level) { return level > 0.05; });
  EXPECT_GE(audible, 120);
  EXPECT_LT(audible, 240);
}

INSTANTIATE_TEST_SUITE_P(Serials, OggChained, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "OneSerial" : "TwoSerials"; });

// The fixture with its last page claiming `fewer` samples less than it
// holds, and not marked as the stream's end: the decoder gives every sample
// of the page, more than the stream's length says.
std::vector<uint8_t> WithShortLastGranule(const std::vector<uint8_t>& ogg, int64_t fewer) {
  std::vector<uint8_t> out = ogg;
  size_t last = 0;
  for (size_t at = 0; at + 27 <= out.size();) {
    EXPECT_EQ(std::memcmp(&out[at], "OggS", 4), 0);
    last = at;
    size_t size = 27 + out[at + 26];
    for (int i = 0; i < out[at + 26]; ++i) size += out[at + 27 + i];
    at += size;
  }
  uint8_t* page = &out[last];
  size_t size = 27 + page[26];
  for (int i = 0; i < page[26]; ++i) size += page[27 + i];
  page[5] &= static_cast<uint8_t>(~0x04);  // not the end of the stream
  int64_t granule = 0;
  for (int i = 0; i < 8; ++i) granule |= int64_t{page[6 + i]} << (8 * i);
  granule -= fewer;
  for (int i = 0; i < 8; ++i) page[6 + i] = static_cast<uint8_t>(granule >> (8 * i));
  std::memset(page + 22, 0, 4);
  const uint32_t crc = OggPageCrc(page, size);
  for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
  return out;
}

// Whole decoding fills the buffer the stream's length asks for and stops
// there: samples past the stated length are left out, and the size is as
// expected.
TEST_F(OggTest, DecodingStopsWhenTheStatedLengthIsFull) {
  const std::vector<uint8_t> longer = WithShortLastGranule(mono, 1000);
  Start({{"snd_longer", 103, "", 1.0f, 0, longer}});
  const uint32_t b = Audio_GetSound(0)->alBuffer;
  ASSERT_TRUE(AudioBufferValid(b));
  ALint size = 0;
  alGetBufferi(b, AL_SIZE, &size);
  EXPECT_EQ(size, (kMonoSamples - 1000) * 2);
  EXPECT_FALSE(console.Has("Ogg unexpected decompressed size"));
  EXPECT_NEAR(Audio_GetLength(0), (kMonoSamples - 1000) / 22050.0, 1e-4);
}

TEST_F(OggTest, ReadSoundInfoFillsTheRecord) {
  Start({{"snd_mem", 102, "", 1.0f, 0, mono}, {"snd_file", 100, "music.ogg", 1.0f, 0, {1, 2, 3, 4}}});
  AudioSound* mem = Audio_GetSound(0);
  Ogg_ReadSoundInfo(*mem, Audio_ResolveBundleFile);
  EXPECT_EQ(mem->sampleRate, 22050);
  EXPECT_EQ(mem->channels, 1);
  EXPECT_EQ(mem->totalSamples, kMonoSamples);
  EXPECT_NEAR(mem->length, 3.0f, 1e-4);
  EXPECT_NEAR(Audio_GetLength(1), 3.0, 1e-4);
  EXPECT_EQ(Audio_GetType(1), 1);
  EXPECT_EQ(Audio_GetType(0), 0);

  // A streamed sound whose file is not in the game's folder: the line names
  // the path looked at, and nothing is filled.
  AudioSound missing;
  missing.name = "snd_missing";
  missing.fileName = "missing.ogg";
  missing.streamed = true;
  Ogg_ReadSoundInfo(missing, Audio_ResolveBundleFile);
  const std::string path = LoadSave_BundlePath("missing.ogg");
  ASSERT_NE(path.find("/missing.ogg"), std::string::npos) << path;
  EXPECT_TRUE(console.Has("can't find file for snd_missing at " + path + "\n")) << path;
  EXPECT_EQ(missing.sampleRate, 0);
  EXPECT_TRUE(missing.resolvedPath.empty());
}

TEST_F(OggTest, ChannelMappingFollowsTheSourceIndex) {
  Start({});
  COggAudio& ogg = *Audio_Engine().ogg;
  EXPECT_EQ(ogg.ManagerCount(), 4);
  int32_t channel = -1;
  OggStreamManager* m = ogg.GetManager(13, &channel);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(channel, 3);
  EXPECT_EQ(m->Channel(3)->sourceIndex, 13);
  EXPECT_EQ(m->Channel(0)->sourceIndex, 1);
  EXPECT_EQ(m->ChannelCount(), 32);
}

// The stream channels holding a decode buffer: only those that have played.
int ChannelsWithDecodeBuffers() {
  COggAudio& ogg = *Audio_Engine().ogg;
  int held = 0;
  for (int32_t source = 0;; ++source) {
    int32_t channel = -1;
    OggStreamManager* m = ogg.GetManager(source, &channel);
    if (!m || !m->Channel(channel)) break;
    held += m->Channel(channel)->decodeBuffer.empty() ? 0 : 1;
  }
  return held;
}

TEST_F(OggTest, StreamedSoundPlaysToTheEndAndFreesItsVoice) {
  Start({{"snd_music", 100, "music.ogg", 1.0f, 0, {0}}}, AudioDeviceMode::Loopback);
  EXPECT_EQ(ChannelsWithDecodeBuffers(), 0);
  const int32_t v = Audio_PlaySimpleSound(0, 1, 0);
  ASSERT_GE(v, 400001);
  AudioVoice* voice = Audio_FindVoice(v);
  ASSERT_NE(voice, nullptr);
  EXPECT_TRUE(voice->throughOgg);
  EXPECT_TRUE(Audio_IsPlaying(v));

  double lastPos = 0;
  bool positionMoved = false;
  int steps = RenderUntil([&] {
    if (voice->active) {
      const double pos = Audio_GetTrackPos(v);
      if (pos > lastPos + 0.01) positionMoved = true;
      if (pos > 0) lastPos = pos;
    }
    return !voice->active;
  });
  EXPECT_FALSE(voice->active) << "still playing after " << steps << " steps";
  // 3 s of audio at 44100 Hz output is about 65 steps of 2048 frames. A
  // busy machine can let the source run dry before a refill, which adds
  // silent steps but no audible ones: the sound was heard for about 65 steps,
  // never for twice as long.
  EXPECT_GE(steps, 60);
  const auto audible = std::count_if(levels.begin(), levels.end(), [](double level) { return level > 0.05; });
  EXPECT_GE(audible, 60);
  EXPECT_LT(audible, 120);
  EXPECT_TRUE(positionMoved);
  EXPECT_GT(lastPos, 2.0);
  EXPECT_LE(lastPos, 3.0 + 1e-3);
  EXPECT_FALSE(Audio_IsPlaying(v));
  EXPECT_EQ(ChannelsWithDecodeBuffers(), 1);  // the one channel that played
}

// A worker that falls behind lets the source play out both queued chunks and
// stop before it refills them; the worker then plays it on. Across that the
// position only moves forward: while dry it holds what was heard, and at the
// end of the sound it reads the sound's length.
TEST_F(OggTest, AStreamThatRunsDryKeepsItsPositionAndPlaysToTheEnd) {
  Start({{"snd_music", 100, "music.ogg", 1.0f, 0, {0}}}, AudioDeviceMode::Loopback);
  const int32_t v = Audio_PlaySimpleSound(0, 1, 0);
  ASSERT_GE(v, 400001);
  AudioVoice* voice = Audio_FindVoice(v);
  ASSERT_NE(voice, nullptr);
  int32_t channel = -1;
  OggStreamManager* manager = Audio_Engine().ogg->GetManager(voice->sourceIndex, &channel);
  ASSERT_NE(manager, nullptr);
  // Nothing has been rendered yet, so nothing needs a refill so far.
  manager->SetRefillsHeld(true);
  const ALuint source = Audio_SourceOf(*voice);
  ASSERT_NE(source, 0u);
  auto state = [&] {
    ALint s = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &s);
    return s;
  };

  double heard = 0;  // the position last read while the source played
  bool started = false;
  RenderUntil([&] {
    const ALint s = state();
    if (s == AL_PLAYING) {
      started = true;
      heard = std::max(heard, Audio_GetTrackPos(v));
    }
    return started && s == AL_STOPPED;
  });
  ASSERT_TRUE(started);
  ASSERT_EQ(state(), AL_STOPPED) << "the source never ran dry";
  ASSERT_TRUE(voice->active);
  // Both queued chunks of 64 KB (mono, 16-bit) were heard.
  constexpr int32_t kChunkFrames = kOggChunkBytes / 2;
  const double twoChunks = 2.0 * kChunkFrames / 22050.0;
  const double dry = Audio_GetTrackPos(v);
  EXPECT_GE(dry, heard);
  EXPECT_NEAR(dry, twoChunks, 1e-3);

  // Rendered without the engine's tick until the channel has ended, so the
  // voice is still there to read once the sound is over.
  manager->SetRefillsHeld(false);
  std::vector<double> positions{dry};
  for (int steps = 0; steps < 400 && manager->IsPlaying(channel); ++steps) {
    Render(2048);
    usleep(20000);
    positions.push_back(Audio_GetTrackPos(v));
  }
  EXPECT_FALSE(manager->IsPlaying(channel));
  ASSERT_TRUE(voice->active);
  positions.push_back(Audio_GetTrackPos(v));
  for (size_t i = 1; i < positions.size(); ++i)
    EXPECT_GE(positions[i], positions[i - 1]) << "read " << i << " after the source ran dry";
  EXPECT_NEAR(positions.back(), static_cast<double>(kMonoSamples) / 22050.0, 1e-3);
  Audio_Tick();
  EXPECT_FALSE(voice->active);
}

// A looping stream that ends inside a chunk rewinds there and fills the rest
// of the chunk from the start of the sound, so the loop has no gap; without
// looping the chunk ends with the sound.
TEST(OggStreamChunks, ALoopingStreamRewindsInsideTheChunk) {
  std::vector<uint8_t> ogg = ReadFixture("sine_stereo_44100.ogg");
  constexpr int32_t kSoundBytes = static_cast<int32_t>(kStereoFrames * 4);
  static_assert(kSoundBytes > kOggChunkBytes && kSoundBytes < 2 * kOggChunkBytes);
  for (const bool loop : {false, true}) {
    SCOPED_TRACE(loop);
    SOggChannel ch;
    auto sound = std::make_shared<OggSource>();
    sound->data = ogg.data();
    sound->length = static_cast<uint32_t>(ogg.size());
    ch.sound = sound;
    OggErrorText errors;
    CMutex lock("OggMutex");
    ASSERT_TRUE(ch.Open(errors, lock));
    ch.decoderState = loop ? 2 : 1;
    std::vector<uint8_t> first(kOggChunkBytes), second(kOggChunkBytes);
    ASSERT_EQ(ch.DecodeInto(first.data(), loop, errors, lock), kOggChunkBytes);
    const int32_t filled = ch.DecodeInto(second.data(), loop, errors, lock);
    const int32_t rest = kSoundBytes - kOggChunkBytes;
    if (loop) {
      ASSERT_EQ(filled, kOggChunkBytes);
      EXPECT_TRUE(std::equal(second.begin() + rest, second.end(), first.begin()));
    } else {
      EXPECT_EQ(filled, rest);
      EXPECT_EQ(ch.DecodeInto(second.data(), loop, errors, lock), 0);
    }
    EXPECT_EQ(errors.Take(lock), "");
    ch.Close();
  }
}

TEST_F(OggTest, StreamLevelAndStopping) {
  Start({}, AudioDeviceMode::Loopback);
  const int32_t stream = Audio_CreateStream("music.ogg");
  EXPECT_EQ(stream, 300000);
  EXPECT_TRUE(console.Has("create stream 300000\n"));
  const int32_t v = Audio_PlaySimpleSound(stream, 1, 1);
  AudioVoice* voice = Audio_FindVoice(v);
  ASSERT_NE(voice, nullptr);
  double level = LoudestUntil(0.1, 50);
  // Amplitude 12000/32768 = 0.366: RMS about 0.26 mono, split over two channels.
  EXPECT_GT(level, 0.1);
  // A hard stop of a streamed voice waits for the worker to close its channel.
  Audio_DestroyStream(stream);
  RenderUntil([&] { return !voice->active; }, 50);
  EXPECT_FALSE(voice->active);
  EXPECT_EQ(Audio_DestroyStream(stream), -1);
  EXPECT_EQ(Audio_DestroyStream(400000), -1);
  EXPECT_TRUE(console.Has("audio_destroy_stream : Invalid stream id: 400000\n"));
  EXPECT_EQ(Audio_CreateStream("missing.ogg"), -1);
  EXPECT_TRUE(console.Has("audio_create_stream : could not file file 'missing.ogg'\n"));
}

// A seek on a paused streamed voice: the worker refills the source from the
// new place, counts its chunks from 0 again and leaves it paused there.
TEST_F(OggTest, SeekOnAPausedVoiceStaysPausedAtTheNewPosition) {
  Start({{"snd_music", 100, "music.ogg", 1.0f, 0, {0}}}, AudioDeviceMode::Loopback);
  const int32_t v = Audio_PlaySimpleSound(0, 1, 0);
  AudioVoice* voice = Audio_FindVoice(v);
  ASSERT_NE(voice, nullptr);
  SOggChannel* ch = Audio_Engine().ogg->GetChannel(voice->sourceIndex, -1);
  ASSERT_NE(ch, nullptr);
  RenderUntil([&] { return ch->chunksPlayed.load() >= 1; }, 200);
  ASSERT_GE(ch->chunksPlayed.load(), 1);
  Audio_PauseSound(v);
  ASSERT_TRUE(Audio_IsPaused(v));
  Audio_SetTrackPos(v, 0.5f);
  // The seek is done when the source is paused again at the new place (in
  // between it is stopped and refilled).
  auto seeked = [&] { return Audio_IsPaused(v) && std::abs(Audio_GetTrackPos(v) - 0.5) < 1e-6; };
  WaitForThread(seeked);
  EXPECT_TRUE(Audio_IsPaused(v));
  EXPECT_NEAR(Audio_GetTrackPos(v), 0.5, 1e-6);
  EXPECT_EQ(ch->chunksPlayed.load(), 0);
}

// A stream's file is looked for in the save area first, then in the game's
// folder; a new stream takes the lowest free slot; an id of the range whose
// slot is empty is refused without a message.
TEST_F(OggTest, StreamRecordsAndTheirSlots) {
  Start({});
  std::filesystem::create_directories(folder / "save");
  std::filesystem::copy_file(folder / "music.ogg", folder / "save" / "saved.ogg");
  std::filesystem::copy_file(folder / "music.ogg", folder / "saved.ogg");
  const int32_t a = Audio_CreateStream("music.ogg");
  const int32_t b = Audio_CreateStream("saved.ogg");
  ASSERT_EQ(a, 300000);
  ASSERT_EQ(b, 300001);
  const AudioSound* s = Audio_GetSound(b);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->fileName, LoadSave_SavePath("saved.ogg"));
  EXPECT_EQ(s->resolvedPath, s->fileName);
  EXPECT_EQ(Audio_GetSound(a)->fileName, LoadSave_BundlePath("music.ogg"));
  EXPECT_TRUE(s->streamed && s->compressed);
  EXPECT_EQ(s->alBuffer, 0u);
  EXPECT_EQ(s->channels, 1);
  EXPECT_EQ(s->length, 0.0f);
  EXPECT_EQ(Audio_GetType(b), 1);
  EXPECT_FALSE(Audio_Exists(b));

  EXPECT_EQ(Audio_DestroyStream(a), 1);
  console.text.clear();
  EXPECT_EQ(Audio_DestroyStream(a), -1);
  EXPECT_EQ(Audio_DestroyStream(399999), -1);
  EXPECT_EQ(console.text, "");
  EXPECT_EQ(Audio_CreateStream("music.ogg"), 300000);  // the lowest free slot
  EXPECT_EQ(Audio_CreateStream("music.ogg"), 300002);
}

TEST_F(OggTest, StreamWhoseFileVanishedFreesItsVoice) {
  Start({}, AudioDeviceMode::Loopback);
  const int32_t stream = Audio_CreateStream("music.ogg");
  ASSERT_EQ(stream, 300000);
  std::filesystem::remove(folder / "music.ogg");
  const int32_t v = Audio_PlaySimpleSound(stream, 1, 0);
  AudioVoice* voice = Audio_FindVoice(v);
  ASSERT_NE(voice, nullptr);
  RenderUntil([&] { return !voice->active; }, 50);
  EXPECT_FALSE(voice->active);
  EXPECT_TRUE(console.Has("Could not open Ogg file "));
}

// A manager's shutdown ends its worker and frees what it holds: messages the
// worker left since the last tick go with it, unwritten, and are not written
// by a later start either.
TEST_F(OggTest, ShutdownDropsTheErrorsTheWorkerLeft) {
  Start({}, AudioDeviceMode::Loopback);
  auto sound = std::make_shared<OggSource>();
  sound->name = "snd_gone";
  sound->path = (folder / "gone.ogg").string();
  sound->streamed = true;
  OggStreamManager m;
  ASSERT_TRUE(m.Init(0, 4, 1, {0}, [](const char*) { return 0; }));
  m.Play(0, sound, false, 0.0f);
  // The worker has taken the command once the channel stops playing.
  WaitForThread([&] { return !m.IsPlaying(0); });
  ASSERT_FALSE(m.IsPlaying(0));
  console.text.clear();
  m.Shutdown();
  EXPECT_EQ(console.text, "");
  ASSERT_TRUE(m.Init(0, 4, 1, {0}, [](const char*) { return 0; }));
  m.ReportErrors();
  m.Shutdown();
  EXPECT_EQ(console.text, "");
}

TEST_F(OggTest, StreamedAssetWithoutItsFileDoesNotStart) {
  Start({{"snd_gone", 100, "gone.ogg", 1.0f, 0, {0}}});
  const int32_t v = Audio_PlaySimpleSound(0, 1, 0);
  EXPECT_GE(v, 400001);  // a voice id, but nothing plays
  EXPECT_FALSE(Audio_IsPlaying(v));
  EXPECT_TRUE(console.Has("COggAudio::PlaySound- could not find audio file for sound snd_gone\n"));
  EXPECT_FALSE(Audio_Engine().voices[0]->active);
}

TEST_F(OggTest, OggVoicesAreNotTakenByOtherSounds) {
  Start({{"snd_music", 102, "", 1.0f, 0, mono}, {"snd_wav", 101, "w.wav", 1.0f, 0, SineWav(8000, 10, 440, 0.5)}});
  Audio_SetChannelCount(2);
  const int32_t ogg = Audio_PlaySimpleSound(0, 1, 1);
  const int32_t wav = Audio_PlaySimpleSound(1, 1, 0);
  ASSERT_GE(ogg, 400001);
  ASSERT_GE(wav, 400001);
  // A higher priority takes the non-Ogg voice, never the Ogg one.
  const int32_t again = Audio_PlaySimpleSound(1, 50, 0);
  EXPECT_EQ(Audio_FindVoice(again), Audio_Engine().voices[1].get());
  const int32_t third = Audio_PlaySimpleSound(1, 100, 0);
  EXPECT_EQ(Audio_FindVoice(third), Audio_Engine().voices[1].get());
  EXPECT_TRUE(Audio_IsPlaying(ogg));
  EXPECT_EQ(Audio_FindVoice(ogg), Audio_Engine().voices[0].get());
}

TEST_F(OggTest, SyncGroupIdsAndLimits) {
  Start({{"snd_mem", 102, "", 1.0f, 0, mono}, {"snd_wav", 101, "w.wav", 1.0f, 0, SineWav(8000, 1, 440, 0.5)}});
  EXPECT_EQ(Audio_CreateSyncGroup(false), 0);
  EXPECT_EQ(Audio_CreateSyncGroup(false), 1);
  EXPECT_EQ(Audio_CreateSyncGroup(false), 2);
  Audio_DestroySyncGroup(1);
  EXPECT_EQ(Audio_CreateSyncGroup(true), 1);

  EXPECT_EQ(Audio_PlayInSyncGroup(0, 1), -1);
  EXPECT_TRUE(console.Has("Error: cannot play uncompressed sounds in a sync group\n"));
  EXPECT_EQ(Audio_PlayInSyncGroup(0, 9), -1);
  Audio_StartSyncGroup(2);  // nothing added: nothing starts
  EXPECT_FALSE(Audio_SyncGroupIsPlaying(2));
  for (int i = 0; i < 32; ++i) ASSERT_EQ(Audio_PlayInSyncGroup(0, 0), i);
  EXPECT_EQ(Audio_PlayInSyncGroup(0, 0), -1);
  EXPECT_TRUE(console.Has("Too many sounds added to sync group, not adding this one.\n"));
  EXPECT_FALSE(Audio_SyncGroupIsPlaying(7));
}

TEST_F(OggTest, SilentMemberRejoinsInStep) {
  Start({{"snd_a", 102, "", 0.0f, 0, mono}, {"snd_b", 102, "", 1.0f, 0, mono}}, AudioDeviceMode::Loopback);
  const int32_t g = Audio_CreateSyncGroup(true);
  ASSERT_EQ(Audio_PlayInSyncGroup(g, 0), 0);
  ASSERT_EQ(Audio_PlayInSyncGroup(g, 1), 1);
  Audio_StartSyncGroup(g);
  double one = LoudestUntil(0.1, 50);
  ASSERT_GT(one, 0.1);
  for (int i = 0; i < 10; ++i) one = std::max(one, Render(1024));
  // The silent member comes back at the group's position: the two copies of
  // the same sound add up in phase, doubling the level.
  Audio_SoundGain(0, 1.0f, 0);
  double two = LoudestUntil(one * 1.8, 100);
  EXPECT_GT(two, one * 1.8);
  Audio_DestroySyncGroup(g);
}

// A stop and a start, or a pause and a resume, posted before the worker's
// next pass: the later one holds, so the group plays on and says it does.
TEST_F(OggTest, SyncGroupRequestsPostedAtOnceEndWithTheLater) {
  Start({{"snd_mem", 102, "", 1.0f, 0, mono}}, AudioDeviceMode::Loopback);
  const int32_t g = Audio_CreateSyncGroup(true);
  ASSERT_EQ(Audio_PlayInSyncGroup(g, 0), 0);
  Audio_StartSyncGroup(g);
  double level = LoudestUntil(0.1, 50);
  ASSERT_GT(level, 0.1);
  Audio_StopSyncGroup(g);
  Audio_StartSyncGroup(g);
  EXPECT_TRUE(Audio_SyncGroupIsPlaying(g));
  // Long enough for the worker to act on both requests and for a stopped
  // source's last samples to fade: the group must still be heard.
  RenderUntil([] { return false; }, 10);
  level = LoudestUntil(0.1, 50);
  EXPECT_GT(level, 0.1);

  Audio_PauseSyncGroup(g);
  Audio_ResumeSyncGroup(g);
  RenderUntil([] { return false; }, 10);
  level = LoudestUntil(0.1, 50);
  EXPECT_GT(level, 0.1) << "paused and resumed at once";
  Audio_DestroySyncGroup(g);
}

TEST(OggSyncMix, MixingRampsAndClamps) {
  int16_t mix[4] = {30000, -30000, 0, 100};
  const int16_t in[4] = {30000, -30000, 1000, 1000};
  OggSyncGroup::MixInto(mix, in, 4, 1.0f, 1.0f);
  EXPECT_EQ(mix[0], 32767);
  EXPECT_EQ(mix[1], -32767);  // not -32768
  EXPECT_EQ(mix[2], 1000);
  int16_t ramp[4] = {0, 0, 0, 0};
  const int16_t ones[4] = {1000, 1000, 1000, 1000};
  OggSyncGroup::MixInto(ramp, ones, 4, 0.0f, 1.0f);  // gains 0, 1/4, 2/4, 3/4
  EXPECT_EQ(ramp[0], 0);
  EXPECT_EQ(ramp[1], 250);
  EXPECT_EQ(ramp[2], 500);
  EXPECT_EQ(ramp[3], 750);
  // The sum is truncated toward zero, not the member's scaled sample alone:
  // 2 + -3 x 0.5 = 0.5 gives 0, and -2 + 3 x 0.5 = -0.5 gives 0.
  int16_t sums[2] = {2, -2};
  const int16_t halves[2] = {-3, 3};
  OggSyncGroup::MixInto(sums, halves, 2, 0.5f, 0.5f);
  EXPECT_EQ(sums[0], 0);
  EXPECT_EQ(sums[1], 0);
  // A gain far past 1 still clamps each sample on its own side, and a gain
  // that is not a number leaves the mix as it was.
  int16_t loud[3] = {0, 0, 7};
  const int16_t samples[3] = {30000, -30000, 5};
  OggSyncGroup::MixInto(loud, samples, 2, 1e6f, 1e6f);
  EXPECT_EQ(loud[0], 32767);
  EXPECT_EQ(loud[1], -32767);
  OggSyncGroup::MixInto(loud + 2, samples + 2, 1, NAN, NAN);
  EXPECT_EQ(loud[2], 7);
}

TEST_F(OggTest, SyncGroupPlaysOnItsOwnSource) {
  Start({{"snd_mem", 102, "", 1.0f, 0, mono}}, AudioDeviceMode::Loopback);
  const int32_t g = Audio_CreateSyncGroup(false);
  ASSERT_EQ(Audio_PlayInSyncGroup(g, 0), 0);
  ASSERT_EQ(Audio_PlayInSyncGroup(g, 0), 1);
  Audio_StartSyncGroup(g);
  EXPECT_TRUE(Audio_SyncGroupIsPlaying(g));
  double level = LoudestUntil(0.2, 50);
  // Two copies of the same sine add up.
  EXPECT_GT(level, 0.2);
  EXPECT_GT(Audio_SyncGroupGetTrackPos(g), 0.0);
  Audio_StopSyncGroup(g);
  EXPECT_FALSE(Audio_SyncGroupIsPlaying(g));
  RenderUntil([&] { return Render(1024) < 1e-4; }, 50);
  EXPECT_LT(Render(1024), 1e-4);
  // Started again, it plays its members from the start.
  Audio_StartSyncGroup(g);
  level = LoudestUntil(0.2, 50);
  EXPECT_GT(level, 0.2);
  Audio_DestroySyncGroup(g);
  EXPECT_DOUBLE_EQ(Audio_SyncGroupGetTrackPos(g), -1.0);
}

}  // namespace

namespace {

// Damaged copies of the fixture (bytes flipped at seeded places, or cut
// short) decode to a buffer or to nothing, never past their data.
TEST_F(OggTest, SeededDamageDecodesCleanly) {
  Start({});
  uint32_t seed = 2101988;
  auto next = [&seed] {
    seed = seed * 214013u + 2531011u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 60; ++round) {
    std::vector<uint8_t> bytes = (round % 2) ? mono : stereo;
    const ALint cleanSize = (round % 2) ? kMonoSamples * 2 : kStereoFrames * 4;
    if (round % 3 == 0) {
      bytes.resize(next() % bytes.size());
    } else {
      for (int k = 0; k < 1 + round % 7; ++k) bytes[next() % bytes.size()] ^= static_cast<uint8_t>(1 + next() % 255);
    }
    AudioSound s;
    s.name = "damaged";
    s.compressedData = bytes.data();
    s.compressedLength = static_cast<uint32_t>(bytes.size());
    uint32_t b = DecompressOgg(s, Audio_CheckError);
    if (b) {
      ALint size = -1;
      alGetBufferi(b, AL_SIZE, &size);
      // Never more samples than the undamaged file holds, give or take a block.
      EXPECT_LE(size, cleanSize * 2) << round;
      alDeleteBuffers(1, &b);
    }
    Ogg_ReadSoundInfo(s, Audio_ResolveBundleFile);
  }
}

// Damaged WAVE images: freealut either makes a buffer or refuses them.
TEST_F(OggTest, SeededDamageToWaveData) {
  const std::vector<uint8_t> good = SineWav(8000, 0.2, 440, 0.5);
  std::vector<SoundDef> sounds;
  uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 214013u + 2531011u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int i = 0; i < 40; ++i) {
    std::vector<uint8_t> bytes = good;
    if (i % 2) bytes.resize(next() % 60);
    for (int k = 0; k < 3; ++k) bytes[next() % std::min<size_t>(bytes.size(), 48)] ^= static_cast<uint8_t>(next());
    if (bytes.empty()) bytes.push_back(0);
    sounds.push_back({"w" + std::to_string(i), 101, "", 1, 0, bytes});
  }
  Start(sounds);
  int refused = 0;
  for (int32_t i = 0; i < 40; ++i) {
    const bool loaded = AudioBufferValid(Audio_GetSound(i)->alBuffer);
    refused += !loaded;
    const int32_t v = Audio_PlaySimpleSound(i, 1, 0);
    if (!loaded) {
      EXPECT_FALSE(Audio_IsPlaying(v)) << i;  // no data, no sound
    }
  }
  EXPECT_GE(refused, 20);  // at least every image cut inside its header
  Audio_Tick();
}

}  // namespace
