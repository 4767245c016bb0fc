// The demo asset tree, packed by the library and read back by the runner's
// reader: every value checked here follows from the fixture files.
#include <regex>

#include "package_test_util.h"
#include "tools/packer/image.h"
#include "tools/packer/package_writer.h"

using namespace package;
using namespace pkgtest;

namespace {

// Packs the demo asset tree once, loads the bytes once, and shares both, together with the
// loader's log, among the DemoPackage tests through three static pointers. The tests compare the
// decoded game with the fixture values; where field order or bit packing matters they also read
// the raw bytes, since a layout error made alike by writer and reader would cancel out in the
// decoded values. Writing the decoded game again closes the loop. The shared state is only read,
// so the tests can run in any order. Two tests outside the fixture load the package from a file
// and run the two loading passes separately.
class DemoPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Packing comes before the capture starts, so the log holds only what loading prints; the log
    // test compares that text from its first line.
    bytes = new std::vector<uint8_t>(PackDemo());
    ScopedCapture capture;
    LoadResult r = LoadPackage(*bytes);
    // A failed load returns from here with loaded and log still null, which the deletes in
    // TearDownTestSuite accept.
    ASSERT_TRUE(r.ok()) << r.error.chunk << ": " << r.error.fault;
    // The package is moved to the heap and the captured text copied, because r and capture both
    // end with this function.
    loaded = new Package(std::move(*r.package));
    log = new std::string(capture.text());
  }
  static void TearDownTestSuite() {
    delete bytes;
    delete loaded;
    delete log;
  }
  static const Game& game() { return loaded->game(); }
  static std::vector<uint8_t>* bytes;
  static Package* loaded;
  static std::string* log;
};
std::vector<uint8_t>* DemoPackage::bytes;
Package* DemoPackage::loaded;
std::string* DemoPackage::log;

// An empty slot becomes "<empty>" instead of being skipped, so each name stays at its resource
// index and a gap shows up in the comparison.
template <class T>
std::vector<std::string> Names(const Slots<T>& slots) {
  std::vector<std::string> names;
  for (const auto& s : slots) names.push_back(s ? s->name : "<empty>");
  return names;
}

TEST_F(DemoPackage, ResourcesLandAtPinnedIndicesThenInNameOrder) {
  const Game& g = game();
  EXPECT_EQ(Names(g.objects), (std::vector<std::string>{"obj_boot", "obj_player", "obj_solid", "obj_wall"}));
  // rm_start stands before rm_level, against name order, so this is the line that shows pinning.
  // The object list would look the same sorted by name alone.
  EXPECT_EQ(Names(g.rooms), (std::vector<std::string>{"rm_start", "rm_level"}));
  EXPECT_EQ(Names(g.sprites), (std::vector<std::string>{"spr_player", "spr_wall"}));
  EXPECT_EQ(Names(g.backgrounds), (std::vector<std::string>{"bg_tiles"}));
  EXPECT_EQ(Names(g.fonts), (std::vector<std::string>{"fnt_console"}));
  EXPECT_EQ(Names(g.paths), (std::vector<std::string>{"pth_patrol"}));
  EXPECT_EQ(Names(g.timelines), (std::vector<std::string>{"tl_intro"}));
  EXPECT_EQ(g.header.roomOrder, (std::vector<int32_t>{0, 1}));
}

TEST_F(DemoPackage, HeaderAndOptions) {
  const Header& h = game().header;
  EXPECT_EQ(h.format, 15);
  EXPECT_EQ(h.gameName, "velmorant-demo");
  EXPECT_EQ(h.displayName, "Velmorant demo");
  EXPECT_EQ(h.gameId, 1001u);
  EXPECT_EQ(h.windowWidth, 640u);
  EXPECT_EQ(h.windowHeight, 480u);
  EXPECT_EQ(h.infoFlags, kInfoArrowCursor);
  EXPECT_EQ(h.debugByte & 1, 1);
  EXPECT_EQ(h.debuggerPort, 6502u);
  EXPECT_EQ(h.functionClassMask, ~uint64_t(0));
  // Three instances and eight grid tiles across the two rooms.
  EXPECT_EQ(h.lastInstanceId, 100003u);
  // Ids run on from room to room: the instance in rm_start is 100001, so the two in rm_level end
  // at 100003. Tiles count separately, and the eighth gets 10000008.
  EXPECT_EQ(h.lastTileId, 10000008u);
  // GEN8 is 132 bytes plus the two room-order entries.
  EXPECT_EQ(Chunks(*bytes).at("GEN8").length, 140u);

  const Options& o = game().options;
  EXPECT_TRUE(o.fromPackage);
  EXPECT_FALSE(o.oldLayout);
  EXPECT_TRUE(o.Switch(kOptNewAudio));
  EXPECT_TRUE(o.Switch(kOptShowCursor));
  EXPECT_TRUE(o.Switch(kOptUnsetVariableIsError));
  EXPECT_FALSE(o.Switch(kOptStartFullScreen));
  EXPECT_EQ(o.versionMajor, 1);
  EXPECT_EQ(o.versionMinor, 0);
}

