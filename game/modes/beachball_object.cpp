// The beach ball's object and the sandcastle goals. Every copy runs the
// ball's physics body; the host quantises its body once a second to exactly
// what it sends, so host and clients carry on from the same state.
#include <algorithm>
#include <cmath>

#include "game/common/resources.h"
#include "game/common/rule_log.h"
#include "game/modes/props.h"
#include "game/modes/scripts.h"
#include "game/ragdoll_effects/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

double RoundEven(double v) { return Call(bi::round, v).Real(); }

// One wrap of the rolling frame into 0..roll_max.
double WrapFrame(double frame, double rollMax) {
  if (frame >= rollMax) return frame - rollMax;
  if (frame < 0) return rollMax - 1 + frame;
  return frame;
}

// What both balls start with: the rolling frames at a random spin, no
// touch, no push, and the radius of their sprite.
void RollingBallSetup() {
  Self(v::roll_angle) = 0;
  Self(v::roll_max) = Call(bi::sprite_get_number, Builtin(bv::sprite_index));
  Self(v::roll_speed) = 0;
  SetBuiltin(bv::image_speed, 0);
  Self(v::roll_speed) = Call(bi::choose, -3, -2, -1, 1, 2, 3);
  Self(v::col) = 0;
  Self(v::fx) = 0;
  Self(v::fy) = 0;
  Self(v::px) = 0;
  Self(v::py) = 0;
  Self(v::ball_radius) = Call(bi::sprite_get_width, Builtin(bv::sprite_index)).Real() * 0.5;
}

// The rolling animation of one frame: a touch since the last halves the
// spin, and the frame follows the spin.
void Roll(v::Instance touched) {
  if (IsSet(Self(touched))) {
    Self(v::roll_speed) = RoundEven(Self(v::roll_speed).Real() * 0.5);
    Self(touched) = 0;
  }
  const double frame = WrapFrame(Self(v::roll_angle).Real() + Self(v::roll_speed).Real(), Self(v::roll_max).Real());
  Self(v::roll_angle) = frame;
  SetBuiltin(bv::image_index, RoundEven(frame));
}

}  // namespace

// get_x and get_y hold where the ball was at the last state or push, phy_x
// and phy_y the speeds of the last state. A ball lying on the sand is sent
// with a speed of a pixel a step at most (the contact holding it up against
// its weight), so that counts as still.
void props::NoteBallState(const Value& x, const Value& y, const Value& speedX, const Value& speedY) {
  auto far = [](const Value& a, const Value& b) { return std::fabs(a.Real() - b.Real()) > 1; };
  const bool moved = far(Self(v::phy_x), 0) || far(Self(v::phy_y), 0) || far(Self(v::get_x), x) ||
                     far(Self(v::get_y), y);
  const bool still = !far(speedX, 0) && !far(speedY, 0);
  Self(v::get_x) = x;
  Self(v::get_y) = y;
  Self(v::phy_x) = speedX;
  Self(v::phy_y) = speedY;
  if (moved && still) BallRestLog(x, y);
}

GAME_EVENT(obj_beachball_Create_0) {
  Self(v::iserver) = Global(g::iamserver);
  Self(v::ball_spawn_x) = Builtin(bv::x);
  Self(v::ball_spawn_y) = Builtin(bv::y);
  Self(v::bf_player) = 0;
  Self(v::bf_weapon) = 0;
  RollingBallSetup();
  Self(v::col2_last) = 0;
  Self(v::col2) = 0;
  Self(v::angle) = 0;
  Self(v::dist) = 0;
  Self(v::last_hit_left_by) = -1;
  Self(v::last_hit_right_by) = -1;
  Self(v::send_delay_plus) = 1000;
  Self(v::send_delay_time) = CurrentTime() + 1000;
  SetBuiltin(bv::phy_bullet, 1);
  Self(v::last_saved) = CurrentTime();
  Self(v::last_saved_max) = 2000;
  Self(v::get_x) = Builtin(bv::x);
  Self(v::get_y) = Builtin(bv::y);
  Self(v::phy_x) = 0;
  Self(v::phy_y) = 0;
}

