// The Ogg manager: memory data source, whole-sound decoding, sound
// information, and the front of streamed playback and sync groups.
#include "runner/audio/ogg_audio.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "runner/audio/audio_log.h"
#include "runner/core/console.h"
#include "runner/files/paths.h"

namespace {

// A decoded sound larger than this is refused: the size comes from the file.
constexpr int64_t kMaxDecodedBytes = 256ll * 1024 * 1024;

}  // namespace

// ---- memory data source ----

size_t OggMem_Read(void* destination, size_t size, size_t count, void* source) {
  auto* r = static_cast<OggMemoryReader*>(source);
  // The result is a byte count, which equals the item count fread would give when size is 1. At
  // the end of the data it is 0, which the decoder takes as end of file.
  if (!r || !r->data || size == 0) return 0;
  const int64_t remaining = r->length - r->position;
  if (remaining <= 0) return 0;
  size_t want = size * count;
  // Dividing back shows whether the product wrapped. If it did, the request becomes the largest
  // possible and is then cut to the bytes that remain.
  if (count != 0 && want / count != size) want = SIZE_MAX;
  const size_t n = want < static_cast<uint64_t>(remaining) ? want : static_cast<size_t>(remaining);
  std::memcpy(destination, r->data + r->position, n);
  r->position += static_cast<int64_t>(n);
  return n;
}

int OggMem_Seek(void* source, ogg_int64_t offset, int whence) {
  auto* r = static_cast<OggMemoryReader*>(source);
  if (!r) return -1;
  int64_t target;
  switch (whence) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = r->position + offset; break;
    // The offset counts back from the end (the decoder only ever asks for
    // the end itself, offset 0).
    case SEEK_END: target = r->length - offset; break;
    default: return -1;
  }
  // A position outside the data is clamped to it and reported as a failure.
  if (target < 0) {
    r->position = 0;
    return -1;
  }
  if (target > r->length) {
    r->position = r->length;
    return -1;
  }
  r->position = target;
  return 0;
}

// The reader does not own its bytes, so ov_clear has nothing to release through this callback.
int OggMem_Close(void*) { return 0; }

long OggMem_Tell(void* source) {
  auto* r = static_cast<OggMemoryReader*>(source);
  return r ? static_cast<long>(r->position) : -1;
}

ov_callbacks OggMem_Callbacks() {
  ov_callbacks cb;
  cb.read_func = OggMem_Read;
  cb.seek_func = OggMem_Seek;
  cb.close_func = OggMem_Close;
  cb.tell_func = OggMem_Tell;
  return cb;
}

// The decoder keeps the reader's address and reads from data as it goes, so both must stay in
// place until ov_clear.
int Ogg_OpenMemory(OggVorbis_File* vf, OggMemoryReader* reader, const uint8_t* data, uint32_t length) {
  reader->data = data;
  reader->length = length;
  reader->position = 0;
  return ov_open_callbacks(reader, vf, nullptr, 0, OggMem_Callbacks());
}

// A streamed sound hands over its file path, an in-memory one a pointer to its compressed bytes;
// the bytes themselves are not copied.
std::shared_ptr<OggSource> OggSource_From(const AudioSound& sound) {
  auto src = std::make_shared<OggSource>();
  src->name = sound.name;
  src->streamed = sound.streamed;
  if (sound.streamed) {
    src->path = sound.resolvedPath;
  } else {
    src->data = sound.compressedData;
    src->length = sound.compressedLength;
  }
  // The shared gain is made on first use and stored back in the sound, so every source made from
  // that sound follows the same value. It starts at the sound's current gain.
  auto& shared = const_cast<AudioSound&>(sound).sharedGain;
  if (!shared) shared = std::make_shared<std::atomic<float>>(sound.gain);
  src->gain = shared;
  return src;
}

// ---- error text ----

void OggErrorText::Append(CMutex& lock, const char* format, ...) {
  // The line is formatted before the lock is taken, which keeps the locked part short. A message
  // longer than 255 bytes is cut.
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::lock_guard<CMutex> guard(lock);
  // The collected text stops at 2047 bytes, so a worker that keeps failing cannot grow it without
  // end. With 2000 bytes held, 47 more fit and the rest of the line is dropped.
  const size_t room = text_.size() < 2047 ? 2047 - text_.size() : 0;
  text_.append(line, std::min(room, std::strlen(line)));
  pending_ = true;
}

