// Collision masks of sprites: building, decoding and the per-pixel tests.
#include <algorithm>
#include <cmath>

#include "runner/core/numeric.h"
#include "runner/draw/sprite.h"
#include "runner/shell/profiler.h"

namespace {

// Pi rounded to float and held as a double. A more exact value would change the rounded angle in
// some cases, and with it which pixel an edge position maps to.
inline constexpr double kPiF = 3.1415927410125732;
// Below this many degrees the point and rectangle tests ignore the angle. The
// angle is compared as a double: the float nearest 0.0001 lies below it.
inline constexpr double kNoAngle = 0.0001;

// sin and cos of -angle (degrees) in radians, as floats.
void RotationOf(float angle, float* s, float* c) {
  // The angle is negated to undo the sprite's rotation, taking room positions back into the frame.
  // It is worked out in double and rounded to float before sin and cos, whose results are rounded
  // again.
  const float a = static_cast<float>(-static_cast<double>(angle) * kPiF / 180.0);
  *s = static_cast<float>(std::sin(static_cast<double>(a)));
  *c = static_cast<float>(std::cos(static_cast<double>(a)));
}

// A scale of 0 or an angle that is not a number makes the mapped position
// infinite or NaN: it converts to the integer indefinite value, which lies
// outside every frame, rather than through a cast C++ leaves undefined.
int32_t Trunc(double v) { return Num_TruncToInt32(v); }
// The point and rectangle tests round the mapped position to a float before
// the floor; the line walk floors it as it is.
int32_t FloorF(double v) { return Num_TruncToInt32(std::floor(static_cast<float>(v))); }
// 2.99999999 floors to 2 here, while FloorF first rounds it to 3.0 and gives 3, so swapping the
// two moves hits at pixel edges.
int32_t Floor(double v) { return Num_TruncToInt32(std::floor(v)); }

}  // namespace

// Having no masks is a state with a meaning: the point, rectangle, ellipse and line tests then
// answer true, and PreciseCollision treats the whole frame as solid.
void CSprite::FreeMasks() { masks.clear(); }

// There must be at least one mask, or the remainder divides by zero; callers test for empty first.
// Wraps by the number of masks, not by frameCount: with 4 masks, frame 5 gives mask 1 and frame -1
// gives mask 3, and a lone mask serves all frames. The reference is void once the masks are
// rebuilt.
const std::vector<uint8_t>& CSprite::MaskFor(int32_t frame) const {
  const int32_t n = static_cast<int32_t>(masks.size());
  int32_t f = frame % n;
  if (f < 0) f += n;
  return masks[f];
}

