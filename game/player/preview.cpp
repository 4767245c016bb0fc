// obj_player_fake: the still character on the main menu's player page,
// standing, facing right, aiming level with the first weapon, drawn from the
// same layers and points as a player in a match and tinted in the colour
// being picked.
#include "game/collision/scripts.h"
#include "game/common/resources.h"
#include "game/player/draw.h"
#include "game/player/scripts.h"

namespace game {

namespace {

using namespace player;

double Real(v::Instance var) { return Self(var).Real(); }

// Keeps a computed joint on the instance, so the layout of the latest draw stays readable after
// the event has ended.
void SetPoint(v::Instance xs, v::Instance ys, Point p) {
  Self(xs) = p.x;
  Self(ys) = p.y;
}

}  // namespace

// Sets up one animation frame, a level aim, no recoil and only row 0 of three weapon columns.
// Another weapon number in slot 0 would need its own rows here, because Draw looks the sprite up
// by that number.
GAME_EVENT(obj_player_fake_Create_0) {
  Self(v::display_colour) = 0;
  Self(v::virgin) = 1;
  Self(v::player_sprite_on) = 0;
  Self(v::player_sprite_facing) = 1;
  int32_t i = 0;
  // Vertical offset per animation frame, indexed by player_sprite_on. Frame 0 gives 0, so the
  // still figure stands exactly on its origin.
  for (double offset : {0, 0, 0, 1, 2, 2, 2, 1, 0, 0, 1, 1, 0, 0, 1}) Self(v::player_offset).Set(i++, offset);
  Self(v::angle_of_line) = 0;
  Self(v::backfire_adjust) = 0;
  for (i = 0; i < 6; ++i) Self(v::player_weapon).Set(i, -1);
  Self(v::player_weapon).Set(0, 0);
  Self(v::player_weapon_on) = 0;
  Self(v::pweap_on) = Self(v::player_weapon)[0];
  Self(v::weapon_sprite).Set(0, spr::spr_snowballza);
  Self(v::weapon_animation).Set(0, spr::spr_empty);
  Self(v::weapon_high_stance).Set(0, 0);
}

GAME_EVENT(obj_player_fake_Draw_0) {
  if (IsSet(Self(v::virgin).Get())) {
    Call(bi::draw_set_font, font::fnt_name_tag);
    Self(v::virgin) = 0;
  }
  Self(v::pweap_on) = Self(v::player_weapon)[Self(v::player_weapon_on).Int()];
  Self(v::body_x) = Builtin(bv::x);
  Self(v::body_y) = Builtin(bv::y).Real() + Self(v::player_offset)[Self(v::player_sprite_on).Int()].Real();
  // Has to stay ahead of the lines below, which read overall_offset_x and the _circ angles; Create
  // sets none of these.
  Character_Angles({Self(v::player_sprite_facing)});

  const double facing = Real(v::player_sprite_facing);
  const double aim = Real(v::angle_of_line), recoil = Real(v::backfire_adjust);
  const Value colour = Self(v::display_colour);
  // The upper body is built from this shifted point, while the legs stay on the unshifted body_x.
  const Point b{Real(v::body_x) + Real(v::overall_offset_x), Real(v::body_y)};
  DrawPair(spr::spr_santa_legs, spr::spr_santa_legs_alpha, Self(v::player_sprite_on), Real(v::body_x), Real(v::body_y),
           facing, 0, colour);

  Self(v::body_rad) = 60;
  // Each part follows the aim by its own share: the body a quarter, the head half, the hat a
  // fifth. An aim of 40 turns them by 10, 20 and 8.
  Self(v::body_angle) = aim * 0.25;
  const double bodyAngle = Real(v::body_angle);
  DrawPair(spr::spr_santa_body, spr::spr_santa_body_alpha, 0, b.x, b.y, facing, -bodyAngle, colour);

  Self(v::head_angle) = aim * 0.5;
  const double headAngle = Real(v::head_angle);
  const Point head = Around(b.x, b.y, Real(v::body_rad), bodyAngle + Real(v::head_pos_on_body_circ));
  SetPoint(v::head_x, v::head_y, head);
  DrawPair(spr::spr_santa_head, spr::spr_santa_head_alpha, 0, head.x, head.y, facing, -headAngle, colour);

  Self(v::bobble_angle) = aim / 5;
  Self(v::bobble_rad) = 25;
  const Point bobble = Around(head.x, head.y, 25, headAngle + Real(v::head_pos_on_body_circ));
  SetPoint(v::bobble_x, v::bobble_y, bobble);
  const Point hat = Around(bobble.x, bobble.y, Real(v::bobble_rad), headAngle + Real(v::bobble_circ));
  SetPoint(v::bx2, v::by2, hat);

  // The arm is a chain of joints: shoulder from the body, elbow 38 from the shoulder, hand 40 from
  // the elbow. Each point needs the one before it.
  const Point upper = Around(b.x, b.y, Real(v::body_rad), bodyAngle + Real(v::arm_pos_on_body_circ));
  SetPoint(v::arm_upper_near_x, v::arm_upper_near_y, upper);
  Self(v::arm_upper_near_rad) = 38;
  Self(v::arm_lower_rad) = 40;
  const Point lower = Around(upper.x, upper.y, 38, aim + Real(v::arm_pos_on_upper_arm_circ) - recoil);
  SetPoint(v::arm_lower_near_x, v::arm_lower_near_y, lower);
  const Point hand = Around(lower.x, lower.y, 40, aim + Real(v::hand_pos_on_lower_arm_circ) - recoil);
  SetPoint(v::hand_near_x, v::hand_near_y, hand);

  // Drawn before the arm, so the arm covers the grip, and in white, so the picked colour does not
  // tint the weapon.
  DrawPart(Self(v::weapon_sprite)[Self(v::pweap_on).Int()], 0, hand.x, hand.y, facing, -aim - recoil, kWhite);
  DrawPair(spr::spr_santa_arm_near_top, spr::spr_santa_arm_near_top_alpha, 0, upper.x, upper.y, facing, -aim + recoil,
           colour);
  DrawPair(spr::spr_santa_arm_near_fore, spr::spr_santa_arm_near_fore_alpha, 0, lower.x, lower.y, facing, -aim + recoil,
           colour);
  // Comes last so that the hat lies over the head and the arm.
  DrawPair(spr::spr_santa_hat, spr::spr_santa_hat_alpha, 0, hat.x, hat.y, facing, -Real(v::bobble_angle), colour);
}

}  // namespace game
