#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>  // mkstemp
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/memory.h"
#include "runner/core/stream.h"
#include "tests/support/capture_console.h"

namespace {

std::vector<uint8_t> Bytes(const CStream& s, int64_t n) { return {s.GetData(), s.GetData() + n}; }

// Compressible but not trivial: text with a counter in it.
std::vector<uint8_t> SampleData(size_t n) {
  std::vector<uint8_t> data;
  for (size_t i = 0; data.size() < n; ++i) {
    std::string line = "line " + std::to_string(i * 7919 % 1000) + " of the sample\n";
    data.insert(data.end(), line.begin(), line.end());
  }
  data.resize(n);
  return data;
}

struct FreeText {
  void operator()(char* p) const { KW_FREE(p); }
};
using Text = std::unique_ptr<char, FreeText>;

}  // namespace

TEST(CStream, WritesGrowTheBlockGeometrically) {
  CStream s(0);
  EXPECT_EQ(s.GetData(), nullptr);
  s.WriteInteger(1);
  EXPECT_EQ(s.GetSize(), 4);
  s.WriteInteger(2);
  EXPECT_EQ(s.GetSize(), 8);
  s.WriteReal(3.0);  // max(16, 2 * 8)
  EXPECT_EQ(s.GetSize(), 16);
  s.WriteInteger(4);  // max(20, 32): the extra bytes are zero
  EXPECT_EQ(s.GetSize(), 32);
  EXPECT_EQ(s.GetPosition(), 20);
  for (int64_t i = 20; i < 32; ++i) EXPECT_EQ(s.GetData()[i], 0) << i;

  s.SetPosition(40);  // past the end: the gap reads as zero bytes
  s.WriteInteger(0xFFFFFFFFu);
  EXPECT_EQ(s.GetSize(), 64);
  s.SetPosition(32);
  EXPECT_EQ(s.ReadReal(), 0.0);
  EXPECT_EQ(s.ReadInteger(), 0xFFFFFFFFu);
}

