// Record layouts: the header-format table, both options layouts, and a game
// holding every kind of record (with empty slots) written and read back.
#include "package_test_util.h"
#include "tools/packer/package_writer.h"

using namespace package;
using namespace pkgtest;

namespace {

// ---- header formats ----------------------------------------------------------

struct FormatCase {
  uint8_t format;
  uint32_t roomOrderAt;
};
class HeaderFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(HeaderFormat, RoomOrderAndFieldsFollowTheFormat) {
  const auto [format, at] = GetParam();
  EXPECT_EQ(RoomOrderOffset(format), at);

  FormBuilder f;
  std::vector<uint32_t> header(at / 4 + 3, 0);
  header[0] = uint32_t(format) << 8 | 1;
  if (at > 60) header[15] = 1024, header[16] = 768, header[17] = 0x4000;  // window w, h, flags
  if (format >= 12) header[28] = 0xF, header[29] = 0;                     // function-classification mask
  header[at / 4] = 2;                                                     // room order: 1, 0
  header[at / 4 + 1] = 1;
  header[at / 4 + 2] = 0;
  f.Chunk("GEN8", header);
  std::vector<uint32_t> rooms = {2, 0, 0};
  size_t body = f.Chunk("ROOM", rooms);
  for (int i = 0; i < 2; ++i) {
    Put32(f.bytes, body + 4 + 4 * i, uint32_t(f.bytes.size()));
    f.bytes.resize(f.bytes.size() + 88, 0);
  }
  Put32(f.bytes, body - 4, uint32_t(f.bytes.size() - body));

