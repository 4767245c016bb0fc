// The game package: an IFF-style "FORM" block of chunks, one per kind of
// resource. This header holds the parsed form every resource manager consumes
// (plain records, indices instead of offsets) and the reader that fills it.
// The package builder (tools/packer) writes the same records, so a record
// read back compares equal to the one written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace package {

// A list of resources by index; an empty slot (record offset 0) is nullopt.
template <class T>
using Slots = std::vector<std::optional<T>>;

constexpr uint32_t MakeTag(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}
std::string TagName(uint32_t tag);  // four characters, non-printables as '?'

// The order in which the builder stores the chunks.
inline constexpr std::array<const char*, 22> kChunkOrder = {
    "GEN8", "OPTN", "EXTN", "SOND", "AGRP", "SPRT", "BGND", "PATH", "SCPT", "SHDR", "FONT",
    "TMLN", "OBJT", "ROOM", "DAFL", "TPAG", "CODE", "VARI", "FUNC", "STRG", "TXTR", "AUDO"};

inline constexpr uint8_t kCurrentFormat = 15;
inline constexpr uint32_t kTexturePageEntrySize = 22;
inline constexpr uint32_t kGlyphSize = 16;
inline constexpr uint32_t kCodePageBytes = 512;
inline constexpr uint32_t kActionWords = 9;  // the code index is word 8 of an action
inline constexpr int kEventTypes = 12;
inline constexpr int kRoomSlots = 8;  // background and view slots of a room

// Where the room order starts in a header of the given format version.
uint32_t RoomOrderOffset(uint8_t format);

// ---- GEN8 -----------------------------------------------------------------
inline constexpr uint32_t kInfoArrowCursor = 0x20;
inline constexpr uint32_t kInfoSteam = 0x1000;
inline constexpr uint32_t kInfoSaveInAppData = 0x2000;
inline constexpr uint32_t kInfoNoCaption = 0x4000;
inline constexpr uint32_t kInfoObjectRuntime = 0x8000;

// The largest window side a package may ask for: larger than any display
// (and than any texture a device makes), so a larger one is a damaged header.
inline constexpr uint32_t kMaxWindowSide = 16384;

struct Header {
  uint8_t debugByte = 1;  // bit 0: runs without debugging
  uint8_t format = kCurrentFormat;
  std::string fileName, configName;
  uint32_t lastInstanceId = 0, lastTileId = 0, gameId = 0;
  std::array<uint8_t, 16> buildId{};
  std::string gameName;
  std::array<uint32_t, 4> version{};
  uint32_t windowWidth = 800, windowHeight = 480, infoFlags = 2;
  std::string displayName;
  uint64_t targetMask = 0;
  uint64_t functionClassMask = ~uint64_t(0);
  uint32_t steamAppId = 0, debuggerPort = 6502;
  std::vector<int32_t> roomOrder;
  bool operator==(const Header&) const = default;
};

// ---- OPTN -----------------------------------------------------------------
// Switch numbers; both layouts map onto these bits.
enum OptionSwitch : int {
  kOptStartFullScreen = 0,
  kOptNewAudio = 2,
  kOptShowCursor = 4,
  kOptChangeDisplayMode = 7,
  kOptAltEnterFullScreen = 9,
  kOptFreezeWhenInactive = 15,
  kOptAbortOnEveryError = 21,
  kOptUnsetVariableIsError = 22,
  kOptSwitch23 = 23,
};
inline constexpr uint32_t kDefaultSwitches = 1u << 4 | 1u << 9 | 1u << 10 | 1u << 11 | 1u << 12 | 1u << 13 | 1u << 14 |
                                             1u << 16 | 1u << 18;

struct Constant {
  std::string name;
  std::optional<std::string> value;  // offset 0: a constant without a value text
  bool operator==(const Constant&) const = default;
};

struct Options {
  bool fromPackage = false;  // false: defaults (no chunk, or a refused layout version)
  bool oldLayout = false;    // the 36-word layout
  uint32_t switches = kDefaultSwitches;
  int32_t scale = 100;
  uint32_t windowColour = 0xFFFFFF;
  uint32_t colourDepth = 0, resolution = 0, frequency = 0;
  uint32_t word9 = 0, word10 = 0;
  std::string loadingImage;
  bool word14 = false;
  std::vector<Constant> constants;
  int32_t versionMajor = 0, versionMinor = 0;

