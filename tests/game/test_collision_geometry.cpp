// Line, circle, rectangle and hit-box geometry of the collision scripts.
#include <cmath>
#include <vector>

#include "game/collision/scripts.h"
#include "game_fixture.h"
#include "platform/gfx/recording.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "tests/gfx/gfx_fixture.h"

namespace gametest {
namespace {

using Geometry = GameTest;

// Serves both as an expected position in the case tables and as a computed corner in the hit-box
// tests. In the tables it can also hold what a script leaves behind on a miss, such as (-1, -1) or
// (-5000, -5000).
struct Point {
  double x, y;
};

TEST_F(Geometry, SegmentsMeetInsideOrAtTheirEnds) {
  struct Case {
    // Both segments as x1, y1, x2, y2, one after the other. In the last case (0, 0)-(4, 8) climbs
    // 2 in y per unit of x, so it reaches the second segment's y = 4 at x = 2.
    double s[8];
    double result;
    Point at;
  } cases[] = {
      {{0, 0, 10, 10, 0, 10, 10, 0}, 1, {5, 5}},   {{0, 0, 10, 0, 10, -5, 10, 5}, 1, {10, 0}},  // touching at an end
      {{0, 0, 10, 0, 0, 5, 10, 5}, 0, {-1, -1}},                                                // parallel
      {{0, 0, 10, 0, 20, 0, 30, 0}, 1, {0, 0}},     // collinear, apart: (x1, y1)
      {{0, 0, 10, 0, 11, -5, 11, 5}, 0, {-1, -1}},  // just past the end
      {{0, 0, 4, 8, 0, 4, 8, 4}, 1, {2, 4}},
  };
  for (const Case& c : cases) {
    const double* s = c.s;
    As(self, [&] {
      // Seeded with a value no case expects, so a script that left the old crossing in place would
      // fail, also in the parallel case, where (-1, -1) has to be written.
      Self(v::_int_x) = 99;
      EXPECT_EQ(Lines_Intersect_And_Where({s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]}), Value(c.result));
      EXPECT_EQ(Self(v::_int_x), Value(c.at.x)) << s[0] << "," << s[1] << "-" << s[2] << "," << s[3];
      EXPECT_EQ(Self(v::_int_y), Value(c.at.y)) << s[0] << "," << s[1] << "-" << s[2] << "," << s[3];
    });
  }
}

TEST_F(Geometry, LinesCrossOrLeaveTheOrigin) {
  As(self, [&] {
    Line_Collision_Point({0, 0, 10, 10, 0, 10, 10, 0});
    EXPECT_EQ(Self(v::_int_x), Value(5));
    EXPECT_EQ(Self(v::_int_y), Value(5));
    // Lines, not segments: the crossing may lie beyond both.
    Line_Collision_Point({0, 0, 1, 1, 10, 0, 10, 1});
    // The first line is y = x, given only up to (1, 1), and the second is x = 10, given only from
    // y = 0 to 1. Extended, they cross at (10, 10).
    EXPECT_EQ(Self(v::_int_x), Value(10));
    EXPECT_EQ(Self(v::_int_y), Value(10));
    // Parallel lines give (0, 0) here, where Lines_Intersect_And_Where gives (-1, -1). The call
    // before left (10, 10), so the zeros must come from this call.
    Line_Collision_Point({0, 0, 10, 0, 0, 5, 10, 5});
    EXPECT_EQ(Self(v::_int_x), Value(0));
    EXPECT_EQ(Self(v::_int_y), Value(0));
  });
}

TEST_F(Geometry, SegmentAgainstRectangle) {
  struct Case {
    // The segment's two ends, then the rectangle as left, top, right, bottom. The last case gains
    // 0.5 in y per unit of x, so it meets x = 5 at y = 3.5 and x = 10 at y = 6, both within 0 to
    // 10.
    double a[8];
    double result;
  } cases[] = {
      {{0, 5, 20, 5, 5, 0, 10, 10}, 1},   {{0, 0, 4, 4, 5, 5, 10, 10}, 0},  // rejected: left of and above the rectangle
      {{7, -5, 7, 20, 5, 0, 10, 10}, 1},                                    // vertical
      {{0, 12, 20, 12, 5, 0, 10, 10}, 0},                                   // below
      {{0, 0, 20, 20, 5, 5, 10, 10}, 0},                                    // through two corners only
      {{0, 1, 20, 11, 5, 0, 10, 10}, 1},                                    // diagonal through the left and right sides
  };
  for (const Case& c : cases) {
    const double* a = c.a;
    EXPECT_EQ(Run(Line_Collision_Within, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]}), Value(c.result))
        << a[0] << "," << a[1] << "-" << a[2] << "," << a[3];
  }
}

