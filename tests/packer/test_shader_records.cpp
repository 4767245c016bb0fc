// Shader records read from a package: every offset and count is checked
// against the package, so a malformed record refuses the package with a
// line naming SHDR and the fault, and nothing of it is kept.
#include <functional>

#include "package_test_util.h"
#include "tools/packer/package_writer.h"

using namespace package;
using namespace pkgtest;

namespace {

// The demo package with two shader slots: an empty one and a record with an
// extra block of version 1.
const std::vector<uint8_t>& WithShader() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> demo = PackDemo();
    ScopedCapture capture;
    LoadResult loaded = LoadPackage(demo);
    EXPECT_TRUE(loaded.ok());
    Game g = loaded.package->game();
    Shader sh;
    sh.name = "sh_glow";
    sh.texts[kGlslEsVertex] = "void main() { gl_Position = vec4(0.0); }";
    sh.texts[kGlslEsFragment] = "void main() { gl_FragColor = vec4(1.0); }";
    sh.attributes = {"in_Position", std::nullopt};
    sh.hasExtra = true;
    sh.extraVersion = 1;
    g.shaders = {std::nullopt, sh};
    packer::WriteResult w = packer::WritePackage(g);
    EXPECT_TRUE(w.ok()) << w.error;
    return w.bytes;
  }();
  return bytes;
}

TEST(ShaderRecords, AWellFormedRecordKeepsItsSlotTextsAndAttributes) {
  ScopedCapture capture;
  LoadResult r = LoadPackage(WithShader());
  ASSERT_TRUE(r.ok()) << r.error.chunk << ": " << r.error.fault;
  const Game& g = r.package->game();
  ASSERT_EQ(g.shaders.size(), 2u);
  EXPECT_FALSE(g.shaders[0]);
  ASSERT_TRUE(g.shaders[1]);
  EXPECT_EQ(g.shaders[1]->name, "sh_glow");
  EXPECT_EQ(g.shaders[1]->texts[kGlslEsFragment], "void main() { gl_FragColor = vec4(1.0); }");
  EXPECT_FALSE(g.shaders[1]->texts[kGlslVertex]);
  EXPECT_EQ(g.shaders[1]->attributes, (std::vector<std::optional<std::string>>{"in_Position", std::nullopt}));
}

// Of the extra block's version 2, the two further blocks are named by their
// offsets only: their size words are not read.
TEST(ShaderRecords, TheTwoFurtherDataBlocksKeepNoSize) {
  std::vector<uint8_t> demo = PackDemo();
  ScopedCapture capture;
  LoadResult loaded = LoadPackage(demo);
  ASSERT_TRUE(loaded.ok());
  Game g = loaded.package->game();
  Shader sh;
  sh.name = "sh_two_blocks";
  sh.hasExtra = true;
  sh.extraVersion = 2;
  sh.blocks[4].size = 77;
  sh.blocks[5].size = 99;
  g.shaders = {sh};
  packer::WriteResult w = packer::WritePackage(g);
  ASSERT_TRUE(w.ok()) << w.error;
  LoadResult r = LoadPackage(w.bytes);
  ASSERT_TRUE(r.ok()) << r.error.chunk << ": " << r.error.fault;
  const Shader& back = *r.package->game().shaders[0];
  EXPECT_EQ(back.extraVersion, 2u);
  EXPECT_EQ(back.blocks[4].size, 0u);
  EXPECT_EQ(back.blocks[5].size, 0u);
}

struct Case {
  const char* name;
  std::function<void(std::vector<uint8_t>&, uint32_t record)> mutate;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MalformedShader : public ::testing::TestWithParam<Case> {};

TEST_P(MalformedShader, IsRefusedNamingTheChunk) {
  std::vector<uint8_t> bytes = WithShader();
  GetParam().mutate(bytes, RecordOffset(bytes, "SHDR", 1));
  ScopedCapture capture;
  LoadResult r = LoadPackage(bytes);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error.chunk, "SHDR");
  EXPECT_FALSE(r.error.fault.empty());
  EXPECT_FALSE(r.package);
}

const Case kCases[] = {
    {"RecordPastTheEnd", [](auto& b, uint32_t) { Put32(b, Chunks(b).at("SHDR").body + 8, uint32_t(b.size() - 4)); }},
    {"NamePastTheEnd", [](auto& b, uint32_t rec) { Put32(b, rec, uint32_t(b.size() + 16)); }},
    {"TextPastTheEnd", [](auto& b, uint32_t rec) { Put32(b, rec + 12, 0xFFFFFFF0u); }},
    {"HugeAttributeCount", [](auto& b, uint32_t rec) { Put32(b, rec + 40, 0x40000000u); }},
    {"AttributeNamePastTheEnd", [](auto& b, uint32_t rec) { Put32(b, rec + 44, uint32_t(b.size())); }},
    {"DataBlockPastTheEnd",
     [](auto& b, uint32_t rec) {
       // The extra block follows the two attribute names: version, then (offset, size) pairs.
       Put32(b, rec + 56, uint32_t(b.size() - 8));
       Put32(b, rec + 60, 64);
     }},
};
INSTANTIATE_TEST_SUITE_P(Cases, MalformedShader, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
