#include "runner/world/mp_grid.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "runner/core/hook_audit.h"
#include "runner/data/ds.h"
#include "runner/shell/error_report.h"
#include "runner/world/collision.h"
#include "runner/world/draw_services.h"
#include "runner/world/instance.h"
#include "runner/world/path.h"
#include "runner/world/world_lifetime.h"

namespace {

constexpr int64_t kGridMaxCells = int64_t{1} << 28;

CGrid* Find(int32_t id) {
  if (id < 0 || id >= static_cast<int32_t>(g_WorldGame.grids.size())) return nullptr;
  return g_WorldGame.grids[id].get();
}

// The cells from the one at a to the one at b along one axis (in either
// order), clipped to the grid; false when none is left. Distances from the
// grid's corner are taken in 64 bits: two 32-bit positions can lie further
// apart than 32 bits hold.
bool CellSpan(int32_t a, int32_t b, int32_t origin, int32_t size, int32_t count, int32_t* first, int32_t* last) {
  // Cells of no width cover nothing (and the division below would be by zero).
  if (size == 0) return false;
  const int64_t from = std::max<int64_t>(0, (int64_t{std::min(a, b)} - origin) / size);
  const int64_t to = std::min<int64_t>(int64_t{count} - 1, (int64_t{std::max(a, b)} - origin) / size);
  if (from > to) return false;
  *first = static_cast<int32_t>(from);
  *last = static_cast<int32_t>(to);
  return true;
}

// The cell range covering a rectangle; false when it is empty.
bool CellRange(const CGrid& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* i1, int32_t* j1, int32_t* i2,
               int32_t* j2) {
  return CellSpan(x1, x2, g.left, g.cellWidth, g.hcells, i1, i2) &&
         CellSpan(y1, y2, g.top, g.cellHeight, g.vcells, j1, j2);
}

void FillRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
  CGrid* g = Find(id);
  if (!g) return;
  int32_t i1, j1, i2, j2;
  if (!CellRange(*g, x1, y1, x2, y2, &i1, &j1, &i2, &j2)) return;
  for (int32_t i = i1; i <= i2; ++i) {
    for (int32_t j = j1; j <= j2; ++j) g->At(i, j) = value;
  }
}

bool PointCell(const CGrid& g, int32_t x, int32_t y, int32_t* i, int32_t* j) {
  const int64_t dx = int64_t{x} - g.left, dy = int64_t{y} - g.top;
  if (dx < 0 || dx >= int64_t{g.hcells} * g.cellWidth || dy < 0 || dy >= int64_t{g.vcells} * g.cellHeight) {
    return false;
  }
  *i = static_cast<int32_t>(dx / g.cellWidth);
  *j = static_cast<int32_t>(dy / g.cellHeight);
  return true;
}

// Offsets of the neighbours in the order the flood gives them values.
constexpr int32_t kOrth[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};         // west, east, north, south
constexpr int32_t kFloodDiag[4][2] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};  // SW, NW, SE, NE
constexpr int32_t kWalkDiag[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};   // SW, SE, NW, NE

bool Flood(CGrid& g, int32_t goalI, int32_t goalJ, bool diagonal) {
  int32_t c;
  while (g_WorldProcess.gridSearch.Pop(&c)) {
    const int32_t i = c / g.vcells, j = c % g.vcells;
    if (i == goalI && j == goalJ) return true;
    const int32_t v = g.At(i, j) + 1;
    auto open = [&](int32_t di, int32_t dj) { return g.Inside(i + di, j + dj) && g.At(i + di, j + dj) == 0; };
    // Judged before any neighbour gets its value, so a diagonal step never
    // cuts past a blocked corner.
    const bool west = open(-1, 0), east = open(1, 0), north = open(0, -1), south = open(0, 1);
    bool diagOpen[4] = {false, false, false, false};
    if (diagonal) {
      diagOpen[0] = open(-1, 1) && south && west;
      diagOpen[1] = open(-1, -1) && north && west;
      diagOpen[2] = open(1, 1) && south && east;
      diagOpen[3] = open(1, -1) && north && east;
    }
    const bool orthOpen[4] = {west, east, north, south};
    auto take = [&](int32_t di, int32_t dj) {
      g.At(i + di, j + dj) = v;
      g_WorldProcess.gridSearch.Push((i + di) * g.vcells + j + dj);
    };
    for (int k = 0; k < 4; ++k) {
      if (orthOpen[k]) take(kOrth[k][0], kOrth[k][1]);
    }
    for (int k = 0; k < 4; ++k) {
      if (diagOpen[k]) take(kFloodDiag[k][0], kFloodDiag[k][1]);
    }
  }
  return false;
}

}  // namespace

