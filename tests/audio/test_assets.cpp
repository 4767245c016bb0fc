// Sound records from package chunks, bad chunk and WAVE data, names, audio
// groups and their loader.
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "audio_fixture.h"
#include "runner/files/paths.h"

using namespace audiotest;

namespace {

class AssetTest : public AudioTest {};

TEST_F(AssetTest, KindsSetTheFlags) {
  struct Case {
    int32_t kind;
    bool streamed, compressed, decompress;
  };
  const Case cases[] = {{-3, false, false, false}, {0, false, false, false},  {1, true, true, false},
                        {99, true, true, false},   {100, true, true, false},  {101, false, false, false},
                        {102, false, true, false}, {103, false, false, true}, {104, false, false, false},
                        {500, false, false, false}};
  std::vector<SoundDef> sounds;
  for (const Case& c : cases) sounds.push_back({"k" + std::to_string(c.kind), c.kind, "f", 1.0f, 0, {}});
  Start(sounds);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const AudioSound* s = Audio_GetSound(static_cast<int32_t>(i));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->streamed, cases[i].streamed) << cases[i].kind;
    EXPECT_EQ(s->compressed, cases[i].compressed) << cases[i].kind;
    EXPECT_EQ(s->decompressOnLoad, cases[i].decompress) << cases[i].kind;
    EXPECT_FLOAT_EQ(s->pitch, 1.0f);
    EXPECT_FLOAT_EQ(s->length, -1.0f);
  }
}

TEST_F(AssetTest, NamesAndQueries) {
  Start({{"snd_x", 101, "x.wav", 0.7f, 0, SineWav(8000, 0.5, 440, 0.5)},
         {"snd_y", 101, "y.wav", 1.0f, 0, SineWav(8000, 0.5, 440, 0.5)},
         {"snd_x", 101, "x2.wav", 1.0f, 0, SineWav(8000, 0.5, 440, 0.5)}});
  EXPECT_EQ(Audio_Find("snd_x"), 2);  // the last of equal names
  EXPECT_EQ(Audio_Find("snd_y"), 1);
  EXPECT_EQ(Audio_Find("SND_Y"), -1);
  EXPECT_EQ(Audio_GetNameCount(), 3);
  EXPECT_FLOAT_EQ(Audio_GetSound(0)->gain, 0.7f);
  EXPECT_EQ(Audio_GetSound(0)->fileName, "x.wav");
  EXPECT_TRUE(Audio_Exists(1));
  EXPECT_FALSE(Audio_Exists(3));
  const int32_t v = Audio_PlaySimpleSound(1, 1, 0);
  EXPECT_TRUE(Audio_Exists(v));
  EXPECT_EQ(Audio_GetName(v), "snd_y");
  EXPECT_NEAR(Audio_GetLength(1), 0.5, 1e-4);
}

TEST_F(AssetTest, MalformedWaveDataGivesNoBufferAndASilentPlay) {
  std::vector<uint8_t> good = SineWav(8000, 0.5, 440, 0.5);
  std::vector<uint8_t> shortHeader(good.begin(), good.begin() + 20);
  std::vector<uint8_t> bigData = good;
  SetU32(bigData, 40, 0x7FFFFFF0);  // data chunk longer than the file
  std::vector<uint8_t> badFormat = good;
  bigData.resize(200);
  SetU32(badFormat, 16, 0xFFFFFFFF);  // fmt chunk length
  std::vector<uint8_t> zeroChannels = good;
  zeroChannels[22] = 0;
  zeroChannels[23] = 0;
  Start({{"garbage", 101, "", 1, 0, std::vector<uint8_t>(100, 0xAB)},
         {"short", 101, "", 1, 0, shortHeader},
         {"big", 101, "", 1, 0, bigData},
         {"fmt", 101, "", 1, 0, badFormat},
         {"zero", 101, "", 1, 0, zeroChannels},
         {"none", 101, "", 1, 0, {}},
         {"good", 101, "", 1, 0, good}});
  for (int32_t i = 0; i < 6; ++i) {
    const AudioSound* s = Audio_GetSound(i);
    EXPECT_FALSE(AudioBufferValid(s->alBuffer)) << s->name;
    const int32_t v = Audio_PlaySimpleSound(i, 1, 0);
    EXPECT_GE(v, 400001) << s->name;  // a voice id, but nothing sounds
    EXPECT_FALSE(Audio_IsPlaying(v)) << s->name;
  }
  EXPECT_TRUE(AudioBufferValid(Audio_GetSound(6)->alBuffer));
  EXPECT_TRUE(Audio_IsPlaying(Audio_PlaySimpleSound(6, 1, 0)));
}

