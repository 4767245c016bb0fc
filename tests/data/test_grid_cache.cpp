// A grid read from an INI's text through its binary copy in the save area:
// the copy is made on the first read and used while the INI is unchanged; a
// changed INI, or a copy that is damaged or made for another file or key,
// is never trusted and is made anew from the text.
#include "runner/data/grid_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "runner/core/value.h"
#include "runner/data/ds.h"
#include "temp_folder.h"

namespace {

constexpr const char* kCache = "cache/grid.cells";

class GridCache : public ::testing::Test {
 protected:
  void SetUp() override {
    root = UniqueTempFolder();
    std::filesystem::create_directories(root / "save");
    std::filesystem::create_directories(root / "game");
    // The INI lies in the working folder, as the game's own does.
    files::SetFolders({(root / "game").string() + "/", (root / "game").string() + "/", (root / "save").string() + "/"});
    ini = (root / "game" / "grid.ini").string();
    cache = root / "save" / kCache;
  }
  void TearDown() override {
    files::SetFolders({});
    std::filesystem::remove_all(root);
  }

  // A w x h grid of reals, cell (x, y) = seed + x + 100 y, as its INI text.
  static std::string GridText(int w, int h, double seed) {
    CDS_Grid g(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) *g.Cell(x, y) = MakeReal(seed + x + 100 * y);
    return g.WriteToString();
  }
  void WriteIni(const std::string& gridText, const char* key = "grid") const {
    std::ofstream(ini, std::ios::binary) << "[colours]\n" << key << "=\"" << gridText << "\"\n";
  }
  // Moves the INI's modification time, as an edit that keeps its size would.
  void Touch(long seconds) const {
    struct stat st {};
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    const utimbuf times{st.st_atime, st.st_mtime + seconds};
    ASSERT_EQ(utime(ini.c_str(), &times), 0);
  }
  std::string CacheBytes() const {
    std::ifstream in(cache, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void WriteCache(const std::string& bytes) const { std::ofstream(cache, std::ios::binary) << bytes; }

  GridCacheRead Fill(CDS_Grid& g, const char* key = "grid") const {
    return GridCache_FillFromIni(g, ini, "colours", key, kCache);
  }
  static void ExpectCells(const CDS_Grid& g, int w, int h, double seed) {
    ASSERT_EQ(g.Width(), w);
    ASSERT_EQ(g.Height(), h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const RValue* c = g.Cell(x, y);
        ASSERT_EQ(c->kind, KIND_REAL) << x << "," << y;
        ASSERT_EQ(c->real, seed + x + 100 * y) << x << "," << y;
      }
  }

  std::filesystem::path root, cache;
  std::string ini;
};

TEST_F(GridCache, FirstReadMakesTheCopyLaterReadsUseItAndAChangedIniRebuildsIt) {
  WriteIni(GridText(7, 5, 1));
  CDS_Grid first(380, 380);
  EXPECT_EQ(Fill(first), GridCacheRead::FromText);
  ExpectCells(first, 7, 5, 1);
  ASSERT_TRUE(std::filesystem::exists(cache));

  CDS_Grid second(380, 380);
  EXPECT_EQ(Fill(second), GridCacheRead::FromCache);
  ExpectCells(second, 7, 5, 1);

  // Same size, other cells, other time: the text is read again and the copy
  // follows it.
  WriteIni(GridText(7, 5, 2));
  Touch(10);
  CDS_Grid third(380, 380);
  EXPECT_EQ(Fill(third), GridCacheRead::FromText);
  ExpectCells(third, 7, 5, 2);
  CDS_Grid fourth(380, 380);
  EXPECT_EQ(Fill(fourth), GridCacheRead::FromCache);
  ExpectCells(fourth, 7, 5, 2);

  // A copy made for another key is not this key's.
  WriteIni(GridText(3, 2, 9), "other");
  Touch(20);
  CDS_Grid other(380, 380);
  EXPECT_EQ(Fill(other, "other"), GridCacheRead::FromText);
  ExpectCells(other, 3, 2, 9);
}

// Each damage is caught before the grid changes; the text is read in its
// place and the copy is made whole again.
TEST_F(GridCache, DamagedCopyIsNeverTrustedAndIsRebuilt) {
  WriteIni(GridText(6, 4, 3));
  {
    CDS_Grid g(1, 1);
    ASSERT_EQ(Fill(g), GridCacheRead::FromText);
  }
  const std::string good = CacheBytes();
  ASSERT_GT(good.size(), 6u * 4 * 8);
  const size_t cells = good.size() - 4 - 6 * 4 * 8;  // where the cells start
  const struct {
    const char* what;
    std::function<std::string(std::string)> damage;
  } kCases[] = {
      {"empty", [](std::string) { return std::string(); }},
      {"magic only", [](std::string s) { return s.substr(0, 8); }},
      {"cut in the cells", [](std::string s) { return s.substr(0, s.size() - 13); }},
      {"checksum cut off", [](std::string s) { return s.substr(0, s.size() - 4); }},
      {"a cell's bit flipped", [&](std::string s) { return s[cells + 9] ^= 0x10, s; }},
      {"the width changed", [&](std::string s) { return s[cells - 8] ^= 0x01, s; }},
      {"the version changed", [](std::string s) { return s[8] ^= 0x02, s; }},
      {"bytes added", [](std::string s) { return s + "xxxxxxxx"; }},
      {"not a copy at all", [&](std::string s) { return std::string(s.size(), 'Z'); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteCache(c.damage(good));
    CDS_Grid g(2, 2);
    EXPECT_EQ(Fill(g), GridCacheRead::FromText);
    ExpectCells(g, 6, 4, 3);
    EXPECT_EQ(CacheBytes(), good);
  }
}

// A copy whose checksum holds but whose sizes claim more cells than it
// carries (or an impossible grid) is refused, the grid untouched.
TEST_F(GridCache, DecodeChecksBeforeTheGridChanges) {
  WriteIni(GridText(4, 3, 5));
  CDS_Grid g(4, 3);
  ASSERT_EQ(Fill(g), GridCacheRead::FromText);
  GridCacheSource source;
  source.path = ini;
  struct stat st {};
  ASSERT_EQ(stat(ini.c_str(), &st), 0);
  source.size = static_cast<uint64_t>(st.st_size);
  source.modifiedNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  source.section = "colours";
  source.key = "grid";
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(GridCache_Encode(g, source, bytes));
  CDS_Grid back(1, 1);
  ASSERT_TRUE(GridCache_Decode(bytes.data(), bytes.size(), source, back));
  ExpectCells(back, 4, 3, 5);

  GridCacheSource moved = source;
  moved.modifiedNs += 1;
  CDS_Grid untouched(2, 2);
  EXPECT_FALSE(GridCache_Decode(bytes.data(), bytes.size(), moved, untouched));
  moved = source;
  moved.path += "x";
  EXPECT_FALSE(GridCache_Decode(bytes.data(), bytes.size(), moved, untouched));

  // The height claims a row more than the copy carries, under a checksum
  // made to match.
  std::vector<uint8_t> lying = bytes;
  const size_t height = lying.size() - 4 - 4 * 3 * 8 - 4;
  lying[height] += 1;
  const uint32_t crc = static_cast<uint32_t>(crc32(0L, lying.data(), static_cast<uInt>(lying.size() - 4)));
  std::memcpy(lying.data() + lying.size() - 4, &crc, 4);
  EXPECT_FALSE(GridCache_Decode(lying.data(), lying.size(), source, untouched));
  EXPECT_EQ(untouched.Width(), 2);
  EXPECT_EQ(untouched.Height(), 2);
}

TEST_F(GridCache, MissingOrBadTextLeavesTheGridAsItWas) {
  CDS_Grid g(3, 3);
  EXPECT_EQ(Fill(g), GridCacheRead::NoText);  // no INI
  WriteIni(GridText(2, 2, 1), "other");
  EXPECT_EQ(Fill(g), GridCacheRead::NoText);  // no such key
  WriteIni("nothing like a grid");
  EXPECT_EQ(Fill(g), GridCacheRead::BadText);
  EXPECT_EQ(g.Width(), 3);
  EXPECT_EQ(g.Height(), 3);
  EXPECT_FALSE(std::filesystem::exists(cache));
}

TEST_F(GridCache, GridOfTextsIsReadFromItsTextEachTime) {
  CDS_Grid g(2, 1);
  *g.Cell(0, 0) = MakeReal(4);
  RValue_SetStringLen(g.Cell(1, 0), "777", 3);
  WriteIni(g.WriteToString());
  for (int i = 0; i < 2; ++i) {
    CDS_Grid read(1, 1);
    EXPECT_EQ(Fill(read), GridCacheRead::FromText);
    ASSERT_EQ(read.Cell(1, 0)->kind, KIND_STRING);
    EXPECT_EQ(std::string(RValue_GetText(read.Cell(1, 0)), read.Cell(1, 0)->str->length), "777");
  }
  EXPECT_FALSE(std::filesystem::exists(cache));
}

}  // namespace
