// Reads a game package. Every offset, count and length is checked against the
// package before it is read: the readers below never touch a byte that the
// checks have not vouched for. A fault is raised as a PackageFault inside the
// reader and comes out of LoadPackage as a LoadError; nothing escapes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "runner/core/byte_reader.h"
#include "runner/core/console.h"
#include "runner/package/package.h"
#include "runner/package/vector_block.h"

namespace package {
namespace {

// Carries a failure from deep inside a record reader to whichever pass started the read.
// HeaderPass and ProcessChunks hand it to Report, LoadDebugInfo copies it into its own error, and
// PeekTexturePageImages drops it. A new entry point that calls the Fail-raising readers needs its
// own catch.
struct PackageFault {
  std::string chunk;
  std::string fault;
};

// One chunk as found by WalkContainer, which has already checked that body + length stays within
// the package. Record offsets inside a chunk are measured from the start of the package, not from
// body.
struct ChunkRef {
  uint32_t tag = 0;
  uint32_t body = 0;  // offset of the body from "FORM"
  uint32_t length = 0;
};

// Bounds-checked little-endian access to the package copy. `chunk` and
// `context` name the chunk and record being read for fault messages.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> data) : m_data(data) {}

  uint64_t Size() const { return m_data.Size(); }
  // Whoever starts on a chunk sets this first, so that Fail blames the right one. It begins as
  // "FORM" because container faults arise before a chunk is known.
  std::string chunk = "FORM";
  std::string context;

  // Joins the context and the fault, giving for example "sprite 3 (name): negative size -1x4". It
  // never returns, so code after a failed check may rely on the check having held.
  [[noreturn]] void Fail(const std::string& fault) const {
    throw PackageFault{chunk, context.empty() ? fault : context + ": " + fault};
  }

  // A reader of the `bytes` bytes at `offset`, which must lie in the package.
  ByteReader At(uint64_t offset, uint64_t bytes, const char* what) const {
    // The fixed-width reads, Need, Bytes and OptString all pass through here, which makes this the
    // one place where a bad offset becomes a fault. Offsets are 64-bit so that sums such as at +
    // 60 + 4 * i do not wrap to a small, valid-looking position.
    ByteReader at = m_data.At(offset);
    if (at.Failed() || !at.Fits(bytes, 1))
      Fail(std::string(what) + " at offset " + std::to_string(offset) + " (" + std::to_string(bytes) +
           " bytes) runs past the end of the package");
    return at;
  }
  // Checks a range without reading it. Called ahead of a fixed-size record, it makes the fault
  // name the record instead of a nameless field in its middle.
  void Need(uint64_t offset, uint64_t bytes, const char* what) const { At(offset, bytes, what); }
  uint32_t U32(uint64_t offset, const char* what = "field") const { return At(offset, 4, what).U32(); }
  int32_t I32(uint64_t offset, const char* what = "field") const { return At(offset, 4, what).I32(); }
  // The low word comes first: the words 1 and 2 give 0x0000000200000001. Each half is checked by
  // its own U32 call.
  uint64_t U64(uint64_t offset, const char* what = "field") const {
    return uint64_t(U32(offset, what)) | uint64_t(U32(offset + 4, what)) << 32;
  }
  float F32(uint64_t offset, const char* what = "field") const { return At(offset, 4, what).F32(); }
  int16_t I16(uint64_t offset, const char* what = "field") const { return At(offset, 2, what).I16(); }
  uint16_t U16(uint64_t offset, const char* what = "field") const { return At(offset, 2, what).U16(); }
  uint8_t U8(uint64_t offset, const char* what = "field") const { return At(offset, 1, what).U8(); }
  // The span views existing bytes and owns nothing, so it is usable only while the bytes behind
  // the reader live.
  std::span<const uint8_t> Bytes(uint64_t offset, uint64_t length, const char* what) const {
    return At(offset, length, what).Take(length);
  }

  // A string field: the offset of the first character of a string-table
  // entry (u32 length, bytes, NUL). Offset 0 gives nullopt.
  std::optional<std::string> OptString(uint32_t offset, const char* what = "string") const {
    if (offset == 0) return std::nullopt;
    // The length word lies 4 bytes before the text. For offsets 1 to 3 the subtraction below would
    // wrap round to a huge offset.
    if (offset < 4) Fail(std::string(what) + " offset " + std::to_string(offset) + " is not a string");
    uint32_t length = U32(offset - 4, what);
    // One byte more than the length is asked for, to cover the NUL, and in 64 bits so that a
    // length of 0xFFFFFFFF does not become 0. For "abc" at offset 100 the length 3 is at 96, the
    // text at 100 to 102 and the NUL at 103.
    ByteReader text = At(offset, uint64_t(length) + 1, what);
    const std::span<const uint8_t> bytes = text.Take(length);
    if (text.U8() != 0) Fail(std::string(what) + " at offset " + std::to_string(offset) + " is not NUL-terminated");
    // Built from the stored length, not up to the first NUL, so zero bytes inside the text are
    // kept.
    return std::string(reinterpret_cast<const char*>(bytes.data()), length);
  }
  // Folds "no string" into the empty string. Callers that must tell the two apart, such as option
  // constants and shader texts, use OptString.
  std::string String(uint32_t offset, const char* what = "string") const {
    return OptString(offset, what).value_or(std::string());
  }
  // The string whose first character is at `offset`, or nullopt when no
  // whole NUL-terminated string-table entry lies there.
  std::optional<std::string> TextIfAny(uint32_t offset) const {
    // Makes the same tests as OptString but answers nullopt where that one raises a fault. TextAt
    // and DebugInstanceNames call it outside a try block, so a throw from here would escape to
    // their callers.
    if (offset < 4) return std::nullopt;
    ByteReader head = m_data.At(offset - 4);
    if (head.Failed() || !head.Fits(4, 1)) return std::nullopt;
    const uint32_t length = head.U32();
    ByteReader text = m_data.At(offset);
    if (text.Failed() || !text.Fits(uint64_t(length) + 1, 1)) return std::nullopt;
    const std::span<const uint8_t> bytes = text.Take(length);
    if (text.U8() != 0) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(bytes.data()), length);
  }

  // A list: u32 count then count u32 offsets, which must fit in `limit` bytes
  // from `at` (the chunk body, or the rest of the package for nested lists).
  std::vector<uint32_t> OffsetList(uint64_t at, uint64_t limit, const char* what) const {
    // The count is tested before the vector is sized, so a corrupt count ends in a fault and not
    // in an enormous allocation. With a limit of 12 bytes at most (12 - 4) / 4 = 2 offsets are
    // accepted.
    uint32_t count = U32(at, what);
    // The limit < 4 test has to come first: limit is unsigned, and limit - 4 would otherwise wrap
    // and let nearly every count pass.
    if (limit < 4 || uint64_t(count) > (limit - 4) / 4)
      Fail(std::string(what) + " count " + std::to_string(count) + " does not fit in " + std::to_string(limit) +
           " bytes");
    std::vector<uint32_t> offsets(count);
    for (uint32_t i = 0; i < count; ++i) offsets[i] = U32(at + 4 + 4ull * i, what);
    return offsets;
  }
  std::vector<uint32_t> NestedList(uint64_t at, const char* what) const {
    // A list nested in a record has no length of its own, so the rest of the package bounds it.
    // The comparison keeps the subtraction from wrapping when the position lies past the end; the
    // read of the count then raises the fault.
    return OffsetList(at, at <= Size() ? Size() - at : 0, what);
  }
  // A count of fixed-size items that follow `at`; refused when they cannot fit.
  uint32_t CountOf(uint64_t countAt, uint64_t itemsAt, uint64_t itemSize, const char* what) const {
    // The count and the items have separate positions because some records keep other fields
    // between them (see the physics block in ReadObjects).
    uint32_t count = U32(countAt, what);
    uint64_t room = itemsAt <= Size() ? Size() - itemsAt : 0;
    // Dividing the room avoids an overflowing product: 100 bytes of room hold 8 items of 12 bytes,
    // so 9 is refused. An item size of 0 skips the test, and the caller must then bound the count
    // itself, as ReadSprites does for empty masks.
    if (itemSize && uint64_t(count) > room / itemSize)
      Fail(std::string(what) + " count " + std::to_string(count) + " runs past the end of the package");
    return count;
  }

 private:
  ByteReader m_data;
};

// Builds "<kind> <index>" (plus the name once known) as the fault context.
struct RecordContext {
  // Sets the reader's single context string, so two of these must not be alive at once: the inner
  // one would overwrite the outer text and then clear it.
  RecordContext(Reader& r, const char* kind, size_t index) : r(r) {
    r.context = std::string(kind) + " " + std::to_string(index);
  }
  // Called as soon as the name is read; faults before that point carry the index alone.
  void Named(const std::string& name) { r.context += " (" + name + ")"; }
  // Also runs while a fault unwinds. That loses nothing, because Fail copied the context into the
  // fault before throwing.
  ~RecordContext() { r.context.clear(); }
  Reader& r;
};

// The common loop over a chunk's record list. The position in the list is the index by which other
// resources refer to a record, so an offset of 0 leaves an empty slot and does not shift the later
// ones. Code using the slots must test each before reading it.
template <class T, class Fn>
Slots<T> ReadSlots(Reader& r, const ChunkRef& c, const char* kind, Fn readRecord) {
  std::vector<uint32_t> offsets = r.OffsetList(c.body, c.length, "record");
  Slots<T> slots(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (offsets[i] == 0) continue;
    RecordContext ctx(r, kind, i);
    slots[i] = readRecord(offsets[i], ctx);
  }
  return slots;
}

