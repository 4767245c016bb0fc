// Sync groups: several Ogg sounds mixed sample-aligned into one stream on a
// worker of their own.
#include <chrono>
#include <cstring>

#include "runner/audio/ogg_audio.h"
#include "runner/core/console.h"

namespace {

constexpr int kWorkerPeriodMs = 16;
constexpr float kAudibleGain = 0.01f;

float GainOf(const SOggChannel& ch) { return ch.sound && ch.sound->gain ? ch.sound->gain->load() : 1.0f; }

}  // namespace

OggSyncGroup::~OggSyncGroup() { Shutdown(); }

void OggSyncGroup::MixInto(int16_t* mix, const int16_t* in, int32_t n, float from, float to) {
  for (int32_t i = 0; i < n; ++i) {
    const float gain = from + (to - from) * static_cast<float>(i) / static_cast<float>(n);
    // The whole sum is truncated toward zero, not the scaled sample alone.
    // It is clamped before it is made an integer: a script may set any gain,
    // and a sum past the integer range would not keep its sign. A gain that
    // is not a number adds nothing.
    const float sum = static_cast<float>(mix[i]) + static_cast<float>(in[i]) * gain;
    if (sum >= 32767.0f) mix[i] = 32767;
    else if (sum <= -32767.0f) mix[i] = -32767;
    else if (sum == sum) mix[i] = static_cast<int16_t>(static_cast<int32_t>(sum));
  }
}

bool OggSyncGroup::Init(int32_t index, int32_t capacity, bool loop, OggErrorCheck checkError) {
  index_ = index;
  capacity_ = capacity;
  loop_ = loop;
  mix_.assign(2 * kOggChunkBytes, 0);
  alGetError();
  alGenSources(1, &source_);
  alSourcef(source_, AL_GAIN, 0.0f);
  alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
  alGenBuffers(2, buffers_);
  checkError("OggSyncGroup::Init");
  for (int32_t j = 0; j < capacity; ++j) {
    auto ch = std::make_unique<SOggChannel>();
    ch->sourceIndex = -1;
    members_.push_back(std::move(ch));
  }
  commandTable_.assign(static_cast<size_t>(capacity), 0);
  thread_ = std::make_unique<CThread>();
  if (!thread_->Start(ThreadMain, this)) {
    g_Console.debug->Output("Error %d creating ogg thread\n", static_cast<int>(thread_->LastError()));
    thread_.reset();
    members_.clear();
    alDeleteSources(1, &source_);
    alDeleteBuffers(2, buffers_);
    source_ = 0;
    return false;
  }
  started_ = true;
  return true;
}

void OggSyncGroup::Shutdown() {
  if (!started_) return;
  {
    std::lock_guard<CMutex> guard(mutex_);
    quitRequested_ = true;
  }
  thread_->WaitForExit();
  std::string text = errors_.Take(mutex_);
  if (!text.empty()) g_Console.debug->Output("%s", text.c_str());
  members_.clear();
  thread_.reset();
  alSourceStop(source_);
  alSourcei(source_, AL_BUFFER, 0);
  alDeleteSources(1, &source_);
  alDeleteBuffers(2, buffers_);
  source_ = 0;
  started_ = false;
}

int32_t OggSyncGroup::AddSound(std::shared_ptr<OggSource> sound, bool loop, float seconds) {
  const int32_t slot = membersAdded_;
  if (slot + 1 > capacity_) {
    g_Console.debug->Output("Too many sounds added to sync group, not adding this one.\n");
    return -1;
  }
  ++membersAdded_;
  SOggChannel& ch = *members_[static_cast<size_t>(slot)];
  std::lock_guard<CMutex> guard(mutex_);
  ch.command = loop ? (kOggPlay | kOggLoop) : kOggPlay;
  if (seconds > 0.0f) {
    ch.command |= kOggSeek;
    ch.seekSeconds.store(seconds);
  }
  ch.pendingSound = std::move(sound);
  ch.playing = true;
  ch.chunksPlayed.store(0);
  return slot;
}

