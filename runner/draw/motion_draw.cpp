/*
 * Answers precise collision queries from sprite masks, draws paths and grid cells, and saves the
 * screen as a PNG. The mask functions look up the placement's sprite by id on each call and hand
 * its frame, box, position, scale and angle to that sprite's own test; the world reaches them
 * through one constant table. Drawing goes through the shared primitive calls, so a begun strip
 * must be ended before the next begins.
 */
#include "runner/draw/motion_draw.h"

#include <algorithm>
#include <utility>

#include "runner/core/console.h"
#include "runner/core/memory.h"
#include "runner/core/numeric.h"
#include "runner/gfx/device.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/readback.h"
#include "runner/shell/error_report.h"
#include "runner/draw/draw_lifetime.h"
#include "runner/draw/primitives.h"
#include "runner/draw/sprite.h"
#include "runner/world/collision.h"
#include "runner/world/mp_grid.h"
#include "runner/world/path.h"

namespace {

constexpr int32_t kPrimitiveLineStrip = 3;

IntRect BoxOf(const MaskPlacement& m) { return IntRect{m.left, m.top, m.right, m.bottom}; }

bool MaskPoint(const MaskPlacement& m, int32_t px, int32_t py) {
  // The lookup can yield null, and a placement without sprite data then counts as no hit.
  const CSprite* s = Sprite_Data(m.sprite);
  return s && s->CollisionPoint(m.frame, BoxOf(m), m.x, m.y, m.xscale, m.yscale, m.angle, px, py);
}

bool MaskRectangle(const MaskPlacement& m, int32_t l, int32_t t, int32_t r, int32_t b) {
  const CSprite* s = Sprite_Data(m.sprite);
  return s && s->CollisionRectangle(m.frame, BoxOf(m), m.x, m.y, m.xscale, m.yscale, m.angle, IntRect{l, t, r, b});
}

bool MaskEllipse(const MaskPlacement& m, int32_t l, int32_t t, int32_t r, int32_t b) {
  const CSprite* s = Sprite_Data(m.sprite);
  return s && s->CollisionEllipse(m.frame, BoxOf(m), m.x, m.y, m.xscale, m.yscale, m.angle, IntRect{l, t, r, b});
}

bool MaskLine(const MaskPlacement& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const CSprite* s = Sprite_Data(m.sprite);
  return s && s->CollisionLine(m.frame, BoxOf(m), m.x, m.y, m.xscale, m.yscale, m.angle, x1, y1, x2, y2);
}

bool MaskPair(const MaskPlacement& a, const MaskPlacement& b) {
  const CSprite* sa = Sprite_Data(a.sprite);
  const CSprite* sb = Sprite_Data(b.sprite);
  // Both sprites must resolve before either is used; the first runs the test and receives the
  // second with its own placement.
  return sa && sb &&
         sa->PreciseCollision(a.frame, BoxOf(a), a.x, a.y, a.xscale, a.yscale, a.angle, sb, b.frame, BoxOf(b), b.x, b.y,
                              b.xscale, b.yscale, b.angle);
}

// Entries are matched by position. The rectangle, ellipse and line functions share one signature,
// so the compiler would accept them in the wrong order.
const CollisionMaskTable kSpriteMasks{MaskPoint, MaskRectangle, MaskEllipse, MaskLine, MaskPair};

}  // namespace

const CollisionMaskTable* Draw_SpriteMasks() { return &kSpriteMasks; }

void Draw_GridCell(float x1, float y1, float x2, float y2, uint32_t colour) {
  Draw_RectangleColour(x1, y1, x2, y2, colour, colour, colour, colour, false);
}

void Path_Draw(const CPath& path, float x, float y, bool absolute) {
  // The offset is added to every point in both modes. Relative example: a path starting at (100,
  // 50) drawn at (10, 20) gets the offset (-90, -30), which puts its first point on (10, 20).
  float dx = x, dy = y;
  if (!absolute) {
    const PathComputedPoint start = path.GetPosition(0);
    dx = x - start.x;
    dy = y - start.y;
  }
  const int32_t n = Num_RoundToInt32(path.GetLength() / 4.0);
  // A length that rounds to zero steps, such as 1 pixel (0.25), draws nothing; this also keeps n
  // from being a zero divisor below.
  if (n <= 0) return;
  // The primitive holds kUserVertexMax vertices: a longer course goes out as
  // several strips, each starting at the point where the last one ended, so
  // that a long path is drawn whole instead of cut after 1000 segments.
  for (int32_t first = 0; first < n;) {
    const int32_t last = std::min(n, first + kUserVertexMax - 1);
    if (!Draw_PrimitiveBegin(kPrimitiveLineStrip, -1)) return;
    for (int32_t i = first; i <= last; ++i) {
      // Position runs from 0 to 1 inclusive: a 400-pixel path has n = 100, and i = 25 asks for
      // 0.25. Without the cast, integer division would give 0 for every i below n.
      const PathComputedPoint p = path.GetPosition(static_cast<double>(i) / n);
      Draw_Vertex(p.x + dx, p.y + dy);
    }
    Draw_PrimitiveEnd();
    first = last;
  }
}

bool Command_Snapshot(const char* fileName) {
  if (!fileName || !*fileName) {
    Error_Show_Action("Trying to save screen to empty image file name.", false);
    return false;
  }
  int32_t width = static_cast<int32_t>(g_GfxProcess.present.backBufferWidth);
  int32_t height = static_cast<int32_t>(g_GfxProcess.present.backBufferHeight);
  // The read writes the size back into width and height, so the swap and the PNG writer must use
  // these values and not the requested ones.
  uint8_t* block = GR_Surface_ReadRegion(width, height, 0, 0, &width, &height);
  if (!block) {
    g_Console.debug->Output("Unable to read the screen for %s\n", fileName);
    return false;
  }
  // The device gives blue, green, red, alpha; the PNG writer takes red first.
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t k = 0; k < count; ++k) std::swap(block[k * 4], block[k * 4 + 2]);
  const bool written = write_png_file(fileName, block, width, height);
  // The block belongs to this function once read, and is released whether or not the write
  // succeeded.
  KW_FREE(block);
  return written;
}
