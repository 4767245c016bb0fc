// Emitters and the listener on the null device.
#include "audio_fixture.h"

using namespace audiotest;

namespace {

// Checks how emitter and listener settings reach OpenAL by setting them through the engine and
// reading the sources and the listener back. An emitter is a record in a table that belongs to the
// running engine; voices played on it take its settings when they start. Later changes travel by
// two routes: pitch and falloff reach a playing source at once, while position and gain wait for
// Audio_Tick, so tests of those must tick before reading.
class EmitterTest : public AudioTest {
 protected:
  // The engine can only start after the base set-up. The sound's own volume is 0.8 rather than 1,
  // so gain checks show whether it was multiplied in, and ten seconds of audio outlast the tests.
  void SetUp() override {
    AudioTest::SetUp();
    Start({{"snd_long", 101, "l.wav", 0.8f, 0, SineWav(8000, 10.0, 440, 0.5)}});
  }
};

TEST_F(EmitterTest, IdsGrowByEightAndFreedSlotsKeepTheirSettings) {
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Audio_EmitterCreate(), i);
  // Eight slots hold ids 0 to 7; the ninth create adds another eight, making 16.
  EXPECT_EQ(Audio_EmitterTableSize(), 16);

  Audio_EmitterPosition(3, 10, 20, 30);
  Audio_EmitterGain(3, 0.5f);
  Audio_EmitterPitch(3, 2.0f);
  Audio_SetEmitterFalloff(3, 50, 500, 2);
  Audio_EmitterFree(3);
  EXPECT_FALSE(Audio_EmitterExists(3));
  // The freed slot 3 is handed out before the unused slot 9, and nothing in it is reset.
  EXPECT_EQ(Audio_EmitterCreate(), 3);
  const AudioEmitter* e = Audio_Emitter(3);
  EXPECT_FLOAT_EQ(e->x, 10);
  EXPECT_FLOAT_EQ(e->z, 30);
  EXPECT_FLOAT_EQ(e->gain, 0.5f);
  EXPECT_FLOAT_EQ(e->pitch, 2.0f);
  EXPECT_FLOAT_EQ(e->falloffReference, 50);
  EXPECT_FLOAT_EQ(e->falloffMaximum, 500);
  EXPECT_FLOAT_EQ(e->falloffFactor, 2);

  // A fresh slot has the defaults.
  const AudioEmitter* fresh = Audio_Emitter(8);
  EXPECT_FLOAT_EQ(fresh->falloffReference, 100.0f);
  EXPECT_FLOAT_EQ(fresh->falloffMaximum, 100000.0f);
  EXPECT_FLOAT_EQ(fresh->falloffFactor, 1.0f);
  // Slot 8 was created but never written to, so it shows what a new emitter starts with.
  EXPECT_EQ(fresh->listenerMask, 1u);
}

TEST_F(EmitterTest, TheTableStartsEmptyWithTheEngine) {
  for (int i = 0; i < 9; ++i) Audio_EmitterCreate();
  Audio_EmitterGain(3, 0.5f);
  // Slot 3 is left free with a gain of 0.5, which a table surviving the restart would hand back.
  Audio_EmitterFree(3);
  LegacySound_Quit();
  Start({{"snd", 101, "s.wav", 1, 0, SineWav(8000, 1.0, 440, 0.5)}});
  EXPECT_EQ(Audio_EmitterTableSize(), 0);
  EXPECT_EQ(Audio_Emitter(3), nullptr);
  EXPECT_EQ(Audio_PlaySound(3, 0, 0, 1), -1);
  EXPECT_FALSE(console.Has("inactive emitter 3"));  // outside the table
  EXPECT_EQ(Audio_EmitterCreate(), 0);
  // A gain of 1 rather than a leftover value shows the slot was built anew.
  EXPECT_FLOAT_EQ(Audio_Emitter(0)->gain, 1.0f);
  EXPECT_EQ(Audio_EmitterTableSize(), 8);
  EXPECT_EQ(Audio_PlaySound(3, 0, 0, 1), -1);
  EXPECT_TRUE(console.Has("inactive emitter 3\n"));  // inside it, never made
}

