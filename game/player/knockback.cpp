// Knock-back: pushes from hits and explosions (h_speed, v_speed) move the
// local player, decay by a pixel a step and stop against the map.
#include <cmath>

#include "game/player/control.h"
#include "game/player/scripts.h"

namespace game::player {

namespace {

constexpr double kClimbMax = 19;

// Whether all three body heights at ax are free, testing in order and
// stopping at the first solid one.
bool BodyFree(const Player& p, double ax) {
  const Value heights = p(v::col_point);
  for (int32_t k = 0; k < 3; ++k) {
    if (Solid(ax, p.Y() + heights[k].Real())) return false;
  }
  return true;
}

// Moves the player by a horizontal push against walls and low steps; `dir`
// is -1 for a push to the left, 1 to the right. The push is spent (0) when
// nothing clears the way.
void PushSideways(const Player& p, double push, double dir) {
  const double side = p.Real(v::player_side);
  const auto edge = [&](double t) { return p.X() + dir * side + t; };
  const Value heights = p(v::col_point);
  bool solid[3];
  for (int32_t k = 0; k < 3; ++k) solid[k] = Solid(edge(push), p.Y() + heights[k].Real());
  bool hit = solid[0] || solid[1] || solid[2];
  double dy = 0;
  // Toward zero, one pixel at a time: t - dir * 1 while t is still on the push's side.
  const auto pastZero = [&](double t) { return dir < 0 ? AboveEps(t) : BelowNegEps(t); };
  if (solid[0] || solid[1]) {
    for (double t = push; !pastZero(t); t -= dir) {
      if (BodyFree(p, edge(t))) {
        push = t;
        hit = false;
        break;
      }
    }
  } else if (solid[2]) {
    const double feet = p.Y() + heights[2].Real();
    for (double t = push; hit && !pastZero(t); t -= dir) {
      for (double u = 1; u <= kClimbMax; u += 1) {
        if (Empty(edge(t), feet - u)) {
          dy = -u;
          push = t;
          hit = false;
          break;
        }
      }
    }
  }
  if (hit) {
    p(v::h_speed) = 0;
    return;
  }
  p(v::h_speed) = push;
  p.SetX(p.X() + push);
  p.SetY(p.Y() + dy);
}

void PushLeft(const Player& p) {
  double push = p.Real(v::h_speed) + p.Real(v::slowing_speed);
  if (!TolLess(push + 1, 0)) {
    p(v::h_speed) = 0;
    return;
  }
  while (TolLess(p.X() + push, 0) && TolLess(push, 0)) push += 1;
  PushSideways(p, push, -1);
}

void PushRight(const Player& p) {
  double push = p.Real(v::h_speed) - p.Real(v::slowing_speed);
  if (!TolGreater(push - 1, 0)) {
    p(v::h_speed) = 0;
    return;
  }
  const double width = Builtin(bv::room_width).Real();
  while (TolGreater(p.X() + push, width) && TolGreater(push, 0)) push -= 1;
  PushSideways(p, push, 1);
}

// Both feet (dir 1) or both head points (dir -1) free at offset d.
bool EndsClear(const Player& p, double d, double dir) {
  const double side = p.Real(v::player_side);
  const double level = dir > 0 ? p.Y() + p.Real(v::player_floor) + d : p.Y() - p.Real(v::player_ceil) + d;
  return Empty(p.X() - side, level) && Empty(p.X() + side, level);
}

void PushDown(const Player& p) {
  const double push = p.Real(v::v_speed) - p.Real(v::slowing_speed);
  p(v::v_speed) = push;
  Self(v::v_speed_divider) = std::floor(push / Self(v::spd_dvdr).Real());
  if (!TolGreater(push - 1, 0)) {
    p(v::v_speed) = 0;
    Self(v::v_speed_divider) = 0;
    return;
  }
  const double drop = Self(v::v_speed_divider).Real();
  if (EndsClear(p, drop, 1)) {
    p.SetY(p.Y() + drop);
    return;
  }
  for (double d = drop; AboveEps(d); d -= 1) {
    if (EndsClear(p, d, 1)) {
      p.SetY(p.Y() + d);
      break;
    }
  }
  p(v::v_speed) = 0;
}

void PushUp(const Player& p) {
  const double push = p.Real(v::v_speed) + p.Real(v::slowing_speed);
  p(v::v_speed) = push;
  Self(v::v_speed_divider) = std::ceil(push / Self(v::spd_dvdr).Real());
  if (!TolLess(push + 1, 0)) {
    p(v::v_speed) = 0;
    Self(v::v_speed_divider) = 0;
    return;
  }
  if (AboveEps(p.Real(v::grav))) p(v::grav) = p.Real(v::grav) / 1.1;
  const double rise = Self(v::v_speed_divider).Real();
  if (EndsClear(p, rise, -1)) {
    p.SetY(p.Y() + rise);
    return;
  }
  for (double d = rise; BelowNegEps(d); d += 1) {
    if (EndsClear(p, d, -1)) {
      p.SetY(p.Y() + d);
      break;
    }
  }
  p(v::v_speed) = 0;
  p(v::grav) = 0;
}

}  // namespace

void KnockBack(const Player& p) {
  p(v::slowing_speed) = 1;
  if (TolLess(p.Real(v::h_speed), 0)) PushLeft(p);
  if (TolGreater(p.Real(v::h_speed), 0)) PushRight(p);
  if (TolGreater(p.Real(v::v_speed), 0)) PushDown(p);
  if (TolLess(p.Real(v::v_speed), 0)) PushUp(p);
}

}  // namespace game::player