// Texture-page references are kept as raw offsets and turned into entry
// indices once the TPAG chunk is known (it is stored after the records). An
// entry must fit in the package, so a kept offset is never 0xFFFFFFFF, the
// bit pattern of -1 ("none").
int32_t PageRef(const Reader& r, uint32_t offset) {
  // Only the range is checked here. Whether the offset is really a TPAG entry is decided in
  // ResolvePageReferences, and until that has run the value must not be used as an index.
  if (offset == 0) return -1;
  r.Need(offset, kTexturePageEntrySize, "texture-page entry");
  return int32_t(offset);
}

// ---- GEN8 ------------------------------------------------------------------
Header ReadHeader(Reader& r, const ChunkRef& c) {
  Header h;
  const uint32_t b = c.body;
  // Takes the end of the last field about to be read, not its start. The reader itself checks
  // against the whole package, so without this a short header would quietly take its last fields
  // from the following chunk.
  auto need = [&](uint32_t fieldEnd, const char* what) {
    if (fieldEnd > c.length)
      r.Fail(std::string(what) + " lies past the end of the " + std::to_string(c.length) + "-byte header");
  };
  need(24, "game id");
  h.debugByte = r.U8(b);
  h.format = r.U8(b + 1);
  h.fileName = r.String(r.U32(b + 4), "file name");
  h.configName = r.String(r.U32(b + 8), "config name");
  h.lastInstanceId = r.U32(b + 12);
  h.lastTileId = r.U32(b + 16);
  h.gameId = r.U32(b + 20);
  // Before format 8 the room order starts at 36, where later formats keep the
  // build id, the game name and the version: those are not read then.
  if (h.format >= 8) {
    // The last field of this group, infoFlags, starts at 68 and takes 4 bytes, which gives 72.
    need(72, "window size and flags");
    auto id = r.Bytes(b + 24, 16, "build id");
    std::copy(id.begin(), id.end(), h.buildId.begin());
    h.gameName = r.String(r.U32(b + 40), "game name");
    for (int i = 0; i < 4; ++i) h.version[i] = r.U32(b + 44 + 4 * i);
    h.windowWidth = r.U32(b + 60);
    h.windowHeight = r.U32(b + 64);
    if (h.windowWidth > kMaxWindowSide || h.windowHeight > kMaxWindowSide)
      r.Fail("window size " + std::to_string(h.windowWidth) + " x " + std::to_string(h.windowHeight) +
             " is larger than any display (at most " + std::to_string(kMaxWindowSide) + " x " +
             std::to_string(kMaxWindowSide) + ")");
    h.infoFlags = r.U32(b + 68);
  }
  // The comma makes the length check run before the read. The tests are cumulative: format 12, for
  // example, reads the display name, the target mask and the function mask.
  if (h.format >= 10) need(104, "display name"), h.displayName = r.String(r.U32(b + 100), "display name");
  if (h.format >= 11) need(112, "target mask"), h.targetMask = r.U64(b + 104);
  if (h.format >= 12) need(120, "function mask"), h.functionClassMask = r.U64(b + 112);
  if (h.format >= 13) need(124, "steam id"), h.steamAppId = r.U32(b + 120);
  if (h.format >= 14) need(128, "debugger port"), h.debuggerPort = r.U32(b + 124);
  const uint32_t at = RoomOrderOffset(h.format);
  // Besides guarding the count word, this proves c.length >= at + 4, on which the unsigned
  // subtraction two lines down depends.
  need(at + 4, "room order");
  uint32_t count = r.U32(b + at);
  if (count > (c.length - at - 4) / 4)
    r.Fail("room order count " + std::to_string(count) + " does not fit in the header");
  // The room numbers are taken as they stand, since the ROOM chunk has not been read yet.
  // ProcessChunks checks them at its end.
  for (uint32_t i = 0; i < count; ++i) h.roomOrder.push_back(r.I32(b + at + 4 + 4 * i));
  return h;
}

// ---- OPTN ------------------------------------------------------------------
// Old layout: the word of each switch bit (-1: no word).
constexpr int kOldSwitchWord[26] = {0,  1,  2,  3,  4,  6,  7,  9,  13, 15, 16, 17, 18,
                                    19, 20, 22, 23, 27, 29, -1, 31, 32, 33, 34, -1, -1};

// The top bit of word 0 tells the two layouts apart. Both branches fill the same fields and leave
// constantsAt at the word holding the constant count, so the constant loop serves either one.
Options ReadOptions(Reader& r, const ChunkRef& c, uint8_t format) {
  Options o;
  const uint32_t b = c.body;
  // Addresses the chunk by word number and bounds it by the chunk's length. The product is formed
  // in 64 bits because some indices come from a count in the data.
  auto word = [&](uint32_t i) {
    if (4ull * i + 4 > c.length) r.Fail("word " + std::to_string(i) + " lies past the end of the chunk");
    return r.U32(b + 4 * i);
  };
  uint32_t constantsAt;
  if (word(0) & 0x80000000u) {
    // This return leaves fromPackage as it was built, since that is set only at the end of a full
    // read.
    if (word(1) != 2) return o;  // unknown layout version: every option keeps its default
    uint32_t bits = word(2);
    // For formats below 5 this one switch keeps its default. The merge has to come before the
    // assignment below, because o.switches still holds the defaults here.
    if (format < 5) bits = (bits & ~(1u << kOptSwitch23)) | (o.switches & (1u << kOptSwitch23));
    o.switches = bits;
    o.scale = int32_t(word(4));
    o.windowColour = word(5);
    o.colourDepth = word(6), o.resolution = word(7), o.frequency = word(8);
    o.word9 = word(9), o.word10 = word(10);
    o.loadingImage = r.String(word(13), "loading image");
    o.word14 = word(14) != 0;
    constantsAt = 15;
  } else {
    o.oldLayout = true;
    uint32_t bits = 0;
    // Here a switch takes a whole word and any nonzero value turns it on. Bit 5, for instance, is
    // taken from word 6.
    for (int bit = 0; bit < 26; ++bit) {
      int w = kOldSwitchWord[bit];
      if (w < 0 || (bit == kOptSwitch23 && format < 5)) {
        // A switch without a usable word keeps its default. That applies to bit 19, while bits 24
        // and 25 have no word either but lie outside the range kept here and come out clear.
        if (bit < 24) bits |= o.switches & (1u << bit);
        continue;
      }
      if (word(uint32_t(w))) bits |= 1u << bit;
    }
    o.switches = bits;
    o.scale = int32_t(word(5));
    o.windowColour = word(8);
    o.colourDepth = word(10), o.resolution = word(11), o.frequency = word(12);
    o.word9 = word(14), o.word10 = word(21);
    o.loadingImage = r.String(word(26), "loading image");
    o.word14 = word(28) != 0;
    constantsAt = 35;
  }
  uint32_t count = word(constantsAt);
  // The read of the count has just proved that the chunk reaches word constantsAt, so the
  // subtraction cannot wrap. In the newer layout an 80-byte chunk leaves 80 - 64 = 16 bytes, room
  // for two constants.
  if (uint64_t(count) * 8 > c.length - 4ull * (constantsAt + 1))
    r.Fail("constant count " + std::to_string(count) + " does not fit in the chunk");
  for (uint32_t i = 0; i < count; ++i) {
    Constant k;
    // Constants are pairs of words, name then value, straight after the count: with constantsAt at
    // 15, constant 1 has its name in word 18 and its value in word 19.
    k.name = r.String(word(constantsAt + 1 + 2 * i), "constant name");
    // A constant without a value stays distinct from one whose value is the empty string.
    k.value = r.OptString(word(constantsAt + 2 + 2 * i), "constant value");
    // The version is picked out before k is moved into the list, after which its strings may no
    // longer be read. atoi gives 0 for text that does not start with a number.
    if (k.value && k.name == "VersionMajor") o.versionMajor = std::atoi(k.value->c_str());
    if (k.value && k.name == "VersionMinor") o.versionMinor = std::atoi(k.value->c_str());
    o.constants.push_back(std::move(k));
  }
  o.fromPackage = true;
  return o;
}

// ---- EXTN ------------------------------------------------------------------
Slots<Extension> ReadExtensions(Reader& r, const ChunkRef& c) {
  // Three levels deep: a package lists files and a file lists functions, with each nested list
  // starting inside its parent record. All faults carry the package's context, since files and
  // functions set none of their own.
  return ReadSlots<Extension>(r, c, "package", [&](uint32_t at, RecordContext& ctx) {
    Extension e;
    e.name = r.String(r.U32(at));
    ctx.Named(e.name);
    e.text2 = r.String(r.U32(at + 4));
    e.text3 = r.String(r.U32(at + 8));
    for (uint32_t fileAt : r.NestedList(at + 12, "file")) {
      // The slot is added before the offset is tested, so a file without a record still takes its
      // place in the list. The functions below are handled the same way.
      std::optional<ExtensionFile>& slot = e.files.emplace_back();
      if (!fileAt) continue;
      ExtensionFile f;
      f.fileName = r.String(r.U32(fileAt));
      f.finalFunction = r.String(r.U32(fileAt + 4));
      f.initFunction = r.String(r.U32(fileAt + 8));
      f.kind = r.U32(fileAt + 12);
      for (uint32_t fnAt : r.NestedList(fileAt + 16, "function")) {
        std::optional<ExtensionFunction>& fslot = f.functions.emplace_back();
        if (!fnAt) continue;
        ExtensionFunction fn;
        fn.name = r.String(r.U32(fnAt));
        fn.id = r.I32(fnAt + 4);
        // Refuses the whole package over one negative id, so later code can count on ids of 0 and
        // up.
        if (fn.id < 0) r.Fail("function " + fn.name + " has the negative id " + std::to_string(fn.id));
        fn.callKind = r.U32(fnAt + 8);
        fn.resultType = r.U32(fnAt + 12);
        fn.externalName = r.String(r.U32(fnAt + 16));
        // The argument types are stored inline after their count, not as a list of offsets.
        uint32_t n = r.CountOf(fnAt + 20, fnAt + 24, 4, "argument");
        for (uint32_t i = 0; i < n; ++i) fn.argumentTypes.push_back(r.U32(fnAt + 24 + 4ull * i));
        fslot = std::move(fn);
      }
      slot = std::move(f);
    }
    return e;
  });
}

