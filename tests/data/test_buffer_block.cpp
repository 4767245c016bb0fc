// Range operations of buffers: copies, fill, files, base64 and digests.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "runner/data/buffer.h"
#include "runner/data/data_files.h"

namespace {

std::vector<uint8_t> Bytes(const IBuffer& b) { return std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetSize()); }

std::vector<uint8_t> Iota(int n, uint8_t first = 1) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  std::iota(v.begin(), v.end(), first);
  return v;
}

std::string Text(const RValue& v) {
  const char* t = RValue_GetText(&v);
  return t ? t : "<none>";
}

void Fill(IBuffer& b, const char* text) {
  for (int32_t i = 0; text[i]; ++i) b.GetData()[i] = static_cast<uint8_t>(text[i]);
}

}  // namespace

TEST(BufferCopy, RangesOfEachDestinationType) {
  const std::vector<uint8_t> src = Iota(10);  // 1 .. 10
  struct Case {
    const char* what;
    int32_t dstType, dstSize, srcOffset, count, dstOffset;
    int32_t result, resultSize;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"count cut to the source", BUFFER_FIXED, 10, 4, 10, 0, 6, 10, {5, 6, 7, 8, 9, 10, 0, 0, 0, 0}},
      {"cut at the end of a fixed destination", BUFFER_FIXED, 10, 0, 8, 6, 10, 10, {0, 0, 0, 0, 0, 0, 1, 2, 3, 4}},
      {"grow destination resized", BUFFER_GROW, 10, 0, 8, 6, 14, 14, {0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"wrap destination wraps", BUFFER_WRAP, 10, 0, 8, 6, 4, 10, {5, 6, 7, 8, 0, 0, 1, 2, 3, 4}},
      {"past the end of a fixed destination", BUFFER_FIXED, 10, 0, 4, 10, -1, 10, std::vector<uint8_t>(10, 0)},
      {"negative count is the whole source", BUFFER_FIXED, 12, 0, -1, 1, 11, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Buffer_Standard dst(c.dstSize, c.dstType, 1);
    int32_t r = CopyMemoryToBuffer(&dst, src.data(), 10, c.srcOffset, c.count, c.dstOffset, c.dstType == BUFFER_GROW,
                                   c.dstType == BUFFER_WRAP, false);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(dst.GetSize(), c.resultSize);
    EXPECT_EQ(Bytes(dst), c.bytes);
  }
}

TEST(BufferCopy, WrappingSourceAndBufferToBuffer) {
  Buffer_Standard src(10, BUFFER_WRAP, 1);
  for (int i = 0; i < 10; ++i) src.GetData()[i] = static_cast<uint8_t>(i);
  Buffer_Standard dst(5, BUFFER_FIXED, 1);
  src.Copy(-3, 5, &dst, 0);
  EXPECT_EQ(Bytes(dst), (std::vector<uint8_t>{7, 8, 9, 0, 1}));

  Buffer_Standard empty(0, BUFFER_FIXED, 1);  // an empty destination enlarges
  src.Copy(2, 3, &empty, 0);
  EXPECT_EQ(Bytes(empty), (std::vector<uint8_t>{2, 3, 4}));
  EXPECT_EQ(empty.GetCursor(), 0);

  EXPECT_EQ(CopyMemoryToBuffer(&dst, nullptr, 4, 0, 4, 0, false, false, false), -1);
  EXPECT_EQ(CopyMemoryToBuffer(&dst, src.GetData(), 0, 0, 4, 0, false, false, false), -1);
}

TEST(BufferCopy, MemoryToMemory) {
  const std::vector<uint8_t> src = Iota(6);
  uint8_t dst[4] = {};
  EXPECT_EQ(CopyMemoryToMemory(dst, 4, src.data(), 6, 0, 6, 2, true, false), 0);  // 2 + 6 wraps round to 0
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 4), (std::vector<uint8_t>{3, 4, 5, 6}));
  EXPECT_EQ(CopyMemoryToMemory(dst, 4, src.data(), 6, 0, 6, -2, false, false), 4);  // offset 0, cut to 4
  EXPECT_EQ(CopyMemoryToMemory(nullptr, 4, src.data(), 6, 0, 6, 0, false, false), -1);
  // A non-wrapping block keeps the copy inside it: from offset 2 only two bytes
  // fit, and an offset at its end copies nothing.
  uint8_t guarded[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(CopyMemoryToMemory(guarded, 4, src.data(), 6, 0, 6, 2, false, false), 4);
  EXPECT_EQ(std::vector<uint8_t>(guarded, guarded + 6), (std::vector<uint8_t>{9, 9, 1, 2, 9, 9}));
  EXPECT_EQ(CopyMemoryToMemory(guarded, 4, src.data(), 6, 0, 6, 4, false, false), -1);
}

