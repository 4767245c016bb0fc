// Sound records from the package (SOND, AUDO, AGRP), their preparation,
// audio groups with their loader thread, streams, and the name queries.
#include <AL/al.h>
#include <AL/alut.h>

#include <cstdio>
#include <cstring>

#include "runner/audio/audio_lifetime.h"
#include "runner/audio/audio_log.h"
#include "runner/audio/voice_engine.h"
#include "runner/audio/audio_device.h"
#include "runner/audio/audio_events.h"
#include "runner/audio/ogg_audio.h"
#include "runner/audio/wav_decode.h"
#include "runner/core/byte_reader.h"
#include "runner/core/console.h"
#include "runner/files/paths.h"

namespace {

// Every function below works on the one AudioEngine this returns. Audio_Load fills the sound
// table, AudioGroup_Load the groups, and Audio_WAVs points each sound at its bytes. Audio_Prepare
// then creates buffers for group 0, while other groups go through AudioGroup_LoadGroup, a loader
// thread and AudioGroup_Update.
AudioEngine& E() { return Audio_Engine(); }

}  // namespace

// Kinds 1 to 100 are streamed and compressed, 102 is compressed only, 103 is decoded at load, and
// the rest leave all three flags false. Clearing the flags first lets a record be classified again
// without keeping old bits.
void Audio_SetKindFlags(AudioSound& s, int32_t kind) {
  s.streamed = s.compressed = s.decompressOnLoad = false;
  if (kind <= 0 || kind == 101) return;
  if (kind <= 100) {
    s.streamed = s.compressed = true;
  } else if (kind == 102) {
    s.compressed = true;
  } else if (kind == 103) {
    s.decompressOnLoad = true;
  }
}

namespace {

// Indexed directly by the state number, so the order here has to follow the numbering of the group
// states.
const char* kStateTexts[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};

// Reached from AudioGroup_LoadGroup, AudioGroup_Unload and AudioGroup_Update. The loader thread
// does not change the state; it reports through loaderFinished instead. Setting the state a group
// already has logs nothing.
void SetAudioGroupState(AudioGroup& g, int32_t state) {
  if (g.state.load() == state) return;
  g.state.store(state);
  g_Console.debug->Output("Audio group %d -> %s\n", g.id, AudioGroup_StateText(state));
}

// Null covers both an id outside the table and an empty slot inside it, so callers need a single
// test.
AudioGroup* GroupAt(int32_t g) {
  auto& table = E().groups;
  if (g < 0 || static_cast<size_t>(g) >= table.size()) return nullptr;
  return table[static_cast<size_t>(g)].get();
}

}  // namespace

const char* AudioGroup_StateText(int32_t state) { return state >= 0 && state <= 3 ? kStateTexts[state] : "?"; }

std::string Audio_ResolveBundleFile(const std::string& name) {
  if (name.empty()) return {};
  std::string path = LoadSave_BundlePath(name);
  if (path.empty() || !LoadSave_FileExists(path)) return {};
  return path;
}

// A header that does not fit returns before anything is reset, so the previous table survives. A
// bad record further on empties the whole table, and no half-loaded set remains.
bool Audio_Load(const uint8_t* body, uint32_t length, const uint8_t* base, size_t baseLength) {
  AudioEngine& e = E();
  g_Console.debug->Output("Audio_Load()\n");
  ByteReader table(body, length);
  const uint32_t count = table.U32();
  if (table.Failed() || !table.Fits(count, 4)) {
    g_Console.debug->Output("Audio_Load: malformed sound chunk\n");
    return false;
  }
  e.assets.Reset();
  e.assets.Extend(static_cast<int32_t>(count));
  e.names.assign(count, std::string());
  e.hasName.assign(count, false);
  const ByteReader package(base, baseLength);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = table.U32();
    // The slot stays empty but keeps its index, because a sound's id is its position in this
    // table. With offsets 80, 0, 120 the third sound still has id 2.
    if (offset == 0) continue;
    // name, kind, extension, file, effects, volume, pan, group, data index
    ByteReader record = package.At(offset);
    // A record is nine 4-byte fields read in sequence, so each Skip(4) matters: file is at byte
    // 12, volume at 20, group at 28 and data index at 32. Dropping one skip would shift every
    // later field.
    const uint32_t nameOffset = record.U32(), kind = record.U32();
    record.Skip(4);
    const uint32_t fileOffset = record.U32();
    record.Skip(4);
    const float volume = record.F32();
    record.Skip(4);
    const uint32_t group = record.U32(), dataIndex = record.U32();
    std::string name, fileName;
    // One test after all reads is enough because the reader remembers a failure. It has to come
    // before the values are used.
    if (record.Failed() || !package.TextAt(nameOffset, &name) || !package.TextAt(fileOffset, &fileName)) {
      g_Console.debug->Output("Audio_Load: sound record %u lies outside the package\n", i);
      e.assets.Reset();
      e.names.clear();
      e.hasName.clear();
      return false;
    }
    auto s = std::make_unique<AudioSound>();
    s->fileName = fileName;
    s->gain = volume;
    s->pitch = 1.0f;
    s->dataIndex = static_cast<int32_t>(dataIndex);
    s->group = static_cast<int32_t>(group);
    s->alBuffer = 0;
    s->length = -1.0f;
    s->name = name;
    Audio_SetKindFlags(*s, static_cast<int32_t>(kind));
    e.assets.Put(static_cast<int32_t>(i), s.release());
    e.names[i] = name;
    e.hasName[i] = true;
  }
  return true;
}

