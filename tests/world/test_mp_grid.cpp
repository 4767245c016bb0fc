// Motion-planning grids: blocking cells, the breadth-first search and the
// path it writes, diagonal rules, and copying into a data-structure grid.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "runner/data/ds.h"
#include "runner/shell/command_line.h"
#include "runner/shell/error_report.h"
#include "runner/world/draw_services.h"
#include "runner/world/mp_grid.h"
#include "runner/world/path.h"

namespace {

using Points = std::vector<std::pair<float, float>>;

Points PointsOf(const CPath& p) {
  Points out;
  for (int32_t k = 0; k < p.GetNumber(); ++k) out.push_back({p.GetPoint(k).x, p.GetPoint(k).y});
  return out;
}

class Grid : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Options.noErrorForm = true;
    Error_ClearAborting();
    grid = Grid_Create(0, 0, 10, 10, 10, 10);
    path = Path_Add();
  }
  void TearDown() override {
    Grid_FreeAll();
    Path_FreeAll();
    Ds_DestroyAll();
  }
  CPath& P() { return *Path_Find(path); }
  bool Find(int x1, int y1, int x2, int y2, bool diag) { return Grid_FindPath(grid, path, x1, y1, x2, y2, diag); }
  void ExpectAllCellsSettled() {
    for (int i = 0; i < 10; ++i) {
      for (int j = 0; j < 10; ++j) {
        const int v = Grid_GetCell(grid, i, j);
        EXPECT_TRUE(v == 0 || v == -1) << i << "," << j << " = " << v;
      }
    }
  }
  int grid = -1, path = -1;
};

TEST_F(Grid, StraightRunsThroughCellCentres) {
  ASSERT_TRUE(Find(5, 5, 25, 5, false));
  EXPECT_EQ(PointsOf(P()), (Points{{5, 5}, {15, 5}, {25, 5}}));
  EXPECT_FALSE(P().IsClosed());
  EXPECT_EQ(P().GetKind(), kPathStraight);

  ASSERT_TRUE(Find(2, 3, 7, 8, false));
  EXPECT_EQ(PointsOf(P()), (Points{{2, 3}, {7, 8}})) << "same cell: start and goal only";
  ExpectAllCellsSettled();
}

// Of several equally short routes the path is the one read back from the
// goal by trying west, east, north and south in turn: here west along the
// goal's row, then north up the start's column.
TEST_F(Grid, ReadsTheRouteBackWestEastNorthSouth) {
  ASSERT_TRUE(Find(5, 5, 25, 25, false));
  EXPECT_EQ(PointsOf(P()), (Points{{5, 5}, {5, 15}, {5, 25}, {15, 25}, {25, 25}}));
  ASSERT_TRUE(Find(25, 25, 5, 5, false));
  EXPECT_EQ(PointsOf(P()), (Points{{25, 25}, {25, 15}, {25, 5}, {15, 5}, {5, 5}}));
  ExpectAllCellsSettled();
}

TEST_F(Grid, GoesAroundAnObstacle) {
  Grid_AddRectangle(grid, 10, 0, 19, 89);  // column 1, rows 0..8
  ASSERT_TRUE(Find(5, 5, 25, 5, false));
  const Points pts = PointsOf(P());
  // Down column 0, across row 9, up column 2: 20 cell steps.
  ASSERT_EQ(pts.size(), 21u);
  EXPECT_EQ(pts.front(), (std::pair{5.f, 5.f}));
  EXPECT_EQ(pts.back(), (std::pair{25.f, 5.f}));
  for (size_t k = 1; k < pts.size(); ++k) {
    const int i = static_cast<int>(pts[k].first) / 10, j = static_cast<int>(pts[k].second) / 10;
    EXPECT_EQ(Grid_GetCell(grid, i, j), 0) << "through a free cell";
    const float step = std::abs(pts[k].first - pts[k - 1].first) + std::abs(pts[k].second - pts[k - 1].second);
    EXPECT_EQ(step, 10) << "one orthogonal cell at a time, point " << k;
  }
  EXPECT_EQ(pts[9], (std::pair{5.f, 95.f}));
  EXPECT_EQ(pts[10], (std::pair{15.f, 95.f}));
  ExpectAllCellsSettled();
}