TEST(BufferFill, AlignedAndStrided) {
  RValue one = MakeReal(1), seven = MakeReal(7);
  Buffer_Standard a1(12, BUFFER_FIXED, 1);
  std::fill(a1.GetData(), a1.GetData() + 12, 0xEE);
  a1.Fill(0, 10, BUFFER_U32, &one, -1, true);
  EXPECT_EQ(Bytes(a1), (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0xEE, 0xEE}));

  Buffer_Standard a8(20, BUFFER_FIXED, 8);
  std::fill(a8.GetData(), a8.GetData() + 20, 0xEE);
  a8.Fill(2, 16, BUFFER_U16, &seven, -1, true);
  EXPECT_EQ(Bytes(a8), (std::vector<uint8_t>{0xEE, 0xEE, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0xEE, 0xEE}));

  Buffer_Standard strided(8, BUFFER_FIXED, 1);
  std::fill(strided.GetData(), strided.GetData() + 8, 0xEE);
  strided.Fill(0, 8, BUFFER_U8, &seven, 3, false);  // gaps left as they are
  EXPECT_EQ(Bytes(strided), (std::vector<uint8_t>{7, 0xEE, 0xEE, 7, 0xEE, 0xEE, 7, 0xEE}));

  // Elements as wide as the stride leave no gap between them; a rest shorter
  // than one element is the last gap and ends the fill.
  Buffer_Standard tight(6, BUFFER_FIXED, 1);
  std::fill(tight.GetData(), tight.GetData() + 6, 0xEE);
  tight.Fill(0, 5, BUFFER_U16, &seven, 2, true);
  EXPECT_EQ(Bytes(tight), (std::vector<uint8_t>{7, 0, 7, 0, 0, 0xEE}));

  Buffer_Standard wrap(4, BUFFER_WRAP, 1);
  wrap.Fill(3, 4, BUFFER_U8, &seven, -1, true);
  EXPECT_EQ(Bytes(wrap), (std::vector<uint8_t>{7, 7, 7, 7}));

  for (int32_t refused : {int32_t{BUFFER_F16}, int32_t{BUFFER_U64}, 0, 14}) {
    Buffer_Standard b(4, BUFFER_FIXED, 1);
    b.Fill(0, 4, refused, &one, -1, true);
    EXPECT_EQ(Bytes(b), std::vector<uint8_t>(4, 0)) << refused;
  }
  EXPECT_EQ(a1.GetCursor(), 0);
}

// An empty text as buffer_text is an element of no bytes, which the fill
// would never get past: it fills nothing. As buffer_string it is its zero
// byte, written over the whole range.
TEST(BufferFill, AnEmptyTextFillsNothingAsTextAndZerosAsString) {
  RValue empty = MakeUndefined();
  RValue_SetString(&empty, "");
  for (auto [type, after] : {std::pair{int32_t{BUFFER_TEXT}, uint8_t{0xEE}}, {int32_t{BUFFER_STRING}, uint8_t{0}}}) {
    Buffer_Standard b(6, BUFFER_FIXED, 1);
    std::fill(b.GetData(), b.GetData() + 6, 0xEE);
    b.Fill(0, 6, type, &empty, -1, true);
    EXPECT_EQ(Bytes(b), std::vector<uint8_t>(6, after)) << type;
  }
  RValue_Release(&empty);
}

TEST(BufferText, Base64) {
  Buffer_Standard b(2, BUFFER_FIXED, 1);
  Fill(b, "ab");
  RValue out = MakeUndefined();
  b.Base64Encode(&out, 0, -1);
  EXPECT_EQ(Text(out), "YWI=");

  IBuffer decoded;
  ASSERT_TRUE(decoded.Base64Decode("YWJj", 0, -1));
  EXPECT_EQ(Bytes(decoded), (std::vector<uint8_t>{0x61, 0x62, 0x63, 0, 0, 0, 0}));
  EXPECT_EQ(decoded.GetUsedSize(), 7);
  EXPECT_FALSE(decoded.Base64Decode(nullptr, 0, -1));
  RValue_Release(&out);
}

