// Buffer sounds, play queues and recording.
#include <AL/al.h>
#include <AL/alc.h>

#include <cstring>

#include "runner/audio/voice_engine.h"
#include "runner/audio/audio_capture.h"
#include "runner/audio/audio_events.h"
#include "runner/core/console.h"
#include "runner/data/buffer.h"
#include "runner/shell/error_report.h"

namespace {

AudioEngine& E() { return Audio_Engine(); }

constexpr int32_t kFormatU8 = 1;
constexpr int32_t kFormatS16 = 4;
constexpr int32_t kRecordRate = 16000;
constexpr int32_t kRecordRing = 32000;

ALenum AlFormat(int32_t format, int32_t channels) {
  const bool stereo = channels == 1;
  if (format == kFormatU8) return stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
  return stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

// Frees the buffer sound whose OpenAL buffer is `buffer`; its buffer index,
// or -1 when none has it.
int32_t FreeBufferSoundOf(ALuint buffer) {
  int32_t id = -1, index = -1;
  E().bufferSounds.ForEach([&](int32_t soundId, AudioSound& s) {
    if (id < 0 && s.alBuffer == buffer) {
      id = soundId;
      index = s.bufferIndex;
    }
  });
  if (id >= 0) Audio_FreeBufferSound(id);
  return index;
}

// A new fast buffer holding a copy of `size` bytes, all of them used; its
// index, or -1.
int32_t BufferFrom(const void* bytes, int32_t size) {
  const int32_t index = Buffer_Create(size, BUFFER_FAST, 0);
  IBuffer* b = Buffer_Lookup(index);
  if (!b) return -1;
  if (b->WriteBytes(bytes, 1, size) != size) {
    Buffer_Delete(index);
    return -1;
  }
  b->Seek(BUFFER_SEEK_START, 0);
  return index;
}

void PostQueueEvent(int32_t queue, int32_t buffer, bool shutdown) {
  Audio_PostEvent(kAsyncAudioPlayQueue, {AudioMapReal("queue_id", queue), AudioMapReal("buffer_id", buffer),
                                         AudioMapReal("queue_shutdown", shutdown ? 1.0 : 0.0)});
}

}  // namespace

int32_t Audio_CreateBufferSound(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels) {
  if (!Audio_Active()) return -1;
  if (format != kFormatU8 && format != kFormatS16) {
    Error_Show("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)", false);
    return -1;
  }
  IBuffer* data = Buffer_Lookup(buffer);
  if (!data) {
    g_Console.debug->Output("audio_create_buffer_sound: Invalid buffer id: %d\n", buffer);
    return -1;
  }
  const int32_t usedSize = data->GetUsedSize();
  if (usedSize <= 0) {
    g_Console.debug->Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", buffer);
    return -1;
  }
  if (rate < 1000) rate = 1000;
  if (channels < 0 || channels > 2) {
    Error_Show("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d", false);
    return -1;
  }
  if (rate > 48000) rate = 48000;
  if (offset < 0) offset = 0;
  // A negative length would hand OpenAL a negative byte count: it is refused
  // as a range the buffer cannot give.
  if (length < 0 || static_cast<int64_t>(offset) + length > usedSize || usedSize > data->GetSize()) {
    g_Console.debug->Output(
        "audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d", offset,
        length);
    return -1;
  }
  if (length == 0) length = usedSize - offset;

  auto* s = new AudioSound;
  const int32_t id = E().bufferSounds.Insert(s);
  if (id < 0) return -1;
  // The first check also reports an error left pending before this call.
  ALuint al = 0;
  alGenBuffers(1, &al);
  Audio_CheckError("Audio_CreateBufferSound(1)");
  const ALenum alFormat = AlFormat(format, channels);
  alBufferData(al, alFormat, data->GetData() + offset, length, rate);
  Audio_CheckError("Audio_CreateBufferSound(2)");
  s->alBuffer = al;
  s->channels = channels == 1 ? 2 : 1;
  const int32_t frame = (format == kFormatU8 ? 1 : 2) * (channels == 1 ? 2 : 1);
  s->length = static_cast<float>(length) / static_cast<float>(rate * frame);
  s->sampleRate = rate;
  s->bufferIndex = buffer;
  s->name = "buffer sound";
  data->AddUse();
  return id;
}

int32_t Audio_FreeBufferSound(int32_t id) {
  AudioSound* s = E().bufferSounds.Find(id);
  if (!s) return 0;
  for (auto& v : E().voices)
    if (v->active && v->soundId == id) Audio_StopVoice(v.get(), true);
  if (IBuffer* data = Buffer_Lookup(s->bufferIndex)) data->ReleaseUse();
  if (AudioBufferValid(s->alBuffer)) {
    // A buffer still queued on a source cannot be deleted; the queue code
    // unqueues before it frees.
    alDeleteBuffers(1, &s->alBuffer);
  }
  E().bufferSounds.Destroy(id);
  return 1;
}

int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels) {
  if (!Audio_Active()) return -1;
  if (channels < 0 || channels > 2) {
    Error_Show("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d", false);
    return -1;
  }
  if (rate < 1000) rate = 1000;
  if (format != kFormatU8 && format != kFormatS16) {
    Error_Show("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)", false);
    return -1;
  }
  if (rate > 48000) rate = 48000;
  auto* q = new AudioSound;
  const int32_t id = E().queues.Insert(q);
  if (id < 0) return -1;
  q->sampleRate = rate;
  q->queueFormat = format;
  q->queueChannels = channels;
  q->gain = 1.0f;
  q->pitch = 1.0f;
  q->length = 0.0f;
  q->alBuffer = 0;
  q->channels = 1;
  q->playQueue = true;
  q->name = "play queue";
  g_Console.debug->Output("create queue %d\n", id);
  return id;
}

