// Playing sounds and acting on them: the three plays, gain and pitch with
// fades, pause and resume, positions and lengths, and sync groups.
#include <AL/al.h>

#include <cmath>

#include "runner/audio/voice_engine.h"
#include "runner/audio/ogg_audio.h"
#include "runner/core/console.h"
#include "runner/draw/overlay.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"

namespace {

AudioEngine& E() { return Audio_Engine(); }

// Reading the OpenAL error also clears it, so each call reports what went wrong since the last
// read, and a call before a step keeps older errors from being blamed on it. The format must take
// exactly one %d.
void LogPendingError(const char* format, int32_t value) {
  ALenum error = alGetError();
  if (error != AL_NO_ERROR) g_Console.debug->Output(format, value);
}

void LogPendingError(const char* text) {
  ALenum error = alGetError();
  if (error != AL_NO_ERROR) g_Console.debug->Output("%s", text);
}

bool IsOgg(const AudioSound* s) { return s && (s->streamed || s->compressed); }

// The common start of a play. Returns the record and fills `voice`, or sets
// `result` to the failure value. With `refusePlayingQueue` (the plain play) a
// play queue whose source is already playing is refused, using up no voice id.
AudioSound* BeginPlay(int32_t soundId, float priority, int32_t loop, int32_t notLoadedResult, bool refusePlayingQueue,
                      AudioVoice** voice, int32_t* result) {
  *voice = nullptr;
  AudioSound* sound = Audio_GetSound(soundId);
  if (!sound) {
    g_Console.debug->Output("Error: no sound exists for soundid %d\n", soundId);
    *result = 0;
    return nullptr;
  }
  // Tested before a voice is allocated, so a play refused for its group takes no voice from
  // another sound.
  if (!AudioGroup_IsLoaded(sound->group)) {
    g_Console.debug->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId).c_str(), sound->group);
    *result = notLoadedResult;
    return nullptr;
  }
  AudioVoice* v = Audio_AllocVoice(soundId, priority);
  if (!v) {
    *result = -1;
    return nullptr;
  }
  if (refusePlayingQueue && sound->playQueue && Audio_IsVoicePlaying(v)) {
    ALuint source = Audio_SourceOf(*v);
    // Starting from AL_INITIAL makes a voice without a source, or a failed query, count as not
    // playing, and the play goes ahead.
    ALint state = AL_INITIAL;
    if (source) alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
      *result = -1;
      return nullptr;
    }
  }
  // The new id is given only after the last refusal. Gain and fade are then reset, because the
  // voice may carry values from an earlier play.
  Audio_NewVoiceId(*v);
  v->soundId = soundId;
  v->loop = loop > 0;
  v->priority = priority;
  v->gain = 1.0f;
  v->fadeFrames = 0;
  *voice = v;
  return sound;
}

float EmitterGain(const AudioVoice& v) { return v.emitter ? v.emitter->gain : 1.0f; }

}  // namespace

int32_t Audio_PlaySimpleSound(int32_t soundId, float priority, int32_t loop) {
  if (!Audio_Active()) return -1;
  AudioVoice* v = nullptr;
  int32_t result = -1;
  // A sound whose group is not loaded gives -1 here but 0 in the two positional plays; an unknown
  // sound gives 0 in all three.
  AudioSound* sound = BeginPlay(soundId, priority, loop, -1, true, &v, &result);
  if (!sound) return result;
  LogPendingError("Error before playing sample %d\n", soundId);
  v->listenerMask = E().defaultListenerMask;
  // Sources keep their properties between uses, so they are set before the voice starts. A voice
  // without a source skips this and still goes to Audio_StartVoice.
  if (ALuint s = Audio_SourceOf(*v)) {
    alSourcef(s, AL_MAX_DISTANCE, kAudioDefaultMaxDistance);
    alSourcef(s, AL_GAIN, sound->gain);
    alSourcef(s, AL_PITCH, sound->pitch);
    // Relative to the listener at position zero, the sound sits on the listener wherever it moves,
    // so distance does not weaken it.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(s, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
  }
  Audio_StartVoice(*sound, *v);
  LogPendingError("Error playing simple sound %d\n", soundId);
  return v->voiceId;
}

