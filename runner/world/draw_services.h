// What the world needs from drawing: sprite and background facts for
// bounding boxes and image counts, the room drawing of each frame, the
// per-pixel collision tests of sprite masks and skeletons, and the drawing of
// path-finding grids.
//
// Drawing sits above the world; the program installs its table once at
// start-up. Without it (the world on its own, as its tests run it) sprites
// and backgrounds are described by the game package's records, the room
// "drawing" runs the draw events in their order without putting anything on
// screen, collisions stop at the bounding box and grids draw nothing.
#pragma once

#include <cstdint>

struct CollisionMaskTable;
struct SkeletonCollisionTable;

struct SpriteFacts {
  int32_t frameCount = 0;
  int32_t width = 0, height = 0;
  int32_t xOrigin = 0, yOrigin = 0;
  int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;  // inclusive
  bool precise = false;
  int32_t kind = 0;  // 0 bitmap, 1 vector, 2 skeleton
};

struct DrawServiceTable {
  // Null when the index names no sprite.
  const SpriteFacts* (*sprite)(int32_t index);
  // False when the index names no background.
  bool (*backgroundSize)(int32_t index, int32_t* width, int32_t* height);
  void (*drawRoom)();
  void (*resizeWindowForViews)();
  void (*clearEffects)();         // empties the two effect particle systems
  void (*updateParticles)();      // ParticleSystem_UpdateAll
  void (*resetDrawState)();       // at game end
  // The per-pixel tests of sprite masks (runner/world/collision.h); null:
  // the bounding-box result stands.
  const CollisionMaskTable* masks = nullptr;
  // The tests of instances with skeleton-animation state; null: such
  // instances use their sprite's tests.
  const SkeletonCollisionTable* skeletons = nullptr;
  // mp_grid_draw: a filled rectangle of one colour; null: grids draw nothing.
  void (*gridRectangle)(float x1, float y1, float x2, float y2, uint32_t colour) = nullptr;
  // Drawn over each finished frame before it ends (the virtual buttons).
  void (*afterDraw)() = nullptr;
};

// The installed table (the package-backed default without drawing).
const DrawServiceTable& DrawServices();
// Null puts the default back. The table must outlive its use.
void Draw_InstallServices(const DrawServiceTable* table);
// The package-backed table used when nothing is installed.
const DrawServiceTable& Draw_PackageServices();
// The default's room drawing: Pre-Draw, Draw Begin, Draw (deepest
// instance first), Draw End, Post-Draw, Draw GUI Begin, Draw GUI, Draw GUI End,
// each for the visible, live instances whose object has a handler.
void DrawRoom_EventsOnly();

// Sprite facts the default serves (filled from the package at game load).
void Draw_SetSpriteFacts(int32_t index, const SpriteFacts& facts);
void Draw_SetBackgroundSize(int32_t index, int32_t width, int32_t height);
void Draw_ClearResourceFacts();

// Convenience over the installed table.
inline const SpriteFacts* Sprite_Facts(int32_t index) { return DrawServices().sprite(index); }
