// Ogg Vorbis sounds: whole-sound decoding, sound information, and streamed
// playback on worker threads (one per streaming manager and one per sync
// group), each feeding OpenAL sources from 64 KB chunks in two buffers.
#pragma once

#include <AL/al.h>
#include <tremor/ivorbisfile.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/audio/audio_types.h"
#include "runner/core/id_pool.h"
#include "runner/core/thread.h"

inline constexpr int32_t kOggChunkBytes = 65536;

// Reads OpenAL's error state and logs it under the text; 0 for no error. The
// voice engine hands its check in, so the Ogg layer calls nothing above it.
using OggErrorCheck = int32_t (*)(const char* text);
// The file a streamed sound's name stands for, empty when there is none.
using OggPathResolver = std::string (*)(const std::string& name);
// Frees a voice whose Ogg channel stopped playing.
using OggVoiceRelease = void (*)(AudioVoice* voice);

// What a worker needs to decode a sound, copied when the play command is
// posted so the worker never touches the main thread's sound record.
// In-memory data lives in the package or a loaded group file, which outlive
// every voice that plays them.
struct OggSource {
  std::string name;
  std::string path;  // streamed sounds
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  bool streamed = false;
  // Sync-group members follow the sound's gain, which the main thread changes.
  std::shared_ptr<std::atomic<float>> gain;
};
std::shared_ptr<OggSource> OggSource_From(const AudioSound& sound);

// The memory data source of a decoder.
struct OggMemoryReader {
  const uint8_t* data = nullptr;
  int64_t length = 0;
  int64_t position = 0;
};
size_t OggMem_Read(void* destination, size_t size, size_t count, void* source);
int OggMem_Seek(void* source, ogg_int64_t offset, int whence);
int OggMem_Close(void* source);
long OggMem_Tell(void* source);
ov_callbacks OggMem_Callbacks();

// Error sink of a worker (manager or sync group): the text is collected under
// the owner's lock and written on the main thread.
class OggErrorText {
 public:
  void Append(CMutex& lock, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // Main thread: writes "(%d): " and the text to the debug console when an
  // error is pending, then clears it.
  void Report(CMutex& lock, int32_t index);
  std::string Take(CMutex& lock);

 private:
  std::string text_;
  bool pending_ = false;
};

enum OggCommand : uint8_t {
  kOggPlay = 1,
  kOggLoop = 2,
  kOggPaused = 4,
  kOggStop = 8,
  kOggSeek = 16,
};

struct SOggChannel {
  OggVorbis_File decoder{};
  vorbis_info* info = nullptr;
  std::vector<uint8_t> decodeBuffer;  // two 64 KB halves, made on the first decode (HalfToFill)
  int32_t currentHalf = 0;
  ALuint buffers[2] = {0, 0};
  ALuint source = 0;
  int32_t sourceIndex = -1;
  std::shared_ptr<OggSource> sound;  // worker side
  OggMemoryReader reader;
  int32_t decoderState = 0;  // 0 closed, 1 open, 2 open and looping, 3 reached the end
  bool buffersMade = false;
  // Guarded by the owner's lock:
  bool playing = false;
  uint8_t command = 0;
  std::shared_ptr<OggSource> pendingSound;
  // Read by the main thread for play positions, written by the worker.
  std::atomic<int32_t> chunksPlayed{0};
  std::atomic<float> seekSeconds{0.0f};
  // Frames in the buffers queued on the source; guarded by the owner's lock.
  int64_t queuedFrames = 0;
  int32_t seekMilliseconds = 0;
  float previousGain = 0.0f;
  int64_t totalSamples = INT64_MAX;

