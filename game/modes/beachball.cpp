// The beach ball: the hit tests that find shots and blasts reaching it, the
// host's push (quantised so every client can rebuild the same force), the
// clients' replay of pushes and host states, the ball's broadcasts, and the
// goal and save lines.
#include <cmath>
#include <cstdlib>

#include "game/collision/scripts.h"
#include "game/common/resources.h"
#include "game/common/rule_log.h"
#include "game/hud/scripts.h"
#include "game/modes/props.h"
#include "game/modes/scripts.h"
#include "game/net_core/net_core.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

// The angles in this code are in degrees, while the runtime's sine and cosine take radians.
constexpr double kDegToRad = 3.14159265358979 / 180;
// Upward force added to each push, so that a level shot lifts the ball too.
constexpr double kLift = 2000;

struct BallCentre {
  bool found = false;
  Value x, y, radius;
};

// The centre and radius of the first ball, if there is one.
BallCentre FirstBall() {
  BallCentre ball;
  With(obj::obj_beachball, [&] {
    // With visits each ball, so the later ones are passed over here.
    if (ball.found) return;
    ball.found = true;
    ball.x = Builtin(bv::phy_position_x);
    ball.y = Builtin(bv::phy_position_y);
    ball.radius = Self(v::ball_radius);
  });
  return ball;
}

double Cos(double degrees) { return Call(bi::cos, degrees * kDegToRad).Real(); }
double Sin(double degrees) { return Call(bi::sin, degrees * kDegToRad).Real(); }

// A direction in whole degrees brought once into 0..360, then halved into
// the byte the push messages carry.
int32_t HalfDirection(double degrees) {
  // 271.6 becomes 271 and is sent as 135, which both sides read back as 270; -90 becomes 270 and
  // gives 135 too. Only one turn is corrected, so the input must lie from -360 to below 720 for a
  // result of 0 to 179.
  double d = std::floor(degrees);
  if (d >= 360) {
    d -= 360;
  } else if (d < 0) {
    d += 360;
  }
  return static_cast<int32_t>(std::floor(d * 0.5));
}

// The throw factor of a weapon, from the player object's table.
Value ThrowOf(const Value& weapon) { return Value(Target(obj::obj_player, v::weapon_hit_throw)).At(0, weapon.Int()); }

// Where the push acts and its force, from the quantised angles (the running
// instance is the ball); the host and every client share this.
void ApplyPush() {
  // Needs get_x, get_y, angle, angle_of_ammo and dist set beforehand, and in the same quantised
  // form on host and clients, or their balls drift apart.
  const double radius = Self(v::ball_radius).Real();
  const double angle = Self(v::angle).Real(), ammo = Self(v::angle_of_ammo).Real();
  const double dist = Self(v::dist).Real();
  // The angle runs from the hit point to the centre, so half a turn more leads back to the rim
  // where the hit came from. With radius 30 and angle 0 the force acts at px = -30.
  const double px = std::floor(radius * Cos(angle + 180));
  const double py = std::floor(Sin(angle + 180) * radius);
  const double fx = std::floor(dist * 1000 * Cos(ammo));
  const double fy = std::floor(dist * 1000 * Sin(ammo));
  Self(v::px) = px;
  Self(v::py) = py;
  Self(v::fx) = fx;
  Self(v::fy) = fy;
  const Value gx = Self(v::get_x), gy = Self(v::get_y);
  // The body is first put on the whole-pixel position that was sent, so the force acts on the same
  // spot in each copy.
  SetBuiltin(bv::phy_position_x, gx);
  SetBuiltin(bv::phy_position_y, gy);
  // y grows downwards, so the vertical force always points up, whatever the shot's direction: an
  // fy of 3000 gives -5000.
  Call(bi::physics_apply_force, gx.Real() + px, gy.Real() + py, fx, -kLift - std::fabs(fy));
}

