// Hit boxes: small convex polygons that travel with a character's body parts
// and with flying projectiles, one box a row of the calling instance's
// point_x, point_y arrays, corners in boundary order. And the per-facing
// angles from which the player's drawing places its body parts.
#include <array>
#include <initializer_list>

#include "game/collision/scripts.h"
#include "game/common/numeric.h"
#include "runner/core/number_builtins.h"

namespace game {

namespace {

// Degrees to radians with the game's own 15-digit pi.
constexpr double kDegreesToRadians = 3.14159265358979 / 180;

// Stores the corners of a box on the circle of radius r about (cx, cy): corner
// k lies at angle + offsets[k] degrees. Angles grow from +x towards +y.
void PlaceCorners(double cx, double cy, double r, double angle, int32_t row, std::initializer_list<double> offsets) {
  Var px = Self(v::point_x);
  Var py = Self(v::point_y);
  int32_t k = 0;
  for (double offset : offsets) {
    const double theta = (angle + offset) * kDegreesToRadians;
    px.Set(row, k, r * Math_Cos(theta) + cx);
    py.Set(row, k, r * num::Sin(static_cast<float>(theta)) + cy);
    ++k;
  }
}

// Body-part boxes: (centre x, centre y, radius, angle, row).
void BodyPartBox(const Args& args, std::initializer_list<double> offsets) {
  PlaceCorners(args[0].Real(), args[1].Real(), args[2].Real(), args[3].Real(), args[4].Int(), offsets);
}

// Projectile boxes: (radius, angle, row), corners about the origin.
void ProjectileBox(const Args& args, std::initializer_list<double> offsets) {
  PlaceCorners(0, 0, args[0].Real(), args[1].Real(), args[2].Int(), offsets);
}

// The angle set, right-facing and left-facing, in assignment order.
struct AngleEntry {
  v::Instance var;
  double right;
  double left;
};
constexpr std::array<AngleEntry, 14> kCharacterAngles = {{
    {v::head_pos_on_body_circ, -85, -95},
    {v::bobble_circ, -65, -115},
    {v::arm_pos_on_body_circ, -100, -80},
    {v::arm_pos_on_body_circ2, -80, -100},
    {v::arm_pos_on_upper_arm_circ, 115, 65},
    {v::hand_pos_on_lower_arm_circ, 27, 153},
    {v::fire_pos_circ, -12, -168},
    {v::forehead_setup_circ, -100, -80},
    {v::lower_head_setup_circ, -100, -80},
    {v::body_setup_circ, 65, 115},
    {v::body_col_circ, -80, -100},
    {v::overall_offset_x, -8, 8},
    {v::array_ref, 1, 0},
    {v::stance_circ, 8, 172},
}};

}  // namespace

// Facing 1 takes the right-facing angles, any other value the left-facing.
GAME_SCRIPT(Character_Angles) {
  const bool right = TolEqual(args[0].Real(), 1);
  for (const AngleEntry& e : kCharacterAngles) Self(e.var) = right ? e.right : e.left;
  return {};
}

// The box scripts of the family, each with its corner offsets in degrees,
// corner 0 first: body-part boxes take (centre x, centre y, radius, angle,
// row), projectile boxes (radius, angle, row) about the origin.
#define BODY_PART_BOX(name, ...)      \
  GAME_SCRIPT(name) {                 \
    BodyPartBox(args, {__VA_ARGS__}); \
    return {};                        \
  }
#define PROJECTILE_BOX(name, ...)       \
  GAME_SCRIPT(name) {                   \
    ProjectileBox(args, {__VA_ARGS__}); \
    return {};                          \
  }

BODY_PART_BOX(Collision_Box_Body, -120, -75, 60, 130)
BODY_PART_BOX(Collision_Box_Body_Neg, -105, -60, 50, 120)
BODY_PART_BOX(Collision_Box_Forehead, 160, -145, -90, -45, -10)  // a cap of the head's circle
BODY_PART_BOX(Collision_Box_Forehead_Neg, -170, -135, -90, -35, 20)
BODY_PART_BOX(Collision_Box_Lower_Head, -180, -30, 45, 135)
BODY_PART_BOX(Collision_Box_Lower_Head_Neg, -150, 0, 45, 135)
BODY_PART_BOX(Collision_Box_Mimic_Head, -140, -40, 40, 140)
BODY_PART_BOX(Collision_Box_Mimic_Body, -120, -60, 60, 120)
// Rectangles with their long side along the flight angle; a square.
PROJECTILE_BOX(Collision_Box_Weapon_Rocket, -155, -25, 25, 155)
PROJECTILE_BOX(Collision_Box_Weapon_Arrow, -170, -10, 10, 170)
PROJECTILE_BOX(Collision_Box_Weapon_Snowball, -135, -45, 45, 135)

#undef BODY_PART_BOX
#undef PROJECTILE_BOX

// Stores the four given corners of the legs box as they are.
GAME_SCRIPT(Collision_Box_Legs) {
  const int32_t row = args[8].Int();
  Var px = Self(v::point_x);
  Var py = Self(v::point_y);
  for (int32_t k = 0; k < 4; ++k) {
    px.Set(row, k, args[2 * k]);
    py.Set(row, k, args[2 * k + 1]);
  }
  return {};
}

// The body box, then drawn in the current colour for debugging: its sides,
// a dot on each corner and the outline of its circle.
GAME_SCRIPT(Collision_Box) {
  Collision_Box_Body(args);
  const int32_t row = args[4].Int();
  for (Self(v::pnt) = 0; Self(v::pnt).Real() < 4; Self(v::pnt) = Self(v::pnt).Real() + 1) {
    const int32_t pnt = Self(v::pnt).Int();
    Self(v::pplus) = pnt == 3 ? 0 : pnt + 1;
    const int32_t next = Self(v::pplus).Int();
    const Var px = Self(v::point_x), py = Self(v::point_y);
    Call(bi::draw_line, px.At(row, pnt), py.At(row, pnt), px.At(row, next), py.At(row, next));
    Call(bi::draw_circle, px.At(row, pnt), py.At(row, pnt), 4, 0);
  }
  Call(bi::draw_circle, args[0], args[1], args[2], 1);
  return {};
}

}  // namespace game