int32_t Audio_PlaySoundAt(int32_t soundId, float x, float y, float z, float reference, float maximum, float factor,
                          int32_t loop, float priority) {
  if (!Audio_Active()) return -1;
  AudioVoice* v = nullptr;
  int32_t result = -1;
  AudioSound* sound = BeginPlay(soundId, priority, loop, 0, false, &v, &result);
  if (!sound) return result;
  LogPendingError("Error prior to playing sample\n");
  if (ALuint s = Audio_SourceOf(*v)) {
    // Back to world coordinates: a simple play may have left this source relative to the listener.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(s, AL_GAIN, sound->gain);
    alSourcef(s, AL_PITCH, sound->pitch);
    LogPendingError("Error setting sample buffer\n");
    alSourcef(s, AL_MAX_DISTANCE, maximum);
    LogPendingError("Error playing sample\n");
    alSourcef(s, AL_REFERENCE_DISTANCE, reference);
    alSourcef(s, AL_ROLLOFF_FACTOR, factor);
    alSource3f(s, AL_POSITION, x, y, z);
    alSource3f(s, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    LogPendingError("Error updating sample position\n");
  }
  Audio_StartVoice(*sound, *v);
  return v->voiceId;
}

int32_t Audio_PlaySound(int32_t emitterId, int32_t soundId, int32_t loop, float priority) {
  if (!Audio_Active()) return -1;
  LogPendingError("Error prior to playing sample 2 %d\n", soundId);
  // The emitter is looked up before BeginPlay, so a bad emitter id costs no voice.
  AudioEmitter* em = AudioEmitterKind::Find(emitterId);
  if (!em) {
    // An id inside the emitter table that names no emitter in use is
    // reported; any other id is not.
    if (emitterId >= 0 && emitterId < Audio_EmitterTableSize())
      g_Console.debug->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterId);
    return -1;
  }
  AudioVoice* v = nullptr;
  int32_t result = -1;
  AudioSound* sound = BeginPlay(soundId, priority, loop, 0, false, &v, &result);
  if (!sound) return result;
  // Joined only once BeginPlay has succeeded, so a refused play leaves the emitter's voices as
  // they were.
  AudioEmitter_AddVoice(*em, *v);
  LogPendingError("Error prior to playing sample %d\n", soundId);
  if (ALuint s = Audio_SourceOf(*v)) {
    alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(s, AL_MAX_DISTANCE, em->falloffMaximum);
    // The voice's own gain is 1 after BeginPlay and can be left out: a sound at 0.5 on an emitter
    // at 0.8 plays at 0.4.
    alSourcef(s, AL_GAIN, sound->gain * em->gain);
    alSourcef(s, AL_PITCH, em->pitch * sound->pitch);
    alSourcef(s, AL_REFERENCE_DISTANCE, em->falloffReference);
    alSourcef(s, AL_ROLLOFF_FACTOR, em->falloffFactor);
    alSource3f(s, AL_POSITION, em->x, em->y, em->z);
    alSource3f(s, AL_VELOCITY, em->vx, em->vy, em->vz);
  }
  Audio_StartVoice(*sound, *v);
  LogPendingError("Error playing sample %d\n", soundId);
  return v->voiceId;
}

// Converts a fade time to game frames using whole milliseconds per frame. At room speed 60 a frame
// is 1000 / 60 = 16 ms, so 500 ms gives 31 frames. Without a room, or with a speed of 0 or less,
// 30 is used. A speed above 1000 would make the frame time 0, hence the floor of 1 before the
// division. The result is at least 1, so callers can divide by it.
int32_t Audio_FadeFrames(int32_t milliseconds) {
  int32_t speed = g_WorldGame.room ? g_WorldGame.room->speed : 0;
  if (speed <= 0) speed = 30;
  int32_t frameTime = 1000 / speed;
  if (frameTime < 1) frameTime = 1;
  int32_t frames = milliseconds / frameTime;
  return frames < 1 ? 1 : frames;
}