TEST_F(DemoPackage, SpriteBoundingBoxMasksAndFrames) {
  const Sprite& player = *game().sprites[0];
  EXPECT_EQ(player.width, 16);
  EXPECT_EQ(player.height, 24);
  EXPECT_EQ(player.xOrigin, 8);
  EXPECT_EQ(player.yOrigin, 23);
  // Frame 0 is solid over x 2..13, y 3..22; frame 1 over x 4..11, y 1..22.
  EXPECT_EQ(player.bboxLeft, 2);
  // The box is the union of both frames, edges included: left min(2, 4) = 2, right max(13, 11) =
  // 13, top min(3, 1) = 1, bottom 22 in both. Neither frame alone gives these four values.
  EXPECT_EQ(player.bboxRight, 13);
  EXPECT_EQ(player.bboxTop, 1);
  EXPECT_EQ(player.bboxBottom, 22);
  // Stored as left, right, bottom, top.
  const uint32_t rec = RecordOffset(*bytes, "SPRT", 0);
  // These reads go to the stored words directly. If writer and reader both swapped top and bottom,
  // the decoded checks above would still pass, but these would not.
  EXPECT_EQ(Get32(*bytes, rec + 12), 2u);
  EXPECT_EQ(Get32(*bytes, rec + 16), 13u);
  EXPECT_EQ(Get32(*bytes, rec + 20), 22u);
  EXPECT_EQ(Get32(*bytes, rec + 24), 1u);

  ASSERT_EQ(player.frames.size(), 2u);
  ASSERT_EQ(player.masks.size(), 2u);  // separate masks: one per frame
  // Loaded masks hold one byte per pixel, row after row, 16 to a row: pixel (13, 22) is element 22
  // * 16 + 13 = 365.
  auto at = [&](int frame, int x, int y) { return player.masks[size_t(frame)][size_t(y) * 16 + size_t(x)]; };
  EXPECT_EQ(at(0, 2, 3), 1);
  EXPECT_EQ(at(0, 13, 22), 1);
  EXPECT_EQ(at(0, 1, 3), 0);
  EXPECT_EQ(at(0, 14, 3), 0);
  EXPECT_EQ(at(1, 4, 1), 1);
  EXPECT_EQ(at(1, 3, 1), 0);
  // The same pixel is solid in frame 0, so a mask merged from both frames would fail here.
  EXPECT_EQ(at(1, 2, 3), 0);
  // A 16-pixel row packs into 2 bytes, MSB first: row 3 of frame 0 is
  // 0011 1111 1111 1100.
  const uint32_t masksAt = rec + 64 + 4 * 2;
  // The frame count is at rec + 56, the two frame offsets at 60 and 64, and the mask count at 68,
  // so mask bytes begin at rec + 72. Row 3 starts 3 * 2 = 6 bytes further on; its first byte
  // covers x 0 to 7 and its second x 8 to 15.
  EXPECT_EQ((*bytes)[masksAt + 3 * 2], 0x3F);
  EXPECT_EQ((*bytes)[masksAt + 3 * 2 + 1], 0xFC);

  const Sprite& wall = *game().sprites[1];
  EXPECT_EQ(wall.bboxMode, 1);
  ASSERT_EQ(wall.masks.size(), 1u);
  EXPECT_EQ(std::count(wall.masks[0].begin(), wall.masks[0].end(), 1), 16 * 16);

  // Every frame names its own texture-page entry of the right size.
  for (int32_t f : player.frames) {
    const TexturePageEntry& e = game().texturePages.at(size_t(f));
    EXPECT_EQ(e.fullWidth, 16);
    EXPECT_EQ(e.fullHeight, 24);
  }
  // The two frames differ in their pixels, so they must not end up sharing one entry.
  EXPECT_NE(player.frames[0], player.frames[1]);
}

