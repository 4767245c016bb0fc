// The legacy sound system: the sound list, four sources per sound, fades,
// and MP3 music through the command interpreter.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "audio_fixture.h"
#include "runner/audio/audio_builtins.h"
#include "runner/audio/audio_lifetime.h"
#include "runner/audio/audio_package.h"
#include "runner/audio/mci.h"
#include "runner/files/paths.h"
#include "runner/package/package.h"

using namespace audiotest;

namespace {

class LegacyTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    folder = std::filesystem::temp_directory_path() / ("vm_audio_legacy_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const char* root = std::getenv("VELMORANT_SOURCE_DIR");
    std::filesystem::copy_file(std::string(root ? root : ".") + "/tests/fixtures/audio/tone_44100.mp3",
                               folder / "theme.mp3", std::filesystem::copy_options::overwrite_existing);
    files::Folders f;
    f.game = folder.string() + "/";
    f.save = folder.string() + "/save/";
    files::SetFolders(f);
  }
  void TearDown() override {
    Mci_SetHandler(nullptr);
    Sound_FreeAll();
    AudioTest::TearDown();
    std::filesystem::remove_all(folder);
  }
  void StartLegacy(const std::vector<SoundDef>& sounds) {
    Audio_SetNewAudio(false);
    package = BuildPackage(sounds);
    const uint8_t* base = package.bytes.data();
    ASSERT_TRUE(Sound_Init(base + package.sondAt, static_cast<uint32_t>(package.sondLen), base, package.bytes.size()));
    Wave_Init(base + package.audoAt, static_cast<uint32_t>(package.audoLen), base, package.bytes.size());
    LegacySound_Init();
    ASSERT_TRUE(AudioDevice_IsOpen());
    Sound_Prepare();
  }
  static ALint State(ALuint s) {
    ALint st = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &st);
    return st;
  }
  std::filesystem::path folder;
};

TEST_F(LegacyTest, FourSourcesInTurnAndFindByName) {
  StartLegacy({{"snd_a", 0, "a.wav", 1, 0, SineWav(8000, 10, 440, 0.5)},
               {"snd_a", 0, "a2.wav", 1, 0, SineWav(8000, 10, 440, 0.5)}});
  EXPECT_EQ(Sound_Find("snd_a"), 0);  // the lower index
  EXPECT_FALSE(Sound_IsPlaying(0));
  for (int i = 0; i < 4; ++i) Sound_Play(0, false);
  const std::vector<uint32_t> sources = LegacySound_Sources(Sound_Data(0)->soundId);
  ASSERT_EQ(sources.size(), 4u);
  for (uint32_t s : sources) EXPECT_EQ(State(s), AL_PLAYING);
  float before = -1, after = -1;
  alGetSourcef(sources[0], AL_SEC_OFFSET, &before);
  usleep(50000);
  Sound_Play(0, false);  // the fifth restarts the first source
  alGetSourcef(sources[0], AL_SEC_OFFSET, &after);
  EXPECT_LT(after, 0.04f);
  EXPECT_TRUE(Sound_IsPlaying(0));
  Sound_Stop(0);
  for (uint32_t s : sources) EXPECT_EQ(State(s), AL_STOPPED);
  EXPECT_FALSE(Sound_IsPlaying(0));
}

// A sound without a file name is no music file, though no music is playing
// and the current music name is empty too: it plays, reports and stops as
// a sound.
TEST_F(LegacyTest, ASoundWithoutAFileNameIsNoMusic) {
  StartLegacy({{"snd_blank", 0, "", 1, 0, SineWav(8000, 10, 440, 0.5)}});
  Sound_Play(0, true);
  EXPECT_TRUE(Sound_IsPlaying(0));
  Sound_Stop(0);
  EXPECT_FALSE(Sound_IsPlaying(0));
  EXPECT_EQ(State(LegacySound_Sources(Sound_Data(0)->soundId)[0]), AL_STOPPED);
}

