// Streamed Ogg playback: channels that feed a source from two buffers, and
// the streaming managers whose workers service them every 16 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "runner/audio/ogg_audio.h"
#include "runner/core/console.h"
#include "runner/files/paths.h"

namespace {

constexpr int kWorkerPeriodMs = 16;

void UnqueueAll(ALuint source) {
  if (!source) return;
  ALint queued = 0;
  alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
  while (queued-- > 0) {
    ALuint b = 0;
    alSourceUnqueueBuffers(source, 1, &b);
  }
}

}  // namespace

// ---- channel ----

bool SOggChannel::Init(ALuint src, int32_t index, OggErrorCheck checkError) {
  source = src;
  sourceIndex = index;
  checkError("SOggChannel before alGenBuffers");
  alGenBuffers(2, buffers);
  buffersMade = checkError("SOggChannel alGenBuffers") == 0;
  return buffersMade;
}

uint8_t* SOggChannel::HalfToFill() {
  if (decodeBuffer.empty()) decodeBuffer.resize(2 * kOggChunkBytes);
  return decodeBuffer.data() + static_cast<size_t>(currentHalf) * kOggChunkBytes;
}

void SOggChannel::Free() {
  if (buffersMade) alDeleteBuffers(2, buffers);
  buffersMade = false;
  decodeBuffer.clear();
  decodeBuffer.shrink_to_fit();
}

bool SOggChannel::Open(OggErrorText& errors, CMutex& lock) {
  if (!sound) return false;
  int result;
  if (sound->streamed) {
    FILE* f = LoadSave_OpenStream(sound->path);
    if (!f) {
      errors.Append(lock, "Could not open Ogg file %s\n", sound->path.c_str());
      return false;
    }
    result = ov_open(f, &decoder, nullptr, 0);
    if (result != 0) {
      std::fclose(f);
      errors.Append(lock, "ov_open error %d\n", result);
      return false;
    }
  } else {
    result = Ogg_OpenMemory(&decoder, &reader, sound->data, sound->length);
    if (result != 0) {
      errors.Append(lock, "ov_open_callbacks error %d\n", result);
      return false;
    }
  }
  info = ov_info(&decoder, -1);
  if (!info || info->rate <= 0 || info->channels <= 0) {
    ov_clear(&decoder);
    info = nullptr;
    errors.Append(lock, "ov_open error %d\n", OV_EBADHEADER);
    return false;
  }
  return true;
}

bool SOggChannel::Start(bool loop, int32_t startMs, OggErrorText& errors, CMutex& lock) {
  if (!Open(errors, lock)) return false;
  decoderState = loop ? 2 : 1;
  chunksPlayed.store(0);
  if (source) {
    alGetError();
    alSourcei(source, AL_BUFFER, 0);
    ALenum e = alGetError();
    if (e != AL_NO_ERROR) errors.Append(lock, "AL Error %x detaching buffer", e);
    alSourcei(source, AL_LOOPING, AL_FALSE);
    e = alGetError();
    if (e != AL_NO_ERROR) errors.Append(lock, "AL Error %x set looping to false", e);
  }
  if (startMs > 0) ov_time_seek(&decoder, startMs);
  currentHalf = 0;
  const int32_t first = DecodeChunk(buffers[0], loop, errors, lock);
  if (first == 0) {
    Close(lock);
    std::lock_guard<CMutex> guard(lock);
    playing = false;
    return false;
  }
  const int32_t second = DecodeChunk(buffers[1], loop, errors, lock);
  if (source) {
    std::lock_guard<CMutex> guard(lock);
    alSourceQueueBuffers(source, second != 0 ? 2 : 1, buffers);
    queuedFrames = FramesIn(first) + FramesIn(second);
    alSourcePlay(source);
  }
  return true;
}