// Fills target with one byte per pixel, row after row, 1 for solid. The merge mask must not be
// target itself, because target is cleared before merge is read.
void CSprite::BuildMask(const std::vector<uint8_t>* merge, std::vector<uint8_t>& target, const CBitmap32& bitmap,
                        int32_t shape, int32_t tolerance) const {
  const size_t count = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
  // Sized from the sprite and not the bitmap, because the collision tests index by the sprite's
  // width and height whatever the frame was like.
  target.assign(count, 0);
  // A frame of another size than the sprite's (a broken frame) gives an empty mask.
  const bool sameSize = bitmap.IsValid() && bitmap.GetWidth() == width && bitmap.GetHeight() == height;
  if (shape == kMaskPrecise) {
    if (sameSize) {
      const uint32_t* pixels = bitmap.GetData();
      // Alpha is the top byte, and the comparison is strict: tolerance 0 keeps every pixel with
      // alpha 1 or more, and 255 keeps none. The cast makes it a signed comparison, so a negative
      // tolerance marks all pixels.
      for (size_t i = 0; i < count; ++i) target[i] = static_cast<int32_t>(pixels[i] >> 24) > tolerance ? 1 : 0;
    }
  }
  // Shapes fill the bounding box; a box reaching past the frame (set by hand)
  // only fills the part inside it.
  const int32_t x0 = std::max(bbox.left, 0), x1 = std::min(bbox.right, width - 1);
  // Both ends are inclusive, hence the - 1 and the <= in the loops. An inverted box leaves the
  // loops with nothing to visit.
  const int32_t y0 = std::max(bbox.top, 0), y1 = std::min(bbox.bottom, height - 1);
  if (shape == kMaskRectangle) {
    for (int32_t y = y0; y <= y1; ++y) {
      for (int32_t x = x0; x <= x1; ++x) target[static_cast<size_t>(y) * width + x] = 1;
    }
  } else if (shape == kMaskEllipse || shape == kMaskDiamond) {
    // Taken from the unclipped box, so cutting it at the frame does not change the shape. The
    // centre is a whole pixel: box 0 to 10 gives centre 5 and radius 5.5, while 0 to 9 gives
    // centre 4 and radius 4.5, so column 9 (5 / 4.5) stays empty.
    const int32_t cx = (bbox.left + bbox.right) / 2, cy = (bbox.top + bbox.bottom) / 2;
    const float rx = static_cast<float>(cx - bbox.left + 0.5), ry = static_cast<float>(cy - bbox.top + 0.5);
    // A box of one pixel has radius 0.5 and is still filled; an inverted one can give a radius of
    // 0 or less and is skipped before the divisions.
    if (rx > 0 && ry > 0) {
      for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
          const float dx = static_cast<float>((x - cx) / static_cast<double>(rx));
          const float dy = static_cast<float>((y - cy) / static_cast<double>(ry));
          // At dx = dy = 0.6 the ellipse sums 0.72 and is solid, while the diamond sums 1.2 and is
          // not.
          const bool solid = shape == kMaskEllipse ? static_cast<double>(dx) * dx + static_cast<double>(dy) * dy < 1.0
                                                   : std::fabs(dx) + std::fabs(dy) < 1.0f;
          if (solid) target[static_cast<size_t>(y) * width + x] = 1;
        }
      }
    }
  }
  if (merge) {
    const size_t n = std::min(merge->size(), target.size());
    for (size_t i = 0; i < n; ++i) {
      if ((*merge)[i]) target[i] = 1;
    }
  }
}

// Builds one mask per frame from alpha alone, with tolerance 0.
void CSprite::CreateMasks() {
  FreeMasks();
  // The old masks are already gone at this point, so a sprite that fails these conditions is left
  // without any.
  if (!precise || !transparent || frameCount <= 0 || kind != kSpriteBitmap) return;
  const auto& frames = FrameBitmaps();
  if (frames.empty()) return;
  masks.resize(static_cast<size_t>(frameCount));
  for (int32_t i = 0; i < frameCount; ++i) {
    // When there are fewer bitmaps than frames they are used again in turn. A missing bitmap gets
    // an all-empty mask, so that frame has no solid pixel, which is different from having no mask.
    const CBitmap32* b = frames[static_cast<size_t>(i) % frames.size()].get();
    if (b) BuildMask(nullptr, masks[i], *b, kMaskPrecise, 0);
    else masks[i].assign(static_cast<size_t>(width) * height, 0);
  }
}

void CSprite::CreateCustomMasks(bool separate, int32_t mode, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                int32_t shape, int32_t tolerance) {
  // Comes before FreeMasks, so a sprite of another kind keeps the masks it has.
  if (kind != kSpriteBitmap) return;
  FreeMasks();
  const auto& frames = FrameBitmaps();
  // A sprite of no pixels (a strip narrower than its frames) has nothing to mask.
  if (frames.empty() || frameCount <= 0 || width <= 0 || height <= 0) return;
  // The box must be settled before any mask is built, since the shapes fill it. Modes 0 and 1 take
  // the whole frame, 2 takes the given box, and other values keep the current one. The size check
  // above keeps the upper limits of std::clamp from falling below 0.
  if (mode == 0 || mode == 1) {
    bbox = IntRect{0, 0, width - 1, height - 1};
  } else if (mode == 2) {
    bbox = IntRect{std::clamp(left, 0, width - 1), std::clamp(top, 0, height - 1), std::clamp(right, 0, width - 1),
                   std::clamp(bottom, 0, height - 1)};
  }
  masks.resize(static_cast<size_t>(frameCount));
  const CBitmap32 none(0, 0, 0);  // stands in for a missing frame: only shapes fill it
  for (int32_t i = 0; i < frameCount; ++i) {
    const CBitmap32* b = frames[static_cast<size_t>(i) % frames.size()].get();
    // Mask 0 is finished in the first pass and can be merged into later ones. The list has its
    // full length before the loop, so the pointer to its first mask stays valid.
    BuildMask(separate || i == 0 ? nullptr : masks.data(), masks[i], b ? *b : none, shape, tolerance);
  }
}