  ScopedCapture capture;
  LoadResult r = LoadPackage(f.Finish());
  ASSERT_TRUE(r.ok()) << r.error.chunk << ": " << r.error.fault;
  const Header& h = r.package->game().header;
  EXPECT_EQ(h.format, format);
  EXPECT_EQ(h.roomOrder, (std::vector<int32_t>{1, 0}));
  if (format >= 8) {
    EXPECT_EQ(h.windowWidth, 1024u);
    EXPECT_EQ(h.infoFlags, 0x4000u);
  } else {
    EXPECT_EQ(h.windowWidth, 800u);
    EXPECT_EQ(h.windowHeight, 480u);
    EXPECT_EQ(h.infoFlags, 2u);
  }
  EXPECT_EQ(h.functionClassMask, format >= 12 ? 0xFu : ~uint64_t(0));
}

INSTANTIATE_TEST_SUITE_P(Package, HeaderFormat,
                         ::testing::Values(FormatCase{7, 36}, FormatCase{8, 100}, FormatCase{9, 100},
                                           FormatCase{10, 104}, FormatCase{11, 112}, FormatCase{12, 120},
                                           FormatCase{13, 124}, FormatCase{14, 128}, FormatCase{15, 128}),
                         [](const auto& info) { return "Format" + std::to_string(info.param.format); });

// ---- options ---------------------------------------------------------------

LoadResult LoadOptions(uint8_t format,
                       const std::function<std::vector<uint32_t>(const std::vector<uint32_t>&)>& words) {
  FormBuilder f;
  std::vector<uint32_t> header(34, 0);
  header[0] = uint32_t(format) << 8 | 1;
  f.Chunk("GEN8", header);
  std::vector<uint32_t> s = f.Strings({"VersionMajor", "12", "versionmajor", "5", "NoValue"});
  f.Chunk("OPTN", words(s));
  return LoadPackage(f.Finish());
}

std::vector<uint32_t> OldLayout(const std::vector<uint32_t>& s) {
  std::vector<uint32_t> w(36, 0);
  w[2] = 1;         // new audio
  w[4] = 0;         // show cursor off
  w[5] = 50;        // scale
  w[8] = 0x123456;  // window colour
  w[15] = 1;        // Alt+Enter
  w[22] = 1;        // freeze when inactive
  w[33] = 1;        // unset variable is an error
  w[34] = 1;        // switch 23, format 5 and later
  w[35] = 3;
  w.insert(w.end(), {s[0], s[1], s[2], s[3], s[4], 0});
  return w;
}

TEST(Options, OldLayoutMapsWordsToTheSameSwitches) {
  ScopedCapture capture;
  for (uint8_t format : {4, 15}) {
    LoadResult r = LoadOptions(format, OldLayout);
    ASSERT_TRUE(r.ok()) << r.error.fault;
    const Options& o = r.package->game().options;
    EXPECT_TRUE(o.fromPackage);
    EXPECT_TRUE(o.oldLayout);
    EXPECT_TRUE(o.Switch(kOptNewAudio));
    EXPECT_FALSE(o.Switch(kOptShowCursor));
    EXPECT_TRUE(o.Switch(kOptAltEnterFullScreen));
    EXPECT_TRUE(o.Switch(kOptFreezeWhenInactive));
    EXPECT_TRUE(o.Switch(kOptUnsetVariableIsError));
    EXPECT_FALSE(o.Switch(kOptStartFullScreen));
    EXPECT_FALSE(o.Switch(24));
    EXPECT_EQ(o.Switch(kOptSwitch23), format >= 5);
    EXPECT_EQ(o.scale, 50);
    EXPECT_EQ(o.windowColour, 0x123456u);
    // "VersionMajor" sets the major version; the same name in lower case does not.
    EXPECT_EQ(o.versionMajor, 12);
    ASSERT_EQ(o.constants.size(), 3u);
    EXPECT_EQ(o.constants[1], (Constant{"versionmajor", "5"}));
    EXPECT_EQ(o.constants[2], (Constant{"NoValue", std::nullopt}));
  }
}

TEST(Options, CurrentLayoutWithAnotherVersionKeepsTheDefaults) {
  ScopedCapture capture;
  LoadResult r = LoadOptions(15, [](const std::vector<uint32_t>& s) {
    // Every word the current layout reads is set, the constant count too.
    std::vector<uint32_t> w(16, 7);
    w[0] = 0x80000000u, w[1] = 3, w[2] = 0xFFFFFFFFu, w[13] = s[0], w[15] = 2;
    w.insert(w.end(), {s[0], s[1], s[2], s[3]});
    return w;
  });
  ASSERT_TRUE(r.ok());
  const Options& o = r.package->game().options;
  EXPECT_FALSE(o.fromPackage);
  EXPECT_EQ(o.switches, kDefaultSwitches);
  EXPECT_EQ(o.scale, 100);
  EXPECT_EQ(o.windowColour, 0xFFFFFFu);
  EXPECT_EQ(o, Options{});
}

// Each field of both layouts at the word (or switch bit) the layout tables
// give it: one word set at a time over a chunk of zeros.
TEST(Options, EveryFieldSitsAtItsWordInBothLayouts) {
  ScopedCapture capture;
  struct Field {
    const char* name;
    uint32_t oldWord, currentWord;  // currentWord 2: a bit of the switch word
    int bit;                        // -1: a number field
    uint32_t Options::*number;
  };
  const Field fields[] = {
      {"start full screen", 0, 2, 0, nullptr},
      {"new audio", 2, 2, 2, nullptr},
      {"show cursor", 4, 2, 4, nullptr},
      {"change display mode", 9, 2, 7, nullptr},
      {"switch 8", 13, 2, 8, nullptr},
      {"Alt+Enter", 15, 2, 9, nullptr},
      {"switch 10", 16, 2, 10, nullptr},
      {"switch 14", 20, 2, 14, nullptr},
      {"freeze", 22, 2, 15, nullptr},
      {"switch 16", 23, 2, 16, nullptr},
      {"switch 17", 27, 2, 17, nullptr},
      {"switch 18", 29, 2, 18, nullptr},
      {"switch 20", 31, 2, 20, nullptr},
      {"abort on every error", 32, 2, 21, nullptr},
      {"unset variable is an error", 33, 2, 22, nullptr},
      {"window colour", 8, 5, -1, &Options::windowColour},
      {"colour depth", 10, 6, -1, &Options::colourDepth},
      {"resolution", 11, 7, -1, &Options::resolution},
      {"frequency", 12, 8, -1, &Options::frequency},
      {"option word 9", 14, 9, -1, &Options::word9},
      {"option word 10", 21, 10, -1, &Options::word10},
  };
  for (const bool old : {true, false}) {
    auto chunk = [old](uint32_t at, uint32_t value) {
      return [old, at, value](const std::vector<uint32_t>&) {
        std::vector<uint32_t> w(old ? 36 : 16, 0);
        if (!old) w[0] = 0x80000000u, w[1] = 2;
        w[at] = value;  // the constant count stays 0
        return w;
      };
    };
    LoadResult base = LoadOptions(15, chunk(old ? 24 : 3, 0));
    ASSERT_TRUE(base.ok()) << base.error.fault;
    const Options& zero = base.package->game().options;
    for (const Field& f : fields) {
      SCOPED_TRACE(std::string(old ? "old layout: " : "current layout: ") + f.name);
      const uint32_t at = old ? f.oldWord : f.currentWord;
      const uint32_t value = f.bit >= 0 && !old ? 1u << f.bit : 0x123456u;
      LoadResult r = LoadOptions(15, chunk(at, value));
      ASSERT_TRUE(r.ok()) << r.error.fault;
      Options expected = zero;
      if (f.bit >= 0) expected.SetSwitch(f.bit, true);
      if (f.number) expected.*f.number = 0x123456u;
      EXPECT_EQ(r.package->game().options, expected);
    }
    // The scale and word 14, the two fields of other types.
    LoadResult scale = LoadOptions(15, chunk(old ? 5 : 4, 50));
    EXPECT_EQ(scale.package->game().options.scale, 50);
    LoadResult word14 = LoadOptions(15, chunk(old ? 28 : 14, 255));
    EXPECT_TRUE(word14.package->game().options.word14);
  }
}

TEST(Options, HugeConstantCountIsRefused) {
  ScopedCapture capture;
  LoadResult r = LoadOptions(15, [](const std::vector<uint32_t>&) {
    std::vector<uint32_t> w(16, 0);
    w[0] = 0x80000000u, w[1] = 2, w[15] = 0x20000000;
    return w;
  });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error.chunk, "OPTN");
  EXPECT_NE(r.error.fault.find("constant count"), std::string::npos);
}