void OggErrorText::Report(CMutex& lock, int32_t index) {
  std::string text;
  {
    std::lock_guard<CMutex> guard(lock);
    if (!pending_) return;
    // The text is moved out under the lock and printed after it is released, so slow console
    // output does not hold up the worker.
    text.swap(text_);
    pending_ = false;
  }
  g_Console.debug->Output("(%d): ", index);
  g_Console.debug->Output("%s", text.c_str());
}

// Also clears the pending mark, so a later Report does not print the text again. With nothing
// collected the result is empty.
std::string OggErrorText::Take(CMutex& lock) {
  std::lock_guard<CMutex> guard(lock);
  std::string text;
  text.swap(text_);
  pending_ = false;
  return text;
}

// ---- whole-sound decoding and information ----

namespace {

// Where each link of a chained file begins: at the start, and at every page
// that begins a stream after pages of the link before it. The decoder goes
// from one link to the next when their serial numbers differ, but reads
// links that share one as a single stream, blending the second into the
// first; each link is therefore decoded on its own.
std::vector<size_t> LinkStarts(const uint8_t* data, size_t size) {
  // The list holds offset 0 from the outset, so even data without a single page gives one link to
  // try.
  std::vector<size_t> starts{0};
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  ogg_page page;
  size_t fed = 0, at = 0;
  bool afterStreamStart = true;
  for (;;) {
    // A positive result is the size of a page, a negative one the number of bytes skipped to find
    // the next, and 0 asks for more data. Both kinds of byte are added to at, which keeps it the
    // file offset of the next page.
    const long n = ogg_sync_pageseek(&sync, &page);
    if (n > 0) {
      const bool begins = ogg_page_bos(&page) != 0;
      // Stream-opening pages in a row belong to one link, so only one that follows other pages
      // starts a new link. With pages open, data, data, open at 9000, data, the starts are 0 and
      // 9000. The flag is true at first so that the opening page does not add offset 0 twice.
      if (begins && !afterStreamStart) starts.push_back(at);
      afterStreamStart = begins;
      at += static_cast<size_t>(n);
    } else if (n < 0) {
      at += static_cast<size_t>(-n);  // bytes that are no page
    } else {
      // All input has been handed over and no further whole page can be found, so the scan is
      // done.
      if (fed == size) break;
      const size_t chunk = std::min<size_t>(size - fed, kOggChunkBytes);
      char* into = ogg_sync_buffer(&sync, static_cast<long>(chunk));
      if (!into) break;
      std::memcpy(into, data + fed, chunk);
      ogg_sync_wrote(&sync, static_cast<long>(chunk));
      fed += chunk;
    }
  }
  ogg_sync_clear(&sync);
  return starts;
}

// Decoded 16-bit samples growing as a sound is decoded, up to the limit.
class DecodedSamples {
 public:
  // Room for at least `want` more bytes at End(); false when there is none.
  bool Reserve(int64_t want) {
    if (capacity_ - size_ >= want) return true;
    // Growth at least doubles the buffer, so that earlier samples are not copied for each chunk. A
    // full buffer of 65536 bytes asked for 65536 more becomes 131072.
    const int64_t next = std::min<int64_t>(std::max<int64_t>({capacity_ * 2, size_ + want, kOggChunkBytes}),
                                           kMaxDecodedBytes);
    // Close to the limit, success can mean less room than want, down to one byte, so a caller must
    // size its writes by Room().
    if (next - size_ < 1) return false;
    // A failed allocation gives false instead of an exception, and the bytes held so far stay as
    // they were.
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[static_cast<size_t>(next)]);
    if (!grown) return false;
    if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), static_cast<size_t>(size_));
    bytes_ = std::move(grown);
    capacity_ = next;
    return true;
  }
  uint8_t* End() { return bytes_.get() + size_; }
  int64_t Room() const { return capacity_ - size_; }
  // Only moves the end mark: the caller has already written n bytes at End() and kept within
  // Room().
  void Added(int64_t n) { size_ += n; }
  void Trim(int64_t n) { size_ = n; }
  const uint8_t* Data() const { return bytes_.get(); }
  int64_t Size() const { return size_; }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  int64_t capacity_ = 0, size_ = 0;
};

}  // namespace

