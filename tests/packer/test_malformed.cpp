// Malformed packages: each is refused with "Failed to load the game" and one
// line naming the chunk and the fault, and nothing of it is kept.
#include <functional>

#include "package_test_util.h"

using namespace package;
using namespace pkgtest;

namespace {

// Damages the demo package in one way at a time and checks that the loader refuses it with the
// right chunk and fault. Most cases are rows of kCases, run by one parameterised test; each row
// changes its own copy of the bytes, which are packed once on first use and handed out as const.
// Rows find their target by following the package's own offsets, so they don't depend on fixed
// file positions. The later tests cover unusual input that still loads, chunks assembled by hand,
// and a file that can't be opened.
const std::vector<uint8_t>& Demo() {
  static const std::vector<uint8_t> bytes = PackDemo();
  return bytes;
}

// The chunk must match exactly, while the fault needs to be only a part of the message, so a row
// can leave out offsets that depend on the assets.
struct Case {
  const char* name;
  // Edits the bytes in place and may also resize them. After a resize, a row that tests something
  // deeper than the package length must set the FORM length again.
  std::function<void(std::vector<uint8_t>&)> mutate;
  const char* chunk;
  const char* fault;  // a part of the fault line
};

// GoogleTest finds this by argument type and prints the case name; without it a failure would show
// the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Malformed : public ::testing::TestWithParam<Case> {};

TEST_P(Malformed, IsRefusedWithChunkAndFault) {
  std::vector<uint8_t> bytes = Demo();
  GetParam().mutate(bytes);
  ScopedCapture capture;
  LoadResult r = LoadPackage(bytes);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error.chunk, GetParam().chunk);
  EXPECT_NE(r.error.fault.find(GetParam().fault), std::string::npos) << r.error.fault;
  // Only the end of the log is compared, because the passes that ran before the fault have printed
  // their own lines.
  const std::string tail = "Failed to load the game\n" + r.error.chunk + ": " + r.error.fault + "\n";
  // Stops the test if the log is shorter than the tail; otherwise the unsigned subtraction below
  // would wrap around.
  ASSERT_GE(capture.text().size(), tail.size());
  EXPECT_EQ(capture.text().substr(capture.text().size() - tail.size()), tail);
}

// Rec and Body walk the package as it is at the time of the call, so a row must look up its target
// before it damages the headers or counts that lead there.
uint32_t Rec(const std::vector<uint8_t>& b, const char* tag, size_t i) { return RecordOffset(b, tag, i); }
// The body starts after the 4-byte tag and the 4-byte length, so body - 4 is the chunk's length.
// In a record list the body starts with the count, and the first record offset is at body + 4.
size_t Body(const std::vector<uint8_t>& b, const char* tag) { return Chunks(b).at(tag).body; }