void OggSyncGroup::RequestStart() {
  std::lock_guard<CMutex> guard(mutex_);
  if (membersAdded_ == 0) return;
  // The worker acts on a start before a stop: of the two posted before its
  // next pass only the later may stand, or a group stopped and started again
  // at once would fall silent while it says it plays. A start stops and
  // rewinds the source itself.
  stopRequested_ = false;
  startRequested_ = true;
  playing_ = true;
}

void OggSyncGroup::RequestStop() {
  std::lock_guard<CMutex> guard(mutex_);
  startRequested_ = false;
  stopRequested_ = true;
  playing_ = false;
}

// A pause and a resume posted before the worker's next pass: the worker
// reads the source's state once, so with both pending a paused source would
// stay paused. Only the later stands.
void OggSyncGroup::RequestPause() {
  std::lock_guard<CMutex> guard(mutex_);
  resumeRequested_ = false;
  pauseRequested_ = true;
}

void OggSyncGroup::RequestResume() {
  std::lock_guard<CMutex> guard(mutex_);
  pauseRequested_ = false;
  resumeRequested_ = true;
}

std::vector<OggSyncGroup::MemberInfo> OggSyncGroup::MemberInfos() {
  std::lock_guard<CMutex> guard(mutex_);
  return infos_;
}

bool OggSyncGroup::IsPlaying() {
  std::lock_guard<CMutex> guard(mutex_);
  return playing_;
}

double OggSyncGroup::Position() {
  ALint offset = 0;
  if (source_) alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
  int32_t rate = firstRate_.load();
  if (rate <= 0) rate = 44100;
  return static_cast<double>(offset + nextPosition_.load()) / rate;
}

int64_t OggSyncGroup::ChunkFrames() const {
  const int32_t channels = format_ == AL_FORMAT_MONO16 ? 1 : 2;
  return kOggChunkBytes / (channels * 2);
}

void OggSyncGroup::CloseMember(SOggChannel& ch) {
  if (ch.decoderState != 0) ov_clear(&ch.decoder);
  ch.decoderState = 0;
  ch.info = nullptr;
  ch.chunksPlayed.store(0);
  std::lock_guard<CMutex> guard(mutex_);
  ch.playing = false;
}