TEST_F(Geometry, FirstPlaceHitIsTheNearestSideCrossed) {
  struct Case {
    double a[8];
    // The hit is read from the instance, not from a return value, so a miss has to be recognised
    // by (-5000, -5000). The first two cases run along the same line in opposite directions: the
    // side met first changes from x = 5 to x = 10.
    Point hit;
  } cases[] = {
      {{0, 5, 20, 5, 5, 0, 10, 10}, {5, 5}},
      {{20, 5, 0, 5, 5, 0, 10, 10}, {10, 5}},         // from the right
      {{7.5, -10, 7.5, 30, 5, 0, 10, 10}, {7.5, 0}},  // from above
      {{0, 20, 20, 20, 5, 0, 10, 10}, {-5000, -5000}},
  };
  for (const Case& c : cases) {
    const double* a = c.a;
    As(self, [&] {
      First_Place_Hit({a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]});
      EXPECT_NEAR(Self(v::_hit_x).Real(), c.hit.x, 1e-9) << a[0] << "," << a[1] << "-" << a[2] << "," << a[3];
      EXPECT_NEAR(Self(v::_hit_y).Real(), c.hit.y, 1e-9) << a[0] << "," << a[1] << "-" << a[2] << "," << a[3];
    });
  }
}

TEST_F(Geometry, TriangleCrossingNearestTheStart) {
  As(self, [&] {
    // Through the sides b-c (x = 10) and c-a (x = 0, the nearer).
    EXPECT_EQ(Line_Intersects_Triangle_Return_Closest({-5, 2, 15, 2, 0, 0, 10, 0, 0, 10}), Value(1));
    EXPECT_EQ(Self(v::_tri_x), Value(0));
    EXPECT_EQ(Self(v::_tri_y), Value(2));
    // The same line walked backwards. The side b-c lies on x + y = 10, so at y = 2 it is met at x
    // = 8, which is nearer to the start at x = 15 than the side at x = 0.
    EXPECT_EQ(Line_Intersects_Triangle_Return_Closest({15, 2, -5, 2, 0, 0, 10, 0, 0, 10}), Value(1));
    EXPECT_EQ(Self(v::_tri_x), Value(8));
    EXPECT_EQ(Self(v::_tri_y), Value(2));
    // A miss overwrites the crossing with (-1, -1), so the (8, 2) of the call before does not
    // linger.
    EXPECT_EQ(Line_Intersects_Triangle_Return_Closest({20, 20, 30, 30, 0, 0, 10, 0, 0, 10}), Value(0));
    EXPECT_EQ(Self(v::_tri_x), Value(-1));
    EXPECT_EQ(Self(v::_tri_y), Value(-1));
  });
}

TEST_F(Geometry, SegmentAgainstCircle) {
  struct Case {
    double a[7];
    double result;
    // The crossings in order from the segment's start. (-7, -7) stands for an output the script
    // did not write, because the loop below fills all four variables with -7 first.
    Point first, second;
  } cases[] = {
      {{0, 0, 20, 0, 10, 0, 5}, 2, {5, 0}, {15, 0}},      {{0, 0, 8, 0, 10, 0, 5}, 1, {5, 0}, {-7, -7}},
      {{10, 0, 20, 0, 10, 0, 5}, 1, {15, 0}, {-7, -7}},   {{0, 5, 20, 5, 10, 0, 5}, 1, {10, 5}, {-7, -7}},  // tangent
      {{5, 0, 20, 0, 10, 0, 5}, 0, {-7, -7}, {-7, -7}},    // starts on the circle
      {{3, 3, 3, 3, 3, 3, 5}, 0, {-7, -7}, {-7, -7}},      // no length
      {{0, 20, 20, 20, 10, 0, 5}, 0, {-7, -7}, {-7, -7}},  // misses
      {{9, 0, 11, 0, 10, 0, 5}, 0, {-7, -7}, {-7, -7}},    // wholly inside
  };
  for (const Case& c : cases) {
    const double* a = c.a;
    As(self, [&] {
      // Seeding each output shows which ones the script touches: one crossing leaves the second
      // pair alone, and a result of 0 leaves both pairs alone. A caller must therefore check the
      // returned count before using the points, or it reads values from an earlier call.
      for (v::Instance var : {v::_col_x, v::_col_y, v::_col_x2, v::_col_y2}) Self(var) = -7;
      EXPECT_EQ(Collision_Line_Circle({a[0], a[1], a[2], a[3], a[4], a[5], a[6]}), Value(c.result))
          << a[0] << "," << a[1] << "-" << a[2] << "," << a[3];
      EXPECT_NEAR(Self(v::_col_x).Real(), c.first.x, 1e-9);
      EXPECT_NEAR(Self(v::_col_y).Real(), c.first.y, 1e-9);
      EXPECT_NEAR(Self(v::_col_x2).Real(), c.second.x, 1e-9);
      EXPECT_NEAR(Self(v::_col_y2).Real(), c.second.y, 1e-9);
    });
  }
}

