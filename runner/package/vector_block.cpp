/*
 * Turns the bytes of a vector block into a VectorBlock and back. ParseVectorBlock walks the words
 * once from front to back through a WordReader, and each helper leaves the reader at the first
 * word after what it read, so the order of the reads is the format itself. A failed check throws a
 * Fault, which ParseVectorBlock catches and turns into its message and false. EncodeVectorBlock
 * makes the same walk through a WordWriter, so a change to the order or size of an element has to
 * be made on both sides. Later parts lean on earlier ones: bitmap fills look up items already
 * read, and shape instances are checked against the finished item list.
 */
#include "runner/package/vector_block.h"

#include <bit>
#include <cstring>

#include "runner/core/byte_reader.h"

namespace package {
namespace {

// 65536 points are still allowed, since the highest index is then 65535, the largest a uint16_t
// holds.
constexpr size_t kMaxSubshapePoints = 65536;  // indices are 16-bit
// Two sides of 16384 give 2^28, so multiplying by a 32-bit mask count stays below 2^60 and the
// int64_t product in ReadTimeline cannot overflow.
constexpr int64_t kMaxMaskSide = 16384;
// 128 masks of 1024x1024 reach this limit exactly and pass; one more is refused. A single mask of
// 16384x16384 passes the side check but not this one.
constexpr int64_t kMaxMaskBytesTotal = int64_t{1} << 27;  // all unpacked masks together

// Swaps red and blue and leaves green and alpha in place: the stored bytes 11 22 33 44 read as the
// word 0x44332211 and give 0x44112233.
uint32_t ToArgb(uint32_t word) {
  // Memory order red, green, blue, alpha.
  const uint32_t r = word & 0xFF, g = (word >> 8) & 0xFF, b = (word >> 16) & 0xFF, a = word >> 24;
  return a << 24 | r << 16 | g << 8 | b;
}
// The exact inverse of ToArgb: 0x44112233 goes back to 0x44332211, so colours survive a parse and
// an encode unchanged.
uint32_t FromArgb(uint32_t argb) {
  const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return r | g << 8 | b << 16 | a << 24;
}

// Not derived from std::exception, and caught only in ParseVectorBlock: code that uses a
// WordReader has to run inside the try there.
struct Fault {
  std::string what;
};

// The block's words, each read checked: one the block does not hold throws
// a Fault naming what was being read.
class WordReader {
 public:
  WordReader(const uint8_t* data, size_t size) : r_(data, size) {}

  size_t Position() const { return r_.Position(); }
  // Rounded down: 7 bytes left count as one word.
  size_t WordsLeft() const { return r_.Left() / 4; }

