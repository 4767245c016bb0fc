// obj_player's Draw: poses the body rig from the aim angle (head, arms, hand,
// weapon, muzzle and shell points, the four hit boxes and the bounding
// rectangles, which other code reads between frames) and draws the
// character as a stack of body-part sprites, with its overlays.
#include <cmath>

#include "game/collision/scripts.h"
#include "game/common/numeric.h"
#include "game/common/resources.h"
#include "game/common/weapons.h"
#include "game/player/draw.h"
#include "game/player/scripts.h"
#include "game/player_registry/scripts.h"
#include "runner/core/number_builtins.h"

namespace game {

namespace player {

// The sine is added to y, and y grows downwards in a room, so positive degrees turn clockwise on
// screen: Around(0, 0, 24, -90) is (0, -24), straight above. Sprite angles turn the other way,
// which is why the drawing code negates the angles it shares with the rig.
Point Around(double cx, double cy, double r, double degrees) {
  const double theta = degrees * kDegreesToRadians;
  return {cx + r * Math_Cos(theta), cy + r * num::Sin(static_cast<float>(theta))};
}

// The vertical scale and the opacity are fixed at 1. A facing of -1 passed as xscale mirrors the
// part about its origin, and kWhite leaves the sprite's own colours unchanged.
void DrawPart(const Value& sprite, const Value& frame, double x, double y, double xscale, double angle,
              const Value& colour) {
  Call(bi::draw_sprite_ext, sprite, frame, x, y, xscale, 1, angle, colour, 1);
}

// The order matters: the plain sprite goes down first and the tinted layer covers it. Both take
// the same frame and pose, so the two sprites must share size and origin to line up.
void DrawPair(const Value& sprite, const Value& alpha, const Value& frame, double x, double y, double xscale,
              double angle, const Value& colour) {
  DrawPart(sprite, frame, x, y, xscale, angle, kWhite);
  DrawPart(alpha, frame, x, y, xscale, angle, colour);
}

}  // namespace player

namespace {

using namespace player;

// Distance from the body anchor to the head and to both upper arm points; the three differ only in
// their angle.
constexpr double kBodyRad = 60;

double Real(v::Instance var) { return Self(var).Real(); }
bool IsLocal() { return TolEqual(Real(v::my_id), Real(v::icomputername)); }
bool FacingRight() { return TolEqual(Real(v::player_sprite_facing), 1); }
double Facing() { return Real(v::player_sprite_facing); }
// A networked player's weapon and body frame arrive in messages: a number
// outside the tables draws as the first gun and the standing frame rather
// than reading past an array.
bool InTable(v::Instance table, const Value& index) {
  const Value entries = Self(table);
  // The type tests come first, so Int and Length are asked only of a number and an array.
  return index.IsNumber() && entries.IsArray() && index.Int() >= 0 && index.Int() < entries.Length();
}
// weapon_fire_rad stands for all the per-weapon tables here, so each table indexed with this
// result needs an entry for every number that passes both tests.
int32_t Weapon() {
  const Value w = Self(v::pweap_on);
  return InTable(v::weapon_fire_rad, w) && w.Int() < Self(v::weapons_max).Int() ? w.Int() : 0;
}
// Vertical shift of the body for the current leg frame; a frame outside the table shifts nothing.
double BodyOffset() {
  const Value frame = Self(v::player_sprite_on);
  return InTable(v::player_offset, frame) ? Self(v::player_offset)[frame.Int()].Real() : 0.0;
}
Value WeaponEntry(v::Instance table) { return Self(table)[Weapon()]; }

void SetPoint(v::Instance xs, v::Instance ys, Point p) {
  Self(xs) = p.x;
  Self(ys) = p.y;
}
Point GetPoint(v::Instance xs, v::Instance ys) { return {Real(xs), Real(ys)}; }

// The body anchor B: the body's position moved by the facing's offset.
Point Anchor() { return {Real(v::body_x) + Real(v::overall_offset_x), Real(v::body_y)}; }

// ---- A: electrocution flicker ----

void ElectricFlicker() {
  // Cleared on every Draw, so the skeleton shows only on draws where the choice below picks it.
  Self(v::do_bones) = 0;
  // A new hit restarts the count even in the middle of a flicker, and the request is consumed so
  // that it counts once.
  if (IsSet(Self(v::hit_by_electric))) {
    Self(v::bones_decide) = 1;
    Self(v::bones_count) = 0;
    Self(v::hit_by_electric) = 0;
  }
  if (!IsSet(Self(v::bones_decide))) return;
  Self(v::bones_count) = Self(v::bones_count).Get() + 1;
  // The draw that passes the limit still flickers, because the flag is tested above. With
  // bones_max 10 the count reaches 11, so the effect lasts 11 draws.
  if (Self(v::bones_count).Get() > Self(v::bones_max).Get()) Self(v::bones_decide) = 0;
  // Two of the three choices are 1, so about two draws in three show bones.
  Self(v::do_bones) = Call(bi::choose, 1, 0, 1);
  // Half a frame per draw; BodyLayers floors the value, so each picture of the overlay stays for
  // two flickering draws.
  Self(v::electric_on) = Self(v::electric_on).Get() + 0.5;
  if (Self(v::electric_on).Get() >= Self(v::electric_max).Get()) Self(v::electric_on) = 0;
}

// ---- the sprite set of the look ----

void ChooseLook() {
  struct Role {
    v::Instance var;
    int32_t normal, bones;
  };
  // Each row names the variable the drawing code reads and its sprite in either look. Most tint
  // layers become spr_empty in the bones look, so DrawPair needs no special case. A new body part
  // needs a row here.
  static constexpr Role kRoles[] = {
      {v::draw_hat, spr::spr_santa_hat, spr::spr_bones_hat},
      {v::draw_hat_alpha, spr::spr_santa_hat_alpha, spr::spr_empty},
      {v::draw_head, spr::spr_santa_head, spr::spr_bones_head_R},
      {v::draw_head_alpha, spr::spr_santa_head_alpha, spr::spr_empty},
      {v::draw_body, spr::spr_santa_body, spr::spr_bones_body_R},
      {v::draw_body_alpha, spr::spr_santa_body_alpha, spr::spr_empty},
      {v::draw_arms_near_top, spr::spr_santa_arm_near_top, spr::spr_bones_arm_near_top},
      {v::draw_arms_near_top_alpha, spr::spr_santa_arm_near_top_alpha, spr::spr_empty},
      {v::draw_arms_near_fore, spr::spr_santa_arm_near_fore, spr::spr_bones_arm_near_fore},
      {v::draw_arms_near_fore_alpha, spr::spr_santa_arm_near_fore_alpha, spr::spr_empty},
      {v::draw_arms_high_near, spr::spr_arm_high_near, spr::spr_bones_arm_high_near},
      {v::draw_bones_arrow_alpha, spr::spr_santa_arrow_alpha, spr::spr_bones_arrow},
      {v::draw_legs, spr::spr_santa_legs, spr::spr_bones_legs_R},
      {v::draw_legs_alpha, spr::spr_santa_legs_alpha, spr::spr_empty},
  };
  const bool bones = IsSet(Self(v::do_bones));
  for (const Role& r : kRoles) Self(r.var) = bones ? r.bones : r.normal;
  // The raised arm and the arrow keep a real sprite in their tinted layer in the bones look, so
  // the colour is neutralised to white for them instead.
  Self(v::bones_colour) = bones ? Value(kWhite) : Self(v::display_colour).Get();
}

// ---- B: recoil ----

void Recoil() {
  // backfire marks a running kick, backfire_back its outward half and backfire_on its size. With a
  // step of 5 and a maximum of 10, successive draws give 5, 10, 10, 5, 0, and the next one clears
  // backfire. The peak repeats because the turning draw only flips the direction.
  if (!IsSet(Self(v::backfire))) return;
  if (IsSet(Self(v::backfire_back))) {
    if (Self(v::backfire_on).Get() >= Self(v::backfire_max).Get()) {
      Self(v::backfire_back) = 0;
    } else {
      Self(v::backfire_on) = Real(v::backfire_on) + Real(v::backfire_step);
    }
  } else if (AboveEps(Real(v::backfire_on))) {
    Self(v::backfire_on) = Real(v::backfire_on) - Real(v::backfire_step);
  } else {
    Self(v::backfire) = 0;
  }
  // Signed by the facing: a kick of 10 gives -10 facing right and 10 facing left. Rig and
  // BodyLayers read it, so Recoil must run before them.
  Self(v::backfire_adjust) = -(Facing() * Real(v::backfire_on));
}

// ---- L: rig and hit boxes ----

void HandAndWeapon() {
  const Point b = Anchor();
  const double aim = Real(v::angle_of_line);
  const double recoil = Real(v::backfire_adjust);
  const int32_t ref = Self(v::array_ref).Int();
  const int32_t w = Weapon();
  const bool high = IsSet(WeaponEntry(v::weapon_high_stance));
  Point hand;
  // In the high stance the hand swings about a centre 65 from the anchor and recoil is added; in
  // the low stance it hangs from the lower arm and recoil is subtracted. BodyLayers turns the arm
  // sprites with the same signs, so a change here must be made there too.
  if (high) {
    const Point centre = Around(b.x, b.y, 65, Real(v::body_angle) + Real(v::arm_pos_on_body_circ));
    SetPoint(v::weapon_center_x, v::weapon_center_y, centre);
    hand = Around(centre.x, centre.y, 65, aim + Real(v::stance_circ) + recoil);
  } else {
    const Point lower = GetPoint(v::arm_lower_near_x, v::arm_lower_near_y);
    hand = Around(lower.x, lower.y, Real(v::arm_lower_rad), aim + Real(v::hand_pos_on_lower_arm_circ) - recoil);
  }
  SetPoint(v::hand_near_x, v::hand_near_y, hand);
  const double fireRad = WeaponEntry(v::weapon_fire_rad).Real();
  Self(v::fire_rad) = fireRad;
  Self(v::fire_pos_circ) = Self(v::weapon_fire_circ).At(w, ref);
  // The crosshair's Step measures the next angle_of_line from this point, so the aim feeds back
  // from one frame to the next. The angle leaves recoil out, though in the low stance the lower
  // arm point already carries it.
  const double offsetAngle = aim + Self(v::weapon_offset_circ).At(w, ref).Real();
  const Point offset = high ? Around(Real(v::weapon_center_x), Real(v::weapon_center_y), fireRad, offsetAngle)
                            : Around(Real(v::arm_lower_near_x), Real(v::arm_lower_near_y), Real(v::arm_lower_rad),
                                     offsetAngle);
  SetPoint(v::weapon_offset_x, v::weapon_offset_y, offset);
  SetPoint(v::fire_pos_x, v::fire_pos_y, Around(hand.x, hand.y, fireRad, aim + Real(v::fire_pos_circ)));
  // For a weapon without shells the shell variables keep the values of the last weapon that had
  // them.
  if (IsSet(WeaponEntry(v::weapon_shells))) {
    Self(v::shell_rad) = WeaponEntry(v::weapon_shells_rad);
    Self(v::shell_circ) = Self(v::weapon_shells_circ).At(w, ref);
    SetPoint(v::shell_pos_x, v::shell_pos_y, Around(hand.x, hand.y, Real(v::shell_rad), aim + Real(v::shell_circ)));
  }
}

// A body part with a hit box: a set-up centre at `setupRad` from its base
// point, the part's centre at `rad` from that, and the box about the centre.
struct BoxedPart {
  // These name the instance variables that receive the results, so one routine serves three parts
  // while each keeps its own variables for other readers.
  v::Instance setupRadVar, setupCirc, centreX, centreY, circVar, radVar, partX, partY;
  double setupRad;
  bool ownCirc;  // the part's angle is its own constant, else the facing's
  double circ, rad;
  // Passed on as the box script's last argument; the three parts take 0 to 2 and the legs take 3,
  // so the numbers must stay distinct.
  int32_t row;
};
// With a head angle of 0 the part's centre lies 24 straight above the set-up centre, because its
// own angle is -90.
constexpr BoxedPart kForehead = {v::forehead_setup_rad,
                                 v::forehead_setup_circ,
                                 v::fore_center_x,
                                 v::fore_center_y,
                                 v::forehead_circ,
                                 v::forehead_rad,
                                 v::fore_x,
                                 v::fore_y,
                                 10,
                                 true,
                                 -90,
                                 24,
                                 0};
constexpr BoxedPart kLowerHead = {v::lower_head_setup_rad,
                                  v::lower_head_setup_circ,
                                  v::lower_center_x,
                                  v::lower_center_y,
                                  v::lower_head_circ,
                                  v::lower_head_rad,
                                  v::lower_x,
                                  v::lower_y,
                                  1,
                                  true,
                                  -90,
                                  24,
                                  1};
// ownCirc is false, so the 0 given for the angle is never stored, and body_col_circ must already
// hold a value when Rig runs.
constexpr BoxedPart kBody = {v::body_setup_rad,
                             v::body_setup_circ,
                             v::body_setup_center_x,
                             v::body_setup_center_y,
                             v::body_col_circ,
                             v::body_col_rad,
                             v::body_col_x,
                             v::body_col_y,
                             10,
                             false,
                             0,
                             40,
                             2};

// The part's radius is used twice: as the distance from the set-up centre to the part's centre,
// and as the size handed to the box script.
void BoxPart(const BoxedPart& part, Point base, double angle, Value (*box)(Args)) {
  Self(part.setupRadVar) = part.setupRad;
  const Point setup = Around(base.x, base.y, part.setupRad, angle + Real(part.setupCirc));
  SetPoint(part.centreX, part.centreY, setup);
  // Has to be stored before the centre is computed, which reads the angle back through the same
  // variable.
  if (part.ownCirc) Self(part.circVar) = part.circ;
  Self(part.radVar) = part.rad;
  const Point centre = Around(setup.x, setup.y, part.rad, angle + Real(part.circVar));
  SetPoint(part.partX, part.partY, centre);
  box({centre.x, centre.y, part.rad, angle, part.row});
}

// Works outwards from the anchor, each joint placed from the one before it: the head, then its
// boxes and the hat's point; the upper arm, then the lower arm, then the hand. Moving a step ahead
// of its parent would use the previous frame's point.
void Rig() {
  const Point b = Anchor();
  const double aim = Real(v::angle_of_line);
  Self(v::body_rad) = kBodyRad;
  // The body leans by a quarter of the aim and the head by half: an aim of 40 gives 10 and 20,
  // while the hat's own tilt is a fifth, 8.
  Self(v::body_angle) = aim * 0.25;
  Self(v::head_angle) = aim * 0.5;
  const double bodyAngle = Real(v::body_angle), headAngle = Real(v::head_angle);
  const Point head = Around(b.x, b.y, kBodyRad, bodyAngle + Real(v::head_pos_on_body_circ));
  SetPoint(v::head_x, v::head_y, head);

  const bool right = FacingRight();
  using Box = Value (*)(Args);
  BoxPart(kForehead, head, headAngle, right ? Box(Collision_Box_Forehead) : Box(Collision_Box_Forehead_Neg));
  BoxPart(kLowerHead, head, headAngle, right ? Box(Collision_Box_Lower_Head) : Box(Collision_Box_Lower_Head_Neg));
  BoxPart(kBody, b, bodyAngle, right ? Box(Collision_Box_Body) : Box(Collision_Box_Body_Neg));

  Self(v::bobble_angle) = aim / 5;
  Self(v::bobble_rad) = 25;
  const Point bobble = Around(head.x, head.y, 25, headAngle + Real(v::head_pos_on_body_circ));
  SetPoint(v::bobble_x, v::bobble_y, bobble);
  // The point where Hat draws, two links of 25 beyond the head. Both links follow the head's
  // angle; bobble_angle only turns the sprite.
  SetPoint(v::bx2, v::by2, Around(bobble.x, bobble.y, 25, headAngle + Real(v::bobble_circ)));

  const Point upperNear = Around(b.x, b.y, kBodyRad, bodyAngle + Real(v::arm_pos_on_body_circ));
  SetPoint(v::arm_upper_near_x, v::arm_upper_near_y, upperNear);
  // The same 38 is written out in the lower arm's distance below; change both together.
  Self(v::arm_upper_near_rad) = 38;
  SetPoint(v::arm_upper_far_x, v::arm_upper_far_y,
           Around(b.x, b.y, kBodyRad, bodyAngle + Real(v::arm_pos_on_body_circ2)));
  Self(v::arm_lower_rad) = 40;
  SetPoint(v::arm_lower_near_x, v::arm_lower_near_y,
           Around(upperNear.x, upperNear.y, 38, aim + Real(v::arm_pos_on_upper_arm_circ) - Real(v::backfire_adjust)));
  HandAndWeapon();

  const double bx = Real(v::body_x), by = Real(v::body_y);
  // The legs do not lean with the aim or move with the facing's offset: a fixed trapezoid, 40 wide
  // at the top, 60 at the bottom and 92 high, its corners listed clockwise from the top left.
  Collision_Box_Legs({bx - 20, by - 5, bx + 20, by - 5, bx + 30, by + 87, bx - 30, by + 87, 3});
}

// ---- C: crossbow reload and the arrow bag ----

void CrossbowReload() {
  // Without leave to reload the animation waits at frame 18: a frame past it
  // drops back, and frame 18 itself holds (it would otherwise step on to 19
  // every other frame).
  const double frame = Self(v::weapon_image_on)[weapon::kCrossbow].Real();
  const bool hold = !IsSet(Self(v::weapon_reload)[weapon::kCrossbow]) && !BelowNegEps(frame - 18);
  if (hold) {
    // do_angle is left alone while holding, so the arrow keeps the pose of the last step.
    Self(v::weapon_image_on).Set(weapon::kCrossbow, 18);
  } else if (AboveEps(frame)) {
    // The test is on the current frame, so the step below can reach the frame count itself for one
    // draw. arrow_arr therefore needs an entry at that index as well.
    if (Value(frame) >= Call(bi::sprite_get_number, spr::spr_crossbow)) {
      Self(v::weapon_image_on).Set(weapon::kCrossbow, 0);
    } else {
      const double next = frame + 1;
      Self(v::weapon_image_on).Set(weapon::kCrossbow, next);
      const double t = Self(v::arrow_arr)[static_cast<int32_t>(next)].Real();
      const double aim = Real(v::angle_of_line);
      // An entry of -1 means no turn. Otherwise t scales the turn from 0 to the full angle: facing
      // right with an aim of 20, t = 0.5 gives 0.5 * (-60 - 20) = -40.
      Self(v::do_angle) = AboveEps(t + 1) ? t * (Facing() * -60 - aim) : 0.0;
      if (TolEqual(next, 23)) Self(v::arrow_angle_was) = -aim;
      // From frame 23 the arrow turns on to the facing's 180 degrees, using the aim frozen at that
      // frame. With an aim of 20 facing right, a is -80 and the difference -100, so t = 0 gives
      // -80, where the first turn ends at t = 1, and t = 1 gives -180.
      if (TolGreaterEq(next, 23)) {
        const double a = Facing() * -60 + Real(v::arrow_angle_was);
        Self(v::arrow_angle_dif) = Facing() * -180 - a;
        Self(v::do_angle) = a + Real(v::arrow_angle_dif) * t;
      }
    }
  }
  if (IsSet(Self(v::crossbow_informed))) {
    Self(v::bag_img) = Self(v::weapon_available_rounds)[weapon::kCrossbow].Real() - 1;
    Self(v::crossbow_informed) = 0;
  }
  // The animation above advances whatever weapon is held; only the drawing needs the crossbow in
  // hand.
  if (!TolEqual(Weapon(), weapon::kCrossbow)) return;
  const double arrows = Self(v::weapon_available_rounds)[weapon::kCrossbow].Real();
  // Below four arrows the bag shows one frame per arrow, counted from 0: three arrows give frame
  // 2. The picture changes only once the reload is past frame 15, and an empty bag is clamped from
  // -1 to 0.
  if (BelowNegEps(arrows - 4)) {
    if (Self(v::weapon_image_on)[weapon::kCrossbow] > 15) Self(v::bag_img) = arrows - 1;
    if (BelowNegEps(Real(v::bag_img))) Self(v::bag_img) = 0;
  } else {
    Self(v::bag_img) = 3;
  }
  const Point b = Anchor();
  DrawPart(spr::spr_arrow_bag, Self(v::bag_img), b.x, b.y, Facing(), -Real(v::body_angle), kWhite);
  if (AboveEps(arrows)) {
    const Point far = GetPoint(v::arm_upper_far_x, v::arm_upper_far_y);
    const Value frameOn = Self(v::weapon_image_on)[weapon::kCrossbow];
    // In the bones look the tinted layer already holds the whole bones arrow, so the detail is
    // left out.
    if (!IsSet(Self(v::do_bones))) {
      DrawPart(spr::spr_santa_arrow_detail, frameOn, far.x, far.y, Facing(), Real(v::do_angle), kWhite);
    }
    DrawPart(Self(v::draw_bones_arrow_alpha), frameOn, far.x, far.y, Facing(), Real(v::do_angle),
             Self(v::bones_colour));
  }
}

// ---- D: body layers ----

void Hat() {
  DrawPair(Self(v::draw_hat), Self(v::draw_hat_alpha), 0, Real(v::bx2), Real(v::by2), Facing(), -Real(v::bobble_angle),
           Self(v::display_colour));
}

void BodyLayers() {
  const bool bones = IsSet(Self(v::do_bones));
  const double facing = Facing();
  const Value colour = Self(v::display_colour);
  const Point b = Anchor();
  const double aim = Real(v::angle_of_line), recoil = Real(v::backfire_adjust);
  // The skeleton's hat goes behind the body and head, while the normal hat is drawn last, over
  // everything else in this function.
  if (bones) Hat();
  DrawPair(Self(v::draw_body), Self(v::draw_body_alpha), 0, b.x, b.y, facing, -Real(v::body_angle), colour);
  DrawPair(Self(v::draw_head), Self(v::draw_head_alpha), 0, Real(v::head_x), Real(v::head_y), facing,
           -Real(v::head_angle), colour);

  const int32_t w = Weapon();
  const Point hand = GetPoint(v::hand_near_x, v::hand_near_y);
  const Value glow = Self(v::weapon_animation)[w];
  // spr_empty marks a weapon without an animated layer. For the others the frame advances here,
  // once per draw while held: a maximum of 4 runs 0, 1, 2, 3 and back to 0.
  if (!TolEqual(glow.Real(), spr::spr_empty)) {
    DrawPart(glow, Self(v::weapon_animation_on)[w], hand.x, hand.y, facing, -aim - recoil, kWhite);
    const Value next = Self(v::weapon_animation_on)[w] + 1;
    Self(v::weapon_animation_on).Set(w, next >= Self(v::weapon_animation_max)[w] ? Value(0) : next);
  }
  const Value weaponFrame = w == weapon::kCrossbow ? Self(v::weapon_image_on)[weapon::kCrossbow] : Value(0);
  DrawPart(Self(v::weapon_sprite)[w], weaponFrame, hand.x, hand.y, facing, -aim - recoil, kWhite);

  const Point upper = GetPoint(v::arm_upper_near_x, v::arm_upper_near_y);
  // The arm follows the weapon so that it covers the grip. The raised arm is one sprite, with
  // frame 0 plain and frame 1 tinted, hence no DrawPair.
  if (IsSet(Self(v::weapon_high_stance)[w])) {
    const double angle = -aim - recoil - facing * 20;
    DrawPart(Self(v::draw_arms_high_near), 0, upper.x, upper.y, facing, angle, kWhite);
    DrawPart(Self(v::draw_arms_high_near), 1, upper.x, upper.y, facing, angle, Self(v::bones_colour));
  } else {
    const Point lower = GetPoint(v::arm_lower_near_x, v::arm_lower_near_y);
    DrawPair(Self(v::draw_arms_near_top), Self(v::draw_arms_near_top_alpha), 0, upper.x, upper.y, facing, -aim + recoil,
             colour);
    DrawPair(Self(v::draw_arms_near_fore), Self(v::draw_arms_near_fore_alpha), 0, lower.x, lower.y, facing,
             -aim + recoil, colour);
  }
  if (bones) {
    Call(bi::draw_sprite, spr::spr_bones_electric, std::floor(Real(v::electric_on)), b.x, b.y);
  } else {
    Hat();
  }
}

// Fixed rectangles about the body, whatever the aim or facing: 160 by 265 for the border and 160
// by 130 for the death border. They are renewed only while the player lives, so after death the
// last ones stay.
void Borders() {
  const double bx = Real(v::body_x), by = Real(v::body_y);
  Self(v::borderx1) = bx - 80;
  Self(v::bordery1) = by - 147;
  Self(v::borderx2) = bx + 80;
  Self(v::bordery2) = by + 118;
  Self(v::deathborderx1) = bx - 80;
  Self(v::deathbordery1) = by - 120;
  Self(v::deathborderx2) = bx + 80;
  Self(v::deathbordery2) = by + 10;
}

}  // namespace

GAME_EVENT(obj_player_Draw_0) {
  if (IsSet(Self(v::virgin))) FirstDrawSetup();
  const bool testMode = IsSet(Self(v::test_mode));
  // Only the local player, or any in test mode, takes the weapon from its own slots; for the rest
  // pweap_on is left as it arrived.
  if (testMode || IsLocal()) Self(v::pweap_on) = Self(v::player_weapon)[Self(v::player_weapon_on).Int()];
  if (!testMode) AvatarLookup();
  // Must come before everything that uses Anchor. The legs, rig and borders all start from this
  // position, so the frame's offset moves them together.
  Self(v::body_x) = Builtin(bv::x);
  Self(v::body_y) = Builtin(bv::y).Real() + BodyOffset();
  BaubleSecondsText();
  // Decides do_bones, so it has to precede ChooseLook.
  ElectricFlicker();
  if (!IsSet(Self(v::iamdead))) {
    ChooseLook();
    Recoil();
    Character_Angles({Self(v::player_sprite_facing)});
    DrawPair(Self(v::draw_legs), Self(v::draw_legs_alpha), Self(v::player_sprite_on), Real(v::body_x), Real(v::body_y),
             Facing(), 0, Self(v::display_colour));
    // Stores the points that the crossbow and the body layers draw at, so it precedes both; the
    // legs above need only the body position.
    Rig();
    CrossbowReload();
    BodyLayers();
    CarriedItems();
    Borders();
    SpeechBubble();
    // The avatar, the life bar and the label come last, over the raised gun
    // and the carried item, so nothing of the player covers his name or his
    // life.
    if (!testMode) {
      AvatarAndLifeBar();
      NameLabel();
    }
  }
  HitFlash();
  // Written last, so until this point in the next Draw they still hold the position of the
  // previous one, for a dead player too.
  Self(v::last_x) = Builtin(bv::x);
  Self(v::last_y) = Builtin(bv::y);
}

}  // namespace game
