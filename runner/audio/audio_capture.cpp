/*
 * Gives recording a table of plain functions through which it lists, opens and reads capture
 * devices. The Al functions fill kOpenAl, and AudioCapture_Get hands out that table unless a
 * pointer to another one is held in g_AudioProcess. Device handles cross the table as void* and
 * are cast back to ALCdevice here.
 */
#include "runner/audio/audio_capture.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <cstring>

#include "runner/audio/audio_lifetime.h"
#include "runner/audio/voice_engine.h"

namespace {

std::vector<std::string> AlEnumerate() {
  std::vector<std::string> names;
  const ALCchar* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
  // The list is a run of zero-ended names closed by an empty one: in "A\0B\0\0" the step of strlen
  // + 1 goes from A to B, then to the closing zero.
  while (list && *list) {
    names.emplace_back(list);
    list += std::strlen(list) + 1;
  }
  return names;
}

void* AlOpen(const char* name, int32_t rate, int32_t ring) {
  ALCdevice* d = alcCaptureOpenDevice(name, static_cast<ALCuint>(rate), AL_FORMAT_MONO16, ring);
  Audio_CheckError("alcCaptureOpenDevice");
  return d;
}

void AlStart(void* d) {
  alcCaptureStart(static_cast<ALCdevice*>(d));
  Audio_CheckError("alcCaptureStart");
}

void AlStop(void* d) { alcCaptureStop(static_cast<ALCdevice*>(d)); }
void AlClose(void* d) { alcCaptureCloseDevice(static_cast<ALCdevice*>(d)); }

int32_t AlAvailable(void* d) {
  ALCint n = 0;
  alcGetIntegerv(static_cast<ALCdevice*>(d), ALC_CAPTURE_SAMPLES, 1, &n);
  return n;
}

void AlRead(void* d, void* out, int32_t samples) { alcCaptureSamples(static_cast<ALCdevice*>(d), out, samples); }

const AudioCaptureBackend kOpenAl = {AlEnumerate, AlOpen, AlStart, AlStop, AlClose, AlAvailable, AlRead};

}  // namespace

const AudioCaptureBackend& AudioCapture_Get() {
  return g_AudioProcess.captureBackend ? *g_AudioProcess.captureBackend : kOpenAl;
}

// Only the pointer is kept, so the backend must outlive its use.
void AudioCapture_Install(const AudioCaptureBackend* backend) { g_AudioProcess.captureBackend = backend; }