// ---- every record kind -----------------------------------------------------

const std::vector<uint8_t> kRawImage = {'R', 'A', 'W', ' ', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 8, 7, 6};
const std::vector<uint8_t> kWave = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};

Game EveryRecord() {
  Game g;
  g.header.gameName = "records";
  g.header.roomOrder = {1};
  g.header.buildId[3] = 0xAB;
  g.options.fromPackage = true;
  g.options.constants = {{"A", "1"}, {"B", std::nullopt}};
  g.options.loadingImage = "load.png";

  Extension ext{"Ext", "two", "three", {}};
  ExtensionFile file{"ext.so", "ext_final", "ext_init", 1, {}};
  file.functions.push_back(ExtensionFunction{"ext_add", 3, 12, 2, "add", {2, 2}});
  file.functions.push_back(std::nullopt);
  ext.files = {std::nullopt, file};
  g.extensions = {ext, std::nullopt};

  g.sounds = {Sound{"snd_a", 101, ".wav", "a.wav", 0, 0.5f, 1.0f, 0, 0}, std::nullopt,
              Sound{"snd_music", 100, ".ogg", "music.ogg", 0, 1.0f, 1.0f, 0, -1}};
  g.audioGroups = {AudioGroup{"audiogroup_default"}};
  g.audio = {AudioData{kWave}};

  Sprite two;
  two.name = "spr_two";
  two.width = 9, two.height = 2;
  two.bboxLeft = 1, two.bboxRight = 8, two.bboxBottom = 1, two.bboxTop = 0;
  two.frames = {0, 1};
  two.masks = {std::vector<uint8_t>(18, 0)};  // one mask shared by both frames
  two.masks[0][8] = 1, two.masks[0][9] = 1;   // the 9th pixel sits in a second row byte
  g.sprites = {std::nullopt, two};

  g.backgrounds = {Background{"bg_none", false, false, true, -1, 0, 0},
                   Background{"bg_page", true, true, false, 1, 4, 3}};
  g.paths = {Path{"pth_a", 2, false, 8, {{1, 2, 3}, {-4.5f, 5, 100}}}, std::nullopt};
  g.scripts = {Script{"scr_a", 0}, std::nullopt, Script{"scr_c", 2}};

  Shader sh;
  sh.name = "sh_a";
  sh.texts[kGlslVertex] = "void main() {}";
  sh.texts[kGlslFragment] = "void main() { }";
  sh.attributes = {"in_Position", std::nullopt};
  sh.hasExtra = true;
  sh.extraVersion = 2;
  // The two blocks of version 2 are kept by offset alone (no size).
  sh.blocks = {ShaderBlock{8, 4}, {}, {}, {12, 8}, {0, 0}, {16, 0}};
  g.shaders = {sh};

  Font font;
  font.name = "fnt_a";
  font.typeface = "Face";
  font.size = 12, font.bold = true, font.first = 65, font.last = 66, font.charset = 0, font.antiAlias = -1;
  font.texturePage = 0, font.xScale = 2, font.yScale = 0.5f;
  font.glyphs = {Glyph{65, 0, 0, 5, 7, 6, -1}, Glyph{66, 6, 0, 5, 8, 6, 0}};
  g.fonts = {font};
  g.codePage[200] = 0x20AC;

  g.timelines = {Timeline{"tl_a", {{-5, 3}, {0, -1}, {7, 4}}}};

  Object parent;
  parent.name = "obj_parent";
  Object child;
  child.name = "obj_child";
  child.sprite = 1, child.marked = true, child.visible = false, child.solid = true, child.persistent = true;
  child.depth = -7, child.parent = 0, child.mask = 1;
  child.physics.enabled = true, child.physics.points = {{{1, 2}}, {{3, 4}}};
  child.events[kEvAlarm] = {{0, 5}, {11, 6}};
  child.events[kEvCollision] = {{0, 7}};
  child.events[kEvKeyRelease] = {{255, 8}};
  g.objects = {parent, std::nullopt, child};

  Room room;
  room.name = "rm_a";
  room.caption = "A";
  room.layoutVersion = 2;
  room.physics = true, room.gravityX = 9.8f;
  room.backgrounds = {RoomBackground{true, true, 1, 5, 6, false, true, 1, 2, true}};
  room.views = {RoomView{}, RoomView{true, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 2}};
  room.instances = {InstanceDef{1, 2, 2, 100001, 9, 2, 3, 0x80FF0000, 45}};
  room.tiles = {TileDef{0, 0, 1, 0, 0, 4, 3, 100, 10000001, 1, 1, 0xFFFFFFFF}};
  RoomLayer bgLayer{7, 1, 0, RoomBackground{true}, 0x40112233, {}, {}};
  RoomLayer instLayer{8, 2, 1, {}, 0xFFFFFFFF, {100001}, {}};
  RoomLayer tileLayer{9, 3, 2, {}, 0xFFFFFFFF, {}, room.tiles};
  room.layers = {bgLayer, instLayer, tileLayer};
  g.rooms = {std::nullopt, room};

  g.texturePages = {TexturePageEntry{0, 0, 11, 8, 0, 0, 11, 8, 11, 8, 0},
                    TexturePageEntry{1, 2, 4, 3, 1, 0, 3, 3, 4, 3, 0}};
  g.textures = {Texture{1, kRawImage}};
  return g;
}

