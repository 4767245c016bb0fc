// Supply drops: the host's scheduler that releases a parachute at random
// places across the map, faster the more players are registered, and the
// parachute itself, which swings and sinks on every copy while only the host
// tests who touches it.
#include <algorithm>
#include <cmath>

#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/common/weapons.h"
#include "game/net_core/send.h"
#include "game/net_core/net_core.h"
#include "game/weapons/scripts.h"
#include "game/weapons/supplies.h"

namespace game {

namespace {

using namespace supplies;

constexpr double kDegrees = M_PI / 180;

// The weapon a drop carries: 1 to weapons_max with equal chance (never the
// snowball gun), or in a rockets-only game the rocket launcher three times
// in four and the health pack once.
Value ChooseItem(const Value& weaponsMax) {
  if (!IsSet(Target(obj::obj_init_level, v::game_rockets).Get())) {
    // Random's upper bound is exclusive, so flooring Random(weaponsMax + 1) gives 0 to weaponsMax
    // with equal chance. A 0 is drawn again: with weaponsMax 6 the draw is 0 to 6 and the loop
    // leaves 1 to 6, one in six each.
    double item = 0;
    while (std::fabs(item) <= kTolerance) item = std::floor(Random(weaponsMax.Real() + 1));
    return item;
  }
  return Call(bi::choose, 2, 2, 2, weaponsMax);
}

// Draws item, speed and column for one drop, announces them to the clients, then creates the
// host's own parachute from the same fields, so every copy starts from equal values.
void MakeDrop() {
  const Value player = FirstPlayer();
  // Without a player the weapon count is unknown: no drop this frame.
  if (player.IsUndefined()) return;
  Self(v::item) = ChooseItem(Target(player, v::weapons_max).Get());
  const double minSpeed = Self(v::min_speed).Real(), maxSpeed = Self(v::max_speed).Real();
  // With the limits 8 and 18 set in the Step event this gives a whole speed from 8 to 17. Speed
  // and column are both floored before sending, so the whole numbers in the message equal what the
  // host's own instance receives.
  Self(v::drop_speed) = std::floor(minSpeed + Random(maxSpeed - minSpeed));
  const double minX = Self(v::min_x).Real(), maxX = Self(v::max_x).Real();
  Self(v::drop_x) = std::floor(minX + Random(maxX - minX));
  net::ReliableToAll(net::from_host::ParachuteSpawn{.spawnId = net::Whole(Self(v::spawn_on)),
                                                    .item = net::Whole(Self(v::item)),
                                                    .dropSpeed = net::Whole(Self(v::drop_speed)),
                                                    .x = net::Whole(Self(v::drop_x))});
  Self(v::drop_time) = CurrentTime();
  const int32_t parachute = InstanceCreate(Self(v::drop_x).Real(), Self(v::min_y).Real(), obj::obj_parachute);
  // The Create event has already run inside InstanceCreate and set spawn_id to 0, so these fields
  // can only be filled in afterwards. Whatever depends on the item therefore waits for the first
  // Draw.
  Target(parachute, v::spawn_id) = Self(v::spawn_on);
  Target(parachute, v::item) = Self(v::item);
  Target(parachute, v::drop_speed) = Self(v::drop_speed);
  Self(v::spawn_on) = Self(v::spawn_on) + 1;
  // Ids run from 0 to spawn_max - 1 and then start over: after 249 comes 0. An id is thus unique
  // only among the latest 250 drops.
  if (Self(v::spawn_on) >= Self(v::spawn_max)) Self(v::spawn_on) = 0;
}

// The parachute's pendulum: the speed runs down towards the end of a swing
// and up again through the middle; the swing spans +-30 degrees.
void Swing() {
  const double acc = Self(v::rotate_acc).Real(), top = Self(v::rotate_speed_max).Real();
  double on = Self(v::rotate_on).Real(), speed = Self(v::rotate_speed).Real();
  if (Self(v::rotate_dir) == 1) {
    // Starting at angle 0 with speed 2.4 and step 0.1, the angle grows by 2.4, 2.3 and so on down
    // to 0.1, which adds up to 30. There the speed reaches zero and the direction flips, so
    // rotate_max (45) is only a backstop. Raising the top speed or lowering the step widens the
    // swing.
    if (on > kTolerance) speed -= acc;
    if (on < -kTolerance && speed < top) speed += acc;
    on += speed;
    if (speed <= kTolerance || on >= Self(v::rotate_max).Real()) Self(v::rotate_dir) = -1;
  } else {
    if (on < -kTolerance) speed += acc;
    if (on > kTolerance && speed > -top) speed -= acc;
    on += speed;
    if (speed >= -kTolerance || on <= -Self(v::rotate_max).Real()) Self(v::rotate_dir) = 1;
  }
  Self(v::rotate_on) = on;
  Self(v::rotate_speed) = speed;
}

// Runs in the first Draw, once the creator has set the item. The item number equal to weapons_max
// is the health pack and gets a red canopy; weapons get a yellow one.
void SetUpParachute() {
  const Value player = FirstPlayer();
  const bool health = !player.IsUndefined() && Self(v::item) == Target(player, v::weapons_max).Get();
  Self(v::parachute_col) = health ? kRed : kYellow;
  // The parcel and ribbon colours come from a player's tables indexed by the item, so they need
  // both a player and a numeric item.
  if (!player.IsUndefined() && Self(v::item).Get().IsNumber()) {
    Self(v::parcel_col) = Target(player, v::weapon_parcel_col).Get()[Self(v::item).Int()];
    Self(v::ribbon_col) = Target(player, v::weapon_ribbon_col).Get()[Self(v::item).Int()];
  }
  Self(v::parachute_rad) = 80;
  Self(v::rotate_dir) = 1;
  Self(v::rotate_max) = 45;
  Self(v::rotate_on) = 0;
  Self(v::rotate_acc) = 0.1;
  Self(v::rotate_speed_max) = 2.4;
  Self(v::rotate_speed) = Self(v::rotate_speed_max);
  // Create leaves force_y at 0; a positive value set before the first Draw makes the parachute
  // start at that height instead of above the room.
  if (Self(v::force_y).Real() > kTolerance) SetBuiltin(bv::y, Self(v::force_y));
  Self(v::virgin) = 0;
}

// The box reaches much further down than up because the parcel hangs 80 pixels below the
// instance's position. It has to be refreshed on each Draw, since the parachute moves.
void SetHitBox() {
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  Self(v::x1) = x - 80;
  Self(v::y1) = y - 20;
  Self(v::x2) = x + 80;
  Self(v::y2) = y + 145;
}

// A drop logs one line, when it ends (the release itself is not logged, so
// a match with drops every few seconds does not fill the log).
void LogEnd(const Value& how) { LogDropEnd(Self(v::spawn_id), Builtin(bv::x).Real(), Self(v::item), how); }

// The host's claim of a touched parachute; false when the claimer has gone,
// which leaves the parachute claimable.
bool HandOver() {
  const Value claimer = Self(v::claimed_by);
  if (!LiveInstance(claimer)) {
    Self(v::claimed) = 0;
    Self(v::claimed_by) = -1;
    return false;
  }
  // The position is floored and written back first, so the handover, the clients' message, the
  // star and the log all use the same whole coordinates.
  const double x = std::floor(Builtin(bv::x).Real()), y = std::floor(Builtin(bv::y).Real());
  SetBuiltin(bv::x, x);
  SetBuiltin(bv::y, y);
  const Value item = Self(v::item);
  if (item == Target(claimer, v::weapons_max).Get()) {
    Heal(claimer);
  }
  HandOverToClaimer(claimer, x, y);
  net::ReliableToAll(net::from_host::ParachuteDestroy{.spawnId = net::Whole(Self(v::spawn_id)),
                                                      .shot = false,
                                                      .claimer = net::Whole(Target(claimer, v::my_id)),
                                                      .x = net::Whole(x),
                                                      .y = net::Whole(y),
                                                      .item = net::Whole(item)});
  LeaveStar(claimer, x, y);
  LogEnd(Value("picked up by ") + Call(bi::string, Target(claimer, v::my_id).Get()));
  // Inside With, Self is the claimer, so this sets the player's own weapon_reload entry and not a
  // field of the parachute.
  if (item == weapon::kCrossbow) With(claimer, [] { Self(v::weapon_reload).Set(weapon::kCrossbow, 1); });
  InstanceDestroy();
  return true;
}

// Expects parcel_x and parcel_y to be worked out already for this frame. The angle is negated
// because rotate_on turns clockwise on screen, while sprite angles turn counter-clockwise.
void DrawParachute() {
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  const double px = Self(v::parcel_x).Real(), py = Self(v::parcel_y).Real(), angle = -Self(v::rotate_on).Real();
  Call(bi::draw_sprite_ext, spr::spr_parcel, 0, px, py, 1, 1, angle, Self(v::parcel_col), 1);
  Call(bi::draw_sprite_ext, spr::spr_parcel, 1, px, py, 1, 1, angle, Self(v::ribbon_col), 1);
  Call(bi::draw_sprite_ext, spr::spr_parachute, 0, x, y, 1.5, 1.5, angle, kWhite, 1);
  Call(bi::draw_sprite_ext, spr::spr_parachute, 1, x, y, 1.5, 1.5, angle, Self(v::parachute_col), 1);
}

}  // namespace

GAME_EVENT(obj_parachute_spawn_Create_0) {
  Self(v::virgin) = 1;
  Self(v::spawn_on) = 0;
  Self(v::spawn_max) = 250;
  Self(v::para_delay_check_max) = 5000;
  // Zero makes the first Step work out the delay at once instead of after five seconds.
  Self(v::para_delay_check) = 0;
}

GAME_EVENT(obj_parachute_spawn_Step_0) {
  const double now = CurrentTime();
  if (IsSet(Self(v::virgin))) {
    Self(v::min_x) = 200;
    Self(v::max_x) = Builtin(bv::room_width) - 200;
    Self(v::min_y) = -100;
    Self(v::parachute_start_value) = 3400;
    Self(v::parachute_delay) = Self(v::parachute_start_value);
    Self(v::parachute_deduct_value) = 400;
    Self(v::parachute_delay_minimum) = 1000;
    Self(v::min_speed) = 8;
    Self(v::max_speed) = 18;
    // Counting from now makes the first drop wait a full delay.
    Self(v::drop_time) = now;
    Self(v::virgin) = 0;
  }
  if (Value(now) > Self(v::para_delay_check)) {
    Self(v::para_delay_check) = now + Self(v::para_delay_check_max).Real();
    const double players = ListSize(Global(g::cl_comp_name)).Real();
    // One registered player gives 3400 - 400 = 3000 ms between drops, six give 1000, and more stay
    // at that minimum. The count is read again about every five seconds, so a player joining
    // changes the pace with a short lag.
    Self(v::parachute_delay) = std::max(
        Self(v::parachute_delay_minimum).Real(),
        Self(v::parachute_start_value).Real() - players * Self(v::parachute_deduct_value).Real());
  }
  // Only a completed drop moves drop_time forward, so an attempt that finds no player is repeated
  // on the next Step.
  if (Value(now - Self(v::drop_time).Real()) >= Self(v::parachute_delay)) MakeDrop();
}

GAME_EVENT(obj_parachute_Create_0) {
  Self(v::iserver) = Global(g::iamserver);
  Self(v::force_y) = 0;
  Self(v::spawn_id) = 0;
  Self(v::virgin) = 1;
  SetHitBox();
  Self(v::max_y) = Builtin(bv::room_height) + 10;
  Self(v::min_speed) = 8;
  Self(v::min_y) = -100;
  // The height passed at creation is overridden here: each parachute starts 100 pixels above the
  // room.
  SetBuiltin(bv::y, Self(v::min_y));
  Self(v::claimed) = 0;
  Self(v::claimed_by) = -1;
  Self(v::spd_dvdr) = Global(g::speed_divider);
  Self(v::check_time_max) = 40;
  Self(v::check_time) = CurrentTime();
}

GAME_EVENT(obj_parachute_Draw_0) {
  if (IsSet(Self(v::virgin))) {
    SetUpParachute();
    return;
  }
  SetHitBox();
  const double now = CurrentTime();
  // The touch test runs at most once per 40 ms, not on every frame.
  if (IsSet(Self(v::iserver)) && Value(now) > Self(v::check_time) + Self(v::check_time_max)) {
    Self(v::check_time) = now;
    // The search area is wider than the hit box: at x 500, y 300 the box is 420 to 580 by 280 to
    // 445, and the area searched is 380 to 620 by 220 to 505.
    const Value claimer = FirstLivingPlayerInside(Self(v::x1).Real() - 40, Self(v::y1).Real() - 60,
                                                  Self(v::x2).Real() + 40, Self(v::y2).Real() + 60);
    if (!claimer.IsUndefined()) {
      Self(v::claimed) = 1;
      Self(v::claimed_by) = claimer;
    }
    // A successful handover has destroyed the instance, and destroying it does not end the event,
    // so the rest of the frame must be skipped here.
    if (IsSet(Self(v::claimed)) && HandOver()) return;
  }
  Swing();
  const double divider = SpeedDivider(Self(v::spd_dvdr));
  SetBuiltin(bv::y, Builtin(bv::y).Real() + Self(v::drop_speed).Real() / divider);
  // The fall slows by 0.06 per frame at divider 1 until it reaches min_speed: from 17 down to 8
  // takes about 150 frames.
  if (Value(Self(v::drop_speed).Real() / divider) > Value(Self(v::min_speed).Real() / divider)) {
    Self(v::drop_speed) = Self(v::drop_speed).Real() - 0.06 / divider;
  }
  // Adding 90 puts the parcel straight below at rest, as y grows downwards. At a swing of 30 the
  // angle is 120 degrees, which places it 40 pixels left and about 69 below.
  const double angle = (Self(v::rotate_on).Real() + 90) * kDegrees, radius = Self(v::parachute_rad).Real();
  Self(v::parcel_x) = Builtin(bv::x).Real() + radius * std::cos(angle);
  Self(v::parcel_y) = Builtin(bv::y).Real() + radius * std::sin(angle);
  DrawParachute();
  // Each copy ends its own parachute here without a message, as all of them sink by the same rule.
  if (Value(Builtin(bv::y)) > Self(v::max_y)) {
    LogEnd(Value("fell out of the room"));
    InstanceDestroy();
  }
}

}  // namespace game