// ---- SPRT ------------------------------------------------------------------
Slots<Sprite> ReadSprites(Reader& r, const ChunkRef& c) {
  // The word at 56 selects the record's shape. In a plain sprite it is the frame count, followed
  // by the frames and the masks; the value 0xFFFFFFFF marks a typed sprite whose kind is at 64 and
  // whose data starts at 72.
  return ReadSlots<Sprite>(r, c, "sprite", [&](uint32_t at, RecordContext& ctx) {
    Sprite s;
    s.name = r.String(r.U32(at));
    ctx.Named(s.name);
    s.width = r.I32(at + 4), s.height = r.I32(at + 8);
    s.bboxLeft = r.I32(at + 12), s.bboxRight = r.I32(at + 16);
    s.bboxBottom = r.I32(at + 20), s.bboxTop = r.I32(at + 24);
    s.transparent = r.U32(at + 28) != 0, s.smooth = r.U32(at + 32) != 0, s.preload = r.U32(at + 36) != 0;
    s.bboxMode = r.I32(at + 40);
    s.separateMasks = r.U32(at + 44) != 0;
    s.xOrigin = r.I32(at + 48), s.yOrigin = r.I32(at + 52);
    if (r.U32(at + 56) == 0xFFFFFFFFu) {
      r.Need(at, 72, "typed sprite record");
      s.typed = true;
      s.typedKind = r.U32(at + 64);
      s.typedRecordOffset = at;
      if (s.typedKind == 1) {
        // The block carries no length of its own: measure it by reading it.
        const uint64_t from = at + 72ull, end = uint64_t(c.body) + c.length;
        auto rest = r.Bytes(from, from < end ? end - from : 0, "vector data");
        VectorBlock block;
        size_t used = 0;
        // A block that cannot be parsed raises no fault: the sprite is kept with an empty vector.
        // On success only the bytes the parser used are copied, since the rest of the chunk
        // belongs to other records.
        if (ParseVectorBlock(rest.data(), rest.size(), block, s.vectorError, &used))
          s.vector.assign(rest.begin(), rest.begin() + static_cast<ptrdiff_t>(used));
      }
      if (s.typedKind == 2) {
        // Five words (text and image lengths, image size), then the bytes.
        const uint32_t jsonLength = r.U32(at + 72), atlasLength = r.U32(at + 76), imageLength = r.U32(at + 80);
        s.skeleton.imageWidth = r.U32(at + 84), s.skeleton.imageHeight = r.U32(at + 88);
        // The three parts follow each other without padding. With a JSON length of 10 and an atlas
        // length of 20 they start at 92, 102 and 122 from the record. The sums are 64-bit, so
        // large lengths run into the range check and do not wrap.
        const uint64_t json = at + 92ull, atlas = json + jsonLength, image = atlas + atlasLength;
        auto copy = [&](uint64_t from, uint32_t length, const char* what) {
          // The range is checked before the copy is allocated, so a false length costs no memory.
          auto bytes = r.Bytes(from, length, what);
          return std::vector<uint8_t>(bytes.begin(), bytes.end());
        };
        s.skeleton.json = copy(json, jsonLength, "skeleton JSON");
        s.skeleton.atlas = copy(atlas, atlasLength, "skeleton atlas");
        s.skeleton.image = copy(image, imageLength, "skeleton page image");
      }
      // A typed sprite leaves here without frames or masks, whatever its kind. A kind other than 1
      // and 2 keeps just the common fields, the kind and the record offset.
      return s;
    }
    // Must precede the mask arithmetic, where a negative side converted to an unsigned size would
    // turn into an enormous one.
    if (s.width < 0 || s.height < 0)
      r.Fail("negative size " + std::to_string(s.width) + "x" + std::to_string(s.height));
    uint32_t n = r.CountOf(at + 56, at + 60, 4, "frame");
    // A frame offset of 0 is a frame without an entry: the sprite loads, and
    // drawing that frame reports its failure.
    for (uint32_t i = 0; i < n; ++i) s.frames.push_back(PageRef(r, r.U32(at + 60 + 4ull * i)));
    const uint64_t rowBytes = MaskRowBytes(s.width);
    const uint64_t maskBytes = rowBytes * uint64_t(s.height);
    // A mask count stands between the frames and the masks. With two frames it lies at at + 68 and
    // the first mask at at + 72, which is why the count is read from masksAt - 4.
    const uint64_t masksAt = at + 64 + 4ull * n;
    // Frame f takes mask f modulo the count, so any count reads. Masks of no
    // bytes are all alike: one of them stands for any number.
    uint32_t m = r.CountOf(masksAt - 4, masksAt, maskBytes, "mask");
    // CountOf does not limit items of size 0, so without this a sprite with no area could ask the
    // loop for billions of empty masks.
    if (maskBytes == 0) m = std::min(m, 1u);
    for (uint32_t k = 0; k < m; ++k) {
      auto packed = r.Bytes(masksAt + k * maskBytes, maskBytes, "mask");
      // Masks are unpacked to one byte per pixel, row by row without padding, although each packed
      // row starts on a byte boundary.
      std::vector<uint8_t> mask(size_t(s.width) * size_t(s.height));
      // The highest bit of a byte is its leftmost pixel: x = 10 is found in byte 1 of the row,
      // shifted down by 7 - 2 = 5.
      for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
          mask[size_t(y) * s.width + x] = (packed[y * rowBytes + x / 8] >> (7 - x % 8)) & 1u;
      s.masks.push_back(std::move(mask));
    }
    return s;
  });
}

// ---- BGND / PATH / SCPT / SOND / AGRP ---------------------------------------
Slots<Background> ReadBackgrounds(Reader& r, const ChunkRef& c) {
  return ReadSlots<Background>(r, c, "background", [&](uint32_t at, RecordContext& ctx) {
    Background b;
    b.name = r.String(r.U32(at));
    ctx.Named(b.name);
    b.transparent = r.U32(at + 4) != 0, b.smooth = r.U32(at + 8) != 0, b.preload = r.U32(at + 12) != 0;
    // The record holds no size. ResolvePageReferences takes width and height from the texture-page
    // entry once that is known.
    b.texturePage = PageRef(r, r.U32(at + 16));
    return b;
  });
}

Slots<Path> ReadPaths(Reader& r, const ChunkRef& c) {
  return ReadSlots<Path>(r, c, "path", [&](uint32_t at, RecordContext& ctx) {
    Path p;
    p.name = r.String(r.U32(at));
    ctx.Named(p.name);
    p.kind = r.U32(at + 4);
    p.closed = r.U32(at + 8) != 0;
    p.precision = r.U32(at + 12);
    // A point is three floats, so 12 bytes, stored inline from offset 20.
    uint32_t n = r.CountOf(at + 16, at + 20, 12, "point");
    for (uint32_t i = 0; i < n; ++i) {
      uint64_t pt = at + 20 + 12ull * i;
      p.points.push_back({r.F32(pt), r.F32(pt + 4), r.F32(pt + 8)});
    }
    return p;
  });
}

Slots<Script> ReadScripts(Reader& r, const ChunkRef& c) {
  return ReadSlots<Script>(r, c, "script", [&](uint32_t at, RecordContext& ctx) {
    Script s;
    s.name = r.String(r.U32(at));
    ctx.Named(s.name);
    // Signed and kept as read; the code it refers to is not looked up here.
    s.codeIndex = r.I32(at + 4);
    return s;
  });
}

Slots<Sound> ReadSounds(Reader& r, const ChunkRef& c) {
  return ReadSlots<Sound>(r, c, "sound", [&](uint32_t at, RecordContext& ctx) {
    Sound s;
    s.name = r.String(r.U32(at));
    ctx.Named(s.name);
    s.kind = r.U32(at + 4);
    s.extension = r.String(r.U32(at + 8));
    s.fileName = r.String(r.U32(at + 12));
    s.effects = r.U32(at + 16);
    s.volume = r.F32(at + 20), s.pitch = r.F32(at + 24);
    s.group = r.U32(at + 28);
    // Kept as the package gives it, sign included. The sound records are read without consulting
    // the AUDO chunk, which may come later.
    s.dataIndex = r.I32(at + 32);
    return s;
  });
}

Slots<AudioGroup> ReadAudioGroups(Reader& r, const ChunkRef& c) {
  return ReadSlots<AudioGroup>(r, c, "group",
                               [&](uint32_t at, RecordContext&) { return AudioGroup{r.String(r.U32(at))}; });
}