// Each byte is a run: the top bit is the pixel value and the low seven bits the length less one,
// so 0x83 is four solid pixels and 0x03 four empty ones. Runs continue across row ends. The number
// of masks is that of the run lists and need not equal frameCount.
void CSprite::LoadRLEMasks(const std::vector<std::vector<uint8_t>>& runs) {
  FreeMasks();
  if (!precise || runs.empty()) return;
  const size_t count = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
  masks.resize(runs.size());
  for (size_t m = 0; m < runs.size(); ++m) {
    std::vector<uint8_t>& mask = masks[m];
    mask.assign(count, 0);
    size_t at = 0;
    for (uint8_t run : runs[m]) {
      if (at >= count) break;
      // The last run is cut at the end of the mask, so data that is too long cannot write past it;
      // data that is too short leaves the remaining pixels empty.
      const size_t length = std::min<size_t>((run & 0x7F) + 1, count - at);
      // The shift yields exactly 0 or 1, which matters because the rectangle and line tests
      // compare with 1.
      std::fill_n(mask.begin() + static_cast<ptrdiff_t>(at), length, static_cast<uint8_t>(run >> 7));
      at += length;
    }
  }
}

// Walks the room pixels common to both boxes, maps each into both frames and stops at the first
// one solid in both. The cost grows with the overlap, not with the sprites.
bool CSprite::PreciseCollision(int32_t frameA, const IntRect& boxA, int32_t xA, int32_t yA, float xscaleA,
                               float yscaleA, float angleA, const CSprite* b, int32_t frameB, const IntRect& boxB,
                               int32_t xB, int32_t yB, float xscaleB, float yscaleB, float angleB) const {
  ProfileSection section(kProfileRunner, kSectionPreciseCollision);
  if (!b || frameCount <= 0 || b->frameCount <= 0) return false;
  const std::vector<uint8_t>* maskA = masks.empty() ? nullptr : &MaskFor(frameA);
  const std::vector<uint8_t>* maskB = b->masks.empty() ? nullptr : &b->MaskFor(frameB);

  const int32_t left = std::max(boxA.left, boxB.left), top = std::max(boxA.top, boxB.top);
  const int32_t right = std::min(boxA.right, boxB.right), bottom = std::min(boxA.bottom, boxB.bottom);
  // Edges are inclusive, so boxes sharing a single column or row still overlap.
  if (left > right || top > bottom) return false;

  // Inverted once and kept as floats, so the loop multiplies instead of dividing. A scale of 0
  // gives infinity, which ends up outside the frame through Trunc.
  const float ixA = static_cast<float>(1.0 / xscaleA), iyA = static_cast<float>(1.0 / yscaleA);
  const float ixB = static_cast<float>(1.0 / xscaleB), iyB = static_cast<float>(1.0 / yscaleB);
  const bool plain = ixA == 1.0f && iyA == 1.0f && ixB == 1.0f && iyB == 1.0f && angleA == 0.0f && angleB == 0.0f;
  // Compared with exactly 0, unlike the point and rectangle tests, which ignore angles below
  // kNoAngle.
  const bool unrotated = angleA == 0.0f && angleB == 0.0f;
  float sA, cA, sB, cB;
  RotationOf(angleA, &sA, &cA);
  RotationOf(angleB, &sB, &cB);

  auto map = [&](int32_t x, int32_t y, int32_t xs, int32_t ys, int32_t ox, int32_t oy, float ix, float iy, float s,
                 float c, int32_t* px, int32_t* py) {
    // The branch is chosen for both sprites together: if either is scaled or rotated, neither uses
    // the integer path. Trunc cuts toward zero, so a mapped -0.4 lands in column 0, while the
    // floor of the other tests would give -1.
    if (plain) {
      *px = x - xs + ox;
      *py = y - ys + oy;
    } else if (unrotated) {
      *px = Trunc(static_cast<double>(x - xs) * ix + ox);
      *py = Trunc(static_cast<double>(y - ys) * iy + oy);
    } else {
      // At 90 degrees s is -1 and c about 0: a pixel 5 above the position (dx 0, dy -5) maps to 5
      // right of the origin in the unrotated frame.
      const double dx = x - xs, dy = y - ys;
      *px = Trunc((dx * c + dy * s) * ix + ox);
      *py = Trunc((dy * c - dx * s) * iy + oy);
    }
  };

  for (int32_t x = left; x <= right; ++x) {
    for (int32_t y = top; y <= bottom; ++y) {
      int32_t px, py;
      map(x, y, xA, yA, xOrigin, yOrigin, ixA, iyA, sA, cA, &px, &py);
      if (px < 0 || px >= width || py < 0 || py >= height) continue;
      // Checked before the second mapping, so pixels empty in the first sprite cost no work for
      // the other.
      if (maskA && !(*maskA)[static_cast<size_t>(py) * width + px]) continue;
      map(x, y, xB, yB, b->xOrigin, b->yOrigin, ixB, iyB, sB, cB, &px, &py);
      if (px < 0 || px >= b->width || py < 0 || py >= b->height) continue;
      if (!maskB || (*maskB)[static_cast<size_t>(py) * b->width + px]) return true;
    }
  }
  return false;
}