// A deleted sound's id names nothing until a sound replaces it; new sounds go
// after every id handed out.
TEST_F(LegacyTest, DeletedSoundIdsAreNotHandedOutAgain) {
  Sound_AddRecord("snd_a", std::make_unique<CSound>());
  Sound_AddRecord("", nullptr);  // an empty entry of the package
  Sound_AddRecord("snd_c", std::make_unique<CSound>());
  EXPECT_FALSE(Sound_Exists(1));
  EXPECT_TRUE(Sound_Delete(0));
  EXPECT_FALSE(Sound_Delete(0));
  EXPECT_EQ(Sound_GetName(0), "<undefined>");
  EXPECT_EQ(Sound_Find("snd_a"), -1);
  Sound_AddRecord("snd_a", std::make_unique<CSound>());
  EXPECT_EQ(Sound_Find("snd_a"), 3);
  EXPECT_EQ(Sound_Add("theme.mp3", 1, false), 4);
  // The file is missing, so the replacement answers 0, but it takes the id;
  // the name stays the one the index had (none for the deleted sound).
  EXPECT_EQ(Sound_Replace(0, "missing.wav", 0, true), 0);
  EXPECT_TRUE(Sound_Exists(0));
  EXPECT_EQ(Sound_GetName(0), "");
  EXPECT_EQ(Sound_Replace(3, "missing.wav", 0, true), 0);
  EXPECT_EQ(Sound_GetName(3), "snd_a");
  EXPECT_EQ(Sound_Find("snd_a"), 3);
  EXPECT_EQ(Sound_Find("missing.wav"), -1);
  EXPECT_EQ(Sound_Replace(5, "missing.wav", 0, true), 0);
  EXPECT_EQ(Sound_Number(), 5);
  // A sound added from a missing file answers -1 but keeps its slot and name.
  EXPECT_EQ(Sound_Add("absent.wav", 0, true), -1);
  EXPECT_EQ(Sound_Find("absent.wav"), 5);
  EXPECT_EQ(Sound_Number(), 6);
}

// A WAVE image cut after its fmt chunk (no data chunk) gets no sound and a
// logged error; the good one beside it plays.
TEST_F(LegacyTest, CutWaveImageIsRefused) {
  std::vector<uint8_t> cut = SineWav(8000, 0.1, 440, 0.5);
  cut.resize(36);
  StartLegacy({{"snd_cut", 0, "cut.wav", 1, 0, cut}, {"snd_ok", 0, "ok.wav", 1, 0, SineWav(8000, 0.1, 440, 0.5)}});
  Sound_Play(0, false);
  EXPECT_TRUE(console.Has("ALUT error on load 00000211(529)")) << console.text;
  EXPECT_TRUE(LegacySound_Sources(Sound_Data(0)->soundId).empty());
  EXPECT_FALSE(Sound_IsPlaying(0));
  Sound_Play(1, false);
  EXPECT_TRUE(Sound_IsPlaying(1));
}

// Sound data of no bytes, from the package or from an empty file, is still
// loaded: the load fails and is logged, and the sound keeps a play-list entry
// without OpenAL data, so its plays do nothing.
TEST_F(LegacyTest, EmptySoundDataFailsToLoadAndSaysSo) {
  StartLegacy({});
  static const uint8_t kEntryEnd[4] = {};
  package::Game game;
  game.options.fromPackage = false;
  package::Sound empty;
  empty.name = "snd_empty";
  empty.kind = 0;
  empty.fileName = "empty.wav";
  empty.group = 1;  // the legacy record's preload word
  empty.dataIndex = 0;
  game.sounds.push_back(empty);
  game.audio.push_back(package::AudioData{std::span<const uint8_t>(kEntryEnd, 0)});
  Audio_LoadFromPackage(game);
  ASSERT_FALSE(Audio_NewAudio());
  Sound_Prepare();
  EXPECT_TRUE(console.Has("ALUT error on load ")) << console.text;
  ASSERT_GE(Sound_Data(0)->soundId, 0);
  EXPECT_TRUE(LegacySound_Sources(Sound_Data(0)->soundId).empty());
  Sound_Play(0, false);
  EXPECT_FALSE(Sound_IsPlaying(0));

  console.text.clear();
  std::ofstream(folder / "nothing.wav").close();
  const int32_t added = Sound_Add("nothing.wav", 0, true);
  ASSERT_GE(added, 0);
  EXPECT_TRUE(console.Has("ALUT error on load ")) << console.text;
  EXPECT_GE(Sound_Data(added)->soundId, 0);
  EXPECT_TRUE(LegacySound_Sources(Sound_Data(added)->soundId).empty());
}

