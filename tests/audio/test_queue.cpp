// Buffer sounds, play queues (on the loopback device, so blocks finish
// exactly when rendered) and recording from a scripted capture device.
#include <algorithm>

#include "audio_fixture.h"
#include "runner/audio/audio_capture.h"

using namespace audiotest;

namespace {

std::vector<uint8_t> S16Tone(int samples, int16_t level) {
  std::vector<uint8_t> b;
  for (int i = 0; i < samples; ++i) PutU16(b, static_cast<uint16_t>(i % 20 < 10 ? level : -level));
  return b;
}

class QueueTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    Start({}, AudioDeviceMode::Loopback);
  }
};

TEST_F(QueueTest, BufferSoundArgumentsAndLengths) {
  const int32_t b = AddBuffer(S16Tone(16000, 8000));  // 32000 bytes
  const int32_t empty = AddBuffer({});
  const int32_t kilo = AddBuffer(std::vector<uint8_t>(1000, 0x80));

  EXPECT_EQ(Audio_CreateBufferSound(b, 2, 16000, 0, 0, 0), -1);
  // The argument errors are shown as they are, without the event around them.
  ASSERT_EQ(PlainErrors().size(), 1u);
  EXPECT_EQ(PlainErrors()[0], "audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)");
  EXPECT_EQ(Audio_CreateBufferSound(77, 4, 16000, 0, 0, 0), -1);
  EXPECT_TRUE(console.Has("audio_create_buffer_sound: Invalid buffer id: 77\n"));
  EXPECT_EQ(Audio_CreateBufferSound(empty, 4, 16000, 0, 0, 0), -1);
  EXPECT_TRUE(console.Has("audio_create_buffer_sound: not queueing data, buffer 1 is empty\n"));
  EXPECT_EQ(Audio_CreateBufferSound(b, 4, 16000, 0, 0, 3), -1);
  EXPECT_EQ(PlainErrors().back(),
            "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d");
  EXPECT_EQ(Audio_CreateBufferSound(kilo, 1, 8000, 900, 200, 0), -1);
  EXPECT_TRUE(console.Has("not enough data in buffer to create sound with offset 900 length 200"));
  // A negative length is no range of the buffer either (OpenAL would get a negative byte count).
  EXPECT_EQ(Audio_CreateBufferSound(kilo, 1, 8000, 100, -5, 0), -1);
  EXPECT_TRUE(console.Has("not enough data in buffer to create sound with offset 100 length -5"));

  const int32_t mono = Audio_CreateBufferSound(b, 4, 16000, 0, 0, 0);
  EXPECT_EQ(mono, 100000);
  EXPECT_FLOAT_EQ(Audio_GetSound(mono)->length, 1.0f);
  const int32_t stereo = Audio_CreateBufferSound(b, 4, 16000, 0, 0, 1);
  EXPECT_EQ(stereo, 100001);
  EXPECT_FLOAT_EQ(Audio_GetSound(stereo)->length, 0.5f);
  EXPECT_EQ(Audio_GetSound(stereo)->channels, 2);
  EXPECT_EQ(BufferUses(b), 2);

  // Rates are clamped; offset 100 with length 0 takes the rest.
  const int32_t slow = Audio_CreateBufferSound(kilo, 1, 500, 100, 0, 2);
  const int32_t fast = Audio_CreateBufferSound(kilo, 1, 96000, 0, 0, 0);
  ALint freq = 0, size = 0;
  alGetBufferi(Audio_GetSound(slow)->alBuffer, AL_FREQUENCY, &freq);
  alGetBufferi(Audio_GetSound(slow)->alBuffer, AL_SIZE, &size);
  EXPECT_EQ(freq, 1000);
  EXPECT_EQ(size, 900);
  alGetBufferi(Audio_GetSound(fast)->alBuffer, AL_FREQUENCY, &freq);
  EXPECT_EQ(freq, 48000);

  // The samples were copied: the buffer may change while the sound plays.
  const int32_t v = Audio_PlaySimpleSound(mono, 1, 0);
  std::fill_n(Buffer_Lookup(b)->GetData(), Buffer_Lookup(b)->GetSize(), 0);
  Render(441);
  EXPECT_GT(Render(4410), 0.05);
  EXPECT_TRUE(Audio_IsPlaying(v));

  EXPECT_EQ(Audio_FreeBufferSound(mono), 1);
  EXPECT_FALSE(Audio_IsPlaying(v));
  EXPECT_EQ(Audio_FreeBufferSound(mono), 0);
  EXPECT_EQ(BufferUses(b), 1);
  EXPECT_EQ(Audio_FreeBufferSound(stereo), 1);
  EXPECT_EQ(BufferUses(b), 0);
  EXPECT_EQ(Audio_FreeBufferSound(100000 + 50), 0);
}

