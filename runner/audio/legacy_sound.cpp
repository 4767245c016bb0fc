/*
 * Plays legacy sounds along two paths: decoded sounds on OpenAL sources, and music files through
 * MCI command strings. A CSound holds the description and bytes of a sound, and its soundId is the
 * index of a play-list entry that holds the loaded form. Loading fills an entry, playing picks the
 * path by file name, and the per-frame tick carries out volume changes. At start-up Sound_Init
 * builds the list, Wave_Init attaches the data, and Sound_Prepare then loads what is marked for
 * preloading. The device, the entries and the current music name are shared process state, while
 * the sounds and their names belong to the game state.
 */
#include "runner/audio/legacy_sound.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <cstdio>
#include <cstring>

#include "runner/audio/audio_lifetime.h"
#include "runner/audio/voice_engine.h"
#include "runner/audio/audio_device.h"
#include "runner/audio/mci.h"
#include "runner/audio/wav_decode.h"
#include "runner/core/byte_reader.h"
#include "runner/core/console.h"
#include "runner/core/id_pool.h"
#include "runner/files/paths.h"

namespace {

void NameSound(int32_t index, const std::string& name) {
  // The names run parallel to the sound list, so the sound must already be in the list when this
  // is called; otherwise the index could lie past the resized end.
  g_AudioGame.soundNames.resize(static_cast<size_t>(g_AudioGame.sounds.Count()));
  g_AudioGame.soundNames[static_cast<size_t>(index)] = name;
}

void PutSound(int32_t index, const std::string& name, CSound* sound) {
  g_AudioGame.sounds.Put(index, sound);
  NameSound(index, name);
}

void CheckDevice() {
  // Reading an error also clears it, in AL and in ALUT alike, so what is logged here is not seen
  // by a later check.
  ALenum e = alGetError();
  if (e != AL_NO_ERROR) g_Console.debug->Output("AL Error : %08x(%d)\n", e, e);
  std::lock_guard<std::mutex> lock(AudioDevice_AlutLock());
  ALenum a = alutGetError();
  if (a != ALUT_ERROR_NO_ERROR) g_Console.debug->Output("ALUT Error : %s\n", alutGetErrorString(a));
}

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// ---- music through the command interpreter ----

void MciCommand(const char* command, const char* failure, const std::string& arg) {
  // The failure text is a format with two %s: first the file name, then the interpreter's error
  // text.
  int r = Mci_SendString(command, nullptr, 0);
  if (r != 0) {
    char text[1024];
    Mci_GetErrorString(r, text, sizeof text);
    g_Console.debug->Output(failure, arg.c_str(), text);
  }
}

std::string MusicMode() {
  char command[64], reply[1024];
  std::snprintf(command, sizeof command, "status MediaFile%d mode", g_AudioProcess.device->aliasCounter);
  int r = Mci_SendString(command, reply, sizeof reply);
  if (r != 0) {
    char text[1024];
    Mci_GetErrorString(r, text, sizeof text);
    g_Console.debug->Output("error getting mp3 status - %s\n", text);
    // An empty mode equals neither "playing" nor "paused", so callers treat a failed query as no
    // music running.
    return {};
  }
  return reply;
}

void SetMusicVolume() {
  // Counter 0 means that no music file is open, so there is no alias to address. The stored volume
  // still applies to the next file, since PlayMusicFile ends with this call.
  if (!g_AudioProcess.device || g_AudioProcess.device->aliasCounter == 0) return;
  char command[64];
  // The command takes thousandths: a volume of 0.5 is sent as 500.
  const int v = static_cast<int>(g_AudioProcess.device->musicVolume * 1000.0f);
  std::snprintf(command, sizeof command, "setaudio MediaFile%d volume to %d", g_AudioProcess.device->aliasCounter, v);
  int r = Mci_SendString(command, nullptr, 0);
  if (r != 0) {
    char text[1024];
    Mci_GetErrorString(r, text, sizeof text);
    g_Console.debug->Output("error setting mp3 volume to %g(%d) - %s\n",
                            static_cast<double>(g_AudioProcess.device->musicVolume), v, text);
  }
}

void StopMusicFile() {
  if (!g_AudioProcess.device || g_AudioProcess.device->aliasCounter == 0) return;
  const std::string mode = MusicMode();
  // In other modes nothing is closed and the counter keeps its value, so the next file opens under
  // the next number rather than an alias already used.
  if (mode != "playing" && mode != "paused") return;
  const int n = g_AudioProcess.device->aliasCounter;
  char command[64];
  auto send = [&](const char* format, const char* failure) {
    std::snprintf(command, sizeof command, format, n);
    int r = Mci_SendString(command, nullptr, 0);
    if (r != 0) {
      char text[1024];
      Mci_GetErrorString(r, text, sizeof text);
      g_Console.debug->Output(failure, text);
    }
  };
  // The order matters: close ends the alias, so seek and stop have to come before it. A failing
  // step is logged and the remaining ones are still sent.
  send("seek MediaFile%d to start", "error stopping mp3 file seeking - %s\n");
  send("stop MediaFile%d", "error stopping mp3 - %s\n");
  send("close MediaFile%d", "error closing mp3 - %s\n");
  g_AudioProcess.device->aliasCounter = 0;
}

void StopMusic() {
  if (!g_AudioProcess.device) return;
  // The name is cleared even when StopMusicFile finds nothing to stop.
  g_AudioProcess.device->musicName.clear();
  StopMusicFile();
}

void PlayMusicFile(const std::string& file, bool loop) {
  std::string path = file;
  // A name starting with a slash or backslash is taken as a full path; others, an empty name
  // included, are put under the game folder.
  if (file.empty() || (file[0] != '\\' && file[0] != '/')) path = files::GetFolders().game + file;
  // Counting up before the open gives this file an alias of its own, MediaFile1 after a properly
  // closed file. The commands below address it by that number.
  ++g_AudioProcess.device->aliasCounter;
  const int n = g_AudioProcess.device->aliasCounter;
  char command[2200];
  std::snprintf(command, sizeof command, "open \"%s\" type mpegvideo alias MediaFile%d", path.c_str(), n);
  MciCommand(command, "error opening mp3 file %s - %s\n", file);
  std::snprintf(command, sizeof command, "set MediaFile%d time format milliseconds", n);
  MciCommand(command, "error opening set file time format for %s - %s\n", file);
  std::snprintf(command, sizeof command, "set MediaFile%d seek exactly on", n);
  MciCommand(command, "error opening set file seek exactly for %s - %s\n", file);
  std::snprintf(command, sizeof command, loop ? "play MediaFile%d repeat" : "play MediaFile%d", n);
  MciCommand(command, "error playing file for %s - %s\n", file);
  // The volume is set per alias, so the new file has to be given the current one after it is
  // opened.
  SetMusicVolume();
}

void PlayMP3(const std::string& file, bool loop) {
  if (g_AudioProcess.device->aliasCounter != 0) {
    const std::string mode = MusicMode();
    if (mode == "playing" || mode == "paused") StopMusicFile();
  }
  g_AudioProcess.device->musicName = file;
  PlayMusicFile(file, loop);
}

void PlayMIDI(const std::string& file, bool loop) {
  if (g_AudioProcess.device->aliasCounter != 0) {
    const std::string mode = MusicMode();
    if (mode == "playing" || mode == "paused") StopMusicFile();
  }
  std::string name = file;
  // MIDI music is played from an mp3 of the same name: "theme.mid" becomes "theme.mp3". The device
  // remembers the changed name, while g_AudioProcess.currentMusic keeps the one the caller used,
  // so stopping by the original name works.
  if (name.size() >= 3) name.replace(name.size() - 3, 3, "mp3");
  g_AudioProcess.device->musicName = name;
  PlayMusicFile(name, loop);
}

bool PlayingMP3() {
  return g_AudioProcess.device && g_AudioProcess.device->aliasCounter != 0 && MusicMode() == "playing";
}

// ---- hardware sounds ----

// Data of no bytes is handed to the decoder all the same: it is refused
// there, and the refusal is logged like that of any other unreadable image.
std::unique_ptr<SoundHardwareSound> HardwareLoad(const uint8_t* data, size_t length) {
  if (Audio_Disabled()) return nullptr;
  ALuint buffer;
  {
    std::lock_guard<std::mutex> lock(AudioDevice_AlutLock());
    // Discards an error left by earlier calls; otherwise the check after the block would blame
    // this load for it. The lock covers the ALUT error text as well as the decoding.
    alGetError();
    int a = ALUT_ERROR_NO_ERROR;
    buffer = Sound_CreateBufferFromImage(data, length, &a);
    if (a != ALUT_ERROR_NO_ERROR) {
      g_Console.debug->Output("ALUT error on load %08x(%d) : %s\n", a, a, alutGetErrorString(a));
      return nullptr;
    }
  }
  ALenum e = alGetError();
  if (e != AL_NO_ERROR) {
    g_Console.debug->Output("AL error on load %08x(%d)\n", e, e);
    return nullptr;
  }
  auto s = std::make_unique<SoundHardwareSound>();
  s->buffer = buffer;
  // Four sources share the one buffer, so a sound can overlap itself up to four times without its
  // data being copied.
  alGenSources(4, s->sources);
  CheckDevice();
  for (ALuint src : s->sources) {
    alSourcei(src, AL_BUFFER, static_cast<ALint>(buffer));
    CheckDevice();
  }
  return s;
}

void HardwareFree(SoundHardwareSound& s) {
  // A buffer cannot be deleted while a source still uses it, so the sources are stopped and
  // detached before anything is deleted.
  for (ALuint src : s.sources) {
    alSourceStop(src);
    alSourcei(src, AL_BUFFER, 0);
  }
  alDeleteSources(4, s.sources);
  alDeleteBuffers(1, &s.buffer);
}

int32_t TakeEntry(int32_t kind) {
  // Takes the first free slot and grows the list only when there is none: with 0 and 2 in use and
  // 1 free, the result is 1. Growing may move the entries, so pointers from Entry must not be kept
  // across this call.
  size_t i = 0;
  while (i < g_AudioProcess.entries.size() && g_AudioProcess.entries[i].inUse) ++i;
  if (i == g_AudioProcess.entries.size()) g_AudioProcess.entries.emplace_back();
  g_AudioProcess.entries[i].inUse = true;
  // Kind 3 is stored as 1, so later code has one value to test for music.
  g_AudioProcess.entries[i].kind = kind == 3 ? 1 : kind;
  g_AudioProcess.entries[i].sound.reset();
  return static_cast<int32_t>(i);
}

// Gives null for an index outside the list, including the -1 of a sound that is not loaded. A
// freed slot still gives a pointer, so callers that need data check its sound too.
LegacySoundEntry* Entry(int32_t i) {
  return i >= 0 && static_cast<size_t>(i) < g_AudioProcess.entries.size()
             ? &g_AudioProcess.entries[static_cast<size_t>(i)]
             : nullptr;
}

}  // namespace

