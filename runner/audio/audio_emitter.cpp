// Emitters, the listener, the master gain, the distance model and listener
// masks.
#include <AL/al.h>
#include <AL/alc.h>

#include "runner/audio/voice_engine.h"
#include "runner/audio/audio_events.h"
#include "runner/core/console.h"

namespace {

AudioEngine& E() { return Audio_Engine(); }

}  // namespace

// Finds held emitters only; AudioEmitterRecordKind also finds freed ones.
AudioEmitter* AudioEmitterKind::Find(int32_t id) { return Audio_Active() ? E().emitters.Get(id) : nullptr; }

AudioEmitter* Audio_Emitter(int32_t id) {
  // An id sits in one of the two tables at a time: freeing moves the record across and creating
  // takes it back.
  AudioEmitter* em = E().emitters.Get(id);
  return em ? em : E().freedEmitters.Get(id);
}

// A freed emitter keeps its record in the table: its settings are read and
// set as a held one's are, and the next create hands them back with its id.
AudioEmitter* AudioEmitterRecordKind::Find(int32_t id) { return Audio_Active() ? Audio_Emitter(id) : nullptr; }

// Rounds up to a multiple of 8: 0 stays 0, 1 and 8 give 8, 9 gives 16.
int32_t Audio_EmitterTableSize() { return (E().emitters.Count() + 7) / 8 * 8; }

void AudioEmitter_Reset(AudioEmitter& em) {
  em = AudioEmitter{};
  // The mask comes from the engine, as its default is a setting there and not a constant of the
  // emitter type.
  em.listenerMask = E().defaultListenerMask;
}

int32_t Audio_EmitterCreate() {
  if (!Audio_Active()) return -1;
  AudioEngine& e = E();
  // The lowest freed id comes back unchanged, with the settings it had.
  for (int32_t id = 0; id < e.freedEmitters.Count(); ++id) {
    // With ids 1 and 2 freed, the next create returns 1 and the one after it 2; a new record is
    // made only once no freed one is left.
    if (AudioEmitter* em = e.freedEmitters.Take(id)) {
      e.emitters.Put(id, em);
      return id;
    }
  }
  auto* em = new AudioEmitter;
  AudioEmitter_Reset(*em);
  return e.emitters.Insert(em);
}

void Audio_EmitterFree(int32_t id) {
  AudioEmitter* em = AudioEmitterKind::Find(id);
  if (!em) return;
  // Voices already stopping are passed over. The others get a soft stop, so they are still in use
  // when this loop ends.
  for (AudioVoice* v : em->voices)
    if (v && v->active && v->stopCountdown == 0 && v->sourceIndex >= 0) Audio_StopSound(v->voiceId);
  // The record is moved under the same id, not deleted: a voice in its soft stop still points at
  // it and is taken off its list when the stop completes.
  E().freedEmitters.Put(id, E().emitters.Take(id));
}

bool Audio_EmitterExists(int32_t id) { return !Audio_Disabled() && E().emitters.Get(id); }

void Audio_EmitterPosition(int32_t id, float x, float y, float z) {
  // Only the record changes here; AudioEmitters_Update sends position and velocity to the sources
  // on the next tick.
  if (AudioEmitter* em = AudioEmitterRecordKind::Find(id)) {
    em->x = x;
    em->y = y;
    em->z = z;
  }
}

void Audio_EmitterVelocity(int32_t id, float vx, float vy, float vz) {
  if (AudioEmitter* em = AudioEmitterRecordKind::Find(id)) {
    em->vx = vx;
    em->vy = vy;
    em->vz = vz;
  }
}

void Audio_EmitterGain(int32_t id, float gain) {
  AudioEmitter* em = AudioEmitterRecordKind::Find(id);
  // A negative gain is ignored and the old one stays. Audio_Tick multiplies the gain into each
  // voice, so no source is touched here.
  if (em && gain >= 0.0f) em->gain = gain;
}

void Audio_EmitterPitch(int32_t id, float pitch) {
  AudioEmitter* em = AudioEmitterRecordKind::Find(id);
  if (!em || pitch < 0.0f) return;
  em->pitch = pitch;
  for (AudioVoice* v : em->voices) {
    if (!v || !v->active || v->stopCountdown != 0 || v->sourceIndex < 0) continue;
    AudioSound* sound = Audio_GetSound(v->soundId);
    if (!sound) continue;
    // Pitch is sent at once because the tick does not send it. The sound's own pitch is multiplied
    // in: 1.5 with an emitter pitch of 2 plays at 3.
    if (ALuint s = Audio_SourceOf(*v)) alSourcef(s, AL_PITCH, sound->pitch * pitch);
  }
}