int32_t SOggChannel::DecodeInto(uint8_t* half, bool loop, OggErrorText& errors, CMutex& lock) {
  int32_t filled = 0;
  int bitstream = 0;
  bool rewound = false;
  while (filled < kOggChunkBytes) {
    long n = ov_read(&decoder, reinterpret_cast<char*>(half + filled), kOggChunkBytes - filled, &bitstream);
    if (n < 0) {
      errors.Append(lock, "ov_read error: %d\n", static_cast<int>(n));
      // A hole (a lost page) is passed by the decoder: the stream goes on.
      if (n == OV_HOLE) continue;
      currentHalf ^= 1;
      return 0;
    }
    if (n == 0) {
      // A stream with no samples at all would rewind forever.
      if (!loop || (rewound && filled == 0)) break;
      int r = ov_raw_seek(&decoder, 0);
      if (r != 0) {
        errors.Append(lock, "ov_raw_seek error %d\n", r);
        break;
      }
      rewound = true;
      continue;
    }
    filled += static_cast<int32_t>(n);
  }
  currentHalf ^= 1;
  return filled;
}

int32_t SOggChannel::DecodeChunk(ALuint buffer, bool loop, OggErrorText& errors, CMutex& lock) {
  uint8_t* half = HalfToFill();
  const int32_t filled = DecodeInto(half, loop, errors, lock);
  if (filled == 0) return 0;
  alBufferData(buffer, Channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, half, filled, Rate());
  return filled;
}

void SOggChannel::Update(bool loop, OggErrorText& errors, CMutex& lock) {
  if (!source) return;
  // A buffer the source has played leaves the queue and joins the chunk count
  // in one step under the lock, and a refill is queued (and a stopped source
  // played) in another, so the play position read under the lock counts
  // every chunk once and never goes back.
  ALuint ready[2] = {0, 0};
  int32_t readyFrames = 0;
  int readyCount = 0;
  for (;;) {
    ALuint played[2] = {0, 0};
    ALint processed = 0;
    {
      std::lock_guard<CMutex> guard(lock);
      alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
      processed = std::clamp(processed, 0, 2 - readyCount);
      for (int k = 0; k < processed; ++k) {
        alSourceUnqueueBuffers(source, 1, &played[k]);
        queuedFrames -= FramesIn(BytesIn(played[k]));
      }
      chunksPlayed.fetch_add(processed);
    }
    for (int k = 0; k < processed; ++k) {
      const int32_t filled = DecodeChunk(played[k], loop, errors, lock);
      if (filled == 0) {
        decoderState = 3;
      } else {
        ready[readyCount++] = played[k];
        readyFrames += FramesIn(filled);
      }
    }
    bool ended = false;
    {
      std::lock_guard<CMutex> guard(lock);
      ALint state = AL_INITIAL;
      alGetSourcei(source, AL_SOURCE_STATE, &state);
      if (state == AL_STOPPED && readyCount < 2) {
        // The source ran dry while the chunks were decoded: what it played
        // since leaves the queue first, so a restart does not play it again.
        ALint more = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &more);
        if (more > 0) continue;
      }
      if (readyCount > 0) alSourceQueueBuffers(source, readyCount, ready);
      queuedFrames += readyFrames;
      if (state == AL_STOPPED) {
        ALint queued = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        // Ran dry before the next chunk was queued: play on, the last chunk
        // of the sound as well.
        if (queued > 0) alSourcePlay(source);
        else ended = decoderState == 3;
      }
    }
    if (ended) {
      // The sound is over: its voice reads the whole sound as played until
      // the engine frees it.
      Close(lock, /*keepPosition=*/true);
      std::lock_guard<CMutex> guard(lock);
      playing = false;
    }
    return;
  }
}

void SOggChannel::SeekTo(int32_t milliseconds, OggErrorText& errors, CMutex& lock) {
  if (!IsOpen()) return;
  ALint state = AL_INITIAL;
  if (source) alGetSourcei(source, AL_SOURCE_STATE, &state);
  const bool wasPaused = state == AL_PAUSED;
  {
    std::lock_guard<CMutex> guard(lock);
    if (source) {
      alSourceStop(source);
      UnqueueAll(source);
    }
    queuedFrames = 0;
    chunksPlayed.store(0);
  }
  ov_time_seek(&decoder, milliseconds);
  const bool loop = decoderState == 2;
  // A stream that had reached its end has data again after the seek: it is
  // open, not ended, so a source that runs dry before the next chunk is
  // played again instead of closing the channel (which ends the sound early).
  if (decoderState == 3) decoderState = 1;
  const int32_t first = DecodeChunk(buffers[0], loop, errors, lock);
  if (first == 0) {
    Close(lock);
    std::lock_guard<CMutex> guard(lock);
    playing = false;
    return;
  }
  const int32_t second = DecodeChunk(buffers[1], loop, errors, lock);
  if (source) {
    std::lock_guard<CMutex> guard(lock);
    alSourceQueueBuffers(source, second != 0 ? 2 : 1, buffers);
    queuedFrames = FramesIn(first) + FramesIn(second);
    alSourcePlay(source);
    alSourcei(source, AL_SAMPLE_OFFSET, 0);
    if (wasPaused) alSourcePause(source);
  }
}