GAME_EVENT(obj_beachball_Step_0) {
  // Spin truncated toward zero, rotation to even degrees, on every copy.
  double spin = Builtin(bv::phy_angular_velocity).Real();
  spin = spin > 0 ? std::floor(spin) : spin < 0 ? std::ceil(spin) : spin;
  Self(v::ang_vel) = spin;
  SetBuiltin(bv::phy_angular_velocity, spin);
  double rotation = Builtin(bv::phy_rotation).Real();
  if (rotation >= 360) {
    rotation -= 360;
  } else if (rotation < 0) {
    rotation += 360;
  }
  const double sendRotation = RoundEven(rotation * 0.5);
  Self(v::send_rotation) = sendRotation;
  Self(v::get_rotation) = sendRotation * 2;
  SetBuiltin(bv::phy_rotation, sendRotation * 2);

  if (IsSet(Self(v::iserver)) && Value(CurrentTime()) > Self(v::send_delay_time)) {
    Self(v::send_delay_time) = CurrentTime() + Self(v::send_delay_plus).Real();
    const double gx = std::floor(Builtin(bv::phy_position_x).Real());
    const double gy = std::floor(Builtin(bv::phy_position_y).Real());
    SetBuiltin(bv::phy_position_x, gx);
    SetBuiltin(bv::phy_position_y, gy);
    auto speedByte = [](double s) { return std::max(std::min(RoundEven(s), 127.0), -128.0); };
    const double sx = speedByte(Builtin(bv::phy_speed_x).Real());
    const double sy = speedByte(Builtin(bv::phy_speed_y).Real());
    props::NoteBallState(gx, gy, sx, sy);
    SetBuiltin(bv::phy_speed_x, sx);
    SetBuiltin(bv::phy_speed_y, sy);
    Self(v::get_roll_speed) = RoundEven(Self(v::roll_speed).Real());
    Self(v::roll_speed) = Self(v::get_roll_speed);
    Self(v::get_roll_angle) = std::floor(Self(v::roll_angle).Real() * 0.5);
    Self(v::roll_angle) = Self(v::get_roll_angle).Real() * 2;
    Send_Beachball_Update({gx, gy, sx, sy, sendRotation, spin});
  }

  if (std::trunc(Self(v::col2).Real()) > 0 && std::trunc(Self(v::col2_last).Real()) > 0)
    SetBuiltin(bv::phy_speed_y, Builtin(bv::phy_speed_y).Real() * 0.4);
  Self(v::col2_last) = Self(v::col);
  Roll(v::col2);

  // The map has no physics ground of its own: make the static tiles near the
  // ball so it can bounce (the sweeper removes them once nothing is near).
  RagdollTileScan();
}

// Flat ground damps a landing and slows the rolling; slopes only count as
// ground touched.
GAME_EVENT(obj_beachball_Collision_obj_big_tile) {
  Self(v::col) = 1;
  Self(v::col2) = 1;
}
GAME_EVENT(obj_beachball_Collision_obj_small_tile) {
  Self(v::col) = 1;
  Self(v::col2) = 1;
}
GAME_EVENT(obj_beachball_Collision_obj_angle_tile1) { Self(v::col) = 1; }
GAME_EVENT(obj_beachball_Collision_obj_angle_tile2) { Self(v::col) = 1; }

GAME_EVENT(obj_beachball_Draw_0) {
  Call(bi::draw_sprite_ext, Builtin(bv::sprite_index), Builtin(bv::image_index), Builtin(bv::x), Builtin(bv::y), 1, 1,
       Builtin(bv::image_angle), kWhite, 1);
}

// ---- the second ball ----

// The ball's physics circle with less bounce, rolling and tinted green, with
// nothing of the game type: no network, no pushes, no goals, no ground tiles.
GAME_EVENT(obj_beachball2_Create_0) {
  RollingBallSetup();
  SetBuiltin(bv::phy_bullet, 1);
}

// Touching one of the physics test pieces slows the rolling in the next
// GUI pass.
GAME_EVENT(obj_beachball2_Collision_obj_tmp1) { Self(v::col) = 1; }
GAME_EVENT(obj_beachball2_Collision_obj_tmp2) { Self(v::col) = 1; }
GAME_EVENT(obj_beachball2_Collision_obj_tmp3) { Self(v::col) = 1; }

