// The game's sounds as the package carries them: assets/sounds packed by the
// builder, read back by the runner's package reader, each sound at its slot
// with its kind, and every sound's data decoding to a length that fits its
// use and to a signal that is not silence.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <unistd.h>

#include "audio_check.h"
#include "runner/core/console.h"
#include "runner/package/package.h"
#include "sound_table.h"
#include "tools/packer/asset_tree.h"

namespace fs = std::filesystem;

namespace {

const fs::path kAssets = fs::path(VELMORANT_SOURCE_DIR) / "assets";

class QuietConsole : public tagIConsole {
 public:
  void Output(const char*, ...) override {}
};

// A tree of a game with no other resources than the sounds: game.json, one
// room, and the sounds and included folders linked from the repository.
class PackedSounds : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree = new fs::path(fs::temp_directory_path() / ("velmorant-sounds-" + std::to_string(getpid())));
    fs::remove_all(*tree);
    fs::create_directories(*tree / "rooms");
    std::ofstream(*tree / "game.json") << R"({ "name": "sounds_test" })";
    std::ofstream(*tree / "rooms" / "rm.json") << "{ }";
    fs::create_directory_symlink(kAssets / "sounds", *tree / "sounds");
    fs::create_directory_symlink(kAssets / "included", *tree / "included");

    packer::PackResult packed = packer::PackTree(*tree, packer::PackOptions{});
    ASSERT_TRUE(packed.ok()) << packed.error->Text();
    bytes = new std::vector<uint8_t>(std::move(packed.bytes));
    QuietConsole quiet;
    tagIConsole* saved = g_Console.debug;
    g_Console.debug = &quiet;
    package::LoadResult r = package::LoadPackage(*bytes);
    g_Console.debug = saved;
    ASSERT_TRUE(r.ok()) << r.error.chunk << ": " << r.error.fault;
    loaded = new package::Package(std::move(*r.package));
  }
  static void TearDownTestSuite() {
    delete loaded;
    delete bytes;
    if (tree) fs::remove_all(*tree);
    delete tree;
  }
  static const package::Game& game() { return loaded->game(); }

  static fs::path* tree;
  static std::vector<uint8_t>* bytes;
  static package::Package* loaded;
};
fs::path* PackedSounds::tree;
std::vector<uint8_t>* PackedSounds::bytes;
package::Package* PackedSounds::loaded;

std::string Describe(const SoundSlot& s) { return std::to_string(s.index) + " " + s.name; }

TEST_F(PackedSounds, EverySoundIsAtItsSlotWithItsKind) {
  const auto& sounds = game().sounds;
  ASSERT_EQ(sounds.size(), kSoundSlots.size());
  int stored = 0;
  for (const SoundSlot& slot : kSoundSlots) {
    SCOPED_TRACE(Describe(slot));
    ASSERT_TRUE(sounds[slot.index]) << "empty slot";
    const package::Sound& s = *sounds[slot.index];
    EXPECT_EQ(s.name, slot.name);
    EXPECT_EQ(int(s.kind), slot.kind);
    if (slot.kind == 101) {
      EXPECT_EQ(s.dataIndex, stored++) << "stored sounds take the data entries in slot order";
      EXPECT_EQ(s.fileName, std::string(slot.name) + ".wav");
    } else {
      // A streamed sound is found by its file name beside the game.
      EXPECT_EQ(s.fileName, std::string(slot.name) + ".ogg");
      EXPECT_TRUE(fs::is_regular_file(kAssets / "included" / s.fileName));
    }
  }
  EXPECT_EQ(stored, 121);
  EXPECT_EQ(game().audio.size(), 121u);
}

