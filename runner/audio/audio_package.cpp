#include "runner/audio/audio_package.h"

#include "runner/audio/audio_lifetime.h"
#include "runner/audio/voice_engine.h"
#include "runner/audio/legacy_sound.h"
#include "runner/core/console.h"
#include "runner/package/package.h"

namespace {

// AUDO entry `index`, or null when there is none.
const package::AudioData* EntryData(const package::Game& game, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= game.audio.size() || !game.audio[static_cast<size_t>(index)])
    return nullptr;
  return &*game.audio[static_cast<size_t>(index)];
}

// The bytes of AUDO entry `index`, or an empty span.
std::span<const uint8_t> Entry(const package::Game& game, int32_t index) {
  const package::AudioData* entry = EntryData(game, index);
  return entry ? entry->bytes : std::span<const uint8_t>();
}

void LoadEngine(const package::Game& game) {
  AudioEngine& e = Audio_Engine();
  // Each chunk's reader names itself as the package walker reaches it; a
  // package without the chunk logs nothing for it.
  if (game.hasSoundChunk) g_Console.debug->Output("Audio_Load()\n");
  e.assets.Reset();
  e.assets.Extend(static_cast<int32_t>(game.sounds.size()));
  e.names.assign(game.sounds.size(), std::string());
  e.hasName.assign(game.sounds.size(), false);
  e.groups.clear();
  // The group chunk is read whenever the package has one; with no group in
  // it there is no group table.
  if (game.hasAudioGroupChunk) g_Console.debug->Output("AudioGroup_Load()\n");
  if (!game.audioGroups.empty()) {
    for (size_t i = 0; i < game.audioGroups.size(); ++i) {
      // An empty slot of the group chunk stays empty: no group has that id.
      if (!game.audioGroups[i]) {
        e.groups.push_back(nullptr);
        continue;
      }
      auto g = std::make_unique<AudioGroup>();
      g->id = static_cast<int32_t>(i);
      g->name = game.audioGroups[i]->name;
      e.groups.push_back(std::move(g));
    }
  }
  if (game.hasAudioChunk) g_Console.debug->Output("Audio_WAVs()\n");
  for (size_t i = 0; i < game.sounds.size(); ++i) {
    if (!game.sounds[i]) continue;
    const package::Sound& src = *game.sounds[i];
    auto s = std::make_unique<AudioSound>();
    s->name = src.name;
    s->fileName = src.fileName;
    s->gain = src.volume;
    s->pitch = 1.0f;
    s->dataIndex = src.dataIndex;
    s->group = e.groups.empty() ? 0 : static_cast<int32_t>(src.group);
    s->alBuffer = 0;
    s->length = -1.0f;
    Audio_SetKindFlags(*s, static_cast<int32_t>(src.kind));
    if (s->group == 0) {
      std::span<const uint8_t> bytes = Entry(game, src.dataIndex);
      s->data = bytes.empty() ? nullptr : bytes.data();
      s->dataLength = static_cast<uint32_t>(bytes.size());
    }
    e.names[i] = src.name;
    e.hasName[i] = true;
    e.assets.Put(static_cast<int32_t>(i), s.release());
  }
}

void LoadLegacy(const package::Game& game) {
  Sound_Clear();
  if (game.hasSoundChunk) g_Console.debug->Output("Sound_Init()\n");
  for (const auto& slot : game.sounds) {
    if (!slot) {
      Sound_AddRecord(std::string(), nullptr);
      continue;
    }
    auto s = std::make_unique<CSound>();
    s->kind = static_cast<int32_t>(slot->kind);
    s->extension = slot->extension;
    s->fileName = slot->fileName;
    s->effects = static_cast<int32_t>(slot->effects);
    s->volume = slot->volume;
    s->pan = slot->pitch;           // the legacy record keeps its pan in this word
    s->preload = slot->group != 0;  // and its preload flag in this one
    s->dataIndex = slot->dataIndex;
    // An entry of no bytes is still the sound's data (its load fails, and
    // says so); only a sound without an entry has none.
    if (const package::AudioData* entry = EntryData(game, slot->dataIndex)) {
      static const uint8_t kNoBytes = 0;
      s->waveData = entry->bytes.empty() ? &kNoBytes : entry->bytes.data();
      s->waveLength = static_cast<uint32_t>(entry->bytes.size());
    }
    Sound_AddRecord(slot->name, std::move(s));
  }
  if (game.hasAudioChunk) g_Console.debug->Output("Wave_Init()\n");
}

}  // namespace

void Audio_LoadFromPackage(const package::Game& game) {
  if (game.options.fromPackage) g_AudioProcess.newAudioSwitch = game.options.Switch(package::kOptNewAudio);
  // The whole package has been read by now, so the switch sends the sound,
  // group and sound-data chunks to one system alike wherever the options
  // chunk lies among them: read chunk by chunk, a sound chunk ahead of the
  // options would go to the other system than its data, and its sounds
  // would be lost.
  const bool newAudio = g_AudioProcess.newAudioSwitch;
  Audio_SetNewAudio(newAudio);
  if (newAudio) LoadEngine(game);
  else LoadLegacy(game);
}
