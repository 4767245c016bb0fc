// Engine state, the voice pool and the per-frame update.
#include <AL/al.h>

#include <atomic>
#include <memory>

#include "runner/audio/audio_lifetime.h"
#include "runner/audio/audio_log.h"
#include "runner/audio/voice_engine.h"
#include "runner/audio/legacy_sound.h"
#include "runner/audio/ogg_audio.h"
#include "runner/core/console.h"
#include "runner/shell/profiler.h"

namespace {

// Advances a running fade by one frame: gain += step, clamped to 0..1.
void StepFade(float& gain, float step, int32_t& frames) {
  // A count of 0 means that no fade runs, and the gain is left alone. From 1.0 with a step of
  // -0.25 and 4 frames, four calls end at 0.0 with the count at 0.
  if (frames <= 0) return;
  gain += step;
  if (gain < 0.0f) gain = 0.0f;
  if (gain > 1.0f) gain = 1.0f;
  --frames;
}

}  // namespace

AudioEngine& Audio_Engine() { return g_AudioGame.engine; }

// State that belongs to the running game, replaced by Audio_ResetGame. What must outlive a game,
// such as the device and the disabled switch, is in g_AudioProcess.
AudioGame g_AudioGame;
AudioProcess g_AudioProcess;

void Audio_ResetGame() {
  // Sounds and OpenAL objects are released while the engine's tables still exist. The object is
  // then rebuilt in the same storage, so its address does not change.
  Sound_FreeAll();
  if (g_AudioGame.engine.initialised) Audio_Quit();
  std::destroy_at(&g_AudioGame);
  std::construct_at(&g_AudioGame);
}

void Audio_SetNewAudio(bool on) { g_AudioGame.engine.newAudio = on; }
bool Audio_NewAudio() { return g_AudioGame.engine.newAudio; }
void Audio_SetDisabled(bool on) { g_AudioProcess.disabled = on; }
bool Audio_Disabled() { return g_AudioProcess.disabled; }
bool Audio_Active() { return g_AudioGame.engine.newAudio && !g_AudioProcess.disabled; }

int32_t Audio_CheckError(const char* text) {
  // Reading the error also clears it, so an error is reported to one caller only. The code is
  // returned even when the log is already full.
  ALenum error = alGetError();
  if (error == AL_NO_ERROR) return 0;
  // A device that fails, fails on every frame: the log keeps the first errors
  // only. An audio group's loader checks for errors too.
  static std::atomic<int> logged{0};
  constexpr int kMaxLogged = 32;
  // Errors 1 to 32 are logged, the 33rd writes the closing line, and later ones return here
  // without raising the counter further.
  if (logged.load() > kMaxLogged) return error;
  if (++logged > kMaxLogged) {
    Audio_DebugConsole().Output("OpenAL error: further errors are not logged\n");
    return error;
  }
  if (text) Audio_DebugConsole().Output("OpenAL error: %d (%s)\n", error, text);
  else Audio_DebugConsole().Output("OpenAL error: %d\n", error);
  return error;
}

ALuint Audio_SourceOf(const AudioVoice& voice) {
  // 0 is not a name OpenAL gives to a source, so callers take it as "no source".
  if (voice.sourceIndex < 0 || static_cast<size_t>(voice.sourceIndex) >= g_AudioGame.engine.sources.size()) return 0;
  return g_AudioGame.engine.sources[static_cast<size_t>(voice.sourceIndex)];
}

static ALint SourceState(const AudioVoice& voice) {
  ALuint source = Audio_SourceOf(voice);
  if (!source) return AL_INITIAL;
  ALint state = AL_INITIAL;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  return state;
}

// Streamed and compressed sounds are played by COggAudio, the rest directly from an OpenAL buffer.
// A null sound counts as not Ogg.
static bool SoundIsOgg(const AudioSound* sound) { return sound && (sound->streamed || sound->compressed); }

void Audio_CreateSources(int32_t n) {
  AudioEngine& e = g_AudioGame.engine;
  // The names start at 0, so a failed alGenSources leaves entries that Audio_SourceOf reports as
  // no source.
  e.sources.assign(static_cast<size_t>(n), 0);
  alGetError();
  alGenSources(n, e.sources.data());
  ALenum error = alGetError();
  if (error != AL_NO_ERROR) g_Console.debug->Output("Error creating audio sources %d\n", error);
  if (!e.ogg) e.ogg = std::make_unique<COggAudio>();
  // The manager is given the address of the engine's own list, and its channels are numbered as
  // the sources are: Audio_StartVoice passes a voice's sourceIndex as the channel.
  e.ogg->Init(4, n, &e.sources, Audio_CheckError);
  e.poolSize = n;
  Audio_CheckError("Audio_CreateSources");
}

