// Blood spurts (obj_blood_spurt: a burst of drops from a point on a struck
// character) and flying bones (obj_bones_fly: the pieces of characters blown
// apart). Both keep their drops or pieces as rows of parallel lists and move
// and draw them once per frame in their Draw event.
#include <cmath>

#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/ragdoll_effects/scripts.h"

namespace game {

namespace {


// The same eight lists as kDropOrder, in the order a faded drop is deleted from them. A drop is
// one position across all eight, so a list missing here would keep its entry and shift against the
// others.
constexpr v::Instance kDropLists[] = {v::list_xpos, v::list_ystep,      v::list_xstep, v::list_alpha,
                                      v::list_ypos, v::list_spin_speed, v::list_spin,  v::list_image};
// In creation order: x, y, x speed, y speed, opacity, spin speed, spin, sprite.
constexpr v::Instance kDropOrder[] = {v::list_xpos,  v::list_ypos,       v::list_xstep, v::list_ystep,
                                      v::list_alpha, v::list_spin_speed, v::list_spin,  v::list_image};

// One position in these eleven lists is one flying piece. Create, Destroy and the removal in Draw
// all walk this array, so a new per-piece field belongs here and also needs one entry per piece in
// Bones_Fly_Add.
constexpr v::Instance kBoneLists[] = {v::list_limb_subimage, v::list_limb_sprite,     v::list_limb_alpha,
                                      v::list_limb_x,        v::list_limb_y,          v::list_limb_speed_h,
                                      v::list_limb_speed_v,  v::list_limb_spin_speed, v::list_limb_spin_on,
                                      v::list_limb_colour,   v::list_limb_facing};

// Shifts a draw of the span's width up to `low`: for -35 and 24 it draws within 59 and subtracts
// 35.
double RandomRange(double low, double high) { return low + Random(high - low); }

// A point `distance` along `angle` degrees from (px, py).
std::pair<double, double> Along(double px, double py, double distance, double angle) {
  // The angles are kept in degrees, while the cosine and sine built-ins take radians.
  const double r = angle * kPi / 180;
  // Room y grows downwards, so a positive sine points down the screen and -90 degrees points
  // straight up.
  return {px + distance * Call(bi::cos, r).Real(), py + distance * Call(bi::sin, r).Real()};
}

// Where the spurt's drops start now, following its character.
void FollowAnchor() {
  const Value who = Self(v::col_inst);
  // When the character is gone the spurt keeps its last start point and angle, so the drops still
  // to come leave from there.
  if (!InstanceExists(who)) return;
  const double type = Self(v::type).Real();
  // Types 0 to 3 store their angle for the facing the character had when struck. If it has since
  // turned round, the angle is mirrored left to right: 30 becomes 150, which flips the cosine and
  // keeps the sine.
  if (type <= 3 + kTolerance) {
    const bool same = Target(who, v::player_sprite_facing).Get() == Self(v::original_dir);
    Self(v::ang) = same ? Self(v::circ).Real() : 180 - Self(v::circ).Real();
  }
  const auto read = [&](v::Instance var) { return Target(who, var).Get().Real(); };
  // Places the start `rad` away from the given centre and sprays along that same angle, so drops
  // fly outwards from the centre.
  const auto anchor = [&](double px, double py, double angle) {
    Self(v::spurt_angle) = angle;
    const auto [x, y] = Along(px, py, Self(v::rad).Real(), angle);
    Self(v::spurt_x) = x;
    Self(v::spurt_y) = y;
  };
  // Starts at the given point without using `rad`, and replaces the speed, spread and fade that
  // the first Draw set. That works because the defaults are written once, before this function
  // first runs.
  const auto fixed = [&](double angle, double x, double y, double speed, double variant, double alphaStep) {
    Self(v::spurt_angle) = angle;
    Self(v::spurt_x) = x;
    Self(v::spurt_y) = y;
    Self(v::blood_speed) = speed;
    Self(v::angle_variant) = variant;
    Self(v::alpha_step) = alphaStep;
  };
  const double ang = Self(v::ang).Real();
  const Value kind = Self(v::type);
  if (kind == 0) {
    anchor(read(v::fore_center_x), read(v::fore_center_y), read(v::head_angle) + ang);
  } else if (kind == 1) {
    // The centre is the lower one, but the rotation is still the head's.
    anchor(read(v::lower_center_x), read(v::lower_center_y), read(v::head_angle) + ang);
  } else if (kind == 2) {
    anchor(read(v::body_setup_center_x), read(v::body_setup_center_y), read(v::body_angle) + ang);
  } else if (kind == 3) {
    // Only the mirrored angle counts here; no body part's rotation is added.
    anchor(read(v::body_x), read(v::body_y), ang);
  } else if (kind == 4) {
    // A constant start point that ignores the character's position, spraying straight up. A fade
    // of 0.01 keeps a drop for about 100 frames.
    fixed(-90, -200, -200, 7, 20, 0.01);
  } else if (kind == 5) {
    fixed(Self(v::original_dir).Real(), read(v::neck_x), read(v::neck_y), 8, 13, 0.03);
  } else if (kind == 6) {
    // A spread of 80 to either side covers 160 degrees, nearly a half circle.
    fixed(Self(v::original_dir).Real(), read(v::head_x), read(v::head_y), 4, 80, 0.03);
  }
}

void SprayDrops() {
  // The amount is fractional because it falls by 0.4 a frame. A spurt of 2 gives 2, 2, 1, 1 and 0
  // drops in its five spraying frames, six in all.
  const int32_t drops = Call(bi::round, Self(v::spurt_amount)).Int();
  const double centre = Self(v::spurt_angle).Real(), variant = Self(v::angle_variant).Real();
  const double speed = Self(v::blood_speed).Real();
  for (int32_t i = 0; i < drops; ++i) {
    // One angle is drawn on each side of the centre and one of the two is picked: centre 90 with
    // variant 20 gives 70 to 110.
    const double a = centre + Random(variant), b = centre - Random(variant);
    const double dir = Call(bi::choose, a, b).Real();
    const double r = dir * kPi / 180;
    // The values must stand in the order of kDropOrder, since value k goes to list k. The spin
    // speeds to choose from leave out 0, so every drop turns.
    const Value row[] = {Self(v::spurt_x),
                         Self(v::spurt_y),
                         speed * Call(bi::cos, r).Real(),
                         speed * Call(bi::sin, r).Real(),
                         1,
                         Call(bi::choose, -6, -5, -4, -3, -2, -1, 1, 2, 3, 4, 5, 6),
                         0,
                         spr::spr_blood};
    for (size_t k = 0; k < std::size(kDropOrder); ++k) ListAdd(Self(kDropOrder[k]), row[k]);
  }
}

void MoveAndDrawDrops() {
  const Value xs = Self(v::list_xpos), ys = Self(v::list_ypos), xsteps = Self(v::list_xstep);
  const Value ysteps = Self(v::list_ystep), alphas = Self(v::list_alpha), spinSpeeds = Self(v::list_spin_speed);
  const Value spins = Self(v::list_spin), images = Self(v::list_image);
  const double gravMax = Self(v::grav_max).Real(), gravStep = Self(v::grav_step).Real();
  const double alphaStep = Self(v::alpha_step).Real();
  const Value colour = Self(v::glob_col_red2);
  // The size is read again on each pass because faded drops are deleted inside the loop.
  for (int32_t i = 0; i < ListSize(xs).Int(); ++i) {
    double x = ListGet(xs, i).Real(), y = ListGet(ys, i).Real(), ystep = ListGet(ysteps, i).Real();
    double alpha = ListGet(alphas, i).Real(), spin = ListGet(spins, i).Real();
    // Drawn before it is moved, so a new drop shows once at its exact start point.
    Call(bi::draw_sprite_ext, ListGet(images, i), 0, x, y, 1, 1, spin, colour, alpha);
    // The test comes before the addition, so the fall speed can end up to one step above the
    // maximum.
    if (ystep < gravMax) ystep += gravStep;
    x += ListGet(xsteps, i).Real();
    y += ystep;
    spin += ListGet(spinSpeeds, i).Real();
    if (alpha > kTolerance) alpha -= alphaStep;
    // Only a drop that is still visible is written back. Its x speed and spin speed never change,
    // so they are not stored again.
    if (alpha > kTolerance) {
      ListSet(xs, i, x);
      ListSet(ys, i, y);
      ListSet(ysteps, i, ystep);
      ListSet(spins, i, spin);
      ListSet(alphas, i, alpha);
    } else {
      for (v::Instance list : kDropLists) ListDelete(Self(list), i);
      // The next drop has moved into position i; without stepping back it would miss a frame.
      --i;
    }
  }
}

// A piece has a sprite drawn untinted and a `mask` sprite drawn over it in the character's colour.
// `dy` is its start height relative to the character's y, negative being higher.
struct BonePiece {
  int32_t sprite, mask;
  double dy;
  bool head, hat;
};
// Draw walks the rows upwards, so later entries of this table are painted over earlier ones of the
// same character.
constexpr BonePiece kPieces[] = {
    {spr::spr_santa_head, spr::spr_santa_head_alpha, -50, true, false},
    {spr::spr_santa_hat, spr::spr_santa_hat_alpha, -90, false, true},
    {spr::spr_santa_body, spr::spr_santa_body_alpha, 0, false, false},
    {spr::spr_santa_arm1, spr::spr_santa_arm1_alpha, -40, false, false},
    {spr::spr_santa_arm2, spr::spr_santa_arm2_alpha, -40, false, false},
    {spr::spr_santa_arm1, spr::spr_santa_arm1_alpha, -40, false, false},
    {spr::spr_santa_arm2, spr::spr_santa_arm2_alpha, -40, false, false},
    {spr::spr_santa_legs_a, spr::spr_santa_legs_a_alpha, 15, false, false},
    {spr::spr_santa_legs_b, spr::spr_santa_legs_b_alpha, 15, false, false},
    {spr::spr_santa_legs2, spr::spr_santa_legs2_alpha, 55, false, false},
    {spr::spr_santa_legs3, spr::spr_santa_legs3_alpha, 55, false, false},
};

}  // namespace

// (rad, circ, type, direction, attached instance, amount)
GAME_SCRIPT(Create_Blood_Spurt) {
  const int32_t spurt = InstanceCreate(0, 0, obj::obj_blood_spurt);
  Self(v::inst) = spurt;
  constexpr v::Instance kFields[] = {v::rad, v::circ, v::type, v::original_dir, v::col_inst, v::spurt_amount};
  // Argument i goes to field i, so kFields must keep the order of the script's arguments. The
  // first Draw leaves these six fields alone when it sets its defaults.
  for (size_t i = 0; i < std::size(kFields); ++i) Target(spurt, kFields[i]) = args[static_cast<int>(i)];
  return {};
}

GAME_EVENT(obj_blood_spurt_Create_0) {
  Self(v::virgin) = 1;
  for (v::Instance list : kDropOrder) Self(list) = ListCreate();
  Self(v::glob_col_red2) = Global(g::col_red2);
}

GAME_EVENT(obj_blood_spurt_Draw_0) {
  // Runs in the first Draw only, and must come before FollowAnchor, which reads `ang` and may
  // override the speed, spread and fade.
  if (IsSet(Self(v::virgin))) {
    Self(v::spurt_deduct) = 0.4;
    Self(v::angle_variant) = 45;
    Self(v::blood_speed) = 4;
    Self(v::grav_max) = 12;
    Self(v::grav_step) = 0.2;
    Self(v::alpha_step) = 0.05;
    Self(v::virgin) = 0;
    Self(v::ang) = 0;
    Self(v::spurt_x) = 0;
    Self(v::spurt_y) = 0;
    Self(v::spurt_angle) = 0;
  }
  FollowAnchor();
  // Taken before the amount is lowered, so one frame uses the same answer for spraying and for the
  // ending test below.
  const bool spraying = Self(v::spurt_amount).Real() > kTolerance;
  if (spraying) SprayDrops();
  MoveAndDrawDrops();
  if (spraying) {
    Self(v::spurt_amount) = Self(v::spurt_amount).Real() - Self(v::spurt_deduct).Real();
  } else if (ListSize(Self(v::list_xpos)).Int() == 0) {
    // Reached only when spraying is over and the last drop has faded. The lists go first, while
    // the instance still holds their ids.
    for (v::Instance list : kDropOrder) ListDestroy(Self(list));
    InstanceDestroy();
  }
}

// (x, y, colour, facing, head frame, hat): eleven flying pieces of a character.
GAME_SCRIPT(Bones_Fly_Add) {
  if (!InstanceExists(obj::obj_bones_fly)) return {};
  const double x = args[0].Real(), y = args[1].Real();
  const Value colour = args[2], facing = args[3], headFrame = args[4];
  const bool hat = IsSet(args[5]);
  With(obj::obj_bones_fly, [&] {
    for (const BonePiece& p : kPieces) {
      // A character without a hat still gets the hat's row, with the empty sprite in both layers,
      // so that every list grows by the same eleven entries.
      const bool empty = p.hat && !hat;
      ListAdd(Self(v::list_limb_subimage), p.head ? headFrame : Value(0));
      ListAdd(Self(v::list_limb_sprite), empty ? spr::spr_empty : p.sprite);
      ListAdd(Self(v::list_limb_alpha), empty ? spr::spr_empty : p.mask);
    }
    for (const BonePiece& p : kPieces) {
      ListAdd(Self(v::list_limb_x), x);
      ListAdd(Self(v::list_limb_y), y + p.dy);
    }
    // Each random field is drawn for all pieces before the next field starts. Merging these loops
    // would change the order of the draws, and so the result for a given seed.
    for (size_t i = 0; i < std::size(kPieces); ++i) ListAdd(Self(v::list_limb_speed_h), RandomRange(-24, 24));
    // The range leans upwards, as negative speeds rise: most pieces are thrown up before they
    // fall.
    for (size_t i = 0; i < std::size(kPieces); ++i) ListAdd(Self(v::list_limb_speed_v), RandomRange(-35, 24));
    double low[std::size(kPieces)], high[std::size(kPieces)];
    for (size_t i = 0; i < std::size(kPieces); ++i) {
      // One spin for each direction, both at least 15 degrees a frame in size, so whichever is
      // chosen below the piece visibly turns.
      low[i] = RandomRange(-45, -15);
      high[i] = RandomRange(15, 45);
    }
    for (size_t i = 0; i < std::size(kPieces); ++i) {
      ListAdd(Self(v::list_limb_spin_speed), Call(bi::choose, low[i], high[i]));
    }
    for (size_t i = 0; i < std::size(kPieces); ++i) {
      ListAdd(Self(v::list_limb_spin_on), 0);
      ListAdd(Self(v::list_limb_colour), colour);
      ListAdd(Self(v::list_limb_facing), facing);
    }
  });
  return {};
}

GAME_EVENT(obj_bones_fly_Create_0) {
  for (v::Instance list : kBoneLists) Self(list) = ListCreate();
  Self(v::limb_gravity) = 1;
  Self(v::limb_max) = 24;
  Self(v::limb_h_reduce) = 0.5;
  Self(v::limb_min) = 1;
}

GAME_EVENT(obj_bones_fly_Destroy_0) {
  for (v::Instance list : kBoneLists) ListDestroy(Self(list));
}

GAME_EVENT(obj_bones_fly_Draw_0) {
  // A piece is removed only below the room's lower edge, with 50 to spare. One that leaves by the
  // side or the top keeps moving until it has fallen that far.
  const double bottom = Builtin(bv::room_height).Real() + 50;
  const double gravity = Self(v::limb_gravity).Real(), vmax = Self(v::limb_max).Real();
  const double reduce = Self(v::limb_h_reduce).Real(), hmin = Self(v::limb_min).Real();
  const auto list = [](v::Instance var) { return Self(var).Get(); };
  for (int32_t i = 0; i < ListSize(list(v::list_limb_sprite)).Int(); ++i) {
    double y = ListGet(list(v::list_limb_y), i).Real();
    if (y >= bottom - kTolerance) {
      for (v::Instance l : kBoneLists) ListDelete(Self(l), i);
      --i;
      continue;
    }
    double x = ListGet(list(v::list_limb_x), i).Real();
    double h = ListGet(list(v::list_limb_speed_h), i).Real();
    double vs = ListGet(list(v::list_limb_speed_v), i).Real();
    double spin = ListGet(list(v::list_limb_spin_on), i).Real();
    if (vs < vmax - kTolerance) vs += gravity;
    // Sideways speed shrinks by 0.5 a frame until its size is about 1 or less and then stays: 1.2
    // becomes 0.7 and remains 0.7, so the piece drifts on instead of stopping.
    if (h < -hmin - kTolerance) {
      h += reduce;
    } else if (h > hmin + kTolerance) {
      h -= reduce;
    }
    x += h;
    y += vs;
    spin += ListGet(list(v::list_limb_spin_speed), i).Real();
    ListSet(list(v::list_limb_x), i, x);
    ListSet(list(v::list_limb_y), i, y);
    ListSet(list(v::list_limb_speed_h), i, h);
    ListSet(list(v::list_limb_speed_v), i, vs);
    ListSet(list(v::list_limb_spin_on), i, spin);
    const Value frame = ListGet(list(v::list_limb_subimage), i);
    // Any facing other than 1 is drawn mirrored.
    const double xscale = ListGet(list(v::list_limb_facing), i) == 1 ? 1 : -1;
    // The untinted sprite comes first and the coloured mask second, with the same frame, place,
    // scale and spin; if these differed, the colour would slip off the piece.
    Call(bi::draw_sprite_ext, ListGet(list(v::list_limb_sprite), i), frame, x, y, xscale, 1, spin, kWhite, 1);
    Call(bi::draw_sprite_ext, ListGet(list(v::list_limb_alpha), i), frame, x, y, xscale, 1, spin,
         ListGet(list(v::list_limb_colour), i), 1);
  }
}

}  // namespace game