TEST_F(LegacyTest, BuiltinsCheckTheSoundBeforeActing) {
  StartLegacy({{"snd_a", 0, "a.wav", 1, 0, SineWav(8000, 10, 440, 0.5)}});
  Function_Free();
  InitSoundFunctions();
  Call("sound_loop", {MakeReal(0)});
  EXPECT_TRUE(Sound_IsPlaying(0));
  Call("sound_volume", {MakeReal(0), MakeReal(0.25)});
  EXPECT_DOUBLE_EQ(Sound_Data(0)->volume, 0.25);
  Call("sound_pan", {MakeReal(0), MakeReal(1)});
  EXPECT_TRUE(Errors().empty());

  // An index naming no sound is reported once by each routine, which then
  // does nothing.
  struct Case {
    const char* name;
    int argc;
  };
  const std::vector<Case> cases = {
      {"sound_play", 1}, {"sound_loop", 1}, {"sound_stop", 1},        {"sound_volume", 2},
      {"sound_fade", 3}, {"sound_pan", 2},  {"sound_effect_echo", 6}, {"sound_3d_set_sound_cone", 7}};
  for (const Case& c : cases) {
    RValue r = Call(c.name, std::vector<RValue>(static_cast<size_t>(c.argc), MakeReal(1)));
    EXPECT_EQ(r.Kind(), KIND_UNDEFINED) << c.name;
  }
  EXPECT_EQ(Errors(), std::vector<std::string>(cases.size(), "Sound does not exist."));
  EXPECT_DOUBLE_EQ(Sound_Data(0)->volume, 0.25);

  Call("sound_stop", {MakeReal(0)});
  EXPECT_FALSE(Sound_IsPlaying(0));
  Function_Free();
}

TEST_F(LegacyTest, FadeFollowsTheRoomSpeed) {
  StartLegacy({{"snd_a", 0, "a.wav", 1, 0, SineWav(8000, 10, 440, 0.5)}});
  SetRoomSpeed(30);
  Sound_Play(0, true);
  const int32_t id = Sound_Data(0)->soundId;
  LegacySound_Tick();
  EXPECT_FLOAT_EQ(LegacySound_Volume(id), 1.0f);
  Sound_Fade(0, 0.0, 1000);
  for (int i = 0; i < 29; ++i) LegacySound_Tick();
  EXPECT_GT(LegacySound_Volume(id), 0.0f);
  LegacySound_Tick();
  EXPECT_NEAR(LegacySound_Volume(id), 0.0f, 1e-5);
  EXPECT_TRUE(Sound_IsPlaying(0));  // still playing, silent
  float gain = -1;
  alGetSourcef(LegacySound_Sources(id)[0], AL_GAIN, &gain);
  EXPECT_NEAR(gain, 0.0f, 1e-5);
}

TEST_F(LegacyTest, BackgroundMusicWithWaveDataHasNoSound) {
  StartLegacy({{"snd_bg", 1, "bg.wav", 1, 0, SineWav(8000, 1, 440, 0.5)}});
  Sound_Play(0, false);
  EXPECT_TRUE(LegacySound_Sources(Sound_Data(0)->soundId).empty());
  EXPECT_FALSE(Sound_IsPlaying(0));
}

TEST_F(LegacyTest, Mp3MusicPlaysThroughTheInterpreter) {
  StartLegacy({{"snd_theme", 1, "theme.mp3", 1, 0, {}, ".mp3"}});
  Sound_Play(0, false);
  LegacyDeviceState st = LegacySound_DeviceState();
  EXPECT_EQ(st.aliasCounter, 1);
  EXPECT_EQ(st.musicName, "theme.mp3");
  EXPECT_TRUE(Sound_IsPlaying(0));
  EXPECT_FALSE(console.Has("error")) << console.text;
  Sound_Stop(0);
  EXPECT_FALSE(Sound_IsPlaying(0));
  EXPECT_EQ(LegacySound_DeviceState().aliasCounter, 0);
}

