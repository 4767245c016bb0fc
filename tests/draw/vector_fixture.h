// Hand-encoded vector data blocks for the vector sprite tests: a word
// writer that lays the block out word by word, and small shapes in it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace vectortest {

// Colours in the block are bytes red, green, blue, alpha.
inline uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16 | uint32_t{a} << 24;
}

struct Words {
  std::vector<uint32_t> w;
  Words& U(uint32_t v) { return w.push_back(v), *this; }
  Words& U(std::initializer_list<uint32_t> vs) {
    for (uint32_t v : vs) w.push_back(v);
    return *this;
  }
  Words& F(float v) { return U(std::bit_cast<uint32_t>(v)); }
  Words& F(std::initializer_list<float> vs) {
    for (float v : vs) F(v);
    return *this;
  }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(w.size() * 4);
    std::memcpy(out.data(), w.data(), out.size());
    return out;
  }
};

// A subshape covering the rectangle [x0, x1) x [y0, y1) in twentieths with
// two fill triangles; version 5 and up add the fringe counts. With
// `fringe` (version 5 and up), its four edges carry fringe offsets pointing
// outwards by one unit.
inline void RectSubshape(Words& b, uint32_t version, int32_t fill, int32_t line, float x0, float y0, float x1, float y1,
                         bool fringe = false) {
  b.U({0, uint32_t(fill), uint32_t(line)});
  b.U({4, 0, 2, 0, 0});
  if (version >= 5) b.U({fringe ? 4u : 0u, fringe ? 4u : 0u});
  if (version >= 6) b.U({0, 0});
  b.F({x0, y0, x1, y0, x1, y1, x0, y1});
  b.U({0, 1, 2, 0, 2, 3});
  if (fringe) {
    b.U({0, 1, 1, 2, 2, 3, 3, 0});
    b.F({-1, -1, 1, -1, 1, 1, -1, 1});
  }
}

// A shape item of one style group with one solid fill and one rectangle.
inline void SolidRectShape(Words& b, uint32_t version, int32_t id, uint32_t rgba, float x0, float y0, float x1,
                           float y1, bool fringe = false) {
  b.U({1, uint32_t(id)}).F({x0, x1, y0, y1}).U(1);
  b.U({1, 0, 1});  // one fill, no lines, one subshape
  b.U({1, rgba});  // solid
  RectSubshape(b, version, 0, -1, x0, y0, x1, y1, fringe);
}

// One shape instance: draw flag 1, colour terms, identity matrix moved by
// (tx, ty) in twentieths.
inline void Instance(Words& b, int32_t item, int32_t depth, int32_t clipDepth,
                     std::initializer_list<int32_t> multiply = {256, 256, 256, 256},
                     std::initializer_list<int32_t> add = {0, 0, 0, 0}, float tx = 0, float ty = 0) {
  b.U({1, uint32_t(item), uint32_t(depth), uint32_t(clipDepth)});
  for (int32_t m : multiply) b.U(uint32_t(m));
  for (int32_t a : add) b.U(uint32_t(a));
  b.F({0, 0, 0, 0});
  b.F({1, 0, tx, 0, 1, ty});
  b.U({0, 0, 0});
}

// The timeline header: one or more frames within the given bounds (in
// twentieths), then `masks` masks of the given size.
inline void Timeline(Words& b, uint32_t frames, float left, float right, float top, float bottom, uint32_t masks = 0,
                     int32_t maskWidth = 0, int32_t maskHeight = 0) {
  b.U({0, frames}).F({left, right, top, bottom}).U({masks, uint32_t(maskWidth), uint32_t(maskHeight)});
}

inline void FrameHeader(Words& b, uint32_t instances, float left, float right, float top, float bottom) {
  b.U(instances).F({left, right, top, bottom});
}

// A whole version 4 block: one frame showing one rectangle [0, right) x
// [0, bottom) filled with a linear gradient from red (ratio 0) to blue
// (ratio 255) whose u is xScale·x - 16384 (v is 0).
inline Words GradientRectBlock(float xScale, float right, float bottom) {
  Words b;
  b.U(0).U(1);
  b.U({1, 1}).F({0, 0, 0, 0}).U(1).U({1, 0, 1});
  b.U({2, 0}).F({xScale, 0, -16384, 0, 0, 0}).U({0, 0, 0}).U(2).U({0, Rgba(255, 0, 0)}).U({255, Rgba(0, 0, 255)});
  RectSubshape(b, 4, 0, -1, 0, 0, right, bottom);
  Timeline(b, 1, 0, right, 0, bottom);
  FrameHeader(b, 1, 0, right, 0, bottom);
  Instance(b, 0, 1, 0);
  return b;
}

}  // namespace vectortest