// The voice that still plays queue `id`, or null.
static AudioVoice* QueueVoice(AudioSound& q, int32_t id) {
  AudioVoice* v = q.queueVoice;
  if (v && v->soundId != id) {
    // The voice was taken by another sound since.
    q.queueVoice = nullptr;
    v = nullptr;
  }
  return v;
}

int32_t Audio_QueueSound(int32_t queue, int32_t buffer, int32_t offset, int32_t length) {
  if (!Audio_Active()) return -1;
  AudioSound* q = E().queues.Find(queue);
  if (!q) {
    g_Console.debug->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queue);
    return -1;
  }
  const int32_t soundId = Audio_CreateBufferSound(buffer, q->queueFormat, q->sampleRate, offset, length,
                                                  q->queueChannels);
  AudioSound* bs = Audio_GetSound(soundId);
  if (soundId < kBufferSoundBase || !bs) {
    g_Console.debug->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", soundId);
    return -1;
  }
  AudioVoice* v = QueueVoice(*q, queue);
  if (!v) {
    v = Audio_AllocVoice(queue, 10.0f);
    if (!v) {
      Audio_FreeBufferSound(soundId);
      return -1;
    }
    Audio_NewVoiceId(*v);
    v->soundId = queue;
    v->gain = 1.0f;
    v->fadeFrames = 0;
    v->listenerMask = E().defaultListenerMask;
    v->loop = false;
    v->priority = 10.0f;
    if (ALuint s = Audio_SourceOf(*v)) {
      // A voice the emitter update let go still has its sound's buffer bound;
      // OpenAL refuses to queue blocks on such a source, so it is cleared first.
      alSourceStop(s);
      alSourcei(s, AL_BUFFER, 0);
      alSourcef(s, AL_MAX_DISTANCE, kAudioDefaultMaxDistance);
      alSourcef(s, AL_GAIN, q->gain);
      alSourcef(s, AL_PITCH, q->pitch);
      alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(s, AL_POSITION, 0, 0, 0);
      alSource3f(s, AL_VELOCITY, 0, 0, 0);
    }
    q->queueVoice = v;
  }
  if (AudioBufferValid(bs->alBuffer)) {
    if (ALuint s = Audio_SourceOf(*v)) {
      alGetError();
      ALuint b = bs->alBuffer;
      alSourceQueueBuffers(s, 1, &b);
      if (alGetError() != AL_NO_ERROR)
        g_Console.debug->Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
      alSourcei(s, AL_LOOPING, AL_FALSE);
    }
  }
  if (alGetError() != AL_NO_ERROR)
    g_Console.debug->Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
  return v->voiceId;
}

void Audio_ReleaseQueueBuffers(AudioVoice* voice, int32_t queue, bool shutdown) {
  if (!voice) return;
  ALuint s = Audio_SourceOf(*voice);
  if (!s) return;
  ALint type = AL_UNDETERMINED;
  alGetSourcei(s, AL_SOURCE_TYPE, &type);
  if (type != AL_STREAMING) return;
  // Streamed Ogg channels own their buffers; only play queues hand blocks back.
  if (!Audio_IsQueueId(voice->soundId)) return;
  ALint processed = 0;
  alGetSourcei(s, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0) {
    ALuint b = 0;
    alSourceUnqueueBuffers(s, 1, &b);
    const int32_t index = FreeBufferSoundOf(b);
    PostQueueEvent(queue, index, shutdown);
  }
}

void Audio_TickQueues() {
  E().queues.ForEach([](int32_t id, AudioSound&) {
    for (auto& v : E().voices) {
      if (v->stopCountdown == 0 && v->soundId == id) {
        Audio_ReleaseQueueBuffers(v.get(), id, false);
        break;
      }
    }
  });
}

int32_t Audio_FreePlayQueue(int32_t queue) {
  AudioSound* q = E().queues.Find(queue);
  if (!q) return 0;
  if (AudioVoice* v = QueueVoice(*q, queue)) {
    if (ALuint s = Audio_SourceOf(*v)) {
      alSourcePlay(s);
      alSourceStop(s);
      ALint processed = 0;
      alGetSourcei(s, AL_BUFFERS_PROCESSED, &processed);
      while (processed-- > 0) {
        ALuint b = 0;
        alSourceUnqueueBuffers(s, 1, &b);
        PostQueueEvent(queue, FreeBufferSoundOf(b), true);
      }
    }
    Audio_StopVoice(v, true);
    // The voice no longer plays a queue.
    v->soundId = -1;
  }
  E().queues.Destroy(queue);
  return 1;
}

