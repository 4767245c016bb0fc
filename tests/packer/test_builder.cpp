#include <unistd.h>

// The package builder's refusals: each broken rule names the file and the
// field at fault, and no package is produced.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "package_test_util.h"
#include "runner/package/vector_block.h"
#include "tools/packer/image.h"

using namespace pkgtest;
namespace fs = std::filesystem;

namespace {

struct TreeCase {
  const char* name;
  std::map<std::string, std::string> files;  // added to (or replacing) a minimal valid tree
  const char* file;
  const char* field;
  const char* message;  // a part of the message
};
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

fs::path WriteTree(const std::string& name, const std::map<std::string, std::string>& extra) {
  fs::path root = fs::path(::testing::TempDir()) / ("tree_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(root);
  std::map<std::string, std::string> files = {
      {"game.json", R"({ "name": "t" })"},
      {"rooms/rm.json", R"({ })"},
  };
  for (const auto& [k, v] : extra) files[k] = v;
  for (const auto& [rel, text] : files) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  }
  return root;
}

packer::PackOptions Table() {
  packer::PackOptions o;
  o.scriptTable = {"ksc_Script_scr_a", "ksc_Object_obj_a_Create_0"};
  return o;
}

class TreeRefused : public ::testing::TestWithParam<TreeCase> {};

TEST_P(TreeRefused, NamesFileAndField) {
  const TreeCase& c = GetParam();
  packer::PackResult r = packer::PackTree(WriteTree(c.name, c.files), Table());
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.bytes.empty());
  EXPECT_EQ(r.error->file, c.file);
  EXPECT_EQ(r.error->field, c.field);
  EXPECT_NE(r.error->message.find(c.message), std::string::npos) << r.error->Text();
}