TEST(Records, EveryKindSurvivesTheRoundTrip) {
  const Game in = EveryRecord();
  packer::WriteResult w = packer::WritePackage(in);
  ASSERT_TRUE(w.ok()) << w.error;
  ScopedCapture capture;
  LoadResult r = LoadPackage(w.bytes);
  ASSERT_TRUE(r.ok()) << r.error.chunk << ": " << r.error.fault;
  const Game& out = r.package->game();
  EXPECT_EQ(out.header, in.header);
  EXPECT_EQ(out.options, in.options);
  EXPECT_EQ(out.extensions, in.extensions);
  EXPECT_EQ(out.sounds, in.sounds);
  EXPECT_EQ(out.audioGroups, in.audioGroups);
  EXPECT_EQ(out.sprites, in.sprites);
  EXPECT_EQ(out.backgrounds, in.backgrounds);
  EXPECT_EQ(out.paths, in.paths);
  EXPECT_EQ(out.scripts, in.scripts);
  EXPECT_EQ(out.shaders, in.shaders);
  EXPECT_EQ(out.fonts, in.fonts);
  EXPECT_EQ(out.codePage, in.codePage);
  EXPECT_EQ(out.timelines, in.timelines);
  EXPECT_EQ(out.objects, in.objects);
  EXPECT_EQ(out.rooms, in.rooms);
  EXPECT_EQ(out.texturePages, in.texturePages);
  ASSERT_EQ(out.textures.size(), 1u);
  EXPECT_EQ(out.textures[0]->flags, 1u);
  EXPECT_EQ(std::vector<uint8_t>(out.textures[0]->image.begin(), out.textures[0]->image.end()), kRawImage);
  ASSERT_EQ(out.audio.size(), 1u);
  EXPECT_EQ(std::vector<uint8_t>(out.audio[0]->bytes.begin(), out.audio[0]->bytes.end()), kWave);

  // Details that follow from the layouts rather than from the model.
  EXPECT_EQ(out.sprites[1]->masks.size(), 1u);
  EXPECT_EQ(out.backgrounds[0]->width, 0);  // no texture-page entry: 0 x 0
  EXPECT_FALSE(out.paths[0]->Smooth());     // kind 2 is straight
  EXPECT_EQ(out.fonts[0]->LineHeight(), 8);
  // Every record offset is 4-byte aligned.
  for (const char* tag : {"SPRT", "OBJT", "ROOM", "FONT", "TMLN"})
    for (size_t i = 0; i < Get32(w.bytes, Chunks(w.bytes).at(tag).body); ++i)
      EXPECT_EQ(RecordOffset(w.bytes, tag, i) % 4, 0u) << tag << " " << i;
}

