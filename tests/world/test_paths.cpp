// Paths: computed points, positions along the length, editing, and instances
// following a path with each end action.
#include <cmath>

#include "runner/world/collision.h"
#include "runner/world/path.h"
#include "world_fixture.h"

using namespace wt;

namespace {

CPath Square(bool closed, int32_t kind = kPathStraight, int32_t precision = 4) {
  CPath p;
  p.SetClosed(closed);
  p.SetKind(kind);
  p.SetPrecision(precision);
  for (auto [x, y] : {std::pair{0.f, 0.f}, {100.f, 0.f}, {100.f, 100.f}, {0.f, 100.f}}) p.AddPoint(x, y, 100);
  return p;
}

struct At {
  double pos;
  float x, y;
};

void ExpectPositions(const CPath& p, std::initializer_list<At> cases) {
  for (const At& c : cases) {
    const PathComputedPoint got = p.GetPosition(c.pos);
    EXPECT_FLOAT_EQ(got.x, c.x) << "pos " << c.pos;
    EXPECT_FLOAT_EQ(got.y, c.y) << "pos " << c.pos;
  }
}

TEST(Paths, StraightClosedSquare) {
  const CPath p = Square(true);
  EXPECT_EQ(p.Computed().size(), 5u);
  EXPECT_FLOAT_EQ(p.GetLength(), 400);
  EXPECT_FLOAT_EQ(p.GetTime(), 400);
  ExpectPositions(p, {{0.5, 100, 100}, {0, 0, 0}, {-1, 0, 0}, {0.125, 50, 0}, {0.875, 0, 50}, {1, 0, 0}, {7, 0, 0}});
}

TEST(Paths, StraightOpenSquare) {
  const CPath p = Square(false);
  EXPECT_EQ(p.Computed().size(), 4u);
  EXPECT_FLOAT_EQ(p.GetLength(), 300);
  ExpectPositions(p, {{0.5, 100, 50}, {1, 0, 100}, {1.0 / 3, 100, 0}});
}

TEST(Paths, SmoothClosedSquareAtPrecisionOne) {
  // One depth level puts one point at each corner, a quarter of the way in.
  const CPath p = Square(true, kPathSmooth, 1);
  ASSERT_EQ(p.Computed().size(), 5u);
  EXPECT_FLOAT_EQ(p.GetLength(), 300);
  ExpectPositions(p, {{0, 87.5, 12.5}, {0.25, 87.5, 87.5}, {0.125, 87.5, 50}, {0.5, 12.5, 87.5}, {1, 87.5, 12.5}});
}

// At depth 0 a closed curve has no subdivision points, so there is no first
// computed point to close it with: the path is empty, as one without points.
TEST(Paths, SmoothClosedPathAtPrecisionZeroIsEmpty) {
  const CPath p = Square(true, kPathSmooth, 0);
  EXPECT_TRUE(p.Computed().empty());
  EXPECT_FLOAT_EQ(p.GetLength(), 0);
  const PathComputedPoint at = p.GetPosition(0.5);
  EXPECT_FLOAT_EQ(at.x, 0);
  EXPECT_FLOAT_EQ(at.y, 0);
  EXPECT_FLOAT_EQ(at.speed, 100);
  // Open, the same depth keeps its first and last control points.
  EXPECT_EQ(Square(false, kPathSmooth, 0).Computed().size(), 2u);
}

TEST(Paths, SmoothOpenPaths) {
  CPath two;
  two.SetClosed(false);
  two.SetKind(kPathSmooth);
  two.AddPoint(0, 0, 100);
  two.AddPoint(100, 0, 100);
  EXPECT_EQ(two.Computed().size(), 2u) << "first and last point only";
  EXPECT_FLOAT_EQ(two.GetLength(), 100);

  CPath three = Square(false, kPathSmooth, 1);
  three.DeletePoint(3);
  ASSERT_EQ(three.Computed().size(), 3u);
  ExpectPositions(three, {{0, 0, 0}, {1, 100, 100}});
  EXPECT_FLOAT_EQ(three.Computed()[1].x, 87.5f);
  EXPECT_FLOAT_EQ(three.Computed()[1].y, 12.5f);

  // A deeper smooth curve stays inside the control points' hull and ends on them.
  CPath deep = Square(false, kPathSmooth, 8);
  EXPECT_GT(deep.Computed().size(), 10u);
  for (const PathComputedPoint& c : deep.Computed()) {
    EXPECT_GE(c.x, 0);
    EXPECT_LE(c.x, 100);
    EXPECT_GE(c.y, 0);
    EXPECT_LE(c.y, 100);
  }
  ExpectPositions(deep, {{0, 0, 0}, {1, 0, 100}});
}

TEST(Paths, SpeedAndTimeFollowThePoints) {
  CPath p;
  p.SetClosed(false);
  p.AddPoint(0, 0, 100);
  p.AddPoint(100, 0, 50);
  EXPECT_FLOAT_EQ(p.GetTime(), 100 / 0.75f);
  EXPECT_FLOAT_EQ(p.GetSpeed(0.5), 75);

  // Each segment's time is added to the sum as it is, and the sum is rounded
  // once per segment: 100 / 0.75 + 100 / 0.7 is 276.1904602... in single
  // precision, where rounding each segment's time first gives 276.1904907.
  p.AddPoint(100, 100, 90);
  EXPECT_EQ(p.GetTime(), 276.1904602050781f);
}

TEST(Paths, EditingAndItsLimits) {
  CPath p;
  p.SetPrecision(12);
  EXPECT_EQ(p.GetPrecision(), 8);
  p.SetPrecision(-3);
  EXPECT_EQ(p.GetPrecision(), 0);
  p.SetKind(5);
  EXPECT_EQ(p.GetKind(), kPathStraight);
  EXPECT_TRUE(p.IsClosed()) << "new paths are closed";

  float cx, cy;
  p.GetCentre(&cx, &cy);
  EXPECT_EQ(cx, 0);
  EXPECT_EQ(cy, 0);
  const PathPoint dummy = p.GetPoint(0);
  EXPECT_EQ(dummy.speed, 1);
  ExpectPositions(p, {{0.5, 0, 0}});
  EXPECT_EQ(p.GetSpeed(0.5), 100);

  p.SetClosed(false);
  EXPECT_EQ(p.AddPoint(0, 0, 100), 0);
  EXPECT_EQ(p.AddPoint(10, 0, 100), 1);
  p.InsertPoint(1, 5, 5, 100);
  p.InsertPoint(4, 1, 1, 100);  // beyond the end: nothing
  p.ChangePoint(3, 9, 9, 9);    // out of range: nothing
  p.DeletePoint(-1);            // out of range: nothing
  ASSERT_EQ(p.GetNumber(), 3);
  EXPECT_EQ(p.GetPoint(1).y, 5);

  p.Reverse();
  EXPECT_EQ(p.GetPoint(0).x, 10);
  p.Mirror();  // about x = 5
  EXPECT_EQ(p.GetPoint(0).x, 0);
  p.Flip();  // about y = 2.5
  EXPECT_EQ(p.GetPoint(1).y, 0);
  EXPECT_EQ(p.GetPoint(0).y, 5);
  p.Shift(10, 10);
  p.Scale(2, 1);  // centre (15, 12.5)
  EXPECT_EQ(p.GetPoint(0).x, 5);
  EXPECT_EQ(p.GetPoint(2).x, 25);

  CPath q;
  q.SetClosed(false);
  q.AddPoint(0, 0, 100);
  q.AddPoint(10, 0, 100);
  q.Rotate(90);  // about (5, 0): the segment turns upright
  EXPECT_NEAR(q.GetPoint(0).x, 5, 1e-5);
  EXPECT_NEAR(q.GetPoint(0).y, 5, 1e-5);
  EXPECT_NEAR(q.GetPoint(1).y, -5, 1e-5);
  q.Append(q);
  EXPECT_EQ(q.GetNumber(), 4);
  q.Clear();
  EXPECT_EQ(q.GetNumber(), 0);
  EXPECT_EQ(q.GetLength(), 0);
}

TEST(Paths, LoadsFromPackageRecords) {
  package::Game game;
  package::Path rec;
  rec.kind = 1;
  rec.closed = true;
  rec.precision = 1;
  for (auto [x, y] : {std::pair{0.f, 0.f}, {100.f, 0.f}, {100.f, 100.f}, {0.f, 100.f}})
    rec.points.push_back({x, y, 100});
  game.paths.resize(3);
  game.paths[2] = rec;
  Path_LoadAll(game);
  EXPECT_FALSE(Path_Exists(0));
  ASSERT_TRUE(Path_Exists(2));
  EXPECT_FLOAT_EQ(Path_Find(2)->GetLength(), 300);
  EXPECT_EQ(Path_Find(2)->GetKind(), 1);

  // A kind word other than 1 is kept as read and computes as straight lines.
  rec.kind = 2;
  rec.closed = false;
  game.paths[1] = rec;
  Path_LoadAll(game);
  ASSERT_TRUE(Path_Exists(1));
  EXPECT_EQ(Path_Find(1)->GetKind(), 2);
  EXPECT_FLOAT_EQ(Path_Find(1)->GetLength(), 300);
  EXPECT_EQ(Path_Find(1)->GetNumber(), 4);
  EXPECT_EQ(Path_Add(), 3) << "at the end: the package's empty entries stay empty";
  EXPECT_FALSE(Path_Exists(0));
  Path_FreeAll();
  EXPECT_EQ(Path_Count(), 0);
}

class PathMotion : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Obj(0, "walker");
    inst = new CInstance(30, 40, 100001, 0, false);
    auto* line = new CPath();
    line->SetClosed(false);
    line->AddPoint(0, 0, 100);
    line->AddPoint(100, 0, 100);
    Path_Set(0, line);
  }
  void TearDown() override {
    delete inst;
    Path_FreeAll();
    WorldTest::TearDown();
  }
  CInstance* inst = nullptr;
};