// ---- SHDR ------------------------------------------------------------------
Slots<Shader> ReadShaders(Reader& r, const ChunkRef& c) {
  return ReadSlots<Shader>(r, c, "shader", [&](uint32_t at, RecordContext& ctx) {
    Shader s;
    s.name = r.String(r.U32(at));
    ctx.Named(s.name);
    // The top bit is a flag and the rest is the type, so 0x80000001 means type 1 with extra data.
    // The flag has to be stripped before the type is compared with anything.
    uint32_t type = r.U32(at + 4);
    s.hasExtra = (type & 0x80000000u) != 0;
    s.type = type & 0x7FFFFFFFu;
    // Eight offsets fill the bytes 8 to 39, which puts the attribute count at 40. An absent text
    // stays nullopt.
    for (int i = 0; i < 8; ++i) s.texts[i] = r.OptString(r.U32(at + 8 + 4 * i), "shader text");
    uint32_t n = r.CountOf(at + 40, at + 44, 4, "attribute");
    for (uint32_t i = 0; i < n; ++i) s.attributes.push_back(r.OptString(r.U32(at + 44 + 4ull * i), "attribute"));
    if (s.hasExtra) {
      // The extra part begins right after the attribute offsets, so its position depends on how
      // many there are.
      uint64_t x = at + 44 + 4ull * n;
      s.extraVersion = r.U32(x);
      // Version 0 has no blocks, version 1 has four, and 2 or above has six. A later version is
      // read as if it were 2.
      int blocks = s.extraVersion >= 2 ? 6 : s.extraVersion >= 1 ? 4 : 0;
      for (int i = 0; i < blocks; ++i) {
        ShaderBlock& blk = s.blocks[i];
        // Blocks are 8 bytes apart, offset first. An offset of 0 means the block is absent, and
        // its size is then not checked.
        blk.offset = r.U32(x + 4 + 8 * i);
        // The two blocks of version 2 are named by their offsets alone.
        if (i >= 4) continue;
        blk.size = r.U32(x + 8 + 8 * i);
        // Proves only that the block lies in the package. Its bytes are not copied, so whoever
        // uses them goes back to the package with this offset and size.
        if (blk.offset) r.Need(blk.offset, blk.size, "shader data block");
      }
    }
    return s;
  });
}

// ---- FONT ------------------------------------------------------------------
Slots<Font> ReadFonts(Reader& r, const ChunkRef& c, CodePage& codePage) {
  // The minimum is the record count plus the table that closes the chunk. It also keeps the
  // subtraction below from wrapping.
  if (c.length < 4 + kCodePageBytes) r.Fail("chunk too short for its 512-byte code-page table");
  ChunkRef records = c;
  // The table at the end is taken off the length, so the list of font offsets cannot run into it.
  records.length = c.length - kCodePageBytes;
  Slots<Font> fonts = ReadSlots<Font>(r, records, "font", [&](uint32_t at, RecordContext& ctx) {
    Font f;
    f.name = r.String(r.U32(at));
    ctx.Named(f.name);
    f.typeface = r.String(r.U32(at + 4), "typeface");
    f.size = r.I32(at + 8);
    f.bold = r.U32(at + 12) != 0, f.italic = r.U32(at + 16) != 0;
    // Three fields share this word: the first character in the low 16 bits, then the charset, then
    // the anti-alias level plus one. 0x03000020 gives first 32, charset 0 and antiAlias 2; a top
    // byte of 0 gives -1.
    uint32_t packed = r.U32(at + 20);
    f.first = uint16_t(packed & 0xFFFF);
    f.charset = uint8_t(packed >> 16);
    f.antiAlias = (packed >> 24) ? int32_t(packed >> 24) - 1 : -1;
    f.last = r.U32(at + 24);
    f.texturePage = PageRef(r, r.U32(at + 28));
    f.xScale = r.F32(at + 32), f.yScale = r.F32(at + 36);
    for (uint32_t g : r.NestedList(at + 40, "glyph")) {
      // Glyphs are held as plain values with no way to mark a gap, so a zero offset is a fault
      // here and not an empty slot.
      if (!g) r.Fail("glyph " + std::to_string(f.glyphs.size()) + " has no record");
      r.Need(g, kGlyphSize, "glyph");
      f.glyphs.push_back(
          {r.U16(g), r.I16(g + 2), r.I16(g + 4), r.I16(g + 6), r.I16(g + 8), r.I16(g + 10), r.I16(g + 12)});
    }
    return f;
  });
  // The table is stored after the list, at the very end of the chunk. It is copied once the fonts
  // have been read without a fault.
  const uint32_t table = c.body + c.length - kCodePageBytes;
  for (int i = 0; i < 256; ++i) codePage[i] = r.U16(table + 2 * i);
  return fonts;
}

// ---- actions (OBJT events, TMLN moments) -------------------------------------
int32_t ReadActionListCode(Reader& r, uint32_t listAt) {
  // Only the first action counts: the last word of its record is the code index, and further
  // actions in the list are not looked at. An empty list gives -1, meaning no code.
  std::vector<uint32_t> actions = r.NestedList(listAt, "action");
  if (actions.empty()) return -1;
  if (!actions[0]) r.Fail("first action has no record");
  return r.I32(actions[0] + 4 * (kActionWords - 1), "action code index");
}

Slots<Timeline> ReadTimelines(Reader& r, const ChunkRef& c) {
  return ReadSlots<Timeline>(r, c, "timeline", [&](uint32_t at, RecordContext& ctx) {
    Timeline t;
    t.name = r.String(r.U32(at));
    ctx.Named(t.name);
    // A moment is a pair of words, its time and the offset of its action list.
    uint32_t m = r.CountOf(at + 4, at + 8, 8, "moment");
    for (uint32_t i = 0; i < m; ++i) {
      Moment mo;
      mo.time = r.I32(at + 8 + 8ull * i);
      // Times must rise strictly, and equal ones are refused too: 0, 10, 10 fails at moment 2.
      // Code that searches the moments may rely on the order.
      if (!t.moments.empty() && mo.time <= t.moments.back().time)
        r.Fail("moment " + std::to_string(i) + " at time " + std::to_string(mo.time) +
               " is not after the previous moment");
      uint32_t list = r.U32(at + 12 + 8ull * i);
      // A moment without a list and one with an empty list both end up with -1.
      mo.codeIndex = list ? ReadActionListCode(r, list) : -1;
      t.moments.push_back(mo);
    }
    return t;
  });
}

// ---- OBJT ------------------------------------------------------------------
Slots<Object> ReadObjects(Reader& r, const ChunkRef& c, uint8_t format) {
  // Taken before the records because collision events name other objects, and their numbers need
  // an upper bound while the list is still being read.
  const uint32_t objectCount = r.U32(c.body, "record");
  return ReadSlots<Object>(r, c, "object", [&](uint32_t at, RecordContext& ctx) {
    Object o;
    o.name = r.String(r.U32(at));
    ctx.Named(o.name);
    uint32_t sprite = r.U32(at + 4);
    // The top bit is a mark only when the three bits below it are clear. 0x80000005 becomes sprite
    // 5, marked, while 0xFFFFFFFF has those bits set and so remains -1, no sprite.
    if ((sprite & 0x70000000u) == 0) {
      o.marked = (sprite & 0x80000000u) != 0;
      sprite &= 0x7FFFFFFFu;
    }
    o.sprite = int32_t(sprite);
    o.visible = r.U32(at + 8) != 0, o.solid = r.U32(at + 12) != 0;
    o.depth = r.I32(at + 16);
    o.persistent = r.U32(at + 20) != 0;
    o.parent = r.I32(at + 24), o.mask = r.I32(at + 28);
    // From here the layout varies with the format and the number of shape points, so p moves along
    // as a cursor and has to end exactly on the event type list.
    uint64_t p = at + 32;
    if (format >= 6) {
      ObjectPhysics& ph = o.physics;
      ph.enabled = r.U32(p) != 0, ph.sensor = r.U32(p + 4) != 0;
      ph.shape = r.I32(p + 8);
      ph.density = r.F32(p + 12), ph.restitution = r.F32(p + 16);
      ph.group = r.I32(p + 20);
      ph.linearDamping = r.F32(p + 24), ph.angularDamping = r.F32(p + 28);
      // The position of the count is remembered because from format 9 three more words stand
      // between it and the points: the count is at p + 32, friction at p + 36 and the first point
      // at p + 48.
      uint64_t countAt = p + 32;
      p += 36;
      if (format >= 9) {
        ph.friction = r.F32(p);
        ph.awake = r.U32(p + 4) != 0, ph.kinematic = r.U32(p + 8) != 0;
        p += 12;
      }
      uint32_t n = r.CountOf(countAt, p, 8, "shape point");
      // Advancing p with each point leaves it just past the last one, where the event type list
      // begins.
      for (uint32_t i = 0; i < n; ++i, p += 8) ph.points.push_back({r.F32(p), r.F32(p + 4)});
    }
    std::vector<uint32_t> types = r.NestedList(p, "event type");
    // Protects o.events, which is indexed by the position in this list. An event type without a
    // list is skipped and keeps its number.
    if (types.size() > size_t(kEventTypes)) r.Fail(std::to_string(types.size()) + " event types (at most 12)");
    for (size_t type = 0; type < types.size(); ++type) {
      if (!types[type]) continue;
      for (uint32_t ev : r.NestedList(types[type], "event")) {
        if (!ev) r.Fail("event of type " + std::to_string(type) + " has no record");
        // Event tables are indexed by subtype: keep them small. A collision
        // names another object.
        const uint32_t subtype = r.U32(ev);
        // The bound for collisions is the number of object slots, empty ones included, so passing
        // it does not prove that the object exists.
        const uint32_t limit = type == kEvCollision ? objectCount : 256;
        if (subtype >= limit)
          r.Fail("event subtype " + std::to_string(subtype) + " of type " + std::to_string(type) +
                 " is out of range (below " + std::to_string(limit) + ")");
        // The action list starts within the event itself, right after the subtype. In a timeline
        // the matching word is an offset to the list.
        o.events[type].push_back({subtype, ReadActionListCode(r, ev + 4)});
      }
    }
    return o;
  });
}