void Audio_Init() {
  AudioEngine& e = g_AudioGame.engine;
  if (g_AudioProcess.disabled) {
    // Being disabled also turns new audio off, for this game and in the process-wide switch.
    e.newAudio = g_AudioProcess.newAudioSwitch = false;
    return;
  }
  if (!e.newAudio) return;
  if (!e.listener) e.listener = std::make_unique<AudioListener>();
  Audio_CreateSources(kDefaultVoiceCount);
  alDistanceModel(AL_INVERSE_DISTANCE);
  // The index of AL_INVERSE_DISTANCE in the table of Audio_SetFalloffModel; the two must agree.
  e.falloffModel = 1;
  alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
  const float orientation[6] = {0, 0, 1, 0, 1, 0};
  alListenerfv(AL_ORIENTATION, orientation);
  // Set last, because Audio_Tick does nothing until it is true.
  e.initialised = true;
  Audio_CheckError("Audio_Init");
}

AudioSound* Audio_GetSound(int32_t id) {
  AudioEngine& e = g_AudioGame.engine;
  // The id's range names its table. The tests rely on the bases rising in this order: assets,
  // buffer sounds, play queues, streams.
  if (id < kBufferSoundBase) return e.assets.Find(id);
  if (id < kPlayQueueBase) return e.bufferSounds.Find(id);
  if (id < kStreamBase) return e.queues.Find(id);
  return e.streams.Find(id);
}

// Goes from the id to its play record, and from there to the voice's place in the pool. A voice
// that is inactive or in its soft stop is not found, although it still carries the id.
AudioVoice* Audio_FindVoice(int32_t voiceId) {
  if (voiceId < kFirstVoiceId) return nullptr;
  const AudioPlay* play = g_AudioGame.engine.plays.Get(voiceId - kFirstVoiceId);
  if (!play || static_cast<size_t>(play->voice) >= g_AudioGame.engine.voices.size()) return nullptr;
  AudioVoice* v = g_AudioGame.engine.voices[static_cast<size_t>(play->voice)].get();
  // The voice may have moved on to another play since; comparing ids keeps an old id from reaching
  // it.
  return v->voiceId == voiceId && v->active && v->stopCountdown == 0 ? v : nullptr;
}

bool Audio_IsVoice(int32_t voiceId) { return Audio_FindVoice(voiceId) != nullptr; }

void Audio_NewVoiceId(AudioVoice& voice) {
  // The voice's last id names nothing from now on.
  if (voice.voiceId >= kFirstVoiceId) g_AudioGame.engine.plays.Destroy(voice.voiceId - kFirstVoiceId);
  // The id is the record's place in the table plus kFirstVoiceId, which Audio_FindVoice subtracts
  // again. The record stores sourceIndex, which is also the voice's index in the pool.
  voice.voiceId = kFirstVoiceId + g_AudioGame.engine.plays.Insert(new AudioPlay{voice.sourceIndex});
}

