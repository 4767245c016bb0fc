// base64 and the MD5 and SHA-1 built-ins: texts as UTF-8 and as UTF-16
// units, files from the save area before the game's folder.
#include <fstream>

#include "runner/services/service_group.h"
#include "tests/services/services_fixture.h"

namespace {

class Digests : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    InitVexoFunctions();
  }
  static std::string Text(const char* builtin, RValue arg) {
    CallResult c(builtin, {arg});
    return c.Text();
  }
  static void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
};

TEST_F(Digests, TextDigestsAgainstKnownValues) {
  const struct {
    const char* builtin;
    const char* text;
    const char* digest;
  } cases[] = {
      {"md5_string_utf8", "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"md5_string_utf8", "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"sha1_string_utf8", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      // UTF-16 units: 61 00 62 00 63 00, and E9 00 for the two-byte e acute.
      {"md5_string_unicode", "abc", "ce1473cf80c6b3fda8e3dfc006adc315"},
      {"sha1_string_unicode", "h\xC3\xA9", "ba61a48b2fe0e8603e83224db8775723f39099c1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.builtin, S(c.text)), c.digest) << c.builtin << " " << c.text;
}

TEST_F(Digests, Base64RoundTripAndStopAtForeignCharacter) {
  EXPECT_EQ(Text("base64_encode", S("Many hands")), "TWFueSBoYW5kcw==");
  EXPECT_EQ(Text("base64_decode", S("TWFueSBoYW5kcw==")), "Many hands");
  EXPECT_EQ(Text("base64_encode", S("")), "");
  // Decoding stops at the space: only the part before it is decoded.
  EXPECT_EQ(Text("base64_decode", S("YWJj ZGVm")), "abc");
}

TEST_F(Digests, FilesFromTheSaveAreaFirst) {
  std::string bytes;
  for (int i = 0; i < 2049; ++i) bytes += static_cast<char>(i % 251);
  Write(area.root / "save" / "two_chunks.bin", bytes);
  Write(area.root / "save" / "one_chunk.bin", bytes.substr(0, 2048));
  Write(area.root / "save" / "both.txt", "save copy");
  Write(area.root / "game" / "both.txt", "game copy");
  Write(area.root / "game" / "game_only.txt", "game copy");
  EXPECT_EQ(Text("md5_file", S("two_chunks.bin")), "cb7fabac9ac9fd2cb4e79a6d12c8308e");
  EXPECT_EQ(Text("sha1_file", S("one_chunk.bin")), "b473a1c7d3ec7fa9036b3158a979dc0c65ab6d98");
  EXPECT_EQ(Text("md5_file", S("both.txt")), "0a3da00edef4b5059db16c1b0799bbfb");
  EXPECT_EQ(Text("md5_file", S("game_only.txt")), "c12babbb89289bceb60d15f81299e060");
  // A missing file gives a string with no text.
  CallResult missing("sha1_file", {S("nowhere.bin")});
  EXPECT_EQ(missing.Text(), "<not a string>");
}

}  // namespace