// ---- ROOM ------------------------------------------------------------------
TileDef ReadTile(Reader& r, uint32_t at) {
  // Twelve words make 48 bytes. With the whole record proved to fit, the 32-bit sums such as at +
  // 44 cannot wrap.
  r.Need(at, 48, "tile");
  TileDef t;
  t.x = r.I32(at), t.y = r.I32(at + 4), t.background = r.I32(at + 8);
  t.left = r.I32(at + 12), t.top = r.I32(at + 16), t.width = r.I32(at + 20), t.height = r.I32(at + 24);
  t.depth = r.I32(at + 28), t.id = r.I32(at + 32);
  t.xScale = r.F32(at + 36), t.yScale = r.F32(at + 40);
  t.colour = r.U32(at + 44);
  return t;
}

// Serves both the room's own tiles and the tile layers. A zero offset is refused because the
// result has no empty slots.
std::vector<TileDef> ReadTileList(Reader& r, uint32_t at) {
  std::vector<TileDef> tiles;
  for (uint32_t t : r.NestedList(at, "tile")) {
    if (!t) r.Fail("tile " + std::to_string(tiles.size()) + " has no record");
    tiles.push_back(ReadTile(r, t));
  }
  return tiles;
}

// The record is 40 bytes long. ReadRooms also reads it embedded in a background layer, so a change
// of its size would move the layer's colour as well.
RoomBackground ReadRoomBackground(Reader& r, uint32_t at) {
  RoomBackground b;
  b.visible = r.U32(at) != 0, b.foreground = r.U32(at + 4) != 0;
  b.background = r.I32(at + 8), b.x = r.I32(at + 12), b.y = r.I32(at + 16);
  b.htiled = r.U32(at + 20) != 0, b.vtiled = r.U32(at + 24) != 0;
  b.hspeed = r.I32(at + 28), b.vspeed = r.I32(at + 32);
  b.stretch = r.U32(at + 36) != 0;
  return b;
}

Slots<Room> ReadRooms(Reader& r, const ChunkRef& c, uint8_t format) {
  return ReadSlots<Room>(r, c, "room", [&](uint32_t at, RecordContext& ctx) {
    Room rm;
    rm.name = r.String(r.U32(at));
    ctx.Named(rm.name);
    rm.caption = r.String(r.U32(at + 4), "caption");
    rm.width = r.I32(at + 8), rm.height = r.I32(at + 12), rm.speed = r.I32(at + 16);
    rm.persistent = r.U32(at + 20) != 0;
    rm.colour = r.U32(at + 24);
    rm.showColour = r.U32(at + 28) != 0;
    rm.creationCode = r.I32(at + 32);
    // Bits 0 to 2 are switches and the upper half is the layout version. Bit 2 is inverted: set,
    // it turns off clearing of the display buffer. 0x00020001 means views on, the buffer cleared
    // and layout 2.
    uint32_t flags = r.U32(at + 36);
    rm.viewsEnabled = flags & 1, rm.clearViewBackground = (flags & 2) != 0, rm.clearDisplayBuffer = !(flags & 4);
    rm.layoutVersion = int16_t(flags >> 16);
    // Shared by backgrounds and views. A list offset of 0 means no list; too many entries or an
    // entry without a record is a fault, so callers can read each entry directly.
    auto slotList = [&](uint32_t listAt, const char* what) {
      std::vector<uint32_t> list = listAt ? r.NestedList(listAt, what) : std::vector<uint32_t>();
      if (list.size() > size_t(kRoomSlots))
        r.Fail(std::to_string(list.size()) + " " + what + " entries (a room has 8)");
      for (uint32_t e : list)
        if (!e) r.Fail(std::string(what) + " entry has no record");
      return list;
    };
    for (uint32_t e : slotList(r.U32(at + 40), "background")) rm.backgrounds.push_back(ReadRoomBackground(r, e));
    for (uint32_t e : slotList(r.U32(at + 44), "view")) {
      RoomView v;
      v.visible = r.U32(e) != 0;
      v.viewX = r.I32(e + 4), v.viewY = r.I32(e + 8), v.viewWidth = r.I32(e + 12), v.viewHeight = r.I32(e + 16);
      v.portX = r.I32(e + 20), v.portY = r.I32(e + 24), v.portWidth = r.I32(e + 28), v.portHeight = r.I32(e + 32);
      v.hborder = r.I32(e + 36), v.vborder = r.I32(e + 40), v.hspeed = r.I32(e + 44), v.vspeed = r.I32(e + 48);
      v.follow = r.I32(e + 52);
      rm.views.push_back(v);
    }
    if (uint32_t list = r.U32(at + 48)) {
      for (uint32_t e : r.NestedList(list, "instance")) {
        if (!e) r.Fail("instance " + std::to_string(rm.instances.size()) + " has no record");
        r.Need(e, 36, "instance");
        InstanceDef d;
        // The object number cannot be checked yet, since OBJT may come after ROOM. ProcessChunks
        // does so when both are in.
        d.x = r.I32(e), d.y = r.I32(e + 4), d.object = r.I32(e + 8), d.id = r.I32(e + 12);
        d.creationCode = r.I32(e + 16);
        d.xScale = r.F32(e + 20), d.yScale = r.F32(e + 24);
        d.colour = r.U32(e + 28);
        d.rotation = r.F32(e + 32);
        rm.instances.push_back(d);
      }
    }
    if (uint32_t list = r.U32(at + 52)) rm.tiles = ReadTileList(r, list);
    if (format >= 6) {
      // The gravity fields start at 76; the words between the physics switch and them are passed
      // over.
      rm.physics = r.U32(at + 56) != 0;
      rm.gravityX = r.F32(at + 76), rm.gravityY = r.F32(at + 80), rm.pixelsToMetres = r.F32(at + 84);
    }
    // The layer list is read only when the flags declare layout 2 or higher, so the word at 88 is
    // not touched for older rooms.
    if (rm.layoutVersion >= 2) {
      uint32_t list = r.U32(at + 88);
      for (uint32_t e : list ? r.NestedList(list, "layer") : std::vector<uint32_t>()) {
        if (!e) r.Fail("layer " + std::to_string(rm.layers.size()) + " has no record");
        RoomLayer l;
        l.id = r.U32(e), l.type = r.U32(e + 4), l.order = r.I32(e + 8);
        // The type decides what follows the three common words. A layer of another type is kept
        // with its id, type and order alone, so layer positions are preserved.
        if (l.type == 1) {
          l.background = ReadRoomBackground(r, e + 12);
          // The embedded background record takes the 40 bytes from 12, which puts the colour at
          // 52.
          l.colour = r.U32(e + 52);
        } else if (l.type == 2) {
          // Instance ids are stored inline after their count, whereas the tile layer below holds
          // an offset to a list.
          uint32_t n = r.CountOf(e + 12, e + 16, 4, "layer instance");
          for (uint32_t i = 0; i < n; ++i) l.instanceIds.push_back(r.I32(e + 16 + 4ull * i));
        } else if (l.type == 3) {
          if (uint32_t tiles = r.U32(e + 12)) l.tiles = ReadTileList(r, tiles);
        }
        rm.layers.push_back(std::move(l));
      }
    }
    return rm;
  });
}

// ---- TPAG / STRG / TXTR / AUDO ------------------------------------------------
std::vector<TexturePageEntry> ReadTexturePages(Reader& r, const ChunkRef& c, std::vector<uint32_t>& offsets) {
  // The offsets also go back to the caller, since they are the key for turning page references
  // into indices and for patching entries in place. offsets[i] must belong to entry i, which is
  // why an entry without a record is refused and not skipped.
  offsets = r.OffsetList(c.body, c.length, "entry");
  std::vector<TexturePageEntry> entries;
  for (size_t i = 0; i < offsets.size(); ++i) {
    uint32_t at = offsets[i];
    if (!at) r.Fail("entry " + std::to_string(i) + " has no record");
    r.Need(at, kTexturePageEntrySize, "texture-page entry");
    // Eleven 16-bit values make up the entry. The last, at 20, is the page number that
    // PatchTexturePages later rewrites.
    entries.push_back({r.I16(at), r.I16(at + 2), r.I16(at + 4), r.I16(at + 6), r.I16(at + 8), r.I16(at + 10),
                       r.I16(at + 12), r.I16(at + 14), r.I16(at + 16), r.I16(at + 18), r.I16(at + 20)});
  }
  return entries;
}

std::vector<std::string> ReadStrings(Reader& r, const ChunkRef& c) {
  std::vector<std::string> strings;
  // These offsets point at the length word, while String expects the first character: an entry at
  // 96 is read as String(100).
  for (uint32_t at : r.OffsetList(c.body, c.length, "string")) {
    r.context = "string " + std::to_string(strings.size());
    // Adding 4 to an offset this large would wrap to a small number, 0xFFFFFFFE to 2 for instance,
    // and the fault would then name the wrong place.
    if (at > UINT32_MAX - 4) r.Fail("offset " + std::to_string(at) + " runs past the end of the package");
    strings.push_back(r.String(at + 4));
  }
  // Cleared by hand, as no RecordContext is used here. Left set, the last string's number would
  // show up in later faults.
  r.context.clear();
  return strings;
}

