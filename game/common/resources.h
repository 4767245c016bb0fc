// The short names of the game package's resource indices, for every file of
// the game: obj::obj_player, spr::spr_blood, bg::bg_white, font::fnt_dimbo,
// snd::snd_click, room::rm_init.
#pragma once

#include "assets/resource_ids.h"

namespace game {

namespace obj = velmorant::res::object;
namespace spr = velmorant::res::sprite;
namespace bg = velmorant::res::background;
namespace font = velmorant::res::font;
namespace snd = velmorant::res::sound;
namespace room = velmorant::res::room;

}  // namespace game
