// The legacy sound system (sound_* built-ins, used when the package does not
// select the new engine) and the device object that opens and closes OpenAL
// for both sound systems.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/stream.h"

// ---- the device (both systems) ----
// Start: opens the device, empties the play list, then Audio_Init.
void LegacySound_Init();
// The same in two halves: the device opens on a thread of its own from
// StartInit on, and FinishInit waits for it and runs Audio_Init, before the
// first use of either sound system (Audio_StartGame; Quit finishes it too).
void LegacySound_StartInit();
void LegacySound_FinishInit();
// Shutdown: Audio_Quit, the music closed, then the device closed.
void LegacySound_Quit();
// The legacy device's part of the frame's sound update (fades).
void LegacySound_Tick();

// ---- the sound list ----
struct CSound {
  int32_t kind = -1;  // 0 normal, 1 background music, 2 three-D, 3 multimedia file
  std::string extension;
  std::string fileName;
  std::unique_ptr<CStream> stream;  // file contents of a sound added at run time
  bool preload = true;
  int32_t effects = 0;
  double volume = 1.0;
  double pan = 0.0;
  int32_t soundId = -1;
  const uint8_t* waveData = nullptr;  // its AUDO entry's bytes
  uint32_t waveLength = 0;
  int32_t dataIndex = 0;

  void Reset();
  bool LoadFromFile(const std::string& name, int32_t kind, bool preload);
  void Load();
  void Prepare();
  int32_t GetSoundId();
  // Frees the loaded data and its play-list entry (the id becomes -1); the
  // sound's bytes stay, so Restore can load it again.
  void Discard();
  void Restore();
};

void Sound_Clear();
bool Sound_Init(const uint8_t* body, uint32_t length, const uint8_t* base, size_t baseLength);
void Wave_Init(const uint8_t* body, uint32_t length, const uint8_t* base, size_t baseLength);
void Sound_Prepare();
// Appends a sound read from the package by the package walker.
void Sound_AddRecord(const std::string& name, std::unique_ptr<CSound> sound);
int32_t Sound_Add(const std::string& file, int32_t kind, bool preload);
int32_t Sound_Replace(int32_t index, const std::string& file, int32_t kind, bool preload);
bool Sound_Delete(int32_t index);
bool Sound_Exists(int32_t index);
std::string Sound_GetName(int32_t index);
int32_t Sound_Find(const std::string& name);
CSound* Sound_Data(int32_t index);
int32_t Sound_Number();
void Sound_FreeAll();

// ---- the play list and the device's sounds ----
void LegacySound_Play(const std::string& fileName, int32_t entry, bool loop);
void LegacySound_Stop(const std::string& fileName, int32_t entry);
bool LegacySound_IsPlaying(const std::string& fileName, int32_t entry);
void LegacySound_StopAll();
void LegacySound_SetVolume(int32_t entry, double volume, int32_t milliseconds);
void LegacySound_SetGlobalVolume(double volume);
int32_t LegacySound_AddWave(const uint8_t* data, uint32_t length, int32_t kind);
int32_t LegacySound_AddStream(const CStream& stream, int32_t kind);
int32_t LegacySound_EntryCount();
// Stops and frees an entry's sound; the entry is free for the next sound.
void LegacySound_FreeEntry(int32_t entry);

// What the sound_* built-ins do with a sound index (Sound does not exist is
// reported by the caller).
void Sound_Play(int32_t index, bool loop);
void Sound_Stop(int32_t index);
bool Sound_IsPlaying(int32_t index);
void Sound_SetVolume(int32_t index, double volume);
void Sound_Fade(int32_t index, double volume, int32_t milliseconds);

// Inspection for tests and the debugger.
struct LegacyDeviceState {
  float masterVolume;
  std::string musicName;
  float musicVolume;
  int32_t musicFadeFrames;
  int32_t aliasCounter;
};
LegacyDeviceState LegacySound_DeviceState();
// The OpenAL sources of an entry's sound (empty when it has none) and its volume.
std::vector<uint32_t> LegacySound_Sources(int32_t entry);
float LegacySound_Volume(int32_t entry);