  bool Switch(int bit) const { return (switches >> bit) & 1u; }
  void SetSwitch(int bit, bool on) { switches = on ? switches | (1u << bit) : switches & ~(1u << bit); }
  bool operator==(const Options&) const = default;
};

// ---- EXTN -----------------------------------------------------------------
struct ExtensionFunction {
  std::string name;
  int32_t id = 0;
  uint32_t callKind = 0;
  uint32_t resultType = 2;  // 1 string, 2 real
  std::string externalName;
  std::vector<uint32_t> argumentTypes;
  bool operator==(const ExtensionFunction&) const = default;
};
struct ExtensionFile {
  std::string fileName, finalFunction, initFunction;
  uint32_t kind = 0;  // 1 DLL, 4 script file
  Slots<ExtensionFunction> functions;
  bool operator==(const ExtensionFile&) const = default;
};
struct Extension {
  std::string name, text2, text3;
  Slots<ExtensionFile> files;
  bool operator==(const Extension&) const = default;
};

// ---- SOND / AGRP ------------------------------------------------------------
struct Sound {
  std::string name;
  uint32_t kind = 101;
  std::string extension, fileName;
  uint32_t effects = 0;
  float volume = 1.0f, pitch = 1.0f;
  uint32_t group = 0;
  int32_t dataIndex = -1;  // entry of the group's AUDO chunk
  bool operator==(const Sound&) const = default;
};
struct AudioGroup {
  std::string name;
  bool operator==(const AudioGroup&) const = default;
};

// ---- SPRT -----------------------------------------------------------------
// The data of a skeleton sprite: JSON and atlas texts as stored (scrambled,
// see the skeleton sprite module) and the page image (PNG) with its size.
struct SkeletonBlock {
  std::vector<uint8_t> json, atlas, image;
  uint32_t imageWidth = 0, imageHeight = 0;
  bool operator==(const SkeletonBlock&) const = default;
};
// The texts of a skeleton block are stored through a key stream: each byte
// has the key's low byte added, then the key becomes key * (key + 1).
inline constexpr uint32_t kSkeletonTextSeed = 0x5EC0A7E5u;
inline void SkeletonText_Scramble(uint8_t* bytes, size_t length) {
  uint32_t key = kSkeletonTextSeed;
  for (size_t i = 0; i < length; ++i, key = key * (key + 1)) bytes[i] = uint8_t(bytes[i] + (key & 0xFF));
}
inline void SkeletonText_Unscramble(uint8_t* bytes, size_t length) {
  uint32_t key = kSkeletonTextSeed;
  for (size_t i = 0; i < length; ++i, key = key * (key + 1)) bytes[i] = uint8_t(bytes[i] - (key & 0xFF));
}
struct Sprite {
  std::string name;
  int32_t width = 0, height = 0;
  int32_t bboxLeft = 0, bboxRight = 0, bboxBottom = 0, bboxTop = 0;  // stored in this order
  bool transparent = true, smooth = false, preload = true;
  int32_t bboxMode = 0;
  bool separateMasks = false;
  int32_t xOrigin = 0, yOrigin = 0;
  std::vector<int32_t> frames;  // texture-page entry index per frame
  // One byte per pixel (1 solid), width * height bytes each: frame f uses
  // mask f modulo their count (one per frame, a single mask shared by every
  // frame), or none (collisions then use the bounding box).
  std::vector<std::vector<uint8_t>> masks;
  // Typed sprites (frame count 0xFFFFFFFF): kind 1 vector, 2 skeleton.
  bool typed = false;
  uint32_t typedKind = 0;
  uint32_t typedRecordOffset = 0;  // the record in the package; the data follows it
  SkeletonBlock skeleton;          // kind 2
  // Kind 1: the vector data block as stored (see vector_block.h). A block
  // that does not read is not kept: the reason stays instead, and the
  // sprite that loads the record reports it and stays empty.
  std::vector<uint8_t> vector;
  std::string vectorError;
  bool operator==(const Sprite&) const = default;
};
// Bytes of one packed mask row.
inline uint32_t MaskRowBytes(int32_t width) { return (uint32_t(width) + 7) / 8; }