  bool Init(ALuint source, int32_t sourceIndex, OggErrorCheck checkError);
  void Free();
  // Worker side.
  bool Open(OggErrorText& errors, CMutex& lock);
  bool Start(bool loop, int32_t startMs, OggErrorText& errors, CMutex& lock);
  int32_t DecodeChunk(ALuint buffer, bool loop, OggErrorText& errors, CMutex& lock);
  // Decodes one chunk into the current half without filling an OpenAL buffer;
  // the byte count (the half is toggled).
  int32_t DecodeInto(uint8_t* half, bool loop, OggErrorText& errors, CMutex& lock);
  void Update(bool loop, OggErrorText& errors, CMutex& lock);
  void SeekTo(int32_t milliseconds, OggErrorText& errors, CMutex& lock);
  // Stops the source, takes back its buffers and closes the decoder; the play
  // position starts again from 0.
  void Close();
  // The same, under the owner's lock (the play position is read under it).
  // With keepPosition the chunks played stay counted: the sound ended there.
  void Close(CMutex& lock, bool keepPosition = false);
  // Frames of the stream heard from the source, counted from the last start or
  // seek: the chunks taken back from it and its offset into those still
  // queued. Read under the owner's lock.
  int64_t FramesHeard(CMutex& lock, int32_t chunkFrames);
  // The half of the decode buffer the next chunk goes into. Most channels of
  // a manager never play, so a channel's halves are made when it first decodes.
  uint8_t* HalfToFill();
  bool IsOpen() const { return decoderState != 0; }
  int32_t Channels() const { return info ? info->channels : 1; }
  int32_t Rate() const { return info ? static_cast<int32_t>(info->rate) : 0; }

 private:
  void CloseDecoder();
  int32_t FramesIn(int32_t bytes) const;
  static int32_t BytesIn(ALuint buffer);
};

class OggStreamManager {
 public:
  OggStreamManager() = default;
  ~OggStreamManager();
  bool Init(int32_t index, int32_t stride, int32_t channels, const std::vector<ALuint>& sources,
            OggErrorCheck checkError);
  void Shutdown();
  bool Started() const { return started_; }

  void Play(int32_t channel, std::shared_ptr<OggSource> sound, bool loop, float seconds);
  void Stop(int32_t channel);
  void Seek(int32_t channel, float seconds);
  void SetPaused(int32_t channel, bool on);
  bool IsPlaying(int32_t channel);
  void ReportErrors();

  int32_t ChannelCount() const { return static_cast<int32_t>(channels_.size()); }
  SOggChannel* Channel(int32_t j) {
    return j >= 0 && j < ChannelCount() ? channels_[static_cast<size_t>(j)].get() : nullptr;
  }
  CMutex& Lock() { return mutex_; }
  // While held, the worker still takes commands and starts channels but
  // refills none, as a worker that falls behind would: a playing source then
  // plays out what is queued and stops. For tests.
  void SetRefillsHeld(bool held);

 private:
  static int ThreadMain(CThread* thread);
  void Pass(bool& quit);
  void CloseAll();

  OggErrorText errors_;
  bool started_ = false;
  bool quitRequested_ = false;  // guarded
  bool refillsHeld_ = false;    // guarded
  std::vector<std::unique_ptr<SOggChannel>> channels_;
  int32_t index_ = -1;
  std::vector<uint8_t> commandTable_;
  std::vector<float> takenSeconds_;
  CMutex mutex_{"OggMutex"};
  std::unique_ptr<CThread> thread_;
};

class OggSyncGroup {
 public:
  ~OggSyncGroup();
  bool Init(int32_t index, int32_t capacity, bool loop, OggErrorCheck checkError);
  void Shutdown();
  int32_t AddSound(std::shared_ptr<OggSource> sound, bool loop, float seconds);
  void RequestStart();
  void RequestStop();
  void RequestPause();
  void RequestResume();
  bool IsPlaying();
  double Position();
  int32_t MembersAdded() const { return membersAdded_; }
  bool Loops() const { return loop_; }
  int32_t Restarts() const { return restarts_.load(); }
  ALuint Source() const { return source_; }
  SOggChannel* Member(int32_t j) {
    return j >= 0 && j < static_cast<int32_t>(members_.size()) ? members_[static_cast<size_t>(j)].get() : nullptr;
  }
  // What the debug view shows of a member, published by the worker when the
  // group starts.
  struct MemberInfo {
    std::string name;
    int32_t channels = 0;
    int32_t rate = 0;
    int64_t totalSamples = 0;
  };
  std::vector<MemberInfo> MemberInfos();
  int64_t GroupPosition() const { return position_.load(); }
  // Mixes n 16-bit samples of `in` into `mix` with a gain ramp from `from` to `to`.
  static void MixInto(int16_t* mix, const int16_t* in, int32_t n, float from, float to);

 private:
  static int ThreadMain(CThread* thread);
  void Pass(bool& quit);
  void StartChannels();
  void ProcessChannels();
  void FillAndQueue(ALuint buffer);
  int64_t ChunkFrames() const;
  void CloseMember(SOggChannel& ch);