const Case kCases[] = {
    {"LengthOneTooLong", [](auto& b) { Put32(b, 4, Get32(b, 4) + 1); }, "FORM", "does not match the package size"},
    {"LengthOneTooShort", [](auto& b) { Put32(b, 4, Get32(b, 4) - 1); }, "FORM", "does not match the package size"},
    {"TruncatedInTheMiddle", [](auto& b) { b.resize(b.size() / 2); }, "FORM", "does not match the package size"},
    {"TruncatedChunkHeader",
     [](auto& b) {
       // Four zero bytes are too few for an 8-byte chunk header. The FORM length is raised to
       // match, so the size check passes and the chunk walk meets the stub.
       b.resize(b.size() + 4);
       Put32(b, 4, uint32_t(b.size() - 8));
     },
     "FORM", "chunk header at offset"},
    {"NotAForm", [](auto& b) { b[0] = 'X'; }, "FORM", "does not begin with \"FORM\""},
    {"TooShortForAHeader", [](auto& b) { b.resize(6); }, "FORM", "too short"},
    {"UnknownTag", [](auto& b) { std::memcpy(b.data() + Chunks(b).at("SHDR").header, "ZZZZ", 4); }, "ZZZZ",
     "unknown chunk tag"},
    {"ChunkBodyPastTheEnd", [](auto& b) { Put32(b, Chunks(b).at("SPRT").header + 4, 0x7FFFFFF0); }, "SPRT",
     "runs past the end of the package"},
    {"HugeRecordCount", [](auto& b) { Put32(b, Body(b, "SPRT"), 0x40000000); }, "SPRT", "does not fit"},
    {"RecordOffsetPastTheEnd", [](auto& b) { Put32(b, Body(b, "OBJT") + 4, uint32_t(b.size() + 100)); }, "OBJT",
     "object 0: field at offset"},
    {"StringOffsetNotAString", [](auto& b) { Put32(b, Rec(b, "SCPT", 0), 7); }, "SCPT", "script 0: string at offset 7"},
    {"StringWithoutItsNul",
     [](auto& b) {
       const uint32_t name = Get32(b, Rec(b, "SCPT", 0));
       // A string offset points at the characters, with the length in the four bytes before. With
       // the length one lower, the byte expected to be NUL is the last letter of the name.
       Put32(b, name - 4, Get32(b, name - 4) - 1);
     },
     "SCPT", "is not NUL-terminated"},
    {"StringOffsetPastTheEnd", [](auto& b) { Put32(b, Rec(b, "PATH", 0), 0xFFFFFFF0); }, "PATH", "runs past the end"},
    {"HugeFrameCount", [](auto& b) { Put32(b, Rec(b, "SPRT", 0) + 56, 0x7FFFFFFF); }, "SPRT",
     "frame count 2147483647 runs past"},
    {"HugeMaskCount", [](auto& b) { Put32(b, Rec(b, "SPRT", 0) + 60 + 8, 0x7FFFFFFF); }, "SPRT",
     "mask count 2147483647 runs past"},
    {"FrameNotATexturePageEntry",
     [](auto& b) { Put32(b, Rec(b, "SPRT", 0) + 60, Get32(b, Rec(b, "SPRT", 0) + 60) + 2); }, "SPRT",
     "is not an entry of TPAG"},
    {"FrameOffsetLooksLikeNone", [](auto& b) { Put32(b, Rec(b, "SPRT", 0) + 60, 0xFFFFFFFFu); }, "SPRT",
     "texture-page entry at offset 4294967295"},
    {"HugeGlyphCount", [](auto& b) { Put32(b, Rec(b, "FONT", 0) + 40, 0x20000000); }, "FONT", "glyph count"},
    {"HugePathPointCount", [](auto& b) { Put32(b, Rec(b, "PATH", 0) + 16, 0x15555556); }, "PATH", "point count"},
    {"TooManyEventTypes", [](auto& b) { Put32(b, Rec(b, "OBJT", 0) + 80, 13); }, "OBJT", "13 event types"},
    {"KeyboardSubtypeOutOfRange",
     [](auto& b) {
       // obj_boot's Create list: its first event record starts with the subtype.
       const uint32_t create = Get32(b, Rec(b, "OBJT", 0) + 84);
       // The list begins with its count, so the first record's offset is at create + 4. 256 is the
       // smallest subtype refused.
       Put32(b, Get32(b, create + 4), 256);
     },
     "OBJT", "event subtype 256 of type 0 is out of range (below 256)"},
    {"CollisionWithAnObjectBeyondTheList",
     [](auto& b) {
       // The offsets of the per-type event lists start at 84, four bytes each, so type 4,
       // collision, is at 84 + 16 = 100.
       const uint32_t collision = Get32(b, Rec(b, "OBJT", 1) + 84 + 4 * 4);
       // A collision subtype is limited by the object count, not by 256: the demo has objects 0 to
       // 3, so 4 is the first one refused.
       Put32(b, Get32(b, collision + 4), 4);
     },
     "OBJT", "event subtype 4 of type 4 is out of range (below 4)"},
    {"InstanceOfAMissingObject", [](auto& b) { Put32(b, Get32(b, Get32(b, Rec(b, "ROOM", 0) + 48) + 4) + 8, 9); },
     "ROOM", "instance 0 names object 9, which does not exist"},
    {"TimelineMomentsOutOfOrder", [](auto& b) { Put32(b, Rec(b, "TMLN", 0) + 16, 0); }, "TMLN",
     "is not after the previous moment"},
    {"RoomWithNineViews", [](auto& b) { Put32(b, Get32(b, Rec(b, "ROOM", 0) + 44), 9); }, "ROOM",
     "9 view entries (a room has 8)"},
    {"RoomOrderNamesAMissingRoom", [](auto& b) { Put32(b, Body(b, "GEN8") + 132, 7); }, "GEN8",
     "names room 7, which does not exist"},
    {"HugeRoomOrderCount", [](auto& b) { Put32(b, Body(b, "GEN8") + 128, 0x40000000); }, "GEN8", "room order count"},
    // Three changed bytes: a back buffer of gigabytes.
    {"WindowWiderThanAnyDisplay", [](auto& b) { Put32(b, Body(b, "GEN8") + 60, 9110304); }, "GEN8",
     "window size 9110304 x"},
    {"WindowWidthAllBitsSet", [](auto& b) { Put32(b, Body(b, "GEN8") + 60, 0xFFFFFFFF); }, "GEN8",
     "window size 4294967295 x"},
    {"WindowTallerThanAnyDisplay", [](auto& b) { Put32(b, Body(b, "GEN8") + 64, 16385); }, "GEN8",
     "is larger than any display"},
    {"TextureImageNotAPng", [](auto& b) { Put32(b, Rec(b, "TXTR", 0) + 4, Body(b, "STRG")); }, "TXTR",
     "is not a whole PNG"},
    {"AudioEntryPastTheEnd",
     [](auto& b) {
       // Give AUDO one entry whose length runs past the end.
       const size_t body = Body(b, "AUDO");
       b.resize(body + 16);
       Put32(b, body - 4, 16);
       // One entry at body + 8 claims 1000 bytes of sound, but only 4 bytes follow its length. The
       // chunk and FORM lengths are set to agree with the new size, so neither is refused before
       // the sound is checked.
       Put32(b, body, 1), Put32(b, body + 4, uint32_t(body + 8)), Put32(b, body + 8, 1000);
       Put32(b, 4, uint32_t(b.size() - 8));
     },
     "AUDO", "sound data"},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Package, Malformed, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MalformedPackage, UnknownTagBetweenChunksStillLetsTheNextChunkBeRead) {
  std::vector<uint8_t> b = Demo();
  // Only the tag changes. The length stays right, so the reader can still step over the body to
  // the next chunk.
  std::memcpy(b.data() + Chunks(b).at("SHDR").header, "ZZZZ", 4);
  ScopedCapture capture;
  LoadResult r = LoadPackage(b);
  EXPECT_FALSE(r.ok());
  const std::string& log = capture.text();
  // The log gives the tag as a signed decimal number as well: "ZZZZ" is 0x5A5A5A5A, or 1515870810.
  const size_t unknown = log.find("unknown Chunk ZZZZ:" + std::to_string(int32_t(MakeTag("ZZZZ"))) + "\n");
  ASSERT_NE(unknown, std::string::npos);
  // The search starts at the unknown-chunk line, so a FONT line printed before it would not count.
  EXPECT_NE(log.find("Process Chunk: FONT", unknown), std::string::npos);
}