// ---- BGND -----------------------------------------------------------------
struct Background {
  std::string name;
  bool transparent = false, smooth = false, preload = true;
  int32_t texturePage = -1;       // texture-page entry index, -1 none
  int32_t width = 0, height = 0;  // full size of the entry (0 x 0 without one)
  bool operator==(const Background&) const = default;
};

// ---- PATH -----------------------------------------------------------------
struct PathPoint {
  float x = 0, y = 0, speed = 100;
  bool operator==(const PathPoint&) const = default;
};
struct Path {
  std::string name;
  uint32_t kind = 0;  // 1 smooth curve, else straight
  bool closed = false;
  uint32_t precision = 4;
  std::vector<PathPoint> points;
  bool Smooth() const { return kind == 1; }
  bool operator==(const Path&) const = default;
};

// ---- SCPT -----------------------------------------------------------------
struct Script {
  std::string name;
  // The record's second word: the code index in a game with code (compiled
  // or bytecode), otherwise the offset of the script's source text, which
  // Package::TextAt reads.
  int32_t codeIndex = -1;
  bool operator==(const Script&) const = default;
};

// ---- SHDR -----------------------------------------------------------------
enum ShaderText : int {
  kGlslEsVertex,
  kGlslEsFragment,
  kGlslVertex,
  kGlslFragment,
  kHlslVertex,
  kHlslFragment,
  kText7,
  kText8
};
struct ShaderBlock {
  uint32_t offset = 0, size = 0;
  bool operator==(const ShaderBlock&) const = default;
};
struct Shader {
  std::string name;
  uint32_t type = 1;
  std::array<std::optional<std::string>, 8> texts;
  std::vector<std::optional<std::string>> attributes;
  bool hasExtra = false;
  uint32_t extraVersion = 0;
  std::array<ShaderBlock, 6> blocks{};  // 4 when version >= 1, 2 more when >= 2
  bool operator==(const Shader&) const = default;
};

// ---- FONT -----------------------------------------------------------------
struct Glyph {
  uint16_t character = 0;
  int16_t x = 0, y = 0, width = 0, height = 0, advance = 0, xOffset = 0;
  bool operator==(const Glyph&) const = default;
};
struct Font {
  std::string name, typeface;
  int32_t size = 0;
  bool bold = false, italic = false;
  uint16_t first = 32;
  uint8_t charset = 0;     // 0: not given
  int32_t antiAlias = -1;  // -1: not given
  uint32_t last = 127;
  int32_t texturePage = -1;
  float xScale = 1, yScale = 1;
  std::vector<Glyph> glyphs;
  int32_t LineHeight() const;
  bool operator==(const Font&) const = default;
};
using CodePage = std::array<uint16_t, 256>;
CodePage DefaultCodePage();  // 0-127 to themselves, 128-255 to '?'

// ---- TMLN -----------------------------------------------------------------
struct Moment {
  int32_t time = 0;
  int32_t codeIndex = -1;  // -1: an empty action list
  bool operator==(const Moment&) const = default;
};
struct Timeline {
  std::string name;
  std::vector<Moment> moments;  // ascending times, no duplicates
  bool operator==(const Timeline&) const = default;
};

// ---- OBJT -----------------------------------------------------------------
enum EventType : int {
  kEvCreate,
  kEvDestroy,
  kEvAlarm,
  kEvStep,
  kEvCollision,
  kEvKeyboard,
  kEvMouse,
  kEvOther,
  kEvDraw,
  kEvKeyPress,
  kEvKeyRelease,
  kEvUnused
};
struct Event {
  uint32_t subtype = 0;
  int32_t codeIndex = -1;
  bool operator==(const Event&) const = default;
};
struct ObjectPhysics {
  bool enabled = false, sensor = false;
  int32_t shape = 0, group = 0;
  float density = 0.5f, restitution = 0.1f, linearDamping = 0.1f, angularDamping = 0.1f, friction = 0.2f;
  bool awake = true, kinematic = false;
  std::vector<std::array<float, 2>> points;
  bool operator==(const ObjectPhysics&) const = default;
};
struct Object {
  std::string name;
  int32_t sprite = -1;
  bool marked = false;  // bit 31 of the stored sprite word
  bool visible = true, solid = false, persistent = false;
  int32_t depth = 0, parent = -1, mask = -1;
  ObjectPhysics physics;
  std::array<std::vector<Event>, kEventTypes> events;
  bool operator==(const Object&) const = default;
};