// ---- device ----

void LegacySound_Init() {
  LegacySound_StartInit();
  LegacySound_FinishInit();
}

void LegacySound_StartInit() {
  g_AudioProcess.device = std::make_unique<SoundHardware>();
  g_AudioProcess.entries.clear();
  // Set before the disabled check so that FinishInit runs Audio_Init even when audio is disabled.
  g_AudioProcess.initPending = true;
  if (Audio_Disabled()) return;
  g_AudioProcess.device->initialised = true;
  g_AudioProcess.device->musicName.clear();
  AudioDevice_StartOpen();
}

void LegacySound_FinishInit() {
  if (!g_AudioProcess.initPending) return;
  // Cleared at once, so further calls do nothing until the next StartInit.
  g_AudioProcess.initPending = false;
  if (!Audio_Disabled()) {
    g_AudioProcess.deviceOpen = AudioDevice_FinishOpen();
    if (g_AudioProcess.deviceOpen) CheckDevice();
  }
  Audio_Init();
}

void LegacySound_Quit() {
  // The device may still be opening on its own thread; this waits for it, so that deviceOpen is
  // settled before it decides about closing.
  LegacySound_FinishInit();
  if (Audio_Disabled() || !g_AudioProcess.device || !g_AudioProcess.device->initialised) return;
  Audio_Quit();
  // The music files play on OpenAL sources of their own, and the loaded
  // sounds hold sources and buffers: all of them go before the device closes.
  StopMusic();
  Mci_CloseAll();
  for (auto& e : g_AudioProcess.entries)
    if (e.sound) HardwareFree(*e.sound);
  g_AudioProcess.entries.clear();
  if (g_AudioProcess.deviceOpen) AudioDevice_Close();
  g_AudioProcess.deviceOpen = false;
  // A second call then returns at the check above instead of tearing down twice.
  g_AudioProcess.device->initialised = false;
}

