// Grids: rectangles, disks, grid-to-grid copies, statistics, searches, sort.
#include <set>
#include <utility>
#include <vector>

#include "ds_test_util.h"
#include "runner/data/data_hooks.h"

using DsGrid = DsTest;

namespace {

// Reads the real member without checking the kind, so the numbers mean something only for rows
// without strings. The row must exist, since the cell pointer is used unchecked.
std::vector<double> Row(const CDS_Grid& g, int32_t y) {
  std::vector<double> out;
  for (int32_t x = 0; x < g.Width(); ++x) out.push_back(g.Cell(x, y)->real);
  return out;
}

void Set(CDS_Grid& g, int32_t x, int32_t y, double v) {
  RValue r = MakeReal(v);
  CDS_Grid::CellOp(GRID_OP_SET, g.Cell(x, y), &r);
}

void SetText(CDS_Grid& g, int32_t x, int32_t y, const char* t) {
  RValue r = Str(t);
  CDS_Grid::CellOp(GRID_OP_SET, g.Cell(x, y), &r);
  // The cell took its own reference when it was set, so dropping this one leaves the cell as the
  // only holder.
  RValue_Release(&r);
}

// Collects the (x, y) of each cell whose real is not 0. A set compares the same whatever order the
// cells were visited in.
std::set<std::pair<int, int>> Marked(const CDS_Grid& g) {
  std::set<std::pair<int, int>> out;
  for (int32_t x = 0; x < g.Width(); ++x)
    for (int32_t y = 0; y < g.Height(); ++y)
      if (g.Cell(x, y)->real != 0) out.insert({x, y});
  return out;
}

}  // namespace

TEST_F(DsGrid, RegionsClipWithCornersInAnyOrder) {
  CDS_Grid g(3, 2);
  RValue seven = MakeReal(7);
  // The corners are swapped and clipped to columns 0 to 2 and rows 0 to 1: six cells of 7, hence
  // the sum of 42.
  g.RegionOp(GRID_OP_SET, 5, 5, -2, -2, &seven);
  EXPECT_EQ(g.RegionSum(0, 0, 2, 1, false), 42.0);
  // Rows 0 to 9 clip to 0 and 1, so only column 1 is multiplied: 7 x 7 = 49.
  g.RegionOp(GRID_OP_MULTIPLY, 1, 0, 1, 9, &seven);
  EXPECT_EQ(Row(g, 1), (std::vector<double>{7, 49, 7}));
  CDS_Grid negative(-3, 4);
  EXPECT_EQ(negative.Width(), 0);
}

TEST_F(DsGrid, CellOperationsByKind) {
  CDS_Grid g(2, 1);
  SetText(g, 0, 0, "ab");
  RValue cd = Str("cd");
  CDS_Grid::CellOp(GRID_OP_ADD, g.Cell(0, 0), &cd);
  EXPECT_EQ(TextOf(g.Cell(0, 0)), "abcd");
  // Multiplying strings has no meaning here and leaves the text as it was.
  CDS_Grid::CellOp(GRID_OP_MULTIPLY, g.Cell(0, 0), &cd);
  EXPECT_EQ(TextOf(g.Cell(0, 0)), "abcd");
  CDS_Grid::CellOp(GRID_OP_ADD, g.Cell(1, 0), &cd);  // a real and a string: set
  EXPECT_EQ(TextOf(g.Cell(1, 0)), "cd");
  RValue_Release(&cd);
}

// A cell set from its own value keeps it: the string's only reference is
// the cell's, and an ownerless array stored into a cell is the cell's own.
TEST_F(DsGrid, SetStoresItsOwnValueAndOwnsAnOwnerlessArray) {
  CDS_Grid g(2, 1);
  SetText(g, 0, 0, "kept");
  ASSERT_EQ(g.Cell(0, 0)->str->references, 1);
  // Source and target are the same cell: releasing the old value before taking the new one would
  // free the string being stored.
  CDS_Grid::CellOp(GRID_OP_SET, g.Cell(0, 0), g.Cell(0, 0));
  EXPECT_EQ(TextOf(g.Cell(0, 0)), "kept");
  EXPECT_EQ(g.Cell(0, 0)->str->references, 1);

  RValue array = MakeUndefined();
  array.kind = KIND_ARRAY;
  array.arr = RefArray_Create(nullptr);
  CDS_Grid::CellOp(GRID_OP_SET, g.Cell(1, 0), &array);
  EXPECT_EQ(g.Cell(1, 0)->arr, array.arr);
  EXPECT_EQ(array.arr->references, 2);
  EXPECT_EQ(array.arr->owner, g.Cell(1, 0));
  // Drops the local reference, leaving one, so the self-store below works on an array that only
  // the cell keeps alive.
  RValue_Release(&array);
  CDS_Grid::CellOp(GRID_OP_SET, g.Cell(1, 0), g.Cell(1, 0));
  ASSERT_EQ(g.Cell(1, 0)->Kind(), KIND_ARRAY);
  EXPECT_EQ(g.Cell(1, 0)->arr->references, 1);
  EXPECT_EQ(g.Cell(1, 0)->arr->owner, g.Cell(1, 0));
}