// ---- ROOM -----------------------------------------------------------------
struct RoomBackground {
  bool visible = false, foreground = false;
  int32_t background = -1, x = 0, y = 0;
  bool htiled = true, vtiled = true;
  int32_t hspeed = 0, vspeed = 0;
  bool stretch = false;
  bool operator==(const RoomBackground&) const = default;
};
struct RoomView {
  bool visible = false;
  int32_t viewX = 0, viewY = 0, viewWidth = 640, viewHeight = 480;
  int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;
  int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1, follow = -1;
  bool operator==(const RoomView&) const = default;
};
struct InstanceDef {  // 36 bytes in the package
  int32_t x = 0, y = 0, object = 0, id = 0, creationCode = -1;
  float xScale = 1, yScale = 1;
  uint32_t colour = 0xFFFFFFFF;  // low 24 bits blend, top byte alpha
  float rotation = 0;
  bool operator==(const InstanceDef&) const = default;
};
struct TileDef {  // 48 bytes in the package
  int32_t x = 0, y = 0, background = 0, left = 0, top = 0, width = 0, height = 0, depth = 0, id = 0;
  float xScale = 1, yScale = 1;
  uint32_t colour = 0xFFFFFFFF;
  bool operator==(const TileDef&) const = default;
};
struct RoomLayer {
  uint32_t id = 0, type = 0;         // 1 background, 2 instances, 3 tiles
  int32_t order = 0;                 // depth is (order + 1) * 100
  RoomBackground background;         // type 1
  uint32_t colour = 0xFFFFFFFF;      // type 1
  std::vector<int32_t> instanceIds;  // type 2
  std::vector<TileDef> tiles;        // type 3
  bool operator==(const RoomLayer&) const = default;
};
struct Room {
  std::string name, caption;
  int32_t width = 640, height = 480, speed = 30;
  bool persistent = false;
  uint32_t colour = 0xC0C0C0;
  bool showColour = true;
  int32_t creationCode = -1;
  bool viewsEnabled = false, clearViewBackground = false, clearDisplayBuffer = true;
  int16_t layoutVersion = 0;
  std::vector<RoomBackground> backgrounds;  // at most 8
  std::vector<RoomView> views;              // at most 8
  std::vector<InstanceDef> instances;
  std::vector<TileDef> tiles;
  bool physics = false;
  float gravityX = 0, gravityY = 10, pixelsToMetres = 0.1f;
  std::vector<RoomLayer> layers;  // layout version 2 and up
  bool operator==(const Room&) const = default;
};

// ---- TPAG / TXTR / AUDO -----------------------------------------------------
struct TexturePageEntry {
  int16_t x = 0, y = 0, width = 0, height = 0;
  int16_t targetX = 0, targetY = 0, targetWidth = 0, targetHeight = 0;
  int16_t fullWidth = 0, fullHeight = 0;
  int16_t page = 0;  // page index in the file; the runtime texture id once patched
  bool operator==(const TexturePageEntry&) const = default;
};
struct Texture {
  uint32_t flags = 0;
  std::span<const uint8_t> image;  // a whole PNG file or a "RAW " block; empty: none
};
struct AudioData {
  std::span<const uint8_t> bytes;  // a RIFF WAVE or Ogg file
};

