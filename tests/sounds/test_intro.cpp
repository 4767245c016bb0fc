// The intro archive beside the game: it holds every entry the intro loads,
// under the names it loads them by, pictures that decode at sizes that fit
// the origins the intro passes, and cues that decode to sound.
#include <gtest/gtest.h>
#include <png.h>
#include <zip.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "audio_check.h"

namespace fs = std::filesystem;

namespace {

const fs::path kZip = fs::path(VELMORANT_SOURCE_DIR) / "assets" / "included" / "start_sequence" / "start_seq.zip";

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  std::string error;
  int Alpha(int x, int y) const { return rgba[(size_t(y) * width + x) * 4 + 3]; }
};

Image DecodePng(const std::vector<uint8_t>& bytes) {
  Image img;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    img.error = png.message;
    return img;
  }
  png.format = PNG_FORMAT_RGBA;
  img.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, img.rgba.data(), 0, nullptr)) {
    img.error = png.message;
    return img;
  }
  img.width = int(png.width);
  img.height = int(png.height);
  return img;
}

class IntroArchive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int err = 0;
    zip_t* z = zip_open(kZip.c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(z, nullptr) << "cannot open " << kZip << " (libzip error " << err << ")";
    entries = new std::map<std::string, std::vector<uint8_t>>;
    zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
      zip_stat_t st;
      ASSERT_EQ(zip_stat_index(z, zip_uint64_t(i), 0, &st), 0);
      std::vector<uint8_t> data(st.size);
      zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
      ASSERT_NE(f, nullptr) << st.name;
      ASSERT_EQ(zip_fread(f, data.data(), data.size()), zip_int64_t(data.size())) << st.name;
      zip_fclose(f);
      (*entries)[st.name] = std::move(data);
    }
    zip_close(z);
  }
  static void TearDownTestSuite() { delete entries; }
  static const std::vector<uint8_t>* Entry(const std::string& name) {
    auto it = entries->find(name);
    return it == entries->end() ? nullptr : &it->second;
  }
  static std::map<std::string, std::vector<uint8_t>>* entries;
};
std::map<std::string, std::vector<uint8_t>>* IntroArchive::entries;

// Pictures the intro adds as single-frame sprites, with the origin it passes.
struct Picture {
  const char* name;
  int originX, originY;
};
constexpr Picture kPictures[] = {
    {"quill.png", 162, 44},   {"moor.png", 108, 42}, {"load_bar.png", 0, 0},
    {"vantle.png", 310, 135}, {"block.png", 0, 0},   {"vantle_white.png", 310, 134},
};
constexpr const char* kCues[] = {"hum_ogg.ogg", "huh_ogg.ogg",  "scream_ogg.ogg", "gunfire_ogg.ogg", "ambience.ogg",
                                 "woosh.ogg",   "spinning.ogg", "moor_call.ogg",  "woosh2.ogg"};

TEST_F(IntroArchive, HoldsExactlyTheEntriesTheIntroLoads) {
  std::vector<std::string> wanted;
  for (const Picture& p : kPictures) wanted.emplace_back(p.name);
  for (const char* c : kCues) wanted.emplace_back(c);
  // Frame numbers are written without leading zeros.
  for (int n = 0; n <= 98; ++n) wanted.push_back("spr_opening_seq_" + std::to_string(n) + ".png");
  for (const std::string& name : wanted) EXPECT_NE(Entry(name), nullptr) << name << " is missing";
  EXPECT_EQ(entries->size(), wanted.size()) << "entries the intro never loads";
}