const TreeCase kRefusals[] = {
    {"PinTakenTwice",
     {{"objects/obj_a.json", R"({ "index": 0 })"}, {"objects/obj_b.json", R"({ "index": 0 })"}},
     "objects/obj_b.json",
     "index",
     "already pinned by objects/obj_a.json"},
    {"UnknownSprite",
     {{"objects/obj_a.json", R"({ "sprite": "spr_missing" })"}},
     "objects/obj_a.json",
     "sprite",
     "no sprite named \"spr_missing\""},
    {"CodeNotInTheScriptTable",
     {{"objects/obj_a.json", R"({ "events": [ { "type": "step", "code": "ksc_Object_obj_a_Step_0" } ] })"}},
     "objects/obj_a.json",
     "events[0].code",
     "is not in the script table"},
    {"ScriptWithoutCompiledCode",
     {{"scripts/scr_b.json", "{}"}},
     "scripts/scr_b.json",
     "code",
     "\"ksc_Script_scr_b\" is not in the script table"},
    {"EventDefinedTwice",
     {{"objects/obj_a.json",
       R"({ "events": [ { "type": "create", "code": "ksc_Object_obj_a_Create_0" },
                        { "type": "create", "code": "ksc_Script_scr_a" } ] })"}},
     "objects/obj_a.json",
     "events[1].subtype",
     "already defined"},
    {"UnknownEventType",
     {{"objects/obj_a.json", R"({ "events": [ { "type": "jump" } ] })"}},
     "objects/obj_a.json",
     "events[0].type",
     "unknown event type"},
    {"OwnParent",
     {{"objects/obj_a.json", R"({ "parent": "obj_a" })"}},
     "objects/obj_a.json",
     "parent",
     "its own parent"},
    {"GameNameLeavesTheSaveFolder", {{"game.json", R"({ "name": "../evil" })"}}, "game.json", "name", "save folder"},
    {"SteamFlag", {{"game.json", R"({ "name": "t", "info_flags": 4096 })"}}, "game.json", "info_flags", "0x1000"},
    {"SwitchWordNotHex",
     {{"game.json", R"({ "name": "t", "options": { "switch_word": "12" } })"}},
     "game.json",
     "options.switch_word",
     "hex"},
    {"RoomOrderNamesAMissingRoom",
     {{"game.json", R"({ "name": "t", "room_order": ["rm", "rm_gone"] })"}},
     "game.json",
     "room_order[1]",
     "no room named \"rm_gone\""},
    {"GridCharacterNotInTheLegend",
     {{"backgrounds/bg.json", "{}"},
      {"rooms/rm.json",
       R"({ "tile_layers": [ { "background": "bg", "tile_size": [16, 16], "legend": { "#": [0, 0] },
                              "grid": [ "##", "#x" ] } ] })"}},
     "rooms/rm.json",
     "tile_layers[0].grid[1]",
     "'x' is not in the legend"},
    {"NineViews",
     {{"rooms/rm.json", R"({ "views": [{},{},{},{},{},{},{},{},{}] })"}},
     "rooms/rm.json",
     "views",
     "8 view slots"},
    {"MomentAtTheSameTimeTwice",
     {{"timelines/tl.json",
       R"({ "moments": [ { "time": 5, "code": "ksc_Script_scr_a" }, { "time": 5, "code": "ksc_Script_scr_a" } ] })"}},
     "timelines/tl.json",
     "moments[1].time",
     "already exists"},
    {"MissingFrameFile",
     {{"sprites/spr.json", R"({ "frames": ["nothing.png"] })"}},
     "sprites/spr.json",
     "frames[0]",
     "does not exist"},
    {"FramesOfDifferentSizes",
     {{"sprites/a.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)"},
      {"sprites/b.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="5" height="4"/>)"},
      {"sprites/spr.json", R"({ "frames": ["a.svg", "b.svg"] })"}},
     "sprites/spr.json",
     "frames[1]",
     "size of the first"},
    {"BoxOutsideTheImage",
     {{"sprites/a.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)"},
      {"sprites/spr.json", R"({ "frames": ["a.svg"], "bbox": { "left": 0, "top": 0, "right": 4, "bottom": 3 } })"}},
     "sprites/spr.json",
     "bbox",
     "does not lie inside"},
    {"DetailWithAPreciseMask",
     {{"sprites/a.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)"},
      {"sprites/spr.json", R"({ "frames": ["a.svg"], "detail": 3 })"}},
     "sprites/spr.json",
     "detail",
     "mask"},
    {"WrongFieldType",
     {{"rooms/rm.json", R"({ "width": "wide" })"}},
     "rooms/rm.json",
     "width",
     "expected a whole number"},
    {"NotJson", {{"paths/pth.json", "{ points: "}}, "paths/pth.json", "", "not valid JSON"},
    {"PathPointWithOneNumber",
     {{"paths/pth.json", R"({ "points": [[1, 2], [3]] })"}},
     "paths/pth.json",
     "points[1]",
     "expected 2 to 3 numbers"},
};

