// The voice engine inside the audio library: the pool of voices on OpenAL
// sources, the four id tables of sound records (package assets, buffer
// sounds, play queues, streams), voice ids from 400001, the emitter and
// listener records, and the steps of the per-frame update. Only the files of
// runner/audio (and their tests) include it; the rest of the runner uses the
// id-based interface of audio.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/audio/audio.h"
#include "runner/audio/audio_types.h"
#include "runner/core/id_pool.h"

class COggAudio;

// The name of an OpenAL source (the library's ALuint). The engine's public
// interface carries it as a plain number; only the files that talk to OpenAL
// include its headers.
using AudioSourceName = uint32_t;

inline constexpr int32_t kBufferSoundBase = 100000;
inline constexpr int32_t kPlayQueueBase = 200000;
inline constexpr int32_t kStreamBase = 300000;
inline constexpr int32_t kVoiceIdBase = 400000;
inline constexpr int32_t kFirstVoiceId = 400001;
inline constexpr int32_t kDefaultVoiceCount = 128;
// How many ids each kind of sound has.
inline constexpr int32_t kAudioSoundRange = 100000;

inline bool Audio_IsQueueId(int32_t id) { return id >= kPlayQueueBase && id < kStreamBase; }

// The sounds of one kind, named by the ids from Base on: Base plus an id of
// the kind's pool, the lowest free one for the kinds made at run time.
template <int32_t Base>
class AudioSoundTable {
 public:
  // The kind's one validity check: the record an id of this range names,
  // null for any other id.
  AudioSound* Find(int32_t id) const {
    const int64_t slot = static_cast<int64_t>(id) - Base;
    return slot >= 0 && slot < kAudioSoundRange ? pool_.Get(static_cast<int32_t>(slot)) : nullptr;
  }
  // Takes ownership of the record: its id, or -1 (the record destroyed)
  // when every id of the range is taken.
  int32_t Insert(AudioSound* sound) {
    const int32_t slot = pool_.Insert(sound);
    if (slot < kAudioSoundRange) return Base + slot;
    pool_.Destroy(slot);
    return -1;
  }
  // The package's sounds: ids Base .. Base + count - 1, all empty, then
  // filled one by one.
  void Extend(int32_t count) { pool_.Extend(count); }
  void Put(int32_t id, AudioSound* sound) { pool_.Put(id - Base, sound); }
  // Destroys the record of an id of this range; false when there is none.
  bool Destroy(int32_t id) { return Find(id) && pool_.Destroy(id - Base); }
  // Destroys every record; the ids start again from Base.
  void Reset() { pool_.Reset(); }
  // fn(id, record) for every record, lowest id first.
  template <class Fn>
  void ForEach(Fn fn) const {
    for (int32_t slot = 0; slot < pool_.Count(); ++slot)
      if (AudioSound* s = pool_.Get(slot)) fn(Base + slot, *s);
  }

 private:
  OwningIdPool<AudioSound, id_pool::GrowBy<16>> pool_;
};

// The voice a voice id was given to, by its slot in the voice pool (the
// index of its source).
struct AudioPlay {
  int32_t voice;
};

// One capture device being recorded from.
struct AudioRecordingChannel {
  int32_t sampleRate = 16000;
  int32_t format = 0;
  std::string deviceName;
  bool recording = false;
  void* device = nullptr;
};