TEST(MalformedPackage, AnEmptyChunkIsSteppedOverWhateverItsTag) {
  std::vector<uint8_t> b = Demo();
  // The same tag is refused when it replaces SHDR above; here the chunk has length 0, so there is
  // nothing to read.
  std::memcpy(b.data() + Chunks(b).at("DAFL").header, "ZZZZ", 4);
  ScopedCapture capture;
  EXPECT_TRUE(LoadPackage(b).ok());
}

// Chunks that the builder never writes, assembled by hand. The reader only
// places the bytecode chunks (their records are checked when they are bound):
// a body too short for its counts is refused, one that holds them is kept.
TEST(MalformedPackage, BytecodeChunksArePlacedAndShortOnesRefused) {
  {
    FormBuilder f;
    const size_t code = f.Chunk("CODE", {0});
    const size_t vari = f.Chunk("VARI", {0, 0, 0});
    const size_t func = f.Chunk("FUNC", {0});
    ScopedCapture capture;
    LoadResult r = LoadPackage(f.Finish());
    ASSERT_TRUE(r.ok()) << r.error.chunk << ": " << r.error.fault;
    const Game& g = r.package->game();
    // FormBuilder returns where the chunk body starts, and the reader must report that place and a
    // length in bytes: one word is 4, three words are 12.
    EXPECT_EQ(g.code.offset, code);
    EXPECT_EQ(g.code.length, 4u);
    EXPECT_EQ(g.variables.offset, vari);
    EXPECT_EQ(g.variables.length, 12u);
    EXPECT_EQ(g.functions.offset, func);
    EXPECT_TRUE(g.HasBytecode());
  }
  // VARI loads above with three words. One and two words, 4 and 8 bytes, are both too short, so
  // the limit is tested right below it.
  for (const std::vector<uint32_t>& words : {std::vector<uint32_t>{0}, std::vector<uint32_t>{0, 0}}) {
    FormBuilder f;
    f.Chunk("VARI", words);
    ScopedCapture capture;
    LoadResult r = LoadPackage(f.Finish());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error.chunk, "VARI");
    EXPECT_NE(r.error.fault.find("too short"), std::string::npos) << r.error.fault;
  }
}