int32_t Grid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight) {
  // The cell count is a 32-bit number; a size beyond it cannot be held.
  const int64_t count = static_cast<int64_t>(std::max(hcells, 0)) * std::max(vcells, 0);
  if (count > kGridMaxCells) {
    Error_Show_Action("mp_grid_create: grid too large", false);
    return -1;
  }
  auto g = std::make_unique<CGrid>();
  g->left = left;
  g->top = top;
  // A negative count would allocate a negative number of cells. The cell
  // sizes are kept as given, zero and negative ones too: such a grid holds
  // no point, so it finds no path.
  g->hcells = std::max(hcells, 0);
  g->vcells = std::max(vcells, 0);
  g->cellWidth = cellWidth;
  g->cellHeight = cellHeight;
  g->cells.assign(static_cast<size_t>(g->hcells) * g->vcells, kGridFree);
  for (size_t k = 0; k < g_WorldGame.grids.size(); ++k) {
    if (!g_WorldGame.grids[k]) {
      g_WorldGame.grids[k] = std::move(g);
      return static_cast<int32_t>(k);
    }
  }
  g_WorldGame.grids.push_back(std::move(g));
  return static_cast<int32_t>(g_WorldGame.grids.size()) - 1;
}

void Grid_Destroy(int32_t id) {
  if (Find(id)) g_WorldGame.grids[id].reset();
}

bool Grid_Exists(int32_t id) { return Find(id) != nullptr; }

void Grid_ClearAll(int32_t id) {
  if (CGrid* g = Find(id)) std::fill(g->cells.begin(), g->cells.end(), kGridFree);
}

void Grid_ClearCell(int32_t id, int32_t i, int32_t j) {
  CGrid* g = Find(id);
  if (g && g->Inside(i, j)) g->At(i, j) = kGridFree;
}

void Grid_AddCell(int32_t id, int32_t i, int32_t j) {
  CGrid* g = Find(id);
  if (g && g->Inside(i, j)) g->At(i, j) = kGridBlocked;
}

int32_t Grid_GetCell(int32_t id, int32_t i, int32_t j) {
  CGrid* g = Find(id);
  if (!g || !g->Inside(i, j)) return kGridBlocked;
  return g->At(i, j);
}

void Grid_ClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  FillRectangle(id, x1, y1, x2, y2, kGridFree);
}

void Grid_AddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  FillRectangle(id, x1, y1, x2, y2, kGridBlocked);
}

void Grid_AddInstance(int32_t id, CInstance* instance, bool precise) {
  CGrid* g = Find(id);
  if (!g || !instance) return;
  instance->UpdateBoundingBox();
  int32_t i1, j1, i2, j2;
  if (!CellRange(*g, instance->bbox_left, instance->bbox_top, instance->bbox_right, instance->bbox_bottom, &i1, &j1,
                 &i2, &j2)) {
    return;
  }
  for (int32_t i = i1; i <= i2; ++i) {
    for (int32_t j = j1; j <= j2; ++j) {
      if (!precise) {
        g->At(i, j) = kGridBlocked;
        continue;
      }
      if (g->At(i, j) == kGridBlocked) continue;
      const float l = static_cast<float>(g->CellX(i));
      const float t = static_cast<float>(g->CellY(j));
      const float r = static_cast<float>(g->CellX(i + 1) - 1);
      const float b = static_cast<float>(g->CellY(j + 1) - 1);
      if (Instance_CollisionRectangle(instance, l, t, r, b, true)) g->At(i, j) = kGridBlocked;
    }
  }
}