TEST_F(DemoPackage, BackgroundSizeComesFromItsTexturePageEntry) {
  const Background& bg = *game().backgrounds[0];
  EXPECT_TRUE(bg.transparent);
  // 64 x 32 pixels make four columns and two rows of 16-pixel tiles, the grid that the room's tile
  // checks count in.
  EXPECT_EQ(bg.width, 64);
  EXPECT_EQ(bg.height, 32);
}

TEST_F(DemoPackage, FontGlyphsAndCodePage) {
  const Font& f = *game().fonts[0];
  EXPECT_EQ(f.typeface, "Liberation Mono");
  EXPECT_EQ(f.size, 9);
  EXPECT_EQ(f.first, 32);
  EXPECT_EQ(f.last, 127u);
  EXPECT_EQ(f.charset, 1);
  EXPECT_EQ(f.antiAlias, 2);
  // Both ends of the range are included: 127 - 32 + 1 = 96.
  ASSERT_EQ(f.glyphs.size(), 96u);
  EXPECT_EQ(f.glyphs.front().character, 32);
  EXPECT_EQ(f.glyphs.back().character, 127);
  // The packed word of first character, character set and anti-aliasing + 1.
  const uint32_t rec = RecordOffset(*bytes, "FONT", 0);
  // Read as one little-endian word this is 0x03010020: the first character in the low 16 bits, the
  // character set 1 above it, and anti-aliasing 2 stored as 3 in the top byte.
  EXPECT_EQ((*bytes)[rec + 20], 0x20);
  EXPECT_EQ((*bytes)[rec + 21], 0x00);
  EXPECT_EQ((*bytes)[rec + 22], 0x01);
  EXPECT_EQ((*bytes)[rec + 23], 0x03);
  // A monospaced face: every glyph advances the same; 'W' has ink.
  for (const Glyph& g : f.glyphs) EXPECT_EQ(g.advance, f.glyphs[0].advance);
  // Glyphs are indexed by character minus the first one, so 'W' (87) is glyph 55.
  EXPECT_GT(f.glyphs['W' - 32].width, 0);
  EXPECT_GT(f.LineHeight(), 9);
  // Every glyph lies inside the font's texture-page entry.
  const TexturePageEntry& e = game().texturePages.at(size_t(f.texturePage));
  for (const Glyph& g : f.glyphs) {
    EXPECT_LE(g.x + g.width, e.fullWidth);
    EXPECT_LE(g.y + g.height, e.fullHeight);
  }
  // The code-page table: 0-127 to themselves, 128-255 to '?', the chunk's last 512 bytes.
  EXPECT_EQ(game().codePage[65], 65);
  EXPECT_EQ(game().codePage[127], 127);
  EXPECT_EQ(game().codePage[128], 63);
  EXPECT_EQ(game().codePage[255], 63);
  const ChunkPos font = Chunks(*bytes).at("FONT");
  // The table is 256 entries of two bytes, so entry 66 lies 132 bytes in. Get32 picks up entry 67
  // as well, and the mask drops it.
  EXPECT_EQ(Get32(*bytes, font.body + font.length - 512 + 2 * 66) & 0xFFFF, 66u);
}

TEST_F(DemoPackage, PathsTimelinesScriptsAndObjects) {
  const Path& p = *game().paths[0];
  EXPECT_TRUE(p.Smooth());
  EXPECT_TRUE(p.closed);
  EXPECT_EQ(p.precision, 4u);
  EXPECT_EQ(p.points, (std::vector<PathPoint>{{32, 400, 100}, {320, 360, 50}, {608, 400, 100}}));

  // Moments come out in time order whatever order the file lists them in.
  const Timeline& t = *game().timelines[0];
  EXPECT_EQ(t.moments, (std::vector<Moment>{{0, 6}, {30, 7}}));

  // Code entries share one numbering across resource kinds: the script has 0, the object events
  // checked below 1, 2, 4 and 5, the timeline 6 and 7, the first room 8, and an instance in the
  // second room 9.
  EXPECT_EQ(game().scripts[0]->codeIndex, 0);

  const Object& boot = *game().objects[0];
  EXPECT_FALSE(boot.visible);
  EXPECT_TRUE(boot.persistent);
  // Events are grouped by type; each pair is a subtype followed by a code index. For a collision
  // the subtype is the index of the other object.
  EXPECT_EQ(boot.events[kEvCreate], (std::vector<Event>{{0, 1}}));
  EXPECT_EQ(boot.events[kEvOther], (std::vector<Event>{{4, 2}}));

  const Object& player = *game().objects[1];
  EXPECT_EQ(player.sprite, 0);
  EXPECT_EQ(player.depth, -10);
  // -1 stands for no parent, because 0 is a real object index. Instances without creation code use
  // -1 in the same way.
  EXPECT_EQ(player.parent, -1);
  EXPECT_EQ(player.events[kEvStep], (std::vector<Event>{{0, 4}}));
  EXPECT_EQ(player.events[kEvCollision], (std::vector<Event>{{2, 5}}));  // against obj_solid

  const Object& wall = *game().objects[3];
  EXPECT_EQ(wall.parent, 2);
  EXPECT_EQ(wall.sprite, 1);
  EXPECT_TRUE(wall.solid);
}