TEST(CStream, NumbersAreLittleEndianAndRoundTrip) {
  CStream s(0);
  s.WriteInteger(0x01020304u);
  s.WriteReal(1.0);
  s.WriteReal(-0.1);
  EXPECT_EQ(Bytes(s, 12), (std::vector<uint8_t>{4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  s.SetPosition(0);
  EXPECT_EQ(s.ReadInteger(), 0x01020304u);
  EXPECT_EQ(s.ReadReal(), 1.0);
  EXPECT_EQ(s.ReadReal(), -0.1);
}

TEST(CStream, ReadsPastTheEndReturnNothingAndKeepThePosition) {
  CStream s(7);
  s.SetPosition(4);
  EXPECT_EQ(s.ReadInteger(), 0u);  // 3 bytes left
  EXPECT_EQ(s.GetPosition(), 4);
  EXPECT_EQ(s.ReadReal(), 0.0);
  EXPECT_EQ(s.GetPosition(), 4);

  uint8_t buffer[16];
  EXPECT_EQ(s.Read(buffer, 16), 3);  // a partial read takes what is there
  EXPECT_EQ(s.GetPosition(), 7);
  EXPECT_EQ(s.Read(buffer, 1), 0);
  s.SetPosition(100);
  EXPECT_EQ(s.Read(buffer, 4), 0);
  EXPECT_EQ(s.ReadInteger(), 0u);
  EXPECT_EQ(s.Read(nullptr, 4), 0);
}

TEST(CStream, SeekOrigins) {
  CStream s(10);
  struct Case {
    int64_t offset;
    int origin;
    int64_t expected;
  };
  const Case cases[] = {{3, 0, 3}, {2, 1, 5}, {-1, 2, 9}, {4, 7, 9}, {-50, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(s.Seek(c.offset, c.origin), c.expected) << c.offset << "," << c.origin;
}

TEST(CStream, StringsRoundTripAndARunawayLengthReadsWhatRemains) {
  CStream s(0);
  s.WriteString("hello");
  s.WriteString(nullptr);
  s.WriteString("");
  EXPECT_EQ(Bytes(s, 9), (std::vector<uint8_t>{5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'}));
  s.SetPosition(0);
  char* text = nullptr;
  s.ReadString(&text);
  EXPECT_STREQ(text, "hello");
  KW_FREE(text);
  s.ReadString(&text);
  EXPECT_EQ(text, nullptr);
  s.ReadString(&text);
  EXPECT_EQ(text, nullptr);

  // A stored length far past the data: the text is what remains, with no
  // block sized by the length and no read past the data.
  CStream bad(0);
  bad.WriteInteger(0xFFFFFFF0u);
  bad.Write("abc", 3);
  bad.SetPosition(0);
  int64_t size = bad.GetSize();
  bad.ReadString(&text);
  EXPECT_STREQ(text, "abc");
  KW_FREE(text);
  EXPECT_EQ(bad.GetPosition(), size);
  EXPECT_EQ(bad.GetSize(), size);
}

TEST(CStream, HexConversions) {
  CStream s(8);
  char* hex = nullptr;
  s.ConvertToHex(&hex);
  EXPECT_EQ(hex, nullptr);  // nothing written yet, though the block has 8 bytes
  const uint8_t bytes[] = {0x01, 0xAB};
  s.Write(bytes, 2);
  s.ConvertToHex(&hex);
  EXPECT_STREQ(Text(hex).get(), "01AB");  // only what was written, not the zero tail

  struct Case {
    const char* text;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"zz41", {0x41}}, {"0a1Bff", {0x0A, 0x1B, 0xFF}},
      {"4", {}},        {"41g2433", {0x41, 0x43}},  // "g2" is skipped, the lone trailing "3" too
      {"", {}},
  };
  for (const Case& c : cases) {
    CStream t(0);
    t.ConvertFromHex(c.text);
    EXPECT_EQ(t.GetPosition(), 0);
    ASSERT_EQ(t.GetSize(), static_cast<int64_t>(c.bytes.size())) << c.text;
    EXPECT_EQ(Bytes(t, t.GetSize()), c.bytes) << c.text;
  }

  // A write past the end of hex-made data leaves zeros in the gap, also where
  // the block had room for a skipped pair.
  CStream gap(0);
  gap.ConvertFromHex("41zz");
  gap.SetPosition(3);
  const uint8_t seven = 7;
  gap.Write(&seven, 1);
  ASSERT_EQ(gap.GetSize(), 4);
  EXPECT_EQ(Bytes(gap, 4), (std::vector<uint8_t>{0x41, 0, 0, 7}));
}

TEST(CStream, CopyFromWholePartAndBorrowedWindow) {
  CStream source(0);
  source.Write("0123456789", 10);

  CStream whole(0);
  source.SetPosition(4);
  EXPECT_EQ(whole.CopyFrom(&source, 0, false), 10);
  EXPECT_EQ(source.GetPosition(), 10);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(whole.GetData()), 10), "0123456789");

  CStream part(0);
  source.SetPosition(6);
  EXPECT_EQ(part.CopyFrom(&source, 100, false), 4);  // only what remains
  EXPECT_EQ(source.GetPosition(), 10);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(part.GetData()), 4), "6789");

  CStream window(0);
  source.SetPosition(2);
  EXPECT_EQ(window.CopyFrom(&source, 5, true), 5);
  EXPECT_TRUE(window.IsBorrowed());
  EXPECT_EQ(window.GetData(), source.GetData() + 2);
  EXPECT_EQ(window.GetSize(), 5);
  EXPECT_EQ(window.GetPosition(), 5);
  EXPECT_EQ(source.GetPosition(), 7);

  // A count of 0 takes the whole source, also when a window was asked for.
  CStream wholeAsked(0);
  source.SetPosition(3);
  EXPECT_EQ(wholeAsked.CopyFrom(&source, 0, true), 10);
  EXPECT_FALSE(wholeAsked.IsBorrowed());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wholeAsked.GetData()), 10), "0123456789");
  EXPECT_EQ(source.GetPosition(), 10);
  source.SetPosition(7);

  // A window never reaches past its source.
  CStream tooLong(0);
  EXPECT_EQ(tooLong.CopyFrom(&source, 4, true), -1);
  EXPECT_EQ(tooLong.GetData(), nullptr);
  EXPECT_EQ(source.GetPosition(), 7);

  // Growing a window copies it: the source's block is not touched.
  window.Write("XY", 2);
  EXPECT_FALSE(window.IsBorrowed());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(source.GetData()), 10), "0123456789");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(window.GetData()), 7), "23456XY");
}