// ---- recording ----

int32_t Audio_GetRecorderCount() {
  if (!Audio_Active()) return 0;
  E().recorders = AudioCapture_Get().enumerate();
  return static_cast<int32_t>(E().recorders.size());
}

int32_t Audio_GetRecorderInfo(int32_t recorder) {
  if (!Audio_Active()) return -1;
  const int32_t size = static_cast<int32_t>(E().recorders.size());
  if (recorder < 0 || recorder > size) {
    g_Console.debug->Output("audio_get_recorder_info: device %d not available\n", recorder);
    return -1;
  }
  if (recorder == size) {
    g_Console.debug->Output("audio_get_recorder_info: device %d no longer attached\n", recorder);
    return -1;
  }
  return Audio_CreateMap({AudioMapText("name", E().recorders[recorder].c_str()), AudioMapReal("index", recorder),
                          AudioMapReal("data_format", 4), AudioMapReal("sample_rate", 16000),
                          AudioMapReal("channels", 0)});
}

int32_t Audio_StartRecording(int32_t recorder) {
  if (!Audio_Active()) return -1;
  AudioEngine& e = E();
  const int32_t size = static_cast<int32_t>(e.recorders.size());
  if (recorder < 0 || recorder > size) {
    g_Console.debug->Output("audio_start_recording: device %d out of range\n", recorder);
    return -1;
  }
  if (recorder == size) {
    g_Console.debug->Output("audio_start_recording: device %d not available\n", recorder);
    return -1;
  }
  const std::string& name = e.recorders[recorder];
  const AudioCaptureBackend& backend = AudioCapture_Get();
  int32_t slot = -1;
  for (int32_t i = 0; i < e.recordings.Count(); ++i) {
    const AudioRecordingChannel* ch = e.recordings.Get(i);
    if (ch && ch->deviceName == name) {
      if (ch->recording) {
        g_Console.debug->Output("audio_start_recording: device %d already recording\n", recorder);
        return -1;
      }
      slot = i;
    }
  }
  if (slot < 0) {
    auto ch = std::make_unique<AudioRecordingChannel>();
    ch->device = backend.open(name.c_str(), kRecordRate, kRecordRing);
    if (!ch->device) {
      g_Console.debug->Output("audio_start_recording : Unable to open recording device '%s'\n", name.c_str());
      return -1;
    }
    ch->sampleRate = kRecordRate;
    ch->format = AL_FORMAT_MONO16;
    ch->deviceName = name;
    slot = e.recordings.Insert(ch.release());
  }
  AudioRecordingChannel* ch = e.recordings.Get(slot);
  if (!ch) {
    g_Console.debug->Output("audio_start_recording: error finding recording device\n");
    return -1;
  }
  backend.start(ch->device);
  ch->recording = true;
  return slot;
}

int32_t Audio_StopRecording(int32_t channel) {
  AudioRecordingChannel* ch = E().recordings.Get(channel);
  if (ch && ch->recording) {
    const AudioCaptureBackend& backend = AudioCapture_Get();
    backend.stop(ch->device);
    backend.close(ch->device);
    E().recordings.Destroy(channel);
    return 0;
  }
  g_Console.debug->Output("audio_stop_recording : recorder %d is not currently recording\n", channel);
  return -1;
}

void Audio_TickRecording() {
  AudioEngine& e = E();
  const AudioCaptureBackend& backend = AudioCapture_Get();
  for (int32_t i = 0; i < e.recordings.Count(); ++i) {
    AudioRecordingChannel* ch = e.recordings.Get(i);
    if (!ch || !ch->recording) continue;
    const int32_t samples = backend.available(ch->device);
    if (samples <= 0 || static_cast<double>(samples) / ch->sampleRate <= 0.1) continue;
    const int32_t bytes = samples * 2;
    std::vector<int16_t> captured(static_cast<size_t>(samples));
    backend.read(ch->device, captured.data(), samples);
    const int32_t index = BufferFrom(captured.data(), bytes);
    if (index < 0) {
      g_Console.debug->Output("audio recording: no buffer for %d bytes\n", bytes);
      continue;
    }
    Audio_PostEvent(kAsyncAudioRecording,
                    {AudioMapReal("buffer_id", index), AudioMapReal("channel_index", static_cast<double>(i)),
                     AudioMapReal("data_len", bytes)},
                    index);
  }
}

void Audio_FreeRecordings() {
  AudioEngine& e = E();
  const AudioCaptureBackend& backend = AudioCapture_Get();
  for (int32_t i = 0; i < e.recordings.Count(); ++i) {
    AudioRecordingChannel* ch = e.recordings.Get(i);
    if (!ch) continue;
    if (ch->recording) backend.stop(ch->device);
    backend.close(ch->device);
  }
  e.recordings.Reset();
}