TEST_F(AssetTest, ChunkOffsetsOutsideThePackageAreRefused) {
  PackageImage p = BuildPackage({{"a", 101, "a.wav", 1, 0, SineWav(8000, 0.1, 440, 0.5)}});
  const uint8_t* base = p.bytes.data();
  const size_t size = p.bytes.size();
  // Count larger than the chunk.
  std::vector<uint8_t> body(base + p.sondAt, base + p.sondAt + p.sondLen);
  SetU32(body, 0, 1000);
  EXPECT_FALSE(Audio_Load(body.data(), static_cast<uint32_t>(body.size()), base, size));
  // A record offset beyond the package.
  SetU32(body, 0, 1);
  SetU32(body, 4, static_cast<uint32_t>(size - 8));
  EXPECT_FALSE(Audio_Load(body.data(), static_cast<uint32_t>(body.size()), base, size));
  EXPECT_EQ(Audio_GetNameCount(), 0);
  // A chunk too short for its count.
  EXPECT_FALSE(Audio_Load(body.data(), 2, base, size));
  // The real chunk loads.
  ASSERT_TRUE(Audio_Load(base + p.sondAt, static_cast<uint32_t>(p.sondLen), base, size));

  // AUDO: an index beyond the entry count and an entry running off the file.
  std::vector<uint8_t> audo(base + p.audoAt, base + p.audoAt + p.audoLen);
  SetU32(audo, 0, 0);  // no entries
  Audio_WAVs(audo.data(), static_cast<uint32_t>(audo.size()), base, size, 0);
  EXPECT_EQ(Audio_GetSound(0)->data, nullptr);
  EXPECT_TRUE(console.Has("Audio_WAVs: sound 0 names entry 0 of 0\n"));
  SetU32(audo, 0, 1);
  SetU32(audo, 4, static_cast<uint32_t>(size - 2));
  Audio_WAVs(audo.data(), static_cast<uint32_t>(audo.size()), base, size, 0);
  EXPECT_EQ(Audio_GetSound(0)->data, nullptr);
  Audio_WAVs(base + p.audoAt, static_cast<uint32_t>(p.audoLen), base, size, 0);
  EXPECT_NE(Audio_GetSound(0)->data, nullptr);
  EXPECT_EQ(Audio_GetSound(0)->dataLength, SineWav(8000, 0.1, 440, 0.5).size());
}

TEST_F(AssetTest, WithoutGroupsEverySoundIsGroupZero) {
  Start({{"a", 101, "a.wav", 1, 3, SineWav(8000, 0.1, 440, 0.5)}});
  EXPECT_EQ(Audio_GetSound(0)->group, 0);
  EXPECT_TRUE(AudioGroup_IsLoaded(0));
  EXPECT_FALSE(AudioGroup_IsLoaded(1));
  EXPECT_FALSE(AudioGroup_LoadGroup(0));
  EXPECT_DOUBLE_EQ(AudioGroup_LoadProgress(0), 100.0);
  EXPECT_DOUBLE_EQ(AudioGroup_LoadProgress(4), 0.0);
  EXPECT_EQ(AudioGroup_GetName(0), "<undefined>");
}

class GroupTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    folder = std::filesystem::temp_directory_path() / ("vm_audio_groups_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    files::Folders f;
    f.game = folder.string() + "/";
    f.save = folder.string() + "/save/";
    files::SetFolders(f);
    sounds = {{"snd_ui", 101, "ui.wav", 1, 0, SineWav(8000, 5, 440, 0.5)},
              {"snd_m1", 101, "m1.wav", 1, 1, {}},
              {"snd_m2", 101, "m2.wav", 1, 1, {}},
              {"snd_m3", 101, "m3.wav", 1, 1, {}}};
  }
  void TearDown() override {
    AudioTest::TearDown();
    std::filesystem::remove_all(folder);
  }
  // "audiogroup1.dat": an AUDO chunk whose entries sit at the sounds' indices.
  void WriteGroupFile(const std::vector<std::vector<uint8_t>>& entries) {
    std::vector<uint8_t> f;
    PutTag(f, "FORM");
    PutU32(f, 0);
    PutTag(f, "AUDO");
    PutU32(f, 0);
    const size_t body = f.size();
    PutU32(f, static_cast<uint32_t>(entries.size()));
    const size_t table = f.size();
    for (size_t i = 0; i < entries.size(); ++i) PutU32(f, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].empty()) continue;
      SetU32(f, table + 4 * i, static_cast<uint32_t>(f.size()));
      PutU32(f, static_cast<uint32_t>(entries[i].size()));
      f.insert(f.end(), entries[i].begin(), entries[i].end());
    }
    SetU32(f, 12, static_cast<uint32_t>(f.size() - body));
    SetU32(f, 4, static_cast<uint32_t>(f.size() - 8));
    std::ofstream(folder / "audiogroup1.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
  }
  // Waits until the group's loader thread has returned (its work is done
  // then, though the main thread sees it only at its next tick).
  static void WaitForLoader(int32_t g) {
    const AudioGroup& group = *Audio_Engine().groups[static_cast<size_t>(g)];
    WaitForThread([&] { return group.loader && !group.loader->Running(); });
  }
  std::filesystem::path folder;
  std::vector<SoundDef> sounds;
};

TEST_F(GroupTest, LoadRunsOnTheLoaderAndRaisesEvent72) {
  Start(sounds, AudioDeviceMode::Default, {"audiogroup_default", "music"});
  EXPECT_EQ(AudioGroup_GetName(1), "music");
  EXPECT_FALSE(AudioGroup_IsLoaded(1));
  EXPECT_EQ(Audio_PlaySimpleSound(1, 1, 0), -1);
  EXPECT_TRUE(console.Has("snd_m1: Audio Group 1 is not loaded\n"));
  EXPECT_EQ(Audio_PlaySoundAt(1, 0, 0, 0, 1, 2, 1, 0, 1), 0);

  EXPECT_FALSE(AudioGroup_LoadGroup(1));
  EXPECT_TRUE(console.Has("Failed to load audiogroup1.dat\n"));

  const auto wav = SineWav(8000, 5, 440, 0.5);
  WriteGroupFile({{}, wav, wav, wav});
  ASSERT_TRUE(AudioGroup_LoadGroup(1));
  EXPECT_TRUE(console.Has("Audio group 1 -> Loading...\n"));
  EXPECT_FALSE(AudioGroup_LoadGroup(1));  // not restarted
  WaitForLoader(1);
  EXPECT_DOUBLE_EQ(AudioGroup_LoadProgress(1), 100.0);
  EXPECT_FALSE(AudioGroup_IsLoaded(1));  // the main thread has not seen it yet
  EXPECT_TRUE(Events().empty());
  // Until then the group's records are the loader's: their length is not known.
  EXPECT_DOUBLE_EQ(Audio_GetLength(2), -1.0);
  Audio_Tick();
  EXPECT_TRUE(AudioGroup_IsLoaded(1));
  EXPECT_NEAR(Audio_GetLength(2), 5.0, 1e-3);
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].subtype, 72);
  EXPECT_EQ(MapText(Events()[0].map, "type"), "audiogroup_load");
  EXPECT_EQ(MapNumber(Events()[0].map, "group_id"), 1);
  EXPECT_FALSE(AudioGroup_LoadGroup(1));

  // Unloading fades the group's sounds and ends on the first idle tick.
  const int32_t v = Audio_PlaySimpleSound(2, 1, 0);
  const int32_t ui = Audio_PlaySimpleSound(0, 1, 0);
  ASSERT_TRUE(Audio_IsPlaying(v));
  ASSERT_TRUE(AudioGroup_Unload(1));
  EXPECT_FALSE(Audio_IsPlaying(v));
  EXPECT_TRUE(Audio_IsPlaying(ui));
  EXPECT_FALSE(AudioGroup_Unload(1));
  Audio_Tick();  // the voice is stopped this tick; the group is idle at the next
  Audio_Tick();
  EXPECT_TRUE(console.Has("Audio group 1 -> Unloaded\n"));
  EXPECT_FALSE(AudioBufferValid(Audio_GetSound(2)->alBuffer));
  EXPECT_EQ(Audio_GetSound(2)->data, nullptr);
  EXPECT_EQ(Audio_PlaySimpleSound(2, 1, 0), -1);
  EXPECT_FALSE(AudioGroup_Unload(0));
}

