// The audio engine: a pool of voices on OpenAL sources, four id spaces of
// sounds (package assets, buffer sounds, play queues, streams), playing
// sounds named by voice ids from 400001, emitters and the listener, audio
// groups, recording, and the per-frame update.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// Process-wide engine state; main thread only, except where a field says so.
struct AudioEngine {
  bool newAudio = false;
  bool disabled = false;  // -noaudio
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

// ---- start, stop and the frame ----
// Set by the options chunk before the sound chunks are read.
void Audio_SetNewAudio(bool on);
bool Audio_NewAudio();
// -noaudio.
void Audio_SetDisabled(bool on);
bool Audio_Disabled();
// True when the engine's operations may run (new audio on, not disabled).
bool Audio_Active();
void Audio_Init();
void Audio_CreateSources(int32_t n);
void Audio_Quit();
void Audio_Tick();
// The main loop's sound update: the legacy device's tick, then Audio_Tick.
void SoundTick();
int32_t Audio_CheckError(const char* text);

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
void Audio_StopSound(int32_t id);
void Audio_StopAll(bool hard);
bool Audio_IsVoicePlaying(const AudioVoice* voice);
bool Audio_IsVoicePaused(const AudioVoice* voice);
void Audio_SetChannelCount(int32_t n);
AudioSourceName Audio_SourceOf(const AudioVoice& voice);

// ---- package chunks, preparation, groups, streams, names ----
// SOND body; offsets count from `base` (the package, `baseLength` bytes).
bool Audio_Load(const uint8_t* body, uint32_t length, const uint8_t* base, size_t baseLength);
// AUDO body; offsets count from `base` (the file holding the chunk).
void Audio_WAVs(const uint8_t* body, uint32_t length, const uint8_t* base, size_t baseLength, int32_t group);
bool AudioGroup_Load(const uint8_t* body, uint32_t length, const uint8_t* base, size_t baseLength);
// The streamed, compressed and decompress-on-load flags of a SOND kind.
void Audio_SetKindFlags(AudioSound& sound, int32_t kind);
void Audio_Prepare();
void Audio_PrepareSound(AudioSound& sound, int32_t group);
void AudioGroup_AssignSounds();
bool AudioGroup_LoadGroup(int32_t g);
bool AudioGroup_Unload(int32_t g);
bool AudioGroup_IsLoaded(int32_t g);
double AudioGroup_LoadProgress(int32_t g);
std::string AudioGroup_GetName(int32_t g);
void Audio_StopGroup(int32_t g);
void Audio_GroupSetGain(int32_t g, float gain, int32_t milliseconds);
void AudioGroup_Update();
const char* AudioGroup_StateText(int32_t state);
int32_t Audio_CreateStream(const std::string& name);
int32_t Audio_DestroyStream(int32_t id);
int32_t Audio_Find(const std::string& name);
std::string Audio_GetName(int32_t id);
int32_t Audio_GetNameCount();
std::string Audio_GetNameAt(int32_t index);
bool Audio_Exists(int32_t id);
int32_t Audio_GetType(int32_t id);

// ---- emitters and the listener ----
// The emitter kind: its one check gives the emitter an id names while it is
// in use and the engine runs (new audio on, not -noaudio), else null.
struct AudioEmitterKind {
  using Item = AudioEmitter;
  static AudioEmitter* Find(int32_t id);
};
int32_t Audio_EmitterCreate();
void Audio_EmitterFree(int32_t id);
AudioEmitter* Audio_Emitter(int32_t id);  // a made record, in use or freed (inspection)
// The emitter table's size: it grows by 8 slots whenever every slot holds a
// record, and starts empty when the engine does.
int32_t Audio_EmitterTableSize();
bool Audio_EmitterExists(int32_t id);
void Audio_EmitterPosition(int32_t id, float x, float y, float z);
void Audio_EmitterVelocity(int32_t id, float vx, float vy, float vz);
void Audio_EmitterGain(int32_t id, float gain);
void Audio_EmitterPitch(int32_t id, float pitch);
void Audio_SetEmitterFalloff(int32_t id, float reference, float maximum, float factor);
uint32_t Audio_EmitterGetListenerMask(int32_t id);
void Audio_EmitterSetListenerMask(int32_t id, uint32_t mask);
void AudioEmitter_AddVoice(AudioEmitter& emitter, AudioVoice& voice);
void AudioEmitter_RemoveVoice(AudioEmitter& emitter, AudioVoice& voice);
void AudioEmitter_Reset(AudioEmitter& emitter);
void AudioEmitters_Update();
void Audio_SetListenerPosition(int32_t index, float x, float y, float z);
void Audio_SetListenerVelocity(int32_t index, float x, float y, float z);
void Audio_SetListenerOrientation(int32_t index, float lx, float ly, float lz, float ux, float uy, float uz);
const AudioListener* Audio_Listener();
int32_t Audio_GetListenerData(int32_t index);
int32_t Audio_GetListenerInfo(int32_t index);
void Audio_SetMasterGain(int32_t index, float gain);
float Audio_GetMasterGain(int32_t index);
void Audio_SetFalloffModel(int32_t model);
void AudioListener_Apply();
uint32_t Audio_GetSoundListenerMask(int32_t voiceId);
void Audio_SetSoundListenerMask(int32_t voiceId, uint32_t mask);

// ---- playing and controlling ----
int32_t Audio_PlaySimpleSound(int32_t sound, float priority, int32_t loop);
int32_t Audio_PlaySoundAt(int32_t sound, float x, float y, float z, float reference, float maximum, float factor,
                          int32_t loop, float priority);
int32_t Audio_PlaySound(int32_t emitter, int32_t sound, int32_t loop, float priority);
void Audio_SoundGain(int32_t id, float gain, int32_t milliseconds);
float Audio_SoundGetGain(int32_t id);
void Audio_SoundPitch(int32_t id, float pitch);
float Audio_SoundGetPitch(int32_t id);
void Audio_PauseVoice(AudioVoice* voice);
void Audio_ResumeVoice(AudioVoice* voice);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPaused(int32_t id);
void Audio_SetTrackPos(int32_t id, float seconds);
double Audio_GetTrackPos(int32_t id);
double Audio_GetLength(int32_t id);
int32_t Audio_System();
int32_t Audio_CreateSyncGroup(bool loop);
void Audio_DestroySyncGroup(int32_t g);
void Audio_StartSyncGroup(int32_t g);
void Audio_StopSyncGroup(int32_t g);
void Audio_PauseSyncGroup(int32_t g);
void Audio_ResumeSyncGroup(int32_t g);
double Audio_SyncGroupGetTrackPos(int32_t g);
bool Audio_SyncGroupIsPlaying(int32_t g);
int32_t Audio_PlayInSyncGroup(int32_t g, int32_t sound);
void Audio_SyncGroupDebug(int32_t g);
void Audio_Debug(int32_t on);
// Frames a fade of `milliseconds` takes at the current room speed.
int32_t Audio_FadeFrames(int32_t milliseconds);

// ---- buffer sounds, play queues, recording ----
int32_t Audio_CreateBufferSound(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels);
int32_t Audio_FreeBufferSound(int32_t id);
int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels);
int32_t Audio_QueueSound(int32_t queue, int32_t buffer, int32_t offset, int32_t length);
int32_t Audio_FreePlayQueue(int32_t queue);
void Audio_ReleaseQueueBuffers(AudioVoice* voice, int32_t queue, bool shutdown);
void Audio_TickQueues();
int32_t Audio_GetRecorderCount();
int32_t Audio_GetRecorderInfo(int32_t recorder);
int32_t Audio_StartRecording(int32_t recorder);
int32_t Audio_StopRecording(int32_t channel);
void Audio_TickRecording();
void Audio_FreeRecordings();

// The full path of a file in the game's folder when that file exists, else
// an empty text.
std::string Audio_ResolveBundleFile(const std::string& name);