void Audio_WAVs(const uint8_t* body, uint32_t length, const uint8_t* base, size_t baseLength, int32_t group) {
  AudioEngine& e = E();
  g_Console.debug->Output("Audio_WAVs()\n");
  const ByteReader table(body, length);
  ByteReader counted = table;
  uint32_t count = counted.U32();
  // An overstated count is cut to the offsets that are really present instead of rejecting the
  // chunk. A 12-byte body claiming 100 entries has 8 bytes left after the count, so 2 remain.
  if (!counted.Fits(count, 4)) count = static_cast<uint32_t>(counted.Left() / 4);
  const ByteReader package(base, baseLength);
  e.assets.ForEach([&](int32_t i, AudioSound& s) {
    // Without a group table every sound belongs to group 0, whatever its record says, so the group
    // filter on the next line cannot drop it.
    if (e.groups.empty()) s.group = 0;
    if (s.group != group) return;
    // Cleared before the checks, so a sound whose entry is missing or out of range ends with null
    // data, which Audio_PrepareSound skips.
    s.data = nullptr;
    s.dataLength = 0;
    if (s.dataIndex < 0 || static_cast<uint32_t>(s.dataIndex) >= count) {
      g_Console.debug->Output("Audio_WAVs: sound %d names entry %d of %u\n", i, s.dataIndex, count);
      return;
    }
    // The 4 steps over the count: data index 3 reads its offset at byte 16 of the body. The 64-bit
    // product keeps a large index from wrapping. The offset found there counts from base, not from
    // body.
    const uint32_t offset = table.At(4 + 4 * static_cast<uint64_t>(s.dataIndex)).U32();
    if (offset == 0) return;
    ByteReader entry = package.At(offset);
    const uint32_t size = entry.U32();
    const std::span<const uint8_t> wave = entry.Take(size);
    if (entry.Failed()) {
      g_Console.debug->Output("Audio_WAVs: entry %d lies outside its file\n", s.dataIndex);
      return;
    }
    // This points into the caller's memory and copies nothing, so base has to stay in place for as
    // long as the sound uses its data.
    s.data = wave.data();
    s.dataLength = size;
  });
}

bool AudioGroup_Load(const uint8_t* body, uint32_t length, const uint8_t* base, size_t baseLength) {
  AudioEngine& e = E();
  g_Console.debug->Output("AudioGroup_Load()\n");
  ByteReader table(body, length);
  const uint32_t count = table.U32();
  if (table.Failed() || !table.Fits(count, 4)) {
    g_Console.debug->Output("AudioGroup_Load: malformed group chunk\n");
    return false;
  }
  e.groups.clear();
  const ByteReader package(base, baseLength);
  for (uint32_t i = 0; i < count; ++i) {
    // A record offset of 0 is an empty slot: no group has that id.
    const uint32_t offset = table.U32();
    if (offset == 0) {
      // The null keeps the vector position equal to the group id, which GroupAt relies on.
      e.groups.push_back(nullptr);
      continue;
    }
    auto g = std::make_unique<AudioGroup>();
    g->id = static_cast<int32_t>(i);
    ByteReader record = package.At(offset);
    const uint32_t nameOffset = record.U32();
    // An unreadable record or name does not reject the chunk; the group is still added, so later
    // ids do not move.
    if (!record.Failed()) package.TextAt(nameOffset, &g->name);
    e.groups.push_back(std::move(g));
  }
  return true;
}