bool Grid_FindPath(int32_t id, int32_t pathIndex, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                   bool allowDiagonal) {
  CGrid* g = Find(id);
  CPath* path = Path_Find(pathIndex);
  if (!g || !path) return false;
  g_WorldProcess.gridSearch.Clear();
  int32_t si, sj, gi, gj;
  if (!PointCell(*g, xstart, ystart, &si, &sj) || g->At(si, sj) == kGridBlocked) return false;
  if (!PointCell(*g, xgoal, ygoal, &gi, &gj) || g->At(gi, gj) == kGridBlocked) return false;

  g->At(si, sj) = 1;
  g_WorldProcess.gridSearch.Push(si * g->vcells + sj);
  const bool found = Flood(*g, gi, gj, allowDiagonal);
  if (found) {
    // Goal, the cell centres walked back towards the start, then the start;
    // reversed, it runs from the start point to the goal point.
    std::vector<PathPoint>& points = g_WorldProcess.gridPoints;
    points.clear();
    points.push_back({static_cast<float>(xgoal), static_cast<float>(ygoal), 100});
    int32_t i = gi, j = gj;
    while (!(i == si && j == sj)) {
      const int32_t want = g->At(i, j) - 1;
      bool stepped = false;
      auto tryStep = [&](int32_t di, int32_t dj) {
        if (stepped || !g->Inside(i + di, j + dj) || g->At(i + di, j + dj) != want) return;
        i += di;
        j += dj;
        stepped = true;
      };
      for (const auto& d : kOrth) tryStep(d[0], d[1]);
      if (allowDiagonal) {
        for (const auto& d : kWalkDiag) tryStep(d[0], d[1]);
      }
      if (!stepped) break;  // cannot happen on a consistent flood; never loop forever
      if (!(i == si && j == sj)) {
        points.push_back({static_cast<float>(g->CentreX(i)), static_cast<float>(g->CentreY(j)), 100});
      }
    }
    points.push_back({static_cast<float>(xstart), static_cast<float>(ystart), 100});
    std::reverse(points.begin(), points.end());
    path->Clear();
    path->SetKind(kPathStraight);
    path->SetClosed(false);
    path->SetPoints(points);
  }
  for (int32_t& c : g->cells) {
    if (c > 0) c = kGridFree;
  }
  return found;
}

void Grid_Draw(int32_t id) {
  CGrid* g = Find(id);
  // Cells are drawn by drawing's filled rectangle; without drawing, nothing.
  const auto rectangle = Graphics().world.gridRectangle;
  if (!g || !rectangle) return;
  for (int32_t i = 0; i < g->hcells; ++i) {
    for (int32_t j = 0; j < g->vcells; ++j) {
      const uint32_t colour = g->At(i, j) == kGridBlocked ? 255u : 32768u;
      rectangle(static_cast<float>(g->CellX(i)), static_cast<float>(g->CellY(j)), static_cast<float>(g->CellX(i + 1)),
                static_cast<float>(g->CellY(j + 1)), colour);
    }
  }
}

void Grid_ToDsGrid(int32_t id, int32_t dsGrid) {
  CGrid* g = Find(id);
  CDS_Grid* ds = DsGetGridTable().Get(dsGrid);
  if (!g || !ds) {
    Error_Show_Action("Invalid source or destination grid", false);
    return;
  }
  if (ds->Width() != g->hcells || ds->Height() != g->vcells) {
    Error_Show_Action("Error, grid sizes do not match (mp_grid_to_ds_grid) ", false);
    return;
  }
  for (int32_t j = 0; j < g->vcells; ++j) {
    for (int32_t i = 0; i < g->hcells; ++i) {
      RValue* cell = ds->Cell(i, j);
      RValue_Release(cell);
      *cell = MakeReal(g->At(i, j));
    }
  }
}

void Grid_FreeAll() {
  g_WorldGame.grids.clear();
  g_WorldGame.grids.shrink_to_fit();
}
