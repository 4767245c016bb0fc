// The elves' shared data: the doorways, their paper sections and the jump
// points held by the doorway manager (object 72), and the elf table held by
// the spawner (object 73). These scripts are the only way in; the results
// that are sets of values are left in the calling instance.
#include <cmath>

#include "game/collision/scripts.h"
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/modes/elves.h"
#include "game/modes/scripts.h"

namespace game {

namespace {

constexpr int32_t kDoorways = obj::obj_zombie_doorways;
constexpr int32_t kSpawner = obj::obj_zombie_spawner;

// Entry `index` of a list held in a variable of the first instance of an object.
Value ListOf(int32_t object, v::Instance list, const Value& index) { return ListGet(Target(object, list), index); }

bool IsSection(const Value& section) { return section >= 1 && section <= elves::kSections; }

// The list holding one paper section's health for every doorway.
Value SectionList(const Value& section) {
  return Value(Target(kDoorways, v::zombie_doorway_health)).At(0, section.Int());
}

}  // namespace

GAME_SCRIPT(Add_Elf) {
  const Value door = args[1];
  ListAdd(Self(v::zdid), door);
  ListAdd(Self(v::zx), ListOf(kDoorways, v::zombie_doorway_x, door) + Value(elves::kElfOffsetX));
  ListAdd(Self(v::zy), ListOf(kDoorways, v::zombie_doorway_y, door) - elves::kElfAboveDoorway);
  ListAdd(Self(v::zh), 100);
  ListAdd(Self(v::z_mission), -1);
  ListAdd(Self(v::z_targ_id), -1);
  ListAdd(Self(v::z_targ_dir_x), 1);
  ListAdd(Self(v::z_targ_dir_y), 1);
  ListAdd(Self(v::z_move_dir_x), 1);
  ListAdd(Self(v::z_move_dir_y), 1);
  ListAdd(Self(v::z_state), 0);
  ListAdd(Self(v::z_iamdead), 0);
  ListAdd(Self(v::z_section_on), Zombie_Find_Available_Paper_Section({door}));
  return {};
}

GAME_SCRIPT(Zombies_Get_Lowest_Doorways) {
  Self(v::doorway_ids).Set(0, 0);
  Self(v::doorway_array_num) = 0;
  With(kDoorways, [] {
    const Value ys = Self(v::zombie_doorway_y);
    const int32_t count = ListSize(Self(v::zombie_doorway_x)).Int();
    Value lowest = 0;
    for (int32_t k = 0; k < count; ++k) {
      const Value y = ListGet(ys, k);
      if (y > lowest) lowest = y;
    }
    for (int32_t k = 0; k < count; ++k) {
      if (ListGet(ys, k) == lowest) {
        const int32_t n = Other(v::doorway_array_num).Int();
        Other(v::doorway_ids).Set(n, k);
        Other(v::doorway_array_num) = n + 1;
      }
    }
  });
  return {};
}

GAME_SCRIPT(Zombie_Get_Doorway_Position_X) { return ListOf(kDoorways, v::zombie_doorway_x, args[0]); }
GAME_SCRIPT(Zombie_Get_Doorway_Position_Y) { return ListOf(kDoorways, v::zombie_doorway_y, args[0]); }
GAME_SCRIPT(Zombie_Get_Doorway_State) { return ListOf(kDoorways, v::zombie_doorway_state, args[0]); }

GAME_SCRIPT(Zombie_Set_Doorway_State) {
  ListSet(Target(kDoorways, v::zombie_doorway_state), args[0], args[1]);
  return {};
}

// A section number outside 1 to 5 names no paper: it reads as torn.
GAME_SCRIPT(Zombie_Get_Doorway_Section_State) {
  if (!IsSection(args[1])) return 0;
  return ListGet(SectionList(args[1]), args[0]);
}

GAME_SCRIPT(Zombie_Update_Doorway_Section_State) {
  if (!IsSection(args[1])) return {};
  const Value list = SectionList(args[1]);
  double health = (ListGet(list, args[0]) + args[2]).Real();
  if (health < 0) health = 0;
  ListSet(list, args[0], health);
  return {};
}

GAME_SCRIPT(Zombie_Find_Available_Paper_Section) {
  int32_t count = 0;
  for (int32_t section = 1; section <= elves::kSections; ++section) {
    if (ListGet(SectionList(section), args[0]) > 0) {
      Self(v::d_arr).Set(count, section);
      ++count;
    }
  }
  if (count == 0) return 0;
  return Self(v::d_arr)[static_cast<int32_t>(std::floor(Random(count)))];
}

GAME_SCRIPT(Zombie_Get_Broken_In) { return ListOf(kSpawner, v::z_state, args[0]); }
GAME_SCRIPT(Zombie_Get_Target) { return ListOf(kSpawner, v::z_targ_id, args[0]); }
GAME_SCRIPT(Zombie_Get_Mission) { return ListOf(kSpawner, v::z_mission, args[0]); }

GAME_SCRIPT(Zombie_Set_Mission) {
  ListSet(Target(kSpawner, v::z_mission), args[0], args[1]);
  return {};
}

GAME_SCRIPT(Zombie_Get_Find_Jump_Points_Y) {
  const Value x = args[0], y = args[1];
  Self(v::jp_count) = 0;
  Self(v::jp_arr).Set(0, -1);
  const Value xs = Target(kDoorways, v::zombie_jump_point_x);
  const Value ys = Target(kDoorways, v::zombie_jump_point_y);
  const int32_t count = ListSize(ys).Int();
  for (int32_t k = 0; k < count; ++k) {
    if (ListGet(ys, k) == y && !IsSet(Tile_Collision_Along_Horizontal_Line({x, y, ListGet(xs, k)}))) {
      const int32_t n = Self(v::jp_count).Int();
      Self(v::jp_arr).Set(n, k);
      Self(v::jp_count) = n + 1;
    }
  }
  return {};
}

GAME_SCRIPT(Zombie_Get_Point) {
  Self(v::pp_x) = ListOf(kDoorways, v::zombie_jump_point_x, args[0]);
  Self(v::pp_y) = ListOf(kDoorways, v::zombie_jump_point_y, args[0]);
  Self(v::pp_t) = ListOf(kDoorways, v::zombie_jump_point_type, args[0]);
  return {};
}

GAME_SCRIPT(Random_Array_Index) {
  const int32_t length = args[0].Length();
  if (length <= 0) return -1;
  return std::floor(Random(length));
}

GAME_SCRIPT(Tile_Collision_Along_Horizontal_Line) {
  constexpr double kStep = 16;
  const Value x1 = args[0], y = args[1], x2 = args[2];
  // A tile or the edge of the map's grid blocks the way.
  auto solid = [&](const Value& px) { return Get_Map_Position_Collision({px, y}) >= 0; };
  if (x2 > x1) {
    for (Value px = x1; px < x2; px = px + kStep)
      if (solid(px)) return 1;
  } else if (x2 < x1) {
    for (Value px = x1; px > x2; px = px - kStep)
      if (solid(px)) return 1;
  }
  return 0;
}

}  // namespace game