// Rebuilds each group's count and its list of raw pointers into the asset table. It must run again
// after the table or the groups are replaced, since AudioGroup_LoadGroup refuses a group whose
// soundCount is 0. Sounds naming no existing group are left out.
void AudioGroup_AssignSounds() {
  AudioEngine& e = E();
  if (e.groups.empty()) return;
  for (auto& g : e.groups) {
    if (!g) continue;
    g->soundCount = 0;
    g->sounds.clear();
  }
  auto groupOf = [&](const AudioSound& s) {
    return s.group >= 0 && static_cast<size_t>(s.group) < e.groups.size() ? e.groups[s.group].get() : nullptr;
  };
  e.assets.ForEach([&](int32_t, AudioSound& s) {
    if (AudioGroup* g = groupOf(s)) ++g->soundCount;
  });
  e.assets.ForEach([&](int32_t, AudioSound& s) {
    if (AudioGroup* g = groupOf(s)) g->sounds.push_back(&s);
  });
  for (auto& g : e.groups)
    if (g) g->listed = static_cast<int32_t>(g->sounds.size());
}

void Audio_Prepare() {
  AudioEngine& e = E();
  if (!Audio_Active()) return;
  AudioGroup_AssignSounds();
  // Only group 0 is prepared here. When groups exist, Audio_PrepareSound returns at once for
  // sounds of any other group, and those wait for their loader.
  e.assets.ForEach([](int32_t, AudioSound& s) { Audio_PrepareSound(s, 0); });
}

// Runs on the calling thread for group 0 and on a loader thread for other groups. A sound without
// data is left as it is.
void Audio_PrepareSound(AudioSound& s, int32_t group) {
  AudioEngine& e = E();
  if (g_AudioProcess.disabled || !s.data) return;
  if (e.groups.empty()) s.group = 0;
  else if (s.group != group) return;
  // Must be tested before compressed, because kinds 1 to 100 set both flags and a streamed sound
  // gets no buffer here.
  if (s.streamed) {
    s.resolvedPath.clear();
    return;
  }
  if (s.decompressOnLoad) {
    s.compressedData = s.data;
    s.compressedLength = s.dataLength;
    s.alBuffer = DecompressOgg(s, Audio_CheckError);
    return;
  }
  if (s.compressed) {
    s.compressedData = s.data;
    s.compressedLength = s.dataLength;
    return;
  }
  // Loader threads and the main thread can both arrive here, so the lock keeps buffer creation
  // through ALUT to one thread at a time.
  std::lock_guard<std::mutex> lock(AudioDevice_AlutLock());
  int alutError = ALUT_ERROR_NO_ERROR;
  const ALuint buffer = Sound_CreateBufferFromImage(s.data, s.dataLength, &alutError);
  if (buffer != AL_NONE) {
    s.alBuffer = buffer;
  } else {
    Audio_DebugConsole().Output("Could not load sound %s: %s\n", s.name.c_str(), alutGetErrorString(alutError));
  }
}

// ---- audio groups ----

bool AudioGroup_IsLoaded(int32_t g) {
  // Group 0 counts as loaded even when the package has no group table.
  if (g == 0) return true;
  AudioGroup* group = GroupAt(g);
  return group && group->state.load() == kGroupLoaded;
}

bool AudioGroup_IsLoading(int32_t g) {
  AudioGroup* group = g == 0 ? nullptr : GroupAt(g);
  return group && group->state.load() == kGroupLoading;
}

double AudioGroup_LoadProgress(int32_t g) {
  if (g == 0) return 100.0;
  AudioGroup* group = GroupAt(g);
  if (!group) return 0.0;
  int32_t state = group->state.load();
  if (state == kGroupLoaded) return 100.0;
  // The percentage is meaningful only while loading; a group that is unloaded or unloading reports
  // 0.
  if (state == kGroupLoading && group->loader) return group->progress.load();
  return 0.0;
}

std::string AudioGroup_GetName(int32_t g) {
  AudioGroup* group = GroupAt(g);
  return group ? group->name : std::string("<undefined>");
}

static int AudioGroup_LoaderThread(CThread* thread) {
  auto* group = static_cast<AudioGroup*>(thread->Argument());
  AudioEngine& e = E();
  // What preparing the sounds logs waits for the main thread.
  const AudioHoldLines hold(&group->loaderLines);
  // The asset table is not resized while a group loads; the records of this
  // group are touched by this thread only until the main thread sees it end.
  e.assets.ForEach([&](int32_t, AudioSound& s) {
    if (s.group != group->id) return;
    Audio_PrepareSound(s, group->id);
    ++group->prepared;
    // Sounds that Audio_PrepareSound skipped are counted too, so the value still reaches 100.
    // Three sounds give 33, 66 and 100.
    if (group->soundCount > 0) group->progress.store(group->prepared * 100 / group->soundCount);
  });
  // Stored last, after all sound records are written. AudioGroup_Update reads it before joining
  // the thread and marking the group loaded.
  group->loaderFinished.store(true);
  return 0;
}