// Ids below kVoiceIdBase name a sound and affect its voices; higher ids name a single voice. A
// non-zero time only records the step and frame count, leaving the source untouched here. Going
// from 1.0 to 0.25 over 31 frames stores a step of about -0.024.
void Audio_SoundGain(int32_t id, float gain, int32_t milliseconds) {
  if (!Audio_Active()) return;
  const int32_t frames = Audio_FadeFrames(milliseconds);
  if (id < kVoiceIdBase) {
    AudioSound* sound = Audio_GetSound(id);
    if (!sound) return;
    if (milliseconds != 0) {
      sound->gainStep = (gain - sound->gain) / static_cast<float>(frames);
      sound->fadeFrames = frames;
      return;
    }
    // An equal gain is not enough to return early: a fade still running would carry the sound away
    // from it, so the fade must be cancelled below.
    if (sound->gain == gain && sound->fadeFrames == 0) return;
    sound->SetGain(gain);
    sound->fadeFrames = 0;
    for (auto& v : E().voices) {
      // Voices with a stop countdown running are passed over, so this does not disturb their
      // level.
      if (!v->active || v->soundId != id || v->stopCountdown != 0 || v->sourceIndex < 0) continue;
      // What is heard is the product of voice, sound and emitter gain: 0.5 * 0.8 * 0.5 sets the
      // source to 0.2.
      if (ALuint s = Audio_SourceOf(*v)) alSourcef(s, AL_GAIN, v->gain * gain * EmitterGain(*v));
    }
    return;
  }
  AudioVoice* v = Audio_FindVoice(id);
  if (!v) return;
  if (milliseconds != 0) {
    v->gainStep = (gain - v->gain) / static_cast<float>(frames);
    v->fadeFrames = frames;
    return;
  }
  if (v->gain == gain && v->fadeFrames == 0) return;
  v->gain = gain;
  v->fadeFrames = 0;
  AudioSound* sound = Audio_GetSound(v->soundId);
  // A voice whose sound can no longer be found counts the sound's share as 1.
  const float soundGain = sound ? sound->gain : 1.0f;
  if (ALuint s = Audio_SourceOf(*v)) alSourcef(s, AL_GAIN, soundGain * v->gain * EmitterGain(*v));
}

// Gives the gain stored on the sound or the voice alone, not the product sent to the source.
// Unknown ids give 0.
float Audio_SoundGetGain(int32_t id) {
  if (!Audio_Active()) return 0.0f;
  if (id < kVoiceIdBase) {
    AudioSound* s = Audio_GetSound(id);
    return s ? s->gain : 0.0f;
  }
  AudioVoice* v = Audio_FindVoice(id);
  return v ? v->gain : 0.0f;
}

// Limits the pitch to 0.0039 through 256, so zero and negative values never reach OpenAL. A sound
// id stores the pitch for later plays and also retunes the voices already playing it; a voice id
// changes that voice only.
void Audio_SoundPitch(int32_t id, float pitch) {
  if (!Audio_Active()) return;
  if (pitch < 0.0039f) pitch = 0.0039f;
  if (pitch > 256.0f) pitch = 256.0f;
  if (id < kVoiceIdBase) {
    if (AudioSound* s = Audio_GetSound(id)) s->pitch = pitch;
    for (auto& v : E().voices) {
      if (!v->active || v->soundId != id || v->stopCountdown != 0) continue;
      if (ALuint s = Audio_SourceOf(*v)) alSourcef(s, AL_PITCH, pitch * (v->emitter ? v->emitter->pitch : 1.0f));
    }
    return;
  }
  AudioVoice* v = Audio_FindVoice(id);
  if (!v) return;
  v->pitch = pitch;
  if (ALuint s = Audio_SourceOf(*v)) alSourcef(s, AL_PITCH, pitch);
}

// Unlike the gain, the fallback is 1, the pitch that changes nothing.
float Audio_SoundGetPitch(int32_t id) {
  if (!Audio_Active()) return 1.0f;
  if (id < kVoiceIdBase) {
    AudioSound* s = Audio_GetSound(id);
    return s ? s->pitch : 1.0f;
  }
  AudioVoice* v = Audio_FindVoice(id);
  return v ? v->pitch : 1.0f;
}

