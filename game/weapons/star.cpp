// The spinning, shrinking, fading star that shows a pick-up. Kind 0 fades
// where a drop was touched; kind 1, released by a shot parachute, flies to
// the shooter, hands the reward over on arrival (decided by the host) and
// fades on the shooter.
#include <algorithm>
#include <cmath>

#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/common/weapons.h"
#include "game/net_core/send.h"
#include "game/hud/scripts.h"
#include "game/net_core/net_core.h"
#include "game/weapons/scripts.h"
#include "game/weapons/supplies.h"

namespace game {

namespace {

using namespace supplies;

constexpr double kArrivalBox = 30;

// One axis of the flight: a step towards the player, compared again after
// the first move, so a star just past its player on the far side stays put.
double Approach(double at, double target, double step) {
  if (target < at) at -= step;
  if (target > at) at += step;
  return at;
}

bool Arrived(const Value& player) {
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  const Point p = PositionOf(player);
  const double px = p.x, py = p.y;
  return x > px - kArrivalBox && x < px + kArrivalBox && y > py - kArrivalBox && y < py + kArrivalBox;
}

// The host's reward at a flying star's arrival.
void Reward(const Value& player) {
  const Value item = Self(v::item);
  if (item == Target(player, v::weapons_max).Get()) {
    Heal(player);
    net::PlainToAllExcept(Self(v::who_fired),
                          net::from_host::LifeValue{.computer = net::Whole(Self(v::who_fired)),
                                                    .life = net::Whole(LifeByte(Target(player, v::life).Get()))});
  }
  if (Self(v::who_fired) == Self(v::icomputer)) {
    Add_Weapon_Or_Ammo({player, item});
    Powerup_Text({Builtin(bv::x), Builtin(bv::y), item});
  } else {
    SendPowerup(Self(v::who_fired), item, std::floor(Builtin(bv::x).Real()), std::floor(Builtin(bv::y).Real()),
                Target(player, v::life));
  }
}

// Every copy: the crossbow is reloaded, and another copy's player holds one
// clip of it.
void CrossbowRule(const Value& player) {
  if (Self(v::item) != weapon::kCrossbow) return;
  const bool other = Target(player, v::my_id).Get() != Self(v::icomputer);
  With(player, [other] {
    Self(v::weapon_reload).Set(weapon::kCrossbow, 1);
    if (other) Self(v::weapon_available_rounds).Set(weapon::kCrossbow, Self(v::weapon_clip)[weapon::kCrossbow]);
  });
}

// A shot drop ends, on the host, when its star reaches the shooter or is
// lost with him.
void LogShotDrop(const char* how) {
  LogDropEnd(Self(v::spawn_id), Self(v::drop_x).Real(), Self(v::item),
             Value(how) + Call(bi::string, Self(v::who_fired)));
}

void Fly() {
  const Value player = Self(v::player);
  if (!IsSet(Target(player, v::iamdead).Get())) {
    const double step = Self(v::move_speed).Real() / SpeedDivider(Self(v::spd_dvdr));
    const Point p = PositionOf(player);
    SetBuiltin(bv::x, Approach(Builtin(bv::x).Real(), p.x, step));
    SetBuiltin(bv::y, Approach(Builtin(bv::y).Real(), p.y, step));
  }
  if (!Arrived(player)) return;
  Self(v::kill) = 1;
  if (IsSet(Self(v::iserver))) {
    Reward(player);
    LogShotDrop("shot down by ");
  }
  CrossbowRule(player);
}

}  // namespace

GAME_EVENT(obj_star_Create_0) {
  Self(v::virgin) = 1;
  SetBuiltin(bv::image_blend, kYellow);
  Self(v::type) = 0;
  Self(v::size) = 6;
  Self(v::size_min) = 2;
  Self(v::size_step) = 0.6;
  Self(v::spin) = 0;
  Self(v::spin_speed) = 20;
  Self(v::alpha) = 1;
  Self(v::kill) = 0;
  Self(v::move_speed) = 8;
  Audio_Emitter_Create({Builtin(bv::x), Builtin(bv::y)});
  Audio_Emitter_Play({snd::snd_collect_item, 0});
  Self(v::spd_dvdr) = Global(g::speed_divider);
  Self(v::iserver) = Global(g::iamserver);
  Self(v::icomputer) = Global(g::computer_name);
}

GAME_EVENT(obj_star_Destroy_0) { Audio_Emitter_Destroy({}); }

GAME_EVENT(obj_star_Step_0) {
  if (IsSet(Self(v::virgin))) {
    const Value player = FirstPlayer();
    if (!player.IsUndefined() && Self(v::item).Get().IsNumber()) {
      SetBuiltin(bv::image_blend, Target(player, v::weapon_parcel_col).Get()[Self(v::item).Int()]);
    }
    Self(v::virgin) = 0;
  }
  if (Self(v::size) > Self(v::size_min)) Self(v::size) = Self(v::size).Real() - Self(v::size_step).Real();
  const double divider = SpeedDivider(Self(v::spd_dvdr));
  double spin = Self(v::spin).Real() - Self(v::spin_speed).Real() / divider;
  if (Value(spin) >= Value(360)) spin -= 360;
  if (Value(spin) < Value(0)) spin += 360;
  Self(v::spin) = spin;
  SetBuiltin(bv::image_angle, spin);
  SetBuiltin(bv::image_xscale, Self(v::size));
  SetBuiltin(bv::image_yscale, Self(v::size));
  SetBuiltin(bv::image_alpha, Self(v::alpha));

  if (Self(v::type) == 1 && !LiveInstance(Self(v::player))) {
    if (IsSet(Self(v::iserver))) LogShotDrop("lost with its shooter ");
    Self(v::kill) = 1;
    Self(v::type) = 0;
  }
  if (!IsSet(Self(v::kill))) {
    if (Self(v::type) == 0) {
      Self(v::kill) = 1;
      if (IsSet(Self(v::iserver)) && Self(v::who_claimed) == Self(v::icomputer)) {
        Powerup_Text({Builtin(bv::x), Builtin(bv::y), Self(v::item)});
      }
    } else {
      Fly();
    }
  }
  if (!IsSet(Self(v::kill))) return;
  if (Self(v::type) == 1) {
    const Point p = PositionOf(Self(v::player));
    SetBuiltin(bv::x, p.x);
    SetBuiltin(bv::y, p.y);
  }
  Self(v::alpha) = Self(v::alpha).Real() - 0.1 / divider;
  if (Self(v::alpha).Real() <= 1e-10) InstanceDestroy();
}

}  // namespace game