  uint32_t U32(const char* what) {
    const uint32_t v = r_.U32();
    if (r_.Failed()) throw Fault{std::string("the block ends inside ") + what};
    return v;
  }
  int32_t I32(const char* what) { return static_cast<int32_t>(U32(what)); }
  // Any bit pattern is accepted, infinity and NaN included; a user that needs a finite number has
  // to test for it.
  float F32(const char* what) { return std::bit_cast<float>(U32(what)); }
  uint32_t Colour(const char* what) { return ToArgb(U32(what)); }
  // Fits is asked first, so words * 4 is formed only for a count the block can hold. The skipped
  // values are not kept, which is why the writer puts zeros in their place.
  void Skip(size_t words, const char* what) {
    if (!r_.Fits(words, 4) || !r_.Skip(words * 4)) throw Fault{std::string("the block ends inside ") + what};
  }
  // A count of elements of `wordsEach` words that must still fit in the block.
  size_t Count(size_t wordsEach, const char* what) {
    const uint32_t n = U32(what);
    // `wordsEach` is the least an element can take, so passing here bounds any vector sized from n
    // by the size of the block. With 40 bytes left and 2 words each, 5 passes and 6 throws.
    // Elements that turn out longer are still caught by their own reads.
    if (!r_.Fits(n, uint64_t{wordsEach} * 4))
      throw Fault{std::string(what) + " " + std::to_string(n) + " runs past the end of the block"};
    return n;
  }
  // Copies the bytes, so the block does not depend on the input buffer afterwards. No padding is
  // consumed: the caller follows with Pad once its last run of bytes is read.
  std::vector<uint8_t> Bytes(uint64_t length, const char* what) {
    const std::span<const uint8_t> bytes = r_.Take(length);
    if (r_.Failed()) throw Fault{std::string(what) + " runs past the end of the block"};
    return {bytes.begin(), bytes.end()};
  }
  // Moves to the next whole word; the padding must be in the block.
  void Pad(const char* what) {
    // At position 10 this skips 2 bytes; at 12 the inner result is 4, and the outer remainder
    // turns it into 0. The values of the padding bytes are not looked at.
    if (!r_.Skip((4 - Position() % 4) % 4)) throw Fault{std::string("the block ends inside the padding of ") + what};
  }
  // `n` counts single floats, so callers pass twice the number of points.
  template <class T>
  void Floats(std::vector<T>& out, size_t n, const char* what) {
    out.resize(n);
    for (size_t i = 0; i < n; ++i) out[i] = F32(what);
  }
  // `limit` is the number of points the indices refer to, so a limit of 0 refuses any index. The
  // upper half of a word is dropped before the test: 0x00010002 is index 2. A limit of 0x10000
  // therefore accepts every word.
  void Indices(std::vector<uint16_t>& out, size_t n, size_t limit, const char* what) {
    out.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t v = U32(what) & 0xFFFF;
      if (v >= limit)
        throw Fault{std::string(what) + " index " + std::to_string(v) + " is not below " + std::to_string(limit)};
      out[i] = static_cast<uint16_t>(v);
    }
  }