// The rolling animation, run in the GUI pass; it draws nothing.
GAME_EVENT(obj_beachball2_Draw_64) { Roll(v::col); }

GAME_EVENT(obj_beachball2_Draw_0) {
  constexpr int kDarkGreen = 32768;
  Call(bi::draw_sprite_ext, Builtin(bv::sprite_index), Builtin(bv::image_index), Builtin(bv::x), Builtin(bv::y), 1, 1,
       Builtin(bv::image_angle), kDarkGreen, 0.7);
}

// ---- sandcastles ----

GAME_EVENT(obj_sandcastle_Create_0) {
  Virgin_Setup({});
  Self(v::my_id) = 0;
  Self(v::flag_on) = 0;
  Self(v::flag_max) = Call(bi::sprite_get_number, spr::spr_flag_small_green);
  Self(v::flag_sprite) = spr::spr_flag_small_green;
  Self(v::height) = Call(bi::sprite_get_height, spr::spr_sandcastle);
  Self(v::col).Set(0, props::kPropGreen);
  Self(v::col).Set(1, props::kPropRed);
  Self(v::ring_trigger) = 0;
  props::RingAtRest();
  Self(v::centre_x) = Builtin(bv::x).Real() + 46;
  Self(v::centre_y) = Builtin(bv::y).Real() + 69;
}

GAME_EVENT(obj_sandcastle_Destroy_0) { Self(v::col) = 0; }

GAME_EVENT(obj_sandcastle_Draw_0) {
  if (IsSet(Virgin({}))) {
    // The left castle is team 0 (green flag), the right one team 1 (red).
    const Value me = Builtin(bv::id), myX = Builtin(bv::x);
    With(obj::obj_sandcastle, [&] {
      if (Builtin(bv::id) == me) return;
      if (Builtin(bv::x) >= myX) {
        Self(v::my_id) = 1;
        Self(v::flag_sprite) = spr::spr_flag_small_red;
        Other(v::my_id) = 0;
      } else {
        Self(v::my_id) = 0;
        Other(v::my_id) = 1;
        Other(v::flag_sprite) = spr::spr_flag_small_red;
      }
    });
  }
  if (IsSet(Self(v::ring_trigger))) {
    Self(v::ring_anim_frame) = 0;
    Self(v::ring_anim_max) = 30;
    Self(v::ring_alpha) = 0;
    Self(v::ring_size) = 0;
    Self(v::ring_size_max) = 5;
    Self(v::ring_trigger) = 0;
    Self(v::ring_animation) = 1;
  }
  if (IsSet(Self(v::ring_animation))) {
    if (Self(v::ring_anim_frame) >= Self(v::ring_anim_max)) {
      Self(v::ring_animation) = 0;
    } else {
      const double frame = Self(v::ring_anim_frame).Real() + 1, frames = Self(v::ring_anim_max).Real();
      Self(v::ring_anim_frame) = frame;
      Self(v::ring_size) = Self(v::ring_size_max).Real() / frames * frame;
      Self(v::ring_alpha) = -1 / frames * frame + 1.2;
    }
    // The ring shows the colour of the side that scored into this castle.
    const int32_t scorer = Self(v::my_id) <= 0.5 ? 1 : 0;
    Call(bi::draw_sprite_ext, spr::spr_ring, 0, Self(v::centre_x), Self(v::centre_y), Self(v::ring_size),
         Self(v::ring_size), 0, Self(v::col)[scorer], Self(v::ring_alpha));
  }
  Call(bi::draw_sprite, spr::spr_sandcastle, Self(v::my_id), Builtin(bv::x), Builtin(bv::y));
  Call(bi::draw_sprite, Self(v::flag_sprite), Self(v::flag_on), Builtin(bv::x).Real() + 48, Builtin(bv::y).Real() - 2);
  Self(v::flag_on) = Self(v::flag_on).Real() + 1;
  if (Self(v::flag_on) >= Self(v::flag_max)) Self(v::flag_on) = 0;
}

}  // namespace game