// Looks for a voice in order of cost: the queue's own voice, one that is free or finished, a new
// one while the pool has room, and last the least important one in use. Null means disabled, or
// that no voice could be displaced. The caller still has to give the voice its sound and id.
AudioVoice* Audio_AllocVoice(int32_t soundId, float priority) {
  AudioEngine& e = g_AudioGame.engine;
  if (g_AudioProcess.disabled) return nullptr;
  AudioSound* sound = Audio_GetSound(soundId);
  const bool newIsOgg = SoundIsOgg(sound);

  if (Audio_IsQueueId(soundId)) {
    // A play queue keeps to one voice, active or not, because its blocks are queued on that
    // voice's source.
    for (auto& v : e.voices)
      if (v->stopCountdown == 0 && v->soundId == soundId) return v.get();
  }

  for (auto& owned : e.voices) {
    AudioVoice* v = owned.get();
    if (Audio_IsQueueId(v->soundId)) {
      ALuint source = Audio_SourceOf(*v);
      ALint queued = 0;
      if (source) alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
      // A queue's voice with blocks waiting is not taken, even when it is not playing.
      if (queued > 0) continue;
    }
    if (!v->active) return v;
    if (!v->throughOgg) {
      ALint state = SourceState(*v);
      // The sound has run out but the flag is still set. The emitter update clears only voices on
      // an emitter, so the others are reclaimed here, which also unbinds the old buffer.
      if (state == AL_STOPPED || state == AL_INITIAL) {
        Audio_FreeVoice(v);
        return v;
      }
      continue;
    }
    // After a hard stop an Ogg voice stays active until it is freed. Another Ogg sound may take
    // over the channel before then, but a buffer sound may not.
    if (v->hardStopped && newIsOgg && v->stopCountdown == 0) {
      if (v->emitter) AudioEmitter_RemoveVoice(*v->emitter, *v);
      return v;
    }
  }

  // Voices are made on demand up to the pool size. A new voice takes the next index as its source,
  // so voice i keeps to source i, which Audio_FindVoice relies on.
  if (static_cast<int32_t>(e.voices.size()) < e.poolSize) {
    auto v = std::make_unique<AudioVoice>();
    v->sourceIndex = static_cast<int32_t>(e.voices.size());
    v->listenerMask = e.defaultListenerMask;
    e.voices.push_back(std::move(v));
    return e.voices.back().get();
  }

  AudioVoice* candidate = nullptr;
  for (auto& owned : e.voices) {
    AudioVoice* v = owned.get();
    if (v->throughOgg && !newIsOgg) continue;
    // Only a strictly lower priority gives way, and the lowest goes first: a new sound of 5
    // against voices of 7, 3 and 2 takes the 2. Equal priorities keep their voices, and null is
    // returned if none is lower.
    if (v->priority < priority && (!candidate || v->priority < candidate->priority)) candidate = v;
  }
  // A soft stop would keep the voice busy until the tick, so the chosen one is stopped hard.
  if (candidate) Audio_StopVoice(candidate, true);
  return candidate;
}

bool Audio_StartVoice(AudioSound& sound, AudioVoice& voice) {
  AudioEngine& e = g_AudioGame.engine;
  if (g_AudioProcess.disabled) return false;
  bool started = false;
  ALuint source = Audio_SourceOf(voice);
  if (sound.playQueue) {
    // The queue's blocks are already on the source, so there is no buffer to set. The voice counts
    // as started even without a source.
    if (source) alSourcePlay(source);
    started = true;
  } else if (SoundIsOgg(&sound)) {
    // The path is looked up on the first play and kept in the sound; while it stays empty, each
    // play tries again.
    if (sound.streamed && !sound.fileName.empty() && sound.resolvedPath.empty()) {
      std::string path = Audio_ResolveBundleFile(sound.fileName);
      if (!path.empty()) sound.resolvedPath = path;
    }
    started = e.ogg &&
              e.ogg->PlaySound(voice.sourceIndex, sound, voice.loop, sound.startOffset, voice.listenerMask, -1) != -1;
  } else if (AudioBufferValid(sound.alBuffer) && source) {
    alGetError();
    // The buffer is bound before the offset is set, because the offset is a position within it.
    alSourcei(source, AL_BUFFER, static_cast<ALint>(sound.alBuffer));
    if (alGetError() != AL_NO_ERROR) g_Console.debug->Output("Error setting sample buffer\n");
    alSourcei(source, AL_LOOPING, voice.loop ? AL_TRUE : AL_FALSE);
    if (sound.startOffset > 0.0f) {
      alSourcef(source, AL_SEC_OFFSET, sound.startOffset);
      Audio_CheckError("set track position offset failed");
    }
    alSourcePlay(source);
    started = true;
  }
  // A failed start leaves the voice's flags as they were, so it does not become active.
  if (started) {
    voice.hardStopped = false;
    voice.throughOgg = SoundIsOgg(&sound);
    voice.active = true;
  }
  return started;
}

// Makes the voice free again: flags first, then the emitter's list, then the queue's blocks, then
// the source's buffer. It also serves as the Ogg manager's callback from Audio_Tick.
void Audio_FreeVoice(AudioVoice* voice) {
  if (!voice) return;
  voice->active = false;
  voice->stopCountdown = 0;
  voice->hardStopped = false;
  if (voice->emitter) AudioEmitter_RemoveVoice(*voice->emitter, *voice);
  // Done before the queued count is read, as that count decides whether the source is unbound.
  Audio_ReleaseQueueBuffers(voice, voice->soundId, true);
  ALuint source = Audio_SourceOf(*voice);
  if (source) {
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    ALint type = AL_UNDETERMINED;
    alGetSourcei(source, AL_SOURCE_TYPE, &type);
    // A streaming source still holding blocks (a queue that was never played)
    // keeps them; they are handed back when the queue is freed.
    if (type != AL_STREAMING || queued == 0) alSourcei(source, AL_BUFFER, 0);
  }
}

