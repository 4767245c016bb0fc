// The demo package's sounds, packed by the package builder, read back by the
// package reader and handed to the engine: the WAVE sound plays from the
// package, the streamed one from its file beside the game.
#include <unistd.h>

#include "audio_fixture.h"
#include "runner/audio/audio_lifetime.h"
#include "runner/audio/audio_package.h"
#include "runner/audio/audio_runner.h"
#include "runner/files/paths.h"
#include "runner/package/package.h"
#include "tools/packer/asset_tree.h"

using namespace audiotest;

namespace {

std::string SourceDir() {
  const char* root = std::getenv("VELMORANT_SOURCE_DIR");
  return root ? root : ".";
}

class DemoSoundTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    std::string error;
    auto table = packer::ReadScriptTable(SourceDir() + "/tests/fixtures/demo/scripts.txt", error);
    ASSERT_TRUE(table) << error;
    packer::PackOptions options;
    options.scriptTable = *table;
    packer::PackResult packed = packer::PackTree(SourceDir() + "/tests/fixtures/demo", options);
    ASSERT_TRUE(packed.ok()) << packed.error->Text();
    package::LoadResult r = package::LoadPackage(packed.bytes);
    ASSERT_TRUE(r.ok()) << r.error.chunk << ": " << r.error.fault;
    pkg = std::make_unique<package::Package>(std::move(*r.package));
    files::Folders f;
    f.game = SourceDir() + "/tests/fixtures/demo/sounds/";
    files::SetFolders(f);
  }
  void TearDown() override {
    AudioTest::TearDown();
    pkg.reset();
  }
  std::unique_ptr<package::Package> pkg;
};

TEST_F(DemoSoundTest, PackedSoundsPlay) {
  AudioDevice_SetMode(AudioDeviceMode::Loopback, 44100);
  loopback = true;
  // The shell opens the device before it reads the package.
  LegacySound_Init();
  Audio_StartGame(pkg->game());
  ASSERT_TRUE(Audio_NewAudio());
  // The sound, group and sound-file chunks are read in the package's order;
  // the group chunk lists no group, so there is no group table.
  const size_t sounds = console.text.find("Audio_Load()\n");
  const size_t groups = console.text.find("AudioGroup_Load()\n");
  const size_t files = console.text.find("Audio_WAVs()\n");
  ASSERT_NE(groups, std::string::npos);
  EXPECT_LT(sounds, groups);
  EXPECT_LT(groups, files);
  EXPECT_NE(files, std::string::npos);
  EXPECT_TRUE(Audio_Engine().groups.empty());

  const int32_t beep = Audio_Find("snd_beep");
  const int32_t music = Audio_Find("snd_music");
  ASSERT_GE(beep, 0);
  ASSERT_GE(music, 0);
  EXPECT_EQ(Audio_GetType(beep), 0);
  EXPECT_EQ(Audio_GetType(music), 1);
  EXPECT_FLOAT_EQ(Audio_SoundGetGain(beep), 0.8f);
  EXPECT_NEAR(Audio_GetLength(beep), 0.25, 1e-3);
  EXPECT_NEAR(Audio_GetLength(music), 3.0, 1e-3);

  const int32_t v = Audio_PlaySimpleSound(beep, 1, 0);
  Render(441);
  EXPECT_GT(Render(4410), 0.05);
  Render(8820);
  Audio_Tick();
  EXPECT_FALSE(Audio_IsPlaying(v));

  const int32_t m = Audio_PlaySimpleSound(music, 1, 0);
  double level = 0;
  for (int i = 0; i < 50 && level < 0.1; ++i) {
    level = std::max(level, Render(1024));
    usleep(20000);
    Audio_Tick();
  }
  EXPECT_GT(level, 0.1);
  EXPECT_TRUE(Audio_IsPlaying(m));
  Audio_ServiceTable().tick();
}

// The new-audio switch is the process's: a game whose options come from no
// chunk keeps the switch the game before it read (false before any), and the
// engine's start under -noaudio clears it for the games after too.
TEST_F(AudioTest, AGameWithoutAnOptionsChunkKeepsTheNewAudioSwitchOfTheGameBefore) {
  g_AudioProcess.newAudioSwitch = false;
  const auto start = [](bool fromChunk, bool on) {
    Audio_ResetGame();
    package::Game game;
    game.options.fromPackage = fromChunk;
    game.options.SetSwitch(package::kOptNewAudio, on);
    Audio_LoadFromPackage(game);
    return Audio_NewAudio();
  };
  EXPECT_FALSE(start(false, false));
  EXPECT_TRUE(start(true, true));
  EXPECT_TRUE(start(false, false));
  EXPECT_FALSE(start(true, false));
  EXPECT_FALSE(start(false, false));
  EXPECT_TRUE(start(true, true));
  Audio_SetDisabled(true);
  Audio_Init();
  EXPECT_FALSE(Audio_NewAudio());
  EXPECT_FALSE(start(false, false));
  Audio_SetDisabled(false);
  g_AudioProcess.newAudioSwitch = false;
}

// Each sound chunk's reader names itself in the log only for a chunk the
// package has: in either audio system, a package without a sound chunk or
// without a sound-file chunk logs nothing for it.
TEST_F(AudioTest, OnlyTheSoundChunksAPackageHasNameTheirReaders) {
  struct Case {
    bool newAudio, sounds, files;
    const char* soundReader;
    const char* fileReader;
  };
  const Case cases[] = {
      {true, true, true, "Audio_Load()\n", "Audio_WAVs()\n"},  {true, false, true, "Audio_Load()\n", "Audio_WAVs()\n"},
      {true, true, false, "Audio_Load()\n", "Audio_WAVs()\n"}, {true, false, false, "Audio_Load()\n", "Audio_WAVs()\n"},
      {false, true, true, "Sound_Init()\n", "Wave_Init()\n"},  {false, false, true, "Sound_Init()\n", "Wave_Init()\n"},
      {false, true, false, "Sound_Init()\n", "Wave_Init()\n"}, {false, false, false, "Sound_Init()\n", "Wave_Init()\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "new audio " << c.newAudio << ", sounds " << c.sounds << ", files " << c.files);
    Audio_ResetGame();
    package::Game game;
    game.options.fromPackage = true;
    game.options.SetSwitch(package::kOptNewAudio, c.newAudio);
    game.hasSoundChunk = c.sounds;
    game.hasAudioChunk = c.files;
    console.text.clear();
    Audio_LoadFromPackage(game);
    EXPECT_EQ(console.text.find(c.soundReader) != std::string::npos, c.sounds);
    EXPECT_EQ(console.text.find(c.fileReader) != std::string::npos, c.files);
  }
  g_AudioProcess.newAudioSwitch = false;
}

}  // namespace