void LegacySound_Tick() {
  if (Audio_Disabled() || !g_AudioProcess.device || !g_AudioProcess.deviceOpen) return;
  Audio_CheckError("SoundHardware::Tick");
  for (auto& e : g_AudioProcess.entries) {
    // Entries without a running fade are skipped; fadeFrames counts down to 0 and ends the fade.
    if (!e.inUse || !e.sound || e.sound->fadeFrames <= 0) continue;
    SoundHardwareSound& s = *e.sound;
    // A fade from 1.0 to 0.0 over 50 frames has a step of -0.02, added once per tick. The limits
    // keep rounding or an out-of-range target from pushing the volume outside 0 to 1.
    s.volume += s.volumeStep;
    if (s.volume < 0.0f) s.volume = 0.0f;
    if (s.volume > 1.0f) s.volume = 1.0f;
    --s.fadeFrames;
    for (ALuint src : s.sources) {
      ALint state = AL_INITIAL;
      alGetSourcei(src, AL_SOURCE_STATE, &state);
      // Idle sources need no update, because LegacySound_Play sets the gain when it starts one.
      if (state == AL_PLAYING) alSourcef(src, AL_GAIN, s.volume * g_AudioProcess.device->masterVolume);
    }
  }
  if (g_AudioProcess.device->musicFadeFrames >= 1) {
    --g_AudioProcess.device->musicFadeFrames;
    g_AudioProcess.device->musicVolume += g_AudioProcess.device->musicStep;
    SetMusicVolume();
  }
}

