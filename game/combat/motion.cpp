// A shot's own flight: position, speed along its direction and the gravity
// it gathers; and the folding of angles into a half turn either way.
#include <cmath>

#include "game/combat/scripts.h"
#include "game/common/numeric.h"

namespace game {

namespace {


constexpr double kFarAngle = 360.0 * 1000;

double Radians(double degrees) { return degrees * M_PI / 180; }

}  // namespace

// (speed, angle, gravity step, gravity limit): starts a flight from here.
GAME_SCRIPT(Object_Setup) {
  Self(v::_speed) = args[0];
  Self(v::_angle_deg) = args[1];
  Self(v::_angle_rad) = Radians(args[1].Real());
  Self(v::_grav_plus) = args[2];
  Self(v::_grav_max) = args[3];
  Self(v::_grav) = 0;
  Self(v::_x) = Builtin(bv::x);
  Self(v::_y) = Builtin(bv::y);
  return {};
}

// One step of the flight; gravity grows until the vertical step reaches the
// limit.
GAME_SCRIPT(Object_Move) {
  const double divider = Global(g::speed_divider).Real();
  const double step = Self(v::_speed).Real() / divider;
  const Value angle = Self(v::_angle_rad);
  Self(v::_x) = Self(v::_x).Real() + step * Call(bi::cos, angle).Real();
  Self(v::_next_y) = Self(v::_y).Real() + step * Call(bi::sin, angle).Real() + Self(v::_grav).Real() / divider;
  if (TolLess(Self(v::_next_y).Real() - Self(v::_y).Real(), Self(v::_grav_max).Real())) {
    Self(v::_grav) = Self(v::_grav).Real() + Self(v::_grav_plus).Real() / divider;
  }
  Self(v::_y) = Self(v::_next_y);
  return {};
}

// (angle): turns the flight; the gathered gravity stays.
GAME_SCRIPT(Object_Angle_Update) {
  Self(v::_angle_deg) = args[0];
  Self(v::_angle_rad) = Radians(args[0].Real());
  return {};
}

// (angle 0..360): the angle as -180..180 for a message.
GAME_SCRIPT(Sendify_Angle) {
  const double angle = args[0].Real();
  return angle - 180 > MathEpsilon ? angle - 360 : angle;
}

// (angle): any angle folded into (-180, 180].
GAME_SCRIPT(Normalise_Angle) {
  Self(v::nrmAngle) = args[0];
  // Turning by whole turns can't move an angle this far out (or an infinite
  // one); fold it first so the loops below end.
  if (!(std::fabs(args[0].Real()) < kFarAngle)) Self(v::nrmAngle) = std::fmod(args[0].Real(), 360);
  while (Self(v::nrmAngle).Real() + 180 <= MathEpsilon) Self(v::nrmAngle) = Self(v::nrmAngle).Real() + 360;
  while (Self(v::nrmAngle).Real() - 180 > MathEpsilon) Self(v::nrmAngle) = Self(v::nrmAngle).Real() - 360;
  return Self(v::nrmAngle);
}

}  // namespace game