INSTANTIATE_TEST_SUITE_P(Package, TreeRefused, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// The options chunk carries the tree's whole switch word, the named switches
// over it, and a set word 14 as the byte 255.
TEST(TreeBuilder, TheOptionsChunkHoldsTheSwitchWordAndWordFourteen) {
  fs::path tree = WriteTree("options", {{"game.json", R"({ "name": "t", "options": {
      "switch_word": "0x00CC7A36", "word_14": true, "show_cursor": false } })"}});
  packer::PackResult packed = packer::PackTree(tree, Table());
  ASSERT_TRUE(packed.ok()) << packed.error->Text();
  const std::vector<uint8_t>& b = packed.bytes;
  auto le32 = [&](size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
  };
  size_t body = 0;
  for (size_t at = 8; at + 8 <= b.size(); at += 8 + le32(at + 4)) {
    if (std::memcmp(&b[at], "OPTN", 4) == 0) body = at + 8;
  }
  ASSERT_NE(body, 0u) << "no OPTN chunk";
  ASSERT_LE(body + 64, b.size());
  EXPECT_EQ(le32(body + 2 * 4), 0x00CC7A36u & ~(1u << package::kOptShowCursor));
  EXPECT_EQ(le32(body + 14 * 4), 255u);

  ScopedCapture capture;
  package::LoadResult r = package::LoadPackage(packed.bytes);
  ASSERT_TRUE(r.ok()) << r.error.fault;
  EXPECT_TRUE(r.package->game().options.word14);
}

TEST(TreeBuilder, SvgFramesAreRasterisedAtTheirSize) {
  fs::path tree = WriteTree("svg", {{"sprites/a.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="6">
                                       <rect x="2" y="1" width="3" height="4" fill="#ff0000"/></svg>)"},
                                    {"sprites/spr.json", R"({ "frames": ["a.svg"] })"}});
  packer::BuildResult r = packer::BuildGame(tree, Table());
  ASSERT_TRUE(r.ok()) << r.error.Text();
  const package::Sprite& s = *r.built->game.sprites[0];
  EXPECT_EQ(s.width, 8);
  EXPECT_EQ(s.height, 6);
  EXPECT_EQ(s.bboxLeft, 2);
  EXPECT_EQ(s.bboxRight, 4);
  EXPECT_EQ(s.bboxTop, 1);
  EXPECT_EQ(s.bboxBottom, 4);
}

// Art drawn scaled up keeps its resolution: with detail 3 the texture holds
// the frame at three times its size and its page entry stands for the
// sprite's own size, which the box and the drawing use.
TEST(TreeBuilder, DetailKeepsTheSpriteSizeAndRasterisesItsTextureLarger) {
  fs::path tree = WriteTree("detail",
                            {{"sprites/a.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="6">
                                          <rect x="2" y="1" width="3" height="4" fill="#ff0000"/></svg>)"},
                             {"sprites/spr.json", R"({ "frames": ["a.svg"], "detail": 3,
                                                               "mask": "rectangle", "bbox": "full" })"}});
  packer::BuildResult r = packer::BuildGame(tree, Table());
  ASSERT_TRUE(r.ok()) << r.error.Text();
  const package::Game& g = r.built->game;
  const package::Sprite& s = *g.sprites[0];
  EXPECT_EQ(s.width, 8);
  EXPECT_EQ(s.height, 6);
  const package::TexturePageEntry& e = g.texturePages[size_t(s.frames[0])];
  EXPECT_EQ(e.width, 24);
  EXPECT_EQ(e.height, 18);
  EXPECT_EQ(e.targetWidth, 8);
  EXPECT_EQ(e.targetHeight, 6);
  EXPECT_EQ(e.fullWidth, 8);
  EXPECT_EQ(e.fullHeight, 6);
}

// A texture group's images share pages only with one another, however much
// room the other pages have; the images of no group keep theirs together.
TEST(TreeBuilder, ATextureGroupFillsPagesOfItsOwn) {
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="6">
                               <rect x="0" y="0" width="8" height="6" fill="#ff0000"/></svg>)";
  fs::path tree = WriteTree("groups", {{"sprites/a.svg", svg},
                                       {"sprites/spr_plain1.json", R"({ "frames": ["a.svg"] })"},
                                       {"sprites/spr_menu1.json", R"({ "frames": ["a.svg", "a.svg"],
                                                                       "texture_group": "menu" })"},
                                       {"sprites/spr_plain2.json", R"({ "frames": ["a.svg"] })"},
                                       {"backgrounds/a.svg", svg},
                                       {"backgrounds/bg_menu1.json", R"({ "image": "a.svg",
                                                                          "texture_group": "menu" })"}});
  packer::BuildResult r = packer::BuildGame(tree, Table());
  ASSERT_TRUE(r.ok()) << r.error.Text();
  const package::Game& g = r.built->game;
  auto pageOf = [&](int32_t entry) { return g.texturePages[size_t(entry)].page; };
  auto sprite = [&](const char* name) -> const package::Sprite& {
    for (const auto& s : g.sprites)
      if (s && s->name == name) return *s;
    ADD_FAILURE() << name;
    return *g.sprites[0];
  };
  const int16_t plain = pageOf(sprite("spr_plain1").frames[0]), menu = pageOf(sprite("spr_menu1").frames[0]);
  EXPECT_NE(plain, menu);
  EXPECT_EQ(pageOf(sprite("spr_plain2").frames[0]), plain);
  EXPECT_EQ(pageOf(sprite("spr_menu1").frames[1]), menu);
  EXPECT_EQ(pageOf(g.backgrounds[0]->texturePage), menu);
  EXPECT_EQ(g.textures.size(), 2u);
}

TEST(TreeBuilder, UnpinnedResourcesFillTheFreeSlotsAndGapsStayEmpty) {
  fs::path tree = WriteTree("pins", {{"objects/obj_a.json", R"({ "index": 1 })"},
                                     {"objects/obj_b.json", "{}"},
                                     {"objects/obj_c.json", "{}"},
                                     {"objects/obj_d.json", R"({ "index": 5 })"}});
  packer::PackResult packed = packer::PackTree(tree, Table());
  ASSERT_TRUE(packed.ok()) << packed.error->Text();
  ScopedCapture capture;
  package::LoadResult r = package::LoadPackage(packed.bytes);
  ASSERT_TRUE(r.ok());
  const auto& objects = r.package->game().objects;
  ASSERT_EQ(objects.size(), 6u);
  EXPECT_EQ(objects[0]->name, "obj_b");
  EXPECT_EQ(objects[1]->name, "obj_a");
  EXPECT_EQ(objects[2]->name, "obj_c");
  EXPECT_FALSE(objects[3]);
  EXPECT_FALSE(objects[4]);
  EXPECT_EQ(objects[5]->name, "obj_d");
}

TEST(TreeBuilder, ScriptTableRefusesADuplicateName) {
  fs::path file = fs::path(::testing::TempDir()) / ("table_" + std::to_string(getpid()) + ".txt");
  std::ofstream(file) << "# code\nksc_a\n\nksc_b\nksc_a\n";
  std::string error;
  EXPECT_FALSE(packer::ReadScriptTable(file, error));
  EXPECT_NE(error.find("\"ksc_a\" is listed twice"), std::string::npos);
}

}  // namespace

