// The pixel probe (obj_test_pixel), a development aid: it draws bg_pool at
// the room's origin, writes the colour value of the screen pixel under the
// mouse beside it, and on its third Draw loads a grid as large as bg_pool
// from section "Save", key "0" of "Save.ini". Nothing of the running game
// places it.
#include "game/common/resources.h"
#include "game/taunts/scripts.h"

namespace game {

namespace {

// The value text sits this far right of and below the mouse.
constexpr double kTextDx = 10, kTextDy = 400;
// The Draw whose end loads the grid (counted from 0).
constexpr int kLoadingDraw = 2;

void LoadGrid() {
  Call(bi::ds_grid_destroy, Self(v::grid));
  Call(bi::ini_open, "Save.ini");
  Self(v::str) = Call(bi::ini_read_string, "Save", "0", "");
  Call(bi::ini_close);
  Self(v::grid) = Call(bi::ds_grid_create, Call(bi::background_get_width, bg::bg_pool),
                       Call(bi::background_get_height, bg::bg_pool));
  Call(bi::ds_grid_read, Self(v::grid), Self(v::str));
  Self(v::str) = "";
}

}  // namespace

GAME_EVENT(obj_test_pixel_Create_0) {
  Self(v::virgin) = 0;
  Self(v::grid) = Call(bi::ds_grid_create, 1, 1);
}

GAME_EVENT(obj_test_pixel_Draw_0) {
  Call(bi::draw_background, bg::bg_pool, 0, 0);
  const Value mx = Builtin(bv::mouse_x), my = Builtin(bv::mouse_y);
  Call(bi::draw_set_colour, kBlack);
  Call(bi::draw_text, mx + kTextDx, my + kTextDy, Call(bi::string, Call(bi::draw_getpixel, mx, my)));
  if (Self(v::virgin) == kLoadingDraw) LoadGrid();
  Self(v::virgin) = Self(v::virgin) + 1;
}

GAME_EVENT(obj_test_pixel_Destroy_0) { Call(bi::ds_grid_destroy, Self(v::grid)); }

}  // namespace game