TEST_F(Geometry, DistancesAnglesAndAxisBoxes) {
  // The expected values fit the root of 2 * |dx| + 2 * |dy|: 2 * 3 + 2 * 4 = 14 here, and 2 * 8 =
  // 16 for the result of 4 below. Swapping the ends changes nothing. The Euclidean distance, 5 for
  // these points, belongs to Distance_Between_Points_Accurate.
  EXPECT_DOUBLE_EQ(Run(Distance_Between_Points, {0, 0, 3, 4}).Real(), std::sqrt(14.0));
  EXPECT_DOUBLE_EQ(Run(Distance_Between_Points, {3, 4, 0, 0}).Real(), std::sqrt(14.0));
  EXPECT_EQ(Run(Distance_Between_Points, {0, 0, 8, 0}), Value(4));
  // 16 is the amount under the root in the call just above, so this check has to follow that call
  // directly. The slot is read straight from the instance because no As block is open here.
  EXPECT_EQ(Value::Of((*self->WriteSlot(SlotOf(v::ret_res)))), Value(16));  // kept by Make_Positive

  // Angles are in degrees and grow from the positive x axis towards greater y, so (0, 10) gives 90
  // and (10, -10) gives -45. Two equal points have no direction and give 0.
  EXPECT_EQ(Run(Angle_Of_Line, {0, 0, 0, 10}), Value(90));
  EXPECT_EQ(Run(Angle_Of_Line, {0, 0, -10, 0}), Value(180));
  EXPECT_EQ(Run(Angle_Of_Line, {0, 0, 10, 0}), Value(0));
  EXPECT_EQ(Run(Angle_Of_Line, {5, 5, 5, 5}), Value(0));
  EXPECT_NEAR(Run(Angle_Of_Line, {0, 0, 10, -10}).Real(), -45, 1e-5);

  // The point comes first, then the box as two corners. Both limits count as inside: (5, 10) is
  // the far corner and (0, 0) the near one.
  EXPECT_EQ(Run(Within_Axis, {5, 10, 0, 0, 5, 10}), Value(1));
  EXPECT_EQ(Run(Within_Axis, {5.5, 10, 0, 0, 5, 10}), Value(0));
  EXPECT_EQ(Run(Within_Axis, {0, 0, 0, 0, 5, 10}), Value(1));
  EXPECT_EQ(Run(Within_Axis, {2, -0.1, 0, 0, 5, 10}), Value(0));
  EXPECT_TRUE(Run(Line_From_Gun, {1, 2}).IsUndefined());
}

