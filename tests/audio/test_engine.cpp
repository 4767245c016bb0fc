// Voice life cycles on the null device: ids, the pool, priorities, stops,
// gains and fades, pitch, pause and resume, rebuilding the pool.
#include <AL/alc.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "audio_fixture.h"

using namespace audiotest;

namespace {

std::vector<SoundDef> TwoLongSounds() {
  // Ten seconds each: they keep playing for the whole test on the null device.
  return {{"snd_a", 101, "a.wav", 1.0f, 0, SineWav(8000, 10.0, 440, 0.5)},
          {"snd_b", 101, "b.wav", 0.5f, 0, SineWav(8000, 10.0, 220, 0.5)}};
}

class EngineTest : public AudioTest {};

TEST_F(EngineTest, VoiceIdsStartAt400001AndNeverRepeat) {
  Start(TwoLongSounds());
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), 400001);
  EXPECT_EQ(Audio_PlaySimpleSound(1, 1, 0), 400002);
  Audio_StopAll(true);
  // The same pool records come back, the ids go on.
  for (int i = 3; i < 1000; ++i) {
    int32_t id = Audio_PlaySimpleSound(0, 1, 0);
    ASSERT_EQ(id, 400000 + i);
    Audio_StopVoice(Audio_FindVoice(id), true);
  }
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), 401000);
  EXPECT_LE(Audio_Engine().voices.size(), 3u);
}

TEST_F(EngineTest, AVoiceIdNamesOnlyItsOwnPlay) {
  Start(TwoLongSounds());
  const int32_t first = Audio_PlaySimpleSound(0, 1, 0);
  Audio_StopVoice(Audio_FindVoice(first), true);
  const int32_t second = Audio_PlaySimpleSound(1, 1, 0);
  ASSERT_EQ(second, 400002);
  EXPECT_EQ(Audio_FindVoice(second), Audio_Engine().voices[0].get());  // the same voice
  EXPECT_EQ(Audio_FindVoice(first), nullptr);
  EXPECT_FALSE(Audio_IsPlaying(first));
  for (int32_t bad : {INT32_MIN, -1, 0, 400000, 400003, INT32_MAX}) EXPECT_EQ(Audio_FindVoice(bad), nullptr) << bad;

  // Rebuilding the pool ends every play; the ids go on.
  Audio_SetChannelCount(4);
  EXPECT_EQ(Audio_FindVoice(second), nullptr);
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), 400003);
  // A new start of the engine starts the ids again.
  LegacySound_Quit();
  Start(TwoLongSounds());
  EXPECT_EQ(Audio_FindVoice(400003), nullptr);
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), 400001);
}

TEST_F(EngineTest, FullPoolTakesTheFirstLowerPriorityVoiceOnly) {
  Start(TwoLongSounds());
  std::vector<int32_t> ids;
  for (int i = 0; i < 128; ++i) ids.push_back(Audio_PlaySimpleSound(0, 5, 0));
  ASSERT_EQ(Audio_Engine().voices.size(), 128u);
  for (int32_t id : ids) ASSERT_TRUE(Audio_IsPlaying(id));

  EXPECT_EQ(Audio_PlaySimpleSound(1, 5, 0), -1);  // equal priority: no voice
  EXPECT_EQ(Audio_PlaySimpleSound(1, 4, 0), -1);
  const int32_t taken = Audio_PlaySimpleSound(1, 6, 0);
  ASSERT_GT(taken, 400128);
  EXPECT_FALSE(Audio_IsPlaying(ids[0]));  // the first voice in the list lost its sound
  EXPECT_TRUE(Audio_IsPlaying(ids[1]));
  EXPECT_EQ(Audio_FindVoice(taken), Audio_Engine().voices[0].get());

  // A soft-stopped voice is the first candidate whatever its place.
  Audio_StopSound(ids[50]);
  const int32_t next = Audio_PlaySimpleSound(1, 6, 0);
  EXPECT_EQ(Audio_FindVoice(next), Audio_Engine().voices[50].get());
}