// The engine's state for one game (the package's choice of engine, the
// voices, sounds, emitters, listener, groups and recordings), started afresh
// by Audio_ResetGame once a run has ended; main thread only, except where a
// field says so.
struct AudioEngine {
  AudioEngine() = default;
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  bool newAudio = false;
  bool initialised = false;
  std::vector<AudioSourceName> sources;
  int32_t poolSize = 0;
  // The voice pool: each voice bound for life to the source of its slot.
  std::vector<std::unique_ptr<AudioVoice>> voices;
  // Voice ids: kFirstVoiceId plus an id of this pool, one for every play,
  // never reused until the engine stops.
  OwningIdPool<AudioPlay, id_pool::Doubling<256>, id_pool::NeverReuse> plays;
  AudioSoundTable<0> assets;
  std::vector<std::string> names;
  std::vector<bool> hasName;
  AudioSoundTable<kBufferSoundBase> bufferSounds;
  AudioSoundTable<kPlayQueueBase> queues;
  AudioSoundTable<kStreamBase> streams;
  // Emitters in use. A freed emitter's record waits in freedEmitters with
  // its settings: the next create takes the lowest freed id back with them.
  // Records live until the engine stops.
  OwningIdPool<AudioEmitter, id_pool::GrowBy<8>> emitters;
  OwningIdPool<AudioEmitter, id_pool::GrowBy<8>> freedEmitters;
  std::unique_ptr<AudioListener> listener;
  std::vector<std::unique_ptr<AudioGroup>> groups;
  std::vector<std::string> recorders;
  // Recording channels by the index audio_start_recording gives.
  OwningIdPool<AudioRecordingChannel, id_pool::GrowBy<1>> recordings;
  uint32_t defaultListenerMask = 1;
  int32_t falloffModel = 1;
  std::unique_ptr<COggAudio> ogg;
};

AudioEngine& Audio_Engine();


// ---- start and the frame ----
void Audio_CreateSources(int32_t n);
int32_t Audio_CheckError(const char* text);
void AudioGroup_Update();
void AudioEmitters_Update();
void Audio_TickQueues();
void Audio_TickRecording();
// Frames a fade of `milliseconds` takes at the current room speed.
int32_t Audio_FadeFrames(int32_t milliseconds);

// ---- voices ----
// The record any sound id names (a package asset, buffer sound, play queue
// or stream), null for an id naming none.
AudioSound* Audio_GetSound(int32_t id);
// The voice of a voice id while it plays that id (active, not stopping).
AudioVoice* Audio_FindVoice(int32_t voiceId);
AudioVoice* Audio_AllocVoice(int32_t soundId, float priority);
// Gives the voice the next voice id, for a new play.
void Audio_NewVoiceId(AudioVoice& voice);
bool Audio_StartVoice(AudioSound& sound, AudioVoice& voice);
void Audio_StopVoice(AudioVoice* voice, bool hard);
void Audio_FreeVoice(AudioVoice* voice);
bool Audio_IsVoicePlaying(const AudioVoice* voice);
bool Audio_IsVoicePaused(const AudioVoice* voice);
AudioSourceName Audio_SourceOf(const AudioVoice& voice);
void Audio_PauseVoice(AudioVoice* voice);
void Audio_ResumeVoice(AudioVoice* voice);
void Audio_ReleaseQueueBuffers(AudioVoice* voice, int32_t queue, bool shutdown);

// ---- sound records ----
// The streamed, compressed and decompress-on-load flags of a SOND kind.
void Audio_SetKindFlags(AudioSound& sound, int32_t kind);
void Audio_PrepareSound(AudioSound& sound, int32_t group);

// ---- emitter and listener records ----
// The emitter kind: its one check gives the emitter an id names while it is
// in use and the engine runs (new audio on, not -noaudio), else null.
struct AudioEmitterKind {
  using Item = AudioEmitter;
  static AudioEmitter* Find(int32_t id);
};
// The emitter records the settings operations reach while the engine runs:
// an emitter in use or a freed one (its settings stay with its id).
struct AudioEmitterRecordKind {
  using Item = AudioEmitter;
  static AudioEmitter* Find(int32_t id);
};
AudioEmitter* Audio_Emitter(int32_t id);  // a made record, in use or freed (inspection)
void AudioEmitter_AddVoice(AudioEmitter& emitter, AudioVoice& voice);
void AudioEmitter_RemoveVoice(AudioEmitter& emitter, AudioVoice& voice);
void AudioEmitter_Reset(AudioEmitter& emitter);
const AudioListener* Audio_Listener();
void AudioListener_Apply();