TEST(MalformedPackage, RepeatedChunksAreRefused) {
  {
    FormBuilder f;
    f.Chunk("SCPT", {0});
    f.Chunk("SCPT", {0});
    ScopedCapture capture;
    LoadResult r = LoadPackage(f.Finish());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error.fault, "the chunk appears twice");
  }
  {
    FormBuilder f;
    f.Chunk("FONT", {0});  // no room for the code-page table
    ScopedCapture capture;
    // The code-page table takes 512 bytes and is needed even with no fonts; this body is a single
    // 4-byte count.
    LoadResult r = LoadPackage(f.Finish());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error.chunk, "FONT");
    EXPECT_NE(r.error.fault.find("code-page table"), std::string::npos);
  }
}

// The container's magic may be written in either byte order; any other
// first four bytes are not a game package.
TEST(MalformedPackage, TheMagicReadBackwardsIsStillAPackage) {
  std::vector<uint8_t> bytes = Demo();
  // Only the four magic bytes are turned round. Lengths and records keep their usual byte order,
  // and the result must equal a normal load.
  std::memcpy(bytes.data(), "MROF", 4);
  ScopedCapture capture;
  LoadResult r = LoadPackage(bytes);
  ASSERT_TRUE(r.ok()) << r.error.chunk << ": " << r.error.fault;
  LoadResult plain = LoadPackage(Demo());
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(r.package->game().header, plain.package->game().header);
  EXPECT_EQ(r.package->game().sprites.size(), plain.package->game().sprites.size());
}

TEST(MalformedPackage, EmptyChunksAreSkippedAndAMinimalPackageLoads) {
  FormBuilder f;
  // The tags have no content behind them, so this also shows that no chunk, not even GEN8, is
  // required for a load to succeed.
  for (const char* tag : {"DAFL", "CODE", "VARI", "FUNC", "STAT", "HELP"}) f.Chunk(tag, {});
  ScopedCapture capture;
  LoadResult r = LoadPackage(f.Finish());
  ASSERT_TRUE(r.ok()) << r.error.fault;
  EXPECT_EQ(r.package->game().header.windowWidth, 800u);  // no header: 800 x 480, flags 2
  EXPECT_EQ(r.package->game().header.infoFlags, 2u);
}

TEST(MalformedPackage, MissingFileIsReported) {
  ScopedCapture capture;
  LoadResult r = LoadPackageFile("/nonexistent/velmorant/data.win");
  ASSERT_FALSE(r.ok());
  // With no file there is no chunk to blame, so the error names the container, and the log gets
  // the same first line as for a damaged package.
  EXPECT_EQ(r.error.chunk, "FORM");
  EXPECT_NE(capture.text().find("Failed to load the game\n"), std::string::npos);
}

}  // namespace