TEST(BufferText, Digests) {
  Buffer_Standard abc(3, BUFFER_FIXED, 1);
  Fill(abc, "abc");
  RValue out = MakeUndefined();
  abc.MD5(&out, 0, -1);
  EXPECT_EQ(Text(out), "900150983cd24fb0d6963f7d28e17f72");
  abc.SHA1(&out, 0, -1);
  EXPECT_EQ(Text(out), "a9993e364706816aba3e25717850c26c9cd0d89d");
  abc.MD5(&out, 1, 99);  // cut to the block
  EXPECT_EQ(Text(out), "5360af35bde9ebd8f01f492dc059593c");

  Buffer_Standard wrap(4, BUFFER_WRAP, 1);
  Fill(wrap, "abcd");
  wrap.MD5(&out, 2, 6);  // c d a b c d
  EXPECT_EQ(Text(out), "6f92a4db06ae93387eedb3c8e67f0c3b");
  wrap.SHA1(&out, -2, 6);
  EXPECT_EQ(Text(out), "26634f6c3d60c224c1f7d66c731d716a05526e57");

  Buffer_Standard empty(0, BUFFER_FIXED, 1);
  RValue untouched = MakeReal(9);
  empty.MD5(&untouched, 0, -1);
  EXPECT_EQ(untouched.real, 9.0);
  empty.SHA1(&out, 0, -1);  // the digest of nothing
  EXPECT_EQ(Text(out), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  RValue_Release(&out);
}

class BufferFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root = UniqueTempFolder();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "save");
    std::filesystem::create_directories(root / "game");
    UseFolders(root / "save", root / "game");
  }
  void TearDown() override {
    files::SetFolders(files::Folders{});
    std::filesystem::remove_all(root);
  }
  void Put(const std::filesystem::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  std::filesystem::path root;
};

TEST_F(BufferFiles, SaveAndLoadRanges) {
  Buffer_Standard b(6, BUFFER_FIXED, 1);
  Fill(b, "abcdef");
  ASSERT_TRUE(b.Save("sub/part.bin", 2, 3));
  std::ifstream in(root / "save/sub/part.bin", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "cde");

  IBuffer loaded;  // an empty buffer takes the whole file
  ASSERT_TRUE(loaded.Load("sub/part.bin", 0, -1, 0));
  EXPECT_EQ(loaded.GetSize(), 3);
  EXPECT_EQ(loaded.GetUsedSize(), 3);

  Buffer_Standard fixed(4, BUFFER_FIXED, 1);  // keeps only what fits
  ASSERT_TRUE(fixed.Load("sub/part.bin", 1, -1, 3));
  EXPECT_EQ(Bytes(fixed), (std::vector<uint8_t>{0, 0, 0, 'd'}));

  Put(root / "save/empty.bin", "");  // an empty file loads as nothing
  IBuffer fromEmpty;
  ASSERT_TRUE(fromEmpty.Load("empty.bin", 0, -1, 0));
  EXPECT_EQ(fromEmpty.GetSize(), 0);
  EXPECT_EQ(fromEmpty.Write(BUFFER_U16, 7.0), 0);  // and grows from nothing
  EXPECT_EQ(fromEmpty.GetSize(), 2);

  Put(root / "game/bundled.bin", "xyz");  // the game's folder after the save area
  ASSERT_TRUE(fixed.Load("bundled.bin", 0, 2, 0));
  EXPECT_EQ(fixed.GetData()[1], 'y');
}

TEST_F(BufferFiles, NamesNeverLeaveTheirFolder) {
  Put(root / "secret.bin", "top");
  Buffer_Standard b(4, BUFFER_FIXED, 1);
  for (const char* bad : {"../secret.bin", "sub/../../secret.bin", "..\\secret.bin", "/etc/passwd", ""}) {
    EXPECT_FALSE(b.Load(bad, 0, -1, 0)) << bad;
    EXPECT_FALSE(b.Save(bad, 0, -1)) << bad;
  }
  EXPECT_EQ(Bytes(b), std::vector<uint8_t>(4, 0));
  EXPECT_FALSE(std::filesystem::exists(root / "x"));
  EXPECT_TRUE(Data_IsSafeName("a..b/c.bin"));
  EXPECT_FALSE(b.Load("https://example.invalid/x", 0, -1, 0));
  EXPECT_FALSE(b.Load("missing.bin", 0, -1, 0));
}