void SOggChannel::Close() {
  if (source) {
    alSourceStop(source);
    UnqueueAll(source);
  }
  queuedFrames = 0;
  chunksPlayed.store(0);
  CloseDecoder();
}

void SOggChannel::Close(CMutex& lock, bool keepPosition) {
  {
    std::lock_guard<CMutex> guard(lock);
    if (source) {
      alSourceStop(source);
      UnqueueAll(source);
    }
    queuedFrames = 0;
    if (!keepPosition) chunksPlayed.store(0);
  }
  CloseDecoder();
}

void SOggChannel::CloseDecoder() {
  if (decoderState != 0) ov_clear(&decoder);
  info = nullptr;
  decoderState = 0;
}

int32_t SOggChannel::FramesIn(int32_t bytes) const { return bytes / (Channels() * 2); }

int32_t SOggChannel::BytesIn(ALuint buffer) {
  ALint size = 0;
  alGetBufferi(buffer, AL_SIZE, &size);
  return size;
}

int64_t SOggChannel::FramesHeard(CMutex& lock, int32_t chunkFrames) {
  std::lock_guard<CMutex> guard(lock);
  ALint offset = 0;
  ALint state = AL_INITIAL;
  if (source) {
    // The offset before the state: a source that stops in between reads as
    // stopped, and its queue then counts whole.
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    alGetSourcei(source, AL_SOURCE_STATE, &state);
  }
  // A source that ran dry reads offset 0 while the buffers it played are
  // still queued (the worker has not taken them back yet).
  const int64_t inQueue = state == AL_STOPPED ? queuedFrames : offset;
  return int64_t{chunkFrames} * chunksPlayed.load() + inQueue;
}

// ---- manager ----

OggStreamManager::~OggStreamManager() { Shutdown(); }

bool OggStreamManager::Init(int32_t index, int32_t stride, int32_t channels, const std::vector<ALuint>& sources,
                            OggErrorCheck checkError) {
  channels_.clear();
  for (int32_t j = 0; j < channels; ++j) {
    auto ch = std::make_unique<SOggChannel>();
    const int32_t sourceIndex = index + j * stride;
    const ALuint src = sourceIndex < static_cast<int32_t>(sources.size()) ? sources[sourceIndex] : 0;
    ch->Init(src, sourceIndex, checkError);
    channels_.push_back(std::move(ch));
  }
  commandTable_.assign(static_cast<size_t>(channels), 0);
  takenSeconds_.assign(static_cast<size_t>(channels), 0.0f);
  index_ = index;
  quitRequested_ = false;
  thread_ = std::make_unique<CThread>();
  if (!thread_->Start(ThreadMain, this)) {
    g_Console.debug->Output("Error %d creating ogg thread\n", static_cast<int>(thread_->LastError()));
    for (auto& ch : channels_) ch->Free();
    channels_.clear();
    thread_.reset();
    return false;
  }
  started_ = true;
  return true;
}

void OggStreamManager::Shutdown() {
  if (!started_) return;
  {
    std::lock_guard<CMutex> guard(mutex_);
    quitRequested_ = true;
  }
  thread_->WaitForExit();
  // What the worker wrote since the last tick goes with the manager.
  errors_.Take(mutex_);
  for (auto& ch : channels_) ch->Free();
  channels_.clear();
  commandTable_.clear();
  thread_.reset();
  started_ = false;
  index_ = -1;
}

void OggStreamManager::Play(int32_t channel, std::shared_ptr<OggSource> sound, bool loop, float seconds) {
  SOggChannel* ch = Channel(channel);
  if (!ch) return;
  std::lock_guard<CMutex> guard(mutex_);
  ch->command = loop ? (kOggPlay | kOggLoop) : kOggPlay;
  if (seconds > 0.0f) {
    ch->command |= kOggSeek;
    ch->seekSeconds.store(seconds);
  } else {
    ch->seekSeconds.store(0.0f);
  }
  ch->pendingSound = std::move(sound);
  ch->playing = true;
  ch->chunksPlayed.store(0);
}

