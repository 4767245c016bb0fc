// Shared set-up for the audio tests: an engine on OpenAL Soft's null or
// loopback device, in-memory WAV and package images, captured debug output,
// and what the engine hands to the runner (buffers, maps, asynchronous
// events, errors) read back from the runner's own state.
#pragma once

#include <AL/al.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "runner/audio/voice_engine.h"
#include "runner/audio/audio_device.h"
#include "runner/audio/legacy_sound.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/data/buffer.h"
#include "runner/data/ds.h"
#include "runner/net/async_requests.h"
#include "runner/shell/error_report.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"
#include "tests/support/capture_console.h"

namespace audiotest {

using ::CaptureConsole;

// Waits for work of another thread (a streaming worker, a group's loader)
// until `done` holds, for as long as a loaded machine takes it, up to a
// minute; whether it holds.
template <typename Done>
bool WaitForThread(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    usleep(2000);
  }
  return true;
}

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

// Calls a registered built-in by name.
inline RValue Call(const char* name, std::vector<RValue> args = {}) {
  for (int32_t i = 0; i < Function_Count(); ++i) {
    const RFunction* f = Function_Entry(i);
    if (std::string(f->name) == name) {
      RValue result = MakeUndefined();
      f->routine(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
      return result;
    }
  }
  ADD_FAILURE() << "no built-in " << name;
  return MakeUndefined();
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

// An asynchronous event the engine posted, read back from the runner's list.
struct PostedEvent {
  int32_t subtype;
  int32_t map;
  HTTP_REQ_CONTEXT* record;
};

// The events on the asynchronous list, oldest first.
inline std::vector<PostedEvent> Events() {
  std::vector<PostedEvent> out;
  for (HTTP_REQ_CONTEXT* r = Async_Head(); r; r = r->next) {
    int32_t map = -1;
    const int32_t subtype = r->result(r, r->userData, &map);
    out.push_back({subtype, map, r});
  }
  return out;
}

// Ends an event as the asynchronous stage does once it has run: unlinked,
// its map (and a buffer posted with it) destroyed.
inline void EndEvent(const PostedEvent& e) {
  ASSERT_TRUE(Async_Unlink(e.record));
  e.record->cleanup(e.record);
  delete e.record;
}

// The value of a key of a data-structure map, null (and a failure) when the
// map or the key is missing.
inline const RValue* MapValue(int32_t map, const std::string& key) {
  CDS_Map* m = DsGetMap(map);
  if (!m) {
    ADD_FAILURE() << "no map " << map;
    return nullptr;
  }
  RValue k;
  RValue_InitString(&k, key.c_str());
  const RValue* v = m->Find(&k);
  RValue_Release(&k);
  if (!v) ADD_FAILURE() << "no key " << key;
  return v;
}
inline double MapNumber(int32_t map, const std::string& key) {
  const RValue* v = MapValue(map, key);
  return v ? v->real : -999;
}
inline std::string MapText(int32_t map, const std::string& key) {
  const RValue* v = MapValue(map, key);
  return v && v->Kind() == KIND_STRING ? RValue_GetText(v) : "";
}
inline int32_t MapSize(int32_t map) {
  CDS_Map* m = DsGetMap(map);
  return m ? m->Size() : -1;
}

// The error form answers Ignore.
inline int IgnoreErrorForm(const std::string&, bool) { return 0; }

// A binary buffer holding the bytes, all of them used; its index.
inline int32_t AddBuffer(const std::vector<uint8_t>& bytes) {
  const int32_t index = Buffer_Create(static_cast<int32_t>(bytes.size()), BUFFER_GROW, 1);
  IBuffer* b = Buffer_Lookup(index);
  if (!bytes.empty()) b->WriteBytes(bytes.data(), 1, static_cast<int32_t>(bytes.size()));
  return index;
}
// How many sounds hold the buffer.
inline int32_t BufferUses(int32_t index) {
  IBuffer* b = Buffer_Lookup(index);
  return b ? b->InUse() : -1;
}

// An engine on the null device (or the loopback device) with the given
// package sounds loaded and prepared.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ALSOFT_DRIVERS", "null", 0);
    saved_ = g_Console.debug;
    savedOutput_ = g_Console.output;
    g_Console.debug = &console;
    g_Console.output = &output;
    Error_SetFormRunner(IgnoreErrorForm);
    Error_ClearAborting();
  }
  void TearDown() override {
    LegacySound_Quit();
    Audio_SetDisabled(false);
    Audio_SetNewAudio(true);
    Audio_Quit();  // tables read without a device
    Audio_SetNewAudio(false);
    AudioDevice_SetMode(AudioDeviceMode::Default);
    Async_Clear();
    Buffer_DeleteAll();
    Ds_DestroyAll();
    g_WorldGame.room = nullptr;
    Error_SetFormRunner(nullptr);
    g_Console.debug = saved_;
    g_Console.output = savedOutput_;
  }
  // The current room runs at `speed` frames a second; 0: there is no room.
  void SetRoomSpeed(int32_t speed) {
    room.speed = speed;
    g_WorldGame.room = speed > 0 ? &room : nullptr;
  }
  // The messages of the runtime errors reported since set-up, each taken out
  // of the text the reporter composed around it (nothing is running, so the
  // frame around a message is always the same).
  std::vector<std::string> Errors() const {
    const std::string frame = Error_ComposeText("\x01", false);
    const size_t at = frame.find('\x01');
    const std::string head = "ERROR!!! :: " + frame.substr(0, at), tail = frame.substr(at + 1) + "\n";
    std::vector<std::string> out;
    for (const std::string& line : output.lines) {
      if (line.size() < head.size() + tail.size() || line.compare(0, head.size(), head) != 0 ||
          line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        continue;
      out.push_back(line.substr(head.size(), line.size() - head.size() - tail.size()));
    }
    return out;
  }
  // The texts the reporter was handed as they are (no event frame around
  // them), in order.
  std::vector<std::string> PlainErrors() const {
    const std::string head = "ERROR!!! :: ";
    std::vector<std::string> out;
    for (const std::string& line : output.lines) {
      if (line.size() > head.size() && line.compare(0, head.size(), head) == 0 && line.back() == '\n')
        out.push_back(line.substr(head.size(), line.size() - head.size() - 1));
    }
    return out;
  }
  // `between`, when given, runs while the device opens on its thread (the
  // program's start-up opens it in two halves).
  void Start(const std::vector<SoundDef>& sounds, AudioDeviceMode mode = AudioDeviceMode::Default,
             const std::vector<std::string>& groups = {}, const std::function<void()>& between = nullptr) {
    AudioDevice_SetMode(mode, 44100);
    loopback = mode == AudioDeviceMode::Loopback;
    Audio_SetNewAudio(true);
    package = BuildPackage(sounds, groups);
    const uint8_t* base = package.bytes.data();
    ASSERT_TRUE(Audio_Load(base + package.sondAt, static_cast<uint32_t>(package.sondLen), base, package.bytes.size()));
    ASSERT_TRUE(
        AudioGroup_Load(base + package.agrpAt, static_cast<uint32_t>(package.agrpLen), base, package.bytes.size()));
    Audio_WAVs(base + package.audoAt, static_cast<uint32_t>(package.audoLen), base, package.bytes.size(), 0);
    if (between) {
      LegacySound_StartInit();
      between();
      LegacySound_FinishInit();
    } else {
      LegacySound_Init();
    }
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
  CaptureConsole output;  // the error reporter logs here
  CRoom room;
  PackageImage package;
  std::vector<float> last;
  bool loopback = false;
  tagIConsole* saved_ = nullptr;
  tagIConsole* savedOutput_ = nullptr;
};

}  // namespace audiotest
