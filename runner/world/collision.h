// Collision questions about one instance: is a point, rectangle, ellipse or
// line inside it, and do two instances touch. Each first rejects by the
// integer bounding box and only asks the sprite's masks when the caller wants
// precision and the shape allows it.
#pragma once

#include <cstdint>

class CInstance;

// `precise` holds only when the caller's switch is exactly 1; callers convert.
bool Instance_CollisionPoint(CInstance* instance, float px, float py, bool precise);
bool Instance_CollisionRectangle(CInstance* instance, float x1, float y1, float x2, float y2, bool precise);
// The ellipse inscribed in the rectangle (x1, y1)-(x2, y2).
bool Instance_CollisionEllipse(CInstance* instance, float x1, float y1, float x2, float y2, bool precise);
bool Instance_CollisionLine(CInstance* instance, float x1, float y1, float x2, float y2, bool precise);
// Never true for an instance with itself or with one pending removal.
bool Collision_Instance(CInstance* self, CInstance* other, bool precise);

// Whether (px, py) lies in the ellipse inscribed in the integer rectangle.
bool PointInEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom, float px, float py);

// One sprite frame placed in the room, as the mask tests take it.
struct MaskPlacement {
  int32_t sprite = -1;
  int32_t frame = 0;                                 // image_index truncated
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // the instance's box
  int32_t x = 0, y = 0;                              // rounded position
  float xscale = 1, yscale = 1, angle = 0;
};

// The per-pixel tests of sprite masks, owned by drawing (above the world) and
// installed with its table (GraphicsWorld::masks). Without them there are
// no masks to consult and the answer is the bounding-box result the caller
// established.
struct CollisionMaskTable {
  bool (*point)(const MaskPlacement& shape, int32_t px, int32_t py);
  bool (*rectangle)(const MaskPlacement& shape, int32_t left, int32_t top, int32_t right, int32_t bottom);
  bool (*ellipse)(const MaskPlacement& shape, int32_t left, int32_t top, int32_t right, int32_t bottom);
  bool (*line)(const MaskPlacement& shape, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  bool (*pair)(const MaskPlacement& a, const MaskPlacement& b);
};

// The tests of instances that hold skeleton-animation state (their
// `skeleton`), owned by the skeleton sprites; each poses the skeleton at the
// placement first (GraphicsWorld::skeletons). Without them such instances
// fall back to the sprite tests.
struct SkeletonCollisionTable {
  // The pose's bounding box at the instance's own (unrounded) position;
  // false when the skeleton has no bounds.
  bool (*box)(CInstance* i, int32_t frame, float x, float y, float xscale, float yscale, float angle, int32_t* left,
              int32_t* top, int32_t* right, int32_t* bottom);
  bool (*point)(CInstance* i, const MaskPlacement& at, float px, float py);
  bool (*rectangle)(CInstance* i, const MaskPlacement& at, int32_t left, int32_t top, int32_t right, int32_t bottom);
  bool (*ellipse)(CInstance* i, const MaskPlacement& at, int32_t left, int32_t top, int32_t right, int32_t bottom);
  bool (*line)(CInstance* i, const MaskPlacement& at, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // Against another instance's sprite frame, or against its skeleton.
  bool (*sprite)(CInstance* i, const MaskPlacement& at, const MaskPlacement& other);
  bool (*skeleton)(CInstance* i, const MaskPlacement& at, CInstance* other, const MaskPlacement& otherAt);
};