TEST(CStream, CompressedBlocksRoundTrip) {
  for (size_t n : {size_t{0}, size_t{1}, size_t{100}, size_t{200000}}) {
    std::vector<uint8_t> data = SampleData(n);
    CStream s(0);
    s.WriteInteger(0xCAFEu);  // something before the block
    ASSERT_TRUE(ZCompressStream(&s, data.data(), static_cast<int64_t>(n)));
    s.WriteInteger(0xBEEFu);  // and after it
    s.SetPosition(4);
    CStream* out = ZDecompressStream(&s);
    ASSERT_NE(out, nullptr) << n;
    EXPECT_EQ(out->GetPosition(), 0);
    ASSERT_GE(out->GetSize(), static_cast<int64_t>(n));
    EXPECT_EQ(Bytes(*out, static_cast<int64_t>(n)), data) << n;
    EXPECT_EQ(s.ReadInteger(), 0xBEEFu) << "the source continues after the block";
    CStream_Delete(out);
  }
}

// These run under the asan preset: any read past a buffer fails them.
TEST(CStream, DecompressingBrokenInputFailsCleanly) {
  std::vector<uint8_t> data = SampleData(50000);
  CStream good(0);
  ASSERT_TRUE(ZCompressStream(&good, data.data(), static_cast<int64_t>(data.size())));
  const int64_t blockLength = good.GetPosition() - 4;
  const uint8_t* block = good.GetData() + 4;

  auto expectFailure = [](CStream& s, const char* what) {
    s.SetPosition(0);
    CStream* out = ZDecompressStream(&s);
    EXPECT_EQ(out, nullptr) << what;
    CStream_Delete(out);
    EXPECT_EQ(s.GetPosition(), 0) << what;
  };

  {  // the length promises more bytes than the data holds
    CStream s(0);
    s.WriteInteger(static_cast<uint32_t>(blockLength));
    s.Write(block, blockLength / 2);
    CStream exact(0);  // copy into an exactly-sized block so ASan sees its end
    exact.CopyFrom(&s, 0, false);
    expectFailure(exact, "length past the data");
  }
  {  // an honest length on a cut-off zlib stream
    CStream s(0);
    s.WriteInteger(static_cast<uint32_t>(blockLength / 2));
    s.Write(block, blockLength / 2);
    expectFailure(s, "truncated stream");
  }
  {  // garbage
    CStream s(0);
    s.WriteInteger(64);
    for (int i = 0; i < 64; ++i) {
      uint8_t b = static_cast<uint8_t>(i * 37 + 11);
      s.Write(&b, 1);
    }
    expectFailure(s, "garbage");
  }
  {  // a length of 0 and a length with no bytes at all
    CStream s(0);
    s.WriteInteger(0);
    expectFailure(s, "empty block");
    CStream t(0);
    t.WriteInteger(0x7FFFFFFFu);
    expectFailure(t, "huge length");
  }
  {  // fewer than four bytes: not even a length
    CStream s(0);
    s.Write("ab", 2);
    expectFailure(s, "no length");
  }
}

