/*
 * Answers point, rectangle, ellipse, line and instance-pair queries in stages that go from cheap
 * to costly. RefreshBox brings the stored box up to date, since the later stages read it; then
 * come the box rejection, the facts of the shape sprite, and last a pixel or pose test on a
 * PlacementOf snapshot. Those last tests are reached through the tables in Graphics().world, with
 * kBoxOnly standing in while no mask table is installed. A refresh writes the new box into the
 * instance, so even a plain query changes its fields.
 */
#include "runner/world/collision.h"

#include <algorithm>
#include <cmath>

#include "runner/core/numeric.h"
#include "runner/shell/profiler.h"
#include "runner/world/draw_services.h"
#include "runner/world/frame.h"
#include "runner/world/instance.h"
#include "runner/world/path.h"

namespace {

bool BoxPoint(const MaskPlacement&, int32_t, int32_t) { return true; }
bool BoxRect(const MaskPlacement&, int32_t, int32_t, int32_t, int32_t) { return true; }
bool BoxPair(const MaskPlacement&, const MaskPlacement&) { return true; }

// BoxRect fills three slots because the rectangle, ellipse and line tests share one signature.
// Answering true is right here because the masks are asked after the box test has already passed.
const CollisionMaskTable kBoxOnly{BoxPoint, BoxRect, BoxRect, BoxRect, BoxPair};

const CollisionMaskTable& Masks() { return Graphics().world.masks ? *Graphics().world.masks : kBoxOnly; }
// Dereferences the table without a check, so HasSkeleton must have returned true first.
const SkeletonCollisionTable& Skeletons() { return *Graphics().world.skeletons; }

bool HasSkeleton(const CInstance* i) { return i->skeleton && Graphics().world.skeletons; }

// A mask sprite takes the place of the drawn one for collisions. Index 0 is a valid mask; a
// negative one means none is set.
int32_t ShapeSpriteIndex(const CInstance* i) { return i->mask_index >= 0 ? i->mask_index : i->sprite_index; }

// The shape sprite when it exists and has frames.
const SpriteFacts* ShapeWithFrames(const CInstance* i) {
  const SpriteFacts* s = Sprite_Facts(ShapeSpriteIndex(i));
  return s && s->frameCount != 0 ? s : nullptr;
}

int32_t Round(float v) { return Num_RoundToInt32(v); }

// Copies the box as it is stored, so RefreshBox or UpdateBoundingBox has to run before this.
MaskPlacement PlacementOf(const CInstance* i) {
  MaskPlacement m;
  m.sprite = ShapeSpriteIndex(i);
  m.frame = Num_TruncToInt32(i->image_index);
  m.left = i->bbox_left;
  m.top = i->bbox_top;
  m.right = i->bbox_right;
  m.bottom = i->bbox_bottom;
  m.x = Round(i->x);
  m.y = Round(i->y);
  m.xscale = i->image_xscale;
  m.yscale = i->image_yscale;
  m.angle = i->image_angle;
  return m;
}

// Rejection of an axis-aligned extent by the box (R and B inclusive).
bool OutsideBox(const CInstance* i, float minX, float minY, float maxX, float maxY) {
  // The + 1 covers the whole last pixel: with bbox_right 9, an extent starting at 9.5 still
  // touches the box and one starting at 10 does not.
  return minX >= i->bbox_right + 1 || maxX < i->bbox_left || minY >= i->bbox_bottom + 1 || maxY < i->bbox_top;
}

// The common first step: an instance with a skeleton takes its box from the
// pose; any other box is recomputed when flagged.
void RefreshBox(CInstance* i) {
  int32_t l, t, r, b;
  if (HasSkeleton(i) && Skeletons().box(i, Num_TruncToInt32(i->image_index), i->x, i->y, i->image_xscale,
                                        i->image_yscale, i->image_angle, &l, &t, &r, &b)) {
    i->bbox_left = l, i->bbox_top = t, i->bbox_right = r, i->bbox_bottom = b;
    // Clearing the flag keeps the UpdateBoundingBox call below from replacing the pose's box with
    // one computed from the sprite.
    i->bboxDirty = 0;
    // Lets the rectangle, ellipse and line queries go on to the skeleton test instead of stopping
    // at the box.
    i->preciseCollision = 1;
  }
  i->UpdateBoundingBox();
}

bool BoxesOverlap(const CInstance* self, const CInstance* other) {
  // Both boxes include their last pixel: a box ending at 9 and one starting at 10 are neighbours
  // and do not overlap, while one starting at 9 does.
  return other->bbox_left < self->bbox_right + 1 && other->bbox_right + 1 > self->bbox_left &&
         other->bbox_top < self->bbox_bottom + 1 && other->bbox_bottom + 1 > self->bbox_top;
}

// Two instances, the first with a skeleton.
bool CollisionSkeleton(CInstance* a, CInstance* b, bool precise) {
  RefreshBox(a);
  RefreshBox(b);
  if (!BoxesOverlap(a, b)) return false;
  const SpriteFacts* shapeB = ShapeWithFrames(b);
  // The frame check applies to b alone; a takes its shape from the skeleton.
  if (!shapeB) return false;
  const SpriteFacts* spriteA = Sprite_Facts(a->sprite_index);
  // One precise sprite of the two is enough to go past the boxes. For a it is the drawn sprite
  // that counts, not its mask sprite.
  if (!precise || (!(spriteA && spriteA->precise) && !shapeB->precise)) return true;
  if (!HasSkeleton(b)) return Skeletons().sprite(a, PlacementOf(a), PlacementOf(b));
  return Skeletons().skeleton(a, PlacementOf(a), b, PlacementOf(b));
}

}  // namespace