// ---- CODE / VARI / FUNC ------------------------------------------------------
// The bytecode chunks are read record by record when they are bound; here the
// container only checks that a body lies in the package and is long enough
// for the counts it starts with.
Game::ChunkSpan ReadBytecodeSpan(Reader& r, const ChunkRef& c, uint32_t headerBytes) {
  // The caller picks headerBytes by chunk and format; 0 means the chunk has no counts to cover.
  r.Need(c.body, c.length, "body");
  if (c.length < headerBytes)
    r.Fail("body of " + std::to_string(c.length) + " bytes is too short for its " + std::to_string(headerBytes) +
           "-byte count header");
  return Game::ChunkSpan{c.body, c.length};
}

Slots<Texture> ReadTextures(Reader& r, const ChunkRef& c, std::span<const uint8_t> all) {
  return ReadSlots<Texture>(r, c, "page", [&](uint32_t at, RecordContext&) {
    Texture t;
    t.flags = r.U32(at);
    if (uint32_t image = r.U32(at + 4)) {
      // A subspan may not start past the end of its span, so the offset is proved before the image
      // is measured. A page whose image offset is 0 keeps an empty image.
      r.Need(image, 1, "image");
      std::optional<uint32_t> length = ImageLength(all.subspan(image));
      if (!length) r.Fail("image at offset " + std::to_string(image) + " is not a whole PNG or RAW image");
      // Cut to the measured length, since the span given to ImageLength runs on to the end of the
      // package. It is a view, not a copy.
      t.image = all.subspan(image, *length);
    }
    return t;
  });
}

Slots<AudioData> ReadAudio(Reader& r, const ChunkRef& c) {
  return ReadSlots<AudioData>(r, c, "entry", [&](uint32_t at, RecordContext&) {
    // The record is a length word followed directly by that many bytes, which are viewed and not
    // copied.
    return AudioData{r.Bytes(uint64_t(at) + 4, r.U32(at), "sound data")};
  });
}

// Turns the raw texture-page offsets of sprites, backgrounds and fonts into
// entry indices; an offset that is not an entry is a fault of the record.
void ResolvePageReferences(Reader& r, Game& g, const std::vector<uint32_t>& entryOffsets) {
  // Maps an entry's offset to its index. If an offset is listed twice, emplace keeps the first
  // index.
  std::unordered_map<uint32_t, int32_t> index;
  for (size_t i = 0; i < entryOffsets.size(); ++i) index.emplace(entryOffsets[i], int32_t(i));
  auto resolve = [&](int32_t& ref, const char* chunk, const char* kind, size_t slot, const std::string& name) {
    if (ref == -1) return;
    auto it = index.find(uint32_t(ref));
    // All chunks have been read by now, so the reader's own chunk and context no longer fit. They
    // are set to the record that holds the bad reference.
    if (it == index.end()) {
      r.chunk = chunk;
      r.context = std::string(kind) + " " + std::to_string(slot) + " (" + name + ")";
      r.Fail("texture-page offset " + std::to_string(uint32_t(ref)) + " is not an entry of TPAG");
    }
    // The field changes its meaning from offset to index, so this may run only once per package: a
    // second run would look the indices up as offsets. ProcessChunks refuses to run twice, which
    // keeps that rule.
    ref = it->second;
  };
  for (size_t i = 0; i < g.sprites.size(); ++i)
    if (auto& s = g.sprites[i])
      for (int32_t& f : s->frames) resolve(f, "SPRT", "sprite", i, s->name);
  for (size_t i = 0; i < g.backgrounds.size(); ++i)
    if (auto& b = g.backgrounds[i]) {
      resolve(b->texturePage, "BGND", "background", i, b->name);
      // The size can be looked up only after the reference has become an index. A background
      // without a texture page keeps the size it was built with.
      if (b->texturePage >= 0) {
        b->width = g.texturePages[b->texturePage].fullWidth;
        b->height = g.texturePages[b->texturePage].fullHeight;
      }
    }
  for (size_t i = 0; i < g.fonts.size(); ++i)
    if (auto& f = g.fonts[i]) resolve(f->texturePage, "FONT", "font", i, f->name);
  r.context.clear();
}

// Lists the tags that may appear with a body. A tag handled in ProcessChunks must be here too, or
// its chunk is reported as unknown before the switch is reached.
bool Known(uint32_t tag) {
  static const uint32_t kTags[] = {MakeTag("GEN8"), MakeTag("GEN7"), MakeTag("GENL"), MakeTag("OPTN"), MakeTag("EXTN"),
                                   MakeTag("SOND"), MakeTag("AGRP"), MakeTag("SPRT"), MakeTag("BGND"), MakeTag("PATH"),
                                   MakeTag("SCPT"), MakeTag("FONT"), MakeTag("OBJT"), MakeTag("ROOM"), MakeTag("SHDR"),
                                   MakeTag("TMLN"), MakeTag("TPAG"), MakeTag("TXTR"), MakeTag("AUDO"), MakeTag("CODE"),
                                   MakeTag("FUNC"), MakeTag("VARI"), MakeTag("STRG"), MakeTag("DAFL"), MakeTag("STAT"),
                                   MakeTag("HELP")};
  return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

bool IsHeaderTag(uint32_t tag) { return tag == MakeTag("GEN8") || tag == MakeTag("GEN7") || tag == MakeTag("GENL"); }

// Checks the container and lists its chunks (the header pass's walk).
std::vector<ChunkRef> WalkContainer(Reader& r) {
  if (r.Size() < 8) r.Fail("the package is " + std::to_string(r.Size()) + " bytes, too short for a FORM header");
  // The magic may be written in either byte order. A file that begins with
  // anything else, or whose length word disagrees with its size, is refused
  // with its fault rather than run as a game without resources.
  if (r.U32(0) != MakeTag("FORM") && r.U32(0) != MakeTag("MROF")) r.Fail("the package does not begin with \"FORM\"");
  uint32_t declared = r.U32(4);
  // The declared length leaves out the 8 bytes of the header: a 108-byte package must say 100. The
  // sum is 64-bit so that a length near the maximum does not wrap.
  if (uint64_t(declared) + 8 != r.Size())
    r.Fail("length " + std::to_string(declared) + " does not match the package size " + std::to_string(r.Size()) +
           " minus 8");
  std::vector<ChunkRef> chunks;
  for (uint64_t at = 8; at < r.Size();) {
    // One to seven bytes left after the last chunk are a fault and are not ignored.
    if (r.Size() - at < 8) r.Fail("chunk header at offset " + std::to_string(at) + " runs past the end of the package");
    ChunkRef c{r.U32(at), uint32_t(at + 8), r.U32(at + 4)};
    // The header check above guarantees that the body starts within the package, so the
    // subtraction cannot go below zero.
    if (c.length > r.Size() - c.body) {
      r.chunk = TagName(c.tag);
      r.Fail("body of " + std::to_string(c.length) + " bytes runs past the end of the package");
    }
    chunks.push_back(c);
    // Chunks follow each other without padding. An empty one still moves the position on by its 8
    // header bytes, so the walk ends.
    at = uint64_t(c.body) + c.length;
  }
  return chunks;
}

}  // namespace

// The low byte is the first character, so 0x4D524F46 gives "FORM". Unprintable bytes show as '?',
// which makes this text for messages and not a key for comparing tags.
std::string TagName(uint32_t tag) {
  std::string s(4, '?');
  for (int i = 0; i < 4; ++i) {
    char ch = char((tag >> (8 * i)) & 0xFF);
    if (ch >= 0x20 && ch < 0x7F) s[i] = ch;
  }
  return s;
}

// The room order follows the format's last fixed field. From format 10 on each result equals the
// end of the last field ReadHeader takes, for example 120 + 4 = 124 for format 13, so the two must
// be changed together.
uint32_t RoomOrderOffset(uint8_t format) {
  if (format < 8) return 36;
  if (format <= 9) return 100;
  if (format == 10) return 104;
  if (format == 11) return 112;
  if (format == 12) return 120;
  if (format == 13) return 124;
  return 128;
}

// ASCII maps to itself and the upper half to '?'.
CodePage DefaultCodePage() {
  CodePage table;
  for (int i = 0; i < 256; ++i) table[i] = i < 128 ? uint16_t(i) : uint16_t('?');
  return table;
}

// The tallest glyph sets the line. The search starts at 0, so a font without glyphs has height 0
// and negative glyph heights do not count.
int32_t Font::LineHeight() const {
  int32_t h = 0;
  for (const Glyph& g : glyphs) h = std::max<int32_t>(h, g.height);
  return h;
}

