// What paths, grids and instance collisions take from drawing: the sprites'
// collision masks for precise tests, and the drawing of paths and grids.
#pragma once

#include <cstdint>

class CPath;

struct CollisionMaskTable;

// The sprites' masks for the world's precise collision tests.
const CollisionMaskTable* Draw_SpriteMasks();
// A grid cell for mp_grid_draw: a filled rectangle of one colour.
void Draw_GridCell(float x1, float y1, float x2, float y2, uint32_t colour);

// A line strip through the path's points at every 4 pixels of its length.
// Absolute: where the path lies; else shifted so that it starts at (x, y).
void Path_Draw(const CPath& path, float x, float y, bool absolute);

// Saves the whole back buffer (the current render target) as a PNG file in
// the save area. An empty name reports "Trying to save screen to empty image
// file name."; false when nothing could be read or written.
bool Command_Snapshot(const char* fileName);