TEST_F(PackedSounds, StoredSoundsAreMonoPcmOfTheirLengthAndAudible) {
  for (const SoundSlot& slot : kSoundSlots) {
    if (slot.kind != 101) continue;
    SCOPED_TRACE(Describe(slot));
    const package::Sound& s = *game().sounds[slot.index];
    ASSERT_GE(s.dataIndex, 0);
    ASSERT_LT(size_t(s.dataIndex), game().audio.size());
    ASSERT_TRUE(game().audio[s.dataIndex]);
    auto span = game().audio[s.dataIndex]->bytes;
    Pcm pcm = DecodeWave(std::vector<uint8_t>(span.begin(), span.end()));
    ASSERT_EQ(pcm.error, "");
    // Positional sounds play on emitters, which place only mono sources.
    EXPECT_EQ(pcm.channels, 1);
    EXPECT_EQ(pcm.bits, 16);
    EXPECT_EQ(pcm.rate, 22050);
    EXPECT_GE(pcm.Seconds() * 1000, slot.minMs);
    EXPECT_LE(pcm.Seconds() * 1000, slot.maxMs);
    EXPECT_GT(pcm.Rms(), 0.01) << "silent";
  }
}

TEST(StreamedSounds, MusicDecodesToAWholeTuneWithFixedSerials) {
  std::map<int64_t, std::string> serials;
  for (const SoundSlot& slot : kSoundSlots) {
    if (slot.kind != 100) continue;
    SCOPED_TRACE(Describe(slot));
    std::vector<uint8_t> bytes = ReadBytes((kAssets / "included" / (std::string(slot.name) + ".ogg")).string());
    Pcm pcm = DecodeOgg(bytes);
    ASSERT_EQ(pcm.error, "");
    EXPECT_GE(pcm.Seconds() * 1000, slot.minMs);
    EXPECT_LE(pcm.Seconds() * 1000, slot.maxMs);
    EXPECT_GT(pcm.Rms(), 0.02) << "silent";
    // Each track keeps its own serial, so a rebuild gives the same bytes.
    int64_t serial = OggSerial(bytes);
    EXPECT_GT(serial, 0);
    EXPECT_TRUE(serials.emplace(serial, slot.name).second) << "serial shared with " << serials[serial];
  }
  EXPECT_EQ(serials.size(), 4u);
}

// The listing the generator writes agrees with the files it made.
TEST(SoundListing, NamesEverySlotWithTheLengthOfItsFile) {
  std::ifstream in(kAssets / "sounds" / "sounds.txt");
  ASSERT_TRUE(in) << "assets/sounds/sounds.txt is missing";
  std::map<std::string, std::pair<int, double>> listed;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int index = -1, kind = 0;
    std::string name;
    double seconds = 0;
    ASSERT_TRUE(fields >> index >> name >> kind >> seconds) << line;
    listed[name] = {index, seconds};
  }
  EXPECT_EQ(listed.size(), kSoundSlots.size());
  for (const SoundSlot& slot : kSoundSlots) {
    SCOPED_TRACE(Describe(slot));
    auto it = listed.find(slot.name);
    ASSERT_NE(it, listed.end());
    EXPECT_EQ(it->second.first, slot.index);
    std::string file = slot.kind == 101 ? "sounds/" + std::string(slot.name) + ".wav"
                                        : "included/" + std::string(slot.name) + ".ogg";
    std::vector<uint8_t> bytes = ReadBytes((kAssets / file).string());
    Pcm pcm = slot.kind == 101 ? DecodeWave(bytes) : DecodeOgg(bytes);
    ASSERT_EQ(pcm.error, "");
    EXPECT_NEAR(pcm.Seconds(), it->second.second, 0.002);
  }
}

// The reader of the checks refuses what the builder must never ship.
TEST(WaveCheck, RefusesBrokenFiles) {
  std::vector<uint8_t> good = ReadBytes((kAssets / "sounds" / "snd_text_add.wav").string());
  ASSERT_EQ(DecodeWave(good).error, "");
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
    const char* error;
  } cases[] = {
      {"not RIFF", 0, 'X', "not a RIFF WAVE file"},
      {"RIFF size", 4, 0xFF, "RIFF size does not match the file"},
      {"format tag", 20, 3, "format is not plain PCM"},
      {"block align", 32, 7, "inconsistent format chunk"},
      {"data size", 43, 0x7F, "chunk runs past the end of the file"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    bad[c.at] = c.value;
    EXPECT_EQ(DecodeWave(bad).error, c.error) << c.what;
  }
  std::vector<uint8_t> cut(good.begin(), good.begin() + 30);
  EXPECT_NE(DecodeWave(cut).error, "");
}

}  // namespace