// Measures the image at the start of the span and ignores what follows it, so callers may pass
// everything up to the end of the package. nullopt means an unknown signature or an image that is
// cut short.
std::optional<uint32_t> ImageLength(std::span<const uint8_t> in) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // PNG stores its lengths with the high byte first, unlike the package around it. Neither of
  // these helpers checks bounds; the loop and size tests below do.
  auto be32 = [&](size_t at) {
    return uint32_t(in[at]) << 24 | uint32_t(in[at + 1]) << 16 | uint32_t(in[at + 2]) << 8 | uint32_t(in[at + 3]);
  };
  auto le32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, in.data() + at, 4);
    return v;
  };
  if (in.size() >= 8 && std::memcmp(in.data(), kPng, 8) == 0) {
    uint64_t at = 8;
    // A PNG chunk is a length, a type, the data and a checksum, 12 bytes plus the data. A file of
    // the signature, a 13-byte IHDR and IEND moves from 8 to 33 and ends at 45. The checksums are
    // not verified.
    while (in.size() - at >= 12) {
      uint64_t length = be32(at);
      bool end = std::memcmp(in.data() + at + 4, "IEND", 4) == 0;
      // Compared by subtraction, which the loop condition keeps from wrapping. A chunk reaching
      // past the span means the image is not whole.
      if (length > in.size() - at - 12) return std::nullopt;
      at += 12 + length;
      if (end) return uint32_t(at);
    }
    return std::nullopt;
  }
  if (in.size() >= 16 && std::memcmp(in.data(), "RAW ", 4) == 0) {
    // "RAW ", width, height and the pixel format (0: 4 bytes a pixel, 1: 2),
    // then the pixels. A page of another format is unusable: it spans its
    // header alone, and the texture made of it refuses it.
    const uint32_t format = le32(12);
    if (format > 1) return 16u;
    // w x h is compared by division, so a huge pair cannot wrap to a small size.
    const uint64_t w = le32(4), h = le32(8), bytes = format == 0 ? 4 : 2, pixelsThere = (in.size() - 16) / bytes;
    if (w != 0 && h > pixelsThere / w) return std::nullopt;
    // A 2 x 2 page of format 1 measures 16 + 2 * 2 * 2 = 24 bytes. With a width of 0 the length is
    // the header alone.
    const uint64_t length = 16 + w * h * bytes;
    if (length > UINT32_MAX) return std::nullopt;
    return uint32_t(length);
  }
  return std::nullopt;
}

std::optional<std::string> OptionsIniPath(std::string_view gamePath) {
  size_t sep = gamePath.rfind('/');
  // A backslash is considered only when the path has no slash at all. The result is always joined
  // with a slash, so "C:\games\a.win" gives "C:\games/options.ini".
  if (sep == std::string_view::npos) sep = gamePath.rfind('\\');
  if (sep == std::string_view::npos) return std::nullopt;
  return std::string(gamePath.substr(0, sep)) + "/options.ini";
}

std::optional<std::string> DebugSideFilePath(std::string_view gamePath) {
  // Replaces whatever follows the last dot: "game.win" becomes "game.vxdebug". A path without a
  // dot has no side file.
  size_t dot = gamePath.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return std::string(gamePath.substr(0, dot)) + ".vxdebug";
}

// Replaces each entry's page number by the texture id found at that position. Since the result is
// stored over the page number, a second call would translate ids that were already translated.
void Package::PatchTexturePages(std::span<const int32_t> textureIds) {
  for (size_t i = 0; i < m_game.texturePages.size(); ++i) {
    TexturePageEntry& e = m_game.texturePages[i];
    // An entry naming no known page is logged and left as it was, and the others are still
    // patched.
    if (e.page < 0 || size_t(e.page) >= textureIds.size()) {
      g_Console.debug->Output("what!!!!\n");
      continue;
    }
    e.page = int16_t(textureIds[size_t(e.page)]);
    // Keeps the package's own bytes in step with the parsed entry, whose page field lies at 20.
    // ReadTexturePages has proved that the entry fits. Where the package has no copy, only the
    // parsed entry changes.
    if (!m_copy.empty()) std::memcpy(m_copy.data() + m_pageEntryOffsets[i] + 20, &e.page, 2);
  }
}

std::span<uint8_t> Package::writableBytes() {
  if (Borrowed()) {
    // A borrowed package gets its own copy on the first request, and m_view is turned to it so
    // that later reads through the view see what is written.
    m_copy.assign(m_view.begin(), m_view.end());
    m_view = m_copy;
  }
  return m_copy;
}

std::span<uint8_t> Package::WritableTextureImage(size_t page) {
  // A page number out of range, an empty slot and a page without an image all give an empty span,
  // which callers must test for.
  if (page >= m_game.textures.size() || !m_game.textures[page] || m_game.textures[page]->image.empty()) return {};
  std::span<const uint8_t>& image = m_game.textures[page]->image;
  if (!Borrowed()) return {m_copy.data() + (image.data() - m_copy.data()), image.size()};
  // The borrowed bytes belong to someone else and are not written to. The image is copied and the
  // page's span is pointed at the copy, so readers of the page see the changes.
  std::vector<uint8_t>& own = m_ownImages.emplace_back(image.begin(), image.end());
  image = own;
  return own;
}

namespace {

// Logs the fault and turns it into the error the callers receive. Passes that want to fail
// quietly, such as PeekTexturePageImages, do not call it.
LoadError Report(const PackageFault& f) {
  g_Console.debug->Output("Failed to load the game\n");
  g_Console.debug->Output("%s: %s\n", f.chunk.c_str(), f.fault.c_str());
  return LoadError{f.chunk, f.fault};
}

}  // namespace

LoadResult ReadPackageHeader(std::span<const uint8_t> data, void (*registerBuiltins)(const Header&)) {
  // Copies the bytes first, so the caller's span need not outlive the call.
  return ReadPackageHeader(std::vector<uint8_t>(data.begin(), data.end()), registerBuiltins);
}

LoadResult ReadPackageHeader(std::vector<uint8_t>&& data, void (*registerBuiltins)(const Header&),
                             ReadVariablesFn readVariables) {
  Package pkg;
  pkg.m_copy = std::move(data);
  // The view is taken after the move, when m_copy holds the bytes; taken earlier it would be
  // empty.
  pkg.m_view = pkg.m_copy;
  return Package::HeaderPass(std::move(pkg), registerBuiltins, readVariables);
}

LoadResult ReadBorrowedPackageHeader(std::span<const uint8_t> data, void (*registerBuiltins)(const Header&),
                                     ReadVariablesFn readVariables) {
  Package pkg;
  // Nothing is copied, so the caller must keep the bytes alive and in place for as long as the
  // package or spans taken from it are used.
  pkg.m_view = data;
  return Package::HeaderPass(std::move(pkg), registerBuiltins, readVariables);
}

// Walks the container, records its chunks, reads the header and runs the two callbacks, leaving
// the resources to ProcessChunks. A fault returns an error and no package.
LoadResult Package::HeaderPass(Package pkg, void (*registerBuiltins)(const Header&), ReadVariablesFn readVariables) {
  LoadResult result;
  Reader r(pkg.m_view);
  try {
    const std::vector<ChunkRef> chunks = WalkContainer(r);
    // VARI's chains point into the instructions, which the chunk pass takes
    // from the last CODE chunk with a body, wherever it lies.
    ChunkRef code{};
    for (const ChunkRef& c : chunks) {
      if (c.tag == MakeTag("CODE") && c.length > 0) code = c;
    }
    for (const ChunkRef& c : chunks) {
      // Empty chunks are recorded too, because the chunk pass logs them before skipping them.
      pkg.m_chunks.push_back({c.tag, c.body, c.length});
      if (c.length == 0) continue;
      r.chunk = TagName(c.tag);
      if (c.tag == MakeTag("STRG")) {
        g_Console.debug->Output("ID_STRG\n");
      } else if (IsHeaderTag(c.tag)) {
        g_Console.debug->Output("Get Header Information\n");
        pkg.m_game.header = ReadHeader(r, c);
        g_Console.debug->Output("InitKSCFunctions\n");
        // Called directly after the header is read, so builtins that depend on the format or masks
        // can be set up before a later VARI chunk is handed over.
        if (registerBuiltins) registerBuiltins(pkg.m_game.header);
      } else if (c.tag == MakeTag("CODE")) {
        g_Console.debug->Output("Code_Load()\n");
      } else if (c.tag == MakeTag("VARI")) {
        g_Console.debug->Output("VARI_Load()\n");
        if (readVariables) {
          // Chunks are visited in file order, so the format passed on is the one from a header
          // chunk that lies before VARI. Without a CODE chunk that has a body, the code range is
          // 0, 0.
          readVariables(pkg, VariablesChunk{c.body, c.length, code.body, code.length,
                                            static_cast<int32_t>(pkg.m_game.header.format)});
        }
      }
    }
  } catch (const PackageFault& f) {
    result.error = Report(f);
    return result;
  }
  result.package = std::move(pkg);
  return result;
}

std::optional<std::string> Package::TextAt(uint32_t offset) const { return Reader(m_view).TextIfAny(offset); }

std::vector<std::span<const uint8_t>> Package::PeekTexturePageImages() const {
  std::vector<std::span<const uint8_t>> images;
  for (const Chunk& chunk : m_chunks) {
    // Only the first TXTR chunk with a body is used. It is parsed afresh here, so the page images
    // can be had before ProcessChunks has run.
    if (chunk.tag != MakeTag("TXTR") || chunk.length == 0) continue;
    Reader r(m_view);
    r.chunk = "TXTR";
    try {
      for (const std::optional<Texture>& t : ReadTextures(r, ChunkRef{chunk.tag, chunk.body, chunk.length}, m_view))
        images.push_back(t ? t->image : std::span<const uint8_t>{});
    } catch (const PackageFault&) {
      // A damaged chunk gives an empty list and no message, not the pages before the damage;
      // ProcessChunks reports the fault when it reads the chunk.
      images.clear();
    }
    break;
  }
  return images;
}