bool PointInEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom, float px, float py) {
  // Integer division drops halves: left 0 and right 5 give centre 2 and half width 2, so the
  // ellipse reaches from 0 to 4.
  const int32_t cx = (left + right) / 2, cy = (top + bottom) / 2;
  const int32_t hw = (right - left) / 2, hh = (bottom - top) / 2;
  // A half size of 0 gives an infinite or undefined quotient: no point is inside.
  const float dx = (px - static_cast<float>(cx)) / static_cast<float>(hw);
  const float dy = (py - static_cast<float>(cy)) / static_cast<float>(hh);
  return dx * dx + dy * dy <= 1;
}

bool Instance_CollisionPoint(CInstance* i, float px, float py, bool precise) {
  RefreshBox(i);
  // A point is passed as an extent of zero size.
  if (OutsideBox(i, px, py, px, py) || i->pendingRemoval) return false;
  const SpriteFacts* shape = ShapeWithFrames(i);
  // Comes before the precision check, so an instance without a usable shape contains no point even
  // when the box would do. The rectangle and line queries check the shape later and can succeed on
  // the box alone.
  if (!shape) return false;
  if (!precise || !shape->precise) return true;
  if (HasSkeleton(i)) return Skeletons().point(i, PlacementOf(i), px, py);
  return Masks().point(PlacementOf(i), Round(px), Round(py));
}

bool Instance_CollisionRectangle(CInstance* i, float x1, float y1, float x2, float y2, bool precise) {
  RefreshBox(i);
  // The corners may come in any order; the box and mask tests need them sorted.
  const float minX = std::min(x1, x2), maxX = std::max(x1, x2);
  const float minY = std::min(y1, y2), maxY = std::max(y1, y2);
  if (OutsideBox(i, minX, minY, maxX, maxY) || i->pendingRemoval) return false;
  if (!precise || !i->preciseCollision) return true;
  if (!ShapeWithFrames(i)) return false;
  if (HasSkeleton(i))
    return Skeletons().rectangle(i, PlacementOf(i), Round(minX), Round(minY), Round(maxX), Round(maxY));
  return Masks().rectangle(PlacementOf(i), Round(minX), Round(minY), Round(maxX), Round(maxY));
}