// Everything a package holds, in parsed form. Texture and audio spans point
// into the bytes of the Package (or the builder's buffers) the game came from.
struct Game {
  Header header;
  Options options;
  Slots<Extension> extensions;
  Slots<Sound> sounds;
  bool hasSoundChunk = false;  // a SOND chunk was read, even one listing no sound
  Slots<AudioGroup> audioGroups;
  bool hasAudioGroupChunk = false;  // an AGRP chunk was read, even one listing no group
  Slots<Sprite> sprites;
  Slots<Background> backgrounds;
  Slots<Path> paths;
  Slots<Script> scripts;
  Slots<Shader> shaders;
  Slots<Font> fonts;
  CodePage codePage = DefaultCodePage();
  Slots<Timeline> timelines;
  Slots<Object> objects;
  Slots<Room> rooms;
  std::vector<TexturePageEntry> texturePages;
  std::vector<std::string> strings;
  Slots<Texture> textures;
  Slots<AudioData> audio;
  bool hasAudioChunk = false;  // an AUDO chunk was read, even one holding no file
  // Where the bytecode chunks' bodies lie in the package (length 0: absent).
  // The reader only places them; the interpreter's loader reads and binds them.
  struct ChunkSpan {
    uint32_t offset = 0, length = 0;
  };
  ChunkSpan code, variables, functions;
  bool HasBytecode() const { return code.length > 0; }
};

// ---- Reading ----------------------------------------------------------------

struct LoadError {
  std::string chunk;  // tag of the chunk at fault ("FORM" for the container)
  std::string fault;  // one line, no newline
};

struct LoadResult;

// A package being loaded or loaded: its bytes and the records parsed from
// them. The bytes are a private copy, or, for bytes that outlive the package
// and are never written (the package carried in the program's read-only
// data), read where they lie; what writes into them then writes into a copy
// of the part it writes. Texture-page entries are patched in the copy only,
// so a restart that loads the same source again reads clean data.
// Move-only, since texture and audio spans point into the bytes.
// Where the header pass met a VARI chunk with a body, and the CODE chunk
// whose instructions its reference chains point into (offset and length 0
// when the package has none). `format` is the header's format number.
struct VariablesChunk {
  uint32_t variOffset = 0, variLength = 0;
  uint32_t codeOffset = 0, codeLength = 0;
  int32_t format = 0;
};
class Package;
// Reads a VARI chunk the moment the header pass meets it; the package's
// bytes may be written through writableBytes().
using ReadVariablesFn = void (*)(Package& pkg, const VariablesChunk& chunk);

class Package {
 public:
  Package() = default;
  Package(Package&&) = default;
  Package& operator=(Package&&) = default;
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  const Game& game() const { return m_game; }
  Game& game() { return m_game; }
  std::span<const uint8_t> bytes() const { return m_view; }
  // Binding bytecode writes ids into its instructions in place: the package
  // takes a copy of bytes it reads where they lie (the spans read before
  // keep pointing at those, which stay as they were).
  std::span<uint8_t> writableBytes();
  // Whether the bytes are read where they lie rather than copied.
  bool Borrowed() const { return m_copy.empty() && !m_view.empty(); }
  // Page `page`'s image as writable bytes (raw pages are converted in place):
  // in the copy, or in a copy of its own made here for borrowed bytes, which
  // game().textures then points at. Empty for a page without an image.
  std::span<uint8_t> WritableTextureImage(size_t page);

  // The chunk pass (after ReadPackageHeader): reads every chunk into game().
  // `resetManagers`, when given, runs once the pass has announced itself
  // ("initialise everything!") and before the first chunk is read: the
  // runner resets what must be fresh for the package there.
  // On a fault logs "Failed to load the game" and the line naming the chunk
  // and the fault, and returns the error; the records are then unusable.
  std::optional<LoadError> ProcessChunks(void (*resetManagers)() = nullptr);

  // Replaces the page index of every texture-page entry by the runtime id of
  // its page (textureIds[page]), in the copy and in game().texturePages. An
  // entry naming a page that does not exist logs "what!!!!" and keeps its value.
  void PatchTexturePages(std::span<const int32_t> textureIds);

  // The encoded images of the texture pages as the chunk pass will read
  // them (an empty span for a page without one), read ahead of that pass so
  // that decoding can start early. Empty when the package has no pages or
  // its page chunk is malformed: the chunk pass reports the fault.
  std::vector<std::span<const uint8_t>> PeekTexturePageImages() const;

  // The whole NUL-terminated string of the package whose first character is
  // at `offset`, or nullopt when none lies there.
  std::optional<std::string> TextAt(uint32_t offset) const;