// Each link is opened as if it were a file of its own, and its samples are appended to one buffer
// whose format the first link fixes. Failing to open or size the first link returns 0; trouble in
// a later one keeps what came before it.
uint32_t DecompressOgg(AudioSound& sound, OggErrorCheck checkError) {
  if (!sound.compressedData || sound.compressedLength == 0) return 0;
  Audio_DebugConsole().Output("Decoding ogg %s ...\n", sound.name.c_str());
  const std::vector<size_t> starts = LinkStarts(sound.compressedData, sound.compressedLength);
  DecodedSamples samples;
  int channels = 0;
  long rate = 0;
  for (size_t link = 0; link < starts.size(); ++link) {
    const size_t from = starts[link];
    const size_t to = link + 1 < starts.size() ? starts[link + 1] : sound.compressedLength;
    OggVorbis_File vf;
    OggMemoryReader reader;
    const int result = Ogg_OpenMemory(&vf, &reader, sound.compressedData + from, static_cast<uint32_t>(to - from));
    if (result != 0) {
      Audio_DebugConsole().Output("Error %d opening ogg stream for %s\n", result, sound.name.c_str());
      if (link == 0) return 0;
      break;
    }
    vorbis_info* info = ov_info(&vf, -1);
    if (link == 0) {
      const int64_t total = ov_pcm_total(&vf, -1);
      channels = info ? info->channels : 1;
      rate = info ? info->rate : 0;
      // A mono frame takes 2 bytes and any other counts as 4, so 44100 stereo frames come to
      // 176400 bytes. An error from ov_pcm_total is negative and counts as an unknown length of 0.
      const int64_t expected = total < 0 ? 0 : total * (channels == 1 ? 2 : 4);
      // The stated size is checked before memory is asked for. Asking for at least 1 byte makes
      // sure a buffer exists even when the length is 0. Only the first link is reserved in full
      // here; later links grow the buffer as they are read.
      if (expected > kMaxDecodedBytes || rate <= 0 || !samples.Reserve(std::max<int64_t>(expected, 1))) {
        Audio_DebugConsole().Output("ERROR: failed to allocate buffer of %d bytes for sound %s\n",
                                    static_cast<int>(expected), sound.name.c_str());
        ov_clear(&vf);
        return 0;
      }
    } else if (!info || info->channels != channels || info->rate != rate) {
      // One buffer holds one format: a link in another is left out, with
      // those after it.
      Audio_DebugConsole().Output("Ogg sound %s: link %d has another format, the rest is left out\n",
                                  sound.name.c_str(), static_cast<int>(link + 1));
      ov_clear(&vf);
      break;
    }
    // A link whose length cannot be told counts as 0 bytes, so the loop below reads nothing from
    // it.
    const int64_t linkExpected = std::max<int64_t>(ov_pcm_total(&vf, -1), 0) * (channels == 1 ? 2 : 4);
    const int64_t linkStart = samples.Size();
    int bitstream = 0;
    bool full = false;
    // A link is read until its stated length is filled: samples a page holds
    // past the length its granule position gives are left out.
    for (;;) {
      // Counted from where this link began, not from the start of the sound. If it began at
      // 176400, should give 88200 bytes and the buffer holds 200000, then 64600 are left.
      const int64_t left = linkExpected - (samples.Size() - linkStart);
      if (left <= 0) break;
      // A failed Reserve ends the sound only when no room is left; space already allocated is
      // filled first.
      if (!samples.Reserve(std::min<int64_t>(left, kOggChunkBytes)) && samples.Room() == 0) {
        full = true;
        break;
      }
      // The read must fit the space that exists, the chunk size and what the link still owes,
      // whichever is smallest.
      const int64_t room = std::min<int64_t>({samples.Room(), kOggChunkBytes, left});
      const long n = ov_read(&vf, reinterpret_cast<char*>(samples.End()), static_cast<int>(room), &bitstream);
      if (n < 0) Audio_DebugConsole().Output("ov_read error: %d\n", static_cast<int>(n));
      // A hole (a lost page) is where the stream goes on after a gap: the
      // decoder has passed it, so reading goes on.
      if (n == OV_HOLE) continue;
      // 0 is the end of the link. Any other error also ends it, but the samples decoded so far
      // stay in the sound.
      if (n <= 0) break;
      samples.Added(n);
    }
    // The decoder and its reader are local to this pass of the loop, so they are released before
    // the next link gets its own.
    ov_clear(&vf);
    const int64_t decoded = samples.Size() - linkStart;
    if (decoded != linkExpected && !full)
      Audio_DebugConsole().Output("Ogg unexpected decompressed size: %d (expected: %d)\n", static_cast<int>(decoded),
                                  static_cast<int>(linkExpected));
    if (full) {
      Audio_DebugConsole().Output("Ogg sound %s decodes to more than %d bytes: the rest is left out\n",
                                  sound.name.c_str(), static_cast<int>(kMaxDecodedBytes));
      break;
    }
  }
  const int frameBytes = channels == 1 ? 2 : 4;
  // Drops a part frame at the end, since OpenAL wants whole frames: 1002 bytes of stereo become
  // 1000.
  samples.Trim(samples.Size() - samples.Size() % frameBytes);
  // What was decoded is the sound: its length is that of every link.
  sound.sampleRate = static_cast<int32_t>(rate);
  sound.channels = channels;
  // Counts frames, not single samples, so dividing by the rate gives seconds: 88200 frames at
  // 44100 Hz last 2 seconds.
  sound.totalSamples = samples.Size() / frameBytes;
  sound.length = static_cast<float>(sound.totalSamples) / static_cast<float>(rate);
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  // OpenAL copies the samples during this call, so the decoded memory may go when the function
  // returns.
  alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.Data(),
               static_cast<ALsizei>(samples.Size()), static_cast<ALsizei>(rate));
  checkError("DecompressOgg: alBufferData");
  return buffer;
}

