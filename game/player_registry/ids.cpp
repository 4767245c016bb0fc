// The one-byte ids of projectiles and mines, handed out by the round
// controller of the map room.
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

constexpr int kLastId = 255;

// Hands out the counter's value and moves it on, from 255 back to 1.
Value NextId(v::Instance counter) {
  Value id = Target(obj::obj_init_level, counter);
  Value next = id + 1;
  Target(obj::obj_init_level, counter) = next > kLastId ? Value(1) : next;
  return id;
}

}  // namespace

GAME_SCRIPT(Get_Ammo_ID) { return NextId(v::server_ammo_id); }

// The next mine id no live mine holds. When all 255 are taken the search
// stops after one full round and 0, an id never handed out, refuses the mine.
GAME_SCRIPT(Get_Mine_ID) {
  for (int tried = 0; tried < kLastId; ++tried) {
    bool inUse = false;
    if (InstanceExists(obj::obj_mines)) {
      inUse = ListFind(Target(obj::obj_mines, v::mine_unique_id), Target(obj::obj_init_level, v::server_mine_id)) != -1;
    }
    Value id = NextId(v::server_mine_id);
    if (!inUse) return id;
  }
  return 0;
}

}  // namespace game