TEST_F(Grid, EnclosedGoalFailsAndLeavesThePath) {
  P().AddPoint(1, 2, 100);
  for (auto [i, j] : {std::pair{4, 5}, {6, 5}, {5, 4}, {5, 6}}) Grid_AddCell(grid, i, j);
  EXPECT_FALSE(Find(5, 5, 55, 55, false));
  EXPECT_EQ(PointsOf(P()), (Points{{1, 2}}));
  ExpectAllCellsSettled();
  EXPECT_EQ(Grid_GetCell(grid, 4, 5), -1) << "blocked cells stay blocked";
  // The corners are open: diagonals may not squeeze past the blocked sides.
  EXPECT_FALSE(Find(5, 5, 55, 55, true));
  ExpectAllCellsSettled();
}

TEST_F(Grid, RefusesBadEndsWithoutSearching) {
  Grid_AddCell(grid, 3, 3);
  P().AddPoint(1, 2, 100);
  for (auto [x1, y1, x2, y2] : {std::tuple{-1, 5, 5, 5}, {5, 5, 100, 5}, {35, 35, 5, 5}, {5, 5, 35, 35}}) {
    EXPECT_FALSE(Find(x1, y1, x2, y2, true)) << x1 << "," << y1 << " -> " << x2 << "," << y2;
  }
  EXPECT_FALSE(Grid_FindPath(grid, 99, 5, 5, 15, 5, false)) << "no such path";
  EXPECT_FALSE(Grid_FindPath(77, path, 5, 5, 15, 5, false)) << "no such grid";
  EXPECT_EQ(PointsOf(P()), (Points{{1, 2}}));
}

TEST_F(Grid, DiagonalsNeverCutABlockedCorner) {
  ASSERT_TRUE(Find(5, 5, 25, 25, true));
  EXPECT_EQ(PointsOf(P()), (Points{{5, 5}, {15, 15}, {25, 25}}));

  Grid_AddCell(grid, 1, 0);  // east of the start
  ASSERT_TRUE(Find(5, 5, 25, 25, true));
  EXPECT_EQ(PointsOf(P()), (Points{{5, 5}, {5, 15}, {15, 25}, {25, 25}}));

  ASSERT_TRUE(Find(5, 5, 25, 25, false));
  EXPECT_EQ(PointsOf(P()).size(), 5u) << "four orthogonal steps";
}

TEST_F(Grid, CellsAndRectangles) {
  Grid_AddCell(grid, 2, 3);
  EXPECT_EQ(Grid_GetCell(grid, 2, 3), -1);
  Grid_AddCell(grid, 10, 0);  // outside: nothing
  EXPECT_EQ(Grid_GetCell(grid, 10, 0), -1) << "outside reads blocked";
  EXPECT_EQ(Grid_GetCell(grid, 9, 0), 0);
  Grid_ClearCell(grid, 2, 3);
  EXPECT_EQ(Grid_GetCell(grid, 2, 3), 0);

  // Corners in any order, clipped to the grid.
  Grid_AddRectangle(grid, 35, 25, 15, -40);
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 10; ++j) {
      const bool inside = i >= 1 && i <= 3 && j <= 2;
      EXPECT_EQ(Grid_GetCell(grid, i, j), inside ? -1 : 0) << i << "," << j;
    }
  }
  Grid_ClearRectangle(grid, 20, 0, 39, 9);
  EXPECT_EQ(Grid_GetCell(grid, 2, 0), 0);
  EXPECT_EQ(Grid_GetCell(grid, 1, 0), -1);
  Grid_ClearAll(grid);
  EXPECT_EQ(Grid_GetCell(grid, 1, 0), 0);

  // Division truncates towards zero: a rectangle just left of the grid still
  // reaches column 0.
  const int shifted = Grid_Create(100, 0, 4, 4, 10, 10);
  Grid_AddRectangle(shifted, 92, 0, 95, 5);
  EXPECT_EQ(Grid_GetCell(shifted, 0, 0), -1);
  EXPECT_EQ(Grid_GetCell(shifted, 1, 0), 0);
}

// Positions far apart in the 32-bit range: the distances from the grid's
// corner and its far edges do not fit 32 bits, and are still measured
// right.
TEST_F(Grid, CoordinatesNearTheEndsOfTheRange) {
  const int far = Grid_Create(1000000000, 0, 4, 4, 10, 10);
  Grid_AddRectangle(far, -2000000000, 0, 1000000005, 5);
  EXPECT_EQ(Grid_GetCell(far, 0, 0), -1) << "a rectangle from far left into column 0";
  EXPECT_EQ(Grid_GetCell(far, 1, 0), 0);

  // The grid's right edge, 2147484000, lies past the largest 32-bit value.
  const int edge = Grid_Create(2147483000, 0, 10, 1, 100, 10);
  ASSERT_TRUE(Grid_FindPath(edge, path, 2147483005, 5, 2147483205, 5, false));
  EXPECT_EQ(PointsOf(P()), (Points{{2147483005.f, 5}, {2147483150.f, 5}, {2147483205.f, 5}}));
  EXPECT_FALSE(Grid_FindPath(edge, path, -2147483000, 5, 2147483205, 5, false)) << "start left of the grid";
}