// ---- play list ----

int32_t LegacySound_AddWave(const uint8_t* data, uint32_t length, int32_t kind) {
  const int32_t i = TakeEntry(kind);
  // Tests the stored kind, so 1 and 3 both get an entry without decoded data. Such an entry still
  // serves as a volume handle: LegacySound_SetVolume on it fades the music.
  if (g_AudioProcess.entries[static_cast<size_t>(i)].kind != 1)
    g_AudioProcess.entries[static_cast<size_t>(i)].sound = HardwareLoad(data, length);
  return i;
}

int32_t LegacySound_AddStream(const CStream& stream, int32_t kind) {
  const int32_t i = TakeEntry(kind);
  // Tests the kind as passed in, so a stream of kind 1 is decoded here, unlike a wave of that
  // kind.
  if (kind != 3)
    g_AudioProcess.entries[static_cast<size_t>(i)].sound = HardwareLoad(stream.GetData(),
                                                                        static_cast<size_t>(stream.GetSize()));
  return i;
}

int32_t LegacySound_EntryCount() { return static_cast<int32_t>(g_AudioProcess.entries.size()); }

void LegacySound_FreeEntry(int32_t entry) {
  LegacySoundEntry* e = Entry(entry);
  if (!e) return;
  if (e->sound) HardwareFree(*e->sound);
  // The slot stays in the list, so the indices held by other sounds remain valid.
  e->sound.reset();
  e->inUse = false;
}