void Audio_SetEmitterFalloff(int32_t id, float reference, float maximum, float factor) {
  AudioEmitter* em = AudioEmitterRecordKind::Find(id);
  if (!em) return;
  em->falloffReference = reference;
  em->falloffMaximum = maximum;
  em->falloffFactor = factor;
  // Clears any older error, so that the first message below concerns this update. The record above
  // keeps the new values whether or not a source accepts them.
  alGetError();
  for (AudioVoice* v : em->voices) {
    if (!v || !Audio_IsVoicePlaying(v)) continue;
    ALuint s = Audio_SourceOf(*v);
    if (!s) continue;
    alSourcef(s, AL_MAX_DISTANCE, maximum);
    alSourcef(s, AL_REFERENCE_DISTANCE, reference);
    alSourcef(s, AL_ROLLOFF_FACTOR, factor);
    if (alGetError() != AL_NO_ERROR) g_Console.debug->Output("Error updating emitter\n");
  }
}

uint32_t Audio_EmitterGetListenerMask(int32_t id) {
  AudioEmitter* em = AudioEmitterRecordKind::Find(id);
  // An unknown id, or an engine that is not active, reads as mask 1.
  return em ? em->listenerMask : 1u;
}

void Audio_EmitterSetListenerMask(int32_t id, uint32_t mask) {
  // Voices already attached keep the mask they were given; AudioEmitter_AddVoice copies the new
  // one to later voices.
  if (AudioEmitter* em = AudioEmitterRecordKind::Find(id)) em->listenerMask = mask;
}

// Links both ways: the voice points to its emitter and the emitter lists the voice. The listed
// pointers are borrowed from the engine's voice pool. A slot that is null or holds an inactive
// voice is used again before the list grows.
void AudioEmitter_AddVoice(AudioEmitter& em, AudioVoice& voice) {
  voice.emitter = &em;
  voice.listenerMask = em.listenerMask;
  for (auto& slot : em.voices) {
    if (!slot || !slot->active) {
      slot = &voice;
      return;
    }
  }
  em.voices.push_back(&voice);
}

// The slot is nulled and not erased, so it can be used again, and each loop over the list has to
// allow for null. The voice's own link is cleared even when no slot holds it.
void AudioEmitter_RemoveVoice(AudioEmitter& em, AudioVoice& voice) {
  for (auto& slot : em.voices) {
    if (slot == &voice) {
      slot = nullptr;
      voice.emitter = nullptr;
      return;
    }
  }
  voice.emitter = nullptr;
}

// Called from Audio_Tick to send each held emitter's place to its live voices and to let go of
// voices whose sound has ended. Freed emitters are not visited.
void AudioEmitters_Update() {
  AudioEngine& e = E();
  for (int32_t id = 0; id < e.emitters.Count(); ++id) {
    AudioEmitter* em = e.emitters.Get(id);
    if (!em) continue;
    for (auto& slot : em->voices) {
      AudioVoice* v = slot;
      if (!v) continue;
      bool live = false;
      if (v->active) {
        // A voice played through the Ogg manager counts as live for as long as it is active,
        // whatever its source's state. The manager's tick is given Audio_FreeVoice to end such
        // voices.
        if (v->throughOgg) {
          live = true;
        } else if (ALuint s = Audio_SourceOf(*v)) {
          ALint state = AL_INITIAL;
          alGetSourcei(s, AL_SOURCE_STATE, &state);
          live = state == AL_PLAYING || state == AL_PAUSED;
        }
      }
      if (live) {
        // The error read after the push is whatever is pending then, also one
        // left by an earlier step of the frame: it is logged here, not lost.
        if (ALuint s = Audio_SourceOf(*v)) {
          alSource3f(s, AL_POSITION, em->x, em->y, em->z);
          alSource3f(s, AL_VELOCITY, em->vx, em->vy, em->vz);
          if (alGetError() != AL_NO_ERROR) g_Console.debug->Output("Error updating emitter\n");
        }
      } else {
        // Clearing the flag returns the voice to Audio_AllocVoice, and a pending soft stop is
        // dropped with it. The slot is a reference, so nulling it does not disturb the loop.
        v->active = false;
        v->stopCountdown = 0;
        v->hardStopped = false;
        v->emitter = nullptr;
        slot = nullptr;
      }
    }
  }
}

// ---- listener ----

static AudioListener* ListenerAt(int32_t index) {
  // There is a single listener, at index 0. The result is null for it too until Audio_Init has
  // made the record.
  if (index != 0) return nullptr;
  return E().listener.get();
}

void Audio_SetListenerPosition(int32_t index, float x, float y, float z) {
  // Position, velocity and orientation are only recorded by these setters; AudioListener_Apply
  // sends them on the next tick.
  if (AudioListener* l = ListenerAt(index)) {
    l->x = x;
    l->y = y;
    l->z = z;
  }
}

void Audio_SetListenerVelocity(int32_t index, float x, float y, float z) {
  if (AudioListener* l = ListenerAt(index)) {
    l->vx = x;
    l->vy = y;
    l->vz = z;
  }
}