TEST_F(EngineTest, SoftStopMutesAtOnceAndStopsOnTheFirstTick) {
  Start(TwoLongSounds());
  const int32_t v = Audio_PlaySimpleSound(0, 1, 0);
  const ALuint source = SourceOf(v);
  ASSERT_NE(source, 0u);
  Audio_StopSound(v);
  EXPECT_FLOAT_EQ(SourceFloat(source, AL_GAIN), 0.0f);
  EXPECT_FALSE(Audio_IsPlaying(v));  // the voice is no longer found
  EXPECT_TRUE(Audio_IsPlaying(0));   // but its source still plays, muted
  Audio_Tick();
  ALint state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_STOPPED);
  EXPECT_FALSE(Audio_IsPlaying(0));
  EXPECT_FALSE(Audio_Engine().voices[0]->active);
}

TEST_F(EngineTest, StopSoundActsOnEveryVoiceOfTheSound) {
  Start(TwoLongSounds());
  const int32_t a1 = Audio_PlaySimpleSound(0, 1, 0), a2 = Audio_PlaySimpleSound(0, 1, 0);
  const int32_t b = Audio_PlaySimpleSound(1, 1, 0);
  Audio_StopSound(0);
  EXPECT_FALSE(Audio_IsPlaying(a1));
  EXPECT_FALSE(Audio_IsPlaying(a2));
  EXPECT_TRUE(Audio_IsPlaying(b));
  Audio_StopAll(false);
  EXPECT_FALSE(Audio_IsPlaying(b));
  Audio_Tick();
  EXPECT_FALSE(Audio_IsPlaying(1));
}

TEST_F(EngineTest, MissingSoundAndBadIds) {
  Start(TwoLongSounds());
  EXPECT_EQ(Audio_PlaySimpleSound(999, 1, 0), 0);
  EXPECT_TRUE(console.Has("Error: no sound exists for soundid 999\n"));
  EXPECT_EQ(Audio_PlaySimpleSound(2, 1, 0), 0);  // the table's size names nothing
  EXPECT_EQ(Audio_PlaySimpleSound(-1, 1, 0), 0);
  EXPECT_EQ(Audio_PlaySimpleSound(100000, 1, 0), 0);
  EXPECT_EQ(Audio_PlaySimpleSound(350000, 1, 0), 0);
  EXPECT_EQ(Audio_GetSound(400001), nullptr);
  EXPECT_FALSE(Audio_IsPlaying(400001));
  EXPECT_EQ(Audio_GetType(0), 0);
  EXPECT_EQ(Audio_GetType(5), -1);
  EXPECT_EQ(Audio_GetName(1), "snd_b");
  EXPECT_EQ(Audio_GetName(7), "<undefined>");
}

TEST_F(EngineTest, SourceTakesRecordGainAndPitchAndTheTickAppliesVoiceGain) {
  Start(TwoLongSounds());
  const int32_t v = Audio_PlaySimpleSound(1, 1, 0);
  const ALuint s = SourceOf(v);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_GAIN), 0.5f);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_MAX_DISTANCE), 100000.0f);
  ALint relative = 0;
  alGetSourcei(s, AL_SOURCE_RELATIVE, &relative);
  EXPECT_EQ(relative, AL_TRUE);

  Audio_SoundGain(v, 2.0f, 0);  // a voice may be louder than its sound
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_GAIN), 1.0f);
  EXPECT_FLOAT_EQ(Audio_SoundGetGain(v), 2.0f);
  Audio_SoundGain(1, 0.25f, 0);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_GAIN), 0.5f);
  Audio_Tick();
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_GAIN), 0.5f);
}