void LegacySound_Play(const std::string& fileName, int32_t entry, bool loop) {
  if (Audio_Disabled() || !g_AudioProcess.device) return;
  // The file name decides the path and the entry is not used for music. The test is
  // case-sensitive.
  if (EndsWith(fileName, ".mp3")) {
    g_AudioProcess.currentMusic = fileName;
    PlayMP3(fileName, loop);
    return;
  }
  if (EndsWith(fileName, ".mid") || EndsWith(fileName, ".midi")) {
    g_AudioProcess.currentMusic = fileName;
    PlayMIDI(fileName, loop);
    return;
  }
  LegacySoundEntry* e = Entry(entry);
  if (!e || !e->sound) return;
  SoundHardwareSound& s = *e->sound;
  const ALuint src = s.sources[s.nextSource];
  // Sources are used in turn, 0, 1, 2, 3 and 0 again, so a fifth play restarts the source of the
  // first even if it is still sounding.
  s.nextSource = (s.nextSource + 1) % 4;
  alSourcef(src, AL_GAIN, s.volume * g_AudioProcess.device->masterVolume);
  alSourcei(src, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcePlay(src);
}

void LegacySound_Stop(const std::string& fileName, int32_t entry) {
  if (Audio_Disabled() || !g_AudioProcess.device) return;
  // The music is the sound named like the music file last played; with no
  // music played the name is empty, and a sound without a file name is then
  // a sound to stop, not the music (here and in LegacySound_IsPlaying).
  if (!g_AudioProcess.currentMusic.empty() && fileName == g_AudioProcess.currentMusic) {
    StopMusic();
    g_AudioProcess.currentMusic.clear();
    return;
  }
  LegacySoundEntry* e = Entry(entry);
  if (!e || !e->sound) return;
  // The four sources may hold overlapping plays of the same sound, so stopping it means stopping
  // them all.
  for (ALuint src : e->sound->sources) alSourceStop(src);
}

bool LegacySound_IsPlaying(const std::string& fileName, int32_t entry) {
  if (Audio_Disabled() || !g_AudioProcess.device) return false;
  if (!g_AudioProcess.currentMusic.empty() && fileName == g_AudioProcess.currentMusic) return PlayingMP3();
  LegacySoundEntry* e = Entry(entry);
  if (!e || !e->sound) return false;
  // One playing source is enough; a paused one does not count.
  for (ALuint src : e->sound->sources) {
    ALint state = AL_INITIAL;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return true;
  }
  return false;
}

void LegacySound_StopAll() {
  if (Audio_Disabled() || !g_AudioProcess.device) return;
  for (auto& e : g_AudioProcess.entries)
    if (e.sound)
      for (ALuint src : e.sound->sources) alSourceStop(src);
  // currentMusic keeps its name here. A later LegacySound_IsPlaying for it still takes the music
  // path and finds nothing playing once the file is closed.
  StopMusic();
}

void LegacySound_SetVolume(int32_t entry, double volume, int32_t milliseconds) {
  if (Audio_Disabled() || !g_AudioProcess.device) return;
  LegacySoundEntry* e = Entry(entry);
  if (!e) return;
  // Nothing changes at once: even with 0 ms this only sets a step and a frame count, and
  // LegacySound_Tick applies them. Both divisions below rely on the frame count not being 0.
  const int32_t frames = Audio_FadeFrames(milliseconds);
  const float v = static_cast<float>(volume);
  if (e->kind == 1) {
    // From 1.0 to 0.25 over 30 frames the step is -0.025. There is one music volume, so an entry
    // of kind 1 changes it whichever file is playing.
    g_AudioProcess.device->musicStep = (v - g_AudioProcess.device->musicVolume) / static_cast<float>(frames);
    g_AudioProcess.device->musicFadeFrames = frames;
  } else if (e->sound) {
    e->sound->volumeStep = (v - e->sound->volume) / static_cast<float>(frames);
    e->sound->fadeFrames = frames;
  }
}

void LegacySound_SetGlobalVolume(double volume) {
  // Sources already playing keep their gain until a fade updates them; otherwise the new value
  // counts from the next play.
  if (g_AudioProcess.device) g_AudioProcess.device->masterVolume = static_cast<float>(volume);
}

LegacyDeviceState LegacySound_DeviceState() {
  // Without a device the answer is full volumes, no music name and zero counters.
  if (!g_AudioProcess.device) return {1.0f, "", 1.0f, 0, 0};
  return {g_AudioProcess.device->masterVolume, g_AudioProcess.device->musicName, g_AudioProcess.device->musicVolume,
          g_AudioProcess.device->musicFadeFrames, g_AudioProcess.device->aliasCounter};
}

std::vector<uint32_t> LegacySound_Sources(int32_t entry) {
  LegacySoundEntry* e = Entry(entry);
  if (!e || !e->sound) return {};
  return {e->sound->sources[0], e->sound->sources[1], e->sound->sources[2], e->sound->sources[3]};
}

float LegacySound_Volume(int32_t entry) {
  LegacySoundEntry* e = Entry(entry);
  // -1 marks an entry without a loaded sound; fades keep real volumes from 0 to 1.
  return e && e->sound ? e->sound->volume : -1.0f;
}

// ---- sound list ----

void CSound::Reset() { *this = CSound{}; }

bool CSound::LoadFromFile(const std::string& name, int32_t k, bool pre) {
  // Comes before the file check, so a failed load leaves the defaults: with kind -1 and no
  // extension, Load does nothing and soundId stays -1.
  Reset();
  // The file is the save area's when it is there, else the game folder's.
  if (!LoadSave_SaveFileExists(name) && !LoadSave_BundleFileExists(name)) return false;
  // For "music/theme.mp3" the file name becomes "theme.mp3" and the extension ".mp3"; a name
  // without a dot gets an empty extension.
  const size_t slash = name.find_last_of("/\\");
  fileName = slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t dot = fileName.find_last_of('.');
  extension = dot == std::string::npos ? std::string() : fileName.substr(dot);
  stream = std::make_unique<CStream>();
  stream->LoadFromFile(name.c_str(), 0);
  kind = k;
  preload = pre;
  if (preload) Load();
  return true;
}

void CSound::Load() {
  // Music just reserves an entry, since its file is opened when it is played. An mp3 of kind 0
  // does not count as music here and goes to the decoder.
  if (kind == 3 || (kind != 0 && extension.rfind(".mp3", 0) == 0)) {
    soundId = TakeEntry(kind);
  } else if (kind >= 0) {
    // Bytes from the package are preferred to a run-time stream. With neither, soundId stays -1
    // and no volume is set.
    if (waveData) soundId = LegacySound_AddWave(waveData, waveLength, kind);
    else if (stream) soundId = LegacySound_AddStream(*stream, kind);
  }
  // The new entry starts with its own volume, so the sound's stored one has to be passed on.
  if (soundId >= 0) LegacySound_SetVolume(soundId, volume, 0);
}

void CSound::Prepare() {
  if (preload) Load();
}

int32_t CSound::GetSoundId() {
  // Loads on first use, which covers sounds not marked for preloading. The result can still be -1
  // when there is nothing to load.
  if (soundId < 0) Load();
  return soundId;
}

void CSound::Discard() {
  if (soundId < 0) return;
  LegacySound_FreeEntry(soundId);
  soundId = -1;
}

void CSound::Restore() {
  if (soundId < 0) Load();
}

void Sound_Clear() {
  // List and names are emptied together because they share their indices.
  g_AudioGame.sounds.Reset();
  g_AudioGame.soundNames.clear();
}

bool Sound_Init(const uint8_t* body, uint32_t length, const uint8_t* base, size_t baseLength) {
  g_Console.debug->Output("Sound_Init()\n");
  ByteReader table(body, length);
  const uint32_t count = table.U32();
  // The count is checked against the bytes present before it sizes the lists, so a damaged count
  // is refused instead of causing a huge allocation. The existing list is left alone in that case.
  if (table.Failed() || !table.Fits(count, 4)) {
    g_Console.debug->Output("Sound_Init: malformed sound chunk\n");
    return false;
  }
  Sound_Clear();
  g_AudioGame.sounds.Extend(static_cast<int32_t>(count));
  g_AudioGame.soundNames.resize(count);
  const ByteReader package(base, baseLength);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = table.U32();
    // Offset 0 leaves a gap: the index is kept, so later sounds keep their numbers, and
    // Sound_Exists gives false for it.
    if (offset == 0) continue;
    // name, kind, extension, file, effects, volume, pan, preload, data index
    ByteReader record = package.At(offset);
    // The reads must follow the record's field order, since each one moves the reader on by 4
    // bytes.
    const uint32_t name = record.U32(), kind = record.U32(), ext = record.U32(), file = record.U32();
    const uint32_t effects = record.U32();
    const float volume = record.F32(), pan = record.F32();
    const uint32_t preload = record.U32(), dataIndex = record.U32();
    auto s = std::make_unique<CSound>();
    if (record.Failed() || !package.TextAt(name, &g_AudioGame.soundNames[i]) || !package.TextAt(ext, &s->extension) ||
        !package.TextAt(file, &s->fileName)) {
      g_Console.debug->Output("Sound_Init: sound record %u lies outside the package\n", i);
      // Drops the sounds read so far too, so a failure leaves an empty list rather than half of
      // one.
      Sound_Clear();
      return false;
    }
    s->kind = static_cast<int32_t>(kind);
    s->effects = static_cast<int32_t>(effects);
    s->volume = volume;
    s->pan = pan;
    s->preload = preload != 0;
    s->dataIndex = static_cast<int32_t>(dataIndex);
    g_AudioGame.sounds.Put(static_cast<int32_t>(i), s.release());
  }
  return true;
}

