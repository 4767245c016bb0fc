// Collision masks: building from bitmaps and shapes, run-length data, and
// the pixel rules of the precise tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "bitmap_util.h"
#include "runner/draw/sprite.h"
#include "runner/shell/profiler.h"

namespace {

// A sprite of w x h with one mask from a picture: '#' solid, '.' empty.
void Shape(CSprite& s, int32_t w, int32_t h, const char* rows, int32_t frames = 1) {
  s.width = w, s.height = h;
  s.frameCount = frames;
  s.bbox = IntRect{0, 0, w - 1, h - 1};
  std::vector<uint8_t> m(static_cast<size_t>(w * h));
  for (int i = 0; i < w * h; ++i) m[i] = rows[i] == '#';
  s.masks = {m};
}

std::string Picture(const CSprite& s, size_t mask) {
  std::string out;
  for (uint8_t b : s.masks[mask]) out += b ? '#' : '.';
  return out;
}

TEST(DrawMasks, BuiltFromAlphaWithTolerance) {
  CSprite s;
  s.width = 4, s.height = 1, s.frameCount = 1;
  s.bitmaps = drawtest::Frames(drawtest::MakeBitmap(4, 1, {0x00000000u, 0x01000000u, 0xFE000000u, 0xFF000000u}));
  s.CreateMasks();  // any alpha from 1 up is solid
  ASSERT_EQ(s.masks.size(), 1u);
  EXPECT_EQ(Picture(s, 0), ".###");
  s.CreateCustomMasks(true, 0, 0, 0, 0, 0, kMaskPrecise, 254);  // only fully opaque pixels
  EXPECT_EQ(Picture(s, 0), "...#");
  // Turning precise off removes the masks, turning it on rebuilds them from alpha.
  s.SetPrecise(false);
  EXPECT_FALSE(s.MasksPresent());
  s.SetPrecise(true);
  EXPECT_EQ(Picture(s, 0), ".###");
  s.transparent = false;  // only transparent sprites get masks
  s.CreateMasks();
  EXPECT_FALSE(s.MasksPresent());
  // Package sprites with frames only on texture pages lose their masks and build none.
  CSprite p;
  p.width = 2, p.height = 1, p.frameCount = 1;
  std::vector<TPageEntry> pages(1);
  p.entries = {pages.data()};
  p.masks = {{1, 1}};
  p.CreateCustomMasks(true, 0, 0, 0, 0, 0, kMaskRectangle, 0);
  EXPECT_FALSE(p.MasksPresent());
}

TEST(DrawMasks, ShapesInTheBoundingBox) {
  CSprite s;
  s.width = 5, s.height = 5, s.frameCount = 1;
  s.bitmaps = drawtest::Frames(drawtest::MakeBitmap(5, 5, std::vector<uint32_t>(25, 0)));
  s.CreateCustomMasks(true, 0, 0, 0, 0, 0, kMaskEllipse, 0);  // centre (2, 2), radii 2.5
  EXPECT_EQ(Picture(s, 0),
            ".###."
            "#####"
            "#####"
            "#####"
            ".###.");
  s.CreateCustomMasks(true, 0, 0, 0, 0, 0, kMaskDiamond, 0);
  EXPECT_EQ(Picture(s, 0),
            "..#.."
            ".###."
            "#####"
            ".###."
            "..#..");
  // Manual boxes are clamped to the frame; the sprite's own mode stays.
  s.CreateCustomMasks(true, 2, 3, -4, 9, 1, kMaskRectangle, 0);
  EXPECT_EQ(s.bbox.left, 3);
  EXPECT_EQ(s.bbox.top, 0);
  EXPECT_EQ(s.bbox.right, 4);
  EXPECT_EQ(s.bbox.bottom, 1);
  EXPECT_EQ(s.bboxMode, 0);
  EXPECT_EQ(Picture(s, 0), "...##...##...............");
  // An empty box gives shape masks with no solid pixel.
  s.CreateCustomMasks(true, 2, 4, 0, 1, 4, kMaskRectangle, 0);
  EXPECT_EQ(Picture(s, 0), std::string(25, '.'));
}

TEST(DrawMasks, SharedMasksUniteWithTheFirstFrame) {
  CSprite s;
  s.width = 3, s.height = 1, s.frameCount = 2;
  s.bitmaps = drawtest::Frames(drawtest::MakeBitmap(3, 1, {0xFF000000u, 0, 0}),
                               drawtest::MakeBitmap(3, 1, {0, 0, 0xFF000000u}));
  s.CreateCustomMasks(false, 0, 0, 0, 0, 0, kMaskPrecise, 0);
  EXPECT_EQ(Picture(s, 0), "#..");
  EXPECT_EQ(Picture(s, 1), "#.#");
  s.CreateCustomMasks(true, 0, 0, 0, 0, 0, kMaskPrecise, 0);
  EXPECT_EQ(Picture(s, 1), "..#");
}

TEST(DrawMasks, RunLengthData) {
  CSprite s;
  s.width = 4, s.height = 2, s.frameCount = 1;
  s.LoadRLEMasks({{0x83, 0x02}});  // four solid, then three empty
  ASSERT_EQ(s.masks.size(), 1u);
  EXPECT_EQ(Picture(s, 0), "####....");
  s.LoadRLEMasks({{0xFF}});  // a run of 128 is cut at the end of the mask
  EXPECT_EQ(Picture(s, 0), "########");
  s.precise = false;
  s.LoadRLEMasks({{0xFF}});
  EXPECT_FALSE(s.MasksPresent());
}

// While the profiler runs, every precise test is timed as its section, also
// one that ends at once for a sprite without frames.
TEST(DrawMasks, PreciseCollisionIsTimedByTheProfiler) {
  const std::string file = ::testing::TempDir() + "/masks_profile.txt";
  g_Profiler.Start(file.c_str(), 0, [] { return int64_t{0}; });
  g_Profiler.FrameBegin();
  CSprite dot, empty;
  Shape(dot, 1, 1, "#");
  EXPECT_TRUE(dot.PreciseCollision(0, {0, 0, 0, 0}, 0, 0, 1, 1, 0, &dot, 0, {0, 0, 0, 0}, 0, 0, 1, 1, 0));
  EXPECT_FALSE(empty.PreciseCollision(0, {0, 0, 0, 0}, 0, 0, 1, 1, 0, &dot, 0, {0, 0, 0, 0}, 0, 0, 1, 1, 0));
  uint64_t calls = 0;
  for (const Profiler::Node& n : g_Profiler.nodes())
    if (n.key == (kProfileRunner << 28 | kSectionPreciseCollision)) calls += n.calls;
  g_Profiler.FrameEnd();
  g_Profiler.Stop();
  g_Profiler.Free();
  std::remove(file.c_str());
  EXPECT_EQ(calls, 2u);
}

TEST(DrawMasks, PreciseCollisionMapping) {
  CSprite a, b;
  Shape(a, 2, 1, "#.");
  Shape(b, 2, 1, ".#");
  // Boxes overlap by one column (x = 1): a is empty there, so no collision...
  EXPECT_FALSE(a.PreciseCollision(0, {0, 0, 1, 0}, 0, 0, 1, 1, 0, &b, 0, {1, 0, 2, 0}, 1, 0, 1, 1, 0));
  // ...but moved so a's solid pixel meets b's, they collide.
  EXPECT_TRUE(a.PreciseCollision(0, {0, 0, 1, 0}, 0, 0, 1, 1, 0, &b, 0, {-1, 0, 0, 0}, -1, 0, 1, 1, 0));
  // Disjoint boxes never collide.
  EXPECT_FALSE(a.PreciseCollision(0, {0, 0, 1, 0}, 0, 0, 1, 1, 0, &b, 0, {5, 0, 6, 0}, 5, 0, 1, 1, 0));

  // xscale 2: room offset 3 from the position is sprite pixel trunc(3 * 0.5 + ox) = ox + 1.
  CSprite wide, dot;
  Shape(wide, 4, 1, ".#..");
  wide.xOrigin = 0;
  Shape(dot, 1, 1, "#");
  EXPECT_TRUE(wide.PreciseCollision(0, {0, 0, 7, 0}, 0, 0, 2, 1, 0, &dot, 0, {3, 0, 3, 0}, 3, 0, 1, 1, 0));
  EXPECT_FALSE(wide.PreciseCollision(0, {0, 0, 7, 0}, 0, 0, 2, 1, 0, &dot, 0, {4, 0, 4, 0}, 4, 0, 1, 1, 0));
  // Any angle other than 0 takes the rotated mapping, even one the point test
  // ignores: at 0.00005 degrees the room pixel 5 below the position lands a
  // hair left of origin column 1 and truncates to column 0.
  CSprite post;
  Shape(post, 2, 10, "...........#........");
  post.xOrigin = 1;
  EXPECT_TRUE(post.PreciseCollision(0, {-1, 0, 0, 9}, 0, 0, 1, 1, 0, &dot, 0, {0, 5, 0, 5}, 0, 5, 1, 1, 0));
  EXPECT_FALSE(post.PreciseCollision(0, {-1, 0, 0, 9}, 0, 0, 1, 1, 0.00005f, &dot, 0, {0, 5, 0, 5}, 0, 5, 1, 1, 0));
  // Without masks the whole frame is solid; without frames nothing collides.
  CSprite plain;
  plain.width = 1, plain.height = 1, plain.frameCount = 1;
  EXPECT_TRUE(plain.PreciseCollision(0, {0, 0, 0, 0}, 0, 0, 1, 1, 0, &dot, 0, {0, 0, 0, 0}, 0, 0, 1, 1, 0));
  plain.frameCount = 0;
  EXPECT_FALSE(plain.PreciseCollision(0, {0, 0, 0, 0}, 0, 0, 1, 1, 0, &dot, 0, {0, 0, 0, 0}, 0, 0, 1, 1, 0));
}

TEST(DrawMasks, PointTestsUnderRotation) {
  // 16 x 16 with only pixel (8, 9) solid, origin (8, 8).
  CSprite s;
  std::string rows(256, '.');
  rows[9 * 16 + 8] = '#';
  Shape(s, 16, 16, rows.c_str());
  s.xOrigin = s.yOrigin = 8;
  const IntRect box{0, 0, 100, 100};
  // Angle 90: one pixel right of the position maps to sprite pixel (8, 9).
  EXPECT_TRUE(s.CollisionPoint(0, box, 50, 50, 1, 1, 90, 51, 50));
  EXPECT_FALSE(s.CollisionPoint(0, box, 50, 50, 1, 1, 0, 51, 50));
  EXPECT_TRUE(s.CollisionPoint(0, box, 50, 50, 1, 1, 0, 50, 51));
  // A tiny angle takes the unrotated path in point tests.
  EXPECT_TRUE(s.CollisionPoint(0, box, 50, 50, 1, 1, 0.00005f, 50, 51));
  // Outside the frame is never solid.
  EXPECT_FALSE(s.CollisionPoint(0, box, 50, 50, 1, 1, 0, 70, 51));
  // A line walk floors its positions unrounded: at 90 degrees the tiny
  // cosine puts the pixel one right of the position at column 7, not 8, so
  // lines that start there miss the solid pixel; a line crossing the column
  // half a pixel up still meets it. Walked by columns and by rows.
  const struct {
    int32_t x1, y1, x2, y2;
    bool hit;
  } lines[] = {{51, 50, 53, 51, false}, {51, 50, 52, 52, false}, {49, 48, 53, 51, true}};
  for (const auto& l : lines)
    EXPECT_EQ(s.CollisionLine(0, box, 50, 50, 1, 1, 90, l.x1, l.y1, l.x2, l.y2), l.hit) << l.x1 << "," << l.y1;

  // The float nearest 0.0001 lies below 0.0001, so it too takes the unrotated
  // path: a 4 x 20 sprite solid only at (1, 10), origin (1, 0). Rotated by it,
  // the point 1000 pixels below (y scale 100) and the pixel 10 below (scale 1)
  // would fall one column to the left, off the solid one.
  CSprite tall;
  std::string column(80, '.');
  column[10 * 4 + 1] = '#';
  Shape(tall, 4, 20, column.c_str());
  tall.xOrigin = 1;
  const float kTiny = 0.0001f;
  EXPECT_TRUE(tall.CollisionPoint(0, box, 50, 50, 1, 100, kTiny, 50, 1050));
  EXPECT_TRUE(tall.CollisionRectangle(0, box, 50, 50, 1, 1, kTiny, {50, 60, 50, 60}));
  EXPECT_FALSE(tall.CollisionRectangle(0, box, 50, 50, 1, 1, 0.001f, {50, 60, 50, 60}));
}

TEST(DrawMasks, RectangleEllipseAndLine) {
  // A 10 x 10 sprite at (0, 0) solid only at (5, 5) and frame 3 of 5 with one mask.
  CSprite s;
  std::string rows(100, '.');
  rows[55] = '#';
  Shape(s, 10, 10, rows.c_str(), 5);
  const IntRect box{0, 0, 9, 9};
  EXPECT_TRUE(s.CollisionRectangle(3, box, 0, 0, 1, 1, 0, {5, 5, 5, 5}));
  EXPECT_FALSE(s.CollisionRectangle(3, box, 0, 0, 1, 1, 0, {6, 0, 9, 9}));
  // The ellipse inscribed in (3, 3)-(7, 7) holds its centre (5, 5); one in (5, 0)-(9, 4) misses.
  EXPECT_TRUE(s.CollisionEllipse(0, box, 0, 0, 1, 1, 0, {3, 3, 7, 7}));
  EXPECT_FALSE(s.CollisionEllipse(0, box, 0, 0, 1, 1, 0, {5, 1, 9, 5}));
  // Corner of the box (0, 0)-(10, 10) is outside its ellipse even though the rectangle holds it.
  std::string corner(100, '.');
  corner[11] = '#';
  CSprite c;
  Shape(c, 10, 10, corner.c_str());
  EXPECT_TRUE(c.CollisionRectangle(0, box, 0, 0, 1, 1, 0, {0, 0, 9, 9}));
  EXPECT_FALSE(c.CollisionEllipse(0, box, 0, 0, 1, 1, 0, {0, 0, 9, 9}));
  // A vertical line through x = 5 is a rectangle test; diagonals walk the segment.
  EXPECT_TRUE(s.CollisionLine(0, box, 0, 0, 1, 1, 0, 5, 0, 5, 9));
  EXPECT_FALSE(s.CollisionLine(0, box, 0, 0, 1, 1, 0, 4, 0, 4, 9));
  EXPECT_TRUE(s.CollisionLine(0, box, 0, 0, 1, 1, 0, 0, 0, 9, 9));
  EXPECT_TRUE(s.CollisionLine(0, box, 0, 0, 1, 1, 0, 9, 9, 0, 0));
  EXPECT_FALSE(s.CollisionLine(0, box, 0, 0, 1, 1, 0, 0, 1, 8, 9));
  EXPECT_TRUE(s.CollisionLine(0, box, 0, 0, 1, 1, 0, 3, 1, 7, 9));  // steep: walked by rows, (5, 5) on it
}

// An instance scaled to nothing, or turned by an angle that is not a number,
// maps every room pixel to no sprite pixel (the quotient is infinite or NaN,
// which converts to the integer indefinite value), so no test finds a solid
// pixel, whichever mapping it takes.
TEST(DrawMasks, DegenerateScalesAndAnglesHitNothing) {
  CSprite s, dot;
  Shape(s, 4, 4, "################");
  s.xOrigin = s.yOrigin = 2;
  Shape(dot, 1, 1, "#");
  const IntRect box{8, 8, 12, 12};
  const float nan = std::nanf("");
  const struct {
    float xscale, yscale, angle;
  } cases[] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 30}, {1, 1, nan}, {2, 2, nan}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.xscale << " " << c.yscale << " " << c.angle);
    for (int32_t p = 8; p <= 12; ++p) {
      EXPECT_FALSE(s.CollisionPoint(0, box, 10, 10, c.xscale, c.yscale, c.angle, p, p)) << p;
      EXPECT_FALSE(
          s.PreciseCollision(0, box, 10, 10, c.xscale, c.yscale, c.angle, &dot, 0, {p, p, p, p}, p, p, 1, 1, 0))
          << p;
    }
    EXPECT_FALSE(s.CollisionRectangle(0, box, 10, 10, c.xscale, c.yscale, c.angle, box));
    EXPECT_FALSE(s.CollisionEllipse(0, box, 10, 10, c.xscale, c.yscale, c.angle, box));
    EXPECT_FALSE(s.CollisionLine(0, box, 10, 10, c.xscale, c.yscale, c.angle, 8, 8, 12, 11));
  }
}

}  // namespace