// A hard stop ends the sound now. A soft stop mutes it and leaves the rest to the next tick; until
// then the voice is active, but its id no longer finds it.
void Audio_StopVoice(AudioVoice* voice, bool hard) {
  AudioEngine& e = g_AudioGame.engine;
  if (g_AudioProcess.disabled || !voice) return;
  // An inactive voice has nothing to stop, except a play queue's, whose source may still hold
  // blocks.
  if (!voice->active && !Audio_IsQueueId(voice->soundId)) return;
  ALuint source = Audio_SourceOf(*voice);
  if (hard) {
    voice->hardStopped = true;
    AudioSound* sound = Audio_GetSound(voice->soundId);
    // A voice whose record is gone (a destroyed stream) still has its Ogg channel, which must stop it.
    if (SoundIsOgg(sound) || (voice->throughOgg && !sound)) {
      // The voice is not freed here: it stays active and marked hardStopped until the manager's
      // tick lets it go or Audio_AllocVoice takes it for another Ogg sound.
      if (e.ogg) e.ogg->StopSound(voice->sourceIndex);
      return;
    }
    if (source) {
      alGetError();
      alSourceStop(source);
      ALenum error = alGetError();
      if (error != AL_NO_ERROR)
        g_Console.debug->Output("Error stopping sound %d error code %d\n", voice->soundId, error);
    }
    Audio_FreeVoice(voice);
    return;
  }
  // A soft stop is ended by the tick, which passes over inactive voices: on a
  // play queue's voice that is not playing the countdown would stay for good,
  // so the queue could not find its voice again and the next sound on that
  // voice would be cut one frame after it starts.
  if (!voice->active) return;
  // A second soft stop changes nothing, so it cannot put off the end. The next tick raises the 1
  // to 2 and stops the voice hard.
  if (voice->stopCountdown == 0) {
    voice->stopCountdown = 1;
    voice->gain = 0.0f;
    voice->priority = kAudioSoftStopPriority;
    if (source) alSourcef(source, AL_GAIN, 0.0f);
  }
}

void Audio_StopSound(int32_t id) {
  if (!Audio_Active()) return;
  // From kVoiceIdBase up the id names one play; below it, a sound, and each voice playing that
  // sound is stopped.
  if (id >= kVoiceIdBase) {
    Audio_StopVoice(Audio_FindVoice(id), false);
    return;
  }
  // Only voices that hold a started sound: a play queue's voice that was
  // never started would otherwise take the soft stop's countdown, which the
  // tick never runs on an inactive voice, so the queue could not find its
  // voice again and its blocks would never play.
  for (auto& v : g_AudioGame.engine.voices)
    if (v->active && v->soundId == id && !v->hardStopped) Audio_StopVoice(v.get(), false);
}

void Audio_StopAll(bool hard) {
  if (g_AudioProcess.disabled) return;
  // Index loop: a hard stop may not add or remove voices, but stays safe if it did.
  for (size_t i = 0; i < g_AudioGame.engine.voices.size(); ++i)
    Audio_StopVoice(g_AudioGame.engine.voices[i].get(), hard);
}

bool Audio_IsVoicePlaying(const AudioVoice* voice) {
  if (!voice || !voice->active) return false;
  // An Ogg voice's source is not asked, as the manager feeds it and its state need not match the
  // sound's.
  if (voice->throughOgg) return true;
  ALint state = SourceState(*voice);
  return state == AL_PLAYING || state == AL_PAUSED;
}

bool Audio_IsVoicePaused(const AudioVoice* voice) {
  if (!voice || !voice->active) return false;
  return SourceState(*voice) == AL_PAUSED;
}

// Each source is stopped first, since OpenAL does not let a playing source change its buffer, and
// unbound next, since a buffer in use cannot be deleted.
static void UnbindAndDeleteSources() {
  AudioEngine& e = g_AudioGame.engine;
  for (ALuint s : e.sources) {
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
  }
  if (!e.sources.empty()) alDeleteSources(static_cast<ALsizei>(e.sources.size()), e.sources.data());
  e.sources.clear();
}

void Audio_SetChannelCount(int32_t n) {
  AudioEngine& e = g_AudioGame.engine;
  if (!Audio_Active()) return;
  if (n < 2) n = 2;
  // Compared after the raise to 2, so asking for 1 channel with a pool of 2 changes nothing.
  if (n == e.poolSize) return;
  g_Console.debug->Output("Audio setting channel count to %d\n", n);
  // Playback ends first, then emitters and queues drop their pointers to the voices, and only then
  // are the sources and voices destroyed. Clearing the voices earlier would leave those pointers
  // dangling.
  Audio_StopAll(true);
  if (e.ogg) e.ogg->Reset();
  for (auto& v : e.voices)
    if (v->emitter) AudioEmitter_RemoveVoice(*v->emitter, *v);
  // Queues lose the voice they were linked to.
  e.queues.ForEach([](int32_t, AudioSound& q) { q.queueVoice = nullptr; });
  UnbindAndDeleteSources();
  e.voices.clear();
  // The voices' ids go with them; new plays count on from the last id.
  e.plays.DestroyAll();
  Audio_CreateSources(n);
}