TEST(Records, TypedSpriteHasNoFramesOrMasks) {
  FormBuilder f;
  std::vector<uint32_t> words = {1, 0};
  size_t body = f.Chunk("SPRT", words);
  Put32(f.bytes, body + 4, uint32_t(f.bytes.size()));
  std::vector<uint32_t> rec(18, 0);
  rec[14] = 0xFFFFFFFFu;  // frame count
  rec[16] = 1;            // vector sprite
  for (uint32_t v : rec) f.bytes.resize(f.bytes.size() + 4), Put32(f.bytes, f.bytes.size() - 4, v);
  Put32(f.bytes, body - 4, uint32_t(f.bytes.size() - body));
  ScopedCapture capture;
  LoadResult r = LoadPackage(f.Finish());
  ASSERT_TRUE(r.ok()) << r.error.fault;
  const Sprite& s = *r.package->game().sprites[0];
  EXPECT_TRUE(s.typed);
  EXPECT_EQ(s.typedKind, 1u);
  EXPECT_TRUE(s.frames.empty());
  EXPECT_TRUE(s.masks.empty());
}

TEST(Records, SpriteFrameOffsetZeroIsAFrameWithoutAnEntry) {
  std::vector<uint8_t> bytes = PackDemo();
  const uint32_t record = RecordOffset(bytes, "SPRT", 0);
  const uint32_t frames = Get32(bytes, record + 56);
  ASSERT_GE(frames, 2u);
  Put32(bytes, record + 60, 0);  // frame 0 names no texture-page entry
  ScopedCapture capture;
  LoadResult r = LoadPackage(bytes);
  ASSERT_TRUE(r.ok()) << r.error.fault;
  const Sprite& s = *r.package->game().sprites[0];
  ASSERT_EQ(s.frames.size(), frames);
  EXPECT_EQ(s.frames[0], -1);
  EXPECT_GE(s.frames[1], 0);  // the other frames keep their entries
}

// A package of one two-frame sprite record of width x 1 pixels, both frames
// without an entry, followed by the mask count and the packed mask bytes.
std::vector<uint8_t> TwoFrameSprite(uint32_t width, uint32_t maskCount, std::initializer_list<uint8_t> maskBytes) {
  FormBuilder f;
  size_t body = f.Chunk("SPRT", {1, 0});
  Put32(f.bytes, body + 4, uint32_t(f.bytes.size()));
  std::vector<uint32_t> rec(18, 0);
  rec[1] = width, rec[2] = 1;
  rec[14] = 2;
  rec[17] = maskCount;
  for (uint32_t v : rec) f.bytes.resize(f.bytes.size() + 4), Put32(f.bytes, f.bytes.size() - 4, v);
  for (uint8_t row : maskBytes) f.bytes.push_back(row);
  f.bytes.resize((f.bytes.size() + 3) & ~size_t{3}, 0);
  Put32(f.bytes, body - 4, uint32_t(f.bytes.size() - body));
  return f.Finish();
}

// Frames take mask f modulo the mask count, so a record may carry any number
// of masks, not only one per frame or one for all.
TEST(Records, SpriteMayCarryMoreMasksThanFrames) {
  ScopedCapture capture;
  LoadResult r = LoadPackage(TwoFrameSprite(3, 3, {0x80, 0x40, 0xE0}));  // one byte per 3-pixel row
  ASSERT_TRUE(r.ok()) << r.error.fault;
  const Sprite& s = *r.package->game().sprites[0];
  EXPECT_EQ(s.frames, (std::vector<int32_t>{-1, -1}));
  ASSERT_EQ(s.masks.size(), 3u);
  EXPECT_EQ(s.masks[0], (std::vector<uint8_t>{1, 0, 0}));
  EXPECT_EQ(s.masks[1], (std::vector<uint8_t>{0, 1, 0}));
  EXPECT_EQ(s.masks[2], (std::vector<uint8_t>{1, 1, 1}));

  // Masks of a sprite without pixels take no bytes: any count reads as one.
  r = LoadPackage(TwoFrameSprite(0, 0xFFFFFFFFu, {}));
  ASSERT_TRUE(r.ok()) << r.error.fault;
  EXPECT_EQ(r.package->game().sprites[0]->masks.size(), 1u);
}