void OggStreamManager::Stop(int32_t channel) {
  SOggChannel* ch = Channel(channel);
  if (!ch) return;
  std::lock_guard<CMutex> guard(mutex_);
  ch->command = kOggStop;
}

void OggStreamManager::Seek(int32_t channel, float seconds) {
  SOggChannel* ch = Channel(channel);
  if (!ch) return;
  std::lock_guard<CMutex> guard(mutex_);
  ch->command |= kOggSeek;
  ch->seekSeconds.store(seconds);
}

void OggStreamManager::SetPaused(int32_t channel, bool on) {
  SOggChannel* ch = Channel(channel);
  if (!ch) return;
  std::lock_guard<CMutex> guard(mutex_);
  if (!(ch->command & kOggPlay)) return;
  if (on) ch->command |= kOggPaused;
  else ch->command &= static_cast<uint8_t>(~kOggPaused);
}

bool OggStreamManager::IsPlaying(int32_t channel) {
  SOggChannel* ch = Channel(channel);
  if (!ch) return false;
  std::lock_guard<CMutex> guard(mutex_);
  return ch->playing;
}

void OggStreamManager::SetRefillsHeld(bool held) {
  std::lock_guard<CMutex> guard(mutex_);
  refillsHeld_ = held;
}

void OggStreamManager::ReportErrors() { errors_.Report(mutex_, index_); }

void OggStreamManager::CloseAll() {
  for (auto& ch : channels_) {
    ch->Close(mutex_);
    std::lock_guard<CMutex> guard(mutex_);
    ch->playing = false;
  }
}

int OggStreamManager::ThreadMain(CThread* thread) {
  auto* self = static_cast<OggStreamManager*>(thread->Argument());
  bool quit = false;
  while (!quit) {
    const auto begin = std::chrono::steady_clock::now();
    self->Pass(quit);
    if (quit) break;
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    if (took < kWorkerPeriodMs) Thread_Sleep(kWorkerPeriodMs - static_cast<int>(took));
  }
  return 0;
}

void OggStreamManager::Pass(bool& quit) {
  bool refillsHeld = false;
  {
    std::lock_guard<CMutex> guard(mutex_);
    quit = quitRequested_;
    refillsHeld = refillsHeld_;
    for (size_t j = 0; j < channels_.size(); ++j) {
      SOggChannel& ch = *channels_[j];
      commandTable_[j] = ch.command;
      if (ch.command != 0) {
        if (ch.command & kOggPlay) ch.sound = ch.pendingSound;
        ch.pendingSound.reset();
        ch.seekMilliseconds = static_cast<int32_t>(ch.seekSeconds.load() * 1000.0f);
      }
      ch.command = 0;
    }
  }
  if (quit) {
    CloseAll();
    return;
  }
  for (size_t j = 0; j < channels_.size(); ++j) {
    SOggChannel& ch = *channels_[j];
    const uint8_t cmd = commandTable_[j];
    if (cmd == 0 && !ch.IsOpen()) continue;
    if ((cmd & kOggPlay) || cmd == kOggStop) {
      if (ch.IsOpen()) ch.Close(mutex_);
      if (cmd == kOggStop) {
        // Also for a channel that never opened: its voice must come free.
        std::lock_guard<CMutex> guard(mutex_);
        ch.playing = false;
      }
    }
    if (cmd & kOggPlay) {
      const int32_t startMs = (cmd & kOggSeek) ? ch.seekMilliseconds : 0;
      if (!ch.Start((cmd & kOggLoop) != 0, startMs, errors_, mutex_)) {
        // A sound that cannot be opened ends here, so its voice comes free
        // instead of reading as playing for ever.
        std::lock_guard<CMutex> guard(mutex_);
        ch.playing = false;
      } else if ((cmd & kOggPaused) && ch.source) {
        alSourcePause(ch.source);
      }
    } else if (cmd & kOggSeek) {
      ch.SeekTo(ch.seekMilliseconds, errors_, mutex_);
    }
    if (ch.IsOpen() && !refillsHeld) ch.Update(ch.decoderState == 2, errors_, mutex_);
  }
}
