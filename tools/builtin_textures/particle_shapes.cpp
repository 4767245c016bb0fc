// The fourteen particle shape images of the built-in texture block.
//
// Each image is 64 x 64, grey (the particle's colour tints it through the
// vertex colour) with the shape's coverage in alpha, and centred on the
// middle of the image; a particle of size 1 draws the whole 64-pixel image.
// Coordinates below run from -1 to 1 across the image (u right, v down),
// each pixel is the mean of 4 x 4 samples, so edges come out smooth.
//
//   0 pixel      a 2 x 2 dot in the centre
//   1 disk       a filled circle of radius 30 pixels
//   2 square     a filled square, pixels 2-61
//   3 line       a horizontal bar 4 pixels thick across the image, fading
//                at both ends (direction 0 lies along it)
//   4 star       a five-pointed star, point up, outer radius 30, inner 12
//   5 circle     the outline of a circle of radius 29, about 3 pixels wide
//   6 ring       a soft ring around radius 24
//   7 sphere     a disk shaded from white in the centre to dark grey at the rim
//   8 flare      a glow with thin horizontal and vertical rays
//   9 spark      a four-pointed glint: a bright centre and sharp rays
//  10 explosion  a blob with a ragged edge and uneven brightness
//  11 cloud      a large soft blob with uneven density
//  12 smoke      a faint puff, densest in the middle
//  13 snow       a six-armed snowflake with a branch on each arm
//
// The irregular shapes use a fixed value noise (a hash of the lattice
// point), never the script's random generator.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "tools/builtin_textures/painters.h"

namespace {

struct Sample {
  float alpha;
  float grey = 1.0f;
};

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Inside(bool b) { return b ? 1.0f : 0.0f; }

// Lattice hash in [0, 1).
float Hash(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xFFFFFF) / 16777216.0f;
}

