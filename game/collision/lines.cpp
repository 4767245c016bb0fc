// Line geometry of the weapons and effects: segments against rectangles,
// segments, lines, triangles and circles, and the distance and angle of two
// points. Points found are left in variables of the calling instance.
#include <cmath>

#include "game/collision/scripts.h"
#include "game/common/numeric.h"
#include "game/player_registry/scripts.h"
#include "runner/core/number_builtins.h"
#include "runner/core/numeric.h"

namespace game {

namespace {

// What a side crossing found: none yet is (-5000, -5000).
constexpr double kNoHit = -5000;

struct Point {
  double x, y;
};

Point IntersectionOfSelf() { return {Self(v::_int_x).Real(), Self(v::_int_y).Real()}; }

double Distance(double x1, double y1, double x2, double y2) { return Distance_Between_Points({x1, y1, x2, y2}).Real(); }

// a < v < b, both strict and tolerant.
bool StrictlyBetween(double a, double v, double b) { return TolLess(a, v) && TolLess(v, b); }

}  // namespace

// 1 when the line of the segment crosses a side of the rectangle strictly
// between its corners, after rejecting segments wholly on the far side of
// one of the rectangle's edges.
GAME_SCRIPT(Line_Collision_Within) {
  const double x1 = args[0].Real(), y1 = args[1].Real(), x2 = args[2].Real(), y2 = args[3].Real();
  const double left = args[4].Real(), top = args[5].Real(), right = args[6].Real(), bottom = args[7].Real();

  if (TolLessEq(x1, left) && TolLessEq(x2, left)) return 0;
  if (TolLessEq(y1, top) && TolLessEq(y2, top)) return 0;
  if (TolGreaterEq(x1, right) && TolGreaterEq(x2, right)) return 0;
  if (TolGreaterEq(y1, bottom) && TolGreaterEq(y2, bottom)) return 0;

  double dy = y2 - y1;
  const double dx = x2 - x1;
  if (!AboveEps(std::fabs(dy))) dy = 0.001;
  // A vertical segment takes its own dy as slope: its crossings with the top
  // and bottom lines then fall within a pixel of x1.
  const double m = AboveEps(std::fabs(dx)) ? dy / dx : dy;

  const bool crosses = StrictlyBetween(top, m * (left - x1) + y1, bottom) ||
                       StrictlyBetween(top, m * (right - x1) + y1, bottom) ||
                       StrictlyBetween(left, (top - y1) / m + x1, right) ||
                       StrictlyBetween(left, (bottom - y1) / m + x1, right);
  return crosses ? 1 : 0;
}

// The first point of the rectangle's border met along the segment, by the
// distance measure of Distance_Between_Points, in _hit_x, _hit_y;
// (-5000, -5000) when no side is crossed.
GAME_SCRIPT(First_Place_Hit) {
  const double x1 = args[0].Real(), y1 = args[1].Real(), x2 = args[2].Real(), y2 = args[3].Real();
  const double left = args[4].Real(), top = args[5].Real(), right = args[6].Real(), bottom = args[7].Real();

  // Top, right, bottom, left, each from its first corner to its second.
  const double sides[4][4] = {
      {left, top, right, top}, {right, top, right, bottom}, {left, bottom, right, bottom}, {left, top, left, bottom}};
  Point candidates[4];
  for (int k = 0; k < 4; ++k) {
    const double* s = sides[k];
    candidates[k] = {kNoHit, kNoHit};
    if (IsSet(Line_Collision_Within({x1, y1, x2, y2, s[0], s[1], s[2], s[3]}))) {
      Line_Collision_Point({x1, y1, x2, y2, s[0], s[1], s[2], s[3]});
      candidates[k] = IntersectionOfSelf();
    }
  }

  Point best = candidates[0];
  double bestDistance = Distance(x1, y1, best.x, best.y);
  for (int k = 1; k < 4; ++k) {
    const Point& c = candidates[k];
    if (!AboveEps(c.x) && !AboveEps(c.y)) continue;
    const double d = Distance(x1, y1, c.x, c.y);
    if (TolLess(d, bestDistance)) {
      best = c;
      bestDistance = d;
    }
  }
  Self(v::_hit_x) = best.x;
  Self(v::_hit_y) = best.y;
  return {};
}

// 1 when segment (x1, y1)-(x2, y2) meets segment (x3, y3)-(x4, y4), with the
// meeting point in _int_x, _int_y (else both -1). Touching ends meet;
// collinear segments report a meeting at (x1, y1).
GAME_SCRIPT(Lines_Intersect_And_Where) {
  const double x1 = args[0].Real(), y1 = args[1].Real(), x2 = args[2].Real(), y2 = args[3].Real();
  const double x3 = args[4].Real(), y3 = args[5].Real(), x4 = args[6].Real(), y4 = args[7].Real();
  Self(v::_int_x) = -1;
  Self(v::_int_y) = -1;

  const double s1x = x2 - x1, s1y = y2 - y1;
  const double s2x = x4 - x3, s2y = y4 - y3;
  double d = -s2x * s1y + s1x * s2y;
  if (!AboveEps(std::fabs(d))) d = 0.001;
  const double s = (-s1y * (x1 - x3) + s1x * (y1 - y3)) / d;
  const double t = (s2x * (y1 - y3) - s2y * (x1 - x3)) / d;
  if (BelowNegEps(s) || AboveEps(s - 1) || BelowNegEps(t) || AboveEps(t - 1)) return 0;

  Self(v::_int_x) = x1 + t * s1x;
  Self(v::_int_y) = y1 + t * s1y;
  return 1;
}

// The crossing of the line through (x1, y1), (x2, y2) with the line through
// (x3, y3), (x4, y4) in _int_x, _int_y; parallel lines leave (0, 0).
GAME_SCRIPT(Line_Collision_Point) {
  const double x1 = args[0].Real(), y1 = args[1].Real(), x2 = args[2].Real(), y2 = args[3].Real();
  const double x3 = args[4].Real(), y3 = args[5].Real(), x4 = args[6].Real(), y4 = args[7].Real();
  Self(v::_int_x) = 0;
  Self(v::_int_y) = 0;

  const double a1 = y2 - y1, b1 = x1 - x2, c1 = a1 * x1 + b1 * y1;
  const double a2 = y4 - y3, b2 = x3 - x4, c2 = a2 * x3 + b2 * y3;
  const double det = a1 * b2 - a2 * b1;
  if (AboveEps(std::fabs(det))) {
    Self(v::_int_x) = (b2 * c1 - b1 * c2) / det;
    Self(v::_int_y) = (a1 * c2 - a2 * c1) / det;
  }
  return {};
}

// 1 when the segment crosses a side of the triangle; the crossing nearest the
// segment's start goes to _tri_x, _tri_y (else both -1). Ties keep the
// earlier side (a-b, b-c, c-a).
GAME_SCRIPT(Line_Intersects_Triangle_Return_Closest) {
  const double x1 = args[0].Real(), y1 = args[1].Real(), x2 = args[2].Real(), y2 = args[3].Real();
  const Point corners[3] = {
      {args[4].Real(), args[5].Real()}, {args[6].Real(), args[7].Real()}, {args[8].Real(), args[9].Real()}};
  int result = 0;
  double best = 1000000;
  Self(v::_tri_x) = -1;
  Self(v::_tri_y) = -1;
  for (int k = 0; k < 3; ++k) {
    const Point& a = corners[k];
    const Point& b = corners[(k + 1) % 3];
    if (!IsSet(Lines_Intersect_And_Where({x1, y1, x2, y2, a.x, a.y, b.x, b.y}))) continue;
    const Point hit = IntersectionOfSelf();
    const double d = Distance(x1, y1, hit.x, hit.y);
    if (TolLess(d, best)) {
      best = d;
      Self(v::_tri_x) = hit.x;
      Self(v::_tri_y) = hit.y;
      result = 1;
    }
  }
  return result;
}

// The crossings of the segment with the circle strictly between the
// segment's ends: 0, 1 (in _col_x, _col_y) or 2 (entry in _col_x, _col_y,
// exit in _col_x2, _col_y2). A crossing on an end of the segment is never
// reported. The variables keep their values when nothing is reported.
GAME_SCRIPT(Collision_Line_Circle) {
  const double x1 = args[0].Real(), y1 = args[1].Real(), x2 = args[2].Real(), y2 = args[3].Real();
  const double cx = args[4].Real(), cy = args[5].Real(), r = args[6].Real();

  const double dx = x2 - x1, dy = y2 - y1;
  const double a = dx * dx + dy * dy;
  const double b = 2 * (dx * (x1 - cx) + dy * (y1 - cy));
  const double c = cx * cx + cy * cy + x1 * x1 + y1 * y1 - 2 * (cx * x1 + cy * y1) - r * r;
  const double det = b * b - 4 * a * c;
  // A segment of next to no length, or a line that misses the circle.
  if (BelowNegEps(std::fabs(a) - 0.0000001) || BelowNegEps(det)) return 0;

  const double root = std::sqrt(det);
  const double leave = (-b + root) / (2 * a);
  const double enter = (-b - root) / (2 * a);
  const auto inside = [](double t) { return AboveEps(t) && BelowNegEps(t - 1); };
  const auto onSegment = [](double t) { return !BelowNegEps(t) && !AboveEps(t - 1); };
  const auto store = [&](v::Instance vx, v::Instance vy, double t) {
    Self(vx) = x1 + t * dx;
    Self(vy) = y1 + t * dy;
  };

  if (!onSegment(leave) && !onSegment(enter)) return 0;
  if (inside(leave) && !onSegment(enter)) {
    store(v::_col_x, v::_col_y, leave);
    return 1;
  }
  if (inside(enter) && !onSegment(leave)) {
    store(v::_col_x, v::_col_y, enter);
    return 1;
  }
  if (inside(leave) && inside(enter)) {
    if (TolEqual(leave, enter)) {  // the segment touches the circle
      store(v::_col_x, v::_col_y, leave);
      return 1;
    }
    store(v::_col_x, v::_col_y, enter);
    store(v::_col_x2, v::_col_y2, leave);
    return 2;
  }
  return 0;
}

// 1 when x1 <= px <= x2 and y1 <= py <= y2: the border is inside.
GAME_SCRIPT(Within_Axis) {
  const double px = args[0].Real(), py = args[1].Real();
  const bool inside = TolGreaterEq(px, args[2].Real()) && TolLessEq(px, args[4].Real()) &&
                      TolGreaterEq(py, args[3].Real()) && TolLessEq(py, args[5].Real());
  return inside ? 1 : 0;
}

// sqrt(2|dx| + 2|dy|): not the Euclidean distance, but it orders points on
// one line from the same start as the Euclidean distance would, which is all
// its callers ask of it.
GAME_SCRIPT(Distance_Between_Points) {
  const double x1 = args[0].Real(), y1 = args[1].Real(), x2 = args[2].Real(), y2 = args[3].Real();
  const bool yDescends = TolLess(y2, y1);
  const double hy = yDescends ? y1 : y2, ly = yDescends ? y2 : y1;
  const bool xDescends = TolLess(x2, x1);
  const double hx = xDescends ? x1 : x2, lx = xDescends ? x2 : x1;
  return std::sqrt(Make_Positive({(hx - lx) * 2 + (hy - ly) * 2}).Real());
}

// Direction from point 1 to point 2 in degrees, from +x towards +y.
GAME_SCRIPT(Angle_Of_Line) {
  const double dy = args[3].Real() - args[1].Real();
  const double dx = args[2].Real() - args[0].Real();
  return Num_RadToDeg(num::ArcTan2(Num_Single(dy), Num_Single(dx)));
}

// Kept for the callers that still call it; it draws nothing.
GAME_SCRIPT(Line_From_Gun) { return {}; }

}  // namespace game