// Notes on the ball when the push met it heading into the pusher's own castle.
void NoteThreat() {
  // -1 marks that no castle was found. Within the With below, Other is the ball, so the result
  // comes back through this variable.
  Self(v::sandcastle) = -1;
  With(obj::obj_sandcastle, [] {
    if (Self(v::my_id) == Other(v::player_team)) Other(v::sandcastle) = Builtin(bv::id);
  });
  const Value castle = Self(v::sandcastle);
  if (!(castle > -1)) return;
  Value cx, cy, height;
  With(castle, [&] {
    cx = Builtin(bv::x);
    cy = Builtin(bv::y);
    height = Self(v::height);
  });
  const Value bx = Builtin(bv::phy_position_x), by = Builtin(bv::phy_position_y);
  const Value previous = Builtin(bv::phy_position_xprevious);
  // The band begins 256 pixels above the castle, wider than the goal's own test, so that a ball
  // dropping towards it counts as a threat as well.
  const bool level = by > cy - 256 && by < cy + height;
  const Value team = Self(v::player_team);
  // Team 0 owns the left castle: the ball must have been moving left and be less than 256 pixels
  // right of the castle's x. Team 1 mirrors this with 164 pixels on the other side.
  if (team == 0 && previous > bx && bx < cx + 256 && level) {
    Self(v::ball_approach_goal1) = 1;
    // Kept as the starting x from which the save watch later measures whether the ball moved away.
    Self(v::get_x_pos) = bx;
  } else if (team == 1 && previous < bx && bx > cx - 164 && level) {
    Self(v::ball_approach_goal2) = 1;
    Self(v::get_x_pos) = bx;
  }
}

const char* SideColour(const Value& side) { return side == 0 ? "^4" : "^2"; }
const char* SideWord(const Value& side) { return side == 0 ? "GREEN" : "RED"; }

}  // namespace

// ---- hit tests ----

GAME_SCRIPT(Collision_Check_With_Beachball) {
  const BallCentre ball = FirstBall();
  if (!ball.found) return {};
  // Two pixels are added to the radius so that a point just outside the ball still counts as a
  // hit.
  if (!IsSet(In_Circle({args[0], args[1], ball.x, ball.y, ball.radius + Value(2)}))) return {};
  Beachball_Adjust_Force({args[0], args[1], args[2], args[3], args[4]});
  // A projectile of the ammunition manager ends on the ball.
  CInstance* other = OtherInstance();
  CInstance* manager = nullptr;
  With(obj::obj_global_ammo, [&] {
    if (!manager) manager = SelfInstance();
  });
  if (other && other == manager) Other(v::kill) = 1;
  return {};
}

// Reports the line test's result without pushing, or 0 without a ball. A caller can push later
// through the Force_Only script.
GAME_SCRIPT(Collision_Check_Line_Circle_With_Beachball_No_Adjust) {
  const BallCentre ball = FirstBall();
  if (!ball.found) return 0;
  return Collision_Line_Circle({args[0], args[1], args[2], args[3], ball.x, ball.y, ball.radius});
}

// Makes no hit test: the caller must already know the point, which comes first, followed by
// direction, weapon and pusher.
GAME_SCRIPT(Collision_Check_Line_Circle_With_Beachball_Force_Only) {
  Beachball_Adjust_Force({args[0], args[1], args[2], args[3], args[4]});
  return {};
}

GAME_SCRIPT(Collision_Check_Line_Circle_With_Beachball) {
  const BallCentre ball = FirstBall();
  if (!ball.found) return 0;
  const Value hit = Collision_Line_Circle({args[0], args[1], args[2], args[3], ball.x, ball.y, ball.radius});
  // The contact point is taken from _col_x and _col_y on the calling instance, so nothing may run
  // between the line test and this call that changes them.
  if (hit > 0) Beachball_Adjust_Force({Self(v::_col_x), Self(v::_col_y), args[4], args[5], args[6]});
  return hit;
}