// True means that loading has started, not that it is done. The file is read on the calling thread
// and only preparation goes to the loader. Group 0, a group without sounds and a group not in the
// Unloaded state are refused.
bool AudioGroup_LoadGroup(int32_t g) {
  AudioGroup* group = GroupAt(g);
  if (g == 0 || !group || group->soundCount == 0) return false;
  if (group->state.load() != kGroupUnloaded) return false;
  char fileName[128];
  std::snprintf(fileName, sizeof fileName, "audiogroup%d.dat", g);
  std::vector<uint8_t> data;
  if (!LoadSave_ReadBundleFile(fileName, data)) {
    g_Console.debug->Output("Failed to load %s\n", fileName);
    return false;
  }
  const uint32_t bodyLength = ByteReader(data.data(), data.size()).At(12).U32();
  // The chunk tag sits at byte 8, its length at 12 and its body at 16. The size test comes first
  // so that memcmp stays inside the data and the subtraction cannot wrap. A 116-byte file can hold
  // a body of at most 100 bytes.
  if (data.size() < 16 || std::memcmp(data.data() + 8, "AUDO", 4) != 0 || bodyLength == 0 ||
      bodyLength > data.size() - 16) {
    g_Console.debug->Output("Format error loading %s\n", fileName);
    return false;
  }
  // The group takes ownership before Audio_WAVs runs, because the sounds will point into this
  // vector until the group is unloaded.
  group->fileData = std::move(data);
  SetAudioGroupState(*group, kGroupLoading);
  // Progress and the finished flag are reset before Start, since the thread writes them as soon as
  // it runs.
  group->prepared = 0;
  group->progress.store(0);
  group->loaderFinished.store(false);
  Audio_WAVs(group->fileData.data() + 16, bodyLength, group->fileData.data(), group->fileData.size(), g);
  if (!group->loader) group->loader = std::make_unique<CThread>();
  if (!group->loader->Start(AudioGroup_LoaderThread, group)) {
    // Nothing was prepared: the group goes back to Unloaded and the caller
    // hears that loading did not start.
    g_Console.debug->Output("Error %u starting the loader of audio group %d\n", group->loader->LastError(), g);
    for (AudioSound* s : group->sounds) {
      s->data = nullptr;
      s->dataLength = 0;
    }
    group->fileData.clear();
    SetAudioGroupState(*group, kGroupUnloaded);
    return false;
  }
  group->loaderStarted = true;
  return true;
}

void Audio_StopGroup(int32_t g) {
  if (!Audio_Active()) return;
  for (auto& v : E().voices) {
    if (!v->active) continue;
    AudioSound* s = Audio_GetSound(v->soundId);
    if (s && s->group == g) Audio_StopVoice(v.get(), false);
  }
}

bool AudioGroup_Unload(int32_t g) {
  AudioGroup* group = GroupAt(g);
  // A group still loading is refused, so its file data is not released under the loader thread.
  if (g <= 0 || !group || group->state.load() != kGroupLoaded) return false;
  SetAudioGroupState(*group, kGroupUnloading);
  // Freeing is left to AudioGroup_Update, which waits until no voice of the group is active.
  Audio_StopGroup(g);
  return true;
}

void Audio_GroupSetGain(int32_t g, float gain, int32_t milliseconds) {
  E().assets.ForEach([&](int32_t id, AudioSound& s) {
    if (s.group == g) Audio_SoundGain(id, gain, milliseconds);
  });
}