// Voices played through the Ogg layer are paused there by source index; the others are paused on
// their OpenAL source, and only if it is playing.
void Audio_PauseVoice(AudioVoice* v) {
  if (!v || !v->active) return;
  AudioSound* sound = Audio_GetSound(v->soundId);
  if (!sound) return;
  if (v->throughOgg) {
    if (E().ogg) E().ogg->Pause(v->sourceIndex);
    return;
  }
  ALuint s = Audio_SourceOf(*v);
  if (!s) return;
  ALint state = AL_INITIAL;
  alGetSourcei(s, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING) return;
  // An error left by an earlier call is not this pause's: it is cleared first.
  alGetError();
  alSourcePause(s);
  ALenum error = alGetError();
  if (error != AL_NO_ERROR) g_Console.debug->Output("Error pausing sound %d error code %d\n", v->soundId, error);
}

void Audio_ResumeVoice(AudioVoice* v) {
  if (!v || !v->active) return;
  AudioSound* sound = Audio_GetSound(v->soundId);
  if (!sound) return;
  if (v->throughOgg) {
    if (E().ogg) E().ogg->Resume(v->sourceIndex);
    return;
  }
  ALuint s = Audio_SourceOf(*v);
  if (!s) return;
  ALint state = AL_INITIAL;
  alGetSourcei(s, AL_SOURCE_STATE, &state);
  // Needed because alSourcePlay on a source that is playing or stopped would start it again from
  // the beginning; only a paused one continues where it was.
  if (state != AL_PAUSED) return;
  // As for a pause: only the resume's own error is reported.
  alGetError();
  alSourcePlay(s);
  ALenum error = alGetError();
  if (error != AL_NO_ERROR) g_Console.debug->Output("Error resuming sound %d error code %d\n", v->soundId, error);
}

// Calls fn for the one voice a voice id names, or for each active voice of a sound id. The loop
// runs over the engine's own voice list, so fn must not add or remove voices.
template <typename Fn>
static void ForVoicesOf(int32_t id, Fn fn) {
  if (id >= kVoiceIdBase) {
    if (AudioVoice* v = Audio_FindVoice(id)) fn(v);
    return;
  }
  for (auto& v : E().voices)
    if (v->active && v->soundId == id) fn(v.get());
}

void Audio_PauseSound(int32_t id) {
  if (Audio_Active()) ForVoicesOf(id, Audio_PauseVoice);
}

void Audio_ResumeSound(int32_t id) {
  if (Audio_Active()) ForVoicesOf(id, Audio_ResumeVoice);
}

void Audio_PauseAll() {
  if (!Audio_Active()) return;
  for (auto& v : E().voices)
    if (v->active) Audio_PauseVoice(v.get());
}

// Nothing records who paused a voice, so a source paused singly through Audio_PauseSound starts
// again here too.
void Audio_ResumeAll() {
  if (!Audio_Active()) return;
  for (auto& v : E().voices)
    if (v->active) Audio_ResumeVoice(v.get());
}

// For a sound id one playing voice is enough. Audio_IsPaused works the same way, so both can be
// true of a sound with several voices.
bool Audio_IsPlaying(int32_t id) {
  if (!Audio_Active()) return false;
  bool any = false;
  ForVoicesOf(id, [&](AudioVoice* v) { any = any || Audio_IsVoicePlaying(v); });
  return any;
}

bool Audio_IsPaused(int32_t id) {
  if (!Audio_Active()) return false;
  bool any = false;
  ForVoicesOf(id, [&](AudioVoice* v) { any = any || Audio_IsVoicePaused(v); });
  return any;
}

// A voice id moves the voice that is playing now; a sound id sets the offset kept on the sound and
// leaves its current voices alone.
void Audio_SetTrackPos(int32_t id, float seconds) {
  if (!Audio_Active()) return;
  if (seconds < 0.0f) seconds = 0.0f;
  if (id >= kVoiceIdBase) {
    AudioVoice* v = Audio_FindVoice(id);
    if (!v) return;
    if (v->throughOgg) {
      if (E().ogg) E().ogg->SetPosition(v->sourceIndex, seconds);
    } else if (Audio_IsVoicePlaying(v)) {
      if (ALuint s = Audio_SourceOf(*v)) alSourcef(s, AL_SEC_OFFSET, seconds);
      Audio_CheckError("Set track position failed");
    }
    return;
  }
  if (Audio_IsQueueId(id)) {
    g_Console.debug->Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
    return;
  }
  AudioSound* s = Audio_GetSound(id);
  // An offset at or past the end is ignored. So is any offset while the length is unknown: it is
  // then -1, and seconds is at least 0.
  if (s && seconds < Audio_GetLength(id)) s->startOffset = seconds;
}