TEST_F(DsGrid, DisksIncludeTheirBoundary) {
  RValue one = MakeReal(1);
  CDS_Grid g(3, 3);
  // The four side cells lie exactly 1 from the centre and count; the corners lie about 1.41 away
  // and do not. A radius of 1.5 takes in all nine.
  g.DiskOp(GRID_OP_SET, 1, 1, 1, &one);
  EXPECT_EQ(Marked(g), (std::set<std::pair<int, int>>{{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}}));
  CDS_Grid all(3, 3);
  all.DiskOp(GRID_OP_SET, 1, 1, 1.5, &one);
  EXPECT_EQ(Marked(all).size(), 9u);
  // The last argument asks for the mean: five ones divided by five cells.
  EXPECT_EQ(all.DiskSum(1, 1, 1, true), 1.0);
  int32_t x = -1, y = -1;
  EXPECT_FALSE(g.DiskFind(1e300, 0, 2, &one, &x, &y));  // far outside: nothing visited
}

// The scan starts at the column and row xm - r and ym - r: a negative radius
// starts it past the centre, so the disk around (1, 1) covers no cell.
TEST_F(DsGrid, NegativeRadiusStartsTheScanPastTheCentre) {
  RValue one = MakeReal(1), two = MakeReal(2);
  CDS_Grid g(3, 3);
  g.RegionOp(GRID_OP_SET, 0, 0, 2, 2, &one);
  g.DiskOp(GRID_OP_SET, 1, 1, -1, &two);
  // 1.9 + 1.2 = 3.1 gives 3, while the last column and row are 2.
  g.DiskOp(GRID_OP_SET, 1.9, 1.9, -1.2, &two);  // starts at column and row 3, outside
  EXPECT_EQ(g.RegionSum(0, 0, 2, 2, false), 9.0);
  EXPECT_EQ(g.DiskSum(1, 1, -1, false), 0.0);
  int32_t x = -1, y = -1;
  EXPECT_FALSE(g.DiskFind(1, 1, -1, &one, &x, &y));
  RValue out = MakeUndefined();
  EXPECT_FALSE(g.DiskExtreme(1, 1, -1, 1, &out));
}

TEST_F(DsGrid, GridRegionCopiesReadBeforeTheyOverwrite) {
  CDS_Grid g(3, 1);
  for (int x = 0; x < 3; ++x) Set(g, x, 0, x + 1);
  // Source columns 0 and 1 overlap target columns 1 and 2. Copying cell by cell from the left
  // without a buffer would give 1, 1, 1.
  g.GridRegionOp(GRID_OP_SET, g, 0, 0, 1, 0, 1, 0);
  EXPECT_EQ(Row(g, 0), (std::vector<double>{1, 1, 2}));

  CDS_Grid src(3, 1), dst(3, 1);
  for (int x = 0; x < 3; ++x) Set(src, x, 0, x + 1);
  // Source column 0 would land at -1 and is dropped; columns 1 and 2 land at 0 and 1, and target
  // column 2 stays 0.
  dst.GridRegionOp(GRID_OP_SET, src, 0, 0, 2, 0, -1, 0);  // starts one column further right
  EXPECT_EQ(Row(dst, 0), (std::vector<double>{2, 3, 0}));
}