 private:
  friend LoadResult ReadPackageHeader(std::vector<uint8_t>&& data, void (*registerBuiltins)(const Header&),
                                      ReadVariablesFn readVariables);
  friend LoadResult ReadBorrowedPackageHeader(std::span<const uint8_t> data, void (*registerBuiltins)(const Header&),
                                              ReadVariablesFn readVariables);
  // The header pass of either.
  static LoadResult HeaderPass(Package pkg, void (*registerBuiltins)(const Header&), ReadVariablesFn readVariables);
  struct Chunk {
    uint32_t tag = 0, body = 0, length = 0;
  };
  std::vector<uint8_t> m_copy;                    // the bytes, unless they are borrowed
  std::span<const uint8_t> m_view;                // the bytes read: the copy's, or the borrowed ones
  std::vector<std::vector<uint8_t>> m_ownImages;  // pages copied out of borrowed bytes to be written
  std::vector<Chunk> m_chunks;
  std::vector<uint32_t> m_pageEntryOffsets;
  bool m_processed = false;
  Game m_game;
};

struct LoadResult {
  std::optional<Package> package;  // set on success
  LoadError error;                 // set on failure
  bool ok() const { return package.has_value(); }
};

// The header pass over a copy of `data`: checks the container (exact FORM
// length, every chunk inside the package) and reads the header,
// with its debug-console lines. `registerBuiltins`, when given, runs right
// after the header is read ("InitKSCFunctions") with the header read, where
// the start-up sequence registers the built-in groups. The window can be made from game().header
// before the chunk pass runs.
LoadResult ReadPackageHeader(std::span<const uint8_t> data, void (*registerBuiltins)(const Header&) = nullptr);
// The same over bytes the package takes over (no copy is made).
// `readVariables`, when given, runs for each VARI chunk with a body right
// after its "VARI_Load()" line.
LoadResult ReadPackageHeader(std::vector<uint8_t>&& data, void (*registerBuiltins)(const Header&) = nullptr,
                             ReadVariablesFn readVariables = nullptr);
// The same over bytes read where they lie: they must outlive the package and
// never change (the package the program carries).
LoadResult ReadBorrowedPackageHeader(std::span<const uint8_t> data, void (*registerBuiltins)(const Header&) = nullptr,
                                     ReadVariablesFn readVariables = nullptr);
// Both passes. A malformed package gives an error naming the chunk and the
// fault, logged after "Failed to load the game"; nothing of it is kept.
LoadResult LoadPackage(std::span<const uint8_t> data);
// Reads a package file whole and loads it. A missing or unreadable file is
// reported as chunk "FORM".
LoadResult LoadPackageFile(const std::string& path);

// The debug side file (<game>.vxdebug): the same framing, holding the line
// tables (DBGI), instance names (INST) and script names (SCPT) for the remote
// debugger. Only where each table starts and how many entries it has are
// recorded; every table is checked to lie inside its chunk.
struct DebugTable {
  uint32_t count = 0;
  uint32_t list = 0;  // offset of the first of `count` u32 offsets; 0: no table
};
struct DebugInfo {
  std::vector<uint8_t> bytes;
  DebugTable lines, instances, scripts;
};
struct DebugInfoResult {
  std::optional<DebugInfo> info;
  LoadError error;
};
// Logs "Process Chunk: %s   %d" per chunk. A side file whose length field does
// not match is ignored (no tables, no error), as the runner does without one.
DebugInfoResult LoadDebugInfo(std::span<const uint8_t> data);

// The INST table's instance names in order: each entry is a string field of
// the side file. An entry that names no whole string gives "".
std::vector<std::string> DebugInstanceNames(const DebugInfo& info);

// Names derived from the game path: options.ini beside the package (none for
// a path without a separator) and the debug side file (none without a ".").
std::optional<std::string> OptionsIniPath(std::string_view gamePath);
std::optional<std::string> DebugSideFilePath(std::string_view gamePath);

// The span of an image stored without its length: a PNG is walked chunk by
// chunk up to IEND, a "RAW " block is 16 bytes plus w * h * 4 (* 2 in its
// 16-bit format). Nullopt when the image is malformed or runs past
// `available`.
std::optional<uint32_t> ImageLength(std::span<const uint8_t> available);

}  // namespace package