double Audio_GetTrackPos(int32_t id) {
  if (!Audio_Active()) return 0.0;
  AudioVoice* v = nullptr;
  if (id >= kVoiceIdBase) {
    v = Audio_FindVoice(id);
  } else if (Audio_IsQueueId(id)) {
    AudioSound* q = Audio_GetSound(id);
    v = q ? q->queueVoice : nullptr;
    // The link outlives the voice's use by the queue: only a voice still
    // playing this queue counts.
    if (v && v->soundId != id) v = nullptr;
  } else {
    AudioSound* s = Audio_GetSound(id);
    return s ? s->startOffset : 0.0;
  }
  if (!v) return 0.0;
  AudioSound* sound = Audio_GetSound(v->soundId);
  if (!sound) return 0.0;
  ALuint source = Audio_SourceOf(*v);
  // OpenAL knows the position of a voice it plays directly; an Ogg voice is fed in chunks, so its
  // position is worked out below from the frames heard.
  if (!v->throughOgg) {
    float offset = 0.0f;
    if (source) alGetSourcef(source, AL_SEC_OFFSET, &offset);
    return offset;
  }
  if (v->hardStopped) return 0.0;
  // The sample rate is read on first need, since the division below depends on it; if it stays
  // below 1 the position is 0.
  if (sound->sampleRate < 1) Ogg_ReadSoundInfo(*sound, Audio_ResolveBundleFile);
  SOggChannel* ch = E().ogg ? E().ogg->GetChannel(v->sourceIndex, -1) : nullptr;
  CMutex* lock = E().ogg ? E().ogg->ChannelLock(v->sourceIndex) : nullptr;
  if (!ch || !lock || sound->sampleRate < 1) return 0.0;
  const int32_t channels = sound->channels > 0 ? sound->channels : 1;
  // A frame is one 2-byte sample per channel, so stereo takes 4 bytes. The channel count is at
  // least 1 here, which keeps the divisor from being 0.
  const int32_t chunkFrames = kOggChunkBytes / (channels * 2);
  // The source's offset and the chunks the worker took back from it, read
  // together under the worker's lock.
  const int64_t frames = ch->FramesHeard(*lock, chunkFrames);
  Audio_CheckError("Audio_GetTrackPos");
  // Frames are counted from the last seek, so its time is added: 441000 frames at 44100 Hz are 10
  // s, and a seek to 2.5 s makes 12.5. With a length of 5 s, a looping voice then reports 2.5 and
  // any other 5.
  double position = static_cast<double>(frames) / sound->sampleRate + ch->seekSeconds.load();
  const double length = sound->length;
  // A length of 0 or less is not known (a stream that cannot tell it): wrapping
  // or capping by it would give no number or a negative position.
  if (length > 0.0 && position > length) position = v->loop ? std::fmod(position, length) : length;
  return position;
}

double Audio_GetLength(int32_t id) {
  if (!Audio_Active()) return -1.0;
  if (id >= kVoiceIdBase) {
    AudioVoice* v = Audio_FindVoice(id);
    if (!v) return -1.0;
    id = v->soundId;
  }
  AudioSound* s = Audio_GetSound(id);
  if (!s) return -1.0;
  // The records of a loading group belong to its loader thread until the
  // main thread sees it done: the length is not known yet.
  if (AudioGroup_IsLoading(s->group)) return -1.0;
  // A negative length means not worked out yet; the result is stored on the sound, so later calls
  // skip the reading.
  if (s->length < 0.0f) {
    if (IsOgg(s)) {
      Ogg_ReadSoundInfo(*s, Audio_ResolveBundleFile);
    } else if (s->alBuffer != kAudioNoBuffer) {
      ALint size = 0, bits = 0, channels = 0, frequency = 0;
      // Clears older errors, so the check after the four queries sees only theirs.
      alGetError();
      const ALuint b = s->alBuffer;
      alGetBufferi(b, AL_SIZE, &size);
      alGetBufferi(b, AL_BITS, &bits);
      alGetBufferi(b, AL_CHANNELS, &channels);
      alGetBufferi(b, AL_FREQUENCY, &frequency);
      // With fewer than 8 bits, bits / 8 would be 0 and the next line would divide by it. A
      // failure stores nothing, so the next call tries again.
      if (alGetError() != AL_NO_ERROR || bits < 8 || channels < 1 || frequency < 1) return -1.0;
      // The size is in bytes: 176400 bytes in 2 channels of 16 bits are 44100 samples per channel,
      // which at 44100 Hz last 1 second.
      const int32_t samples = size / channels / (bits / 8);
      s->length = static_cast<float>(samples) / static_cast<float>(frequency);
    }
  }
  return s->length;
}

