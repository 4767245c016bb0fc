// What the loopback device mixes: levels, gains, distance falloff and the
// end of a sound.
#include "audio_fixture.h"

using namespace audiotest;

namespace {

constexpr int kRate = 44100;

// Zero crossings of the left channel of interleaved stereo samples.
int Crossings(const std::vector<float>& stereo) {
  int n = 0;
  for (size_t i = 2; i < stereo.size(); i += 2)
    if ((stereo[i - 2] < 0) != (stereo[i] < 0)) ++n;
  return n;
}

class MixTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    Start({{"snd_sine", 101, "sine.wav", 1.0f, 0, SineWav(kRate, 2.0, 441, 0.5)},
           {"snd_click", 101, "click.wav", 1.0f, 0, SineWav(kRate, 0.05, 441, 0.5)}},
          AudioDeviceMode::Loopback);
  }
};

TEST_F(MixTest, SinePlaysAtItsLevelAndPitch) {
  EXPECT_LT(Render(4410), 1e-6);  // nothing plays yet
  const int32_t v = Audio_PlaySimpleSound(0, 1, 0);
  ASSERT_GE(v, 400001);
  Render(441);  // let the mixer's start-up ramp pass
  const double level = Render(4410);
  // A centred mono sine of amplitude 0.5 (RMS 0.354) split over two channels.
  EXPECT_GT(level, 0.20);
  EXPECT_LT(level, 0.36);
  // 441 Hz for 0.1 s: 88 or 89 zero crossings.
  EXPECT_NEAR(Crossings(last), 88, 2);

  Audio_SoundGain(v, 0.5f, 0);
  Render(441);
  EXPECT_NEAR(Render(4410) / level, 0.5, 0.02);

  Audio_SoundPitch(v, 2.0f);
  Render(441);
  Render(4410);
  EXPECT_NEAR(Crossings(last), 176, 3);

  Audio_StopSound(v);
  Render(441);
  EXPECT_LT(Render(4410), 1e-4);  // muted at once
}

TEST_F(MixTest, EmitterDistanceFollowsInverseDistanceFalloff) {
  const int32_t e = Audio_EmitterCreate();
  const int32_t v = Audio_PlaySound(e, 0, 1, 1);
  ASSERT_GE(v, 400001);
  Render(441);
  const double near = Render(4410);  // at the listener: distance 0
  // Reference 100, factor 1: 100 / (100 + (300 - 100)) = 1/3 at distance 300.
  Audio_EmitterPosition(e, 0, 0, 300);
  Audio_Tick();
  Render(4410);
  EXPECT_NEAR(Render(4410) / near, 1.0 / 3.0, 0.02);
  // Factor 2: 100 / (100 + 2 * 200) = 1/5.
  Audio_SetEmitterFalloff(e, 100, 100000, 2);
  Render(4410);
  EXPECT_NEAR(Render(4410) / near, 1.0 / 5.0, 0.02);
  // Emitter gain 0.5 on top, from the next tick.
  Audio_EmitterGain(e, 0.5f);
  Audio_Tick();
  Render(4410);
  EXPECT_NEAR(Render(4410) / near, 0.1, 0.01);
}

TEST_F(MixTest, AnEndedVoiceStaysUntilReclaimed) {
  const int32_t v = Audio_PlaySimpleSound(1, 1, 0);
  AudioVoice* voice = Audio_FindVoice(v);
  ASSERT_NE(voice, nullptr);
  Render(4410);  // the 50 ms sound ends
  Audio_Tick();
  EXPECT_FALSE(Audio_IsPlaying(v));
  EXPECT_TRUE(voice->active);  // a non-emitter voice waits for the next play
  const int32_t next = Audio_PlaySimpleSound(0, 1, 0);
  EXPECT_EQ(Audio_FindVoice(next), voice);

  // On an emitter the tick detaches it.
  const int32_t e = Audio_EmitterCreate();
  const int32_t w = Audio_PlaySound(e, 1, 0, 1);
  AudioVoice* ev = Audio_FindVoice(w);
  ASSERT_NE(ev, nullptr);
  Render(4410);
  Audio_Tick();
  EXPECT_FALSE(ev->active);
  EXPECT_EQ(ev->emitter, nullptr);
}

TEST_F(MixTest, LoopingSoundKeepsPlaying) {
  const int32_t v = Audio_PlaySimpleSound(1, 1, 1);
  for (int i = 0; i < 5; ++i) Render(4410);
  EXPECT_TRUE(Audio_IsPlaying(v));
  EXPECT_GT(Render(4410), 0.1);
}

}  // namespace