TEST_F(EmitterTest, PlayOnEmitterSetsTheSourceFromIt) {
  const int32_t e = Audio_EmitterCreate();
  Audio_EmitterPosition(e, 100, 50, 0);
  Audio_EmitterVelocity(e, 1, 2, 3);
  Audio_EmitterGain(e, 0.5f);
  Audio_EmitterPitch(e, 1.5f);
  Audio_SetEmitterFalloff(e, 20, 400, 3);
  Audio_EmitterSetListenerMask(e, 6);
  const int32_t v = Audio_PlaySound(e, 0, 0, 1);
  ASSERT_GE(v, 400001);
  const ALuint s = SourceOf(v);
  // The sound's volume and the emitter's gain multiply: 0.8 x 0.5 = 0.4.
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_GAIN), 0.8f * 0.5f);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_PITCH), 1.5f);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_REFERENCE_DISTANCE), 20);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_MAX_DISTANCE), 400);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_ROLLOFF_FACTOR), 3);
  float pos[3];
  alGetSourcefv(s, AL_POSITION, pos);
  EXPECT_FLOAT_EQ(pos[0], 100);
  EXPECT_FLOAT_EQ(pos[1], 50);
  // Mask 6 is copied to the voice, replacing the default of 1.
  EXPECT_EQ(Audio_GetSoundListenerMask(v), 6u);

  // Moving the emitter moves the sound from the next tick on.
  Audio_EmitterPosition(e, -40, 7, 9);
  alGetSourcefv(s, AL_POSITION, pos);
  // Before the tick the source is still at the old x of 100.
  EXPECT_FLOAT_EQ(pos[0], 100);
  Audio_Tick();
  alGetSourcefv(s, AL_POSITION, pos);
  EXPECT_FLOAT_EQ(pos[0], -40);
  EXPECT_FLOAT_EQ(pos[2], 9);

  // Gain: a negative gain is ignored, 0 silences from the next tick.
  Audio_EmitterGain(e, -1.0f);
  // The negative value leaves the earlier 0.5 in place; it is not clamped to 0.
  EXPECT_FLOAT_EQ(Audio_Emitter(e)->gain, 0.5f);
  Audio_EmitterGain(e, 0.0f);
  Audio_Tick();
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_GAIN), 0.0f);

  Audio_EmitterPitch(e, 2.0f);
  // No tick comes between the call and this read, because pitch is pushed to playing sources
  // directly. The falloff below works the same way.
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_PITCH), 2.0f);
  Audio_SetEmitterFalloff(e, 5, 6, 7);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_REFERENCE_DISTANCE), 5);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_MAX_DISTANCE), 6);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_ROLLOFF_FACTOR), 7);
}

// The emitter has id 0, the same number as the sound, and exists before the play, so a mix-up of
// the two would move the source to x 500.
TEST_F(EmitterTest, SimplePlayDoesNotFollowAnEmitter) {
  const int32_t e = Audio_EmitterCreate();
  const int32_t v = Audio_PlaySimpleSound(0, 1, 0);
  Audio_EmitterPosition(e, 500, 0, 0);
  Audio_Tick();
  float pos[3];
  alGetSourcefv(SourceOf(v), AL_POSITION, pos);
  EXPECT_FLOAT_EQ(pos[0], 0);
}