bool CSprite::CollisionPoint(int32_t frame, const IntRect&, int32_t x, int32_t y, float xscale, float yscale,
                             float angle, int32_t px, int32_t py) const {
  // The box parameter is unnamed and unused, so without masks the answer is true for any point;
  // the box test is up to the caller.
  if (masks.empty()) return true;
  if (frameCount <= 0) return false;
  const std::vector<uint8_t>& mask = MaskFor(frame);
  const double dx = px - x, dy = py - y;
  int32_t ix, iy;
  if (std::fabs(static_cast<double>(angle)) < kNoAngle) {
    // Point 110 on a sprite at 100 with scale 2 and origin 8 maps to 10 / 2 + 8 = column 13.
    ix = FloorF(dx / xscale + xOrigin);
    iy = FloorF(dy / yscale + yOrigin);
  } else {
    float s, c;
    RotationOf(angle, &s, &c);
    ix = FloorF((dy * s + dx * c) / xscale + xOrigin);
    iy = FloorF((dy * c - dx * s) / yscale + yOrigin);
  }
  if (ix < 0 || ix >= width || iy < 0 || iy >= height) return false;
  return mask[static_cast<size_t>(iy) * width + ix] != 0;
}

// Shared by the rectangle and ellipse tests. There must be at least one mask, the area is
// inclusive on all sides, and a null ellipse means every pixel of it counts.
bool CSprite::ScanRectangle(int32_t frame, const IntRect& area, int32_t xi, int32_t yi, float xscale, float yscale,
                            float angle, const IntRect* ellipse) const {
  const std::vector<uint8_t>& mask = MaskFor(frame);
  // A scaled sprite with angle 0 still takes the general formula, where s is zero and c is one, so
  // the result is the scaling alone.
  const bool plain = xscale == 1.0f && yscale == 1.0f && std::fabs(static_cast<double>(angle)) < kNoAngle;
  float s = 0, c = 1;
  if (!plain) RotationOf(angle, &s, &c);
  double cx = 0, cy = 0, rx = 1, ry = 1;
  if (ellipse) {
    // The ellipse is the box of whole pixels it fills: its centre and radii are whole too.
    // NOLINTBEGIN(bugprone-integer-division)
    cx = static_cast<float>((ellipse->left + ellipse->right) / 2);
    cy = static_cast<float>((ellipse->top + ellipse->bottom) / 2);
    rx = static_cast<float>((ellipse->right - ellipse->left) / 2);
    ry = static_cast<float>((ellipse->bottom - ellipse->top) / 2);
    // NOLINTEND(bugprone-integer-division)
  }
  for (int32_t x = area.left; x <= area.right; ++x) {
    for (int32_t y = area.top; y <= area.bottom; ++y) {
      if (ellipse) {
        // With a radius of 0 the centre gives 0 / 0, a NaN that is not greater than 1.0, so that
        // pixel is still tested. Turning the condition round to accept values of 1.0 or less would
        // lose it.
        const double ex = (x - cx) / rx, ey = (y - cy) / ry;
        if (ex * ex + ey * ey > 1.0) continue;
      }
      int32_t px, py;
      if (plain) {
        px = x - xi + xOrigin;
        py = y - yi + yOrigin;
      } else {
        const double dx = x - xi, dy = y - yi;
        px = FloorF((dy * s + dx * c) / xscale + xOrigin);
        py = FloorF((dy * c - dx * s) / yscale + yOrigin);
      }
      if (px < 0 || px >= width || py < 0 || py >= height) continue;
      if (mask[static_cast<size_t>(py) * width + px] == 1) return true;
    }
  }
  return false;
}