TEST(CollisionCircle, InCircleIsInclusiveAndDistanceIsEuclidean) {
  struct Case {
    double a[5];
    double expected;
  } cases[] = {
      {{0, 0, 3, 4, 5}, 1},  {{3, 4, 0, 0, 5}, 1},    {{0, 0, 3, 4, 4.99}, 0},      {{7, 7, 7, 7, 0}, 1},
      {{7, 7, 7, 7, -1}, 0}, {{0, 0, 0, 0, -0.5}, 0}, {{0, 0, 3, 4, 5 - 1e-12}, 1},
  };
  // The scripts are called without an instance, as they need none of its variables here. A radius
  // of 5 - 1e-12 still takes in a distance of 5 while 4.99 does not, so the comparison has a small
  // tolerance. A radius of -1 at distance 0 must fail, which a plain comparison of squares (0
  // against 1) would get wrong.
  for (const Case& c : cases) {
    const double* a = c.a;
    EXPECT_EQ(In_Circle({a[0], a[1], a[2], a[3], a[4]}), Value(c.expected))
        << a[0] << "," << a[1] << " " << a[2] << "," << a[3] << " r " << a[4];
  }
  EXPECT_EQ(Distance_Between_Points_Accurate({0, 0, 3, 4}).Real(), 5);
  EXPECT_EQ(Distance_Between_Points_Accurate({3, 4, 0, 0}).Real(), 5);
  EXPECT_EQ(Distance_Between_Points_Accurate({-3, -4, 0, 0}).Real(), 5);
  EXPECT_EQ(Distance_Between_Points_Accurate({2.5, 2.5, 2.5, 2.5}).Real(), 0);
  EXPECT_EQ(Distance_Between_Points_Accurate({0, 0, 1, 1}).Real(), std::sqrt(2.0));
}

TEST_F(Geometry, RectanglesOverlapIncludingTheirEdges) {
  // Touching counts as overlap, even in the single point (10, 10) of the fifth case. The third and
  // fourth cases swap inner and outer box, so containment is covered both ways, where no sides
  // cross.
  struct Case {
    double a[8];
    double expected;
  } cases[] = {
      {{0, 0, 10, 10, 10, 5, 20, 15}, 1},    {{0, 0, 10, 10, 10.5, 5, 20, 15}, 0}, {{0, 0, 10, 10, 2, 2, 4, 4}, 1},
      {{2, 2, 4, 4, 0, 0, 10, 10}, 1},       {{0, 0, 10, 10, 10, 10, 12, 12}, 1},  {{0, 0, 10, 10, 0, 11, 10, 20}, 0},
      {{0, 0, 10, 10, -5, -5, -0.5, 20}, 0},
  };
  for (const Case& c : cases) {
    const double* a = c.a;
    EXPECT_EQ(Run(Rectangles_Intersect, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]}), Value(c.expected))
        << a[4] << "," << a[5] << " " << a[6] << "," << a[7];
  }
}

TEST_F(Geometry, PointInRotatedRectangleFromAnyCornerEitherWay) {
  As(self, [] {
    SetBuiltin(bv::room_width, 640);
    SetBuiltin(bv::room_height, 480);
  });
  // One diamond given three times: the first and third lists turn the same way from different
  // corners, the second turns the other way. The result must not depend on either choice.
  const std::vector<std::vector<double>> diamonds = {
      {10, 0, 20, 10, 10, 20, 0, 10},
      {0, 10, 10, 20, 20, 10, 10, 0},
      {10, 20, 0, 10, 10, 0, 20, 10},
  };
  // Two boxes with sides along the axes: such sides have no finite slope.
  const std::vector<std::vector<double>> squares = {
      {0, 0, 10, 0, 10, 10, 0, 10},
      {10, 10, 10, 0, 0, 0, 0, 10},
  };
  // For the diamond a point is inside when |x - 10| + |y - 10| is at most 10, edges included. (15,
  // 5) gives 5 + 5 = 10 and counts, (2, 2) gives 16 and does not. The square spans 0 to 10 on both
  // axes, so the two answers are swapped for these points.
  struct Case {
    Point p;
    double diamond, square;
  } cases[] = {
      {{10, 10}, 1, 1}, {{2, 2}, 0, 1},  {{15, 5}, 1, 0},   {{5, 15}, 1, 0},  {{19, 10}, 1, 0},
      {{10, 0}, 1, 1},  {{0, 10}, 1, 1}, {{-1, 5}, 0, 0},   {{11, 5}, 1, 0},  {{5, 10.5}, 1, 0},
      {{10, 21}, 0, 0}, {{10, 5}, 1, 1}, {{5, -0.5}, 0, 0}, {{18, 18}, 0, 0},
  };
  // The pointer to member picks the expected column, so one table of points serves both shapes.
  const auto check = [&](const std::vector<std::vector<double>>& boxes, double Case::*expected) {
    for (const auto& b : boxes) {
      for (const Case& c : cases) {
        As(self, [&] {
          // A seed other than 0, so the check after the call proves that the script itself leaves
          // 0 in r_arr.
          Self(v::r_arr) = 7;
          const Value r = Check_Point_In_Rotated_Rectangle(
              {c.p.x, c.p.y, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]});
          EXPECT_EQ(r, Value(c.*expected)) << c.p.x << "," << c.p.y << " in box from " << b[0] << "," << b[1];
          EXPECT_EQ(Self(v::r_arr), Value(0));
        });
      }
    }
  };
  check(diamonds, &Case::diamond);
  check(squares, &Case::square);

  // A projectile box flying exactly horizontally (its front and back sides
  // are vertical), made absolute at (100, 50).
  std::vector<double> box;
  // The script stores corner offsets from the projectile's centre in row 0 of point_x and point_y.
  // They are copied out as x, y pairs, the order the point test takes its corners in.
  As(self, [&] {
    Collision_Box_Weapon_Rocket({30, 0, 0});
    for (int k = 0; k < 4; ++k) {
      box.push_back(100 + Self(v::point_x).At(0, k).Real());
      box.push_back(50 + Self(v::point_y).At(0, k).Real());
    }
  });
  const auto inRocket = [&](double x, double y) {
    Value r;
    As(self, [&] {
      r = Check_Point_In_Rotated_Rectangle({x, y, box[0], box[1], box[2], box[3], box[4], box[5], box[6], box[7]});
    });
    return r;
  };
  // The corners lie 25 degrees off the flight axis at radius 30, so the box reaches 30 * cos 25 =
  // 27.19 in x and 30 * sin 25 = 12.68 in y. Around (100, 50) that is about 72.8 to 127.2 by 37.3
  // to 62.7.
  EXPECT_EQ(inRocket(100, 50), Value(1));
  EXPECT_EQ(inRocket(126, 60), Value(1));
  EXPECT_EQ(inRocket(128, 50), Value(0));
  EXPECT_EQ(inRocket(72, 50), Value(0));
  EXPECT_EQ(inRocket(100, 64), Value(0));
}