void Audio_SetListenerOrientation(int32_t index, float lx, float ly, float lz, float ux, float uy, float uz) {
  if (AudioListener* l = ListenerAt(index)) {
    // The viewing direction comes first and the up vector second, the layout AL_ORIENTATION takes.
    const float o[6] = {lx, ly, lz, ux, uy, uz};
    for (int i = 0; i < 6; ++i) l->orientation[i] = o[i];
  }
}

const AudioListener* Audio_Listener() { return E().listener.get(); }

int32_t Audio_GetListenerData(int32_t index) {
  AudioListener* l = ListenerAt(index);
  if (!l) return -1;
  // The values come from the record, so they show what was last set even before a tick has sent it
  // to OpenAL.
  AudioMap map = {AudioMapReal("x", l->x),
                  AudioMapReal("y", l->y),
                  AudioMapReal("z", l->z),
                  AudioMapReal("vx", l->vx),
                  AudioMapReal("vy", l->vy),
                  AudioMapReal("vz", l->vz),
                  AudioMapReal("lookat_x", l->orientation[0]),
                  AudioMapReal("lookat_y", l->orientation[1]),
                  AudioMapReal("lookat_z", l->orientation[2]),
                  AudioMapReal("up_x", l->orientation[3]),
                  AudioMapReal("up_y", l->orientation[4]),
                  AudioMapReal("up_z", l->orientation[5])};
  return Audio_CreateMap(map);
}

int32_t Audio_GetListenerInfo(int32_t index) {
  if (index != 0) return -1;
  AudioMap map = {AudioMapText("name", "default"), AudioMapReal("mask", static_cast<double>(1u << index)),
                  AudioMapReal("index", index)};
  return Audio_CreateMap(map);
}

void Audio_SetMasterGain(int32_t index, float gain) {
  if (!Audio_Active()) return;
  // A negative gain becomes silence here, whereas Audio_EmitterGain ignores one.
  if (gain < 0.0f) gain = 0.0f;
  AudioListener* l = ListenerAt(index);
  if (!l) return;
  l->gain = gain;
  // Sent at once, since AudioListener_Apply leaves the gain out.
  alListenerf(AL_GAIN, gain);
}

float Audio_GetMasterGain(int32_t index) {
  AudioListener* l = ListenerAt(index);
  return l ? l->gain : 0.0f;
}

void Audio_SetFalloffModel(int32_t model) {
  if (Audio_Disabled()) return;
  // The model number is the index into this table; 1, the inverse distance model, is what
  // Audio_Init selects. The clamped models are 2, 4 and 6.
  static const ALenum kModels[] = {AL_NONE,
                                   AL_INVERSE_DISTANCE,
                                   AL_INVERSE_DISTANCE_CLAMPED,
                                   AL_LINEAR_DISTANCE,
                                   AL_LINEAR_DISTANCE_CLAMPED,
                                   AL_EXPONENT_DISTANCE,
                                   AL_EXPONENT_DISTANCE_CLAMPED};
  if (model < 0 || model > 6) {
    g_Console.debug->Output("Attempting to set audio falloff to unknown model\n");
    return;
  }
  alDistanceModel(kModels[model]);
  E().falloffModel = model;
}

void AudioListener_Apply() {
  AudioListener* l = E().listener.get();
  // Without a current context the OpenAL calls below would have nothing to act on.
  if (!l || !alcGetCurrentContext()) return;
  // Each check reads the error pending after its call: one left before the
  // push (by the frame's scripts or the group update) is logged with the
  // position, not dropped.
  ALenum error;
  alListener3f(AL_POSITION, l->x, l->y, l->z);
  if ((error = alGetError()) != AL_NO_ERROR) g_Console.debug->Output("Error setting listener position %d\n", error);
  alListener3f(AL_VELOCITY, l->vx, l->vy, l->vz);
  if ((error = alGetError()) != AL_NO_ERROR) g_Console.debug->Output("Error setting listener velocity %d\n", error);
  alListenerfv(AL_ORIENTATION, l->orientation);
  if ((error = alGetError()) != AL_NO_ERROR) g_Console.debug->Output("Error setting listener orientation %d\n", error);
}

uint32_t Audio_GetSoundListenerMask(int32_t voiceId) {
  // Ids below kVoiceIdBase name sounds, not voices, and read as mask 1.
  if (!Audio_Active() || voiceId < kVoiceIdBase) return 1u;
  AudioVoice* v = Audio_FindVoice(voiceId);
  return v ? v->listenerMask : 1u;
}

void Audio_SetSoundListenerMask(int32_t voiceId, uint32_t mask) {
  if (!Audio_Active() || voiceId < kVoiceIdBase) return;
  if (AudioVoice* v = Audio_FindVoice(voiceId)) v->listenerMask = mask;
}