bool CSprite::CollisionRectangle(int32_t frame, const IntRect& box, int32_t x, int32_t y, float xscale, float yscale,
                                 float angle, const IntRect& rect) const {
  if (masks.empty()) return true;
  if (frameCount <= 0) return false;
  // When the rectangle misses the box the area is inverted, the scan visits nothing and the answer
  // is false.
  const IntRect area{std::max(box.left, rect.left), std::max(box.top, rect.top), std::min(box.right, rect.right),
                     std::min(box.bottom, rect.bottom)};
  return ScanRectangle(frame, area, x, y, xscale, yscale, angle, nullptr);
}

bool CSprite::CollisionEllipse(int32_t frame, const IntRect& box, int32_t x, int32_t y, float xscale, float yscale,
                               float angle, const IntRect& rect) const {
  if (masks.empty()) return true;
  if (frameCount <= 0) return false;
  const IntRect area{std::max(box.left, rect.left), std::max(box.top, rect.top), std::min(box.right, rect.right),
                     std::min(box.bottom, rect.bottom)};
  // The clipped area limits the scan, but the full rect is passed as the ellipse; its centre and
  // radii must not shift with the clipping.
  return ScanRectangle(frame, area, x, y, xscale, yscale, angle, &rect);
}

bool CSprite::CollisionLine(int32_t frame, const IntRect& box, int32_t xi, int32_t yi, float xscale, float yscale,
                            float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  if (masks.empty()) return true;
  if (frameCount <= 0) return false;
  // Level and upright lines, and single points, are rectangles one pixel thick. Taking them out
  // here also means neither slope below can divide by zero.
  if (x1 == x2 || y1 == y2) {
    return CollisionRectangle(frame, box, xi, yi, xscale, yscale, angle,
                              IntRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
  }
  const std::vector<uint8_t>& mask = MaskFor(frame);
  float s, c;
  RotationOf(angle, &s, &c);
  auto solid = [&](int32_t px, int32_t py) {
    return px >= 0 && px < width && py >= 0 && py < height && mask[static_cast<size_t>(py) * width + px] == 1;
  };
  // Steps along the longer side, so the walk has one position per row or column and leaves no
  // gaps. From 0, 0 to 2, 10 it goes by rows with slope 0.2, and row 5 has x 1.
  if (std::abs(x2 - x1) < std::abs(y2 - y1)) {
    int32_t xa = x1, ya = y1, xb = x2, yb = y2;
    if (ya > yb) std::swap(xa, xb), std::swap(ya, yb);
    const float slope = static_cast<float>(static_cast<double>(xb - xa) / (yb - ya));
    // Only the walked axis is clipped to the box; on the other one solid() rejects positions
    // outside the frame. The offset is counted from ya, so a start moved by the clipping still
    // lies on the line.
    for (int32_t y = std::max(box.top, ya); y <= std::min(box.bottom, yb); ++y) {
      const double lx = static_cast<double>(y - ya) * slope + xa - xi;
      const double dy = y - yi;
      if (solid(Floor((dy * s + lx * c) / xscale + xOrigin), Floor((dy * c - lx * s) / yscale + yOrigin))) return true;
    }
  } else {
    // Also takes lines at exactly 45 degrees. The swap makes x ascend, and the slope carries the
    // sign of the rise.
    int32_t xa = x1, ya = y1, xb = x2, yb = y2;
    if (xa > xb) std::swap(xa, xb), std::swap(ya, yb);
    const float slope = static_cast<float>(static_cast<double>(yb - ya) / (xb - xa));
    for (int32_t x = std::max(box.left, xa); x <= std::min(box.right, xb); ++x) {
      const double ly = static_cast<double>(x - xa) * slope + ya - yi;
      const double dx = x - xi;
      if (solid(Floor((dx * c + ly * s) / xscale + xOrigin), Floor((ly * c - dx * s) / yscale + yOrigin))) return true;
    }
  }
  return false;
}
