// A host's copy on a 2048 x 2048 room with a floor of 128-pixel blocks whose
// top is at y 1024, for the game-mode props that fall and are taken.
#pragma once

#include "assets/resource_ids.h"
#include "game/collision/scripts.h"
#include "game/player_registry/scripts.h"
#include "game_fixture.h"
#include "map_tiles.h"

namespace gametest {

class ModesMapTest : public GameTest {
 protected:
  static constexpr double kDepth = -15;
  static constexpr double kFloor = 1024;

  void SetUp() override {
    GameTest::SetUp();
    As(self, [] {
      SetBuiltin(bv::room_width, 2048);
      SetBuiltin(bv::room_height, 2048);
      Global(g::iamserver) = 1;
    });
    Run(Client_Lists);
    for (int column = 0; column < 16; ++column) Block(column * 128.0, kFloor);
  }
  // A solid 128 x 128 block; BuildMap() makes the collision grid of them all.
  void Block(double x, double y) { AddMapTile(velmorant::res::background::tile_ice1, x, y, 128, 128, kDepth); }
  void BuildMap() { BuildCollisionGrid(self, kDepth); }
  static Value Var(CInstance* i, v::Instance var) { return Of(i, var).Get(); }
  static Value IdOf(CInstance* i) {
    detail::Scope scope(i, i);
    return Builtin(bv::id);
  }
};

}  // namespace gametest