// A resource chunk laid out by hand: the record offset table, then the
// records one after another.
class RecordChunk {
 public:
  RecordChunk(FormBuilder& f, const char* tag, uint32_t count) : m_f(f) {
    m_body = f.Chunk(tag, std::vector<uint32_t>(count + 1, 0));
    Put32(f.bytes, m_body, count);
  }
  // Starts the next record; returns its offset.
  uint32_t Record() {
    const uint32_t at = uint32_t(m_f.bytes.size());
    Put32(m_f.bytes, m_body + 4 + 4 * m_records++, at);
    return at;
  }
  void Words(const std::vector<uint32_t>& words) {
    for (uint32_t w : words) {
      m_f.bytes.resize(m_f.bytes.size() + 4);
      Put32(m_f.bytes, m_f.bytes.size() - 4, w);
    }
    Close();
  }
  void Bytes(const std::vector<uint8_t>& bytes) {
    m_f.bytes.insert(m_f.bytes.end(), bytes.begin(), bytes.end());
    while (m_f.bytes.size() % 4) m_f.bytes.push_back(0);
    Close();
  }

 private:
  void Close() { Put32(m_f.bytes, m_body - 4, uint32_t(m_f.bytes.size() - m_body)); }
  FormBuilder& m_f;
  size_t m_body = 0;
  uint32_t m_records = 0;
};

uint32_t FloatBits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return bits;
}