namespace {

uint32_t Be32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

TEST(TreeBuilder, SmallPagesHoldEveryImageWithoutOverlap) {
  packer::PackOptions options = DemoOptions();
  options.pageSize = 32;  // the tiles (64 x 32) and the font sheet need pages of their own
  packer::PackResult packed = packer::PackTree(DemoTree(), options);
  ASSERT_TRUE(packed.ok()) << packed.error->Text();
  ScopedCapture capture;
  package::LoadResult r = package::LoadPackage(packed.bytes);
  ASSERT_TRUE(r.ok()) << r.error.fault;
  const package::Game& g = r.package->game();
  ASSERT_GE(g.textures.size(), 4u);
  const auto& entries = g.texturePages;
  std::vector<std::pair<uint32_t, uint32_t>> reach(g.textures.size());  // how far each page's images reach
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    ASSERT_LT(size_t(e.page), g.textures.size());
    auto& [right, bottom] = reach[size_t(e.page)];
    right = std::max(right, uint32_t(e.x + e.width));
    bottom = std::max(bottom, uint32_t(e.y + e.height));
    std::span<const uint8_t> png = g.textures[size_t(e.page)]->image;
    EXPECT_LE(uint32_t(e.x + e.width), Be32(png, 16)) << i;   // IHDR width
    EXPECT_LE(uint32_t(e.y + e.height), Be32(png, 20)) << i;  // IHDR height
    for (size_t k = 0; k < i; ++k) {
      const auto& o = entries[k];
      const bool apart = o.page != e.page || e.x + e.width <= o.x || o.x + o.width <= e.x || e.y + e.height <= o.y ||
                         o.y + o.height <= e.y;
      EXPECT_TRUE(apart) << "entries " << k << " and " << i << " overlap";
    }
  }
  // A page is no larger than its images with one clear pixel past them (a
  // page of one image larger than the page size is that image's size).
  for (size_t p = 0; p < g.textures.size(); ++p) {
    std::span<const uint8_t> png = g.textures[p]->image;
    const auto [right, bottom] = reach[p];
    const bool own = right > uint32_t(options.pageSize) || bottom > uint32_t(options.pageSize);
    EXPECT_EQ(Be32(png, 16), own ? right : std::min(right + 1, uint32_t(options.pageSize))) << p;
    EXPECT_EQ(Be32(png, 20), own ? bottom : std::min(bottom + 1, uint32_t(options.pageSize))) << p;
  }
}