TEST_F(PathMotion, StartPlacesTheInstance) {
  Instance_StartPath(inst, 0, 4, 1, 0, false, 0);
  EXPECT_EQ(inst->path_index, 0);
  EXPECT_EQ(inst->x, 0) << "absolute: moved onto the path";
  EXPECT_EQ(inst->y, 0);

  inst->SetPosition(30, 40);
  Instance_StartPath(inst, 0, -4, 1, 0, true, 0);
  EXPECT_EQ(inst->path_position, 1) << "negative speed starts at the end";
  EXPECT_EQ(inst->pathOriginX, 30);
  EXPECT_EQ(inst->x, 30) << "relative: stays put";

  auto* dot = new CPath();
  dot->SetClosed(false);
  dot->AddPoint(5, 5, 100);
  Path_Set(1, dot);
  for (int32_t bad : {1, 7}) {
    Instance_StartPath(inst, bad, 4, 1, 0, true, 0);
    EXPECT_EQ(inst->path_index, -1) << bad;
  }
  Instance_StartPath(inst, 0, 4, -1, 0, true, 0);
  EXPECT_EQ(inst->path_index, -1) << "negative scale";
}

TEST_F(PathMotion, StepsAlongThePathAndLeavesNoSpeed) {
  Instance_StartPath(inst, 0, 4, 1, 0, true, 0);
  EXPECT_FALSE(Instance_FollowPath(inst));
  EXPECT_FLOAT_EQ(inst->path_position, 0.04f);
  EXPECT_FLOAT_EQ(inst->x, 34);
  EXPECT_FLOAT_EQ(inst->y, 40);
  EXPECT_EQ(inst->speed, 0);
  EXPECT_EQ(inst->hspeed, 0);
  EXPECT_EQ(inst->vspeed, 0);
  EXPECT_EQ(inst->direction, 0);

  // Half the point speed, half the advance; scale 2 halves it again but doubles the distance.
  Path_Find(0)->ChangePoint(0, 0, 0, 50);
  Path_Find(0)->ChangePoint(1, 100, 0, 50);
  Instance_StartPath(inst, 0, 4, 2, 90, true, 0);
  Instance_FollowPath(inst);
  EXPECT_FLOAT_EQ(inst->path_position, 0.01f);
  EXPECT_NEAR(inst->x, 34, 1e-4);
  EXPECT_NEAR(inst->y, 38, 1e-4) << "orientation 90 turns the path upwards";
  EXPECT_NEAR(inst->direction, 90, 1e-4);
}