void Wave_Init(const uint8_t* body, uint32_t length, const uint8_t* base, size_t baseLength) {
  g_Console.debug->Output("Wave_Init()\n");
  const ByteReader table(body, length);
  ByteReader counted = table;
  uint32_t count = counted.U32();
  // A count larger than the table is cut to what is there: with 40 bytes left after the count, 10
  // entries are used.
  if (!counted.Fits(count, 4)) count = static_cast<uint32_t>(counted.Left() / 4);
  const ByteReader package(base, baseLength);
  // Goes through the sounds rather than the data, so Sound_Init has to run first. Several sounds
  // may share one data index.
  for (int32_t i = 0; i < g_AudioGame.sounds.Count(); ++i) {
    CSound* s = g_AudioGame.sounds.Get(i);
    if (!s) continue;
    s->waveData = nullptr;
    s->waveLength = 0;
    if (s->dataIndex < 0 || static_cast<uint32_t>(s->dataIndex) >= count) continue;
    // Skips the 4-byte count: data index 3 is read at 4 + 4 * 3 = 16.
    const uint32_t offset = table.At(4 + 4 * static_cast<uint64_t>(s->dataIndex)).U32();
    if (offset == 0) continue;
    ByteReader entry = package.At(offset);
    const uint32_t size = entry.U32();
    const std::span<const uint8_t> wave = entry.Take(size);
    if (entry.Failed()) continue;
    // The bytes are not copied, so the package memory must stay in place for as long as the sound
    // may be loaded or restored.
    s->waveData = wave.data();
    s->waveLength = size;
  }
}

