// What the audio engine hands to the game: data-structure maps and the
// asynchronous events that carry them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One entry of a map: a real, or a text when isText is set.
struct AudioMapEntry {
  std::string key;
  double number = 0.0;
  std::string text;
  bool isText = false;
};
using AudioMap = std::vector<AudioMapEntry>;

AudioMapEntry AudioMapReal(const char* key, double value);
AudioMapEntry AudioMapText(const char* key, const char* value);

// A new map holding the entries; its index.
int32_t Audio_CreateMap(const AudioMap& entries);
// Posts an asynchronous event of the given Other subtype with a new map of
// the entries; a buffer index other than -1 is deleted after the event.
void Audio_PostEvent(int32_t subtype, const AudioMap& entries, int32_t bufferIndex = -1);

// Asynchronous event subtypes raised by the audio engine.
inline constexpr int32_t kAsyncAudioGroupLoad = 72;
inline constexpr int32_t kAsyncAudioRecording = 73;
inline constexpr int32_t kAsyncAudioPlayQueue = 74;
