// The audio library's state by lifetime: what one game keeps (AudioGame: the
// voice engine's state, voice_engine.h, and the legacy sounds with their
// names; Audio_ResetGame frees the sounds, quits the engine and starts them
// afresh) and what the process keeps across games (AudioProcess: -noaudio,
// the legacy sound device with its entries and current music, the music
// files the media interface opened, the CD interface's reply buffer, the
// capture backend, and the device layer's mode, loopback device and silent
// renderer).
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runner/audio/audio_capture.h"
#include "runner/audio/audio_device.h"
#include "runner/audio/legacy_sound.h"
#include "runner/audio/mci.h"
#include "runner/audio/voice_engine.h"
#include "runner/core/id_pool.h"

// ---- the legacy sound device (legacy_sound.cpp) ----

struct SoundHardwareSound {
  ALuint buffer = 0;
  ALuint sources[4] = {0, 0, 0, 0};
  int32_t nextSource = 0;
  float volume = 1.0f;
  float volumeStep = 0.0f;
  int32_t fadeFrames = 0;
};

struct LegacySoundEntry {
  bool inUse = false;
  int32_t kind = 0;
  std::unique_ptr<SoundHardwareSound> sound;
};

struct SoundHardware {
  float masterVolume = 1.0f;
  bool initialised = false;
  std::string musicName;  // the file the device plays as music
  float musicVolume = 1.0f;
  float musicStep = 0.0f;
  int32_t musicFadeFrames = 0;
  int32_t aliasCounter = 0;
};

// A music file the media interface opened (mci.cpp).
struct MusicFile {
  ALuint buffer = 0;
  ALuint source = 0;
};

inline constexpr int kCdReplySize = 20;

// ---- by lifetime ----

struct AudioGame {
  AudioGame() = default;
  AudioGame(const AudioGame&) = delete;
  AudioGame& operator=(const AudioGame&) = delete;

  AudioEngine engine;
  // Sound ids are never reused: a sound added at run time goes after every id
  // handed out, and a deleted sound's id names nothing until a sound replaces
  // it or the list is cleared. The names are kept by id beside the sounds
  // (sounds.Count() of them).
  OwningIdPool<CSound, id_pool::Doubling<64>, id_pool::NeverReuse> sounds;
  std::vector<std::string> soundNames;
};

struct AudioProcess {
  AudioProcess() = default;
  AudioProcess(const AudioProcess&) = delete;
  AudioProcess& operator=(const AudioProcess&) = delete;

  // The command line's -noaudio.
  bool disabled = false;
  // The options chunk's new-audio switch as the games of the process left
  // it: set by each package whose options come from a chunk, kept by one
  // whose options do not (no chunk, or a layout version not known), false
  // before the first, and cleared by the engine's start under -noaudio.
  bool newAudioSwitch = false;
  // The legacy sound device, its entries, the play list's current music name
  // and whether the device is open (legacy_sound.cpp).
  std::unique_ptr<SoundHardware> device;
  std::vector<LegacySoundEntry> entries;
  std::string currentMusic;
  bool deviceOpen = false;
  bool initPending = false;  // LegacySound_StartInit ran, LegacySound_FinishInit not yet
  // The media interface's music files by lower-case alias and the handler a
  // test installs (mci.cpp), the CD interface's reply (cd_audio.cpp).
  std::map<std::string, MusicFile> musicFiles;
  MciHandler mciHandler = nullptr;
  char cdReply[kCdReplySize] = {};
  // The capture backend (audio_capture.cpp; null: OpenAL's).
  const AudioCaptureBackend* captureBackend = nullptr;
  // The device layer (audio_device.cpp): the mode and loopback rate, the
  // sound library's helper started, the loopback device and context and its
  // render routine, and the silent output used when no sound device opens:
  // the loopback device, whose samples a thread mixes at the real rate and
  // drops, so sounds play, advance and end as they would on a device.
  AudioDeviceMode mode = AudioDeviceMode::Default;
  int32_t loopbackRate = 44100;
  bool alutInit = false;
  ALCdevice* loopDevice = nullptr;
  ALCcontext* loopContext = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
  std::thread silentThread;
  std::atomic<bool> silentRunning{false};
  bool silentLogged = false;
  // An opening on a thread of its own (AudioDevice_StartOpen): the thread,
  // its result and the lines it had for the debug console.
  std::thread opening;
  bool opened = false;
  std::vector<std::string> openingLines;
};

extern AudioGame g_AudioGame;
extern AudioProcess g_AudioProcess;