// Opens the sound just to read its headers and total length; no samples are decoded. On each early
// return the length, rate, channel count and total keep their old values.
void Ogg_ReadSoundInfo(AudioSound& sound, OggPathResolver resolve) {
  // The path is looked up once and kept in the sound. PlaySound refuses a streamed sound that has
  // none, so this must have succeeded before such a sound can play. A path of 1024 bytes or more
  // counts as not found.
  if (sound.streamed && sound.resolvedPath.empty()) {
    std::string path = resolve(sound.fileName);
    if (path.empty() || path.size() >= 1024) {
      g_Console.debug->Output("can't find file for %s at %s\n", sound.name.c_str(),
                              LoadSave_BundlePath(sound.fileName).c_str());
      return;
    }
    sound.resolvedPath = path;
  }
  OggVorbis_File vf;
  OggMemoryReader reader;
  if (sound.streamed) {
    FILE* f = LoadSave_OpenStream(sound.resolvedPath);
    if (!f) return;
    if (ov_open(f, &vf, nullptr, 0) != 0) {
      std::fclose(f);  // the decoder owns the file only once it opened
      return;
    }
  } else {
    if (!sound.compressedData || Ogg_OpenMemory(&vf, &reader, sound.compressedData, sound.compressedLength) != 0)
      return;
  }
  vorbis_info* info = ov_info(&vf, -1);
  const int64_t total = ov_pcm_total(&vf, -1);
  if (info && info->rate > 0) {
    // A stream that cannot tell its total gets a length of 0 seconds.
    sound.length = total == OV_EINVAL ? 0.0f : static_cast<float>(total) / static_cast<float>(info->rate);
    sound.sampleRate = static_cast<int32_t>(info->rate);
    sound.channels = info->channels;
    sound.totalSamples = total;
  }
  // For a streamed sound this also closes the file, which the decoder took over when it opened.
  ov_clear(&vf);
}

// ---- the manager ----

COggAudio::COggAudio() = default;

COggAudio::~COggAudio() { Reset(); }

void COggAudio::Init(int32_t managers, int32_t voices, const std::vector<ALuint>* sources, OggErrorCheck checkError) {
  Reset();
  sources_ = sources;
  checkError_ = checkError;
  // Rounds up so that every voice gets a channel: 10 voices on 4 managers make 3 channels each, 12
  // in all. managers is the divisor and must be at least 1.
  const int32_t perManager = (voices + managers - 1) / managers;
  managerCount_ = managers;
  channelCount_ = managers * perManager;
  managers_.clear();
  // These managers are only created here; GetManager starts each one when a voice first needs it.
  for (int32_t i = 0; i < managers; ++i) managers_.push_back(std::make_unique<OggStreamManager>());
}