// The sprite, background, font, path and script records read field by field
// at the offsets of their layouts, from bytes laid out by hand rather than by
// the package writer.
TEST(Records, HandLaidRecordsReadAtTheirOffsets) {
  FormBuilder f;
  const std::vector<uint32_t> str = f.Strings({"spr_a", "bg_none", "bg_page", "fnt_a", "Courier New", "pth_0", "pth_1",
                                               "pth_2", "scr_a", "scr_text", "return argument0 * 2;"});
  // Two texture-page entries; the second is 4 x 3 in full (its words at 16 and 18).
  RecordChunk tpag(f, "TPAG", 2);
  std::vector<uint32_t> page;
  for (uint8_t full : {9, 4}) {
    page.push_back(tpag.Record());
    std::vector<uint8_t> entry(22, 0);
    entry[16] = full;
    entry[18] = full == 9 ? 2 : 3;
    tpag.Bytes(entry);
  }

  RecordChunk sprt(f, "SPRT", 1);
  sprt.Record();
  // name, 9 x 2, box left 1 right 8 bottom 1 top 0, transparent, smooth,
  // preload, box mode, separate masks, origin (4, 1), two frames, one mask.
  sprt.Words({str[0], 9, 2, 1, 8, 1, 0, 1, 0, 1, 2, 1, 4, 1, 2, page[0], page[1], 1});
  // Rows of ceil(9 / 8) = 2 bytes, the leftmost pixel in the top bit; the
  // seven bits after the ninth pixel are not pixels.
  sprt.Bytes({0x80, 0xFF, 0x01, 0x00});

  RecordChunk bgnd(f, "BGND", 2);
  bgnd.Record();
  bgnd.Words({str[1], 1, 0, 1, 0});
  bgnd.Record();
  bgnd.Words({str[2], 0, 1, 0, page[1]});

  // One font record, then the 512-byte code-page table that ends the chunk.
  RecordChunk font(f, "FONT", 1);
  font.Record();
  const size_t glyphAt = f.bytes.size() + 4 * 12;  // after the record's twelve words
  font.Words(
      {str[3], str[4], 9, 0, 1, 0x03010020u, 127, page[0], FloatBits(1.5f), FloatBits(0.5f), 1, uint32_t(glyphAt)});
  font.Bytes({'A', 0, 2, 0, 3, 0, 5, 0, 7, 0, 6, 0, 0xFF, 0xFF, 0, 0});  // x 2, y 3, 5 x 7, advance 6, offset -1
  std::vector<uint8_t> codePage(512, 0);
  codePage[2 * 200] = 0xAC, codePage[2 * 200 + 1] = 0x20;
  font.Bytes(codePage);

  RecordChunk path(f, "PATH", 3);
  for (uint32_t kind : {0u, 1u, 2u}) {
    path.Record();
    path.Words({str[5 + kind], kind, kind == 1, 8, 1, FloatBits(1.5f), FloatBits(-2), FloatBits(50)});
  }

  // A package with no code: a record's second word may name its source text.
  RecordChunk scpt(f, "SCPT", 2);
  scpt.Record();
  scpt.Words({str[8], 7});
  scpt.Record();
  scpt.Words({str[9], str[10]});

  ScopedCapture capture;
  LoadResult r = LoadPackage(f.Finish());
  ASSERT_TRUE(r.ok()) << r.error.chunk << ": " << r.error.fault;
  const Game& g = r.package->game();

  ASSERT_EQ(g.sprites.size(), 1u);
  const Sprite& s = *g.sprites[0];
  EXPECT_EQ(s.name, "spr_a");
  EXPECT_EQ(s.width, 9);
  EXPECT_EQ(s.height, 2);
  EXPECT_EQ(s.bboxLeft, 1);
  EXPECT_EQ(s.bboxRight, 8);
  EXPECT_EQ(s.bboxBottom, 1);
  EXPECT_EQ(s.bboxTop, 0);
  EXPECT_TRUE(s.transparent);
  EXPECT_FALSE(s.smooth);
  EXPECT_TRUE(s.preload);
  EXPECT_EQ(s.bboxMode, 2);
  EXPECT_TRUE(s.separateMasks);
  EXPECT_EQ(s.xOrigin, 4);
  EXPECT_EQ(s.yOrigin, 1);
  EXPECT_EQ(s.frames, (std::vector<int32_t>{0, 1}));
  ASSERT_EQ(s.masks.size(), 1u) << "two frames, one mask: both frames use it";
  EXPECT_EQ(s.masks[0], (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}));

  ASSERT_EQ(g.backgrounds.size(), 2u);
  EXPECT_EQ(*g.backgrounds[0], (Background{"bg_none", true, false, true, -1, 0, 0}));
  EXPECT_EQ(*g.backgrounds[1], (Background{"bg_page", false, true, false, 1, 4, 3}));

  ASSERT_EQ(g.fonts.size(), 1u);
  const Font& fn = *g.fonts[0];
  EXPECT_EQ(fn.name, "fnt_a");
  EXPECT_EQ(fn.typeface, "Courier New");
  EXPECT_EQ(fn.size, 9);
  EXPECT_FALSE(fn.bold);
  EXPECT_TRUE(fn.italic);
  EXPECT_EQ(fn.first, 32) << "the word stored as the bytes 20 00 01 03";
  EXPECT_EQ(fn.charset, 1);
  EXPECT_EQ(fn.antiAlias, 2);
  EXPECT_EQ(fn.last, 127u);
  EXPECT_EQ(fn.texturePage, 0);
  EXPECT_EQ(fn.xScale, 1.5f);
  EXPECT_EQ(fn.yScale, 0.5f);
  EXPECT_EQ(fn.glyphs, (std::vector<Glyph>{Glyph{'A', 2, 3, 5, 7, 6, -1}}));
  EXPECT_EQ(fn.LineHeight(), 7);
  EXPECT_EQ(g.codePage[200], 0x20AC);

  ASSERT_EQ(g.paths.size(), 3u);
  for (uint32_t kind : {0u, 1u, 2u}) {
    const Path& p = *g.paths[kind];
    EXPECT_EQ(p.name, "pth_" + std::to_string(kind));
    EXPECT_EQ(p.Smooth(), kind == 1) << "kind 1 is a smooth curve, any other straight";
    EXPECT_EQ(p.closed, kind == 1);
    EXPECT_EQ(p.precision, 8u);
    EXPECT_EQ(p.points, (std::vector<PathPoint>{{1.5f, -2, 50}}));
  }

  ASSERT_EQ(g.scripts.size(), 2u);
  EXPECT_EQ(*g.scripts[0], (Script{"scr_a", 7}));
  EXPECT_EQ(r.package->TextAt(7), std::nullopt) << "7 names no string";
  EXPECT_EQ(*g.scripts[1], (Script{"scr_text", int32_t(str[10])}));
  EXPECT_EQ(r.package->TextAt(str[10]), "return argument0 * 2;");
}

TEST(Records, WriterRefusesWhatTheReaderWould) {
  Game g = EveryRecord();
  // The writer keeps to the mask layouts it makes itself: one per frame or
  // one shared (the reader takes any count).
  g.sprites[1]->masks.push_back(g.sprites[1]->masks[0]);
  g.sprites[1]->masks.push_back(g.sprites[1]->masks[0]);
  EXPECT_NE(packer::WritePackage(g).error.find("3 masks for 2 frames"), std::string::npos);

  g = EveryRecord();
  g.sprites[1]->frames[1] = 5;
  EXPECT_NE(packer::WritePackage(g).error.find("texture-page index 5"), std::string::npos);

  g = EveryRecord();
  g.timelines[0]->moments[1].time = -5;
  EXPECT_NE(packer::WritePackage(g).error.find("moment times must ascend"), std::string::npos);
}