  OggErrorText errors_;
  bool started_ = false;
  std::vector<std::unique_ptr<SOggChannel>> members_;
  int32_t capacity_ = 32;
  int32_t membersAdded_ = 0;
  int32_t index_ = -1;
  std::vector<uint8_t> commandTable_;
  std::atomic<int64_t> position_{0};
  std::atomic<int64_t> nextPosition_{0};
  std::atomic<int32_t> restarts_{0};
  CMutex mutex_{"OggMutex"};
  std::unique_ptr<CThread> thread_;
  // Guarded by the lock:
  bool quitRequested_ = false;
  bool stopRequested_ = false, startRequested_ = false, pauseRequested_ = false, resumeRequested_ = false;
  bool playing_ = false;
  bool loop_ = false;
  std::vector<MemberInfo> infos_;
  // Worker side:
  std::vector<uint8_t> mix_;
  ALuint buffers_[2] = {0, 0};
  ALuint source_ = 0;
  int32_t currentHalf_ = 0;
  int32_t counted_ = 0;
  ALenum format_ = AL_FORMAT_MONO16;
  int32_t rate_ = 44100;
  std::atomic<int32_t> firstRate_{0};
};

class AudioDebugCanvas;

class COggAudio {
 public:
  COggAudio();
  ~COggAudio();
  // `sources` are the voices' OpenAL sources by source index; the engine
  // owns them and keeps them while this lives.
  void Init(int32_t managers, int32_t voices, const std::vector<ALuint>* sources, OggErrorCheck checkError);
  void Reset();

  // The channel index, the sync slot, or -1.
  int32_t PlaySound(int32_t sourceIndex, AudioSound& sound, bool loop, float seconds, uint32_t mask, int32_t syncGroup);
  void StopSound(int32_t sourceIndex);
  void SetPosition(int32_t sourceIndex, float seconds);
  void Pause(int32_t sourceIndex);
  void Resume(int32_t sourceIndex);
  SOggChannel* GetChannel(int32_t sourceIndex, int32_t syncGroup);
  // The lock of the started manager that streams to the source; nullptr when
  // that manager has not started.
  CMutex* ChannelLock(int32_t sourceIndex);
  OggStreamManager* GetManager(int32_t sourceIndex, int32_t* channel);
  // Hands every Ogg voice whose channel no longer plays to `release`.
  void Tick(std::vector<std::unique_ptr<AudioVoice>>& voices, OggVoiceRelease release);

  int32_t CreateSyncGroup(bool loop);
  void DestroySyncGroup(int32_t g);
  void PlaySyncGroup(int32_t g);
  void StopSyncGroup(int32_t g);
  void PauseSyncGroup(int32_t g);
  void ResumeSyncGroup(int32_t g);
  bool IsSyncGroupPlaying(int32_t g);
  double GetSyncGroupPosition(int32_t g);
  void SetDebugSyncGroup(int32_t g) { debugSyncGroup_ = g; }
  int32_t DebugSyncGroup() const { return debugSyncGroup_; }
  // The debug overlay's view of the chosen group (audio_debug.cpp).
  void DrawSyncDebug(AudioDebugCanvas& canvas);
  // The sync group kind's one check: the group an id names, or null.
  OggSyncGroup* SyncGroup(int32_t g);

  int32_t ManagerCount() const { return managerCount_; }
  int32_t ChannelCount() const { return channelCount_; }

 private:
  std::vector<std::unique_ptr<OggStreamManager>> managers_;
  // Sync groups by id, the lowest free one.
  OwningIdPool<OggSyncGroup, id_pool::GrowBy<8>> syncGroups_;
  int32_t managerCount_ = 0;
  int32_t channelCount_ = 0;
  int32_t debugSyncGroup_ = -1;
  const std::vector<ALuint>* sources_ = nullptr;
  OggErrorCheck checkError_ = nullptr;
};

// Decodes a whole in-memory Ogg sound into a new OpenAL buffer; 0 on failure.
uint32_t DecompressOgg(AudioSound& sound, OggErrorCheck checkError);
// Fills the sound's length, rate, channel count and total samples; a
// streamed sound's file is found through `resolve` the first time.
void Ogg_ReadSoundInfo(AudioSound& sound, OggPathResolver resolve);
// Opens a decoder on a memory source or a file; 0 or the library's error.
int Ogg_OpenMemory(OggVorbis_File* vf, OggMemoryReader* reader, const uint8_t* data, uint32_t length);