// The shutdown stops and closes playing music and frees the sounds, then
// closes the device.
TEST_F(LegacyTest, ShutdownClosesTheMusicSoundsAndDevice) {
  StartLegacy(
      {{"snd_theme", 1, "theme.mp3", 1, 0, {}, ".mp3"}, {"snd_a", 0, "a.wav", 1, 0, SineWav(8000, 1, 440, 0.5)}});
  Sound_Play(0, true);
  Sound_Play(1, true);
  ASSERT_TRUE(Sound_IsPlaying(0));
  ASSERT_EQ(g_AudioProcess.musicFiles.size(), 1u);
  const std::vector<uint32_t> sources = LegacySound_Sources(Sound_Data(1)->soundId);
  ASSERT_EQ(sources.size(), 4u);
  console.text.clear();
  LegacySound_Quit();
  EXPECT_FALSE(AudioDevice_IsOpen());
  EXPECT_TRUE(g_AudioProcess.musicFiles.empty());
  EXPECT_EQ(LegacySound_DeviceState().aliasCounter, 0);
  EXPECT_EQ(LegacySound_EntryCount(), 0);
  EXPECT_FALSE(console.Has("error")) << console.text;
  EXPECT_FALSE(console.Has("Error")) << console.text;
}

// Records the music commands and answers "stopped" to status requests.
std::vector<std::string> g_sent;
int RecordMci(const char* command, char* reply, int length) {
  g_sent.emplace_back(command);
  if (std::string(command).rfind("status", 0) == 0) std::snprintf(reply, static_cast<size_t>(length), "stopped");
  return 0;
}

TEST_F(LegacyTest, MidiPlaysTheMp3OfTheSameNameAndEndedMusicIsNotStopped) {
  StartLegacy({{"snd_tune", 3, "tune.mid", 1, 0, {}, ".mid"}});
  g_sent.clear();
  Mci_SetHandler(RecordMci);
  Sound_Play(0, true);
  ASSERT_GE(g_sent.size(), 4u);
  EXPECT_EQ(g_sent[0], "open \"" + folder.string() + "/tune.mp3\" type mpegvideo alias MediaFile1");
  EXPECT_EQ(g_sent[1], "set MediaFile1 time format milliseconds");
  EXPECT_EQ(g_sent[2], "set MediaFile1 seek exactly on");
  EXPECT_EQ(g_sent[3], "play MediaFile1 repeat");
  EXPECT_EQ(g_sent[4], "setaudio MediaFile1 volume to 1000");
  // The music ended by itself: stopping sends only the status request.
  g_sent.clear();
  Sound_Stop(0);
  EXPECT_EQ(g_sent, (std::vector<std::string>{"status MediaFile1 mode"}));
  EXPECT_EQ(LegacySound_DeviceState().aliasCounter, 1);
  g_sent.clear();
  Sound_Play(0, false);
  EXPECT_EQ(g_sent[1], "open \"" + folder.string() + "/tune.mp3\" type mpegvideo alias MediaFile2");
  // A volume change reaches the music file at the next tick.
  Sound_SetVolume(0, 0.5);
  LegacySound_Tick();
  EXPECT_EQ(g_sent.back(), "setaudio MediaFile2 volume to 500");
}

TEST_F(LegacyTest, InterpreterRefusesFilesOutsideTheGameAndSaveFolders) {
  StartLegacy({});
  EXPECT_EQ(Mci_SendString("open \"/etc/hostname\" type mpegvideo alias X", nullptr, 0), kMciErrFileNotFound);
  EXPECT_EQ(Mci_SendString(("open \"" + folder.string() + "/../x.mp3\" type mpegvideo alias X").c_str(), nullptr, 0),
            kMciErrFileNotFound);
  EXPECT_EQ(Mci_SendString("play nothing", nullptr, 0), kMciErrBadAlias);
  EXPECT_EQ(Mci_SendString("gibberish", nullptr, 0), kMciErrUnrecognised);
  // A file that is not MP3 data fails to load.
  std::ofstream(folder / "fake.mp3") << "not an mp3 file at all";
  EXPECT_EQ(Mci_SendString(("open \"" + folder.string() + "/fake.mp3\" type mpegvideo alias Y").c_str(), nullptr, 0),
            kMciErrCannotLoad);
}

}  // namespace