TEST_F(Grid, IdsAreReused) {
  const int second = Grid_Create(0, 0, 2, 2, 1, 1);
  EXPECT_EQ(second, grid + 1);
  Grid_Destroy(grid);
  EXPECT_FALSE(Grid_Exists(grid));
  EXPECT_EQ(Grid_GetCell(grid, 0, 0), -1);
  EXPECT_EQ(Grid_Create(0, 0, 2, 2, 1, 1), grid) << "the first free entry";
  // A size whose cells cannot be counted is refused rather than allocated.
  EXPECT_EQ(Grid_Create(0, 0, 100000, 100000, 1, 1), -1);
  EXPECT_NE(Error_LastText().find("grid too large"), std::string::npos);
}

// Cell sizes are kept as given. Cells of size 0 or less hold no point, so
// such a grid finds no path; a rectangle is measured with the size as it is
// (a negative one too), and cells of no width cover nothing.
TEST_F(Grid, CellSizesOfZeroOrLessAreKept) {
  P().AddPoint(1, 2, 100);
  struct Case {
    int32_t size;
    int32_t x;            // the corner of a one-point rectangle, at x = y
    int32_t blockedCell;  // the cell (k, k) it blocks; -1: none
  } cases[] = {{0, 1, -1}, {-10, -5, 0}, {-10, 5, 0}, {-10, -15, 1}, {-10, 15, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << ", point " << c.x);
    const int g = Grid_Create(0, 0, 3, 3, c.size, c.size);
    Grid_AddRectangle(g, c.x, c.x, c.x, c.x);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Grid_GetCell(g, k, k), k == c.blockedCell ? -1 : 0) << k;
    for (int x : {-15, -5, 0, 1, 2, 5, 15}) EXPECT_FALSE(Grid_FindPath(g, path, x, x, 0, 0, true)) << x;
    Grid_Destroy(g);
  }
  EXPECT_EQ(PointsOf(P()), (Points{{1, 2}}));
}

TEST_F(Grid, DrawsEveryCellInItsColour) {
  static std::vector<std::pair<float, uint32_t>> drawn;
  drawn.clear();
  const GraphicsInterface saved = Graphics();
  GraphicsInterface graphics = saved;
  graphics.world.gridRectangle = [](float x1, float, float x2, float, uint32_t c) { drawn.emplace_back(x2 - x1, c); };
  Graphics_Install(graphics);
  const int small = Grid_Create(0, 0, 2, 1, 8, 8);
  Grid_AddCell(small, 1, 0);
  Grid_Draw(small);
  EXPECT_EQ(drawn, (std::vector<std::pair<float, uint32_t>>{{8.f, 32768u}, {8.f, 255u}}));
  Graphics_Install(saved);
}

TEST_F(Grid, CopiesIntoADataStructureGrid) {
  Grid_AddCell(grid, 3, 1);
  const int32_t wrong = DsGetGridTable().Insert(new CDS_Grid(5, 10));
  const RValue seven = MakeReal(7);
  DsGetGridTable().Get(wrong)->Clear(&seven);
  Grid_ToDsGrid(grid, wrong);
  EXPECT_NE(Error_LastText().find("Error, grid sizes do not match (mp_grid_to_ds_grid) "), std::string::npos);
  EXPECT_EQ(DsGetGridTable().Get(wrong)->Cell(0, 0)->real, 7) << "nothing copied";

  Grid_ToDsGrid(grid, 999);
  EXPECT_NE(Error_LastText().find("Invalid source or destination grid"), std::string::npos);

  const int32_t right = DsGetGridTable().Insert(new CDS_Grid(10, 10));
  Grid_ToDsGrid(grid, right);
  EXPECT_EQ(DsGetGridTable().Get(right)->Cell(3, 1)->real, -1);
  EXPECT_EQ(DsGetGridTable().Get(right)->Cell(1, 3)->real, 0);
}

}  // namespace
