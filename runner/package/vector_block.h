// The vector data block of vector sprites: pre-triangulated shapes, bitmaps,
// and a timeline of frames that place shape instances, plus run-length coded
// collision masks. The same block is carried by typed SPRT records and by
// ".vxs" files.
//
// Every element is a 32-bit little-endian word: integers, single floats,
// colours (bytes red, green, blue, alpha; held here as ARGB) and 16-bit
// indices (the low half of a word). Everything is held as stored: coordinates
// and bounds in twentieths of a pixel.
//
// The block is untrusted input. ParseVectorBlock checks every count against
// the words that remain, every index that drawing follows against what it
// indexes (a negative fill or line index is none), and resolves
// bitmap fills against earlier bitmap items only; a block that fails any
// check is refused whole with a message naming what was wrong.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace package {

enum VectorItemType : int32_t { kVectorShape = 1, kVectorBitmap = 2 };
enum VectorFillType : int32_t { kFillSolid = 1, kFillGradient = 2, kFillBitmap = 3 };
enum VectorGradientKind : int32_t { kGradientLinear = 0, kGradientRadial = 1 };

// u = m[0]·x + m[1]·y + m[2], v = m[3]·x + m[4]·y + m[5]
using VectorMatrix = std::array<float, 6>;

struct VectorStop {
  int32_t ratio = 0;  // 0..255
  uint32_t colour = 0;
};

struct VectorFill {
  int32_t type = 0;               // VectorFillType; anything else is an absent fill
  uint32_t colour = 0;            // solid
  int32_t gradientKind = 0;       // gradient
  std::vector<VectorStop> stops;  // gradient
  int32_t bitmapKind = 0;         // bitmap fill: 0 and 2 repeat, others clamp
  int32_t bitmapId = 0;           // bitmap fill: the id as stored
  int32_t bitmapItem = -1;        // bitmap fill: index of the earlier bitmap item with that id, -1 none
  VectorMatrix matrix{};          // gradient or bitmap matrix
  int32_t texture = -1;           // baked gradient texture (kept by the sprite that loads the block)
};

struct VectorSubshape {
  int32_t unused = 0;
  int32_t fill = -1, line = -1;     // into the group's fills and line colours, negative none
  std::vector<float> points;        // x, y pairs
  std::vector<uint16_t> pairs;      // index pairs as stored, not used in drawing
  std::vector<uint16_t> triangles;  // three indices into points each
  std::vector<float> linePoints;    // x, y pairs
  std::vector<uint16_t> lineTriangles;
  std::vector<uint16_t> fillEdges;  // fringe edges: two indices into points
  std::vector<float> fillOffsets;   // one x, y offset per point (or none)
  std::vector<uint16_t> lineEdges;
  std::vector<float> lineOffsets;
};

struct VectorStyleGroup {
  std::vector<VectorFill> fills;
  std::vector<uint32_t> lineColours;
  std::vector<VectorSubshape> subshapes;
};

struct VectorItem {
  int32_t type = 0;
  int32_t id = 0;
  std::array<float, 4> bounds{};         // shape, as stored
  std::vector<VectorStyleGroup> groups;  // shape
  int32_t imageKind = 0;                 // bitmap
  int32_t width = 0, height = 0;         // bitmap, as stored (the decoded size wins)
  std::vector<uint8_t> blockA, blockB, blockC;
  int32_t texture = -1;  // bitmap texture (kept by the sprite that loads the block)
  int32_t textureWidth = 0, textureHeight = 0;
};

struct VectorInstance {
  int32_t drawFlag = 0;
  int32_t item = 0;
  int32_t depth = 0, clipDepth = 0;
  std::array<int32_t, 4> multiply{};  // red, green, blue, alpha; 256 = 1
  std::array<int32_t, 4> add{};       // red, green, blue, alpha
  std::array<float, 4> bounds{};      // not used in drawing
  VectorMatrix matrix{};              // x' = m0·x + m1·y + m2, y' = m3·x + m4·y + m5
};

struct VectorFrame {
  std::array<float, 4> bounds{};  // left, right, top, bottom
  std::vector<VectorInstance> instances;
};

struct VectorBlock {
  uint32_t version = 4;
  std::vector<uint8_t> jpegTables;
  std::vector<VectorItem> items;
  int32_t timelineWord0 = 0;
  std::array<float, 4> bounds{};  // left, right, top, bottom
  int32_t maskWidth = 0, maskHeight = 0;
  std::vector<VectorFrame> frames;
  std::vector<std::vector<uint8_t>> masks;  // run-length coded
};

// Reads a block from `size` bytes. On success fills `out`, sets `*used` (when
// given) to the bytes the block takes and returns true; otherwise returns
// false with `error` naming the fault, and `out` is unspecified.
bool ParseVectorBlock(const uint8_t* data, size_t size, VectorBlock& out, std::string& error, size_t* used = nullptr);

// Writes a block in the form ParseVectorBlock reads. Versions below 5 carry
// no fill fringe arrays and below 6 no line fringe arrays: those are dropped.
// Version 4 is written without a version word.
std::vector<uint8_t> EncodeVectorBlock(const VectorBlock& block);

}  // namespace package
