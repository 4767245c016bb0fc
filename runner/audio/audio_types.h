// The records of the audio engine: sounds, voices, emitters, the listener
// and audio groups.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runner/audio/audio_log.h"
#include "runner/core/thread.h"

struct AudioVoice;
struct AudioEmitter;

// An OpenAL buffer name that names no buffer. A new record carries it; the
// package reader sets 0 (also none) until the sound is prepared.
inline constexpr uint32_t kAudioNoBuffer = 0xFFFFFFFFu;
inline bool AudioBufferValid(uint32_t b) { return b != 0 && b != kAudioNoBuffer; }

// A playable sound: a package asset, a buffer sound, a play queue or a stream.
struct AudioSound {
  std::string fileName;
  float gain = 1.0f;
  float pitch = 1.0f;
  // The sound's file bytes (its AUDO entry without the length word).
  const uint8_t* data = nullptr;
  uint32_t dataLength = 0;
  int32_t bufferIndex = 0;
  int32_t dataIndex = 0;
  uint32_t alBuffer = kAudioNoBuffer;
  float gainStep = 0.0f;
  int32_t fadeFrames = 0;
  bool streamed = false;
  bool compressed = false;
  bool decompressOnLoad = false;
  const uint8_t* compressedData = nullptr;
  uint32_t compressedLength = 0;
  std::string resolvedPath;
  float length = 0.0f;
  int32_t sampleRate = 0;
  int32_t channels = 1;
  int64_t totalSamples = 0;
  float startOffset = 0.0f;
  int32_t group = 0;
  int32_t queueFormat = 0;
  int32_t queueChannels = 0;
  AudioVoice* queueVoice = nullptr;
  bool playQueue = false;
  // Name shown in messages (asset name, or the file for a stream).
  std::string name;
  // The gain as seen by sync-group workers; made when first needed.
  std::shared_ptr<std::atomic<float>> sharedGain;
  void SetGain(float g) {
    gain = g;
    if (sharedGain) sharedGain->store(g);
  }
};

// One playing instance, bound for life to the source at its pool position.
struct AudioVoice {
  bool loop = false;
  bool active = false;
  uint32_t stopCountdown = 0;
  bool throughOgg = false;
  bool hardStopped = false;
  int32_t sourceIndex = -1;
  int32_t voiceId = 0;
  int32_t soundId = 0;
  float priority = 1.0f;
  float pitch = 1.0f;
  float gain = 1.0f;
  float gainStep = 0.0f;
  int32_t fadeFrames = 0;
  int32_t syncGroup = -1;
  uint32_t listenerMask = 1;
  AudioEmitter* emitter = nullptr;
};

inline constexpr float kAudioSoftStopPriority = -1000000000.0f;
inline constexpr float kAudioDefaultMaxDistance = 100000.0f;

struct AudioEmitter {
  float x = 0, y = 0, z = 0;
  float vx = 0, vy = 0, vz = 0;
  float falloffReference = 100.0f;
  float falloffMaximum = 100000.0f;
  float falloffFactor = 1.0f;
  float gain = 1.0f;
  float pitch = 1.0f;
  uint32_t listenerMask = 1;
  std::vector<AudioVoice*> voices;  // entries may be null; not owned
};

struct AudioListener {
  float x = 0, y = 0, z = 0;
  float vx = 0, vy = 0, vz = 0;
  float orientation[6] = {0, 0, 1, 0, 1, 0};
  float gain = 1.0f;
};

enum AudioGroupState : int32_t {
  kGroupUnloaded = 0,
  kGroupLoading = 1,
  kGroupLoaded = 2,
  kGroupUnloading = 3,
};

struct AudioGroup {
  std::atomic<int32_t> state{kGroupUnloaded};
  int32_t id = 0;
  int32_t soundCount = 0;
  int32_t listed = 0;
  int32_t prepared = 0;  // loader thread only
  std::atomic<int32_t> progress{0};
  std::vector<uint8_t> fileData;
  std::string name;
  std::unique_ptr<CThread> loader;
  std::vector<AudioSound*> sounds;
  // Set when the loader was started and has not yet been seen finished.
  bool loaderStarted = false;
  // Set by the loader thread when it has finished (success or not).
  std::atomic<bool> loaderFinished{false};
  // The lines the loader logged, written by the main thread when it sees the
  // loader finished.
  AudioHeldLines loaderLines;
};