// A play at a point sets an absolute source of its own and keeps the mask the
// voice had; a plain play then makes it relative again with the default mask,
// leaving the falloff distance and factor as the point play set them.
TEST_F(EmitterTest, PlayAtAPointAndAPlainPlayOnOneVoice) {
  const int32_t e = Audio_EmitterCreate();
  Audio_EmitterSetListenerMask(e, 6);
  // The voice is stopped at once, without a tick, so that the next play takes the same voice with
  // mask 6 still on it.
  Audio_StopVoice(Audio_FindVoice(Audio_PlaySound(e, 0, 0, 1)), true);
  // This pitch belongs to the sound, not to a voice, and is picked up by the play that follows.
  Audio_SoundPitch(0, 1.25f);

  const int32_t at = Audio_PlaySoundAt(0, 10, -20, 30, 40, 500, 2, 1, 1);
  AudioVoice* v = Audio_FindVoice(at);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v, Audio_Engine().voices[0].get());
  EXPECT_TRUE(v->loop);
  EXPECT_EQ(v->emitter, nullptr);
  EXPECT_EQ(Audio_GetSoundListenerMask(at), 6u);
  const ALuint s = SourceOf(at);
  // -1 is neither AL_TRUE nor AL_FALSE, so a query that writes nothing cannot pass.
  ALint relative = -1;
  alGetSourcei(s, AL_SOURCE_RELATIVE, &relative);
  EXPECT_EQ(relative, AL_FALSE);
  // With no emitter involved only the sound's own 0.8 remains.
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_GAIN), 0.8f);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_PITCH), 1.25f);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_REFERENCE_DISTANCE), 40);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_MAX_DISTANCE), 500);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_ROLLOFF_FACTOR), 2);
  float pos[3], vel[3];
  alGetSourcefv(s, AL_POSITION, pos);
  alGetSourcefv(s, AL_VELOCITY, vel);
  EXPECT_EQ((std::vector<float>{pos[0], pos[1], pos[2], vel[0], vel[1], vel[2]}),
            (std::vector<float>{10, -20, 30, 0, 0, 0}));

  Audio_StopVoice(v, true);
  const int32_t plain = Audio_PlaySimpleSound(0, 1, 0);
  ASSERT_EQ(Audio_FindVoice(plain), v);
  EXPECT_FALSE(v->loop);
  EXPECT_EQ(Audio_GetSoundListenerMask(plain), Audio_Engine().defaultListenerMask);
  alGetSourcei(s, AL_SOURCE_RELATIVE, &relative);
  EXPECT_EQ(relative, AL_TRUE);
  // Only the maximum distance goes back to its default; 40 and 2 below are the point play's
  // values.
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_MAX_DISTANCE), 100000);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_REFERENCE_DISTANCE), 40);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_ROLLOFF_FACTOR), 2);
  alGetSourcefv(s, AL_POSITION, pos);
  // A relative source at the origin sits on the listener.
  EXPECT_EQ((std::vector<float>{pos[0], pos[1], pos[2]}), (std::vector<float>{0, 0, 0}));
}

TEST_F(EmitterTest, FreeingFadesItsVoicesAndRefusesNewPlays) {
  const int32_t e = Audio_EmitterCreate();
  const int32_t v = Audio_PlaySound(e, 0, 1, 1);
  Audio_EmitterFree(e);
  // The voice id stops counting as playing as soon as the emitter is freed, before any tick.
  EXPECT_FALSE(Audio_IsPlaying(v));
  Audio_Tick();
  // Asked by sound index 0 this time: after the tick no voice of the sound is left.
  EXPECT_FALSE(Audio_IsPlaying(0));
  EXPECT_EQ(Audio_PlaySound(e, 0, 0, 1), -1);
  EXPECT_TRUE(console.Has("Audio_PlaySound Attempting to play sound on inactive emitter 0\n"));
  EXPECT_EQ(Audio_PlaySound(99, 0, 0, 1), -1);
  // Id 99 lies outside the table and is refused silently; only an unused slot inside it logs.
  EXPECT_FALSE(console.Has("inactive emitter 99"));
}

TEST_F(EmitterTest, BadIdsGiveTheDefaults) {
  EXPECT_FALSE(Audio_EmitterExists(-1));
  // The table is still empty here, so even id 0 does not exist.
  EXPECT_FALSE(Audio_EmitterExists(0));
  EXPECT_EQ(Audio_EmitterGetListenerMask(5), 1u);
  Audio_EmitterPosition(5, 1, 2, 3);  // ignored
  EXPECT_EQ(Audio_Emitter(5), nullptr);
}

