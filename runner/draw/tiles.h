// The tile built-ins: single tiles by id, tile layers (all tiles of one
// depth), finding a tile under a point and listing tile ids, all on the
// current room.
#pragma once

// Adds the tile built-ins to the function table in their order of the
// Graphic group.
void Draw_RegisterTileBuiltins();