TEST_F(EngineTest, FadesLastTheRoomSpeedsFrameCountAndStopAtOne) {
  Start(TwoLongSounds());
  struct Case {
    int32_t roomSpeed;
    int32_t ms;
    int32_t frames;
  };
  for (const Case& c : {Case{60, 1000, 62}, Case{0, 1000, 30}, Case{30, 10, 1}, Case{1000, 5, 5}}) {
    SetRoomSpeed(c.roomSpeed);
    EXPECT_EQ(Audio_FadeFrames(c.ms), c.frames) << c.roomSpeed << " " << c.ms;
  }

  SetRoomSpeed(60);
  Audio_SoundGain(0, 0.0f, 1000);
  EXPECT_EQ(Audio_GetSound(0)->fadeFrames, 62);
  for (int i = 0; i < 61; ++i) Audio_Tick();
  EXPECT_GT(Audio_SoundGetGain(0), 0.0f);
  Audio_Tick();
  EXPECT_NEAR(Audio_SoundGetGain(0), 0.0f, 1e-5);
  EXPECT_EQ(Audio_GetSound(0)->fadeFrames, 0);

  const int32_t v = Audio_PlaySimpleSound(1, 1, 0);
  SetRoomSpeed(30);
  Audio_SoundGain(v, 2.0f, 500);  // 15 frames of +1/15: clamped at 1.0
  for (int i = 0; i < 20; ++i) Audio_Tick();
  EXPECT_FLOAT_EQ(Audio_SoundGetGain(v), 1.0f);
}

TEST_F(EngineTest, PitchIsClampedAndAppliedToVoices) {
  Start(TwoLongSounds());
  const int32_t v = Audio_PlaySimpleSound(0, 1, 0);
  struct Case {
    float in, out;
  };
  for (const Case& c : {Case{0.0f, 0.0039f}, Case{1000.0f, 256.0f}, Case{1.5f, 1.5f}}) {
    Audio_SoundPitch(0, c.in);
    EXPECT_FLOAT_EQ(Audio_SoundGetPitch(0), c.out);
    EXPECT_FLOAT_EQ(SourceFloat(SourceOf(v), AL_PITCH), c.out);
  }
  Audio_SoundPitch(v, 0.5f);
  EXPECT_FLOAT_EQ(Audio_SoundGetPitch(v), 0.5f);
  EXPECT_FLOAT_EQ(Audio_SoundGetPitch(0), 1.5f);
}

TEST_F(EngineTest, PauseAndResume) {
  Start(TwoLongSounds());
  const int32_t a = Audio_PlaySimpleSound(0, 1, 0), b = Audio_PlaySimpleSound(1, 1, 0);
  Audio_PauseSound(a);
  EXPECT_TRUE(Audio_IsPaused(a));
  EXPECT_TRUE(Audio_IsPlaying(a));  // a paused voice counts as playing
  EXPECT_FALSE(Audio_IsPaused(b));
  Audio_PauseAll();
  EXPECT_TRUE(Audio_IsPaused(1));
  Audio_ResumeSound(0);
  EXPECT_FALSE(Audio_IsPaused(a));
  EXPECT_TRUE(Audio_IsPaused(b));
  Audio_ResumeAll();
  EXPECT_FALSE(Audio_IsPaused(b));
  EXPECT_TRUE(Audio_IsPlaying(b));
}

TEST_F(EngineTest, ChannelCountRebuildsThePool) {
  Start(TwoLongSounds());
  const int32_t v = Audio_PlaySimpleSound(0, 1, 0);
  Audio_SetChannelCount(128);  // same size: nothing happens
  EXPECT_TRUE(Audio_IsPlaying(v));
  EXPECT_FALSE(console.Has("Audio setting channel count"));
  Audio_SetChannelCount(0);
  EXPECT_TRUE(console.Has("Audio setting channel count to 2\n"));
  EXPECT_EQ(Audio_Engine().poolSize, 2);
  EXPECT_EQ(Audio_Engine().sources.size(), 2u);
  EXPECT_FALSE(Audio_IsPlaying(0));
  EXPECT_GT(Audio_PlaySimpleSound(0, 1, 0), v);
  EXPECT_GT(Audio_PlaySimpleSound(0, 1, 0), v);
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), -1);  // two voices, same priority
}