// An OpenAL error pending when a buffer sound is made is logged by the check
// after its buffer is generated.
TEST_F(QueueTest, AnErrorPendingBeforeABufferSoundIsLoggedByItsFirstCheck) {
  const int32_t b = AddBuffer(S16Tone(1000, 8000));
  alSourcef(0xDEADu, AL_GAIN, 1.0f);  // no such source
  EXPECT_EQ(Audio_CreateBufferSound(b, 4, 8000, 0, 0, 0), 100000);
  EXPECT_TRUE(console.Has("OpenAL error: " + std::to_string(AL_INVALID_NAME) + " (Audio_CreateBufferSound(1))\n"));
  EXPECT_FALSE(console.Has("Audio_CreateBufferSound(2)"));
}

// A buffer sound belongs to group 0 like the package's own sounds: stopping
// the group's sounds stops it too; another group's stop leaves it playing.
TEST_F(QueueTest, StoppingGroupZeroStopsBufferSounds) {
  const int32_t b = AddBuffer(S16Tone(16000, 8000));
  const int32_t sound = Audio_CreateBufferSound(b, 4, 16000, 0, 0, 0);
  const int32_t voice = Audio_PlaySimpleSound(sound, 1, 0);
  ASSERT_TRUE(Audio_IsPlaying(voice));
  Audio_StopGroup(1);
  EXPECT_TRUE(Audio_IsPlaying(voice));
  Audio_StopGroup(0);
  EXPECT_FALSE(Audio_IsPlaying(voice));
}

TEST_F(QueueTest, FreedIdsAreTakenAgainLowestFirst) {
  const int32_t b = AddBuffer(S16Tone(1000, 8000));
  for (int32_t id : {100000, 100001, 100002}) EXPECT_EQ(Audio_CreateBufferSound(b, 4, 8000, 0, 0, 0), id);
  for (int32_t id : {200000, 200001, 200002}) EXPECT_EQ(Audio_CreatePlayQueue(4, 8000, 0), id);
  EXPECT_EQ(Audio_FreeBufferSound(100001), 1);
  EXPECT_EQ(Audio_FreeBufferSound(100000), 1);
  EXPECT_EQ(Audio_FreePlayQueue(200001), 1);
  EXPECT_EQ(Audio_GetSound(100001), nullptr);
  EXPECT_EQ(Audio_GetSound(200001), nullptr);
  for (int32_t id : {100000, 100001, 100003}) EXPECT_EQ(Audio_CreateBufferSound(b, 4, 8000, 0, 0, 0), id);
  for (int32_t id : {200001, 200003}) EXPECT_EQ(Audio_CreatePlayQueue(4, 8000, 0), id);
  EXPECT_EQ(BufferUses(b), 4);
}

TEST_F(QueueTest, QueuedBlocksComeBackInPlayOrder) {
  const int32_t q = Audio_CreatePlayQueue(4, 44100, 0);
  EXPECT_EQ(q, 200000);
  EXPECT_TRUE(console.Has("create queue 200000\n"));
  std::vector<int32_t> blocks;
  int32_t voice = -1;
  for (int i = 0; i < 3; ++i) {
    blocks.push_back(AddBuffer(S16Tone(4410, 8000)));  // 0.1 s each
    const int32_t v = Audio_QueueSound(q, blocks.back(), 0, 0);
    ASSERT_GE(v, 400001);
    if (voice < 0) voice = v;
    EXPECT_EQ(v, voice);  // the queue keeps one voice
  }
  EXPECT_EQ(BufferUses(blocks[0]), 1);
  EXPECT_LT(Render(4410), 1e-6);  // queueing does not start it
  EXPECT_EQ(Audio_PlaySimpleSound(q, 1, 0), voice + 1);
  EXPECT_EQ(Audio_PlaySimpleSound(q, 1, 0), -1);  // already playing
  for (int i = 0; i < 5; ++i) {
    Render(4410);
    Audio_Tick();
  }
  ASSERT_EQ(Events().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Events()[i].subtype, 74);
    EXPECT_EQ(MapNumber(Events()[i].map, "queue_id"), q);
    EXPECT_EQ(MapNumber(Events()[i].map, "buffer_id"), blocks[i]);
    EXPECT_EQ(MapNumber(Events()[i].map, "queue_shutdown"), 0);
    EXPECT_EQ(BufferUses(blocks[i]), 0);
  }
  EXPECT_EQ(Audio_FreePlayQueue(q), 1);
  EXPECT_EQ(Audio_FreePlayQueue(q), 0);
}