void AudioGroup_Update() {
  AudioEngine& e = E();
  for (size_t i = 1; i < e.groups.size(); ++i) {
    AudioGroup* group = e.groups[i].get();
    if (!group) continue;
    const int32_t state = group->state.load();
    if (state == kGroupUnloading) {
      bool busy = false;
      for (auto& v : e.voices) {
        if (!v->active || v->soundId >= kBufferSoundBase) continue;
        AudioSound* s = Audio_GetSound(v->soundId);
        if (s && s->group == group->id) busy = true;
      }
      // Tried again on the next update; buffers and file data must outlast the last active voice.
      if (busy) continue;
      for (AudioSound* s : group->sounds) {
        if (AudioBufferValid(s->alBuffer)) alDeleteBuffers(1, &s->alBuffer);
        s->alBuffer = kAudioNoBuffer;
        // The entries pointed into the file data freed below.
        s->data = nullptr;
        s->dataLength = 0;
        s->compressedData = nullptr;
        s->compressedLength = 0;
      }
      group->fileData.clear();
      // clear() alone keeps the capacity, so this asks for the memory to be given back.
      group->fileData.shrink_to_fit();
      SetAudioGroupState(*group, kGroupUnloaded);
    } else if (state == kGroupLoading) {
      if (group->loader && group->loaderStarted && group->loaderFinished.load()) {
        // The thread has already set its finished flag, so the wait is short. Joining before the
        // held lines are written means nothing can still be adding to them.
        group->loader->WaitForExit();
        group->loaderStarted = false;
        group->loaderLines.WriteToDebugConsole();
        SetAudioGroupState(*group, kGroupLoaded);
        Audio_PostEvent(kAsyncAudioGroupLoad,
                        {AudioMapText("type", "audiogroup_load"), AudioMapReal("group_id", group->id)});
      }
    }
  }
}

// ---- streams ----

int32_t Audio_CreateStream(const std::string& name) {
  AudioEngine& e = E();
  std::string path;
  // A file in the save area wins over a bundled file of the same name.
  if (LoadSave_SaveFileExists(name)) path = LoadSave_SavePath(name);
  else if (LoadSave_BundleFileExists(name)) path = LoadSave_BundlePath(name);
  if (path.empty() || path.size() >= 2048) {
    g_Console.debug->Output("audio_create_stream : could not file file '%s'\n", name.c_str());
    return -1;
  }
  auto* s = new AudioSound;
  const int32_t id = e.streams.Insert(s);
  if (id < 0) return -1;
  s->alBuffer = 0;
  s->channels = 1;
  s->length = 0.0f;
  s->streamed = s->compressed = true;
  // Only the path is recorded; the file is not opened here. The stream is not added to the names
  // table that Audio_Find searches.
  s->fileName = path;
  s->resolvedPath = path;
  s->name = name;
  g_Console.debug->Output("create stream %d\n", id);
  return id;
}

int32_t Audio_DestroyStream(int32_t id) {
  AudioEngine& e = E();
  if (id < kStreamBase || id >= kVoiceIdBase) {
    g_Console.debug->Output("audio_destroy_stream : Invalid stream id: %d\n", id);
    return -1;
  }
  AudioSound* s = e.streams.Find(id);
  if (!s) return -1;
  // Voices refer to the stream by id, so they are stopped before its buffer and record go away.
  for (auto& v : e.voices)
    if (v->active && v->soundId == id) Audio_StopVoice(v.get(), true);
  if (AudioBufferValid(s->alBuffer)) alDeleteBuffers(1, &s->alBuffer);
  e.streams.Destroy(id);
  return 1;
}

// ---- names and queries ----

int32_t Audio_Find(const std::string& name) {
  AudioEngine& e = E();
  int32_t found = -1;
  for (size_t i = 0; i < e.names.size(); ++i)
    if (e.hasName[i] && e.names[i] == name) found = static_cast<int32_t>(i);
  return found;
}

std::string Audio_GetName(int32_t id) {
  AudioEngine& e = E();
  if (!e.newAudio) return "<undefined>";
  if (id >= kVoiceIdBase) {
    AudioVoice* v = Audio_FindVoice(id);
    if (!v) return "<undefined>";
    // A voice id is replaced by the id of the sound it plays, then looked up like any other.
    id = v->soundId;
  }
  if (id >= 0 && static_cast<size_t>(id) < e.names.size() && e.hasName[id]) return e.names[id];
  return "<undefined>";
}

int32_t Audio_GetNameCount() { return static_cast<int32_t>(E().names.size()); }

std::string Audio_GetNameAt(int32_t index) {
  auto& names = E().names;
  return index >= 0 && static_cast<size_t>(index) < names.size() ? names[index] : std::string();
}

bool Audio_Exists(int32_t id) {
  AudioEngine& e = E();
  if (g_AudioProcess.disabled) return false;
  // For a voice id the question is whether it is playing, not whether the id was ever issued.
  if (id >= kVoiceIdBase) return Audio_IsVoicePlaying(Audio_FindVoice(id));
  return e.assets.Find(id) != nullptr;
}

int32_t Audio_GetType(int32_t id) {
  if (Audio_Disabled()) return -1;
  AudioSound* s = Audio_GetSound(id);
  if (!s) return -1;
  return s->streamed ? 1 : 0;
}