// The pages read ahead of the chunk pass (to start decoding them early) are
// the very images the chunk pass reads; a page chunk cut short gives none.
TEST(TreeBuilder, PagesReadAheadAreThoseOfTheChunkPass) {
  packer::PackOptions options = DemoOptions();
  options.pageSize = 32;
  packer::PackResult packed = packer::PackTree(DemoTree(), options);
  ASSERT_TRUE(packed.ok()) << packed.error->Text();
  ScopedCapture capture;
  package::LoadResult header = package::ReadPackageHeader(packed.bytes);
  ASSERT_TRUE(header.ok()) << header.error.fault;
  const std::vector<std::span<const uint8_t>> ahead = header.package->PeekTexturePageImages();
  ASSERT_FALSE(header.package->ProcessChunks());
  const package::Game& g = header.package->game();
  ASSERT_GE(g.textures.size(), 4u);
  ASSERT_EQ(ahead.size(), g.textures.size());
  for (size_t i = 0; i < ahead.size(); ++i) {
    EXPECT_EQ(ahead[i].data(), g.textures[i]->image.data()) << i;
    EXPECT_EQ(ahead[i].size(), g.textures[i]->image.size()) << i;
  }

  // The first page's image offset pointed past the end of the package.
  std::vector<uint8_t> bytes = packed.bytes;
  const size_t txtr = std::search(bytes.begin(), bytes.end(), std::begin("TXTR"), std::end("TXTR") - 1) - bytes.begin();
  ASSERT_LT(txtr + 16, bytes.size());
  uint32_t record = 0;
  std::memcpy(&record, bytes.data() + txtr + 12, 4);  // body: count, then the offset of each record
  const uint32_t beyond = uint32_t(bytes.size()) + 64;
  std::memcpy(bytes.data() + record + 4, &beyond, 4);
  package::LoadResult broken = package::ReadPackageHeader(bytes);
  ASSERT_TRUE(broken.ok());
  EXPECT_TRUE(broken.package->PeekTexturePageImages().empty());
}

}  // namespace

namespace {

TEST(TreeBuilder, SoundsAndShadersComeFromTheirFiles) {
  const std::string wave("RIFF\x24\0\0\0WAVEfmt ", 16);
  fs::path tree = WriteTree(
      "media", {{"sounds/snd_hit.json", R"({ "file": "hit.wav", "volume": 0.25 })"},
                {"sounds/hit.wav", wave},
                {"sounds/snd_music.json", R"({ "file": "music.ogg", "kind": 100 })"},
                {"shaders/sh_flat.json",
                 R"({ "vertex": "flat.vsh", "fragment": "flat.fsh",
                                            "attributes": ["in_Position", "in_Colour"] })"},
                {"shaders/flat.vsh", "void main() { gl_Position = vec4(0.0); }"},
                {"shaders/flat.fsh", "void main() { }"},
                {"shaders/sh_es.json", R"({ "vertex": "flat.vsh", "fragment": "flat.fsh", "language": "glsl_es" })"}});
  packer::PackResult packed = packer::PackTree(tree, Table());
  ASSERT_TRUE(packed.ok()) << packed.error->Text();
  ScopedCapture capture;
  package::LoadResult r = package::LoadPackage(packed.bytes);
  ASSERT_TRUE(r.ok()) << r.error.fault;
  const package::Game& g = r.package->game();

  const package::Sound& hit = *g.sounds[0];
  EXPECT_EQ(hit.name, "snd_hit");
  EXPECT_EQ(hit.kind, 101u);
  EXPECT_FLOAT_EQ(hit.volume, 0.25f);
  ASSERT_EQ(hit.dataIndex, 0);
  ASSERT_EQ(g.audio.size(), 1u);
  EXPECT_EQ(std::string(g.audio[0]->bytes.begin(), g.audio[0]->bytes.end()), wave);
  // A streamed sound stays beside the game: a file name and no AUDO entry.
  const package::Sound& music = *g.sounds[1];
  EXPECT_EQ(music.fileName, "music.ogg");
  EXPECT_EQ(music.dataIndex, -1);