// At scale 0 a step that does not move (path speed 0, or point speed 0 where
// the instance is) keeps its position, and the instance stays on the path's
// origin instead of taking undefined coordinates.
TEST_F(PathMotion, AStillStepAtScaleZeroKeepsThePositionAndTheInstance) {
  const struct { float pathSpeed, pointSpeed; } cases[] = {{0, 100}, {4, 0}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "path speed " << c.pathSpeed << ", point speed " << c.pointSpeed);
    Path_Find(0)->ChangePoint(0, 0, 0, c.pointSpeed);
    Path_Find(0)->ChangePoint(1, 100, 0, c.pointSpeed);
    inst->SetPosition(30, 40);
    Instance_StartPath(inst, 0, c.pathSpeed, 0, 0, true, 0);
    inst->path_position = 0.5f;
    EXPECT_FALSE(Instance_FollowPath(inst));
    EXPECT_EQ(inst->path_position, 0.5f);
    EXPECT_EQ(inst->path_index, 0);
    EXPECT_EQ(inst->x, 30);
    EXPECT_EQ(inst->y, 40);
  }
}

TEST_F(PathMotion, EndActions) {
  struct Case {
    int32_t action;
    float speed, before;
    bool reached;
    float position;
    int32_t index;
    float pathSpeed;
  };
  const Case cases[] = {
      {0, 4, 0.98f, true, 1, -1, 4},       // stop
      {0, -4, 0.02f, true, 1, -1, -4},     // stop at the start also leaves the position at 1
      {1, 4, 0.98f, true, 0.02f, 0, 4},    // restart
      {1, -4, 0.02f, true, 0.98f, 0, -4},  // restart from the start when going backwards
      {3, 10, 1.0f, true, 0.9f, 0, -10},   // reverse: 1.1 continues from 0.9
      {3, -10, 0.0f, true, 0.1f, 0, 10},   // reverse at the start
      {7, 4, 0.98f, true, 1, -1, 4},       // unknown: stop
      {0, 4, 0.5f, false, 0.54f, 0, 4},    // not at the end
  };
  for (const Case& c : cases) {
    Instance_StartPath(inst, 0, c.speed, 1, 0, true, c.action);
    inst->path_position = c.before;
    EXPECT_EQ(Instance_FollowPath(inst), c.reached) << c.action;
    EXPECT_NEAR(inst->path_position, c.position, 1e-5) << c.action;
    EXPECT_EQ(inst->path_index, c.index) << c.action;
    EXPECT_EQ(inst->path_speed, c.pathSpeed) << c.action;
  }

  // Continue: the origin moves on by the path's displacement.
  inst->SetPosition(30, 40);
  Instance_StartPath(inst, 0, 4, 1, 0, true, 2);
  inst->path_position = 0.98f;
  EXPECT_TRUE(Instance_FollowPath(inst));
  EXPECT_NEAR(inst->path_position, 0.02f, 1e-5);
  EXPECT_EQ(inst->pathOriginX, 130);
  EXPECT_NEAR(inst->x, 132, 1e-3);

  // Going backwards past the start, the origin moves back by it.
  inst->SetPosition(30, 40);
  Instance_StartPath(inst, 0, -4, 1, 0, true, 2);
  inst->path_position = 0.02f;
  EXPECT_TRUE(Instance_FollowPath(inst));
  EXPECT_NEAR(inst->path_position, 0.98f, 1e-5);
  EXPECT_EQ(inst->pathOriginX, -70);
  EXPECT_NEAR(inst->x, 28, 1e-3);
  EXPECT_EQ(inst->path_speed, -4);
}

TEST_F(PathMotion, MotionStageRaisesEndOfPath) {
  On(0, kEventOther, 8);
  Room(0, {});
  Order({0});
  Object_Lists_Build();
  StartRoom(0, true);
  CInstance* w = Spawn(0, 0, 0);
  Instance_StartPath(w, 0, 50, 1, 0, true, 0);
  Log().clear();
  DoAStep();
  EXPECT_TRUE(Log().empty()) << Text(Log());
  EXPECT_EQ(w->x, 50);
  DoAStep();
  EXPECT_EQ(Log(), (std::vector<Entry>{{kEventOther, 8, 0, w->id}})) << Text(Log());
  EXPECT_EQ(w->x, 100);
  EXPECT_EQ(w->path_index, -1);
}

}  // namespace
