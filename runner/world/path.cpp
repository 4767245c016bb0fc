/*
 * Turns the control points of a path into a dense list of points with running lengths, and moves
 * instances along that list. Changes to the points, the kind, the closed flag or the precision end
 * in Recompute, which rebuilds the list first and its length and time after it, so that queries
 * only read finished data. Paths are held by index in g_WorldGame.paths. Instance_StartPath puts
 * the state of the motion in the instance, and Instance_FollowPath advances it one step per call,
 * looking the path up by index each time, so a path that can no longer be found simply stops
 * moving its instance.
 */
#include "runner/world/path.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "runner/core/id_pool.h"
#include "runner/core/numeric.h"
#include "runner/world/instance.h"
#include "runner/world/world_lifetime.h"

namespace {

// The speed is averaged along with the position, so speeds blend smoothly over a subdivided curve
// too.
PathPoint Mid(const PathPoint& a, const PathPoint& b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2};
}
// Squared distance, which saves the root: Subdivide compares it with 16, the square of 4 pixels.
float Dist2(const PathPoint& a, const PathPoint& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return dx * dx + dy * dy;
}
// Degrees to radians with the runner's single-precision pi, rounded to f32.
float Radians(float degrees) { return Num_Single(degrees * kPi / 180.0); }

}  // namespace

void CPath::LoadFromRecord(const package::Path& record) {
  name = record.name;
  // The kind word is kept as read (path_get_kind reports it); only 1 is smooth.
  m_kind = static_cast<int32_t>(record.kind);
  m_closed = record.closed;
  // A precision above 8 from a damaged file could subdivide without end.
  m_precision = static_cast<int32_t>(std::min<uint32_t>(record.precision, kPathMaxPrecision));
  m_points.clear();
  for (const package::PathPoint& p : record.points) m_points.push_back({p.x, p.y, p.speed});
  Recompute();
}

// The name stays as it is. The computed list is rebuilt from the copied points rather than copied.
void CPath::Assign(const CPath& other) {
  if (&other == this) return;
  m_kind = other.m_kind;
  m_closed = other.m_closed;
  m_precision = other.m_precision;
  m_points = other.m_points;
  Recompute();
}

// Shrinking gives the memory back as well; the final Recompute sets length and time to 0.
void CPath::Clear() {
  m_points.clear();
  m_points.shrink_to_fit();
  m_computed.clear();
  m_computed.shrink_to_fit();
  Recompute();
}

void CPath::SetPoints(std::vector<PathPoint> points) {
  m_points = std::move(points);
  Recompute();
}

int32_t CPath::AddPoint(float x, float y, float speed) {
  m_points.push_back({x, y, speed});
  Recompute();
  return GetNumber() - 1;
}

// n equal to the number of points is allowed and appends; ChangePoint and DeletePoint need an
// existing point and refuse that index.
void CPath::InsertPoint(int32_t n, float x, float y, float speed) {
  if (n < 0 || n > GetNumber()) return;
  m_points.insert(m_points.begin() + n, PathPoint{x, y, speed});
  Recompute();
}

void CPath::ChangePoint(int32_t n, float x, float y, float speed) {
  if (n < 0 || n >= GetNumber()) return;
  m_points[n] = {x, y, speed};
  Recompute();
}

void CPath::DeletePoint(int32_t n) {
  if (n < 0 || n >= GetNumber()) return;
  m_points.erase(m_points.begin() + n);
  Recompute();
}

// Unlike LoadFromRecord, this never stores an unknown kind: 7 becomes straight here.
void CPath::SetKind(int32_t kind) {
  m_kind = (kind == kPathStraight || kind == kPathSmooth) ? kind : kPathStraight;
  Recompute();
}

void CPath::SetClosed(bool closed) {
  m_closed = closed;
  Recompute();
}

void CPath::SetPrecision(int32_t precision) {
  m_precision = std::clamp(precision, 0, kPathMaxPrecision);
  Recompute();
}