bool Instance_CollisionEllipse(CInstance* i, float x1, float y1, float x2, float y2, bool precise) {
  RefreshBox(i);
  const float minX = std::min(x1, x2), maxX = std::max(x1, x2);
  const float minY = std::min(y1, y2), maxY = std::max(y1, y2);
  if (OutsideBox(i, minX, minY, maxX, maxY) || i->pendingRemoval) return false;
  const int32_t rx1 = Round(x1), rx2 = Round(x2), ry1 = Round(y1), ry2 = Round(y2);
  // An ellipse that rounds to zero width or height would contain no point, so it is tested as a
  // thin rectangle instead.
  if (rx1 == rx2 || ry1 == ry2) return Instance_CollisionRectangle(i, x1, y1, x2, y2, precise);

  const int32_t el = std::min(rx1, rx2), er = std::max(rx1, rx2);
  const int32_t et = std::min(ry1, ry2), eb = std::max(ry1, ry2);
  const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  const float L = static_cast<float>(i->bbox_left), R = static_cast<float>(i->bbox_right);
  const float T = static_cast<float>(i->bbox_top), B = static_cast<float>(i->bbox_bottom);
  // Overlapping extents can still miss at the ellipse's corners. The box counts if it spans the
  // centre's column or row, or if one of its corners lies inside. For the ellipse 0..10 by 0..10
  // and a box from (9, 9) to (20, 20), the corner (9, 9) gives 0.64 + 0.64 = 1.28, so there is no
  // hit.
  const bool candidate = (cx >= L && cx <= R) || (cy >= T && cy <= B) || PointInEllipse(el, et, er, eb, L, T) ||
                         PointInEllipse(el, et, er, eb, L, B) || PointInEllipse(el, et, er, eb, R, T) ||
                         PointInEllipse(el, et, er, eb, R, B);
  if (!candidate) return false;
  if (!precise || !i->preciseCollision) return true;
  // Asked before the frame check, so an instance with a skeleton needs no sprite frames here.
  if (HasSkeleton(i)) return Skeletons().ellipse(i, PlacementOf(i), el, et, er, eb);
  if (!ShapeWithFrames(i)) return false;
  return Masks().ellipse(PlacementOf(i), el, et, er, eb);
}

bool Instance_CollisionLine(CInstance* i, float x1, float y1, float x2, float y2, bool precise) {
  RefreshBox(i);
  if (OutsideBox(i, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)) || i->pendingRemoval) {
    return false;
  }
  // Puts the left end first, so that each end has one side to be clipped against.
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const float L = static_cast<float>(i->bbox_left), R1 = static_cast<float>(i->bbox_right + 1);
  // Cuts the line to the box's columns. The line (0, 0)-(20, 20) against columns 10..14 becomes
  // (10, 10)-(15, 15). x2 - x1 is not 0 here: the box rejection has let through only lines that
  // reach L, so x1 < L means x2 > x1.
  if (x1 < L) {
    y1 += (L - x1) * (y2 - y1) / (x2 - x1);
    x1 = L;
  }
  if (x2 > R1) {
    y2 += (R1 - x2) * (y2 - y1) / (x2 - x1);
    x2 = R1;
  }
  const float T = static_cast<float>(i->bbox_top), B1 = static_cast<float>(i->bbox_bottom + 1);
  // With the ends clipped, a line passing above or below the box is found out. In the example
  // above, rows 0..5 give B1 = 6, and both 10 and 15 are beyond it although the full extents
  // overlapped.
  if ((y1 < T && y2 < T) || (y1 >= B1 && y2 >= B1)) return false;
  if (!precise || !i->preciseCollision) return true;
  if (!ShapeWithFrames(i)) return false;
  if (HasSkeleton(i)) return Skeletons().line(i, PlacementOf(i), Round(x1), Round(y1), Round(x2), Round(y2));
  return Masks().line(PlacementOf(i), Round(x1), Round(y1), Round(x2), Round(y2));
}

bool Collision_Instance(CInstance* self, CInstance* other, bool precise) {
  ProfileSection section(kProfileRunner, kSectionCollisionInstance);
  if (self == other || self->pendingRemoval || other->pendingRemoval) return false;
  if (HasSkeleton(self)) return CollisionSkeleton(self, other, precise);
  // Swapped because CollisionSkeleton wants the instance with the skeleton first; the question is
  // the same either way round.
  if (HasSkeleton(other)) return CollisionSkeleton(other, self, precise);
  self->UpdateBoundingBox();
  other->UpdateBoundingBox();
  if (!BoxesOverlap(self, other)) return false;
  const SpriteFacts* a = ShapeWithFrames(self);
  const SpriteFacts* b = ShapeWithFrames(other);
  if (!a || !b) return false;
  if (!precise || (!a->precise && !b->precise)) return true;
  return Masks().pair(PlacementOf(self), PlacementOf(other));
}