// ---- hit boxes ----

constexpr double kPi15 = 3.14159265358979;

// Reference for the expected corners. The sine is added to y, so a growing angle turns towards
// greater y: (100, 200, 10, -120) gives about (95, 191.34).
Point OnCircle(double cx, double cy, double r, double degrees) {
  const double a = degrees * kPi15 / 180;
  return {cx + r * std::cos(a), cy + r * std::sin(a)};
}

// Reads the current instance, so it must be called inside an As block. The length comes from
// point_x alone, so point_y needs a row at least as long.
std::vector<Point> Row(int32_t row) {
  std::vector<Point> out;
  const int32_t n = Call(bi::array_length_2d, Self(v::point_x), row).Int();
  for (int32_t k = 0; k < n; ++k)
    out.push_back({Self(v::point_x).At(row, k).Real(), Self(v::point_y).At(row, k).Real()});
  return out;
}

TEST_F(Geometry, BodyPartBoxesTurnWithTheirAngle) {
  struct Case {
    Value (*script)(Args);
    std::vector<double> offsets;
  } cases[] = {
      {Collision_Box_Body, {-120, -75, 60, 130}},           {Collision_Box_Body_Neg, {-105, -60, 50, 120}},
      {Collision_Box_Forehead, {160, -145, -90, -45, -10}}, {Collision_Box_Forehead_Neg, {-170, -135, -90, -35, 20}},
      {Collision_Box_Lower_Head, {-180, -30, 45, 135}},     {Collision_Box_Lower_Head_Neg, {-150, 0, 45, 135}},
      {Collision_Box_Mimic_Head, {-140, -40, 40, 140}},     {Collision_Box_Mimic_Body, {-120, -60, 60, 120}},
  };
  for (const Case& c : cases) {
    for (double angle : {0.0, 37.0, -90.0}) {
      As(self, [&] {
        // Dropping the arrays of the previous pass keeps its rows out of this one. The forehead
        // boxes have five corners and the following ones four, so a left-over fifth corner would
        // spoil the length check.
        Self(v::point_x) = 0;
        Self(v::point_y) = 0;
        c.script({100, 200, 10, angle, 1.7});  // the row truncates to 1
        const std::vector<Point> corners = Row(1);
        // A failed ASSERT leaves only this lambda, so the corner loop cannot index past the
        // offsets, while the remaining angles and scripts still run.
        ASSERT_EQ(corners.size(), c.offsets.size());
        for (size_t k = 0; k < corners.size(); ++k) {
          // Each corner sits on the circle at the body part's angle plus a fixed offset. At angle
          // 37 the first corner of Collision_Box_Body is at 37 - 120 = -83 degrees.
          const Point want = OnCircle(100, 200, 10, angle + c.offsets[k]);
          // sin is single precision
          EXPECT_NEAR(corners[k].x, want.x, 1e-9) << "corner " << k << " at angle " << angle;
          EXPECT_NEAR(corners[k].y, want.y, 1e-5) << "corner " << k << " at angle " << angle;
        }
        EXPECT_EQ(Call(bi::array_length_2d, Self(v::point_x), 0), Value(0));  // row 0 untouched
      });
    }
  }
}