// Only audio_play_sound refuses a queue that is already playing. A play at a
// point or on an emitter takes the queue's voice again under a new voice id
// and moves its source there; the queue plays on.
TEST_F(QueueTest, APlayingQueueIsRefusedByThePlainPlayOnly) {
  const int32_t q = Audio_CreatePlayQueue(4, 44100, 0);
  const int32_t voice = Audio_QueueSound(q, AddBuffer(S16Tone(44100, 8000)), 0, 0);
  ASSERT_GE(voice, 400001);
  ASSERT_EQ(Audio_PlaySimpleSound(q, 1, 0), voice + 1);
  ASSERT_EQ(Audio_PlaySimpleSound(q, 1, 0), -1);
  EXPECT_EQ(Audio_PlaySoundAt(q, 10, 0, 0, 100, 1000, 1, 0, 1), voice + 2);
  const AudioVoice* v = Audio_FindVoice(voice + 2);
  ASSERT_NE(v, nullptr);
  ALint relative = 1;
  alGetSourcei(Audio_SourceOf(*v), AL_SOURCE_RELATIVE, &relative);
  EXPECT_EQ(relative, AL_FALSE) << "the source plays at the point now";
  const int32_t emitter = Audio_EmitterCreate();
  EXPECT_EQ(Audio_PlaySound(emitter, q, 0, 1), voice + 3);
  EXPECT_TRUE(Audio_IsPlaying(q));
  EXPECT_GT(Render(4410), 0.01);
}

// A voice the emitter update let go still holds its sound's buffer on its
// source; a queue that takes that voice plays its blocks all the same.
TEST_F(QueueTest, AQueueTakesTheVoiceAnEmitterLetGo) {
  const int32_t sound = Audio_CreateBufferSound(AddBuffer(S16Tone(441, 8000)), 4, 44100, 0, 0, 0);  // 10 ms
  const int32_t emitter = Audio_EmitterCreate();
  ASSERT_GE(Audio_PlaySound(emitter, sound, 0, 1), 400001);
  Render(4410);
  Audio_Tick();
  const AudioVoice* let = Audio_Engine().voices[0].get();
  ASSERT_FALSE(let->active);
  ALint bound = 0;
  alGetSourcei(Audio_SourceOf(*let), AL_BUFFER, &bound);
  ASSERT_NE(bound, 0);

  const int32_t q = Audio_CreatePlayQueue(4, 44100, 0);
  const int32_t block = AddBuffer(S16Tone(4410, 8000));
  const int32_t voice = Audio_QueueSound(q, block, 0, 0);
  ASSERT_GE(voice, 400001);
  EXPECT_FALSE(console.Has("OpenAL Error"));
  ASSERT_GE(Audio_PlaySimpleSound(q, 1, 0), 400001);
  EXPECT_GT(Render(2205), 0.01);
  Render(4410);
  Audio_Tick();
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(MapNumber(Events()[0].map, "buffer_id"), block);
  EXPECT_EQ(MapNumber(Events()[0].map, "queue_shutdown"), 0);
}

// audio_stop_sound on a queue that holds blocks but was never played leaves
// its voice alone: a later play of the queue plays the blocks.
TEST_F(QueueTest, StoppingAQueueThatNeverPlayedKeepsItPlayable) {
  const int32_t q = Audio_CreatePlayQueue(4, 44100, 0);
  const int32_t block = AddBuffer(S16Tone(44100, 8000));  // 1 s
  const int32_t voice = Audio_QueueSound(q, block, 0, 0);
  ASSERT_GE(voice, 400001);
  Audio_StopSound(q);
  Audio_Tick();
  EXPECT_EQ(Audio_Engine().voices[0]->stopCountdown, 0u);
  EXPECT_EQ(Audio_PlaySimpleSound(q, 1, 0), voice + 1);
  Audio_Tick();
  EXPECT_GT(Render(4410), 0.01);
}

// audio_stop_all fades every playing sound and leaves a play queue's voice
// that is not playing as it is. A queue whose blocks have not played yet still
// finds its voice, and plays them.
TEST_F(QueueTest, StoppingAllSoundsLeavesAQueueThatNeverPlayedPlayable) {
  const int32_t q = Audio_CreatePlayQueue(4, 44100, 0);
  const int32_t voice = Audio_QueueSound(q, AddBuffer(S16Tone(44100, 8000)), 0, 0);  // 1 s
  ASSERT_GE(voice, 400001);
  Audio_StopAll(false);
  Audio_Tick();
  EXPECT_EQ(Audio_Engine().voices[0]->stopCountdown, 0u);
  ASSERT_EQ(Audio_PlaySimpleSound(q, 1, 0), voice + 1);
  Audio_Tick();
  EXPECT_GT(Render(4410), 0.01) << "the queue's blocks did not play";
}