int OggSyncGroup::ThreadMain(CThread* thread) {
  auto* self = static_cast<OggSyncGroup*>(thread->Argument());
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

// Decodes one chunk of every audible member and mixes it into the current half.
void OggSyncGroup::ProcessChannels() {
  int16_t* mix = reinterpret_cast<int16_t*>(mix_.data() + static_cast<size_t>(currentHalf_) * kOggChunkBytes);
  std::memset(mix, 0, kOggChunkBytes);
  const int64_t position = position_.load();
  for (auto& owned : members_) {
    SOggChannel& ch = *owned;
    if (ch.decoderState == 0) continue;
    const float gain = GainOf(ch);
    if (gain < kAudibleGain) continue;
    if (ch.totalSamples > 0) {
      const int64_t want = position % ch.totalSamples;
      if (ov_pcm_tell(&ch.decoder) != want) ov_pcm_seek(&ch.decoder, want);
    }
    uint8_t* half = ch.HalfToFill();
    const int32_t filled = ch.DecodeInto(half, loop_, errors_, mutex_);
    if (filled == 0) {
      ch.decoderState = 3;
      continue;
    }
    MixInto(mix, reinterpret_cast<const int16_t*>(half), filled / 2, ch.previousGain, gain);
    ch.previousGain = gain;
  }
  for (auto& owned : members_)
    if (owned->decoderState == 3) CloseMember(*owned);
}

void OggSyncGroup::FillAndQueue(ALuint buffer) {
  alBufferData(buffer, format_, mix_.data() + static_cast<size_t>(currentHalf_) * kOggChunkBytes, kOggChunkBytes,
               rate_);
}

void OggSyncGroup::StartChannels() {
  bool first = true;
  std::vector<MemberInfo> infos;
  for (auto& owned : members_) {
    SOggChannel& ch = *owned;
    if (!ch.sound) continue;
    infos.emplace_back();
    infos.back().name = ch.sound->name;
    ch.previousGain = GainOf(ch);
    if (ch.decoderState != 0) ov_clear(&ch.decoder);
    ch.decoderState = 0;
    if (!ch.Open(errors_, mutex_)) {
      CloseMember(ch);
      continue;
    }
    ch.decoderState = 2;
    ch.totalSamples = ov_pcm_total(&ch.decoder, -1);
    ch.chunksPlayed.store(0);
    infos.back().channels = ch.Channels();
    infos.back().rate = ch.Rate();
    infos.back().totalSamples = ch.totalSamples;
    if (first) {
      format_ = ch.Channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
      rate_ = ch.Rate();
      firstRate_.store(rate_);
      first = false;
    }
    if (ch.previousGain >= kAudibleGain) {
      uint8_t* half = ch.HalfToFill();
      const int32_t filled = ch.DecodeInto(half, true, errors_, mutex_);
      if (filled == 0) {
        CloseMember(ch);
        continue;
      }
      MixInto(reinterpret_cast<int16_t*>(mix_.data()), reinterpret_cast<const int16_t*>(half), filled / 2,
              ch.previousGain, ch.previousGain);
    }
  }
  std::lock_guard<CMutex> guard(mutex_);
  infos_ = std::move(infos);
}

void OggSyncGroup::Pass(bool& quit) {
  bool start, stop, pause, resume;
  {
    std::lock_guard<CMutex> guard(mutex_);
    quit = quitRequested_;
    start = startRequested_;
    stop = stopRequested_;
    pause = pauseRequested_;
    resume = resumeRequested_;
    startRequested_ = stopRequested_ = pauseRequested_ = resumeRequested_ = false;
    for (size_t j = 0; j < members_.size(); ++j) {
      SOggChannel& ch = *members_[j];
      commandTable_[j] = ch.command;
      ch.command = 0;
    }
  }
  if (quit) {
    alSourceStop(source_);
    for (auto& owned : members_)
      if (owned->decoderState != 0) CloseMember(*owned);
    return;
  }
  ALint state = AL_INITIAL;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  if (start) {
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    std::memset(mix_.data(), 0, mix_.size());
    position_.store(0);
    counted_ = 0;
    {
      std::lock_guard<CMutex> guard(mutex_);
      // Members added since the last start take their sound; a group started
      // again after a stop plays the members it had.
      for (auto& owned : members_) {
        if (owned->pendingSound) {
          owned->sound = owned->pendingSound;
          owned->pendingSound.reset();
        }
        if (owned->sound) ++counted_;
      }
    }
    if (counted_ > 0) {
      currentHalf_ = 0;
      StartChannels();
      FillAndQueue(buffers_[0]);
      position_.fetch_add(ChunkFrames());
      currentHalf_ = 1;
      nextPosition_.store(position_.load());
      ProcessChannels();
      FillAndQueue(buffers_[1]);
      position_.fetch_add(ChunkFrames());
      alSourceQueueBuffers(source_, 2, buffers_);
      nextPosition_.store(position_.load());
      alSourcePlay(source_);
      alSourcef(source_, AL_GAIN, 1.0f);
      currentHalf_ = 0;
      // The state is read again: the source the start left playing is
      // serviced as playing. The state from before the start would take a
      // group started again after a stop for one that ran dry, and count a
      // restart it never had.
      alGetSourcei(source_, AL_SOURCE_STATE, &state);
    }
  }
  if (stop) {
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    counted_ = 0;
    return;
  }
  if (state == AL_PLAYING || (state == AL_STOPPED && counted_ > 0)) {
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
      ALuint b = 0;
      alSourceUnqueueBuffers(source_, 1, &b);
      nextPosition_.store(position_.load() + ChunkFrames());
      ProcessChannels();
      FillAndQueue(b);
      currentHalf_ ^= 1;
      position_.store(nextPosition_.load());
      alSourceQueueBuffers(source_, 1, &b);
    }
    if (state == AL_STOPPED) {
      alSourcePlay(source_);
      restarts_.fetch_add(1);
    }
  }
  if (pause && state == AL_PLAYING) alSourcePause(source_);
  if (resume && state == AL_PAUSED) alSourcePlay(source_);
}
