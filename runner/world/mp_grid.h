// Motion-planning grids: a rectangle of the room cut into equal cells, each
// free or blocked, with a breadth-first search for a path of cell centres
// from one point to another.
#pragma once

#include <cstdint>

class CInstance;

inline constexpr int32_t kGridFree = 0;
inline constexpr int32_t kGridBlocked = -1;

// A new grid with every cell free; -1 (with an error) when the cell count
// is beyond 2^28.
int32_t Grid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
// Every other operation takes the grid id first; an id that names no grid does
// nothing (queries give the stated default).
void Grid_Destroy(int32_t id);
bool Grid_Exists(int32_t id);
void Grid_ClearAll(int32_t id);
void Grid_ClearCell(int32_t id, int32_t i, int32_t j);
void Grid_AddCell(int32_t id, int32_t i, int32_t j);
// The cell value: 0 free, -1 blocked; -1 outside the grid or for a bad id.
int32_t Grid_GetCell(int32_t id, int32_t i, int32_t j);
void Grid_ClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void Grid_AddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Blocks the cells under the instance's box; precise blocks only the cells
// whose rectangle the instance's shape touches.
void Grid_AddInstance(int32_t id, CInstance* instance, bool precise);
// Writes a straight open path from the start point through cell centres to
// the goal point into `path`; false (path untouched) when there is none.
bool Grid_FindPath(int32_t id, int32_t path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                   bool allowDiagonal);
void Grid_Draw(int32_t id);
// Copies the cells into a data-structure grid of the same size (errors are
// reported, not fatal).
void Grid_ToDsGrid(int32_t id, int32_t dsGrid);
void Grid_FreeAll();