void Sound_AddRecord(const std::string& name, std::unique_ptr<CSound> sound) {
  // The current count is the first index past the end, so the sound is appended. The list takes
  // over the pointer.
  PutSound(g_AudioGame.sounds.Count(), name, sound.release());
}

void Sound_Prepare() {
  for (int32_t i = 0; i < g_AudioGame.sounds.Count(); ++i)
    if (CSound* s = g_AudioGame.sounds.Get(i)) s->Prepare();
}

// A sound whose file cannot be read keeps its id (the result is -1 all the same).
int32_t Sound_Add(const std::string& file, int32_t kind, bool preload) {
  auto* sound = new CSound();
  const int32_t index = g_AudioGame.sounds.Insert(sound);
  // Named before loading, so the entry has its name even when the file cannot be read.
  NameSound(index, file);
  if (!sound->LoadFromFile(file, kind, preload)) return -1;
  return index;
}

// The replacement takes the old sound's place under the old sound's name.
int32_t Sound_Replace(int32_t index, const std::string& file, int32_t kind, bool preload) {
  if (!g_AudioGame.sounds.InRange(index)) return 0;
  auto* sound = new CSound();
  g_AudioGame.sounds.Put(index, sound);
  return sound->LoadFromFile(file, kind, preload) ? 1 : 0;
}