void CPath::Reverse() {
  if (m_points.size() >= 2) std::reverse(m_points.begin(), m_points.end());
  Recompute();
}

void CPath::Shift(float dx, float dy) {
  for (PathPoint& p : m_points) {
    p.x += dx;
    p.y += dy;
  }
  Recompute();
}

// Without points the extremes keep their starting values, and 1e8 + -1e8 gives the centre (0, 0).
void CPath::GetCentre(float* cx, float* cy) const {
  float minX = 1e8f, minY = 1e8f, maxX = -1e8f, maxY = -1e8f;
  for (const PathPoint& p : m_points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  *cx = (minX + maxX) / 2;
  *cy = (minY + maxY) / 2;
}

// f gets each point's offset from the centre and changes it in place. The centre is taken once,
// before any point moves, so all points turn about the same spot; point speeds are untouched.
template <class F>
void CPath::TransformAboutCentre(F&& f) {
  float cx, cy;
  GetCentre(&cx, &cy);
  for (PathPoint& p : m_points) {
    float x = p.x - cx, y = p.y - cy;
    f(x, y);
    p.x = x + cx;
    p.y = y + cy;
  }
  Recompute();
}

void CPath::Mirror() {
  TransformAboutCentre([](float& x, float&) { x = -x; });
}

void CPath::Flip() {
  TransformAboutCentre([](float&, float& y) { y = -y; });
}

// With y growing downwards, a positive angle turns counter-clockwise on screen: at 90 degrees the
// offset (10, 0) becomes (0, -10). Instance_FollowPath uses the same formula for the path
// orientation.
void CPath::Rotate(float angle) {
  const float a = Radians(angle);
  const float c = Num_CosF(a), s = Num_SinF(a);
  TransformAboutCentre([c, s](float& x, float& y) {
    const float nx = c * x + s * y;
    const float ny = c * y - s * x;
    x = nx;
    y = ny;
  });
}

void CPath::Scale(float sx, float sy) {
  TransformAboutCentre([sx, sy](float& x, float& y) {
    x *= sx;
    y *= sy;
  });
}

void CPath::Append(const CPath& other) {
  if (other.m_points.empty()) return;
  const std::vector<PathPoint> copy = other.m_points;  // other may be this path
  m_points.insert(m_points.end(), copy.begin(), copy.end());
  Recompute();
}

PathPoint CPath::GetPoint(int32_t n) const {
  if (n < 0 || n >= GetNumber()) return {0, 0, 1};
  return m_points[n];
}

// Interpolates between two computed points by length. With open straight points (0, 0), (100, 0),
// (100, 50) the running lengths are 0, 100, 150; pos 0.8 gives target 120, which lies in the
// second segment at t = 20 / 50 = 0.4, so the result is (100, 20). Positions outside 0 to 1 give
// the first or last point. An interpolated result has l = 0, so don't read a length from it.
PathComputedPoint CPath::GetPosition(double pos) const {
  const int32_t count = static_cast<int32_t>(m_computed.size());
  if (count == 0) return {0, 0, 100, 0};
  if (count == 1 || m_length == 0 || pos <= 0) return m_computed.front();
  if (pos >= 1) return m_computed.back();
  const double target = m_length * pos;
  // The segment whose end lies beyond the target (lengths never decrease), else the last one.
  const auto end = std::upper_bound(m_computed.begin() + 1, m_computed.end(), target,
                                    [](double t, const PathComputedPoint& p) { return t < p.l; });
  // Falling back to count - 2 keeps i + 1 a valid index when no point lies beyond the target.
  const int32_t i = end == m_computed.end() ? count - 2 : static_cast<int32_t>(end - m_computed.begin()) - 1;
  const PathComputedPoint& a = m_computed[i];
  const PathComputedPoint& b = m_computed[i + 1];
  const double s = static_cast<double>(b.l) - a.l;
  // Two points with the same running length would otherwise give a division by zero.
  if (s == 0) return a;
  const double t = (target - a.l) / s;
  return {Num_Single(a.x + (b.x - a.x) * t), Num_Single(a.y + (b.y - a.y) * t),
          Num_Single(a.speed + (b.speed - a.speed) * t), 0};
}

// The order matters: ComputeLength measures the list the step before it has filled. Kinds other
// than smooth, including unknown ones kept from a package, are laid out straight.
void CPath::Recompute() {
  m_computed.clear();
  if (m_kind == kPathSmooth) {
    ComputeCurve();
  } else {
    ComputeStraight();
  }
  ComputeLength();
}

// A closed path repeats its first point at the end, so the way back counts in the length: four
// corners give five computed points.
void CPath::ComputeStraight() {
  if (m_points.empty()) return;
  for (const PathPoint& p : m_points) AddComputed(p);
  if (m_closed) AddComputed(m_points.front());
}

// Each control point q used here bends one curve that runs from the middle of the segment before
// it to the middle of the one after, so neighbouring curves meet at midpoints. An open path with 4
// points has curves for points 1 and 2 and adds its two end points itself; a closed one has curves
// for 1, 2, 3 and 0. An open path with fewer than 3 points gets no curve, just its ends.
void CPath::ComputeCurve() {
  const int32_t n = GetNumber();
  if (n == 0) return;
  if (!m_closed) AddComputed(m_points.front());
  const int32_t m = m_closed ? n - 1 : n - 3;
  for (int32_t i = 1; i <= m + 1; ++i) {
    // The remainders only wrap for a closed path, where q and r run past the last point back to
    // the start.
    const PathPoint& p = m_points[(i - 1) % n];
    const PathPoint& q = m_points[i % n];
    const PathPoint& r = m_points[(i + 1) % n];
    Subdivide(m_precision, Mid(p, q), q, Mid(q, r));
  }
  if (m_closed) {
    // At depth 0 the subdivision adds no point, so a closed curve has no
    // first point to return to and stays empty.
    if (m_computed.empty()) return;
    // Closes on the first computed point, since the curve need not pass through the first control
    // point. The copied l is overwritten by ComputeLength.
    const PathComputedPoint first = m_computed.front();
    m_computed.push_back(first);
  } else {
    AddComputed(m_points.back());
  }
}

// The quadratic curve from a through control point b to c, split at its
// middle until the depth runs out or the control point is within 4 pixels.
void CPath::Subdivide(int32_t depth, PathPoint a, PathPoint b, PathPoint c) {
  // Only a depth of exactly 0 ends the loop, so it must not start negative; m_precision is kept
  // within 0 to 8. One curve adds at most 2^depth - 1 points, 15 at depth 4 and 255 at depth 8.
  while (depth != 0) {
    // m is the point of the curve at its middle. The first half is done by recursion, then m is
    // added, then the loop goes on with the second half, which keeps the points in path order. The
    // ends a and c are never added here.
    const PathPoint m{(a.x + 2 * b.x + c.x) / 4, (a.y + 2 * b.y + c.y) / 4, (a.speed + 2 * b.speed + c.speed) / 4};
    if (Dist2(a, b) > 16) Subdivide(depth - 1, a, Mid(a, b), m);
    AddComputed(m);
    if (Dist2(c, b) <= 16) return;
    --depth;
    a = m;
    b = Mid(b, c);
  }
}

// l of the last point ends up equal to m_length, which GetPosition relies on. Time is distance
// over the mean speed percentage: a segment of 100 between speeds 100 and 50 takes 100 / 0.75,
// about 133.3.
void CPath::ComputeLength() {
  m_length = 0;
  m_time = 0;
  if (m_computed.empty()) return;
  m_computed[0].l = 0;
  for (size_t i = 1; i < m_computed.size(); ++i) {
    PathComputedPoint& p = m_computed[i];
    const PathComputedPoint& prev = m_computed[i - 1];
    const float d = Num_PointDistanceF(prev.x, prev.y, p.x, p.y);
    m_length += d;
    p.l = m_length;
    // The segment's time is added unrounded: the sum is rounded once, as it is stored.
    m_time = Num_Single(m_time + d / (((prev.speed + p.speed) * 0.5) / 100.0));
  }
}

// ---- the path resources ----

// A package's paths keep their indices; a path made at run time goes at the
// end of the list (an index is never given twice).

CPath* Path_Find(int32_t index) { return g_WorldGame.paths.Get(index); }

bool Path_Exists(int32_t index) { return Path_Find(index) != nullptr; }

int32_t Path_Count() { return g_WorldGame.paths.Count(); }

// Ownership passes in even when the index is negative, so the path is deleted rather than left to
// the caller.
void Path_Set(int32_t index, CPath* path) {
  if (index < 0) {
    delete path;
    return;
  }
  g_WorldGame.paths.Put(index, path);
}

int32_t Path_Add() {
  auto* path = new CPath;
  // The name contains the index, so the path has to be inserted before it can be named.
  const int32_t index = g_WorldGame.paths.Insert(path);
  path->name = "__newpath" + std::to_string(index);
  return index;
}

void Path_Delete(int32_t index) { g_WorldGame.paths.Destroy(index); }

void Path_LoadAll(const package::Game& game) {
  Path_FreeAll();
  g_WorldGame.paths.Extend(static_cast<int32_t>(game.paths.size()));
  for (size_t i = 0; i < game.paths.size(); ++i) {
    // A missing record leaves its index without a path, and later paths keep the indices they have
    // in the package.
    if (!game.paths[i]) continue;
    auto* path = new CPath;
    path->LoadFromRecord(*game.paths[i]);
    g_WorldGame.paths.Put(static_cast<int32_t>(i), path);
  }
}

void Path_FreeAll() { g_WorldGame.paths.Reset(); }

// ---- instance path motion ----

void Instance_SetPathPosition(CInstance* instance, float p) { instance->path_position = std::clamp(p, 0.0f, 1.0f); }

void Instance_SetPathPositionPrevious(CInstance* instance, float p) {
  instance->path_positionprevious = std::clamp(p, 0.0f, 1.0f);
}

void Instance_StartPath(CInstance* instance, int32_t path, float speed, float scale, float orientation, bool relative,
                        int32_t endAction) {
  instance->path_index = path;
  instance->NoteMotion();
  if (path < 0) return;
  const CPath* p = Path_Find(path);
  // Instance_FollowPath divides by the length, so a path without length ends the motion at once.
  // The negated test also catches a length that is not a number.
  if (!p || !(p->GetLength() > 0)) {
    instance->path_index = -1;
    return;
  }
  instance->path_speed = speed;
  // A negative speed travels backwards and therefore starts at the end.
  instance->path_position = speed < 0 ? 1.0f : 0.0f;
  instance->path_positionprevious = instance->path_position;
  instance->path_scale = scale;
  if (scale < 0) {
    instance->path_index = -1;
    return;
  }
  instance->path_orientation = orientation;
  instance->path_endaction = endAction;
  if (relative) {
    instance->pathOriginX = instance->x;
    instance->pathOriginY = instance->y;
  } else {
    const PathComputedPoint at = p->GetPosition(instance->path_position);
    instance->SetPosition(at.x, at.y);
    // The origin is the path's start even when the motion begins at its end, because
    // Instance_FollowPath measures offsets from position 0. With scale 1 and orientation 0 the
    // instance then moves on the path's own coordinates.
    const PathComputedPoint start = p->GetPosition(0);
    instance->pathOriginX = start.x;
    instance->pathOriginY = start.y;
  }
}

// The position is advanced first, then the end action may change it, and only then are x and y
// worked out. They come from the origin and the path position alone, so a change made to x or y
// between steps is overwritten by the next one.
bool Instance_FollowPath(CInstance* instance) {
  if (instance->path_index < 0) return false;
  const CPath* path = Path_Find(instance->path_index);
  if (!path || !(path->GetLength() > 0)) return false;

  const float a = Radians(instance->path_orientation);
  const float c = Num_CosF(a), s = Num_SinF(a);
  const float length = path->GetLength();
  // Dividing by the scale keeps the speed in pixels: path speed 4, point speed 100, scale 2 and
  // length 200 give f = 0.5 and an advance of 0.01, which is 2 units of the path and 4 pixels once
  // scaled.
  const float f = Num_Single(path->GetSpeed(instance->path_position) / (instance->path_scale * 100.0));
  // At scale 0 the factor is infinite (or 0 / 0 where the point speed is 0):
  // a path speed of 0 or a point speed of 0 then gives no number, which would
  // leave the position and the instance's x and y undefined for good. Such a
  // step advances nothing, as it does at any other scale.
  float advance = instance->path_speed * f / length;
  if (std::isnan(advance)) advance = 0;
  instance->path_position = Num_Single(instance->path_position + advance);

  bool reachedEnd = false;
  if (instance->path_position >= 1 || instance->path_position <= 0) {
    // An instance resting on an end with path speed 0 doesn't report the end again in every step.
    reachedEnd = instance->path_speed != 0;
    switch (instance->path_endaction) {
      case 0:  // stop
        // At path speed 0 the path is kept, so the motion can go on when a speed is set later.
        if (instance->path_speed != 0) {
          instance->path_position = 1;
          instance->path_index = -1;
        }
        break;
      case 1:  // restart
        // Moving by a whole path keeps the overshoot: 1.03 becomes 0.03, and -0.02 becomes 0.98.
        if (instance->path_position >= 0) {
          instance->path_position -= 1;
        } else {
          instance->path_position += 1;
        }
        break;
      case 2: {  // continue from the end, shifted by the path's own displacement
        // On a closed path the first and last computed points coincide, so the shift is 0 and the
        // motion repeats in place.
        const float dx = path->GetX(1) - path->GetX(0);
        const float dy = path->GetY(1) - path->GetY(0);
        const float ox = (c * dx + s * dy) * instance->path_scale;
        const float oy = (c * dy - s * dx) * instance->path_scale;
        if (instance->path_position < 0) {
          instance->pathOriginX -= ox;
          instance->pathOriginY -= oy;
          instance->path_position += 1;
        } else {
          instance->pathOriginX += ox;
          instance->pathOriginY += oy;
          instance->path_position -= 1;
        }
        break;
      }
      case 3:  // reverse
        // The overshoot is reflected: 1.03 becomes 0.97 with a negative speed, -0.02 becomes 0.02
        // with a positive one. Setting the sign outright, not toggling it, always points the
        // motion back into the path.
        if (instance->path_position < 0) {
          instance->path_position = -instance->path_position;
          instance->path_speed = std::abs(instance->path_speed);
        } else {
          instance->path_position = 2 - instance->path_position;
          instance->path_speed = -std::abs(instance->path_speed);
        }
        break;
      default:
        instance->path_position = 1;
        instance->path_index = -1;
        break;
    }
  }

  // path is still used after an end action has set path_index to -1, so the instance is placed for
  // this last step too. GetPosition takes a position beyond either end as that end.
  const PathComputedPoint here = path->GetPosition(instance->path_position);
  const PathComputedPoint start = path->GetPosition(0);
  const float rx = here.x - start.x, ry = here.y - start.y;
  const float nx = (c * rx + s * ry) * instance->path_scale + instance->pathOriginX;
  const float ny = (c * ry - s * rx) * instance->path_scale + instance->pathOriginY;

  // The displacement is measured from the old x and y, so these calls must come before the new
  // ones are stored. The speed is then set to 0 so that the step doesn't stay behind as ordinary
  // motion.
  instance->ChangeHspeed(nx - instance->x);
  instance->ChangeVspeed(ny - instance->y);
  if (instance->speed != 0) instance->SetSpeed(0);
  // The bounding box is marked for an update only when the instance really moved.
  if (nx != instance->x || ny != instance->y) {
    instance->x = nx;
    instance->y = ny;
    instance->bboxDirty = 1;
  }
  return reachedEnd;
}