TEST_F(DemoPackage, RoomsWithViewsBackgroundsInstancesAndGridTiles) {
  const Room& start = *game().rooms[0];
  EXPECT_EQ(start.caption, "Start");
  EXPECT_EQ(start.colour, 0x302010u);  // "#102030" stored as BGR
  EXPECT_EQ(start.creationCode, 8);
  ASSERT_EQ(start.instances.size(), 1u);
  EXPECT_EQ(start.instances[0].object, 0);
  EXPECT_EQ(start.instances[0].id, 100001);
  // The eight background and view slots are there even when a room uses fewer; unused views are
  // marked not visible, as views[1] of the next room shows.
  EXPECT_EQ(start.backgrounds.size(), 8u);
  EXPECT_EQ(start.views.size(), 8u);

  const Room& level = *game().rooms[1];
  EXPECT_EQ(level.speed, 60);
  EXPECT_TRUE(level.viewsEnabled);
  EXPECT_TRUE(level.views[0].visible);
  EXPECT_EQ(level.views[0].viewWidth, 320);
  EXPECT_EQ(level.views[0].portWidth, 640);
  // The view follows an object index, here 1 for obj_player.
  EXPECT_EQ(level.views[0].follow, 1);
  EXPECT_FALSE(level.views[1].visible);
  EXPECT_EQ(level.backgrounds[0].background, 0);
  EXPECT_FALSE(level.backgrounds[0].vtiled);
  ASSERT_EQ(level.instances.size(), 2u);
  EXPECT_EQ(level.instances[0].creationCode, 9);
  EXPECT_EQ(level.instances[1].creationCode, -1);
  // Alpha sits in the top byte, above the BGR colour: 0.5 * 255 = 127.5, rounded up to 128.
  EXPECT_EQ(level.instances[1].colour >> 24, 128u);  // alpha 0.5
  // "..^^.." then "##==##": 2 + 6 tiles, left to right, top row first.
  ASSERT_EQ(level.tiles.size(), 8u);
  const TileDef& first = level.tiles[0];
  EXPECT_EQ(first.x, 32);
  EXPECT_EQ(first.y, 432);
  EXPECT_EQ(first.left, 32);  // '^' is column 2, row 1
  EXPECT_EQ(first.top, 16);
  EXPECT_EQ(first.depth, 1000);
  // The upper row gives tiles 0 and 1, since dots make none, and the lower row gives 2 to 7. Tile
  // 4 is therefore the third cell of the lower row: x = 2 * 16 = 32, and y is 16 below the first
  // row.
  EXPECT_EQ(level.tiles[4].x, 32);
  EXPECT_EQ(level.tiles[4].y, 448);
  EXPECT_EQ(level.tiles[4].left, 16);  // '='
  EXPECT_EQ(level.tiles[7].id, 10000008);
}

TEST_F(DemoPackage, TexturePagesArePngFilesOfExactLength) {
  // Five entries: two player frames, the wall, the tiles and the font sheet.
  EXPECT_EQ(game().texturePages.size(), 5u);
  ASSERT_EQ(game().textures.size(), 1u);
  const Texture& page = *game().textures[0];
  ASSERT_GE(page.image.size(), 8u);
  EXPECT_EQ(page.image[1], 'P');
  // A PNG ends with a 12-byte IEND chunk of length, type and checksum, so the type starts 8 bytes
  // before the end. Padding kept after the image would move it and fail here.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(page.image.data() + page.image.size() - 8), 4), "IEND");
  for (const TexturePageEntry& e : game().texturePages) EXPECT_EQ(e.page, 0);
}

