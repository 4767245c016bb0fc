// The audio engine as the rest of the runner sees it: sounds named by ids
// (package assets, buffer sounds, play queues, streams), playing sounds named
// by voice ids from 400001, emitters and the listener, audio groups, sync
// groups, recording, the package's sound chunks and the per-frame update.
// The voice engine behind it (the voice pool on OpenAL sources, the sound
// records and their id tables) is internal to this library (voice_engine.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
void Audio_Quit();
// The end of a run: the legacy sounds are freed, the engine quits if it still
// runs and the library's state for the game (audio_lifetime.h: the engine's
// sounds, emitters, listener and distance model, the legacy sounds) starts
// afresh; -noaudio stays.
void Audio_ResetGame();
void Audio_Tick();
// The main loop's sound update: the legacy device's tick, then Audio_Tick.
void SoundTick();

// ---- sounds by id ----
void Audio_StopSound(int32_t id);
void Audio_StopAll(bool hard);
void Audio_SetChannelCount(int32_t n);
// True while the id names a voice that plays it (active, not stopping).
bool Audio_IsVoice(int32_t voiceId);

// ---- package chunks, preparation, groups, streams, names ----
// SOND body; offsets count from `base` (the package, `baseLength` bytes).
bool Audio_Load(const uint8_t* body, uint32_t length, const uint8_t* base, size_t baseLength);
// AUDO body; offsets count from `base` (the file holding the chunk).
void Audio_WAVs(const uint8_t* body, uint32_t length, const uint8_t* base, size_t baseLength, int32_t group);
bool AudioGroup_Load(const uint8_t* body, uint32_t length, const uint8_t* base, size_t baseLength);
void Audio_Prepare();
void AudioGroup_AssignSounds();
bool AudioGroup_LoadGroup(int32_t g);
bool AudioGroup_Unload(int32_t g);
bool AudioGroup_IsLoaded(int32_t g);
// True while group `g`'s loader thread may still be preparing its sounds.
bool AudioGroup_IsLoading(int32_t g);
double AudioGroup_LoadProgress(int32_t g);
std::string AudioGroup_GetName(int32_t g);
void Audio_StopGroup(int32_t g);
void Audio_GroupSetGain(int32_t g, float gain, int32_t milliseconds);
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
int32_t Audio_EmitterCreate();
void Audio_EmitterFree(int32_t id);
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
void Audio_SetListenerPosition(int32_t index, float x, float y, float z);
void Audio_SetListenerVelocity(int32_t index, float x, float y, float z);
void Audio_SetListenerOrientation(int32_t index, float lx, float ly, float lz, float ux, float uy, float uz);
int32_t Audio_GetListenerData(int32_t index);
int32_t Audio_GetListenerInfo(int32_t index);
void Audio_SetMasterGain(int32_t index, float gain);
float Audio_GetMasterGain(int32_t index);
void Audio_SetFalloffModel(int32_t model);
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

// ---- buffer sounds, play queues, recording ----
int32_t Audio_CreateBufferSound(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels);
int32_t Audio_FreeBufferSound(int32_t id);
int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels);
int32_t Audio_QueueSound(int32_t queue, int32_t buffer, int32_t offset, int32_t length);
int32_t Audio_FreePlayQueue(int32_t queue);
int32_t Audio_GetRecorderCount();
int32_t Audio_GetRecorderInfo(int32_t recorder);
int32_t Audio_StartRecording(int32_t recorder);
int32_t Audio_StopRecording(int32_t channel);
void Audio_FreeRecordings();

// The full path of a file in the game's folder when that file exists, else
// an empty text.
std::string Audio_ResolveBundleFile(const std::string& name);