 private:
  ByteReader r_;
};

// In the block three more words follow each matrix; the callers skip them.
VectorMatrix ReadMatrix(WordReader& r, const char* what) {
  VectorMatrix m;
  for (float& v : m) v = r.F32(what);
  return m;
}

// Only the fields of the stored type are filled, the rest keep their defaults. `earlier` does not
// hold the shape being read, which joins the list once it is complete.
VectorFill ReadFill(WordReader& r, const std::vector<VectorItem>& earlier) {
  VectorFill f;
  f.type = r.I32("a fill");
  switch (f.type) {
    case kFillSolid: f.colour = r.Colour("a solid fill"); break;
    case kFillGradient: {
      f.gradientKind = r.I32("a gradient fill");
      f.matrix = ReadMatrix(r, "a gradient fill");
      r.Skip(3, "a gradient fill");
      const size_t n = r.Count(2, "gradient stop count");
      f.stops.resize(n);
      for (VectorStop& s : f.stops) {
        s.ratio = r.I32("a gradient stop");
        s.colour = r.Colour("a gradient stop");
      }
      break;
    }
    case kFillBitmap: {
      f.bitmapKind = r.I32("a bitmap fill");
      f.bitmapId = r.I32("a bitmap fill");
      f.matrix = ReadMatrix(r, "a bitmap fill");
      r.Skip(3, "a bitmap fill");
      // The first bitmap item with the id wins when several share it, and the type test passes
      // over a shape with the same number. Finding none is no fault: bitmapItem stays -1.
      for (size_t i = 0; i < earlier.size(); ++i) {
        if (earlier[i].type == kVectorBitmap && earlier[i].id == f.bitmapId) {
          f.bitmapItem = static_cast<int32_t>(i);
          break;
        }
      }
      break;
    }
    default: break;  // an absent fill: only its type word
  }
  return f;
}

VectorSubshape ReadSubshape(WordReader& r, uint32_t version, size_t fills, size_t lines) {
  VectorSubshape s;
  s.unused = r.I32("a subshape");
  s.fill = r.I32("a subshape");
  s.line = r.I32("a subshape");
  // Any negative index is none; one past the group's fills or line colours
  // would be read out of bounds.
  if (s.fill >= static_cast<int64_t>(fills))
    throw Fault{"subshape fill index " + std::to_string(s.fill) + " names no fill of its group"};
  // The count is compared as a signed 64-bit number so that -1 is simply less. Compared as size_t,
  // it would become a huge value and be refused.
  if (s.line >= static_cast<int64_t>(lines))
    throw Fault{"subshape line index " + std::to_string(s.line) + " names no line colour of its group"};
  // Counts the version does not store stay 0, so their arrays come out empty and nothing below has
  // to ask for the version again.
  uint32_t c[9] = {};
  // Version 5 adds the two fill fringe counts and version 6 the two line fringe counts.
  const int counts = version >= 6 ? 9 : version >= 5 ? 7 : 5;
  for (int i = 0; i < counts; ++i) c[i] = r.U32("subshape counts");
  // Words each array takes: points 2, pairs 2, triangles 3, line points 2,
  // line triangles 3, edges 2, offsets 2.
  static constexpr uint32_t kWords[9] = {2, 2, 3, 2, 3, 2, 2, 2, 2};
  // Summed in 64 bits, where nine 32-bit counts times at most 3 cannot wrap. Four points and two
  // triangles need 4 * 2 + 2 * 3 = 14 words. The test comes before any array is sized, so a false
  // count cannot cause a large allocation.
  uint64_t total = 0;
  for (int i = 0; i < 9; ++i) total += uint64_t{c[i]} * kWords[i];
  if (total > r.WordsLeft()) throw Fault{"subshape arrays run past the end of the block"};
  if (c[0] > kMaxSubshapePoints || c[3] > kMaxSubshapePoints) throw Fault{"a subshape has more than 65536 points"};
  // Offset i belongs to point i, so there is either one for every point or none at all.
  if (c[6] != 0 && c[6] != c[0]) throw Fault{"fill fringe offsets do not match the subshape's points"};
  if (c[8] != 0 && c[8] != c[3]) throw Fault{"line fringe offsets do not match the subshape's line points"};
  // The arrays lie in the order of their counts, and WriteSubshape writes them in the same order.
  r.Floats(s.points, size_t{c[0]} * 2, "subshape points");
  // The index pairs are kept as stored: nothing reads them.
  r.Indices(s.pairs, size_t{c[1]} * 2, size_t{0x10000}, "subshape index pair");
  // Checked against the point count just read: with 4 points, index 3 passes and 4 throws.
  r.Indices(s.triangles, size_t{c[2]} * 3, c[0], "fill triangle");
  r.Floats(s.linePoints, size_t{c[3]} * 2, "line points");
  r.Indices(s.lineTriangles, size_t{c[4]} * 3, c[3], "line triangle");
  r.Indices(s.fillEdges, size_t{c[5]} * 2, c[0], "fill fringe edge");
  r.Floats(s.fillOffsets, size_t{c[6]} * 2, "fill fringe offsets");
  r.Indices(s.lineEdges, size_t{c[7]} * 2, c[3], "line fringe edge");
  r.Floats(s.lineOffsets, size_t{c[8]} * 2, "line fringe offsets");
  return s;
}

// The three counts of a group are each checked against the same remaining words, so together they
// may still ask for too much; the reads of the single elements catch that.
void ReadShape(WordReader& r, VectorItem& item, uint32_t version, const std::vector<VectorItem>& earlier) {
  for (float& b : item.bounds) b = r.F32("shape bounds");
  // A group takes at least its three count words.
  const size_t groups = r.Count(3, "style group count");
  item.groups.resize(groups);
  for (VectorStyleGroup& g : item.groups) {
    const size_t fills = r.Count(1, "fill count");
    const size_t lines = r.Count(1, "line count");
    // Three index words and at least five counts make the 8 words of the smallest subshape.
    const size_t subshapes = r.Count(8, "subshape count");
    g.fills.reserve(fills);
    for (size_t i = 0; i < fills; ++i) g.fills.push_back(ReadFill(r, earlier));
    g.lineColours.resize(lines);
    for (uint32_t& c : g.lineColours) c = r.Colour("line colours");
    g.subshapes.reserve(subshapes);
    // Subshapes come last because their fill and line indices are checked against the counts of
    // this group.
    for (size_t i = 0; i < subshapes; ++i) g.subshapes.push_back(ReadSubshape(r, version, fills, lines));
  }
}

void ReadBitmapItem(WordReader& r, VectorItem& item) {
  item.imageKind = r.I32("a bitmap item");
  item.width = r.I32("a bitmap item");
  item.height = r.I32("a bitmap item");
  const uint32_t a = r.U32("a bitmap item"), b = r.U32("a bitmap item"), c = r.U32("a bitmap item");
  // The three blocks lie back to back and are padded together.
  item.blockA = r.Bytes(a, "bitmap block A");
  item.blockB = r.Bytes(b, "bitmap block B");
  item.blockC = r.Bytes(c, "bitmap block C");
  // Blocks of 5, 6 and 2 bytes take 13 bytes and then 3 of padding. Padding after each block would
  // put B and C in the wrong place.
  r.Pad("a bitmap item");
}

// Has to run after all items are read, since the instances are checked against out.items.
void ReadTimeline(WordReader& r, VectorBlock& out) {
  out.timelineWord0 = r.I32("the timeline");
  // The smallest frame is its instance count and four bounds.
  const size_t frames = r.Count(5, "frame count");
  for (float& b : out.bounds) b = r.F32("the timeline bounds");
  const size_t masks = r.Count(1, "mask count");
  out.maskWidth = r.I32("the mask size");
  out.maskHeight = r.I32("the mask size");
  // The size matters only when there are masks; without them any stored size is accepted.
  if (masks > 0) {
    if (out.maskWidth <= 0 || out.maskHeight <= 0 || out.maskWidth > kMaxMaskSide || out.maskHeight > kMaxMaskSide)
      throw Fault{"mask size " + std::to_string(out.maskWidth) + "x" + std::to_string(out.maskHeight) +
                  " is out of range"};
    // Measures the unpacked size, which the coded length of a mask does not show. Widening the
    // first factor makes the whole product 64-bit.
    if (int64_t{out.maskWidth} * out.maskHeight * static_cast<int64_t>(masks) > kMaxMaskBytesTotal)
      throw Fault{"the masks are too large"};
  }
  out.frames.resize(frames);
  for (VectorFrame& f : out.frames) {
    const uint32_t n = r.U32("shape instance count");
    for (float& b : f.bounds) b = r.F32("frame bounds");
    // An instance is exactly 25 words: 4 integers, 8 colour terms, 4 bounds, 6 matrix values and 3
    // skipped. The frame's bounds stand between the count and the instances, so the test waits
    // until they are read.
    if (uint64_t{n} * 25 > r.WordsLeft())
      throw Fault{"shape instance count " + std::to_string(n) + " runs past the end of the block"};
    f.instances.resize(n);
    for (VectorInstance& in : f.instances) {
      in.drawFlag = r.I32("a shape instance");
      in.item = r.I32("a shape instance");
      // The sign is tested first, because a negative number cast to size_t would no longer be
      // recognisable as one in the comparison.
      if (in.item < 0 || static_cast<size_t>(in.item) >= out.items.size())
        throw Fault{"shape instance names item " + std::to_string(in.item) + " of " + std::to_string(out.items.size())};
      in.depth = r.I32("a shape instance");
      in.clipDepth = r.I32("a shape instance");
      for (int32_t& m : in.multiply) m = r.I32("a shape instance");
      for (int32_t& a : in.add) a = r.I32("a shape instance");
      for (float& b : in.bounds) b = r.F32("a shape instance");
      in.matrix = ReadMatrix(r, "a shape instance");
      r.Skip(3, "a shape instance");
    }
  }
  out.masks.resize(masks);
  for (auto& m : out.masks) {
    // The length leaves out the padding, and here every mask is padded by itself, unlike the
    // blocks of a bitmap item.
    const uint32_t length = r.U32("a mask");
    m = r.Bytes(length, "a mask");
    r.Pad("a mask");
  }
}

// ---- writing ----

class WordWriter {
 public:
  void U32(uint32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
  void Colour(uint32_t argb) { U32(FromArgb(argb)); }
  void Bytes(const std::vector<uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); }
  // Rounds the size up to a multiple of 4, so 13 becomes 16 and 12 stays. The output starts with
  // the header, so this lines up with the reader's position in the block.
  void Pad() { out.resize((out.size() + 3) & ~size_t{3}, 0); }
  template <class T>
  void Floats(const std::vector<T>& v) {
    for (float f : v) F32(f);
  }
  void Indices(const std::vector<uint16_t>& v) {
    for (uint16_t i : v) U32(i);
  }
  std::vector<uint8_t> out;
};

// bitmapItem and texture are not written; parsing finds the item again by its id. A type that is
// none of the three writes its type word alone, as ReadFill expects.
void WriteFill(WordWriter& w, const VectorFill& f) {
  w.I32(f.type);
  if (f.type == kFillSolid) {
    w.Colour(f.colour);
  } else if (f.type == kFillGradient) {
    w.I32(f.gradientKind);
    for (float m : f.matrix) w.F32(m);
    w.U32(0), w.U32(0), w.U32(0);
    w.U32(static_cast<uint32_t>(f.stops.size()));
    for (const VectorStop& s : f.stops) w.I32(s.ratio), w.Colour(s.colour);
  } else if (f.type == kFillBitmap) {
    w.I32(f.bitmapKind);
    w.I32(f.bitmapId);
    for (float m : f.matrix) w.F32(m);
    w.U32(0), w.U32(0), w.U32(0);
  }
}

// Expects point, edge and offset arrays of even length and triangle arrays in threes. The counts
// round down while the arrays are written whole, so a stray element would shift everything after
// it.
void WriteSubshape(WordWriter& w, const VectorSubshape& s, uint32_t version) {
  w.I32(s.unused), w.I32(s.fill), w.I32(s.line);
  const bool fringes = version >= 5, lineFringes = version >= 6;
  const std::vector<uint16_t> none;
  const std::vector<float> noPoints;
  const auto& fillEdges = fringes ? s.fillEdges : none;
  const auto& fillOffsets = fringes ? s.fillOffsets : noPoints;
  const auto& lineEdges = lineFringes ? s.lineEdges : none;
  const auto& lineOffsets = lineFringes ? s.lineOffsets : noPoints;
  w.U32(static_cast<uint32_t>(s.points.size() / 2));
  w.U32(static_cast<uint32_t>(s.pairs.size() / 2));
  w.U32(static_cast<uint32_t>(s.triangles.size() / 3));
  w.U32(static_cast<uint32_t>(s.linePoints.size() / 2));
  w.U32(static_cast<uint32_t>(s.lineTriangles.size() / 3));
  // An older version leaves these counts out altogether. A written 0 would be taken for the first
  // point data.
  if (fringes) w.U32(static_cast<uint32_t>(fillEdges.size() / 2)), w.U32(static_cast<uint32_t>(fillOffsets.size() / 2));
  if (lineFringes)
    w.U32(static_cast<uint32_t>(lineEdges.size() / 2)), w.U32(static_cast<uint32_t>(lineOffsets.size() / 2));
  w.Floats(s.points);
  w.Indices(s.pairs);
  w.Indices(s.triangles);
  w.Floats(s.linePoints);
  w.Indices(s.lineTriangles);
  w.Indices(fillEdges);
  w.Floats(fillOffsets);
  w.Indices(lineEdges);
  w.Floats(lineOffsets);
}

}  // namespace