TEST_F(IntroArchive, PicturesDecodeAroundTheirOrigins) {
  for (const Picture& p : kPictures) {
    SCOPED_TRACE(p.name);
    const auto* bytes = Entry(p.name);
    ASSERT_NE(bytes, nullptr);
    Image img = DecodePng(*bytes);
    ASSERT_EQ(img.error, "");
    EXPECT_GT(img.width, p.originX);
    EXPECT_GT(img.height, p.originY);
  }
  // The logo words are centred on their origins; the white flash covers the
  // third word (its origin is one pixel higher, as the intro draws it).
  for (const char* name : {"quill.png", "moor.png", "vantle.png"}) {
    Image img = DecodePng(*Entry(name));
    for (const Picture& p : kPictures)
      if (std::string(p.name) == name) {
        EXPECT_EQ(img.width, 2 * p.originX) << name;
        EXPECT_EQ(img.height, 2 * p.originY) << name;
      }
  }
  Image word = DecodePng(*Entry("vantle.png")), white = DecodePng(*Entry("vantle_white.png"));
  ASSERT_EQ(word.width, white.width);
  ASSERT_EQ(word.height, white.height);
  EXPECT_EQ(word.Alpha(310, 135) > 0, white.Alpha(310, 135) > 0);
  // The backdrop and the bar are stretched, so they must be opaque.
  for (const char* name : {"block.png", "load_bar.png"}) {
    Image img = DecodePng(*Entry(name));
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) ASSERT_EQ(img.Alpha(x, y), 255) << name << " " << x << "," << y;
  }
}

TEST_F(IntroArchive, FramesAre350SquareAndMove) {
  std::vector<uint8_t> previous;
  for (int n = 0; n <= 98; ++n) {
    std::string name = "spr_opening_seq_" + std::to_string(n) + ".png";
    SCOPED_TRACE(name);
    const auto* bytes = Entry(name);
    ASSERT_NE(bytes, nullptr);
    Image img = DecodePng(*bytes);
    ASSERT_EQ(img.error, "");
    // Drawn around (175, 175), at 1.6 times the size and then at 1.
    EXPECT_EQ(img.width, 350);
    EXPECT_EQ(img.height, 350);
    EXPECT_EQ(img.Alpha(175, 175), 255);
    EXPECT_NE(img.rgba, previous) << "a frame repeats the one before";
    previous = std::move(img.rgba);
  }
}

// The snow of the frames falls inside the red ring only: no flake lies on
// the ring, on the night between it and the rim, or on the rim. Flakes are
// the one colour (235, 240, 255); the emblem is pure white.
TEST_F(IntroArchive, FramesKeepTheirSnowInsideTheRing) {
  constexpr double kRingInner = 130, kRim = 172;
  for (int n = 0; n <= 98; ++n) {
    std::string name = "spr_opening_seq_" + std::to_string(n) + ".png";
    SCOPED_TRACE(name);
    Image img = DecodePng(*Entry(name));
    ASSERT_EQ(img.error, "");
    int flakesOutside = 0, flakesInside = 0;
    for (int y = 0; y < img.height; ++y) {
      for (int x = 0; x < img.width; ++x) {
        const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
        if (p[0] != 235 || p[1] != 240 || p[2] != 255) continue;
        const double r = std::hypot(x + 0.5 - 175, y + 0.5 - 175);
        if (r >= kRim) continue;
        ++(r < kRingInner ? flakesInside : flakesOutside);
      }
    }
    EXPECT_EQ(flakesOutside, 0);
    EXPECT_GT(flakesInside, 0) << "the night inside the ring lost its snow";
  }
}

TEST_F(IntroArchive, CuesDecodeToSound) {
  for (const char* name : kCues) {
    SCOPED_TRACE(name);
    const auto* bytes = Entry(name);
    ASSERT_NE(bytes, nullptr);
    Pcm pcm = DecodeOgg(*bytes);
    ASSERT_EQ(pcm.error, "");
    EXPECT_GT(pcm.Seconds(), 0.2);
    EXPECT_LT(pcm.Seconds(), 12.0);
    EXPECT_GT(pcm.Rms(), 0.01) << "silent";
  }
  // The ambience runs under the logo until the fade: about 8.5 s after loading.
  EXPECT_GE(DecodeOgg(*Entry("ambience.ogg")).Seconds(), 8.5);
}

}  // namespace
