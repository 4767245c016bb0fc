// obj_player_control: turns this copy's input into the local player's motion.
// Movement is whole-pixel stepping against the map's collision grid: a jump
// rises while it lasts, gravity pulls and lands on the largest free offset,
// walking closes in on walls, steps up low obstacles and follows ramps down.
#include <cmath>

#include "game/collision/scripts.h"
#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/player/control.h"
#include "game/player/scripts.h"

namespace game {

namespace player {

double Player::Position(bv::BuiltinVar var) const {
  detail::Scope scope(instance_, SelfInstance());
  return Builtin(var).Real();
}

void Player::SetPosition(bv::BuiltinVar var, double value) const {
  detail::Scope scope(instance_, SelfInstance());
  SetBuiltin(var, value);
}

Position PositionOf(int32_t target) {
  Position at;
  With(target, [&] {
    if (at.found) return;
    at = {Builtin(bv::x).Real(), Builtin(bv::y).Real(), true};
  });
  return at;
}

bool ControlActive(int32_t index) {
  const Value flags = Target(obj::obj_init_level, v::contrl_active);
  return flags.IsArray() && index < flags.Length() && IsSet(flags[index]);
}

bool Key(int32_t index) { return ControlActive(index) && !IsSet(Self(v::menu_on).Get()); }

bool Solid(double x, double y) { return AboveEps(Get_Map_Position_Collision({x, y}).Real() + 1); }

namespace {

// The whole part of a flag of another object is positive; an object that
// does not exist (or a flag never set) blocks nothing.
bool WholePartPositive(int32_t object, v::Instance var) {
  const Value flag = Target(object, var);
  return flag.IsNumber() && std::trunc(flag.Real()) > 0;
}

bool InputBlocked() {
  return InstanceExists(obj::obj_main_menu) || WholePartPositive(obj::obj_init_level, v::host_left) ||
         WholePartPositive(obj::obj_screen_text, v::tttiAmSelected);
}

double SpeedDivider() { return Self(v::spd_dvdr).Real(); }

void EndJump(const Player& p) {
  p(v::player_on_jump) = 0;
  p(v::player_jumping) = 0;
  p(v::player_jump_time) = 0;
  p(v::player_jump_speed) = 0;
}

void JumpStart(const Player& p) {
  if (!Key(kJump)) return;
  const bool standing = TolEqual(p.Real(v::grav), 0) || TolLess(CurrentTime(), Self(v::last_on_angled_tile).Real());
  if (!standing) return;
  if (!TolLess(p.Real(v::player_on_jump), p.Real(v::player_jumps_allowed))) return;
  if (!TolLess(p.Real(v::player_jump_time), p.Real(v::player_jump_max_time) * SpeedDivider())) return;
  p(v::player_jumping) = 1;
  p(v::player_on_jump) = p.Real(v::player_on_jump) + 1;
  p(v::player_jump_time) = 0;
  p(v::player_jump_speed) = p(v::player_jump_max_speed);
}

// Both head points at `rise` pixels above the head are free.
bool HeadClear(const Player& p, double rise, v::Instance left, v::Instance right) {
  const double side = p.Real(v::player_side);
  const double top = p.Y() - p.Real(v::player_ceil) - rise;
  Self(left) = Get_Map_Position_Collision({p.X() - side, top});
  Self(right) = Get_Map_Position_Collision({p.X() + side, top});
  return TolEqual(Self(left).Real(), -1) && TolEqual(Self(right).Real(), -1);
}

void JumpRise(const Player& p) {
  if (!IsSet(p(v::player_jumping).Get())) return;
  p(v::player_jump_time) = p.Real(v::player_jump_time) + 1;
  if (!TolLess(p.Real(v::player_jump_time), p.Real(v::player_jump_max_time) * SpeedDivider())) {
    EndJump(p);
    return;
  }
  const double speed = p.Real(v::player_jump_speed);
  if (HeadClear(p, speed, v::pos, v::pos2)) {
    p.SetY(p.Y() - speed / SpeedDivider());
    if (AboveEps(speed)) p(v::player_jump_speed) = speed - p.Real(v::player_jump_reduce) / SpeedDivider();
    return;
  }
  // A ceiling: rise by the largest whole offset that keeps the head free.
  Self(v::move_pos) = -1;
  for (double g = speed; TolGreaterEq(g, 0); g -= 1) {
    Self(v::g) = g;
    const bool clear = HeadClear(p, g, v::try_pos, v::try_pos2);
    if (TolEqual(Self(v::move_pos).Real(), -1) && (clear || TolEqual(g, 0))) {
      EndJump(p);
      Self(v::move_pos) = g;
      p.SetY(p.Y() - g);
    }
  }
}

// Both feet points `drop` pixels below the feet; the left foot's ramp flag is
// kept in store_angled_tile and the right result in `right`.
bool FeetClear(const Player& p, double drop, v::Instance left, v::Instance right) {
  const double side = p.Real(v::player_side);
  const double feet = p.Y() + p.Real(v::player_floor) + drop;
  Self(left) = Get_Map_Position_Collision({p.X() - side, feet});
  Self(v::store_angled_tile) = Self(v::_angled_tile);
  Self(right) = Get_Map_Position_Collision({p.X() + side, feet});
  return TolEqual(Self(left).Real(), -1) && TolEqual(Self(right).Real(), -1);
}

void LandingSound(double s) {
  if (TolGreaterEq(s, 40)) {
    Self(v::play_sound) = 4;
  } else if (TolGreater(s, 20)) {
    Self(v::play_sound) = 3;
  } else if (TolGreater(s, 15)) {
    Self(v::play_sound) = 1;
  }
}

void Fall(const Player& p) {
  const double divider = SpeedDivider();
  double grav = p.Real(v::grav) + p.Real(v::grav_increase) / divider;
  if (TolGreater(grav, p.Real(v::grav_max))) grav = p.Real(v::grav_max);
  p(v::grav) = grav;
  const double drop = std::floor(grav / divider);
  Self(v::grav_divider) = drop;
  if (FeetClear(p, drop, v::pos, v::pos2)) {
    p.SetY(p.Y() + drop);
    return;
  }
  // Landing: drop by the largest free offset below the full fall.
  Self(v::move_pos) = -1;
  for (double g = drop - 1; AboveEps(g); g -= 1) {
    Self(v::g) = g;
    const bool clear = FeetClear(p, g, v::try_pos, v::try_pos2);
    if (!TolEqual(Self(v::move_pos).Real(), -1)) {
      p(v::grav) = 0;
    } else if (clear) {
      p(v::grav) = 0;
      Self(v::move_pos) = g;
      p.SetY(p.Y() + g);
    }
  }
  LandingSound(grav);
}

void Gravity(const Player& p) {
  if (IsSet(p(v::player_jumping).Get())) {
    p(v::grav) = 0;
    return;
  }
  if (FeetClear(p, 1, v::pos, v::pos2)) {
    Fall(p);
  } else {
    p(v::grav) = 0;
  }
  if (std::trunc(Self(v::_angled_tile).Real()) > 0 || std::trunc(Self(v::store_angled_tile).Real()) > 0) {
    Self(v::last_on_angled_tile) = CurrentTime() + Self(v::angled_tile_add_on).Real();
  }
}

// The three body heights (head, middle, feet) at horizontal position ax.
struct BodyTest {
  bool solid[3] = {false, false, false};
  bool Any() const { return solid[0] || solid[1] || solid[2]; }
};

BodyTest TestBody(const Player& p, double ax) {
  BodyTest t;
  const Value heights = p(v::col_point);
  for (int32_t k = 0; k < 3; ++k) t.solid[k] = Solid(ax, p.Y() + heights[k].Real());
  return t;
}

bool FirstSolidHeight(const Player& p, double ax) {
  const Value heights = p(v::col_point);
  for (int32_t k = 0; k < 3; ++k) {
    if (Solid(ax, p.Y() + heights[k].Real())) return true;
  }
  return false;
}

void RunAnimation(const Player& p, bool left) {
  const double facing = p.Real(v::player_sprite_facing);
  const bool forwards = left ? !TolEqual(facing, 1) : !TolEqual(facing, -1);
  const bool advance = !TolLess(Self(v::frame_action).Real(), SpeedDivider());
  double frame = p.Real(v::player_sprite_on);
  const double loopStart = p.Real(v::player_sprite_run_loop_start);
  const double loopEnd = p.Real(v::player_sprite_run_loop_end);
  if (forwards) {
    if (advance) frame += 1;
    if (TolGreater(frame, loopEnd)) frame = loopStart;
  } else {
    if (advance) frame -= 1;
    if (TolLess(frame, loopStart)) frame = loopEnd;
  }
  p(v::player_sprite_on) = frame;
}

void Walk(const Player& p) {
  bool left;
  if (Key(kWalkLeft)) {
    left = true;
  } else if (Key(kWalkRight)) {
    left = false;
  } else {
    p(v::player_sprite_on) = p(v::player_sprite_idle);
    return;
  }
  const double side = p.Real(v::player_side);
  const double dir = left ? -1 : 1;
  const auto ahead = [&](double d) { return p.X() + dir * (side + d); };
  const auto behind = [&](double d) { return p.X() - dir * (side - d); };

  double run = std::floor(p.Real(v::run) / SpeedDivider());
  p(v::run_amount) = run;
  bool blocked = FirstSolidHeight(p, ahead(run));
  double step = 0;
  if (blocked) {
    // Close in on the obstacle, a pixel at a time.
    BodyTest last;
    for (double d = run; AboveEps(d); d -= 1) {
      last = TestBody(p, ahead(d));
      blocked = last.Any();
      if (!blocked) {
        run = d;
        break;
      }
    }
    // Only the feet are blocked: climb, by half the walked distance.
    if (blocked && !last.solid[0] && !last.solid[1]) {
      const double feet = p.Y() + p(v::col_point)[2].Real();
      for (double c = 0; c <= 19; c += 1) {
        if (Empty(ahead(run), feet - c)) {
          blocked = false;
          step = run * 0.5;
          break;
        }
      }
    }
  }
  p(v::run_amount) = run;
  if (blocked) {
    p(v::player_sprite_on) = p(v::player_sprite_idle);
    return;
  }
  // Down a ramp: follow it when the trailing foot would hang in the air.
  if (step == 0 && TolLess(p.Real(v::grav), 10) && Empty(behind(run), p.Y() + p(v::col_point)[2].Real() + 1)) {
    step = -1;
  }
  RunAnimation(p, left);
  p.SetY(p.Y() - step);
  p.SetX(p.X() + dir * run);

  const bool grounded = TolEqual(p.Real(v::grav), 0) || step != 0;
  if (!IsSet(p(v::player_jumping).Get()) && grounded) {
    const double frame = p.Real(v::player_sprite_on);
    const bool footFrame = TolEqual(frame, 8) || TolEqual(frame, 13);
    if (footFrame && Solid(p.X(), p.Y() + p.Real(v::player_floor) + 40)) {
      Self(v::play_sound) = TolEqual(frame, 8) ? 1 : 2;
    }
  }
}

void EndOfStep() {
  if (!TolLess(Self(v::frame_action).Real(), SpeedDivider())) Self(v::frame_action) = 0;
  Self(v::frame_action) = Self(v::frame_action).Real() + 1;
  Sound_Play_Player_Sound({Self(v::player), Self(v::play_sound)});
  Target(obj::obj_init_level, v::play_sound) = Self(v::play_sound);
}

}  // namespace
}  // namespace player

using namespace player;

GAME_EVENT(obj_player_control_Create_0) {
  Self(v::spd_dvdr) = Global(g::speed_divider);
  Self(v::angled_tile_add_on) = 320;
  Self(v::last_on_angled_tile) = CurrentTime();
  Self(v::menu_on) = 0;
  Self(v::frame_action) = Global(g::speed_divider);
  Self(v::iserver) = Global(g::iamserver);
  Self(v::icomputer) = Global(g::computer_name);
  Self(v::fire_temp_id) = 0;
}

GAME_EVENT(obj_player_control_Step_0) {
  // The local player may be gone before the room ends: nothing to move then.
  CInstance* instance = InstanceOf(Self(v::player));
  if (instance == nullptr) return;
  const Player p(instance);

  Self(v::menu_on) = InputBlocked() ? 1 : 0;
  Self(v::play_sound) = 0;
  TauntMenuKey();
  MineKey(p);
  WeaponKeys(p);
  OptionsAndScoreBoardKeys();
  if (p.Dead()) {
    EndJump(p);
  } else {
    NextAndPreviousWeapon(p);
    JumpStart(p);
    JumpRise(p);
  }
  Gravity(p);
  const bool hostLeft = IsSet(Target(obj::obj_init_level, v::host_left).Get());
  if (!p.Dead() && !hostLeft) {
    Walk(p);
    Fire(p);
  }
  KnockBack(p);
  EndOfStep();
}

}  // namespace game