// With the count at 0, GetManager, GetChannel and ChannelLock return null for a voice until Init
// runs again. Calling this twice does no harm, since the second call finds both lists empty.
void COggAudio::Reset() {
  for (auto& m : managers_)
    if (m) m->Shutdown();
  managers_.clear();
  managerCount_ = 0;
  syncGroups_.DestroyAll();  // each group's worker ends with it
}

OggStreamManager* COggAudio::GetManager(int32_t sourceIndex, int32_t* channel) {
  if (managerCount_ <= 0 || sourceIndex < 0) return nullptr;
  // Voices are dealt out to the managers in turn, so neighbouring ones stream on different
  // workers. With 4 managers, source 9 goes to manager 1, channel 2, and 2 * 4 + 1 leads back to
  // 9.
  const int32_t m = sourceIndex % managerCount_;
  OggStreamManager* manager = managers_[static_cast<size_t>(m)].get();
  if (!manager->Started()) {
    // Divides without a remainder, because Init made the channel count a multiple of the manager
    // count.
    const int32_t perManager = channelCount_ / managerCount_;
    if (!manager->Init(m, managerCount_, perManager, *sources_, checkError_)) return nullptr;
  }
  if (channel) *channel = sourceIndex / managerCount_;
  return manager;
}

int32_t COggAudio::PlaySound(int32_t sourceIndex, AudioSound& sound, bool loop, float seconds, uint32_t,
                             int32_t syncGroup) {
  if (sound.streamed && sound.resolvedPath.empty()) {
    g_Console.debug->Output("COggAudio::PlaySound- could not find audio file for sound %s\n", sound.name.c_str());
    return -1;
  }
  // -1 means no group. A sound that joins a group takes a slot there and does not use the manager
  // that belongs to sourceIndex.
  if (syncGroup != -1) {
    OggSyncGroup* g = SyncGroup(syncGroup);
    return g ? g->AddSound(OggSource_From(sound), loop, seconds) : -1;
  }
  int32_t channel = 0;
  OggStreamManager* manager = GetManager(sourceIndex, &channel);
  if (!manager || !manager->Channel(channel)) return -1;
  manager->Play(channel, OggSource_From(sound), loop, seconds);
  // This is the channel within its manager, not the source index: source 9 on 4 managers returns
  // 2.
  return channel;
}

void COggAudio::StopSound(int32_t sourceIndex) {
  int32_t channel = 0;
  // GetManager starts a manager that is not yet running, so even a stop can bring up its worker.
  // An index it rejects makes this do nothing.
  if (OggStreamManager* m = GetManager(sourceIndex, &channel)) m->Stop(channel);
}

void COggAudio::SetPosition(int32_t sourceIndex, float seconds) {
  int32_t channel = 0;
  if (OggStreamManager* m = GetManager(sourceIndex, &channel)) m->Seek(channel, seconds);
}

void COggAudio::Pause(int32_t sourceIndex) {
  int32_t channel = 0;
  OggStreamManager* m = GetManager(sourceIndex, &channel);
  SOggChannel* ch = m ? m->Channel(channel) : nullptr;
  if (!ch) return;
  ALint state = AL_INITIAL;
  alGetSourcei(ch->source, AL_SOURCE_STATE, &state);
  // A source that is sounding is paused at once in OpenAL. One that is neither playing nor paused
  // may still be waiting for its worker, so the wish to pause goes to the manager instead. A
  // paused source is left alone.
  if (state == AL_PLAYING) alSourcePause(ch->source);
  else if (state != AL_PAUSED) m->SetPaused(channel, true);
}

void COggAudio::Resume(int32_t sourceIndex) {
  int32_t channel = 0;
  OggStreamManager* m = GetManager(sourceIndex, &channel);
  SOggChannel* ch = m ? m->Channel(channel) : nullptr;
  if (!ch) return;
  ALint state = AL_INITIAL;
  alGetSourcei(ch->source, AL_SOURCE_STATE, &state);
  // The mirror of Pause: a paused source goes on where it stopped, and one that has not begun has
  // the manager's pause mark taken off.
  if (state == AL_PAUSED) alSourcePlay(ch->source);
  else if (state != AL_PLAYING) m->SetPaused(channel, false);
}