bool ParseVectorBlock(const uint8_t* data, size_t size, VectorBlock& out, std::string& error, size_t* used) {
  // Clears what an earlier parse left and puts the version back to 4, the value that holds when
  // the header carries none.
  out = VectorBlock{};
  if (!data) {
    error = "no vector data";
    return false;
  }
  WordReader r(data, size);
  try {
    const uint32_t header = r.U32("the header");
    uint32_t tables = header;
    // The top bit announces a version word, and the other 31 bits are the length of the tables:
    // 0x80000010 followed by 6 means version 6 and 16 bytes of tables.
    if (header & 0x80000000u) {
      tables = header & 0x7FFFFFFFu;
      out.version = r.U32("the version");
    }
    out.jpegTables = r.Bytes(tables, "the JPEG tables");
    r.Pad("the JPEG tables");
    // An item takes at least its type and id.
    const size_t items = r.Count(2, "item count");
    out.items.reserve(items);
    for (size_t i = 0; i < items; ++i) {
      VectorItem item;
      item.type = r.I32("an item");
      item.id = r.I32("an item");
      // The item is still a local here and is added only when complete, so a bitmap fill can name
      // earlier items only. Any other type is just its type and id.
      if (item.type == kVectorShape) ReadShape(r, item, out.version, out.items);
      else if (item.type == kVectorBitmap) ReadBitmapItem(r, item);
      out.items.push_back(std::move(item));
    }
    ReadTimeline(r, out);
  } catch (const Fault& f) {
    error = "vector data: " + f.what;
    return false;
  }
  // Bytes after the block are no fault; `used` tells the caller where they begin.
  if (used) *used = r.Position();
  return true;
}