// A queue stopped by audio_stop_sound leaves its voice free once the tick
// has stopped it; audio_stop_all then leaves it so, and the next sound that
// takes that voice plays on past the tick.
TEST_F(QueueTest, StoppingAllSoundsDoesNotCutTheNextSoundOnAStoppedQueuesVoice) {
  const int32_t q = Audio_CreatePlayQueue(4, 44100, 0);
  ASSERT_GE(Audio_QueueSound(q, AddBuffer(S16Tone(44100, 8000)), 0, 0), 400001);  // 1 s
  ASSERT_GE(Audio_PlaySimpleSound(q, 1, 0), 400001);
  Render(441);
  Audio_StopSound(q);
  Audio_Tick();
  const AudioVoice* queueVoice = Audio_Engine().voices[0].get();
  ASSERT_FALSE(queueVoice->active);
  ASSERT_EQ(queueVoice->soundId, q);
  Audio_StopAll(false);
  const int32_t sound = Audio_CreateBufferSound(AddBuffer(S16Tone(44100, 8000)), 4, 44100, 0, 0, 0);  // 1 s
  const int32_t played = Audio_PlaySimpleSound(sound, 1, 0);
  ASSERT_GE(played, 400001);
  EXPECT_EQ(Audio_FindVoice(played), queueVoice) << "the new sound reads as stopping from its start";
  Audio_Tick();
  Audio_Tick();
  EXPECT_TRUE(Audio_IsPlaying(played)) << "the new sound was cut by a stop that came before it";
  EXPECT_GT(Render(4410), 0.01);
}

TEST_F(QueueTest, FreeingAQueueHandsBackUnplayedBlocks) {
  const int32_t q = Audio_CreatePlayQueue(1, 8000, 1);
  const int32_t a = AddBuffer(std::vector<uint8_t>(4000, 0x90));
  const int32_t b = AddBuffer(std::vector<uint8_t>(4000, 0x70));
  ASSERT_GE(Audio_QueueSound(q, a, 0, 0), 400001);
  ASSERT_GE(Audio_QueueSound(q, b, 0, 0), 400001);
  EXPECT_EQ(Audio_QueueSound(q, 55, 0, 0), -1);
  EXPECT_TRUE(console.Has("audio_queue_buffer_sound : Invalid buffer sound id: -1\n"));
  EXPECT_EQ(Audio_QueueSound(200009, a, 0, 0), -1);
  EXPECT_TRUE(console.Has("audio_queue_buffer_sound : Invalid queue id: 200009\n"));
  EXPECT_EQ(Audio_FreePlayQueue(q), 1);
  ASSERT_EQ(Events().size(), 2u);
  EXPECT_EQ(MapNumber(Events()[0].map, "buffer_id"), a);
  EXPECT_EQ(MapNumber(Events()[1].map, "buffer_id"), b);
  for (const auto& e : Events()) EXPECT_EQ(MapNumber(e.map, "queue_shutdown"), 1);
  EXPECT_EQ(BufferUses(a), 0);
  EXPECT_EQ(Audio_GetSound(kBufferSoundBase), nullptr);
  // The voice is free for anything else.
  const int32_t s = Audio_CreateBufferSound(a, 1, 8000, 0, 0, 0);
  EXPECT_GE(Audio_PlaySimpleSound(s, 1, 0), 400001);
}

TEST_F(QueueTest, QueueArguments) {
  EXPECT_EQ(Audio_CreatePlayQueue(4, 8000, 5), -1);
  EXPECT_EQ(PlainErrors().back(), "audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d");
  EXPECT_EQ(Audio_CreatePlayQueue(3, 8000, 0), -1);
  EXPECT_EQ(PlainErrors().back(), "audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)");
  const int32_t q = Audio_CreatePlayQueue(4, 100, 0);
  EXPECT_EQ(Audio_GetSound(q)->sampleRate, 1000);
  Audio_SetTrackPos(q, 1.0f);
  EXPECT_TRUE(console.Has("Error: audio_sound_set_track_position not supported on sound queues.\n"));
}

// A capture device whose waiting samples the test sets.
struct FakeCapture {
  static inline std::vector<std::string> names;
  static inline int32_t waiting = 0;
  static inline int opened = 0, closed = 0;
  static inline bool failOpen = false;
};