std::optional<LoadError> Package::ProcessChunks(void (*resetManagers)()) {
  Reader r(m_view);
  Game& g = m_game;
  const uint8_t format = g.header.format;
  // One run per package, because resolving the page references cannot be repeated. The flag is set
  // before the work starts, so a failed run cannot be retried either.
  if (m_processed) return LoadError{"FORM", "the chunks were already processed"};
  m_processed = true;
  try {
    g_Console.debug->Output("LoadGameData()\n");
    g_Console.debug->Output("initialise everything!\n");
    // Comes before the first chunk is read, so a reset does not wipe out results of this pass.
    if (resetManagers) resetManagers();
    std::optional<PackageFault> unknown;
    std::vector<uint32_t> seen;
    bool haveTexturePages = false;
    for (const Chunk& chunk : m_chunks) {
      const ChunkRef c{chunk.tag, chunk.body, chunk.length};
      const std::string name = TagName(c.tag);
      g_Console.debug->Output("Process Chunk: %s   %d\n", name.c_str(), int(c.length));
      // Empty chunks are skipped before the tests for unknown and repeated tags, so neither an
      // empty unknown chunk nor an empty duplicate stops the load.
      if (c.length == 0) continue;
      if (!Known(c.tag)) {
        g_Console.debug->Output("unknown Chunk %s:%d\n", name.c_str(), int32_t(c.tag));
        // Only the first unknown chunk is kept, and the loop goes on. A fault inside a known chunk
        // is thrown at once and so takes precedence over it.
        if (!unknown) unknown = PackageFault{name, "unknown chunk tag"};
        continue;
      }
      r.chunk = name;
      // A second chunk of the same kind would replace what the first one filled in, so it is
      // refused.
      if (std::find(seen.begin(), seen.end(), c.tag) != seen.end()) r.Fail("the chunk appears twice");
      seen.push_back(c.tag);
      switch (c.tag) {
        case MakeTag("OPTN"): g.options = ReadOptions(r, c, format); break;
        case MakeTag("EXTN"): g.extensions = ReadExtensions(r, c); break;
        case MakeTag("SOND"):
          g.sounds = ReadSounds(r, c);
          g.hasSoundChunk = true;
          break;
        case MakeTag("AGRP"):
          g.audioGroups = ReadAudioGroups(r, c);
          g.hasAudioGroupChunk = true;
          break;
        case MakeTag("SPRT"): g.sprites = ReadSprites(r, c); break;
        case MakeTag("BGND"): g.backgrounds = ReadBackgrounds(r, c); break;
        case MakeTag("PATH"): g.paths = ReadPaths(r, c); break;
        case MakeTag("SCPT"): g.scripts = ReadScripts(r, c); break;
        case MakeTag("SHDR"): g.shaders = ReadShaders(r, c); break;
        case MakeTag("FONT"): g.fonts = ReadFonts(r, c, g.codePage); break;
        case MakeTag("TMLN"): g.timelines = ReadTimelines(r, c); break;
        case MakeTag("OBJT"): g.objects = ReadObjects(r, c, format); break;
        case MakeTag("ROOM"): g.rooms = ReadRooms(r, c, format); break;
        case MakeTag("TPAG"):
          g.texturePages = ReadTexturePages(r, c, m_pageEntryOffsets);
          haveTexturePages = true;
          break;
        case MakeTag("TXTR"):
          // TPAG has to precede TXTR. The record chunks carry no such demand, because their page
          // references are resolved after the loop.
          if (!haveTexturePages) r.Fail("texture pages come before TPAG");
          g.textures = ReadTextures(r, c, m_view);
          break;
        case MakeTag("STRG"): g.strings = ReadStrings(r, c); break;
        case MakeTag("AUDO"):
          g.audio = ReadAudio(r, c);
          g.hasAudioChunk = true;
          break;
        case MakeTag("CODE"): g.code = ReadBytecodeSpan(r, c, 4); break;
        // From format 15 on, VARI must hold at least 12 bytes and FUNC at least 4; below that no
        // minimum applies.
        case MakeTag("VARI"): g.variables = ReadBytecodeSpan(r, c, format >= 15 ? 12 : 0); break;
        case MakeTag("FUNC"): g.functions = ReadBytecodeSpan(r, c, format >= 15 ? 4 : 0); break;
        default: break;  // header tags were read by the header pass; DAFL, STAT, HELP carry nothing
      }
    }
    // NOLINTNEXTLINE(misc-throw-by-value-catch-by-reference): the first unknown chunk, kept until every chunk was read
    if (unknown) throw *unknown;

    // The cross-references are checked after the loop because chunks may refer to later ones. The
    // page references come first, followed by the room instances and the room order.
    ResolvePageReferences(r, g, m_pageEntryOffsets);
    r.chunk = "ROOM";
    for (size_t i = 0; i < g.rooms.size(); ++i) {
      if (!g.rooms[i]) continue;
      for (size_t k = 0; k < g.rooms[i]->instances.size(); ++k) {
        const int32_t object = g.rooms[i]->instances[k].object;
        // A negative object number is let through. From 0 up the slot must exist and be filled, so
        // later code can look the object up directly.
        if (object >= 0 && (size_t(object) >= g.objects.size() || !g.objects[size_t(object)]))
          r.Fail("room " + std::to_string(i) + " (" + g.rooms[i]->name + "): instance " + std::to_string(k) +
                 " names object " + std::to_string(object) + ", which does not exist");
      }
    }
    r.chunk = "GEN8";
    for (size_t i = 0; i < g.header.roomOrder.size(); ++i) {
      int32_t room = g.header.roomOrder[i];
      // Stricter than the instance check: a negative room number is a fault too, so each entry of
      // the order leads to a real room.
      if (room < 0 || size_t(room) >= g.rooms.size() || !g.rooms[size_t(room)])
        r.Fail("room order entry " + std::to_string(i) + " names room " + std::to_string(room) +
               ", which does not exist");
    }
  } catch (const PackageFault& f) {
    return Report(f);
  }
  return std::nullopt;
}

namespace {

// The chunk pass after a header pass that read the container.
LoadResult WithChunks(LoadResult result) {
  // A failed header pass is handed on unchanged, keeping its error.
  if (!result.ok()) return result;
  if (std::optional<LoadError> error = result.package->ProcessChunks()) {
    // The half-filled package is dropped, so a failed load does not return a package along with
    // its error.
    result.package.reset();
    result.error = *error;
  }
  return result;
}

}  // namespace

LoadResult LoadPackage(std::span<const uint8_t> data) { return WithChunks(ReadPackageHeader(data)); }

DebugInfoResult LoadDebugInfo(std::span<const uint8_t> data) {
  DebugInfoResult result;
  DebugInfo info;
  // The info keeps its own copy of the bytes, and the tables hold offsets into it, not pointers,
  // so they stay valid when the info is moved.
  info.bytes.assign(data.begin(), data.end());
  Reader r(info.bytes);
  // Data whose length word does not match is no error: the bytes are returned with the tables left
  // as built. The size test comes first because U32(4) on fewer than 8 bytes could throw, and the
  // try block has not begun.
  if (info.bytes.size() < 8 || uint64_t(r.U32(4)) + 8 != info.bytes.size()) {
    result.info = std::move(info);
    return result;
  }
  try {
    for (uint64_t at = 8; at < r.Size();) {
      if (r.Size() - at < 8) r.Fail("chunk header at offset " + std::to_string(at) + " runs past the end of the file");
      const ChunkRef c{r.U32(at), uint32_t(at + 8), r.U32(at + 4)};
      r.chunk = TagName(c.tag);
      if (c.length > r.Size() - c.body)
        r.Fail("body of " + std::to_string(c.length) + " bytes runs past the end of the file");
      g_Console.debug->Output("Process Chunk: %s   %d\n", r.chunk.c_str(), int(c.length));
      // Three tags have a table; other chunks are logged and stepped over.
      DebugTable* table = c.tag == MakeTag("DBGI")   ? &info.lines
                          : c.tag == MakeTag("INST") ? &info.instances
                          : c.tag == MakeTag("SCPT") ? &info.scripts
                                                     : nullptr;
      if (table && c.length) {
        // The offsets are read only to prove that the list fits, and just its length is kept. The
        // list starts after the 4-byte count, hence body + 4.
        table->count = uint32_t(r.OffsetList(c.body, c.length, "entry").size());
        table->list = c.body + 4;
      }
      at = uint64_t(c.body) + c.length;
    }
  } catch (const PackageFault& f) {
    // Passed back without going through Report, so a bad debug file does not log that the game
    // failed to load.
    result.error = LoadError{f.chunk, f.fault};
    return result;
  }
  result.info = std::move(info);
  return result;
}

std::vector<std::string> DebugInstanceNames(const DebugInfo& info) {
  std::vector<std::string> names;
  // The list would start after the file header and its own chunk header, so 0 can only mean that
  // no instance table was found.
  if (!info.instances.list) return names;
  const Reader r(info.bytes);
  const ByteReader all(info.bytes.data(), info.bytes.size());
  names.reserve(info.instances.count);
  for (uint32_t i = 0; i < info.instances.count; ++i) {
    ByteReader entry = all.At(info.instances.list + 4ull * i);
    const uint32_t offset = entry.U32();
    // An entry that cannot be read gives an empty name and is not skipped, so names[i] stays the
    // name of instance i.
    names.push_back(entry.Failed() ? std::string() : r.TextIfAny(offset).value_or(std::string()));
  }
  return names;
}

LoadResult LoadPackageFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Catches a file that could not be opened. An empty file passes on with no bytes and is refused
  // by WalkContainer as too short for a header.
  if (!in && !in.eof()) {
    LoadResult result;
    result.error = Report(PackageFault{"FORM", "cannot read " + path});
    return result;
  }
  // The bytes are moved into the package, which avoids holding a large game file in memory twice.
  return WithChunks(ReadPackageHeader(std::move(bytes)));
}

}  // namespace package