// Checks nothing itself: counts and indices that ParseVectorBlock would refuse are written as they
// are.
std::vector<uint8_t> EncodeVectorBlock(const VectorBlock& b) {
  WordWriter w;
  const auto tables = static_cast<uint32_t>(b.jpegTables.size());
  if (b.version == 4) {
    w.U32(tables);
  } else {
    // The length has to stay below 2^31, because the top bit of the word is the marker.
    w.U32(0x80000000u | tables);
    w.U32(b.version);
  }
  w.Bytes(b.jpegTables);
  w.Pad();
  w.U32(static_cast<uint32_t>(b.items.size()));
  for (const VectorItem& item : b.items) {
    w.I32(item.type), w.I32(item.id);
    if (item.type == kVectorShape) {
      for (float f : item.bounds) w.F32(f);
      w.U32(static_cast<uint32_t>(item.groups.size()));
      for (const VectorStyleGroup& g : item.groups) {
        w.U32(static_cast<uint32_t>(g.fills.size()));
        w.U32(static_cast<uint32_t>(g.lineColours.size()));
        w.U32(static_cast<uint32_t>(g.subshapes.size()));
        for (const VectorFill& f : g.fills) WriteFill(w, f);
        for (uint32_t c : g.lineColours) w.Colour(c);
        for (const VectorSubshape& s : g.subshapes) WriteSubshape(w, s, b.version);
      }
    } else if (item.type == kVectorBitmap) {
      w.I32(item.imageKind), w.I32(item.width), w.I32(item.height);
      w.U32(static_cast<uint32_t>(item.blockA.size()));
      w.U32(static_cast<uint32_t>(item.blockB.size()));
      w.U32(static_cast<uint32_t>(item.blockC.size()));
      w.Bytes(item.blockA), w.Bytes(item.blockB), w.Bytes(item.blockC);
      w.Pad();
    }
  }
  w.I32(b.timelineWord0);
  w.U32(static_cast<uint32_t>(b.frames.size()));
  for (float f : b.bounds) w.F32(f);
  // The mask count and size stand before the frames, the masks themselves after them.
  w.U32(static_cast<uint32_t>(b.masks.size()));
  w.I32(b.maskWidth), w.I32(b.maskHeight);
  for (const VectorFrame& f : b.frames) {
    w.U32(static_cast<uint32_t>(f.instances.size()));
    for (float v : f.bounds) w.F32(v);
    for (const VectorInstance& in : f.instances) {
      w.I32(in.drawFlag), w.I32(in.item), w.I32(in.depth), w.I32(in.clipDepth);
      for (int32_t m : in.multiply) w.I32(m);
      for (int32_t a : in.add) w.I32(a);
      for (float v : in.bounds) w.F32(v);
      for (float m : in.matrix) w.F32(m);
      w.U32(0), w.U32(0), w.U32(0);
    }
  }
  for (const auto& m : b.masks) {
    w.U32(static_cast<uint32_t>(m.size()));
    w.Bytes(m);
    w.Pad();
  }
  // `w.out` is a member and not a local variable, so without std::move the return would copy the
  // buffer.
  return std::move(w.out);
}

}  // namespace package