TEST_F(EmitterTest, ListenerAndMasterGain) {
  Audio_SetListenerPosition(0, 1, 2, 3);
  // Had this call reached listener 0, the x read below would be 9 instead of 1.
  Audio_SetListenerPosition(1, 9, 9, 9);  // only listener 0 exists
  Audio_SetListenerOrientation(0, 0, 0, -1, 0, -1, 0);
  Audio_Tick();
  float pos[3], o[6];
  alGetListenerfv(AL_POSITION, pos);
  alGetListenerfv(AL_ORIENTATION, o);
  EXPECT_FLOAT_EQ(pos[0], 1);
  EXPECT_FLOAT_EQ(pos[2], 3);
  // OpenAL returns orientation as six floats, the forward vector and then the up vector, so
  // forward z is o[2] and up y is o[4].
  EXPECT_FLOAT_EQ(o[2], -1);
  EXPECT_FLOAT_EQ(o[4], -1);

  EXPECT_EQ(Audio_GetListenerInfo(1), -1);
  const int32_t info = Audio_GetListenerInfo(0);
  ASSERT_GE(info, 0);
  EXPECT_EQ(MapText(info, "name"), "default");
  EXPECT_EQ(MapNumber(info, "mask"), 1);
  const int32_t data = Audio_GetListenerData(0);
  EXPECT_EQ(MapSize(data), 12);
  EXPECT_EQ(MapNumber(data, "y"), 2);
  EXPECT_EQ(MapNumber(data, "up_y"), -1);

  Audio_SetMasterGain(0, -0.5f);
  // A negative master gain is clamped to 0, unlike an emitter's, which is ignored. It reaches
  // OpenAL without a tick.
  EXPECT_FLOAT_EQ(Audio_GetMasterGain(0), 0.0f);
  float gain = -1;
  alGetListenerf(AL_GAIN, &gain);
  EXPECT_FLOAT_EQ(gain, 0.0f);
  EXPECT_FLOAT_EQ(Audio_GetMasterGain(1), 0.0f);
}

// An OpenAL error still pending when the listener or an emitter's voices are
// pushed is read and logged by that push, under its own text.
TEST_F(EmitterTest, PushesLogTheErrorPendingAfterThem) {
  const ALenum kInvalidName = AL_INVALID_NAME;
  const std::string code = std::to_string(kInvalidName);
  // OpenAL holds an error until alGetError reads it, so this failed call leaves one for the next
  // push to find.
  alSourcef(0xDEADu, AL_GAIN, 1.0f);  // no such source
  AudioListener_Apply();
  EXPECT_TRUE(console.Has("Error setting listener position " + code + "\n"));
  // Reading the error clears it, so only the first push, the position, reports it.
  EXPECT_FALSE(console.Has("Error setting listener velocity"));
  EXPECT_EQ(alGetError(), AL_NO_ERROR);

  const int32_t e = Audio_EmitterCreate();
  ASSERT_GE(Audio_PlaySound(e, 0, 1, 1), 400001);
  AudioEmitters_Update();
  // An update with nothing pending logs nothing, which ties the later line to the error raised on
  // purpose.
  EXPECT_FALSE(console.Has("Error updating emitter"));
  alSourcef(0xDEADu, AL_GAIN, 1.0f);
  AudioEmitters_Update();
  EXPECT_TRUE(console.Has("Error updating emitter\n"));
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(EmitterTest, FalloffModels) {
  struct Case {
    int32_t model;
    ALint al;
  };
  // Model 1 comes again at the end, so the unknown model below has a known setting to leave alone,
  // different from model 6 just before it.
  for (const Case& c : {Case{0, AL_NONE}, Case{1, AL_INVERSE_DISTANCE}, Case{2, AL_INVERSE_DISTANCE_CLAMPED},
                        Case{3, AL_LINEAR_DISTANCE}, Case{4, AL_LINEAR_DISTANCE_CLAMPED}, Case{5, AL_EXPONENT_DISTANCE},
                        Case{6, AL_EXPONENT_DISTANCE_CLAMPED}, Case{1, AL_INVERSE_DISTANCE}}) {
    Audio_SetFalloffModel(c.model);
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), c.al) << c.model;
  }
  Audio_SetFalloffModel(7);
  EXPECT_TRUE(console.Has("Attempting to set audio falloff to unknown model\n"));
  // Model 7 is logged and the distance model stays at that of model 1.
  EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE);
}

}  // namespace
