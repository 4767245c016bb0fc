// Path resources and path motion.
//
// A path is a list of control points (x, y, speed percentage) followed either
// as straight segments or as a smoothed curve, open or closed. Every edit
// recomputes a dense list of points with their cumulative lengths, so that a
// position between 0 and 1 maps to a point by interpolation along the length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/package/package.h"

class CInstance;

struct PathPoint {
  float x = 0, y = 0, speed = 100;
};
struct PathComputedPoint {
  float x = 0, y = 0, speed = 100, l = 0;
};

inline constexpr int32_t kPathStraight = 0;
inline constexpr int32_t kPathSmooth = 1;
inline constexpr int32_t kPathMaxPrecision = 8;

class CPath {
 public:
  CPath() { Recompute(); }

  void LoadFromRecord(const package::Path& record);
  // The resource name (empty for paths made at run time).
  std::string name;
  // Copies kind, closed, precision and the control points.
  void Assign(const CPath& other);
  // No points; kind, closed and precision stay.
  void Clear();
  // Replaces the control points with one recompute.
  void SetPoints(std::vector<PathPoint> points);

  // ---- editing; an index out of range changes nothing ----
  int32_t AddPoint(float x, float y, float speed);
  void InsertPoint(int32_t n, float x, float y, float speed);
  void ChangePoint(int32_t n, float x, float y, float speed);
  void DeletePoint(int32_t n);
  void SetKind(int32_t kind);  // 0 straight, 1 smooth; anything else straight
  void SetClosed(bool closed);
  void SetPrecision(int32_t precision);  // clamped to 0..8
  void Reverse();
  void Shift(float dx, float dy);
  void Mirror();
  void Flip();
  void Rotate(float angle);
  void Scale(float sx, float sy);
  void Append(const CPath& other);

  // ---- queries ----
  // Control point n; (0, 0, 1) outside the range.
  PathPoint GetPoint(int32_t n) const;
  // The point at a fraction of the length (0 start, 1 end).
  PathComputedPoint GetPosition(double pos) const;
  float GetX(double pos) const { return GetPosition(pos).x; }
  float GetY(double pos) const { return GetPosition(pos).y; }
  float GetSpeed(double pos) const { return GetPosition(pos).speed; }
  // The middle of the control points' bounding box ((0, 0) without points).
  void GetCentre(float* cx, float* cy) const;

  float GetLength() const { return m_length; }
  float GetTime() const { return m_time; }
  int32_t GetNumber() const { return static_cast<int32_t>(m_points.size()); }
  int32_t GetKind() const { return m_kind; }
  bool IsClosed() const { return m_closed; }
  int32_t GetPrecision() const { return m_precision; }
  const std::vector<PathComputedPoint>& Computed() const { return m_computed; }

 private:
  void Recompute();
  void ComputeStraight();
  void ComputeCurve();
  void Subdivide(int32_t depth, PathPoint a, PathPoint b, PathPoint c);
  void ComputeLength();
  void AddComputed(const PathPoint& p) { m_computed.push_back({p.x, p.y, p.speed, 0}); }
  template <class F>
  void TransformAboutCentre(F&& f);

  std::vector<PathPoint> m_points;
  std::vector<PathComputedPoint> m_computed;
  int32_t m_kind = kPathStraight;
  bool m_closed = true;
  int32_t m_precision = 4;
  float m_length = 0;
  float m_time = 0;
};

// ---- the path resources ----
// Null when the index names no path.
CPath* Path_Find(int32_t index);
bool Path_Exists(int32_t index);
int32_t Path_Count();
// Stores a path at an index, growing the table (takes ownership; replaces and
// deletes one there; null empties the slot).
void Path_Set(int32_t index, CPath* path);
// A new empty path at the end of the list (indices are never reused); its index.
int32_t Path_Add();
void Path_Delete(int32_t index);
// Replaces the table with the paths of a package.
void Path_LoadAll(const package::Game& game);
void Path_FreeAll();

// The path kind of the built-ins: an index naming no path is passed over
// without a message.
struct PathKind {
  using Item = CPath;
  static CPath* Find(int32_t index) { return Path_Find(index); }
};

// ---- instance path motion ----
// path_start: path -1 (or any negative index) ends the path motion.
void Instance_StartPath(CInstance* instance, int32_t path, float speed, float scale, float orientation, bool relative,
                        int32_t endAction);
// One step along the path; true when the end was reached in this step while
// the path speed is not 0 (the caller raises End Of Path).
bool Instance_FollowPath(CInstance* instance);
void Instance_SetPathPosition(CInstance* instance, float p);
void Instance_SetPathPositionPrevious(CInstance* instance, float p);