TEST_F(DemoPackage, TexturePageHoldsTheArtWhereItsEntriesSay) {
  const Texture& page = *game().textures[0];
  std::optional<packer::Image> image = packer::DecodePng({page.image.begin(), page.image.end()});
  ASSERT_TRUE(image);
  // Coordinates are relative to the entry, and the entry's own position on the page is added. A
  // wrong position therefore shows up as wrong pixels.
  auto pixel = [&](const TexturePageEntry& e, int x, int y) {
    const uint8_t* p = image->Pixel(e.x + x, e.y + y);
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  // tiles.png: column 0 is (200, 60, 60); row 1 has a transparent top half.
  const TexturePageEntry& tiles = game().texturePages[size_t(game().backgrounds[0]->texturePage)];
  EXPECT_EQ(pixel(tiles, 0, 0), (std::vector<int>{200, 60, 60, 255}));
  EXPECT_EQ(pixel(tiles, 63, 0), (std::vector<int>{200, 200, 60, 255}));
  // Tile column 1, row 1 starts at (16, 16), so y 17 is in its transparent half and y 31 in its
  // solid half. Only alpha is compared where the pixel is transparent.
  EXPECT_EQ(pixel(tiles, 20, 17)[3], 0);
  EXPECT_EQ(pixel(tiles, 20, 31), (std::vector<int>{60, 200, 60, 255}));
  // Player frame 0 is solid from (2, 3); the SVG frame 1 from (4, 1).
  const Sprite& player = *game().sprites[0];
  EXPECT_EQ(pixel(game().texturePages[size_t(player.frames[0])], 2, 3), (std::vector<int>{240, 240, 255, 255}));
  EXPECT_EQ(pixel(game().texturePages[size_t(player.frames[0])], 1, 3)[3], 0);
  EXPECT_EQ(pixel(game().texturePages[size_t(player.frames[1])], 4, 1), (std::vector<int>{240, 240, 255, 255}));
  EXPECT_EQ(pixel(game().texturePages[size_t(player.frames[1])], 3, 1)[3], 0);
}

TEST_F(DemoPackage, DebugConsoleLogOfLoading) {
  // The header pass walks the chunks in stored order: the header, then STRG.
  std::string expected = "Get Header Information\nInitKSCFunctions\nID_STRG\nLoadGameData()\ninitialise everything!\n";
  for (const char* tag : kChunkOrder) expected += std::string("Process Chunk: ") + tag + "   #\n";
  // Chunk lengths are replaced by '#', so the comparison covers the order and wording of the lines
  // but not sizes that change with the assets.
  std::string got = std::regex_replace(*log, std::regex("   [0-9]+\n"), "   #\n");
  EXPECT_EQ(got, expected);
  // Fixed lengths: the header, and the chunks that stay empty.
  EXPECT_NE(log->find("Process Chunk: GEN8   140\n"), std::string::npos);
  for (const char* tag : {"DAFL", "CODE", "VARI", "FUNC"})
    EXPECT_NE(log->find(std::string("Process Chunk: ") + tag + "   0\n"), std::string::npos);
}

TEST_F(DemoPackage, WritingTheReadGameGivesTheSameBytes) {
  // A value lost in reading, or an order changed in writing, shows up here even if no other test
  // names the field.
  packer::WriteResult again = packer::WritePackage(game());
  ASSERT_TRUE(again.ok()) << again.error;
  EXPECT_EQ(again.bytes, *bytes);
}

TEST(DemoBuild, PackageBuiltByTheBuildLoads) {
  ScopedCapture capture;
  LoadResult r = LoadPackageFile(VELMORANT_DEMO_PACKAGE);
  ASSERT_TRUE(r.ok()) << r.error.chunk << ": " << r.error.fault;
  EXPECT_EQ(r.package->game().rooms.size(), 2u);
}

}  // namespace

namespace {

int g_registrations = 0;
void CountRegistration(const Header&) { ++g_registrations; }

TEST(DemoPasses, HeaderPassComesFirstAndTheChunkPassLater) {
  const std::vector<uint8_t> bytes = PackDemo();
  // The counter is global to the process, so it is reset here and a repeated run starts from zero.
  g_registrations = 0;
  ScopedCapture capture;
  LoadResult header = ReadPackageHeader(bytes, CountRegistration);
  ASSERT_TRUE(header.ok());
  EXPECT_EQ(g_registrations, 1);
  // The window can be made now; no record has been read yet.
  EXPECT_EQ(header.package->game().header.windowWidth, 640u);
  EXPECT_TRUE(header.package->game().sprites.empty());
  EXPECT_EQ(capture.text(), "Get Header Information\nInitKSCFunctions\nID_STRG\n");

  // ProcessChunks returns true when it fails, so false is the good result here. The sprites appear
  // only after this call.
  EXPECT_FALSE(header.package->ProcessChunks());
  EXPECT_EQ(header.package->game().sprites.size(), 2u);
  EXPECT_TRUE(header.package->ProcessChunks());  // a second pass is refused
}

}  // namespace