// ---- names beside the package and image spans -------------------------------

TEST(PackagePaths, OptionsIniAndDebugSideFile) {
  EXPECT_EQ(OptionsIniPath("/games/demo/data.win"), "/games/demo/options.ini");
  EXPECT_EQ(OptionsIniPath("C:\\games\\data.win"), "C:\\games/options.ini");
  EXPECT_EQ(OptionsIniPath("data.win"), std::nullopt);  // no separator: no options.ini at all
  EXPECT_EQ(DebugSideFilePath("/games/demo/data.win"), "/games/demo/data.vxdebug");
  EXPECT_EQ(DebugSideFilePath("/games/demo/game"), std::nullopt);
}

TEST(PackagePaths, ImageLengthIsFoundWithoutAStoredLength) {
  // "RAW ", width, height, the pixel format, then the pixels.
  std::vector<uint8_t> raw = kRawImage;
  raw.push_back(0xEE);  // bytes after the image are not part of it
  EXPECT_EQ(ImageLength(raw), 20u);
  raw.resize(19);
  EXPECT_EQ(ImageLength(raw), std::nullopt);
  // The 16-bit format: two bytes a pixel, here 2 x 1 of them.
  std::vector<uint8_t> raw16 = {'R', 'A', 'W', ' ', 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 4, 0xEE};
  EXPECT_EQ(ImageLength(raw16), 20u);
  // A format the texture refuses spans its header alone.
  raw16[12] = 2;
  EXPECT_EQ(ImageLength(raw16), 16u);

  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',  // signature
                                    0,    0,   0,   0,   'I',  'E',  'N',  'D',  0xAE, 0x42, 0x60, 0x82};
  std::vector<uint8_t> more = png;
  more.insert(more.end(), {1, 2, 3});
  EXPECT_EQ(ImageLength(more), 20u);
  EXPECT_EQ(ImageLength(std::span(png).first(19)), std::nullopt);
  EXPECT_EQ(ImageLength(std::vector<uint8_t>{'G', 'I', 'F', '8'}), std::nullopt);
}

TEST(PackagePaths, RawImageSizesThatWouldWrapAreRefused) {
  // w * h * 4 of these wraps a 64-bit product to 0 or a 32-bit one to a few
  // bytes: each claims to fit in the 16 header bytes alone.
  const uint32_t cases[][2] = {
      {0x80000000u, 0x80000000u}, {0xFFFFFFFFu, 0xFFFFFFFFu}, {0x40000000u, 4}, {1, 0x40000000u}};
  for (const auto& c : cases) {
    std::vector<uint8_t> raw = {'R', 'A', 'W', ' '};
    for (uint32_t v : {c[0], c[1], 0u})
      for (int shift = 0; shift < 32; shift += 8) raw.push_back(uint8_t(v >> shift));
    EXPECT_EQ(ImageLength(raw), std::nullopt) << c[0] << " x " << c[1];
  }
}

}  // namespace

namespace {

TEST(DebugSideFile, TablesAreFoundAndCheckedAgainstTheirChunks) {
  FormBuilder f;
  f.Chunk("DBGI", {2, 100, 200});
  f.Chunk("INST", {1, 300});
  f.Chunk("SCPT", {0});
  std::vector<uint8_t> bytes = f.Finish();
  ScopedCapture capture;
  DebugInfoResult r = LoadDebugInfo(bytes);
  ASSERT_TRUE(r.info) << r.error.fault;
  EXPECT_EQ(r.info->lines.count, 2u);
  EXPECT_EQ(Get32(r.info->bytes, r.info->lines.list + 4), 200u);
  EXPECT_EQ(r.info->instances.count, 1u);
  EXPECT_EQ(Get32(r.info->bytes, r.info->instances.list), 300u);
  EXPECT_EQ(r.info->scripts.count, 0u);
  EXPECT_EQ(capture.text(), "Process Chunk: DBGI   12\nProcess Chunk: INST   8\nProcess Chunk: SCPT   4\n");

  // A count that does not fit in its chunk is an error, not a table.
  Put32(bytes, 8 + 8 + 12 + 8, 1000);
  r = LoadDebugInfo(bytes);
  EXPECT_FALSE(r.info);
  EXPECT_EQ(r.error.chunk, "INST");

  // A length field that does not match: no tables, as without a side file.
  bytes = f.Finish();
  Put32(bytes, 4, 3);
  r = LoadDebugInfo(bytes);
  ASSERT_TRUE(r.info);
  EXPECT_EQ(r.info->lines.list, 0u);
}

}  // namespace
