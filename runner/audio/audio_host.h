// What the audio engine takes from the rest of the runner: binary buffers,
// asynchronous events with their maps, the current room speed, the non-fatal
// error reporter and the debug overlay's flag word.
//
// The program installs them at start-up (AudioHost_Install). Without them
// (the engine on its own, as its tests run it) the defaults below answer: no
// buffer exists, an event is logged on the debug console and dropped, there
// is no room (speed 30), errors go to the debug console.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One entry of an event map: a real, or a text when isText is set.
struct AudioMapEntry {
  std::string key;
  double number = 0.0;
  std::string text;
  bool isText = false;
};
using AudioMap = std::vector<AudioMapEntry>;

AudioMapEntry AudioMapReal(const char* key, double value);
AudioMapEntry AudioMapText(const char* key, const char* value);

// A binary buffer as the engine sees it: its bytes, size and used size.
struct AudioBufferView {
  uint8_t* data = nullptr;
  int32_t size = 0;
  int32_t usedSize = 0;
};

struct AudioHost {
  // Buffers (by index). lookup: false when the index names no buffer.
  bool (*bufferLookup)(int32_t index, AudioBufferView* out) = nullptr;
  // Adds delta to the buffer's in-use count (a buffer in use cannot be deleted).
  void (*bufferAddUse)(int32_t index, int32_t delta) = nullptr;
  // A new fast buffer holding a copy of `size` bytes (all of them used); its
  // index, or -1.
  int32_t (*bufferCreateFrom)(const void* bytes, int32_t size) = nullptr;
  // Creates a map from the entries; its index.
  int32_t (*createMap)(const AudioMap& entries) = nullptr;
  // Posts an asynchronous event of the given Other subtype with a new map of
  // the entries; a buffer index other than -1 is deleted after the event.
  void (*postAsyncEvent)(int32_t subtype, const AudioMap& entries, int32_t bufferIndex) = nullptr;
  // Room speed of the current room, 0 when there is no room.
  int32_t (*roomSpeed)() = nullptr;
  // Non-fatal runtime error (the game continues).
  void (*errorShow)(const char* text) = nullptr;
  // The debug overlay's flag word.
  void (*setDebugFlags)(int32_t flags) = nullptr;
  int32_t (*getDebugFlags)() = nullptr;
};

// Installs the given functions; a null member keeps the default.
void AudioHost_Install(const AudioHost& host);
// Back to the defaults.
void AudioHost_Reset();
const AudioHost& AudioHost_Get();

// Wrappers that apply the defaults.
bool AudioHost_BufferLookup(int32_t index, AudioBufferView* out);
void AudioHost_BufferAddUse(int32_t index, int32_t delta);
int32_t AudioHost_BufferCreateFrom(const void* bytes, int32_t size);
int32_t AudioHost_CreateMap(const AudioMap& entries);
void AudioHost_PostAsyncEvent(int32_t subtype, const AudioMap& entries, int32_t bufferIndex = -1);
int32_t AudioHost_RoomSpeed();
void AudioHost_ErrorShow(const char* text);
void AudioHost_SetDebugFlags(int32_t flags);
int32_t AudioHost_GetDebugFlags();

// Asynchronous event subtypes raised by the audio engine.
inline constexpr int32_t kAsyncAudioGroupLoad = 72;
inline constexpr int32_t kAsyncAudioRecording = 73;
inline constexpr int32_t kAsyncAudioPlayQueue = 74;