bool Sound_Delete(int32_t index) {
  // Destroy reports whether there was a sound, so the name is touched only for an index that had
  // one.
  if (!g_AudioGame.sounds.Destroy(index)) return false;
  g_AudioGame.soundNames[static_cast<size_t>(index)].clear();
  return true;
}

bool Sound_Exists(int32_t index) { return g_AudioGame.sounds.Get(index) != nullptr; }

std::string Sound_GetName(int32_t index) {
  return Sound_Exists(index) ? g_AudioGame.soundNames[static_cast<size_t>(index)] : std::string("<undefined>");
}

int32_t Sound_Find(const std::string& name) {
  for (int32_t i = 0; i < g_AudioGame.sounds.Count(); ++i)
    if (g_AudioGame.sounds.Get(i) && g_AudioGame.soundNames[static_cast<size_t>(i)] == name) return i;
  // With duplicate names the lowest index wins. The existence test keeps the blank name of a
  // deleted sound from matching a search for an empty one.
  return -1;
}

CSound* Sound_Data(int32_t index) { return g_AudioGame.sounds.Get(index); }

int32_t Sound_Number() { return g_AudioGame.sounds.Count(); }

void Sound_FreeAll() { Sound_Clear(); }

void Sound_Play(int32_t index, bool loop) {
  CSound* s = Sound_Data(index);
  if (!s) return;
  const int32_t id = s->GetSoundId();
  LegacySound_Play(s->fileName, id, loop);
  // Sets a course back to the stored volume, which undoes an earlier Sound_Fade, since that does
  // not change s->volume.
  LegacySound_SetVolume(id, s->volume, 0);
}

void Sound_Stop(int32_t index) {
  // GetSoundId may load the sound just to stop it; Sound_IsPlaying below reads soundId directly
  // and so has no such effect.
  if (CSound* s = Sound_Data(index)) LegacySound_Stop(s->fileName, s->GetSoundId());
}

bool Sound_IsPlaying(int32_t index) {
  CSound* s = Sound_Data(index);
  return s && LegacySound_IsPlaying(s->fileName, s->soundId);
}

void Sound_SetVolume(int32_t index, double volume) {
  CSound* s = Sound_Data(index);
  if (!s) return;
  // Stored as well as applied, so the value survives Discard and is used again by the next load or
  // play.
  s->volume = volume;
  LegacySound_SetVolume(s->GetSoundId(), volume, 0);
}

void Sound_Fade(int32_t index, double volume, int32_t milliseconds) {
  CSound* s = Sound_Data(index);
  // The target goes to the play-list entry alone, so the sound's stored volume stays as it was.
  if (s) LegacySound_SetVolume(s->GetSoundId(), volume, milliseconds);
}