// The progress counts the sounds prepared so far in whole percent of the
// group's three: the loader stops at the first WAVE sound while the test
// holds the lock that creating its buffer takes, after the Ogg sounds kept
// as they are.
TEST_F(GroupTest, ProgressIsTheWholePercentOfTheSoundsPrepared) {
  struct Case {
    int32_t kinds[3];
    double before;
  } cases[] = {{{102, 101, 101}, 33.0}, {{102, 102, 101}, 66.0}};
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) sounds[static_cast<size_t>(i) + 1].kind = c.kinds[i];
    Start(sounds, AudioDeviceMode::Default, {"audiogroup_default", "music"});
    const auto wav = SineWav(8000, 0.1, 440, 0.5);
    WriteGroupFile({{}, wav, wav, wav});
    double seen = 0;
    {
      const std::lock_guard<std::mutex> hold(AudioDevice_AlutLock());
      ASSERT_TRUE(AudioGroup_LoadGroup(1));
      WaitForThread([&] { return (seen = AudioGroup_LoadProgress(1)) >= c.before; });
      usleep(20000);  // the loader waits for the lock: the progress stays
      EXPECT_EQ(AudioGroup_LoadProgress(1), c.before) << c.kinds[1];
    }
    EXPECT_EQ(seen, c.before) << c.kinds[1];
    WaitForLoader(1);
    EXPECT_EQ(AudioGroup_LoadProgress(1), 100.0);
    Audio_Tick();
    EXPECT_TRUE(AudioGroup_IsLoaded(1));
    Audio_Quit();
  }
}

// The loader prepares the group's sounds on its own thread, which writes to
// no console: what preparing them logs (a WAVE image that cannot be read, an
// Ogg image being decoded) is written by the tick that finds the loader done,
// before the group's change to Loaded.
TEST_F(GroupTest, TheLoaderLeavesItsLinesToTheTickThatSeesItDone) {
  sounds[1].kind = 103;
  Start(sounds, AudioDeviceMode::Default, {"audiogroup_default", "music"});
  // Records the text of each write and whether any came from another thread
  // than this one.
  struct ThreadCheck final : tagIConsole {
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
      if (std::this_thread::get_id() != main) offMain = true;
      char line[kConsoleLineMax];
      va_list args;
      va_start(args, format);
      std::vsnprintf(line, sizeof line, format, args);
      va_end(args);
      if (std::this_thread::get_id() == main) lines.emplace_back(line);
    }
    std::thread::id main = std::this_thread::get_id();
    std::atomic<bool> offMain{false};
    std::vector<std::string> lines;
  } check;
  g_Console.debug = &check;
  WriteGroupFile({{}, std::vector<uint8_t>(64, 0x5A), std::vector<uint8_t>(64, 0xAB), SineWav(8000, 0.1, 440, 0.5)});
  const bool started = AudioGroup_LoadGroup(1);
  if (started) WaitForLoader(1);
  const size_t beforeTick = check.lines.size();
  Audio_Tick();
  g_Console.debug = &console;
  ASSERT_TRUE(started);
  EXPECT_FALSE(check.offMain.load());
  ASSERT_TRUE(AudioGroup_IsLoaded(1));
  const auto at = [&](const std::string& head) {
    for (size_t i = 0; i < check.lines.size(); ++i)
      if (check.lines[i].starts_with(head)) return static_cast<ptrdiff_t>(i);
    return ptrdiff_t{-1};
  };
  const ptrdiff_t decoding = at("Decoding ogg snd_m1 ...\n"), wave = at("Could not load sound snd_m2: ");
  const ptrdiff_t loaded = at("Audio group 1 -> Loaded\n");
  EXPECT_GE(decoding, static_cast<ptrdiff_t>(beforeTick));
  EXPECT_LT(decoding, wave);
  EXPECT_LT(wave, loaded);
  EXPECT_FALSE(AudioBufferValid(Audio_GetSound(2)->alBuffer));
  EXPECT_TRUE(AudioBufferValid(Audio_GetSound(3)->alBuffer));
}