TEST_F(EngineTest, TrackPositionAndLength) {
  Start(TwoLongSounds());
  EXPECT_NEAR(Audio_GetLength(0), 10.0, 1e-4);
  Audio_SetTrackPos(0, 12.0f);  // beyond the length: nothing
  EXPECT_DOUBLE_EQ(Audio_GetTrackPos(0), 0.0);
  Audio_SetTrackPos(0, 4.0f);
  EXPECT_DOUBLE_EQ(Audio_GetTrackPos(0), 4.0);
  const int32_t v = Audio_PlaySimpleSound(0, 1, 0);
  EXPECT_GE(Audio_GetTrackPos(v), 4.0);
  EXPECT_LT(Audio_GetTrackPos(v), 5.0);
  Audio_SetTrackPos(v, 7.5f);
  EXPECT_GE(Audio_GetTrackPos(v), 7.5);
  EXPECT_NEAR(Audio_GetLength(v), 10.0, 1e-4);
  EXPECT_DOUBLE_EQ(Audio_GetLength(77), -1.0);
}

// A sound that ended on its own keeps its voice active (it is no longer
// playing) until a new play takes that voice back.
TEST_F(EngineTest, AnEndedSoundKeepsItsVoiceUntilANewPlayReclaimsIt) {
  Start({{"snd_short", 101, "s.wav", 1.0f, 0, SineWav(8000, 0.02, 440, 0.5)}});
  const int32_t first = Audio_PlaySimpleSound(0, 1, 0);
  const ALuint source = SourceOf(first);
  ASSERT_NE(source, 0u);
  ALint state = AL_PLAYING;
  for (int i = 0; i < 5000 && state != AL_STOPPED; ++i) {
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state != AL_STOPPED) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(state, AL_STOPPED);
  Audio_Tick();
  AudioVoice* voice = Audio_Engine().voices[0].get();
  EXPECT_TRUE(voice->active);
  EXPECT_FALSE(Audio_IsPlaying(first));
  const int32_t second = Audio_PlaySimpleSound(0, 1, 0);
  EXPECT_EQ(Audio_FindVoice(second), voice);
  EXPECT_EQ(Audio_Engine().voices.size(), 1u);
}

TEST_F(EngineTest, NoAudioLeavesEverythingOff) {
  Audio_SetDisabled(true);
  Audio_SetNewAudio(true);
  LegacySound_Init();
  EXPECT_FALSE(Audio_NewAudio());
  EXPECT_FALSE(AudioDevice_IsOpen());
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), -1);
  EXPECT_EQ(Audio_EmitterCreate(), -1);
  EXPECT_FALSE(Audio_IsPlaying(0));
  EXPECT_EQ(Audio_GetType(0), -1);
  SoundTick();
  EXPECT_TRUE(Audio_Engine().voices.empty());
}

}  // namespace

namespace {

// The tests run on OpenAL Soft's null back end, never on sound hardware.
TEST_F(EngineTest, TestsRunWithoutSoundHardware) {
  Start({});
  EXPECT_STREQ(alcGetString(nullptr, ALC_DEFAULT_ALL_DEVICES_SPECIFIER), "No Output");
}

}  // namespace

namespace {

// Without any device (none could be opened) the engine keeps going: plays
// give voice ids that never sound, and nothing touches a missing source.
TEST_F(EngineTest, WithoutADeviceNothingSounds) {
  Audio_SetNewAudio(true);
  package = BuildPackage(TwoLongSounds());
  const uint8_t* base = package.bytes.data();
  ASSERT_TRUE(Audio_Load(base + package.sondAt, static_cast<uint32_t>(package.sondLen), base, package.bytes.size()));
  Audio_WAVs(base + package.audoAt, static_cast<uint32_t>(package.audoLen), base, package.bytes.size(), 0);
  Audio_Init();
  Audio_Prepare();
  EXPECT_FALSE(AudioBufferValid(Audio_GetSound(0)->alBuffer));
  const int32_t v = Audio_PlaySimpleSound(0, 1, 0);
  EXPECT_GE(v, 400001);
  EXPECT_FALSE(Audio_IsPlaying(v));
  const int32_t e = Audio_EmitterCreate();
  EXPECT_EQ(Audio_PlaySound(e, 1, 1, 1), 400002);
  Audio_SoundGain(0, 0.5f, 100);
  Audio_SetChannelCount(8);
  Audio_Tick();
  EXPECT_DOUBLE_EQ(Audio_GetLength(0), -1.0);
  Audio_Quit();
}

}  // namespace