const AudioCaptureBackend kFakeCapture = {[] { return FakeCapture::names; },
                                          [](const char*, int32_t rate, int32_t ring) -> void* {
                                            if (FakeCapture::failOpen || rate != 16000 || ring != 32000) return nullptr;
                                            ++FakeCapture::opened;
                                            return &FakeCapture::opened;
                                          },
                                          [](void*) {},
                                          [](void*) {},
                                          [](void*) { ++FakeCapture::closed; },
                                          [](void*) { return FakeCapture::waiting; },
                                          [](void*, void* out, int32_t samples) {
                                            auto* p = static_cast<int16_t*>(out);
                                            for (int32_t i = 0; i < samples; ++i) p[i] = static_cast<int16_t>(i);
                                            FakeCapture::waiting -= samples;
                                          }};

class RecordTest : public QueueTest {
 protected:
  void SetUp() override {
    FakeCapture::names = {"Mic A", "Mic B"};
    FakeCapture::waiting = 0;
    FakeCapture::opened = FakeCapture::closed = 0;
    FakeCapture::failOpen = false;
    AudioCapture_Install(&kFakeCapture);
    QueueTest::SetUp();
  }
  void TearDown() override {
    QueueTest::TearDown();
    AudioCapture_Install(nullptr);
  }
};

TEST_F(RecordTest, RecordersAndTheirInfo) {
  EXPECT_EQ(Audio_GetRecorderCount(), 2);
  const int32_t m = Audio_GetRecorderInfo(1);
  ASSERT_GE(m, 0);
  EXPECT_EQ(MapText(m, "name"), "Mic B");
  EXPECT_EQ(MapNumber(m, "data_format"), 4);
  EXPECT_EQ(MapNumber(m, "sample_rate"), 16000);
  EXPECT_EQ(MapNumber(m, "index"), 1);
  EXPECT_EQ(MapNumber(m, "channels"), 0);
  EXPECT_EQ(Audio_GetRecorderInfo(2), -1);
  EXPECT_TRUE(console.Has("audio_get_recorder_info: device 2 no longer attached\n"));
  EXPECT_EQ(Audio_GetRecorderInfo(-1), -1);
  EXPECT_TRUE(console.Has("audio_get_recorder_info: device -1 not available\n"));
}

TEST_F(RecordTest, CapturedAudioArrivesWhenMoreThan100msWait) {
  Audio_GetRecorderCount();
  const int32_t ch = Audio_StartRecording(0);
  EXPECT_EQ(ch, 0);
  EXPECT_EQ(Audio_StartRecording(0), -1);
  EXPECT_TRUE(console.Has("audio_start_recording: device 0 already recording\n"));
  EXPECT_EQ(Audio_StartRecording(2), -1);
  EXPECT_TRUE(console.Has("audio_start_recording: device 2 not available\n"));
  EXPECT_EQ(Audio_StartRecording(3), -1);
  EXPECT_TRUE(console.Has("audio_start_recording: device 3 out of range\n"));

  FakeCapture::waiting = 1600;  // exactly 100 ms: left for later
  Audio_Tick();
  EXPECT_TRUE(Events().empty());
  FakeCapture::waiting = 1601;
  Audio_Tick();
  ASSERT_EQ(Events().size(), 1u);
  const PostedEvent e = Events()[0];
  EXPECT_EQ(e.subtype, 73);
  EXPECT_EQ(MapNumber(e.map, "data_len"), 3202);
  EXPECT_EQ(MapNumber(e.map, "channel_index"), 0);
  const int32_t buffer = static_cast<int32_t>(MapNumber(e.map, "buffer_id"));
  IBuffer* captured = Buffer_Lookup(buffer);
  ASSERT_NE(captured, nullptr);
  EXPECT_EQ(captured->GetUsedSize(), 3202);
  EXPECT_EQ(captured->GetData()[2], 1);  // the second sample
  EndEvent(e);
  EXPECT_EQ(Buffer_Lookup(buffer), nullptr);  // deleted after the event

  EXPECT_EQ(Audio_StopRecording(ch), 0);
  EXPECT_EQ(FakeCapture::closed, 1);
  EXPECT_EQ(Audio_StopRecording(ch), -1);
  EXPECT_TRUE(console.Has("audio_stop_recording : recorder 0 is not currently recording\n"));

  FakeCapture::failOpen = true;
  EXPECT_EQ(Audio_StartRecording(1), -1);
  EXPECT_TRUE(console.Has("audio_start_recording : Unable to open recording device 'Mic B'\n"));
}

}  // namespace
