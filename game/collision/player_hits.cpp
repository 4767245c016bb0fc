// Which player, which body part and which point a projectile or a hit-scan
// shot strikes, from the hit boxes the players' drawing keeps in rows 0 to 3
// of their point_x, point_y (forehead, lower head, body, legs).
#include "game/collision/scripts.h"
#include "game/common/numeric.h"
#include "game/common/resources.h"
#include "runner/core/number_builtins.h"

namespace game {

namespace {

// The hit zones, walked in this order; the forehead box has five corners.
constexpr int32_t kZoneCount = 4;
constexpr int32_t kLastCorner[kZoneCount] = {4, 3, 3, 3};

struct Segment {
  double x1, y1, x2, y2;
};

// A player's boxes exist once its drawing has filled every row; a player
// not drawn yet cannot be struck.
bool HasHitBoxes() {
  const Value px = Self(v::point_x), py = Self(v::point_y);
  if (!px.IsArray() || !py.IsArray()) return false;
  for (int32_t row = 0; row < kZoneCount; ++row) {
    if (Call(bi::array_length_2d, px, row).Int() <= kLastCorner[row]) return false;
    if (Call(bi::array_length_2d, py, row).Int() <= kLastCorner[row]) return false;
  }
  return true;
}

// Tests a segment against edge `edge` of the running player's box `row`: the
// crossing point, if any, is left in the player's _int_x, _int_y.
bool CrossesEdge(const Segment& s, int32_t row, int32_t edge) {
  const int32_t next = edge == kLastCorner[row] ? 0 : edge + 1;
  const Var px = Self(v::point_x), py = Self(v::point_y);
  const Value crossed = Lines_Intersect_And_Where(
      {s.x1, s.y1, s.x2, s.y2, px.At(row, edge), py.At(row, edge), px.At(row, next), py.At(row, next)});
  return IsSet(crossed);
}

Value Rounded(v::Instance var) { return num::Round(Self(var).Real()); }
Value RoundedBuiltin(bv::BuiltinVar var) { return num::Round(Builtin(var).Real()); }

// Copies the struck player's (self's) snapshot into the caller (other).
void RecordHit(int32_t zone) {
  Other(v::collision_found) = 1;
  Other(v::_fore_center_x) = Rounded(v::fore_center_x);
  Other(v::_fore_center_y) = Rounded(v::fore_center_y);
  Other(v::_lower_center_x) = Rounded(v::lower_center_x);
  Other(v::_lower_center_y) = Rounded(v::lower_center_y);
  Other(v::_body_setup_center_x) = Rounded(v::body_setup_center_x);
  Other(v::_body_setup_center_y) = Rounded(v::body_setup_center_y);
  Other(v::_body_x) = Rounded(v::body_x);
  Other(v::_body_y) = Rounded(v::body_y);
  Other(v::_head_angle) = Rounded(v::head_angle);
  Other(v::_body_angle) = Rounded(v::body_angle);
  Other(v::_facing) = Self(v::player_sprite_facing);
  Other(v::_cpoint_x) = Rounded(v::_int_x);
  Other(v::_cpoint_y) = Rounded(v::_int_y);
  Other(v::_player_id) = Self(v::my_id);
  Other(v::_inst_id) = Builtin(bv::id);
  Other(v::_hit_type) = zone;
  Other(v::_plx) = RoundedBuiltin(bv::x);
  Other(v::_ply) = RoundedBuiltin(bv::y);
}

void ResetHitRecord() {
  Self(v::_player_id) = -1;
  Self(v::_inst_id) = -1;
  Self(v::_cpoint_x) = -1;
  Self(v::_cpoint_y) = -1;
  Self(v::_hit_type) = -1;
  Self(v::collision_found) = 0;
}

bool FiredBy(double shooter) { return TolEqual(shooter, Self(v::my_id).Real()); }
bool Dead() { return IsSet(Self(v::iamdead).Get()); }

// Whether the projectile's position lies in the running player's bounding
// rectangle, edges included.
bool InsideBorder(double px, double py) {
  return TolGreaterEq(px, Self(v::borderx1).Real()) && TolLessEq(px, Self(v::borderx2).Real()) &&
         TolGreaterEq(py, Self(v::bordery1).Real()) && TolLessEq(py, Self(v::bordery2).Real());
}

// The first zone of the running player crossed by either segment, edge by
// edge; -1 when none is.
int32_t FirstZoneCrossed(const Segment& first, const Segment& second) {
  for (int32_t row = 0; row < kZoneCount; ++row) {
    for (int32_t edge = 0; edge <= kLastCorner[row]; ++edge) {
      if (CrossesEdge(first, row, edge) || CrossesEdge(second, row, edge)) return row;
    }
  }
  return -1;
}

}  // namespace

// A projectile, as the four corners of its hit box (argument0 - argument7)
// at its position (argument8, argument9), against every player: the first
// crossing of its two long sides with a player's box is the hit. Its own
// shooter can be hit only once current_time passes argument10 + time_allowed.
GAME_SCRIPT(Check_Player_Collision_With_Ammo) {
  static constexpr v::Instance kStore[] = {v::cx1, v::cy1, v::cx2, v::cy2, v::cx3,
                                           v::cy3, v::cx4, v::cy4, v::ccx, v::ccy};
  for (int i = 0; i < 10; ++i) Self(kStore[i]) = args[i];
  ResetHitRecord();

  const Segment front = {args[0].Real(), args[1].Real(), args[2].Real(), args[3].Real()};
  const Segment back = {args[4].Real(), args[5].Real(), args[6].Real(), args[7].Real()};
  const double px = args[8].Real(), py = args[9].Real();
  const double safeUntil = args[10].Real() + Self(v::time_allowed).Real();
  const double shooter = Self(v::who_fired).Real();

  bool hit = false;
  With(obj::obj_player, [&] {
    if (hit) return;
    if (FiredBy(shooter) && !TolGreater(CurrentTime(), safeUntil)) return;
    if (Dead() || !InsideBorder(px, py) || !HasHitBoxes()) return;
    const int32_t zone = FirstZoneCrossed(front, back);
    if (zone < 0) return;
    hit = true;
    RecordHit(zone);
    // The struck player snaps to whole pixels.
    SetBuiltin(bv::x, num::Round(Builtin(bv::x).Real()));
    SetBuiltin(bv::y, num::Round(Builtin(bv::y).Real()));
  });
  return Self(v::collision_found);
}

// A hit-scan shot from the muzzle (argument0, argument1) to its end
// (argument2, argument3) against every player but its shooter: the crossing
// nearest the muzzle is the hit.
GAME_SCRIPT(Check_Player_Collision_With_Bullet) {
  Self(v::cx1) = args[0];
  Self(v::cy1) = args[1];
  Self(v::cx2) = args[2];
  Self(v::cy2) = args[3];
  ResetHitRecord();
  Self(v::closest) = 10000;

  const Segment shot = {args[0].Real(), args[1].Real(), args[2].Real(), args[3].Real()};
  const double shooter = Self(v::who_fired).Real();
  With(obj::obj_player, [&] {
    if (FiredBy(shooter) || Dead() || !HasHitBoxes()) return;
    for (int32_t row = 0; row < kZoneCount; ++row) {
      for (int32_t edge = 0; edge <= kLastCorner[row]; ++edge) {
        if (!CrossesEdge(shot, row, edge)) continue;
        const double d = Distance_Between_Points({Self(v::_int_x), Self(v::_int_y), shot.x1, shot.y1}).Real();
        if (!TolLess(d, Other(v::closest).Real())) continue;
        Other(v::closest) = d;
        RecordHit(row);
      }
    }
  });
  return Self(v::collision_found);
}

}  // namespace game