int32_t Audio_System() { return Audio_NewAudio() ? 1 : 0; }

// ---- sync groups ----

int32_t Audio_CreateSyncGroup(bool loop) {
  // Sync groups live in the Ogg layer, so without it no group can be made, and the calls below do
  // nothing or give their failure value.
  if (!Audio_Active() || !E().ogg) return -1;
  int32_t g = E().ogg->CreateSyncGroup(loop);
  Audio_CheckError("Audio_CreateSyncGroup");
  return g;
}

void Audio_DestroySyncGroup(int32_t g) {
  if (Audio_Active() && E().ogg) E().ogg->DestroySyncGroup(g);
}
void Audio_StartSyncGroup(int32_t g) {
  if (Audio_Active() && E().ogg) E().ogg->PlaySyncGroup(g);
}
void Audio_StopSyncGroup(int32_t g) {
  if (Audio_Active() && E().ogg) E().ogg->StopSyncGroup(g);
}
void Audio_PauseSyncGroup(int32_t g) {
  if (Audio_Active() && E().ogg) E().ogg->PauseSyncGroup(g);
}
void Audio_ResumeSyncGroup(int32_t g) {
  if (Audio_Active() && E().ogg) E().ogg->ResumeSyncGroup(g);
}
double Audio_SyncGroupGetTrackPos(int32_t g) {
  return Audio_Active() && E().ogg ? E().ogg->GetSyncGroupPosition(g) : -1.0;
}
bool Audio_SyncGroupIsPlaying(int32_t g) { return Audio_Active() && E().ogg && E().ogg->IsSyncGroupPlaying(g); }

// Checks the sound, its format and its group in that order, and each refusal logs its reason and
// gives -1. No voice is allocated here: the Ogg layer plays the sound, and its result is returned
// unchanged.
int32_t Audio_PlayInSyncGroup(int32_t g, int32_t soundId) {
  if (!Audio_Active() || !E().ogg) return -1;
  AudioSound* s = Audio_GetSound(soundId);
  if (!s) {
    g_Console.debug->Output("Error: no sound exists for soundid %d\n", soundId);
    return -1;
  }
  if (!IsOgg(s)) {
    g_Console.debug->Output("Error: cannot play uncompressed sounds in a sync group\n");
    return -1;
  }
  if (!AudioGroup_IsLoaded(s->group)) {
    g_Console.debug->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId).c_str(), s->group);
    return -1;
  }
  // The path is looked up once and kept. An empty result, or one of 1024 characters or more, is
  // not stored, so the next play looks again.
  if (s->streamed && s->resolvedPath.empty()) {
    std::string path = Audio_ResolveBundleFile(s->fileName);
    if (!path.empty() && path.size() < 1024) s->resolvedPath = path;
  }
  return E().ogg->PlaySound(-1, *s, false, 0.0f, 1, g);
}

// The debug views are views of the debug overlay: switching one on or off
// replaces the overlay's whole flag word, so its other views go.
void Audio_SyncGroupDebug(int32_t g) {
  if (!Audio_Active()) return;
  // Passing -1 clears the overlay's flags, and the same -1 goes on to the Ogg layer as its debug
  // group.
  DebugOverlay_SetFlags(g != -1 ? kOverlayAudioGroups : 0u);
  if (E().ogg) E().ogg->SetDebugSyncGroup(g);
}

void Audio_Debug(int32_t on) {
  if (!Audio_Active()) return;
  DebugOverlay_SetFlags(on >= 1 ? kOverlayAudio : 0u);
}