TEST_F(GroupTest, MalformedGroupFilesAreRefused) {
  Start(sounds, AudioDeviceMode::Default, {"audiogroup_default", "music"});
  std::vector<uint8_t> wrongTag(32, 0);
  std::memcpy(wrongTag.data() + 8, "AUDX", 4);
  wrongTag[12] = 4;
  std::vector<uint8_t> zeroLength(32, 0);
  std::memcpy(zeroLength.data() + 8, "AUDO", 4);
  std::vector<uint8_t> tooLong = zeroLength;
  SetU32(tooLong, 12, 1000);
  for (const auto& bytes : {std::vector<uint8_t>(10, 0), wrongTag, zeroLength, tooLong}) {
    std::ofstream(folder / "audiogroup1.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    console.text.clear();
    EXPECT_FALSE(AudioGroup_LoadGroup(1));
    EXPECT_TRUE(console.Has("Format error loading audiogroup1.dat\n"));
    EXPECT_EQ(Audio_Engine().groups[1]->state.load(), kGroupUnloaded);
  }
  // Entries whose offsets run outside the file leave the sounds without data.
  std::vector<uint8_t> f(40, 0);
  std::memcpy(f.data() + 8, "AUDO", 4);
  SetU32(f, 12, 24);
  SetU32(f, 16, 4);   // four entries
  SetU32(f, 24, 36);  // entry 1 at 36: length word claims more than is left
  SetU32(f, 36, 100000);
  SetU32(f, 28, 0xFFFFFFF0);  // entry 2 far outside
  std::ofstream(folder / "audiogroup1.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
  ASSERT_TRUE(AudioGroup_LoadGroup(1));
  WaitForThread([] {
    Audio_Tick();
    return AudioGroup_IsLoaded(1);
  });
  EXPECT_TRUE(AudioGroup_IsLoaded(1));
  for (int32_t id = 1; id <= 3; ++id) EXPECT_EQ(Audio_GetSound(id)->data, nullptr) << id;
}

}  // namespace

// A group record offset of 0 in the chunk is an empty slot: no group has
// that id, so its sounds are never listed or loaded and it has no name.
TEST_F(GroupTest, AnEmptyGroupSlotIsNoGroup) {
  Start(sounds, AudioDeviceMode::Default, {"audiogroup_default", "music"});
  std::vector<uint8_t> image(8, 0);
  const uint32_t name = static_cast<uint32_t>(image.size());
  for (char c : std::string("music")) image.push_back(static_cast<uint8_t>(c));
  image.push_back(0);
  const uint32_t record = static_cast<uint32_t>(image.size());
  PutU32(image, name);
  const size_t body = image.size();
  for (uint32_t v : {3u, record, 0u, record}) PutU32(image, v);
  ASSERT_TRUE(AudioGroup_Load(image.data() + body, 16, image.data(), image.size()));
  AudioGroup_AssignSounds();
  WriteGroupFile({{}, SineWav(8000, 0.1, 440, 0.5), {}, {}});

  EXPECT_EQ(AudioGroup_GetName(1), "<undefined>");
  EXPECT_EQ(AudioGroup_GetName(2), "music");
  EXPECT_FALSE(AudioGroup_IsLoaded(1));
  EXPECT_DOUBLE_EQ(AudioGroup_LoadProgress(1), 0.0);
  EXPECT_FALSE(AudioGroup_LoadGroup(1));
  EXPECT_FALSE(AudioGroup_Unload(1));
  Audio_Tick();
  EXPECT_FALSE(AudioGroup_IsLoaded(1));
}