  auto shader = [&](const char* name) {
    for (const auto& s : g.shaders)
      if (s && s->name == name) return *s;
    ADD_FAILURE() << name;
    return package::Shader{};
  };
  const package::Shader sh = shader("sh_flat");
  EXPECT_EQ(sh.texts[package::kGlslVertex], "void main() { gl_Position = vec4(0.0); }");
  EXPECT_EQ(sh.texts[package::kGlslFragment], "void main() { }");
  EXPECT_FALSE(sh.texts[package::kHlslVertex]);
  EXPECT_EQ(sh.attributes, (std::vector<std::optional<std::string>>{"in_Position", "in_Colour"}));
  const package::Shader es = shader("sh_es");
  EXPECT_EQ(es.texts[package::kGlslEsVertex], "void main() { gl_Position = vec4(0.0); }");
  EXPECT_EQ(es.texts[package::kGlslEsFragment], "void main() { }");
  EXPECT_FALSE(es.texts[package::kGlslVertex]);
}

TEST(TreeBuilder, ASoundFileThatIsNeitherWaveNorOggIsRefused) {
  fs::path tree = WriteTree("badsound",
                            {{"sounds/snd.json", R"({ "file": "x.wav" })"}, {"sounds/x.wav", "not a sound at all"}});
  packer::PackResult r = packer::PackTree(tree, Table());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->Text(), "sounds/snd.json: field \"file\": not a RIFF WAVE or Ogg file");
}

TEST(TreeBuilder, ASkeletonSpriteCarriesItsTextsScrambledAndItsPageImage) {
  const std::vector<uint8_t> png = packer::EncodePng(packer::Image(4, 2));
  const std::string json = R"({"bones": [{"name": "root"}]})", atlas = "page.png\nsize: 4, 2\n";
  fs::path tree = WriteTree("skeleton", {{"sprites/spr_hero.json",
                                          R"({ "origin": [2, 1],
                                               "skeleton": {"json": "hero/hero.json", "atlas": "hero/hero.atlas",
                                                            "image": "hero/page.png"} })"},
                                         {"sprites/hero/hero.json", json},
                                         {"sprites/hero/hero.atlas", atlas},
                                         {"sprites/hero/page.png", std::string(png.begin(), png.end())}});
  packer::PackResult packed = packer::PackTree(tree, Table());
  ASSERT_TRUE(packed.ok()) << packed.error->Text();
  ScopedCapture capture;
  package::LoadResult r = package::LoadPackage(packed.bytes);
  ASSERT_TRUE(r.ok()) << r.error.fault;
  const package::Sprite& s = *r.package->game().sprites[0];
  EXPECT_TRUE(s.typed);
  EXPECT_EQ(s.typedKind, 2u);
  EXPECT_EQ(s.xOrigin, 2);
  const package::SkeletonBlock& b = s.skeleton;
  EXPECT_EQ(b.imageWidth, 4u);
  EXPECT_EQ(b.imageHeight, 2u);
  EXPECT_EQ(b.image, png);
  ASSERT_EQ(b.json.size(), json.size());
  EXPECT_NE(std::string(b.json.begin(), b.json.end()), json);  // stored scrambled
  std::vector<uint8_t> text = b.json, atlasText = b.atlas;
  package::SkeletonText_Unscramble(text.data(), text.size());
  package::SkeletonText_Unscramble(atlasText.data(), atlasText.size());
  EXPECT_EQ(std::string(text.begin(), text.end()), json);
  EXPECT_EQ(std::string(atlasText.begin(), atlasText.end()), atlas);

  // A block whose lengths run past the package is refused by the reader.
  std::vector<uint8_t> bytes = packed.bytes;
  const size_t at = RecordOffset(bytes, "SPRT", 0);
  Put32(bytes, at + 72, 0x7FFFFFF0u);
  package::LoadResult bad = package::LoadPackage(bytes);
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error.fault.find("skeleton JSON"), std::string::npos) << bad.error.fault;
}