float ValueNoise(float x, float y, uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
  float tx = x - fx, ty = y - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed), c = Hash(ix, iy + 1, seed),
              d = Hash(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Three octaves, in [0, 1).
float Fbm(float x, float y, uint32_t seed) {
  return (ValueNoise(x, y, seed) * 4 + ValueNoise(x * 2, y * 2, seed + 1) * 2 + ValueNoise(x * 4, y * 4, seed + 2)) / 7;
}

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float t = Clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

bool InStar(float u, float v) {
  constexpr int kPoints = 5;
  constexpr float kOuter = 30.0f / 32, kInner = 12.0f / 32;
  // The outline's corners, the same for every sample.
  struct Outline {
    float xs[2 * kPoints], ys[2 * kPoints];
  };
  static const Outline outline = [] {
    Outline o;
    for (int k = 0; k < 2 * kPoints; ++k) {
      const float a = static_cast<float>(k * M_PI / kPoints);
      const float r = k % 2 ? kInner : kOuter;
      o.xs[k] = r * std::sin(a);
      o.ys[k] = -r * std::cos(a);
    }
    return o;
  }();
  const float* xs = outline.xs;
  const float* ys = outline.ys;
  bool in = false;
  for (int i = 0, j = 2 * kPoints - 1; i < 2 * kPoints; j = i++) {
    if ((ys[i] > v) != (ys[j] > v) && u < (xs[j] - xs[i]) * (v - ys[i]) / (ys[j] - ys[i]) + xs[i]) in = !in;
  }
  return in;
}

bool InSnowflake(float u, float v) {
  constexpr float kArm = 0.9f, kHalfWidth = 1.5f / 32, kBranch = 0.25f;
  // Each arm, then its two branches, as segments; the same for every sample.
  struct Segment {
    float ax, ay, bx, by;
  };
  static const std::array<Segment, 18> segments = [] {
    std::array<Segment, 18> out{};
    size_t n = 0;
    for (int k = 0; k < 6; ++k) {
      const float a = static_cast<float>(k * M_PI / 3), ca = std::cos(a), sa = std::sin(a);
      out[n++] = {0, 0, kArm * ca, kArm * sa};
      const float bx = 0.5f * ca, by = 0.5f * sa;  // branch root, half way out
      for (float turn : {-0.785398f, 0.785398f}) {
        const float b = a + turn;
        out[n++] = {bx, by, bx + kBranch * std::cos(b), by + kBranch * std::sin(b)};
      }
    }
    return out;
  }();
  if (std::hypot(u, v) < 0.12f) return true;
  for (const Segment& g : segments) {
    if (SegmentDistance(u, v, g.ax, g.ay, g.bx, g.by) < kHalfWidth) return true;
  }
  return false;
}

Sample Shape(int32_t shape, float u, float v) {
  const float r = std::hypot(u, v), au = std::fabs(u), av = std::fabs(v);
  const float fade = Clamp01(1 - r);
  switch (shape) {
    case 0: return {Inside(au < 1.0f / 32 && av < 1.0f / 32)};
    case 1: return {Inside(r < 30.0f / 32)};
    case 2: return {Inside(au < 30.0f / 32 && av < 30.0f / 32)};
    case 3: return {av < 2.0f / 32 ? Clamp01((1 - au) / 0.15f) : 0.0f};
    case 4: return {Inside(InStar(u, v))};
    case 5: return {Inside(std::fabs(r - 29.0f / 32) < 1.5f / 32)};
    case 6: {
      const float d = (r - 0.75f) / 0.12f;
      return {r < 1 ? std::exp(-d * d) : 0.0f};
    }
    case 7: return {Inside(r < 30.0f / 32), 0.25f + 0.75f * std::sqrt(Clamp01(1 - r * r))};
    case 8: {
      const float rays = std::exp(-au * 32 / 1.5f) + std::exp(-av * 32 / 1.5f);
      return {Clamp01(fade * fade * fade + 0.8f * fade * rays)};
    }
    case 9: return {Clamp01(1.5f * fade * fade * std::exp(-au * av * 150))};
    case 10: {
      const float edge = 0.65f + 0.3f * Fbm(u * 3 + 7, v * 3 + 7, 11);
      return {Clamp01((1 - r / edge) / 0.25f), 0.75f + 0.25f * Fbm(u * 5 + 3, v * 5 + 3, 23)};
    }
    case 11: return {Clamp01(Clamp01(1 - r * r) * (0.5f + 0.6f * Fbm(u * 2 + 5, v * 2 + 5, 37)))};
    case 12: return {Clamp01(0.8f * std::pow(fade, 1.5f) * (0.55f + 0.45f * Fbm(u * 4 + 9, v * 4 + 9, 53)))};
    case 13: return {Inside(InSnowflake(u, v))};
    default: return {0};
  }
}

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255)); }

}  // namespace

bool Particle_ShapeImage(int32_t shape, uint8_t* pixels) {
  if (shape < 0 || shape >= kParticleShapeCount || !pixels) return false;
  constexpr int kSide = kParticleShapeSide, kSub = 4;
  constexpr float kHalf = kSide / 2.0f;
  for (int py = 0; py < kSide; ++py) {
    for (int px = 0; px < kSide; ++px) {
      float alpha = 0, grey = 0;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          const float u = (px + (sx + 0.5f) / kSub - kHalf) / kHalf, v = (py + (sy + 0.5f) / kSub - kHalf) / kHalf;
          const Sample s = Shape(shape, u, v);
          alpha += s.alpha;
          grey += s.alpha * s.grey;
        }
      }
      // The grey of the covered samples; uncovered pixels are white, so
      // filtering at the edge does not darken the shape.
      const float g = alpha > 0 ? grey / alpha : 1.0f;
      uint8_t* out = pixels + (static_cast<size_t>(py) * kSide + px) * 4;
      out[0] = out[1] = out[2] = Byte(g);
      out[3] = Byte(alpha / (kSub * kSub));
    }
  }
  return true;
}