TEST_F(DsGrid, StatisticsAndSearches) {
  CDS_Grid g(2, 2);
  SetText(g, 0, 0, "b");
  Set(g, 0, 1, 7);
  SetText(g, 1, 0, "c");
  RValue out = MakeUndefined();
  ASSERT_TRUE(g.RegionExtreme(0, 0, 1, 1, 1, &out));
  EXPECT_EQ(TextOf(&out), "c");  // the first cell is a string: only strings compete

  CDS_Grid m(3, 1);
  Set(m, 0, 0, 2);
  Set(m, 1, 0, 4);
  SetText(m, 2, 0, "x");
  // The string counts neither in the sum nor in the divisor: (2 + 4) / 2 = 3.
  EXPECT_EQ(m.RegionSum(0, 0, 2, 0, true), 3.0);
  EXPECT_FALSE(m.RegionExtreme(5, 5, 6, 6, 1, &out));

  CDS_Grid s(3, 2);
  Set(s, 2, 0, 9);
  Set(s, 0, 1, 9);
  RValue nine = MakeReal(9);
  int32_t x = -1, y = -1;
  // Both (2, 0) and (0, 1) hold 9, so the result shows the scan order; going row by row would find
  // (2, 0).
  ASSERT_TRUE(s.RegionFind(0, 0, 2, 1, &nine, &x, &y));
  EXPECT_EQ(x, 0);  // column 0 is scanned first
  EXPECT_EQ(y, 1);
  RValue_Release(&out);
}

TEST_F(DsGrid, SortMovesWholeRowsStringsFirst) {
  CDS_Grid g(2, 4);
  Set(g, 0, 0, 3);
  Set(g, 1, 0, 30);
  SetText(g, 0, 1, "z");
  Set(g, 0, 2, 1);
  Set(g, 1, 2, 10);
  Set(g, 0, 3, 2);
  Set(g, 1, 3, 20);
  // Sorts by column 0, ascending: "z", 1, 2, 3. The values in column 1 travel with their rows.
  g.Sort(0, 1);
  EXPECT_EQ(TextOf(g.Cell(0, 0)), "z");
  EXPECT_EQ(Row(g, 1), (std::vector<double>{1, 10}));
  EXPECT_EQ(Row(g, 3), (std::vector<double>{3, 30}));
  g.Sort(5, 1);  // no such column
  g.Sort(-1, -1);
  EXPECT_EQ(Row(g, 1), (std::vector<double>{1, 10}));
  g.Sort(0, -1);
  EXPECT_EQ(Row(g, 0), (std::vector<double>{3, 30}));
}

TEST_F(DsGrid, ResizeKeepsTheOverlap) {
  CDS_Grid g(2, 2);
  Set(g, 1, 1, 5);
  g.Resize(3, 3);
  EXPECT_EQ(g.Cell(1, 1)->real, 5.0);
  EXPECT_EQ(g.Cell(2, 2)->real, 0.0);
  // Shrinking drops the 5 at (1, 1); the sum then clips to the one cell left, which is 0.
  g.Resize(1, 1);
  EXPECT_EQ(g.RegionSum(0, 0, 9, 9, false), 0.0);
  CDS_Grid copy(7, 7);
  copy.Assign(g);
  EXPECT_EQ(copy.Width(), 1);
}

TEST_F(DsGrid, ShuffleDraws32NumbersPerCell) {
  // Static, so the lambda can count without a capture, as a plain function pointer requires.
  static int draws;
  draws = 0;
  Data_SetRandomSource([](int32_t) { return ++draws, 0; });
  CDS_Grid g(1, 1);
  g.Shuffle();
  EXPECT_EQ(draws, 32);
  CDS_Grid big(3, 2);
  draws = 0;
  big.Shuffle();
  EXPECT_EQ(draws, 32 * 6);
  // The source outlives this test unless it is reset here.
  Data_SetRandomSource(nullptr);
}

TEST_F(DsGrid, WideGridWithoutRowsHasNoCellsToVisit) {
  CDS_Grid g(1, 1);
  ASSERT_TRUE(g.ReadFromString("59020000FFFFFF7F00000000", false));
  EXPECT_EQ(g.Width(), 0x7FFFFFFF);
  EXPECT_EQ(g.Height(), 0);
  EXPECT_EQ(g.WriteToString(), "59020000FFFFFF7F00000000");
  RValue one = MakeReal(1);
  // With no rows the clipped region is empty, although the column range reaches the largest
  // int32_t, where an inclusive loop counter would overflow.
  g.RegionOp(GRID_OP_SET, 0, 0, 0x7FFFFFFF, 5, &one);
  EXPECT_EQ(g.RegionSum(0, 0, 0x7FFFFFFF, 5, false), 0.0);
}
