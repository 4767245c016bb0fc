// Shared set-up for the audio tests: an engine on OpenAL Soft's null or
// loopback device, in-memory WAV and package images, captured debug output.
#pragma once

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runner/audio/audio.h"
#include "runner/audio/audio_device.h"
#include "runner/audio/audio_host.h"
#include "runner/audio/legacy_sound.h"
#include "runner/core/console.h"

namespace audiotest {

// Collects everything written to the debug console.
class CaptureConsole : public tagIConsole {
 public:
  void Output(const char* format, ...) override {
    char line[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
  }
  bool Has(const std::string& s) const { return text.find(s) != std::string::npos; }
  std::string text;
};

inline void PutU16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void PutU32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
inline void PutTag(std::vector<uint8_t>& v, const char* tag) {
  for (const char* c = tag; *c; ++c) v.push_back(static_cast<uint8_t>(*c));
}
inline void SetU32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}
inline void PutF32(std::vector<uint8_t>& v, float f) {
  uint32_t x;
  std::memcpy(&x, &f, 4);
  PutU32(v, x);
}

// A 16-bit mono PCM RIFF WAVE image of a sine.
inline std::vector<uint8_t> SineWav(int rate, double seconds, double freq, double amplitude) {
  const uint32_t samples = static_cast<uint32_t>(rate * seconds);
  std::vector<uint8_t> w;
  PutTag(w, "RIFF");
  PutU32(w, 36 + samples * 2);
  PutTag(w, "WAVEfmt ");
  PutU32(w, 16);
  PutU16(w, 1);
  PutU16(w, 1);
  PutU32(w, static_cast<uint32_t>(rate));
  PutU32(w, static_cast<uint32_t>(rate * 2));
  PutU16(w, 2);
  PutU16(w, 16);
  PutTag(w, "data");
  PutU32(w, samples * 2);
  for (uint32_t i = 0; i < samples; ++i)
    PutU16(w, static_cast<uint16_t>(static_cast<int16_t>(amplitude * 32767.0 * std::sin(2 * M_PI * freq * i / rate))));
  return w;
}

inline std::vector<uint8_t> ReadFixture(const std::string& name) {
  const char* root = std::getenv("VELMORANT_SOURCE_DIR");
  std::string path = std::string(root ? root : ".") + "/tests/fixtures/audio/" + name;
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// One sound of a package image.
struct SoundDef {
  std::string name;
  int32_t kind = 101;
  std::string file;
  float volume = 1.0f;
  int32_t group = 0;
  std::vector<uint8_t> data;  // its AUDO entry; empty = none
  std::string ext = ".wav";
};

// A package image holding SOND, AGRP and AUDO bodies with offsets counted
// from the start of the image, as the package reader hands them over.
struct PackageImage {
  std::vector<uint8_t> bytes;
  size_t sondAt = 0, sondLen = 0, agrpAt = 0, agrpLen = 0, audoAt = 0, audoLen = 0;
};

inline PackageImage BuildPackage(const std::vector<SoundDef>& sounds, const std::vector<std::string>& groups = {}) {
  PackageImage p;
  auto& b = p.bytes;
  b.assign(8, 0);  // a header so that no real offset is 0
  auto addText = [&](const std::string& s) {
    const size_t at = b.size();
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    return static_cast<uint32_t>(at);
  };
  // Entries first, then the chunk bodies.
  std::vector<uint32_t> entryOffsets;
  for (const auto& s : sounds) {
    if (s.data.empty()) {
      entryOffsets.push_back(0);
      continue;
    }
    entryOffsets.push_back(static_cast<uint32_t>(b.size()));
    PutU32(b, static_cast<uint32_t>(s.data.size()));
    b.insert(b.end(), s.data.begin(), s.data.end());
  }
  std::vector<uint32_t> records;
  for (size_t i = 0; i < sounds.size(); ++i) {
    const auto& s = sounds[i];
    uint32_t name = addText(s.name), file = addText(s.file), ext = addText(s.ext);
    records.push_back(static_cast<uint32_t>(b.size()));
    PutU32(b, name);
    PutU32(b, static_cast<uint32_t>(s.kind));
    PutU32(b, ext);
    PutU32(b, file);
    PutU32(b, 0);
    PutF32(b, s.volume);
    PutF32(b, 1.0f);
    PutU32(b, static_cast<uint32_t>(s.group));
    PutU32(b, static_cast<uint32_t>(i));
  }
  std::vector<uint32_t> groupRecords;
  for (const auto& g : groups) {
    uint32_t name = addText(g);
    groupRecords.push_back(static_cast<uint32_t>(b.size()));
    PutU32(b, name);
  }
  p.sondAt = b.size();
  PutU32(b, static_cast<uint32_t>(records.size()));
  for (uint32_t r : records) PutU32(b, r);
  p.sondLen = b.size() - p.sondAt;
  p.agrpAt = b.size();
  PutU32(b, static_cast<uint32_t>(groupRecords.size()));
  for (uint32_t r : groupRecords) PutU32(b, r);
  p.agrpLen = b.size() - p.agrpAt;
  p.audoAt = b.size();
  PutU32(b, static_cast<uint32_t>(entryOffsets.size()));
  for (size_t i = 0; i < sounds.size(); ++i) PutU32(b, sounds[i].group == 0 ? entryOffsets[i] : 0);
  p.audoLen = b.size() - p.audoAt;
  return p;
}

// Host services the tests observe: events, maps, room speed, errors.
struct HostLog {
  struct Event {
    int32_t subtype;
    AudioMap map;
    int32_t buffer;
  };
  std::vector<Event> events;
  std::vector<AudioMap> maps;
  std::vector<std::string> errors;
  int32_t roomSpeed = 0;
  int32_t debugFlags = 0;
};
inline HostLog* g_hostLog = nullptr;

inline double MapNumber(const AudioMap& m, const std::string& key) {
  for (const auto& e : m)
    if (e.key == key) return e.number;
  ADD_FAILURE() << "no key " << key;
  return -999;
}
inline std::string MapText(const AudioMap& m, const std::string& key) {
  for (const auto& e : m)
    if (e.key == key) return e.text;
  ADD_FAILURE() << "no key " << key;
  return {};
}

inline void InstallHost(HostLog* log) {
  g_hostLog = log;
  AudioHost host;
  host.postAsyncEvent = [](int32_t subtype, const AudioMap& map, int32_t buffer) {
    g_hostLog->events.push_back({subtype, map, buffer});
  };
  host.createMap = [](const AudioMap& map) {
    g_hostLog->maps.push_back(map);
    return static_cast<int32_t>(g_hostLog->maps.size() - 1);
  };
  host.roomSpeed = [] { return g_hostLog->roomSpeed; };
  host.errorShow = [](const char* text) { g_hostLog->errors.push_back(text); };
  host.setDebugFlags = [](int32_t f) { g_hostLog->debugFlags = f; };
  host.getDebugFlags = [] { return g_hostLog->debugFlags; };
  AudioHost_Install(host);
}

// An engine on the null device (or the loopback device) with the given
// package sounds loaded and prepared.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ALSOFT_DRIVERS", "null", 0);
    saved_ = g_Console.debug;
    g_Console.debug = &console;
    InstallHost(&host);
  }
  void TearDown() override {
    LegacySound_Quit();
    Audio_SetDisabled(false);
    Audio_SetNewAudio(true);
    Audio_Quit();  // tables read without a device
    Audio_SetNewAudio(false);
    AudioDevice_SetMode(AudioDeviceMode::Default);
    AudioHost_Reset();
    g_Console.debug = saved_;
  }
  void Start(const std::vector<SoundDef>& sounds, AudioDeviceMode mode = AudioDeviceMode::Default,
             const std::vector<std::string>& groups = {}) {
    AudioDevice_SetMode(mode, 44100);
    loopback = mode == AudioDeviceMode::Loopback;
    Audio_SetNewAudio(true);
    package = BuildPackage(sounds, groups);
    const uint8_t* base = package.bytes.data();
    ASSERT_TRUE(Audio_Load(base + package.sondAt, static_cast<uint32_t>(package.sondLen), base, package.bytes.size()));
    ASSERT_TRUE(AudioGroup_Load(base + package.agrpAt, static_cast<uint32_t>(package.agrpLen), base,
                                package.bytes.size()));
    Audio_WAVs(base + package.audoAt, static_cast<uint32_t>(package.audoLen), base, package.bytes.size(), 0);
    LegacySound_Init();
    ASSERT_TRUE(AudioDevice_IsOpen());
    Audio_Prepare();
  }
  // Renders `frames` stereo frames on the loopback device; their RMS level.
  double Render(int32_t frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    EXPECT_TRUE(AudioDevice_Render(out.data(), frames));
    double sum = 0;
    for (float f : out) sum += static_cast<double>(f) * f;
    last = out;
    return std::sqrt(sum / static_cast<double>(out.size()));
  }
  ALuint SourceOf(int32_t voiceId) {
    AudioVoice* v = Audio_FindVoice(voiceId);
    return v ? Audio_SourceOf(*v) : 0;
  }
  float SourceFloat(ALuint s, ALenum p) {
    float f = -1;
    alGetSourcef(s, p, &f);
    return f;
  }

  CaptureConsole console;
  HostLog host;
  PackageImage package;
  std::vector<float> last;
  bool loopback = false;
  tagIConsole* saved_ = nullptr;
};

}  // namespace audiotest