GAME_SCRIPT(Collision_Check_Explosion_With_Beachball) {
  const BallCentre ball = FirstBall();
  if (!ball.found) return {};
  // on_rad comes from the calling instance. With 60 there and a ball radius of 30, a blast up to
  // about 92 pixels from the centre pushes.
  const Value reach = Self(v::on_rad) + ball.radius + Value(2);
  if (IsSet(In_Circle({args[0], args[1], ball.x, ball.y, reach})))
    Beachball_Adjust_Force({args[0], args[1], args[2], args[3], args[4]});
  return {};
}

// ---- the host's push ----

GAME_SCRIPT(Beachball_Adjust_Force) {
  const Value hitX = args[0], hitY = args[1], direction = args[2], weapon = args[3], pusher = args[4];
  With(obj::obj_beachball, [&] {
    // Cleared before NoteThreat, which only ever sets them; a threat from an earlier push would
    // otherwise count for this one.
    Self(v::ball_approach_goal1) = 0;
    Self(v::ball_approach_goal2) = 0;
    Self(v::player_team) = Get_Team_From_Comp_Name({pusher});
    // A pusher without a team has no castle to defend, so no threat is noted, but the push itself
    // still takes place.
    if (Self(v::player_team) > -1) NoteThreat();
    Self(v::bf_player) = pusher;
    Self(v::bf_weapon) = weapon;

    const Value bx = Builtin(bv::phy_position_x), by = Builtin(bv::phy_position_y);
    const int32_t angleSend = HalfDirection(Angle_Of_Line({hitX, hitY, bx, by}).Real());
    Self(v::angle_send) = angleSend;
    // The host works on with the doubled byte instead of the exact angle, because that is what the
    // clients get.
    Self(v::angle) = 2 * angleSend;
    const int32_t ammoSend = HalfDirection(direction.Real());
    Self(v::send_angle_of_ammo) = ammoSend;
    Self(v::angle_of_ammo) = 2 * ammoSend;
    Self(v::dist) = ThrowOf(weapon);

    Self(v::get_x) = std::floor(bx.Real());
    Self(v::get_y) = std::floor(by.Real());

    // Drawn at random on the host and then sent, since a client could not draw the same number.
    // Zero is left out, so a push always sets the ball rolling.
    const Value spin = Call(bi::choose, -6, -5, -4, -3, -2, -1, 1, 2, 3, 4, 5, 6);
    Self(v::get_roll_speed) = spin;
    Self(v::roll_speed) = spin;
    const double rollMax = Self(v::roll_max).Real();
    double frame = std::floor(Self(v::roll_angle).Real());
    if (frame >= rollMax) {
      frame -= rollMax;
    } else if (frame < 0) {
      frame = rollMax - 1 + frame;
    }
    // Frame 7 is sent as 3, and both sides go on from frame 6.
    const double frameSend = std::floor(frame * 0.5);
    Self(v::roll_angle_send) = frameSend;
    Self(v::roll_angle) = 2 * frameSend;
    // The push already carries the position, so the next regular update waits a full interval
    // again.
    Self(v::send_delay_time) = CurrentTime() + Self(v::send_delay_plus).Real();

    // The clients rebuild the push from these values before the host applies it.
    Send_Beachball_Force({Self(v::get_x), Self(v::get_y), angleSend, spin, frameSend, ammoSend, weapon});
    PushLog(weapon, Self(v::get_x), Self(v::get_y));
    ApplyPush();
    const Value fx = Self(v::fx);
    // These feed the goal's credit: a force to the left names the player for the left castle, one
    // to the right for the right castle. A force with fx of 0 changes neither.
    if (fx < 0) Self(v::last_hit_left_by) = Self(v::bf_player);
    if (fx > 0) Self(v::last_hit_right_by) = Self(v::bf_player);

    const bool threat = std::trunc(Self(v::ball_approach_goal1).Real()) > 0 ||
                        std::trunc(Self(v::ball_approach_goal2).Real()) > 0;
    // Only a threat while the ball is in play reaches the handler. A push without one leaves a
    // running save watch as it is.
    if (threat && IsSet(Value(Target(obj::obj_game_type_handler, v::ball_inplay)))) {
      // Copied into locals because Self is the handler inside the With below.
      const Value team = Self(v::player_team), goal1 = Self(v::ball_approach_goal1);
      const Value goal2 = Self(v::ball_approach_goal2), was = Self(v::get_x_pos);
      With(obj::obj_game_type_handler, [&] {
        Self(v::ball_approach_player) = pusher;
        Self(v::ball_approach_team) = team;
        Self(v::ball_approach_goal1) = goal1;
        Self(v::ball_approach_goal2) = goal2;
        Self(v::ball_approach_was) = was;
        // Restarts the two-frame window of the save watch for this push.
        Self(v::ball_approach_count) = 0;
      });
    }
  });
  return {};
}