void Audio_Tick() {
  AudioEngine& e = g_AudioGame.engine;
  if (!Audio_Active() || !e.initialised) return;
  AudioGroup_Update();
  AudioListener_Apply();
  Audio_CheckError("Audio_Tick Start");
  // The Ogg manager runs before the voice loop, so voices it frees here are already inactive
  // there.
  if (e.ogg) e.ogg->Tick(e.voices, Audio_FreeVoice);

  auto fade = [](int32_t, AudioSound& s) {
    if (s.fadeFrames <= 0) return;
    float g = s.gain;
    StepFade(g, s.gainStep, s.fadeFrames);
    s.SetGain(g);
  };
  e.assets.ForEach(fade);
  e.bufferSounds.ForEach(fade);
  e.queues.ForEach(fade);

  const size_t count = e.voices.size();
  // The count is taken once, so voices added meanwhile wait for the next tick; the second test
  // covers a list that shrank.
  for (size_t i = 0; i < count && i < e.voices.size(); ++i) {
    AudioVoice* v = e.voices[i].get();
    if (!v->active) continue;
    if (v->stopCountdown != 0) {
      ++v->stopCountdown;
      // At 2 the voice is stopped hard, which frees a buffer voice and clears its countdown. An
      // Ogg voice may still be active on the next tick: its 3 goes back to 0, and Audio_AllocVoice
      // may then reuse it.
      if (v->stopCountdown == 2) Audio_StopVoice(v, true);
      else if (v->stopCountdown > 2) v->stopCountdown = 0;
      continue;
    }
    StepFade(v->gain, v->gainStep, v->fadeFrames);
    if (v->sourceIndex >= 0) {
      AudioSound* sound = Audio_GetSound(v->soundId);
      float soundGain = sound ? sound->gain : 1.0f;
      float emitterGain = v->emitter ? v->emitter->gain : 1.0f;
      ALuint source = Audio_SourceOf(*v);
      // The three gains multiply: 0.5, 0.8 and 0.5 give 0.2. A missing sound or emitter counts as
      // 1.0.
      if (source) alSourcef(source, AL_GAIN, v->gain * soundGain * emitterGain);
    }
  }

  AudioEmitters_Update();
  Audio_TickRecording();
  Audio_TickQueues();
  Audio_CheckError("Audio_Tick End");
}

void SoundTick() {
  if (g_AudioProcess.disabled) return;
  ProfileSection section(kProfileRunner, kSectionSoundTick);
  LegacySound_Tick();
  Audio_Tick();
}

// Takes the engine down in the order its links need: playback, loaders, sources, buffers, then the
// records. The device itself stays open.
void Audio_Quit() {
  AudioEngine& e = g_AudioGame.engine;
  if (!e.newAudio) return;
  Audio_StopAll(true);
  if (e.ogg) e.ogg->Reset();
  for (auto& g : e.groups)
    if (g && g->loader) g->loader->WaitForExit();
  e.groups.clear();
  // The emitter records are dropped below, so no voice may keep a pointer to one.
  for (auto& v : e.voices) v->emitter = nullptr;
  Audio_FreeRecordings();
  // Sources go before the tables' buffers, because OpenAL refuses to delete a buffer that a source
  // still holds.
  UnbindAndDeleteSources();
  auto freeTable = [](auto& table) {
    table.ForEach([](int32_t, AudioSound& s) {
      if (AudioBufferValid(s.alBuffer)) alDeleteBuffers(1, &s.alBuffer);
    });
    table.Reset();
  };
  freeTable(e.assets);
  freeTable(e.bufferSounds);
  freeTable(e.queues);
  freeTable(e.streams);
  e.voices.clear();
  e.names.clear();
  e.hasName.clear();
  // Emitter records go with their voice lists (the voices are not theirs).
  e.emitters.Reset();
  e.freedEmitters.Reset();
  e.recorders.clear();
  e.poolSize = 0;
  e.ogg.reset();
  e.initialised = false;
  e.plays.Reset();
  e.defaultListenerMask = 1;
  // Drops an error left by the teardown, so the next check does not report it as its own.
  alGetError();
}