// Unlike GetManager, this never starts a manager, so asking about a silent voice costs no worker
// thread.
SOggChannel* COggAudio::GetChannel(int32_t sourceIndex, int32_t syncGroup) {
  if (syncGroup != -1) {
    OggSyncGroup* g = SyncGroup(syncGroup);
    if (!g) return nullptr;
    // Member returns null past the last slot, which ends the loop.
    for (int32_t j = 0; SOggChannel* ch = g->Member(j); ++j)
      if (ch->sourceIndex == sourceIndex) return ch;
    return nullptr;
  }
  if (managerCount_ <= 0 || sourceIndex < 0) return nullptr;
  OggStreamManager* m = managers_[static_cast<size_t>(sourceIndex % managerCount_)].get();
  if (!m->Started()) return nullptr;
  return m->Channel(sourceIndex / managerCount_);
}

CMutex* COggAudio::ChannelLock(int32_t sourceIndex) {
  if (managerCount_ <= 0 || sourceIndex < 0) return nullptr;
  OggStreamManager* m = managers_[static_cast<size_t>(sourceIndex % managerCount_)].get();
  return m->Started() ? &m->Lock() : nullptr;
}

void COggAudio::Tick(std::vector<std::unique_ptr<AudioVoice>>& voices, OggVoiceRelease release) {
  const int32_t voiceCount = static_cast<int32_t>(voices.size());
  for (auto& owned : managers_) {
    OggStreamManager* m = owned.get();
    if (!m->Started()) continue;
    m->ReportErrors();
    for (int32_t j = 0; SOggChannel* ch = m->Channel(j); ++j) {
      // Rounding up in Init can leave channels without a voice: with 10 voices on 4 managers,
      // sources 10 and 11 have none. Stopping here keeps the index inside voices.
      if (ch->sourceIndex >= voiceCount) break;
      AudioVoice* v = voices[static_cast<size_t>(ch->sourceIndex)].get();
      // A voice can be active with a sound that does not go through Ogg while its channel here is
      // idle, so both flags are tested before it is released.
      if (v->active && v->throughOgg && !m->IsPlaying(j)) release(v);
    }
  }
}

OggSyncGroup* COggAudio::SyncGroup(int32_t g) { return syncGroups_.Get(g); }

int32_t COggAudio::CreateSyncGroup(bool loop) {
  auto* g = new OggSyncGroup;
  // The group is inserted first because its Init needs the id. From here on the pool owns it, so a
  // failed start is undone through the pool and not with delete.
  const int32_t id = syncGroups_.Insert(g);
  // The group gets as many member slots as a manager has channels, or 32 when no managers are set
  // up.
  const int32_t perManager = managerCount_ > 0 ? channelCount_ / managerCount_ : 32;
  if (!g->Init(id, perManager, loop, checkError_)) {
    syncGroups_.Destroy(id);  // the id stays free
    return -1;
  }
  return id;
}

void COggAudio::DestroySyncGroup(int32_t g) { syncGroups_.Destroy(g); }

// Passes a request to the group instead of acting on the source here. An id that names no group is
// ignored, as it is in the stop, pause and resume calls below.
void COggAudio::PlaySyncGroup(int32_t g) {
  if (OggSyncGroup* group = SyncGroup(g)) group->RequestStart();
}
void COggAudio::StopSyncGroup(int32_t g) {
  if (OggSyncGroup* group = SyncGroup(g)) group->RequestStop();
}
void COggAudio::PauseSyncGroup(int32_t g) {
  if (OggSyncGroup* group = SyncGroup(g)) group->RequestPause();
}
void COggAudio::ResumeSyncGroup(int32_t g) {
  if (OggSyncGroup* group = SyncGroup(g)) group->RequestResume();
}
bool COggAudio::IsSyncGroupPlaying(int32_t g) {
  OggSyncGroup* group = SyncGroup(g);
  return group && group->IsPlaying();
}
double COggAudio::GetSyncGroupPosition(int32_t g) {
  OggSyncGroup* group = SyncGroup(g);
  // -1 tells a missing group apart from one that stands at its start, position 0.
  return group ? group->Position() : -1.0;
}