// ---- the clients' replay ----

GAME_SCRIPT(Beachball_Adjust_Force_Clientside) {
  With(obj::obj_beachball, [&] {
    Self(v::get_x) = args[0];
    Self(v::get_y) = args[1];
    // The arguments come in the order of Send_Beachball_Force. Angles and frame arrive halved and
    // are doubled here, exactly as the host did for itself.
    Self(v::angle) = args[2] * Value(2);
    Self(v::roll_speed) = args[3];
    Self(v::roll_angle) = args[4] * Value(2);
    Self(v::angle_of_ammo) = args[5] * Value(2);
    // The throw factor is not sent but looked up by weapon, so the weapon tables must agree on all
    // copies.
    Self(v::dist) = ThrowOf(args[6]);
    PushLog(args[6], args[0], args[1]);
    ApplyPush();
  });
  return {};
}

GAME_SCRIPT(Beachball_Update) {
  With(obj::obj_beachball, [&] {
    SetBuiltin(bv::phy_position_x, args[0]);
    SetBuiltin(bv::phy_position_y, args[1]);
    SetBuiltin(bv::phy_speed_x, args[2]);
    SetBuiltin(bv::phy_speed_y, args[3]);
    // The rotation travels as half its degrees: 50 stands for 100.
    SetBuiltin(bv::phy_rotation, args[4] * Value(2));
    SetBuiltin(bv::phy_angular_velocity, args[5]);
    // Called inside the With because it compares with, and then replaces, the last state kept on
    // the ball.
    props::NoteBallState(args[0], args[1], args[2], args[3]);
  });
  return {};
}

// ---- goal and save lines ----

GAME_SCRIPT(Ball_Choose_Console_Text) {
  const Value scorer = args[0], credited = args[1], own = args[2];
  // Goal passes 2 as the team of a scorer it could not find, which ends here.
  if (!(credited < 2 && own < 2)) return {};
  if (!IsSet(Get_Client_From_Comp_Name({scorer}))) return {};
  // cli_play_name is that of the client found by the lookup above, so the two must stay in this
  // order.
  Value line = Value("^2") + Self(v::cli_play_name) + Value(" ") + Value("^7");
  if (credited != own) {
    line = line + Value(" scored an own goal!");
  } else {
    line = line + Value(" scored for their team (") + Value(SideColour(credited)) + Value(SideWord(credited)) +
           Value("^7") + Value(")");
  }
  Add_Info_Text({line, -1});
  Add_Screen_Text({line});
  return {};
}

GAME_SCRIPT(Add_Beachball_Saved) {
  const Value saver = args[0], side = args[1];
  const Value name = Get_Client_Player_Name_From_Name({saver});
  if (name == Value("")) return {};
  const Value word = Value(" ") + Value(SideWord(side));
  const Value saved(" saved the ball for the");
  const Value team(" team");
  // Only the saver's own copy gets this extra line. The console and screen lines with the name
  // appear there as well.
  if (saver == Global(g::computer_name)) Add_Info_Text({Value("You") + saved + word + team, -1});
  Console_Add_Text({name + saved + word + team});
  Add_Screen_Text({Value("^7") + name + Value("^7") + saved + Value(SideColour(side)) + word + Value("^7") + team});
  return {};
}

}  // namespace game