TEST(TreeBuilder, AVectorSpriteIsEncodedFromItsShapes) {
  const char* square = R"({ "origin": [5, 5], "vector": {
      "version": 5, "bounds": [0, 10, 0, 10],
      "shapes": [{ "fills": [{"solid": "#FF000080"}, {"gradient": "radial", "stops": [[0, "#0000FF"], [255, "#00FF00"]]}],
                   "subshapes": [{"fill": 0, "points": [[0, 0], [10, 0], [10, 10]], "triangles": [[0, 1, 2]],
                                  "fill_edges": [[0, 1]], "fill_offsets": [[0, -1], [0, -1], [1, 0]]}] }],
      "frames": [{"instances": [{"shape": 0, "matrix": [1, 0, 2, 0, 1, 0], "add": [0, 0, 0, 10]}]}, {}],
      "mask_size": [10, 10], "masks": [[[1, 100]]] } })";
  // Two vector sprites: the reader must find where the first block ends.
  fs::path tree = WriteTree("vector", {{"sprites/spr_a.json", square}, {"sprites/spr_b.json", square}});
  packer::PackResult packed = packer::PackTree(tree, Table());
  ASSERT_TRUE(packed.ok()) << packed.error->Text();
  ScopedCapture capture;
  package::LoadResult r = package::LoadPackage(packed.bytes);
  ASSERT_TRUE(r.ok()) << r.error.fault;
  const package::Sprite& a = *r.package->game().sprites[0];
  const package::Sprite& b = *r.package->game().sprites[1];
  EXPECT_TRUE(a.typed);
  EXPECT_EQ(a.typedKind, 1u);
  EXPECT_EQ(a.xOrigin, 5);
  EXPECT_TRUE(a.separateMasks);  // masks given: precise
  EXPECT_EQ(a.vector, b.vector);
  package::VectorBlock v;
  std::string error;
  size_t used = 0;
  ASSERT_TRUE(package::ParseVectorBlock(a.vector.data(), a.vector.size(), v, error, &used)) << error;
  EXPECT_EQ(used, a.vector.size());
  EXPECT_EQ(v.version, 5u);
  ASSERT_EQ(v.items.size(), 1u);
  const auto& g = v.items[0].groups.at(0);
  EXPECT_EQ(g.fills[0].colour, 0x80FF0000u);
  EXPECT_EQ(g.fills[1].gradientKind, package::kGradientRadial);
  EXPECT_EQ(g.fills[1].stops[1].colour, 0xFF00FF00u);
  const auto& sub = g.subshapes.at(0);
  EXPECT_EQ(sub.points, (std::vector<float>{0, 0, 200, 0, 200, 200}));  // twentieths
  EXPECT_EQ(sub.fillEdges, (std::vector<uint16_t>{0, 1}));
  EXPECT_EQ(sub.fillOffsets[1], -20.0f);
  EXPECT_EQ(v.bounds[1], 200.0f);
  ASSERT_EQ(v.frames.size(), 2u);
  const auto& in = v.frames[0].instances.at(0);
  EXPECT_EQ(in.matrix[2], 40.0f);
  EXPECT_EQ(in.add[3], 10);
  EXPECT_EQ(in.multiply[0], 256);
  EXPECT_TRUE(v.frames[1].instances.empty());
  EXPECT_EQ(v.maskWidth, 10);
  EXPECT_EQ(v.masks, (std::vector<std::vector<uint8_t>>{{0x80 | 99}}));

  // A block that does not read keeps the package: the record carries the reason instead.
  std::vector<uint8_t> bytes = packed.bytes;
  Put32(bytes, RecordOffset(bytes, "SPRT", 0) + 80, 0x7FFFFFFFu);  // the item count
  package::LoadResult damaged = package::LoadPackage(bytes);
  ASSERT_TRUE(damaged.ok()) << damaged.error.fault;
  const package::Sprite& d = *damaged.package->game().sprites[0];
  EXPECT_TRUE(d.vector.empty());
  EXPECT_NE(d.vectorError.find("item count"), std::string::npos) << d.vectorError;
  EXPECT_EQ(damaged.package->game().sprites[1]->vector, b.vector);

  // A triangle that names a missing point is refused while building.
  std::string broken = square;
  broken.replace(broken.find("[[0, 1, 2]]"), 11, "[[0, 1, 3]]");
  packer::PackResult bad = packer::PackTree(WriteTree("vector_bad", {{"sprites/spr_a.json", broken}}), Table());
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error->message.find("fill triangle index 3"), std::string::npos) << bad.error->Text();
}

}  // namespace