TEST_F(Geometry, HitBoxCornersOfTheExamples) {
  As(self, [&] {
    Collision_Box_Body({100, 200, 10, 0, 2});
    EXPECT_NEAR(Self(v::point_x).At(2, 0).Real(), 95, 1e-9);
    EXPECT_NEAR(Self(v::point_y).At(2, 0).Real(), 191.339746, 1e-5);
    // Writing row 2 gives the array three rows, and the skipped row 1 stays empty.
    EXPECT_EQ(Call(bi::array_height_2d, Self(v::point_x)), Value(3));
    EXPECT_EQ(Call(bi::array_length_2d, Self(v::point_x), 1), Value(0));

    // Horizontal and vertical directions come out exact.
    Collision_Box_Lower_Head_Neg({50, 60, 8, 90, 0});
    // Corner 1 has offset 0, so at angle 90 it lies straight along y: 60 + 8 = 68. EXPECT_EQ is
    // used because such directions carry no rounding error worth allowing for.
    EXPECT_EQ(Self(v::point_x).At(0, 1), Value(50));
    EXPECT_EQ(Self(v::point_y).At(0, 1), Value(68));

    Collision_Box_Weapon_Snowball({25, 0, 0});
    const double h = 25 * std::sqrt(0.5);
    const Point want[] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(Self(v::point_x).At(0, k).Real(), want[k].x, 1e-5) << k;
      EXPECT_NEAR(Self(v::point_y).At(0, k).Real(), want[k].y, 1e-5) << k;
    }

    Collision_Box_Weapon_Rocket({30, 0, 0});
    // Corners 1 and 2 form the front side. Their x must be equal, not merely close, because the
    // test of a point in a rotated rectangle has to deal with exactly vertical sides.
    EXPECT_EQ(Self(v::point_x).At(0, 1), Self(v::point_x).At(0, 2));
    EXPECT_NEAR(Self(v::point_x).At(0, 1).Real(), 27.19, 0.005);
    EXPECT_NEAR(Self(v::point_y).At(0, 2).Real() - Self(v::point_y).At(0, 1).Real(), 60 * std::sin(25 * kPi15 / 180),
                1e-5);

    Collision_Box_Weapon_Arrow({55, 90, 0});
    // The first corner is 170 degrees behind the given angle: 90 - 170 = -80.
    EXPECT_NEAR(Self(v::point_x).At(0, 0).Real(), 55 * std::cos(-80 * kPi15 / 180), 1e-9);
    EXPECT_NEAR(Self(v::point_y).At(0, 0).Real(), 55 * std::sin(-80 * kPi15 / 180), 1e-5);

    // The leg box takes no circle: its four x, y pairs go unchanged into the row named last, so
    // corner 3 of row 3 is (7, 8).
    Collision_Box_Legs({1, 2, 3, 4, 5, 6, 7, 8, 3});
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(Self(v::point_x).At(3, k), Value(1 + 2 * k));
      EXPECT_EQ(Self(v::point_y).At(3, k), Value(2 + 2 * k));
    }
  });
}

