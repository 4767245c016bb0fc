// The elf raiders: the doorway manager that collects the map's doorways and
// jump points, the spawner whose elves tear the paper off a doorway until
// they break in, and the runner that moves the broken-in elves from jump
// point to jump point against the map's tiles.
#include "game/modes/elves.h"

#include <cmath>

#include "game/collision/scripts.h"
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/modes/scripts.h"

namespace game {

namespace {

// The thirteen columns of the elf table, in the order they are made and freed.
constexpr v::Instance kElfTable[] = {v::zdid,      v::zx,           v::zy,           v::zh,           v::z_mission,
                                     v::z_targ_id, v::z_targ_dir_x, v::z_targ_dir_y, v::z_move_dir_x, v::z_move_dir_y,
                                     v::z_state,   v::z_iamdead,    v::z_section_on};

// The jump locators and the type each gives its jump point, in the order the
// points are numbered.
struct JumpLocator {
  int32_t object;
  int32_t type;
};
constexpr JumpLocator kJumpLocators[] = {
    {obj::obj_single_right, 1}, {obj::obj_double_right, 2}, {obj::obj_single_left, -1}, {obj::obj_double_left, -2}};

void DrawElf(const Value& x, const Value& y, const Value& moveDirX) {
  const int facing = moveDirX == 0 ? -1 : 1;
  Call(bi::draw_sprite_ext, spr::spr_elf, 0, x, y, facing, 1, 0, kWhite, 1);
}

// A point of the map is solid when the collision test finds a tile there or
// the point lies off the map's grid.
bool Solid(double px, double py) { return Get_Map_Position_Collision({px, py}) >= 0; }

double Real(v::Instance var) { return Self(var).Real(); }

// The spawner's step width, read afresh each time it is used.
double SpawnerSpeed() { return Value(Target(obj::obj_zombie_spawner, v::zspeed)).Real(); }

void EndRise() {
  Self(v::player_jumping) = 0;
  Self(v::player_jump_time) = 0;
  Self(v::player_jump_speed) = 0;
}

// One side of the horizontal step: dir -1 walks left, 1 right.
void Walk(double& x, double& y, int dir) {
  const double side = Real(v::player_side);
  const double s = SpawnerSpeed();
  const Value points = Self(v::col_point);
  const double front = x + dir * (side + s);
  bool blocked = false;
  for (int32_t p = 0; p < 3; ++p) {
    if (!Solid(front, y + points[p].Real())) continue;
    if (p == 2 && !Solid(front, y + points[2].Real() - 9)) {
      y -= s;  // the lowest point meets a ledge low enough to climb
    } else {
      blocked = true;
    }
  }
  Self(v::zspeed) = s;
  if (blocked) {
    // The widest free step, from s down to one pixel (no climbing here); the
    // flag left is that of the one-pixel step.
    bool moveFound = false;
    for (double m = s; m > 0; m -= 1) {
      blocked = false;
      for (int32_t p = 0; p < 3; ++p)
        if (Solid(x + dir * (side + m), y + points[p].Real())) blocked = true;
      if (!moveFound && !blocked) {
        moveFound = true;
        Self(v::zspeed) = m;
      }
    }
    Self(v::move_found) = moveFound ? 1 : 0;
  }
  Self(v::col_found) = blocked ? 1 : 0;
  if (!blocked) x += dir * Real(v::zspeed);
}

}  // namespace

namespace elves {

void JumpStart(const Value& type, double x) {
  const double maxSpeed = Real(v::player_jump_max_speed);
  double speed = 0, force = 0;
  switch (type.Int()) {
    case 1: speed = maxSpeed, force = x + 500; break;
    case 2: speed = std::floor(maxSpeed * 1.8), force = x + 500; break;
    case -1: speed = maxSpeed, force = x - 500; break;
    case -2: speed = std::floor(maxSpeed * 1.8), force = x - 500; break;
    default: return;
  }
  Self(v::player_jump_speed) = speed;
  Self(v::force_x) = force;
  Self(v::player_jumping) = 1;
  Self(v::player_jump_time) = 0;
}

void VerticalStep(double x, double& y) {
  const double side = Real(v::player_side);
  const double ceil = Real(v::player_ceil);
  const double floor = Real(v::player_floor);
  if (IsSet(Self(v::player_jumping))) {
    Self(v::reset_ready) = 1;
    Self(v::pp_x) = Self(v::force_x);
    Self(v::player_jump_time) = Real(v::player_jump_time) + 1;
    if (Self(v::player_jump_time) >= Self(v::player_jump_max_time)) {
      EndRise();
    } else {
      const double speed = Real(v::player_jump_speed);
      if (!Solid(x - side, y - ceil - speed) && !Solid(x + side, y - ceil - speed)) {
        y -= speed;
        if (Value(speed) > 0) Self(v::player_jump_speed) = speed - Real(v::player_jump_reduce);
      } else {
        // The head would enter a tile: rise as far as stays free and stop.
        Self(v::move_pos) = -1;
        for (double g = speed; g >= 0; g -= 1) {
          const bool free = !Solid(x - side, y - ceil - g) && !Solid(x + side, y - ceil - g);
          if (Self(v::move_pos) == -1 && (free || g <= 0)) {
            EndRise();
            Self(v::move_pos) = g;
            y -= g;
          }
        }
      }
    }
  }
  if (IsSet(Self(v::player_jumping))) {
    Self(v::grav) = 0;
    return;
  }
  if (Self(v::grav) > 0) Self(v::pp_x) = Self(v::force_x);
  if (Solid(x - side, y + floor + 1) || Solid(x + side, y + floor + 1)) {
    Self(v::grav) = 0;
    Self(v::force_x) = 0;
    return;
  }
  const double grav = std::min(Real(v::grav) + Real(v::grav_increase), Real(v::grav_max));
  Self(v::grav) = grav;
  if (!Solid(x - side, y + floor + grav) && !Solid(x + side, y + floor + grav)) {
    y += grav;
    return;
  }
  // The feet would enter a tile: land at the lowest free depth above it.
  Self(v::move_pos) = -1;
  for (double g = grav - 1; g >= 1; g -= 1) {
    if (Self(v::move_pos) != -1) {
      Self(v::grav) = 0;
      Self(v::force_x) = 0;
    } else if (!Solid(x - side, y + floor + g) && !Solid(x + side, y + floor + g)) {
      Self(v::grav) = 0;
      Self(v::move_pos) = g;
      y += g;
      Self(v::force_x) = 0;
    }
  }
}

void HorizontalStep(double& x, double& y) {
  if (Self(v::pp_x) < x) Walk(x, y, -1);
  if (Self(v::pp_x) > x) Walk(x, y, 1);
}

}  // namespace elves

// ---- doorway manager ----

GAME_EVENT(obj_zombie_doorways_Create_0) {
  Self(v::zombie_doorway_x) = ListCreate();
  Self(v::zombie_doorway_y) = ListCreate();
  Self(v::zombie_doorway_state) = ListCreate();
  for (int32_t section = 1; section <= elves::kSections; ++section)
    Self(v::zombie_doorway_health).Set(section, ListCreate());
  With(obj::obj_zombie_doorway, [] {
    ListAdd(Other(v::zombie_doorway_x), Builtin(bv::x));
    ListAdd(Other(v::zombie_doorway_y), Builtin(bv::y));
    ListAdd(Other(v::zombie_doorway_state), elves::kSections);
    for (int32_t section = 1; section <= elves::kSections; ++section)
      ListAdd(Other(v::zombie_doorway_health)[section], 100);
    InstanceDestroy();
  });
  Self(v::doorway_width) = Call(bi::sprite_get_width, spr::spr_zombie_doorway);
  Self(v::doorway_height) = Call(bi::sprite_get_height, spr::spr_zombie_doorway);
  Self(v::zombie_jump_point_type) = ListCreate();
  Self(v::zombie_jump_point_x) = ListCreate();
  Self(v::zombie_jump_point_y) = ListCreate();
  for (const JumpLocator& locator : kJumpLocators) {
    const int32_t type = locator.type;
    With(locator.object, [type] {
      ListAdd(Other(v::zombie_jump_point_type), type);
      ListAdd(Other(v::zombie_jump_point_x), Builtin(bv::x));
      ListAdd(Other(v::zombie_jump_point_y), Builtin(bv::y));
    });
  }
}

GAME_EVENT(obj_zombie_doorways_Destroy_0) {
  ListDestroy(Self(v::zombie_doorway_x));
  ListDestroy(Self(v::zombie_doorway_y));
  ListDestroy(Self(v::zombie_doorway_state));
  for (int32_t section = 1; section <= elves::kSections; ++section)
    ListDestroy(Self(v::zombie_doorway_health)[section]);
  ListDestroy(Self(v::zombie_jump_point_type));
  ListDestroy(Self(v::zombie_jump_point_x));
  ListDestroy(Self(v::zombie_jump_point_y));
}

GAME_EVENT(obj_zombie_doorways_Draw_0) {
  Call(bi::draw_set_font, font::fnt_player_list_bold);
  const Value health = Self(v::zombie_doorway_health);
  const double paperWidth = Real(v::doorway_width) - 80;
  for (int32_t i = 0; i < ListSize(Self(v::zombie_doorway_x)).Int(); ++i) {
    const Value dx = ListGet(Self(v::zombie_doorway_x), i);
    const Value dy = ListGet(Self(v::zombie_doorway_y), i);
    const Value state = ListGet(Self(v::zombie_doorway_state), i);
    double textOffset = 0;
    Call(bi::draw_set_colour, kWhite);
    for (int32_t section = 1; section <= state && section <= elves::kSections; ++section) {
      const Value h = ListGet(health[section], i);
      Call(bi::draw_sprite_part, spr::spr_zombie_doorway, section, 45, 0, h.Real() / 100 * paperWidth,
           Self(v::doorway_height), dx + Value(13), dy - 225);
      Call(bi::draw_text, dx + Value(50), dy + Value(textOffset), Value("h: ") + Call(bi::string, h));
      textOffset -= 40;
    }
    Call(bi::draw_set_colour, kBlack);
    Call(bi::draw_sprite, spr::spr_zombie_doorway, 0, dx, dy);
  }
}

// ---- spawner ----

GAME_EVENT(obj_zombie_spawner_Create_0) {
  for (v::Instance column : kElfTable) Self(column) = ListCreate();
  Self(v::zspeed) = 9;
  Zombies_Get_Lowest_Doorways({});
  // The first elf waits at the first of the lowest doorways; a map without a
  // doorway gets no elf.
  if (Self(v::doorway_array_num) > 0) Add_Elf({1, Self(v::doorway_ids)[0]});
  InstanceCreate(0, 0, obj::obj_zombie_target);
}

GAME_EVENT(obj_zombie_spawner_Destroy_0) {
  for (v::Instance column : kElfTable) ListDestroy(Self(column));
}

GAME_EVENT(obj_zombie_spawner_Draw_0) {
  for (int32_t i = 0; i < ListSize(Self(v::zx)).Int(); ++i) {
    if (IsSet(Zombie_Get_Broken_In({i}))) continue;
    DrawElf(ListGet(Self(v::zx), i), ListGet(Self(v::zy), i), ListGet(Self(v::z_move_dir_x), i));
    const Value door = ListGet(Self(v::zdid), i);
    const Value section = ListGet(Self(v::z_section_on), i);
    if (Zombie_Get_Doorway_Section_State({door, section}) > 0) {
      Zombie_Update_Doorway_Section_State({door, section, -Real(v::zspeed)});
      continue;
    }
    const Value next = Zombie_Find_Available_Paper_Section({door});
    if (next == 0) {
      // No paper left: the elf breaks in and hunts the players.
      ListSet(Self(v::z_state), i, 1);
      ListSet(Self(v::z_targ_id), i, obj::obj_player);
    } else {
      ListSet(Self(v::z_section_on), i, next);
    }
  }
}

// ---- runner ----

GAME_EVENT(obj_zombie_target_Create_0) {
  Self(v::parent) = obj::obj_zombie_spawner;
  Self(v::fy) = 0;
  Self(v::player_floor) = 98;
  Self(v::player_ceil) = 110;
  Self(v::player_side) = 30;
  Self(v::col_point).Set(0, -Real(v::player_ceil));
  Self(v::col_point).Set(1, 0);
  Self(v::col_point).Set(2, Self(v::player_floor));
  Self(v::point_offset) = 16;
  Self(v::y_offset) = elves::kElfAboveDoorway;
  Self(v::reset_ready) = 0;
  Self(v::player_jumping) = 0;
  Self(v::player_jump_max_speed) = 18;
  Self(v::player_jump_speed) = 0;
  Self(v::player_jump_reduce) = 1;
  Self(v::player_jump_time) = 0;
  Self(v::player_jump_max_time) = 15;
  Self(v::grav) = 0;
  Self(v::grav_increase) = 2;
  Self(v::grav_max) = 64;
  Self(v::force_x) = 0;
}

GAME_EVENT(obj_zombie_target_Step_0) {}

GAME_EVENT(obj_zombie_target_Draw_0) {
  if (IsSet(Call(bi::keyboard_check_pressed, kUp))) Self(v::fy) = Real(v::fy) - 1;
  if (IsSet(Call(bi::keyboard_check_pressed, kDown))) Self(v::fy) = Real(v::fy) + 1;
  const Value parent = Self(v::parent);
  if (!InstanceExists(parent)) {
    InstanceDestroy();
    return;
  }
  const Value xs = Target(parent, v::zx), ys = Target(parent, v::zy);
  const Value jumpYs = Target(obj::obj_zombie_doorways, v::zombie_jump_point_y);
  for (int32_t i = 0; i < ListSize(xs).Int(); ++i) {
    // Overlay: a line at the elf's level plus fy, green on a jump point's level.
    const Value lineY = ListGet(ys, i) + Self(v::fy);
    Call(bi::draw_set_colour, kRed);
    for (int32_t j = 0; j < ListSize(jumpYs).Int(); ++j)
      if (lineY == ListGet(jumpYs, j)) Call(bi::draw_set_colour, kGreen);
    Call(bi::draw_line, ListGet(xs, i), lineY, Builtin(bv::room_width), lineY);
    Call(bi::draw_text, ListGet(xs, i), lineY - 20, Call(bi::string, Self(v::fy)));

    if (!IsSet(Zombie_Get_Broken_In({i}))) continue;
    double x = ListGet(xs, i).Real(), y = ListGet(ys, i).Real();
    Self(v::target) = Zombie_Get_Target({i});
    if (InstanceExists(Self(v::target))) {
      Value mission = Zombie_Get_Mission({i});
      if (mission == -1) {
        Zombie_Get_Find_Jump_Points_Y({x, y + Real(v::y_offset)});
        const int32_t found = Self(v::jp_count).Int();
        if (found > 0) {
          mission = Self(v::jp_arr)[static_cast<int32_t>(std::floor(Random(found)))];
          Zombie_Set_Mission({i, mission});
        }
      }
      if (mission >= 0) {
        Zombie_Get_Point({mission});
        const double px = Real(v::pp_x), py = Real(v::pp_y), square = Real(v::point_offset);
        const bool touching = IsSet(
            Rectangles_Intersect({x - Real(v::player_side), y - Real(v::player_ceil), x + Real(v::player_side),
                                  y + Real(v::player_floor), px, py, px + square, py + square}));
        if (touching && Self(v::grav) == 0) elves::JumpStart(Self(v::pp_t), x);
        elves::VerticalStep(x, y);
        if (IsSet(Self(v::reset_ready)) && Self(v::player_jumping) <= 0.5 && Self(v::grav) == 0) {
          Self(v::reset_ready) = 0;
          Zombie_Set_Mission({i, -1});
        }
        elves::HorizontalStep(x, y);
      }
    }
    const Value rounded = Call(bi::round, y);
    ListSet(xs, i, x);
    ListSet(ys, i, rounded);
    DrawElf(x, rounded, ListGet(Target(parent, v::z_move_dir_x), i));
  }
}

// ---- the spawn point brings the elves into a map ----

// Placed in a map with doorway and jump locators, it makes the doorway
// manager and then the spawner in its first step (when every locator of the
// room exists), and leaves.
GAME_EVENT(obj_zombie_spawn_point_Step_0) {
  if (!InstanceExists(obj::obj_zombie_doorways)) InstanceCreate(0, 0, obj::obj_zombie_doorways);
  if (!InstanceExists(obj::obj_zombie_spawner)) InstanceCreate(0, 0, obj::obj_zombie_spawner);
  InstanceDestroy();
}

}  // namespace game