// The start line is written for every block, also one whose length cannot be
// read (it reads as 0); the end line only for a block that inflated.
TEST(CStream, DecompressingLogsTheBlockLength) {
  CaptureConsole console;
  tagIConsole* const saved = g_Console.debug;
  g_Console.debug = &console;
  CStream shortStream(0);
  shortStream.Write("ab", 2);
  shortStream.SetPosition(0);
  EXPECT_EQ(ZDecompressStream(&shortStream), nullptr);
  std::vector<uint8_t> data = SampleData(10);
  CStream good(0);
  ASSERT_TRUE(ZCompressStream(&good, data.data(), static_cast<int64_t>(data.size())));
  const int64_t blockLength = good.GetPosition() - 4;
  good.SetPosition(0);
  CStream_Delete(ZDecompressStream(&good));
  g_Console.debug = saved;
  const std::vector<std::string> expected = {
      "ZDecompressStream 0\n", "ZDecompressStream " + std::to_string(blockLength) + "\n", "Done ZDecompressStream\n"};
  EXPECT_EQ(console.lines, expected);
}

TEST(CStream, InflateReportsZlibErrors) {
  const char* text = "a text compressed against a preset dictionary";
  const char* dictionary = "preset dictionary";
  uint8_t compressed[256];
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, 9), Z_OK);
  ASSERT_EQ(deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary), std::strlen(dictionary)), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text));
  z.avail_in = static_cast<uInt>(std::strlen(text));
  z.next_out = compressed;
  z.avail_out = sizeof(compressed);
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  int64_t length = static_cast<int64_t>(sizeof(compressed) - z.avail_out);
  deflateEnd(&z);

  CStream source(0), out(0);
  source.Write(compressed, length);
  source.SetPosition(0);
  EXPECT_EQ(CStream::Inflate(&source, &out), Z_DATA_ERROR);  // we never have the dictionary

  CStream garbage(0), out2(0);
  garbage.Write("\xFF\xFF\xFF\xFF", 4);
  garbage.SetPosition(0);
  EXPECT_EQ(CStream::Inflate(&garbage, &out2), Z_DATA_ERROR);
}

TEST(CStream, UnscrambleUndoesScrambleWithinTheRange) {
  const std::string text = "the script source, scrambled for storage";
  CStream s(0);
  s.Write(text.data(), static_cast<int64_t>(text.size()));
  s.Scramble(12345, 4, 10);
  std::string scrambled(reinterpret_cast<char*>(s.GetData()), text.size());
  EXPECT_EQ(scrambled.substr(0, 4), "the ");
  EXPECT_NE(scrambled.substr(4, 10), text.substr(4, 10));
  EXPECT_EQ(scrambled.substr(14), text.substr(14));

  s.Unscramble(12345, 4, 10);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s.GetData()), text.size()), text);

  // count < 1 runs to the end; a start past the data touches nothing.
  s.Scramble(7, 0, 0);
  s.Scramble(7, 1000, 5);
  s.Unscramble(7, 0, -1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s.GetData()), text.size()), text);
  s.Unscramble(8, 0, 0);  // another seed is another permutation
  EXPECT_NE(std::string(reinterpret_cast<char*>(s.GetData()), text.size()), text);
}

TEST(CStream, LoadFromFileSkipsAHeader) {
  std::string path = ::testing::TempDir() + "stream_load_XXXXXX";
  int fd = mkstemp(path.data());  // a name of its own: parallel runs share the temp folder
  ASSERT_GE(fd, 0);
  std::FILE* f = fdopen(fd, "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("HDpayload", f);
  std::fclose(f);

  CStream s(3);
  EXPECT_TRUE(s.LoadFromFile(path.c_str(), 2));
  EXPECT_EQ(s.GetSize(), 7);
  EXPECT_EQ(s.GetPosition(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s.GetData()), 7), "payload");

  EXPECT_FALSE(s.LoadFromFile(path.c_str(), 9));  // nothing after the skip
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_FALSE(s.LoadFromFile((path + ".missing").c_str(), 0));
  EXPECT_EQ(s.GetData(), nullptr);
  std::remove(path.c_str());
}