TEST_F(Geometry, CharacterAnglesByFacing) {
  const auto angles = [&](double facing) {
    std::vector<double> out;
    As(self, [&] {
      Character_Angles({facing});
      // This order must match the two vectors below, with the eleven mirrored angles first, since
      // the loop at the end checks just those.
      for (v::Instance var : {v::head_pos_on_body_circ, v::bobble_circ, v::arm_pos_on_body_circ,
                              v::arm_pos_on_body_circ2, v::arm_pos_on_upper_arm_circ, v::hand_pos_on_lower_arm_circ,
                              v::fire_pos_circ, v::forehead_setup_circ, v::lower_head_setup_circ, v::body_setup_circ,
                              v::body_col_circ, v::overall_offset_x, v::array_ref, v::stance_circ})
        out.push_back(Self(var).Real());
    });
    return out;
  };
  // Mirroring turns a positive angle a into 180 - a and a negative one into -180 - a: 27 becomes
  // 153 and -12 becomes -168. The last three entries are an offset that changes sign, array_ref,
  // and stance_circ.
  const std::vector<double> right = {-85, -65, -100, -80, 115, 27, -12, -100, -100, 65, -80, -8, 1, 8};
  const std::vector<double> left = {-95, -115, -80, -100, 65, 153, -168, -80, -80, 115, -100, 8, 0, 172};
  EXPECT_EQ(angles(1), right);
  // A facing within rounding distance of 1 still counts as right. The values -1, 0 and 2 all give
  // the left-facing set, so left is the fallback.
  EXPECT_EQ(angles(1 + 1e-11), right);
  EXPECT_EQ(angles(-1), left);
  EXPECT_EQ(angles(0), left);
  EXPECT_EQ(angles(2), left);
  // Each left-facing angle is the right-facing one mirrored.
  for (size_t i = 0; i < 11; ++i) EXPECT_EQ(left[i], right[i] > 0 ? 180 - right[i] : -180 - right[i]) << i;
}

// Collision_Box draws on the recording device: each side as a line, a
// filled dot on each corner, then the outline of the circle.
class DebugBox : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(harness.Start(&iface, 640, 480));
    device = iface.LastDevice();
    ASSERT_TRUE(Start_Frame());
    // Flushing before clearing empties the batch as well as the record, so draws made while the
    // frame was opened cannot show up in the test's list.
    GraphicsFlush();
    device->ClearDraws();
  }
  void TearDown() override {
    End_Frame(false);
    GameTest::TearDown();
  }
  // Declared before the harness, which is started with its address, so it is destroyed after the
  // harness.
  platform::gfx::RecordingInterface iface{gfxtest::OneAdapter()};
  gfxtest::DeviceHarness harness;
  platform::gfx::RecordingDevice* device = nullptr;
};

TEST_F(DebugBox, DrawsItsSidesCornersAndCircle) {
  As(self, [&] { Collision_Box({100, 200, 10, 0, 2}); });
  // Draws are batched, so they must be flushed before the device's record is read.
  GraphicsFlush();
  namespace pg = platform::gfx;
  std::vector<uint32_t> kinds;
  float firstLine[4] = {};
  for (const pg::DrawRecord& r : device->Draws()) {
    kinds.push_back(r.type);
    // Only the first draw is decoded, and only if it holds enough bytes for two vertices.
    // Otherwise firstLine stays zero and the difference checks below fail.
    if (kinds.size() == 1 && r.vertices.size() >= 32) {
      const auto* v = reinterpret_cast<const VertexColour*>(r.vertices.data());
      firstLine[0] = v[0].x, firstLine[1] = v[0].y, firstLine[2] = v[1].x, firstLine[3] = v[1].y;
    }
  }
  const uint32_t line = pg::PT_LINELIST, dot = pg::PT_TRIANGLELIST, ring = pg::PT_LINESTRIP;
  EXPECT_EQ(kinds, (std::vector<uint32_t>{line, dot, line, dot, line, dot, line, dot, ring}));
  // Corner 0 to corner 1 (the device shifts both ends alike).
  const Point c0 = OnCircle(100, 200, 10, -120), c1 = OnCircle(100, 200, 10, -75);
  EXPECT_NEAR(firstLine[2] - firstLine[0], c1.x - c0.x, 1e-4);
  EXPECT_NEAR(firstLine[3] - firstLine[1], c1.y - c0.y, 1e-4);
  // These left-over values fit a walk over four corners: pnt has stopped at 4, and pplus has
  // wrapped to 0 for the side that closes the box.
  EXPECT_EQ(Value::Of((*self->WriteSlot(SlotOf(v::pnt)))), Value(4));
  EXPECT_EQ(Value::Of((*self->WriteSlot(SlotOf(v::pplus)))), Value(0));
  As(self, [&] { EXPECT_NEAR(Self(v::point_y).At(2, 0).Real(), 191.339746, 1e-5); });
}

}  // namespace
}  // namespace gametest
